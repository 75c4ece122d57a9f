// Room 2090, the altar: the ceremony and what it needs, the palette band,
// the return from the princess's room that takes the items, the ways out,
// the floor clicks, and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter2/scene2090.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

class Scene2090Test : public ChapterRoomTest {
protected:
	Scene2090 &load(uint16 roomState = 2090) {
		installChapterRoom(folder, 2090, chapterRoomFiles(2090));
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene2090>(engine.get());
		loadForActions(*room);
		return *room;
	}
	const SceneLayerStack::LayerState &layer() { return *room->layerStack().activeLayer(0); }
	std::unique_ptr<Scene2090> room;
};

// Every case table runs once for action 306 and once for action 136. Only the case holding both
// item 44 and item 46 moves the state to 2021. Holding either item alone, or neither, leaves the
// state at 2090.
TEST_F(Scene2090Test, TheCeremonyNeedsBothItems) {
	struct Case {
		bool first, second;
		uint16 state;
	};
	const Case cases[] = {{false, false, 2090}, {true, false, 2090}, {false, true, 2090}, {true, true, 2021}};
	// Both action ids are expected to lead to the same ceremony check and the same results.
	for (uint16 action : {306, 136}) {
		for (const Case &c : cases) {
			SCOPED_TRACE(testing::Message() << action << " " << c.first << c.second);
			Scene2090 &r = load();
			if (c.first)
				state().addInventoryItem(0, 44);
			if (c.second)
				state().addInventoryItem(0, 46);
			EXPECT_TRUE(r.dispatchCustomSceneAction(action));
			EXPECT_EQ(state().gameplayState, c.state);
			// Item 44 is expected to stay in the inventory in every case where it was added, so
			// the ceremony never consumes it.
			EXPECT_EQ(holds(44), c.first) << "the ceremony keeps its items";
			// The palette band is off when the action returns, whether or not the ceremony ran.
			EXPECT_FALSE(r.paletteCycleEnabled());
		}
	}
	// After the loops, `room` holds the last case: action 136 with both items. So the actor
	// position and the black palette checked here belong to a completed ceremony.
	EXPECT_EQ(room->activeActorX(), 337);
	for (byte b : room->surfaces().workingPalette)
		ASSERT_EQ(b, 0) << "the curtain ends in black";
}

TEST_F(Scene2090Test, AnInterruptedCeremonyChangesNothing) {
	// quitAt 0 requests leaving the flow before the dispatch. The other values schedule a quit
	// that many milliseconds into the ceremony.
	for (uint32 quitAt : {0u, 300u, 3000u, 9000u}) {
		SCOPED_TRACE(quitAt);
		Scene2090 &r = load();
		state().addInventoryItem(0, 44);
		state().addInventoryItem(0, 46);
		if (quitAt == 0)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(quitAt);
		EXPECT_TRUE(r.dispatchCustomSceneAction(306));
		// The state stays 2090 at every interruption point, so 2021 is written only once the whole
		// ceremony has finished.
		EXPECT_EQ(state().gameplayState, 2090);
		EXPECT_FALSE(r.paletteCycleEnabled());
	}
}

TEST_F(Scene2090Test, TheBandRotatesOncePerPeriod) {
	Scene2090 &r = load();
	Common::Array<byte> &palette = r.surfaces().workingPalette;
	// The band is 16 entries starting at entry 160. That is bytes 480 to 527 (160 * 3 = 480, plus
	// 16 * 3 = 48), so the palette needs at least 528 bytes.
	ASSERT_GE(palette.size(), 528u);
	// Seeds the first component of entries 160 to 175 with 0 to 15, so any rotation shows up as
	// moved values.
	for (uint32 i = 0; i < 16; i++)
		palette[480 + i * 3] = (byte)i;
	const byte outside = palette[159 * 3];
	r.advanceCustomGameplayLoop(500);
	EXPECT_EQ(palette[480], 0) << "off: nothing moves";
	// Enabling the cycle rotates the band by one step at once. The last entry's value 15 moves to
	// the first slot, and the first entry's value 0 moves to the second slot.
	r.setPaletteCycleEnabled(true);
	EXPECT_EQ(palette[480], 15);
	EXPECT_EQ(palette[483], 0);
	// 74 ms is short of a period, so nothing moves. 76 ms more makes 150 in all, and two more
	// steps take the first slot from 15 to 14 to 13. This is consistent with a 75 ms period.
	r.advanceCustomGameplayLoop(74);
	EXPECT_EQ(palette[480], 15);
	r.advanceCustomGameplayLoop(76);
	EXPECT_EQ(palette[480], 13) << "two more periods";
	EXPECT_EQ(palette[159 * 3], outside) << "entries outside the band stay";
	// One byte short of the band's end (527 < 528).
	palette.resize(527);
	r.setPaletteCycleEnabled(true);
	r.advanceCustomGameplayLoop(300);
	EXPECT_TRUE(r.paletteCycleEnabled()) << "a short palette only stops the rotation";
}

TEST_F(Scene2090Test, TheReturnTakesTheItemsAndBecomesAnOrdinaryVisit) {
	// State 2091 is the return. Right after loading, layer 0 is already shown at frame 53, before
	// the entry sequence runs.
	Scene2090 &r = load(2091);
	EXPECT_TRUE(layer().sprite.visible);
	EXPECT_EQ(layer().sprite.frame, 53);
	for (uint8 item : {42, 44, 46, 47})
		state().addInventoryItem(0, item);
	// The entry takes items 42, 44 and 46, keeps item 47, hides layer 0 and writes state 2090. Any
	// later load is then an ordinary visit.
	r.runCustomEntrySequence();
	for (uint8 item : {42, 44, 46})
		EXPECT_FALSE(holds(item)) << (int)item;
	EXPECT_TRUE(holds(47));
	EXPECT_FALSE(layer().sprite.visible);
	EXPECT_EQ(state().gameplayState, 2090);
}

TEST_F(Scene2090Test, AnInterruptedReturnKeepsTheItemsAndWritesNothing) {
	for (uint32 quitAt : {0u, 100u, 1500u}) {
		SCOPED_TRACE(quitAt);
		Scene2090 &r = load(2091);
		state().addInventoryItem(0, 44);
		if (quitAt == 0)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(quitAt);
		r.runCustomEntrySequence();
		EXPECT_TRUE(holds(44));
		// The state stays 2091, so the next load replays the return with the items still held.
		EXPECT_EQ(state().gameplayState, 2091);
	}
}

TEST_F(Scene2090Test, TheArrivalRemarkComesOnce) {
	Scene2090 &r = load();
	r.runCustomEntrySequence();
	// Flag 222 is written only after the arrival remark has finished. The actor ends at x 278.
	EXPECT_EQ(flag(222), 1);
	EXPECT_EQ(r.activeActorX(), 278);
	// false quits 800 ms in, during the remark; true leaves before the entry starts. flag() now
	// reads the newly built engine, so the 0 proves nothing was written.
	for (bool leave : {false, true}) {
		Scene2090 &other = load();
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(800); // during the remark
		other.runCustomEntrySequence();
		EXPECT_EQ(flag(222), 0);
	}
}

TEST_F(Scene2090Test, WaysOut) {
	Scene2090 &r = load();
	// Action 301 is handled but stays in the room. Action 304 departs to 2081.
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(state().gameplayState, 2090);
	EXPECT_TRUE(r.dispatchCustomSceneAction(304));
	EXPECT_EQ(state().gameplayState, 2081);
	Scene2090 &other = load();
	// The quit lands 200 ms in, inside the departure clip, so state 2081 must not be written.
	quitAfter(200);
	EXPECT_TRUE(other.dispatchCustomSceneAction(304));
	EXPECT_EQ(state().gameplayState, 2090) << "a quit during the clip leaves the state";
	// Each id gets a fresh load. Action 308 is not handled, and neither is action 137 on that same
	// last-loaded room.
	for (uint16 id : {302, 303, 305, 307})
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	EXPECT_FALSE(load().dispatchCustomSceneAction(308));
	EXPECT_FALSE(room->dispatchCustomSceneAction(137));
}

TEST_F(Scene2090Test, FloorClicksAndRegions) {
	RoomFixtures::RoomFiles f = chapterRoomFiles(2090);
	// Sets the right floor colour to 6, so the floor at x 600 reads as region 6.
	f.chunks[3][RoomFixtures::kRightFloorColour] = 6;
	installChapterRoom(folder, 2090, f);
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 2090;
	Scene2090 r(engine.get());
	loadForActions(r);
	EXPECT_EQ(r.walkableMaskAt(600, 300), 0) << "region 6 is never walked";
	struct Case {
		int x, y, toX, toY;
	};
	// A toY of 0 marks a refused click, since the return value is compared with toY != 0. A
	// left-edge click is pushed to x 57. A click in region 6 is refused but still rewrites x to
	// 596 and y to 0. A click high up drops to y 200, and the bottom row is kept.
	const Case cases[] = {{20, 300, 57, 300}, {700, 300, 596, 0}, {300, 50, 300, 200}, {300, 479, 300, 479}};
	for (const Case &c : cases) {
		int x = c.x, y = c.y;
		EXPECT_EQ(r.adjustCustomWalkTargetToFloorMask(x, y), c.toY != 0);
		EXPECT_EQ(x, c.toX);
		EXPECT_EQ(y, c.toY) << c.x << "," << c.y;
	}
	struct Route {
		uint8 from, to;
		bool taken;
		int facing;
	};
	// Only segments 4 to 5, 4 to 3 and 5 to 4 are customised, with facings 2, 5 and 5. The reverse
	// segment 3 to 4 and the unrelated 1 to 2 are not taken and leave facing at 0. No segment sets
	// restore.
	const Route routes[] = {{4, 5, true, 2}, {4, 3, true, 5}, {5, 4, true, 5}, {3, 4, false, 0}, {1, 2, false, 0}};
	for (const Route &route : routes) {
		int facing = 0;
		bool restore = false;
		EXPECT_EQ(r.customizeRouteSegment(route.from, route.to, ActorPathBuildState(), ScenePoint(0, 0), facing,
		                                  restore),
		          route.taken);
		EXPECT_EQ(facing, route.facing);
		EXPECT_FALSE(restore);
	}
}

} // namespace
