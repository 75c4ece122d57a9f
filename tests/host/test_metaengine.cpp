/*
 * Tests how the advanced meta engine template turns a detected game into an engine, offers extra
 * options, default settings and keymaps, and lists and queries save files. PlainMetaEngine works
 * on the plain description and records what createInstance received. ExtendedMetaEngine uses a
 * record whose first member is the plain description, with extra fields copied from the detected
 * game's extension arrays by fillDescription. The fixture adds a config domain for the target
 * before each test and removes it afterwards. It runs on a fake system rooted in a temporary
 * directory, and writeSave writes files in the layout that listSaves and querySaveMetaInfos read.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/savefile.h"
#include "engine/advancedDetector.h"
#include "engine/engine.h"
#include "engine/save_header.h"
#include "engine_fake_system.h"
#include "graphics/surface.h"
#include "support/tempdir.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The fixture's config domain and save target; the same string that PlainMetaEngine::getName
// returns.
const char *const kTarget = "metatest";

// Keeps the description pointer it was created with, so tests can tell which copy reached the
// engine.
class NullEngine : public Engine {
public:
	explicit NullEngine(OSystem *syst, const void *desc) : Engine(syst), description(desc) {}
	Common::Error run() override { return Common::kNoError; }
	const void *description;
};

// Each option is tied to a GUIO flag. Its last field is the default that registerDefaultSettings
// records: "false" for the first option and "true" for the second.
const ADExtraGuiOptionsMap kOptions[] = {
    {GUIO_GAMEOPTIONS1, {"Use original menus", "tooltip 1", "metatest_original_menus", false}},
    {GUIO_GAMEOPTIONS2, {"Enable restored content", "tooltip 2", "metatest_restored", true}},
    AD_EXTRA_GUI_OPTIONS_TERMINATOR};

/** A plug-in meta engine over the plain description. */
class PlainMetaEngine : public AdvancedMetaEngine<ADGameDescription> {
public:
	using AdvancedMetaEngine::createInstance;
	const char *getName() const override { return "metatest"; }
	const ADExtraGuiOptionsMap *getAdvancedExtraGuiOptions() const override { return kOptions; }
	// Stores the received description in a mutable member, since createInstance is const.
	Common::Error createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const override {
		seen = desc;
		*engine = new NullEngine(syst, desc);
		return Common::kNoError;
	}
	mutable const ADGameDescription *seen = nullptr;
};

/** An extended record as plug-ins declare them: the ADGameDescription first. */
struct ExtendedDescription {
	// Must stay first, so the extended record starts with the plain description.
	ADGameDescription desc;
	int32 edition;
	uint32 extraFlags;
	const char *mainDataFileName;
};

class ExtendedMetaEngine : public AdvancedMetaEngine<ExtendedDescription> {
public:
	using AdvancedMetaEngine::createInstance;
	const char *getName() const override { return "extended"; }
	Common::Error createInstance(OSystem *syst, Engine **engine, const ExtendedDescription *desc) const override {
		// A negative edition refuses the game, returns an error and leaves *engine as it was.
		if (desc->edition < 0)
			return Common::kUnsupportedGameidError; // refused: *engine untouched
		*engine = new NullEngine(syst, desc);
		return Common::kNoError;
	}
	// The base fill copies the plain description. The override then copies the extension slots;
	// with makeGame that gives edition 3, extraFlags 0x40 and "MAIN.DAT".
	void fillDescription(ExtendedDescription &out, const ADDetectedGame &game) const override {
		if (overrideFill) {
			AdvancedMetaEngine::fillDescription(out, game);
			out.edition = game.extension[0];
			out.extraFlags = (uint32)game.extension[1];
			out.mainDataFileName = game.extensionText[0];
		} else {
			AdvancedMetaEngine::fillDescription(out, game);
		}
	}
	// When false, only the base fill runs, and the extra fields keep their zero values.
	bool overrideFill = true;
};

ADDetectedGame makeGame() {
	// Value-initialised, so every field not set below starts as zero or null. AD_LISTEND ends the
	// file list after one entry, and flags mix ADGF_DEMO with bit 1 so that every bit must survive
	// the copy.
	ADDetectedGame game = {};
	game.desc.gameId = "metatest";
	game.desc.extra = "1st edition";
	game.desc.filesDescriptions[0] = {"DATA.BIN", 0, "0123456789abcdef0123456789abcdef", 5000};
	game.desc.filesDescriptions[1] = AD_LISTEND;
	game.desc.language = Common::DE_DEU;
	game.desc.platform = Common::kPlatformWindows;
	game.desc.flags = ADGF_DEMO | 1;
	game.desc.guiOptions = GUIO_GAMEOPTIONS1;
	game.extension[0] = 3;
	game.extension[1] = 0x40;
	game.extensionText[0] = "MAIN.DAT";
	game.title = "Meta Test";
	game.engineId = "metatest";
	return game;
}

// Compares strings by content, because the engine's copy may hold different pointers. The check on
// the second file entry confirms the list terminator was copied.
void expectSameDescription(const ADGameDescription &a, const ADGameDescription &b) {
	EXPECT_STREQ(a.gameId, b.gameId);
	EXPECT_STREQ(a.extra, b.extra);
	EXPECT_STREQ(a.filesDescriptions[0].fileName, b.filesDescriptions[0].fileName);
	EXPECT_EQ(a.filesDescriptions[0].fileSize, b.filesDescriptions[0].fileSize);
	EXPECT_EQ(a.filesDescriptions[1].fileName, nullptr);
	EXPECT_EQ(a.language, b.language);
	EXPECT_EQ(a.platform, b.platform);
	EXPECT_EQ(a.flags, b.flags);
	EXPECT_STREQ(a.guiOptions, b.guiOptions);
}

class MetaEngineTest : public ::testing::Test {
protected:
	void SetUp() override { ConfMan.addGameDomain(kTarget); }
	void TearDown() override {
		ConfMan.removeGameDomain(kTarget);
		ConfMan.removeGameDomain("otherdomain");
	}

	/** Writes "<target>.<slot>" as the host writes saves: payload, then the extended header. */
	void writeSave(const char *target, int slot, const char *desc, uint32 playTime, bool isAutosave = false) {
		// Names come from getSavegameFile, so target "metatest" with slot 12 gives "metatest.012".
		std::unique_ptr<Common::OutSaveFile> out(system.saves().openForSaving(meta.getSavegameFile(slot, target)));
		out->writeString("payload");
		// The header follows the payload, and finalize runs before err() is checked, so write
		// errors are reported.
		MetaEngine::appendExtendedSave(out.get(), playTime, desc, isAutosave);
		out->finalize();
		ASSERT_FALSE(out->err());
	}

	TestSupport::TempDir dir;
	// dir is declared before system and is therefore constructed first, so dir.str() is valid
	// here.
	EngineFakes::FakeSystem system{dir.str()};
	PlainMetaEngine meta;
};

// --- Creating engines from descriptions ------------------------------------------

TEST_F(MetaEngineTest, PlainDescriptionIsCopiedAndKeptUntilTheEngineEnds) {
	const ADDetectedGame game = makeGame();
	Engine *engine = nullptr;
	// Called through the MetaEngine interface with an ADDetectedGame, as the host does.
	ASSERT_EQ(static_cast<MetaEngine &>(meta).createInstance(&system, &engine, game).getCode(), Common::kNoError);
	ASSERT_NE(engine, nullptr);
	ASSERT_NE(meta.seen, nullptr);
	EXPECT_NE(meta.seen, &game.desc) << "the engine gets its own copy";
	expectSameDescription(*meta.seen, game.desc);
	// The engine holds the same copy the plug-in received. destroyInstance must also reset
	// g_engine.
	EXPECT_EQ(static_cast<NullEngine *>(engine)->description, meta.seen);
	meta.destroyInstance(engine, game);
	EXPECT_EQ(g_engine, nullptr);
}

TEST_F(MetaEngineTest, ExtendedDescriptionIsFilledByThePlugin) {
	ExtendedMetaEngine ext;
	ADDetectedGame game = makeGame();
	Engine *engine = nullptr;
	ASSERT_EQ(static_cast<MetaEngine &>(ext).createInstance(&system, &engine, game).getCode(), Common::kNoError);
	// The stored pointer came from createInstance as an ExtendedDescription, so casting it back is
	// exact.
	const auto *desc = static_cast<const ExtendedDescription *>(static_cast<NullEngine *>(engine)->description);
	expectSameDescription(desc->desc, game.desc);
	EXPECT_EQ(desc->edition, 3);
	EXPECT_EQ(desc->extraFlags, 0x40u);
	EXPECT_STREQ(desc->mainDataFileName, "MAIN.DAT");
	ext.destroyInstance(engine, game);
}

TEST_F(MetaEngineTest, DefaultFillLeavesTheExtensionZero) {
	ExtendedMetaEngine ext;
	ext.overrideFill = false;
	ADDetectedGame game = makeGame();
	Engine *engine = nullptr;
	ASSERT_EQ(static_cast<MetaEngine &>(ext).createInstance(&system, &engine, game).getCode(), Common::kNoError);
	const auto *desc = static_cast<const ExtendedDescription *>(static_cast<NullEngine *>(engine)->description);
	expectSameDescription(desc->desc, game.desc);
	EXPECT_EQ(desc->edition, 0);
	EXPECT_EQ(desc->mainDataFileName, nullptr);
	ext.destroyInstance(engine, game);
}

TEST_F(MetaEngineTest, ARefusalLeavesTheEnginePointerAlone) {
	ExtendedMetaEngine ext;
	ADDetectedGame game = makeGame();
	// -1 lands in edition through fillDescription and triggers the refusal.
	game.extension[0] = -1;
	Engine *engine = nullptr;
	EXPECT_EQ(static_cast<MetaEngine &>(ext).createInstance(&system, &engine, game).getCode(),
	          Common::kUnsupportedGameidError);
	EXPECT_EQ(engine, nullptr);
}

// --- Options, settings, keymaps ---------------------------------------------------

TEST_F(MetaEngineTest, ExtraOptionsFollowTheTargetsGuiOptions) {
	EXPECT_EQ(meta.getExtraGuiOptions("").size(), 2u);
	// No recorded guioptions means both options are offered.
	EXPECT_EQ(meta.getExtraGuiOptions(kTarget).size(), 2u) << "no guioptions recorded: offer everything";

	ConfMan.set("guioptions", GUIO_GAMEOPTIONS2, kTarget);
	ExtraGuiOptions options = meta.getExtraGuiOptions(kTarget);
	ASSERT_EQ(options.size(), 1u);
	EXPECT_STREQ(options[0].configOption, "metatest_restored");

	// A present but empty guioptions value differs from an absent one: it offers nothing.
	ConfMan.set("guioptions", "", kTarget);
	EXPECT_TRUE(meta.getExtraGuiOptions(kTarget).empty());
}

TEST_F(MetaEngineTest, RegisterDefaultSettingsRegistersEveryOption) {
	meta.registerDefaultSettings(kTarget);
	EXPECT_EQ(ConfMan.getDefault("metatest_original_menus"), "false");
	EXPECT_EQ(ConfMan.getDefault("metatest_restored"), "true");
}

TEST_F(MetaEngineTest, DefaultKeymapHasTheFourStandardActions) {
	// With hotspots off, the keymap holds only the four standard actions.
	ConfMan.setBool("hotspots", false, kTarget);
	Common::KeymapArray keymaps = meta.initKeymaps(kTarget);
	ASSERT_EQ(keymaps.size(), 1u);
	Common::Keymap *keymap = keymaps[0];
	EXPECT_EQ(keymap->getId(), "engine-default");
	EXPECT_EQ(keymap->getType(), Common::kKeymapTypeGame);

	struct Expected {
		const char *id;
		Common::EventType event;
		const char *inputs[2];
	};
	const Expected expected[] = {
	    {Common::kStandardActionLeftClick, Common::EVENT_LBUTTONDOWN, {"MOUSE_LEFT", "JOY_A"}},
	    {Common::kStandardActionRightClick, Common::EVENT_RBUTTONDOWN, {"MOUSE_RIGHT", "JOY_B"}},
	    {Common::kStandardActionOpenMainMenu, Common::EVENT_MAINMENU, {"F5", "JOY_START"}},
	    {Common::kStandardActionSkip, Common::EVENT_KEYDOWN, {"ESCAPE", "JOY_X"}}};
	const Common::Keymap::ActionArray &actions = keymap->getActions();
	ASSERT_EQ(actions.size(), (size_t)ARRAYSIZE(expected));
	for (size_t i = 0; i < actions.size(); i++) {
		SCOPED_TRACE(expected[i].id);
		EXPECT_EQ(actions[i]->id, expected[i].id);
		EXPECT_EQ(actions[i]->event.type, expected[i].event);
		ASSERT_EQ(actions[i]->getDefaultInputMapping().size(), 2u);
		EXPECT_EQ(actions[i]->getDefaultInputMapping()[0], expected[i].inputs[0]);
		EXPECT_EQ(actions[i]->getDefaultInputMapping()[1], expected[i].inputs[1]);
	}
	// The skip action is a key-down event, so its keyboard code must be set as well.
	EXPECT_EQ(actions[3]->event.kbd.keycode, Common::KEYCODE_ESCAPE);
	// The caller owns the keymaps that initKeymaps returns.
	delete keymap;

	ConfMan.setBool("hotspots", true, kTarget);
	keymaps = meta.initKeymaps(kTarget);
	// Turning hotspots on appends a fifth action, STD_HOTSPOTS, mapped to "h".
	ASSERT_EQ(keymaps[0]->getActions().size(), 5u);
	Common::Action *hotspots = keymaps[0]->getActions()[4];
	EXPECT_EQ(hotspots->id, "STD_HOTSPOTS");
	EXPECT_EQ(hotspots->getDefaultInputMapping()[0], "h");
	delete keymaps[0];
}

TEST_F(MetaEngineTest, SmallDefaults) {
	// The slot is zero-padded to three digits, so 7 becomes "007", while 123 is unchanged.
	EXPECT_EQ(meta.getSavegameFile(7, "abc"), "abc.007");
	EXPECT_EQ(meta.getSavegameFile(123), "metatest.123");
	EXPECT_EQ(meta.getAutosaveSlot(), 0);
	EXPECT_EQ(meta.getMaximumSaveSlot(), 99);
	EXPECT_FALSE(meta.hasFeature(MetaEngine::kSupportsListSaves));
	EXPECT_EQ(meta.buildEngineOptionsWidget(nullptr, "", kTarget), nullptr);

	ConfMan.set("gameid", "dashwick", kTarget);
	// getGameId reads the "gameid" key; for an unknown domain it returns an empty string.
	EXPECT_EQ(AdvancedMetaEngineBase::getGameId(kTarget), "dashwick");
	EXPECT_EQ(AdvancedMetaEngineBase::getGameId("otherdomain"), "");
}

TEST_F(MetaEngineTest, ExtendedSavesProvideEveryFeatureButStartupLoading) {
	// Feature values 0 to 8 all report true except 1, and 9 reports false.
	for (int f = 0; f <= 8; f++)
		EXPECT_EQ(AdvancedMetaEngineBase::checkExtendedSaves((MetaEngine::MetaEngineFeature)f), f != 1) << f;
	EXPECT_FALSE(AdvancedMetaEngineBase::checkExtendedSaves((MetaEngine::MetaEngineFeature)9));
}

// --- Listing saves -----------------------------------------------------------------

TEST_F(MetaEngineTest, ListSavesReadsHeadersAndSortsBySlot) {
	// The slots are written out of order. The other target, the headerless metatest.007 and the
	// four-digit metatest.1234 must all be left out of the list.
	writeSave(kTarget, 12, "twelve", 1000);
	writeSave(kTarget, 0, "auto", 2000, true);
	writeSave(kTarget, 5, "five", 3000);
	writeSave("othertarget", 1, "not ours", 0);
	std::unique_ptr<Common::OutSaveFile> damaged(system.saves().openForSaving("metatest.007"));
	damaged->writeString("no header");
	damaged->finalize();
	std::unique_ptr<Common::OutSaveFile> longName(system.saves().openForSaving("metatest.1234"));
	longName->finalize();

	SaveStateList list = meta.listSaves(kTarget);
	ASSERT_EQ(list.size(), 3u);
	EXPECT_EQ(list[0].getSaveSlot(), 0);
	EXPECT_EQ(list[1].getSaveSlot(), 5);
	EXPECT_EQ(list[2].getSaveSlot(), 12);
	EXPECT_EQ(list[1].getDescription(), "five");
	EXPECT_EQ(list[1].getPlayTime(), 3000u);
	EXPECT_EQ(list[1].getSaveDate(), "2024-03-05");
	EXPECT_EQ(list[1].getSaveTime(), "07:09");
	EXPECT_EQ(list[1].getThumbnail(), nullptr) << "lists carry no thumbnails";
	// Slot 0, written as an autosave, comes back write-protected and flagged as an autosave.
	EXPECT_TRUE(list[0].getWriteProtectedFlag());
	EXPECT_TRUE(list[0].isAutosave());
	EXPECT_FALSE(list[1].getWriteProtectedFlag());
}

TEST_F(MetaEngineTest, QuerySaveMetaInfosGivesEverythingOrSlotMinusOne) {
	// Touches the fake screen before saving; the query below expects a 160 by 100 thumbnail in the
	// header.
	system.screen().setPixel(0, 0, 0);
	writeSave(kTarget, 4, "with thumbnail", 90000);
	writeSave(kTarget, 0, "auto", 1, true);

	SaveStateDescriptor desc = meta.querySaveMetaInfos(kTarget, 4);
	EXPECT_EQ(desc.getSaveSlot(), 4);
	EXPECT_EQ(desc.getDescription(), "with thumbnail");
	EXPECT_EQ(desc.getPlayTime(), 90000u);
	EXPECT_EQ(desc.getSaveDate(), "2024-03-05");
	ASSERT_NE(desc.getThumbnail(), nullptr);
	EXPECT_EQ(desc.getThumbnail()->w, 160);
	EXPECT_EQ(desc.getThumbnail()->h, 100);
	EXPECT_FALSE(desc.getWriteProtectedFlag());

	EXPECT_TRUE(meta.querySaveMetaInfos(kTarget, 0).getWriteProtectedFlag());
	// A slot with no file gives a descriptor with slot -1.
	EXPECT_EQ(meta.querySaveMetaInfos(kTarget, 3).getSaveSlot(), -1);

	EXPECT_TRUE(meta.removeSaveState(kTarget, 4));
	// After removal, the same query gives -1.
	EXPECT_EQ(meta.querySaveMetaInfos(kTarget, 4).getSaveSlot(), -1);
}

TEST_F(MetaEngineTest, HotspotsSettingDefaultsToOn) {
	ConfMan.removeKey("hotspots", kTarget);
	// With the target's key removed, the registered default of true decides; the target's own
	// false then overrides it.
	ConfMan.registerDefault("hotspots", true);
	EXPECT_TRUE(MetaEngine::hotspotsEnabled(kTarget));
	ConfMan.setBool("hotspots", false, kTarget);
	EXPECT_FALSE(MetaEngine::hotspotsEnabled(kTarget));
	std::unique_ptr<Common::Action> action(MetaEngine::createHotspotAction());
	EXPECT_EQ(action->id, Common::kStandardActionHotspots);
	EXPECT_EQ(action->description, "Show hotspots");
}

} // namespace
