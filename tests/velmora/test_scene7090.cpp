// Room 7090: the look around of the first visit, the one-time action and
// what it changes for good, the actor's colours, the way back, and
// interrupted chains.

#include "chapter7_fixture.h"

#include "chapter7/scene7090.h"

#include "rooms/hotspot_table.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter7Fixtures;

using Room = Chapter5Fixtures::LeavingRoom<Scene7090>;

// The action at 311 sets kFlagDone to 1 and moves kFlagSwitch from 1 to 2, but only while
// kFlagHannoverSpoke is non-zero; kFlagRemark is set by the first visit's entry sequence.
const uint16 kFlagSwitch = 378;
const uint16 kFlagHannoverSpoke = 379;
const uint16 kFlagRemark = 397;
const uint16 kFlagDone = 398;
/** Colours 40..43 name items 9..12 in the loaded mask. */
const uint8 kFirstRemapColour = 40;

class Scene7090Test : public Chapter7RoomTest {
protected:
	Room &load() {
		// Chunk 3 holds the colour-to-item table from offset 256, so these writes fix what colours
		// 40..43 name before the room reads its files.
		RoomFixtures::RoomFiles files = roomFiles(7090, 5, 10);
		for (uint8 i = 0; i < 4; i++)
			files.chunks[3][256 + kFirstRemapColour + i] = (uint8)(9 + i);
		startRaz(7090, 7090, files);
		// Starting the switch at 1 lets the tests tell a completed action (2) from a refused or
		// interrupted one (still 1).
		flag(kFlagSwitch) = 1;
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Reads, in order, the items colours 40..43 name now, so a test can compare the room's remap
	// with a fixed list.
	std::vector<uint8> remapped() {
		std::vector<uint8> items;
		for (uint8 i = 0; i < 4; i++)
			items.push_back(room->hotspotTable().hotspotColorMap()[kFirstRemapColour + i]);
		return items;
	}
	std::unique_ptr<Room> room;
};

TEST_F(Scene7090Test, TheActionWaitsForHannoverThenChangesTheRoomForGood) {
	Room &r = load();
	const SceneActionTarget before = r.hotspotTable().actionTarget(8);
	// The room already remaps the loaded items 9..12 at load: while the action is undone the four
	// colours name 2, 8, 0 and 8.
	EXPECT_EQ(remapped(), (std::vector<uint8>{2, 8, 0, 8}));
	EXPECT_EQ(before.walkTo.x, 581);
	EXPECT_EQ(before.walkTo.y, 287);

	EXPECT_TRUE(r.dispatchCustomSceneAction(311)); // refused: Hannover has not spoken
	EXPECT_EQ(flag(kFlagDone), 0);
	EXPECT_EQ(flag(kFlagSwitch), 1);

	flag(kFlagHannoverSpoke) = 1;
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(flag(kFlagDone), 1);
	EXPECT_EQ(flag(kFlagSwitch), 2);
	EXPECT_FALSE(r.transientPatchVisible());
	EXPECT_EQ(r.activeActorX(), 641);
	EXPECT_EQ(r.activeActorY(), 269);
	// Each pass ends in initializePreviewState, so the second pass shows that re-initialising the
	// room keeps the swapped items and the new target of item 8.
	for (int visit = 0; visit < 2; visit++) {
		SCOPED_TRACE(visit);
		EXPECT_EQ(remapped(), (std::vector<uint8>{8, 2, 8, 0}));
		const SceneActionTarget after = r.hotspotTable().actionTarget(8);
		EXPECT_EQ(after.walkTo.x, 508);
		EXPECT_EQ(after.walkTo.y, 272);
		EXPECT_EQ(after.facePoint.x, 570);
		EXPECT_EQ(after.facePoint.y, 150);
		r.initializePreviewState();
	}

	// Done once: a remark, and the switch keeps whatever it holds.
	flag(kFlagSwitch) = 0;
	// With kFlagDone at 1 the action is still handled, but it leaves the switch at the 0 written
	// just above.
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(flag(kFlagSwitch), 0);
}

TEST_F(Scene7090Test, InterruptedChainsWriteNothing) {
	struct Case {
		const char *name;
		uint16 action;
		uint32 after;   ///< ms into the chain
		bool leaveFlow; ///< a loaded game rather than a quit
	};
	// Quitting at 20 ms falls inside the spoken line and loading at 400 ms inside the overlay;
	// either way the flags, the state and the remap stay as loaded.
	const Case cases[] = {{"action, quit in the line", 311, 20, false},
	                      {"action, load in the overlay", 311, 400, true},
	                      {"way back, quit", 301, 20, false},
	                      {"way back, load", 301, 20, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		flag(kFlagHannoverSpoke) = 1;
		if (c.leaveFlow)
			r.leaveAtMillis = millis() + c.after;
		else
			quitAfter(c.after);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(flag(kFlagDone), 0);
		EXPECT_EQ(flag(kFlagSwitch), 1);
		EXPECT_EQ(state().gameplayState, 7090);
		EXPECT_EQ(remapped(), (std::vector<uint8>{2, 8, 0, 8}));
	}
}

TEST_F(Scene7090Test, TheFirstVisitLooksAroundAndEndsFacingLeft) {
	Room &r = load();
	quitAfter(60000);
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(kFlagRemark), 1);
	EXPECT_EQ(r.activeActorX(), 477);
	EXPECT_EQ(r.activeActorY(), 257);
	EXPECT_EQ(r.activeActorFacing(), 4);
	// A second entry skips the look around, so the facing it leaves is 2, not the 4 of the first
	// visit.
	r.runCustomEntrySequence();
	EXPECT_EQ(r.activeActorFacing(), 2);
}

TEST_F(Scene7090Test, TheActorLosesAQuarterOfItsGreenAndBlue) {
	Room &r = load();
	Common::Array<byte> &base = r.surfaces().actorBaseColours;
	ASSERT_GE(base.size(), 75u);
	// Green and blue each lose a quarter rounded down while red is kept: 63 - 63/4 = 48 and 4 -
	// 4/4 = 3, while 3 - 3/4 = 3 and 0 stay as they are.
	const byte components[][3] = {{63, 63, 3}, {10, 4, 0}};
	const byte reduced[][3] = {{63, 48, 3}, {10, 3, 0}};
	for (uint32 i = 0; i < 2; i++)
		memcpy(&base[3 * i], components[i], 3);
	r.initializePreviewState();
	for (uint32 i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(0, memcmp(&base[3 * i], reduced[i], 3));
		// Offset 624 is palette entry 208, so base colour i lands in entry 208 + i of the working
		// palette.
		EXPECT_EQ(0, memcmp(&r.surfaces().workingPalette[624 + 3 * i], reduced[i], 3));
	}
}

TEST_F(Scene7090Test, RemarksTheWayBackAndUnhandledActions) {
	Room &r = load();
	// Actions 302..310 are all handled as remarks, while 312 is passed on to the default handling.
	for (uint16 id = 302; id <= 310; id++)
		EXPECT_TRUE(r.dispatchCustomSceneAction(id)) << id;
	EXPECT_FALSE(r.dispatchCustomSceneAction(312));
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(state().gameplayState, 7072);
}

} // namespace
