// Opcodes that walk, move, place and turn objects, through their scene
// characters or, without one, through their saved walk state.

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

namespace {

Pathfinding &scenePathfinding(Qorv2Engine *engine) {
	static Pathfinding none;
	return engine ? engine->_pathfinding : none;
}

} // namespace

Character *ScriptExecutor::getOrCreateCharacter(uint16 index) {
	GameObject *object = GameObjects::getObjectByIndex(index);
	View1 *view = gameView();
	if (!object || !object->recordOffset || object->owner != Scenes::instance().currentScene || !view)
		return nullptr;
	if (Character *c = view->getCharacterByIndex(index))
		return c;
	Character *c = new Character();
	c->_object = object;
	c->_verticalTarget = object->yOffset;
	view->_characters.push_back(c);
	view->rebuildCharacterLookupTable();
	if (object->savedWalk.valid)
		restoreWalkRuntime(c, object);
	return c;
}

// Sets a walk target for the object even when it has no scene character: a stack-local Character
// computes the walk, and saveWalkRuntime copies the result into the object's saved walk state
// before the local copy goes out of scope.
int ScriptExecutor::opWalkToPosition() {
	const uint32 id = scriptReadValue();
	const Common::Point target = readScenePoint();
	debugC(1, kDebugScript, "SCRIPT::walkToPosition(objectID=%u, x=%d, y=%d)", id - 0x400, target.x, target.y);
	GameObject *object = checkObject(id, true);
	if (!object)
		return kContinue;
	Character *c = getOrCreateCharacter(object->index);
	// Stands in only while this opcode runs, so that an object outside the current scene still
	// gets its saved walk updated.
	Character temporary;
	if (!c) {
		temporary._object = object;
		temporary._verticalTarget = object->yOffset;
		c = &temporary;
	}
	c->setWalkTarget(target, false);
	// setWalkTarget is followed by a reset of the vertical target to the object's current yOffset,
	// so a walk does not keep an older vertical goal.
	c->_verticalTarget = object->yOffset;
	// Storing the runtime state lets the walk go on later, when getOrCreateCharacter restores it
	// for a new character.
	saveWalkRuntime(c, object);
	return kContinue;
}

// Returns kReturn on every path, so the script always yields after this opcode; _walkWaitObject
// names the actor whose walk is waited on.
int ScriptExecutor::opWalkToAndPickup() {
	if (_pickupActive) {
		// A pickup runs: the instruction is passed over whole.
		scriptSkipOpcodeRemainder(_currentOpcode);
		return kReturn;
	}
	const uint32 actorId = scriptReadValue();
	const uint32 itemId = scriptReadValue();
	debugC(1, kDebugScript, "SCRIPT::walkToAndPickup(actor=%u, object=%u)", actorId - 0x400, itemId - 0x400);
	disableCursor();
	// Ids 0x401 to 0x600 are accepted, which map to object indices 1 to 0x200 after subtracting
	// 0x400.
	if (actorId < 0x401 || actorId > 0x600 || itemId < 0x401 || itemId > 0x600) {
		setScriptError(kErrorNotAnObject);
		return kReturn;
	}
	const uint16 a = (uint16)(actorId - 0x400), o = (uint16)(itemId - 0x400);
	GameObject *actor = GameObjects::getObjectByIndex(a);
	GameObject *item = GameObjects::getObjectByIndex(o);
	if (!actor || !item) {
		setScriptError(kErrorNoSuchObject);
		return kReturn;
	}
	// The item's data is loaded before the checks below; an error raised while loading ends the
	// opcode at once.
	if (item->recordOffset && _engine) {
		_engine->loadObjectData(item);
		if (_scriptError)
			return kReturn;
	}
	// Only the first failing check sets an error. Example: an item already owned by the actor
	// (owner == a) gives kErrorNotAnObject even if the actor's bounds are also active.
	if (!actor->recordOffset)
		setScriptError(kErrorNoSuchObject);
	else if (a == o || item->owner == a)
		setScriptError(kErrorNotAnObject);
	else if (actor->bounds.active)
		setScriptError(kErrorWalkWait);
	if (_scriptError)
		return kReturn;
	View1 *view = gameView();
	// A character is sought only when the actor and the item share an owner; otherwise no pickup
	// starts, but _walkWaitObject is still set below.
	Character *c = actor->owner == item->owner && view ? getOrCreateCharacter(a) : nullptr;
	if (c) {
		view->_inventorySelection = nullptr;
		view->updateCursor(nullptr);
		// While _pickupActive is set, a later walkToAndPickup is skipped whole by the check at the
		// start of this method.
		_pickupActive = true;
		_pickupActor = a;
		_pickupObject = o;
		c->startPickup(item);
		saveWalkRuntime(c, actor);
	}
	if (!_scriptError)
		_walkWaitObject = a;
	return kReturn;
}

// The target is read as two raw words, not through readScenePoint, and the result is left in
// _pathTestResult for the script to test.
int ScriptExecutor::opTestPathfinding() {
	const uint32 id = scriptReadValue();
	const int16 x = (int16)scriptReadWord();
	const int16 y = (int16)scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::testPathfinding(objectID=%d, target=(%u,%u))", (int)(id - 0x400), (uint16)x,
	       (uint16)y);
	_pathTestResult = false;
	if (const GameObject *object = checkObject(id, true))
		_pathTestResult = scenePathfinding(_engine).isLineWalkable(y, x, object->position.y, object->position.x);
	return kContinue;
}

// Writes the vertical motion into the saved walk, marking it valid, and into the live character
// when there is one, so both agree whichever one is used next.
int ScriptExecutor::opSetMotion() {
	const uint32 id = scriptReadValue();
	const uint16 target = scriptReadWord();
	const uint16 delta = scriptReadWord();
	const uint16 distance = scriptReadWord();
	debugC(1, kDebugScript,
	       "SCRIPT::setMotion(objectID=%d, targetVerticalOffset=%u, verticalOffsetDelta=%u, motionDistance=%u)",
	       (int)(id - 0x400), target, delta, distance);
	GameObject *object = checkObject(id, true);
	if (!object)
		return kContinue;
	// Called before the saved fields are overwritten: a newly created character first restores the
	// old saved walk, and the assignments below then replace those values.
	Character *c = getOrCreateCharacter(object->index);
	SavedWalk &saved = object->savedWalk;
	saved.valid = true;
	saved.verticalTarget = target;
	saved.verticalStep = delta;
	saved.verticalDistance = distance;
	saved.verticalAccumulator = 0;
	if (c) {
		c->_verticalTarget = target;
		c->_verticalStep = delta;
		c->_verticalDistance = distance;
		c->_verticalAccumulator = 0;
	}
	debugLogActorWalkState("after setMotion");
	return kContinue;
}

// Only orientations 9 to 16 are taken; for example, 8 or 17 raises kErrorStandingFacing and leaves
// the stored orientation unchanged.
int ScriptExecutor::opSetOrientation() {
	const uint32 id = scriptReadValue();
	const uint16 anim = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setOrientation(objectID=%d, animIndex=%u)", (int)(id - 0x400), anim);
	GameObject *object = checkObject(id, false);
	if (!object)
		return kContinue;
	if (anim < 9 || anim > 16) {
		setScriptError(kErrorStandingFacing);
		return kContinue;
	}
	object->orientation = anim;
	return kContinue;
}

int ScriptExecutor::opMoveToPosition() {
	const uint32 id = scriptReadValue();
	const Common::Point target = readScenePoint();
	const uint16 verticalTarget = readSceneCoordinate();
	debugC(1, kDebugScript, "SCRIPT::moveToPosition(objectID=%d, target=(%d,%d), targetVerticalOffset=%u)",
	       (int)(id - 0x400), target.x, target.y, verticalTarget);
	GameObject *object = checkObject(id, true);
	if (!object)
		return kContinue;
	const Pathfinding &pf = scenePathfinding(_engine);
	// The error is raised only when the straight line is blocked while the target itself is
	// walkable; a target off the walkable area is not refused here.
	if (!pf.isLineWalkable(target.y, target.x, object->position.y, object->position.x) &&
	    pf.isWalkable(target.x, target.y)) {
		setScriptError(kErrorMoveBlocked);
		return kContinue;
	}
	// Gets a null character when the object cannot have one, for example when it is outside the
	// current scene.
	seedMoveToPositionState(object, getOrCreateCharacter(object->index), target, verticalTarget);
	return kContinue;
}

int ScriptExecutor::opSetDirection() {
	const uint32 id = scriptReadValue();
	// Generation 1 scripts have no slot word; the slot is taken as 1, and only specialAnimId is
	// set.
	const uint16 specialSlot = isGeneration2() ? scriptReadWord() : 1;
	const uint16 value = scriptReadWord();
	debugC(1, kDebugScript, "SCRIPT::setDirection/setSpecialAnim(characterID=%u, specialSlot=%u, value=%u)",
	       id - 0x400, specialSlot, value);
	GameObject *object = checkObject(id, true);
	if (!object)
		return kContinue;
	if (!isGeneration2()) {
		object->specialAnimId = value;
		return kContinue;
	}
	if (specialSlot < 1 || specialSlot > 5) {
		setScriptError(kErrorSpecialSlot);
		return kContinue;
	}
	// Any other slot holding the same value is cleared first, so a value sits in one slot at most.
	// Example: slots {7,0,0,0,0} with slot 3 and value 7 become {0,0,7,0,0}.
	for (uint16 &slotValue : object->specialAnimIds)
		if (slotValue == value)
			slotValue = 0;
	object->specialAnimIds[specialSlot - 1] = value;
	return kContinue;
}

namespace {

/** Whether an object at `location` shows in the current scene. */
bool isShownInScene(uint16 location) {
	// Locations up to 0x400 are scenes; higher ones name a holder object, found at location -
	// 0x400. Only one level of holder is followed, and anything the main actor holds counts as
	// shown.
	const Scenes &scenes = Scenes::instance();
	if (location == scenes.currentScene || location == 0x400 + scenes.mainActor)
		return true;
	if (location <= 0x400)
		return false;
	const GameObject *holder = GameObjects::getObjectByIndex((uint16)(location - 0x400));
	return holder && holder->owner == scenes.currentScene;
}

} // namespace

// Moves an object to a scene or into a holder. The object's character, inventory entry, cursor
// selection and saved walk are brought in line, and the running script ends if it belongs to the
// moved object.
int ScriptExecutor::opMoveObject() {
	const uint32 id = scriptReadValue();
	const uint16 scene = scriptReadWord();
	const Common::Point p = readScenePoint();
	debugC(1, kDebugScript, "SCRIPT::moveObject(objectID=%u, sceneID=%u, x=%d, y=%d)", id - 0x400, scene, p.x, p.y);
	GameObject *object = checkObject(id, false);
	// Both the current owner and the destination, when above 0x400, must name existing objects; a
	// failure returns kReturn before anything changes.
	if (object && object->owner > 0x400 && !GameObjects::getObjectByIndex((uint16)(object->owner - 0x400)))
		setScriptError(kErrorNotAnObject);
	else if (object && scene > 0x400 && !GameObjects::getObjectByIndex((uint16)(scene - 0x400)))
		setScriptError(kErrorNoSuchObject);
	if (!object || _scriptError)
		return kReturn;

	const uint16 n = object->index;
	const uint16 actor = (uint16)Scenes::instance().mainActor;
	const uint16 current = (uint16)Scenes::instance().currentScene;
	View1 *view = gameView();
	// The walk state is saved before the character is deleted, so it can be restored if the object
	// shows again.
	const auto dropCharacter = [&]() {
		if (Character *c = view ? view->getCharacterByIndex(n) : nullptr) {
			saveWalkRuntime(c, object);
			view->deleteCharacter(c);
		}
	};
	// A character other than the main actor's is dropped whenever its old place was shown. The
	// main actor keeps its character unless it leaves the current scene, which is handled further
	// down.
	if (n != actor && isShownInScene(object->owner))
		dropCharacter();
	object->owner = scene;
	object->position = p;
	if (isShownInScene(scene) && _engine)
		_engine->loadObjectData(object);
	// Rebuilt after a possible drop, so the lookup below cannot return a deleted character.
	if (view)
		view->rebuildCharacterLookupTable();
	if (scene == current) {
		if (view) {
			Character *c = view->getCharacterByIndex(n);
			if (!c) {
				c = new Character();
				c->_object = object;
				c->_verticalTarget = object->yOffset;
				view->_characters.push_back(c);
			}
			c->setPosition(p);
			resetCharacterWalkPath(c);
		}
		// Nothing of its old place is repainted for it.
		object->savedWalk = SavedWalk();
		object->refreshRect = ObjectRefreshRect();
		object->lastDrawnRect = ObjectDrawnRect();
	} else if (n == actor) {
		dropCharacter();
	}
	if (view) {
		Common::Array<GameObject *> &items = view->_inventoryItems;
		// A destination of 0x400 + main actor means the main actor holds the object, so it is
		// added to the inventory list once. Any other destination removes its first entry.
		if (scene == 0x400 + actor) {
			bool present = false;
			for (const GameObject *item : items)
				present = present || item->index == n;
			if (!present)
				items.push_back(object);
		} else {
			for (uint i = 0; i < items.size(); i++) {
				if (items[i]->index == n) {
					items.remove_at(i);
					break;
				}
			}
		}
		// The current source is applied again, because the item list it shows may have changed.
		if (view->_inventorySource)
			view->setInventorySource(view->_inventorySource);
		// If the moved object was the selected item, the selection is cleared. Every use-inventory
		// cursor mode, whether the view's saved one, the executor's saved one or the live one,
		// falls back to kMouseUse.
		if (view->_inventorySelection == object) {
			view->_inventorySelection = nullptr;
			if (view->_savedCursorMode == kMouseUseInventory)
				view->_savedCursorMode = kMouseUse;
			if (_savedCursorMode == kMouseUseInventory)
				_savedCursorMode = kMouseUse;
			if (_cursorMode == kMouseUseInventory) {
				_engine->setCursorMode(kMouseUse);
				view->updateCursor(nullptr);
			}
		}
	}
	// _interactionTarget1 is compared with the full id, not with the index n.
	if (!object->recordOffset && _interactionTarget1 == (uint16)id) {
		if (_cursorMode == kMouseUseInventory && _engine) {
			_engine->setCursorMode(kMouseUse);
			if (view) {
				view->_inventorySelection = nullptr;
				view->updateCursor(nullptr);
			}
		}
		if (_savedCursorMode == kMouseUseInventory)
			_savedCursorMode = kMouseUse;
	}
	// Moving the object whose script is running ends that script. The stream is sent to its end,
	// so the check at the bottom returns kReturn.
	if (n == _currentObject && _script) {
		_script->seek(0, SEEK_END);
		_scriptEnd = (uint32)_script->pos();
		_scriptIsExecuting = false;
	}
	// The saved walk is set to rest at p, with waypoint and target equal, no route and no step
	// error, so restoring it later places the object without a pending walk.
	if (object->recordOffset) {
		SavedWalk &saved = object->savedWalk;
		saved.valid = true;
		saved.waypoint = saved.target = p;
		saved.started = false;
		saved.dx = saved.dy = 0;
		saved.stepError = 0;
		saved.routeIndex = 0;
		saved.route.clear();
	}
	// Rebuilt again so that a character pushed onto the list above can be found.
	if (view)
		view->rebuildCharacterLookupTable();
	if (_scriptError || !_script || _script->pos() >= _script->size())
		return kReturn;
	return kContinue;
}

} // namespace Script
} // namespace Qorv2
