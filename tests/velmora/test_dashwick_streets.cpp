// The town streets of the second game's fourth chapter: the wide street with
// the watering can and the yard below the boiler house.

#include "dashwick_streets_fixture.h"

#include "common/textconsole.h"

#include <algorithm>

namespace Velmora {
namespace {

using namespace DashwickStreets;
using Dashwick::Scene6240;
using Dashwick::Scene6260;

// --- The wide street ----------------------------------------------------------------------

const uint16 kItem21Colour = 0x0909, kCanColour = 0x1616;
// Chunks 6 to 8 each draw one pixel in their own colour on rows 500, 501 and 502, so each parallax
// layer can be found on its own.
const uint16 kParallaxColours[3] = {0x0606, 0x0707, 0x0808};

// Builds room 6240 with the can patch in the data file and the item 21 patch as chunk 9, one pixel
// apart at x 60 and 61 on row 30, so marks can tell which are drawn.
class WideStreetTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		// The can patch is written through writeDat, separate from the room chunks; later tests
		// delete or corrupt that file to see how the room reacts.
		writeDat({{Scene6240::kCanPatchMember, pixelPatch(61, 30, kCanColour)}}, kNames);
		std::map<uint, Bytes> chunks;
		chunks[4] = emptyAnimation(36);
		chunks[5] = emptyAnimation(19);
		for (uint i = 0; i < 3; ++i)
			chunks[6 + i] = pixelPatch(0, (uint16)(500 + i), kParallaxColours[i]);
		chunks[9] = pixelPatch(60, 30, kItem21Colour);
		writeRoom(6240, chunks);
	}
	/** Which of the item 21 and can patches the drawn street shows. */
	static std::vector<uint16> marks(DashwickRoomScene &room) {
		// Camera 0 leaves both patch pixels at their own x, and x is scanned from 60 to 61, so
		// item 21's colour always comes before the can's.
		room.setCameraX(0);
		room.draw();
		std::vector<uint16> out;
		for (int x : {60, 61}) {
			const uint32 pixel = room.screen().getPixel(x, DashwickRoomScene::kViewTop + 30);
			if (pixel == kItem21Colour || pixel == kCanColour)
				out.push_back((uint16)pixel);
		}
		return out;
	}
	const std::vector<std::pair<std::string, std::string>> kNames = {{"hotspot.6240.5", "Door"},
	                                                                  {"hotspot.6240.7", "Bench"},
	                                                                  {"hotspot.6240.9", "Bench seen"},
	                                                                  {"hotspot.6240.10", "Door searched"}};
	// Indexes into the story's town array, except kItem27Wanted, which is a flag the neighbour
	// checks before handing over item 27.
	static const uint kWideStreetSeen = 42, kItem21Taken = 43, kNeighbourStage = 44, kItem27Taken = 45,
	                  kHotspot7Seen = 47, kCanTaken = 95, kItem27Wanted = 18;
};

// Each taken flag draws its own patch and hides its own hotspot: item 21 hides hotspot 3 and the
// can hides hotspot 4, while an untaken one shows its number.
TEST_F(WideStreetTest, TakenItemsPatchTheStreetAndClearTheirHotspots) {
	const struct {
		uint8 item21, can;
		std::vector<uint16> marks;
		uint8 hotspot3, hotspot4;
	} cases[] = {
	    {0, 0, {}, 3, 4},
	    {1, 0, {kItem21Colour}, 0, 4},
	    {0, 1, {kCanColour}, 3, 0},
	    {1, 1, {kItem21Colour, kCanColour}, 0, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.item21 << "/" << (int)c.can);
		auto room = start<Scene6240>(6241, town({{kItem21Taken, c.item21}, {kCanTaken, c.can}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(marks(*room), c.marks);
		EXPECT_EQ(hotspotShown(*room, 3), c.hotspot3);
		EXPECT_EQ(hotspotShown(*room, 4), c.hotspot4);
		// Walk zones 6 to 8 are closed whatever the story.
		for (byte h = 5; h <= 9; ++h)
			EXPECT_EQ(room->regionTable()[hotspotRegion(h)], h >= 6 && h <= 8 ? 0 : h) << (int)h;
	}
}

TEST_F(WideStreetTest, TheCanIsTakenOnlyWithTheRestoredContent) {
	for (bool restored : {false, true}) {
		SCOPED_TRACE(restored);
		// Each pass starts the chapter 4 inventory again so the contains check reflects only this
		// pass.
		inventory.startChapter(4);
		auto room = start<Scene6240>(6241, DashwickRoomStory(), restored);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->customizeSceneActionApproach(4, true, 0, 0), restored ? 1 : 0);
		EXPECT_EQ(room->customizeSceneActionApproach(4, false, 0, 0), 0);
		EXPECT_EQ(run(*room, 308), std::vector<std::string>{restored ? line(4, 0) : line(6, 0)});
		EXPECT_EQ(inventory.contains(16), restored);
		EXPECT_EQ(room->story().town[kCanTaken], restored ? 1 : 0);
		EXPECT_EQ(marks(*room), restored ? std::vector<uint16>{kCanColour} : std::vector<uint16>{});
		EXPECT_EQ(hotspotShown(*room, 4), restored ? 0 : 4);
		if (restored) {
			// Once the can is taken, a second 308 does nothing and says nothing.
			EXPECT_TRUE(run(*room, 308).empty());
		}
	}
}

// The patch is read when the room starts: after the data file is deleted this room can still
// remove the can, but a new room cannot start.
TEST_F(WideStreetTest, TheCanPatchIsReadOnceAndKept) {
	auto room = start<Scene6240>(6241, town({{kCanTaken, 1}}));
	ASSERT_TRUE(room);
	folder.remove("velmora.dat");
	EXPECT_TRUE(room->removeWateringCan());
	// Another room has to read it afresh, and cannot.
	EXPECT_FALSE(start<Scene6240>(6241, town({{kCanTaken, 1}})));
}

// Every bad patch still lets the room start and removeWateringCan succeed while nothing is taken;
// taking the can with action 408 then throws, after which removal fails and the same story cannot
// start again.
TEST_F(WideStreetTest, ABadCanPatchKeepsTheCanAndStopsTheRebuild) {
	// overlong is one byte longer than a good patch; dropping two bytes from it leaves one byte
	// less than a good patch, cutting the last run short.
	Bytes overlong = pixelPatch(61, 30, kCanColour);
	overlong.push_back(0);
	const struct {
		const char *name;
		bool member;
		Bytes bytes;
	} cases[] = {
	    {"missing", false, {}},
	    {"one byte", true, {0}},
	    {"over 64 KiB", true, Bytes(65537, 0)},
	    {"a byte after the runs", true, overlong},
	    {"a run cut short", true, Bytes(overlong.begin(), overlong.end() - 2)},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<std::pair<std::string, Bytes>> members;
		if (c.member)
			members.push_back({Scene6240::kCanPatchMember, c.bytes});
		writeDat(members, kNames);
		auto room = start<Scene6240>(6241, DashwickRoomStory(), true);
		ASSERT_TRUE(room);
		EXPECT_TRUE(room->removeWateringCan()); // nothing to paint before the can is taken
		std::string failure;
		// An empty failure string afterwards means run did not throw.
		try {
			run(*room, 408);
		} catch (const Common::FatalError &e) {
			failure = e.what();
		}
		EXPECT_EQ(failure, "Cannot update Dashwick room 6240");
		EXPECT_FALSE(room->removeWateringCan());
		EXPECT_FALSE(start<Scene6240>(6241, room->story(), true));
	}
	// With no data file at all, the room still starts, but marking the can as taken afterwards
	// makes removal fail.
	folder.remove("velmora.dat");
	auto room = start<Scene6240>(6241);
	ASSERT_TRUE(room);
	room->story().town[kCanTaken] = 1;
	EXPECT_FALSE(room->removeWateringCan());
}

TEST_F(WideStreetTest, TheEntryByTheStairsOrTheStreet) {
	auto stairs = start<Scene6240>(6241);
	ASSERT_TRUE(stairs);
	EXPECT_TRUE(play(*stairs).empty());
	EXPECT_EQ(stairs->heroPosition(), Common::Point(783, 408));
	EXPECT_EQ(stairs->heroFacing(), 3);
	EXPECT_EQ(stairs->story().town[kWideStreetSeen], 0);

	auto first = start<Scene6240>(6240);
	ASSERT_TRUE(first);
	EXPECT_EQ(play(*first), std::vector<std::string>{line(0, 0)});
	EXPECT_EQ(first->story().town[kWideStreetSeen], 1);
	auto again = start<Scene6240>(6240, first->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(play(*again).empty());
}

TEST_F(WideStreetTest, TheNeighbourGivesItem22ThenItem27WhenWanted) {
	const struct {
		const char *name;
		uint16 action;
		uint8 stage, wanted, taken;
		std::vector<std::string> said;
		std::vector<uint8> items;
		uint8 stageAfter;
	} cases[] = {
	    {"first look", 309, 0, 0, 0, {line(7, 0), line(7, 1), line(7, 2)}, {}, 1},
	    {"a later look", 309, 2, 0, 0, {line(7, 3)}, {}, 2},
	    {"first use", 310, 0, 0, 0, {line(7, 0), line(7, 1), line(7, 2), line(8, 0), line(8, 1)}, {22}, 2},
	    {"first use, 27 wanted", 310, 0, 1, 0,
	     {line(7, 0), line(7, 1), line(7, 2), line(8, 0), line(8, 1), line(8, 2), line(8, 3)}, {22, 27}, 2},
	    {"after the talk", 310, 1, 0, 0, {line(8, 0), line(8, 1)}, {22}, 2},
	    {"27 wanted later", 310, 2, 1, 0, {line(8, 2), line(8, 3)}, {27}, 2},
	    {"27 given", 310, 2, 1, 1, {line(8, 4)}, {}, 2},
	    {"27 never wanted", 310, 2, 0, 0, {line(8, 4)}, {}, 2},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		inventory.startChapter(4);
		auto room = start<Scene6240>(
		    6241, town({{kNeighbourStage, c.stage}, {kItem27Wanted, c.wanted}, {kItem27Taken, c.taken}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(run(*room, c.action, 600), c.said);
		for (uint8 item : {22, 27})
			EXPECT_EQ(inventory.contains(item), std::count(c.items.begin(), c.items.end(), item) != 0) << (int)item;
		EXPECT_EQ(room->story().town[kNeighbourStage], c.stageAfter);
		// kItem27Taken ends at 1 if it was set before or item 27 was handed over in this run.
		EXPECT_EQ(room->story().town[kItem27Taken], c.taken || (!c.items.empty() && c.items.back() == 27));
	}
}

// Stage 1 makes hotspot 5 approach return -1 unless 16 is passed as the third argument, and gives
// it the "searched" caption and the hotspot.6240.10 name; hotspot 7 is renamed from its .9 entry
// once kHotspot7Seen is set.
TEST_F(WideStreetTest, TheNeighbourAndHotspot7RenameTheirHotspots) {
	auto room = start<Scene6240>(6241);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->customizeSceneActionApproach(5, true, 0, 0), 0);
	EXPECT_EQ(room->actionCaptionVariant(5, false, 0), nullptr);
	EXPECT_EQ(room->hotspotName(5).encode(), "Door");
	EXPECT_EQ(room->hotspotName(7).encode(), "Bench");
	room->story().town[kNeighbourStage] = 1;
	EXPECT_EQ(room->customizeSceneActionApproach(5, true, 0, 0), -1);
	EXPECT_EQ(room->customizeSceneActionApproach(5, true, 16, 0), 0);
	EXPECT_STREQ(room->actionCaptionVariant(5, false, 0), "searched");
	EXPECT_EQ(room->actionCaptionVariant(5, true, 0), nullptr);
	EXPECT_EQ(room->hotspotName(5).encode(), "Door searched");

	EXPECT_EQ(run(*room, 314).size(), 2u); // the first use looks first
	EXPECT_EQ(room->story().town[kHotspot7Seen], 1);
	EXPECT_EQ(room->hotspotName(7).encode(), "Bench seen");
	EXPECT_EQ(run(*room, 313), std::vector<std::string>{line(11, 1)});
}

// The layers move faster than the camera: over each 300 of camera, chunk 6 moves 400 (820, 420,
// 20), chunk 7 moves 375 (800, 425, 50) and chunk 8 moves 400 (440, 40, then off screen, marked -1
// and not checked).
TEST_F(WideStreetTest, TheParallaxLayersOutrunTheCamera) {
	auto room = start<Scene6240>(6241);
	ASSERT_TRUE(room);
	const struct {
		int camera;
		int x[3]; // chunks 6, 7, 8
	} cases[] = {{0, {820, 800, 440}}, {300, {420, 425, 40}}, {600, {20, 50, -1}}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.camera);
		room->setCameraX(c.camera);
		room->draw();
		for (uint i = 0; i < 3; ++i) {
			if (c.x[i] >= 0) {
				EXPECT_EQ(room->screen().getPixel(c.x[i], DashwickRoomScene::kViewTop + 500 + i), kParallaxColours[i]);
			}
		}
	}
	// A walk target at x 1700 is pulled back to 1510, though the call reports false.
	Common::Point far(1700, 400);
	EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(far));
	EXPECT_EQ(far.x, 1510);
}

// Action 304 starts the climb animation and reaches room 6300 within 120 frames; once the room is
// idle, skipExit(2) clears the animation action instead and reaches 6300 within two frames.
TEST_F(WideStreetTest, TheStairsClimbOrTheSkipLeadsUp) {
	auto room = start<Scene6240>(6241);
	ASSERT_TRUE(room);
	room->execute(304, true);
	EXPECT_EQ(room->animationAction(), 304);
	play(*room, 120);
	EXPECT_EQ(room->nextRoom, 6300);
	auto skipped = start<Scene6240>(6241);
	ASSERT_TRUE(skipped);
	play(*skipped, 20);
	ASSERT_FALSE(skipped->busy());
	skipped->skipExit(2);
	EXPECT_EQ(skipped->animationAction(), 0);
	play(*skipped, 2);
	EXPECT_EQ(skipped->nextRoom, 6300);
}

// --- The yard below the boiler house -------------------------------------------------------

const uint16 kPatch7Colour = 0x0707, kPatch8Colour = 0x0808;

// Builds room 6260 with two one-pixel patches on row 30, chunk 7 at x 70 and chunk 8 at x 71, so
// mark can tell which one is drawn; chunk 6 is two zero bytes.
class YardTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		std::map<uint, Bytes> chunks;
		chunks[4] = emptyAnimation(131);
		chunks[5] = emptyAnimation(88);
		chunks[6] = Bytes{0, 0};
		chunks[7] = pixelPatch(70, 30, kPatch7Colour);
		chunks[8] = pixelPatch(71, 30, kPatch8Colour);
		chunks[9] = emptyAnimation(45);
		chunks[10] = emptyAnimation(43);
		writeRoom(6260, chunks);
	}
	// Returns the first patch colour found, or 0 when neither patch is drawn.
	static uint16 mark(DashwickRoomScene &room) {
		room.draw();
		for (int x : {70, 71}) {
			const uint32 pixel = room.screen().getPixel(x, DashwickRoomScene::kViewTop + 30);
			if (pixel == kPatch7Colour || pixel == kPatch8Colour)
				return (uint16)pixel;
		}
		return 0;
	}
	// The first four index the story's town array; kFilled and kItem24 index the inventory's
	// townStates instead.
	static const uint kYardSeen = 21, kStage = 22, kUses = 23, kBoilerRemarked = 24;
	static const uint kFilled = 2, kItem24 = 3;
};

// Stages 1 and 2 draw chunk 8 and show hotspot 5, stages 0 and 3 draw chunk 7 and hide it; only
// stage 2 turns the look approach to 0, and hotspot 2's region stays closed.
TEST_F(YardTest, TheItemStageChoosesThePatchAndHotspot5) {
	const struct {
		uint8 stage;
		uint16 mark;
		uint8 hotspot5;
		int8 lookApproach;
	} cases[] = {{0, kPatch7Colour, 0, 1}, {1, kPatch8Colour, 5, 1}, {2, kPatch8Colour, 5, 0}, {3, kPatch7Colour, 0, 1}};
	for (const auto &c : cases) {
		SCOPED_TRACE((int)c.stage);
		auto room = start<Scene6260>(6260, town({{kYardSeen, 1}, {kStage, c.stage}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(mark(*room), c.mark);
		EXPECT_EQ(hotspotShown(*room, 5), c.hotspot5);
		EXPECT_EQ(room->regionTable()[hotspotRegion(2)], 0);
		EXPECT_EQ(room->customizeSceneActionApproach(5, false, 0, 1), c.lookApproach);
		EXPECT_EQ(room->customizeSceneActionApproach(5, true, 0, 1), 1);
	}
}

TEST_F(YardTest, EachEntryPlacesTheHeroAndOnlyWalkingInRemarks) {
	const struct {
		uint16 entry;
		uint8 seen;
		std::vector<std::string> said;
		Common::Point at;
		uint16 nextRoom;
	} cases[] = {
	    {6260, 0, {line(0, 0), line(0, 1)}, Common::Point(222, 435), 0},
	    {6265, 0, {line(0, 0), line(0, 1)}, Common::Point(524, 475), 0},
	    {6260, 1, {}, Common::Point(123, 469), 0},
	    {6265, 1, {}, Common::Point(825, 458), 0},
	    {6261, 0, {}, Common::Point(363, 395), 0},
	    {6262, 0, {}, Common::Point(123, 469), 6264},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.entry << "/" << (int)c.seen);
		auto room = start<Scene6260>(c.entry, town({{kYardSeen, c.seen}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(play(*room, 400), c.said);
		EXPECT_EQ(room->nextRoom, c.nextRoom);
		if (!c.nextRoom) {
			EXPECT_EQ(room->heroPosition(), c.at);
		}
		EXPECT_EQ(room->story().town[kYardSeen], c.seen || !c.said.empty());
		EXPECT_EQ(room->story().town[kStage], c.entry == 6262 ? 1 : 0);
	}
}

// At stage 1 action 310 looks, then takes item 9 and sets stage 3, which puts chunk 7 back and
// hides hotspot 5.
TEST_F(YardTest, Item9IsLookedAtThenTaken) {
	auto room = start<Scene6260>(6260, town({{kYardSeen, 1}, {kStage, 1}}));
	ASSERT_TRUE(room);
	EXPECT_EQ(run(*room, 310), (std::vector<std::string>{line(8, 0), line(9, 0)}));
	EXPECT_TRUE(inventory.contains(9));
	EXPECT_EQ(room->story().town[kStage], 3);
	EXPECT_EQ(mark(*room), kPatch7Colour);
	EXPECT_EQ(hotspotShown(*room, 5), 0);
}

TEST_F(YardTest, Item23EmptiesFiveTimesAtMost) {
	const struct {
		uint8 filled, uses;
		std::string said;
		uint8 usesAfter;
	} cases[] = {{0, 0, line(12, 0), 0}, {1, 0, line(12, 2), 1}, {1, 3, line(12, 3), 4}, {1, 5, line(12, 1), 5}};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.filled << "/" << (int)c.uses);
		auto room = start<Scene6260>(6260, town({{kYardSeen, 1}, {kUses, c.uses}}));
		ASSERT_TRUE(room);
		inventory.townStates[kFilled] = c.filled; // a chapter's first room starts the inventory afresh
		EXPECT_EQ(run(*room, 313, 600), std::vector<std::string>{c.said});
		EXPECT_EQ(room->story().town[kUses], c.usesAfter);
		// The filled state is cleared only when a use was counted.
		EXPECT_EQ(inventory.townStates[kFilled], c.usesAfter != c.uses ? 0 : c.filled);
	}
	EXPECT_EQ(Scene6260::drainFrames().size(), 114u);
}

TEST_F(YardTest, Item24AndTheClimbRemark) {
	const struct {
		uint8 stage, uses;
		std::vector<std::string> said;
	} cases[] = {{0, 0, {line(13, 0)}}, {2, 0, {line(13, 1)}}, {1, 0, {line(13, 2), line(13, 3)}},
	             {1, 2, {line(13, 2), line(13, 4)}}};
	for (const auto &c : cases) {
		auto room = start<Scene6260>(6260, town({{kYardSeen, 1}, {kUses, c.uses}}));
		ASSERT_TRUE(room);
		inventory.townStates[kItem24] = c.stage;
		EXPECT_EQ(run(*room, 314), c.said);
	}
	for (uint8 remarked : {0, 1}) {
		auto room = start<Scene6260>(6260, town({{kYardSeen, 1}, {kBoilerRemarked, remarked}}));
		ASSERT_TRUE(room);
		EXPECT_EQ(room->canSkipExit(2), remarked != 0);
		EXPECT_EQ(run(*room, 304, 600), remarked ? std::vector<std::string>{} : std::vector<std::string>{line(3, 0)});
		EXPECT_EQ(room->nextRoom, 6263);
	}
}

} // namespace
} // namespace Velmora
