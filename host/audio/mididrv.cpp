#include "audio/mididrv.h"

#include "audio/adlib.h"
#include "audio/fluidsynth/fluidsynth_driver.h"
#include "audio/null_driver.h"
#include "common/config-manager.h"
#include "common/textconsole.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

namespace {

// Device handles: 0 is none.
const MidiDriver::DeviceHandle kDeviceNull = 1;
const MidiDriver::DeviceHandle kDeviceAdLib = 2;
const MidiDriver::DeviceHandle kDeviceGeneralMidi = 3;

const char *const kInstalledSoundFonts[] = {
	"/usr/share/sounds/sf2/default-GM.sf2",
	"/usr/share/sounds/sf2/TimGM6mb.sf2",
};

// FluidSynth is the General MIDI device; tests swap in a fake through
// MidiDriver::setGeneralMidiFactory().
MidiDriver *createDefaultGeneralMidi() {
	return Audio::createFluidSynthDriver();
}

std::atomic<MidiDriver::Factory> g_generalMidiFactory{&createDefaultGeneralMidi};

bool fileExists(const char *path) {
	std::error_code ec;
	return std::filesystem::is_regular_file(path, ec);
}

bool generalMidiAvailable() {
	return g_generalMidiFactory.load() != nullptr && !MidiDriver::findSoundFont().empty();
}

MidiDriver::DeviceHandle detectAuto(int flags) {
	if ((flags & kMidiDeviceMidi) && generalMidiAvailable())
		return kDeviceGeneralMidi;
	if (flags & kMidiDeviceAdLib)
		return kDeviceAdLib;
	return kDeviceNull;
}

} // namespace

void MidiDriver_BASE::stopAllNotes(bool stopSustainedNotes) {
	for (byte channel = 0; channel < 16; channel++) {
		send(0xB0 | channel, 123, 0);
		if (stopSustainedNotes)
			send(0xB0 | channel, 64, 0);
	}
}

void MidiDriver::setPitchBendRange(byte channel, uint range) {
	// Registered parameter 0 selected, set through data entry, then deselected.
	const byte status = 0xB0 | (channel & 0x0F);
	send(status, 101, 0);
	send(status, 100, 0);
	send(status, 6, (byte)(range & 0x7F));
	send(status, 38, 0);
	send(status, 101, 127);
	send(status, 100, 127);
}

void MidiDriver::sendGMReset() {
	static const byte kGMReset[] = {0x7E, 0x7F, 0x09, 0x01};
	sysEx(kGMReset, sizeof(kGMReset));
}

void MidiDriver::sendMT32Reset() {
	static const byte kMT32Reset[] = {0x41, 0x10, 0x16, 0x12, 0x7F, 0x00, 0x00, 0x01};
	sysEx(kMT32Reset, sizeof(kMT32Reset));
}

Common::String MidiDriver::findSoundFont() {
	const Common::String &configured = ConfMan.get("soundfont");
	if (!configured.empty() && fileExists(configured.c_str()))
		return configured;
	for (const char *path : kInstalledSoundFonts) {
		if (fileExists(path))
			return path;
	}
	return Common::String();
}

MidiDriver::Factory MidiDriver::setGeneralMidiFactory(Factory factory) {
	return g_generalMidiFactory.exchange(factory);
}

MidiDriver::DeviceHandle MidiDriver::detectDevice(int flags) {
	const Common::String &choice = ConfMan.get("music_driver");
	if (choice.empty() || choice == "auto")
		return detectAuto(flags);
	if (choice == "null")
		return kDeviceNull;
	if (choice == "adlib") {
		if (flags & kMidiDeviceAdLib)
			return kDeviceAdLib;
		warning("music_driver \"adlib\": this game has no AdLib music; choosing automatically");
		return detectAuto(flags);
	}
	if (choice == "fluidsynth" || choice == "gm" || choice == "mt32") {
		if (!(flags & kMidiDeviceMidi))
			warning("music_driver \"%s\": this game has no MIDI music; choosing automatically", choice.c_str());
		else if (!generalMidiAvailable())
			warning("music_driver \"%s\": no General MIDI synthesizer or soundfont; choosing automatically",
			        choice.c_str());
		else
			return kDeviceGeneralMidi;
		return detectAuto(flags);
	}
	warning("unknown music_driver '%s'; choosing automatically (one of auto, null, adlib, fluidsynth, gm, mt32)",
	        choice.c_str());
	return detectAuto(flags);
}

MusicType MidiDriver::getMusicType(DeviceHandle handle) {
	switch (handle) {
	case kDeviceNull:
		return kMusicTypeNull;
	case kDeviceAdLib:
		return kMusicTypeAdLib;
	case kDeviceGeneralMidi:
		return kMusicTypeGM;
	default:
		return kMusicTypeInvalid;
	}
}

Common::String MidiDriver::getDeviceName(DeviceHandle handle) {
	switch (handle) {
	case kDeviceNull:
		return "null";
	case kDeviceAdLib:
		return "adlib";
	case kDeviceGeneralMidi:
		return "fluidsynth";
	default:
		return Common::String();
	}
}

MidiDriver *MidiDriver::createMidi(DeviceHandle handle) {
	switch (handle) {
	case kDeviceNull:
		return createNullMidiDriver();
	case kDeviceAdLib:
		return createAdLibMidiDriver();
	case kDeviceGeneralMidi: {
		const Factory factory = g_generalMidiFactory.load();
		return factory ? factory() : nullptr;
	}
	default:
		return nullptr;
	}
}

void MidiChannel::send(uint32 b) {
	_driver->send((b & 0xFFFFFFF0) | _number);
}

void MidiChannel::pitchBend(int16 bend) {
	const int value = std::clamp<int>(bend + 8192, 0, 16383);
	send(0xE0 | (uint32)(value & 0x7F) << 8 | (uint32)(value >> 7) << 16);
}

void MidiChannel::pitchBendFactor(byte semitones) {
	_driver->setPitchBendRange(_number, semitones);
}

MidiChannelSet::MidiChannelSet(MidiDriver *driver) {
	for (byte i = 0; i < 16; i++)
		_channels[i] = std::make_unique<MidiChannel>(driver, i);
}

MidiChannel *MidiChannelSet::allocate() {
	for (int i = 0; i < 16; i++) {
		if (i == MidiDriver_BASE::kPercussionChannel || !(_mask & (1u << i)) || _channels[i]->isAllocated())
			continue;
		_channels[i]->setAllocated(true);
		return _channels[i].get();
	}
	return nullptr;
}

uint32 MidiChannelSet::setMask(uint32 mask) {
	const uint32 old = _mask;
	_mask = mask & 0xFFFF;
	return old;
}

// Built from the preset names of the MT-32's 128 timbres, each sent to the
// General MIDI program whose name describes the same instrument; the
// synthetic presets go to the pad or effect of the closest character.
const byte MidiDriver::_mt32ToGm[128] = {
	//  0-7: acoustic pianos 1-3, electric pianos 1-4, honky-tonk
	0, 1, 0, 4, 5, 4, 5, 3,
	//  8-15: electric organs 1-4, pipe organs 1-3, accordion
	16, 17, 18, 16, 19, 19, 20, 21,
	// 16-23: harpsichords 1-3, clavinets 1-3, celestas 1-2
	6, 6, 6, 7, 7, 7, 8, 8,
	// 24-31: synth brass 1-4, synth bass 1-4
	62, 63, 62, 63, 38, 39, 38, 39,
	// 32-39: fantasy, harmonic pan, chorale, glasses, soundtrack, atmosphere, warm bell, funny voice
	88, 89, 52, 98, 97, 99, 14, 85,
	// 40-47: echo bell, ice rain, oboe 2001, echo pan, doctor solo, school daze, bell singer, square wave
	102, 96, 68, 75, 81, 87, 91, 80,
	// 48-55: string sections 1-3, pizzicato, violins 1-2, cellos 1-2
	48, 49, 50, 45, 40, 40, 42, 42,
	// 56-63: contrabass, harps 1-2, guitars 1-2, electric guitars 1-2, sitar
	43, 46, 46, 24, 25, 26, 27, 104,
	// 64-71: acoustic basses 1-2, electric basses 1-2, slap basses 1-2, fretless 1-2
	32, 32, 33, 34, 36, 37, 35, 35,
	// 72-79: flutes 1-2, piccolos 1-2, recorder, pan pipes, saxes 1-2
	73, 73, 72, 72, 74, 75, 64, 65,
	// 80-87: saxes 3-4, clarinets 1-2, oboe, english horn, bassoon, harmonica
	66, 67, 71, 71, 68, 69, 70, 22,
	// 88-95: trumpets 1-2, trombones 1-2, french horns 1-2, tuba, brass section 1
	56, 59, 57, 57, 60, 60, 58, 61,
	// 96-103: brass section 2, vibraphones 1-2, synth mallet, wind bell, glockenspiel, tubular bell, xylophone
	61, 11, 11, 12, 112, 9, 14, 13,
	// 104-111: marimba, koto, sho, shakuhachi, whistles 1-2, bottle blow, breath pipe
	12, 107, 111, 77, 78, 78, 76, 121,
	// 112-119: timpani, melodic tom, deep snare, electric percussion 1-2, taiko, taiko rim, cymbal
	47, 117, 118, 118, 118, 116, 115, 119,
	// 120-127: castanets, triangle, orchestra hit, telephone, bird tweet, one-note jam, water bell, jungle tune
	115, 112, 55, 124, 123, 87, 98, 113,
};
