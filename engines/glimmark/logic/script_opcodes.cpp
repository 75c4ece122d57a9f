// The opcodes that compute values, steer a pass, call and return, walk the
// verb tree and change flags. Layouts are byte offsets from the opcode byte.

#include "logic/script.h"

#include "common/debug.h"
#include "common/textconsole.h"

#include "gamestate.h"
#include "logic/logic.h"
#include "resources/util.h"

namespace Glimmark {

// Each range maps a run of opcodes to one handler, and the ranges cover every opcode from 0 to 74
// exactly once. Handlers shared by several opcodes tell them apart by operand types.
void ScriptEngine::installHandlers() {
	struct Range {
		uint8 first, last;
		Handler handler;
	};
	static const Range kTable[] = {
	    {1, 3, &ScriptEngine::o_evalAdd},
	    {6, 9, &ScriptEngine::o_evalAnd},
	    {11, 11, &ScriptEngine::o_runSubScript},
	    {12, 12, &ScriptEngine::o_callSubroutine},
	    {14, 14, &ScriptEngine::o_incrCounter},
	    {16, 18, &ScriptEngine::o_evalEquals},
	    {19, 19, &ScriptEngine::o_clearFlags},
	    {20, 20, &ScriptEngine::o_setFlags},
	    {21, 21, &ScriptEngine::o_getPrevPosition},
	    {22, 22, &ScriptEngine::o_evalLess},
	    {23, 23, &ScriptEngine::o_evalLessOrEqual},
	    {24, 25, &ScriptEngine::o_doEitherOr},
	    {26, 27, &ScriptEngine::o_doIf},
	    {28, 29, &ScriptEngine::o_setResult},
	    {30, 39, &ScriptEngine::o_runFunction},
	    {40, 41, &ScriptEngine::o_evalGreater},
	    {42, 42, &ScriptEngine::o_evalGreaterOrEqual},
	    {43, 44, &ScriptEngine::o_break},
	    {45, 45, &ScriptEngine::o_nop},
	    {46, 47, &ScriptEngine::o_evalTrue},
	    {48, 48, &ScriptEngine::o_start},
	    {49, 51, &ScriptEngine::o_evalOr},
	    {52, 53, &ScriptEngine::o_condExec},
	    {54, 55, &ScriptEngine::o_sentenceRecurseBegin},
	    {56, 56, &ScriptEngine::o_verbOps},
	    {57, 57, &ScriptEngine::o_sentenceRecurseEnd},
	    {58, 58, &ScriptEngine::o_returnFromSubScript},
	    {59, 60, &ScriptEngine::o_checkSubRecurseState},
	    {62, 62, &ScriptEngine::o_randomSwitch},
	    {63, 63, &ScriptEngine::o_sequentialSwitch},
	    {64, 64, &ScriptEngine::o_nop},
	    {0, 0, &ScriptEngine::o_animOps},
	    {4, 4, &ScriptEngine::o_chatWithPortraitAnim},
	    {5, 5, &ScriptEngine::o_pcmSound},
	    {10, 10, &ScriptEngine::o_fmMusicStart},
	    {13, 13, &ScriptEngine::o_cdaPlay},
	    {15, 15, &ScriptEngine::o_fmSoundEffect},
	    {61, 61, &ScriptEngine::o_loadModuleAndStartGfx},
	    {65, 66, &ScriptEngine::o_sysOps},
	    {67, 68, &ScriptEngine::o_displayDialog},
	    {69, 69, &ScriptEngine::o_animWait},
	    {70, 70, &ScriptEngine::o_pcmSoundWait},
	    {71, 71, &ScriptEngine::o_fmMusicWait},
	    {72, 72, &ScriptEngine::o_cdaWait},
	    {73, 73, &ScriptEngine::o_fmSfxWait},
	    {74, 74, &ScriptEngine::o_waitFrames},
	};
	for (const Range &r : kTable)
		for (int op = r.first; op <= r.last; op++)
			setHandler((uint8)op, r.handler);
}

// ---- Values -------------------------------------------------------------------------------

void ScriptEngine::evalOperands(uint16 &a, uint16 &b, bool two) {
	// The skip cursor keeps the instruction start while the first operand is read from the byte
	// after the opcode. The second read begins at _skipPos, not after the first operand, so it
	// depends on where runOpcodeOrReadVar leaves the skip cursor.
	const ScriptEngineOpcode &op = _opcodes[getOpcode(_pos)];
	_skipPos = _pos;
	_pos++;
	runOpcodeOrReadVar(op.type0, a);
	if (two) {
		_pos = _skipPos;
		runOpcodeOrReadVar(op.type1, b);
	}
}

void ScriptEngine::evalBinary(uint16 (*op)(uint16 a, uint16 b)) {
	uint16 a = 0, b = 0;
	evalOperands(a, b, true);
	_opResult = op(a, b);
}

namespace {

// True is all bits set, so comparison results combine correctly through the And and Or opcodes.
uint16 truth(bool value) {
	return value ? 0xFFFF : 0;
}

} // namespace

// Comparisons set the second operand against the first.
void ScriptEngine::o_evalAdd() {
	// The sum wraps at 16 bits: 0xFFFF plus 2 gives 1.
	evalBinary([](uint16 a, uint16 b) { return (uint16)(a + b); });
}
void ScriptEngine::o_evalAnd() {
	evalBinary([](uint16 a, uint16 b) { return (uint16)(a & b); });
}
void ScriptEngine::o_evalOr() {
	evalBinary([](uint16 a, uint16 b) { return (uint16)(a | b); });
}
void ScriptEngine::o_evalEquals() {
	evalBinary([](uint16 a, uint16 b) { return truth(b == a); });
}
void ScriptEngine::o_evalLess() {
	// With a = 5 and b = 3 the test is 3 < 5, giving 0xFFFF.
	evalBinary([](uint16 a, uint16 b) { return truth(b < a); });
}
void ScriptEngine::o_evalLessOrEqual() {
	evalBinary([](uint16 a, uint16 b) { return truth(b <= a); });
}
void ScriptEngine::o_evalGreater() {
	evalBinary([](uint16 a, uint16 b) { return truth(b > a); });
}
void ScriptEngine::o_evalGreaterOrEqual() {
	evalBinary([](uint16 a, uint16 b) { return truth(b >= a); });
}

// Gives 0xFFFF only for an operand of 0, so a true value of 0xFFFF becomes 0 and 0 becomes 0xFFFF.
void ScriptEngine::o_evalTrue() {
	uint16 a = 0, unused = 0;
	evalOperands(a, unused, false);
	_opResult = truth(a == 0);
}

// Counts back from the newest history entry: with 5 entries, n = 1 reads index 4. When n exceeds
// the count the uint8 index wraps. Whenever the entry cannot be read, the result is 0xFFFF.
void ScriptEngine::o_getPrevPosition() {
	const uint8 n = (uint8)operandWord(1, "o_getPrevPosition");
	const uint8 i = (uint8)(arrayCount(kHistory) - n);
	if (!getArrayEntry(kHistory, i, _opResult))
		_opResult = 0xFFFF;
}

// With first operand type 5, the result is 1 when v appears anywhere in the subroutine stack, else
// 0. Otherwise v = 0 gives the current script position, and v = n gives the n-th caller from the
// top: with 3 entries, v = 1 reads index 2.
void ScriptEngine::o_checkSubRecurseState() {
	const uint16 v = operandWord(1, "o_checkSubRecurseState");
	_skipPos = _pos;
	const uint8 count = arrayCount(kSubroutines);
	if (_opcodes[getOpcode(_pos)].type0 == 5) {
		_opResult = 0;
		uint16 entry = 0;
		for (uint8 i = 0; i < count; i++)
			if (getArrayEntry(kSubroutines, i, entry) && entry == v)
				_opResult = 1;
	} else if (!v) {
		_opResult = _script->pos;
	} else if (!getArrayEntry(kSubroutines, (uint8)(count - v), _opResult)) {
		_opResult = 0xFFFF;
	}
}

// ---- Flow ---------------------------------------------------------------------------------

void ScriptEngine::o_start() {
	// Steps over its own opcode byte and runs the single instruction that follows it.
	_pos++;
	runOpcode();
}

void ScriptEngine::o_doIf() {
	uint16 cond = 0, unused = 0;
	evalOperands(cond, unused, false);
	if (cond) {
		_pos = _skipPos;
		runOpcode();
	}
}

void ScriptEngine::o_doEitherOr() {
	const uint8 type = _opcodes[getOpcode(_pos)].type0;
	// The else target at offset 1 is an absolute script position, not an offset. The condition is
	// read from offset 3, and a true value runs the instruction at the skip cursor.
	const uint16 elsePos = operandWord(1, "o_doEitherOr");
	_skipPos = _pos;
	_pos += 3;
	uint16 cond = 0;
	runOpcodeOrReadVar(type, cond);
	_pos = cond ? _skipPos : elsePos;
	runOpcode();
}

void ScriptEngine::o_condExec() {
	// Tests the opcode at the skip cursor as its caller left it, not the opcode at _pos; when that
	// opcode's second operand type is 7, nothing runs.
	if (_opcodes[getOpcode(_skipPos)].type1 == 7)
		return;
	_pos += 3;
	runOpcode();
}

// Each function op is found again from the instruction start, because running the previous one
// moves both cursors. The count is taken once, before any op runs.
void ScriptEngine::o_runFunction() {
	const uint32 start = _pos;
	_skipPos = start;
	const int count = countFunctionOps();
	for (int k = 1; k <= count; k++) {
		_skipPos = start;
		seekToFunctionOp(k);
		_pos = _skipPos;
		runOpcode();
	}
}

void ScriptEngine::o_sequentialSwitch() {
	const uint32 start = _pos;
	const uint16 counter = operandWord(1, "o_sequentialSwitch");
	_skipPos = start + 3;
	const uint8 count = countFunctionOps();
	// The flag holds the last branch run, and branches are numbered from 1. With 3 branches and a
	// stored 0, successive passes run 1, 2, 3, 3, because the last branch is never stored and so
	// repeats. A pass that offered verbs leaves the counter unchanged.
	const uint16 k = (uint16)(getFlags(counter) + 1);
	_skipPos = start + 3;
	seekToFunctionOp(k);
	_pos = _skipPos;
	runOpcode();
	if (!arrayCount(kOffers) && k != count)
		setFlags(counter, k);
}

void ScriptEngine::o_randomSwitch() {
	const uint32 start = _pos;
	const uint16 result = operandWord(1, "o_randomSwitch");
	_skipPos = start + 3;
	const uint8 count = countFunctionOps();
	// The branch drawn, from 1 to the number of branches, is stored in the flag field named at
	// offset 1.
	const uint8 k = (uint8)Util::rngGetNumberFromRange(1, count);
	_skipPos = start + 3;
	seekToFunctionOp(k);
	_pos = _skipPos;
	runOpcode();
	setFlags(result, k);
}

// ---- Flags --------------------------------------------------------------------------------

void ScriptEngine::o_setResult() {
	// The destination selector is at offset 1, and the value, of the second operand type, is at
	// offset 3.
	if (!isActionEnabled())
		return;
	const uint16 dest = operandWord(1, "o_setResult");
	const uint8 type = _opcodes[getOpcode(_pos)].type1;
	_skipPos = _pos;
	_pos += 3;
	uint16 value = 0;
	runOpcodeOrReadVar(type, value);
	setFlags(dest, value);
}

void ScriptEngine::o_setFlags() {
	if (isActionEnabled())
		setFlags(operandWord(1, "o_setFlags"), 0xFFFF);
}

void ScriptEngine::o_clearFlags() {
	if (isActionEnabled())
		setFlags(operandWord(1, "o_clearFlags"), 0);
}

void ScriptEngine::o_incrCounter() {
	if (!isActionEnabled())
		return;
	const uint16 sel = operandWord(1, "o_incrCounter");
	const uint16 value = getFlags(sel);
	// Saturates at the field's maximum: a selector whose low nibble is 2 names a 3-bit field, so
	// the counter stops at 7.
	if (value < (1u << ((sel & 15) + 1)) - 1)
		setFlags(sel, value + 1u);
}

// ---- Positions, sub-scripts and subroutines ------------------------------------------------

void ScriptEngine::queueScriptLoad(uint16 file) {
	// The command is followed by a 32-bit destination address and the file number.
	if (!_queue)
		return;
	_queue->writeUInt16(kCmdLoadResource);
	_queue->writeUInt32(MemMapping::MEM_SCRIPT_LOCATION);
	_queue->writeUInt16(file);
}

// Nothing jumps here; the target goes to nextPos for the end of the pass. The file form queues a
// load only when the file differs from the current one.
void ScriptEngine::o_break() {
	if (!isActionEnabled())
		return;
	uint16 target = 0;
	if (_opcodes[getOpcode(_pos)].type0 == 5) {
		target = operandWord(1, "o_break");
	} else {
		const uint16 file = operandWord(2, "o_break");
		target = operandWord(4, "o_break");
		if (file != _script->fileNo) {
			_script->fileNo = (uint8)file;
			queueScriptLoad(file);
		}
	}
	_script->nextPos = target;
}

// Pushes two entries, first the caller's file and then its return position, which
// o_returnFromSubScript pops in reverse order.
void ScriptEngine::o_runSubScript() {
	if (!isActionEnabled())
		return;
	const bool local = _opcodes[getOpcode(_pos)].type0 == 5;
	const uint16 target = operandWord(local ? 1 : 4, "o_runSubScript");
	const uint16 file = local ? 0 : operandWord(2, "o_runSubScript");
	setArrayLastEntry(kSubScripts, _script->fileNo);
	if (!local) {
		queueScriptLoad(file);
		_script->fileNo = (uint8)file;
	}
	// A subroutine returns to the top-level instruction of the pass.
	uint16 back = _script->pos;
	getArrayEntry(kSubroutines, 0, back);
	setArrayLastEntry(kSubScripts, back);
	_script->nextPos = target;
}

// Pops the return position first, then the file, reversing o_runSubScript's pushes; a load is
// queued only when the file changes.
void ScriptEngine::o_returnFromSubScript() {
	uint16 back = 0;
	popArrayLastEntry(kSubScripts, back);
	_script->nextPos = back;
	uint16 file = back;
	popArrayLastEntry(kSubScripts, file);
	if (file != _script->fileNo) {
		queueScriptLoad(file);
		_script->fileNo = (uint8)file;
	}
}

// Runs the target nested inside this instruction, with the script position set to the target
// during the call. The position is restored afterwards, so the caller continues within the same
// pass.
void ScriptEngine::o_callSubroutine() {
	const uint16 target = operandWord(1, "o_callSubroutine");
	const uint16 saved = _script->pos;
	// A caller that could not be recorded could never be returned to.
	if (!setArrayLastEntry(kSubroutines, saved))
		error("%s(): Subroutine stack full at offset %d", "o_callSubroutine", _pos);
	_script->pos = target;
	_pos = target;
	runOpcode();
	uint16 back = saved;
	popArrayLastEntry(kSubroutines, back);
	_script->pos = back;
}

// ---- The verb tree ------------------------------------------------------------------------

void ScriptEngine::o_verbOps() {
	// Once a jump is pending for the end of the pass, no verb is offered or entered.
	if (_script->nextPos != 0xFFFF)
		return;
	const uint16 verb = operandWord(1, "o_verbOps");
	const uint8 level = _script->level;
	const uint8 chosen = arrayCount(kSentence);
	_skipPos = _pos;
	// When the sentence holds exactly as many verbs as the current level, this verb is not entered
	// but offered in the menu. An overflow of the offer array is only logged.
	if (chosen == level) {
		if (!setArrayLastEntry(kOffers, verb))
			debug(3, "Verb array overflow");
		return;
	}
	uint16 word = 0;
	// When fewer verbs are chosen than the level, the word stays 0, and only a verb of 0 is
	// entered.
	if (chosen > level)
		getArrayEntry(kSentence, level, word);
	if (word != verb)
		return;
	_script->level = level + 1;
	_pos += 3;
	runOpcode();
	// With the chosen sentence [7, 9] at level 0, verb 7 is entered at level 1 and verb 9 at level
	// 2. If the body at level 2 offers nothing, the status becomes 0xFF. The level is restored
	// after the body either way.
	if (arrayCount(kSentence) == _script->level && !arrayCount(kOffers))
		_script->status = 0xFF;
	_script->level--;
}

void ScriptEngine::o_sentenceRecurseBegin() {
	if (!isActionEnabled() || _script->level <= sentenceBase())
		return;
	setArrayLastEntry(kSentenceBases, _script->level);
	_skipPos = _pos;
	uint16 type0 = 0, type1 = 0, type2 = 0;
	getOpcodeProperties(type0, type1, type2);
	// The instruction after the opcode byte runs only when the second operand type is 4.
	if (type1 == 4) {
		_pos++;
		runOpcode();
	}
}

void ScriptEngine::o_sentenceRecurseEnd() {
	uint16 unused = 0;
	if (isActionEnabled())
		popArrayLastEntry(kSentenceBases, unused);
}

} // namespace Glimmark
