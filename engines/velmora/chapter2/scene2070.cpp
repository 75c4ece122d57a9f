/*
 * Runs room 2070. It picks one of two entries from the room state and plays the seal memory as a
 * cumulative delta clip drawn over the foreground. It also rebuilds hotspots, regions, routes and
 * the walkable mask from the room flags. The entry from the labyrinth runs the seal effect while
 * flag 207 is 1. Finishing the effect sets flag 210, which the rebuild and the action dispatcher
 * read to open the passage verb to action 307 and to pick speech variants. Flags 211 and 212 are
 * also written by room 2080 and select the alternate layout and whether the item hotspot stays.
 */
#include "chapter2/scene2070.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 2070;
const uint16 kRightPassageState = 2071;
// Starting poses: the right-passage pose is used when the room state is 2071, and the labyrinth
// pose otherwise.
const SceneActorPose kPassagePose = {782, 238, 4};
const SceneActorPose kLabyrinthPose = {75, 272, 2};

// The seal clip is chunk 8 with 90 delta frames. Its 98 steps hold frame 13 for eight extra steps,
// so step 97 maps to frame 89, and the chime fires at step 86.
const uint32 kSealClipChunk = 8;
const uint32 kSealClipFrames = 90;
const uint32 kSealSteps = 98;
const uint32 kSealSoundStep = 86;

// Flags 211 and 212 are the same flag numbers that room 2080 sets when its figure departs.
const uint16 kFlagSeal = 207;
const uint16 kFlagArrivalRemarks = 209;
const uint16 kFlagSealSeen = 210;
const uint16 kFlagOtherLayout = 211;
const uint16 kFlagItemHere = 212;
const uint8 kItemFromTheTomb = 45;

const uint32 kPassageVerbRecord = 41;

/** The delta-clip frame of each step of the seal memory: 0-13, 13 eight more times, then 14-89. */
uint8 sealMemoryFrameOfStep(uint32 step) {
	if (step <= 13)
		return (uint8)step;
	if (step <= 21)
		return 13;
	// From step 22 on, frames shift back by the eight held steps: step 22 gives frame 14 and step
	// 97 gives 89.
	return (uint8)(step - 8);
}

} // namespace

Scene2070::Scene2070(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	// The loop track animates the layer returned here; preview restarts that track through
	// _loopTrackIndex.
	const uint32 layer = appendSceneLayer(kSceneStratumBehindActor, 7, 26, nullptr, 0, true, 0);
	_loopTrackIndex = appendLayerLoopTrack(*this, layer, 25, 75);
}

Scene2070::~Scene2070() {}

void Scene2070::runExitSideEffectsAfterLoop() {
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

void Scene2070::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	_layerStack.resetActiveLayersToDefaults();
	restartLayerLoopTrack(*this, _loopTrackIndex);
	applySceneStateToHotspotsAndPatches(255);
	const SceneActorPose &pose = currentRoomState(*this) == kRightPassageState ? kPassagePose : kLabyrinthPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
}

void Scene2070::drawCustomForegroundComposite(int actorX, int actorY) {
	if (!_sealMemoryActive)
		return;
	// Each delta frame holds only the change from the previous one, so every redraw reapplies
	// frames 0 through the current one. The clamp keeps the index inside the 90 frames.
	const uint8 last = MIN<uint8>(_sealMemoryFrame, kSealClipFrames - 1);
	for (uint8 f = 0; f <= last; f++)
		drawClipFrameDelta(kSealClipChunk, kSealClipFrames, f);
}

void Scene2070::runCustomEntrySequence() {
	if (currentRoomState(*this) == kRightPassageState)
		runEntryFromRightPassage();
	else
		runEntryFromLabyrinth();
}

void Scene2070::runEntryFromRightPassage() {
	setActiveActorPose(kPassagePose.x, kPassagePose.y, kPassagePose.facing, 0);
	_layerStack.setLayerFrame(0, 0);
	drawPlayableComposite();
	if (fadePaletteFromBlack())
		return;
	// Every path through the body returns, so it runs at most once. While flag 209 is below 2, the
	// arrival walk and remark 208 replace the normal entry path. Flag 209 reaches 2 only when the
	// remark was not interrupted.
	while (roomFlag(*this, kFlagArrivalRemarks) < 2 && !roomInterrupted(*this)) {
		setActiveActorPose(kPassagePose.x, kPassagePose.y, kPassagePose.facing, 0);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		walkActiveActorTo(695, 319, 4, 0, false);
		// The region is refreshed after the walk so that palette lookups match the actor's new
		// spot.
		_activeActorRegion = paletteRegionAt(_activeActorX, _activeActorY);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		beginStaticSecondarySpeechLine(208, 0);
		if (roomInterrupted(*this))
			return;
		roomFlag(*this, kFlagArrivalRemarks) = 2;
		return;
	}
	runEntryPath(kPassagePose.x, kPassagePose.y, kPassagePose.facing, 589, 304);
}

void Scene2070::runEntryFromLabyrinth() {
	setActiveActorPose(kLabyrinthPose.x, kLabyrinthPose.y, kLabyrinthPose.facing, 0);
	_layerStack.setLayerFrame(0, 0);
	drawPlayableComposite();
	if (fadePaletteFromBlack())
		return;
	// An interrupted effect returns without setting flag 207 to 2, so it plays again on the next
	// entry from the labyrinth.
	if (roomFlag(*this, kFlagSeal) == 1) {
		if (!runSealMemoryEffect())
			return;
		roomFlag(*this, kFlagSeal) = 2;
	}
	beginSecondarySpeechLine(1, 0);
	if (roomInterrupted(*this))
		return;
	runEntryPath(kLabyrinthPose.x, kLabyrinthPose.y, kLabyrinthPose.facing, 239, 300);
	// Remark 0 plays only on the first arrival, while flag 209 is 0. Setting the flag to 1 lets
	// the right-passage entry play its own remark next.
	if (roomInterrupted(*this) || roomFlag(*this, kFlagArrivalRemarks) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagArrivalRemarks) = 1;
}

bool Scene2070::runSealMemoryEffect() {
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	soundPlayer(0).playSampleLooping(36, 50);
	_sealMemoryActive = true;
	_sealMemoryFrame = 0;
	const AnimationFrameEvent chime = sampleFrameEvent(kSealSoundStep, 46, 50, false);
	bool completed = true;
	for (uint32 step = 0; step < kSealSteps; step++) {
		if (animationPlaybackShouldStop()) {
			completed = false;
			break;
		}
		_sealMemoryFrame = sealMemoryFrameOfStep(step);
		if (step == kSealSoundStep)
			handleAnimationFrameEvent(chime, step);
		// A false wait means the frame simply elapsed. A true one means a request came in, and
		// only a fast-forward keeps the effect going.
		if (!waitForAnimationFrame(60, false))
			continue;
		if (!consumeAnimationFastForwardRequest()) {
			completed = false;
			break;
		}
		// Fast-forward replays the remaining steps without waiting, so the chime at step 86 still
		// fires and the last frame set is 89.
		for (uint32 rest = step + 1; rest < kSealSteps; rest++) {
			_sealMemoryFrame = sealMemoryFrameOfStep(rest);
			if (rest == kSealSoundStep)
				handleAnimationFrameEvent(chime, rest);
		}
		completed = !animationPlaybackShouldStop();
		break;
	}
	_sealMemoryActive = false;
	// Completion records flag 210 and rebuilds with code 1, which draws block list 5 and hands the
	// passage verb to action 307. The looping sample is stopped only when the effect is cut short.
	if (completed) {
		roomFlag(*this, kFlagSealSeen) = 1;
		applySceneStateToHotspotsAndPatches(1);
	} else {
		soundPlayer(0).stop();
	}
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	return completed;
}

void Scene2070::runAnimatedInventoryStateChange() {
	ActionOverlaySpec pickup(10, 13, nullptr, 0, 75);
	pickup.repeatedFrame = 0;
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(10, 0).actorReplacement(pickup);
	// Each guarded step takes effect only while the sequence can still finalize: the item is added
	// before flag 212 is cleared, and the patch comes last.
	if (sequence.canFinalize())
		addInventoryItem(kItemFromTheTomb);
	sequence.sound(1, 100);
	if (sequence.canFinalize())
		roomFlag(*this, kFlagItemHere) = 0;
	sequence.framebufferPatch(3);
}

bool Scene2070::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// The code argument is not consulted; each call rebuilds from the flags alone.
	if (!beginRoomStateRebuild(*this))
		return true;
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	Common::Array<byte> &regions = _surfaces.regionTable;
	RoomHotspotEdits edits(*this);
	auto mapItem = [&](uint8 from, uint8 to) { edits.map(from, to); };
	Graphics::ManagedSurface &base = _surfaces.baseFramebuffer;
	if (roomFlag(*this, kFlagSealSeen) != 0)
		drawArenaBlockList(*this, 5, base);
	const bool otherLayout = roomFlag(*this, kFlagOtherLayout) != 0;
	if (otherLayout) {
		drawArenaBlockList(*this, 6, base);
		// Only the first 256 region entries are rewritten, and the size test guards shorter
		// tables.
		for (uint32 c = 0; c < 256 && c < regions.size(); c++)
			if (regions[c] == 8)
				regions[c] = 0;
		mapItem(8, 0);
		mapItem(9, 0);
	} else {
		for (uint32 c = 0; c < 256 && c < regions.size(); c++)
			if (regions[c] > 3)
				regions[c] = 1;
		mapItem(6, 0);
		mapItem(8, 5);
		mapItem(9, 4);
		// Route entries 437 and 817, and threshold 3 in both depth-threshold arrays, are
		// overridden only in the default layout, each behind a size check.
		Common::Array<uint8> &routes = _pathController.routeTable();
		if (routes.size() > 437)
			routes[437] = 2;
		if (routes.size() > 817)
			routes[817] = 1;
		for (Common::Array<uint16> *thresholds : {&_surfaces.baseDepthThresholds, &_surfaces.workingDepthThresholds})
			if (thresholds->size() > 3)
				(*thresholds)[3] = 0;
	}
	if (roomFlag(*this, kFlagItemHere) == 0) {
		mapItem(7, 0);
		if (otherLayout)
			drawArenaBlockList(*this, 9, base);
	}
	// The walkable mask is copied from the region table after the layout edits, and regions 2 and
	// 3 are then made unwalkable.
	_surfaces.walkableMask = regions;
	for (byte &region : _surfaces.walkableMask)
		if (region == 2 || region == 3)
			region = 0;
	_hotspotTable.load(working, _resources.metadata, _textStore.stageSmallRows());
	// Until the seal memory is seen, verb record 41 uses handler 1. Afterwards it runs action 307,
	// which walks to the passage pose.
	if (roomFlag(*this, kFlagSealSeen) == 0) {
		_hotspotTable.setVerbActionHandlerByGlobalRecordIndex(kPassageVerbRecord, 1);
	} else {
		const ScenePoint passage(kPassagePose.x, kPassagePose.y);
		_hotspotTable.setActionTarget(5, passage, passage);
		_hotspotTable.setVerbActionHandlerByGlobalRecordIndex(kPassageVerbRecord, 307);
	}
	return true;
}

bool Scene2070::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// x is clamped to 100..695. The search walks down the column from y+1 to row 478, then back up
	// from where it stopped to row 1, and finally tests row 0. For y = 300 with nothing walkable
	// below, the first loop leaves y at 479. The result is false only when the whole column is
	// unwalkable.
	x = CLIP(x, 100, 695);
	if (y <= 478) {
		for (y++; y <= 478; y++)
			if (walkableMaskAt(x, y))
				return true;
	}
	for (; y > 0; y--)
		if (walkableMaskAt(x, y))
			return true;
	return walkableMaskAt(x, 0) != 0;
}

AmbientAudioProfile Scene2070::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

bool Scene2070::dispatchCustomSceneAction(uint16 actionId) {
	// The speech variant is 1 once the seal memory has been seen, and 0 before.
	const uint8 seen = roomFlag(*this, kFlagSealSeen) != 0 ? 1 : 0;
	switch (actionId) {
	case 301:
		// Flag 207 at 2 (seal effect finished) leads to state 2051, otherwise to 2063.
		setRoomState(*this, roomFlag(*this, kFlagSeal) == 2 ? 2051 : 2063);
		return true;
	case 305:
		beginSecondarySpeechLine(5, seen);
		return true;
	case 307:
		setRoomState(*this, 2080);
		return true;
	case 308:
		beginSecondarySpeechLine(7, seen);
		return true;
	case 309:
		if (seen)
			beginStaticSecondarySpeechLine(8, 0);
		else
			beginSecondarySpeechLine(7, 0);
		return true;
	case 310:
		if (seen)
			beginStaticSecondarySpeechLine(19, (uint8)roomRandom(*this, 1));
		else
			beginStaticSecondarySpeechLine(11, 0);
		return true;
	case 313:
		runAnimatedInventoryStateChange();
		return true;
	default:
		break;
	}
	// Actions without a case fall through to fixed remarks; for an id not listed, the result is
	// whatever playRoomRemark returns.
	static const RoomRemark kRemarks[] = {{302, 2}, {303, 3}, {304, 4}, {306, 6}, {311, 8}, {312, 9}, {314, 11}};
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

} // namespace Velmora
