/*
 * Runs room 7030: five layers (two pairs of fidgeting images on layers 0-3 and a wandering figure
 * on layer 4) advance on two interval clocks in each gameplay tick. advanceAmbientAudio changes
 * the figure's behaviour when the music cue changes: it rests on cue 15 and moves faster on cue
 * 14. Three scene flags are mirrored in _roomScratchFlags, and the actions that change one write
 * both copies and then call applySceneStateToHotspotsAndPatches. That call takes code 0 for
 * regions and passage points, kSceneStateSpot for the spot patch and hotspot mask, or 255 for
 * both. Actions 313-315 exchange item 12, take the bone or take item 12, and change the inventory
 * only when the blocking animation was not interrupted.
 */
#include "chapter7/scene7030.h"

#include "common/textconsole.h"

#include "gameplay_state.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 7030;
// Room state that action 301 of room 7040 sets to come here; runCustomEntrySequence picks the
// first entry walk for it.
const uint16 kFromRoom7040State = 7031;
const uint16 kRoom7040State = 7040;
const uint16 kRoom7010ReturnState = 7011;

const uint16 kFlagFigure = 387;
const uint16 kFlagBoneTaken = 388;
const uint16 kFlagItemSpot = 389;
// Room state entries copy these flags.
const uint8 kStateFigure = 0;
const uint8 kStateBone = 1;
const uint8 kStateItemSpot = 2;

// kItemSpot is what the spot yields and kItemExchanged what action 313 turns it into; holding
// either, or kItemKey, stops the spot from being restocked on entry.
const uint8 kItemBone = 11;
const uint8 kItemSpot = 12;
const uint8 kItemExchanged = 13;
const uint8 kItemKey = 17;
// Hotspot id cleared from entries 256-511 of the working palette mask while the spot is empty, so
// the hotspot table loaded from that mask lacks it.
const uint8 kSpotHotspotItem = 5;

const uint32 kFigureLayer = 4;
// While the ambient cue is kMusicCueRest the figure rests and the bone can be taken;
// kFastWanderCue shortens the wander period to 60 ms.
const uint8 kMusicCueRest = 15;
const uint8 kFastWanderCue = 14;

// Block lists drawn into the base framebuffer over the spot: 8 while the flag is 1 or 2, 9 once it
// is 0.
const uint32 kSpotWithItemChunk = 8;
const uint32 kSpotEmptyChunk = 9;
const uint8 kSceneStateSpot = 2;
// Overlay frame of the pickup at which the spot empties, so the item vanishes during the animation
// rather than after it.
const int32 kSpotTakenStep = 3;

// Region id in the loaded mask that stands for the passage: rewritten to region 1 while the
// passage is open and to 0 while it is closed.
const uint8 kPassageRegion = 7;
/** Boundary points between regions 1 and 4 once the passage is floor: (from,
 * to, candidate, x, y). */
struct BoundaryPoint {
	// `from` and `to` are region ids and `candidate` picks one of three slots for that pair.
	uint8 from, to, candidate;
	int16 x, y;
};
// Each point is written to index 3 * (21 * from + to) + candidate of the boundary candidate table;
// the largest, {4, 1, 1}, lands at 3 * 85 + 1 = 256, which is why the table must hold more than
// 256 points.
const BoundaryPoint kPassagePoints[] = {
    {1, 4, 0, 329, 310}, {1, 4, 1, 367, 319}, {4, 1, 0, 330, 310}, {4, 1, 1, 368, 318}};

// Entry from room 7040 walks from (96, 270) to (307, 308); any other entry walks from (786, 413)
// to the default pose (506, 322).
const RoomEntryWalk kEntryWalks[] = {
    {kFromRoom7040State, 96, 270, 2, 307, 308},
    {kRoom, 786, 413, 4, 506, 322},
};

} // namespace

// Image for each of the figure layer's 25 frames. Frames 1-24 form the wander loop; positions
// whose entry is 0 (frames 0, 1 and 13) are where the rest step stops.
const uint8 Scene7030::kOverlayFigureFrameMap[25] = {0, 0, 1, 2, 3, 4, 3, 2, 3, 4, 3, 2, 1,
                                                     0, 5, 6, 7, 8, 7, 6, 7, 8, 7, 6, 5};
const uint8 Scene7030::kItem12PickupFrames[12] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 8, 9, 0};
const uint8 Scene7030::kItem12ExchangeFrames[56] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 25, 25,
    25, 25, 25, 25, 25, 25, 25, 25, 26, 27, 28, 29, 30, 31, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
// Copied into step delta slots 12-23 for a final leg that stays inside region 6.
const uint8 Scene7030::kFinalLegStepDeltas[12] = {5, 5, 5, 6, 2, 3, 4, 8, 10, 6, 3, 5};

// Rows 0-3 carry the pair images that showPairs sets; row 4 is kFigureLayer with its frame map.
const RoomLayerRow Scene7030::kLayerTable[kLayerCount] = {
    {kSceneStratumBehindActor, 6, 16, nullptr, 0, true, 0},
    {kSceneStratumBehindActor, 6, 16, nullptr, 0, true, 0},
    {kSceneStratumBehindActor, 6, 16, nullptr, 0, true, 0},
    {kSceneStratumBehindActor, 6, 16, nullptr, 0, true, 0},
    {kSceneStratumBehindActor, 5, 9, kOverlayFigureFrameMap, sizeof(kOverlayFigureFrameMap), false, 0},
};

// The config is built in an immediately invoked lambda so usesActorDepthTest can be set before the
// base class receives it; the start pose matches the end of the second entry walk.
Scene7030::Scene7030(VelmoraEngine *engine)
    : PlayableScene(engine, [] {
	      PlayableSceneConfig config(kRoom, SceneResourceLayout{12, 5, 11}, SceneViewport{96, 96, 96},
	                                 SceneActorPose{506, 322, 4});
	      config.usesActorDepthTest = true;
	      return config;
      }()) {}

Scene7030::~Scene7030() {}

// Layers are built first, since setLayerFrame, showPairs and showRoomLayer act on them. The
// scratch arrays are zeroed before the three flags are copied in, and the full rebuild with code
// 255 comes last so regions, boundary points, spot patch and hotspots all follow the copied flags.
void Scene7030::initializeCustomPreviewState() {
	buildRoomLayers(*this, kLayerTable, kLayerCount);
	_layerStack.setLayerFrame(kFigureLayer, 1);
	_firstPair.setRest(0, 4, true);
	_secondPair.setRest(8, 12, false);
	_overlayDirection = 1;
	_overlayPlayer.reset();
	// Both toggles are drawn before the pairs take them; each pair then draws its own step counts
	// from _random.
	const bool firstToggle = roomRandom(*this, 1) != 0;
	const bool secondToggle = roomRandom(*this, 1) != 0;
	_speech.resetRuntimeState(SpeechController::kNoGroup, 0);
	_firstPair.toggle = firstToggle;
	_firstPair.drawSteps(_random);
	_secondPair.toggle = secondToggle;
	_secondPair.drawSteps(_random);
	showPairs();
	_overlayClock.reset(75);
	_pairClock.reset(125);
	_overlayStepsLeft = 0;
	_ambientElapsedMs = 0;
	_ambientPreviousMusicCue = 0;
	setActiveActorPose(506, 322, 4, 0);
	memset(_roomScratch, 0, sizeof(_roomScratch));
	memset(_roomScratchFlags, 0, sizeof(_roomScratchFlags));

	GameplayState &game = _engine->gameplayState();
	_roomScratchFlags[kStateFigure] = game.sceneFlags[kFlagFigure];
	_roomScratchFlags[kStateBone] = game.sceneFlags[kFlagBoneTaken];
	_roomScratchFlags[kStateItemSpot] = game.sceneFlags[kFlagItemSpot];
	// The item comes back while none of its forms is held.
	if (!hasInventoryItem(kItemSpot) && !hasInventoryItem(kItemExchanged) && !hasInventoryItem(kItemKey) &&
	    _roomScratchFlags[kStateItemSpot] == 0)
		_roomScratchFlags[kStateItemSpot] = game.sceneFlags[kFlagItemSpot] = 2;
	// The figure layer shows for any nonzero figure flag, 1 or 2.
	showRoomLayer(*this, kFigureLayer, _roomScratchFlags[kStateFigure] != 0);
	applySceneStateToHotspotsAndPatches(255);
}

// Copies both frames of each pair onto layers 0-3; called after every pair step so the layers
// follow the pair state.
void Scene7030::showPairs() {
	_layerStack.setLayerFrame(0, _firstPair.frames[0]);
	_layerStack.setLayerFrame(1, _firstPair.frames[1]);
	_layerStack.setLayerFrame(2, _secondPair.frames[0]);
	_layerStack.setLayerFrame(3, _secondPair.frames[1]);
}

void Scene7030::prepareCustomComposite(bool, uint8, int, int, uint8 actorRegion) {
	// The region of the pose being drawn, which a cut-scene frame gives itself.
	updateActorDepthThresholds(actorRegion);
}

// The secondary actor is skipped only while an active overlay replaces the actor.
bool Scene7030::shouldDrawSecondaryActorInPlayableComposite() const {
	return !_overlayPlayer.active || !_overlayPlayer.replacesActor;
}

void Scene7030::runCustomEntrySequence() {
	// Any state other than 7031, including 7030 itself, takes the second walk.
	const RoomEntryWalk &walk = currentRoomState(*this) == kFromRoom7040State ? kEntryWalks[0] : kEntryWalks[1];
	runEntryPath(walk.fromX, walk.fromY, walk.facing, walk.toX, walk.toY);
}

// --- The loop
// ------------------------------------------------------------------------

void Scene7030::advanceChunk5AmbientOverlay() {
	// Advances the figure one tick. On the rest cue it moves toward a resting image: frames with f
	// % 12 at most 6 step down, the others step up, until the map gives 0. Frame 5 goes 4, 3, 2, 1
	// and stops; frame 10 goes 11, 12, 13 and stops. Otherwise the figure wanders in runs of
	// random length and direction.
	SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kFigureLayer);
	if (_engine->gameplayState().ambientMusicCue == kMusicCueRest) {
		// Resting: the figure steps back toward its first image.
		const uint8 f = figure ? figure->sprite.frame : 0;
		if (!figure || f > 24 || kOverlayFigureFrameMap[f] == 0)
			return;
		figure->sprite.setFrame(f % 12 <= 6 ? (uint8)(f - 1) : (uint8)(f + 1));
		return;
	}
	// A finished run draws a new length of 1 + roomRandom(3) ticks and a new direction.
	if (_overlayStepsLeft == 0) {
		_overlayStepsLeft = (uint8)(1 + roomRandom(*this, 3));
		_overlayDirection = roomRandom(*this, 1) == 1 ? 1 : -1;
	}
	if (figure) {
		// Frames wrap inside 1-24 and skip 0: 24 + 1 = 25 becomes 1, and 1 - 1 = 0 becomes 24.
		uint8 f = (uint8)(figure->sprite.frame + _overlayDirection);
		if (f == 0)
			f = 24;
		else if (f == 25)
			f = 1;
		figure->sprite.setFrame(f);
	}
	// The run shortens even when the figure layer is absent.
	_overlayStepsLeft--;
}

void Scene7030::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Each clock returns how many whole periods elapsedMs covered, so a long tick replays every
	// missed step in order.
	for (uint32 n = _overlayClock.advance(elapsedMs); n > 0; n--)
		advanceChunk5AmbientOverlay();
	for (uint32 n = _pairClock.advance(elapsedMs); n > 0; n--) {
		_firstPair.step(_random);
		_secondPair.step(_random);
		showPairs();
	}
	// Speech frames advance every 150 ms with the remainder carried over: 320 ms gives two frames
	// and leaves 20.
	if (_speech.primaryLeftTalking) {
		for (_speech.primaryLeftElapsedMs += elapsedMs; _speech.primaryLeftElapsedMs >= 150;
		     _speech.primaryLeftElapsedMs -= 150)
			advancePrimaryLeftSpeechFrame();
	}
}

AmbientAudioProfile Scene7030::ambientAudioProfile() const {
	// Cue 15 and a random cue of 12-14 take turns; the room plays its samples
	// itself.
	AmbientAudioProfile profile = createLoopingAmbientAudioProfile(75);
	profile.soundMode = AmbientAudioProfile::kNoSound;
	return profile;
}

// Keeps the room's two ambient sounds going, then lets the base class pick the music cue. Only a
// change of cue touches the figure: entering rest puts it on frame 0 at 75 ms, and leaving rest
// restarts it at frame 1 moving forward, at 60 ms on cue 14 and 75 ms otherwise.
void Scene7030::advanceAmbientAudio(uint32 elapsedMs) {
	ensureAmbientSoundCuePlaying(1, 11, 75);
	ensureAmbientSoundCuePlaying(2, 12, 50);
	const uint8 before = _engine->gameplayState().ambientMusicCue;
	updateAmbientAudioAndMusicCues(elapsedMs);
	const uint8 cue = _engine->gameplayState().ambientMusicCue;
	if (cue == before)
		return;
	if (cue == kMusicCueRest) {
		_layerStack.setLayerFrame(kFigureLayer, 0);
		_overlayClock.periodMillis = 75;
		return;
	}
	_layerStack.setLayerFrame(kFigureLayer, 1);
	_overlayDirection = 1;
	_overlayClock.periodMillis = cue == kFastWanderCue ? 60 : 75;
}

void Scene7030::setPrimaryLeftSpeechFrame(uint8 frame) {
	// Speech uses the figure layer with an offset of 11: speech frame 0 becomes layer frame 11.
	_layerStack.setLayerFrame(kFigureLayer, (uint8)(frame + 11));
}

// --- Floor, routes and the room's state
// ------------------------------------------------------

bool Scene7030::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Targets right of x = 578 are pulled back to it before the column search; returning true
	// reports the target as handled.
	x = MIN(x, 578);
	searchWalkableColumn(*this, x, y);
	return true;
}

bool Scene7030::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &) {
	// Crossing from region 6 into region 1 faces 4.
	if (currentRegion == 6 && nextRegion == 1) {
		requestedFacing = 4;
		return true;
	}
	// From region 1 into region 6, face 1 only when the boundary lies right of the actor and not
	// below it (boundary.y <= state.y); false leaves the facing to the default route code.
	if (currentRegion == 1 && nextRegion == 6 && state.x < boundary.x && boundary.y <= state.y) {
		requestedFacing = 1;
		return true;
	}
	return false;
}

bool Scene7030::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// A final leg inside region 6 overwrites slots 12-23 of the live step delta table, stopping
	// early if the table is shorter, and sets restoreStepDeltas to report the change.
	if (currentRegion == 6 && targetRegion == 6) {
		Common::Array<uint8> &live = _pathController.stepDeltas();
		for (uint32 i = 0; i < 12 && 12 + i < live.size(); i++)
			live[12 + i] = kFinalLegStepDeltas[i];
		requestedFacing = 1;
		restoreStepDeltas = true;
		return true;
	}
	// Inside region 1, face 1 when the target lies right of the actor and not below it.
	if (currentRegion == 1 && targetRegion == 1 && targetX > state.x && targetY <= state.y) {
		requestedFacing = 1;
		return true;
	}
	return false;
}

bool Scene7030::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Code 255 rebuilds both parts, 0 only regions and the passage, kSceneStateSpot only the spot;
	// the result is always true.
	const bool full = code == 255;
	if (full || code == 0) {
		const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
		Common::Array<byte> &regions = _surfaces.regionTable;
		// Open for figure flag 0 or 2, closed only for 1.
		const bool passageOpen = _roomScratchFlags[kStateFigure] != 1;
		for (uint32 i = 0; i < regions.size(); i++) {
			// Regions past the end of the loaded mask become 0; the passage id is rewritten only
			// in the first 256 entries.
			regions[i] = i < loaded.size() ? loaded[i] : 0;
			if (i < 256 && regions[i] == kPassageRegion)
				regions[i] = passageOpen ? 1 : 0;
		}
		Common::Array<ScenePoint> &points = _pathController.boundaryCandidates();
		// Boundary points are patched only for an open passage; a closed passage leaves the table
		// as it was.
		if (passageOpen && points.size() > 256) {
			for (const BoundaryPoint &p : kPassagePoints) {
				const uint32 at = 3 * (21 * p.from + p.to) + p.candidate;
				if (at < points.size())
					points[at] = ScenePoint(p.x, p.y);
			}
		}
		rebuildWalkablePaletteMask();
	}
	if (full || code == kSceneStateSpot) {
		// The base is restored first so the previous patch does not show under the new one.
		restoreBaseFramebufferFromOriginal();
		const bool taken = _roomScratchFlags[kStateItemSpot] == 0;
		drawArenaBlockList(*this, taken ? kSpotEmptyChunk : kSpotWithItemChunk, _surfaces.baseFramebuffer);
		const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
		Common::Array<byte> &working = _surfaces.workingPaletteMask;
		// Only entries 256-511 are rewritten, and only when both masks hold at least 512 entries;
		// the hotspot table is reloaded either way.
		if (loaded.size() >= 512 && working.size() >= 512) {
			for (uint32 i = 256; i < 512; i++)
				working[i] = taken && loaded[i] == kSpotHotspotItem ? 0 : loaded[i];
		}
		_hotspotTable.load(working, _resources.metadata, _textStore.stageSmallRows());
	}
	return true;
}

// --- Actions
// ---------------------------------------------------------------------------

bool Scene7030::dispatchCustomSceneAction(uint16 actionId) {
	// Ids 0, 1, 3, 9, 13, 18 and 24 return false so the caller handles them; unknown ids log a
	// warning and still count as handled, and 312 is accepted without effect.
	GameplayState &game = _engine->gameplayState();
	switch (actionId) {
	case 301:
		setRoomState(*this, kRoom7040State);
		return true;
	case 302:
		beginSecondarySpeechLine(1, 0);
		return true;
	case 303:
		setRoomState(*this, kRoom7010ReturnState);
		return true;
	case 304:
		beginSecondarySpeechLine(2, 0);
		return true;
	case 305:
		beginSecondarySpeechLine(3, 0);
		return true;
	case 306:
		// With the figure flag not at 1 only variant 1 plays. At 1, variant 0 plays and, unless
		// interrupted, the flag becomes 2 and code 0 opens the passage.
		if (_roomScratchFlags[kStateFigure] != 1) {
			beginSecondarySpeechLine(4, 1);
			return true;
		}
		beginSecondarySpeechLine(4, 0);
		if (roomInterrupted(*this))
			return true;
		_roomScratchFlags[kStateFigure] = game.sceneFlags[kFlagFigure] = 2;
		applySceneStateToHotspotsAndPatches(0);
		return true;
	case 309:
		beginSecondarySpeechLine(7, 0);
		if (roomInterrupted(*this))
			return true;
		_roomScratchFlags[kStateItemSpot] = game.sceneFlags[kFlagItemSpot] = 2;
		applySceneStateToHotspotsAndPatches(kSceneStateSpot);
		return true;
	case 310:
		beginSecondarySpeechLine(8, 0);
		return true;
	case 311:
		beginSecondarySpeechLine(9, 0);
		return true;
	case 312:
		return true;
	case 313:
		handleActionHandler313ExchangeItem0CFor0D();
		return true;
	case 314:
		handleActionHandler314PickupBone();
		return true;
	case 315:
		handleActionHandler315PickupItem0C();
		return true;
	case 316:
		beginSecondarySpeechLine(10, 1);
		return true;
	case 0:
	case 1:
	case 3:
	case 9:
	case 13:
	case 18:
	case 24:
		return false;
	default:
		warning("Unhandled %s action handler %u", sceneDebugName(), actionId);
		return true;
	}
}

void Scene7030::handleActionHandler313ExchangeItem0CFor0D() {
	// The line starts first and runs while the replacement overlay plays; the wait happens only if
	// the line started, and the swap of item 12 for 13 is skipped on interruption.
	const bool started = startRealtimeSecondarySpeechLine(10, 0, 0);
	runActorReplacement(ActionOverlaySpec(11, 32, kItem12ExchangeFrames, sizeof(kItem12ExchangeFrames), 75));
	if (started)
		waitForRealtimeSpeech(true);
	if (roomInterrupted(*this))
		return;
	removeInventoryItem(kItemSpot);
	addInventoryItem(kItemExchanged);
	_engine->gameplayState().sceneFlags[kFlagInventoryChanged] = 1;
	playRoomSample(*this, 1, 100);
}

void Scene7030::handleActionHandler314PickupBone() {
	// The bone already held gives variant 2 and any cue but the rest cue gives variant 3.
	// kFlagBoneTaken is written below, but this test reads the inventory.
	if (hasInventoryItem(kItemBone)) {
		beginSecondarySpeechLine(5, 2);
		return;
	}
	GameplayState &game = _engine->gameplayState();
	if (game.ambientMusicCue != kMusicCueRest) {
		beginSecondarySpeechLine(5, 3);
		return;
	}
	beginSecondarySpeechLine(5, 0);
	ActionOverlaySpec spec(7, 13, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	runActorReplacement(spec);
	if (roomInterrupted(*this))
		return;
	addInventoryItem(kItemBone);
	game.sceneFlags[kFlagInventoryChanged] = 1;
	playRoomSample(*this, 1, 100);
	_roomScratchFlags[kStateBone] = game.sceneFlags[kFlagBoneTaken] = 1;
	beginSecondarySpeechLine(5, 1);
}

void Scene7030::handleActionHandler315PickupItem0C() {
	GameplayState &game = _engine->gameplayState();
	if (_roomScratchFlags[kStateItemSpot] == 1) {
		beginSecondarySpeechLine(7, 0);
		if (roomInterrupted(*this))
			return;
		_roomScratchFlags[kStateItemSpot] = game.sceneFlags[kFlagItemSpot] = 2;
		applySceneStateToHotspotsAndPatches(kSceneStateSpot);
	}
	ActionOverlaySpec spec(10, 10, kItem12PickupFrames, sizeof(kItem12PickupFrames), 75);
	// At kSpotTakenStep the scratch byte drops to 0 and the spot is redrawn during the overlay;
	// the scene flag is not touched there.
	spec.frameEvents.push_back(commitByteFrameEvent(kSpotTakenStep, &_roomScratchFlags[kStateItemSpot], 0));
	spec.frameEvents.push_back(sceneStateFrameEvent(kSpotTakenStep, kSceneStateSpot));
	runActorReplacement(spec);
	if (roomInterrupted(*this))
		return;
	// Escape ends the overlay before its frame events: the spot empties all the
	// same.
	if (_roomScratchFlags[kStateItemSpot] != 0) {
		_roomScratchFlags[kStateItemSpot] = 0;
		applySceneStateToHotspotsAndPatches(kSceneStateSpot);
	}
	// The persisted flag is cleared only here, after an uninterrupted animation.
	game.sceneFlags[kFlagItemSpot] = 0;
	addInventoryItem(kItemSpot);
	game.sceneFlags[kFlagInventoryChanged] = 1;
	playRoomSample(*this, 1, 100);
}

} // namespace Velmora
