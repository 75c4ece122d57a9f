#ifndef VELMORA_DASHWICK_FILM_SPEECH_H
#define VELMORA_DASHWICK_FILM_SPEECH_H

#include "common/types.h"
#include "common/ustr.h"

#include "dashwick/actor/lip_sync.h"

namespace Common {
class RandomSource;
} // namespace Common

namespace Velmora {

class DashwickAudio;

/**
 * One subtitled line with its voice, its time on screen and its mouth
 * shapes. The line counts as shown while its text is not empty.
 */
class DashwickSpeech {
public:
	/** Mouth shapes: none, from the text, from the voice's recording, or at random. */
	enum LipSyncMode { kLipSyncNone = 0, kLipSyncText = 1, kLipSyncRecording = 2, kLipSyncRandom = 3 };

	DashwickSpeech(DashwickAudio &audio, Common::RandomSource &random, uint8 lipSyncMode = kLipSyncRecording)
	    : _audio(audio), _random(random), _lipSyncMode(lipSyncMode) {}

	/**
	 * Shows `text` and plays `sample` (0 silent). A voiced line lasts its
	 * voice plus 150 ms, a silent one 55 ms a character and at least 3 s;
	 * never less than `minimumDuration`.
	 */
	void start(const Common::U32String &text, uint16 sample, bool staticCue, uint32 now, uint8 colour,
	           uint32 minimumDuration);
	/** Stops the voice and clears the line. */
	void stop();
	/** Clears the line and leaves the voice alone. */
	void reset();

	bool shown() const { return !_text.empty(); }
	const Common::U32String &text() const { return _text; }
	uint8 colour() const { return _colour; }
	uint32 endTime() const { return _endTime; }
	/** The mouth shape at `now`; 0 without lip sync. */
	byte mouth(uint32 now) const { return _lipSyncMode ? _lipSync.frame(now) : 0; }
	void setLipSyncMode(uint8 mode) { _lipSyncMode = mode; }

private:
	DashwickAudio &_audio;
	Common::RandomSource &_random;
	uint8 _lipSyncMode;
	DashwickLipSync _lipSync;
	Common::U32String _text;
	uint8 _colour = 0;
	uint32 _endTime = 0;
};

} // namespace Velmora

#endif
