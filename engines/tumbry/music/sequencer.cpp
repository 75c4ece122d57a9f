// Songs of MIDIFILE.DAT: starting a song in a slot of the music driver and
// performing its events, separated by delta times, on the driver's tick.

#include "music/midiplyr.h"

#include <cstring>

namespace Tumbry {

// Running out of data sets ended and returns 0; callers test ended after reading, and it stays set
// until musicPlaySong.
uint8 MidiPlyrDriver::readByte(SongSlot &song) {
	if (!song.data || song.position >= song.size) {
		song.ended = 1;
		return 0;
	}
	return song.data[song.position++];
}

void MidiPlyrDriver::skipBytes(SongSlot &song, uint32 count) {
	// Widened to 64 bits so position + count cannot overflow; on overrun the position stays and
	// ended is set.
	if (!song.data || (uint64)song.position + count > song.size) {
		song.ended = 1;
		return;
	}
	song.position = (uint16)(song.position + count);
}

// A MIDI variable-length number, 7 bits per byte while the high bit is set, at most 5 bytes: 0x81
// 0x00 gives 128; false only when data runs out.
bool MidiPlyrDriver::readDelta(SongSlot &song, uint32 &delta) {
	delta = 0;
	for (int i = 0; i < 5; i++) {
		const uint8 b = readByte(song);
		if (song.ended)
			return false;
		delta = (delta << 7) | (b & 0x7F);
		if (!(b & 0x80))
			return true;
	}
	return true;
}

void MidiPlyrDriver::musicPlaySong(const byte *data, uint32 size, uint16 slot) {
	Common::StackLock lock(_mutex);
	if (!data || slot >= kSlotCount || size <= 6)
		return;
	SongSlot &song = _songs[slot];
	// Version 1 headers are 6 bytes, version 0 headers 7; bytes 2-3 hold the division and 4-5 the
	// song length, little-endian.
	const uint32 header = _driverVersion == kDriverVersion1 ? 6 : 7;
	if (size < header)
		return;
	memset(song.channelMap, kNoChannel, sizeof(song.channelMap));
	// Percussion maps to itself, so its events never go through assignChannel.
	song.channelMap[_percussionChannel] = (uint8)_percussionChannel;
	song.data = data + header;
	song.size = size - header;
	song.ended = 0;
	song.position = 0;
	song.marker = 0;
	song.loop = 0;
	song.songLength = (uint16)(data[4] | (data[5] << 8));
	const uint16 division = (uint16)(data[2] | (data[3] << 8));
	if (_quarterNoteTiming)
		_ticksPerQuarter = division;
	else
		song.tempo = division;
	song.pitch = 5000;
	song.nextEventTime = _sequencerClock;
	song.status = 1;
	if (_driverVersion == kDriverVersion1) {
		uint32 delta;
		// Version 1 data starts with a delta, read and dropped; immediate mode then flushes queued
		// volumes and sends the first events at once.
		if (!readDelta(song, delta)) {
			song.status = 0;
			song.ended = 1;
			return;
		}
		const bool immediate = _sendImmediate;
		_sendImmediate = true;
		midiSendControlChange(999, 0);
		trackAdvance(slot);
		_sendImmediate = immediate;
	} else {
		trackAdvance(slot);
	}
	song.status = song.ended ? 0 : 2;
}

void MidiPlyrDriver::trackAdvance(uint16 slot) {
	SongSlot &song = _songs[slot];
	if (song.ended)
		return;
	// A song of zero deltas that loops would never leave the tick: a slot
	// performs at most as many events per tick as its data has bytes.
	for (uint32 events = 0; events <= song.size; events++) {
		if (song.status == 0 || song.position >= song.songLength || song.nextEventTime > _sequencerClock)
			return;
		sequencerParseEvent(slot);
		if (song.ended) {
			song.status = 0;
			return;
		}
		if (song.status == 0)
			return;
		uint32 delta;
		if (!readDelta(song, delta)) {
			song.status = 0;
			song.ended = 1;
			return;
		}
		if (delta == 0)
			continue;
		// A first advance schedules from the clock, later ones from the previous event time, so a
		// late tick does not push the song back.
		const uint32 base = song.status == 1 ? _sequencerClock : song.nextEventTime;
		// Tempo 100 and delta 100 add 100 units, one tick.
		song.nextEventTime = base + (uint32)(song.tempo * delta) / 100;
		return;
	}
}

void MidiPlyrDriver::assignChannel(SongSlot &song, uint16 songChannel) {
	for (uint16 i = 0; i < 16; i++) {
		// Takes the lowest free allowed non-percussion channel; if none is free the map stays
		// empty and the next event on that song channel tries again.
		if (i == _percussionChannel || !(_allowedChannels & (1 << i)) || _outputChannels[i].inUse)
			continue;
		_outputChannels[i].inUse = true;
		song.channelMap[songChannel] = (uint8)i;
		setChannelVolume(i, song.volume);
		return;
	}
}

void MidiPlyrDriver::sequencerParseEvent(uint16 slot) {
	SongSlot &song = _songs[slot];
	const uint8 s = readByte(song);
	if (song.ended)
		return;
	// Meta events take a one-byte length, not a variable-length one.
	if ((s & 0xF0) == 0xF0) {
		const uint8 type = readByte(song);
		if (type == 0x51 && _quarterNoteTiming) {
			skipBytes(song, 1);
			const uint32 b1 = readByte(song), b2 = readByte(song), b3 = readByte(song);
			if (_ticksPerQuarter != 0 && !song.ended)
				song.tempo = (uint16)(((b1 << 16) | (b2 << 8) | b3) / _ticksPerQuarter);
			return;
		}
		const uint8 length = readByte(song);
		if (type == 0x2F) {
			if (_driverVersion == kDriverVersion1 && song.loop) {
				// Rewinding to 0 works because trackAdvance reads a delta next and version 1 data
				// begins with one.
				song.position = 0;
				return;
			}
			song.status = 0;
			song.marker = 0;
			song.position = 0;
			releaseChannels(song);
			skipBytes(song, length);
		} else if (type == 0x14) {
			skipBytes(song, 1 + (uint8)(length - 1));
		} else if (type == 0x15) {
			skipBytes(song, 2 + (uint8)(length - 2));
		} else {
			skipBytes(song, length);
		}
		return;
	}
	const uint16 c = s & 0x0F;
	// A byte below 0x80 is not taken as reusing the last status; it and one more byte are skipped.
	if (s < 0x80) {
		skipBytes(song, 1);
		return;
	}
	if (song.channelMap[c] == kNoChannel)
		assignChannel(song, c);
	const uint8 m = song.channelMap[c];
	switch (s & 0xF0) {
	case 0x90: {
		const uint8 note = readByte(song), velocity = readByte(song);
		if (!song.ended && m < 16)
			midiSendNoteOn(m, note, velocity);
		break;
	}
	case 0x80: {
		const uint8 note = readByte(song), velocity = readByte(song);
		if (!song.ended && m < 16)
			midiSendNoteOff(m, note, velocity);
		break;
	}
	case 0xC0: {
		const uint8 program = readByte(song);
		if (!song.ended && m < 16)
			send(0xC0 | m | ((uint32)(program & 0x7F) << 8));
		break;
	}
	case 0xB0: {
		const uint8 controller = readByte(song), value = readByte(song);
		if (song.ended)
			break;
		if (controller == 7 && _quarterNoteTiming) {
			// Value 127 is 100 percent and 64 is 50, then scaled by the song volume.
			const uint16 percent = (uint16)(value * 100 / 127);
			if (m < 16) {
				_outputChannels[m].volumePercent = (uint8)percent;
				setChannelVolume(m, (uint16)(percent * song.volume / 100));
			}
		} else if (controller == 10) {
			// Controller 10 sets the marker musicGetClearMarker reads; other controllers are
			// dropped.
			song.marker = value;
		}
		break;
	}
	case 0xA0:
	case 0xE0:
		skipBytes(song, 2);
		break;
	default: // 0xD0
		skipBytes(song, 1);
		break;
	}
}

} // namespace Tumbry
