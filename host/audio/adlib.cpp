#include "audio/adlib.h"

#include "backend/system.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cmath>

namespace Audio {

namespace {

/** Modulator operator offset of each melodic channel; its carrier is 3 above. */
const int kOperatorOffsets[AdLibMidiDriver::kNumVoices] = {0, 1, 2, 8, 9, 10, 16, 17, 18};

/** The chip's sample clock: 14.31818 MHz / 288. F-numbers are frequencies in its units. */
const double kOplClockHz = 49715.9;

/** Attenuation steps of the level registers. */
const double kLevelStepDb = 0.75;

/** Registers 0xC0-0xC8 bits 4 and 5 route a channel left and right in OPL3 mode. */
const byte kPanLeft = 0x10;
const byte kPanRight = 0x20;

} // namespace

AdLibMidiDriver::AdLibMidiDriver(Mixer *mixer) : MidiDriver_Emulated(mixer), _channelSet(this) {}

AdLibMidiDriver::~AdLibMidiDriver() {}

int AdLibMidiDriver::open() {
	if (_isOpen)
		return MERR_ALREADY_OPEN;
	{
		std::lock_guard<std::mutex> lock(_mutex);
		if (!_opl) {
			// OPL3 when the emulator has it, for panning; the melodic voices
			// are OPL2 voices either way.
			const ::OPL::OplType type =
			    ::OPL::Config::detect(::OPL::kOpl3) != ::OPL::Config::kDriverNone ? ::OPL::kOpl3 : ::OPL::kOpl2;
			_opl.reset(::OPL::Config::create(type));
			if (!_opl || !_opl->init()) {
				_opl.reset();
				return MERR_DEVICE_NOT_AVAILABLE;
			}
			_chip = dynamic_cast<EmulatedChip *>(_opl.get());
			_opl3 = type == ::OPL::kOpl3;
		}
		for (Channel &c : _channels)
			c = Channel();
		for (Voice &v : _voices)
			v = Voice();
		resetChip();
	}
	return MidiDriver_Emulated::open();
}

bool AdLibMidiDriver::isStereo() const {
	return _chip && _chip->isStereo();
}

int AdLibMidiDriver::getRate() const {
	if (_chip)
		return _chip->getRate();
	return _mixer ? (int)_mixer->getOutputRate() : Mixer::kDefaultOutputRate;
}

void AdLibMidiDriver::generateSamples(int16 *buf, int numFrames) {
	std::lock_guard<std::mutex> lock(_mutex);
	const int samples = numFrames * (isStereo() ? 2 : 1);
	if (_chip)
		_chip->readBuffer(buf, samples);
	else
		std::fill(buf, buf + samples, 0);
}

uint32 AdLibMidiDriver::property(int prop, uint32 param) {
	if (prop == kPropChannelMask)
		return _channelSet.setMask(param);
	return 0;
}

int AdLibMidiDriver::activeVoices() {
	std::lock_guard<std::mutex> lock(_mutex);
	return (int)std::count_if(std::begin(_voices), std::end(_voices), [](const Voice &v) { return v.keyOn; });
}

void AdLibMidiDriver::writeReg(int reg, int value) {
	if (_opl)
		_opl->writeReg(reg, value);
}

void AdLibMidiDriver::resetChip() {
	if (_opl3) {
		writeReg(0x105, 0x01); // OPL3 mode: the pan bits of 0xC0 count
		writeReg(0x104, 0x00); // no four-operator pairs
	}
	writeReg(0x01, 0x20); // waveform selection on (OPL2)
	writeReg(0x08, 0x00);
	writeReg(0xBD, 0x00); // melodic mode, no deep vibrato or tremolo
	for (int v = 0; v < kNumVoices; v++) {
		writeReg(0xB0 + v, 0x00);
		writeReg(0x40 + kOperatorOffsets[v], 0x3F);
		writeReg(0x43 + kOperatorOffsets[v], 0x3F);
	}
}

void AdLibMidiDriver::send(uint32 b) {
	std::lock_guard<std::mutex> lock(_mutex);
	const int channel = b & 0x0F;
	const byte first = (b >> 8) & 0x7F;
	const byte second = (b >> 16) & 0x7F;
	switch (b & 0xF0) {
	case 0x80:
		noteOff(channel, first);
		break;
	case 0x90:
		if (second == 0)
			noteOff(channel, first);
		else
			noteOn(channel, first, second);
		break;
	case 0xB0:
		controlChange(channel, first, second);
		break;
	case 0xC0:
		_channels[channel].program = first;
		break;
	case 0xE0:
		_channels[channel].bend = (first | second << 7) - 8192;
		for (int v = 0; v < kNumVoices; v++) {
			if (_voices[v].channel == channel)
				updateFrequency(v);
		}
		break;
	default:
		// Aftertouch, channel pressure and system messages change nothing on this chip.
		break;
	}
}

void AdLibMidiDriver::controlChange(int channel, byte control, byte value) {
	Channel &c = _channels[channel];
	switch (control) {
	case 6: // data entry: the pitch-bend range when registered parameter 0 is selected
		if (c.rpn == 0)
			c.bendRangeSemitones = std::min<int>(value, 24);
		return;
	case 7:
	case 11:
		(control == 7 ? c.volume : c.expression) = value;
		for (int v = 0; v < kNumVoices; v++) {
			if (_voices[v].channel == channel && _voices[v].keyOn)
				updateLevels(v);
		}
		return;
	case 10:
		c.pan = value;
		for (int v = 0; v < kNumVoices; v++) {
			if (_voices[v].channel == channel)
				updatePan(v);
		}
		return;
	case 64:
		c.sustain = value >= 64;
		if (!c.sustain) {
			for (int v = 0; v < kNumVoices; v++) {
				if (_voices[v].channel == channel && _voices[v].sustained)
					keyOff(v);
			}
		}
		return;
	case 100:
		c.rpn = (c.rpn & 0x3F80) | value;
		return;
	case 101:
		c.rpn = (c.rpn & 0x7F) | value << 7;
		return;
	case 121: // reset controllers
		c.expression = 127;
		c.sustain = false;
		c.bend = 0;
		c.rpn = 0x3FFF;
		return;
	case 120: // all sound off
	case 123: // all notes off
		for (int v = 0; v < kNumVoices; v++) {
			if (_voices[v].channel == channel && (_voices[v].keyOn || _voices[v].sustained))
				keyOff(v);
		}
		return;
	default:
		return;
	}
}

void AdLibMidiDriver::noteOn(int channel, byte key, byte velocity) {
	const AdLibPatch *patch;
	byte note = key;
	if (channel == kPercussionChannel) {
		patch = AdLibBank::percussionPatch(key, note);
		if (!patch)
			return;
	} else {
		patch = &AdLibBank::melodicPatch(_channels[channel].program);
	}
	const int v = allocateVoice(channel, key);
	Voice &voice = _voices[v];
	if (voice.keyOn)
		keyOff(v);
	if (voice.patch != patch)
		loadPatch(v, *patch);
	voice.channel = channel;
	voice.key = key;
	voice.note = note;
	voice.velocity = velocity;
	voice.sustained = false;
	voice.stamp = ++_clock;
	updatePan(v);
	updateLevels(v);
	voice.keyOn = true;
	updateFrequency(v);
}

void AdLibMidiDriver::noteOff(int channel, byte key) {
	for (int v = 0; v < kNumVoices; v++) {
		Voice &voice = _voices[v];
		if (voice.channel != channel || voice.key != key || !voice.keyOn || voice.sustained)
			continue;
		if (_channels[channel].sustain)
			voice.sustained = true;
		else
			keyOff(v);
	}
}

int AdLibMidiDriver::allocateVoice(int channel, byte key) {
	// The same key again on its channel retriggers its voice.
	for (int v = 0; v < kNumVoices; v++) {
		if (_voices[v].channel == channel && _voices[v].key == key && (_voices[v].keyOn || _voices[v].sustained))
			return v;
	}
	int best = -1;
	for (int v = 0; v < kNumVoices; v++) {
		if (!_voices[v].keyOn && !_voices[v].sustained && (best < 0 || _voices[v].stamp < _voices[best].stamp))
			best = v;
	}
	if (best >= 0)
		return best;
	// All sounding: steal the one started longest ago.
	best = 0;
	for (int v = 1; v < kNumVoices; v++) {
		if (_voices[v].stamp < _voices[best].stamp)
			best = v;
	}
	return best;
}

void AdLibMidiDriver::loadPatch(int v, const AdLibPatch &patch) {
	const int op = kOperatorOffsets[v];
	const AdLibOperator *ops[2] = {&patch.modulator, &patch.carrier};
	for (int i = 0; i < 2; i++) {
		const int o = op + 3 * i;
		writeReg(0x20 + o, ops[i]->characteristic);
		writeReg(0x40 + o, ops[i]->level | 0x3F); // silent until the note sets its level
		writeReg(0x60 + o, ops[i]->attackDecay);
		writeReg(0x80 + o, ops[i]->sustainRelease);
		writeReg(0xE0 + o, ops[i]->waveform & 0x03);
	}
	_voices[v].patch = &patch;
}

void AdLibMidiDriver::updateLevels(int v) {
	const Voice &voice = _voices[v];
	const Channel &c = _channels[voice.channel];
	const double gain = (voice.velocity / 127.0) * (c.volume / 127.0) * (c.expression / 127.0);
	int steps = 63;
	if (gain > 0)
		steps = std::min(63, (int)std::lround(-20.0 * std::log10(gain) / kLevelStepDb));
	const AdLibPatch &patch = *voice.patch;
	const int op = kOperatorOffsets[v];
	auto level = [steps](const AdLibOperator &o) {
		return (o.level & 0xC0) | std::min(63, (o.level & 0x3F) + steps);
	};
	// The modulator's level shapes the timbre; it follows the volume only
	// when it sounds itself (additive connection).
	writeReg(0x40 + op, (patch.feedbackConnection & 1) ? level(patch.modulator) : patch.modulator.level);
	writeReg(0x43 + op, level(patch.carrier));
}

void AdLibMidiDriver::updateFrequency(int v) {
	const Voice &voice = _voices[v];
	const Channel &c = _channels[voice.channel];
	const double semitones = voice.note + (double)c.bend * c.bendRangeSemitones / 8192.0;
	const double hz = 440.0 * std::pow(2.0, (semitones - 69.0) / 12.0);
	// F-number = hz × 2^20 / clock / 2^block: the smallest block that keeps
	// it within 10 bits gives the finest pitch.
	int block = 0;
	double fnum = hz * 1048576.0 / kOplClockHz;
	while (fnum > 1023.0 && block < 7) {
		fnum /= 2.0;
		block++;
	}
	const int number = std::clamp((int)std::lround(fnum), 0, 1023);
	writeReg(0xA0 + v, number & 0xFF);
	writeReg(0xB0 + v, (voice.keyOn ? 0x20 : 0) | block << 2 | number >> 8);
}

void AdLibMidiDriver::updatePan(int v) {
	const Voice &voice = _voices[v];
	if (!voice.patch)
		return;
	byte route = 0;
	if (_opl3) {
		const byte pan = voice.channel >= 0 ? _channels[voice.channel].pan : 64;
		route = pan < 43 ? kPanLeft : pan > 85 ? kPanRight : (kPanLeft | kPanRight);
	}
	writeReg(0xC0 + v, (voice.patch->feedbackConnection & 0x0F) | route);
}

void AdLibMidiDriver::keyOff(int v) {
	Voice &voice = _voices[v];
	voice.keyOn = false;
	voice.sustained = false;
	voice.stamp = ++_clock;
	updateFrequency(v);
}

} // namespace Audio

MidiDriver *createAdLibMidiDriver() {
	Audio::Mixer *mixer = g_system ? g_system->getMixer() : nullptr;
	return makeEmulatedDriverPlayer(std::make_shared<Audio::AdLibMidiDriver>(mixer));
}
