/*
 * Runs room 4010, a playable scene where Hecker stands behind the player. The constructor picks
 * one edition profile for pictures, timings, states and patches. Each gameplay tick plays ambient
 * sound, cycles colours 128..159 and advances Hecker's idle state machine (_heckerIdlePhase).
 * Scripted turns, talk and rest set that phase and _heckerSequenceRunning to hold the machine
 * still. Story flags reach the hotspots through applyCustomSceneStateToHotspotsAndPatches(); 0xFF
 * rebuilds all, and codes 0, 2, 3 and 5 redo one part. Actions 301..319 arrive through
 * dispatchCustomSceneAction().
 */
#include "chapter4/scene4010.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/room_sounds.h"
#include "common/language.h"
#include "rooms/blocking_sequence.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace C4 = Chapter4;

namespace {

const uint16 kRoom = 4010;

const uint32 kHeckerLayer = 0;
const uint32 kHeckerChunk = 6;
const uint32 kHeckerFrameMillis = 75;
// The map has 44 entries; the frame numbers the idle phases and sequences set all lie within
// 0..43.
const uint8 kHeckerFrames[] = {0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  0, 10,
                               11, 12, 0,  1,  2,  3,  13, 14, 15, 15, 16, 17, 18, 19, 15, 14, 13, 3,  2,  1,  0,  0};
static_assert(sizeof(kHeckerFrames) == 44, "44 Hecker frames");
const uint8 kHeckerTurnFrames[] = {24, 25, 26, 27, 28, 29, 30};
const uint8 kHeckerAltPoseFrames[] = {36, 37, 38, 39, 40, 41, 42};
const uint8 kHeckerRestFrames[] = {36, 37, 38, 39, 40, 41, 42, 43, 0};
const uint8 kHeckerTalkFrame = 31;
const uint8 kHeckerAltTalkFrame = 20;
// Bounds waitForHeckerRest() to 96 waits of 75 ms, 7.2 seconds.
const uint32 kHeckerRestWaits = 96;

const uint16 kHeckerText = 99;        ///< Hecker's lines of the conversation
const uint16 kHeckerMeetingText = 97; ///< his lines of the first meeting
const uint16 kDialogueText = 98;
const uint16 kHeckerX = 340, kHeckerY = 190;
const uint8 kHeckerColour[3] = {32, 48, 63};

const uint32 kAlternatePictureChunk = 5;
const uint32 kHiddenObjectPatch = 7;
const uint32 kHiddenObjectTakenPatch = 8;
const uint32 kTakeHiddenChunk = 9;
const uint32 kThrownObjectPatch = 10;
const uint32 kThrownObjectTakenPatch = 11;
const uint32 kTakeThrownChunk = 12;
const uint32 kLowerForeground = 13;
const uint32 kUpperForeground = 14;
const uint32 kUnlockChunk = 15;
const uint32 kExitChunk = 16;
const uint32 kArrivalChunk = 17;

const SceneActorPose kRightEntryPose = {245, 361, 1};
const SceneActorPose kArrivalPose = {429, 462, 4};
const SceneActorPose kDefaultPose = {282, 397, 1};

const uint8 kAmbientVolume = 20;
const uint8 kAccentVolume = 100;
const uint8 kVariedAccentVolume = 25;
const uint8 kLoopSample = 23;
const uint8 kLoopVolume = 20;

const uint32 kItemNameRowBytes = 41;
// Metadata must exceed this size before the alternate-look patches are written; each write is
// bounds-checked again byte by byte.
const uint32 kMetadataPatchMinBytes = 13824;

const uint8 kUnlockLoopSample = 56;
const uint8 kUnlockLoopVolume = 25;
const uint8 kExitSample = 39;
const uint16 kSharedPickupAction = 21;

const RoomDialogueRow kHeckerDialogue[] = {
	{0, 2, 2, 1, 0, 1},    {1, 3, 3, 3, 0, 1},    {2, 4, 4, 3, 0, 1},    {3, 5, 5, 3, 0, 1},
	{4, 6, 6, 0, 0, 1},    {70, 7, 7, 1, 0, 1},   {71, 8, 8, 3, 0, 1},   {72, 9, 9, 3, 0, 1},
	{73, 10, 10, 3, 0, 1}, {74, 11, 11, 2, 0, 0}, {140, 12, 12, 1, 0, 1}, {210, 13, 13, 4, 0, 1},
};

bool isSpanishDemo(const VelmoraEngine *engine) {
	return engine->isDemo() && engine->getLanguage() == Common::ES_ESP;
}

// Writes the value little-endian. Each byte is written only if it falls inside the array, so a
// value at the last index keeps just its low byte.
void writeMetadataUint16(Common::Array<byte> &meta, uint32 at, uint16 value) {
	if (at < meta.size())
		meta[at] = (byte)(value & 0xFF);
	if (at + 1 < meta.size())
		meta[at + 1] = (byte)(value >> 8);
}

} // namespace

// Row 0 is for the Italian demo, 1 for other demos, 2 for the first edition and 3 for all else;
// the constructor chooses the row.
const Scene4010::EditionProfile Scene4010::kEditionProfiles[4] = {
	{4100, 4030, 53, 15, 11, 100, 10, 300, 0, true, true, true},
	{4100, 4030, 53, 12, 8, 25, 250, 300, 5, false, true, true},
	{4111, 4020, 59, 12, 8, 25, 250, 100, 0, false, false, false},
	{4111, 4020, 59, 12, 8, 25, 250, 300, 0, false, false, false},
};

Scene4010::Scene4010(VelmoraEngine *engine) : PlayableScene(engine, chapterRoomConfig(kRoom)) {
	uint32 profile = 3;
	if (engine->isDemo())
		profile = engine->getLanguage() == Common::IT_ITA ? 0 : 1;
	else if (engine->isFirstEdition())
		profile = 2;
	_editionProfile = &kEditionProfiles[profile];
	// Hecker's layer plays chunk 6 through kHeckerFrames behind the actor.
	appendSceneLayer(kSceneStratumBehindActor, kHeckerChunk, 20, kHeckerFrames, sizeof(kHeckerFrames), true, 0);
}

Scene4010::~Scene4010() {}

bool Scene4010::alternateLook() {
	return roomFlag(*this, C4::kFlagBridgeOpen) != 0;
}

// Reads the bridge flag straight from the gameplay state, so this const method shows picture chunk
// 5 once the bridge is open.
uint32 Scene4010::framebufferResourceChunkIndex() const {
	if (_engine->gameplayState().sceneFlags[C4::kFlagBridgeOpen] != 0)
		return kAlternatePictureChunk;
	return _editionProfile->pictureChunk;
}

AmbientAudioProfile Scene4010::ambientAudioProfile() const {
	return chapterRoomAmbientProfile(kRoom);
}

bool Scene4010::heckerLayerShown() {
	const SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kHeckerLayer);
	// Hecker is shown only in the normal look, when his chunk has data and his layer has content.
	return !alternateLook() && _resources.slotSize(kHeckerChunk) != 0 && layer && layer->sprite.hasContent();
}

// Resets every layer and the idle state machine to phase 0, frame 0, with the palette cycle
// running again.
void Scene4010::initializeRoomIdleLayer() {
	_layerStack.resetActiveLayersToDefaults();
	if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kHeckerLayer))
		layer->sprite.visible = heckerLayerShown();
	_heckerFrame = 0;
	_heckerIdleTimer.reset(kHeckerFrameMillis);
	_heckerIdlePhase = 0;
	_heckerLoopRepeats = 0;
	_heckerAltPose = false;
	_heckerSequenceRunning = false;
	_heckerSingleLoop = false;
	_paletteCycleSuspended = false;
}

void Scene4010::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	initializeRoomIdleLayer();
	_paletteCycleTimer.reset(_editionProfile->paletteCyclePeriodMillis);
	_accentTimer.reset(_editionProfile->accentPeriodMillis);
	_lastAccentSample = 0;
	SceneActorPose pose = kDefaultPose;
	// Entering from the right or on arrival starts the player at that entry's pose; any other
	// state uses the default pose.
	if (currentRoomState(*this) == C4::kState4010FromRight)
		pose = kRightEntryPose;
	else if (currentRoomState(*this) == C4::kState4010Arrival)
		pose = kArrivalPose;
	setActiveActorPose(pose.x, pose.y, pose.facing, 0);
	_activeActorRegion = paletteRegionAt(pose.x, pose.y);
	drawPlayableComposite();
	presentFrame(nullptr, nullptr, true);
}

// --- The gameplay tick -----------------------------------------------------------------

void Scene4010::advanceCustomGameplayLoop(uint32 elapsedMs) {
	// Ambient sound keeps running whatever else blocks the tick.
	updateRoomAmbientAudio(elapsedMs);
	// While a take or unlock overlay runs, the colour cycle is held; each whole timer period
	// otherwise turns it once.
	if (!_paletteCycleSuspended)
		for (uint32 n = _paletteCycleTimer.advance(elapsedMs); n > 0; n--)
			rotatePaletteCycle();
	// Idle ticks stop in the alternate look, without Hecker's chunk, while he speaks or while a
	// scripted sequence drives his frames, so only one source sets his frame.
	if (alternateLook() || _resources.slotSize(kHeckerChunk) == 0 || _speech.primaryTalking || _heckerSequenceRunning)
		return;
	for (uint32 n = _heckerIdleTimer.advance(elapsedMs); n > 0; n--)
		advanceHeckerIdleTick();
}

void Scene4010::updateRoomAmbientAudio(uint32 elapsedMs) {
	RoomSounds::keepBackgroundSample(*this, soundPlayer(1), _ambientSoundCue, kAmbientVolume);
	// A spread of 7 gives accents from samples 15..22.
	const RoomSounds::Accents accents = {_editionProfile->accentChance, kAccentVolume, 7, kVariedAccentVolume};
	for (uint32 n = _accentTimer.advance(elapsedMs); n > 0; n--)
		RoomSounds::tryAccent(*this, soundPlayer(2), _lastAccentSample, accents);
}

void Scene4010::rotatePaletteCycle() {
	Common::Array<byte> &palette = _surfaces.workingPalette;
	// The cycle needs colours up to 159, 480 bytes. Colour 159 moves to 128 and colours 128..158
	// shift up one.
	if (palette.size() < 480)
		return;
	byte last[3];
	memcpy(last, &palette[159 * 3], 3);
	memmove(&palette[129 * 3], &palette[128 * 3], 31 * 3);
	memcpy(&palette[128 * 3], last, 3);
	invalidatePresentationPalette();
}

void Scene4010::setHeckerFrame(uint8 frame) {
	_heckerFrame = frame;
	_layerStack.setLayerFrame(kHeckerLayer, frame);
}

// Each tick moves Hecker one frame within the current phase. Phase 0 waits, 1 and 3 run into and
// out of a looped gesture, and 2 repeats that loop. Phases 5, 8 and 7 turn him, hold him and send
// him back to rest. Phases 4 and 6 do nothing, so scripted code can freeze him by setting them.
void Scene4010::advanceHeckerIdleTick() {
	const uint8 next = (uint8)(_heckerFrame + 1);
	switch (_heckerIdlePhase) {
	case 0:
		if (roomChance(*this, 25)) {
			setHeckerFrame(1);
			_heckerIdlePhase = 1;
		} else if (roomChance(*this, 50)) {
			setHeckerFrame(24);
			_heckerIdlePhase = 5;
		}
		break;
	case 1:
		setHeckerFrame(next);
		if (next == 8) {
			_heckerIdlePhase = 2;
			// A single loop forces one repeat; otherwise the count is 1 plus roomRandom(6). The
			// loop sample plays on player 0 for the whole loop.
			_heckerLoopRepeats = _heckerSingleLoop ? 1 : (uint8)(1 + roomRandom(*this, 6));
			soundPlayer(0).playSampleLooping(kLoopSample, kLoopVolume);
		}
		break;
	case 2:
		setHeckerFrame(next);
		// The loop's end and restart frames differ between editions, so they come from the
		// profile.
		if (next != _editionProfile->heckerLoopEndFrame)
			break;
		if (_heckerLoopRepeats > 1) {
			_heckerLoopRepeats--;
			setHeckerFrame(_editionProfile->heckerLoopRestartFrame);
		} else {
			_heckerLoopRepeats = 0;
			_heckerIdlePhase = 3;
			soundPlayer(0).stop();
		}
		break;
	case 3:
		setHeckerFrame(next);
		if (next == 20) {
			setHeckerFrame(0);
			_heckerIdlePhase = 0;
		}
		break;
	case 5:
		setHeckerFrame(next);
		if (next == 30)
			_heckerIdlePhase = 8;
		break;
	case 7:
		setHeckerFrame(next);
		if (next == 43) {
			setHeckerFrame(0);
			_heckerIdlePhase = 0;
		}
		break;
	case 8:
		// Phase 8 first settles on the talk frame 31. From there a chance may show frame 35, which
		// the next tick returns to 31, or start the rest run at 36 through phase 7.
		if (_heckerFrame != kHeckerTalkFrame) {
			setHeckerFrame(kHeckerTalkFrame);
		} else if (roomChance(*this, 15)) {
			setHeckerFrame(35);
		} else if (roomChance(*this, 10)) {
			setHeckerFrame(36);
			_heckerIdlePhase = 7;
		}
		break;
	default:
		break;
	}
}

// Holds the idle machine off for the whole sequence, one frame per 75 ms. It returns false on a
// quit or an interrupted wait, and the flag is cleared either way.
bool Scene4010::runHeckerFrameSequence(const uint8 *frames, uint32 count) {
	_heckerSequenceRunning = true;
	bool completed = true;
	for (uint32 i = 0; i < count; i++) {
		if (_engine->shouldQuit()) {
			completed = false;
			break;
		}
		setHeckerFrame(frames[i]);
		if (waitSceneMillis(kHeckerFrameMillis, true)) {
			completed = false;
			break;
		}
	}
	_heckerSequenceRunning = false;
	return completed;
}

// Asks the looped gesture to finish after its current pass, then checks the phase between 75 ms
// waits. It stops at rest (0) or a held pose (6, 8), at an interruption, or after 96 waits.
void Scene4010::waitForHeckerRest() {
	_heckerSingleLoop = true;
	_heckerLoopRepeats = 1;
	for (uint32 i = 0; i < kHeckerRestWaits && !roomInterrupted(*this); i++) {
		if (_heckerIdlePhase == 0 || _heckerIdlePhase == 6 || _heckerIdlePhase == 8)
			break;
		if (waitSceneMillis(kHeckerFrameMillis, true))
			break;
	}
	_heckerSingleLoop = false;
}

// If Hecker is already in phase 8 he faces the player and needs no turn. The result is always
// phase 6, which stops the idle ticks.
void Scene4010::turnHeckerToPlayer() {
	if (_heckerIdlePhase != 8) {
		waitForHeckerRest();
		if (_heckerIdlePhase != 8)
			runHeckerFrameSequence(kHeckerTurnFrames, sizeof(kHeckerTurnFrames));
	}
	_heckerIdlePhase = 6;
}

// The alternate pose ends with a jump to frame 0; the normal pose plays the rest frames 36..43 and
// then 0.
void Scene4010::returnHeckerToRest() {
	if (!_heckerAltPose) {
		runHeckerFrameSequence(kHeckerRestFrames, sizeof(kHeckerRestFrames));
	} else {
		_heckerAltPose = false;
		setHeckerFrame(0);
	}
	_heckerIdlePhase = 0;
}

// A zero draw from roomRandom(1) keeps the normal pose in phase 6; otherwise he plays the
// alternate pose and holds it in phase 4.
void Scene4010::chooseHeckerPose() {
	if (roomRandom(*this, 1) == 0) {
		_heckerAltPose = false;
		_heckerIdlePhase = 6;
		return;
	}
	_heckerAltPose = true;
	runHeckerFrameSequence(kHeckerAltPoseFrames, sizeof(kHeckerAltPoseFrames));
	_heckerIdlePhase = 4;
}

void Scene4010::faceHeckerToPlayer() {
	_heckerIdlePhase = 6;
	if (_heckerAltPose)
		runHeckerFrameSequence(kHeckerTurnFrames, sizeof(kHeckerTurnFrames));
}

void Scene4010::setPrimarySpeechAnimationFrame(uint8 group, uint8 frame) {
	// In the alternate pose, talk frames above 23 become frame 20, so his lips move without
	// leaving that pose.
	setHeckerFrame(_heckerAltPose && frame > 23 ? kHeckerAltTalkFrame : frame);
}

// --- Walking and drawing ----------------------------------------------------------------

bool Scene4010::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// The walk target is capped at y 479, or 518 with the bridge open; the method always returns
	// false.
	const int limit = _engine->gameplayState().sceneFlags[C4::kFlagBridgeOpen] != 0 ? 518 : 479;
	if (y > limit)
		y = limit;
	return false;
}

bool Scene4010::customizeRouteSegment(uint8 currentRegion, uint8 nextRegion, const ActorPathBuildState &state,
                                      const ScenePoint &boundary, int &requestedFacing, bool &restoreStepDeltas) {
	// Only a segment from region 3 into region 4 (facing 1) or region 2 (facing 4) is changed.
	// Those steps use delta table set 87, and the caller must restore its deltas afterwards.
	if (currentRegion != 3 || (nextRegion != 4 && nextRegion != 2))
		return false;
	requestedFacing = nextRegion == 4 ? 1 : 4;
	copyFacingStepDeltas(*this, kActorPathStepDeltaTableSet87, 1, (uint8)requestedFacing);
	restoreStepDeltas = true;
	return true;
}

void Scene4010::drawCustomActorForegroundComposite(int actorX, int actorY, uint8 region) {
	// A smaller y draws more foreground. At y 300 only the lower foreground covers the actor; at y
	// 289 or less both do.
	if (actorY <= 338)
		drawArenaBlockList(*this, kLowerForeground, _surfaces.sceneFramebuffer);
	if (actorY <= 289)
		drawArenaBlockList(*this, kUpperForeground, _surfaces.sceneFramebuffer);
}

// --- Story state to hotspots ----------------------------------------------------------------

void Scene4010::copyItemNameRow(uint8 to, uint8 from, uint32 minBytes) {
	// Rows are 41 bytes. minBytes is the last byte of the source row: for copying row 9 to 1,
	// minBytes 409 needs at least 410 bytes, which is (9 + 1) × 41.
	if (_itemNames.size() <= minBytes || (from + 1u) * kItemNameRowBytes > _itemNames.size() ||
	    (to + 1u) * kItemNameRowBytes > _itemNames.size())
		return;
	memmove(&_itemNames[to * kItemNameRowBytes], &_itemNames[from * kItemNameRowBytes], kItemNameRowBytes);
}

void Scene4010::patchAlternateLookMetadata() {
	Common::Array<byte> &meta = _resources.metadata;
	if (meta.size() <= kMetadataPatchMinBytes)
		return;
	// 708,243 is also where the right-side entry path starts; the right entry pose is written next
	// to it.
	writeMetadataUint16(meta, 0x35FD, 708);
	writeMetadataUint16(meta, 0x35FF, 243);
	writeMetadataUint16(meta, 0x3609, kRightEntryPose.x);
	writeMetadataUint16(meta, 0x360B, kRightEntryPose.y);
	writeMetadataUint16(meta, 0x365D, 323);
	writeMetadataUint16(meta, 0x365F, 339);
	// Each of these four records has both of its 16-bit fields zeroed.
	for (uint32 record : {0x36E2u, 0x36EAu, 0x36EEu, 0x36F2u}) {
		writeMetadataUint16(meta, record, 0);
		writeMetadataUint16(meta, record + 2, 0);
	}
}

bool Scene4010::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (_surfaces.loadedPaletteMask.empty())
		return true;
	const bool all = code == 0xFF;
	const bool alt = alternateLook();
	if (all) {
		beginRoomStateRebuild(*this);
		// A full rebuild stages fresh item names, so earlier row copies do not stack up; partial
		// codes reuse the current names unless none exist yet.
		_itemNames = _textStore.stageSmallRows();
	} else if (_itemNames.empty()) {
		_itemNames = _textStore.stageSmallRows();
	}
	RoomHotspotEdits edits(*this);
	if (all && _editionProfile->demoPatches)
		edits.remove(11);
	// Code 0 sets up the look: the normal look removes items 5, 6 and 9, and the alternate look
	// patches names and metadata. Both map item 10 to 4.
	if (all || code == 0) {
		if (!alt) {
			edits.remove(6);
			edits.remove(5);
			edits.remove(9);
			edits.map(10, 4);
		} else {
			copyItemNameRow(1, 9, 409);
			patchAlternateLookMetadata();
			edits.remove(4);
			edits.map(9, 4);
			edits.map(10, 4);
		}
	}
	// Once Hecker has talked, name row 11 replaces row 4.
	if ((all || code == 2) && roomFlag(*this, C4::kFlagHeckerTalk) == 1)
		copyItemNameRow(4, 11, 491);
	if (all || code == 3) {
		// Hidden object states: 1 shows its patch, 2 also renames it, and 3 shows the taken patch
		// and maps item 5 to 4.
		switch (roomFlag(*this, C4::kFlagHiddenObject)) {
		case 1:
			edits.patch(kHiddenObjectPatch);
			break;
		case 2:
			copyItemNameRow(5, 10, 450);
			edits.patch(kHiddenObjectPatch);
			break;
		case 3:
			edits.patch(kHiddenObjectTakenPatch);
			edits.map(5, 4);
			break;
		default:
			break;
		}
	}
	if (all || code == 5) {
		if (roomFlag(*this, C4::kFlagThrownObject) == 1) {
			if (!isSpanishDemo(_engine))
				edits.patch(kThrownObjectPatch);
		} else {
			edits.remove(7);
			if (_editionProfile->demoPatches)
				edits.patch(kThrownObjectTakenPatch);
		}
	}
	// The walkable mask is rebuilt from the region table each time. In the normal look only
	// regions 0 and 1 stay walkable; in the alternate look only regions 3 and 5 are closed.
	_surfaces.walkableMask = _surfaces.regionTable;
	for (byte &entry : _surfaces.walkableMask)
		if (alt ? (entry == 3 || entry == 5) : entry > 1)
			entry = 0;
	// The hotspot table is loaded only after all mask, metadata and name edits above, so it sees
	// them all.
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _itemNames);
	if (_engine->restoredContentEnabled()) {
		// With restored content, record 37 is routed to action 312, which
		// dispatchCustomSceneAction() handles.
		_hotspotTable.setVerbActionHandlerByGlobalRecordIndex(37, 312);
		_hotspotTable.setVerbMovementModeByGlobalRecordIndex(37, 0);
	}
	if (SceneLayerStack::LayerState *layer = _layerStack.activeLayer(kHeckerLayer))
		layer->sprite.visible = heckerLayerShown();
	return true;
}

// --- Entry ---------------------------------------------------------------------------------

void Scene4010::runCustomEntrySequence() {
	switch (currentRoomState(*this)) {
	case C4::kState4010FromRight:
		runEntryFromRightSide();
		break;
	case C4::kState4010Arrival: {
		runEntryPath(kArrivalPose.x, kArrivalPose.y, kArrivalPose.facing, kArrivalPose.x, kArrivalPose.y);
		if (roomInterrupted(*this))
			return;
		ActionOverlaySpec spec(kArrivalChunk, 19, nullptr, 0, 75);
		spec.repeatedFrame = 0;
		spec.startFrame = 1;
		runActorReplacement(spec);
		break;
	}
	default:
		runFirstEntrySequence();
		break;
	}
}

void Scene4010::runFirstEntrySequence() {
	// With the short first entry, the first visit gives one line and marks Hecker met even without
	// a meeting.
	runEntryPath(76, 450, 2, 200, 430);
	if (roomInterrupted(*this))
		return;
	uint8 &met = roomFlag(*this, C4::kFlagHeckerMet);
	if (_editionProfile->shortFirstEntry) {
		if (met == 0) {
			beginSecondarySpeechLine(0, 0);
			if (!roomInterrupted(*this))
				met = 1;
		}
		return;
	}
	// After the first meeting, or with the bridge open, the player just stands at 200,430.
	if (met != 0 || alternateLook()) {
		setActiveActorPose(200, 430, 1, 0);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
	} else {
		setHeckerFrame(0);
		setActiveActorPose(200, 430, 1, 0);
		_heckerIdlePhase = 0;
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		runHeckerFrameSequence(kHeckerTurnFrames, sizeof(kHeckerTurnFrames));
		_heckerIdlePhase = 6;
		beginHeckerSpeechLine(0, kHeckerMeetingText);
		if (roomInterrupted(*this))
			return;
		runEntryPath(200, 430, 1, kDefaultPose.x, kDefaultPose.y);
		if (roomInterrupted(*this))
			return;
		setActiveActorPose(kDefaultPose.x, kDefaultPose.y, kDefaultPose.facing, 0);
		drawPlayableComposite();
		presentFrame(nullptr, nullptr, true);
		for (uint8 v = 0; v < 3 && !roomInterrupted(*this); v++) {
			beginSecondarySpeechLine(96, v);
			if (!roomInterrupted(*this))
				beginHeckerSpeechLine((uint8)(v + 1), kHeckerMeetingText);
		}
		returnHeckerToRest();
		if (roomInterrupted(*this))
			return;
		// The met flag is set only after an uninterrupted meeting, so an interrupted meeting plays
		// again on the next entry.
		met = 1;
	}
	if (isSpanishDemo(_engine))
		beginSecondarySpeechLine(0, 0);
}

void Scene4010::runEntryFromRightSide() {
	uint8 &talk = roomFlag(*this, C4::kFlagHeckerTalk);
	// The long entry with its lines plays only once, in editions that have it, until the talk flag
	// reaches 2.
	if (_editionProfile->simpleRightEntry || talk >= 2) {
		runEntryPath(708, 243, 4, 285, 381);
		return;
	}
	runEntryPath(708, 243, 4, 568, 273);
	if (roomInterrupted(*this))
		return;
	beginStaticSecondarySpeechLine(208, 0);
	if (roomInterrupted(*this))
		return;
	runEntryPath(568, 273, 4, kRightEntryPose.x, kRightEntryPose.y);
	if (roomInterrupted(*this))
		return;
	beginSecondarySpeechLine(1, 10);
	if (!roomInterrupted(*this))
		talk = 2;
}

// --- Actions -----------------------------------------------------------------------------------

bool Scene4010::dispatchCustomSceneAction(uint16 actionId) {
	const bool alt = alternateLook();
	switch (actionId) {
	case 301:
		// Action 301 leaves the room to the profile's leave state in the alternate look, and only
		// speaks otherwise.
		if (alt)
			setRoomState(*this, _editionProfile->leaveState);
		else
			beginSecondarySpeechLine(0, 0);
		break;
	case 302:
		beginSecondarySpeechLine(1, alt ? 1 : 0);
		break;
	case 303:
		beginSecondarySpeechLine(2, 0);
		break;
	case 304:
		beginSecondarySpeechLine(alt ? 7 : 3, 0);
		break;
	case 305:
		beginSecondarySpeechLine(4, 0);
		break;
	case 306:
		beginSecondarySpeechLine(5, 0);
		break;
	case 307:
		runProgressiveExitSpeech();
		break;
	case 308:
		beginSecondarySpeechLine(7, roomFlag(*this, C4::kFlagExitTries) >= 2 ? 1 : 0);
		break;
	case 309:
		if (alt)
			beginSecondarySpeechLine(10, 0);
		else
			runHeckerDialogue();
		break;
	case 310:
		beginSecondarySpeechLine(8, alt ? 1 : 0);
		break;
	case 311:
		beginSecondarySpeechLine(9, alt ? 1 : 0);
		break;
	case 312:
		if (alt)
			beginSecondarySpeechLine(8, 1);
		else
			beginSecondarySpeechLine(11, 0);
		break;
	case 313:
		takeAnimatedItem3A();
		break;
	case 314: {
		uint8 &hidden = roomFlag(*this, C4::kFlagHiddenObject);
		// Examining the hidden object first moves it from state 1 to 2, then redoes only code 3's
		// hotspots. Later examinations just speak.
		if (hidden == 1) {
			beginSecondarySpeechLine(13, 0);
			if (roomInterrupted(*this))
				break;
			hidden = 2;
			applySceneStateToHotspotsAndPatches(3);
		} else if (hidden == 2 || hidden == 3) {
			beginSecondarySpeechLine(13, 1);
		}
		break;
	}
	case 315:
		beginSecondarySpeechLine(14, 0);
		break;
	case 316:
		unlockDestinationFromRoomAction();
		break;
	case 317:
		takeThrownItem();
		break;
	case 318:
		beginSecondarySpeechLine(16, 0);
		break;
	case 319:
		requestTravelScreenSelection(C4::kTravelDestination);
		break;
	default:
		return false;
	}
	return true;
}

void Scene4010::takeAnimatedItem3A() {
	uint8 &hidden = roomFlag(*this, C4::kFlagHiddenObject);
	if ((hidden != 1 && hidden != 2) || hasInventoryItem(C4::kItemHiddenObject))
		return;
	BlockingSequence sequence(*this);
	if (hidden == 1)
		sequence.secondarySpeech(13, 0);
	sequence.secondarySpeech(12, 0);
	if (sequence.canFinalize())
		_paletteCycleSuspended = true;
	ActionOverlaySpec spec(kTakeHiddenChunk, 14, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	spec.startFrame = 1;
	// Frame 7 of the pickup overlay draws the taken patch, so the object leaves the picture
	// mid-animation.
	spec.frameEvents.push_back(blockListFrameEvent(7, kHiddenObjectTakenPatch));
	sequence.actorReplacement(spec);
	if (sequence.canFinalize()) {
		_paletteCycleSuspended = false;
		hidden = 3;
	}
	sequence.framebufferPatch(3);
	// A quit or a loaded game takes nothing; a skip still takes the object.
	if (sequence.canFinalize())
		addInventoryItem(C4::kItemHiddenObject);
	sequence.sound(1, 100);
}

void Scene4010::takeThrownItem() {
	uint8 &thrown = roomFlag(*this, C4::kFlagThrownObject);
	const uint8 item = _editionProfile->thrownItem;
	if (thrown != 1 || hasInventoryItem(item))
		return;
	BlockingSequence sequence(*this);
	if (sequence.canFinalize())
		_paletteCycleSuspended = true;
	ActionOverlaySpec spec(kTakeThrownChunk, 13, nullptr, 0, 75);
	spec.repeatedFrame = 0;
	spec.startFrame = 1;
	spec.frameEvents.push_back(blockListFrameEvent(7, kThrownObjectTakenPatch));
	sequence.actorReplacement(spec);
	// An interrupted pickup returns before the flag or the inventory changes.
	if (!sequence.canFinalize())
		return;
	_paletteCycleSuspended = false;
	// Drawing the taken patch into the base framebuffer keeps the object gone on later redraws.
	drawArenaBlockList(*this, kThrownObjectTakenPatch, _surfaces.baseFramebuffer);
	thrown = 2;
	sequence.framebufferPatch(5);
	addInventoryItem(item);
	sequence.sound(1, 100);
	// Ends with the generic pickup action 21.
	if (sequence.canFinalize())
		dispatchGenericSceneAction(kSharedPickupAction);
}

void Scene4010::unlockDestinationFromRoomAction() {
	GameplayState &state = _engine->gameplayState();
	uint8 &unlocked = roomFlag(*this, C4::kFlagDestinationUnlocked);
	const bool allowed = state.sceneFlags[C4::kFlagDestinationAllowed] != 0;
	// If any travel slot already holds the destination, it is marked unlocked and only spoken of.
	for (uint16 slot = C4::kFlagFirstTravelSlot; slot <= C4::kFlagLastTravelSlot; slot++) {
		if (state.sceneFlags[slot] == C4::kTravelDestination) {
			unlocked = 1;
			beginSecondarySpeechLine(allowed ? 14 : 15, 0);
			return;
		}
	}
	unlocked = 0;
	if (!allowed) {
		beginSecondarySpeechLine(15, 0);
		return;
	}
	beginSecondarySpeechLine(15, 1);
	if (roomInterrupted(*this))
		return;
	runDestinationUnlockAnimation();
	if (roomInterrupted(*this))
		return;
	// The unlocked flag is set only when unlockTravelDestination() succeeds.
	if (unlockTravelDestination(C4::kTravelDestination))
		unlocked = 1;
}

// --- Sequences ---------------------------------------------------------------------------------

void Scene4010::beginHeckerSpeechLine(uint8 variant, uint16 textId) {
	beginPrimarySpeechLine(textId, variant, kHeckerX, kHeckerY, kHeckerColour[0], kHeckerColour[1],
	                       kHeckerColour[2]);
}

void Scene4010::initializeHeckerDialogueRecords(Common::Array<DialogueChoiceRecord> &records) {
	fillRoomDialogueRecords(records, kHeckerDialogue, ARRAYSIZE(kHeckerDialogue));
}

void Scene4010::runHeckerDialogue() {
	Common::Array<DialogueChoiceRecord> records;
	initializeHeckerDialogueRecords(records);
	uint8 &talk = roomFlag(*this, C4::kFlagHeckerTalk);
	// Variant 0 opens the first talk and variant 1 every later one.
	const uint8 opening = talk == 0 ? 0 : 1;
	const bool first = talk == 0;
	const bool started = startRealtimeSecondarySpeechLine(kDialogueText, opening, 0);
	// Hecker turns while the player's realtime line plays, then the line is waited out.
	turnHeckerToPlayer();
	if (started && !roomInterrupted(*this))
		waitForRealtimeSpeech(true);
	if (!roomInterrupted(*this))
		beginHeckerSpeechLine(opening, kHeckerText);
	if (!roomInterrupted(*this)) {
		faceHeckerToPlayer();
		// The first talk sets the talk flag and redoes code 2, renaming item row 4.
		if (first && !roomInterrupted(*this)) {
			talk = 1;
			applySceneStateToHotspotsAndPatches(2);
		}
	}
	if (!roomInterrupted(*this)) {
		RoomConversationHooks hooks;
		hooks.playerSays = [this](uint8 line) { beginSecondarySpeechLine(kDialogueText, line); };
		hooks.otherSays = [this](uint8 reply, uint8) {
			// Before each reply Hecker draws a pose at random.
			chooseHeckerPose();
			beginHeckerSpeechLine(reply, kHeckerText);
		};
		// Hecker turns back when the record's navigation is nonzero; the hook returns whether the
		// effect is 1.
		hooks.runEffect = [this, &records](uint8 effect, uint32 index) {
			if (dialogueNavigation(records[index]) != 0)
				faceHeckerToPlayer();
			return effect == 1;
		};
		hooks.goodbye = [this]() {
			beginSecondarySpeechLine(kDialogueText, 6);
			if (roomInterrupted(*this))
				return;
			beginHeckerSpeechLine(6, kHeckerText);
			if (!roomInterrupted(*this))
				faceHeckerToPlayer();
		};
		runRoomConversation(*this, (uint8)kDialogueText, records, hooks);
	}
	// Hecker goes back to rest even after an interruption.
	returnHeckerToRest();
}

void Scene4010::runProgressiveExitSpeech() {
	uint8 &tries = roomFlag(*this, C4::kFlagExitTries);
	const uint8 n = tries;
	BlockingSequence sequence(*this);
	// The line variant is capped at 3 and the tries count moves from 0 up to 3 and stops there.
	// For example, try 2 gives variant 2, plays the exit overlay, changes the room state and sets
	// tries to 3.
	sequence.secondarySpeech(6, MIN<uint8>(n, 3));
	if (n >= 2) {
		ActionOverlaySpec spec(kExitChunk, 19, nullptr, 0, 75);
		spec.repeatedFrame = 0;
		spec.startFrame = 1;
		// Frame 11 of the exit overlay plays sample 39 once.
		spec.frameEvents.push_back(sampleFrameEvent(11, kExitSample, 100, false));
		sequence.actorReplacement(spec);
		if (sequence.canFinalize())
			setRoomState(*this, _editionProfile->exitState);
	}
	if (n <= 2 && sequence.canFinalize())
		tries = (uint8)(n + 1);
}

// Takes table frames 1..13, then 25 picks from indices 13..17 where no pick repeats the one
// before. It then adds indices from the last pick + 1 up to 30. The last pick is at most 17, so
// index 21 is always added, and stopAt becomes its position. For example, a last pick of 15 puts
// index 21 at position 43 of 53 frames.
void Scene4010::buildUnlockFrames(Common::RandomSource &random, Common::Array<uint8> &frames, uint32 &stopAt) {
	frames.clear();
	for (uint32 i = 1; i <= 13; i++)
		frames.push_back(kTravelUnlockFrames[i]);
	uint32 previous = 13;
	for (uint32 pick = 0; pick < 25; pick++) {
		uint32 index;
		do
			index = 13 + random.getRandomNumber(4);
		while (index == previous);
		previous = index;
		frames.push_back(kTravelUnlockFrames[index]);
	}
	stopAt = 0;
	for (uint32 i = previous + 1; i <= 30; i++) {
		if (i == 21)
			stopAt = frames.size();
		frames.push_back(kTravelUnlockFrames[i]);
	}
}

void Scene4010::runDestinationUnlockAnimation() {
	Common::Array<uint8> frames;
	uint32 stopAt = 0;
	buildUnlockFrames(_random, frames, stopAt);
	BlockingSequence sequence(*this);
	if (sequence.canFinalize())
		_paletteCycleSuspended = true;
	ActionOverlaySpec spec(kUnlockChunk, 17, frames.data(), frames.size(), 75);
	// Frame 13 starts the looping unlock sample and frame stopAt stops it. The stopSound()
	// afterwards also silences it if the overlay ended before that frame.
	spec.frameEvents.push_back(sampleFrameEvent(13, kUnlockLoopSample, kUnlockLoopVolume, true));
	spec.frameEvents.push_back(stopSoundFrameEvent((int32)stopAt));
	sequence.actorReplacement(spec);
	if (sequence.canFinalize())
		_paletteCycleSuspended = false;
	sequence.stopSound();
}

} // namespace Velmora
