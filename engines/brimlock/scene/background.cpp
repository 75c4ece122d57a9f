// The scene's background picture, the camera over it, and the scene palette.

#include "brimlock.h"

#include "common/util.h"

#include "gfx/screen.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"

#include <cstring>

namespace Brimlock {

namespace {

// Picture narrower than 640 is drawn starting at screen x 160, and one shorter than 316 is drawn
// at y 141 instead of 82.
const int16 kPictureResourceType = 1;
const int16 kPaletteResourceType = 6;
const int16 kViewWidth = 640, kViewHeight = 316, kViewTop = 82, kSmallViewTop = 141, kNarrowViewLeft = 160;

} // namespace

// With no picture the size becomes 0x0, so the view counts as narrow and small. For example, a
// 320x200 picture gives screen position (160,141), visible size 320x200 and no scrolling.
void BrimlockEngine::deriveBackgroundValues() {
	const Graphics::Surface *picture = _backgroundPicture ? _backgroundPicture->_picture : nullptr;
	const int16 w = picture ? (int16)picture->w : 0, h = picture ? (int16)picture->h : 0;
	_backgroundWidth = w;
	_backgroundHeight = h;
	_backgroundScreenX = w < kViewWidth ? kNarrowViewLeft : 0;
	_backgroundIsSmall = h < kViewHeight;
	_backgroundScreenY = _backgroundIsSmall ? kSmallViewTop : kViewTop;
	// Only a picture at least 316 high and not exactly 640x316 scrolls; a 1280x316 one does.
	_backgroundScrollable = !_backgroundIsSmall && !(w == kViewWidth && h == kViewHeight);
	_backgroundVisibleWidth = MIN<int16>(w, kViewWidth);
	_backgroundVisibleHeight = MIN<int16>(h, kViewHeight);
}

void BrimlockEngine::loadBackground(const Common::String &pakName, int16 pakSlot) {
	_backgroundCacheSlot = _resourceManager->load<PictureResource>(pakName, pakSlot, kPictureResourceType);
	_backgroundPicture = _resourceManager->get<PictureResource>(_backgroundCacheSlot);
	deriveBackgroundValues();
}

void BrimlockEngine::setBackground(const Common::String &pakName, int16 pakSlot, int16 param) {
	// Unloading first frees the previous cache slot, and the camera reset before drawing makes the
	// new picture show from its top-left corner.
	unloadBackground();
	_cameraX = _cameraY = 0;
	_cameraLocked = false;
	loadBackground(pakName, pakSlot);
	drawBackgroundView();
	_backgroundParam = param;
}

void BrimlockEngine::clearBackground(int16 param) {
	_backgroundParam = param;
	unloadBackground();
	// Only the size is zeroed here; the screen offsets, visible size and small/scrollable flags
	// keep their old values.
	_backgroundWidth = _backgroundHeight = 0;
	_cameraX = _cameraY = 0;
	_cameraLocked = false;
	_screen->clear();
}

void BrimlockEngine::unloadBackground() {
	if (_backgroundCacheSlot != -1)
		_resourceManager->unload(_backgroundCacheSlot);
	// -1 marks "nothing loaded", so a second unload makes no resource-manager call.
	_backgroundCacheSlot = -1;
	_backgroundPicture = nullptr;
}

// Forgets the slot without asking the resource manager to unload it.
void BrimlockEngine::resetBackgroundValues() {
	_backgroundCacheSlot = -1;
	_backgroundPicture = nullptr;
	_backgroundWidth = _backgroundHeight = 0;
	_cameraX = _cameraY = 0;
	_cameraLocked = false;
}

void BrimlockEngine::updateCameraPosition(int16 x, int16 y) {
	if (_backgroundIsSmall) {
		_cameraX = _cameraY = 0;
		return;
	}
	// Centred, then kept inside the picture.
	_cameraX = (int16)MAX(MIN(x - 320, _backgroundWidth - _backgroundVisibleWidth), 0);
	_cameraY = (int16)MAX(MIN(y - 240, _backgroundHeight - _backgroundVisibleHeight), 0);
}

void BrimlockEngine::drawBackgroundView() {
	if (!_backgroundPicture || !_backgroundPicture->_picture) {
		_screen->clear();
		return;
	}
	_screen->copyRectFrom(_backgroundPicture->_picture, _cameraX, _cameraY, _backgroundScreenX, _backgroundScreenY,
	                      _backgroundVisibleWidth, _backgroundVisibleHeight);
}

void BrimlockEngine::updateBackground(bool force) {
	// Small or idle scrollable views redraw on every call; any other view redraws only when
	// forced.
	const bool everyFrame = _backgroundIsSmall || (_backgroundScrollable && !_scrolling);
	if (everyFrame || force)
		drawBackgroundView();
}

void BrimlockEngine::setPalette(const Common::String &pakName, int16 pakSlot) {
	const int16 slot = _resourceManager->load<PaletteResource>(pakName, pakSlot, kPaletteResourceType);
	const PaletteResource *palette = _resourceManager->get<PaletteResource>(slot);
	// Both copies are taken before the resource is unloaded below.
	memcpy(_palette, palette->_palette, sizeof(_palette));
	memcpy(_basePalette, palette->_palette, sizeof(_basePalette));
	_screen->buildPaletteTransTable(_palette, 0);
	_resourceManager->unload(slot);
	_basePaletteLoaded = _paletteLoaded = true;
	_paletteChanged = true;
}

} // namespace Brimlock
