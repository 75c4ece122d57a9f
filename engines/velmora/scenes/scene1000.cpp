/*
 * Plays chapter 1's title card as 10-ms frames within a 50-second bound. Three 75-ms timers drive
 * the palette cycle, the blink and the title animation. A one-second schedule triggers the
 * overlay, the title start, the top-row restore and the end. The timers add the time each frame
 * actually slept, so a long frame catches up with several ticks at once. renderOverlayFrame
 * redraws and presents only when a dirty flag is set. The blink sets its flag on every tick, in
 * the same frames as the palette rotation, and that is what brings each rotation to the screen.
 */
#include "scenes/scene1000.h"

#include "chunk_image.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint32 kOverlayChunk = 2;
const uint32 kBlinkChunk = 3;
const uint16 kBlinkFrames = 12;
const uint32 kTitleChunk = 4;
const uint16 kTitleFrames = 71;
const uint8 kTitleLastFrame = 70;

const uint32 kPresentationMillis = 50000;
const uint32 kFrameMillis = 10;
const uint32 kTickMillis = 75;
const uint32 kScheduleMillis = 1000;
const uint8 kLastScheduleStep = 49;
const uint8 kOverlayStep = 3;
const uint8 kTitleStartStep = 5;
const uint8 kTopRestoreStep = 7;
/** Buffer rows 0 to 63. */
const uint32 kTopRestoreBytes = 65536;

const uint32 kCycleFirstEntry = 240;
const uint32 kCycleLastEntry = 251;

enum BlinkMode : uint8 { kBlinkIdle = 0, kBlinkShort = 1, kBlinkLong = 2 };
const uint8 kShortBlinkFirstStep = 2;
const uint8 kShortBlinkLastStep = 6;
const uint8 kLongBlinkFirstStep = 7;
const uint8 kLongBlinkLastStep = 31;

} // namespace

Scene1000::Scene1000(VelmoraEngine *engine)
    : ChapterIntroScene(engine, "title front-end"), _random("velmora_scene1000"), _blinkMode(kBlinkIdle),
      _blinkStep(0), _titleAnimationFrame(0), _blinkDirty(true), _titleAnimationDirty(false),
      _titleAnimationActive(false) {}

void Scene1000::initializeChapterState() {
	writeChapterFields();
}

void Scene1000::renderOverlayFrame(bool force) {
	if (force) {
		_blinkDirty = true;
		if (_titleAnimationActive)
			_titleAnimationDirty = true;
	}
	if (!_blinkDirty && !_titleAnimationDirty)
		return;
	// The clamp keeps the table index at 31 or below, whatever the mode left in the step.
	const uint16 blinkImage = kTitleBlinkFrames[MIN<uint8>(_blinkStep, kLongBlinkLastStep)];
	const Common::Array<byte> &arena = _resources.arena;
	const Graphics::Surface &background = _baseFrame.surface.rawSurface();
	Graphics::Surface &target = _sceneBuffer.surface.rawSurface();
	const uint32 blinkOffset = _resources.slotOffset(kBlinkChunk);
	const uint32 titleOffset = _resources.slotOffset(kTitleChunk);
	// Only a sprite that changed has the base picture copied back under its new frame before it is
	// drawn again.
	if (_blinkDirty)
		restoreSpriteBackground(arena, blinkOffset, 0, kBlinkFrames, blinkImage, background, target, 0);
	if (_titleAnimationDirty && _titleAnimationActive)
		restoreSpriteBackground(arena, titleOffset, 0, kTitleFrames, _titleAnimationFrame, background, target, 0);
	// The blink is drawn on every pass that gets this far, so a restore of the title's background
	// cannot leave it covered.
	drawStripSpriteFrame(arena, blinkOffset, 0, kBlinkFrames, blinkImage, target, 0);
	if (_titleAnimationActive)
		drawStripSpriteFrame(arena, titleOffset, 0, kTitleFrames, _titleAnimationFrame, target, 0);
	_blinkDirty = false;
	_titleAnimationDirty = false;
	presentFrame();
}

void Scene1000::advanceBlinkFrame() {
	switch (_blinkMode) {
	// In idle at step 0, a tick shows image 1 for a single tick with a chance of 1 in 15
	// (getRandomNumber includes its bound). Otherwise, with a chance of 1 in 20, a short blink (2
	// to 6) or a long one (7 to 31) starts, each half the time. Any other step drops to 0 on the
	// next idle tick, so a finished short blink shows image 6 for two ticks.
	case kBlinkIdle:
		if (_blinkStep != 0) {
			_blinkStep = 0;
		} else if (_random.getRandomNumber(14) == 0) {
			_blinkStep = 1;
		} else if (_random.getRandomNumber(19) == 0) {
			if (_random.getRandomBit()) {
				_blinkMode = kBlinkLong;
				_blinkStep = kLongBlinkFirstStep;
			} else {
				_blinkMode = kBlinkShort;
				_blinkStep = kShortBlinkFirstStep;
			}
		}
		break;
	case kBlinkShort:
		if (_blinkStep < kShortBlinkLastStep)
			_blinkStep++;
		else
			_blinkMode = kBlinkIdle;
		break;
	case kBlinkLong:
		if (_blinkStep < kLongBlinkLastStep)
			_blinkStep++;
		else
			_blinkMode = kBlinkIdle;
		break;
	default:
		_blinkStep++;
		break;
	}
	_blinkDirty = true;
}

void Scene1000::runPresentation() {
	TimedPresentationLoop loop(*this, kPresentationMillis, kFrameMillis, true);
	uint32 scheduleTimer = 0, cycleTimer = 0, blinkTimer = 0, titleTimer = 0;
	uint32 lastFrame = 0;
	uint8 scheduleStep = 0;
	while (loop.beginFrame()) {
		// lastFrame is 0 on the first pass, so nothing ticks before the first frame has slept.
		scheduleTimer += lastFrame;
		cycleTimer += lastFrame;
		blinkTimer += lastFrame;
		if (_titleAnimationActive)
			titleTimer += lastFrame;

		for (; cycleTimer >= kTickMillis; cycleTimer -= kTickMillis)
			rotatePaletteRange(kCycleFirstEntry, kCycleLastEntry);
		for (; blinkTimer >= kTickMillis; blinkTimer -= kTickMillis)
			advanceBlinkFrame();
		if (_titleAnimationActive && _titleAnimationFrame < kTitleLastFrame) {
			for (; titleTimer >= kTickMillis && _titleAnimationFrame < kTitleLastFrame; titleTimer -= kTickMillis) {
				_titleAnimationFrame++;
				_titleAnimationDirty = true;
			}
			// Jumping to step 49 makes the schedule end at the next whole second of scheduleTimer,
			// not at the 50-second bound. For example, the title starts at second 5 and its 70
			// steps of 75 ms end near 10.25 s, so the card ends at second 11.
			if (_titleAnimationFrame == kTitleLastFrame)
				scheduleStep = kLastScheduleStep;
		}
		while (scheduleStep <= kLastScheduleStep && scheduleTimer >= kScheduleMillis) {
			scheduleStep++;
			scheduleTimer -= kScheduleMillis;
			if (scheduleStep == kOverlayStep) {
				drawResourceBlockList(_resources.arena, _resources.slotOffset(kOverlayChunk),
				                      _sceneBuffer.surface.rawSurface(), 0);
				_blinkDirty = true;
			} else if (scheduleStep == kTitleStartStep) {
				_titleAnimationActive = true;
				_titleAnimationDirty = true;
				// Starting the timer at one tick makes frame 1 appear on the very next pass.
				titleTimer = kTickMillis;
			} else if (scheduleStep == kTopRestoreStep) {
				// 65536 bytes are 64 rows of the 1024-byte-wide buffer. The copy wipes whatever
				// the overlay put in those rows, so the sprites are marked for redrawing.
				memcpy(_sceneBuffer.data(), _baseFrame.data(), kTopRestoreBytes);
				_blinkDirty = true;
				if (_titleAnimationActive)
					_titleAnimationDirty = true;
			}
		}
		renderOverlayFrame(false);
		lastFrame = loop.finishFrame();
		if (scheduleStep > kLastScheduleStep)
			break;
	}
}

} // namespace Velmora
