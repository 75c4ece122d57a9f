/*
 * Turns left clicks and inventory clicks in a playable room into actions. A floor click starts a
 * player-directed walk. A hotspot or relation click looks up a verb record in the hotspot table,
 * then either walks to the hotspot's target, passing the handler to the path, or runs the handler
 * at once. Actions run by runGameplayAction and handleInventoryItemClick take the cursor out of
 * interactive mode, try the room's handlers before the shared ones, and end in finishClickAction.
 */
#include "rooms/playable_scene.h"

#include "common/debug.h"
#include "backend/system.h"
#include "common/textconsole.h"

#include "debug_channels.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kInventoryFallbackAction = 310;
const uint32 kInventoryFallbackExemptStage = 802;
const uint16 kInventoryFallbackLine = 218;

} // namespace

// Clears _skipRequested on every call, blocked or not. A click is refused while the player speaks,
// an overlay is shown or playing, or the actor walks a path the player did not direct; a walk the
// player started can still be redirected.
bool PlayableScene::clickIsBlocked() {
	_skipRequested = false;
	return isPlayerActorSpeakingRealtime() || _speech.secondaryOverlay.visible || _overlayPlayer.active ||
	       _overlayPlayer.replacesActor || (_activeActorWalking && !_concurrentPathPlayerDirected);
}

void PlayableScene::handleLeftClick(const GameplayLoopCursorState &state) {
	if (!clickIsBlocked())
		processSceneActionClick(state);
}

void PlayableScene::processSceneActionClick(const GameplayLoopCursorState &state) {
	if (state.relationActive) {
		processSceneRelationClick(state, state.item);
		return;
	}
	// Item 0 is the floor: only strip 1 with the click path enabled walks there, and no hotspot
	// stays attached.
	if (state.item == 0) {
		_actionHotspotItem = 0;
		if (state.strip != 1 || !shouldPlayGameplayClickPath())
			return;
		int x = state.roomX, y = state.roomY;
		debugC(1, kDebugWalking,
		       "%s path click: cursor=(%u,%u) viewport=(%u,%u) rawTarget=(%d,%d) rawRegion=%u rawWalk=%u "
		       "actor=(%d,%d) actorRegion=%u actorDrawOrder=%u",
		       sceneDebugName(), state.screenX, state.screenY, viewportXOffset(), viewportYOffset(), x, y,
		       paletteRegionAt(x, y), walkableMaskAt(x, y), _activeActorX, _activeActorY,
		       paletteRegionAt(_activeActorX, _activeActorY), _activeActorRegion);
		// The target may be moved onto the floor mask; if that fails the click is dropped.
		if (!adjustWalkTargetToFloorMask(x, y)) {
			debugC(1, kDebugWalking, "%s path target rejected: raw=(%u,%u)", sceneDebugName(), state.roomX,
			       state.roomY);
			return;
		}
		debugC(1, kDebugWalking, "%s path target adjusted: raw=(%u,%u) adjusted=(%d,%d) adjustedRegion=%u adjustedWalk=%u",
		       sceneDebugName(), state.roomX, state.roomY, x, y, paletteRegionAt(x, y), walkableMaskAt(x, y));
		_captionText.clear();
		startPlayerDirectedActorPath(x, y, kKeepFacing, 0, 0);
		return;
	}
	// Items above 20 are no hotspots: the table answers them with empty records.
	const SceneVerbActionRecord record = _hotspotTable.verbActionRecord(state.item, state.strip);
	// A zero handler means this verb does nothing here, so caption and hotspot stay untouched.
	if (record.handler == 0)
		return;
	_captionText = state.caption;
	_actionHotspotItem = state.item;
	if (!shouldPlayGameplayClickPath()) {
		runGameplayAction(record.handler);
		return;
	}
	startWalkToActionTarget(state.item, record, false);
}

void PlayableScene::startWalkToActionTarget(uint8 hotspotItem, const SceneVerbActionRecord &record, bool relation) {
	const SceneActionTarget target = _hotspotTable.actionTarget(hotspotItem);
	int x = target.walkTo.x, y = target.walkTo.y;
	uint8 facing;
	uint8 cel = 0;
	// Mode 0 only turns the actor in place. When it already stands on the walk point it takes
	// target.facing, or kKeepFacing if already facing so. Otherwise it faces facePoint, or keeps
	// facing when facePoint is (0,0).
	if (record.movementMode == 0) {
		x = _activeActorX;
		y = _activeActorY;
		if (target.walkTo.x == _activeActorX && target.walkTo.y == _activeActorY)
			facing = _activeActorFacing == target.facing ? kKeepFacing : target.facing;
		else if (target.facePoint.x == 0 && target.facePoint.y == 0)
			facing = kKeepFacing;
		else
			facing = calculateFacingTowardPoint(_activeActorX, _activeActorY, target.facePoint.x,
			                                    target.facePoint.y);
	} else if (record.movementMode == 1 || relation) {
		// Mode 1 and every relation click walk and end facing target.facing; other modes walk
		// without turning, and mode 3 also keeps the cel.
		facing = target.facing;
	} else {
		facing = kKeepFacing;
		if (record.movementMode == 3)
			cel = kKeepCel;
	}
	facing = customizeSceneActionFacing(record.handler, facing);
	// If no path starts, the handler runs immediately instead of after the walk.
	if (!startPlayerDirectedActorPath(x, y, facing, cel, record.handler))
		runGameplayAction(record.handler);
}

void PlayableScene::processSceneRelationClick(const GameplayLoopCursorState &state, uint8 hotspotItem) {
	if (hotspotItem == 0)
		return;
	const SceneVerbActionRecord record =
	    _hotspotTable.relationActionRecord(state.relationItem, hotspotItem, state.relationMode);
	if (record.handler == 0)
		return;
	_captionText = state.caption;
	// Drops any inventory item left from an earlier inventory action.
	_actionInventoryItem = 0;
	_actionHotspotItem = hotspotItem;
	_actionRelationItem = state.relationItem;
	if (shouldPlayGameplayClickPath()) {
		startWalkToActionTarget(hotspotItem, record, true);
		return;
	}
	runGameplayAction(record.handler);
}

void PlayableScene::dispatchToRoomThenShared(uint16 actionId) {
	// The shared table is asked only when the room declines; a warning is logged if neither
	// handles the id.
	if (!dispatchCustomSceneAction(actionId) &&
	    !dispatchSharedAction(_engine, this, actionId, inventoryOwnerIndex()))
		warning("Unhandled %s action handler %u", sceneDebugName(), actionId);
}

void PlayableScene::finishClickAction() {
	_actionRunning = false;
	// A caption is kept while the player's speech still plays.
	if (!isPlayerActorSpeakingRealtime())
		_captionText.clear();
	// On quit or loop exit the cursor stays out of interactive mode.
	if (_engine->shouldQuit() || shouldExitGameplayLoop())
		return;
	_skipRequested = false;
	_engine->cursor().enterInteractiveMode();
	_engine->cursor().updatePosition(g_system->getEventManager()->getMousePos());
}

void PlayableScene::runGameplayAction(uint16 actionId) {
	if (actionId == 0)
		return;
	_actionRunning = true;
	// A player-directed walk still running is cut off and the actor reset to cel 0 first.
	if (_concurrentPathPlayerDirected) {
		cancelConcurrentActorPath();
		_activeActorCel = 0;
	}
	_engine->cursor().leaveInteractiveMode();
	dispatchToRoomThenShared(actionId);
	finishClickAction();
}

void PlayableScene::dispatchGenericSceneAction(uint16 actionId) {
	dispatchSharedAction(_engine, this, actionId, inventoryOwnerIndex());
}

void PlayableScene::handleInventoryItemClick(const GameplayLoopCursorState &state) {
	if (clickIsBlocked())
		return;
	_actionInventoryItem = state.item;
	_actionRelationItem = state.relationItem;
	_captionText = state.caption;
	_actionRunning = true;
	_engine->cursor().leaveInteractiveMode();
	if (_concurrentPathPlayerDirected) {
		cancelConcurrentActorPath();
		_activeActorCel = 0;
	}
	const bool handled = state.relationActive ? dispatchInventoryRelationAction(_engine, this, state)
	                                          : dispatchInventoryFixedAction(_engine, this, state);
	if (!handled) {
		if (state.actionId == kInventoryFallbackAction && sceneStageIndex() != kInventoryFallbackExemptStage)
			beginStaticSecondarySpeechLine(kInventoryFallbackLine, (uint8)_random.getRandomNumber(1));
		else
			dispatchToRoomThenShared(state.actionId);
	}
	finishClickAction();
}

} // namespace Velmora
