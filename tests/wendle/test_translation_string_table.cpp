/*
 * Tests TextStringTable parsing. A table is a series of key: value lines, and each leading tab
 * places a line one level under the last section header. Values are stored under the dotted path
 * of their sections and are looked up without regard to case. Malformed input throws
 * Common::FatalError and leaves the table as it was before the load, a null stream changes
 * nothing, and an empty stream empties the table.
 */
#include "test_translation_fixtures.h"

#include "common/textconsole.h"
#include "translation/string_table.h"

#include <gtest/gtest.h>

namespace {

using OlmTranslationFixtures::streamOf;

struct StoredCase {
	const char *name;
	const char *table;
	const char *key;
	const char *expected; // null: the key is absent
};

// Only tabs count as indentation, so "    b" stays at the top level. A line starting with # is
// skipped, but a # inside a value is kept. A value made of one quote becomes empty. \x takes the
// next two characters: "\x4zq" reads only the 4 and yields byte 4 then q, while "\x4" at the end
// stays literal, and "\x5cn" gives a backslash and n rather than a newline. Keys that differ only
// in case are the same key, so the later value wins.
const StoredCase kStoredCases[] = {
    {"NestedSectionsJoinWithDots", "scene_choices:\n\t1:\n\t\t2: Open the door\n", "scene_choices.1.2", "Open the door"},
    {"SectionHeaderIsNotStored", "system:\n\tmove: Move\n", "system", nullptr},
    {"BackFromDepthTwoClosesBoth", "a:\n\tb:\n\t\tc: 1\nd: 2\n", "d", "2"},
    {"EntryClosesDeeperSections", "a:\n\tb:\n\t\tc: 1\n\te: 3\n", "a.e", "3"},
    {"LookupIgnoresCase", "system:\n\ttitle_exit_confirm: Quit?\n", "System.Title_Exit_Confirm", "Quit?"},
    {"ColonInValueStays", "time: 10:30\n", "time", "10:30"},
    {"LeadingSpacesDoNotIndent", "a:\n    b: flat\n", "b", "flat"},
    {"CrLfReadsLikeLf", "a:\r\n\tb: x\r\n", "a.b", "x"},
    {"LastLineWithoutEnd", "a: last", "a", "last"},
    {"CommentsAndBlankLinesSkipped", "# note: here\n\n   \na: # not a comment\n", "a", "# not a comment"},
    {"QuotesKeepInnerSpaces", "a: \"  padded  \"\n", "a", "  padded  "},
    {"QuotedEmptyValueIsStored", "a: \"\"\n", "a", ""},
    {"SingleQuoteBecomesEmpty", "a: \"\n", "a", ""},
    {"EscapesResolve", "a: x\\ny\\rz\\tq\\\\w\\\"e\n", "a", "x\ny\nz\tq\\w\"e"},
    {"UnknownEscapeStays", "a: \\q\n", "a", "\\q"},
    {"TrailingBackslashStays", "a: end\\\n", "a", "end\\"},
    {"HexEscape", "a: \\x41\\x62c\n", "a", "Abc"},
    {"ShortHexEscapeStays", "a: \\x4\n", "a", "\\x4"},
    {"ProducedBackslashIsNotReread", "a: \\x5cn\n", "a", "\\n"},
    {"HexEscapeWithOneDigitTakesTwoCharacters", "a: \\x4zq\n", "a", "\x04q"},
    {"LaterDefinitionReplacesValue", "a: 1\nA: 2\n", "a", "2"},
};

class StringTableStored : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StringTableStored, StoresUnderItsDottedKey) {
	const StoredCase &c = GetParam();
	Olm::TextStringTable table;
	ASSERT_TRUE(table.load(streamOf(c.table)));
	// getString returns null for a key that was never stored.
	const char *value = table.getString(c.key);
	if (!c.expected) {
		EXPECT_EQ(value, nullptr);
		return;
	}
	ASSERT_NE(value, nullptr);
	EXPECT_STREQ(value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Olm, StringTableStored, ::testing::ValuesIn(kStoredCases),
                         [](const ::testing::TestParamInfo<StoredCase> &info) { return std::string(info.param.name); });

struct FatalCase {
	const char *name;
	const char *table;
	const char *message;
};

// A line with no colon, a jump of two levels, an indented line under an entry rather than a
// section, and \x followed by a non-hex character each abort the load; for the hex case, the
// message quotes the rest of the line.
const FatalCase kFatalCases[] = {
    {"LineWithoutColon", "a: 1\njust text\n", "OLM translation string line encountered without colon"},
    {"TwoTabsUnderDepthZero", "a:\n\t\tb: 1\n", "OLM translation string table has incorrect indentation"},
    {"EntryOpensNoSection", "a: 1\n\tb: 2\n", "OLM translation string table has incorrect indentation"},
    {"HexEscapeWithoutDigit", "a: x\\xzz tail\n", "OLM translation string has invalid hex escape near \"\\xzz tail\""},
};

class StringTableFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(StringTableFatal, RefusesTheWholeTable) {
	const FatalCase &c = GetParam();
	Olm::TextStringTable table;
	// Loads a good table first so the test can show that a failed load keeps it.
	ASSERT_TRUE(table.load(streamOf("kept: yes\n")));
	try {
		table.load(streamOf(c.table));
		FAIL() << "a malformed table must be fatal";
	} catch (const Common::FatalError &e) {
		EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
	}
	// Callers never see a half-read table.
	EXPECT_STREQ(table.getString("kept"), "yes");
	EXPECT_EQ(table.getString("a"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Olm, StringTableFatal, ::testing::ValuesIn(kFatalCases),
                         [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

TEST(OlmStringTable, NullStreamChangesNothingAndEmptyStreamEmptiesTheTable) {
	Olm::TextStringTable table;
	ASSERT_TRUE(table.load(streamOf("a: 1\n")));
	// A null stream returns false and keeps the earlier entries.
	EXPECT_FALSE(table.load(nullptr));
	EXPECT_STREQ(table.getString("a"), "1");
	// An empty stream is a successful load of nothing, which replaces what was there.
	EXPECT_TRUE(table.load(streamOf("")));
	EXPECT_TRUE(table.empty());
}

TEST(OlmStringTable, KeyKeepsTheSpellingOfItsFirstDefinition) {
	Olm::TextStringTable table;
	// Two spellings of the same path collapse into one entry.
	ASSERT_TRUE(table.load(streamOf("Menu:\n\tTitle: one\nmenu:\n\ttitle: two\n")));
	ASSERT_EQ(table.size(), 1u);
	// The stored key keeps the first spelling, while the value comes from the later line.
	EXPECT_EQ(table.entries().begin()->_key, Common::String("Menu.Title"));
	EXPECT_STREQ(table.getString("MENU.TITLE"), "two");
}

TEST(OlmStringTable, EscapedZeroByteKeepsTheStoredLengthButEndsTheCString) {
	Olm::TextStringTable table;
	ASSERT_TRUE(table.load(streamOf("a: ab\\x00cd\n")));
	// The escaped zero is kept, so the stored value holds all five bytes.
	EXPECT_EQ(table.entries().begin()->_value.size(), 5u);
	// getString hands back a C string, which stops at the zero byte.
	EXPECT_STREQ(table.getString("a"), "ab");
}

} // namespace
