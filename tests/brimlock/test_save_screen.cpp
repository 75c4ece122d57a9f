// The game's own save and load screen over saves written into the headless save folder.

#include "menu_fixture.h"

#include "common/savefile.h"
#include "engine/metaengine.h"

#include "gfx/screen.h"
#include "metaengine.h"

#include <memory>

using namespace BrimlockTest;

namespace {

const int kPageDown = 281, kEnd = 279, kHome = 278, kBackspace = 8, kDelete = 127;

class SaveScreenFixture : public MenuFixture {
protected:
	void SetUp() override {
		MenuFixture::SetUp();
		engine->setMetaEngine(&meta);
		ConfMan.setBool("original_menus", true);
	}

	/** A save in `slot` written at virtual minute `minute` (its date and time come from the clock). */
	void writeSave(int slot, const std::string &description, uint32 minute = 0) {
		system->setVirtualTime(minute * 60000);
		Common::SaveFileManager *saves = g_system->getSavefileManager();
		std::unique_ptr<Common::OutSaveFile> out(saves->openForSaving(engine->getSaveStateName(slot)));
		out->writeUint32LE(0xC0FFEE);
		MetaEngine::appendExtendedSave(out.get(), 0, description.c_str(), slot == 0);
		out->finalize();
	}

	/** Opens the screen as a game in progress would. */
	void open(bool isSave) {
		engine->_gameStarted = true;
		engine->_sceneActive = true;
		engine->_currentModule = 2;
		engine->_currentScene = 39;
		engine->openSaveLoadScreen(isSave);
	}

	std::vector<int> slots() const {
		std::vector<int> result;
		for (const auto &entry : engine->_saveLoadEntries)
			result.push_back(entry.slot);
		return result;
	}

	Brimlock::BrimlockMetaEngine meta;
};

/** Screen position of list row r. */
const int16 kRowX = 67 + 300;
int16 rowY(int row) {
	const int tops[] = {62, 87, 120, 145, 178, 203};
	return (int16)(77 + tops[row] + 5);
}

} // namespace

TEST(BrimlockSaveList, NewestFirstThenHighestSlot) {
	using Entry = Brimlock::BrimlockEngine::SaveLoadEntry;
	struct Case {
		Entry a, b;
		bool aFirst;
	} cases[] = {
		{{1, "", "2000-01-02", "00:00"}, {2, "", "2000-01-01", "23:59"}, true},
		{{1, "", "2000-01-01", "10:00"}, {2, "", "2000-01-01", "11:00"}, false},
		{{5, "", "2000-01-01", "10:00"}, {2, "", "2000-01-01", "10:00"}, true},
		{{2, "", "2000-01-01", "10:00"}, {2, "", "2000-01-01", "10:00"}, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Brimlock::BrimlockEngine::compareSaveLoadEntries(c.a, c.b), c.aFirst) << c.a.slot << " " << c.b.slot;
}

TEST_F(SaveScreenFixture, SaveOffersTheFirstFreeSlotAndHidesTheAutosave) {
	writeSave(0, "auto", 1);
	writeSave(1, "one", 2);
	writeSave(2, "two", 3);
	writeSave(4, "four", 4);
	open(true);
	EXPECT_EQ(engine->_menuIndex, Brimlock::kMenuSaveGame);
	EXPECT_FALSE(engine->_saveLoadFromGame); // opened from the main menu
	EXPECT_EQ(slots(), (std::vector<int>{3, 4, 2, 1}));
	EXPECT_TRUE(engine->_saveLoadEntries[0].description.empty());
	engine->_menuIndex = Brimlock::kMenuMain;

	engine->openSaveLoadScreen(false);
	EXPECT_EQ(engine->_menuIndex, Brimlock::kMenuLoadGame);
	EXPECT_EQ(slots(), (std::vector<int>{4, 2, 1, 0}));
	EXPECT_EQ(engine->_saveLoadEntries[0].description, "four");

}

TEST_F(SaveScreenFixture, ListKeysScrollSixRowsAtATime) {
	for (int slot = 1; slot <= 8; slot++)
		writeSave(slot, "save " + std::to_string(slot), 10 - slot); // slot 1 newest
	open(false);
	ASSERT_EQ(engine->_saveLoadEntries.size(), 8u);
	struct Step {
		int key;
		int16 selection, top;
	} steps[] = {{kPageDown, 6, 2}, {kHome, 0, 0}, {kEnd, 7, 2}, {kUp, 6, 2}, {kHome, 0, 0}, {kDown, 1, 0}};
	for (const Step &s : steps) {
		frame(s.key);
		EXPECT_EQ(engine->_saveLoadSelection, s.selection) << s.key;
		EXPECT_EQ(engine->_saveLoadTopRow, s.top) << s.key;
	}
	// A click below the last visible entry of a short list picks the last entry.
	engine->_menuIndex = Brimlock::kMenuMain;
	for (int slot = 4; slot <= 8; slot++)
		g_system->getSavefileManager()->removeSavefile(engine->getSaveStateName(slot));
	engine->openSaveLoadScreen(false);
	frame(0, 1, kRowX, rowY(5));
	EXPECT_EQ(engine->_saveLoadSelection, 2);
	// Escape goes back where the screen came from: here the main menu.
	frame(kEscape);
	EXPECT_EQ(engine->_menuIndex, Brimlock::kMenuMain);
	EXPECT_TRUE(engine->_menuActive);
}

TEST_F(SaveScreenFixture, TypingReplacesTheDescriptionUpToNinetyEightCharacters) {
	writeSave(1, "old", 1);
	open(true);
	frame(kDown); // the existing save
	frame(kBackspace);
	EXPECT_FALSE(engine->_saveLoadEditing);
	for (int i = 0; i < 120; i++)
		frame('x', 0, 0, 0);
	EXPECT_TRUE(engine->_saveLoadEditing);
	EXPECT_EQ(engine->_saveLoadEditText.size(), 98u);
	frame(kBackspace);
	EXPECT_EQ(engine->_saveLoadEditText.size(), 97u);
	// The caret changes every 10 frames.
	engine->_saveLoadCaretTimer = 10;
	engine->_saveLoadCaretBlink = false;
	for (int i = 0; i < 9; i++)
		engine->updateMenu();
	EXPECT_FALSE(engine->_saveLoadCaretBlink);
	engine->updateMenu();
	EXPECT_TRUE(engine->_saveLoadCaretBlink);
	// Moving the selection ends the edit.
	frame(kUp);
	EXPECT_FALSE(engine->_saveLoadEditing);
	EXPECT_EQ(engine->_saveLoadTextScroll, 0);
}

TEST_F(SaveScreenFixture, DoubleClickWithinFiftyTicksConfirms) {
	writeSave(1, "one", 1);
	writeSave(2, "two", 2);
	open(false);
	system->setVirtualTime(100000);
	frame(0, 1, kRowX, rowY(0));
	system->setVirtualTime(100000 + 490); // 49 ticks
	frame(0, 1, kRowX, rowY(1));          // another row: only selects
	EXPECT_EQ(engine->_menuIndex, Brimlock::kMenuLoadGame);
	system->setVirtualTime(100000 + 980);
	frame(0, 1, kRowX, rowY(1));
	// Confirmed: the load hands over (it fails here, as no game can load yet) with the main menu behind it.
	EXPECT_EQ(engine->_menuIndex, Brimlock::kMenuMain);
}

TEST_F(SaveScreenFixture, DeleteAsksThenRemovesTheSave) {
	writeSave(1, "one", 1);
	writeSave(2, "two", 2);
	open(false);
	frame(kDelete);
	ASSERT_TRUE(engine->_dialogMenuOpen);
	engine->updateMenu(); // the main-menu panel behind the box
	frame(kReturn);
	EXPECT_FALSE(engine->_dialogMenuOpen);
	EXPECT_EQ(slots(), (std::vector<int>{1}));
	EXPECT_FALSE(g_system->getSavefileManager()->exists(engine->getSaveStateName(2)));
}

TEST_F(SaveScreenFixture, NewRowShowsTheGameBandBehindTheMenu) {
	engine->_menuActive = false;
	Graphics::Surface *screen = engine->_screen->getSurface();
	for (int y = 0; y < 480; y++)
		for (int x = 0; x < 640; x++)
			*(byte *)screen->getBasePtr(x, y) = (byte)(y >= 82 && x % 8 == 0 ? 7 : 1);
	open(true);
	engine->updateMenu();
	ASSERT_EQ(engine->_saveLoadThumbnail.size(), 160u * 80u);
	// Column c reads screen column 4c: every second picture column is 7.
	EXPECT_EQ(engine->_saveLoadThumbnail[0], 7);
	EXPECT_EQ(engine->_saveLoadThumbnail[1], 1);
	EXPECT_EQ(engine->_screen->getPixel(67 + 89 + 2, 77 + 103 + 40), 7);
	EXPECT_EQ(engine->_screen->getPixel(67 + 89 + 3, 77 + 103 + 40), 1);
	// Cancel from the game goes back to it.
	frame(0, 2, 0, 0);
	EXPECT_FALSE(engine->_menuActive);
}
