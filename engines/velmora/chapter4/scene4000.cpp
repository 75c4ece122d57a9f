/*
 * Runs chapter 4's title card as a timed loop with 10 ms frames. Each frame, updateSoundCues()
 * keeps the three players fed. A second counter fires reachSecond() for the image, the first
 * accent, the clip start and the top-row restore. Once the clip is running, its step advances
 * every 55 ms, and each new step's delta is drawn in order through scene4000ClipFrame(). Reaching
 * the clip's last step jumps the counter to the final second, and the card ends at the next whole
 * second.
 */
#include "chapter4/scene4000.h"

#include "chunk_image.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const char *const kSoundBank = "RESOURCE.S04";
const uint32 kImageChunk = 2;
const uint32 kClipChunk = 4;

// The loop's frame period; updateSoundCues() runs once for each frame.
const uint32 kFrameMillis = 10;
const uint32 kSecondMillis = 1000;
const uint32 kClipStepMillis = 55;
// Reaching this second also marks the end: the clip's last step forces it, and the next whole
// second leaves the loop.
const uint8 kLastSecond = 49;
const uint8 kImageSecond = 3;
const uint8 kAccentSecond = 5;
const uint8 kClipSecond = 6;
const uint8 kTopRestoreSecond = 8;
/** Buffer rows 0 to 63. */
const uint32 kTopRestoreBytes = 65536;

const uint16 kLoopSample = 41;
const uint8 kVariationFirstSample = 11;
const uint8 kVariationSpread = 2;
const uint8 kVariationVolume = 25;
const uint16 kFirstAccentSample = 42;
const uint8 kAccentFirstSample = 15;
const uint8 kAccentSpread = 4;
const uint8 kAccentVolume = 25;
const uint16 kRareAccentSample = 14;
// getRandomNumber(99) gives 0..99, so each idle frame has a 1 in 100 chance of an accent once
// accents are on.
const uint32 kAccentChanceRange = 99;
// One accent in 32768 is the rare sample 14 instead of one of 42..46.
const uint32 kRareAccentRange = 32767;
const uint8 kFullVolume = 100;

/** Clip steps up to `lastStep` show frame step - shift, or `heldFrame` when set. */
struct ClipSpan {
	uint8 lastStep;
	uint8 shift;
	int16 heldFrame; ///< -1: step - shift
};

// Steps 0..60 show frames 0..60, steps 61..62 hold 60, and steps 63..99 show 61..97. Steps
// 100..122 hold 97, and steps 123..197 show 98..172, so the last step shows frame 172, the clip's
// last.
const ClipSpan kClipSpans[] = {
	{60, 0, -1}, {62, 0, 60}, {99, 2, -1}, {122, 0, 97}, {Scene4000::kLastClipStep, 25, -1},
};

} // namespace

uint8 scene4000ClipFrame(uint8 step) {
	for (const ClipSpan &span : kClipSpans) {
		if (step <= span.lastStep)
			return span.heldFrame >= 0 ? (uint8)span.heldFrame : (uint8)(step - span.shift);
	}
	return Scene4000::kClipFrames - 1;
}

// Starting the last samples at 255 means the first draw of either range can never be refused as a
// repeat.
Scene4000::Scene4000(VelmoraEngine *engine)
    : ChapterIntroScene(engine, "scene 4000"), _random("scene4000"), _lastVariationSample(255),
      _lastAccentSample(255), _clipStep(0), _clipRunning(false), _accentsEnabled(false) {
	_loopPlayer.setArchive(kSoundBank);
	_variationPlayer.setArchive(kSoundBank);
	_accentPlayer.setArchive(kSoundBank);
}

Scene4000::~Scene4000() {
	_loopPlayer.stop();
	_variationPlayer.stop();
	_accentPlayer.stop();
}

uint8 Scene4000::drawFreshSample(uint8 first, uint8 spread, uint8 last) {
	uint8 sample;
	do {
		sample = (uint8)(first + _random.getRandomNumber(spread));
	} while (sample == last);
	return sample;
}

void Scene4000::updateSoundCues() {
	if (!_loopPlayer.isPlaying())
		_loopPlayer.playSample(kLoopSample, kFullVolume, false);
	if (!_variationPlayer.isPlaying()) {
		_lastVariationSample = drawFreshSample(kVariationFirstSample, kVariationSpread, _lastVariationSample);
		_variationPlayer.playSample(_lastVariationSample, kVariationVolume, false);
	}
	// Accents wait for second 5, never overlap, and then start only on a zero draw.
	if (!_accentsEnabled || _accentPlayer.isPlaying() || _random.getRandomNumber(kAccentChanceRange) != 0)
		return;
	if (_random.getRandomNumber(kRareAccentRange) == 0) {
		_accentPlayer.playSample(kRareAccentSample, kFullVolume, false);
		return;
	}
	_lastAccentSample = drawFreshSample(kAccentFirstSample, kAccentSpread, _lastAccentSample);
	_accentPlayer.playSample(_lastAccentSample, kAccentVolume, false);
}

void Scene4000::restoreTopRows() {
	if (_sceneBuffer.empty() || _baseFrame.empty())
		return;
	// Copies at most the first 64 rows, and never more than either buffer holds.
	memcpy(_sceneBuffer.data(), _baseFrame.data(),
	       MIN(kTopRestoreBytes, MIN(_sceneBuffer.byteSize, _baseFrame.byteSize)));
}

void Scene4000::reachSecond(uint8 second) {
	switch (second) {
	case kImageSecond:
		if (hasChunk(kImageChunk)) {
			drawResourceBlockList(_resources.arena, _resources.slotOffset(kImageChunk),
			                      _sceneBuffer.surface.rawSurface(), 0);
			presentFrame();
		}
		break;
	case kAccentSecond:
		// The first accent is always sample 42; random accents are allowed only after it.
		_accentPlayer.playSample(kFirstAccentSample, kFullVolume, false);
		_accentsEnabled = true;
		break;
	case kClipSecond:
		_clipRunning = true;
		break;
	case kTopRestoreSecond:
		restoreTopRows();
		break;
	default:
		break;
	}
}

void Scene4000::runPresentation() {
	TimedPresentationLoop loop(*this, kOpenEnded, kFrameMillis, true);
	uint32 elapsed = 0, clipMillis = 0, frameMillis = 0;
	uint8 second = 0;
	while (second <= kLastSecond && loop.beginFrame()) {
		// The previous frame's time is added at the start of this frame, so the first frame adds
		// 0.
		elapsed += frameMillis;
		if (_clipRunning)
			clipMillis += frameMillis;
		updateSoundCues();

		// The step before advancing is remembered, so each step crossed this frame is drawn below.
		const uint8 drawnStep = _clipStep;
		if (_clipRunning) {
			// One frame may cross several 55 ms steps, for example after a 120 ms stall two. The
			// step never passes the last.
			for (; clipMillis >= kClipStepMillis && _clipStep < kLastClipStep; clipMillis -= kClipStepMillis)
				_clipStep++;
			if (_clipStep == kLastClipStep)
				second = kLastSecond;
		}
		// Several seconds can pass in one long frame; each is handled in turn through
		// reachSecond().
		while (second <= kLastSecond && elapsed >= kSecondMillis) {
			second++;
			elapsed -= kSecondMillis;
			reachSecond(second);
			// Setting a full step's time at second 6 makes the clip take its first step on the
			// next frame. For example, 55 + 10 gives step 1 with 10 ms left.
			if (second == kClipSecond)
				clipMillis = kClipStepMillis;
		}

		// Deltas are drawn for every crossed step in order, because each one builds on the frame
		// before.
		for (uint32 step = drawnStep + 1u; step <= _clipStep; step++)
			drawClipFrameDelta(kClipChunk, kClipFrames, scene4000ClipFrame((uint8)step));
		if (_clipStep != drawnStep)
			presentFrame();
		frameMillis = loop.finishFrame();
	}
	_loopPlayer.stop();
	_variationPlayer.stop();
	_accentPlayer.stop();
}

} // namespace Velmora
