#ifndef TOVIK_MIDI_H
#define TOVIK_MIDI_H

#include "audio/mididrv_emulated.h"
#include "audio/midiparser.h"
#include "common/mutex.h"

namespace OPL {
class OPL;
} // namespace OPL

namespace Audio {
class EmulatedChip;
class Mixer;
} // namespace Audio

namespace Tovik {

/** One instrument of a CMF song: the register bytes of the two operators. */
struct AdlibInstrument {
	uint8 modulatorCharacteristic;
	uint8 carrierCharacteristic;
	uint8 modulatorScalingOutput;
	uint8 carrierScalingOutput;
	uint8 modulatorAttackDecay;
	uint8 carrierAttackDecay;
	uint8 modulatorSustainRelease;
	uint8 carrierSustainRelease;
	uint8 modulatorWaveSelect;
	uint8 carrierWaveSelect;
	uint8 feedbackConnection;

	uint8 byteAt(int i) const;
};

/**
 * Creative Music File songs ("CTMF", version 1.1): the header, the
 * instruments and one track of MIDI events. The header's offsets and the
 * instrument records are checked against the song's size; events the driver
 * does not play are skipped by their standard MIDI lengths.
 */
class MidiParser_CTMF : public MidiParser {
public:
	static constexpr int kMaxInstruments = 16;
	static constexpr uint32 kHeaderSize = 40;

	MidiParser_CTMF();
	~MidiParser_CTMF() override;

	bool loadMusic(const byte *data, uint32 size) override;

	const AdlibInstrument *instruments() const { return _instruments; }
	int instrumentsCount() const { return _instrumentsCount; }

protected:
	void parseNextEvent(EventInfo &info) override;

private:
	AdlibInstrument _instruments[kMaxInstruments];
	int _instrumentsCount = 0;
	uint16 _instrumentsOffset = 0;
	uint16 _musicOffset = 0;
	uint16 _ticksPerQuarter = 0;
};

/** The AdLib card: MIDI messages become register writes of an emulated OPL2. */
class AdlibMidiDriver : public MidiDriver_Emulated {
public:
	explicit AdlibMidiDriver(Audio::Mixer *mixer);
	~AdlibMidiDriver() override;

	bool isStereo() const override { return _isStereo; }
	int getRate() const override;
	void generateSamples(int16 *buf, int numFrames) override;
	int open() override;
	void close() override;
	void send(uint32 b) override;
	void metaEvent(byte, const byte *, uint16) override {}
	void sysEx(const byte *, uint16) override {}

	void setInstruments(const AdlibInstrument *instruments, int count) {
		_adlibInstruments = instruments;
		_adlibInstrumentsCount = count;
	}
	uint8 registerValue(int reg) const { return _adlibRegisters[reg & 0xFF]; }

	struct AdlibVoice {
		int32 channel; // -1 = free
		int32 note;
		int32 age;
	};
	const AdlibVoice &voice(int i) const { return _adlibVoices[i]; }
	bool rhythmMode() const { return _adlibRhythmMode; }

private:
	void writeRegister(int reg, uint8 value);
	void adlibTurnNoteOn(int channel, int note, int velocity);
	void adlibSetupInstrument(int voice, const AdlibInstrument &instrument);
	void adlibSetupPercussion(int channel, const AdlibInstrument &instrument);
	void adlibSetupNote(int voice, int note, int velocity);
	void keyOff(int voice);

	OPL::OPL *_opl = nullptr;
	Audio::EmulatedChip *_emulatedChip = nullptr;
	bool _isStereo = false;
	uint8 _adlibRegisters[256] = {};
	bool _adlibRhythmMode = false;
	AdlibVoice _adlibVoices[18] = {};
	int32 _midiPrograms[18] = {};
	const AdlibInstrument *_adlibInstruments = nullptr;
	int _adlibInstrumentsCount = 0;
};

/** The CMF player: the parser and the driver, kept apart from the mixer thread by one lock. */
class MidiPlayer {
public:
	explicit MidiPlayer(Audio::Mixer *mixer);
	~MidiPlayer();
	MidiPlayer(const MidiPlayer &) = delete;
	MidiPlayer &operator=(const MidiPlayer &) = delete;

	/** The data stays the caller's and must outlive the song. */
	void playMusic(byte *data, uint32 size);
	void stopMusic();
	bool isPlaying();

	AdlibMidiDriver *driver() { return _driver; }
	/** Runs the parser one timer step as the mixer thread does (for tests). */
	static void updateTimerCallback(void *param);

private:
	MidiParser_CTMF *_parser;
	AdlibMidiDriver *_driver;
	Common::Mutex _mutex;
	bool _isPlaying = false;
};

} // namespace Tovik

#endif
