// Room 2100, the mummy and the stone door: the conversation's records, mask
// bits and effects, the entries from rooms 2010 and 2110 and by the left
// passage, the princess's arrival, the staff, the door's ceremony, the
// scene state, the floor clicks, and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter2/scene2100.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

// Uses AnsweringRoom so the conversation tests can preset `answers` and read `menusShown`.
class Scene2100Test : public ChapterRoomTest {
protected:
	using Room = AnsweringRoom<Scene2100>;

	// Writes doorItem into the colour chunk at 256 + kDoorColour. The hotspot map then gives that
	// value for the door colour: 3 by default, 5 in the staff tests. Set `conversation` before
	// calling, so resource003 carries the stage text the dialogue tests need.
	Room &load(uint16 roomState = 2100, uint8 doorItem = 3) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(2100);
		f.chunks[3][256 + kDoorColour] = doorItem;
		if (conversation)
			f.resource003 = conversationStageText({210}, {99, 7});
		installChapterRoom(folder, 2100, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	const SceneLayerStack::LayerState &layer(uint32 i) { return *room->layerStack().activeLayer(i); }
	// The taken mask is split over two flags: flag 228 is the low byte and flag 229 the high byte.
	// For example, 0x0203 means flag 228 = 3 and flag 229 = 2.
	uint16 takenMask() { return (uint16)(flag(228) | flag(229) << 8); }

	bool conversation = false;
	std::unique_ptr<Room> room;
};

TEST_F(Scene2100Test, RecordsFollowTheFlagsAndTheTakenMask) {
	struct Case {
		uint16 state;
		uint8 introduced, sphinx, record86, princess;
		uint16 mask;
		std::vector<uint32> offered, withdrawn;
	};
	// A fresh visit offers the opening records and withholds records 1, 3 and 86 until flags 139,
	// 153 and 227 are set. Flag 225, or states 2103 and 2101, withdraw record 4. Mask 0x0203 (bits
	// 0, 1 and 9) withdraws records 0, 1 and 86 and offers record 85. The full mask 0x7FFF leaves
	// only record 5.
	const std::vector<Case> cases = {
	    {2100, 0, 0, 0, 0, 0, {0, 2, 4, 5, 70, 280}, {1, 3, 86}},
	    {2100, 1, 1, 1, 0, 0, {1, 3, 86}, {}},
	    {2100, 0, 0, 0, 1, 0, {5}, {4}},
	    {2103, 0, 0, 0, 0, 0, {5}, {4}},
	    {2101, 0, 0, 0, 0, 0, {0}, {4}},
	    {2100, 1, 0, 1, 0, 0x0203, {2, 5, 85}, {0, 1, 86}},
	    {2100, 0, 0, 0, 0, 0x7FFF, {5}, {0, 2, 4, 70, 77, 84, 85, 87, 91, 140, 210, 280}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.state << " mask " << c.mask);
		Scene2100 &r = load(c.state);
		flag(139) = c.introduced;
		flag(153) = c.sphinx;
		flag(227) = c.record86;
		flag(225) = c.princess;
		flag(228) = (uint8)c.mask;
		flag(229) = (uint8)(c.mask >> 8);
		Common::Array<DialogueChoiceRecord> records;
		r.initializeMummyDialogueRecords(records);
		// The table always has 700 records, whatever the flags.
		ASSERT_EQ(records.size(), 700u);
		for (uint32 i : c.offered) {
			EXPECT_EQ(records[i].isAvailable, 1) << i;
			EXPECT_EQ(records[i].isSelectable, 1) << i;
		}
		for (uint32 i : c.withdrawn) {
			EXPECT_EQ(records[i].isAvailable, 0) << i;
			EXPECT_EQ(records[i].isSelectable, 0) << i;
		}
	}
	Scene2100 &r = load();
	Common::Array<DialogueChoiceRecord> records;
	r.initializeMummyDialogueRecords(records);
	EXPECT_EQ(dialogueNavigation(records[280]), 5);
	EXPECT_EQ(dialogueEffect(records[4]), 5);
	EXPECT_EQ(records[4].textId, 7);
	EXPECT_EQ(dialogueReplyTextId(records[91]), 7);
}

TEST_F(Scene2100Test, EffectsUseRecordsUpAndOpenOthers) {
	struct Case {
		uint32 index;
		uint8 effect;
		uint8 sphinxBefore;
		uint16 mask;
		uint8 sphinxAfter;
		uint32 opened; ///< 0: none
	};
	// Effect 2 on record 84 sets mask bit 7 and opens record 86. Effect 3 on record 86 sets bit 9;
	// from counter 0 it raises flag 153 to 1 and opens record 3, but a counter of 2 stays 2.
	// Effect 4 on record 3 takes the counter from 1 to 2 but leaves 3 alone. Effect 1 on record
	// 280 sets bit 14. Effect 0 changes nothing.
	const Case cases[] = {{84, 2, 0, 1 << 7, 0, 86}, {86, 3, 0, 1 << 9, 1, 3}, {86, 3, 2, 1 << 9, 2, 0},
	                      {3, 4, 1, 1 << 3, 2, 0},   {3, 4, 3, 1 << 3, 3, 0},   {280, 1, 0, 1 << 14, 0, 0},
	                      {5, 0, 0, 0, 0, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.index);
		Scene2100 &r = load();
		flag(153) = c.sphinxBefore;
		Common::Array<DialogueChoiceRecord> records;
		r.initializeMummyDialogueRecords(records);
		// Every effect here returns false, and any non-zero effect marks its own record
		// unavailable.
		EXPECT_FALSE(r.runMummyDialogueEffect(records, c.index, c.effect));
		EXPECT_EQ(takenMask(), c.mask);
		EXPECT_EQ(flag(153), c.sphinxAfter);
		EXPECT_EQ(records[c.index].isAvailable, c.effect == 0 ? 1 : 0);
		if (c.opened) {
			EXPECT_EQ(records[c.opened].isSelectable, 1);
		}
		// Opening record 3 through the sphinx effect also sets flags 141 and 142.
		if (c.opened == 3) {
			EXPECT_EQ(flag(141), 1);
			EXPECT_EQ(flag(142), 1);
		}
	}
}

TEST_F(Scene2100Test, TheMummyOpensTheTreasureRoom) {
	conversation = true;
	Room &r = load();
	r.answers = {4};
	// Answer 4 leads to state 2111, the scripted treasure visit. It sets the first-greeting flag
	// 226, flag 224 and mask bit 4 (4 = 1 << 4, matching record 4).
	r.runEntryFromScene2010();
	EXPECT_EQ(flag(226), 1) << "the first greeting";
	EXPECT_EQ(flag(224), 1);
	EXPECT_EQ(state().gameplayState, 2111);
	EXPECT_EQ(takenMask(), 1 << 4);
}

TEST_F(Scene2100Test, ClosingTheMenuWalksBackToTheGatekeeper) {
	conversation = true;
	struct Case {
		uint16 state;
		uint16 stateAfter;
	};
	// From state 2100, choosing record 0 ends in 2012; from state 2104 the state is left as it
	// was. Flag 228 starts at 0xFF, but the greeting clears the mask before choice 0 sets bit 0,
	// so the mask reads 1.
	for (const Case &c : {Case{2100, 2012}, Case{2104, 2104}}) {
		Room &r = load(c.state);
		flag(226) = 1;
		flag(228) = 0xFF;
		r.answers = {0};
		r.runEntryFromScene2010();
		EXPECT_EQ(takenMask(), 1) << "a greeting clears the mask; choice 0 is used up";
		EXPECT_EQ(r.menusShown, 2);
		EXPECT_EQ(state().gameplayState, c.stateAfter);
	}
}

TEST_F(Scene2100Test, BackFromTheTreasureTheMaskStaysAndThePlayerLeaves) {
	conversation = true;
	// State 2101 is the way back from the treasure room. Flag 224 is cleared while the mask is
	// kept. The player leaves for 2012 from x 953, with layer 2 hidden and no return layers still
	// animating.
	Room &r = load(2101);
	flag(224) = 1;
	flag(228) = 1;
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(224), 0);
	EXPECT_EQ(takenMask(), 1);
	EXPECT_EQ(state().gameplayState, 2012);
	EXPECT_EQ(r.activeActorX(), 953);
	EXPECT_FALSE(layer(2).sprite.visible);
	EXPECT_FALSE(r.returnLayersAnimating());
}

TEST_F(Scene2100Test, ThePrincessArrivesAndStays) {
	// With flag 134 set and flag 225 at 0, the princess arrives and flag 225 becomes 1. With flag
	// 225 already 1, the entry only places the actor at x 730, and the state stays 2100 both
	// times.
	Scene2100 &r = load();
	flag(134) = 1;
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(225), 1);
	EXPECT_FALSE(layer(0).sprite.visible);
	EXPECT_FALSE(layer(2).sprite.visible);
	EXPECT_FALSE(r.princessIsSpeaker());
	EXPECT_EQ(state().gameplayState, 2100);
	Scene2100 &again = load();
	flag(134) = 1;
	flag(225) = 1;
	again.runCustomEntrySequence();
	EXPECT_EQ(again.activeActorX(), 730);
	EXPECT_EQ(state().gameplayState, 2100);
}

TEST_F(Scene2100Test, TheLateReturnSendsThePlayerBack) {
	Scene2100 &r = load();
	flag(134) = 1;
	// A princess flag of 2 sends the player back to 2012, starting at x 944.
	flag(225) = 2;
	r.runCustomEntrySequence();
	EXPECT_EQ(state().gameplayState, 2012);
	EXPECT_EQ(r.activeActorX(), 944);
}

TEST_F(Scene2100Test, InterruptedEntriesWriteNothing) {
	struct Case {
		uint16 state;
		uint8 leftRoom2020, princess;
		uint32 quitAt;
	};
	// Each quit time falls inside a different entry path. In every case flag 225, flag 224 and the
	// state stay exactly as they were set.
	const Case cases[] = {{2100, 1, 0, 1500}, {2100, 1, 0, 2000}, {2100, 1, 2, 3000}, {2101, 0, 0, 200},
	                      {2102, 0, 0, 1500}, {2100, 0, 0, 3000}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.state << " at " << c.quitAt);
		Scene2100 &r = load(c.state);
		flag(134) = c.leftRoom2020;
		flag(225) = c.princess;
		flag(224) = 1;
		quitAfter(c.quitAt);
		r.runCustomEntrySequence();
		EXPECT_EQ(flag(225), c.princess);
		EXPECT_EQ(flag(224), 1);
		EXPECT_EQ(state().gameplayState, c.state);
	}
}

TEST_F(Scene2100Test, TheStaffOpensTheStoneDoor) {
	Scene2100 &r = load();
	// Without item 47, action 307 is only a remark. Action 142 with the staff held opens the door:
	// it sets flag 224, moves to 2110 and leaves layer 2 at frame 51.
	EXPECT_TRUE(r.dispatchCustomSceneAction(307));
	EXPECT_EQ(state().gameplayState, 2100) << "no staff: a remark";
	state().addInventoryItem(0, 47);
	EXPECT_TRUE(r.dispatchCustomSceneAction(142));
	EXPECT_EQ(flag(224), 1);
	EXPECT_EQ(state().gameplayState, 2110);
	EXPECT_FALSE(r.overlayPlayer().replacesActor);
	EXPECT_EQ(layer(2).sprite.frame, 51);
	// Action 307 with the staff held also starts the opening. A quit at 500, 2500 or 4800 ms
	// leaves flag 224 clear and the state at 2100.
	for (uint32 quitAt : {500u, 2500u, 4800u}) {
		Scene2100 &other = load();
		state().addInventoryItem(0, 47);
		quitAfter(quitAt);
		EXPECT_TRUE(other.dispatchCustomSceneAction(307));
		EXPECT_EQ(flag(224), 0) << quitAt;
		EXPECT_EQ(state().gameplayState, 2100);
		EXPECT_FALSE(other.overlayPlayer().replacesActor);
	}
}

TEST_F(Scene2100Test, TheDoorCeremonyStopsOnlyAtTheEndOfItsTurningPhases) {
	struct Case {
		uint8 phase, frame;
		uint8 endFrame;
	};
	// The cases give the phase, the start frame and the frame where the ceremony is expected to
	// stop. Phase 2 stops at frame 8 and phase 3 at frame 25, whatever the start frame. Phases 0,
	// 1 and 7 end as listed.
	const Case cases[] = {{2, 4, 8}, {2, 8, 8}, {3, 20, 25}, {0, 27, 8}, {1, 9, 25}, {7, 0, 8}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.phase << " from " << (int)c.frame);
		Scene2100 &r = load();
		r.layerStack().setLayerFrame(2, c.frame);
		r.startDoorCeremony(c.phase, true);
		// Capped at 200 steps of 75 ms, so a ceremony that never stops fails the test instead of
		// hanging it.
		for (int i = 0; i < 200 && r.doorCeremonyActive(); i++)
			r.advanceDoorCeremony(75);
		EXPECT_FALSE(r.doorCeremonyActive());
		EXPECT_EQ(layer(2).sprite.frame, c.endFrame);
	}
	Scene2100 &r = load();
	r.layerStack().setLayerFrame(2, 4);
	// With false, phase 2 never stops. Over 2000 steps the frame stays within 4 to 29 and the
	// ceremony stays active.
	r.startDoorCeremony(2, false);
	for (int i = 0; i < 2000; i++) {
		r.advanceDoorCeremony(75);
		ASSERT_LE(layer(2).sprite.frame, 29);
		ASSERT_GE(layer(2).sprite.frame, 4);
	}
	EXPECT_TRUE(r.doorCeremonyActive());
}

TEST_F(Scene2100Test, TheStaffIsTakenOnce) {
	struct Case {
		uint8 leftRoom2020, taken;
		bool item;
	};
	// The door colour offers hotspot 5 only when flag 134 is set and flag 223 is clear. Action 308
	// then gives item 47 only in that case. Flag 223 ends equal to flag 134, and the hotspot is
	// cleared afterwards in every case.
	const Case cases[] = {{0, 0, false}, {1, 1, false}, {1, 0, true}};
	for (const Case &c : cases) {
		Scene2100 &r = load(2100, 5);
		flag(134) = c.leftRoom2020;
		flag(223) = c.taken;
		r.applySceneStateToHotspotsAndPatches(0);
		EXPECT_EQ(r.hotspotTable().hotspotColorMap()[kDoorColour], c.leftRoom2020 && !c.taken ? 5 : 0);
		EXPECT_TRUE(r.dispatchCustomSceneAction(308));
		EXPECT_EQ(holds(47), c.item);
		EXPECT_EQ(flag(223), c.leftRoom2020);
		EXPECT_EQ(r.hotspotTable().hotspotColorMap()[kDoorColour], 0);
	}
	Scene2100 &r = load(2100, 5);
	flag(134) = 1;
	// Leaving before the dispatch gives no staff and leaves flag 223 at 0.
	engine->requestLeaveCurrentFlow();
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_FALSE(holds(47));
	EXPECT_EQ(flag(223), 0);
}

TEST_F(Scene2100Test, TheOpenDoorMovesTheDepthThreshold) {
	// With the door open (flag 224 = 1), depth threshold 2 becomes 325 instead of 10. The check is
	// skipped when there are two thresholds or fewer.
	for (uint8 open : {0, 1}) {
		Scene2100 &r = load();
		flag(224) = open;
		r.applySceneStateToHotspotsAndPatches(0);
		const Common::Array<uint16> &thresholds = r.surfaces().workingDepthThresholds;
		if (thresholds.size() > 2) {
			EXPECT_EQ(thresholds[2], open ? 325 : 10);
		}
	}
}

TEST_F(Scene2100Test, TheSpeakerBlinksOnlyWhenShown) {
	Scene2100 &r = load();
	r.setIdleBlinkEnabled(true);
	bool blinked = false;
	// An idle speaker alternates between frames 0 and 4 only. A turned speaker uses frames 9 and
	// 13, the same offset of 4.
	for (int i = 0; i < 400; i++) {
		r.advanceMummyIdle(125);
		const uint8 f = layer(0).sprite.frame;
		ASSERT_TRUE(f == 0 || f == 4) << (int)f;
		blinked |= f == 4;
	}
	EXPECT_TRUE(blinked);
	r.setSpeakerTurned(true);
	r.layerStack().setLayerFrame(0, 9);
	for (int i = 0; i < 100; i++) {
		r.advanceMummyIdle(125);
		ASSERT_TRUE(layer(0).sprite.frame == 9 || layer(0).sprite.frame == 13);
	}
	r.layerStack().activeLayer(0)->sprite.visible = false;
	r.layerStack().setLayerFrame(0, 9);
	for (int i = 0; i < 200; i++)
		r.advanceMummyIdle(125);
	EXPECT_EQ(layer(0).sprite.frame, 9) << "a hidden speaker never blinks";
}

TEST_F(Scene2100Test, FloorClicksAndActions) {
	Scene2100 &r = load();
	struct Case {
		int x, y, toX, toY;
	};
	// A left click is pushed to x 280, a high click drops to y 200 and the bottom row is kept. A
	// click at x 600 is refused and y is set to 0.
	const Case cases[] = {{100, 300, 280, 300}, {300, 50, 300, 200}, {300, 479, 300, 479}, {600, 300, 600, 0}};
	for (const Case &c : cases) {
		int x = c.x, y = c.y;
		EXPECT_EQ(r.adjustCustomWalkTargetToFloorMask(x, y), c.toY != 0);
		EXPECT_EQ(x, c.toX);
		EXPECT_EQ(y, c.toY) << c.x << "," << c.y;
	}
	// These ids are handled without leaving the room. Id 309 is not handled, and id 303 leaves for
	// 2012.
	for (uint16 id : {141, 301, 302, 304, 305, 306}) {
		EXPECT_TRUE(r.dispatchCustomSceneAction(id)) << id;
		EXPECT_EQ(state().gameplayState, 2100);
	}
	EXPECT_FALSE(r.dispatchCustomSceneAction(309));
	EXPECT_TRUE(r.dispatchCustomSceneAction(303));
	EXPECT_EQ(state().gameplayState, 2012);
}

} // namespace
