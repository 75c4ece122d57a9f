#ifndef GLIMMARK_FMDRIVER_SCD_H
#define GLIMMARK_FMDRIVER_SCD_H

#include "audio/sega_audio.h"
#include "common/mutex.h"

#include "sound/sound_device_scd.h"

#include <memory>
#include <vector>

namespace Audio {
class Mixer;
}

namespace Glimmark {

/** The drum mailbox: the rhythm channels write it on the audio thread, the PCM player reads it each frame. */
struct MessageHandler {
	uint8 message[3] = {};
	uint8 counter = 0;
	uint8 handled = 0;
	Common::Mutex mutex;
};

/** Where the FM driver's register writes go: the chip, or a recorder in tests. */
class FMChipPort {
public:
	virtual ~FMChipPort() = default;
	virtual void writeReg(uint8 part, uint8 reg, uint8 value) = 0;
	virtual void setSoundEffectChanMask(int mask) = 0;
};

/** State the driver shares with its ten channels. */
struct SndDriverState {
	enum Flags : uint16 {
		kEffectHoldsCh5 = 0x01,
		kEffectHoldsCh6 = 0x02,
		kMusicStoppedByLevel = 0x08,
		kRestoring = 0x20,
		kProcessingEffects = 0x40,
		kEffectActive = 0x80,
		kFreqChanged = 0x400,
		kMono = 0x800,
		kBreak = 0x1000,
		kStartingEffect = 0x2000,
		kSkipUpdate = 0x4000
	};
	uint8 fadeLevel = 0;
	uint8 capLevel = 0;
	uint16 flags = 0;
	uint16 volumeUpdateMask = 0;
	uint16 musicChannelMask = 0;
	uint8 rhythmMessage[3] = {};
	uint8 effectId[2] = {};
	uint8 restore[2] = {};
	uint8 events = 0;
	uint8 status = 0;
	uint8 occupancy = 0;

	/** Moves pending end events into the published status byte. */
	void publishEvents();
};

/** One sequencer channel: reads its byte code and plays notes on one FM channel or as drums. */
class ZorvathMCDSndChannel {
public:
	ZorvathMCDSndChannel(uint8 id, FMChipPort *port, SndDriverState &state);
	virtual ~ZorvathMCDSndChannel() = default;

	virtual bool checkTicker();
	virtual void update() = 0;

	void clear();
	void setInstrumentData(const uint8 *data, uint32 size) {
		_instrumentData = data;
		_instrumentDataSize = size;
	}
	/** Starts the byte code at `start` within `data` (of `size` bytes). */
	void start(const uint8 *data, uint32 size, uint32 start, uint8 soundId, uint8 occupancy, bool effect);
	void setNeedsInit() { _v.needsInit = 1; }
	/** Silences the carriers of a playing music channel. */
	void silenceCarriers();

	uint8 soundId() const { return _v.soundId; }
	uint8 occupancy() const { return _v.occupancy; }
	void setOccupancy(uint8 o) { _v.occupancy = o; }
	void setSoundId(uint8 id) { _v.soundId = id; }
	uint8 regIndex() const { return _regIndex; }
	uint8 id() const { return _id; }
	uint16 pitch() const { return _v.pitch; }
	uint16 volume() const { return _v.volume; }
	uint8 velocity() const { return _v.velocity; }
	uint8 program() const { return _v.program; }
	uint8 keyOffCountdown() const { return _v.keyOffCountdown; }
	uint8 durationCounter() const { return _v.durationCounter; }
	uint16 repeatPitch(int level) const { return (uint16)_v.repeatPitch[level]; }
	uint32 position() const { return _v.pos; }

	/** The frequency registers' value for `pitch`. */
	static uint16 frequency(uint16 pitch);
	/** Carrier operators of each algorithm: bit 7 0x4C, bit 6 0x44, bit 5 0x48, bit 4 0x40. */
	static const uint8 kCarriers[8];

protected:
	typedef void (ZorvathMCDSndChannel::*Operation)();

	bool hardwareTaken() const;
	void writeReg(uint8 reg, uint8 value);
	void keyOn();
	void keyOff();
	/** The next byte code byte; `who` names the reader in the error. */
	uint8 readByte(const char *who);
	void runOpcode(uint8 op);
	void nextTick();
	void noteOn(uint8 note);
	void setPitchBend();
	void addToMessage(uint8 note);
	void endOfData();
	void programChange(const char *who);

	void setProgram(uint8 prg);
	void chanOff();
	void setParameter(uint8 para, uint8 value);
	void updateVolumeAndFrequency();
	int16 getVbrModifier();
	void recalcAndSetChannelVolume();
	void writeFrequency(uint16 pitch);
	void volumeStep();
	void panEffect();

	void op_break_toneOff();
	void op_break_keepTone();
	void op_programChange();
	void op_panPos();
	void op_vibrato();
	void op_pitchBendSpecial();
	void op_setRepeatSectionMarker1();
	void op_repeatSection1();
	void op_setRepeatSectionMarker2();
	void op_repeatSection2();
	void op_setSpeed();
	void op_panEffect();
	void op_transposeCr();
	void op_toggleLFO();
	void op_setVolume();
	void op_volumeSlide();
	void op_portamento();
	void op_pitchWheel();
	void op_transposeFn();
	void op_nop();
	void op_lfoSensivity();
	void op_ampModSensitivity();
	void op_setThemeMarker();
	void op_repeatTheme();
	void op_vibratoDepthModulation();
	void op_envRate();
	void op_changePitchBendMod();
	void op_jump();
	void op_jumpToSubroutine();
	void op_return();
	void repeatSection(int level, const char *who);
	void jump(uint32 from, int32 offset);
	/** A big-endian signed 32-bit operand. */
	int32 readOffset(const char *who);
	/** The volume slide and, when due, the new operator levels. */
	void updateVolume();

	static const Operation kOperations[32];

	/** What a sound start or `clear` resets: note, timing, modulation and byte-code position. */
	struct Voice {
		uint8 soundId = 0, occupancy = 0;
		uint8 repeatCount[2] = {};
		uint8 speed = 0, ticker = 0;
		uint8 slideSteps = 0, slideStepsSetting = 0, slideDelay = 0, slideDelaySetting = 0;
		uint8 vbrDelay = 0, vbrPhase = 0, vbrRate = 0;
		uint8 depthModCounter = 0, vbrDelaySetting = 0, depthModSteps = 0, vbrDepth = 0;
		uint8 velocity = 0;
		uint8 volSlideSteps = 0, volSlideTarget = 0;
		uint8 panEffectCounter = 0, panEffectPeriod = 0, panBits = 0, panEffectType = 0, panEffectState = 0;
		uint8 keyOffCountdown = 0, noteLength = 0, gate = 0, prevGate = 0, durationCounter = 0;
		uint8 jitterAcc = 0, jitterRate = 0;
		uint8 flags = 0;
		uint8 program = 0;
		uint8 ticked = 0;
		uint8 fmsValue = 0, amsValue = 0, fmsDelay = 0, amsDelay = 0, fmsCountdown = 0, amsCountdown = 0;
		uint8 needsInit = 0;
		uint8 keyOffFirst = 0;
		int8 transposeCoarse = 0;
		int16 repeatVolume[2] = {};
		int16 repeatPitch[2] = {};
		int16 volSlideStep = 0, pitchSlideStep = 0, wheelOffset = 0, vbrDepthStep = 0;
		int16 transposeFine = 0;
		uint16 volume = 0, pitch = 0, targetPitch = 0, vbrCurDepth = 0;
		uint16 jitterPos = 0, jitterMask = 0;
		uint16 releaseRate = 0, releaseAcc = 0;
		uint16 lastPitch = 0;
		uint32 returnPos = 0, themeMarker = 0, themeReturn = 0, repeatMarker[2] = {};
		/** The byte code lies in [start, end) of `data`. */
		const uint8 *data = nullptr;
		uint32 pos = 0, start = 0, end = 0;
	};
	Voice _v;
	/** The instrument's register image: it outlives the notes. */
	uint8 _algorithm = 0;
	uint8 _regB4 = 0;
	uint8 _opLevels[4] = {};

	uint8 _regIndex, _id, _part, _chanInPart;
	FMChipPort *_port;
	const uint8 *_instrumentData = nullptr;
	uint32 _instrumentDataSize = 0;
	SndDriverState &_state;

	enum ChannelFlags : uint8 { kEffect = 1, kInSubroutine = 4, kPortamento = 0x10, kEnded = 0x20, kTheme1 = 0x40, kTheme2 = 0x80 };
};

/** An FM channel: music channels 0-5 and the effect channels 8 and 9. */
class ZorvathMCDSndChannelDef : public ZorvathMCDSndChannel {
public:
	using ZorvathMCDSndChannel::ZorvathMCDSndChannel;
	void update() override;
};

/** A rhythm channel (6 and 7): its notes become drum requests for the PCM player. */
class ZorvathMCDSndChannelRtm : public ZorvathMCDSndChannel {
public:
	using ZorvathMCDSndChannel::ZorvathMCDSndChannel;
	bool checkTicker() override;
	void update() override;
};

/**
 * The game's FM sequencer: 60 music pieces and 62 effects from FMWR_1.BIN on
 * ten channels, one tick per chip timer A period on the audio thread.
 */
class ZorvathMCDAudioDriver : public SegaAudioPluginDriver, public FMDriver, private FMChipPort {
public:
	static const uint32 kInstrumentDataSize = 0x1E00;
	static const uint32 kTrackBankASize = 0x0A46;
	static const int kRingSize = 32;
	static const int kChannels = 10;

	/** `port`, when given, receives the register writes instead of the chip (tests). */
	ZorvathMCDAudioDriver(Audio::Mixer *mixer, MessageHandler *handler, FMChipPort *port = nullptr);
	~ZorvathMCDAudioDriver() override;

	/** Attaches to the chip and writes its start-up registers; false without a mixer. */
	bool initChip();
	bool loadData(const uint8 *data, uint32 size);

	// FMDriver
	void doCommand(uint8 cmd, int arg) override;
	uint8 status() override;
	void setVolumeLevels(uint8 fader, uint8 cap) override;

	void timerCallbackA() override;

	const SndDriverState &state() const { return _state; }
	const ZorvathMCDSndChannel &channel(int id) const { return *_channels[id]; }

private:
	void writeReg(uint8 part, uint8 reg, uint8 value) override;
	void setSoundEffectChanMask(int mask) override;
	Common::MutexLock lock();
	void reset();
	void stopChannels(int mode);
	void nextTick();
	void updateRtmChannels();
	void startSound(uint8 id);
	/** Offset of track `index` of the current bank within the track data. */
	uint32 getTrack(uint8 index) const;

	SndDriverState _state;
	uint8 _ring[kRingSize] = {};
	uint8 _ringWrite = 0;
	uint8 _ringRead = 0;
	MessageHandler *_handler;
	std::unique_ptr<ZorvathMCDSndChannel> _channels[kChannels];
	std::unique_ptr<SegaAudioInterface> _sai;
	FMChipPort *_port;
	Common::Mutex _mutex;
	std::vector<uint8> _instrumentData;
	std::vector<uint8> _trackData;
	uint32 _trackDataSize2 = 0;
};

} // namespace Glimmark

#endif
