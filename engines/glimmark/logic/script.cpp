/*
 * Interprets a loaded script made of byte opcodes whose three operand types come from a table in
 * the subcode image, together with a bit-addressed flag area and six bounded arrays packed into
 * one byte area. run starts a pass at script.pos, and runOpcode calls handlers recursively under a
 * nesting limit and an instruction budget. jump and the function-op helpers walk _skipPos over
 * instructions without running them. postProcess and processInput move the pass on, keep a history
 * of positions and build the sentence from offers. saveState and loadState handle three save
 * layouts chosen by flags.
 */
#include "logic/script.h"

#include "common/stream.h"
#include "common/textconsole.h"
#include "common/util.h"

#include "logic/logic.h"

#include "gamestate.h"

namespace Glimmark {

namespace {

/** One level of nesting, given back however the level is left; a level refused is never taken. */
class Nesting {
public:
	Nesting(int &depth, int limit, const char *who, uint32 at) : _depth(depth) {
		if (_depth >= limit)
			error("%s(): Instructions nested too deep at offset %d", who, at);
		_depth++;
	}
	~Nesting() { _depth--; }
	Nesting(const Nesting &) = delete;
	Nesting &operator=(const Nesting &) = delete;

private:
	int &_depth;
};

/**
 * The visits one skip may make. Its outermost level sets them and puts back
 * what it found however the skip ends, so a refused skip leaves no budget
 * behind for the next one.
 */
class SkipBudget {
public:
	SkipBudget(uint32 &budget, bool outermost, uint32 visits) : _budget(budget), _saved(budget), _outermost(outermost) {
		if (_outermost)
			_budget = visits;
	}
	~SkipBudget() {
		if (_outermost)
			_budget = _saved;
	}
	SkipBudget(const SkipBudget &) = delete;
	SkipBudget &operator=(const SkipBudget &) = delete;

private:
	uint32 &_budget;
	const uint32 _saved;
	const bool _outermost;
};

// Opcode numbers that functionOpWeight looks for right after a function op; the word behind them
// is that op's weight.
const uint8 kCondExecA = 52;
const uint8 kCondExecB = 53;

} // namespace

namespace {

// Capacities of the six arrays in order; each array holds a capacity byte, a count byte and then
// capacity little-endian words.
const uint8 kArrayCapacities[ScriptEngine::kArrays] = {8, 31, 15, 18, 3, 16};

} // namespace

ScriptEngine::ScriptEngine(const ResourcePointer &subcode) : _opcodes(kOpcodes) {
	for (int a = 0; a < kArrays; a++)
		_arrayArea[arrayStart(a)] = kArrayCapacities[a];
	ResourcePointer table = subcode.makePtr(MemMapping::MEM_RAWDATA_06);
	for (int n = 0; n < kOpcodes; n++) {
		ScriptEngineOpcode &op = _opcodes[n];
		// Four bytes per opcode: byte 0 is type0, and the high and low nibbles of byte 1 are type1
		// and type2, so 0x47 gives type1 4 and type2 7. Bytes 2 and 3 are not read.
		op.type0 = table[4 * n];
		op.type1 = table[4 * n + 1] >> 4;
		op.type2 = table[4 * n + 1] & 15;
	}
	installHandlers();
}

// ---- Flags and arrays -----------------------------------------------------------------

uint16 ScriptEngine::getFlags(uint16 selector) const {
	const uint16 sel = selector;
	assert(sel < 0xAF80);
	// Selector bits 15-7 pick the first byte, bits 6-4 the starting bit counted from its top, and
	// bits 3-0 the width minus one. Example: 0x0123 gives byte 2, bit 2 and width 4, so the result
	// is (window >> 18) & 0xF.
	const uint8 *w = &_flags[sel >> 7];
	// Three bytes are read because a field of up to 16 bits that starts at bit 7 spans 23 bits.
	const uint32 window = (uint32)w[0] << 16 | (uint32)w[1] << 8 | w[2];
	const int width = (sel & 15) + 1;
	const int k = ((sel >> 4) & 7) + width;
	return (uint16)((window >> (24 - k)) & ((1u << width) - 1));
}

void ScriptEngine::setFlags(uint16 selector, uint32 value) {
	const uint16 sel = selector;
	assert(sel < 0xAF80);
	uint8 *w = &_flags[sel >> 7];
	uint32 window = (uint32)w[0] << 16 | (uint32)w[1] << 8 | w[2];
	const int width = (sel & 15) + 1;
	const int shift = 24 - (((sel >> 4) & 7) + width);
	const uint32 mask = ((1u << width) - 1) << shift;
	// Value bits above the field width are dropped by the mask.
	window = (window & ~mask) | ((value << shift) & mask);
	w[0] = (uint8)(window >> 16);
	w[1] = (uint8)(window >> 8);
	w[2] = (uint8)window;
	// The byte behind the flag area is no flag: it stays zero.
	_flags[kFlagAreaSize] = 0;
}

uint32 ScriptEngine::arrayStart(int arrNo) const {
	assert(arrNo >= 0 && arrNo < kArrays);
	// Example: array 2 starts at (2 + 2*8) + (2 + 2*31) = 82.
	uint32 start = 0;
	for (int a = 0; a < arrNo; a++)
		start += 2 + 2 * kArrayCapacities[a];
	return start;
}

uint8 ScriptEngine::arrayCount(int arrNo) const {
	// The count byte follows the capacity byte.
	return _arrayArea[arrayStart(arrNo) + 1];
}

uint16 ScriptEngine::readArrayEntry(int arrNo, int index) const {
	// Bounded by capacity, not by count, so entries past the count but within capacity can still
	// be read.
	if (index < 0 || index >= kArrayCapacities[arrNo])
		error("ScriptArrayEntry::read: entry %d out of bounds", index);
	const uint8 *e = &_arrayArea[arrayStart(arrNo) + 2 + 2 * index];
	return (uint16)(e[0] | e[1] << 8);
}

void ScriptEngine::writeArrayEntry(int arrNo, int index, uint16 value) {
	if (index < 0 || index >= kArrayCapacities[arrNo])
		error("ScriptArrayEntry::write: entry %d out of bounds", index);
	uint8 *e = &_arrayArea[arrayStart(arrNo) + 2 + 2 * index];
	e[0] = (uint8)value;
	e[1] = (uint8)(value >> 8);
}

bool ScriptEngine::getArrayEntry(int arrNo, uint8 index, uint16 &value) const {
	// Unlike readArrayEntry, this refuses indices at or past the current count.
	if (index >= arrayCount(arrNo))
		return false;
	value = readArrayEntry(arrNo, index);
	return true;
}

bool ScriptEngine::getArrayLastEntry(int arrNo, uint16 &value) const {
	const uint8 count = arrayCount(arrNo);
	if (!count)
		return false;
	value = readArrayEntry(arrNo, count - 1);
	return true;
}

bool ScriptEngine::popArrayLastEntry(int arrNo, uint16 &value) {
	if (!getArrayLastEntry(arrNo, value))
		return false;
	// Only the count drops; the entry's bytes stay.
	_arrayArea[arrayStart(arrNo) + 1]--;
	return true;
}

bool ScriptEngine::setArrayLastEntry(int arrNo, uint16 value) {
	const uint8 count = arrayCount(arrNo);
	// A full array refuses the value and does not store it.
	if (count >= kArrayCapacities[arrNo])
		return false;
	writeArrayEntry(arrNo, count, value);
	_arrayArea[arrayStart(arrNo) + 1]++;
	return true;
}

void ScriptEngine::setArrayCount(int arrNo, uint8 count) {
	// Takes the count as given, with no capacity check.
	_arrayArea[arrayStart(arrNo) + 1] = count;
}

uint16 ScriptEngine::sentenceBase() const {
	uint16 base = 0;
	// An empty base array leaves base 0.
	getArrayLastEntry(kSentenceBases, base);
	return base;
}

// ---- The end of a pass ----------------------------------------------------------------

bool ScriptEngine::isActionEnabled() const {
	assert(_script);
	// False while offers are listed or a next position is pending. With status 0 the level must
	// equal the sentence length; otherwise it must exceed the last sentence base, or there must be
	// no base.
	if (arrayCount(kOffers) || _script->nextPos != 0xFFFF)
		return false;
	if (!_script->status)
		return _script->level == arrayCount(kSentence);
	uint16 base = 0;
	return !getArrayLastEntry(kSentenceBases, base) || _script->level > base;
}

bool ScriptEngine::postProcess(Script &script) {
	if (script.nextPos != 0xFFFF) {
		uint16 unused = 0;
		// A full history drops its oldest entry: entries shift down by one and the count falls by
		// one, so the push below fits.
		if (arrayCount(kHistory) == kArrayCapacities[kHistory]) {
			for (int i = 1; i < kArrayCapacities[kHistory]; i++)
				writeArrayEntry(kHistory, i - 1, readArrayEntry(kHistory, i));
			popArrayLastEntry(kHistory, unused);
		}
		setArrayLastEntry(kHistory, script.pos);
		script.pos = script.nextPos;
		script.nextPos = 0xFFFF;
		if (_ui)
			_ui->_lastVerb = 0;
	}
	// Pending offers keep the sentence as it is and report true.
	if (arrayCount(kOffers))
		return true;
	const uint16 base = sentenceBase();
	// Without offers the sentence is cut back to the current base, so a count of 5 with base 2
	// becomes 2.
	if (arrayCount(kSentence) > base)
		setArrayCount(kSentence, (uint8)base);
	setArrayCount(kOffers, 0);
	return false;
}

void ScriptEngine::processInput() {
	// Without a UI the result counts as having bit 7 set.
	const uint8 result = _ui ? _ui->_result : 0x80;
	if (result & 0x80) {
		const uint8 count = arrayCount(kSentence);
		// With bit 7 set, the last sentence word is removed unless the sentence is empty or
		// already at its base.
		if (count && count != sentenceBase())
			setArrayCount(kSentence, count - 1);
	} else {
		uint16 verb = 0;
		// Otherwise result is a 1-based offer index, so result 3 appends offer 2. An index past
		// the offers leaves verb 0, and 0 is appended.
		getArrayEntry(kOffers, (uint8)(result - 1), verb);
		setArrayLastEntry(kSentence, verb);
	}
	// Offers are cleared either way.
	setArrayCount(kOffers, 0);
}

// ---- Saves ------------------------------------------------------------------------------

namespace {

const uint32 kStateMagic = MKTAG('G', 'L', 'M', 'K');

} // namespace

void ScriptEngine::saveState(Common::WriteStream &out, const Script &script, uint16 flags) const {
	out.writeUint32BE(kStateMagic);
	const bool inGame = (flags & kSaveFlagInGame) != 0;
	// The temporary layout holds only the file number and the location.
	if (flags & kSaveFlagTempState) {
		// In game, the saved file number and position are written instead of the current ones.
		out.writeByte(inGame ? script.savedFileNo : script.fileNo);
		out.writeUint16BE(script.location);
		return;
	}
	if (inGame) {
		// The count is capped at the length of savedPositions.
		const uint8 count = MIN<uint8>(script.savedPosCount, ARRAYSIZE(script.savedPositions));
		out.writeByte(count);
		for (uint8 i = 0; i < count; i++)
			out.writeUint16BE(script.savedPositions[i]);
	} else {
		// Each byte pair is written as one big-endian word of the little-endian pair, so the file
		// holds byte k+1 before byte k; loadState swaps them back.
		for (uint32 k = 0; k < kArrayAreaSize; k += 2)
			out.writeUint16BE((uint16)(_arrayArea[k] | _arrayArea[k + 1] << 8));
	}
	out.write(_flags, kFlagAreaSize);
	out.writeByte(script.status);
	out.writeByte(script.level);
	out.writeByte(inGame ? script.savedFileNo : script.fileNo);
	out.writeUint16BE(script.location);
	out.writeUint16BE(inGame ? script.savedPos : script.pos);
	out.writeUint16BE(inGame ? 0xFFFF : script.nextPos);
}

bool ScriptEngine::loadState(Common::SeekableReadStream &in, Script &script, uint16 flags) {
	// A wrong tag is fatal.
	if (in.readUint32BE() != kStateMagic)
		error("%s(): Save file invalid or corrupt", "loadState");
	if (flags & kSaveFlagTempState) {
		script.fileNo = in.readByte();
		script.location = in.readUint16BE();
		// Success means the stream neither ended early nor failed.
		return !in.eos() && !in.err();
	}
	if (flags & kSaveFlagInGame) {
		const uint8 count = in.readByte();
		// More positions than the history can hold is fatal.
		if (count > kArrayCapacities[kHistory])
			error("%s(): Out of bounds", "loadState");
		// In-game loads clear all six arrays, then rebuild only the history from the saved
		// positions.
		for (int a = 0; a < kArrays; a++)
			setArrayCount(a, 0);
		for (uint8 i = 0; i < count; i++)
			setArrayLastEntry(kHistory, in.readUint16BE());
	} else {
		for (uint32 k = 0; k < kArrayAreaSize; k += 2) {
			const uint16 word = in.readUint16BE();
			_arrayArea[k] = (uint8)word;
			_arrayArea[k + 1] = (uint8)(word >> 8);
		}
		// The capacities are the game's, not the file's; counts stay within them.
		for (int a = 0; a < kArrays; a++) {
			_arrayArea[arrayStart(a)] = kArrayCapacities[a];
			setArrayCount(a, MIN<uint8>(arrayCount(a), kArrayCapacities[a]));
		}
	}
	in.read(_flags, kFlagAreaSize);
	// Kept zero, as setFlags does.
	_flags[kFlagAreaSize] = 0;
	script.status = in.readByte();
	script.level = in.readByte();
	script.fileNo = in.readByte();
	script.location = in.readUint16BE();
	script.pos = in.readUint16BE();
	// No move is pending after a load, whatever the file holds.
	script.nextPos = 0xFFFF;
	// The saved next position is read only to keep the stream in step.
	in.readUint16BE();
	return !in.eos() && !in.err();
}

void ScriptEngine::setHandler(uint8 op, Handler handler) {
	assert(op < kOpcodes);
	_opcodes[op].handler = handler;
}

void ScriptEngine::run(Script &script) {
	_script = &script;
	_pos = script.pos;
	// Each pass starts with status 0, no nesting and a fresh instruction budget.
	script.status = 0;
	_nesting = 0;
	_runBudget = kMaxPassInstructions;
	runOpcode();
}

uint8 ScriptEngine::getOpcode(uint32 at) const {
	// The offset must lie inside the script, and the byte must be below kOpcodes.
	if (at >= _script->size)
		error("%s(): Offset %d is out of bounds (data size %d)", "getOpcode", at, _script->size);
	const uint8 op = _script->data[at];
	if (op >= kOpcodes)
		error("%s(): Opcode %d is out of bounds", "getOpcode", op);
	return op;
}

uint16 ScriptEngine::readWord(uint32 at, const char *who) const {
	// Both bytes must lie within size; the word is big-endian.
	if (at + 1 >= _script->size)
		error("%s(): Offset %d is out of bounds (data size %d)", who, at, _script->size);
	return (uint16)(_script->data[at] << 8 | _script->data[at + 1]);
}

void ScriptEngine::runOpcode() {
	const uint8 op = getOpcode(_pos);
	const Handler handler = _opcodes[op].handler;
	if (!handler)
		error("%s(): Invalid opcode %d", "runOpcode", op);
	// Lists, repeats and subroutines could otherwise make one pass run without end.
	if (!_runBudget)
		error("%s(): Script loops at offset %d", "runOpcode", _pos);
	_runBudget--;
	// Instructions nest by recursion: a script whose instructions contain themselves would never end.
	const Nesting level(_nesting, kMaxNesting, "runOpcode", _pos);
	(this->*handler)();
}

void ScriptEngine::runOpcodeOrReadVar(uint16 type, uint16 &value) {
	// type chooses how the operand at _pos is read: 4 runs a nested instruction, 1 reads a flag
	// selector, and 3 and 5 read an immediate word. _skipPos ends up behind the operand.
	switch (type) {
	case 4: {
		const uint32 start = _pos;
		runOpcode();
		// A jump from the nested instruction's start finds its end in _skipPos; the value comes
		// from _opResult.
		_skipPos = start;
		jump();
		value = _opResult;
		break;
	}
	case 1:
		value = getFlags(readWord(_pos, "runOpcodeOrReadVar"));
		_skipPos = _pos + 2;
		break;
	case 3:
	case 5:
		value = readWord(_pos, "runOpcodeOrReadVar");
		_skipPos = _pos + 2;
		break;
	default:
		error("%s(): Invalid opcode length %d", "runOpcodeOrReadVar", type);
	}
}

void ScriptEngine::jump() {
	// A skip visits each instruction of the skipped one once; far more visits mean that jumps loop.
	const SkipBudget budget(_skipBudget, _skipNesting == 0, 4 * _script->size + 64);
	const Nesting level(_skipNesting, kMaxNesting, "jump", _skipPos);
	// Jumps are followed to their targets, and each hop costs one visit.
	uint8 op = getOpcode(_skipPos);
	while (isJump(op)) {
		if (!_skipBudget)
			error("%s(): Endless jump chain at offset %d", "jump", _skipPos);
		_skipBudget--;
		// A jump's target is the big-endian word after its opcode byte.
		_skipPos = readWord(_skipPos + 1, "jump");
		op = getOpcode(_skipPos);
	}
	if (!_skipBudget)
		error("%s(): Endless jump chain at offset %d", "jump", _skipPos);
	_skipBudget--;
	// Past the opcode byte each operand type is skipped: 4 by skipping a nested instruction, 0 and
	// 7 take no bytes, and the others two. With types (1, 4, 0) this skips one byte, two bytes,
	// then the nested instruction.
	_skipPos++;
	const ScriptEngineOpcode &o = _opcodes[op];
	for (uint8 type : {o.type0, o.type1, o.type2}) {
		if (type == 4)
			jump();
		else if (type != 0 && type != 7)
			_skipPos += 2;
	}
}

void ScriptEngine::skipOnFlag8() {
	// A jump takes three bytes, its opcode and target; any other op takes one.
	_skipPos += isJump(getOpcode(_skipPos)) ? 3 : 1;
}

void ScriptEngine::getOpcodeProperties(uint16 &type0, uint16 &type1, uint16 &type2) {
	// Reads the types of the opcode at _skipPos, not at _pos.
	const ScriptEngineOpcode &o = _opcodes[getOpcode(_skipPos)];
	type0 = o.type0;
	type1 = o.type1;
	type2 = o.type2;
}

uint16 ScriptEngine::functionOpWeight(uint8 op) const {
	// Ops whose type0 is not 4 weigh 1. Otherwise the byte after the op, three bytes on for a
	// jump, may be opcode 52 or 53, and the word after it is the weight; 52 followed by 0x0003
	// gives weight 3.
	if (_opcodes[op].type0 != 4)
		return 1;
	const uint32 body = _skipPos + (isJump(op) ? 3 : 1);
	// Past the script end the weight is 1 instead of an error.
	if (body >= _script->size)
		return 1;
	const uint8 next = _script->data[body];
	if (next != kCondExecA && next != kCondExecB)
		return 1;
	return readWord(body + 1, "stackOps_checkFor52");
}

void ScriptEngine::stepOverFunctionOp(uint8 op, const char *who, bool byType) {
	// A jump moves to its target. Otherwise the op and its nested instruction are skipped, or,
	// with byType and a type0 other than 4, a fixed three bytes.
	if (isJump(op)) {
		_skipPos = readWord(_skipPos + 1, who);
	} else if (!byType || _opcodes[op].type0 == 4) {
		_skipPos++;
		jump();
	} else {
		_skipPos += 3;
	}
}

uint8 ScriptEngine::countFunctionOps() {
	// Example: weights 1 and 2 followed by a non-function op give 1 + 2 + 1 = 4. An op with type1
	// 7 ends the list and counts its own weight instead of the extra 1.
	uint8 count = 0;
	// Every step moves to another function op; a list longer than the script loops.
	for (uint32 steps = 0; steps <= _script->size; steps++) {
		const uint8 op = getOpcode(_skipPos);
		if (!isFunctionOp(op))
			return (uint8)(count + 1);
		// Weights are cut to 8 bits, and so is the count.
		const uint8 weight = (uint8)functionOpWeight(op);
		if (_opcodes[op].type1 == 7)
			return (uint8)(count + weight);
		count = (uint8)(count + weight);
		stepOverFunctionOp(op, "countFunctionOps", false);
	}
	error("%s(): Endless function-op list at offset %d", "countFunctionOps", _skipPos);
}

void ScriptEngine::seekToFunctionOp(int count) {
	// count is 1-based over the weights: with weights 1 and 2, a count of 2 or 3 stops on the
	// second op and skips only its opcode or jump bytes. A non-function op stops the walk on
	// itself.
	for (uint32 steps = 0; steps <= _script->size; steps++) {
		const uint8 op = getOpcode(_skipPos);
		if (!isFunctionOp(op))
			return;
		count -= functionOpWeight(op);
		if (count <= 0) {
			skipOnFlag8();
			return;
		}
		stepOverFunctionOp(op, "seekToFunctionOp", true);
	}
	error("%s(): Endless function-op list at offset %d", "seekToFunctionOp", _skipPos);
}

} // namespace Glimmark
