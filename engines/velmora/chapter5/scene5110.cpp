/*
 * Runs the salon room. It has ten top-stratum layers, one idle layer that switches frames at
 * random, three objects to pick up, a table of remarks, and a dialogue with the werewolf. Flag 366
 * reaching 2 marks the transformed salon. That swaps the fill-run and palette-mask chunks, removes
 * hotspots, rewrites two facing bytes and two walk-to points, and widens the walkable area.
 * applySceneStateToHotspotsAndPatches rebuilds one part per code (1 underwear, 2 bottle, 3
 * transformation, 4 elevator use, 5 mirror), or all of them for 0xFF. The actions set the flags
 * first and then call the matching code. The elevator is played through frame lists on its own
 * layer, at 125 ms a frame.
 */
#include "chapter5/scene5110.h"

#include "common/endian.h"

#include "chapter5/chapter5_state.h"
#include "chapter5/mine_station.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 5110;

// Each object has a take clip and a gone chunk, and the gone chunk is drawn into the base
// framebuffer once the object is taken.
const uint32 kBottleGoneChunk = 5;
const uint32 kBottleChunk = 6;
const uint32 kUnderwearGoneChunk = 11;
const uint32 kUnderwearChunk = 12;
const uint32 kMirrorGoneChunk = 13;
const uint32 kMirrorChunk = 14;
const uint32 kElevatorChunk = 22;
const uint32 kArrivedChunk = 23;
const uint32 kBoardedChunk = 24;

const uint16 kFlagGreeted = 363;
const uint16 kFlagUnderwear = 364;
const uint16 kFlagBottle = 365; ///< 0 unnoticed, 1 noticed, 2 taken
const uint16 kFlagTransformed = 366;
const uint16 kFlagElevatorUsed = 367;
const uint16 kFlagMirror = 368;
const uint16 kFlagJacuzzi = 369;
const uint16 kFlagChoiceFour = 370;
// The room counts as transformed when flag 366 is at least 2.
const uint8 kTransformedStage = 2;
const uint8 kItemUnderwear = 83;
const uint8 kItemBottle = 84;
const uint8 kItemMirror = 85;

const int kDoorX = 132, kDoorY = 361;
const int kStandX = 180, kStandY = 372;
const uint32 kElevatorFrameMillis = 125;
const uint32 kSalonTickMillis = 75;
const uint16 kDoorSample = 29;
const uint16 kCarSample = 30;
const uint16 kPickupSample = 1;
const uint8 kFullVolume = 100;
// Item name rows are 41 bytes each, so row n starts at n * 41.
const uint32 kItemNameRowBytes = 41;
// The rebuild writes bytes at this offset + 6 and + 12, for items 6 and 12.
const int16 kFacingBytes = 13985;
// Each item has four bytes here, two little-endian uint16 values. Item 6 is at + 24 and item 12 at
// + 48.
const uint32 kWalkToBytes = 13817;

// Each list is a frame map for the elevator layer, so entry i is the image shown at step i.
const uint8 kElevatorOpenFrames[] = {0, 1, 2, 3, 4, 5};
const uint8 kElevatorAlternateOpenFrames[] = {16, 15, 14, 13, 12, 5};
const uint8 kElevatorCloseFrames[] = {6, 7, 8, 9, 10, 11};
const uint8 kElevatorReopenFrames[] = {10, 9, 8, 7, 6, 5};
const uint8 kElevatorDepartTo5101Frames[] = {5, 4, 3, 2, 1, 0};
const uint8 kElevatorDepartTo5120Frames[] = {12, 13, 14, 15, 16};

const uint8 kSalonWerewolfFrameMap[16] = {0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 5, 4, 3, 2, 0};
// Plays frames 0..4 and back again to 0, and two layers share it.
const uint8 kFiveFramePingPongFrames[9] = {0, 1, 2, 3, 4, 3, 2, 1, 0};
const uint8 kSalonLeftFrameMap[17] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 0};
const uint8 kSalonLowerFrameMap[13] = {0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0};

struct SalonLayerSpec {
	uint32 chunk;
	uint16 frames;
	const uint8 *map;
	uint32 mapLength;
	bool visible;
	uint8 initialFrame;
};

// The row order fixes the layer indices named by SalonLayer. The elevator is last and starts
// hidden, and index 2 uses the werewolf map.
const SalonLayerSpec kSalonLayerSpecs[Scene5110::kSalonLayerCount] = {
	{7, 4, nullptr, 0, true, 0},
	{8, 5, nullptr, 0, true, 1},
	{9, 10, kSalonWerewolfFrameMap, sizeof(kSalonWerewolfFrameMap), true, 0},
	{10, 5, kFiveFramePingPongFrames, sizeof(kFiveFramePingPongFrames), true, 0},
	{15, 9, kSalonLeftFrameMap, sizeof(kSalonLeftFrameMap), true, 0},
	{16, 8, kFiveFramePingPongFrames, sizeof(kFiveFramePingPongFrames), true, 0},
	{17, 7, nullptr, 0, true, 0},
	{18, 7, kSalonLowerFrameMap, sizeof(kSalonLowerFrameMap), true, 0},
	{19, 1, nullptr, 0, true, 0},
	{kElevatorChunk, 17, nullptr, 0, false, 0},
};

enum SalonLayer : uint32 {
	kIdleLayer = 0, kCenterLayer = 1, kCenterDetailLayer = 3, kLeftLayer = 4, kUpperRightLayer = 5,
	kRightDetailLayer = 6, kLowerDetailLayer = 7, kStaticLayer = 8
};

/** A pickup: what refuses it, its clip, the picture patch, its flag and item. */
struct PickupRow {
	uint16 action;
	uint32 chunk;
	uint32 patchChunk;
	uint16 flag;
	// This value is written to the flag on taking, and a flag value at or above it already counts
	// as taken.
	uint8 takenValue;
	// This code matches the rebuild section for the object: 1 underwear, 2 bottle, 5 mirror.
	uint8 patchCode;
	uint8 item;
};

const PickupRow kPickups[] = {
	{305, kUnderwearChunk, kUnderwearGoneChunk, kFlagUnderwear, 1, 1, kItemUnderwear},
	{307, kBottleChunk, kBottleGoneChunk, kFlagBottle, 2, 2, kItemBottle},
	{317, kMirrorChunk, kMirrorGoneChunk, kFlagMirror, 1, 5, kItemMirror},
};

/** Remarks of the player (and the werewolf's answers) by action id. */
struct RemarkRow {
	uint16 action;
	uint8 playerText, playerVariant;
	int16 werewolfText; ///< -1 none
	uint8 werewolfVariant;
};

// dispatchCustomSceneAction searches this table before its switch. None of these ids is also a
// switch case.
const RemarkRow kRemarks[] = {
	{301, 1, 0, -1, 0},  {306, 2, 0, -1, 0}, {310, 5, 0, -1, 0},  {311, 6, 0, 6, 1},  {312, 7, 0, -1, 0},
	{313, 6, 0, 8, 0},   {314, 9, 0, -1, 0}, {316, 11, 0, -1, 0}, {318, 13, 0, -1, 0}, {320, 16, 0, -1, 0},
	{321, 17, 0, -1, 0}, {322, 18, 0, -1, 0}, {323, 15, 0, -1, 0},
};

// Loaded into the dialogue records, where record 4's availability is then overridden by flag 370.
const RoomDialogueRow kWerewolfRows[] = {
	{0, 2, 2, 1, 0, 1},  {1, 3, 3, 3, 0, 1},  {2, 4, 4, 3, 0, 1},   {3, 5, 5, 3, 0, 1},   {4, 6, 6, 3, 0, 2},
	{5, 7, 7, 0, 0, 0},  {70, 8, 8, 3, 0, 1}, {71, 9, 9, 3, 0, 1}, {72, 10, 10, 3, 0, 1}, {73, 11, 11, 2, 0, 0},
};

} // namespace

Scene5110::Scene5110(VelmoraEngine *engine)
    : PlayableScene(engine, Chapter5::roomConfig(kRoom)), _salonTrackIndex(-1), _salonElapsedMillis(0),
      _salonTickMillis(0), _upperRightPhase(1), _rightDetailDirection(0), _rightDetailStepsLeft(0),
      _leftCyclesLeft(0), _lowerDetailPhase(1), _centerBlinkA(false), _centerBlinkB(false), _werewolfPhase(1),
      _centerDetailRunning(false), _centerDetailCyclesLeft(0), _inWerewolfConversation(false) {
	for (const SalonLayerSpec &spec : kSalonLayerSpecs)
		appendSceneLayer(kSceneStratumTop, spec.chunk, spec.frames, spec.map, spec.mapLength, spec.visible,
		                 spec.initialFrame);
	// The random idle track runs frames 0..3 every 75 ms and avoids repeats. The index stays -1
	// when the idle layer is absent.
	if (_layerStack.activeLayer(kIdleLayer)) {
		RealtimeAnimationTracks::Track track;
		track.mode = RealtimeAnimationTracks::kRandom;
		track.layerIndex = kIdleLayer;
		track.firstFrame = 0;
		track.lastFrame = 3;
		track.frameMillis = kSalonTickMillis;
		track.avoidRepeat = true;
		_salonTrackIndex = (int32)_animationTracks.appendTrack(track);
	}
}

bool Scene5110::transformed() const {
	return _engine->gameplayState().sceneFlags[kFlagTransformed] >= kTransformedStage;
}

// Chunks 26 and 27 replace the defaults only when transformed, and -1 keeps the defaults.
int Scene5110::replacementFillRunsResourceChunkIndex() const {
	return transformed() ? 26 : -1;
}

int Scene5110::replacementPaletteMaskResourceChunkIndex() const {
	return transformed() ? 27 : -1;
}

AmbientAudioProfile Scene5110::ambientAudioProfile() const {
	return hotelAmbientAudioProfile(40, 15, true);
}

void Scene5110::werewolfLine(uint16 textId, uint8 variant) {
	settleWerewolfForSpeech();
	beginPrimarySpeechLine(textId, variant, 599, 180, 23, 51, 44);
}

// --- Start state, hotspots and walking ---------------------------------------------

void Scene5110::initializeCustomPreviewState() {
	// The layers and labels are set before the full rebuild, and the rebuild may copy name rows.
	initializeDefaultPreviewState();
	initializeSalonLayers();
	initializeSceneItemLabels();
	applySceneStateToHotspotsAndPatches(0xFF);
	if (hasSavedActiveActorPoseForCurrentState())
		drawArenaBlockList(*this, kArrivedChunk, _surfaces.baseFramebuffer);
	setActiveActorPose(kDoorX, kDoorY, 2, 0);
}

void Scene5110::copyNameRow(uint32 to, uint32 from) {
	// This does nothing unless both rows fit. For example, copying into row 17 needs (17 + 1) * 41
	// = 738 bytes.
	const uint32 needed = (MAX(to, from) + 1) * kItemNameRowBytes;
	if (_itemNameRows.size() >= needed)
		memmove(&_itemNameRows[to * kItemNameRowBytes], &_itemNameRows[from * kItemNameRowBytes], kItemNameRowBytes);
}

void Scene5110::initializeSceneItemLabels() {
	_itemNameRows = _textStore.stageSmallRows();
	// Row 17 takes row 13's label before rows 13..16 may be overwritten, so a noticed bottle later
	// shows that saved label on row 6.
	copyNameRow(17, 13);
	if (!transformed())
		for (uint32 row : {13, 14, 15, 16})
			copyNameRow(row, 9);
	if (roomFlag(*this, kFlagBottle) != 0)
		copyNameRow(6, 17);
}

void Scene5110::removeHotspot(uint8 item) {
	RoomHotspotEdits edits(*this);
	edits.take(item, 0);
}

void Scene5110::setElevatorApproach(uint8 strip) {
	setElevatorItemsApproach(*this, strip, ScenePoint(kDoorX, kDoorY), 2, ScenePoint(kStandX, kStandY), 5);
}

// Unlike the station room, the clicked strip is passed as it is, with no fallback to the default
// strip.
void Scene5110::handleLeftClick(const GameplayLoopCursorState &state) {
	setElevatorApproach(state.strip);
	PlayableScene::handleLeftClick(state);
}

bool Scene5110::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	SceneSurfaceState &surfaces = _surfaces;
	const Common::Array<byte> &loaded = surfaces.loadedPaletteMask;
	// With no loaded palette mask, the rebuild does nothing and still reports success.
	if (loaded.empty())
		return true;
	const bool all = code == 0xFF;
	if (all)
		beginRoomStateRebuild(*this);
	// Name rows may still be empty when a rebuild runs before initializeSceneItemLabels.
	if (_itemNameRows.empty())
		_itemNameRows = _textStore.stageSmallRows();
	Common::Array<byte> &metadata = _resources.metadata;
	if (all || code == 1) {
		// Holding the item also sets the flag, so the two stay in step.
		if (roomFlag(*this, kFlagUnderwear) || hasInventoryItem(kItemUnderwear)) {
			roomFlag(*this, kFlagUnderwear) = 1;
			drawArenaBlockList(*this, kUnderwearGoneChunk, surfaces.baseFramebuffer);
			removeHotspot(5);
		}
	}
	if (all || code == 2) {
		if (hasInventoryItem(kItemBottle))
			roomFlag(*this, kFlagBottle) = 2;
		const uint8 bottle = roomFlag(*this, kFlagBottle);
		if (bottle <= 1) {
			RoomHotspotEdits edits(*this);
			edits.take(17, 6);
		}
		// A noticed or taken bottle relabels row 6 with the label saved on row 17.
		if (bottle == 1 || bottle == 2)
			copyNameRow(6, 17);
		if (bottle == 2) {
			drawArenaBlockList(*this, kBottleGoneChunk, surfaces.baseFramebuffer);
			removeHotspot(17);
		}
	}
	if (all || code == 3) {
		// Only an explicit code 3 reloads the region table from the loaded mask. Cells past the
		// mask get 0.
		if (code == 3)
			for (uint32 i = 0; i < surfaces.regionTable.size(); i++)
				surfaces.regionTable[i] = i < loaded.size() ? loaded[i] : 0;
		if (transformed())
			for (uint8 item : {7, 8, 9, 13, 14, 15, 16})
				removeHotspot(item);
		// The size check covers the byte at + 12. The value written is 5 when transformed and 2
		// otherwise.
		if (metadata.size() >= (uint32)kFacingBytes + 13) {
			metadata[kFacingBytes + 6] = transformed() ? 5 : 2;
			metadata[kFacingBytes + 12] = transformed() ? 5 : 2;
		}
		// Transformed walk-to points are (470, 262) for item 6 and (522, 260) for item 12.
		if (transformed() && metadata.size() >= kWalkToBytes + 4 * 13) {
			WRITE_LE_UINT16(&metadata[kWalkToBytes + 4 * 6], 470);
			WRITE_LE_UINT16(&metadata[kWalkToBytes + 4 * 6 + 2], 262);
			WRITE_LE_UINT16(&metadata[kWalkToBytes + 4 * 12], 522);
			WRITE_LE_UINT16(&metadata[kWalkToBytes + 4 * 12 + 2], 260);
		}
	}
	// After the elevator has been used, items 2..4 default to strip 5.
	if ((all || code == 4) && roomFlag(*this, kFlagElevatorUsed) &&
	    metadata.size() >= SceneHotspotTable::kMetadataDefaultStrips + 5)
		for (uint8 item : {2, 3, 4})
			metadata[SceneHotspotTable::kMetadataDefaultStrips + item] = 5;
	if (all || code == 5) {
		if (roomFlag(*this, kFlagMirror) || hasInventoryItem(kItemMirror)) {
			roomFlag(*this, kFlagMirror) = 1;
			drawArenaBlockList(*this, kMirrorGoneChunk, surfaces.baseFramebuffer);
			removeHotspot(12);
		}
	}
	Common::Array<byte> &walkable = surfaces.walkableMask;
	for (uint32 i = 0; i < walkable.size(); i++) {
		const uint8 region = i < surfaces.regionTable.size() ? surfaces.regionTable[i] : 0;
		// Regions 2, 5 and anything above 20 are never walkable. Region 4 opens only once
		// transformed, so a region 4 cell reads 0 before and 4 after.
		const bool blocked = region == 2 || region == 5 || region > 20 || (region == 4 && !transformed());
		walkable[i] = blocked ? 0 : region;
	}
	_hotspotTable.load(surfaces.workingPaletteMask, metadata, _itemNameRows);
	setElevatorApproach(0);
	return true;
}

bool Scene5110::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// The upper limit is 407, or 646 when transformed. An x in 202..359 snaps to the nearer of 201
	// and 360. For example, 250 gives 49 against 110 and goes to 201, while 300 gives 99 against
	// 60 and goes to 360.
	if (x < kStandX) {
		x = kStandX;
	} else {
		x = MIN(x, transformed() ? 646 : 407);
		if (x >= 202 && x <= 359)
			x = x - 201 > 360 - x ? 360 : 201;
	}
	scanStationFloorColumn(*this, x, y);
	return walkableMaskAt(x, y) != 0;
}

bool Scene5110::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Only steps from region 2 into region 1 or 3 are customised. Region 3 gets facing 2 and
	// region 1 gets facing 5, using step deltas from table set 5A that the caller is told to
	// restore afterwards.
	if (currentRegion != 2 || (nextRegion != 1 && nextRegion != 3))
		return false;
	requestedFacing = nextRegion == 3 ? 2 : 5;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet5A, 2, (uint8)requestedFacing);
	restoreStepDeltas = true;
	return true;
}

// --- The elevator -----------------------------------------------------------------------

bool Scene5110::playElevatorSequence(const uint8 *frames, uint32 count, bool actorVisible) {
	const bool replacedActor = _overlayPlayer.replacesActor;
	// With actorVisible false the elevator clip hides the actor. An absent layer, an empty list or
	// a count above 256 is refused after the setting is restored.
	_overlayPlayer.replacesActor = !actorVisible;
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kElevatorLayer);
	if (!layer || count == 0 || count > 256) {
		_overlayPlayer.replacesActor = replacedActor;
		return false;
	}
	layer->sprite.visible = true;
	AnimationFrameRange range;
	range.firstFrame = 0;
	range.lastFrame = count - 1;
	range.frameMillis = kElevatorFrameMillis;
	range.allowSkip = false;
	range.frameMap = frames;
	range.frameMapLength = count;
	const bool result = _animationPlayer.playInternal(layer->sprite, range, true);
	_overlayPlayer.replacesActor = replacedActor;
	return result;
}

void Scene5110::hideElevatorLayer() {
	if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kElevatorLayer))
		layer->sprite.visible = false;
}

bool Scene5110::runEntryElevatorSequence(bool alternate) {
	const uint8 *opening = alternate ? kElevatorAlternateOpenFrames : kElevatorOpenFrames;
	const bool replacedActor = _overlayPlayer.replacesActor;
	const bool door = _resources.chunkTable.isValidChunk(kElevatorChunk);
	_overlayPlayer.replacesActor = true;
	if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kElevatorLayer)) {
		// The layer shows only when the chunk is valid and has content. Syncing previousImage with
		// the first frame means the setup does not count as an image change.
		layer->sprite.visible = door && layer->sprite.hasContent();
		layer->sprite.frame = opening[0];
		layer->sprite.previousImage = layer->sprite.image();
		layer->sprite.imageChanged = false;
	}
	auto fail = [&]() {
		hideElevatorLayer();
		_overlayPlayer.replacesActor = replacedActor;
		return false;
	};
	drawPlayableComposite();
	// A missing elevator chunk skips the animations but keeps the pauses and patches.
	if (fadePaletteFromBlack() || (door && !playElevatorSequence(opening, 6, false)))
		return fail();
	drawArenaBlockList(*this, kArrivedChunk, _surfaces.baseFramebuffer);
	setActiveActorPose(kDoorX, kDoorY, 2, 0);
	_overlayPlayer.replacesActor = false;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	// The actor is drawn at the door for one second before the door closes.
	const bool interrupted = waitSceneMillis(1000, false);
	_overlayPlayer.replacesActor = true;
	if (interrupted)
		return fail();
	soundPlayer(0).playSample(kDoorSample, kFullVolume, true);
	const bool result = !door || playElevatorSequence(kElevatorCloseFrames, 6, false);
	stopEffects();
	hideElevatorLayer();
	_overlayPlayer.replacesActor = replacedActor;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	return result;
}

void Scene5110::runCustomEntrySequence() {
	// An entry from any state other than 5110 uses the alternate opening frames.
	if (!runEntryElevatorSequence(currentRoomState(*this) != kRoom))
		return;
	// The greeting plays once, and never after the transformation. Flag 363 is set only when the
	// greeting was not interrupted.
	if (roomFlag(*this, kFlagGreeted) || transformed()) {
		walkActiveActorTo(kStandX, kStandY, 255, 0, false);
		return;
	}
	walkActiveActorTo(407, 264, 255, 0, false);
	werewolfLine(0, 0);
	beginSecondarySpeechLine(0, 1);
	werewolfLine(0, 2);
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagGreeted) = 1;
}

bool Scene5110::openElevatorForASecond(bool door, bool heroInside) {
	soundPlayer(0).playSample(kDoorSample, kFullVolume, true);
	if (door && !playElevatorSequence(kElevatorReopenFrames, 6, true))
		return false;
	const bool replacedActor = _overlayPlayer.replacesActor;
	// The reopened door is held for one second, and heroInside decides whether the actor is hidden
	// during that hold.
	_overlayPlayer.replacesActor = heroInside;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	const bool interrupted = waitSceneMillis(1000, false);
	_overlayPlayer.replacesActor = replacedActor;
	return !interrupted;
}

void Scene5110::closeElevatorLayer() {
	stopEffects();
	hideElevatorLayer();
}

void Scene5110::runButtonExitToState(uint16 state) {
	const bool door = _resources.chunkTable.isValidChunk(kElevatorChunk);
	if (!openElevatorForASecond(door, true))
		return closeElevatorLayer();
	drawArenaBlockList(*this, kBoardedChunk, _surfaces.baseFramebuffer);
	soundPlayer(0).playSample(kCarSample, kFullVolume, true);
	// State 5120 uses the five-frame list and other states the six-frame list. Flag 367 and code 4
	// are applied only after an uninterrupted departure.
	const bool departed = !door || (state == 5120 ? playElevatorSequence(kElevatorDepartTo5120Frames, 5, false)
	                                               : playElevatorSequence(kElevatorDepartTo5101Frames, 6, false));
	if (!departed || roomInterrupted(*this))
		return closeElevatorLayer();
	roomFlag(*this, kFlagElevatorUsed) = 1;
	applySceneStateToHotspotsAndPatches(4);
	setRoomState(*this, state);
}

void Scene5110::runButtonReturnSequence() {
	const bool door = _resources.chunkTable.isValidChunk(kElevatorChunk);
	// The door reopens for a second and closes again, and the actor then walks out only when all
	// of this ran uninterrupted.
	const bool closed = openElevatorForASecond(door, false) &&
	                    (!door || playElevatorSequence(kElevatorCloseFrames, 6, true)) && !roomInterrupted(*this);
	closeElevatorLayer();
	if (!closed)
		return;
	roomFlag(*this, kFlagElevatorUsed) = 1;
	applySceneStateToHotspotsAndPatches(4);
	setActiveActorPose(kDoorX, kDoorY, 2, 0);
	walkActiveActorTo(kStandX, kStandY, 255, 0, false);
}

// --- Actions ----------------------------------------------------------------------

void Scene5110::runPickup(uint16 actionId) {
	const PickupRow *row = nullptr;
	for (const PickupRow &r : kPickups)
		if (r.action == actionId)
			row = &r;
	if (!row)
		return;
	// Either the flag reaching takenValue or the item in the inventory counts as taken.
	const bool taken = roomFlag(*this, row->flag) >= row->takenValue || hasInventoryItem(row->item);
	BlockingSequence sequence(*this);
	// The underwear is refused only when taken. The bottle and the mirror are also refused before
	// the transformation. An unnoticed bottle first gets its noticing line.
	if (actionId == 305) {
		if (taken)
			return beginSecondarySpeechLine(2, 0);
	} else if (actionId == 307) {
		if (taken)
			return beginSecondarySpeechLine(3, 2);
		if (!transformed())
			return beginSecondarySpeechLine(3, 0);
		if (roomFlag(*this, kFlagBottle) == 0)
			beginSecondarySpeechLine(4, 0);
		sequence.secondarySpeech(3, 1);
	} else {
		if (taken)
			return beginSecondarySpeechLine(13, 0);
		if (!transformed())
			return beginSecondarySpeechLine(12, 0);
	}
	// The take clip has 12 frames at 75 ms, starts on its last frame, and draws the gone chunk at
	// frame 6.
	ActionOverlaySpec spec(row->chunk, 12, nullptr, 0, 75);
	spec.startsWithLastFrame = true;
	spec.skipsFinalRedraw = false;
	spec.frameEvents.push_back(blockListFrameEvent(6, row->patchChunk));
	sequence.actorReplacement(spec);
	// The object is the player's only when its clip ends in this game.
	const bool commits = sequence.canFinalize();
	if (commits)
		roomFlag(*this, row->flag) = row->takenValue;
	// The flag is written before the patch step, so the matching rebuild section sees the object
	// as taken.
	sequence.framebufferPatch(row->patchCode);
	if (commits)
		addInventoryItem(row->item);
	sequence.sound(kPickupSample, kFullVolume);
}

void Scene5110::runJacuzziInspection() {
	// Flag 369 is 0 before any hint and 1 after a dialogue choice with effect 2. Reaching the
	// second hint without interruption sets it to 2, which leaves only the short line.
	const uint8 hint = roomFlag(*this, kFlagJacuzzi);
	if (hint == 0) {
		beginSecondarySpeechLine(6, 0);
		werewolfLine(8, 0);
	} else if (hint == 1) {
		beginSecondarySpeechLine(14, 0);
		werewolfLine(14, 1);
		if (!roomInterrupted(*this))
			roomFlag(*this, kFlagJacuzzi) = 2;
	} else {
		beginSecondarySpeechLine(14, 2);
	}
}

void Scene5110::initializeWerewolfDialogueRecords(Common::Array<DialogueChoiceRecord> &records) const {
	fillRoomDialogueRecords(records, kWerewolfRows, ARRAYSIZE(kWerewolfRows));
	// Record 4 is offered only while flag 370 is set.
	records[4].isAvailable = _engine->gameplayState().sceneFlags[kFlagChoiceFour] ? 1 : 0;
}

void Scene5110::runWerewolfDialogue() {
	Common::Array<DialogueChoiceRecord> records;
	initializeWerewolfDialogueRecords(records);
	const bool greeted = roomFlag(*this, kFlagGreeted) != 0;
	// Variant 1 of the opening lines is used once greeted. An uninterrupted first conversation
	// also counts as the greeting.
	beginSecondarySpeechLine(98, greeted ? 1 : 0);
	werewolfLine(99, greeted ? 1 : 0);
	if (!greeted && !roomInterrupted(*this))
		roomFlag(*this, kFlagGreeted) = 1;
	_inWerewolfConversation = true;
	int level = 0;
	uint8 menu = 0;
	while (!roomInterrupted(*this)) {
		DialogueMenu dialogue(_engine, this);
		const uint8 choice = dialogue.choose(98, records, (uint8)level, menu);
		// 0xFF means the player left the menu, which gets the farewell pair.
		if (choice == 0xFF) {
			beginSecondarySpeechLine(98, 7);
			werewolfLine(99, 7);
			break;
		}
		// Records are grouped seven per menu and ten menus per level. For example, level 0, menu
		// 1, choice 2 gives index 9.
		const uint32 index = choice + ((uint32)level * 10 + menu) * 7;
		if (index >= records.size())
			break;
		DialogueChoiceRecord &record = records[index];
		beginSecondarySpeechLine(98, record.textId);
		if (dialogueReplyTextId(record) != 0xFF)
			werewolfLine(99, dialogueReplyTextId(record));
		// Any effect retires the choice. Effect 2 also makes the first jacuzzi hint available.
		if (dialogueEffect(record)) {
			record.isAvailable = record.isSelectable = 0;
			if (dialogueEffect(record) == 2 && roomFlag(*this, kFlagJacuzzi) == 0 && !roomInterrupted(*this))
				roomFlag(*this, kFlagJacuzzi) = 1;
		}
		// followDialogueNavigation updates level and menu, and a false result ends the
		// conversation.
		if (!followDialogueNavigation(record, level, menu))
			break;
	}
	_inWerewolfConversation = false;
}

bool Scene5110::dispatchCustomSceneAction(uint16 actionId) {
	for (const RemarkRow &r : kRemarks) {
		if (r.action != actionId)
			continue;
		beginSecondarySpeechLine(r.playerText, r.playerVariant);
		if (r.werewolfText >= 0)
			werewolfLine((uint16)r.werewolfText, r.werewolfVariant);
		return true;
	}
	switch (actionId) {
	case 302:
	case 304:
		runButtonExitToState(actionId == 302 ? 5120 : 5101);
		return true;
	case 303:
		runButtonReturnSequence();
		return true;
	case 305:
	case 307:
	case 317:
		runPickup(actionId);
		return true;
	case 308:
		// Noticing the bottle sets stage 1 and rebuilds code 2 so its label changes. A second look
		// only repeats a line.
		if (roomFlag(*this, kFlagBottle) != 0) {
			beginSecondarySpeechLine(4, 1);
			return true;
		}
		beginSecondarySpeechLine(4, 0);
		if (!roomInterrupted(*this)) {
			roomFlag(*this, kFlagBottle) = 1;
			applySceneStateToHotspotsAndPatches(2);
		}
		return true;
	case 309:
		runWerewolfDialogue();
		return true;
	case 315:
		// Before the transformation this is a single remark. Afterwards the actor walks to two
		// spots, with a line at each.
		if (!transformed()) {
			beginSecondarySpeechLine(10, 0);
			return true;
		}
		walkActiveActorTo(781, 245, 255, 0, false);
		beginSecondarySpeechLine(10, 1);
		walkActiveActorTo(600, 257, 255, 0, false);
		beginSecondarySpeechLine(10, 2);
		return true;
	case 319:
		runJacuzziInspection();
		return true;
	case 324:
		beginSecondarySpeechLine(6, 0);
		// The werewolf answers with a variant chosen at random.
		werewolfLine(19, (uint8)_random.getRandomNumber(1));
		return true;
	default:
		return false;
	}
}

} // namespace Velmora
