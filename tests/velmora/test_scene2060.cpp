// Room 2060, the dark maze: the door table and the guide's path, the door
// moves with their clamps and exits, the cell's doors and hotspots, the
// room's own actor body, the guide's choice, the dark composite and a whole
// move from cell to cell.

#include "chapter_room_fixture.h"

#include "chapter2/scene2060.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

// Fixture that builds room 2060 from the test archive, remaps the door colour's hotspot, sets the
// gameplay state and the stored cell, and loads the room ready for actions.
class Scene2060Test : public ChapterRoomTest {
protected:
	// Each call reinstalls the files and makes a new engine, so nothing from an earlier case
	// carries over. The door item is written at offset 256 + kDoorColour of chunk 3, so the door
	// colour's hotspot maps to that item before the room applies its cell.
	Scene2060 &load(uint8 cell = 42, uint16 roomState = 2062, uint8 doorItem = 1) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(2060);
		f.chunks[3][256 + RoomFixtures::kDoorColour] = doorItem;
		installChapterRoom(folder, 2060, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		// Flag 208 holds the current cell. It is set before the room is built, so the load sees
		// it.
		flag(208) = cell;
		room = std::make_unique<Scene2060>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Kept in the fixture so the returned reference stays valid until the next load replaces it.
	std::unique_ptr<Scene2060> room;
};

// Bits 0x30 are the two upper doors, 0x08 the left and 0x04 the right, in the order the path test
// below uses. Cell 42's left door and cell 71's right door are the only open outer ones. Any value
// above 71 counts as cell 42: 255 gives cell 42's doors and 72 gives 42.
TEST(Scene2060Maze, TheOuterWallsAreClosedExceptTheTwoExits) {
	for (uint8 cell = 0; cell < kMazeCellCount; cell++) {
		SCOPED_TRACE((int)cell);
		const uint8 doors = mazeCellDoors(cell);
		if (cell < 6) {
			EXPECT_EQ(doors & 0x30, 0) << "top row";
		}
		if (cell % 6 == 0 && cell != 42) {
			EXPECT_EQ(doors & 0x08, 0) << "left column";
		}
		if (cell % 6 == 5 && cell != 71) {
			EXPECT_EQ(doors & 0x04, 0) << "right column";
		}
	}
	EXPECT_NE(mazeCellDoors(42) & 0x08, 0);
	EXPECT_NE(mazeCellDoors(71) & 0x04, 0);
	EXPECT_EQ(mazeCellDoors(255), mazeCellDoors(42));
	EXPECT_EQ(mazeCell(72), 42);
}

// Each pair is a cell and a door index 0–5. The door's bit must be open in that cell, and the move
// table steps a row (±6) or a column (±1). For example, 42 through door 0 (bit 0x20, −6) reaches
// 36, the next pair's cell. The last step, from 71 through door 3 (+1), gives 72, one past the
// last cell.
TEST(Scene2060Maze, TheGuidesPathLeadsThroughOpenDoorsToTheExit) {
	const std::pair<uint8, uint8> path[] = {{42, 0}, {36, 3}, {37, 0}, {31, 3}, {32, 4}, {38, 4}, {44, 5},
	                                        {50, 3}, {51, 0}, {45, 0}, {39, 3}, {40, 4}, {46, 5}, {52, 4},
	                                        {58, 2}, {57, 5}, {63, 3}, {64, 5}, {70, 3}, {71, 3}};
	const int moves[6] = {-6, -6, -1, 1, 6, 6};
	const uint8 bits[6] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
	int cell = 42;
	for (const auto &[at, door] : path) {
		ASSERT_EQ(cell, at);
		ASSERT_NE(mazeCellDoors(at) & bits[door], 0) << (int)at;
		cell += moves[door];
	}
	EXPECT_EQ(cell, 72) << "out through the right door of cell 71";
}

// Actions 301–306 are doors 0–5 with moves −6, −6, −1, +1, +6, +6, and the result is clamped to
// 0–71. For example, 66 through 305 gives 72, stored as 71, and 2 through 301 gives −4, stored as
// 0. Leaving by 303 from cell 42 or by 304 from cell 71 stores 255 and sets state 2051 or 2070.
// Inside the maze, the state depends only on the action: 301→2064, 302→2065, 303→2063, 304→2062,
// 305→2060, 306→2061.
TEST_F(Scene2060Test, DoorMovesClampAndLeave) {
	struct Case {
		uint8 cell;
		uint16 action;
		uint8 cellAfter;
		uint16 state;
	};
	const Case cases[] = {
	    // A stored value above 71 (255 after leaving through either exit) is cell 42 for every door,
	    // the way back out included.
	    {255, 303, 255, 2051}, {200, 303, 255, 2051}, {72, 303, 255, 2051}, {42, 303, 255, 2051},
	    {43, 303, 42, 2063},   {71, 304, 255, 2070},  {255, 304, 43, 2062}, {200, 304, 43, 2062},
	    {200, 301, 36, 2064},  {255, 306, 48, 2061},  {66, 305, 71, 2060},  {68, 305, 71, 2060},
	    {67, 306, 71, 2061},   {2, 301, 0, 2064},     {3, 302, 0, 2065},    {10, 303, 9, 2063},
	    {0, 303, 0, 2063},     {36, 304, 37, 2062},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.cell << " " << c.action);
		Scene2060 &r = load(c.cell);
		engine->requestLeaveCurrentFlow(); // the cell change stops at its fade
		// The flag and the state are already written when the move stops at its fade, so the
		// checks below see them.
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(flag(208), c.cellAfter);
		EXPECT_EQ(state().gameplayState, c.state);
	}
	// 300 and 307 lie outside the six door actions and are refused.
	EXPECT_FALSE(load().dispatchCustomSceneAction(307));
	EXPECT_FALSE(load().dispatchCustomSceneAction(300));
}

// Items 1–6 are the doors with bits 0x20 down to 0x01. Cell 42's doors are 0x20 | 0x08 | 0x01, so
// items 1, 3 and 6 keep the door colour and items 2, 4 and 5 map to 0.
TEST_F(Scene2060Test, ClosedDoorsLoseTheirHotspotsAndEveryDoorIsAPassage) {
	// Cell 42: top left, left and bottom right open.
	const std::pair<uint8, bool> cases[] = {{1, true}, {2, false}, {3, true}, {4, false}, {5, false}, {6, true}};
	for (const auto &[item, open] : cases) {
		SCOPED_TRACE((int)item);
		Scene2060 &r = load(42, 2062, item);
		EXPECT_EQ(r.hotspotTable().hotspotColorMap()[RoomFixtures::kDoorColour], open ? item : 0);
		if (item <= 3) { // the test stage has three name rows after row 0
			EXPECT_EQ(r.hotspotTable().itemName(item), engine->gameStrings().passageName);
		}
	}
	// The default load is cell 42 in state 2062. The room offers neither the inventory panel nor
	// the panel object palette.
	Scene2060 &r = load();
	EXPECT_NE(r.walkableMaskAt(100, 300), 0) << "region 1 is the floor";
	EXPECT_EQ(r.walkableMaskAt(700, 300), 0) << "region 2 is a doorway";
	EXPECT_FALSE(r.isInventoryPanelAvailable());
	EXPECT_FALSE(r.shouldApplyGameplayPanelObjectPalette());
}

// A seal of 0, or a cell off the path such as 0, gives no guide. Stored 255 acts as cell 42. Cell
// 42's path door is 0, and state 2060 is the one a 305 move from 36 into 42 leaves, so a player
// who came through that door sees no guide. Cell 58 takes door 2, as in the path pair {58, 2}.
TEST_F(Scene2060Test, TheGuideLeavesByThePathsDoorUnlessThePlayerCameThroughIt) {
	struct Case {
		uint8 seal, cell;
		uint16 state;
		bool guide;
		uint8 door, frames;
	};
	const Case cases[] = {{1, 42, 2062, true, 0, 24}, {1, 42, 2060, false, 0, 0}, {0, 42, 2062, false, 0, 0},
	                      {2, 58, 2061, true, 2, 30}, {1, 0, 2062, false, 0, 0},  {1, 255, 2063, true, 0, 24}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.seal << " cell " << (int)c.cell << " state " << c.state);
		Scene2060 &r = load(c.cell, c.state);
		// Written after the load because the guide is chosen in the entry sequence, not when the
		// room loads.
		flag(207) = c.seal;
		engine->requestLeaveCurrentFlow(); // no walk: only the choice
		r.runCustomEntrySequence();
		EXPECT_EQ(r.guideActive(), c.guide);
		EXPECT_EQ(r.guideDoor(), c.door);
		EXPECT_EQ(r.guideFrameCount(), c.frames);
	}
}

// Each of the six runs fills one animation block and the rest of that block is cleared. The hot
// points come from 28-byte descriptor records, with hot x at byte 12 and hot y at byte 16 of a
// record.
TEST_F(Scene2060Test, TheRoomsOwnActorBodyIsInstalledOnlyWhole) {
	ActorSpriteBank bank;
	// The 0xEE fill tells cleared bytes and untouched bytes apart.
	bank.pixels.resize(6 * ActorSpriteBank::kAnimationBlockSize, 0xEE);
	bank.descriptors.resize(78);
	Common::Array<byte> runs[6];
	for (uint32 k = 0; k < 6; k++)
		runs[k].resize(10, (byte)(k + 1));
	Common::Array<byte> descriptors(28 * 2, 0);
	descriptors[12] = 7; // hot x of the first record
	descriptors[28 + 16] = 9; // hot y of the second
	const Common::Array<byte> *all[6] = {&runs[0], &runs[1], &runs[2], &runs[3], &runs[4], &runs[5]};
	EXPECT_TRUE(installMazeActorBody(bank, all, descriptors));
	EXPECT_EQ(bank.pixels[0], 1);
	EXPECT_EQ(bank.pixels[10], 0) << "the rest of a block is cleared";
	EXPECT_EQ(bank.pixels[5 * ActorSpriteBank::kAnimationBlockSize], 6);
	EXPECT_EQ(bank.descriptors[0].hotX, 7);
	EXPECT_EQ(bank.descriptors[1].hotY, 9);

	// The third run is one byte longer than a block, so installing fails partway.
	Common::Array<byte> tooLong(ActorSpriteBank::kAnimationBlockSize + 1, 1);
	const Common::Array<byte> *third[6] = {&runs[0], &runs[1], &tooLong, &runs[3], &runs[4], &runs[5]};
	// The bank is refilled so the failed call's own writes can be seen.
	for (byte &b : bank.pixels)
		b = 0xEE;
	EXPECT_FALSE(installMazeActorBody(bank, third, descriptors));
	EXPECT_EQ(bank.pixels[ActorSpriteBank::kAnimationBlockSize], 2) << "earlier blocks stay replaced";
	EXPECT_EQ(bank.pixels[2 * ActorSpriteBank::kAnimationBlockSize], 0xEE);

	// Thirty bytes is not a whole number of 28-byte records.
	Common::Array<byte> ragged(30, 0);
	EXPECT_FALSE(installMazeActorBody(bank, all, ragged));
	// A bank with only 100 pixel bytes and no descriptors is refused.
	ActorSpriteBank small;
	small.pixels.resize(100);
	EXPECT_FALSE(installMazeActorBody(small, all, descriptors));
}

/** A game is loaded just as the walk into the next cell ends: the flow is left and the pose is the loaded one. */
class LoadAtCellEntry : public Scene2060 {
public:
	using Scene2060::Scene2060;
	// After the normal entry, and only when loadOnEntry is set, writes pose 7,9 as a loaded game
	// would and requests leaving the flow.
	void runCustomEntrySequence() override {
		Scene2060::runCustomEntrySequence();
		if (!loadOnEntry)
			return;
		GameplayState &loaded = engine()->gameplayState();
		loaded.savedActorX = 7;
		loaded.savedActorY = 9;
		engine()->requestLeaveCurrentFlow();
	}
	// Off by default, so loadForActions runs the plain entry. The test turns it on only
	// afterwards.
	bool loadOnEntry = false;
};

// Move 306 from cell 42 walks into cell 48. The entry sequence then writes the loaded pose and
// leaves. The move must not write its own arrival pose over it afterwards.
TEST_F(Scene2060Test, AGameLoadedDuringTheWalkInKeepsItsSavedPose) {
	installChapterRoom(folder, 2060, chapterRoomFiles(2060));
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 2062;
	flag(208) = 42;
	LoadAtCellEntry r(engine.get());
	loadForActions(r);
	r.loadOnEntry = true;
	quitAfter(30000);
	EXPECT_TRUE(r.dispatchCustomSceneAction(306));
	EXPECT_EQ(state().savedActorX, 7) << "nothing of the old cell is written into the loaded game";
	EXPECT_EQ(state().savedActorY, 9);
}

// Chunk 31 of three whole 28-byte records is enough for the body to be installed.
TEST_F(Scene2060Test, ChunkSizesDecideWhetherTheBodyIsInstalled) {
	Scene2060 &r = load();
	EXPECT_FALSE(r.actorBankInstalled()) << "the test archive has no chunk 31 of whole records";
	RoomFixtures::RoomFiles f = chapterRoomFiles(2060);
	f.chunks[31] = Bytes(28 * 3, 0);
	installChapterRoom(folder, 2060, f);
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 2062;
	Scene2060 whole(engine.get());
	loadForActions(whole);
	EXPECT_TRUE(whole.actorBankInstalled());
}

// On row 483 the palette region changes from 6 to 7 between x 338 and 339. Clicks far off the
// floor are moved in: (10,600) becomes (249,364) and (900,0) becomes (589,118).
TEST_F(Scene2060Test, FixedRegionsAndWalkTargets) {
	Scene2060 &r = load();
	EXPECT_EQ(r.paletteRegionAt(338, 483), 6);
	EXPECT_EQ(r.paletteRegionAt(339, 483), 7);
	EXPECT_EQ(r.paletteRegionAt(100, 300), 1);
	int x = 10, y = 600;
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(x, 249);
	EXPECT_EQ(y, 364);
	x = 900;
	y = 0;
	r.adjustCustomWalkTargetToFloorMask(x, y);
	EXPECT_EQ(x, 589);
	EXPECT_EQ(y, 118);
}

// The remap table halves each colour and the base is filled with 160. Four passes give
// 160→80→40→20→10. On row 200 the window spans x 104 to 743, so x 103 and x 744 keep 160.
TEST_F(Scene2060Test, TheWindowIsDarkenedAndTheLightShowsThePicture) {
	Scene2060 &r = load();
	Common::Array<byte> &remap = r.surfaces().presentationRemapTable;
	remap.resize(256);
	for (uint32 c = 0; c < 256; c++)
		remap[c] = (byte)(c / 2);
	Graphics::ManagedSurface &base = r.surfaces().baseFramebuffer;
	base.fillRect(Common::Rect(1024, 480), 160);
	r.drawCustomComposite(false, 0, 0, 300, 300, false, 0, 0, 0, 0, 1);
	const byte *out = (const byte *)r.surfaces().sceneFramebuffer.getPixels();
	EXPECT_EQ(out[200 * 1024 + 104], 10) << "four passes of the table";
	EXPECT_EQ(out[200 * 1024 + 743], 10);
	EXPECT_EQ(out[200 * 1024 + 103], 160) << "outside the window";
	EXPECT_EQ(out[200 * 1024 + 744], 160);
	// With the light on, the pixel 74 left of x 300 on row 300 is back at 160 while the one 75
	// left stays darkened. The square's edge therefore lies between them.
	r.drawCustomComposite(true, 0, 0, 300, 300, false, 0, 0, 0, 0, 1);
	EXPECT_EQ(out[300 * 1024 + 300 - 74], 160) << "the square around the actor is restored";
	EXPECT_EQ(out[300 * 1024 + 300 - 75], 10);
}

// From cell 42, door 306 (+6) gives cell 48 and state 2061. The arrival position 528,118 is also
// written as the saved pose.
TEST_F(Scene2060Test, AMoveRedrawsTheNextCellAndWalksIn) {
	Scene2060 &r = load(42, 2062);
	quitAfter(30000);
	EXPECT_TRUE(r.dispatchCustomSceneAction(306));
	EXPECT_EQ(flag(208), 48);
	EXPECT_EQ(state().gameplayState, 2061);
	// Through a bottom door the player arrives at the next cell's top right door.
	EXPECT_EQ(r.activeActorX(), 528);
	EXPECT_EQ(r.activeActorY(), 118);
	EXPECT_EQ(state().savedActorX, 528);
}

} // namespace
