/*
 * Checks that parseOptions collects --set pairs and --dialog-answer strings, in both "--opt value"
 * and "--opt=value" spellings, in command-line order. Malformed values must be refused with one
 * exact message.
 */
#include <gtest/gtest.h>

#include "options.h"

#include <iterator>
#include <string>

// The launcher's way to the options dialog's settings and to dialog answers.

namespace {

TEST(GuiLauncherOptions, SettingsAndDialogAnswersAreCollectedInOrder) {
	// "--set=subtitles=false" is split into key "subtitles" and value "false", and "empty=" gives
	// an empty value. A value with an empty key, such as "=3", is refused further down.
	const char *argv[] = {"quarnel",       "--set",           "music_volume=100", "--set=subtitles=false",
	                      "--set",         "empty=",          "--dialog-answer",  "button load",
	                      "--dialog-answer=choose 3", "game"};
	Launcher::Options options;
	Common::String problem;
	ASSERT_TRUE(Launcher::parseOptions(std::size(argv), argv, options, problem)) << problem.c_str();
	ASSERT_EQ(options.settings.size(), 3u);
	EXPECT_STREQ(options.settings[0].first.c_str(), "music_volume");
	EXPECT_STREQ(options.settings[0].second.c_str(), "100");
	EXPECT_STREQ(options.settings[1].first.c_str(), "subtitles");
	EXPECT_STREQ(options.settings[1].second.c_str(), "false");
	EXPECT_STREQ(options.settings[2].second.c_str(), "");
	ASSERT_EQ(options.dialogAnswers.size(), 2u);
	EXPECT_STREQ(options.dialogAnswers[1].c_str(), "choose 3");
}

TEST(GuiLauncherOptions, MalformedSettingsAndAnswersAreRefused) {
	const struct {
		const char *arg;
		const char *value;
		const char *message;
	} cases[] = {
	    {"--set", "music_volume", "--set needs KEY=VALUE, not 'music_volume'"},
	    {"--set", "=3", "--set needs KEY=VALUE, not '=3'"},
	    {"--dialog-answer", "choose three", "--dialog-answer: 'choose' needs one number"},
	    {"--dialog-answer", "jump", "--dialog-answer: unknown dialog answer 'jump'"},
	};
	// Each case is parsed on its own into fresh options, and the message must match exactly.
	for (const auto &c : cases) {
		// Names the failing value in gtest's output, because the loop runs every case inside one
		// test.
		SCOPED_TRACE(c.value);
		const char *argv[] = {"quarnel", c.arg, c.value};
		Launcher::Options options;
		Common::String problem;
		EXPECT_FALSE(Launcher::parseOptions(std::size(argv), argv, options, problem));
		EXPECT_STREQ(problem.c_str(), c.message);
	}
}

} // namespace
