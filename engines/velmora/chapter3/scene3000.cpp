/*
 * Chapter 3's title card runs as a fixed-step loop. Each pass adds the reported frame time to five
 * separate timers, and drawPresentationFrame redraws only what those timers changed. The sprite
 * and clip frames are members, so the first draw (clip frame -1) and every later redraw work from
 * the same state. The clip first waits out a pause counted in clip ticks. It then advances one
 * frame per tick until its last frame ends the loop.
 */
#include "chapter3/scene3000.h"

#include "chapter3/chapter3_state.h"
#include "chunk_image.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint32 kBlockListChunk = 2;
const uint32 kFirstSpriteChunk = 3;
const uint32 kSecondSpriteChunk = 4;
const uint32 kSecondSpriteChunkAfterWindow = 5;
const uint32 kClipChunk = 6;

const uint32 kFrameMillis = 10;
const uint32 kCycleAMillis = 300;
const uint32 kCycleBMillis = 350;
const uint32 kSpriteMillis = 125;
const uint32 kClipTickMillis = 60;

const uint32 kCycleAFirst = 240;
const uint32 kCycleALast = 250;
const uint32 kCycleBFirst = 251;
const uint32 kCycleBLast = 253;

const uint8 kFirstSpriteStartFrame = 4;
/** Ticks of the pause before the clip; the block list is drawn at the middle one. */
const uint16 kPauseTicks = 200;
const uint16 kBlockListTick = 100;
// The last clip frame; reaching it ends runPresentation.
const uint8 kLastClipFrame = Scene3000::kClipFrames - 1;
/** The clip frame before which the top 64 rows are put back from the clean picture. */
const uint8 kTopRestoreFrame = 100;
const uint32 kTopRestoreBytes = 65536;

} // namespace

Scene3000::Scene3000(VelmoraEngine *engine)
    : ChapterIntroScene(engine, "scene 3000"), _firstSpriteFrame(kFirstSpriteStartFrame), _secondSpriteFrame(0),
      _clipFrame(0) {}

Scene3000::~Scene3000() {}

uint32 Scene3000::secondSpriteChunk() const {
	// The window flag picks which strip the second sprite uses; if that chunk is absent, the
	// sprite is neither erased nor drawn.
	return _engine->gameplayState().sceneFlags[Chapter3::kFlagWindowSequenceDone] != 0 ? kSecondSpriteChunkAfterWindow
	                                                                                  : kSecondSpriteChunk;
}

void Scene3000::drawPresentationFrame(bool restoreFirst, bool restoreSecond, int previousClipFrame) {
	const Common::Array<byte> &arena = _resources.arena;
	const Graphics::Surface &background = _baseFrame.surface.rawSurface();
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	const uint32 second = secondSpriteChunk();
	const bool haveFirst = hasChunk(kFirstSpriteChunk), haveSecond = hasChunk(second);
	// Offsets are read only for chunks that exist; otherwise the 0 is never used.
	const uint32 firstOffset = haveFirst ? _resources.slotOffset(kFirstSpriteChunk) : 0;
	const uint32 secondOffset = haveSecond ? _resources.slotOffset(second) : 0;
	// Both restores run before either sprite is drawn, so restoring one sprite cannot wipe the
	// other's fresh image.
	if (restoreFirst && haveFirst)
		restoreSpriteBackground(arena, firstOffset, 0, kFirstSpriteFrames, _firstSpriteFrame, background, target, 0);
	if (restoreSecond && haveSecond)
		restoreSpriteBackground(arena, secondOffset, 0, kSecondSpriteFrames, _secondSpriteFrame, background, target, 0);
	if (haveFirst)
		drawStripSpriteFrame(arena, firstOffset, 0, kFirstSpriteFrames, _firstSpriteFrame, target, 0);
	if (haveSecond)
		drawStripSpriteFrame(arena, secondOffset, 0, kSecondSpriteFrames, _secondSpriteFrame, target, 0);
	// Clip deltas are applied one by one for every frame after previousClipFrame, so two ticks in
	// one pass still apply both deltas; e.g. previous 5 and current 7 draws frames 6 and 7, and -1
	// draws from frame 0.
	for (int frame = previousClipFrame + 1; frame <= (int)_clipFrame; frame++)
		drawClipFrameDelta(kClipChunk, kClipFrames, (uint32)frame);
	presentFrame();
}

void Scene3000::runPresentation() {
	TimedPresentationLoop loop(*this, kOpenEnded, kFrameMillis, true);
	// frameMillis starts at 0, so the first pass advances nothing and draws nothing.
	uint32 cycleA = 0, cycleB = 0, firstSprite = 0, secondSprite = 0, clipTimer = 0, frameMillis = 0;
	uint16 pauseTicks = 0;
	// Read once: the flag changing during the card does not start or stop the turning.
	const bool windmillTurns = _engine->gameplayState().sceneFlags[Chapter3::kFlagWindmillTurns] != 0;
	while (loop.beginFrame()) {
		cycleA += frameMillis;
		cycleB += frameMillis;
		firstSprite += frameMillis;
		secondSprite += frameMillis;
		clipTimer += frameMillis;

		// Loops rather than ifs, so a 700 ms pass rotates cycle A twice and keeps 100 ms for
		// later.
		for (; cycleA >= kCycleAMillis; cycleA -= kCycleAMillis)
			rotatePaletteRange(kCycleAFirst, kCycleALast);
		for (; cycleB >= kCycleBMillis; cycleB -= kCycleBMillis)
			rotatePaletteRange(kCycleBFirst, kCycleBLast);

		bool firstChanged = false, secondChanged = false;
		for (; firstSprite >= kSpriteMillis; firstSprite -= kSpriteMillis) {
			// The timer is drained even when the windmill is still, so no backlog builds up.
			if (!windmillTurns)
				continue;
			_firstSpriteFrame = (uint8)((_firstSpriteFrame + 1) % kFirstSpriteFrames);
			firstChanged = true;
		}
		for (; secondSprite >= kSpriteMillis; secondSprite -= kSpriteMillis) {
			_secondSpriteFrame = (uint8)((_secondSpriteFrame + 1) % kSecondSpriteFrames);
			secondChanged = true;
		}

		const uint8 previousClipFrame = _clipFrame;
		for (; clipTimer >= kClipTickMillis; clipTimer -= kClipTickMillis) {
			// The pause lasts 200 ticks of 60 ms. The block list is drawn into the scene buffer at
			// tick 100 and shows up with the next presented frame.
			if (pauseTicks < kPauseTicks) {
				if (++pauseTicks == kBlockListTick && hasChunk(kBlockListChunk))
					drawResourceBlockList(_resources.arena, _resources.slotOffset(kBlockListChunk),
					                      _sceneBuffer.surface.rawSurface(), 0);
			} else if (_clipFrame < kLastClipFrame) {
				// The copy runs just before frame 100 is applied. It is capped by both buffer
				// sizes and is skipped if either buffer is empty.
				if (_clipFrame + 1 == kTopRestoreFrame && !_sceneBuffer.empty() && !_baseFrame.empty())
					memcpy(_sceneBuffer.data(), _baseFrame.data(),
					       MIN(kTopRestoreBytes, MIN(_sceneBuffer.byteSize, _baseFrame.byteSize)));
				_clipFrame++;
			}
		}

		// previousClipFrame was taken before the tick loop, so every clip frame gained in this
		// pass is drawn.
		if (firstChanged || secondChanged || _clipFrame != previousClipFrame)
			drawPresentationFrame(firstChanged, secondChanged, previousClipFrame);
		// Returns once the last frame has been drawn, without another finishFrame.
		if (_clipFrame >= kLastClipFrame)
			return;
		frameMillis = loop.finishFrame();
	}
}

} // namespace Velmora
