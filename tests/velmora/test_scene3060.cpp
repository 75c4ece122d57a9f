// Room 3060: the globe buttons and their ring of runs, the red button's spin
// and code, the secret door, the second names and the interruptions.

#include "chapter_room_fixture.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3060.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

// The file names the door colour item 2 and the high colour item 12, but the loaded room reads
// both as 7 until the secret door opens.
const uint8 kDoorColour = RoomFixtures::kDoorColour;
const uint8 kHiddenColour = RoomFixtures::kHighItemColour;

class Scene3060Test : public ChapterRoomTest {
protected:
	/** The door colour is item 2, the high colour item 12. */
	Scene3060 &load(uint16 roomState = 3060) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(3060);
		files.chunks[3][256 + kDoorColour] = 2;
		files.chunks[3][256 + kHiddenColour] = 12;
		installChapterRoom(folder, 3060, files);
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		e.gameplayState().gameplayState = roomState;
		// Slot 3 makes the first run's advance wrap to pair 0, which is why the cases' rings fill
		// from the front.
		e.gameplayState().sceneFlags[C3::kFlagGlobeRingSlot] = 3; // as a new game starts
		room = std::make_unique<Scene3060>(&e);
		loadForActions(*room);
		return *room;
	}
	uint8 item(uint8 colour) const { return room->surfaces().workingPaletteMask[256 + colour]; }
	// Copies the eight ring flags: four pairs of button and run length, in storage order.
	std::vector<uint8> ring() {
		std::vector<uint8> out;
		for (uint16 i = 0; i < 8; i++)
			out.push_back(flag(C3::kFlagGlobeRing + i));
		return out;
	}

	std::unique_ptr<Scene3060> room;
};

// A press of a button other than the last moves the slot to the next of four pairs, wrapping, and
// writes (button, 1) there; repeating the last button raises that pair's count. From slot 3, the
// code's runs (1,5), (2,2), (1,3), (2,4) fill pairs 0 to 3.
TEST_F(Scene3060Test, TheRingRecordsRunsOfEqualPresses) {
	struct Case {
		const char *name;
		std::vector<uint8> presses;
		uint8 startSlot, lastButton;
		std::vector<uint8> ring;
		uint8 slot;
		bool code;
	};
	const std::vector<uint8> code = {1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 2, 2, 2, 2};
	// Four single runs come first. The code's four runs then overwrite all four pairs, so the ring
	// ends exactly as it does with the code alone.
	std::vector<uint8> afterFourRuns = {1, 2, 1, 2};
	afterFourRuns.insert(afterFourRuns.end(), code.begin(), code.end());
	// With a leading 2 there are five runs from slot 3, landing in pairs 0, 1, 2, 3, 0. The last
	// run (2,4) overwrites pair 0 and the slot ends at 0. Read from pair 1 the runs are in order,
	// yet ringHoldsCode is false, as it is for the same ring reached from slot 0: the check reads
	// the pairs as stored.
	const Case cases[] = {
	    {"the code", code, 3, 0, {1, 5, 2, 2, 1, 3, 2, 4}, 3, true},
	    {"single presses", {1, 2, 1, 2}, 3, 0, {1, 1, 2, 1, 1, 1, 2, 1}, 3, false},
	    {"the code after four other runs", afterFourRuns, 3, 0, {1, 5, 2, 2, 1, 3, 2, 4}, 3, true},
	    {"one run too many", {2, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 2, 2, 2, 2}, 3, 0, {2, 4, 1, 5, 2, 2, 1, 3}, 0, false},
	    {"the right runs from another slot", code, 0, 0, {2, 4, 1, 5, 2, 2, 1, 3}, 0, false},
	    {"a slot index from a damaged save", {1, 2}, 200, 1, {0, 0, 2, 1, 0, 0, 0, 0}, 1, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene3060 &r = load();
		flag(C3::kFlagGlobeRingSlot) = c.startSlot;
		flag(C3::kFlagGlobeLastButton) = c.lastButton;
		// Damaged save: with slot 200 and last button 1, the first press continues a run and
		// changes none of the ring bytes. The second press starts a run in pair 1 (201 wraps to
		// 1).
		for (uint8 press : c.presses)
			r.recordButtonPress(press);
		EXPECT_EQ(c.ring, ring());
		EXPECT_EQ(c.slot, flag(C3::kFlagGlobeRingSlot));
		EXPECT_EQ(c.code, r.ringHoldsCode());
	}
}

TEST_F(Scene3060Test, ARunPast255PressesWrapsItsCount) {
	Scene3060 &r = load();
	// 257 presses of one button form one run whose count wraps past 255: 257 mod 256 = 1, stored
	// in pair 0 beside button 1.
	for (int i = 0; i < 257; i++)
		r.recordButtonPress(1);
	EXPECT_EQ(1, flag(C3::kFlagGlobeRing));
	EXPECT_EQ(1, flag(C3::kFlagGlobeRing + 1));
}

TEST_F(Scene3060Test, ButtonsTurnTheGlobeAndRecordThePress) {
	Scene3060 &r = load();
	// The ring's (2,1), (1,2) shows that 317 is button 2 and 316 is button 1. 317 sets the
	// position to 29, and two presses of 316 then bring it to 1.
	EXPECT_TRUE(r.dispatchCustomSceneAction(317));
	EXPECT_EQ(29, flag(C3::kFlagGlobePosition));
	EXPECT_TRUE(r.dispatchCustomSceneAction(316));
	EXPECT_TRUE(r.dispatchCustomSceneAction(316));
	EXPECT_EQ(1, flag(C3::kFlagGlobePosition));
	EXPECT_EQ((std::vector<uint8>{2, 1, 1, 2, 0, 0, 0, 0}), ring());
	EXPECT_EQ(1, flag(C3::kFlagGlobeUsed));
	EXPECT_FALSE(r.layerStack().activeLayer(2)->sprite.visible);
}

TEST_F(Scene3060Test, TheRedButtonSpinsToTheEndAndOpensTheDoorOnlyForTheCode) {
	for (bool right : {true, false}) {
		SCOPED_TRACE(right ? "right" : "wrong");
		Scene3060 &r = load();
		// Position 7 before the spin; the red button must carry it to 29 whether or not the code
		// is right.
		flag(C3::kFlagGlobePosition) = 7;
		// Thirteen presses leave the last run at three presses of 2; only the fourteenth completes
		// (2,4).
		for (uint8 press : {1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 2, 2, 2})
			r.recordButtonPress(press);
		if (right)
			r.recordButtonPress(2);
		EXPECT_EQ(7, item(kDoorColour));
		EXPECT_EQ(7, item(kHiddenColour));
		EXPECT_TRUE(r.dispatchCustomSceneAction(318));
		EXPECT_EQ(29, flag(C3::kFlagGlobePosition));
		EXPECT_EQ(1, flag(C3::kFlagGlobeUsed));
		EXPECT_EQ(right ? 1 : 0, flag(C3::kFlagSecretDoor));
		EXPECT_EQ(right ? 2 : 7, item(kDoorColour));
		EXPECT_EQ(right ? 0 : 7, item(kHiddenColour));
		// A wrong code resets the ring to the new-game values: all zero, slot 3, no last button.
		if (!right) {
			EXPECT_EQ(std::vector<uint8>(8, 0), ring());
			EXPECT_EQ(3, flag(C3::kFlagGlobeRingSlot));
			EXPECT_EQ(0, flag(C3::kFlagGlobeLastButton));
		}
		// Once open, every button only says a line.
		flag(C3::kFlagSecretDoor) = 1;
		EXPECT_TRUE(r.dispatchCustomSceneAction(316));
		EXPECT_EQ(29, flag(C3::kFlagGlobePosition));
	}
}

TEST_F(Scene3060Test, InterruptionsRecordNothing) {
	struct Case {
		const char *name;
		uint16 action;
		uint32 quitAt; ///< 0: a loaded game before the action
	};
	const Case cases[] = {
	    {"button, quit", 316, 100}, {"button, load", 317, 0}, {"red button, quit in the spin", 318, 1000},
	    {"red button, load", 318, 0}, {"door walk, load", 303, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene3060 &r = load();
		// The ring is filled with the code first, so an interrupted red button would otherwise
		// have a door to open.
		for (uint8 press : {1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 2, 2, 2, 2})
			r.recordButtonPress(press);
		// The door walk case opens the door first, and its flag is expected to stay 1 while every
		// other case's stays 0.
		if (c.action == 303)
			flag(C3::kFlagSecretDoor) = 1;
		// Copied after the presses and before the interruption, so only the action's own writes
		// would differ.
		const std::vector<uint8> before = ring();
		if (c.quitAt)
			quitAfter(c.quitAt);
		else
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(before, ring());
		EXPECT_EQ(0, flag(C3::kFlagGlobeUsed));
		EXPECT_EQ(c.action == 303 ? 1 : 0, flag(C3::kFlagSecretDoor));
		EXPECT_EQ(3060, state().gameplayState);
	}
}

TEST_F(Scene3060Test, TheDoorLeadsThroughAndTheFirstPassageIsRemembered) {
	struct Case {
		uint8 door, after;
	};
	// Door 0 stays 0, while 1 and 2 both end at 2; every case reaches 3070.
	for (const Case &c : {Case{0, 0}, Case{1, 2}, Case{2, 2}}) {
		SCOPED_TRACE(c.door);
		Scene3060 &r = load();
		flag(C3::kFlagSecretDoor) = c.door;
		EXPECT_TRUE(r.dispatchCustomSceneAction(303));
		EXPECT_EQ(c.after, flag(C3::kFlagSecretDoor));
		EXPECT_EQ(3070, state().gameplayState);
	}
}

TEST_F(Scene3060Test, NamingRemarksSetTheirBitOnce) {
	Scene3060 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_TRUE(r.dispatchCustomSceneAction(306));
	// Each naming action sets its own bit, 0x05 between them; the repeated 308 leaves its bit as
	// it was.
	EXPECT_EQ(0x05, flag(C3::kFlag3060RenamedItems));
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(3051, state().gameplayState);
}

TEST_F(Scene3060Test, ThePassageEntryPlacesThePlayerThere) {
	Scene3060 &r = load(3061);
	// State 3061 places the player at (426, 353) on load already, and the entry sequence keeps
	// that spot.
	EXPECT_EQ(426, r.activeActorX());
	EXPECT_EQ(353, r.activeActorY());
	r.runCustomEntrySequence();
	EXPECT_EQ(426, r.activeActorX());
	EXPECT_EQ(353, r.activeActorY());
}

} // namespace
