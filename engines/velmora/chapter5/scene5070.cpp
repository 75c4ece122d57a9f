/*
 * Runs room 5070, a mine station with a cap and a shovel to take. The cart is a layer in front of
 * the actor, appended by the constructor. On entry its layer arrival is paced by the speed table,
 * and then the actor walks to the stand point. Each state rebuild patches out whatever item is
 * taken. Once the cap has been remarked on (flag value 2), the rebuild copies name row 7 over the
 * cap hotspot's row and changes a verb record. The foreground draws the cart overlay either with
 * or without the cap.
 */
#include "chapter5/scene5070.h"

#include "chapter5/chapter5_state.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 5070;

const uint32 kCapGonePatch = 5;
const uint32 kShovelGonePatch = 6;
const uint32 kCapChunk = 7;
const uint32 kCapImages = 12;
const uint32 kShovelChunk = 8;
const uint32 kShovelImages = 13;
const int32 kShovelTakenFrame = 6;
const uint32 kCartChunk = 9;
const uint16 kCartImages = 48;
const uint32 kCartForegroundWithCap = 10;
const uint32 kCartForegroundWithoutCap = 11;
const uint32 kClipFrameMillis = 75;
const uint32 kCartStepBase = 125;
const uint8 kCartStopFrame = 35;
const uint8 kPaceLimit = 13;

const uint16 kFlagShovelTaken = 352;
const uint16 kFlagCap = 353; ///< 1 in its place, 2 remarked on, 0 taken
const uint8 kItemCap = 79;
const uint8 kItemShovel = 80;
const uint8 kShovelHotspot = 2;
const uint8 kCapHotspot = 6;
const uint8 kCapNameSource = 7;
const uint32 kItemNameRowBytes = 41;
const uint32 kCapVerbRecord = 52;

const int kCartX = 939, kCartY = 479;
const int kStandX = 739, kStandY = 470;
const uint16 kPickupSample = 1;
const uint8 kFullVolume = 100;
const uint8 kDripChannel = 1;
const uint16 kDripSample = 12;
const uint8 kDripVolume = 10;

/** The cart's pace, one value per step: the wait is 125 / (13 - value) ms. */
const uint8 kCartArrivalSpeedSteps[Scene5070::kCartSteps] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3,
                                                             4, 4, 4, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 8, 8, 8,
                                                             9, 9, 9, 9, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12};

/** Through the passage: the facing, and whether it takes that facing's steps of `kActorPathStepDeltaTableSet5A`. */
const RegionSlope kPassageRows[] = {{2, 1, 5, false}, {4, 5, 4, true}, {5, 6, 4, true}, {6, 7, 4, true}, {7, 8, 4, true},
                                    {5, 4, 2, true},  {6, 5, 2, true}, {7, 6, 2, true}, {8, 7, 2, true}};

ActionOverlaySpec pickupSpec(uint32 chunk, uint32 images) {
	ActionOverlaySpec spec(chunk, images, nullptr, 0, kClipFrameMillis);
	spec.repeatedFrame = 0;
	spec.skipsFinalRedraw = false;
	return spec;
}

} // namespace

uint32 scene5070CartWaitMillis(uint8 step) {
	// Steps past the end reuse the last value. Because every value is below 13, the divisor is
	// never zero.
	return kCartStepBase / (kPaceLimit - kCartArrivalSpeedSteps[MIN<uint8>(step, Scene5070::kCartSteps - 1)]);
}

Scene5070::Scene5070(VelmoraEngine *engine) : MineStation(engine, kRoom) {
	appendSceneLayer(kSceneStratumInFrontOfActor, kCartChunk, kCartImages, nullptr, 0, false, 0);
}

AmbientAudioProfile Scene5070::ambientAudioProfile() const {
	return createMineAmbientAudioProfile(11, 5, 50);
}

void Scene5070::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	applySceneStateToHotspotsAndPatches(255);
	_mineCartRumbleActive = false;
	setActiveActorPose(kStandX, kStandY, 5, 0);
}

bool Scene5070::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	uint8 &cap = roomFlag(*this, kFlagCap);
	// Any flag value above 2 is treated as 1, meaning the cap is in its place.
	if (cap > 2)
		cap = 1;
	RoomHotspotEdits edits(*this);
	if (roomFlag(*this, kFlagShovelTaken) || hasInventoryItem(kItemShovel)) {
		edits.patch(kShovelGonePatch);
		edits.remove(kShovelHotspot);
	}
	Common::Array<byte> names = _textStore.stageSmallRows();
	if (cap == 0 || hasInventoryItem(kItemCap)) {
		edits.patch(kCapGonePatch);
		edits.remove(kCapHotspot);
	} else if (cap == 2 && names.size() >= (kCapNameSource + 1) * kItemNameRowBytes) {
		memcpy(&names[kCapHotspot * kItemNameRowBytes], &names[kCapNameSource * kItemNameRowBytes], kItemNameRowBytes);
	}
	// The rebuild finishes with the edited copy of the names. The stored rows are not written.
	finishRoomStateRebuild(*this, names);
	// The verb change comes after the rebuild, which reloads the hotspot table.
	if (cap == 2)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(kCapVerbRecord, 0);
	return true;
}

void Scene5070::drawCustomForegroundComposite(int actorX, int actorY) {
	const SceneLayerStack::LayerState *cart = _layerStack.activeLayer(kCartLayer);
	// The cart overlay belongs only to a visible cart layer.
	if (!cart || !cart->sprite.visible)
		return;
	const bool capGone = roomFlag(*this, kFlagCap) == 0 || hasInventoryItem(kItemCap);
	drawArenaBlockList(*this, capGone ? kCartForegroundWithoutCap : kCartForegroundWithCap,
	                   _surfaces.sceneFramebuffer);
}

void Scene5070::advanceCustomGameplayLoop(uint32 elapsedMs) {
	ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
	keepCartRumbling();
}

bool Scene5070::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Targets in the band from 231 to 391 are moved to its nearer edge: up to 310 goes to 230, and
	// from 311 goes to 392.
	if (x >= 231 && x <= 310)
		x = 230;
	else if (x >= 311 && x <= 391)
		x = 392;
	// The floor is looked up only for targets at y 479 or above the screen bottom; lower targets
	// keep their y.
	if (y <= 479)
		scanStationFloorColumn(*this, x, y);
	return true;
}

bool Scene5070::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	return applyRegionSlope(*this, kPassageRows, ARRAYSIZE(kPassageRows), kActorPathStepDeltaTableSet5A, currentRegion,
	                        nextRegion, requestedFacing, restoreStepDeltas);
}

void Scene5070::runCustomEntrySequence() {
	setActiveActorPose(kCartX, kCartY, 4, 0);
	runMineCartEntryClip();
	if (!roomInterrupted(*this))
		walkActiveActorTo(kStandX, kStandY, 5, 0, false);
}

void Scene5070::runMineCartEntryClip() {
	// The drip cue starts only when the cart chunk exists.
	if (_resources.chunkTable.isValidChunk(kCartChunk))
		ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
	runLayerCartArrival({kCartLayer, kCartChunk, kCartArrivalSpeedSteps, kCartSteps, kCartStepBase, kCartStopFrame,
	                     true});
}

bool Scene5070::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		rideBackInSequence(kCartX, kCartY);
		return true;
	case 302:
		runShovelPickup();
		return true;
	case 303:
	case 304:
	case 305:
		beginSecondarySpeechLine(actionId - 303, 0);
		return true;
	case 306:
		runAviatorCapPickup();
		return true;
	case 307:
		// The remark about the cap is made only while it is in its place. Setting the flag to 2
		// and rebuilding with code 1 brings in the name copy and the verb change.
		if (roomFlag(*this, kFlagCap) != 1)
			return true;
		beginSecondarySpeechLine(3, 0);
		if (roomInterrupted(*this))
			return true;
		roomFlag(*this, kFlagCap) = 2;
		applySceneStateToHotspotsAndPatches(1);
		return true;
	default:
		return false;
	}
}

void Scene5070::runShovelPickup() {
	if (roomFlag(*this, kFlagShovelTaken) || hasInventoryItem(kItemShovel)) {
		beginSecondarySpeechLine(0, 0);
		return;
	}
	ActionOverlaySpec spec = pickupSpec(kShovelChunk, kShovelImages);
	// At frame 6 the clip itself sets the shovel flag and reapplies scene state 0, so the shovel
	// vanishes in mid-clip.
	spec.frameEvents.push_back(commitByteFrameEvent(kShovelTakenFrame, &roomFlag(*this, kFlagShovelTaken), 1));
	spec.frameEvents.push_back(sceneStateFrameEvent(kShovelTakenFrame, 0));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec);
	const bool commits = sequence.canFinalize();
	if (commits)
		addInventoryItem(kItemShovel);
	sequence.sound(kPickupSample, kFullVolume);
	// If the flag is still zero after the clip, the frame-6 events did not take effect. It is then
	// set here when the sequence commits, and the patch is applied either way.
	if (roomFlag(*this, kFlagShovelTaken) == 0) {
		if (commits)
			roomFlag(*this, kFlagShovelTaken) = 1;
		sequence.framebufferPatch(0);
	}
}

void Scene5070::runAviatorCapPickup() {
	// With the cap already taken, speaker 3's line is said instead.
	if (roomFlag(*this, kFlagCap) == 0 || hasInventoryItem(kItemCap)) {
		beginSecondarySpeechLine(3, 0);
		return;
	}
	BlockingSequence sequence(*this);
	sequence.actorReplacement(pickupSpec(kCapChunk, kCapImages));
	const bool commits = sequence.canFinalize();
	// The item is added before the sound and the flag cleared after it, both depending on the same
	// canFinalize result.
	if (commits)
		addInventoryItem(kItemCap);
	sequence.sound(kPickupSample, kFullVolume);
	if (commits)
		roomFlag(*this, kFlagCap) = 0;
	sequence.framebufferPatch(1);
	// Redraws and presents the whole composite, so the cart foreground switches to its version
	// without the cap.
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

} // namespace Velmora
