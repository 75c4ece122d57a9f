#ifndef GLIMMARK_SOUND_DEVICE_SCD_H
#define GLIMMARK_SOUND_DEVICE_SCD_H

#include "sound/sound.h"

class AudioCDManager;
class OSystem;

namespace Glimmark {

/** What the sound device asks of the FM music driver, which runs on the audio thread. */
class FMDriver {
public:
	virtual ~FMDriver() = default;
	virtual void doCommand(uint8 cmd, int arg) = 0;
	/** Bits 7 and 6: music and effect ended; low nibble: counts those events. */
	virtual uint8 status() = 0;
	/** The fader's music level and the volume cap, each 0-255. */
	virtual void setVolumeLevels(uint8 fader, uint8 cap) = 0;
};

/**
 * The Mega-CD sound hardware: CD audio by track and BCD position, the FM
 * command ring drained one command a frame, and the music fader that fades
 * out, ducks under speech and caps the reduced volume.
 */
class SegaSoundDevice : public SoundDevice {
public:
	static const int kQueueSize = 128;
	/** Fader levels: full, under speech, and the cap of the reduced volume. */
	static const uint8 kFull = 0xFF;
	static const uint8 kDucked = 0x99;
	static const uint8 kReducedCap = 0x70;
	/** Fader flags. */
	enum { kDuck = 1, kUnduck = 2, kFadeOut = 4 };

	/** `driver` (owned) is the FM driver when one is given. */
	SegaSoundDevice(OSystem *system, FMDriver *driver = nullptr);
	~SegaSoundDevice() override;

	int init(Audio::Mixer *mixer) override;
	void update() override;
	void pause(bool pause) override;

	bool cdaPlay(int track, uint32 time) override;
	void cdaStop() override;
	bool cdaIsPlaying() const override;
	uint32 cdaGetTime() const override;
	int8 cdaGetCurTrack() const override;

	void fmSendCommand(int cmd, int arg) override;
	uint8 fmGetStatus() const override;
	void pcmSendCommand(int cmd, int arg) override {}
	void pcmInitSound(int resource) override {}
	uint8 pcmGetStatus() const override { return 0; }
	int16 pcmGetResourceId() const override { return -1; }

	void reduceVolume2(bool reduce) override { _reducedVolume = reduce; }
	void setMusicVolume(int volume) override {}
	void setSoundEffectVolume(int volume) override {}

	/** Speech starts and ends: the music goes down to the speech level and back. */
	void duck() { _faderFlags = (uint8)((_faderFlags & ~kUnduck) | kDuck); }
	void unduck() { _faderFlags = (uint8)((_faderFlags & ~kDuck) | kUnduck); }
	uint8 fadeLevel() const { return _fadeLevel; }
	uint8 volumeCap() const { return _cap; }
	uint8 faderFlags() const { return _faderFlags; }
	uint32 cdStartTime() const { return _cdStartTime; }
	/** The level the fader table gives the driver for fader position `index`. */
	static uint8 faderTable(uint8 index);

private:
	bool startTrack(int track, uint32 frame);
	void updateVolumeFader();

	OSystem *_system;
	AudioCDManager *_cd = nullptr;
	FMDriver *_driver;
	uint32 _cdStartTime = 0;
	uint8 _fmCmdQueue[kQueueSize] = {};
	uint8 _queueWrite = 0;
	uint8 _queueRead = 0;
	uint8 _fadeLevel = kFull;
	uint8 _lastFadeLevel = 0;
	uint8 _cap = kFull;
	uint8 _lastCap = 0;
	uint8 _faderFlags = 0;
	uint8 _duckCounter = 0;
	bool _reducedVolume = false;
	int32 _track = -1;
	uint32 _pauseTime = 0;
};

} // namespace Glimmark

#endif
