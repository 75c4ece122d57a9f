// The opcodes of keyword dialogs and the ones that show screen texts. All but the lip-synced one show
// nothing while another text is up: the script goes on and the text is lost.

#include "script/script_opcodes.h"

#include "common/textconsole.h"

#include "brimlock.h"
#include "sound/talkie.h"

namespace Brimlock {

// These opcodes show screen texts, drive the keyword dialogs and start speech with lip sync or a
// talk animation. The text opcodes read every operand before checking _screenTextActive, so a
// dropped text still moves the script past its whole instruction. A shown text gets its text
// resource or interaction message resolved and added through the engine, and its index then goes
// to waitForScreenText. That function stores the index in the script, sets the wait status it was
// given and returns 1 as the opcode's result. The dialog opcodes pass indexes straight to the
// engine, and only op_startDialog puts the script into a wait.
int16 ScriptOpcodes::waitForScreenText(Script *script, int16 index, uint8 status) {
	script->screenTextIndex = index;
	script->status = status;
	return 1;
}

int16 ScriptOpcodes::op_addActorScreenText(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	Common::String identifier = readString(script, "identifier");
	if (_vm->_screenTextActive)
		return 0;
	const int16 text = _vm->loadTextResource(pak, pakSlot);
	// op_addScreenText2 later passes script->actorIndex to the lip sync, so it uses the actor
	// stored here or by op_actorText21704.
	script->actorIndex = actor;
	return waitForScreenText(script, _vm->addActorScreenText(actor, text, identifier), kScriptWaitScreenText);
}

int16 ScriptOpcodes::op_interactActorMessage(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const Common::String identifier = readString(script, "identifier");
	if (_vm->_screenTextActive)
		return 0;
	// getInteractMessage fills slot and key through the references. They stand in for the text
	// resource and identifier that op_addActorScreenText uses.
	int16 slot = -1;
	Common::String key;
	_vm->getInteractMessage(pak, pakSlot, identifier, slot, key);
	return waitForScreenText(script, _vm->addActorScreenText(actor, slot, key), kScriptWaitScreenText);
}

int16 ScriptOpcodes::op_addLooseScreenText(Script *script) {
	const int16 x = readEvaluate(script, "x");
	const int16 y = readEvaluate(script, "y");
	Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	Common::String identifier = readString(script, "identifier");
	if (_vm->_screenTextActive)
		return 0;
	const int16 text = _vm->loadTextResource(pak, pakSlot);
	return waitForScreenText(script, _vm->addLooseScreenText(x, y, text, identifier), kScriptWaitScreenText);
}

int16 ScriptOpcodes::op_interactScreenMessage(Script *script) {
	const int16 x = readEvaluate(script, "x");
	const int16 y = readEvaluate(script, "y");
	Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const Common::String identifier = readString(script, "identifier");
	if (_vm->_screenTextActive)
		return 0;
	int16 slot = -1;
	Common::String key;
	_vm->getInteractMessage(pak, pakSlot, identifier, slot, key);
	return waitForScreenText(script, _vm->addLooseScreenText(x, y, slot, key), kScriptWaitScreenText);
}

int16 ScriptOpcodes::op_addScreenText2(Script *script) {
	const int16 lipSyncX = readEvaluate(script, "lipSyncX");
	const int16 lipSyncY = readEvaluate(script, "lipSyncY");
	const Common::String animPak = readPakNameS(script, "animPakName");
	const int16 animPakSlot = readEvaluate(script, "animPakSlot");
	const int16 x = readEvaluate(script, "textX");
	const int16 y = readEvaluate(script, "textY");
	Common::String textPak = readPakName(script, false, "textPakName");
	const int16 textPakSlot = readEvaluate(script, "textPakSlot");
	Common::String identifier = readString(script, "identifier");
	const int16 text = _vm->loadTextResource(textPak, textPakSlot);
	// This opcode does not check _screenTextActive and ignores the 1 from waitForScreenText. The
	// script still enters kScriptWaitScreenText, and the opcode gives the new text index stored in
	// the script.
	waitForScreenText(script, _vm->addLooseScreenText(x, y, text, identifier), kScriptWaitScreenText);
	// Lip sync starts only when a talkie exists; without one the text is still shown and waited
	// on.
	if (_vm->_talkie)
		_vm->_talkie->startLipSync(animPak, animPakSlot, _vm->_curScriptIndex, script->actorIndex, lipSyncX, lipSyncY);
	return script->screenTextIndex;
}

int16 ScriptOpcodes::op_actorText21704(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	Common::String textPak = readPakName(script, false, "textPakName");
	const int16 textPakSlot = readEvaluate(script, "textPakSlot");
	Common::String identifier = readString(script, "identifier");
	const Common::String animPak = readPakNameS(script, "animPakName");
	const int16 animPakSlot = readEvaluate(script, "animPakSlot");
	const int16 firstFrameList = readEvaluate(script, "firstFrameListIndex");
	const int16 lastFrameList = readEvaluate(script, "lastFrameListIndex");
	const int16 minTicks = readEvaluate(script, "minTicks");
	const int16 maxTicks = readEvaluate(script, "maxTicks");
	// An actor that is not in use gives a warning and 0, and nothing about the actor changes.
	if (!_vm->isActorInUse(actor)) {
		warning("ScriptOpcodes::op_actorText21704() actor %d is not in use", actor);
		return 0;
	}
	Actor &a = _vm->_actors[actor];
	// The random frame-list range and delays are stored before the active-text check, so they stay
	// set on the actor even when the text is dropped.
	a.randomFrameListMin = firstFrameList;
	a.randomFrameListMax = lastFrameList;
	a.randomDelayMin = minTicks;
	a.randomDelayMax = maxTicks;
	if (_vm->_screenTextActive)
		return 0;
	const int16 text = _vm->loadTextResource(textPak, textPakSlot);
	const int16 index = _vm->addActorScreenText(actor, text, identifier);
	// restoreActorAnimation runs before backupActorAnimation, so the backup captures whatever the
	// restore leaves. Only after that is the talk animation set from animPak, starting at
	// firstFrameList.
	_vm->restoreActorAnimation(actor);
	_vm->backupActorAnimation(actor);
	_vm->setActorAnimation(actor, animPak, animPakSlot, firstFrameList, -1);
	_vm->setActorRandomFrameListIndex(actor);
	// Both actor fields point at the speaker, and the script then waits in
	// kScriptWaitTalkAnimation rather than the plain text wait.
	script->actorIndex = script->waitActorIndex = actor;
	return waitForScreenText(script, index, kScriptWaitTalkAnimation);
}

int16 ScriptOpcodes::op_startDialog(Script *script) {
	const int16 dialog = readEvaluate(script, "dialogIndex");
	// A set closed-empty flag is used up by this call, which skips the dialog, returns 0 and
	// leaves the script running; the next op_startDialog starts normally.
	if (_vm->_dialogClosedEmpty) {
		_vm->_dialogClosedEmpty = false;
		return 0;
	}
	_vm->startDialog(dialog);
	// The script waits in kScriptWaitDialog after the engine has started the dialog; the opcode
	// result is 0 in both cases.
	script->status = kScriptWaitDialog;
	return 0;
}

int16 ScriptOpcodes::op_loadDialog(Script *script) {
	Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	return _vm->loadDialog(pak, pakSlot);
}

int16 ScriptOpcodes::op_enableDialogKeyword(Script *script) {
	const int16 dialog = readEvaluate(script, "dialogIndex");
	const int16 keyword = readEvaluate(script, "keywordIndex");
	_vm->enableDialogKeyword(dialog, keyword);
	return keyword;
}

int16 ScriptOpcodes::op_disableDialogKeyword(Script *script) {
	const int16 dialog = readEvaluate(script, "dialogIndex");
	const int16 keyword = readEvaluate(script, "keywordIndex");
	_vm->disableDialogKeyword(dialog, keyword);
	return keyword;
}

int16 ScriptOpcodes::op_unloadDialog(Script *script) {
	const int16 dialog = readEvaluate(script, "dialogIndex");
	_vm->unloadDialog(dialog);
	return dialog;
}

int16 ScriptOpcodes::op_resetMessageValues(Script *) {
	_vm->resetDialogValues();
	return 0;
}

} // namespace Brimlock
