// Room 6050, the museum hall and its guard: the hotspots with and without
// him, his idle cycle, stance and poses, the conversation, the unlock of the
// interior, the display case, the exit's authorization, the walk targets,
// and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter6/scene6050.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

class Scene6050Test : public ChapterRoomTest {
protected:
	using Room = AnsweringRoom<Scene6050>;

	// Flag 246 is written after the engine exists but before the room is constructed, so the room
	// sees whether the guard is present while it loads.
	Room &load(uint8 doorItem = 3, uint8 guard = 1, uint16 roomState = 6050) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(6050);
		f.chunks[3][256 + kDoorColour] = doorItem;
		// The conversation text for room 605 is built from the stage values 99, 8 and 11.
		f.resource003 = conversationStageText({605}, {99, 8, 11});
		installChapterRoom(folder, 6050, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		flag(246) = guard;
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	// The guard is drawn on layer 0.
	uint8 guardFrame() { return room->layerStack().activeLayer(0)->sprite.frame; }
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	std::unique_ptr<Room> room;
};

TEST_F(Scene6050Test, TheGuardTakesTheHotspotColours) {
	struct Case {
		uint8 loadedItem, guard, item;
	};
	// Each row is the loaded item, flag 246 and the expected item. With the guard present, items 7
	// and 9 both map to 7. Without him, 7 becomes 1 and 9 becomes 0. Item 3 is left alone either
	// way.
	const Case cases[] = {{7, 1, 7}, {9, 1, 7}, {7, 0, 1}, {9, 0, 0}, {3, 0, 3}, {3, 1, 3}};
	for (const Case &c : cases) {
		Scene6050 &r = load(c.loadedItem, c.guard);
		EXPECT_EQ(itemOf(kDoorColour), c.item) << (int)c.loadedItem << " guard " << (int)c.guard;
		EXPECT_EQ(r.layerStack().activeLayer(0)->sprite.visible, c.guard != 0);
	}
	// Flag 245 moves action target 1's walk point from y 357 to y 310 when code 0 is applied.
	for (uint8 open : {0, 1}) {
		Scene6050 &r = load();
		flag(245) = open;
		r.applySceneStateToHotspotsAndPatches(0);
		EXPECT_EQ(r.hotspotTable().actionTarget(1).walkTo, ScenePoint(276, open ? 310 : 357));
	}
}

TEST_F(Scene6050Test, TheGuardIdlesAndBlinksWhileListening) {
	Scene6050 &r = load();
	bool cycled = false;
	// 3000 steps of 125 ms must reach frame 39 and never pass it.
	for (int i = 0; i < 3000; i++) {
		r.advanceGuardIdleLayer(125);
		ASSERT_LE(guardFrame(), 39);
		cycled |= guardFrame() == 39;
	}
	EXPECT_TRUE(cycled);
	r.setGuardState(Scene6050::kTalkingStance);
	// The frame is forced to 40 so the blink check starts from the listening frame. The steps here
	// are 75 ms.
	r.layerStack().setLayerFrame(0, 40);
	uint8 previous = 40;
	bool blinked = false;
	for (int i = 0; i < 500; i++) {
		r.advanceGuardIdleLayer(75);
		ASSERT_TRUE(guardFrame() == 40 || guardFrame() == 44);
		ASSERT_FALSE(guardFrame() == 44 && previous == 44) << "a blink lasts one period";
		blinked |= guardFrame() == 44;
		previous = guardFrame();
	}
	EXPECT_TRUE(blinked);
}

TEST_F(Scene6050Test, TheGuardsStanceAndPoses) {
	Scene6050 &r = load();
	// Taking the stance shows frame 57. The second pose shows 62 and sets the speech base to 45.
	// The first pose shows 58, and leaving the stance returns to frame 0.
	EXPECT_TRUE(r.takeTalkingStance());
	EXPECT_EQ(r.guardState(), Scene6050::kTalkingStance);
	EXPECT_EQ(guardFrame(), 57);
	EXPECT_TRUE(r.changeGuardPose(true));
	EXPECT_TRUE(r.guardSecondPose());
	EXPECT_EQ(guardFrame(), 62);
	EXPECT_EQ(r.primarySpeechAnimationBaseFrame(0), 45);
	EXPECT_TRUE(r.changeGuardPose(false));
	EXPECT_EQ(guardFrame(), 58);
	EXPECT_TRUE(r.leaveTalkingStance());
	EXPECT_EQ(r.guardState(), Scene6050::kStanding);
	EXPECT_EQ(guardFrame(), 0);
	Scene6050 &absent = load(3, 0);
	EXPECT_FALSE(absent.takeTalkingStance());
}

TEST_F(Scene6050Test, TheConversationEndsWithTheClosingChoice) {
	Room &r = load();
	// Four answers give four menus. The conversation must end with the guard standing and out of
	// his second pose.
	r.answers = {0, 1, 2, 3};
	act(309);
	EXPECT_EQ(r.menusShown, 4) << "the closing choice alone is taken without a menu";
	EXPECT_EQ(r.guardState(), Scene6050::kStanding);
	EXPECT_FALSE(r.guardSecondPose());
	Room &absent = load(3, 0);
	act(309);
	EXPECT_EQ(absent.menusShown, 0);
}

TEST_F(Scene6050Test, TheGuardUnlocksTheInterior) {
	load();
	act(314);
	EXPECT_EQ(flag(245), 1);
	// After the unlock the room no longer draws only its layers.
	EXPECT_FALSE(room->layerOnlyComposite());
	act(311);
	EXPECT_EQ(state().gameplayState, 6060);
	// Quits at 500 ms and 3000 ms must both leave flag 245 unset.
	for (uint32 quitAt : {500u, 3000u}) {
		load();
		quitAfter(quitAt);
		act(314);
		EXPECT_EQ(flag(245), 0) << quitAt;
	}
	load(3, 0);
	act(314);
	EXPECT_EQ(flag(245), 0) << "no guard, no unlock";
}

TEST_F(Scene6050Test, TheBlockedInteriorLeadsToTheConversation) {
	Room &r = load();
	// Without the unlock, 311 keeps the state at 6050, walks the actor to x 276 and opens at least
	// one menu.
	act(311);
	EXPECT_EQ(state().gameplayState, 6050);
	EXPECT_EQ(r.activeActorX(), 276);
	EXPECT_GE(r.menusShown, 1);
}

TEST_F(Scene6050Test, TheDisplayCaseOpensOnceTheGuardHasGone) {
	load(3, 1);
	act(315);
	EXPECT_FALSE(holds(98));
	load(3, 0);
	act(315);
	EXPECT_TRUE(holds(98));
	EXPECT_EQ(flag(248), 1);
	EXPECT_FALSE(room->caseAnimationActive());
	state().removeInventoryItem(0, 98);
	act(315);
	EXPECT_FALSE(holds(98)) << "empty now";
	// Quits at 500, 2500 and 4500 ms during the case must leave flag 248 unset, the item not
	// given, and the room not in layer-only drawing.
	for (uint32 quitAt : {500u, 2500u, 4500u}) {
		load(3, 0);
		quitAfter(quitAt);
		act(315);
		EXPECT_EQ(flag(248), 0) << quitAt;
		EXPECT_FALSE(holds(98));
		EXPECT_FALSE(room->layerOnlyComposite());
	}
}

TEST_F(Scene6050Test, TheExitNeedsTheWiresSecondForm) {
	struct Case {
		bool secondForm;
		uint8 authorized;
		uint16 state;
	};
	// Holding item 95 with code 64 sets flag 247 and lets 316 reach 6070. Without it, only flag
	// 247 already at 1 gets through.
	for (const Case &c : {Case{true, 0, 6070}, Case{false, 0, 6050}, Case{false, 1, 6070}}) {
		load();
		if (c.secondForm) {
			state().addInventoryItem(0, 95);
			state().inventoryItemCodes[0][95] = 64;
		}
		flag(247) = c.authorized;
		act(316);
		EXPECT_EQ(state().gameplayState, c.state);
		EXPECT_EQ(flag(247), c.secondForm ? 1 : c.authorized);
	}
	load();
	flag(247) = 1;
	// A quit 400 ms into the authorized exit keeps the state at 6050.
	quitAfter(400);
	act(316);
	EXPECT_EQ(state().gameplayState, 6050);
}

TEST_F(Scene6050Test, WalkTargetsAndEntries) {
	Scene6050 &r = load();
	// The target (100, 300) is moved to (276, 301). For (400, 50) only y is checked, and it
	// becomes 200.
	int x = 100, y = 300;
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(x, 276);
	EXPECT_EQ(y, 301);
	x = 400;
	y = 50;
	r.adjustCustomWalkTargetToFloorMask(x, y);
	EXPECT_EQ(y, 200);
	struct Case {
		uint16 state;
		int x;
	};
	// Each entry state places the actor at its own x: 6051 at 80, 6052 at 754, 6050 at 944.
	for (const Case &c : {Case{6051, 80}, Case{6052, 754}, Case{6050, 944}}) {
		Scene6050 &entry = load(3, 1, c.state);
		entry.runCustomEntrySequence();
		EXPECT_EQ(entry.activeActorX(), c.x) << c.state;
	}
	// The ambient music cue is checked once, after the last entry has run.
	EXPECT_EQ(state().ambientMusicCue, 14);
}

TEST_F(Scene6050Test, RemarksAndTheWayBack) {
	for (uint16 id : {226, 227, 301, 302, 303, 305, 306, 307, 308, 310, 312, 313, 317})
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	EXPECT_FALSE(load().dispatchCustomSceneAction(318));
	act(304);
	// Action 304 leads back to state 6013.
	EXPECT_EQ(state().gameplayState, 6013);
}

} // namespace
