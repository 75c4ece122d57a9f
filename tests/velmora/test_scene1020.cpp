// Room 1020: the lever stages, action 322 with item 30, the grate cut-scene,
// the colour-map rules and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter1/scene1020.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;
using RoomFixtures::kHighItemColour;

// Exposes the hotspot the room reads for the current action, so a test can pose that hotspot
// before it dispatches.
class TestScene1020 : public Scene1020 {
public:
	using Scene1020::Scene1020;
	void onHotspot(uint8 item) { _actionHotspotItem = item; }
};

class Scene1020Test : public ChapterRoomTest {
protected:
	// Patches chunk 3 at 256 plus a colour, so the door and high-item colours load as the chosen
	// items. For example, load(1020, 5) makes the door colour read as item 5 before any rule runs.
	// The room state is set before the room is built, and the room reads it from there.
	TestScene1020 &load(uint16 roomState = 1020, uint8 doorItem = 7, uint8 highItem = 8) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(1020);
		files.chunks[3][256 + kDoorColour] = doorItem;
		files.chunks[3][256 + kHighItemColour] = highItem;
		installChapterRoom(folder, 1020, files);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<TestScene1020>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Poses the hotspot first, because lever action 313 acts on the hotspot item. Returns whether
	// the room handled the action.
	bool act(uint16 action, uint8 hotspot = 0) {
		room->onHotspot(hotspot);
		return room->dispatchCustomSceneAction(action);
	}
	// Reads the colour map as the room's rules left it, not as it was loaded.
	uint8 itemOfColour(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	std::unique_ptr<TestScene1020> room;
};

// The order matters. Action 323 sets flag 94 and arms the levers. Lever 8 at level 0 only moves,
// lever 7 then raises flag 89 to 1, and lever 8 raises it to 2. Only then does 322 commit flag 90
// and take item 30.
TEST_F(Scene1020Test, TheLeversOpenTheMechanismAndAction322TakesItem30) {
	load();
	state().addInventoryItem(0, 30);
	EXPECT_TRUE(act(322));
	EXPECT_EQ(flag(90), 0) << "the levers are not set yet";
	EXPECT_TRUE(act(313, 7));
	EXPECT_EQ(flag(89), 0) << "lever 7 does nothing before action 323";
	EXPECT_TRUE(act(323));
	EXPECT_EQ(flag(94), 1);
	EXPECT_TRUE(act(313, 8));
	EXPECT_EQ(flag(89), 0) << "lever 8 at level 0 only moves";
	EXPECT_TRUE(act(313, 7));
	EXPECT_EQ(flag(89), 1);
	EXPECT_TRUE(act(313, 8));
	EXPECT_EQ(flag(89), 2);
	EXPECT_TRUE(act(322));
	EXPECT_EQ(flag(90), 1);
	EXPECT_FALSE(holds(30));
	EXPECT_TRUE(act(301));
	EXPECT_EQ(state().gameplayState, 1011);
}

// Level and ready preset flags 89 and 94. leaveFlow picks a load request over quitAfter(100).
TEST_F(Scene1020Test, InterruptedOverlaysCommitNothing) {
	struct Case {
		uint16 action;
		uint8 hotspot, level, ready;
		bool leaveFlow;
	};
	// Each case is a state in which the action would otherwise commit. For example, 313 on hotspot
	// 7 with ready set would raise level 0 to 1, and 322 at level 2 would set flag 90.
	const Case cases[] = {{323, 0, 0, 0, false}, {323, 0, 0, 0, true}, {313, 7, 0, 1, false},
	                      {313, 8, 1, 1, false}, {313, 8, 1, 1, true}, {322, 0, 2, 1, false},
	                      {322, 0, 2, 1, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << " on " << (int)c.hotspot << (c.leaveFlow ? " load" : " quit"));
		// Reloads for each case, so flags and inventory from the last case don't carry over.
		load();
		flag(89) = c.level;
		flag(94) = c.ready;
		state().addInventoryItem(0, 30);
		// The interruption is armed before the dispatch, so it fires inside the action's overlay
		// and not after it.
		if (c.leaveFlow)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		// The dispatch still reports the action handled; only its effects must be missing.
		EXPECT_TRUE(act(c.action, c.hotspot));
		EXPECT_EQ(flag(89), c.level);
		EXPECT_EQ(flag(90), 0);
		EXPECT_EQ(flag(94), c.ready);
		EXPECT_TRUE(holds(30));
	}
}

TEST_F(Scene1020Test, AQuitDuringALineOfTheHurriedOverlayFiresNoLaterEvent) {
	// Space hurries action 322's overlay; its first line (step 5) is a silent
	// cue of over a second, and the player quits during it: the take of item
	// 30 (step 12) and the commit of flag 90 (step 34) must not follow.
	RoomFixtures::RoomFiles files = chapterRoomFiles(1020);
	// Gives the room stage text, so that action 322's overlay has a line to play.
	files.resource003 = conversationStageText({102}, {21});
	installChapterRoom(folder, 1020, files);
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 1020;
	room = std::make_unique<TestScene1020>(engine.get());
	loadForActions(*room);
	// Level 2 is the lever state at which 322 would commit.
	flag(89) = 2;
	state().addInventoryItem(0, 30);
	Common::Event space;
	space.type = Common::EVENT_KEYDOWN;
	space.kbd.keycode = Common::KEYCODE_SPACE;
	// Space at 200 and the quit at 900, so the quit lands inside the first line and not after it.
	script({{200, space}, {900, quitEvent()}});
	EXPECT_TRUE(act(322));
	EXPECT_TRUE(engine->shouldQuit());
	EXPECT_TRUE(holds(30));
	EXPECT_EQ(flag(90), 0);
}

// Entering with state 1021 runs the grate cut-scene. With no stage 107 text it warns, still sets
// flags 91, 92 and 95, and leaves the actor at x 397 facing 5.
TEST_F(Scene1020Test, TheGrateCutsceneRunsOnceWithoutItsText) {
	VelmoraEngine &e = startRoom(1020, 1021);
	quitAfter(60000);
	// Clears the warnings, so only those from play() are checked.
	warnings.clear();
	TestScene1020 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_TRUE(warnings.saw("Scene 1020 failed to load stage 107 cutscene text")) << warnings.all();
	EXPECT_EQ(flag(91), 1);
	EXPECT_EQ(flag(92), 1);
	EXPECT_EQ(flag(95), 1);
	EXPECT_EQ(r.activeActorX(), 397);
	EXPECT_EQ(r.activeActorFacing(), 5);
}

// After the grate, 305 gives item 22 and clears flag 92. Lever 7 then leaves flag 89 at 0, even
// with no ready flag posed.
TEST_F(Scene1020Test, AfterTheGrateAction305GivesItem22AndTheLeversGoShared) {
	load(1021);
	flag(91) = 1;
	flag(92) = 1;
	EXPECT_TRUE(act(305));
	EXPECT_TRUE(holds(22));
	EXPECT_EQ(flag(92), 0);
	warnings.clear();
	EXPECT_TRUE(act(313, 7));
	EXPECT_EQ(flag(89), 0);
}

// Each case sets flags 89 to 92 and the item the door colour loads as, then checks what the
// rebuilt map shows. For example, level 1 maps 5 to 1 and level 2 maps 13 to 1. Item 6 becomes 2
// unless the mechanism is set. Item 3 becomes 2, stays 3 with flag 92, and becomes 0 with the
// grate alone.
TEST_F(Scene1020Test, ColourMapRules) {
	struct Case {
		uint8 level, mechanism, grate, itemThree;
		uint8 loaded, expected;
	};
	const Case cases[] = {
	    {0, 0, 0, 0, 5, 5},  {1, 0, 0, 0, 5, 1},  {2, 0, 0, 0, 13, 1}, {1, 0, 0, 0, 13, 5}, {2, 0, 0, 0, 14, 5},
	    {0, 0, 0, 0, 14, 0}, {9, 0, 0, 0, 16, 5}, {0, 1, 0, 0, 15, 6}, {0, 0, 0, 0, 6, 2},  {0, 1, 0, 0, 6, 6},
	    {0, 0, 0, 0, 3, 2},  {0, 0, 0, 1, 3, 3},  {0, 0, 1, 0, 3, 0},  {0, 0, 1, 1, 3, 3},  {0, 0, 1, 0, 16, 1},
	    {0, 0, 1, 0, 15, 0}, {0, 0, 1, 0, 7, 7},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "level " << (int)c.level << " mech " << (int)c.mechanism << " grate "
		                                << (int)c.grate << " three " << (int)c.itemThree << " item " << (int)c.loaded);
		// A fresh load each time restores the colour map as loaded, so rules never stack across
		// cases.
		load(1020, c.loaded);
		flag(89) = c.level;
		flag(90) = c.mechanism;
		flag(91) = c.grate;
		flag(92) = c.itemThree;
		room->applySceneStateToHotspotsAndPatches(0);
		EXPECT_EQ(itemOfColour(kDoorColour), c.expected);
	}
}

// With a palette mask of only 300 entries, the level-1 rule is skipped and item 5 stays 5. Action
// 320 and the custom rebuild still succeed, even with an empty mask.
TEST_F(Scene1020Test, ShortMasksLeaveTheMapAsLoaded) {
	load(1020, 5);
	room->surfaces().loadedPaletteMask.resize(300);
	flag(89) = 1;
	room->applySceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(itemOfColour(kDoorColour), 5) << "the rule that maps 5 to 1 is left out";
	flag(93) = 1;
	EXPECT_TRUE(act(320));
	room->surfaces().loadedPaletteMask.clear();
	EXPECT_TRUE(room->applyCustomSceneStateToHotspotsAndPatches(0));
}

// Whether a chunk loads depends on the current room state. For example, chunk 14 loads only in
// 1020, chunk 20 only in 1021, and chunks 4 and 23 in neither.
TEST_F(Scene1020Test, ChunksLoadByTheVisit) {
	load(1020);
	struct Case {
		uint32 chunk;
		bool leverVisit, otherVisit;
	};
	const Case cases[] = {{4, false, false}, {5, true, true},   {13, true, true},   {14, true, false},
	                      {19, true, false}, {20, false, true}, {22, false, true}, {23, false, false}};
	for (const Case &c : cases) {
		// The same room is asked twice; only the state changes between the calls.
		state().gameplayState = 1020;
		EXPECT_EQ(room->shouldLoadArenaChunk(c.chunk), c.leverVisit) << c.chunk;
		state().gameplayState = 1021;
		EXPECT_EQ(room->shouldLoadArenaChunk(c.chunk), c.otherVisit) << c.chunk;
	}
}

// Whatever the start frame, the layer ends on the second argument, whether it counts up (16 to
// 20), counts down (4 to 0) or stays put (4 to 4).
TEST_F(Scene1020Test, LayerTransitionsStepTowardTheirEnd) {
	load(1021);
	room->runQuasimodoLayerTransition(4, 4);
	EXPECT_EQ(room->layerStack().activeLayer(0)->sprite.frame, 4);
	room->runQuasimodoLayerTransition(16, 20);
	EXPECT_EQ(room->layerStack().activeLayer(0)->sprite.frame, 20);
	room->runQuasimodoLayerTransition(4, 0);
	EXPECT_EQ(room->layerStack().activeLayer(0)->sprite.frame, 0);
}

} // namespace
