// Room 2020, the princess and the tiger: the hotspots each story state
// leaves, the gifts to the tiger and the tooth, the hat and the sunglasses,
// the conversation's introduction, the departure and what interruptions
// leave behind.

#include "chapter_room_fixture.h"

#include "chapter2/scene2020.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;
using RoomFixtures::kHighItemColour;

class Scene2020Test : public ChapterRoomTest {
protected:
	/** The room; the test room's colours 20 and 30 carry hotspot items `doorItem` and `highItem` as loaded. */
	Scene2020 &load(uint8 doorItem = 1, uint8 highItem = 3, uint16 roomState = 2020) {
		// Writes the two hotspot items into chunk 3 at offset 256 plus the colour, so the room's
		// colour map starts from these items when it loads.
		RoomFixtures::RoomFiles f = chapterRoomFiles(2020);
		f.chunks[3][256 + kDoorColour] = doorItem;
		f.chunks[3][256 + kHighItemColour] = highItem;
		installChapterRoom(folder, 2020, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		// Flags 137 and 138 are set to 1 before the room is made, so the hat and sunglasses count
		// as present by default. Tests that need other values set the flags after load and apply
		// the state again.
		flag(137) = 1;
		flag(138) = 1;
		room = std::make_unique<Scene2020>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Reads the live colour map, so the result reflects the last call to
	// applySceneStateToHotspotsAndPatches.
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	std::unique_ptr<Scene2020> room;
};

TEST_F(Scene2020Test, HotspotsFollowTheStoryFlags) {
	struct Case {
		uint8 loadedItem;
		uint8 left, hat, sunglasses, tooth;
		uint8 item;
	};
	// Each row gives the item loaded on the door colour, then flags 134 (left), 137 (hat), 138
	// (sunglasses) and 135 (tooth), then the expected item. For example, {10, 1, 0, 1, 0, 0} shows
	// that clearing the hat flag removes item 10 even after the princess has left. The {3, 0, 1,
	// 1, t, x} rows show item 3 only while the tooth flag is exactly 1, and not at 0, 2 or 7.
	const Case cases[] = {
	    {10, 0, 1, 1, 0, 1}, {10, 1, 1, 1, 0, 2}, {10, 1, 0, 1, 0, 0}, {9, 0, 1, 1, 0, 0}, {9, 1, 1, 0, 0, 2},
	    {12, 1, 1, 1, 0, 8}, {12, 1, 1, 0, 0, 2}, {12, 1, 0, 0, 0, 0}, {11, 1, 0, 1, 0, 8}, {11, 0, 0, 1, 0, 0},
	    {1, 1, 1, 1, 0, 0},  {1, 0, 1, 1, 0, 1},  {3, 0, 1, 1, 1, 3},  {3, 0, 1, 1, 0, 0}, {3, 0, 1, 1, 2, 0},
	    {3, 0, 1, 1, 7, 0},  {2, 0, 1, 1, 0, 2},  {2, 1, 1, 1, 0, 0},  {8, 1, 1, 1, 0, 0}, {8, 0, 1, 1, 0, 8},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "item " << (int)c.loadedItem << " left " << (int)c.left << " hat "
		                                << (int)c.hat << " glasses " << (int)c.sunglasses << " tooth "
		                                << (int)c.tooth);
		Scene2020 &r = load(c.loadedItem);
		flag(134) = c.left;
		flag(137) = c.hat;
		flag(138) = c.sunglasses;
		flag(135) = c.tooth;
		// Code 0xFF applies every part of the state. The follow-up call with code 2 checks that a
		// tooth-only update does not undo what the other flags decided.
		r.applySceneStateToHotspotsAndPatches(0xFF);
		EXPECT_EQ(itemOf(kDoorColour), c.item);
		// A tooth update alone keeps what the other flags say.
		r.applySceneStateToHotspotsAndPatches(2);
		EXPECT_EQ(itemOf(kDoorColour), c.item);
	}
}

TEST_F(Scene2020Test, ItemsLyingOnTheFloorAreWalkedToFromTheSamePoint) {
	Scene2020 &r = load(9, 11);
	flag(134) = 1;
	r.applySceneStateToHotspotsAndPatches(0xFF);
	EXPECT_EQ(r.hotspotTable().actionTarget(2).walkTo, ScenePoint(186, 424));
	EXPECT_EQ(r.hotspotTable().actionTarget(8).facePoint, ScenePoint(162, 384));
}

TEST_F(Scene2020Test, TheToothComesOutThenIsTaken) {
	Scene2020 &r = load(1, 3);
	state().addInventoryItem(0, 69);
	state().addInventoryItem(0, 17);
	EXPECT_EQ(itemOf(kHighItemColour), 0) << "no tooth yet";
	// Before tooth flag 135 reaches 1, action 305 still returns true but gives nothing.
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_FALSE(holds(38)) << "nothing to pick up";

	EXPECT_TRUE(r.dispatchCustomSceneAction(313));
	EXPECT_EQ(flag(136), 1);
	EXPECT_FALSE(holds(69));
	EXPECT_EQ(flag(135), 0);

	EXPECT_TRUE(r.dispatchCustomSceneAction(314));
	EXPECT_EQ(flag(135), 1);
	EXPECT_FALSE(holds(17));
	EXPECT_EQ(itemOf(kHighItemColour), 3);
	EXPECT_EQ(itemOf(kDoorColour), 1) << "the princess stays";
	// Layer 3 must be left on frame 25 or later, so the action returns only after its animation
	// has run out.
	EXPECT_GE(r.layerStack().activeLayer(3)->sprite.frame, 25) << "the gift's animation ran to its end";

	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(flag(135), 2);
	EXPECT_TRUE(holds(38));
	EXPECT_EQ(itemOf(kHighItemColour), 0);
	EXPECT_EQ(itemOf(kDoorColour), 1);
}

/** Notes whether the princess may gesture when the tooth's patch is applied. */
class ToothPatchProbe : public Scene2020 {
public:
	using Scene2020::Scene2020;
	// Records princessGesturesAllowed() each time the state is applied with code 2, before the
	// base class handles it. This captures the value at the moment the tooth's patch runs.
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override {
		if (code == 2)
			gesturesAtToothPatch.push_back(princessGesturesAllowed());
		return Scene2020::applyCustomSceneStateToHotspotsAndPatches(code);
	}
	std::vector<bool> gesturesAtToothPatch;
};

TEST_F(Scene2020Test, ThePrincessMayGestureAgainOnceTheToothIsInHand) {
	installChapterRoom(folder, 2020, chapterRoomFiles(2020));
	makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 2020;
	// Tooth flag 1 is set before the room is built, so the pickup is available at once.
	// gesturesAtToothPatch is then cleared to drop anything recorded while loading.
	flag(135) = 1;
	ToothPatchProbe r(engine.get());
	loadForActions(r);
	r.gesturesAtToothPatch.clear();
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(flag(135), 2);
	EXPECT_TRUE(holds(38));
	// The pickup must apply the code-2 state exactly once.
	ASSERT_EQ(r.gesturesAtToothPatch.size(), 1u);
	EXPECT_TRUE(r.gesturesAtToothPatch[0]) << "gestures come back right after the pickup's animation";
	EXPECT_TRUE(r.princessGesturesAllowed());
}

TEST_F(Scene2020Test, TheTigerReactsFromWhereItIs) {
	// Pairs of current tiger frame and reaction frame. Frames 0 to 14 give 23, 15 gives 24, 18 and
	// 19 give 27, and 22 gives 24. Frames 23 and above come back unchanged, as 30 and 35 show.
	const std::pair<uint8, uint8> cases[] = {{0, 23},  {14, 23}, {15, 24}, {18, 27}, {19, 27},
	                                         {22, 24}, {23, 23}, {30, 30}, {35, 35}};
	for (const auto &[from, to] : cases) {
		EXPECT_EQ(Scene2020::tigerReactionFrame(from), to) << (int)from;
	}
}

// Steps the idle 20000 times and checks the frames on layer 1. The frame never passes 22, and each
// change is either a step of one or a return to 0. A return to 0 comes only from frame 14 or
// later. Frame 18 is the only one that repeats, and it must occur at least once.
TEST_F(Scene2020Test, TheTigerIdlesThroughItsLoopHoldAndReturn) {
	Scene2020 &r = load();
	uint8 previous = 0;
	bool held = false;
	for (int i = 0; i < 20000; i++) {
		r.advanceTigerIdleFrame();
		const uint8 f = r.layerStack().activeLayer(1)->sprite.frame;
		ASSERT_LE(f, 22);
		if (f == 0) {
			ASSERT_TRUE(previous == 0 || previous >= 14) << (int)previous;
		} else if (f != previous) {
			ASSERT_EQ(f, previous + 1);
		} else {
			ASSERT_EQ(f, 18) << "only the hold waits";
		}
		held |= f == 18;
		previous = f;
	}
	EXPECT_TRUE(held);
}

// Marks the first byte of colours 144 to 159 with the colour's own index. After 299 ms nothing has
// moved. The 300th ms rotates the block by one: 159 lands on 144, 144 on 145, and 158 on 159.
TEST_F(Scene2020Test, ThePaletteCyclesEvery300Ms) {
	Scene2020 &r = load();
	Common::Array<byte> &palette = r.surfaces().workingPalette;
	ASSERT_GE(palette.size(), 480u);
	for (uint32 c = 144; c < 160; c++)
		palette[c * 3] = (byte)c;
	r.advanceCustomGameplayLoop(299);
	EXPECT_EQ(palette[144 * 3], 144);
	r.advanceCustomGameplayLoop(1);
	EXPECT_EQ(palette[144 * 3], 159);
	EXPECT_EQ(palette[145 * 3], 144);
	EXPECT_EQ(palette[159 * 3], 158);
	EXPECT_EQ(palette[143 * 3], palette[143 * 3]);
}

// While flag 134 is 0, actions 303 and 311 give nothing. Once the flag is set and applied, the
// door colour holds item 2 and the high colour item 8. Each action then clears its flag (137 or
// 138), adds item 40 or 39 and empties its hotspot.
TEST_F(Scene2020Test, TheHatAndSunglassesWaitForThePrincessToLeave) {
	Scene2020 &r = load(9, 11);
	EXPECT_TRUE(r.dispatchCustomSceneAction(303));
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(flag(137), 1);
	EXPECT_EQ(flag(138), 1);
	EXPECT_FALSE(holds(40));

	flag(134) = 1;
	r.applySceneStateToHotspotsAndPatches(0xFF);
	EXPECT_EQ(itemOf(kDoorColour), 2);
	EXPECT_EQ(itemOf(kHighItemColour), 8);
	EXPECT_TRUE(r.dispatchCustomSceneAction(303));
	EXPECT_EQ(flag(137), 0);
	EXPECT_TRUE(holds(40));
	EXPECT_EQ(itemOf(kDoorColour), 0);
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(flag(138), 0);
	EXPECT_TRUE(holds(39));
	EXPECT_EQ(itemOf(kHighItemColour), 0);
	// Taken once: later tries go to the shared handlers.
	state().removeInventoryItem(0, 40);
	// With flag 137 already 0, 303 still returns true but does not add item 40 again.
	EXPECT_TRUE(r.dispatchCustomSceneAction(303));
	EXPECT_FALSE(holds(40));
}

// Each action is cut off either by a flow leave requested before it starts or by a quit at 100 ms.
// Every case must leave the flags and inventory as they were. Each row presets flags 134 and 135
// so the action could otherwise proceed, for example 305 with the tooth at 1, or 303 and 311 with
// the princess gone.
TEST_F(Scene2020Test, InterruptedGiftsAndPickupsCommitNothing) {
	struct Case {
		uint16 action;
		uint8 left;
		uint8 tooth;
		bool leaveFlow;
	};
	const Case cases[] = {{313, 0, 0, false}, {313, 0, 0, true}, {314, 0, 0, false}, {314, 0, 0, true},
	                      {305, 0, 1, false}, {305, 0, 1, true}, {303, 1, 0, false}, {311, 1, 0, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << (c.leaveFlow ? " load" : " quit"));
		load(9, 11);
		flag(134) = c.left;
		flag(135) = c.tooth;
		state().addInventoryItem(0, 69);
		state().addInventoryItem(0, 17);
		if (c.leaveFlow)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		EXPECT_TRUE(room->dispatchCustomSceneAction(c.action));
		EXPECT_EQ(flag(135), c.tooth);
		EXPECT_EQ(flag(136), 0);
		EXPECT_EQ(flag(137), 1);
		EXPECT_EQ(flag(138), 1);
		EXPECT_TRUE(holds(69));
		EXPECT_TRUE(holds(17));
		EXPECT_FALSE(holds(38));
		EXPECT_FALSE(holds(39));
		EXPECT_FALSE(holds(40));
	}
}

TEST_F(Scene2020Test, ConversationRecordsAndTheIntroduction) {
	Scene2020 &r = load();
	Common::Array<DialogueChoiceRecord> records;
	r.initializePrincessDialogueRecords(records);
	// There are 700 records. Record 0 is available with navigation 1, record 73 navigates 2,
	// record 142 carries text 11, and record 4 starts unavailable.
	ASSERT_EQ(records.size(), 700u);
	EXPECT_EQ(records[0].isAvailable, 1);
	EXPECT_EQ(dialogueNavigation(records[0]), 1);
	EXPECT_EQ(dialogueNavigation(records[73]), 2) << "level 1's last choice goes back";
	EXPECT_EQ(records[142].textId, 11);
	EXPECT_EQ(records[4].isAvailable, 0);

	// With 60000 ms before the quit, the introduction can finish and flag 139 is set. With
	// quitAfter(50) in the next test, the flag stays 0.
	quitAfter(60000);
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(flag(139), 1) << "introduced before the menu";
}

TEST_F(Scene2020Test, AConversationCutShortLeavesTheIntroductionForLater) {
	Scene2020 &r = load();
	quitAfter(50);
	EXPECT_TRUE(r.dispatchCustomSceneAction(301));
	EXPECT_EQ(flag(139), 0);
}

// Action 309 moves the state to 2011, the listed remarks keep 2020, and 315 is not handled, so it
// returns false.
TEST_F(Scene2020Test, ExitAndRemarks) {
	Scene2020 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(309));
	EXPECT_EQ(state().gameplayState, 2011);
	for (uint16 id : {302, 304, 306, 307, 308, 310, 312}) {
		SCOPED_TRACE(id);
		Scene2020 &room2 = load();
		EXPECT_TRUE(room2.dispatchCustomSceneAction(id));
		EXPECT_EQ(state().gameplayState, 2020);
	}
	EXPECT_FALSE(load().dispatchCustomSceneAction(315));
}

// Playing from state 2020 leaves the actor at x 400 and sets flag 133.
TEST_F(Scene2020Test, TheFirstArrivalRemarksOnce) {
	VelmoraEngine &e = startRoom(2020, 2020);
	quitAfter(20000);
	Scene2020 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(r.activeActorX(), 400);
	EXPECT_EQ(flag(133), 1);
}

// Starting in state 2021 runs the departure: flag 134 is set, the state moves to 2091 and layer 2
// is hidden. The next test quits at 300 ms, and then none of this is written.
TEST_F(Scene2020Test, ThePrincessLeavesAndTheRoomHandsOverToTheAltar) {
	VelmoraEngine &e = startRoom(2020, 2021);
	quitAfter(60000);
	Scene2020 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(134), 1);
	EXPECT_EQ(state().gameplayState, 2091);
	EXPECT_FALSE(r.layerStack().activeLayer(2)->sprite.visible);
}

TEST_F(Scene2020Test, ADepartureCutShortKeepsThePrincess) {
	VelmoraEngine &e = startRoom(2020, 2021);
	quitAfter(300);
	Scene2020 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(flag(134), 0);
	EXPECT_EQ(state().gameplayState, 2021);
}

// A flow leave requested before runPrincessExitCutscene is called stops it before flag 134 or the
// state changes.
TEST_F(Scene2020Test, ALoadedGameStopsTheDepartureBeforeAnythingIsWritten) {
	Scene2020 &r = load(1, 3, 2021);
	engine->requestLeaveCurrentFlow();
	r.runPrincessExitCutscene();
	EXPECT_EQ(flag(134), 0);
	EXPECT_EQ(state().gameplayState, 2021);
}

} // namespace
