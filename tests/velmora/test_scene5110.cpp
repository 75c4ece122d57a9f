// Room 5110: the salon's ticks and the werewolf's poses (also in the
// transformed salon), the pickups, the jacuzzi, the conversation's records,
// the elevator's ways out, the greeting and the walk targets.

#include "chapter5_fixture.h"

#include "chapter5/scene5110.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

using Salon = LeavingRoom<Scene5110>;

// Salon flags read back by the tests; the mirror's flag, 368, appears only in the pickup table.
const uint16 kFlagGreeted = 363;
const uint16 kFlagUnderwear = 364;
const uint16 kFlagBottle = 365;
const uint16 kFlagTransformed = 366;
const uint16 kFlagElevatorUsed = 367;
const uint16 kFlagJacuzzi = 369;
const uint16 kFlagChoiceFour = 370;

class Scene5110Test : public Chapter5RoomTest {
protected:
	/** Items 1..18 are named " item0" .. " item17"; the left floor is region 1 and the right one region 3. */
	VelmoraEngine &start(uint16 roomState = 5110, uint8 transformed = 0) {
		RoomFixtures::RoomFiles files = roomFiles(5110);
		// Makes the right floor colour region 3 in mask chunk 3, as the fixture's note says.
		files.chunks[3][RoomFixtures::kRightFloorColour] = 3;
		files.chunks[26] = files.chunks[2];
		files.chunks[27] = files.chunks[3];
		std::vector<std::string> rows;
		for (int i = 0; i < 18; i++)
			rows.push_back(" item" + std::to_string(i));
		// Eighteen name rows for stage 511, read back through nameRow.
		files.resource003 = chapterStageText({511}, rows);
		VelmoraEngine &e = startChapter5Room(5110, roomState, files);
		// The transformation flag is set once the engine is up, before any room is loaded, so the
		// room sees it on load.
		flag(kFlagTransformed) = transformed;
		return e;
	}
	// Rows are fixed 41-byte slots, so row 6 spans bytes 246..286; the name stops at the first
	// zero byte, at the slot's end or at the array's end.
	static std::string nameRow(Scene5110 &room, uint32 row) {
		const Common::Array<byte> &rows = room.itemNameRows();
		std::string name;
		for (uint32 i = row * 41; i < rows.size() && i < row * 41 + 41 && rows[i]; i++)
			name += (char)rows[i];
		return name;
	}
	static uint8 werewolfFrame(Scene5110 &room) {
		return room.layerStack().activeLayer(Scene5110::kWerewolfLayer)->sprite.frame;
	}
};

TEST_F(Scene5110Test, SalonTicksCarryTheirRemainder) {
	VelmoraEngine &e = start();
	Scene5110 fresh(&e);
	// An unloaded room has no tick length, so 160 ms changes nothing and the phase stays 1.
	fresh.advanceSalonAnimations(160); // no tick length before the layers are set up
	EXPECT_EQ(1, fresh.werewolfPhase());
	Scene5110 room(&e);
	loadForActions(room);
	room.advanceSalonAnimations(160);
	// 10 ms is carried to the next call; with the 75 ms tick the other tests use, 160 = 2 × 75 +
	// 10.
	EXPECT_EQ(10u, room.salonElapsedMillis());
}

TEST_F(Scene5110Test, TheWerewolfRisesBeforeHeSpeaks) {
	VelmoraEngine &e = start();
	Scene5110 room(&e);
	loadForActions(room);
	ASSERT_EQ(1, room.werewolfPhase());
	const uint32 begin = millis();
	// Blocks for at least four 75 ms frames, then leaves phase 0 on frame 6; later dialogue ticks
	// alternate only between frames 6 and 10.
	room.settleWerewolfForSpeech();
	EXPECT_EQ(0, room.werewolfPhase());
	EXPECT_EQ(6, werewolfFrame(room));
	EXPECT_GE(millis() - begin, 4u * 75);
	for (int i = 0; i < 200; i++) {
		room.advanceWerewolfDialogueTick();
		ASSERT_TRUE(werewolfFrame(room) == 6 || werewolfFrame(room) == 10);
	}
}

TEST_F(Scene5110Test, TheTransformedSalonStandsStillAndItsWerewolfLinesDoNotWait) {
	// Stage 2 is the transformed salon: 15000 ms of ticks leave the frame and phase as they were,
	// and the speech settle returns within one tick.
	VelmoraEngine &e = start(5110, 2);
	Scene5110 room(&e);
	loadForActions(room);
	const uint8 frame = werewolfFrame(room);
	room.advanceSalonAnimations(75 * 200);
	EXPECT_EQ(frame, werewolfFrame(room));
	EXPECT_EQ(1, room.werewolfPhase());
	const uint32 begin = millis();
	room.settleWerewolfForSpeech();
	EXPECT_LT(millis() - begin, 75u);
	// The jacuzzi's exchange with the werewolf ends, and moves the hint on.
	flag(kFlagJacuzzi) = 1;
	EXPECT_TRUE(room.dispatchCustomSceneAction(319));
	EXPECT_EQ(2, flag(kFlagJacuzzi));
	// The other conversation and pickup actions must still be handled in the transformed salon.
	for (uint16 action : {309, 311, 313, 324})
		EXPECT_TRUE(room.dispatchCustomSceneAction(action)) << action;
}

TEST_F(Scene5110Test, PickupsNeedTheTransformationAndAnEndedClip) {
	struct Case {
		const char *name;
		uint16 action;
		uint8 transformed;
		bool cut;
		uint8 item;
		uint16 flagIndex;
		uint8 flagAfter;
	};
	// The underwear needs no transformation, the bottle stage 2 and the mirror stage 3; a refused
	// pickup gives nothing and leaves its flag at 0.
	const Case cases[] = {
	    {"underwear", 305, 0, false, 83, kFlagUnderwear, 1},
	    {"underwear cut short", 305, 0, true, 0, kFlagUnderwear, 0},
	    {"bottle refused", 307, 0, false, 0, kFlagBottle, 0},
	    {"bottle", 307, 2, false, 84, kFlagBottle, 2},
	    {"mirror refused", 317, 0, false, 0, 368, 0},
	    {"mirror", 317, 3, false, 85, 368, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start(5110, c.transformed);
		Salon room(&e);
		loadForActions(room);
		if (c.cut)
			room.leaveAtMillis = millis() + 300;
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		// All three items are checked in each case, so a pickup gives only its own item.
		for (uint8 item : {83, 84, 85})
			EXPECT_EQ(item == c.item, holds(item)) << (int)item;
		EXPECT_EQ(c.flagAfter, flag(c.flagIndex));
	}
}

TEST_F(Scene5110Test, NoticingTheBottleRenamesItemSix) {
	VelmoraEngine &e = start();
	Scene5110 room(&e);
	loadForActions(room);
	EXPECT_EQ(" item12", nameRow(room, 17)); // row 17 keeps row 13's name
	EXPECT_EQ(" item8", nameRow(room, 13));  // items 13 to 16 take item 9's name
	// The first notice sets the bottle flag to 1 and copies row 17's name into row 6; a second
	// notice leaves the flag at 1.
	room.dispatchCustomSceneAction(308);
	EXPECT_EQ(1, flag(kFlagBottle));
	EXPECT_EQ(" item12", nameRow(room, 6));
	room.dispatchCustomSceneAction(308);
	EXPECT_EQ(1, flag(kFlagBottle));
}

TEST_F(Scene5110Test, ChoiceFourNeedsTheFirstArrivalAbove) {
	VelmoraEngine &e = start();
	Scene5110 room(&e);
	Common::Array<DialogueChoiceRecord> records;
	for (uint8 opened : {0, 1}) {
		flag(kFlagChoiceFour) = opened;
		// Called before load; records are rebuilt to 700 entries each time, and only record 4's
		// availability follows flag 370.
		room.initializeWerewolfDialogueRecords(records);
		ASSERT_EQ(700u, records.size());
		EXPECT_EQ(opened, records[4].isAvailable);
		EXPECT_EQ(2, dialogueEffect(records[4]));
		EXPECT_EQ(1, records[5].isAvailable);
		EXPECT_EQ(0, dialogueNavigation(records[5]));
		EXPECT_EQ(2, dialogueNavigation(records[73]));
	}
	loadForActions(room);
	// After load, action 309 sets the greeted flag and ends outside the conversation.
	room.dispatchCustomSceneAction(309);
	EXPECT_EQ(1, flag(kFlagGreeted));
	EXPECT_FALSE(room.inWerewolfConversation());
}

TEST_F(Scene5110Test, TheElevatorsWaysOut) {
	struct Case {
		uint16 action;
		uint16 state;
		bool cut;
	};
	// 302 rides to 5120 and 304 to 5101; 303 stays in 5110 but still sets the elevator flag; 302
	// cut 300 ms in stays and leaves the flag at 0.
	const Case cases[] = {{302, 5120, false}, {304, 5101, false}, {303, 5110, false}, {302, 5110, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << (c.cut ? " cut short" : ""));
		VelmoraEngine &e = start();
		Salon room(&e);
		loadForActions(room);
		if (c.cut)
			room.leaveAtMillis = millis() + 300;
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.state, state().gameplayState);
		EXPECT_EQ(c.cut ? 0 : 1, flag(kFlagElevatorUsed));
		if (!c.cut) {
			for (uint8 item : {2, 3, 4})
				EXPECT_EQ(5, room.hotspotTable().itemDefaultStrip(item));
		}
	}
}

TEST_F(Scene5110Test, TheGreetingComesOnceAndNotInTheTransformedSalon) {
	for (uint8 transformed : {0, 2}) {
		SCOPED_TRACE(transformed);
		// State 5111 is the elevator arrival; the greeting is set only in the untransformed salon,
		// and both ends hide the elevator layer and release the overlay.
		VelmoraEngine &e = start(5111, transformed);
		Scene5110 room(&e);
		loadForActions(room);
		room.runCustomEntrySequence();
		EXPECT_EQ(transformed ? 0 : 1, flag(kFlagGreeted));
		EXPECT_FALSE(room.overlayPlayer().replacesActor);
		EXPECT_FALSE(room.layerStack().activeLayer(Scene5110::kElevatorLayer)->sprite.visible);
	}
}

TEST_F(Scene5110Test, WalkTargetsSkipTheMiddleColumns) {
	struct Case {
		uint8 transformed;
		int x, toX;
	};
	// Untransformed, x between 201 and 360 goes to the nearer edge (250 is 49 from 201 and 110
	// from 360; 300 is 60 from 360), 100 goes up to 180 and 500 down to 407; transformed, 500
	// stays and 900 goes down to 646.
	const Case cases[] = {{0, 100, 180}, {0, 250, 201}, {0, 300, 360}, {0, 500, 407}, {2, 500, 500}, {2, 900, 646}};
	for (const Case &c : cases) {
		VelmoraEngine &e = start(5110, c.transformed);
		Scene5110 room(&e);
		loadForActions(room);
		int x = c.x, y = 100;
		room.adjustCustomWalkTargetToFloorMask(x, y);
		EXPECT_EQ(c.toX, x) << c.x << (c.transformed ? " transformed" : "");
	}
}

} // namespace
