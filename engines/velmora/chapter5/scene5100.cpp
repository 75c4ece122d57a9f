/*
 * Runs the elevator station at the foot of the mine, which has three overlay layers drawn in front
 * of the actor: the cart, the elevator car and the door. On entry, the room state picks the clip.
 * State 5100 rolls the cart in frame by frame from a speed table. State 5101 plays the car back
 * from its top frame and then opens the door. While the player walks, an open door closes by
 * itself one frame per 125 ms tick, and runElevatorDoorClose carries on from wherever that timer
 * stopped. The elevator actions close the door, raise the car and set the destination state, while
 * the button action sets flag 362, which each rebuild writes into the hotspot metadata.
 */
#include "chapter5/scene5100.h"

#include "chapter5/chapter5_state.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 5100;

// Block lists drawn over the actor on every foreground pass, in this order.
const uint32 kForegroundChunks[] = {5, 6};
const uint32 kDoorChunk = 7;
const uint16 kDoorImages = 12;
const uint32 kCartChunk = 8;
const uint16 kCartImages = 47;
const uint32 kCarChunk = 9;
const uint16 kCarImages = 14;
const uint8 kCarTopFrame = 13;
const uint32 kFrameMillis = 125;
const uint8 kCartSteps = 46;
// When frame 26 is set, the rumble stops and the stop sample plays, while the cart still has
// twenty frames to go.
const uint8 kCartStopFrame = 26;
const uint32 kCartStepBase = 75;
// The divisor kPaceLimit minus a speed value stays between 4 and 12, so with integer division the
// wait grows from 75 / 12 = 6 ms at speed 1 to 75 / 4 = 18 ms at speed 9.
const uint8 kPaceLimit = 13;

const uint16 kFlagArrivalRemark = 361;
const uint16 kFlagButtonWorks = 362;
// Once the button works, the rebuild gives these hotspot items default strip 5, and a click with
// strip 5 sends the walk to the car.
const uint8 kElevatorItems[] = {5, 6, 7};
const uint8 kElevatorStrip = 5;
const uint32 kElevatorStripsEnd = SceneHotspotTable::kMetadataDefaultStrips + 8; ///< items 5..7 end at 13,804

const int kCartX = 944, kCartY = 430;
const int kCartStandX = 744, kCartStandY = 430;
const int kCarX = 355, kCarY = 371;
const int kStandX = 448, kStandY = 409;
// Walk targets are clamped to this x range before the floor scan.
const int kMinTargetX = 342, kMaxTargetX = 944;
const uint8 kWalkRegion = 1;
const uint8 kDoorSideRegion = 2;
// Walking with facing 5 inside region 2 is what starts the door closing by itself.
const uint8 kAwayFacing = 5;

const uint16 kRumbleSample = 24;
const uint16 kStopSample = 22;
const uint16 kDoorSample = 29;
const uint16 kCarSample = 30;
const uint8 kFullVolume = 100;
const uint8 kDripChannel = 1;
const uint16 kDripSample = 12;
const uint8 kDripVolume = 10;

/** The cart's pace: the wait before frame s + 1 is 75 / (13 - value) ms. */
const uint8 kCartArrivalSpeed[kCartSteps] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5,
                                             5, 5, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9};

struct LayerRow {
	uint32 chunk;
	uint16 images;
};

// The order here gives layer indices 0, 1 and 2, which must match kCartLayer, kCarLayer and
// kDoorLayer.
const LayerRow kLayers[] = {{kCartChunk, kCartImages}, {kCarChunk, kCarImages}, {kDoorChunk, kDoorImages}};

} // namespace

// Each layer is appended with visibility false and frame 0, so nothing shows until showLayer picks
// a frame.
Scene5100::Scene5100(VelmoraEngine *engine)
    : MineStation(engine, kRoom), _doorClosing(false), _doorCloseElapsedMs(0), _doorClosePeriodMs(0) {
	for (const LayerRow &row : kLayers)
		appendSceneLayer(kSceneStratumInFrontOfActor, row.chunk, row.images, nullptr, 0, false, 0);
}

AmbientAudioProfile Scene5100::ambientAudioProfile() const {
	return createMineAmbientAudioProfile(11, 5, 50);
}

// Does nothing when the layer is not active, for example when its chunk is absent.
void Scene5100::showLayer(uint32 layer, uint8 frame) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer)) {
		state->sprite.setFrame(frame);
		state->sprite.visible = true;
	}
}

void Scene5100::hideLayer(uint32 layer) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
		state->sprite.visible = false;
}

// A hidden or absent door layer counts as open, so showing frame 0 is enough to make the door
// count as closed.
bool Scene5100::doorOpen() const {
	const SceneLayerStack::LayerState *door = _layerStack.activeLayer(kDoorLayer);
	return !door || !door->sprite.visible;
}

uint8 Scene5100::doorFrame() const {
	const SceneLayerStack::LayerState *door = _layerStack.activeLayer(kDoorLayer);
	return door ? door->sprite.frame : 0;
}

// Strip 5 sends the elevator items to the car point (355, 371) with 2 as the last argument. Any
// other strip, including the 0 used after a rebuild, sends them to (342, 401) with 1.
void Scene5100::setElevatorApproach(uint8 strip) {
	for (uint8 item : kElevatorItems) {
		if (strip == kElevatorStrip)
			_hotspotTable.setActionInteraction(item, ScenePoint(kCarX, kCarY), 2);
		else
			_hotspotTable.setActionInteraction(item, ScenePoint(342, 401), 1);
	}
}

void Scene5100::handleLeftClick(const GameplayLoopCursorState &state) {
	// The approach is set before the base class handles the click, so the walk uses it. A click
	// without a strip falls back to the default strip.
	setElevatorApproach(state.strip ? state.strip : state.defaultStrip);
	PlayableScene::handleLeftClick(state);
}

void Scene5100::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	_layerStack.resetActiveLayersToDefaults();
	_doorClosing = false;
	_doorCloseElapsedMs = 0;
	_doorClosePeriodMs = kFrameMillis;
	_mineCartRumbleActive = false;
	// The code is not read by this room's rebuild. State 5100 places the actor at the cart stand,
	// and any other state places it at the elevator stand.
	applySceneStateToHotspotsAndPatches(255);
	if (currentRoomState(*this) == kRoom)
		setActiveActorPose(kCartStandX, kCartStandY, 4, 0);
	else
		setActiveActorPose(kStandX, kStandY, 2, 0);
}

bool Scene5100::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// When beginRoomStateRebuild fails, nothing is changed and the call still reports success.
	if (!beginRoomStateRebuild(*this))
		return true;
	Common::Array<byte> &metadata = _resources.metadata;
	// The size check keeps the three writes at offsets up to kMetadataDefaultStrips + 7 inside the
	// array.
	if (roomFlag(*this, kFlagButtonWorks) && metadata.size() >= kElevatorStripsEnd)
		for (uint8 item : kElevatorItems)
			metadata[SceneHotspotTable::kMetadataDefaultStrips + item] = kElevatorStrip;
	Common::Array<byte> &walkable = _surfaces.walkableMask;
	const Common::Array<byte> &regions = _surfaces.regionTable;
	for (uint32 i = 0; i < walkable.size(); i++) {
		const uint8 region = i < regions.size() ? regions[i] : 0;
		// Only regions 0 and 1 stay walkable. Region 2, where the door watch runs, becomes 0, and
		// so does any cell past the end of the region table.
		walkable[i] = region > kWalkRegion ? 0 : region;
	}
	_hotspotTable.load(_surfaces.workingPaletteMask, metadata, _textStore.stageSmallRows());
	setElevatorApproach(0);
	return true;
}

void Scene5100::drawCustomForegroundComposite(int actorX, int actorY) {
	// The actor position is not used. The chunks are drawn straight into the scene framebuffer.
	for (uint32 chunk : kForegroundChunks)
		drawArenaBlockList(*this, chunk, _surfaces.sceneFramebuffer);
}

void Scene5100::advanceCustomGameplayLoop(uint32 elapsedMs) {
	ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
	keepCartRumbling();
	advanceElevatorDoor(elapsedMs);
}

// While closing, each tick step from the timer moves the door one frame toward frame 11, and the
// loop stops early once the door is closed. Otherwise the door closes only when it is open, the
// actor is walking with no pending action, faces 5 in region 2, and a door layer exists.
void Scene5100::advanceElevatorDoor(uint32 elapsedMs) {
	if (_doorClosing) {
		RoomIntervalTimer timer{_doorCloseElapsedMs, _doorClosePeriodMs};
		for (uint32 steps = timer.advance(elapsedMs); steps > 0 && _doorClosing; steps--) {
			if (doorFrame() < kDoorClosedFrame)
				_layerStack.setLayerFrame(kDoorLayer, (uint8)(doorFrame() + 1));
			if (doorFrame() >= kDoorClosedFrame)
				_doorClosing = false;
		}
		// The leftover time is kept so that partial ticks add up across calls.
		_doorCloseElapsedMs = timer.elapsedMillis;
		return;
	}
	if (doorOpen() && _activeActorWalking && _concurrentPathPendingAction == 0 && _activeActorFacing == kAwayFacing &&
	    _activeActorRegion == kDoorSideRegion && _layerStack.activeLayer(kDoorLayer)) {
		// Making the door visible at frame 0 means doorOpen turns false, so this branch does not
		// fire again.
		showLayer(kDoorLayer, 0);
		_doorCloseElapsedMs = 0;
		_doorClosePeriodMs = kFrameMillis;
		_doorClosing = true;
	}
}

bool Scene5100::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// x is clamped to 342..944, the floor scan sets y for that column, and the target is accepted
	// only when it lands on a walkable cell.
	x = CLIP(x, kMinTargetX, kMaxTargetX);
	scanStationFloorColumn(*this, x, y);
	return walkableMaskAt(x, y) != 0;
}

// Returns false without playing when the layer is missing.
bool Scene5100::playLayer(uint32 layer, uint8 from, uint8 to) {
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (!state)
		return false;
	AnimationFrameRange range;
	range.firstFrame = from;
	range.lastFrame = to;
	range.frameMillis = kFrameMillis;
	range.allowSkip = false;
	return _animationPlayer.playInternal(state->sprite, range, true);
}

// --- Entries --------------------------------------------------------------------

void Scene5100::runCustomEntrySequence() {
	const uint16 state = currentRoomState(*this);
	if (state == kRoom) {
		setActiveActorPose(kCartX, kCartY, 4, 0);
		// An interrupted clip skips the walk and the arrival remark.
		if (!runFirstEntryClip())
			return;
		walkActiveActorTo(kCartStandX, kCartStandY, 255, 0, false);
		sayArrivalRemarkOnce(kFlagArrivalRemark);
	} else if (state == kRoom + 1) {
		setActiveActorPose(kCarX, kCarY, 2, 0);
		// A door chunk that is missing counts as a door already open, so the walk still happens.
		if (runReturnEntryClip() && (!_resources.chunkTable.isValidChunk(kDoorChunk) || runElevatorDoorOpen()))
			walkActiveActorTo(kStandX, kStandY, 255, 0, false);
	} else {
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
	}
}

// Without the cart chunk, this only draws and fades. A true result from fadePaletteFromBlack is
// treated as a stop here and in every clip below.
bool Scene5100::runFirstEntryClip() {
	if (!_resources.chunkTable.isValidChunk(kCartChunk)) {
		drawPlayableComposite();
		return !fadePaletteFromBlack();
	}
	const bool replacedActor = _overlayPlayer.replacesActor;
	// The cart layer stands in for the actor while it rolls in, and the previous setting comes
	// back on every exit path.
	_overlayPlayer.replacesActor = true;
	showLayer(kCartLayer, 0);
	ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
	_mineCartRumbleActive = true;
	playRoomSample(*this, kRumbleSample, kFullVolume);
	drawPlayableComposite();
	bool result = !fadePaletteFromBlack();
	// Steps 0..45 show frames 1..46. Step 0 waits 6 ms and step 45 waits 18 ms, so the cart slows
	// as it comes in.
	for (uint8 step = 0; result && step < kCartSteps; step++) {
		if (waitSceneMillis(kCartStepBase / (kPaceLimit - kCartArrivalSpeed[step]), false)) {
			result = false;
			break;
		}
		_layerStack.setLayerFrame(kCartLayer, (uint8)(step + 1));
		if (step + 1 == kCartStopFrame) {
			_mineCartRumbleActive = false;
			playRoomSample(*this, kStopSample, kFullVolume);
		}
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
	}
	// These resets run whether the loop finished or was interrupted.
	_mineCartRumbleActive = false;
	hideLayer(kCartLayer);
	_overlayPlayer.replacesActor = replacedActor;
	return result;
}

bool Scene5100::runReturnEntryClip() {
	if (!_resources.chunkTable.isValidChunk(kCarChunk)) {
		drawPlayableComposite();
		return !fadePaletteFromBlack();
	}
	const bool replacedActor = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	hideLayer(kDoorLayer);
	showLayer(kCarLayer, kCarTopFrame);
	drawPlayableComposite();
	// The car is played only after an uninterrupted fade, running from frame 13 down to 0.
	const bool result = !fadePaletteFromBlack() && playLayer(kCarLayer, kCarTopFrame, 0);
	hideLayer(kCarLayer);
	_overlayPlayer.replacesActor = replacedActor;
	if (!result)
		return false;
	// The door is left visible at its closed frame, ready for runElevatorDoorOpen.
	showLayer(kDoorLayer, kDoorClosedFrame);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	return true;
}

// --- The door and the car ----------------------------------------------------------

bool Scene5100::runElevatorDoorOpen() {
	// Cancels any automatic close, then plays the door from closed frame 11 back to 0 after a 500
	// ms pause and hides it.
	_doorClosing = false;
	showLayer(kDoorLayer, kDoorClosedFrame);
	soundPlayer(0).playSample(kDoorSample, kFullVolume, true);
	if (waitSceneMillis(500, false))
		return false;
	const bool result = playLayer(kDoorLayer, kDoorClosedFrame, 0);
	soundPlayer(0).stop();
	hideLayer(kDoorLayer);
	return result;
}

bool Scene5100::runElevatorDoorClose() {
	// An open door is first shown at frame 0. A door already fully closed with no close in
	// progress returns at once.
	if (doorOpen()) {
		showLayer(kDoorLayer, 0);
	} else if (doorFrame() >= kDoorClosedFrame && !_doorClosing) {
		return true;
	}
	bool result = true;
	if (_doorClosing) {
		_doorClosing = false;
		// This finishes the current tick of the automatic close. For example, with 40 ms elapsed
		// it waits 85 ms and then advances one frame.
		const uint32 rest = _doorCloseElapsedMs >= kFrameMillis ? 0 : kFrameMillis - _doorCloseElapsedMs;
		if (waitSceneMillis(rest, false)) {
			result = false;
		} else if (doorFrame() < kDoorClosedFrame) {
			_layerStack.setLayerFrame(kDoorLayer, (uint8)(doorFrame() + 1));
			drawPlayableComposite();
			presentFrame(nullptr, nullptr, true);
		}
	}
	if (result && doorFrame() < kDoorClosedFrame)
		result = playLayer(kDoorLayer, MIN<uint8>(doorFrame(), kDoorClosedFrame), kDoorClosedFrame);
	// The timer is reset so that a later automatic close starts from a full tick.
	_doorCloseElapsedMs = 0;
	_doorClosePeriodMs = kFrameMillis;
	return result;
}

bool Scene5100::runElevatorTravel() {
	soundPlayer(0).playSample(kCarSample, kFullVolume, true);
	// The one-second wait is skipped when the room state is 5100. A missing car chunk still counts
	// as a completed trip.
	if (currentRoomState(*this) != kRoom && waitSceneMillis(1000, false))
		return false;
	if (!_resources.chunkTable.isValidChunk(kCarChunk))
		return true;
	_doorClosing = false;
	hideLayer(kDoorLayer);
	_overlayPlayer.replacesActor = true;
	showLayer(kCarLayer, 0);
	return playLayer(kCarLayer, 0, kCarTopFrame);
}

// Closes the door, waits a second, reopens it and walks to the stand. Flag 362 is set, and code 1
// is rebuilt, only when none of these steps was interrupted.
bool Scene5100::runElevatorButtonUnlock() {
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	soundPlayer(0).playSample(kDoorSample, kFullVolume, true);
	const bool door = _resources.chunkTable.isValidChunk(kDoorChunk);
	if (door && !runElevatorDoorClose())
		return false;
	if (waitSceneMillis(1000, false))
		return false;
	if (door && !runElevatorDoorOpen())
		return false;
	soundPlayer(0).stop();
	walkActiveActorTo(kStandX, kStandY, 255, 0, false);
	if (roomInterrupted(*this))
		return false;
	roomFlag(*this, kFlagButtonWorks) = 1;
	applySceneStateToHotspotsAndPatches(1);
	return true;
}

void Scene5100::rideElevator(uint16 destination) {
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	soundPlayer(0).playSample(kDoorSample, kFullVolume, true);
	// The destination state and flag 362 are set only after the door closes, the car rises and
	// nothing interrupts.
	if ((!_resources.chunkTable.isValidChunk(kDoorChunk) || runElevatorDoorClose()) && runElevatorTravel() &&
	    !roomInterrupted(*this)) {
		roomFlag(*this, kFlagButtonWorks) = 1;
		setRoomState(*this, destination);
	}
}

bool Scene5100::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		rideBackToHub(kCartX, kCartY);
		return true;
	case 302:
		beginSecondarySpeechLine(1, 1);
		return true;
	case 303:
		// Action 303 rides to state 5120 and action 304 to 5110.
		rideElevator(5120);
		return true;
	case 304:
		rideElevator(5110);
		return true;
	case 305:
		runElevatorButtonUnlock();
		return true;
	default:
		return false;
	}
}

} // namespace Velmora
