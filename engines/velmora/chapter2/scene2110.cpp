/*
 * Runs the room reached from room 2100: a figure on its own layer, a looping background layer, and
 * a reward layer that plays the hand-over of the next part item. The room state picks the entry.
 * State 2111 plays a scripted exchange of guide lines, blacks out the palette and sets state 2101
 * so the player goes back to the mummy. Any other state walks the actor in from the door and
 * greets on the first visit only. The per-frame blink (advanceEntryIdle), the speech-frame hooks
 * and the sequences share the figure layer, and `_entryIdleActive` decides when the blink may
 * touch it.
 */
#include "chapter2/scene2110.h"

#include "console.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_effects.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 2110;
const uint16 kScriptedState = 2111;
const uint16 kBackToMummyState = 2101;
const SceneActorPose kDoorPose = {800, 260, 4};
const SceneActorPose kScriptedPose = {800, 280, 4};
const SceneActorPose kRewardPose = {404, 341, 3};

const uint32 kFigureLayer = 0;
const uint32 kLoopLayer = 1;
const uint32 kRewardLayer = 2;

/** 0, then 0 to 25, then 20, 19, 18, 13. */
struct SpeakerFrames {
	uint8 frames[31];
	SpeakerFrames() {
		uint32 n = 0;
		frames[n++] = 0;
		for (uint8 f = 0; f <= 25; f++)
			frames[n++] = f;
		for (uint8 f : {20, 19, 18, 13})
			frames[n++] = f;
	}
};
const SpeakerFrames kSpeakerFrames;
// Frame map for the reward layer; its 36 entries run the strip forward and back so the animation
// ends on frame 0.
const uint8 kFrankensteinRewardFrameMap[] = {0, 1, 2,  3,  4,  8,  9,  10, 9,  8,  4,  5, 6, 7, 8, 9, 10, 11,
                                             12, 13, 14, 15, 16, 17, 18, 4, 8, 9, 10, 9, 8, 4, 3, 2, 1, 0};
static_assert(sizeof(kFrankensteinRewardFrameMap) == 36, "36 reward frames");

const uint8 kIdleRestFrame = 14;
const uint8 kIdleBlinkFrame = 18;

const uint16 kFlagFirstVisit = 230;
const uint16 kFlagPartsGiven = 231;
const uint16 kFlagPartsGivenCopy = 348;
const uint16 kFlagPartGivenHere = 232;

const uint16 kGuideText = 6;
const uint8 kGuideColour[3] = {50, 50, 63};
const uint16 kGuideX = 504;
const uint16 kGuideY = 70;


} // namespace

Scene2110::Scene2110(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	// Layer order fixes the indices used by kFigureLayer, kLoopLayer and kRewardLayer; reordering
	// these calls breaks them.
	appendSceneLayer(kSceneStratumBehindActor, 5, 26, kSpeakerFrames.frames, sizeof(kSpeakerFrames.frames), false, 0);
	appendSceneLayer(kSceneStratumBehindActor, 6, 26, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumActorReplacement, 7, 19, kFrankensteinRewardFrameMap,
	                 sizeof(kFrankensteinRewardFrameMap), false, 0);
	_layerStack.setLayerFrame(kLoopLayer, 0);
	// The loop layer cycles on its own at 75 ms per frame; the track index is kept so preview can
	// restart it.
	_loopTrackIndex = appendLayerLoopTrack(*this, kLoopLayer, 25, 75);
}

Scene2110::~Scene2110() {}

// Rewinds a layer to frame 0 and shows it only when it has content. Setting previousImage to the
// current image with imageChanged false keeps the first present from treating the rewind as a
// change.
void Scene2110::showLayerFromStart(uint32 layer) {
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (!state)
		return;
	state->sprite.visible = state->sprite.hasContent();
	state->sprite.frame = 0;
	state->sprite.previousImage = state->sprite.image();
	state->sprite.imageChanged = false;
}

void Scene2110::runExitSideEffectsAfterLoop() {
	// Scripted returns to state 2101 have already blacked out the palette, so only other exits
	// fade here.
	if (didLeaveSceneAfterLoop() && currentRoomState(*this) != kBackToMummyState)
		fadePaletteToBlack();
}

void Scene2110::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	_layerStack.resetActiveLayersToDefaults();
	restartLayerLoopTrack(*this, _loopTrackIndex);
	_entryIdle.reset(125);
	_entryIdleActive = false;
	// Preview places the actor where the matching entry sequence starts.
	const SceneActorPose &pose = currentRoomState(*this) == kScriptedState ? kScriptedPose : kDoorPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
}

void Scene2110::advanceEntryIdle(uint32 elapsedMillis) {
	if (!_entryIdleActive)
		return;
	// One step per 125-ms tick of _entryIdle. A blink frame always returns to rest on the next
	// tick. From rest, the figure blinks only when roomRandom(*this, 14) gives 0.
	for (uint32 n = _entryIdle.advance(elapsedMillis); n > 0; n--) {
		const SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kFigureLayer);
		// Leaves all remaining ticks unhandled when the figure layer is missing.
		if (!figure)
			return;
		if (figure->sprite.frame == kIdleBlinkFrame || roomRandom(*this, 14) != 0)
			_layerStack.setLayerFrame(kFigureLayer, kIdleRestFrame);
		else
			_layerStack.setLayerFrame(kFigureLayer, kIdleBlinkFrame);
	}
}

// Base frames per speech animation group; groups past 3 fall back to 0. Group 3 starts at frame 10
// of the reward layer.
uint8 Scene2110::primarySpeechAnimationBaseFrame(uint8 group) const {
	static const uint8 kBases[] = {0, 14, 22, 10};
	return group < ARRAYSIZE(kBases) ? kBases[group] : 0;
}

void Scene2110::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// Group 3 animates the reward layer; every other group animates the figure layer.
	const uint32 layer = group == 3 ? kRewardLayer : kFigureLayer;
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (!state)
		return;
	state->sprite.visible = state->sprite.hasContent();
	_layerStack.setLayerFrame(layer, frame);
}

// --- Entries -------------------------------------------------------------------------------------

void Scene2110::runCustomEntrySequence() {
	if (currentRoomState(*this) == kScriptedState)
		runScriptedReturnToScene2100();
	else
		runEntryFromScene2100();
}

void Scene2110::runEntryFromScene2100() {
	setActiveActorPose(kDoorPose.x, kDoorPose.y, kDoorPose.facing, 0);
	drawPlayableComposite();
	fadePaletteFromBlack();
	if (roomInterrupted(*this))
		return;
	walkActiveActorTo(590, 290, kKeepFacing, 0, false);
	// Re-poses at the arrived position with the same facing so the actor is drawn in its standing
	// frame 0 before the greeting.
	setActiveActorPose(_activeActorX, _activeActorY, _activeActorFacing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (animationPlaybackShouldStop() || roomFlag(*this, kFlagFirstVisit) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	// Setting the flag only after an uninterrupted line replays the greeting on the next entry if
	// it was cut short.
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagFirstVisit) = 1;
}

void Scene2110::runEntrySecondarySpeechLine(uint8 variant) {
	if (_layerStack.activeLayer(kFigureLayer)) {
		_layerStack.activeLayer(kFigureLayer)->sprite.visible = true;
		_layerStack.setLayerFrame(kFigureLayer, kIdleRestFrame);
	}
	_entryIdle.reset(125);
	// The idle blink runs only while the secondary line plays; afterwards the figure is put back
	// on its rest frame.
	_entryIdleActive = true;
	beginSecondarySpeechLine(kGuideText, variant);
	_entryIdleActive = false;
	_layerStack.setLayerFrame(kFigureLayer, kIdleRestFrame);
}

bool Scene2110::runScriptedEntryOpening() {
	setActiveActorPose(kScriptedPose.x, kScriptedPose.y, kScriptedPose.facing, 0);
	showLayerFromStart(kFigureLayer);
	AnimationFrameRange opening = unskippableFrameRange(0, 14, 75);
	// The actor starts walking to (611, 309) at frame event 10 of the opening, while the figure is
	// still animating.
	opening.events.push_back(concurrentWalkEvent(10, 611, 309, kKeepFacing, 0, 60));
	BlockingSequence sequence(*this);
	sequence.presentedLayerFrames(kFigureLayer, opening);
	// Each blocking step is checked; false stops the whole scripted return before any state
	// change.
	if (!sequence.canRun())
		return false;
	// Lets the concurrent walk finish if the frame range ended before the actor arrived.
	finishConcurrentActorPath(false);
	if (!sequence.canRun())
		return false;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	return true;
}

void Scene2110::runScriptedReturnToScene2100() {
	if (!runScriptedEntryOpening())
		return;
	BlockingSequence sequence(*this);
	runEntrySecondarySpeechLine(0);
	sequence.presentedLayerFrames(kFigureLayer, unskippableFrameRange(18, 22, 75));
	// Each later step runs only while the sequence can still run. An interruption skips the rest,
	// the blackout and the state change.
	if (sequence.canRun()) {
		beginPrimarySpeechLineWithAnimationGroup(kGuideText, 1, kGuideX, kGuideY, kGuideColour[0], kGuideColour[1],
		                                         kGuideColour[2], 2);
		sequence.presentedLayerFrames(kFigureLayer, unskippableFrameRange(26, 30, 75));
	}
	if (sequence.canRun())
		runEntrySecondarySpeechLine(2);
	if (sequence.canRun()) {
		beginPrimarySpeechLineWithAnimationGroup(kGuideText, 3, kGuideX, kGuideY, kGuideColour[0], kGuideColour[1],
		                                         kGuideColour[2], 1);
		if (SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kFigureLayer))
			figure->sprite.visible = false;
	}
	if (!sequence.canRun())
		return;
	blackOutRoomPalette(*this);
	// The return state is set only when the sequence may finalize, so an interrupted run does not
	// send the player back.
	if (sequence.canFinalize())
		setRoomState(*this, kBackToMummyState);
}

// --- The treasure ----------------------------------------------------------------------------

void Scene2110::runTreasureGrantAction() {
	// The larger of the two counters is the number of parts already given. Example: counters 1 and
	// 2 give 2, so the line variants are 4 and 5 and the item is kFrankensteinPartItems[2].
	const uint8 given = MAX(roomFlag(*this, kFlagPartsGiven), roomFlag(*this, kFlagPartsGivenCopy));
	const bool grant = roomFlag(*this, kFlagPartGivenHere) == 0 && given < ARRAYSIZE(kFrankensteinPartItems);
	showLayerFromStart(kRewardLayer);
	BlockingSequence sequence(*this);
	sequence.presentedLayerFrames(kRewardLayer, unskippableFrameRange(0, 10, 75));
	// If the opening frames are cut short, the reward layer is hidden so it is not left on screen.
	if (!sequence.canRun()) {
		if (SceneLayerStack::LayerState *reward = _layerStack.activeLayer(kRewardLayer))
			reward->sprite.visible = false;
		return;
	}
	if (grant) {
		beginPrimarySpeechLineWithAnimationGroup(22, (uint8)(2 * given), 390, 190, 63, 63, 63, 3);
		AnimationFrameRange handOver = unskippableFrameRange(13, 35, 75);
		// Plays sample 1 at frame event 24 of the hand-over.
		handOver.events.push_back(sampleFrameEvent(24, 1, 100, false));
		sequence.presentedLayerFrames(kRewardLayer, handOver);
	} else {
		beginPrimarySpeechLineWithAnimationGroup(102, 0, 390, 190, 63, 63, 63, 3);
		sequence.presentedLayerFrames(kRewardLayer, unskippableFrameRange(25, 35, 75));
	}
	if (SceneLayerStack::LayerState *reward = _layerStack.activeLayer(kRewardLayer))
		reward->sprite.visible = false;
	if (!sequence.canRun())
		return;
	if (!grant) {
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		return;
	}
	const uint8 part = kFrankensteinPartItems[given];
	// The guard keeps a repeated grant from adding a second copy when the item is already held.
	if (!hasInventoryItem(part))
		addInventoryItem(part);
	sequence.actorPose(kRewardPose, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	sequence.secondarySpeech(22, (uint8)(2 * given + 1));
	// The counters move on only when play goes on after the line.
	if (roomInterrupted(*this))
		return;
	// Both counters get the same value, and flag 232 blocks any further grant here.
	roomFlag(*this, kFlagPartsGiven) = given + 1;
	roomFlag(*this, kFlagPartsGivenCopy) = given + 1;
	roomFlag(*this, kFlagPartGivenHere) = 1;
}

// --- Actions -------------------------------------------------------------------------------------

bool Scene2110::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	// Action 301 only changes the room state; the actual move follows from that state.
	case 301:
		setRoomState(*this, 2102);
		return true;
	case 305:
		runTreasureGrantAction();
		return true;
	default:
		break;
	}
	// Each pair maps an action id to a remark; ids not listed make playRoomRemark decide the
	// result.
	static const RoomRemark kRemarks[] = {{302, 1}, {303, 2}, {304, 3}, {306, 4}, {307, 5}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

bool Scene2110::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Walk targets left of x = 258 are pulled to 258 before the row search. For example, a click
	// at x = 100 becomes 258.
	x = MAX(x, 258);
	return searchWalkableRows(*this, x, y);
}

AmbientAudioProfile Scene2110::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
