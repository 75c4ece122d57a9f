/*
 * Room 5120's bar beside the elevator, covering arrival by elevator, the player's remarks, mixing
 * and pouring the cocktail, taking the tongs, and the film projector whose showing transforms the
 * room. The constructor appends eight layers from kLayers and three realtime tracks from kTracks,
 * and resetTransformedRoomLayers puts them in the state that matches flag kFlagTransformed.
 * advanceTransformedRoomLayers either drives a running transformation (figure frames, then an
 * overlay and a darkening palette) or animates the transformed room.
 * applyCustomSceneStateToHotspotsAndPatches rebuilds framebuffer patches, the region table, item
 * 10's walk target and the hotspot items from room flags, so it must run again after those flags
 * change, as the projector sequence does. dispatchCustomSceneAction checks kRemarks first and then
 * routes the room's actions to the sequences.
 */
#include "chapter5/scene5120.h"

#include "common/endian.h"

#include "chapter5/chapter5_state.h"
#include "chapter5/mine_station.h"
#include "gameplay_state.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

namespace Velmora {

namespace {

// The arrival state shares the room's number. In it the hero starts inside the elevator and the
// first-entry sequence runs.
const uint16 kRoom = 5120;
const uint16 kStateArrival = 5120;
const uint16 kStateDrinkMixing = 5130;

const uint32 kForegroundChunk = 5;
const uint32 kTongsGoneChunk = 6;
const uint32 kTransformedChunk = 7;
const uint32 kDoorChunk = 8;
const uint32 kDrinkChunk = 14;
const uint32 kNoDrinkChunk = 15;
const uint32 kTongsChunk = 20;
const uint32 kPourChunk = 21;

const uint16 kFlagEntryCounter = 9;
const uint16 kFlagSharedRefusal = 14;
const uint16 kFlagMixingAllowed = 121;
// Stage of the transformation. Values above 1 count as transformed, and the overlay's last frame
// writes 2. The first entry plays its scene only at kStageTravelled and then writes
// kStageAfterEntryScene.
const uint16 kFlagTransformed = 366;
const uint16 kFlagProjectorAllowed = 369;
const uint16 kFlagArrivalRemark = 370;
const uint16 kFlagTongs = 371;
const uint16 kFlagDrink = 372;
// First of three consecutive flags that applyCocktailPalette reads as the drink's red, green and
// blue.
const uint16 kFlagDrinkRed = 373;
const uint8 kStageTravelled = 3;
const uint8 kStageAfterEntryScene = 4;
// Values of kFlagDrink: 0 means no drink, then mixed, right and poured. Mixing is offered again
// only below kDrinkRight.
const uint8 kDrinkMixed = 1;
const uint8 kDrinkRight = 2;
const uint8 kDrinkPoured = 3;

const uint8 kItemFilmReel = 89;
const uint8 kItemTongs = 86;
const uint8 kItemPillbox = 13;
const uint8 kItemOtherPillbox = 15;
const uint8 kItemFilledPillbox = 11;
const uint8 kItemOtherFilledPillbox = 12;

const int kElevatorX = 142, kElevatorY = 245;
const int kOutX = 295, kOutY = 300;
const int kPlainX = 361, kPlainY = 275;
const int kApproachX = 188, kApproachY = 254;

const uint16 kDoorSample = 29;
const uint16 kCarSample = 30;
const uint16 kPickupSample = 1;
const uint8 kFullVolume = 100;
const uint32 kStepMillis = 75;
const uint32 kDoorFrameMillis = 60;
const uint8 kDoorFrames = 18;

// Item 10's walk-to target and facing in the metadata.
const uint32 kItem10WalkTo = SceneHotspotTable::kMetadataWalkTo + 4 * 10;
const uint32 kItem10Facing = SceneHotspotTable::kMetadataFacings + 10;

// The transformation steps the figure from frame 5 to 30. Reaching 18 starts the second phase,
// whose overlay stops at 19 and whose palette darkens down to a delta of -3.
const uint8 kFigureTransformFirst = 5;
const uint8 kFigureTransformLast = 30;
const uint8 kFigureSecondPhase = 18;
const uint8 kOverlayLast = 19;
const int kDeepestPaletteDelta = -3;
const uint8 kFigureTalkFrames = 5;

// Frame map passed with the figure layer's 14-frame chunk.
const uint8 kTransformedFigureFrames[36] = {0, 10, 11, 12, 13, 5, 6, 7, 7, 7, 7, 7, 8, 9, 1, 2, 3, 4,
                                            4, 4, 4, 4, 3, 2, 1, 9, 8, 7, 6, 5, 0, 0, 1, 2, 3, 4};
// Frame order that runCocktailFillPillbox plays over the 12-frame pour chunk.
const uint8 kCocktailPourFrames[25] = {11, 11, 10, 9, 8, 7, 6, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 6, 7, 8, 9, 10, 11};
// After the film, chunk 17 plays only its frames 18 to 47. The clip before the film plays the same
// chunk with no map.
const uint8 kAfterFilmFrames[30] = {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};

struct LayerRow {
	uint32 chunk;
	uint16 frames;
	const uint8 *map;
	uint32 mapLength;
	bool visible;
};

// One row per layer, appended in this order to the top stratum after the stack is cleared. Rows
// marked invisible start hidden until a sequence shows them.
const LayerRow kLayers[Scene5120::kLayerCount] = {
	{9, 5, nullptr, 0, true},
	{10, 14, kTransformedFigureFrames, sizeof(kTransformedFigureFrames), true},
	{11, 4, nullptr, 0, true},
	{12, 2, nullptr, 0, true},
	{13, 6, nullptr, 0, true},
	{19, 20, nullptr, 0, false},
	{kDoorChunk, kDoorFrames, nullptr, 0, false},
	{16, 5, nullptr, 0, false},
};

struct TrackRow {
	uint32 layer;
	uint32 mode;
	uint8 lastFrame;
	uint32 frameMillis;
};

// Tracks for the three small transformed-room layers: ping-pong over frames 0-3 every 120 ms, a
// two-frame loop every 200 ms, and random frames 0-5 every 280 ms that avoid repeats. They are
// created disabled, and resetTransformedRoomLayers enables them only once the room is transformed.
const TrackRow kTracks[] = {
	{Scene5120::kPingPongLayer, RealtimeAnimationTracks::kPingPong, 3, 120},
	{Scene5120::kLoopLayer, RealtimeAnimationTracks::kLoop, 1, 200},
	{Scene5120::kRandomLayer, RealtimeAnimationTracks::kRandom, 5, 280},
};

/** The player's remarks: action, stage line and variant. */
struct RemarkRow {
	uint16 action;
	uint8 text;
	uint8 variant;
};

// Each action here only speaks a stage line. The search runs before the switch and the first
// matching row wins, so an action listed here never reaches a case below.
const RemarkRow kRemarks[] = {
	{301, 1, 0},  {305, 2, 0},  {308, 5, 0},  {309, 6, 0},  {311, 8, 0},  {312, 9, 0},  {313, 10, 0},
	{314, 11, 0}, {315, 12, 0}, {316, 13, 0}, {317, 14, 0}, {320, 17, 0}, {321, 18, 0}, {322, 18, 1},
	{323, 19, 0}, {325, 20, 0}, {326, 21, 0}, {327, 22, 0}, {334, 25, 2}, {335, 25, 3},
};

} // namespace

// The layers and tracks are built here, before any other member runs on the scene. Track indices
// start at -1 so that a track never created is skipped.
Scene5120::Scene5120(VelmoraEngine *engine)
    : PlayableScene(engine, Chapter5::roomConfig(kRoom)), _layer2TrackIndex(-1), _layer3TrackIndex(-1),
      _layer4TrackIndex(-1), _filmShowing(false), _transformationRunning(false), _transformationSecondPhase(false),
      _transformationPaletteDelta(0) {
	initializeTransformedRoomLayers();
}

bool Scene5120::transformed() const {
	return _engine->gameplayState().sceneFlags[kFlagTransformed] > 1;
}

// Returns -1 for any other layer, and also when the track was not created.
int32 Scene5120::trackIndex(uint32 layer) const {
	switch (layer) {
	case kPingPongLayer:
		return _layer2TrackIndex;
	case kLoopLayer:
		return _layer3TrackIndex;
	case kRandomLayer:
		return _layer4TrackIndex;
	default:
		return -1;
	}
}

uint8 Scene5120::layerFrame(uint32 layer) const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	return state ? state->sprite.frame : 0;
}

bool Scene5120::layerVisible(uint32 layer) const {
	const SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	return state && state->sprite.visible;
}

// A layer is shown only when its sprite has content, while hiding always takes effect. Inactive
// layers are ignored.
void Scene5120::showLayer(uint32 layer, bool visible) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer))
		state->sprite.visible = visible && state->sprite.hasContent();
}

// Sets the frame and records the current image as the previous one with the change flag cleared,
// so the placement itself is not reported as an image change. Unlike applyVisibleLayerFrame, it
// also works on hidden layers.
void Scene5120::placeLayerFrame(uint32 layer, uint8 frame) {
	if (SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer)) {
		state->sprite.frame = frame;
		state->sprite.previousImage = state->sprite.image();
		state->sprite.imageChanged = false;
	}
}

void Scene5120::applyVisibleLayerFrame(uint32 layer, uint8 frame) {
	SceneLayerStack::LayerState *state = _layerStack.activeLayer(layer);
	if (state && state->sprite.visible)
		state->sprite.setFrame(frame);
}

// Loops the sample on channel 0 until stopEffects stops that channel.
void Scene5120::loopEffect(uint16 sample) {
	soundPlayer(0).playSample(sample, kFullVolume, true);
}

// --- Layers and tracks -------------------------------------------------------------------

void Scene5120::initializeTransformedRoomLayers() {
	// Clearing first keeps a second call from stacking duplicate layers.
	_layerStack.layers().clear();
	for (const LayerRow &row : kLayers)
		appendSceneLayer(kSceneStratumTop, row.chunk, row.frames, row.map, row.mapLength, row.visible, 0);
	// This array runs parallel to kTracks. A row whose layer is not active keeps its index at -1,
	// which the reset loops skip.
	int32 *indices[] = {&_layer2TrackIndex, &_layer3TrackIndex, &_layer4TrackIndex};
	for (uint32 i = 0; i < ARRAYSIZE(kTracks); i++) {
		const TrackRow &row = kTracks[i];
		if (!_layerStack.activeLayer(row.layer))
			continue;
		placeLayerFrame(row.layer, 0);
		RealtimeAnimationTracks::Track track;
		track.mode = row.mode;
		track.layerIndex = row.layer;
		track.firstFrame = 0;
		track.lastFrame = row.lastFrame;
		track.frameMillis = row.frameMillis;
		track.avoidRepeat = row.mode == RealtimeAnimationTracks::kRandom;
		track.enabled = false;
		*indices[i] = (int32)_animationTracks.appendTrack(track);
	}
	resetTransformedRoomLayers();
}

// Timers restart with their 60-ms and 125-ms periods. Each track returns to its first frame,
// ascending, and is enabled only when the room is transformed. The flicker shows frame 4 and the
// figure frame 0, the overlay and film are hidden at frame 0, and all transformation state is
// cleared. This runs at construction, in the preview, after a failed transformation and after a
// successful one.
void Scene5120::resetTransformedRoomLayers() {
	_flickerTimer.reset(60);
	_figureTimer.reset(125);
	_overlayTimer.reset(60);
	_paletteStepTimer.reset(60);
	Common::Array<RealtimeAnimationTracks::Track> &tracks = _animationTracks.tracks();
	for (int32 index : {_layer2TrackIndex, _layer3TrackIndex, _layer4TrackIndex}) {
		if (index < 0 || (uint32)index >= tracks.size())
			continue;
		RealtimeAnimationTracks::Track &track = tracks[index];
		track.ascending = true;
		track.currentFrame = track.firstFrame;
		track.elapsedMillis = 0;
		track.enabled = transformed();
		placeLayerFrame(track.layerIndex, track.firstFrame);
	}
	showLayer(kFlickerLayer, true);
	applyVisibleLayerFrame(kFlickerLayer, 4);
	showLayer(kFigureLayer, true);
	applyVisibleLayerFrame(kFigureLayer, 0);
	for (uint32 layer : {kPingPongLayer, kLoopLayer, kRandomLayer})
		showLayer(layer, true);
	showLayer(kOverlayLayer, false);
	placeLayerFrame(kOverlayLayer, 0);
	placeLayerFrame(kFilmLayer, 0);
	showLayer(kFilmLayer, false);
	_filmShowing = _transformationRunning = _transformationSecondPhase = false;
	_transformationPaletteDelta = 0;
}

// While a transformation runs it takes over. Before the room is transformed, nothing here moves.
void Scene5120::advanceTransformedRoomLayers(uint32 elapsedMs) {
	if (_transformationRunning)
		return advanceRoomTransformation(elapsedMs);
	if (!transformed())
		return;
	for (uint32 steps = _flickerTimer.advance(elapsedMs); steps > 0; steps--) {
		if (!_layerStack.activeLayer(kFlickerLayer))
			break;
		const uint8 frame = layerFrame(kFlickerLayer);
		// Flicker walk: 0 goes to 1, 4 or more goes to 3, and 1 to 3 step randomly up or down, so
		// the frame wanders between 0 and 4.
		uint8 next;
		if (frame == 0)
			next = 1;
		else if (frame >= 4)
			next = 3;
		else
			next = _random.getRandomBit() ? frame - 1 : frame + 1;
		applyVisibleLayerFrame(kFlickerLayer, next);
	}
	// During primary speech the figure's frames come from the speech hooks.
	if (_speech.primaryTalking)
		return;
	for (uint32 steps = _figureTimer.advance(elapsedMs); steps > 0; steps--) {
		if (!_layerStack.activeLayer(kFigureLayer))
			break;
		// While at frame 0, the figure blinks to frame 4 for one tick with a 1-in-15 chance. Any
		// other frame returns to 0.
		const bool blinks = layerFrame(kFigureLayer) == 0 && _random.getRandomNumber(14) == 0;
		applyVisibleLayerFrame(kFigureLayer, blinks ? 4 : 0);
	}
}

// All three parts must finish: the figure at frame 30, the overlay at 19 and the palette at its
// deepest step.
bool Scene5120::transformationComplete() const {
	const SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kFigureLayer);
	const SceneLayerStack::LayerState *overlay = _layerStack.activeLayer(kOverlayLayer);
	return figure && figure->sprite.frame >= kFigureTransformLast && overlay &&
	       overlay->sprite.frame >= kOverlayLast && _transformationPaletteDelta <= kDeepestPaletteDelta;
}

// Each 75-ms figure step advances one frame, capped at 30. Reaching frame 18 starts the second
// phase once: the door sample loops, the overlay appears at 0 and its timers restart.
void Scene5120::advanceRoomTransformation(uint32 elapsedMs) {
	bool beganNow = false;
	for (uint32 steps = _figureTimer.advance(elapsedMs); steps > 0; steps--) {
		const SceneLayerStack::LayerState *figure = _layerStack.activeLayer(kFigureLayer);
		const uint8 next = !figure ? 1 : MIN<uint8>(figure->sprite.frame + 1, kFigureTransformLast);
		applyVisibleLayerFrame(kFigureLayer, next);
		if (next == kFigureSecondPhase && !_transformationSecondPhase) {
			_transformationSecondPhase = beganNow = true;
			loopEffect(kDoorSample);
			showLayer(kOverlayLayer, true);
			applyVisibleLayerFrame(kOverlayLayer, 0);
			_overlayTimer.reset(60);
			_paletteStepTimer.reset(60);
		}
	}
	// The overlay and palette timers do not run in the call that began the second phase, so they
	// count from their fresh reset rather than from this call's elapsed time.
	if (!_transformationSecondPhase || beganNow)
		return;
	for (uint32 steps = _overlayTimer.advance(elapsedMs); steps > 0; steps--) {
		const SceneLayerStack::LayerState *overlay = _layerStack.activeLayer(kOverlayLayer);
		const uint8 next = !overlay ? 1 : MIN<uint8>(overlay->sprite.frame + 1, kOverlayLast);
		applyVisibleLayerFrame(kOverlayLayer, next);
		// The overlay's last frame commits the transformation to the flag and shows the
		// transformed room's layers again.
		if (next == kOverlayLast) {
			_engine->gameplayState().sceneFlags[kFlagTransformed] = 2;
			for (uint32 layer : {kFlickerLayer, kPingPongLayer, kLoopLayer, kRandomLayer})
				showLayer(layer, true);
		}
	}
	// Each 60-ms step lowers the delta by one and applies it. Starting from 0, this applies -1, -2
	// and -3, and then the check breaks.
	for (uint32 steps = _paletteStepTimer.advance(elapsedMs); steps > 0; steps--) {
		if (_transformationPaletteDelta < -2)
			break;
		applyTransformationPaletteDelta(--_transformationPaletteDelta);
	}
}

// Rebuilds the working palette from the loaded one, adding delta to each byte of two ranges and
// clamping at 0. For example, a byte of 40 with delta -3 becomes 37, and a byte of 2 becomes 0.
// Delta 0 restores those ranges, and bytes outside them keep their working values.
void Scene5120::applyTransformationPaletteDelta(int delta) {
	const Common::Array<byte> &source = _surfaces.loadedPalette;
	Common::Array<byte> &working = _surfaces.workingPalette;
	const uint32 ranges[2][2] = {{0, 528}, {624, 699}};
	for (const auto &range : ranges)
		for (uint32 i = range[0]; i < range[1] && i < source.size() && i < working.size(); i++)
			working[i] = (uint8)MAX(0, (int)source[i] + delta);
}

// Disables the three tracks, runs the figure faster at 75 ms a step, hides the flicker and the
// small layers, and starts the figure at frame 5. The overlay stays hidden until frame 18 is
// reached.
void Scene5120::beginRoomTransformation() {
	_transformationRunning = true;
	for (int32 index : {_layer2TrackIndex, _layer3TrackIndex, _layer4TrackIndex})
		if (index >= 0 && (uint32)index < _animationTracks.tracks().size())
			_animationTracks.tracks()[index].enabled = false;
	_figureTimer.reset(75);
	_overlayTimer.reset(60);
	_paletteStepTimer.reset(60);
	_transformationSecondPhase = false;
	_transformationPaletteDelta = 0;
	showLayer(kFlickerLayer, false);
	showLayer(kFigureLayer, true);
	applyVisibleLayerFrame(kFigureLayer, kFigureTransformFirst);
	for (uint32 layer : {kPingPongLayer, kLoopLayer, kRandomLayer, kOverlayLayer})
		showLayer(layer, false);
	placeLayerFrame(kOverlayLayer, 0);
}

// Polls in 10-ms waits until the transformation is complete. It stops early when playback should
// stop or the wait is cut short.
bool Scene5120::runRoomTransformationSequence() {
	beginRoomTransformation();
	while (!transformationComplete()) {
		if (animationPlaybackShouldStop() || waitSceneMillis(10, false))
			break;
	}
	// Completion is checked again because the loop may have ended by interruption.
	const bool completed = transformationComplete() && !animationPlaybackShouldStop();
	_transformationRunning = false;
	stopEffects();
	// On failure the palette is restored and the layers are reset. The reset follows the flag, so
	// if the overlay had already committed it, the room comes back transformed.
	if (!completed) {
		applyTransformationPaletteDelta(0);
		resetTransformedRoomLayers();
	}
	return completed;
}

// --- Start state, hotspots and walking ---------------------------------------------------

void Scene5120::initializeCustomPreviewState() {
	// After the default preview, hotspots and layers are rebuilt from the flags. The arrival state
	// places the hero at the elevator facing 2, and any other state places him at the plain spot
	// facing 5.
	initializeDefaultPreviewState();
	applySceneStateToHotspotsAndPatches(0xFF);
	resetTransformedRoomLayers();
	if (currentRoomState(*this) == kStateArrival)
		setActiveActorPose(kElevatorX, kElevatorY, 2, 0);
	else
		setActiveActorPose(kPlainX, kPlainY, 5, 0);
}

void Scene5120::setElevatorApproach(uint8 strip) {
	setElevatorItemsApproach(*this, strip, ScenePoint(kElevatorX, kElevatorY), 2, ScenePoint(kApproachX, kApproachY),
	                         5);
}

// The approach target depends on the clicked strip and is set before the base handler acts on the
// click.
void Scene5120::handleLeftClick(const GameplayLoopCursorState &state) {
	setElevatorApproach(state.strip);
	PlayableScene::handleLeftClick(state);
}

bool Scene5120::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// When the rebuild does not begin, the call still reports the state as handled.
	if (!beginRoomStateRebuild(*this))
		return true;
	Graphics::ManagedSurface &base = _surfaces.baseFramebuffer;
	uint8 &tongs = roomFlag(*this, kFlagTongs);
	// Owning the tongs also sets the flag, so the tongs are drawn as gone even when only the
	// inventory held them.
	if (tongs || hasInventoryItem(kItemTongs)) {
		tongs = 1;
		drawArenaBlockList(*this, kTongsGoneChunk, base);
	}
	const bool changed = transformed();
	Common::Array<byte> &regions = _surfaces.regionTable;
	if (changed) {
		// In the transformed room, floor regions 6 to 8 are cleared to 0.
		for (uint32 i = 0; i < regions.size(); i++)
			if (regions[i] >= 6 && regions[i] <= 8)
				regions[i] = 0;
		drawArenaBlockList(*this, kTransformedChunk, base);
	}
	Common::Array<byte> &metadata = _resources.metadata;
	if (metadata.size() > kItem10Facing) {
		// Item 10's walk-to point and facing are (480, 299) facing 1 when transformed, and (645,
		// 277) facing 5 otherwise.
		WRITE_LE_UINT16(&metadata[kItem10WalkTo], changed ? 480 : 645);
		WRITE_LE_UINT16(&metadata[kItem10WalkTo + 2], changed ? 299 : 277);
		metadata[kItem10Facing] = changed ? 1 : 5;
	}
	const uint8 drink = roomFlag(*this, kFlagDrink);
	// With no drink the empty patch is drawn. Any drink draws the drink patch and recolours it.
	if (drink == 0) {
		drawArenaBlockList(*this, kNoDrinkChunk, base);
	} else {
		drawArenaBlockList(*this, kDrinkChunk, base);
		applyCocktailPalette();
	}
	const bool drinkShown = drink == kDrinkRight || drink == kDrinkPoured;
	const bool tongsGone = tongs != 0;
	// Item 7 stays only for a right or poured drink, and items 11 and 14 only in the transformed
	// room. Item 13 stays only while the tongs remain, and item 16 becomes 14 when transformed and
	// is removed otherwise.
	remapRoomHotspotItems(*this, [&](uint8 item) -> uint8 {
		switch (item) {
		case 7:
			return drinkShown ? item : 0;
		case 11:
		case 14:
			return changed ? item : 0;
		case 13:
			return tongsGone ? 0 : item;
		case 16:
			return changed ? 14 : 0;
		default:
			return item;
		}
	});
	finishRoomStateRebuild(*this);
	// With restored content, hotspot 5 takes the walk and face targets of 12, and hotspot 15 takes
	// those of 6, each with its own rectangle.
	if (_engine->restoredContentEnabled()) {
		const SceneActionTarget bottle = _hotspotTable.actionTarget(12);
		_hotspotTable.setActionTarget(5, bottle.walkTo, bottle.facePoint);
		_hotspotTable.setActionInteraction(5, bottle.walkTo, bottle.facing);
		_hotspotTable.addOverrideRectHotspot(5, Common::Rect(414, 292, 429, 337));
		const SceneActionTarget shelf = _hotspotTable.actionTarget(6);
		_hotspotTable.setActionTarget(15, shelf.walkTo, shelf.facePoint);
		_hotspotTable.setActionInteraction(15, shelf.walkTo, shelf.facing);
		_hotspotTable.addOverrideRectHotspot(15, Common::Rect(312, 140, 323, 160));
	}
	// Resets the approach to strip 0 after the rebuild.
	setElevatorApproach(0);
	return true;
}

bool Scene5120::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// x is capped at 659 in the transformed room and at 689 before it, and then the floor-column
	// scan adjusts y. The result is true only when the walk mask is set at the final point.
	x = MIN(x, transformed() ? 659 : 689);
	scanStationFloorColumn(*this, x, y);
	return walkableMaskAt(x, y) != 0;
}

// Uses the colour stored in the three flags from kFlagDrinkRed. When all three are 0, a default
// applies: 57,57,57 for a merely mixed drink and 24,48,60 otherwise. The colour goes into palette
// entry 160 of both the loaded and the working palette, and nothing changes if either palette is
// too short.
void Scene5120::applyCocktailPalette() {
	const uint8 *flags = &_engine->gameplayState().sceneFlags[kFlagDrinkRed];
	uint8 colour[3] = {flags[0], flags[1], flags[2]};
	if (!colour[0] && !colour[1] && !colour[2]) {
		const bool plain = roomFlag(*this, kFlagDrink) == kDrinkMixed;
		colour[0] = plain ? 57 : 24;
		colour[1] = plain ? 57 : 48;
		colour[2] = plain ? 57 : 60;
	}
	const uint32 entry = 160 * 3;
	if (_surfaces.loadedPalette.size() < entry + 3 || _surfaces.workingPalette.size() < entry + 3)
		return;
	for (uint32 i = 0; i < 3; i++)
		_surfaces.loadedPalette[entry + i] = _surfaces.workingPalette[entry + i] = colour[i];
}

// --- Drawing ---------------------------------------------------------------------------------

void Scene5120::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 floorRegion) {
	// While the film shows, only the film layer is drawn over the base image, with no actors.
	copyBaseFramebufferToSceneFramebuffer();
	if (_filmShowing) {
		drawSceneLayer(kFilmLayer);
		return;
	}
	auto drawActors = [&]() {
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
		                                  -1);
	};
	// During the transformation the actors are drawn under the whole top stratum.
	if (_transformationRunning) {
		drawActors();
		drawLayerStack(kSceneStratumTop);
		return;
	}
	// Floor regions 2, 7 and 8 put the actor behind the foreground: the foreground chunk, and the
	// tongs patch if they are gone, cover him, and the transformed layers follow. Elsewhere the
	// transformed layers are drawn under him.
	const bool back = floorRegion == 2 || floorRegion == 7 || floorRegion == 8;
	const bool overlay = _overlayPlayer.active;
	if (!back && transformed())
		drawLayerStack(kSceneStratumTop);
	if (overlay && _overlayPlayer.stratum == kSceneStratumBehindActor)
		drawActionOverlayLayer();
	drawActors();
	if (overlay && _overlayPlayer.stratum == kSceneStratumActorReplacement) {
		drawActionOverlayLayer();
	} else if (back) {
		drawArenaBlockList(*this, kForegroundChunk, _surfaces.sceneFramebuffer);
		if (roomFlag(*this, kFlagTongs))
			drawArenaBlockList(*this, kTongsGoneChunk, _surfaces.sceneFramebuffer);
	}
	if (back && transformed())
		drawLayerStack(kSceneStratumTop);
	if (overlay && (_overlayPlayer.stratum == kSceneStratumInFrontOfActor || _overlayPlayer.stratum == kSceneStratumTop))
		drawActionOverlayLayer();
	// The door layer, when shown, is drawn last.
	if (layerVisible(kDoorLayer))
		drawSceneLayer(kDoorLayer);
}

// --- Speech and sound hooks ----------------------------------------------------------------

void Scene5120::advancePrimarySpeechAnimation(uint32 elapsedMs) {
	// Speech animation and ambient audio both pause while the transformation runs.
	if (!_transformationRunning)
		PlayableScene::advancePrimarySpeechAnimation(elapsedMs);
}

void Scene5120::advanceAmbientAudio(uint32 elapsedMs) {
	if (!_transformationRunning)
		PlayableScene::advanceAmbientAudio(elapsedMs);
}

AmbientAudioProfile Scene5120::ambientAudioProfile() const {
	return hotelAmbientAudioProfile(31, 5, transformed());
}

// For group 0, a figure already on one of its first five frames keeps that frame as the start, and
// otherwise the given frame is used. Other groups use the given frame.
uint8 Scene5120::primarySpeechAnimationInitialFrame(uint8 group, uint8 frame) const {
	if (group != 0)
		return frame;
	const uint8 current = layerFrame(kFigureLayer);
	return current < kFigureTalkFrames ? current : frame;
}

void Scene5120::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// Group 1 animates the film layer whether or not it is visible. Other groups animate the
	// figure only while it is shown.
	if (group == 1) {
		if (SceneLayerStack::LayerState *film = _layerStack.activeLayer(kFilmLayer))
			film->sprite.setFrame(frame);
		return;
	}
	applyVisibleLayerFrame(kFigureLayer, frame);
}

// --- Sequences -----------------------------------------------------------------------------------

void Scene5120::runElevatorDoorClip(bool opening) {
	// The static door layer is hidden while the overlay plays the 18-frame clip, forwards to open
	// or reversed to close. Afterwards it is placed on frame 17 if opened or 0 if closed and shown
	// again, so it holds the clip's last image.
	showLayer(kDoorLayer, false);
	ActionOverlaySpec spec(kDoorChunk, kDoorFrames, nullptr, 0, kDoorFrameMillis);
	spec.playsReversed = !opening;
	runSceneOverlay(spec);
	placeLayerFrame(kDoorLayer, opening ? kDoorFrames - 1 : 0);
	showLayer(kDoorLayer, true);
}

void Scene5120::runCustomEntrySequence() {
	// Any state other than arrival just places the hero and fades in.
	if (currentRoomState(*this) == kStateArrival)
		return runFirstEntrySequence();
	setActiveActorPose(kPlainX, kPlainY, 5, 0);
	drawPlayableComposite();
	fadePaletteFromBlack();
}

void Scene5120::runFirstEntrySequence() {
	setActiveActorPose(kElevatorX, kElevatorY, 2, 0);
	placeLayerFrame(kDoorLayer, 0);
	showLayer(kDoorLayer, true);
	drawPlayableComposite();
	// If the fade-in is cut short, the door is hidden and the rest of the entry is skipped.
	if (fadePaletteFromBlack()) {
		showLayer(kDoorLayer, false);
		return;
	}
	loopEffect(kDoorSample);
	runElevatorDoorClip(true);
	stopEffects();
	walkActiveActorTo(kOutX, kOutY, 255, 0, false);
	if (roomInterrupted(*this))
		return;
	uint8 &remarked = roomFlag(*this, kFlagArrivalRemark);
	// The arrival remark plays once. Its flag is set only when the line was not interrupted, so an
	// interrupted remark plays again on the next arrival.
	if (remarked == 0) {
		beginSecondarySpeechLine(0, 0);
		if (!roomInterrupted(*this))
			remarked = 1;
		return;
	}
	// The scene with the figure plays only at the travelled stage, and it advances the stage only
	// when uninterrupted.
	if (roomFlag(*this, kFlagTransformed) != kStageTravelled)
		return;
	beginSecondarySpeechLine(0, 1);
	walkActiveActorTo(453, 304, 255, 0, false);
	beginSecondarySpeechLine(0, 2);
	if (roomInterrupted(*this))
		return;
	_activeActorFacing = 4;
	_activeActorCel = 0;
	beginSecondarySpeechLine(21, 1);
	beginPrimarySpeechLineWithAnimationGroup(21, 2, 373, 182, 23, 51, 44, 0);
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, kFlagTransformed) = kStageAfterEntryScene;
	walkActiveActorTo(273, 334, 3, 0, false);
	uint8 &counter = roomFlag(*this, kFlagEntryCounter);
	beginStaticSecondarySpeechLine(212, counter);
	// The counter picks which line plays and stops increasing at 255.
	if (!roomInterrupted(*this) && counter != 255)
		counter++;
}

// Closes the door and loops the car sample. The room state changes only when nothing interrupted.
void Scene5120::rideElevatorAway(uint16 state) {
	loopEffect(kDoorSample);
	runElevatorDoorClip(false);
	loopEffect(kCarSample);
	if (!roomInterrupted(*this))
		setRoomState(*this, state);
}

// Without permission a refusal line plays. With no drink or only a mixed one, the drink-mixing
// state starts, and a right or poured drink gives another line.
void Scene5120::runDrinkMixing() {
	if (roomFlag(*this, kFlagMixingAllowed) == 0)
		beginSecondarySpeechLine(4, 9);
	else if (roomFlag(*this, kFlagDrink) < kDrinkRight)
		setRoomState(*this, kStateDrinkMixing);
	else
		beginSecondarySpeechLine(4, 8);
}

void Scene5120::runTongsPickup() {
	// Already having the tongs, by flag or by inventory, gives only a line.
	if (roomFlag(*this, kFlagTongs) || hasInventoryItem(kItemTongs))
		return beginSecondarySpeechLine(20, 0);
	BlockingSequence sequence(*this);
	ActionOverlaySpec spec(kTongsChunk, 10, nullptr, 0, kStepMillis);
	spec.repeatedFrame = 0;
	// At frame 10 the clip draws the tongs-gone patch.
	spec.frameEvents.push_back(blockListFrameEvent(10, kTongsGoneChunk));
	sequence.actorReplacement(spec);
	// The tongs are the player's only when the clip ends in this game.
	const bool commits = sequence.canFinalize();
	if (commits)
		roomFlag(*this, kFlagTongs) = 1;
	sequence.framebufferPatch(1);
	if (!commits)
		return;
	addInventoryItem(kItemTongs);
	sequence.sound(kPickupSample, kFullVolume);
	beginSharedInventorySpeechLine(20, randomSharedInventorySpeechFrame(4));
}

void Scene5120::runCocktailFillPillbox() {
	if (_engine->gameplayState().sceneFlags[kFlagSharedRefusal])
		return beginSecondarySpeechLine(25, 3);
	// A held pillbox of either kind is used. Otherwise the plain pillbox is used if owned, else
	// the other one, and without that one in the inventory only a line plays.
	uint8 item = heldItem();
	if (item != kItemPillbox && item != kItemOtherPillbox)
		item = hasInventoryItem(kItemPillbox) ? kItemPillbox : kItemOtherPillbox;
	if (!hasInventoryItem(item))
		return beginSecondarySpeechLine(25, 2);
	BlockingSequence sequence(*this);
	sequence.secondarySpeech(25, 0);
	sequence.actorReplacement(kPourChunk, 12, kCocktailPourFrames, ARRAYSIZE(kCocktailPourFrames), kStepMillis);
	// The pillbox is filled only when the pour ends in this game.
	const bool commits = sequence.canFinalize();
	if (commits)
		roomFlag(*this, kFlagDrink) = kDrinkPoured;
	sequence.framebufferPatch(2);
	if (!commits)
		return;
	removeInventoryItem(item);
	// The filled pillbox matches the kind that was poured into.
	addInventoryItem(item == kItemPillbox ? kItemFilledPillbox : kItemOtherFilledPillbox);
	sequence.sound(kPickupSample, kFullVolume);
	sequence.secondarySpeech(25, 1);
}

void Scene5120::runFilmProjectorSequence() {
	// Without permission, a random one of two static lines plays. Without the film reel, another
	// line plays.
	if (roomFlag(*this, kFlagProjectorAllowed) == 0)
		return beginStaticSecondarySpeechLine(1, (uint8)_random.getRandomNumber(1));
	if (!hasInventoryItem(kItemFilmReel))
		return beginSecondarySpeechLine(12, 0);
	loopEffect(kDoorSample);
	runElevatorDoorClip(false);
	loopEffect(kCarSample);
	// The reel insertion plays its 12-frame clip backwards, starting from the last frame.
	ActionOverlaySpec insert(18, 12, nullptr, 0, kStepMillis);
	insert.startsWithLastFrame = true;
	insert.playsReversed = true;
	runActorReplacement(insert);
	// An interruption here stops the looping effect and leaves the reel in the inventory.
	if (roomInterrupted(*this))
		return stopEffects();
	removeInventoryItem(kItemFilmReel);
	soundPlayer(1).playSample(kPickupSample, kFullVolume, false);
	beginSecondarySpeechLine(26, 0);
	loopEffect(kDoorSample);
	// The door sample keeps looping through the two-second wait.
	if (waitSceneMillis(2000, false))
		return stopEffects();
	runElevatorDoorClip(true);
	runActorReplacement(17, 49, nullptr, 0, kStepMillis);
	stopEffects();
	if (roomInterrupted(*this))
		return;
	// The film plays as speech animation group 1 for the length of the line, and meanwhile the
	// composite draws only the film layer.
	_filmShowing = true;
	placeLayerFrame(kFilmLayer, 0);
	showLayer(kFilmLayer, true);
	beginPrimarySpeechLineWithAnimationGroup(26, 1, 267, 71, 23, 51, 44, 1);
	_filmShowing = false;
	showLayer(kFilmLayer, false);
	runActorReplacement(17, 49, kAfterFilmFrames, ARRAYSIZE(kAfterFilmFrames), kStepMillis);
	// A cut-short transformation ends the sequence without the closing remark.
	if (!runRoomTransformationSequence())
		return;
	// On success, hotspots, patches and layers are rebuilt from the new flag before the frame is
	// shown and the closing line plays.
	applySceneStateToHotspotsAndPatches(0xFF);
	resetTransformedRoomLayers();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	beginSecondarySpeechLine(26, 2);
}

bool Scene5120::dispatchCustomSceneAction(uint16 actionId) {
	for (const RemarkRow &r : kRemarks) {
		if (r.action == actionId) {
			beginSecondarySpeechLine(r.text, r.variant);
			return true;
		}
	}
	const bool restored = _engine->restoredContentEnabled();
	switch (actionId) {
	case 302:
		// Cycles the door closed and open, then places the hero inside the elevator and walks him
		// out.
		loopEffect(kDoorSample);
		runElevatorDoorClip(false);
		runElevatorDoorClip(true);
		stopEffects();
		if (roomInterrupted(*this))
			return true;
		setActiveActorPose(kElevatorX, kElevatorY, 2, 0);
		walkActiveActorTo(kOutX, kOutY, 255, 0, false);
		return true;
	case 303:
		// Actions 303 and 304 ride the elevator to states 5111 and 5101.
		rideElevatorAway(5111);
		return true;
	case 304:
		rideElevatorAway(5101);
		return true;
	case 306:
		beginSecondarySpeechLine(3, (uint8)_random.getRandomNumber(2));
		return true;
	case 307:
		// Actions 307, 328, 329 and 330 act only with restored content but are consumed either
		// way.
		if (restored)
			beginStaticSecondarySpeechLine(19, 0);
		return true;
	case 310:
		runDrinkMixing();
		return true;
	case 318:
		beginSecondarySpeechLine(transformed() ? 16 : 15, 0);
		return true;
	case 324:
		runTongsPickup();
		return true;
	case 328:
		if (restored)
			beginSecondarySpeechLine(23, 0);
		return true;
	case 329:
		if (restored)
			runDrinkMixing();
		return true;
	case 330:
		if (restored)
			beginSecondarySpeechLine(24, 0);
		return true;
	case 331:
		runCocktailFillPillbox();
		return true;
	case 332:
		runFilmProjectorSequence();
		return true;
	case 333:
		if (transformed())
			beginSecondarySpeechLine(16, 0);
		return true;
	default:
		// Unknown actions report false.
		return false;
	}
}

} // namespace Velmora
