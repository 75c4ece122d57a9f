// The OPL2 music driver: voices, instruments, notes, pitch bends and the
// rhythm mode for the songs of the DOS games; and the replacement MIDI-file
// player with its volume and ducking.

#include "sound/music.h"

#include "audio/opl.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "common/func.h"
#include "common/util.h"
#include "common/textconsole.h"

#include <cstring>

namespace Qorv2 {

namespace {

// Operator offsets of the nine melodic OPL2 channels: kModulator[v] and kCarrier[v] are added to a
// register base such as 0x40 for voice v. kOperators lists all 18 offsets, so each one can be
// silenced.
const byte kModulator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
const byte kCarrier[9] = {0x03, 0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x13, 0x14, 0x15};
const byte kOperators[18] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                             0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};

/** The drums of MIDI channels 11 to 15 in rhythm mode. */
struct Drum {
	// op is the operator whose registers get the drum's sound and level. channel is the OPL
	// channel whose frequency is written, and bit is the drum's key bit in register 0xBD. kDrums
	// is indexed by MIDI channel - 11.
	byte op, channel, bit;
};
const Drum kDrums[5] = {{0x13, 6, 0x10}, {0x14, 7, 0x08}, {0x12, 8, 0x04}, {0x15, 8, 0x02}, {0x11, 7, 0x01}};

/** Four rows of eight attenuation steps, read as one table of 32. */
const byte kPercussionLevels[32] = {28, 25, 23, 18, 14, 11, 8,  2, 50, 42, 37, 35, 34, 32, 30, 2,
                                    55, 50, 49, 48, 45, 43, 40, 2, 60, 60, 58, 56, 54, 52, 50, 2};

// F-numbers of the twelve semitones, indexed by note % 12.
const uint16 kOctave[12] = {343, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647};

} // namespace

// Picks a block (octave) and F-number by range. For note 60, the block is 60/12 - 1 = 4 and the
// F-number is kOctave[0] = 343 = 0x157. The high byte is 0x20 | 4<<2 | 0x01 = 0x31, giving 0x3157.
// Bit 0x20 of the high byte is already the key-on bit.
uint16 noteFrequencyWord(byte note) {
	uint block, fnumber;
	if (note < 12) {
		block = 0;
		fnumber = kOctave[note] / 2;
	} else if (note < 24) {
		block = 0;
		fnumber = kOctave[note - 12];
	} else if (note < 108) {
		block = note / 12 - 1;
		fnumber = kOctave[note % 12];
	} else if (note < 115) {
		block = 7;
		fnumber = 2 * kOctave[note - 108];
	} else {
		block = 7;
		fnumber = 1023;
	}
	return (uint16)((0x20 | block << 2 | fnumber >> 8) << 8 | (fnumber & 0xFF));
}

Music::~Music() {
	deinit();
}

// deinit runs first, so a repeated init replaces the chip. When no chip can be created, _opl stays
// null and every register write is skipped.
void Music::init() {
	deinit();
	OPL::OPL *chip = OPL::Config::create(OPL::kOpl2);
	if (!chip)
		return;
	initWithChip(chip);
	// The chip's timer calls onTimer 120 times a second.
	_opl->start(new Common::Functor0Mem<void, Music>(this, &Music::onTimer), 120);
	_timerStarted = true;
}

void Music::initWithChip(OPL::OPL *chip) {
	_opl = chip;
	if (_opl)
		_opl->init();
}

// The song is stopped under the lock and the MIDI-file player is deleted. The chip is deleted
// under the lock only after its timer has stopped, so no callback can still be using it.
void Music::deinit() {
	{
		Common::StackLock lock(_mutex);
		stopSequence();
	}
	if (_smfPlayer) {
		_smfPlayer->stop();
		_smfDucked = false;
		delete _smfPlayer;
		_smfPlayer = nullptr;
	}
	if (_opl) {
		// Stopping the timer waits for a running callback, so the lock is not held here.
		if (_timerStarted)
			_opl->stop();
		_timerStarted = false;
		Common::StackLock lock(_mutex);
		delete _opl;
		_opl = nullptr;
	}
}

// The shadow keeps the last value written to each register, because later code reads it back to
// change single bits: key-on in 0xB0, the top two bits of 0x40, and the drum bits of 0xBD.
void Music::writeRegister(int reg, byte value) {
	if (!_opl)
		return;
	_opl->writeReg(reg, value);
	_registerShadow[reg & 0xFF] = value;
}

void Music::stopSequence() {
	_isPlaying = false;
	_songFinished = true;
	if (_parser) {
		_parser->unloadMusic();
		delete _parser;
		_parser = nullptr;
	}
	if (_opl) {
		for (int c = 0; c < 9; c++)
			writeRegister(0xB0 + c, _registerShadow[0xB0 + c] & 0xDF);
		for (byte op : kOperators)
			writeRegister(0x40 + op, 0xFF);
	}
	_songData.clear();
	_attenuation = 0;
}

void Music::stopMusic() {
	{
		Common::StackLock lock(_mutex);
		stopSequence();
	}
	if (_smfPlayer)
		_smfPlayer->stop();
	_smfDucked = false;
}

// Any MIDI file is stopped outside the lock, then the song is set up under it. All voices start
// free (age 1) with no owner, and 0xBD = 0 starts the song outside rhythm mode.
bool Music::playSongData(const Common::Array<byte> &song) {
	if (_smfPlayer)
		_smfPlayer->stop();
	Common::StackLock lock(_mutex);
	_smfDucked = false;
	stopSequence();
	if (!_opl)
		return false;
	_songData = song;
	_parser = new MidiParser_Qorv2();
	_parser->setMidiDriver(this);
	_parser->setTimerRate(MidiParser_Qorv2::kTickMicros);
	_parser->property(MidiParser::kPropertyAutoLoop, 1);
	writeRegister(0x01, 0x20);
	writeRegister(0xBD, 0);
	_numVoices = kVoices;
	for (uint v = 0; v < kVoices; v++) {
		_voiceAge[v] = 1;
		_voiceChannel[v] = _voiceProgram[v] = _voiceNote[v] = 0xFF;
	}
	memset(_channelProgram, 0, sizeof(_channelProgram));
	// Bytes 6 and 7, little-endian, give the instrument table offset. For example, 0x20, 0x01
	// gives 0x0120. Data of 8 bytes or fewer keeps the previous offset.
	if (_songData.size() > 8)
		_instrumentTableOffset = (uint16)(_songData[6] | _songData[7] << 8);
	if (_songData.empty() || !_parser->loadMusic(_songData.data(), _songData.size())) {
		delete _parser;
		_parser = nullptr;
		return false;
	}
	_isPlaying = true;
	_songFinished = false;
	return true;
}

void Music::setVolume(uint16 attenuation) {
	// Only the low six bits are kept, for example 0x45 becomes 0x05; without a chip the call
	// changes nothing.
	if (_opl)
		_attenuation = attenuation & 0x3F;
}

void Music::onTimer() {
	Common::StackLock lock(_mutex);
	if (!_parser)
		return;
	const uint32 before = _parser->getTick();
	_parser->onTimer();
	// With auto-loop on, the tick count dropping after a step means the song wrapped to its start,
	// so the song counts as ended once.
	if (_parser && _isPlaying && !_songFinished && _parser->getTick() < before)
		_songFinished = true;
}

void Music::send(uint32 b) {
	const byte status = b & 0xF0, channel = b & 0x0F, p1 = (b >> 8) & 0xFF, p2 = (b >> 16) & 0xFF;
	// A note-on with velocity 0 is treated as a note-off. A program change only records the
	// channel's program; a voice loads it on its next note-on. Other statuses are ignored.
	if (status == 0x90 && p2)
		noteOn(channel, p1, p2);
	else if (status == 0x90 || status == 0x80)
		noteOff(channel, p1);
	else if (status == 0xB0)
		controlChange(channel, p1, p2);
	else if (status == 0xC0)
		_channelProgram[channel] = p1;
}

void Music::metaEvent(byte type, const byte *, uint16) {
	if (type == MidiParser::kMetaEndOfTrack && _isPlaying)
		_songFinished = true;
}

// Instrument records are 16 bytes each, starting at the table offset, so with an offset of 0x100
// program 2 starts at 0x120. The result is null unless `need` bytes fit inside the song data.
const byte *Music::instrument(byte program, uint32 need) const {
	const uint32 r = _instrumentTableOffset + 16u * program;
	return r + need <= _songData.size() ? _songData.data() + r : nullptr;
}

// An age of 0 marks a sounding voice; free voices count up from 1 and stop at 255.
void Music::ageFreeVoices() {
	for (uint v = 0; v < _numVoices; v++)
		if (_voiceAge[v] && _voiceAge[v] < 255)
			_voiceAge[v]++;
}

// In rhythm mode, channels 11 to 15 go to the drums. Otherwise a voice already sounding this
// channel and note is struck again. If there is none, the free voice with the greatest age is
// chosen, after each free voice is aged by one; the first one wins a tie.
void Music::noteOn(byte channel, byte note, byte velocity) {
	if (_numVoices != kVoices && channel > 10) {
		percussionNoteOn(channel, note, velocity);
		return;
	}
	int voice = -1;
	for (uint v = 0; v < _numVoices && voice < 0; v++)
		if (!_voiceAge[v] && _voiceChannel[v] == channel && _voiceNote[v] == note)
			voice = (int)v;
	if (voice < 0) {
		int oldest = 0;
		for (uint v = 0; v < _numVoices; v++) {
			if (!_voiceAge[v])
				continue;
			if (_voiceAge[v] < 255)
				_voiceAge[v]++;
			if (_voiceAge[v] > oldest) {
				oldest = _voiceAge[v];
				voice = (int)v;
			}
		}
		if (voice < 0)
			return; // every voice sounds: the note is dropped
		_voiceAge[voice] = 0;
		_voiceChannel[voice] = channel;
		if (_voiceProgram[voice] != _channelProgram[channel]) {
			_voiceProgram[voice] = _channelProgram[channel];
			loadInstrument((byte)voice, _channelProgram[channel]);
		}
	}
	_voiceNote[voice] = note;
	const byte *record = instrument(_channelProgram[channel], 4);
	// Bytes 2 and 3 of the instrument record hold the modulator and carrier levels in their low
	// six bits.
	const int m = record ? record[2] & 0x3F : 0, c = record ? record[3] & 0x3F : 0;
	if (!_opl)
		return;
	// Lower velocities give a larger k. Velocity 127 gives 0, 64 gives (63-32)/4 = 7, and 1 gives
	// 15.
	const int k = (63 - (velocity & 0x7F) / 2) / 4;
	writeRegister(0xB0 + voice, 0);
	// The level moves toward 63 by k/63 of the remaining range, plus the attenuation, and is
	// capped at 63. Example: c = 10, attenuation 0, k = 7 gives 10 + 7*53/63 = 15. The key-scale
	// bits (0xC0) are kept from the shadow.
	const int carrier = c + _attenuation + k * (63 - c) / 63;
	writeRegister(0x40 + kCarrier[voice], (byte)((_registerShadow[0x40 + kCarrier[voice]] & 0xC0) + MIN(carrier, 63)));
	const int modulator = m + _attenuation + k * (63 - m) / 63;
	writeRegister(0x40 + kModulator[voice],
	              (byte)((_registerShadow[0x40 + kModulator[voice]] & 0xC0) + MIN(modulator, 63)));
	if (note < 128) {
		const uint16 w = noteFrequencyWord(note);
		writeRegister(0xA0 + voice, w & 0xFF);
		writeRegister(0xB0 + voice, (byte)((w >> 8) | 0x20));
	}
}

// Channel 11 loads a full two-operator instrument into channel 6. Channels 12 to 15 write record
// bytes 0, 2, 4, 6 and 8 into their single operator. The key bit in 0xBD is set last, keeping the
// other drums' bits.
void Music::percussionNoteOn(byte channel, byte note, byte velocity) {
	const Drum &drum = kDrums[channel - 11];
	const byte program = _channelProgram[channel];
	if (channel == 11) {
		loadInstrument(6, program);
	} else if (const byte *r = instrument(program, 9)) {
		writeRegister(0x20 + drum.op, r[0]);
		writeRegister(0x40 + drum.op, r[2]);
		writeRegister(0x60 + drum.op, r[4]);
		writeRegister(0x80 + drum.op, r[6]);
		writeRegister(0xE0 + drum.op, r[8]);
	}
	int level = _attenuation;
	const uint32 at = _instrumentTableOffset + 16u * program;
	if (at + 3 < _songData.size()) {
		// Bits 4 and 5 of record byte 3 choose the row and velocity/16 chooses the column. For
		// example, row 1 and velocity 100 give index 1*8 + 6 = 14. The bound check skips the table
		// for velocity bytes of 128 and above that would pass index 31.
		const uint row = (_songData[at + 3] >> 4) & 3, column = velocity >> 4;
		if (row * 8 + column < 32)
			level += kPercussionLevels[row * 8 + column];
	}
	if (_opl) {
		writeRegister(0xB0 + drum.channel, 0);
		writeRegister(0x40 + drum.op, (byte)((_registerShadow[0x40 + drum.op] & 0xC0) + MIN(level, 63)));
	}
	if (note < 128) {
		const uint16 w = noteFrequencyWord(note);
		writeRegister(0xA0 + drum.channel, w & 0xFF);
		writeRegister(0xB0 + drum.channel, (byte)((w >> 8) | 0x20));
	}
	writeRegister(0xBD, _registerShadow[0xBD] | drum.bit);
}

// Free voices age on every note-off. In rhythm mode, drum channels clear their key bit. Otherwise
// the first sounding voice on this channel and note gets its frequency written again with key-on
// cleared, so it releases at the same pitch, and is marked free.
void Music::noteOff(byte channel, byte note) {
	if (_numVoices)
		ageFreeVoices();
	if (_numVoices != kVoices && channel > 10) {
		writeRegister(0xBD, _registerShadow[0xBD] & ~kDrums[channel - 11].bit);
		return;
	}
	for (uint v = 0; v < _numVoices; v++) {
		if (_voiceAge[v] || _voiceChannel[v] != channel || _voiceNote[v] != note)
			continue;
		if (note < 128) {
			const uint16 w = noteFrequencyWord(note);
			writeRegister(0xA0 + v, w & 0xFF);
			writeRegister(0xB0 + v, (byte)((w >> 8) & 0xDF));
		}
		_voiceAge[v] = 1;
		return;
	}
}

void Music::loadInstrument(byte voice, byte program) {
	const byte *r = instrument(program, 11);
	if (!r || voice >= kVoices)
		return;
	const byte mod = kModulator[voice], car = kCarrier[voice];
	// Record bytes 0 to 10 go, in order, to these registers, pairing modulator and carrier for
	// each base, with 0xC0 of the channel last.
	const int regs[11] = {0x20 + mod, 0x20 + car, 0x40 + mod, 0x40 + car, 0x60 + mod, 0x60 + car,
	                      0x80 + mod, 0x80 + car, 0xE0 + mod, 0xE0 + car, 0xC0 + voice};
	for (int i = 0; i < 11; i++)
		writeRegister(regs[i], r[i]);
}

void Music::setFrequency(byte voice, byte note, byte bend) {
	if (note >= 128 || voice >= kVoices)
		return;
	uint32 w = noteFrequencyWord(note);
	// Bends from 1 to 127 move toward the next semitone by bend/128 of the step. Example: note 60
	// (0x3157) toward 61 (0x316B) with bend 64 gives 0x3157 + 20*64/128 = 0x3161. A bend of 0
	// leaves the plain note.
	if (bend >= 1 && bend <= 127) {
		const uint32 up = noteFrequencyWord((byte)MIN(note + 1, 127));
		w = w + (up - w) * bend / 128;
	} else if (bend >= 128) {
		const uint32 down = noteFrequencyWord(note ? note - 1 : 0);
		w = w - (w - down) * bend / 128;
	}
	w &= 0xFFFF;
	writeRegister(0xA0 + voice, w & 0xFF);
	writeRegister(0xB0 + voice, (byte)((w >> 8) | 0x20));
}

void Music::controlChange(byte channel, byte controller, byte value) {
	if (controller == 0x67) {
		// A nonzero value turns rhythm mode on with six melodic voices and the rhythm bit 0x20 of
		// 0xBD. Zero restores nine voices and clears 0xBD, drum bits included.
		_numVoices = value ? 6 : kVoices;
		writeRegister(0xBD, value ? 0x20 : 0);
	} else if (controller == 0x68 || controller == 0x69) {
		// Controller 0x69 passes 256 - value, so a value of 0 becomes bend 0. The bend is applied
		// to every sounding voice on the channel.
		const byte bend = controller == 0x68 ? value : (byte)((256 - value) & 0xFF);
		for (uint v = 0; v < _numVoices; v++)
			if (!_voiceAge[v] && _voiceChannel[v] == channel)
				setFrequency((byte)v, _voiceNote[v], bend);
	}
}

// ---- replacement MIDI files ---------------------------------------------------------

SmfMidiPlayer::SmfMidiPlayer() {
	// If the driver cannot be created or opened, _driver stays null and playFile does nothing.
	createDriver(kMidiDeviceAdLib | kMidiDeviceMidi | kMidiDevicePreferGM);
	if (!_driver)
		return;
	if (_driver->open() != 0) {
		warning("SmfMidiPlayer: failed to open MIDI driver");
		delete _driver;
		_driver = nullptr;
		return;
	}
	if (hasNativeMT32())
		_driver->sendMT32Reset();
	else
		_driver->sendGMReset();
	_driver->setTimerCallback(this, &Audio::MidiPlayer::timerCallback);
}

SmfMidiPlayer::~SmfMidiPlayer() {
}

void SmfMidiPlayer::playFile(const Common::Path &path, bool loop) {
	if (!_driver)
		return;
	Common::File file;
	if (!file.open(path)) {
		warning("SmfMidiPlayer: cannot open %s", path.toString('/').c_str());
		return;
	}
	const int64 size = file.size();
	// Files that are empty or larger than 16 MiB are skipped. The current song is stopped only
	// after the whole file has been read, so a failed read leaves it playing.
	if (size <= 0 || size > 0x1000000)
		return;
	Common::Array<byte> data((uint32)size);
	if (file.read(data.data(), data.size()) != data.size())
		return;
	stop();
	if (!playSMF(data.data(), data.size(), loop))
		warning("SmfMidiPlayer: not SMF: %s", path.toString('/').c_str());
}

// The OPL song is stopped first. The player is created once and kept, and the result reflects
// whether it started playing.
bool Music::playMidiFile(const Common::Path &path, bool loop) {
	{
		Common::StackLock lock(_mutex);
		stopSequence();
	}
	if (!_smfPlayer)
		_smfPlayer = new SmfMidiPlayer();
	_smfPlayer->playFile(path, loop);
	return _smfPlayer->isPlaying();
}

// Ignored while ducked. Otherwise the configured music volume, default 255, is scaled by (63 -
// attenuation)/63; for example, 192 at attenuation 21 gives 192*42/63 = 128.
void Music::setSmfVolumeFromAttenuation(uint16 attenuation) {
	if (!_smfPlayer || _smfDucked)
		return;
	if (ConfMan.hasKey("mute") && ConfMan.getBool("mute")) {
		_smfPlayer->setVolume(0);
		return;
	}
	const int volume = ConfMan.hasKey("music_volume") ? ConfMan.getInt("music_volume") : 255;
	_smfPlayer->setVolume(volume * (63 - MIN<int>(attenuation, 63)) / 63);
}

// The first duck saves the configured volume, and later ducks reuse it. A percent from 1 to 100
// cuts the volume by that percent, and any other value halves it; for example, 200 at 30 gives
// 140. Unducking restores the saved volume.
void Music::setSmfDucked(bool ducked, uint16 percent) {
	if (!_smfPlayer)
		return;
	if (ducked) {
		if (!_smfDucked) {
			_smfSavedVolume = ConfMan.hasKey("music_volume") ? ConfMan.getInt("music_volume") : 255;
			_smfDucked = true;
		}
		const int f = percent >= 1 && percent <= 100 ? 100 - percent : 50;
		_smfPlayer->setVolume(CLIP(_smfSavedVolume * f / 100, 0, 255));
	} else if (_smfDucked) {
		_smfDucked = false;
		_smfPlayer->setVolume(_smfSavedVolume);
		_smfPlayer->syncVolume();
	}
}

} // namespace Qorv2
