// Room 4020: the entries on foot and out of the grate, the grate opened with
// the skull-cracker, the exits, the level change of the floor and what
// interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/scene4020.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C4 = Velmora::Chapter4;

// Fixture for room 4020: starts the engine in the given state from the room's row, then builds and
// loads a Scene4020 ready for actions.
class Scene4020Test : public ChapterRoomTest {
protected:
	Scene4020 &load(uint16 roomState = 4020) {
		VelmoraEngine &e = startRoom(4020, roomState);
		room = std::make_unique<Scene4020>(&e);
		loadForActions(*room);
		return *room;
	}
	std::unique_ptr<Scene4020> room;
};

// Before the entry runs, the preview pose stands at x 80 on foot or 613 out of the grate. State
// 4020 then walks to (206, 405) and sets the first-remark flag to 1, whether or not it was set.
// State 4021 stands at (613, 279) facing 4 without the remark. No overlay is left active.
TEST_F(Scene4020Test, EntriesOnFootAndOutOfTheGrate) {
	struct Case {
		const char *name;
		uint16 state;
		uint8 remarked;
		int x, y, facing;
		uint8 remarkedAfter;
	};
	const Case cases[] = {
	    {"first visit", 4020, 0, 206, 405, -1, 1},
	    {"again", 4020, 1, 206, 405, -1, 1},
	    {"out of the grate", 4021, 0, 613, 279, 4, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4020 &r = load(c.state);
		flag(C4::kFlag4020FirstRemark) = c.remarked;
		EXPECT_EQ(c.state == 4021 ? 613 : 80, r.activeActorX()) << "the preview pose";
		r.runCustomEntrySequence();
		EXPECT_EQ(c.x, r.activeActorX());
		EXPECT_EQ(c.y, r.activeActorY());
		if (c.facing >= 0) {
			EXPECT_EQ(c.facing, r.activeActorFacing());
		}
		EXPECT_EQ(c.remarkedAfter, flag(C4::kFlag4020FirstRemark));
		EXPECT_FALSE(r.overlayPlayer().active);
	}
}

TEST_F(Scene4020Test, TheSkullCrackerOpensTheGrateOnce) {
	Scene4020 &r = load();
	// Action 308 without the skull-cracker leaves the grate closed, and 306 does not enter a
	// closed grate.
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_EQ(0, flag(C4::kFlagGrateOpen)) << "without the skull-cracker";
	EXPECT_TRUE(r.dispatchCustomSceneAction(306));
	EXPECT_EQ(4020, state().gameplayState) << "the closed grate is not entered";

	// With the skull-cracker in inventory 0, 308 opens the grate and uses up the item. A second
	// 308 only remarks, and 306 then climbs down to 4030.
	state().addInventoryItem(0, C4::kItemSkullCracker);
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_EQ(1, flag(C4::kFlagGrateOpen));
	EXPECT_FALSE(holds(C4::kItemSkullCracker));
	EXPECT_TRUE(r.dispatchCustomSceneAction(308)) << "only the remark now";
	EXPECT_EQ(1, flag(C4::kFlagGrateOpen));
	EXPECT_TRUE(r.dispatchCustomSceneAction(306));
	EXPECT_EQ(4030, state().gameplayState);
}

TEST_F(Scene4020Test, ExitsAndRemarks) {
	struct Case {
		uint16 action;
		uint8 open;
		uint16 stateAfter;
	};
	// Only 307 leaves, to 4012; the other actions stay in 4020 whether the grate is open or shut.
	// Action 309 is not this room's.
	const Case cases[] = {{301, 0, 4020}, {302, 0, 4020}, {303, 0, 4020}, {303, 1, 4020}, {304, 0, 4020},
	                      {304, 1, 4020}, {305, 0, 4020}, {307, 0, 4012}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		Scene4020 &r = load();
		flag(C4::kFlagGrateOpen) = c.open;
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.stateAfter, state().gameplayState);
	}
	EXPECT_FALSE(load().dispatchCustomSceneAction(309));
}

// Cranking and climbing down, cut short by a pending load or a quit after 300 ms, keep the grate
// flag, the skull-cracker and state 4020.
TEST_F(Scene4020Test, InterruptedStepsCommitNothing) {
	struct Case {
		const char *name;
		uint16 action;
		uint8 open;
		bool quit;
	};
	const Case cases[] = {
	    {"cranking, loaded", 308, 0, false},
	    {"climbing down, loaded", 306, 1, false},
	    {"cranking, quit", 308, 0, true},
	    {"climbing down, quit", 306, 1, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4020 &r = load();
		flag(C4::kFlagGrateOpen) = c.open;
		state().addInventoryItem(0, C4::kItemSkullCracker);
		if (c.quit)
			quitAfter(300);
		else
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.open, flag(C4::kFlagGrateOpen));
		EXPECT_TRUE(holds(C4::kItemSkullCracker));
		EXPECT_EQ(4020, state().gameplayState);
	}
	Scene4020 &r = load();
	// A quit after 100 ms lands before the entry's remark is written.
	quitAfter(100);
	r.runCustomEntrySequence();
	EXPECT_EQ(0, flag(C4::kFlag4020FirstRemark)) << "the quit came before the remark";
}

TEST_F(Scene4020Test, RoutesThroughTheRaisedFloor) {
	Scene4020 &r = load();
	struct Case {
		bool final;
		uint8 from, to;
		bool handled;
		int facing;
	};
	// Segments 3 to 4 and 3 to 1, and the final legs 3 to 3 and 3 to 1, are handled with facing 1
	// or 4. Routes starting on region 1 are not.
	const Case cases[] = {{false, 3, 4, true, 1}, {false, 3, 1, true, 4}, {false, 3, 2, false, -1},
	                      {false, 1, 3, false, -1}, {true, 3, 3, true, 4}, {true, 3, 1, true, 4},
	                      {true, 1, 3, false, -1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (c.final ? "final " : "") << (int)c.from << "->" << (int)c.to);
		int facing = -1;
		bool restore = false;
		ActorPathBuildState build{};
		const bool handled = c.final ? r.customizeRouteFinal(c.from, c.to, build, 0, 0, facing, restore)
		                             : r.customizeRouteSegment(c.from, c.to, build, ScenePoint(0, 0), facing, restore);
		EXPECT_EQ(c.handled, handled);
		EXPECT_EQ(c.facing, facing);
		EXPECT_EQ(c.handled, restore);
		if (c.handled) {
			// A handled route must leave the whole 12-entry delta row of its facing equal to
			// kActorPathStepDeltaTableSet87.
			for (int i = 0; i < 12; i++)
				EXPECT_EQ(kActorPathStepDeltaTableSet87[c.facing * 12 + i],
				          r.pathController().stepDeltas()[c.facing * 12 + i]);
		}
	}
}

TEST_F(Scene4020Test, TheBackgroundLoops) {
	Scene4020 &r = load();
	ASSERT_GE(r.backgroundTrackIndex(), 0);
	// 27 advances of 75 ms on a 26-frame loop end on frame 27 mod 26 = 1.
	for (int tick = 0; tick < 27; tick++)
		r.animationTracks().advance(75, r.random());
	EXPECT_EQ(1, r.layerStack().activeLayer(0)->sprite.frame) << "26 frames, then round again";
	const AmbientAudioProfile profile = r.ambientAudioProfile();
	// Random music cues run from 11 over five cues, 11 to 15.
	EXPECT_EQ(11, profile.firstRandomMusicCue);
	EXPECT_EQ(5, profile.randomMusicCueCount);
}

} // namespace
