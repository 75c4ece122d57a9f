// The plug-in as the launcher runs it: quarnel loads tumbry.so, detects the
// game folder, plays the intro and the scene sequence headless, and ends
// with the game's own result; plus the meta engine's answers to the host.

#include "tumbry_fixtures.h"

#include "common/keymap.h"
#include "metaengine.h"

#include <sys/wait.h>

#include <cstdlib>

using namespace TumbryTest;

namespace {

// Wraps the text in single quotes and writes each quote inside as '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string shellQuoted(const std::string &text) {
	std::string quoted = "'";
	for (char c : text)
		quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return quoted + "'";
}

class TumbryLaunch : public ::testing::Test {
protected:
	// Writes the five files a scene folder needs, with a main script that stops at once.
	void writeScene(const std::string &dir) {
		ObjectFile object;
		object.code = {0x0D, 0x00, 0x00}; // the main script stops itself
		const Bytes obj = object.build();
		home.write("game/" + dir + "/TUMBRY.OBJ", std::vector<unsigned char>(obj.begin(), obj.end()));
		const Bytes pictures = buildPictureFile({Picture{0, 0, 0, 0, {}, 0}});
		home.write("game/" + dir + "/PICFILE.DAT", std::vector<unsigned char>(pictures.begin(), pictures.end()));
		home.write("game/" + dir + "/COLORS.DAT", std::string(768, '\x10'));
		const Bytes voc = buildVocFile({Bytes{0}});
		home.write("game/" + dir + "/VOCFILE.DAT", std::vector<unsigned char>(voc.begin(), voc.end()));
		const Bytes midi = buildMidiFile({});
		home.write("game/" + dir + "/MIDIFILE.DAT", std::vector<unsigned char>(midi.begin(), midi.end()));
	}

	int launch(std::string &err) {
		const std::vector<std::string> args = {"--headless", "--config", (home.path() / "quarnel.ini").string(),
		                                       "--savepath", (home.path() / "saves").string(), "--plugins",
		                                       QUARNEL_TEST_PLUGIN_DIR, "--engine", "tumbry", "--gameid",
		                                       "tumbryland", "--frames", "200", (home.path() / "game").string()};
		const std::string errFile = (home.path() / "stderr.txt").string();
		std::string command = shellQuoted(QUARNEL_TEST_EXECUTABLE);
		for (const std::string &arg : args)
			command += " " + shellQuoted(arg);
		// Output is dropped and stdin is closed, so the run cannot block on input. Stderr goes to
		// a file for the checks.
		command += " >/dev/null 2>" + shellQuoted(errFile) + " </dev/null";
		const int raw = std::system(command.c_str());
		err = TestSupport::readFile(errFile);
		// A run that did not exit normally, such as one killed by a signal, counts as -1.
		return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	}

	TestSupport::TempDir home;
};

TEST_F(TumbryLaunch, PlaysTheIntroAndTheSceneSequenceAndEndsNormally) {
	writeScene("INTRO");
	writeScene("TUMBRY1/ENGLISH");
	std::string err;
	EXPECT_EQ(launch(err), 0) << err;
	EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
	EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

TEST_F(TumbryLaunch, ASceneThatCannotLoadEndsTheRunWithAnError) {
	writeScene("TUMBRY1/ENGLISH");
	// A one-byte object file cannot be loaded, so the intro scene fails before the game scene is
	// reached.
	home.write("game/INTRO/TUMBRY.OBJ", std::string("x"));
	std::string err;
	EXPECT_NE(launch(err), 0) << err;
	EXPECT_NE(err.find("the scene's game files could not be loaded"), std::string::npos) << err;
	EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
}

TEST(TumbryMetaEngine, OffersTheToyKeymapAndTheTwoLauncherOptions) {
	Tumbry::TumbryMetaEngine meta;
	EXPECT_STREQ(meta.getName(), "tumbry");
	Common::KeymapArray keymaps = meta.initKeymaps("tumbrytest");
	ASSERT_EQ(keymaps.size(), 1u);
	const Common::Keymap::ActionArray &actions = keymaps[0]->getActions();
	// Action 19 has no default key and sends custom type 20. The caller owns the keymaps and
	// deletes them below.
	ASSERT_EQ(actions.size(), 24u);
	EXPECT_TRUE(actions[19]->getDefaultInputMapping().empty());
	EXPECT_EQ(actions[19]->event.customType, 20u);
	EXPECT_EQ(actions[1]->getDefaultInputMapping()[0], "SPACE");
	EXPECT_EQ(actions[7]->getDefaultInputMapping()[0], "RETURN");
	for (Common::Keymap *keymap : keymaps)
		delete keymap;
	const ADExtraGuiOptionsMap *options = meta.getAdvancedExtraGuiOptions();
	EXPECT_STREQ(options[0].option.configOption, "force_language_setup");
	EXPECT_STREQ(options[1].option.configOption, "skip_intro");
	// A null `guioFlag` marks the end of the options list, after the two real options.
	EXPECT_EQ(options[2].guioFlag, nullptr);
	EXPECT_FALSE(meta.hasFeature(MetaEngine::kSavesSupportMetaInfo));
}

class Events : public HostFixture {};

TEST_F(Events, HostEventsBecomeKeysMouseAndContacts) {
	Tumbry::TumbryEngine &e = makeEngine("dravel", 3);
	// Keymap actions set bits in `_keymapKeysDown`, which these checks read.
	e.keyBitAllocate(64);
	Common::Event event(Common::EVENT_MOUSEMOVE);
	event.mouse = Common::Point(639, 479);
	e.handleEvent(event);
	// The expected values fit scaling 640×480 down to 320×200 with truncation: 479 becomes 199, 10
	// becomes 4, and -5 is clamped to 0.
	EXPECT_EQ(e._mouseX, 319);
	EXPECT_EQ(e._mouseY, 199);
	event.mouse = Common::Point(-5, 10);
	e.handleEvent(event);
	EXPECT_EQ(e._mouseX, 0);
	EXPECT_EQ(e._mouseY, 4);

	Common::Event key(Common::EVENT_KEYDOWN);
	key.kbd = Common::KeyState(Common::KEYCODE_UP, 0);
	e.handleEvent(key);
	key.kbdRepeat = true;
	e.handleEvent(key);
	// The repeated key-down is not queued, so one read empties the queue.
	EXPECT_EQ(e.lptReadKeyOrNext(), 0x148);
	EXPECT_FALSE(e.inputQueueHasItems());

	Common::Event action(Common::EVENT_CUSTOM_ENGINE_ACTION_START);
	action.customType = 24;
	e.handleEvent(action);
	// Custom type 24 sets bit 23. Type 25 leaves the mask as it was.
	EXPECT_EQ(e._keymapKeysDown, 1u << 23);
	action.customType = 25;
	e.handleEvent(action);
	EXPECT_EQ(e._keymapKeysDown, 1u << 23);
}

} // namespace

namespace {

class GameFlow : public HostFixture {};

TEST_F(GameFlow, LanguageSetupChoosesTheLanguageTheGameThenPlays) {
	ObjectFile setup;
	// Language 2 plus 1 selects language 3, so the German scene runs next.
	setup.code = {0x23, 1, 0, 1, 0, 0x0D, 0, 0};                // variable 1 (the language, 2) += 1; stop
	writeScene(setup, "TUMBRY1/SETLANG");
	ObjectFile english;
	english.code = {0x0D, 0, 0};
	writeScene(english, "TUMBRY1/ENGLISH");
	ObjectFile german;
	german.code = {0x23, 1, 0, 0xFD, 0xFF, 0x06, 0x42, 0, 1, 0x0D, 0, 0}; // variable 1 -= 3: the game ends
	writeScene(german, "TUMBRY1/GERMAN");
	// Both settings skip screens that would otherwise run before the scene.
	ConfMan.setBool("shown_peripheral_warning", true);
	ConfMan.setBool("skip_intro", true);
	Tumbry::TumbryEngine &e = makeEngine();
	EXPECT_EQ(e.run().getCode(), Common::kNoError);
	EXPECT_EQ(ConfMan.getInt("tumbry_language"), 3);
	EXPECT_TRUE(ConfMan.getBool("tumbry_language_chosen"));
	EXPECT_FALSE(e._gameInitialized);
	// After the game ends, the engine is no longer initialized and has no tracked bytes left.
	EXPECT_EQ(e._trackedBytes, 0u);
}

TEST_F(GameFlow, AGameWithOneLanguageEndsWhenItsMainScriptStops) {
	ObjectFile english;
	english.code = {0x72, 5, 0, 0x0D, 0, 0}; // wait 5 ticks, then stop
	writeScene(english, "TUMBRY1/ENGLISH");
	ConfMan.setBool("shown_peripheral_warning", true);
	ConfMan.setBool("skip_intro", true);
	Tumbry::TumbryEngine &e = makeEngine();
	const uint32 start = system->getMillis();
	EXPECT_EQ(e.run().getCode(), Common::kNoError);
	// Five waits of 10 ms each take at least 50 ms.
	EXPECT_GE(system->getMillis() - start, 50u); // frames are paced in 10 ms ticks
}

} // namespace
