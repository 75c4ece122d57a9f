/*
 * Runs room 5080: the cart arrival, the passage between its two sides, the book pickup, the action
 * handlers and the route tweaks for the crossing. The scene flag kFlagSide is the single source of
 * the side: side() reads it, and the actor bank, step delta table, start pose, walk clamp,
 * walkable regions and hotspot layout all follow from it.
 * applyCustomSceneStateToHotspotsAndPatches rebuilds the depth block, hotspot mask, walkable mask
 * and hotspot table from the loaded masks and the story flags. Handlers that change a flag call
 * applySceneStateToHotspotsAndPatches afterwards so the rebuild sees the new value.
 */
#include "chapter5/scene5080.h"

#include "chapter5/chapter5_state.h"
#include "rooms/blocking_sequence.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint16 kRoom = 5080;

// The cart layer chunk has frames 0 to 83; at frame 60 the rumble hook and the stop sample fire
// together.
const uint32 kCartChunk = 5;
const uint16 kCartImages = 84;
const uint8 kCartLastFrame = 83;
const int32 kCartStopFrame = 60;
const uint32 kBookGoneChunk = 6;
const uint32 kBookChunk = 7;
const uint32 kBookImages = 13;
const uint32 kLookChunk = 8;
const uint32 kLookImages = 6;
const uint32 kClipFrameMillis = 75;

const uint16 kFlagArrivalRemark = 354;
const uint16 kFlagPassageOpen = 355;
const uint16 kFlagSide = 356;
const uint16 kFlagBookTaken = 357;
const uint16 kFlagTried312 = 358;
const uint16 kFlagTried313 = 359;
const uint8 kItemBook = 81;
const uint8 kItemKey = 75;

const uint32 kSmallActorBank = 112;
const uint32 kFullActorBank = 0;
const int kCartX = 840, kCartY = 350;
const int kNearX = 696, kNearY = 392;
const int kFarX = 358, kFarY = 214;
const int kNearPassageX = 600, kNearPassageY = 253;
const int kFarPassageX = 560, kFarPassageY = 343;

const uint16 kRumbleSample = 24;
const uint16 kStopSample = 22;
const uint16 kPickupSample = 1;
const uint8 kFullVolume = 100;
const uint8 kDripChannel = 1;
const uint16 kDripSample = 12;
const uint8 kDripVolume = 10;

const uint32 kBlock = 256;
// Played by action 305: the look opens from image 0 to 5, swings three times between 3 and 5, then
// closes back to 0.
const uint8 kLookFrames[19] = {0, 1, 2, 3, 4, 5, 4, 3, 4, 5, 4, 3, 4, 5, 4, 3, 2, 1, 0};

// Linear search; an empty list gives false.
bool holdsAny(uint8 value, std::initializer_list<uint8> items) {
	for (uint8 item : items)
		if (value == item)
			return true;
	return false;
}

} // namespace

Scene5080::Scene5080(VelmoraEngine *engine) : MineStation(engine, kRoom) {
	// Cart clip drawn in front of the actor; runMineCartEntryClip makes it visible and hides it
	// again afterwards.
	appendSceneLayer(kSceneStratumInFrontOfActor, kCartChunk, kCartImages, nullptr, 0, false, 0);
}

uint8 Scene5080::side() const {
	// Any nonzero flag value counts as the far side, so the result is only ever 0 or 1.
	return _engine->gameplayState().sceneFlags[kFlagSide] ? 1 : 0;
}

// Bank 112 draws the small actor on the cart side; the far side uses the full-size bank 0.
uint32 Scene5080::resource000ActorBankTableEntry() const {
	return side() ? kFullActorBank : kSmallActorBank;
}

const uint8 *Scene5080::actorPathStepDeltaTable() const {
	return side() ? kActorPathStepDeltaTableSetB4 : kActorPathStepDeltaTableSet5A;
}

uint32 Scene5080::actorPathStepDeltaTableSize() const {
	return kActorPathStepDeltaTableSize;
}

AmbientAudioProfile Scene5080::ambientAudioProfile() const {
	return createMineAmbientAudioProfile(11, 5, 50);
}

void Scene5080::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	resetActorPathStepDeltas();
	_mineCartRumbleActive = false;
	if (side())
		setActiveActorPose(kFarX, kFarY, 4, 0);
	else
		setActiveActorPose(kNearX, kNearY, 5, 0);
}

// A cell keeps its region id only if that region belongs to the current side: regions 1 and 2 on
// the cart side, 6 and above on the far side. For example, region 4 becomes 0 on both sides, and
// region 7 stays 7 only on the far side. Cells past the end of regionTable count as region 0.
void Scene5080::rebuildWalkableMaskForCurrentSide() {
	Common::Array<byte> &walkable = _surfaces.walkableMask;
	const Common::Array<byte> &regions = _surfaces.regionTable;
	const bool far = side() != 0;
	for (uint32 i = 0; i < walkable.size(); i++) {
		const uint8 region = i < regions.size() ? regions[i] : 0;
		walkable[i] = (far ? region >= 6 : region <= 2) ? region : 0;
	}
}

bool Scene5080::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// If the rebuild cannot start, nothing is touched, but the call still reports success.
	if (!beginRoomStateRebuild(*this))
		return true;
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	Common::Array<byte> &depth = _surfaces.depthLayerTable;
	// The masks are laid out in 256-byte blocks: block 1 holds hotspot ids and block 2 the depth
	// source. The depth steps run only when three loaded and working blocks and one depth block
	// exist.
	const bool depthBlock = loaded.size() >= 3 * kBlock && working.size() >= 3 * kBlock && depth.size() >= kBlock;
	if (depthBlock)
		for (uint32 i = 0; i < kBlock; i++)
			depth[i] = loaded[2 * kBlock + i];
	// Keeps the flag in step with the inventory, so a book already carried counts as taken even if
	// the flag was never set.
	if (!roomFlag(*this, kFlagBookTaken) && hasInventoryItem(kItemBook))
		roomFlag(*this, kFlagBookTaken) = 1;
	const bool hotspots = working.size() >= 2 * kBlock && loaded.size() >= 2 * kBlock;
	if (hotspots) {
		// Cart side: hotspot ids 2, 3, 4, 5, 9 and 10 are cleared. Far side: ids 1, 6, 7 and 8 are
		// cleared, then loaded 9 becomes 7 and loaded 10 becomes 2. Clearing tests the working
		// value, while remapping tests the loaded one.
		for (uint32 i = kBlock; i < 2 * kBlock; i++) {
			if (side() == 0) {
				if (holdsAny(working[i], {2, 3, 4, 5, 9, 10}))
					working[i] = 0;
			} else {
				if (holdsAny(working[i], {1, 6, 7, 8}))
					working[i] = 0;
				if (loaded[i] == 9)
					working[i] = 7;
				else if (loaded[i] == 10)
					working[i] = 2;
			}
		}
	}
	const bool bookTaken = roomFlag(*this, kFlagBookTaken) != 0;
	if (bookTaken) {
		// Once the book is taken, the book-gone blocks are drawn into the base framebuffer. Loaded
		// id 2 becomes 4 and loaded id 10 is cleared, which undoes the far-side remap of 10 to 2.
		drawArenaBlockList(*this, kBookGoneChunk, _surfaces.baseFramebuffer);
		if (hotspots)
			for (uint32 i = kBlock; i < 2 * kBlock; i++) {
				if (loaded[i] == 2)
					working[i] = 4;
				else if (loaded[i] == 10)
					working[i] = 0;
			}
	}
	// Depth cells marked 5 in the loaded block take 1 once the book is gone and 2 before. The
	// value goes into both the working mask and the depth table.
	if (depthBlock)
		for (uint32 i = 0; i < kBlock; i++)
			if (loaded[2 * kBlock + i] == 5)
				working[2 * kBlock + i] = depth[i] = bookTaken ? 1 : 2;
	// Run after the side flag is final, so the floor matches the side now shown.
	rebuildWalkableMaskForCurrentSide();
	// The table is loaded from the edited working mask; every override below must come after this
	// load or it would be lost.
	_hotspotTable.load(working, _resources.metadata, _textStore.stageSmallRows());
	if (side())
		_hotspotTable.addFallbackRectHotspot(7, Common::Rect(386, 116, 456, 197));
	if (roomFlag(*this, kFlagPassageOpen)) {
		// With the passage open, global records 68 to 70 and the key-on-hotspot-8 relation get
		// movement mode 0.
		for (uint32 record : {68, 69, 70})
			_hotspotTable.setVerbMovementModeByGlobalRecordIndex(record, 0);
		_hotspotTable.setRelationMovementMode(kItemKey, 8, 1, 0);
	}
	if (roomFlag(*this, kFlagTried313))
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(68, 0);
	// Record 65 changes only while the passage is still closed and action 312 has already been
	// tried once.
	if (!roomFlag(*this, kFlagPassageOpen) && roomFlag(*this, kFlagTried312))
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(65, 0);
	// Hotspot 7's target is the current side's passage point, the exact coordinates that
	// customizeRouteFinal checks for.
	if (side())
		_hotspotTable.setActionTarget(7, ScenePoint(kFarPassageX, kFarPassageY), ScenePoint(426, 164));
	else
		_hotspotTable.setActionTarget(7, ScenePoint(kNearPassageX, kNearPassageY), ScenePoint(646, 314));
	return true;
}

// Only frames that draw the actor update depth and palette; drawOrder is passed on as the region.
void Scene5080::prepareCustomComposite(bool drawsActor, uint8 facing, int x, int y, uint8 drawOrder) {
	if (drawsActor)
		updateSceneActorDepthAndPalette(drawOrder, x, y);
}

void Scene5080::updateSceneActorDepthAndPalette(uint8 region, int x, int y) {
	Common::Array<uint16> &thresholds = _surfaces.workingDepthThresholds;
	// Copied from the base thresholds on every call, so overrides from an earlier region never
	// linger.
	thresholds = _surfaces.baseDepthThresholds;
	// In regions 1 to 4, threshold 1 is 418 and threshold 2 is 999; elsewhere they are 0 and 268.
	// Threshold 4 is 999 in regions 1 to 5, or when the actor stands at x 377 or more and y 206 or
	// less.
	const bool near = region >= 1 && region <= 4;
	if (thresholds.size() > 2) {
		thresholds[1] = near ? 418 : 0;
		thresholds[2] = near ? 999 : 268;
	}
	if (thresholds.size() > 4)
		thresholds[4] = (region >= 1 && region <= 5) || (x >= 377 && y <= 206) ? 999 : 0;
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	// The palette swap applies only in region 5 and needs six blocks in both masks.
	if (region != 5 || loaded.size() < 6 * kBlock || working.size() < 6 * kBlock)
		return;
	// When the palette region under the actor is 5 or less, loaded id 2 stays 2. Otherwise it
	// becomes 3 in block 3 and 10 in block 5.
	const bool inFront = paletteRegionAt(x, y) <= 5;
	for (uint32 i = 3 * kBlock; i < 4 * kBlock; i++) {
		if (loaded[i] == 2)
			working[i] = inFront ? 2 : 3;
		if (loaded[i + 2 * kBlock] == 2)
			working[i + 2 * kBlock] = inFront ? 2 : 10;
	}
}

void Scene5080::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Called every tick: it keeps the drip cue alive and lets keepCartRumbling continue the rumble
	// while the clip has it switched on.
	ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
	keepCartRumbling();
}

void Scene5080::runCustomEntrySequence() {
	// The far side has no cart, so it skips the clip and just shows the room.
	if (side()) {
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		return;
	}
	setActiveActorPose(kCartX, kCartY, 4, 0);
	runMineCartEntryClip();
	if (roomInterrupted(*this))
		return;
	// Read before sayArrivalRemarkOnce, which is given the same flag. On the first arrival the
	// walk ends facing 5; on later ones it passes 255.
	const bool firstArrival = roomFlag(*this, kFlagArrivalRemark) == 0;
	walkActiveActorTo(kNearX, kNearY, firstArrival ? 5 : 255, 0, false);
	sayArrivalRemarkOnce(kFlagArrivalRemark);
}

void Scene5080::runMineCartEntryClip() {
	// Without the cart chunk, the room still fades in, just with no clip.
	if (!_resources.chunkTable.isValidChunk(kCartChunk)) {
		drawPlayableComposite();
		fadePaletteFromBlack();
		return;
	}
	// Actor replacement is forced on for the clip, and the caller's setting is restored at the
	// end.
	const bool replacedActor = _overlayPlayer.replacesActor;
	_overlayPlayer.replacesActor = true;
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kCartLayer);
	if (layer) {
		// Rewinds the cart sprite to frame 0 and makes it visible before the first composite.
		layer->sprite.frame = 0;
		layer->sprite.previousImage = layer->sprite.image();
		layer->sprite.imageChanged = false;
		layer->sprite.visible = true;
	}
	drawPlayableComposite();
	BlockingSequence sequence(*this);
	sequence.fadeFromBlack().refresh();
	// The rumble and the clip start only if the fade left the sequence running.
	if (sequence.running()) {
		ensureAmbientSoundCuePlaying(kDripChannel, kDripSample, kDripVolume);
		_mineCartRumbleActive = true;
		sequence.sound(kRumbleSample, kFullVolume);
		AnimationFrameRange range;
		range.firstFrame = 0;
		range.lastFrame = kCartLastFrame;
		range.frameMillis = kClipFrameMillis;
		range.allowSkip = false;
		range.events.push_back(hookFrameEvent(kCartStopFrame, kRumbleOffHook));
		range.events.push_back(sampleFrameEvent(kCartStopFrame, kStopSample, kFullVolume, false));
		sequence.presentedLayerFrames(kCartLayer, range);
	}
	// Rumble off and cart hidden even when the clip was interrupted.
	_mineCartRumbleActive = false;
	if ((layer = _layerStack.activeLayer(kCartLayer)))
		layer->sprite.visible = false;
	_overlayPlayer.replacesActor = replacedActor;
}

void Scene5080::runPassageSideSwitch() {
	if (!roomFlag(*this, kFlagPassageOpen)) {
		beginSecondarySpeechLine(8, 0);
		walkActiveActorTo(kNearX, kNearY, 255, 0, false);
		return;
	}
	// The flag is flipped first because the bank reload, step deltas and rebuild all read side().
	// A failed bank load only logs a warning, and the switch carries on.
	roomFlag(*this, kFlagSide) = side() ? 0 : 1;
	if (!loadResource000ActorBank(_resource000Offsets, _resource000Sizes))
		warning("%s failed to reload active actor bank for passage side", sceneDebugName());
	resetActorPathStepDeltas();
	applySceneStateToHotspotsAndPatches(255);
	// The actor is posed at the new side's passage point, turned in place by a walk to that same
	// point, then walks to that side's stand point.
	if (side() == 0) {
		setActiveActorPose(kNearPassageX, kNearPassageY, 3, 0);
		walkActiveActorTo(kNearPassageX, kNearPassageY, 2, 0, false);
		walkActiveActorTo(kNearX, kNearY, 255, 0, false);
	} else {
		setActiveActorPose(kFarPassageX, kFarPassageY, 5, 0);
		walkActiveActorTo(kFarPassageX, kFarPassageY, 4, 0, false);
		walkActiveActorTo(kFarX, kFarY, 255, 0, false);
	}
}

void Scene5080::runBookPickup() {
	// Guards against taking the book twice.
	if (roomFlag(*this, kFlagBookTaken) || hasInventoryItem(kItemBook))
		return;
	// Picks one of five variants, 0 to 4.
	beginStaticSecondarySpeechLine(20, (uint8)_random.getRandomNumber(4));
	ActionOverlaySpec spec(kBookChunk, kBookImages, nullptr, 0, kClipFrameMillis);
	spec.repeatedFrame = 0;
	spec.skipsFinalRedraw = false;
	BlockingSequence sequence(*this);
	sequence.actorReplacement(spec);
	// The book is taken only when the clip ends in this game (not in a game loaded meanwhile).
	const bool commits = sequence.canFinalize();
	// The item and the flag depend on one commits value read before either is set. The pickup
	// sound plays in both cases.
	if (commits)
		addInventoryItem(kItemBook);
	sequence.sound(kPickupSample, kFullVolume);
	if (commits)
		roomFlag(*this, kFlagBookTaken) = 1;
	sequence.framebufferPatch(3);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

bool Scene5080::dispatchCustomSceneAction(uint16 actionId) {
	// Read once on entry; case 316 sets the flag afterwards and relies on its own branch.
	const bool open = roomFlag(*this, kFlagPassageOpen) != 0;
	switch (actionId) {
	case 183:
	case 303:
		beginStaticSecondarySpeechLine(170, 0);
		return true;
	case 301:
		rideBackInSequence(kCartX, kCartY);
		return true;
	case 302:
		runBookPickup();
		return true;
	case 304:
		beginSecondarySpeechLine(2, 0);
		return true;
	case 305: {
		ActionOverlaySpec spec(kLookChunk, kLookImages, kLookFrames, sizeof(kLookFrames), kClipFrameMillis);
		spec.skipsFinalRedraw = false;
		BlockingSequence sequence(*this);
		sequence.actorReplacement(spec).secondarySpeech(3, 0);
		return true;
	}
	case 306:
	case 307:
	case 308:
	case 309:
		beginSecondarySpeechLine(actionId - 302, 0);
		return true;
	case 310:
		runPassageSideSwitch();
		return true;
	case 311:
		beginSecondarySpeechLine(9, 0);
		return true;
	case 312:
		if (open) {
			runPassageSideSwitch();
			return true;
		}
		beginSecondarySpeechLine(10, 0);
		// Only the first uninterrupted try sets the flag; rebuild code 5 then applies the
		// record-65 change.
		if (roomFlag(*this, kFlagTried312) || roomInterrupted(*this))
			return true;
		roomFlag(*this, kFlagTried312) = 1;
		applySceneStateToHotspotsAndPatches(5);
		walkActiveActorTo(kNearX, kNearY, 255, 0, false);
		return true;
	case 313:
		beginSecondarySpeechLine(11, open ? 1 : 0);
		if (open || roomFlag(*this, kFlagTried313) || roomInterrupted(*this))
			return true;
		roomFlag(*this, kFlagTried313) = 1;
		applySceneStateToHotspotsAndPatches(4);
		walkActiveActorTo(kNearX, kNearY, 255, 0, false);
		return true;
	case 314:
		if (open) {
			beginStaticSecondarySpeechLine(8, 0);
		} else {
			beginSecondarySpeechLine(12, 0);
			walkActiveActorTo(kNearX, kNearY, 255, 0, false);
		}
		return true;
	case 315:
		if (open)
			beginStaticSecondarySpeechLine(19, (uint8)_random.getRandomNumber(1));
		else
			beginStaticSecondarySpeechLine(11, 0);
		return true;
	case 316:
		if (open) {
			beginStaticSecondarySpeechLine(8, 0);
			return true;
		}
		roomFlag(*this, kFlagPassageOpen) = 1;
		applySceneStateToHotspotsAndPatches(1);
		beginStaticSecondarySpeechLine(_engine->restoredContentEnabled() ? 53 : 8, 0);
		// Opening the passage crosses it at once unless the speech was interrupted.
		if (!roomInterrupted(*this))
			runPassageSideSwitch();
		return true;
	default:
		return false;
	}
}

bool Scene5080::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Cart side: x is at least 590. Far side: x is clamped to 143..489. The column is then
	// scanned, and the result is whether the adjusted point is walkable.
	if (side() == 0)
		x = MAX(x, 590);
	else
		x = CLIP(x, 143, 489);
	scanStationFloorColumn(*this, x, y);
	return walkableMaskAt(x, y) != 0;
}

bool Scene5080::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Crossing from region 4 into 5 borrows deltas from table B4, the far-side table, and forces
	// facing 4. Going from 3 to 1 borrows from 5A, the cart-side table, with facing 2.
	// restoreStepDeltas asks for the side's own deltas to be put back.
	if (currentRegion == 4 && nextRegion == 5) {
		copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 0, 4);
		requestedFacing = 4;
	} else if (currentRegion == 3 && nextRegion == 1) {
		copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet5A, 3, 2);
		requestedFacing = 2;
	} else {
		return false;
	}
	restoreStepDeltas = true;
	return true;
}

bool Scene5080::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// Matches only the exact passage points used by runPassageSideSwitch and hotspot 7.
	if (targetX == kNearPassageX && targetY == kNearPassageY) {
		copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet5A, 0, 5);
		requestedFacing = 5;
	} else if (targetX == kFarPassageX && targetY == kFarPassageY) {
		copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 3, 1);
		requestedFacing = 1;
	} else {
		return false;
	}
	restoreStepDeltas = true;
	return true;
}

} // namespace Velmora
