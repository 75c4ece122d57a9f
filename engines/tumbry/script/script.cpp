// Script PCs address code blocks made resident in the scene pool; the
// readers of bytes, words and operands, the string table and variables, and
// the interpreter's fetch step.

#include "common/textconsole.h"

#include "tumbry.h"

#include <cstdarg>

namespace Tumbry {

namespace {

// Reads script code from object blocks: a script PC carries the block number minus one above bit
// 11 and a byte offset in its low 11 bits. Every reader goes through readScriptBytes, which
// requires spriteGetPtr to succeed for the negated block number, checks the bounds and assembles
// little-endian values. The readers report failure by setting _scriptFault and returning 0, not by
// raising an error. scriptReadArgs decodes operands from a format string and returns the advanced
// PC. scriptStep clears the fault flag, fetches and dispatches one opcode, and turns any fault
// raised along the way into a fatal error.
bool readScriptBytes(TumbryEngine &engine, uint32 pc, uint32 width, uint32 &value) {
	const uint32 n = (pc >> 11) + 1;
	if (n > 0x7FFF || n >= engine._objBlocks.size())
		return false;
	if (!engine.spriteGetPtr((int16)-(int32)n))
		return false;
	const TumbryEngine::SpriteCacheEntry &entry = engine._objBlocks[n];
	if (entry.blockBytes == -1)
		return false;
	const uint64 a = (uint64)entry.poolOffset + 12 + (pc & 0x7FF);
	if (a + width > engine._farMemory.size())
		return false;
	value = 0;
	for (uint32 i = 0; i < width; i++)
		value |= (uint32)engine._farMemory[a + i] << (8 * i);
	return true;
}

} // namespace

uint8 TumbryEngine::scriptReadByte(uint32 pc) {
	uint32 value;
	if (!readScriptBytes(*this, pc, 1, value)) {
		_scriptFault = 1;
		return 0;
	}
	return (uint8)value;
}

uint16 TumbryEngine::scriptReadWord(uint32 pc) {
	uint32 value;
	if (!readScriptBytes(*this, pc, 2, value)) {
		_scriptFault = 1;
		return 0;
	}
	return (uint16)value;
}

uint32 TumbryEngine::scriptReadDword(uint32 pc) {
	uint32 value;
	if (!readScriptBytes(*this, pc, 4, value)) {
		_scriptFault = 1;
		return 0;
	}
	return value;
}

uint16 TumbryEngine::scriptReadStringIndex(uint32 pc) {
	const uint16 w = scriptReadWord(pc);
	// Words of 30000 and above are indirect: 30005 returns string-table slot 5, and an index past
	// the end of the table returns the raw word.
	if (w < 30000)
		return w;
	const uint16 i = (uint16)(w - 30000);
	return i < _stringTable.size() ? _stringTable[i] : w;
}

uint32 TumbryEngine::scriptReadArgs(uint32 pc, uint16 selfId, const char *format, ...) {
	va_list args;
	va_start(args, format);
	// Each letter takes one pointer argument and advances pc by its width (C is 1, I, N and O are
	// 2, L is 4), even when the pointer is null, so callers can skip operands. Unknown letters
	// take no argument.
	for (const char *f = format; *f; f++) {
		switch (*f) {
		case 'C': {
			uint8 *out = va_arg(args, uint8 *);
			if (out)
				*out = scriptReadByte(pc);
			pc += 1;
			break;
		}
		case 'I': {
			uint16 *out = va_arg(args, uint16 *);
			if (out)
				*out = scriptReadWord(pc);
			pc += 2;
			break;
		}
		case 'N': {
			uint16 *out = va_arg(args, uint16 *);
			if (out)
				*out = scriptReadStringIndex(pc);
			pc += 2;
			break;
		}
		case 'L': {
			uint32 *out = va_arg(args, uint32 *);
			if (out)
				*out = scriptReadDword(pc);
			pc += 4;
			break;
		}
		case 'O': {
			Actor **out = va_arg(args, Actor **);
			if (out)
				*out = actorResolve(scriptReadWord(pc), selfId);
			pc += 2;
			break;
		}
		default:
			break;
		}
	}
	va_end(args);
	return pc;
}

uint16 TumbryEngine::scriptVariableGet(uint16 i) const {
	// Out-of-range indices read as 0, and writes to them are ignored.
	return i < _scriptVariables.size() ? _scriptVariables[i] : 0;
}

void TumbryEngine::scriptVariableAddTo(uint16 i, int16 d) {
	if (i < _scriptVariables.size())
		_scriptVariables[i] = (uint16)(_scriptVariables[i] + d);
}

void TumbryEngine::scriptVariableCopy(uint16 dst, uint16 src) {
	if (dst < _scriptVariables.size() && src < _scriptVariables.size())
		_scriptVariables[dst] = _scriptVariables[src];
}

void TumbryEngine::scriptVariableSet(uint16 i, uint16 v) {
	if (i < _scriptVariables.size())
		_scriptVariables[i] = v;
}

uint8 TumbryEngine::scriptStep(Actor &actor, uint32 &pc) {
	const uint32 p = pc;
	_scriptFault = 0;
	// pc is advanced before dispatch so that handlers find it at the first operand.
	pc = p + 1;
	const uint8 opcode = scriptReadByte(p);
	if (_scriptFault)
		error("Script fault while fetching opcode at script PC 0x%08X", p);
	const uint8 result = scriptDispatch(actor, opcode, pc);
	if (_scriptFault)
		error("Script fault while executing opcode 0x%02X at script PC 0x%08X", opcode, p);
	return result;
}

int16 TumbryEngine::randomScale(int16 v) {
	const int32 r = (int32)_random.getRandomNumber(0x7FFF);
	// Scales v by r/32768, with r from 0 to 32767; for example, v 100 and r 16384 give 50. Adding
	// 32767 to a negative product makes the shift round toward zero, as it does for positive
	// products.
	int32 product = (int32)v * r;
	if (product < 0)
		product += 32767;
	return (int16)(product >> 15);
}

} // namespace Tumbry
