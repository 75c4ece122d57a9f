// Opcodes of flow and waiting, key bits, actors and string-table values.
// The opcodes that reach scenes, media and settings are in opcodes_media.cpp.

#include "common/file.h"
#include "common/textconsole.h"

#include "tumbry.h"

#include <algorithm>
#include <cstdlib>

namespace Tumbry {

namespace {

// A coordinate equal to this value means the coordinate is left unchanged.
const int16 kKeep = -1000;

int16 integerPart(int32 fixed) {
	return (int16)(fixed >> 12);
}

[[noreturn]] void unknownOpcode(uint8 opcode, uint32 address) {
	error("Unknown script opcode 0x%02X at script PC 0x%08X", opcode, address);
}

} // namespace

// The reference actor's handle arrives in y, where 0 means the running actor; x and y are replaced
// by its integer position.
void TumbryEngine::referencePosition(uint8 opcode, uint16 self, int16 &x, int16 &y) {
	Actor *r = actorResolve((uint16)y, self);
	if (!r)
		error("Script opcode 0x%02X resolved an invalid reference actor", opcode);
	x = integerPart(r->x);
	y = integerPart(r->y);
}

// pc arrives just past the opcode byte and is advanced past the arguments or set to a jump target.
// Opcodes that hold or stop the script return 1, the rest 0. Opcodes not listed here go to
// scriptDispatchMedia.
uint8 TumbryEngine::scriptDispatch(Actor &actor, uint8 opcode, uint32 &pc) {
	const uint32 opAddress = pc - 1;
	const uint16 self = _currentActorId;
	const auto requireActor = [opcode](Actor *a) -> Actor & {
		if (!a)
			error("Script opcode 0x%02X resolved an invalid actor", opcode);
		return *a;
	};
	// True when the opcode targets the actor whose script is running.
	const auto isRunning = [this, self](const Actor &a) { return actorIdOf(a) == self; };

	switch (opcode) {
	// ---- flow and waiting ----
	case 0x04:
	case 0x74: {
		uint16 k;
		pc = scriptReadArgs(pc, self, "I", &k);
		// 0x04 waits until key k is set, and key 0 never waits; 0x74 waits while k is set. Waiting
		// rewinds pc to the opcode, so the same test runs again when the script resumes.
		const bool wait = opcode == 0x04 ? (k != 0 && !keyBitTest(k)) : keyBitTest(k);
		if (wait) {
			pc = opAddress;
			return 1;
		}
		return 0;
	}
	case 0x05:
	case 0x19: {
		uint16 k;
		uint8 v;
		uint32 t;
		pc = scriptReadArgs(pc, self, "ICL", &k, &v, &t);
		// Jumps to t when k is 0 or its bit equals v. 0x19 first pushes the address after its
		// arguments, making it a call that 0x1A returns from.
		if (k == 0 || (uint8)keyBitTest(k) == v) {
			if (opcode == 0x19)
				actorSetPc(actor, pc);
			pc = t;
		}
		return 0;
	}
	case 0x48:
	case 0x49: {
		if (_engineVersion < 3)
			unknownOpcode(opcode, opAddress);
		uint16 k;
		uint32 t;
		pc = scriptReadArgs(pc, self, "IL", &k, &t);
		// 0x48 jumps when the bit is clear, 0x49 when it is set.
		if (keyBitTest(k) == (opcode == 0x49))
			pc = t;
		return 0;
	}
	case 0x2B: {
		const uint16 w = scriptReadWord(pc);
		// The word is a 15-bit signed count of 2-byte units, relative to the word's own address.
		// 0x0003 moves pc forward 6 bytes, while 0x7FFF has bit 14 set, gives -1 and moves it back
		// 2. Bit 15 is ignored.
		int32 offset = w & 0x7FFF;
		if (offset & 0x4000)
			offset -= 0x8000;
		pc = (uint32)((int64)pc + 2 * offset);
		return 0;
	}
	case 0x13: {
		uint8 total, len;
		pc = scriptReadArgs(pc, self, "CC", &total, &len);
		// r is uniform in 0..total-1, and each table entry is a weight and target pair. The first
		// entry whose running weight sum exceeds r is chosen: with total 10 and weights 3 and 7, r
		// = 5 passes the first (sum 3) and takes the second (sum 10). Sums wrap at 8 bits.
		const uint8 r = (uint8)(((uint32)total * _random.getRandomNumber(0x7FFF)) >> 15);
		uint8 sum = 0;
		uint32 target = 0;
		for (uint entry = 0; entry < 256; entry++) {
			scriptChargeWork(1);
			uint8 weight;
			pc = scriptReadArgs(pc, self, "CL", &weight, &target);
			sum = (uint8)(sum + weight);
			if (r < sum || _scriptFault)
				break;
		}
		// A nonzero len makes the jump a call that returns to opAddress + len.
		if (len != 0)
			actorSetPc(actor, opAddress + len);
		pc = target;
		return 0;
	}
	case 0x1A:
		pc = actorPopPc(actor);
		return 0;
	case 0x6E:
		return 1;
	case 0x72: {
		uint16 t;
		pc = scriptReadArgs(pc, self, "N", &t);
		if (t == 0) {
			actor.waitTicks = 0;
		} else if (actor.waitOvershoot != 0) {
			// Overshoot from earlier waits is credited, at most 5 ticks and never enough to
			// shorten the wait below 1. With t = 10 and overshoot 7, the actor waits 5 and keeps
			// 2.
			const uint16 credit = std::min<uint16>(std::min<uint16>(actor.waitOvershoot, 5), (uint16)(t - 1));
			actor.waitOvershoot = (uint16)(actor.waitOvershoot - credit);
			actor.waitTicks = (uint16)(t - credit);
		} else {
			actor.waitTicks = t;
		}
		return 1;
	}
	case 0x17: {
		uint16 vocEntry;
		uint8 countAndFlags;
		pc = scriptReadArgs(pc, self, "IC", &vocEntry, &countAndFlags);
		// Holds at this opcode while frame requests are pending.
		if (_frameRequestBits != 0) {
			pc = opAddress;
			return 1;
		}
		vocQueuePush(vocEntry, countAndFlags, pc);
		// Generation 3 keeps a flag in the top bits of the count; the words are the count's.
		pc += 2 * (_engineVersion == 3 ? (countAndFlags & 0x3F) : countAndFlags);
		return 0;
	}
	case 0x28:
	case 0x29:
		pc += 2;
		return 0;
	case 0x32: {
		uint16 ignoredA, ignoredB;
		pc = scriptReadArgs(pc, self, "NN", &ignoredA, &ignoredB);
		return 0;
	}
	case 0x33: {
		// Skips a variable-length record of 7 bytes plus a plus 3 * b, with a and b read 5 and 6
		// bytes after the opcode byte. For a = 2 and b = 3, that is 18 bytes.
		const uint8 a = scriptReadByte(pc + 4);
		const uint8 b = scriptReadByte(pc + 5);
		pc = opAddress + 7 + a + 3 * (uint32)b;
		return 0;
	}
	case 0x7F:
		return 0;

	// ---- key bits ----
	case 0x06: {
		uint16 k;
		uint8 v;
		pc = scriptReadArgs(pc, self, "IC", &k, &v);
		if (v == 1)
			keyBitSet(k);
		else
			keyBitClear(k);
		return 0;
	}
	case 0x25: {
		uint16 first, last;
		pc = scriptReadArgs(pc, self, "II", &first, &last);
		// Clearing stops at the last key bit there is: the ones beyond it do not exist.
		const uint32 end = std::min<uint32>((uint32)last + 1, (uint32)_keyBits.size() * 8);
		if (first < end) {
			// Work is charged once per key bit cleared.
			scriptChargeWork(end - first);
			for (uint32 k = first; k < end; k++)
				keyBitClear((uint16)k);
		}
		return 0;
	}
	case 0x2C: {
		uint16 a, b;
		pc = scriptReadArgs(pc, self, "II", &a, &b);
		if (keyBitTest(b))
			keyBitSet(a);
		else
			keyBitClear(a);
		return 0;
	}
	case 0x0E:
	case 0x0F:
	case 0x10:
	case 0x11: {
		Actor *a;
		uint16 v, k;
		uint8 flags;
		pc = scriptReadArgs(pc, self, "OIIC", &a, &v, &k, &flags);
		Actor &target = requireActor(a);
		const bool useY = opcode == 0x0F || opcode == 0x11;
		// Compares v with the target's integer x (0x0E, 0x10) or y (0x0F, 0x11). Flag 2 tests
		// equality, 4 tests v below and 1 tests v above. On a match, 0x0E and 0x0F set key k while
		// 0x10 and 0x11 clear it; no match leaves the key alone.
		const int16 c = (int16)(((useY ? target.y : target.x) & 0x0FFFFFFF) >> 12);
		const int16 sv = (int16)v;
		if (((flags & 2) && sv == c) || ((flags & 4) && sv < c) || ((flags & 1) && c < sv)) {
			if (opcode <= 0x0F)
				keyBitSet(k);
			else
				keyBitClear(k);
		}
		return 0;
	}
	case 0x50: {
		uint16 a, b, k;
		uint8 flags;
		pc = scriptReadArgs(pc, self, "IIIC", &a, &b, &k, &flags);
		const int16 va = (int16)stringTableGet(a);
		const int16 vb = (int16)stringTableGet(b);
		// Unlike the position tests, a failed comparison here clears the key.
		if (((flags & 2) && vb == va) || ((flags & 1) && vb > va) || ((flags & 4) && vb < va))
			keyBitSet(k);
		else
			keyBitClear(k);
		return 0;
	}
	case 0x26:
	case 0x2E: {
		uint16 var, v, k;
		pc = scriptReadArgs(pc, self, "III", &var, &v, &k);
		if (opcode == 0x2E)
			v = scriptVariableGet(v);
		// Sets the key when v is at most the variable, and never clears it. 0x2E takes v from a
		// second variable.
		if ((int16)v <= (int16)scriptVariableGet(var))
			keyBitSet(k);
		return 0;
	}
	case 0x1E: {
		Actor *a;
		uint16 key;
		uint8 flags;
		uint32 handler;
		pc = scriptReadArgs(pc, self, "OICL", &a, &key, &flags, &handler);
		Actor &target = requireActor(a);
		// A key of 0xFC18 leaves the watched key as it is. A handler of 0xFFFFFC18 keeps the old
		// handler and ORs the new flags with the old bit 0.
		if (key != 0xFC18)
			target.watchKey = key;
		if (handler == 0xFFFFFC18) {
			target.watchFlags = (uint8)(flags | (target.watchFlags & 1));
		} else {
			target.keyHandlerPc = handler;
			target.watchFlags = flags;
		}
		return 0;
	}
	case 0x75: {
		uint8 sub;
		uint16 k, arg;
		pc = scriptReadArgs(pc, self, "CII", &sub, &k, &arg);
		// Before generation 3 only sub 1 is accepted, and subs 0, 9..12 and anything above 14 are
		// always rejected. Every sub sets key k when its test holds and clears it otherwise.
		if ((_engineVersion != 3 && sub != 1) || sub == 0 || (sub >= 9 && sub <= 12) || sub > 14)
			error("Unknown script opcode 0x75 subopcode 0x%02X at script PC 0x%08X", sub, opAddress);
		bool on = false;
		switch (sub) {
		case 1:
			on = sceneGetHandle(arg) != 0;
			break;
		case 2:
			on = _inputDevice == 1;
			break;
		case 3:
		case 4:
			on = _mouseLeftDown;
			break;
		case 5:
		case 6:
			on = _mouseRightDown;
			break;
		case 7:
		case 8: {
			Actor *target = sceneGetHandle(arg) != 0 ? actorGetPtr(sceneGetHandle(arg)) : nullptr;
			on = target && actorTestMouseHit(*target, sub == 8);
			break;
		}
		case 14:
			// For arg 0..4 the input device is tested, 20 tests the media parameters, and 30 tests
			// whether the file opens. Other args leave the result off.
			if (arg <= 4) {
				on = _inputDevice == arg;
			} else if (arg == 20) {
				on = _mediaParamsSet != 0;
			} else if (arg == 30) {
				Common::File *file = pathFOpen(Common::Path("tumbry.htm"), true);
				on = file != nullptr;
				delete file;
			}
			break;
		default:
			break;
		}
		if (on)
			keyBitSet(k);
		else
			keyBitClear(k);
		return 0;
	}

	// ---- actors ----
	case 0x01:
	case 0x02: {
		Actor *a;
		uint16 ux, uy;
		uint8 rnd;
		pc = scriptReadArgs(pc, self, "ONNC", &a, &ux, &uy, &rnd);
		Actor &target = requireActor(a);
		int16 x = (int16)ux, y = (int16)uy;
		// A marker x (-2000 for 0x01, -30000 for 0x02) takes the position of the actor whose
		// handle is in y. For 0x01, -3000 sets a coordinate to minus its current integer part, so
		// x = 5 (0x5000) becomes 0xFFFB, which is -5.
		if (x == (opcode == 0x01 ? -2000 : -30000)) {
			referencePosition(opcode, self, x, y);
		} else if (opcode == 0x01) {
			if (x == -3000)
				x = (int16)(((uint32)(-target.x) << 4) >> 16);
			if (y == -3000)
				y = (int16)(((uint32)(-target.y) << 4) >> 16);
		}
		// Random scaling skips kKeep coordinates only for 0x01, where kKeep then leaves that
		// coordinate alone; 0x02 always adds its offset in 20.12 form.
		if (rnd) {
			if (opcode == 0x02 || x != kKeep)
				x = randomScale(x);
			if (opcode == 0x02 || y != kKeep)
				y = randomScale(y);
		}
		if (opcode == 0x01) {
			if (x != kKeep)
				target.x = (int32)((uint32)(int32)x << 12);
			if (y != kKeep)
				target.y = (int32)((uint32)(int32)y << 12);
		} else {
			// Positions wrap at 32 bits, as on the machine the game was written for.
			target.x = (int32)((uint32)target.x + ((uint32)(int32)x << 12));
			target.y = (int32)((uint32)target.y + ((uint32)(int32)y << 12));
		}
		return 0;
	}
	case 0x51:
	case 0x52:
	case 0x70:
	case 0x71: {
		Actor *a;
		uint16 ux, uy, ud, key;
		uint8 rnd, wait;
		pc = scriptReadArgs(pc, self, "ONNCNCI", &a, &ux, &uy, &rnd, &ud, &wait, &key);
		Actor &target = requireActor(a);
		const bool absolute = opcode == 0x52 || opcode == 0x71;
		const int16 d = (int16)ud;
		if (d == 0 && (opcode == 0x51 || opcode == 0x52))
			error("Script opcode 0x%02X has a zero movement duration", opcode);
		int16 x = (int16)ux, y = (int16)uy;
		// The reference marker is -2000 for the absolute forms and -30000 for the relative ones.
		if (x == (absolute ? -2000 : -30000))
			referencePosition(opcode, self, x, y);
		if (rnd) {
			if (!absolute || x != kKeep)
				x = randomScale(x);
			if (!absolute || y != kKeep)
				y = randomScale(y);
		}
		int32 dx, dy;
		if (absolute) {
			// Absolute forms move by the difference from the current position, and kKeep means no
			// movement on that axis.
			dx = x == kKeep ? 0 : (int32)((uint32)(int32)x << 12) - target.x;
			dy = y == kKeep ? 0 : (int32)((uint32)(int32)y << 12) - target.y;
		} else {
			dx = (int32)((uint32)(int32)x << 12);
			dy = (int32)((uint32)(int32)y << 12);
		}
		uint16 ticks;
		// d is a tick count for 0x70, and for 0x71 when d >= 0. Otherwise it is a speed: ticks =
		// larger axis distance in pixels * 100 / |d|, at least 1. Moving 50 px at d = 25 takes 200
		// ticks.
		if (opcode == 0x70 || (opcode == 0x71 && d >= 0)) {
			ticks = (uint16)d;
		} else {
			const int32 px = std::abs((int32)(int16)(dx >> 12));
			const int32 py = std::abs((int32)(int16)(dy >> 12));
			const int32 distance = (uint16)std::max(px, py);
			ticks = (uint16)(distance * 100 / std::abs((int32)d));
			if (ticks == 0)
				ticks = 1;
		}
		target.moveDx = dx;
		target.moveDy = dy;
		target.moveTicks = ticks;
		target.arrivalKey = key;
		target.moveWait = wait;
		// The script yields only when it moved its own actor with wait set.
		return (isRunning(target) && wait) ? 1 : 0;
	}
	case 0x03:
	case 0x53: {
		Actor *a;
		uint16 f;
		pc = scriptReadArgs(pc, self, "ON", &a, &f);
		if (opcode == 0x53) {
			if (!a)
				error("Script opcode 0x53 resolved an invalid actor");
			a->x = a->y = 0;
		}
		// The frame is the word sign-extended. 0x03 ignores an unresolved actor, and 0x53 also
		// zeroes the position.
		if (a)
			a->frame = (uint32)(int32)(int16)f;
		return 0;
	}
	case 0x2A: {
		Actor *a;
		uint32 n;
		pc = scriptReadArgs(pc, self, "OL", &a, &n);
		// Sets the frame's top byte; when an animation file is in use, actorsFreeDepth answers
		// such a frame with a full-frame invalidate.
		if (a)
			a->frame = (n + 1) | 0xFF000000;
		return 0;
	}
	case 0x08: {
		uint16 handle, parent, x, y, frame;
		uint8 flags;
		uint32 start;
		pc = scriptReadArgs(pc, self, "IICLNNI", &handle, &parent, &flags, &start, &x, &y, &frame);
		// A parent handle of 0 means the running actor. In flags, bit 0 is visible, bit 1 is
		// active and bit 2 picks the front list.
		if (parent == 0)
			parent = actor.handle;
		actorInit(handle, parent, flags & 1, (flags >> 1) & 1, start, (int16)x, (int16)y, (int16)frame,
		          (flags >> 2) & 1);
		return 0;
	}
	case 0x07: {
		Actor *a;
		pc = scriptReadArgs(pc, self, "O", &a);
		if (!a)
			error("Script opcode 0x07 resolved an invalid actor");
		const uint16 id = actorIdOf(*a);
		if (id == 0)
			return 0; // the root heads the free list and is never freed
		actorUnlink(id);
		actorFreeTreePc(id);
		// When the running actor frees itself, the result is 1, which actorRunScript passes on so
		// the tree walk uses the saved next sibling.
		_currentActorFreed = id == self ? 1 : 0;
		return _currentActorFreed;
	}
	case 0x0A:
	case 0x0B:
	case 0x0C:
	case 0x0D: {
		Actor *a;
		pc = scriptReadArgs(pc, self, "O", &a);
		Actor &target = requireActor(a);
		if (opcode == 0x0A)
			target.visible = 1;
		else if (opcode == 0x0B)
			target.visible = 0;
		else if (opcode == 0x0C)
			target.active = 1;
		else {
			target.moveTicks = 0;
			target.active = 0;
			// Deactivating the running actor also stops its script.
			return isRunning(target) ? 1 : 0;
		}
		return 0;
	}
	case 0x14: {
		Actor *a;
		uint8 mode;
		pc = scriptReadArgs(pc, self, "OC", &a, &mode);
		if (!a)
			error("Script opcode 0x14 resolved an invalid actor");
		const uint16 id = actorIdOf(*a);
		if (id != 0) {
			actorUnlink(id);
			// Moves the actor within its parent: mode 0x4F puts it at the end of the front list,
			// anything else at the head of the back list. The whole frame is redrawn afterwards.
			if (mode == 0x4F)
				actorInsertChild(id, a->parent);
			else
				actorInsertSibling(id, a->parent);
		}
		if (!_hasAnimationFile)
			renderAddFullFrameDirtyRect();
		else
			renderInvalidateFullFrame();
		return 0;
	}
	case 0x18: {
		Actor *a;
		pc = scriptReadArgs(pc, self, "O", &a);
		if (!a)
			error("Script opcode 0x18 resolved an invalid actor");
		// Restarts the actor at startPc, active, with no wait and its return stack freed. A move
		// in progress is cut short but still sets its arrival key. If this is the running actor,
		// execution jumps to startPc immediately.
		a->pc = a->startPc;
		a->active = 1;
		a->waitTicks = a->waitOvershoot = 0;
		if (a->moveTicks != 0) {
			a->moveTicks = 0;
			if (a->arrivalKey != 0)
				keyBitSet(a->arrivalKey);
		}
		actorFreePcChain(*a);
		if (isRunning(*a))
			pc = a->startPc;
		return 0;
	}
	case 0x35: {
		uint8 sub;
		Actor *a;
		pc = scriptReadArgs(pc, self, "CO", &sub, &a);
		if (sub == 1)
			mouseSetActor(a);
		else if (sub == 2)
			mouseSetActor(nullptr);
		else
			error("Unknown script opcode 0x35 subopcode 0x%02X at script PC 0x%08X", sub, opAddress);
		return 0;
	}

	// ---- variables ----
	case 0x76:
	case 0x77: {
		const uint16 i = scriptReadWord(pc);
		pc += 2;
		const uint16 value = scriptEvalExpr(pc, self);
		uint16 index = i;
		// 0x77 stores relative to the base held in string-table entry 1.
		if (opcode == 0x77) {
			if (_stringTable.size() <= 1)
				error("Script opcode 0x77 requires string table entry 1");
			index = (uint16)(i + _stringTable[1]);
		}
		if (index >= _stringTable.size())
			error("Script opcode 0x%02X references invalid string table entry %u", opcode, index);
		_stringTable[index] = value;
		return 0;
	}
	case 0x23: {
		uint16 var, d;
		pc = scriptReadArgs(pc, self, "IN", &var, &d);
		scriptVariableAddTo(var, (int16)d);
		return 0;
	}
	case 0x2F: {
		uint8 op;
		uint16 d, a, b;
		pc = scriptReadArgs(pc, self, "CIII", &op, &d, &a, &b);
		// Sub 0x3D copies a into d, and 0x6D stores the larger of a and b compared as signed
		// values; other subs do nothing.
		if (op == 0x3D) {
			scriptVariableCopy(d, a);
		} else if (op == 0x6D) {
			const int16 va = (int16)scriptVariableGet(a);
			const int16 vb = (int16)scriptVariableGet(b);
			scriptVariableSet(d, (uint16)(vb > va ? vb : va));
		}
		return 0;
	}
	default:
		break;
	}

	// If scriptDispatchMedia also declines the opcode, the engine stops with an error.
	bool handled = false;
	const uint8 result = scriptDispatchMedia(actor, opcode, pc, handled);
	if (!handled)
		unknownOpcode(opcode, opAddress);
	return result;
}

} // namespace Tumbry
