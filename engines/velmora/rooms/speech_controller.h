#ifndef VELMORA_ROOMS_SPEECH_CONTROLLER_H
#define VELMORA_ROOMS_SPEECH_CONTROLLER_H

#include "common/language.h"
#include "common/random.h"
#include "common/types.h"

#include "sound/audio_players.h"
#include "speech_overlay.h"

namespace Velmora {

/**
 * The speech state of a room: the player of blocking lines, the subtitles of
 * the player actor (secondary) and of any other speaker (primary), and the
 * talking animation of both.
 */
class SpeechController {
public:
	static const uint8 kNoGroup = 0xFF;
	static const uint8 kLeftVariantFrames = 4;

	SpeechController(Common::Language language, bool speechAvailable, bool positional);

	void initialize(uint8 secondaryColour, uint8 primaryColour);
	void resetRuntimeState(uint8 group, uint8 frame);
	void clearSecondaryOverlay() { clearOverlay(secondaryOverlay); }
	void clearPrimaryOverlay() { clearOverlay(primaryOverlay); }
	void clearAllOverlays() {
		clearSecondaryOverlay();
		clearPrimaryOverlay();
	}
	void prepareSecondaryActorSpeech();
	void advanceSecondaryActorFacialAnimation(uint32 elapsedMs, Common::RandomSource &random, uint32 frameMs,
	                                          uint8 frameCount, bool idleAllowed);
	void advanceSecondaryActorSpeechFrame(Common::RandomSource &random, uint8 frameCount);
	uint8 advancePrimaryLeftSpeechFrame(Common::RandomSource &random);
	uint8 advancePrimaryDialogueSpeechFrame(Common::RandomSource &random, uint8 baseFrame, uint8 frameCount);
	void startPrimaryLeftSpeech() { primaryLeftTalking = true; }
	void stopPrimaryLeftSpeech() {
		primaryLeftTalking = false;
		primaryLeftElapsedMs = 0;
	}
	void startPrimaryDialogueSpeech(uint8 group, uint8 frame) { setPrimaryDialogueSpeech(true, group, frame); }
	void stopPrimaryDialogueSpeech(uint8 group, uint8 frame) { setPrimaryDialogueSpeech(false, group, frame); }

	bool secondaryTalking() const { return secondaryOverlay.visible; }
	static void clearOverlay(SpeechOverlay &overlay) {
		overlay.visible = false;
		overlay.lines.clear();
	}

	SpeechPlayer player;
	SpeechOverlay secondaryOverlay;
	SpeechOverlay primaryOverlay;
	uint8 primaryLeftFrame = 0;
	uint8 primaryFrame = 0;
	uint8 primaryGroup = kNoGroup;
	bool primaryLeftTalking = false;
	bool primaryTalking = false;
	uint32 faceElapsedMs = 0;
	uint32 primaryLeftElapsedMs = 0;
	uint32 primaryElapsedMs = 0;
	uint8 faceFrame = 0;
	bool blinking = false;

private:
	void setPrimaryDialogueSpeech(bool talking, uint8 group, uint8 frame);
};

/**
 * A random frame of base + 0..count-1 that differs from `current`: at most
 * eight draws, then the frame after the last draw (wrapping to base).
 */
uint8 pickSpeechFrame(Common::RandomSource &random, uint8 current, uint8 base, uint8 count);

} // namespace Velmora

#endif
