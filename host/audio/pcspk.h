#ifndef AUDIO_PCSPK_H
#define AUDIO_PCSPK_H

#include "audio/mixer.h"
#include "common/types.h"

#include <memory>

namespace Audio {

/**
 * The PC speaker: a tone at 1193182 / (PIT divisor) Hz played through the
 * mixer as a sound effect. The amplitude is volume × 64.
 *
 * The speaker's sound lives in a generator it shares with its mixer stream:
 * deleting the speaker only marks the stream finished (the mixer frees it at
 * its next pass), so it never waits for the mixer.
 */
class PCSpeaker {
public:
	enum WaveForm {
		kWaveFormSquare = 0,
		kWaveFormSine = 1,
		kWaveFormSaw = 2,
		kWaveFormTriangle = 3
	};

	/** The programmable interval timer's input clock, in Hz. */
	static constexpr uint32 kPitClockHz = 1193182;
	static constexpr byte kDefaultVolume = 255;

	PCSpeaker();
	~PCSpeaker();
	PCSpeaker(const PCSpeaker &) = delete;
	PCSpeaker &operator=(const PCSpeaker &) = delete;

	/** Starts the speaker's stream on g_system's mixer; false when there is no mixer output. */
	bool init();

	/**
	 * Plays a tone of `freq` Hz for `lengthMicros` µs (negative: until stop()),
	 * replacing the one playing. A frequency ≤ 0 or a length of 0 plays nothing.
	 */
	void play(WaveForm wave, float freq, int32 lengthMicros);
	/** The frequency a PIT divisor gives (divisor 0 counts as 65536). */
	static float frequencyForDivisor(uint32 divisor);

	void stop();
	bool isPlaying() const;
	void setVolume(byte volume);
	byte getVolume() const;

	/** Renders as the mixer would (tests, or a caller without a mixer). Mono, getRate() frames per second. */
	int readBuffer(int16 *buffer, int numSamples);
	int getRate() const;

private:
	class Generator;
	class Stream;

	std::shared_ptr<Generator> _generator;
	SoundHandle _handle;
};

} // namespace Audio

#endif
