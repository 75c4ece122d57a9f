// The first game's engine object: its description queries, the mapping of
// the host's sound and subtitle settings to the game's own scales and back,
// the console's solve request and the kept gameplay thumbnail.

#include "engine_fixture.h"
#include "text_fixtures.h"

#include "rooms/gameplay_loop.h"
#include "rooms/hotspot_table.h"

#include "common/archive.h"
#include "common/file.h"
#include "common/fs.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace Velmora;
using VelmoraTest::HostFixture;

// --- Scale mappings -------------------------------------------------------------

struct ScaleCase {
	// The host's stored setting, which may lie outside the host's range, as the negative and 1000
	// cases do.
	int config;
	// The byte the game state should hold, never above 200 in these cases.
	uint8 game;
};

// Host volumes run to 256 and game volumes to 200. Every expected value matches config*200/256
// rounded to nearest: 1 gives 0.78 and expects 1, and 255 gives 199.2 and expects 199. Values
// above 256 clamp to 200 and negatives to 0.
TEST(VelmoraSettingsScale, VolumesFromTheHost) {
	const ScaleCase cases[] = {{0, 0}, {1, 1}, {128, 100}, {255, 199}, {256, 200}, {1000, 200}, {-5, 0}};
	for (const ScaleCase &c : cases) {
		EXPECT_EQ(gameVolumeFromConfig(c.config), c.game) << "config " << c.config;
	}
}

// Text speed has a host top of 255 rather than 256, so the breakpoints shift by one: 127*200/255
// is 99.6 and expects 100, 254 gives 199.2 and expects 199, and 255 is the first value to reach
// 200.
TEST(VelmoraSettingsScale, TextSpeedFromTheHost) {
	const ScaleCase cases[] = {{0, 0}, {1, 1}, {127, 100}, {254, 199}, {255, 200}, {1000, 200}, {-1, 0}};
	for (const ScaleCase &c : cases) {
		EXPECT_EQ(gameTextSpeedFromConfig(c.config), c.game) << "config " << c.config;
	}
}

// The reverse mapping scales back and clamps: 199*256/200 is 254.7 and expects 255. The
// out-of-range game byte 255 gives the host maximum 256, just as 200 does, and text speed tops out
// at 255.
TEST(VelmoraSettingsScale, GameValuesToTheHost) {
	EXPECT_EQ(configVolumeFromGame(199), 255);
	EXPECT_EQ(configVolumeFromGame(200), 256);
	EXPECT_EQ(configVolumeFromGame(100), 128);
	EXPECT_EQ(configVolumeFromGame(255), 256);
	EXPECT_EQ(configTextSpeedFromGame(200), 255);
	EXPECT_EQ(configTextSpeedFromGame(0), 0);
}

// Each game byte 0..200 goes to the host and back in both scales, so the host-to-game rounding
// must exactly undo the game-to-host rounding.
TEST(VelmoraSettingsScale, EveryGameByteSurvivesARoundTrip) {
	for (int b = 0; b <= 200; b++) {
		EXPECT_EQ(gameVolumeFromConfig(configVolumeFromGame((uint8)b)), b);
		EXPECT_EQ(gameTextSpeedFromConfig(configTextSpeedFromGame((uint8)b)), b);
	}
}

// --- Settings through the engine ----------------------------------------------------

struct SubtitleCase {
	const char *name;
	// A factory, so the description is built only after the keys have been set.
	ADGameDescription (*desc)();
	const char *speechMute; // null: key absent
	const char *subtitles;  // null: key absent
	// 0 is speech only, 1 is speech with subtitles and 2 is subtitles without speech, as the case
	// names below show.
	uint8 expectedMode;
	const char *expectedSubtitlesKey; // null: key stays absent
};

class VelmoraSubtitleSettings : public HostFixture, public ::testing::WithParamInterface<SubtitleCase> {};

TEST_P(VelmoraSubtitleSettings, GiveTheModeAndCorrectTheConfiguration) {
	const SubtitleCase &c = GetParam();
	// Keys are set only when given, so a null case checks the defaults with the key missing. They
	// have to be in place before the engine is built and synced.
	if (c.speechMute)
		ConfMan.set("speech_mute", c.speechMute);
	if (c.subtitles)
		ConfMan.set("subtitles", c.subtitles);
	VelmoraEngine &e = makeEngine(c.desc());
	e.syncSoundSettings();
	EXPECT_EQ(e.gameplayState().speechTextMode, c.expectedMode);
	// Any nonzero mode counts as subtitles on.
	EXPECT_EQ(e.subtitlesEnabled(), c.expectedMode != 0);
	// In the muted-speech case the engine rewrites subtitles to true. For the speechless demo it
	// keeps the stored false although it reports mode 2, and with no keys given it writes none.
	if (c.expectedSubtitlesKey) {
		EXPECT_STREQ(ConfMan.get("subtitles").c_str(), c.expectedSubtitlesKey);
	}
	else
		EXPECT_FALSE(ConfMan.hasKey("subtitles"));
}

// The lambda turns each case's name field into the test name, so names must be unique and usable
// as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, VelmoraSubtitleSettings,
    ::testing::Values(
        SubtitleCase{"SpeechAndSubtitlesByDefault", VelmoraTest::fullGame, nullptr, nullptr, 1, nullptr},
        SubtitleCase{"SpeechOnly", VelmoraTest::fullGame, "false", "false", 0, "false"},
        SubtitleCase{"MutedSpeechForcesSubtitles", VelmoraTest::fullGame, "true", "false", 2, "true"},
        SubtitleCase{"SpanishDemoHasSpeech", VelmoraTest::spanishDemo, "false", "false", 0, "false"},
        SubtitleCase{"DemoWithoutSpeechIgnoresTheKeys", VelmoraTest::italianDemo, "false", "false", 2, "false"}),
    [](const ::testing::TestParamInfo<SubtitleCase> &info) { return std::string(info.param.name); });

// Traced: music 255 becomes 199 and sfx 128 becomes 100, as in the scale tests; speech 300 clamps
// to 200, and talkspeed 0 stays 0. Each mute key turns into the opposite enabled flag.
TEST_F(HostFixture, VolumesAndMutesReachTheGameState) {
	ConfMan.setInt("music_volume", 255);
	ConfMan.setInt("sfx_volume", 128);
	ConfMan.setInt("speech_volume", 300);
	ConfMan.setInt("talkspeed", 0);
	ConfMan.setBool("music_mute", true);
	ConfMan.setBool("sfx_mute", false);
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	e.syncSoundSettings();
	const GameplayState &s = e.gameplayState();
	EXPECT_EQ(s.musicVolume, 199);
	EXPECT_EQ(s.sfxVolume, 100);
	EXPECT_EQ(s.speechVolume, 200);
	EXPECT_EQ(s.textSpeed, 0);
	EXPECT_FALSE(s.musicEnabled);
	EXPECT_TRUE(s.sfxEnabled);
}

TEST_F(HostFixture, GameStateWritesTheHostKeysAndReadsThemBack) {
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	// A reference into the engine's own state, so the checks after the sync see whatever the sync
	// left there.
	GameplayState &s = e.gameplayState();
	s.musicEnabled = false;
	s.sfxEnabled = true;
	s.musicVolume = 199;
	s.sfxVolume = 200;
	s.speechVolume = 100;
	s.textSpeed = 37;
	// Mode 2 must write both subtitles and speech_mute as true, the reverse of the muted subtitle
	// case above.
	s.speechTextMode = 2;
	e.syncSoundSettingsFromGameState();

	EXPECT_TRUE(ConfMan.getBool("music_mute"));
	EXPECT_FALSE(ConfMan.getBool("sfx_mute"));
	// Game bytes 199 and 200 map to the host's 255 and 256, and 100 maps to 128, as in the scale
	// tests.
	EXPECT_EQ(ConfMan.getInt("music_volume"), 255);
	EXPECT_EQ(ConfMan.getInt("sfx_volume"), 256);
	EXPECT_EQ(ConfMan.getInt("speech_volume"), 128);
	EXPECT_TRUE(ConfMan.getBool("subtitles"));
	EXPECT_TRUE(ConfMan.getBool("speech_mute"));
	// Read back at once: the same bytes.
	EXPECT_EQ(s.musicVolume, 199);
	EXPECT_EQ(s.sfxVolume, 200);
	EXPECT_EQ(s.speechVolume, 100);
	// Text speed 37 also comes back unchanged, since every game byte survives the round trip.
	EXPECT_EQ(s.textSpeed, 37);
	EXPECT_EQ(s.speechTextMode, 2);
}

// --- Description queries --------------------------------------------------------------

struct DescriptionCase {
	const char *name;
	// Held by value, so makeDescription calls in the case list fill it directly.
	ADGameDescription desc;
	bool demo;
	bool firstEdition;
	bool speech;
};

class VelmoraDescriptionQueries : public HostFixture, public ::testing::WithParamInterface<DescriptionCase> {};

// Every query answers from the description alone, and language and platform pass through
// unchanged.
TEST_P(VelmoraDescriptionQueries, AnswerFromTheDescription) {
	const DescriptionCase &c = GetParam();
	VelmoraEngine &e = makeEngine(c.desc);
	EXPECT_EQ(e.isDemo(), c.demo);
	EXPECT_EQ(e.isFirstEdition(), c.firstEdition);
	EXPECT_EQ(e.hasSpeechData(), c.speech);
	EXPECT_EQ(e.getLanguage(), c.desc.language);
	EXPECT_EQ(e.getPlatform(), c.desc.platform);
}

// The edition matches only the exact extra string "1st edition", so a capital E or no extra string
// gives false. The demo flag comes from ADGF_DEMO. Of the demos, only the Spanish Windows one
// reports speech data; the Spanish DOS and Italian demos do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, VelmoraDescriptionQueries,
    ::testing::Values(
        DescriptionCase{"FullGame", VelmoraTest::fullGame(), false, false, true},
        DescriptionCase{"FirstEdition",
                        VelmoraTest::makeDescription("grumlets", Common::ES_ESP, Common::kPlatformWindows, 0,
                                                     "1st edition"),
                        false, true, true},
        DescriptionCase{"EditionComparedExactly",
                        VelmoraTest::makeDescription("grumlets", Common::ES_ESP, Common::kPlatformWindows, 0,
                                                     "1st Edition"),
                        false, false, true},
        DescriptionCase{"NoExtraString",
                        VelmoraTest::makeDescription("grumlets", Common::ES_ESP, Common::kPlatformWindows, 0, nullptr),
                        false, false, true},
        DescriptionCase{"SpanishWindowsDemo", VelmoraTest::spanishDemo(), true, false, true},
        DescriptionCase{"SpanishDosDemo",
                        VelmoraTest::makeDescription("grumlets", Common::ES_ESP, Common::kPlatformDOS, ADGF_DEMO),
                        true, false, false},
        DescriptionCase{"ItalianDemo", VelmoraTest::italianDemo(), true, false, false}),
    [](const ::testing::TestParamInfo<DescriptionCase> &info) { return std::string(info.param.name); });

// Beside the four supported features, changing options at runtime and hiding the cursor for
// hotspots are both off.
TEST_F(HostFixture, EngineFeaturesAreTheFourRuntimeOnes) {
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	EXPECT_TRUE(e.hasFeature(Engine::kSupportsSubtitleOptions));
	EXPECT_TRUE(e.hasFeature(Engine::kSupportsReturnToLauncher));
	EXPECT_TRUE(e.hasFeature(Engine::kSupportsLoadingDuringRuntime));
	EXPECT_TRUE(e.hasFeature(Engine::kSupportsSavingDuringRuntime));
	EXPECT_FALSE(e.hasFeature(Engine::kSupportsChangingOptionsDuringRuntime));
	EXPECT_FALSE(e.hideCursorForHotspots());
}

// restored_content is flipped after construction, yet the engine still reports true, so these
// options are read once, when the engine is built.
TEST_F(HostFixture, LauncherOptionsAreReadAtConstruction) {
	ConfMan.setBool("restored_content", true);
	ConfMan.setBool("positional_audio", false);
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	ConfMan.setBool("restored_content", false);
	EXPECT_TRUE(e.restoredContentEnabled());
	EXPECT_FALSE(e.positionalAudioEnabled());
}

// --- Flow requests and thumbnails ---------------------------------------------------------

TEST_F(HostFixture, SolveRequestIsConsumedOnceByItsOwnScene) {
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	// Scene 3060 leaves the request for scene 6090 pending. Its own scene consumes it once, and
	// after that it is cleared.
	e.setDebugSolveSceneNumber(6090);
	EXPECT_FALSE(e.consumeDebugSceneSolveRequest(3060));
	EXPECT_EQ(e.debugSolveSceneNumber(), 6090);
	EXPECT_TRUE(e.consumeDebugSceneSolveRequest(6090));
	EXPECT_FALSE(e.consumeDebugSceneSolveRequest(6090));
}

// Surfaces match only when their sizes and bytes per pixel are equal. An empty surface never
// matches, so two failed captures cannot pass as equal.
bool sameSurface(const Graphics::Surface &a, const Graphics::Surface &b) {
	if (a.w != b.w || a.h != b.h || a.format.bytesPerPixel != b.format.bytesPerPixel || a.empty() || b.empty())
		return false;
	for (int y = 0; y < a.h; y++) {
		// Compares row by row through getBasePtr, so differing pitch padding is ignored; each row
		// compares w times bytes per pixel.
		if (memcmp(a.getBasePtr(0, y), b.getBasePtr(0, y), (size_t)a.w * a.format.bytesPerPixel) != 0)
			return false;
	}
	return true;
}

// --- Hotspot overlay hooks ---------------------------------------------------------

/** An engine whose overlay only records what the hotspot hook hands it. */
class HotspotProbeEngine : public VelmoraEngine {
public:
	using VelmoraEngine::VelmoraEngine;
	// Replaces drawing with a record of how many positions the hook supplies, one entry per call.
	void drawHotspots() override {
		Common::Array<Graphics::HotspotInfo> positions;
		getHotspotPositions(positions);
		counts.push_back(positions.size());
	}
	std::vector<size_t> counts;
};

/** A room with one named hotspot over its whole picture. */
class OneHotspotRoom : public GameplayLoopDelegate {
public:
	OneHotspotRoom() {
		Common::Array<uint8> mask(512, 0);
		mask[256 + 7] = 3; // colour 7 is item 3
		// Metadata is zero-filled at the table's required size and there are no names, yet load
		// must still succeed for the room to be usable.
		Common::Array<uint8> metadata(SceneHotspotTable::kMetadataEnd, 0);
		Common::Array<uint8> names;
		EXPECT_TRUE(table.load(mask, metadata, names));
		table.setItemName(3, "door");
		// Every pixel of the 1024x480 palette picture is colour 7, so the hotspot of item 3 covers
		// the whole picture.
		surface.create(1024, 480, Graphics::PixelFormat::createFormatCLUT8());
		memset(surface.getPixels(), 7, 1024 * 480);
	}
	~OneHotspotRoom() override { surface.free(); }
	const SceneHotspotTable &hotspots() const override { return table; }
	const Graphics::Surface &savedFramebuffer() const override { return surface; }
	uint16 viewportXOffset() const override { return 0; }
	void advanceGameplayLoop(uint32) override {}
	void drawGameplayFrame() override {}
	void presentGameplayFrame(const SceneHoverCaption &, const GameplayPanelState &) override {}
	// Tests set exiting to make the gameplay loop report that it is leaving.
	bool shouldExitGameplayLoop() const override { return exiting; }

	SceneHotspotTable table;
	Graphics::Surface surface;
	bool exiting = false;
};

TEST_F(HostFixture, HotspotOverlayShowsNothingOfARoomThatIsLeaving) {
	desc = VelmoraTest::fullGame();
	// Built directly rather than through makeEngine so that the probe subclass is used. desc is
	// the fixture's member, so the pointer passed stays valid for the whole test.
	HotspotProbeEngine e(system, &desc);
	OneHotspotRoom room;

	// With the overlay off, the hook is not called at all, so counts stay empty.
	e.drawSceneHotspots(&room);
	EXPECT_TRUE(e.counts.empty()) << "the overlay is off";

	e.showHotspots(true);
	e.drawSceneHotspots(&room);
	// The second draw runs while the room is exiting: the hook is still called but must receive no
	// positions.
	room.exiting = true;
	e.drawSceneHotspots(&room);
	ASSERT_EQ(e.counts.size(), 2u);
	EXPECT_GT(e.counts[0], 0u) << "a running room shows its hotspot";
	EXPECT_EQ(e.counts[1], 0u) << "a room whose loop is exiting shows none";

	// Outside drawSceneHotspots no room is asked.
	Common::Array<Graphics::HotspotInfo> positions;
	// Called after the draws and with no room, so positions may come only from the room passed to
	// drawSceneHotspots.
	e.getHotspotPositions(positions);
	EXPECT_TRUE(positions.empty());
}

TEST_F(HostFixture, KeptThumbnailShowsTheGameAsItWasWhenTaken) {
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	Graphics::Surface out;
	// Nothing is kept before a capture, so the copy fails.
	EXPECT_FALSE(e.copyLastGameplayThumbnail(out));

	Graphics::Surface before;
	ASSERT_TRUE(Graphics::createThumbnail(before));
	// before comes from the same screen the capture sees, and then the screen is redrawn. The
	// ASSERT checks that the redraw changed the picture; otherwise the final comparison would
	// prove nothing.
	e.captureLastGameplayThumbnail();
	VelmoraTest::drawScreen(*system, 3);
	Graphics::Surface after;
	ASSERT_TRUE(Graphics::createThumbnail(after));
	ASSERT_FALSE(sameSurface(before, after));

	ASSERT_TRUE(e.copyLastGameplayThumbnail(out));
	// The kept copy matches the screen at capture time, not the redrawn one. The three surfaces
	// are freed by hand.
	EXPECT_TRUE(sameSurface(out, before));
	before.free();
	after.free();
	out.free();
}

TEST_F(HostFixture, SubtitleLanguageCycleWithoutCatalogueChangesNothing) {
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	// A copy of the game strings, compared byte for byte afterwards to show that the cycle left
	// them untouched.
	const VelmoraGameStrings before = e.gameStrings();
	EXPECT_STREQ(e.nextSubtitleLanguageName().c_str(), "Espa\xA4ol");
	// With no catalogue loaded, the cycle writes no language key.
	e.cycleSubtitleLanguage();
	EXPECT_FALSE(ConfMan.hasKey("language"));
	EXPECT_EQ(memcmp(&before, &e.gameStrings(), sizeof(before)), 0);
}

TEST_F(HostFixture, SubtitleLanguageIsKeptUnderItsOwnKey) {
	VelmoraFixtures::GameFolder folder;
	// velmora.dat ties its one language to the stage file through that file's MD5, so the
	// translation loads only against this RESOURCE.003.
	const VelmoraFixtures::Bytes stage = TextFixtures::StageTextFileBuilder().stage(107, {}, {"a"}, {"b"}).build();
	folder.write("RESOURCE.003", stage);
	folder.write("velmora.dat",
	             TextFixtures::buildVelmoraDat({{"grumlets-fr", "Fran\xC3\xA7" "ais", {{"stage107-large.500", "Salut"}}}},
	                                           TextFixtures::buildImageIndex(TextFixtures::md5Hex(stage), {})));
	// The host language is set beforehand so the test can show that the cycle never writes it.
	ConfMan.set("language", "en");
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	ASSERT_TRUE(e.textTranslation().load("velmora.dat", "RESOURCE.003"));
	ASSERT_EQ(e.textTranslation().languages().size(), 1u);
	// The first cycle moves from the game's own text to the only catalogue language and stores its
	// code. The second wraps back and leaves an empty value.
	e.cycleSubtitleLanguage();
	EXPECT_EQ(ConfMan.get(kSubtitleLanguageKey), e.textTranslation().languages()[0].code);
	e.cycleSubtitleLanguage();
	EXPECT_EQ(ConfMan.get(kSubtitleLanguageKey), "") << "back to the game's own text";
	EXPECT_EQ(ConfMan.get("language"), "en") << "the target's game language is left alone";
}

// --- Search path ---------------------------------------------------------------------

struct SearchPathCase {
	const char *name;
	ADGameDescription (*desc)();
	/** File (relative to the folder holding the game folder) and whether the game finds it. */
	std::vector<std::pair<std::string, bool>> files;
};

class VelmoraSearchPath : public HostFixture, public ::testing::WithParamInterface<SearchPathCase> {
protected:
	// Clears the search paths added by initializePath before the base teardown, so they do not
	// reach later tests.
	void TearDown() override {
		SearchMan.clear();
		HostFixture::TearDown();
	}
};

TEST_P(VelmoraSearchPath, DemoAlsoLooksInGrumletsFoldersNextToTheGame) {
	const SearchPathCase &c = GetParam();
	TestSupport::TempDir disc;
	// Files are written relative to the disc root, and only the game subfolder is handed to
	// initializePath. The other files are found only if the engine adds their folders.
	disc.write("game/OWN.DAT", "x");
	for (const auto &[file, found] : c.files)
		disc.write(file, "x");
	VelmoraEngine &e = makeEngine(c.desc());
	e.initializePath(Common::FSNode(Common::Path((disc.path() / "game").string())));

	EXPECT_TRUE(Common::File::exists("OWN.DAT"));
	for (const auto &[file, found] : c.files) {
		// Looks each file up by the base name after its last slash.
		const std::string name = file.substr(file.rfind('/') + 1);
		EXPECT_EQ(Common::File::exists(Common::Path(name.c_str())), found) << file;
	}
}

// The full game sees no folders outside its own. The Windows demo finds the grumlets folders at
// the three listed places, in either letter case, but not the one under deep/er. The
// other-platform demo finds only the top-level one.
INSTANTIATE_TEST_SUITE_P(
    Cases, VelmoraSearchPath,
    ::testing::Values(SearchPathCase{"FullGameKeepsToItsFolder",
                                     VelmoraTest::fullGame,
                                     {{"GRUMLETS/A.DAT", false}, {"cd/GRUMLETS/B.DAT", false}}},
                      SearchPathCase{"WindowsDemo",
                                     VelmoraTest::spanishDemo,
                                     {{"grumlets/A.DAT", true},
                                      {"cd/GRUMLETS/B.DAT", true},
                                      {"dos/CD/es/GRUMLETS/C.DAT", true},
                                      {"deep/er/GRUMLETS/D.DAT", false}}},
                      SearchPathCase{"OtherPlatformDemo",
                                     VelmoraTest::italianDemo,
                                     {{"GRUMLETS/A.DAT", true}, {"dos/CD/it/GRUMLETS/C.DAT", false}}}),
    [](const ::testing::TestParamInfo<SearchPathCase> &info) { return std::string(info.param.name); });

} // namespace
