// The meta engine, the engine object and its start-up, headless.

#include "engine_fixture.h"

#include "common/keymap.h"
#include "common/language.h"
#include "support/warning_capture.h"

#include "glimmark.h"
#include "metaengine.h"

#include <memory>
#include <string>

namespace {

using namespace GlimmarkTest;
using Glimmark::GlimmarkEngine;
using Glimmark::GlimmarkMetaEngine;

// The meta engine reports features 0 to 7 but not 8, and save slots from the autosave 0 up to 999.
// Its extra GUI option list holds only the terminating entry with a null guioFlag.
TEST_F(EngineTest, MetaEngineAnswers) {
	EXPECT_STREQ(meta.getName(), "glimmark");
	EXPECT_EQ(meta.getAutosaveSlot(), 0);
	EXPECT_EQ(meta.getMaximumSaveSlot(), 999);
	for (int f = 0; f <= 8; f++)
		EXPECT_EQ(meta.hasFeature((MetaEngine::MetaEngineFeature)f), f <= 7) << f;
	ASSERT_NE(meta.getAdvancedExtraGuiOptions(), nullptr);
	EXPECT_EQ(meta.getAdvancedExtraGuiOptions()[0].guioFlag, nullptr);
}

TEST_F(EngineTest, KeymapsForTheLightGunAndTheController) {
	Common::KeymapArray keymaps = meta.initKeymaps(kTarget);
	// The light-gun keymap comes first and carries both clicks; the controller keymap comes
	// second.
	ASSERT_EQ(keymaps.size(), 2u);
	EXPECT_EQ(keymaps[0]->getId(), "gmlightgun");
	EXPECT_EQ(keymaps[1]->getId(), "gmcontroller");
	EXPECT_NE(keymaps[0]->findAction(Common::kStandardActionLeftClick), nullptr);
	EXPECT_NE(keymaps[0]->findAction(Common::kStandardActionRightClick), nullptr);
	struct Case {
		const char *id;
		Common::KeyCode key;
	};
	const Case cases[] = {{"CTRL_A", Common::KEYCODE_a},         {"CTRL_B", Common::KEYCODE_b},
	                      {"CTRL_C", Common::KEYCODE_c},         {"CTRL_START", Common::KEYCODE_SPACE},
	                      {"CTRL_UP", Common::KEYCODE_UP},       {"CTRL_DOWN", Common::KEYCODE_DOWN},
	                      {"CTRL_LEFT", Common::KEYCODE_LEFT},   {"CTRL_RIGHT", Common::KEYCODE_RIGHT},
	                      {"CTRL_UP_LEFT", Common::KEYCODE_KP7}, {"CTRL_UP_RIGHT", Common::KEYCODE_KP9},
	                      {"CTRL_DOWN_LEFT", Common::KEYCODE_KP1}, {"CTRL_DOWN_RIGHT", Common::KEYCODE_KP3}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.id);
		const Common::Action *action = keymaps[1]->findAction(c.id);
		ASSERT_NE(action, nullptr);
		EXPECT_EQ(action->event.kbd.keycode, c.key);
		// Each controller action's key code equals its ASCII value, and the four diagonals use
		// keypad 7, 9, 1 and 3.
		EXPECT_EQ(action->event.kbd.ascii, (uint16)c.key);
	}
	// The returned keymaps belong to the caller and are deleted here.
	for (Common::Keymap *keymap : keymaps)
		delete keymap;
}

TEST_F(EngineTest, CreateTakesLanguageAndPlatformFromTheHostRecord) {
	struct Case {
		const char *configured; // null: no "language" key
		int8 fanTranslation;
	};
	// Every record is English on Sega CD with music devices 0x200. A configured "de" becomes the
	// fan-translation language, while no key, "en" or an unknown code all give -1.
	const Case cases[] = {{nullptr, -1}, {"en", -1}, {"de", (int8)Common::DE_DEU}, {"xx-nonsense", -1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.configured ? c.configured : "none");
		// The key is removed first so that a previous case's language does not carry over.
		ConfMan.removeKey("language", kTarget);
		if (c.configured)
			ConfMan.set("language", c.configured, kTarget);
		const Glimmark::GameDescription record = Glimmark::engineDescription(megaCD());
		EXPECT_EQ(record.language, (int8)Common::EN_ANY);
		EXPECT_EQ(record.platform, (int8)Common::kPlatformSegaCD);
		EXPECT_EQ(record.fanTranslationLanguage, c.fanTranslation);
		EXPECT_EQ(record.musicDevices, 0x200);
	}
}

TEST_F(EngineTest, RefusedReleaseBuildsNothing) {
	GlimmarkGameDescription desc = megaCD();
	// Setting the refused flag makes creation return no engine and report kUnsupportedGameidError.
	desc.glimmark.refused = 1;
	Common::Error result;
	EXPECT_EQ(create(desc, &result), nullptr);
	EXPECT_EQ(result.getCode(), Common::kUnsupportedGameidError);
}

TEST_F(EngineTest, ConstructionPicksTheMemoryMap) {
	Common::Error result;
	// Construction alone sets the static memory map and creates no FIO. Variant 1 places
	// MEM_RAWDATA_06 at 0x16CEC and variant 0 places it at 0x16CDC.
	std::unique_ptr<GlimmarkEngine> engine = create(megaCD(1), &result);
	ASSERT_TRUE(engine);
	EXPECT_EQ(result.getCode(), Common::kNoError);
	EXPECT_EQ(Glimmark::MemMapping::MEM_RAWDATA_06, 0x16CECu);
	EXPECT_EQ(engine->fio(), nullptr);
	// The first engine is destroyed before the second is created, so the map check after it sees
	// only the new engine's choice.
	engine.reset();
	engine = create(megaCD(0));
	EXPECT_EQ(Glimmark::MemMapping::MEM_RAWDATA_06, 0x16CDCu);
}

TEST_F(EngineTest, EngineFeaturesAndSaveRefusal) {
	std::unique_ptr<GlimmarkEngine> engine = create(megaCD());
	// Engine features 1 to 4 are on and 0 and 5 are off. Saving is refused with the message shown,
	// and settingsChanged turns true only once applyGameSettings has run.
	for (int f = 0; f <= 5; f++)
		EXPECT_EQ(engine->hasFeature((Engine::EngineFeature)f), f >= 1 && f <= 4) << f;
	Common::U32String message;
	EXPECT_FALSE(engine->canSaveGameStateCurrently(&message));
	EXPECT_EQ(message, Common::U32String("Saving not possible right now.\nFor now, saving is mostly limited to "
	                                     "situations where the original interpreter would allow it."));
	EXPECT_FALSE(engine->settingsChanged());
	engine->applyGameSettings();
	EXPECT_TRUE(engine->settingsChanged());
}

TEST_F(EngineTest, SoundVolumesFromTheSettings) {
	struct Case {
		int mute; // -1: no key
		int music, sfx; // -1: no key
		int wantMusic, wantSfx;
	};
	// A missing mute key counts as unmuted, and missing volumes default to 192. Mute set to 1
	// forces both volumes to 0 whatever was configured.
	const Case cases[] = {{-1, -1, -1, 192, 192}, {0, 100, -1, 100, 192}, {1, 100, 50, 0, 0},
	                      {0, 10, 20, 10, 20},    {1, -1, -1, 0, 0}};
	for (const Case &c : cases) {
		setSoundKeys(c.mute, c.music, c.sfx);
		const Glimmark::SoundVolumes v = Glimmark::configuredSoundVolumes();
		EXPECT_EQ(v.music, c.wantMusic);
		EXPECT_EQ(v.sfx, c.wantSfx);
	}
}

TEST_F(EngineTest, RunNeedsTheSubcodeImage) {
	TestSupport::WarningCapture warnings;
	std::unique_ptr<GlimmarkEngine> engine = create(megaCD());
	// Without SUBCODE.BIN, run returns kReadingFailed and the file read warns.
	EXPECT_EQ(engine->run().getCode(), Common::kReadingFailed);
	EXPECT_TRUE(warnings.has("fileData(): Unable to open file SUBCODE.BIN")) << warnings.all();
}

TEST_F(EngineWithDisc, RunEndsWhenTheHostQuits) {
	std::unique_ptr<GlimmarkEngine> engine = create(megaCD());
	// The host quits after 30 frames, which ends run with kNoError. The subcode image the engine
	// read stays owned by it and can still be read through makePtr afterwards.
	system->setFrameLimit(30);
	const Common::Error result = engine->run();
	EXPECT_EQ(result.getCode(), Common::kNoError);
	ASSERT_NE(engine->subcode(), nullptr);
	EXPECT_TRUE(engine->subcode()->ownsBuffer());
	EXPECT_EQ(engine->subcode()->makePtr(0x0D400 + 0xFFFF)[0], 0x11);
}

} // namespace
