/*
 * Runs the whole engine on the headless backend to check start-up failures, the main loop, edge
 * panning, saving and loading, thumbnails, room changes, settings, the debug console and exit
 * double-clicks. The fixture's play boots a room for a given number of frames, with an optional
 * input script and game type, and leaves engine and system to inspect. folder holds the fake game
 * data, which tests overwrite before playing. ExitRoom and ExitEngine replace room 4030 with a
 * scene that has a single exit hotspot, so the double-click test can see the walk cut short.
 */
#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "backend/headless/script.h"
#include "audio/mixer.h"
#include "common/config-manager.h"
#include "common/memstream.h"
#include "graphics/managed_surface.h"
#include "graphics/surface.h"

#include "dashwick/console.h"
#include "dashwick/dashwick.h"
#include "dashwick/rooms/room_scene.h"
#include "dashwick/scene.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_engine_fixture.h"
#include "dashwick_fixtures.h"
#include "support/tempdir.h"
#include "support/warning_capture.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

TEST_F(DashwickEngineTest, StartUpFailuresEndTheRun) {
	const struct {
		const char *what;
		const char *removed; // null: nothing
		uint16 room;
		Common::ErrorCode code;
		const char *message;
	} cases[] = {
	    {"catalogue", "velmora.dat", 4030, Common::kReadingFailed,
	     "Cannot load Dashwick text. Please use the matching velmora.dat file."},
	    {"shack archive", nullptr, 5030, Common::kReadingFailed, "Cannot load the Dashwick resources"},
	    {"room archive", "RESOURCE.D03", 4030, Common::kReadingFailed, "Cannot load the Dashwick resources"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// TearDown then SetUp gives each case a fresh folder and engine, so a removed file does
		// not carry into the next case.
		TearDown();
		SetUp();
		if (c.removed)
			folder.remove(c.removed);
		const Common::Error result = play(c.room, 3);
		EXPECT_EQ(result.getCode(), c.code);
		EXPECT_EQ(std::string(result.getMessage().c_str()), c.message);
	}
}

TEST_F(DashwickEngineTest, TheLoopDrawsTheRoomUntilTheHostQuits) {
	ASSERT_EQ(play(4030, 5).getCode(), Common::kNoError);
	EXPECT_EQ(system->getFrameCount(), 5u);
	const Graphics::Surface &frame = system->getPresentedFrame();
	ASSERT_EQ(frame.w, 1024);
	ASSERT_EQ(frame.h, 768);
	DashwickSaveState shown;
	engine->scene()->captureState(shown);
	EXPECT_EQ(shown.cameraX, 0) << "the mechanism room never scrolls";
	// Screen row 84 is the first room row and shows the room pixel under the camera; row 83, above
	// the view, stays black.
	EXPECT_EQ(*(const uint16 *)frame.getBasePtr(0, 84), DashwickFixtures::roomPixel(shown.cameraX, shown.cameraY));
	EXPECT_EQ(*(const uint16 *)frame.getBasePtr(0, 83), 0);
}

TEST_F(DashwickEngineTest, TheMousePansAtTheViewEdges) {
	// The hall: its upper floor, entered at x 873, scrolls both ways.
	folder.write("RESOURCE.D06", floorRoom(1760, 1200));
	folder.write("RESOURCE.003", DashwickFixtures::stageTexts({403, 405, 406}));
	// A pan happens only at x 23 or less or at x 1000 or more, and only on rows 84 to 683. Room
	// 4060's camera starts centred on x 873, at 361.
	const struct {
		uint16 room; // 4060 starts in its middle; 4030 never scrolls
		int x, y;
		int pan;
	} cases[] = {
	    {4060, 23, 300, -1}, {4060, 24, 300, 0}, {4060, 23, 84, -1},   {4060, 23, 83, 0},
	    {4060, 23, 683, -1}, {4060, 23, 684, 0}, {4060, 999, 300, 0},  {4060, 1000, 300, 1},
	    {4060, 1023, 683, 1}, {4030, 23, 300, 0}, {4030, 1023, 300, 0},
	};
	for (const auto &c : cases) {
		ASSERT_EQ(play(c.room, 10, mouseAt(c.x, c.y)).getCode(), Common::kNoError);
		const int start = c.room == 4060 ? 873 - 512 : 0;
		const int moved = engine->scene()->cameraX() - start;
		// Only the direction of the camera's move after 10 frames is compared.
		EXPECT_EQ(moved > 0 ? 1 : moved < 0 ? -1 : 0, c.pan) << c.room << " " << c.x << "," << c.y << " moved " << moved;
	}
}

TEST_F(DashwickEngineTest, SavesRefusedWhileWalkingAndRoundTripOtherwise) {
	// A click on the floor: the hero walks from (934, 563) to the click's room point.
	ASSERT_EQ(play(4030, 4, mouseAt(476, 300, Common::EVENT_LBUTTONDOWN)).getCode(), Common::kNoError);
	Common::MemoryWriteStreamDynamic refused(Common::DisposeAfterUse::YES);
	// Four frames in, the hero is still walking, so the save fails and writes nothing.
	EXPECT_EQ(engine->saveGameStream(&refused).getCode(), Common::kWritingFailed);
	EXPECT_EQ(refused.size(), 0u);

	// 600 frames give the walk time to end.
	ASSERT_EQ(play(4030, 600, mouseAt(476, 300, Common::EVENT_LBUTTONDOWN)).getCode(), Common::kNoError);
	Common::MemoryWriteStreamDynamic saved(Common::DisposeAfterUse::YES);
	ASSERT_FALSE(engine->scene()->busy());
	ASSERT_TRUE(engine->scene()->canSave());
	ASSERT_EQ(engine->saveGameStream(&saved).getCode(), Common::kNoError);
	// The stream holds exactly one state of the current version.
	EXPECT_EQ(saved.size(), DashwickSaveState::fileSize(DashwickSaveState::kVersion));
	DashwickSaveState walked;
	engine->scene()->captureState(walked);
	EXPECT_NE(walked.position[0], 934);
	const uint32 playTime = engine->getTotalPlayTime();
	std::vector<byte> bytes(saved.getData(), saved.getData() + saved.size());

	// Another game type refuses the save and keeps its own room.
	ASSERT_EQ(play(4030, 1, InputScript(), kDashwickMuseumDemo).getCode(), Common::kNoError);
	Common::MemoryReadStream other(bytes.data(), (uint32)bytes.size());
	const Common::Error refusal = engine->loadGameStream(&other);
	EXPECT_EQ(refusal.getCode(), Common::kReadingFailed);
	EXPECT_EQ(std::string(refusal.getMessage().c_str()), "Invalid or unsupported Dashwick save");

	ASSERT_EQ(play(4050, 1).getCode(), Common::kNoError);
	Common::MemoryReadStream stream(bytes.data(), (uint32)bytes.size());
	// Loading from room 4050 switches to the saved room 4030 and restores play time, position and
	// camera.
	ASSERT_EQ(engine->loadGameStream(&stream).getCode(), Common::kNoError);
	EXPECT_EQ(engine->state().room, 4030);
	EXPECT_EQ(engine->getTotalPlayTime(), playTime);
	DashwickSaveState loaded;
	engine->scene()->captureState(loaded);
	EXPECT_EQ(loaded.position[0], walked.position[0]);
	EXPECT_EQ(loaded.position[1], walked.position[1]);
	EXPECT_EQ(loaded.cameraX, walked.cameraX);

	// A damaged save changes nothing.
	bytes[0] ^= 0xFF;
	Common::MemoryReadStream damaged(bytes.data(), (uint32)bytes.size());
	ASSERT_EQ(play(4050, 1).getCode(), Common::kNoError);
	EXPECT_EQ(engine->loadGameStream(&damaged).getCode(), Common::kReadingFailed);
	EXPECT_EQ(engine->state().room, 4050);
}

TEST_F(DashwickEngineTest, ThumbnailsSampleTheRoomView) {
	ASSERT_EQ(play(4050, 1).getCode(), Common::kNoError);
	engine->scene()->setCameraX(40);
	Graphics::Surface thumb;
	ASSERT_TRUE(engine->copySaveThumbnail(thumb));
	EXPECT_EQ(thumb.w, 160);
	EXPECT_EQ(thumb.h, 100);
	const Graphics::ManagedSurface &screen = engine->scene()->screen();
	// The 160 x 100 thumbnail samples the 1024 x 600 view every 6.4 pixels across and 6 rows down
	// from row 84. So (159, 99) reads screen (1017, 678): 159 * 6.4 = 1017.6, cut to 1017, and 84
	// + 99 * 6 = 678.
	const struct {
		int x, y, screenX, screenY;
	} cases[] = {{0, 0, 0, 84}, {1, 1, 6, 90}, {159, 99, 1017, 678}};
	for (const auto &c : cases)
		EXPECT_EQ(*(const uint16 *)thumb.getBasePtr(c.x, c.y), *(const uint16 *)screen.getBasePtr(c.screenX, c.screenY));
	thumb.free();
}

TEST_F(DashwickEngineTest, RoomChangesCarryTheStateAndPlayTheDoor) {
	ASSERT_EQ(play(4030, 1).getCode(), Common::kNoError);
	DashwickScene *old = engine->scene();
	old->nextRoom = 4050;
	old->entryPosition = Common::Point(700, 500);
	old->entryFacing = 5;
	old->exitSound = 1;
	// changeScene builds room 4050 from the old scene's next room, entry point and facing. The
	// state keeps camera 0, but the new scene centres on x 700, at 188. The door sound stays
	// pending, and while it does saving is refused.
	ASSERT_EQ(engine->changeScene().getCode(), Common::kNoError);
	EXPECT_EQ(engine->state().room, 4050);
	EXPECT_EQ(engine->state().position[0], 700);
	EXPECT_EQ(engine->state().facing, 5);
	EXPECT_EQ(engine->state().cameraX, 0);
	EXPECT_EQ(engine->scene()->cameraX(), 700 - 512);
	EXPECT_TRUE(engine->exitSoundPending());
	EXPECT_FALSE(engine->canSaveGameStateCurrently());

	// A room without a scene leaves everything as it was.
	engine->scene()->nextRoom = 3999;
	// Room 3999 has no scene, so the change is refused and the engine stays in 4050.
	const Common::Error refused = engine->changeScene();
	EXPECT_EQ(refused.getCode(), Common::kUnsupportedGameidError);
	EXPECT_EQ(engine->state().room, 4050);
}

TEST_F(DashwickEngineTest, SettingsReadTheLargestVolumeAndWriteOnlyChanges) {
	engine = std::make_unique<DashwickEngine>(system, Common::EN_ANY, kDashwickFullGame);
	DashwickMenu::Settings settings = engine->readSettings();
	EXPECT_TRUE(settings.subtitles); // no key: on
	EXPECT_TRUE(settings.antialias);
	// The menu's single volume is the largest of the three keys, 180 here.
	ConfMan.setInt("music_volume", 100);
	ConfMan.setInt("sfx_volume", 180);
	ConfMan.setInt("speech_volume", 120);
	settings = engine->readSettings();
	EXPECT_EQ(settings.volume, 180);

	settings.fastScrolling = false;
	engine->applySettings(settings, false); // the volume is unchanged: the three keys stay
	EXPECT_EQ(ConfMan.getInt("music_volume"), 100);
	EXPECT_FALSE(ConfMan.getBool("dashwick_fast_scrolling"));
	settings.volume = 90;
	// A changed volume writes all three keys.
	engine->applySettings(settings, false);
	for (const char *key : {"music_volume", "sfx_volume", "speech_volume"})
		EXPECT_EQ(ConfMan.getInt(key), 90) << key;

	// The global mute wins over music_mute false, muting music and effects alike.
	ConfMan.setBool("mute", true);
	ConfMan.setBool("music_mute", false);
	engine->syncSoundSettings();
	EXPECT_TRUE(system->getMixer()->isSoundTypeMuted(Audio::Mixer::kMusicSoundType));
	EXPECT_TRUE(system->getMixer()->isSoundTypeMuted(Audio::Mixer::kSFXSoundType));
}

TEST_F(DashwickEngineTest, ConsoleGivesItemsAndUnlocksChapters) {
	ASSERT_EQ(play(4030, 1).getCode(), Common::kNoError); // chapter 2: items 1..19
	GUI::Debugger *console = engine->getDebugger();
	ASSERT_NE(console, nullptr);
	for (uint8 item : {1, 2, 3, 4, 7}) // the chapter's first items, so the console adds every one
		engine->inventory()->remove(item);
	std::string output;
	console->setOutput([&output](const char *text) { output += text; });
	// Cases run in order on one inventory, and items is the inventory after each line. get accepts
	// hex ids but rejects trailing text, negatives, ids past the chapter's 19 and overflowing
	// numbers. An unknown variant name is refused with the list of supported ones.
	const struct {
		const char *line;
		const char *answer; // the start of the output
		std::vector<uint8> items;
	} cases[] = {
	    {"get 0x13", "Added item 19: ", {19}},
	    {"get 19", "Item 19 is already in the inventory.", {19}},
	    {"get 19x", "Invalid item '19x'; valid IDs for chapter 2 are 1..19.", {19}},
	    {"get -3", "Invalid item '-3'", {19}},
	    {"get 20", "Invalid item '20'; valid IDs for chapter 2 are 1..19.", {19}},
	    {"get 99999999999999999999", "Invalid item", {19}},
	    {"get all 2", "Invalid item 'all'", {19}},
	    {"get 5 recorded", "The tape recorder now has", {19, 5}},
	    {"get 7 loud", "Supported item variants", {19, 5}},
	    {"get all", "Added 17 items for chapter 2.", {19, 5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
	    {"get all", "Added 0 items for chapter 2.", {19, 5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
	    {"get 1 2 3", "Usage: get [item id|all]", {19, 5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
	    {"unlock now", "Usage: unlock", {19, 5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
	};
	for (const auto &c : cases) {
		output.clear();
		// executeLine returns true even for refused lines; the answer is checked only as a prefix
		// of the output.
		EXPECT_TRUE(console->executeLine(c.line));
		// get all adds 17 items: the chapter's 19 minus 19 and 5, which earlier cases had already
		// added.
		EXPECT_EQ(output.rfind(c.answer, 0), 0u) << c.line << ": " << output;
		const Common::Array<uint8> &items = engine->inventory()->items();
		EXPECT_EQ(std::vector<uint8>(items.begin(), items.end()), c.items) << c.line;
	}
	EXPECT_EQ(engine->inventory()->museumStates[6], 3);

	EXPECT_EQ(engine->unlockedChapter(), 2);
	output.clear();
	// Unlocking raises the unlocked chapter from 2 to 6.
	console->executeLine("unlock");
	EXPECT_EQ(engine->unlockedChapter(), 6);
	EXPECT_NE(output.find("All six chapters are unlocked"), std::string::npos);

	ASSERT_EQ(play(4030, 1, InputScript(), kDashwickMuseumDemo).getCode(), Common::kNoError);
	// In the museum demo, unlock only prints a refusal, and the chapter stays 0.
	ConfMan.setInt("dashwick_last_chapter", 0);
	engine->getDebugger()->setOutput([&output](const char *text) { output += text; });
	output.clear();
	engine->getDebugger()->executeLine("unlock");
	EXPECT_EQ(output, "Chapter selection is only available in the full game.\n");
	EXPECT_EQ(engine->unlockedChapter(), 0);
}

// Hotspot 1 of room 4030: a skippable exit (its own cursor, so the exit verb) whose action 350 leaves
// for room 4050 with the door sound.
const DashwickHotspot kExitSpots[] = {
    {},
    {{100, 600}, 3, 350, 350, 1, 1, {150, 150}, 4, 0, 0, 1},
};

// Scene whose only hotspot is kExitSpots[1]. Action 350 sets next room 4050, entry point (700,
// 500) and exit sound 1, then returns 1 to claim the action; every other action returns 0.
class ExitRoom : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;
	const DashwickHotspot *hotspot(uint8 id) const override { return id == 1 ? &kExitSpots[1] : nullptr; }
	int dispatchCustomSceneAction(uint16 action) override {
		if (action != 350)
			return 0;
		nextRoom = 4050;
		entryPosition = Common::Point(700, 500);
		exitSound = 1;
		return 1;
	}
};

/** The engine with room 4030 built as ExitRoom. */
class ExitEngine : public DashwickEngine {
public:
	using DashwickEngine::DashwickEngine;
	DashwickMenu *createMenu() override { return new LeavingMenu(_mixer, strings()); }
	// Only room 4030 becomes an ExitRoom; other rooms use the engine's own scenes.
	DashwickScene *createScene(uint16 room) override {
		if (room != 4030)
			return DashwickEngine::createScene(room);
		DashwickScene *scene = new ExitRoom(audio(), *inventory(), strings(), getGameType());
		return scene;
	}
};

TEST_F(DashwickEngineTest, DoubleClicksSkipTheWalkToAnExit) {
	// Hotspot 1 covers room rows 100..199 of columns 100..199 (region 2).
	RegionMap map(1200, 670, 1);
	map.fill(100, 100, 200, 200, 2);
	RegionTable table;
	table.region(1, 1, 0, 1, 0).region(2, 0, 1);
	folder.write("RESOURCE.D03", DashwickFixtures::roomArchive(map, table, {}, DashwickFixtures::museumRoomChunks(4030)));
	// A walk is skipped only when the second left click comes within 100 ms and close by. 4 and -4
	// pass while 5 and 0 fails, though the first pair is farther apart in a straight line, so the
	// limit is per axis.
	const struct {
		const char *what;
		int dx, dy;
		uint32 gap;
		bool right;
		bool skipped;
	} cases[] = {
	    {"close and quick", 4, -4, 100, false, true},
	    {"five pixels apart", 5, 0, 100, false, false},
	    {"too late", 0, 0, 600, false, false},
	    {"right button", 0, 0, 100, true, false},
	};
	for (const auto &c : cases) {
		freshSystem();
		ConfMan.set("boot_param", "4030");
		// Room point (150, 150) under the camera (176, 36): screen (-26, ...) is off screen, so scroll home first.
		InputScript script;
		Common::Event home(Common::EVENT_CUSTOM_ENGINE_ACTION_START);
		home.customType = kDashwickActionScrollStart;
		script.add(0, home);
		Common::Event first(Common::EVENT_LBUTTONDOWN);
		// Room row 150 under camera y 36 is view row 114, screen row 198.
		first.mouse = Common::Point(150, 150 - 36 + 84);
		script.add(100, first);
		Common::Event second(c.right ? Common::EVENT_RBUTTONDOWN : Common::EVENT_LBUTTONDOWN);
		second.mouse = Common::Point((int16)(first.mouse.x + c.dx), (int16)(first.mouse.y + c.dy));
		script.add(100 + c.gap, second);
		system->setInputScript(script);
		system->setFrameLimit(60); // about a second: far too short for the walk to (100, 600)
		TestSupport::WarningCapture warnings;
		engine = std::make_unique<ExitEngine>(system, Common::EN_ANY, kDashwickFullGame);
		ASSERT_EQ(engine->run().getCode(), Common::kNoError) << c.what;
		// Only the quick, close double-click reaches 4050; the warnings for RESOURCE.S02 cues 58
		// and 59 show that the exit's sounds were requested.
		EXPECT_EQ(engine->state().room, c.skipped ? 4050 : 4030) << c.what;
		if (c.skipped) {
			EXPECT_TRUE(warnings.saw("RESOURCE.S02 cue 58")) << c.what;
			EXPECT_TRUE(warnings.saw("RESOURCE.S02 cue 59")) << c.what;
		}
	}
}

} // namespace
} // namespace Velmora
