// The street before the saloon doors: the doors by the hero's side, the
// doorway scene on the first passage, item 10 and the remark sequence.

#include "dashwick_streets_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using Dashwick::Scene6180;

// Indices into the story's town bytes that Scene6180 reads and writes; kSaloonItem goes from 1 to
// 2 once item 10 is taken, as the entry test checks.
const uint kSaloonStreetSeen = 40, kSaloonEntered = 41, kToolStage = 62, kSaloonItem = 63, kSaloonRemark = 64;
// Distinct colours so the drawing test can tell which of the patches in chunks 10 and 11 reached
// the screen.
const uint16 kPatch10Colour = 0x1010, kPatch11Colour = 0x1111;

class SaloonStreetTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		std::map<uint, Bytes> chunks;
		chunks[4] = chunks[5] = Bytes{0, 0};
		chunks[6] = pixelPatch(900, 100, 0x0606);
		chunks[7] = pixelPatch(901, 100, 0x0707);
		chunks[8] = emptyAnimation(71);
		chunks[9] = emptyAnimation(42);
		chunks[10] = pixelPatch(40, 30, kPatch10Colour);
		chunks[11] = pixelPatch(41, 30, kPatch11Colour);
		// Written in SetUp, so every scene started by this fixture loads these chunks.
		writeRoom(6180, chunks, 5);
	}
	// Marks the street as already seen, which keeps the first-visit remark out of the other tests;
	// the pairs in bytes then override town entries before the scene starts at entry.
	std::unique_ptr<Scene6180> seen(uint16 entry, std::initializer_list<std::pair<uint, uint8>> bytes = {}) {
		DashwickRoomStory story;
		story.town[kSaloonStreetSeen] = 1;
		for (const auto &b : bytes)
			story.town[b.first] = b.second;
		return start<Scene6180>(entry, story);
	}
};

TEST_F(SaloonStreetTest, TheFirstPassagePlaysTheDoorwayScene) {
	auto room = seen(6180);
	ASSERT_TRUE(room);
	EXPECT_FALSE(room->canSkipExit(2));
	EXPECT_EQ(hotspotShown(*room, 4), 0);
	room->execute(304, true);
	std::vector<std::string> said;
	std::vector<uint16> animations;
	// At most 600 single-frame steps, stopping once the scene names a next room; an animation
	// action is recorded only when it differs from the last one kept, so the list gives the order
	// of changes.
	for (int i = 0; i < 600 && !room->nextRoom; ++i) {
		if (room->animationAction() && (animations.empty() || animations.back() != room->animationAction()))
			animations.push_back(room->animationAction());
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
	}
	EXPECT_EQ(said, std::vector<std::string>{line(3, 0)});
	EXPECT_EQ(animations, (std::vector<uint16>{400, 401, 402, 403}));
	EXPECT_EQ(room->story().town[kSaloonEntered], 1);
	EXPECT_EQ(room->nextRoom, 6240);
	EXPECT_EQ(room->heroPosition(), Common::Point(1023, 519));
	// The first passage also makes exit 2 skippable and shows hotspot 4, neither of which held
	// before it.
	EXPECT_TRUE(room->canSkipExit(2));
	EXPECT_EQ(hotspotShown(*room, 4), 4);
}

TEST_F(SaloonStreetTest, LaterPassagesWalkThroughOrSkip) {
	for (bool skip : {false, true}) {
		SCOPED_TRACE(skip);
		auto room = seen(6180, {{kSaloonEntered, 1}});
		ASSERT_TRUE(room);
		if (skip)
			room->skipExit(2);
		else
			room->execute(304, true);
		// With the saloon already entered, the doorway animation 400 is not playing once the walk
		// starts.
		EXPECT_EQ(room->animationAction() == 400, false);
		play(*room, skip ? 2 : 400);
		EXPECT_EQ(room->nextRoom, 6240);
		// Skipping places the hero at (319, 549) within two frames, while walking ends where the
		// first passage ends.
		EXPECT_EQ(room->heroPosition(), skip ? Common::Point(319, 549) : Common::Point(1023, 519));
	}
}

TEST_F(SaloonStreetTest, TheDoorsRestBySideAndSwingAsTheHeroPasses) {
	auto inside = seen(6181);
	ASSERT_TRUE(inside);
	// Started from entry 6181 the doors already rest at frame 7; from 6180 they rest at frame 0.
	EXPECT_EQ(inside->doors().frame(), 7);
	auto outside = seen(6180);
	ASSERT_TRUE(outside);
	play(*outside, 5);
	EXPECT_EQ(outside->doors().frame(), 0);
	// Back from the wide street the hero walks out: the doors swing through to rest at 0.
	play(*inside, 600);
	EXPECT_LE(inside->heroPosition().x, Scene6180::kInsideX);
	EXPECT_EQ(inside->doors().frame(), 0);
}

TEST_F(SaloonStreetTest, TheEntryFromTheWideStreetByTheStory) {
	const struct {
		const char *name;
		uint8 item, tool, remark;
		std::vector<std::string> said;
		Common::Point at;
	} cases[] = {
	    {"item 10 lies here", 1, 1, 0, {line(0, 3), line(0, 4)}, {434, 433}},
	    {"the remark is due", 0, 1, 0, {line(0, 1), line(0, 2)}, {405, 427}},
	    {"the remark was made", 0, 1, 1, {}, {586, 534}},
	    {"no tool yet", 0, 0, 0, {}, {586, 534}},
	};
	// Item 1 makes the hero speak two lines, take item 10 and move the byte to 2; otherwise the
	// remark plays only when the tool stage is 1 and it was not yet made, and its byte then
	// becomes 1. In the second case tool 1 and item 0 give 1 in the last check; in the first case
	// item 1 gives 0.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		inventory.startChapter(4);
		auto room = seen(6181, {{kSaloonItem, c.item}, {kToolStage, c.tool}, {kSaloonRemark, c.remark}});
		ASSERT_TRUE(room);
		EXPECT_EQ(play(*room, 900), c.said);
		EXPECT_EQ(room->heroPosition(), c.at);
		EXPECT_EQ(inventory.contains(10), c.item == 1);
		EXPECT_EQ(room->story().town[kSaloonItem], c.item ? 2 : 0);
		EXPECT_EQ(room->story().town[kSaloonRemark], c.remark || (c.tool == 1 && c.item != 1));
	}
}

TEST_F(SaloonStreetTest, Item10sPatchesCaptionsAndTheFirstRemark) {
	const struct {
		uint8 item;
		uint16 colour;
	} patches[] = {{0, 0}, {1, kPatch10Colour}, {2, kPatch11Colour}};
	for (const auto &p : patches) {
		auto room = seen(6180, {{kSaloonItem, p.item}});
		ASSERT_TRUE(room);
		room->draw();
		for (int x : {40, 41}) {
			const uint32 pixel = room->screen().getPixel(x, DashwickRoomScene::kViewTop + 30);
			// A patch colour may appear only when it is the expected one: with item 0 neither may
			// show, with 1 only patch 10, with 2 only patch 11.
			EXPECT_EQ(pixel == kPatch10Colour || pixel == kPatch11Colour, p.colour && pixel == p.colour) << x;
		}
	}
	const char *captions[] = {nullptr, "wrench", "pot"};
	for (uint8 tool = 0; tool <= 2; ++tool) {
		auto room = seen(6180, {{kToolStage, tool}});
		ASSERT_TRUE(room);
		// The tool stage picks the caption for action 3; a true second argument or a third
		// argument of 12 gives none.
		const char *caption = room->actionCaptionVariant(3, false, 0);
		EXPECT_EQ(caption ? std::string(caption) : "", captions[tool] ? captions[tool] : "");
		EXPECT_EQ(room->actionCaptionVariant(3, true, 0), nullptr);
		EXPECT_EQ(room->actionCaptionVariant(3, false, 12), nullptr);
		EXPECT_EQ(run(*room, 305, 20), std::vector<std::string>{line(4, tool)});
	}
	// Started without seen(), so the first-visit line plays and sets the seen byte.
	auto first = start<Scene6180>(6180);
	ASSERT_TRUE(first);
	EXPECT_EQ(play(*first, 50), std::vector<std::string>{line(0, 0)});
	EXPECT_EQ(first->story().town[kSaloonStreetSeen], 1);
}

TEST_F(SaloonStreetTest, WalkTargetsAndTheDoorwayRemark) {
	auto room = seen(6180);
	ASSERT_TRUE(room);
	const struct {
		Common::Point target, to;
		bool kept;
	} cases[] = {{hotspotPoint(3), hotspotPoint(3), true}, {{900, 300}, {679, 300}, false}, {{100, 300}, {202, 300}, false}};
	for (const auto &c : cases) {
		Common::Point p = c.target;
		EXPECT_EQ(room->adjustCustomWalkTargetToFloorMask(p), c.kept);
		EXPECT_EQ(p, c.to);
	}
	EXPECT_TRUE(run(*room, 308, 300).empty());
	EXPECT_EQ(room->heroPosition(), Common::Point(780, 527));
	// After the silent walk to (780, 527), the same action run again speaks line(7, 0).
	EXPECT_EQ(run(*room, 308, 20), std::vector<std::string>{line(7, 0)});
}

} // namespace
} // namespace Velmora
