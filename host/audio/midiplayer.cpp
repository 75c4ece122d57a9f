/*
 * Sits between a MidiParser and a MidiDriver: the parser calls send(), sysEx() and metaEvent() on
 * this player, which scales each channel's CC 7 by the master volume before forwarding to the
 * driver. _mutex guards the parser, the song copy and the volumes, and is taken both by the
 * driver's timer thread in onTimer() and by the main thread in playSMF(), stop() and setVolume().
 * A parser released while it is running is parked in _retiredParser and deleted only after it
 * returns.
 */
#include "audio/midiplayer.h"

#include "audio/midiparser.h"
#include "common/config-manager.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Audio {

namespace {
// Marks a channel that has had no CC 7 yet; real values never collide with it because they are
// masked to 0-127.
constexpr byte kNoVolume = 0xFF;
constexpr int kDefaultMusicVolume = 192;
} // namespace

MidiPlayer::MidiPlayer() {
	memset(_channelsVolume, kNoVolume, sizeof(_channelsVolume));
}

MidiPlayer::~MidiPlayer() {
	// No more timer calls into this object, then nothing left to play.
	if (_driver)
		_driver->setTimerCallback(nullptr, nullptr);
	stop();
	Common::StackLock lock(_mutex);
	if (_driver) {
		_driver->close();
		delete _driver;
		_driver = nullptr;
	}
}

void MidiPlayer::createDriver(int flags) {
	Common::StackLock lock(_mutex);
	const MidiDriver::DeviceHandle device = MidiDriver::detectDevice(flags);
	_nativeMT32 = MidiDriver::getMusicType(device) == kMusicTypeMT32 || ConfMan.getBool("native_mt32");
	_driver = MidiDriver::createMidi(device);
}

void MidiPlayer::send(uint32 b) {
	const byte ch = b & 0x0F;
	// Matches a status byte B0-BF with controller 7; for example, volume 100 at master 192 is sent
	// as 100*192/255 = 75.
	if ((b & 0xFFF0) == 0x07B0) {
		// Channel volume: remember what the song asked for, play it scaled.
		const byte volume = (b >> 16) & 0x7F;
		_channelsVolume[ch] = volume;
		// Clears only the second data byte; the scaled value is at most 127*255/255 = 127, so it
		// stays a valid data byte.
		b = (b & 0xFF00FFFF) | ((uint32)(volume * _masterVolume / 255) << 16);
	}
	sendToChannel(ch, b);
}

void MidiPlayer::send(int8 source, uint32 b) {
	send(b);
}

void MidiPlayer::sysEx(const byte *msg, uint16 length) {
	if (_driver)
		_driver->sysEx(msg, length);
}

void MidiPlayer::metaEvent(byte type, const byte *data, uint16 length) {
	if (type == 0x2F)
		endOfTrack();
	else if (_driver)
		_driver->metaEvent(type, data, length);
}

void MidiPlayer::metaEvent(int8 source, byte type, const byte *data, uint16 length) {
	metaEvent(type, data, length);
}

void MidiPlayer::sendToChannel(byte ch, uint32 b) {
	if (_driver)
		_driver->send((b & 0xFFFFFFF0) | (ch & 0x0F));
}

// Can be reached from inside _parser->onTimer(); the recursive mutex allows this, and stop() then
// defers deleting the parser.
void MidiPlayer::endOfTrack() {
	Common::StackLock lock(_mutex);
	if (_isLooping && _parser) {
		// The parser stopped at its end; it starts over from the first tick.
		_parser->jumpToTick(0);
		return;
	}
	stop();
}

void MidiPlayer::releaseParser() {
	if (!_parser)
		return;
	_parser->unloadMusic();
	if (_inParser) {
		// Called back from inside the parser: it is deleted once it returns.
		delete _retiredParser;
		_retiredParser = _parser;
	} else {
		delete _parser;
	}
	_parser = nullptr;
}

void MidiPlayer::stop() {
	Common::StackLock lock(_mutex);
	_isPlaying = false;
	_paused = false;
	releaseParser();
	free(_midiData);
	_midiData = nullptr;
	// The next song sets its own channel volumes.
	memset(_channelsVolume, kNoVolume, sizeof(_channelsVolume));
}

void MidiPlayer::pause() {
	Common::StackLock lock(_mutex);
	if (!_isPlaying || _paused)
		return;
	_paused = true;
	if (_driver)
		_driver->stopAllNotes(true);
}

void MidiPlayer::resume() {
	Common::StackLock lock(_mutex);
	_paused = false;
}

void MidiPlayer::setVolume(int volume) {
	volume = std::clamp(volume, 0, 255);
	Common::StackLock lock(_mutex);
	// An unchanged volume sends nothing to the driver.
	if (volume == _masterVolume)
		return;
	_masterVolume = volume;
	for (byte ch = 0; ch < 16; ch++)
		if (_channelsVolume[ch] != kNoVolume)
			sendToChannel(ch, 0xB0 | ch | (7 << 8) | ((uint32)(_channelsVolume[ch] * _masterVolume / 255) << 16));
}

void MidiPlayer::syncVolume() {
	int volume = ConfMan.hasKey("music_volume") ? ConfMan.getInt("music_volume") : kDefaultMusicVolume;
	if (ConfMan.hasKey("mute") && ConfMan.getBool("mute"))
		volume = 0;
	setVolume(std::clamp(volume, 0, 255));
}

bool MidiPlayer::playSMF(const byte *data, uint32 size, bool loop) {
	// Stops first, so a failed start leaves nothing playing.
	stop();
	if (!_driver || !data || size == 0)
		return false;
	byte *copy = (byte *)malloc(size);
	if (!copy)
		return false;
	memcpy(copy, data, size);

	MidiParser *parser = MidiParser::createParser_SMF();
	if (!parser->loadMusic(copy, size)) {
		delete parser;
		free(copy);
		return false;
	}
	parser->setMidiDriver(this);
	parser->setTimerRate(_driver->getBaseTempo());

	// The parser is built without the lock because the timer cannot see it until these fields are
	// set.
	Common::StackLock lock(_mutex);
	_midiData = copy;
	_parser = parser;
	_isLooping = loop;
	_isPlaying = true;
	return true;
}

void MidiPlayer::onTimer() {
	Common::StackLock lock(_mutex);
	if (_isPlaying && !_paused && _parser) {
		_inParser = true;
		_parser->onTimer();
		_inParser = false;
	}
	// Runs after the parser has returned, so deleting a parser that released itself during the
	// callback is no longer inside it.
	delete _retiredParser;
	_retiredParser = nullptr;
}

void MidiPlayer::timerCallback(void *data) {
	static_cast<MidiPlayer *>(data)->onTimer();
}

} // namespace Audio
