/*
 * Turns a subtitle into a block of lines and draws it on the 640-pixel screen.
 * wrapSpeechOverlayText fills the lines by a character budget from wrapBudget, and
 * layoutSpeechOverlay places the block using the widest line's font width. drawSpeechOverlayText
 * reads the centreX and top that layout stored, so the three calls run in that order.
 */
#include "speech_overlay.h"

#include "font.h"

#include "graphics/surface.h"

#include <algorithm>

namespace Velmora {

namespace {

const int kScreenWidth = 640;
/** Speakers closer than this to a screen edge get shorter lines. */
const int kEdgeZone = 160;
const uint kWideLine = 50;
const uint kNarrowFixedLine = 36;
const uint kMinEdgeLine = 24;

/** Right-most column a block may touch; the last screen column stays free. */
const int kRightColumn = 638;
const int kMaxTop = 478;

struct WrapBudget {
	uint length;
	uint shrink;
};

// Fixed style gives 36 characters near an edge, else 50, shrinking by 2 per line. Edge-scaled
// style gives 50 times the distance d to the nearer edge, divided by 160. So x 120 gives 37
// (shrink 2) and x 80 gives 25 (shrink 1). A result of 24 or less, off-screen x included, gives
// 24.
WrapBudget wrapBudget(int screenX, SpeechOverlayWrapStyle style) {
	const bool nearEdge = screenX < kEdgeZone || kScreenWidth - screenX < kEdgeZone;
	if (style == kSpeechOverlayWrapFixedWidth)
		return {nearEdge ? kNarrowFixedLine : kWideLine, 2};

	const int d = screenX < kEdgeZone ? screenX : kScreenWidth - screenX;
	if (d >= kEdgeZone)
		return {kWideLine, 3};
	const uint length = (uint)(kWideLine * std::max(d, 0) / kEdgeZone);
	if (length <= kMinEdgeLine)
		return {kMinEdgeLine, 1};
	if (length <= 32)
		return {length, 1};
	if (length <= 41)
		return {length, 2};
	return {length, 3};
}

/** The width a line takes on screen: the font's string width plus 2, or 0 without a loaded font. */
int lineWidth(const VelmoraFont *font, const Common::String &line) {
	if (!font || !font->isLoaded())
		return 0;
	return font->getStringWidth(line) + 2;
}

} // namespace

void wrapSpeechOverlayText(const Common::String &text, int screenX, Common::Array<Common::String> &lines,
                           SpeechOverlayWrapStyle style) {
	lines.clear();
	const uint size = text.size();
	if (size == 0)
		return;

	const WrapBudget budget = wrapBudget(screenX, style);
	uint length = budget.length;
	uint p = 0;
	while (p < size && lines.size() < kSpeechOverlayMaxLines) {
		const uint end = p + length;
		uint lineEnd;
		if (end >= size) {
			lineEnd = size;
		} else {
			uint brk = end;
			// The scan starts at the character just past the budget, so a word ending exactly at
			// the budget still fits.
			while (brk > p && text[brk] != ' ' && text[brk] != '\0')
				brk--;
			if (brk > p) {
				while (brk - 1 > p && text[brk - 1] == ' ')
					brk--;
				lineEnd = brk;
			} else {
				// A word longer than the line is cut where the line ends.
				lineEnd = end;
			}
		}
		lines.push_back(Common::String(text.c_str() + p, lineEnd - p));

		p = lineEnd;
		while (p < size && text[p] == ' ')
			p++;
		// Each later line loses `shrink` characters, never below 1; for shrink 3 the budgets run
		// 50, 47, 44.
		length = budget.shrink < length ? length - budget.shrink : 1;
	}
}

void layoutSpeechOverlay(SpeechOverlay &overlay, const VelmoraFont *font, int anchorX, int anchorY, int viewportX) {
	int width = 0;
	for (const Common::String &line : overlay.lines)
		width = std::max(width, lineWidth(font, line));
	const int half = width / 2;

	// The block's right edge is first kept at column 638, then its left edge at column 1 or more.
	// The left test runs last, so it wins for a block wider than the screen. Width 201 at screen x
	// 600 gives 638 - 201 + 100 = 537.
	int centre = anchorX - viewportX;
	if (centre - half + width - 1 > kRightColumn)
		centre = kRightColumn - width + half;
	if (centre - half <= 0)
		centre = half + 1;
	centre = std::min(centre + viewportX, viewportX + kScreenWidth - 1);
	centre = std::max(centre, viewportX);
	overlay.centreX = (uint16)centre;

	// A top of 0 or less becomes 1; a top above 478 becomes 479.
	int top = anchorY - kSpeechOverlayLineHeight * (int)overlay.lines.size();
	if (top <= 0)
		top = 1;
	else if (top > kMaxTop)
		top = kMaxTop + 1;
	overlay.top = (uint16)top;
}

void drawSpeechOverlayText(const SpeechOverlay &overlay, VelmoraFont *font, Graphics::Surface &surface, int viewportX,
                           int yOffset) {
	if (!overlay.visible || !font || !font->isLoaded() || overlay.lines.empty())
		return;
	font->shadowColor = 0;
	for (uint i = 0; i < overlay.lines.size(); i++) {
		const Common::String &line = overlay.lines[i];
		const int lw = font->getStringWidth(line) + 2;
		int x = overlay.centreX - lw / 2 - viewportX;
		if (x < 0)
			x = 0;
		else
			x = std::min(x, std::max(0, kScreenWidth - lw));
		const int y = overlay.top - yOffset + kSpeechOverlayLineHeight * (int)i;
		font->drawString(&surface, line, x, y, lw, overlay.colour, Graphics::kTextAlignLeft, 0, false, true);
	}
}

} // namespace Velmora
