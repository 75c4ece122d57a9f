/*
 * Runs room 5020: the mine cart's slowing arrival, the walk from the cart to the standing spot, a
 * wooden plank that can be taken once, and the room's actions. The constructor adds the arrival
 * layer, and runCustomEntrySequence plays that layer through runMineCartArrival before walking the
 * actor, unless the room was interrupted. Taking the plank and the remark action first write room
 * flags and then call applySceneStateToHotspotsAndPatches. Its custom hook rebuilds hotspots and
 * item names from those flags and the inventory, so the flags must be set before that call. The
 * foreground, walk-target and route hooks shape how the actor is drawn and how it walks.
 */
#include "chapter5/scene5020.h"

#include "chapter5/chapter5_state.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 5020;

const uint32 kLowForegroundChunk = 5;   ///< regions 1 and 2
const uint32 kMiddleForegroundChunk = 6; ///< regions 3 and 4 above y 373
const uint32 kNearForegroundChunk = 7;   ///< regions 3 and 4 from y 373, regions 5 to 8
const int kNearForegroundY = 373;
const uint32 kPlankPatchChunk = 8;
const uint32 kArrivalChunk = 9;
const uint16 kArrivalImages = 56;
const uint32 kPickupChunk = 10;
const uint32 kPickupFrames = 13;
const uint32 kPickupFrameMillis = 75;

const uint16 kFlagRemark307 = 334;
const uint16 kFlagPlankTaken = 335;
const uint8 kItemPlank = 71;
const uint8 kPlankHotspot = 4;
const uint8 kRenamedHotspot = 7;
const uint8 kNameSourceHotspot = 8;
const uint32 kItemNameRowBytes = 41;
const uint32 kRemarkVerbRecord = 60;

const int kCartX = 840, kCartY = 390;
const int kStandX = 637, kStandY = 364;
const uint8 kFacing = 4;
const int kMinTargetX = 80;

const uint8 kStopStep = 50;
const uint8 kDripChannel = 1;
const uint16 kDripSample = 12;
const uint8 kDripVolume = 10;

// With the table's paces of 1 to 12 the divisor runs from 12 down to 1. Pace 1 waits 75 / 12 = 6
// ms (integer division) and pace 12 waits the full 75 ms, so the cart slows as the steps go on.
const uint32 kArrivalStepBase = 75;
const uint8 kArrivalPaceLimit = 13;
/** The pace of the cart's arrival, one value per step: the wait is 75 / (13 - value) ms. */
const uint8 kStation5020ArrivalSpeedTable[Scene5020::kArrivalSteps] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6,
    6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12};

// Each row pairs two neighbouring regions of the chain 4 to 8, once in each direction, together
// with the value and flag that applyRegionSlope reads.
const RegionSlope kSlopeRows[] = {{4, 5, 4, true}, {5, 6, 4, true}, {6, 7, 4, true}, {7, 8, 4, true},
                                  {8, 7, 1, true}, {7, 6, 1, true}, {6, 5, 1, true}, {5, 4, 1, true}};

} // namespace

// The step is clamped to the last table index. Step 0 gives pace 1 and 75 / 12 = 6 ms; step 200
// reads index 54, pace 12, and 75 / 1 = 75 ms. No table value reaches 13, so the divisor is never
// zero.
uint32 scene5020ArrivalWaitMillis(uint8 step) {
	const uint8 pace = kStation5020ArrivalSpeedTable[MIN<uint8>(step, Scene5020::kArrivalSteps - 1)];
	return kArrivalStepBase / (kArrivalPaceLimit - pace);
}

Scene5020::Scene5020(VelmoraEngine *engine) : MineStation(engine, kRoom) {
	// The cart-arrival chunk goes on a layer drawn in front of the actor, with its 56 images and
	// no frame map.
	appendSceneLayer(kSceneStratumInFrontOfActor, kArrivalChunk, kArrivalImages, nullptr, 0, false, 0);
}

AmbientAudioProfile Scene5020::ambientAudioProfile() const {
	return createMineAmbientAudioProfile(11, 5, 50);
}

void Scene5020::initializeCustomPreviewState() {
	// The preview puts the actor at the cart's position, facing 4.
	initializeDefaultPreviewState();
	setActiveActorPose(kCartX, kCartY, kFacing, 0);
}

bool Scene5020::plankGone() const {
	// The plank counts as gone when the room flag is set or the item is held. Once taken it stays
	// gone even if the item later leaves the inventory.
	return _engine->gameplayState().sceneFlags[kFlagPlankTaken] != 0 || hasInventoryItem(kItemPlank);
}

void Scene5020::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	// Examples: region 3 at y 300 uses the middle chunk, region 3 at y 400 the near chunk, region
	// 6 the near chunk at any y. Region 0 or 9 returns without drawing anything.
	uint32 chunk;
	if (region == 1 || region == 2)
		chunk = kLowForegroundChunk;
	else if ((region == 3 || region == 4) && actorY < kNearForegroundY)
		chunk = kMiddleForegroundChunk;
	else if (region >= 3 && region <= 8)
		chunk = kNearForegroundChunk;
	else
		return;
	drawArenaBlockList(*this, chunk, _surfaces.sceneFramebuffer);
}

void Scene5020::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Each tick only keeps the drip cue running on its channel.
	ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
}

bool Scene5020::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// When the rebuild cannot begin, this returns true with nothing changed.
	if (!beginRoomStateRebuild(*this))
		return true;
	const bool remarked = roomFlag(*this, kFlagRemark307) != 0;
	Common::Array<byte> names = _textStore.stageSmallRows();
	// After the remark, name row 8 (bytes 328 to 368) is copied over row 7 (from byte 287). The
	// size check needs at least 9 rows of 41 bytes, that is 369 bytes, so a short buffer is left
	// as it is.
	if (remarked && names.size() >= (kNameSourceHotspot + 1) * kItemNameRowBytes)
		memcpy(&names[kRenamedHotspot * kItemNameRowBytes], &names[kNameSourceHotspot * kItemNameRowBytes],
		       kItemNameRowBytes);
	if (plankGone()) {
		RoomHotspotEdits edits(*this);
		edits.patch(kPlankPatchChunk);
		edits.remove(kPlankHotspot);
	}
	finishRoomStateRebuild(*this, names);
	// The verb record's movement mode is set only after the remark, and only after the rebuild has
	// been finished.
	if (remarked)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(kRemarkVerbRecord, 0);
	return true;
}

void Scene5020::runCustomEntrySequence() {
	// The arrival blocks. The actor walks from the cart only if nothing interrupted the room
	// during it.
	runMineCartArrival();
	if (!roomInterrupted(*this))
		runEntryPath(kCartX, kCartY, kFacing, kStandX, kStandY);
}

void Scene5020::runMineCartArrival() {
	// Passes the pace table, its 55 steps, the 75 ms base and stop step 50 to the shared arrival
	// routine. The redraw and present afterwards show the settled frame.
	runLayerCartArrival({kArrivalLayer, kArrivalChunk, kStation5020ArrivalSpeedTable, kArrivalSteps, kArrivalStepBase,
	                     kStopStep, false});
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

bool Scene5020::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		rideBackToHub(kCartX, kCartY);
		return true;
	case 302:
		runPickupWoodenPlank();
		return true;
	case 303:
	case 304:
	case 305:
	case 306:
		beginSecondarySpeechLine(actionId - 303, 0);
		return true;
	case 307:
		// The flag picks the variant: 0 the first time, 1 afterwards. The flag is set only when
		// the line was not interrupted, and the rebuild then renames the hotspot.
		beginSecondarySpeechLine(4, roomFlag(*this, kFlagRemark307));
		if (roomInterrupted(*this))
			return true;
		roomFlag(*this, kFlagRemark307) = 1;
		applySceneStateToHotspotsAndPatches(0);
		return true;
	case 308:
		beginSecondarySpeechLine(5, 0);
		return true;
	default:
		// Unknown ids return false so the caller can handle them.
		return false;
	}
}

void Scene5020::runPickupWoodenPlank() {
	if (plankGone()) {
		beginSecondarySpeechLine(0, 0);
		return;
	}
	// The pickup overlay runs 13 frames at 75 ms each in place of the actor.
	ActionOverlaySpec spec(kPickupChunk, kPickupFrames, nullptr, 0, kPickupFrameMillis);
	spec.repeatedFrame = 0;
	runActorReplacement(spec);
	if (roomInterrupted(*this))
		return;
	addInventoryItem(kItemPlank);
	playPickupSound();
	roomFlag(*this, kFlagPlankTaken) = 1;
	applySceneStateToHotspotsAndPatches(1);
}

bool Scene5020::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Targets left of x 80 are pulled to 80; a click at x 30 becomes 80. The floor scan then sets
	// y for that column.
	x = MAX(x, kMinTargetX);
	scanStationFloorColumn(*this, x, y);
	return true;
}

bool Scene5020::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Route segments take their facing and step deltas from the shared slope rows and delta table
	// set.
	return applyRegionSlope(*this, kSlopeRows, ARRAYSIZE(kSlopeRows), kActorPathStepDeltaTableSet5A, currentRegion,
	                        nextRegion, requestedFacing, restoreStepDeltas);
}

} // namespace Velmora
