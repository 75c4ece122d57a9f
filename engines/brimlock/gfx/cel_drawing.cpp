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
 * Decodes a cel's rows one after another. A row is decoded into a window of
 * source columns `start` .. `limit` - 1 (0 for transparent; the pixels outside
 * are consumed and dropped) or only stepped over. Bytes past the data read as
 * an empty rest.
 */
class AnimationCelReader {
public:
	explicit AnimationCelReader(const AnimationCel &cel) : _cursor(cel._data.data(), cel._data.size()) {}

	/** True once the data is used up: every row from here on is transparent. */
	bool atEnd() const { return _cursor.atEnd(); }
	size_t position() const { return _cursor.pos(); }

	/** Decodes the next row into `window` (its columns `start` .. `limit` - 1), or steps over it when `window` is null. */
	void readRow(byte *window, int start, int limit) {
		if (window && limit > start)
			memset(window, 0, limit - start);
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
			// The part of [x, x + available) inside the window.
			const int from = MAX(x, start), to = MIN(x + available, limit);
			if (window && from < to)
				memcpy(window + (from - start), literal + (from - x), to - from);
			if (available < count)
				return;
			x += count;
		}
		byte tail;
		_cursor.readByte(tail);
	}

private:
	Common::ByteCursor _cursor;
};

/**
 * Steps through the source rows or columns that the outputs of a scaled cel
 * take, in the nearest-pick rule with an error term: output i takes source
 * `position()`, then `next()` moves to output i + 1.
 */
class ScaleStepper {
public:
	ScaleStepper(int size, int scaled)
	    : _scaled(scaled), _quotient(size / scaled), _remainder(size - size / scaled * scaled), _error(scaled) {}

	int position() const { return _position; }
	void next() {
		_position += _quotient;
		if (_error < 1) {
			_position++;
			_error += _scaled;
		}
		_error -= _remainder;
	}

private:
	int _scaled, _quotient, _remainder, _error;
	int _position = 0;
};

const int64 kMaxDecodedCelPixels = 4 * kScreenWidth * kScreenHeight;

} // namespace

void Screen::drawAnimationCelSprite(const AnimationCel &cel, int16 x, int16 y, uint16 flags) {
	resetDrawWork();
	drawCelAt(cel, x, y, flags);
}

void Screen::drawCelAt(const AnimationCel &cel, int16 x, int16 y, uint16 flags) {
	const bool mirror = (flags & kDrawMirrorX) != 0;
	const bool scaled = cel._scale < 100;
	const int width = scaled ? cel._width * cel._scale / 100 : cel._width;
	const int height = scaled ? cel._height * cel._scale / 100 : cel._height;
	if (width <= 0 || height <= 0 || cel._width <= 0 || cel._height <= 0)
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
	// A cel wholly outside the clip (and so the surface) decodes nothing.
	if (firstRow > lastRow || firstCol > lastCol || _drawWorkBudget <= 0)
		return;

	// The source row of output row r; the rows above the clip are stepped over, not decoded.
	ScaleStepper rowStepper(cel._height, scaled ? height : cel._height);
	if (scaled) {
		for (int r = 0; r < firstRow; r++)
			rowStepper.next();
		_drawWorkBudget -= firstRow;
	}
	AnimationCelReader reader(cel);
	int decoded = 0; // source rows read so far
	const auto stepTo = [&](int source) {
		while (decoded < source && !reader.atEnd()) {
			const size_t before = reader.position();
			reader.readRow(nullptr, 0, 0);
			decoded++;
			_drawWorkBudget -= 1 + (int64)(reader.position() - before);
			if (drawWorkSpent())
				return false;
		}
		// Once the data is used up every further row is transparent.
		return !reader.atEnd();
	};
	if (!stepTo(scaled ? rowStepper.position() : firstRow))
		return;

	// The source column of every visible output column: only that window of a row is decoded.
	const int visibleCols = lastCol - firstCol + 1;
	// The buffers stay with the screen: a draw of thousands of cels allocates nothing.
	Common::Array<int> &columns = _celColumns;
	int windowStart = firstCol, windowLimit = lastCol + 1;
	if (scaled) {
		if (columns.size() < (uint)visibleCols)
			columns.resize(visibleCols);
		ScaleStepper stepper(cel._width, width);
		for (int j = 0; j < firstCol; j++)
			stepper.next();
		for (int j = 0; j < visibleCols; j++, stepper.next())
			columns[j] = stepper.position();
		windowStart = columns[0];
		windowLimit = columns[visibleCols - 1] + 1;
		_drawWorkBudget -= lastCol + 1;
	}
	Common::Array<byte> &window = _celRow;
	if (window.size() < (uint)(windowLimit - windowStart))
		window.resize(windowLimit - windowStart);
	_drawWorkBudget -= visibleCols;

	for (int r = firstRow; r <= lastRow; r++, rowStepper.next()) {
		if (!stepTo(scaled ? rowStepper.position() : r))
			return;
		reader.readRow(window.data(), windowStart, windowLimit);
		decoded++;
		// Output column j lands on dst[step * j], right to left when mirrored.
		const byte *row = window.data();
		const int *source = scaled ? columns.data() : nullptr;
		byte *dst = (byte *)_surface->getBasePtr(mirror ? x + width - firstCol : x + firstCol, top + r);
		const int step = mirror ? -1 : 1;
		for (int j = 0; j < visibleCols; j++, dst += step) {
			const byte pixel = row[source ? source[j] - windowStart : j];
			if (pixel)
				*dst = pixel;
		}
		_drawWorkBudget -= 1 + (windowLimit - windowStart);
		if (drawWorkSpent())
			return;
	}
}

bool Screen::drawWarningAllowed() {
	// Damaged data repeats its faults in every command; a few tell the story.
	return ++_drawWarningCount <= kMaxWarningsPerDraw;
}

bool Screen::drawWorkSpent() {
	if (_drawWorkBudget > 0)
		return false;
	if (!_drawWorkWarned) {
		_drawWorkWarned = true;
		warning("Screen::drawAnimationCelSprite() one draw decodes more than %d pixels; the rest is left out",
		        kMaxDrawWorkPerDraw);
	}
	return true;
}

void Screen::drawAnimationElement(const AnimationResource *anim, int16 element, int16 x, int16 y, uint16 flags) {
	_commandBudget = kMaxCommandsPerDraw;
	resetDrawWork();
	drawElementAt(anim, element, x, y, flags & kDrawDataFlags, 0);
}

void Screen::drawAnimationCommand(const AnimationResource *anim, const AnimationCommand *cmd, int16 x, int16 y,
                                  uint16 flags) {
	_commandBudget = kMaxCommandsPerDraw;
	resetDrawWork();
	drawCommandAt(anim, cmd, x, y, flags, 0);
}

void Screen::drawElementAt(const AnimationResource *anim, int16 element, int16 x, int16 y, uint16 flags, int depth) {
	if (element < 0 || (uint)element >= anim->_elements.size()) {
		if (drawWarningAllowed())
			warning("Screen::drawAnimationElement() element %d outside the %u elements", element,
			        (uint)anim->_elements.size());
		return;
	}
	if (depth >= kMaxElementNesting) {
		if (drawWarningAllowed())
			warning("Screen::drawAnimationElement() element %d nests deeper than %d", element, kMaxElementNesting);
		return;
	}
	const AnimationElement *e = anim->_elements[element];
	for (const AnimationCommand *cmd : e->_commands) {
		// Elements that reference each other many times over would multiply without end.
		if (_commandBudget == 0 || _drawWorkBudget <= 0)
			return;
		if (--_commandBudget == 0)
			warning("Screen::drawAnimationElement() element %d draws more than %d commands", element,
			        kMaxCommandsPerDraw);
		_drawWorkBudget -= kDrawWorkPerCommand;
		drawCommandAt(anim, cmd, x, y, flags | e->_flags, depth);
	}
}

void Screen::drawCommandAt(const AnimationResource *anim, const AnimationCommand *cmd, int16 x, int16 y,
                           uint16 flags, int depth) {
	if (cmd->_points.empty()) {
		if (drawWarningAllowed())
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
			if (drawWarningAllowed())
				warning("Screen::drawAnimationCommand() cel %d outside the %u cels", index, (uint)anim->_cels.size());
			return;
		}
		const AnimationCel &cel = *anim->_cels[index];
		const int16 celX = (flags & kDrawMirrorX) ? (int16)(atX - cel._width) : atX;
		const int16 celY = (flags & kDrawMirrorY) ? (int16)(atY + cel._height) : atY;
		drawCelAt(cel, celX, celY, flags | dataFlags);
		break;
	}
	default:
		if (drawWarningAllowed())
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
	for (int y = 0; y < height && !reader.atEnd(); y++)
		reader.readRow((byte *)surface.getBasePtr(0, y), 0, width);
}

} // namespace Brimlock
