/*
 * Sega CD input: keys a, b and c stand for the pad's three action buttons, the mouse buttons act
 * as light-gun trigger and button, six orders of the action buttons are offered, and mouse regions
 * are laid over the menu and game screens. Each update, chooseLayout reads game and UI state for
 * the layout the screen needs. buildLayout runs only when that differs from the one built,
 * clearing the MouseHandler and adding trace regions with their event mappings. Regions with a
 * tracker ask mouseTrackingCallback where the game's own cursor is, so steps are planned from
 * there. _layoutCache and _verbAreaTypeCache keep what a built layout depends on, so a change
 * forces a rebuild.
 */
#include "input/input.h"

#include "common/util.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "ui/ui.h"

#include <algorithm>

namespace Glimmark {

namespace {

/** The game bit each pad button A, B, C sets, per button layout: 4 cancel, 5 select/shoot, 6 draw blaster. */
const uint8 scdKeyConfigs[SCDInputHandler::kConfigs][3] = {{6, 4, 5}, {6, 5, 4}, {4, 6, 5},
                                                         {4, 5, 6}, {5, 4, 6}, {5, 6, 4}};

} // namespace

SCDInputHandler::SCDInputHandler(Common::EventManager *eventMan, GraphicsEngine *gfx, UI *ui)
	: InputHandler(eventMan, gfx), _ui(ui) {
	// The first four slots get the four direction presses with flag 1, a press. buildLayout resets
	// slots only from kLeftButton onward, leaving earlier ones as set here.
	const MouseHandler::ControllerEvent steps[4] = {{1, kPadUp}, {1, kPadDown}, {1, kPadLeft}, {1, kPadRight}};
	for (int i = 0; i < MouseHandler::kMappingSize; i++) {
		_eventMapping1[i] = _eventMapping2[i] = i < 4 ? steps[i] : MouseHandler::ControllerEvent{1, 0};
		// Flashlight steps carry flags 3, press and hold, with 0x20 added to the direction. Slot 4
		// holds 0x20 alone.
		_flashlightMapping[i] = i < 4 ? MouseHandler::ControllerEvent{3, (uint16)(steps[i].bits | 0x20)}
		                        : i == 4 ? MouseHandler::ControllerEvent{2, 0x20}
		                                 : MouseHandler::ControllerEvent{1, 0};
	}
	addEvent({Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_a, 0, kPadButton1, false});
	addEvent({Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_b, 0, kPadButton2, false});
	addEvent({Common::EVENT_KEYDOWN, Common::EVENT_KEYUP, Common::KEYCODE_c, 0, kPadButton3, false});
	addEvent({Common::EVENT_LBUTTONDOWN, Common::EVENT_LBUTTONUP, 0, 0, kPadLightGunTrigger, true});
	addEvent({Common::EVENT_RBUTTONDOWN, Common::EVENT_RBUTTONUP, 0, 0, kPadLightGunButton, false});
}

// ---- Mouse regions of the game screens ------------------------------------------------------

namespace {

// kDigits and kLetters must stay 6 and 7, as chooseLayout returns verb-interface mode plus 4 for
// modes 2 and up. Ids also pick mouseTrackingCallback's case through the tracker.
enum Layout {
	kNoLayout = -1,
	kTitleMenu = 0,
	kLoadMenu = 1,
	kOptions = 2,
	kDialogue = 3,
	kFlashlight = 4,
	kVerbs = 5,
	kDigits = 6,
	kLetters = 7
};

/** The load menu's vertical steps of slots 0 to 3, by the set of used slots. */
const int16 kLoadMenuSteps[16][4] = {{0, 0, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 0, 2, 0}, {2, 0, 2, 0},
                                     {0, 1, 2, 0}, {1, 1, 2, 0}, {0, 0, 0, 1}, {2, 0, 0, 3}, {0, 2, 0, 1}, {1, 2, 0, 1},
                                     {0, 0, 1, 1}, {2, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};

} // namespace

int SCDInputHandler::chooseLayout(const GameState &gs, bool mouseMode) {
	if (!mouseMode)
		return kNoLayout;
	if (gs.modState == 1 && gs.modSubState == 2) {
		switch (gs.frameProc) {
		case 9:
			return kTitleMenu;
		case 10:
			return kLoadMenu;
		case 11:
			// The options screen grows a row when lightGunUsage is set. Forcing -1 makes
			// updateMouseRegions see a difference and rebuild even though the id stays kOptions.
			if (_regionLayout == kOptions && _layoutCache != gs.config.lightGunUsage)
				_regionLayout = kNoLayout;
			_layoutCache = gs.config.lightGunUsage;
			return kOptions;
		default:
			return kNoLayout;
		}
	}
	if (gs.modState != 5)
		return kNoLayout;
	if (_ui->dialogState() == 5)
		return kDialogue;
	if (_ui->progress() < 100)
		return kNoLayout;
	const uint16 mode = _ui->_verbInterfaceMode;
	if (mode <= 1) {
		const int candidate = mode == 0 ? kVerbs : kFlashlight;
		const int16 lines = _ui->linesDrawn();
		const int16 areaType = _gfx->getVerbAreaType();
		// The verbs region is 9 pixels per drawn line and its top depends on the area type, so a
		// change in either rebuilds a built verbs or flashlight layout. Zero lines give no layout.
		if (_regionLayout == candidate && (_layoutCache != lines || _verbAreaTypeCache != areaType))
			_regionLayout = kNoLayout;
		_layoutCache = lines;
		_verbAreaTypeCache = areaType;
		return _layoutCache && _gfx->transitionStateBusy() ? candidate : kNoLayout;
	}
	_layoutCache = 0;
	// Mode 2 gives kDigits and mode 3 gives kLetters. A higher mode gives an id buildLayout has no
	// case for, so no regions are added.
	return _gfx->transitionStateBusy() ? mode + 4 : kNoLayout;
}

// Regions share _tracker, which must exist first. ox and oy are the game-cursor coordinates of the
// first cell, and sx and sy the cursor distance one step covers.
void SCDInputHandler::addRegion(int16 x, int16 y, uint16 w, uint16 h, uint16 cw, uint16 ch, uint16 gx, uint16 gy,
                                uint8 mode, int16 ox, int16 oy, int16 sx, int16 sy,
                                const MouseHandler::EventMapping *mapping) {
	_mouseHandler->addTraceRegion(
	    MouseHandler::TraceRegion(x, y, w, h, cw, ch, gx, gy, _tracker.get(), mode, ox, oy, sx, sy, mapping));
}

void SCDInputHandler::addButtonRegion(int16 x, int16 y, uint16 w, uint16 h, const MouseHandler::EventMapping *mapping) {
	_mouseHandler->addTraceRegion(MouseHandler::TraceRegion(x, y, w, h, w, h, 0, 0, nullptr, 0, -1, -1, 0, 0, mapping));
}

void SCDInputHandler::buildLayout(int id, const GameState &gs) {
	_mouseHandler->clearTraceRegions();
	for (int i = MouseHandler::kLeftButton; i < MouseHandler::kMappingSize; i++)
		_eventMapping1[i] = _eventMapping2[i] = {0, 0};
	_tracker.reset();
	_tracker2.reset();
	_regionLayout = id;
	if (id == kNoLayout)
		return;
	// Made before any region, because each TraceRegion constructor calls back through it for the
	// cursor's starting cell.
	_tracker = std::make_unique<MouseTracker>(MouseTracker{this, id});
	const uint8 all = MouseHandler::kTrackMove | MouseHandler::kTrackLeftDown | MouseHandler::kTrackRightDown;
	MouseHandler::EventMapping *m1 = &_eventMapping1;
	MouseHandler::EventMapping *m2 = &_eventMapping2;
	switch (id) {
	case kTitleMenu:
		_eventMapping1[MouseHandler::kLeftButton] = {1, kPadStart};
		addRegion(0x5A, 0xA4, 0x56, 0x1A, 0x56, 0x0D, 0, 0, all, 0, 0, 1, 1, m1);
		break;
	case kLoadMenu: {
		_eventMapping1[MouseHandler::kLeftButton] = {1, kPadStart};
		_eventMapping1[MouseHandler::kRightButton] = {1, kPadButton1};
		_eventMapping2[MouseHandler::kRightButton] = {1, kPadButton1};
		const uint16 used = gs.saveInfo.usedSlots & 0x0F;
		for (int i = 0; i < 4; i++) {
			if (used & (1 << i))
				addRegion(0x38, (int16)(0x3B + 0x20 * i), 0x92, 0x1B, 0x92, 0x1B, 0, 0, all, 0, (int16)i, 1,
				          kLoadMenuSteps[used][i], m1);
		}
		// Covers the screen behind the slot rows. followMouse queues only the first right press
		// per click, so over a row the row's own mapping wins, and elsewhere this one presses
		// Button1.
		addButtonRegion(0, 0, 0x100, 0xE0, m2);
		break;
	}
	case kOptions: {
		_eventMapping1[MouseHandler::kLeftButton] = {1, kPadLeft};
		_eventMapping1[MouseHandler::kWheelUp] = {1, kPadLeft};
		_eventMapping1[MouseHandler::kWheelDown] = {1, kPadRight};
		_eventMapping2[MouseHandler::kLeftButton] = {1, kPadStart};
		addRegion(0x28, 0x2C, 0xAF, 0x16, 0xAF, 0x16, 0, 0, all, 0, 0, 1, 1, m1);
		addRegion(0x28, 0x48, 0xAF, 0x26, 0xAF, 0x26, 0, 0, all, 0, 1, 1, 1, m1);
		addRegion(0x28, 0x74, 0xAF, 0x16, 0xAF, 0x16, 0, 0, all, 0, 2, 1, 1, m1);
		if (_layoutCache)
			addRegion(0x28, 0x90, 0xAF, 0x16, 0xAF, 0x16, 0, 0, all, 0, 3, 1, 1, m2);
		addRegion(0x60, 0xAB, 0x3F, 0x16, 0x3F, 0x16, 0, 0, all, 0, 4, 1, _layoutCache ? 1 : 3, m2);
		break;
	}
	case kDialogue:
		_eventMapping1[MouseHandler::kLeftButton] = {1, kPadButton3};
		_eventMapping1[MouseHandler::kRightButton] = {1, kPadButton2};
		addButtonRegion(0, 0, 0x100, 0xE0, m1);
		break;
	case kFlashlight:
		addRegion(0x0F, 5, 0xDC, 0x7E, 2, 2, 0, 0, MouseHandler::kTrackLeftDown | MouseHandler::kTrackLeftDrag, -19, -14,
		          2, 2, &_flashlightMapping);
		// Moving rather than resetting keeps the flashlight region's tracker alive behind its raw
		// pointer. The verb regions added after the fallthrough use a fresh kVerbs tracker.
		_tracker2 = std::move(_tracker);
		_tracker = std::make_unique<MouseTracker>(MouseTracker{this, kVerbs});
		[[fallthrough]];
	case kVerbs: {
		_eventMapping1[MouseHandler::kLeftButton] = {1, kPadButton3};
		_eventMapping2[MouseHandler::kRightButton] = {1, kPadButton2};
		const int16 y0 = _verbAreaTypeCache ? 0x9F : 0x8F;
		// Example: 3 lines give height 27, so rows = 27 / 9 = 3, one per line.
		addRegion(0x10, y0, 0xE0, (uint16)(9 * _layoutCache), 0xE0, 9, 0, 0, all, 0, 0, 1, 1, m1);
		_mouseHandler->addTraceRegion(
		    MouseHandler::TraceRegion(0x10, y0, 0xE0, 0x3F, 0x8F, 0x3F, 0, 0, nullptr, 0, -1, -1, 0, 0, m2));
		break;
	}
	case kDigits:
		_eventMapping1[MouseHandler::kLeftButton] = {1, kPadButton3};
		_eventMapping1[MouseHandler::kRightButton] = {1, kPadButton2};
		// cols = (0x29 + 7) / (9 + 7) = 3 and rows = (0x39 + 7) / 16 = 4, matching the ranges
		// mouseTrackingCallback reports for kDigits.
		addRegion(200, 0x97, 0x29, 0x39, 9, 9, 7, 7, all, 0, 0, 1, 1, m1);
		break;
	case kLetters:
		_eventMapping1[MouseHandler::kLeftButton] = {1, kPadButton3};
		_eventMapping1[MouseHandler::kRightButton] = {1, kPadButton2};
		addRegion(0x19, 0xA1, 0xCE, 0x1E, 0x0E, 0x0E, 2, 2, all, 0, 0, 1, 1, m1);
		addRegion(0x19, 0xC1, 0x2E, 0x0E, 0x0E, 0x0E, 2, 0, all, 0, 2, 1, 1, m1);
		addRegion(0x48, 0xC1, 0x2E, 0x0E, 0x2E, 0x0E, 0, 0, all, 4, 2, 3, 1, m1);
		addRegion(0x79, 0xC1, 0x3E, 0x0E, 0x3E, 0x0E, 0, 0, all, 7, 2, 4, 1, m1);
		addRegion(0xB9, 0xC1, 0x2E, 0x0E, 0x2E, 0x0E, 0, 0, all, 11, 2, 3, 1, m1);
		break;
	default:
		break;
	}
	// Other layouts steer the game cursor back to the last click, holding its first step back for
	// 6 raiseNextEvent calls.
	if (id != kDialogue)
		_mouseHandler->gotoLastClickPos(6);
}

void SCDInputHandler::updateMouseRegions(const GameState &gs, bool mouseMode) {
	const int id = chooseLayout(gs, mouseMode);
	if (id != _regionLayout)
		buildLayout(id, gs);
}

void SCDInputHandler::mouseTrackingCallback(int id, Common::Point &pos) const {
	pos = Common::Point(0, 0);
	switch (id) {
	case kTitleMenu:
		pos.y = _gfx->getAnimParameter(17, 16) != 3 ? 1 : 0;
		break;
	case kLoadMenu:
		pos.y = (int16)CLIP(_gfx->getAnimParameter(25, 16) >> 2, 0, 3);
		break;
	case kOptions:
		pos.y = (int16)CLIP(_gfx->getAnimParameter(32, 16) >> 2, 0, 4);
		break;
	case kFlashlight:
		// The clip keeps x within 0 to 70 and y within 0 to 38. Example: a flashlightX() >> 16 of
		// 0 gives (0 + 72) >> 1 = 36.
		pos.x = (int16)((CLIP(_ui->flashlightX() >> 16, -71, 69) + 72) >> 1);
		pos.y = (int16)((CLIP(_ui->flashlightY() >> 16, -39, 37) + 40) >> 1);
		break;
	case kVerbs:
		pos.y = (int8)_ui->hiliteTarget();
		break;
	case kDigits: {
		const int i = _ui->kbdIndex();
		// Example: index 23 gives x = (11 - 7) / 2 = 2 and y = 23 / 12 = 1. Remainders 0 to 8 give
		// x 0.
		pos.x = (int16)std::max(0, ((i % 12) - 7) / 2);
		pos.y = (int16)std::min(i / 12, 3);
		break;
	}
	case kLetters: {
		const int i = _ui->kbdIndex();
		pos.x = (int16)std::max(0, ((i % 52) - 27) / 2);
		pos.y = (int16)std::min(i / 52, 2);
		break;
	}
	default:
		break;
	}
}

bool SCDInputHandler::lightGunActivated() const {
	// Recording the state here keeps lightGunModeChanged false until enableLightGun changes it,
	// which is why the field is mutable and why checkMode asks about the change first.
	_lightGunReported = _lightGunEnabled;
	return _lightGunEnabled;
}

void SCDInputHandler::lightGunUpdateCoords(GameState &gs, const Common::Event &ev) {
	_lightGunLastRealPos.x = (int16)(ev.mouse.x * _gfx->screenWidth() / _gfx->realScreenWidth());
	_lightGunLastRealPos.y = (int16)(ev.mouse.y * _gfx->screenHeight() / _gfx->realScreenHeight());
	const int x = _lightGunLastRealPos.x - gs.config.lightGunBiasX;
	const int y = _lightGunLastRealPos.y - gs.config.lightGunBiasY;
	gs.input.lightGunX = (uint16)CLIP(x, 0, 255);
	gs.input.lightGunY = (uint16)CLIP(y, 0, 255);
}

uint8 SCDInputHandler::remapControllerButton(uint8 conf, uint8 bit) const {
	// A layout the configuration file names beyond the six is taken as the first.
	if (conf >= kConfigs)
		conf = 0;
	assert(bit >= 4 && bit - 4 < 3);
	return scdKeyConfigs[conf][bit - 4];
}

} // namespace Glimmark
