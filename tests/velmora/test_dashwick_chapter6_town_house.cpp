// The town house of the last chapter: the room behind its door, with the
// insect and item 15, on small built archives and stages.

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick_hero_fixture.h"
#include "dashwick_room_test.h"

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;
using Dashwick::Scene8400;
using Dashwick::Scene8410;

std::vector<std::string> range(uint32 text, uint32 first, uint32 last) {
	std::vector<std::string> out;
	for (uint32 v = first; v <= last; ++v)
		out.push_back(stageLine(text, v));
	return out;
}

// --- Room 8400 ----------------------------------------------------------------------------

class DashwickRoom8400Test : public DashwickRoomTest {
protected:
	// Builds the chapter 6 archive with the two hotspot names the door tests read, then writes
	// room 8400 with its animation chunks and spoken cues.
	void SetUp() override {
		setUpRooms(6, {{"hotspot.8400.3", "Door"}, {"hotspot.8400.8", "Open door"}});
		// Each pair is a chunk number and the frame count handed to emptyAnimation, so chunk 9,
		// for example, becomes an empty animation of 123 frames.
		const std::pair<uint, uint> animations[] = {{4, 3},   {5, 37},  {6, 36},  {7, 33},  {8, 47},  {9, 123},
		                                            {10, 2},  {11, 126}, {12, 99}, {13, 111}, {14, 42}, {15, 39}};
		std::map<uint, Bytes> chunks;
		for (const auto &a : animations)
			chunks[a.first] = emptyAnimation(a.second);
		Cues cues = {{1, 0}, {2, 0}, {5, 0}, {6, 0}, {8, 0}, {9, 0}, {10, 0}, {10, 1}, {11, 0}};
		for (uint32 v = 0; v <= 13; ++v) {
			cues.push_back({0, v});
			cues.push_back({20, v});
		}
		for (uint32 v = 0; v <= 4; ++v) {
			cues.push_back({3, v});
			cues.push_back({4, v});
			cues.push_back({7, v});
		}
		writeRoom(8400, chunks, cues, 4);
	}

	/** The room entered as `loaded`, first visit over, with the story bytes `bytes`. */
	std::unique_ptr<Scene8400> enter(std::initializer_list<std::pair<uint, uint8>> bytes, uint16 loaded = 8400) {
		// Sets the visited flag so the first-arrival remark stays out of the lines each test
		// compares. `loaded` picks the room number the scene is entered as, 8400 to 8403.
		DashwickRoomStory story = storyWith(bytes);
		story.finale[kRoom8400Visited] = 1;
		return start<Scene8400>(loaded, story);
	}

	/** Plays until the room asks for another or stands idle, at most `frames` frames; the lines said. */
	std::vector<std::string> playOut(Scene8400 &room, int frames = 4000) {
		std::vector<std::string> said;
		// Plays one frame at a time so the loop can stop on the frame the room names a next room.
		for (int i = 0; i < frames && !room.nextRoom; ++i) {
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
			// The i > 5 guard gives the room a few frames to start its entry scene before an idle
			// room ends the loop early.
			if (i > 5 && !room.busy() && !room.walking() && !room.animationAction() && !room.updateCustomSequence())
				break;
		}
		return said;
	}
};

TEST_F(DashwickRoom8400Test, TheFirstArrivalRemarkIsSaidOnce) {
	auto room = start<Scene8400>(8400);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->heroPosition(), Common::Point(2591, 229));
	EXPECT_EQ(play(*room, 200), stageLines({{0, 0}}));
	EXPECT_EQ(room->heroPosition(), Common::Point(2445, 318));
	EXPECT_EQ(room->heroFacing(), 5);
	auto again = start<Scene8400>(8400, room->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(play(*again, 200).empty());
}

// With the door still shut, action 305 gives 4,0, action 306 gives 5,0 and sets DoorTried, and
// action 304 gives 3,1. Before item 21 is used, region entry 258 holds 2 and the cursor for
// hotspot 3 is 0.
TEST_F(DashwickRoom8400Test, TheDoorIsTriedThenOpenedWithItem21AndLeadsIn) {
	auto room = enter({});
	ASSERT_TRUE(room);
	room->execute(305, true);
	EXPECT_EQ(play(*room, 10), stageLines({{4, 0}}));
	room->execute(306, true);
	EXPECT_EQ(playOut(*room, 2000), stageLines({{5, 0}}));
	EXPECT_EQ(room->story().finale[kRoom8400DoorTried], 1);
	room->execute(304, true);
	EXPECT_EQ(play(*room, 10), stageLines({{3, 1}}));
	EXPECT_EQ(room->regionTable()[256 + 2], 2);
	EXPECT_EQ(room->actionCursor(3), 0);

	// Uses item 21 on hotspot 3 and records the door frame only when it changes, so the expected
	// list 0,1,2 shows the door steps through each frame once and skips none.
	room->useItem(21, 3);
	std::vector<uint32> doorFrames = {room->doorFrame()};
	std::vector<std::string> said;
	for (int i = 0; i < 4000 && !room->nextRoom; ++i) {
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
		if (room->doorFrame() != doorFrames.back())
			doorFrames.push_back(room->doorFrame());
	}
	EXPECT_EQ(said, stageLines({{10, 0}, {10, 1}}));
	EXPECT_EQ(doorFrames, (std::vector<uint32>{0, 1, 2}));
	// After the door opens, the room leads to 8410. The door rests on frame 2, region entry 258
	// becomes 4, cursor 4 is used, the hotspot takes the "Open door" name from SetUp, and only the
	// false variant has an "open" caption.
	EXPECT_EQ(room->nextRoom, 8410);
	EXPECT_EQ(room->doorFrame(), 2u);
	EXPECT_EQ(room->story().finale[kRoom8400DoorOpen], 1);
	EXPECT_EQ(room->regionTable()[256 + 2], 4);
	EXPECT_EQ(room->actionCursor(3), 4);
	EXPECT_EQ(room->hotspotName(3), Common::U32String("Open door"));
	EXPECT_STREQ(room->actionCaptionVariant(3, false, 0), "open");
	EXPECT_EQ(room->actionCaptionVariant(3, true, 0), nullptr);
}

TEST_F(DashwickRoom8400Test, TheOpenDoorAnswersItemsAndTextsWithItsOwnLines) {
	struct Case {
		uint16 action;
		uint8 open;
		std::vector<std::string> said;
	};
	const Case cases[] = {
	    {316, 1, {DashwickFixtures::remarkText(2, 0)}},
	    {317, 1, {DashwickFixtures::remarkText(2, 0)}},
	    {317, 0, stageLines({{11, 0}})},
	    {304, 1, stageLines({{3, 2}})},
	    {305, 1, stageLines({{4, 2}})},
	};
	for (const Case &c : cases) {
		// Packs the case into one number for the trace, so 3171 means action 317 with the door
		// open.
		SCOPED_TRACE(c.action * 10 + c.open);
		auto room = enter({{kRoom8400DoorOpen, c.open}, {kRoom8400DoorTried, 1}});
		ASSERT_TRUE(room);
		// Frame 2 is the open frame that the door animation ends on in the previous test.
		EXPECT_EQ(room->doorFrame(), c.open ? 2u : 0u);
		room->execute(c.action, true);
		EXPECT_EQ(play(*room, 20), c.said);
		EXPECT_EQ(room->nextRoom, 0);
	}
}

// The first search (309) says 7,0 to 7,2, gives item 14 and sets ItemTaken; a second search only
// says 7,3 and 7,4. Both leave the animation action back at 0.
TEST_F(DashwickRoom8400Test, SearchingGivesItem14Once) {
	auto room = enter({{kRoom8400DoorOpen, 1}});
	ASSERT_TRUE(room);
	room->execute(309, true);
	EXPECT_EQ(playOut(*room, 400), stageLines({{7, 0}, {7, 1}, {7, 2}}));
	EXPECT_TRUE(inventory.contains(14));
	EXPECT_EQ(room->story().finale[kRoom8400ItemTaken], 1);
	EXPECT_EQ(room->animationAction(), 0);
	room->execute(309, true);
	EXPECT_EQ(playOut(*room, 400), stageLines({{7, 3}, {7, 4}}));
	EXPECT_EQ(room->animationAction(), 0);
}

TEST_F(DashwickRoom8400Test, TheOverheardRoundCyclesAcrossVisitsFromTheMap) {
	const struct {
		uint8 round;
		uint32 first;
		uint8 next;
	} cases[] = {{0, 2, 1}, {1, 6, 2}, {2, 10, 1}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.round);
		auto room = enter({{kRoom8400OverheardRound, c.round}, {kRoom8410Progress, 2}}, 8403);
		ASSERT_TRUE(room);
		EXPECT_TRUE(room->heroHidden());
		EXPECT_EQ(room->cameraX(), 1568);
		EXPECT_TRUE(room->arrivalShown());
		std::vector<std::string> expected = stageLines({{0, 1}});
		const std::vector<std::string> talk = range(0, c.first, c.first + 3);
		expected.insert(expected.end(), talk.begin(), talk.end());
		EXPECT_EQ(playOut(*room), expected);
		EXPECT_EQ(room->nextRoom, 8350);
		EXPECT_EQ(room->story().finale[kRoom8400OverheardRound], c.next);
	}
}

// Entered as 8402 with 8410 progress at 2, the hero stands at 1104,377 and the arrival is not
// shown yet. The room plays all fourteen lines of text 20 and leads to 8350, leaving the hero
// hidden, the arrival shown and the listed end frames set with the hiding animation stopped.
TEST_F(DashwickRoom8400Test, LeavingTheHouseAfterTheTakeWatchesTheVisitorsArrive) {
	auto room = enter({{kRoom8410Progress, 2}}, 8402);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->heroPosition(), Common::Point(1104, 377));
	EXPECT_FALSE(room->arrivalShown());
	std::vector<std::string> expected = range(20, 0, 13);
	EXPECT_EQ(playOut(*room), expected);
	EXPECT_EQ(room->nextRoom, 8350);
	EXPECT_TRUE(room->heroHidden());
	EXPECT_TRUE(room->arrivalShown());
	EXPECT_EQ(room->visitorAFrame(), 31u);
	EXPECT_EQ(room->visitorBFrame(), 20u);
	EXPECT_EQ(room->lookoutFrame(), 14);
	EXPECT_FALSE(room->hidingRunning());
	EXPECT_EQ(room->hidingFrame(), 110u);
}

// Entered as 8401 with kVivevOutside set, nothing is said, the hero stays visible and the room
// stays put.
TEST_F(DashwickRoom8400Test, ComingOutOfTheHouseOtherwiseEndsAtTheDoor) {
	auto room = enter({{kRoom8410Progress, 2}, {kVivevOutside, 1}}, 8401);
	ASSERT_TRUE(room);
	EXPECT_TRUE(playOut(*room, 200).empty());
	EXPECT_EQ(room->animationAction(), 0);
	EXPECT_FALSE(room->heroHidden());
	EXPECT_EQ(room->nextRoom, 0);
}

TEST_F(DashwickRoom8400Test, TheCameraPansByItsStepEvery10MsAndHoldsTheScene) {
	auto room = enter({{kRoom8410Progress, 2}}, 8403);
	ASSERT_TRUE(room);
	// The empty-bodied loop plays frames until the first spoken line comes, or until 200 frames
	// pass.
	for (int i = 0; i < 200 && play(*room, 1).empty(); ++i) {
	}
	ASSERT_EQ(room->cameraX(), 1568);
	// The pan target is set within five frames of that line.
	for (int i = 0; i < 5 && room->panTarget() == -1; ++i)
		play(*room, 1);
	ASSERT_EQ(room->panTarget(), 552);
	int camera = room->cameraX();
	// Each frame moves the camera 16 to the left, and MAX keeps it from going past 552. From 1568,
	// 63 full steps reach 560 and the 64th is cut short at 552. updateCustomSequence stays true
	// until the pan ends.
	while (room->panTarget() != -1) {
		EXPECT_TRUE(room->updateCustomSequence());
		ASSERT_TRUE(play(*room, 1).empty());
		EXPECT_EQ(room->cameraX(), MAX(camera - 16, 552));
		camera = room->cameraX();
	}
	EXPECT_EQ(camera, 552);
	EXPECT_FALSE(room->updateCustomSequence());
}

// A click's x is clamped into 480 to 2462 and its y is kept. The call returns false in every case
// shown.
TEST_F(DashwickRoom8400Test, ClicksAreKeptWithinTheStreet) {
	auto room = enter({});
	ASSERT_TRUE(room);
	const std::pair<int16, int16> cases[] = {{10, 480}, {480, 480}, {1500, 1500}, {2462, 2462}, {2590, 2462}};
	for (const auto &c : cases) {
		Common::Point p(c.first, 400);
		EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p, Common::Point(c.second, 400));
	}
}

// --- Room 8410 ----------------------------------------------------------------------------

class DashwickRoom8410Test : public DashwickRoomTest {
protected:
	// Room 8410 gets chunk 4 as a pixel patch at 7,8 with value 0x5555 and chunk 5 as a 298-frame
	// empty animation. RESOURCE.001 holds the hero action file with the pair 179,11.
	void SetUp() override {
		setUpRooms(6, {{"hotspot.8410.2", "Shelf"}, {"item.6.15", "Item 15"}});
		std::map<uint, Bytes> chunks;
		chunks[4] = pixelPatch(7, 8, 0x5555);
		chunks[5] = emptyAnimation(298);
		writeRoom(8410, chunks, {{0, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}}, 2);
		folder.write("RESOURCE.001", DashwickHero::actionFile({{179, 11}}));
	}

	/** The room on a later visit, with the story bytes `bytes`. */
	std::unique_ptr<Scene8410> enter(std::initializer_list<std::pair<uint, uint8>> bytes) {
		inventory.startChapter(6);
		DashwickRoomStory story = storyWith(bytes);
		// As in room 8400, the visited flag keeps the arrival remark out of later tests.
		story.finale[kRoom8410Visited] = 1;
		return start<Scene8410>(8410, story);
	}
};

// The first visit faces the hero to 5, says 0,0 within five frames and stores the visited flag; a
// second visit from that story is silent.
TEST_F(DashwickRoom8410Test, TheArrivalRemarkIsSaidOnTheFirstVisitOnly) {
	auto room = start<Scene8410>(8410);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->heroFacing(), 5);
	EXPECT_EQ(play(*room, 5), stageLines({{0, 0}}));
	EXPECT_EQ(room->story().finale[kRoom8410Visited], 1);
	auto again = start<Scene8410>(8410, room->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(play(*again, 5).empty());
}

TEST_F(DashwickRoom8410Test, LookingAndUsingTheShelfByStory) {
	struct Case {
		uint16 action;
		uint8 allowed;
		uint8 progress;
		std::vector<std::string> said;
		uint8 progressAfter;
	};
	const Case cases[] = {
	    {303, 0, 0, stageLines({{2, 0}}), 1},         {303, 0, 1, stageLines({{2, 1}}), 1},
	    {303, 3, 0, stageLines({{2, 2}}), 0},         {304, 0, 0, stageLines({{2, 0}, {3, 0}}), 1},
	    {304, 2, 1, stageLines({{3, 0}}), 1},         {304, 3, 0, stageLines({{2, 2}, {3, 1}, {3, 2}}), 2},
	    {304, 3, 1, stageLines({{3, 1}, {3, 2}}), 2},
	};
	for (const Case &c : cases) {
		// For example, 30431 is action 304 with allowed 3 and progress 1.
		SCOPED_TRACE(c.action * 100 + c.allowed * 10 + c.progress);
		auto room = enter({{kRoom8380Progress, c.allowed}, {kRoom8410Progress, c.progress}});
		ASSERT_TRUE(room);
		room->execute(c.action, true);
		EXPECT_EQ(play(*room, 60), c.said);
		EXPECT_EQ(room->story().finale[kRoom8410Progress], c.progressAfter);
		EXPECT_EQ(inventory.contains(15), c.progressAfter == 2);
	}
}

// After action 401, grabbing is still true 21 frames in and progress is still 1. It stops within
// the next 20 frames, and progress 2 and item 15 follow within five more, so the take is written
// only after the hold.
TEST_F(DashwickRoom8410Test, TheGrabHoldsTheRoomFor660MsShowingTheActionFrames) {
	auto room = enter({{kRoom8380Progress, 3}, {kRoom8410Progress, 1}});
	ASSERT_TRUE(room);
	room->execute(401, true);
	play(*room, 1);
	ASSERT_TRUE(room->grabbing());
	play(*room, 20); // 420 ms
	EXPECT_TRUE(room->grabbing());
	EXPECT_EQ(room->story().finale[kRoom8410Progress], 1);
	play(*room, 20);
	EXPECT_FALSE(room->grabbing());
	play(*room, 5);
	EXPECT_EQ(room->story().finale[kRoom8410Progress], 2);
	EXPECT_TRUE(inventory.contains(15));
}

// Captures the state before the take starts. The game type is set to match the type the
// replacement scene is built with, then the take is begun and left running.
TEST_F(DashwickRoom8410Test, AGameLoadedDuringTheTakeWritesNothingMore) {
	auto room = enter({{kRoom8380Progress, 3}, {kRoom8410Progress, 1}});
	ASSERT_TRUE(room);
	play(*room, 5);
	DashwickSaveState saved;
	room->captureState(saved);
	saved.gameType = kDashwickFullGame;
	room->execute(304, true);
	play(*room, 10);
	ASSERT_TRUE(room->busy());

	// Loading makes the room anew from the saved game; the take's steps go with the old one.
	room = begin(std::make_unique<Scene8410>(audio, inventory, strings, kDashwickFullGame), 8410,
	             DashwickRoomStory());
	// After restoring the saved state into the fresh scene, 200 frames pass with no grab, progress
	// stays 1 and item 15 is not given.
	ASSERT_TRUE(room);
	ASSERT_TRUE(room->restoreState(saved, now, false));
	play(*room, 200);
	EXPECT_FALSE(room->grabbing());
	EXPECT_EQ(room->story().finale[kRoom8410Progress], 1);
	EXPECT_FALSE(inventory.contains(15));
}

// At progress 0 the shelf is "Shelf", and at 1 it takes the item's name. At 2 its region entry
// drops to 0 and the patch pixel 0x5555 is drawn; otherwise the room's own pixel shows. The camera
// is set to 0 so room x 7 lands on screen x 7.
TEST_F(DashwickRoom8410Test, TheShelfIsNamedAfterItsItemOnceSeenAndGoneOnceTaken) {
	const struct {
		uint8 progress;
		const char *name;
		uint8 hotspot;
		bool patched;
	} cases[] = {{0, "Shelf", 2, false}, {1, "Item 15", 2, false}, {2, "Item 15", 0, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.progress);
		auto room = enter({{kRoom8410Progress, c.progress}});
		ASSERT_TRUE(room);
		EXPECT_EQ(room->hotspotName(2), Common::U32String(c.name));
		EXPECT_EQ(room->regionTable()[256 + 2], c.hotspot);
		room->setCameraX(0);
		room->draw();
		EXPECT_EQ(room->screen().getPixel(7, DashwickRoomScene::kViewTop + 8),
		          c.patched ? 0x5555u : DashwickFixtures::roomPixel(7, 8));
	}
}

// Action 302 leads to 8402, the entry that plays the visitors scene, only when kVivevOutside is 0
// and progress is 2; every other case shown leads to 8401.
TEST_F(DashwickRoom8410Test, LeavingPicksTheEntryOfTheDoorRoom) {
	const struct {
		uint8 outside;
		uint8 progress;
		uint16 target;
	} cases[] = {{0, 2, 8402}, {1, 2, 8401}, {0, 1, 8401}};
	for (const auto &c : cases) {
		auto room = enter({{kVivevOutside, c.outside}, {kRoom8410Progress, c.progress}});
		ASSERT_TRUE(room);
		room->execute(302, true);
		play(*room, 2);
		EXPECT_EQ(room->nextRoom, c.target);
	}
}

// The route starts even, and each advance moves the frame one step from run.first toward run.last.
// For a run from 5 to 2, that is three steps: 4, 3, 2.
TEST_F(DashwickRoom8410Test, TheInsectFliesItsRunFrameByFrameThenRestsOnTheOtherSide) {
	auto room = enter({});
	ASSERT_TRUE(room);
	const uint32 route = room->insectRoute();
	ASSERT_EQ(route % 2, 0u);
	const Scene8410::InsectRun &run = Scene8410::kInsectRuns[route];
	EXPECT_EQ(room->insectFrame(), run.first);
	// Takes the distance without letting the unsigned subtraction wrap when the run goes downward.
	const uint32 steps = run.first < run.last ? run.last - run.first : run.first - run.last;
	for (uint32 i = 1; i <= steps; ++i) {
		room->advanceInsect();
		ASSERT_EQ(room->insectFrame(), run.first < run.last ? run.first + i : run.first - i);
	}
	EXPECT_TRUE(room->insectMoving());
	// One advance past the last frame stops the insect on side 1.
	room->advanceInsect();
	EXPECT_FALSE(room->insectMoving());
	EXPECT_EQ(room->insectSide(), 1);
	// While resting, only frames 2 and 3 are shown, until it moves again on an odd route that
	// starts at that run's first frame.
	for (int i = 0; i < 3000 && !room->insectMoving(); ++i) {
		room->advanceInsect();
		ASSERT_TRUE(room->insectMoving() || room->insectFrame() == 2 || room->insectFrame() == 3);
	}
	ASSERT_TRUE(room->insectMoving());
	EXPECT_EQ(room->insectRoute() % 2, 1u);
	EXPECT_EQ(room->insectFrame(), Scene8410::kInsectRuns[room->insectRoute()].first);
}

TEST_F(DashwickRoom8410Test, ClicksAreKeptBetweenTheWalls) {
	auto room = enter({});
	ASSERT_TRUE(room);
	// A click's x is clamped into 144 to 678 and its y is kept.
	const std::pair<int16, int16> cases[] = {{10, 144}, {144, 144}, {500, 500}, {678, 678}, {900, 678}};
	for (const auto &c : cases) {
		Common::Point p(c.first, 450);
		EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p, Common::Point(c.second, 450));
	}
}

} // namespace
} // namespace Velmora
