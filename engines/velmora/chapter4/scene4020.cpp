/*
 * Runs the grate room: a looping background layer, route overrides inside region 3, entry by the
 * door or back up through the grate, and the actions that remark on the room, open the grate with
 * the skull-cracker and climb down. Both the preview and the entry pick the grate pose or the door
 * pose from whether the room state is kState4020FromGrate. The flag kFlagGrateOpen switches
 * several remarks and lets action 306 set kState4030. It is set only in useSkullcrackerOnGrate,
 * after a cranking animation that finished or was skipped.
 */
#include "chapter4/scene4020.h"

#include "chapter4/chapter4_state.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace C4 = Chapter4;

namespace {

const uint16 kRoom = 4020;

const uint32 kBackgroundLayer = 0;
const uint32 kBackgroundChunk = 5;
const uint8 kBackgroundFrames = 26;
const uint32 kFrameMillis = 75;

const uint32 kClimbChunk = 6;
const uint8 kClimbStrip = 13;
const uint32 kCrankChunk = 7;
const uint8 kCrankStrip = 16;

// Frame map of the climb strip: positions 0 to 12 show images 12 down to 0, so the climb-out plays
// the strip backwards.
const uint8 kGrateClimbOutFrames[] = {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
// Cranking map: two positions on image 0, then images 1 to 15, four more runs of 8 to 15, and 6,
// 4, 2, 0 to close. That totals 2 + 15 + 32 + 4 = 53, and position 49 is the first of the closing
// images.
const uint8 kSkullcrackerGrateFrames[] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 8,
                                          9,  10, 11, 12, 13, 14, 15, 8,  9,  10, 11, 12, 13, 14, 15, 8,  9,  10,
                                          11, 12, 13, 14, 15, 8,  9,  10, 11, 12, 13, 14, 15, 6,  4,  2,  0};
static_assert(sizeof(kSkullcrackerGrateFrames) == 53, "53 cranking steps");

const SceneActorPose kGratePose = {613, 279, 4};
const SceneActorPose kDoorPose = {80, 371, 2};
const int kWalkInX = 206, kWalkInY = 405;

const uint16 kCrankSample = 57;
const uint8 kCrankVolume = 50;

} // namespace

// The loop track is added only when layer 0 loaded, so _backgroundTrackIndex stays -1 otherwise.
Scene4020::Scene4020(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, kBackgroundChunk, kBackgroundFrames, nullptr, 0, true, 0);
	if (_layerStack.activeLayer(kBackgroundLayer)) {
		_layerStack.setLayerFrame(kBackgroundLayer, 0);
		_backgroundTrackIndex = appendLayerLoopTrack(*this, kBackgroundLayer, kBackgroundFrames - 1, kFrameMillis);
	}
}

Scene4020::~Scene4020() {}

AmbientAudioProfile Scene4020::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

// Fades out only when the loop ended because the player left the room.
void Scene4020::runExitSideEffectsAfterLoop() {
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

void Scene4020::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	restartLayerLoopTrack(*this, _backgroundTrackIndex);
	// Uses the same choice as the entry sequence, so a preview starts where the entry would.
	const SceneActorPose &pose = currentRoomState(*this) == C4::kState4020FromGrate ? kGratePose : kDoorPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	_activeActorRegion = paletteRegionAt(pose.x, pose.y);
}

bool Scene4020::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Only a step from region 3 into region 4 or 1 is overridden: facing 1 toward 4, facing 4
	// toward 1, with step deltas from table set 87. restoreStepDeltas asks the caller to put the
	// normal deltas back afterwards. Any other segment returns false and keeps the default route.
	if (currentRegion != 3 || (nextRegion != 4 && nextRegion != 1))
		return false;
	requestedFacing = nextRegion == 4 ? 1 : 4;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, (uint8)requestedFacing);
	restoreStepDeltas = true;
	return true;
}

bool Scene4020::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Any walk that ends inside region 3 finishes facing 4 with the table-87 deltas.
	if (currentRegion != 3)
		return false;
	requestedFacing = 4;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, 4);
	restoreStepDeltas = true;
	return true;
}

void Scene4020::runCustomEntrySequence() {
	if (currentRoomState(*this) == C4::kState4020FromGrate) {
		runEntryFromScene4030();
		return;
	}
	setActiveActorPose(kDoorPose.x, kDoorPose.y, kDoorPose.facing, 0);
	drawPlayableComposite();
	// A true result from the fade ends the entry before the walk-in.
	if (fadePaletteFromBlack())
		return;
	walkActiveActorTo(kWalkInX, kWalkInY, 0xFF, 0, false);
	if (roomInterrupted(*this))
		return;
	// The remark plays once. Its flag is set only when the line was not interrupted, so a quit or
	// a load replays it on the next entry.
	uint8 &remarked = roomFlag(*this, C4::kFlag4020FirstRemark);
	if (remarked != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		remarked = 1;
}

bool Scene4020::playClimbOutFrames() {
	// Each position waits 75 ms. A wait cut short by a fast-forward sets every remaining position
	// without presenting it, so the overlay still ends on 12; a skip during step 5, for example,
	// runs 6 to 12 at once. A cut wait that was not a fast-forward returns false.
	for (uint8 step = 1; step < sizeof(kGrateClimbOutFrames); step++) {
		if (animationPlaybackShouldStop())
			return false;
		_overlayPlayer.setFrame(step);
		presentAnimationFrame();
		if (!waitForAnimationFrame(kFrameMillis, true))
			continue;
		if (!consumeAnimationFastForwardRequest())
			return false;
		for (uint8 rest = (uint8)(step + 1); rest < sizeof(kGrateClimbOutFrames); rest++)
			_overlayPlayer.setFrame(rest);
		return !animationPlaybackShouldStop();
	}
	return true;
}

void Scene4020::runEntryFromScene4030() {
	setActiveActorPose(kGratePose.x, kGratePose.y, kGratePose.facing, 0);
	// The value returned by begin is handed to finish so the earlier replacement state comes back.
	// Position 0 is drawn before the fade, so the first visible picture is the start of the climb.
	const bool replaced = _overlayPlayer.begin(kClimbChunk, kClimbStrip, kGrateClimbOutFrames,
	                                           sizeof(kGrateClimbOutFrames), kSceneStratumActorReplacement, true,
	                                           false);
	_overlayPlayer.setFrame(0);
	drawPlayableComposite();
	BlockingSequence sequence(*this);
	sequence.fadeFromBlack();
	if (sequence.canRun())
		sequence.finishMediaStep(playClimbOutFrames());
	_overlayPlayer.finish(replaced);
	sequence.refresh();
	if (!sequence.running())
		return;
	// After the climb the actor is set to facing 5 and then routed to the grate pose.
	sequence.actorPose({kGratePose.x, kGratePose.y, 5}, 0).actorPath(kGratePose, 0, false);
}

bool Scene4020::dispatchCustomSceneAction(uint16 actionId) {
	// Read once, before the switch; only useSkullcrackerOnGrate changes the flag, and nothing
	// after it in that case reads this value.
	const bool open = roomFlag(*this, C4::kFlagGrateOpen) != 0;
	switch (actionId) {
	case 301:
		beginSecondarySpeechLine(1, 0);
		break;
	case 302:
		beginSecondarySpeechLine(2, 0);
		break;
	case 303:
		if (open)
			beginStaticSecondarySpeechLine(8, 0);
		else
			beginSecondarySpeechLine(3, 0);
		break;
	case 304:
		if (open)
			beginStaticSecondarySpeechLine(11, 0);
		else
			beginStaticSecondarySpeechLine(19, (uint8)roomRandom(*this, 1));
		break;
	case 305:
		beginSecondarySpeechLine(4, 0);
		break;
	case 306: {
		if (!open) {
			beginSecondarySpeechLine(5, 0);
			break;
		}
		// The climb-down plays the climb strip without a frame map, starting at position 1.
		ActionOverlaySpec spec(kClimbChunk, kClimbStrip, nullptr, 0, kFrameMillis);
		spec.repeatedFrame = 0;
		spec.startFrame = 1;
		runActorReplacement(spec);
		// A skip still climbs down; a quit or a loaded game stays.
		if (!roomInterrupted(*this))
			setRoomState(*this, C4::kState4030);
		break;
	}
	case 307:
		setRoomState(*this, C4::kState4010Arrival);
		break;
	case 308:
		useSkullcrackerOnGrate();
		break;
	default:
		return false;
	}
	return true;
}

void Scene4020::useSkullcrackerOnGrate() {
	uint8 &open = roomFlag(*this, C4::kFlagGrateOpen);
	if (open != 0) {
		beginSecondarySpeechLine(6, 0);
		return;
	}
	// Without the skull-cracker, the same line as action 306 at a closed grate plays.
	if (!hasInventoryItem(C4::kItemSkullCracker)) {
		beginSecondarySpeechLine(5, 0);
		return;
	}
	ActionOverlaySpec spec(kCrankChunk, kCrankStrip, kSkullcrackerGrateFrames, sizeof(kSkullcrackerGrateFrames),
	                       kFrameMillis);
	// The crank sample starts looped at position 9 and stops at 49. The explicit stop after the
	// run also silences it when the animation ended before 49.
	spec.frameEvents.push_back(sampleFrameEvent(9, kCrankSample, kCrankVolume, true));
	spec.frameEvents.push_back(stopSoundFrameEvent(49));
	runActorReplacement(spec);
	soundPlayer(0).stop();
	// A skip still opens the grate; a quit or a loaded game changes nothing.
	if (roomInterrupted(*this))
		return;
	// The item removal, sample 1 and the flag change all come after the interruption check, so a
	// quit or a load keeps the skull-cracker and a closed grate.
	removeInventoryItem(C4::kItemSkullCracker);
	playRoomSample(*this, 1, 100);
	open = 1;
	beginSecondarySpeechLine(6, 0);
}

} // namespace Velmora
