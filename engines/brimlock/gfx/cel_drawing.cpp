// Drawing of animation elements, commands and run-length cels on the work screen.

#include "gfx/screen.h"

#include "common/bytecursor.h"
#include "common/textconsole.h"
#include "common/util.h"

#include "resources/animation_resource.h"

#include <cstring>

namespace Brimlock {

namespace {

/**
 * Decodes a cel's rows one after another into a row buffer of the cel's width
 * (0 for transparent). Bytes past the data read as an empty rest; pixels past
 * the width are consumed and dropped.
 */
class AnimationCelReader {
public:
	explicit AnimationCelReader(const AnimationCel &cel)
	    : _cursor(cel._data.data(), cel._data.size()), _width(cel._width > 0 ? cel._width : 0) {}

	void readRow(byte *row) {
		if (_width)
			memset(row, 0, _width);
		byte runs;
		if (!_cursor.readByte(runs))
			return;
		int x = 0;
		for (int run = 0; run < runs; run++) {
			byte skip, quads, singles;
			if (!_cursor.readByte(skip) || !_cursor.readByte(quads) || !_cursor.readByte(singles))
				return;
			x += skip;
			const int count = 4 * quads + singles;
			const int available = (int)MIN<size_t>(count, _cursor.remaining());
			const byte *literal = nullptr;
			_cursor.readSpan(literal, available);
			if (x < _width && available > 0)
				memcpy(row + x, literal, MIN(available, _width - x));
			if (available < count)
				return;
			x += count;
		}
		byte tail;
		_cursor.readByte(tail);
	}

private:
	Common::ByteCursor _cursor;
	int _width;
};

/** Which source index each of `scaled` outputs takes, for a source of `size` at the nearest-pick step rule. */
void buildScaleMap(int *map, int size, int scaled) {
	const int quotient = size / scaled;
	const int remainder = size - quotient * scaled;
	int error = scaled;
	int position = 0;
	for (int i = 0; i < scaled; i++) {
		map[i] = position;
		position += quotient;
		if (error < 1) {
			position++;
			error += scaled;
		}
		error -= remainder;
	}
}

const int64 kMaxDecodedCelPixels = 4 * kScreenWidth * kScreenHeight;

} // namespace

void Screen::drawAnimationCelSprite(const AnimationCel &cel, int16 x, int16 y, uint16 flags) {
	const bool mirror = (flags & kDrawMirrorX) != 0;
	const bool scaled = cel._scale < 100;
	const int width = scaled ? cel._width * cel._scale / 100 : cel._width;
	const int height = scaled ? cel._height * cel._scale / 100 : cel._height;
	if (width <= 0 || height <= 0 || cel._width <= 0)
		return;

	// The clip rectangle is inclusive on all sides and never reaches past the surface.
	const int clipX1 = MAX<int>(_clipX1, 0);
	const int clipY1 = MAX<int>(_clipY1, 0);
	const int clipX2 = MIN<int>(_clipX2, _surface->w - 1);
	const int clipY2 = MIN<int>(_clipY2, _surface->h - 1);
	const int top = y - height + 1;
	const int firstRow = MAX(0, clipY1 - top);
	const int lastRow = MIN(height - 1, clipY2 - top);
	// Output column j lands on x + j, or x + width - j mirrored.
	const int firstCol = MAX(0, mirror ? x + width - clipX2 : clipX1 - x);
	const int lastCol = MIN(width - 1, mirror ? x + width - clipX1 : clipX2 - x);
	if (firstRow > lastRow || firstCol > lastCol)
		return;

	Common::Array<int> columns(width);
	Common::Array<int> rows(height);
	if (scaled) {
		buildScaleMap(columns.data(), cel._width, width);
		buildScaleMap(rows.data(), cel._height, height);
	} else {
		for (int i = 0; i < width; i++)
			columns[i] = i;
		for (int i = 0; i < height; i++)
			rows[i] = i;
	}
	Common::Array<byte> row(cel._width);
	AnimationCelReader reader(cel);
	int decoded = -1;
	for (int r = 0; r <= lastRow; r++) {
		while (decoded < rows[r]) {
			reader.readRow(row.data());
			decoded++;
		}
		if (r < firstRow)
			continue;
		byte *dst = (byte *)_surface->getBasePtr(0, top + r);
		for (int j = firstCol; j <= lastCol; j++) {
			const byte pixel = row[columns[j]];
			if (pixel)
				dst[mirror ? x + width - j : x + j] = pixel;
		}
	}
}

void Screen::drawAnimationElement(const AnimationResource *anim, int16 element, int16 x, int16 y, uint16 flags) {
	_commandBudget = kMaxCommandsPerDraw;
	drawElementAt(anim, element, x, y, flags & kDrawDataFlags, 0);
}

void Screen::drawAnimationCommand(const AnimationResource *anim, const AnimationCommand *cmd, int16 x, int16 y,
                                  uint16 flags) {
	_commandBudget = kMaxCommandsPerDraw;
	drawCommandAt(anim, cmd, x, y, flags, 0);
}

void Screen::drawElementAt(const AnimationResource *anim, int16 element, int16 x, int16 y, uint16 flags, int depth) {
	if (element < 0 || (uint)element >= anim->_elements.size()) {
		warning("Screen::drawAnimationElement() element %d outside the %u elements", element,
		        (uint)anim->_elements.size());
		return;
	}
	if (depth >= kMaxElementNesting) {
		warning("Screen::drawAnimationElement() element %d nests deeper than %d", element, kMaxElementNesting);
		return;
	}
	const AnimationElement *e = anim->_elements[element];
	for (const AnimationCommand *cmd : e->_commands) {
		// Elements that reference each other many times over would multiply without end.
		if (_commandBudget == 0)
			return;
		if (--_commandBudget == 0)
			warning("Screen::drawAnimationElement() element %d draws more than %d commands", element,
			        kMaxCommandsPerDraw);
		drawCommandAt(anim, cmd, x, y, flags | e->_flags, depth);
	}
}

void Screen::drawCommandAt(const AnimationResource *anim, const AnimationCommand *cmd, int16 x, int16 y,
                           uint16 flags, int depth) {
	if (cmd->_points.empty()) {
		warning("Screen::drawAnimationCommand() command without a point");
		return;
	}
	const Point &point = cmd->_points[0];
	const int16 px = (flags & kDrawMirrorX) ? -point.x : point.x;
	const int16 py = (flags & kDrawMirrorY) ? -point.y : point.y;
	const int16 atX = (int16)(x + px);
	const int16 atY = (int16)(y + py);
	const int16 index = (int16)((cmd->_arg1 + 256 * cmd->_arg2) & 0x0FFF);
	const uint16 dataFlags = cmd->_arg2 & kDrawDataFlags;
	switch (cmd->_cmd) {
	case 0:
		drawElementAt(anim, index, atX, atY, (flags | dataFlags) & kDrawDataFlags, depth + 1);
		break;
	case 1: {
		if ((uint)index >= anim->_cels.size()) {
			warning("Screen::drawAnimationCommand() cel %d outside the %u cels", index, (uint)anim->_cels.size());
			return;
		}
		const AnimationCel &cel = *anim->_cels[index];
		const int16 celX = (flags & kDrawMirrorX) ? (int16)(atX - cel._width) : atX;
		const int16 celY = (flags & kDrawMirrorY) ? (int16)(atY + cel._height) : atY;
		drawAnimationCelSprite(cel, celX, celY, flags | dataFlags);
		break;
	}
	default:
		warning("Screen::drawAnimationCommand() Unknown command %d", cmd->_cmd);
		break;
	}
}

void decodeAnimationCel(const AnimationCel &cel, Graphics::Surface &surface) {
	const int width = MAX<int>(cel._width, 0);
	const int height = MAX<int>(cel._height, 0);
	// A cel the size of many screens is damaged data, not a cursor.
	if ((int64)width * height > kMaxDecodedCelPixels) {
		warning("decodeAnimationCel() cel of %d x %d is too large", width, height);
		surface.free();
		return;
	}
	surface.create(width, height, Graphics::PixelFormat::createFormatCLUT8());
	if (surface.empty())
		return;
	AnimationCelReader reader(cel);
	for (int y = 0; y < height; y++)
		reader.readRow((byte *)surface.getBasePtr(0, y));
}

} // namespace Brimlock
