/*
 * Plays chapter 6's title card on a timed loop. runPresentation turns 10-ms frames into whole
 * seconds and calls reachSecond on each new one, which draws the block-list image or restores the
 * top of the buffer. From second 5 it advances the strip one step every 75 ms. drawStep erases the
 * strip's area from _baseFrame and draws the frame that scene6000StripFrame gives for the step.
 * Reaching the last step moves the second counter so that the card stops at the next whole second.
 */
#include "chapter6/scene6000.h"

#include "chunk_image.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint32 kImageChunk = 2;
const uint32 kStripChunk = 3;

const uint32 kFrameMillis = 10;
const uint32 kSecondMillis = 1000;
const uint32 kStepMillis = 75;
const uint8 kLastSecond = 49;
const uint8 kImageSecond = 3;
const uint8 kAnimationSecond = 5;
const uint8 kTopRestoreSecond = 8;
/** Buffer rows 0 to 63. */
const uint32 kTopRestoreBytes = 65536;

const uint8 kHeldFrame = 10;
const uint8 kHeldSteps = 17;

} // namespace

// Example: steps 0..9 show frames 0..9, steps 10..26 all show frame 10, step 27 shows 11 and step
// 58 shows 42; higher steps are clamped to 58.
uint8 scene6000StripFrame(uint8 step) {
	step = MIN(step, Scene6000::kLastStep);
	if (step < kHeldFrame)
		return step;
	if (step < kHeldFrame + kHeldSteps)
		return kHeldFrame;
	return (uint8)(step - kHeldSteps + 1);
}

Scene6000::Scene6000(VelmoraEngine *engine) : ChapterIntroScene(engine, "scene 6000"), _titleAnimationStep(0) {}

Scene6000::~Scene6000() {}

// Entries 765..767 are colour 255's three channels, set to 63 only when the loaded palette is
// full.
void Scene6000::adjustPaletteAfterLoad() {
	if (!loadedPaletteIsFull())
		return;
	for (uint32 i = 765; i < 768; i++)
		_fadeTargetPalette[i] = 63;
}

void Scene6000::reachSecond(uint8 second) {
	if (second == kImageSecond && hasChunk(kImageChunk)) {
		drawResourceBlockList(_resources.arena, _resources.slotOffset(kImageChunk), _sceneBuffer.surface.rawSurface(),
		                      0);
	} else if (second == kTopRestoreSecond && !_sceneBuffer.empty() && !_baseFrame.empty()) {
		memcpy(_sceneBuffer.data(), _baseFrame.data(),
		       MIN(kTopRestoreBytes, MIN(_sceneBuffer.byteSize, _baseFrame.byteSize)));
	}
}

void Scene6000::drawStep(bool animating) {
	const uint8 frame = scene6000StripFrame(_titleAnimationStep);
	if (hasChunk(kStripChunk)) {
		const uint32 offset = _resources.slotOffset(kStripChunk);
		Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
		restoreSpriteBackground(_resources.arena, offset, 0, kStripFrames, frame, _baseFrame.surface.rawSurface(),
		                        target, 0);
		if (animating)
			drawStripSpriteFrame(_resources.arena, offset, 0, kStripFrames, frame, target, 0);
	}
	presentFrame();
}

void Scene6000::runPresentation() {
	TimedPresentationLoop loop(*this, kOpenEnded, kFrameMillis, true);
	uint32 elapsed = 0, stepMillis = 0, frameMillis = 0;
	uint8 second = 0;
	bool animating = false;
	while (loop.beginFrame()) {
		elapsed += frameMillis;
		if (animating)
			stepMillis += frameMillis;
		while (elapsed >= kSecondMillis && second <= kLastSecond) {
			elapsed -= kSecondMillis;
			second++;
			reachSecond(second);
			// Priming stepMillis to 75 makes the first step happen in the same frame that second 5
			// is reached.
			if (second == kAnimationSecond) {
				animating = true;
				stepMillis = kStepMillis;
			}
		}
		bool changed = false;
		for (; animating && stepMillis >= kStepMillis; stepMillis -= kStepMillis) {
			if (_titleAnimationStep >= kLastStep)
				continue;
			_titleAnimationStep++;
			changed = true;
			// The card ends at the next whole second.
			if (_titleAnimationStep == kLastStep)
				second = kLastSecond;
		}
		if (changed)
			drawStep(animating);
		frameMillis = loop.finishFrame();
		if (second > kLastSecond)
			break;
	}
}

} // namespace Velmora
