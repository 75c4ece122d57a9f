#ifndef QORV2_SOUND_MUSIC_H
#define QORV2_SOUND_MUSIC_H

// The music player as the scripts drive it: one song of the game's music
// format or one replacement MIDI file at a time, an attenuation for the
// chip and one for the replacement player, and the ducking under speech.
// The chip driver and the MIDI player plug in beneath this surface.

#include "common/array.h"
#include "common/path.h"
#include "common/types.h"

namespace Qorv2 {

class Music {
public:
	/** Starts `song` (a copy is kept); false for an empty song. */
	bool playSongData(const Common::Array<byte> &song);
	void stopMusic();
	/** The chip's attenuation, 0 loud to 63 silent (only the low six bits are kept). */
	void setVolume(uint16 attenuation) { _attenuation = attenuation & 0x3F; }
	/** Plays a replacement Standard MIDI File; false when it cannot be opened. */
	bool playMidiFile(const Common::Path &path, bool loop);
	void setSmfVolumeFromAttenuation(uint16 attenuation) { _smfAttenuation = attenuation; }
	void setSmfDucked(bool ducked, uint16 percent);

	bool isSongPlaying() const { return _songPlaying; }
	/** Whether the chip has played the song to its end; a song no chip plays counts as ended. */
	bool songEnded() const { return !_songPlaying || !_chipAttached; }
	bool isMidiPlaying() const { return _midiPlaying; }
	bool isDucked() const { return _ducked; }
	uint16 attenuation() const { return _attenuation; }
	uint16 smfAttenuation() const { return _smfAttenuation; }
	const Common::Array<byte> &song() const { return _song; }

private:
	Common::Array<byte> _song;
	bool _songPlaying = false;
	bool _midiPlaying = false;
	bool _ducked = false;
	bool _chipAttached = false; ///< an OPL driver plays the songs
	uint16 _duckPercent = 100;
	uint16 _attenuation = 0;
	uint16 _smfAttenuation = 0;
};

} // namespace Qorv2

#endif
