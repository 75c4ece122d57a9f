// Room 6010, the studio: the depth rule, the studio clip's steps, the
// speaker's three stages and the object they reveal, the pickups, the ways
// out, the entries, and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter6/scene6010.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

class Scene6010Test : public ChapterRoomTest {
protected:
	// Writes doorItem as the door colour's starting item and rightFloor as the right floor's
	// region in chunk 3. It then rebuilds the engine in roomState and loads the room ready for
	// actions.
	Scene6010 &load(uint16 roomState = 6010, uint8 doorItem = 3, uint8 rightFloor = 2) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(6010);
		f.chunks[3][256 + kDoorColour] = doorItem;
		f.chunks[3][RoomFixtures::kRightFloorColour] = rightFloor;
		installChapterRoom(folder, 6010, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene6010>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	// Also checks that the room claims the action.
	void act(Scene6010 &r, uint16 action) { EXPECT_TRUE(r.dispatchCustomSceneAction(action)) << action; }
	std::unique_ptr<Scene6010> room;
};

// All base thresholds are 200, and entries 0 and 4 are always copied as they are. In region 1, x
// 500 and 575 set entries 1 to 3 to 999, while x 600 leaves them. Regions 3 and 8 give 999, 0,
// 999; regions 5 and 7 give 999, 0, 0. Regions 2 and 4 change nothing.
TEST_F(Scene6010Test, TheDepthRuleFollowsTheFloorRegion) {
	Scene6010 &r = load();
	Common::Array<uint16> &read = r.surfaces().baseDepthThresholds;
	read = Common::Array<uint16>(5, 200);
	struct Case {
		uint8 region;
		int x;
		uint16 t1, t2, t3;
	};
	const Case cases[] = {{1, 500, 999, 999, 999}, {1, 600, 200, 200, 200}, {1, 575, 999, 999, 999},
	                      {2, 870, 200, 200, 200}, {3, 100, 999, 0, 999},   {8, 100, 999, 0, 999},
	                      {5, 100, 999, 0, 0},     {7, 100, 999, 0, 0},     {4, 100, 200, 200, 200}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.region << " at " << c.x);
		r.updateSceneDepthThresholds(c.region, c.x, 300);
		const Common::Array<uint16> &working = r.surfaces().workingDepthThresholds;
		ASSERT_EQ(working.size(), 5u);
		EXPECT_EQ(working[0], 200);
		EXPECT_EQ(working[1], c.t1);
		EXPECT_EQ(working[2], c.t2);
		EXPECT_EQ(working[3], c.t3);
		EXPECT_EQ(working[4], 200);
	}
	// The switch reads the region stored with the actor's pose: the test room's left floor is
	// region 1, its right floor region 2 from x 512.
	const std::pair<int, bool> switches[] = {{500, true}, {600, false}, {879, false}, {900, true}};
	for (const auto &[x, depthTest] : switches) {
		// The pose stores the region under x, so the depth test follows the floor: on at 500 and
		// 900, off at 600 and 879.
		r.setActiveActorPose(x, 300, 1, 0);
		EXPECT_EQ(r.shouldUseActorDepthTest(x, 300), depthTest) << x;
	}
	// Three entries are too few for indices 1 to 3 to be set.
	read.resize(3);
	r.updateSceneDepthThresholds(3, 100, 300);
	EXPECT_EQ(r.surfaces().workingDepthThresholds.size(), 3u) << "a short table is only reset";
}

// The first clip (toMuseum false) shows frame = step for steps 0 to 119. Steps 120 to 159 pause
// (-1). From 160 the frame is the step minus 40, up to 258 (frame 218); it ends at 259. The museum
// clip pauses for steps 0 to 15, then shows step - 16 up to 112 (frame 96). It pauses from 113 to
// 154, shows step - 58 from 155 to 274 (frame 216), and ends at 275.
TEST_F(Scene6010Test, TheStudioClipsStepsAndPauses) {
	struct Case {
		bool toMuseum;
		uint32 step;
		int32 frame;
	};
	const Case cases[] = {{false, 0, 0},   {false, 119, 119}, {false, 120, -1}, {false, 159, -1}, {false, 160, 120},
	                      {false, 258, 218}, {false, 259, -1}, {true, 0, -1},    {true, 15, -1},   {true, 16, 0},
	                      {true, 112, 96},  {true, 113, -1},   {true, 154, -1},  {true, 155, 97},  {true, 274, 216},
	                      {true, 275, -1}};
	for (const Case &c : cases)
		EXPECT_EQ(Scene6010::studioClipFrame(c.toMuseum, c.step), c.frame) << c.toMuseum << " " << c.step;
}

// With flag 143 at 1, the first 301 sets flag 145 to 1. The second 301 sets 145 to 2 and 144 to 1,
// puts item 6 back on the door colour and clears the overlay. A third 301 changes nothing. Action
// 311 then gives item 89, clears flag 144 and removes the item again.
TEST_F(Scene6010Test, TheSpeakerRevealsTheObjectInThreeStages) {
	Scene6010 &r = load(6010, 6);
	flag(143) = 1;
	r.applySceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(itemOf(kDoorColour), 0) << "no object yet";
	act(r, 301);
	EXPECT_EQ(flag(145), 1);
	EXPECT_EQ(flag(144), 0);
	act(r, 301);
	EXPECT_EQ(flag(145), 2);
	EXPECT_EQ(flag(144), 1);
	EXPECT_EQ(itemOf(kDoorColour), 6);
	EXPECT_EQ(r.layerStack().size(), 0u) << "the overlay's layers are gone";
	EXPECT_FALSE(r.overlayPlayer().replacesActor);
	act(r, 301);
	EXPECT_EQ(flag(145), 2);
	act(r, 311);
	EXPECT_TRUE(holds(89));
	EXPECT_EQ(flag(144), 0);
	EXPECT_EQ(itemOf(kDoorColour), 0);
	EXPECT_EQ(state().gameplayState, 6010);
}

// With flag 143 at 0, action 301 always moves to 6040. Only an exchange value of 2 advances, to 3.
TEST_F(Scene6010Test, OnceOpenTheWayLeadsToThePaintRoom) {
	struct Case {
		uint8 exchange, exchangeAfter;
	};
	for (const Case &c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 3}}) {
		Scene6010 &r = load();
		flag(143) = 0;
		flag(145) = c.exchange;
		act(r, 301);
		EXPECT_EQ(flag(145), c.exchangeAfter);
		EXPECT_EQ(state().gameplayState, 6040);
	}
}

TEST_F(Scene6010Test, TheHotspotsOfTheOpenAndClosedStudio) {
	struct Case {
		uint8 loadedItem, closed, shown;
		uint8 item;
	};
	// Item 3 stays whatever the flags. Item 4 shows only while flag 143 is set. Item 6 also needs
	// flag 144.
	const Case cases[] = {{4, 0, 0, 0}, {4, 1, 0, 4}, {6, 1, 1, 6}, {6, 0, 0, 0}, {3, 0, 0, 3}};
	for (const Case &c : cases) {
		Scene6010 &r = load(6010, c.loadedItem);
		flag(143) = c.closed;
		flag(144) = c.shown;
		r.applySceneStateToHotspotsAndPatches(5);
		EXPECT_EQ(itemOf(kDoorColour), c.item) << (int)c.loadedItem << " closed " << (int)c.closed;
	}
	// Floor region 9 is walked only in the open studio.
	for (uint8 closed : {0, 1}) {
		Scene6010 &r = load(6010, 3, 9);
		flag(143) = closed;
		r.applySceneStateToHotspotsAndPatches(1);
		// With flag 143 set, region 9 at (700, 300) has a walkable mask of 0.
		EXPECT_EQ(r.walkableMaskAt(700, 300) != 0, closed == 0);
	}
	Scene6010 &r = load(6010, 3, 5);
	EXPECT_EQ(r.walkableMaskAt(700, 300), 0) << "regions 2 to 7 are never walked";
	EXPECT_EQ(r.savedHotspotColorMap().size(), 256u);
}

// Two tries give item 88 once and set flag 149. After dropping 88, a third try gives nothing. In a
// fresh room, a quit at 300 ms leaves neither the item nor the flag.
TEST_F(Scene6010Test, TheAction313ObjectIsTakenOnce) {
	Scene6010 &r = load();
	act(r, 313);
	act(r, 313);
	EXPECT_TRUE(holds(88));
	EXPECT_EQ(flag(149), 1);
	state().removeInventoryItem(0, 88);
	act(r, 313);
	EXPECT_FALSE(holds(88)) << "the second try gives nothing";
	Scene6010 &other = load();
	quitAfter(300);
	act(other, 313);
	EXPECT_FALSE(holds(88));
	EXPECT_EQ(flag(149), 0);
}

TEST_F(Scene6010Test, WaysOut) {
	struct Case {
		uint16 action;
		uint8 closed, refused;
		uint16 state;
	};
	// Action 306 reaches 6020 with flag 143 set, and 304 reaches 6050 only with it clear. Action
	// 314 sets state 0xFFFF unless flag 147 is set.
	const Case cases[] = {{306, 1, 0, 6020}, {304, 0, 0, 6050}, {304, 1, 0, 6010},
	                      {314, 0, 0, 0xFFFF}, {314, 0, 1, 6010}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		Scene6010 &r = load();
		flag(143) = c.closed;
		flag(147) = c.refused;
		act(r, c.action);
		EXPECT_EQ(state().gameplayState, c.state);
	}
	EXPECT_EQ(flag(146), 0);
	// A quit at 400 ms during either exit keeps 6010 and leaves flag 146 at 0.
	for (uint16 action : {306, 304}) {
		Scene6010 &r = load();
		flag(143) = 0;
		quitAfter(400);
		act(r, action);
		EXPECT_EQ(state().gameplayState, 6010) << action;
		EXPECT_EQ(flag(146), 0);
	}
	// These ids are claimed with no state checked; 315 is not claimed.
	for (uint16 id : {302, 303, 305, 307, 308, 309, 310, 312})
		act(load(), id);
	EXPECT_FALSE(load().dispatchCustomSceneAction(315));
}

// In state 6010 with flag 63 set, the entry sets flag 147 and places the actor at x 807. State
// 6011 places it at 327; with flag 148 set, the entry gives item 105 and clears the flag. In state
// 6013 with flag 143 set, it starts cue 11 and keeps the state.
TEST_F(Scene6010Test, Entries) {
	Scene6010 &r = load(6010);
	flag(63) = 1;
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(147), 1) << "the travel map is refused from now on";
	EXPECT_EQ(r.activeActorX(), 807);

	Scene6010 &desk = load(6011);
	EXPECT_EQ(desk.activeActorX(), 327);
	flag(148) = 1;
	desk.runCustomEntrySequence();
	EXPECT_TRUE(holds(105));
	EXPECT_EQ(flag(148), 0);

	Scene6010 &museum = load(6013);
	flag(143) = 1;
	museum.runCustomEntrySequence();
	EXPECT_EQ(state().ambientMusicCue, 11);
	EXPECT_EQ(state().gameplayState, 6013);

	// A quit at 100 ms or at 1200 ms stops the entry before item 105 is given.
	for (uint32 quitAt : {100u, 1200u}) {
		Scene6010 &other = load(6011);
		flag(148) = 1;
		quitAfter(quitAt);
		other.runCustomEntrySequence();
		EXPECT_FALSE(holds(105)) << quitAt;
	}
}

TEST_F(Scene6010Test, RouteCorrections) {
	Scene6010 &r = load();
	struct Case {
		uint8 from, to;
		bool taken;
		int facing;
		bool restore;
	};
	// Each pair taken sets a facing of 4 or 1. All but 7 to 8 also ask for a restore. The pair 1
	// to 2 is not taken and leaves both outputs untouched.
	const Case cases[] = {{9, 3, true, 4, true}, {3, 4, true, 4, true}, {6, 5, true, 4, true}, {6, 7, true, 1, true},
	                      {3, 9, true, 1, true}, {9, 1, true, 1, true}, {7, 8, true, 1, false}, {1, 2, false, 0, false}};
	for (const Case &c : cases) {
		int facing = 0;
		bool restore = false;
		EXPECT_EQ(r.customizeRouteSegment(c.from, c.to, ActorPathBuildState(), ScenePoint(0, 0), facing, restore),
		          c.taken);
		EXPECT_EQ(facing, c.facing);
		EXPECT_EQ(restore, c.restore);
	}
	ActorPathBuildState walk;
	walk.x = 500;
	int facing = 0;
	bool restore = false;
	// From region 8 to 8 with the walk at x 500: a target at x 400 is taken with facing 5, one at
	// x 600 is not, and a route from region 7 is not.
	EXPECT_TRUE(r.customizeRouteFinal(8, 8, walk, 400, 300, facing, restore));
	EXPECT_EQ(facing, 5);
	EXPECT_FALSE(r.customizeRouteFinal(8, 8, walk, 600, 300, facing, restore));
	EXPECT_FALSE(r.customizeRouteFinal(7, 8, walk, 400, 300, facing, restore));
}

} // namespace
