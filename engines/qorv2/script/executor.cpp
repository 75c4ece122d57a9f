/*
 * Runs the bytecode scripts of the current scene and its objects as one pass. The pass starts with
 * the scene's stream, then takes each object from index 1 to kMaxObjects that has a script. Each
 * stream goes through a fetch loop that reads an opcode byte and a length byte and calls the
 * handler from the active opcode table. A kWait result suspends the pass with the stream position
 * kept, so a later run() resumes from there; other results go back to step(), which keeps running
 * the same stream until it reaches its end and then loads the next object. finishPass puts the
 * scene script back at position 0 and idles. Scene entry runs an init pass and then a repeat pass,
 * nested inside the running script when a script changes scene.
 */
#include "script/executor.h"

#include "common/debug.h"
#include "common/textconsole.h"
#include "common/util.h"

#include "debug_channels.h"
#include "world.h"

namespace Qorv2 {
namespace Script {

// Created lazily; after destroy() the next instance() call builds a fresh executor with new
// variables.
ScriptExecutor *ScriptExecutor::_instance = nullptr;

ScriptExecutor &ScriptExecutor::instance() {
	if (!_instance)
		_instance = new ScriptExecutor();
	return *_instance;
}

void ScriptExecutor::destroy() {
	delete _instance;
	_instance = nullptr;
}

// The variable array is owned here and freed in the destructor; the v1 opcode table is active
// until setOpcodeTable replaces it.
ScriptExecutor::ScriptExecutor() : _variables(new ScriptVariable[kVariableCount]) {
	setOpcodeTable(kV1OpcodeTable, kV1OpcodeTableSize);
}

ScriptExecutor::~ScriptExecutor() {
	releaseObjectStream();
	delete[] _variables;
}

void ScriptExecutor::setOpcodeTable(const OpcodeEntry *table, uint count) {
	_opcodeTable = table;
	_opcodeCount = count;
}

// Any stream the executor owned is freed first; the new stream is not marked owned, so the caller
// keeps responsibility for it.
void ScriptExecutor::setScript(Common::MemoryReadStream *script) {
	releaseObjectStream();
	_script = script;
}

Common::MemoryReadStream *ScriptExecutor::sceneScript() {
	return Scenes::instance().sceneScript;
}

// Only object streams taken in loadNextScript are owned; the scene script belongs to Scenes and is
// never deleted here.
void ScriptExecutor::releaseObjectStream() {
	if (!_scriptOwned)
		return;
	delete _script;
	_script = nullptr;
	_scriptOwned = false;
}

// Opcodes outside the table or without a name give "?", so traces always have a string to print.
const char *ScriptExecutor::opcodeName(byte opcode) const {
	if (!_opcodeTable || opcode >= _opcodeCount || !_opcodeTable[opcode].name)
		return "?";
	return _opcodeTable[opcode].name;
}

// ---- script context -----------------------------------------------------------

uint32 ScriptExecutor::effectiveScriptEnd() const {
	// An end of 0 means no end is set and is returned unchanged; otherwise it is cut to the stream
	// size, e.g. an end of 500 on a 300-byte stream gives 300.
	if (_script && _scriptEnd && _script->size() < (int64)_scriptEnd)
		return (uint32)_script->size();
	return _scriptEnd;
}

void ScriptExecutor::clampScriptEndToStream() {
	if (!_script)
		_scriptEnd = 0;
	else if (_script->size() < (int64)_scriptEnd)
		_scriptEnd = (uint32)_script->size();
}

void ScriptExecutor::syncScriptIsExecutingFlag() {
	const uint32 end = effectiveScriptEnd();
	// True only with a stream, a nonzero end and a position before that end; a stream that has run
	// out counts as not executing, which makes the next run() start over.
	_scriptIsExecuting = _script && end && _script->pos() < (int64)end;
}

void ScriptExecutor::setCurrentSceneScriptAt(uint32 position) {
	releaseObjectStream();
	Common::MemoryReadStream *scene = sceneScript();
	_script = scene;
	if (!scene)
		return;
	_scriptEnd = (uint32)scene->size();
	scene->clearErr();
	// A position past the end is clamped to the size, which leaves the scene script finished.
	scene->seek(MIN<int64>(position, scene->size()));
}

bool ScriptExecutor::startSceneScript() {
	releaseObjectStream();
	_script = sceneScript();
	// An empty or absent scene script sets the end to 0 and reports false, so callers see nothing
	// to run.
	if (!_script || _script->size() == 0) {
		_scriptEnd = 0;
		return false;
	}
	_script->clearErr();
	_script->seek(0);
	_scriptEnd = (uint32)_script->size();
	return true;
}

uint32 ScriptExecutor::getScriptPosition() const {
	return _script ? (uint32)_script->pos() : 0;
}

// ---- errors ---------------------------------------------------------------------

void ScriptExecutor::setScriptError(uint16 code) {
	// Only the first error of a pass is kept; later ones are dropped until run() or
	// runSceneScriptPass resets _scriptError.
	if (_scriptError)
		return;
	_scriptError = code;
	warning("Script error 0x%02x at object %u opcode 0x%02x pos %u", code, _currentObject, _currentOpcode,
	        _instructionStart);
}

void ScriptExecutor::recordScriptErrorPosition() {
	if (!_scriptError || !_script)
		return;
	_scriptErrorPos = (uint32)_script->pos();
	// The owner is written as 0x400 plus the object index for object streams and as the scene
	// number for the scene script.
	_scriptErrorOwner = isObjectStream() ? (uint16)(0x400 + _currentObject) : (uint16)Scenes::instance().currentScene;
}

// ---- fetch and dispatch ----------------------------------------------------------

int ScriptExecutor::executeOpcodes() {
	debugC(1, kDebugScript, "----- Scripting function entered - scene: %.2x 1014: %.2x 1012: %.2x",
	       Scenes::instance().currentScene, _initPass, _repeatPass);
	// _expectedPos tracks where the next header should start: each header adds 2 plus its length
	// byte, and any other position is reported and accepted as the new baseline.
	_expectedPos = getScriptPosition();
	for (;;) {
		if (_scriptError) {
			recordScriptErrorPosition();
			debugC(1, kDebugScript, "----- Scripting function left");
			return kReturn;
		}
		if (!_script || _script->eos() || _script->size() == 0 || _script->pos() >= (int64)effectiveScriptEnd()) {
			recordScriptErrorPosition();
			debugC(1, kDebugScript, "----- Scripting function left");
			return kReturn;
		}
		const uint32 pos = (uint32)_script->pos();
		if (pos != _expectedPos) {
			warning("Qorv2::ScriptExecutor::ExecuteScript resyncing stream: expected pos %u, actual %u (delta %d) after "
			        "opcode 0x%02x (object %u, script size %u)",
			        _expectedPos, pos, (int)(pos - _expectedPos), _currentOpcode, _currentObject, (uint)_script->size());
			_expectedPos = pos;
		}
		// The counter is reset only in run() and runSceneScriptPass, so a script that keeps
		// jumping back through labels is stopped with kErrorRunaway; continue leads straight into
		// the error exit above.
		if (++_instructionsRun > _instructionBudget) {
			warning("Qorv2::ScriptExecutor: the pass ran %u instructions without ending; it is stopped",
			        _instructionBudget);
			setScriptError(kErrorRunaway);
			continue;
		}
		const byte opcode = _script->readByte();
		// A zero byte is one byte of padding with no length byte after it.
		if (opcode == 0) {
			_expectedPos += 1;
			continue;
		}
		debugC(2, kDebugScript, "- First block opcode: %.2x %s (%.2x) at pos %u (len expected end %u)", opcode,
		       opcode == 5 ? "" : opcodeName(opcode), opcode, pos, _expectedPos);
		const byte length = _script->readByte();
		_currentOpcode = opcode;
		_instructionStart = pos;
		_expectedPos += 2 + length;
		// An opcode without a handler sets kErrorNoHandler; the next iteration then leaves through
		// the error check.
		if (!_opcodeTable || opcode >= _opcodeCount || !_opcodeTable[opcode].handler) {
			setScriptError(kErrorNoHandler);
			_textLines.clear();
			continue;
		}
		const int result = (this->*_opcodeTable[opcode].handler)();
		// kWait and kReturnNoCleanup return with _textLines untouched, so those handlers clear it
		// themselves; every other result clears it here.
		if (result == kWait || result == kReturnNoCleanup)
			return result;
		_textLines.clear();
		if (result == kReturn) {
			recordScriptErrorPosition();
			return kReturn;
		}
	}
}

// ---- passes ------------------------------------------------------------------------

void ScriptExecutor::step() {
	while (_executorState == kRunning) {
		bool finished = !_script || _script->pos() >= (int64)effectiveScriptEnd();
		if (!finished) {
			const int result = executeOpcodes();
			if (_scriptError) {
				recordScriptErrorPosition();
				finishPass();
				return;
			}
			syncScriptIsExecutingFlag();
			// A suspended pass keeps its stream position; only when _textBoxWait is off does the
			// cursor switch to the blocking wait state.
			if (result == kWait) {
				_executorState = kWaiting;
				if (!_textBoxWait)
					enterBlockingWaitCursor();
				return;
			}
			finished = !_script || _script->pos() >= (int64)effectiveScriptEnd();
			if (!finished)
				continue;
		} else {
			syncScriptIsExecutingFlag();
		}
		// A stream that ended inside a skippable section without closing it ends the whole pass
		// with kErrorSkippableOpen.
		if (_script && _skippable) {
			setScriptError(kErrorSkippableOpen);
			recordScriptErrorPosition();
			_skippable = false;
			finishPass();
			return;
		}
		// A _currentObject above kMaxObjects, as set by opOpenInventory or
		// finishSceneEntryRepeatPass, ends the pass without loading more object scripts.
		if (_currentObject > kMaxObjects || !loadNextScript()) {
			finishPass();
			return;
		}
	}
}

// The end is set to 0 so no stream counts as executing, and a cursor left disabled by the pass
// gets its saved mode back.
void ScriptExecutor::finishPass() {
	_scriptIsExecuting = false;
	_passCursor = (uint16)Scenes::instance().currentScene;
	releaseObjectStream();
	_script = sceneScript();
	if (_script && _script->size()) {
		_script->clearErr();
		_script->seek(0);
	}
	_scriptEnd = 0;
	_objectPassStarted = false;
	_executorState = kIdle;
	_requestedRun = false;
	if (_cursorMode == kMouseDisabled)
		_cursorMode = _savedCursorMode;
}

// Resumes the object search after _passCursor, or from index 1 when the object part of the pass
// has not begun; objects without a record offset or a script are passed over.
bool ScriptExecutor::loadNextScript() {
	uint start = _passCursor;
	if (!_objectPassStarted) {
		_objectPassStarted = true;
		start = 0;
	}
	for (uint n = start + 1; n <= kMaxObjects; n++) {
		_passCursor = (uint16)n;
		const GameObject *object = GameObjects::getObjectByIndex((uint16)n);
		if (!object || !object->recordOffset || object->script.empty())
			continue;
		releaseObjectStream();
		_script = object->getScriptStream();
		_scriptOwned = true;
		_currentObject = (uint16)n;
		_scriptEnd = (uint32)object->script.size();
		clampScriptEndToStream();
		debugC(1, kDebugScript, "----- Switching execution to script for object: %.4x", n);
		return true;
	}
	_passCursor = kMaxObjects + 1;
	_currentObject = 0;
	// Once the last object has run in an init pass, the init pass counts as done; if a repeat pass
	// is pending, the scene script starts over as that repeat pass instead of the pass ending.
	if (_initPass) {
		_initPass = false;
		_initPassDone = true;
		if (_repeatPending) {
			_repeatPending = false;
			if (_skipRestBeforeRepeat) {
				if (_script)
					_script->seek(0, SEEK_END);
				_skipRestBeforeRepeat = false;
			}
			_repeatPass = true;
			const uint32 scene = Scenes::instance().currentScene;
			_passCursor = (uint16)scene;
			if (!startSceneScript())
				return false;
			_currentObject = 0;
			_objectPassStarted = false;
			debugC(1, kDebugScript, "----- Deferred repeat pass for scene: %.4x", scene);
			return true;
		}
	}
	_repeatPass = false;
	releaseObjectStream();
	return false;
}

bool ScriptExecutor::isWaitPending() const {
	// Any nonzero wait counter or flag blocks run() and makes scene-entry passes defer.
	return _frameWait || _walkWaitObject || _soundWait || _musicWait || _adlibWait || _objectAnimWait ||
	       _specialAnimWait || _deltaWait || _deltaSpeedWait;
}

bool ScriptExecutor::isScriptWaitDeferred() const {
	return _executorState == kWaiting || isWaitPending();
}

// While a wait is pending this returns at once. A restart, or a call when no stream is mid-way,
// clears the error and pass state and starts at the scene script, with _initPass equal to restart;
// otherwise the suspended stream resumes.
void ScriptExecutor::run(bool restart) {
	if (isWaitPending()) {
		debugC(2, kDebugScript,
		       "run() blocked by entry guard: frameWait=%d walkTarget=%d sound=%d music=%d adlib=%d objAnim=%d "
		       "specAnim=%d delta=%d/%d",
		       _frameWait, _walkWaitObject, _soundWait, _musicWait, _adlibWait, _objectAnimWait, _specialAnimWait,
		       _deltaWait, _deltaSpeedWait);
		return;
	}
	if (restart || !_scriptIsExecuting) {
		_scriptError = 0;
		_scriptIsExecuting = false;
		_currentObject = 0;
		_repeatPass = false;
		_initPass = restart;
		_objectPassStarted = false;
		_instructionsRun = 0;
		startSceneScript();
	}
	_executorState = kRunning;
	step();
	if (_executorState != kIdle)
		syncScriptIsExecutingFlag();
}

void ScriptExecutor::tick() {
	// Counts down only while the frame wait is active; at 0 it no longer holds up isWaitPending.
	if (_frameWaitActive && _frameWait > 0)
		_frameWait--;
}

void ScriptExecutor::endFrameWait() {
	_frameWaitActive = false;
	_frameWait = 0;
}

// Unlike disableCursor, this changes only the executor's own mode and does not call into the
// engine.
void ScriptExecutor::enterBlockingWaitCursor() {
	if (_cursorMode != kMouseDisabled)
		_savedCursorMode = _cursorMode;
	_cursorMode = kMouseDisabled;
}

// ---- scene-entry passes ------------------------------------------------------------

void ScriptExecutor::runSceneScriptPass(bool initPass, bool repeatPass) {
	// A scene whose entry changes scene runs the next scene's passes inside its own;
	// scenes that keep sending each other on would never return.
	if (_scenePassDepth >= kMaxNestedScenePasses) {
		warning("Qorv2::ScriptExecutor: scene %u is entered from %u nested scene changes; its passes are skipped",
		        Scenes::instance().currentScene, _scenePassDepth);
		setScriptError(kErrorRunaway);
		return;
	}
	// The depth counter covers only the time this pass is running, so sibling scene changes do not
	// add up.
	_scenePassDepth++;
	_currentObject = 0;
	_initPass = initPass;
	_repeatPass = repeatPass;
	_objectPassStarted = false;
	// An error left over from an earlier pass must not stop the scene's entry.
	_scriptError = 0;
	_instructionsRun = 0;
	startSceneScript();
	// A nested pass that suspended keeps kWaiting; otherwise the caller's state comes back, so a
	// pass run from inside an opcode does not leave the outer step() loop idle.
	const uint32 remembered = _executorState;
	_executorState = kRunning;
	step();
	if (_executorState != kWaiting)
		_executorState = remembered;
	_scenePassDepth--;
}

void ScriptExecutor::beginSceneEntryInitPass() {
	_repeatPending = false;
	_initPassDone = false;
	// With a wait pending, the pass already in progress is marked as the init pass; when it
	// reaches the end of its object list, loadNextScript marks init done and starts the repeat
	// pass.
	if (isScriptWaitDeferred()) {
		_repeatPending = true;
		_initPass = true;
		return;
	}
	runSceneScriptPass(true, false);
	// The init pass itself may suspend before finishing its objects, and the repeat pass is then
	// left pending the same way.
	if (isScriptWaitDeferred() && !_initPassDone) {
		_repeatPending = true;
		_initPass = true;
	} else {
		_initPass = false;
	}
}

void ScriptExecutor::finishSceneEntryRepeatPass(bool skipRest) {
	// Parking the current stream at its end and moving _currentObject past the last object makes
	// the interrupted pass finish instead of running on.
	if (skipRest) {
		if (_script)
			_script->seek(0, SEEK_END);
		_currentObject = kMaxObjects + 1;
		_skipRestBeforeRepeat = false;
	}
	if (!isScriptWaitDeferred())
		runSceneScriptPass(false, true);
}

// The repeat pass runs only when the init pass finished without an error; otherwise it is left to
// loadNextScript.
void ScriptExecutor::runSceneEntryScriptPasses() {
	beginSceneEntryInitPass();
	if (_initPassDone && !_scriptError)
		finishSceneEntryRepeatPass(false);
}

} // namespace Script
} // namespace Qorv2
