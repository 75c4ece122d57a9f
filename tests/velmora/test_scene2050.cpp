// Room 2050, the mural chamber: the hit mask and the permutation, the
// scramble, the clicks of the tile puzzle and its subscreen, the guided
// attempt, the seal discovery, the way into the labyrinth, the renamed
// hotspot, the entries and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter2/scene2050.h"
#include "rooms/room_skeleton.h"

#include <numeric>

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

// One byte per pixel of a 1024 by 480 picture, which is 491520 bytes. A decoded hit mask has
// exactly this size.
const uint32 kMaskBytes = 1024 * 480;

/** The board point at the middle of grid position p. */
Common::Point boardPoint(uint8 p) {
	// Tiles are 50 pixels on a 52-pixel pitch, six to a row, starting at (297, 33); adding 25
	// gives the middle. Position 1 is (322, 58), and position 48, at column 5 and row 7, is (582,
	// 422).
	return Common::Point((int16)(297 + 52 * ((p - 1) % 6) + 25), (int16)(33 + 52 * ((p - 1) / 6) + 25));
}

/** Run-length codes a mask as the room stores it. */
Bytes encodeRuns(const std::vector<uint8> &mask) {
	// Each record is three bytes: the value, then the run length low byte and high byte. Runs stop
	// at 65535. For example, five zeros and two 7s give {0, 5, 0, 7, 2, 0}.
	Bytes out;
	for (size_t i = 0; i < mask.size();) {
		size_t run = 1;
		while (i + run < mask.size() && mask[i + run] == mask[i] && run < 65535)
			run++;
		out.push_back(mask[i]);
		out.push_back((uint8)(run & 0xFF));
		out.push_back((uint8)(run >> 8));
		i += run;
	}
	return out;
}

/** The mask of the board: each tile's 50 x 50 block holds its position. */
std::vector<uint8> boardMask() {
	// Pixels outside the 48 blocks, including the 2-pixel gaps between tiles, stay 0.
	std::vector<uint8> mask(kMaskBytes, 0);
	for (uint8 p = 1; p <= 48; p++) {
		const Common::Point c = boardPoint(p);
		for (int y = c.y - 25; y < c.y + 25; y++)
			for (int x = c.x - 25; x < c.x + 25; x++)
				mask[(size_t)x + 1024 * (size_t)y] = p;
	}
	return mask;
}

class Scene2050Test : public ChapterRoomTest {
protected:
	// With the mural, chunk 6 holds the encoded board mask, and chunks 5, 7, 13 and 14 are
	// constant bytes of the sizes shown. resource003 supplies the text the renamed-hotspot test
	// reads back.
	RoomFixtures::RoomFiles files(bool withMural = true) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(2050);
		f.resource003 = chapterStageText({205}, {" nothing", " r1", " r2", " r3", " r4", " old", " new"});
		if (withMural) {
			f.chunks[5] = Bytes(768, 7);
			f.chunks[6] = encodeRuns(boardMask());
			f.chunks[7] = Bytes(256, 9);
			f.chunks[13] = Bytes(kMaskBytes, 3);
			f.chunks[14] = Bytes(kMaskBytes, 4);
		}
		return f;
	}
	Scene2050 &load(uint16 roomState = 2050, bool withMural = true) {
		installChapterRoom(folder, 2050, files(withMural));
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene2050>(engine.get());
		loadForActions(*room);
		return *room;
	}
	/** Stores a permutation: the solved order with the given pairs of positions exchanged. */
	void setTiles(std::initializer_list<std::pair<uint8, uint8>> swaps) {
		// Flag 156 + p holds the tile at position p, for p from 1 to 48. The solved order puts
		// tile p at position p.
		for (uint8 p = 1; p <= 48; p++)
			flag(156 + p) = p;
		for (const auto &[a, b] : swaps)
			std::swap(flag(156 + a), flag(156 + b));
	}
	/** Clicks the positions from `startMs` on, then leaves the subscreen at `leaveMs` (and quits much later). */
	void clickTiles(std::initializer_list<uint8> positions, uint32 startMs = 50, uint32 leaveMs = 5000) {
		// Clicks are 50 ms apart from startMs. A right click at leaveMs leaves the subscreen, and
		// a quit follows 60 s later.
		std::vector<std::pair<uint32, Common::Event>> events;
		uint32 t = startMs;
		for (uint8 p : positions) {
			const Common::Point c = boardPoint(p);
			events.push_back({t, mouseEvent(Common::EVENT_LBUTTONDOWN, c.x, c.y)});
			t += 50;
		}
		events.push_back({leaveMs, mouseEvent(Common::EVENT_RBUTTONDOWN, 0, 0)});
		events.push_back({leaveMs + 60000, quitEvent()});
		script(events);
	}
	std::unique_ptr<Scene2050> room;
};

// Decoding succeeds once the runs cover the whole picture. Extra runs, a trailing partial record
// and an overlong last run are accepted. Input that ends short, is empty or is only two bytes
// fails and leaves the mask empty.
TEST_F(Scene2050Test, HitMasksDecodeOnlyWhenTheyFillThePicture) {
	const std::vector<uint8> board = boardMask();
	const Bytes whole = encodeRuns(board);
	Bytes overlong = whole;
	overlong.insert(overlong.end(), {7, 0xFF, 0xFF});
	Bytes trailing = whole;
	trailing.insert(trailing.end(), {7, 1});
	// One run of 65535 plus 7 more (491520 / 65535 rounds down to 7) makes 8 × 65535 = 524280
	// bytes. That is more than the 491520 needed, so the last run must be cut.
	Bytes oneRunTooLong = {0, 0xFF, 0xFF};
	for (uint32 i = 0; i < kMaskBytes / 65535; i++)
		oneRunTooLong.insert(oneRunTooLong.end(), {0, 0xFF, 0xFF});
	struct Case {
		const char *name;
		Bytes data;
		bool ok;
	};
	// Dropping the last three bytes removes the final record, so the runs stop before the picture
	// is filled.
	const Case cases[] = {{"whole", whole, true},
	                      {"runs after the end", overlong, true},
	                      {"a partial record", trailing, true},
	                      {"a last run cut to fit", oneRunTooLong, true},
	                      {"one byte short", Bytes(whole.begin(), whole.end() - 3), false},
	                      {"empty", Bytes(), false},
	                      {"two bytes", Bytes{1, 2}, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Common::Array<byte> mask;
		EXPECT_EQ(decodeMuralHitMask(c.data.data(), (uint32)c.data.size(), mask), c.ok);
		EXPECT_EQ(mask.size(), c.ok ? kMaskBytes : 0u);
	}
	Common::Array<byte> mask;
	ASSERT_TRUE(decodeMuralHitMask(whole.data(), (uint32)whole.size(), mask));
	const Common::Point c = boardPoint(17);
	// The byte at the middle of tile 17 is 17, the position boardMask wrote there.
	EXPECT_EQ(mask[(uint32)c.x + 1024u * (uint32)c.y], 17);
}

// The invalid cases are a duplicate tile, a 0 and a 49.
TEST_F(Scene2050Test, PermutationsAndTheScramble) {
	uint8 tiles[48];
	std::iota(tiles, tiles + 48, 1);
	EXPECT_TRUE(isValidMuralPermutation(tiles));
	tiles[5] = tiles[6];
	EXPECT_FALSE(isValidMuralPermutation(tiles)) << "a tile twice";
	tiles[5] = 0;
	EXPECT_FALSE(isValidMuralPermutation(tiles));
	tiles[5] = 49;
	EXPECT_FALSE(isValidMuralPermutation(tiles));

	// With every draw 0, the scramble gives the rotation where position p holds p + 1 and position
	// 48 holds 1.
	scrambleMuralTiles(tiles, [](uint32) { return 0u; });
	for (uint8 p = 1; p <= 48; p++) {
		EXPECT_EQ(tiles[p - 1], p == 48 ? 1 : p + 1) << "the fixed rotation";
	}

	Common::RandomSource random("mural");
	// Twenty random scrambles must each be valid and leave no tile on its own position.
	for (int run = 0; run < 20; run++) {
		scrambleMuralTiles(tiles, [&](uint32 max) { return random.getRandomNumber(max); });
		ASSERT_TRUE(isValidMuralPermutation(tiles));
		for (uint8 p = 1; p <= 48; p++) {
			ASSERT_NE(tiles[p - 1], p);
		}
	}
	uint32 n = 0;
	// Draws of 1000 and up exceed any maximum asked for, yet the result must stay a valid
	// permutation.
	scrambleMuralTiles(tiles, [&](uint32 max) { return 1000u + n++; });
	EXPECT_TRUE(isValidMuralPermutation(tiles)) << "draws out of range are refused";
}

// Positions 0 and 49 lie off the board and select nothing. Clicking a tile selects it, clicking it
// again deselects it, and clicking another tile exchanges the two. Clicking 1 then 2 restores that
// pair, and 9 then 3 restores the last pair, which solves the puzzle and sets flag 155 to 2.
TEST_F(Scene2050Test, ClicksSelectExchangeAndSolve) {
	Scene2050 &r = load();
	setTiles({{1, 2}, {3, 9}});
	bool solved = false;
	r.handleMuralTileClick(0, solved);
	r.handleMuralTileClick(49, solved);
	EXPECT_EQ(r.selectedMuralTile(), 0);
	r.handleMuralTileClick(1, solved);
	EXPECT_EQ(r.selectedMuralTile(), 1);
	r.handleMuralTileClick(1, solved);
	EXPECT_EQ(r.selectedMuralTile(), 0) << "the same tile again only deselects";
	r.handleMuralTileClick(1, solved);
	r.handleMuralTileClick(2, solved);
	EXPECT_EQ(flag(157), 1);
	EXPECT_EQ(flag(158), 2);
	EXPECT_FALSE(solved);
	r.handleMuralTileClick(9, solved);
	r.handleMuralTileClick(3, solved);
	EXPECT_TRUE(solved);
	EXPECT_EQ(flag(155), 2);
	EXPECT_EQ(r.muralTilesInPlace(), 48u);
}

// With flag 155 at 1, clicking tile 5, which is already in place, does not exchange and keeps tile
// 1 selected. Solving then sets flag 155 to 3 rather than 2.
TEST_F(Scene2050Test, GuidedClicksLeaveTilesInPlaceAlone) {
	Scene2050 &r = load();
	flag(155) = 1;
	setTiles({{1, 2}});
	bool solved = false;
	r.handleMuralTileClick(1, solved);
	r.handleMuralTileClick(5, solved);
	EXPECT_EQ(r.selectedMuralTile(), 1) << "a tile in place keeps the selection";
	r.handleMuralTileClick(2, solved);
	EXPECT_TRUE(solved);
	EXPECT_EQ(flag(155), 3);
}

// With no clicks, the first visit scrambles a new game with no tile in place. The second visit
// keeps the stored order, and the hit mask is empty once the subscreen returns.
TEST_F(Scene2050Test, TheSubscreenScramblesANewGameAndKeepsItsOrder) {
	Scene2050 &r = load();
	clickTiles({}, 0, 200);
	r.runMuralPuzzleSubscreen();
	EXPECT_EQ(r.muralTilesInPlace(), 0u);
	std::vector<uint8> first(&flag(157), &flag(157) + 48);
	clickTiles({}, 0, 200);
	r.runMuralPuzzleSubscreen();
	EXPECT_TRUE(std::equal(first.begin(), first.end(), &flag(157)));
	EXPECT_TRUE(r.muralHitMask().empty()) << "freed on the way out";
}

// Solving through action 304 sets flag 155 to 2 and flag 207 to 1, and no seal clip is left
// running.
TEST_F(Scene2050Test, SolvingTheMuralRevealsTheSeal) {
	Scene2050 &r = load();
	setTiles({{4, 5}});
	clickTiles({4, 5});
	EXPECT_TRUE(r.dispatchCustomSceneAction(304));
	EXPECT_EQ(flag(155), 2);
	EXPECT_EQ(flag(207), 1);
	EXPECT_FALSE(r.sealClipActive());
}

TEST_F(Scene2050Test, TheGuidedAttemptSettlesItsState) {
	struct Case {
		uint8 mural, seal;
		std::initializer_list<uint8> clicks;
		uint8 muralAfter, sealAfter;
	};
	// Each row gives flags 155 and 207 before, the clicks, then both flags after. Unsolved with no
	// clicks stays at 0. Solving during the guided attempt gives 2 and 1. An already solved mural
	// ends with the seal at 1 whether flag 207 started at 0 or 1.
	const Case cases[] = {{0, 0, {}, 0, 0}, {0, 0, {4, 5}, 2, 1}, {2, 1, {}, 2, 1}, {2, 0, {}, 2, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.mural << " " << (int)c.seal << " clicks " << c.clicks.size());
		Scene2050 &r = load();
		flag(155) = c.mural;
		flag(207) = c.seal;
		setTiles({{4, 5}});
		// The clicks wait for the subscreen behind the actor's animation.
		clickTiles(c.clicks, 3000, 5000);
		EXPECT_TRUE(r.dispatchCustomSceneAction(310));
		EXPECT_EQ(flag(155), c.muralAfter);
		EXPECT_EQ(flag(207), c.sealAfter);
	}
}

// With the mural solved, a flow leave keeps flag 155 at 2 and flag 207 at 0 for both 304 and 310.
// With flag 155 at 0, action 310 leaves it at 0.
TEST_F(Scene2050Test, ALoadedGameAfterTheMuralWritesNothingMore) {
	for (uint16 action : {304, 310}) {
		SCOPED_TRACE(action);
		Scene2050 &r = load();
		flag(155) = 2;
		engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(action));
		EXPECT_EQ(flag(155), 2);
		EXPECT_EQ(flag(207), 0);
	}
	Scene2050 &r = load();
	flag(155) = 0;
	engine->requestLeaveCurrentFlow();
	EXPECT_TRUE(r.dispatchCustomSceneAction(310));
	EXPECT_EQ(flag(155), 0) << "no guided attempt begun";
}

// With flag 155 at 2, one tick sets flag 207 to 1 without a running clip, and a second tick keeps
// it.
TEST_F(Scene2050Test, ASolvedMuralShowsTheSealOnTheNextTick) {
	Scene2050 &r = load();
	flag(155) = 2;
	r.advanceCustomGameplayLoop(10);
	EXPECT_EQ(flag(207), 1);
	EXPECT_FALSE(r.sealClipActive());
	r.advanceCustomGameplayLoop(10);
	EXPECT_EQ(flag(207), 1);
}

TEST_F(Scene2050Test, TheWayIntoTheLabyrinth) {
	struct Case {
		bool key;
		uint8 shared, open, seal;
		uint16 state;
		uint8 openAfter, cell;
	};
	// Each row gives whether item 60 is held, flags 15, 206 and 207, then the state, flag 206 and
	// flag 208 after. Item 60 alone or flag 15 alone opens nothing. Both together use up item 60,
	// set flag 206, and go to 2062 with flag 208 at 42. An entrance already open with the seal at
	// 1 does the same, while with the seal at 2 the state becomes 2070 and flag 208 stays 0.
	const Case cases[] = {{false, 1, 0, 0, 2050, 0, 0}, {true, 0, 0, 0, 2050, 0, 0}, {true, 1, 0, 0, 2062, 1, 42},
	                      {false, 0, 1, 1, 2062, 1, 42}, {false, 0, 1, 2, 2070, 1, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.key << (int)c.shared << (int)c.open << (int)c.seal);
		Scene2050 &r = load();
		r.setActiveActorPose(300, 300, 4, 0);
		if (c.key)
			state().addInventoryItem(0, 60);
		flag(15) = c.shared;
		flag(206) = c.open;
		flag(207) = c.seal;
		flag(208) = 0;
		EXPECT_TRUE(r.dispatchCustomSceneAction(307));
		EXPECT_EQ(state().gameplayState, c.state);
		EXPECT_EQ(flag(206), c.openAfter);
		EXPECT_EQ(flag(208), c.cell);
		// Item 60 is kept only when it was held and the state did not change.
		EXPECT_EQ(holds(60), c.key && c.state == 2050);
	}
	// Cutting the opening off by a quit or a flow leave keeps flag 206, item 60 and the state.
	for (bool leave : {false, true}) {
		Scene2050 &r = load();
		r.setActiveActorPose(300, 300, 4, 0);
		state().addInventoryItem(0, 60);
		flag(15) = 1;
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		EXPECT_TRUE(r.dispatchCustomSceneAction(307));
		EXPECT_EQ(flag(206), 0);
		EXPECT_TRUE(holds(60));
		EXPECT_EQ(state().gameplayState, 2050);
	}
}

// Action 309 sets flag 205 and renames row 6. Applying code 0 afterwards restores the loaded name.
TEST_F(Scene2050Test, TheRenamedHotspotAndTheOpenedEntrance) {
	Scene2050 &r = load();
	EXPECT_EQ(r.hotspotTable().itemName(6), " old");
	EXPECT_TRUE(r.dispatchCustomSceneAction(309));
	EXPECT_EQ(flag(205), 1);
	EXPECT_EQ(r.hotspotTable().itemName(6), " new");
	r.applySceneStateToHotspotsAndPatches(0);
	EXPECT_EQ(r.hotspotTable().itemName(6), " old") << "code 0 keeps the rows as loaded";
}

TEST_F(Scene2050Test, WalkTargets) {
	Scene2050 &r = load();
	struct Case {
		int x, y, toX, toY;
	};
	// (100, 50) moves to (194, 200), (900, 300) to (666, 0), y 479 stays, and (300, 300) moves
	// down one to 301.
	const Case cases[] = {{100, 50, 194, 200}, {900, 300, 666, 0}, {300, 479, 300, 479}, {300, 300, 300, 301}};
	for (const Case &c : cases) {
		int x = c.x, y = c.y;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(x, c.toX);
		EXPECT_EQ(y, c.toY) << c.x << "," << c.y;
	}
}

// Action 301 goes to 2041, the listed remarks return true, and 311 is not handled.
TEST_F(Scene2050Test, ExitsAndRemarks) {
	Scene2050 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(state().gameplayState, 2041);
	for (uint16 id : {302, 303, 305, 306, 308}) {
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	}
	EXPECT_FALSE(load().dispatchCustomSceneAction(311));
}

// Loaded without the mural chunks, in state 2051 with flag 207 at 2 and flag 154 at 1, play moves
// flag 154 to 2 and leaves the actor at x 588.
TEST_F(Scene2050Test, BackFromTheCrossedLabyrinthRemarksOnce) {
	installChapterRoom(folder, 2050, files(false));
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	e.gameplayState().gameplayState = 2051;
	flag(207) = 2;
	flag(154) = 1;
	quitAfter(30000);
	Scene2050 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(154), 2);
	EXPECT_EQ(r.activeActorX(), 588);
}

} // namespace
