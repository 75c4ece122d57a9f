// The museum room with the mechanism of the second game: its actions by the
// story, the hotspot rewrites, the mechanism's moves, the close-up, the
// books' head turn, the exit while the mechanism stands open, the
// foreground layers by depth zone and a game loaded meanwhile.

#include <gtest/gtest.h>

#include "common/textconsole.h"

#include "dashwick/state/save_state.h"
#include "dashwick_museum_fixture.h"
#include "dashwick_shack_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Dashwick::Scene4030;
using DashwickFixtures::AnimationRun;
using DashwickFixtures::Bytes;
using DashwickMuseum::line;

// The story bytes and saved values of the room.
const uint kHotspot7Seen = 7;
// kHotspot7Seen, kOpenedOnce and kVisited index story.museum, kBooks and kItem5 index
// story.counters, and kDocuments and kOpen index story.flags. Equal numbers in different arrays
// therefore name different values.
const uint kOpenedOnce = 8;
const uint kVisited = 9;
// The books counter goes from 0 (untouched) to 1 after a look and 2 once taken. The item 5 counter
// follows the same pattern.
const uint kBooks = 0;
const uint kItem5 = 1;
const uint kDocuments = 0;
const uint kOpen = 1;

// Regions 2..8 carry hotspots 2..8 in the top rows; regions 13..15 are floors of depth zones 3..5.
const int kZoneX[3] = {100, 300, 500};
// The floor regions of depth zones 3 to 5 are 40 × 40 squares centred on (kZoneX[z], kFloorY).
const int kFloorY = 620;
const int kOverlayY = 40;
const int kCloseUpX = 7;
const uint16 kCloseUpColour = 0x1234;
const uint16 kBooksGoneColour = 0xF808;

/** A foreground span of layer chunk `chunk`: five pixels at (chunk * 10, 60). */
Bytes foreground(uint chunk) {
	// Holds a run count of 1 and one header with x = chunk × 10, y = 60 and length 5.
	// ForegroundLayers later probes (chunk × 10, 60) to tell which layer was drawn.
	Bytes out(8, 0);
	WRITE_LE_UINT16(&out[0], 1);
	WRITE_LE_UINT16(&out[2], chunk * 10);
	WRITE_LE_UINT16(&out[4], 60);
	WRITE_LE_UINT16(&out[6], 5);
	return out;
}

/** 13 mechanism frames; frame f paints (300 + f, 40) in `base` | f. */
Bytes mechanism(uint16 base) {
	std::vector<std::vector<AnimationRun>> frames;
	// Frame f paints only column 300 + f. mechanismShown can therefore read the frame from the low
	// byte and the source chunk from the high nibble.
	for (uint16 f = 0; f < Scene4030::kMechanismFrames; ++f)
		frames.push_back({AnimationRun{(uint16)(300 + f), (uint16)kOverlayY, {(uint16)(base | f)}}});
	return DashwickFixtures::animation(frames);
}

class DashwickMechanismRoomTest : public DashwickMuseum::RoomTest {
protected:
	// The hotspot regions 2 to 8 are 10 × 10 squares at x = 600 + 20r in the top rows. The region
	// table links each one to hotspot r.
	void SetUp() override {
		setUpMuseum({{"item.2.5", "Key"}});
		table.region(1, 1, 0, 0, 1);
		for (byte r = 2; r <= 8; ++r) {
			map.fill(600 + 20 * r, 0, 610 + 20 * r, 10, r);
			table.region(r, 0, r);
		}
		for (int z = 0; z < 3; ++z) {
			map.fill(kZoneX[z] - 20, kFloorY - 20, kZoneX[z] + 20, kFloorY + 20, (byte)(13 + z));
			table.region((byte)(13 + z), (byte)(3 + z), 0, 0, 1);
		}
		// Entry c - 4 holds chunk c, so the 13 entries cover chunks 4 to 16. Chunks 4, 5, 6, 7 and
		// 12 are the foreground spans.
		chunks.resize(13);
		for (uint c : {4u, 5u, 6u, 7u, 12u})
			chunks[c - 4] = foreground(c);
		chunks[8 - 4] = DashwickShack::patch(0, 100, kBooksGoneColour);
		chunks[9 - 4] = chunks[10 - 4] = chunks[11 - 4] = DashwickShack::frames(1);
		chunks[13 - 4] = DashwickShack::patch(kCloseUpX, 5, kCloseUpColour);
		// The mechanism animations are chunk 14 (0xA000) and chunk 15 (0xB000). The tests tell
		// them apart by that high nibble.
		chunks[14 - 4] = mechanism(0xA000);
		chunks[15 - 4] = mechanism(0xB000);
		chunks[16 - 4] = DashwickShack::frames(26);
		writeArchive();

		// Cues for texts 0 to 22 with variants 0 to 3 cover every line(text, variant) the tests
		// expect.
		std::vector<std::pair<uint32, uint32>> cues;
		for (uint32 text = 0; text <= 22; ++text) {
			for (uint32 variant = 0; variant <= 3; ++variant)
				cues.push_back({text, variant});
		}
		writeStage(403, cues);
	}

	void writeArchive() {
		folder.write("RESOURCE.D03", DashwickFixtures::roomArchive(map, table, Bytes(), chunks));
	}
	std::unique_ptr<Scene4030> enter(DashwickRoomStory story) {
		story.museum[kVisited] = 1;
		return RoomTest::enter<Scene4030>(4030, story);
	}
	// Draws before reading. y is offset by kViewTop because the view sits below the top of the
	// screen.
	uint16 viewPixel(Scene4030 &room, int x, int y) {
		room.draw();
		return room.screen().getPixel(x, DashwickRoomScene::kViewTop + y);
	}
	/** The mechanism frame baked into the view and the chunk it came from (0xA000 or 0xB000). */
	std::pair<uint16, int> mechanismShown(Scene4030 &room) {
		for (int f = 0; f < (int)Scene4030::kMechanismFrames; ++f) {
			const uint16 p = viewPixel(room, 300 + f, kOverlayY);
			if ((p & 0xF000) == 0xA000 || (p & 0xF000) == 0xB000)
				return {(uint16)(p & 0xF000), (int)(p & 0xFF)};
		}
		return {0, -1};
	}

	DashwickFixtures::RegionMap map{1200, 670, 1};
	DashwickFixtures::RegionTable table;
	std::vector<Bytes> chunks; // from chunk 4 on
};

// Each case sets the story and runs one action for 4 s. It then checks the lines said first, the
// books and item 5 counters and the item taken into inventory. It also checks the documents flag,
// the hotspot 7 mark, and whether the emptied-shelf patch (chunk 8) is drawn, which happens only
// once books reach 2.
TEST_F(DashwickMechanismRoomTest, ActionsSpeakAndRememberByTheStory) {
	const struct {
		const char *name;
		uint16 action;
		uint32 books, item5;
		bool documents;
		uint8 seen7;
		std::vector<std::string> lines;
		uint32 booksAfter, item5After;
		uint8 takes;
	} cases[] = {
	    {"books, first look", 302, 0, 0, false, 0, {line(1, 0)}, 1, 0, 0},
	    {"books taken at once", 303, 0, 0, false, 0, {line(1, 0), line(2, 0), line(2, 1)}, 2, 0, 16},
	    {"books taken after a look", 303, 1, 0, false, 0, {line(2, 0), line(2, 1)}, 2, 0, 16},
	    {"documents, first look", 308, 0, 0, false, 0, {line(7, 0)}, 0, 0, 0},
	    {"documents again", 308, 0, 0, true, 0, {line(7, 1)}, 0, 0, 0},
	    {"item 5, first look", 309, 0, 0, false, 0, {line(9, 0)}, 0, 1, 0},
	    {"item 5 again", 309, 0, 1, false, 0, {line(9, 1)}, 0, 1, 0},
	    {"item 5 taken at once", 310, 0, 0, false, 0, {line(9, 0), line(10, 0), line(10, 1)}, 0, 2, 5},
	    {"item 5 taken after a look", 310, 0, 1, false, 0, {line(10, 0), line(10, 1)}, 0, 2, 5},
	    {"hotspot 7, first look", 311, 0, 0, false, 0, {line(11, 0)}, 0, 0, 0},
	    {"hotspot 9 before 7", 315, 0, 0, false, 0, {line(11, 0)}, 0, 0, 0},
	    {"hotspot 9 after 7", 315, 0, 0, false, 1, {line(15, 0)}, 0, 0, 0},
	    {"a plain remark", 306, 0, 0, false, 0, {line(5, 0)}, 0, 0, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		inventory.startChapter(2);
		DashwickRoomStory story;
		story.counters[kBooks] = c.books;
		story.counters[kItem5] = c.item5;
		story.flags[kDocuments] = c.documents;
		story.museum[kHotspot7Seen] = c.seen7;
		std::unique_ptr<Scene4030> room = enter(story);
		said.clear();
		room->execute(c.action, true);
		play(*room, 4000);
		// Only the first c.lines.size() lines are compared, since an action may go on to say more.
		EXPECT_EQ(said.size() >= c.lines.size() ? std::vector<std::string>(said.begin(), said.begin() + c.lines.size())
		                                          : said,
		          c.lines);
		EXPECT_EQ(room->story().counters[kBooks], c.booksAfter);
		EXPECT_EQ(room->story().counters[kItem5], c.item5After);
		if (c.takes)
			EXPECT_TRUE(inventory.contains(c.takes));
		// Action 308 must always leave the documents flag set.
		EXPECT_TRUE(room->story().flags[kDocuments] || c.action != 308);
		// Looking at hotspot 7 (311), or at 9 (315) before 7 was seen, must set the mark.
		EXPECT_EQ(room->story().museum[kHotspot7Seen], c.seen7 || c.action == 311 || c.action == 315);
		EXPECT_EQ(viewPixel(*room, 0, 100) == kBooksGoneColour, c.booksAfter == 2) << "the emptied shelf";
	}
}

// Entry 256 + r of the region table is the hotspot of region r. Regions 4, 5, 6 and 8 have none
// until the mechanism has opened once. After that they point to 8 while it is closed, and to 4, 5
// and 6 while it is open, with 8 cleared. Books at 2 clear region 2 and move region 3 to hotspot
// 3. Item 5 at 2 moves region 6 to hotspot 4.
TEST_F(DashwickMechanismRoomTest, HotspotsFollowTheBooksItem5AndTheMechanism) {
	const struct {
		uint32 books, item5;
		bool open;
		uint8 openedOnce;
		uint8 spots[7]; // regions 2..8
	} cases[] = {
	    {0, 0, false, 0, {2, 2, 0, 0, 0, 7, 0}},
	    {0, 0, false, 1, {2, 2, 8, 8, 8, 7, 8}},
	    {2, 0, false, 1, {0, 3, 8, 8, 8, 7, 8}},
	    {2, 0, true, 1, {0, 3, 4, 5, 6, 7, 0}},
	    {2, 2, true, 1, {0, 3, 4, 5, 4, 7, 0}},
	    {1, 2, true, 1, {2, 2, 4, 5, 4, 7, 0}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "books " << c.books << " item 5 " << c.item5 << " open " << c.open
		                                << " once " << (int)c.openedOnce);
		DashwickRoomStory story;
		story.counters[kBooks] = c.books;
		story.counters[kItem5] = c.item5;
		story.flags[kOpen] = c.open;
		story.museum[kOpenedOnce] = c.openedOnce;
		std::unique_ptr<Scene4030> room = enter(story);
		for (uint r = 2; r <= 8; ++r)
			EXPECT_EQ(room->regionTable()[256 + r], c.spots[r - 2]) << "region " << r;
	}
}

TEST_F(DashwickMechanismRoomTest, TheMechanismOpensWithRemarksOnceThenMovesSilently) {
	inventory.add(17, false);
	std::unique_ptr<Scene4030> room = enter(DashwickRoomStory());
	EXPECT_EQ(mechanismShown(*room), (std::pair<uint16, int>{0xA000, 0}));
	EXPECT_TRUE(room->canSkipExit(1));

	room->execute(321, true);
	play(*room, 15000);
	EXPECT_EQ(said, (std::vector<std::string>{line(20, 0), line(20, 1)}));
	EXPECT_TRUE(room->story().flags[kOpen]);
	EXPECT_EQ(room->story().museum[kOpenedOnce], 1);
	EXPECT_EQ(room->heroPosition(), Common::Point(550, 647)) << "the walk before the second remark";
	EXPECT_EQ(mechanismShown(*room), (std::pair<uint16, int>{0xA000, 12}));

	// The exit is refused while the mechanism stands open, and may not be skipped.
	said.clear();
	EXPECT_FALSE(room->canSkipExit(1));
	room->execute(301, true);
	play(*room, 400);
	EXPECT_EQ(said, std::vector<std::string>{line(21, 0)});
	EXPECT_EQ(room->nextRoom, 0);

	// Item 5 taken: the mechanism comes from its other picture, and closes silently.
	room->story().counters[kItem5] = 2;
	room->execute(321, true);
	play(*room, 8000);
	EXPECT_EQ(said, std::vector<std::string>{line(21, 0)});
	EXPECT_FALSE(room->story().flags[kOpen]);
	EXPECT_EQ(mechanismShown(*room), (std::pair<uint16, int>{0xB000, 0}));

	// Once the mechanism is closed, the exit leads to room 4060 at (607, 323).
	room->execute(301, true);
	play(*room, 100);
	EXPECT_EQ(room->nextRoom, 4060);
	EXPECT_EQ(room->entryPosition, Common::Point(607, 323));
}

TEST_F(DashwickMechanismRoomTest, TheCloseUpHoldsTheViewForOneLine) {
	std::unique_ptr<Scene4030> room = enter(DashwickRoomStory());
	play(*room, 200);
	room->execute(304, true);
	EXPECT_TRUE(room->closeUpShown());
	EXPECT_TRUE(room->busy());
	EXPECT_EQ(viewPixel(*room, kCloseUpX, 5), kCloseUpColour);
	EXPECT_EQ(viewPixel(*room, kCloseUpX + 1, 5), 0) << "the close-up covers the whole view";
	// A click during the close-up must not start a walk.
	room->click(Common::Point(500, DashwickRoomScene::kViewTop + 300), kDashwickVerbUse, 0);
	EXPECT_FALSE(room->walking()) << "clicks wait for the close-up";
	play(*room, 400);
	EXPECT_EQ(said, std::vector<std::string>{line(3, 0)});
	EXPECT_FALSE(room->closeUpShown());
	EXPECT_NE(viewPixel(*room, kCloseUpX, 5), kCloseUpColour);

	// Once the mechanism was opened the close-up says more.
	said.clear();
	room->story().museum[kOpenedOnce] = 1;
	room->execute(304, true);
	play(*room, 400);
	EXPECT_EQ(said, std::vector<std::string>{line(3, 1)});
}

TEST_F(DashwickMechanismRoomTest, TakingTheBooksTurnsTheHeadThenShowsTheCloseUp) {
	std::unique_ptr<Scene4030> room = enter(DashwickRoomStory());
	play(*room, 200);
	room->execute(303, true);
	bool closeUpSeen = false;
	// Polls in 20 ms steps for up to 6 s while the room is busy or speaking. It records whether a
	// line was spoken while the close-up was on screen.
	for (int i = 0; i < 300 && (room->busy() || room->speaking()); ++i) {
		if (room->speaking() && room->closeUpShown())
			closeUpSeen = true;
		play(*room, 20);
	}
	EXPECT_EQ(said, (std::vector<std::string>{line(1, 0), line(2, 0), line(2, 1), line(2, 2)}));
	EXPECT_TRUE(closeUpSeen) << "line 2.2 over the close-up";
	EXPECT_FALSE(room->closeUpShown());
	EXPECT_FALSE(room->headTurnPending());
	// Taking the books puts item 16 in the inventory and renames hotspot 2.
	EXPECT_TRUE(inventory.contains(16));
	EXPECT_EQ(room->hotspotName(2), strings.text(DashwickStrings::kTextAnthropologyBooks));
}

TEST_F(DashwickMechanismRoomTest, ApproachesNamesAndHeightFollowTheStory) {
	std::unique_ptr<Scene4030> room = enter(DashwickRoomStory());
	const struct {
		bool open;
		uint32 books;
		uint8 hotspot;
		bool use;
		uint8 item;
		int8 approach;
	} cases[] = {
	    {false, 0, 1, true, 0, 3},  {true, 0, 1, true, 0, 0},  {false, 0, 2, false, 0, 1},
	    {false, 1, 2, false, 0, 0}, {false, 0, 1, true, 17, 1}, {false, 0, 6, true, 0, 1},
	};
	// Using hotspot 1 gives approach 3 while the mechanism is closed and 0 while it is open,
	// unless item 17 is used on it, which gives 1. Looking at hotspot 2 gives 1 with the books
	// untouched and 0 once looked at.
	for (const auto &c : cases) {
		room->story().flags[kOpen] = c.open;
		room->story().counters[kBooks] = c.books;
		EXPECT_EQ(room->customizeSceneActionApproach(c.hotspot, c.use, c.item, 1), c.approach)
		    << (int)c.hotspot << (c.use ? " use" : " look") << " open " << c.open << " books " << c.books;
	}

	// Hotspots 5 and 6 keep the base class names until the documents flag is set and item 5 is 1.
	// After that, 5 reads "Documents" and 6 takes the "Key" string that SetUp registered as
	// item.2.5.
	EXPECT_EQ(room->hotspotName(5), room->DashwickRoomScene::hotspotName(5));
	EXPECT_EQ(room->hotspotName(6), room->DashwickRoomScene::hotspotName(6));
	room->story().flags[kDocuments] = true;
	room->story().counters[kItem5] = 1;
	EXPECT_EQ(room->hotspotName(5), strings.text(DashwickStrings::kTextDocuments));
	EXPECT_EQ(room->hotspotName(6).encode(), "Key");

	// A camera request of 150 leaves the camera at 0 in this room.
	room->setCameraX(150);
	EXPECT_EQ(room->cameraX(), 0);
	const struct {
		Common::Point at;
		float height;
	} heights[] = {{{459, 600}, 420.4074f}, {{458, 600}, 430.2192f}};
	// The actor height changes between x 458 and 459 at y 600: 430.22 against 420.41, within 0.01.
	for (const auto &h : heights) {
		room->changeFloor(1, h.at);
		EXPECT_NEAR(room->actorHeight(), h.height, 0.01f) << h.at.x;
	}
}

// Zones 3, 4 and 5 draw chunks 4, 5 and 6, and chunk 7 is drawn everywhere. In zone 4 with the
// books taken, chunk 12 replaces chunk 5.
TEST_F(DashwickMechanismRoomTest, ForegroundLayersFollowTheDepthZoneUnderTheFeet) {
	std::unique_ptr<Scene4030> room = enter(DashwickRoomStory());
	const struct {
		const char *name;
		Common::Point feet;
		uint32 books;
		std::vector<uint> layers; // chunks drawn
	} cases[] = {
	    {"zone 3", {(int16)kZoneX[0], kFloorY}, 0, {4, 7}},
	    {"zone 4, books on the shelf", {(int16)kZoneX[1], kFloorY}, 0, {5, 7}},
	    {"zone 4, books taken", {(int16)kZoneX[1], kFloorY}, 2, {7, 12}},
	    {"zone 5", {(int16)kZoneX[2], kFloorY}, 0, {6, 7}},
	    {"plain floor", {900, 600}, 0, {7}},
	    {"outside the room", {1300, 700}, 0, {7}},
	};
	Graphics::ManagedSurface view(DashwickRoomScene::kViewWidth, DashwickRoomScene::kViewHeight,
	                              Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		room->story().counters[kBooks] = c.books;
		// Each case first puts the feet in zone 3 at (100, 600) and then moves them to the case's
		// point.
		room->changeFloor(1, Common::Point(100, 600));
		room->changeFloor(1, c.feet);
		view.clear(0);
		room->drawCustomForegroundComposite(view);
		std::vector<uint> drawn;
		// Each span's first pixel, at (chunk × 10, 60), shows whether that layer was drawn.
		for (uint chunk : {4u, 5u, 6u, 7u, 12u}) {
			if (view.getPixel(chunk * 10, 60) != 0)
				drawn.push_back(chunk);
		}
		EXPECT_EQ(drawn, c.layers);
	}
}

TEST_F(DashwickMechanismRoomTest, TheFirstEntryRemarksOnceAndALoadedGameKeepsTheMechanism) {
	// Enters without the visited mark, so the first remark plays once and the mark is set.
	std::unique_ptr<Scene4030> room = RoomTest::enter<Scene4030>(4030, DashwickRoomStory());
	play(*room, 400);
	EXPECT_EQ(said, std::vector<std::string>{line(0, 0)});
	EXPECT_EQ(room->story().museum[kVisited], 1);

	// A game saved with the mechanism open and item 5 taken comes back as it was.
	room->story().flags[kOpen] = true;
	room->story().museum[kOpenedOnce] = 1;
	room->story().counters[kItem5] = 2;
	DashwickSaveState state;
	state.gameType = kDashwickFullGame;
	// captureState copies the room flags and counters into the save state, as the next two checks
	// show.
	room->captureState(state);
	EXPECT_EQ(state.roomFlags[kOpen], 1);
	EXPECT_EQ(state.roomCounters[kItem5], 2);

	// The mechanism was moving when the game was loaded: the loaded room does not finish the move.
	room->execute(321, true);
	play(*room, 500);
	// The game is saved before the move. The room is rebuilt from the archive and restored 500 ms
	// into the move; it must say nothing and stay open, showing chunk 15 on frame 12 with region 6
	// on hotspot 4.
	std::unique_ptr<Scene4030> loaded(static_cast<Scene4030 *>(
	    createDashwickRoomScene(*findDashwickRoom(4030), audio, inventory, strings, kDashwickFullGame)));
	// load() runs first, then restoreState() and resume().
	ASSERT_TRUE(loaded->load(4030));
	ASSERT_TRUE(loaded->restoreState(state, now, false));
	loaded->resume();
	said.clear();
	play(*loaded, 8000);
	EXPECT_TRUE(said.empty());
	EXPECT_TRUE(loaded->story().flags[kOpen]);
	EXPECT_EQ(mechanismShown(*loaded), (std::pair<uint16, int>{0xB000, 12}));
	EXPECT_EQ(loaded->regionTable()[256 + 6], 4);
}

// Each damaged chunk must make load() return false when a fresh room is created.
TEST_F(DashwickMechanismRoomTest, DamagedChunksAreRefusedAndAFailedRebuildIsFatal) {
	const struct {
		const char *name;
		uint chunk;
		Bytes data;
	} cases[] = {
	    {"a foreground layer cut short", 12, Bytes{1, 0, 5, 0}},
	    {"a foreground span past the room", 5, DashwickShack::patch(1198, 0, 0, 5)},
	    {"the close-up patch missing", 13, Bytes()},
	    {"the close-up patch running on", 13, Bytes{1, 0, 0, 0, 0, 0, 9, 0}},
	    {"the mechanism short of its 13 frames", 14, DashwickShack::frames(12)},
	};
	// A copy of the good chunks, restored before each case so only one chunk is damaged at a time.
	const std::vector<Bytes> sound = chunks;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		chunks = sound;
		chunks[c.chunk - 4] = c.data;
		writeArchive();
		std::unique_ptr<Scene4030> room(static_cast<Scene4030 *>(
		    createDashwickRoomScene(*findDashwickRoom(4030), audio, inventory, strings, kDashwickFullGame)));
		EXPECT_FALSE(room->load(4030));
	}

	// The emptied shelf's patch damaged: once the books are gone the mechanism's move cannot rebuild the room.
	chunks = sound;
	// Chunk 8 becomes a run count of 2 with no runs. That is only read when the room is rebuilt
	// with the books gone, which the move below triggers, raising a FatalError.
	chunks[8 - 4] = Bytes{2, 0};
	writeArchive();
	std::unique_ptr<Scene4030> room = enter(DashwickRoomStory());
	room->story().counters[kBooks] = 2;
	room->story().museum[kOpenedOnce] = 1;
	try {
		room->execute(321, true);
		play(*room, 8000);
		FAIL() << "no fatal error";
	} catch (const Common::FatalError &e) {
		EXPECT_STREQ(e.what(), "Cannot update Dashwick museum room 4030");
	}
}

} // namespace
} // namespace Velmora
