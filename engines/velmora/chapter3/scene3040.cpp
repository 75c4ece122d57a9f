/*
 * Runs room 3040. The walking actor is hidden, and layer 0 plays the player's idle, blink, talk
 * and action frames in place, with a looping machinery layer in front. Between sequences,
 * advanceForegroundActorLayer steps layer 0 every 150 ms. _sequenceActive stops that stepping
 * while a BlockingSequence drives the layer. The patch action commits kFlag3040PatchApplied at
 * frame 11, and the hotspot rebuild reads that flag.
 */
#include "chapter3/scene3040.h"

#include "chapter3/chapter3_state.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 3040;

enum Layer : uint32 { kPlayerLayer = 0, kMachineryLayer = 1 };
// Index 3 repeats image 1 and index 14 maps back to image 0, so the exit range 14 to 20 starts
// from image 0.
const uint8 kPlayerFrameMap[] = {0, 1, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 14, 15, 16, 17, 18, 19};
const uint8 kMachineryLastFrame = 7;
const uint32 kMachineryFrameMillis = 125;

const uint32 kIdlePeriodMillis = 150;
const uint8 kTalkFrameDraw = 4;   ///< talking frames 0..4
const uint8 kBlinkFrame = 4;
const uint32 kBlinkChance = 15;

const uint32 kPatchChunk = 7;
const uint8 kPatchedItem = 3;
const uint8 kPatchCode = 1;
const uint8 kPatchFrame = 11;
const uint16 kPatchSample = 1;
const uint8 kEffectVolume = 100;

const int kPoseX = 528, kPoseY = 313;
const uint8 kPoseFacing = 2;
const uint32 kStepMillis = 75;

const uint16 kSharedPatchAction = 89;

const RoomRemark kRemarks[] = {{301, 1}, {303, 2}, {304, 3}, {305, 4}};

// Every range built here runs at 75 ms a frame and waits after its last frame.
AnimationFrameRange playerRange(uint32 first, uint32 last) {
	AnimationFrameRange range;
	range.firstFrame = first;
	range.lastFrame = last;
	range.frameMillis = kStepMillis;
	range.waitsAfterLastFrame = true;
	return range;
}

} // namespace

Scene3040::Scene3040(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	_config.showsActiveActor = false;
	appendSceneLayer(kSceneStratumActorReplacement, 5, 20, kPlayerFrameMap, sizeof(kPlayerFrameMap), true, 0);
	appendSceneLayer(kSceneStratumInFrontOfActor, 6, 8, nullptr, 0, true, 0);
	// The machinery layer loops frames 0 to 7, one every 125 ms.
	_layerTrackIndex = appendLayerLoopTrack(*this, kMachineryLayer, kMachineryLastFrame, kMachineryFrameMillis);
}

Scene3040::~Scene3040() {}

AmbientAudioProfile Scene3040::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

uint8 Scene3040::playerFrame() const {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kPlayerLayer);
	return layer ? layer->sprite.frame : 0;
}

// Restarts idle timing with a 150 ms period, no blink and no sequence. The machinery frame is
// reset only when its loop track exists.
void Scene3040::resetLayersAndMembers() {
	_layerStack.resetActiveLayersToDefaults();
	restartLayerLoopTrack(*this, _layerTrackIndex);
	if (_layerTrackIndex >= 0)
		_layerStack.setVisibleLayerFrame(kMachineryLayer, 0);
	_idleElapsed = 0;
	_idlePeriod = kIdlePeriodMillis;
	_blinkShown = false;
	_sequenceActive = false;
}

void Scene3040::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetLayersAndMembers();
	setActiveActorPose(kPoseX, kPoseY, kPoseFacing, 0);
}

void Scene3040::prepareCustomGameplayLoop() {
	resetLayersAndMembers();
	rebuildWalkablePaletteMask();
}

// Skipped during sequences, while walking, or when the period is 0. Each whole period runs one
// step and leftover time carries over: 400 ms runs two steps and keeps 100 ms.
void Scene3040::advanceForegroundActorLayer(uint32 elapsedMs) {
	if (_sequenceActive || _activeActorWalking || _idlePeriod == 0)
		return;
	_idleElapsed += elapsedMs;
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kPlayerLayer);
	while (_idleElapsed >= _idlePeriod) {
		_idleElapsed -= _idlePeriod;
		const uint8 current = layer ? layer->sprite.frame : 0;
		// While speaking, a random frame from 0 to 4 that differs from the current one is drawn.
		// Otherwise a nonzero frame returns to 0. From frame 0, a blink to frame 4 starts with
		// chance 15 and lasts one period.
		if (_speech.secondaryTalking()) {
			uint8 next;
			do
				next = (uint8)_random.getRandomNumber(kTalkFrameDraw);
			while (next == current);
			_layerStack.setLayerFrame(kPlayerLayer, next);
			_blinkShown = false;
		} else if (current != 0) {
			_layerStack.setLayerFrame(kPlayerLayer, 0);
			_blinkShown = false;
		} else if (!_blinkShown && roomChance(*this, kBlinkChance)) {
			_layerStack.setLayerFrame(kPlayerLayer, kBlinkFrame);
			_blinkShown = true;
		}
	}
}

bool Scene3040::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Codes 0, 1 and 0xFF rebuild. Item 3 is passed to take as itself once patched and as 0
	// before. Chunk 7 is drawn only once patched.
	if (code > 1 && code != 0xFF)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	const bool patched = roomFlag(*this, Chapter3::kFlag3040PatchApplied) != 0;
	RoomHotspotEdits edits(*this);
	edits.take(kPatchedItem, patched ? kPatchedItem : 0);
	if (patched)
		edits.patch(kPatchChunk);
	finishRoomStateRebuild(*this);
	return true;
}

void Scene3040::runCustomEntrySequence() {
	if (currentRoomState(*this) != Chapter3::kState3040) {
		PlayableScene::runCustomEntrySequence();
		return;
	}
	runEntryPath(kPoseX, kPoseY, kPoseFacing, kPoseX, kPoseY);
	resetLayersAndMembers();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, false);
	// The first-visit flag is set only if the remark was not interrupted, so an interrupted remark
	// plays again on the next entry.
	if (roomInterrupted(*this) || roomFlag(*this, Chapter3::kFlag3040EntryRemark) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		roomFlag(*this, Chapter3::kFlag3040EntryRemark) = 1;
}

bool Scene3040::dispatchCustomSceneAction(uint16 actionId) {
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 302:
		runExitToScene3010();
		return true;
	case kSharedPatchAction:
	case 306:
		runInventoryPatchAction();
		return true;
	default:
		return false;
	}
}

void Scene3040::runExitToScene3010() {
	BlockingSequence sequence(*this);
	if (sequence.canFinalize())
		_sequenceActive = true;
	// Frames 14 to 20 play first; room 3010's right entry is set only if the sequence can still
	// finalize.
	sequence.layerFrames(kPlayerLayer, playerRange(14, 20));
	if (!sequence.canFinalize())
		return;
	_sequenceActive = false;
	setRoomState(*this, Chapter3::kState3010FromRight);
}

void Scene3040::runInventoryPatchAction() {
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(1, 5);
	if (sequence.canFinalize())
		_sequenceActive = true;
	AnimationFrameRange range = playerRange(4, 14);
	// At frame 11 the flag byte is set and a code 1 state event fires, so the hotspots and the
	// patch change mid-animation.
	range.events.push_back(commitByteFrameEvent(kPatchFrame, &roomFlag(*this, Chapter3::kFlag3040PatchApplied), 1));
	range.events.push_back(sceneStateFrameEvent(kPatchFrame, kPatchCode));
	sequence.layerFrames(kPlayerLayer, range);
	// After a quit or a loaded game the item stays where it was.
	if (!sequence.canFinalize())
		return;
	_sequenceActive = false;
	// The held item is removed, or the clicked panel item when nothing is held; when both are 0,
	// nothing is removed.
	const uint8 used = heldItem() != 0 ? heldItem() : clickedPanelItem();
	if (used != 0)
		removeInventoryItem(used);
	roomFlag(*this, Chapter3::kFlag3040PatchApplied) = 1;
	sequence.framebufferPatch(kPatchCode).sound(kPatchSample, kEffectVolume);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, false);
}

} // namespace Velmora
