// Texts and boxes of the game view: overlay texts and string drawing, the
// textured and bevelled frames, the string box, speech boxes with the
// speaker's portrait, and dialogue choices.

#include "common/debug.h"
#include "common/textconsole.h"

#include "amiga/amiga_archive.h"
#include "amiga/amiga_records.h"
#include "character.h"
#include "debug_channels.h"
#include "qorv2.h"
#include "sound/music.h"
#include "view/view1.h"

namespace Qorv2 {

// Both styles leave the outline off, so drawNinePatchBorder draws only the inner ring; they differ
// only in which edge pair gets the light highlight and which gets the dark one.
const View1::BorderStyle View1::kBorderRaised = {kBorderEdgeNone, kBorderEdgeLight, kBorderEdgeDark};
const View1::BorderStyle View1::kBorderPressed = {kBorderEdgeNone, kBorderEdgeDark, kBorderEdgeLight};

namespace {

/** A one-pixel line from (x0, y0) to (x1, y1), both ends included; points off the surface are skipped. */
void drawLine(Graphics::ManagedSurface &s, int x0, int y0, int x1, int y1, uint8 colour) {
	// Bresenham stepping: dx and dy are the absolute spans, sx and sy the step direction on each
	// axis. err decides whether x, y or both move. For (0,0) to (3,1), err starts at 2 and the
	// points plotted are (0,0), (1,0), (2,1), (3,1).
	const int dx = ABS(x1 - x0), dy = ABS(y1 - y0);
	const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
	int err = dx - dy;
	for (;;) {
		// Each point is clipped on its own, so a line partly off the surface still draws its
		// visible part.
		if (x0 >= 0 && y0 >= 0 && x0 < s.w && y0 < s.h)
			*(byte *)s.getBasePtr(x0, y0) = colour;
		// The end test comes after plotting, so both ends are drawn and a zero-length line plots
		// one pixel.
		if (x0 == x1 && y0 == y1)
			break;
		const int e2 = 2 * err;
		if (e2 > -dy) {
			err -= dy;
			x0 += sx;
		}
		if (e2 < dx) {
			err += dx;
			y0 += sy;
		}
	}
}

// Linear search by character code. The first entry wins if codes repeat, and null means the table
// has no glyph for the character.
const GlyphData *findGlyph(const GlyphData *glyphs, uint16 count, byte c) {
	for (uint i = 0; i < count; i++)
		if (glyphs[i].code == c)
			return &glyphs[i];
	return nullptr;
}

/** Pixel width of `text` in a table: glyph width + 1 each, the widest glyph of the table for a missing one. */
int measureWithFont(const Common::String &text, const GlyphData *glyphs, uint16 count) {
	// The fallback advance starts at 1, so an empty table or one of zero-width glyphs still moves
	// the pen. A found glyph adds width + 1 for the gap; a missing one adds the widest width with
	// no gap. With 'a' 5 wide and 'b' 7 wide, "ab?" measures 6 + 8 + 7 = 21.
	int widest = 1;
	for (uint i = 0; i < count; i++)
		widest = MAX<int>(widest, glyphs[i].width);
	int width = 0;
	for (uint i = 0; i < text.size(); i++) {
		const GlyphData *g = findGlyph(glyphs, count, (byte)text[i]);
		width += g ? g->width + 1 : widest;
	}
	return width;
}

} // namespace

void View1::drawOverlayTextEntries(Graphics::ManagedSurface &s) {
	const Text &text = _engine->_text;
	// The overlay glyph table is used whenever it has any glyphs; otherwise the dialogue font is
	// used.
	const bool overlay = text._overlayGlyphCount > 0;
	const GlyphData *glyphs = overlay ? text._overlayGlyphs : text._dialogueFont.glyphs;
	const uint16 count = overlay ? text._overlayGlyphCount : text._dialogueFont.count;
	for (const OverlayTextEntry &entry : _overlayTextEntries) {
		const int width = measureWithFont(entry.text, glyphs, count);
		// align 1 right-aligns on entry.x, align 2 centres on it, and any other value left-aligns.
		// With width 40 and x 100 that gives 60 or 80. MAX clamps a start left of the screen to 0.
		int x = entry.align == 1 ? entry.x - width : entry.align == 2 ? entry.x - width / 2 : entry.x;
		renderStringWithFontTo(MAX(x, 0), entry.y, entry.text, glyphs, count, s, false);
	}
}

void View1::renderStringWithFontTo(int x, int y, const Common::String &text, const GlyphData *glyphs, uint16 count,
                                   Graphics::ManagedSurface &s, bool warn) {
	// This is the advance for a missing glyph. With warn it is the widest glyph found in this
	// text; without warn it is the widest in the whole table. The second case matches
	// measureWithFont, so overlay texts end where their measured width says.
	int fallback = 1;
	if (warn) {
		for (uint i = 0; i < text.size(); i++)
			if (const GlyphData *g = findGlyph(glyphs, count, (byte)text[i]))
				fallback = MAX<int>(fallback, g->width);
	} else {
		for (uint i = 0; i < count; i++)
			fallback = MAX<int>(fallback, glyphs[i].width);
	}
	uint16 cx = (uint16)x;
	for (uint i = 0; i < text.size(); i++) {
		const byte c = (byte)text[i];
		const GlyphData *g = findGlyph(glyphs, count, c);
		// A glyph whose pixel buffer is shorter than width × height is treated as missing, so
		// drawSprite never reads past its end.
		if (g && g->pixels.size() >= (uint32)g->width * g->height) {
			drawSprite((int16)cx, (int16)y, g->width, g->height, g->pixels.data(), s, false, false, 0, false);
			cx = (uint16)(cx + g->width + 1);
			continue;
		}
		cx = (uint16)(cx + fallback);
		// Spaces are skipped by the warning, because a font may leave them out and rely on the
		// fallback advance.
		if (warn && c != ' ')
			warning("Missing glyph for character 0x%02x while rendering \"%s\" at (%u,%u)", c, text.c_str(), x, y);
	}
}

void View1::renderString(int x, int y, const Common::String &text, Graphics::ManagedSurface &s) {
	const GlyphTable &font = _engine->_text._dialogueFont;
	renderStringWithFontTo(x, y, text, font.glyphs, font.count, s, true);
}

// On Amiga the line pitch is _amigaLinePitch when it is nonzero, else the font's line height, with
// small margins. On PC two pixels of leading are added to the font height. drawChoiceMarker
// repeats these line heights and insets inline, so a change here must be made there too.
View1::TextBoxMetrics View1::textBoxMetrics() const {
	const Text &text = _engine->_text;
	if (_engine->isAmiga())
		return {text._amigaLinePitch ? text._amigaLinePitch : text._dialogueFont.lineHeight, 8, 8, 4};
	return {text._dialogueFont.lineHeight + 2, 18, 16, 9};
}

// showStringBox and handleDialogueChoiceClick both size the box through this, so the clickable
// area matches the drawn box.
Common::Point View1::textBoxSize(const Common::Array<Common::String> &lines) const {
	const TextBoxMetrics m = textBoxMetrics();
	return Common::Point((int16)(_engine->_text.measureStrings(lines) + m.widthMargin),
	                     (int16)(_engine->_text.measureStringsVertically(lines, m.lineHeight) + m.heightMargin));
}

// Tiles cursor image 30 (for the dark edge) or 32 (for any other nonzero id) along the edge. The
// clip is one pixel thick, so only the first row or column of each tile shows.
void View1::drawBorderHighlight(const Common::Point &p, int16 length, uint32 id, bool vertical,
                                Graphics::ManagedSurface &s) {
	// A zero or negative length draws nothing, for example the w - 11 inner edge of a box narrower
	// than 12 pixels.
	if (id == kBorderEdgeNone || length <= 0)
		return;
	const uint index = id == kBorderEdgeDark ? 30 : 32;
	if (index >= _engine->_cursorImages.size())
		return;
	const AnimFrame &image = _engine->_cursorImages[index];
	const uint16 step = vertical ? image.height : image.width;
	// A zero step would never advance the loop. The size test keeps the drawer inside short pixel
	// buffers.
	if (!image.hasPixels() || !step || image.pixels.size() < (uint32)image.width * image.height)
		return;
	const Common::Rect clip = vertical ? Common::Rect(p.x, p.y, p.x + 1, p.y + length)
	                                   : Common::Rect(p.x, p.y, p.x + length, p.y + 1);
	// With length 20 and step 8, tiles start at 0, 8 and 16, and the clip rectangle cuts the last
	// one to 4 pixels.
	for (int at = 0; at < length; at += step) {
		const int x = vertical ? p.x : p.x + at, y = vertical ? p.y + at : p.y;
		if (x >= 0 && y >= 0)
			drawSpriteClipped((uint16)x, (uint16)y, clip, image.width, image.height, image.pixels.data(), s);
	}
}

// Tiles cursor image 31 over the area from pos + 1 up to pos + size, exclusive. Texels of value 0
// are transparent.
void View1::drawBorderSide(const Common::Point &pos, const Common::Point &size, Graphics::ManagedSurface &s) {
	if (_engine->_cursorImages.size() <= 31)
		return;
	const AnimFrame &t = _engine->_cursorImages[31];
	if (!t.hasPixels() || t.pixels.size() < (uint32)t.width * t.height)
		return;
	const Common::Rect area(pos.x + 1, pos.y + 1, pos.x + size.x, pos.y + size.y);
	for (int y = area.top; y < area.bottom; y++)
		for (int x = area.left; x < area.right; x++) {
			// The modulo anchors the pattern at the area's own corner, so each of the four side
			// bands starts the texture afresh.
			const byte p = t.pixels[((y - area.top) % t.height) * t.width + (x - area.left) % t.width];
			if (p && x >= 0 && y >= 0 && x < s.w && y < s.h)
				putPixel(s, x, y, p);
		}
}

// The order matters: the darkened interior first, then the textured sides, then the edges, so the
// highlights end up on top.
void View1::drawNinePatchBorder(const Common::Point &pos, const Common::Point &size, const BorderStyle &style,
                                bool darken, bool sides, Graphics::ManagedSurface &s) {
	const int16 x = pos.x, y = pos.y, w = size.x, h = size.y;
	// drawDarkRectangle takes unsigned coordinates; the -1 bound keeps x + 1 and y + 1 from going
	// negative.
	if (darken && x >= -1 && y >= -1)
		drawDarkRectangle(s, (uint16)(x + 1), (uint16)(y + 1), (uint16)MAX(w - 1, 0), (uint16)MAX(h - 1, 0));
	if (sides) {
		// Four 6-pixel bands along the left, right, top and bottom. They overlap at the corners,
		// where the texture is drawn twice.
		drawBorderSide(pos, Common::Point(6, h), s);
		drawBorderSide(Common::Point(x + w - 6, y), Common::Point(6, h), s);
		drawBorderSide(pos, Common::Point(w, 6), s);
		drawBorderSide(Common::Point(x, y + h - 6), Common::Point(w, 6), s);
	}
	// The outer ring covers pos through pos + size inclusive, hence length w + 1. The inner ring
	// sits one pixel in, with length w - 1.
	drawBorderHighlight(pos, w + 1, style.outline, false, s);
	drawBorderHighlight(pos, h + 1, style.outline, true, s);
	drawBorderHighlight(Common::Point(x, y + h), w + 1, style.outline, false, s);
	drawBorderHighlight(Common::Point(x + w, y), h + 1, style.outline, true, s);
	drawBorderHighlight(Common::Point(x + 1, y + 1), w - 1, style.topLeft, false, s);
	drawBorderHighlight(Common::Point(x + 1, y + 1), h - 1, style.topLeft, true, s);
	drawBorderHighlight(Common::Point(x + 1, y + h - 1), w - 1, style.bottomRight, false, s);
	drawBorderHighlight(Common::Point(x + w - 1, y + 1), h - 1, style.bottomRight, true, s);
}

// k picks one of four frame colours. A nonzero pen from a loaded Amiga archive is used; a zero pen
// counts as unset and falls back to the remapped fixed index.
byte View1::amigaFrameColour(uint k) const {
	static const byte kCopperIndices[4] = {0x12, 0x13, 0x15, 0x16};
	static const uint kPens[4] = {0, 1, 3, 4};
	assert(k < 4);
	const Qorv2AmigaArchive *archive = _engine->_amigaArchive;
	if (archive && archive->_info.loaded && archive->_info.pens[kPens[k]])
		return (byte)(archive->_info.pens[kPens[k]] & 0xFF);
	return remapAmigaCopperIndexToStableUi(kCopperIndices[k]);
}

void View1::drawBorder(const Common::Point &pos, const Common::Point &size, Graphics::ManagedSurface &s) {
	debugC(1, kDebugScript, "Render border: pos=(%d,%d) size=(%d,%d)", pos.x, pos.y, size.x, size.y);
	const int16 x = pos.x, y = pos.y, w = size.x, h = size.y;
	if (_engine->isAmiga()) {
		// The Amiga frame covers w - 1 by h - 1 pixels, so its right and bottom lines sit at x +
		// w1 and y + w1.
		const int w1 = w - 1, h1 = h - 1;
		if (w1 <= 0 || h1 <= 0)
			return;
		// A checkerboard of the two interface fill colours.
		byte fill[2];
		for (int k = 0; k < 2; k++) {
			fill[k] = remapAmigaCopperIndexToStableUi((byte)(0x15 + k));
			if (fill[k] > 239)
				fill[k] -= 16;
		}
		// (c ^ r) & 1 alternates every pixel in both directions: (0,0) gets fill[1] and (1,0) gets
		// fill[0].
		for (int r = 0; r < h1; r++)
			for (int c = 0; c < w1; c++)
				if (x + c >= 0 && y + r >= 0 && x + c < s.w && y + r < s.h)
					*(byte *)s.getBasePtr(x + c, y + r) = ((c ^ r) & 1) ? fill[0] : fill[1];
		// The outline: each side in two halves of different colours.
		const byte a = amigaFrameColour(0), b = amigaFrameColour(1), c = amigaFrameColour(2), d = amigaFrameColour(3);
		// Each side is split at its midpoint into two colours. With w = 11, w1 is 10 and xm is x +
		// 5: the top edge is colour a over x..x+5 and colour b over x+5..x+10. The shared midpoint
		// pixel takes the later line's colour.
		const int xm = x + w1 / 2, ym = y + h1 / 2, x1 = x + w1, y1 = y + h1;
		drawLine(s, x, y, xm, y, a);
		drawLine(s, x, y1, xm, y1, c);
		drawLine(s, xm, y, x1, y, b);
		drawLine(s, xm, y1, x1, y1, d);
		drawLine(s, x, y, x, ym, a);
		drawLine(s, x1, y, x1, ym, c);
		drawLine(s, x, ym, x, y1, b);
		drawLine(s, x1, ym, x1, y1, d);
		return;
	}
	// On PC a raised frame with a darkened interior and textured sides is drawn first. Then a
	// bevel 6 pixels in, dark at top-left and light at bottom-right, spans x+6..x+w-6, which is w
	// - 11 pixels.
	drawNinePatchBorder(pos, size, BorderStyle{kBorderEdgeNone, kBorderEdgeLight, kBorderEdgeDark}, true, true, s);
	drawBorderHighlight(Common::Point(x + 6, y + 6), w - 11, kBorderEdgeDark, false, s);
	drawBorderHighlight(Common::Point(x + 6, y + 6), h - 11, kBorderEdgeDark, true, s);
	drawBorderHighlight(Common::Point(x + 6, y + h - 6), w - 11, kBorderEdgeLight, false, s);
	drawBorderHighlight(Common::Point(x + w - 6, y + 6), h - 11, kBorderEdgeLight, true, s);
}

// Lines are placed one pitch apart from the inset. They are neither wrapped nor clipped to the
// box.
void View1::showStringBox(const Common::Array<Common::String> &lines, Graphics::ManagedSurface &s) {
	const TextBoxMetrics m = textBoxMetrics();
	drawBorder(_textBoxPos, textBoxSize(lines), s);
	for (uint i = 0; i < lines.size(); i++)
		renderString(_textBoxPos.x + m.inset, _textBoxPos.y + m.inset + (int)i * m.lineHeight, lines[i], s);
}

void View1::drawCurrentSpeaker(Graphics::ManagedSurface &s) {
	if (!_speaker || !_speaker->_object)
		return;
	// Both portrait frames are freed at the end of this method whether or not one is drawn.
	AnimFrame *talking = _speaker->getCurrentPortrait(false, 0);
	AnimFrame *silent = _speaker->getCurrentPortrait(true, 0);
	// The silent frame is shown only when the speaker has a portrait and the talk ticks have run
	// out; otherwise the talking frame is shown.
	const AnimFrame *shown = _speakerHasPortrait && _portraitTalkTicks <= 0 ? silent : talking;
	if (shown) {
		if (_engine->isAmiga()) {
			drawSprite(_portraitPos.x, _portraitPos.y, *shown, s, false, false, 0, false);
		} else {
			// The PC frame is sized to the larger of the two portraits, so the box keeps its size
			// when the frame switches. With fw 40 the box is 53 wide, and the portrait spans
			// +7..+47.
			const int fw = MAX(talking ? talking->width : 0, silent ? silent->width : 0);
			const int fh = MAX(talking ? talking->height : 0, silent ? silent->height : 0);
			drawBorder(_portraitPos, Common::Point((int16)(fw + 13), (int16)(fh + 13)), s);
			drawSprite((int16)(_portraitPos.x + 7), (int16)(_portraitPos.y + 7), *shown, s, false, false, 0, false);
		}
	}
	delete talking;
	delete silent;
}

// The parameters come as y, then x. The click must lie inside the box less its inset on every
// side. Its row is then mapped through _choiceLineCounts, so a choice of several lines answers as
// one number. With counts {2,1,3}, row 2 reaches a total of 3 at the second entry, giving choice
// 2.
bool View1::handleDialogueChoiceClick(int clickY, int clickX) {
	const TextBoxMetrics m = textBoxMetrics();
	const Common::Point size = textBoxSize(_stringBoxLines);
	const int x0 = _textBoxPos.x, y0 = _textBoxPos.y;
	if (clickX < x0 + m.inset || clickX > x0 + size.x - m.inset || clickY < y0 + m.inset ||
	    clickY > y0 + size.y - m.inset || m.lineHeight <= 0)
		return false;
	const int line = (clickY - (y0 + m.inset)) / m.lineHeight;
	debugC(1, kDebugScript, "handleDialogueChoiceClick: clickY=%d firstLineY=%d relY=%d lineHeight=%d clickedLine=%d",
	       clickY, y0 + m.inset, clickY - (y0 + m.inset), m.lineHeight, line);
	int total = 0;
	for (uint k = 0; k < _choiceLineCounts.size(); k++) {
		total += _choiceLineCounts[k];
		if (total > line) {
			// The flag is cleared only on a hit; handleInput reads it afterwards to tell a hit
			// from a miss. A row past the last choice returns false and leaves the choice open.
			_dialogueChoiceActive = false;
			triggerDialogueChoice(k + 1);
			return true;
		}
	}
	return false;
}

// choice is 1-based. It maps to the executor's script id at that position when one exists, else to
// the number itself. This only records the selection; the callers then run the executor.
void View1::triggerDialogueChoice(uint choice) {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	if (!choice || choice > _dialogueChoiceCount) {
		warning("Ignoring dialogue choice %u without an active matching choice UI", choice);
		return;
	}
	const uint id = choice - 1 < x._dialogueChoiceIds.size() ? x._dialogueChoiceIds[choice - 1] : choice;
	x._selectedDialogueChoice = id;
	debugC(1, kDebugScript, "triggerDialogueChoice: index=%u scriptIndex=%u executing=%d", choice, id,
	       x.state() != 0);
}

// Hides the string box and releases the script's text wait. The sound wait and the music ducking
// are released only once no sample or speech is still playing.
void View1::handleTextBoxInput() {
	_stringBoxVisible = false;
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	x._textBoxWait = false;
	_engine->stopSpeech();
	if (!_engine->isSamplePlaying() && !_engine->isSpeechPlaying()) {
		x._soundWait = false;
		_engine->music().setSmfDucked(false, 50);
	}
	redraw();
}

// handleTextBoxInput clears _stringBoxVisible; the saved value is put back so that only the speech
// box is hidden.
void View1::dismissDialoguePanel() {
	const bool stringBox = _stringBoxVisible;
	handleTextBoxInput();
	_stringBoxVisible = stringBox;
	_speechBoxVisible = false;
}

} // namespace Qorv2
