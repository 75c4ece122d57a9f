// The two loaded script programs and the status machine that steps their
// scripts, one instruction a frame unless a script asks to run on.

#include "brimlock.h"

#include "common/debug.h"
#include "common/textconsole.h"

#include "resources/basic_resources.h"
#include "resources/resource_manager.h"
#include "script/script_opcodes.h"
#include "sound/audio_slots.h"
#include "sound/talkie.h"

namespace Brimlock {

namespace {

// The resource type a program's code is loaded as: program 0 holds the scene scripts and program 1
// the module scripts.
const int16 kSceneProgramResourceType = 10;
const int16 kModuleProgramResourceType = 0;
/** Instructions one script may run on within a frame, or an init script in all, before it is taken as looping. */
const int kMaxStepsPerRun = 10000;
/** The work (opcodes and string bytes) one program may do in one frame, and an init script in its run. */
const uint32 kMaxWorkPerFrame = 20000;
// An init script runs entirely inside one runInitScript call, so it is given ten times the work
// budget of one frame.
const uint32 kMaxWorkPerInitRun = 200000;

} // namespace

// Only forgets the cache slots. Nothing is unloaded, and the scripts keep their state.
void BrimlockEngine::clearScriptPrograms() {
	for (ScriptProgram &program : _scriptPrograms)
		program.resourceCacheSlot = -1;
}

// The cache slot is forgotten without being unloaded, so a loaded resource must be unloaded
// through unloadScriptProgram first. Every script is left stopped with no code. lastScriptIndex
// and scriptResource are kept until the next load.
void BrimlockEngine::clearScriptProgram(int16 program) {
	ScriptProgram &p = _scriptPrograms[program];
	p.resourceCacheSlot = -1;
	for (Script &script : p.scripts) {
		script.status = kScriptStopped;
		script.ip = script.codeStart = 0;
		script.code = nullptr;
		script.soundIndex = script.actorIndex = script.waitActorIndex = -1;
	}
}

// The program's scripts are the resource's entries, so a resource with 12 entries gives
// lastScriptIndex 11, and one with none gives -1, which leaves no valid script. More than
// kScriptsPerProgram entries is fatal, because the scripts array has a fixed size.
void BrimlockEngine::loadScriptProgram(const Common::String &pakName, int16 pakSlot, int16 program) {
	ScriptProgram &p = _scriptPrograms[program];
	const int16 type = program == 0 ? kSceneProgramResourceType : kModuleProgramResourceType;
	p.resourceCacheSlot = _resourceManager->load<ScriptResource>(pakName, pakSlot, type);
	p.scriptResource = _resourceManager->get<ScriptResource>(p.resourceCacheSlot);
	const uint count = p.scriptResource->getCount();
	if (count > (uint)kScriptsPerProgram)
		error("BrimlockEngine::loadScriptProgram() %s slot %d has %u scripts, more than %d", pakName.c_str(), pakSlot,
		      count, kScriptsPerProgram);
	p.lastScriptIndex = (int16)count - 1;
}

// Unloading a program that holds nothing, or unloading it a second time, does nothing.
void BrimlockEngine::unloadScriptProgram(int16 program) {
	ScriptProgram &p = _scriptPrograms[program];
	if (p.resourceCacheSlot == -1)
		return;
	_resourceManager->unload(p.resourceCacheSlot);
	p.resourceCacheSlot = -1;
}

// A script is valid only while its program is loaded and its index lies between 0 and the loaded
// count less one.
bool BrimlockEngine::isScriptIndexValid(int16 program, int16 script) const {
	if (program < 0 || program >= kScriptProgramCount)
		return false;
	const ScriptProgram &p = _scriptPrograms[program];
	return p.resourceCacheSlot != -1 && p.scriptResource && script >= 0 && script <= p.lastScriptIndex;
}

// Starting a script that already runs restarts it from its first instruction with every wait
// cleared. An invalid index only logs a warning.
void BrimlockEngine::startScript(int16 program, int16 script) {
	if (!isScriptIndexValid(program, script)) {
		warning("BrimlockEngine::startScript() script %d of program %d does not exist", script, program);
		return;
	}
	const ScriptProgram &p = _scriptPrograms[program];
	_scriptPrograms[program].scripts[script].start(p.scriptResource, p.scriptResource->_scriptOffsets[script]);
}

void BrimlockEngine::startLocalScript(int16 script) {
	startScript(_curScriptProgramIndex, script);
}

// The screen text is released only when the script waits on it. The script's sound is stopped, and
// a walk the script waited for is cut off.
void BrimlockEngine::stopOneScript(Script &script) {
	if (script.status == kScriptWaitScreenText) {
		unloadScreenText(script.screenTextIndex);
		script.screenTextIndex = -1;
	}
	script.status = kScriptStopped;
	script.ip = script.codeStart = 0;
	script.code = nullptr;
	if (script.soundIndex != -1) {
		if (_soundSlots)
			_soundSlots->stopSound(script.soundIndex);
		script.soundIndex = -1;
	}
	// The waited actor's walk ends with the script.
	if (isActorInUse(script.waitActorIndex) && _actors[script.waitActorIndex].pathLength > 0)
		resetActorPathWalk(script.waitActorIndex);
	script.waitActorIndex = -1;
}

// Stops only the scripts the loaded program has, capped at the array size, and drops any lip-sync
// link to them.
void BrimlockEngine::stopScriptProgram(int16 program) {
	debug(1, "BrimlockEngine::stopScriptProgram(%d)", program);
	ScriptProgram &p = _scriptPrograms[program];
	for (int16 i = 0; i <= p.lastScriptIndex && i < kScriptsPerProgram; i++)
		stopOneScript(p.scripts[i]);
	if (_talkie)
		_talkie->_lipSyncScriptIndex = -1;
}

// The index is checked against the array size only, not against the program's count.
void BrimlockEngine::stopLocalScript(int16 script) {
	debug(1, "stopLocalScript(%d)", script);
	if (script < 0 || script >= kScriptsPerProgram) {
		warning("BrimlockEngine::stopLocalScript() script %d is outside the program", script);
		return;
	}
	stopOneScript(_scriptPrograms[_curScriptProgramIndex].scripts[script]);
	// The zone action whose script is the one running (not necessarily the one stopped) ends.
	if (_queuedZoneAction.scriptIndex == _curScriptIndex) {
		_queuedZoneAction.state = 0;
		_queuedZoneAction.sourceActionIndex = -1;
		_queuedZoneAction.scriptIndex = -1;
		_mainActorFacesPointer = true;
	}
	debug(1, "stopLocalScript(%d) OK", script);
}

// No input counts while a fade runs. Otherwise bits 0 and 1 of the button state, or the click key,
// count.
bool BrimlockEngine::waitForInput() const {
	if (isFadeRunning())
		return false;
	return (_buttons & 3) != 0 || clickKeyButton(_keyHostCode) != 0;
}

// Performs one step of _curScript: a running script executes one instruction, and a waiting script
// checks its wait once. The opcode is the low byte of the instruction word.
void BrimlockEngine::runCurrentScript() {
	Script &s = *_curScript;
	switch (s.status) {
	case kScriptRunning: {
		const uint8 opcode = (uint8)s.readInt16();
		_scriptOpcodes->execOpcode(&s, opcode);
		// When the leave script's own instruction stops it, the rest of its program stops too, and
		// the run-on loop ends.
		if (_curScriptIndex == _leaveSceneScriptIndex && _curScriptProgramIndex == _leaveSceneScriptProgram &&
		    s.status == kScriptStopped) {
			stopScriptProgram(_leaveSceneScriptProgram);
			_scriptContinueFlag = 0;
		}
		break;
	}
	case kScriptSleeping:
		// Counts down in frame ticks. With a counter of 50 and 16 ticks a frame it goes 34, 18, 2,
		// -14, so the script runs again on the fourth frame.
		s.sleepCounter -= _frameTicks;
		if (s.sleepCounter <= 0)
			s.status = kScriptRunning;
		break;
	// Two scripts meet when each waits to sync with the other. If script 2 waits for 5 and 5 waits
	// for 2, the one checked second marks both synced, and each goes on at its next step. An
	// out-of-range partner leaves the script waiting.
	case kScriptWaitSync: {
		if (s.syncScriptNumber < 0 || s.syncScriptNumber >= kScriptsPerProgram)
			break;
		Script &partner = _scriptPrograms[_curScriptProgramIndex].scripts[s.syncScriptNumber];
		if (partner.status == kScriptWaitSync && partner.syncScriptNumber == _curScriptIndex)
			partner.status = s.status = kScriptSynced;
		break;
	}
	case kScriptSynced:
		s.status = kScriptRunning;
		// The partner is reset to 0, not -1.
		s.syncScriptNumber = 0;
		break;
	case kScriptWaitSound:
		// With no sound slots the sound counts as ended.
		if (!_soundSlots || !_soundSlots->isSoundPlaying(s.soundIndex)) {
			s.status = kScriptRunning;
			s.soundIndex = -1;
		}
		break;
	case kScriptWaitActorIdle:
	case kScriptWaitAltAnimation: {
		if (isActorBusy(s.waitActorIndex))
			break;
		// The script that lip-syncs goes on in the same step.
		const bool runOn = s.status == kScriptWaitActorIdle && _talkie && _curScriptIndex == _talkie->_lipSyncScriptIndex;
		s.status = kScriptRunning;
		s.waitActorIndex = -1;
		if (runOn)
			runCurrentScript();
		break;
	}
	case kScriptWaitWalk:
		if (isActorInUse(s.waitActorIndex) && _actors[s.waitActorIndex].pathLength != 0)
			break;
		s.status = kScriptRunning;
		s.waitActorIndex = -1;
		break;
	case kScriptWaitZone: {
		// A missing actor ends the wait. Otherwise the wait ends once the actor's
		// inside-or-outside state for the zone matches the flag, and the script runs on in the
		// same step.
		if (isActorInUse(s.waitActorIndex)) {
			const ActorSprite &sprite = _actorSprites[s.waitActorIndex];
			if (isPointInZone(sprite.x, sprite.y, s.zoneIndex) != (s.zoneEnterLeaveFlag != 0))
				break;
		}
		s.status = kScriptRunning;
		s.waitActorIndex = s.zoneIndex = -1;
		runCurrentScript();
		break;
	}
	case kScriptWaitScreenText:
		if (isScreenTextUsed(s.screenTextIndex))
			break;
		s.status = kScriptRunning;
		s.screenTextIndex = -1;
		break;
	case kScriptWaitDialog:
		if (_dialogRunning)
			break;
		s.status = kScriptRunning;
		// When a keyword was chosen, 4 bytes (two code words) after the wait instruction are
		// skipped.
		if (_dialogSelectedKeyword != -1)
			s.ip += 4;
		break;
	case kScriptWaitTalkAnimation:
		if (isScreenTextUsed(s.screenTextIndex))
			break;
		if (isActorInUse(s.waitActorIndex)) {
			const Actor &actor = _actors[s.waitActorIndex];
			// The actor's saved animation is restored once its talk text is gone.
			setActorAnimation(s.waitActorIndex, actor.backupPakName, actor.backupPakSlot, actor.backupFrameListIndex, -1);
		}
		s.status = kScriptRunning;
		s.waitActorIndex = s.screenTextIndex = -1;
		break;
	case kScriptWaitActorFrame:
		// The wait ends when the actor is gone or idle, or when it shows the awaited frame.
		if (isActorInUse(s.waitActorIndex) && _actors[s.waitActorIndex].status != kActorIdle &&
		    _actorSprites[s.waitActorIndex].frameIndex != s.waitFrameIndex)
			break;
		s.status = kScriptRunning;
		s.waitActorIndex = -1;
		break;
	default:
		// Stopped or running: nothing to wait for.
		break;
	}
}

// A missing actor is never busy.
bool BrimlockEngine::isActorBusy(int16 actor) const {
	return isActorInUse(actor) && (_actors[actor].pathLength != 0 || _actors[actor].status != kActorIdle);
}

// While the scene's enter script has not finished, it alone gets one step per frame. Otherwise
// scripts from 1 up get a step in turn, and script 0, the init script, is left to runInitScript. A
// script that sets the continue flag takes further steps in the same frame. A pending mux or a
// spent work budget ends the frame at once, leaving the later scripts for the next frame.
void BrimlockEngine::runScripts(int16 program) {
	if (_enterSceneScriptProgram == program && !isEnterSceneScriptFinished()) {
		_curScriptProgramIndex = program;
		_curScriptIndex = _enterSceneScriptIndex;
		_curScript = &_scriptPrograms[program].scripts[_enterSceneScriptIndex];
		runCurrentScript();
		return;
	}
	_curScriptProgramIndex = program;
	ScriptProgram &p = _scriptPrograms[program];
	// The work budget is shared by the whole program in one frame, not given to each script.
	const uint32 workAtStart = _scriptOpcodes->work();
	for (int16 i = 1; i <= p.lastScriptIndex && i < kScriptsPerProgram; i++) {
		Script &script = p.scripts[i];
		if (script.status == kScriptStopped)
			continue;
		_curScript = &script;
		_curScriptIndex = i;
		// Each script starts its frame without the continue flag, so a flag left over from an
		// earlier script does not make it run on.
		_scriptContinueFlag = 0;
		int steps = 0;
		do {
			_scriptRetried = false;
			runCurrentScript();
			if (_muxPending)
				return;
			// A run on ends once the script stops, waits or retries what cannot change within the frame.
			if (++steps == kMaxStepsPerRun) {
				warning("BrimlockEngine::runScripts() script %d of program %d runs on without end; it goes on next frame",
				        i, program);
				break;
			}
			if (_scriptOpcodes->work() - workAtStart > kMaxWorkPerFrame) {
				warning("BrimlockEngine::runScripts() program %d does too much in one frame; it goes on next frame",
				        program);
				return;
			}
		} while (_scriptContinueFlag && script.status == kScriptRunning && !_scriptRetried);
	}
}

// Runs script 0 to its end within one call, playing a requested mux at once instead of leaving it
// to the main loop. A script that must wait a frame, or that retries, is left where it stands,
// because nothing else runs until this returns.
void BrimlockEngine::runInitScript(int16 program) {
	debug(5, "runInitScript(%d)", program);
	_curScriptProgramIndex = program;
	_curScript = &_scriptPrograms[program].scripts[0];
	_curScriptIndex = 0;
	const uint32 workAtStart = _scriptOpcodes->work();
	for (int steps = 0; _curScript->status != kScriptStopped; steps++) {
		if (steps == kMaxStepsPerRun || _scriptOpcodes->work() - workAtStart > kMaxWorkPerInitRun) {
			warning("BrimlockEngine::runInitScript() script 0 of program %d runs without end; it stops here", program);
			break;
		}
		_scriptRetried = false;
		runCurrentScript();
		if (_muxPending) {
			const Common::String filename = _muxFilename;
			playMux(filename);
			_muxPending = false;
		}
		const uint8 status = _curScript->status;
		// Synced still counts as running, because its next step only sets the status back to
		// running.
		if (_scriptRetried || (status != kScriptStopped && status != kScriptRunning && status != kScriptSynced)) {
			warning("BrimlockEngine::runInitScript() script 0 of program %d waits for a frame; it stops here",
			        program);
			break;
		}
	}
}

} // namespace Brimlock
