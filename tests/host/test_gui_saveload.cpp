/*
 * Exercises the save/load chooser and the engine's save and load dialogs against real save files
 * in the fixture's save directory. SaveLoadTest adds two helpers: one lists a slot by running a
 * load chooser that is cancelled at once, the other builds a slot's file path. The tests cover
 * saving and reloading with a description and thumbnail, default names, slot ranges and the
 * autosave, overwriting, deleting and cancelling. DamagedSaveTest writes a save, corrupts it in
 * one of four ways, and checks that it is listed as damaged, refused for loading and still open to
 * overwriting.
 */
#include "gui_test_support.h"

#include "common/savefile.h"
#include "graphics/surface.h"
#include "gui/saveload.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using GuiTest::GuiFixture;
using GuiTest::kTarget;

class SaveLoadTest : public GuiFixture {
protected:
	// Running the chooser with a single cancel fills its list without choosing anything, giving
	// result -1; the slot's entry is then looked up and is null if that slot is not listed.
	const GUI::SaveLoadChooser::Entry *listedInLoadChooser(int slot, GUI::SaveLoadChooser &chooser) {
		answer({"cancel"});
		EXPECT_EQ(chooser.runModalFor(meta, kTarget), -1);
		return chooser.findEntry(slot);
	}

	// Save files are named after the target with a zero-padded three-digit slot, so slot 5 becomes
	// kTarget followed by .005 inside the save directory.
	std::string savePath(int slot) const {
		return (saves.path() / Common::String::format("%s.%03d", kTarget, slot).c_str()).string();
	}
};

TEST_F(SaveLoadTest, ASaveMadeThroughTheChooserIsListedAgainWithItsThumbnail) {
	// A distinctive state value proves later that the load really restored this save.
	engine->state = 0xC0FFEE;
	// The typed description has spaces around it, and the listed description checked below is
	// trimmed.
	answer({"text  Before the bridge ", "choose 3"});
	ASSERT_TRUE(engine->saveGameDialog());

	GUI::SaveLoadChooser load("Load game:", "Load", false);
	const GUI::SaveLoadChooser::Entry *entry = listedInLoadChooser(3, load);
	ASSERT_NE(entry, nullptr);
	EXPECT_TRUE(entry->exists);
	EXPECT_FALSE(entry->damaged);
	EXPECT_EQ(entry->descriptor.getDescription().encode(), "Before the bridge");
	// The date comes from the virtual clock, so it is fixed at 2000-01-01.
	EXPECT_EQ(entry->descriptor.getSaveDate(), "2000-01-01");
	EXPECT_FALSE(entry->descriptor.getSaveTime().empty());
	const Graphics::Surface *thumb = entry->descriptor.getThumbnail();
	ASSERT_NE(thumb, nullptr);
	EXPECT_EQ(thumb->w, 160);
	EXPECT_EQ(thumb->h, 100);

	// And it loads back through the chooser.
	engine->state = 0;
	answer({"choose 3"});
	ASSERT_TRUE(engine->loadGameDialog());
	EXPECT_EQ(engine->state, 0xC0FFEEu);
	EXPECT_EQ(engine->getPauseLevel(), 0);
}

TEST_F(SaveLoadTest, WithoutATypedTextTheSaveIsNamedAfterDateAndTime) {
	GUI::SaveLoadChooser chooser("Save game:", "Save", true);
	// With no typed text, the description is the virtual clock's date and time.
	EXPECT_EQ(chooser.createDefaultSaveDescription(1).encode(), "2000-01-01 00:00");
	answer({"ok"});
	// The first free slot is preselected; slot 0 is the autosave slot.
	EXPECT_EQ(chooser.runModalFor(meta, kTarget), 1);
	EXPECT_EQ(chooser.getResultString().encode(), "2000-01-01 00:00");
}

TEST_F(SaveLoadTest, SaveModeOffersSlotsUpToTheMaximumButNeverTheAutosave) {
	ASSERT_EQ(engine->saveGameState(0, "Autosave", true).getCode(), Common::kNoError);
	GUI::SaveLoadChooser chooser("Save game:", "Save", true);
	// Slots 0 and 100 are outside the save list, so both choices are ignored and only the cancel
	// ends the run, with -1.
	answer({"choose 0", "choose 100", "cancel"});
	EXPECT_EQ(chooser.runModalFor(meta, kTarget), -1);
	EXPECT_EQ(chooser.findEntry(0), nullptr);
	// Save mode lists slots 1 through 99, which is 99 entries, even though slot 0 holds a save.
	EXPECT_EQ(chooser.getEntries().size(), 99u);
	EXPECT_EQ(chooser.getEntries().front().slot, 1);
	EXPECT_EQ(chooser.getEntries().back().slot, 99);
	// The autosave is listed for loading, but cannot be deleted.
	GUI::SaveLoadChooser load("Load game:", "Load", false);
	const GUI::SaveLoadChooser::Entry *autosave = listedInLoadChooser(0, load);
	ASSERT_NE(autosave, nullptr);
	EXPECT_TRUE(autosave->writeProtected);
	EXPECT_FALSE(load.canDelete(0));
}

TEST_F(SaveLoadTest, OverwritingKeepsTheOldDescriptionUnlessANewOneIsTyped) {
	ASSERT_EQ(engine->saveGameState(4, "Old text").getCode(), Common::kNoError);
	GUI::SaveLoadChooser chooser("Save game:", "Save", true);
	answer({"choose 4"});
	// Choosing an occupied slot without typing keeps its description; the same chooser is then run
	// a second time with typed text.
	EXPECT_EQ(chooser.runModalFor(meta, kTarget), 4);
	EXPECT_EQ(chooser.getResultString().encode(), "Old text");
	answer({"text New text", "choose 4"});
	EXPECT_EQ(chooser.runModalFor(meta, kTarget), 4);
	EXPECT_EQ(chooser.getResultString().encode(), "New text");
}

TEST_F(SaveLoadTest, DeletingASaveRemovesItsFileAndItsEntry) {
	ASSERT_EQ(engine->saveGameState(2, "Doomed").getCode(), Common::kNoError);
	ASSERT_TRUE(std::filesystem::exists(savePath(2)));
	GUI::SaveLoadChooser chooser("Load game:", "Load", false);
	// The delete happens during the run, and the cancel then closes the chooser without a choice.
	answer({"delete 2", "cancel"});
	EXPECT_EQ(chooser.runModalFor(meta, kTarget), -1);
	EXPECT_FALSE(std::filesystem::exists(savePath(2)));
	EXPECT_EQ(chooser.findEntry(2), nullptr);
}

TEST_F(SaveLoadTest, CancellingChangesNothing) {
	answer({"cancel"});
	EXPECT_FALSE(engine->saveGameDialog());
	answer({"cancel"});
	EXPECT_FALSE(engine->loadGameDialog());
	EXPECT_EQ(engine->loadCalls, 0);
	// The ### pattern matches the target's numbered save files, and none may exist after the two
	// cancels.
	EXPECT_TRUE(system->getSavefileManager()->listSavefiles(Common::String(kTarget) + ".###").empty());
}

// --- Damaged saves -------------------------------------------------------------------

enum class Damage { kGarbage, kTruncatedHeader, kThumbnailBytesPerPixel, kThumbnailSize };

class DamagedSaveTest : public SaveLoadTest, public ::testing::WithParamInterface<Damage> {
protected:
	/** Writes a good save in slot 5 (uncompressed, so its bytes can be edited), then damages it. */
	void writeDamagedSave(Damage damage) {
		// Garbage replaces the file outright, so no valid save is written first.
		if (damage == Damage::kGarbage) {
			std::ofstream(savePath(5), std::ios::binary) << "not a saved game at all";
			return;
		}
		ASSERT_EQ(engine->saveGameState(5, "Damaged").getCode(), Common::kNoError);
		std::unique_ptr<Common::InSaveFile> in(system->getSavefileManager()->openForLoading(
		    Common::String::format("%s.%03d", kTarget, 5)));
		ASSERT_NE(in, nullptr);
		// The whole file is read into memory and the stream is closed before the same path is
		// rewritten.
		std::string bytes((size_t)in->size(), '\0');
		in->read(bytes.data(), (uint32)bytes.size());
		in.reset();
		// The THMB marker anchors both thumbnail edits; the truncation instead removes 4 bytes
		// starting 12 bytes before the end.
		const size_t thumb = bytes.find("THMB");
		ASSERT_NE(thumb, std::string::npos);
		switch (damage) {
		case Damage::kTruncatedHeader:
			bytes.erase(bytes.size() - 12, 4);
			break;
		case Damage::kThumbnailBytesPerPixel:
			bytes[thumb + 9] = 7;
			break;
		case Damage::kThumbnailSize:
			bytes[thumb + 7] = (char)0xFF; // height far beyond the pixels stored
			bytes[thumb + 8] = (char)0x7F;
			break;
		default:
			break;
		}
		// trunc rewrites the file with the edited bytes, so the next listing reads the damaged
		// version.
		std::ofstream(savePath(5), std::ios::binary | std::ios::trunc) << bytes;
	}
};

TEST_P(DamagedSaveTest, IsListedAsDamagedAndCannotBeLoaded) {
	writeDamagedSave(GetParam());
	GUI::SaveLoadChooser chooser("Load game:", "Load", false);
	const GUI::SaveLoadChooser::Entry *entry = listedInLoadChooser(5, chooser);
	ASSERT_NE(entry, nullptr);
	EXPECT_TRUE(entry->exists);
	EXPECT_TRUE(entry->damaged);

	answer({"choose 5"});
	// Choosing the damaged slot is refused: the dialog returns false, the engine never loads, and
	// the last chooser run is recorded with result -1.
	EXPECT_FALSE(engine->loadGameDialog());
	EXPECT_EQ(engine->loadCalls, 0);
	ASSERT_FALSE(shown().empty());
	EXPECT_EQ(shown().back().kind, GUI::Dialog::kSaveLoad);
	EXPECT_EQ(shown().back().result, -1);
	// A damaged save may still be overwritten.
	GUI::SaveLoadChooser save("Save game:", "Save", true);
	answer({"choose 5"});
	EXPECT_EQ(save.runModalFor(meta, kTarget), 5);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedSaveTest,
                         ::testing::Values(Damage::kGarbage, Damage::kTruncatedHeader,
                                           Damage::kThumbnailBytesPerPixel, Damage::kThumbnailSize),
                         TestSupport::nameBy([](Damage damage) {
	                         switch (damage) {
	                         case Damage::kGarbage:
		                         return "Garbage";
	                         case Damage::kTruncatedHeader:
		                         return "TruncatedHeader";
	                         case Damage::kThumbnailBytesPerPixel:
		                         return "ThumbnailBytesPerPixel";
	                         case Damage::kThumbnailSize:
		                         return "ThumbnailSize";
	                         }
	                         // Reached only for a value outside the four enumerators, since every
	                         // case above returns.
	                         return "Unknown";
                         }));

} // namespace
