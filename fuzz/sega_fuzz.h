#ifndef FUZZ_SEGA_FUZZ_H
#define FUZZ_SEGA_FUZZ_H

// What the console hardware fuzzers share: a quiet log and a cursor that
// reads the call script (zeros past its end).

#include "common/textconsole.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace SegaFuzz {

inline void quiet(const char *) {}

/** Sends log lines nowhere, once per process. */
inline void silenceLog() {
	static const bool done = [] {
		Common::setLogSink(quiet);
		return true;
	}();
	(void)done;
}

class ScriptCursor {
public:
	ScriptCursor(const uint8_t *data, size_t size) : _data(data), _size(size) {}
	bool done() const { return _pos >= _size; }
	uint8_t byte8() { return _pos < _size ? _data[_pos++] : 0; }
	uint16_t word16() { return (uint16_t)(byte8() << 8 | byte8()); }
	uint32_t word32() { return (uint32_t)word16() << 16 | word16(); }
	/** The next `n` bytes (fewer at the end), copied. */
	std::vector<uint8_t> take(size_t n) {
		n = std::min(n, _size - std::min(_pos, _size));
		std::vector<uint8_t> out(_data + _pos, _data + _pos + n);
		_pos += n;
		return out;
	}

private:
	const uint8_t *_data;
	size_t _size;
	size_t _pos = 0;
};

} // namespace SegaFuzz

#endif
