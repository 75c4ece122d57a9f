#ifndef TESTS_HOST_MIDI_TEST_SUPPORT_H
#define TESTS_HOST_MIDI_TEST_SUPPORT_H

// Standard MIDI Files written byte by byte, and a driver that records what it
// receives together with the timer call that delivered it.

#include "audio/mididrv.h"
#include "common/types.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace MidiTest {

using Bytes = std::vector<byte>;

inline void appendVLQ(Bytes &out, uint32 value) {
	byte groups[5];
	int n = 0;
	do {
		groups[n++] = value & 0x7F;
		value >>= 7;
	} while (value);
	while (n > 1)
		out.push_back(groups[--n] | 0x80);
	out.push_back(groups[0]);
}

inline void appendBE(Bytes &out, uint32 value, int bytes) {
	for (int i = bytes - 1; i >= 0; i--)
		out.push_back((byte)(value >> (8 * i)));
}

/** Track events built one at a time: delta, then raw bytes. */
class TrackBuilder {
public:
	TrackBuilder &event(uint32 delta, std::initializer_list<byte> bytes) {
		appendVLQ(_data, delta);
		_data.insert(_data.end(), bytes);
		return *this;
	}
	TrackBuilder &tempo(uint32 delta, uint32 microsPerQuarter) {
		return event(delta, {0xFF, 0x51, 0x03, (byte)(microsPerQuarter >> 16), (byte)(microsPerQuarter >> 8),
		                     (byte)microsPerQuarter});
	}
	TrackBuilder &end(uint32 delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }
	/** Bytes as they are, no delta. */
	TrackBuilder &raw(std::initializer_list<byte> bytes) {
		_data.insert(_data.end(), bytes);
		return *this;
	}
	const Bytes &data() const { return _data; }

private:
	Bytes _data;
};

/** "MThd" + the tracks; `lengthOverride` ≥ 0 replaces the last track's chunk length. */
inline Bytes makeSMF(uint16 format, uint16 division, const std::vector<TrackBuilder> &tracks,
                     int64 lengthOverride = -1) {
	Bytes out = {'M', 'T', 'h', 'd'};
	appendBE(out, 6, 4);
	appendBE(out, format, 2);
	appendBE(out, (uint32)tracks.size(), 2);
	appendBE(out, division, 2);
	for (size_t i = 0; i < tracks.size(); i++) {
		const Bytes &data = tracks[i].data();
		out.insert(out.end(), {'M', 'T', 'r', 'k'});
		const bool last = i + 1 == tracks.size();
		appendBE(out, last && lengthOverride >= 0 ? (uint32)lengthOverride : (uint32)data.size(), 4);
		out.insert(out.end(), data.begin(), data.end());
	}
	return out;
}

struct Received {
	/** 1-based timer call during which it arrived (0 = outside any call). */
	int call;
	enum Kind { kShort, kSysEx, kMeta } kind;
	uint32 message;
	Bytes data;
};

/** Records everything with the timer call it arrived in. */
class RecordingDriver : public MidiDriver_BASE {
public:
	void send(uint32 b) override { log.push_back({call, Received::kShort, b, {}}); }
	void sysEx(const byte *msg, uint16 length) override {
		log.push_back({call, Received::kSysEx, 0, Bytes(msg, msg + length)});
	}
	void metaEvent(byte type, const byte *data, uint16 length) override {
		log.push_back({call, Received::kMeta, type, data ? Bytes(data, data + length) : Bytes()});
	}

	std::vector<uint32> shortMessages() const {
		std::vector<uint32> out;
		for (const Received &r : log)
			if (r.kind == Received::kShort)
				out.push_back(r.message);
		return out;
	}
	/** Call in which the short message `b` first arrived, or −1. */
	int callOf(uint32 b) const {
		for (const Received &r : log)
			if (r.kind == Received::kShort && r.message == b)
				return r.call;
		return -1;
	}
	int count(uint32 b) const {
		int n = 0;
		for (const Received &r : log)
			n += r.kind == Received::kShort && r.message == b;
		return n;
	}
	bool sawMeta(byte type) const {
		for (const Received &r : log)
			if (r.kind == Received::kMeta && r.message == type)
				return true;
		return false;
	}

	int call = 0;
	std::vector<Received> log;
};

inline uint32 msg(byte status, byte p1, byte p2 = 0) {
	return status | (uint32)p1 << 8 | (uint32)p2 << 16;
}

} // namespace MidiTest

#endif
