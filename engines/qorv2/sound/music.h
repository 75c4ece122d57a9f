#ifndef QORV2_SOUND_MUSIC_H
#define QORV2_SOUND_MUSIC_H

// The music of the DOS games: songs of the engine's own format played on an
// emulated OPL2 chip at 120 ticks a second (9 melodic voices, or 6 and the
// five drums in rhythm mode), and Standard MIDI Files that stand in for a
// song on a MIDI device, with the volume and ducking of both.

#include "audio/mididrv.h"
#include "audio/midiparser.h"
#include "audio/midiplayer.h"
#include "common/array.h"
#include "common/mutex.h"
#include "common/path.h"
#include "common/types.h"

namespace OPL {
class OPL;
}

namespace Qorv2 {

/** Reads the song format's event stream; running off the song's end is an end of track. */
class MidiParser_Qorv2 : public MidiParser {
public:
	static constexpr uint32 kMinSongSize = 38;
	static constexpr uint32 kTickMicros = 8333;

	MidiParser_Qorv2() : MidiParser(-1) {}
	~MidiParser_Qorv2() override;
	bool loadMusic(const byte *data, uint32 size) override;

protected:
	void parseNextEvent(EventInfo &info) override;
};

/** Plays a replacement Standard MIDI File on the host's MIDI device. */
class SmfMidiPlayer : public Audio::MidiPlayer {
public:
	SmfMidiPlayer();
	~SmfMidiPlayer() override;
	void playFile(const Common::Path &path, bool loop);
};

class Music : public MidiDriver_BASE {
public:
	static constexpr uint kVoices = 9;

	Music() = default;
	~Music() override;
	Music(const Music &) = delete;
	Music &operator=(const Music &) = delete;

	/** Creates the OPL2 chip and starts its 120 Hz timer; without one the driver stays silent. */
	void init();
	/** Plays through `chip` (taken over), without a timer: the caller steps onTimer(). */
	void initWithChip(OPL::OPL *chip);
	void deinit();

	/** Starts `song` (a copy is kept); false without a chip or for data the parser refuses. */
	bool playSongData(const Common::Array<byte> &song);
	void stopMusic();
	/** The chip's attenuation, 0 loud to 63 silent (only the low six bits are kept). */
	void setVolume(uint16 attenuation);
	/** Plays a replacement Standard MIDI File; false when it does not play. */
	bool playMidiFile(const Common::Path &path, bool loop);
	void setSmfVolumeFromAttenuation(uint16 attenuation);
	void setSmfDucked(bool ducked, uint16 percent);

	/** One song tick: the chip timer's callback. */
	void onTimer();
	void send(uint32 b) override;
	void metaEvent(byte type, const byte *data, uint16 length) override;

	bool isSongPlaying() const { return _isPlaying; }
	/** Whether the song reached its end at least once; true while none plays. */
	bool songEnded() const { return _songFinished; }
	bool isMidiPlaying() const { return _smfPlayer && _smfPlayer->isPlaying(); }
	bool isDucked() const { return _smfDucked; }
	/** The MIDI-file player's volume, 0-255; -1 while there is no player. */
	int smfVolume() const { return _smfPlayer ? _smfPlayer->getVolume() : -1; }
	uint16 attenuation() const { return _attenuation; }
	const byte *registerShadow() const { return _registerShadow; }
	uint numVoices() const { return _numVoices; }
	byte voiceAge(uint v) const { return _voiceAge[v]; }

	void noteOn(byte channel, byte note, byte velocity);
	void noteOff(byte channel, byte note);
	void loadInstrument(byte voice, byte program);
	void setFrequency(byte voice, byte note, byte bend);
	void controlChange(byte channel, byte controller, byte value);

private:
	void writeRegister(int reg, byte value);
	/** Stops the song and silences the chip; the caller holds the lock. */
	void stopSequence();
	void percussionNoteOn(byte channel, byte note, byte velocity);
	/** Ages every free voice by one, up to 255. */
	void ageFreeVoices();
	const byte *instrument(byte program, uint32 need) const;

	OPL::OPL *_opl = nullptr;
	bool _timerStarted = false;
	MidiParser_Qorv2 *_parser = nullptr;
	bool _isPlaying = false;
	bool _songFinished = true;
	byte _registerShadow[256] = {};
	byte _attenuation = 0;
	byte _numVoices = kVoices;
	byte _voiceAge[kVoices] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
	byte _voiceChannel[kVoices] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
	byte _voiceProgram[kVoices] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
	byte _voiceNote[kVoices] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
	byte _channelProgram[16] = {};
	Common::Array<byte> _songData;
	uint16 _instrumentTableOffset = 0;
	SmfMidiPlayer *_smfPlayer = nullptr;
	bool _smfDucked = false;
	int _smfSavedVolume = 192;
	/** Guards the parser, the song copy and the voices between the chip timer and the main thread. */
	Common::Mutex _mutex;
};

/** The note's frequency word: the byte for 0xB0 (block, F-number high bits) x 256 + the byte for 0xA0. */
uint16 noteFrequencyWord(byte note);

} // namespace Qorv2

#endif
