/*
 * Tests the lip-sync generator, whose start() takes a line of text, a start time, a duration, a
 * random source, a recording number and a flag for random mouths. start() fills the list of mouth
 * values that frame() looks up by time. The tests read a mouth modulo 6 as its shape and treat
 * values 6 to 11 as the same shapes with closed eyes. Other tests check the step and duration
 * derived from the duration and line length. The last group covers the reader that takes recorded
 * mouths out of a lip-sync file, including the bounds on its table and its data.
 */
#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/memstream.h"
#include "common/random.h"
#include "common/ustr.h"

#include "dashwick/actor/lip_sync.h"

#include "velmora_fixtures.h"

#include <set>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using VelmoraFixtures::Bytes;

// Wraps a UTF-32 literal so that lines can be passed to start().
Common::U32String text(const std::u32string &s) {
	return Common::U32String(s);
}

// Copies the mouths into a std::vector so they compare directly against vector literals in
// EXPECT_EQ.
std::vector<byte> mouths(const DashwickLipSync &lips) {
	return std::vector<byte>(lips.mouths().begin(), lips.mouths().end());
}

/** The mouth shapes of a line with the closed eyes taken away. */
std::vector<byte> shapes(const std::u32string &line) {
	Common::RandomSource random("lips");
	DashwickLipSync lips;
	lips.start(text(line), 0, 1000, random, 0, false);
	std::vector<byte> out = mouths(lips);
	// Folds closed-eye values back onto their shapes, so for example 8 becomes 2 and 10 becomes 4.
	for (byte &m : out)
		m %= 6;
	return out;
}

// Each case gives one shape per character, with 0 for a closed mouth and 1 to 5 for a, e, i, o, u
// as the "AEIOU" case shows. The trailing comments name the rule each case checks.
TEST(DashwickLipSync, TextRules) {
	const struct {
		std::u32string line;
		std::vector<byte> shapes;
	} cases[] = {
	    {U"Hello", {2, 2, 3, 4, 4}},
	    {U"AEIOU", {1, 2, 3, 4, 5}},
	    {U"\u00C0\u00E9\u00CE\u00F5\u00FC", {1, 2, 3, 4, 5}},  // accents fold to their vowels
	    {U"bpv f", {0, 0, 0, 0, 5}},                         // space keeps the mouth before it
	    {U"ma m", {0, 1, 1, 1}},                              // m closes only before a vowel
	    {U"so s", {4, 4, 4, 4}},                              // s takes the next vowel, else keeps
	    {U"ll la", {3, 3, 3, 1, 1}},                          // l before l, else like s
	    {U"tak t", {1, 1, 1, 1, 0}},                          // other letters: keep before a space
	    {U"\u00DFa x!", {1, 1, 1, 0, 0}},                     // sharp s is a letter, '!' closes
	    {U"tr", {0, 0}},
	    {U"\u00D7a", {0, 1}},                                 // the times sign is no letter
	};
	// Each char32_t is narrowed to char for the failure message, so accented characters print
	// mangled.
	for (const auto &c : cases)
		EXPECT_EQ(shapes(c.line), c.shapes) << std::string(c.line.begin(), c.line.end());
}

// With "Hello" over 500 ms, the 300 seeds must produce exactly these three mouth lists. Comparing
// whole sets means each allowed list has to turn up at least once and nothing else may. A list is
// either no closed eyes, the first four closed, or only the last closed.
TEST(DashwickLipSync, ClosedEyesComeInGroupsOfFourNeverTwiceRunning) {
	const std::vector<byte> base{2, 2, 3, 4, 4};
	std::set<std::vector<byte>> seen;
	for (uint32 seed = 1; seed <= 300; ++seed) {
		Common::RandomSource random("lips");
		// The product wraps in uint32, which gives each of the 300 seeds a different state.
		random.setSeed(seed * 0x9E3779B9u);
		DashwickLipSync lips;
		lips.start(text(U"Hello"), 0, 500, random, 0, false);
		seen.insert(mouths(lips));
	}
	const std::set<std::vector<byte>> allowed{base, {8, 8, 9, 10, 4}, {2, 2, 3, 4, 10}};
	EXPECT_EQ(seen, allowed);
}

TEST(DashwickLipSync, RandomMouthsNeverRepeatAShapeNorCloseEyesTwice) {
	bool closed = false;
	for (uint32 seed = 1; seed <= 50; ++seed) {
		Common::RandomSource random("lips");
		random.setSeed(seed * 0x9E3779B9u);
		DashwickLipSync lips;
		lips.start(text(U"a rather long line of speech"), 0, 2000, random, 0, true);
		const std::vector<byte> m = mouths(lips);
		// The line has 28 characters, and each character gets one mouth.
		ASSERT_EQ(m.size(), 28u);
		// Starting at 0 means the first mouth may not have shape 0. It also means the check for
		// two closed mouths in a row never trips on the first mouth.
		byte previous = 0;
		for (byte v : m) {
			ASSERT_LT(v, 12);
			EXPECT_NE(v % 6, previous % 6);
			EXPECT_FALSE(v >= 6 && previous >= 6);
			closed |= v >= 6;
			previous = v;
		}
	}
	EXPECT_TRUE(closed);
}

// The table pins the derived timing. A duration of 0 becomes 80 ms per character, so 10 characters
// give 800. A duration of 1030 over 10 characters gives 103, which the table expects as a step of
// 110. A duration of 20 gives a step of 10, and an empty line keeps its duration while the step is
// 10 or 80.
TEST(DashwickLipSync, TimingAndFrames) {
	const struct {
		std::u32string line;
		uint32 duration;
		uint32 wantDuration, wantStep;
	} cases[] = {
	    {U"abcdefghij", 1000, 1000, 100},
	    {U"abcdefghij", 1030, 1030, 110},
	    {U"abcdefghij", 0, 800, 80},
	    {U"abcdefghij", 20, 20, 10},
	    {U"", 1000, 1000, 10}, // never divides by the empty length
	    {U"", 0, 0, 80},
	};
	for (const auto &c : cases) {
		Common::RandomSource random("lips");
		DashwickLipSync lips;
		lips.start(text(c.line), 5000, c.duration, random, 0, false);
		EXPECT_EQ(lips.duration(), c.wantDuration);
		EXPECT_EQ(lips.step(), c.wantStep);
		EXPECT_EQ(lips.mouths().size(), c.line.size());
		// At exactly start + duration the line has ended, so the closed mouth 0 is returned.
		EXPECT_EQ(lips.frame(5000 + c.wantDuration), 0);
	}

	Common::RandomSource random("lips");
	DashwickLipSync lips;
	// 16 mouths at 10 ms would need 160 ms, but the line ends at 150, so the last mouth is never
	// shown.
	lips.start(text(U"aaaaaaaaaaaaaaaa"), 1000, 150, random, 0, false); // step 10, 16 mouths
	EXPECT_EQ(lips.frame(1000) % 6, 1);
	// 1149 ms is index 14, still an 'a', which is shape 1.
	EXPECT_EQ(lips.frame(1149) % 6, 1);
	EXPECT_EQ(lips.frame(1150), 0); // entries remain but the line is over
	EXPECT_EQ(lips.frame(999), 0);  // before the start
}

/** A lip-sync file whose recordings are given by entry; other entries are empty. */
Bytes lipFile(const std::vector<std::pair<uint16, Bytes>> &recordings) {
	// The first 36000 bytes hold 6000 table entries of 6 bytes each: a uint32 offset followed by a
	// uint16 length. Recordings are appended after the table, so their offsets start at 36000.
	Bytes f(36000, 0);
	for (const auto &r : recordings) {
		// The offset is taken as the file size before the append, which is where this recording's
		// bytes will start.
		WRITE_LE_UINT32(&f[6 * r.first], (uint32)f.size());
		WRITE_LE_UINT16(&f[6 * r.first + 4], (uint16)r.second.size());
		f.insert(f.end(), r.second.begin(), r.second.end());
	}
	return f;
}

// Spells each mouth as a digit, so "123" means mouths 1, 2 and 3. "<fail>" stands for a false
// return.
std::string recording(const Bytes &file, uint16 n) {
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	Common::Array<byte> out;
	if (!readDashwickLipRecording(in, n, out))
		return "<fail>";
	std::string s;
	for (byte b : out)
		s += (char)('0' + b);
	return s;
}

TEST(DashwickLipSync, Recordings) {
	const Bytes good = lipFile({{1, {1, 2, 3}}, {5999, {0, 5}}});
	EXPECT_EQ(recording(good, 1), "123");
	EXPECT_EQ(recording(good, 5999), "05");
	EXPECT_EQ(recording(good, 2), "<fail>");    // length 0
	// Entries run from 0 to 5999, so 6000 lies past the table.
	EXPECT_EQ(recording(good, 6000), "<fail>");

	// A mouth of 6 is refused, because recorded shapes must be below 6.
	Bytes badShape = lipFile({{1, {1, 6}}});
	EXPECT_EQ(recording(badShape, 1), "<fail>");
	// 401 mouths are refused, while exactly 400 are accepted on the next line.
	Bytes longOne = lipFile({{1, Bytes(401, 1)}});
	EXPECT_EQ(recording(longOne, 1), "<fail>");
	EXPECT_EQ(recording(lipFile({{1, Bytes(400, 1)}}), 1), std::string(400, '1'));
	Bytes inTable = good;
	// An offset below 36000 points into the table itself and is refused.
	WRITE_LE_UINT32(&inTable[6], 35999);
	EXPECT_EQ(recording(inTable, 1), "<fail>");
	Bytes pastEnd = good;
	WRITE_LE_UINT32(&pastEnd[6], 0xFFFFFFFE); // would wrap with offset + length
	EXPECT_EQ(recording(pastEnd, 1), "<fail>");
	Bytes cut = good;
	cut.pop_back();
	// Dropping the last byte makes entry 5999's two bytes run past the end of the file.
	EXPECT_EQ(recording(cut, 5999), "<fail>");
	// A file one byte short of the full table fails even for entry 0.
	EXPECT_EQ(recording(Bytes(35999, 0), 0), "<fail>");
}

// Recording 7 in RESOURCE.004 replaces the text mouths: nine mouths at a step of 50 ms. frame(300)
// therefore falls on index 4, which is shape 5.
TEST(DashwickLipSync, SpeechUsesItsRecordingWhenOneLoads) {
	VelmoraFixtures::GameFolder folder;
	folder.write("RESOURCE.004", lipFile({{7, {1, 2, 3, 4, 5, 1, 2, 3, 4}}}));
	Common::RandomSource random("lips");
	DashwickLipSync lips;
	lips.start(text(U"xx"), 100, 900, random, 7, false);
	EXPECT_EQ(lips.step(), 50u);
	std::vector<byte> m = mouths(lips);
	for (byte &v : m)
		v %= 6;
	EXPECT_EQ(m, (std::vector<byte>{1, 2, 3, 4, 5, 1, 2, 3, 4}));
	EXPECT_EQ(lips.frame(100 + 50 * 4) % 6, 5);

	// A missing recording falls back to the text; duration 0 never reads one.
	lips.start(text(U"xx"), 100, 900, random, 8, false);
	// There is no recording 8, so the two text mouths share 900 ms at 450 ms each.
	EXPECT_EQ(lips.step(), 450u);
	EXPECT_EQ(lips.mouths().size(), 2u);
	lips.start(text(U"xx"), 100, 0, random, 7, false);
	// A duration of 0 uses 80 ms per character from the text, even though recording 7 exists.
	EXPECT_EQ(lips.step(), 80u);
	EXPECT_EQ(lips.mouths().size(), 2u);
}

} // namespace
} // namespace Velmora
