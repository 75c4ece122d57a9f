#include "audio/midiparser_smf.h"

#include "common/endian.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cstdio>

// The playable tracks are kept in our own encoding, written from checked
// events only, so playback never meets file data again:
//   delta (uint32 BE) then one of
//   0x80-0xEF status, one or two data bytes (running status resolved)
//   0xF0 / 0xF7, length (uint32 BE), the packet without F0 and its final F7
//   0xFF, meta type, length (uint32 BE), the data
// The last event of every track is FF 2F with length 0.

struct MidiParser_SMF::Event {
	uint64 tick;
	byte status;
	byte param1;
	byte param2;
	byte metaType;
	/** Meta and sysex data: where in the file, and how many bytes. */
	uint32 dataOffset;
	uint32 length;
};

namespace {

/** Data bytes that follow a channel status. */
int channelDataBytes(byte status) {
	const byte command = status & 0xF0;
	return (command == 0xC0 || command == 0xD0) ? 1 : 2;
}

/** Reads within [pos, size): the one cursor every file read goes through. */
class Cursor {
public:
	Cursor(const byte *data, uint32 size) : _data(data), _size(size) {}
	uint32 pos() const { return _pos; }
	uint32 left() const { return _size - _pos; }
	bool byte8(byte &v) {
		if (left() < 1)
			return false;
		v = _data[_pos++];
		return true;
	}
	bool peek(byte &v) const {
		if (left() < 1)
			return false;
		v = _data[_pos];
		return true;
	}
	bool skip(uint32 n) {
		if (n > left())
			return false;
		_pos += n;
		return true;
	}
	/** Variable-length quantity, at most four bytes. 0 = fine, 1 = past the end, 2 = too long. */
	int vlq(uint32 &value) {
		const byte *p = _data + _pos;
		if (MidiParser::readVLQ(p, _data + _size, value)) {
			_pos = (uint32)(p - _data);
			return 0;
		}
		return left() >= 4 ? 2 : 1;
	}

private:
	const byte *_data;
	uint32 _size;
	uint32 _pos = 0;
};

void putBE32(std::vector<byte> &out, uint32 v) {
	out.push_back((byte)(v >> 24));
	out.push_back((byte)(v >> 16));
	out.push_back((byte)(v >> 8));
	out.push_back((byte)v);
}

constexpr uint64 kMaxTick = 0xFFFFFFFFu;
/** In param1 of a decoded end of track: the track breaks off there (damaged data). */
constexpr byte kBreakMark = 1;

} // namespace

MidiParser *MidiParser::createParser_SMF(int8 source) {
	return new MidiParser_SMF(source);
}

bool MidiParser_SMF::decodeTrack(const byte *data, uint32 size, bool truncated, int index,
                                 std::vector<Event> &events, uint32 fileOffset, std::string &damage) {
	Cursor in(data, size);
	uint64 tick = 0;
	byte runningStatus = 0;
	char what[160];
	what[0] = 0;

	for (;;) {
		if (in.left() == 0) {
			if (truncated)
				snprintf(what, sizeof(what), "track data cut short by the end of the file");
			break;
		}
		uint32 delta = 0;
		const int vlqResult = in.vlq(delta);
		if (vlqResult != 0) {
			snprintf(what, sizeof(what), vlqResult == 2 ? "delta time longer than four bytes"
			                                            : "delta time runs past the end of the track");
			break;
		}
		tick += delta;
		if (tick > kMaxTick) {
			snprintf(what, sizeof(what), "song longer than %u ticks", (uint32)kMaxTick);
			tick -= delta;
			break;
		}

		byte status = 0;
		if (!in.peek(status)) {
			snprintf(what, sizeof(what), "event missing after a delta time");
			break;
		}
		if (status & 0x80) {
			in.skip(1);
		} else if (runningStatus) {
			status = runningStatus;
		} else {
			snprintf(what, sizeof(what), "data byte 0x%02X without a running status", status);
			break;
		}

		Event ev = {tick, status, 0, 0, 0, 0, 0};
		if (status < 0xF0) {
			runningStatus = status;
			const int count = channelDataBytes(status);
			byte params[2] = {0, 0};
			bool ok = true;
			for (int i = 0; i < count && ok; i++)
				ok = in.byte8(params[i]) && params[i] < 0x80;
			if (!ok) {
				snprintf(what, sizeof(what), "event 0x%02X cut short or with a status byte for data", status);
				break;
			}
			ev.param1 = params[0];
			ev.param2 = params[1];
			events.push_back(ev);
			continue;
		}

		// Sysex and meta events cancel the running status.
		runningStatus = 0;
		if (status == 0xF0 || status == 0xF7) {
			uint32 length = 0;
			if (in.vlq(length) != 0 || length > in.left()) {
				snprintf(what, sizeof(what), "sysex runs past the end of the track");
				break;
			}
			ev.dataOffset = fileOffset + in.pos();
			ev.length = length;
			if (status == 0xF0) {
				if (length == 0 || data[in.pos() + length - 1] != 0xF7) {
					snprintf(what, sizeof(what), "sysex without its F7 terminator");
					break;
				}
				ev.length = length - 1;
			}
			if (ev.length > 0xFFFF) {
				snprintf(what, sizeof(what), "sysex of %u bytes", ev.length);
				break;
			}
			in.skip(length);
			events.push_back(ev);
			continue;
		}
		if (status == 0xFF) {
			byte type = 0;
			uint32 length = 0;
			if (!in.byte8(type) || in.vlq(length) != 0 || length > in.left()) {
				snprintf(what, sizeof(what), "meta event runs past the end of the track");
				break;
			}
			if (type == kMetaEndOfTrack) {
				ev.metaType = type;
				events.push_back(ev);
				return true;
			}
			ev.metaType = type;
			ev.dataOffset = fileOffset + in.pos();
			ev.length = length;
			in.skip(length);
			events.push_back(ev);
			continue;
		}
		snprintf(what, sizeof(what), "unknown event 0x%02X", status);
		break;
	}

	// A track without an end-of-track event that simply ends is taken as it
	// is; anything else above is damage.
	if (!what[0]) {
		events.push_back(Event{tick, 0xFF, 0, 0, (byte)kMetaEndOfTrack, 0, 0});
		return true;
	}
	char message[256];
	snprintf(message, sizeof(message), "track %d at file offset %u: %s", index, fileOffset + in.pos(), what);
	warning("MidiParser_SMF: %s; the song stops there", message);
	if (damage.empty())
		damage = message;
	events.push_back(Event{tick, 0xFF, kBreakMark, 0, (byte)kMetaEndOfTrack, 0, 0});
	return false;
}

void MidiParser_SMF::encodeTrack(const std::vector<Event> &events, const byte *file, const std::string &damage) {
	std::vector<byte> out;
	uint64 lastTick = 0;
	// The song ends with its longest track, or at its earliest break: events
	// after a break are dropped, so damaged data is never played around.
	uint64 endTick = 0;
	uint64 breakTick = kMaxTick;
	bool broken = false;
	for (const Event &ev : events) {
		if (ev.status != 0xFF || ev.metaType != kMetaEndOfTrack)
			continue;
		if (ev.param1 == kBreakMark) {
			broken = true;
			breakTick = std::min(breakTick, ev.tick);
		} else {
			endTick = std::max(endTick, ev.tick);
		}
	}
	if (broken)
		endTick = breakTick;

	for (const Event &ev : events) {
		if (ev.status == 0xFF && ev.metaType == kMetaEndOfTrack)
			continue;
		if (ev.tick > endTick)
			break;
		putBE32(out, (uint32)(ev.tick - lastTick));
		lastTick = ev.tick;
		out.push_back(ev.status);
		if (ev.status < 0xF0) {
			out.push_back(ev.param1);
			if (channelDataBytes(ev.status) == 2)
				out.push_back(ev.param2);
			continue;
		}
		if (ev.status == 0xFF)
			out.push_back(ev.metaType);
		putBE32(out, ev.length);
		out.insert(out.end(), file + ev.dataOffset, file + ev.dataOffset + ev.length);
	}
	_damageAt.push_back(broken ? (int64)out.size() : -1);
	_damageWhat.push_back(damage);
	putBE32(out, (uint32)(endTick - lastTick));
	out.push_back(0xFF);
	out.push_back((byte)kMetaEndOfTrack);
	putBE32(out, 0);
	_trackData.push_back(std::move(out));
}

bool MidiParser_SMF::loadMusic(const byte *data, uint32 size) {
	unloadMusic();
	if (!data)
		return false;

	Cursor in(data, size);
	if (size < 14 || READ_BE_UINT32(data) != MKTAG('M', 'T', 'h', 'd'))
		return false;
	in.skip(4);
	const uint32 headerLength = READ_BE_UINT32(data + 4);
	in.skip(4);
	if (headerLength < 6 || headerLength > in.left()) {
		warning("MidiParser_SMF: header chunk of %u bytes does not fit", headerLength);
		return false;
	}
	const uint16 format = READ_BE_UINT16(data + 8);
	const uint16 declaredTracks = READ_BE_UINT16(data + 10);
	const uint16 division = READ_BE_UINT16(data + 12);
	in.skip(headerLength);
	if (format > 2) {
		warning("MidiParser_SMF: format %u is not a Standard MIDI File format", format);
		return false;
	}
	if (division & 0x8000) {
		warning("MidiParser_SMF: SMPTE time division 0x%04X is not supported", division);
		return false;
	}
	if (division == 0) {
		warning("MidiParser_SMF: time division of 0 ticks per quarter note");
		return false;
	}

	// Every track chunk, in file order.
	struct Chunk {
		uint32 offset;
		uint32 size;
		bool truncated;
	};
	std::vector<Chunk> chunks;
	while (in.left() >= 8 && chunks.size() < declaredTracks) {
		const uint32 chunkStart = in.pos();
		const uint32 id = READ_BE_UINT32(data + chunkStart);
		uint32 length = READ_BE_UINT32(data + chunkStart + 4);
		in.skip(8);
		bool truncated = false;
		if (length > in.left()) {
			warning("MidiParser_SMF: chunk at offset %u claims %u bytes but only %u are left", chunkStart, length,
			        in.left());
			length = in.left();
			truncated = true;
		}
		if (id == MKTAG('M', 'T', 'r', 'k'))
			chunks.push_back(Chunk{in.pos(), length, truncated});
		in.skip(length);
	}
	if (chunks.empty()) {
		warning("MidiParser_SMF: no track chunk");
		return false;
	}
	if (chunks.size() < declaredTracks)
		warning("MidiParser_SMF: the header announces %u tracks, the file holds %u", declaredTracks,
		        (uint32)chunks.size());
	if (format == 2 && chunks.size() > (size_t)kMaxTracks) {
		warning("MidiParser_SMF: %u tracks, only the first %d are kept", (uint32)chunks.size(), kMaxTracks);
		chunks.resize(kMaxTracks);
	}

	if (format == 2) {
		for (size_t i = 0; i < chunks.size(); i++) {
			std::vector<Event> events;
			std::string damage;
			decodeTrack(data + chunks[i].offset, chunks[i].size, chunks[i].truncated, (int)i, events,
			            chunks[i].offset, damage);
			encodeTrack(events, data, damage);
		}
	} else {
		std::vector<Event> merged;
		std::string damage;
		for (size_t i = 0; i < chunks.size(); i++)
			decodeTrack(data + chunks[i].offset, chunks[i].size, chunks[i].truncated, (int)i, merged,
			            chunks[i].offset, damage);
		// Stable: equal times keep track order, and each track's own order.
		std::stable_sort(merged.begin(), merged.end(), [](const Event &a, const Event &b) { return a.tick < b.tick; });
		encodeTrack(merged, data, damage);
	}

	_numTracks = (int)_trackData.size();
	for (int i = 0; i < _numTracks; i++) {
		_tracks[i] = _trackData[i].data();
		_trackEnds[i] = _trackData[i].data() + _trackData[i].size();
	}
	_ppqn = division;
	_tempo = kDefaultTempo;
	setTrack(0);
	return true;
}

void MidiParser_SMF::unloadMusic() {
	MidiParser::unloadMusic();
	_trackData.clear();
	_damageAt.clear();
	_damageWhat.clear();
}

void MidiParser_SMF::parseNextEvent(EventInfo &info) {
	info.start = _position.playPos;
	if (!_position.playPos) {
		markDamaged(info, "no track");
		return;
	}
	const uint32 offset = trackOffset();
	if (_activeTrack < (int)_damageAt.size() && _damageAt[_activeTrack] == (int64)offset) {
		// The delta still counts: the song stops when the broken event was due.
		byte raw[4];
		for (byte &b : raw)
			if (!readByte(b))
				b = 0;
		markDamaged(info, _damageWhat[_activeTrack].c_str());
		info.delta = READ_BE_UINT32(raw);
		return;
	}

	byte raw[4];
	byte status = 0;
	bool ok = readByte(raw[0]) && readByte(raw[1]) && readByte(raw[2]) && readByte(raw[3]) && readByte(status);
	if (!ok) {
		markDamaged(info, "event buffer ended early");
		return;
	}
	info.delta = READ_BE_UINT32(raw);
	info.event = status;
	info.loop = false;
	info.noop = false;
	if (status < 0xF0) {
		ok = readByte(info.param1);
		info.param2 = 0;
		if (ok && channelDataBytes(status) == 2)
			ok = readByte(info.param2);
	} else {
		if (status == 0xFF)
			ok = readByte(info.metaType);
		uint32 length = 0;
		ok = ok && readByte(raw[0]) && readByte(raw[1]) && readByte(raw[2]) && readByte(raw[3]);
		if (ok) {
			length = READ_BE_UINT32(raw);
			info.data = _position.playPos;
			info.length = length;
			ok = skipBytes(length);
		}
		// The song's last event may start it over when auto-loop is on.
		info.loop = status == 0xFF && info.metaType == kMetaEndOfTrack;
	}
	if (!ok)
		markDamaged(info, "event buffer ended early");
}
