// Room 4050: the ledge without a walking actor, Vuv's lines, the two rope
// actions, the hotspots of each rope state, the flag palette, and the return
// transition from room 4090 with its curtains.

#include "chapter4_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/scene4050.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C4 = Velmora::Chapter4;

/** Colour 40 + n carries hotspot item n as loaded. */
const uint8 kItemColourBase = 40;

// Fixture for room 4050. load() gives colours 43 to 46 the loaded hotspot items 3 to 6, so
// itemOf(n) shows what colour 40 + n carries after the scene has run.
class Scene4050Test : public ChapterRoomTest {
protected:
	Scene4050 &load(uint16 roomState = 4050) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(4050);
		// Only items 3 to 6 are mapped; these are the colours HotspotsOfEachRopeState inspects.
		for (uint8 item = 3; item <= 6; item++)
			f.chunks[3][256 + kItemColourBase + item] = item;
		installChapterRoom(folder, 4050, f);
		// The state is set before the scene is built, so load(4051) starts the return from room
		// 4090.
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene4050>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// A result of 0 means the hotspot is off. A number other than n means colour 40 + n now
	// carries another item, as in {0, 4, 0, 4}, where item 6's colour carries 4.
	uint8 itemOf(uint8 item) { return room->hotspotTable().hotspotColorMap()[kItemColourBase + item]; }
	std::unique_ptr<Scene4050> room;
};

// A click at (10, 470) is replaced by (371, 314), the same point the subtitles fall back to. The
// active actor and the secondary actor are never drawn.
TEST_F(Scene4050Test, ClicksNeverWalkAndTheActorIsNotDrawn) {
	Scene4050 &r = load();
	int x = 10, y = 470;
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(371, x);
	EXPECT_EQ(314, y);
	EXPECT_FALSE(r.config().showsActiveActor);
	EXPECT_FALSE(r.shouldDrawSecondaryActorInPlayableComposite());
}

// The subtitle point comes from the record for layer 1's current image. With frame 28, which has
// no record, it falls back to the actor's point (371, 314).
TEST_F(Scene4050Test, VuvSpeaksAboveHisImage) {
	Scene4050 &r = load();
	int x = 0, y = 0;
	r.ronSubtitlePoint(x, y);
	EXPECT_EQ(605, x) << "the middle of the image's ten pixels from x 600";
	EXPECT_EQ(50, y);
	r.layerStack().setLayerFrame(1, 28);
	r.ronSubtitlePoint(x, y);
	EXPECT_EQ(371, x) << "no record for image 28 in the chunk: the actor's point";
	EXPECT_EQ(314, y);
}

// Without the long rope, action 310 changes nothing. With it, the rope is used up, the flag
// becomes 1 and item 3's hotspot turns on. Action 307 then sets the flag to 2 and goes to 4060.
TEST_F(Scene4050Test, TheRopeIsTiedThenClimbedDown) {
	Scene4050 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(310));
	EXPECT_EQ(0, flag(C4::kFlagLongRope)) << "no rope yet";
	EXPECT_EQ(0, itemOf(3));
	state().addInventoryItem(0, C4::kItemLongRope);
	EXPECT_TRUE(r.dispatchCustomSceneAction(310));
	EXPECT_EQ(1, flag(C4::kFlagLongRope));
	EXPECT_FALSE(holds(C4::kItemLongRope));
	EXPECT_EQ(3, itemOf(3));
	EXPECT_TRUE(r.dispatchCustomSceneAction(307));
	EXPECT_EQ(2, flag(C4::kFlagLongRope));
	EXPECT_EQ(4060, state().gameplayState);
	// The state is put back to 4050 so the second 307 shows that flag 2 blocks another descent.
	setRoomState(r, 4050);
	EXPECT_TRUE(r.dispatchCustomSceneAction(307));
	EXPECT_EQ(4050, state().gameplayState) << "down already";
}

TEST_F(Scene4050Test, HotspotsOfEachRopeState) {
	struct Case {
		uint8 rope;
		uint8 items[4]; // loaded items 3..6
	};
	// Rope 0 leaves item 3 off. Rope 1 turns item 3 on. Ropes 2 and 3 turn item 3 off and make
	// items 5 and 6 carry item 3.
	const Case cases[] = {{0, {0, 4, 0, 4}}, {1, {3, 4, 0, 4}}, {2, {0, 4, 3, 3}}, {3, {0, 4, 3, 3}}};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.rope);
		load();
		flag(C4::kFlagLongRope) = c.rope;
		// The flag is written directly, so the hotspot state has to be reapplied by hand before
		// the items are read.
		room->applySceneStateToHotspotsAndPatches(0);
		for (uint8 item = 3; item <= 6; item++)
			EXPECT_EQ(c.items[item - 3], itemOf(item)) << "item " << (int)item;
	}
}

// Action 303 is the only one in the list that changes the state (to 4041). Action 312 is not
// handled and returns false. The first entry sets the 4050 remark flag.
TEST_F(Scene4050Test, ExitsRemarksAndTheFirstVisit) {
	struct Case {
		uint16 action;
		uint16 stateAfter;
	};
	const Case cases[] = {{301, 4050}, {302, 4050}, {303, 4041}, {304, 4050}, {305, 4050},
	                      {306, 4050}, {308, 4050}, {309, 4050}, {311, 4050}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		EXPECT_TRUE(load().dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.stateAfter, state().gameplayState);
	}
	EXPECT_FALSE(load().dispatchCustomSceneAction(312));
	Scene4050 &r = load();
	r.runCustomEntrySequence();
	EXPECT_EQ(1, flag(C4::kFlag4050FirstRemark));
}

// Colours 128 to 175 get 0 to 47 in their first byte. After 650 ms there are two 300 ms turns, so
// each value has moved up two entries and wrapped around: 128 holds 46, 130 holds 0 and 175 holds
// 45.
TEST_F(Scene4050Test, TheFlagPaletteTurnsEvery300Ms) {
	Scene4050 &r = load();
	Common::Array<byte> &palette = r.surfaces().workingPalette;
	for (uint32 i = 0; i < 48; i++)
		palette[(128 + i) * 3] = (byte)i;
	r.advanceCustomGameplayLoop(650);
	EXPECT_EQ(46, palette[128 * 3]);
	EXPECT_EQ(0, palette[130 * 3]);
	EXPECT_EQ(45, palette[175 * 3]);
}

// The return from 4051 plays the curtain on layer 2: 46 frames taking at least 4500 ms, or 27
// frames taking at least 2600 ms once the coffin has been seen. It then hands over to 4091, clears
// the saved pose, leaves by transition and fades the palette to black.
TEST_F(Scene4050Test, TheReturnTransitionHandsOverTo4091) {
	for (uint8 seen : {0, 1}) {
		SCOPED_TRACE((int)seen);
		Scene4050 &r = load(4051);
		flag(C4::kFlag4090CoffinSeen) = seen;
		state().hasSavedActorPose = true;
		const uint32 begin = system->getMillis();
		r.runCustomEntrySequence();
		EXPECT_GE(system->getMillis() - begin, (seen ? 26u : 45u) * 100);
		EXPECT_EQ(seen ? 27u : 46u, r.layerStack().activeLayer(2)->sprite.frameMapLength);
		EXPECT_EQ(4091, state().gameplayState);
		EXPECT_FALSE(state().hasSavedActorPose);
		EXPECT_TRUE(r.leavingByTransition());
		EXPECT_EQ(0, r.surfaces().workingPalette[100]) << "the curtain closed to black";
	}
}

TEST_F(Scene4050Test, InterruptionsCommitNothing) {
	struct Case {
		const char *name;
		uint16 state, action;
		uint8 rope;
		bool quit;
	};
	// A quit stays with the host, so the quits come last.
	const Case cases[] = {{"tying, loaded", 4050, 310, 0, false},
	                      {"climbing, loaded", 4050, 307, 1, false},
	                      {"return, loaded", 4051, 0, 0, false},
	                      {"tying, quit", 4050, 310, 0, true},
	                      {"return, quit", 4051, 0, 0, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4050 &r = load(c.state);
		flag(C4::kFlagLongRope) = c.rope;
		// Every case holds the rope, so tying has something to use up, and a rope still held
		// afterwards shows nothing was committed.
		state().addInventoryItem(0, C4::kItemLongRope);
		if (c.quit)
			quitAfter(200);
		else
			engine->requestLeaveCurrentFlow();
		// Action 0 stands for the return transition, which runs as the entry sequence.
		if (c.action)
			EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		else
			r.runCustomEntrySequence();
		EXPECT_EQ(c.rope, flag(C4::kFlagLongRope));
		EXPECT_TRUE(holds(C4::kItemLongRope));
		EXPECT_EQ(c.state, state().gameplayState);
		EXPECT_FALSE(r.leavingByTransition());
	}
}

} // namespace
