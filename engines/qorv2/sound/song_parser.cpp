// The song format's event stream: MIDI-like events with a delta time in
// song ticks of 8333 microseconds, a status byte or the running status.

#include "sound/music.h"

namespace Qorv2 {

MidiParser_Qorv2::~MidiParser_Qorv2() {
	stopPlaying();
}

bool MidiParser_Qorv2::loadMusic(const byte *data, uint32 size) {
	unloadMusic();
	if (!data || size < kMinSongSize)
		return false;
	const uint16 events = (uint16)(data[8] | data[9] << 8);
	if (events >= size)
		return false;
	_numTracks = 1;
	_tracks[0] = data + events;
	_trackEnds[0] = data + size;
	_ppqn = 1;
	resetTracking();
	setTempo(kTickMicros);
	setTrack(0);
	return true;
}

void MidiParser_Qorv2::parseNextEvent(EventInfo &info) {
	info.start = _position.playPos;
	info.length = 0;
	info.data = nullptr;
	info.loop = false;
	info.noop = false;
	byte b = 0;
	if (!readVLQ(info.delta) || !readByte(b)) {
		markDamaged(info, "the song runs past its end");
		return;
	}
	if (b < 0x80) {
		if (!_position.runningStatus) {
			// No status yet: the song ends here, right after the delta.
			_position.playPos--;
			info.event = 0xFF;
			info.metaType = kMetaEndOfTrack;
			return;
		}
		_position.playPos--;
		b = _position.runningStatus;
	}
	_position.runningStatus = b;
	info.event = b;
	if (b >= 0xF0) {
		info.event = 0xFF;
		info.metaType = kMetaEndOfTrack;
		info.loop = true;
		return;
	}
	const byte command = b & 0xF0;
	const bool oneByte = command == 0xC0 || command == 0xD0;
	info.param2 = 0;
	if (!readByte(info.param1) || (!oneByte && !readByte(info.param2))) {
		markDamaged(info, "the song runs past its end");
		return;
	}
	if (command == 0x90 && info.param2 == 0)
		info.event = (byte)(0x80 | (b & 0x0F));
	info.noop = command == 0xA0 || command == 0xD0 || command == 0xE0;
}

} // namespace Qorv2
