/*
 * Runs the princess's room: a tiger and a princess animating on their own timers, the princess's
 * talk, the hat, sunglasses and tooth pickups, gifts to the tiger, and the cutscene of the
 * princess leaving. The gameplay tick advances timers held in members. During a gift,
 * runTigerItemOverlaySequence sets _tigerItemSequenceActive and waits while the tick steps the
 * tiger, overlay and gift layers until _tigerItemSequenceDone is set. Blocking transitions set
 * _princessTransitionActive so the idle tick leaves her frames alone, and _princessGesturesAllowed
 * pauses her random gestures. applyCustomSceneStateToHotspotsAndPatches rebuilds hotspots and
 * picture patches from the room flags that the pickups and gifts change.
 */
#include "chapter2/scene2020.h"

#include "backend/system.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_effects.h"
#include "velmora.h"


namespace Velmora {

namespace {

const uint16 kRoom = 2020;
const uint16 kDepartureState = 2021;
const SceneActorPose kEntryPose = {400, 433, 4};
const SceneActorPose kOutsidePose = {800, 433, 4};

// The loop layer shows images 0, 1, 0, 2 from its three images; the constructor gives it a loop
// track over these four frames.
const uint8 kLoopFrames[] = {0, 1, 0, 2};
// Tiger frames 0 to 22 are the idle cycle run by advanceTigerIdleFrame. Frames 23 to 35 are
// reached only through tigerReactionFrame during a gift.
const uint8 kTigerFrames[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  1,  2,  3,  4,  5,  0, 6, 7,
                              8, 8, 7, 6, 0, 0, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 8, 0};
// Princess frames 0 to 7 are her idle and 8 to 24 a gesture. Frames 25 and later are used by the
// turn and leave transitions.
const uint8 kPrincessFrames[] = {0,  1,  2,  1,  0,  3,  4,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                 15, 16, 17, 18, 19, 20, 0,  0,  21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
static_assert(sizeof(kTigerFrames) == 36 && sizeof(kPrincessFrames) == 36, "36 frames each");
// Overlay steps 0 to 10 map to images 0 to 9; steps 0 and 1 both show image 0.
const uint8 kItemOverlayFrames[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

const uint32 kLoopLayer = 0;
const uint32 kTigerLayer = 1;
const uint32 kPrincessLayer = 2;
const uint32 kGiftLayer = 3;

const uint16 kFlagFirstVisitRemark = 133;
const uint16 kFlagPrincessLeft = 134;
const uint16 kFlagTooth = 135;
const uint16 kFlagTigerFed = 136;
const uint16 kFlagHatInRoom = 137;
const uint16 kFlagSunglassesInRoom = 138;
const uint16 kFlagIntroduced = 139;

const uint8 kItemToothGift = 17;
const uint8 kItemTiger69 = 69;
const uint8 kItemTooth = 38;
const uint8 kItemSunglasses = 39;
const uint8 kItemHat = 40;
const uint16 kSharedPickupAction = 21;
const uint16 kSharedNothingThereAction = 6;

const uint8 kHotspotPrincess = 1;
const uint8 kHotspotHat = 2;
const uint8 kHotspotTooth = 3;
const uint8 kHotspotSunglasses = 8;
const ScenePoint kItemWalkTo(186, 424);
const ScenePoint kItemFacePoint(162, 384);

const uint8 kDialogueGroup = 98;
const uint16 kPrincessText = 99;

const uint32 kDepartureClipChunk = 13;
const uint32 kDepartureClipFrames = 100;

const RoomDialogueRow kPrincessDialogue[] = {
	{0, 4, 4, 1, 0, 1},   {1, 5, 5, 3, 0, 1},   {2, 6, 6, 3, 0, 1},   {3, 7, 7, 0, 0, 0},
	{70, 8, 8, 1, 0, 1},  {71, 9, 9, 3, 0, 1},  {72, 10, 10, 3, 0, 1}, {73, 11, 11, 2, 0, 0},
	{140, 12, 12, 3, 0, 1}, {141, 13, 13, 3, 0, 1}, {142, 11, 11, 2, 0, 0},
};

} // namespace

Scene2020::Scene2020(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 5, 3, kLoopFrames, sizeof(kLoopFrames), true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 6, 16, kTigerFrames, sizeof(kTigerFrames), true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 11, 33, kPrincessFrames, sizeof(kPrincessFrames), true, 0);
	appendSceneLayer(kSceneStratumBehindActor, 15, 26, nullptr, 0, false, 0);
	const SceneLayerStack::LayerState *loop = _layerStack.activeLayer(kLoopLayer);
	// The length check keeps length minus one within a uint8. Four frames give a track over frames
	// 0 to 3, here stepping every 150 ms.
	if (loop && loop->sprite.frameMap && loop->sprite.frameMapLength >= 1 && loop->sprite.frameMapLength <= 256) {
		_loopTrackIndex = appendLayerLoopTrack(*this, kLoopLayer, (uint8)(loop->sprite.frameMapLength - 1), 150);
		_layerStack.setLayerFrame(kLoopLayer, 0);
	}
}

Scene2020::~Scene2020() {}

uint8 Scene2020::toothState() {
	const uint8 tooth = roomFlag(*this, kFlagTooth);
	// Tooth flag 1 means the gift has been made and the tooth is not yet taken, and 2 means it was
	// taken. Any value above 2 reads as 0.
	return tooth > 2 ? 0 : tooth;
}

void Scene2020::resetAnimationLayers() {
	restartLayerLoopTrack(*this, _loopTrackIndex);
	_tigerIdleTimer.reset(75);
	_princessIdleTimer.reset(75);
	_paletteCycleTimer.reset(300);
	_itemOverlayTimer.reset(75);
	_layerThreeTimer.reset(50);
	_itemOverlayStep = 0;
	_layerStack.resetActiveLayersToDefaults();
	if (SceneLayerStack::LayerState *princess = _layerStack.activeLayer(kPrincessLayer))
		princess->sprite.visible = roomFlag(*this, kFlagPrincessLeft) == 0 && princess->sprite.hasContent();
	_tigerIdlePhase = 0;
	_princessGestureActive = false;
	_princessTransitionActive = false;
	_princessGesturesAllowed = true;
	_tigerItemSequenceActive = false;
	_tigerItemSequenceDone = false;
	_layerThreeActive = false;
	_tigerReactionStarted = false;
}

void Scene2020::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	setActiveActorPose(kEntryPose.x, kEntryPose.y, kEntryPose.facing, 0);
}

void Scene2020::runCustomEntrySequence() {
	if (currentRoomState(*this) == kDepartureState) {
		runPrincessExitCutscene();
		return;
	}
	runEntryPath(kOutsidePose.x, kOutsidePose.y, kOutsidePose.facing, kEntryPose.x, kEntryPose.y);
	if (roomInterrupted(*this) || roomFlag(*this, kFlagFirstVisitRemark) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagFirstVisitRemark) = 1;
}

// --- The gameplay tick ------------------------------------------------------------------

void Scene2020::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// The tiger timer drives either the idle cycle or the gift sequence, never both in one tick.
	if (_tigerItemSequenceActive) {
		advanceTigerItemSequence(elapsedMs);
	} else {
		for (uint32 n = _tigerIdleTimer.advance(elapsedMs); n > 0; n--)
			advanceTigerIdleFrame();
	}
	// Every 300 ms the palette band of 16 entries starting at index 144 is rotated.
	for (uint32 n = _paletteCycleTimer.advance(elapsedMs); n > 0; n--)
		rotatePaletteCycle();
	// Her idle frames pause while she speaks, because speech sets her frames.
	if (!_speech.primaryTalking)
		advancePrincessIdleLayer(elapsedMs, _princessGesturesAllowed);
}

bool Scene2020::rotatePaletteCycle() {
	return rotatePaletteBand(_surfaces.workingPalette, 144, 16);
}

void Scene2020::advanceTigerIdleFrame() {
	const SceneLayerStack::LayerState *tiger = _layerStack.activeLayer(kTigerLayer);
	if (!tiger)
		return;
	const uint8 f = tiger->sprite.frame;
	// Phase 0 plays frames 0 to 14, then loops to 0 unless roomRandom(*this, 29) returns 0, which
	// starts phase 1 at frame 15. Phase 1 plays to 18 and holds there until roomRandom(*this, 49)
	// returns 0, which starts phase 2 at 19. Phase 2 plays to 22, then returns to frame 0 and
	// phase 0.
	switch (_tigerIdlePhase) {
	case 0:
		if (f <= 13) {
			_layerStack.setLayerFrame(kTigerLayer, f + 1);
		} else if (roomRandom(*this, 29) != 0) {
			_layerStack.setLayerFrame(kTigerLayer, 0);
		} else {
			_tigerIdlePhase = 1;
			_layerStack.setLayerFrame(kTigerLayer, f + 1);
		}
		break;
	case 1:
		if (f <= 17) {
			_layerStack.setLayerFrame(kTigerLayer, f + 1);
		} else if (roomRandom(*this, 49) == 0) {
			_tigerIdlePhase = 2;
			_layerStack.setLayerFrame(kTigerLayer, f + 1);
		}
		break;
	default:
		if (f <= 21) {
			_layerStack.setLayerFrame(kTigerLayer, f + 1);
		} else {
			_tigerIdlePhase = 0;
			_layerStack.setLayerFrame(kTigerLayer, 0);
		}
		break;
	}
}

// Picks the frame the tiger jumps to when his reaction starts. Frames 0 to 14 go to 23, 15 to 18
// go to f + 9, and 19 to 22 go to 46 − f, so frame 20 gives 26; any later frame stays as it is.
uint8 Scene2020::tigerReactionFrame(uint8 f) {
	if (f <= 14)
		return 23;
	if (f <= 18)
		return f + 9;
	if (f <= 22)
		return 46 - f;
	return f;
}

void Scene2020::advanceTigerItemSequence(uint32 elapsedMillis) {
	for (uint32 n = _tigerIdleTimer.advance(elapsedMillis); n > 0; n--) {
		const SceneLayerStack::LayerState *tiger = _layerStack.activeLayer(kTigerLayer);
		if (!tiger)
			break;
		const uint8 f = tiger->sprite.frame;
		// Until overlay step 7 the tiger keeps idling. At step 7 he jumps once to his reaction
		// frame, then climbs one frame per step to 35, playing sample 42 as he leaves frame 27.
		if (_itemOverlayStep <= 6) {
			advanceTigerIdleFrame();
		} else if (!_tigerReactionStarted) {
			_layerStack.setLayerFrame(kTigerLayer, tigerReactionFrame(f));
			_tigerReactionStarted = true;
		} else if (f < 35) {
			if (f == 27)
				playRoomSample(*this, 42, 100);
			_layerStack.setLayerFrame(kTigerLayer, f + 1);
		}
	}
	const SceneLayerStack::LayerState *tiger = _layerStack.activeLayer(kTigerLayer);
	// The tiger frame is read once after his steps, and both the overlay and gift checks below use
	// this value.
	const uint8 tigerFrame = tiger ? tiger->sprite.frame : 0;
	for (uint32 n = _itemOverlayTimer.advance(elapsedMillis); n > 0; n--) {
		// The overlay climbs to step 10 but holds at step 7 until the tiger reaches frame 31, so
		// the item waits for his reaction.
		if (_itemOverlayStep >= 10 || (_itemOverlayStep == 7 && tigerFrame < 31))
			continue;
		_itemOverlayStep++;
		_overlayPlayer.setFrame(_itemOverlayStep);
	}
	SceneLayerStack::LayerState *gift = _layerStack.activeLayer(kGiftLayer);
	if (_layerThreeActive && gift) {
		for (uint32 n = _layerThreeTimer.advance(elapsedMillis); n > 0; n--) {
			// The gift appears only once the tiger is at frame 31 or later. The first step shows
			// frame 0, later steps advance to 25, and sample 43 plays at frame 14.
			if (tigerFrame < 31)
				continue;
			if (!gift->sprite.visible) {
				gift->sprite.visible = true;
				_layerStack.setLayerFrame(kGiftLayer, 0);
			} else if (gift->sprite.frame < 25) {
				_layerStack.setLayerFrame(kGiftLayer, gift->sprite.frame + 1);
				if (gift->sprite.frame == 14)
					playRoomSample(*this, 43, 100);
			}
		}
	}
	// The sequence is done at overlay step 10 and tiger frame 35, plus gift frame 25 when the gift
	// layer takes part.
	_tigerItemSequenceDone = _itemOverlayStep >= 10 && tigerFrame >= 35 &&
	                         (!_layerThreeActive || (gift && gift->sprite.frame >= 25));
}

void Scene2020::advancePrincessIdleLayer(uint32 elapsedMillis, bool allowGestures) {
	// Nothing animates once she has left or while a blocking transition owns her frames.
	if (roomFlag(*this, kFlagPrincessLeft) != 0 || _princessTransitionActive)
		return;
	for (uint32 n = _princessIdleTimer.advance(elapsedMillis); n > 0; n--) {
		const SceneLayerStack::LayerState *princess = _layerStack.activeLayer(kPrincessLayer);
		if (!princess)
			return;
		const uint8 f = princess->sprite.frame;
		// A gesture runs frame by frame to 24 and then returns to 0. Otherwise she idles over
		// frames 0 to 7, and from frame 7 starts a gesture only when gestures are allowed and
		// roomRandom(*this, 19) returns 0.
		if (_princessGestureActive) {
			if (f >= 24) {
				_princessGestureActive = false;
				_layerStack.setLayerFrame(kPrincessLayer, 0);
			} else {
				_layerStack.setLayerFrame(kPrincessLayer, f + 1);
			}
		} else if (f <= 6) {
			_layerStack.setLayerFrame(kPrincessLayer, f + 1);
		} else if (allowGestures && roomRandom(*this, 19) == 0) {
			_princessGestureActive = true;
			_layerStack.setLayerFrame(kPrincessLayer, f + 1);
		} else {
			_layerStack.setLayerFrame(kPrincessLayer, 0);
		}
	}
}

void Scene2020::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// Once she has left, speech frames are dropped and her hidden layer stays untouched.
	if (roomFlag(*this, kFlagPrincessLeft) == 0)
		_layerStack.setLayerFrame(kPrincessLayer, frame);
}

// --- The princess's conversation -----------------------------------------------------------

void Scene2020::runPrincessSpeechTransition(bool towardPlayer) {
	// Turning toward the player first waits in 10 ms steps, with gestures paused, until her idle
	// cycle is back at frame 0, so the turn starts from frame 0. The earlier gesture setting is
	// restored afterwards.
	if (towardPlayer) {
		const bool allowed = _princessGesturesAllowed;
		_princessGesturesAllowed = false;
		for (;;) {
			const SceneLayerStack::LayerState *princess = _layerStack.activeLayer(kPrincessLayer);
			if (!princess || princess->sprite.frame == 0 || animationPlaybackShouldStop())
				break;
			waitSceneMillis(10, false);
		}
		_princessGesturesAllowed = allowed;
	}
	if (animationPlaybackShouldStop())
		return;
	BlockingSequence sequence(*this);
	// Her layer is kept from the idle tick only when the sequence can finalize, and released on
	// the same condition.
	if (sequence.canFinalize())
		_princessTransitionActive = true;
	AnimationTransition turn;
	// Turning toward the player plays frames 25 to 31; turning back plays 32 down to 25.
	turn.fromFrame = towardPlayer ? 25 : 32;
	turn.toFrame = towardPlayer ? 31 : 25;
	turn.finalFrame = (uint8)turn.toFrame;
	turn.frameMillis = 75;
	turn.allowSkip = false;
	sequence.presentedLayerTransition(kPrincessLayer, turn);
	if (sequence.canFinalize())
		_princessTransitionActive = false;
}

void Scene2020::princessReply(uint8 reply) {
	const bool present = roomFlag(*this, kFlagPrincessLeft) == 0;
	// The turns happen only while she is present; after she has left the reply is spoken without
	// them.
	if (present)
		runPrincessSpeechTransition(true);
	if (animationPlaybackShouldStop())
		return;
	beginPrimarySpeechLineWithAnimationGroup(kPrincessText, reply, 171, 229, 63, 32, 52, 0);
	if (present && !animationPlaybackShouldStop())
		runPrincessSpeechTransition(false);
}

void Scene2020::exchange(uint8 n) {
	// The player's line and her reply share the same number n.
	beginSecondarySpeechLine(kDialogueGroup, n);
	if (!animationPlaybackShouldStop())
		princessReply(n);
}

void Scene2020::initializePrincessDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kPrincessDialogue, ARRAYSIZE(kPrincessDialogue));
}

void Scene2020::runPrincessDialogue() {
	Common::Array<DialogueChoiceRecord> records;
	initializePrincessDialogueRecords(records);
	// The first meeting plays exchanges 0, 1 and 2 and then marks the introduction. An interrupted
	// run returns before the flag is set, so it repeats next time. Later meetings open with
	// exchange 3.
	if (roomFlag(*this, kFlagIntroduced) != 0) {
		exchange(3);
	} else {
		for (uint8 n = 0; n < 3; n++) {
			exchange(n);
			if (animationPlaybackShouldStop())
				return;
		}
		roomFlag(*this, kFlagIntroduced) = 1;
	}
	if (roomInterrupted(*this))
		return;
	RoomConversationHooks hooks;
	hooks.playerSays = [this](uint8 textId) { beginSecondarySpeechLine(kDialogueGroup, textId); };
	hooks.otherSays = [this](uint8 reply, uint8) { princessReply(reply); };
	// Only effect 1 reports true to the conversation.
	hooks.runEffect = [](uint8 effect, uint32) { return effect == 1; };
	hooks.goodbye = [this]() { exchange(7); };
	runRoomConversation(*this, kDialogueGroup, records, hooks);
}

// --- Pickups and gifts -----------------------------------------------------------------------

void Scene2020::runPickup(uint32 chunk, uint32 strip, int32 step, uint32 patch, uint16 flag, uint8 item,
                          uint8 patchCode, bool pausesGestures) {
	ActionOverlaySpec spec(chunk, strip, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	spec.skipsFinalRedraw = false;
	// The patch chosen by the caller is attached to the overlay as a frame event at the given
	// step.
	spec.frameEvents.push_back(blockListFrameEvent(step, patch));
	BlockingSequence sequence(*this);
	// The princess holds still while the player reaches past her, and only then.
	const bool allowed = _princessGesturesAllowed;
	if (pausesGestures)
		_princessGesturesAllowed = false;
	sequence.actorReplacement(spec);
	if (pausesGestures)
		_princessGesturesAllowed = allowed;
	if (sequence.canFinalize())
		roomFlag(*this, flag) = flag == kFlagTooth ? 2 : 0;
	// The patch code, the item, the sound and the shared pickup action follow in this order, each
	// only while canFinalize holds.
	sequence.framebufferPatch(patchCode);
	if (sequence.canFinalize())
		addInventoryItem(item);
	sequence.sound(1, 100);
	if (sequence.canFinalize())
		dispatchGenericSceneAction(kSharedPickupAction);
}

void Scene2020::runHatPickup() {
	if (roomFlag(*this, kFlagPrincessLeft) == 0) {
		beginSecondarySpeechLine(3, 0);
	} else if (roomFlag(*this, kFlagHatInRoom) == 0) {
		dispatchGenericSceneAction(kSharedNothingThereAction);
	} else {
		// The patch matches what the state rebuild picks once the hat is gone: 9 while the
		// sunglasses remain, otherwise 10.
		const uint32 patch = roomFlag(*this, kFlagSunglassesInRoom) != 0 ? 9 : 10;
		runPickup(12, 9, 4, patch, kFlagHatInRoom, kItemHat, 0xFF);
	}
}

void Scene2020::runSunglassesPickup() {
	if (roomFlag(*this, kFlagPrincessLeft) == 0) {
		beginSecondarySpeechLine(8, 0);
	} else if (roomFlag(*this, kFlagSunglassesInRoom) == 0) {
		dispatchGenericSceneAction(kSharedNothingThereAction);
	} else {
		// Once the sunglasses are gone the rebuild picks 8 while the hat remains and 10 otherwise,
		// and the same patch is drawn here.
		const uint32 patch = roomFlag(*this, kFlagHatInRoom) != 0 ? 8 : 10;
		runPickup(12, 9, 4, patch, kFlagSunglassesInRoom, kItemSunglasses, 0xFF);
	}
}

void Scene2020::runTigerToothPickup() {
	// The tooth can be taken only in state 1, after the gift. Patch 17 is the one the rebuild uses
	// for every other tooth state.
	if (toothState() != 1) {
		beginSecondarySpeechLine(4, 0);
		return;
	}
	runPickup(18, 13, 7, 17, kFlagTooth, kItemTooth, 2, true);
}

bool Scene2020::runTigerItemOverlaySequence(bool withLayerThree) {
	// begin returns the earlier replacement setting, which finish restores at the end.
	const bool previousReplaces = _overlayPlayer.begin(14, 10, kItemOverlayFrames, sizeof(kItemOverlayFrames),
	                                                   kSceneStratumActorReplacement, true, false);
	_itemOverlayTimer.reset(75);
	_itemOverlayStep = 0;
	_layerThreeTimer.reset(50);
	// The gift layer starts hidden at frame 0 so advanceTigerItemSequence can show it when the
	// tiger reaches frame 31.
	if (SceneLayerStack::LayerState *gift = _layerStack.activeLayer(kGiftLayer)) {
		gift->sprite.visible = false;
		gift->sprite.frame = 0;
		gift->sprite.imageChanged = false;
	}
	_layerThreeActive = withLayerThree;
	_tigerItemSequenceActive = true;
	_tigerReactionStarted = false;
	_tigerItemSequenceDone = false;
	_overlayPlayer.setFrame(0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);

	// The gameplay tick does the animation. This loop only waits in 10 ms steps until the tick
	// reports done or playback must stop.
	while (!_tigerItemSequenceDone && !animationPlaybackShouldStop())
		waitSceneMillis(10, false);
	const bool result = _tigerItemSequenceDone && !animationPlaybackShouldStop();

	// Cleanup runs on success and on a stop alike. The flags clear, the gift hides, the overlay
	// ends, and the tiger restarts his idle cycle from frame 0.
	_tigerItemSequenceActive = false;
	_layerThreeActive = false;
	if (SceneLayerStack::LayerState *gift = _layerStack.activeLayer(kGiftLayer))
		gift->sprite.visible = false;
	_overlayPlayer.finish(previousReplaces);
	_tigerIdlePhase = 0;
	_layerStack.setLayerFrame(kTigerLayer, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	return result;
}

void Scene2020::giveItemToTiger(uint8 item, bool withLayerThree) {
	const uint16 line = withLayerThree ? 11 : 10;
	beginSecondarySpeechLine(line, 0);
	// The item stays in the inventory if the line is interrupted or the sequence stops.
	if (roomInterrupted(*this) || !runTigerItemOverlaySequence(withLayerThree))
		return;
	if (withLayerThree) {
		roomFlag(*this, kFlagTooth) = 1;
		// Code 2 makes the rebuild draw tooth patch 16 and keep the tooth hotspot, now that
		// toothState is 1.
		applySceneStateToHotspotsAndPatches(2);
	} else {
		roomFlag(*this, kFlagTigerFed) = 1;
	}
	removeInventoryItem(item);
	playRoomSample(*this, 1, 100);
	if (withLayerThree)
		beginSecondarySpeechLine(line, 1);
}

// --- The princess's departure ---------------------------------------------------------------

bool Scene2020::runCurtainRevealFromBlack() {
	return Velmora::runCurtainRevealFromBlack(*this);
}

void Scene2020::runCurtainClearToBlack() {
	runCurtainCloseToBlack(*this);
}

bool Scene2020::waitPrincessDepartureFrame(uint32 millis, uint8 clipFrame) {
	// A zero wait only reports whether playback should stop.
	if (millis == 0)
		return animationPlaybackShouldStop();
	uint32 remaining = millis;
	for (;;) {
		// Returns true, ending the cutscene, when playback should stop or pollEvents reports true.
		if (animationPlaybackShouldStop() || pollEvents(false))
			return true;
		// Waits in slices of at most 10 ms, so 75 ms gives seven slices of 10 and one of 5. Each
		// slice advances the animation tracks, the tiger's idle and the palette cycle here
		// directly.
		const uint32 slice = MIN<uint32>(remaining, 10);
		g_system->delayMillis(slice);
		const SceneLayerStack::LayerState *loop = _layerStack.activeLayer(kLoopLayer);
		const SceneLayerStack::LayerState *tiger = _layerStack.activeLayer(kTigerLayer);
		const uint16 loopImage = loop ? loop->sprite.image() : 0;
		const uint16 tigerImage = tiger ? tiger->sprite.image() : 0;
		_animationTracks.advance(slice, _random);
		for (uint32 n = _tigerIdleTimer.advance(slice); n > 0; n--)
			advanceTigerIdleFrame();
		bool rotated = false;
		for (uint32 n = _paletteCycleTimer.advance(slice); n > 0; n--)
			rotated |= rotatePaletteCycle();
		updateAmbientAudioAndMusicCues(slice);
		// Layer images are compared before and after the slice. Only changed layers are redrawn,
		// and a palette rotation on its own just presents the frame.
		const bool loopChanged = loop && loop->sprite.image() != loopImage;
		const bool tigerChanged = tiger && tiger->sprite.image() != tigerImage;
		if (loopChanged || tigerChanged)
			redrawPrincessDepartureFrame(clipFrame, loopChanged, tigerChanged);
		else if (rotated)
			presentFrame(nullptr, nullptr, true);
		remaining -= slice;
		if (remaining == 0)
			return animationPlaybackShouldStop();
	}
}

void Scene2020::redrawPrincessDepartureFrame(uint8 clipFrame, bool restoreLayer0, bool restoreLayer1) {
	// The background under each changed layer is restored from the base picture and both layers
	// are redrawn. The clip frame is drawn last, so it stays on top of them.
	const Graphics::Surface &base = _surfaces.baseFramebuffer.rawSurface();
	if (restoreLayer0)
		restoreSceneLayerBackground(kLoopLayer, base);
	if (restoreLayer1)
		restoreSceneLayerBackground(kTigerLayer, base);
	drawSceneLayer(kLoopLayer);
	drawSceneLayer(kTigerLayer);
	drawClipFrameDelta(kDepartureClipChunk, kDepartureClipFrames, clipFrame);
	presentFrame(nullptr, nullptr, true);
}

void Scene2020::runPrincessExitCutscene() {
	// The cutscene starts from reset layers with the actor outside; a true result from the reveal
	// ends it early.
	resetAnimationLayers();
	setActiveActorPose(kOutsidePose.x, kOutsidePose.y, kOutsidePose.facing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (runCurtainRevealFromBlack())
		return;

	BlockingSequence sequence(*this);
	if (sequence.canFinalize())
		_princessTransitionActive = true;
	AnimationTransition leave;
	leave.fromFrame = 0;
	leave.toFrame = 25;
	leave.finalFrame = 25;
	leave.frameMillis = 75;
	leave.allowSkip = false;
	// The leave transition from frame 0 to 25 runs twice in a row.
	sequence.presentedLayerTransition(kPrincessLayer, leave).presentedLayerTransition(kPrincessLayer, leave);
	if (sequence.canFinalize())
		_princessTransitionActive = false;
	if (!sequence.canRun())
		return;

	// From here she is gone. The flag is set and her layer hidden before the clip, so neither the
	// tick nor speech touches her again.
	roomFlag(*this, kFlagPrincessLeft) = 1;
	if (SceneLayerStack::LayerState *princess = _layerStack.activeLayer(kPrincessLayer))
		princess->sprite.visible = false;
	playRoomSample(*this, 16, 100);
	copyBaseFramebufferToSceneFramebuffer();
	drawSceneLayer(kLoopLayer);
	drawSceneLayer(kTigerLayer);
	drawClipFrameDelta(kDepartureClipChunk, kDepartureClipFrames, 0);
	presentFrame(nullptr, nullptr, true);
	// Frame 0 is drawn first, then 99 waits of 75 ms each draw frames 1 to 99, about 7.4 s for the
	// whole clip.
	for (uint8 i = 0; i < kDepartureClipFrames - 1; i++) {
		if (waitPrincessDepartureFrame(75, i))
			return;
		drawClipFrameDelta(kDepartureClipChunk, kDepartureClipFrames, i + 1);
		presentFrame(nullptr, nullptr, true);
	}
	runCurtainClearToBlack();
	// The wipe may have ended on a quit or a loaded game: the next room is chosen only when play goes on.
	if (roomInterrupted(*this))
		return;
	blackOutRoomPalette(*this);
	setRoomState(*this, 2091);
}

// --- Actions and the room's state --------------------------------------------------------

bool Scene2020::dispatchCustomSceneAction(uint16 actionId) {
	const uint8 toothOut = toothState() != 0 ? 1 : 0;
	switch (actionId) {
	case 301:
		runPrincessDialogue();
		return true;
	case 303:
		runHatPickup();
		return true;
	case 304:
		beginSecondarySpeechLine(2, roomFlag(*this, kFlagPrincessLeft) != 0 ? 1 : 0);
		return true;
	case 305:
		runTigerToothPickup();
		return true;
	case 307:
		beginSecondarySpeechLine(5, toothOut);
		return true;
	case 309:
		setRoomState(*this, 2011);
		return true;
	case 311:
		runSunglassesPickup();
		return true;
	case 312:
		beginSecondarySpeechLine(9, toothOut);
		return true;
	case 313:
		giveItemToTiger(kItemTiger69, false);
		return true;
	case 314:
		giveItemToTiger(kItemToothGift, true);
		return true;
	case 302:
	case 306:
	case 308:
	case 310: {
		static const uint8 kLines[] = {1, 0, 0, 0, 4, 0, 6, 0, 7};
		beginSecondarySpeechLine(kLines[actionId - 302], 0);
		return true;
	}
	default:
		return false;
	}
}

bool Scene2020::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Every request rebuilds from the loaded masks and picture, so each applies every
	// section: a tooth update must not drop the princess's, hat's or sunglasses' state.
	if (!beginRoomStateRebuild(*this))
		return true;
	RoomHotspotEdits edits(*this);
	auto map = [&](uint8 from, uint8 to) { edits.map(from, to); };
	auto remove = [&](uint8 item) { edits.remove(item); };
	auto take = [&](uint8 loadedItem, uint8 to) { edits.take(loadedItem, to); };
	auto patch = [&](uint32 chunk) { edits.patch(chunk); };

	const bool left = roomFlag(*this, kFlagPrincessLeft) != 0;
	const bool hat = roomFlag(*this, kFlagHatInRoom) != 0;
	const bool sunglasses = roomFlag(*this, kFlagSunglassesInRoom) != 0;
	// While she is present, the princess hotspot comes from loaded area 10. After she leaves it is
	// removed, and the patch shows which items remain: 7 for both, 8 for the hat only, 9 for the
	// sunglasses only, 10 for neither.
	if (!left) {
		map(10, kHotspotPrincess);
	} else {
		remove(kHotspotPrincess);
		patch(hat ? (sunglasses ? 7 : 8) : (sunglasses ? 9 : 10));
	}
	// Tooth state 1 gets patch 16 and keeps its hotspot; states 0 and 2 lose the hotspot and get
	// patch 17.
	if (toothState() == 1) {
		patch(16);
	} else {
		remove(kHotspotTooth);
		patch(17);
	}
	// Once she has left, loaded areas 9 to 12 are merged into the hat and sunglasses hotspots.
	// Area 12 goes to the sunglasses while they remain and to the hat otherwise. Before she
	// leaves, or once an item is taken, its areas are removed.
	if (hat && left) {
		remove(kHotspotHat);
		take(9, kHotspotHat);
		take(10, kHotspotHat);
		if (!sunglasses)
			take(12, kHotspotHat);
	} else {
		if (!hat)
			remove(kHotspotHat);
		remove(9);
		remove(10);
	}
	if (sunglasses && left) {
		remove(kHotspotSunglasses);
		take(11, kHotspotSunglasses);
		take(12, kHotspotSunglasses);
	} else {
		if (!sunglasses)
			remove(kHotspotSunglasses);
		remove(11);
		remove(12);
	}
	finishRoomStateRebuild(*this);
	// Walk targets are set after the rebuild finishes, and only for items still in the room after
	// she has left.
	if (left) {
		if (hat)
			_hotspotTable.setActionTarget(kHotspotHat, kItemWalkTo, kItemFacePoint);
		if (sunglasses)
			_hotspotTable.setActionTarget(kHotspotSunglasses, kItemWalkTo, kItemFacePoint);
	}
	return true;
}

AmbientAudioProfile Scene2020::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
