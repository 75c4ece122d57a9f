/*
 * Presents rebuilt copies of the game's resource archives in which translated pictures replace
 * original chunks. load() reads the index file from the source archive: a header, the MD5 of the
 * text translation, which must match the installed text resource, then per archive its MD5 and
 * overlay records. Each record is checked for valid chunk numbers and for the presence of its
 * picture files. When a listed archive is read, readContentsForPath takes the game's own copy from
 * further down the search set and checks its MD5. It copies every chunk, applies each overlay of
 * that chunk, and packs the chunks behind a new offset and size table. Any mismatch yields
 * file-not-found.
 */
#include "image_translation.h"

#include "chunk_image.h"

#include "common/archive.h"
#include "common/md5.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "graphics/surface.h"
#include "image/bmp.h"

#include <cstring>
#include <memory>

namespace Velmora {

const char *const ImageTranslationArchive::kIndexFile = "grumlets.en.idx";

namespace {

const char kIndexMagic[4] = {'V', 'G', 'T', 'I'};
const uint16 kIndexVersion = 1;
const uint32 kMd5Length = 32;
const uint32 kExtensionLength = 3;
const uint32 kOverlayRecordSize = 8;
const uint32 kSceneWidth = 1024;
const uint32 kSceneHeight = 480;
const uint32 kPaletteBytes = 768;
// The rebuilt file starts with kArchiveEntries uint32 offsets, followed by as many uint32 sizes.
const uint32 kRebuiltTableBytes = 8 * ImageTranslationArchive::kArchiveEntries;
// Rebuilt archives are whole files of a few megabytes at most; keep a few of
// them so that moving between neighbouring rooms does not rebuild each time.
const uint32 kStronglyCachedBytes = 16 * 1024 * 1024;

// A fixed-width text field of the index. It becomes part of a file name, so
// only letters and digits are accepted; a NUL ends the field early, which is
// invalid as well.
bool readNameField(Common::SeekableReadStream &stream, uint32 length, Common::String &out) {
	// The buffer fits the longest field, a 32-character MD5; longer lengths are rejected before
	// reading.
	char buffer[kMd5Length];
	if (length > sizeof(buffer) || stream.read(buffer, length) != length)
		return false;
	for (uint32 i = 0; i < length; ++i) {
		if (!Common::isAlnum((byte)buffer[i]))
			return false;
	}
	out = Common::String(buffer, length);
	return true;
}

bool isValidChunkNumber(uint32 value) {
	return value < ImageTranslationArchive::kArchiveEntries;
}

// Advances `out` past the two bytes so calls can be chained; putUint32LE below writes at a fixed
// place and does not advance.
void putUint16LE(byte *&out, uint32 value) {
	out[0] = (byte)value;
	out[1] = (byte)(value >> 8);
	out += 2;
}

void putUint32LE(byte *out, uint32 value) {
	out[0] = (byte)value;
	out[1] = (byte)(value >> 8);
	out[2] = (byte)(value >> 16);
	out[3] = (byte)(value >> 24);
}

/** Appends one block-list run {uint32 position, uint16 length, pixels}. */
void appendBlockListRun(Common::Array<byte> &out, uint32 x, uint32 y, const byte *pixels, uint32 length) {
	// Each run is 6 header bytes (x, y and length as little-endian uint16) followed by length
	// pixels.
	const uint32 at = out.size();
	out.resize(at + 6 + length);
	byte *p = out.data() + at;
	putUint16LE(p, x);
	putUint16LE(p, y);
	putUint16LE(p, length);
	memcpy(p, pixels, length);
}

/**
 * Copies the runs of a block list, cut where they cross the rectangle
 * (x, y, w, h), so that only their parts outside it remain. Stops at the
 * first run that does not fit the data.
 */
void keepBlockListRunsOutside(const Common::Array<byte> &data, uint32 x, uint32 y, uint32 w, uint32 h,
                              Common::Array<byte> &out, uint32 &runs) {
	if (data.size() < 2)
		return;
	// The first two bytes hold the source run count; the caller writes its own count, so `runs` is
	// incremented once per run appended.
	const uint32 count = data[0] | (data[1] << 8);
	uint64 at = 2;
	for (uint32 run = 0; run < count && at + 6 <= data.size(); ++run) {
		const byte *header = data.data() + at;
		const uint32 runX = header[0] | (header[1] << 8);
		const uint32 runY = header[2] | (header[3] << 8);
		const uint32 length = header[4] | (header[5] << 8);
		if (at + 6 + length > data.size())
			return;
		const byte *pixels = header + 6;
		at += 6 + (uint64)length;
		// A run on another row or wholly to one side is copied whole; otherwise up to two pieces
		// survive. For a rectangle from x 100 to 120, a run at 90 of length 40 keeps 10 pixels at
		// 90 and 10 at 120.
		if (runY < y || runY >= y + h || runX >= x + w || runX + length <= x) {
			appendBlockListRun(out, runX, runY, pixels, length);
			++runs;
			continue;
		}
		if (runX < x) {
			appendBlockListRun(out, runX, runY, pixels, x - runX);
			++runs;
		}
		if (runX + length > x + w) {
			const uint32 skip = x + w - runX;
			appendBlockListRun(out, x + w, runY, pixels + skip, length - skip);
			++runs;
		}
	}
}

} // namespace

// The base class keeps up to 16 MiB of rebuilt files cached.
ImageTranslationArchive::ImageTranslationArchive(Common::Archive *source)
	: Common::MemcachingCaseInsensitiveArchive(kStronglyCachedBytes), _source(source) {
}

ImageTranslationArchive::~ImageTranslationArchive() {
}

// --- Index ---

bool ImageTranslationArchive::load(const Common::Path &textResourcePath) {
	// Cleared first so a failed load leaves no archives listed; clearCache drops files rebuilt
	// from a previous index.
	_archiveMd5.clear();
	_overlays.clear();
	clearCache();
	if (!_source)
		return false;

	std::unique_ptr<Common::SeekableReadStream> index(_source->createReadStreamForMember(Common::Path(kIndexFile)));
	if (!index)
		return false;
	// A half-read index is discarded whole.
	if (!readIndex(*index, textResourcePath)) {
		_archiveMd5.clear();
		_overlays.clear();
		return false;
	}
	return true;
}

bool ImageTranslationArchive::readIndex(Common::SeekableReadStream &index, const Common::Path &textResourcePath) {
	char magic[4];
	if (index.read(magic, 4) != 4 || memcmp(magic, kIndexMagic, 4) != 0)
		return false;
	const uint16 version = index.readUint16LE();
	const uint16 archiveCount = index.readUint16LE();
	Common::String textMd5;
	// Header: 4-byte magic, uint16 version, uint16 archive count, then the 32-character MD5 of the
	// text translation.
	if (index.eos() || version != kIndexVersion || !readNameField(index, kMd5Length, textMd5))
		return false;

	Common::File textFile;
	// The pictures belong to one text translation; a different text file disables them all.
	if (!textFile.open(textResourcePath) || Common::computeStreamMD5AsString(textFile) != textMd5) {
		warning("Text translation does not match %s", textResourcePath.toString().c_str());
		return false;
	}

	for (uint32 a = 0; a < archiveCount; ++a) {
		Common::String extension;
		Common::String md5;
		if (!readNameField(index, kExtensionLength, extension) || !readNameField(index, kMd5Length, md5))
			return false;
		// Names are kept upper-case; readContentsForPath upper-cases the requested name before
		// matching overlays.
		const Common::String archiveName = "RESOURCE." + extension;
		_archiveMd5.setVal(archiveName, md5);

		// One byte, so at most 255 overlays per archive.
		const uint32 overlayCount = index.readByte();
		if (index.eos())
			return false;
		for (uint32 o = 0; o < overlayCount; ++o) {
			byte record[kOverlayRecordSize];
			if (index.read(record, kOverlayRecordSize) != kOverlayRecordSize)
				return false;
			Overlay overlay;
			overlay.archiveName = archiveName;
			// Record: chunk, picture number, mode, palette chunk, then x and y as little-endian
			// uint16.
			overlay.chunk = record[0];
			const uint32 image = record[1];
			overlay.mode = record[2];
			overlay.paletteChunk = record[3];
			overlay.x = (uint16)(record[4] | (record[5] << 8));
			overlay.y = (uint16)(record[6] | (record[7] << 8));
			if (!isValidChunkNumber(overlay.chunk) || !isValidChunkNumber(image) || overlay.mode > kModePalette ||
			    (overlay.paletteChunk != kNoPaletteChunk && !isValidChunkNumber(overlay.paletteChunk)))
				return false;

			// For example, extension "001" and picture 7 give "images/001-7".
			overlay.imagePath = Common::String::format("images/%s-%u", extension.c_str(), image);
			overlay.imagePath.toLowercase();
			if (!_source->hasFile(Common::Path(overlay.imagePath + ".bmp")))
				return false;
			// Palette overlays need no mask; the other modes need both files.
			if (overlay.mode != kModePalette && !_source->hasFile(Common::Path(overlay.imagePath + ".mask")))
				return false;
			_overlays.push_back(overlay);
		}
	}
	// The index must end exactly after the last record; trailing bytes reject it.
	return !index.err() && !index.eos() && index.pos() == index.size();
}

Common::String ImageTranslationArchive::archiveMd5(const Common::String &archiveName) const {
	return _archiveMd5.getValOrDefault(archiveName);
}

// --- Archive interface ---

bool ImageTranslationArchive::hasFile(const Common::Path &path) const {
	return _archiveMd5.contains(path.toString());
}

int ImageTranslationArchive::listMembers(Common::ArchiveMemberList &list) const {
	int count = 0;
	for (const auto &entry : _archiveMd5) {
		list.push_back(Common::ArchiveMemberPtr(new Common::GenericArchiveMember(Common::Path(entry._key), *this)));
		++count;
	}
	return count;
}

Common::ArchiveMemberPtr ImageTranslationArchive::getMember(const Common::Path &path) const {
	if (!hasFile(path))
		return Common::ArchiveMemberPtr();
	return Common::ArchiveMemberPtr(new Common::GenericArchiveMember(path, *this));
}

Common::SharedArchiveContents ImageTranslationArchive::readContentsForPath(const Common::Path &path) const {
	const Common::SharedArchiveContents missing = Common::SharedArchiveContents::makeFileNotFound();
	if (!hasFile(path))
		return missing;
	const Common::String name = path.toString();
	Common::String upperName = name;
	upperName.toUppercase();

	// The game's own file of that name: whatever the search set holds after us.
	std::unique_ptr<Common::SeekableReadStream> original(SearchMan.createReadStreamForMemberNext(path, this));
	// A changed or missing game file disables the translation for that archive only.
	if (!original || Common::computeStreamMD5AsString(*original) != _archiveMd5.getVal(name)) {
		warning("Image translation does not match %s; using original graphics", name.c_str());
		return missing;
	}

	ResourceChunkTable table;
	if (!table.load(*original, kArchiveEntries))
		return missing;

	Common::Array<byte> chunks[kArchiveEntries];
	// The total starts at the table size; over 4 GiB cannot be addressed by uint32 offsets, so
	// that fails.
	uint64 total = kRebuiltTableBytes;
	for (uint32 c = 0; c < kArchiveEntries; ++c) {
		// Invalid chunks stay empty and are written with offset 0 and size 0.
		if (!table.isValidChunk(c))
			continue;
		if (!readOriginalChunk(*original, table, c, chunks[c]))
			return missing;
		for (const Overlay &overlay : _overlays) {
			// Several overlays on one chunk apply in index order, each to the result of the
			// previous one.
			if (overlay.chunk != c || overlay.archiveName != upperName)
				continue;
			if (!applyImage(overlay, *original, table, chunks[c])) {
				warning("Invalid translated image %s chunk %u; using original graphics", upperName.c_str(), c);
				return missing;
			}
		}
		total += chunks[c].size();
		if (total > 0xFFFFFFFFull)
			return missing;
	}

	byte *data = new byte[total];
	uint32 position = kRebuiltTableBytes;
	for (uint32 c = 0; c < kArchiveEntries; ++c) {
		const uint32 size = chunks[c].size();
		putUint32LE(data + 4 * c, size ? position : 0);
		putUint32LE(data + 4 * (kArchiveEntries + c), size);
		if (size)
			memcpy(data + position, chunks[c].data(), size);
		position += size;
	}
	return Common::SharedArchiveContents(data, (uint32)total);
}

// --- Chunk rewriting ---

bool ImageTranslationArchive::readOriginalChunk(Common::SeekableReadStream &stream, const ResourceChunkTable &table,
                                                uint32 chunk, Common::Array<byte> &out) const {
	// The table must place the whole chunk inside the stream before it is read.
	if (!table.isChunkInFile(chunk, stream.size()))
		return false;
	const uint32 size = table.sizes[chunk];
	if (!stream.seek(table.offsets[chunk]))
		return false;
	out.resize(size);
	return stream.read(out.data(), size) == size;
}

bool ImageTranslationArchive::readMemberBytes(const Common::String &name, Common::Array<byte> &out) const {
	std::unique_ptr<Common::SeekableReadStream> stream(_source->createReadStreamForMember(Common::Path(name)));
	// A member whose size does not fit uint32 is rejected.
	if (!stream || stream->size() < 0 || stream->size() > 0xFFFFFFFFll)
		return false;
	const uint32 size = (uint32)stream->size();
	out.resize(size);
	return stream->read(out.data(), size) == size;
}

bool ImageTranslationArchive::applyImage(const Overlay &overlay, Common::SeekableReadStream &stream,
                                         const ResourceChunkTable &table, Common::Array<byte> &chunkData) const {
	Image::BitmapDecoder bitmap;
	std::unique_ptr<Common::SeekableReadStream> picture(
		_source->createReadStreamForMember(Common::Path(overlay.imagePath + ".bmp")));
	if (!picture || !bitmap.loadStream(*picture))
		return false;
	const Graphics::Surface *surface = bitmap.getSurface();
	const byte *pictureRgb = bitmap.getPalette();
	// Only 8-bit pictures with a full 256-colour palette are accepted.
	if (!surface || !pictureRgb || surface->format.bytesPerPixel != 1 || bitmap.getPaletteColorCount() != 256 ||
	    surface->w < 1 || surface->h < 1)
		return false;
	const uint32 w = surface->w;
	const uint32 h = surface->h;

	if (overlay.mode == kModePalette) {
		if (chunkData.size() != kPaletteBytes)
			return false;
		// The BMP palette is 8 bits per channel and the chunk 6, so each value is shifted down;
		// 255 becomes 63.
		for (uint32 i = 0; i < kPaletteBytes; ++i)
			chunkData[i] = pictureRgb[i] >> 2;
		return true;
	}
	if (overlay.mode != kModeBlockList && overlay.mode != kModePixels)
		return false;

	Common::Array<byte> mask;
	// One mask byte per picture pixel: 1 takes the picture's pixel, 0 keeps the base, and any
	// other value rejects the picture.
	if (!readMemberBytes(overlay.imagePath + ".mask", mask) || mask.size() != (uint64)w * h)
		return false;

	Common::Array<byte> base;
	if (overlay.mode == kModeBlockList) {
		// The rectangle must lie inside the 1024 x 480 scene; subtracting w from the width keeps
		// the test from overflowing.
		if (w > kSceneWidth || h > kSceneHeight || overlay.x > kSceneWidth - w || overlay.y > kSceneHeight - h)
			return false;
		// Draw the game's picture on an empty scene to recover the rectangle it covers.
		Common::Array<byte> scene(kSceneWidth * kSceneHeight, 0);
		Graphics::Surface target;
		target.init(kSceneWidth, kSceneHeight, kSceneWidth, scene.data(), Graphics::PixelFormat::createFormatCLUT8());
		// The scene starts at 0, so `base` holds the game's pixels where its runs cover the
		// rectangle and 0 elsewhere.
		drawResourceBlockList(chunkData, 0, target, 0);
		base.resize(w * h);
		for (uint32 r = 0; r < h; ++r)
			memcpy(base.data() + r * w, scene.data() + (overlay.y + r) * kSceneWidth + overlay.x, w);
	} else {
		// A pixel chunk is raw w x h bytes, so the picture must match its size exactly.
		if (chunkData.size() != (uint64)w * h)
			return false;
		base = chunkData;
		if (overlay.paletteChunk != kNoPaletteChunk) {
			Common::Array<byte> gamePalette;
			if (!readOriginalChunk(stream, table, overlay.paletteChunk, gamePalette) ||
			    gamePalette.size() != kPaletteBytes)
				return false;
			// Each game pixel becomes the index of the picture palette entry with the same colour,
			// before the masked pixels are copied in.
			remapPalette(base, gamePalette, pictureRgb);
		}
	}

	for (uint32 r = 0; r < h; ++r) {
		const byte *source = static_cast<const byte *>(surface->getBasePtr(0, r));
		for (uint32 col = 0; col < w; ++col) {
			const byte m = mask[r * w + col];
			if (m == 1)
				base[r * w + col] = source[col];
			else if (m != 0)
				return false;
		}
	}

	if (overlay.mode == kModePixels) {
		chunkData.swap(base);
		return true;
	}

	// The game's runs outside the rectangle stay as they were; the rectangle follows as one run per row.
	Common::Array<byte> kept;
	uint32 keptRuns = 0;
	keepBlockListRunsOutside(chunkData, overlay.x, overlay.y, w, h, kept, keptRuns);
	// The run count is a uint16.
	if (keptRuns + h > 0xFFFF)
		return false;
	// Two count bytes, the kept runs, then 6 header bytes plus w pixels for each of the h rows.
	Common::Array<byte> blockList(2 + kept.size() + (w + 6) * h, 0);
	byte *out = blockList.data();
	putUint16LE(out, keptRuns + h);
	if (!kept.empty())
		memcpy(out, kept.data(), kept.size());
	out += kept.size();
	for (uint32 r = 0; r < h; ++r) {
		putUint16LE(out, overlay.x);
		putUint16LE(out, overlay.y + r);
		putUint16LE(out, w);
		memcpy(out, base.data() + r * w, w);
		out += w;
	}
	chunkData.swap(blockList);
	return true;
}

void ImageTranslationArchive::remapPalette(Common::Array<byte> &pixels, const Common::Array<byte> &gamePalette,
                                           const byte *pictureRgb) const {
	byte map[256];
	for (uint32 i = 0; i < 256; ++i) {
		map[i] = (byte)i;
		byte rgb[3];
		for (uint32 k = 0; k < 3; ++k) {
			const uint32 at = 3 * i + k;
			// Game palette values are 6-bit; shifting left by 2 puts them on the picture's 8-bit
			// scale for an exact match, so 63 must meet 252. Entries past the palette's end
			// compare as black.
			rgb[k] = (byte)((at < gamePalette.size() ? gamePalette[at] : 0) << 2);
		}
		// A colour already at the same index keeps it; otherwise the lowest matching index wins,
		// and a colour with no exact match keeps its own index.
		if (memcmp(rgb, pictureRgb + 3 * i, 3) == 0)
			continue;
		for (uint32 j = 0; j < 256; ++j) {
			if (memcmp(rgb, pictureRgb + 3 * j, 3) == 0) {
				map[i] = (byte)j;
				break;
			}
		}
	}
	for (byte &p : pixels)
		p = map[p];
}

} // namespace Velmora
