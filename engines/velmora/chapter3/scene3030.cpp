/*
 * Runs room 3030, which has a wheel layer, a machine layer and a lever layer. With the machine
 * part in inventory, a timed lever-and-machine sequence sets the chapter's machine and windmill
 * flags and swaps the part for the result item. While that sequence runs, _machineSequenceActive
 * makes the composite draw the wheel and the top layers in place of the actor. Arrival in state
 * kState3030 and the departure to room 3020's arrival state both play delta clips over a composite
 * held in a work buffer. Each hotspot rebuild swaps the machine item numbers in the palette mask
 * according to the machine flag.
 */
#include "chapter3/scene3030.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/windmill_layer.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 3030;

// The layer ids follow the order of the appendSceneLayer calls in the constructor.
enum Layer : uint32 { kWheelLayer = 0, kMachineLayer = 1, kLeverLayer = 2 };
const uint8 kWheelFrames = 12;
const uint32 kWheelFrameMillis = 150;
// The table has 27 entries, one for each lever step from 0 to 26. Each entry selects one of the
// lever layer's 12 images.
const uint8 kLeverFrameMap[] = {10, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const uint32 kForegroundChunk = 5;
const uint32 kIdleMachinePatch = 7;
const uint32 kRunningMachinePatch = 8;
const uint8 kMachineItem = 2;
const uint8 kMachinePartItem = 7;
const uint8 kRunningMachineItem = 3;

const uint32 kDepartureClipChunk = 11;
const uint32 kDepartureClipFrames = 21;
const uint32 kArrivalClipChunk = 12;
const uint32 kArrivalClipFrames = 32;
const uint32 kClipFrameMillis = 75;

const int kPoseX = 272, kPoseY = 394;
const uint8 kPoseFacing = 2;
const uint8 kStairsRegion = 4;
const uint8 kStairsMaxDrawOrder = 3;
const int kStairsFacing = 1;

const uint8 kWheelSample = 14;
const uint8 kWheelVolume = 30;
const uint16 kMachineStartSample = 29;
const uint16 kMachineDoneSample = 1;
const uint8 kEffectVolume = 100;

const uint32 kStepMillis = 75;
// The lever holds at step 15 (kLeverHoldStep + 1) until the machine reaches step 5, then runs on
// to step 26.
const uint8 kLeverHoldStep = 14;
const uint8 kLeverLastStep = 25;
const uint8 kMachineLastStep = 24;
const uint8 kWindmillStartStep = 5;

const uint16 kRefusalRemark = 4;
const uint16 kMachineRemark = 11;

const RoomRemark kRemarks[] = {
	{302, 1}, {303, 2}, {304, 3}, {307, 6}, {308, 7}, {309, 8}, {310, 9}, {311, 10},
};

} // namespace

// The machine layer has 25 images, which covers machine steps 0 to 24.
Scene3030::Scene3030(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 6, kWheelFrames, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumTop, 9, 25, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumTop, 10, 12, kLeverFrameMap, sizeof(kLeverFrameMap), false, 0);
	_layerTrackIndex = WindmillLayer::appendTrack(*this, kWheelLayer, kWheelFrames, kWheelFrameMillis);
}

Scene3030::~Scene3030() {}

AmbientAudioProfile Scene3030::ambientAudioProfile() const {
	return WindmillLayer::ambientProfile(*this, kRoom, kWheelSample, kWheelVolume);
}

void Scene3030::resetAnimationLayers() {
	_layerStack.resetActiveLayersToDefaults();
	WindmillLayer::resetTrack(*this, _layerTrackIndex, kWheelLayer, 0);
	// Clearing the sequence flag here lets a prepared loop draw the actor again.
	_machineSequenceActive = false;
}

void Scene3030::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	setActiveActorPose(kPoseX, kPoseY, kPoseFacing, 0);
}

void Scene3030::prepareCustomGameplayLoop() {
	resetAnimationLayers();
}

void Scene3030::advanceCustomGameplayLoop(uint32 elapsedMs) {
	WindmillLayer::followFlag(*this, _layerTrackIndex);
}

// The wheel is drawn while the windmill turns or while the machine sequence runs. During the
// sequence, the top stratum replaces the action overlay and the actors. Foreground chunk 5 is
// drawn last in every case.
void Scene3030::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	if (WindmillLayer::turns(*this) || _machineSequenceActive)
		drawSceneLayer(kWheelLayer);
	if (_machineSequenceActive) {
		drawLayerStack(kSceneStratumTop);
	} else {
		drawActionOverlayLayer();
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
		                                  -1);
	}
	drawArenaBlockList(*this, kForegroundChunk, _surfaces.sceneFramebuffer);
}

// Works only on entries 256 to 511 and does nothing if either mask is shorter than 512. Before
// activation, item 7 becomes item 2 in the working mask and the idle patch is drawn. After
// activation, the running patch is drawn, item 2 is cleared, and each entry that is item 7 in the
// loaded mask becomes item 3.
void Scene3030::promoteMachineHotspots() {
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	if (working.size() < 512 || loaded.size() < 512)
		return;
	if (roomFlag(*this, Chapter3::kFlagMachineActivated) == 0) {
		for (uint32 i = 256; i < 512; i++)
			if (working[i] == kMachinePartItem)
				working[i] = kMachineItem;
		drawArenaBlockList(*this, kIdleMachinePatch, _surfaces.baseFramebuffer);
		return;
	}
	drawArenaBlockList(*this, kRunningMachinePatch, _surfaces.baseFramebuffer);
	for (uint32 i = 256; i < 512; i++) {
		if (working[i] == kMachineItem)
			working[i] = 0;
		if (loaded[i] == kMachinePartItem)
			working[i] = kRunningMachineItem;
	}
}

bool Scene3030::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Only code 0 and 0xFF rebuild the hotspots.
	if (code != 0 && code != 0xFF)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	promoteMachineHotspots();
	finishRoomStateRebuild(*this);
	return true;
}

bool Scene3030::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Facing 1 is forced only in region 4, and only when the route's draw order is 3 or lower.
	if (currentRegion != kStairsRegion || state.drawOrder > kStairsMaxDrawOrder)
		return false;
	requestedFacing = kStairsFacing;
	return true;
}

// In state kState3030 the 32-frame arrival clip plays, and the actor is not drawn into the held
// composite.
void Scene3030::runCustomEntrySequence() {
	if (currentRoomState(*this) != Chapter3::kState3030) {
		PlayableScene::runCustomEntrySequence();
		return;
	}
	setActiveActorPose(kPoseX, kPoseY, kPoseFacing, 0);
	runDeltaTransitionClip(kArrivalClipChunk, kArrivalClipFrames, kArrivalClipFrames - 1, false);
}

// The still image is built once: the base image, the actor if requested, then foreground chunk 5,
// all copied into work. Each frame starts again from that copy. If the chunk fails to load,
// nothing plays.
void Scene3030::runDeltaTransitionClip(uint32 chunk, uint32 frameCount, uint8 lastFrame, bool withActor) {
	Common::Array<byte> clip;
	if (!loadVariableChunk(chunk, clip))
		return;
	Common::Array<byte> work;
	copyBaseFramebufferToSceneFramebuffer();
	if (withActor)
		drawActiveAndSecondaryActorFrames(true, _activeActorFacing, _activeActorCel, _activeActorX, _activeActorY,
		                                  false, 0, 0, 0, 0, -1);
	drawArenaBlockList(*this, kForegroundChunk, _surfaces.sceneFramebuffer);
	WindmillLayer::copyCompositeTo(*this, work);
	auto draw = [&](uint8 frame) { drawDeltaTransitionFrame(clip, frameCount, frame, work); };
	WindmillLayer::FrameRenderer<decltype(draw)> renderer(draw);
	playTransitionFrames(renderer, 0, lastFrame, kClipFrameMillis, kTransitionFrameEveryFrame, true);
}

void Scene3030::drawDeltaTransitionFrame(const Common::Array<byte> &clip, uint32 frameCount, uint8 frame,
                                         Common::Array<byte> &work) {
	WindmillLayer::copyCompositeFrom(*this, work);
	if (WindmillLayer::turns(*this))
		drawSceneLayer(kWheelLayer);
	drawClipFrameDeltaFromResource(clip, 0, clip.size(), frameCount, frame);
	WindmillLayer::applyClipFrame(clip, frameCount, frame, work);
}

bool Scene3030::dispatchCustomSceneAction(uint16 actionId) {
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 301:
		// The composite is presented first, so the clip starts from what is on screen. The state
		// change is made only if the 21 frames ran without interruption.
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, false);
		runDeltaTransitionClip(kDepartureClipChunk, kDepartureClipFrames, kDepartureClipFrames - 1, true);
		if (!roomInterrupted(*this))
			setRoomState(*this, Chapter3::kState3020Arrival);
		return true;
	case 305:
		// Variant 1 is used once the windmill turns, variant 0 before.
		beginSecondarySpeechLine(kRefusalRemark, WindmillLayer::turns(*this) ? 1 : 0);
		return true;
	case 312:
		runMachineActivationSequence();
		return true;
	default:
		return false;
	}
}

// Three things stop the sequence: the machine is already activated (refusal variant 1), the part
// is not held (variant 0), or the intro remark was interrupted.
void Scene3030::runMachineActivationSequence() {
	if (roomFlag(*this, Chapter3::kFlagMachineActivated) != 0) {
		beginSecondarySpeechLine(kRefusalRemark, 1);
		return;
	}
	if (!hasInventoryItem(Chapter3::kItemMachinePart)) {
		beginSecondarySpeechLine(kRefusalRemark, 0);
		return;
	}
	beginSecondarySpeechLine(kMachineRemark, 0);
	if (roomInterrupted(*this))
		return;
	_machineSequenceActive = true;
	// Each sequence layer that exists starts at frame 0.
	for (uint32 layer : {kMachineLayer, kLeverLayer})
		if (_layerStack.activeLayer(layer))
			_layerStack.setVisibleLayerFrame(layer, 0);

	uint8 leverStep = 0, machineStep = 0;
	bool machineRunning = false, windmillStarted = false, finished = false;
	while (!roomInterrupted(*this)) {
		// Trace, with steps 75 ms apart. On step 15 the lever reaches 15: the running patch is
		// drawn, sample 29 plays, and the machine starts at 1 on the same step. On step 19 the
		// machine reaches 5, which sets the flags. The lever held at 15 until then; it resumes on
		// step 20 and reaches 26 on step 30. The machine reaches 24 on step 38, which ends the
		// loop after about 2.85 s.
		if (leverStep <= kLeverLastStep && (leverStep <= kLeverHoldStep || windmillStarted)) {
			leverStep++;
			_layerStack.setLayerFrame(kLeverLayer, leverStep);
			if (leverStep == kLeverHoldStep + 1) {
				drawArenaBlockList(*this, kRunningMachinePatch, _surfaces.baseFramebuffer);
				playRoomSample(*this, kMachineStartSample, kEffectVolume);
				machineRunning = true;
			}
		}
		if (machineRunning && machineStep + 1 <= kMachineLastStep) {
			machineStep++;
			_layerStack.setLayerFrame(kMachineLayer, machineStep);
			if (machineStep == kWindmillStartStep) {
				roomFlag(*this, Chapter3::kFlagMachineActivated) = 1;
				roomFlag(*this, Chapter3::kFlagWindmillTurns) = 1;
				// The track follows the flag right away, and the wheel is advanced one frame
				// period on this same step.
				WindmillLayer::followFlag(*this, _layerTrackIndex);
				if (_layerStack.activeLayer(kWheelLayer))
					_animationTracks.advance(kWheelFrameMillis, _random);
				windmillStarted = true;
			}
		}
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, false);
		// A true return from the wait ends the loop with finished still false.
		if (waitSceneMillis(kStepMillis, false))
			break;
		if (leverStep > kLeverLastStep && machineStep >= kMachineLastStep) {
			finished = true;
			break;
		}
	}
	// After a quit or a loaded game the machine is left as it stood: the part
	// is not exchanged and nothing more is said.
	_machineSequenceActive = false;
	// The machine and lever layers are hidden whatever the outcome.
	for (uint32 layer : {kMachineLayer, kLeverLayer})
		if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
			state->sprite.visible = false;
	if (!finished || roomInterrupted(*this))
		return;
	// Code 0 reruns promoteMachineHotspots now that the flag is set, which switches the hotspots
	// to the running machine.
	applySceneStateToHotspotsAndPatches(0);
	removeInventoryItem(Chapter3::kItemMachinePart);
	addInventoryItem(Chapter3::kItemMachineResult);
	playRoomSample(*this, kMachineDoneSample, kEffectVolume);
	beginSecondarySpeechLine(kMachineRemark, 1);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, false);
}

} // namespace Velmora
