/*
 * Drives the start menu as a frame-by-frame state machine. operator() dispatches on
 * state.frameProc to one of thirteen frame procedures. Each procedure advances state.procStep
 * within itself and calls goTo to pick the next procedure, which resets the step to 0. The opening
 * procedures set the sound mode, start the title CD track and run timed graphics build-up; notices
 * and the title menu then lead into the load menu or the options menu, which can detour into
 * light-gun calibration before the last procedure sets a result. state.countdown serves both as a
 * frame timer and as the draw-list index of the slide-in menus, so each procedure that borrows it
 * sets it before moving on.
 */
#include "scenes/scenes.h"

#include "common/textconsole.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "glimmark.h"
#include "resources/resource.h"
#include "sound/sound.h"

namespace Glimmark {

namespace {

// Offset tables of draw-command lists in the start menu's module.
const uint32 kLoadMenuIn = 0x29142;
// Companion lists drawn alongside kLoadMenuIn for every index but 0.
const uint32 kLoadMenuInExtra = 0x29412;
// Slide-out lists, drawn for indices 0 to 19 by step 1 of frameUpdate10.
const uint32 kLoadMenuOut = 0x296C6;
const uint32 kOptionsIn = 0x29292;
const uint32 kOptionsInExtra = 0x29554;
/** The single list that closes a cancelled load menu. */
const uint32 kLoadMenuCancelled = 0x29806;

const uint16 kUp = kPadUp;
const uint16 kDown = kPadDown;
const uint16 kLeft = kPadLeft;
const uint16 kRight = kPadRight;
// Button 1 cancels the load menu and is also one of the kAction buttons in the options menu;
// frameUpdate10 tests Start first, so Start pressed with button 1 confirms.
const uint16 kCancel = kPadButton1;
const uint16 kAction = kPadButton1 | kPadButton2 | kPadButton3;

/** All bits but the one that shows an object as selected. */
const int kShowSelected = (int)0xFFFFFFFD;

// Procedure indices in kProcTable order; goTo takes these values, so the enum and the table must
// keep the same order.
enum Proc { kSoundMode, kTitleTrack, kBuildUp, kBuildUp2, kBuildUp3, kBuildUp4, kFirstRun, kSaves, kNoSaveNotice,
	        kTitleMenu, kLoadMenu, kOptions, kLeave };

// Options rows: 0 light-gun usage, 1 controller configuration, 2 stereo, 3 calibration, 4 leave.
const int kOptionRows = 5;
const int kCalibrationRow = 3;
const int kLeaveRow = 4;

/** Which of up and down alone is pressed: -1, +1, or 0 for neither or both. */
int vertical(uint16 pressed) {
	const bool up = pressed & kUp;
	const bool down = pressed & kDown;
	// Up alone gives -1 and down alone +1; a press of both cancels to 0, so a cursor moves at most
	// one row per frame.
	return up == down ? 0 : up ? -1 : 1;
}

} // namespace

// The file argument is not used by this scene.
SceneHandler *createSceneHandler_D2(GlimmarkEngine *engine, SceneModule *module, FIO *) {
	return new Scene_D2(engine, module);
}

Scene_D2::Scene_D2(GlimmarkEngine *engine, SceneModule *module) : _engine(engine), _module(module) {}

void Scene_D2::operator()(GameState &state) {
	typedef void (Scene_D2::*Proc)(GameState &);
	static const Proc kProcTable[kProcs] = {
	    &Scene_D2::frameUpdate00, &Scene_D2::frameUpdate01, &Scene_D2::frameUpdate02, &Scene_D2::frameUpdate03,
	    &Scene_D2::frameUpdate04, &Scene_D2::frameUpdate05, &Scene_D2::frameUpdate06, &Scene_D2::frameUpdate07,
	    &Scene_D2::frameUpdate08, &Scene_D2::frameUpdate09, &Scene_D2::frameUpdate10, &Scene_D2::frameUpdate11,
	    &Scene_D2::frameUpdate12};
	// An index outside 0 to kProcs - 1 is fatal instead of reading past the table.
	if (state.frameProc < 0 || state.frameProc >= kProcs)
		error("%s(): Invalid call to frame proc %d", "operator()", state.frameProc);
	(this->*kProcTable[state.frameProc])(state);
}

// Every script run starts from a graphics reset, so entries don't inherit the previous screen's
// state.
void Scene_D2::script(int entry) {
	GraphicsEngine *gfx = _engine->gfx();
	gfx->reset(4);
	gfx->runScript(_module->getGfxData(), entry);
}

void Scene_D2::palette(uint32 address) {
	_engine->gfx()->enqueuePaletteEvent(_module->getPtr((int)address));
}

void Scene_D2::drawList(uint32 table, int index) {
	_engine->gfx()->enqueueDrawCommands(_module->getPtr((int)table).getDataFromTable(index));
}

// Pre-decrement: a countdown set to N finishes on the Nth call.
bool Scene_D2::countDown(GameState &state) {
	return --state.countdown == 0;
}

// Callers that need a later step of the new procedure set procStep after calling this, as
// frameUpdate10 does.
void Scene_D2::goTo(GameState &state, int proc) {
	state.frameProc = (int16)proc;
	state.procStep = 0;
}

// Step 0 sends the mono or stereo command to both sound engines. Step 1 jumps to the title track
// when the first run is done, else runs script 1. Step 2 waits for Start while up or down flips
// the choice, and the last step waits out a 10-frame fade.
void Scene_D2::frameUpdate00(GameState &state) {
	SoundEngine *snd = _engine->sound();
	GraphicsEngine *gfx = _engine->gfx();
	switch (state.procStep) {
	case 0:
		snd->fmSendCommand(state.config.disableStereo ? 0xF3 : 0xF4, 0, 0);
		snd->pcmSendCommand(state.config.disableStereo ? 0xFC : 0xFD, -1);
		state.procStep = 1;
		break;
	case 1:
		if (state.config.firstRunDone) {
			goTo(state, kTitleTrack);
		} else {
			script(1);
			state.procStep = 2;
		}
		break;
	case 2:
		if (state.input.pressed & (kUp | kDown)) {
			gfx->clearAnimParameterFlags(16, 13, kShowSelected);
			// Two options only, so any up or down press flips between 0 and 1.
			_choice ^= 1;
		}
		if (state.input.pressed & kPadStart) {
			state.countdown = 10;
			palette(MemMapping::MEM_PALDATA_12);
			state.procStep = 3;
		}
		break;
	default:
		if (!countDown(state))
			break;
		// Only choice 1 writes _choiceValue into firstRunDone; choice 0 leaves the setting as it
		// was.
		if (_choice)
			state.config.firstRunDone = _choiceValue;
		goTo(state, kTitleTrack);
		break;
	}
}

// Step 0 starts CD track 2; the scene moves on once the track reports playing.
void Scene_D2::frameUpdate01(GameState &state) {
	SoundEngine *snd = _engine->sound();
	if (state.procStep == 0) {
		snd->cdaPlay(2);
		state.procStep = 1;
	} else if (snd->cdaIsPlaying()) {
		goTo(state, kBuildUp);
	}
}

// The build-up chain: script 0 with transition 1, then 24 frames, transition 7, 4 frames, palette
// 10, and 86 frames before kFirstRun.
void Scene_D2::frameUpdate02(GameState &state) {
	GraphicsEngine *gfx = _engine->gfx();
	gfx->reset(4);
	gfx->transitionCommand(1);
	gfx->setScrollStep(5, 0x100);
	gfx->runScript(_module->getGfxData(), 0);
	state.countdown = 24;
	goTo(state, kBuildUp2);
}

void Scene_D2::frameUpdate03(GameState &state) {
	if (!countDown(state))
		return;
	_engine->gfx()->transitionCommand(7);
	state.countdown = 4;
	goTo(state, kBuildUp3);
}

void Scene_D2::frameUpdate04(GameState &state) {
	if (!countDown(state))
		return;
	palette(MemMapping::MEM_PALDATA_10);
	state.countdown = 86;
	goTo(state, kBuildUp4);
}

void Scene_D2::frameUpdate05(GameState &state) {
	if (countDown(state))
		goTo(state, kFirstRun);
}

void Scene_D2::notice(GameState &state, int firstStep, bool done, int next, int entry) {
	// The step is relative, so the notice can follow a caller's own steps: frameUpdate08 passes 1,
	// so its procStep 1 is notice step 0, and once procStep passes 2 neither branch runs and the
	// notice stays shown.
	const int step = state.procStep - firstStep;
	if (step == 0) {
		if (done) {
			goTo(state, next);
		} else {
			palette(MemMapping::MEM_PALDATA_11);
			state.countdown = 17;
			state.procStep++;
		}
	} else if (step == 1 && countDown(state)) {
		script(entry);
		state.procStep++;
	}
}

// First-run notice: skipped once the first run is done, else shows script entry 2 and holds.
void Scene_D2::frameUpdate06(GameState &state) {
	notice(state, 0, state.config.firstRunDone, kSaves, 2);
}

// One idle frame, then the title menu when any save slot is used, else the no-save notice.
void Scene_D2::frameUpdate07(GameState &state) {
	if (state.procStep == 0)
		state.procStep = 1;
	else
		goTo(state, state.saveInfo.usedSlots ? kTitleMenu : kNoSaveNotice);
}

// Step 0 is a one-frame wait, so the notice's own steps start at 1.
void Scene_D2::frameUpdate08(GameState &state) {
	if (state.procStep == 0)
		state.procStep = 1;
	else
		notice(state, 1, state.config.noSaveNoticeDone, kTitleMenu, 3);
}

// Step 0 sets up the menu; step 1 (with saves) lets Start open the load menu or options; step 2
// (no saves) lets Start lead only to options. Both confirm paths break to the shared exit at the
// end.
void Scene_D2::frameUpdate09(GameState &state) {
	GraphicsEngine *gfx = _engine->gfx();
	const uint16 pressed = state.input.pressed;
	const bool saves = state.saveInfo.usedSlots != 0;
	switch (state.procStep) {
	case 0:
		gfx->transitionCommand(0xFF);
		// With saves the menu object is 17 and step 1; without, object 16 and step 2.
		gfx->clearAnimParameterFlags(saves ? 17 : 16, 13, kShowSelected);
		state.procStep = saves ? 1 : 2;
		return;
	case 1:
		if (pressed & (kUp | kDown))
			gfx->clearAnimParameterFlags(17, 13, kShowSelected);
		if (!(pressed & kPadStart))
			return;
		gfx->setAnimParameter(17, 13, 3);
		state.loadRequested = 1;
		// A value of 3 in parameter 16 of object 17 goes to options with no load requested; any
		// other value opens the load menu.
		if (gfx->getAnimParameter(17, 16) == 3) {
			state.loadRequested = 0;
			goTo(state, kOptions);
		} else {
			goTo(state, kLoadMenu);
		}
		break;
	default:
		if (!(pressed & kPadStart))
			return;
		goTo(state, kOptions);
		break;
	}
	// Shared exit of both confirm paths: a sound command, parameter 13 set to 3 on both menu
	// objects, and the options cursor reset to row 0.
	_engine->sound()->fmSendCommand(0x38, 0, 2);
	gfx->setAnimParameter(16, 13, 3);
	gfx->setAnimParameter(17, 13, 3);
	_menuRow = 0;
}

uint16 Scene_D2::nextUsedSlot(uint16 usedSlots, int step) const {
	uint16 cursor = _slotCursor;
	// Four tries reach every slot; with none used the cursor stays.
	for (int tries = 0; tries < 4; tries++) {
		// Masking with 3 wraps: from slot 0 a step of -1 gives 3. Example: usedSlots 0b0101,
		// cursor 0, step +1 tries 1 (empty), then 2 (used) and returns 2.
		cursor = (uint16)((cursor + step) & 3);
		if (usedSlots & (1 << cursor))
			return cursor;
	}
	return _slotCursor;
}

// Step 0 uses countdown as the list index, drawing slide-in lists 0 to 20 and refreshing the slot
// dialog at index 3, then handles the slot cursor. Step 1 slides out over 20 frames. A confirm
// goes on to options; a cancel draws the closing list, waits 2 frames in step 2 and returns to the
// title menu.
void Scene_D2::frameUpdate10(GameState &state) {
	GraphicsEngine *gfx = _engine->gfx();
	// countdown doubles as the list index here, so it must be 0 on entry for the slide-in to start
	// at list 0.
	uint16 &i = state.countdown;
	const uint16 pressed = state.input.pressed;
	switch (state.procStep) {
	case 0: {
		if (i != 21) {
			if (i == 3)
				gfx->updateSaveLoadDialog(state.saveInfo);
			drawList(kLoadMenuIn, i);
			// Index 0 has no companion list.
			if (i)
				drawList(kLoadMenuInExtra, i);
			i++;
			return;
		}
		gfx->clearAnimParameterFlags(24, 13, 0xFF);
		gfx->clearAnimParameterFlags(25, 13, 0xFF);
		const uint16 used = state.saveInfo.usedSlots;
		// The cursor never rests on an empty slot: it starts on the first used one.
		if (!(used & (1 << _slotCursor)))
			_slotCursor = nextUsedSlot(used, 1);
		if (const int step = vertical(pressed))
			_slotCursor = nextUsedSlot(used, step);
		gfx->setAnimParameter(24, 16, _slotCursor * 4);
		gfx->setAnimParameter(25, 16, _slotCursor * 4);
		if (pressed & kPadStart) {
			_engine->sound()->fmSendCommand(0x38, 0, 2);
			// Slots are stored 1-based: cursor 2 gives loadSlot 3.
			state.loadSlot = (int16)(_slotCursor + 1);
			_cancelled = 0;
		} else if (pressed & kCancel) {
			_cancelled = 1;
		} else {
			return;
		}
		gfx->setAnimParameter(24, 13, 3);
		gfx->setAnimParameter(25, 13, 3);
		// Resets the index so the slide-out starts at list 0.
		i = 0;
		state.procStep = 1;
		return;
	}
	case 1:
		if (i < 20) {
			drawList(kLoadMenuOut, i);
			i++;
			return;
		}
		if (!_cancelled) {
			// The options menu needs countdown at 0 to start its own slide-in.
			i = 0;
			goTo(state, kOptions);
			return;
		}
		i = 2;
		state.procStep = 2;
		// The cancel path draws one list straight from its address rather than from an offset
		// table.
		gfx->enqueueDrawCommands(_module->getPtr((int)kLoadMenuCancelled));
		return;
	default:
		if (!countDown(state))
			return;
		// goTo resets the step to 0; setting it to 1 afterwards resumes the title menu's input
		// handling without redoing its step-0 setup, with object 17 put back to its starting
		// values.
		goTo(state, kTitleMenu);
		state.procStep = 1;
		gfx->setAnimParameter(17, 13, 1);
		gfx->setAnimParameter(17, 16, 0);
		return;
	}
}

// Step 0 is the options menu itself; steps 1 and up belong to calibration, which hands back step 0
// when it ends.
void Scene_D2::frameUpdate11(GameState &state) {
	if (state.procStep == 0)
		optionsMenu(state);
	else
		calibration(state);
}

// Slides in over indices 0 to 23, then each frame moves the cursor, applies left and right to the
// current row, sets the frames of objects 32 to 36, and on Start or an action button opens
// calibration or leaves after a 10-frame fade.
void Scene_D2::optionsMenu(GameState &state) {
	GraphicsEngine *gfx = _engine->gfx();
	SoundEngine *snd = _engine->sound();
	Config &config = state.config;
	uint16 &i = state.countdown;
	const uint16 pressed = state.input.pressed;
	if (i <= 23) {
		drawList(kOptionsIn, i);
		if (i)
			drawList(kOptionsInExtra, i);
		i++;
		return;
	}
	for (uint8 obj = 32; obj <= 36; obj++)
		gfx->clearAnimParameterFlags(obj, 13, 0xFF);
	// Light-gun usage cannot stay on while the light-gun option is off.
	if (!config.lightGunOption)
		config.lightGunUsage = 0;

	const int step = vertical(pressed);
	// Adding kOptionRows keeps the sum non-negative: moving up from row 0 gives (0 - 1 + 5) % 5 =
	// 4.
	int row = (_menuRow + step + kOptionRows) % kOptionRows;
	// Calibration is skipped while usage is off: down from row 2 lands on 4, up from row 4 lands
	// on 2.
	if (step && row == kCalibrationRow && !config.lightGunUsage)
		row = step < 0 ? kCalibrationRow - 1 : kLeaveRow;
	// Without the light-gun option the cursor cannot rest on calibration even when it did not
	// move.
	if (row == kCalibrationRow && !config.lightGunOption) {
		config.lightGunUsage = 0;
		row = kLeaveRow;
	}
	_menuRow = (uint16)row;

	const bool sideways = pressed & (kLeft | kRight);
	if (row == 0 && sideways && config.lightGunOption)
		config.lightGunUsage ^= 1;
	if (row == 1) {
		const int change = ((pressed & kRight) ? 1 : 0) - ((pressed & kLeft) ? 1 : 0);
		// Cycles through five settings both ways, and left with right cancels out; the second
		// modulo fixes a negative remainder: 0 with left gives ((-1) % 5 + 5) % 5 = 4.
		config.controllerConf = (int16)(((config.controllerConf + change) % 5 + 5) % 5);
	}
	if (row == 2 && sideways)
		config.disableStereo ^= 1;

	// The current row's values use the first frames and the other rows add an offset (2 values, or
	// 6 for the controller). Example: stereo disabled gives 2 * (1 + 0) = 2 on row 2 and 2 * (1 +
	// 2) = 6 elsewhere.
	gfx->setAnimParameter(32, 16, row * 4);
	gfx->setAnimParameter(33, 16, 2 * (config.lightGunUsage + (row == 0 ? 0 : 2)));
	gfx->setAnimParameter(36, 16, 2 * config.lightGunUsage);
	gfx->setAnimParameter(34, 16, 2 * (config.controllerConf + (row == 1 ? 0 : 6)));
	gfx->setAnimParameter(35, 16, 2 * (config.disableStereo + (row == 2 ? 0 : 2)));

	const bool start = pressed & kPadStart;
	const bool action = pressed & kAction;
	// On the calibration row Start or an action button opens calibration; on any other row Start
	// leaves, while an action button leaves only from the leave row.
	if (row == kCalibrationRow && (start || action)) {
		snd->pcmSendCommand(0x3A, -1);
		palette(MemMapping::MEM_PALDATA_12);
		i = 10;
		state.procStep = 1;
	} else if (start || (action && row == kLeaveRow)) {
		snd->pcmSendCommand(0x38, -1);
		palette(MemMapping::MEM_PALDATA_12);
		i = 10;
		goTo(state, kLeave);
	}
}

// Step 1 waits out the fade and runs script 7; step 2 enables the light gun and resets objects 16
// to 19; step 3 runs the sub-states kept in countdown; step 4 waits out the closing fade, runs
// script 8 and returns to the options menu at step 0.
void Scene_D2::calibration(GameState &state) {
	GraphicsEngine *gfx = _engine->gfx();
	SoundEngine *snd = _engine->sound();
	uint16 &i = state.countdown;
	const uint16 pressed = state.input.pressed;
	// Parameters 19 and 22 are set together: updateAnimBlink reads 19 as the blink switch and 22
	// as the shown phase.
	auto blink = [gfx](uint8 obj, int on) {
		gfx->setAnimParameter(obj, 19, on);
		gfx->setAnimParameter(obj, 22, on);
	};
	// Starts the 10-frame countdown that step 4 waits out.
	auto finish = [&] {
		i = 10;
		palette(MemMapping::MEM_PALDATA_12);
		state.procStep = 4;
	};
	switch (state.procStep) {
	case 1:
		if (countDown(state)) {
			script(7);
			state.procStep = 2;
		}
		return;
	case 2:
		i = 0;
		_engine->enableLightGun(true);
		_frameCounter = 0;
		gfx->setAnimParameter(16, 13, 3);
		for (uint8 obj = 16; obj <= 19; obj++)
			gfx->setAnimParameter(obj, 16, 0);
		for (uint8 obj = 16; obj <= 18; obj++)
			blink(obj, 0);
		state.procStep = 3;
		return;
	case 3:
		break;
	default:
		if (countDown(state)) {
			script(8);
			state.procStep = 0;
		}
		return;
	}

	// Start ends calibration from any sub-state and turns the light gun off.
	if (pressed & kPadStart) {
		finish();
		_engine->enableLightGun(false);
		return;
	}
	updateAnimBlink();
	// Sub-states: 0 starts object 18 blinking, 1 waits for the trigger, 2 calibrates and places
	// object 16, 3 waits for the trigger (move the marker) or the button (accept), 4 places object
	// 16 at the gun position, and 5 counts 180 frames before finishing.
	switch (i) {
	case 0:
		blink(18, 1);
		i = 1;
		break;
	case 1:
		if (pressed & kPadLightGunTrigger) {
			snd->pcmSendCommand(0x39, -1);
			blink(18, 0);
			blink(19, 1);
			i = 2;
		}
		break;
	case 2:
		_engine->calibrateLightGun(state);
		gfx->setAnimParameter(16, 13, 1);
		gfx->setAnimParameter(16, 3, 0x75);
		gfx->setAnimParameter(16, 4, 0x5D);
		i = 3;
		break;
	case 3:
		if (pressed & kPadLightGunButton) {
			blink(17, 1);
			blink(19, 0);
			_engine->enableLightGun(false);
			i = 5;
			snd->fmSendCommand(0x1D, 0, 2);
		} else if (pressed & kPadLightGunTrigger) {
			snd->pcmSendCommand(0x39, -1);
			i = 4;
		}
		break;
	case 4:
		// The starting position 0x75, 0x5D from sub-state 2 is what a gun reading of (128, 128)
		// gives: 128 - 11 = 117 and 128 - 35 = 93.
		gfx->setAnimParameter(16, 3, state.input.lightGunX - 11);
		gfx->setAnimParameter(16, 4, state.input.lightGunY - 35);
		i = 3;
		break;
	default:
		if (++_frameCounter > 179)
			finish();
		break;
	}
}

// After the fade, sets result 1 and returns to procedure 0, so a later call starts again at the
// sound-mode step.
void Scene_D2::frameUpdate12(GameState &state) {
	if (!countDown(state))
		return;
	state.modResult = 1;
	goTo(state, 0);
	_engine->gfx()->reset(4);
}

void Scene_D2::updateAnimBlink() {
	GraphicsEngine *gfx = _engine->gfx();
	for (uint8 obj = 17; obj <= 19; obj++) {
		// Parameter 13 follows the phase in 22: 1 when set, 3 when clear.
		gfx->setAnimParameter(obj, 13, gfx->getAnimParameter(obj, 22) ? 1 : 3);
		if (!gfx->getAnimParameter(obj, 19))
			continue;
		int t = gfx->getAnimParameter(obj, 20) + 1;
		// The phase flips every 16 calls; on the sixth flip blinking stops and the phase stays
		// where it landed.
		if (t > 15) {
			gfx->setAnimParameter(obj, 22, !gfx->getAnimParameter(obj, 22));
			const int toggles = gfx->getAnimParameter(obj, 21) + 1;
			gfx->setAnimParameter(obj, 21, toggles);
			if (toggles > 5)
				gfx->setAnimParameter(obj, 19, 0);
			t = 0;
		}
		gfx->setAnimParameter(obj, 20, t);
	}
}

} // namespace Glimmark
