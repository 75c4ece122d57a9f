/*
 * Runs a small room with a one-time entry remark, a pickup of item 19 and a door back to state
 * 7072. Actions 301 and 307 go to the way-back and pickup handlers, and any other id is looked up
 * in the remark table. Flag 396 records whether the item still lies in the room. The pickup's
 * state code and a full rebuild (code 255) both read that flag to patch the emptied spot and remap
 * its hotspot, and each rebuild that runs then trims the walkable mask.
 */
#include "chapter7/scene7080.h"

#include "chapter7/chapter7_rooms.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 7080;
const SceneActorPose kPose{475, 258, 2};

const uint16 kFlagFirstVisitRemark = 395;
const uint16 kFlagItemInRoom = 396;
const uint8 kItem = 19;
const uint8 kHotspotItem = 6;
const uint8 kHotspotItemAfterPickup = 4;
const uint8 kWalkableRegion = 1;

const uint32 kForegroundChunk = 5;
const uint32 kWayBackChunk = 6;
const uint32 kPickupChunk = 7;
const uint32 kEmptiedSpotChunk = 8;
// Thirteen steps over the eleven images of chunk 7. Image 0 opens and closes the reach, and image
// 3 is held for two steps.
const uint8 kPickupFrames[] = {0, 6, 7, 8, 9, 10, 1, 2, 3, 3, 4, 5, 0};
const int32 kPickupTakenStep = 3;
const uint8 kSceneStatePickup = 1;

const uint16 kWayBackState = 7072;
const uint16 kEntrySample = 4;
const uint16 kDoorSample = 3;
const uint16 kTakeRemarkAction = 19;

/** Actions 302-306 and 308-311 each say one remark of the room's stage. */
const RoomRemark kRemarks[] = {{302, 1}, {303, 2}, {304, 3}, {305, 4}, {306, 5},
                               {308, 6}, {309, 7}, {310, 8}, {311, 9}};

} // namespace

Scene7080::Scene7080(VelmoraEngine *engine)
    : PlayableScene(engine, PlayableSceneConfig(kRoom, SceneResourceLayout{9, 5, 8}, SceneViewport{104, 104, 104},
                                                kPose)) {}

Scene7080::~Scene7080() {}

void Scene7080::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
}

void Scene7080::drawCustomForegroundComposite(int, int) {
	drawArenaBlockList(*this, kForegroundChunk, _surfaces.sceneFramebuffer);
}

void Scene7080::runCustomEntrySequence() {
	playRoomSample(*this, kEntrySample, 100);
	setActiveActorPose(kPose.x, kPose.y, kPose.facing, 0);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	// Flag 395 set means the remark was given before, so the entry ends on the frame just
	// presented.
	if (roomFlag(*this, kFlagFirstVisitRemark) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	// Given also when Escape cut it short; a quit or a loaded game leaves it for next time.
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagFirstVisitRemark) = 1;
}

bool Scene7080::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		handleBackToG07();
		return true;
	case 307:
		handlePickupItem13();
		return true;
	default:
		return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
	}
}

void Scene7080::handleBackToG07() {
	BlockingSequence sequence(*this);
	sequence.actorReplacement(ActionOverlaySpec(kWayBackChunk, 4, nullptr, 0, 75)).sound(kDoorSample, 100);
	// The room changes only when the door overlay and sound ran through, so an interrupted exit
	// keeps the player here.
	if (sequence.canFinalize())
		setRoomState(*this, kWayBackState);
}

void Scene7080::handlePickupItem13() {
	dispatchGenericSceneAction(kTakeRemarkAction);
	runSpotPickup(*this, ActionOverlaySpec(kPickupChunk, 11, kPickupFrames, sizeof(kPickupFrames), 75),
	              kFlagItemInRoom, kPickupTakenStep, kSceneStatePickup, kItem);
}

bool Scene7080::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Only the pickup's state code 1 or the full rebuild code 255 change anything; every other
	// code is reported as handled and changes nothing.
	if (code != kSceneStatePickup && code != 255)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	// Flag 396 at 0 means the item was taken: chunk 8 covers the spot and hotspot item 6 is
	// remapped to item 4.
	if (roomFlag(*this, kFlagItemInRoom) == 0) {
		RoomHotspotEdits edits(*this);
		edits.patch(kEmptiedSpotChunk);
		edits.take(kHotspotItem, kHotspotItemAfterPickup);
	}
	finishRoomStateRebuild(*this);
	// Only the first floor region is walkable here.
	for (byte &region : _surfaces.walkableMask)
		if (region > kWalkableRegion)
			region = 0;
	return true;
}

AmbientAudioProfile Scene7080::ambientAudioProfile() const {
	return createLoopingAmbientAudioProfile(50);
}

} // namespace Velmora
