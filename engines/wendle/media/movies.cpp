// Numbered movies, their replay, the control strips, music and the interface click.

#include "olm.h"

#include "audio/audiostream.h"
#include "audio/decoders/wave.h"
#include "backend/system.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "graphics/cursorman.h"
#include "graphics/screen.h"
#include "graphics/surface.h"

namespace Olm {

// Map replay films are placed at (120, 56), the top-left corner of this rectangle.
// drawMapSubmodeMovieBackdrop repaints this area from the map bitmap.
const Common::Rect kMapSubmodeMovieBackdropRect(120, 56, 540, 342);
// In this file the rectangle serves only as the black fill area when the map bitmap is missing.
const Common::Rect kMapSubmodeMciControlHitRect(120, 56, 520, 256);

namespace {

// Strips are 152x48 cells cut from 16mchip.bmp and drawn at (260, 409). Row 224 holds the film
// strip and row 176 the scene-choice strip.
const int kStripWidth = 152;
const int kStripHeight = 48;
const int kStripX = 260;
const int kStripY = 409;
const int kMovieStripRow = 224;
const int kSceneStripRow = 176;
const int kMapBackdropSourceX = 0;
const int kMapBackdropSourceY = 528;
// This is the index of the last history slot, which is overwritten once the slots before it are
// full.
const uint32 kLastHistorySlot = kMovieHistorySlots - 1;

} // namespace

// A null stream or a failed load returns null. The decoder owns the stream from loadStream on, so
// nothing is deleted here on failure. Only decoders created with screenFormat are given the
// screen's pixel format; the music decoders are left as loaded.
std::unique_ptr<MovieDecoder> OlmEngine::openMovie(Common::SeekableReadStream *stream, Audio::Mixer::SoundType type,
                                                   bool screenFormat) const {
	if (!stream)
		return nullptr;
	std::unique_ptr<MovieDecoder> decoder = _movieDecoderFactory();
	decoder->setSoundType(type);
	if (!decoder->loadStream(stream))
		return nullptr;
	if (screenFormat)
		decoder->setOutputPixelFormat(g_system->getScreenFormat());
	return decoder;
}

void OlmEngine::stopActiveMovie() {
	// The cursor visibility saved by playNumberedMovie is restored whether or not a film is still
	// loaded. The no-background and pause flags are cleared so the next film starts from defaults.
	if (_cursorHiddenByMovie) {
		CursorMan.showMouse(_cursorWasVisible);
		_cursorHiddenByMovie = false;
	}
	if (_activeMovie) {
		_activeMovie->stop();
		_activeMovie.reset();
	}
	_movieWithoutBackground = false;
	_moviePaused = false;
}

// The idle, map-move and current films are stopped first so none of them keeps playing under the
// new one. A missing numbered file falls back to movie 0 with a warning. If that file is also
// missing, or loading fails, false is returned with the choice and map controls already switched
// off. _dispatchAfterMovie makes finishActiveMovie continue the game once this film ends.
bool OlmEngine::playNumberedMovie(int n, bool withoutBackground) {
	stopSceneIdleMovie();
	stopMapMoveMovie();
	stopActiveMovie();
	_sceneChoiceActive = _mapControlsActive = false;
	// Black-screen mode forces the no-background layout even when the caller asked for the framed
	// one. The cursor test below, however, looks only at the argument.
	_movieWithoutBackground = withoutBackground || state(kStateBlackScreenMode) != 0;
	loadTimedCaptionRecord(n);
	Common::SeekableReadStream *stream = createMovieReadStream(n);
	if (!stream) {
		warning("OlmEngine::playNumberedMovie(): Missing %s", Common::String::format("mov%04d.avi", n).c_str());
		stream = createMovieReadStream(0);
		if (!stream)
			return false;
	}
	_activeMovie = openMovie(stream, Audio::Mixer::kSFXSoundType, true);
	if (!_activeMovie)
		return false;
	_activeMovie->start();
	_moviePaused = false;
	_dispatchAfterMovie = true;
	if (withoutBackground || _screenMode == kScreenTitle) {
		_cursorWasVisible = CursorMan.showMouse(false);
		_cursorHiddenByMovie = true;
	}
	drawMovieControlStrip(0, true);
	return true;
}

// Plays the requested film and records it in the history that replay walks. While the count is
// below the last slot index, the film is appended and the count rises. After that, each film
// overwrites the last slot and the count stays at that index. With 16 slots, counts 0 to 14
// append, and from count 15 slot 15 is rewritten.
bool OlmEngine::processPendingMovieRequest() {
	const uint32 movie = state(kStatePendingMovie);
	if (movie == 0)
		return false;
	playNumberedMovie((int)movie, false);
	uint32 &count = state(kStateMovieHistoryCount);
	if (count < kLastHistorySlot) {
		stateDword(kStateMovieHistory + 4 * count) = movie;
		count++;
	} else {
		// The history keeps the first fifteen movies of a scene and the latest one.
		stateDword(kStateMovieHistory + 4 * kLastHistorySlot) = movie;
		count = kLastHistorySlot;
	}
	// Clearing the request marks it as handled; a later call made while it was still nonzero would
	// play it again. True is returned even if the film failed to open.
	state(kStatePendingMovie) = 0;
	return true;
}

// Each call plays one history entry and returns. When that film ends in a replay mode,
// finishActiveMovie calls back here, so the entries play in order until the position reaches the
// capped count. For example, with a count of 3 and position 0, three calls play slots 0, 1 and 2,
// and the fourth restores the previous screen. A negative position means no replay is queued.
void OlmEngine::processQueuedMovieSequence() {
	// A loaded game may carry any count; the replay stays inside the 16 slots.
	const uint32 count = MIN<uint32>(state(kStateMovieHistoryCount), kLastHistorySlot);
	if (_queuedMoviePosition >= 0 && (uint32)_queuedMoviePosition < count) {
		const uint32 movie = stateDword(kStateMovieHistory + 4 * (uint32)_queuedMoviePosition);
		_queuedMoviePosition++;
		playNumberedMovie((int)movie, false);
		return;
	}
	if (_screenModeBeforeMovie == kScreenMainScene) {
		drawSceneChoiceControlStrip(0, false);
	} else if (_screenModeBeforeMovie == kScreenMap) {
		// loadBitmap returns a surface this code must free and delete. The map is composed in
		// place on that copy, then copied to the screen.
		if (Graphics::Surface *map = loadBitmap("16mmap.bmp")) {
			applyPendingClockTickDelta();
			renderClockAndChipToSurface(*map, 0, (int)state(kStateClockTicks));
			composeMapControlsToSurface(*map, *map);
			copyToScreen(*map, Common::Rect(kScreenWidth, kScreenHeight), 0, 0);
			map->free();
			delete map;
		}
		drawSceneChoiceControlStrip(0, false);
		updateScreen();
	}
	processGameStateDispatcher(false);
}

// Without a film the call has no effect, so a repeated call does nothing. Only a skip plays the
// click. The dispatch flag is cleared before dispatching, so if the dispatcher starts another
// film, that film's own flag is left intact.
void OlmEngine::finishActiveMovie(bool skipped) {
	if (!_activeMovie)
		return;
	stopActiveMovie();
	if (skipped)
		playUiSound();
	if (!_dispatchAfterMovie)
		return;
	_dispatchAfterMovie = false;
	// The replay modes continue the queue. The scene and map screens are repainted before the
	// dispatcher runs; every other mode dispatches directly.
	switch (_screenMode) {
	case kScreenSceneReplay:
	case kScreenMapReplay:
		processQueuedMovieSequence();
		break;
	case kScreenMainScene:
		drawMainSceneScreen(false);
		processGameStateDispatcher(true);
		break;
	case kScreenMap:
		drawClockAndChipIndicator(true);
		processGameStateDispatcher(true);
		break;
	default:
		processGameStateDispatcher(true);
		break;
	}
}

void OlmEngine::stopActiveMovieAndDispatch() {
	finishActiveMovie(true);
}

// Title films go at (120, 100) and map replay films at (120, 56), matching the map backdrop. Every
// other mode uses (16, 48), the same spot mainLoopPass uses for the idle scene film.
Common::Point OlmEngine::getActiveMoviePosition() const {
	if (_screenMode == kScreenTitle)
		return Common::Point(120, 100);
	if (_screenMode == kScreenMapReplay)
		return Common::Point(120, 56);
	return Common::Point(16, 48);
}

// Background-less films get no strip. Among the modes, only the main scene and the two replay
// modes qualify; the map and title screens do not.
bool OlmEngine::shouldDrawMovieControlStrip() const {
	return !_movieWithoutBackground && (_screenMode == kScreenMainScene || _screenMode == kScreenSceneReplay ||
	                                    _screenMode == kScreenMapReplay);
}

namespace {

// Copies the 152x48 cell at (faceX, row) of 16mchip.bmp to the fixed strip position. A missing
// bitmap, or a cell reaching past the bitmap's edges, draws nothing. Example: faceX 152 copies
// source columns 152 to 303.
void drawStrip(OlmEngine &engine, int row, int faceX, bool update) {
	const Graphics::Surface *chip = engine.getUiBitmap("16mchip.bmp");
	if (!chip || faceX < 0 || faceX + kStripWidth > chip->w || row + kStripHeight > chip->h)
		return;
	engine.copyToScreen(*chip, Common::Rect(faceX, row, faceX + kStripWidth, row + kStripHeight), kStripX, kStripY);
	if (update)
		engine.updateScreen();
}

} // namespace

void OlmEngine::drawMovieControlStrip(int faceX, bool update) {
	if (shouldDrawMovieControlStrip())
		drawStrip(*this, kMovieStripRow, faceX, update);
}

// Unlike the film strip, this strip is drawn in every mode.
void OlmEngine::drawSceneChoiceControlStrip(int faceX, bool update) {
	drawStrip(*this, kSceneStripRow, faceX, update);
}

// Copies a backdrop-sized block from row 528 of 16mmap.bmp onto the backdrop rectangle. Without
// the bitmap, the smaller hit rectangle is filled black instead.
void OlmEngine::drawMapSubmodeMovieBackdrop(bool update) {
	const Graphics::Surface *map = getUiBitmap("16mmap.bmp");
	const Common::Rect &r = kMapSubmodeMovieBackdropRect;
	if (map)
		copyToScreen(*map,
		             Common::Rect(kMapBackdropSourceX, kMapBackdropSourceY, kMapBackdropSourceX + r.width(),
		                          kMapBackdropSourceY + r.height()),
		             r.left, r.top);
	else
		fillScreenRect(kMapSubmodeMciControlHitRect, screenColor(0, 0, 0));
	if (update)
		updateScreen();
}

// The WAV stream takes the file stream with DisposeAfterUse::YES, and the mixer then takes the WAV
// stream. When there is no mixer, the WAV is deleted here, which also disposes of the file.
void OlmEngine::playUiSound() {
	Common::SeekableReadStream *stream = createProgramReadStream("se.wav");
	if (!stream)
		return;
	Audio::RewindableAudioStream *wav = Audio::makeWAVStream(stream, Common::DisposeAfterUse::YES);
	if (wav && g_system->getMixer())
		g_system->getMixer()->playStream(Audio::Mixer::kSFXSoundType, &_uiSoundHandle, wav, -1, 255, 0);
	else
		delete wav;
}

void OlmEngine::startMenuBackgroundMusic() {
	_menuMusic = openMovie(createDiscReadStream(1, "bgm/system.avi"), Audio::Mixer::kMusicSoundType, false);
	if (!_menuMusic)
		return;
	// One frame is decoded before start, the same order loopDecoder uses after a rewind.
	_menuMusic->decodeNextFrame();
	_menuMusic->start();
}

// Called on every main-loop pass. At the end of the stream the music rewinds and restarts;
// otherwise it decodes when a frame is due.
void OlmEngine::updateMenuBackgroundMusic() {
	if (!_menuMusic)
		return;
	if (_menuMusic->endOfVideo())
		loopDecoder(*_menuMusic);
	else if (_menuMusic->needsUpdate())
		_menuMusic->decodeNextFrame();
}

void OlmEngine::stopMenuBackgroundMusic() {
	_menuMusic.reset();
}

// Looks only on the active disc and drops any previous game-over music first. This music is not
// looped: mainLoopPass stops it once the stream ends.
void OlmEngine::startGameOverMusic() {
	_gameOverMusic.reset();
	Common::SeekableReadStream *stream = createActiveDiscReadStream("bgm/gameover.avi");
	if (!stream) {
		warning("OlmEngine::startGameOverMusic(): Missing gameover.avi for active media disc %d", _activeDisc);
		return;
	}
	_gameOverMusic = openMovie(stream, Audio::Mixer::kMusicSoundType, false);
	if (!_gameOverMusic) {
		warning("OlmEngine::startGameOverMusic(): Could not load gameover.avi");
		return;
	}
	_gameOverMusic->decodeNextFrame();
	_gameOverMusic->start();
}

void OlmEngine::stopGameOverMusic() {
	if (_gameOverMusic)
		_gameOverMusic->stop();
	_gameOverMusic.reset();
}

// Starts only in the main scene with no idle or active film. The day or night file comes from the
// first of discs 1 to 5 that has it, and a disc that has it but fails to load also ends the
// search. With no film, only the counter is reset, so runScreenTimers tries again once it passes
// 200.
void OlmEngine::startSceneIdleMovie() {
	if (_sceneIdleMovie || _activeMovie || _screenMode != kScreenMainScene)
		return;
	const char *name = state(kStateNightFlag) != 0 ? "bgm/night.avi" : "bgm/day.avi";
	for (int disc = 1; disc <= 5; disc++) {
		if (Common::SeekableReadStream *stream = createDiscReadStream(disc, name)) {
			_sceneIdleMovie = openMovie(stream, Audio::Mixer::kMusicSoundType, true);
			break;
		}
	}
	if (_sceneIdleMovie)
		_sceneIdleMovie->start();
	_sceneIdleTicks = 0;
}

void OlmEngine::stopSceneIdleMovie() {
	if (_sceneIdleMovie)
		_sceneIdleMovie->stop();
	_sceneIdleMovie.reset();
}

} // namespace Olm
