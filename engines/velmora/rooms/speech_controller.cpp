/*
 * Tracks the talking and blinking faces that go with a room's subtitles. The secondary actor's
 * face is driven by time: advanceSecondaryActorFacialAnimation is fed elapsed milliseconds and
 * steps the face once per frame period, talking while the secondary overlay is visible and
 * otherwise idling with an occasional blink. The primary speaker's frames change only when a
 * caller asks. Every talking frame comes from pickSpeechFrame, so two steps in a row rarely show
 * the same mouth.
 */
#include "rooms/speech_controller.h"

namespace Velmora {

namespace {

const uint32 kPickDraws = 8;
const uint8 kIdleBlinkFrame = 4;
const uint32 kBlinkChance = 14; ///< one chance in fifteen per face frame

} // namespace

uint8 pickSpeechFrame(Common::RandomSource &random, uint8 current, uint8 base, uint8 count) {
	if (count == 0)
		return base;
	uint8 drawn = base;
	for (uint32 i = 0; i < kPickDraws; i++) {
		// getRandomNumber(count - 1) yields 0..count-1 inclusive, so any frame of the range can be
		// drawn.
		drawn = (uint8)(base + random.getRandomNumber(count - 1u));
		if (drawn != current)
			return drawn;
	}
	// Only reached when all eight draws hit current. With base 0 and count 1 the only frame is 0:
	// next is 1, which is not below 1, so base comes back and the frame stays the same.
	const uint8 next = (uint8)(drawn + 1);
	return (uint)next < (uint)base + count ? next : base;
}

SpeechController::SpeechController(Common::Language language, bool speechAvailable, bool positional)
    : player(language, speechAvailable, positional) {}

void SpeechController::initialize(uint8 secondaryColour, uint8 primaryColour) {
	secondaryOverlay = SpeechOverlay();
	primaryOverlay = SpeechOverlay();
	secondaryOverlay.colour = secondaryColour;
	primaryOverlay.colour = primaryColour;
}

void SpeechController::resetRuntimeState(uint8 group, uint8 frame) {
	primaryGroup = group;
	primaryFrame = frame;
	primaryLeftFrame = 0;
	primaryLeftTalking = false;
	primaryTalking = false;
	faceElapsedMs = 0;
	primaryLeftElapsedMs = 0;
	primaryElapsedMs = 0;
	faceFrame = 0;
	blinking = false;
	clearAllOverlays();
}

void SpeechController::prepareSecondaryActorSpeech() {
	faceFrame = 0;
	faceElapsedMs = 0;
	blinking = false;
}

void SpeechController::advanceSecondaryActorFacialAnimation(uint32 elapsedMs, Common::RandomSource &random,
                                                            uint32 frameMs, uint8 frameCount, bool idleAllowed) {
	const bool talking = secondaryTalking();
	if (!talking && !idleAllowed) {
		prepareSecondaryActorSpeech();
		return;
	}
	if (talking)
		blinking = false;
	else if (!blinking)
		faceFrame = 0;
	// A zero period would never be used up by the loop below, so the face keeps only the reset
	// above.
	if (frameMs == 0)
		return;
	faceElapsedMs += elapsedMs;
	// Uses up whole periods and keeps the remainder: with frameMs 100 and 250 ms gathered, two
	// steps run and 50 ms carries over.
	while (faceElapsedMs >= frameMs) {
		faceElapsedMs -= frameMs;
		if (talking) {
			advanceSecondaryActorSpeechFrame(random, frameCount);
		} else if (blinking) {
			// A blink lasts exactly one period before the face returns to frame 0.
			blinking = false;
			faceFrame = 0;
		} else if (random.getRandomNumber(kBlinkChance) == 0) {
			blinking = true;
			faceFrame = kIdleBlinkFrame;
		} else {
			faceFrame = 0;
		}
	}
}

void SpeechController::advanceSecondaryActorSpeechFrame(Common::RandomSource &random, uint8 frameCount) {
	if (frameCount == 0)
		return;
	const uint8 f = pickSpeechFrame(random, faceFrame, 0, frameCount);
	faceFrame = f;
}

uint8 SpeechController::advancePrimaryLeftSpeechFrame(Common::RandomSource &random) {
	primaryLeftFrame = pickSpeechFrame(random, primaryLeftFrame, 0, kLeftVariantFrames);
	return primaryLeftFrame;
}

uint8 SpeechController::advancePrimaryDialogueSpeechFrame(Common::RandomSource &random, uint8 baseFrame,
                                                         uint8 frameCount) {
	if (frameCount == 0)
		return baseFrame;
	primaryFrame = pickSpeechFrame(random, primaryFrame, baseFrame, frameCount);
	return primaryFrame;
}

void SpeechController::setPrimaryDialogueSpeech(bool talking, uint8 group, uint8 frame) {
	primaryTalking = talking;
	primaryGroup = group;
	primaryFrame = frame;
	primaryElapsedMs = 0;
}

} // namespace Velmora
