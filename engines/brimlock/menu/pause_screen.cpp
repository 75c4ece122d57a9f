// What interrupts play: the game's own menus pause it, the p key shows the
// pause screen, and an idle player gets the screensaver made of the movies.

#include "brimlock.h"

#include "backend/system.h"
#include "common/debug.h"
#include "graphics/cursorman.h"

#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "sound/audio_slots.h"
#include "sound/talkie.h"

#include <cstring>

namespace Brimlock {

namespace {

/** The game view at half size, as the pause screen shows it. */
const int kHalfViewWidth = 320;
// Source rows run from 82 to 82 + 2 * 157 = 396; each is sampled at every second pixel.
const int kHalfViewHeight = 158;
const int kViewTop = 82;
// The screen position where the half-size view is drawn, inside the pause panel.
const int kHalfViewX = 162;
const int kHalfViewY = 170;
const int16 kPausePanelX = 67;
const int16 kPausePanelY = 77;
// 256 / 4 = 64 fade steps at 14 ms each, roughly 0.9 s before drawing time.
const int kFadeStep = 4;
const uint32 kFadeStepMillis = 14;
// In ticks; the screensaver loop uses it to stop passes that end too quickly.
const uint32 kShortestScreensaverPass = 100;

// Before a game has started, only the first three movies play.
const char *const kScreensaverMovies[] = {"vintro.mux", "vcredits.mux", "vtitre.mux", "vbestoff.mux"};

} // namespace

void BrimlockEngine::pauseEngineIntern(bool pause) {
	// While a game menu holds the pause, Engine's pause and resume are skipped, so music and
	// sounds keep playing. The resume call clears the flag, so later pauses reach Engine again.
	if (!_menuPaused) {
		Engine::pauseEngineIntern(pause);
		return;
	}
	// Under the game's own menu music and sounds play on.
	if (!pause)
		_menuPaused = false;
}

void BrimlockEngine::pauseGame() {
	// The enabled items are refreshed on every call, even when the token is already held.
	updateActiveMenuItems();
	debug(1, "pause game");
	// An active token means the game is already paused; taking another would nest the pause.
	if (_pauseToken.isActive())
		return;
	_menuPaused = true;
	_pauseToken = pauseEngine();
}

void BrimlockEngine::resumeGame() {
	_menuIndex = kMenuMain;
	_menuActive = false;
	_screen->clear();
	_pauseToken.clear();
	resetFrameValues();
}

void BrimlockEngine::runPauseScreen() {
	const AnimationResource *panel = getMenuPanel(kMenuPause);
	CursorMan.showMouse(false);
	Common::Array<byte> halfView;
	// The snapshot is taken before the screen is cleared and redrawn below.
	halfView.resize(kHalfViewWidth * kHalfViewHeight);
	const byte *pixels = (const byte *)_screen->getSurface()->getPixels();
	for (int y = 0; y < kHalfViewHeight; y++)
		for (int x = 0; x < kHalfViewWidth; x++)
			halfView[y * kHalfViewWidth + x] = pixels[(kViewTop + 2 * y) * kScreenWidth + 2 * x];

	if (_musicSlots)
		_musicSlots->suspendMusics();
	PauseToken pause = pauseEngine();
	byte savedPalette[sizeof(_palette)];
	memcpy(savedPalette, _palette, sizeof(_palette));
	byte grey[sizeof(_palette)];
	for (int i = 0; i < 256; i++) {
		// Each grey level is the plain average of the colour's red, green and blue values.
		const byte value = (byte)((_palette[i * 3] + _palette[i * 3 + 1] + _palette[i * 3 + 2]) / 3);
		grey[i * 3] = grey[i * 3 + 1] = grey[i * 3 + 2] = value;
	}

	fadeInOutColor(grey, 1, 255, 255, 255, 0);
	_screen->setFullPalette(_palette);
	_screen->clear();
	if (panel)
		_screen->drawAnimationElement(panel, 0, kPausePanelX, kPausePanelY, 0);
	byte *target = (byte *)_screen->getSurface()->getPixels();
	for (int y = 0; y < kHalfViewHeight; y++)
		memcpy(target + (kHalfViewY + y) * kScreenWidth + kHalfViewX, &halfView[y * kHalfViewWidth], kHalfViewWidth);
	_screen->update();
	for (int step = 0; step < 256 && !shouldQuit(); step += kFadeStep) {
		fadeInOutColor(grey, 1, 255, 255, 255, (int16)step);
		_screen->setFullPalette(_palette);
		_screen->update();
		updateEvents();
		g_system->delayMillis(kFadeStepMillis);
	}
	// After the fade, the grey palette is copied in whole, so the last step leaves no colour
	// behind.
	memcpy(_palette, grey, sizeof(_palette));
	_screen->setFullPalette(_palette);

	inpMouseSetWaitRelease(true);
	// The wait-release flags are set before the wait loop, so the input that opened the pause does
	// not end it at once.
	inpKeybSetWaitRelease(true);
	while (!shouldQuit()) {
		updateEvents();
		int keyCode, buttons;
		getInputStatus(keyCode, buttons);
		if (keyCode || buttons)
			break;
		_screen->update();
		g_system->delayMillis(10);
	}

	_screen->clear();
	pause.clear();
	if (_musicSlots)
		_musicSlots->resumeMusics();
	// The saved palette is restored after the pause token is released and the music resumes.
	memcpy(_palette, savedPalette, sizeof(_palette));
	_screen->setFullPalette(_palette);
	inpMouseSetWaitRelease(true);
	inpKeybSetWaitRelease(true);
	CursorMan.showMouse(true);
	updateScreen(true, -1, -1);
	resetFrameValues();
}

void BrimlockEngine::checkScreensaver() {
	// A standby time of zero or less turns the screensaver off. Example: with a standby time of
	// 60000 and the last input at tick 1000, the screensaver starts after tick 61000.
	if (_standbyTicks > 0 && getTicks() - _lastInputTicks > (uint32)_standbyTicks)
		runScreensaver();
}

void BrimlockEngine::runScreensaver() {
	const bool playing = _gameStarted;
	const int movieCount = playing ? 4 : 3;
	// During a game, all audio is held and voices are muted; it is all restored in the reverse
	// order afterwards.
	if (playing) {
		if (_musicSlots)
			_musicSlots->suspendMusics();
		if (_soundSlots)
			_soundSlots->suspendSounds();
		if (_talkie)
			_talkie->setVoicesMuted(true);
	}
	_screensaverRunning = true;
	_muxClearScreenBefore = _muxClearScreenAfter = true;
	// Passes repeat until a movie is interrupted or the engine quits.
	while (!shouldQuit()) {
		const uint32 start = getTicks();
		bool stopped = false;
		for (int i = 0; i < movieCount && !stopped && !shouldQuit(); i++) {
			playMux(kScreensaverMovies[i]);
			stopped = _muxInterrupted;
		}
		// A key or button ends the whole screensaver; a pass this short means the movies are missing.
		if (stopped || getTicks() - start < kShortestScreensaverPass)
			break;
	}
	_screensaverRunning = false;
	if (playing) {
		if (_soundSlots)
			_soundSlots->resumeSounds();
		if (_musicSlots)
			_musicSlots->resumeMusics();
		if (_talkie)
			_talkie->setVoicesMuted(false);
	}
	resetFrameValues();
}

} // namespace Brimlock
