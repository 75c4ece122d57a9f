// Blocks, comparisons, labels, skippable sections, variables and arithmetic.

#include "common/debug.h"
#include "common/textconsole.h"

#include "debug_channels.h"
#include "qorv2.h"
#include "script/executor.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {
namespace Script {

namespace {

enum : byte { kOpIfFalse = 3, kOpIfInteraction = 6, kOpEndIf = 7, kOpElse = 8, kOpSkipWord = 0x14, kOpClearSkippable = 0x1D };

// Opcodes 3 through 6 each open a block that a matching kOpEndIf closes, so the skip scan counts
// them to track nesting.
bool isBlockOpener(byte opcode) {
	return opcode >= kOpIfFalse && opcode <= kOpIfInteraction;
}

/** Reads one instruction header; false at the end of the stream. */
bool readHeader(Common::MemoryReadStream *s, byte &opcode, byte &length) {
	if (s->pos() >= s->size())
		return false;
	opcode = s->readByte();
	if (s->pos() >= s->size())
		return false;
	length = s->readByte();
	return true;
}

/** Skips `length` operand bytes; false (at the end) when fewer remain. */
bool skipOperands(Common::MemoryReadStream *s, byte length) {
	// Testing the remaining bytes first keeps a truncated last instruction from being read past
	// the end; the stream is parked at its end so callers see it as exhausted.
	if (s->size() - s->pos() < length) {
		s->seek(0, SEEK_END);
		return false;
	}
	s->skip(length);
	return true;
}

} // namespace

// Passes over whole instructions until the block opened by the calling opcode closes. depth starts
// at 1 because that opener is already consumed. Example with stopAtElse: [IfTrue fails] A [IfFalse
// B Else C EndIf] Else D EndIf — the inner IfFalse raises depth to 2, so its Else is passed over;
// its EndIf drops depth to 1; the outer Else then stops the scan and D runs next.
void ScriptExecutor::skipBlockBody(bool stopAtElse, const char *who) {
	if (!_script)
		return;
	const uint32 pos = (uint32)_script->pos();
	// A handler that read more or fewer operand bytes than its header declared leaves the position
	// off _expectedPos; the difference is reported under the caller's name and the scan starts
	// from where the stream really is.
	if (pos != _expectedPos) {
		warning("Qorv2::ScriptExecutor::%s resyncing stream from %u to %u", who, _expectedPos, pos);
		_expectedPos = pos;
	}
	uint depth = 1;
	byte opcode, length;
	while (depth && readHeader(_script, opcode, length)) {
		if (isBlockOpener(opcode))
			depth++;
		// Only an Else at the outer level ends a failed branch; opElse passes stopAtElse false, so
		// it skips the else branch up to its EndIf.
		if (stopAtElse && depth == 1 && opcode == kOpElse)
			depth = 0;
		else if (opcode == kOpEndIf)
			depth--;
		// The operands of the closing EndIf or Else are consumed too, so execution resumes at the
		// instruction after it.
		if (!skipOperands(_script, length))
			break;
	}
	// The scan moved the stream on purpose; updating _expectedPos keeps the fetch loop from
	// reporting the move as drift.
	_expectedPos = (uint32)_script->pos();
}

void ScriptExecutor::scriptSkipBlock() {
	// Used when a condition fails: execution continues after the matching Else, or after the
	// matching EndIf when the block has no Else.
	skipBlockBody(true, "scriptSkipBlock");
}

void ScriptExecutor::scriptSkipAlternate() {
	// Reached when a true branch runs into its Else: skips the else branch up to the matching
	// EndIf.
	skipBlockBody(false, "scriptSkipAlternate");
}

// Returns true with the stream just after the header of the first kOpClearSkippable found; if the
// stream runs out first, the section was never closed and kErrorSkippableOpen is set.
bool ScriptExecutor::skipToEndOfSkippableSection() {
	byte opcode, length;
	// The size minus 1 bound stops the loop once fewer than two bytes remain, since no full header
	// fits there.
	while (_script && _script->pos() < _script->size() - 1 && readHeader(_script, opcode, length)) {
		if (opcode == kOpClearSkippable) {
			_skippable = false;
			return true;
		}
		if (!skipOperands(_script, length))
			break;
	}
	setScriptError(kErrorSkippableOpen);
	// _skippable is cleared on both outcomes so step() does not report the same section again.
	_skippable = false;
	return false;
}

int ScriptExecutor::opSetVar() {
	uint index;
	// The destination and both halves are read even when the index is invalid, so the stream stays
	// aligned with the instruction's length.
	const bool valid = readDestinationIndex(index, false);
	uint16 low, high;
	scriptReadValuePair(low, high);
	debugC(3, kDebugScript, "SCRIPT::setVar(variableIndex=%u, value1=%u, value2=%u)", index, low, high);
	if (valid)
		setVariableValue(index, low + 65536u * high);
	return kContinue;
}

int ScriptExecutor::opSetVarOr() {
	uint index;
	const bool valid = readDestinationIndex(index, false);
	uint16 low1, high1, low2, high2;
	scriptReadValuePair(low1, high1);
	scriptReadValuePair(low2, high2);
	// The stored low half is the first pair's high word ORed with the second pair's low word, and
	// its high half is the second pair's high word; the first pair's low word is not used.
	// Example: high1 0x0F, low2 0xF0, high2 1 store 0xFF + 65536 = 65791.
	const uint16 a = high1 | low2;
	debugC(3, kDebugScript, "SCRIPT::setVarOr(variableIndex=%u, value1=%u, value2=%u, value3=%u)", index, high1, a,
	       high2);
	if (valid)
		setVariableValue(index, a + 65536u * high2);
	return kContinue;
}

int ScriptExecutor::opIfFalse() {
	uint16 low, high;
	scriptReadValuePair(low, high);
	debugC(3, kDebugScript, "SCRIPT::ifFalse(result1=%u, result2=%u)", low, high);
	// Either half being nonzero skips the block, so the body runs only when the whole 32-bit value
	// is zero.
	if (low || high)
		scriptSkipBlock();
	return kContinue;
}

int ScriptExecutor::opIfTrue() {
	uint16 low, high;
	scriptReadValuePair(low, high);
	debugC(3, kDebugScript, "SCRIPT::ifTrue(result1=%u, result2=%u)", low, high);
	// The reverse of opIfFalse: the body runs when either half is nonzero.
	if (!low && !high)
		scriptSkipBlock();
	return kContinue;
}

int ScriptExecutor::opCompare() {
	// The sub-opcode byte comes right after the header, before the two values.
	const byte sub = _script->readByte();
	debugC(3, kDebugScript, "- Second block opcode: %.2x %s (%.2x)", sub, opcodeName(5), 5);
	// Both values are compared as signed, so 0xFFFFFFFF counts as -1 and is less than 0 under
	// sub-opcode 3.
	const int32 x = (int32)scriptReadValue();
	const int32 y = (int32)scriptReadValue();
	debugC(3, kDebugScript, "SCRIPT::compare(val1=%d, val2=%d)", x, y);
	bool holds = false;
	switch (sub) {
	case 1: holds = x == y; break;
	case 2: holds = x != y; break;
	case 3: holds = x < y; break;
	case 4: holds = x > y; break;
	case 5: holds = x <= y; break;
	case 6: holds = x >= y; break;
	default:
		// An unknown sub-opcode leaves holds false, so the block is skipped as if the test had
		// failed.
		debugC(3, kDebugScript, "SCRIPT::compare: unknown sub-opcode 0x%02x, skipping block", sub);
		break;
	}
	if (!holds)
		scriptSkipBlock();
	return kContinue;
}

int ScriptExecutor::opIfInteraction() {
	const byte sub = _script->readByte();
	uint16 i1, i2, o1, o2, unused;
	scriptReadValuePair(i1, i2);
	scriptReadValuePair(o1, unused);
	scriptReadValuePair(o2, unused);
	debugC(3, kDebugScript,
	       "SCRIPT::ifInteraction(subOpcode=0x%02x, interacted1=%u, interacted2=%u, object1=%u, object2=%u)", sub, i1,
	       i2, o1, o2);
	// The two interacted ids match the two object ids in either order, e.g. 5 and 7 against 7 and
	// 5; only the first word of each object pair takes part.
	bool match = (i1 == o1 && i2 == o2) || (i1 == o2 && i2 == o1);
	// Sub-opcode 2 inverts the test; any other value tests for a match.
	if (sub == 2)
		match = !match;
	if (!match)
		scriptSkipBlock();
	return kContinue;
}

int ScriptExecutor::opEndIf() {
	// EndIf only marks a block end for the skip scans; reached in normal flow it does nothing.
	debugC(3, kDebugScript, "SCRIPT::endIf()");
	return kContinue;
}

int ScriptExecutor::opElse() {
	debugC(3, kDebugScript, "SCRIPT::else()");
	// Reaching an Else in normal flow means the true branch has just finished, so the else branch
	// is skipped.
	scriptSkipAlternate();
	return kContinue;
}

int ScriptExecutor::opNop09() {
	debugC(3, kDebugScript, "SCRIPT::nop09()");
	return kContinue;
}

int ScriptExecutor::opSkipUntil14() {
	// kOpSkipWord instructions act as labels: the search starts at offset 0, so a jump can go
	// backwards, and on a matching tag it leaves the stream just after the label's word.
	const uint16 tag = _script->readUint16LE();
	debugC(3, kDebugScript, "SCRIPT::skipUntil14(tag=%.4x)", tag);
	_script->seek(0);
	for (;;) {
		byte opcode, length;
		if (!readHeader(_script, opcode, length)) {
			setScriptError(kErrorLabelMissing);
			break;
		}
		if (opcode == kOpSkipWord) {
			// The eos test rejects a tag word that ran past the end of the stream.
			if (_script->readUint16LE() == tag && !_script->eos())
				break;
		} else if (!skipOperands(_script, length)) {
			setScriptError(kErrorLabelMissing);
			break;
		}
	}
	// An end-of-stream flag left by the search must not end the fetch loop, and _expectedPos takes
	// the new position so the jump is not reported as drift.
	_script->clearErr();
	_expectedPos = (uint32)_script->pos();
	return kContinue;
}

int ScriptExecutor::opSkipWord() {
	// Run in sequence, a label only consumes its tag word.
	debugC(3, kDebugScript, "SCRIPT::skipWord(%u)", _script->readUint16LE());
	return kContinue;
}

int ScriptExecutor::opSetSkippable() {
	debugC(3, kDebugScript, "SCRIPT::setSkippable()");
	// The flag stays set until opClearSkippable or skipToEndOfSkippableSection clears it; step()
	// treats a stream that ends while it is set as kErrorSkippableOpen.
	_skippable = true;
	return kContinue;
}

int ScriptExecutor::opClearSkippable() {
	debugC(3, kDebugScript, "SCRIPT::clearSkippable()");
	_skippable = false;
	return kContinue;
}

int ScriptExecutor::compareValues(bool add) {
	const uint32 a = scriptReadValue();
	const uint32 b = scriptReadValue();
	debugC(3, kDebugScript, add ? "SCRIPT::addValues(a=%u, b=%u)" : "SCRIPT::subValues(a=%u, b=%u)", a, b);
	// The arithmetic is unsigned and wraps: 3 - 5 gives 0xFFFFFFFE.
	const uint32 r = add ? a + b : a - b;
	if (_script->eos())
		return kContinue; // a truncated instruction: the fetch loop ends the script
	// Operand a is read again as the destination, then operand b is passed over.
	_script->seek(-(int64)(2 * valueOperandSize()), SEEK_CUR);
	scriptSaveVariableHelper(r);
	// After an error the skip is left out, since the fetch loop stops at the error before reading
	// on.
	if (!_scriptError)
		_script->skip(valueOperandSize());
	return kContinue;
}

int ScriptExecutor::opAddValues() {
	return compareValues(true);
}

int ScriptExecutor::opSubValues() {
	return compareValues(false);
}

int ScriptExecutor::opResetToSceneScript() {
	debugC(3, kDebugScript, "SCRIPT::resetToSceneScript()");
	// The pass drops back to the scene's own script at its start, and _expectedPos is reset so the
	// jump is not taken for drift.
	_currentObject = 0;
	setCurrentSceneScriptAt(0);
	_expectedPos = 0;
	return kContinue;
}

int ScriptExecutor::opEndOverlayText() {
	debugC(3, kDebugScript, "SCRIPT::endOverlayText()");
	// Turns off the overlay mode set by opLoadOverlayFont; opAddOverlayTextEntry reports
	// kErrorNoOverlayFont while it is off.
	_overlayTextActive = false;
	return kContinue;
}

int ScriptExecutor::opClearActorInventory() {
	// The main actor's inventory is whatever an owner value of 0x400 plus its index marks, e.g.
	// 0x403 for actor 3; each such object gets owner 0.
	const uint16 holder = (uint16)(0x400 + (Scenes::instance().mainActor & 0xFFFF));
	for (GameObject *object : GameObjects::instance().objects)
		if (object && object->owner == holder)
			object->owner = 0;
	// The view shows what its source holds now; an item that left it leaves the cursor.
	View1 *view = _engine ? _engine->findGameView() : nullptr;
	if (view && view->_inventorySource) {
		view->setInventorySource(view->_inventorySource);
		const GameObject *held = view->_inventorySelection;
		// Ownership is compared in the same 0x400-plus-index form used for the holder above.
		if (held && held->owner != 0x400 + view->_inventorySource->index)
			view->_inventorySelection = nullptr;
	}
	return kContinue;
}

int ScriptExecutor::opV2Nop() {
	debugC(3, kDebugScript, "SCRIPT::%s() [v2 nop]", opcodeName(_currentOpcode));
	// Opcodes that do nothing in generation 2 still pass over the rest of their instruction, so
	// the next header is read at the right place.
	scriptSkipOpcodeRemainder(_currentOpcode);
	return kContinue;
}

} // namespace Script
} // namespace Qorv2
