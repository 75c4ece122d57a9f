// The shack's script: its numbered actions, what a hotspot does on arrival,
// on a look and with an item, and the drain scene that starts by itself.

#include "dashwick/rooms/chapter3/scene5030.h"

#include "common/debug.h"
#include "common/textconsole.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "debug_channels.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Shack messages go to both the engine and the resource debug channels.
const uint kDebugShack = kDebugEngine | kDebugResources;
// Milliseconds per animation frame: 1200 ms of elapsed time gives frame 20.
const uint32 kFrameTime = 60;
// The surface argument given to every footstep played in this file.
const uint8 kFootstepSurface = 3;

/** The object each pickable hotspot holds. */
const struct {
	uint8 hotspot;
	uint8 item;
	uint8 patch;
} kShackPickups[5] = {{5, 8, 0}, {9, 1, 1}, {14, 2, 2}, {16, 24, 3}, {17, 3, 4}};

/** The frame of the draining action at `elapsed` ms: it holds at 45 while the water runs out. */
uint32 drainFrame(uint32 elapsed) {
	// Example: 2640 ms gives frame 44, anything from 2700 to 10379 ms stays at 45, and 10440 ms
	// gives 46. Frame 82, where the draining ends, comes at 10380 + 37 * 60 = 12600 ms.
	if (elapsed < 2700)
		return elapsed / kFrameTime;
	if (elapsed < 10380)
		return 45;
	return (elapsed - 10380) / kFrameTime + 45;
}

} // namespace

// --- Starting and finishing actions -------------------------------------------------

void Scene5030::startAction(Action action) {
	// _action is set before the switch so that cases which only make a one-off call can clear it
	// again. The frame counters go back to 0 so that the new action's cues start afresh.
	_action = action;
	_actionStart = _now;
	_actionFrame = _previousFrame = 0;
	// Any line still playing is cut, so a new step never talks over the last one.
	_speech.stop();
	clearSpeech();
	debugC(1, kDebugShack, "Dashwick demo: animation %u started", (uint)action);
	switch (action) {
	case kActionWakeUpLine2:
		waitForSpeech(0, 1, kActionWakeUpLine3);
		break;
	case kActionWakeUpLine3:
		// Resets the walk path to the hero's own position, which stops any walk, and puts the
		// camera back to idle.
		_walkPath.reset(_heroPosition, 0);
		_camera.resetIdle();
		_heroFacing = 4;
		sayCue(0, 2);
		break;
	case kActionWakeUpLine4:
		waitForSpeech(0, 3, kActionWakeUpTurn1);
		break;
	case kActionWakeUpTurn1:
		// In the full game the head turns one way and then the other before the walk; other game
		// types go straight on.
		headTurn(1, 1, kActionWakeUpTurn2);
		break;
	case kActionWakeUpTurn2:
		headTurn(2, 1, kActionWalkToHotspot1);
		break;
	case kActionWalkToHotspot1:
		// Walks with path finding to the front of hotspot 1, faces 7, remarks on it, and ends the
		// wake-up sequence in the interrogation.
		scriptedWalk(Common::Point(101, 507), true, 7, kActionHotspot1Remark);
		break;
	case kActionHotspot1Remark:
		_examined[1] = true;
		waitForSpeech(1, 0, kActionBeforeInterrogation);
		break;
	case kActionExamineAfterTurn:
		// Cleared first because examine() may start a new action itself; passing afterTurn true
		// skips the turn or walk it would otherwise begin, so the two never loop.
		_action = kActionNone;
		examine(_examineHotspot, true);
		break;
	case kActionTurnBeforeExamine:
	case kActionTurnAtCooler:
	case kActionTurnAfterDrain:
	case kActionTurnAfterStirring: {
		// Every turn action turns the head in direction 4 with hold 2; only the next step differs.
		const Action next = action == kActionTurnBeforeExamine ? kActionExamineAfterTurn
		                    : action == kActionTurnAtCooler    ? kActionReadyToDrain
		                    : action == kActionTurnAfterDrain  ? kActionDrainRemark
		                                                       : kActionStirringRemark;
		headTurn(4, 2, next);
		break;
	}
	case kActionPickUp:
		// The scene stays idle unless pickUp() finds an object to take and starts the pickup
		// animation.
		_action = kActionNone;
		pickUp();
		break;
	case kActionPickUpRemark:
		if (_pickupHotspot == 14) {
			sayCue(26, 0);
		} else if (_pickupHotspot == 17) {
			sayCue(31, 0);
		} else {
			DashwickInventory::Reply reply;
			reply.text = 18;
			reply.line = (uint8)_shackRandom.getRandomNumber(2);
			sayInventory(reply);
		}
		break;
	case kActionShirtRemark:
		_action = kActionNone;
		sayCue(28, 0);
		break;
	case kActionDrainIntro:
		waitForSpeech(20, 0, kActionFade);
		break;
	case kActionWalkToCooler:
		scriptedWalk(Common::Point(1062, 473), true, 1, kActionTurnAtCooler);
		break;
	case kActionReadyToDrain:
		// Drain state 1 lets hotspot 11 start draining and changes the cooler's look and push
		// lines.
		_drainState = 1;
		_action = kActionNone;
		sayCue(13, 5);
		break;
	case kActionTryMoveCooler:
		// The failed push uses a different animation once the cleaning is done.
		loadActionAnimation(_cleaned ? 37 : 38, 26);
		break;
	case kActionMoveCooler:
		// The moved-cooler patch goes onto the background before the 83-frame moving animation
		// starts.
		applyPatch(23);
		loadActionAnimation(41, 83);
		break;
	case kActionBeforeMoveCooler:
		waitForSpeech(14, 4, kActionMoveCooler);
		break;
	case kActionAfterMoveCooler:
		waitForSpeech(14, 5, kActionWalkToHatch);
		break;
	case kActionWalkToHatch:
		scriptedWalk(Common::Point(1215, 542), false, 7, kActionHatchRemark);
		break;
	case kActionHatchRemark:
		_action = kActionNone;
		sayCue(14, 6);
		break;
	case kActionDrainCooler:
		// The draining animation runs alongside the action animation; a failed load of either is
		// fatal through error().
		if (!_drainingAnimation.load(_archive, 33, 97))
			error("Cannot load Dashwick draining animation");
		loadActionAnimation(39, 59);
		break;
	case kActionDrainRemark:
		_action = kActionNone;
		sayCue(19, 2);
		break;
	case kActionOpenHatch:
		loadActionAnimation(32, 43);
		break;
	case kActionEnterHatch:
		// The hatch music starts at full volume before the entering animation.
		_audio.playMusic(20, false, false);
		_audio.setMusicVolume(100, 0);
		applyPatch(24);
		loadActionAnimation(36, 47);
		break;
	case kActionLeaveThroughHatch:
		loadActionAnimation(35, 37);
		break;
	case kActionBeforeInterrogation:
	case kActionAfterInterrogation:
		loadActionAnimation(22, 19);
		break;
	case kActionStirHelmet:
		loadActionAnimation(31, 69);
		break;
	case kActionStirringRemark:
		_heroFacing = 4;
		waitForSpeech(37, 6, kActionStirHelmetAgain);
		break;
	case kActionStirHelmetAgain:
		// The room picture is rebuilt from the current state before the second stirring animation.
		rebuildRoom("Cannot rebuild Dashwick room before stirring the helmet");
		loadActionAnimation(31, 69);
		break;
	case kActionEnterShack:
		loadActionAnimation(34, 32);
		break;
	default:
		break;
	}
}

void Scene5030::finishAction() {
	// The finished action is saved and _action cleared, so a branch that calls startAction() or
	// waitForSpeech() sets the next step. A branch that only speaks leaves the scene idle.
	const Action done = _action;
	_action = kActionNone;
	switch (done) {
	case kActionWakeUpFilm:
		_video.close();
		startAction(kActionGetUp);
		break;
	case kActionGetUp:
		waitForSpeech(0, 0, kActionWakeUpLine2);
		break;
	case kActionOpenLid:
	case kActionCloseLid:
		// The lid state follows whichever action finished, and the matching patch is drawn onto
		// the background.
		_lidOpen = done == kActionOpenLid;
		applyDashwickPatch(_lidOpen ? _lidOpenPatch : _lidClosedPatch, _background, 0, 0);
		_heroFacing = 1;
		// Only the first opening brings the remark, and it sets _lidRemarked, which unlocks
		// unplugging the cooler and the drain line.
		if (_lidOpen && !_lidRemarked) {
			_lidRemarked = true;
			sayCue(13, 2);
		}
		break;
	case kActionUnplugCooler:
		_unplugged = true;
		applyDashwickPatch(_unpluggedPatch, _background, 0, 0);
		_heroFacing = 7;
		sayCue(17, 0);
		break;
	case kActionCleaningFilm:
		_video.close();
		_audio.stopEffect(0);
		// Cleaning sets the cloth state to 2 and rebuilds the room picture for the cleaned state;
		// a rebuild failure is fatal.
		_cleaned = true;
		_inventory.clothState = 2;
		rebuildRoom("Cannot load Dashwick sunlit room resources");
		_heroFacing = 1;
		sayCue(33, 2);
		break;
	case kActionFade:
		waitForSpeech(20, 1, kActionWalkToCooler);
		break;
	case kActionTryMoveCooler:
		// Variant 3 is said when the hero is ready to drain, variant 2 otherwise.
		sayCue(14, _drainState == 1 ? 3 : 2);
		break;
	case kActionMoveCooler:
		// Moving the cooler reveals the hatch (state 1) and rebuilds the picture. The hero is
		// placed at the cooler's new spot, and a walk to his own position without path finding
		// turns him to facing 3 and chains to the next line.
		_coolerMoved = true;
		_hatchState = 1;
		rebuildRoom("Cannot rebuild Dashwick room after moving the cooler");
		placeHero(Common::Point(1156, 468), 7);
		_camera.resetIdle();
		scriptedWalk(_heroPosition, false, 3, kActionAfterMoveCooler);
		break;
	case kActionDrainCooler:
		// Patch 11 already went on at frame 44; the hero then walks back to the cooler front and
		// turns before his remark.
		_drainState = 2;
		applyPatch(11);
		scriptedWalk(Common::Point(1062, 473), true, 1, kActionTurnAfterDrain);
		break;
	case kActionOpenHatch:
		_hatchState = 2;
		rebuildRoom("Cannot rebuild Dashwick hatch graphics");
		sayCue(34, 1);
		break;
	case kActionEnterHatch:
		_hatchState = 3;
		rebuildRoom("Cannot rebuild Dashwick hatch graphics");
		break;
	case kActionLeaveThroughHatch:
		leaveShack();
		break;
	case kActionBeforeInterrogation:
		// A failed interrogation load is fatal. The interrogation starts after startAction(), so
		// it begins at the same _now the action recorded.
		if (!_interrogation.load())
			error("Cannot load Dashwick interrogation scene");
		startAction(kActionInterrogation);
		_interrogation.start(_now);
		break;
	case kActionAfterInterrogation:
		_heroFacing = 4;
		// The first time gives variant 1 of cue 1; later times pick a random variant 0 to 3 of cue
		// 3. The flag is set afterwards, so the first check sees false.
		if (!_interrogated)
			sayCue(1, 1);
		else
			sayCue(3, (uint8)_shackRandom.getRandomNumber(3));
		_interrogated = true;
		break;
	case kActionStirHelmet:
		applyPatch(25);
		waitForSpeech(37, 5, kActionTurnAfterStirring);
		break;
	case kActionStirHelmetAgain:
		_audio.stopEffect(0);
		// Desert state 3 makes the next use of item 6 on the cooler say cue 37 variant 4.
		_inventory.desertStates[1] = 3;
		sayCue(37, 3);
		break;
	default:
		break;
	}
	debugC(1, kDebugShack, "Dashwick demo: animation %u finished, lid=%u unplugged=%u", (uint)done, _lidOpen ? 1 : 0,
	       _unplugged ? 1 : 0);
}

void Scene5030::leaveShack() {
	// The full game and French strings go on to room 5021 at a fixed entry point; every other
	// version sets _escaped instead. Music and effect stop in both cases.
	if (_gameType == kDashwickFullGame || _strings.language() == Common::FR_FRA) {
		entryPosition = Common::Point(618, 386);
		entryFacing = 3;
		nextRoom = 5021;
	} else {
		_escaped = true;
	}
	_audio.stopMusic();
	_audio.stopEffect(0);
}

// --- The actions' progress ----------------------------------------------------------

void Scene5030::updateFilm() {
	// A film ends when no video is loaded or its frame runs past the last one, which keeps
	// decodeToFrame() inside the film.
	if (!_video.loaded() || _actionFrame >= _video.frameCount()) {
		finishAction();
		return;
	}
	if (_action == kActionWakeUpFilm && reached(353))
		_audio.playFootstep(kFootstepSurface, (uint8)_shackRandom.getRandomBit(), 100, 512);
	if (_action == kActionCleaningFilm && reached(56))
		_audio.playEffect(22, 100, 0, false);
	if (!_video.decodeToFrame(_actionFrame))
		error("Cannot decode Dashwick movie frame %u", _actionFrame);
}

void Scene5030::updateAction() {
	if (_action == kActionNone)
		return;
	// Unsigned milliseconds since the action started.
	const uint32 elapsed = _now - _actionStart;
	// The last frame is saved before the new one is computed, so that reached() compares the two.
	_previousFrame = _actionFrame;
	if (filmAction()) {
		// 24 frames per second: 1000 ms gives frame 24, and frame 353 is first reached at 14709
		// ms.
		_actionFrame = elapsed * 24 / 1000;
		updateFilm();
		return;
	}
	_actionFrame = _action == kActionDrainCooler ? drainFrame(elapsed) : elapsed / kFrameTime;
	const uint32 f = _actionFrame;
	// The sound position used for the lid effect.
	const Common::Point lid(1238, 200);
	switch (_action) {
	case kActionGetUp:
		if (reached(5))
			_audio.playFootstep(kFootstepSurface, (uint8)_shackRandom.getRandomBit(), 70, 512);
		if (f >= 19)
			finishAction();
		break;
	case kActionWakeUpLine3:
		if (!speaking())
			startAction(kActionWakeUpLine4);
		break;
	case kActionOpenLid:
	case kActionCloseLid: {
		// Opening plays the lid sound at frame 18 and stops it at 22; closing uses frames 11 and
		// 15.
		const uint32 sound = _action == kActionOpenLid ? 18 : 11;
		if (reached(sound))
			_audio.playEffectAt(80, lid, 60, 0, false);
		if (reached(sound + 4))
			_audio.stopEffect(0);
		if (f >= 33)
			finishAction();
		break;
	}
	case kActionUnplugCooler:
		if (reached(45))
			_audio.playEffectAt(83, Common::Point(1273, 200), 100, 0, false);
		if (reached(47))
			applyDashwickPatch(_unpluggedPatch, _background, 0, 0);
		if (f >= 83)
			finishAction();
		break;
	case kActionBeforeCleaning:
		if (!speaking())
			startAction(kActionCleaning);
		break;
	case kActionCleaning:
		if (f >= 19)
			startAction(kActionCleaningFilm);
		break;
	case kActionWaitForSpeech:
		if (!speaking())
			startAction(_actionAfterSpeech);
		break;
	case kActionHeadMovement:
		_headMovement.update(_now, _shackRandom);
		if (_headMovement.state() == DashwickHeadMovement::kIdle)
			startAction(_actionAfterHeadTurn);
		break;
	case kActionPickUpAnimation:
		// The pickup remark waits for the inventory's pickup animation to end.
		if (!_inventory.pickingUp())
			startAction(kActionPickUpRemark);
		break;
	case kActionPickUpRemark:
		// After the remark the scene goes idle without running finishAction().
		if (!speaking())
			_action = kActionNone;
		break;
	case kActionFade:
		// The fade is timed in milliseconds rather than frames: 3000 ms.
		if (elapsed >= 3000)
			finishAction();
		break;
	case kActionTryMoveCooler:
		if (reached(13))
			sayCue(14, 1);
		if (f >= 74)
			finishAction();
		break;
	case kActionMoveCooler:
		if (reached(27))
			_audio.playEffect(29, 100, 0, false);
		if (f >= 83)
			finishAction();
		break;
	case kActionDrainCooler:
		if (reached(41))
			_audio.playEffect(28, 100, 0, false);
		// At frame 44 the water effect starts on channel 1 and the drained-cooler patch goes on.
		if (reached(44)) {
			_audio.playEffect(16, 80, 1, false);
			applyPatch(11);
		}
		if (f >= 82)
			finishAction();
		break;
	case kActionOpenHatch:
		if (reached(30))
			_audio.playEffect(30, 100, 0, false);
		if (reached(31))
			applyPatch(13);
		if (f >= 57)
			finishAction();
		break;
	case kActionEnterHatch:
		if (reached(25))
			_audio.playEffectAt(17, Common::Point(1184, 200), 100, 0, false);
		if (f >= 47)
			finishAction();
		break;
	case kActionLeaveThroughHatch:
		if (f >= 37)
			finishAction();
		break;
	case kActionBeforeInterrogation:
	case kActionAfterInterrogation:
		if (f >= 20)
			finishAction();
		break;
	case kActionInterrogation:
		_interrogation.update(_now);
		// The interrogation is over once its phrase index reaches the phrase count.
		if (_interrogation.phrase() >= _interrogation.phraseCount())
			startAction(kActionAfterInterrogation);
		break;
	case kActionStirHelmet:
		if (reached(22))
			_audio.playEffect(70, 100, 0, false);
		if (f >= 28)
			finishAction();
		break;
	case kActionStirHelmetAgain:
		if (reached(5))
			_audio.playEffect(71, 75, 0, false);
		if (reached(81))
			_audio.stopEffect(0);
		if (f >= 90)
			finishAction();
		break;
	case kActionEnterShack:
		if (reached(24))
			_audio.playFootstep(kFootstepSurface, (uint8)_shackRandom.getRandomBit(), 90, 1238);
		if (f >= 32)
			finishAction();
		break;
	default:
		break;
	}
}

// --- Script helpers -----------------------------------------------------------------

void Scene5030::headTurn(uint8 direction, uint16 hold, Action next) {
	// Head turns run only in the full game; other types go straight to the next action.
	if (_gameType != kDashwickFullGame) {
		startAction(next);
		return;
	}
	// startAction() runs first because it resets the frames and speech. The idle head and body are
	// then reset and the continuation stored before the movement starts.
	startAction(kActionHeadMovement);
	_idleHead.reset(_now);
	_idleBody.reset(_now);
	_actionAfterHeadTurn = next;
	_headMovement.start(direction, hold, _now);
}

void Scene5030::scriptedWalk(Common::Point target, bool findPath, uint8 facing, Action next) {
	// The continuation and the final facing are stored after startAction(), which leaves them
	// untouched, and before the walk starts.
	startAction(kActionScriptedWalk);
	_actionAfterWalk = next;
	_facingAfterWalk = facing;
	// Path finding builds a walk map from the room size and region data; without it the hero heads
	// straight for the target.
	if (findPath)
		_walkPath.findPath(
		    DashwickWalkMap(kRoomWidth, kRoomHeight, _regionMask, _regionTable, _zoneData.empty() ? nullptr : &_zoneData),
		    target);
	else
		_walkPath.setTarget(target);
	startWalk(_facingAfterWalk);
}

void Scene5030::loadActionAnimation(uint chunk, uint frames) {
	// A missing animation chunk is fatal.
	if (!_actionAnimation.load(_archive, chunk, frames))
		error("Cannot load Dashwick action animation %u", chunk);
}

void Scene5030::rebuildRoom(const char *failure) {
	if (!loadRoomGraphics())
		error("%s", failure);
}

void Scene5030::pickUp() {
	// Each object is taken once. If its item is already in the inventory nothing happens, and a
	// hotspot missing from the table also does nothing. Otherwise the hotspot is marked taken, its
	// patch removes the object from the background, and the inventory pickup and the waiting
	// action start.
	for (const auto &pickup : kShackPickups) {
		if (pickup.hotspot != _pickupHotspot)
			continue;
		if (_inventory.contains(pickup.item))
			return;
		_taken[pickup.hotspot] = true;
		applyDashwickPatch(_pickupPatches[pickup.patch], _background, 0, 0);
		_inventory.beginPickup(pickup.item, 0);
		startAction(kActionPickUpAnimation);
		return;
	}
}

void Scene5030::checkDrainStart() {
	// The drain scene starts by itself once the cooler is cleaned, unplugged and its lid open,
	// draining has not begun, and the hero is idle, silent and standing.
	if (_action == kActionNone && !speaking() && !walking() && _cleaned && _unplugged && _lidOpen && _drainState == 0)
		scriptedWalk(Common::Point(900, 473), true, 2, kActionDrainIntro);
}

// --- Hotspot reactions --------------------------------------------------------------

void Scene5030::useHotspot(uint8 hotspot) {
	switch (hotspot) {
	case 1:
	case 2:
	case 3:
	case 4:
	case 12:
	case 13:
	case 15: {
		// Indexed by hotspot; only the listed hotspots are read: 1 gives 2, 2 gives 4, 3 gives 6,
		// 4 gives 8, 12 gives 22, 13 gives 24 and 15 gives 41.
		static const uint8 kRemarks[16] = {0, 2, 4, 6, 8, 0, 0, 0, 0, 0, 0, 0, 22, 24, 0, 41};
		sayCue(kRemarks[hotspot], 0);
		break;
	}
	case 5:
	case 9:
	case 17:
		// The first use describes the object (text 9, 15 or 30) and then picks it up; a later use
		// picks it up at once.
		_pickupHotspot = hotspot;
		if (_examined[hotspot]) {
			startAction(kActionPickUp);
		} else {
			_examined[hotspot] = true;
			waitForSpeech(hotspot == 5 ? 9 : hotspot == 9 ? 15 : 30, 0, kActionPickUp);
		}
		break;
	case 14:
	case 16:
		_pickupHotspot = hotspot;
		startAction(kActionPickUp);
		break;
	case 6:
		if (_hatchState == 3) {
			if (_clickedVerb == kDashwickVerbUse)
				sayCue(12, 0);
			else
				waitForSpeech(42, 0, kActionLeaveThroughHatch);
		} else if (_hatchState == 2) {
			startAction(kActionEnterHatch);
		} else if (_hatchState == 1) {
			sayCue(11, 0);
		}
		break;
	case 7:
		if (!_examined[7]) {
			_examined[7] = true;
			waitForSpeech(27, 0, kActionShirtRemark);
		} else {
			sayCue(28, 0);
		}
		break;
	case 8:
		// Before the draining the push fails; after it the cooler moves.
		if (!_coolerMoved)
			scriptedWalk(Common::Point(1222, 538), true, 7,
			             _drainState == 2 ? kActionBeforeMoveCooler : kActionTryMoveCooler);
		else
			sayCue(14, 0);
		break;
	case 10:
		// Unplugging needs the lid remark first; before that the hero gives inventory text 25.
		if (_unplugged) {
			sayCue(17, 0);
		} else if (_lidRemarked) {
			startAction(kActionUnplugCooler);
		} else {
			DashwickInventory::Reply reply;
			reply.text = 25;
			sayInventory(reply);
		}
		break;
	case 11:
		if (_drainState == 2) {
			sayCue(19, 3);
		} else if (_drainState == 1) {
			waitForSpeech(19, 1, kActionDrainCooler);
		} else if (_lidRemarked) {
			sayCue(19, 0);
		} else {
			DashwickInventory::Reply reply;
			reply.text = 25;
			sayInventory(reply);
		}
		break;
	case 18:
		// The lid toggles only until draining starts.
		if (_drainState == 0)
			startAction(_lidOpen ? kActionCloseLid : kActionOpenLid);
		else
			sayCue(32, 2);
		break;
	default:
		break;
	}
}

void Scene5030::examine(uint8 hotspot, bool afterTurn) {
	// Hotspot 0 and indices beyond the table are ignored, which also keeps the array access in
	// range.
	if (hotspot == 0 || hotspot >= kHotspots)
		return;
	const bool full = _gameType == kDashwickFullGame;
	// In the full game, hotspots 5, 6 (unless entered), 10 and 11 get a head turn before the look.
	// The second call passes afterTurn true, which stops it from turning again.
	if (full && !afterTurn &&
	    (hotspot == 5 || (hotspot == 6 && _hatchState != 3) || hotspot == 10 || hotspot == 11)) {
		_examineHotspot = hotspot;
		headTurn(4, 2, kActionExamineAfterTurn);
		return;
	}
	// Looking at the cooler with its lid open first walks the hero to its front (without path
	// finding), turns him, and then looks.
	if (full && !afterTurn && hotspot == 8 && !_coolerMoved && _lidOpen) {
		_examineHotspot = hotspot;
		scriptedWalk(Common::Point(1062, 473), false, 1, kActionTurnBeforeExamine);
		return;
	}
	// Computed before marking, so the first look gives variant 0 and later looks give 1.
	const uint8 seen = _examined[hotspot] ? 1 : 0;
	_examined[hotspot] = true;
	switch (hotspot) {
	case 1:
		sayCue(1, _interrogated ? 1 : 0);
		break;
	case 2:
		startAction(kActionBeforeInterrogation);
		break;
	case 3:
		sayCue(5, 0);
		break;
	case 4:
		sayCue(7, _cleaned ? 1 : 0);
		break;
	case 5:
		sayCue(9, seen);
		break;
	case 6:
		if (_hatchState == 3)
			sayCue(12, 0);
		else
			sayCue(10, _hatchState == 2 ? 1 : 0);
		break;
	case 7:
		sayCue(27, seen);
		break;
	case 8: {
		// Example: with the lid open, the cooler not drained, cleaned and unplugged, the variant
		// is 5. Drain state 1 also gives 5.
		uint8 variant;
		if (_coolerMoved)
			variant = 0;
		else if (!_lidOpen)
			variant = 1;
		else if (_drainState == 2)
			variant = 6;
		else if (_drainState == 1)
			variant = 5;
		else if (!_cleaned)
			variant = _unplugged ? 3 : 2;
		else
			variant = _unplugged ? 5 : 4;
		// Looking with the lid open counts as the lid remark and unlocks unplugging.
		if (_lidOpen)
			_lidRemarked = true;
		sayCue(13, variant);
		break;
	}
	case 9:
		sayCue(15, seen);
		break;
	case 10:
	case 11:
	case 12:
	case 13:
	case 14: {
		// Hotspots 10 to 14 give texts 16, 18, 21, 23 and 25.
		static const uint8 kTexts[5] = {16, 18, 21, 23, 25};
		sayCue(kTexts[hotspot - 10], 0);
		break;
	}
	case 15:
		sayCue(40, seen);
		break;
	case 16:
		sayCue(29, 0);
		break;
	case 17:
		sayCue(30, seen);
		break;
	case 18:
		sayCue(32, _lidOpen ? 1 : 0);
		break;
	default:
		break;
	}
}

void Scene5030::useItem(uint8 item, uint8 hotspot) {
	// The held item is dropped first; an item not in the inventory does nothing.
	_inventory.clearHeldItem();
	if (!_inventory.contains(item))
		return;
	const bool full = _gameType == kDashwickFullGame;
	if (item == 1 && hotspot == 3) {
		sayCue(35, 0);
	} else if (item == 1 && hotspot == 4) {
		if (_cleaned) {
			sayCue(33, 3);
		} else if (_inventory.clothState == 0) {
			sayCue(33, 0);
		} else {
			// The film loads before the cleaning starts so that the film action has it. The cue
			// comes after startAction(), which would otherwise cut it off.
			if (!_video.load("DATAVE01.001"))
				error("Cannot load Dashwick cleaning movie DATAVE01.001");
			startAction(kActionBeforeCleaning);
			sayCue(33, 1);
		}
	} else if (item == 3 && hotspot == 4) {
		sayCue(39, 0);
	} else if (item == 2 && hotspot == 4) {
		sayCue(38, 0);
	} else if (item == 2 && hotspot == 6) {
		if (_hatchState == 1)
			waitForSpeech(34, 0, kActionOpenHatch);
		else
			sayCue(34, _hatchState == 2 ? 2 : 3);
	} else if (full && item == 4 && hotspot == 8) {
		sayCue(36, 0);
	} else if (full && item == 6 && hotspot == 8) {
		// Follows the helmet's desert state: states 0 and 4 share a line, and only state 2 starts
		// the stirring.
		switch (_inventory.desertStates[1]) {
		case 0:
		case 4:
			sayCue(37, 0);
			break;
		case 1:
			sayCue(37, 1);
			break;
		case 2:
			waitForSpeech(37, 2, kActionStirHelmet);
			break;
		case 3:
			sayCue(37, 4);
			break;
		default:
			break;
		}
	} else {
		// Any other pairing gives inventory text 1 with action 1.
		DashwickInventory::Reply reply;
		reply.text = 1;
		reply.action = 1;
		sayInventory(reply);
	}
}

} // namespace Dashwick
} // namespace Velmora
