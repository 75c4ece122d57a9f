/*
 * Runs room 3010. The constructor adds the windmill and forest layers plus a windmill animation
 * track. Each gameplay step lets WindmillLayer follow its turning flag and advances a small random
 * state machine for the forest. drawCustomComposite stacks the windmill, the actor, a foreground
 * chosen by the actor's row, and the forest. It switches to an overlay order during the climb or
 * any overlay that replaces the actor. Actions 302, 305, 307 and 311 leave the room. 305, 307 and
 * 311 first play departure clips whose waits keep both layers animating, and 311 then climbs,
 * waiting on the sails' frame.
 */
#include "chapter3/scene3010.h"

#include "backend/system.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/windmill_layer.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"


namespace Velmora {

namespace {

const uint16 kRoom = 3010;
// Chunks up to 9 and the climb strip 13 are loaded into the arena; the clip chunks 10 and 11 are
// read separately by loadVariableChunk.
const uint32 kLastLoadedArenaChunk = 9;
const uint32 kClimbChunk = 13;

const uint32 kLowerForegroundChunk = 5;
const uint32 kUpperForegroundChunk = 6;
// An actor above row 332 gets the upper foreground; e.g. y 331 uses chunk 6 and y 332 uses chunk
// 5.
const int kForegroundSplitY = 332;

enum Layer : uint32 { kWindmillLayer = 0, kForestLayer = 1 };
const uint32 kWindmillChunk = 7;
const uint16 kWindmillFrames = WindmillLayer::kFrames;
const uint8 kWindmillRestFrame = 4;
const uint32 kWindmillFrameMillis = 125;
// The two sail frames at which the climb's hold ends.
const uint8 kWindmillGripFrames[] = {9, 24};

const uint32 kForestChunk = 9;
const uint16 kForestImages = 15;
// advanceForestIdleLayer steps through indices of this map: 1 to 6 for the short run and 3 to 20
// for the long run.
const uint8 kForestFrameMap[] = {0, 1, 1, 1, 1, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// 20, the last index of the map.
const uint8 kForestLastFrame = sizeof(kForestFrameMap) - 1;
const uint8 kForestShortRunLastFrame = 6;
const uint8 kForestLongRunFirstFrame = 3;
const uint32 kForestStepMillis = 75;

const uint32 kDoorOverlayChunk = 8;
const uint32 kDoorOverlayStrip = 6;
const uint8 kDoorOverlayFrames[] = {1, 2, 3, 4, 5};

const uint32 kFirstClipChunk = 10;
const uint32 kFirstClipFrames = 118;
const uint32 kSecondClipChunk = 11;
const uint32 kSecondClipFrames = 81;
const uint32 kClipFrameMillis = 75;
const uint32 kSecondClipPause = 2000;
const uint32 kWaitSliceMillis = 10;

const uint32 kClimbStrip = 18;
const uint8 kClimbLeadFrames[] = {0, 0, 1, 2, 3, 4, 5};
const uint8 kClimbHoldFrame = 6;
const uint8 kClimbFirstRiseFrame = 7;
const uint8 kClimbLastRiseFrame = 16;
const uint8 kClimbTopFrame = 17;
const uint32 kClimbLeadMillis = 75;
const uint32 kClimbRiseMillis = 125;
const uint32 kClimbPollMillis = 10;

const uint8 kEffectVolume = 100;
const uint16 kArrivalFromLeftSample = 4;
const uint16 kDoorSample = 3;

struct StartPose {
	uint16 state;
	int16 x, y;
	uint8 facing;
};
// Any state not listed here gets kDefaultPose.
const StartPose kStartPoses[] = {
	{Chapter3::kState3010FromRight, 632, 349, 4},
	{Chapter3::kState3010FromLeft, 297, 319, 2},
};
const StartPose kDefaultPose = {Chapter3::kState3010, 352, 458, 1};

const RoomRemark kRemarks[] = {
	{301, 1}, {303, 2}, {304, 3}, {306, 5}, {308, 7}, {309, 8}, {310, 9},
};

} // namespace

Scene3010::Scene3010(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, kWindmillChunk, kWindmillFrames, nullptr, 0, true, kWindmillRestFrame);
	appendSceneLayer(kSceneStratumInFrontOfActor, kForestChunk, kForestImages, kForestFrameMap, sizeof(kForestFrameMap),
	                 true, 0);
	// The index is kept for resetTrack and followFlag; clip waits advance all tracks directly.
	_windmillTrackIndex = WindmillLayer::appendTrack(*this, kWindmillLayer, WindmillLayer::kFrames, kWindmillFrameMillis);
}

Scene3010::~Scene3010() {}

bool Scene3010::shouldLoadArenaChunk(uint32 chunk) const {
	return chunk <= kLastLoadedArenaChunk || chunk == kClimbChunk;
}

AmbientAudioProfile Scene3010::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

uint8 Scene3010::windmillFrame() const {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kWindmillLayer);
	return layer ? layer->sprite.frame : 0;
}

void Scene3010::resetAnimationLayers() {
	// The windmill is set back to rest frame 4 and the forest back to idle frame 0. The forest
	// period becomes 75 ms here; until then it is 0, which keeps advanceForestIdleLayer from
	// stepping.
	_layerStack.resetActiveLayersToDefaults();
	WindmillLayer::resetTrack(*this, _windmillTrackIndex, kWindmillLayer, kWindmillRestFrame);
	_forestIdleFrame = 0;
	_forestIdleElapsed = 0;
	_forestIdlePeriod = kForestStepMillis;
	_forestIdleState = kForestIdle;
}

void Scene3010::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetAnimationLayers();
	const uint16 state = currentRoomState(*this);
	StartPose pose = kDefaultPose;
	// The last matching entry wins.
	for (const StartPose &p : kStartPoses)
		if (p.state == state)
			pose = p;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	_activeActorRegion = paletteRegionAt(pose.x, pose.y);
}

void Scene3010::prepareCustomGameplayLoop() {
	resetAnimationLayers();
}

void Scene3010::advanceCustomGameplayLoop(uint32 elapsedMs) {
	WindmillLayer::followFlag(*this, _windmillTrackIndex);
	advanceForestIdleLayer(elapsedMs);
}

void Scene3010::advanceForestIdleLayer(uint32 elapsedMs) {
	_forestIdleElapsed += elapsedMs;
	// A zero period returns early. This also keeps the loop below from spinning forever.
	if (_forestIdlePeriod == 0)
		return;
	// Each whole period is one step; e.g. 160 ms at 75 ms gives two steps and leaves 10 ms.
	while (_forestIdleElapsed >= _forestIdlePeriod) {
		_forestIdleElapsed -= _forestIdlePeriod;
		switch (_forestIdleState) {
		case kForestIdle:
			// A long run can start only from frame 0, when roomRandom(*this, 999) returns 0.
			// Failing that, a draw against 24 may start the short run at frame 1.
			if (_forestIdleFrame == 0 && roomRandom(*this, 999) == 0) {
				_forestIdleState = kForestLongRun;
				_forestIdleFrame = kForestLongRunFirstFrame;
			} else if (roomRandom(*this, 24) == 0) {
				_forestIdleState = kForestShortRun;
				_forestIdleFrame = 1;
			}
			break;
		case kForestLongRun:
			// After its last index the long run stays in kForestHeld; nothing here leaves that
			// state until resetAnimationLayers.
			if (_forestIdleFrame < kForestLastFrame)
				_forestIdleFrame++;
			else
				_forestIdleState = kForestHeld;
			break;
		case kForestShortRun:
			if (_forestIdleFrame < kForestShortRunLastFrame) {
				_forestIdleFrame++;
			} else {
				// After index 6 the short run returns to idle at frame 0.
				_forestIdleFrame = 0;
				_forestIdleState = kForestIdle;
			}
			break;
		default:
			break;
		}
		// The frame is written on every step, changed or not, but only when the layer is active.
		if (_layerStack.activeLayer(kForestLayer))
			_layerStack.setLayerFrame(kForestLayer, _forestIdleFrame);
	}
}

void Scene3010::drawForeground(int actorY) {
	drawArenaBlockList(*this, actorY < kForegroundSplitY ? kUpperForegroundChunk : kLowerForegroundChunk,
	                   _surfaces.sceneFramebuffer);
}

void Scene3010::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	// During the climb the foreground is left out entirely. Other actor-replacing overlays draw it
	// first, beneath the windmill, the overlay and the forest.
	if (_climbOverlayActive || (_overlayPlayer.active && _overlayPlayer.replacesActor)) {
		if (!_climbOverlayActive)
			drawForeground(y);
		drawSceneLayer(kWindmillLayer);
		drawActionOverlayLayer();
		drawSceneLayer(kForestLayer);
		return;
	}
	// Normal order: windmill behind, actors, the row-chosen foreground, then the forest on top.
	drawSceneLayer(kWindmillLayer);
	drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
	                                  -1);
	drawForeground(y);
	drawSceneLayer(kForestLayer);
}

void Scene3010::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	case Chapter3::kState3010:
		// The first-visit line plays only while its flag is 0. The flag is set only if the line
		// was not interrupted, so an interrupted line plays again on the next entry.
		runEntryPath(317, 479, 1, 352, 458);
		if (roomInterrupted(*this) || roomFlag(*this, Chapter3::kFlag3010EntryRemark) != 0)
			return;
		beginSecondarySpeechLine(0, 0);
		if (!roomInterrupted(*this))
			roomFlag(*this, Chapter3::kFlag3010EntryRemark) = 1;
		break;
	case Chapter3::kState3010FromRight:
		runEntryPath(632, 349, 4, 632, 349);
		break;
	case Chapter3::kState3010FromLeft:
		// The sample starts before the walk, so it plays during the arrival.
		playRoomSample(*this, kArrivalFromLeftSample, kEffectVolume);
		runEntryPath(239, 313, 2, 297, 319);
		break;
	default:
		PlayableScene::runCustomEntrySequence();
		break;
	}
}

bool Scene3010::dispatchCustomSceneAction(uint16 actionId) {
	// Remark-table actions are handled first; the remaining ids are exits.
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	switch (actionId) {
	case 302: {
		ActionOverlaySpec spec(kDoorOverlayChunk, kDoorOverlayStrip, kDoorOverlayFrames, sizeof(kDoorOverlayFrames),
		                       kClimbLeadMillis);
		spec.drawsThroughBackgroundRestore = true;
		runActorReplacement(spec);
		// An interrupted door animation leaves the room state alone, yet the action still counts
		// as handled.
		if (roomInterrupted(*this))
			return true;
		playRoomSample(*this, kDoorSample, kEffectVolume);
		setRoomState(*this, Chapter3::kState3050);
		return true;
	}
	case 305:
		// The flag, set only after a completed departure to 3020, is passed as the line's second
		// argument.
		beginSecondarySpeechLine(4, roomFlag(*this, Chapter3::kFlag3010LeftFor3020));
		if (roomInterrupted(*this))
			return true;
		runDepartureTransition(true);
		if (roomInterrupted(*this))
			return true;
		setRoomState(*this, Chapter3::kState3020);
		// Only reached when the line and clips ran uninterrupted.
		roomFlag(*this, Chapter3::kFlag3010LeftFor3020) = 1;
		return true;
	case 307:
		// Passes room 3080's first-remark flag as the line's argument; only the first clip plays
		// for this exit.
		beginSecondarySpeechLine(6, roomFlag(*this, Chapter3::kFlag3080FirstRemark));
		if (roomInterrupted(*this))
			return true;
		runDepartureTransition(false);
		if (!roomInterrupted(*this))
			setRoomState(*this, Chapter3::kState3080);
		return true;
	case 311:
		// Until the machine is activated, the line plays with argument 2 and the actor stays.
		if (roomFlag(*this, Chapter3::kFlagMachineActivated) == 0) {
			beginSecondarySpeechLine(10, 2);
			return true;
		}
		beginSecondarySpeechLine(10, 0);
		if (roomInterrupted(*this))
			return true;
		runDepartureTransition(true);
		if (roomInterrupted(*this))
			return true;
		// Both clips play before the climb, and state 3040 follows only if the climb was not
		// interrupted.
		runWindmillClimbOverlay();
		if (!roomInterrupted(*this))
			setRoomState(*this, Chapter3::kState3040);
		return true;
	case 312:
		// Hands over to the travel map for chapter 3's destination.
		requestTravelScreenSelection(Chapter3::kTravelDestination);
		return true;
	default:
		return false;
	}
}

// --- Departure clips --------------------------------------------------------------------

void Scene3010::runDepartureTransition(bool withSecondClip) {
	// The scene buffer holds the base, the actor and the foreground but not the animated layers.
	// copyCompositeTo snapshots it into work, and each clip frame then builds on that snapshot.
	Common::Array<byte> work;
	copyBaseFramebufferToSceneFramebuffer();
	drawActiveAndSecondaryActorFrames(true, _activeActorFacing, _activeActorCel, _activeActorX, _activeActorY, false,
	                                  0, 0, 0, 0, -1);
	drawForeground(_activeActorY);
	WindmillLayer::copyCompositeTo(*this, work);

	bool skipped = false;
	Common::Array<byte> clipData;
	// A chunk that fails to load skips its clip. The second clip reuses the same buffer and
	// inherits the first clip's skip, so it plays without waits.
	if (loadVariableChunk(kFirstClipChunk, clipData))
		skipped = playDepartureClip(DepartureClip{clipData, kFirstClipFrames, work}, false, 0);
	if (withSecondClip && !roomInterrupted(*this) && loadVariableChunk(kSecondClipChunk, clipData))
		playDepartureClip(DepartureClip{clipData, kSecondClipFrames, work}, skipped, kSecondClipPause);
}

bool Scene3010::playDepartureClip(const DepartureClip &clip, bool skipped, uint32 initialWait) {
	if (clip.frameCount == 0)
		return skipped;
	// Frame 0 is composed without accumulating; frames 1 onward are first applied to work.
	drawDepartureFrame(clip, 0, false);
	if (initialWait != 0 && !skipped)
		skipped = waitDepartureFrame(initialWait, clip, 0);
	for (uint32 frame = 1; frame < clip.frameCount; frame++) {
		if (roomInterrupted(*this))
			return skipped;
		// An initial wait replaces the wait before frame 1. E.g. the second clip holds frame 0 for
		// 2000 ms, draws frame 1 at once, then waits 75 ms before each later frame.
		const bool waitBefore = frame > 1 || initialWait == 0;
		// Once skipped, the remaining frames are drawn back to back until an interruption.
		if (!skipped && waitBefore)
			skipped = waitDepartureFrame(kClipFrameMillis, clip, (uint8)(frame - 1));
		if (roomInterrupted(*this))
			return skipped;
		drawDepartureFrame(clip, (uint8)frame, true);
	}
	return skipped;
}

void Scene3010::composeDepartureFrame(const DepartureClip &clip, uint8 frame) {
	// Each composition restarts from work, so the layers and the delta are drawn on a fresh copy
	// each time.
	WindmillLayer::copyCompositeFrom(*this, clip.work);
	drawSceneLayer(kWindmillLayer);
	drawSceneLayer(kForestLayer);
	drawClipFrameDeltaFromResource(clip.data, 0, clip.data.size(), clip.frameCount, frame);
	presentFrame(nullptr, nullptr, false);
}

void Scene3010::drawDepartureFrame(const DepartureClip &clip, uint8 frame, bool accumulate) {
	if (accumulate)
		WindmillLayer::applyClipFrame(clip.data, clip.frameCount, frame, clip.work);
	composeDepartureFrame(clip, frame);
}

bool Scene3010::waitDepartureFrame(uint32 ms, const DepartureClip &clip, uint8 frame) {
	// A zero wait only reports whether the room was interrupted.
	if (ms == 0)
		return roomInterrupted(*this);
	uint32 remaining = ms, sinceRedraw = 0;
	while (remaining > 0) {
		// Any event from pollEvents counts as a skip, as does an interruption before or after
		// polling.
		if (roomInterrupted(*this) || pollEvents(true) || roomInterrupted(*this))
			return true;
		const uint32 slice = MIN(remaining, kWaitSliceMillis);
		g_system->delayMillis(slice);
		remaining -= slice;
		WindmillLayer::followFlag(*this, _windmillTrackIndex);
		// Tracks advance only while the windmill turns, so a still windmill stays put during clip
		// waits.
		if (WindmillLayer::turns(*this))
			_animationTracks.advance(slice, _random);
		advanceForestIdleLayer(slice);
		// sinceRedraw adds 10 per slice, so the held frame is redrawn every 8 slices (80 ms) to
		// keep the layers moving. There is no redraw on the final slice, because the caller draws
		// the next frame right after.
		sinceRedraw += kWaitSliceMillis;
		if (sinceRedraw >= kClipFrameMillis && remaining > 0) {
			composeDepartureFrame(clip, frame);
			sinceRedraw = 0;
		}
	}
	return false;
}

// --- The windmill climb -----------------------------------------------------------------

void Scene3010::runWindmillClimbOverlay() {
	// Set first so that drawCustomComposite leaves out the foreground for every climb frame.
	_climbOverlayActive = true;
	// begin's result goes back to finish so the overlay ends as it began.
	const bool replaced =
	    _overlayPlayer.begin(kClimbChunk, kClimbStrip, nullptr, 0, kSceneStratumActorReplacement, true, false);
	// Shows one climb frame, optionally waits, and reports whether the climb may go on.
	auto show = [this](uint8 frame, uint32 ms) {
		_overlayPlayer.setFrame(frame);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, false);
		if (ms != 0)
			waitSceneMillis(ms, false);
		return !roomInterrupted(*this);
	};
	bool going = true;
	// After an interruption the remaining lead frames are not shown.
	for (uint8 frame : kClimbLeadFrames)
		if (going)
			going = show(frame, kClimbLeadMillis);
	if (going)
		going = show(kClimbHoldFrame, 0);
	// The actor holds on frame 6 until the sails show frame 9 or 24. If the windmill is not
	// turning, the hold ends at once. A true from waitSceneMillis also ends it, and the rise still
	// follows unless the room was interrupted.
	while (going && WindmillLayer::turns(*this)) {
		const uint8 sails = windmillFrame();
		if (_layerStack.activeLayer(kWindmillLayer) &&
		    (sails == kWindmillGripFrames[0] || sails == kWindmillGripFrames[1]))
			break;
		if (waitSceneMillis(kClimbPollMillis, false))
			break;
	}
	going = going && !roomInterrupted(*this);
	// Rise frames 7 to 16 show for 125 ms each, then the top frame 17 with no wait.
	for (uint8 frame = kClimbFirstRiseFrame; going && frame <= kClimbLastRiseFrame; frame++)
		going = show(frame, kClimbRiseMillis);
	if (going)
		show(kClimbTopFrame, 0);
	// The overlay is finished before the flag is cleared, so later composites return to the normal
	// order.
	_overlayPlayer.finish(replaced);
	_climbOverlayActive = false;
}

} // namespace Velmora
