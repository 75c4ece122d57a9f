// Fuzzes the dirty-rectangle list: the first byte picks the generation and
// screen, every 8 bytes after it are one rectangle (or a full-frame request).
// The list must stay inside its capacity and every entry inside the screen.

#include "common/endian.h"

#include "render/dirty_rects.h"
#include "tumbry_fuzz.h"

using namespace TumbryFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	setUp();
	if (size < 1 || size > 0x10000)
		return 0;
	const uint8 mode = data[0];
	const bool hiRes = mode & 4;
	Tumbry::DirtyRectList list;
	list.configure(hiRes ? 640 : 320, hiRes ? 480 : 200, mode & 3, hiRes, (mode & 8) ? 64 : ((mode & 16) ? 0 : 256));
	for (size_t at = 1; at + 8 <= size; at += 8) {
		const uint8 *p = data + at;
		if (p[0] == 0xFF && p[1] == 0xFF) {
			list.requestFullFrameInvalidation();
			continue;
		}
		Tumbry::TumbryRect r = {(int16)READ_LE_UINT16(p), (int16)READ_LE_UINT16(p + 2), (int16)READ_LE_UINT16(p + 4),
		                        (int16)READ_LE_UINT16(p + 6), (uint32)(p[1] * p[5])};
		list.add(r);
		check(list.count() <= Tumbry::DirtyRectList::kCapacity);
		for (uint i = 0; i < list.count(); i++) {
			check(list[i].left >= 0 && list[i].right <= list.width());
			check(list[i].top >= 0 && list[i].bottom <= list.height());
		}
	}
	return 0;
}
