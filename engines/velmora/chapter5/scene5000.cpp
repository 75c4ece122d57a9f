/*
 * Plays chapter 5's title card as a ChapterIntroScene. A strip sprite twitches and sweeps at
 * random, a clip is drawn as cumulative frame deltas, a still image appears at second 3 and a
 * partial wipe back to the base frame comes at second 8, while random effect samples play from the
 * chapter's sound bank. runPresentation owns the timing and redraws only when the strip or clip
 * changed. The helpers keep the strip step, clip frame and last effect sample between frames.
 */
#include "chapter5/scene5000.h"

#include "chunk_image.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const char *const kSoundBank = "RESOURCE.S05";
const uint32 kImageChunk = 2;
const uint32 kStripChunk = 3;
const uint32 kClipChunk = 4;

const uint32 kFrameMillis = 10;
const uint32 kSecondMillis = 1000;
const uint32 kClipMillis = 60;
const uint32 kStripMillis = 75;
const uint8 kLastClipFrame = Scene5000::kClipFrames - 1;
const uint8 kLastSecond = 49;
const uint8 kImageSecond = 3;
const uint8 kWipeSecond = 8;
/** Buffer rows 0 to 63. */
const uint32 kWipeBytes = 65536;

const uint8 kFirstEffectSample = 37;
const uint8 kEffectSpread = 2;
const uint8 kEffectVolume = 20;
const uint8 kNoSample = 0xFF;

const uint8 kTwitchStep = 1;
const uint8 kShortSweepFirstStep = 2;
const uint8 kShortSweepLastStep = 11;
const uint8 kLongSweepFirstStep = 12;

/** Step 0 rests, step 1 twitches, 2..11 a short sweep, 12..29 a long one. */
const uint8 kChapter5TitleStripFrames[Scene5000::kLastStripStep + 1] = {
    0, 1, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

} // namespace

// Steps past the last one read the last entry.
uint8 scene5000StripFrame(uint8 step) {
	return kChapter5TitleStripFrames[MIN(step, Scene5000::kLastStripStep)];
}

Scene5000::Scene5000(VelmoraEngine *engine)
    : ChapterIntroScene(engine, "scene 5000"), _random("velmora_scene5000"), _lastEffectSample(kNoSample),
      _stripStep(0), _stripSequence(kStripIdle), _clipFrame(0) {
	_effectPlayer.setArchive(kSoundBank);
}

Scene5000::~Scene5000() {
	_effectPlayer.stop();
}

void Scene5000::updateAmbientEffect() {
	if (_effectPlayer.isPlaying())
		return;
	uint8 sample;
	// getRandomNumber(2) returns 0 to 2, so the samples are 37 to 39 and never the same twice
	// running. The first pick can be any of them, since 0xFF matches none.
	do {
		sample = (uint8)(kFirstEffectSample + _random.getRandomNumber(kEffectSpread));
	} while (sample == _lastEffectSample);
	_lastEffectSample = sample;
	_effectPlayer.playSample(sample, kEffectVolume, false);
}

void Scene5000::advanceStrip() {
	switch (_stripSequence) {
	case kStripLongSweep:
	case kStripShortSweep: {
		// The step advances while it is at or below last. A short sweep therefore shows steps 2 to
		// 11, and the next call returns to idle step 0; a long one ends at kLastStripStep.
		const uint8 last = _stripSequence == kStripLongSweep ? kLastStripStep - 1 : kShortSweepLastStep - 1;
		if (_stripStep > last) {
			_stripSequence = kStripIdle;
			_stripStep = 0;
		} else {
			_stripStep++;
		}
		break;
	}
	default:
		// A twitch lasts one call, since the next call puts step 1 back to 0. At rest,
		// getRandomNumber(14) gives a twitch one time in 15. Otherwise, one time in 40 a sweep
		// starts, long or short with even odds.
		if (_stripStep != 0) {
			_stripStep = 0;
		} else if (_random.getRandomNumber(14) == 0) {
			_stripStep = kTwitchStep;
		} else if (_random.getRandomNumber(39) == 0) {
			if (_random.getRandomBit()) {
				_stripSequence = kStripLongSweep;
				_stripStep = kLongSweepFirstStep;
			} else {
				_stripSequence = kStripShortSweep;
				_stripStep = kShortSweepFirstStep;
			}
		}
		break;
	}
}

void Scene5000::drawStrip(bool erase) {
	const uint8 frame = scene5000StripFrame(_stripStep);
	const uint32 offset = _resources.slotOffset(kStripChunk);
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	// With erase, the base frame's pixels for this frame are restored into the scene buffer before
	// the frame is drawn.
	if (erase)
		restoreSpriteBackground(_resources.arena, offset, 0, kStripFrames, frame, _baseFrame.surface.rawSurface(),
		                        target, 0);
	drawStripSpriteFrame(_resources.arena, offset, 0, kStripFrames, frame, target, 0);
}

void Scene5000::applyClipFrames(uint32 from) {
	// Deltas build on each other, so every frame from `from` through _clipFrame is applied. A
	// `from` past _clipFrame applies none.
	for (uint32 frame = from; frame <= _clipFrame; frame++)
		drawClipFrameDelta(kClipChunk, kClipFrames, (uint8)frame);
}

void Scene5000::drawInitialFrame() {
	drawStrip(true);
	applyClipFrames(0);
	presentFrame();
}

void Scene5000::runPresentation() {
	TimedPresentationLoop loop(*this, kOpenEnded, kFrameMillis, true);
	// Both timers start full, so the first pass advances the strip and moves the clip to frame 1.
	// frameMillis is the previous frame's time from finishFrame, and 0 on the first pass.
	uint32 elapsed = 0, clipMillis = kClipMillis, stripMillis = kStripMillis, frameMillis = 0;
	uint8 second = 0;
	while (second <= kLastSecond && loop.beginFrame()) {
		elapsed += frameMillis;
		clipMillis += frameMillis;
		stripMillis += frameMillis;
		updateAmbientEffect();

		bool stripMoved = false;
		for (; stripMillis >= kStripMillis; stripMillis -= kStripMillis) {
			advanceStrip();
			stripMoved = true;
		}
		const uint8 drawnFrame = _clipFrame;
		for (; clipMillis >= kClipMillis && _clipFrame < kLastClipFrame; clipMillis -= kClipMillis) {
			_clipFrame++;
			// Reaching the last clip frame jumps to the last second, so the loop ends at the next
			// full second of elapsed time. Seconds skipped this way never trigger the image or the
			// wipe.
			if (_clipFrame == kLastClipFrame)
				second = kLastSecond;
		}
		while (elapsed >= kSecondMillis && second <= kLastSecond) {
			second++;
			elapsed -= kSecondMillis;
			// The image and the wipe go into the scene buffer but are presented only with the next
			// strip or clip redraw.
			if (second == kImageSecond && hasChunk(kImageChunk))
				drawResourceBlockList(_resources.arena, _resources.slotOffset(kImageChunk),
				                      _sceneBuffer.surface.rawSurface(), 0);
			else if (second == kWipeSecond && !_sceneBuffer.empty() && !_baseFrame.empty())
				memcpy(_sceneBuffer.data(), _baseFrame.data(),
				       MIN(kWipeBytes, MIN(_sceneBuffer.byteSize, _baseFrame.byteSize)));
		}

		if (stripMoved || _clipFrame != drawnFrame) {
			drawStrip(stripMoved);
			// Only clip frames after the one already drawn are applied.
			applyClipFrames(drawnFrame + 1u);
			presentFrame();
		}
		frameMillis = loop.finishFrame();
	}
	// The loop ends once second 49 rolls over or beginFrame returns false, and the effect player
	// stops either way.
	_effectPlayer.stop();
}

} // namespace Velmora
