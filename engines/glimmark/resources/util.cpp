/*
 * Unpacks flag-driven blocks that mix literal bytes with copies of recent output, converts between
 * milliseconds and packed BCD time stamps, and runs a 16-bit random generator. The generator keeps
 * its state in two static words shared by every caller, so the order of calls decides each number,
 * and rngReset sets both back to zero.
 */
#include "resources/util.h"

#include "common/textconsole.h"

namespace Glimmark {

uint16 Util::_rngValue = 0;
uint16 Util::_rngCounter = 0;

namespace {

// Every bounds failure in the decoder ends here, fatally, before the out-of-range byte is read or
// written.
[[noreturn]] void sizeMismatch() {
	error("%s(): Decode size mismatch", "decodeSCDData");
}

} // namespace

uint32 Util::decodeSCDData(const uint8 *src, uint32 srcSize, uint8 *dst, uint32 dstSize) {
	uint32 in = 0;
	uint32 out = 0;
	uint32 flags = 0;
	int flagsLeft = 0;
	auto next = [&]() -> uint8 {
		if (in >= srcSize)
			sizeMismatch();
		return src[in++];
	};

	for (;;) {
		// Each flag byte covers the next eight items, lowest bit first: a clear bit means one
		// literal byte, a set bit means a code byte follows.
		if (!flagsLeft) {
			flags = next();
			flagsLeft = 8;
		}
		const bool packed = flags & 1;
		flags >>= 1;
		flagsLeft--;

		if (!packed) {
			if (out >= dstSize)
				sizeMismatch();
			dst[out++] = next();
			continue;
		}

		const uint8 code = next();
		// The end code: the return value is the number of bytes written so far.
		if (code == 0x1F)
			return out;
		if (code >= 0xC0) {
			// A run of literal bytes: code 0xC0 copies 8 bytes and 0xFF copies 71.
			const uint32 count = code - 0xB8u;
			if (count > dstSize - out || count > srcSize - in)
				sizeMismatch();
			for (uint32 i = 0; i < count; i++)
				dst[out++] = src[in++];
			continue;
		}

		uint32 length, distance;
		if (code < 0x80) {
			// Below 0x80 the length is 3 to 34 with an 11-bit distance, so 0x25 then 0x10 gives
			// length 8 and distance 0x110; from 0x80 to 0xBF, 0x9A gives length 3 and distance 10.
			length = (code & 0x1Fu) + 3;
			distance = ((code & 0xE0u) << 3) | next();
		} else {
			length = (code >> 4) - 6u;
			distance = code & 0x0Fu;
		}
		// The copy's source must not lie before the start of the output.
		const bool s2AtOrAfterDstStart = distance <= out;
		assert(s2AtOrAfterDstStart);
		if (length > dstSize - out)
			sizeMismatch();
		// One byte at a time: an overlapping copy repeats the recent bytes.
		for (uint32 i = 0; i < length; i++, out++)
			dst[out] = dst[out - distance];
	}
}

uint32 Util::makeBCDTimeStamp(uint32 ms, BCDResolution res) {
	const uint8 minutes = toBCD((uint8)((ms / 60000) % 60));
	const uint8 seconds = toBCD((uint8)((ms / 1000) % 60));
	if (res == kBCDClock) {
		const uint8 hours = toBCD((uint8)((ms / 3600000) % 24));
		return (uint32)hours << 24 | (uint32)minutes << 16 | (uint32)seconds << 8;
	}
	// Frames are the milliseconds within the second scaled to 75 per second and rounded down, so
	// 1500 ms gives 0x00013700: 0 minutes, 1 second, frame 37.
	const uint8 frames = toBCD((uint8)(((uint64)(ms % 1000) * 1000000) / 13333333));
	return (uint32)minutes << 24 | (uint32)seconds << 16 | (uint32)frames << 8;
}

uint32 Util::decodeBCDTimeStamp(uint32 stamp, BCDResolution res) {
	const uint32 b3 = fromBCD((uint8)(stamp >> 24));
	const uint32 b2 = fromBCD((uint8)(stamp >> 16));
	const uint32 b1 = fromBCD((uint8)(stamp >> 8));
	switch (res) {
	case kBCDCDTime:
		// Frames go back as frames times 13.5, so 0x00013700 gives 1000 + 37 * 27 / 2 = 1499 ms.
		return b3 * 60000 + b2 * 1000 + (b1 * 27) / 2;
	case kBCDClock:
		return b3 * 3600000 + b2 * 60000 + b1 * 1000;
	default:
		return b2 * 60000 + b1 * 1000;
	}
}

void Util::rngReset() {
	_rngValue = 0;
	_rngCounter = 0;
}

// After a reset the first call returns 0 and the second returns 0x0101. On each call the counter's
// high byte gains its low byte, a carry adds one to the value, and then the whole counter steps by
// one.
uint16 Util::rngMakeNumber() {
	uint8 valueLow = (uint8)_rngValue;
	uint8 valueHigh = (uint8)(_rngValue >> 8);
	valueHigh = (uint8)(valueHigh + valueLow);
	uint16 value = (uint16)(valueHigh << 8 | valueLow);

	const uint16 swapped = (uint16)(_rngCounter << 8 | _rngCounter >> 8);
	value = (uint16)(value + _rngCounter + swapped);

	const uint32 sum = (uint32)(_rngCounter >> 8) + (uint8)_rngCounter;
	if (sum > 255)
		value++;
	_rngCounter = (uint16)((sum & 0xFF) << 8 | (_rngCounter & 0xFF));
	if (_rngCounter == 0xFFFF)
		value++;
	_rngCounter++;
	_rngValue = value;
	return value;
}

// The result lies in first to first + count - 1: count 6 with a generator value of 0x8000 gives
// first + 3. A count of 0 always returns first.
uint16 Util::rngGetNumberFromRange(uint16 first, uint16 count) {
	const uint32 value = rngMakeNumber();
	// Unsigned: counts from 0x8000 up would overflow a signed product.
	return (uint16)(first + (((uint32)count * value) >> 16));
}

} // namespace Glimmark
