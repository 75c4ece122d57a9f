/*
 * Tests U32String's UTF-8 decoding and encoding, conversion between code pages and UTF-32, code
 * page name parsing, editing and formatting. Decoding replaces each invalid unit with U+FFFD and
 * carries on from the right byte; encoding writes '?' for code points the target cannot hold.
 * Results are compared as vectors of code points through points, so a failure prints numbers
 * rather than text.
 */
#include <gtest/gtest.h>

#include "common/codepage.h"
#include "common/str.h"
#include "common/textconsole.h"
#include "common/ustr.h"
#include "support/case_names.h"

#include <string>
#include <thread>
#include <vector>

using Common::CodePage;
using Common::String;
using Common::U32String;

namespace {

// Code points of a string, for readable failure output.
std::vector<uint32> points(const U32String &s) {
	// Copies each code point in order.
	return std::vector<uint32>(s.begin(), s.end());
}

const uint32 kFFFD = 0xFFFD;

struct Utf8Case {
	const char *name;
	std::string bytes;
	std::vector<uint32> expected;
};

class Utf8Decode : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decode, Table) {
	const Utf8Case &c = GetParam();
	EXPECT_EQ(points(U32String(c.bytes.data(), c.bytes.size())), c.expected);
}

// An invalid lead byte, or a sequence that is overlong, a surrogate or above U+10FFFF, gives one
// U+FFFD per byte, as the cases show; a sequence cut short gives one U+FFFD for the bytes read,
// and decoding restarts at the byte that broke it, as with F0 9F 98 followed by a valid é. The
// explicit length keeps the embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decode,
    testing::Values(
        Utf8Case{"OneToFourBytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {'a', 0xE9, 0x20AC, 0x1F600}},
        Utf8Case{"OverlongTwoBytes", "\xC0\xAF", {kFFFD, kFFFD}}, // overlong '/'
        Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", {kFFFD, kFFFD, kFFFD}}, // overlong, 3 bytes
        Utf8Case{"Surrogate", "\xED\xA0\x80x", {kFFFD, kFFFD, kFFFD, 'x'}}, // surrogate D800
        Utf8Case{"PastTheLastCodePoint", "\xF4\x90\x80\x80", {kFFFD, kFFFD, kFFFD, kFFFD}}, // past U+10FFFF
        Utf8Case{"LastCodePoint", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        Utf8Case{"CutShortThenAscii", "a\xE2\x82" "b", {'a', kFFFD, 'b'}}, // cut short, then ASCII
        Utf8Case{"CutShortAtTheEnd", "\xE2\x82", {kFFFD}}, // cut short at the end
        Utf8Case{"StrayBytes", "\x80\xBF\xFE\xFF", {kFFFD, kFFFD, kFFFD, kFFFD}}, // stray bytes
        Utf8Case{"RestartAtTheBreakingByte", "\xF0\x9F\x98\xC3\xA9", {kFFFD, 0xE9}}, // restart at the breaking byte
        Utf8Case{"EmbeddedNul", std::string("x\0y", 3), {'x', 0, 'y'}}),
                         TestSupport::CaseName{});

TEST(U32StringUtf8, LengthBoundsTheRead) {
	// The third byte would complete the euro sign; a length of 2 must not see it.
	const char euro[] = "\xE2\x82\xAC";
	// The same limit holds both for U32String's length constructor and for String::decode.
	EXPECT_EQ(points(U32String(euro, 2)), std::vector<uint32>{kFFFD});
	EXPECT_EQ(points(String(euro, 2).decode()), std::vector<uint32>{kFFFD});
}

TEST(U32StringUtf8, EncodeRoundTripAndUnencodable) {
	const U32String text(U"Grüße, 世界 \U0001F600");
	EXPECT_EQ(U32String(text.encode()), text);
	EXPECT_EQ(text.encode(), String("Gr\xC3\xBC\xC3\x9F" "e, \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x98\x80"));
	// 0xD800 is a surrogate and 0x110000 is past U+10FFFF, so neither can be encoded and each
	// becomes '?'.
	const uint32 bad[] = {'a', 0xD800, 0x110000, 'b'};
	EXPECT_EQ(U32String(bad, 4).encode(), "a??b");
}

const CodePage kSingleBytePages[] = {
    Common::kWindows1250, Common::kWindows1251, Common::kWindows1252, Common::kWindows1253,
    Common::kWindows1254, Common::kWindows1255, Common::kWindows1256, Common::kWindows1257,
    Common::kDos850,      Common::kDos852,      Common::kDos862,      Common::kDos866,
    Common::kISO8859_1};

class SingleBytePage : public testing::TestWithParam<CodePage> {};

TEST_P(SingleBytePage, EveryMappedByteRoundTrips) {
	const CodePage page = GetParam();
	EXPECT_TRUE(Common::isSingleByteCodePage(page));
	std::string all;
	// Byte 0 is left out; bytes 1 to 255 are decoded in one string.
	for (int b = 1; b < 0x100; ++b)
		all += (char)b;
	const U32String decoded = String(all).decode(page);
	ASSERT_EQ(decoded.size(), all.size()); // one character per byte
	int mapped = 0;
	for (int b = 1; b < 0x100; ++b) {
		const uint32 cp = decoded[b - 1];
		// Bytes below 0x80 must decode to themselves; higher bytes either map to a character that
		// encodes back to that same byte or decode to U+FFFD.
		if (b < 0x80) {
			EXPECT_EQ(cp, (uint32)b);
		} else if (cp != kFFFD) {
			++mapped;
			// A mapped byte may not come out as '?', the marker for unencodable characters.
			EXPECT_NE(cp, (uint32)'?');
			EXPECT_EQ(U32String(&cp, 1).encode(page), String((char)b)) << "byte " << b;
		}
	}
	// At least 100 of the 128 high bytes must have a mapping.
	EXPECT_GE(mapped, 100);
	// A character no single-byte page has.
	EXPECT_EQ(U32String(U"x\u4E2Dy").encode(page), "x?y");
}

INSTANTIATE_TEST_SUITE_P(AllPages, SingleBytePage, testing::ValuesIn(kSingleBytePages),
                         TestSupport::nameBy([](CodePage page) { return Common::getCodePageName(page); }));

TEST(CodePages, KnownLetters) {
	const struct {
		CodePage page;
		const char *bytes;
		const char32_t *text;
	} cases[] = {
	    {Common::kDos850, "\xA0\xA1\xA2\xA3\xA4\xA5", U"áíóúñÑ"},
	    {Common::kDos852, "\xA5\x9F\xE7\xA7\xFD\x9D", U"ąčšžřŁ"},
	    {Common::kDos866, "\x80\xAF\xE0", U"Апр"},
	    {Common::kWindows1252, "\x80\xE9", U"€é"},
	    {Common::kWindows1251, "\xC0\xFF", U"Ая"},
	    {Common::kWindows932, "\x82\xA0\x83\x4A\x8A\xBF\x8E\x9A\xB1" "A", U"あカ漢字ｱA"},
	    {Common::kWindows949, "\xC7\xD1\xB1\xB9\xBE\xEE", U"한국어"},
	    {Common::kWindows936, "\xD6\xD0\xCE\xC4", U"中文"},
	    {Common::kWindows950, "\xA4\xA4\xA4\xE5", U"中文"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(Common::getCodePageName(c.page));
		// Each pair is checked both ways, through the String and U32String methods and through the
		// free conversion functions.
		EXPECT_EQ(points(String(c.bytes).decode(c.page)), points(U32String(c.text)));
		EXPECT_EQ(U32String(c.text).encode(c.page), c.bytes);
		EXPECT_EQ(Common::convertToU32String(c.bytes, c.page), U32String(c.text));
		EXPECT_EQ(Common::convertFromU32String(U32String(c.text), c.page), c.bytes);
	}
}

TEST(CodePages, BrokenShiftJisNeverReadsPastTheInput) {
	const struct {
		std::string bytes;
		std::vector<uint32> expected;
	} cases[] = {
	    {"\x82", {kFFFD}},                       // lead byte alone
	    {"a\x82\xA0\x83", {'a', 0x3042, kFFFD}}, // lead byte cut off at the end
	    {"\x82\x20" "b", {kFFFD, ' ', 'b'}},     // bad trail byte is read again
	};
	for (const auto &c : cases) {
		// Put a valid trail byte after the counted bytes: it must not be used.
		const std::string padded = c.bytes + "\xA0";
		// Only the counted bytes are passed; in the first case the padding 0xA0 after lead 0x82
		// would form the pair that the second case decodes to U+3042, so reading past the end
		// would show up.
		const U32String got = U32String(String(padded.data(), c.bytes.size()), Common::kWindows932);
		EXPECT_EQ(points(got), c.expected);
	}
	// é has no mapping in this page and becomes '?'.
	EXPECT_EQ(U32String(U"aé").encode(Common::kWindows932), "a?");
}

TEST(CodePages, ConvertersAreSafeAcrossThreads) {
	const U32String text(U"日本語のテキスト");
	const String bytes = text.encode(Common::kWindows932);
	std::vector<std::thread> threads;
	std::vector<int> failures(4, 0);
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&, t] {
			// Four threads each do 300 decode-and-encode round trips; any mismatch counts as a
			// failure for that thread.
			for (int i = 0; i < 300; ++i)
				if (U32String(bytes, Common::kWindows932) != text || text.encode(Common::kWindows932) != bytes)
					++failures[t];
		});
	for (std::thread &th : threads)
		th.join();
	EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(CodePages, ParseNames) {
	const struct {
		const char *name;
		CodePage page;
	} cases[] = {
	    {"1250", Common::kWindows1250}, {"1257", Common::kWindows1257}, {"932", Common::kWindows932},
	    {"936", Common::kWindows936},   {"949", Common::kWindows949},   {"950", Common::kWindows950},
	    {"850", Common::kDos850},       {"852", Common::kDos852},       {"862", Common::kDos862},
	    {"866", Common::kDos866},       {"UTF-8", Common::kUtf8},       {"utf8", Common::kUtf8},
	    {"CP1252", Common::kWindows1252}, {"Windows-1251", Common::kWindows1251},
	    {"437", Common::kCodePageInvalid}, {"", Common::kCodePageInvalid}, {"12500", Common::kCodePageInvalid},
	    {"cp", Common::kCodePageInvalid},
	};
	// Names are accepted as bare numbers, with a CP or Windows- prefix, or as UTF-8 in either
	// spelling; unsupported numbers, an empty name and a bare prefix are invalid.
	for (const auto &c : cases)
		EXPECT_EQ(Common::parseCodePage(c.name), c.page) << c.name;
	// The enum's numeric values are pinned, so reordering the enum fails here.
	EXPECT_EQ((int)Common::kDos850, 18);
	EXPECT_EQ((int)Common::kWindows950, 12);
	EXPECT_STREQ(Common::getCodePageName(Common::kDos850), "CP850");
}

TEST(U32StringEdit, EditsAndQueries) {
	U32String s(U"  Kapitel ñ \t");
	// trim drops the leading spaces and the trailing space and tab; ñ is one code point, so 9
	// remain.
	s.trim();
	EXPECT_EQ(s, "Kapitel ñ");
	EXPECT_EQ(s.size(), 9u);
	EXPECT_EQ(s[8], 0xF1u);
	// Index size() reads the terminating zero.
	EXPECT_EQ(s[9], 0u); // terminator
	EXPECT_EQ(s.c_str()[9], 0u);
	s.erase(0, 3);
	EXPECT_EQ(s, "itel ñ");
	// Removes ñ, leaving "itel "; the appends and the insert then give "Kitel n!☺".
	s.deleteLastChar();
	s += U32String("n!");
	s += 0x263Au;
	s.insertChar('K', 0);
	EXPECT_EQ(s, "Kitel n!☺");
	EXPECT_EQ(s.find('!'), 7u);
	EXPECT_EQ(s.find(U32String("el")), 3u);
	EXPECT_EQ(s.substr(6, 2), "n!");
	// A start past the end gives an empty string.
	EXPECT_EQ(s.substr(60), "");
	EXPECT_EQ(U32String("a") + 'b' + U32String("c"), "abc");
	// Comparison is by code point: 'z' is 0x7A and é is 0xE9.
	EXPECT_LT(U32String("z"), U32String(U"é"));
	EXPECT_NE(U32String("abc"), U32String("abd"));
	EXPECT_EQ(U32String("abc").hash(), Common::Hash<U32String>()(U32String(U"abc")));
	// An index past the end raises FatalError.
	EXPECT_THROW(s.deleteChar(100), Common::FatalError);
	s.clear();
	EXPECT_TRUE(s.empty());
}

TEST(U32StringFormat, Conversions) {
	const U32String title(U"Tränen");
	const String utf8("caf\xC3\xA9");
	// %s takes a char pointer read as UTF-8, a U32String, a String or a pointer to a U32String;
	// the format itself may be UTF-32; %x prints -1 as 32 bits; a directive with no argument left
	// stays as written.
	const struct {
		U32String got;
		const char32_t *expected;
	} cases[] = {
	    {U32String::format("%d%%", 50), U"50%"},
	    {U32String::format("Kapitel %d", -3), U"Kapitel -3"},
	    {U32String::format("%u/%u", 7u, 4000000000u), U"7/4000000000"},
	    {U32String::format("%s: %s", "naïve", title), U"naïve: Tränen"},
	    {U32String::format("%s %s", utf8, &title), U"café Tränen"},
	    {U32String::format("[%5d|%-4s|%03u]", 42, "ab", 7u), U"[   42|ab  |007]"},
	    {U32String::format("%x %X %c", -1, 255, 0x263A), U"ffffffff FF ☺"},
	    {U32String::format(U"ñ%sñ", 1), U"ñ1ñ"},
	    {U32String::format("no args"), U"no args"},
	    {U32String::format("%d and %d", 1), U"1 and %d"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(points(c.got), points(U32String(c.expected)));
}

} // namespace
