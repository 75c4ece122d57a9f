/*
 * Runs room 8020, whose one layer shows an object that fidgets in its first form and blinks or
 * moves once transformed. Flag 259 holds the object's state (first form, transformed, carried) and
 * flag 260 marks item 93 lying in its spot. The action sequences change these flags and the
 * inventory, then call applySceneStateToHotspotsAndPatches with 1 or 2 so hotspots and floor
 * follow the new state. The gameplay loop animates the layer only while the object is not carried
 * and no blocking sequence owns it.
 */
#include "chapter8/scene8020.h"

#include "rooms/actor_path.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "sound/audio_players.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 8020;
// Room state that action 301 sets to leave, but only while the object is not carried.
const uint16 kReturnState = 8011;
const SceneActorPose kPose{540, 401, 5};
const SceneActorPose kWalkInFrom{740, 419, 5};

const uint16 kFlagEntryRemark = 258;
// Holds kObjectFirstForm, kObjectTransformed or kObjectCarried; the rest frame, drawing, walk
// limit and hotspots all branch on it.
const uint16 kFlagObject = 259;
const uint16 kFlagItem93InSpot = 260;
const uint8 kObjectFirstForm = 0;
const uint8 kObjectTransformed = 1;
const uint8 kObjectCarried = 2;

const uint8 kItemObject = 108;
const uint8 kItemCatalyst = 79;
const uint8 kItemUncovered = 93;

const uint32 kObjectLayer = 0;
const uint32 kObjectChunk = 5;
const uint32 kItem93SpotChunk = 6;
const uint32 kItem93TakenChunk = 7;
const uint32 kObjectTakenChunk = 9;
const uint32 kObjectPickupChunk = 10;
const uint32 kItem93PickupChunk = 11;
// One tick of the foreground clock, of every player overlay frame and of the wait for the fidget
// to settle.
const uint32 kStepMillis = 75;

// First-form fidgets run frames 1..3 or 1..7 from here; the transformed object rests on 23, blinks
// on 24 and moves through 24..33 with a sound on 25.
const uint8 kRestFrame = 0;
const uint8 kTransformedRestFrame = 23;
const uint8 kTransformedBlinkFrame = 24;
const uint8 kMoveLastFrame = 33;
const uint8 kMoveSoundFrame = 25;

const uint8 kObjectHotspot = 3;
const uint8 kTransformedObjectHotspot = 4;
const uint8 kItem93Hotspot = 5;
// Region entries with this value are cleared once the object is transformed, opening that floor.
const uint8 kClosedFloorRegion = 1;
const uint32 kTalkVerbRecord = 9;
const uint16 kGiveFallbackAction = 312;
const ScenePoint kTransformedApproach{317, 252};

const uint16 kTakeSample = 1;

/** Actions that only make the player say a line of the room's stage. */
const RoomRemark kRemarks[] = {{302, 2}, {303, 3}, {305, 5}, {306, 6}, {307, 7}, {312, 9}};

// Player overlays at the room's 75-ms step that cannot be skipped and keep their final redraw.
ActionOverlaySpec playerOverlay(uint32 chunk, uint32 strip, const uint8 *table, uint32 tableLength) {
	ActionOverlaySpec spec(chunk, strip, table, tableLength, kStepMillis);
	spec.allowSkip = false;
	spec.skipsFinalRedraw = false;
	return spec;
}

} // namespace

// Layer frame to image: frames 0-7 give the fidget images 0,0,1,1,2,2,1,1; frames 8-23 climb to
// the transformed image 15; 24-33 hold the blink and move.
const uint8 Scene8020::kForegroundFrameMap[34] = {0,  0,  1,  1,  2,  2,  1,  1,  0,  1,  2,  3,
                                                  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                  16, 17, 18, 13, 18, 17, 18, 13, 14, 15};
// The pickup strip played backwards (0,7,6,...,1,0), so the same chunk serves for putting the
// object down.
const uint8 Scene8020::kPutBackFrameTable[9] = {0, 7, 6, 5, 4, 3, 2, 1, 0};

static PlayableSceneConfig scene8020Config() {
	PlayableSceneConfig config(kRoom, SceneResourceLayout{5, 5, 11}, SceneViewport{0, 0, 0}, kPose);
	config.setActorResources(0, 204);
	config.setTextResources(0, 4405);
	config.actorPathStepDeltaTable = kActorPathStepDeltaTableSet00;
	config.walkablePaletteMaxRegion = 20;
	config.skipsPreviewBeforeEntry = true;
	config.usesActorDepthTables = false;
	return config;
}

Scene8020::Scene8020(VelmoraEngine *engine) : PlayableScene(engine, scene8020Config()) {
	// The default layers are dropped so the object layer is the only one and gets index 0,
	// matching kObjectLayer.
	_layerStack.layers().clear();
	_layerStack.appendLayer(kSceneStratumTop, kObjectChunk, 19, kForegroundFrameMap, ARRAYSIZE(kForegroundFrameMap),
	                        true, 0);
}

Scene8020::~Scene8020() {}

void Scene8020::runExitSideEffectsAfterLoop() {
	// Fade and sound stop run only when the scene was actually left.
	if (!didLeaveSceneAfterLoop())
		return;
	fadePaletteToBlack();
	soundPlayer(0).stop();
	stopAmbientSoundCues();
}

void Scene8020::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetForegroundLayer();
	setActiveActorPose(kWalkInFrom.x, kWalkInFrom.y, kWalkInFrom.facing, 0);
}

// Puts the layer back to defaults, then picks the rest frame from the flag; copying the current
// image into previousImage keeps the layer from counting as changed.
void Scene8020::resetForegroundLayer() {
	_layerStack.resetActiveLayersToDefaults();
	_foregroundClock.reset(kStepMillis);
	_shoreSounds.reset();
	_foregroundSequenceActive = false;
	const bool transformed = roomFlag(*this, kFlagObject) == kObjectTransformed;
	if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kObjectLayer)) {
		layer->sprite.frame = transformed ? kTransformedRestFrame : kRestFrame;
		layer->sprite.previousImage = layer->sprite.image();
		layer->sprite.imageChanged = false;
	}
	_foregroundMode = transformed ? kTransformedResting : kResting;
	_foregroundRepeats = 0;
}

void Scene8020::drawCustomBackgroundComposite(int, int) {
	// A carried object is in the inventory, so its layer is not drawn.
	if (roomFlag(*this, kFlagObject) != kObjectCarried)
		drawSceneLayer(kObjectLayer);
}

void Scene8020::runCustomEntrySequence() {
	setActiveActorPose(kWalkInFrom.x, kWalkInFrom.y, kWalkInFrom.facing, 0);
	drawPlayableComposite();
	if (fadePaletteFromBlack() || !walkActiveActorTo(kPose.x, kPose.y, kPose.facing, 0, false))
		return;
	// The opening remark plays once; its flag is set only if the line was not interrupted, so a
	// cut-off remark repeats on the next entry.
	if (roomInterrupted(*this) || roomFlag(*this, kFlagEntryRemark) != 0)
		return;
	beginSecondarySpeechLine(0, 0);
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagEntryRemark) = 1;
}

// --- The object -------------------------------------------------------------------------------

void Scene8020::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Skipped while the transformation sequence drives the layer itself, so the two never step
	// frames at once.
	if (!_foregroundSequenceActive && roomFlag(*this, kFlagObject) != kObjectCarried)
		advanceForegroundLayer(elapsedMs);
}

uint8 Scene8020::foregroundFrame() const {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kObjectLayer);
	return layer ? layer->sprite.frame : 0;
}

// Advances one fidget frame; at lastFrame it returns to rest and either ends the fidget or uses up
// a repeat and restarts its sample if it stopped. With 3 repeats the frames 1..lastFrame play four
// times.
void Scene8020::stepFidget(uint8 lastFrame, uint16 sample, uint8 volume) {
	const uint8 f = foregroundFrame();
	if (f != lastFrame) {
		showForegroundFrame(f + 1);
		return;
	}
	showForegroundFrame(kRestFrame);
	if (_foregroundRepeats == 0) {
		_foregroundMode = kResting;
		soundPlayer(0).stop();
		return;
	}
	_foregroundRepeats--;
	if (!soundPlayer(0).isPlaying())
		soundPlayer(0).playSample(sample, volume, false);
}

void Scene8020::advanceForegroundLayer(uint32 elapsedMs) {
	// The clock returns how many 75-ms steps fit in elapsedMs, and the state machine runs once per
	// step so a long frame does not drop animation.
	for (uint32 steps = _foregroundClock.advance(elapsedMs); steps > 0; steps--) {
		switch (_foregroundMode) {
		case kResting:
			if (roomRandom(*this, 29) != 0)
				break;
			// Gives 3 plus roomRandom(*this, 7) extra passes; a random bit chooses the short,
			// quiet fidget or the long, loud one.
			_foregroundRepeats = (uint8)(3 + roomRandom(*this, 7));
			if (!_random.getRandomBit()) {
				_foregroundMode = kShortFidget;
				soundPlayer(0).playSample(25, 30, false);
			} else {
				_foregroundMode = kLongFidget;
				soundPlayer(0).playSample(26, 100, false);
			}
			break;
		case kShortFidget:
			stepFidget(3, 25, 30);
			break;
		case kLongFidget:
			stepFidget(7, 26, 100);
			break;
		case kTransformedResting:
			if (roomRandom(*this, 29) == 0) {
				_foregroundMode = kMove;
			} else if (roomRandom(*this, 9) == 0) {
				showForegroundFrame(kTransformedBlinkFrame);
				_foregroundMode = kBlink;
			}
			break;
		case kBlink:
			showForegroundFrame(kTransformedRestFrame);
			_foregroundMode = kTransformedResting;
			break;
		case kMove: {
			const uint8 f = foregroundFrame();
			// The move starts from the current frame, normally 23, and counts up to 33 before
			// returning to rest.
			if (f == kMoveLastFrame) {
				showForegroundFrame(kTransformedRestFrame);
				_foregroundMode = kTransformedResting;
				break;
			}
			showForegroundFrame(f + 1);
			if (f + 1 == kMoveSoundFrame)
				soundPlayer(0).playSample(24, 100, false);
			break;
		}
		default:
			// Any unknown mode falls back to the first-form rest.
			_foregroundMode = kResting;
			showForegroundFrame(kRestFrame);
			break;
		}
	}
}

// --- Sound and walking ------------------------------------------------------------------------

void Scene8020::advanceAmbientAudio(uint32 elapsedMs) {
	_shoreSounds.advance(*this, elapsedMs, 50);
	updateAmbientAudioAndMusicCues(elapsedMs);
}

AmbientAudioProfile Scene8020::ambientAudioProfile() const {
	return shoreMusicProfile();
}

bool Scene8020::walkable(int x, int y) const {
	// The saved framebuffer is addressed as 1024 pixels per row; a pixel's colour indexes the
	// walkable mask, and colours beyond the mask are not walkable.
	const uint32 offset = (uint32)x + 1024u * (uint32)y;
	if (x < 0 || y < 0 || !isFramebufferOffsetValid(offset))
		return false;
	const uint8 colour = savedFramebufferPixelAt(offset);
	return colour < _surfaces.walkableMask.size() && _surfaces.walkableMask[colour] != 0;
}

bool Scene8020::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// While transformed the object's ground is closed off, so targets left of x 317 are pushed
	// right; otherwise the limit is 280.
	const int minX = roomFlag(const_cast<Scene8020 &>(*this), kFlagObject) == kObjectTransformed ? 317 : 280;
	x = x < minX ? minX : MIN(x, 1023);
	y = CLIP(y, 0, 479);
	// The nearest floor row of the column; an upper hit wins over a lower one at the same distance.
	// The first pass always runs, so a point on the floor moves to the floor row next to it.
	int down = y, up = y;
	do {
		if (down != 479 && walkable(x, ++down))
			y = down;
		if (up != 0 && walkable(x, --up))
			y = up;
	} while (!walkable(x, y) && (down != 479 || up != 0));
	// Always accepts the target; a column with no floor keeps its clamped y.
	return true;
}

// --- Scene state ------------------------------------------------------------------------------

bool Scene8020::applyCustomSceneStateToHotspotsAndPatches(uint8 mask) {
	// The loaded mask's upper half (entries 256-511) gives each colour's hotspot item; it is
	// copied once, and answerAs rewrites the working copy so colours that loaded as one item now
	// answer as another, or as 0 to hide it.
	if (_surfaces.loadedPaletteMask.empty())
		return true;
	if (_loadedHotspotItems.empty() && _surfaces.loadedPaletteMask.size() >= 512)
		for (uint32 c = 256; c < 512; c++)
			_loadedHotspotItems.push_back(_surfaces.loadedPaletteMask[c]);
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	auto answerAs = [&](uint8 loadedItem, uint8 item) {
		if (_loadedHotspotItems.size() < 256 || working.size() < 512)
			return;
		for (uint32 c = 0; c < 256; c++)
			if (_loadedHotspotItems[c] == loadedItem)
				working[256 + c] = item;
	};
	// Code 0 or 255 starts a full rebuild, 1 handles the object, 2 item 93, and 255 all of them.
	if (mask == 0 || mask == 255)
		beginRoomStateRebuild(*this);
	const uint8 object = roomFlag(*this, kFlagObject);
	if (mask == 1 || mask == 255) {
		if (object == kObjectTransformed) {
			// Opens the closed floor by zeroing those region entries in both the region table and
			// the working mask.
			for (uint32 c = 0; c < _surfaces.regionTable.size(); c++) {
				if (_surfaces.regionTable[c] != kClosedFloorRegion)
					continue;
				_surfaces.regionTable[c] = 0;
				if (c < working.size())
					working[c] = 0;
			}
			answerAs(kObjectHotspot, kTransformedObjectHotspot);
		} else {
			answerAs(kObjectHotspot, object == kObjectCarried ? 0 : kObjectHotspot);
		}
	}
	if (mask == 2 || mask == 255) {
		if (roomFlag(*this, kFlagItem93InSpot) != 0) {
			answerAs(kItem93Hotspot, kItem93Hotspot);
			drawArenaBlockList(*this, kItem93SpotChunk, _surfaces.baseFramebuffer);
		} else {
			answerAs(kItem93Hotspot, 0);
		}
	}
	finishRoomStateRebuild(*this);
	if (object == kObjectTransformed) {
		// Once transformed, hotspots 2 and 4 are approached from 317,252, keeping their old face
		// points.
		for (uint8 item : {(uint8)2, kTransformedObjectHotspot})
			_hotspotTable.setActionTarget(item, kTransformedApproach, _hotspotTable.actionTarget(item).facePoint);
	}
	// The talk verb's movement mode is 0 while the object is carried and 1 otherwise.
	_hotspotTable.setVerbMovementModeByGlobalRecordIndex(kTalkVerbRecord, object == kObjectCarried ? 0 : 1);
	// Any of items 1-120 with no give handler on hotspot 4 gets action 312, which only plays
	// remark 9.
	if (_engine->restoredContentEnabled()) {
		for (uint32 item = 1; item <= 120; item++)
			if (_hotspotTable.relationActionRecord((uint8)item, kTransformedObjectHotspot, 2).handler == 0)
				_hotspotTable.setRelationActionHandler((uint8)item, kTransformedObjectHotspot, 2, kGiveFallbackAction);
	}
	// Codes 0-2 and 255 are handled here; others report false.
	return mask <= 2 || mask == 255;
}

// --- Actions ----------------------------------------------------------------------------------

bool Scene8020::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	// Leaving is refused with a line while the object is carried.
	case 301:
		if (roomFlag(*this, kFlagObject) == kObjectCarried) {
			beginSecondarySpeechLine(1, 0);
			return true;
		}
		setRoomState(*this, kReturnState);
		_engine->gameplayState().hasSavedActorPose = false;
		return true;
	case 304:
		runPickupInventoryItem6cSequence();
		return true;
	case 308:
		runPickupInventoryItem5dSequence();
		return true;
	// Consumed without doing anything.
	case 309:
		return true;
	case 310:
		runForegroundTransformationSequence();
		return true;
	case 311:
		runRemoveInventoryItem6cSequence();
		return true;
	default:
		return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
	}
}

// True when the overlay played without the game being quit or left, so callers give items only
// after a full pickup.
bool Scene8020::runOverlay(const ActionOverlaySpec &spec) {
	runActorReplacement(spec);
	return !roomInterrupted(*this);
}

void Scene8020::runPickupInventoryItem6cSequence() {
	// The fidget is stopped first so the overlay starts from the rest image and no fidget sound
	// carries over.
	showForegroundFrame(kRestFrame);
	_foregroundMode = kResting;
	_foregroundRepeats = 0;
	soundPlayer(0).stop();
	ActionOverlaySpec spec = playerOverlay(kObjectPickupChunk, 8, nullptr, 0);
	spec.endsOnFirstFrame = true;
	spec.frameEvents.push_back(blockListFrameEvent(4, kObjectTakenChunk));
	// The carried state is committed on overlay frame 4, together with drawing the taken chunk.
	spec.frameEvents.push_back(commitByteFrameEvent(4, &roomFlag(*this, kFlagObject), kObjectCarried));
	if (!runOverlay(spec))
		return;
	addInventoryItem(kItemObject);
	playRoomSample(*this, kTakeSample, 100);
	applySceneStateToHotspotsAndPatches(1);
	beginSecondarySpeechLine(4, 0);
}

void Scene8020::runPickupInventoryItem5dSequence() {
	ActionOverlaySpec spec = playerOverlay(kItem93PickupChunk, 13, nullptr, 0);
	spec.repeatedFrame = 0;
	spec.frameEvents.push_back(blockListFrameEvent(7, kItem93TakenChunk));
	if (!runOverlay(spec))
		return;
	addInventoryItem(kItemUncovered);
	playRoomSample(*this, kTakeSample, 100);
	roomFlag(*this, kFlagItem93InSpot) = 0;
	applySceneStateToHotspotsAndPatches(2);
	beginSecondarySpeechLine(20, (uint8)roomRandom(*this, 4));
}

// At frame 5 the object goes back to its first form before the item leaves the inventory.
void Scene8020::runRemoveInventoryItem6cSequence() {
	ActionOverlaySpec spec = playerOverlay(kObjectPickupChunk, 8, kPutBackFrameTable, ARRAYSIZE(kPutBackFrameTable));
	spec.frameEvents.push_back(commitByteFrameEvent(5, &roomFlag(*this, kFlagObject), kObjectFirstForm));
	if (!runOverlay(spec))
		return;
	removeInventoryItem(kItemObject);
	playRoomSample(*this, kTakeSample, 100);
	applySceneStateToHotspotsAndPatches(1);
	beginSecondarySpeechLine(1, 1);
}

// Puts the object down with the catalyst, lets it settle, then plays frames 7..23 into the
// transformed form and places item 93.
void Scene8020::runForegroundTransformationSequence() {
	beginSecondarySpeechLine(8, 0);
	beginSecondarySpeechLine(8, 1);
	if (!walkActiveActorTo(280, 235, 5, 0, false))
		return;
	ActionOverlaySpec spec = playerOverlay(kObjectPickupChunk, 8, kPutBackFrameTable, ARRAYSIZE(kPutBackFrameTable));
	spec.frameEvents.push_back(commitByteFrameEvent(5, &roomFlag(*this, kFlagObject), kObjectFirstForm));
	spec.frameEvents.push_back(commitByteFrameEvent(5, &_foregroundMode, kLongFidget));
	// The overlay stores a long fidget with 100 repeats; once it finishes, 4 repeats are set, so
	// the fidget ends after five passes.
	spec.frameEvents.push_back(commitByteFrameEvent(5, &_foregroundRepeats, 100));
	if (!runOverlay(spec))
		return;
	_foregroundMode = kLongFidget;
	_foregroundRepeats = 4;
	playRoomSample(*this, 26, 100);
	removeInventoryItem(kItemObject);
	removeInventoryItem(kItemCatalyst);
	playRoomSample(*this, kTakeSample, 100);
	// The second walk to the same point only turns the player to facing 5.
	if (!walkActiveActorTo(350, 260, kKeepFacing, 0, false) || !walkActiveActorTo(350, 260, 5, 0, false))
		return;
	// Waits in 75-ms steps until the fidget has returned to rest.
	while (_foregroundMode != kResting)
		if (roomInterrupted(*this) || waitSceneMillis(kStepMillis, false))
			return;
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
	if (roomInterrupted(*this))
		return;
	showForegroundFrame(7);
	playRoomSample(*this, 26, 100);

	BlockingSequence sequence(*this);
	// While the sequence plays, the gameplay loop must not step the layer.
	if (sequence.canFinalize())
		_foregroundSequenceActive = true;
	AnimationFrameRange range;
	range.firstFrame = 7;
	range.lastFrame = kTransformedRestFrame;
	range.frameMillis = kStepMillis;
	range.allowSkip = false;
	range.events.push_back(sampleFrameEvent(12, 27, 100, false));
	range.events.push_back(sampleFrameEvent(19, 28, 50, false));
	range.events.push_back(blockListFrameEvent(19, kItem93SpotChunk));
	sequence.presentedLayerFrames(kObjectLayer, range);
	if (sequence.canFinalize())
		_foregroundSequenceActive = false;
	sequence.refresh();
	if (!sequence.running())
		return;
	// Flags are committed only when the sequence can finalize, so an unfinished sequence leaves
	// the object untransformed.
	if (sequence.canFinalize())
		roomFlag(*this, kFlagObject) = kObjectTransformed;
	if (sequence.canFinalize())
		roomFlag(*this, kFlagItem93InSpot) = 1;
	sequence.framebufferPatch(1).framebufferPatch(2);
	// With the flag now transformed, the reset shows rest frame 23 and mode kTransformedResting.
	resetForegroundLayer();
	beginSecondarySpeechLine(8, 2);
}

} // namespace Velmora
