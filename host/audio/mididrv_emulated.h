#ifndef AUDIO_MIDIDRV_EMULATED_H
#define AUDIO_MIDIDRV_EMULATED_H

#include "audio/audiostream.h"
#include "audio/mididrv.h"
#include "audio/mixer.h"

#include <memory>
#include <mutex>

/**
 * A MIDI driver that synthesizes its own samples: an audio stream the mixer
 * pulls, which runs the driver's timer as it renders. readBuffer() renders
 * in pieces through generateSamples() and, each time 1 / base frequency s of
 * samples has been rendered, calls onTimer() and then the timer callback,
 * on the thread that reads the stream (the mixer thread).
 *
 * Samples per tick are kept in 16.16 fixed point:
 * (rate / f) × 65536 + ((rate mod f) × 65536) / f, computed by open() from
 * getRate() and the base frequency f (250 Hz unless a driver sets
 * _baseFreq, so the base tempo is 4,000 µs).
 *
 * A driver either plays itself (playStream on _mixerSoundHandle, permanent,
 * not freed by the mixer, stopped in its close()), or is shared with a
 * stream proxy through makeEmulatedDriverPlayer() so that closing it never
 * waits for the mixer.
 */
class MidiDriver_Emulated : public Audio::AudioStream, public MidiDriver {
public:
	static constexpr int kDefaultBaseFrequency = 250;

	explicit MidiDriver_Emulated(Audio::Mixer *mixer);
	~MidiDriver_Emulated() override {}

	// AudioStream.
	int readBuffer(int16 *data, const int numSamples) override;
	bool endOfData() const override { return false; }
	bool endOfStream() const override { return false; }

	/** Fills `numFrames` frames (interleaved, 2 × numFrames values, when stereo). */
	virtual void generateSamples(int16 *buf, int numFrames) = 0;
	/** Runs at every tick before the timer callback; the host's does nothing. */
	virtual void onTimer() {}

	// MidiDriver.
	/** Marks the driver open and computes the samples per tick; 0. */
	int open() override;
	bool isOpen() const override { return _isOpen; }
	/** Only clears the open flag and the callback: never waits for the mixer. */
	void close() override;
	void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) override;
	uint32 getBaseTempo() override { return 1000000 / (uint32)_baseFreq; }

protected:
	bool _isOpen = false;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _mixerSoundHandle;
	int _baseFreq = kDefaultBaseFrequency;
	/** Frames until the next tick, 16.16. */
	int _nextTick = 0;
	/** Frames per tick, 16.16. */
	int _samplesPerTick = 0;

private:
	/** Guards the callback pair against a change while the mixer thread reads it. */
	std::mutex _timerMutex;
	Common::TimerManager::TimerProc _timerProc = nullptr;
	void *_timerParam = nullptr;
};

/**
 * Wraps a driver that the caller shares with the mixer: open() also starts a
 * music stream that holds its own reference to the driver; close() and
 * deleting the wrapper only flip flags, and the mixer frees the stream (and
 * with the last reference the driver) when it drops the ended channel.
 */
MidiDriver *makeEmulatedDriverPlayer(std::shared_ptr<MidiDriver_Emulated> driver);

#endif
