/*
 * Runs the sphinx room. This is a two-layer scene whose foreground layer idles at random. Room
 * flags for the base, the sphinx stage, the flower and the interior access drive its hotspot
 * edits, framebuffer patches and walkable mask. Actions mostly play their clip first and write
 * flags only when roomInterrupted is false afterwards. They then call
 * applySceneStateToHotspotsAndPatches, so applyCustomSceneStateToHotspotsAndPatches rebuilds
 * hotspots and the mask from the new flags. The sphinx stage climbs from 0 to 1 after the nose
 * sequence, to 2 after the item placement and to 3 after the eye exchange, which also sets the
 * flower flag that the pickup clears.
 */
#include "chapter2/scene2040.h"

#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "sound/audio_players.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 2040;
// State, start point, facing and end point of the walk in from outside; state 2041 instead means a
// return from the interior, which enters at the door.
const RoomEntryWalk kEntryWalk = {2040, 870, 374, 4, 617, 373};
const uint16 kInteriorReturnState = 2041;

// Eight-step idle cycle for the foreground layer, matching the eight phases advanceForegroundLayer
// counts through.
const uint8 kForegroundFrames[] = {0, 1, 2, 3, 4, 3, 2, 1};
const uint8 kItemPlacementFrames[] = {10, 10, 9, 8, 7, 6, 5, 4, 3, 13, 14, 3, 2, 1, 0, 11};
// The eye exchange holds frame 12 for twenty steps between its way in and its way out.
const uint8 kEyeExchangeFrames[] = {10, 10, 9,  8,  7,  6,  5,  4,  16, 15, 12, 12, 12, 12, 12, 12, 12, 12, 12,
                                    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 4,  5,  6,  7,  8,  9,  10, 11};
const uint8 kBaseOpeningFrames[] = {8, 8, 7, 6, 5, 4, 3, 3, 3, 3, 3, 2, 1, 0, 9};
// Guards the table lengths the clips are built around.
static_assert(sizeof(kItemPlacementFrames) == 16 && sizeof(kEyeExchangeFrames) == 38 &&
                  sizeof(kBaseOpeningFrames) == 15,
              "sequence lengths");

// Layer indices follow the constructor's append order.
const uint32 kEyeLayer = 0;
const uint32 kForegroundLayer = 1;
// Length of one foreground idle step; the random start test runs about three times a second.
const uint32 kIdlePeriodMillis = 300;

// Base is 0 closed, nonzero open; sphinx holds the stage 0-3; flower is nonzero while it can be
// picked; interior access 0-1 refuses, 2 has a remark pending, 3 lets the actor through.
const uint16 kFlagBaseOpen = 150;
const uint16 kFlagSphinx = 151;
const uint16 kFlagFlower = 152;
const uint16 kFlagInterior = 153;

const uint8 kItemTooth = 38;
const uint8 kItemPlaced = 43;
const uint8 kItemOldEye = 82;
const uint8 kItemEye = 26;
const uint8 kItemFlower = 44;

// Hook id sent by the eye exchange clip on every frame; the eye colours are the eight from 242, 24
// bytes in all.
const uint8 kEyeHook = 2;
const uint32 kEyeFirstColour = 242;
const uint32 kEyeColourBytes = 24;
// Delta clip for the opening base: 29 frames shown over 30 steps, because the first frame is shown
// twice.
const uint32 kBaseClipChunk = 18;
const uint32 kBaseClipFrames = 29;

const int kWalkTargetMinX = 276;
const int kWalkTargetMaxX = 1023;
// The door the actor walks to when leaving for the interior, and the exact target that gives a
// route from region 2 into region 3 facing 5.
const ScenePoint kInteriorDoor(420, 400);
const ScenePoint kNarrowPassTarget(494, 339);

/** A sample played on the room's effects player at a step of an animation. */
AnimationFrameEvent roomSampleAt(int32 step, uint16 sample, uint8 volume) {
	return sampleFrameEvent(step, sample, volume, false);
}

} // namespace

// Layer 0 (the eye, behind the actor) starts empty; layer 1 (foreground, in front of the actor)
// cycles kForegroundFrames.
Scene2040::Scene2040(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumBehindActor, 0, 0, nullptr, 0, false, 0);
	appendSceneLayer(kSceneStratumInFrontOfActor, 5, 5, kForegroundFrames, sizeof(kForegroundFrames), true, 0);
}

Scene2040::~Scene2040() {}

// Puts the idle back at rest and restores the 300 ms period; a zero period would stop
// advanceForegroundLayer altogether.
void Scene2040::resetForegroundIdle() {
	_foregroundIdlePhase = 0;
	_foregroundIdleElapsedMillis = 0;
	_foregroundIdlePeriodMillis = kIdlePeriodMillis;
	_layerStack.resetLayerToDefaults(kForegroundLayer);
}

// The preview builds the full state with code 0xFF and poses the actor where the matching entry
// would end: at 570,360 facing 4 after the interior, otherwise at the outside walk's end.
void Scene2040::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetForegroundIdle();
	applySceneStateToHotspotsAndPatches(0xFF);
	if (currentRoomState(*this) == kInteriorReturnState)
		setActiveActorPose(570, 360, 4, 0);
	else
		setActiveActorPose(kEntryWalk.toX, kEntryWalk.toY, kEntryWalk.facing, 0);
}

// Each composite starts from the base depth thresholds and overrides only the third: 999 when the
// actor stands in region 3, 0 otherwise, so the override never carries into the next composite;
// tables of two or fewer entries are left unchanged.
void Scene2040::prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 actorRegion) {
	Common::Array<uint16> &thresholds = _surfaces.workingDepthThresholds;
	thresholds = _surfaces.baseDepthThresholds;
	if (thresholds.size() > 2)
		thresholds[2] = actorRegion == 3 ? 999 : 0;
}

// From outside this is one entry walk. Back from the interior it plays music cue 11, walks from
// the door at 420,400 to 494,340, and then goes on to 570,360 unless that first walk was
// interrupted.
void Scene2040::runCustomEntrySequence() {
	if (currentRoomState(*this) != kInteriorReturnState) {
		runEntryPath(kEntryWalk.fromX, kEntryWalk.fromY, kEntryWalk.facing, kEntryWalk.toX, kEntryWalk.toY);
		return;
	}
	_engine->gameplayMusic().playMusicCue(11, 100, false);
	runEntryPath(420, 400, 2, 494, 340);
	if (!roomInterrupted(*this))
		walkActiveActorTo(570, 360, 0xFF, 0, false);
}

// Empties the eye layer that the exchange sequence draws into and restarts the idle.
void Scene2040::prepareCustomGameplayLoop() {
	clearSceneLayer(kEyeLayer);
	resetForegroundIdle();
}

// Turns elapsed time into whole periods and keeps the remainder, so a long frame advances several
// steps at once: 250 ms pending plus 400 gives 650, which is two steps with 50 ms kept. At rest
// (phase 0) a step only tries a random start; once started, the phase runs 1 to 7 and wraps to 0
// to rest again.
void Scene2040::advanceForegroundLayer(uint32 elapsedMillis) {
	_foregroundIdleElapsedMillis += elapsedMillis;
	if (_foregroundIdlePeriodMillis == 0 || _foregroundIdleElapsedMillis < _foregroundIdlePeriodMillis)
		return;
	const uint32 periods = _foregroundIdleElapsedMillis / _foregroundIdlePeriodMillis;
	_foregroundIdleElapsedMillis %= _foregroundIdlePeriodMillis;
	for (uint32 n = 0; n < periods; n++) {
		if (_foregroundIdlePhase == 0) {
			if (roomRandom(*this, 24) == 0)
				_foregroundIdlePhase = 1;
		} else {
			_foregroundIdlePhase = (_foregroundIdlePhase + 1) % 8;
		}
		// The layer frame is written on every step, even while the phase stays 0.
		_layerStack.setLayerFrame(kForegroundLayer, _foregroundIdlePhase);
	}
}

// --- Walking ----------------------------------------------------------------------------------

bool Scene2040::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Clamps x, then looks below y for the first walkable row up to 478, starting at row 1 for a
	// negative y. If none is found, or y is 478 or more, the whole column is scanned upward from
	// 479, giving its lowest walkable row. y becomes 0 when the column has none, and the method
	// always reports success. Example: y 200 with walkable rows 340-400 gives 340.
	x = CLIP(x, kWalkTargetMinX, kWalkTargetMaxX);
	if (y < 478) {
		for (int row = y < 0 ? 1 : y + 1; row <= 478; row++) {
			if (walkableMaskAt(x, row)) {
				y = row;
				return true;
			}
		}
	}
	for (y = 479; y > 0; y--)
		if (walkableMaskAt(x, y))
			return true;
	y = 0;
	return true;
}

void Scene2040::prepareCustomActorPathRoute(int x, int y) {
	// Kept so customizeRouteSegment can recognise a route aimed exactly at kNarrowPassTarget.
	_routeTargetX = x;
	_routeTargetY = y;
}

bool Scene2040::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Crossing from region 3 into 2 always uses the B4 step deltas and facing 2. The reverse
	// crossing is changed only for a route to 494,339, and then keeps the current deltas but asks
	// for facing 5. A false return makes no change.
	if (currentRegion == 3 && nextRegion == 2) {
		copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 0, 2);
		requestedFacing = 2;
		restoreStepDeltas = true;
		return true;
	}
	if (currentRegion == 2 && nextRegion == 3 && _routeTargetX == kNarrowPassTarget.x &&
	    _routeTargetY == kNarrowPassTarget.y) {
		requestedFacing = 5;
		restoreStepDeltas = true;
		return true;
	}
	return false;
}

bool Scene2040::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Any route whose last region is 3 ends with the B4 deltas and facing 5.
	if (currentRegion != 3)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 3, 5);
	requestedFacing = 5;
	restoreStepDeltas = true;
	return true;
}

// --- The room's state -------------------------------------------------------------------------------

void Scene2040::rebuildWalkableMask() {
	// While the base is closed only regions up to 1 stay walkable; once it is open, every region
	// up to walkablePaletteMaxRegion is walkable. Example: region 3 maps to 0 while the base is
	// closed. The mask is copied from the region table each time, so the edits never accumulate.
	const uint8 limit = roomFlag(*this, kFlagBaseOpen) != 0 ? walkablePaletteMaxRegion() : 1;
	_surfaces.walkableMask = _surfaces.regionTable;
	for (byte &region : _surfaces.walkableMask)
		if (region > limit)
			region = 0;
}

bool Scene2040::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// When beginRoomStateRebuild declines, nothing is edited, yet the call still reports itself
	// handled.
	if (!beginRoomStateRebuild(*this))
		return true;
	RoomHotspotEdits edits(*this);
	auto map = [&](uint8 from, uint8 to) { edits.map(from, to); };
	auto remove = [&](uint8 item) { edits.remove(item); };
	auto restore = [&](uint8 item) { edits.restore(item); };
	auto patch = [&](uint32 chunk) { edits.patch(chunk); };

	// Edits run in a fixed order: the base flag, then the sphinx stage, then the flower. With the
	// base open at stage 0, item 4 is mapped twice, and the stage's map to 8 comes last.
	const bool baseOpen = roomFlag(*this, kFlagBaseOpen) != 0;
	const uint8 sphinx = roomFlag(*this, kFlagSphinx);
	if (!baseOpen) {
		map(2, 8);
	} else {
		remove(8);
		map(4, 2);
		restore(2);
		patch(8);
	}
	// Stage 0 hides items 3 and 5, stages 1 and 2 show 3, and stage 3 shows 5 instead. Patch 9
	// joins patch 6 only while the base is closed.
	switch (sphinx) {
	case 0:
		patch(7);
		remove(3);
		remove(5);
		map(4, 8);
		break;
	case 1:
	case 2:
		patch(6);
		if (!baseOpen) {
			patch(9);
			restore(4);
		}
		restore(3);
		remove(5);
		break;
	case 3:
		remove(3);
		restore(5);
		patch(6);
		if (!baseOpen)
			patch(9);
		patch(11);
		break;
	default:
		break;
	}
	if (roomFlag(*this, kFlagFlower) != 0) {
		restore(6);
	} else {
		remove(6);
		// Patch 10 is applied only once the flower is gone at stage 3.
		if (sphinx == 3)
			patch(10);
	}
	// Rebuilt here so that opening the base widens the walkable area in the same call that changes
	// its hotspots.
	rebuildWalkableMask();
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	return true;
}

AmbientAudioProfile Scene2040::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

bool Scene2040::rotateEyeColours() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// Needs 250 colours, which is bytes up to 749.
	if (palette.size() <= 749)
		return false;
	byte last[3];
	// Colour 249 is saved, 242-248 move up one slot and the saved colour lands in 242. After one
	// call 243 holds the old 242 and 242 the old 249, so eight calls bring the colours back.
	memcpy(last, &palette[249 * 3], 3);
	memmove(&palette[243 * 3], &palette[242 * 3], 7 * 3);
	memcpy(&palette[242 * 3], last, 3);
	invalidatePresentationPalette();
	return true;
}

void Scene2040::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	// Every fourth nonzero frame rotates once, so with 75 ms frames the eye colours shift every
	// 300 ms.
	if (hook == kEyeHook && frame != 0 && frame % 4 == 0)
		rotateEyeColours();
}

// --- Actions ------------------------------------------------------------------------------------------

void Scene2040::runExitToInterior() {
	uint8 &access = roomFlag(*this, kFlagInterior);
	if (access <= 1) {
		beginSecondarySpeechLine(11, 0);
		return;
	}
	if (access == 2) {
		beginSecondarySpeechLine(8, 2);
		if (roomInterrupted(*this))
			return;
		access = 3;
	}
	// Offset of the door pixel in a 1024-wide framebuffer: 420 + 1024*400 = 410020; an invalid
	// offset reads as colour 0.
	const uint32 offset = (uint32)kInteriorDoor.x + 1024u * (uint32)kInteriorDoor.y;
	const uint8 colour = isFramebufferOffsetValid(offset) ? savedFramebufferPixelAt(offset) : 0;
	Common::Array<byte> &regions = _surfaces.regionTable;
	// The door colour's region is set to 3 only for this walk and is put back whether or not the
	// walk finishes; a colour beyond the region table is left alone.
	const bool hasEntry = colour < regions.size();
	const uint8 saved = hasEntry ? regions[colour] : 0;
	if (hasEntry)
		regions[colour] = 3;
	const bool walked = walkActiveActorTo(kInteriorDoor.x, kInteriorDoor.y, 0xFF, 0xFF, false);
	if (hasEntry)
		regions[colour] = saved;
	// Only a finished, uninterrupted walk moves on to room state 2050.
	if (walked && !roomInterrupted(*this))
		setRoomState(*this, 2050);
}

void Scene2040::runFlowerPickup() {
	ActionOverlaySpec pickup(13, 11, nullptr, 0, 75);
	pickup.repeatedFrame = 0;
	pickup.frameEvents.push_back(blockListFrameEvent(6, 10));
	runActorReplacement(pickup);
	// The flag, hotspots (code 2), item, sample and remark all follow only an uninterrupted pickup
	// clip.
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, kFlagFlower) = 0;
	applySceneStateToHotspotsAndPatches(2);
	addInventoryItem(kItemFlower);
	playRoomSample(*this, 1, 100);
	beginSecondarySpeechLine(5, 0);
}

void Scene2040::runSphinxNoseSequence() {
	// Any stage past 0 gets the already-done remark, variant 1.
	if (roomFlag(*this, kFlagSphinx) != 0) {
		beginSecondarySpeechLine(7, 1);
		return;
	}
	drawArenaBlockList(*this, 9, _surfaces.baseFramebuffer);
	if (_resources.chunkTable.isValidChunk(17)) {
		ActionOverlaySpec nose(17, 97, nullptr, 0, 75);
		nose.repeatedFrame = 0;
		// Six nose samples at volume 50, on steps 18, 30, 42, 54, 66 and 78.
		for (int32 step = 18; step <= 78; step += 12)
			nose.frameEvents.push_back(roomSampleAt(step, 44, 50));
		runActorReplacement(nose);
	}
	// Stage 1 is reached even when chunk 17 is missing, as long as nothing interrupted.
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, kFlagSphinx) = 1;
	applySceneStateToHotspotsAndPatches(1);
	beginSecondarySpeechLine(7, 0);
}

void Scene2040::runItemPlacement() {
	// The remark starts before the clip; the item is taken and stage 2 set only after an
	// uninterrupted clip.
	beginSecondarySpeechLine(10, 0);
	runActorReplacement(14, 17, kItemPlacementFrames, sizeof(kItemPlacementFrames), 75);
	if (roomInterrupted(*this))
		return;
	removeInventoryItem(kItemPlaced);
	playRoomSample(*this, 1, 100);
	roomFlag(*this, kFlagSphinx) = 2;
	applySceneStateToHotspotsAndPatches(1);
	beginSecondarySpeechLine(10, 1);
}

void Scene2040::runEyeExchangeSequence() {
	const uint8 sphinx = roomFlag(*this, kFlagSphinx);
	if (sphinx == 1) {
		beginSecondarySpeechLine(9, 0);
		return;
	}
	if (sphinx != 2)
		return;
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// Loads eight colours (24 bytes) from chunk 15 over 242-249 for the clip, but only when the
	// chunk and the palette are large enough; otherwise the clip shows the current colours.
	if (_resources.chunkTable.isValidChunk(15) && _resources.slotSize(15) >= kEyeColourBytes && palette.size() > 749) {
		memcpy(&palette[kEyeFirstColour * 3], &_resources.arena[_resources.slotOffset(15)], kEyeColourBytes);
		invalidatePresentationPalette();
	}
	ActionOverlaySpec exchange(14, 17, kEyeExchangeFrames, sizeof(kEyeExchangeFrames), 75);
	exchange.frameEvents.push_back(roomSampleAt(8, 32, 100));
	exchange.frameEvents.push_back(stopSoundFrameEvent(23));
	AnimationFrameEvent rotate = hookFrameEvent(0, kEyeHook);
	// The hook fires on every frame, and handleAnimationFrameHook keeps every fourth.
	rotate.everyFrame = true;
	exchange.frameEvents.push_back(rotate);
	runActorReplacement(exchange);
	// Sound is stopped and the eight colours are restored from the loaded palette before the
	// interrupt check, so even an interrupted exchange leaves the normal palette.
	soundPlayer(0).stop();
	const Common::Array<byte> &base = _surfaces.loadedPalette;
	if (palette.size() > 749 && base.size() > 749) {
		memcpy(&palette[kEyeFirstColour * 3], &base[kEyeFirstColour * 3], kEyeColourBytes);
		invalidatePresentationPalette();
	}
	if (roomInterrupted(*this))
		return;
	removeInventoryItem(kItemOldEye);
	addInventoryItem(kItemEye);
	playRoomSample(*this, 1, 100);
	walkActiveActorTo(528, 370, 1, 0, false);

	AnimationFrameRange eye;
	eye.firstFrame = 0;
	eye.lastFrame = 18;
	eye.frameMillis = 75;
	eye.repeatsImage = true;
	eye.repeatFrame = 0;
	eye.waitsAfterLastFrame = true;
	eye.events.push_back(roomSampleAt(1, 31, 100));
	eye.events.push_back(stopSoundFrameEvent(18));
	BlockingSequence sequence(*this);
	// Plays eye layer frames 0-18 and waits on the last one. Stage 3 and the flower flag are
	// written only when canFinalize reports true, before the framebuffer patch with 0xFF and
	// remark 9/1 run.
	sequence.resourceLayerFrames(kEyeLayer, 12, 18, nullptr, 0, eye, false).stopSound();
	if (sequence.canFinalize()) {
		roomFlag(*this, kFlagSphinx) = 3;
		roomFlag(*this, kFlagFlower) = 1;
	}
	sequence.framebufferPatch(0xFF).secondarySpeech(9, 1);
}

void Scene2040::runBaseOpeningSequence() {
	if (roomFlag(*this, kFlagBaseOpen) != 0) {
		beginSecondarySpeechLine(8, 1);
		return;
	}
	runActorReplacement(16, 10, kBaseOpeningFrames, sizeof(kBaseOpeningFrames), 75);
	if (roomInterrupted(*this))
		return;
	removeInventoryItem(kItemTooth);
	playRoomSample(*this, 1, 100);
	beginSecondarySpeechLine(8, 0);
	// The flag is set only after the tooth clip, the walk to 620,366 and the delta clip have all
	// run uninterrupted.
	walkActiveActorTo(620, 366, 5, 0, false);
	runBaseOpeningDeltaSequence();
	if (roomInterrupted(*this))
		return;
	roomFlag(*this, kFlagBaseOpen) = 1;
	applySceneStateToHotspotsAndPatches(0);
	beginSecondarySpeechLine(8, 1);
	// If the interior was waiting at access 2, its remark plays here instead of at the door, and
	// access becomes 3.
	if (roomInterrupted(*this) || roomFlag(*this, kFlagInterior) != 2)
		return;
	beginSecondarySpeechLine(8, 2);
	if (!roomInterrupted(*this))
		roomFlag(*this, kFlagInterior) = 3;
}

void Scene2040::runBaseOpeningDeltaSequence() {
	// Nothing plays without chunk 18.
	if (!_resources.chunkTable.isValidChunk(kBaseClipChunk))
		return;
	playRoomSample(*this, 45, 100);
	const Graphics::Surface &base = _surfaces.baseFramebuffer.rawSurface();
	// Steps 0 and 1 both draw delta frame 0, and step n draws frame n-1 after that, so 30 steps
	// cover frames 0-28. Each step redraws only the foreground layer over the base, keeps the idle
	// and ambient audio moving by 75 ms, and ends early when playback should stop or the wait is
	// cut short.
	for (uint32 step = 0; step < 30; step++) {
		if (animationPlaybackShouldStop())
			break;
		restoreSceneLayerBackground(kForegroundLayer, base);
		drawSceneLayer(kForegroundLayer);
		drawClipFrameDelta(kBaseClipChunk, kBaseClipFrames, (uint8)(step == 0 ? 0 : step - 1));
		presentFrame(nullptr, nullptr, true);
		if (waitDeltaClipFrameMillis(75))
			break;
		advanceForegroundLayer(75);
		updateAmbientAudioAndMusicCues(75);
	}
	// Sound player 0 is stopped whether the loop ran out or broke early.
	soundPlayer(0).stop();
}

bool Scene2040::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		setRoomState(*this, 2032);
		return true;
	case 302:
		runExitToInterior();
		return true;
	case 304: {
		const uint8 sphinx = roomFlag(*this, kFlagSphinx);
		// Stage 1 speaks variant 0 and stage 2 variant 1; other stages say nothing but still
		// report handled.
		if (sphinx == 1 || sphinx == 2)
			beginSecondarySpeechLine(1, sphinx - 1);
		return true;
	}
	case 308:
		runFlowerPickup();
		return true;
	case 309:
		if (_engine->restoredContentEnabled())
			beginStaticSecondarySpeechLine(127, 0);
		else
			beginSecondarySpeechLine(5, 0);
		return true;
	case 311:
		beginSecondarySpeechLine(7, 1);
		return true;
	case 312:
		runBaseOpeningSequence();
		return true;
	case 313:
		runEyeExchangeSequence();
		return true;
	case 314:
		runItemPlacement();
		return true;
	case 315:
		runSphinxNoseSequence();
		return true;
	default:
		break;
	}
	static const RoomRemark kRemarks[] = {{303, 0}, {305, 2}, {306, 3}, {307, 4}, {310, 6}};
	// Ids not handled above go to the remark table, and its result is what the caller sees.
	return playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId);
}

} // namespace Velmora
