// Room 6080, the tableau with Raz: the single standing point, the floor of
// mask value 2, the first and later entries, Raz's idle, the wax ball with
// its impact and the escape to the gathering, and what interruptions leave
// behind.

#include "chapter_room_fixture.h"

#include "chapter6/scene6080.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

// Checks room 6080's scene logic through a fixture that writes the room's chunk files, starts a
// full-game engine in gameplay state 6080 and builds a fresh Scene6080 on every load() call.
// Because room is replaced on each load(), a reference returned by an earlier load() must not be
// used after the next one, and layer() always reads the current room's active layers. Tests drive
// the room directly through its walk-target adjustment, entry sequence, idle and animation advance
// methods and the action dispatcher, then read back flags, layer frames and gameplay state.
// quitAfter() cuts a running sequence short to show which writes it has made by then.
class Scene6080Test : public ChapterRoomTest {
protected:
	// rightFloor goes into chunk 3's palette-mask byte for the right-floor colour, and the byte
	// 256 entries further on is set to 5 for the same colour. The default 2 makes that colour
	// walkable floor, while 3 leaves it unwalkable, as the first test shows.
	Scene6080 &load(uint8 rightFloor = 2) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(6080);
		f.chunks[3][RoomFixtures::kRightFloorColour] = rightFloor;
		f.chunks[3][256 + RoomFixtures::kRightFloorColour] = 5;
		installChapterRoom(folder, 6080, f);
		// The state is set to 6080 before the room is constructed, so tests that expect 6080 after
		// a cut-short action see an unchanged value.
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 6080;
		room = std::make_unique<Scene6080>(engine.get());
		loadForActions(*room);
		return *room;
	}
	const SceneLayerStack::LayerState &layer(uint32 i) { return *room->layerStack().activeLayer(i); }
	std::unique_ptr<Scene6080> room;
};

TEST_F(Scene6080Test, EveryClickLeadsToTheStandingPointAndMaskValue2IsFloor) {
	Scene6080 &r = load();
	// The three clicks are the corner, a far point and the standing point itself; each is moved to
	// (715, 342) and the adjust call reports true every time.
	for (const std::pair<int, int> &click : {std::pair<int, int>(0, 0), {1000, 470}, {715, 342}}) {
		int x = click.first, y = click.second;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(x, 715);
		EXPECT_EQ(y, 342);
	}
	EXPECT_NE(r.walkableMaskAt(700, 300), 0) << "value 2 is walkable floor";
	// With value 2 the working palette mask holds 0 for that colour, while value 3 passes through
	// as 3 and stays unwalkable, so only value 2 becomes floor.
	EXPECT_EQ(r.surfaces().workingPaletteMask[RoomFixtures::kRightFloorColour], 0);
	Scene6080 &other = load(3);
	EXPECT_EQ(other.walkableMaskAt(700, 300), 0);
	EXPECT_EQ(other.surfaces().workingPaletteMask[RoomFixtures::kRightFloorColour], 3);
}

TEST_F(Scene6080Test, TheFirstEntryMarksTheVisitLaterOnesTalk) {
	Scene6080 &r = load();
	// A first entry (flag 251 clear) sets the flag and leaves the actor at x 715.
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(251), 1);
	EXPECT_EQ(r.activeActorX(), 715);
	Scene6080 &again = load();
	// Flag 251 is set after load() and before the entry runs, so the entry takes the later-visit
	// path.
	flag(251) = 1;
	again.runCustomEntrySequence();
	EXPECT_EQ(layer(3).sprite.frame, 0) << "the second figure back at rest after the exchange";
	Scene6080 &cut = load();
	// A quit requested by quitAfter(100) stops the entry before flag 251 is written, so it stays
	// 0.
	quitAfter(100);
	cut.runCustomEntrySequence();
	EXPECT_EQ(flag(251), 0);
}

TEST_F(Scene6080Test, RazIdlesWithARareGesture) {
	Scene6080 &r = load();
	bool gestured = false, posed = false;
	// 20000 idle steps of 60 give the rare gesture enough chances to appear. On every step layer 0
	// must stay at frame 20 or below, and frames 1 to 3 are allowed only while a gesture is
	// active.
	for (int i = 0; i < 20000; i++) {
		r.advanceZivIdle(60);
		const uint8 f = layer(0).sprite.frame;
		ASSERT_LE(f, 20);
		ASSERT_TRUE(f == 0 || f == 4 || f >= 5 || r.zivGestureActive());
		gestured |= r.zivGestureActive();
		// Frame 4 seen outside a gesture counts as a separate pose; the test needs both it and a
		// gesture to turn up at least once.
		posed |= f == 4 && !r.zivGestureActive();
	}
	EXPECT_TRUE(gestured);
	EXPECT_TRUE(posed);
}

TEST_F(Scene6080Test, TheWaxBallEndsOnlyWhenAllThreeLayersHave) {
	Scene6080 &r = load();
	r.startWaxBallAnimation();
	bool switched = false;
	// Capped at 2000 steps of 30, so an animation that never ends fails on waxBallAnimationActive
	// instead of looping forever.
	for (int i = 0; i < 2000 && r.waxBallAnimationActive(); i++) {
		r.advanceWaxBallAnimation(30);
		// Checked once, on the first step that reports the impact: layers 0 and 3 are hidden,
		// layers 1 and 4 are shown, and ball layer 2 has already moved on to frame 121.
		if (r.waxBallImpactReached() && !switched) {
			switched = true;
			EXPECT_FALSE(layer(0).sprite.visible);
			EXPECT_TRUE(layer(1).sprite.visible);
			EXPECT_FALSE(layer(3).sprite.visible);
			EXPECT_TRUE(layer(4).sprite.visible);
			EXPECT_EQ(layer(2).sprite.frame, 121) << "the impact step still advances the ball";
		}
	}
	EXPECT_TRUE(switched);
	EXPECT_FALSE(r.waxBallAnimationActive());
	// The ball stops exactly on frame 128, while layers 1 and 4 are only required to have reached
	// frames 20 and 9, because the end waits for all three layers.
	EXPECT_EQ(layer(2).sprite.frame, 128);
	EXPECT_GE(layer(1).sprite.frame, 20);
	EXPECT_GE(layer(4).sprite.frame, 9);
	EXPECT_EQ(r.primarySpeechAnimationBaseFrame(0), 20) << "Raz talks on her escape layer now";
}

TEST_F(Scene6080Test, TheEscapeLeadsToTheGathering) {
	Scene6080 &r = load();
	// Action 307, run to completion, moves the state to 6073 and leaves neither an overlay
	// replacing the actor nor a concurrent path.
	EXPECT_TRUE(r.dispatchCustomSceneAction(307));
	EXPECT_EQ(state().gameplayState, 6073);
	EXPECT_FALSE(r.overlayPlayer().replacesActor);
	EXPECT_FALSE(r.concurrentPathActive());
	// Quits at 2000 and at 17000 cut the escape at two different points; in both cases the state
	// stays 6080 and the overlay no longer replaces the actor.
	for (uint32 quitAt : {2000u, 17000u}) {
		Scene6080 &other = load();
		quitAfter(quitAt);
		EXPECT_TRUE(other.dispatchCustomSceneAction(307));
		EXPECT_EQ(state().gameplayState, 6080) << quitAt;
		EXPECT_FALSE(other.overlayPlayer().replacesActor);
	}
}

TEST_F(Scene6080Test, ActionsAndTheWayBack) {
	// Each load() builds a fresh room, so every action id is dispatched against the initial state.
	for (uint16 id : {301, 302, 303, 304, 306})
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	EXPECT_FALSE(load().dispatchCustomSceneAction(308));
	// room now holds the room built by the load() on the line above, so action 305 runs on it and
	// moves the state to 6071.
	EXPECT_TRUE(room->dispatchCustomSceneAction(305));
	EXPECT_EQ(state().gameplayState, 6071);
}

} // namespace
