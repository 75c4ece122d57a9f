/*
 * Runs the game's bytecode. The script file starts with a table of 16-bit start positions, one per
 * sequence. Each sequence is a series of postfix expressions, and each expression is followed by a
 * skip word. Literals and references go onto a 256-entry stack. References address 32-bit words of
 * the state block through stateDword. Every fault sets _halted, which each step checks and which
 * the dispatcher reads to stop.
 */
#include "script/script_machine.h"

#include "common/textconsole.h"

namespace Olm {

namespace {

const uint16 kEndWord = 0x7FFF;
const uint32 kStackSize = 256;
const uint8 kLastOpcode = 13;

uint32 truth(bool value) {
	return value ? kScriptTrue : kScriptFalse;
}

// The offset must be word-aligned and leave room for 4 bytes: with a 1024-byte block, 1020 is the
// last valid offset.
bool validStateOffset(uint32 offset) {
	return (offset & 3) == 0 && offset <= kStateBytes - 4;
}

} // namespace

// On a bad offset this halts and returns word 0, so the caller always gets a reference it can
// write through.
uint32 &ScriptMachine::stateDword(uint32 offset) {
	if (!validStateOffset(offset)) {
		warning("OlmEngine::stateDword(): Invalid state offset 0x%04x", offset);
		_halted = true;
		return _state[0];
	}
	return _state[offset / 4];
}

// The const reader reports a bad offset as 0 and does not halt.
uint32 ScriptMachine::stateDword(uint32 offset) const {
	return validStateOffset(offset) ? _state[offset / 4] : 0;
}

void ScriptMachine::resetState() {
	for (uint32 &w : _state)
		w = 0;
	word(kStateClockTicks) = kNewGameClockTicks;
	word(kStateSequenceId) = 1;
	_halted = false;
}

void ScriptMachine::resetWorkingState() {
	_stackDepth = 0;
	_halted = false;
}

// Both bytes are signed: the low byte adds ones and the high byte adds 256s. 0x01FE gives -2 + 256
// = 254, and 0xFFFC gives -4 - 256 = -260.
int32 ScriptMachine::skipDisplacement(uint16 word) {
	return (int32)(int8)(word & 0xFF) + 256 * (int32)(int8)(word >> 8);
}

// Bit 0 is dropped and bits 1 to 12 are doubled into a byte offset, so 0x0010 gives offset 32,
// which is word 8. Bit 13 moves the offset into the secondary bank.
uint32 ScriptMachine::referenceOffset(uint32 word) {
	uint32 offset = (word & 0x1FFE) * 2;
	if (word & 0x2000)
		offset += kStateSecondaryBank;
	return offset;
}

bool ScriptMachine::readScriptWord(uint32 position, uint16 &out) const {
	// The size is checked before size() - 2 is computed, so an empty or one-byte script cannot
	// wrap that subtraction around.
	if (!_script || _script->size() < 2 || position > _script->size() - 2)
		return false;
	const byte *p = _script->data() + position;
	out = (uint16)(p[0] | (p[1] << 8));
	return true;
}

bool ScriptMachine::push(uint32 value) {
	if (_stackDepth >= kStackSize) {
		_halted = true;
		return false;
	}
	_scriptStack[_stackDepth++] = value;
	return true;
}

bool ScriptMachine::pop(uint32 &out) {
	if (_stackDepth == 0) {
		_halted = true;
		return false;
	}
	out = _scriptStack[--_stackDepth];
	return true;
}

uint32 ScriptMachine::dereference(uint32 value) {
	if (!isReference(value))
		return value;
	return stateDword(referenceOffset(value));
}

// Both operands default to kScriptFault, so a failed pop yields that value. The right operand is
// popped first because it was pushed last.
void ScriptMachine::popScriptOperands(uint32 &left, uint32 &right) {
	right = kScriptFault;
	left = kScriptFault;
	if (pop(right))
		right = dereference(right);
	if (pop(left))
		left = dereference(left);
}

// Pops the value and then the target, which must be a reference. A write to the clock word in the
// primary bank also notifies the context.
uint32 ScriptMachine::assign() {
	uint32 value;
	if (!pop(value))
		return kScriptFault;
	value = dereference(value);
	uint32 target;
	if (!pop(target))
		return kScriptFault;
	if (!isReference(target)) {
		_halted = true;
		return kScriptFault;
	}
	const uint32 offset = referenceOffset(target);
	stateDword(offset) = value;
	if (offset == kStateClockTicks && !(target & 0x2000) && _context)
		_context->notifyGameClockTicksChanged();
	return truth(value != 0);
}

// Words whose top two bits are not 01 are pushed as operands. Words with 01 are operators or the
// end word. The end word returns the top of the stack, or slot 0 when the stack is empty.
// Comparisons and opcodes 9 and 10 set conditionFlag to 0, which tells the caller to follow the
// skip word.
uint32 ScriptMachine::executeScriptExpression(uint32 &position, int32 &conditionFlag) {
	_stackDepth = 0;
	for (;;) {
		if (_halted)
			return kScriptFault;
		uint16 w;
		if (!readScriptWord(position, w)) {
			_halted = true;
			return kScriptFault;
		}
		position += 2;
		if ((w & 0xC000) != 0x4000) {
			if (!push(w))
				return kScriptFault;
			continue;
		}
		if (w == kEndWord) {
			if (_stackDepth > 0)
				_stackDepth--;
			return _scriptStack[_stackDepth];
		}
		const uint8 opcode = (uint8)(w & 0xFF);
		if (opcode > kLastOpcode) {
			warning("OlmEngine::executeScriptExpression(): Unknown script opcode 0x%02x", opcode);
			_halted = true;
			return kScriptFault;
		}
		uint32 result;
		if (opcode == 4) {
			result = assign();
		} else {
			uint32 left, right;
			popScriptOperands(left, right);
			switch (opcode) {
			case 0:
			case 9:
				result = left & right;
				break;
			case 1:
			case 10:
				result = left | right;
				break;
			case 2:
				result = truth(left == right);
				break;
			case 3:
				result = truth(left != right);
				break;
			case 5:
				result = truth(left < right);
				break;
			case 6:
				result = truth(left > right);
				break;
			case 7:
				result = truth(left <= right);
				break;
			case 8:
				result = truth(left >= right);
				break;
			case 11:
				result = left ^ right;
				break;
			case 12:
				result = left + right;
				break;
			default:
				result = left - right;
				break;
			}
			// Only these opcodes mark the expression as a condition. An expression without one
			// leaves the flag at -1, and that ends the sequence.
			if (opcode == 2 || opcode == 3 || (opcode >= 5 && opcode <= 10))
				conditionFlag = 0;
		}
		if (_halted)
			return kScriptFault;
		if (!push(result))
			return kScriptFault;
	}
}

// Clears the dispatcher code first, so only a code that this run writes is seen afterwards.
// Sequence id's start position is the table word at 2 * (id - 1).
void ScriptMachine::executeCurrentScriptSequence() {
	word(kStateDispatcherCode) = 0;
	const uint32 id = word(kStateSequenceId);
	uint16 start = 0;
	// The start entry of sequence id lies at 2 * (id - 1); ids past the table
	// cannot wrap because the file size bounds the comparison.
	if (id == 0 || id - 1 > 0x7FFFFFFFu || !readScriptWord((id - 1) * 2, start)) {
		warning("OlmEngine::executeCurrentScriptSequence(): Invalid sequence id %u", id);
		_halted = true;
		return;
	}
	uint32 position = start;
	// Every round either ends the sequence or moves by a skip word; a script
	// whose skips never reach an end would loop forever, so the rounds are
	// bounded by far more than any sequence of the game needs.
	const uint32 roundLimit = 1u << 16;
	for (uint32 round = 0; !_halted; round++) {
		if (round == roundLimit) {
			warning("OlmEngine::executeCurrentScriptSequence(): Sequence %u does not end", id);
			_halted = true;
			return;
		}
		int32 conditionFlag = -1;
		const uint32 result = executeScriptExpression(position, conditionFlag);
		// A nonzero flag means the expression held no condition, which ends the sequence here.
		if (_halted || conditionFlag != 0)
			return;
		uint16 skip;
		if (!readScriptWord(position, skip)) {
			_halted = true;
			return;
		}
		// A true result steps over the skip word to the next expression. A false result adds the
		// displacement to the position of the skip word itself.
		if (isTrue(result))
			position += 2;
		else
			position = (uint32)((int64)position + skipDisplacement(skip));
	}
}

} // namespace Olm
