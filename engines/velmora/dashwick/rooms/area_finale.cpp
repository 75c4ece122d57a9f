// The finale's rules: its inventory replies, which of Gina's updates is
// due, and the outdoor and jail sounds of its rooms.

#include "dashwick/rooms/room_scene.h"

#include "dashwick/sound/audio.h"

namespace Velmora {

namespace {

// Minimum time between two rolls for a random outdoor effect.
const uint32 kOutdoorEffectPeriod = 250;
const uint16 kFirstOutdoorEffect = 74;
const uint16 kJailMusic = 18;
const uint8 kJailVolume = 75;

} // namespace

bool DashwickRoomScene::sayFinaleInventory(const DashwickInventory::Reply &reply) {
	switch (reply.text) {
	case 200:
	case 256:
		return sayHopiInventory(reply);
	case 301:
		playBuiltInventoryFilm(146, nullptr, 301, 0, 'H');
		return true;
	case 303:
		playBuiltInventoryFilm(147, nullptr, 303, _story.finale[6] <= 2 ? 0 : 1, 'H');
		return true;
	case 307:
		playBuiltInventoryFilm(158, nullptr, 307, 0, 'H');
		return true;
	case 253:
		if (!_story.finale[16])
			return false;
		say(302, 0);
		return true;
	case 309:
		say(309, _story.finale[11]);
		return true;
	default:
		return false;
	}
}

// Example: finale[6] = 3 and finale[7] = 2 select update 2 with guard bit 2; once finale[12] has
// that bit, the result is 0.
uint8 DashwickRoomScene::pendingGinaUpdate() const {
	const uint8 *f = _story.finale;
	uint8 candidate, guard;
	if (f[6] <= 2) {
		if (!f[9])
			return 0;
		candidate = 3;
		guard = 4;
	} else if (f[7] <= 1) {
		candidate = 1;
		guard = 1;
	} else {
		candidate = 2;
		guard = 2;
	}
	// Parsed as (f[12] & guard) ? 0 : candidate.
	return f[12] & guard ? 0 : candidate;
}

void DashwickRoomScene::resumeFinaleOutdoorAudio(bool force, uint16 cue, uint8 volume) {
	_outdoorTimer = _now;
	if (!_audio.effectPlaying(2))
		_audio.playMusicEffect(cue, volume, 2, true);
	// Music restarts with one of cues 12 to 16 when forced, when nothing is playing, or when the
	// current track loops.
	if (force || !_audio.musicPlaying() || _audio.musicLoops())
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
}

void DashwickRoomScene::updateFinaleOutdoorAudio(uint8 volume) {
	updateOutdoorMusic(5);
	// A volume of 0 disables the effects; otherwise there is one roll every 250 units, which
	// succeeds 1 time in 50 when channel 0 is free.
	if (!volume || _now - _outdoorTimer < kOutdoorEffectPeriod)
		return;
	_outdoorTimer = _now;
	if (_audio.effectPlaying(0) || _random.getRandomNumber(49) != 0)
		return;
	uint16 cue;
	// Picks a cue from 74 to 78, never the one played last.
	do
		cue = (uint16)(kFirstOutdoorEffect + _random.getRandomNumber(4));
	while (cue == _lastOutdoorEffect);
	_lastOutdoorEffect = (uint8)cue;
	_audio.playEffect(cue, volume, 0, false);
}

void DashwickRoomScene::resumeFinaleJailAudio(bool force) {
	_audio.stopEffect(2);
	if (force || !_audio.musicPlaying())
		_audio.playMusic(kJailMusic, false, false);
	_audio.setMusicVolume(kJailVolume, 0);
}

void DashwickRoomScene::updateFinaleJailAudio() {
	_audio.updateBackgroundMusic(_now, _random, kJailMusic, 1, kJailVolume, -1);
}

} // namespace Velmora
