// The street corner with Vivev idling (item 29, the first visit's walk-out)
// and the street with the locked gate (item 9 opens it, item 14, music 18).

#include "dashwick_streets_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using Dashwick::Scene6130;
using Dashwick::Scene6200;

// --- The corner ---------------------------------------------------------------------------

const uint kRoom6370Visited = 1, kRoom6130Left = 34, kCornerItem = 35, kCornerPatch = 36;
// Colours of the patches from chunks 4 and 5, drawn at (40, 30) and (41, 30).
const uint16 kPatch4Colour = 0x0404, kPatch5Colour = 0x0505;

class CornerTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		std::map<uint, Bytes> chunks;
		chunks[4] = pixelPatch(40, 30, kPatch4Colour);
		chunks[5] = pixelPatch(41, 30, kPatch5Colour);
		chunks[6] = emptyAnimation(106);
		writeRoom(6130, chunks, 5);
	}
	// Draws the room, reads x 40 and x 41 on the patch row and returns, in that order, each pixel
	// matching one of the two patch colours; an empty result means neither patch is drawn.
	static std::vector<uint16> marks(DashwickRoomScene &room) {
		room.draw();
		std::vector<uint16> out;
		for (int x : {40, 41}) {
			const uint32 pixel = room.screen().getPixel(x, DashwickRoomScene::kViewTop + 30);
			if (pixel == kPatch4Colour || pixel == kPatch5Colour)
				out.push_back((uint16)pixel);
		}
		return out;
	}
};

// Entering as 6130 with a fresh story says line (0, 0), sets kRoom6130Left and walks out to 6090;
// entering as 6131 is silent and the room stays.
TEST_F(CornerTest, TheFirstVisitWalksBackOutUnlessEnteredAs6131) {
	auto room = start<Scene6130>(6130);
	ASSERT_TRUE(room);
	EXPECT_EQ(play(*room, 300), std::vector<std::string>{line(0, 0)});
	EXPECT_EQ(room->story().town[kRoom6130Left], 1);
	EXPECT_EQ(room->nextRoom, 6090);
	EXPECT_EQ(room->heroPosition(), Common::Point(402, 374));

	auto side = start<Scene6130>(6131);
	ASSERT_TRUE(side);
	EXPECT_TRUE(play(*side, 100).empty());
	EXPECT_EQ(side->heroPosition(), Common::Point(401, 375));
	EXPECT_EQ(side->heroFacing(), 5);
	EXPECT_EQ(side->nextRoom, 0);
}

TEST_F(CornerTest, Item29IsLookedAtThenTaken) {
	const struct {
		uint8 stage;
		bool held;
		std::vector<std::string> said;
	} cases[] = {
	    {0, false, {line(5, 0), line(6, 0), line(6, 1)}},
	    {1, false, {line(6, 0), line(6, 1)}},
	    {1, true, {line(6, 0), line(6, 1)}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.stage << c.held);
		inventory.startChapter(4);
		auto room = start<Scene6130>(6131, town({{kCornerItem, c.stage}}));
		ASSERT_TRUE(room);
		// The item is added after the room starts and before action 308 runs.
		if (c.held)
			inventory.add(29, false);
		// The approach is 1 only at stage 0.
		EXPECT_EQ(room->customizeSceneActionApproach(4, false, 0, 1), c.stage ? 0 : 1);
		EXPECT_EQ(run(*room, 308), c.said);
		EXPECT_TRUE(inventory.contains(29));
		EXPECT_EQ(std::count(inventory.items().begin(), inventory.items().end(), 29), 1);
		EXPECT_EQ(room->story().town[kCornerItem], 2);
		EXPECT_EQ(hotspotShown(*room, 4), 0);
		EXPECT_EQ(marks(*room), std::vector<uint16>{kPatch4Colour});
	}
	// With the item at stage 1, room 6370 visited and kCornerPatch at 2, action 307 says line (5,
	// 1) and leaves the stage at 1, and patch 5 is drawn while hotspot 4 stays shown.
	auto room = start<Scene6130>(6131, town({{kCornerItem, 1}, {kRoom6370Visited, 1}, {kCornerPatch, 2}}));
	ASSERT_TRUE(room);
	EXPECT_EQ(run(*room, 307), std::vector<std::string>{line(5, 1)});
	EXPECT_EQ(room->story().town[kCornerItem], 1);
	EXPECT_EQ(run(*room, 301), std::vector<std::string>{line(1, 1)});
	EXPECT_EQ(marks(*room), std::vector<uint16>{kPatch5Colour});
	EXPECT_EQ(hotspotShown(*room, 4), 4);
}

// --- The gate -----------------------------------------------------------------------------

const uint kGateStreetSeen = 9, kSushiChoice10Taken = 10, kItem14Taken = 11, kGateOpen = 12;

class GateTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		std::map<uint, Bytes> chunks;
		chunks[4] = pixelPatch(40, 30, kPatch4Colour);
		chunks[6] = emptyAnimation(26);
		chunks[7] = emptyAnimation(47);
		writeRoom(6200, chunks, 7);
	}
	// Starts room 6200 with kGateStreetSeen set plus the given byte overrides, so the first-visit
	// remarks are not played.
	std::unique_ptr<Scene6200> seen(std::initializer_list<std::pair<uint, uint8>> bytes = {}) {
		DashwickRoomStory story;
		story.town[kGateStreetSeen] = 1;
		for (const auto &b : bytes)
			story.town[b.first] = b.second;
		return start<Scene6200>(6200, story);
	}
};

TEST_F(GateTest, Item9OpensTheGateWhichThenLeadsToTheYard) {
	auto room = seen();
	ASSERT_TRUE(room);
	inventory.add(9, false);
	inventory.select(9);
	// While the gate is closed, exit 2 can't be skipped, its cursor is 0 and it has no caption.
	EXPECT_FALSE(room->canSkipExit(2));
	EXPECT_EQ(room->actionCursor(2), 0);
	EXPECT_EQ(room->actionCaptionVariant(2, false, 0), nullptr);
	EXPECT_EQ(run(*room, 304), std::vector<std::string>{line(3, 0)});
	// Action 314 uses item 9, given 300 frames for the opening: it sets kGateOpen, removes item 9
	// and leaves nothing held.
	EXPECT_EQ(run(*room, 314, 300), (std::vector<std::string>{line(12, 0), line(12, 1)}));
	EXPECT_EQ(room->story().town[kGateOpen], 1);
	EXPECT_FALSE(inventory.contains(9));
	EXPECT_EQ(inventory.heldItem(), 0);
	EXPECT_TRUE(room->canSkipExit(2));
	EXPECT_EQ(room->actionCursor(2), 5);
	// With the gate open, only the variant for false has the caption "open"; the true variant
	// stays null.
	EXPECT_STREQ(room->actionCaptionVariant(2, false, 0), "open");
	EXPECT_EQ(room->actionCaptionVariant(2, true, 0), nullptr);

	// Action 304 now walks the hero to (258, 445) and leads to 6210.
	run(*room, 304);
	EXPECT_EQ(room->heroPosition(), Common::Point(258, 445));
	EXPECT_EQ(room->nextRoom, 6210);
}

TEST_F(GateTest, TheOpenGateIsPassedAtOnceBySkipOrItem9) {
	for (bool skip : {true, false}) {
		SCOPED_TRACE(skip);
		auto room = seen({{kGateOpen, 1}});
		ASSERT_TRUE(room);
		play(*room, 5);
		const Common::Point before = room->heroPosition();
		if (skip)
			room->skipExit(2);
		else
			room->execute(314, true);
		// Skipping needs only 2 frames and leaves the hero where he stood; using item 9 walks him
		// to the same point as the exit, over 300 frames.
		play(*room, skip ? 2 : 300);
		EXPECT_EQ(room->nextRoom, 6210);
		EXPECT_EQ(room->heroPosition(), skip ? before : Common::Point(258, 445));
	}
}

// Both tables have 47 steps; the gate table is still 0 at index 21, reaches 1 at 22 and ends at
// 25, while the overlay is 0 at index 1 and ends at 45.
TEST(DashwickGate, TheGateAndItsOverlayRunThe47Steps) {
	const Common::Array<uint8> gate = Scene6200::gateFrames(false), overlay = Scene6200::gateFrames(true);
	ASSERT_EQ(gate.size(), 47u);
	ASSERT_EQ(overlay.size(), 47u);
	EXPECT_EQ(gate[21], 0);
	EXPECT_EQ(gate[22], 1);
	EXPECT_EQ(gate[46], 25);
	EXPECT_EQ(overlay[1], 0);
	EXPECT_EQ(overlay[46], 45);
}

TEST_F(GateTest, EntriesRemarksAndItem14) {
	auto first = start<Scene6200>(6200);
	ASSERT_TRUE(first);
	// The first entry says two remarks within 400 frames and sets kGateStreetSeen; entering as
	// 6201 is silent and ends at (211, 506) facing 5.
	EXPECT_EQ(play(*first, 400), (std::vector<std::string>{line(0, 0), line(0, 1)}));
	EXPECT_EQ(first->heroPosition(), Common::Point(285, 501));
	EXPECT_EQ(first->story().town[kGateStreetSeen], 1);

	auto back = start<Scene6200>(6201);
	ASSERT_TRUE(back);
	EXPECT_TRUE(play(*back, 200).empty());
	EXPECT_EQ(back->heroPosition(), Common::Point(211, 506));
	EXPECT_EQ(back->heroFacing(), 5);

	const struct {
		uint8 choice10, open, variant;
	} looks[] = {{0, 0, 2}, {0, 1, 2}, {1, 0, 1}, {1, 1, 0}};
	for (const auto &l : looks) {
		auto room = seen({{kSushiChoice10Taken, l.choice10}, {kGateOpen, l.open}});
		ASSERT_TRUE(room);
		EXPECT_EQ(run(*room, 303, 20), std::vector<std::string>{line(2, l.variant)});
	}

	auto room = seen();
	ASSERT_TRUE(room);
	// Action 307 takes item 14, sets kItem14Taken and hides hotspot 4, and patch 4 is then drawn.
	EXPECT_EQ(run(*room, 307), (std::vector<std::string>{line(5, 0), line(5, 1)}));
	EXPECT_TRUE(inventory.contains(14));
	EXPECT_EQ(room->story().town[kItem14Taken], 1);
	EXPECT_EQ(hotspotShown(*room, 4), 0);
	// The camera is set to 0 before drawing, so the pixel at x 40 is read with a known scroll.
	room->setCameraX(0);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(40, DashwickRoomScene::kViewTop + 30), kPatch4Colour);
	// After the item is taken, only hotspot 1's region entry stays 1; hotspots 2 to 7 read 0.
	for (byte h = 1; h <= 7; ++h)
		EXPECT_EQ(room->regionTable()[hotspotRegion(h)], h == 1 ? 1 : 0) << (int)h;
	// Exit action 302 leads to 6223.
	run(*room, 302, 5);
	EXPECT_EQ(room->nextRoom, 6223);
}

} // namespace
} // namespace Velmora
