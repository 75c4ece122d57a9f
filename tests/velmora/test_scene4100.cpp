// Room 4100: the five entries and the first-time remark, the doors and
// exits of each edition, the dimmed and cycling palette, the floor that only
// regions 7 to 19 make, the walk targets, the route rules and interruptions.

#include "chapter4_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/scene4100.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C4 = Velmora::Chapter4;

// Colour 47 carries item 7 as loaded, unless the edition clears it.
const uint8 kSeventhItemColour = 47;

class Scene4100Test : public ChapterRoomTest {
protected:
	// rightRegion sets which region the right-hand floor colour belongs to; the left floor colour
	// is always region 7.
	Scene4100 &load(uint16 roomState = 4100, const ADGameDescription &game = VelmoraTest::fullGame(),
	                uint8 rightRegion = 8) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(4100);
		f.chunks[3][256 + kSeventhItemColour] = 7;
		f.chunks[3][RoomFixtures::kLeftFloorColour] = 7;
		setRightFloorRegion(f, rightRegion);
		installChapterRoom(folder, 4100, f);
		makeEngine(game).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene4100>(engine.get());
		loadForActions(*room);
		return *room;
	}
	std::unique_ptr<Scene4100> room;
};

TEST_F(Scene4100Test, EntriesByState) {
	struct Case {
		uint16 state;
		int x, y;
		uint8 remarkedAfter;
	};
	// Each entry state places the actor, and only 4101 makes the first-time remark.
	const Case cases[] = {{4100, 382, 312, 0}, {4101, 147, 164, 1}, {4102, 358, 117, 0},
	                      {4103, 497, 119, 0}, {4104, 568, 116, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.state);
		Scene4100 &r = load(c.state);
		r.runCustomEntrySequence();
		EXPECT_EQ(c.x, r.activeActorX());
		EXPECT_EQ(c.y, r.activeActorY());
		EXPECT_EQ(c.remarkedAfter, flag(C4::kFlag4100Remark));
	}
}

TEST_F(Scene4100Test, DoorsAndExits) {
	struct Case {
		const char *name;
		ADGameDescription game;
		uint16 action, stateAfter;
	};
	// The first door leads to 4061 except in the Spanish demo, where the room stays. The bridge
	// leads to 4110, or to 4011 in the demo. Action 313 is a remark that keeps the room.
	const Case cases[] = {
	    {"first door", VelmoraTest::fullGame(), 302, 4061},
	    {"first door, italian demo", VelmoraTest::italianDemo(), 302, 4061},
	    {"first door, spanish demo", VelmoraTest::spanishDemo(), 302, 4100},
	    {"Gwendolyn", VelmoraTest::fullGame(), 304, 4080},
	    {"organ", VelmoraTest::fullGame(), 306, 4090},
	    {"bridge", VelmoraTest::fullGame(), 309, 4110},
	    {"bridge, demo", VelmoraTest::spanishDemo(), 309, 4011},
	    {"Dracula", VelmoraTest::fullGame(), 311, 4070},
	    {"remark", VelmoraTest::fullGame(), 313, 4100},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4100 &r = load(4100, c.game);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.stateAfter, state().gameplayState);
	}
	// Action 314 is not handled.
	EXPECT_FALSE(load().dispatchCustomSceneAction(314));
}

TEST_F(Scene4100Test, ThePaletteIsDimmedAndCycles) {
	Scene4100 &r = load();
	const Common::Array<byte> &loaded = r.surfaces().loadedPalette;
	Common::Array<byte> &working = r.surfaces().workingPalette;
	// Colours 1 to 167 are dimmed by 4 per byte, stopping at 0: a loaded 3 becomes 0 and a loaded
	// 10 becomes 6. Colour 0 is not checked.
	for (uint32 i = 3; i < 168 * 3; i++)
		EXPECT_EQ(loaded[i] > 4 ? loaded[i] - 4 : 0, working[i]) << "byte " << i;
	// Entries 168 to 175 are then marked 0 to 7, and a 650 ms tick moves them up two places.
	for (uint32 i = 0; i < 8; i++)
		working[(168 + i) * 3] = (byte)i;
	r.advanceCustomGameplayLoop(650);
	EXPECT_EQ(6, working[168 * 3]);
	EXPECT_EQ(0, working[170 * 3]);
}

TEST_F(Scene4100Test, FloorItemsAndWalkTargets) {
	Scene4100 &full = load(4100, VelmoraTest::fullGame(), 5);
	// Region 7 on the left is floor, while region 5 on the right yields no floor.
	EXPECT_EQ(7, full.walkableMaskAt(100, 300));
	EXPECT_EQ(0, full.walkableMaskAt(600, 300)) << "region 5 is no floor here";
	EXPECT_EQ(7, full.hotspotTable().hotspotColorMap()[kSeventhItemColour]);
	Scene4100 &demo = load(4100, VelmoraTest::spanishDemo());
	// The Spanish demo leaves colour 47 without item 7.
	EXPECT_EQ(0, demo.hotspotTable().hotspotColorMap()[kSeventhItemColour]);

	struct Case {
		int x, y, toX, toY;
		bool walkable;
	};
	// In the demo, (700, 100) goes to (660, 200), y 300 goes to 301, y 470 goes to 444 and y -3
	// goes to 200; every target is accepted.
	const Case cases[] = {{700, 100, 660, 200, true}, {100, 300, 100, 301, true}, {100, 470, 100, 444, true},
	                      {100, -3, 100, 200, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
		int x = c.x, y = c.y;
		EXPECT_EQ(c.walkable, demo.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(c.toX, x);
		EXPECT_EQ(c.toY, y);
	}
}

TEST_F(Scene4100Test, RouteRules) {
	Scene4100 &r = load();
	struct Case {
		bool final;
		uint8 from, to;
		int facing;
	};
	// A facing of -1 means not handled. The route 6 to 5 is handled only as a segment, 3 to 8 and
	// 6 to 17 are handled both ways with facing 2, and 5 to 6 is not handled at all.
	const Case cases[] = {{false, 6, 5, 4},  {true, 6, 5, -1},  {false, 3, 8, 2}, {true, 3, 8, 2},
	                      {false, 6, 17, 2}, {true, 6, 17, 2}, {false, 5, 6, -1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (c.final ? "final " : "") << (int)c.from << "->" << (int)c.to);
		int facing = -1;
		bool restore = false;
		ActorPathBuildState build{};
		const bool handled = c.final ? r.customizeRouteFinal(c.from, c.to, build, 0, 0, facing, restore)
		                             : r.customizeRouteSegment(c.from, c.to, build, ScenePoint(0, 0), facing, restore);
		EXPECT_EQ(c.facing >= 0, handled);
		EXPECT_EQ(c.facing, facing);
		if (handled) {
			// A handled route leaves the path controller's deltas for that facing starting with
			// entry 60 (5 × 12) of table set 5A.
			EXPECT_EQ(kActorPathStepDeltaTableSet5A[5 * 12], r.pathController().stepDeltas()[c.facing * 12]);
		}
	}
}

TEST_F(Scene4100Test, InterruptionsCommitNothing) {
	struct Case {
		const char *name;
		uint16 state, action;
		bool quit;
	};
	// An action of 0 marks the first-entry case, which runs the entry sequence instead of an
	// action.
	const Case cases[] = {{"door, loaded", 4100, 304, false},
	                      {"first entry, loaded", 4101, 0, false},
	                      {"door, quit", 4100, 306, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4100 &r = load(c.state);
		if (c.quit)
			quitAfter(100);
		else
			engine->requestLeaveCurrentFlow();
		if (c.action)
			EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		else
			r.runCustomEntrySequence();
		// Neither the door nor the 4101 entry commits: the state stays and no remark is recorded.
		EXPECT_EQ(c.state, state().gameplayState);
		EXPECT_EQ(0, flag(C4::kFlag4100Remark));
	}
}

} // namespace
