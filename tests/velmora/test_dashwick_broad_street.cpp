// The broad street: the basement door's walk maps, patches, hotspot and
// way down, items 20 and 32, and the entries by the story.

#include "dashwick_streets_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using Dashwick::Scene6190;

const uint kBroadStreetVisit = 5, kItem20Stage = 6, kItem32Taken = 7, kSushiChoice4Taken = 8, kBasementDoor = 70,
           kRoom6250Remark = 84, kBasementRemark = 85;
// Colours are indexed by chunk number; only patches 4, 5, 8 and 9 have one.
const uint16 kPatchColours[] = {0, 0, 0, 0, 0x0404, 0x0505, 0, 0, 0x0808, 0x0909};

class BroadStreetTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		writeDat({}, {{"hotspot.6190.2", "Wall"}, {"hotspot.6190.9", "Basement"}});
		writeStreet(true);
	}
	/** The street; the opened door's maps (chunks 10 and 11) give the floor walk zone 7 when `opened`. */
	void writeStreet(bool opened) {
		std::map<uint, Bytes> chunks;
		for (uint patch : {4, 5, 8, 9})
			chunks[patch] = pixelPatch((uint16)(40 + patch), 30, kPatchColours[patch]);
		chunks[6] = emptyAnimation(24);
		chunks[7] = emptyAnimation(24);
		if (opened) {
			const std::pair<Bytes, Bytes> maps = roomMaps(6190, 8, 7);
			chunks[10] = maps.first;
			chunks[11] = maps.second;
		}
		writeRoom(6190, chunks, 8);
	}
	// The visit and basement-remark bytes are preset to 1, so the entry speaks nothing unless the
	// story says otherwise.
	std::unique_ptr<Scene6190> visited(std::initializer_list<std::pair<uint, uint8>> bytes = {}, bool restored = false) {
		DashwickRoomStory story;
		story.town[kBroadStreetVisit] = 1;
		story.town[kBasementRemark] = 1;
		for (const auto &b : bytes)
			story.town[b.first] = b.second;
		return start<Scene6190>(6190, story, restored);
	}
	static std::vector<uint16> marks(DashwickRoomScene &room) {
		// The camera is reset to 0 so the patch x positions match screen columns.
		room.setCameraX(0);
		room.draw();
		std::vector<uint16> out;
		for (uint patch : {4, 5, 8, 9}) {
			if (room.screen().getPixel(40 + patch, DashwickRoomScene::kViewTop + 30) == kPatchColours[patch])
				out.push_back(kPatchColours[patch]);
		}
		return out;
	}
};

// Door state 0 keeps floor zone 1 and folds hotspot 2 away. States 1 and 2 show patch 4 and zone
// 7. State 3 shows patch 5, names hotspot 2 "Basement" with cursor 7 and caption "basement", and
// gives an approach of 1.
TEST_F(BroadStreetTest, TheDoorStateChoosesMapsPatchesAndHotspot2) {
	const struct {
		uint8 door;
		std::vector<uint16> marks;
		uint8 floorZone, hotspot2, cursor;
		const char *name;
		const char *caption;
		int8 approach;
	} cases[] = {
	    {0, {}, 1, 0, 0, "Wall", nullptr, 0},
	    {1, {0x0404}, 7, 2, 0, "Wall", nullptr, 0},
	    {2, {0x0404}, 7, 2, 0, "Wall", nullptr, 0},
	    {3, {0x0505}, 7, 2, 7, "Basement", "basement", 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((int)c.door);
		auto room = visited({{kBasementDoor, c.door}});
		ASSERT_TRUE(room);
		EXPECT_EQ(marks(*room), c.marks);
		EXPECT_EQ(room->regionTable()[1], c.floorZone);
		EXPECT_EQ(hotspotShown(*room, 2), c.hotspot2);
		EXPECT_EQ(room->actionCursor(2), c.cursor);
		EXPECT_EQ(room->hotspotName(2).encode(), c.name);
		const char *caption = room->actionCaptionVariant(2, false, 0);
		EXPECT_EQ(caption ? std::string(caption) : "", c.caption ? c.caption : "");
		EXPECT_EQ(room->customizeSceneActionApproach(2, true, 0, 0), c.approach);
	}
}

TEST_F(BroadStreetTest, MissingWalkChunksRefuseTheRoom) {
	writeStreet(false);
	// Without chunks 10 and 11, only a door state that needs them (3 here) refuses the room.
	EXPECT_TRUE(visited({{kBasementDoor, 0}}));
	EXPECT_FALSE(visited({{kBasementDoor, 3}}));
	// The room is rewritten with only chunk 6, so any story that needs another chunk, such as
	// patch 8 for item 32, refuses it.
	writeRoom(6190, {{6, emptyAnimation(24)}}, 8);
	EXPECT_TRUE(visited());
	EXPECT_FALSE(visited({{kItem32Taken, 1}})); // its patch is missing
}

TEST_F(BroadStreetTest, TheBasementDoorLeadsDownAndTheClimbComesBack) {
	auto room = visited({{kBasementDoor, 3}});
	ASSERT_TRUE(room);
	play(*room, 600);
	// The way down cannot be skipped until the room 6250 remark byte is set.
	EXPECT_FALSE(room->canSkipExit(2));
	EXPECT_EQ(run(*room, 304, 300), std::vector<std::string>{line(4, 0)});
	EXPECT_EQ(room->nextRoom, 6250);

	auto remarked = visited({{kBasementDoor, 3}, {kRoom6250Remark, 1}});
	ASSERT_TRUE(remarked);
	play(*remarked, 600);
	EXPECT_TRUE(remarked->canSkipExit(2));
	remarked->skipExit(2);
	play(*remarked, 2);
	EXPECT_EQ(remarked->nextRoom, 6250);

	auto closed = visited();
	ASSERT_TRUE(closed);
	EXPECT_EQ(run(*closed, 304), std::vector<std::string>{line(3, 0)});
	EXPECT_EQ(closed->nextRoom, 0);

	// Room number 6191 is the climb back up: it starts with action 405 at (561, 288), and once the
	// climb ends the visit byte is 2.
	auto up = start<Scene6190>(6191, town({{kBasementDoor, 3}, {kBroadStreetVisit, 1}, {kBasementRemark, 1}}));
	ASSERT_TRUE(up);
	EXPECT_EQ(up->animationAction(), 405);
	EXPECT_EQ(up->heroPosition(), Common::Point(561, 288));
	EXPECT_TRUE(play(*up, 200).empty());
	EXPECT_EQ(up->animationAction(), 0);
	EXPECT_EQ(up->story().town[kBroadStreetVisit], 2);
}

// An open door (state 1) makes the first visit end with the visit byte at 2. A passable door
// (state 3) places the hero at (560, 282) with stageLine(0, 2). A later visit with the remark
// already made is silent.
TEST_F(BroadStreetTest, EntriesByTheStory) {
	const struct {
		const char *name;
		std::vector<std::pair<uint, uint8>> bytes;
		std::vector<std::string> said;
		Common::Point at;
		uint8 visitAfter;
	} cases[] = {
	    {"first visit", {}, {line(0, 0), line(0, 1)}, {669, 413}, 1},
	    {"first visit, door open", {{kBasementDoor, 1}}, {line(0, 0), line(0, 1)}, {669, 413}, 2},
	    {"passable door", {{kBasementDoor, 3}, {kBroadStreetVisit, 1}}, {line(0, 2)}, {560, 282}, 2},
	    {"later visit", {{kBroadStreetVisit, 1}, {kBasementRemark, 1}}, {}, {669, 413}, 1},
	    {"later, door open", {{kBroadStreetVisit, 1}, {kBasementDoor, 2}}, {}, {669, 413}, 2},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		for (const auto &b : c.bytes)
			story.town[b.first] = b.second;
		auto room = start<Scene6190>(6190, story);
		ASSERT_TRUE(room);
		EXPECT_EQ(play(*room, 600), c.said);
		EXPECT_EQ(room->heroPosition(), c.at);
		EXPECT_EQ(room->story().town[kBroadStreetVisit], c.visitAfter);
	}
}

TEST_F(BroadStreetTest, Item20AppearsThenIsTaken) {
	auto room = visited();
	ASSERT_TRUE(room);
	// Until item 20 is revealed, hotspot 5 reports as hotspot 4; after it is taken it folds back,
	// and patch 9 is drawn.
	EXPECT_EQ(hotspotShown(*room, 5), 4); // hotspot 5 folds into 4 until revealed
	EXPECT_EQ(run(*room, 308), std::vector<std::string>{line(7, 0)});
	EXPECT_EQ(room->story().town[kItem20Stage], 1);
	EXPECT_EQ(hotspotShown(*room, 5), 5);
	EXPECT_EQ(run(*room, 311), (std::vector<std::string>{line(10, 0), line(10, 1)}));
	EXPECT_TRUE(inventory.contains(20));
	EXPECT_EQ(room->story().town[kItem20Stage], 2);
	EXPECT_EQ(hotspotShown(*room, 5), 4);
	EXPECT_EQ(marks(*room), std::vector<uint16>{0x0909});
	EXPECT_EQ(run(*room, 308), std::vector<std::string>{line(7, 2)});
	EXPECT_EQ(run(*room, 309), std::vector<std::string>{line(8, 1)});
	EXPECT_EQ(room->story().town[kItem20Stage], 2);
}

TEST_F(BroadStreetTest, Item32WithAndWithoutTheRestoredRemark) {
	// The chapter is restarted on each pass so item 32 is not already carried. A restored game
	// prepends line(12, 0), and the second take only gets line(12, 2).
	for (bool restored : {false, true}) {
		SCOPED_TRACE(restored);
		inventory.startChapter(4);
		auto room = visited({}, restored);
		ASSERT_TRUE(room);
		std::vector<std::string> expected = {line(12, 1)};
		if (restored)
			expected.insert(expected.begin(), line(12, 0));
		EXPECT_EQ(run(*room, 313), expected);
		EXPECT_TRUE(inventory.contains(32));
		EXPECT_EQ(marks(*room), std::vector<uint16>{0x0808});
		EXPECT_EQ(run(*room, 313), std::vector<std::string>{line(12, 2)});
	}
	// With the sushi choice taken, action 307 gives line(6, 1), and action 302 then leads to room
	// 6224.
	auto room = visited({{kSushiChoice4Taken, 1}});
	ASSERT_TRUE(room);
	play(*room, 600);
	EXPECT_EQ(run(*room, 307, 20), std::vector<std::string>{line(6, 1)});
	run(*room, 302, 5);
	EXPECT_EQ(room->nextRoom, 6224);
}

} // namespace
} // namespace Velmora
