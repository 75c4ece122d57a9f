// The plug-in's meta engine: which engine a game id builds, the launcher
// options and defaults both games share, the keymaps and the save thumbnail.

#include "engine_fixture.h"

#include "common/keymap.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"

#include "dashwick/dashwick.h"
#include "metaengine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Velmora;
using VelmoraTest::HostFixture;

class MetaEngineTest : public HostFixture {
protected:
	void TearDown() override {
		delete built;
		built = nullptr;
		HostFixture::TearDown();
	}

	// Copies the description into the fixture's desc before passing its address, so the pointer
	// handed to createInstance outlives the argument d, which may be a temporary. Any engine from
	// an earlier call is deleted first, so a test may call this more than once.
	Common::Error create(const ADGameDescription &d) {
		delete built;
		built = nullptr;
		desc = d;
		return meta.createInstance(system, &built, &desc);
	}

	VelmoraMetaEngine meta;
	// Engine from the last create, or null. The fixture owns it and deletes it in TearDown, before
	// the host fixture tears down the system the engine was built on.
	Engine *built = nullptr;
};

TEST_F(MetaEngineTest, NameAndStartupLoading) {
	EXPECT_STREQ(meta.getName(), "velmora");
	// Every feature from kSupportsListSaves through kSavesUseExtendedFormat, inclusive, must be
	// reported. The enum value 9 must then be refused, so hasFeature cannot simply answer true for
	// everything.
	for (int f = MetaEngine::kSupportsListSaves; f <= MetaEngine::kSavesUseExtendedFormat; f++)
		EXPECT_TRUE(meta.hasFeature((MetaEngine::MetaEngineFeature)f)) << "feature " << f;
	EXPECT_FALSE(meta.hasFeature((MetaEngine::MetaEngineFeature)9));
}

// One row of the creation table: the game id and flags fed to makeDescription, and whether a
// DashwickEngine is expected. type is checked only when dashwick is true.
struct CreateCase {
	const char *name;
	const char *gameId;
	uint32 flags;
	bool dashwick;
	DashwickGameType type;
};

class MetaEngineCreates : public MetaEngineTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(MetaEngineCreates, TheEngineOfTheGameId) {
	const CreateCase &c = GetParam();
	const ADGameDescription d =
	    VelmoraTest::makeDescription(c.gameId, Common::DE_DEU, Common::kPlatformWindows, c.flags);
	// ASSERT rather than EXPECT, so a failed build ends the case before built is dereferenced
	// below.
	ASSERT_EQ(create(d).getCode(), Common::kNoError);
	ASSERT_NE(built, nullptr);
	// createdDashwick reports which branch the last createInstance took, and it must agree with
	// the dynamic type checked next.
	EXPECT_EQ(meta.createdDashwick(), c.dashwick);
	if (c.dashwick) {
		DashwickEngine *dashwick = dynamic_cast<DashwickEngine *>(built);
		ASSERT_NE(dashwick, nullptr);
		EXPECT_EQ(dashwick->getGameType(), c.type);
		// The language passes through unchanged from the description, which is DE_DEU in every
		// row.
		EXPECT_EQ(dashwick->getLanguage(), Common::DE_DEU);
	} else {
		EXPECT_NE(dynamic_cast<VelmoraEngine *>(built), nullptr);
	}
}

// Only the exact id "dashwick" selects DashwickEngine; "dashwick2" still gets VelmoraEngine. With
// dashwick, ADGF_DEMO gives the shack demo and flag 1 the museum demo, and with both set the
// museum demo wins. Each row's name becomes the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetaEngineCreates,
    ::testing::Values(CreateCase{"Grumlets", "grumlets", 0, false, kDashwickFullGame},
                      CreateCase{"AnyOtherIdIsTheFirstGame", "dashwick2", 0, false, kDashwickFullGame},
                      CreateCase{"DashwickFull", "dashwick", 0, true, kDashwickFullGame},
                      CreateCase{"DashwickShackDemo", "dashwick", ADGF_DEMO, true, kDashwickShackDemo},
                      CreateCase{"DashwickMuseumDemo", "dashwick", 1, true, kDashwickMuseumDemo},
                      CreateCase{"MuseumBitWinsOverDemoBit", "dashwick", 1 | ADGF_DEMO, true,
                                 kDashwickMuseumDemo}),
    [](const ::testing::TestParamInfo<CreateCase> &info) { return std::string(info.param.name); });

TEST_F(MetaEngineTest, NoDescriptionMakesNoEngineAndSaysSo) {
	Engine *engine = reinterpret_cast<Engine *>(&meta); // any non-null value must be cleared
	// A null description must produce an error code and must also reset the out parameter to null.
	EXPECT_NE(meta.createInstance(system, &engine, static_cast<const ADGameDescription *>(nullptr)).getCode(),
	          Common::kNoError);
	EXPECT_EQ(engine, nullptr);
}

TEST_F(MetaEngineTest, ExtraOptionsAreTheTwoSharedCheckBoxes) {
	const ADExtraGuiOptionsMap *options = meta.getAdvancedExtraGuiOptions();
	ASSERT_NE(options, nullptr);
	// The table is expected to end with an entry whose guioFlag and configOption are null, as
	// checked at options[2]. Both shared check boxes default to on.
	EXPECT_STREQ(options[0].guioFlag, "\xDF\x80");
	EXPECT_STREQ(options[0].option.label, "Enable restored content");
	EXPECT_STREQ(options[0].option.tooltip,
	             "Play optional content present in the game data but unused by the original release");
	EXPECT_STREQ(options[0].option.configOption, "restored_content");
	EXPECT_TRUE(options[0].option.defaultState);
	EXPECT_STREQ(options[1].guioFlag, "\xDF\x81");
	EXPECT_STREQ(options[1].option.label, "Enable positional audio");
	EXPECT_STREQ(options[1].option.tooltip, "Pan voices and footsteps according to their positions on screen");
	EXPECT_STREQ(options[1].option.configOption, "positional_audio");
	EXPECT_TRUE(options[1].option.defaultState);
	EXPECT_EQ(options[2].guioFlag, nullptr);
	EXPECT_EQ(options[2].option.configOption, nullptr);
	// The launcher sees both for an unfiltered request.
	EXPECT_EQ(meta.getExtraGuiOptions(Common::String()).size(), 2u);
}

TEST_F(MetaEngineTest, DefaultsOfBothGamesForAnyTarget) {
	// Any target name registers the same defaults, covering the keys of both games.
	meta.registerDefaultSettings("whatever");
	const char *const trueKeys[] = {"subtitles", "restored_content", "positional_audio", "dashwick_antialias",
	                                "dashwick_fast_scrolling", "dashwick_pointer_sound"};
	for (const char *key : trueKeys) {
		EXPECT_FALSE(ConfMan.hasKey(key)) << key; // a default, not a setting
		EXPECT_TRUE(ConfMan.getBool(key)) << key;
	}
	// Unlike the boolean keys above, dashwick_last_chapter defaults to the string "0".
	EXPECT_STREQ(ConfMan.get("dashwick_last_chapter").c_str(), "0");
}

// --- Keymaps -------------------------------------------------------------------------

struct ExpectedAction {
	const char *id;
	const char *description;
	Common::EventType type;
	// Compared only when type is EVENT_CUSTOM_ENGINE_ACTION_START; the two click actions leave it
	// 0.
	uint32 customType;
	// Default input names, in the order the action maps them.
	std::vector<std::string> inputs;
};

// Expected actions in keymap order, compared index by index, so reordering the keymap breaks the
// test. The custom types do not follow the row order: STD_MAINMENU is 8 and CANCEL_ACTION is 4.
const std::vector<ExpectedAction> kDashwickActions = {
    {"STD_LCLICK", "Perform action", Common::EVENT_LBUTTONDOWN, 0, {"MOUSE_LEFT", "JOY_A"}},
    {"STD_RCLICK", "Next action / Cancel", Common::EVENT_RBUTTONDOWN, 0, {"MOUSE_RIGHT", "JOY_B"}},
    {"SCROLL_LEFT", "Scroll left", Common::EVENT_CUSTOM_ENGINE_ACTION_START, 0, {"LEFT"}},
    {"SCROLL_RIGHT", "Scroll right", Common::EVENT_CUSTOM_ENGINE_ACTION_START, 1, {"RIGHT"}},
    {"SCROLL_START", "Scroll to the left edge", Common::EVENT_CUSTOM_ENGINE_ACTION_START, 2, {"HOME"}},
    {"SCROLL_END", "Scroll to the right edge", Common::EVENT_CUSTOM_ENGINE_ACTION_START, 3, {"END"}},
    {"STD_MAINMENU", "Game menu", Common::EVENT_CUSTOM_ENGINE_ACTION_START, 8, {"F5", "JOY_START"}},
    {"CANCEL_ACTION", "Skip cutscene / Cancel action / Menu", Common::EVENT_CUSTOM_ENGINE_ACTION_START, 4,
     {"ESCAPE"}},
    {"INVENTORY", "Inventory", Common::EVENT_CUSTOM_ENGINE_ACTION_START, 6, {"i", "JOY_Y"}},
    {"CYCLE_ACTION", "Next action / Cancel", Common::EVENT_CUSTOM_ENGINE_ACTION_START, 7, {"TAB"}},
    {"STD_SKIP", "Skip line", Common::EVENT_CUSTOM_ENGINE_ACTION_START, 5, {"SPACE", "RETURN", "JOY_X"}},
};

// Keymaps returned by initKeymaps are heap objects that the caller deletes. Clearing the array
// afterwards leaves no dangling pointers in it.
void freeKeymaps(Common::KeymapArray &keymaps) {
	for (Common::Keymap *keymap : keymaps)
		delete keymap;
	keymaps.clear();
}

TEST_F(MetaEngineTest, DashwickTargetsGetTheSecondGamesKeymap) {
	ConfMan.set("gameid", "dashwick", VelmoraTest::kTarget);
	// Hotspots are turned off so that no hotspot action is added and the action count matches the
	// table exactly.
	ConfMan.set("hotspots", "false", VelmoraTest::kTarget);
	Common::KeymapArray keymaps = meta.initKeymaps(VelmoraTest::kTarget);
	ASSERT_EQ(keymaps.size(), 1u);
	const Common::Keymap &keymap = *keymaps[0];
	EXPECT_EQ(keymap.getType(), Common::kKeymapTypeGame);
	EXPECT_STREQ(keymap.getId().c_str(), "dashwick");
	EXPECT_EQ(keymap.getDescription(), Common::U32String("Dashwick: Pellandor"));
	ASSERT_EQ(keymap.getActions().size(), kDashwickActions.size());
	for (size_t i = 0; i < kDashwickActions.size(); i++) {
		const ExpectedAction &want = kDashwickActions[i];
		const Common::Action &got = *keymap.getActions()[i];
		SCOPED_TRACE(want.id);
		EXPECT_STREQ(got.id.c_str(), want.id);
		EXPECT_EQ(got.description, Common::U32String(want.description));
		EXPECT_EQ(got.event.type, want.type);
		if (want.type == Common::EVENT_CUSTOM_ENGINE_ACTION_START) {
			EXPECT_EQ(got.event.customType, want.customType);
		}
		std::vector<std::string> inputs;
		for (const Common::String &input : got.getDefaultInputMapping())
			inputs.push_back(input.c_str());
		EXPECT_EQ(inputs, want.inputs);
	}
	freeKeymaps(keymaps);
}

// Counts the actions whose id equals kStandardActionHotspots. Each comparison adds 0 or 1.
size_t hotspotActions(const Common::Keymap &keymap) {
	size_t n = 0;
	for (const Common::Action *action : keymap.getActions())
		n += action->id == Common::kStandardActionHotspots;
	return n;
}

struct HotspotCase {
	const char *name;
	const char *gameId;
	const char *hotspots; // null: not set (enabled)
	// Hotspot actions expected in the first keymap: 1 when enabled, 0 when disabled.
	size_t expected;
};

class MetaEngineHotspotAction : public MetaEngineTest, public ::testing::WithParamInterface<HotspotCase> {};

TEST_P(MetaEngineHotspotAction, IsInTheFirstKeymapOnceWhenEnabled) {
	const HotspotCase &c = GetParam();
	ConfMan.set("gameid", c.gameId, VelmoraTest::kTarget);
	// A null value leaves the key unset, which covers the enabled-by-default case.
	if (c.hotspots)
		ConfMan.set("hotspots", c.hotspots, VelmoraTest::kTarget);
	Common::KeymapArray keymaps = meta.initKeymaps(VelmoraTest::kTarget);
	ASSERT_FALSE(keymaps.empty());
	EXPECT_EQ(hotspotActions(*keymaps[0]), c.expected);
	// strcmp is non-zero for any id other than "dashwick", and such targets expect the
	// "engine-default" keymap first.
	EXPECT_STREQ(keymaps[0]->getId().c_str(), strcmp(c.gameId, "dashwick") ? "engine-default" : "dashwick");
	freeKeymaps(keymaps);
}

INSTANTIATE_TEST_SUITE_P(Cases, MetaEngineHotspotAction,
                         ::testing::Values(HotspotCase{"DashwickEnabled", "dashwick", nullptr, 1},
                                           HotspotCase{"DashwickDisabled", "dashwick", "false", 0},
                                           HotspotCase{"GrumletsEnabled", "grumlets", "true", 1},
                                           HotspotCase{"GrumletsDisabled", "grumlets", "false", 0}),
                         [](const ::testing::TestParamInfo<HotspotCase> &info) {
	                         return std::string(info.param.name);
                         });

// --- Save thumbnails -------------------------------------------------------------------

bool sameSurface(const Graphics::Surface &a, const Graphics::Surface &b) {
	// Different sizes or any empty surface count as different, so two empty surfaces never match.
	// Rows are compared through getBasePtr for w times bytesPerPixel bytes, so padding beyond each
	// row is ignored. b is read with a's pixel format.
	if (a.w != b.w || a.h != b.h || a.empty() || b.empty())
		return false;
	for (int y = 0; y < a.h; y++)
		if (memcmp(a.getBasePtr(0, y), b.getBasePtr(0, y), (size_t)a.w * a.format.bytesPerPixel) != 0)
			return false;
	return true;
}

/** A thumbnail of the screen as it is now. */
struct ScreenThumbnail {
	// The capture happens at construction, so the object holds the screen as it was where it is
	// declared. The destructor frees it.
	ScreenThumbnail() { EXPECT_TRUE(Graphics::createThumbnail(surface)); }
	~ScreenThumbnail() { surface.free(); }
	Graphics::Surface surface;
};

TEST_F(MetaEngineTest, ThumbnailWithoutARunningGameIsTheScreens) {
	// With no engine running, getSavegameThumbnail must fall back to capturing the current screen.
	ASSERT_EQ(g_engine, nullptr);
	ScreenThumbnail screen;
	Graphics::Surface thumb;
	meta.getSavegameThumbnail(thumb);
	EXPECT_TRUE(sameSurface(thumb, screen.surface));
	thumb.free();
}

TEST_F(MetaEngineTest, FirstGameSavesShowTheKeptThumbnail) {
	ASSERT_EQ(create(VelmoraTest::fullGame()).getCode(), Common::kNoError);
	VelmoraEngine *engine = dynamic_cast<VelmoraEngine *>(built);
	ASSERT_NE(engine, nullptr);

	// Nothing kept yet: the screen.
	{
		// Before captureLastGameplayThumbnail has been called, the screen is what the save shows.
		ScreenThumbnail screen;
		Graphics::Surface thumb;
		meta.getSavegameThumbnail(thumb);
		EXPECT_TRUE(sameSurface(thumb, screen.surface));
		thumb.free();
	}

	// Taken just before the engine keeps its thumbnail, so both hold the same screen. drawScreen
	// then changes the screen, and the save must still show the kept picture.
	ScreenThumbnail game;
	engine->captureLastGameplayThumbnail();
	VelmoraTest::drawScreen(*system, 5); // the options menu, say
	Graphics::Surface thumb;
	meta.getSavegameThumbnail(thumb);
	EXPECT_TRUE(sameSurface(thumb, game.surface));
	thumb.free();
}

TEST_F(MetaEngineTest, SecondGameWithoutARoomFallsBackToTheScreen) {
	// A freshly created dashwick engine has entered no room, so its save thumbnail is the current
	// screen.
	ASSERT_EQ(create(VelmoraTest::makeDescription("dashwick", Common::UNK_LANG, Common::kPlatformWindows, 0))
	              .getCode(),
	          Common::kNoError);
	ScreenThumbnail screen;
	Graphics::Surface thumb;
	meta.getSavegameThumbnail(thumb);
	EXPECT_TRUE(sameSurface(thumb, screen.surface));
	thumb.free();
}

} // namespace
