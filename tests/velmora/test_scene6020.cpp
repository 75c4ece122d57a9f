// Room 6020, Taffy at the desk: her idle modes and the magnifier, the
// pickups, item 57, the rat that sends her away, the late object and the
// telephone call, the announcement, the conversation into room 6030, and
// what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter6/scene6020.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

class Scene6020Test : public ChapterRoomTest {
protected:
	using Room = AnsweringRoom<Scene6020>;

	// Wraps the room so tests can script menu answers. It sets the door colour's item, gives
	// chunks 21 to 23 a layer sprite each and, on request, adds conversation text for cue 602.
	Room &load(uint16 roomState = 6020, uint8 doorItem = 6, bool conversation = false) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(6020);
		f.chunks[3][256 + kDoorColour] = doorItem;
		for (uint32 chunk : {21, 22, 23})
			f.chunks[chunk] = RoomFixtures::layerSpriteChunk();
		if (conversation)
			f.resource003 = conversationStageText({602}, {99, 10, 12, 14, 16, 20, 21});
		installChapterRoom(folder, 6020, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	// Layer 0 carries Taffy.
	uint8 taffyFrame() { return room->layerStack().activeLayer(0)->sprite.frame; }
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	std::unique_ptr<Room> room;
};

// Each case sets mode, counter and magnifier state, then advances 75 ms once. In mode 1, frame 6
// waits while the counter falls (4 to 3), and frame 11 ends in mode 0. Mode 2 clears
// magnifierOffDesk on reaching frame 31. In mode 3, frame 41 loops back to 35 while the counter is
// above 0. Otherwise it goes to mode 4 (frame 42) or, with the magnifier off the desk, to mode 5
// (frame 51). Mode 4 sets it at frame 44 and ends after 50. Mode 5 ends after 79 and sets it. Mode
// 9 keeps its mode.
TEST_F(Scene6020Test, TaffysIdleStepsWithoutADraw) {
	struct Case {
		uint8 mode, frame, counter;
		bool offDesk;
		uint8 modeAfter, frameAfter, counterAfter;
		bool offDeskAfter;
	};
	const Case cases[] = {
	    {1, 3, 4, true, 1, 4, 4, true},      {1, 6, 4, true, 1, 6, 3, true},     {1, 6, 0, true, 1, 7, 0, true},
	    {1, 11, 0, true, 0, 0, 0, true},     {2, 29, 0, true, 2, 30, 0, true},   {2, 30, 0, true, 2, 31, 0, false},
	    {3, 38, 2, false, 3, 39, 2, false},  {3, 41, 2, false, 3, 35, 1, false}, {3, 41, 0, false, 4, 42, 0, false},
	    {3, 41, 0, true, 5, 51, 0, true},    {4, 43, 0, false, 4, 44, 0, true},  {4, 50, 0, true, 0, 0, 0, true},
	    {5, 78, 0, false, 5, 79, 0, false},  {5, 79, 0, false, 0, 0, 0, true},   {9, 5, 0, true, 0, 5, 0, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << (int)c.mode << " frame " << (int)c.frame);
		Scene6020 &r = load();
		r.setTaffyIdle(c.mode, c.counter, c.offDesk);
		r.layerStack().setLayerFrame(0, c.frame);
		r.advanceTaffyLayer(75);
		EXPECT_EQ(r.taffyIdleMode(), c.mode == 9 ? 9 : c.modeAfter);
		if (c.mode != 9) {
			EXPECT_EQ(taffyFrame(), c.frameAfter);
			EXPECT_EQ(r.taffyIdleCounter(), c.counterAfter);
			EXPECT_EQ(r.magnifierOffDesk(), c.offDeskAfter);
		}
	}
}

TEST_F(Scene6020Test, TheMagnifierLiesOnTheDeskOnlyWhileSheLaidItDown) {
	Scene6020 &r = load();
	EXPECT_EQ(itemOf(kDoorColour), 0) << "Taffy holds it on entry";
	r.setTaffyIdle(2, 0, true);
	r.layerStack().setLayerFrame(0, 30);
	r.advanceTaffyLayer(75);
	EXPECT_EQ(itemOf(kDoorColour), 6) << "laid down at frame 31";
	// In mode 2 action 310 gives nothing.
	act(310);
	EXPECT_FALSE(holds(90)) << "only in mode 3";
	// Mode 3 at frame 36 lets action 310 give item 90. That sets magnifierOffDesk, keeps mode 3
	// and clears the door colour.
	r.setTaffyIdle(3, 0, false);
	r.layerStack().setLayerFrame(0, 36);
	act(310);
	EXPECT_TRUE(holds(90));
	EXPECT_TRUE(r.magnifierOffDesk());
	EXPECT_EQ(r.taffyIdleMode(), 3);
	EXPECT_EQ(itemOf(kDoorColour), 0);
	act(310);
	EXPECT_TRUE(holds(90));
}

TEST_F(Scene6020Test, OnceMetTaffyKeepsHerNameWhenTheMagnifierMoves) {
	std::vector<std::string> rows;
	for (int i = 0; i < 12; i++)
		rows.push_back(" row" + std::to_string(i));
	RoomFixtures::RoomFiles f = chapterRoomFiles(6020);
	// Twelve rows of stage text, so item names 5 and 11 differ.
	f.resource003 = chapterStageText({602}, rows);
	installChapterRoom(folder, 6020, f);
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 6020;
	room = std::make_unique<Room>(engine.get());
	loadForActions(*room);
	const Common::String rowFive = room->hotspotTable().itemName(5);
	const Common::String rowEleven = room->hotspotTable().itemName(11);
	ASSERT_NE(rowFive, rowEleven);
	// Flag 233 makes item 5 take row 11's name. Both magnifier moves below must keep it.
	flag(233) = 1;
	room->applySceneStateToHotspotsAndPatches(1);
	EXPECT_EQ(room->hotspotTable().itemName(5), rowEleven);
	// She lays the magnifier down, then picks it up again: each move reloads the hotspots.
	room->setTaffyIdle(2, 0, true);
	room->layerStack().setLayerFrame(0, 30);
	room->advanceTaffyLayer(75);
	ASSERT_FALSE(room->magnifierOffDesk());
	EXPECT_EQ(room->hotspotTable().itemName(5), rowEleven) << "laid down";
	room->setTaffyIdle(4, 0, false);
	room->layerStack().setLayerFrame(0, 43);
	room->advanceTaffyLayer(75);
	ASSERT_TRUE(room->magnifierOffDesk());
	EXPECT_EQ(room->hotspotTable().itemName(5), rowEleven) << "picked up";
}

TEST_F(Scene6020Test, WithTaffyGoneTheMagnifierCanStillBeTaken) {
	Scene6020 &r = load();
	// With flag 234 set, the magnifier is on the desk at once and Taffy's idle mode is 0.
	flag(234) = 1;
	r.applySceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(itemOf(kDoorColour), 6) << "it lies on the desk from the first rebuild";
	EXPECT_EQ(r.taffyIdleMode(), 0);
	act(310);
	EXPECT_TRUE(holds(90));
	EXPECT_EQ(itemOf(kDoorColour), 0);
}

TEST_F(Scene6020Test, PickupsFollowTaffysPresence) {
	struct Case {
		uint16 action;
		uint8 left;
		uint8 item;
		bool given;
	};
	// Action 312 gives item 91 whether or not flag 234 is set. Action 314 gives item 94 only with
	// it set; otherwise item 8 stays on the door colour.
	const Case cases[] = {{312, 0, 91, true}, {312, 1, 91, true}, {314, 0, 94, false}, {314, 1, 94, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << " left " << (int)c.left);
		load(6020, c.action == 312 ? 7 : 8);
		flag(234) = c.left;
		room->applySceneStateToHotspotsAndPatches(0);
		act(c.action);
		EXPECT_EQ(holds(c.item), c.given);
		EXPECT_EQ(itemOf(kDoorColour), c.given ? 0 : 8);
	}
	// A quit at 300 ms stops either pickup.
	for (uint16 action : {312, 314}) {
		load();
		flag(234) = 1;
		quitAfter(300);
		act(action);
		EXPECT_FALSE(holds(91));
		EXPECT_FALSE(holds(94));
	}
}

TEST_F(Scene6020Test, Item57NeedsHannoversWord) {
	struct Case {
		uint8 allowed, met;
		bool used;
	};
	// Item 57 is used only when flags 79 and 238 are both 1. Use sets flag 241 and removes the
	// item.
	for (const Case &c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0, false}}) {
		load();
		state().addInventoryItem(0, 57);
		flag(79) = c.allowed;
		flag(238) = c.met;
		act(316);
		EXPECT_EQ(flag(241), c.used ? 1 : 0);
		EXPECT_EQ(holds(57), !c.used);
	}
	load();
	state().addInventoryItem(0, 57);
	flag(79) = 1;
	flag(238) = 1;
	// A pending leave stops the action before the item is used.
	engine->requestLeaveCurrentFlow();
	act(316);
	EXPECT_TRUE(holds(57));
	EXPECT_EQ(flag(241), 0);
}

TEST_F(Scene6020Test, TheRatSendsTaffyAwayForGood) {
	Scene6020 &r = load(6020, 5);
	// Without item 100 the action changes nothing.
	act(317);
	EXPECT_EQ(flag(234), 0) << "no rat: a remark";
	state().addInventoryItem(0, 100);
	EXPECT_EQ(itemOf(kDoorColour), 5);
	// With item 100 the action sets flag 234, takes the item and hides layer 0. It also clears the
	// door colour and no longer lets the overlay replace the actor.
	act(317);
	EXPECT_EQ(flag(234), 1);
	EXPECT_FALSE(holds(100));
	EXPECT_FALSE(r.layerStack().activeLayer(0)->sprite.visible);
	EXPECT_EQ(itemOf(kDoorColour), 0);
	EXPECT_FALSE(r.overlayPlayer().replacesActor);
	// A quit at 500 ms or 2500 ms leaves flag 234 clear and item 100 held.
	for (uint32 quitAt : {500u, 2500u}) {
		load();
		state().addInventoryItem(0, 100);
		quitAfter(quitAt);
		act(317);
		EXPECT_EQ(flag(234), 0) << quitAt;
		EXPECT_TRUE(holds(100));
	}
}

TEST_F(Scene6020Test, TheTelephoneCallComesLastAndOnce) {
	struct Case {
		uint8 left, late, made, allowed;
		bool call;
	};
	// The call needs flags 234, 235 and 253 set and flag 237 clear. It sets flags 148 and 237. In
	// every case the speaker ends inactive and layer 1 hidden.
	const Case cases[] = {{1, 1, 0, 1, true}, {0, 1, 0, 1, false}, {1, 0, 0, 1, false}, {1, 1, 1, 1, false},
	                      {1, 1, 0, 0, false}};
	for (const Case &c : cases) {
		Scene6020 &r = load();
		flag(234) = c.left;
		flag(235) = c.late;
		flag(237) = c.made;
		flag(253) = c.allowed;
		act(321);
		EXPECT_EQ(flag(148), c.call ? 1 : 0);
		EXPECT_EQ(flag(237), c.call ? 1 : c.made);
		EXPECT_FALSE(r.callSpeakerActive());
		EXPECT_FALSE(r.layerStack().activeLayer(1)->sprite.visible);
	}
	load();
	// Action 319 sets flag 235 only once flag 234 is set.
	act(319);
	EXPECT_EQ(flag(235), 0) << "Taffy still there: a remark";
	flag(234) = 1;
	act(319);
	EXPECT_EQ(flag(235), 1);
}

TEST_F(Scene6020Test, TheAnnouncementPlaysOnce) {
	struct Case {
		uint16 state;
		uint8 stage, announced;
		uint8 announcedAfter;
	};
	// The announcement plays only in state 6020, with flag 57 at 2 and flag 236 clear, and it sets
	// flag 236. State 6021 places the actor at x 206, state 6020 at 724.
	for (const Case &c : {Case{6020, 2, 0, 1}, Case{6020, 1, 0, 0}, Case{6021, 2, 0, 0}, Case{6020, 2, 1, 1}}) {
		Scene6020 &r = load(c.state);
		flag(57) = c.stage;
		flag(236) = c.announced;
		r.runCustomEntrySequence();
		EXPECT_EQ(flag(236), c.announcedAfter);
		EXPECT_EQ(r.activeActorX(), c.state == 6021 ? 206 : 724);
		if (c.announcedAfter && !c.announced) {
			EXPECT_EQ(taffyFrame(), 0) << "back at rest after the announcement";
		}
	}
}

TEST_F(Scene6020Test, TheConversationLeadsToHannover) {
	Room &r = load(6020, 6, true);
	// Answers 1 then 2 set flag 233 and show three menus, but the room stays 6020.
	r.answers = {1, 2};
	act(308);
	EXPECT_EQ(flag(233), 1);
	EXPECT_EQ(r.menusShown, 3) << "one menu, the second level, then back and closed";
	EXPECT_EQ(state().gameplayState, 6020);
	Room &again = load(6020, 6, true);
	// With flag 233 already set, answer 0 moves to 6030.
	flag(233) = 1;
	again.answers = {0};
	act(308);
	EXPECT_EQ(state().gameplayState, 6030);
	Room &cut = load(6020, 6, true);
	cut.answers = {0};
	// A quit at 5 s leaves the room at 6020.
	quitAfter(5000);
	act(308);
	EXPECT_EQ(state().gameplayState, 6020);
}

TEST_F(Scene6020Test, RemarksAndTheWayBack) {
	for (uint16 id : {301, 302, 304, 305, 306, 307, 309, 311, 313, 315, 318, 320})
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	EXPECT_FALSE(load().dispatchCustomSceneAction(322));
	// Acts on the room from the last load; action 303 leads back to 6011.
	act(303);
	EXPECT_EQ(state().gameplayState, 6011);
}

} // namespace
