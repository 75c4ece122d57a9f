// The packed-data decoder, BCD time stamps and the game's random numbers.

#include "glimmark_test.h"

#include "resources/util.h"

#include <cstring>

namespace {

using namespace GlimmarkTest;
using Glimmark::Util;

// The output is prefilled with 0xEE so bytes the decoder never wrote stay visible; it is then
// trimmed to the count the decoder returns.
Bytes decode(const Bytes &packed, uint32 outSize = 256) {
	Bytes out(outSize, 0xEE);
	const uint32 n = Util::decodeSCDData(packed.data(), (uint32)packed.size(), out.data(), outSize);
	out.resize(n);
	return out;
}

TEST(DecodeSCDData, Codes) {
	struct Case {
		const char *name;
		Bytes packed;
		Bytes output;
	};
	const Case cases[] = {
	    {"end at once", {0x01, 0x1F}, {}},
	    {"literals", {0x1C, 'a', 'b', 0x1F}, {'a', 'b'}},
	    // 0x80: length 2, distance 0 would copy the current byte: distance 1 here repeats 'x'.
	    {"short reference", {0x06, 'x', 0x81, 0x1F}, {'x', 'x', 'x'}},
	    {"longest short reference", {0x06, 'y', 0xB1, 0x1F}, {'y', 'y', 'y', 'y', 'y', 'y'}},
	    {"long reference", {0x0C, 'a', 'b', 0x01, 0x02, 0x1F}, {'a', 'b', 'a', 'b', 'a', 'b'}},
	    {"long reference with high distance bits", {0x02, 'q', 0x20, 0x01, 0x1F}, {}},
	    {"raw run", {0x03, 0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 0x1F}, {1, 2, 3, 4, 5, 6, 7, 8}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// This case should be refused, so only the failed check's name is matched.
		if (!strcmp(c.name, "long reference with high distance bits")) {
			// Distance 0x101 reaches before the output: refused.
			EXPECT_NE(fatalMessage([&] { decode(c.packed); }).find("s2AtOrAfterDstStart"), std::string::npos);
			continue;
		}
		EXPECT_EQ(decode(c.packed), c.output);
	}

	// Flags are used from bit 0 up, a new flag byte after eight.
	Bytes packed = {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 0x1F};
	EXPECT_EQ(decode(packed), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
	// The longest back reference: 33 bytes.
	EXPECT_EQ(decode({0x06, 'z', 0x1E, 0x01, 0x1F}), Bytes(34, 'z'));
}

TEST(DecodeSCDData, BlocksPastTheirBuffersAreRefused) {
	struct Case {
		const char *name;
		Bytes packed;
		uint32 outSize;
	};
	const Case cases[] = {
	    {"no end code", {0x00, 1, 2}, 64},
	    {"no flag byte", {}, 64},
	    {"truncated long reference", {0x02, 'a', 0x01}, 64},
	    {"truncated raw run", {0x01, 0xC0, 1, 2}, 64},
	    {"literal past the output", {0x00, 1, 2, 3}, 2},
	    {"reference past the output", {0x02, 'a', 0x05, 0x01, 0x1F}, 4},
	    {"raw run past the output", {0x01, 0xFF, 0x1F}, 8},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Every kind of overrun, in the input or the output, ends with the same fatal message.
		EXPECT_EQ(fatalMessage([&] { decode(c.packed, c.outSize); }), "decodeSCDData(): Decode size mismatch");
	}
}

TEST(BCD, TimeStamps) {
	EXPECT_EQ(Util::toBCD(59), 0x59);
	// 100 is not clamped: the tens digit 10 lands in the high nibble as 0xA.
	EXPECT_EQ(Util::toBCD(100), 0xA0);
	EXPECT_EQ(Util::toBCD(0), 0x00);
	struct Case {
		uint32 ms;
		Util::BCDResolution res;
		uint32 stamp;
		uint32 decoded;
	};
	const Case cases[] = {
	    {3723000, Util::kBCDClock, 0x01020300, 3723000},
	    {61500, Util::kBCDCDTime, 0x01013700, 61499},
	    {0, Util::kBCDCDTime, 0, 0},
	    {999, Util::kBCDCDTime, 0x00007400, 999},
	    {3600000 * 25 + 1000, Util::kBCDClock, 0x01000100, 3601000},
	    {60 * 60000 + 5000, Util::kBCDCDTime, 0x00050000, 5000},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ms);
		EXPECT_EQ(Util::makeBCDTimeStamp(c.ms, c.res), c.stamp);
		EXPECT_EQ(Util::decodeBCDTimeStamp(c.stamp, c.res), c.decoded);
	}
	// With a resolution outside the enum, only the minutes and seconds bytes are decoded and the
	// first byte is ignored.
	EXPECT_EQ(Util::decodeBCDTimeStamp(0x12345600, (Util::BCDResolution)2), 34u * 60000 + 56u * 1000);
}

TEST(RandomNumbers, SequenceAfterReset) {
	Util::rngReset();
	// The five values after a reset are fixed, and a second reset starts the sequence again.
	const uint16 expected[] = {0x0000, 0x0101, 0x0504, 0x0F0A, 0x2314};
	for (uint16 value : expected)
		EXPECT_EQ(Util::rngMakeNumber(), value);
	Util::rngReset();
	EXPECT_EQ(Util::rngMakeNumber(), 0x0000);
}

TEST(RandomNumbers, RangesStayInsideTheirCount) {
	Util::rngReset();
	for (int i = 0; i < 70000; i++) {
		// Count 0xFFFF with first 0 reaches 65534. The uint32 casts keep first + count - 1 from
		// wrapping in 16 bits.
		const uint16 count = (uint16)(i % 3 == 0 ? 0xFFFF : i % 3 == 1 ? 0x8000 : 7);
		const uint16 first = count == 7 ? 10 : 0;
		const uint16 v = Util::rngGetNumberFromRange(first, count);
		ASSERT_GE(v, first);
		ASSERT_LE((uint32)v, (uint32)first + count - 1) << i;
	}
	// Same generator step as rngMakeNumber.
	Util::rngReset();
	Util::rngMakeNumber();
	// After one rngMakeNumber() the next value taken in range 0x100 is 0x01, the low byte of the
	// sequence's second value, 0x0101.
	EXPECT_EQ(Util::rngGetNumberFromRange(0, 0x100), 0x01);
}

} // namespace
