/*
 * Runs the engine. Start-up sets a 32-bit screen format, the console, search paths, optional
 * engine data and translation, the cursor and fonts, then loads script and table data and shows
 * the logo. mainLoop then repeats mainLoopPass until quit or until event polling fails. Each pass
 * advances the 50 ms screen timers, services the menu music, idle film, map-move and game-over
 * music and the active film, then sleeps 10 ms. The drawing helpers write into the Screen's raw
 * surface, record dirty rectangles, and leave the flush to updateScreen.
 */
#include "olm.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/engine-data.h"
#include "common/fs.h"
#include "common/textconsole.h"
#include "graphics/cursorman.h"
#include "graphics/font.h"
#include "graphics/initgraphics.h"
#include "graphics/screen.h"
#include "graphics/sjis.h"
#include "graphics/surface.h"
#include "graphics/ttf.h"

#include "console.h"

#include <cstring>

namespace Olm {

// The number of ticks each still image stays, selected by _stillIndex & 7. At 50 ms a tick, 100 is
// 5 s and 600 is 30 s.
const int32 kStillImageDurationTicks[kStillCount] = {100, 100, 100, 100, 100, 600, 600, 200};

namespace {

// At 50 ms a tick, the logo holds just over 3 s, the idle film waits about 10 s, and game-over
// lasts about 15 s.
const uint32 kTickMillis = 50;
const int32 kLogoTicks = 60;
const int32 kSceneIdleTicksBeforeMovie = 200;
const int32 kGameOverTicks = 300;
const uint32 kMainLoopSleepMillis = 10;

// Tries each name in turn until one loads. The array must end in nullptr, and null is returned
// when none loads.
Graphics::Font *loadFirstFont(const char *const *names, int size, Graphics::TTFSizeMode mode) {
	for (; *names; names++) {
		if (Graphics::Font *font = Graphics::loadTTFFontFromArchive(*names, size, mode))
			return font;
	}
	return nullptr;
}

const char *const kKoreanFontChain[] = {"NotoSansKR-Regular.otf", "NotoSansJP-Regular.otf", "VL-Gothic-Regular.ttf",
                                        nullptr};
const char *const kJapaneseFontChain[] = {"VL-Gothic-Regular.ttf", "NotoSansJP-Regular.otf", nullptr};
const char *const kKoreanOwnerDrawChain[] = {"NotoSansKR-Regular.otf", "NotoSansJP-Regular.otf",
                                             "VL-Gothic-Regular.ttf", nullptr};
const char *const kOwnerDrawChain[] = {"NotoSansJP-Regular.otf", "VL-Gothic-Regular.ttf", nullptr};

} // namespace

// The decoder factory defaults to the AVI decoder, and the script runner is pointed at this engine
// and at _checkBin.
OlmEngine::OlmEngine(OSystem *syst, const WendleGameDescription *gameDesc)
    : Engine(syst), _gameDescription(gameDesc), _movieDecoderFactory(createAviMovieDecoder) {
	_script.setContext(this);
	_script.setScript(&_checkBin);
}

OlmEngine::~OlmEngine() {
	// The gallery goes first, before the engine data it was loaded from is removed.
	_cinemaViewer.reset();
	if (_engineDataLoaded)
		SearchMan.remove("data");
	_screen.reset();
	for (Graphics::Surface *s : {_uiBitmap, _chipBitmap, _titleSurface, _computerArt}) {
		if (s) {
			s->free();
			delete s;
		}
	}
	// Stops any film and restores the cursor visibility it saved, before the arrow is popped
	// below.
	stopActiveMovie();
	freeSceneChoiceBacking();
	// The arrow went onto the cursor stack at start-up; it leaves with the game,
	// and so does the plug-in's cursor manager once nothing else is on it.
	if (_cursorInstalled) {
		CursorMan.popCursor();
		if (CursorMan.cursorCount() == 0 && CursorMan.cursorPaletteCount() == 0)
			Graphics::CursorManager::destroyInstance();
	}
}

bool OlmEngine::isKorean() const {
	return _gameDescription && _gameDescription->desc.language == Common::KO_KOR;
}

bool OlmEngine::isJapanese() const {
	return _gameDescription && _gameDescription->desc.language == Common::JA_JPN;
}

bool OlmEngine::hasFeature(EngineFeature f) const {
	return f == kSupportsReturnToLauncher || f == kSupportsLoadingDuringRuntime || f == kSupportsSavingDuringRuntime;
}

Common::Error OlmEngine::run() {
	const Common::Error result = startUp();
	// A start-up failure is returned as is, and the loop never runs.
	if (result.getCode() != Common::kNoError)
		return result;
	mainLoop();
	return Common::kNoError;
}

Common::Error OlmEngine::startUp() {
	// Four bytes with eight bits per channel: red at bit 16, green at 8, blue at 0 and alpha at
	// 24.
	_format = Graphics::PixelFormat(4, 8, 8, 8, 8, 16, 8, 0, 24);
	setDebugger(new Debugger(this));

	if (!initializeSearchPaths())
		return Common::kPathDoesNotExist;

	Common::U32String dataError;
	// Missing engine data only produces a warning. _engineDataLoaded decides whether the
	// destructor removes the "data" archive.
	_engineDataLoaded = Common::load_engine_data("wendle.dat", "olm", 1, 0, dataError, true);
	if (!_engineDataLoaded)
		warning("OLM: Engine data unavailable: %s", dataError.encode().c_str());

	const Common::String language = ConfMan.get("olm_text_language");
	textTranslationActive = false;
	// An empty language setting keeps the built-in text. A package that fails to load falls back
	// to that text with a warning.
	if (!language.empty()) {
		textTranslationActive =
		    loadTranslationPackage(Common::FSNode(Common::Path(ConfMan.get("path"))), language, textTranslation);
		if (!textTranslationActive)
			warning("OLM: Translation package '%s' is unavailable; using original text", language.c_str());
	}

	initGraphics(kScreenWidth, kScreenHeight, &_format);
	_screen = std::make_unique<Graphics::Screen>(kScreenWidth, kScreenHeight, g_system->getScreenFormat());
	CursorMan.lock(false);
	CursorMan.setDefaultArrowCursor();
	// The arrow pushed here is the one the destructor pops when this flag is set.
	_cursorInstalled = true;
	CursorMan.showMouse(true);
	_screen->update();
	_lastScreenUpdate = g_system->getMillis();

	_sjisFont.reset(Graphics::FontSJIS::createFont(Common::kPlatformUnknown));
	const char *const *chain = isKorean() ? kKoreanFontChain : kJapaneseFontChain;
	_captionFont.reset(loadFirstFont(chain, 18, Graphics::kTTFSizeModeCharacter));
	_largeFont.reset(loadFirstFont(chain, 20, Graphics::kTTFSizeModeCell));
	_ownerDrawFont.reset(
	    loadFirstFont(isKorean() ? kKoreanOwnerDrawChain : kOwnerDrawChain, 16, Graphics::kTTFSizeModeCharacter));
	// Each font is optional. A warning appears only when all four are missing, and start-up
	// continues either way.
	if (!_sjisFont && !_captionFont && !_largeFont && !_ownerDrawFont)
		warning("OlmEngine::run(): No CJK font available; captions and choice text will not render");

	// Script and table data must load before resetGameState; a failure ends start-up with
	// kReadingFailed.
	if (!loadScriptData() || !loadExecutableDataTables())
		return Common::kReadingFailed;
	resetGameState();
	if (!showInitialLogoScreen())
		return Common::kReadingFailed;
	return Common::kNoError;
}

void OlmEngine::mainLoop() {
	while (mainLoopPass()) {
	}
}

// Elapsed time is consumed in 50 ms steps, moving the reference by exactly one step each time so
// no remainder is lost: 130 ms gives two ticks and keeps 30 ms. The loop stops as soon as a tick
// changes the screen mode, so the old mode's handler never runs after its screen has gone. Any
// remaining steps are counted on the next call under the new mode.
void OlmEngine::runScreenTimers(uint32 now) {
	const int32 mode = _screenMode;
	// Ticks are taken in every mode, so that time spent elsewhere is not made
	// up later; only the timed screens count them.
	while (now - _tickReferenceMillis >= kTickMillis && _screenMode == mode) {
		_tickReferenceMillis += kTickMillis;
		switch (mode) {
		case kScreenLogo:
			if (++_logoTicks > kLogoTicks)
				transitionFromLogoToTitle();
			break;
		case kScreenMainScene:
			if (!_activeMovie && !_sceneIdleMovie && ++_sceneIdleTicks > kSceneIdleTicksBeforeMovie)
				startSceneIdleMovie();
			break;
		case kScreenStill:
			// The mask keeps the index within 0 to 7, so it always selects one of the eight
			// durations.
			if (++_stillTicks > kStillImageDurationTicks[_stillIndex & 7])
				completePendingStillImageScreen();
			break;
		case kScreenGameOver:
			++_gameOverTicks;
			// Black-screen mode leaves game-over on its first tick. Otherwise, after 300 ticks the
			// game resets to the title screen with menu music.
			if (state(kStateBlackScreenMode) != 0 || _gameOverTicks > kGameOverTicks) {
				resetGameState();
				showTitleScreen();
				startMenuBackgroundMusic();
			}
			break;
		default:
			break;
		}
	}
}

// Stop, rewind, decode one frame, start: the restart order used for looping music and for the idle
// film.
void OlmEngine::loopDecoder(MovieDecoder &decoder) {
	decoder.stop();
	decoder.rewind();
	decoder.decodeNextFrame();
	decoder.start();
}

// Draws a due frame at the current mode's position with the caption overlay on top. When no new
// frame comes, the screen is still updated if the overlay drew something. End of video is checked
// after drawing, so the last frame is shown before finishActiveMovie stops the film and
// dispatches.
bool OlmEngine::presentMovieFrame() {
	if (!_activeMovie)
		return false;
	bool drawn = false;
	if (_activeMovie->needsUpdate()) {
		if (const Graphics::Surface *frame = _activeMovie->decodeNextFrame()) {
			const Common::Point pos = getActiveMoviePosition();
			copyToScreen(*frame, Common::Rect(frame->w, frame->h), pos.x, pos.y);
			drawTimedVideoTextOverlay();
			updateScreen();
			drawn = true;
		}
	}
	if (!drawn && drawTimedVideoTextOverlay()) {
		updateScreen();
		drawn = true;
	}
	if (_activeMovie->endOfVideo())
		finishActiveMovie(false);
	return drawn;
}

// Returning false ends mainLoop. The idle film is rewound before its update check, so a finished
// loop goes on drawing at (16, 48). Game-over music is decoded first and stopped at its end, so it
// plays only once.
bool OlmEngine::mainLoopPass() {
	if (shouldQuit() || !pollEvents(true))
		return false;
	runScreenTimers(g_system->getMillis());
	updateMenuBackgroundMusic();

	bool updated = false;
	if (_sceneIdleMovie) {
		if (_sceneIdleMovie->endOfVideo())
			loopDecoder(*_sceneIdleMovie);
		if (_sceneIdleMovie->needsUpdate()) {
			if (const Graphics::Surface *frame = _sceneIdleMovie->decodeNextFrame()) {
				copyToScreen(*frame, Common::Rect(frame->w, frame->h), 16, 48);
				updateScreen();
				updated = true;
			}
		}
	}
	if (_mapMoveMusic) {
		if (_mapMoveMusic->endOfVideo())
			loopDecoder(*_mapMoveMusic);
		if (_mapMoveMusic->needsUpdate())
			_mapMoveMusic->decodeNextFrame();
	}
	if (_gameOverMusic) {
		if (_gameOverMusic->needsUpdate())
			_gameOverMusic->decodeNextFrame();
		if (_gameOverMusic->endOfVideo())
			stopGameOverMusic();
	}
	if (presentMovieFrame())
		updated = true;

	// updated reports whether any film frame or overlay reached the screen during this pass.
	serviceCursorRefresh(updated);
	delayWithEventPolling(kMainLoopSleepMillis);
	return true;
}

void OlmEngine::clearDisplayAndResetState() {
	_screenMode = kScreenTitle;
	state(kStateRequiredDiscIndex) = 0;
	stopSceneIdleMovie();
	stopMapMoveMovie();
	restoreActiveCaptionBackingRect();
	freeSceneChoiceBacking();
	_sceneChoiceActive = _mapControlsActive = false;
	fillScreenRect(Common::Rect(kScreenWidth, kScreenHeight), screenColor(0, 0, 0));
	// After the full black fill, the whole screen is marked dirty so the update sends every pixel.
	_screen->makeAllDirty();
	updateScreen();
}

// ---- drawing helpers ---------------------------------------------------------

uint32 OlmEngine::screenColor(byte r, byte g, byte b) const {
	return _screen->format.ARGBToColor(0xFF, r, g, b);
}

// Both surfaces must have the same bytes per pixel; otherwise nothing is copied. Example: srcRect
// (-10,0)-(30,20) drawn at x = 5 starts reading at sx 0 and writing at x 15, 30 pixels wide. A
// negative x then moves the source start right by the same amount.
void OlmEngine::copyClipped(Graphics::Surface &dst, const Graphics::Surface &src, const Common::Rect &srcRect, int x,
                            int y) {
	if (!src.getPixels() || src.format.bytesPerPixel != dst.format.bytesPerPixel)
		return;
	// Clip to the source, then to the destination, moving the other side along.
	int sx = srcRect.left, sy = srcRect.top, w = srcRect.width(), h = srcRect.height();
	if (sx < 0) {
		x -= sx;
		w += sx;
		sx = 0;
	}
	if (sy < 0) {
		y -= sy;
		h += sy;
		sy = 0;
	}
	w = MIN<int>(w, src.w - sx);
	h = MIN<int>(h, src.h - sy);
	if (x < 0) {
		sx -= x;
		w += x;
		x = 0;
	}
	if (y < 0) {
		sy -= y;
		h += y;
		y = 0;
	}
	w = MIN<int>(w, dst.w - x);
	h = MIN<int>(h, dst.h - y);
	if (w <= 0 || h <= 0)
		return;
	const int bpp = dst.format.bytesPerPixel;
	for (int row = 0; row < h; row++)
		memcpy(dst.getBasePtr(x, y + row), src.getBasePtr(sx, sy + row), (size_t)w * bpp);
}

// A source in another format is converted to a temporary surface, copied by a recursive call, and
// then freed. The dirty rectangle uses the requested size at (x, y), not the clipped one.
void OlmEngine::copyToScreen(const Graphics::Surface &src, const Common::Rect &srcRect, int x, int y) {
	Graphics::Surface &dst = _screen->rawSurface();
	if (src.format != dst.format) {
		Graphics::Surface *converted = src.convertTo(dst.format);
		if (!converted)
			return;
		copyToScreen(*converted, srcRect, x, y);
		converted->free();
		delete converted;
		return;
	}
	copyClipped(dst, src, srcRect, x, y);
	Common::Rect dirty(x, y, x + srcRect.width(), y + srcRect.height());
	_screen->addDirtyRect(dirty);
}

// The rectangle is clipped to the screen first; one lying wholly outside the screen does nothing.
void OlmEngine::fillScreenRect(const Common::Rect &r, uint32 color) {
	Common::Rect clipped = r;
	clipped.clip(Common::Rect(_screen->w, _screen->h));
	if (clipped.isEmpty())
		return;
	_screen->fillRect(clipped, color);
	_screen->addDirtyRect(clipped);
}

void OlmEngine::updateScreen() {
	_screen->update();
}

} // namespace Olm
