/*
 * Runs room 5090 at the lagoon. The preview darkens the first 176 palette colours and resets two
 * palette cycles. Each gameplay tick keeps the water loop and cart rumble going and advances both
 * cycles: a one-colour rotation of colours 112 to 127 every 300 ms, and a shift of colours 128 to
 * 143 every 500 ms whose direction sometimes flips at random. Entry plays a 12-frame cart arrival
 * with its own wait loop that keeps ticking the room. The actions ride the cart back to the hub,
 * speak, or fill the container with water.
 */
#include "chapter5/scene5090.h"

#include "backend/system.h"

#include "chapter5/chapter5_state.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint16 kRoom = 5090;

const uint32 kCartChunk = 5;
const uint32 kArrivalClipFrames = 12;
const uint32 kDepartureImages = 19;
const uint32 kFillChunk = 7;
const uint32 kFillImages = 9;
const uint32 kClipFrameMillis = 75;
const uint32 kWaitSliceMillis = 10;

const uint16 kFlagArrivalRemark = 360;
const uint8 kItemContainer = 26;
const uint8 kItemWater = 82;

const int kCartX = 84, kCartY = 104;
const int kStandX = 181, kStandY = 118;
const int kMinTargetX = 181, kMaxTargetX = 439;
const uint8 kShoreRegion = 1;
const uint8 kWaterRegion = 2;

const uint16 kStopSample = 22;
const uint16 kDepartureSample = 21;
const uint8 kFullVolume = 100;
const uint8 kWaterChannel = 0;
const uint16 kWaterSample = 28;
const uint8 kWaterVolume = 10;

// 176 colours times 3 bytes.
const uint32 kDarkenedBytes = 528; ///< colours 0 to 175
const uint8 kDarkening = 8;
const uint32 kBandFirst = 112;
const uint32 kBandColours = 16;
const uint32 kBandPeriod = 300;
const uint32 kLagoonFirst = 128;
const uint32 kLagoonPeriod = 500;
const uint8 kLagoonFirstPhase = 128, kLagoonLastPhase = 143;
const uint32 kReverseChance = 49;

/** Bending to the water and up again; the first entry is not shown. */
const uint8 kFillFrames[49] = {8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

} // namespace

Scene5090::Scene5090(VelmoraEngine *engine)
    : MineStation(engine, kRoom), _bandCycleElapsedMs(0), _bandCyclePeriodMs(kBandPeriod), _lagoonCycleElapsedMs(0),
      _lagoonCyclePeriodMs(kLagoonPeriod), _lagoonPhase(0), _lagoonReversed(false) {}

AmbientAudioProfile Scene5090::ambientAudioProfile() const {
	AmbientAudioProfile profile = createMineAmbientAudioProfile(11, 5, 50);
	profile.periodMs = kAmbientPeriodMs;
	profile.soundMode = AmbientAudioProfile::kLoopingSound;
	profile.loopingSample = kWaterSample;
	profile.soundVolume = kWaterVolume;
	profile.firstRandomSample = profile.randomSampleCount = profile.randomSampleChance = 0;
	profile.sampleVolumes = nullptr;
	profile.sampleVolumeCount = 0;
	return profile;
}

void Scene5090::initializeCustomPreviewState() {
	initializeDefaultPreviewState();
	Common::Array<byte> &loaded = _surfaces.loadedPalette;
	Common::Array<byte> &working = _surfaces.workingPalette;
	// Limited to the shorter palette, and to at most 528 bytes.
	const uint32 n = MIN<uint32>(MIN(loaded.size(), working.size()), kDarkenedBytes);
	for (uint32 i = 0; i < n; i++)
		working[i] = loaded[i] = loaded[i] <= kDarkening ? 0 : (byte)(loaded[i] - kDarkening);
	invalidatePresentationPalette();
	_bandCyclePeriodMs = kBandPeriod;
	_lagoonCyclePeriodMs = kLagoonPeriod;
	_bandCycleElapsedMs = _lagoonCycleElapsedMs = 0;
	_lagoonPhase = 0;
	_lagoonReversed = false;
	_mineCartRumbleActive = false;
	setActiveActorPose(kStandX, kStandY, 2, 0);
}

bool Scene5090::applyCustomSceneStateToHotspotsAndPatches(uint8 code) {
	if (!beginRoomStateRebuild(*this))
		return true;
	Common::Array<byte> &walkable = _surfaces.walkableMask;
	const Common::Array<byte> &regions = _surfaces.regionTable;
	for (uint32 i = 0; i < walkable.size(); i++) {
		const uint8 region = i < regions.size() ? regions[i] : 0;
		// The shore region is made unwalkable; every other region keeps its id.
		walkable[i] = region == kShoreRegion ? 0 : region;
	}
	_hotspotTable.load(_surfaces.workingPaletteMask, _resources.metadata, _textStore.stageSmallRows());
	return true;
}

void Scene5090::advanceCustomGameplayLoop(uint32 elapsedMs) {
	ensureAmbientSoundCuePlaying(kWaterChannel, kWaterSample, kWaterVolume);
	keepCartRumbling();
	advancePaletteAnimations(elapsedMs);
}

void Scene5090::advancePaletteAnimations(uint32 elapsedMs) {
	RoomIntervalTimer band{_bandCycleElapsedMs, _bandCyclePeriodMs};
	// advance returns the number of whole periods passed. Each one moves the band's last colour,
	// bytes 45 to 47, to the front and shifts the other 15 up. A palette that is too short still
	// uses up the steps.
	for (uint32 steps = band.advance(elapsedMs); steps > 0; steps--) {
		Common::Array<byte> &palette = _surfaces.workingPalette;
		if (palette.size() < 3 * (kBandFirst + kBandColours))
			continue;
		byte *band16 = &palette[3 * kBandFirst];
		byte last[3] = {band16[45], band16[46], band16[47]};
		memmove(band16 + 3, band16, 45);
		memcpy(band16, last, 3);
		invalidatePresentationPalette();
	}
	// The remaining time is stored back so the next tick continues from it.
	_bandCycleElapsedMs = band.elapsedMillis;
	RoomIntervalTimer lagoon{_lagoonCycleElapsedMs, _lagoonCyclePeriodMs};
	for (uint32 steps = lagoon.advance(elapsedMs); steps > 0; steps--)
		advanceLagoonPalette();
	_lagoonCycleElapsedMs = lagoon.elapsedMillis;
}

void Scene5090::advanceLagoonPalette() {
	const Common::Array<byte> &loaded = _surfaces.loadedPalette;
	Common::Array<byte> &working = _surfaces.workingPalette;
	const uint32 needed = 3 * (kLagoonFirst + kBandColours);
	if (loaded.size() < needed || working.size() < needed)
		return;
	// Phase 0 means not started yet; it is set to 129, so the first forward step gives 130.
	if (_lagoonPhase == 0)
		_lagoonPhase = kLagoonFirstPhase + 1;
	// A 1-in-50 chance, 0 to 49, on each step to reverse direction.
	if (_random.getRandomNumber(kReverseChance) == 0)
		_lagoonReversed = !_lagoonReversed;
	// Forward wraps 143 to 128; reverse wraps 128 to 143.
	if (!_lagoonReversed)
		_lagoonPhase = _lagoonPhase >= kLagoonLastPhase ? kLagoonFirstPhase : _lagoonPhase + 1;
	else
		_lagoonPhase = _lagoonPhase <= kLagoonFirstPhase ? kLagoonLastPhase : _lagoonPhase - 1;
	// Working colour i takes loaded colour (i + k) % 16. With k = 2, colour 128 shows 130 and
	// colour 143 shows 129.
	const uint32 k = _lagoonPhase - kLagoonFirstPhase;
	for (uint32 i = 0; i < kBandColours; i++)
		memcpy(&working[3 * (kLagoonFirst + i)], &loaded[3 * (kLagoonFirst + (i + k) % kBandColours)], 3);
	invalidatePresentationPalette();
}

void Scene5090::runCustomEntrySequence() {
	setActiveActorPose(kCartX, kCartY, 2, 0);
	runEntryClip();
	if (roomInterrupted(*this))
		return;
	walkActiveActorTo(kStandX, kStandY, 2, 0, false);
	sayArrivalRemarkOnce(kFlagArrivalRemark);
}

void Scene5090::runEntryClip() {
	copyBaseFramebufferToSceneFramebuffer();
	// A true result from the fade, or a missing cart chunk, ends the clip before anything is
	// played.
	if (fadePaletteFromBlack() || !_resources.chunkTable.isValidChunk(kCartChunk))
		return;
	ensureAmbientSoundCuePlaying(kWaterChannel, kWaterSample, kWaterVolume);
	playRoomSample(*this, kStopSample, kFullVolume);
	drawClipFrameDelta(kCartChunk, kArrivalClipFrames, 0);
	presentFrame(nullptr, nullptr, true);
	// Frame 0 is already shown; frames 1 to 11 each follow a 75 ms wait.
	for (uint8 frame = 1; frame < kArrivalClipFrames && !roomInterrupted(*this); frame++) {
		if (waitEntryClipFrameMillis(kClipFrameMillis))
			return;
		drawClipFrameDelta(kCartChunk, kArrivalClipFrames, frame);
		presentFrame(nullptr, nullptr, true);
	}
}

// Waits in slices of at most 10 ms (75 ms is seven of 10 and one of 5). Each slice runs the
// gameplay loop, so the water and palettes keep moving. Returns true when pollEvents reports true
// or the room is interrupted.
bool Scene5090::waitEntryClipFrameMillis(uint32 ms) {
	while (ms > 0 && !roomInterrupted(*this)) {
		if (pollEvents(false))
			return true;
		const uint32 slice = MIN(ms, kWaitSliceMillis);
		g_system->delayMillis(slice);
		advanceGameplayLoop(slice);
		presentFrame(nullptr, nullptr, true);
		ms -= slice;
	}
	return roomInterrupted(*this);
}

bool Scene5090::dispatchCustomSceneAction(uint16 actionId) {
	switch (actionId) {
	case 301:
		runReturnToMineSwitches();
		return true;
	case 302:
	case 303:
		beginSecondarySpeechLine(actionId - 301, 0);
		return true;
	case 304:
		runFillWaterContainer();
		return true;
	case 305:
		beginSecondarySpeechLine(4, 0);
		return true;
	default:
		return false;
	}
}

void Scene5090::runReturnToMineSwitches() {
	walkActiveActorTo(kCartX, kCartY, 255, 0, false);
	// The rumble runs only for the 19-image departure clip. The room switches to the hub unless
	// the clip was interrupted.
	_mineCartRumbleActive = true;
	playRoomSample(*this, kDepartureSample, kFullVolume);
	ActionOverlaySpec spec(kCartChunk, kDepartureImages, nullptr, 0, kClipFrameMillis);
	spec.skipsFinalRedraw = false;
	runActorReplacement(spec);
	_mineCartRumbleActive = false;
	if (!roomInterrupted(*this))
		setRoomState(*this, Chapter5::kStateHubReturn);
}

void Scene5090::runFillWaterContainer() {
	beginSecondarySpeechLine(3, 0);
	ActionOverlaySpec spec(kFillChunk, kFillImages, kFillFrames, sizeof(kFillFrames), kClipFrameMillis);
	// Starts at index 1, so the unshown first entry is skipped.
	spec.startFrame = 1;
	spec.skipsFinalRedraw = false;
	runActorReplacement(spec);
	if (roomInterrupted(*this))
		return;
	// The container is swapped for water only when the clip ran to the end.
	removeInventoryItem(kItemContainer);
	addInventoryItem(kItemWater);
	playPickupSound();
}

bool Scene5090::adjustCustomWalkTargetToFloorMask(int &x, int &y) const {
	// Targets are kept between x 181 and 439, then snapped to the floor column.
	x = CLIP(x, kMinTargetX, kMaxTargetX);
	scanStationFloorColumn(*this, x, y);
	return walkableMaskAt(x, y) != 0;
}

bool Scene5090::customizeRouteFinal(uint8 currentRegion, uint8 targetRegion, const ActorPathBuildState &state,
                                    int targetX, int targetY, int &requestedFacing, bool &restoreStepDeltas) {
	// An unmarked target uses the actor's own region. Only a route from the shore to the water
	// gets facing 4; step deltas are left as they are.
	uint8 routeTargetRegion = paletteRegionAt(targetX, targetY);
	if (routeTargetRegion == 0)
		routeTargetRegion = _activeActorRegion;
	if (currentRegion != kShoreRegion || routeTargetRegion != kWaterRegion)
		return false;
	requestedFacing = 4;
	return true;
}

} // namespace Velmora
