// The map: location markers enabled by secondary state words.

#include "olm.h"

#include "backend/system.h"
#include "graphics/font.h"
#include "graphics/screen.h"
#include "graphics/surface.h"

namespace Olm {

// Draws the map screen's location markers and labels, and turns a marker click into a selected
// value for the game state dispatcher. A marker in row n of kMapButtonTable is shown and clickable
// only when isMapButtonEnabled(n) holds. That test reads the secondary state word named by the
// same row of kMapButtonSecondaryStateIndexTable. dispatchMapMoveControls enables the markers and
// starts the move music; handleMapControlClick disables them, stops the music and returns to the
// main scene. Row 0 of both tables is a placeholder that the loops skip.
const ButtonControlRecord kMapButtonTable[19] = {
	{200, 0, 0, 0, 0},       {201, 371, 359, 16, 16}, {202, 285, 35, 16, 16},  {203, 395, 187, 16, 16},
	{204, 412, 210, 16, 16}, {205, 283, 245, 16, 16}, {206, 401, 228, 16, 16}, {207, 438, 254, 16, 16},
	{208, 344, 278, 16, 16}, {209, 371, 301, 16, 16}, {210, 285, 52, 16, 16},  {211, 495, 408, 16, 16},
	{212, 197, 19, 16, 16},  {213, 308, 164, 16, 16}, {214, 302, 335, 16, 16}, {215, 234, 115, 16, 16},
	{216, 270, 225, 16, 16}, {217, 317, 392, 16, 16}, {218, 393, 375, 16, 16},
};

// Secondary state word that enables each marker; 0: always shown.
const int32 kMapButtonSecondaryStateIndexTable[19] = {0,  0,  0, 41, 42, 0,  42, 44, 0, 0,
                                                      40, 0, 0, 39, 45, 46, 43, 47, 48};

namespace {

// Marker sprites are cut from the map bitmap itself: the normal face at (472, 480) and the pressed
// face 16 pixels to its left.
const int kMarkerSourceX = 472;
const int kPressedMarkerSourceX = 456;
const int kMarkerSourceY = 480;
const uint kMapRows = 18;

} // namespace

// The word read is at kStateSecondaryBank + 4 * index, so row 3, with index 41, reads offset 164
// in that bank. row must lie within the 19-entry table.
bool OlmEngine::isMapButtonEnabled(uint row) const {
	const int32 index = kMapButtonSecondaryStateIndexTable[row];
	return index == 0 || stateDword(kStateSecondaryBank + 4 * (uint32)index) != 0;
}

// If opening the music failed at the start, it is tried once more before starting. Always returns
// true.
bool OlmEngine::dispatchMapMoveControls() {
	freeSceneChoiceBacking();
	_sceneChoiceActive = false;
	stopSceneIdleMovie();
	if (!_mapMoveMusic)
		openMapMoveMovie();
	_mapControlsActive = true;
	// When already on the map, markers are composited straight onto the screen surface from the
	// cached bitmap, without a line reveal.
	if (_screenMode == kScreenMap || _screenMode == kScreenMapReplay) {
		_screenMode = kScreenMap;
		writeContinueState();
		if (const Graphics::Surface *map = getUiBitmap("16mmap.bmp")) {
			composeMapControlsToSurface(_screen->rawSurface(), *map);
			_screen->makeAllDirty();
			updateScreen();
		}
	} else {
		showMapScreen();
		_screenMode = kScreenMap;
		writeContinueState();
	}
	if (_mapMoveMusic || openMapMoveMovie())
		_mapMoveMusic->start();
	return true;
}

bool OlmEngine::showMapScreen() {
	Graphics::Surface *map = loadBitmap("16mmap.bmp");
	if (!map)
		return false;
	applyPendingClockTickDelta();
	renderClockAndChipToSurface(*map, 0, (int)state(kStateClockTicks));
	if (_mapControlsActive)
		composeMapControlsToSurface(*map, *map);
	blitScreenWithLineReveal(*map, false);
	map->free();
	delete map;
	_screenMode = kScreenMap;
	_tickReferenceMillis = g_system->getMillis();
	updateScreen();
	return true;
}

// Markers go down first. Each label is then drawn in two passes: a black copy one pixel down-right
// and a white copy on top, which gives a shadow. Row 1's marker at (371, 359) puts its label at
// (391, 355), or at (391, 354) in Korean.
void OlmEngine::composeMapControlsToSurface(Graphics::Surface &dest, const Graphics::Surface &mapBitmap) {
	for (uint row = 1; row <= kMapRows; row++) {
		const ButtonControlRecord &b = kMapButtonTable[row];
		if (isMapButtonEnabled(row) && mapBitmap.w >= b.width + kMarkerSourceX &&
		    mapBitmap.h >= b.height + kMarkerSourceY)
			copyClipped(dest, mapBitmap,
			            Common::Rect(kMarkerSourceX, kMarkerSourceY, kMarkerSourceX + b.width, kMarkerSourceY + b.height),
			            b.x, b.y);
	}
	const uint32 black = dest.format.ARGBToColor(0xFF, 0, 0, 0);
	const uint32 white = dest.format.ARGBToColor(0xFF, 0xFF, 0xFF, 0xFF);
	for (uint row = 1; row <= kMapRows; row++) {
		// A row with no raw label is skipped, even if a translation exists.
		if (!isMapButtonEnabled(row) || row >= _texts.mapLocationRaw.size() || _texts.mapLocationRaw[row].empty())
			continue;
		const ButtonControlRecord &b = kMapButtonTable[row];
		const int x = b.x + 20;
		const int y = b.y - (isKorean() ? 5 : 4);
		const int width = MAX(0, dest.w - x - 2);
		bool translated = false;
		const Common::U32String text =
		    translateTextForDisplay(kTextTranslationMap, row, 0, _texts.mapLocationNames[row], &translated);
		for (int pass = 0; pass < 2; pass++) {
			const int dx = pass == 0 ? 1 : 0;
			const uint32 color = pass == 0 ? black : white;
			// Fonts are tried in order: translated text with the owner-draw font, then the raw
			// Shift-JIS bytes for Japanese, then the owner-draw font. With neither font, no label
			// is drawn.
			if (translated && _ownerDrawFont)
				_ownerDrawFont->drawString(&dest, text, x + dx, y + dx, width, color, Graphics::kTextAlignLeft);
			else if (isJapanese() && _sjisFont)
				drawSjisText(dest, _texts.mapLocationRaw[row], x + dx, y + dx, dest.w, color);
			else if (_ownerDrawFont)
				_ownerDrawFont->drawString(&dest, text, x + dx, y + dx, width, color, Graphics::kTextAlignLeft);
		}
	}
}

void OlmEngine::drawMapButtonPressed(uint row, bool updateScreenNow) {
	if (row < 1 || row > kMapRows)
		return;
	const ButtonControlRecord &b = kMapButtonTable[row];
	const Graphics::Surface *map = getUiBitmap("16mmap.bmp");
	if (!map || map->w < b.width + kPressedMarkerSourceX || map->h < b.height + kMarkerSourceY)
		return;
	copyToScreen(*map,
	             Common::Rect(kPressedMarkerSourceX, kMarkerSourceY, kPressedMarkerSourceX + b.width,
	                          kMarkerSourceY + b.height),
	             b.x, b.y);
	if (updateScreenNow)
		updateScreen();
}

bool OlmEngine::handleMapControlClick(const Common::Point &p) {
	if (_screenMode != kScreenMap || !_mapControlsActive)
		return false;
	for (uint row = 1; row <= kMapRows; row++) {
		if (!isMapButtonEnabled(row) || !kMapButtonTable[row].hit(p))
			continue;
		drawMapButtonPressed(row, true);
		// The value is the button id minus 194, kept to one byte: row 1 (id 201) gives 7 and row
		// 18 (id 218) gives 24.
		state(kStateSelectedValue) = (uint32)(kMapButtonTable[row].id - 194) & 0xFF;
		_mapControlsActive = false;
		state(kStateMovieHistoryCount) = 0;
		stopMapMoveMovie();
		playUiSound();
		showMainSceneScreen();
		processGameStateDispatcher(true);
		return true;
	}
	return false;
}

bool OlmEngine::openMapMoveMovie() {
	_mapMoveMusic = openMovie(createActiveDiscReadStream("bgm/move.avi"), Audio::Mixer::kMusicSoundType, true);
	return _mapMoveMusic != nullptr;
}

void OlmEngine::stopMapMoveMovie() {
	if (_mapMoveMusic)
		_mapMoveMusic->stop();
	_mapMoveMusic.reset();
}

} // namespace Olm
