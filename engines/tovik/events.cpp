// The frame timer and event pump: the only place where game time passes.

#include "backend/system.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/util.h"
#include "graphics/cursorman.h"

#include "tovik.h"

#include <algorithm>
#include <cstring>

namespace Tovik {

namespace {

// The values 7 to 14 are the eight keyboard cursor directions, UP to DOWNRIGHT. handleEvent
// subtracts kActionUp from each one to index kKeyboardDx and kKeyboardDy.
enum CustomAction {
	kActionEscape = 1,
	kActionConfirm = 2,
	kActionOptions = 3,
	kActionPause = 4,
	kActionFastMode = 5,
	kActionKeyRightClick = 6,
	kActionUp = 7,
	kActionDownRight = 14
};

// Cursor points as offsets from the centre, then which points each of the
// four pulsing star shapes draws.
const int8 kCursorPointX[24] = {0, -4, 0, 4, -3, 0, 3, -2, 2, -5, -4, -3, 3, 4, 5, -2, 2, -3, 0, 3, -4, 0, 4, 0};
// Entry i pairs with kCursorPointX[i]. Every offset lies within -5..5, so each point fits the 11 x
// 11 cursor picture centred on pixel (5, 5).
const int8 kCursorPointY[24] = {-5, -4, -4, -4, -3, -3, -3, -2, -2, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3, 3, 4, 4, 4, 5};
// Each row is one shape; a 1 means setCursor sets that point. waitForTimer cycles through the
// shapes 0-3.
const uint8 kCursorMask[4][24] = {
    {0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0},
    {0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0},
    {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1},
    {0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 0}};

// Keyboard cursor directions of the actions UP .. DOWNRIGHT.
const int8 kKeyboardDx[8] = {0, 0, -1, 1, -1, 1, -1, 1};
// Example: action 11 gives k = 4, so the cursor moves by (-1, -1) times the current step.
const int8 kKeyboardDy[8] = {-1, 1, 0, 0, -1, -1, 1, 1};

} // namespace

// The elapsed milliseconds are scaled by the speed factor and by 291 ticks per second. The product
// is taken in 64 bits so it cannot overflow. The unsigned subtraction still works when the
// millisecond counter wraps. Example: 1000 ms at factor 1 gives 291 ticks, and at factor 4 gives
// 1164.
uint32 TovikEngine::ticksSince(uint32 startMillis) const {
	const uint32 elapsed = g_system->getMillis() - startMillis;
	return (uint32)((uint64)_speedFactor * kTicksPerSecond * elapsed / 1000);
}

// The end time comes from one of three sources. A nonzero deadline wins. Otherwise ticks == -1
// waits for the next frame. Otherwise the ticks are converted to milliseconds and divided by the
// speed factor: 291 ticks is 1000 ms at factor 1 and 250 ms at factor 4.
void TovikEngine::waitForTimer(int ticks, bool updateScreen, uint32 deadline) {
	if (updateScreen && !_quitRequested) {
		flushScreenToBackend();
		g_system->updateScreen();
	}
	uint32 end;
	if (deadline)
		end = deadline;
	else if (ticks == -1)
		end = _nextFrameMillis;
	else
		end = g_system->getMillis() + (uint32)(((int64)ticks * 1000) / kTicksPerSecond) / _speedFactor;

	Common::EventManager *events = g_system->getEventManager();
	for (;;) {
		updateMusic();
		Common::Event event;
		while (!_quitRequested && events && events->pollEvent(event))
			handleEvent(event);
		if (_quitRequested)
			break;
		// During a verb pick, a right button no longer held (button state value 2) counts as a
		// release even if no button-up event arrived.
		if (_verbPickActive && events && !(events->getButtonState() & 2))
			_input.rightRelease = 1;
		const uint32 now = g_system->getMillis();
		// Comparing a signed difference keeps the test correct across the 32-bit millisecond wrap.
		if ((int32)(now - end) >= 0)
			break;
		// The loop sleeps 10 / factor ms, but at least 1 ms and never past the end time. At factor
		// 16, 10 / 16 is 0, so it sleeps 1 ms.
		const uint32 slice = std::min<uint32>(std::max(1, 10 / _speedFactor), end - now);
		g_system->delayMillis(slice);
	}

	// The next frame is timed from now rather than from the end time, so a late frame pushes the
	// next one back instead of shortening it.
	_nextFrameMillis = g_system->getMillis() + kFrameMillis / _speedFactor;
	if (ticks == -1) {
		// The counter is rounded up to the next multiple of 8, so 13 becomes 16 and 16 becomes 24.
		// At 32 and at 64 the cursor moves to its next shape, so the shape changes every fourth
		// frame.
		_gameTicks = (_gameTicks / 8 + 1) * 8;
		if (_gameTicks % 32 == 0 && !_quitRequested) {
			setCursor(_cursorFrame);
			_cursorFrame = (_cursorFrame + 1) % 4;
		}
		// A script may leave any value here; the counter always comes back to 0.
		if (_gameTicks >= 64)
			_gameTicks = 0;
	}
}

// Backend events are only recorded here, as flags and coordinates in _input. Quit is the
// exception: it also sets the quit state and cancels the dialogue.
void TovikEngine::handleEvent(const Common::Event &event) {
	const bool textRunning = _gameState.dialogueTextRunning;
	switch (event.type) {
	case Common::EVENT_MOUSEMOVE:
		if (!_verbPickActive) {
			_input.mouseX = (int16)event.mouse.x;
			_input.mouseY = (int16)event.mouse.y;
			break;
		}
		// While a verb pick is active, horizontal movement becomes pickLeft or pickRight. The
		// mouse is then warped back to the pick point, so the next move is measured from the same
		// place.
		if (event.mouse.x < _verbPickX)
			_input.pickLeft = 1;
		else if (event.mouse.x > _verbPickX)
			_input.pickRight = 1;
		g_system->warpMouse(_verbPickX, _verbPickY);
		break;
	case Common::EVENT_LBUTTONDOWN:
		debugC(9, kDebugEngine, "waitForTimer() left button at %d,%d running %d", event.mouse.x, event.mouse.y,
		       textRunning);
		_input.mouseX = (int16)event.mouse.x;
		_input.mouseY = (int16)event.mouse.y;
		// While dialogue text is running, a click skips the line instead of counting as a click.
		if (!textRunning) {
			_input.leftClick = 1;
		} else {
			_input.leftClick = 0;
			_input.skipLine = 1;
		}
		break;
	case Common::EVENT_RBUTTONDOWN:
		debugC(9, kDebugEngine, "waitForTimer() right button at %d,%d running %d", event.mouse.x, event.mouse.y,
		       textRunning);
		if (!textRunning) {
			_input.mouseX = (int16)event.mouse.x;
			_input.mouseY = (int16)event.mouse.y;
			// rightRelease is cleared so that a later button-up, or the button poll in
			// waitForTimer, marks the end of this hold.
			_input.rightRelease = 0;
			_input.rightClick = 1;
		} else {
			_input.skipLine = 1;
		}
		break;
	case Common::EVENT_RBUTTONUP:
		_input.rightRelease = 1;
		break;
	case Common::EVENT_QUIT:
	case Common::EVENT_RETURN_TO_LAUNCHER:
		_input.escape = 1;
		// Part 255 and _quitRequested together end every waitForTimer loop and stop further
		// drawing.
		_currentPart = 255;
		_quitRequested = true;
		cancelDialogue();
		break;
	case Common::EVENT_CUSTOM_ENGINE_ACTION_START:
		switch (event.customType) {
		case kActionEscape:
			_input.escape = 1;
			break;
		case kActionConfirm:
			_input.confirmHeld = 1;
			// Repeated key events are ignored, so holding the key gives only one click. On floppy
			// editions the confirm key also acts as a left click.
			if (isFloppy() && !textRunning && !event.kbdRepeat)
				_input.leftClick = 1;
			break;
		case kActionOptions:
			_input.options = 1;
			break;
		case kActionPause:
			_input.pause = 1;
			break;
		case kActionFastMode:
			// This toggles between 1 and 4. Any other factor, such as 8 set from the console, goes
			// back to 1.
			_speedFactor = _speedFactor == 1 ? 4 : 1;
			debugC(kDebugEngine, "fast mode %d (%d ms per tick)", _speedFactor, kFrameMillis / _speedFactor);
			break;
		case kActionKeyRightClick:
			if (isFloppy() && !textRunning && !event.kbdRepeat) {
				_input.rightClick = 1;
				_input.rightRelease = 0;
			}
			break;
		default:
			if (isFloppy() && event.customType >= kActionUp && event.customType <= kActionDownRight) {
				const int k = (int)event.customType - kActionUp;
				// The step grows by one with each repeated event: moving right three times shifts
				// x by 1, 2 and then 3 pixels. The step is reset to 1 when the direction action
				// ends.
				const int step = _keyboardCursorStep++;
				_input.mouseX = (int16)CLIP(_input.mouseX + kKeyboardDx[k] * step, 0, kScreenWidth - 1);
				_input.mouseY = (int16)CLIP(_input.mouseY + kKeyboardDy[k] * step, 0, kScreenHeight - 1);
				g_system->warpMouse(_input.mouseX, _input.mouseY);
			}
			break;
		}
		break;
	case Common::EVENT_CUSTOM_ENGINE_ACTION_END:
		if (isFloppy() && event.customType >= kActionUp && event.customType <= kActionDownRight)
			_keyboardCursorStep = 1;
		else if (event.customType == kActionConfirm)
			_input.confirmHeld = 0;
		break;
	default:
		break;
	}
}

void TovikEngine::handlePause() {
	// Editions 4 and 5 have no pause.
	if (_edition == 4 || _edition == 5)
		return;
	const char *text = getString(411);
	drawActionSentence(text ? text : "", 0xFB);
	for (;;) {
		waitForTimer(-1, true, 0);
		if (_quitRequested)
			return;
		// The whole input state is cleared on unpause, so the unpause key press and any clicks
		// made during the pause are not acted on.
		if (_input.pause) {
			memset(&_input, 0, sizeof(_input));
			return;
		}
	}
}

void TovikEngine::showCursor() {
	debugC(kDebugEngine, "showCursor()");
	_cursorVisible = true;
	CursorMan.showMouse(true);
}

void TovikEngine::hideCursor() {
	debugC(kDebugEngine, "hideCursor()");
	_cursorVisible = false;
	CursorMan.showMouse(false);
}

// Shapes outside 0-3 are ignored. Each set point becomes 0xFF in an 11 x 11 picture with its
// hotspot at (5, 5) and 0 as the transparent key. Example: point 0, at (0, -5), lands at index 0 *
// 11 + 5 = 5.
void TovikEngine::setCursor(int shape) {
	if (shape < 0 || shape > 3)
		return;
	uint8 picture[11 * 11];
	memset(picture, 0, sizeof(picture));
	for (int i = 0; i < 24; i++)
		if (kCursorMask[shape][i])
			picture[(5 + kCursorPointY[i]) * 11 + 5 + kCursorPointX[i]] = 0xFF;
	CursorMan.replaceCursor(picture, 11, 11, 5, 5, 0);
}

void TovikEngine::setKeymapperEnabled(bool enable) {
	if (Common::EventManager *events = g_system->getEventManager())
		events->setKeymapperEnabled(enable);
	// A confirm key released while the keymapper was off sends no end event, so the held flag is
	// cleared when it is switched back on.
	if (enable)
		_input.confirmHeld = 0;
}

} // namespace Tovik
