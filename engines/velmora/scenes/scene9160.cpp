/*
 * Shows a vertical scroll through stacked 640x512 panels, each overlaid with its own credit block
 * list, while the music plays. load counts the overlay chunks present from 3 upward and loads two
 * base panels that play alternates. The buffer holds one panel at rows 0..511 and the next at
 * 512..1023. Each 8-s hold is followed by a scroll through the lower panel, and the buffer is then
 * redrawn with that panel on top and the next overlay below. When the overlays run out it waits
 * for the music to end, fades out and picks the next state.
 */
#include "scenes/scene9160.h"

#include "common/textconsole.h"

#include "chunk_image.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kArchive = "RESOURCE.I16";
const uint32 kFirstOverlay = 3;
const uint32 kSecondOverlay = 4;
const uint32 kPanelRows = 512;
const uint32 kPanelWidth = 640;
const byte kReplacedColour = 255;
const byte kReplacementColour = 116;

// The steps sum to 512, one panel height, so a full scroll moves _viewRow from 0 to exactly the
// first row of the lower panel.
const uint8 kScrollRows[] = {4, 8, 12, 16, 20, 24, 28, 32, 36, 48, 56, 48, 36, 32, 28, 24, 20, 16, 12, 8, 4};
const uint32 kHoldMillis = 8000;
const uint32 kStepMillis = 50;
const uint16 kFinalScene = 9180;
const uint16 kEndOfFlow = 255;

} // namespace

Scene9160::Scene9160(VelmoraEngine *engine)
    : PresentationScene(engine, "Scene 9160", 1024 * 1024, kPresentationBufferBytes),
      _music(&engine->presentationMusic()), _lastOverlayChunk(0), _viewRow(0) {
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
}

void Scene9160::stopAudio() {
	_music->stop();
}

bool Scene9160::load() {
	if (!openArchive(kArchive))
		return false;
	// Counts consecutive chunks from 3: with chunks 3..7 present and 8 absent, last is 7; at least
	// chunks 3 and 4 are required.
	uint32 last = kFirstOverlay - 1;
	while (last + 1 < SceneResources::kLocalSlotCount && hasChunk(last + 1))
		last++;
	_lastOverlayChunk = last;
	if (last < kSecondOverlay) {
		warning("%s is missing the initial %s credit overlays", kArchive, _sceneName);
		return false;
	}
	if (!validateChunkRange(0, last))
		return false;
	for (uint32 chunk = 0; chunk < 2; chunk++) {
		Common::Array<byte> &panel = chunk ? _panelB : _panelA;
		if (!loadVariableChunk(chunk, panel))
			return false;
		if (panel.size() < kPanelBytes) {
			warning("%s chunk %u is too small for a 640x512 panel", _sceneName, chunk);
			return false;
		}
		// Colour 255 in each panel is remapped to 116, only within the first 640x512 bytes.
		std::replace(panel.begin(), panel.begin() + kPanelBytes, kReplacedColour, kReplacementColour);
	}
	if (!loadFixedChunk(2, _loadedPalette, kPresentationPaletteBytes))
		return false;
	_loadedPalette.resize(kPresentationPaletteBytes, 0);
	if (!loadArenaChunkRange(kFirstOverlay, last))
		return false;
	std::fill(_palette.begin(), _palette.end(), 0);
	return true;
}

void Scene9160::drawPanel(const Common::Array<byte> &panel, uint32 firstRow, uint32 chunk) {
	for (uint32 row = 0; row < kPanelRows; row++)
		memcpy(_sceneBuffer[(firstRow + row) * kIndexedBufferWidth], &panel[row * kPanelWidth], kPanelWidth);
	drawResourceBlockList(_resources.arena, _resources.slotOffset(chunk), _sceneBuffer.surface.rawSurface(),
	                      (int)firstRow);
}

void Scene9160::buildInitialFrame() {
	_sceneBuffer.clear(0);
	drawPanel(_panelA, 0, kFirstOverlay);
	drawPanel(_panelB, kPanelRows, kSecondOverlay);
}

void Scene9160::fadeInPalette() {
	fadeInByLevels(_loadedPalette);
}

void Scene9160::fadeOutPalette() {
	fadeOutByLevels(_loadedPalette);
}

bool Scene9160::play() {
	if (!load())
		return false;
	_music->setVolume(100, 0);
	buildInitialFrame();
	_viewRow = 0;
	presentFrame();
	fadeInPalette();

	for (uint32 k = kSecondOverlay; k <= _lastOverlayChunk && !stopping(); k++) {
		TimedPresentationLoop hold(*this, kHoldMillis, kStepMillis, true);
		while (hold.beginFrame()) {
			presentFrame();
			hold.finishFrame();
		}
		// A pending step key only cuts the hold short.
		consumeStepAdvanceRequest();
		if (stopping())
			break;
		for (uint8 rows : kScrollRows) {
			if (stopping() || pollEvents(true))
				break;
			_viewRow += rows;
			presentFrame();
			if (delay(kStepMillis, true))
				break;
		}
		if (stopping())
			break;
		// The redraw puts overlay k's panel at rows 0..511, so resetting _viewRow shows the same
		// picture. Even k puts panel B on top, matching buildInitialFrame where overlay 4 sits on
		// panel B. An interrupted scroll jumps straight to this state.
		_viewRow = 0;
		const bool even = (k % 2) == 0;
		drawPanel(even ? _panelB : _panelA, 0, k);
		// On the last overlay the lower half is left as it was.
		if (k + 1 <= _lastOverlayChunk)
			drawPanel(even ? _panelA : _panelB, kPanelRows, k + 1);
		presentFrame();
	}

	// Without a stop request the scene waits for the music to finish; an interrupted delay ends
	// the wait.
	if (!_stopRequested) {
		while (!hostWantsToLeave() && _music->isPlaying()) {
			presentFrame();
			if (delay(kStepMillis, true))
				break;
		}
	}
	fadeOutPalette();
	_music->stop();
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	if (!_engine->shouldLeaveCurrentFlow())
		_engine->gameplayState().gameplayState = _stopRequested ? kEndOfFlow : kFinalScene;
	return true;
}

} // namespace Velmora
