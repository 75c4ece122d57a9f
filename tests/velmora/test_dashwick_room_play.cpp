#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include "dashwick/film/sequence.h"
#include "debug_channels.h"
#include "dashwick/rooms/room_scene.h"
#include "dashwick/state/desert_bytes.h"
#include "dashwick/sound/audio.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_fixtures.h"
#include "text_fixtures.h"
#include "support/warning_capture.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using DashwickFixtures::RegionMap;
using DashwickFixtures::RegionTable;

const uint16 kRoom = 4030; // 1200 x 670; action 301 leaves for 4060
const int kWidth = 1200;
const int kHeight = 670;

// Hotspot 1: look says remark 1/2 (action 17), use leaves through exit 301.
// Hotspot 2: look warns (action 21), use runs the room's own action 350.
// Hotspot 3: acts where the hero stands (approach -1); use runs action 15.
const DashwickHotspot kSpots[] = {
    {},
    {{600, 400}, 2, 17, 301, 1, 1, {650, 150}, 4, 0, 0, 1},
    {{300, 450}, 6, 21, 350, 0, 2, {350, 150}, 0, 1, 0, 0},
    {{0, 0}, 0, 19, 15, -1, -1, {0, 0}, 0, 0, 1, 0},
};

/** Chunk 4: six animation frames, frame f one pixel 0xF000 + f at (10 + f, 300); 5-9 foregrounds and a patch. */
std::vector<VelmoraFixtures::Bytes> extraChunks() {
	std::vector<std::vector<DashwickFixtures::AnimationRun>> frames;
	for (uint16 f = 0; f < 6; ++f)
		frames.push_back({{(uint16)(10 + f), 300, {(uint16)(0xF000 + f)}}});
	VelmoraFixtures::Bytes run = {2, 0, 0, 0, 44, 1, 20, 0}; // (0, 300) length 20
	VelmoraFixtures::Bytes patch = {1, 0, 5, 0, 44, 1, 2, 0, 0x34, 0x12, 0x34, 0x12};
	return {DashwickFixtures::animation(frames),
	        {0, 0},
	        {0, 0, 0},
	        {1, 0, 0, 0, 44, 1, 20, 0},
	        {1, 0, 0xA0, 0x04, 44, 1, 20, 0}, // x 1184 + 20 passes the room's 1200
	        patch};
}

/** Room 4030 with a hotspot table of its own and a handler for action 350. */
class TestRoom : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	const DashwickHotspot *hotspot(uint8 id) const override {
		return id >= 1 && id < ARRAYSIZE(kSpots) ? &kSpots[id] : nullptr;
	}
	int dispatchCustomSceneAction(uint16 action) override {
		handled.push_back(action);
		return action == 350 ? 1 : 0;
	}
	void finishCustomAnimation(uint16 action) override { finished.push_back(action); }
	bool handleCustomDialogueReply() override { return keepReply; }
	void handleCustomDialogueChoice(uint8 event) override { events.push_back(event); }
	void finishCustomConversation() override { ++conversationsEnded; }
	void finishCustomFilm() override { ++filmsEnded; }
	void handleAnimationFrameHook() override { frames.push_back(animationIndex()); }

	std::vector<uint16> handled;
	std::vector<uint16> finished;
	std::vector<uint32> frames; // the index at each frame hook
	bool keepReply = false;
	std::vector<uint8> events;
	int conversationsEnded = 0;
	int filmsEnded = 0;
};

class DashwickRoomTest : public ::testing::Test {
protected:
	void SetUp() override {
		RegionMap map(kWidth, kHeight, 1);
		map.fill(600, 100, 700, 200, 2);
		map.fill(300, 100, 400, 200, 3);
		map.fill(800, 100, 900, 200, 4);
		map.fill(0, 250, kWidth, 260, 5); // a wall across the room with a gap at 1100..1199
		map.fill(1100, 250, kWidth, 260, 1);
		map.fill(100, 100, 200, 200, 6);
		RegionTable table;
		table.region(1, 1, 0, 1, 3).region(2, 0, 1).region(3, 0, 2).region(4, 0, 9).region(6, 0, 3);
		folder.write("RESOURCE.D03", DashwickFixtures::roomArchive(map, table, {}, extraChunks()));
		DashwickFixtures::writeHero(folder);
		folder.write("RESOURCE.003", DashwickFixtures::stageTexts({kRoom / 10}));
		folder.write("velmora.dat", DashwickFixtures::catalogueDat({{"hotspot.4030.1", "Door"}}));
		ASSERT_TRUE(strings.load());
	}

	std::unique_ptr<TestRoom> makeRoom(DashwickGameType type = kDashwickFullGame) {
		auto room = std::make_unique<TestRoom>(audio, inventory, strings, type);
		room->setOptions(true, false);
		return room;
	}
	std::unique_ptr<TestRoom> loadRoom() {
		auto room = makeRoom();
		EXPECT_TRUE(room->load(kRoom));
		room->start(0);
		return room;
	}
	/** The screen point over room point `p`. */
	static Common::Point screenOf(const DashwickRoomScene &room, Common::Point p) {
		return Common::Point((int16)(p.x - room.cameraX()), (int16)(p.y - room.cameraY() + 84));
	}
	/** Frames of 60 ms until the hero stands still (at most `limit`). */
	static void walkOut(DashwickRoomScene &room, uint32 &now, int limit = 400) {
		for (int i = 0; i < limit && room.walking(); ++i) {
			now += 60;
			room.update(now, 0, false);
		}
	}

	VelmoraFixtures::GameFolder folder;
	DashwickStrings strings{Common::EN_ANY};
	DashwickAudio audio{nullptr, false};
	DashwickInventory inventory{strings, kDashwickFullGame};
	TestSupport::WarningCapture warnings;
};

TEST_F(DashwickRoomTest, LoadingNeedsTheArchiveAndPlacesTheCamera) {
	auto room = makeRoom();
	ASSERT_TRUE(room->load(kRoom));
	EXPECT_EQ(room->roomWidth(), kWidth);
	EXPECT_EQ(room->sceneResourceNumber(), 3u);
	EXPECT_EQ(room->sceneTextNumber(), 403u);
	// The hero starts at (934, 563): the camera is clamped to the right edge.
	EXPECT_EQ(room->cameraX(), kWidth - 1024);
	room->setCameraX(-50);
	EXPECT_EQ(room->cameraX(), 0);

	folder.remove("RESOURCE.D03");
	EXPECT_FALSE(makeRoom()->load(kRoom));
	EXPECT_FALSE(makeRoom()->load(3999)); // no record
}

TEST_F(DashwickRoomTest, HotspotsOnlyInsideTheViewAndTheTable) {
	auto room = loadRoom();
	room->setCameraX(0);
	const int top = 84 - room->cameraY();
	const struct {
		int x, y;
		uint8 id;
	} cases[] = {
	    {650, 150 + top, 1}, {350, 150 + top, 2}, {850, 150 + top, 0}, // region 4 names id 9, beyond the table
	    {650, 83, 0},        {650, 684, 0},       {1024, 150 + top, 0}, {-1, 150 + top, 0}, {500, 150 + top, 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(room->hotspotAt(Common::Point((int16)c.x, (int16)c.y)), c.id) << c.x << "," << c.y;
	EXPECT_EQ(room->hotspotName(1), Common::U32String("Door"));
	EXPECT_TRUE(room->hotspotName(5).empty());
	EXPECT_EQ(room->actionCursor(1), 4);
	EXPECT_TRUE(room->preferLook(2));
	EXPECT_TRUE(room->isWalkHotspot(3));
}

TEST_F(DashwickRoomTest, ClickWalksArrivesAndRunsTheActionChain) {
	const struct {
		const char *what;
		Common::Point at; // room point clicked
		DashwickVerb verb;
		uint16 nextRoom;
		const char *subtitle; // null: none
		std::vector<uint16> handled;
		const char *warning; // null: none
		Common::Point stand;  // where the hero ends
		uint8 facing;         // the approach asks for 2; stopping turns a side view half towards the viewer
	} cases[] = {
	    {"exit", {650, 150}, kDashwickVerbUse, 4060, nullptr, {301}, nullptr, {600, 400}, 3},
	    {"global remark", {650, 150}, kDashwickVerbLook, 0, "Remark 1/2", {17}, nullptr, {600, 400}, 3},
	    {"room's own action", {350, 150}, kDashwickVerbUse, 0, nullptr, {350}, nullptr, {300, 450}, 255},
	    {"nobody's action", {350, 150}, kDashwickVerbLook, 0, nullptr, {21}, "room 4030 action 21 is not", {934, 563}, 255},
	    {"walk hotspot looked at uses", {150, 150}, kDashwickVerbLook, 0, "Remark 14/", {15}, nullptr, {934, 563}, 255},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		warnings.clear();
		auto room = loadRoom();
		room->setCameraX(0);
		uint32 now = 0;
		room->click(screenOf(*room, c.at), c.verb, 0);
		walkOut(*room, now);
		EXPECT_EQ(room->nextRoom, c.nextRoom);
		EXPECT_EQ(room->handled, c.handled);
		const std::string subtitle = room->subtitle().encode().c_str();
		if (c.subtitle)
			EXPECT_EQ(subtitle.rfind(c.subtitle, 0), 0u) << "[" << subtitle << "]";
		else
			EXPECT_TRUE(subtitle.empty()) << subtitle;
		EXPECT_EQ(warnings.saw(c.warning ? c.warning : "is not implemented"), c.warning != nullptr);
		EXPECT_EQ(room->heroPosition(), c.stand);
		if (c.facing != 255) {
			EXPECT_EQ(room->heroFacing(), c.facing);
		}
	}
}

TEST_F(DashwickRoomTest, ClicksOnTheFloorWalkAroundWallsAndWhileBusyAreDropped) {
	auto room = loadRoom();
	uint32 now = 0;
	room->click(screenOf(*room, Common::Point(934, 150)), kDashwickVerbUse, 0);
	ASSERT_TRUE(room->walking());
	EXPECT_FALSE(room->canSave());
	// A click while a line is spoken is dropped.
	walkOut(*room, now);
	EXPECT_EQ(room->heroPosition(), Common::Point(934, 150));

	room->click(screenOf(*room, Common::Point(650, 150)), kDashwickVerbLook, 0);
	walkOut(*room, now);
	ASSERT_TRUE(room->speaking());
	room->click(screenOf(*room, Common::Point(350, 150)), kDashwickVerbUse, 0);
	EXPECT_EQ(room->handled, std::vector<uint16>({17}));
	room->skipSpeech();
	EXPECT_FALSE(room->speaking());
}

TEST_F(DashwickRoomTest, TheCameraFollowsTheWalkAndDriftsBackToTheStandingHero) {
	const struct {
		bool fast;
		int heroX; // where the walk leads, from 934
	} cases[] = {{false, 300}, {true, 300}, {false, 600}, {true, 600}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.heroX);
		auto room = loadRoom();
		room->setOptions(true, c.fast);
		ASSERT_EQ(room->cameraX(), kWidth - 1024);
		uint32 now = 0;
		room->walkTo(Common::Point((int16)c.heroX, 563), 255, true);
		int last = room->cameraX();
		while (room->walking() && now < 20000) {
			now += 16;
			room->update(now, 0, false);
			EXPECT_LE(room->cameraX(), last); // walking left never scrolls right
			last = room->cameraX();
		}
		EXPECT_EQ(room->heroPosition().x, c.heroX);
		EXPECT_LT(room->cameraX(), kWidth - 1024);
		// Fast scrolling keeps the camera where the walk left it; slow scrolling recentres.
		for (int i = 0; i < 125; ++i)
			room->update(now += 16, 0, false);
		const int screenX = c.heroX - room->cameraX();
		if (c.fast) {
			EXPECT_EQ(room->cameraX(), last);
		} else {
			EXPECT_TRUE(room->cameraX() == 0 || (screenX >= 508 && screenX <= 516)) << room->cameraX();
		}
	}
}

/** Static remarks 1/0 (one line, count 0), 2/0 (two lines), 3/0 (one voiced line) for room 4030. */
VelmoraFixtures::Bytes speechTexts() {
	TextFixtures::StageTextFileBuilder builder;
	const uint16 block = TextFixtures::StageTextFileBuilder::kFirstStaticBlock;
	builder.staticCue(block, 1, 0, TextFixtures::Cue{1, 0, 0})
	    .staticCue(block, 2, 0, TextFixtures::Cue{2, 2, 0})
	    .staticCue(block, 3, 0, TextFixtures::Cue{4, 1, 7});
	builder.staticRows(0, block, {"-"}, {"A", "B1", "B2", std::string(100, 'c')})
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
	builder.stage(kRoom / 10, {{{40, 0}, TextFixtures::Cue{500, 1, 0}}}, {"-"}, {"Room line"});
	return builder.build();
}

TEST_F(DashwickRoomTest, TheSpeechQueueSaysLinesInTurnAndHandsOverItemsBehindThem) {
	folder.write("RESOURCE.003", speechTexts());
	auto room = loadRoom();
	const auto shown = [&room] { return std::string(room->subtitle().encode().c_str()); };
	room->say(1, 0);
	room->say(2, 0);
	room->addInventoryItem(5);
	EXPECT_EQ(shown(), "A");
	EXPECT_FALSE(inventory.contains(5));

	// A silent line stays 3 s; the next one follows, skipped or timed out.
	room->update(2999, 0, false);
	EXPECT_EQ(shown(), "A");
	room->update(3000, 0, false);
	EXPECT_EQ(shown(), "B1");
	room->skipSpeech();
	EXPECT_EQ(shown(), "B2");
	EXPECT_FALSE(inventory.contains(5));
	room->skipSpeech();
	EXPECT_FALSE(room->speaking());
	EXPECT_TRUE(inventory.contains(5));

	// 100 characters: 5.5 s; with nothing queued an item is added at once.
	room->say(3, 0);
	room->update(8499, 0, false);
	EXPECT_TRUE(room->speaking());
	room->update(8500, 0, false);
	EXPECT_FALSE(room->speaking());
	room->addInventoryItem(6);
	EXPECT_TRUE(inventory.contains(6));
}

TEST_F(DashwickRoomTest, PickupsHoldTheRoomUntilThePresentationEnds) {
	folder.write("RESOURCE.003", speechTexts());
	const struct {
		uint8 item;
		uint16 text;
		uint8 follow, lead;
		std::vector<std::string> said; // in order, the pickup between them
		bool picked;
	} cases[] = {
	    {5, 1, 0, 0, {"A", "A"}, true},
	    {6, 65535, 3, 255, {}, true},  // no remark at all, only the pickup
	    {7, 2, 255, 255, {}, false},   // carried already: only the remarks (none here)
	    {7, 2, 0, 255, {"B1", "B2"}, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((int)c.item);
		auto room = loadRoom();
		if (!c.picked)
			inventory.add(c.item, false);
		room->pickUp(c.item, c.text, c.follow, true, c.lead, 12);
		std::vector<std::string> said;
		bool picked = false;
		for (int i = 0; i < 10 && (room->speaking() || inventory.pickingUp()); ++i) {
			EXPECT_EQ(room->inventoryPresentation(), 1);
			EXPECT_TRUE(room->busy());
			if (inventory.pickingUp()) {
				EXPECT_EQ(inventory.pickupItem(), c.item);
				picked = true;
				inventory.endPickup();
				room->update(1, 0, false);
			} else {
				said.push_back(room->subtitle().encode().c_str());
				room->skipSpeech();
			}
		}
		EXPECT_EQ(said, c.said);
		EXPECT_EQ(picked, c.picked);
		EXPECT_TRUE(inventory.contains(c.item));
		EXPECT_EQ(room->inventoryPresentation(), 0);
	}
}

TEST_F(DashwickRoomTest, APickupStopsTheHerosIdleLife) {
	folder.write("RESOURCE.003", speechTexts());
	auto room = loadRoom();
	uint32 now = 0;
	// Standing long enough, the hero starts an idle animation of his own.
	for (int i = 0; i < 1000 && room->idleBody().state() == DashwickIdleBody::kIdle; ++i)
		room->update(now += 60, 0, false);
	ASSERT_NE(room->idleBody().state(), DashwickIdleBody::kIdle);
	room->pickUp(6, 65535, 3, true, 255, 12);
	ASSERT_TRUE(inventory.pickingUp());
	EXPECT_EQ(room->idleBody().state(), DashwickIdleBody::kIdle);
}

// The refusal a plain item use gets: some refusals have a second line, which
// follows the first; action 24 says its opening line and one of three others.
TEST_F(DashwickRoomTest, ItemRefusalsSayTheirSecondLine) {
	folder.write("RESOURCE.003", DashwickFixtures::stageTexts({kRoom / 10}, {{20, 1}, {25, 1}, {26, 1}}));
	const auto said = [](DashwickRoomScene &room) {
		std::vector<std::string> out;
		for (int i = 0; i < 10 && room.speaking(); ++i) {
			out.push_back(room.subtitle().encode().c_str());
			room.skipSpeech();
		}
		return out;
	};
	auto room = loadRoom();
	int twoLiners = 0;
	room->random().setSeed(20261215);
	for (int i = 0; i < 200; ++i) {
		room->executeItemAction(1);
		const std::vector<std::string> lines = said(*room);
		ASSERT_FALSE(lines.empty()) << i;
		if (lines[0] != "Remark 20/0") {
			EXPECT_EQ(lines.size(), 1u) << i << ": " << lines[0];
			continue;
		}
		++twoLiners;
		ASSERT_EQ(lines.size(), 2u) << i;
		EXPECT_TRUE(lines[1] == "Remark 20/1" || lines[1] == "Remark 20/2" || lines[1] == "Remark 20/3") << lines[1];
	}
	EXPECT_GT(twoLiners, 0);

	std::set<std::string> seconds;
	for (int i = 0; i < 30; ++i) {
		room->executeItemAction(24);
		const std::vector<std::string> lines = said(*room);
		ASSERT_EQ(lines.size(), 2u) << i;
		EXPECT_EQ(lines[0], "Remark 20/0");
		seconds.insert(lines[1]);
	}
	EXPECT_EQ(seconds, std::set<std::string>({"Remark 20/1", "Remark 20/2", "Remark 20/3"}));
}

// Clicks and arrivals are traced on the walking channel.
TEST_F(DashwickRoomTest, ClicksAreTracedOnTheWalkingChannel) {
	const int level = DebugMan.getDebugLevel();
	const uint32 channels = DebugMan.getEnabledChannels();
	DebugMan.setDebugLevel(1);
	DebugMan.disableAllChannels();
	DebugMan.enableChannels(kDebugWalking);
	auto room = loadRoom();
	room->setCameraX(0);
	warnings.clear();
	uint32 now = 0;
	room->click(screenOf(*room, Common::Point(350, 150)), kDashwickVerbUse, 0);
	walkOut(*room, now);
	DebugMan.setDebugLevel(level);
	DebugMan.disableAllChannels();
	DebugMan.enableChannels(channels);
	EXPECT_TRUE(warnings.saw("Dashwick room 4030 click: hotspot 2, action 350"));
	EXPECT_TRUE(warnings.saw("Dashwick room 4030 arrived: (300,450)"));
}

// A demo room outside the demo's area has no area rules: the hero walks on
// even when something else asked for a room change.
TEST_F(DashwickRoomTest, OutsideTheAreasTheHeroWalksOnWhateverWasAsked) {
	const DashwickRoom *record = findDashwickRoom(2020);
	ASSERT_NE(record, nullptr);
	RegionMap map(record->width, record->height, 1);
	RegionTable table;
	table.region(1, 1, 0, 1, 3);
	folder.write("RESOURCE.B02", DashwickFixtures::roomArchive(map, table));
	folder.write("RESOURCE.003", DashwickFixtures::stageTexts({202}));
	auto room = makeRoom(kDashwickShackDemo);
	ASSERT_TRUE(room->load(2020));
	room->start(0);
	const Common::Point start = room->heroPosition();
	const Common::Point target((int16)(start.x > 300 ? start.x - 200 : start.x + 200), start.y);
	room->click(screenOf(*room, target), kDashwickVerbUse, 0);
	ASSERT_TRUE(room->walking());
	room->nextRoom = 4060;
	for (uint32 now = 60; now <= 600; now += 60)
		room->update(now, 0, false);
	EXPECT_NE(room->heroPosition(), start);
}

// While a room animation shown in the hero's place hides him, the camera
// stays where it is instead of drifting back to him.
TEST_F(DashwickRoomTest, TheCameraLeavesAHiddenHeroAlone) {
	for (const bool hides : {false, true}) {
		SCOPED_TRACE(hides);
		auto room = loadRoom();
		room->setCameraX(0);
		uint32 now = 0;
		room->beginRoomAnimation(360, 4, 6, nullptr, 0, hides, 60000);
		for (int i = 0; i < 125; ++i)
			room->update(now += 16, 0, false);
		EXPECT_EQ(room->animationAction(), 360);
		EXPECT_EQ(room->cameraX() == 0, hides) << room->cameraX();
	}
}

// Room 4060's skippable exits, with the record's own hotspots: hotspot 7
// may be skipped only while the inventory's museum state byte 1 is clear.
TEST_F(DashwickRoomTest, ExitSkippingInTheMuseumHallFollowsTheInventory) {
	class PlainRoom : public DashwickRoomScene {
	public:
		using DashwickRoomScene::DashwickRoomScene;
	};
	const DashwickRoom *record = findDashwickRoom(4060);
	ASSERT_NE(record, nullptr);
	RegionMap map(record->width, record->height, 1);
	RegionTable table;
	table.region(1, 1, 0, 1, 3);
	folder.write("RESOURCE.D06", DashwickFixtures::roomArchive(map, table));
	folder.write("RESOURCE.003", DashwickFixtures::stageTexts({406}));
	PlainRoom room(audio, inventory, strings, kDashwickFullGame);
	ASSERT_TRUE(room.load(4060));
	const struct {
		uint8 state, hotspot;
		bool skips;
	} cases[] = {{0, 7, true}, {1, 7, false}, {1, 6, true}, {0, 2, false}};
	for (const auto &c : cases) {
		inventory.museumStates[1] = c.state;
		EXPECT_EQ(room.canSkipExit(c.hotspot), c.skips) << (int)c.state << " " << (int)c.hotspot;
	}
}

TEST_F(DashwickRoomTest, RoomAnimationsPlayTheirFramesWaitForTheHeroAndEndInTheirAction) {
	const struct {
		const char *what;
		uint start, end;
		bool walkFirst, speak, runThrough;
		std::vector<uint32> hooks; // indexes reached
		uint32 endsAfter;          // ms of updates until the action ends
	} cases[] = {
	    {"backwards range", 5, 2, false, false, false, {1, 2, 3}, 400},
	    {"waits for the walk", 0, 2, true, false, false, {1, 2}, 0},
	    {"holds its last frame through a line", 0, 1, false, true, true, {1}, 3000},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		auto room = loadRoom();
		uint32 now = 0;
		room->update(now, 0, false);
		if (c.walkFirst)
			room->walkTo(Common::Point(900, 563), 255, true);
		room->beginRoomAnimationRange(37, 4, 6, c.start, c.end, false, 100);
		room->animationRunsThroughSpeech = c.runThrough;
		if (c.speak)
			room->say(1, 0);
		const bool walked = room->walking();
		while (room->walking())
			room->update(now += 10, 0, false);
		if (walked) {
			EXPECT_TRUE(room->frames.empty()); // nothing was skipped while he walked
		}
		const uint32 started = now;
		for (int i = 0; i < 1000 && room->animationAction(); ++i)
			room->update(now += 10, 0, false);
		EXPECT_EQ(room->frames, c.hooks);
		EXPECT_EQ(room->finished, std::vector<uint16>{37}); // a museum room: no follow-up action
		if (c.endsAfter) {
			EXPECT_EQ(now - started, c.endsAfter);
		}
	}
}

TEST_F(DashwickRoomTest, AnimationsForegroundsAndPatchesDrawAtTheCamera) {
	auto room = loadRoom();
	room->setCameraX(0);
	room->holdRoomAnimation(40, 4, 6, 3, false);
	room->draw();
	const auto pixel = [&room](int x, int y) { return *(const uint16 *)room->screen().getBasePtr(x, y); };
	EXPECT_EQ(pixel(13, 84 + 300 - room->cameraY()), 0xF003);

	const struct {
		uint chunk;
		bool withPixels, loads;
	} foregrounds[] = {{5, false, true}, {6, false, false}, {7, false, true}, {8, false, false}, {9, true, true},
	                   {9, false, false}, {0, false, false}};
	for (const auto &f : foregrounds)
		EXPECT_EQ(room->loadForeground(1, f.chunk, f.withPixels), f.loads) << f.chunk;

	// The patch paints two pixels at (5, 300); the foreground layer redraws the background over the animation.
	ASSERT_TRUE(room->applyPatch(9));
	room->draw();
	EXPECT_EQ(pixel(5, 84 + 300 - room->cameraY()), 0x1234);
	Graphics::ManagedSurface view;
	view.create(room->screen(), Common::Rect(0, 84, 1024, 684));
	room->drawForeground(view, 1);
	EXPECT_EQ(pixel(13, 84 + 300 - room->cameraY()), DashwickFixtures::roomPixel(13, 300));

	// Ambient animations show one frame every 80 ms of the clock: frame 10 mod 6 at 800 ms.
	DashwickAnimation ambient;
	Common::Array<byte> data;
	const VelmoraFixtures::Bytes bytes = extraChunks()[0];
	data.resize((uint32)bytes.size());
	std::copy(bytes.begin(), bytes.end(), data.begin());
	ASSERT_TRUE(ambient.load(data, 6));
	room->update(800, 0, false);
	room->setCameraX(0); // the standing hero drew the camera towards him
	room->draw();
	room->drawAmbientAnimations(view, &ambient, 1);
	EXPECT_EQ(pixel(14, 84 + 300 - room->cameraY()), 0xF004);
}

TEST_F(DashwickRoomTest, TheHeroIsDrawnWithHisWalkFramesUnlessAnAnimationHidesHim) {
	auto room = loadRoom();
	const auto heroPixels = [&room] {
		room->draw();
		int changed = 0;
		for (int y = 0; y < 600; ++y) {
			for (int x = 0; x < 1024; ++x)
				changed += *(const uint16 *)room->screen().getBasePtr(x, y + 84) !=
				           DashwickFixtures::roomPixel(x + room->cameraX(), y + room->cameraY());
		}
		return changed;
	};
	EXPECT_GT(heroPixels(), 0);
	EXPECT_EQ(room->actor().shownFrame(), 0);
	EXPECT_EQ(room->actor().shownFacing(), room->heroFacing());

	uint32 now = 0;
	room->walkTo(Common::Point(600, 563), 255, true);
	room->update(now += 60, 0, false);
	EXPECT_EQ(room->actor().shownFrame(), 13); // starting to walk
	while (room->walking())
		room->update(now += 60, 0, false);
	EXPECT_EQ(room->actor().shownFrame(), 0);

	room->holdRoomAnimation(40, 4, 6, 0, true);
	room->setCameraX(0);
	EXPECT_EQ(heroPixels(), 1); // only the animation's pixel
}

/** Room 4030's stage with hero lines 80/0..4 ("Q0".."Q4") and replies 90/0..4 ("R0".."R4"). */
VelmoraFixtures::Bytes dialogueTexts() {
	TextFixtures::StageTextFileBuilder builder;
	const uint16 block = TextFixtures::StageTextFileBuilder::kFirstStaticBlock;
	builder.staticCue(block, 1, 0, TextFixtures::Cue{1, 1, 0});
	builder.staticRows(0, block, {"-"}, {"A"})
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	std::vector<std::string> rows;
	for (uint16 v = 0; v < 5; ++v) {
		cues[{80, v}] = TextFixtures::Cue{(uint16)(500 + v), 1, 0};
		cues[{90, v}] = TextFixtures::Cue{(uint16)(505 + v), 1, 0};
	}
	for (int v = 0; v < 5; ++v)
		rows.push_back("Q" + std::to_string(v));
	for (int v = 0; v < 5; ++v)
		rows.push_back("R" + std::to_string(v));
	builder.stage(kRoom / 10, cues, {"-"}, rows);
	return builder.build();
}

class DashwickConversationTest : public DashwickRoomTest {
protected:
	void SetUp() override {
		DashwickRoomTest::SetUp();
		folder.write("RESOURCE.003", dialogueTexts());
		room = loadRoom();
	}
	/** Says every queued line to its end and lets the conversation go on; the lines said. */
	std::vector<std::string> talk() {
		std::vector<std::string> said;
		for (int i = 0; i < 20; ++i) {
			room->update(now += 10, 0, false);
			if (!room->speaking())
				continue;
			said.push_back(room->subtitle().encode().c_str());
			room->skipSpeech();
		}
		return said;
	}
	std::vector<std::string> shown() const {
		std::vector<std::string> out;
		for (const Common::U32String &line : room->dialogueChoices())
			out.push_back(line.encode().c_str());
		return out;
	}

	std::unique_ptr<TestRoom> room;
	uint32 now = 0;
};

TEST_F(DashwickConversationTest, MenusOfferTheirLinesAndChoicesSpeakReactAndMove) {
	room->startConversation(3);
	room->dialogueTopic(0, 0) = {1, 0, 3, 0, 0, 0, 255, 0}; // asked again and again
	room->dialogueTopic(0, 1) = {1, 2, 1, 1, 1, 2, 255, 0}; // once; one level deeper, menu 2
	room->dialogueTopic(0, 2) = {1, 0, 0, 4, 255, 0, 0, 0}; // goodbye: no reply
	room->dialogueTopic(0, 3) = {1, 0, 3, 9, 0, 0, 255, 0}; // no text: never offered
	room->dialogueTopic(12, 0) = {1, 0, 3, 3, 3, 0, 255, 0}; // only ordinary topics: answered at once
	room->dialogueTopic(12, 1) = {0, 0, 3, 2, 2, 0, 255, 0};
	EXPECT_TRUE(room->busy());
	talk();
	EXPECT_EQ(shown(), (std::vector<std::string>{"Q0", "Q1", "Q4"}));

	room->chooseDialogue(0);
	EXPECT_TRUE(shown().empty());
	room->chooseDialogue(0); // while the hero speaks: nothing
	EXPECT_EQ(talk(), (std::vector<std::string>{"Q0", "R0"}));
	EXPECT_EQ(shown(), (std::vector<std::string>{"Q0", "Q1", "Q4"}));

	// Level 1 menu 2 offers one ordinary topic: it is said at once, and the menu stays.
	room->chooseDialogue(1);
	const std::vector<std::string> said = talk();
	ASSERT_GE(said.size(), 6u);
	EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 6),
	          (std::vector<std::string>{"Q1", "R1", "Q3", "R3", "Q3", "R3"}));
	EXPECT_EQ(room->events[0], 0);
	EXPECT_EQ(room->events[1], 2);
	EXPECT_EQ(room->dialogueTopic(0, 1).available, 0); // withdrawn after use
	EXPECT_EQ(room->dialogueTopic(0, 0).available, 1);
}

TEST_F(DashwickConversationTest, NavigationLevels) {
	const struct {
		uint8 level, menu; // where the choice is offered
		uint8 navigation, nextMenu;
		uint8 toLevel, toMenu;
	} cases[] = {{1, 0, 4, 3, 0, 3}, {0, 0, 2, 5, 0, 5}, {2, 1, 4, 0, 0, 0}, {1, 4, 2, 1, 0, 1}, {0, 0, 1, 6, 1, 6},
	             {1, 2, 3, 9, 1, 2}};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.level << "/" << (int)c.menu << " nav " << (int)c.navigation);
		room = loadRoom();
		room->startConversation(1);
		// Walk down to the level: each level's menu 0... holds one marked choice one level deeper.
		for (uint8 l = 0; l < c.level; ++l)
			room->dialogueTopic(l * 10, 0) = {1, (uint8)(l + 1 == c.level ? c.menu : 0), 1, 0, 255, 0, 0, 0};
		room->dialogueTopic(c.level * 10 + c.menu, 0) = {1, c.nextMenu, c.navigation, 1, 255, 0, 0, 0};
		for (uint8 l = 0; l <= c.level; ++l) {
			talk();
			room->chooseDialogue(0);
		}
		EXPECT_EQ(room->dialogueLevel(), c.toLevel);
		EXPECT_EQ(room->dialogueMenu(), c.toMenu);
	}
}

TEST_F(DashwickConversationTest, EmptyMenusFallBackAndTheEndRunsTheFollowUp) {
	// Level 1 menu 5 offers nothing: back to level 0 menu 0, which offers nothing either: the end.
	room->startConversation(2);
	room->dialogueTopic(0, 0) = {1, 5, 1, 0, 255, 0, 0, 0};
	room->dialogueFollowUpAction = 0;
	talk();
	room->chooseDialogue(0);
	room->dialogueTopic(0, 0).available = 0;
	talk();
	EXPECT_EQ(room->conversation(), 0);
	EXPECT_EQ(room->conversationsEnded, 1);

	// A follow-up action waits for the idle hero, then reaches the museum room as an animation's end.
	room->startConversation(2);
	room->dialogueFollowUpAction = 350;
	talk();
	EXPECT_EQ(room->conversation(), 0);
	EXPECT_EQ(room->conversationsEnded, 1);
	EXPECT_EQ(room->finished, std::vector<uint16>{350});

	// A room that keeps the reply keeps its menu too.
	room->startConversation(4);
	room->keepReply = true;
	room->events.clear();
	room->dialogueTopic(0, 0) = {1, 0, 0, 2, 2, 7, 0, 0};
	talk();
	room->chooseDialogue(0);
	EXPECT_EQ(talk(), std::vector<std::string>{"Q2"});
	EXPECT_EQ(shown(), std::vector<std::string>{"Q2"});
	EXPECT_TRUE(room->events.empty());
}

TEST_F(DashwickRoomTest, AFilmOwnsTheScreenAndItsLinesUntilItEnds) {
	using Seq = DashwickSequence;
	const Seq::Command list[] = {
	    {Seq::kSpeak, 2, 0, 0, 1, 5, nullptr},
	    {Seq::kWait, 1000, 1, 0, 0, 0, nullptr},
	    {Seq::kEnd, 0, 0, 0, 0, 0, nullptr},
	};
	for (bool resumeAudio : {false, true}) {
		auto room = loadRoom();
		room->playFilm(list, 'A', false, resumeAudio);
		EXPECT_TRUE(room->playingVideo());
		EXPECT_TRUE(room->speaking());
		EXPECT_EQ(room->subtitle(), Common::U32String("Remark 2/0"));
		EXPECT_EQ(room->subtitleColor(), 5);
		room->draw();
		EXPECT_EQ(*(const uint16 *)room->screen().getBasePtr(500, 300), 0); // the black wait
		room->skipSpeech();
		EXPECT_FALSE(room->speaking());
		for (uint32 now = 100; now <= 1200 && room->playingVideo(); now += 100)
			room->update(now, 0, false);
		EXPECT_FALSE(room->playingVideo());
		EXPECT_EQ(room->filmsEnded, resumeAudio ? 0 : 1);
	}
}

TEST_F(DashwickRoomTest, MuseumFilmsAreBuiltForTheirEdition) {
	using Seq = DashwickSequence;
	// Lists that load a film stop at once in this build; what they would play stays readable.
	const auto build = [this](DashwickGameType type, uint film, bool calledBefore) {
		auto room = makeRoom(type);
		EXPECT_TRUE(room->load(kRoom));
		room->story().museum[22] = calledBefore ? 1 : 0;
		try {
			room->startMuseumFilm(film);
		} catch (const Common::FatalError &) {
		}
		std::vector<Seq::Command> out(room->filmCommands().begin(), room->filmCommands().end());
		return out;
	};
	const auto textsOf = [](const std::vector<Seq::Command> &list, uint16 text) {
		std::vector<int> variants;
		for (const Seq::Command &c : list) {
			if (c.a == text && (c.op == Seq::kSpeakWithPortrait || c.op == Seq::kSpeak))
				variants.push_back(c.b);
		}
		return variants;
	};

	const std::vector<Seq::Command> first = build(kDashwickFullGame, 7, false);
	EXPECT_EQ(textsOf(first, 92), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
	EXPECT_EQ(first.back().op, (uint32)Seq::kEnd);
	const std::vector<Seq::Command> again = build(kDashwickFullGame, 7, true);
	EXPECT_EQ(textsOf(again, 92), (std::vector<int>{7, 8, 6}));

	// The demo plays its films by name and turns portraits into stills of the film.
	const std::vector<Seq::Command> demo = build(kDashwickMuseumDemo, 7, false);
	ASSERT_GE(demo.size(), 8u);
	EXPECT_STREQ(demo[0].name, "Willy telefono.avi");
	const Seq::Command still = demo[3], line = demo[4], frames = demo[5];
	EXPECT_EQ(still.op, (uint32)Seq::kShowStill); // SpeakWithPortrait 91/0 p1 s19
	EXPECT_EQ(still.a, 31);
	EXPECT_EQ(line.op, (uint32)Seq::kSpeak);
	EXPECT_EQ(line.e, 19);
	EXPECT_EQ(frames.op, (uint32)Seq::kPlayFrames);
	EXPECT_EQ(frames.a, 31);
	EXPECT_EQ(frames.b, 42);
	EXPECT_EQ(frames.c, 4);
	const Seq::Command frozenStill = demo[6], frozen = demo[7]; // SpeakWithPortrait 82/0 p1 frozen s11
	EXPECT_EQ(frozenStill.a, 31);
	EXPECT_EQ(frozen.op, (uint32)Seq::kSpeakWithPortrait);
	EXPECT_EQ(frozen.c, 0);
	EXPECT_EQ(frozen.d, 1);

	// A film past the last plays a list that only ends.
	auto room = makeRoom();
	ASSERT_TRUE(room->load(kRoom));
	room->startMuseumFilm(11);
	EXPECT_EQ(room->filmCommands().size(), 1u);
	EXPECT_FALSE(room->playingVideo());
}

TEST_F(DashwickRoomTest, ElapsedTimeIsClampedAndPanningScrollsByTheTime) {
	// A long pause advances one 100 ms frame: the walk ends as after frames of 100 ms.
	auto paused = loadRoom();
	auto steady = loadRoom();
	for (auto *room : {paused.get(), steady.get()}) {
		room->click(screenOf(*room, Common::Point(934, 150)), kDashwickVerbUse, 0);
		for (uint32 now = 100; now <= 600; now += 100)
			room->update(now, 0, false);
	}
	paused->update(5600, 0, false);
	steady->update(700, 0, false);
	EXPECT_EQ(paused->heroPosition(), steady->heroPosition());
	EXPECT_EQ(paused->walkPath().frame(), steady->walkPath().frame());
	EXPECT_LT(paused->heroPosition().y, 563);

	const struct {
		bool fast;
		uint32 elapsed;
		int pixels;
	} cases[] = {{false, 10, 2}, {false, 3, 1}, {true, 10, 5}, {true, 1, 1}};
	for (const auto &c : cases) {
		auto r = loadRoom();
		r->setOptions(true, c.fast);
		r->setCameraX(100);
		r->update(c.elapsed, 1, false);
		EXPECT_EQ(r->cameraX(), 100 + c.pixels) << c.fast << " " << c.elapsed;
		r->update(c.elapsed + 10000, -1, true); // the inventory panel holds the hero and the camera
		EXPECT_EQ(r->cameraX(), 100 + c.pixels);
	}
}

TEST_F(DashwickRoomTest, DrawCopiesTheViewFromTheCamera) {
	auto room = loadRoom();
	room->setCameraX(37);
	room->draw();
	const Graphics::ManagedSurface &screen = room->screen();
	EXPECT_EQ(*(const uint16 *)screen.getBasePtr(0, 0), 0);
	EXPECT_EQ(*(const uint16 *)screen.getBasePtr(0, 84), DashwickFixtures::roomPixel(37, room->cameraY()));
	EXPECT_EQ(*(const uint16 *)screen.getBasePtr(1023, 683),
	          DashwickFixtures::roomPixel(37 + 1023, room->cameraY() + 599));
	EXPECT_EQ(*(const uint16 *)screen.getBasePtr(5, 700), 0);
}

TEST_F(DashwickRoomTest, StateRoundTripsAndRefusesStrangers) {
	auto room = loadRoom();
	room->setCameraX(12);
	room->story().town[89] = 42;
	room->story().flags[2] = true;
	room->story().counters[1] = 2;
	room->story().value = 3;
	DashwickSaveState state;
	state.gameType = kDashwickFullGame;
	room->captureState(state);
	EXPECT_EQ(state.room, kRoom);
	EXPECT_EQ(state.cameraX, 12);
	EXPECT_EQ(state.town[89], 42);
	ASSERT_TRUE(state.valid());

	const struct {
		const char *what;
		bool roomChange;
		int cameraX;
		uint8 value;
	} cases[] = {{"saved game", false, 12, 3}, {"room change", true, kWidth - 1024, 0}};
	for (const auto &c : cases) {
		auto other = makeRoom();
		ASSERT_TRUE(other->load(kRoom));
		ASSERT_TRUE(other->restoreState(state, 500, c.roomChange)) << c.what;
		EXPECT_EQ(other->cameraX(), c.cameraX) << c.what;
		EXPECT_EQ(other->story().value, c.value) << c.what;
		EXPECT_EQ(other->story().town[89], 42) << c.what;
		EXPECT_TRUE(other->story().flags[2]) << c.what;
		EXPECT_EQ(other->chapterStarted(), c.roomChange) << c.what;
	}

	DashwickSaveState wrongRoom = state, wrongType = state, invalid = state;
	wrongRoom.room = 4050;
	wrongType.gameType = kDashwickMuseumDemo;
	invalid.facing = 9;
	for (const DashwickSaveState *s : {&wrongRoom, &wrongType, &invalid}) {
		auto other = makeRoom();
		ASSERT_TRUE(other->load(kRoom));
		other->story().town[89] = 1;
		EXPECT_FALSE(other->restoreState(*s, 0, false));
		EXPECT_EQ(other->story().town[89], 1);
	}
}

/** Desert room 5010 (1024 x 600, the hero enters at (512, 500)); it owns an archive of its own. */
class DashwickDesertTest : public DashwickRoomTest {
protected:
	void SetUp() override {
		DashwickRoomTest::SetUp();
		RegionMap map(1024, 600, 1);
		RegionTable table;
		table.region(1, 1, 0, 1, 3);
		folder.write("RESOURCE.E01", DashwickFixtures::roomArchive(map, table));
		folder.write("RESOURCE.003", DashwickFixtures::stageTexts({501}));
	}
	std::unique_ptr<TestRoom> loadDesert() {
		auto room = makeRoom();
		EXPECT_TRUE(room->load(5010));
		room->start(0);
		return room;
	}
};

TEST_F(DashwickDesertTest, ExitsWaitForTheDeferredActionAndEnterAtTheRecordOrTheFixedPoint) {
	const struct {
		uint16 room;
		uint16 deferred;
		Common::Point entry;
		bool leaves;
	} cases[] = {
	    {5020, 0, {953, 406}, true},
	    {5031, 350, {1167, 468}, true}, // no record: the fixed entry point
	    {5999, 0, {}, false},           // neither: a warning, no exit
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.room);
		auto room = loadDesert();
		warnings.clear();
		if (c.deferred)
			room->deferDesertAction(c.deferred);
		room->leaveDesertRoom(c.room);
		EXPECT_EQ(warnings.saw("is not implemented"), !c.leaves);
		room->update(20, 0, false);
		EXPECT_EQ(room->handled, c.deferred ? std::vector<uint16>{c.deferred} : std::vector<uint16>{});
		EXPECT_EQ(room->nextRoom, c.leaves ? c.room : 0);
		if (c.leaves) {
			EXPECT_EQ(room->entryPosition, c.entry);
			EXPECT_EQ(room->entryFacing, 3);
		}
	}
}

TEST_F(DashwickDesertTest, SpotsAreMarkedOnTheFirstVisitOnly) {
	auto room = loadDesert();
	room->visitDesertRoom(4, 0);
	EXPECT_EQ(room->story().desertSpots[4], 1);
	room->story().desertSpots[4] = 7;
	room->visitDesertRoom(4, 2); // already seen: nothing is said or changed
	EXPECT_EQ(room->story().desertSpots[4], 7);
	EXPECT_FALSE(room->speaking());
}

TEST_F(DashwickDesertTest, ThePlanHandsOverItsItemAndHoldsTheRoomUntilItsRemarksEnd) {
	for (bool complete : {false, true}) {
		SCOPED_TRACE(complete);
		auto room = loadDesert();
		inventory.startChapter(3);
		for (uint i = 9; i < 12; ++i)
			inventory.desertStates[i] = complete ? 1 : 0;
		room->deferDesertAction(350);
		room->reviewDesertPlan(2);
		EXPECT_EQ(room->story().desert[kDesertPlanReviewed], 1);
		EXPECT_EQ(inventory.pickupItem(), 23);
		EXPECT_EQ(room->inventoryPresentation(), 1);
		inventory.endPickup();
		for (uint32 now = 20; now < 200 && room->inventoryPresentation(); now += 20)
			room->update(now, 0, false);
		EXPECT_TRUE(room->handled.empty()); // the presentation's frame does nothing else
		room->update(400, 0, false);
		EXPECT_EQ(room->handled, std::vector<uint16>{350});
		EXPECT_TRUE(inventory.contains(23));
		// A complete plan leads on to the room beyond, entered at its record's start.
		EXPECT_EQ(room->nextRoom, complete ? 5062 : 0);
		if (complete) {
			EXPECT_EQ(room->entryPosition, Common::Point(954, 506));
		}
	}
}

TEST_F(DashwickDesertTest, HospitalExitsTakeTheirOwnEntryAndSkipTheDeferredAction) {
	RegionMap map(1024, 600, 1);
	RegionTable table;
	table.region(1, 1, 0, 1, 3);
	folder.write("RESOURCE.B06", DashwickFixtures::roomArchive(map, table));
	folder.write("RESOURCE.003", DashwickFixtures::stageTexts({206}));
	auto room = makeRoom();
	ASSERT_TRUE(room->load(2060));
	room->start(0);
	room->deferAction(350);
	room->leaveHospitalRoom(2999, Common::Point(10, 20), 6); // no record needed
	room->update(20, 0, false);
	EXPECT_TRUE(room->handled.empty()); // the hospital runs no deferred action
	EXPECT_EQ(room->nextRoom, 2999);
	EXPECT_EQ(room->entryPosition, Common::Point(10, 20));
	EXPECT_EQ(room->entryFacing, 6);
}

} // namespace
} // namespace Velmora
