/*
 * Carries the skip handling that presentations share and a few RGB565 pixel helpers. While events
 * are drained, handlePresentationEvent only sets the two skip marks. processPresentationInput then
 * consumes them once per frame and calls the virtual skip hooks that a subclass supplies.
 * MouseState hides the host cursor while a presentation runs and later restores the visibility it
 * found. The dimming, blending and tinting helpers return without drawing unless the surfaces use
 * two bytes per pixel.
 */
#include "dashwick/ui/presentation.h"

#include "backend/system.h"
#include "graphics/cursorman.h"
#include "graphics/managed_surface.h"

#include <algorithm>

#include "dashwick/types.h"

namespace Velmora {

DashwickPresentation::MouseState::~MouseState() {
	if (_hiding) {
		CursorMan.showMouse(_wasVisible);
		_hiding = false;
	}
}

Common::Point DashwickPresentation::MouseState::update(bool hide) {
	Common::Point mouse;
	// Without a system or an event manager the reported position stays at (0, 0).
	if (g_system && g_system->getEventManager())
		mouse = g_system->getEventManager()->getMousePos();
	if (hide) {
		// showMouse returns the previous visibility, so it is recorded only on the first hiding
		// call; a later call would record the hidden state instead.
		if (!_hiding)
			_wasVisible = CursorMan.showMouse(false);
		CursorMan.showMouse(false);
	} else if (_hiding) {
		CursorMan.showMouse(_wasVisible);
	}
	_hiding = hide;
	return mouse;
}

bool DashwickPresentation::handlePresentationEvent(const Common::Event &event) {
	switch (event.type) {
	case Common::EVENT_LBUTTONDOWN:
	case Common::EVENT_RBUTTONDOWN:
		// A subclass decides whether a click ends the whole presentation or only the current line.
		if (clickSkipsPresentation())
			_skipPresentation = true;
		else
			_skipSpeech = true;
		return false;
	case Common::EVENT_CUSTOM_ENGINE_ACTION_START:
		if (event.customType == kDashwickActionCancel) {
			_skipPresentation = true;
		} else if (event.customType == kDashwickActionSkipLine) {
			_skipSpeech = true;
		} else if (event.customType == kDashwickActionGameMenu) {
			// Opening the game menu drops any skip queued in the same drain, so it does not fire
			// once the menu closes.
			_skipPresentation = _skipSpeech = false;
			return true;
		}
		return false;
	default:
		return false;
	}
}

void DashwickPresentation::processPresentationInput(uint32 now) {
	// The marks are copied and cleared before the hooks run. A whole skip wins, and a line skip
	// marked in the same frame is dropped.
	const bool presentation = _skipPresentation, speech = _skipSpeech;
	_skipPresentation = _skipSpeech = false;
	if (presentation)
		skipPresentation(now);
	else if (speech)
		skipPresentationSpeech(now);
}

void dimDashwickViewport(Graphics::ManagedSurface &screen, uint32 level, uint32 max) {
	if (level >= max || screen.format.bytesPerPixel != 2)
		return;
	// kDashwickViewportBottom is an inclusive row, hence the +1, and the loop is cut at the screen
	// height.
	const int bottom = std::min<int>(kDashwickViewportBottom + 1, screen.h);
	if (bottom <= kDashwickViewportTop)
		return;
	for (int y = kDashwickViewportTop; y < bottom; y++) {
		uint16 *row = (uint16 *)screen.getBasePtr(0, y);
		for (int x = 0; x < screen.w; x++) {
			const uint32 c = row[x];
			// Each field is scaled within its own width and rounded down; level 1 of max 2 turns
			// red 31 into 15 and green 63 into 31.
			const uint32 r = ((c >> 11) & 0x1F) * level / max;
			const uint32 g = ((c >> 5) & 0x3F) * level / max;
			const uint32 b = (c & 0x1F) * level / max;
			row[x] = (uint16)(r << 11 | g << 5 | b);
		}
	}
	screen.addDirtyRect(Common::Rect(0, kDashwickViewportTop, screen.w, bottom));
}

namespace {

/** The eight-bit channels of an RGB565 pixel, each widened by repeating its top bits. */
void widen(uint32 c, uint32 &r, uint32 &g, uint32 &b) {
	r = (c >> 11) & 0x1F;
	g = (c >> 5) & 0x3F;
	b = c & 0x1F;
	// Repeating the top bits maps the field ends onto 0 and 255: 5-bit 31 becomes 248 | 7 = 255,
	// and 16 becomes 128 | 4 = 132.
	r = r << 3 | r >> 2;
	g = g << 2 | g >> 4;
	b = b << 3 | b >> 2;
}

uint16 mix(uint32 under, uint32 over, uint32 alpha) {
	uint32 r0, g0, b0, r1, g1, b1;
	widen(under, r0, g0, b0);
	widen(over, r1, g1, b1);
	// Alpha 255 gives the over colour and alpha 0 the under colour; both callers clamp alpha to
	// 255.
	const uint32 r = (r1 * alpha + r0 * (255 - alpha)) / 255;
	const uint32 g = (g1 * alpha + g0 * (255 - alpha)) / 255;
	const uint32 b = (b1 * alpha + b0 * (255 - alpha)) / 255;
	return (uint16)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

} // namespace

void blendDashwickPicture(Graphics::ManagedSurface &screen, const Graphics::ManagedSurface &picture, int x, int y,
                          uint32 alpha) {
	if (alpha == 0 || screen.format.bytesPerPixel != 2 || picture.format.bytesPerPixel != 2)
		return;
	alpha = std::min<uint32>(alpha, 255);
	Common::Rect area(x, y, x + picture.w, y + picture.h);
	area.clip(Common::Rect(screen.w, screen.h));
	if (area.isEmpty())
		return;
	for (int row = area.top; row < area.bottom; row++) {
		uint16 *dest = (uint16 *)screen.getBasePtr(0, row);
		// The source row and column are the screen position minus (x, y), so a picture clipped at
		// the left or top starts partway in.
		const uint16 *src = (const uint16 *)picture.getBasePtr(0, row - y);
		for (int column = area.left; column < area.right; column++)
			dest[column] = mix(dest[column], src[column - x], alpha);
	}
	screen.addDirtyRect(area);
}

void tintDashwickArea(Graphics::ManagedSurface &screen, const Common::Rect &area, uint16 colour, uint32 alpha) {
	if (alpha == 0 || screen.format.bytesPerPixel != 2)
		return;
	alpha = std::min<uint32>(alpha, 255);
	Common::Rect clipped = area;
	clipped.clip(Common::Rect(screen.w, screen.h));
	// An area lying fully off screen clips to empty, which skips both the loop and the dirty
	// rectangle.
	for (int row = clipped.top; row < clipped.bottom; row++) {
		uint16 *dest = (uint16 *)screen.getBasePtr(0, row);
		for (int column = clipped.left; column < clipped.right; column++)
			dest[column] = mix(dest[column], colour, alpha);
	}
	if (!clipped.isEmpty())
		screen.addDirtyRect(clipped);
}

} // namespace Velmora
