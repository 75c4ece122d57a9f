/*
 * Turns the host's polled events into the pad words of GameState::input once a frame. update ends
 * last frame's presses, lets checkMode settle mouse mode and cursor, and has the subclass rebuild
 * its mouse regions. It then passes each event through handleEvent's InputEvent table and, in
 * mouse mode, on to the MouseHandler. On a frame where the table pressed nothing, the
 * MouseHandler's queued pad events fill the words instead. Mapped words repeat the raw ones with
 * the action buttons moved through remapControllerButton.
 */
#include "input/input.h"

#include "common/keyboard.h"

#include "gamestate.h"
#include "gfx/graphics.h"

namespace Glimmark {

namespace {

// Keypad 7, 9, 3 and 1 set two direction bits at once. Every row names a release event, so its
// bits stay held until key-up, and keys sharing bits give one press between them.
const InputHandler::InputEvent kBaseEvents[] = {
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_UP, 0, kPadUp, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_KP8, 0, kPadUp, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_DOWN, 0, kPadDown, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_KP2, 0, kPadDown, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_LEFT, 0, kPadLeft, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_KP4, 0, kPadLeft, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_RIGHT, 0, kPadRight, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_KP6, 0, kPadRight, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_KP7, 0, kPadUp | kPadLeft, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_KP9, 0, kPadUp | kPadRight, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_KP3, 0, kPadDown | kPadRight, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_KP1, 0, kPadDown | kPadLeft, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_RETURN, 0, kPadStart, false},
    {Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_SPACE, 0, kPadStart, false},
};

const uint16 kActionButtons = kPadButton1 | kPadButton2 | kPadButton3;

} // namespace

InputHandler *InputHandler::create(Common::Platform platform, Common::EventManager *eventMan, GraphicsEngine *gfx,
                                   UI *ui) {
	// Only Sega CD has a handler; any other platform gives null.
	return platform == Common::kPlatformSegaCD ? createSegaInputHandler(eventMan, gfx, ui) : nullptr;
}

InputHandler *InputHandler::createSegaInputHandler(Common::EventManager *eventMan, GraphicsEngine *gfx, UI *ui) {
	return new SCDInputHandler(eventMan, gfx, ui);
}

InputHandler::InputHandler(Common::EventManager *eventMan, GraphicsEngine *gfx)
	: _gfx(gfx), _eventMan(eventMan), _events(std::begin(kBaseEvents), std::end(kBaseEvents)) {
	// The table is copied so subclasses can append rows with addEvent. The MouseHandler stops with
	// an error unless every size is positive, and these are the same sizes that mouseEvent divides
	// by.
	_mouseHandler = std::make_unique<MouseHandler>(gfx->realScreenWidth(), gfx->realScreenHeight(), gfx->screenWidth(),
	                                               gfx->screenHeight());
}

// Example with Sega CD configuration 1, {6, 5, 4}: input 0x10 (bit 4) loses that bit and gains 1
// << 6 = 0x40. Bit 5 stays bit 5, and bits outside 4 to 6 pass unchanged.
uint16 InputHandler::mapped(uint16 bits, int16 conf) const {
	uint16 result = bits & ~kActionButtons;
	for (uint8 bit = 4; bit <= 6; bit++) {
		if (bits & (1 << bit))
			result |= (uint16)(1 << remapControllerButton((uint8)conf, bit));
	}
	return result;
}

void InputHandler::checkMode(GameState &gs) {
	const bool allowed = gs.config.mouseControl && !gs.actionSeqActive;
	const bool regions = _mouseHandler->hasRegions() && !gs.actionSeqActive;
	// The cursor is switched only when permission, light-gun mode or region presence changed since
	// the last call.
	if (allowed == _mouseMode && !lightGunModeChanged() && regions == _regionsPresent)
		return;
	_mouseMode = allowed;
	_regionsPresent = _mouseHandler->hasRegions();
	// On Sega CD this call also marks the gun state as reported, so lightGunModeChanged reads
	// false afterwards. Dropping the layout to -1 makes whatever layout is chosen next be built
	// afresh.
	if (lightGunActivated()) {
		_regionLayout = -1;
		_mouseHandler->reset();
		_gfx->toggleMouseCursor(GraphicsEngine::kCursorSight);
	} else if (_mouseMode && _regionsPresent)
		_gfx->toggleMouseCursor(GraphicsEngine::kCursorCross);
	else
		_gfx->toggleMouseCursor(GraphicsEngine::kCursorNone);
}

void InputHandler::handleEvent(GameState &gs, const Common::Event &event) {
	InputState &in = gs.input;
	const int16 conf = gs.config.controllerConf;
	for (const InputEvent &e : _events) {
		// All matching rows apply, not only the first. A keyCode of 0 matches any event of the
		// row's types, and a modifier mask needs just one shared bit.
		const bool key = (!e.keyCode || e.keyCode == (int)event.kbd.keycode) &&
		                 (!e.modifierMask || (event.kbd.flags & e.modifierMask));
		if (!key)
			continue;
		if (event.type == e.pressType) {
			// Mouse-button rows have no key, so they give presses but never held bits.
			if (e.keyCode && e.releaseType) {
				in.held |= e.bits;
				in.heldMapped |= mapped(e.bits, conf);
			}
			// A key already down, or another with the same bits, gives no new press.
			if (e.bits & _padDown)
				continue;
			in.pressed |= e.bits;
			in.pressedMapped |= mapped(e.bits, conf);
			_padDown |= e.bits;
			if (!e.releaseType)
				_padAutoRelease |= e.bits;
			if (e.updatesLightGun)
				lightGunUpdateCoords(gs, event);
		} else if (event.type == e.releaseType) {
			_padDown &= ~e.bits;
			if (e.keyCode) {
				in.held &= ~e.bits;
				in.heldMapped &= ~mapped(e.bits, conf);
			}
		}
	}
}

// Example: with real width 640 and game width 320, pointer x 300 gives 300 * 320 / 640 = 150 game
// pixels. Releases need no position.
void InputHandler::mouseEvent(const Common::Event &event) {
	switch (event.type) {
	case Common::EVENT_LBUTTONUP:
		_mouseHandler->leftButtonUp();
		break;
	case Common::EVENT_RBUTTONUP:
		_mouseHandler->rightButtonUp();
		break;
	case Common::EVENT_MOUSEMOVE:
	case Common::EVENT_LBUTTONDOWN:
	case Common::EVENT_RBUTTONDOWN:
	case Common::EVENT_WHEELUP:
	case Common::EVENT_WHEELDOWN: {
		const Common::Point p((int16)(event.mouse.x * _gfx->screenWidth() / _gfx->realScreenWidth()),
		                      (int16)(event.mouse.y * _gfx->screenHeight() / _gfx->realScreenHeight()));
		_mouseHandler->followMouse(p, (int)event.type);
		break;
	}
	default:
		break;
	}
}

void InputHandler::update(GameState &gs) {
	InputState &in = gs.input;
	_padDown &= ~_padAutoRelease;
	_padAutoRelease = 0;
	in.pressed = in.pressedMapped = 0;

	checkMode(gs);
	updateMouseRegions(gs, _mouseMode);

	Common::Event event;
	while (_eventMan && _eventMan->pollEvent(event)) {
		handleEvent(gs, event);
		if (_mouseMode)
			mouseEvent(event);
	}
	// Key presses win. Otherwise raiseNextEvent overwrites the press and held words, so both
	// mapped words are recomputed from them.
	if (_mouseMode && !in.pressed) {
		_mouseHandler->raiseNextEvent(in.pressed, in.held);
		const int16 conf = gs.config.controllerConf;
		in.pressedMapped = in.pressed ? mapped(in.pressed, conf) : 0;
		in.heldMapped = in.held ? mapped(in.held, conf) : 0;
	}

	if (lightGunActivated() && (in.pressed & kPadLightGunTrigger))
		_gfx->setVar(7, _gfx->getVar(7) | 4);
}

} // namespace Glimmark
