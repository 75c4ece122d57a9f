/*
 * Reads and writes the extended save header, which sits after an engine's payload and is found
 * from an eight-byte trailer. The reader follows the trailer's offset, bounds the header's size,
 * copies it into memory and parses it with a cursor, refusing any inconsistency with a warning.
 * The writer encodes the thumbnail first, then appends the header and the trailer.
 * ExtendedSavegameHeader owns its thumbnail, so its move operations hand the pointer over and null
 * the source.
 */
#include "engine/save_header.h"

#include "backend/system.h"
#include "common/bytecursor.h"
#include "common/memstream.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "common/util.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"

#include <ctime>
#include <vector>

namespace {

/** The largest header a writer produces: longest description plus the largest thumbnail. */
const uint64 kMaxHeaderBytes = kSavegameHeaderMinSize + 0xFFFF + Graphics::kThumbnailHeaderSize +
                               (uint64)Graphics::kThumbnailMaxSide * Graphics::kThumbnailMaxSide * 2;

/** Restores a stream's position when the read is over, whatever its outcome. */
class PositionKeeper {
public:
	explicit PositionKeeper(Common::SeekableReadStream *in) : _in(in), _pos(in->pos()) {}
	~PositionKeeper() { _in->seek(_pos); }

private:
	Common::SeekableReadStream *_in;
	int64 _pos;
};

bool refuse(int64 offset, const char *what) {
	warning("Save header at offset %lld: %s", (long long)offset, what);
	return false;
}

/** The longest prefix of `text` that fits a uint16 length and ends on a UTF-8 character boundary. */
Common::String clipDescription(const Common::String &text) {
	// Cutting at 65535 bytes could split a character. If a three-byte character takes bytes 65534
	// to 65536, then byte 65535 is a continuation byte (10xxxxxx) and len steps back to 65534,
	// where the lead byte stops the loop, so the prefix ends just before that character.
	if (text.size() <= 0xFFFF)
		return text;
	uint32 len = 0xFFFF;
	while (len > 0 && ((byte)text[len] & 0xC0) == 0x80)
		len--;
	return text.substr(0, len);
}

} // namespace

ExtendedSavegameHeader::~ExtendedSavegameHeader() {
	Graphics::SurfaceDeleter()(thumbnail);
}

ExtendedSavegameHeader::ExtendedSavegameHeader(ExtendedSavegameHeader &&other) noexcept {
	*this = std::move(other);
}

// The current thumbnail is freed first, since the assignment would otherwise lose it; the self
// check keeps a self-move from freeing the thumbnail it would keep.
ExtendedSavegameHeader &ExtendedSavegameHeader::operator=(ExtendedSavegameHeader &&other) noexcept {
	if (this != &other) {
		Graphics::SurfaceDeleter()(thumbnail);
		description = std::move(other.description);
		year = other.year;
		month = other.month;
		day = other.day;
		hour = other.hour;
		minute = other.minute;
		playtime = other.playtime;
		isAutosave = other.isAutosave;
		payloadSize = other.payloadSize;
		thumbnail = other.thumbnail;
		other.thumbnail = nullptr;
	}
	return *this;
}

Graphics::Surface *ExtendedSavegameHeader::takeThumbnail() {
	Graphics::Surface *t = thumbnail;
	thumbnail = nullptr;
	return t;
}

void ExtendedSavegameHeader::setCurrentDateTime() {
	TimeDate td = {};
	if (g_system) {
		g_system->getTimeAndDate(td);
	} else {
		time_t now = time(nullptr);
		struct tm local = {};
		localtime_r(&now, &local);
		td.tm_min = local.tm_min;
		td.tm_hour = local.tm_hour;
		td.tm_mday = local.tm_mday;
		td.tm_mon = local.tm_mon;
		td.tm_year = local.tm_year;
	}
	// struct tm counts years from 1900 and months from 0, while the header stores the calendar
	// year and months 1 to 12.
	year = (uint16)(td.tm_year + 1900);
	month = (uint8)(td.tm_mon + 1);
	day = (uint8)td.tm_mday;
	hour = (uint8)td.tm_hour;
	minute = (uint8)td.tm_min;
}

bool readExtendedSavegameHeader(Common::SeekableReadStream *in, ExtendedSavegameHeader *header, bool skipThumbnail) {
	if (!in || !header)
		return false;
	// Declared before any seek, so every return below, refusals included, restores the caller's
	// position.
	PositionKeeper keeper(in);

	const int64 size = in->size();
	if (size < (int64)(kSavegameHeaderMinSize + kSavegameTrailerSize))
		return refuse(size, "file too short for a save header");

	byte trailer[kSavegameTrailerSize];
	const int64 trailerPos = size - kSavegameTrailerSize;
	if (!in->seek(trailerPos) || in->read(trailer, kSavegameTrailerSize) != kSavegameTrailerSize)
		return refuse(trailerPos, "cannot read the trailer");
	// The trailer holds N little-endian in bytes 0 to 3 and the tag big-endian in bytes 4 to 7, as
	// the writer emits them.
	if (READ_BE_UINT32(trailer + 4) != kSavegameHeaderTag)
		return refuse(trailerPos, "no \"HSAV\" trailer");
	const uint32 headerPos = READ_LE_UINT32(trailer);
	// For a 1000-byte file the trailer starts at 992; N = 900 gives 92 header bytes, which is
	// accepted when it is at least 19 and at most kMaxHeaderBytes. That bound also limits the
	// buffer allocated below.
	if (headerPos > trailerPos || (uint64)(trailerPos - headerPos) < kSavegameHeaderMinSize)
		return refuse(trailerPos, "header offset out of range");
	const uint64 headerBytes = (uint64)(trailerPos - headerPos);
	if (headerBytes > kMaxHeaderBytes)
		return refuse(headerPos, "header larger than any writer produces");

	std::vector<byte> data((size_t)headerBytes);
	if (!in->seek(headerPos) || in->read(data.data(), (uint32)headerBytes) != headerBytes)
		return refuse(headerPos, "cannot read the header");

	Common::ByteCursor cur(data.data(), data.size());
	// Fields are parsed into a local header and are moved into `header` only after every check
	// passes.
	ExtendedSavegameHeader parsed;
	parsed.payloadSize = headerPos;

	// headerBytes is at least kSavegameHeaderMinSize, so the tag and version always lie inside the
	// buffer; the later fixed fields are checked together through cur.failed().
	const uint32 tag = cur.u32be();
	const uint8 version = cur.u8();
	if (tag != kSavegameHeaderTag)
		return refuse(headerPos, "no \"HSAV\" tag");
	if (version != kSavegameHeaderVersion)
		return refuse(headerPos, "unknown header version");

	uint16 descLen = 0;
	const byte *descBytes = nullptr;
	if (!cur.readUint16LE(descLen) || !cur.readSpan(descBytes, descLen))
		return refuse(headerPos, "description longer than the header");
	parsed.description = Common::String((const char *)descBytes, descLen);

	parsed.year = cur.u16le();
	parsed.month = cur.u8();
	parsed.day = cur.u8();
	parsed.hour = cur.u8();
	parsed.minute = cur.u8();
	parsed.playtime = cur.u32le();
	const uint8 autosave = cur.u8();
	const uint8 hasThumbnail = cur.u8();
	if (cur.failed())
		return refuse(headerPos, "header cut short");
	if (parsed.month < 1 || parsed.month > 12 || parsed.day < 1 || parsed.day > 31 || parsed.hour > 23 ||
	    parsed.minute > 59)
		return refuse(headerPos, "impossible date or time");
	if (autosave > 1 || hasThumbnail > 1)
		return refuse(headerPos, "flag byte other than 0 or 1");
	parsed.isAutosave = autosave != 0;

	// The thumbnail is parsed from a stream over the rest of the header, and the cursor then skips
	// exactly what it consumed, so the end check below covers the thumbnail too.
	if (hasThumbnail) {
		Common::MemoryReadStream rest(cur.current(), (uint32)cur.remaining());
		if (!Graphics::loadThumbnail(rest, parsed.thumbnail, skipThumbnail))
			return refuse(headerPos + (int64)cur.pos(), "damaged thumbnail");
		cur.skip((size_t)rest.pos());
	}
	if (!cur.atEnd())
		return refuse(headerPos + (int64)cur.pos(), "header does not end at the trailer");

	*header = std::move(parsed);
	return true;
}

bool writeExtendedSavegameHeader(Common::WriteStream *out, const ExtendedSavegameHeader &header, const Graphics::Surface *thumbnail) {
	if (!out)
		return false;
	if (auto *seekable = dynamic_cast<Common::SeekableWriteStream *>(out))
		seekable->seek(0, SEEK_END);
	const int64 headerPos = out->pos();
	// The bound keeps N plus the largest header within 32 bits, so the uint32 offset in the
	// trailer cannot wrap.
	if (headerPos < 0 || headerPos > (int64)(0xFFFFFFFFu - kMaxHeaderBytes)) {
		warning("Save header: a payload of %lld bytes is too large", (long long)headerPos);
		return false;
	}

	// Encode the thumbnail first: a thumbnail that cannot be stored leaves the
	// save without one rather than with a broken block.
	Common::MemoryWriteStreamDynamic thumbBlock(Common::DisposeAfterUse::YES);
	if (thumbnail && !thumbnail->empty() && !Graphics::saveThumbnail(thumbBlock, thumbnail)) {
		warning("Save header: the thumbnail cannot be stored; saving without one");
		// Rewinding and clearing the error makes thumbBytes 0, so the has-thumbnail flag is
		// written as 0 and no partial block follows.
		thumbBlock.seek(0);
		thumbBlock.clearErr();
	}
	const uint32 thumbBytes = (uint32)thumbBlock.pos();

	// Readers refuse impossible dates; a header whose caller never set one still loads.
	const Common::String desc = clipDescription(header.description);
	out->writeUint32BE(kSavegameHeaderTag);
	out->writeByte(kSavegameHeaderVersion);
	out->writeUint16LE((uint16)desc.size());
	out->write(desc.c_str(), desc.size());
	out->writeUint16LE(header.year);
	// A header left at its defaults has month and day 0, which are written as 1; an hour of 30 is
	// written as 23.
	out->writeByte(CLIP<uint8>(header.month, 1, 12));
	out->writeByte(CLIP<uint8>(header.day, 1, 31));
	out->writeByte(MIN<uint8>(header.hour, 23));
	out->writeByte(MIN<uint8>(header.minute, 59));
	out->writeUint32LE(header.playtime);
	out->writeByte(header.isAutosave ? 1 : 0);
	out->writeByte(thumbBytes > 0 ? 1 : 0);
	if (thumbBytes > 0)
		out->write(thumbBlock.getData(), thumbBytes);

	out->writeUint32LE((uint32)headerPos);
	out->writeUint32BE(kSavegameHeaderTag);
	return !out->err();
}
