// The last chapter's town map on a small built archive and stage: its looks
// by story, and where each place leads.

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick_room_test.h"

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;
using Dashwick::Scene8350;

// Fixture for room 8350 on the chapter 6 stage: two picture patches and a room archive whose place
// layout the tests below read back.
class DashwickRoom8350Test : public DashwickRoomTest {
protected:
	void SetUp() override {
		setUpRooms(6, {});
		writeRoom(8350, {{3, pixelPatch(20, 21, 0x3333)}, {4, pixelPatch(40, 41, 0x4444)}},
		          {{3, 0}, {4, 0}, {5, 0}, {5, 1}}, 5);
	}

	// Each pair sets one finale byte of a fresh story; the scene is started from that story alone.
	std::unique_ptr<Scene8350> enter(std::initializer_list<std::pair<uint, uint8>> bytes) {
		return start<Scene8350>(8350, storyWith(bytes));
	}

	// Draws before reading, so the pixel reflects the current story; y is relative to the view,
	// hence the kViewTop offset.
	uint32 pixel(Scene8350 &room, int x, int y) {
		room.draw();
		return room.screen().getPixel(x, DashwickRoomScene::kViewTop + y);
	}
};

TEST_F(DashwickRoom8350Test, TheMapShowsItsPatchesAndTheFifthPlaceByStory) {
	const struct {
		uint8 visited;
		uint8 hint;
		bool patch3;
		bool patch4;
		uint8 spot5;
	} cases[] = {{0, 0, true, false, 0}, {1, 0, false, false, 0}, {0, 1, true, true, 5}, {1, 2, false, true, 5}};
	for (const auto &c : cases) {
		// Encodes both inputs as one number, e.g. visited 1 and hint 2 trace as 12.
		SCOPED_TRACE(c.visited * 10 + c.hint);
		auto room = enter({{kRoom8290Visited, c.visited}, {kSaturnHint, c.hint}});
		ASSERT_TRUE(room);
		EXPECT_EQ(pixel(*room, 20, 21), c.patch3 ? 0x3333u : DashwickFixtures::roomPixel(20, 21));
		EXPECT_EQ(pixel(*room, 40, 41), c.patch4 ? 0x4444u : DashwickFixtures::roomPixel(40, 41));
		// The region table entry and the hotspot lookup at view point (5, 5) must agree on the
		// same spot.
		EXPECT_EQ(room->regionTable()[256 + 2], c.spot5);
		EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), c.spot5);
		EXPECT_EQ(room->alternateVerb(c.spot5), kDashwickVerbNone);
	}
}

TEST_F(DashwickRoom8350Test, EachPlaceLeadsToItsRoomOrSaysWhyNot) {
	struct Case {
		uint16 action;
		std::initializer_list<std::pair<uint, uint8>> story;
		std::vector<std::string> said;
		uint16 target;
		uint8 visitedAfter;
		uint8 hintAfter;
	};
	// For action 305 a hint of 1 is raised to 2 with line (5, 0); the target is 8403 only when
	// kRoom8410Progress is 2 and Vivev is not outside, otherwise 8400.
	const Case cases[] = {
	    {301, {}, {stageLine(3, 0)}, 0, 0, 0},
	    {302, {}, {}, 8220, 0, 0},
	    {303, {}, {}, 8130, 0, 0},
	    {304, {}, {}, 8290, 1, 0},
	    {304, {{kRoom8290Visited, 1}}, {stageLine(4, 0)}, 0, 1, 0},
	    {305, {{kSaturnHint, 1}, {kVivevOutside, 1}}, {stageLine(5, 0)}, 8400, 0, 2},
	    {305, {{kSaturnHint, 1}, {kRoom8410Progress, 2}}, {stageLine(5, 0), stageLine(5, 1)}, 8403, 0, 2},
	    {305, {{kSaturnHint, 2}, {kRoom8410Progress, 2}}, {stageLine(5, 1)}, 8403, 0, 2},
	    {305, {{kSaturnHint, 2}, {kRoom8410Progress, 2}, {kVivevOutside, 1}}, {}, 8400, 0, 2},
	    {305, {{kSaturnHint, 2}, {kRoom8410Progress, 1}}, {}, 8400, 0, 2},
	    {306, {}, {}, 8265, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		auto room = enter(c.story);
		ASSERT_TRUE(room);
		room->execute(c.action, true);
		// play runs 20 updates and returns the lines spoken.
		EXPECT_EQ(play(*room, 20), c.said);
		EXPECT_EQ(room->nextRoom, c.target);
		EXPECT_EQ(room->story().finale[kRoom8290Visited], c.visitedAfter);
		EXPECT_EQ(room->story().finale[kSaturnHint], c.hintAfter);
	}
}

TEST_F(DashwickRoom8350Test, AClickBesideThePlacesDoesNothing) {
	auto room = enter({});
	ASSERT_TRUE(room);
	const Common::Point before = room->heroPosition();
	// The point lies outside every place, so neither walking nor a room change may follow.
	room->click(Common::Point(500, DashwickRoomScene::kViewTop + 400), kDashwickVerbUse, 0);
	play(*room, 10);
	EXPECT_FALSE(room->walking());
	EXPECT_EQ(room->heroPosition(), before);
	EXPECT_EQ(room->nextRoom, 0);
}

} // namespace
} // namespace Velmora
