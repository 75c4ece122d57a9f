/*
 * Adds snow flakes as 8-byte big-endian sprite entries: y, size with link, tile with high bits,
 * and x plus 0x80. A flake reads the entry it wrote at the same place last frame. When that
 * entry's tile is the one the flake would have used, its x and high bits carry over; otherwise it
 * starts at a column from the start table. Height and sway come from the frame counter, so nothing
 * is kept between calls.
 */
#include "gfx/snow_flakes.h"

#include "common/endian.h"

namespace Glimmark {

namespace {

const uint8 kStartColumns[32] = {0xB8, 0x18, 0x50, 0xD8, 0x30, 0xA8, 0x80, 0xC4, 0x78, 0x10, 0xC8,
                                 0x68, 0x40, 0xF8, 0x70, 0xA0, 0x38, 0xE8, 0x58, 0xB0, 0x08, 0x9C,
                                 0x90, 0x5C, 0x28, 0xA4, 0x70, 0x20, 0x60, 0xD0, 0xE0, 0x7C};
const int8 kSway[16] = {-1, 0, 1, -1, 0, 1, -1, 0, -1, 1, -1, 1, 0, -1, 0, -1};
const uint16 kFallingTiles[8] = {0x0301, 0x0303, 0x0305, 0x0302, 0x0448, 0x0448, 0x0448, 0x0448};
const uint16 kDriftingTiles[4] = {0x03C4, 0x03C8, 0x03CC, 0x03D0};
const uint8 kRespawn[8] = {0x00, 0x08, 0x10, 0x20, 0x28, 0x16, 0x18, 0x00};
/** Drift speeds of modes 3 to 10. */
const uint8 kSpeeds[8][16] = {
	{1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}, {1, 0, 1, 1, 2, 1, 0, 1, 1, 1, 1, 2, 0, 1, 2, 1},
	{1, 2, 1, 2, 1, 2, 2, 1, 1, 2, 1, 1, 2, 1, 2, 1}, {1, 2, 1, 3, 2, 1, 2, 1, 2, 1, 1, 2, 1, 1, 2, 3},
	{2, 3, 1, 2, 3, 1, 2, 1, 1, 2, 2, 3, 2, 2, 2, 1}, {2, 4, 3, 3, 2, 1, 3, 3, 4, 3, 4, 2, 3, 2, 2, 3},
	{4, 5, 3, 2, 5, 4, 4, 2, 3, 4, 5, 3, 4, 5, 3, 4}, {4, 5, 4, 4, 4, 3, 5, 4, 3, 4, 3, 5, 4, 4, 3, 4}};

const int kMaxLink = 64;

} // namespace

void generateSnowFlakesSpriteData(SpriteListCursor &list, uint8 mode, uint16 frameCounter) {
	// Modes 11 and 12 would read drift speeds past the table: they show nothing.
	if (mode == 0 || mode > 10)
		return;
	// Mode 2 writes 17 flakes and the others 33; the loop also stops at link 64 or the end of the
	// buffer.
	const int flakes = mode == 2 ? 17 : 33;
	const uint16 h = frameCounter >> 1;
	for (int n = 0; n < flakes && list.link <= kMaxLink && list.pos + 8 <= list.size; n++) {
		uint8 *entry = list.buffer + list.pos;
		const int i = list.link - 1;
		// Recovers last frame's x from the low byte of the x word, which held x + 0x80.
		const int p = (entry[7] - 0x80) & 0xFF;
		const uint16 previous = READ_BE_UINT16(entry + 4);
		// Row 0-127 from the halved frame counter; every fourth link uses the inverted index times
		// 8, the rest use the index times 16, halved, so neighbouring flakes sit at different
		// heights.
		const int r = (list.link % 4 == 0) ? (h + (((i ^ 0xFF) & 0xFF) << 3)) & 0x7F : ((h + (i << 4)) >> 1) & 0x7F;
		int x;
		uint16 high;
		uint16 y;
		uint16 size;
		uint16 tile;
		if (mode <= 2) {
			const int k = (mode - 1) * 4;
			const bool same = (previous & 0x7FF) == kFallingTiles[k + (((p + i) >> 3) & 3)];
			x = same ? p : kStartColumns[i & 31];
			high = same ? (uint16)(previous & 0xF800) : 0x2000;
			x = (x + kSway[(h + i) & 15]) & 0xFF;
			const int row = r + 8;
			if (mode == 1) {
				// Flakes outside the allowed columns, or in mode 2 below row 0x77, get y 0x80
				// instead of row + 0x80.
				y = (uint16)(x > 0x1F && x < 0xE0 ? row + 0x80 : 0x80);
				size = 0;
			} else {
				y = (uint16)(x > 0x37 && x < 0xB0 && row <= 0x77 ? row + 0x80 : 0x80);
				size = 0x500;
			}
			tile = kFallingTiles[k + (((x + i) >> 3) & 3)];
		} else {
			const bool same = (previous & 0x7FF) == kDriftingTiles[((p + i) >> 3) & 3];
			x = same ? p : kStartColumns[i & 31];
			high = same ? (uint16)(previous & 0xF800) : 0x4000;
			const int s = kSpeeds[mode - 3][(h + i) & 15];
			// Flakes left of 0x80 drift left and the others drift right, at the mode's speed.
			// Falling under 0x10 or wrapping past 0x7F, or passing 0xD7, puts a flake back near
			// the middle at an offset picked by the frame counter.
			if (x <= 0x7F) {
				x = (x - s) & 0xFFFF;
				if (x <= 0x0F || x > 0x7F)
					x = 0x7F - kRespawn[frameCounter & 7];
			} else {
				x = (x + s) & 0xFF;
				if (x > 0xD7)
					x = kRespawn[frameCounter & 7] + 0x80;
			}
			y = (uint16)(x <= 0x0F ? 0x80 : r <= 0x6F ? r + 0x80 : 0x7C);
			size = 0x500;
			tile = kDriftingTiles[((x + i) >> 3) & 3];
		}
		WRITE_BE_UINT16(entry, y);
		// The link number goes into the low bits of the size word.
		WRITE_BE_UINT16(entry + 2, (uint16)(size | list.link));
		WRITE_BE_UINT16(entry + 4, (uint16)(tile | high));
		WRITE_BE_UINT16(entry + 6, (uint16)(x + 0x80));
		list.link++;
		list.pos += 8;
	}
}

} // namespace Glimmark
