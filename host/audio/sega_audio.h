#ifndef AUDIO_SEGA_AUDIO_H
#define AUDIO_SEGA_AUDIO_H

#include "common/mutex.h"
#include "common/ptr.h"
#include "common/stream.h"
#include "common/types.h"

#include <memory>

namespace Audio {
class Mixer;
class SegaSoundCore;
} // namespace Audio

/**
 * Receives the chip's timer events, on the mixer thread, with the
 * interface's lock held. Every callback does nothing here.
 */
class SegaAudioPluginDriver {
public:
	virtual ~SegaAudioPluginDriver() {}
	/** Sixty times per second of rendered sound. */
	virtual void timerCallback60Hz() {}
	/** At each overflow of FM timer A (every 1024 − A samples at 53267 Hz). */
	virtual void timerCallbackA() {}
	/** At each overflow of FM timer B (every 16 × (256 − B) samples). */
	virtual void timerCallbackB() {}
};

/**
 * The console's FM and PCM chips as a plug-in sees them. Several interfaces
 * on one mixer share one chip core: volumes and the effect mask set through
 * one govern what is written through another. Calls before a successful
 * init() do nothing.
 *
 * Threads: every call takes the core's lock; the mixer thread holds it while
 * it renders and runs the timer callbacks, so a caller holding
 * stackLockMutex() excludes them. The destructor stops this interface's
 * callbacks: none runs once it has returned.
 */
class SegaAudioInterface {
public:
	SegaAudioInterface(Audio::Mixer *mixer, SegaAudioPluginDriver *driver);
	~SegaAudioInterface();
	SegaAudioInterface(const SegaAudioInterface &) = delete;
	SegaAudioInterface &operator=(const SegaAudioInterface &) = delete;

	/** Attaches to (or creates) the mixer's chip core; false without a mixer. */
	bool init();

	/** FM register write, bank 0 (channels 1-3) or 1 (channels 4-6). */
	void writeReg(uint8 part, uint8 reg, uint8 value);

	void loadPCMData(uint16 addr, const uint8 *data, uint16 len);
	/** Plays wave RAM from startPage × 256; at the end marker the channel goes on at `loopAddr`. */
	void playPCMChannel(uint8 ch, uint8 startPage, uint16 loopAddr, uint16 rate, uint8 pan, uint8 vol);
	/**
	 * Plays `stream` through the `window` bytes of wave RAM from startPage ×
	 * 256, refilled on the mixer thread as it plays; the sound ends at the
	 * stream's first end marker (not played) or at its end.
	 */
	void playPCMStream(Common::SharedPtr<Common::SeekableReadStream> stream, uint8 startPage, uint16 window, uint8 ch,
	                   uint16 rate, uint8 pan, uint8 vol);
	void stopPCMChannel(uint8 ch);
	bool isPCMChannelPlaying(uint8 ch);

	/** 0-256; 192 at first. */
	void setMusicVolume(int volume);
	void setSoundEffectVolume(int volume);
	/** Channels played at the effect volume: bits 0-5 FM channels 1-6, bits 9-16 PCM channels 0-7. */
	void setSoundEffectChanMask(int mask);

	/** Holds the core's lock until the returned object goes. */
	Common::MutexLock stackLockMutex();

private:
	Audio::Mixer *const _mixer;
	SegaAudioPluginDriver *const _driver;
	std::shared_ptr<Audio::SegaSoundCore> _core;
	/** Locked by stackLockMutex() before init(). */
	Common::Mutex _idleMutex;
};

#endif
