/*
 * Runs room 5060, the station of the first ride. Entry fades in at the cart, plays the cart clip
 * with the rumble on until frame 60, where the stop sound and a rumble-off hook fire, and then
 * walks to the stand point. The rock pickup and the gas filling each run as a BlockingSequence.
 * They change flags and inventory only when the sequence can finalize or is still running. Each
 * state rebuild makes the walkable mask again from the region table with regions 3-7 cleared. The
 * passage rows give the facing and step set for moving between those regions.
 */
#include "chapter5/scene5060.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 5060;

const uint32 kCartChunk = 5;
const uint32 kCartImages = 99;
const uint32 kCartFrameMillis = 40;
const int32 kCartStopFrame = 60;
const uint32 kGasChunk = 6;
const uint32 kGasImages = 26;
const uint32 kRockChunk = 7;
const uint32 kRockImages = 14;
const uint32 kRockPatchChunk = 8;
const int32 kRockPatchFrame = 6;
const uint32 kClipFrameMillis = 75;

const uint16 kFlagArrivalRemark = 349;
const uint16 kFlagGasRemark = 350;
const uint16 kFlagRockTaken = 351;
const uint8 kItemEmpty = 28;
const uint8 kItemFilled = 77;
const uint8 kItemRock = 78;
const uint8 kRockHotspot = 4;
const uint8 kFirstPassageRegion = 3, kLastPassageRegion = 7;
const uint32 kFarDepthThreshold = 2;
const uint8 kNearRegion = 6;

const int kCartX = 729, kCartY = 411;
const int kStandX = 510, kStandY = 380;
const uint16 kRumbleSample = 24;
const uint16 kStopSample = 22;
const uint16 kPickupSample = 1;
const uint8 kFullVolume = 100;
const uint8 kDripChannel = 1;
const uint16 kDripSample = 27;
const uint8 kDripVolume = 2;

/** The gas action: bending down, filling, the line (the talking frames are steps 6-9), standing up. */
const uint8 kGasActionFrames[47] = {0,  0,  1,  2,  3,  4,  4,  5,  6,  7,  25, 24, 23, 22, 21, 19,
                                    18, 8,  9,  10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16,
                                    17, 17, 18, 19, 20, 21, 22, 23, 24, 25, 4,  3,  2,  1,  0};
// The filling overlay runs steps 1 to 6, with the line starting at step 5. The second overlay
// resumes at step 10, skipping steps 7-9 of the frame table.
const uint32 kGasFirstStep = 1;
const uint32 kGasLineStepLimit = 6;
const int32 kGasLineFrame = 5;
const uint32 kGasSecondStep = 10;

/** The passage up (facing 0) and down (facing 3), with the steps of `kActorPathStepDeltaTableSet87`. */
const RegionSlope kPassageRows[] = {{3, 4, 0, true}, {4, 5, 0, true}, {5, 6, 0, true}, {6, 7, 0, true},
                                    {7, 8, 0, true}, {7, 6, 3, true}, {6, 5, 3, true}, {5, 4, 3, true},
                                    {4, 3, 3, true}, {3, 1, 3, true}};

// Builds an overlay over the gas frame table that runs from startFrame to endFrame, with the final
// redraw kept.
ActionOverlaySpec gasSpec(uint32 startFrame, uint32 endFrame) {
	ActionOverlaySpec spec(kGasChunk, kGasImages, kGasActionFrames, sizeof(kGasActionFrames), kClipFrameMillis);
	spec.skipsFinalRedraw = false;
	spec.startFrame = startFrame;
	spec.endFrame = endFrame;
	return spec;
}

} // namespace

Scene5060::Scene5060(VelmoraEngine *engine) : MineStation(engine, kRoom) {}

AmbientAudioProfile Scene5060::ambientAudioProfile() const {
	return createMineAmbientAudioProfile(11, 5, 50);
}

void Scene5060::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	// Code 255 applies every part of the room state before the actor is posed.
	applySceneStateToHotspotsAndPatches(255);
	setActiveActorPose(kStandX, kStandY, 4, 0);
}

bool Scene5060::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	// The rock counts as gone once its flag is set or the item is carried. In that case the rock
	// is patched out and its hotspot removed on code 1 or code 255.
	if ((code == 1 || code == 255) && (roomFlag(*this, kFlagRockTaken) || hasInventoryItem(kItemRock))) {
		RoomHotspotEdits edits(*this);
		edits.patch(kRockPatchChunk);
		edits.remove(kRockHotspot);
	}
	// The mask is rebuilt on every code, whatever the rock's state. This keeps passage regions 3-7
	// out of walk targets.
	Common::Array<byte> &walkable = _surfaces.walkableMask;
	walkable = _surfaces.regionTable;
	for (byte &region : walkable)
		if (region >= kFirstPassageRegion && region <= kLastPassageRegion)
			region = 0;
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	return true;
}

// Sets depth threshold 2 according to the draw order. Below region 6 it is 0, otherwise 999, so
// the near part of the passage changes what is drawn in front of the actor.
void Scene5060::prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) {
	Common::Array<uint16> &thresholds = _surfaces.workingDepthThresholds;
	if (thresholds.size() > kFarDepthThreshold)
		thresholds[kFarDepthThreshold] = drawOrder < kNearRegion ? 0 : 999;
}

void Scene5060::advanceCustomGameplayLoop(uint32 elapsedMs) {
	ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
	keepCartRumbling();
}

bool Scene5060::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Walk targets are bounded by the actor's current region: regions up to 2 keep x within
	// 139-450, and higher regions keep x from 212 upward with an upper cap.
	if (_activeActorRegion <= 2)
		x = CLIP(x, 139, 450);
	else
		x = x < 212 ? 212 : x > 1022 ? 1023 : x;
	scanStationFloorColumn(*this, x, y);
	return true;
}

bool Scene5060::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	return applyRegionSlope(*this, kPassageRows, ARRAYSIZE(kPassageRows), kActorPathStepDeltaTableSet87, currentRegion,
	                        nextRegion, requestedFacing, restoreStepDeltas);
}

void Scene5060::runCustomEntrySequence() {
	setActiveActorPose(kCartX, kCartY, 4, 0);
	drawPlayableComposite();
	// A true result from the fade ends the entry before any sound or clip.
	if (fadePaletteFromBlack())
		return;
	ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
	_mineCartRumbleActive = true;
	// The rumble sample is started once here. While the flag is set, keepCartRumbling in the
	// gameplay loop keeps it going.
	playRoomSample(*this, kRumbleSample, kFullVolume);
	runMineCartEntryClip();
	_mineCartRumbleActive = false;
	walkActiveActorTo(kStandX, kStandY, 4, 0, false);
	sayArrivalRemarkOnce(kFlagArrivalRemark);
}

void Scene5060::runMineCartEntryClip() {
	ActionOverlaySpec spec(kCartChunk, kCartImages, nullptr, 0, kCartFrameMillis);
	spec.startFrame = 1;
	spec.skipsFinalRedraw = false;
	// Both events fire on frame 60, so the stop sound and the end of the rumble coincide.
	spec.frameEvents.push_back(sampleFrameEvent(kCartStopFrame, kStopSample, kFullVolume, false));
	spec.frameEvents.push_back(hookFrameEvent(kCartStopFrame, kRumbleOffHook));
	runActorReplacement(spec);
}

bool Scene5060::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		rideBackToHub(kCartX, kCartY);
		return true;
	case 302:
		beginSecondarySpeechLine(1, 0);
		// The gas remark flag is set only after an uninterrupted line, so an interrupted remark is
		// said again.
		if (!roomInterrupted(*this))
			roomFlag(*this, kFlagGasRemark) = 1;
		return true;
	case 303:
		runRockPickup();
		return true;
	case 304:
		beginSecondarySpeechLine(2, 0);
		return true;
	case 305:
		runGasInventoryAction();
		return true;
	case 306:
	case 307:
		beginSecondarySpeechLine(actionId - 302, 0);
		return true;
	default:
		return false;
	}
}

void Scene5060::runRockPickup() {
	// If the rock is already taken, the pickup is replaced by speaker 2's line.
	if (roomFlag(*this, kFlagRockTaken) || hasInventoryItem(kItemRock)) {
		beginSecondarySpeechLine(2, 0);
		return;
	}
	ActionOverlaySpec spec(kRockChunk, kRockImages, nullptr, 0, kClipFrameMillis);
	spec.repeatedFrame = 0;
	spec.startFrame = 1;
	spec.skipsFinalRedraw = false;
	// The block list at frame 6 draws the rock's removal during the clip itself.
	spec.frameEvents.push_back(blockListFrameEvent(kRockPatchFrame, kRockPatchChunk));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec);
	const bool commits = sequence.canFinalize();
	// The flag is set before the framebuffer patch and the item after it, and both depend on the
	// same canFinalize result.
	if (commits)
		roomFlag(*this, kFlagRockTaken) = 1;
	sequence.framebufferPatch(1);
	if (commits)
		addInventoryItem(kItemRock);
	sequence.sound(kPickupSample, kFullVolume);
}

void Scene5060::runGasInventoryAction() {
	// The first use of the gas outlet is preceded by the gas remark. An interruption there aborts
	// the action before any item is checked.
	if (roomFlag(*this, kFlagGasRemark) == 0) {
		beginSecondarySpeechLine(1, 0);
		if (roomInterrupted(*this))
			return;
		roomFlag(*this, kFlagGasRemark) = 1;
	}
	const uint8 used = actionInventoryItem();
	if (used == kItemFilled) {
		beginSecondarySpeechLine(4, 0);
		return;
	}
	// Filling needs empty hands or item 28 in hand, together with item 28 in the inventory. Any
	// other item, or a missing item 28, gets speaker 5's line.
	if ((used != 0 && used != kItemEmpty) || !hasInventoryItem(kItemEmpty)) {
		beginSecondarySpeechLine(5, 0);
		return;
	}
	ActionOverlaySpec filling = gasSpec(kGasFirstStep, kGasLineStepLimit);
	filling.frameEvents.push_back(primarySpeechFrameEvent(kGasLineFrame, 3, 0, 340, 202, 63, 63, 63));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(filling);
	sequence.actorReplacement(gasSpec(kGasSecondStep, 0));
	sequence.refresh();
	// The item is swapped only if both overlays ran through. The pickup sound follows the swap.
	if (!sequence.running() || roomInterrupted(*this))
		return;
	removeInventoryItem(kItemEmpty);
	addInventoryItem(kItemFilled);
	sequence.sound(kPickupSample, kFullVolume);
}

} // namespace Velmora
