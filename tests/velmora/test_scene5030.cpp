// Room 5030: the cart's arrival, the scouts' walking and transitions, the
// conversations' records and their end, the deck of cards and the hand-off of
// the underpants.

#include "chapter5_fixture.h"

#include "chapter5/scene5030.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;

using Camp = LeavingRoom<Scene5030>;

// Flags 336 to 338 hold the arrival, the deck's progress and the introductions; items 72 and 83
// are the deck and the underpants.
const uint16 kFlagArrival = 336;
const uint16 kFlagDeck = 337;
const uint16 kFlagIntroduced = 338;
const uint8 kDeck = 72;
const uint8 kUnderpants = 83;
const uint8 kDeckColour = RoomFixtures::kDoorColour;

class Scene5030Test : public Chapter5RoomTest {
protected:
	/** The door colour names the deck (hotspot item 6); chunks 13 and 14 hold Vuv's 11 images. */
	VelmoraEngine &start() {
		RoomFixtures::RoomFiles files = roomFiles(5030);
		// The door colour maps to hotspot item 6, the deck.
		files.chunks[3][256 + kDeckColour] = 6;
		return startChapter5Room(5030, 5030, files);
	}
	static uint8 frameOf(Scene5030 &room, uint32 layer) { return room.layerStack().activeLayer(layer)->sprite.frame; }
	static bool visible(Scene5030 &room, uint32 layer) { return room.layerStack().activeLayer(layer)->sprite.visible; }
	static uint8 deckHotspot(Scene5030 &room) { return room.hotspotTable().hotspotColorMap()[kDeckColour]; }
	/** Ticks the room until the scouts' transition is over; the number of ticks. */
	static int tickUntilSettled(Scene5030 &room, uint32 ms) {
		int ticks = 0;
		// The 1000-tick cap ends the loop if a transition never finishes, so the returned count
		// shows the failure instead of the test hanging.
		while ((room.scoutsStopping() || room.scoutsResuming()) && ticks < 1000) {
			room.advanceCustomGameplayLoop(ms);
			ticks++;
		}
		return ticks;
	}
};

TEST_F(Scene5030Test, TheCartArrivesAndTheRemarkComesOnce) {
	VelmoraEngine &e = start();
	Scene5030 room(&e);
	loadForActions(room);
	const uint32 begin = millis();
	room.runCustomEntrySequence();
	// 35 frames of 18 ms, then slower: 22, 28, 33, 40, 50, 66, 100 ms frames.
	EXPECT_GE(millis() - begin, 35u * 18 + 4 * (22 + 25 + 28 + 33 + 40) + 2 * (50 + 66) + 100 + 200);
	// After the arrival the cart layer is hidden, the actor stands at (338, 363) and flag 336 is
	// set.
	EXPECT_FALSE(visible(room, Scene5030::kCartLayer));
	EXPECT_FALSE(room.overlayPlayer().replacesActor);
	EXPECT_EQ(338, room.activeActorX());
	EXPECT_EQ(363, room.activeActorY());
	EXPECT_EQ(1, flag(kFlagArrival));

	VelmoraEngine &e2 = start();
	Camp again(&e2);
	loadForActions(again);
	// Leaving at 300 ms cuts the arrival: flag 336 stays 0, yet the cart is still hidden and the
	// actor restored.
	again.leaveAtMillis = millis() + 300;
	again.runCustomEntrySequence();
	EXPECT_EQ(0, flag(kFlagArrival));
	EXPECT_FALSE(visible(again, Scene5030::kCartLayer));
	EXPECT_FALSE(again.overlayPlayer().replacesActor);
}

TEST_F(Scene5030Test, TheScoutsWalkThenStopAndResume) {
	VelmoraEngine &e = start();
	Scene5030 room(&e);
	loadForActions(room);
	ASSERT_TRUE(visible(room, Scene5030::kVanessaLayer));
	// Both scouts start on frame 0, so nine 100 ms ticks leave them on 9 mod 8 = 1.
	for (int i = 0; i < 9; i++)
		room.advanceCustomGameplayLoop(100);
	EXPECT_EQ(1, frameOf(room, Scene5030::kVanessaLayer)); // eight walking frames, then round again
	EXPECT_EQ(1, frameOf(room, Scene5030::kGladysLayer));

	// Once halted, Vanessa rests on frame 15 and Gladys on frame 21.
	room.startScoutStopTransition();
	// Gladys needs 13 steps from frame 1 to 14; the transition ends one tick after.
	EXPECT_EQ(14, tickUntilSettled(room, 100));
	EXPECT_TRUE(room.scoutsHalted());
	EXPECT_EQ(15, frameOf(room, Scene5030::kVanessaLayer));
	EXPECT_EQ(21, frameOf(room, Scene5030::kGladysLayer));

	// The music is stopped first so that the check after the resume shows the resume cleared the
	// stop.
	room.stopSceneMusic();
	EXPECT_EQ((uint32)AmbientAudioProfile::kNoMusic, room.ambientAudioProfile().musicMode);
	room.startScoutResumeTransition();
	EXPECT_EQ(7, tickUntilSettled(room, 100)); // Gladys 14 -> 20 in six steps, then one more tick
	EXPECT_FALSE(room.scoutsHalted());
	EXPECT_FALSE(room.sceneMusicStopped());
	EXPECT_EQ(0, frameOf(room, Scene5030::kVanessaLayer));
	EXPECT_EQ(0, frameOf(room, Scene5030::kGladysLayer));
}

TEST_F(Scene5030Test, HaltedScoutsRestOrBlink) {
	VelmoraEngine &e = start();
	Scene5030 room(&e);
	loadForActions(room);
	room.startScoutStopTransition();
	tickUntilSettled(room, 100);
	bool blinked = false;
	// Over 400 ticks of 125 ms the halted scouts show only their rest frames or Vanessa 19 and
	// Gladys 25, and Vanessa must blink at least once.
	for (int i = 0; i < 400; i++) {
		room.advanceCustomGameplayLoop(125);
		const uint8 vanessa = frameOf(room, Scene5030::kVanessaLayer);
		ASSERT_TRUE(vanessa == 15 || vanessa == 19) << (int)vanessa;
		const uint8 gladys = frameOf(room, Scene5030::kGladysLayer);
		ASSERT_TRUE(gladys == 21 || gladys == 25) << (int)gladys;
		blinked |= vanessa == 19;
	}
	EXPECT_TRUE(blinked);
}

TEST_F(Scene5030Test, ConversationRecordsOfBothScouts) {
	VelmoraEngine &e = start();
	Scene5030 room(&e);
	Scene5030::ScoutDialogueRecords vanessa, gladys;
	room.initializeVanessaDialogueRecords(vanessa);
	room.initializeGladysDialogueRecords(gladys);
	// Each scout's table holds 700 records.
	ASSERT_EQ(700u, vanessa.choices.size());
	ASSERT_EQ(700u, gladys.interjectionTextIds.size());
	struct Case {
		uint32 index;
		uint8 available, navigation, text, retires, interjection;
		bool gladys;
	};
	const Case cases[] = {
	    {0, 1, 1, 2, 1, 0, false},  {4, 1, 0, 6, 0, 4, false},  {70, 1, 3, 7, 1, 5, false},
	    {73, 1, 2, 10, 0, 8, false}, {72, 1, 2, 9, 0, 7, true}, {73, 0, 0, 0, 0, 0, true},
	    {5, 0, 0, 0, 0, 0, false},
	};
	// Each case is {index, available, navigation, text id, retires, interjection, scout}. An
	// available record replies with its own text id. Vanessa's record 5 and Gladys's record 73 are
	// all zero yet still selectable.
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (c.gladys ? "Gladys " : "Vanessa ") << c.index);
		const Scene5030::ScoutDialogueRecords &r = c.gladys ? gladys : vanessa;
		const DialogueChoiceRecord &record = r.choices[c.index];
		EXPECT_EQ(c.available, record.isAvailable);
		EXPECT_EQ(1, record.isSelectable);
		EXPECT_EQ(c.navigation, dialogueNavigation(record));
		EXPECT_EQ(c.text, record.textId);
		if (c.available) {
			EXPECT_EQ(c.text, dialogueReplyTextId(record));
		}
		EXPECT_EQ(c.retires, dialogueEffect(record));
		EXPECT_EQ(c.interjection, r.interjectionTextIds[c.index]);
	}
}

TEST_F(Scene5030Test, AConversationWithoutMenuTextsSaysFarewellAndTheScoutsWalkOn) {
	for (uint16 action : {308, 312}) {
		SCOPED_TRACE(action);
		VelmoraEngine &e = start();
		Scene5030 room(&e);
		loadForActions(room);
		// Without menu texts, actions 308 and 312 both set flag 338 and leave the scouts walking,
		// the music on and Ron hidden.
		EXPECT_TRUE(room.dispatchCustomSceneAction(action));
		EXPECT_EQ(1, flag(kFlagIntroduced));
		EXPECT_FALSE(room.scoutsHalted());
		EXPECT_FALSE(room.scoutsStopping() || room.scoutsResuming());
		EXPECT_FALSE(visible(room, Scene5030::kRonLayer));
		EXPECT_FALSE(room.sceneMusicStopped());
	}
	VelmoraEngine &e = start();
	Camp room(&e);
	loadForActions(room);
	// Leaving at 50 ms cuts the conversation before flag 338 is written.
	room.leaveAtMillis = millis() + 50;
	room.dispatchCustomSceneAction(308);
	EXPECT_EQ(0, flag(kFlagIntroduced));
}

TEST_F(Scene5030Test, TheDeckIsRefusedUntilTheHandOff) {
	struct Case {
		const char *name;
		uint8 deckFlag;
		bool holdsDeck;
		uint8 deckFlagAfter;
		bool holdsAfter;
		uint8 hotspotAfter;
	};
	// Each case is {deck flag, deck held, flag after, held after, hotspot after}. Flag 0 refuses
	// and keeps hotspot 6, and flag 1 lets the deck be picked up and moves the flag to 2. Flag 2
	// or a deck already held changes nothing.
	const Case cases[] = {
	    {"not offered: refused", 0, false, 0, false, 6},
	    {"offered: picked up", 1, false, 2, true, 0},
	    {"taken: a remark", 2, false, 2, false, 0},
	    {"held: a remark", 1, true, 1, true, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start();
		Scene5030 room(&e);
		loadForActions(room);
		flag(kFlagDeck) = c.deckFlag;
		if (c.holdsDeck)
			room.addInventoryItem(kDeck);
		room.applySceneStateToHotspotsAndPatches(0xFF);
		EXPECT_TRUE(room.dispatchCustomSceneAction(306));
		EXPECT_EQ(c.deckFlagAfter, flag(kFlagDeck));
		EXPECT_EQ(c.holdsAfter, holds(kDeck));
		EXPECT_EQ(c.hotspotAfter, deckHotspot(room));
		// Every case leaves the scouts walking and Ron hidden.
		EXPECT_FALSE(room.scoutsHalted());
		EXPECT_FALSE(visible(room, Scene5030::kRonLayer));
	}
}

TEST_F(Scene5030Test, TheHandOffTakesTheUnderpantsAndGivesTheDeck) {
	struct Case {
		const char *name;
		bool introduced;
		bool holdsDeck;
		uint8 deckFlag;
		bool holdsUnderpants;
	};
	// Before the introductions the underpants stay. After them the underpants are taken and the
	// deck given with flag 2, unless the deck is already held, which leaves flag 1.
	const Case cases[] = {
	    {"before the introductions", false, false, 0, true},
	    {"after them", true, false, 2, false},
	    {"with the deck already held", true, true, 1, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = start();
		Scene5030 room(&e);
		loadForActions(room);
		flag(kFlagIntroduced) = c.introduced;
		room.addInventoryItem(kUnderpants);
		if (c.holdsDeck)
			room.addInventoryItem(kDeck);
		// The region table is copied so the test can show that the hand-off leaves it unchanged.
		const Common::Array<byte> regions = room.surfaces().regionTable;
		EXPECT_TRUE(room.dispatchCustomSceneAction(311));
		EXPECT_EQ(c.deckFlag, flag(kFlagDeck));
		EXPECT_EQ(c.holdsUnderpants, holds(kUnderpants));
		EXPECT_TRUE(holds(kDeck) == (c.holdsDeck || c.deckFlag == 2));
		EXPECT_TRUE(room.surfaces().regionTable == regions);
		EXPECT_FALSE(room.scoutsHalted());
	}
}

TEST_F(Scene5030Test, AHandOffCutShortKeepsTheUnderpants) {
	// Cuts at 200 ms and at 2000 ms each leave the underpants held, the deck not given and the
	// walkable mask unchanged.
	for (uint32 at : {200u, 2000u}) {
		SCOPED_TRACE(at);
		VelmoraEngine &e = start();
		Camp room(&e);
		loadForActions(room);
		flag(kFlagIntroduced) = 1;
		room.addInventoryItem(kUnderpants);
		const Common::Array<byte> walkable = room.surfaces().walkableMask;
		room.leaveAtMillis = millis() + at;
		room.dispatchCustomSceneAction(311);
		EXPECT_EQ(0, flag(kFlagDeck));
		EXPECT_TRUE(holds(kUnderpants));
		EXPECT_FALSE(holds(kDeck));
		EXPECT_TRUE(room.surfaces().walkableMask == walkable);
	}
}

TEST_F(Scene5030Test, AConcurrentLineWithoutItsSampleLastsByItsSubtitle) {
	VelmoraEngine &e = start();
	Scene5030 room(&e);
	loadForActions(room);
	// 60000 is not a stage record, so no line starts.
	EXPECT_FALSE(room.startConcurrentPrimarySpeechCue(60000, 0, 441, 292, 0, 32, 63, Scene5030::kVanessa));
	EXPECT_FALSE(room.concurrentSpeechActive());
	ASSERT_TRUE(room.startConcurrentPrimarySpeechCue(Velmora::SceneTextStore::kFirstStageRecord, 0, 441, 292, 0, 32,
	                                                 63, Scene5030::kVanessa));
	EXPECT_EQ(1200u, room.concurrentSpeechDurationMillis()); // one subtitle line
	// The line is still active after 1100 ms and over once the full 1200 ms have passed.
	room.advanceCustomGameplayLoop(1100);
	EXPECT_TRUE(room.concurrentSpeechActive());
	room.advanceCustomGameplayLoop(100);
	EXPECT_FALSE(room.concurrentSpeechActive());
}

TEST_F(Scene5030Test, WalkTargetsStayLeftOfTheScouts) {
	VelmoraEngine &e = start();
	Scene5030 room(&e);
	loadForActions(room);
	// A target right of the scouts moves left to x 532 and down to the floor at y 200.
	int x = 900, y = 100;
	EXPECT_TRUE(room.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(532, x);
	EXPECT_EQ(200, y);
	// 301 rides back to the hub; 313 is not handled.
	EXPECT_TRUE(room.dispatchCustomSceneAction(301));
	EXPECT_EQ(5011, state().gameplayState);
	EXPECT_FALSE(room.dispatchCustomSceneAction(313));
}

} // namespace
