// The sequences of the machine-room cut-scene: the exterior under lightning
// and its storm return, the machine room, the monster table and two flashes.

#include "chapter3/scene3110.h"

#include "chunk_image.h"
#include "rooms/room_skeleton.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

// Each exterior loop pass stands for one 40 ms tick. The cloud, lightning and darkening clocks
// each add it and step once per whole period of their own.
const uint32 kTickMillis = 40;
const uint32 kCloudMillis = 125;
const uint8 kCloudImages = 8;
const uint8 kLightningImages = 5;
const uint8 kLightningRest = 4;
// Image 4 is the rest image, so the flicker starts and ends on it. The 42 steps are walked one per
// 60 ms from tick 20, and the last step is held once reached.
const uint8 kLightningStripFrames[] = {4, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3,
                                       0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 4};
const uint8 kLightningLastStep = ARRAYSIZE(kLightningStripFrames) - 1;
const uint32 kLightningStepMillis = 60;
const uint32 kDarkenMillis = 150;
const uint32 kExteriorPaletteBytes = 744;
enum ExteriorChunk : uint32 { kExteriorPicture = 0, kExteriorPalette = 1, kClouds = 2, kLightning = 3 };

const uint32 kFlashStepMillis = 75;
const uint32 kStormDarkenedTick = 820;
const uint32 kThunderTicks[] = {850, 880};
const uint32 kStormLastTick = 909;

const uint32 kMachineView = 104;
const uint32 kMachineSeed = 823144720;
const uint32 kMachineTickMillis = 10;
const uint32 kCurtainBand = 20;
const uint32 kCurtainMillis = 50;
struct MachineSprite {
	uint32 chunk;
	uint8 images;
};
// Chunk and image count of each machine-room sprite. Entry 5 (chunk 13, 10 images) is left out of
// the initial phase's frames, so its step counter never shows.
const MachineSprite kMachineSpriteStrips[Scene3110::kMachineSprites] = {{18, 9}, {16, 10}, {17, 10},
                                                                   {14, 31}, {15, 31}, {13, 10}};
const uint32 kCycleMillis = 300;
const uint8 kCycleFirst = 144, kCycleLast = 159;

// 47 steps: rising 0 to 3, bouncing between 1 and 3, then ending on 0.
const uint8 kBlackFlashFrames[] = {0, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3,
                                   2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 2, 3, 2, 1, 0};
const uint8 kCloseupFlashFrames[] = {0, 1, 2, 1, 0};

// A null frame table makes the step the image. Strip 6 (32 images) waits for frame 30 and then
// holds its last image, while strips 7 and 8 repeat 10 images from frame 0.
const Scene3110::SpriteTrack kMonsterTableElectricTracks[] = {
    {6, 32, nullptr, 32, 30, true}, {7, 10, nullptr, 10, 0, false}, {8, 10, nullptr, 10, 0, false}};
const Scene3110::SpriteTrack kMonsterTableFinalTracks[] = {
    {9, 32, nullptr, 32, 0, true}, {7, 10, nullptr, 10, 0, false}, {8, 10, nullptr, 10, 0, false}};
const Scene3110::SpriteTrack kBlackFlashTrack[] = {{26, 4, kBlackFlashFrames, 47, 30, false}};
const Scene3110::SpriteTrack kCloseupFlashTrack[] = {{29, 3, kCloseupFlashFrames, 5, 0, false}};

/** A sample on the accent player (looping or once) at frame `frame`. */
AnimationFrameEvent accentEvent(int32 frame, uint16 sample, uint8 volume, bool looping) {
	AnimationFrameEvent event = sampleFrameEvent(frame, sample, volume, looping);
	event.soundPlayer = 2;
	return event;
}

/** Adds `ms` to a clock and answers how many whole periods it holds now, keeping the rest. */
uint32 periods(uint32 &clock, uint32 ms, uint32 period) {
	// Example: clock 100, ms 40 and period 60 give 140, so 2 periods and clock 20. With ms 0 the
	// result is 0 unless the clock already holds a full period.
	clock += ms;
	const uint32 n = clock / period;
	clock %= period;
	return n;
}

/** A wandering image: bit 16 of a draw moves it down, else up, turning at the strip's ends. */
uint8 wander(uint8 image, bool down, uint8 images) {
	// The image bounces at the ends: with 10 images, 9 going up becomes 8 and 0 going down becomes
	// 1.
	if (down)
		return image == 0 ? 1 : image - 1;
	return image + 1 >= images ? images - 2 : image + 1;
}

} // namespace

void Scene3110::drawExterior(uint8 lightningImage, uint8 cloudImage) {
	showPicture();
	drawStrip(kLightning, kLightningImages, lightningImage);
	drawStrip(kClouds, kCloudImages, cloudImage);
}

// --- The exterior --------------------------------------------------------------------------------------

void Scene3110::runExteriorLightningSequence() {
	if (!loadSequence(kExteriorPicture, kExteriorPalette, kExteriorPaletteBytes, {kClouds, kLightning}))
		return;
	showPicture();
	// Every darkening step is computed from this unchanged copy, with a threshold that grows by
	// one per step.
	const Common::Array<byte> reference = _palette;
	uint8 cloud = 0;
	uint32 cloudClock = 0, tick = 0;
	bool lightning = false, darkening = false;
	uint32 lightningClock = 0, darkenClock = 0;
	uint8 lightningStep = 0, upper = 0, lower = 0;
	// -1 means no countdown. It is set to 30 when the darkening ends, and the sequence leaves when
	// it reaches 0, about 1.2 s later.
	int32 countdown = -1;
	drawExterior(kLightningRest, 0);
	presentFrame();
	for (;;) {
		if (countdown == 0) {
			_layerPlayer.stop();
			// Kept so the storm return can start from the darkened colours.
			_savedExteriorPalette = _palette;
			return;
		}
		if (stopping() || pollEvents(true))
			return;
		tick++;
		cloud = (uint8)((cloud + periods(cloudClock, kTickMillis, kCloudMillis)) % kCloudImages);
		if (tick == 20) {
			_layerPlayer.playSampleLooping(12, 25);
			lightning = true;
		}
		for (uint32 n = lightning ? periods(lightningClock, kTickMillis, kLightningStepMillis) : 0; n > 0; n--) {
			// Step 41 shows the rest image. Reaching it stops the looping sample begun at tick 20,
			// and the step stays there.
			if (lightningStep >= kLightningLastStep) {
				_layerPlayer.stop();
				lightning = false;
				break;
			}
			lightningStep++;
		}
		if (tick == 30)
			darkening = true;
		bool darkeningEnded = false;
		for (uint32 n = darkening ? periods(darkenClock, kTickMillis, kDarkenMillis) : 0; n > 0; n--) {
			// From tick 30, both ranges step every 150 ms. Entries 1 to 159 take thresholds 0 to
			// 10. On the twelfth period the darkening ends, by which time the upper range has had
			// thresholds 0 to 11.
			if (upper < 21)
				darkenExteriorPaletteRange(reference, 160, 255, upper++, true);
			if (lower > 10) {
				darkening = false;
				darkeningEnded = true;
				countdown = 30;
				break;
			}
			darkenExteriorPaletteRange(reference, 1, 159, lower++, false);
		}
		// Skipping the tick that set the countdown lets it run a full 30 ticks.
		if (countdown > 0 && !darkeningEnded)
			countdown--;
		drawExterior(kLightningStripFrames[lightningStep], cloud);
		presentFrame();
		if (delay(kTickMillis, true))
			return;
	}
}

void Scene3110::runExteriorStormReturnSequence() {
	if (!loadSequence(kExteriorPicture, kExteriorPalette, kExteriorPaletteBytes, {kClouds, kLightning}))
		return;
	showPicture();
	// bright is the undarkened exterior that each thunder flash shows. Darkening resumes from the
	// saved palette only when the lightning sequence left one of full size.
	const Common::Array<byte> bright = _palette;
	if (_savedExteriorPalette.size() == kPresentationPaletteBytes)
		_palette = _savedExteriorPalette;
	const Common::Array<byte> reference = _palette;
	Common::Array<byte> dark = _palette;
	uint8 cloud = 0, upper = 0, lower = 0, flashStep = 0;
	// darkenClock starts at one full period, so the first tick already darkens.
	uint32 cloudClock = 0, tick = 0, darkenClock = kDarkenMillis, flashClock = 0;
	bool darkening = true, flashing = false;
	drawExterior(kLightningRest, 0);
	presentFrame();
	for (;;) {
		if (stopping() || pollEvents(true))
			return;
		tick++;
		cloud = (uint8)((cloud + periods(cloudClock, kTickMillis, kCloudMillis)) % kCloudImages);
		for (uint32 n = darkening ? periods(darkenClock, kTickMillis, kDarkenMillis) : 0; n > 0; n--) {
			if (upper < 11)
				darkenExteriorPaletteRange(reference, 160, 255, upper++, true);
			// Six lower steps (thresholds 0 to 5). On the seventh period the tick jumps to 820, so
			// the thunder at 850 and 880 follows 30 and 60 ticks later, and the sequence ends
			// after tick 909.
			if (lower > 5) {
				darkening = false;
				tick = kStormDarkenedTick;
				break;
			}
			darkenExteriorPaletteRange(reference, 1, 159, lower++, false);
		}
		// In 75 ms steps: step 1 shows dark, step 2 bright again, and step 3 dark, which ends the
		// flash.
		for (uint32 n = flashing ? periods(flashClock, kTickMillis, kFlashStepMillis) : 0; n > 0 && flashing; n--) {
			flashStep++;
			_palette = flashStep == 2 ? bright : dark;
			flashing = flashStep < 3;
		}
		for (uint32 thunder : kThunderTicks) {
			if (tick != thunder)
				continue;
			_accentPlayer.playSample(13, 100, false);
			// The darkened palette is captured so the flash falls back to it.
			dark = _palette;
			_palette = bright;
			flashing = true;
			flashStep = 0;
			flashClock = 0;
		}
		drawExterior(kLightningRest, cloud);
		presentFrame();
		if (delay(kTickMillis, true) || tick > kStormLastTick)
			return;
	}
}

// --- The machine room -----------------------------------------------------------------------------------

void Scene3110::composeMachineRoomFrame(const MachineRoomState &state, bool withSprite5) {
	const uint32 count = withSprite5 ? kMachineSprites : kMachineSprites - 1;
	Graphics::Surface &scene = _sceneBuffer.surface.rawSurface();
	// All backgrounds are restored before any strip is drawn, so restoring one sprite's area
	// cannot wipe another sprite already drawn over it.
	for (uint32 i = 0; i < count; i++)
		restoreSpriteBackground(_chunkCache[kMachineSpriteStrips[i].chunk], 0, 0, kMachineSpriteStrips[i].images,
		                        state.spriteFrames[i], _pictureBuffer.surface.rawSurface(), scene, 0);
	for (uint32 i = 0; i < count; i++)
		drawStrip(kMachineSpriteStrips[i].chunk, kMachineSpriteStrips[i].images, state.spriteFrames[i]);
}

void Scene3110::advanceMachineRoom(MachineRoomState &state, uint32 ms) {
	// Every 300 ms, entries 144 to 159 rotate by one: 159's colour moves to 144 and each other
	// entry moves up one. Nothing rotates unless the palette holds 256 colours.
	for (uint32 n = periods(state.cycleTimer, ms, kCycleMillis); n > 0 && _palette.size() >= 768; n--) {
		byte last[3];
		memcpy(last, &_palette[kCycleLast * 3], 3);
		memmove(&_palette[(kCycleFirst + 1) * 3], &_palette[kCycleFirst * 3], (kCycleLast - kCycleFirst) * 3);
		memcpy(&_palette[kCycleFirst * 3], last, 3);
	}
	for (uint32 n = periods(state.pulseTimer, ms, kMachineTickMillis); n > 0; n--)
		processMemoryPalettePulseStep();
	uint8 *frames = state.spriteFrames;
	for (uint32 n = periods(state.spriteTimers[0], ms, 60); n > 0; n--)
		frames[1] = wander(frames[1], (nextRandom() >> 16) & 1, kMachineSpriteStrips[1].images);
	for (uint32 n = periods(state.spriteTimers[1], ms, 75); n > 0; n--)
		frames[2] = wander(frames[2], (nextRandom() >> 16) & 1, kMachineSpriteStrips[2].images);
	for (uint32 n = periods(state.spriteTimers[2], ms, 75); n > 0; n--)
		frames[3] = wander(frames[3], ((nextRandom() >> 16) & 32767) % 5 == 0, kMachineSpriteStrips[3].images);
	for (uint32 n = periods(state.spriteTimers[3], ms, 60); n > 0; n--)
		frames[4] = wander(frames[4], ((nextRandom() >> 16) & 3) == 0, kMachineSpriteStrips[4].images);
}

void Scene3110::runMachineRoomSequence() {
	if (!loadSequence(10, 11, kPresentationPaletteBytes, {12, 13, 14, 15, 16, 17, 18}))
		return;
	showPicture();
	_pulseActive = false;
	_pulseLevel = 0;
	// A fixed seed makes the sprites wander the same way each time the sequence plays.
	_randomState = kMachineSeed;
	_pulseBasePalette = _palette;
	MachineRoomState state;
	// The first frame is stored in the saved framebuffer and the screen is cleared. The curtain
	// then uncovers the frame in 20-pixel bands, insets 220 down to 0, making twelve bands 50 ms
	// apart.
	composeMachineRoomFrame(state, false);
	memcpy(_savedFramebuffer.data(), _sceneBuffer.data(), MIN(_savedFramebuffer.byteSize, _sceneBuffer.byteSize));
	_sceneBuffer.clear(0);
	presentFrame(0, kMachineView);
	for (int inset = 220; inset >= 0; inset -= kCurtainBand) {
		// Breaking out early still copies the whole frame back below. The phases then return at
		// once, since stopping() stays true.
		if (stopping())
			break;
		if (pollEvents(true))
			return;
		revealSavedFramebufferBand(inset, kCurtainBand, kMachineView);
		presentFrame(0, kMachineView);
		if (delay(kCurtainMillis, true))
			return;
	}
	memcpy(_sceneBuffer.data(), _savedFramebuffer.data(), MIN(_savedFramebuffer.byteSize, _sceneBuffer.byteSize));
	presentFrame(0, kMachineView);
	runMachineRoomInitialPhase(state);
	runMachineRoomFinalPhase(state);
}

void Scene3110::runMachineRoomInitialPhase(MachineRoomState &state) {
	// The first pass uses ms 0, so a frame shows before any clock moves. Later passes count 10 ms
	// each, however long delay really took.
	for (uint32 ms = 0;; ms = kMachineTickMillis) {
		if (state.spriteFrames[5] > 9 || stopping() || pollEvents(true))
			return;
		advanceMachineRoom(state, ms);
		// Sprite 5's image counts 100 ms periods. At 10 the phase ends, about one second in.
		for (uint32 n = periods(state.spriteTimers[4], ms, 100); n > 0; n--)
			if (state.spriteFrames[5] < 10)
				state.spriteFrames[5]++;
		composeMachineRoomFrame(state, false);
		presentFrame(0, kMachineView);
		if (delay(kMachineTickMillis, true))
			return;
	}
}

void Scene3110::runMachineRoomFinalPhase(MachineRoomState &state) {
	// Sprite 5 is now drawn from image 0 and cycles its 10 images every 100 ms.
	state.spriteFrames[5] = 0;
	state.spriteTimers[4] = 0;
	state.stepTimer = 0;
	state.finalSteps = 0;
	composeMachineRoomFrame(state, true);
	presentFrame(0, kMachineView);
	for (uint32 ms = 0;; ms = kMachineTickMillis) {
		// 100 steps of 40 ms: about 4 s, or 400 ticks.
		if (state.finalSteps > 99 || stopping() || pollEvents(true))
			return;
		advanceMachineRoom(state, ms);
		for (uint32 n = periods(state.spriteTimers[4], ms, 100); n > 0; n--)
			state.spriteFrames[5] = (uint8)((state.spriteFrames[5] + 1) % kMachineSpriteStrips[5].images);
		state.finalSteps += periods(state.stepTimer, ms, 40);
		composeMachineRoomFrame(state, true);
		presentFrame(0, kMachineView);
		if (delay(kMachineTickMillis, true))
			return;
	}
}

// --- The monster table and the flashes ------------------------------------------------------------------

void Scene3110::runMonsterTableElectricSequence() {
	if (!loadSequence(4, 5, kPresentationPaletteBytes, {6, 7, 8}))
		return;
	showPicture();
	Common::Array<AnimationFrameEvent> events;
	events.push_back(accentEvent(30, 21, 75, true));
	events.push_back(accentEvent(68, 30, 100, false));
	// 86 frames at 75 ms. The looping sample 21 starts with strip 6 at frame 30 and is still
	// playing when the sequence ends.
	playSpriteSequence(kMonsterTableElectricTracks, ARRAYSIZE(kMonsterTableElectricTracks), events, 86);
}

void Scene3110::runMonsterTableFinalSequence() {
	if (loadSequence(4, 5, kPresentationPaletteBytes, {9, 7, 8})) {
		showPicture();
		Common::Array<AnimationFrameEvent> events;
		events.push_back(accentEvent(0, 21, 75, true));
		playSpriteSequence(kMonsterTableFinalTracks, ARRAYSIZE(kMonsterTableFinalTracks), events, 90);
	}
	// Outside the test, so the looping sample stops even when this sequence's data cannot be
	// loaded.
	_accentPlayer.stop();
}

void Scene3110::runBlackFlashSequence() {
	if (!loadPalette(25, kPresentationPaletteBytes) || !cacheChunks({26}))
		return;
	// No picture is loaded: both buffers are cleared to black, and the flash strip is drawn over
	// that.
	_pictureBuffer.clear(0);
	_sceneBuffer.clear(0);
	Common::Array<AnimationFrameEvent> events;
	events.push_back(accentEvent(30, 13, 100, false));
	events.push_back(accentEvent(80, 13, 100, false));
	// Thunder at frames 30 and 80 of 110. The track also starts moving at frame 30.
	playSpriteSequence(kBlackFlashTrack, ARRAYSIZE(kBlackFlashTrack), events, 110);
}

void Scene3110::runCloseupFlashSequence() {
	if (!loadSequence(27, 28, kPresentationPaletteBytes, {29}))
		return;
	showPicture();
	Common::Array<AnimationFrameEvent> events;
	events.push_back(accentEvent(30, 13, 100, false));
	events.push_back(accentEvent(50, 13, 100, false));
	// The five-step table repeats from frame 0 across all 80 frames, which take 6 s.
	playSpriteSequence(kCloseupFlashTrack, ARRAYSIZE(kCloseupFlashTrack), events, 80);
}

} // namespace Velmora
