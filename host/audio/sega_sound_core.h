#ifndef AUDIO_SEGA_SOUND_CORE_H
#define AUDIO_SEGA_SOUND_CORE_H

#include "audio/mixer.h"
#include "audio/sega_fm.h"
#include "audio/sega_pcm.h"
#include "common/mutex.h"
#include "common/ptr.h"
#include "common/stream.h"

#include <memory>
#include <vector>

class SegaAudioPluginDriver;

namespace Audio {

/**
 * The FM and PCM chips of one console, with their timers, user volumes and
 * the streams that feed PCM windows, playing as one permanent stream of the
 * plain sound type at the FM chip's rate (the mixer converts it to the
 * output rate; PCM is interpolated from its own rate).
 *
 * Every interface on the same mixer shares one core (reference-counted: the
 * first init() creates it, the last interface to go stops its stream).
 *
 * Lock: one recursive mutex, held by the mixer thread while it renders and
 * calls the drivers' timer callbacks, and by every call below. Nothing done
 * under it takes a mixer lock, so the mixer's lock always comes first.
 */
class SegaSoundCore {
public:
	static constexpr int kRate = SegaFMChip::kSampleRate;
	static constexpr int kDefaultVolume = 192;
	static constexpr int kMaxVolume = 256;
	/** Effect mask bits: FM channels 1-6 at bits 0-5, PCM channels 0-7 at bits 9-16. */
	static constexpr int kMaskFMShift = 0;
	static constexpr int kMaskPCMShift = 9;

	/** The core of `mixer`, created and started when it has none. */
	static std::shared_ptr<SegaSoundCore> acquire(Mixer *mixer);
	/** Drops one user; the last one stops the core's stream (waiting for the mixer's pass). Call without the lock. */
	static void release(std::shared_ptr<SegaSoundCore> &core);

	explicit SegaSoundCore(Mixer *mixer);
	SegaSoundCore(const SegaSoundCore &) = delete;
	SegaSoundCore &operator=(const SegaSoundCore &) = delete;

	Common::Mutex &mutex() { return _mutex; }

	void attachDriver(SegaAudioPluginDriver *driver);
	void detachDriver(SegaAudioPluginDriver *driver);

	void writeReg(int bank, uint8 reg, uint8 value);
	void loadPCMData(uint16 addr, const uint8 *data, uint16 length);
	void playPCMChannel(int ch, uint8 startPage, uint16 loopAddr, uint16 step, uint8 pan, uint8 volume);
	void playPCMStream(const Common::SharedPtr<Common::SeekableReadStream> &stream, uint8 startPage, uint16 window,
	                   int ch, uint16 step, uint8 pan, uint8 volume);
	void stopPCMChannel(int ch);
	bool isPCMChannelPlaying(int ch);

	void setMusicVolume(int volume);
	void setSoundEffectVolume(int volume);
	void setSoundEffectChanMask(int mask);

	/** Renders `frames` stereo frames at kRate, running the timer callbacks on the way. */
	void render(int16 *out, int frames);
	/**
	 * Runs the PCM chip alone for `count` of its own samples (stereo pairs
	 * into `out`), feeding streams as render() does: the chip's exact output.
	 */
	void renderPCM(int32 *out, int count);

private:
	/** A stream playing through a ring of PCM RAM, refilled one half at a time. */
	struct PCMFeed {
		Common::SharedPtr<Common::SeekableReadStream> stream;
		uint16 windowStart = 0;
		uint32 windowSize = 0;
		int playingHalf = 0;
		bool ended = false;
	};

	void updateGains();
	void fillHalf(PCMFeed &feed, int half);
	void tickPCM();
	void runTimers(int samples);
	int samplesToNextEvent() const;

	Mixer *const _mixer;
	SoundHandle _handle;
	int _users = 0; // guarded by the registry's lock

	Common::Mutex _mutex;
	SegaFMChip _fm;
	SegaPCMChip _pcm;
	PCMFeed _feeds[SegaPCMChip::kChannels];
	std::vector<uint8> _feedBuffer;
	std::vector<SegaAudioPluginDriver *> _drivers;

	int _musicVolume = kDefaultVolume, _effectVolume = kDefaultVolume;
	int _effectMask = 0;
	int _fmGain[SegaFMChip::kChannels];
	int _pcmGain[SegaPCMChip::kChannels];

	/** PCM output: the last two chip samples and the position between them in 1/kRate. */
	int32 _pcmPrev[2] = {0, 0}, _pcmCur[2] = {0, 0};
	int _pcmPhase = 0;
	/** Progress to the next 60 Hz call, in 1/60 samples. */
	int _sixtyHzPhase = 0;

	friend class SegaCoreStream;
};

} // namespace Audio

#endif
