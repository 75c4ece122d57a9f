/*
 * Builds one 2,356-byte block of the hero's scaling tables for scales 1-50 the first time it is
 * needed, and answers lookups into it. The row and column maps give the source row or column that
 * each scaled row or column samples. Each map is found through a table of little-endian 16-bit
 * offsets. Step tables give a horizontal move per scale and walk frame, and a vertical move per
 * scale. Every accessor clamps its arguments before indexing, so out-of-range input reads the
 * nearest valid entry.
 */
#include "room/walk_tables.h"

#include "common/endian.h"
#include "common/util.h"

#include <cstring>

namespace Tovik {

const uint8 kWalkWidthScaleTable[50] = {1,  1,  2,  2,  3,  4,  4,  5,  5,  6,  7,  7,  8,  8,  9,  10, 10,
                                        11, 11, 12, 13, 13, 14, 14, 15, 16, 16, 17, 17, 18, 19, 19, 20, 20,
                                        21, 22, 22, 23, 23, 24, 25, 25, 26, 26, 27, 28, 28, 29, 29, 30};

const float kWalkScaleSpeedTable[50] = {
    0.625f, 1.0f,   1.0f,   1.0f,   1.0f,   1.0f,   1.125f, 1.375f, 1.625f, 1.625f, 1.625f, 1.625f, 2.0f,
    2.125f, 2.375f, 2.375f, 2.625f, 2.625f, 2.75f,  2.75f,  2.75f,  3.0f,   3.0f,   3.0f,   3.0f,   3.625f,
    3.625f, 3.625f, 3.875f, 3.875f, 3.875f, 4.0f,   4.0f,   4.375f, 4.375f, 4.625f, 4.625f, 5.0f,   5.0f,
    5.0f,   5.0f,   5.25f,  5.5f,   5.625f, 5.625f, 5.625f, 5.625f, 5.625f, 5.625f, 5.625f};

namespace {

constexpr int kRowMaps = 0;
constexpr int kColumnMaps = 1276;
constexpr int kRowMapOffsets = 1742;
constexpr int kColumnMapOffsets = 1844;
constexpr int kTableSize = 2356;

// The full-size walk cycle's steps; smaller scales take their share, rounded.
const uint8 kFullSizeSteps[8] = {8, 8, 9, 5, 10, 9, 6, 6};
const uint8 kSmallestSteps[8] = {1, 1, 1, 0, 1, 1, 0, 0};

struct WalkScaleTable {
	uint8 bytes[kTableSize];

	WalkScaleTable() {
		memset(bytes, 0, sizeof(bytes));
		// Row maps: scaled row i of scale s shows source row (i + 1) x 50 / s - 1,
		// so every map ends on the bottom row (the hero's feet).
		int pos = kRowMaps;
		// Scale 0's slot holds 1275, the end of the row maps, because scales 1-50 take 1 + 2 + ...
		// + 50 = 1275 bytes.
		WRITE_LE_UINT16(bytes + kRowMapOffsets, 1275);
		for (int s = 1; s <= 50; s++) {
			WRITE_LE_UINT16(bytes + kRowMapOffsets + 2 * s, pos);
			// For scale 25, row 0 samples source row 1 x 50 / 25 - 1 = 1 and row 24 samples 49.
			for (int i = 0; i < s; i++)
				bytes[pos++] = (uint8)((i + 1) * 50 / s - 1);
		}
		pos = 0;
		for (int w = 1; w <= 30; w++) {
			WRITE_LE_UINT16(bytes + kColumnMapOffsets + 2 * w, pos);
			for (int i = 0; i < w; i++)
				bytes[kColumnMaps + pos++] = (uint8)((i + 1) * 30 / w - 1);
		}
		// Frame f of scale s gets the full-size step scaled by s / 50 and rounded: scale 25, frame
		// 1 is (8 x 25 + 25) / 50 = 4. Scale 1 takes its own row, because that rounding would give
		// 0 at every frame.
		for (int s = 1; s <= 50; s++)
			for (int f = 1; f <= 8; f++)
				bytes[1897 + 8 * s + f] =
				    s == 1 ? kSmallestSteps[f - 1] : (uint8)((kFullSizeSteps[f - 1] * s + 25) / 50);
		for (int s = 1; s <= 50; s++)
			bytes[2305 + s] = s <= 18 ? 1 : (s <= 34 ? 2 : 3);
	}
};

// The block is a function-local static, so it is built once, on the first lookup.
const WalkScaleTable &table() {
	static const WalkScaleTable t;
	return t;
}

} // namespace

const uint8 *walkScaleTable() {
	return table().bytes;
}

int walkRowMap(int scale, int row) {
	scale = CLIP(scale, 1, 50);
	row = CLIP(row, 0, scale - 1);
	return table().bytes[READ_LE_UINT16(table().bytes + kRowMapOffsets + 2 * scale) + row];
}

int walkColumnMap(int width, int column) {
	width = CLIP(width, 1, 30);
	column = CLIP(column, 0, width - 1);
	return table().bytes[kColumnMaps + READ_LE_UINT16(table().bytes + kColumnMapOffsets + 2 * width) + column];
}

int walkHorizontalStep(int scale, int frame) {
	// Frame 0 reads the byte just before frame 1, which for scales above 1 is frame 8 of the scale
	// below.
	const int pos = 1897 + 8 * CLIP(scale, 1, 50) + CLIP(frame, 0, 8);
	return table().bytes[pos];
}

int walkVerticalStep(int scale) {
	return table().bytes[2305 + CLIP(scale, 1, 50)];
}

} // namespace Tovik
