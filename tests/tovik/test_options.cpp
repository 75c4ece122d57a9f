// The game's own options menus and save screens, driven by keymap actions.

#include "common/config-manager.h"
#include "common/events.h"
#include "common/keymap.h"
#include "common/textconsole.h"

#include "metaengine.h"
#include "ui/options.h"
#include "tovik_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace TovikFixtures;

// Each string is stored as its length byte followed by its characters, e.g. texts(2, "q") gives
// {2, 'q', '0', 2, 'q', '1'}.
Bytes texts(int count, const char *prefix) {
	Bytes out;
	for (int i = 0; i < count; i++) {
		const std::string s = std::string(prefix) + std::to_string(i);
		out.push_back((byte)s.size());
		out.insert(out.end(), s.begin(), s.end());
	}
	return out;
}

class TovikOptions : public EngineFixture {
protected:
	// The string counts per resource must match what the engine reads for that edition. The floppy
	// edition has 14 control strings and 2 quit strings. The CD editions have 17 or 12 control
	// strings and 2 or 1 load strings, depending on speech, plus resource 1232.
	Tovik::TovikEngine &startWithMenus(int edition, uint32 flags) {
		TableFileBuilder game = standardGame(edition);
		const bool speech = flags & Tovik::kGameFlagSpeech;
		if (edition == 3) {
			game.resource(1225, texts(5, "tab")).resource(1226, texts(14, "c")).resource(1227, texts(1, "t"));
			game.resource(1228, texts(2, "q")).resource(1229, texts(1, "s")).resource(1230, texts(1, "l"));
			game.resource(1285, texts(1, "e")).resource(1287, texts(1, "n"));
			game.resource(300, Bytes(214 * 9, 0x40));
		} else {
			game.resource(1225, texts(5, "tab")).resource(1226, texts(speech ? 17 : 12, "c"));
			game.resource(1227, texts(1, "t")).resource(1228, texts(3, "q")).resource(1229, texts(1, "s"));
			game.resource(1230, texts(speech ? 2 : 1, "l")).resource(1285, texts(1, "e"));
			game.resource(1287, texts(1, "n")).resource(1232, texts(1, "r"));
			game.resource(300, Bytes(234 * 9, 0x40));
		}
		game.resource(301, Bytes(320 * 115, 0));
		// A 256-bit table of allowed characters; bits are set for 0x20 to 0x7E, e.g. 'A' (0x41)
		// sets bit 1 of byte 8.
		Bytes allowed(32, 0);
		for (int c = 0x20; c < 0x7F; c++)
			allowed[c >> 3] |= (byte)(1 << (c & 7));
		game.resource(1286, allowed);
		writeGame(game, 120);
		Tovik::TovikEngine &e = makeEngine(edition, flags);
		e.startUp();
		// Saves made from the menus go through this meta engine, which the save tests then list.
		e.setMetaEngine(&meta);
		return e;
	}
	// Queues keymap actions for handleOptionsMenu to read in order.
	void push(std::initializer_list<int> actions) {
		for (int id : actions) {
			Common::Event ev(Common::EVENT_CUSTOM_ENGINE_ACTION_START);
			ev.customType = (Common::CustomEventType)id;
			g_system->getEventManager()->pushEvent(ev);
		}
	}
	void type(const char *text) {
		for (const char *c = text; *c; c++) {
			Common::Event ev(Common::EVENT_KEYDOWN);
			ev.kbd.ascii = (uint16)(uint8)*c;
			// Return is mapped for '\r', which ends a typed save name; other characters use their
			// own value as keycode.
			ev.kbd.keycode = *c == '\r' ? Common::KEYCODE_RETURN : (Common::KeyCode)(uint8)*c;
			g_system->getEventManager()->pushEvent(ev);
		}
	}

	Tovik::TovikMetaEngine meta;
};

TEST(TovikOptionsTexts, ResourcesHoldStringsAndNothingElse) {
	Common::Array<Common::String> out;
	const Bytes good = {3, 'a', 'b', 'c', 0, 1, 'x'};
	// A zero length gives an empty string, so {3, 'a', 'b', 'c', 0, 1, 'x'} yields "abc", "" and
	// "x".
	Tovik::parseOptionsTexts(1, good.data(), (int)good.size(), 3, out);
	ASSERT_EQ(out.size(), 3u);
	EXPECT_EQ(out[1], "");
	EXPECT_EQ(out[2], "x");
	const struct {
		Bytes data;
		int count;
		const char *message;
	} bad[] = {
	    {{3, 'a', 'b'}, 1, "Invalid options menu text resource 2"},       // runs past the end
	    {{1, 'A', 1, 'B'}, 3, "Invalid options menu text resource 2"},    // a string short
	    {{}, 1, "Invalid options menu text resource 2"},                  // empty
	    {{1, 'A', 1, 'B', 0}, 2, "Unexpected data in options menu text resource 2"},
	    {{1, 'A', 1, 'B'}, 1, "Unexpected data in options menu text resource 2"},
	};
	// Each bad resource must raise a FatalError whose message names resource 2; parsing without an
	// error fails the case.
	for (const auto &c : bad) {
		out.clear();
		try {
			Tovik::parseOptionsTexts(2, c.data.data(), (int)c.data.size(), c.count, out);
			ADD_FAILURE() << "no error for " << c.message;
		} catch (const Common::FatalError &err) {
			EXPECT_STREQ(err.what(), c.message);
		}
	}
}

TEST_F(TovikOptions, AShortTextResourceIsInvalid) {
	// Resource 1228 ends after two of its three strings.
	TableFileBuilder game = standardGame(0);
	game.resource(1225, texts(5, "tab")).resource(1226, texts(17, "c")).resource(1227, texts(1, "t"));
	game.resource(1228, Bytes{1, 'A', 1, 'B'}).resource(1229, texts(1, "s")).resource(1230, texts(2, "l"));
	game.resource(1285, texts(1, "e"));
	writeGame(game, 120);
	Tovik::TovikEngine &e = makeEngine(0, Tovik::kGameFlagSpeech);
	e.startUp();
	try {
		e.loadOptionsMenuTexts();
		ADD_FAILURE() << "no error";
	} catch (const Common::FatalError &err) {
		EXPECT_STREQ(err.what(), "Invalid options menu text resource 1228");
	}
}

TEST_F(TovikOptions, KeymapsSendTheGameMenuKeyAndTheQuitAnswers) {
	const struct {
		const char *language; // null: no key
		const char *yes;
	} cases[] = {{nullptr, "y"}, {"en", "y"}, {"es", "s"}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.language ? c.language : "none");
		// Each case gets a fresh game domain so the language of one case cannot leak into the
		// next.
		ConfMan.addGameDomain("keys-target");
		if (c.language)
			ConfMan.set("language", c.language, "keys-target");
		Common::KeymapArray maps = meta.initKeymaps("keys-target");
		ASSERT_EQ(maps.size(), 2u);
		EXPECT_EQ(maps[0]->getId(), "tovik-default");
		EXPECT_EQ(maps[1]->getId(), "tovik-keys");
		const Common::Action *menu = maps[0]->findAction(Common::kStandardActionOpenMainMenu);
		ASSERT_NE(menu, nullptr);
		EXPECT_EQ(menu->event.type, Common::EVENT_KEYDOWN);
		EXPECT_EQ(menu->event.kbd.keycode, Common::KEYCODE_F5);
		EXPECT_TRUE(menu->shouldTriggerOnKbdRepeats());
		const Common::Action *yes = maps[1]->findAction("YES");
		ASSERT_NE(yes, nullptr);
		ASSERT_EQ(yes->getDefaultInputMapping().size(), 1u);
		EXPECT_EQ(yes->getDefaultInputMapping()[0], c.yes);
		EXPECT_EQ(yes->event.customType, (Common::CustomEventType)Tovik::kOptionsYes);
		// The caller owns the keymaps initKeymaps returns.
		for (Common::Keymap *m : maps)
			delete m;
		ConfMan.removeGameDomain("keys-target");
	}
}

TEST_F(TovikOptions, CdQuitTab) {
	Tovik::TovikEngine &e = startWithMenus(0, Tovik::kGameFlagSpeech);
	// Confirming the quit with Yes ends on part 255, and the pause and hidden cursor of the menu
	// must be undone.
	push({Tovik::kOptionsLeft, Tovik::kOptionsRight, Tovik::kOptionsRight, Tovik::kOptionsConfirm,
	      Tovik::kOptionsYes});
	e._currentPart = 120;
	e.handleOptionsMenu();
	EXPECT_EQ(e._currentPart, 255);
	EXPECT_EQ(e.getPauseLevel(), 0);
	EXPECT_TRUE(e._cursorVisible);
}

TEST_F(TovikOptions, CdControlsPage) {
	Tovik::TovikEngine &e = startWithMenus(0, Tovik::kGameFlagSpeech);
	ConfMan.setBool("subtitles", true);
	e.syncSoundSettings();
	ASSERT_EQ(e.getTalkMode(), 1);
	e._currentPart = 120;
	// The menu dims the palette, so this entry must read 40 again once the menu closes.
	e._currentPalette[3 * 100] = 40;
	push({Tovik::kOptionsRight, Tovik::kOptionsRight, Tovik::kOptionsRight, Tovik::kOptionsConfirm,
	      Tovik::kOptionsConfirm, Tovik::kOptionsDown, Tovik::kOptionsConfirm, Tovik::kOptionsEscape,
	      Tovik::kOptionsEscape});
	e.handleOptionsMenu();
	EXPECT_TRUE(ConfMan.getBool("sfx_mute"));
	EXPECT_TRUE(ConfMan.getBool("speech_mute"));
	EXPECT_TRUE(ConfMan.getBool("subtitles"));
	EXPECT_EQ(e._gameState.talkSpeed, 3);
	// With subtitles on the talk mode starts at 1, and the menu changes it to 2 while keeping
	// subtitles on.
	EXPECT_EQ(e.getTalkMode(), 2);
	EXPECT_EQ(e._currentPalette[3 * 100], 40); // the dimmed room comes back
	EXPECT_EQ(e._currentPart, 120);
}

TEST_F(TovikOptions, CdWithoutSpeechOnlyChangesTheTextSpeed) {
	Tovik::TovikEngine &e = startWithMenus(0, 0);
	e._currentPart = 120;
	e._gameState.talkSpeed = 5;
	push({Tovik::kOptionsRight, Tovik::kOptionsRight, Tovik::kOptionsRight, Tovik::kOptionsConfirm,
	      Tovik::kOptionsUp, Tovik::kOptionsConfirm, Tovik::kOptionsEscape, Tovik::kOptionsEscape});
	e.handleOptionsMenu();
	// Without speech, Up from speed 5 reaches speed 1, and the selection ends on entry 4.
	EXPECT_EQ(e._optionsMenuSelection, 4);
	EXPECT_EQ(e._gameState.talkSpeed, 1);
}

TEST_F(TovikOptions, FloppyControlsAndQuit) {
	Tovik::TovikEngine &e = startWithMenus(3, Tovik::kGameFlagAdlib);
	e._currentPart = 120;
	e._gameState.talkSpeed = 5;
	push({Tovik::kOptionsRight, Tovik::kOptionsRight, Tovik::kOptionsRight, Tovik::kOptionsConfirm,
	      Tovik::kOptionsConfirm, Tovik::kOptionsDown, Tovik::kOptionsConfirm, Tovik::kOptionsEscape,
	      Tovik::kOptionsLeft, Tovik::kOptionsConfirm, Tovik::kOptionsNo, Tovik::kOptionsEscape});
	e.handleOptionsMenu();
	EXPECT_EQ(e._gameState.talkSpeed, 1);
	EXPECT_TRUE(ConfMan.getBool("music_mute"));
	EXPECT_EQ(e._currentPart, 120);
	// The earlier No left the part at 120; this time Yes ends on part 255.
	push({Tovik::kOptionsRight, Tovik::kOptionsRight, Tovik::kOptionsConfirm, Tovik::kOptionsYes});
	e.handleOptionsMenu();
	EXPECT_EQ(e._currentPart, 255);
}

TEST_F(TovikOptions, OriginalScreensSaveAndLoad) {
	Tovik::TovikEngine &e = startWithMenus(0, Tovik::kGameFlagSpeech);
	ConfMan.setBool("original_menus", true);
	e._currentPart = 120;
	e._objectStates[3] = 9;
	// Save tab, the empty entry, a name, Return.
	push({Tovik::kOptionsConfirm, Tovik::kOptionsConfirm});
	// The trailing spaces of the typed name are dropped, so the save is listed as "Cellar".
	type("Cellar  \r");
	e.handleOptionsMenu();
	SaveStateList saves = meta.listSaves("toviktest");
	ASSERT_EQ(saves.size(), 1u);
	EXPECT_EQ(saves[0].getDescription().encode(), "Cellar");

	// Clearing the state before loading shows the load really restored 9.
	e._objectStates[3] = 0;
	push({Tovik::kOptionsRight, Tovik::kOptionsConfirm, Tovik::kOptionsConfirm});
	e.handleOptionsMenu();
	EXPECT_TRUE(e._loadPending);
	EXPECT_EQ(e._objectStates[3], 9);
}

TEST_F(TovikOptions, RestrictedEditionOffersNoSaving) {
	Tovik::TovikEngine &e = startWithMenus(0, Tovik::kGameFlagRestricted);
	ConfMan.setBool("original_menus", true);
	e._currentPart = 120;
	// The same keys that save in the full edition must produce no save here.
	push({Tovik::kOptionsConfirm, Tovik::kOptionsConfirm, Tovik::kOptionsEscape});
	e.handleOptionsMenu();
	EXPECT_TRUE(meta.listSaves("toviktest").empty());
}

} // namespace
