// The map: full-screen pictures whose regions lead to one another, and back
// to the scene.

#include "view/view1.h"

#include "qorv2.h"
#include "resources/picture.h"

namespace Qorv2 {

namespace {
constexpr int kMapFadeSpeed = 8;
// Region value that leaves the map; values 1 to kMapLastPicture open that picture, and
// handleHelpClick ignores any other value.
constexpr byte kMapLeave = 255;
constexpr byte kMapLastPicture = 249;
} // namespace

// number is 1-based. Picture, palette and regions are read into locals first, so a failed read
// leaves the current screen, palette and depth map unchanged.
bool View1::showMapPicture(uint number) {
	if (number < 1 || number > ARRAYSIZE(_engine->_globalResourceOffsets))
		return false;
	Graphics::ManagedSurface picture, regions;
	Graphics::Palette palette(256);
	if (!readMapPicture(_engine->_resourceStream, _engine->_globalResourceOffsets[number - 1], picture, palette,
	                    regions))
		return false;
	_sceneBackground.copyFrom(picture);
	_engine->_scenePalette = palette;
	_engine->applyPaletteDarkening();
	// The region mask becomes the depth map, which handleHelpClick reads to find where a click
	// leads.
	_engine->_depthMap.copyFrom(regions);
	return true;
}

void View1::enterMapMode() {
	// A zero offset or one past the stream's end means no map, so nothing fades or changes.
	const uint32 first = _engine->_globalResourceOffsets[0];
	Common::SeekableReadStream *stream = _engine->_resourceStream;
	if (!first || !stream || (int64)first >= stream->size())
		return;
	// Kept so that a kMapLeave click can restore the scene's palette and depth map.
	_savedScenePalette = _engine->_scenePalette;
	_savedDepthMap.copyFrom(_engine->_depthMap);
	fadePaletteToBlack(kMapFadeSpeed, _engine->_scenePalette);
	if (!showMapPicture(1)) {
		// A damaged first picture: the scene comes back as it was.
		_engine->_scenePalette = _savedScenePalette;
		_engine->applyPaletteDarkening();
		startFadingWithSpeed(kMapFadeSpeed);
		return;
	}
	// View mode 1 marks the map; startFadingWithSpeed does not draw characters in it.
	_viewMode = 1;
	_engine->setCursorMode(Script::kMousePanelUse);
	updateCursor(nullptr);
	startFadingWithSpeed(kMapFadeSpeed);
	redraw();
}

bool View1::handleHelpClick(const Common::Point &pos) {
	const Graphics::ManagedSurface &regions = _engine->_depthMap;
	if (pos.x < 0 || pos.y < 0 || pos.x >= _engine->screenWidth() || pos.y >= _engine->screenHeight() ||
	    pos.x >= regions.w || pos.y >= regions.h)
		return true;
	const byte v = *(const byte *)regions.getBasePtr(pos.x, pos.y);
	if (v >= 1 && v <= kMapLastPicture) {
		const uint32 offset = _engine->_globalResourceOffsets[v - 1];
		Common::SeekableReadStream *stream = _engine->_resourceStream;
		// Checked before fading, so a region whose picture is absent does nothing visible.
		if (!offset || !stream || (int64)offset >= stream->size())
			return true;
		fadePaletteToBlack(kMapFadeSpeed, _engine->_scenePalette);
		showMapPicture(v);
		startFadingWithSpeed(kMapFadeSpeed);
		redraw();
	} else if (v == kMapLeave) {
		_viewMode = 0;
		// enterMapMode does not set _savedCursorMode; the main menu's map button stores Walk in
		// it.
		_engine->setCursorMode(_savedCursorMode);
		updateCursor(nullptr);
		fadePaletteToBlack(kMapFadeSpeed, _engine->_scenePalette);
		// Map pictures overwrote the view's background, so the scene picture is copied back from
		// the engine.
		_sceneBackground.copyFrom(_engine->_sceneBackground);
		_engine->_scenePalette = _savedScenePalette;
		_engine->applyPaletteDarkening();
		_engine->_depthMap.copyFrom(_savedDepthMap);
		startFadingWithSpeed(kMapFadeSpeed);
		redraw();
	}
	return true;
}

} // namespace Qorv2
