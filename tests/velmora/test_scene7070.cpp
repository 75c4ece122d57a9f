// Room 7070: the door and where it leads, fitting item 19, the switch and the
// position room 7010 sees, the item swap, the entries, the restored
// hotspots, and interrupted chains.

#include "chapter7_fixture.h"

#include "chapter7/scene7070.h"

#include "common/config-manager.h"

#include "rooms/hotspot_table.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter7Fixtures;

// Each flag number below is the slot this room's script reads and writes, and the tests set and
// check it through `flag()`.
const uint16 kFlagSwitchSeen = 378;
const uint16 kFlagRemark = 392;
// The door goes from 0 (closed) to 1 (opened by the first use of action 319) to 2 (passed through
// by the second use, which also changes the room).
const uint16 kFlagDoor = 393;
// The switch is 0 before item 19 is fitted and 1 right after fitting; working it then alternates
// between 3 and 2.
const uint16 kFlagSwitch = 394;
const uint16 kFlagOtherRoomDone = 398;
const uint8 kSwitchColour = RoomFixtures::kHighItemColour;

/** The room, with Escape pressed at the first poll while an overlay plays. */
class Room : public Chapter5Fixtures::LeavingRoom<Scene7070> {
public:
	using LeavingRoom::LeavingRoom;
	// This is a one-shot flag: it is cleared as soon as the Escape key is queued, so only the
	// first poll during an overlay sees the key.
	bool escapeInOverlay = false;

	// The Escape key is pushed into the event queue before the base class polls, so the same call
	// that queues it also consumes it as a skip of the playing overlay.
	bool pollEvents(bool allowSkip) override {
		if (escapeInOverlay && overlayPlayer().active) {
			Common::Event event;
			event.type = Common::EVENT_KEYDOWN;
			event.kbd.keycode = Common::KEYCODE_ESCAPE;
			g_system->getEventManager()->pushEvent(event);
			escapeInOverlay = false;
		}
		return LeavingRoom::pollEvents(allowSkip);
	}
};

class Scene7070Test : public Chapter7RoomTest {
protected:
	/** The test room's item colour names the switch (hotspot item 10). */
	Room &load(uint16 roomState = 7070) {
		RoomFixtures::RoomFiles files = roomFiles(7070, 5, 12);
		// Colour table entries begin at byte 256, so this maps the test's item colour to hotspot
		// item 10.
		files.chunks[3][256 + kSwitchColour] = 10;
		// Item 4 is approached at (100, 200).
		VelmoraFixtures::setUint16LE(files.chunks[4], SceneHotspotTable::kMetadataWalkTo + 16, 100);
		VelmoraFixtures::setUint16LE(files.chunks[4], SceneHotspotTable::kMetadataWalkTo + 18, 200);
		startRaz(7070, roomState, files);
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 switchHotspot() { return room->hotspotTable().hotspotColorMap()[kSwitchColour]; }
	std::unique_ptr<Room> room;
};

TEST_F(Scene7070Test, TheDoorOpensOnceThenLeadsByTheSwitch) {
	struct Case {
		uint8 switchPosition;
		uint16 target;
	};
	// Only switch position 3 sends the door to room 7090; positions 0, 1 and 2 all lead to room
	// 7080.
	const Case cases[] = {{0, 7080}, {1, 7080}, {2, 7080}, {3, 7090}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.switchPosition);
		Room &r = load();
		flag(kFlagSwitch) = c.switchPosition;
		EXPECT_TRUE(r.dispatchCustomSceneAction(307)); // closed: a remark only
		EXPECT_EQ(flag(kFlagDoor), 0);
		EXPECT_TRUE(r.dispatchCustomSceneAction(319));
		EXPECT_EQ(flag(kFlagDoor), 1);
		EXPECT_EQ(state().gameplayState, 7070);
		EXPECT_TRUE(r.dispatchCustomSceneAction(319));
		EXPECT_EQ(flag(kFlagDoor), 2);
		EXPECT_EQ(state().gameplayState, c.target);
	}
}

TEST_F(Scene7070Test, FittingThenWorkingTheSwitchAlternatesItsPositions) {
	Room &r = load();
	state().addInventoryItem(kOwnerRaz, 19);
	EXPECT_EQ(switchHotspot(), 3); // answers as item 3 until fitted
	EXPECT_TRUE(r.dispatchCustomSceneAction(320));
	EXPECT_EQ(flag(kFlagSwitch), 1);
	EXPECT_FALSE(razHolds(19));
	EXPECT_EQ(switchHotspot(), 10);

	// Each pair is {switch, position seen by room 7010}: switch 3 is seen as 1 and switch 2 as 0,
	// starting from the fitted position 1.
	const uint8 positions[][2] = {{3, 1}, {2, 0}, {3, 1}};
	for (const auto &p : positions) {
		EXPECT_TRUE(r.dispatchCustomSceneAction(316));
		EXPECT_EQ(flag(kFlagSwitch), p[0]);
		EXPECT_EQ(flag(kFlagSwitchSeen), p[1]);
	}
	// Once room 7090 turned it for good, room 7010 keeps seeing the third position.
	flag(kFlagOtherRoomDone) = 1;
	flag(kFlagSwitchSeen) = 2;
	// The switch still alternates, going from 3 to 2 and back to 3, but the value room 7010 sees
	// stays pinned at 2.
	for (uint8 expected : {2, 3}) {
		EXPECT_TRUE(r.dispatchCustomSceneAction(316));
		EXPECT_EQ(flag(kFlagSwitch), expected);
		EXPECT_EQ(flag(kFlagSwitchSeen), 2);
	}
}

TEST_F(Scene7070Test, EscapeInTheFittingStillShowsTheObjectFitted) {
	Room &r = load();
	state().addInventoryItem(kOwnerRaz, 19);
	r.escapeInOverlay = true;
	EXPECT_TRUE(r.dispatchCustomSceneAction(320));
	EXPECT_EQ(flag(kFlagSwitch), 1);
	EXPECT_FALSE(razHolds(19));
	EXPECT_EQ(switchHotspot(), 10);
}

TEST_F(Scene7070Test, InterruptedChainsWriteNothingAfterTheirWaits) {
	struct Case {
		const char *name;
		uint16 action;
		bool leaveFlow; ///< a loaded game rather than a quit
	};
	// The fitting and switch actions are cut only by a loaded game.
	const Case cases[] = {{"door, quit", 319, false}, {"door, load", 319, true},    {"swap, quit", 317, false},
	                      {"swap, load", 317, true},  {"fitting, load", 320, true}, {"switch, load", 316, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		// The door is preset open, the switch is preset at 2, and both items are held, so every
		// action in the table can start and any write it makes would show.
		flag(kFlagDoor) = 1;
		flag(kFlagSwitch) = 2;
		for (uint8 item : {16, 19})
			state().addInventoryItem(kOwnerRaz, item);
		if (c.leaveFlow)
			r.leaveAtMillis = millis() + 20;
		else
			quitAfter(20);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(flag(kFlagDoor), 1);
		EXPECT_EQ(flag(kFlagSwitch), c.action == 320 ? 1 : 2); // the fitting commits before its animation
		EXPECT_EQ(flag(kFlagSwitchSeen), 0);
		EXPECT_TRUE(razHolds(16));
		EXPECT_TRUE(razHolds(19));
		// Item 8 comes only from the swap, so this checks that the swap did not complete.
		EXPECT_FALSE(razHolds(8));
		EXPECT_EQ(state().gameplayState, 7070);
	}
}

TEST_F(Scene7070Test, TheSwapTradesItem16ForItem8) {
	Room &r = load();
	state().addInventoryItem(kOwnerRaz, 16);
	EXPECT_TRUE(r.dispatchCustomSceneAction(317));
	EXPECT_FALSE(razHolds(16));
	EXPECT_TRUE(razHolds(8));
}

TEST_F(Scene7070Test, EntriesWalkInAndTheFirstOneRemarks) {
	struct Case {
		uint16 state;
		int x, y;
		uint8 remark;
	};
	// Entering in state 7072 places the player at (330, 313) with no remark; states 7071 and 7070
	// both arrive at (690, 375) and make the remark.
	const Case cases[] = {{7072, 330, 313, 0}, {7071, 690, 375, 1}, {7070, 690, 375, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.state);
		Room &r = load(c.state);
		// This bounds the entry sequence's waits so the test cannot hang.
		quitAfter(60000);
		r.runCustomEntrySequence();
		EXPECT_EQ(r.activeActorX(), c.x);
		EXPECT_EQ(r.activeActorY(), c.y);
		EXPECT_EQ(flag(kFlagRemark), c.remark);
	}
}

TEST_F(Scene7070Test, AFirstVisitRemarkCutShortIsGivenAgain) {
	// A quit or a loaded game during the remark leaves it to be spoken next time.
	for (Cut cut : {Cut::kQuit, Cut::kLoad}) {
		SCOPED_TRACE((int)cut);
		RoomFixtures::RoomFiles files = roomFiles(7070, 5, 12);
		files.resource003 = conversationStageText({707}, {0});
		startRaz(7070, 7070, files);
		CutShortRoom<Scene7070> r(engine.get());
		loadForActions(r);
		r.cut = cut;
		// The cut is timed to the secondary speech overlay becoming visible, which falls during
		// the first-visit remark.
		r.when = [&r] { return r.speech().secondaryOverlay.visible; };
		r.runCustomEntrySequence();
		EXPECT_TRUE(r.cutDone);
		EXPECT_EQ(flag(kFlagRemark), 0);
	}
}

TEST_F(Scene7070Test, RestoredContentAddsTwoHotspotsAndItsRemarks) {
	for (bool restored : {false, true}) {
		SCOPED_TRACE(restored);
		ConfMan.setBool("restored_content", restored);
		Room &r = load();
		// Both are approached as item 4 is.
		for (uint8 item : {9, 11})
			EXPECT_EQ(r.hotspotTable().actionTarget(item).walkTo == ScenePoint(100, 200), restored) << (int)item;
		for (uint16 id : {312, 313, 322})
			EXPECT_TRUE(r.dispatchCustomSceneAction(id)) << id;
		// Action 323 is not handled whether or not the restored content is on.
		EXPECT_FALSE(r.dispatchCustomSceneAction(323));
	}
}

} // namespace
