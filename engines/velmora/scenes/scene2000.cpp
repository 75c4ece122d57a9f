/*
 * Plays chapter 2's title card in an open-ended loop of 10-ms frames that ends once the second
 * counter passes 49. Every 75 ms it rotates palette entries 240 to 248 and steps the twinkles.
 * From second 5 it also advances a clip schedule, whose steps map to clip frames through
 * scene2000ClipFrame. A frame is redrawn and presented only when the twinkles stepped or the clip
 * moved, and each clip step passed since the last draw is applied in order.
 */
#include "scenes/scene2000.h"

#include "chunk_image.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint32 kTwinkleChunk = 2;
const uint16 kTwinkleFrames = 30;
const uint8 kTwinkleFramesEach = 5;
const uint8 kTwinkleBrightest = 4;
const uint32 kOverlayChunk = 3;
const uint32 kClipChunk = 4;
const uint32 kClipFrames = 129;

const uint32 kFrameMillis = 10;
const uint32 kTickMillis = 75;
const uint32 kSecondMillis = 1000;
const uint8 kLastSecond = 49;
const uint8 kOverlaySecond = 3;
const uint8 kClipStartSecond = 5;
const uint8 kTopRestoreSecond = 8;
/** Buffer rows 0 to 63. */
const uint32 kTopRestoreBytes = 65536;

const uint32 kCycleFirstEntry = 240;
const uint32 kCycleLastEntry = 248;

const uint16 kStartSample = 41;
const uint8 kStartSampleVolume = 30;

/** A span of schedule steps showing clip frame step - shift (or a held frame). */
struct ClipScheduleSpan {
	uint8 lastStep;
	int8 shift;
	int16 heldFrame; ///< -1: step - shift
};

// Steps 0 and 1 hold frame 0, 2 to 30 show 1 to 29, 31 to 35 hold 29, 36 to 88 show 30 to 82, 89
// to 114 hold 82, and 115 to 160 show 83 to 128, the last of the 129 frames.
const ClipScheduleSpan kClipSchedule[] = {
    {1, 0, 0}, {30, 1, -1}, {35, 0, 29}, {88, 6, -1}, {114, 0, 82}, {Scene2000::kLastClipStep, 32, -1},
};

} // namespace

uint8 scene2000ClipFrame(uint8 scheduleStep) {
	const uint8 step = MIN<uint8>(scheduleStep, Scene2000::kLastClipStep);
	for (const ClipScheduleSpan &span : kClipSchedule) {
		if (step <= span.lastStep)
			return span.heldFrame >= 0 ? (uint8)span.heldFrame : (uint8)(step - span.shift);
	}
	return kClipFrames - 1;
}

Scene2000::Scene2000(VelmoraEngine *engine)
    : ChapterIntroScene(engine, "scene 2000"), _random("scene2000"), _twinklePhase(), _twinkleStep(),
      _clipScheduleIndex(0) {
	_soundPlayer.setArchive("RESOURCE.S02");
}

Scene2000::~Scene2000() {
	_soundPlayer.stop();
}

void Scene2000::adjustPaletteAfterLoad() {
	if (!loadedPaletteIsFull())
		return;
	// Indexes 765 to 767 are the three components of colour 255 (255 x 3 = 765).
	_fadeTargetPalette[765] = 0;
	_fadeTargetPalette[766] = 0;
	_fadeTargetPalette[767] = 0;
}

void Scene2000::stepTwinkles() {
	for (uint8 i = 0; i < kTwinkleCount; i++) {
		// Adding a step of -1 wraps the uint8 down by one. A lit twinkle runs 0, 1, 2, 3, 4, 3, 2,
		// 1, 0 and then waits at 0 until a 1-in-15 draw lights it again.
		_twinklePhase[i] = (uint8)(_twinklePhase[i] + _twinkleStep[i]);
		if (_twinklePhase[i] == 0)
			_twinkleStep[i] = _random.getRandomNumber(14) == 0 ? 1 : 0;
		else if (_twinklePhase[i] == kTwinkleBrightest)
			_twinkleStep[i] = -1;
	}
}

void Scene2000::drawPresentationFrame(uint8 fromScheduleIndex) {
	const Common::Array<byte> &arena = _resources.arena;
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	if (hasChunk(kTwinkleChunk)) {
		const uint32 offset = _resources.slotOffset(kTwinkleChunk);
		restoreSpriteBackground(arena, offset, 0, kTwinkleFrames, 0, _baseFrame.surface.rawSurface(), target, 0);
		// Twinkle i draws strip frame i x 5 + phase, so the six twinkles share frames 0 to 29 of
		// the 30.
		for (uint8 i = 0; i < kTwinkleCount; i++)
			drawStripSpriteFrame(arena, offset, 0, kTwinkleFrames,
			                     (uint16)(_twinklePhase[i] + i * kTwinkleFramesEach), target,
			                     0);
	}
	// Every step from fromScheduleIndex + 1 up to the current index is applied, because one long
	// frame can pass several steps.
	for (uint32 step = fromScheduleIndex + 1u; step <= _clipScheduleIndex; step++)
		drawClipFrameDelta(kClipChunk, kClipFrames, scene2000ClipFrame((uint8)step));
	presentFrame();
}

void Scene2000::restoreTopRows() {
	if (_sceneBuffer.empty() || _baseFrame.empty())
		return;
	memcpy(_sceneBuffer.data(), _baseFrame.data(), MIN(kTopRestoreBytes, MIN(_sceneBuffer.byteSize, _baseFrame.byteSize)));
}

void Scene2000::runPresentation() {
	TimedPresentationLoop loop(*this, kOpenEnded, kFrameMillis, true);
	_soundPlayer.playSample(kStartSample, kStartSampleVolume, false);
	uint32 paletteTimer = 0, twinkleTimer = 0, secondsTimer = 0, clipTimer = 0, frameMillis = 0;
	uint8 second = 0;
	while (second <= kLastSecond && loop.beginFrame()) {
		paletteTimer += frameMillis;
		twinkleTimer += frameMillis;
		secondsTimer += frameMillis;
		clipTimer += frameMillis;

		for (; paletteTimer >= kTickMillis; paletteTimer -= kTickMillis)
			rotatePaletteRange(kCycleFirstEntry, kCycleLastEntry);
		// Taken before the loop below drains the timer.
		const bool twinkled = twinkleTimer >= kTickMillis;
		for (; twinkleTimer >= kTickMillis; twinkleTimer -= kTickMillis)
			stepTwinkles();

		while (second <= kLastSecond && secondsTimer >= kSecondMillis) {
			secondsTimer -= kSecondMillis;
			second++;
			if (second == kOverlaySecond && hasChunk(kOverlayChunk))
				drawResourceBlockList(_resources.arena, _resources.slotOffset(kOverlayChunk), _sceneBuffer.surface.rawSurface(),
				                      0);
			else if (second == kTopRestoreSecond)
				restoreTopRows();
		}

		const uint8 from = _clipScheduleIndex;
		if (second < kClipStartSecond) {
			// Before second 5 the clip timer keeps only its remainder, so no backlog of steps
			// plays at once when the clip starts.
			clipTimer %= kTickMillis;
		} else {
			for (; clipTimer >= kTickMillis && _clipScheduleIndex < kLastClipStep; clipTimer -= kTickMillis)
				_clipScheduleIndex++;
			// True only on the pass that reaches step 160; the seconds loop then ends the card at
			// the next whole second. At 75 ms a step, the 160 steps take 12 s from second 5.
			if (_clipScheduleIndex == kLastClipStep && from != kLastClipStep)
				second = kLastSecond;
		}
		const bool clipMoved = _clipScheduleIndex != from;
		if (clipMoved && !twinkled)
			stepTwinkles();
		if (twinkled || clipMoved)
			drawPresentationFrame(from);
		frameMillis = loop.finishFrame();
	}
	_soundPlayer.stop();
}

} // namespace Velmora
