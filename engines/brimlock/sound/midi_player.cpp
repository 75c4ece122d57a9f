/*
 * Sits between the SMF parser and a real MIDI driver. The parser is given this player as its
 * driver, so every message passes through send(), which scales channel volumes by the master
 * volume, maps MT-32 programs to General MIDI when needed and allocates real channels on first
 * use. The driver's timer calls onTimer, which advances the parser only while a piece is playing,
 * under the same mutex that playMusic, stopMusic and close take before unloading the parser. The
 * player owns the driver: close() closes and deletes it.
 */
#include "sound/midi_player.h"

#include "audio/midichannel.h"
#include "audio/midiparser.h"
#include "common/config-manager.h"
#include "common/util.h"

#include "sound/sound_resources.h"

#include <cstring>

namespace Brimlock {

namespace {

// Channels start at the General MIDI default volume until the music sets one.
const uint8 kDefaultChannelVolume = 100;

} // namespace

MidiPlayer::MidiPlayer(BrimlockEngine *engine, MidiDriver *driver)
    : _engine(engine), _driver(driver), _parser(MidiParser::createParser_SMF(-1)) {
	memset(_channelsVolume, kDefaultChannelVolume, sizeof(_channelsVolume));
	_parser->setMidiDriver(this);
	if (_driver) {
		_parser->setTimerRate(_driver->getBaseTempo());
		// The timer is installed only when the driver opens with result 0; otherwise nothing
		// advances the parser.
		if (_driver->open() == 0)
			installTimer();
	} else {
		_parser->setTimerRate(0);
	}
}

MidiPlayer::~MidiPlayer() {
	// The timer callback is cleared first so onTimer cannot run against a parser that is being
	// torn down.
	if (_driver)
		_driver->setTimerCallback(nullptr, nullptr);
	_parser->setMidiDriver(nullptr);
	stopMusic();
	close();
	delete _parser;
}

void MidiPlayer::installTimer() {
	_driver->setTimerCallback(this, &MidiPlayer::onTimer);
}

int MidiPlayer::open() {
	if (!_driver)
		return 255;
	const int result = _driver->open();
	if (result == 0)
		installTimer();
	return result;
}

void MidiPlayer::close() {
	{
		Common::StackLock lock(_mutex);
		_isPlaying = false;
		_parser->unloadMusic();
	}
	if (_driver) {
		_driver->setTimerCallback(nullptr, nullptr);
		_driver->close();
		delete _driver;
		_driver = nullptr;
	}
}

uint32 MidiPlayer::getBaseTempo() {
	return _driver ? _driver->getBaseTempo() : 0;
}

void MidiPlayer::send(uint32 b) {
	if (_passThrough) {
		if (_driver)
			_driver->send(b);
		return;
	}
	const byte channel = b & 0x0F;
	// Controller 7 (channel volume): the requested value is remembered per channel and sent scaled
	// by the master volume, e.g. 100 with master 128 becomes 100 * 128 / 255 = 50.
	if ((b & 0xFFF0) == 0x07B0) {
		const byte volume = (b >> 16) & 0x7F;
		_channelsVolume[channel] = volume;
		b = (b & 0xFF00FFFF) | ((uint32)(volume * _masterVolume / 255) << 16);
	} else if ((b & 0xF0) == 0xC0 && !_nativeMT32 && !_isGM) {
		b = (b & 0xFFFF00FF) | ((uint32)MidiDriver::_mt32ToGm[(b >> 8) & 0x7F] << 8);
	} else if ((b & 0xFFF0) == 0x7BB0 && !_channelsTable[channel]) {
		return;
	}
	if (!_channelsTable[channel] && _driver)
		_channelsTable[channel] = channel == 9 ? _driver->getPercussionChannel() : _driver->allocateChannel();
	if (_channelsTable[channel])
		_channelsTable[channel]->send(b);
}

void MidiPlayer::playMusic(const MidiResource *midi, int volume, bool loop) {
	{
		Common::StackLock lock(_mutex);
		_isPlaying = false;
		_parser->unloadMusic();
	}
	// A piece whose conversion failed has nothing to play; the parser never gets empty data.
	if (!midi || midi->_data.empty() || !_parser->loadMusic(midi->_data.data(), (uint32)midi->_data.size()))
		return;
	// The timer only advances the parser while _isPlaying, which stays false until the new piece
	// has loaded.
	_parser->property(MidiParser::kPropertyAutoLoop, loop ? 1 : 0);
	_musicVolumePercent = CLIP(volume, 0, 100);
	syncVolume();
	_isPlaying = true;
}

void MidiPlayer::stopMusic() {
	Common::StackLock lock(_mutex);
	_isPlaying = false;
	_parser->unloadMusic();
}

void MidiPlayer::setVolume(int percent) {
	_musicVolumePercent = CLIP(percent, 0, 100);
	syncVolume();
}

void MidiPlayer::syncVolume() {
	int volume = 0;
	if (!(ConfMan.hasKey("mute") && ConfMan.getBool("mute")))
		volume = CLIP(ConfMan.getInt("music_volume"), 0, 255) * _musicVolumePercent / 100;
	Common::StackLock lock(_mutex);
	// An unchanged master volume resends nothing to the channels.
	if (volume == _masterVolume)
		return;
	_masterVolume = (uint8)volume;
	for (int i = 0; i < 16; i++)
		if (_channelsTable[i])
			_channelsTable[i]->volume(_channelsVolume[i] * _masterVolume / 255);
}

void MidiPlayer::onTimer(void *data) {
	MidiPlayer *player = (MidiPlayer *)data;
	Common::StackLock lock(player->_mutex);
	if (player->_isPlaying)
		player->_parser->onTimer();
}

} // namespace Brimlock
