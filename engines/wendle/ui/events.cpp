// Input: events into clicks, keys and keymap actions; waits that keep polling.

#include "olm.h"

#include "backend/system.h"
#include "common/events.h"
#include "graphics/screen.h"

namespace Olm {

// Turns backend events into engine input: pollEvents drains the queue, keeps _mousePosition
// current and, when input is enabled, hands clicks, keys and keymap actions to handlers. The
// handlers choose a target from _screenMode, _activeMovie and the scene-choice and map flags. Keys
// and actions are mostly rerouted into the click path; for example, Escape becomes a click at
// kSystemShortcutPoint. delayWithEventPolling and serviceCursorRefresh share _lastScreenUpdate, so
// waits keep the screen redrawn no more than once every 10 ms. Row 0 of the title table is a
// zero-sized placeholder, and the title loop reads rows 1 to 4.
const ButtonControlRecord kTitleButtonTable[5] = {
	{50, 0, 0, 0, 0},
	{51, 429, 263, 162, 32},
	{52, 429, 302, 162, 32},
	{53, 429, 341, 162, 32},
	{54, 429, 386, 162, 32},
};

namespace {

const Common::Rect kStripButton1(265, 414, 330, 452);
const Common::Rect kStripButton2(341, 414, 407, 452);
const Common::Rect kTitleMovieArea(120, 100, 520, 300);
const Common::Rect kSceneMovieArea(16, 48, 416, 248);
// This is the top-left corner of kStripButton1, and Rect::contains includes the left and top
// edges, so a click here hits that button.
const Common::Point kSystemShortcutPoint(265, 414);
const uint32 kButtonPressMillis = 160;
const uint32 kTitlePressMillis = 80;
const uint32 kScreenRefreshMillis = 10;
const int kMovieStripStopFace = 152;
const int kMovieStripPausedFace = 304;

} // namespace

// Mouse moves are recorded even when processInput is false. In that case clicks, keys and actions
// are dropped, not queued. Returns false as soon as a quit or return-to-launcher event arrives;
// otherwise it reports whether the engine should keep running.
bool OlmEngine::pollEvents(bool processInput) {
	Common::EventManager *events = g_system->getEventManager();
	Common::Event event;
	while (events->pollEvent(event)) {
		switch (event.type) {
		case Common::EVENT_MOUSEMOVE:
			_mousePosition = event.mouse;
			break;
		case Common::EVENT_LBUTTONDOWN:
			_mousePosition = event.mouse;
			if (processInput)
				handleLeftButtonDown(_mousePosition);
			break;
		case Common::EVENT_QUIT:
		case Common::EVENT_RETURN_TO_LAUNCHER:
			quitGame();
			return false;
		case Common::EVENT_KEYDOWN:
			if (processInput)
				handleKeyDown(event.kbd);
			break;
		case Common::EVENT_CUSTOM_ENGINE_ACTION_START:
			if (processInput)
				handleCustomAction((int)event.customType);
			break;
		default:
			break;
		}
	}
	return !shouldQuit();
}

// Escape is checked first so it always takes the keymap path. The computer handler then gets the
// first chance at every other key, before Space skips and digits pick scene choices.
void OlmEngine::handleKeyDown(const Common::KeyState &key) {
	if (key.keycode == Common::KEYCODE_ESCAPE) {
		handleCustomAction(kActionEscape);
		return;
	}
	if (handleComputerKey(key.keycode))
		return;
	if (key.keycode == Common::KEYCODE_SPACE) {
		skipAction();
		return;
	}
	if (!_sceneChoiceActive)
		return;
	// The digit row and the keypad give the same number: KEYCODE_3 and KEYCODE_KP3 both select
	// button 3.
	if (key.keycode >= Common::KEYCODE_1 && key.keycode <= Common::KEYCODE_9)
		handleSceneChoiceKeyboardSelection(key.keycode - Common::KEYCODE_1 + 1);
	else if (key.keycode >= Common::KEYCODE_KP1 && key.keycode <= Common::KEYCODE_KP9)
		handleSceneChoiceKeyboardSelection(key.keycode - Common::KEYCODE_KP1 + 1);
}

void OlmEngine::handleCustomAction(int action) {
	switch (action) {
	case kActionInteract:
		handleLeftButtonDown(_mousePosition);
		break;
	case kActionEscape:
		// On the main scene or map with no movie, Escape clicks kSystemShortcutPoint, which falls
		// in kStripButton1 and opens the system menu through handleLeftButtonDown.
		if ((_screenMode == kScreenMainScene || _screenMode == kScreenMap) && !_activeMovie)
			handleLeftButtonDown(kSystemShortcutPoint);
		else if (_screenMode == kScreenSystemMenu)
			activateSystemExitButton();
		else
			handleComputerKey(Common::KEYCODE_ESCAPE);
		break;
	case kActionSkip:
		skipAction();
		break;
	default:
		// The button number is the action id minus 2; handleSceneChoiceKeyboardSelection then
		// rejects anything outside 1 to 9.
		if (action >= kActionChoice1 && action <= kActionMoveChoice)
			handleSceneChoiceKeyboardSelection(action - 2);
		break;
	}
}

// The stop face stays on the strip for 160 ms before the movie stops. Input is off during that
// wait, so clicks made while the button looks pressed are not handled.
void OlmEngine::skipActiveMovieWithStrip() {
	if (shouldDrawMovieControlStrip())
		drawMovieControlStrip(kMovieStripStopFace, true);
	delayWithEventPolling(kButtonPressMillis, false);
	stopActiveMovieAndDispatch();
}

void OlmEngine::skipAction() {
	if (_activeMovie) {
		skipActiveMovieWithStrip();
	} else if (_screenMode == kScreenLogo) {
		transitionFromLogoToTitle();
	} else if (_screenMode == kScreenStill) {
		playUiSound();
		completePendingStillImageScreen();
	}
}

// Checks run in a fixed order, and the first match consumes the click: movie strip buttons, the
// movie picture area, logo and still screens, the idle strip buttons, scene choices, then the
// computer, map and system handlers, and last the title buttons.
void OlmEngine::handleLeftButtonDown(const Common::Point &p) {
	if (_activeMovie && shouldDrawMovieControlStrip()) {
		if (kStripButton1.contains(p)) {
			_moviePaused = !_moviePaused;
			_activeMovie->pauseVideo(_moviePaused);
			drawMovieControlStrip(_moviePaused ? kMovieStripPausedFace : 0, true);
			return;
		}
		if (kStripButton2.contains(p)) {
			skipActiveMovieWithStrip();
			return;
		}
	}
	const bool inMovieArea = (_screenMode == kScreenTitle && kTitleMovieArea.contains(p)) ||
	                         ((_screenMode == kScreenMainScene || _screenMode == kScreenSceneReplay) &&
	                          kSceneMovieArea.contains(p)) ||
	                         (_screenMode == kScreenMapReplay && kMapSubmodeMciControlHitRect.contains(p));
	if (inMovieArea && _activeMovie) {
		skipActiveMovieWithStrip();
		return;
	}
	if (_screenMode == kScreenLogo) {
		transitionFromLogoToTitle();
		return;
	}
	if (_screenMode == kScreenStill) {
		playUiSound();
		completePendingStillImageScreen();
		return;
	}
	// With no movie playing, the strip buttons change role: button 1 opens the system menu and
	// button 2 replays the queued movie sequence.
	if ((_screenMode == kScreenMainScene || _screenMode == kScreenMap) && !_activeMovie) {
		if (kStripButton1.contains(p)) {
			drawSceneChoiceControlStrip(kMovieStripPausedFace, true);
			enterSystemMenu();
			return;
		}
		if (kStripButton2.contains(p)) {
			playUiSound();
			drawSceneChoiceControlStrip(kMovieStripStopFace, true);
			delayWithEventPolling(kButtonPressMillis, false);
			// The mode is saved and choices and map controls are switched off before the replay
			// mode starts. The queue is then rewound to position 0, so playback begins with the
			// first queued movie.
			_screenModeBeforeMovie = _screenMode;
			_sceneChoiceActive = _mapControlsActive = false;
			if (_screenMode == kScreenMainScene) {
				stopSceneIdleMovie();
				_screenMode = kScreenSceneReplay;
			} else {
				stopMapMoveMovie();
				drawMapSubmodeMovieBackdrop(true);
				_screenMode = kScreenMapReplay;
			}
			_queuedMoviePosition = 0;
			processQueuedMovieSequence();
			return;
		}
	}
	if (_screenMode == kScreenMainScene && _sceneChoiceActive) {
		handleSceneChoiceClick(p);
		return;
	}
	if (handleComputerClick(p) || handleMapControlClick(p) || handleSystemClick(p))
		return;
	if (_screenMode == kScreenTitle && _titleScreenActive)
		handleTitleClick(p);
}

// Only the first table button containing the point acts. The cinema button is ignored while the
// load list is open.
void OlmEngine::handleTitleClick(const Common::Point &p) {
	// The load list covers the cinema button while it is open.
	if (_cinemaButtonVisible && !_titleLoadListShown && CinemaViewer::titleButtonRect().contains(p)) {
		CinemaViewer::pressTitleButton(*this);
		delayWithEventPolling(kTitlePressMillis);
		runCinemaViewer();
		return;
	}
	for (uint n = 1; n <= 4; n++) {
		const ButtonControlRecord &button = kTitleButtonTable[n];
		if (!button.hit(p))
			continue;
		drawTitleButton(n, true);
		delayWithEventPolling(kTitlePressMillis);
		switch (button.id) {
		case 51:
			startNewGameFromTitle();
			break;
		case 52:
			drawTitleButton(n, false);
			_titleLoadListShown = false;
			_titleScreenActive = false;
			// The title stays inactive while loading slot 0 succeeds; on any error code it is
			// reactivated so further title clicks still work.
			if (loadGameState(0).getCode() != Common::kNoError)
				_titleScreenActive = true;
			break;
		case 53:
			_loadFromTitle = true;
			_systemSubmode = 2;
			_titleLoadListShown = true;
			drawTitleButton(n, false);
			drawSystemSaveLoadSlots(true);
			break;
		default:
			// With the load list open the button first closes it, then asks to quit.
			if (_titleLoadListShown) {
				_titleLoadListShown = false;
				_systemSubmode = 0;
				restoreTitleScreenRegion(Common::Rect(kScreenWidth, kScreenHeight), true);
			}
			drawTitleButton(n, false);
			if (showSystemConfirmationDialog(
			        translateSystemTextForDisplay("title_exit_confirm", _texts.titleExitConfirmText), true))
				quitGame();
			break;
		}
		return;
	}
}

// Elapsed time uses unsigned subtraction, so a wrap of the millisecond counter still gives the
// right difference. Each sleep is capped at the time left: 5 ms when 155 of 160 ms have passed. An
// ms of 0 or a quit request returns before any poll.
void OlmEngine::delayWithEventPolling(uint32 ms, bool processInput) {
	const uint32 start = g_system->getMillis();
	for (;;) {
		if (shouldQuit() || g_system->getMillis() - start >= ms)
			return;
		pollEvents(processInput);
		updateMenuBackgroundMusic();
		const uint32 now = g_system->getMillis();
		if (now - _lastScreenUpdate >= kScreenRefreshMillis) {
			_lastScreenUpdate = now;
			updateScreen();
		}
		const uint32 elapsed = now - start;
		if (elapsed >= ms)
			return;
		g_system->delayMillis(MIN<uint32>(ms - elapsed, kScreenRefreshMillis));
	}
}

// When the caller has just redrawn, only the timestamp is reset, so the next automatic redraw
// waits a full 10 ms.
void OlmEngine::serviceCursorRefresh(bool screenJustUpdated) {
	const uint32 now = g_system->getMillis();
	if (screenJustUpdated) {
		_lastScreenUpdate = now;
	} else if (now - _lastScreenUpdate >= kScreenRefreshMillis) {
		_lastScreenUpdate = now;
		updateScreen();
	}
}

} // namespace Olm
