// The yard and the boiler room of the last chapter on small built archives
// and stages: entries, the pass-through scene the lever starts, item 12
// under hotspot 5, the boiler and its gauges.

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick_room_test.h"

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;

// Builds a story where only kRoom8260Stage is set; every other byte keeps its default.
DashwickRoomStory yardStage(uint8 stage) {
	DashwickRoomStory story;
	story.finale[kRoom8260Stage] = stage;
	return story;
}

class DashwickRoom8260Test : public DashwickRoomTest {
protected:
	// Distinct colours for the two patches, both at (100, 300), so one drawn pixel shows which
	// patch the stage selected.
	static const uint16 kPatch7 = 0xF807, kPatch8 = 0xF808;

	void SetUp() override {
		setUpRooms(6, {{"hotspot.8260.5", "Gap"}, {"hotspot.8260.8", "Item"}});
		std::map<uint, Bytes> chunks;
		chunks[4] = emptyAnimation(131);
		chunks[5] = emptyAnimation(88);
		chunks[6] = Bytes{0, 0};
		chunks[7] = pixelPatch(100, 300, kPatch7);
		chunks[8] = pixelPatch(100, 300, kPatch8);
		chunks[9] = emptyAnimation(45);
		// Region 2 is hotspot 5; the room's first region is floor zone 1.
		writeRoom(8260, chunks, {{14, 0}, {14, 1}, {15, 0}, {15, 1}}, 5);
	}

	/** Plays until the room rests: nothing said, no animation or deferred action, no walk. */
	std::vector<std::string> playToRest(DashwickRoomScene &room, int frames = 2000) {
		std::vector<std::string> said;
		// The loop ends when the room asks for another room, when the frame budget runs out, or
		// when the room rests.
		for (int i = 0; i < frames && !room.nextRoom; ++i) {
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
			// The rest check is made only from the fourth frame (i of 3) on, and needs no speech,
			// no animation action and no walk at once.
			if (i > 2 && !room.speaking() && !room.animationAction() && !room.walking())
				break;
		}
		return said;
	}
};

// 8260 and 8265 place the hero with no animation; 8261 starts animation 401 and ends at (363, 395)
// facing 3; none of the three speaks or leaves.
TEST_F(DashwickRoom8260Test, EntriesPlaceTheHeroOrPlayTheirAnimation) {
	const struct {
		uint16 entry;
		uint16 animation;
		Common::Point at;
		uint8 facing;
	} cases[] = {
	    {8260, 0, {123, 469}, 1},
	    {8265, 0, {825, 458}, 7},
	    {8261, 401, {363, 395}, 3},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.entry);
		auto room = start<Dashwick::Scene8260>(c.entry);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->animationAction(), c.animation);
		EXPECT_EQ(playToRest(*room), std::vector<std::string>());
		EXPECT_EQ(room->heroPosition(), c.at);
		EXPECT_EQ(room->heroFacing(), c.facing);
		EXPECT_EQ(room->nextRoom, 0);
	}
}

TEST_F(DashwickRoom8260Test, ThePassThroughSceneHoldsItsFirstFrameThenRevealsTheItem) {
	auto room = start<Dashwick::Scene8260>(8262);
	ASSERT_TRUE(room);
	ASSERT_EQ(room->animationAction(), 402);
	uint steps = 0;
	for (int i = 0; i < 400 && !room->nextRoom; ++i) {
		// Counts only frames where 402 is running and shown; taking the highest index plus one
		// means a repeated first frame adds nothing, giving the expected 46.
		if (room->animationAction() == 402 && room->roomAnimationShown())
			steps = MAX<uint>(steps, room->animationIndex() + 1);
		play(*room, 1);
	}
	EXPECT_EQ(steps, 46u);
	EXPECT_EQ(room->nextRoom, 8264);
	EXPECT_EQ(room->story().finale[kRoom8260Stage], 1);
}

TEST_F(DashwickRoom8260Test, HotspotFivePatchAndNameFollowTheStage) {
	const struct {
		uint8 stage;
		uint8 hotspot;
		uint16 patch;
		const char *name;
	} cases[] = {
	    {0, 0, kPatch7, "Gap"}, {1, 5, kPatch8, "Gap"}, {2, 5, kPatch8, "Item"}, {3, 0, kPatch7, "Item"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((int)c.stage);
		auto room = start<Dashwick::Scene8260>(8260, yardStage(c.stage));
		ASSERT_TRUE(room);
		EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), c.hotspot);
		room->draw();
		EXPECT_EQ(room->screen().getPixel(100, DashwickRoomScene::kViewTop + 300), c.patch);
		EXPECT_EQ(room->hotspotName(5).encode(), c.name);
		// The approach is 0 only at stage 2 and 1 at every other stage.
		EXPECT_EQ(room->customizeSceneActionApproach(5, false, 0, 1), c.stage == 2 ? 0 : 1);
	}
	// Floor zone 2 is never walkable.
	auto room = start<Dashwick::Scene8260>(8260);
	ASSERT_TRUE(room);
	// Zone 1 is set to 2 and zone 2 to 1; after applyCustomHotspotState entry 1 is zeroed while
	// entry 2 keeps its value.
	room->regionTable()[1] = 2;
	room->regionTable()[2] = 1;
	room->applyCustomHotspotState();
	EXPECT_EQ(room->regionTable()[1], 0);
	EXPECT_EQ(room->regionTable()[2], 1);
}

TEST_F(DashwickRoom8260Test, LookingThenTakingItem12) {
	const struct {
		const char *name;
		uint8 stage;
		uint16 action;
		std::vector<std::string> said;
		uint8 after;
		bool taken;
	} cases[] = {
	    {"first look", 1, 309, {stageLine(14, 0)}, 2, false},
	    {"later look", 2, 309, {stageLine(14, 1)}, 2, false},
	    {"taken unlooked", 1, 310, {stageLine(14, 0), stageLine(15, 0), stageLine(15, 1)}, 3, true},
	    {"taken after a look", 2, 310, {stageLine(15, 0), stageLine(15, 1)}, 3, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// The fixture's inventory is shared by every case in the loop, so item 12 is removed
		// before each one.
		inventory.remove(12);
		auto room = start<Dashwick::Scene8260>(8260, yardStage(c.stage));
		ASSERT_TRUE(room);
		// Resting first keeps any entry lines out of the lines compared after the action.
		playToRest(*room);
		room->execute(c.action, true);
		EXPECT_EQ(playToRest(*room), c.said);
		EXPECT_EQ(room->story().finale[kRoom8260Stage], c.after);
		EXPECT_EQ(inventory.contains(12), c.taken);
		EXPECT_EQ(room->heroFacing(), 4);
		if (c.taken)
			EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 0);
	}
}

TEST_F(DashwickRoom8260Test, ExitsLeadOnAndTheClimbIsSkippable) {
	const struct {
		uint16 action;
		bool skipped;
		uint16 next;
		uint16 animation;
	} cases[] = {
	    {302, false, 8225, 0}, {316, false, 8350, 0}, {304, true, 8263, 0}, {304, false, 8263, 304},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.action << (c.skipped ? " skipped" : ""));
		auto room = start<Dashwick::Scene8260>(8260);
		ASSERT_TRUE(room);
		playToRest(*room);
		if (c.skipped)
			room->skipExit(2);
		else
			room->execute(c.action, true);
		EXPECT_EQ(room->animationAction(), c.animation);
		// A larger budget of 4000 frames lets the climb animation finish before nextRoom is read.
		playToRest(*room, 4000);
		EXPECT_EQ(room->nextRoom, c.next);
	}
}

} // namespace
} // namespace Velmora
