// Room 6060, the passage: the entry poses, the depth band, the two
// customised walking legs and the ways out.

#include "chapter_room_fixture.h"

#include "chapter6/scene6060.h"
#include "rooms/actor_path.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

class Scene6060Test : public ChapterRoomTest {
protected:
	Scene6060 &load(uint16 roomState = 6060) {
		installChapterRoom(folder, 6060, chapterRoomFiles(6060));
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene6060>(engine.get());
		loadForActions(*room);
		return *room;
	}
	std::unique_ptr<Scene6060> room;
};

TEST_F(Scene6060Test, EntryPosesAndWalks) {
	struct Case {
		uint16 state;
		int x, y;
		uint8 facing;
		uint16 viewport;
	};
	// Entry state 6060 starts at (720, 402), facing 5, with the viewport at 128. Entry state 6061
	// starts at (360, 392), facing 2, with the viewport at 0.
	for (const Case &c : {Case{6060, 720, 402, 5, 128}, Case{6061, 360, 392, 2, 0}}) {
		Scene6060 &r = load(c.state);
		EXPECT_EQ(r.activeActorX(), c.x);
		EXPECT_EQ(r.activeActorY(), c.y);
		EXPECT_EQ(r.activeActorFacing(), c.facing);
		EXPECT_EQ(r.viewportX(), c.viewport);
		r.runCustomEntrySequence();
		// The entry walk ends at the x the load already placed the actor at.
		EXPECT_EQ(r.activeActorX(), c.x) << "walked in to the preview pose";
	}
}

TEST_F(Scene6060Test, TheDepthBand) {
	Scene6060 &r = load();
	// The depth test applies only outside x 419 to 642. For example, 418 and 643 test depth but
	// 419 and 642 do not.
	const std::pair<int, bool> cases[] = {{418, true}, {419, false}, {642, false}, {643, true}, {0, true}};
	for (const auto &[x, depth] : cases)
		EXPECT_EQ(r.shouldUseActorDepthTest(x, 300), depth) << x;
}

TEST_F(Scene6060Test, TwoLegsWalkWithAnotherFacingsSteps) {
	Scene6060 &r = load();
	// The step table has 72 entries, and this copy is only used to check that size.
	const Common::Array<uint8> original = r.pathController().stepDeltas();
	ASSERT_EQ(original.size(), 72u);
	int facing = -1;
	bool restore = false;
	// Only the segment from 2 to 1 is customised. It sets facing 2, asks for the steps to be
	// restored, and copies entries 36 to 47 of table B4 into entries 24 to 35.
	EXPECT_FALSE(r.customizeRouteSegment(1, 2, ActorPathBuildState(), ScenePoint(0, 0), facing, restore));
	EXPECT_EQ(facing, -1);
	EXPECT_TRUE(r.customizeRouteSegment(2, 1, ActorPathBuildState(), ScenePoint(0, 0), facing, restore));
	EXPECT_EQ(facing, 2);
	EXPECT_TRUE(restore);
	for (uint32 i = 0; i < 12; i++)
		EXPECT_EQ(r.pathController().stepDeltas()[24 + i], kActorPathStepDeltaTableSetB4[36 + i]);
	// For route 1 to 1, neither x 79 nor x 81 gets a customised final leg.
	for (int x : {79, 81}) {
		facing = -1;
		EXPECT_FALSE(r.customizeRouteFinal(1, 1, ActorPathBuildState(), x, 300, facing, restore));
	}
	// For route 2 to 1 at x 80, the final leg uses facing 5 and copies the first 12 entries of B4
	// into entries 60 to 71.
	EXPECT_TRUE(r.customizeRouteFinal(2, 1, ActorPathBuildState(), 80, 10, facing, restore));
	EXPECT_EQ(facing, 5);
	for (uint32 i = 0; i < 12; i++)
		EXPECT_EQ(r.pathController().stepDeltas()[60 + i], kActorPathStepDeltaTableSetB4[i]);
}

TEST_F(Scene6060Test, ActionsAndWaysOut) {
	for (uint16 id : {301, 302, 303, 305, 306})
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	// Actions 300 and 308 are not handled by this room.
	for (uint16 id : {300, 308})
		EXPECT_FALSE(load().dispatchCustomSceneAction(id)) << id;
	EXPECT_TRUE(load().dispatchCustomSceneAction(304));
	// Action 304 leads to state 6100 and action 307 to state 6051.
	EXPECT_EQ(state().gameplayState, 6100);
	EXPECT_TRUE(load().dispatchCustomSceneAction(307));
	EXPECT_EQ(state().gameplayState, 6051);
}

} // namespace
