/*
 * Plays chapter 8's title card as a timed loop. runPresentation adds each frame's elapsed
 * milliseconds to separate accumulators for the palette cycle, the gesturing figure, the
 * once-played sprite and a seconds count, and redraws only when a sprite's image changes.
 * advanceMainSprite is a small random state machine over step indices into kMainSpriteFrames.
 * drawPresentationFrame turns the current steps of both sprites into images, restores their boxes
 * from the base frame and draws them. Both sound players read the S08 bank and are stopped when
 * the loop ends and again on destruction.
 */
#include "chapter8/scene8000.h"

#include "chunk_image.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const char *const kSoundBank = "RESOURCE.S08";
const uint32 kPictureChunk = 2;
const uint32 kMainSpriteChunk = 3;
const uint32 kSecondSpriteChunk = 4;
const uint32 kMainSpriteImages = 24;
const uint32 kSecondSpriteImages = 42;

// Step-to-image table: step 0 is the resting image, steps 2 to 8 form the looping gesture, and
// steps 9 to 15 climb to image 11 and fall back to 8.
const uint8 kMainSpriteFrames[Scene8000::kMainSpriteSteps] = {0, 23, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 10, 9, 8};
const uint8 kLoopFirstStep = 2;
const uint8 kLoopLastStep = 8;
const uint8 kSingleRunFirstStep = 9;
const uint8 kLastMainStep = Scene8000::kMainSpriteSteps - 1;
// getRandomNumber(49) yields 0 to 49, so each of the three gesture checks fires one time in 50.
const uint32 kGestureChance = 49;
// Extra passes of a loop gesture are 0 to 5, so it plays 1 to 6 times in all.
const uint32 kMostRepeats = 5;

const uint32 kFrameMillis = 10;
const uint32 kSecondMillis = 1000;
const uint32 kPaletteMillis = 300;
const uint32 kMainSpriteMillis = 75;
const uint32 kSecondSpriteMillis = 60;
const uint8 kFirstCycledColour = 208;
const uint8 kLastCycledColour = 231;

// The loop runs while the count is at most 48. Setting it to 47 when the sprite finishes leaves
// about two more seconds before it reaches 49 and ends.
const uint32 kLastSecond = 48;
const uint32 kSecondAfterSprite = 47;
const uint32 kPictureSecond = 3;
const uint32 kWipeSecond = 8;
/** Buffer rows 0 to 63. */
const uint32 kWipeBytes = 65536;

const uint16 kOpeningSample = 30;
const uint16 kSecondSpriteSample = 29;

} // namespace

Scene8000::Scene8000(VelmoraEngine *engine) : ChapterIntroScene(engine, "scene 8000"), _random("scene8000") {
	_openingSoundPlayer.setArchive(kSoundBank);
	_secondSpriteSoundPlayer.setArchive(kSoundBank);
}

Scene8000::~Scene8000() {
	_openingSoundPlayer.stop();
	_secondSpriteSoundPlayer.stop();
}

uint8 Scene8000::mainImage() const {
	// The clamp keeps a step past the last from reading outside the table.
	return kMainSpriteFrames[MIN<uint8>(_mainSpriteFrame, kLastMainStep)];
}

uint8 Scene8000::secondImage() const {
	// Step 0 shows the last image; step s >= 1 shows image s - 1.
	const uint8 step = MIN<uint8>(_secondSpriteFrame, kSecondSpriteSteps - 1);
	// Example: step 1 shows image 0, and step 42, the last the loop reaches, shows image 41, as
	// step 0 does.
	return step == 0 ? (uint8)(kSecondSpriteImages - 1) : (uint8)(step - 1);
}

bool Scene8000::advanceMainSprite() {
	switch (_mainSpriteState) {
	case kResting:
		// The checks are tried in order each step, so a single run wins when more than one would
		// fire. Resting with none firing reports no change, so nothing is redrawn.
		if (_random.getRandomNumber(kGestureChance) == 0) {
			_mainSpriteState = kSingleRun;
			_mainSpriteFrame = kSingleRunFirstStep;
		} else if (_random.getRandomNumber(kGestureChance) == 0) {
			_mainSpriteState = kForwardLoop;
			_mainSpriteFrame = kLoopFirstStep;
			_mainSpriteRepeats = (uint8)_random.getRandomNumber(kMostRepeats);
		} else if (_random.getRandomNumber(kGestureChance) == 0) {
			_mainSpriteState = kBackwardLoop;
			_mainSpriteFrame = kLoopLastStep;
			_mainSpriteRepeats = (uint8)_random.getRandomNumber(kMostRepeats);
		} else {
			return false;
		}
		return true;
	case kForwardLoop:
	case kBackwardLoop: {
		const bool forward = _mainSpriteState == kForwardLoop;
		const uint8 end = forward ? kLoopLastStep : kLoopFirstStep;
		// Example: a forward loop with 1 repeat plays steps 2 to 8, goes back to 2, plays 2 to 8
		// again, then rests at step 0.
		if (_mainSpriteFrame != end) {
			_mainSpriteFrame = forward ? _mainSpriteFrame + 1 : _mainSpriteFrame - 1;
		} else if (_mainSpriteRepeats != 0) {
			_mainSpriteRepeats--;
			_mainSpriteFrame = forward ? kLoopFirstStep : kLoopLastStep;
		} else {
			_mainSpriteFrame = 0;
			_mainSpriteState = kResting;
		}
		return true;
	}
	default:
		// A single run walks steps 9 to 15 once, then rests at step 0.
		if (_mainSpriteFrame < kLastMainStep) {
			_mainSpriteFrame++;
		} else {
			_mainSpriteFrame = 0;
			_mainSpriteState = kResting;
		}
		return true;
	}
}

void Scene8000::restoreBox(uint32 chunk, uint32 imageCount, uint8 image) {
	if (hasChunk(chunk))
		restoreSpriteBackground(_resources.arena, _resources.slotOffset(chunk), 0, imageCount, image,
		                        _baseFrame.surface.rawSurface(), _sceneBuffer.surface.rawSurface(), 0);
}

void Scene8000::drawSprite(uint32 chunk, uint32 imageCount, uint8 image) {
	if (hasChunk(chunk))
		drawStripSpriteFrame(_resources.arena, _resources.slotOffset(chunk), 0, imageCount, image,
		                     _sceneBuffer.surface.rawSurface(), 0);
}

void Scene8000::drawInitialFrame() {
	drawPresentationFrame(true, false);
	_openingSoundPlayer.playSample(kOpeningSample, 100, false);
}

void Scene8000::drawPresentationFrame(bool restoreMainBox, bool restoreSecondBox) {
	// Each box restored is that of the image about to be drawn.
	if (restoreMainBox)
		restoreBox(kMainSpriteChunk, kMainSpriteImages, mainImage());
	if (restoreSecondBox)
		restoreBox(kSecondSpriteChunk, kSecondSpriteImages, secondImage());
	drawSprite(kMainSpriteChunk, kMainSpriteImages, mainImage());
	if (_secondSpriteVisible)
		drawSprite(kSecondSpriteChunk, kSecondSpriteImages, secondImage());
	presentFrame();
}

void Scene8000::runPresentation() {
	_engine->gameplayState().ambientMusicCue = musicCueId();
	TimedPresentationLoop loop(*this, kOpenEnded, kFrameMillis, true);
	uint32 seconds = 0, palette = 0, main = 0, second = 0, step = 0;
	while (_elapsedSeconds <= kLastSecond && loop.beginFrame()) {
		// step is the time the previous frame took. The hidden sprite's accumulator stays at 0
		// until second 3.
		seconds += step;
		palette += step;
		main += step;
		if (_secondSpriteVisible)
			second += step;

		// Each loop drains whole periods, so a long frame catches up with several steps rather
		// than dropping them.
		for (; palette >= kPaletteMillis; palette -= kPaletteMillis)
			rotatePaletteRange(kFirstCycledColour, kLastCycledColour);

		bool mainChanged = false;
		for (; main >= kMainSpriteMillis; main -= kMainSpriteMillis)
			mainChanged |= advanceMainSprite();

		bool secondChanged = false;
		for (; _secondSpriteVisible && second >= kSecondSpriteMillis; second -= kSecondSpriteMillis) {
			// Frame 0 means the sprite is about to show its first image, so its sample starts with
			// it.
			if (_secondSpriteFrame == 0)
				_secondSpriteSoundPlayer.playSample(kSecondSpriteSample, 50, false);
			// The frame stops at 42, so later periods change nothing. Reaching 42 pulls the
			// seconds count to 47.
			if (_secondSpriteFrame < kSecondSpriteImages) {
				_secondSpriteFrame++;
				secondChanged = true;
				if (_secondSpriteFrame == kSecondSpriteImages)
					_elapsedSeconds = kSecondAfterSprite;
			}
		}

		for (; seconds >= kSecondMillis && _elapsedSeconds <= kLastSecond; seconds -= kSecondMillis) {
			_elapsedSeconds++;
			if (_elapsedSeconds == kPictureSecond) {
				if (hasChunk(kPictureChunk))
					drawResourceBlockList(_resources.arena, _resources.slotOffset(kPictureChunk),
					                      _sceneBuffer.surface.rawSurface(), 0);
				_secondSpriteVisible = true;
				// Priming the accumulator with a full period makes the sprite take its first step
				// on the next frame.
				second = kSecondSpriteMillis;
			} else if (_elapsedSeconds == kWipeSecond && !_sceneBuffer.empty() && !_baseFrame.empty()) {
				// Bounded by the smaller buffer so neither is overrun.
				memcpy(_sceneBuffer.data(), _baseFrame.data(),
				       MIN(kWipeBytes, MIN(_sceneBuffer.byteSize, _baseFrame.byteSize)));
			}
		}

		// Only a changed sprite has its box restored; the second sprite is drawn on every redraw
		// while it is visible.
		if (mainChanged || secondChanged)
			drawPresentationFrame(mainChanged, secondChanged);
		step = loop.finishFrame();
	}
	_openingSoundPlayer.stop();
	_secondSpriteSoundPlayer.stop();
}

} // namespace Velmora
