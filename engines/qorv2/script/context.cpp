// The running script's place, kept across saved games.

#include "common/textconsole.h"
#include "common/util.h"

#include "script/executor.h"
#include "world.h"

namespace Qorv2 {
namespace Script {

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
		if (length && p < (int64)length && _scriptEnd <= length) {
			_scriptEnd = length;
		} else {
			_currentObject = 0;
			_objectPassStarted = false;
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
		releaseObjectStream();
		_script = object->getScriptStream();
		_scriptOwned = true;
		clampScriptEndToStream();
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

} // namespace Script
} // namespace Qorv2
