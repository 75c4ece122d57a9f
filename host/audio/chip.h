#ifndef AUDIO_CHIP_H
#define AUDIO_CHIP_H

#include "audio/mixer.h"
#include "common/func.h"
#include "common/types.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace Audio {

/**
 * A sound chip that plays through the mixer and drives its player with a
 * timer that counts rendered audio rather than wall time, so the music keeps
 * step with what is heard however the mixer is scheduled.
 */
class Chip {
public:
	typedef Common::Functor0<void> TimerCallback;
	static constexpr int kDefaultCallbackFrequency = 250;

	virtual ~Chip() {}

	/**
	 * Plays the chip as a permanent stream of the plain sound type and calls
	 * `callback` `timerFrequency` times per second of rendered audio, on the
	 * mixer thread. The chip owns the callback (null: none). Starting again
	 * stops first.
	 */
	virtual void start(TimerCallback *callback, int timerFrequency = kDefaultCallbackFrequency) = 0;
	/**
	 * Removes the chip from the mixer. Once this returns no callback runs,
	 * even when called from inside the callback itself. Waits for the mixer's
	 * current pass, so the caller must not hold a lock the callback takes.
	 */
	virtual void stop() = 0;
};

/**
 * A chip rendered in software. A driver may also pull it directly through
 * readBuffer() without starting it (it then mixes the chip into its own
 * stream); the timer still paces, but without a callback nothing runs.
 *
 * Pacing is exact: the k-th tick falls on the first sample frame at or past
 * k × rate / frequency, kept as an integer remainder in units of
 * 1 / frequency frames, so no error accumulates over any length of play.
 */
class EmulatedChip : virtual public Chip {
public:
	explicit EmulatedChip(int rate);
	/** Derived chips must call stop() in their own destructor (the mixer may still be rendering them). */
	~EmulatedChip() override;
	EmulatedChip(const EmulatedChip &) = delete;
	EmulatedChip &operator=(const EmulatedChip &) = delete;

	void start(TimerCallback *callback, int timerFrequency = kDefaultCallbackFrequency) override;
	void stop() override;
	bool isStarted() const { return _started; }

	/**
	 * Renders `numSamples` samples (both channels count when stereo; an even
	 * number then), calling the timer callback at each tick passed. Returns
	 * the samples written, always all of them.
	 */
	int readBuffer(int16 *buffer, int numSamples);
	virtual bool isStereo() const = 0;
	/** Sample frames per second: the mixer's output rate when the chip was made. */
	int getRate() const { return _rate; }
	/** Ticks per second from now on (values below 1 become 1). */
	void setCallbackFrequency(int hz);
	int getCallbackFrequency() const { return _frequency; }

protected:
	/** Fills `numFrames` frames (2 × numFrames samples when stereo). Called on the rendering thread. */
	virtual void generateSamples(int16 *buffer, int numFrames) = 0;

private:
	class Stream;

	const int _rate;
	/** Guards the pacing state between a rendering thread and setCallbackFrequency(). */
	std::mutex _paceMutex;
	int _frequency = kDefaultCallbackFrequency;
	/** Distance to the next tick in units of 1 / _frequency frames. */
	int64 _untilTick;

	std::unique_ptr<TimerCallback> _callback;
	/** Checked before every callback: cleared by stop() without waiting. */
	std::atomic<bool> _callbackEnabled{false};
	/** The thread running the callback right now (none when idle). */
	std::atomic<std::thread::id> _callbackThread{};
	/** A callback that stopped its own chip: freed once it has returned. */
	std::unique_ptr<TimerCallback> _retiredCallback;

	Mixer *_mixer = nullptr;
	SoundHandle _handle;
	bool _started = false;
};

} // namespace Audio

#endif
