// Room 6040, the paint can, the wire and the lid: the hotspots of each
// state with and without the restored content, the can, the wire in tool
// mode 1, the lid first with the restored content, the entry remark, and
// what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "common/config-manager.h"

#include "chapter6/scene6040.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

class Scene6040Test : public ChapterRoomTest {
protected:
	// The "restored_content" setting holds the requested value only while makeEngine runs, then
	// goes back to false. Anything that depends on it must be read while the engine is built, and
	// every later load starts from false.
	Scene6040 &load(uint8 doorItem = 3, bool restored = false) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(6040);
		f.chunks[3][256 + kDoorColour] = doorItem;
		installChapterRoom(folder, 6040, f);
		ConfMan.setBool("restored_content", restored);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 6040;
		ConfMan.setBool("restored_content", false);
		room = std::make_unique<Scene6040>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Reads which item the given hotspot colour currently maps to.
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	std::unique_ptr<Scene6040> room;
};

TEST_F(Scene6040Test, HotspotsOfEachState) {
	struct Case {
		uint8 loadedItem;
		bool restored;
		uint8 can, lidAndWire;
		uint8 item;
	};
	// Each row is the loaded door item, the restored setting, flags 243 and 244, and the item
	// expected after code 0xFF. For example, with loaded item 12 the result is 9 while flag 243 is
	// 0 and 5 once it is 1. Loaded item 10 gives 11 only with restored content and flag 244 at 0.
	// Flag 244 at 7 leaves 10 unchanged.
	const Case cases[] = {{12, false, 0, 0, 9},  {12, false, 1, 0, 5},  {9, false, 1, 0, 0},  {9, false, 0, 0, 9},
	                      {10, true, 0, 0, 11},  {10, false, 0, 0, 10}, {10, true, 0, 1, 10}, {10, true, 0, 2, 0},
	                      {11, false, 0, 1, 0},  {11, true, 0, 0, 11},  {10, false, 0, 7, 10}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.loadedItem << " restored " << c.restored << " can "
		                                << (int)c.can << " lid " << (int)c.lidAndWire);
		Scene6040 &r = load(c.loadedItem, c.restored);
		flag(243) = c.can;
		flag(244) = c.lidAndWire;
		r.applySceneStateToHotspotsAndPatches(0xFF);
		EXPECT_EQ(itemOf(kDoorColour), c.item);
		// Codes 0, 3 and 4 are applied after 0xFF and must leave the mapping as it was.
		for (uint8 ignored : {0, 3, 4})
			r.applySceneStateToHotspotsAndPatches(ignored);
		EXPECT_EQ(itemOf(kDoorColour), c.item) << "other codes change nothing";
	}
	Scene6040 &r = load();
	state().addInventoryItem(0, 96);
	// Code 1 sets flag 243 from whether item 96 is held.
	r.applySceneStateToHotspotsAndPatches(1);
	EXPECT_EQ(flag(243), 1) << "a held can counts as taken";
}

TEST_F(Scene6040Test, ThePaintCanIsTakenOnce) {
	load(12);
	act(310);
	EXPECT_TRUE(holds(96));
	EXPECT_EQ(flag(243), 1);
	EXPECT_EQ(itemOf(kDoorColour), 5);
	state().removeInventoryItem(0, 96);
	act(310);
	EXPECT_FALSE(holds(96));
	// The pick-up is interrupted two ways: a leave request made before the action, or a quit 200
	// ms in. Neither may give the can or set flag 243.
	for (bool leave : {false, true}) {
		load(12);
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(200);
		act(310);
		EXPECT_FALSE(holds(96));
		EXPECT_EQ(flag(243), 0);
	}
}

TEST_F(Scene6040Test, TheWireNeedsTheToolsModeAndWithRestoredContentTheLid) {
	struct Case {
		bool restored;
		uint8 mode, lidAndWire;
		bool cut;
	};
	// The wire is cut only in tool mode 1, that is flag 6 at 1. With restored content it also
	// needs flag 244 at 1. With flag 244 already at 2 nothing more is cut. A cut sets flag 244 to
	// 2 and gives item 95.
	const Case cases[] = {{false, 1, 0, true}, {false, 2, 0, false}, {true, 1, 0, false},
	                      {true, 1, 1, true},  {false, 1, 2, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.restored << " mode " << (int)c.mode << " lid " << (int)c.lidAndWire);
		load(3, c.restored);
		flag(6) = c.mode;
		flag(244) = c.lidAndWire;
		act(315);
		EXPECT_EQ(holds(95), c.cut);
		EXPECT_EQ(flag(244), c.cut ? 2 : c.lidAndWire);
	}
	load();
	flag(6) = 1;
	// A quit 1500 ms into the cut leaves neither the wire nor flag 244 changed.
	quitAfter(1500);
	act(315);
	EXPECT_FALSE(holds(95));
	EXPECT_EQ(flag(244), 0);
}

TEST_F(Scene6040Test, TheLidComesOffOnlyWithTheRestoredContent) {
	load(10, true);
	// With restored content and flag 244 still at 0, the door colour maps to 11. Taking the lid
	// switches it to 10.
	EXPECT_EQ(itemOf(kDoorColour), 11);
	act(316);
	EXPECT_EQ(flag(244), 1);
	EXPECT_EQ(itemOf(kDoorColour), 10);
	act(316);
	EXPECT_EQ(flag(244), 1) << "once";
	load(10, false);
	act(316);
	// Without restored content, neither 316 nor 317 changes flag 244, though both must report
	// handled.
	act(317);
	EXPECT_EQ(flag(244), 0);
	load(10, true);
	engine->requestLeaveCurrentFlow();
	act(316);
	EXPECT_EQ(flag(244), 0);
}

TEST_F(Scene6040Test, TheEntryRemarkComesOnce) {
	Scene6040 &r = load();
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(242), 1);
	// The entry remark ends with the actor at x 370.
	EXPECT_EQ(r.activeActorX(), 370);
	Scene6040 &other = load();
	quitAfter(100);
	other.runCustomEntrySequence();
	EXPECT_EQ(flag(242), 0);
	// A quit 100 ms into the entry leaves flag 242 unset, but both layers still have a track
	// assigned.
	EXPECT_GE(other.layer0TrackIndex(), 0);
	EXPECT_GE(other.layer1TrackIndex(), 0);
}

TEST_F(Scene6040Test, RemarksAndTheWayBack) {
	for (uint16 id : {302, 303, 304, 305, 306, 307, 308, 309, 311, 312, 313, 314})
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	EXPECT_FALSE(load().dispatchCustomSceneAction(318));
	act(301);
	// Action 301 leads back to state 6012.
	EXPECT_EQ(state().gameplayState, 6012);
}

} // namespace
