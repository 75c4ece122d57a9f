#include "sound/music.h"

#include "common/file.h"

namespace Qorv2 {

bool Music::playSongData(const Common::Array<byte> &song) {
	stopMusic();
	if (song.empty())
		return false;
	_song = song;
	_songPlaying = true;
	return true;
}

void Music::stopMusic() {
	_songPlaying = false;
	_midiPlaying = false;
}

bool Music::playMidiFile(const Common::Path &path, bool loop) {
	(void)loop;
	stopMusic();
	Common::File file;
	if (!file.open(path))
		return false;
	_midiPlaying = true;
	return true;
}

void Music::setSmfDucked(bool ducked, uint16 percent) {
	_ducked = ducked;
	_duckPercent = percent;
}

} // namespace Qorv2
