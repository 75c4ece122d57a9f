/*
 * Checks Common::String and its helper functions against exact expected results. Strings must hold
 * any byte, including NUL and bytes above 0x7F, through edits, trimming and printf-style
 * formatting. Ordering compares bytes as unsigned values. Case-insensitive comparison, hashing,
 * case conversion and the ASCII classifiers act only on ASCII letters and reject values outside
 * ASCII. Wildcard matching is checked against a table. Each test builds its own strings, so no
 * state is shared between tests, and table rows name the failing input through streamed messages,
 * SCOPED_TRACE or generated parameter names.
 */
#include <gtest/gtest.h>

#include "common/hash-str.h"
#include "common/str.h"
#include "common/textconsole.h"
#include "support/case_names.h"

#include <algorithm>
#include <vector>

using Common::String;

namespace {

TEST(StringBytes, EmbeddedNulsAndHighBytesSurviveEveryEdit) {
	const char raw[] = {'a', '\0', 'b', (char)0xF0, '\0'};
	// Passing the length keeps all five bytes, including the NUL at index 1 where a strlen-based
	// count would stop.
	String s(raw, 5);
	ASSERT_EQ(s.size(), 5u);
	EXPECT_EQ(s[1], '\0');
	// The cast is needed because char may be signed, and then 0xF0 would compare as a negative
	// value.
	EXPECT_EQ((unsigned char)s[3], 0xF0);
	EXPECT_EQ(s.lastChar(), '\0');

	// Appending puts 'z' after the fifth byte, so copy has 6 bytes whose first five equal s;
	// equality must compare past embedded NULs.
	String copy = s + String("z");
	EXPECT_EQ(copy.size(), 6u);
	EXPECT_EQ(copy.substr(0, 5), s);
	EXPECT_NE(s, String("a")); // not cut at the first NUL
	EXPECT_EQ(s.find('b'), 2u);
	// The hash must cover the bytes after the first NUL, otherwise s would hash like "a".
	EXPECT_EQ(s.hash(), Common::hashit(s));
	EXPECT_NE(Common::hashit(s), Common::hashit("a"));

	// Inserting at index 1 gives "ax\0b\xF0\0" (6 bytes), and deleting index 0 leaves the 5 bytes
	// "x\0b\xF0\0". The expected value is built through std::string with an explicit length so its
	// NULs count.
	s.insertChar('x', 1);
	s.deleteChar(0);
	EXPECT_EQ(s, String(std::string("x\0b\xF0\0", 5)));

	// Fixed-size name fields that fill their slot have no terminator.
	const char field[8] = {'R', 'O', 'O', 'M', 'N', 'A', 'M', 'E'};
	// strnlen stops at the 8-byte field size, so a full field with no terminator still yields all
	// eight letters.
	EXPECT_EQ(String(field, strnlen(field, sizeof(field))), "ROOMNAME");
	EXPECT_EQ(String(field, 0), "");
	// The pointer-range constructor takes [field, field + 4), the first four bytes.
	EXPECT_EQ(String(field, field + 4), "ROOM");
	EXPECT_EQ(String((const char *)nullptr), "");
}

TEST(StringBytes, EditsKeepTheRest) {
	String s("hello world");
	// erase(5, 6) removes " world" at positions 5..10; erase(2) with no count removes everything
	// from position 2 on, leaving "he".
	s.erase(5, 6);
	EXPECT_EQ(s, "hello");
	s.erase(2);
	EXPECT_EQ(s, "he");
	// setChar replaces index 1 in place ('e' becomes 'a'), and += accepts both a single char and a
	// C string.
	s.setChar('a', 1);
	s += 'y';
	s += " there";
	EXPECT_EQ(s, "hay there");
	s.deleteLastChar();
	EXPECT_EQ(s, "hay ther");
	// A char or C string on the left of + must still produce a String.
	EXPECT_EQ('>' + s + '<', ">hay ther<");
	EXPECT_EQ("[" + s + "]", "[hay ther]");
	EXPECT_EQ(s.substr(4), "ther");
	// A start position past the end gives an empty string rather than an error.
	EXPECT_EQ(s.substr(40), "");
	// rfind searches from the end, so in "hay ther" it finds the 'h' at index 5, not the one at 0.
	EXPECT_EQ(s.rfind('h'), 5u);
	EXPECT_EQ(s.find("ther", 1), 4u);
	EXPECT_EQ(s.find("zz"), String::npos);
	EXPECT_TRUE(s.contains("y t"));
	EXPECT_EQ(s.firstChar(), 'h');

	String empty;
	// On an empty string, deleteLastChar does nothing and firstChar/lastChar return 0. setChar and
	// operator[] with an out-of-range index raise Common::FatalError instead.
	empty.deleteLastChar();
	EXPECT_EQ(empty.firstChar(), 0);
	EXPECT_EQ(empty.lastChar(), 0);
	EXPECT_THROW(empty.setChar('x', 0), Common::FatalError);
	EXPECT_THROW((void)s[100], Common::FatalError);
}

// Only space, tab, CR and LF are trimmed. Vertical tab, form feed and the byte 0xA0 stay on both
// ends, and inner spaces are kept.
TEST(StringBytes, TrimRemovesSpaceTabCrLfOnly) {
	const struct {
		const char *in, *out;
	} cases[] = {
	    {" \t\r\nabc\n\r\t ", "abc"},
	    {"a b", "a b"},
	    {"   ", ""},
	    {"", ""},
	    {"\vabc\f", "\vabc\f"}, // VT and FF are not trimmed
	    {"\xA0x\xA0", "\xA0x\xA0"},
	};
	for (const auto &c : cases) {
		String s(c.in);
		s.trim();
		// toPrintable escapes control bytes, so the failure message shows the input readably.
		EXPECT_EQ(s, c.out) << "input \"" << Common::toPrintable(c.in).c_str() << "\"";
	}
}

// Each row is formatted when the table is built and follows C printf rules. %u prints 4000000000
// unsigned, a precision pads with zeros (%.2x of 10 gives "0a"), and %2.x of 0 prints only padding
// because precision 0 prints no digits for zero.
TEST(StringFormat, PrintfConversions) {
	const struct {
		String got;
		const char *expected;
	} cases[] = {
	    {String::format("%s=%d", "x", -12), "x=-12"},
	    {String::format("%u %i", 4000000000u, 7), "4000000000 7"},
	    {String::format("%x %02x %04x", 255, 5, 0xAB), "ff 05 00ab"},
	    {String::format("%.2x %.4x", 10, 10), "0a 000a"},
	    {String::format("%2.x|%2.x", 0, 7), "  | 7"},
	    {String::format("%c%c 100%%", 'o', 'k'), "ok 100%"},
	    {String::format("%s", ""), ""},
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.got, c.expected);

	// Longer than any internal first-try buffer.
	const std::string big(1000, 'q');
	// 1000 'q' characters plus '<' and '>' make 1002 bytes, so any truncation shows up as a
	// smaller size.
	EXPECT_EQ(String::format("<%s>", big.c_str()).size(), 1002u);
}

// Bytes compare as unsigned, so 0xF0 ranks above 'a' (0x61); a string that is a prefix of another
// ranks first.
TEST(StringCompare, OrderIsUnsignedBytewise) {
	EXPECT_GT(String("\xF0"), String("a"));
	EXPECT_LT(String("a"), "\xF0");
	EXPECT_LT(String("ab"), String("abc"));
	// Embedded NULs take part in the comparison: "a\0" sorts below "a\x01".
	EXPECT_LT(String(std::string("a\0", 2)), String("a\x01")); // NUL is the smallest byte
	EXPECT_GE(String("1993-10-02 12:00"), "1993-10-02 11:59");
	EXPECT_LE(String("b"), "b");
	// compareTo returns exactly -1 here, not just some negative value.
	EXPECT_EQ(String("x").compareTo("y"), -1);

	// std::sort uses String's operator<, so 'Z' (0x5A) sorts before 'a' (0x61), and the entry
	// starting with byte 0xE9 sorts last.
	std::vector<String> v = {"\xE9t\xE9", "zebra", "Zebra", "apple"};
	std::sort(v.begin(), v.end());
	EXPECT_EQ(v, (std::vector<String>{"Zebra", "apple", "zebra", "\xE9t\xE9"}));
}

TEST(StringCompare, IgnoreCaseIsAsciiOnlyAndAgreesWithItsHash) {
	const struct {
		const char *a, *b;
		bool equal;
	} cases[] = {
	    {"Quarry.DAT", "qUARRY.dat", true},
	    {"abc", "abd", false},
	    {"abc", "ab", false},
	    {"\xC9", "\xE9", false}, // code-page letters are not folded
	    {"[", "{", false},       // neighbours of the letter ranges stay apart
	    {"@", "`", false},
	};
	// The functors must agree with the member functions on every row, and pairs that are equal
	// ignoring case must hash equally. '[' and '{', like '@' and '`', differ by 0x20 just as
	// upper- and lowercase letters do, so folding must check the letter ranges and not only that
	// bit.
	const Common::IgnoreCase_Hash hash;
	const Common::IgnoreCase_EqualTo equalTo;
	const Common::IgnoreCase_Less less;
	for (const auto &c : cases) {
		SCOPED_TRACE(String::format("%s vs %s", c.a, c.b).c_str());
		EXPECT_EQ(String(c.a).equalsIgnoreCase(c.b), c.equal);
		EXPECT_EQ(equalTo(c.a, c.b), c.equal);
		EXPECT_EQ(String(c.a).compareToIgnoreCase(c.b) == 0, c.equal);
		// Equality under a strict ordering holds when neither side is less than the other.
		EXPECT_EQ(!less(c.a, c.b) && !less(c.b, c.a), c.equal);
		if (c.equal) {
			EXPECT_EQ(hash(c.a), hash(c.b));
			EXPECT_EQ(Common::hashit_lower(c.a), Common::hashit_lower(String(c.b)));
		}
	}
	// After folding, 'a' < 'b', so "apple" comes first even though 'B' (0x42) is below 'a'
	// bytewise.
	EXPECT_LT(String("apple").compareToIgnoreCase("BANANA"), 0);
	EXPECT_NE(Common::hashit("Abc"), Common::hashit("abc"));
	// Hashes of a String and of the same C string agree, so either key type finds the same entry.
	EXPECT_EQ(Common::Hash<String>()("abc"), Common::Hash<const char *>()("abc"));

	// Case conversion also touches only ASCII letters: the 0xC4 byte passes through both
	// directions unchanged.
	String s("MiXeD \xC4");
	s.toLowercase();
	EXPECT_EQ(s, "mixed \xC4");
	s.toUppercase();
	EXPECT_EQ(s, "MIXED \xC4");
}

TEST(StringCompare, PrefixAndSuffix) {
	const String s("Intro.SAN");
	EXPECT_TRUE(s.hasPrefix("Intro"));
	EXPECT_FALSE(s.hasPrefix("intro"));
	EXPECT_TRUE(s.hasPrefixIgnoreCase("intro"));
	EXPECT_TRUE(s.hasSuffix(".SAN"));
	EXPECT_FALSE(s.hasSuffix(".san"));
	EXPECT_TRUE(s.hasSuffixIgnoreCase(".san"));
	// A suffix longer than the whole string never matches.
	EXPECT_FALSE(s.hasSuffixIgnoreCase("long.intro.san"));
	EXPECT_TRUE(s.hasPrefix(""));
}

// One table row: the subject, the pattern, the case-folding flag, optional exclusion characters
// (nullptr for none) and the expected result.
struct MatchCase {
	const char *str, *pattern;
	bool ignoreCase;
	const char *exclusions;
	bool matches;
};

class MatchString : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchString, Table) {
	const MatchCase &c = GetParam();
	// The member and the free matchString must agree on every row.
	EXPECT_EQ(String(c.str).matchString(c.pattern, c.ignoreCase, c.exclusions), c.matches);
	EXPECT_EQ(Common::matchString(c.str, c.pattern, c.ignoreCase, c.exclusions), c.matches);
}

// From the rows: '#' matches exactly one digit, '?' exactly one character, and '*' any run
// including an empty one. With "/" given as exclusions, neither wildcard matches a '/'. The last
// row has many '*' and no final 'c', so every split fails and the result must be false.
INSTANTIATE_TEST_SUITE_P(Patterns, MatchString,
                         testing::Values(
                             MatchCase{"save.001", "save.###", false, nullptr, true},
                             MatchCase{"save.0a1", "save.###", false, nullptr, false},
                             MatchCase{"save.01", "save.###", false, nullptr, false},
                             MatchCase{"game.s12", "game.s##", false, nullptr, true},
                             MatchCase{"abc", "a?c", false, nullptr, true},
                             MatchCase{"ac", "a?c", false, nullptr, false},
                             MatchCase{"", "*", false, nullptr, true},
                             MatchCase{"", "?", false, nullptr, false},
                             MatchCase{"anything", "*", false, nullptr, true},
                             MatchCase{"abcbd", "a*b?", false, nullptr, true},
                             MatchCase{"aXbXc", "a*c", false, nullptr, true},
                             MatchCase{"aXbXcd", "a*c", false, nullptr, false},
                             MatchCase{"MUSIC.DAT", "*.dat", true, nullptr, true},
                             MatchCase{"MUSIC.DAT", "*.dat", false, nullptr, false},
                             MatchCase{"a*b", "a\\*b", false, nullptr, false},
                             MatchCase{"dir/file.txt", "*.txt", false, nullptr, true},
                             MatchCase{"dir/file.txt", "*.txt", false, "/", false},
                             MatchCase{"dir/file.txt", "*/*.txt", false, "/", true},
                             MatchCase{"a/b/c.txt", "*/*.txt", false, "/", false},
                             MatchCase{"a/b", "a?b", false, "/", false},
                             MatchCase{"a/b", "a?b", false, nullptr, true},
                             MatchCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false, nullptr, false}),
                         TestSupport::nameBy([](const MatchCase &c) {
	                         // Names come from both strings plus the flags, so rows that differ
	                         // only in case folding or exclusions get distinct names.
	                         return TestSupport::spelledName(c.str) + "_by_" + TestSupport::spelledName(c.pattern) +
	                                (c.ignoreCase ? "_ignoringCase" : "") + (c.exclusions ? "_withExclusions" : "");
                         }));

TEST(StringHelpers, AsciiClassificationIgnoresHighBytesAndEof) {
	// The values include -1 (EOF), other negative values and values above 0xFF. The helpers must
	// return false for all of them, and toLower must return each value unchanged.
	for (int c : {-1, -16, 0x80, 0xE9, 0xFF, 0x100}) {
		EXPECT_FALSE(Common::isAlpha(c)) << c;
		EXPECT_FALSE(Common::isSpace(c)) << c;
		EXPECT_FALSE(Common::isPrint(c)) << c;
		EXPECT_FALSE(Common::isDigit(c)) << c;
		EXPECT_EQ(Common::toLower(c), c);
	}
	EXPECT_TRUE(Common::isAlnum('z') && Common::isAlnum('0') && !Common::isAlnum('_'));
	EXPECT_TRUE(Common::isUpper('A') && !Common::isUpper('a') && Common::isLower('a'));
	// '\v' counts as space here even though trim() keeps it; NUL is not space.
	EXPECT_TRUE(Common::isSpace('\v') && Common::isSpace(' ') && !Common::isSpace(0));
}

TEST(StringHelpers, TagsAndPrintable) {
	EXPECT_EQ(Common::tag2string(MKTAG('F', 'O', 'R', 'M')), "FORM");
	// Bytes that are not printable (0 and 0xFF) are rendered as '.'.
	EXPECT_EQ(Common::tag2string(MKTAG('a', 0, 0xFF, 'b')), "a..b");
	// By default toPrintable doubles a backslash, writes tab as \t and other control or high bytes
	// as \xHH, but keeps a newline as is. Passing false escapes the newline as \n too.
	EXPECT_EQ(Common::toPrintable(String("a\\b\n\t\x01\xF0", 7)), "a\\\\b\n\\t\\x01\\xF0");
	EXPECT_EQ(Common::toPrintable("x\ny", false), "x\\ny");
}

} // namespace
