/*
 * Draws curtain transitions over the scene buffer. Each band is a ring from forEachBandRun: a
 * closing curtain clears it to black, and an opening one copies it from the saved frame. curtain()
 * moves the inset one thickness per band, polls events before each band and presents after it.
 */
#include "scenes/presentation_scene.h"


namespace Velmora {

namespace {

// Half of the 480 presented rows; a closing curtain stops once its bands reach the middle.
const int kCurtainCentre = 240;

} // namespace

void PresentationScene::revealSavedFramebufferBand(uint32 inset, uint8 thickness, uint32 xOffset) {
	if (_sceneBuffer.empty() || _savedFramebuffer.empty())
		return;
	const Graphics::Surface &source = _savedFramebuffer.surface.rawSurface();
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	forEachBandRun(inset, thickness, xOffset,
	               [&](int row, int x, int count) { copySurfaceRun(source, target, row, x, count); });
}

void PresentationScene::clearSceneFramebufferBand(uint32 inset, uint8 thickness) {
	forEachBandRun(inset, thickness, 0, [&](int row, int x, int count) { clearSceneFramebufferRun(row, x, count); });
}

void PresentationScene::clearSceneFramebufferRun(int row, int x, int count) {
	if (!_sceneBuffer.empty())
		clearSurfaceRun(_sceneBuffer.surface.rawSurface(), row, x, count);
}

bool PresentationScene::clearSceneFramebufferWithCurtain(uint8 thickness) {
	return curtain(thickness, false);
}

bool PresentationScene::revealSavedFramebufferWithCurtain(uint8 thickness) {
	return curtain(thickness, true);
}

// Closing runs the insets 0, t, 2t ... below 240; opening runs them from 220
// down to 0. One frame is presented per band with no wait between them; a
// step key finishes the remaining bands at once with a single present.
bool PresentationScene::curtain(uint8 thickness, bool opening) {
	// A zero step would never move the inset, so only the stop state is reported.
	if (thickness == 0)
		return _stopRequested || hostWantsToLeave();
	const int step = thickness;
	int inset = opening ? kCurtainCentre - 20 : 0;
	bool fast = false;
	auto band = [&]() {
		if (opening)
			revealSavedFramebufferBand((uint32)inset, thickness, 0);
		else
			clearSceneFramebufferBand((uint32)inset, thickness);
	};
	while (opening ? inset >= 0 : inset < kCurtainCentre) {
		if (_stopRequested || hostWantsToLeave())
			break;
		if (fast) {
			band();
		} else if (pollEvents(true)) {
			if (_stopRequested || hostWantsToLeave())
				return true;
			// Cleared here so that a later wait does not take the same key as a skip again.
			if (_stepAdvanceRequested) {
				_stepAdvanceRequested = false;
				band();
				fast = true;
			}
		} else {
			band();
			presentFrame();
		}
		inset += opening ? -step : step;
	}
	if (fast)
		presentFrame();
	return _stopRequested || hostWantsToLeave();
}

} // namespace Velmora
