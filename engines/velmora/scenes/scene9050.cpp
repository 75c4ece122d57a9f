/*
 * Plays the fourth intro stage as a fixed script. It opens with a composed animation from
 * RESOURCE.I06: a background scrolled by byte offset, a pose strip, a position strip and block
 * lists. Five independent timers drive it against a position counter, with random idle poses,
 * drift and jitter and music cues tied to a gesture. The script then mixes seven clip segments
 * from RESOURCE.I05, each followed by sprite reveals and holds, with blinks from RESOURCE.I08, two
 * I06 interludes and the closing RESOURCE.I07 animation. Each picture is staged in
 * _savedFramebuffer and opened or closed with a curtain, and the ambience sample is restarted
 * every frame so it loops.
 */
#include "scenes/scene9050.h"

#include "common/debug.h"
#include "common/textconsole.h"

#include "chunk_archive.h"
#include "chunk_image.h"
#include "debug_channels.h"
#include "delta_clip.h"
#include "velmora.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kOpeningArchive = "RESOURCE.I06";
const char *const kSegmentArchive = "RESOURCE.I05";
const char *const kBlinkArchive = "RESOURCE.I08";
const char *const kFinalArchive = "RESOURCE.I07";
const char *const kSoundBank = "RESOURCE.S09";

const uint8 kCurtain = 20;
// Marks "no cue" in _musicCue and "no sample" in _loopSample.
const uint8 kNone = 255;
const uint8 kVolume = 100;
const uint8 kOpeningAmbienceVolume = 10;
const uint8 kClipAmbience = 18;
const uint8 kOpeningAmbience = 19;
const uint8 kFinalFirstSample = 23;
const uint8 kFinalLastSample = 24;
const uint8 kGestureCue = 11;
const uint8 kHoldCue = 12;
const uint32 kFrameMillis = 10;

// A valid chunk 35 marks the layout with six chunks per segment; the five-chunk layout ends at
// chunk 34.
const uint32 kSixChunkProbe = 35;
// In the six-chunk layout the seventh segment has only chunks 36..39, one short of a full segment.
const uint32 kLastSegmentChunk = 39;
const uint8 kSegmentCount = 7;
const uint16 kInterClipFrames = 10;
const uint16 kBlinkFrames = 2;
const uint16 kFinalFrames = 21;
const uint16 kOpeningStripFrames = 31;

// Hide frames 0..10 show strip frames 9 down to 0; index 10 only erases, since no sprite is drawn
// there.
const uint8 kHideFrames[11] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0};
// Final frames 1..7 show strip frames 0..6, frame 6 holds through animation frame 13, and frames
// 14..27 show strip frames 7..20.
const uint8 kFinalFrameMap[28] = {0, 0, 1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 6, 6,
                                  7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Each cue is compared with _position; row 1 is used for the first edition.
const uint16 kPositionCues[2][7] = {{383, 128, 511, 639, 16, 160, 192}, {191, 64, 255, 319, 8, 80, 96}};
// Positions from here on lie past kPositionFrameRuns (index 320 and up), so the position frame
// keeps its last value.
const uint32 kPositionLimit = 640;
const uint16 kStartScroll = 192;
const uint8 kStartPositionFrame = 15;
// _flashStep counts 0..119 in 50 ms ticks, and steps 0..23 brighten, so a flash lasts 1.2 s of
// every 6 s. Starting at 24 delays the first flash by 96 ticks (4.8 s).
const uint8 kFlashStart = 24;
const uint8 kFlashLast = 119;
// The final 0 restores the base colours on step 23, because steps 24 onward change nothing.
const uint8 kFlashOffsets[24] = {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 6, 5, 4, 3, 2, 1, 0};
// Bytes 3..443 are palette entries 1..147; no other entry flashes.
const uint32 kFlashFirstByte = 3;
const uint32 kFlashEndByte = 444;
const uint8 kIdlePose = 10;
// Index 0 is the start pose. Phase 2 shows entries 1..4, and the return tables walk back to pose
// 0.
const uint8 kOpeningGesturePoses[5] = {0, 23, 24, 25, 26};
const uint8 kOpeningReturnPoses[4] = {25, 24, 23, 0};
const uint8 kInterludeGesturePoses[5] = {0, 15, 16, 17, 18};
const uint8 kInterludeReturnPoses[4] = {17, 16, 15, 0};
const uint8 kGestureSteps = 4;
const uint8 kOpeningHoldSteps = 24;
const uint8 kInterludeHoldSteps = 16;
// The drift offset, 0..4, is added to the pose to pick the pose strip frame.
const uint8 kDriftFrames = 5;

// Timer periods in ms; for example, the position advances once per 60 ms scroll tick.
const uint32 kScrollPeriod = 60;
const uint32 kPosePeriod = 75;
const uint32 kPositionFramePeriod = 75;
const uint32 kDriftPeriod = 100;
const uint32 kFlashPeriod = 50;

/** Runs of the position strip: indexes first..last count from `from` by `step`. */
struct FrameRun {
	uint16 first, last;
	uint8 from;
	int8 step;
};
// Position 170 is index 85, in run {80, 87, 16, 1}, giving 16 + 5 = 21; position 200 is index 100,
// in {96, 103, 22, -1}, giving 18.
const FrameRun kPositionFrameRuns[] = {
    {0, 79, 15, 0},     {80, 87, 16, 1},    {88, 95, 23, 0},    {96, 103, 22, -1},  {104, 127, 15, 0},
    {128, 142, 14, -1}, {143, 161, 0, 0},   {162, 176, 1, 1},   {177, 193, 15, 0},  {194, 208, 16, 1},
    {209, 225, 30, 0},  {226, 240, 29, -1}, {241, 273, 15, 0},  {274, 281, 14, -1}, {282, 289, 7, 0},
    {290, 297, 8, 1},   {298, 319, 15, 0}};

} // namespace

// Both sound banks read RESOURCE.S09: _loopBank plays the looped ambience and _effectBank the
// one-shot final samples.
Scene9050::Scene9050(VelmoraEngine *engine)
    : PresentationScene(engine, "Stage 9050", kPresentationBufferBytes, kPresentationBufferBytes),
      _random("velmora_scene9050"), _clipChunkSize(0), _clipFrameCount(0), _scrollTimer(0), _poseTimer(0),
      _positionFrameTimer(0), _driftTimer(0), _flashTimer(0), _position(0), _scroll(kStartScroll),
      _drawnScroll(kStartScroll), _pose(0), _gesturePhase(0), _gestureStep(0), _positionFrame(kStartPositionFrame),
      _drawnPositionFrame(kStartPositionFrame), _jitter(0), _previousJitter(0), _drift(0), _driftStepsLeft(0),
      _driftDirection(1), _flashStep(kFlashStart), _musicCue(kNone), _loopSample(kNone), _chunksPerSegment(6),
      _animationMode(BlockingAnimationMode::None), _animationFrame(0), _animationSlot(0), _overlayVisible(false),
      _backgroundDirty(false), _poseDirty(false), _positionFrameDirty(false), _jitterDirty(false),
      _paletteDirty(false), _animationDone(false) {
	_loopBank.setArchive(kSoundBank);
	_effectBank.setArchive(kSoundBank);
	_basePalette.resize(kPresentationPaletteBytes, 0);
	_picture.resize(kPresentationBufferBytes);
}

Scene9050::~Scene9050() {}

void Scene9050::stopAudio() {
	_music.stop();
	_loopBank.stop();
	_loopSample = kNone;
	_effectBank.stop();
}

// Called every frame: a new sample stops the old one, and a sample that has finished is started
// again, which makes the ambience loop.
void Scene9050::keepSampleRunning(uint8 sample, uint8 volume) {
	if (_loopSample != sample) {
		_loopBank.stop();
		_loopSample = sample;
	}
	if (!_loopBank.isPlaying())
		_loopBank.playSample(sample, volume, false);
}

// Stops the loop until the next keepSampleRunning call starts one.
void Scene9050::forgetLoopSample() {
	_loopBank.stop();
	_loopSample = kNone;
}

// A step key ends the wait early and is then consumed, so it does not also skip the animation that
// follows.
void Scene9050::ambientPause(uint32 totalMillis) {
	TimedPresentationLoop loop(*this, totalMillis, kFrameMillis, true);
	while (loop.beginFrame()) {
		keepSampleRunning(kClipAmbience, kVolume);
		loop.finishFrame();
	}
	consumeStepAdvanceRequest();
}

// Shows black, puts the picture in _savedFramebuffer and clears the scene buffer. It then installs
// the base palette without presenting, so the picture stays off screen until the caller's curtain
// reveal.
void Scene9050::stagePicture() {
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	memcpy(_savedFramebuffer.data(), _picture.data(), std::min(_savedFramebuffer.byteSize, _picture.byteSize));
	_sceneBuffer.clear(0);
	presentFrame();
	_palette = _basePalette;
}

// ---------------------------------------------------------------------------
// The script

bool Scene9050::play() {
	// Only load failures return false, here or in any later script step; stop and leave requests
	// end the script with true.
	if (!loadResourceI06Assets())
		return false;
	initializeResourceI06AnimatedPresentation();
	// The closing curtain runs only when the reveal was not interrupted and the loop did not ask
	// for the scene to end.
	if (!revealSavedFramebufferWithCurtain(kCurtain) && !runResourceI06AnimationLoop(false, false))
		clearSceneFramebufferWithCurtain(kCurtain);

	enum StepKind { kClip, kSprites, kHold, kBlink, kInterlude, kFinal };
	struct Step {
		StepKind kind;
		uint8 segment;
		uint8 frames;
		bool flag; // clip: closing curtain first; interlude: with gesture
	};
	// Segment 7, whose six-chunk form stops at slot 3, is followed by no sprite steps, only the
	// final animation.
	static const Step kScript[] = {
	    {kClip, 1, 144, false}, {kSprites, 0, 0, false}, {kHold, 0, 0, false},     {kBlink, 0, 0, false},
	    {kClip, 2, 34, false},  {kSprites, 0, 0, false}, {kHold, 0, 0, false},     {kClip, 3, 63, true},
	    {kSprites, 0, 0, false}, {kHold, 0, 0, false},   {kInterlude, 0, 0, false}, {kClip, 4, 129, false},
	    {kSprites, 0, 0, false}, {kHold, 0, 0, false},   {kBlink, 0, 0, false},     {kClip, 5, 15, false},
	    {kSprites, 0, 0, false}, {kHold, 0, 0, false},   {kInterlude, 0, 0, true},  {kClip, 6, 41, false},
	    {kSprites, 0, 0, false}, {kHold, 0, 0, false},   {kClip, 7, 75, true},      {kFinal, 0, 0, false}};

	// result turns false only when a load fails; a stop or leave request leaves it true and ends
	// the loop through alive().
	bool result = true;
	for (const Step &step : kScript) {
		if (!alive())
			break;
		switch (step.kind) {
		case kClip:
			// The opening's ambience is stopped before loading, so it does not run on through the
			// clip's load and curtain.
			if (_loopSample == kOpeningAmbience)
				forgetLoopSample();
			result = loadResourceI05ClipSegment(step.segment);
			if (result)
				runResourceI05Clip(step.segment, step.frames, step.flag);
			break;
		case kSprites:
			runStage9050InterClipSpriteReveal();
			break;
		case kHold:
			// Five seconds of ambience, then hide frames 0..10 at 60 ms each.
			ambientPause(5000);
			if (alive())
				playBlockingAnimation(BlockingAnimationMode::InterClipSpriteHide, 0, 10, 60, 0, false);
			break;
		case kBlink:
			forgetLoopSample();
			result = loadResourceI08BlinkAssets();
			if (result)
				runResourceI08BlinkSequence();
			break;
		case kInterlude:
			result = loadResourceI06Assets();
			if (!result)
				break;
			forgetLoopSample();
			// The interlude closes the current picture, rebuilds the I06 composition from the
			// interlude start cue and opens it again; step.flag decides whether the gesture plays.
			if (!clearSceneFramebufferWithCurtain(kCurtain) && alive()) {
				initializeResourceI06Interlude();
				if (!revealSavedFramebufferWithCurtain(kCurtain) && !runResourceI06AnimationLoop(true, step.flag))
					clearSceneFramebufferWithCurtain(kCurtain);
			}
			break;
		case kFinal:
			result = runResourceI07FinalAnimation();
			break;
		}
		if (!result)
			break;
	}
	// Gameplay state 9120 is set only when every step ran and no stop or leave request arrived.
	if (result && alive())
		_engine->gameplayState().gameplayState = 9120;

	// Every exit silences all audio and presents a black palette.
	stopAudio();
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	return result;
}

// ---------------------------------------------------------------------------
// Segments, blink and final animation

bool Scene9050::loadResourceI05ClipSegment(uint8 segment) {
	// Segment n (1..7) starts at chunk (n − 1) × segment size. Chunk 0 is the picture and chunk 1
	// its palette, and chunks 2..lastK go to arena slots of the same number: slot 2 starts with a
	// sprite palette, slot 3 is the clip, and slots 4 and 5 are sprite strips. Six-chunk segment 3
	// uses chunks 12..17, and six-chunk segment 7 uses 36..39.
	if (segment == 0) {
		warning("Invalid %s Stage 9050 segment 0", kSegmentArchive);
		return false;
	}
	if (!openArchive(kSegmentArchive))
		return false;
	_chunksPerSegment = _resources.chunkTable.isValidChunk(kSixChunkProbe) ? 6 : 5;
	const uint32 first = (uint32)_chunksPerSegment * (segment - 1);
	const uint32 lastK = (_chunksPerSegment == 6 && segment >= kSegmentCount) ? 3 : _chunksPerSegment - 1u;
	if (first + lastK > kLastSegmentChunk) {
		warning("%s Stage 9050 segment %u exceeds the archive chunk table", kSegmentArchive, segment);
		return false;
	}
	if (!_resources.validateChunkRange(kSegmentArchive, _sceneName, first, first + lastK))
		return false;
	if (!loadFixedChunk(first, _picture, kPresentationBufferBytes) ||
	    !loadFixedChunk(first + 1, _basePalette, kPresentationPaletteBytes))
		return false;
	_basePalette.resize(kPresentationPaletteBytes, 0);
	// The arena is sized to exactly the chunks loaded into slots.
	_resources.allocateArena(_resources.totalChunkSize(first + 2, first + lastK));
	for (uint32 k = 2; k <= lastK; k++) {
		if (!_resources.loadArenaChunk(_sceneName, first + k, k))
			return false;
	}
	// The clip's size is kept for drawSegmentClipFrame.
	_clipChunkSize = _resources.slotSize(3);
	return true;
}

// I07 and I08 share one layout: picture, palette, and one sprite strip in arena slot 2.
bool Scene9050::loadPictureAssets(const char *archive) {
	if (!openArchive(archive) || !_resources.validateChunkRange(archive, _sceneName, 0, 2))
		return false;
	if (!loadFixedChunk(0, _picture, kPresentationBufferBytes) ||
	    !loadFixedChunk(1, _basePalette, kPresentationPaletteBytes))
		return false;
	_basePalette.resize(kPresentationPaletteBytes, 0);
	_resources.allocateArena(_resources.totalChunkSize(2, 2));
	return _resources.loadArenaChunk(_sceneName, 2, 2);
}

bool Scene9050::loadResourceI08BlinkAssets() {
	return loadPictureAssets(kBlinkArchive);
}

bool Scene9050::loadResourceI07FinalAssets() {
	return loadPictureAssets(kFinalArchive);
}

// Stages and reveals the segment's picture, optionally after closing the previous one, waits three
// seconds with ambience, then plays frames 0..frameCount − 1 at 50 ms. An interrupted curtain or a
// stop request ends the clip at once.
void Scene9050::runResourceI05Clip(uint8 segment, uint8 frameCount, bool closeFirst) {
	debugC(1, kDebugEngine | kDebugResources, "Playing Stage 9050 %s segment %u to frame %u", kSegmentArchive,
	       segment, frameCount);
	if (closeFirst && clearSceneFramebufferWithCurtain(kCurtain))
		return;
	if (!alive())
		return;
	stagePicture();
	if (revealSavedFramebufferWithCurtain(kCurtain) || !alive())
		return;
	ambientPause(3000);
	if (alive() && frameCount != 0) {
		// Used by drawSegmentClipFrame for every frame of this clip.
		_clipFrameCount = frameCount;
		playBlockingAnimation(BlockingAnimationMode::SegmentClip, 0, frameCount - 1, 50, 0, false);
	}
}

// Slot 2 begins with a 768-byte palette, which becomes both the shown and the base palette when
// the arena holds it. Strip slot 4 is then revealed over frames 0..9 at 60 ms; in the six-chunk
// layout, strip slot 5 follows two seconds later.
void Scene9050::runStage9050InterClipSpriteReveal() {
	const uint64 paletteAt = _resources.slotOffset(2);
	if (paletteAt + kPresentationPaletteBytes <= _resources.arena.size()) {
		memcpy(_palette.data(), &_resources.arena[paletteAt], kPresentationPaletteBytes);
		memcpy(_basePalette.data(), &_resources.arena[paletteAt], kPresentationPaletteBytes);
		presentFrame();
	}
	playBlockingAnimation(BlockingAnimationMode::InterClipSpriteReveal, 0, 9, 60, 4, false);
	if (_chunksPerSegment > 5) {
		ambientPause(2000);
		if (alive())
			playBlockingAnimation(BlockingAnimationMode::InterClipSpriteReveal, 0, 9, 60, 5, false);
	}
}

// Always true, since only the caller's load step can fail. Strip frames alternate every 50 ms for
// 120 animation frames plus a hold on the last, six seconds in all; only a full or skipped run
// closes the curtain.
bool Scene9050::runResourceI08BlinkSequence() {
	if (clearSceneFramebufferWithCurtain(kCurtain) || !alive())
		return true;
	stagePicture();
	if (revealSavedFramebufferWithCurtain(kCurtain))
		return true;
	if (playBlockingAnimation(BlockingAnimationMode::Blink, 0, 119, 50, 0, true))
		clearSceneFramebufferWithCurtain(kCurtain);
	return true;
}

// False only when the I07 load fails. Frames 1..27 play at 75 ms each.
bool Scene9050::runResourceI07FinalAnimation() {
	if (!loadResourceI07FinalAssets())
		return false;
	if (clearSceneFramebufferWithCurtain(kCurtain) || !alive())
		return true;
	stagePicture();
	presentFrame();
	if (!revealSavedFramebufferWithCurtain(kCurtain))
		playBlockingAnimation(BlockingAnimationMode::FinalAnimation, 1, 27, 75, 0, false);
	return true;
}

// ---------------------------------------------------------------------------
// Blocking animations

bool Scene9050::playBlockingAnimation(BlockingAnimationMode mode, uint8 first, uint8 last, uint32 frameMillis,
                                      uint8 slot, bool holdLast) {
	// Shows frames first..last one by one, counting down when first > last, with frameMillis
	// between them. Running to the end returns true. An interrupted wait or
	// animationPlaybackShouldStop gives false on a stop or leave request; a step key instead shows
	// the last frame and returns true. _animationMode is set only during the call, for
	// presentAnimationFrame and waitForAnimationFrame.
	const int step = first <= last ? 1 : -1;
	_animationFrame = first;
	_animationMode = mode;
	_animationSlot = slot;
	bool ranOut = false;
	for (int frame = first;; frame += step) {
		if (animationPlaybackShouldStop())
			break;
		_animationFrame = (uint8)frame;
		presentAnimationFrame();
		if (animationPlaybackShouldStop())
			break;
		if (frame == last) {
			// With holdLast the last frame gets one more wait, and interrupting that wait counts
			// as a skip.
			ranOut = !holdLast || !waitForAnimationFrame(frameMillis, true);
			break;
		}
		if (waitForAnimationFrame(frameMillis, true))
			break;
	}
	// This scene never fast-forwards, so an interrupted wait is a stop or a step key.
	bool result = ranOut;
	if (!ranOut) {
		if (_stopRequested || hostWantsToLeave()) {
			result = false;
		} else {
			// Clip frames are decoded in sequence, so a skip still decodes every remaining frame
			// in order and presents only the result; sprite modes jump straight to the last frame.
			if (mode == BlockingAnimationMode::SegmentClip) {
				for (uint32 frame = _animationFrame + 1u; frame <= last; frame++)
					drawSegmentClipFrame((uint8)frame);
				presentFrame();
			} else {
				_animationFrame = last;
				presentAnimationFrame();
			}
			result = true;
		}
	}
	_animationMode = BlockingAnimationMode::None;
	return result;
}

void Scene9050::drawSegmentClipFrame(uint8 frame) {
	drawResourceDeltaClipFrame(_resources.arena, _resources.slotOffset(3), _clipChunkSize, _clipFrameCount, frame,
	                           _sceneBuffer.data(), _sceneBuffer.byteSize);
}

// The strip's area is restored from the staged picture before drawing, so the previous frame
// leaves nothing behind.
void Scene9050::restoreAndDrawStripFrame(uint8 slot, uint16 frameCount, uint16 frame) {
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	const uint32 offset = _resources.slotOffset(slot);
	restoreSpriteBackground(_resources.arena, offset, 0, frameCount, frame, _picture.surface.rawSurface(), target, 0);
	drawStripSpriteFrame(_resources.arena, offset, 0, frameCount, frame, target, 0);
}

void Scene9050::presentAnimationFrame() {
	const BlockingAnimationMode mode = _animationMode;
	// Every mode but the blink keeps the clip ambience looping; the blink runs after
	// forgetLoopSample and stays silent.
	if (mode != BlockingAnimationMode::None && mode != BlockingAnimationMode::Blink)
		keepSampleRunning(kClipAmbience, kVolume);
	switch (mode) {
	case BlockingAnimationMode::SegmentClip:
		drawSegmentClipFrame(_animationFrame);
		break;
	case BlockingAnimationMode::InterClipSpriteReveal:
		if (_animationSlot < SceneResources::kLocalSlotCount)
			restoreAndDrawStripFrame(_animationSlot, kInterClipFrames, _animationFrame);
		break;
	case BlockingAnimationMode::InterClipSpriteHide: {
		// The index is clamped to 10, the last kHideFrames entry.
		const uint8 m = kHideFrames[std::min<uint32>(_animationFrame, 10)];
		// Slot 5 is drawn only in the six-chunk layout.
		for (uint8 slot = 4; slot <= (_chunksPerSegment > 5 ? 5 : 4); slot++) {
			Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
			const uint32 offset = _resources.slotOffset(slot);
			restoreSpriteBackground(_resources.arena, offset, 0, kInterClipFrames, m, _picture.surface.rawSurface(),
			                        target, 0);
			// Frame 10 only restores the background, leaving both strips erased.
			if (_animationFrame <= 9)
				drawStripSpriteFrame(_resources.arena, offset, 0, kInterClipFrames, m, target, 0);
		}
		break;
	}
	case BlockingAnimationMode::Blink:
		// Even animation frames show strip frame 1, odd ones strip frame 0.
		restoreAndDrawStripFrame(2, kBlinkFrames, (_animationFrame & 1) ^ 1);
		break;
	case BlockingAnimationMode::FinalAnimation:
		// These one-shot samples go through _effectBank, so they never replace the loop sample.
		if (_animationFrame == 1)
			_effectBank.playSample(kFinalFirstSample, kVolume, false);
		else if (_animationFrame == 27)
			_effectBank.playSample(kFinalLastSample, kVolume, false);
		restoreAndDrawStripFrame(2, kFinalFrames, kFinalFrameMap[std::min<uint32>(_animationFrame, 27)]);
		break;
	case BlockingAnimationMode::None:
		break;
	}
	presentFrame();
}

// None and Blink use a plain delay. Other modes cut the wait into 10 ms slices and keep the
// ambience alive in each, so 60 ms is six slices. The result is true when a slice was interrupted
// or playback should stop.
bool Scene9050::waitForAnimationFrame(uint32 ms, bool skippable) {
	if (_animationMode == BlockingAnimationMode::None || _animationMode == BlockingAnimationMode::Blink)
		return delay(ms, skippable);
	uint32 left = ms;
	for (;;) {
		if (left == 0 || animationPlaybackShouldStop())
			return animationPlaybackShouldStop();
		keepSampleRunning(kClipAmbience, kVolume);
		const uint32 slice = std::min(left, kFrameMillis);
		if (delay(slice, skippable))
			return true;
		left -= slice;
	}
}

// ---------------------------------------------------------------------------
// The composed opening and interludes

uint16 Scene9050::positionCue(PositionCue cue) const {
	return kPositionCues[_engine->isFirstEdition() ? 1 : 0][cue];
}

// Across 160..191 the scroll moves 32 × −4 = −128 bytes. Both the live scroll and the skip in
// finishResourceI06AnimationLoop add up these deltas.
int Scene9050::panDelta(uint32 p) {
	if ((p >= 160 && p <= 191) || (p >= 384 && p <= 447))
		return -4;
	if ((p >= 256 && p <= 319) || (p >= 544 && p <= 575))
		return 4;
	return 0;
}

// Two positions share an index, and an index outside every run falls back to the start frame.
uint8 Scene9050::positionStripFrame(uint32 position) {
	const uint32 index = position / 2;
	for (const FrameRun &run : kPositionFrameRuns) {
		if (index >= run.first && index <= run.last)
			return (uint8)(run.from + run.step * (int)(index - run.first));
	}
	return kStartPositionFrame;
}

// Chunk 0 is the palette, and chunks 1..5 fill arena slots 1..5: background, pose strip, position
// strip, block list and overlay block list, as presentResourceI06AnimatedFrame reads them.
bool Scene9050::loadResourceI06Assets() {
	if (!openArchive(kOpeningArchive) || !_resources.validateChunkRange(kOpeningArchive, _sceneName, 0, 5))
		return false;
	if (!loadFixedChunk(0, _basePalette, kPresentationPaletteBytes))
		return false;
	_basePalette.resize(kPresentationPaletteBytes, 0);
	return loadArenaChunkRange(1, 5);
}

// Forces a full redraw on the next frame; the palette flag is left alone because that redraw
// presents anyway.
void Scene9050::setChangeFlags() {
	_backgroundDirty = _poseDirty = _positionFrameDirty = _jitterDirty = true;
}

// The opening starts from black buffers at position 0 with no music cue recorded.
void Scene9050::initializeResourceI06AnimatedPresentation() {
	std::fill(_palette.begin(), _palette.end(), 0);
	_sceneBuffer.clear(0);
	_savedFramebuffer.clear(0);
	presentFrame();
	_musicCue = kNone;
	resetComposition(0);
}

// The buffer is not cleared here because resetComposition redraws the whole frame.
void Scene9050::initializeResourceI06Interlude() {
	std::fill(_palette.begin(), _palette.end(), 0);
	presentFrame();
	resetComposition(positionCue(kInterludeStart));
}

// Resets every timer and animation state, draws the first composed frame and moves it into
// _savedFramebuffer. It leaves a black buffer with the base palette installed.
void Scene9050::resetComposition(uint16 position) {
	_scrollTimer = _poseTimer = _positionFrameTimer = _driftTimer = _flashTimer = 0;
	_position = position;
	_positionFrame = _drawnPositionFrame = kStartPositionFrame;
	_scroll = _drawnScroll = kStartScroll;
	_flashStep = kFlashStart;
	_driftDirection = 1;
	setChangeFlags();
	_pose = _gesturePhase = _gestureStep = _jitter = _previousJitter = _drift = _driftStepsLeft = 0;
	_overlayVisible = _animationDone = false;
	// The first frame is drawn under the black palette and opened by the caller's curtain.
	presentResourceI06AnimatedFrame();
	memcpy(_savedFramebuffer.data(), _sceneBuffer.data(), std::min(_savedFramebuffer.byteSize, _sceneBuffer.byteSize));
	_sceneBuffer.clear(0);
	presentFrame();
	_palette = _basePalette;
	presentFrame();
}

// Runs the composition in 10 ms frames until _animationDone. It returns true when the scene must
// end and false when the animation finished or was skipped; a skip jumps to the end state through
// finishResourceI06AnimationLoop. An input already pending on entry counts as a skip.
bool Scene9050::runResourceI06AnimationLoop(bool interlude, bool withGesture) {
	if (pollEvents(true)) {
		if (!alive())
			return true;
		consumeStepAdvanceRequest();
		finishResourceI06AnimationLoop(interlude);
		return false;
	}
	// The timers start full, so on the first pass (elapsed 0) every step runs at once and each
	// timer drops to 0.
	_scrollTimer = kScrollPeriod;
	_positionFrameTimer = kPositionFramePeriod;
	_poseTimer = kPosePeriod;
	_driftTimer = kDriftPeriod;
	_flashTimer = kFlashPeriod;
	uint32 elapsed = 0;
	for (;;) {
		if (_animationDone)
			return _stopRequested || hostWantsToLeave();
		if (!alive())
			return true;
		keepSampleRunning(kOpeningAmbience, kOpeningAmbienceVolume);
		if (interlude)
			advanceResourceI06InterludeTimers(elapsed, withGesture);
		else
			advanceResourceI06Timers(elapsed);
		// Any sprite or background change redraws everything; a palette-only change, such as a
		// flash step, is just presented.
		if (_backgroundDirty || _poseDirty || _positionFrameDirty || _jitterDirty) {
			presentResourceI06AnimatedFrame();
		} else if (_paletteDirty) {
			_paletteDirty = false;
			presentFrame();
		}
		if (_animationDone)
			return _stopRequested || hostWantsToLeave();
		if (delay(kFrameMillis, true)) {
			if (!alive())
				return true;
			finishResourceI06AnimationLoop(interlude);
			return false;
		}
		elapsed = kFrameMillis;
	}
}

// Runs the step once when a period is reached and keeps the remainder: 55 + 10 with period 60 runs
// it and leaves 5. Every period is longer than a 10 ms frame, so no step is lost.
template<class Step>
void Scene9050::tickTimer(uint32 &timer, uint32 elapsed, uint32 period, Step step) {
	timer += elapsed;
	if (timer < period)
		return;
	timer %= period;
	step();
}

// The scroll runs first, so the position frame is chosen from the new position in the same tick.
void Scene9050::advanceResourceI06Timers(uint32 elapsed) {
	tickTimer(_scrollTimer, elapsed, kScrollPeriod, [&] { advanceResourceI06Scroll(); });
	tickTimer(_positionFrameTimer, elapsed, kPositionFramePeriod, [&] { advancePositionFrame(); });
	tickTimer(_poseTimer, elapsed, kPosePeriod, [&] { advanceResourceI06PrimarySprite(); });
	tickTimer(_driftTimer, elapsed, kDriftPeriod, [&] { advanceDrift(); });
	tickTimer(_flashTimer, elapsed, kFlashPeriod, [&] { advanceFlash(); });
}

void Scene9050::advanceResourceI06InterludeTimers(uint32 elapsed, bool withGesture) {
	tickTimer(_scrollTimer, elapsed, kScrollPeriod, [&] { advanceResourceI06InterludeScroll(withGesture); });
	tickTimer(_positionFrameTimer, elapsed, kPositionFramePeriod, [&] { advancePositionFrame(); });
	// Without the gesture only the idle twitch (phases 0 and 1) runs; with it, interlude poses are
	// used and no music cue starts.
	tickTimer(_poseTimer, elapsed, kPosePeriod, [&] {
		if (_gesturePhase <= 1 || withGesture)
			advanceGesture(true);
	});
	tickTimer(_driftTimer, elapsed, kDriftPeriod, [&] { advanceDrift(); });
	tickTimer(_flashTimer, elapsed, kFlashPeriod, [&] { advanceFlash(); });
}

// The position advances only in phases 0 and 1, so the scene holds still through the gesture and
// its hold. Reaching the wrap cue resets the position to 0 and ends the animation, and so does
// reaching the opening end cue.
void Scene9050::advanceResourceI06Scroll() {
	if (_position == positionCue(kWrap)) {
		_position = 0;
		_animationDone = true;
	} else if (_gesturePhase < 2) {
		_position++;
	}
	if (_position == positionCue(kOpeningEnd))
		_animationDone = true;
	if (_position == positionCue(kOverlayOn)) {
		_overlayVisible = true;
		_backgroundDirty = true;
	} else if (_position == positionCue(kOverlayOff)) {
		_overlayVisible = false;
		_backgroundDirty = true;
	}
	// The test comes after the increment, so arrival starts the gesture once, and the phase test
	// keeps it from restarting while the position is held at the cue.
	if (_position == positionCue(kGestureStart) && _gesturePhase < 2) {
		_gestureStep = 0;
		_gesturePhase = 2;
	}
	panAndJitter();
}

// In an interlude the position advances every tick, even during a gesture.
void Scene9050::advanceResourceI06InterludeScroll(bool withGesture) {
	if (_position == positionCue(kWrap)) {
		_position = 0;
		_animationDone = true;
	} else {
		_position++;
	}
	if (_position == positionCue(kInterludeEnd))
		_animationDone = true;
	if (withGesture && _position == positionCue(kGestureStart)) {
		_gestureStep = 0;
		_gesturePhase = 2;
	}
	panAndJitter();
}

// _scroll is a byte offset into the background slot, clamped to 0..size − 1, and an empty
// background gives 0. A new jitter of 0 or 1 is drawn only on even positions, and only a change
// redraws the whole frame.
void Scene9050::panAndJitter() {
	const int32 limit = (int32)_resources.slotSize(1) - 1;
	const int32 scroll = std::max<int32>(std::min<int32>(_scroll + panDelta(_position), limit), 0);
	_scroll = (uint16)scroll;
	if (_scroll != _drawnScroll) {
		_drawnScroll = _scroll;
		_backgroundDirty = true;
	}
	if (_position % 2 == 0) {
		_previousJitter = _jitter;
		_jitter = (uint8)_random.getRandomNumber(1);
		if (_jitter != _previousJitter)
			setChangeFlags();
	}
}

void Scene9050::advancePositionFrame() {
	if (_position >= kPositionLimit)
		return;
	_positionFrame = positionStripFrame(_position);
	if (_positionFrame != _drawnPositionFrame) {
		_drawnPositionFrame = _positionFrame;
		_positionFrameDirty = true;
	}
}

void Scene9050::advanceResourceI06PrimarySprite() {
	advanceGesture(false);
}

// The cue is recorded even when it fails to start, so advanceGesture can tell a failed restart
// from a first start.
bool Scene9050::playCue(uint8 cue) {
	_musicCue = cue;
	return _music.playMusicCue(cue, kVolume, false);
}

// Advances the pose state machine once per pose tick. Phase 0 has a one-in-25 chance of showing
// the idle pose for one tick (phase 1). Phase 2 walks four gesture poses and then starts the
// gesture cue, in the opening only. Phase 3 holds, and phase 4 walks the return poses to pose 0
// and reaches phase 0 one tick later.
void Scene9050::advanceGesture(bool interlude) {
	const uint8 *gesturePoses = interlude ? kInterludeGesturePoses : kOpeningGesturePoses;
	const uint8 *returnPoses = interlude ? kInterludeReturnPoses : kOpeningReturnPoses;
	switch (_gesturePhase) {
	case 0:
		if (_random.getRandomNumber(24) == 0) {
			_pose = kIdlePose;
			_gesturePhase = 1;
			_poseDirty = true;
		}
		break;
	case 1:
		_pose = 0;
		_gesturePhase = 0;
		_poseDirty = true;
		break;
	case 2:
		if (_gestureStep == kGestureSteps) {
			_gesturePhase = 3;
			if (!interlude)
				playCue(kGestureCue);
		} else {
			_gestureStep++;
			_pose = gesturePoses[_gestureStep];
			_poseDirty = true;
		}
		break;
	case 3: {
		// The hold is counted while the second cue plays: whenever the music
		// has stopped, the second cue starts (again) and the step is not
		// counted. A second cue that cannot start does not hold the count, so
		// the opening goes on without music instead of stalling.
		const uint8 holdEnd = interlude ? kInterludeHoldSteps : kOpeningHoldSteps;
		if (!interlude) {
			if (!_music.isPlaying()) {
				const bool restart = _musicCue == kHoldCue;
				if (playCue(kHoldCue) || !restart)
					break;
			} else if (_musicCue != kHoldCue) {
				break;
			}
		}
		// Counting starts from the 4 left by phase 2: 20 counted ticks up to 24 in the opening, or
		// 12 up to 16 in an interlude, then one tick to enter phase 4 with the step reset.
		if (_gestureStep == holdEnd) {
			_gestureStep = 0;
			_gesturePhase = 4;
		} else {
			_gestureStep++;
		}
		break;
	}
	case 4:
		if (_gestureStep == kGestureSteps) {
			_gesturePhase = 0;
		} else {
			_pose = returnPoses[_gestureStep];
			_gestureStep++;
			_poseDirty = true;
		}
		break;
	default:
		break;
	}
}

// Drift is held at 0 while gesture or return poses play. Otherwise, when a run is used up, one
// tick picks 2..5 steps and a direction without moving; each later tick shifts the drift by one
// modulo 5, so going −1 from 0 gives 4.
void Scene9050::advanceDrift() {
	if (_gesturePhase == 2 || _gesturePhase == 4) {
		_drift = 0;
		return;
	}
	if (_driftStepsLeft == 0) {
		_driftStepsLeft = (uint8)(2 + _random.getRandomNumber(3));
		_driftDirection = _random.getRandomNumber(1) == 0 ? -1 : 1;
		return;
	}
	// Adding kDriftFrames first keeps the sum non-negative when the direction is −1.
	_drift = (uint8)((_drift + kDriftFrames + _driftDirection) % kDriftFrames);
	_poseDirty = true;
	_driftStepsLeft--;
}

void Scene9050::advanceFlash() {
	if (_flashStep == kFlashLast) {
		_flashStep = 0;
	} else {
		_flashStep++;
		if (_flashStep >= kFlashStart)
			return;
	}
	// Each step works from the base palette, so offsets never add up over steps; components clamp
	// at 63.
	for (uint32 i = kFlashFirstByte; i < kFlashEndByte; i++)
		_palette[i] = (byte)std::min<uint32>(_basePalette[i] + kFlashOffsets[_flashStep], 63);
	_paletteDirty = true;
}

// Rebuilds the whole frame: the background from slot 1 starting _scroll bytes in, then the slot 4
// block list, pose strip frame _pose + _drift from slot 2 and the slot 3 position strip, all
// shifted by _jitter. When visible, the slot 5 overlay is drawn last without jitter. Presenting
// covers any palette change, so the palette flag is cleared with the others.
void Scene9050::presentResourceI06AnimatedFrame() {
	_sceneBuffer.clear(0);
	const Common::Array<byte> &arena = _resources.arena;
	const uint32 backgroundSize = _resources.slotSize(1);
	const uint64 backgroundAt = _resources.slotOffset(1);
	if (_scroll < backgroundSize && backgroundAt + backgroundSize <= arena.size()) {
		// At most one buffer's worth is copied; a shorter remainder leaves the rest of the buffer
		// black.
		const uint32 count = std::min<uint32>(backgroundSize - _scroll, _sceneBuffer.byteSize);
		memcpy(_sceneBuffer.data(), &arena[backgroundAt + _scroll], count);
	}
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	drawResourceBlockList(arena, _resources.slotOffset(4), target, _jitter);
	drawStripSpriteFrame(arena, _resources.slotOffset(2), 0, kOpeningStripFrames, _pose + _drift, target, _jitter);
	drawStripSpriteFrame(arena, _resources.slotOffset(3), 0, kOpeningStripFrames, _positionFrame, target, _jitter);
	if (_overlayVisible)
		drawResourceBlockList(arena, _resources.slotOffset(5), target, 0);
	_backgroundDirty = _poseDirty = _positionFrameDirty = _jitterDirty = _paletteDirty = false;
	presentFrame();
}

// Jumps to the end state. The scroll is rebuilt as 192 plus every pan delta up to the end cue,
// clamped to the background, so positions 1..200 would give 192 − 4 × 32 = 64. Gesture and drift
// are reset and the overlay hidden, and in the opening the hold cue is started unless it is
// already playing.
void Scene9050::finishResourceI06AnimationLoop(bool interlude) {
	const uint16 target = interlude ? positionCue(kInterludeEnd) : positionCue(kOpeningEnd);
	// An interlude starts at its start cue, so only later positions add their deltas.
	const uint32 first = interlude ? positionCue(kInterludeStart) + 1u : 1u;
	int32 s = kStartScroll;
	for (uint32 p = first; p <= target; p++)
		s += panDelta(p);
	const int32 backgroundSize = (int32)_resources.slotSize(1);
	_position = target;
	_scroll = _drawnScroll = (uint16)(backgroundSize == 0 ? 0 : std::clamp<int32>(s, 0, backgroundSize - 1));
	_pose = _gesturePhase = _gestureStep = _drift = _driftStepsLeft = 0;
	_overlayVisible = false;
	if (target < kPositionLimit)
		_positionFrame = _drawnPositionFrame = positionStripFrame(target);
	_animationDone = true;
	if (!interlude && (_musicCue != kHoldCue || !_music.isPlaying()))
		playCue(kHoldCue);
	setChangeFlags();
	presentResourceI06AnimatedFrame();
}

} // namespace Velmora
