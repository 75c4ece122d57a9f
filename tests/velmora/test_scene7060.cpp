// Room 7060: the figure's and the machine's strip (idle steps, the machine's
// periods, hotspot item 8 while it runs), item 13 handed over, the key and
// the images it changes, the exit and the ride, the conversation, entries,
// walk targets and route legs, and what interrupted chains leave behind.

#include "chapter7_fixture.h"

#include "chapter7/scene7060.h"

#include "rooms/actor_path.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter7Fixtures;

const uint16 kFlagTalked = 386;
const uint16 kFlagExitUsed = 390;
const uint16 kFlagDelay = 391;
const uint8 kItemPart = 13;
const uint8 kItemKey = 17;
const uint8 kMachineColour = RoomFixtures::kHighItemColour;

/** The room, with the conversation answers, a key for its overlays and a place to stand chosen by the test. */
class Room : public AnsweringRoom<CutShortRoom<Chapter5Fixtures::LeavingRoom<Scene7060>>> {
public:
	using AnsweringRoom::AnsweringRoom;
	void standAt(int x) { setActiveActorPose(x, 300, 4, 0); }
	/** Steps the strip until it reaches `state` and `frame` (at most `limit` steps of 10 ms). */
	bool stepUntil(uint8 wantedState, uint8 frame, int limit = 10000) {
		for (int i = 0; i < limit; i++) {
			if (chunk6State() == wantedState && chunk6Frame() == frame)
				return true;
			advanceChunk6IdleAndMachineFrame(10);
		}
		return false;
	}
};

class Scene7060Test : public Chapter7RoomTest {
protected:
	/** The test room's item colour names hotspot item 8, the running machine. */
	Room &load(uint16 roomState = 7060) {
		RoomFixtures::RoomFiles files = roomFiles(7060, 5, 10);
		files.chunks[3][256 + kMachineColour] = 8;
		std::vector<std::string> rows;
		for (int i = 0; i < 10; i++)
			rows.push_back(" row " + std::to_string(i));
		files.resource003 = conversationStageText({706}, {99, 12}, rows);
		startRaz(7060, roomState, files);
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	uint8 machineHotspot() { return room->hotspotTable().hotspotColorMap()[kMachineColour]; }
	std::unique_ptr<Room> room;
};

TEST_F(Scene7060Test, EachHandoverWithoutTheKeySlowsTheMachine) {
	struct Case {
		const char *name;
		uint8 delayBefore;
		bool key;
		uint8 delayAfter;
		uint32 runPeriod; ///< ms per machine frame from frame 36 on
	};
	const Case cases[] = {{"first of a new game", 4, false, 12, 248}, {"second", 12, false, 20, 280},
	                      {"at the limit", 91, false, 99, 596},      {"past the limit", 92, false, 92, 568},
	                      {"key held", 4, true, 4, 216}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		flag(kFlagDelay) = c.delayBefore;
		state().addInventoryItem(kOwnerRaz, kItemPart);
		if (c.key)
			state().addInventoryItem(kOwnerRaz, kItemKey);
		act(316);
		EXPECT_EQ(flag(kFlagDelay), c.delayAfter);
		EXPECT_FALSE(razHolds(kItemPart));
		EXPECT_FALSE(r.idleAnimationHeld());
		ASSERT_TRUE(r.chunk6State() == Scene7060::kMachineStart || r.chunk6State() == Scene7060::kMachineRun);
		ASSERT_TRUE(r.stepUntil(Scene7060::kMachineRun, 36));
		EXPECT_EQ(r.chunk6FrameMillis(), c.runPeriod);
	}
}

TEST_F(Scene7060Test, TheMachineRunsThroughItsStepsAndBackToRest) {
	Room &r = load();
	EXPECT_EQ(machineHotspot(), 2);
	r.handleAnimationFrameHook(2, 4); // the hand-over's hook starts it
	EXPECT_EQ(r.chunk6State(), Scene7060::kMachineStart);
	EXPECT_EQ(r.chunk6Image(), 22);
	struct Step {
		uint8 state, frame;
		uint32 period;
		uint8 hotspot;
	};
	// Item 8 exists from the step that reaches frame 33 to the step at frame 44.
	const Step steps[] = {{Scene7060::kMachineRun, 33, 200, 8},  {Scene7060::kMachineRun, 44, 248, 8},
	                      {Scene7060::kMachineStop, 45, 100, 2}, {Scene7060::kMachineStop, 57, 100, 2},
	                      {Scene7060::kAfterRun, 71, 100, 2},    {Scene7060::kIdle, 1, 100, 2}};
	flag(kFlagDelay) = 12;
	for (const Step &s : steps) {
		SCOPED_TRACE(testing::Message() << "frame " << (int)s.frame);
		ASSERT_TRUE(r.stepUntil(s.state, s.frame));
		EXPECT_EQ(r.chunk6FrameMillis(), s.period);
		EXPECT_EQ(machineHotspot(), s.hotspot);
		EXPECT_EQ(r.machineRunning(), s.hotspot == 8);
	}
	EXPECT_EQ(r.chunk8Frame(), 3); // frames 53-56 moved the strip behind the figure to its last frame
}

TEST_F(Scene7060Test, PrimarySpeechAndANewVisitPutTheFigureAtRest) {
	Room &r = load();
	r.handleAnimationFrameHook(2, 4);
	ASSERT_TRUE(r.stepUntil(Scene7060::kMachineRun, 34));
	EXPECT_EQ(machineHotspot(), 8);
	r.setPrimarySpeechAnimationFrame(0, 25);
	EXPECT_EQ(r.chunk6State(), Scene7060::kIdle);
	EXPECT_EQ(r.chunk6Frame(), 25);
	r.prepareCustomGameplayLoop(); // a running machine's hotspot is switched off
	EXPECT_FALSE(r.machineRunning());
	EXPECT_EQ(machineHotspot(), 2);
}

TEST_F(Scene7060Test, TheKeyChangesThreeMachineImagesHoweverThePickupEnds) {
	struct Case {
		const char *name;
		Common::KeyCode key;
	};
	const Case cases[] = {{"played through", Common::KEYCODE_INVALID},
	                      {"escape", Common::KEYCODE_ESCAPE},
	                      {"enter", Common::KEYCODE_RETURN}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		r.handleAnimationFrameHook(2, 4);
		ASSERT_TRUE(r.stepUntil(Scene7060::kMachineRun, 34));
		r.pressInOverlay(c.key);
		act(312);
		EXPECT_TRUE(razHolds(kItemKey));
		EXPECT_FALSE(r.machineRunning());
		EXPECT_EQ(machineHotspot(), 2);
		for (const auto &[frame, image] : {std::pair<int, int>(33, 28), {37, 43}, {41, 47}, {45, 49}})
			EXPECT_EQ(r.chunk6FrameMap()[frame], image) << frame;
	}
	// Entered with the key, the map is changed from the first frame on.
	load();
	EXPECT_EQ(room->chunk6FrameMap()[37], 32);
	state().addInventoryItem(kOwnerRaz, kItemKey);
	room->initializePreviewState();
	EXPECT_EQ(room->chunk6FrameMap()[37], 43);
}

TEST_F(Scene7060Test, EscapeInTheHandoverStillStartsTheMachine) {
	Room &r = load();
	state().addInventoryItem(kOwnerRaz, kItemPart);
	r.pressInOverlay(Common::KEYCODE_ESCAPE);
	act(316);
	EXPECT_FALSE(razHolds(kItemPart));
	EXPECT_EQ(r.chunk6State(), Scene7060::kMachineStart);
	EXPECT_EQ(r.chunk6Frame(), 28);
}

TEST_F(Scene7060Test, TheExitOpensTheRideFromTheLeftPart) {
	struct Case {
		const char *name;
		uint8 exitUsed;
		int x;
		uint16 action;
		uint16 stateAfter;
		uint8 exitUsedAfter;
	};
	const Case cases[] = {{"exit", 0, 700, 314, 7070, 1},         {"exit used", 1, 700, 314, 7060, 1},
	                      {"try before the exit", 0, 400, 307, 7060, 0}, {"ride", 1, 599, 307, 7071, 1},
	                      {"try from the right", 1, 600, 307, 7060, 1},  {"back", 0, 700, 308, 7042, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		flag(kFlagExitUsed) = c.exitUsed;
		r.standAt(c.x);
		act(c.action);
		EXPECT_EQ(state().gameplayState, c.stateAfter);
		EXPECT_EQ(flag(kFlagExitUsed), c.exitUsedAfter);
	}
}

TEST_F(Scene7060Test, InterruptedChainsWriteNothingAfterTheirWaits) {
	struct Case {
		const char *name;
		uint16 action;
		bool leaveFlow; ///< a loaded game rather than a quit
	};
	const Case cases[] = {{"exit, quit", 314, false},     {"exit, load", 314, true},
	                      {"ride, load", 307, true},      {"key, quit", 312, false},
	                      {"key, load", 312, true},       {"hand-over, quit", 316, false},
	                      {"hand-over, load", 316, true}, {"talk, load", 303, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		r.standAt(400);
		flag(kFlagExitUsed) = c.action == 307 ? 1 : 0;
		state().addInventoryItem(kOwnerRaz, kItemPart);
		if (c.leaveFlow)
			r.leaveAtMillis = millis() + 20;
		else
			quitAfter(20);
		act(c.action);
		EXPECT_EQ(state().gameplayState, 7060);
		EXPECT_EQ(flag(kFlagExitUsed), c.action == 307 ? 1 : 0);
		EXPECT_FALSE(razHolds(kItemKey));
		EXPECT_TRUE(razHolds(kItemPart));
		EXPECT_EQ(flag(kFlagTalked), 0);
		// The counter is raised before anything can be interrupted.
		EXPECT_EQ(flag(kFlagDelay), c.action == 316 ? 12 : 4);
		EXPECT_FALSE(r.idleAnimationHeld());
	}
}

TEST_F(Scene7060Test, TheFirstTalkRenamesTheFigure) {
	Room &r = load();
	const Common::String before = r.hotspotTable().itemName(2);
	EXPECT_NE(before, r.hotspotTable().itemName(9));
	r.answers = {1, 4};
	act(303);
	EXPECT_EQ(r.menusShown, 2);
	EXPECT_EQ(flag(kFlagTalked), 1);
	EXPECT_EQ(r.hotspotTable().itemName(2), r.hotspotTable().itemName(9));
	EXPECT_FALSE(r.idleAnimationHeld());
	// The second talk opens with the other variant and backs out.
	act(303);
	EXPECT_EQ(r.menusShown, 3);
}

TEST_F(Scene7060Test, EntriesPlaceOrWalkThePlayer) {
	struct Case {
		uint16 state;
		int x, y;
		uint8 facing;
	};
	for (const Case &c : {Case{7061, 459, 370, 2}, Case{7060, 774, 378, 4}}) {
		SCOPED_TRACE(c.state);
		Room &r = load(c.state);
		r.runCustomEntrySequence();
		EXPECT_EQ(r.activeActorX(), c.x);
		EXPECT_EQ(r.activeActorY(), c.y);
		EXPECT_EQ(r.chunk6State(), Scene7060::kIdle);
		EXPECT_EQ(r.chunk8Frame(), 3);
	}
}

TEST_F(Scene7060Test, WalkTargetsAndRouteLegs) {
	Room &r = load();
	int x = 1000, y = 100;
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(x, 884);
	EXPECT_EQ(y, 200); // the first floor row below
	// Every floor region but the third is walkable.
	EXPECT_NE(r.walkableMaskAt(700, 300), 0);
	room->surfaces().loadedPaletteMask[RoomFixtures::kRightFloorColour] = 3;
	r.applyCustomSceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(r.walkableMaskAt(700, 300), 0);
	EXPECT_NE(r.walkableMaskAt(100, 300), 0);

	struct Leg {
		bool final;
		uint8 from, to;
		int walkerX, targetX;
		int facing; ///< -1: not taken
	};
	const Leg legs[] = {{false, 3, 1, 0, 0, 4},     {false, 1, 3, 0, 0, 1},      {false, 1, 2, 0, 0, -1},
	                    {true, 3, 3, 500, 100, 1},  {true, 1, 1, 100, 500, 1},   {true, 1, 1, 500, 100, -1},
	                    {true, 2, 2, 100, 500, -1}};
	for (const Leg &l : legs) {
		SCOPED_TRACE(testing::Message() << l.final << " " << (int)l.from << " -> " << (int)l.to);
		ActorPathBuildState walker;
		walker.x = l.walkerX;
		int facing = -1;
		bool restores = false;
		const bool taken = l.final ? r.customizeRouteFinal(l.from, l.to, walker, l.targetX, 300, facing, restores)
		                           : r.customizeRouteSegment(l.from, l.to, walker, ScenePoint(0, 0), facing, restores);
		EXPECT_EQ(taken, l.facing >= 0);
		EXPECT_EQ(facing, l.facing);
		EXPECT_FALSE(restores);
	}
}

TEST_F(Scene7060Test, TheActionTable) {
	Room &r = load();
	for (uint16 id : {301, 302, 304, 305, 306, 309, 310, 311, 313, 315})
		act(id);
	for (uint16 id : {300, 317, 320})
		EXPECT_FALSE(r.dispatchCustomSceneAction(id)) << id;
	EXPECT_EQ(state().gameplayState, 7060);
}

} // namespace
