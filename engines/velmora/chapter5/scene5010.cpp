/*
 * Runs the mine-transport hub as a playable room. The entry sequence depends on the room state:
 * the hub state walks the actor in, and any other state plays a cart return. Room flags for cart
 * away, transport ready, panel used, destinations filled and the pending remark drive the state
 * rebuild, which picks patches, metadata and verb modes, so every flag change here is followed by
 * a rebuild. Before the first departure, ensureMineDestinationTable fills the destination table.
 * currentDestination then reads it through the lever combination to choose the next room state,
 * and drawCustomComposite stacks foreground block lists around the actor.
 */
#include "chapter5/scene5010.h"

#include "chapter5/chapter5_state.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

namespace C5 = Chapter5;

const uint16 kRoom = 5010;

// Arena chunks.
const uint32 kHighForegroundChunk = 5;   ///< over the actor while y < 312
const uint32 kIndicatorChunk = 6;
const uint16 kIndicatorImages = 9;
const uint32 kMiddleForegroundChunk = 7; ///< over the actor while y < 335
const uint32 kBoardingChunk = 8;
const uint32 kBoardingFrames = 8;
// The state rebuild applies exactly one of these pairs: the first while the cart-away flag is set,
// the second while it is clear.
const uint32 kCartAwayPatches[] = {9, 12};
const uint32 kCartHerePatches[] = {10, 11};
const uint32 kFloorForegroundChunk = 13; ///< over the actor on floor regions 6 to 8
const uint32 kArrivalChunk = 15;
const uint32 kArrivalFrames = 52;
const uint32 kDepartureChunk = 16;
const uint32 kDepartureFrames = 63;
const uint32 kPreparationChunk = 27;
// The boarding, departure and arrival overlays share this frame time, so the cart sample at step
// 30 of the departure and arrival clips plays about 2.25 s in.
const uint32 kCartFrameMillis = 75;
const int32 kCartSoundStep = 30;

// The first entry walks the actor to the hub point, and a return walks it to the return point; the
// preview pose uses one or the other depending on the room state.
const int kHubX = 611, kHubY = 370;
const int kReturnX = 553, kReturnY = 369;
const int kArrivalX = 540, kArrivalY = 332;
// The first entry starts walking from the entry point, the actor is posed at the arrival point
// while the arrival overlay replaces it, and preparation walks it to the prepared point.
const int kEntryX = 637, kEntryY = 260;
const int kPreparedX = 286, kPreparedY = 363;
const uint8 kStandFacing = 4;

// These are actor y thresholds for the foreground block lists; drawCustomComposite applies them in
// a fixed order.
const int kForegroundSplitY = 363;
const int kMiddleForegroundY = 335;
const int kHighForegroundY = 312;
const uint8 kFirstForegroundRegion = 6, kLastForegroundRegion = 8;

const uint16 kDepartureSample = 21;
const uint16 kArrivalSample = 22;
const uint16 kShakeSample = 23;
const uint8 kFullVolume = 100;

// Preparation takes 3 s without the picture, or 1 s, then 5 s of picture, then 1 s with it.
const uint32 kReadyWaitMillis = 3000;
const uint32 kPictureLeadMillis = 1000;
const uint32 kPictureMillis = 5000;

// Once the panel has been used, the default strip of hotspot metadata item 5 becomes strip 5.
const uint8 kPanelUsedItem = 5;
const uint8 kPanelUsedStrip = 5;
// The movement mode of these verb records follows the transport-ready flag.
const uint32 kCartVerbRecord = 13;
const uint32 kReadyVerbRecords[] = {25, 33};

// The final facing is forced in region 8, and slope rows copy the step deltas of facing 1.
const uint8 kSteepRegion = 8;
const uint8 kSteepFacing = 1;
const uint8 kStepDeltaSourceFacing = 1;
// The viewport shake moves this many pixels each way.
const int kShakeStep = 4;

/** A walk between two floor regions that turns the actor, and whether it takes the slope's step widths. */
struct SlopeRow {
	uint8 current;
	uint8 next;
	uint8 facing;
	bool slopeSteps;
};

// Every current/next pair is distinct, so a walk matches at most one row. Examples: 4 to 5 faces 5
// with slope steps, 7 to 8 faces 5 with normal steps, and 3 to 2 faces 2.
const SlopeRow kSlopeRows[] = {
	{3, 4, 5, false}, {4, 5, 5, true}, {5, 6, 5, true}, {6, 7, 5, true}, {7, 8, 5, false},
	{8, 7, 4, false}, {7, 6, 2, false}, {6, 5, 2, true}, {5, 4, 2, true}, {4, 3, 2, true}, {3, 2, 2, false},
};

} // namespace

// The indicator layer uses the nine lever-combination images of chunk 6. The second layer has no
// chunk; the switch panel later plays the hand strip into kHandLayer.
Scene5010::Scene5010(VelmoraEngine *engine)
    : PlayableScene(engine, C5::roomConfig(kRoom)), _showsPreparationPicture(false), _switchPanelVisible(false),
      _movingLever(0), _leverImageVisible(true), _panelLeverA(0), _panelLeverB(0), _moveTarget(0) {
	appendSceneLayer(kSceneStratumTop, kIndicatorChunk, kIndicatorImages, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumTop, 0, 0, nullptr, 0, false, 0);
}

Scene5010::~Scene5010() {}

// Gives const members read-only access to the scene flags; flags are written through roomFlag.
uint8 Scene5010::storyFlag(uint16 index) const {
	return _engine->gameplayState().sceneFlags[index];
}

// Recomposites the room with the current overlay flags before presenting it, so a flag change
// shows on screen at once.
void Scene5010::presentRoomFrame() {
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

void Scene5010::runExitSideEffectsAfterLoop() {
	fadePaletteToBlack();
}

AmbientAudioProfile Scene5010::ambientAudioProfile() const {
	return createRandomAmbientAudioProfile(37, 3, 20, 1, 11, 5, 100, 20);
}

// The indicator frame is the index of the current lever combination. A missing layer is left
// alone, and the sprite is made visible only when it has content.
void Scene5010::initializeSwitchLayer() {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kIndicatorLayer);
	if (!layer)
		return;
	layer->sprite.frame = C5::leverCombination(storyFlag(C5::kFlagLeverA), storyFlag(C5::kFlagLeverB));
	layer->sprite.imageChanged = false;
	if (layer->sprite.hasContent())
		layer->sprite.visible = true;
}

// An empty table entry, as before the first departure fills the table, yields the first ride
// station.
uint16 Scene5010::currentDestination() const {
	const uint8 combination = C5::leverCombination(storyFlag(C5::kFlagLeverA), storyFlag(C5::kFlagLeverB));
	const uint16 destination = C5::mineDestination(_engine->gameplayState(), combination);
	return destination ? destination : C5::kFirstRideStation;
}

// Outside the hub state the room is entered by a return, so with no saved pose the cart starts
// away until runReturnEntry brings it back. The actor's palette region is taken from the chosen
// pose point.
void Scene5010::initializeCustomPreviewState() {
	const bool hubState = currentRoomState(*this) == C5::kStateHub;
	if (!hubState && !hasSavedActiveActorPoseForCurrentState())
		roomFlag(*this, C5::kFlagCartAway) = 1;
	initializeDefaultPreviewState();
	initializeSwitchLayer();
	const int x = hubState ? kHubX : kReturnX, y = hubState ? kHubY : kReturnY;
	setActiveActorPose(x, y, kStandFacing, 0);
	_activeActorRegion = paletteRegionAt(x, y);
}

// If the skeleton declines the rebuild, nothing changes but the call still reports success. The
// code argument is not read; the flags alone decide the result.
bool Scene5010::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	RoomHotspotEdits edits(*this);
	for (uint32 chunk : roomFlag(*this, C5::kFlagCartAway) ? kCartAwayPatches : kCartHerePatches)
		edits.patch(chunk);
	Common::Array<byte> &metadata = _resources.metadata;
	// The size check keeps the write inside the metadata array.
	if (roomFlag(*this, C5::kFlagSwitchPanelUsed) &&
	    metadata.size() > SceneHotspotTable::kMetadataDefaultStrips + kPanelUsedItem)
		metadata[SceneHotspotTable::kMetadataDefaultStrips + kPanelUsedItem] = kPanelUsedStrip;
	finishRoomStateRebuild(*this);
	// When the transport is ready, the cart record gets movement mode 1 and records 25 and 33 get
	// mode 0. Before that, the cart record is mode 0 and the other two keep what the rebuild set.
	const bool ready = roomFlag(*this, C5::kFlagTransportReady) != 0;
	_hotspotTable.setVerbMovementModeByGlobalRecordIndex(kCartVerbRecord, ready ? 1 : 0);
	if (ready)
		for (uint32 record : kReadyVerbRecords)
			_hotspotTable.setVerbMovementModeByGlobalRecordIndex(record, 0);
	initializeSwitchLayer();
	return true;
}

// Draws from the bottom up: indicator, actor, foregrounds chosen by y and draw order, overlays,
// the preparation picture, then the panel over everything. Example: at y 320 the middle foreground
// and a second indicator pass are drawn but not the high foreground. At y 300 all three are drawn.
// At y 370 only the draw-order test can add a foreground.
void Scene5010::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	Graphics::ManagedSurface &scene = _surfaces.sceneFramebuffer;
	// An overlay that replaces the actor owns the scene, so no actor or foreground is drawn, only
	// the indicator.
	if (_overlayPlayer.active && _overlayPlayer.replacesActor) {
		drawActionOverlayLayer();
		drawSceneLayer(kIndicatorLayer);
		return;
	}
	drawSceneLayer(kIndicatorLayer);
	drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY, -1);
	// Above the split line the indicator is drawn again so it stays in front of the actor.
	if (y < kForegroundSplitY) {
		if (y < kMiddleForegroundY)
			drawArenaBlockList(*this, kMiddleForegroundChunk, scene);
		drawSceneLayer(kIndicatorLayer);
	}
	if (drawOrder >= kFirstForegroundRegion && drawOrder <= kLastForegroundRegion)
		drawArenaBlockList(*this, kFloorForegroundChunk, scene);
	if (y < kHighForegroundY)
		drawArenaBlockList(*this, kHighForegroundChunk, scene);
	drawActionOverlayLayer();
	if (_showsPreparationPicture)
		drawArenaBlockList(*this, kPreparationChunk, scene);
	if (_switchPanelVisible)
		drawSwitchPanelOverlay();
}

// Returns true only for a listed region pair and sets that row's facing. Slope rows also copy
// facing 1's step deltas from table set 5A into the row's facing and set restoreStepDeltas.
bool Scene5010::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	for (const SlopeRow &row : kSlopeRows) {
		if (row.current != currentRegion || row.next != nextRegion)
			continue;
		requestedFacing = row.facing;
		if (row.slopeSteps) {
			copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet5A, kStepDeltaSourceFacing, row.facing);
			restoreStepDeltas = true;
		}
		return true;
	}
	return false;
}

// Region 8 always ends facing 1. Elsewhere, the final segment counts as customized only when a
// slope segment already set restoreStepDeltas.
bool Scene5010::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	if (currentRegion == kSteepRegion) {
		requestedFacing = kSteepFacing;
		return true;
	}
	return restoreStepDeltas;
}

// Action 304 prepares the transport with the picture and 306 without it. Paired ids share a speech
// line or the panel, and unknown ids return false.
bool Scene5010::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		beginSecondarySpeechLine(1, 0);
		return true;
	case 302:
		enterMineTransport();
		return true;
	case 303:
		beginSecondarySpeechLine(3, 0);
		return true;
	case 304:
	case 306:
		prepareMineTransport(actionId == 304);
		return true;
	case 305:
	case 307:
		beginSecondarySpeechLine(5, 0);
		return true;
	case 308:
	case 310:
		beginSecondarySpeechLine(6, 0);
		return true;
	case 309:
	case 311:
		runSwitchPanel();
		return true;
	case 312:
		requestTravelScreenSelection(C5::kTravelChapter);
		return true;
	default:
		return false;
	}
}

// Each wait returns true when interrupted, which ends the call before the ready flag is set, so an
// interrupted preparation can be run again.
void Scene5010::prepareMineTransport(bool withPicture) {
	if (roomFlag(*this, C5::kFlagTransportReady)) {
		beginSecondarySpeechLine(4, 0);
		return;
	}
	if (!withPicture) {
		if (waitSceneMillis(kReadyWaitMillis, false))
			return;
	} else {
		if (waitSceneMillis(kPictureLeadMillis, false))
			return;
		// The picture is shown only when chunk 27 exists. It is cleared and redrawn even after an
		// interrupted wait, so the flag never stays set.
		_showsPreparationPicture = _resources.chunkTable.isValidChunk(kPreparationChunk);
		presentRoomFrame();
		const bool interrupted = waitSceneMillis(kPictureMillis, false);
		_showsPreparationPicture = false;
		presentRoomFrame();
		if (interrupted || waitSceneMillis(kPictureLeadMillis, false))
			return;
	}
	walkActiveActorTo(kPreparedX, kPreparedY, 2, 0, false);
	if (roomInterrupted(*this))
		return;
	beginSecondarySpeechLine(4, 1);
	if (roomInterrupted(*this))
		return;
	// The flag is set only after both the walk and the line finish. Rebuild code 2 then applies
	// the ready verb modes.
	roomFlag(*this, C5::kFlagTransportReady) = 1;
	applySceneStateToHotspotsAndPatches(2);
}

// Runs once per fill flag. The combination set at that moment leads to the first ride station.
// Every other combination draws a station index from 2 to 10, redrawing until it finds one not
// taken, and index k maps to room 5000 + 10k. Example: 5060 marks index 6 as taken, so no two
// combinations share a station.
void Scene5010::ensureMineDestinationTable() {
	if (roomFlag(*this, C5::kFlagDestinationsFilled))
		return;
	GameplayState &state = _engine->gameplayState();
	const uint8 first = C5::leverCombination(storyFlag(C5::kFlagLeverA), storyFlag(C5::kFlagLeverB));
	bool taken[C5::kStationCount + 2] = {};
	for (uint8 i = 0; i < C5::kStationCount; i++)
		C5::setMineDestination(state, i, 0);
	C5::setMineDestination(state, first, C5::kFirstRideStation);
	taken[(C5::kFirstRideStation - 5000) / 10] = true;
	for (uint8 i = 0; i < C5::kStationCount; i++) {
		if (i == first)
			continue;
		uint32 station;
		do {
			station = 2 + _random.getRandomNumber(8);
		} while (taken[station]);
		taken[station] = true;
		C5::setMineDestination(state, i, (uint16)(5000 + 10 * station));
	}
	roomFlag(*this, C5::kFlagDestinationsFilled) = 1;
}

// The table is filled before boarding, so the final currentDestination reads a filled entry. The
// cart-away patches are applied between the boarding clip and the departure clip.
void Scene5010::enterMineTransport() {
	if (!roomFlag(*this, C5::kFlagTransportReady)) {
		beginSecondarySpeechLine(2, 3);
		return;
	}
	// On the first ride, an extra line plays and the first-ride remark is stored for the return
	// entry to answer.
	if (!roomFlag(*this, C5::kFlagDestinationsFilled)) {
		beginSecondarySpeechLine(2, 0);
		if (roomInterrupted(*this))
			return;
		roomFlag(*this, C5::kFlagReturnRemark) = C5::kRemarkFirstRide;
		ensureMineDestinationTable();
	}
	runActorReplacement(kBoardingChunk, kBoardingFrames, nullptr, 0, kCartFrameMillis);
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, C5::kFlagCartAway) = 1;
	applySceneStateToHotspotsAndPatches(6);
	ActionOverlaySpec departure(kDepartureChunk, kDepartureFrames, nullptr, 0, kCartFrameMillis);
	departure.frameEvents.push_back(sampleFrameEvent(kCartSoundStep, kDepartureSample, kFullVolume, false));
	runActorReplacement(departure);
	if (roomInterrupted(*this))
		return;
	// The next state is whatever station the levers select at this moment.
	setRoomState(*this, currentDestination());
}

void Scene5010::runCustomEntrySequence() {
	if (currentRoomState(*this) == C5::kStateHub)
		runFirstEntry();
	else
		runReturnEntry();
}

// On the first visit each lever starts at a random position from 0 to 2. The intro line plays only
// on that visit, and the visited flag is set only after it finishes, so an interrupted line plays
// again on the next entry.
void Scene5010::runFirstEntry() {
	const bool firstVisit = roomFlag(*this, C5::kFlagHubVisited) == 0;
	if (firstVisit) {
		roomFlag(*this, C5::kFlagLeverA) = (uint8)_random.getRandomNumber(2);
		roomFlag(*this, C5::kFlagLeverB) = (uint8)_random.getRandomNumber(2);
	}
	initializeSwitchLayer();
	setActiveActorPose(kEntryX, kEntryY, 2, 0);
	drawPlayableComposite();
	if (fadePaletteFromBlack())
		return;
	walkActiveActorTo(kHubX, kHubY, kStandFacing, 0, false);
	setActiveActorPose(_activeActorX, _activeActorY, kStandFacing, 0);
	presentRoomFrame();
	if (!firstVisit || roomInterrupted(*this))
		return;
	beginSecondarySpeechLine(0, 0);
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, C5::kFlagHubVisited) = 1;
}

// The arrival overlay fades the room in at its frame 0 and plays the arrival sample at step 30.
// The cart is then marked here, and the boarding clip plays reversed to bring the actor out.
void Scene5010::runReturnEntry() {
	initializeSwitchLayer();
	setActiveActorPose(kArrivalX, kArrivalY, 2, 0);
	ActionOverlaySpec arrival(kArrivalChunk, kArrivalFrames, nullptr, 0, kCartFrameMillis);
	arrival.skipsFinalRedraw = false;
	AnimationFrameEvent fadeIn;
	fadeIn.frame = 0;
	fadeIn.kind = AnimationFrameEvent::kFadeFromBlack;
	arrival.frameEvents.push_back(fadeIn);
	arrival.frameEvents.push_back(sampleFrameEvent(kCartSoundStep, kArrivalSample, kFullVolume, false));
	runActorReplacement(arrival);
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, C5::kFlagCartAway) = 0;
	applySceneStateToHotspotsAndPatches(6);
	ActionOverlaySpec leaving(kBoardingChunk, kBoardingFrames, nullptr, 0, kCartFrameMillis);
	leaving.playsReversed = true;
	leaving.skipsFinalRedraw = false;
	runActorReplacement(leaving);
	if (roomInterrupted(*this))
		return;

	const uint8 remark = roomFlag(*this, C5::kFlagReturnRemark);
	// Only the pillbox-exit remark shakes the view before the walk.
	if (remark == C5::kRemarkFromPillboxExit)
		runReturnShake();
	if (roomInterrupted(*this))
		return;
	const bool remarkDue = remark == C5::kRemarkFirstRide || remark == C5::kRemarkFromTrophyBox ||
	                       remark == C5::kRemarkFromPillboxExit;
	// A pending remark makes the walk end facing 3 instead of 2. The remark is cleared only after
	// its line finishes.
	walkActiveActorTo(kReturnX, kReturnY, remarkDue ? 3 : 2, 0, false);
	if (!remarkDue || roomInterrupted(*this))
		return;
	if (remark == C5::kRemarkFirstRide)
		beginSecondarySpeechLine(2, 1);
	else if (remark == C5::kRemarkFromTrophyBox)
		beginSecondarySpeechLine(2, 2);
	else
		beginSecondarySpeechLine(8, 0);
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, C5::kFlagReturnRemark) = C5::kRemarkDone;
}

// Each of the 150 frames sets the viewport to the saved x plus -4, 0 or +4, clipped to the valid
// range; the offsets do not add up. Example: a saved x of 192 gives 188, 192 or 196. Events or a
// leave request end the shake early, and the saved x is always restored.
void Scene5010::runReturnShake() {
	playRoomSample(*this, kShakeSample, kFullVolume);
	const uint16 savedX = _viewportX;
	for (uint32 frame = 0; frame < kShakeFrames; frame++) {
		if (_engine->shouldLeaveCurrentFlow() || pollEvents(false))
			break;
		const int x = (int)savedX + kShakeStep * ((int)_random.getRandomNumber(2) - 1);
		_viewportX = (uint16)CLIP<int>(x, 0, kMaxViewportX);
		presentFrame(nullptr, nullptr, true);
	}
	_viewportX = savedX;
	presentFrame(nullptr, nullptr, true);
}

} // namespace Velmora
