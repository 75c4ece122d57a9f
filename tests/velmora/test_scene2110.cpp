// Room 2110, the treasure room: which part it hands out and when it
// refuses, the counters it shares with other rooms, the scripted visit and
// its black hand-over, the first-visit remark, the floor clicks, and what
// interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter2/scene2110.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

class Scene2110Test : public ChapterRoomTest {
protected:
	Scene2110 &load(uint16 roomState = 2110) {
		installChapterRoom(folder, 2110, chapterRoomFiles(2110));
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene2110>(engine.get());
		loadForActions(*room);
		return *room;
	}
	std::unique_ptr<Scene2110> room;
};

TEST_F(Scene2110Test, ThePartFollowsTheCountersOfEveryRoom) {
	struct Case {
		uint8 given, givenCopy, here;
		uint8 item; ///< 0: the refusal
		uint8 countAfter;
	};
	// The larger of flag 231 and flag 348 picks the part: 0 gives item 48, 1 gives 66, 2 gives 76,
	// and 3 or more is a refusal. For example (1, 2) gives 76 and sets both flags to 3. A refusal,
	// including one caused by flag 232 already being set, leaves flag 231 unchanged.
	const Case cases[] = {{0, 0, 0, 48, 1}, {1, 1, 0, 66, 2}, {1, 2, 0, 76, 3}, {2, 0, 0, 76, 3},
	                      {3, 3, 0, 0, 3},  {0, 0, 1, 0, 0},  {250, 0, 0, 0, 250}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.given << "/" << (int)c.givenCopy << " here " << (int)c.here);
		Scene2110 &r = load();
		flag(231) = c.given;
		flag(348) = c.givenCopy;
		flag(232) = c.here;
		EXPECT_TRUE(r.dispatchCustomSceneAction(305));
		for (uint8 item : {48, 66, 76})
			EXPECT_EQ(holds(item), item == c.item) << (int)item;
		EXPECT_EQ(flag(231), c.countAfter);
		// Flag 232 marks a grant in this room. A refusal leaves it as it was set.
		EXPECT_EQ(flag(232), c.item != 0 ? 1 : c.here);
		if (c.item) {
			EXPECT_EQ(flag(348), c.countAfter);
			// Both counters end at the new count, and the actor stands at x 404 after a grant.
			EXPECT_EQ(r.activeActorX(), 404);
		}
		EXPECT_FALSE(r.layerStack().activeLayer(2)->sprite.visible);
	}
	Scene2110 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	// The second grant is refused because the first one set flag 232.
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(flag(231), 1) << "once per game here";
}

TEST_F(Scene2110Test, AnInterruptedGrantMovesNoCounter) {
	// 0 leaves before the dispatch; the other values quit that many milliseconds into the grant.
	// No counter moves and no item check is made.
	for (uint32 quitAt : {0u, 400u, 1500u, 2400u}) {
		SCOPED_TRACE(quitAt);
		Scene2110 &r = load();
		if (quitAt == 0)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(quitAt);
		EXPECT_TRUE(r.dispatchCustomSceneAction(305));
		EXPECT_EQ(flag(231), 0);
		EXPECT_EQ(flag(348), 0);
		EXPECT_EQ(flag(232), 0);
	}
}

TEST_F(Scene2110Test, TheScriptedVisitHandsBackInBlack) {
	// Loading in state 2111 places the actor at y 280. The scripted visit ends in state 2101 with
	// an all-black palette and layer 0 hidden, which is the state Scene2100 handles as the return
	// from the treasure room.
	Scene2110 &r = load(2111);
	EXPECT_EQ(r.activeActorY(), 280);
	r.runCustomEntrySequence();
	EXPECT_EQ(state().gameplayState, 2101);
	EXPECT_EQ(flag(230), 0) << "no first-visit remark";
	for (byte b : r.surfaces().workingPalette)
		ASSERT_EQ(b, 0);
	EXPECT_FALSE(r.layerStack().activeLayer(0)->sprite.visible);
	// A quit at any of these points keeps state 2111.
	for (uint32 quitAt : {0u, 500u, 2000u, 2500u}) {
		SCOPED_TRACE(quitAt);
		Scene2110 &other = load(2111);
		if (quitAt == 0)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(quitAt);
		other.runCustomEntrySequence();
		EXPECT_EQ(state().gameplayState, 2111);
	}
}

TEST_F(Scene2110Test, TheFirstVisitRemarkComesOnce) {
	Scene2110 &r = load();
	// An ordinary entry sets flag 230 and leaves the actor at x 590. Leaving before the entry
	// keeps flag 230 at 0.
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(230), 1);
	EXPECT_EQ(r.activeActorX(), 590);
	Scene2110 &other = load();
	engine->requestLeaveCurrentFlow();
	other.runCustomEntrySequence();
	EXPECT_EQ(flag(230), 0);
}

TEST_F(Scene2110Test, TheFigureBlinksOnlyWhileTheGuideTalks) {
	Scene2110 &r = load();
	r.layerStack().setLayerFrame(0, 14);
	// Before setEntryIdleActive, 10 s of idle time still leave frame 14.
	r.advanceEntryIdle(10000);
	EXPECT_EQ(r.layerStack().activeLayer(0)->sprite.frame, 14);
	r.setEntryIdleActive(true);
	bool blinked = false;
	uint8 previous = 14;
	// Once active, the frame alternates between 14 and 18, and frame 18 never lasts two 125 ms
	// steps.
	for (int i = 0; i < 500; i++) {
		r.advanceEntryIdle(125);
		const uint8 f = r.layerStack().activeLayer(0)->sprite.frame;
		ASSERT_TRUE(f == 14 || f == 18);
		ASSERT_FALSE(f == 18 && previous == 18) << "a blink lasts one step";
		blinked |= f == 18;
		previous = f;
	}
	EXPECT_TRUE(blinked);
}

TEST_F(Scene2110Test, SpeechFramesGoToTheirLayers) {
	Scene2110 &r = load();
	struct Case {
		uint8 group, base, count;
		uint32 layer;
	};
	// Groups 0 to 2 draw on layer 0 from bases 0, 14 and 22 with 5 frames each. Group 3 draws on
	// layer 2 from base 10 with 4 frames. Group 9 gives the same values as group 0.
	const Case cases[] = {{0, 0, 5, 0}, {1, 14, 5, 0}, {2, 22, 5, 0}, {3, 10, 4, 2}, {9, 0, 5, 0}};
	for (const Case &c : cases) {
		EXPECT_EQ(r.primarySpeechAnimationBaseFrame(c.group), c.base);
		EXPECT_EQ(r.primarySpeechAnimationFrameCount(c.group), c.count);
		r.setPrimarySpeechAnimationFrame(c.group, (uint8)(c.base + 1));
		EXPECT_EQ(r.layerStack().activeLayer(c.layer)->sprite.frame, c.base + 1);
		EXPECT_TRUE(r.layerStack().activeLayer(c.layer)->sprite.visible);
	}
}

TEST_F(Scene2110Test, FloorClicksAndActions) {
	Scene2110 &r = load();
	int x = 100, y = 300;
	// A click at x 100 is pushed right to x 258, and y stays 300.
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(x, 258);
	EXPECT_EQ(y, 300);
	// These ids are handled without leaving. Id 308 is not handled.
	for (uint16 id : {302, 303, 304, 306, 307}) {
		EXPECT_TRUE(r.dispatchCustomSceneAction(id)) << id;
		EXPECT_EQ(state().gameplayState, 2110);
	}
	EXPECT_FALSE(r.dispatchCustomSceneAction(308));
	// Action 301 leaves for 2102 and starts a loop track.
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(state().gameplayState, 2102);
	EXPECT_NE(r.loopTrackIndex(), -1);
}

} // namespace
