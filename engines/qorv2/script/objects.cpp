// Opcodes that set up and query game objects, wait frames and walks, and
// change the path finder's walk overrides and area remapping.

#include "common/debug.h"
#include "common/textconsole.h"

#include "character.h"
#include "debug_channels.h"
#include "qorv2.h"
#include "script/executor.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {
namespace Script {

// Ids 0x401 to 0x600 name objects 1 to 0x200 by subtracting 0x400, so 0x405 looks up object 5;
// setScriptError keeps only the first error of a pass, so a later failure here does not replace
// it.
GameObject *ScriptExecutor::checkObject(uint32 id, bool withData) {
	if (id < 0x401 || id > 0x600) {
		setScriptError(kErrorNotAnObject);
		return nullptr;
	}
	GameObject *object = GameObjects::getObjectByIndex((uint16)(id - 0x400));
	if (!object) {
		setScriptError(kErrorNoSuchObject);
		return nullptr;
	}
	// With `withData`, an object that exists but has no record offset gets the same error code as
	// an out-of-range id.
	if (withData && !object->recordOffset) {
		setScriptError(kErrorNotAnObject);
		return nullptr;
	}
	return object;
}

// The whole value operand is consumed, three or five bytes by generation, so the stream stays
// aligned even though the high word is dropped.
uint16 ScriptExecutor::scriptReadWord() {
	uint16 low, high;
	scriptReadValuePair(low, high);
	return low;
}

uint16 ScriptExecutor::readSceneCoordinate() {
	const uint16 v = scriptReadWord();
	// A generation-2 coordinate of 160 becomes 320; the uint16 cast wraps any word above 32767.
	return isGeneration2() ? (uint16)(v * 2) : v;
}

Common::Point ScriptExecutor::readScenePoint() {
	// X is read before Y, which is the operand order in the script.
	const int16 x = (int16)readSceneCoordinate();
	const int16 y = (int16)readSceneCoordinate();
	return Common::Point(x, y);
}

// The text lines are dropped and the cursor disabled before the pass is suspended.
int ScriptExecutor::beginWait() {
	_textLines.clear();
	disableCursor();
	return kWait;
}

int ScriptExecutor::opFrameWait() {
	const uint16 duration = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::frameWait(duration=%u)", duration);
	debugLogActorWalkState("frameWait start");
	_frameWaitActive = true;
	// The pass is suspended even when the duration is 0.
	_frameWait = duration;
	return beginWait();
}

int ScriptExecutor::opWaitForWalk() {
	const uint32 id = scriptReadValue();
	debugC(1, kDebugScript, "SCRIPT::waitForWalk(objectID=%u)", id - 0x400);
	GameObject *object = checkObject(id, true);
	// An object with active bounds is treated as attached, so waiting for its walk is script error
	// 0x1F.
	if (object && object->bounds.active)
		setScriptError(kErrorWalkWait); // an attached object never walks on its own
	// This tests any error already recorded in the pass, not only the one raised here; the lines
	// are cleared here because kReturnNoCleanup leaves them to the handler.
	if (_scriptError) {
		_textLines.clear();
		return kReturnNoCleanup;
	}
	_walkWaitObject = (uint16)(id - 0x400);
	_textLines.clear();
	debugLogActorWalkState("waitForWalk start");
	return beginWait();
}

int ScriptExecutor::opSetPathfinding() {
	const uint16 area = scriptReadWord();
	const uint16 active = scriptReadWord();
	const uint16 value = scriptReadWord();
	// Only the trace uses this: with `active` set, a value of 200 or more read as int16 shows as
	// not walkable, so 0xFFFF (-1) still shows as walkable.
	const bool walkable = !(active && (int16)value >= 200);
	debugC(1, kDebugScript,
	       "SCRIPT::setPathfinding(areaID=%u, active=%u, overrideValue=%u/0x%04x int16=%d walkable=%s)", area, active,
	       value, value, (int16)value, walkable ? "yes" : "NO");
	// Only areas 200 to 239 can be overridden; a bad area is reported, but the pass continues.
	if (area < 200 || area > 239) {
		setScriptError(kErrorPathfindingArea);
		return kContinue;
	}
	// The three operands are already read, so without an engine the stream still stays aligned.
	if (!_engine)
		return kContinue;
	// An `active` of 0 removes the area's override instead of setting it.
	if (active)
		_engine->_pathfinding.setWalkOverride(area, value);
	else
		_engine->_pathfinding.removeWalkOverride(area);
	debugLogActorWalkState("after setPathfinding");
	return kContinue;
}

int ScriptExecutor::opSetPathfindingRemap() {
	const uint16 from = scriptReadWord();
	const uint16 to = scriptReadWord();
	// Both ends must be areas 200 to 239; slot `from - 200` holds the target, so 205 to 210 stores
	// 210 in slot 5.
	if (from < 200 || from > 239 || to < 200 || to > 239) {
		setScriptError(kErrorPathfindingArea);
		return kContinue;
	}
	if (_engine)
		_engine->_pathfinding._areaRemap[from - 200] = to;
	return kContinue;
}

int ScriptExecutor::opSetPickupFrames() {
	const uint32 id = scriptReadValue();
	const uint16 start = scriptReadWord();
	const uint16 end = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setPickupFrames(objectID=%d, frameStart=%u, frameEnd=%u)", (int)(id - 0x400),
	       start, end);
	if (GameObject *object = checkObject(id, true)) {
		object->pickupFrameStart = start;
		object->pickupFrameEnd = end;
	}
	return kContinue;
}

int ScriptExecutor::opSetYOffset() {
	const uint32 id = scriptReadValue();
	const uint16 offset = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setYOffset(objectID=%d, offset=%u)", (int)(id - 0x400), offset);
	GameObject *object = checkObject(id, true);
	if (!object)
		return kContinue;
	// The offset goes to the object, its walk offset, its scene character's vertical target and
	// the saved walk, which is marked valid.
	object->yOffset = offset;
	object->walkYOffset = offset;
	if (Character *c = getOrCreateCharacter(object->index))
		c->_verticalTarget = offset;
	object->savedWalk.valid = true;
	object->savedWalk.verticalTarget = offset;
	return kContinue;
}

int ScriptExecutor::opSetSnapToTarget() {
	// Only the low word of the id operand is kept before the range check.
	const uint16 id = scriptReadWord();
	const uint16 enabled = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setSnapToTarget(objectID=%u, enabled=%u)", (uint16)(id - 0x400), enabled);
	if (GameObject *object = checkObject(id, true))
		object->snapToTarget = enabled != 0;
	return kContinue;
}

int ScriptExecutor::setObjectFlag(bool GameObject::*flag, const char *name, const char *operand) {
	const uint16 id = scriptReadWord();
	const uint16 value = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::%s(objectID=%u, %s=%u)", name, (uint16)(id - 0x400), operand, value);
	if (GameObject *object = checkObject(id, true))
		object->*flag = value != 0;
	return kContinue;
}

int ScriptExecutor::opSetObjectShading() {
	return setObjectFlag(&GameObject::hasShading, "setObjectShading", "hasShading");
}

int ScriptExecutor::opSetObjectScaling() {
	return setObjectFlag(&GameObject::hasScaling, "setObjectScaling", "hasScaling");
}

int ScriptExecutor::storeObjectField(uint32 (*field)(const GameObject &)) {
	// Any existing object is accepted, even one without data.
	const GameObject *object = checkObject(scriptReadValue(), false);
	if (!object) {
		// The destination operand is still in the stream, so it is skipped to keep the next
		// instruction aligned.
		scriptSkipOpcodeRemainder(_currentOpcode);
		return kContinue;
	}
	scriptSaveVariableHelper(field(*object));
	return kContinue;
}

int ScriptExecutor::opGetObjectX() {
	// The signed coordinate is sign-extended, so an x of -3 is stored as 0xFFFFFFFD.
	return storeObjectField([](const GameObject &o) { return (uint32)(int32)o.position.x; });
}

int ScriptExecutor::opGetObjectY() {
	return storeObjectField([](const GameObject &o) { return (uint32)(int32)o.position.y; });
}

int ScriptExecutor::opGetObjectField8() {
	return storeObjectField([](const GameObject &o) { return (uint32)o.yOffset; });
}

int ScriptExecutor::opGetObjectOrientation() {
	return storeObjectField([](const GameObject &o) { return (uint32)o.orientation; });
}

int ScriptExecutor::opSetMainActor() {
	const uint32 id = scriptReadValue();
	debugC(1, kDebugScript, "SCRIPT::setMainActor(objectID=%d)", (int)(id - 0x400));
	GameObject *actor = checkObject(id, true);
	if (!actor)
		return kContinue;
	// The main actor is recorded by object index; the game view then refreshes its inventory for
	// that actor.
	Scenes::instance().mainActor = actor->index;
	if (View1 *view = gameView()) {
		view->refreshProtagonistInventoryAfterLoad(actor->index);
		if (view->_inventorySource)
			view->setInventorySource(view->_inventorySource);
	}
	return kContinue;
}

} // namespace Script
} // namespace Qorv2
