// The running script's place, kept across saved games.

#include "common/textconsole.h"
#include "common/util.h"

#include "common/debug.h"

#include "character.h"
#include "debug_channels.h"
#include "qorv2.h"
#include "script/executor.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {
namespace Script {

// Normalises the executor's position before saving. An object script is kept only if the read
// position lies inside it and the end fits. Otherwise the state falls back to the scene script and
// the current scene's pass. An idle executor is saved as not executing with end 0.
void ScriptExecutor::prepareScriptStateForSave() {
	if (!_script)
		return;
	if (_executorState == kIdle) {
		_scriptIsExecuting = false;
		_scriptEnd = 0;
		return;
	}
	const int64 p = _script->pos();
	const Common::MemoryReadStream *scene = sceneScript();
	const uint32 sceneSize = scene ? (uint32)scene->size() : 0;
	if (_currentObject != 0) {
		const GameObject *object = GameObjects::getObjectByIndex(_currentObject);
		const uint32 length = object ? (uint32)object->script.size() : 0;
		// Example: a 200-byte object script with position 150 and end 180 keeps the object, and
		// the end becomes 200.
		if (length && p < (int64)length && _scriptEnd <= length) {
			_scriptEnd = length;
		} else {
			_currentObject = 0;
			_objectPassStarted = false;
			// If the scene script is empty, the old _scriptEnd is kept.
			_passCursor = (uint16)Scenes::instance().currentScene;
			if (sceneSize)
				_scriptEnd = sceneSize;
		}
	} else if (sceneSize) {
		_scriptEnd = sceneSize;
	} else if (_script->size()) {
		_scriptEnd = (uint32)_script->size();
	}
	syncScriptIsExecutingFlag();
}

// Mirrors the save rules. If the position and end fit the owner's script, it resumes there on its
// own stream. If an owner is set but neither script can hold them, it gives up as idle. Otherwise
// it resumes the scene script. An executing restore ends in kWaiting.
void ScriptExecutor::restoreScriptExecutionAfterLoad(bool executing, uint16 owner, uint16 position, uint16 end) {
	_scriptError = 0;
	_scriptEnd = end;
	_scriptIsExecuting = executing;
	const auto giveUp = [&]() {
		_scriptIsExecuting = false;
		_executorState = kIdle;
		_currentObject = owner;
	};
	if (!executing) {
		_executorState = kIdle;
		_currentObject = owner;
		return;
	}
	const GameObject *object = owner ? GameObjects::getObjectByIndex(owner) : nullptr;
	const uint32 length = object ? (uint32)object->script.size() : 0;
	const Common::MemoryReadStream *scene = sceneScript();
	if (length && position < length && end <= length) {
		// The previous object stream is released before replacement. _scriptOwned marks the new
		// one for a later release.
		releaseObjectStream();
		_script = object->getScriptStream();
		_scriptOwned = true;
		clampScriptEndToStream();
		// The seek is clamped to the effective end after the end is fitted to the stream.
		_script->seek(MIN<uint32>(position, effectiveScriptEnd()));
		_objectPassStarted = true;
		_passCursor = owner;
		_currentObject = owner;
	} else if (owner && (!scene || scene->size() == 0 || scene->size() <= position || scene->size() < end)) {
		warning("Cannot restore script execution: saved pos %u end %u does not fit object %u or scene", position, end,
		        owner);
		giveUp();
		return;
	} else {
		setCurrentSceneScriptAt(position);
		_objectPassStarted = false;
		_passCursor = (uint16)Scenes::instance().currentScene;
		_currentObject = 0;
	}
	syncScriptIsExecutingFlag();
	_executorState = _scriptIsExecuting ? kWaiting : kIdle;
}

// Records the position, owner and end, using the stream size when _scriptEnd is 0. The input words
// are not saved here.
void ScriptExecutor::saveOpenInventoryScriptContext() {
	_inventoryResume.position = _script ? (uint32)_script->pos() : 0;
	_inventoryResume.end = !_scriptEnd && _script ? (uint32)_script->size() : _scriptEnd;
	_inventoryResume.owner = _currentObject;
}

void ScriptExecutor::restoreOpenInventoryScriptContext() {
	const uint16 owner = _inventoryResume.owner;
	// An owner from 1 to kMaxObjects means an object script. If that object is gone or has no
	// script, the function returns with every state unchanged.
	if (owner >= 1 && owner <= kMaxObjects) {
		const GameObject *object = GameObjects::getObjectByIndex(owner);
		if (!object || object->script.empty())
			return;
		releaseObjectStream();
		_script = object->getScriptStream();
		_scriptOwned = true;
		_currentObject = owner;
		_passCursor = owner;
		_objectPassStarted = true;
	} else {
		releaseObjectStream();
		_script = sceneScript();
		_currentObject = 0;
		_passCursor = (uint16)Scenes::instance().currentScene;
		_objectPassStarted = false;
	}
	if (_script) {
		const uint32 size = (uint32)_script->size();
		// A saved end of 0 means the whole stream, and larger ends are clamped to it. For example,
		// end 500 on a 300-byte stream becomes 300.
		_scriptEnd = MIN(_inventoryResume.end ? _inventoryResume.end : size, size);
		// The error flag is cleared before seeking to the clamped resume position.
		_script->clearErr();
		_script->seek(MIN(_inventoryResume.position, _scriptEnd));
	}
	_inputWords = _savedInputWords;
	_expectedPos = _inventoryResume.position;
	syncScriptIsExecutingFlag();
	_executorState = kWaiting;
}

// ---- walk state kept in the objects ------------------------------------------------

void ScriptExecutor::saveWalkRuntime(const Character *c, GameObject *object) const {
	// Copies the character's walk into the object's savedWalk and marks it valid.
	// restoreWalkRuntime is the inverse.
	if (!c || !object)
		return;
	SavedWalk &s = object->savedWalk;
	s.valid = true;
	s.started = c->_walkStarted;
	s.waypoint = c->_waypoint;
	s.target = c->_walkTarget;
	s.dx = c->_dx;
	s.dy = c->_dy;
	s.stepError = c->_stepError;
	// routeIndex is stored as uint16 and cast back to int16 on restore, which keeps its bits.
	s.routeIndex = (uint16)c->_routeIndex;
	s.route = c->_route;
	s.verticalTarget = c->_verticalTarget;
	s.verticalStep = c->_verticalStep;
	s.verticalDistance = c->_verticalDistance;
	s.verticalAccumulator = c->_verticalAccumulator;
}

void ScriptExecutor::restoreWalkRuntime(Character *c, const GameObject *object) {
	// Does nothing unless a walk was saved as valid.
	if (!c || !object || !object->savedWalk.valid)
		return;
	const SavedWalk &s = object->savedWalk;
	c->_walkStarted = s.started;
	c->_waypoint = s.waypoint;
	c->_walkTarget = s.target;
	c->_dx = s.dx;
	c->_dy = s.dy;
	c->_stepError = s.stepError;
	c->_routeIndex = (int16)s.routeIndex;
	c->_route = s.route;
	// A route through nodes the scene does not have (a damaged save, another scene's graph) is dropped.
	const Pathfinding *pf = _engine ? &_engine->_pathfinding : nullptr;
	// One inactive node, or no engine at all, drops the whole route. The character is then sent
	// straight to its walk target.
	for (uint16 node : c->_route) {
		if (!pf || !pf->isActiveNode(node)) {
			c->_route.clear();
			c->_routeIndex = 0;
			c->_waypoint = c->_walkTarget;
			break;
		}
	}
	c->_verticalTarget = s.verticalTarget;
	c->_verticalStep = s.verticalStep;
	c->_verticalDistance = s.verticalDistance;
	c->_verticalAccumulator = s.verticalAccumulator;
}

void ScriptExecutor::clearStoredWalkRuntime(GameObject *object) {
	// Replaces savedWalk with a default-constructed value.
	if (object)
		object->savedWalk = SavedWalk();
}

// Seeds a straight-line walk with no route. It starts from the character's position if there is
// one, otherwise from the object. Example: start (10,20) and target (40,5) give dx 30, dy 15 and
// verticalDistance 45. The walk is applied to the character at once when one exists.
void ScriptExecutor::seedMoveToPositionState(GameObject *object, Character *c, const Common::Point &target,
                                             uint16 verticalTarget) {
	if (!object)
		return;
	const Common::Point start = c ? c->getPosition() : object->position;
	SavedWalk &s = object->savedWalk;
	s.valid = true;
	s.routeIndex = 0;
	s.route.clear();
	s.waypoint = s.target = target;
	s.dx = (uint16)ABS((int32)target.x - start.x);
	s.dy = (uint16)ABS((int32)target.y - start.y);
	s.stepError = 0;
	s.started = false;
	s.verticalTarget = verticalTarget;
	s.verticalStep = (uint16)ABS((int32)object->yOffset - verticalTarget);
	s.verticalDistance = (uint16)(s.dx + s.dy);
	s.verticalAccumulator = 0;
	if (c)
		restoreWalkRuntime(c, object);
}

void ScriptExecutor::debugLogActorWalkState(const char *tag) {
	// Returns at once when the script debug channel is off. Walkability values below 200 are
	// printed as walkable.
	if (!DebugMan.isChannelEnabled(kDebugScript))
		return;
	const uint16 actorIndex = (uint16)Scenes::instance().mainActor;
	const GameObject *actor = GameObjects::getObjectByIndex(actorIndex);
	if (!actor) {
		debugC(1, kDebugScript, "%s: no actor object", tag);
		return;
	}
	const Common::Point p = actor->position;
	const uint16 walk = _engine ? _engine->_pathfinding.walkabilityAt(p) : 0;
	const View1 *view = gameView();
	const Character *c = view ? view->getCharacterByIndex(actorIndex) : nullptr;
	debugC(1, kDebugScript,
	       "%s: actor=(%d,%d) area=%u walk=%u/0x%04x int16=%d walkable=%s var[122]=%u cursor=0x%02x executorState=%u "
	       "walkWaitObj=%u frameWait=%u soundWait=%d musicWait=%d pendingVMotion=%s vOff=%u motionTgt=%u "
	       "motionProg=%u/%u repeatRun=%d",
	       tag, p.x, p.y, getAreaAtPoint((uint16)p.x, (uint16)p.y), walk, walk, (int16)walk, walk < 200 ? "yes" : "NO",
	       getVariableValue(122), _cursorMode, _executorState, _walkWaitObject, _frameWait, _soundWait, _musicWait,
	       c && c->hasPendingVerticalMotion() ? "yes" : "no", actor->yOffset, c ? c->_verticalTarget : 0,
	       c ? c->_verticalAccumulator : 0, c ? c->_verticalDistance : 0, _repeatPass);
}

// Clears the text box wait. The view's string, speech and dialogue-choice flags are cleared only
// when a view exists.
void ScriptExecutor::clearScriptUiWaitState() {
	_textBoxWait = false;
	if (View1 *view = gameView()) {
		view->_stringBoxVisible = false;
		view->_speechBoxVisible = false;
		view->_dialogueChoiceActive = false;
	}
}

} // namespace Script
} // namespace Qorv2
