/*
 * Runs room 7070: entry walks chosen by room state, a door that is opened once and then passed, an
 * item swap, and a switch object whose flag moves from fitted to a low or high position. Flag
 * changes reach applyCustomSceneStateToHotspotsAndPatches, which draws the fitted patch, picks the
 * object's hotspot entry and keeps walking to region 1; with restored content it then adds two
 * extra hotspots. Each action chains steps on a BlockingSequence, and canFinalize gates the flag
 * and inventory changes so that an interrupted step leaves them as they were.
 */
#include "chapter7/scene7070.h"

#include "rooms/blocking_sequence.h"
#include "rooms/hotspot_table.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 7070;
const uint16 kBackState = 7072;
// One walk per arriving state: 7070 and 7071 share the right-hand walk, and 7072 comes in at the
// upper left.
const RoomEntryWalk kEntryWalks[] = {
	{7070, 890, 417, 5, 690, 375},
	{7071, 890, 417, 5, 690, 375},
	{kBackState, 372, 276, 4, 330, 313},
};
// State set when the machine in room 7060 is ridden here.
const uint16 kMachineState = 7071;

const uint16 kFlagSwitchSeen = 378;
const uint16 kFlagFirstVisitRemark = 392;
// The door flag is 0 while closed, 1 once opened and 2 once passed.
const uint16 kFlagDoor = 393;
// The switch flag is 0 before the object is fitted, 1 once fitted, then 2 (low) or 3 (high).
const uint16 kFlagSwitch = 394;
const uint16 kFlagOtherRoomDone = 398;
const uint8 kDoorOpened = 1;
const uint8 kDoorPassed = 2;
const uint8 kSwitchFitted = 1;
const uint8 kSwitchLow = 2;
const uint8 kSwitchHigh = 3;

const uint32 kLeftForegroundChunk = 6;
const uint32 kForegroundChunk = 5;
const uint32 kSwapChunk = 7;
const uint32 kDoorPassChunk = 8;
const uint32 kDoorOpenChunk = 9;
const uint32 kFittedPatchChunk = 10;
const uint32 kSwitchPatchChunk = 11;
const uint32 kSwitchChunk = 12;
// Actors at x 249 or less get the left foreground; others get the main foreground only while above
// y 308.
const int kLeftForegroundMaxX = 249;
const int kForegroundBelowY = 308;

const uint8 kItemSwapFrames[] = {0, 1, 2, 3, 3, 4, 5, 6, 9, 7, 8, 4, 3, 3, 2, 1, 0};
const uint8 kDoorOpenFrames[] = {0, 6, 5, 4, 3, 2, 1, 5, 6, 7, 8, 9, 8, 7, 8, 9, 8, 7,
                                 8, 9, 8, 7, 8, 9, 8, 7, 6, 5, 1, 2, 3, 4, 5, 6, 0};
const uint8 kSwitchFrames[] = {0, 33, 32, 31, 35, 34, 22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 0};
const uint8 kItem19InstallFrames[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  8,  9,  10, 11, 12,
                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 31, 32, 33, 0};
// Overlay steps of the switch animation at which its patches, sounds and scene state land.
const int32 kSwitchSoundStep = 6;
const int32 kSwitchPatchStep = 14;
const int32 kInstallPatchStep = 22;
const uint8 kSceneStateSwitch = 2;

const uint8 kFittedItem = 19;
const uint8 kSwapGiven = 16;
const uint8 kSwapTaken = 8;
const uint8 kFittedHotspot = 10;
const uint8 kUnfittedHotspot = 3;
const uint8 kWalkableRegion = 1;

/** With the restored content two rectangles stand in for items 9 and 11, approached as item 4 is. */
const uint8 kRestoredTargetItem = 4;
const uint8 kRestoredItem = 11;
const uint8 kRestoredNameItem = 9;
const uint32 kRestoredVerbRecords[] = {91, 92};
const uint16 kRestoredAction = 322;
const Common::Rect kRestoredItemRect(276, 230, 328, 252);
const Common::Rect kRestoredNameItemRect(276, 270, 328, 292);

const RoomRemark kRemarks[] = {{302, 1}, {303, 2}, {304, 3}, {308, 7}, {309, 8}, {310, 9}, {311, 10}, {314, 22},
                               {321, 18}};

// Switch overlays use 36 images of chunk 12 at 75 ms steps.
ActionOverlaySpec switchOverlay(const uint8 *frames, uint32 count) {
	return ActionOverlaySpec(kSwitchChunk, 36, frames, count, 75);
}

} // namespace

Scene7070::Scene7070(VelmoraEngine *engine)
    : PlayableScene(engine, PlayableSceneConfig(kRoom, SceneResourceLayout{13, 5, 12}, SceneViewport{104, 104, 104},
                                                SceneActorPose{690, 375, 5})) {}

Scene7070::~Scene7070() {}

void Scene7070::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	placeActorForRoomEntry(*this, kEntryWalks, ARRAYSIZE(kEntryWalks));
}

void Scene7070::drawCustomForegroundComposite(int actorX, int actorY) {
	if (actorX <= kLeftForegroundMaxX)
		drawArenaBlockList(*this, kLeftForegroundChunk, _surfaces.sceneFramebuffer);
	else if (actorY < kForegroundBelowY)
		drawArenaBlockList(*this, kForegroundChunk, _surfaces.sceneFramebuffer);
}

void Scene7070::runCustomEntrySequence() {
	const uint16 entered = currentRoomState(*this);
	// The back and machine arrivals play sample 4 before walking in.
	if (entered == kBackState || entered == kMachineState)
		playRoomSample(*this, 4, 100);
	runRoomEntryWalk(*this, kEntryWalks, ARRAYSIZE(kEntryWalks));
	// The first-visit remark skips the back arrival and an interrupted walk.
	if (entered == kBackState || roomFlag(*this, kFlagFirstVisitRemark) != 0 || roomInterrupted(*this))
		return;
	beginSecondarySpeechLine(0, 0);
	// A remark cut short by a quit or a loaded game is given again next time.
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagFirstVisitRemark) = 1;
}

bool Scene7070::dispatchCustomSceneAction(uint16 actionId) {
	// Variant 1 only once the door was passed (flag 2); closed or just opened gives 0.
	const uint8 doorVariant = roomFlag(*this, kFlagDoor) > kDoorOpened ? 1 : 0;
	const bool restored = _engine->restoredContentEnabled();
	switch (actionId) {
	case 301: {
		BlockingSequence sequence(*this);
		sequence.sound(3, 100);
		// Action 301 leads back to room 7060 in its from-7070 state.
		if (sequence.canFinalize())
			setRoomState(*this, 7061);
		return true;
	}
	case 305:
		beginSecondarySpeechLine(23, 0);
		if (restored && !roomInterrupted(*this))
			beginStaticSecondarySpeechLine(48, 0);
		return true;
	case 306:
		beginSecondarySpeechLine(5, doorVariant);
		return true;
	case 307:
		handleExitDoorAction();
		return true;
	case 312:
	case 313:
		if (restored)
			beginSecondarySpeechLine(actionId - 301, 0);
		return true;
	case 315:
		beginSecondarySpeechLine(13, doorVariant);
		return true;
	case 316:
		handleChunk12ItemAction();
		return true;
	case 317:
		swapItems();
		return true;
	case 318:
		beginSecondarySpeechLine(15, 1);
		return true;
	case 319:
		openDoorOrPass();
		return true;
	case 320:
		handleUseItem13OnSceneObject();
		return true;
	case kRestoredAction:
		beginSecondarySpeechLine(11, 2);
		return true;
	default:
		return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
	}
}

void Scene7070::handleExitDoorAction() {
	if (roomFlag(*this, kFlagDoor) == 0) {
		beginSecondarySpeechLine(6, 0);
		return;
	}
	// Switch positions 0, 1 and 2 lead to room 7080, only position 3 to 7090.
	const uint16 target = roomFlag(*this, kFlagSwitch) <= kSwitchLow ? 7080 : 7090;
	// No frame list is given; frame 0 is repeated instead.
	ActionOverlaySpec spec(kDoorPassChunk, 4, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec).sound(3, 100);
	if (!sequence.canFinalize())
		return;
	roomFlag(*this, kFlagDoor) = kDoorPassed;
	setRoomState(*this, target);
}

void Scene7070::openDoorOrPass() {
	if (roomFlag(*this, kFlagDoor) != 0) {
		handleExitDoorAction();
		return;
	}
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(16, 0).actorReplacement(
	    ActionOverlaySpec(kDoorOpenChunk, 10, kDoorOpenFrames, sizeof(kDoorOpenFrames), 75));
	if (sequence.canFinalize())
		roomFlag(*this, kFlagDoor) = kDoorOpened;
	sequence.secondarySpeech(16, 1);
}

void Scene7070::swapItems() {
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(15, 0).actorReplacement(
	    ActionOverlaySpec(kSwapChunk, 10, kItemSwapFrames, sizeof(kItemSwapFrames), 75));
	if (!sequence.canFinalize())
		return;
	// Item 16 is given up for item 8 only after the swap animation can finalize.
	removeInventoryItem(kSwapGiven);
	addInventoryItem(kSwapTaken);
	sequence.sound(1, 100);
}

void Scene7070::handleChunk12ItemAction() {
	ActionOverlaySpec spec = switchOverlay(kSwitchFrames, sizeof(kSwitchFrames));
	// At step 6 the switch patch is drawn and samples 25 and 26 start together; the fitted patch
	// follows at step 14.
	spec.frameEvents.push_back(blockListFrameEvent(kSwitchSoundStep, kSwitchPatchChunk));
	spec.frameEvents.push_back(sampleFrameEvent(kSwitchSoundStep, 25, 100, false));
	AnimationFrameEvent secondSound = sampleFrameEvent(kSwitchSoundStep, 26, 100, false);
	secondSound.soundPlayer = 2; // the third ambient channel
	spec.frameEvents.push_back(secondSound);
	spec.frameEvents.push_back(blockListFrameEvent(kSwitchPatchStep, kFittedPatchChunk));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec);

	const uint8 position = roomFlag(*this, kFlagSwitch);
	if (position == kSwitchFitted)
		sequence.secondarySpeech(14, 0);
	if (sequence.canFinalize()) {
		// Fitted (1) or low (2) turns to high (3); high turns to low, and an unfitted 0 also gives
		// low.
		const bool high = position == kSwitchFitted || position == kSwitchLow;
		roomFlag(*this, kFlagSwitch) = high ? kSwitchHigh : kSwitchLow;
		// Once room 7090 turned it for good, room 7010 keeps seeing the third position.
		if (roomFlag(*this, kFlagOtherRoomDone) == 0)
			roomFlag(*this, kFlagSwitchSeen) = high ? 1 : 0;
	}
	// Asked for even when the sequence cannot finalize.
	sequence.framebufferPatch(kSceneStateSwitch);
}

void Scene7070::handleUseItem13OnSceneObject() {
	BlockingSequence sequence(*this);
	// The flag is set before the install animation, so its scene-state event at step 22 already
	// sees the object fitted.
	if (sequence.canFinalize())
		roomFlag(*this, kFlagSwitch) = kSwitchFitted;
	ActionOverlaySpec spec = switchOverlay(kItem19InstallFrames, sizeof(kItem19InstallFrames));
	spec.frameEvents.push_back(sceneStateFrameEvent(kInstallPatchStep, kSceneStateSwitch));
	sequence.actorReplacement(spec);
	if (!sequence.canFinalize())
		return;
	// Escape ends the overlay before its frame events: the object is drawn fitted all the same.
	applySceneStateToHotspotsAndPatches(kSceneStateSwitch);
	removeInventoryItem(kFittedItem);
	sequence.sound(1, 100).secondarySpeech(21, 0);
}

bool Scene7070::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Only codes 0, 2 and 255 rebuild; every other code is reported as handled.
	if (code != 0 && code != kSceneStateSwitch && code != 255)
		return true;
	if (!beginRoomStateRebuild(*this))
		return true;
	// Every switch position other than 0 counts as fitted.
	const bool fitted = roomFlag(*this, kFlagSwitch) != 0;
	RoomHotspotEdits edits(*this);
	if (fitted)
		edits.patch(kFittedPatchChunk);
	// The object's hotspot is passed entry 10 once fitted and entry 3 before.
	edits.take(kFittedHotspot, fitted ? kFittedHotspot : kUnfittedHotspot);
	finishRoomStateRebuild(*this);
	// Only the first floor region is walkable here.
	for (byte &region : _surfaces.walkableMask)
		if (region > kWalkableRegion)
			region = 0;
	// The restored hotspots are added after the rebuild finished, so each rebuild adds them again.
	if (_engine->restoredContentEnabled())
		addRestoredHotspots();
	return true;
}

void Scene7070::addRestoredHotspots() {
	SceneHotspotTable &table = _hotspotTable;
	// Items 11 and 9 are walked to and faced like item 4.
	const SceneActionTarget target = table.actionTarget(kRestoredTargetItem);
	for (uint8 item : {kRestoredItem, kRestoredNameItem}) {
		table.setActionTarget(item, target.walkTo, target.facePoint);
		table.setActionInteraction(item, target.walkTo, target.facing);
	}
	// Item 11 shows item 9's name and default strip 4.
	table.setItemName(kRestoredItem, table.itemName(kRestoredNameItem));
	table.setItemDefaultStrip(kRestoredItem, 4);
	// Global verb records 91 and 92 run action 322 with movement mode 1.
	for (uint32 record : kRestoredVerbRecords) {
		table.setVerbActionHandlerByGlobalRecordIndex(record, kRestoredAction);
		table.setVerbMovementModeByGlobalRecordIndex(record, 1);
	}
	table.addOverrideRectHotspot(kRestoredItem, kRestoredItemRect);
	table.addOverrideRectHotspot(kRestoredNameItem, kRestoredNameItemRect);
}

AmbientAudioProfile Scene7070::ambientAudioProfile() const {
	return createLoopingAmbientAudioProfile(50);
}

} // namespace Velmora
