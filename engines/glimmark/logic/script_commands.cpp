// The opcodes that reach outside the interpreter: queued animation, sound,
// text, dialogue and module commands, and the system operations. Each acts
// only when the pass may take actions. Layouts are byte offsets from the
// opcode byte.

#include "logic/script.h"

#include "gamestate.h"
#include "logic/logic.h"
#include "memaccess.h"

#include <initializer_list>

namespace Glimmark {

// Either pointer may stay null; the system operations that need it then skip that step.
void ScriptEngine::connect(ActionSequenceHandler *actionSeq, MemAccessHandler *memHandler) {
	_actionSeq = actionSeq;
	_memHandler = memHandler;
}

// With no queue connected the words are dropped, but the opcodes that call this still update
// script state, such as the module location.
void ScriptEngine::queue(std::initializer_list<uint16> words) {
	if (!_queue)
		return;
	for (uint16 w : words)
		_queue->writeUInt16(w);
}

void ScriptEngine::queueWithWord(uint16 cmd, const char *who) {
	if (isActionEnabled())
		queue({cmd, operandWord(1, who)});
}

void ScriptEngine::queueOnly(uint16 cmd) {
	if (isActionEnabled())
		queue({cmd});
}

// The instruction is the opcode byte followed by two big-endian operand words at offsets 1 and 3,
// queued in that order after the command.
void ScriptEngine::o_animOps() {
	if (isActionEnabled())
		queue({kCmdAnimOps, operandWord(1, "o_animOps"), operandWord(3, "o_animOps")});
}

void ScriptEngine::o_chatWithPortraitAnim() {
	queueWithWord(kCmdChatWithPortraitAnim, "o_chatWithPortraitAnim");
}

void ScriptEngine::o_pcmSound() {
	queueWithWord(kCmdPcmSound, "o_pcmSound");
}

void ScriptEngine::o_fmMusicStart() {
	queueWithWord(kCmdFmMusicStart, "o_fmMusicStart");
}

void ScriptEngine::o_cdaPlay() {
	queueWithWord(kCmdCdaPlay, "o_cdaPlay");
}

void ScriptEngine::o_fmSoundEffect() {
	queueWithWord(kCmdFmSoundEffect, "o_fmSoundEffect");
}

void ScriptEngine::o_waitFrames() {
	queueWithWord(kCmdWaitFrames, "o_waitFrames");
}

// Queues the same command as o_animOps, with a fixed 3 in place of its first operand word and the
// word at offset 1 as the second.
void ScriptEngine::o_animWait() {
	if (isActionEnabled())
		queue({kCmdAnimOps, 3, operandWord(1, "o_animWait")});
}

void ScriptEngine::o_pcmSoundWait() {
	queueOnly(kCmdPcmWait);
}

void ScriptEngine::o_fmMusicWait() {
	queueOnly(kCmdFmMusicWait);
}

void ScriptEngine::o_cdaWait() {
	queueOnly(kCmdCdaWait);
}

void ScriptEngine::o_fmSfxWait() {
	queueOnly(kCmdFmSfxWait);
}

// Opcodes that share one handler differ in operand types. When the first type is 4, the operands
// start one byte later, so handlers read offset 2 where the short form reads 1.
bool ScriptEngine::longForm() const {
	return _opcodes[getOpcode(_pos)].type0 == 4;
}

void ScriptEngine::o_displayDialog() {
	if (!isActionEnabled())
		return;
	// The short form has one operand, so a 0 fills the first slot and the queued command stays
	// three words long.
	if (longForm())
		queue({kCmdDisplayDialog, operandWord(2, "o_displayDialog"), operandWord(4, "o_displayDialog")});
	else
		queue({kCmdDisplayDialog, 0, operandWord(1, "o_displayDialog")});
}

// The high byte of the location names the module and the low byte the graphics to start. From
// 0x0305, going to 0x0307 queues a reset and then start 7. Going to 0x0407 also loads module 4
// between them. Going to 0x0305 queues nothing.
void ScriptEngine::o_loadModuleAndStartGfx() {
	if (!isActionEnabled())
		return;
	const uint16 location = operandWord(1, "o_loadModuleAndStartGfx");
	if (location == _script->location)
		return;
	queue({kCmdGfxReset});
	if ((location >> 8) != (_script->location >> 8)) {
		queue({kCmdLoadResource});
		// The load address is a 32-bit value, written straight to the queue because queue() takes
		// only 16-bit words.
		if (_queue)
			_queue->writeUInt32(MemMapping::MEM_MODULE_LOCATION);
		queue({(uint16)(location >> 8)});
	}
	queue({kCmdGfxStart, (uint16)(location & 0xFF)});
	_script->location = location;
}

// While a subroutine runs, the saved position is its outermost caller; otherwise it is the script
// position. History slots past the array's count are stored as 0.
void ScriptEngine::recordSavePoint() {
	Script &s = *_script;
	s.savedPos = s.pos;
	getArrayEntry(kSubroutines, 0, s.savedPos);
	s.savedFileNo = s.fileNo;
	s.savedPosCount = arrayCount(kHistory);
	for (uint8 i = 0; i < ARRAYSIZE(s.savedPositions); i++) {
		uint16 value = 0;
		getArrayEntry(kHistory, i, value);
		s.savedPositions[i] = value;
	}
}

void ScriptEngine::o_sysOps() {
	if (!isActionEnabled())
		return;
	const char *who = "o_sysOps";
	// Only the sub-operation word moves with the long form; the operands after it are read at
	// fixed offsets 4, 5, 7, 8 and 10 in either form.
	const uint16 sub = operandWord(longForm() ? 2 : 1, who);
	switch (sub) {
	case 0:
		queue({kCmdFmSfxBlock});
		break;
	case 1:
		queue({kCmdSaveGame, operandWord(4, who)});
		recordSavePoint();
		break;
	case 2:
		queue({kCmdWaitForStartButton});
		break;
	case 3:
		queue({kCmdShooterSequenceResetScore});
		break;
	case 4:
		if (_actionSeq)
			_actionSeq->setup(operandWord(4, who));
		queue({kCmdShooterSequenceRun});
		break;
	case 5:
		// The word read becomes the opcode result; with no handler connected the result is 0.
		_opResult = _memHandler ? _memHandler->readWord(operandWord(4, who)) : 0;
		break;
	case 6:
		if (_memHandler)
			_memHandler->writeWord(operandWord(5, who), operandWord(7, who));
		break;
	case 7:
		queue({kCmdPcmBlock, (uint16)(operandWord(4, who) ? 1 : 0)});
		break;
	case 8:
		if (!operandWord(4, who))
			queue({kCmdAnimOps, 2, 1});
		else
			queue({kCmdInvItemCloseUp, operandWord(8, who), operandWord(10, who)});
		break;
	case 9:
		// Stores the operand plus 2, so an operand of 0 writes 2, while sub-operation 11 writes 1
		// after a restore.
		if (_script->state)
			*_script->state = (int16)(operandWord(4, who) + 2);
		break;
	case 10:
		if (_ui)
			_ui->setVerbInterfaceMode(operandWord(4, who));
		break;
	case 11:
		if (!_memHandler)
			break;
		if (!operandWord(4, who)) {
			_memHandler->saveTempState();
		} else {
			_memHandler->restoreTempState();
			if (_script->state)
				*_script->state = 1;
		}
		break;
	case 12:
		// Every flag from bit 429 on.
		_flags[0x35] &= 0xF8;
		// The loop stops at the end of the flag area, so the spare zero byte behind it is left as
		// it is.
		for (uint32 i = 0x36; i < kFlagAreaSize; i++)
			_flags[i] = 0;
		break;
	case 13:
		queue({kCmdCdaSync, operandWord(5, who), operandWord(8, who), operandWord(10, who)});
		break;
	default:
		break;
	}
}

} // namespace Glimmark
