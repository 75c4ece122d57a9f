// CMF songs on an emulated AdLib card.

#include "sound/midi.h"

#include "audio/mixer.h"
#include "audio/opl.h"
#include "common/endian.h"
#include "common/textconsole.h"
#include "common/util.h"

#include <cstring>

namespace Tovik {

namespace {

// Register map of the OPL2 as the driver uses it: 0x20/0x23 + op characteristic,
// 0x40/0x43 + op scaling and output level, 0x60/0x63 + op attack and decay,
// 0x80/0x83 + op sustain and release, 0xE0/0xE3 + op wave select, 0xA0/0xB0
// + voice frequency and key-on, 0xC0 + voice feedback and connection, 0xBD rhythm.
const uint8 kAdlibOperatorOffsets[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
// Voice used by rhythm channels 11-15 in rhythm mode, indexed by channel - 11. Channels 12-15
// share voices 7 and 8.
const uint8 kAdlibRhythmVoices[5] = {6, 7, 8, 8, 7};
// Operator register offsets for rhythm channels 12-15, indexed by channel - 12.
const uint8 kAdlibRhythmOperators[4] = {0x14, 0x12, 0x15, 0x11};
// OPL F-numbers for the twelve semitones from C. The octave is written separately as the block.
const uint16 kAdlibFrequencyNumbers[12] = {363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647, 686};

constexpr int kLowestNote = 13; // C of block 0
constexpr int kMelodicVoices = 9;

} // namespace

// Returns instrument byte i in the order of the song's instrument records. Indices outside 0-10
// give 0.
uint8 AdlibInstrument::byteAt(int i) const {
	const uint8 bytes[11] = {modulatorCharacteristic, carrierCharacteristic, modulatorScalingOutput,
	                         carrierScalingOutput,    modulatorAttackDecay,  carrierAttackDecay,
	                         modulatorSustainRelease, carrierSustainRelease, modulatorWaveSelect,
	                         carrierWaveSelect,       feedbackConnection};
	return i >= 0 && i < 11 ? bytes[i] : 0;
}

// --- MidiParser_CTMF ---

MidiParser_CTMF::MidiParser_CTMF() : MidiParser(-1) {
	memset(_instruments, 0, sizeof(_instruments));
}

MidiParser_CTMF::~MidiParser_CTMF() {}

// Checks the signature, the version 0x0101, the instrument count and that the instrument records
// and music start lie inside the song before keeping anything. On failure the parser stays
// unloaded. Instruments are copied, but the track pointers point into data, so the song's bytes
// must stay alive while it plays.
bool MidiParser_CTMF::loadMusic(const byte *data, uint32 size) {
	unloadMusic();
	if (!data || size < kHeaderSize || memcmp(data, "CTMF", 4) != 0 || READ_LE_UINT16(data + 4) != 0x0101)
		return false;
	const uint16 instrumentsOffset = READ_LE_UINT16(data + 6);
	const uint16 musicOffset = READ_LE_UINT16(data + 8);
	// Each instrument record takes 16 bytes, of which the first 11 are used.
	const uint16 count = READ_LE_UINT16(data + 36);
	if (count > kMaxInstruments) {
		warning("MidiParser_CTMF::loadMusic: %d instruments, at most %d", count, kMaxInstruments);
		return false;
	}
	// The sum is widened to 32 bits so it cannot wrap: offset 0xFFF0 with 2 instruments is
	// compared as 65,552 rather than 16.
	if (musicOffset >= size || (uint32)instrumentsOffset + 16u * count > size) {
		warning("MidiParser_CTMF::loadMusic: header offsets lie outside the song of %u bytes", size);
		return false;
	}
	_instrumentsOffset = instrumentsOffset;
	_musicOffset = musicOffset;
	_ticksPerQuarter = READ_LE_UINT16(data + 10);
	_instrumentsCount = count;
	memset(_instruments, 0, sizeof(_instruments));
	for (int n = 0; n < count; n++) {
		const byte *r = data + instrumentsOffset + 16 * n;
		AdlibInstrument &i = _instruments[n];
		i.modulatorCharacteristic = r[0];
		i.carrierCharacteristic = r[1];
		i.modulatorScalingOutput = r[2];
		i.carrierScalingOutput = r[3];
		i.modulatorAttackDecay = r[4];
		i.carrierAttackDecay = r[5];
		i.modulatorSustainRelease = r[6];
		i.carrierSustainRelease = r[7];
		i.modulatorWaveSelect = r[8];
		i.carrierWaveSelect = r[9];
		i.feedbackConnection = r[10];
	}
	_numTracks = 1;
	_tracks[0] = data + musicOffset;
	_trackEnds[0] = data + size;
	// A header with zero ticks per quarter gets 1, so the parser always has a nonzero pulse count.
	_ppqn = _ticksPerQuarter ? _ticksPerQuarter : 1;
	// Songs play at 500,000 microseconds per quarter note, whatever their header says.
	setTempo(500000);
	setTrack(0);
	return true;
}

// Decodes one event: a delta time, then a status byte, or under running status a data byte that
// reuses the last channel status. Meta events keep a pointer to their data. Unhandled statuses are
// stepped over by their standard length and marked noop. Any read past the track end marks the
// event damaged.
void MidiParser_CTMF::parseNextEvent(EventInfo &info) {
	info.start = _position.playPos;
	info.noop = false;
	info.loop = false;
	info.length = 0;
	info.data = nullptr;
	if (!readVLQ(info.delta)) {
		markDamaged(info, "MidiParser_CTMF: event stream ends early");
		return;
	}
	byte b = 0;
	if (!readByte(b)) {
		markDamaged(info, "MidiParser_CTMF: event stream ends early");
		return;
	}
	byte status;
	if (b >= 0x80) {
		status = b;
	} else {
		status = _position.runningStatus;
		--_position.playPos; // the byte is the event's first data byte
	}
	info.event = status;
	if (!(status & 0x80)) {
		// No status seen yet: nothing to play; step over the stray byte.
		skipBytes(1);
		info.noop = true;
		return;
	}
	// Only channel statuses below 0xF0 set running status; system and meta events leave it
	// unchanged.
	if (status < 0xF0)
		_position.runningStatus = status;
	bool ok = true;
	switch (status >> 4) {
	case 0x8:
	case 0x9:
	case 0xB:
		ok = readByte(info.param1) && readByte(info.param2);
		// A note-on with velocity 0 is reported as a note-off: 0x93 becomes 0x83.
		if ((status >> 4) == 0x9 && info.param2 == 0)
			info.event = (byte)(0x80 | (status & 0x0F));
		break;
	case 0xC:
		ok = readByte(info.param1);
		info.param2 = 0;
		break;
	default:
		if (status == 0xFF) {
			uint32 length = 0;
			ok = readByte(info.metaType) && readVLQ(length);
			if (ok) {
				info.data = _position.playPos;
				info.length = length;
				ok = skipBytes(length);
			}
			break;
		}
		warning("MidiParser_CTMF::parseNextEvent: Unhandled event code %x", status);
		// Skip the event's data by its standard MIDI length so that the song goes on.
		if (status >= 0xA0 && status < 0xF0) {
			// Channel pressure (0xD0-0xDF) has one data byte; the other channel messages that
			// reach here have two.
			const uint32 n = (status >> 4) == 0xD ? 1 : 2;
			ok = skipBytes(n);
		} else if (status == 0xF0 || status == 0xF7) {
			uint32 length = 0;
			ok = readVLQ(length) && skipBytes(length);
		} else if (status == 0xF2) {
			ok = skipBytes(2);
		} else if (status == 0xF1 || status == 0xF3) {
			ok = skipBytes(1);
		}
		info.noop = true;
		break;
	}
	if (!ok)
		markDamaged(info, "MidiParser_CTMF: event stream ends early");
}

// --- AdlibMidiDriver ---

AdlibMidiDriver::AdlibMidiDriver(Audio::Mixer *mixer) : MidiDriver_Emulated(mixer) {
	// The timer runs at 250 ticks a second, the same rate open() gives the emulated chip's
	// callback.
	_baseFreq = 250;
}

AdlibMidiDriver::~AdlibMidiDriver() {
	close();
}

int AdlibMidiDriver::getRate() const {
	return _mixer ? (int)_mixer->getOutputRate() : Audio::Mixer::kDefaultOutputRate;
}

// A failure to create the OPL2 emulator is fatal. The shadow registers, voice table and programs
// are reset, and all 256 chip registers are zeroed. Register 0x01 then gets 0x20 and 0xBD gets
// 0xC0, all before the stream is attached to the mixer, so playback starts from a known, silent
// chip.
int AdlibMidiDriver::open() {
	MidiDriver_Emulated::open();
	_opl = OPL::Config::create(OPL::kOpl2);
	if (!_opl || !_opl->init())
		error("Unable to initialize Tovik AdLib music");
	_emulatedChip = dynamic_cast<Audio::EmulatedChip *>(_opl);
	// Only the Nuked emulator is treated as stereo, which doubles the samples generateSamples
	// requests.
	_isStereo = dynamic_cast<OPL::NUKED::OPL *>(_opl) != nullptr;
	if (_emulatedChip)
		_emulatedChip->setCallbackFrequency(250);
	memset(_adlibRegisters, 0, sizeof(_adlibRegisters));
	_adlibRhythmMode = false;
	for (AdlibVoice &v : _adlibVoices)
		v = AdlibVoice{-1, 0, 0};
	memset(_midiPrograms, 0, sizeof(_midiPrograms));
	for (int r = 0; r < 256; r++)
		writeRegister(r, 0);
	writeRegister(0x01, 0x20);
	writeRegister(0xBD, 0xC0);
	if (_mixer)
		_mixer->playStream(Audio::Mixer::kMusicSoundType, &_mixerSoundHandle, this, -1, 255, 0,
		                   Common::DisposeAfterUse::NO, true);
	return 0;
}

void AdlibMidiDriver::close() {
	if (_mixer)
		_mixer->stopHandle(_mixerSoundHandle);
	MidiDriver_Emulated::close();
	delete _opl;
	_opl = nullptr;
	_emulatedChip = nullptr;
	_isStereo = false;
}

void AdlibMidiDriver::generateSamples(int16 *buf, int numFrames) {
	// Stereo interleaves two samples per frame, so 512 frames need 1,024 samples.
	const int samples = _isStereo ? 2 * numFrames : numFrames;
	if (_emulatedChip)
		_emulatedChip->readBuffer(buf, samples);
	else
		memset(buf, 0, sizeof(int16) * samples);
}

// Every write is mirrored in _adlibRegisters, so later writes can change some bits of a register
// and keep the rest.
void AdlibMidiDriver::writeRegister(int reg, uint8 value) {
	reg &= 0xFF;
	if (_opl)
		_opl->writeReg(reg, value);
	_adlibRegisters[reg] = value;
}

void AdlibMidiDriver::keyOff(int voice) {
	// Clears the key-on bit 0x20 and keeps the block and frequency bits, so the note releases at
	// its pitch.
	writeRegister(0xB0 + voice, _adlibRegisters[0xB0 + voice] & ~0x20);
}

// Takes a packed message: status in the low byte, then two data bytes. command is the status's
// high nibble minus 8, so 0 is note-off, 1 note-on, 3 control change and 4 program change. Any
// other command is only logged.
void AdlibMidiDriver::send(uint32 b) {
	const int channel = b & 0x0F;
	const int command = ((b >> 4) & 0x0F) - 8;
	const int param1 = (b >> 8) & 0xFF, param2 = (b >> 16) & 0xFF;
	switch (command) {
	case 0: // note off
		// Releases and frees each of the nine voices that holds this channel and note.
		for (int v = 0; v < kMelodicVoices; v++)
			if (_adlibVoices[v].channel == channel && _adlibVoices[v].note == param1) {
				keyOff(v);
				_adlibVoices[v].channel = -1;
			}
		break;
	case 1:
		if (param2 == 0)
			send((b & ~0xF0u) | 0x80u);
		else
			adlibTurnNoteOn(channel, param1, param2);
		break;
	case 3:
		// Controller 0x67 turns rhythm mode on for any nonzero value and off at 0, by setting or
		// clearing bit 0x20 of 0xBD.
		if (param1 == 0x67) {
			_adlibRhythmMode = param2 != 0;
			writeRegister(0xBD, _adlibRhythmMode ? (_adlibRegisters[0xBD] | 0x20) : (_adlibRegisters[0xBD] & ~0x20));
		} else {
			warning("Unhandled adlibControlChange 0x%X %d", param1, param2);
		}
		break;
	case 4:
		// The program is only stored; it takes effect at the channel's next note-on.
		_midiPrograms[channel] = param1;
		break;
	default:
		warning("Unhandled cmd %d channel %d (0x%X)", command, channel, b);
		break;
	}
}

// Ages every busy voice, then picks a voice for the note. In rhythm mode, channels 11-15 go to
// fixed voices. Any other note takes the first free melodic voice (six in rhythm mode, nine
// otherwise), or else the oldest busy one. Programs at or above the song's instrument count are
// ignored, so a song with no instruments plays nothing.
void AdlibMidiDriver::adlibTurnNoteOn(int channel, int note, int velocity) {
	// Notes below the lowest C and programs the song does not define are not played.
	const int program = _midiPrograms[channel];
	if (note < kLowestNote || !_adlibInstruments || program < 0 || program >= _adlibInstrumentsCount)
		return;
	for (AdlibVoice &v : _adlibVoices)
		if (v.channel != -1)
			v.age++;
	const AdlibInstrument &instrument = _adlibInstruments[program];
	int voice;
	if (_adlibRhythmMode && channel >= 11 && channel <= 15) {
		voice = kAdlibRhythmVoices[channel - 11];
		// Channel 11 loads a whole two-operator instrument into voice 6; channels 12-15 set one
		// operator each.
		if (channel == 11)
			adlibSetupInstrument(voice, instrument);
		else
			adlibSetupPercussion(channel, instrument);
	} else {
		const int voices = _adlibRhythmMode ? 6 : kMelodicVoices;
		voice = -1;
		for (int v = 0; v < voices && voice == -1; v++)
			if (_adlibVoices[v].channel == -1)
				voice = v;
		// With no free voice, the one with the highest age is taken. Its note is keyed off before
		// the new instrument is written.
		if (voice == -1) {
			int maxAge = -1;
			for (int v = 0; v < voices; v++)
				if (_adlibVoices[v].age > maxAge) {
					maxAge = _adlibVoices[v].age;
					voice = v;
				}
		}
		keyOff(voice);
		adlibSetupInstrument(voice, instrument);
	}
	// Notes are passed relative to kLowestNote, so note 13 becomes 0, the C of block 0.
	adlibSetupNote(voice, note - kLowestNote, velocity);
	_adlibVoices[voice] = AdlibVoice{channel, note, 0};
}

// When bit 0 of feedbackConnection is set, carrier register 0x43 gets 0 instead of the
// instrument's level. adlibSetupNote then writes the velocity level into both operators.
void AdlibMidiDriver::adlibSetupInstrument(int voice, const AdlibInstrument &in) {
	const int op = kAdlibOperatorOffsets[voice];
	writeRegister(0x20 + op, in.modulatorCharacteristic);
	writeRegister(0x23 + op, in.carrierCharacteristic);
	writeRegister(0x40 + op, in.modulatorScalingOutput);
	writeRegister(0x43 + op, (in.feedbackConnection & 1) ? 0 : in.carrierScalingOutput);
	writeRegister(0x60 + op, in.modulatorAttackDecay);
	writeRegister(0x63 + op, in.carrierAttackDecay);
	writeRegister(0x80 + op, in.modulatorSustainRelease);
	writeRegister(0x83 + op, in.carrierSustainRelease);
	writeRegister(0xE0 + op, in.modulatorWaveSelect);
	writeRegister(0xE3 + op, in.carrierWaveSelect);
	writeRegister(0xC0 + voice, in.feedbackConnection);
}

void AdlibMidiDriver::adlibSetupPercussion(int channel, const AdlibInstrument &in) {
	const int op = kAdlibRhythmOperators[channel - 12];
	writeRegister(0x20 + op, in.modulatorCharacteristic);
	writeRegister(0x40 + op, in.modulatorScalingOutput);
	writeRegister(0x60 + op, in.modulatorAttackDecay);
	writeRegister(0x80 + op, in.modulatorSustainRelease);
	writeRegister(0xE0 + op, in.modulatorWaveSelect);
}

// The level 63 - velocity / 2 replaces the low six bits and keeps the top two bits (0xC0):
// velocity 127 gives 0 and velocity 0 gives 63. Note 26 gives block 2 and F-number 408 (0x198), so
// 0xA0 gets 0x98 and 0xB0 gets 2 x 4 + 1 with key-on, 0x29.
void AdlibMidiDriver::adlibSetupNote(int voice, int note, int velocity) {
	const int op = kAdlibOperatorOffsets[voice];
	const uint8 level = (uint8)(63 - velocity / 2);
	if (_adlibRegisters[0xC0 + voice] & 1)
		writeRegister(0x40 + op, (_adlibRegisters[0x40 + op] & 0xC0) | level);
	writeRegister(0x43 + op, (_adlibRegisters[0x43 + op] & 0xC0) | level);
	// Blocks stop at 7, so notes from 96 up reuse the top octave's pitches.
	const int block = MIN(note / 12, 7);
	const uint16 number = kAdlibFrequencyNumbers[note % 12];
	writeRegister(0xA0 + voice, number & 0xFF);
	uint8 b0 = (uint8)(block * 4 + ((number >> 8) & 3));
	// In rhythm mode, voices 6-8 get block and frequency without the key-on bit.
	if (!(_adlibRhythmMode && voice > 5))
		b0 |= 0x20;
	writeRegister(0xB0 + voice, b0);
}

// --- MidiPlayer ---

MidiPlayer::MidiPlayer(Audio::Mixer *mixer) {
	// The driver's timer calls updateTimerCallback. That can run while playMusic or stopMusic is
	// in progress, so all three take _mutex around the parser.
	_driver = new AdlibMidiDriver(mixer);
	_driver->open();
	_parser = new MidiParser_CTMF();
	_parser->setMidiDriver(_driver);
	_parser->setTimerRate(_driver->getBaseTempo());
	_driver->setTimerCallback(this, &MidiPlayer::updateTimerCallback);
}

// Stops playback under the lock, then detaches the timer callback before closing and deleting the
// parser and driver.
MidiPlayer::~MidiPlayer() {
	{
		Common::StackLock lock(_mutex);
		if (_isPlaying) {
			_isPlaying = false;
			_parser->unloadMusic();
		}
	}
	_driver->setTimerCallback(nullptr, nullptr);
	_driver->close();
	delete _parser;
	delete _driver;
}

// If loading fails, the driver is given an instrument count of 0, and adlibTurnNoteOn then drops
// every note.
void MidiPlayer::playMusic(byte *data, uint32 size) {
	stopMusic();
	Common::StackLock lock(_mutex);
	_isPlaying = _parser->loadMusic(data, size);
	if (_isPlaying)
		_parser->setTrack(0);
	_driver->setInstruments(_parser->instruments(), _isPlaying ? _parser->instrumentsCount() : 0);
}

void MidiPlayer::stopMusic() {
	Common::StackLock lock(_mutex);
	if (_isPlaying) {
		_isPlaying = false;
		_parser->unloadMusic();
	}
}

bool MidiPlayer::isPlaying() {
	Common::StackLock lock(_mutex);
	return _isPlaying && _parser->isPlaying();
}

// Advances the parser one tick, only while a song is loaded.
void MidiPlayer::updateTimerCallback(void *param) {
	MidiPlayer *player = static_cast<MidiPlayer *>(param);
	Common::StackLock lock(player->_mutex);
	if (player->_isPlaying)
		player->_parser->onTimer();
}

} // namespace Tovik
