/*
 * Runs the gorilla room: a behind-actor layer animates the gorilla, entries follow walk tables,
 * and actions cover the door, the cord, the balloon and remarks. kFlagCord is 0 at first, 1 after
 * the cord is tied, 2 once it is taken; the hotspot rebuild reads it and kFlagBalloonTaken to
 * remap items, draw patches and move the cord's action target. Pickups run as BlockingSequences,
 * so each later step is done only while canFinalize holds.
 */
#include "chapter1/scene1040.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 1040;
const RoomEntryWalk kEntryWalks[] = {
	{1040, 280, 267, 2, 355, 304},
	{1042, 216, 417, 5, 403, 368},
};
const uint16 kDoorReturnState = 1041;
const SceneActorPose kDoorReturnPose = {644, 317, 4};
const uint16 kFirstArrivalState = 1042;

const uint8 kGorillaFrameMap[] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 2, 1, 0, 0, 0, 0, 0, 0, 4, 5,
                                  6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 6, 5, 4};
static_assert(sizeof(kGorillaFrameMap) == 49, "one image per gorilla frame");
const uint8 kCordTyingFrames[] = {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0,
                                  1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
static_assert(sizeof(kCordTyingFrames) == 37, "cord-tying steps");

const uint32 kGorillaStepMillis = 75;

const uint16 kFlagFirstArrivalRemark = 100;
const uint16 kFlagDoorUsed = 101;
const uint16 kFlagCord = 102;
const uint16 kFlagBalloonTaken = 103;
const uint8 kItemCord = 27;
const uint8 kItemBalloon = 28;
const uint16 kSharedPickupAction = 21;

const ScenePoint kCordTiedTarget(575, 367);
const ScenePoint kCordTarget(709, 410);

} // namespace

Scene1040::Scene1040(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 7, 8, kGorillaFrameMap, sizeof(kGorillaFrameMap), true, 0);
}

Scene1040::~Scene1040() {}

void Scene1040::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	_gorillaElapsedMillis = 0;
	_gorillaMode = 0;
	if (currentRoomState(*this) == kDoorReturnState)
		setActiveActorPose(kDoorReturnPose.x, kDoorReturnPose.y, kDoorReturnPose.facing, 0);
	else
		placeActorForRoomEntry(*this, kEntryWalks, ARRAYSIZE(kEntryWalks));
}

// Chunk 5 is always drawn over the actor; an actor above y 351 also goes behind chunk 6, or 15
// once the cord is taken.
void Scene1040::drawCustomForegroundComposite(int actorX, int actorY) {
	if (actorY < 351)
		drawArenaBlockList(*this, roomFlag(*this, kFlagCord) < 2 ? 6 : 15, _surfaces.sceneFramebuffer);
	drawArenaBlockList(*this, 5, _surfaces.sceneFramebuffer);
}

// A return through the door places the actor with a sound and no walk. Otherwise the walk table is
// used, the base sequence when no row matches, and a first arrival at 1042 plays a line once; its
// flag is set only if the line was not interrupted.
void Scene1040::runCustomEntrySequence() {
	if (currentRoomState(*this) == kDoorReturnState) {
		playRoomSample(*this, 4, 100);
		setActiveActorPose(kDoorReturnPose.x, kDoorReturnPose.y, kDoorReturnPose.facing, 0);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		return;
	}
	if (!runRoomEntryWalk(*this, kEntryWalks, ARRAYSIZE(kEntryWalks))) {
		PlayableScene::runCustomEntrySequence();
		return;
	}
	if (currentRoomState(*this) != kFirstArrivalState || roomInterrupted(*this) ||
	    roomFlag(*this, kFlagFirstArrivalRemark) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagFirstArrivalRemark) = 1;
}

void Scene1040::prepareCustomGameplayLoop() {
	_gorillaElapsedMillis = 0;
}

// Adds elapsed time and takes one frame step per 75 ms, keeping the rest: 200 ms gives two steps
// and carries 50 ms. Mode 0 loops frames 0 to 21; at frame 13 a chance roll may start mode 1 at
// 22, which runs to 48 and resumes mode 0 at 6.
void Scene1040::advanceGorillaAnimation(uint32 elapsedMillis) {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(0);
	if (!layer)
		return;
	_gorillaElapsedMillis += elapsedMillis;
	for (; _gorillaElapsedMillis >= kGorillaStepMillis; _gorillaElapsedMillis -= kGorillaStepMillis) {
		const uint8 frame = layer->sprite.frame;
		if (_gorillaMode == 0) {
			if (frame >= 21) {
				_layerStack.setLayerFrame(0, 0);
			} else if (frame != 13) {
				_layerStack.setLayerFrame(0, frame + 1);
			} else if (roomChance(*this, 15)) {
				_gorillaMode = 1;
				_layerStack.setLayerFrame(0, 22);
			} else {
				// Once a loop, where the long move may start: a sample restarts
				// the effects player, so grunting every step would cut each off.
				playRoomSample(*this, (uint16)(18 + roomRandom(*this, 2)), 50);
				_layerStack.setLayerFrame(0, frame + 1);
			}
		} else if (frame < 48) {
			_layerStack.setLayerFrame(0, frame + 1);
		} else {
			_gorillaMode = 0;
			_layerStack.setLayerFrame(0, 6);
		}
	}
}

// Returns false when beginRoomStateRebuild declines. Item 11 becomes 3 when the cord is tied and 5
// otherwise; items 3 and 4 vanish once the cord or balloon is taken, and the matching patches are
// drawn on the base framebuffer.
bool Scene1040::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return false;
	const uint8 cord = roomFlag(*this, kFlagCord);
	const bool balloonTaken = roomFlag(*this, kFlagBalloonTaken) != 0;
	remapRoomHotspotItems(*this, [cord, balloonTaken](uint8 item) -> uint8 {
		if (item == 11)
			return cord == 1 ? 3 : 5;
		if (item == 3 && cord == 2)
			return 0;
		if (item == 4 && balloonTaken)
			return 0;
		return item;
	});
	Graphics::ManagedSurface &base = _surfaces.baseFramebuffer;
	if (cord == 1)
		drawArenaBlockList(*this, 13, base);
	else if (cord == 2)
		drawArenaBlockList(*this, 14, base);
	if (balloonTaken)
		drawArenaBlockList(*this, 10, base);
	finishRoomStateRebuild(*this);

	// Under restored content, a name with this prefix gets 'n' at index 2.
	if (_engine->restoredContentEnabled()) {
		Common::String name = _hotspotTable.itemName(9);
		if (name.hasPrefix(" emorme gorila")) {
			name.setChar('n', 2);
			_hotspotTable.setItemName(9, name);
		}
	}
	// The cord's action target moves to (575,367) while the cord is tied and is (709,410)
	// otherwise.
	const ScenePoint target = cord == 1 ? kCordTiedTarget : kCordTarget;
	_hotspotTable.setActionTarget(3, target, target);
	return true;
}

// Plays the door overlay from frame 1 with sound 3; the door flag is set and the room changed to
// 1050 only if the sequence can finalize.
void Scene1040::runDoorToCloakroomAction() {
	ActionOverlaySpec door(8, 4, nullptr, 0, 75);
	door.startFrame = 1;
	door.repeatedFrame = 1;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(door).sound(3, 100);
	if (sequence.canFinalize()) {
		roomFlag(*this, kFlagDoorUsed) = 1;
		setRoomState(*this, 1050);
	}
}

void Scene1040::handleGorillaCordSetup() {
	const uint8 cord = roomFlag(*this, kFlagCord);
	if (cord == 1) {
		beginSecondarySpeechLine(13, 1);
		return;
	}
	if (cord != 0)
		return;
	ActionOverlaySpec tying(16, 11, kCordTyingFrames, sizeof(kCordTyingFrames), 75);
	tying.frameEvents.push_back(sampleFrameEvent(8, 35, 75, true));
	tying.frameEvents.push_back(stopSoundFrameEvent(28));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(tying).stopSound().secondarySpeech(13, 0);
	if (sequence.canFinalize())
		roomFlag(*this, kFlagCord) = 1;
	sequence.framebufferPatch(2);
}

void Scene1040::handleCordPickup() {
	if (roomFlag(*this, kFlagCord) == 0) {
		beginSecondarySpeechLine(3, 0);
		return;
	}
	if (hasInventoryItem(kItemCord))
		return;
	ActionOverlaySpec pickup(12, 25, nullptr, 0, 75);
	pickup.repeatedFrame = 0;
	pickup.frameEvents.push_back(blockListFrameEvent(0, 14));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(pickup);
	if (sequence.canFinalize())
		roomFlag(*this, kFlagCord) = 2;
	sequence.framebufferPatch(2);
	if (sequence.canFinalize())
		addInventoryItem(kItemCord);
	sequence.sound(1, 100);
	if (sequence.canFinalize())
		dispatchGenericSceneAction(kSharedPickupAction);
}

// Same steps as the cord pickup, with chunk 10 drawn at overlay frame 7.
void Scene1040::handleBalloonPickup() {
	if (hasInventoryItem(kItemBalloon))
		return;
	ActionOverlaySpec pickup(9, 13, nullptr, 0, 75);
	pickup.repeatedFrame = 0;
	pickup.frameEvents.push_back(blockListFrameEvent(7, 10));
	BlockingSequence sequence(*this);
	sequence.actorReplacement(pickup);
	if (sequence.canFinalize())
		roomFlag(*this, kFlagBalloonTaken) = 1;
	sequence.framebufferPatch(3);
	if (sequence.canFinalize())
		addInventoryItem(kItemBalloon);
	sequence.sound(1, 100);
	if (sequence.canFinalize())
		dispatchGenericSceneAction(kSharedPickupAction);
}

bool Scene1040::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		beginSecondarySpeechLine(1, roomFlag(*this, kFlagDoorUsed));
		return true;
	case 302:
		runDoorToCloakroomAction();
		return true;
	case 303:
		setRoomState(*this, 1060);
		return true;
	case 304:
		beginSecondarySpeechLine(2, 0);
		return true;
	case 305:
		handleCordPickup();
		return true;
	case 306:
		beginSecondarySpeechLine(4, 0);
		return true;
	case 307:
		handleBalloonPickup();
		return true;
	case 316:
		handleGorillaCordSetup();
		return true;
	case 317:
		setRoomState(*this, 1031);
		return true;
	default:
		if (actionId >= 308 && actionId <= 315) {
			beginSecondarySpeechLine(actionId - 303, 0);
			return true;
		}
		return false;
	}
}

AmbientAudioProfile Scene1040::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

} // namespace Velmora
