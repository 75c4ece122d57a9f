#include <gtest/gtest.h>

#include "common/codepage.h"
#include "common/str.h"
#include "common/ustr.h"

#include <string>

// Text in every code page the plug-ins name, read into code points and written
// out as UTF-8 (the form console prints, warnings and save descriptions use),
// then written back into the page. The byte values were taken from the
// vendors' published mapping tables; each row uses letters that only that page
// places where it does.

using Common::String;
using Common::U32String;

namespace {

struct PageText {
	Common::CodePage page;
	const char *bytes; // the text in `page`
	const char *utf8;  // the same text in UTF-8
	const char32_t *codePoints;
};

const PageText kPageTexts[] = {
	{Common::kWindows1250, "\xA3\xF3" "d\x9F \x9A\xE8\xF8 \x80",
	 "\xC5\x81\xC3\xB3" "d\xC5\xBA \xC5\xA1\xC4\x8D\xC5\x99 \xE2\x82\xAC", U"Łódź ščř €"},
	{Common::kWindows1251, "\xCF\xF0\xE8\xE2\xE5\xF2 \xB8\xA8 \xB9",
	 "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x91\xD0\x81 \xE2\x84\x96", U"Привет ёЁ №"},
	{Common::kWindows1252, "Caf\xE9 \x80 \x9C \x84\x93",
	 "Caf\xC3\xA9 \xE2\x82\xAC \xC5\x93 \xE2\x80\x9E\xE2\x80\x9C", U"Café € œ „“"},
	{Common::kWindows1253, "\xD9\xEC\xDD\xE3\xE1 \xA2\xB8",
	 "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xCE\x86\xCE\x88", U"Ωμέγα ΆΈ"},
	{Common::kWindows1254, "\xD0\xFC\xFE\xDD\xFD \xE7",
	 "\xC4\x9E\xC3\xBC\xC5\x9F\xC4\xB0\xC4\xB1 \xC3\xA7", U"Ğüşİı ç"},
	{Common::kWindows1255, "\xF9\xEC\xE5\xED \xA4",
	 "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x82\xAA", U"שלום ₪"},
	{Common::kWindows1256, "\xE3\xD1\xCD\xC8\xC7 \x90",
	 "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xDA\xAF", U"مرحبا گ"},
	{Common::kWindows1257, "\xC0\xFEuolas \xE7\xEC",
	 "\xC4\x84\xC5\xBEuolas \xC4\x93\xC4\xA3", U"Ąžuolas ēģ"},
	{Common::kWindows932, "\x93\xFA\x96{\x8C\xEA \x83J\x83i \xB6\x87@",
	 "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x82\xAB\xE3\x83\x8A \xEF\xBD\xB6\xE2\x91\xA0", U"日本語 カナ ｶ①"},
	{Common::kWindows936, "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4 \xA1\xA4",
	 "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87 \xC2\xB7", U"简体中文 ·"},
	{Common::kWindows949, "\xC7\xD1\xB1\xB9\xBE\xEE \xB0\xA1",
	 "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEA\xB0\x80", U"한국어 가"},
	{Common::kWindows950, "\xC1" "c\xC5\xE9\xA4\xA4\xA4\xE5",
	 "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87", U"繁體中文"},
	{Common::kDos850, "A\xA4o \x98 \xE1 \x9D \xCF",
	 "A\xC3\xB1o \xC3\xBF \xC3\x9F \xC3\x98 \xC2\xA4", U"Año ÿ ß Ø ¤"},
	{Common::kDos852, "\xA6lu\x9Cou\x9Fk\xEC \x8B \x88",
	 "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD \xC5\x91 \xC5\x82", U"Žluťoučký ő ł"},
	{Common::kDos862, "\x99\x8C\x85\x8D \x9E \xB1",
	 "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x82\xA7 \xE2\x96\x92", U"שלום ₧ ▒"},
	{Common::kDos866, "\xF0\xA6\xA8\xAA \xB0 \xFC",
	 "\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA \xE2\x96\x91 \xE2\x84\x96", U"Ёжик ░ №"},
};

class CodePageUtf8Test : public testing::TestWithParam<PageText> {};

TEST_P(CodePageUtf8Test, PageBytesToCodePointsToUtf8AndBack) {
	const PageText &t = GetParam();
	const String bytes(t.bytes);
	const U32String expected(t.codePoints);

	const U32String decoded(bytes, t.page);
	EXPECT_EQ(decoded, expected) << Common::getCodePageName(t.page);
	EXPECT_EQ(bytes.decode(t.page), expected) << Common::getCodePageName(t.page);

	EXPECT_EQ(decoded.encode(Common::kUtf8), String(t.utf8)) << Common::getCodePageName(t.page);
	EXPECT_EQ(Common::convertFromU32String(decoded), String(t.utf8)) << Common::getCodePageName(t.page);

	EXPECT_EQ(U32String(t.utf8).encode(t.page), bytes) << Common::getCodePageName(t.page);
}

INSTANTIATE_TEST_SUITE_P(EveryListedPage, CodePageUtf8Test, testing::ValuesIn(kPageTexts),
                         [](const testing::TestParamInfo<PageText> &info) {
	                         return std::string(Common::getCodePageName(info.param.page));
                         });

struct Unmappable {
	Common::CodePage page;
	const char32_t *text;
	const char *bytes;
};

// Characters a page cannot hold come out as '?', one per character, and the
// rest of the text is kept.
const Unmappable kUnmappable[] = {
	{Common::kDos850, U"a€b", "a?b"},
	{Common::kDos852, U"ñŁ", "?\x9D"},
	{Common::kDos866, U"Жé", "\x86?"},
	{Common::kWindows1252, U"中x", "?x"},
	{Common::kWindows1251, U"Ωя", "?\xFF"},
	{Common::kWindows932, U"あ한", "\x82\xA0?"},
	{Common::kWindows949, U"한ق", "\xC7\xD1?"},
};

TEST(CodePageUtf8, UnmappableCharactersBecomeQuestionMarks) {
	for (const Unmappable &u : kUnmappable)
		EXPECT_EQ(U32String(u.text).encode(u.page), String(u.bytes)) << Common::getCodePageName(u.page);
}

} // namespace
