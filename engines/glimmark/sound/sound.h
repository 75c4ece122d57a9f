#ifndef GLIMMARK_SOUND_H
#define GLIMMARK_SOUND_H

#include "common/language.h"
#include "common/types.h"

namespace Audio {
class Mixer;
} // namespace Audio

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Glimmark {

class FIO;

/**
 * The console's sound hardware as the sound engine drives it: CD audio, the
 * FM driver's command path and the PCM player.
 */
class SoundDevice {
public:
	virtual ~SoundDevice() = default;

	/** 0 on success, else 1 (sound driver), 2 (audio CD) or 3 (sound data). */
	virtual int init(Audio::Mixer *mixer) = 0;
	virtual void update() = 0;
	virtual void pause(bool pause) = 0;

	/** Device track numbers count from 0; `time` is a BCD time stamp (0: from the start). */
	virtual bool cdaPlay(int track, uint32 time) = 0;
	virtual void cdaStop() = 0;
	virtual bool cdaIsPlaying() const = 0;
	virtual uint32 cdaGetTime() const = 0;
	/** The playing track, -1 for none. */
	virtual int8 cdaGetCurTrack() const = 0;

	virtual void fmSendCommand(int cmd, int arg) = 0;
	/** Bits 7 and 6: music and effect ended; low nibble: counts those events. */
	virtual uint8 fmGetStatus() const = 0;
	virtual void pcmSendCommand(int cmd, int arg) = 0;
	virtual void pcmInitSound(int resource) = 0;
	virtual uint8 pcmGetStatus() const = 0;
	virtual int16 pcmGetResourceId() const = 0;

	virtual void reduceVolume2(bool reduce) = 0;
	virtual void setMusicVolume(int volume) = 0;
	virtual void setSoundEffectVolume(int volume) = 0;

	/** The console's chips driven through the host; null where they cannot be made. */
	static SoundDevice *createSegaSoundDevice(FIO *fio);
};

/**
 * One facade for the script, the command queue and the scenes: CD audio, FM
 * music and effects and PCM sounds, with the status blocks the callers poll.
 */
class SoundEngine {
public:
	/** FM status block: music id, effect id, driver event counter, effect block flag, reduced volume. */
	enum FMStatus { kFMMusic = 0, kFMEffect = 1, kFMCounter = 2, kFMEffectBlock = 3, kFMReducedVolume = 4 };
	/** PCM status block: device status, block flag, then two int16 resource ids in host order. */
	enum PCMStatus { kPCMDevice = 0, kPCMBlock = 1, kPCMResource = 2, kPCMSavedResource = 4 };

	/** `device` (owned) replaces the one the platform would get; for tests. */
	SoundEngine(FIO *fio, Common::Platform platform, int musicDevices, SoundDevice *device = nullptr);
	~SoundEngine();
	SoundEngine(const SoundEngine &) = delete;
	SoundEngine &operator=(const SoundEngine &) = delete;

	bool init(Audio::Mixer *mixer);
	void update();
	void pause(bool pause);

	void cdaPlay(int track);
	void cdaStop();
	bool cdaIsPlaying() const;
	uint32 cdaGetTime() const;
	void cdaRestore();

	void fmSendCommand(int cmd, int arg, int kind);
	uint8 *fmGetStatus() { return _fmStatus; }
	void pcmSendCommand(int cmd, int arg);
	void pcmInitSound(int resource);
	uint8 *pcmGetStatus() { return _pcmStatus; }
	int16 pcmResourceId(int which) const;

	void reduceVolume2(bool reduce);
	void setMusicVolume(int volume);
	void setSoundEffectVolume(int volume);

	void saveState(Common::WriteStream &out, uint16 flags) const;
	/** Reads the sound section; false when the bytes are not one. */
	bool loadState(Common::SeekableReadStream &in, uint16 flags);

	int16 pendingCDTrack() const { return _pendingTrack; }
	uint32 pendingCDTime() const { return _pendingTime; }

private:
	void setPCMResourceId(int which, int16 id);

	uint8 _fmStatus[5] = {0, 0, 0, 0, 0};
	uint8 _pcmStatus[6] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
	SoundDevice *_dev = nullptr;
	/** False when the game cannot have sound at all (no music device, another platform). */
	bool _deviceWanted = false;
	int16 _pendingTrack = -1;
	uint32 _pendingTime = 0;
};

} // namespace Glimmark

#endif
