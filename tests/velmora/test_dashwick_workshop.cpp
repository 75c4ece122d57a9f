// Room 6300, Kevin's workshop: his topics, the hotspot map by story, the
// greeting, items 13 and 29, the wrench, the catapult and the layers.

#include "dashwick_town_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickTown;
using Dashwick::Scene6300;

// The town bytes of the workshop.
const uint kBroadStreetVisit = 5;
const uint kSushiChoice4Taken = 8;
const uint kStreetRemarkDone = 31;
const uint kItem11TalkDone = 53;
const uint kReturnTalkDone = 54;
const uint kToolStage = 62;
const uint kKevinGone = 65;
const uint kStairsRemark = 69;
// Used as a four-state counter in these tests: 0 not yet fired, 1 fired once, 2 reloaded, 3 fired
// twice.
const uint kBasementDoor = 70;
const uint kHotspot6Gone = 71;
const uint kItem15Taken = 72;
const uint kItem29Given = 73;
const uint kHotspot5Used = 75;
// Used as a stage: 1 lets the wrench scene play, and the scene raises it to 2.
const uint kWrenchStage = 76;
const uint kChoice4Taken = 77;
const uint kChoice10Taken = 78;
const uint kHotspot10ItemTried = 79;
const uint kItem29State0Shown = 81;
const uint kChoice11Taken = 83;

// Before each test the fixture writes room 6300 from the workshop chunks. Tests that damage a
// chunk rewrite the room and then enter it again.
class WorkshopTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		writeRoom(6300, chunks());
	}
	// Returns a fresh map each call, so a test can damage its copy without touching the one SetUp
	// wrote.
	static std::map<uint, Bytes> chunks() { return workshopChunks(); }
	/** The workshop with `story`, the hero standing at the door, the greeting not pending. */
	std::unique_ptr<Scene6300> enter(DashwickRoomStory story = DashwickRoomStory(), uint16 loaded = 6301) {
		// start can return null when the room is refused, so settle runs only on a real room.
		// Entering as 6301 skips the first-arrival greeting that room number 6300 plays.
		auto room = start<Scene6300>(loaded, story);
		if (room)
			settle(*room);
		return room;
	}
	/** Runs `action` and plays until all is over; the lines said. */
	std::vector<std::string> run(DashwickRoomScene &room, uint16 action) {
		// Queues the action and plays the room until no animation or speech is left, returning
		// what was said.
		room.execute(action, true);
		return settle(room);
	}
};

// Entries 0 to 3 of row 11 each open on one town byte and close once their own "taken" byte is
// set. Entry 4 of row 0 is offered only when at least one of them is. Entry 4 of row 11 is the way
// back and is always offered.
TEST_F(WorkshopTest, KevinsTopicsFollowTheStory) {
	const struct {
		const char *name;
		std::vector<uint> set;
		std::vector<uint> offered; ///< entries 0..3 of the second row
	} cases[] = {
	    {"nothing to ask", {}, {}},
	    {"only the street remark", {kStreetRemarkDone}, {3}},
	    {"the item tried", {kHotspot10ItemTried}, {0}},
	    {"the item tried, asked already", {kHotspot10ItemTried, kChoice10Taken}, {}},
	    {"the return talk", {kReturnTalkDone}, {2}},
	    {"the return talk, asked", {kReturnTalkDone, kChoice4Taken}, {}},
	    {"the wrench talk", {kItem11TalkDone}, {1}},
	    {"the wrench talk, wrench asked", {kItem11TalkDone, kWrenchStage}, {}},
	    {"all", {kStreetRemarkDone, kHotspot10ItemTried, kReturnTalkDone, kItem11TalkDone}, {0, 1, 2, 3}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		for (uint b : c.set)
			story.town[b] = 1;
		auto room = enter(story);
		ASSERT_TRUE(room);
		room->startKevinConversation(false);
		std::vector<uint> offered;
		for (uint e = 0; e < 4; ++e) {
			if (room->dialogueTopic(11, e).available)
				offered.push_back(e);
		}
		EXPECT_EQ(offered, c.offered);
		EXPECT_EQ(room->dialogueTopic(0, 4).available != 0, !c.offered.empty());
		EXPECT_TRUE(room->dialogueTopic(11, 4).available); // the way back
		EXPECT_TRUE(room->kevinTalking());
	}
}

// The table's second half, from offset 256, holds each region's hotspot. The test writes a value
// at region 40 and reads what applyCustomHotspotState leaves there. For example, value 14 maps to
// 0 at first, but stays 14 once item 29 is given, while 15 then becomes 0 and 17 becomes 14.
TEST_F(WorkshopTest, TheHotspotMapFollowsKevinTheItemsAndTheCatapult) {
	const struct {
		const char *name;
		std::vector<std::pair<uint, uint8>> story;
		std::vector<std::pair<byte, byte>> values; ///< region value -> hotspot
	} cases[] = {
	    {"at first", {}, {{6, 6}, {13, 13}, {14, 0}, {15, 15}, {16, 0}, {17, 15}, {18, 13}, {19, 9}, {20, 9}, {21, 7}, {22, 0}}},
	    {"Kevin gone", {{kKevinGone, 1}}, {{13, 0}, {16, 16}, {18, 3}}},
	    {"Kevin gone, item 15 taken", {{kKevinGone, 1}, {kItem15Taken, 1}}, {{16, 0}}},
	    {"item 29 given", {{kItem29Given, 1}}, {{14, 14}, {15, 0}, {17, 14}}},
	    {"fired once", {{kBasementDoor, 1}}, {{19, 7}, {20, 0}, {21, 7}, {22, 0}}},
	    {"reloaded", {{kBasementDoor, 2}, {kHotspot6Gone, 1}}, {{6, 0}, {19, 6}, {20, 6}, {21, 6}, {22, 6}}},
	    {"fired twice", {{kBasementDoor, 3}}, {{19, 7}, {20, 0}, {21, 7}, {22, 0}}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		for (const auto &b : c.story)
			story.town[b.first] = b.second;
		auto room = enter(story);
		ASSERT_TRUE(room);
		Common::Array<byte> &table = room->regionTable();
		for (const auto &v : c.values) {
			table[256 + 40] = v.first;
			// Setting the walk value to 8 checks, on every call, that walk values 7 to 9 are
			// cleared to 0.
			table[40] = 8; // walk values 7 to 9 are cleared
			room->applyCustomHotspotState();
			EXPECT_EQ(table[256 + 40], v.second) << (int)v.first;
			EXPECT_EQ(table[40], 0);
		}
	}
}

TEST_F(WorkshopTest, TheFirstArrivalGreetsAndOpensTheSecondLevel) {
	auto room = start<Scene6300>(6300);
	ASSERT_TRUE(room);
	std::vector<std::string> expected = {stageLine(0, 0)};
	for (uint v = 1; v <= 9; ++v)
		expected.push_back(stageLine(0, v));
	expected.push_back(stageLine(80, 2));
	expected.push_back(stageLine(90, 2));
	EXPECT_EQ(settle(*room), expected);
	EXPECT_EQ(room->story().town[kStairsRemark], 1);
	EXPECT_EQ(room->conversation(), 8);
	EXPECT_EQ(room->dialogueLevel(), 1);
	EXPECT_EQ(room->heroPosition(), Common::Point(687, 525));

	// With the stairs remark now set in the story, a second arrival says nothing, places the hero
	// at (1369, 459) and opens no conversation.
	auto again = start<Scene6300>(6300, room->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(settle(*again).empty());
	EXPECT_EQ(again->heroPosition(), Common::Point(1369, 459));
	EXPECT_EQ(again->conversation(), 0);
}

// Action 314 fires the catapult from whatever state kBasementDoor holds. Only the loaded states 0
// and 2 fire, moving the door to 1 and 3. States 1 and 3 only say line(10, 7).
TEST_F(WorkshopTest, TheCatapultFiresFromItsStatesAndShowsTheImpact) {
	const struct {
		const char *name;
		uint8 door;
		bool kevinGone;
		uint8 doorAfter;
		std::vector<std::string> said;
	} cases[] = {
	    {"first shot, Kevin there", 0, false, 1,
	     {stageLine(10, 0), stageLine(10, 10), stageLine(10, 2), stageLine(10, 3), stageLine(10, 4), stageLine(10, 5),
	      stageLine(10, 6)}},
	    {"first shot, Kevin gone", 0, true, 1, {stageLine(10, 0), stageLine(10, 10)}},
	    {"second shot", 2, true, 3, {stageLine(10, 8), stageLine(10, 1), stageLine(10, 9)}},
	    {"spent", 1, false, 1, {stageLine(10, 7)}},
	    {"spent twice", 3, true, 3, {stageLine(10, 7)}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		story.town[kBasementDoor] = c.door;
		story.town[kKevinGone] = c.kevinGone;
		auto room = enter(story);
		ASSERT_TRUE(room);
		room->execute(314, true);
		std::vector<std::string> said;
		bool impact = false;
		// The room is played 1 ms at a time, up to 1000 steps, because the impact background is
		// shown only for part of the shot and must be caught while it is up.
		for (int i = 0; i < 1000 && (room->animationAction() || room->speaking()); ++i) {
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
			impact = impact || room->catapultBackgroundShown();
		}
		EXPECT_EQ(said, c.said);
		EXPECT_EQ(room->story().town[kBasementDoor], c.doorAfter);
		EXPECT_EQ(impact, c.door == 0 || c.door == 2);
		// After the shot the impact background has to be gone again.
		EXPECT_FALSE(room->catapultBackgroundShown());
		EXPECT_FALSE(room->kevinTalking());
	}
	// The resting frame of the catapult for door states 0 to 3. The approach check returns 0 only
	// in the fired-once state 1.
	const uint8 resting[4] = {41, 47, 0, 47};
	for (uint8 door = 0; door < 4; ++door) {
		DashwickRoomStory story;
		story.town[kBasementDoor] = door;
		auto room = enter(story);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->catapultRestingFrame(), resting[door]);
		EXPECT_EQ(room->customizeSceneActionApproach(8, true, 0, 0), door == 1 ? 0 : 1);
	}
}

TEST_F(WorkshopTest, TheImpactPictureReplacesTheRoomAndIsLoadedOnce) {
	auto room = enter();
	ASSERT_TRUE(room);
	room->showCatapultImpact();
	room->draw();
	// The pixel at (5, 3) of the view matches the room picture both at camera 0 and at camera 500,
	// so the impact picture is drawn without scrolling.
	EXPECT_EQ(room->screen().getPixel(5, DashwickRoomScene::kViewTop + 3), DashwickFixtures::roomPixel(5, 3));
	room->setCameraX(500);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(5, DashwickRoomScene::kViewTop + 3), DashwickFixtures::roomPixel(5, 3));

	std::map<uint, Bytes> damaged = chunks();
	// The room enters with a corrupted chunk 22 and only fails when the impact is shown, so that
	// picture is read at that moment and not on entry.
	damaged[22] = Bytes{1, 2, 3};
	writeRoom(6300, damaged);
	auto broken = enter();
	ASSERT_TRUE(broken);
	EXPECT_THROW(broken->showCatapultImpact(), Common::FatalError);
}

// Action 308 needs the broad street visit at 2 and the sushi choice taken; without them only
// line(4, 0) is said. With Kevin present it sets kHotspot5Used and leaves the door at 1. With
// Kevin gone it reloads the catapult (door 2) and removes hotspot 6. Each repeat then says a
// single line.
TEST_F(WorkshopTest, TheReloadNeedsKevinGoneAndRemovesHotspot6) {
	DashwickRoomStory story;
	story.town[kBasementDoor] = 1;
	story.town[kBroadStreetVisit] = 2;
	story.town[kSushiChoice4Taken] = 1;
	auto present = enter(story);
	ASSERT_TRUE(present);
	EXPECT_EQ(run(*present, 308), (std::vector<std::string>{stageLine(4, 1), stageLine(4, 13), stageLine(4, 2),
	                                                          stageLine(4, 3), stageLine(4, 4), stageLine(4, 5)}));
	EXPECT_EQ(present->story().town[kHotspot5Used], 1);
	EXPECT_EQ(present->story().town[kBasementDoor], 1);
	EXPECT_EQ(run(*present, 308), std::vector<std::string>{stageLine(4, 6)});

	story.town[kKevinGone] = 1;
	auto gone = enter(story);
	ASSERT_TRUE(gone);
	EXPECT_EQ(run(*gone, 308), (std::vector<std::string>{stageLine(4, 7), stageLine(4, 8), stageLine(4, 9),
	                                                       stageLine(4, 10)}));
	EXPECT_EQ(gone->story().town[kBasementDoor], 2);
	EXPECT_EQ(gone->story().town[kHotspot6Gone], 1);
	EXPECT_EQ(run(*gone, 308), std::vector<std::string>{stageLine(4, 11)});

	// The story still has kKevinGone set from the previous case; only the sushi choice is taken
	// away.
	story.town[kSushiChoice4Taken] = 0;
	auto early = enter(story);
	ASSERT_TRUE(early);
	EXPECT_EQ(run(*early, 308), std::vector<std::string>{stageLine(4, 0)});
}

TEST_F(WorkshopTest, Item13SendsKevinAway) {
	DashwickRoomStory story;
	story.town[kHotspot5Used] = 1;
	auto room = enter(story);
	ASSERT_TRUE(room);
	inventory.add(13, false);
	const std::vector<std::string> said = run(*room, 335);
	ASSERT_FALSE(said.empty());
	EXPECT_EQ(said.back(), stageLine(28, 8));
	EXPECT_EQ(room->story().town[kKevinGone], 1);
	EXPECT_EQ(room->story().town[kHotspot5Used], 0);
	EXPECT_EQ(room->story().town[kChoice11Taken], 1);
	EXPECT_FALSE(inventory.contains(13));
	// With Kevin sent away, region value 13 maps to no hotspot, as in the hotspot map test.
	room->regionTable()[256 + 40] = 13;
	room->applyCustomHotspotState();
	EXPECT_EQ(room->regionTable()[256 + 40], 0);
}

// Action 336 offers item 29 with its state in townStates[1]. State 0 draws a remark shown once,
// while states of 2 or more hand the item over for items 12, 24, 25 and 26. kChoice4Taken is set
// in every row; the closing case without it gets only line(29, 0).
TEST_F(WorkshopTest, Item29IsRemarkedOnceAStateAndTakenWhenReady) {
	const struct {
		const char *name;
		uint8 stage;
		bool shown;
		std::vector<std::string> first;
		bool taken;
	} cases[] = {
	    {"state 0", 0, false, {stageLine(29, 1), stageLine(28, 0), stageLine(29, 2)}, false},
	    {"state 0 again", 0, true, {stageLine(29, 36)}, false},
	    {"state 2", 2, false, {stageLine(29, 19), stageLine(28, 0), stageLine(29, 20)}, true},
	    {"a state past 2 counts as 2", 3, false, {stageLine(29, 19), stageLine(28, 0), stageLine(29, 20)}, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		story.town[kChoice4Taken] = 1;
		story.town[kItem29State0Shown] = c.shown;
		auto room = enter(story);
		ASSERT_TRUE(room);
		inventory.add(29, false);
		inventory.townStates[1] = c.stage;
		const std::vector<std::string> said = run(*room, 336);
		ASSERT_GE(said.size(), c.first.size());
		EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + c.first.size()), c.first);
		EXPECT_EQ(room->story().town[kItem29Given], c.taken);
		for (uint8 item : {12, 24, 25, 26})
			EXPECT_EQ(inventory.contains(item), c.taken) << (int)item;
		EXPECT_EQ(inventory.contains(29), !c.taken);
		// When the state-0 remark was not yet shown, the action either takes the item or records
		// the remark as shown.
		if (!c.shown) {
			EXPECT_TRUE(c.taken || room->story().town[kItem29State0Shown]);
		}
	}
	DashwickRoomStory early;
	auto room = enter(early);
	ASSERT_TRUE(room);
	EXPECT_EQ(run(*room, 336), std::vector<std::string>{stageLine(29, 0)});
}

TEST_F(WorkshopTest, TheWrenchSceneEndsWithTheTool) {
	DashwickRoomStory story;
	story.town[kItem11TalkDone] = 1;
	story.town[kWrenchStage] = 1;
	auto room = enter(story);
	ASSERT_TRUE(room);
	const std::vector<std::string> said = run(*room, 320);
	EXPECT_EQ(said, (std::vector<std::string>{stageLine(16, 3), stageLine(16, 4), stageLine(16, 5), stageLine(16, 6),
	                                          stageLine(16, 7), stageLine(16, 8), stageLine(16, 9)}));
	EXPECT_EQ(room->story().town[kToolStage], 1);
	EXPECT_EQ(room->story().town[kWrenchStage], 2);
	// After the wrench scene, Kevin's animation comes from chunk 13 and the wrench stage is 2, so
	// a second try only says line(16, 2).
	EXPECT_EQ(room->kevinChunk(), 13u);
	EXPECT_EQ(run(*room, 320), std::vector<std::string>{stageLine(16, 2)});

	std::map<uint, Bytes> damaged = chunks();
	// Entry still succeeds without chunk 29, but playing action 320 throws, so that chunk is read
	// during the wrench scene.
	damaged.erase(29);
	writeRoom(6300, damaged);
	auto broken = enter(story);
	ASSERT_TRUE(broken);
	broken->execute(320, true);
	EXPECT_THROW(settle(*broken), Common::FatalError);
}

TEST_F(WorkshopTest, KevinsIdleKeepsToItsPhases) {
	auto room = enter();
	ASSERT_TRUE(room);
	// The frame bounds per idle state; for example, state 3 keeps frames 33 to 59. After 5000
	// advances the state must have left 0 at least once.
	const uint8 first[6] = {0, 1, 3, 33, 61, 87}, last[6] = {0, 2, 28, 59, 86, 90};
	bool moved = false;
	for (int i = 0; i < 5000; ++i) {
		room->advanceKevinIdle();
		const uint8 s = room->kevinIdleState(), f = room->kevinFrame();
		ASSERT_LE(s, 5);
		EXPECT_TRUE(f >= first[s] && f <= last[s]) << (int)s << " " << (int)f;
		moved = moved || s != 0;
	}
	EXPECT_TRUE(moved);
}

TEST_F(WorkshopTest, TheForegroundPatchesScrollFasterThanTheRoom) {
	const struct {
		int camera;
		// The patch x-positions follow the camera faster than the room does. The first patch moves
		// about 4/3 of a pixel per camera pixel (1230 at camera 0, 830 at 300) and the second 6/5
		// (240 to -120). Pixels outside 0 to 1023 are not checked.
		int first, second; ///< x of each patch's pixel (patch x 10)
	} cases[] = {{0, 1230, 240}, {596, 436, -475}, {300, 830, -120}};
	const Common::Array<byte> patches[2] = {Common::Array<byte>(), Common::Array<byte>()};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.camera);
		Common::Array<byte> both[2];
		for (uint i = 0; i < 2; ++i) {
			const Bytes p = pixelPatch(10, (uint16)(5 + i), (uint16)(0x100 + i));
			both[i] = Common::Array<byte>(p.data(), p.size());
		}
		Graphics::ManagedSurface view;
		view.create(1024, 600, Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
		view.clear(0);
		EXPECT_TRUE(Dashwick::drawWorkshopPatches(both, view, c.camera));
		for (uint i = 0; i < 2; ++i) {
			const int x = i ? c.second : c.first;
			if (x >= 0 && x < 1024) {
				EXPECT_EQ(view.getPixel(x, 5 + i), 0x100u + i);
			}
		}
	}
	Graphics::ManagedSurface view;
	view.create(16, 16, Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
	// Two empty patch arrays draw nothing and return false.
	EXPECT_FALSE(Dashwick::drawWorkshopPatches(patches, view, 0));
}

TEST_F(WorkshopTest, AMissingLayerOrForegroundRefusesTheRoom) {
	for (uint chunk : {4u, 5u, 6u, 13u}) {
		SCOPED_TRACE(chunk);
		std::map<uint, Bytes> damaged = chunks();
		// Chunks 4 and 5 are emptied, while chunks 6 and 13 get an empty one-frame animation. In
		// each case start returns null instead of a room.
		damaged[chunk] = chunk <= 5 ? Bytes() : emptyAnimation(1);
		writeRoom(6300, damaged);
		EXPECT_FALSE(start<Scene6300>(6301));
	}
}

} // namespace
} // namespace Velmora
