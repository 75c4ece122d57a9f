// Room 2010, the gatekeeper: the exits, the long way into the tomb with its
// interruptions, the patched return, the renamed door, the walkable regions,
// the route corrections and the gatekeeper's blinks.

#include "chapter_room_fixture.h"

#include "chapter2/scene2010.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

const uint8 kRightFloorRegion = 4; ///< the test room's right half, walkable in this room

// Builds room 2010 with its stage text and a right floor region that load() can change.
class Scene2010Test : public ChapterRoomTest {
protected:
	// Starts from the chapter files with the right half marked as region 4 and small name rows for
	// stage 201.
	RoomFixtures::RoomFiles files() {
		RoomFixtures::RoomFiles f = chapterRoomFiles(2010);
		setRightFloorRegion(f, kRightFloorRegion);
		// Small rows count from 1: item 2 is named " door", row 6 " gate".
		f.resource003 = chapterStageText({201}, {" nothing", " door", " r3", " r4", " r5", " gate"});
		return f;
	}
	// rightRegion overrides the region set by files(), so a test can try regions that are not
	// walkable here.
	Scene2010 &load(uint16 roomState = 2010, uint8 rightRegion = kRightFloorRegion) {
		RoomFixtures::RoomFiles f = files();
		setRightFloorRegion(f, rightRegion);
		installChapterRoom(folder, 2010, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene2010>(engine.get());
		loadForActions(*room);
		return *room;
	}
	std::unique_ptr<Scene2010> room;
};

// Each case reloads the room: 301 goes to 2031 and 303 to 2020 while setting flag 131, the
// renaming flag; 302, 304, 306 and 309 leave the state at 2010. Actions 300 and 310 lie outside
// the handled set.
TEST_F(Scene2010Test, ExitsAndRemarks) {
	struct Case {
		uint16 action;
		uint16 state;
		uint8 renamed;
	};
	const Case cases[] = {{301, 2031, 0}, {303, 2020, 1}, {302, 2010, 0}, {304, 2010, 0}, {306, 2010, 0},
	                      {309, 2010, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		Scene2010 &r = load();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(state().gameplayState, c.state);
		EXPECT_EQ(flag(131), c.renamed);
	}
	Scene2010 &r = load();
	EXPECT_FALSE(r.dispatchCustomSceneAction(300));
	EXPECT_FALSE(r.dispatchCustomSceneAction(310));
}

// The actor is placed at (300, 400) facing 4 first. Action 305 ends in state 2100 with flag 130 at
// 1 and the actor at (304, 261); the gatekeeper's idle resumes and layer 1 stays visible.
TEST_F(Scene2010Test, TheLongSequenceEndsInTheTomb) {
	Scene2010 &r = load();
	r.setActiveActorPose(300, 400, 4, 0);
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(state().gameplayState, 2100);
	EXPECT_EQ(flag(130), 1);
	EXPECT_EQ(r.activeActorX(), 304);
	EXPECT_EQ(r.activeActorY(), 261);
	EXPECT_FALSE(r.gatekeeperIdleSuspended());
	EXPECT_TRUE(r.layerStack().activeLayer(1)->sprite.visible) << "he stays where he stepped aside";
}

// Whether by a quit after 100 ms or a pending leave request, 305 still reports handled but the
// state stays 2010 and flag 130 stays 0.
TEST_F(Scene2010Test, AnInterruptedLongSequenceKeepsTheRoom) {
	for (bool leave : {false, true}) {
		SCOPED_TRACE(leave ? "load" : "quit");
		Scene2010 &r = load();
		r.setActiveActorPose(300, 400, 4, 0);
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		EXPECT_TRUE(r.dispatchCustomSceneAction(305));
		EXPECT_EQ(state().gameplayState, 2010);
		EXPECT_EQ(flag(130), 0);
	}
}

// Runs the first-visit test with flag 129 starting at 0 and at 1.
class Scene2010FirstVisitTest : public Scene2010Test, public testing::WithParamInterface<uint8> {};

// A quit after 20 s ends play(); the actor ends at (745, 416) and flag 129 is 1 for either start
// value, so the remark does not push it past 1.
TEST_P(Scene2010FirstVisitTest, TheFirstVisitRemarksOnce) {
	installChapterRoom(folder, 2010, files());
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 2010;
	flag(129) = GetParam();
	quitAfter(20000);
	Scene2010 r(engine.get());
	EXPECT_TRUE(r.play());
	EXPECT_EQ(r.activeActorX(), 745);
	EXPECT_EQ(r.activeActorY(), 416);
	EXPECT_EQ(flag(129), 1);
}

INSTANTIATE_TEST_SUITE_P(Visits, Scene2010FirstVisitTest, testing::Values(0, 1));

// A quit at 50 ms falls within the first walk, before the remark sets flag 129.
TEST_F(Scene2010Test, AQuitDuringTheFirstWalkMakesNoRemark) {
	installChapterRoom(folder, 2010, files());
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 2010;
	quitAfter(50);
	Scene2010 r(engine.get());
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(129), 0);
}

// Flag 132 and flag 9 before the return, and the values expected after it.
struct LateReturnCase {
	uint8 lateReturn;
	uint8 variant;
	uint8 lateAfter;
	uint8 variantAfter;
};

class Scene2010ReturnTest : public Scene2010Test, public testing::WithParamInterface<LateReturnCase> {};

// Entering as 2012 puts the actor at (540, 294). The late line is said only when flag 132 is 1,
// which then becomes 2; flag 9 goes up by one, e.g. 3 to 4, except at 255, where it stays. With
// flag 132 at 0 or 2 neither changes.
TEST_P(Scene2010ReturnTest, ThePatchedReturnSaysLine212OnceAndCountsItsVariant) {
	const LateReturnCase &c = GetParam();
	installChapterRoom(folder, 2010, files());
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 2012;
	flag(132) = c.lateReturn;
	flag(9) = c.variant;
	quitAfter(30000);
	Scene2010 r(engine.get());
	EXPECT_TRUE(r.play());
	EXPECT_EQ(r.activeActorX(), 540);
	EXPECT_EQ(r.activeActorY(), 294);
	EXPECT_EQ(flag(132), c.lateAfter);
	EXPECT_EQ(flag(9), c.variantAfter);
}

INSTANTIATE_TEST_SUITE_P(Flags, Scene2010ReturnTest,
                         testing::Values(LateReturnCase{1, 3, 2, 4}, LateReturnCase{1, 255, 2, 255},
                                         LateReturnCase{2, 3, 2, 3}, LateReturnCase{0, 3, 0, 3}));

// A quit at 100 ms comes before the late line, so flag 132 stays 1 for a later return and flag 9
// keeps 0.
TEST_F(Scene2010Test, AnInterruptedReturnLeavesTheLateLineForLater) {
	installChapterRoom(folder, 2010, files());
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 2012;
	flag(132) = 1;
	quitAfter(100);
	Scene2010 r(engine.get());
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(132), 1);
	EXPECT_EQ(flag(9), 0);
}

// With flag 131 set, code 2 renames item 2 from row 2 " door" to row 6 " gate"; code 3 puts back
// the names as loaded.
TEST_F(Scene2010Test, TheDoorIsRenamedAfterTheWayToThePrincess) {
	Scene2010 &r = load();
	EXPECT_EQ(r.hotspotTable().itemName(2), " door");
	flag(131) = 1;
	r.applySceneStateToHotspotsAndPatches(2);
	EXPECT_EQ(r.hotspotTable().itemName(2), " gate");
	r.applySceneStateToHotspotsAndPatches(3);
	EXPECT_EQ(r.hotspotTable().itemName(2), " door") << "code 3 keeps the rows as loaded";
}

// With no name rows in the stage text, item 2 keeps the fixture's name " wall" even with flag 131
// set.
TEST_F(Scene2010Test, ShortNameRowsKeepTheDoorsName) {
	RoomFixtures::RoomFiles f = files();
	f.resource003 = chapterStageText({201});
	installChapterRoom(folder, 2010, f);
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 2010;
	flag(131) = 1;
	Scene2010 r(engine.get());
	loadForActions(r);
	EXPECT_EQ(r.hotspotTable().itemName(2), " wall");
}

// Region 1 at (100, 300) is always walkable; the right half at (700, 300) is walkable only when it
// is region 4.
TEST_F(Scene2010Test, OnlyRegionsOneAndFourAreWalkable) {
	for (uint8 region : {2, 3, 4, 5, 6}) {
		SCOPED_TRACE((int)region);
		Scene2010 &r = load(2010, region);
		EXPECT_NE(r.walkableMaskAt(100, 300), 0) << "region 1";
		EXPECT_EQ(r.walkableMaskAt(700, 300) != 0, region == 4);
	}
}

// (304, 261), where the long sequence leaves the actor, is region 1, and the border between
// regions 5 and 6 falls between x 510 and 511 on row 579.
TEST_F(Scene2010Test, FixedRegionsAndRouteCorrections) {
	Scene2010 &r = load();
	EXPECT_EQ(r.paletteRegionAt(304, 261), 1);
	EXPECT_EQ(r.paletteRegionAt(510, 579), 5);
	EXPECT_EQ(r.paletteRegionAt(511, 579), 6);
	EXPECT_EQ(r.paletteRegionAt(100, 300), 1);

	struct Case {
		bool final;
		uint8 from, to;
		int facing; ///< -1: no correction
		uint8 copied;
	};
	// Each case names a route step between regions, the facing whose step deltas should be
	// replaced (-1 for none) and the row of set B4 copied into it, e.g. segment 3 to 4 puts row 3
	// into facing 2's twelve bytes.
	const Case cases[] = {{false, 6, 4, 5, 0}, {false, 3, 2, 5, 0}, {false, 5, 4, 1, 0}, {false, 3, 4, 2, 3},
	                      {false, 4, 6, -1, 0}, {true, 1, 5, 4, 3}, {true, 1, 6, 2, 3},  {true, 1, 4, -1, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.final << " " << (int)c.from << "->" << (int)c.to);
		// Resetting first keeps a copy from an earlier case out of this one's deltas.
		r.resetActorPathStepDeltas();
		int facing = -1;
		bool restore = false;
		ActorPathBuildState build;
		const bool corrected = c.final ? r.customizeRouteFinal(c.from, c.to, build, 0, 0, facing, restore)
		                               : r.customizeRouteSegment(c.from, c.to, build, ScenePoint(), facing, restore);
		EXPECT_EQ(corrected, c.facing >= 0);
		EXPECT_EQ(facing, c.facing);
		EXPECT_EQ(restore, c.facing >= 0);
		if (c.facing < 0)
			continue;
		const Common::Array<uint8> &live = r.pathController().stepDeltas();
		// Facing f owns bytes 12 * f to 12 * f + 11 of the live deltas, and table row c the same
		// span of set B4.
		for (uint32 i = 0; i < 12; i++) {
			EXPECT_EQ(live[12 * c.facing + i], kActorPathStepDeltaTableSetB4[12 * c.copied + i]) << i;
		}
	}
}

// With layer 1 visible at rest frame 21, 2000 steps of 75 ms must show only frames 21 and 25 and
// always return to 21 right after 25; once hidden at frame 3, 7500 ms leave it unchanged.
TEST_F(Scene2010Test, TheGatekeeperBlinksOnlyFromRest) {
	Scene2010 &r = load();
	r.layerStack().activeLayer(1)->sprite.visible = true;
	r.layerStack().setLayerFrame(1, 21);
	bool blinked = false;
	uint8 previous = 21;
	for (int i = 0; i < 2000; i++) {
		r.advanceCustomGameplayLoop(75);
		const uint8 frame = r.layerStack().activeLayer(1)->sprite.frame;
		ASSERT_TRUE(frame == 21 || frame == 25) << (int)frame;
		if (previous == 25) {
			ASSERT_EQ(frame, 21);
		}
		blinked |= frame == 25;
		previous = frame;
	}
	EXPECT_TRUE(blinked);
	r.layerStack().activeLayer(1)->sprite.visible = false;
	r.layerStack().setLayerFrame(1, 3);
	r.advanceCustomGameplayLoop(7500);
	EXPECT_EQ(r.layerStack().activeLayer(1)->sprite.frame, 3) << "hidden, he does not idle";
}

} // namespace
