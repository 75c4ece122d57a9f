// Fuzzes the extended save header and its thumbnail block: any input is read
// as a save file; whatever is accepted must survive being written again and
// read back unchanged.

#include "common/memstream.h"
#include "common/textconsole.h"
#include "engine/save_header.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"

#include <cstdlib>
#include <cstring>

namespace {

void quiet(const char *) {}

void check(bool condition) {
	if (!condition)
		abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size > 0xFFFFFFFFu)
		return 0;

	// The thumbnail reader on its own, from the first byte.
	{
		Common::MemoryReadStream in(data, (uint32)size);
		Graphics::Surface *thumb = nullptr;
		if (Graphics::loadThumbnail(in, thumb, false)) {
			check(thumb && thumb->w > 0 && thumb->h > 0);
			check(in.pos() == (int64)Graphics::kThumbnailHeaderSize + (int64)thumb->w * thumb->h * 2);
		}
		Graphics::SurfaceDeleter()(thumb);
	}

	Common::MemoryReadStream in(data, (uint32)size);
	ExtendedSavegameHeader header;
	const bool withThumbnail = size % 2 == 0; // exercise both reading modes
	if (!readExtendedSavegameHeader(&in, &header, !withThumbnail))
		return 0;
	check(in.pos() == 0);
	check(header.payloadSize <= size);

	// Write the accepted save again and read it back.
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	out.write(data, header.payloadSize);
	check(writeExtendedSavegameHeader(&out, header, header.thumbnail));

	Common::MemoryReadStream again(out.getData(), (uint32)out.size());
	ExtendedSavegameHeader reread;
	check(readExtendedSavegameHeader(&again, &reread, false));
	check(reread.payloadSize == header.payloadSize);
	check(reread.description == header.description);
	check(reread.year == header.year && reread.month == header.month && reread.day == header.day);
	check(reread.hour == header.hour && reread.minute == header.minute);
	check(reread.playtime == header.playtime && reread.isAutosave == header.isAutosave);
	check((reread.thumbnail != nullptr) == (header.thumbnail != nullptr));
	if (header.thumbnail) {
		check(reread.thumbnail->w == header.thumbnail->w && reread.thumbnail->h == header.thumbnail->h);
		for (int y = 0; y < header.thumbnail->h; y++)
			check(memcmp(reread.thumbnail->getBasePtr(0, y), header.thumbnail->getBasePtr(0, y),
			             (size_t)header.thumbnail->w * 2) == 0);
	}
	return 0;
}
