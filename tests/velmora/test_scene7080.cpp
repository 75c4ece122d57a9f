// Room 7080: the first-visit remark, item 19 and its emptied spot, the floor
// limited to its first region, the way back, and interrupted chains.

#include "chapter7_fixture.h"

#include "chapter7/scene7080.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter7Fixtures;

/** The room, with a key pressed at the first poll while an overlay plays. */
using Room = CutShortRoom<Chapter5Fixtures::LeavingRoom<Scene7080>>;

const uint16 kFlagRemark = 395;
const uint16 kFlagItemInRoom = 396;
const uint8 kItem = 19;
const uint8 kSpotColour = RoomFixtures::kHighItemColour;

class Scene7080Test : public Chapter7RoomTest {
protected:
	/** The room with the test room's item colour naming the spot of item 19 (hotspot item 6). */
	Room &load() {
		RoomFixtures::RoomFiles files = roomFiles(7080, 5, 8);
		files.chunks[3][256 + kSpotColour] = 6;
		startRaz(7080, 7080, files);
		flag(kFlagItemInRoom) = 1;
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 spotItem() { return room->hotspotTable().hotspotColorMap()[kSpotColour]; }
	std::unique_ptr<Room> room;
};

TEST_F(Scene7080Test, OnlyTheFirstVisitSpeaksTheRemark) {
	Room &r = load();
	quitAfter(60000);
	for (int visit = 0; visit < 2; visit++) {
		SCOPED_TRACE(visit);
		const uint32 begin = millis();
		r.runCustomEntrySequence();
		EXPECT_EQ(flag(kFlagRemark), 1);
		EXPECT_EQ(r.activeActorX(), 475);
		EXPECT_EQ(r.activeActorY(), 258);
		EXPECT_EQ(r.activeActorFacing(), 2);
		if (visit == 1) {
			EXPECT_LT(millis() - begin, 200u); // no line the second time
		}
	}
}

TEST_F(Scene7080Test, TheRemarkIsMarkedGivenAfterItUnlessPlayStopped) {
	// Escape cuts the remark short and it counts as given; a quit or a loaded game leaves it to come again.
	struct Case {
		Cut cut;
		uint8 flagAfter;
	};
	for (const Case &c : {Case{Cut::kEscape, 1}, Case{Cut::kQuit, 0}, Case{Cut::kLoad, 0}}) {
		SCOPED_TRACE((int)c.cut);
		RoomFixtures::RoomFiles files = roomFiles(7080, 5, 8);
		files.resource003 = conversationStageText({708}, {0});
		startRaz(7080, 7080, files);
		CutShortRoom<Scene7080> r(engine.get());
		loadForActions(r);
		r.cut = c.cut;
		r.when = [&r] { return r.speech().secondaryOverlay.visible; };
		r.runCustomEntrySequence();
		EXPECT_TRUE(r.cutDone);
		EXPECT_EQ(flag(kFlagRemark), c.flagAfter);
	}
}

TEST_F(Scene7080Test, ThePickupEmptiesTheSpotForGoodHoweverTheOverlayEnds) {
	struct Case {
		const char *name;
		Common::KeyCode key; ///< pressed at the overlay's first frame
	};
	// Escape ends the overlay before the frame that empties the spot; Enter
	// runs the remaining frames at once.
	const Case cases[] = {{"played through", Common::KEYCODE_INVALID},
	                      {"escape", Common::KEYCODE_ESCAPE},
	                      {"enter", Common::KEYCODE_RETURN}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		EXPECT_EQ(spotItem(), 6);
		r.pressInOverlay(c.key);
		EXPECT_TRUE(r.dispatchCustomSceneAction(307));
		EXPECT_EQ(flag(kFlagItemInRoom), 0);
		EXPECT_TRUE(razHolds(kItem));
		EXPECT_FALSE(state().holdsInventoryItem(kOwnerVuv, kItem));
		EXPECT_EQ(spotItem(), 4);
		r.initializePreviewState();
		EXPECT_EQ(spotItem(), 4);
	}
}

TEST_F(Scene7080Test, InterruptedChainsWriteNothing) {
	struct Case {
		const char *name;
		uint16 action;
		bool leaveFlow; ///< a loaded game rather than a quit
	};
	const Case cases[] = {{"pickup, quit", 307, false},
	                      {"pickup, load", 307, true},
	                      {"way back, quit", 301, false},
	                      {"way back, load", 301, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		if (c.leaveFlow)
			r.leaveAtMillis = millis() + 20;
		else
			quitAfter(20);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_FALSE(razHolds(kItem));
		EXPECT_EQ(flag(kFlagItemInRoom), 1);
		EXPECT_EQ(state().gameplayState, 7080);
	}
}

TEST_F(Scene7080Test, TheDoorLeadsBackAndOtherActionsPassOn) {
	Room &r = load();
	for (uint16 id : {300, 312})
		EXPECT_FALSE(r.dispatchCustomSceneAction(id)) << id;
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(state().gameplayState, 7072);
}

TEST_F(Scene7080Test, OnlyTheFirstFloorRegionIsWalkable) {
	Room &r = load();
	EXPECT_EQ(r.surfaces().walkableMask[RoomFixtures::kLeftFloorColour], 1);
	EXPECT_EQ(r.surfaces().walkableMask[RoomFixtures::kRightFloorColour], 0);
}

} // namespace
