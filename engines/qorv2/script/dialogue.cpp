// Opcodes that change scene, show speech boxes and dialogue choices, talk,
// end a script early and open and test inventories.

#include "common/debug.h"
#include "common/textconsole.h"

#include "debug_channels.h"
#include "qorv2.h"
#include "script/executor.h"
#include "sound/music.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {
namespace Script {

namespace {

// Cap on the choices opAddDialogueChoice accepts; the next one sets kErrorTooManyChoices.
constexpr uint kMaxDialogueChoices = 16;

// Joins the lines with " | " for one-line traces; an empty array gives an empty string.
Common::String joinTraceLines(const Common::Array<Common::String> &lines) {
	Common::String result;
	for (uint i = 0; i < lines.size(); i++) {
		if (i)
			result += " | ";
		result += lines[i];
	}
	return result;
}

} // namespace

GameObject *ScriptExecutor::checkSpeaker(uint32 id) {
	GameObject *object = checkObject(id, true);
	if (!object)
		return nullptr;
	// A speaker needs animation slots 17 and 18 filled; fewer than 19 slots or either slot empty
	// raises kErrorNoPortrait.
	if (object->animSlotBlobs.size() < 19 || object->animSlotBlobs[17].empty() || object->animSlotBlobs[18].empty()) {
		setScriptError(kErrorNoPortrait);
		return nullptr;
	}
	return object;
}

int ScriptExecutor::opChangeScene() {
	_initPass = false;
	_repeatPass = false;
	const uint32 scene = scriptReadValue();
	uint16 mode = 1, speed = 1;
	// Generation-2 scripts carry only the scene number; mode and speed then stay 1, which gives an
	// instant cut.
	if (!isGeneration2()) {
		mode = scriptReadWord();
		speed = scriptReadWord();
	}
	debugC(1, kDebugScript, "SCRIPT::changeScene(newSceneID=%u, transitionMode=%u, transitionSpeed=%u)", scene, mode,
	       speed);
	// Scenes 1 to 512 are valid; mode 0 fades with speed 1 to 64, mode 1 cuts, and any higher mode
	// is an error.
	if (scene < 1 || scene > 512)
		setScriptError(kErrorSceneNumber);
	else if (mode == 0 && (speed < 1 || speed > 64))
		setScriptError(kErrorFadeSpeed);
	else if (mode > 1)
		setScriptError(kErrorTransitionMode);
	// On error the frame wait and text are dropped, and kReturnNoCleanup stops the fetch loop at
	// once.
	if (_scriptError) {
		endFrameWait();
		_textLines.clear();
		return kReturnNoCleanup;
	}
	clearScriptUiWaitState();
	disableCursor();
	View1 *view = gameView();
	const bool fade = mode == 0 && view;
	if (_engine) {
		// The palette from before the change is kept so the fade starts from what was on screen.
		const Graphics::Palette before = _engine->_scenePalette;
		_engine->changeScene(scene, false);
		// The view is looked up again after the change, so the fade or cut applies to the view
		// present then.
		view = gameView();
		if (view && fade)
			view->fadePaletteToBlack(speed, before);
		else if (view && mode == 1)
			view->instantSceneCut();
	}
	// This makes loadNextScript park the old stream at its end if the repeat pass ends up
	// deferred.
	_skipRestBeforeRepeat = true;
	// The new scene's init pass runs nested inside this opcode; if it has to wait, it is left
	// pending and _initPass stays set for it.
	beginSceneEntryInitPass();
	if (!_repeatPending)
		_initPass = false;
	if (view) {
		view->redraw();
		if (fade)
			view->startFadingWithSpeed(speed);
	}
	if (!isGeneration2() && _engine)
		_engine->setCursorMode(kMouseWalk);
	_interactionTarget1 = 0;
	_interactionTarget2 = 0;
	// When the init pass finished, the repeat pass runs now, with the rest of the current script
	// skipped.
	if (_initPassDone && !_scriptError)
		finishSceneEntryRepeatPass(true);
	const bool deferred = isScriptWaitDeferred();
	if (!deferred)
		endFrameWait();
	_textLines.clear();
	// If a pass is left waiting, kWait makes step() suspend; otherwise kReturnNoCleanup ends the
	// fetch loop.
	return deferred ? kWait : kReturnNoCleanup;
}

int ScriptExecutor::opShowDialogue() {
	const uint32 id = scriptReadValue();
	const uint16 x = scriptReadWord();
	const uint16 y = scriptReadWord();
	// Side must be 0 or 1; side 1 reaches the view as true.
	const uint16 side = scriptReadWord();
	const uint16 offset = _script->readUint16LE();
	const uint16 count = _script->readUint16LE();
	debugC(1, kDebugScript, "scriptShowDialogue: walkTarget=%d", _walkWaitObject);
	debugC(1, kDebugScript, "SCRIPT::showDialogue(objectID=%u, x=%u, y=%u, side=%u, textOffset=%u, numLines=%u)",
	       id - 0x400, x, y, side, offset, count);
	GameObject *speaker = checkObject(id, true);
	if (speaker && side > 1)
		setScriptError(kErrorSpeechSide);
	else if (speaker)
		speaker = checkSpeaker(id);
	// A missing speaker, a side above 1 or a missing portrait returns kReturn with nothing shown.
	if (!speaker || _scriptError) {
		_textLines.clear();
		return kReturn;
	}
	const Common::Array<Common::String> lines = fetchInstructionStrings(offset, count);
	debugC(1, kDebugScript, "SCRIPT::showDialogue text: %s", joinTraceLines(lines).c_str());
	_dialogueWord = speaker->index;
	if (View1 *view = gameView())
		view->showSpeechAct(speaker->index, lines, Common::Point((int16)x, (int16)y), side == 1);
	tryPlayDialogueSpeech(offset, lines);
	// _textBoxWait makes step() keep the click cursor rather than the blocking wait cursor when it
	// suspends on this kWait.
	_textBoxWait = true;
	enableClickCursor();
	endFrameWait();
	_textLines.clear();
	return kWait;
}

int ScriptExecutor::opClearDialogueChoices() {
	debugC(1, kDebugScript, "SCRIPT::clearDialogueChoices()");
	_dialogueChoices.clear();
	_dialogueChoiceIds.clear();
	// The selection goes back to 0 along with the lists.
	_selectedDialogueChoice = 0;
	return kContinue;
}

int ScriptExecutor::opAddDialogueChoice() {
	const uint16 index = scriptReadWord();
	const uint16 offset = _script->readUint16LE();
	const uint16 count = _script->readUint16LE();
	debugC(1, kDebugScript, "SCRIPT::addDialogueChoice: index=%u textOffset=%u numLines=%u scriptObject=%u", index,
	       offset, count, _currentObject);
	if (_dialogueChoices.size() >= kMaxDialogueChoices) {
		setScriptError(kErrorTooManyChoices);
		return kContinue;
	}
	const Common::Array<Common::String> lines = fetchInstructionStrings(offset, count);
	debugC(1, kDebugScript, "SCRIPT::addDialogueChoice text: %s", joinTraceLines(lines).c_str());
	// Ids and texts are pushed together, so the same position in both arrays describes one choice.
	_dialogueChoiceIds.push_back(index);
	_dialogueChoices.push_back(lines);
	return kContinue;
}

int ScriptExecutor::opShowDialogueChoice() {
	const uint32 x = scriptReadValue();
	const uint32 y = scriptReadValue();
	const uint16 side = scriptReadWord();
	const uint16 speaker = (uint16)Scenes::instance().mainActor;
	debugC(1, kDebugScript, "SCRIPT::showDialogueChoice: walkTarget=%d", _walkWaitObject);
	debugC(1, kDebugScript, "Opcode 17 choice box: speaker=%u rawPos=(%u,%u) side=%u choiceCount=%u", speaker, x, y,
	       side, (uint)_dialogueChoices.size());
	// The box is always shown for the main actor, with any nonzero side passed as true; the
	// positions are cut to int16.
	if (View1 *view = gameView())
		view->showDialogueChoice(speaker, _dialogueChoices, Common::Point((int16)x, (int16)y), side != 0);
	_textBoxWait = true;
	enableClickCursor();
	_textLines.clear();
	return kWait;
}

int ScriptExecutor::opDismissPanel() {
	debugLogActorWalkState("dismissPanel (opcode 0x18)");
	if (_script)
		_script->seek(0, SEEK_END);
	_textLines.clear();
	return kReturnNoCleanup;
}

int ScriptExecutor::opOpenInventory() {
	const uint32 id = scriptReadValue();
	debugC(1, kDebugScript, "SCRIPT::openInventory(objectID=%u)", id - 0x400);
	if (GameObject *holder = checkObject(id, false)) {
		// The mode to return to is saved, with kMouseUseInventory mapped to kMouseUse.
		_inventoryReturnMode = _cursorMode == kMouseUseInventory ? kMouseUse : _cursorMode;
		_inventoryOpenedByScript = true;
		_inventoryHolder = holder->index;
		saveOpenInventoryScriptContext();
		_savedInputWords = _inputWords;
		if (View1 *view = gameView())
			view->openInventory(holder);
	}
	if (_script)
		_script->seek(0, SEEK_END);
	// Both counters past the last object make step() end the pass instead of loading more object
	// scripts.
	_passCursor = kMaxObjects + 1;
	_currentObject = kMaxObjects + 1;
	return kReturn;
}

int ScriptExecutor::opCheckInventory() {
	const uint16 id = scriptReadWord();
	const uint16 parent = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::checkInventory(objectID=%u, parentID=%u)", (uint16)(id - 0x400), parent);
	// The owner is compared to the raw parent operand, so the parent must be written in owner
	// form; if the object check fails, the previous result stays.
	if (const GameObject *object = checkObject(id, false))
		_inventoryCheckResult = object->owner == parent;
	return kContinue;
}

int ScriptExecutor::opTalkTo() {
	scriptReadValue();
	// Bit 15 is cleared and the rest doubled: 0x8064 becomes 0x64 and then 200.
	const uint16 x = (uint16)((scriptReadWord() & 0x7FFF) * 2);
	const uint16 y = (uint16)((scriptReadWord() & 0x7FFF) * 2);
	const Common::String field = scriptReadFixedFileName();
	const uint16 offset = _script->readUint16LE();
	const uint16 count = _script->readUint16LE();
	uint16 talkTime = scriptReadWord();
	scriptSkipOpcodeRemainder(_currentOpcode);
	const Common::String voice = normalizeFileName(field);
	const uint16 speaker = (uint16)Scenes::instance().mainActor;
	debugC(1, kDebugScript, "SCRIPT::talkTo(x=%u, y=%u, voice=%s, strOffset=%u, numLines=%u, talkTime=%u)", x, y,
	       voice.c_str(), offset, count, talkTime);
	// The main actor's id is passed in the 0x400 form that checkSpeaker and checkObject take.
	if (!checkSpeaker(0x400u + speaker)) {
		_textLines.clear();
		return kReturn;
	}
	const Common::Array<Common::String> lines = fetchInstructionStrings(offset, count);
	debugC(1, kDebugScript, "SCRIPT::talkTo text: %s", joinTraceLines(lines).c_str());
	_dialogueWord = speaker;
	if (View1 *view = gameView())
		view->showSpeechAct(speaker, _talkFlag ? lines : Common::Array<Common::String>(),
		                    Common::Point((int16)x, (int16)y), false);
	enableClickCursor();
	bool playing = false;
	// A voice file is tried only with sound enabled and a name given; playing counts only if the
	// engine reports speech playing afterwards.
	if (_soundEnabled && !voice.empty()) {
		const Common::String path = resolveAudioFilePath(voice, true);
		if (path.empty())
			warning("talkTo: missing voice %s (looked in SPEECH/SOUNDFX)", voice.c_str());
		else if (_engine && _engine->playAudioFile(Common::Path(path, '/'), true))
			playing = _engine->isSpeechPlaying();
	}
	_textLines.clear();
	disableCursor();
	// Without a voice, the text goes to text-to-speech when _talkFlag is set, and a frame timer
	// stands in; a talkTime of 0 means 18 plus all characters, so lines of 10 and 12 characters
	// give 40 ticks for tick() to count down.
	if (!playing) {
		if (_talkFlag && _engine)
			_engine->sayText(joinTtsLines(lines), 0, speaker);
		if (talkTime == 0) {
			uint16 total = 18;
			for (const Common::String &line : lines)
				total = (uint16)(total + line.size());
			talkTime = total;
		}
		_frameWaitActive = true;
		_frameWait = talkTime;
	} else {
		// With a voice playing, text-to-speech stops, music is ducked, and the wait becomes a
		// sound wait.
		_engine->stopTextToSpeech();
		_engine->music().setSmfDucked(true, _engine->_waveVolumePercent);
		_soundWait = true;
		endFrameWait();
	}
	return kWait;
}

} // namespace Script
} // namespace Qorv2
