// Fuzzes the NE and PE resource readers: any input is opened as an
// executable; every resource of every type, name and language is read, every
// cursor group is built and every bitmap decoded. A listed resource must be
// served, and never be longer than the input.

#include "common/memstream.h"
#include "common/textconsole.h"
#include "common/winexe.h"
#include "graphics/surface.h"
#include "graphics/winbitmap.h"
#include "graphics/wincursor.h"

#include <cstdlib>
#include <memory>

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

	std::unique_ptr<Common::WinResources> exe(Common::WinResources::createFromEXE(
	    new Common::MemoryReadStream(data, (uint32)size), Common::DisposeAfterUse::YES, "fuzz.exe"));
	if (!exe)
		return 0;

	for (const Common::WinResourceID &type : exe->getTypeList()) {
		for (const Common::WinResourceID &id : exe->getIDList(type)) {
			for (const Common::WinResourceID &lang : exe->getLangList(type, id)) {
				std::unique_ptr<Common::SeekableReadStream> res(exe->getResource(type, id, lang));
				check(res != nullptr);
				check(res->size() <= (int64)size);
			}
			if (type == Common::WinResourceID(Common::kWinGroupCursor)) {
				std::unique_ptr<Graphics::WinCursorGroup> group(
				    Graphics::WinCursorGroup::createCursorGroup(exe.get(), id));
				if (group) {
					check(!group->cursors.empty());
					for (const Graphics::WinCursorGroup::CursorItem &item : group->cursors)
						check(item.cursor->getHotspotX() < item.cursor->getWidth() &&
						      item.cursor->getHotspotY() < item.cursor->getHeight());
				}
			}
			if (type == Common::WinResourceID(Common::kWinBitmap)) {
				Graphics::Surface surface;
				byte palette[256 * 3];
				uint count = 0;
				if (Graphics::loadBitmapResource(*exe, id, surface, palette, count))
					check(count <= 256);
				surface.free();
			}
		}
	}
	return 0;
}
