#ifndef IMAGE_PICT_PIXMAP_H
#define IMAGE_PICT_PIXMAP_H

// The pixel maps inside a PICT picture: their headers, colour tables and
// (packed) rows. Internal to PICTDecoder.

#include "common/bytecursor.h"
#include "common/types.h"
#include "image/image_decoder.h"

#include <vector>

namespace Image {
namespace Pict {

inline constexpr const char *kName = "PICTDecoder";

/** A QuickDraw rectangle (top, left, bottom, right; right and bottom exclusive), kept wide so bad data cannot overflow it. */
struct PictRect {
	int32 top = 0;
	int32 left = 0;
	int32 bottom = 0;
	int32 right = 0;

	int32 width() const { return right - left; }
	int32 height() const { return bottom - top; }
};

/** Reads top, left, bottom, right as big-endian 16-bit values. */
bool readRect(Common::ByteCursor &c, PictRect &r);

/** One pixel map, unpacked: indices and a palette, or XRGB8888 colours. */
struct PixMap {
	PictRect bounds;
	uint16 rowBytes = 0;
	bool direct = false;
	uint16 packType = 0;
	uint16 pixelSize = 1;
	uint16 componentCount = 1;
	byte palette[kMaxPaletteColors * 3] = {};
	uint16 paletteCount = 0;
	std::vector<byte> indices;  // bounds.width() x bounds.height(), when !direct
	std::vector<uint32> colors; // the same, when direct
};

/**
 * Reads a pixel map header (for direct maps from the base address on) and,
 * for indexed maps, the colour table. Checks the size and depth; `opcodeOffset`
 * names the place in warnings.
 */
bool readPixMapHeader(Common::ByteCursor &c, bool direct, size_t opcodeOffset, PixMap &map);

/**
 * Reads the rows that follow the rectangles. `packed` is false for the
 * BitsRect opcodes, whose rows are never packed. `fileOffset` is where the
 * cursor's data starts in the file, for warnings.
 */
bool readPixMapRows(Common::ByteCursor &c, bool packed, size_t fileOffset, PixMap &map);

} // namespace Pict
} // namespace Image

#endif
