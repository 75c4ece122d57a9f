// The postfix expressions of the string-table stores: a stack of signed
// 16-bit values over constants, string-table entries, actor positions and,
// in generation 3, mouse and sound readings.

#include "common/textconsole.h"

#include "tumbry.h"

namespace Tumbry {

namespace {

// Values pushed beyond 64 are silently dropped.
const uint kStackSize = 64;

} // namespace

// Evaluates one postfix expression starting at pc and leaves pc just after its end opcode. Binary
// operators with fewer than two operands empty the stack instead of failing, and every result is
// cut to 16 bits.
uint16 TumbryEngine::scriptEvalExpr(uint32 &pc, uint16 selfId) {
	_exprDepth = 0;
	const auto push = [this](int16 v) {
		if (_exprDepth < kStackSize)
			_exprStack[_exprDepth++] = v;
	};
	const auto actorCoordinate = [this](Actor *actor, bool useY, bool absolute) -> int16 {
		int32 sum = useY ? actor->y : actor->x;
		if (absolute) {
			Actor *a = actor;
			for (uint16 guard = 0; a->parent != 0 && guard < kActorCount; guard++) {
				a = actorGetPtr(a->parent);
				if (!a)
					break;
				sum += useY ? a->y : a->x;
			}
		}
		// Positions are 20.12 fixed point; masking to 28 bits and shifting keeps the integer part,
		// which the int16 cast sign-extends. For x = -1 (0xFFFFF000), this gives 0x0FFFF000 >> 12
		// = 0xFFFF, which is -1.
		return (int16)((sum & 0x0FFFFFFF) >> 12);
	};

	for (;;) {
		scriptChargeWork(1);
		const uint32 opAddress = pc;
		const uint8 op = scriptReadByte(pc);
		pc++;
		// A fault raised while reading ends evaluation with 0.
		if (_scriptFault)
			return 0;
		switch (op) {
		case 0x01:
		case 0x03:
		case 0x15:
			push((int16)scriptReadWord(pc));
			pc += 2;
			break;
		case 0x02: {
			const uint16 i = scriptReadWord(pc);
			pc += 2;
			push((int16)stringTableGet(i));
			break;
		}
		case 0x08:
		case 0x09:
		case 0x0A:
		case 0x0B:
		case 0x0E: {
			if (_exprDepth < 2) {
				_exprDepth = 0;
				break;
			}
			const int32 b = _exprStack[_exprDepth - 1];
			const int32 a = _exprStack[_exprDepth - 2];
			int32 r;
			if (op == 0x08) {
				r = a + b;
			} else if (op == 0x09) {
				r = a - b;
			} else if (op == 0x0A) {
				r = a * b;
			} else {
				// Division or remainder by zero sets the fault flag and returns 0.
				if (b == 0) {
					_scriptFault = 1;
					return 0;
				}
				r = op == 0x0B ? a / b : a % b;
			}
			_exprDepth--;
			_exprStack[_exprDepth - 1] = (int16)r;
			break;
		}
		case 0x0C: {
			if (_exprDepth < 2) {
				_exprDepth = 0;
				break;
			}
			// The sum of the top two values is used as a string-table index, and the entry read
			// there replaces both.
			const uint16 i = (uint16)(_exprStack[_exprDepth - 1] + _exprStack[_exprDepth - 2]);
			_exprDepth--;
			_exprStack[_exprDepth - 1] = (int16)stringTableGet(i);
			break;
		}
		case 0x0D:
			// Ends the expression with the bottom stack value, or 0 when the stack is empty.
			return _exprDepth ? (uint16)_exprStack[0] : 0;
		case 0x10:
		case 0x11:
		case 0x12:
		case 0x13:
		case 0x14: {
			const uint16 h = scriptReadWord(pc);
			pc += 2;
			Actor *actor = actorResolve(h, selfId);
			if (!actor) {
				_scriptFault = 1;
				return 0;
			}
			// 0x14 pushes the frame. The others push a coordinate: 0x11 and 0x13 read y, and 0x12
			// and 0x13 add the positions of all ancestors.
			if (op == 0x14)
				push((int16)actor->frame);
			else
				push(actorCoordinate(actor, op == 0x11 || op == 0x13, op >= 0x12));
			break;
		}
		case 0x16:
			if (_exprDepth)
				_exprStack[_exprDepth - 1] = randomScale(_exprStack[_exprDepth - 1]);
			break;
		default:
			if (_engineVersion == 3 && op >= 0x17 && op <= 0x21) {
				switch (op) {
				case 0x17:
					push(_mouseX);
					break;
				case 0x18:
					push(_mouseY);
					break;
				case 0x19:
					push(_waveBalance);
					break;
				case 0x1A:
					push(_waveMediaActive ? (int16)_waveMediaPosition : 0);
					break;
				case 0x1C:
					push(_waveLeft);
					break;
				case 0x1D:
					push(_waveRight);
					break;
				case 0x1E:
					if (_exprDepth) {
						int16 &top = _exprStack[_exprDepth - 1];
						top = top == 110 ? 320 : (top == 111 ? 200 : 0);
					}
					break;
				case 0x20:
					push(0);
					break;
				case 0x21:
					push(_waveVolume);
					break;
				default: // 0x1B, 0x1F
					break;
				}
				break;
			}
			error("Unknown expression opcode 0x%02X at script PC 0x%08X", op, opAddress);
		}
	}
}

} // namespace Tumbry
