// The opcodes for actors, the walk graph and zones. Every index a script
// passes on is checked first: an opcode naming something outside its table
// does nothing, with a warning.

#include "script/script_opcodes.h"

#include "common/debug.h"
#include "common/textconsole.h"

#include "brimlock.h"

namespace Brimlock {

namespace {

const int16 kExitAction = 3;
const int16 kItemAction = 9;

} // namespace

// Warns when valid is false and returns valid unchanged, so callers chain checks with && and ||.
// Short-circuiting means only the first failing check of an opcode prints a warning. Every opcode
// reads all its operands before checking anything, so a rejected opcode still moves the script
// past its whole operand list.
bool ScriptOpcodes::checkIndex(bool valid, const char *op, const char *what, int16 index) {
	if (!valid)
		warning("ScriptOpcodes::%s() %s %d is outside its table", op, what, index);
	return valid;
}

// Uses isActorInUse. The coordinate getters, op_addActorFrameSound, op_setActorFontColors and
// op_setCameraFollowsActor test with isValidActor instead, so the two groups may accept different
// indexes.
bool ScriptOpcodes::checkActor(int16 actor, const char *op) {
	return checkIndex(_vm->isActorInUse(actor), op, "actor", actor);
}

// With noneAllowed, -1 passes without asking the path system; any other value must satisfy
// isValidNode. For example, checkNode(-1, op, true) is true, while checkNode(-1, op, false)
// depends on isValidNode(-1).
bool ScriptOpcodes::checkNode(int16 node, const char *op, bool noneAllowed) {
	return checkIndex((noneAllowed && node == -1) || _vm->_pathSystem->isValidNode(node), op, "path node", node);
}

void ScriptOpcodes::waitForActor(Script *script, int16 actor, uint8 status) {
	// Points both the script's current actor and the actor it waits on at actor, then sets the
	// wait status. The opcode itself then starts whatever the script waits for.
	script->actorIndex = script->waitActorIndex = actor;
	script->status = status;
}

// ---- actors ----

int16 ScriptOpcodes::op_actorWalkToPathNode(Script *script) {
	// The actor index is yielded whether or not the checks pass. On success, the script waits with
	// kScriptWaitWalk on this actor.
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 node = readEvaluate(script, "nodeIndex");
	if (!checkActor(actor, "op_actorWalkToPathNode") || !checkNode(node, "op_actorWalkToPathNode", false))
		return actor;
	waitForActor(script, actor, kScriptWaitWalk);
	_vm->actorWalkToPathNode(actor, node);
	return actor;
}

int16 ScriptOpcodes::op_actorWalkToPoint(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 x = readEvaluate(script, "x");
	const int16 y = readEvaluate(script, "y");
	// Only the actor is checked; the target point is passed on as read.
	if (!checkActor(actor, "op_actorWalkToPoint"))
		return actor;
	waitForActor(script, actor, kScriptWaitWalk);
	_vm->actorWalkToPoint(actor, x, y);
	return actor;
}

int16 ScriptOpcodes::op_setActorDirection(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 direction = readEvaluate(script, "direction");
	if (!checkActor(actor, "op_setActorDirection"))
		return actor;
	_vm->setActorDirection(actor, direction);
	// The script waits for the actor to become idle after turning, not for a walk to end.
	waitForActor(script, actor, kScriptWaitActorIdle);
	return actor;
}

// Shared body of op_addActorAtPathNode and op_addActorAtPos; their operand lists differ only at
// the end, with a node in one and an x/y pair in the other. The node form may give -1, which
// passes and reaches addActor with x and y left at 0. The position form always hands addActor node
// -1. A rejected node yields -1, skips addActor and leaves the script's actorIndex as it was.
int16 ScriptOpcodes::addActorOp(Script *script, bool atNode) {
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const int16 frameList = readEvaluate(script, "frameListIndex");
	int16 node = -1, x = 0, y = 0;
	if (atNode) {
		node = readEvaluate(script, "nodeIndex");
		// The warning always names op_addActorAtPathNode, since only that opcode reads a node.
		if (!checkNode(node, "op_addActorAtPathNode", true))
			return -1;
	} else {
		x = readEvaluate(script, "x");
		y = readEvaluate(script, "y");
	}
	const int16 actor = _vm->addActor(pak, pakSlot, frameList, node, x, y);
	// The script's actorIndex takes whatever addActor returned, unchecked.
	script->actorIndex = actor;
	// The sprite draw queue is rebuilt only while the engine's current script index is above 0.
	if (_vm->_curScriptIndex > 0)
		_vm->buildActorSpriteDrawQueue();
	return actor;
}

int16 ScriptOpcodes::op_addActorAtPathNode(Script *script) {
	return addActorOp(script, true);
}

int16 ScriptOpcodes::op_addActorAtPos(Script *script) {
	return addActorOp(script, false);
}

int16 ScriptOpcodes::op_setMainActor(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	if (!checkActor(actor, "op_setMainActor"))
		return actor;
	// No wait is set, so the script goes on at once.
	script->actorIndex = actor;
	_vm->setMainActor(actor);
	return actor;
}

int16 ScriptOpcodes::op_getActorX(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	// A rejected index yields 0 and leaves the script's actorIndex unchanged, so the script cannot
	// tell a bad actor from one standing at 0.
	if (!checkIndex(_vm->isValidActor(actor), "op_getActorX", "actor", actor))
		return 0;
	script->actorIndex = actor;
	return _vm->getActorX(actor);
}

int16 ScriptOpcodes::op_getActorY(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	if (!checkIndex(_vm->isValidActor(actor), "op_getActorY", "actor", actor))
		return 0;
	script->actorIndex = actor;
	return _vm->getActorY(actor);
}

int16 ScriptOpcodes::op_removeActor(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	if (!checkActor(actor, "op_removeActor"))
		return actor;
	_vm->clearActor(actor);
	// Cleared after removal so the script stops referring to the removed actor.
	script->actorIndex = -1;
	return actor;
}

int16 ScriptOpcodes::op_actorPutAtPos(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 x = readEvaluate(script, "x");
	const int16 y = readEvaluate(script, "y");
	if (checkActor(actor, "op_actorPutAtPos")) {
		script->actorIndex = actor;
		_vm->actorPutAtPos(actor, x, y);
	}
	// Always yields -1, whether or not the actor was moved; op_actorPutAtPathNode does the same.
	return -1;
}

int16 ScriptOpcodes::op_actorPutAtPathNode(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 node = readEvaluate(script, "nodeIndex");
	// The node must be a real node here; -1 is refused.
	if (checkActor(actor, "op_actorPutAtPathNode") && checkNode(node, "op_actorPutAtPathNode", false)) {
		script->actorIndex = actor;
		_vm->actorPutAtPathNode(actor, node);
	}
	return -1;
}

int16 ScriptOpcodes::op_actorAssignPathWalker(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	if (!checkActor(actor, "op_actorAssignPathWalker"))
		return actor;
	_vm->actorAssignPathWalker(actor);
	script->actorIndex = actor;
	return actor;
}

int16 ScriptOpcodes::op_playActorAnimation(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const int16 frameList = readEvaluate(script, "frameListIndex");
	const int16 node = readEvaluate(script, "nodeIndex");
	// Yields the node operand on every path. A node of -1 passes and goes to setActorAnimation;
	// the pak slot and frame list are not checked.
	if (!checkActor(actor, "op_playActorAnimation") || !checkNode(node, "op_playActorAnimation", true))
		return node;
	_vm->setActorAnimation(actor, pak, pakSlot, frameList, node);
	waitForActor(script, actor, kScriptWaitActorIdle);
	return node;
}

int16 ScriptOpcodes::op_playActorAnimationAtPos(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const int16 frameList = readEvaluate(script, "frameListIndex");
	const int16 x = readEvaluate(script, "x");
	const int16 y = readEvaluate(script, "y");
	if (!checkActor(actor, "op_playActorAnimationAtPos"))
		return frameList;
	_vm->setActorAnimationAtPos(actor, pak, pakSlot, frameList, x, y);
	waitForActor(script, actor, kScriptWaitActorIdle);
	return frameList;
}

int16 ScriptOpcodes::op_setActorSpriteFrameListIndexIfIdle(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 frameList = readEvaluate(script, "frameListIndex");
	if (checkActor(actor, "op_setActorSpriteFrameListIndexIfIdle")) {
		// No wait is set, so the script keeps running.
		_vm->setActorSpriteFrameListIndexIfIdle(actor, frameList);
		script->actorIndex = actor;
	}
	return 0;
}

int16 ScriptOpcodes::op_actorAnimation20CC7(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	// Only an actor that is in use and not idle is switched to kActorPlayOnce, and the script then
	// waits for it to become idle; for an idle actor the script continues at once. The status is
	// read from _actors only after checkActor has vetted the index.
	if (checkActor(actor, "op_actorAnimation20CC7") && _vm->_actors[actor].status != kActorIdle) {
		_vm->_actors[actor].status = kActorPlayOnce;
		script->status = kScriptWaitActorIdle;
		script->waitActorIndex = actor;
	}
	// Cleared on every path, including a rejected actor.
	script->actorIndex = -1;
	return 0;
}

int16 ScriptOpcodes::op_waitForActorAnimation(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	// Only the wait is set; the actor's own status is left as it is.
	if (checkActor(actor, "op_waitForActorAnimation"))
		waitForActor(script, actor, kScriptWaitActorIdle);
	return 0;
}

int16 ScriptOpcodes::op_addActorFrameSound(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 sound = readEvaluate(script, "soundIndex");
	const int16 volume = readEvaluate(script, "volume");
	const int16 frameList = readEvaluate(script, "frameListIndex");
	const int16 frame = readEvaluate(script, "frameIndex");
	// A bad actor yields -1, otherwise whatever addActorFrameSound returns. Sound, volume, frame
	// list and frame go through unchecked.
	if (!checkIndex(_vm->isValidActor(actor), "op_addActorFrameSound", "actor", actor))
		return -1;
	return _vm->addActorFrameSound(actor, sound, volume, frameList, frame);
}

bool ScriptOpcodes::checkFrameSound(int16 slot, const char *op) {
	// A frame-sound slot counts only when it is inside the table and occupied, shown by an
	// actorIndex other than -1. Removing or changing an empty slot warns and does nothing.
	return checkIndex(slot >= 0 && slot < kActorFrameSoundCount && _vm->_actorFrameSounds[slot].actorIndex != -1, op,
	                  "frame sound", slot);
}

int16 ScriptOpcodes::op_removeActorFrameSound(Script *script) {
	const int16 slot = readEvaluate(script, "frameSoundIndex");
	if (checkFrameSound(slot, "op_removeActorFrameSound"))
		_vm->removeActorFrameSound(slot);
	return 0;
}

int16 ScriptOpcodes::op_setActorFrameSound(Script *script) {
	const int16 slot = readEvaluate(script, "frameSoundIndex");
	const int16 sound = readEvaluate(script, "soundIndex");
	const int16 volume = readEvaluate(script, "volume");
	if (checkFrameSound(slot, "op_setActorFrameSound"))
		_vm->setActorFrameSound(slot, sound, volume);
	return 0;
}

int16 ScriptOpcodes::op_setScriptZoneEnterLeaveFlag(Script *script) {
	const int16 flag = readEvaluate(script, "zoneEnterLeaveFlag");
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 zone = readEvaluate(script, "zoneIndex");
	if (!checkActor(actor, "op_setScriptZoneEnterLeaveFlag") ||
	    !checkIndex(_vm->isValidZone(zone), "op_setScriptZoneEnterLeaveFlag", "zone", zone))
		return 0;
	// The operand is stored inverted: 0 becomes 1, and any non-zero value, such as 2 or -1,
	// becomes 0.
	script->zoneEnterLeaveFlag = flag == 0 ? 1 : 0;
	// Unlike waitForActor, this sets only waitActorIndex and leaves actorIndex alone; the script
	// then waits with kScriptWaitZone on this actor and zone.
	script->waitActorIndex = actor;
	script->zoneIndex = zone;
	script->status = kScriptWaitZone;
	return 0;
}

int16 ScriptOpcodes::op_actorAnimation218A1(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const int16 first = readEvaluate(script, "firstFrameListIndex");
	const int16 last = readEvaluate(script, "lastFrameListIndex");
	const int16 minTicks = readEvaluate(script, "minTicks");
	const int16 maxTicks = readEvaluate(script, "maxTicks");
	if (checkActor(actor, "op_actorAnimation218A1")) {
		// Only the actor is checked; the pak, frame-list range and tick bounds go through as read.
		// No wait is set.
		_vm->actorAnimation218A1(actor, pak, pakSlot, first, last, minTicks, maxTicks);
		script->actorIndex = actor;
	}
	return 0;
}

int16 ScriptOpcodes::op_setActorFontColors(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 ink = readEvaluate(script, "inkColor");
	const int16 outline = readEvaluate(script, "outlineColor");
	// Ink is read before outline and passed in that order, unlike op_setTextDisplayColor.
	if (checkIndex(_vm->isValidActor(actor), "op_setActorFontColors", "actor", actor))
		_vm->setActorFontColors(actor, ink, outline);
	return 0;
}

int16 ScriptOpcodes::op_actor21C78(Script *) {
	// op_actor21C78 and op_actor21C89 read no operands and always yield 0.
	_vm->actor21C78();
	return 0;
}

int16 ScriptOpcodes::op_actor21C89(Script *) {
	_vm->actor21C89();
	return 0;
}

int16 ScriptOpcodes::op_addActorAltAnimation(Script *script) {
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const int16 slot = _vm->addActorAltAnimation(pak, pakSlot);
	// The slot from addActorAltAnimation is stored in actorIndex and yielded without a check; it
	// is the same index that op_unloadActorAltAnimation and the alt-animation setters take.
	script->actorIndex = slot;
	return slot;
}

bool ScriptOpcodes::checkAltAnimation(int16 slot, const char *op) {
	// A slot counts only when it is inside the table and its resource is loaded, shown by a
	// resourceCacheSlot other than -1.
	return checkIndex(slot >= 0 && slot < kAltActorAnimationCount &&
	                      _vm->_altActorAnimations[slot].resourceCacheSlot != -1,
	                  op, "alternative animation", slot);
}

int16 ScriptOpcodes::op_unloadActorAltAnimation(Script *script) {
	const int16 slot = readEvaluate(script, "altActorAnimationIndex");
	if (checkAltAnimation(slot, "op_unloadActorAltAnimation")) {
		_vm->unloadActorAltAnimation(slot);
		// Clears the actorIndex that op_addActorAltAnimation set. The slot operand is yielded on
		// every path.
		script->actorIndex = -1;
	}
	return slot;
}

int16 ScriptOpcodes::setAltAnimationOp(Script *script, bool atNode) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 slot = readEvaluate(script, "altAnimationIndex");
	const int16 frameList = readEvaluate(script, "frameListIndex");
	// In the position form node stays -1, which checkNode accepts with noneAllowed, so one
	// three-way check serves both forms. The frame list is not checked.
	int16 node = -1, x = 0, y = 0;
	if (atNode) {
		node = readEvaluate(script, "nodeIndex");
	} else {
		x = readEvaluate(script, "x");
		y = readEvaluate(script, "y");
	}
	const char *op = atNode ? "op_setActorAltAnimationAtNode" : "op_setActorAltAnimationAtPos";
	if (!checkActor(actor, op) || !checkAltAnimation(slot, op) || !checkNode(node, op, true))
		return 0;
	if (atNode)
		_vm->setActorAltAnimationAtNode(actor, slot, frameList, node);
	else
		_vm->setActorAltAnimationAtPos(actor, slot, frameList, x, y);
	// The script waits with kScriptWaitAltAnimation, and altAnimationIndex records which slot it
	// is waiting on.
	waitForActor(script, actor, kScriptWaitAltAnimation);
	script->altAnimationIndex = slot;
	return 0;
}

int16 ScriptOpcodes::op_setActorAltAnimationAtNode(Script *script) {
	return setAltAnimationOp(script, true);
}

int16 ScriptOpcodes::op_setActorAltAnimationAtPos(Script *script) {
	return setAltAnimationOp(script, false);
}

int16 ScriptOpcodes::op_actor21E0D(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 frameList = readEvaluate(script, "frameListIndex");
	const int16 frame = readEvaluate(script, "frameIndex");
	const int16 scriptIndex = readEvaluate(script, "scriptIndex");
	if (!checkActor(actor, "op_actor21E0D"))
		return actor;
	// Runs before the sprite is read, so the frame-list tests below see the restored state.
	_vm->restoreActorAnimation(actor);
	Actor &a = _vm->_actors[actor];
	ActorSprite &sprite = *a.sprite;
	// With -1, the current frame list stays unless it is above 7. In that case the pending step is
	// first added into the position and cleared, and the list then drops by kWalkFrameListBase.
	// For example, x = 100 with stepX = 4 ends at x = 104 with stepX = 0. A list of 7 or less is
	// left alone.
	if (frameList == -1) {
		const int16 current = sprite.frameListIndex;
		if (current > 7) {
			sprite.x = (int16)(sprite.x + sprite.stepX);
			sprite.y = (int16)(sprite.y + sprite.stepY);
			sprite.stepX = sprite.stepY = 0;
			_vm->setActorSpriteFrameListIndex(&sprite, (int16)(current - kWalkFrameListBase), true);
		}
	} else {
		_vm->setActorSpriteFrameListIndex(&sprite, frameList, true);
	}
	// Only the main actor's queued zone action is cancelled.
	if (actor == _vm->_mainActorIndex)
		_vm->cancelQueuedZoneAction();
	// The path position and length are zeroed and the actor is set to kActorPlayOnce; the calling
	// script then waits for it to become idle.
	a.pathPointIndex = a.pathLength = 0;
	a.status = kActorPlayOnce;
	waitForActor(script, actor, kScriptWaitActorIdle);
	// The second script is looked up in the program that is running now. If it does not exist, the
	// actor changes above stay in effect and only the start is skipped.
	const int16 program = _vm->_curScriptProgramIndex;
	if (!_vm->isScriptIndexValid(program, scriptIndex)) {
		warning("ScriptOpcodes::op_actor21E0D() script %d does not exist", scriptIndex);
		return actor;
	}
	_vm->startScript(program, scriptIndex);
	Script &started = _vm->_scriptPrograms[program].scripts[scriptIndex];
	// Set after startScript returns, so the started script holds these values and waits for this
	// actor to reach frame; frame itself is not checked.
	started.waitFrameIndex = frame;
	started.waitActorIndex = actor;
	started.status = kScriptWaitActorFrame;
	return actor;
}

int16 ScriptOpcodes::op_setMainActorValid(Script *script) {
	const int16 value = readEvaluate(script, "value");
	// Stored as 0 or 1: any non-zero operand becomes 1.
	_vm->_mainActorValid = value != 0 ? 1 : 0;
	// The main actor index is stored without a check.
	script->actorIndex = _vm->_mainActorIndex;
	return 0;
}

int16 ScriptOpcodes::op_noOperands(Script *) {
	return 0;
}

// ---- the walk graph ----

int16 ScriptOpcodes::op_addPathNode(Script *script) {
	// The graph opcodes read their operands with readConst, not readEvaluate, and each yields the
	// index it was given even when a check fails.
	const int16 node = readConst(script, "nodeIndex");
	const int16 x = readConst(script, "x");
	const int16 y = readConst(script, "y");
	const int16 scale = readConst(script, "scale");
	if (checkNode(node, "op_addPathNode", false))
		_vm->_pathSystem->addPathNode(node, x, y, scale);
	return node;
}

int16 ScriptOpcodes::op_addPathEdge(Script *script) {
	const int16 edge = readConst(script, "edgeIndex");
	const int16 node1 = readConst(script, "nodeIndex1");
	const int16 node2 = readConst(script, "nodeIndex2");
	const int16 enabled = readConst(script, "enabled");
	if (checkIndex(_vm->_pathSystem->isValidEdge(edge), "op_addPathEdge", "edge", edge) &&
	    checkNode(node1, "op_addPathEdge", false) && checkNode(node2, "op_addPathEdge", false))
		_vm->_pathSystem->addPathEdge(edge, node1, node2, enabled != 0);
	return edge;
}

int16 ScriptOpcodes::op_addPathPolygon(Script *script) {
	const int16 polygon = readConst(script, "polyIndex");
	const int16 node1 = readConst(script, "nodeIndex1");
	const int16 node2 = readConst(script, "nodeIndex2");
	const int16 node3 = readConst(script, "nodeIndex3");
	const int16 enabled = readConst(script, "enabled");
	if (checkIndex(_vm->_pathSystem->isValidPolygon(polygon), "op_addPathPolygon", "polygon", polygon) &&
	    checkNode(node1, "op_addPathPolygon", false) && checkNode(node2, "op_addPathPolygon", false) &&
	    checkNode(node3, "op_addPathPolygon", false))
		_vm->_pathSystem->addPathPolygon(polygon, node1, node2, node3, enabled != 0);
	return polygon;
}

int16 ScriptOpcodes::op_path207E6(Script *script) {
	const int16 type = readEvaluate(script, "type");
	const int16 index = readEvaluate(script, "index");
	const int16 enabled = readEvaluate(script, "enabled");
	const PathSystem &paths = *_vm->_pathSystem;
	// Type 0 checks the index among the edges, and type 1 among the polygons. Any other type
	// passes with its index unchecked and reaches setPathEdgeOrPolygonEnabled as read, e.g. type 2
	// with index 500. The warning says "polygon" for every non-zero type.
	const bool valid = (type == 0 && paths.isValidEdge(index)) || (type == 1 && paths.isValidPolygon(index)) ||
	                   (type != 0 && type != 1);
	if (checkIndex(valid, "op_path207E6", type == 0 ? "edge" : "polygon", index))
		_vm->_pathSystem->setPathEdgeOrPolygonEnabled(type, index, enabled != 0);
	return 0;
}

int16 ScriptOpcodes::op_togglePathSystem(Script *script) {
	// The flag is passed on as read, not reduced to 0 or 1.
	_vm->_pathSystem->togglePathSystem(readEvaluate(script, "flag"));
	return 0;
}

// ---- zones ----

int16 ScriptOpcodes::op_addActorZone(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	const int16 cursor = readEvaluate(script, "mouseCursor");
	const Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const Common::String identifier = readString(script, "identifier");
	// A bad actor yields -1. Otherwise actorIndex is set and the result of addActorZone is
	// yielded; cursor, pak, slot and identifier go through unchecked.
	if (!checkActor(actor, "op_addActorZone"))
		return -1;
	script->actorIndex = actor;
	return _vm->addActorZone(actor, cursor, pak, pakSlot, identifier);
}

int16 ScriptOpcodes::zoneActionOp(Script *script, const char *op, int16 zone, int16 type, int16 node, int16 scriptIndex,
                                  int16 module, int16 scene, int16 item) {
	// Shared by the three zone-action opcodes. The zone must be valid and the node valid or -1; a
	// failure yields -1 without calling addZoneAction. The fifth argument to addZoneAction is
	// always 0 from here.
	if (!checkIndex(_vm->isValidZone(zone), op, "zone", zone) || !checkNode(node, op, true))
		return -1;
	return _vm->addZoneAction(zone, type, node, scriptIndex, 0, module, scene, item);
}

int16 ScriptOpcodes::op_addZoneAction(Script *script) {
	const int16 zone = readEvaluate(script, "zoneIndex");
	const int16 type = readEvaluate(script, "type");
	const int16 node = readEvaluate(script, "nodeIndex");
	const int16 scriptIndex = readEvaluate(script, "scriptIndex");
	// A negative zone yields -1 here with no warning; larger out-of-range zones reach zoneActionOp
	// and warn.
	if (zone < 0)
		return -1;
	return zoneActionOp(script, "op_addZoneAction", zone, type, node, scriptIndex, -1, -1, -1);
}

int16 ScriptOpcodes::op_addExitZoneAction(Script *script) {
	const int16 zone = readEvaluate(script, "zoneIndex");
	const int16 node = readEvaluate(script, "nodeIndex");
	const int16 scriptIndex = readEvaluate(script, "scriptIndex");
	const int16 module = readEvaluate(script, "moduleIndex");
	const int16 scene = readEvaluate(script, "sceneIndex");
	// There is no negative-zone shortcut here, and the result of zoneActionOp is dropped, so this
	// opcode always yields 0. The item is -1.
	zoneActionOp(script, "op_addExitZoneAction", zone, kExitAction, node, scriptIndex, module, scene, -1);
	return 0;
}

int16 ScriptOpcodes::op_addZoneAction90(Script *script) {
	const int16 zone = readEvaluate(script, "zoneIndex");
	const int16 item = readEvaluate(script, "itemIndex");
	const int16 node = readEvaluate(script, "nodeIndex");
	const int16 scriptIndex = readEvaluate(script, "scriptIndex");
	if (zone < 0)
		return -1;
	// Typed kItemAction and carrying the item operand, with -1 for module and scene.
	return zoneActionOp(script, "op_addZoneAction90", zone, kItemAction, node, scriptIndex, -1, -1, item);
}

int16 ScriptOpcodes::op_addTextZone(Script *script) {
	const int16 x1 = readEvaluate(script, "x1");
	const int16 y1 = readEvaluate(script, "y1");
	const int16 x2 = readEvaluate(script, "x2");
	const int16 y2 = readEvaluate(script, "y2");
	const int16 cursor = readEvaluate(script, "mouseCursor");
	const Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const Common::String identifier = readString(script, "identifier");
	// The pointers refer to local strings that live only for this call. op_addZone below passes
	// nullptr for both, with -1 as cursor and pak slot.
	return _vm->addZone(x1, y1, x2, y2, cursor, &pak, pakSlot, &identifier);
}

int16 ScriptOpcodes::op_addZone(Script *script) {
	const int16 x1 = readEvaluate(script, "x1");
	const int16 y1 = readEvaluate(script, "y1");
	const int16 x2 = readEvaluate(script, "x2");
	const int16 y2 = readEvaluate(script, "y2");
	return _vm->addZone(x1, y1, x2, y2, -1, nullptr, -1, nullptr);
}

int16 ScriptOpcodes::op_removeZone(Script *script) {
	const int16 zone = readEvaluate(script, "zoneIndex");
	if (checkIndex(_vm->isValidZone(zone), "op_removeZone", "zone", zone))
		_vm->removeZone(zone);
	// Yields the zone operand whether or not it was removed.
	return zone;
}

int16 ScriptOpcodes::op_clearZoneAction(Script *script) {
	const int16 action = readEvaluate(script, "zoneActionIndex");
	if (checkIndex(_vm->isValidZoneAction(action), "op_clearZoneAction", "zone action", action))
		_vm->clearZoneAction(action);
	return action;
}

int16 ScriptOpcodes::op_setZoneActionScript(Script *script) {
	const int16 action = readEvaluate(script, "zoneActionIndex");
	const int16 scriptIndex = readEvaluate(script, "scriptIndex");
	// A negative action is skipped without a warning, while op_clearZoneAction warns for it.
	if (action >= 0 && checkIndex(_vm->isValidZoneAction(action), "op_setZoneActionScript", "zone action", action))
		_vm->setZoneActionScript(action, scriptIndex);
	return action;
}

} // namespace Brimlock

namespace Brimlock {

// ---- scene set-up and the player's input ----

int16 ScriptOpcodes::op_setBackgroundObjects(Script *script) {
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	// The old background objects are unloaded before the new ones are set.
	_vm->unloadBackgroundObjects();
	_vm->setBackgroundObjects(pak, pakSlot);
	return 0;
}

int16 ScriptOpcodes::op_actorEntersScene(Script *script) {
	const int16 module = readEvaluate(script, "prevModuleIndex");
	const int16 scene = readEvaluate(script, "prevSceneIndex");
	const int16 node = readEvaluate(script, "nodeIndex");
	const Common::String pak = readPakNameS(script);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const int16 frameList = readEvaluate(script, "frameListIndex");
	const int16 scriptIndex = readEvaluate(script, "scriptIndex");
	// The node must be a real node; with -1 or a bad index, nothing else happens.
	if (checkNode(node, "op_actorEntersScene", false))
		_vm->actorEntersScene(module, scene, node, pak, pakSlot, frameList, scriptIndex);
	return 0;
}

int16 ScriptOpcodes::op_setCameraFollowsActor(Script *script) {
	const int16 actor = readEvaluate(script, "actorIndex");
	// -1 passes alongside any index that isValidActor accepts, and is handed to
	// setCameraFollowsActor and stored in actorIndex.
	if (checkIndex(actor == -1 || _vm->isValidActor(actor), "op_setCameraFollowsActor", "actor", actor)) {
		_vm->setCameraFollowsActor(actor);
		script->actorIndex = actor;
	}
	return 0;
}

int16 ScriptOpcodes::op_setUpdateDirtyRectsFlag(Script *script) {
	_vm->_updateDirtyRectsFlag = readEvaluate(script, "updateDirtyRectsFlag") != 0;
	return 0;
}

int16 ScriptOpcodes::op_setTextDisplayColor(Script *script) {
	const int16 kind = readEvaluate(script, "textDisplayNum");
	const int16 outline = readEvaluate(script, "outlineColor");
	const int16 ink = readEvaluate(script, "inkColor");
	// The script gives outline first and ink second, but setTextDisplayColor takes ink before
	// outline. The kind number goes through unchecked.
	_vm->setTextDisplayColor(kind, ink, outline);
	return 0;
}

int16 ScriptOpcodes::op_setUserInput(Script *script) {
	if (_vm->_screenTextActive) {
		// Runs again at the next step, once the text is gone.
		script->ip -= 2;
		_vm->_scriptRetried = true;
		return 0;
	}
	// Nothing is read on the retry path above: ip only moves back by 2, and the opcode yields 0
	// with _scriptRetried set.
	const int16 value = readEvaluate(script, "userInput");
	_vm->setUserInput(value != 0);
	// Yields the raw operand, while setUserInput gets only whether it is non-zero.
	return value;
}

int16 ScriptOpcodes::op_startPaletteTask(Script *script) {
	const int16 type = readEvaluate(script, "type");
	const int16 value1 = readEvaluate(script, "value1");
	const int16 value2 = readEvaluate(script, "value2");
	const int16 value3 = readEvaluate(script, "value3");
	_vm->startPaletteTask(type, value1, value2, value3);
	return 0;
}

int16 ScriptOpcodes::op_death(Script *) {
	_vm->death();
	return 0;
}

int16 ScriptOpcodes::op_autoSave(Script *script) {
	// The pak name is read with readPakName(script, false), as the zone opcodes do, not with
	// readPakNameS.
	const Common::String pak = readPakName(script, false);
	const int16 pakSlot = readEvaluate(script, "pakSlot");
	const Common::String key = readString(script, "identifier");
	_vm->requestAutoSave(pak, pakSlot, key);
	return 0;
}

} // namespace Brimlock
