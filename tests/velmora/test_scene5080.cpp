// Room 5080: the two sides of the passage with their banks, step tables,
// floors and hotspots, the book, the closed passage and the cart's arrival.

#include "chapter5_fixture.h"

#include "chapter5/scene5080.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

using Station = LeavingRoom<Scene5080>;

const uint16 kFlagArrival = 354;
const uint16 kFlagOpen = 355;
const uint16 kFlagSide = 356;
const uint16 kFlagBook = 357;
const uint16 kFlagTried312 = 358;
const uint8 kBook = 81;
/** Colour 40 + i of the test room's mask is loaded as hotspot item i. */
const uint8 kFirstItemColour = 40;

class Scene5080Test : public Chapter5RoomTest {
protected:
	/** Left floor region 1 (the cart side), right floor region 6 (the far side). */
	VelmoraEngine &start() {
		RoomFixtures::RoomFiles files = roomFiles(5080);
		// Remaps the right floor to region 6 for the far side.
		files.chunks[3][RoomFixtures::kRightFloorColour] = 6;
		// Loads colours 41 to 50 as hotspot items 1 to 10.
		for (uint8 item = 1; item <= 10; item++)
			files.chunks[3][256 + kFirstItemColour + item] = item;
		// Gives bank entry 112 the same content as entry 0, so the cart side's bank can be
		// reloaded without the warning checked below.
		files.resource000[112] = files.resource000[0];
		return startChapter5Room(5080, 5080, files);
	}
	static uint8 itemNow(Scene5080 &room, uint8 loadedItem) {
		return room.surfaces().workingPaletteMask[256 + kFirstItemColour + loadedItem];
	}
};

TEST_F(Scene5080Test, CrossingSwapsBankStepsFloorAndHotspots) {
	VelmoraEngine &e = start();
	Scene5080 room(&e);
	loadForActions(room);
	struct Side {
		uint8 flag;
		uint32 bank;
		const uint8 *steps;
		int walkableX, blockedX;
		std::vector<std::pair<uint8, uint8>> items;
	};
	// Per side: side flag, bank entry, step table, an x that must be walkable, an x that must be
	// blocked, and {loaded item, item now} pairs.
	const Side sides[] = {
	    {0, 112, kActorPathStepDeltaTableSet5A, 100, 600, {{1, 1}, {2, 0}, {9, 0}, {7, 7}}},
	    {1, 0, kActorPathStepDeltaTableSetB4, 600, 100, {{1, 0}, {7, 0}, {9, 7}, {10, 2}, {3, 3}}},
	};
	// The passage is opened first so that 310 crosses; crossings 0 and 2 check the cart side and
	// crossing 1 the far side.
	flag(kFlagOpen) = 1;
	for (int crossing = 0; crossing < 3; crossing++) {
		const Side &s = sides[crossing % 2];
		SCOPED_TRACE(crossing);
		EXPECT_EQ(s.flag, flag(kFlagSide));
		EXPECT_EQ(s.bank, room.resource000ActorBankTableEntry());
		EXPECT_EQ(s.steps, room.actorPathStepDeltaTable());
		EXPECT_NE(0, room.walkableMaskAt(s.walkableX, 300));
		EXPECT_EQ(0, room.walkableMaskAt(s.blockedX, 300));
		for (const auto &item : s.items)
			EXPECT_EQ(item.second, itemNow(room, item.first)) << "loaded item " << (int)item.first;
		if (crossing < 2)
			room.dispatchCustomSceneAction(310);
	}
	// The fixture collects warnings, and no crossing may log one about a failed reload.
	EXPECT_EQ(0u, warnings.count("failed to reload"));
}

TEST_F(Scene5080Test, AClosedPassageKeepsTheSide) {
	VelmoraEngine &e = start();
	Scene5080 room(&e);
	loadForActions(room);
	// With the passage closed, 310 keeps side 0, and 312 only sets kFlagTried312 and gives verb
	// record 1 of item 8 movement mode 0.
	room.dispatchCustomSceneAction(310);
	EXPECT_EQ(0, flag(kFlagSide));
	room.dispatchCustomSceneAction(312);
	EXPECT_EQ(0, flag(kFlagSide));
	EXPECT_EQ(1, flag(kFlagTried312));
	EXPECT_EQ(0, room.hotspotTable().verbActionRecord(8, 1).movementMode); // record 65
	// Action 316 opens the passage and crosses in one step, setting both flags to 1.
	room.dispatchCustomSceneAction(316);
	EXPECT_EQ(1, flag(kFlagOpen));
	EXPECT_EQ(1, flag(kFlagSide));
}

TEST_F(Scene5080Test, TheBookIsTakenOnlyWhenItsClipEnds) {
	for (bool cut : {false, true}) {
		SCOPED_TRACE(cut ? "cut short" : "whole");
		VelmoraEngine &e = start();
		Station room(&e);
		loadForActions(room);
		// Cutting 300 ms in gives no book and leaves kFlagBook at 0; the whole clip gives item 81
		// and sets the flag.
		if (cut)
			room.leaveAtMillis = millis() + 300;
		room.dispatchCustomSceneAction(302);
		EXPECT_EQ(!cut, holds(kBook));
		EXPECT_EQ(cut ? 0 : 1, flag(kFlagBook));
	}
	// A book brought back sets the flag at the next rebuild.
	VelmoraEngine &e = start();
	Scene5080 room(&e);
	loadForActions(room);
	room.addInventoryItem(kBook);
	// Holding the book at a rebuild sets kFlagBook and makes loaded item 2 show item 4.
	room.applySceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(1, flag(kFlagBook));
	EXPECT_EQ(4, itemNow(room, 2));
}

TEST_F(Scene5080Test, TheCartArrivesOnTheNearSideOnly) {
	for (uint8 farSide : {0, 1}) {
		SCOPED_TRACE(farSide);
		VelmoraEngine &e = start();
		flag(kFlagSide) = farSide;
		Scene5080 room(&e);
		loadForActions(room);
		const uint32 begin = millis();
		room.runCustomEntrySequence();
		if (farSide) {
			// On the far side no cart plays, so the entry returns in under 100 ms with the actor
			// at x 358.
			EXPECT_LT(millis() - begin, 100u);
			EXPECT_EQ(358, room.activeActorX());
		} else {
			// On the near side the ride lasts at least 83 × 75 = 6225 ms and leaves the actor at
			// (696, 392).
			EXPECT_GE(millis() - begin, 83u * 75);
			EXPECT_EQ(696, room.activeActorX());
			EXPECT_EQ(392, room.activeActorY());
		}
		EXPECT_EQ(farSide ? 0 : 1, flag(kFlagArrival));
		EXPECT_FALSE(room.layerStack().activeLayer(Scene5080::kCartLayer)->sprite.visible);
		EXPECT_FALSE(room.overlayPlayer().replacesActor);
		EXPECT_FALSE(room.mineCartRumbleActive());
	}
	VelmoraEngine &e = start();
	Station cut(&e);
	loadForActions(cut);
	// A ride cut at 1000 ms must not set kFlagArrival and must give the actor back from the
	// overlay.
	cut.leaveAtMillis = millis() + 1000;
	cut.runCustomEntrySequence();
	EXPECT_EQ(0, flag(kFlagArrival));
	EXPECT_FALSE(cut.overlayPlayer().replacesActor);
}

TEST_F(Scene5080Test, RoutesAndWalkTargets) {
	VelmoraEngine &e = start();
	Scene5080 room(&e);
	loadForActions(room);
	struct Case {
		bool final;
		int a, b; ///< regions, or the target point
		int facing;
		const uint8 *source;
		uint8 sourceFacing;
	};
	// Each case is a segment between regions a and b, or a final leg to point (a, b). A facing of
	// -1 means no change, and source is the table whose sourceFacing row must now fill the chosen
	// facing's row.
	const Case cases[] = {
	    {false, 4, 5, 4, kActorPathStepDeltaTableSetB4, 0}, {false, 3, 1, 2, kActorPathStepDeltaTableSet5A, 3},
	    {true, 600, 253, 5, kActorPathStepDeltaTableSet5A, 0}, {true, 560, 343, 1, kActorPathStepDeltaTableSetB4, 3},
	    {false, 1, 3, -1, nullptr, 0},                      {true, 600, 254, -1, nullptr, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (c.final ? "final " : "segment ") << c.a << ", " << c.b);
		// Restores the default step deltas so that one case's table swap cannot leak into the
		// next.
		room.resetActorPathStepDeltas();
		int facing = -1;
		bool restore = false;
		ActorPathBuildState build{};
		const bool changed = c.final ? room.customizeRouteFinal(1, 1, build, c.a, c.b, facing, restore)
		                             : room.customizeRouteSegment((uint8)c.a, (uint8)c.b, build, ScenePoint(), facing,
		                                                          restore);
		EXPECT_EQ(c.facing >= 0, changed);
		EXPECT_EQ(c.facing, facing);
		if (c.source) {
			// The 12 live bytes for the chosen facing must match row sourceFacing of the source
			// table; for example, segment 4 to 5 puts row 0 of the B4 table at facing 4.
			const uint8 *live = &room.pathController().stepDeltas()[c.facing * 12];
			EXPECT_TRUE(std::equal(live, live + 12, c.source + c.sourceFacing * 12));
		}
	}
	int x = 100, y = 100;
	// Here adjusting returns false but still moves x from 100 to 590.
	EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y) == false);
	EXPECT_EQ(590, x); // the cart side's floor ends left of x 590 here
	flag(kFlagSide) = 1;
	// Switching kFlagSide to 1 and rebuilding applies the far side's floor, so a click at x 900 is
	// pulled back to 489.
	room.applySceneStateToHotspotsAndPatches(0);
	x = 900, y = 100;
	EXPECT_FALSE(room.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(489, x);
}

} // namespace
