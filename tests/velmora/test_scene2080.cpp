// Room 2080, the sarcophagus room: the hotspots with and without the figure
// in the foreground, the left exit, the search, the three questions and the
// figure's departure, its idle animation, the floor clicks, and what
// interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter2/scene2080.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

// Room is the answering wrapper. The tests fill its answers and read menusShown.
class Scene2080Test : public ChapterRoomTest {
protected:
	using Room = AnsweringRoom<Scene2080>;

	// The stage text has nine name rows for items 1 to 9, so row 1 is item 2 and row 8 is item 9.
	// With conversation set, the conversation stage text replaces them. Flag 214 is set to 2 on
	// the new engine before the room is built.
	Room &load(uint8 doorItem = 3, uint16 roomState = 2080) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(2080);
		f.chunks[3][256 + kDoorColour] = doorItem;
		std::vector<std::string> names(9, "");
		names[1] = " two"; // rows of items 1 to 9
		names[8] = " nine";
		f.resource003 = chapterStageText({208}, names);
		if (conversation)
			f.resource003 = conversationStageText({208}, {99});
		installChapterRoom(folder, 2080, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		flag(214) = 2;
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	// Frame of the sprite in active layer 1, the figure's layer in these tests.
	uint8 figureFrame() { return room->layerStack().activeLayer(1)->sprite.frame; }

	// Must be set before load, which reads it when choosing the stage text.
	bool conversation = false;
	std::unique_ptr<Room> room;
};

// Under code 0xFF with no figure (flag 214 = 0): 2→0, 3→3, 9→6, 5→5. With a figure: 2→2, 3→6, 9→2,
// 5→5. Action target 6 is walked to at y 305 with a figure and at y 299 without.
TEST_F(Scene2080Test, HotspotsFollowTheFigure) {
	struct Case {
		uint8 loadedItem, figure, item;
	};
	const Case cases[] = {{2, 0, 0}, {3, 0, 3}, {9, 0, 6}, {2, 2, 2}, {3, 2, 6},
	                      {9, 2, 2}, {9, 1, 2}, {3, 1, 6}, {5, 0, 5}, {5, 2, 5}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "item " << (int)c.loadedItem << " figure " << (int)c.figure);
		Scene2080 &r = load(c.loadedItem);
		flag(214) = c.figure;
		r.applySceneStateToHotspotsAndPatches(0xFF);
		EXPECT_EQ(itemOf(kDoorColour), c.item);
		EXPECT_EQ(r.hotspotTable().actionTarget(6).walkTo.y, c.figure != 0 ? 305 : 299);
		// Other codes rebuild without the remaps.
		r.applySceneStateToHotspotsAndPatches(2);
		EXPECT_EQ(itemOf(kDoorColour), c.loadedItem);
	}
	// After load, item 2's name row is item 9's. After rebuilding with code 1 and flag 214 at 1,
	// the names differ.
	Scene2080 &r = load();
	EXPECT_EQ(r.hotspotTable().itemName(2), r.hotspotTable().itemName(9)) << "item 2 carries item 9's name";
	flag(214) = 1;
	r.applySceneStateToHotspotsAndPatches(1);
	EXPECT_NE(r.hotspotTable().itemName(2), r.hotspotTable().itemName(9));
}

// While the figure is there (flag 214 nonzero), action 301 keeps state 2080. Once it has gone, the
// state becomes 2071 and flag 215 is set. On the first use (flag 215 at 0) the actor is walked
// from x 500 to 100, action 1's walk target; once used, it stays at 500.
TEST_F(Scene2080Test, TheLeftExitOpensOnceTheFigureHasGone) {
	struct Case {
		uint8 figure, used;
		uint16 state;
		int actorX;
	};
	const Case cases[] = {{2, 0, 2080, 100}, {1, 1, 2080, 100}, {0, 0, 2071, 100}, {0, 1, 2071, 500}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.figure << " " << (int)c.used);
		Scene2080 &r = load();
		flag(214) = c.figure;
		flag(215) = c.used;
		r.setActiveActorPose(500, 340, 1, 0);
		if (c.figure != 0)
			r.setActiveActorPose(100, 304, 1, 0);
		EXPECT_TRUE(r.dispatchCustomSceneAction(301));
		EXPECT_EQ(state().gameplayState, c.state);
		EXPECT_EQ(flag(215), c.state == 2071 ? 1 : c.used);
		EXPECT_EQ(r.activeActorX(), c.actorX);
		if (c.state == 2071 && c.used == 0) {
			EXPECT_EQ(r.hotspotTable().actionTarget(1).walkTo.x, 100);
		}
	}
	// Leaving the flow or quitting after 200 keeps flag 215 at 0 and the state at 2080.
	for (bool leave : {false, true}) {
		Scene2080 &r = load();
		flag(214) = 0;
		r.setActiveActorPose(700, 400, 1, 0);
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(200);
		EXPECT_TRUE(r.dispatchCustomSceneAction(301));
		EXPECT_EQ(flag(215), 0);
		EXPECT_EQ(state().gameplayState, 2080);
	}
}

// Flag 216 at 1 becomes 2 and gives item 46 once. A value of 0 or 2 gives nothing. Leaving or
// quitting keeps it at 1 with no item.
TEST_F(Scene2080Test, TheSearchGivesItsItemOnce) {
	struct Case {
		uint8 search;
		bool leave, quit;
		uint8 searchAfter;
		bool item;
	};
	const Case cases[] = {{0, false, false, 0, false}, {1, false, false, 2, true}, {2, false, false, 2, false},
	                      {1, true, false, 1, false},  {1, false, true, 1, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.search << " leave " << c.leave << " quit " << c.quit);
		Scene2080 &r = load();
		flag(216) = c.search;
		if (c.leave)
			engine->requestLeaveCurrentFlow();
		if (c.quit)
			quitAfter(1500);
		EXPECT_TRUE(r.dispatchCustomSceneAction(313));
		EXPECT_EQ(flag(216), c.searchAfter);
		EXPECT_EQ(holds(46), c.item);
	}
}

// The record array holds 700 entries. Record 5 is selectable though not available, and records 84
// and 87 reply with a text other than their own.
TEST_F(Scene2080Test, RecordsOfTheThreeQuestions) {
	Scene2080 &r = load();
	flag(219) = 2;
	flag(220) = 0;
	flag(221) = 1;
	Common::Array<DialogueChoiceRecord> records;
	r.initializeForegroundDialogueRecords(records);
	ASSERT_EQ(records.size(), 700u);
	struct Case {
		uint32 index;
		uint8 available, text, reply, navigation, effect;
	};
	const Case cases[] = {
	    {0, 0, 2, 2, 3, 3},     {1, 1, 3, 3, 1, 2},     {2, 0, 4, 4, 1, 1},     {4, 1, 6, 6, 0, 1},
	    {70, 1, 7, 7, 2, 1},    {77, 1, 8, 8, 2, 1},    {84, 1, 9, 10, 0, 1},   {86, 1, 11, 9, 1, 1},
	    {87, 1, 12, 10, 0, 1},  {140, 1, 13, 11, 1, 1}, {141, 1, 14, 10, 0, 1}, {210, 1, 17, 10, 0, 1},
	    {211, 1, 19, 12, 0, 4}, {213, 1, 21, 10, 0, 1}, {214, 1, 6, 6, 0, 1},   {5, 0, 0, 0, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.index);
		const DialogueChoiceRecord &record = records[c.index];
		EXPECT_EQ(record.isAvailable, c.available);
		EXPECT_EQ(record.isSelectable, c.index == 5 ? 1 : c.available);
		EXPECT_EQ(record.textId, c.text);
		EXPECT_EQ(dialogueReplyTextId(record), c.reply);
		EXPECT_EQ(dialogueNavigation(record), c.navigation);
		EXPECT_EQ(dialogueEffect(record), c.effect);
	}
	// With flags 216 and 218 set, record 0 becomes available and selectable records 0 and 1 get
	// effect 1.
	flag(216) = 1;
	flag(218) = 1;
	r.initializeForegroundDialogueRecords(records);
	EXPECT_EQ(records[0].isAvailable, 1);
	EXPECT_EQ(dialogueEffect(records[0]), 1);
	EXPECT_EQ(dialogueEffect(records[1]), 1);
	EXPECT_EQ(records[2].isSelectable, 1);
}

// Every effect here returns false. Effect 2 sets flag 216, opens record 0 and withdraws record 1.
// Effect 3 sets flag 218 and moves selectability from record 0 to record 2.
TEST_F(Scene2080Test, EffectsOpenTheSearchAndTheQuestionsAtOnce) {
	Scene2080 &r = load();
	Common::Array<DialogueChoiceRecord> records;
	r.initializeForegroundDialogueRecords(records);
	EXPECT_FALSE(r.runDialogueEffect(records, 1, 2));
	EXPECT_EQ(flag(216), 1);
	EXPECT_EQ(records[0].isAvailable, 1);
	EXPECT_EQ(records[1].isAvailable, 0);
	EXPECT_FALSE(r.runDialogueEffect(records, 0, 3));
	EXPECT_EQ(flag(218), 1);
	EXPECT_EQ(records[2].isSelectable, 1);
	EXPECT_EQ(records[0].isSelectable, 0);
	EXPECT_FALSE(r.runDialogueEffect(records, 3, 0));
	EXPECT_EQ(records[3].isAvailable, 1) << "effect 0 keeps the record";
	EXPECT_FALSE(r.runDialogueEffect(records, 4, 9));
	EXPECT_EQ(records[4].isAvailable, 0) << "unknown effects withdraw";
}

// Four answers take four menus. The figure leaves: flag 214 becomes 0, and flags 211 and 212,
// which room 2070 reads for its other layout and its item, become 1. The door colour returns to
// the loaded item 3.
TEST_F(Scene2080Test, ThreeRightAnswersSendTheFigureAway) {
	conversation = true;
	Room &r = load();
	flag(216) = 1;
	flag(218) = 1;
	flag(219) = 2;
	flag(220) = 0;
	flag(221) = 1;
	r.answers = {2, 2, 0, 1};
	const uint16 viewport = r.viewportX();
	EXPECT_TRUE(r.dispatchCustomSceneAction(303));
	EXPECT_EQ(r.menusShown, 4);
	EXPECT_EQ(flag(214), 0);
	EXPECT_EQ(flag(211), 1);
	EXPECT_EQ(flag(212), 1);
	EXPECT_FALSE(r.layerStack().activeLayer(1)->sprite.visible);
	EXPECT_EQ(r.activeActorX(), 360);
	EXPECT_EQ(r.viewportX(), viewport) << "the shake puts the view back";
	EXPECT_EQ(itemOf(kDoorColour), 3) << "the figure's hotspots are gone";
}

// Each case shows one menu per answer and stops at the first wrong one. Flags 214 and 212 keep 2
// and 0.
TEST_F(Scene2080Test, AWrongAnswerEndsTheConversation) {
	conversation = true;
	struct Case {
		std::deque<uint8> answers;
		int menus;
	};
	const Case cases[] = {{{2, 0}, 2}, {{2, 2, 3}, 3}, {{2, 2, 0, 2}, 4}, {{2, 4}, 2}};
	for (const Case &c : cases) {
		Room &r = load();
		flag(218) = 1;
		flag(219) = 2;
		flag(220) = 0;
		flag(221) = 1;
		r.answers = c.answers;
		EXPECT_TRUE(r.dispatchCustomSceneAction(303));
		EXPECT_EQ(r.menusShown, c.menus);
		EXPECT_EQ(flag(214), 2);
		EXPECT_EQ(flag(212), 0);
		EXPECT_EQ(r.foregroundIdlePhase(), 2) << "the figure turns away";
	}
}

// With flag 214 at 1, the opening lines bring it to 2. The search answer sets flag 216.
TEST_F(Scene2080Test, TheFirstMeetingAndTheSearchQuestion) {
	conversation = true;
	Room &r = load();
	flag(214) = 1;
	r.answers = {1};
	EXPECT_TRUE(r.dispatchCustomSceneAction(303));
	EXPECT_EQ(flag(214), 2) << "the opening lines bring the figure forward";
	EXPECT_EQ(flag(216), 1);
	EXPECT_EQ(r.menusShown, 2) << "the single follow-up is answered without a menu";
}

// Leaving or quitting after 300 leaves flags 214, 211 and 212 as loaded.
TEST_F(Scene2080Test, AnInterruptedDepartureWritesNothing) {
	for (bool leave : {false, true}) {
		Scene2080 &r = load();
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(300);
		r.runForegroundActorExitOverlay();
		EXPECT_EQ(flag(214), 2);
		EXPECT_EQ(flag(211), 0);
		EXPECT_EQ(flag(212), 0);
	}
}

// Over 20000 steps of 75 the frame stays at or below 8, and changes not touching frame 0 move by
// one. Frames 8 and 0 are both reached.
TEST_F(Scene2080Test, TheFigureIdlesBetweenRestBlinkAndLookAway) {
	Scene2080 &r = load();
	uint8 previous = figureFrame();
	bool lookedAway = false, blinked = false;
	for (int i = 0; i < 20000; i++) {
		r.advanceForegroundActorIdle(75);
		const uint8 f = figureFrame();
		ASSERT_LE(f, 8);
		if (f != previous && f != 0 && previous != 0 && !(f == 2 && previous == 1)) {
			ASSERT_EQ(std::abs(f - previous), 1) << (int)previous << " -> " << (int)f;
		}
		lookedAway |= f == 8;
		blinked |= f == 0;
		previous = f;
	}
	EXPECT_TRUE(lookedAway);
	EXPECT_TRUE(blinked);
	// With flag 214 at 0, advancing 750 leaves the frame unchanged.
	flag(214) = 0;
	r.setForegroundIdle(2, 0);
	const uint8 before = figureFrame();
	r.advanceForegroundActorIdle(750);
	EXPECT_EQ(figureFrame(), before) << "no figure, no idle";
}

// The first arrival sets flag 213 and ends at x 360 facing 1.
TEST_F(Scene2080Test, TheFirstArrivalEndsInTheGreeting) {
	installChapterRoom(folder, 2080, chapterRoomFiles(2080));
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	e.gameplayState().gameplayState = 2080;
	flag(214) = 2;
	quitAfter(20000);
	Scene2080 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(213), 1);
	EXPECT_EQ(r.activeActorX(), 360);
	EXPECT_EQ(r.activeActorFacing(), 1) << "facing the figure";
}

// With flag 213 already set, the entry still reaches x 360 but keeps facing 2 from the walk. An
// interrupted greeting leaves flag 213 at 0.
TEST_F(Scene2080Test, LaterArrivalsKeepTheWalksFacing) {
	Scene2080 &r = load();
	flag(213) = 1;
	r.setActiveActorPose(100, 304, 2, 0);
	r.runCustomEntrySequence();
	EXPECT_EQ(r.activeActorX(), 360);
	EXPECT_NE(r.activeActorFacing(), 1);
	for (bool leave : {false, true}) {
		Scene2080 &other = load();
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(1500);
		other.runCustomEntrySequence();
		EXPECT_EQ(flag(213), 0) << "an interrupted greeting is heard again";
	}
}

// In states 2080 and 2081 alike, with the figure gone, preparing the loop sets flag 211. Action
// 305 leads to 2090.
TEST_F(Scene2080Test, AWayOnWithoutTheFigureMarksTheTombChanged) {
	for (uint16 roomState : {2080, 2081}) {
		Scene2080 &r = load(3, roomState);
		flag(214) = 0;
		flag(211) = 0;
		r.prepareCustomGameplayLoop();
		EXPECT_EQ(flag(211), 1);
		EXPECT_TRUE(r.dispatchCustomSceneAction(305));
		EXPECT_EQ(state().gameplayState, 2090);
	}
}

// (100,300) is moved to (216,301), and (400,50) to (400,200). A click at (900,300) is refused with
// x 759 and y 0. After the remarks flag 217 is 1, and actions 300 and 315 are refused.
TEST_F(Scene2080Test, FloorClicksAndRemarks) {
	Scene2080 &r = load();
	struct Case {
		int x, y, toX, toY;
	};
	// The right half of the test room is region 2, beyond the room's walkable limit.
	const Case cases[] = {{100, 300, 216, 301}, {900, 300, 759, 0}, {400, 50, 400, 200}, {400, 479, 400, 479}};
	for (const Case &c : cases) {
		int x = c.x, y = c.y;
		EXPECT_EQ(r.adjustCustomWalkTargetToFloorMask(x, y), c.toY != 0);
		EXPECT_EQ(x, c.toX);
		EXPECT_EQ(y, c.toY) << c.x << "," << c.y;
	}
	for (uint16 id : {302, 304, 306, 307, 308, 309, 310, 311, 312, 314}) {
		EXPECT_TRUE(r.dispatchCustomSceneAction(id)) << id;
		EXPECT_EQ(state().gameplayState, 2080);
	}
	EXPECT_EQ(flag(217), 1);
	EXPECT_FALSE(r.dispatchCustomSceneAction(315));
	EXPECT_FALSE(r.dispatchCustomSceneAction(300));
}

} // namespace
