/*
 * Plays three CD-timed sequences, each a list of steps built here and run by one CdTimedScene: two
 * openings that Start can skip, and a closing that cannot be skipped. On each frame, operator()
 * takes state.frameProc as the step index, waits until the CD time reaches that step's start time
 * from the module's table, runs the step through runStep, then moves to the next step. A step that
 * waits for a track, a countdown or Start steps frameProc back so it runs again next frame.
 * frameProc -1 first starts the first track and waits until it plays.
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

using Step = CdTimedScene::Step;

// Each helper fills a Step as {op, arg, value, address}. Which fields are used depends on the op:
// see runStep.
constexpr Step script(int16 entry) {
	return {CdTimedScene::kScript, entry, 0, nullptr};
}
constexpr Step palette(const uint32 *address) {
	return {CdTimedScene::kPalette, 0, 0, address};
}
constexpr Step op(CdTimedScene::Op o, int16 arg = 0, int16 value = 0, const uint32 *address = nullptr) {
	return {o, arg, value, address};
}

/** Each start time is a 6-byte record; its last two bytes are not read. */
const int kTimeRecord = 6;

// This list has 35 steps (13, then 9 pairs, then 4), so the module's table must hold 35 time
// records.
std::vector<Step> openingD0() {
	const uint32 *p40 = &MemMapping::MEM_PALDATA_40;
	const uint32 *p42 = &MemMapping::MEM_PALDATA_42;
	std::vector<Step> steps = {script(0),
	                           palette(p40),
	                           op(CdTimedScene::kIdle),
	                           op(CdTimedScene::kPlayTrack, 4),
	                           op(CdTimedScene::kAwaitTrack),
	                           script(1),
	                           palette(p40),
	                           script(2),
	                           palette(p42),
	                           op(CdTimedScene::kVar9Script, 3, 0xFF),
	                           palette(&MemMapping::MEM_PALDATA_41),
	                           op(CdTimedScene::kVar9Script, 4, 1),
	                           script(5)};
	// Fades and pictures take turns.
	for (int16 entry = 6; entry <= 14; entry++) {
		steps.push_back(palette(p42));
		steps.push_back(script(entry));
	}
	steps.push_back(script(15));
	steps.push_back(op(CdTimedScene::kObject16Display));
	steps.push_back(palette(p40));
	steps.push_back(op(CdTimedScene::kEndReset));
	return steps;
}

// This list has 29 steps (5, then 5 transitions, 6 pairs, 3 pairs and 1), so 29 time records are
// read.
std::vector<Step> openingD1() {
	const uint32 *p30 = &MemMapping::MEM_PALDATA_30;
	const uint32 *p31 = &MemMapping::MEM_PALDATA_31;
	std::vector<Step> steps = {script(0), palette(p31), script(1), palette(p31),
	                           op(CdTimedScene::kScriptScroll, 2, 0x110)};
	for (int16 command = 8; command <= 12; command++)
		steps.push_back(op(CdTimedScene::kTransition, command));
	for (int16 entry = 3; entry <= 8; entry++) {
		steps.push_back(palette(p31));
		steps.push_back(script(entry));
	}
	for (int16 entry = 9; entry <= 11; entry++) {
		steps.push_back(palette(p30));
		steps.push_back(script(entry));
	}
	steps.push_back(op(CdTimedScene::kEndReset));
	return steps;
}

// This list has 28 steps. Index 17 waits for the track to end, 18 to 24 are the countdowns and the
// second track, 25 waits for Start and 27 ends the scene.
std::vector<Step> closingY16() {
	const uint32 *p20 = &MemMapping::MEM_PALDATA_20;
	std::vector<Step> steps = {script(0)};
	for (int16 entry = 1; entry <= 6; entry++) {
		steps.push_back(palette(&MemMapping::MEM_PALDATA_23));
		steps.push_back(script(entry));
	}
	const Step rest[] = {palette(&MemMapping::MEM_PALDATA_21),
	                     script(7),
	                     palette(&MemMapping::MEM_PALDATA_22),
	                     script(8),
	                     op(CdTimedScene::kAwaitTrackEnd),
	                     op(CdTimedScene::kCountdownFade, 0, 64, p20),
	                     op(CdTimedScene::kWaitCountdown),
	                     op(CdTimedScene::kPlayTrack, 2),
	                     op(CdTimedScene::kAwaitTrack, 0, 24),
	                     op(CdTimedScene::kWaitCountdown),
	                     op(CdTimedScene::kCountdownScript, 9, 300),
	                     op(CdTimedScene::kWaitCountdown),
	                     op(CdTimedScene::kAwaitStart, 0, 64, p20),
	                     op(CdTimedScene::kWaitCountdown),
	                     op(CdTimedScene::kEnd)};
	steps.insert(steps.end(), std::begin(rest), std::end(rest));
	return steps;
}

/** The procedure after the wait for Start, where the closing goes on when the game was saved. */
const int16 kClosingAfterSave = 24;
// The countdown set when the closing's track ends, which kCountdownFade then counts down one frame
// at a time.
const uint16 kClosingFrames = 300;

} // namespace

SceneHandler *createSceneHandler_D0(GlimmarkEngine *engine, SceneModule *module, FIO *) {
	return new CdTimedScene(engine, module, MemMapping::MEM_TIMERDATA_02, openingD0(), 5, true);
}

SceneHandler *createSceneHandler_D1(GlimmarkEngine *engine, SceneModule *module, FIO *) {
	return new CdTimedScene(engine, module, MemMapping::MEM_TIMERDATA_01, openingD1(), 3, true);
}

SceneHandler *createSceneHandler_Y16(GlimmarkEngine *engine, SceneModule *module, FIO *) {
	return new CdTimedScene(engine, module, MemMapping::MEM_TIMERDATA_00, closingY16(), 19, false);
}

CdTimedScene::CdTimedScene(GlimmarkEngine *engine, SceneModule *module, uint32 timesAddress,
                           const std::vector<Step> &steps, int firstTrack, bool skippable)
	: _engine(engine), _module(module), _steps(steps), _firstTrack(firstTrack), _skippable(skippable) {
	// Step i's start time is the first four bytes of the record at i * 6, so steps and records
	// pair up by index.
	const ResourcePointer times = _module->getPtr((int)timesAddress);
	for (size_t i = 0; i < _steps.size(); i++)
		_startTimes.push_back((times + (int)(i * kTimeRecord)).readUINT32());
}

void CdTimedScene::operator()(GameState &state) {
	SoundEngine *snd = _engine->sound();
	// Start-up: the first frame plays the first track, and later frames wait until it reports
	// playing before step 0 begins.
	if (state.frameProc == -1) {
		if (!state.procStep) {
			snd->cdaPlay(_firstTrack);
			state.procStep++;
		} else if (snd->cdaIsPlaying()) {
			state.frameProc = state.procStep = 0;
		}
		return;
	}
	const int proc = state.frameProc;
	if (proc < 0 || proc >= (int)_steps.size())
		error("%s(): Invalid call to frame proc %d", "operator()", proc);
	// A step whose time has not come does nothing. Only while waiting here can Start skip the
	// scene, setting modResult to -1.
	if (snd->cdaGetTime() < _startTimes[(size_t)proc]) {
		if (_skippable && (state.input.pressed & kPadStart)) {
			state.modResult = -1;
			state.frameProc = 0;
		}
		return;
	}
	runStep(state, _steps[(size_t)proc]);
	state.frameProc++;
}

// The graphics are reset before each script, so every picture starts from the same state.
void CdTimedScene::script(int entry) {
	GraphicsEngine *gfx = _engine->gfx();
	gfx->reset(4);
	gfx->runScript(_module->getGfxData(), entry);
}

void CdTimedScene::palette(const uint32 *address) {
	// The address holds a module offset, which getPtr turns into the palette data queued for the
	// graphics engine.
	_engine->gfx()->enqueuePaletteEvent(_module->getPtr((int)*address));
}

void CdTimedScene::runStep(GameState &state, const Step &step) {
	GraphicsEngine *gfx = _engine->gfx();
	SoundEngine *snd = _engine->sound();
	// A procedure that repeats takes back the dispatcher's step on.
	auto repeat = [&state] { state.frameProc--; };
	auto end = [&state] {
		state.modResult = 1;
		state.frameProc = 0;
	};
	switch (step.op) {
	case kIdle:
		break;
	case kScript:
		script(step.arg);
		break;
	case kPalette:
		palette(step.address);
		break;
	case kPlayTrack:
		snd->cdaPlay(step.arg);
		break;
	case kAwaitTrack:
		// Waits until the track reports playing, then sets a countdown when the step has a value;
		// the closing sets 24 frames.
		if (!snd->cdaIsPlaying()) {
			repeat();
		} else {
			state.procStep = 0;
			if (step.value)
				state.countdown = (uint16)step.value;
		}
		break;
	case kVar9Script:
		gfx->setVar(9, (uint8)step.value);
		script(step.arg);
		break;
	case kObject16Display:
		gfx->setAnimParameter(16, 13, 1);
		break;
	case kScriptScroll:
		script(step.arg);
		gfx->setScrollStep(5, step.value);
		gfx->transitionCommand(1);
		break;
	case kTransition:
		gfx->transitionCommand(step.arg);
		break;
	case kAwaitTrackEnd:
		if (snd->cdaIsPlaying()) {
			repeat();
		} else {
			state.countdown = kClosingFrames;
			// With a save on record, frameProc becomes 24 and the caller's increment makes it 25,
			// so the closing goes straight to the wait for Start.
			if (state.saveCount)
				state.frameProc = kClosingAfterSave;
		}
		break;
	case kCountdownFade:
		// Counts down from 300 one frame at a time; at zero it sets up the next 64-frame wait and
		// starts the fade.
		if (--state.countdown) {
			repeat();
		} else {
			state.countdown = (uint16)step.value;
			palette(step.address);
		}
		break;
	case kWaitCountdown:
		if (--state.countdown)
			repeat();
		break;
	case kCountdownScript:
		// Sets the countdown for the following kWaitCountdown step, which is 300 frames in the
		// closing.
		state.countdown = (uint16)step.value;
		script(step.arg);
		break;
	case kAwaitStart:
		if (!(state.input.pressed & kPadStart)) {
			repeat();
		} else {
			state.countdown = (uint16)step.value;
			palette(step.address);
		}
		break;
	case kEnd:
		end();
		break;
	case kEndReset:
		end();
		gfx->reset(4);
		break;
	}
}

} // namespace Glimmark
