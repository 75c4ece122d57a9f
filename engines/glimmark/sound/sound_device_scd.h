#ifndef GLIMMARK_SOUND_DEVICE_SCD_H
#define GLIMMARK_SOUND_DEVICE_SCD_H

#include "common/mutex.h"
#include "common/ptr.h"
#include "common/stream.h"

#include "sound/sound.h"

#include <functional>
#include <memory>
#include <vector>

class AudioCDManager;
class OSystem;
class SegaAudioInterface;

namespace Glimmark {

struct MessageHandler;
class FMChipPort;

/** The PCM chip operations the sample player uses: the chip, or a recorder in tests. */
class PCMChipPort {
public:
	virtual ~PCMChipPort() = default;
	virtual void loadPCMData(uint16 addr, const uint8 *data, uint16 len) = 0;
	virtual void playPCMChannel(uint8 ch, uint8 startPage, uint16 loopAddr, uint16 rate, uint8 pan, uint8 vol) = 0;
	virtual void playPCMStream(Common::SharedPtr<Common::SeekableReadStream> stream, uint8 startPage, uint16 window,
	                           uint8 ch, uint16 rate, uint8 pan, uint8 vol) = 0;
	virtual void stopPCMChannel(uint8 ch) = 0;
	virtual bool isPCMChannelPlaying(uint8 ch) = 0;
};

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

	/** Opens disc file `no` (the caller owns the stream), or null. */
	using FileOpener = std::function<Common::SeekableReadStream *(int no)>;

	/**
	 * `driver` (owned) is the FM driver when one is given; otherwise init()
	 * builds the game's own from the disc files that `files` opens. `pcm`,
	 * when given, receives the PCM chip calls (tests).
	 */
	SegaSoundDevice(OSystem *system, FMDriver *driver = nullptr, FileOpener files = nullptr, PCMChipPort *pcm = nullptr);
	/** Tests: the game's FM driver, built by init(), writes its registers to `port`. */
	void setFMPort(FMChipPort *port) { _fmPort = port; }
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
	void pcmSendCommand(int cmd, int arg) override;
	void pcmInitSound(int resource) override;
	uint8 pcmGetStatus() const override { return _pcmStatus; }
	int16 pcmGetResourceId() const override { return _pcmResourceNumber; }

	void reduceVolume2(bool reduce) override { _reducedVolume = reduce; }
	/** The player's volumes (0-256), for the device's own chip interface. */
	void setMusicVolume(int volume) override;
	void setSoundEffectVolume(int volume) override;

	/** Speech starts and ends: the music goes down to the speech level and back. */
	void duck() { _faderFlags = (uint8)((_faderFlags & ~kUnduck) | kDuck); }
	void unduck() { _faderFlags = (uint8)((_faderFlags & ~kDuck) | kUnduck); }
	uint8 fadeLevel() const { return _fadeLevel; }
	uint8 volumeCap() const { return _cap; }
	uint8 faderFlags() const { return _faderFlags; }
	uint32 cdStartTime() const { return _cdStartTime; }
	/** The level the fader table gives the driver for fader position `index`. */
	static uint8 faderTable(uint8 index);

	/** Reads the PCM tables and puts the resident drum instruments into PCM RAM. */
	bool pcmLoadData();
	/** The samples at console address `address`, from the cache or read from disc. */
	Common::SharedPtr<Common::SeekableReadStream> getSamplesStream(uint32 address);
	MessageHandler &driverMessage() { return *_message; }
	static const int kPCMUnits = 4;
	static const int kCacheEntries = 10;
	uint8 pcmUnitPriority(int unit) const { return _pcmSounds[unit].priority; }
	uint8 pcmUnitVolume(int unit) const { return _pcmSounds[unit].volume; }
	size_t pcmCacheSize() const { return _pcmCache.size(); }
	/** The PCM RAM range of resident instrument `i` (1-12). */
	uint32 pcmInstrumentStart(int i) const { return _pcmInstrumentInfo[i].start; }
	uint32 pcmInstrumentEnd(int i) const { return _pcmInstrumentInfo[i].end; }

private:
	/** The game's FM driver, the PCM chip and both sound data files: 0, or init()'s failure code. */
	int initGameSound(Audio::Mixer *mixer);
	void releaseGameSound();

	struct PCMResourceInfo {
		uint8 priority = 0, kind = 0, volume = 0, pan = 0;
		uint16 sector = 0, sectors = 0;
	};
	struct PCMResidentInfo {
		uint8 priority = 0;
		int8 unit = 0;
		uint8 volume = 0, pan = 0;
		uint16 rate = 0;
		uint32 address = 0;
	};
	struct PCMSound {
		uint8 flags = 0, instrument = 0, priority = 0, unit = 0;
		uint32 address = 0;
		uint8 baseVolume = 0, volume = 0, pan = 0;
		uint16 rate = 0;
	};
	struct PCMCacheEntry {
		uint32 address;
		int16 resource;
		std::shared_ptr<std::vector<uint8>> samples;
	};
	struct PCMRange {
		uint32 start = 0, end = 0;
	};

	void pcmStartSound(uint8 sound, int8 unit, uint8 vol);
	/** Fills `unit` from resident record `record` with the caller's volume scale. */
	void pcmFillUnit(PCMSound &unit, const PCMResidentInfo &record, uint8 vol);
	void pcmStartSoundInternal(int unit, uint8 channel, const PCMSound &snd);
	void pcmPanAndVolume(int unit, const PCMSound &snd, uint8 &pan, uint8 &vol) const;
	void pcmStartInstrument(int unit, uint8 instrument, uint8 vol);
	void pcmStopUnit(int unit);
	void pcmDelayedStart();
	void pcmCheckPlayStatus();
	void pcmHandleDriverMessage();
	bool startTrack(int track, uint32 frame);
	void updateVolumeFader();

	OSystem *_system;
	AudioCDManager *_cd = nullptr;
	FMDriver *_driver;
	FileOpener _files;
	PCMChipPort *_pcm;
	FMChipPort *_fmPort = nullptr;
	/** The device's own chip interface and its PCM port, made by init(). */
	std::unique_ptr<SegaAudioInterface> _sai;
	std::unique_ptr<PCMChipPort> _saiPort;
	std::unique_ptr<MessageHandler> _message;
	std::vector<PCMCacheEntry> _pcmCache;
	std::vector<PCMResourceInfo> _pcmResourceInfo;
	std::vector<PCMResidentInfo> _pcmResidentDataInfo;
	PCMRange _pcmInstrumentInfo[13];
	PCMSound _pcmSounds[kPCMUnits];
	uint8 _pcmMono = 0;
	int16 _pcmResourceNumber = -1;
	uint8 _pcmStatus = 0;
	uint8 _pcmResourceKind = 0;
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
