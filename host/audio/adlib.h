#ifndef AUDIO_ADLIB_H
#define AUDIO_ADLIB_H

#include "audio/mididrv_emulated.h"
#include "audio/opl.h"

#include <memory>
#include <mutex>

namespace Audio {

/** One FM operator's five registers (0x20, 0x40, 0x60, 0x80, 0xE0 + operator offset). */
struct AdLibOperator {
	/** Tremolo 0x80, vibrato 0x40, sustained envelope 0x20, key scaling of rate 0x10, frequency multiple 0x0F. */
	byte characteristic;
	/** Key scaling of level (bits 6-7) and attenuation 0-63 in 0.75 dB steps. */
	byte level;
	/** Attack rate (high nibble) and decay rate (low), 15 fastest. */
	byte attackDecay;
	/** Sustain level (high nibble, 3 dB steps down) and release rate (low). */
	byte sustainRelease;
	/** Waveform 0-3. */
	byte waveform;
};

/** A two-operator voice: the modulator feeds the carrier (or both sound, with connection bit 0 set). */
struct AdLibPatch {
	AdLibOperator modulator;
	AdLibOperator carrier;
	/** Register 0xC0: feedback of the modulator (bits 1-3) and connection (bit 0: 1 = additive). */
	byte feedbackConnection;
};

/** The General MIDI instrument bank of the AdLib driver (adlib_gm_bank.cpp). */
namespace AdLibBank {
/** The patch of a GM program 0-127. */
const AdLibPatch &melodicPatch(byte program);
/** The patch of a GM percussion key, and the note it sounds at; null for keys the bank lacks. */
const AdLibPatch *percussionPatch(byte key, byte &soundingNote);
} // namespace AdLibBank

/**
 * General MIDI on an OPL chip: nine two-operator voices shared by all 16
 * channels, channel 10 (index 9) playing percussion from a small drum map.
 * Note on, note off, program, volume (7), expression (11), pan (10: hard
 * left, centre or hard right, on a stereo OPL3 emulator only), sustain (64),
 * pitch bend with its range (registered parameter 0), all notes off and
 * reset controllers. A new note takes a free voice, the one released
 * longest ago first; with none free it steals the oldest sounding one.
 *
 * Thread-safe: messages from any thread, samples on the mixer thread.
 */
class AdLibMidiDriver : public MidiDriver_Emulated {
public:
	static constexpr int kNumVoices = 9;

	explicit AdLibMidiDriver(Mixer *mixer);
	~AdLibMidiDriver() override;

	/** Makes the chip (once) and sets it up; MERR_DEVICE_NOT_AVAILABLE without one ("opl_driver" none). */
	int open() override;
	using MidiDriver::send;
	void send(uint32 b) override;
	uint32 property(int prop, uint32 param) override;
	MidiChannel *allocateChannel() override { return _channelSet.allocate(); }
	MidiChannel *getPercussionChannel() override { return _channelSet.percussion(); }

	bool isStereo() const override;
	int getRate() const override;
	void generateSamples(int16 *buf, int numFrames) override;

	/** Voices keyed on now (tests). */
	int activeVoices();

private:
	struct Channel {
		byte program = 0;
		byte volume = 100;
		byte expression = 127;
		byte pan = 64;
		bool sustain = false;
		/** −8192..8191. */
		int bend = 0;
		int bendRangeSemitones = 2;
		/** Registered parameter selected by controllers 101/100 (0x3FFF: none). */
		int rpn = 0x3FFF;
	};
	struct Voice {
		/** MIDI channel, −1 while never used. */
		int channel = -1;
		/** The key that started it (what a note off names). */
		byte key = 0;
		/** The note it sounds (a drum's fixed pitch differs from its key). */
		byte note = 0;
		byte velocity = 0;
		bool keyOn = false;
		/** Released while the sustain pedal was down: sounds until the pedal is lifted. */
		bool sustained = false;
		/** When it started or was released (a counter), for allocation order. */
		uint32 stamp = 0;
		const AdLibPatch *patch = nullptr;
	};

	void writeReg(int reg, int value);
	void resetChip();
	void noteOn(int channel, byte key, byte velocity);
	void noteOff(int channel, byte key);
	void controlChange(int channel, byte control, byte value);
	int allocateVoice(int channel, byte key);
	void loadPatch(int voice, const AdLibPatch &patch);
	void updateLevels(int voice);
	void updateFrequency(int voice);
	void updatePan(int voice);
	void keyOff(int voice);

	std::mutex _mutex;
	std::unique_ptr<::OPL::OPL> _opl;
	EmulatedChip *_chip = nullptr;
	bool _opl3 = false;
	Channel _channels[16];
	Voice _voices[kNumVoices];
	uint32 _clock = 0;
	MidiChannelSet _channelSet;
};

} // namespace Audio

/** A new AdLib MIDI driver on the mixer of g_system (see makeEmulatedDriverPlayer). */
MidiDriver *createAdLibMidiDriver();

#endif
