#ifndef TESTS_BRIMLOCK_MUX_ENCODER_H
#define TESTS_BRIMLOCK_MUX_ENCODER_H

// Encoders for the movie codecs, for tests and benchmarks: no dependencies
// beyond the standard library.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace BrimlockTest {

typedef std::vector<uint8_t> Bytes;

/**
 * Writes one stream of flag words and bytes as the movie codecs read it: a
 * flag word's 4 bytes sit where the reader fetches it, before the bytes that
 * follow; length nibbles pair up in one byte, high nibble first.
 */
class MuxBitWriter {
public:
	explicit MuxBitWriter(int bitsPerWord) : _bitsPerWord(bitsPerWord) {}
	void bit(int b);
	void bits(const char *pattern) {
		for (; *pattern; pattern++)
			bit(*pattern == '1');
	}
	void byte(uint8_t b) { out.push_back(b); }
	void nibble(int n);
	Bytes out;

private:
	int _bitsPerWord;
	size_t _wordAt = 0;
	int _used = 0;
	bool _wordOpen = false;
	size_t _nibbleAt = 0;
	bool _lowPending = false;
};

/** Run-length codes for `frame` (control, pixels); with `previous`, unchanged stretches are skipped. */
std::pair<Bytes, Bytes> encodeMuxFrame(const Bytes &frame, const Bytes *previous);

/** The LZ form of `data`: literal runs, and a copy wherever the byte `distance` back repeats for 2+ bytes. */
Bytes compressMux(const Bytes &data, int distance = 4);

inline void MuxBitWriter::bit(int b) {
	if (!_wordOpen || _used == _bitsPerWord) {
		_wordAt = out.size();
		out.insert(out.end(), 4, 0);
		_used = 0;
		_wordOpen = true;
	}
	if (b)
		out[_wordAt + 3 - (_used / 8)] |= (uint8_t)(0x80 >> (_used % 8));
	_used++;
}

inline void MuxBitWriter::nibble(int n) {
	if (_lowPending) {
		out[_nibbleAt] |= (uint8_t)(n & 15);
		_lowPending = false;
		return;
	}
	_nibbleAt = out.size();
	out.push_back((uint8_t)(n << 4));
	_lowPending = true;
}

inline std::pair<Bytes, Bytes> encodeMuxFrame(const Bytes &frame, const Bytes *previous) {
	MuxBitWriter ctrl(32);
	Bytes pixels;
	size_t i = 0;
	while (i < frame.size()) {
		if (previous) {
			size_t same = 0;
			while (i + same < frame.size() && frame[i + same] == (*previous)[i + same] && same < 255)
				same++;
			if (same >= 1) {
				ctrl.bits("11111");
				ctrl.byte((uint8_t)same);
				i += same;
				continue;
			}
		}
		size_t run = 1;
		while (i + run < frame.size() && frame[i + run] == frame[i] && run < 275)
			run++;
		pixels.push_back(frame[i]);
		if (run == 1) {
			ctrl.bit(0);
		} else if (run == 2) {
			ctrl.bits("110");
		} else if (run == 3) {
			ctrl.bits("1110");
		} else if (run == 4) {
			ctrl.bits(previous ? "11110" : "1111");
		} else if (run < 20) {
			ctrl.bits("10");
			ctrl.nibble((int)run - 4);
		} else {
			ctrl.bits("10");
			ctrl.nibble(0);
			ctrl.byte((uint8_t)(run - 20));
		}
		i += run;
	}
	return {ctrl.out, pixels};
}

inline Bytes compressMux(const Bytes &data, int distance) {
	MuxBitWriter w(31);
	size_t i = 0;
	while (i < data.size()) {
		size_t match = 0;
		if (i >= (size_t)distance)
			while (i + match < data.size() && data[i + match] == data[i + match - distance] && match < 17)
				match++;
		if (match >= 2) {
			w.bit(0);
			w.byte((uint8_t)distance);
			w.nibble((int)match - 2);
			i += match;
			continue;
		}
		size_t run = 1;
		while (i + run < data.size() && run < 16)
			run++;
		w.bit(1);
		w.nibble((int)run - 1);
		for (size_t k = 0; k < run; k++)
			w.byte(data[i + k]);
		i += run;
	}
	return w.out;
}

} // namespace BrimlockTest

#endif
