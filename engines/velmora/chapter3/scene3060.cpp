/*
 * Runs room 3060: three scene layers (a front figure, the globe and a pressed button) are drawn
 * around the actor, with the globe behind or in front of the actor by region. Room flags hold all
 * lasting puzzle state: globe position, the ring of button runs, the secret door stage and which
 * items were renamed. Each change to that state goes through applySceneStateToHotspotsAndPatches
 * with a code that picks which masks, text rows or metadata to rebuild before the hotspot table
 * reloads. Button actions play a blocking animation whose frame hook turns the globe, then record
 * the press; the red button spins the globe and either reveals the door or clears the ring.
 */
#include "chapter3/scene3060.h"

#include "chapter3/chapter3_state.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 3060;

enum Layer : uint32 { kFrontLayer = 0, kGlobeLayer = 1, kButtonLayer = 2 };
const uint32 kButtonChunk = 7;
const uint16 kButtonImages = 5;
// Globe frame count; rotateGlobe wraps positions modulo this, so 0 stepped back becomes 29.
const uint8 kGlobePositions = 30;

// Each button map has six entries and rises and falls back to image 0; entry kButtonTurnFrame is
// where the globe turn happens.
const uint8 kGlobeButtonOneFrames[] = {0, 1, 2, 2, 1, 0};
const uint8 kGlobeButtonTwoFrames[] = {0, 1, 4, 4, 1, 0};
const uint8 kGlobeRedButtonFrames[] = {0, 1, 3, 3, 1, 0};
const uint32 kButtonFrameMillis = 75;
const uint8 kButtonTurnFrame = 3;
const uint8 kButtonLastFrame = 5;
enum Hook : uint8 { kHookForward = 1, kHookBack = 2 };

// The spin starts at 30 ms per step and each full pass shortens it by 5 ms, so the six passes run
// at 30, 25, 20, 15, 10 and 5 ms.
const uint32 kSpinFirstInterval = 30;
const uint32 kSpinIntervalStep = 5;
const uint8 kSpinPasses = 6;

// The four runs of the code: (button, presses) in ring slots 0 to 3.
const uint8 kCode[8] = {1, 5, 2, 2, 1, 3, 2, 4};
// Each slot is two consecutive flags, button then press count, so the ring spans eight flags
// compared one to one with kCode.
const uint8 kRingSlots = 4;
// Resetting to slot 3 makes the next new run land in slot (3 + 1) % 4 = 0.
const uint8 kRingResetSlot = 3;

const uint32 kDoorOverlayChunk = 8;
const uint32 kDoorOverlayFrames = 14;
const uint32 kDoorOverlayMillis = 125;
const uint32 kOpenDoorChunk = 9;
const uint16 kDoorSample = 16;
const uint8 kEffectVolume = 100;

// Values in the palette mask: items 2 and 12 mark the door, 7 shows it closed, and an opened
// hidden item is cleared to 0.
const uint8 kDoorItem = 2;
const uint8 kHiddenDoorItem = 12;
const uint8 kClosedDoorItem = 7;

// Small text rows are 41 bytes; row 12 is copied over rows 3 to 6, one per naming bit.
const uint32 kNameRowBytes = 41;
const uint8 kSecondNameRow = 12;
const uint8 kFirstNamedRow = 3;
const uint8 kNamingBits = 4;
const uint8 kMachineCode = 5;
const uint32 kMachineVerbStrips = 13805; ///< default verb strips of items 9 to 11
// The size check guarantees the three-byte write at kMachineVerbStrips stays in range: 13805 + 3
// is below 13816.
const uint32 kMachineVerbMetadataMin = 13816;
const uint8 kMachineVerbStrip = 5;
const uint32 kDoorVerbRecord = 17;
const uint32 kMachineVerbRecords[] = {77, 85, 93};

const uint32 kFrontStepMillis = 75;
const uint8 kFrontCycleLast = 9;
const uint8 kFrontAlternate = 10;
const uint8 kFrontLastFrame = 18;
const uint32 kFrontLeaveChance = 200;
const uint32 kFrontSwapChance = 40;
enum FrontMode : uint8 { kFrontCycling = 0, kFrontResting = 1, kFrontAlternating = 2, kFrontLeaving = 3, kFrontGone = 4 };

const int kMinWalkX = 103;
const int kLastWalkRow = 478;
const uint8 kStairsRegion = 5;
const uint8 kUpperRegion = 4;
const uint16 kDepthClose = 370, kDepthFar = 999;

const int kDefaultX = 557, kDefaultY = 342;
const uint8 kDefaultFacing = 4;
const int kPassageX = 426, kPassageY = 353;
const uint8 kPassageFacing = 2;

const uint16 kDoorLine = 14;

// Actions in this table are answered by playRoomRemark before the switch in
// dispatchCustomSceneAction sees them.
const RoomRemark kRemarks[] = {{302, 0}, {305, 3}, {310, 8}, {311, 9}, {312, 10}, {313, 11}, {314, 12}, {315, 13}};

} // namespace

// Layers are appended in the order of the Layer enum, so their indices 0, 1 and 2 match
// kFrontLayer, kGlobeLayer and kButtonLayer.
Scene3060::Scene3060(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	appendSceneLayer(kSceneStratumInFrontOfActor, 5, 19, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumTop, 6, kGlobePositions, nullptr, 0, true, 0);
	appendSceneLayer(kSceneStratumInFrontOfActor, kButtonChunk, kButtonImages, kGlobeButtonOneFrames,
	                 sizeof(kGlobeButtonOneFrames), false, 0);
}

Scene3060::~Scene3060() {}

AmbientAudioProfile Scene3060::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

void Scene3060::runExitSideEffectsAfterLoop() {
	if (didLeaveSceneAfterLoop())
		fadePaletteToBlack();
}

// Clamps x to at least 103, then scans down from y + 1 for the first walkable row up to 478;
// failing that it scans up from 479 and stops at the first walkable row or at 0. It returns true
// in every case. Example: y = 300 with the floor starting at row 340 yields y = 340.
bool Scene3060::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	x = MAX(x, kMinWalkX);
	do
		y++;
	while (y <= kLastWalkRow && walkableMaskAt(x, y) == 0);
	if (y <= kLastWalkRow)
		return true;
	for (; y > 0; y--)
		if (walkableMaskAt(x, y) != 0)
			return true;
	return true;
}

bool Scene3060::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Only the step from the stairs into the upper region is customized; other region pairs keep
	// the default route.
	if (currentRegion != kStairsRegion || nextRegion != kUpperRegion)
		return false;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, 0, 2);
	requestedFacing = 2;
	restoreStepDeltas = true;
	return true;
}

bool Scene3060::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	if (currentRegion != kStairsRegion)
		return false;
	// On the stairs the last leg faces 5 when the target lies left of the current x, else 2, with
	// matching step deltas from table set B4.
	const bool left = targetX < state.x;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSetB4, left ? 3 : 0, left ? 5 : 2);
	requestedFacing = left ? 5 : 2;
	restoreStepDeltas = true;
	return true;
}

void Scene3060::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	_layerStack.resetActiveLayersToDefaults();
	_frontFrame = 0;
	_frontElapsedMillis = 0;
	_frontStepMillis = kFrontStepMillis;
	if (SceneLayerStack::LayerState *globe = _layerStack.activeLayer(kGlobeLayer)) {
		// Restores the saved globe position so the preview shows the globe where it was left.
		globe->sprite.frame = roomFlag(*this, Chapter3::kFlagGlobePosition);
		globe->sprite.imageChanged = false;
	}
	_frontMode = kFrontCycling;
	_doorRevealRunning = false;
	applySceneStateToHotspotsAndPatches(0xFF);
	const bool passage = currentRoomState(*this) == Chapter3::kState3060FromPassage;
	const int x = passage ? kPassageX : kDefaultX, y = passage ? kPassageY : kDefaultY;
	setActiveActorPose(x, y, passage ? kPassageFacing : kDefaultFacing, 0);
	_activeActorRegion = paletteRegionAt(x, y);
}

void Scene3060::drawCustomComposite(bool drawActor, uint8 facing, uint8 cel, int x, int y, bool drawFace,
                                    uint8 faceFacing, uint8 faceFrame, int faceX, int faceY, uint8 drawOrder) {
	copyBaseFramebufferToSceneFramebuffer();
	Common::Array<uint16> &thresholds = _surfaces.workingDepthThresholds;
	// On the stairs both thresholds become 999; elsewhere they are 370 and 0.
	if (thresholds.size() >= 4) {
		const bool stairs = drawOrder == kStairsRegion;
		thresholds[2] = stairs ? kDepthFar : kDepthClose;
		thresholds[3] = stairs ? kDepthFar : 0;
	}
	auto actor = [&]() {
		drawActiveAndSecondaryActorFrames(drawActor, facing, cel, x, y, drawFace, faceFacing, faceFrame, faceX, faceY,
		                                  -1);
	};
	// During the door reveal the overlay is drawn over the front layer, the globe is drawn on top
	// and the button layer is left out.
	if (_doorRevealRunning) {
		actor();
		drawSceneLayer(kFrontLayer);
		drawActionOverlayLayer();
		drawSceneLayer(kGlobeLayer);
		return;
	}
	// Regions below 4 draw the globe first so the actor covers it; the upper region and the stairs
	// draw the actor first.
	if (drawOrder < kUpperRegion) {
		drawSceneLayer(kGlobeLayer);
		actor();
	} else {
		actor();
		drawSceneLayer(kGlobeLayer);
	}
	drawActionOverlayLayer();
	drawSceneLayer(kFrontLayer);
	drawSceneLayer(kButtonLayer);
}

void Scene3060::promoteSecretDoorHotspots() {
	const Common::Array<byte> &loaded = _surfaces.loadedPaletteMask;
	Common::Array<byte> &working = _surfaces.workingPaletteMask;
	// Only entries 256 to 511 are touched, so both masks need at least 512 bytes.
	if (loaded.size() < 512 || working.size() < 512)
		return;
	const bool open = roomFlag(*this, Chapter3::kFlagSecretDoor) != 0;
	for (uint32 i = 256; i < 512; i++) {
		if (loaded[i] != kDoorItem && loaded[i] != kHiddenDoorItem)
			continue;
		// With the door shut both door items read as closed; once open, the hidden item is cleared
		// and item 2 keeps its working value.
		if (!open)
			working[i] = kClosedDoorItem;
		else if (loaded[i] == kHiddenDoorItem)
			working[i] = 0;
	}
}

void Scene3060::applySecondNames(uint8 code) {
	// Works on a copy and writes it back, so nothing changes if the rows are too short, fewer than
	// 13 rows of 41 bytes.
	Common::Array<byte> rows = _textStore.stageSmallRows();
	if (rows.size() < (kSecondNameRow + 1) * kNameRowBytes)
		return;
	const uint8 named = roomFlag(*this, Chapter3::kFlag3060RenamedItems);
	for (uint8 bit = 0; bit < kNamingBits; bit++) {
		// Code 0xFF applies every set bit; codes 1 to 4 apply only bit code - 1. Example: code 2
		// with bit 1 set overwrites row 4 with row 12.
		if (!(named & (1 << bit)) || (code != 0xFF && code != bit + 1))
			continue;
		memcpy(&rows[(kFirstNamedRow + bit) * kNameRowBytes], &rows[kSecondNameRow * kNameRowBytes], kNameRowBytes);
	}
	_textStore.setStageSmallRows(rows);
}

bool Scene3060::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	// Codes 0 and 0xFF redraw the open door into the base framebuffer and rebuild the walkable
	// mask.
	if ((code == 0 || code == 0xFF) && beginRoomStateRebuild(*this)) {
		promoteSecretDoorHotspots();
		if (roomFlag(*this, Chapter3::kFlagSecretDoor) != 0)
			drawArenaBlockList(*this, kOpenDoorChunk, _surfaces.baseFramebuffer);
		rebuildWalkablePaletteMask();
	}
	if (code >= 1 && (code <= kNamingBits || code == 0xFF))
		applySecondNames(code);
	Common::Array<byte> &metadata = _resources.metadata;
	if ((code == kMachineCode || code == 0xFF) && roomFlag(*this, Chapter3::kFlagGlobeUsed) != 0 &&
	    metadata.size() > kMachineVerbMetadataMin)
		memset(&metadata[kMachineVerbStrips], kMachineVerbStrip, 3);
	// Codes above 5 other than 0xFF change nothing here and skip the hotspot reload.
	if (code > kMachineCode && code != 0xFF)
		return true;
	_hotspotTable.load(_surfaces.workingPaletteMask, metadata, _textStore.stageSmallRows());
	const uint8 door = roomFlag(*this, Chapter3::kFlagSecretDoor);
	if (door != 0) {
		// Door stage 1 gives the door verb movement mode 0 and stage 2 gives mode 1.
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(kDoorVerbRecord, door == 1 ? 0 : 1);
		for (uint32 record : kMachineVerbRecords)
			_hotspotTable.setVerbMovementModeByGlobalRecordIndex(record, 0);
	}
	return true;
}

void Scene3060::setFrontFrame(uint8 frame) {
	_frontFrame = frame;
	_layerStack.setLayerFrame(kFrontLayer, frame);
}

void Scene3060::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// The front figure freezes while the door reveal runs.
	if (!_doorRevealRunning)
		advanceFrontLayer(elapsedMs);
}

void Scene3060::advanceFrontLayer(uint32 elapsedMs) {
	if (_frontStepMillis == 0)
		return;
	_frontElapsedMillis += elapsedMs;
	// Loops so a long elapsed time catches up several steps at once; a step of 0 ms disables the
	// figure.
	while (_frontElapsedMillis >= _frontStepMillis) {
		_frontElapsedMillis -= _frontStepMillis;
		switch (_frontMode) {
		// Cycling runs frames 0 to 9 and then rests; resting and alternating may leave or swap
		// between frames 9 and 10; leaving runs up to frame 18 and then counts as gone; gone may
		// restart at frame 0.
		case kFrontCycling:
			if (_frontFrame >= kFrontCycleLast)
				_frontMode = kFrontResting;
			else
				_frontFrame++;
			break;
		case kFrontResting:
		case kFrontAlternating:
			if (roomChance(*this, kFrontLeaveChance)) {
				_frontMode = kFrontLeaving;
			} else if (roomChance(*this, kFrontSwapChance)) {
				const bool resting = _frontMode == kFrontResting;
				_frontFrame = resting ? kFrontAlternate : kFrontCycleLast;
				_frontMode = resting ? kFrontAlternating : kFrontResting;
			}
			break;
		case kFrontLeaving:
			if (_frontFrame < kFrontLastFrame)
				_frontFrame++;
			if (_frontFrame > kFrontLastFrame - 1)
				_frontMode = kFrontGone;
			break;
		default:
			if (roomChance(*this, kFrontLeaveChance)) {
				_frontFrame = 0;
				_frontMode = kFrontCycling;
			}
			break;
		}
		setFrontFrame(_frontFrame);
	}
}

void Scene3060::rotateGlobe(int delta) {
	int position = roomFlag(*this, Chapter3::kFlagGlobePosition) + delta;
	// Adding 30 until the value is non-negative keeps the modulo result in 0 to 29 for any
	// negative delta.
	while (position < 0)
		position += kGlobePositions;
	position %= kGlobePositions;
	roomFlag(*this, Chapter3::kFlagGlobePosition) = (uint8)position;
	_layerStack.setLayerFrame(kGlobeLayer, (uint8)position);
}

void Scene3060::handleAnimationFrameHook(uint8 hook, uint32 frame) {
	if (hook == kHookForward)
		rotateGlobe(1);
	else if (hook == kHookBack)
		rotateGlobe(-1);
}

void Scene3060::showButtonLayer(const uint8 *frames, uint32 frameCount) {
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kButtonLayer);
	if (!layer)
		return;
	layer->sprite.arenaChunk = kButtonChunk;
	layer->sprite.spriteParameter = kButtonImages;
	layer->sprite.frameMap = frames;
	layer->sprite.frameMapLength = frameCount;
	layer->sprite.visible = true;
	layer->sprite.setFrame(0);
}

void Scene3060::hideButtonLayer() {
	if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kButtonLayer))
		layer->sprite.visible = false;
}

// Clearing the last button makes the next press start a new run, and slot 3 places that run in
// slot 0.
void Scene3060::clearRing() {
	roomFlag(*this, Chapter3::kFlagGlobeLastButton) = 0;
	roomFlag(*this, Chapter3::kFlagGlobeRingSlot) = kRingResetSlot;
	for (uint16 i = 0; i < 2 * kRingSlots; i++)
		roomFlag(*this, Chapter3::kFlagGlobeRing + i) = 0;
}

void Scene3060::recordButtonPress(uint8 button) {
	uint8 &slot = roomFlag(*this, Chapter3::kFlagGlobeRingSlot);
	uint8 &last = roomFlag(*this, Chapter3::kFlagGlobeLastButton);
	// Repeating the last button adds to the current run's count, a uint8 that wraps past 255;
	// another button starts a run of 1 in the next slot, overwriting the oldest. Example: after a
	// clear, five presses of 1, two of 2, three of 1 and four of 2 fill the ring with kCode.
	if (button == last) {
		// A slot index out of range (a damaged save) counts nothing.
		if (slot < kRingSlots)
			roomFlag(*this, Chapter3::kFlagGlobeRing + 2 * slot + 1)++;
	} else {
		// The modulo also brings an out-of-range slot back into 0 to 3.
		slot = (uint8)((slot + 1) % kRingSlots);
		roomFlag(*this, Chapter3::kFlagGlobeRing + 2 * slot) = button;
		roomFlag(*this, Chapter3::kFlagGlobeRing + 2 * slot + 1) = 1;
	}
	last = button;
}

bool Scene3060::ringHoldsCode() {
	for (uint16 i = 0; i < ARRAYSIZE(kCode); i++)
		if (roomFlag(*this, Chapter3::kFlagGlobeRing + i) != kCode[i])
			return false;
	return true;
}

void Scene3060::markMachineUsed() {
	// Only the first use sets the flag and rewrites the machine verb strips through code 5.
	if (roomFlag(*this, Chapter3::kFlagGlobeUsed) != 0)
		return;
	roomFlag(*this, Chapter3::kFlagGlobeUsed) = 1;
	applySceneStateToHotspotsAndPatches(kMachineCode);
}

void Scene3060::runGlobeButtonSequence(uint8 button, const uint8 *frames, uint32 frameCount, int direction) {
	showButtonLayer(frames, frameCount);
	AnimationFrameRange range;
	// The hook at frame 3 turns the globe forward or back while the button is still down.
	range.events.push_back(hookFrameEvent(kButtonTurnFrame, direction > 0 ? kHookForward : kHookBack));
	range.firstFrame = 0;
	range.lastFrame = frameCount - 1;
	range.frameMillis = kButtonFrameMillis;
	range.allowSkip = false;
	range.waitsAfterLastFrame = true;
	SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kButtonLayer);
	// The animation plays only for a frame map of 1 to 256 entries; the press is recorded either
	// way unless the room was interrupted.
	if (layer && frameCount >= 1 && frameCount <= 256)
		_animationPlayer.playInternal(layer->sprite, range, false);
	hideButtonLayer();
	if (roomInterrupted(*this))
		return;
	recordButtonPress(button);
	markMachineUsed();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, false);
}

void Scene3060::runRedButtonSequence() {
	if (roomFlag(*this, Chapter3::kFlagSecretDoor) != 0) {
		beginSecondarySpeechLine(kDoorLine, 1);
		return;
	}
	showButtonLayer(kGlobeRedButtonFrames, sizeof(kGlobeRedButtonFrames));
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, false);

	// The button's frames and the globe's spin run on two timers; each wait
	// lasts until the sooner of them.
	uint8 buttonFrame = 0, passes = 0;
	uint32 buttonDue = kButtonFrameMillis, spinDue = 0, interval = kSpinFirstInterval;
	bool spinning = false, spinDone = false;
	// Before the turn frame only the button timer runs; from frame 3 the globe's first step
	// happens at once in the same pass, then every interval. Example: three 75 ms waits reach
	// frame 3 at 225 ms and the globe steps at once, then after 30 ms.
	while (!roomInterrupted(*this) && (buttonFrame < kButtonLastFrame || !spinDone)) {
		const bool buttonPending = buttonFrame < kButtonLastFrame;
		uint32 wait = buttonPending ? buttonDue : spinDue;
		if (spinning)
			wait = MIN(wait, spinDue);
		// A true result ends the loop before the remaining steps.
		if (waitSceneMillis(wait, false))
			break;
		if (spinning)
			spinDue -= wait;
		if (buttonPending && (buttonDue -= wait) == 0) {
			_layerStack.setLayerFrame(kButtonLayer, ++buttonFrame);
			buttonDue = kButtonFrameMillis;
			if (buttonFrame == kButtonTurnFrame) {
				spinning = true;
				spinDue = 0;
			}
		}
		if (!spinning || spinDue != 0)
			continue;
		// One step back; each pass from 0 to 29 counts a turn.
		const bool pass = roomFlag(*this, Chapter3::kFlagGlobePosition) == 0;
		rotateGlobe(-1);
		spinDue = interval;
		if (pass && ++passes >= kSpinPasses) {
			spinning = false;
			spinDone = true;
		} else if (pass) {
			interval -= kSpinIntervalStep;
		}
	}
	hideButtonLayer();
	if (roomInterrupted(*this))
		return;
	// A wrong ring is cleared, so the whole code must be entered again.
	if (ringHoldsCode())
		runSecretDoorReveal();
	else
		clearRing();
	if (roomInterrupted(*this))
		return;
	markMachineUsed();
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, false);
}

void Scene3060::runSecretDoorReveal() {
	playRoomSample(*this, kDoorSample, kEffectVolume);
	// Set only for the overlay's run so drawCustomComposite and advanceCustomGameplayLoop use
	// their reveal behavior.
	_doorRevealRunning = true;
	ActionOverlaySpec overlay(kDoorOverlayChunk, kDoorOverlayFrames, nullptr, 0, kDoorOverlayMillis);
	runSceneOverlay(overlay);
	_doorRevealRunning = false;
	soundPlayer(0).stop();
	if (roomInterrupted(*this))
		return;
	// The door opens only if the overlay was not interrupted; code 0 then redraws the door and
	// rebuilds the masks and hotspots.
	roomFlag(*this, Chapter3::kFlagSecretDoor) = 1;
	applySceneStateToHotspotsAndPatches(0);
	beginSecondarySpeechLine(kDoorLine, 0);
}

void Scene3060::runCustomEntrySequence() {
	if (currentRoomState(*this) == Chapter3::kState3060FromPassage) {
		runEntryFromSecretPassage();
		return;
	}
	// The front figure starts gone, at its last frame, and waits to return by chance.
	setFrontFrame(kFrontLastFrame);
	_frontMode = kFrontGone;
	runEntryPath(739, 296, kDefaultFacing, kDefaultX, kDefaultY);
}

void Scene3060::runEntryFromSecretPassage() {
	setFrontFrame(kFrontLastFrame);
	_frontMode = kFrontGone;
	runEntryPath(138, 388, kPassageFacing, kPassageX, kPassageY);
}

void Scene3060::runDoorExit() {
	if (roomFlag(*this, Chapter3::kFlagSecretDoor) != 1) {
		setRoomState(*this, Chapter3::kState3070);
		return;
	}
	if (!walkActiveActorTo(248, 329, 5, 0, false))
		return;
	beginSecondarySpeechLine(1, 0);
	if (roomInterrupted(*this) || !walkActiveActorTo(138, 388, 255, 0, false) || roomInterrupted(*this))
		return;
	roomFlag(*this, Chapter3::kFlagSecretDoor) = 2;
	setRoomState(*this, Chapter3::kState3070);
}

// The line is spoken every time; only the first remark sets the bit and rewrites the item's name.
void Scene3060::runNamingRemark(uint16 line, uint8 bit) {
	beginSecondarySpeechLine(line, 0);
	uint8 &named = roomFlag(*this, Chapter3::kFlag3060RenamedItems);
	if (roomInterrupted(*this) || (named & (1 << bit)))
		return;
	named |= (uint8)(1 << bit);
	applySceneStateToHotspotsAndPatches(bit + 1);
}

bool Scene3060::dispatchCustomSceneAction(uint16 actionId) {
	if (playRoomRemark(*this, kRemarks, ARRAYSIZE(kRemarks), actionId))
		return true;
	const bool doorFound = roomFlag(*this, Chapter3::kFlagSecretDoor) != 0;
	switch (actionId) {
	case 301:
		setRoomState(*this, Chapter3::kState3050FromLeft);
		return true;
	case 303:
		runDoorExit();
		return true;
	case 304:
		beginSecondarySpeechLine(2, roomFlag(*this, Chapter3::kFlagSecretDoor) == 1 ? 0 : 1);
		return true;
	case 306:
	case 307:
	case 308:
	case 309:
		runNamingRemark(actionId - 302, (uint8)(actionId - 306));
		return true;
	case 316:
	case 317:
		if (doorFound)
			beginSecondarySpeechLine(kDoorLine, 1);
		else if (actionId == 316)
			runGlobeButtonSequence(1, kGlobeButtonOneFrames, sizeof(kGlobeButtonOneFrames), 1);
		else
			runGlobeButtonSequence(2, kGlobeButtonTwoFrames, sizeof(kGlobeButtonTwoFrames), -1);
		return true;
	case 318:
		runRedButtonSequence();
		return true;
	default:
		return false;
	}
}

} // namespace Velmora
