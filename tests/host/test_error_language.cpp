/*
 * Checks the shared error and locale helpers: Common::Error descriptions and comparisons, language
 * and platform code round trips, rotation parsing and the GUI option byte strings. The
 * parameterised cases run each value through both directions of a lookup, value to code text and
 * code text back to value, so a table that drifts in either direction fails. Case names are built
 * from the case data through TestSupport helpers, so a failure names the code under test.
 */
#include <gtest/gtest.h>

#include "common/error.h"
#include "common/language.h"
#include "support/case_names.h"

#include <set>
#include <string>

namespace {

// --- Common::Error -------------------------------------------------------------------

static_assert(Common::kNoError == 0 && Common::kNoGameDataFoundError == 1 && Common::kUnsupportedGameidError == 2 &&
              Common::kUnsupportedColorMode == 3 && Common::kAudioDeviceInitFailed == 4 &&
              Common::kPathDoesNotExist == 7 && Common::kReadingFailed == 11 && Common::kWritingFailed == 12 &&
              Common::kUnsupported == 17, "error codes are exchanged by number");

// One expected description. A null message builds the Error without a message, an empty message
// checks that nothing is appended, and desc is the whole expected getDesc() text.
struct DescCase {
	Common::ErrorCode code;
	const char *message;
	const char *desc;
};

class ErrorDesc : public testing::TestWithParam<DescCase> {};

TEST_P(ErrorDesc, DescriptionThenMessage) {
	const DescCase &c = GetParam();
	// Choosing the constructor by null lets the table cover both overloads; an empty string still
	// goes through the two-argument one.
	Common::Error err = c.message ? Common::Error(c.code, c.message) : Common::Error(c.code);
	EXPECT_STREQ(err.getDesc().c_str(), c.desc);
	EXPECT_EQ(err.getCode(), c.code);
}

// The expected texts show the joining rule: the code's description, then ": " and the message.
// kNotAvailable is the exception and puts the message first. Code 5 has no entry of its own and
// falls back to "Unknown error".
INSTANTIATE_TEST_SUITE_P(
	Cases, ErrorDesc,
	testing::Values(DescCase{Common::kNoError, nullptr, "No error"},
	                DescCase{Common::kReadingFailed, "Invalid or unsupported Dashwick save",
	                         "Reading data failed: Invalid or unsupported Dashwick save"},
	                DescCase{Common::kWritingFailed, "", "Writing data failed"},
	                DescCase{Common::kPathDoesNotExist, "check.bin", "Path does not exist: check.bin"},
	                DescCase{Common::kUnsupported, nullptr, "Not supported"},
	                DescCase{Common::kNotAvailable, "Scene 1010", "Scene 1010 is not available in this build"},
	                DescCase{Common::kNotAvailable, nullptr, "Not available in this build"},
	                DescCase{(Common::ErrorCode)5, nullptr, "Unknown error"}),
                         TestSupport::nameBy([](const DescCase &c) {
	                         // Gives each of the three message states its own suffix, so two cases
	                         // with the same code get different names: the kNotAvailable pair
	                         // becomes "_message" and the bare name, and the empty kWritingFailed
	                         // case becomes code12_emptyMessage.
	                         const char *message = !c.message ? "" : *c.message ? "_message" : "_emptyMessage";
	                         return "code" + std::to_string(int(c.code)) + message;
                         }));

// Equality with a bare ErrorCode must work from both sides, and getMessage() returns only the
// message, without the description.
TEST(Error, ComparesWithCodes) {
	Common::Error ok;
	Common::Error failed(Common::kReadingFailed, "details");
	EXPECT_TRUE(ok == Common::kNoError);
	EXPECT_TRUE(Common::kNoError == ok);
	EXPECT_TRUE(failed != Common::kNoError);
	EXPECT_TRUE(failed == Common::kReadingFailed);
	EXPECT_EQ(failed.getMessage(), "details");
}

// --- Languages ----------------------------------------------------------------------

struct LanguageCase {
	int value;
	const char *code;
};

class LanguageCodes : public testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageCodes, ParseAndCodeRoundTrip) {
	const LanguageCase &c = GetParam();
	// The values are written as numbers, so renumbering the Language enum breaks these cases even
	// if the code tables still agree.
	Common::Language lang = (Common::Language)c.value;
	EXPECT_STREQ(Common::getLanguageCode(lang), c.code);
	EXPECT_EQ(Common::parseLanguage(c.code), lang);
	Common::String upper(c.code);
	upper.toUppercase();
	// Upper-casing proves that parsing ignores case: "DE" must give the same value as "de".
	EXPECT_EQ(Common::parseLanguage(upper), lang);
	EXPECT_NE(Common::getLanguageDescription(lang), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Fixed, LanguageCodes,
                         testing::Values(LanguageCase{3, "cs"}, LanguageCase{5, "de"}, LanguageCase{7, "en"},
                                         LanguageCase{8, "gb"}, LanguageCase{9, "us"}, LanguageCase{10, "es"},
                                         LanguageCase{15, "fr"}, LanguageCase{19, "hu"}, LanguageCase{20, "it"},
                                         LanguageCase{21, "jp"}, LanguageCase{22, "ko"}, LanguageCase{28, "pl"}),
                         TestSupport::nameBy([](const LanguageCase &c) { return c.code; }));

TEST(Language, ContiguousUniqueAndUnknown) {
	// A plug-in indexes a table by language - 3 up to Polish.
	std::set<std::string> codes;
	// Walks every value in the range. A gap (an empty code) or two values sharing one code fails,
	// because set insertion reports the duplicate.
	for (int v = Common::CS_CZE; v <= Common::PL_POL; ++v) {
		Common::Language lang = (Common::Language)v;
		const char *code = Common::getLanguageCode(lang);
		ASSERT_STRNE(code, "") << "value " << v;
		EXPECT_TRUE(codes.insert(code).second) << "duplicate code " << code;
		EXPECT_EQ(Common::parseLanguage(code), lang);
	}
	// Unknown text and empty text both parse to UNK_LANG. UNK_LANG's description is null and its
	// code is empty, so callers need to check the description for null before using it.
	EXPECT_EQ(Common::parseLanguage("xx"), Common::UNK_LANG);
	EXPECT_EQ(Common::parseLanguage(""), Common::UNK_LANG);
	EXPECT_EQ(Common::getLanguageDescription(Common::UNK_LANG), nullptr);
	EXPECT_STREQ(Common::getLanguageCode(Common::UNK_LANG), "");
}

// --- Platforms ----------------------------------------------------------------------

class PlatformCodes : public testing::TestWithParam<int> {};

// The value -1 is among the cases, so even that value must have a code that parses back to it and
// a non-null description.
TEST_P(PlatformCodes, ParseAndCodeRoundTrip) {
	Common::Platform platform = (Common::Platform)GetParam();
	const char *code = Common::getPlatformCode(platform);
	EXPECT_EQ(Common::parsePlatform(code), platform) << code;
	EXPECT_NE(Common::getPlatformDescription(platform), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Fixed, PlatformCodes, testing::Values(-1, 1, 9, 0x0a, 0x11, 0x13, 0x15, 0x20),
                         TestSupport::NumberName{"platform"});

// Besides the round-tripped codes, parsing accepts "DOS" and "Amiga". Unmatched text gives
// kPlatformUnknown, and an out-of-range value such as 0x7F gets the code "unknown".
TEST(Platform, AliasesAndUnknowns) {
	EXPECT_EQ(Common::kPlatformSegaCD, 0x13);
	EXPECT_EQ(Common::kPlatformAmiga, 1);
	EXPECT_EQ(Common::parsePlatform("DOS"), Common::kPlatformDOS);
	EXPECT_EQ(Common::parsePlatform("Amiga"), Common::kPlatformAmiga);
	EXPECT_EQ(Common::parsePlatform("toaster"), Common::kPlatformUnknown);
	EXPECT_STREQ(Common::getPlatformCode((Common::Platform)0x7F), "unknown");
}

// --- Rotation and GUI options ---------------------------------------------------------

TEST(RotationMode, ParsesTheFourAngles) {
	// Only the four right angles parse. Empty text, 45 and 900 all give 0, so from the result
	// alone an unsupported angle cannot be told apart from "0".
	const struct {
		const char *text;
		int degrees;
	} cases[] = {{"0", 0}, {"90", 90}, {"180", 180}, {"270", 270}, {"", 0}, {"45", 0}, {"900", 0}};
	for (const auto &c : cases)
		EXPECT_EQ(Common::parseRotationMode(c.text), c.degrees) << c.text;
}

TEST(GUIOptions, CodesAndLookup) {
	EXPECT_EQ(Common::String(GUIO_GAMEOPTIONS1), Common::String("\xDF\x80"));
	EXPECT_EQ(Common::String(GUIO_GAMEOPTIONS4), Common::String("\xDF\x83"));
	EXPECT_EQ(Common::String(GUIO_GAMEOPTIONS16), Common::String("\xDF\x8F"));

	// UNK_LANG contributes no bytes: the result holds one two-byte code for DE_DEU and one for
	// EN_ANY, in list order.
	Common::List<Common::Language> langs = {Common::DE_DEU, Common::UNK_LANG, Common::EN_ANY};
	Common::String languages = Common::getGameGUIOptionsDescriptionLanguages(langs);
	EXPECT_EQ(languages, Common::String("\xDE\x85\xDE\x87"));
	Common::String platform = Common::getGameGUIOptionsDescriptionPlatform(Common::kPlatformSegaCD);
	EXPECT_EQ(platform, Common::String("\xDD\x93"));
	EXPECT_TRUE(Common::getGameGUIOptionsDescriptionPlatform(Common::kPlatformUnknown).empty());

	// The option string is a plain concatenation of codes, so checkGameGUIOption has to find a
	// code among its neighbours.
	Common::String options = Common::String(GUIO_GAMEOPTIONS1 GUIO_GAMEOPTIONS4) + platform + languages;
	EXPECT_TRUE(Common::checkGameGUIOption(GUIO_GAMEOPTIONS4, options));
	EXPECT_TRUE(Common::checkGameGUIOption(GUIO_GAMEOPTIONS1, options));
	EXPECT_FALSE(Common::checkGameGUIOption(GUIO_GAMEOPTIONS2, options));
	EXPECT_TRUE(Common::checkGameGUIOption("\xDE\x87", options));
	EXPECT_FALSE(Common::checkGameGUIOption("\xDE\x8F", options));
	// GUIO_NONE is not reported as present in this non-empty option string.
	EXPECT_FALSE(Common::checkGameGUIOption(GUIO_NONE, options));

	// A code is matched only at a code boundary: here "\xDF\x83" would appear
	// straddling the end of one code and the start of the next.
	Common::String straddle("\xDD\xDF\x83", 3);
	// The straddle string has three bytes. A match at any byte offset would find the GAMEOPTIONS4
	// bytes at offset 1 and wrongly report true.
	EXPECT_FALSE(Common::checkGameGUIOption(GUIO_GAMEOPTIONS4, straddle));
}

} // namespace
