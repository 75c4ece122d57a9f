/*
 * Runs the mural room that leads to the labyrinth. The seal discovery runs once, when the mural
 * flag is 2 and the seal flag is 0. It can be started by the gameplay loop's check on every tick,
 * by action 304, or by the guided mural action. The discovery plays a 52-step delta clip whose
 * frame hook walks the actor to the seal and then starts a realtime remark, while
 * drawCustomForegroundComposite keeps the clip drawn. The labyrinth action opens the way with the
 * key, then sends the actor into the maze, or to state 2070 once the seal flag is 2.
 */
#include "chapter2/scene2050.h"

#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 2050;
// State, start point, facing and end point of the two entries: from the left for an arrival, and
// from 740,234 for a return in state 2051.
const RoomEntryWalk kArrival = {2050, 75, 346, 2, 282, 380};
const RoomEntryWalk kReturn = {2051, 740, 234, 4, 588, 264};

// Frame order for the long labyrinth walk; frame 6 is held for sixteen steps.
const uint8 kLabyrinthWalkFrames[] = {0,  0,  1,  2,  3,  4,  5,  6,  6,  6,  6,  6,  6,  6,  6,  6,
                                      6,  6,  6,  6,  6,  6,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                      16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
static_assert(sizeof(kLabyrinthWalkFrames) == 47, "labyrinth walk steps");
// The guided mural clip plays forward into the subscreen and back out again.
const uint8 kGuidedBeforeFrames[] = {1, 2, 3, 4, 5, 6, 7};
const uint8 kGuidedAfterFrames[] = {6, 5, 4, 3, 2, 1, 0};

// Entry remarks are 0 unheard, 1 after the arrival remark and 2 after the return remark. Renamed
// swaps a name row, labyrinth open changes a verb mode, and maze cell is written just before
// entering the maze.
const uint16 kFlagLabyrinthKey = 15;
const uint16 kFlagEntryRemarks = 154;
const uint16 kFlagMural = 155;
const uint16 kFlagRenamed = 205;
const uint16 kFlagLabyrinthOpen = 206;
const uint16 kFlagSeal = 207;
const uint16 kFlagMazeCell = 208;
const uint8 kItemLabyrinthKey = 60;
const uint8 kMazeEntranceCell = 42;

// Seal clip: 51 delta frames over 52 steps, with the actor's walk to the seal starting at step 12.
const uint32 kSealClipChunk = 11;
const uint32 kSealClipFrames = 51;
const uint32 kSealSteps = 52;
const uint32 kSealWalkStep = 12;
const uint8 kSealHook = 1;
const uint8 kFootstepHook = 2;
const ScenePoint kSealPoint(393, 285);

// Bytes per row of the stage's small name rows.
const uint32 kNameRowBytes = 41;

// Maps steps 1-52 to delta frames 0-50, showing frame 25 twice: step 1 gives 0, steps 26 and 27
// give 25, and step 52 gives 50.
uint8 sealClipFrameOfStep(uint32 step) {
	return (uint8)(step <= 26 ? step - 1 : step - 2);
}

} // namespace

Scene2050::Scene2050(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	const uint32 layer = appendSceneLayer(kSceneStratumBehindActor, 10, 26, nullptr, 0, true, 0);
	// The track index is kept so resetLayersAndIdleTrack can restart it.
	_idleTrackIndex = appendLayerLoopTrack(*this, layer, 25, 75);
}

Scene2050::~Scene2050() {}

void Scene2050::resetLayersAndIdleTrack() {
	_layerStack.resetActiveLayersToDefaults();
	restartLayerLoopTrack(*this, _idleTrackIndex);
}

void Scene2050::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetLayersAndIdleTrack();
	applySceneStateToHotspotsAndPatches(0xFF);
	// The preview poses the actor at the end of whichever entry matches the state, always facing
	// 4.
	const RoomEntryWalk &entry = currentRoomState(*this) == kReturn.state ? kReturn : kArrival;
	setActiveActorPose(entry.toX, entry.toY, 4, 0);
}

void Scene2050::drawCustomForegroundComposite(int actorX, int actorY) {
	// While the seal clip runs, every composite redraws all deltas from 0 up to the current frame,
	// clamped to 50, so the clip's build-up survives redraws: frame 3 draws deltas 0-3.
	if (!_sealClipActive)
		return;
	const uint8 last = MIN<uint8>(_sealClipFrame, kSealClipFrames - 1);
	for (uint8 frame = 0; frame <= last; frame++)
		drawClipFrameDelta(kSealClipChunk, kSealClipFrames, frame);
}

void Scene2050::runCustomEntrySequence() {
	if (currentRoomState(*this) == kReturn.state) {
		setActiveActorPose(kReturn.fromX, kReturn.fromY, kReturn.facing, 0);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		beginSecondarySpeechLine(11, 0);
		if (roomInterrupted(*this))
			return;
		runEntryPath(kReturn.fromX, kReturn.fromY, kReturn.facing, kReturn.toX, kReturn.toY);
		if (roomInterrupted(*this) || roomFlag(*this, kFlagEntryRemarks) >= 2 || roomFlag(*this, kFlagSeal) != 2)
			return;
		beginSecondarySpeechLine(10, 0);
		if (!roomInterrupted(*this))
			roomFlag(*this, kFlagEntryRemarks) = 2;
		return;
	}
	_engine->gameplayMusic().playMusicCue(14, 100, false);
	runEntryPath(kArrival.fromX, kArrival.fromY, kArrival.facing, kArrival.toX, kArrival.toY);
	if (roomInterrupted(*this) || roomFlag(*this, kFlagEntryRemarks) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagEntryRemarks) = 1;
}

void Scene2050::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Checked on every loop tick.
	discoverSealIfSolved();
}

void Scene2050::discoverSealIfSolved() {
	if (roomInterrupted(*this) || roomFlag(*this, kFlagMural) != 2 || roomFlag(*this, kFlagSeal) != 0)
		return;
	// The seal flag is set before the sequence, so the discovery runs only once even if it is
	// interrupted.
	roomFlag(*this, kFlagSeal) = 1;
	runSealDiscoverySequence();
}

// --- Walking --------------------------------------------------------------------------------

bool Scene2050::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Clamps x to 194-666, then moves y down one row at a time to at most 479 and takes the first
	// walkable row. Failing that, it scans upward from where it stopped and ends at 0, reporting
	// success either way. Example: y 100 with walkable rows 150-300 gives 150.
	x = CLIP(x, 194, 666);
	while (y <= 478) {
		y++;
		if (walkableMaskAt(x, y))
			return true;
	}
	for (; y >= 1; y--)
		if (walkableMaskAt(x, y))
			return true;
	y = 0;
	return true;
}

bool Scene2050::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Only a crossing from region 3 into region 1 is changed, to the B4 deltas and facing 1.
	if (currentRegion != 3 || nextRegion != 1)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 3, 1);
	requestedFacing = 1;
	restoreStepDeltas = true;
	return true;
}

bool Scene2050::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// A route staying inside region 3 ends with the B4 deltas and facing 4.
	if (currentRegion != 3 || targetRegion != 3)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 0, 4);
	requestedFacing = 4;
	restoreStepDeltas = true;
	return true;
}

// --- The room's state ---------------------------------------------------------------------------

bool Scene2050::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	// Works on a separate array object, so the text store's rows are not edited here.
	Common::Array<byte> names = _textStore.stageSmallRows();
	// With the renamed flag set and code 2 or 0xFF, row 7 is copied over row 6 (bytes 287-327 onto
	// 246-286); this needs all 8 rows, 328 bytes.
	if ((code == 2 || code == 0xFF) && roomFlag(*this, kFlagRenamed) != 0 && names.size() >= 8 * kNameRowBytes)
		memmove(&names[6 * kNameRowBytes], &names[7 * kNameRowBytes], kNameRowBytes);
	finishRoomStateRebuild(*this, names);
	// Once the labyrinth is open, global record 41 gets verb movement mode 3 after the table is
	// rebuilt.
	if (roomFlag(*this, kFlagLabyrinthOpen) != 0)
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(41, 3);
	return true;
}

AmbientAudioProfile Scene2050::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

void Scene2050::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	if (hook == kFootstepHook) {
		// Footsteps fall on frames 27, 33, 39 and 45 of the labyrinth walk clip.
		if (frame == 27 || frame == 33 || frame == 39 || frame == 45)
			playActiveActorFootstep();
		return;
	}
	// Seal steps before 12 do nothing. Step 12 queues a path to 393,285 and skips its first frame,
	// and a one-frame path just places the actor there. Each step from 12 copies one path frame
	// into the actor, and the step after the last frame starts remark 6 once. Example: four frames
	// give frames 1-3 on steps 12-14, and the remark on step 15.
	if (hook != kSealHook || !_sealClipActive || frame < kSealWalkStep)
		return;
	if (frame == kSealWalkStep) {
		queueActorPathWithPaletteRegionRouting(kSealPoint.x, kSealPoint.y, kSealPoint.x, kSealPoint.y, 2, 0);
		_sealWalkFrameIndex = 1;
		_concurrentPathActive = _pathController.frames().size() > 1;
		if (!_concurrentPathActive) {
			setActiveActorPose(kSealPoint.x, kSealPoint.y, 2, 0);
			return;
		}
	}
	if (_concurrentPathActive) {
		const Common::Array<ActorPathFrame> &frames = _pathController.frames();
		if (_sealWalkFrameIndex < frames.size()) {
			const ActorPathFrame &f = frames[_sealWalkFrameIndex++];
			_activeActorX = f.x;
			_activeActorY = f.y;
			_activeActorFacing = f.facing;
			_activeActorCel = f.cel;
			_activeActorRegion = f.drawOrder;
		}
		if (_sealWalkFrameIndex >= frames.size())
			_concurrentPathActive = false;
		return;
	}
	if (!_sealRemarkStarted) {
		_sealRemarkStarted = true;
		startRealtimeSecondarySpeechLine(6, 0, 0);
	}
}

// --- Actions ---------------------------------------------------------------------------------------

void Scene2050::runSealDiscoverySequence() {
	// Loops sample 36 at volume 50 for the clip and resets the walk and remark state that the hook
	// reads.
	soundPlayer(0).playSampleLooping(36, 50);
	_sealClipActive = true;
	_sealClipFrame = 0;
	_sealWalkFrameIndex = 0;
	_sealRemarkStarted = false;
	for (uint32 step = 1; step <= kSealSteps; step++) {
		if (animationPlaybackShouldStop())
			break;
		_sealClipFrame = sealClipFrameOfStep(step);
		handleAnimationFrameHook(kSealHook, step);
		// A normal wait moves on to the next step. When the wait is cut short, a pending
		// fast-forward replays the remaining steps' hooks without waiting, so the walk reaches its
		// end and the remark can start; the loop ends either way.
		if (!waitForAnimationFrame(75, true))
			continue;
		if (consumeAnimationFastForwardRequest()) {
			for (uint32 rest = step + 1; rest <= kSealSteps; rest++) {
				_sealClipFrame = sealClipFrameOfStep(rest);
				handleAnimationFrameHook(kSealHook, rest);
			}
		}
		break;
	}
	// After the clip comes sample 47. The realtime remark is awaited if it started, and the clip
	// is switched off and redrawn without it. Remark 6/1 follows unless interrupted.
	_concurrentPathActive = false;
	playRoomSample(*this, 47, 50);
	if (_sealRemarkStarted)
		waitForRealtimeSpeech(true);
	_sealClipActive = false;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (!roomInterrupted(*this))
		beginSecondarySpeechLine(6, 1);
}

void Scene2050::runLongLabyrinthWalkClip() {
	ActionOverlaySpec walk(12, 31, kLabyrinthWalkFrames, sizeof(kLabyrinthWalkFrames), 75);
	// Starts at frame 1, and every frame is passed to the footstep hook.
	walk.startFrame = 1;
	AnimationFrameEvent footsteps = hookFrameEvent(0, kFootstepHook);
	footsteps.everyFrame = true;
	walk.frameEvents.push_back(footsteps);
	runActorReplacement(walk);
}

void Scene2050::runGoToLabyrinth() {
	if (roomFlag(*this, kFlagLabyrinthOpen) == 0) {
		if (!hasInventoryItem(kItemLabyrinthKey)) {
			beginSecondarySpeechLine(5, 0);
			return;
		}
		if (roomFlag(*this, kFlagLabyrinthKey) == 0) {
			beginSecondarySpeechLine(5, 1);
			return;
		}
		beginSecondarySpeechLine(5, 2);
		if (roomInterrupted(*this))
			return;
		walkActiveActorTo(438, 271, 1, 0, false);
		if (roomInterrupted(*this))
			return;
		runLongLabyrinthWalkClip();
		if (roomInterrupted(*this))
			return;
		removeInventoryItem(kItemLabyrinthKey);
		roomFlag(*this, kFlagLabyrinthOpen) = 1;
	} else if (roomFlag(*this, kFlagSeal) == 2) {
		setRoomState(*this, 2070);
		return;
	}
	// Every path that reaches here enters the maze at cell 42 in state 2062.
	roomFlag(*this, kFlagMazeCell) = kMazeEntranceCell;
	setRoomState(*this, 2062);
}

void Scene2050::runGuidedMuralAction() {
	uint8 &mural = roomFlag(*this, kFlagMural);
	if (mural == 0)
		beginSecondarySpeechLine(12, 0);
	if (roomInterrupted(*this))
		return;
	runActorReplacement(9, 8, kGuidedBeforeFrames, sizeof(kGuidedBeforeFrames), 75);
	if (roomInterrupted(*this))
		return;
	if (mural == 0)
		mural = 1;
	else if (mural == 2)
		mural = 3;
	runMuralPuzzleSubscreen();
	// The subscreen's own menu may have loaded a game: nothing more is written then.
	if (roomInterrupted(*this))
		return;
	runActorReplacement(9, 8, kGuidedAfterFrames, sizeof(kGuidedAfterFrames), 75);
	if (roomInterrupted(*this))
		return;
	if (mural == 1) {
		mural = 0;
		beginSecondarySpeechLine(7, 0);
	} else if (mural == 3) {
		if (roomFlag(*this, kFlagSeal) == 0) {
			roomFlag(*this, kFlagSeal) = 1;
			runSealDiscoverySequence();
			if (roomInterrupted(*this))
				return;
		}
		if (mural == 3)
			mural = 2;
	}
}

bool Scene2050::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		// Returns to state 2041, which the sphinx room treats as a return from its interior.
		setRoomState(*this, 2041);
		return true;
	case 304:
		runMuralPuzzleSubscreen();
		if (roomInterrupted(*this))
			return true;
		if (roomFlag(*this, kFlagMural) == 0)
			beginSecondarySpeechLine(7, 0);
		else
			discoverSealIfSolved();
		return true;
	case 307:
		runGoToLabyrinth();
		return true;
	case 309:
		beginSecondarySpeechLine(9, 0);
		if (roomInterrupted(*this))
			return true;
		roomFlag(*this, kFlagRenamed) = 1;
		applySceneStateToHotspotsAndPatches(2);
		return true;
	case 310:
		runGuidedMuralAction();
		return true;
	default:
		break;
	}
	static const RoomRemark kRemarks[] = {{302, 1}, {303, 2}, {305, 3}, {306, 4}, {308, 8}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

} // namespace Velmora
