// The actor tree: actor records with their free list, script handles, the
// two child lists, return stacks on the shared pool of PC cells, and the
// per-frame walk that runs every active actor's script.

#include "common/textconsole.h"

#include "tumbry.h"

#include <cstring>

namespace Tumbry {

namespace {

// Return PCs live in the low 24 bits; the top byte links to a PC cell.
const uint32 kLowPcMask = 0x00FFFFFF;
// No tree holds more actors than the table; walks stop there.
const uint16 kMaxDepth = TumbryEngine::kActorCount;

} // namespace

// Returns null for ids past the table; callers rely on this as their bounds check.
TumbryEngine::Actor *TumbryEngine::actorGetPtr(uint16 id) {
	return id < _actors.size() ? &_actors[id] : nullptr;
}

// An actor's id is its index in _actors, derived from its address, so the reference must point
// into that array.
uint16 TumbryEngine::actorIdOf(const Actor &actor) const {
	return (uint16)(&actor - _actors.data());
}

// Handle 0 means the actor whose script is running (selfId); any other handle goes through the
// handle table.
TumbryEngine::Actor *TumbryEngine::actorResolve(uint16 handle, uint16 selfId) {
	return actorGetPtr(handle != 0 ? sceneGetHandle(handle) : selfId);
}

// Takes the first record from the free list, whose head is the root's next field, binds it to
// handle and links it under the parent. Returns 1 on success, or 8 when the list is empty or the
// handle is out of range. Positions use 20.12 fixed point, so x = 3 becomes 12288; the shift goes
// through uint32 so negative values do not overflow.
uint8 TumbryEngine::actorInit(uint16 handle, uint16 parentHandle, uint8 visible, uint8 active, uint32 pc, int16 x,
                              int16 y, int16 frame, uint8 front) {
	if (_actors.empty() || _actors[0].next == 0 || handle >= _actorHandles.size())
		return 8;
	const uint16 id = _actors[0].next;
	if (id >= _actors.size())
		return 8;
	Actor &actor = _actors[id];
	_actors[0].next = actor.next;
	_actorHandles[handle] = id;
	actor.handle = handle;
	actor.pc = actor.startPc = pc;
	actor.returnPc = 0;
	actor.x = (int32)((uint32)(int32)x << 12);
	actor.y = (int32)((uint32)(int32)y << 12);
	actor.frame = (uint32)(int32)frame;
	actor.visible = visible;
	actor.active = active;
	actor.frontLast = actor.frontFirst = actor.backFirst = 0;
	actor.moveTicks = actor.watchKey = actor.waitTicks = actor.waitOvershoot = 0;
	actor.treeVisible = 1;
	memset(&actor.lastRect, 0, sizeof(actor.lastRect));
	actor.drawFlag = 0;
	actor.drawValue = 0;
	// An actor without a parent is left unlinked. With a parent, front appends it to the parent's
	// front list; otherwise it goes to the head of the back list.
	if (parentHandle == 0) {
		actor.parent = actor.next = actor.prev = 0;
	} else {
		actor.parent = sceneGetHandle(parentHandle);
		if (front)
			actorInsertChild(id, actor.parent);
		else
			actorInsertSibling(id, actor.parent);
	}
	return 1;
}

void TumbryEngine::actorFreeSlot(uint16 handle) {
	if (handle >= _actorHandles.size() || _actors.empty())
		return;
	const uint16 id = _actorHandles[handle];
	// Handle entries of 0 resolve to the root, which is never freed: it heads the free list.
	if (id == 0 || id >= _actors.size())
		return;
	Actor &actor = _actors[id];
	// Freed records are pushed onto the free list through their next field, which overwrites a
	// freed actor's sibling link. Tree walks therefore save next before freeing a child.
	actor.next = _actors[0].next;
	actor.handle = 0;
	_actors[0].next = id;
	_actorHandles[handle] = 0;
}

// The front list is tracked at both ends and new actors are appended after frontLast, so the
// earliest inserted stays first.
void TumbryEngine::actorInsertChild(uint16 id, uint16 parentId) {
	Actor *actor = actorGetPtr(id);
	Actor *parent = actorGetPtr(parentId);
	if (!actor || !parent || id == 0 || id == parentId)
		return;
	actor->parent = parentId;
	Actor *tail = parent->frontLast ? actorGetPtr(parent->frontLast) : nullptr;
	if (tail) {
		actor->prev = parent->frontLast;
		tail->next = id;
	} else {
		actor->prev = 0;
		parent->frontFirst = id;
	}
	parent->frontLast = id;
	actor->next = 0;
}

// The back list keeps only a head, and new actors go in front of it.
void TumbryEngine::actorInsertSibling(uint16 id, uint16 parentId) {
	Actor *actor = actorGetPtr(id);
	Actor *parent = actorGetPtr(parentId);
	if (!actor || !parent || id == 0 || id == parentId)
		return;
	actor->parent = parentId;
	actor->next = parent->backFirst;
	if (Actor *head = actorGetPtr(parent->backFirst); head && parent->backFirst != 0)
		head->prev = id;
	actor->prev = 0;
	parent->backFirst = id;
}

// Removes the actor from whichever parent list holds it, moving frontLast back when it was the
// tail. The actor's own next, prev and parent fields are left as they were.
void TumbryEngine::actorUnlink(uint16 id) {
	Actor *actor = actorGetPtr(id);
	if (!actor || id == 0)
		return;
	Actor *parent = actorGetPtr(actor->parent);
	if (!parent)
		return;
	if (parent->frontLast == id)
		parent->frontLast = actor->prev;
	if (actor->next != 0) {
		if (Actor *next = actorGetPtr(actor->next))
			next->prev = actor->prev;
	}
	if (actor->prev != 0) {
		if (Actor *prev = actorGetPtr(actor->prev))
			prev->next = actor->next;
	} else if (parent->backFirst == id) {
		parent->backFirst = actor->next;
	} else if (parent->frontFirst == id) {
		parent->frontFirst = actor->next;
	}
}

// Mirrors all PC cells into near memory as little-endian words, or does nothing if the section
// does not fit. Every stack change calls it, keeping the snapshot copy current.
void TumbryEngine::pcCellsSync() {
	if ((uint64)_nearPcCellsOffset + kPcCellCount * 4 > _nearMemory.size())
		return;
	byte *out = _nearMemory.data() + _nearPcCellsOffset;
	for (uint i = 0; i < kPcCellCount; i++) {
		out[4 * i] = (byte)_pcCells[i];
		out[4 * i + 1] = (byte)(_pcCells[i] >> 8);
		out[4 * i + 2] = (byte)(_pcCells[i] >> 16);
		out[4 * i + 3] = (byte)(_pcCells[i] >> 24);
	}
}

// The first push only fills returnPc. Each later push takes cell c from the free list headed by
// the top byte of cell 0, stores the old returnPc there, and sets returnPc = pc | c << 24. Pushing
// A then B with cell 1 free gives returnPc = B | 0x01000000 and cell 1 = A. When no cell is free,
// error() stops the engine.
void TumbryEngine::actorSetPc(Actor &actor, uint32 pc) {
	pc &= kLowPcMask;
	if (actor.returnPc == 0) {
		actor.returnPc = pc;
		return;
	}
	const uint32 c = _pcCells[0] >> 24;
	if (c == 0 || c >= kPcCellCount)
		error("Script return stack is full at script PC 0x%08X", pc);
	_pcCells[0] = _pcCells[c];
	_pcCells[c] = actor.returnPc;
	actor.returnPc = pc + (c << 24);
	pcCellsSync();
}

// Returns the low 24 bits, reloads returnPc from the linked cell, and puts that cell back at the
// head of the free list. With no link, the stack simply becomes empty.
uint32 TumbryEngine::actorPopPc(Actor &actor) {
	const uint32 result = actor.returnPc & kLowPcMask;
	const uint32 c = actor.returnPc >> 24;
	if (c == 0 || c >= kPcCellCount) {
		actor.returnPc = 0;
		return result;
	}
	actor.returnPc = _pcCells[c];
	_pcCells[c] = _pcCells[0];
	_pcCells[0] = c << 24;
	pcCellsSync();
	return result;
}

// Drops a whole return stack at once. It walks the chain clearing each cell's PC but keeping its
// link, joins the last cell to the old free list, and makes the first cell the new head. The walk
// stops after kPcCellCount steps, so a looped chain cannot hang it.
void TumbryEngine::actorFreePcChain(Actor &actor) {
	uint32 first = actor.returnPc >> 24;
	actor.returnPc = 0;
	if (first == 0 || first >= kPcCellCount) {
		pcCellsSync();
		return;
	}
	uint32 cell = first;
	for (uint steps = 0; steps < kPcCellCount; steps++) {
		_pcCells[cell] &= ~kLowPcMask;
		const uint32 next = _pcCells[cell] >> 24;
		if (next == 0 || next >= kPcCellCount)
			break;
		cell = next;
	}
	_pcCells[cell] = _pcCells[0] & ~kLowPcMask;
	_pcCells[0] = first << 24;
	pcCellsSync();
}

void TumbryEngine::actorFreeTreePc(uint16 id) {
	actorsFreeDepth(id, 0);
}

// Frees an actor and, depth-first, its back and front children, releasing each return stack and
// slot. Both depth and the guard stop at the table size. Without an animation file the old
// rectangle is marked dirty before the children; with one, the frame picks the redraw after them.
void TumbryEngine::actorsFreeDepth(uint16 id, uint16 depth) {
	Actor *actor = actorGetPtr(id);
	if (!actor || id == 0 || depth >= kMaxDepth)
		return;
	if (!_hasAnimationFile)
		renderAddDirtyRect(actor->lastRect);
	actorFreePcChain(*actor);
	for (uint16 child : {actor->backFirst, actor->frontFirst}) {
		for (uint16 guard = 0; child != 0 && guard < kActorCount; guard++) {
			Actor *c = actorGetPtr(child);
			if (!c)
				break;
			// The child's next is read before recursing, because freeing the child rewrites it
			// into a free-list link.
			const uint16 next = c->next;
			actorsFreeDepth(child, depth + 1);
			child = next;
		}
	}
	if (_hasAnimationFile) {
		if (actor->frame == 0x00FFFFFF)
			animFrameShutdown(true);
		else if (actor->frame >> 24)
			renderInvalidateFullFrame();
		else
			renderAddDirtyRect(actor->lastRect);
	}
	actorFreeSlot(actor->handle);
}

void TumbryEngine::actorClearDirtyTree(uint16 id) {
	actorClearDirtyDepth(id, 0);
}

// Clears treeVisible on the actor and every descendant; the tick walk does this to the tree of
// each inactive actor.
void TumbryEngine::actorClearDirtyDepth(uint16 id, uint16 depth) {
	Actor *actor = actorGetPtr(id);
	if (!actor || depth >= kMaxDepth)
		return;
	actor->treeVisible = 0;
	for (uint16 child : {actor->backFirst, actor->frontFirst}) {
		for (uint16 guard = 0; child != 0 && guard < kActorCount; guard++) {
			Actor *c = actorGetPtr(child);
			if (!c)
				break;
			actorClearDirtyDepth(child, depth + 1);
			child = c->next;
		}
	}
}

void TumbryEngine::actorSetAllVisible() {
	for (uint i = 0; i + 1 < _actors.size(); i++)
		_actors[i].treeVisible = 1;
}

void TumbryEngine::actorClearFirstAnimFrameSelector() {
	for (uint i = 1; i <= 120 && i < _actors.size(); i++) {
		if (_actors[i].frame == 0x00FFFFFF) {
			_actors[i].frame = 0;
			return;
		}
	}
}

void TumbryEngine::actorSetFrame(int16 v) {
	if (!_actors.empty())
		_actors[0].frame = (uint32)(int32)v;
}

uint16 TumbryEngine::actorGetFrame() const {
	return _actors.empty() ? 0 : (uint16)_actors[0].frame;
}

void TumbryEngine::actorSetPos(uint16 mode, int16 v) {
	if (_actors.empty())
		return;
	if (mode == 1) {
		_actors[0].x = v;
		_actors[0].y = 0;
	} else if (mode == 2) {
		_actors[0].y = (_actors[0].y + v) & 255;
	}
}

bool TumbryEngine::moveActor(Actor &actor) {
	// The step s is the rounded mean of the last four frame tick counts, capped at 20. Ticks of 3,
	// 4, 4 and 5 give (16 + 2) / 4 = 4.
	int32 s = (_frameTicks[0] + _frameTicks[1] + _frameTicks[2] + _frameTicks[3] + 2) / 4;
	if (s > 20)
		s = 20;
	// When fewer ticks are left than one step, the rest of the move is applied at once.
	if ((int16)actor.moveTicks < s) {
		actor.x += actor.moveDx;
		actor.y += actor.moveDy;
		actor.moveDx = actor.moveDy = 0;
		actor.moveTicks = 0;
	} else {
		// Otherwise a share proportional to s is applied. With moveDx = 100 px (409600) over 10
		// ticks and s = 2, the actor moves 20 px, leaving 80 px over 8 ticks. The 64-bit product
		// keeps the multiply from overflowing.
		const int32 dx = (int32)((int64)actor.moveDx * s / (int16)actor.moveTicks);
		const int32 dy = (int32)((int64)actor.moveDy * s / (int16)actor.moveTicks);
		actor.x += dx;
		actor.y += dy;
		actor.moveDx -= dx;
		actor.moveDy -= dy;
		actor.moveTicks = (uint16)(actor.moveTicks - s);
	}
	// The arrival key is set on the step that finishes the move. The result tells the caller
	// whether the actor is still moving.
	if (actor.moveTicks == 0 && actor.arrivalKey != 0)
		keyBitSet(actor.arrivalKey);
	return actor.moveTicks != 0;
}

// Returns 1 if the script freed this actor, else 0. blocked is true whenever the actor still
// exists and was not freed, which lets the tree walk go on to its children.
uint8 TumbryEngine::actorRunScript(uint16 id, bool &blocked) {
	blocked = false;
	Actor *actorPtr = actorGetPtr(id);
	if (!actorPtr)
		return 0;
	Actor &actor = *actorPtr;
	_currentActorId = id;
	_currentActorFreed = 0;
	// String-table entries 2 and 3 act as per-actor locals: they are loaded from the actor before
	// its script runs and saved back afterwards.
	const bool locals = _stringTable.size() > 3;
	if (locals) {
		_stringTable[2] = actor.localEntry2;
		_stringTable[3] = actor.localEntry3;
	}
	const auto storeLocals = [&]() {
		if (locals) {
			actor.localEntry2 = _stringTable[2];
			actor.localEntry3 = _stringTable[3];
		}
	};

	// When the watched key bit is set, the actor is redirected to its handler. Flag 1 pushes the
	// current PC as a return address, flag 4 clears the key and flag 2 ends the watch; any wait is
	// cancelled first.
	if (actor.watchKey != 0 && keyBitTest(actor.watchKey)) {
		if (actor.watchFlags & 1)
			actorSetPc(actor, actor.pc);
		if (actor.watchFlags & 4)
			keyBitClear(actor.watchKey);
		if (actor.watchFlags & 2)
			actor.watchKey = 0;
		actor.waitTicks = 0;
		actor.waitOvershoot = 0;
		actor.pc = actor.keyHandlerPc;
	}

	bool waiting = false;
	// Each frame consumes _frameTicks[0] from the wait, and ticks beyond it accumulate in
	// waitOvershoot. A wait of 5 with 8 ticks ends with an overshoot of 3, which opcode 0x72 later
	// credits.
	if (actor.waitTicks != 0) {
		const int16 t = _frameTicks[0];
		if (t >= (int16)actor.waitTicks) {
			actor.waitOvershoot = (uint16)(actor.waitOvershoot + t - actor.waitTicks);
			actor.waitTicks = 0;
		} else {
			actor.waitTicks = (uint16)(actor.waitTicks - t);
			waiting = true;
		}
	}

	// A move still in progress that was started with wait holds the script before any opcode runs.
	if (actor.moveTicks != 0 && moveActor(actor) && actor.moveWait) {
		blocked = true;
		return 0;
	}

	if (waiting) {
		storeLocals();
		blocked = true;
		return 0;
	}

	uint32 pc = actor.pc;
	_scriptWork = 0;
	// The loop stops when scriptStep returns nonzero. _scriptWork, reset above, is checked against
	// kScriptStepLimit before each opcode, so a script that never yields ends in an error.
	for (uint32 steps = 0;; steps++) {
		if (_scriptWork >= kScriptStepLimit)
			error("Script at script PC 0x%08X ran %u opcodes without yielding", pc, steps);
		scriptChargeWork(1);
		if (scriptStep(actor, pc) != 0)
			break;
	}
	storeLocals();
	actor.pc = pc;
	blocked = _currentActorFreed == 0;
	return _currentActorFreed;
}

uint8 TumbryEngine::actorTickTree(uint16 id) {
	return actorTickDepth(id, 0);
}

// Inactive actors are not run, and their whole tree is marked not visible. An actor that frees
// itself returns 1, and its children are not visited.
uint8 TumbryEngine::actorTickDepth(uint16 id, uint16 depth) {
	if (_sceneExitRequest != 0 || depth >= kMaxDepth)
		return 0;
	Actor *actor = actorGetPtr(id);
	if (!actor)
		return 0;
	if (!actor->active) {
		actorClearDirtyTree(id);
		return 0;
	}
	bool blocked = false;
	const uint8 freed = actorRunScript(id, blocked);
	if (freed)
		return freed;
	if (!blocked)
		return 0;
	for (int list = 0; list < 2; list++) {
		uint16 child = list == 0 ? actor->backFirst : actor->frontFirst;
		for (uint16 guard = 0; child != 0 && guard < kActorCount; guard++) {
			Actor *c = actorGetPtr(child);
			if (!c)
				break;
			// A child that freed itself now has its next field in the free list, so the sibling
			// saved before the tick is used instead.
			const uint16 remembered = c->next;
			if (actorTickDepth(child, depth + 1) != 0)
				child = remembered;
			else
				child = c->next;
		}
	}
	return 0;
}

} // namespace Tumbry
