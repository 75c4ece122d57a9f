#include <gtest/gtest.h>

#include "common/compression/inflate.h"
#include "common/compression/powerpacker.h"
#include "common/memstream.h"
#include "common/textconsole.h"
#include "pp_packer.h"
#include "support/warning_capture.h"

#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using Common::PowerPackerStream;

namespace {

typedef std::vector<uint8_t> Bytes;

class QuietLog : public testing::Test {
protected:
	TestSupport::WarningCapture _log;
};

Bytes randomBytes(size_t n, uint32_t seed) {
	std::mt19937 rng(seed);
	Bytes out(n);
	for (uint8_t &b : out)
		b = (uint8_t)rng();
	return out;
}

Bytes text(const std::string &s) {
	return Bytes(s.begin(), s.end());
}

/** Data with repeats at every distance and length class, between stretches of noise. */
Bytes mixedData(size_t n, uint32_t seed) {
	std::mt19937 rng(seed);
	Bytes out;
	while (out.size() < n) {
		const unsigned kind = rng() % 4;
		if (kind == 0 || out.size() < 16) {
			for (unsigned i = rng() % 40 + 1; i > 0; --i)
				out.push_back((uint8_t)rng());
		} else {
			const size_t distance = 1 + rng() % std::min<size_t>(out.size(), kind == 1 ? 100 : 5000);
			const size_t length = 2 + rng() % (kind == 3 ? 300 : 6);
			for (size_t i = 0; i < length; ++i)
				out.push_back(out[out.size() - distance]);
		}
	}
	out.resize(n);
	return out;
}

/** zlib's own deflate, raw (window bits -15) or with a zlib header (15). */
Bytes deflate(const Bytes &in, int windowBits) {
	z_stream s = {};
	EXPECT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
	Bytes out(deflateBound(&s, (uLong)in.size()));
	s.next_in = const_cast<Bytef *>(in.data());
	s.avail_in = (uInt)in.size();
	s.next_out = out.data();
	s.avail_out = (uInt)out.size();
	EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
	out.resize(s.total_out);
	deflateEnd(&s);
	return out;
}

// --- inflate ---

struct InflateCase {
	const char *name;
	Bytes data;
};

class InflateRoundTrip : public testing::TestWithParam<InflateCase> {};

TEST_P(InflateRoundTrip, ExactLengthSucceedsAndAnyOtherLengthFails) {
	const Bytes &original = GetParam().data;
	const Bytes packed = deflate(original, -MAX_WBITS);

	Bytes out(original.size() + 1, 0xEE);
	ASSERT_TRUE(Common::inflateZlibHeaderless(out.data(), (uint)original.size(), packed.data(), (uint)packed.size()));
	EXPECT_TRUE(std::equal(original.begin(), original.end(), out.begin()));
	EXPECT_EQ(out[original.size()], 0xEE) << "wrote past dstLen";

	// Room for one byte more: the stream ends early, so the caller's size was wrong.
	EXPECT_FALSE(Common::inflateZlibHeaderless(out.data(), (uint)original.size() + 1, packed.data(), (uint)packed.size()));
	if (!original.empty()) {
		// One byte less: the stream does not fit.
		EXPECT_FALSE(Common::inflateZlibHeaderless(out.data(), (uint)original.size() - 1, packed.data(), (uint)packed.size()));
		EXPECT_EQ(out[original.size()], 0xEE);
	}
	// Cut short: the stream never ends.
	EXPECT_FALSE(Common::inflateZlibHeaderless(out.data(), (uint)original.size(), packed.data(), (uint)packed.size() - 1));
}

TEST_P(InflateRoundTrip, HeaderAndHeaderlessAreNotInterchangeable) {
	const Bytes &original = GetParam().data;
	const Bytes raw = deflate(original, -MAX_WBITS);
	const Bytes zlib = deflate(original, MAX_WBITS);
	Bytes out(original.size() + 1);

	EXPECT_TRUE(Common::inflateZlib(out.data(), (uint)original.size(), zlib.data(), (uint)zlib.size()));
	EXPECT_TRUE(std::equal(original.begin(), original.end(), out.begin()));
	EXPECT_FALSE(Common::inflateZlibHeaderless(out.data(), (uint)original.size(), zlib.data(), (uint)zlib.size()));
	EXPECT_FALSE(Common::inflateZlib(out.data(), (uint)original.size(), raw.data(), (uint)raw.size()));

	// The zlib trailer is checked: a wrong Adler-32 is refused.
	Bytes badTrailer = zlib;
	badTrailer.back() ^= 0x01;
	EXPECT_FALSE(Common::inflateZlib(out.data(), (uint)original.size(), badTrailer.data(), (uint)badTrailer.size()));
}

INSTANTIATE_TEST_SUITE_P(Data, InflateRoundTrip,
                         testing::Values(InflateCase{"empty", {}}, InflateCase{"short", text("velmora")},
                                         InflateCase{"noise", randomBytes(70000, 1)},
                                         InflateCase{"repeats", mixedData(200000, 2)}),
                         [](const testing::TestParamInfo<InflateCase> &info) { return std::string(info.param.name); });

TEST(Inflate, DamagedStreamIsRefusedWithoutWritingPastTheBuffer) {
	const Bytes original = mixedData(5000, 3);
	const Bytes packed = deflate(original, -MAX_WBITS);
	std::mt19937 rng(4);
	int refused = 0;
	for (int round = 0; round < 300; ++round) {
		Bytes damaged = packed;
		damaged[rng() % damaged.size()] ^= (uint8_t)(1u << (rng() % 8));
		// Exactly sized heap buffer: the sanitizer reports any write past it.
		std::unique_ptr<byte[]> out(new byte[original.size()]);
		if (!Common::inflateZlibHeaderless(out.get(), (uint)original.size(), damaged.data(), (uint)damaged.size()))
			++refused;
	}
	// Raw deflate has no checksum: a flipped literal bit still inflates to the
	// right length, so only some damage can be noticed at all.
	EXPECT_GT(refused, 30);
}

TEST(Inflate, BytesAfterTheStreamEndAreIgnored) {
	const Bytes original = text("trailing bytes belong to the next record");
	Bytes packed = deflate(original, -MAX_WBITS);
	packed.push_back(0x55);
	Bytes out(original.size());
	EXPECT_TRUE(Common::inflateZlibHeaderless(out.data(), (uint)out.size(), packed.data(), (uint)packed.size()));
	EXPECT_EQ(out, original);
}

// --- PowerPacker ---

struct PackCase {
	const char *name;
	Bytes data;
	PPTest::Efficiency eff;
};

class PowerPackerRoundTrip : public QuietLog, public testing::WithParamInterface<PackCase> {};

TEST_P(PowerPackerRoundTrip, UnpacksWhatThePackerWrote) {
	const Bytes &original = GetParam().data;
	const Bytes packed = PPTest::pack(original, GetParam().eff);

	uint32 size = 12345;
	std::unique_ptr<byte[]> out(PowerPackerStream::unpackBuffer(packed.data(), (uint32)packed.size(), size));
	ASSERT_TRUE(out) << _log.last();
	ASSERT_EQ(size, original.size());
	EXPECT_TRUE(std::equal(original.begin(), original.end(), out.get()));

	// The stream over the same bytes, read from a position inside a larger stream.
	Bytes framed = text("xyz");
	framed.insert(framed.end(), packed.begin(), packed.end());
	Common::MemoryReadStream source(framed.data(), (uint32)framed.size());
	source.seek(3);
	PowerPackerStream stream(source);
	EXPECT_FALSE(stream.err());
	ASSERT_EQ(stream.size(), (int64)original.size());
	Bytes read(original.size() + 4);
	EXPECT_EQ(stream.read(read.data(), (uint32)read.size()), original.size());
	EXPECT_TRUE(stream.eos());
	read.resize(original.size());
	EXPECT_EQ(read, original);
	EXPECT_TRUE(_log.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Data, PowerPackerRoundTrip,
    testing::Values(PackCase{"empty", {}, PPTest::kDefaultEfficiency},
                    PackCase{"one_byte", {0x42}, PPTest::kDefaultEfficiency},
                    PackCase{"run", Bytes(5000, 0x07), PPTest::kDefaultEfficiency},
                    // One literal and one match: the densest packing there is.
                    PackCase{"long_run", Bytes(1000000, 0x00), PPTest::kDefaultEfficiency},
                    PackCase{"noise", randomBytes(3000, 5), PPTest::kDefaultEfficiency},
                    PackCase{"text", text("the quick brown fox jumps over the lazy dog; the quick brown fox jumps "
                                          "again, and the lazy dog sleeps on"),
                             PPTest::kDefaultEfficiency},
                    PackCase{"mixed_best", mixedData(20000, 6), PPTest::kDefaultEfficiency},
                    PackCase{"mixed_fast", mixedData(20000, 7), PPTest::Efficiency{{9, 9, 9, 9}}},
                    PackCase{"mixed_narrow", mixedData(3000, 8), PPTest::Efficiency{{4, 5, 6, 8}}}),
    [](const testing::TestParamInfo<PackCase> &info) { return std::string(info.param.name); });

TEST(PowerPackerFixture, CoversEveryKindOfToken) {
	// Guards the round-trip cases above: they only prove something if the
	// packer really emitted each token kind the decoder handles.
	PPTest::Stats stats;
	PPTest::pack(mixedData(20000, 6), PPTest::kDefaultEfficiency, &stats);
	EXPECT_GT(stats.literalRuns, 10u);
	EXPECT_GE(stats.longestLiteralRun, 7u); // needs an extended run count (3 + 3 + ...)
	for (unsigned code = 0; code < 4; ++code)
		EXPECT_GT(stats.matchesByCode[code], 0u) << "length class " << code;
	EXPECT_GT(stats.shortOffsetLongMatches, 0u);
	EXPECT_LT(stats.shortOffsetLongMatches, stats.matchesByCode[3]);
	EXPECT_GE(stats.longestMatch, 12u); // needs an extended length (7 + ...)
}

class PowerPackerDamage : public QuietLog {};

/** A PP20 image from a hand-written bit stream. */
Bytes handMade(void (*write)(PPTest::BitSink &), uint32_t unpackedSize) {
	PPTest::BitSink sink;
	write(sink);
	return PPTest::assemble(sink, unpackedSize, PPTest::kDefaultEfficiency);
}

struct DamageCase {
	const char *name;
	Bytes data;
	const char *warning;
};

std::vector<DamageCase> damageCases() {
	const Bytes good = PPTest::pack(mixedData(4000, 9));
	std::vector<DamageCase> cases;
	cases.push_back({"too_short", Bytes(good.begin(), good.begin() + 11), "too few"});
	Bytes badMagic = good;
	badMagic[3] = '1';
	cases.push_back({"bad_magic", badMagic, "no PP20 signature"});
	Bytes wideOffsets = good;
	wideOffsets[7] = 40;
	cases.push_back({"offset_width_too_large", wideOffsets, "efficiency byte 3"});
	// Claims more output than the bits describe: the stream runs dry.
	Bytes longer = good;
	longer[longer.size() - 2] += 1;
	cases.push_back({"claims_more_output", longer, "ends"});
	// More than any bit stream of that length could describe: refused before allocating.
	Bytes impossible = good;
	impossible[impossible.size() - 4] = 0xFF;
	cases.push_back({"claims_impossible_output", impossible, "cannot hold"});
	// The packed bytes cut in the middle (the trailer kept).
	Bytes cut(good.begin(), good.begin() + 8);
	cut.insert(cut.end(), good.begin() + 8 + (good.size() - 12) / 2, good.end());
	cases.push_back({"truncated", cut, "unpacked"});
	// A match first, with nothing unpacked to copy from.
	cases.push_back({"first_token_copies_unwritten_bytes", handMade([](PPTest::BitSink &s) {
		                 s.put(1, 1); // match
		                 s.put(0, 2); // length 2
		                 s.put(0, 9); // offset 0
	                 }, 4),
	                 "match refers to bytes not yet unpacked"});
	cases.push_back({"offset_beyond_output_end", handMade([](PPTest::BitSink &s) {
		                 s.put(0, 1);   // literal run
		                 s.put(0, 2);   // of one byte
		                 s.put('a', 8);
		                 s.put(1, 2);   // length 3
		                 s.put(1, 10);  // offset 1, but only one byte exists
	                 }, 8),
	                 "match refers to bytes not yet unpacked"});
	cases.push_back({"literal_run_overflows_output", handMade([](PPTest::BitSink &s) {
		                 s.put(0, 1);
		                 s.put(2, 2); // three literals into a two-byte output
		                 s.put(1, 8);
		                 s.put(2, 8);
		                 s.put(3, 8);
	                 }, 2),
	                 "literal run is longer than the output"});
	cases.push_back({"match_overflows_output", handMade([](PPTest::BitSink &s) {
		                 s.put(0, 1);
		                 s.put(0, 2);
		                 s.put('a', 8);
		                 s.put(3, 2);           // length 5+
		                 s.put(0, 1);           // 7-bit offset
		                 s.put(0, 7);
		                 s.putExtended(20, 3);  // 25 bytes into the 9 left
	                 }, 10),
	                 "match is longer than the output"});
	cases.push_back({"padding_beyond_data", [] {
		                 Bytes b = {'P', 'P', '2', '0', 9, 10, 12, 13, 0, 0, 0, 0, 0, 0, 1, 40};
		                 return b;
	                 }(),
	                 "padding longer than the packed data"});
	return cases;
}

TEST_F(PowerPackerDamage, IsRefusedWithAWarning) {
	for (const DamageCase &c : damageCases()) {
		SCOPED_TRACE(c.name);
		_log.clear();
		uint32 size = 99;
		byte *out = PowerPackerStream::unpackBuffer(c.data.data(), (uint32)c.data.size(), size);
		EXPECT_EQ(out, nullptr);
		delete[] out;
		EXPECT_EQ(size, 0u);
		EXPECT_TRUE(_log.saw(c.warning)) << _log.last();
	}
}

TEST_F(PowerPackerDamage, StreamOverDamagedDataIsEmptyWithError) {
	Bytes bad = PPTest::pack(mixedData(500, 10));
	bad[bad.size() - 2] += 7;
	Common::MemoryReadStream source(bad.data(), (uint32)bad.size());
	PowerPackerStream stream(source);
	EXPECT_TRUE(stream.err());
	EXPECT_EQ(stream.size(), 0);
	EXPECT_EQ(stream.readByte(), 0);
	EXPECT_TRUE(stream.eos());
}

TEST_F(PowerPackerDamage, UnpackedDataIsPassedThrough) {
	const Bytes plain = text("PP19 is not a signature");
	Common::MemoryReadStream source(plain.data(), (uint32)plain.size());
	PowerPackerStream stream(source);
	EXPECT_FALSE(stream.err());
	Bytes read(plain.size());
	EXPECT_EQ(stream.read(read.data(), (uint32)read.size()), plain.size());
	EXPECT_EQ(read, plain);
}

TEST_F(PowerPackerDamage, RandomCorruptionNeverReadsOrWritesOutOfBounds) {
	const Bytes original = mixedData(3000, 11);
	const Bytes good = PPTest::pack(original);
	std::mt19937 rng(12);
	for (int round = 0; round < 2000; ++round) {
		Bytes damaged = good;
		for (unsigned flips = 1 + rng() % 3; flips > 0; --flips)
			damaged[rng() % damaged.size()] ^= (uint8_t)(1u << (rng() % 8));
		if (rng() % 4 == 0)
			damaged.resize(12 + rng() % (damaged.size() - 12));
		// An exact-size copy, so a read past its end is reported by the sanitizer.
		std::unique_ptr<byte[]> input(new byte[damaged.size()]);
		std::copy(damaged.begin(), damaged.end(), input.get());
		uint32 size = 0;
		std::unique_ptr<byte[]> out(PowerPackerStream::unpackBuffer(input.get(), (uint32)damaged.size(), size));
		if (out) {
			EXPECT_LE(size, PowerPackerStream::kMaxUnpackedSize);
		}
	}
}

} // namespace
