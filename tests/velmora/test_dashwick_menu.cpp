/*
 * Drives the whole engine through room 4030, and room 1000 for the chapter test, with a scripted
 * menu that the fixture's `menu` factory hands to the engine. ScriptedMenu answers letters with
 * commands from a per-test map and writes every call it receives into a MenuRecord held by the
 * fixture, so the log outlives the menu object itself. runMenu resets that record, queues the
 * game-menu action at 0 ms and the keys 50 ms apart, then plays, and the tests compare the call
 * log, captions, saves and ConfMan keys. The last test sets the factory to return null and drives
 * the run by mouse and keys instead.
 */
#include <gtest/gtest.h>

#include "common/keymap.h"
#include "common/keymapper.h"
#include "common/savefile.h"

#include "dashwick_engine_fixture.h"
#include "dashwick_film_fixture.h"
#include "dashwick_presentation_fixtures.h"
#include "dashwick_menu_fixture.h"
#include "dashwick_hospital_fixture.h"
#include "support/warning_capture.h"

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace Velmora {
namespace {

/** What a scripted menu saw, kept beyond the run that owns the menu. */
struct MenuRecord {
	// One entry per overridden call, in call order: "open N", "key K" with K the numeric keycode,
	// "browse C S" with the command's number and the slot, "done" or "failed", "cancel" and
	// "close".
	std::vector<std::string> calls;
	// One flag per key() call: true only when a keymapper exists, holds the "dashwick" keymap, and
	// that keymap is enabled at that moment.
	std::vector<bool> keymapOnAtKeys;
	// Every count the engine passed to setChapterCount, in order; the chapter test checks the
	// first.
	std::vector<uint8> chapterCounts;
	// The menu's caption as it stood when close() ran.
	std::string caption;
};

// A function-local static built on first use, so every ScriptedMenu hands its base the same
// English string table.
const DashwickStrings &noStrings() {
	static const DashwickStrings strings(Common::EN_ANY);
	return strings;
}

/**
 * A menu driven by letters: each typed letter is logged and answered with
 * the command the test gives it; 'p' opens the save-description page, 'n'
 * leaves it, 't' flips subtitles, 'c' chooses the last chapter offered.
 */
class ScriptedMenu : public LeavingMenu {
public:
	// loadSlot is the slot browse() selects when the engine passes a negative slot, that is, when
	// it preselected none.
	ScriptedMenu(MenuRecord &record, std::map<char, Command> commands, int loadSlot)
	    : LeavingMenu(nullptr, noStrings()), _record(record), _commands(std::move(commands)),
	      _loadSlot(loadSlot) {}

	void open(const Graphics::ManagedSurface &background, const Settings &settings, bool canSave, bool canLoad,
	          uint8 chapterCount, bool inventoryOpen) override {
		// Runs the base open so the menu's own state is set up as usual, then logs the chapter
		// count offered: "open 0" outside the chapter menu, "open 2" when two cards are unlocked.
		DashwickMenu::open(background, settings, canSave, canLoad, chapterCount, inventoryOpen);
		_record.calls.push_back("open " + std::to_string(chapterCount));
	}
	// Never returns a command by itself, so only keys, cancel and the engine's own calls move the
	// run forward.
	Command tick(uint32) override { return kCommandNone; }
	Command key(const Common::KeyState &key) override {
		// Logs the keycode as a number: the 's' that runMenu types arrives as KeyCode 115 and is
		// logged as "key 115".
		_record.calls.push_back(std::string("key ") + std::to_string(key.keycode));
		Common::Keymapper *keymapper = g_system->getEventManager()->getKeymapper();
		// The keymapper may be absent, and then the recorded flag is false.
		const Common::Keymap *keymap = keymapper ? keymapper->getKeymap("dashwick") : nullptr;
		_record.keymapOnAtKeys.push_back(keymap && keymap->isEnabled());
		// The letters change base-class state before the command is looked up, so the engine sees
		// the new page or settings when it acts on the returned command.
		switch (key.ascii) {
		case 'p':
			_page = kPageSaveDescription;
			break;
		case 'n':
			_page = 0;
			break;
		case 't':
			// One 't' is enough for the settings test to find subtitles false in ConfMan after
			// resume.
			_settings.subtitles = !_settings.subtitles;
			break;
		case 'c':
			_chosenChapter = _chapterCount;
			break;
		default:
			break;
		}
		// Letters without an entry answer kCommandNone, which leaves the menu open; the char cast
		// matches the map's key type.
		const auto it = _commands.find((char)key.ascii);
		return it == _commands.end() ? kCommandNone : it->second;
	}
	// Logged when the engine cancels the open menu; in the cancel test the second game-menu action
	// yields "cancel" and then "close".
	bool cancel() override {
		_record.calls.push_back("cancel");
		return true;
	}
	void browse(Command command, const SaveStateList &saves, int slot) override {
		// The command is logged by number, so kCommandBrowseSave appears as "browse 8" in the
		// expectations.
		_record.calls.push_back("browse " + std::to_string(command) + " " + std::to_string(slot));
		// A slot of -1, as when every slot is taken, falls back to the test's loadSlot.
		_selectedSlot = slot >= 0 ? slot : _loadSlot;
	}
	// Logs the result of a save or load that the engine carried out.
	void operationDone(bool ok) override { _record.calls.push_back(ok ? "done" : "failed"); }
	// A fixed description, so every save made through this menu is listed as "menu save".
	Common::String saveDescription() const override { return "menu save"; }
	void setChapterCount(uint8 count) override {
		DashwickMenu::setChapterCount(count);
		_record.chapterCounts.push_back(count);
	}
	void close() override {
		_record.calls.push_back("close");
		// Copies the caption before the base close runs, so the record keeps the last message
		// shown, such as "interface.loadFailed" in the saving test.
		_record.caption = caption().encode().c_str();
		DashwickMenu::close();
	}

private:
	// Refers to the fixture's record, which outlives every menu the factory builds.
	MenuRecord &_record;
	std::map<char, Command> _commands;
	int _loadSlot;
};

class DashwickMenuTest : public DashwickEngineTest {
protected:
	/** Runs room 4030 with the scripted menu: the menu action at 0 ms, then `keys` each 50 ms apart. */
	void runMenu(const std::string &keys, std::map<char, DashwickMenu::Command> commands, int loadSlot = 7,
	             uint32 frames = 60, bool repeatAll = false) {
		// Cleared on each run, so a test that calls runMenu twice checks only the second run's
		// log.
		record = MenuRecord();
		// The factory copies the command map and the slot, and each menu it builds logs into the
		// same fixture record.
		menu = [this, commands, loadSlot] { return new ScriptedMenu(record, commands, loadSlot); };
		InputScript script;
		script.add(0, action(kDashwickActionGameMenu));
		uint32 at = 0;
		for (char c : keys) {
			Common::Event event(Common::EVENT_KEYDOWN);
			// The letter serves as both keycode and ascii: 'p' gives KeyCode 112 with ascii 'p',
			// which key() switches on.
			event.kbd = Common::KeyState((Common::KeyCode)c, (uint16)c);
			// 'x' always arrives marked as a key repeat; repeatAll marks every key that way.
			event.kbdRepeat = repeatAll || c == 'x';
			// Pre-increment puts the first key at 50 ms, so "sr" sends 's' at 50 ms and 'r' at 100
			// ms.
			script.add(at += 50, event);
		}
		// A failed ASSERT here returns only from runMenu, so the caller's checks still run against
		// a partial record.
		ASSERT_EQ(play(4030, frames, script).getCode(), Common::kNoError);
	}
	static Common::Event action(uint32 id) {
		Common::Event event(Common::EVENT_CUSTOM_ENGINE_ACTION_START);
		event.customType = id;
		return event;
	}
	// Writes a one-byte file under the target's save-name pattern; it only occupies the slot, and
	// reading it raises warnings.
	void writeSave(int slot) {
		std::unique_ptr<Common::OutSaveFile> out(
		    system->getSavefileManager()->openForSaving(Common::String::format("dashwick-test.%03d", slot)));
		ASSERT_TRUE(out);
		out->writeByte(0);
		out->finalize();
	}

	MenuRecord record;
};

TEST_F(DashwickMenuTest, TheSaveListPreselectsTheFirstFreeSlotButNeverTheAutosave) {
	// Slots firstUsed through lastUsed are written, none when lastUsed < firstUsed. preselected is
	// what browse must report: 1 with nothing written because slot 0 is never offered, and -1 with
	// slots 1 to 99 all taken, when the caption reads interface.noFreeSlots.
	const struct {
		int firstUsed, lastUsed; // written slots
		int preselected;
		const char *caption;
	} cases[] = {{0, -1, 1, ""}, {0, 1, 2, ""}, {1, 1, 2, ""}, {1, 99, -1, "interface.noFreeSlots"}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.lastUsed);
		// TearDown followed by SetUp gives each case an empty save folder and fresh engine state.
		TearDown();
		SetUp();
		for (int slot = c.firstUsed; slot <= c.lastUsed; ++slot)
			writeSave(slot);
		// Stays alive through runMenu so that the warnings from the one-byte files are captured.
		TestSupport::WarningCapture unreadable; // the written files are no saves
		runMenu("sr", {{'s', DashwickMenu::kCommandBrowseSave}, {'r', DashwickMenu::kCommandResume}});
		EXPECT_EQ(record.calls, (std::vector<std::string>{"open 0", "key 115", "browse 8 " + std::to_string(c.preselected),
		                                                  "key 114", "close"}));
		EXPECT_EQ(record.caption, c.caption);
	}
}

// 'l' loads before anything is saved and fails without closing. 's' preselects slot 1, 'w' saves
// there and logs "done", and the second 'l' loads slot 1 and closes the menu.
TEST_F(DashwickMenuTest, SavingAndLoadingFromTheMenu) {
	// A load of a missing slot fails and keeps the menu open; a save into slot 1 and its load close it.
	runMenu("lsw" "l", {{'l', DashwickMenu::kCommandLoad},
	                    {'s', DashwickMenu::kCommandBrowseSave},
	                    {'w', DashwickMenu::kCommandSave}});
	EXPECT_EQ(record.calls, (std::vector<std::string>{"open 0", "key 108", "key 115", "browse 8 1", "key 119", "done",
	                                                  "key 108", "close"}));
	// The failed load's caption is still the one shown at close.
	EXPECT_EQ(record.caption, "interface.loadFailed");
	const SaveStateList saves = meta.listSaves("dashwick-test");
	ASSERT_EQ(saves.size(), 1u);
	EXPECT_EQ(saves[0].getSaveSlot(), 1);
	EXPECT_EQ(saves[0].getDescription(), Common::U32String("menu save"));
}

TEST_F(DashwickMenuTest, SettingsApplyAtOnceAndTheVolumeOnlyWhenAsked) {
	// The apply step below writes 120 to all three volume keys, so the menu's volume is taken from
	// this music_volume.
	ConfMan.setInt("music_volume", 120);
	runMenu("tr", {{'r', DashwickMenu::kCommandResume}});
	// The subtitles flip reaches ConfMan although only resume followed it.
	EXPECT_FALSE(ConfMan.getBool("subtitles"));
	// Without kCommandApplyVolume, no volume key other than music_volume is written.
	EXPECT_FALSE(ConfMan.hasKey("sfx_volume"));

	runMenu("vr", {{'v', DashwickMenu::kCommandApplyVolume}, {'r', DashwickMenu::kCommandResume}});
	for (const char *key : {"music_volume", "sfx_volume", "speech_volume"})
		EXPECT_EQ(ConfMan.getInt(key), 120) << key;
}

TEST_F(DashwickMenuTest, KeysRepeatAndTheKeymapRestsOnlyWhileADescriptionIsTyped) {
	// Turns the game keymap on for this run so that its state can be sampled at each key.
	gameKeymap = true;
	// 'x' arrives as a held key: dropped on the ordinary page, typed on the description page.
	runMenu("xpxnr", {{'r', DashwickMenu::kCommandResume}});
	// The first 'x' is a held key on the options page and never reaches the menu; the second
	// arrives on the description page and is logged as "key 120".
	EXPECT_EQ(record.calls,
	          (std::vector<std::string>{"open 0", "key 112", "key 120", "key 110", "key 114", "close"}));
	// 'p' sees the keymap on. 'x' and 'n' arrive while the description page is showing, so it is
	// off. 'r' comes after 'n' reset the page and sees it on again.
	EXPECT_EQ(record.keymapOnAtKeys, (std::vector<bool>{true, false, false, true}));
	Common::Keymap *keymap = system->getEventManager()->getKeymapper()->getKeymap("dashwick");
	ASSERT_TRUE(keymap);
	// The keymap is enabled again once the menu has closed.
	EXPECT_TRUE(keymap->isEnabled());
}

TEST_F(DashwickMenuTest, TheMenuKeysCancelAndTheClockStands) {
	record = MenuRecord();
	menu = [this] { return new ScriptedMenu(record, {}, 7); };
	InputScript script;
	script.add(0, action(kDashwickActionGameMenu));
	// A second game-menu action 400 ms later cancels the open menu.
	script.add(400, action(kDashwickActionGameMenu));
	ASSERT_EQ(play(4030, 60, script).getCode(), Common::kNoError);
	EXPECT_EQ(record.calls, (std::vector<std::string>{"open 0", "cancel", "close"}));
	// The 400 ms in the menu are not played time.
	EXPECT_LE(engine->getTotalPlayTime() + 400, system->getMillis());
}

TEST_F(DashwickMenuTest, TheQuitCommandEndsTheRun) {
	// 1000 frames are allowed, and the quit must end the run well before them.
	runMenu("q", {{'q', DashwickMenu::kCommandQuit}}, 7, 1000);
	EXPECT_EQ(record.calls, (std::vector<std::string>{"open 0", "key 113", "close"}));
	EXPECT_LT(system->getFrameCount(), 1000u);
}

TEST_F(DashwickMenuTest, TheChapterMenuOffersTheUnlockedChaptersAndStartsTheChosenOne) {
	folder.write("RESOURCE.003", DashwickPresentationFixtures::narratorTexts({99, 99}, {202, 406}));
	folder.write("RESOURCE.B02", DashwickHospital::wardArchive());
	folder.write("DATAVB09.001", DashwickFilms::aviFilm(40)); // the opening film of a new game
	folder.write("RESOURCE.D06", floorRoom(1760, 1200));
	DashwickPresentationFixtures::writeLogo(folder);
	DashwickPresentationFixtures::writeNarrator(folder);
	// unlocked is written to dashwick_last_chapter, and cards is the count the menu is offered, so
	// 9 unlocked offers 6. room is where the run stands after 'c' picks the last card, or 0 when
	// that chapter has no room here and play must fail.
	const struct {
		int unlocked;
		uint8 cards;
		uint16 room; // where the chosen chapter starts
	} cases[] = {{2, 2, 4010}, {9, 6, 0}, {1, 1, 2020}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.unlocked);
		record = MenuRecord();
		menu = [this] { return new ScriptedMenu(record, {{'c', DashwickMenu::kCommandPlayChapter}}, 7); };
		ConfMan.setInt("dashwick_last_chapter", c.unlocked);
		InputScript script;
		script.add(0, action(kDashwickActionCancel)); // past the logo
		Common::Event key(Common::EVENT_KEYDOWN);
		key.kbd = Common::KeyState(Common::KEYCODE_c, 'c');
		// The 'c' key at 40 ms picks the last card and answers kCommandPlayChapter.
		script.add(40, key);
		TestSupport::WarningCapture warnings; // chapter 6 has no room here
		// The run starts in room 1000, and each case checks its result below.
		const Common::Error result = play(1000, 20, script);
		// Guards the front() call below.
		ASSERT_FALSE(record.chapterCounts.empty());
		EXPECT_EQ(record.chapterCounts.front(), c.cards);
		EXPECT_EQ(record.calls, (std::vector<std::string>{"open " + std::to_string(c.cards), "key 99", "close"}));
		if (c.room) {
			EXPECT_EQ(result.getCode(), Common::kNoError);
			EXPECT_EQ(engine->state().room, c.room);
		} else {
			EXPECT_NE(result.getCode(), Common::kNoError);
		}
	}
}

TEST_F(DashwickMenuTest, TheGamesOwnMenuSavesUnderATypedNameAndAppliesItsToggles) {
	// The menu's files join the hero's in "RESOURCE.000".
	std::ifstream in(folder.path() / "RESOURCE.000", std::ios::binary);
	// The hero's bytes are read back and passed on, so the rewritten RESOURCE.000 still holds
	// them.
	const VelmoraFixtures::Bytes hero((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	DashwickMenuFixture::writeMenuFiles(folder, kDashwickFullGame, {}, hero);
	// With a null factory result no ScriptedMenu logs anything, so the run is judged only by
	// ConfMan, the saves and the frame count.
	menu = [] { return nullptr; };
	InputScript script;
	script.add(0, action(kDashwickActionGameMenu));
	const auto at = [&script](uint32 time, Common::EventType type, int x, int y) {
		Common::Event event(type);
		event.mouse = Common::Point((int16)x, (int16)y);
		script.add(time, event);
	};
	const auto key = [&script](uint32 time, Common::KeyCode code, uint16 ascii) {
		Common::Event event(Common::EVENT_KEYDOWN);
		event.kbd = Common::KeyState(code, ascii);
		script.add(time, event);
	};
	at(100, Common::EVENT_LBUTTONDOWN, 860, 170); // music off
	at(200, Common::EVENT_LBUTTONDOWN, 110, 380); // the save label
	at(300, Common::EVENT_LBUTTONDOWN, 477, 167); // the new save in the grid's first cell
	key(400, Common::KEYCODE_h, 'h');
	key(450, Common::KEYCODE_i, 'i');
	// Return ends the typed name "hi", and Escape at 600 ms leaves the menu.
	key(500, Common::KEYCODE_RETURN, 13);
	key(600, Common::KEYCODE_ESCAPE, 27);
	TestSupport::WarningCapture warnings; // the menu music has no file here
	ASSERT_EQ(play(4030, 60, script).getCode(), Common::kNoError);
	EXPECT_TRUE(ConfMan.getBool("music_mute"));
	const SaveStateList saves = meta.listSaves("dashwick-test");
	ASSERT_EQ(saves.size(), 1u);
	EXPECT_EQ(saves[0].getDescription(), Common::U32String("hi"));
	// All 60 frames ran, so play continued after the menu closed.
	EXPECT_EQ(system->getFrameCount(), 60u) << "the game went on after the menu";
}

} // namespace
} // namespace Velmora
