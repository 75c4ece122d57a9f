/*
 * Prints a queued text into the animator's tiled 4-bit text buffer. enqueuePrintJob copies the
 * text, and each draw call then reads it through next(), printing glyphs with drawGlyph and
 * obeying control codes until a delay, a wait or the end code stops it. Each call then has the
 * animator render the rows it touched. setFont and setCharWidthTable must supply their tables
 * before glyphs print.
 */
#include "gfx/text_scd.h"

#include "common/textconsole.h"

#include "gfx/animator.h"

#include <algorithm>

namespace Glimmark {

namespace {

/** Operand bytes after each control code 0xF7-0xFF. */
const uint8 kOperands[9] = {1, 2, 1, 2, 2, 1, 1, 1, 0};

// Codes below 0xF7, glyphs included, take no operands; e.g. 0xFB takes kOperands[4] = 2.
uint8 operandsOf(uint8 c) {
	return c >= 0xF7 ? kOperands[c - 0xF7] : 0;
}

} // namespace

TextRenderer *TextRenderer::createSegaTextRenderer(Animator *animator) {
	return new TextRenderer_SCD(animator);
}

void TextRenderer_SCD::setFont(const uint8 *data, uint32 size) {
	_font = data;
	_fontSize = size;
}

void TextRenderer_SCD::setCharWidthTable(const uint8 *data, uint32 size) {
	_widths = data;
	_widthsSize = size;
}

void TextRenderer_SCD::enqueuePrintJob(const uint8 *text) {
	// The text up to its end code, operands included, at most kMaxText bytes;
	// the copy always ends with an end code and room for its operands.
	_text.clear();
	uint32 i = 0;
	while (i < kMaxText) {
		const uint8 c = text[i++];
		_text.push_back(c);
		if (c == 0xFF)
			break;
		// An operand byte equal to 0xFF is copied without ending the copy.
		for (uint8 n = operandsOf(c); n && i < kMaxText; n--)
			_text.push_back(text[i++]);
	}
	_text.insert(_text.end(), 3, 0xFF);
	// Only the read position and delay restart; _x, _y, _color and _fixedPitch carry over from the
	// previous job.
	_pos = 0;
	_active = true;
	_waiting = false;
	_delay = 0;
	_delayCounter = 0;
}

void TextRenderer_SCD::reset() {
	_active = false;
	_waiting = false;
}

void TextRenderer_SCD::draw() {
	if (!_active || _waiting)
		return;
	int lowest = -1;
	uint16 rows = 0;
	bool done = false;
	while (!done) {
		// With a delay N ≥ 1, one glyph is printed every N calls, since the counter is reloaded, a
		// glyph drawn and the counter decremented in one call; with 0, printing runs on to a wait
		// or end code.
		if (_delayCounter) {
			_delayCounter--;
			break;
		}
		_delayCounter = _delay;
		bool drew = false;
		while (!drew && !done) {
			const uint8 c = next();
			if (c < 0x20)
				continue;
			if (c <= 0xF6) {
				const uint16 glyph = c - 0x20;
				const int row = _y / 8;
				lowest = lowest < 0 ? row : std::min(lowest, row);
				// A glyph at _y = 9 touches rows 1 and 2: lowest is 1, rows = 16 / 8 − 1 + 1 = 2.
				rows = std::max<uint16>(rows, (uint16)((_y + 7) / 8 - lowest + 1));
				drawGlyph(glyph);
				if (_fixedPitch) {
					_x += 9;
				} else {
					if (glyph >= _widthsSize)
						error("%s(): Invalid char %04X", "draw", glyph);
					_x += _widths[glyph];
				}
				drew = true;
				continue;
			}
			switch (c) {
			case 0xF7:
				_fixedPitch = next() != 0;
				break;
			case 0xF8:
				_pos += 2;
				break;
			case 0xF9:
				_pos += 1;
				break;
			case 0xFA:
				// Only enqueuePrintJob or reset clears _waiting, so draw stays idle until one of
				// them runs.
				_waiting = true;
				_pos += 2;
				done = true;
				break;
			case 0xFB:
				_x = next();
				_y = next();
				break;
			case 0xFC:
				_delay = _delayCounter = next();
				drew = true; // back to the delay check
				break;
			case 0xFD:
				_x = 24;
				_y += 9;
				_pos += 1;
				break;
			case 0xFE:
				_color = next();
				break;
			default:
				_active = false;
				done = true;
				break;
			}
		}
	}
	if (lowest >= 0)
		_animator->renderTextBuffer((uint16)lowest, (uint8)rows);
}

void TextRenderer_SCD::drawGlyph(uint16 glyph) {
	uint16 column = _x;
	if (_fixedPitch && (glyph == 0x11 || glyph == 0x29))
		column++;
	uint8 *buffer = _animator->getTextRenderBuffer();
	if ((uint32)glyph * 8 >= _fontSize)
		error("%s(): Invalid char %04X", "drawGlyph", glyph);
	// A glyph outside the 256 × 64 buffer is not drawn.
	if (column + 8 > kBufferWidth || _y + 8 > kBufferHeight)
		return;
	const uint8 *bitmap = _font + glyph * 8;
	for (int row = 0; row < 8; row++) {
		const int py = _y + row;
		for (int bit = 0; bit < 8; bit++) {
			if (!(bitmap[row] & (0x80 >> bit)))
				continue;
			const int px = column + bit;
			// An 8×8 cell takes 32 bytes at 4 bits a pixel, and 32 cells make a 1024-byte cell
			// row; px = 10, py = 3 gives 0 + 12 + 32 + 1 = byte 45, high nibble since px is even.
			uint8 &b = buffer[(py - py % 8) * 128 + (py % 8) * 4 + (px - px % 8) * 4 + (px % 8) / 2];
			if (px & 1)
				b = (uint8)((b & 0xF0) | (_color & 0x0F));
			else
				b = (uint8)((b & 0x0F) | (_color & 0x0F) << 4);
		}
	}
}

} // namespace Glimmark
