// Room 7100: the rescue entry and its conversation (won with item 34, lost
// in alternating lines), the plate, the trap and the rat, item 21, the
// hand-over into Vuv's inventory, Vuv's conversation and action 315, the
// hotspots the story reassigns, the rat's runs, Vuv's chatter, and what
// interrupted chains leave behind.

#include "chapter7_fixture.h"

#include "chapter7/scene7100.h"

#include "rooms/hotspot_table.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter7Fixtures;

// In these tests flag 6 allows the plate at 9 and refuses it at 8; kFlagTrap goes from 0 to 1 when
// baited and to 2 when the rat is caught.
const uint16 kFlagPlateAllowed = 6;
const uint16 kFlagRatRuns = 399;
const uint16 kFlagTrap = 400;
const uint16 kFlagItem21 = 401;
const uint16 kFlagPlateTaken = 402;

/** Colours of the test room's mask that name the items the story reassigns. */
struct StoryColour {
	uint8 colour, item;
};
// Each colour is written into the mask's colour table at load, so itemOf(colour) shows which item
// the story has moved it to.
const StoryColour kStoryColours[] = {{40, 3}, {41, 4}, {42, 5}, {43, 15}, {44, 16}};

/** The room with the item of a relation click chosen by the test. */
class Room : public AnsweringRoom<CutShortRoom<Chapter5Fixtures::LeavingRoom<Scene7100>>> {
public:
	using AnsweringRoom::AnsweringRoom;
	bool leaveInCurtain = false; ///< a game is loaded at the first poll that allows no skip

	// Sets the item of the next relation click, which action 340 hands over to Vuv.
	void give(uint8 item) { _actionRelationItem = item; }
	void setLastChatter(uint8 variant) { _lastChatterVariant = variant; }
	// Places the rat directly in a phase and frame, so a test can start from a rest or from any
	// point of a run.
	void setRat(uint8 phase, uint8 frame) {
		_ratPhase = phase;
		_ratFrame = frame;
	}
	// The leave is requested at every poll made without skip while leaveInCurtain is set, and
	// always before the base pollEvents runs.
	bool pollEvents(bool allowSkip) override {
		if (leaveInCurtain && !allowSkip)
			engine()->requestLeaveCurrentFlow();
		return AnsweringRoom::pollEvents(allowSkip);
	}
};

class Scene7100Test : public Chapter7RoomTest {
protected:
	Room &load(uint16 roomState = 7100) {
		RoomFixtures::RoomFiles files = roomFiles(7100, 5, 20);
		for (const StoryColour &c : kStoryColours)
			files.chunks[3][256 + c.colour] = c.item;
		// Item 4 is approached at (100, 200), facing the point (110, 120).
		Bytes &meta = files.chunks[4];
		// Offset 16 is the entry at index 4 in each table of four-byte x, y pairs, so these four
		// writes give item 4 its walk-to and face points.
		VelmoraFixtures::setUint16LE(meta, SceneHotspotTable::kMetadataWalkTo + 16, 100);
		VelmoraFixtures::setUint16LE(meta, SceneHotspotTable::kMetadataWalkTo + 18, 200);
		VelmoraFixtures::setUint16LE(meta, SceneHotspotTable::kMetadataFacePoints + 16, 110);
		VelmoraFixtures::setUint16LE(meta, SceneHotspotTable::kMetadataFacePoints + 18, 120);
		files.resource003 = conversationStageText({710}, {96, 97, 99, 42, 40, 41});
		startRaz(7100, roomState, files);
		// Both flags start at 1 so that an interrupted chain can be seen to leave them untouched.
		flag(kFlagRatRuns) = 1;
		flag(kFlagItem21) = 1;
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	/** The room entered afresh in the same game. */
	Room &reenter() {
		// A new room on the same engine keeps the engine's flags, inventory and rescue toggle, as
		// entering the room again in one game would.
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	bool vuvHolds(uint8 item) { return state().holdsInventoryItem(kOwnerVuv, item); }
	std::unique_ptr<Room> room;
};

TEST_F(Scene7100Test, FromTheRescueEntryWithTheResultsOfRoom6070) {
	// Room 6070's arrival leaves Raz found and the state at 7101; a lost
	// conversation keeps the player in the room, alternating Vuv's lines.
	load(7101);
	// These are the two flags that a won rescue clears to 0 further down.
	flag(249) = 1;
	flag(246) = 1;
	// A lost conversation flips rescueEntryToggle on each entry, 0 to 1 the first time and back to
	// 0 the second, while the state stays 7101.
	for (uint8 expectedToggle : {1, 0}) {
		Room &r = reenter();
		r.answers = {4};
		r.runCustomEntrySequence();
		EXPECT_EQ(r.menusShown, 2) << "level 1 without item 34, backed out";
		EXPECT_EQ(engine->rescueEntryToggle(), expectedToggle);
		EXPECT_EQ(state().gameplayState, 7101);
		EXPECT_EQ(flag(250), 0);
		EXPECT_EQ(r.activeActorX(), 540);
		EXPECT_EQ(r.activeActorY(), 369);
		EXPECT_EQ(r.talkStrip(), 0);
		EXPECT_FALSE(r.conversationRunning());
	}

	// In the room: the plate, the trap, the rat, item 21 and a hand-over.
	Room &r = *room;
	// With the plate allowed, taking it gives Raz item 20, which baiting the trap then uses up.
	flag(kFlagPlateAllowed) = 9;
	act(328);
	EXPECT_TRUE(razHolds(20));
	EXPECT_EQ(flag(kFlagPlateTaken), 1);
	r.setRat(Scene7100::kRatBeforeFirstRun, 0); // not between its two runs
	act(326);
	EXPECT_FALSE(razHolds(20));
	EXPECT_EQ(flag(kFlagTrap), 1);
	EXPECT_EQ(flag(kFlagRatRuns), 0);
	act(327);
	EXPECT_EQ(flag(kFlagTrap), 2);
	EXPECT_TRUE(razHolds(22));
	EXPECT_EQ(r.ratPhase(), Scene7100::kRatTaken);
	act(305);
	EXPECT_TRUE(razHolds(21));
	EXPECT_EQ(flag(kFlagItem21), 0);
	// Item 22 is index 22 - 20 = 2 of kTransferredItemsForRon, and the hand-over turns it into
	// Vuv's item 100.
	r.give(22);
	act(340);
	EXPECT_FALSE(razHolds(22));
	EXPECT_TRUE(vuvHolds(100));

	// With item 34 the fifth choice of the second level wins.
	state().addInventoryItem(kOwnerRaz, 34);
	Room &rescue = reenter();
	rescue.answers = {4, 4};
	rescue.runCustomEntrySequence();
	// A won rescue leaves for 6074, clears flags 246 and 249, sets 250, and keeps what Raz and Vuv
	// gathered in the room.
	EXPECT_EQ(state().gameplayState, 6074);
	EXPECT_EQ(flag(246), 0);
	EXPECT_EQ(flag(249), 0);
	EXPECT_EQ(flag(250), 1);
	EXPECT_FALSE(rescue.idleAnimationSuspended());
	EXPECT_TRUE(razHolds(21));
	EXPECT_TRUE(vuvHolds(100));
	for (byte b : rescue.surfaces().workingPalette)
		ASSERT_EQ(b, 0) << "behind the curtain";
}

TEST_F(Scene7100Test, EntriesPlaceThePlayer) {
	struct Case {
		uint16 state;
		int x, y;
		uint8 facing, strip;
	};
	// State 7105 enters like 7100; only the rescue state 7101 starts at (667, 313), facing 2 with
	// talk strip 1. In every case the rat starts before its first run.
	for (const Case &c : {Case{7100, 736, 325, 1, 0}, Case{7101, 667, 313, 2, 1}, Case{7105, 736, 325, 1, 0}}) {
		SCOPED_TRACE(c.state);
		Room &r = load(c.state);
		EXPECT_EQ(r.activeActorX(), c.x);
		EXPECT_EQ(r.activeActorY(), c.y);
		EXPECT_EQ(r.activeActorFacing(), c.facing);
		EXPECT_EQ(r.talkStrip(), c.strip);
		EXPECT_EQ(r.ratPhase(), Scene7100::kRatBeforeFirstRun);
	}
	Room &r = load(7100);
	r.runCustomEntrySequence();
	EXPECT_EQ(r.activeActorX(), 736);
	EXPECT_EQ(state().gameplayState, 7100);
	// A quit during the reveal ends the rescue entry before the conversation.
	Room &cut = load(7101);
	// The quit at 30 ms lands in the reveal, so no menu is shown and the toggle is not flipped.
	quitAfter(30);
	cut.runCustomEntrySequence();
	EXPECT_EQ(cut.menusShown, 0);
	EXPECT_EQ(engine->rescueEntryToggle(), 0);
}

TEST_F(Scene7100Test, ItemsHandedToVuvEnterHisInventory) {
	// Items 20..33 are each taken from Raz, and Vuv gets kTransferredItemsForRon[given - 20]; the
	// hand-over also leaves Vuv's talk strip at frame 0 and the idle animation running.
	for (uint8 given = 20; given <= 33; given++) {
		SCOPED_TRACE((int)given);
		Room &r = load();
		state().addInventoryItem(kOwnerRaz, given);
		r.give(given);
		act(340);
		EXPECT_FALSE(razHolds(given));
		EXPECT_TRUE(vuvHolds(Scene7100::kTransferredItemsForRon[given - 20]));
		EXPECT_EQ(r.talkStripAFrame(), 0);
		EXPECT_FALSE(r.idleAnimationSuspended());
	}
	// Items 0, 19 and 34 lie outside 20..33: nothing moves and Vuv's inventory stays empty.
	for (uint8 refused : {0, 19, 34}) {
		Room &r = load();
		state().addInventoryItem(kOwnerRaz, 19);
		state().addInventoryItem(kOwnerRaz, 34);
		r.give(refused);
		act(340);
		EXPECT_TRUE(razHolds(19)) << (int)refused;
		EXPECT_TRUE(razHolds(34)) << (int)refused;
		EXPECT_EQ(state().inventoryCounts[kOwnerVuv], 0) << (int)refused;
	}
}

TEST_F(Scene7100Test, HotspotsAndPatchesFollowTheStory) {
	struct Case {
		uint8 trap, item21, plateTaken;
		uint8 items[5]; ///< of the colours loaded as items 3, 4, 5, 15 and 16
		bool item5AtTrap;
	};
	// Read by column: colour 40 names 3 while item 21 is in the room and 0 after it; 41 names 4
	// with the trap unset and 5 once it is set; 42 names 5 until the plate is taken, then 0; 43
	// names 5, then 15 once the plate is taken; 44 names 0, then 5 once the trap is set. Any
	// non-zero trap value, 9 included, counts as set.
	const Case cases[] = {{0, 1, 0, {3, 4, 5, 5, 0}, false},  {1, 1, 0, {3, 5, 5, 5, 5}, true},
	                      {2, 0, 1, {0, 5, 0, 15, 5}, true},  {9, 1, 1, {3, 5, 0, 15, 5}, true},
	                      {0, 0, 1, {0, 4, 0, 15, 0}, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "trap " << (int)c.trap << " item 21 " << (int)c.item21 << " plate "
		                                << (int)c.plateTaken);
		Room &r = load();
		flag(kFlagTrap) = c.trap;
		flag(kFlagItem21) = c.item21;
		flag(kFlagPlateTaken) = c.plateTaken;
		r.applySceneStateToHotspotsAndPatches(255);
		for (uint32 i = 0; i < 5; i++)
			EXPECT_EQ(itemOf(kStoryColours[i].colour), c.items[i]) << (int)kStoryColours[i].item;
		// With the trap set, action target 5 takes the point written for item 4 at load, (100,
		// 200).
		EXPECT_EQ(r.hotspotTable().actionTarget(5).walkTo == ScenePoint(100, 200), c.item5AtTrap);
	}
	// Masks 0 and 1 change nothing, and the default handling is kept out too.
	Room &r = load();
	// Item 21 is gone, so a full update would turn colour 40 to 0; masks 0 and 1 leave it at 3.
	flag(kFlagItem21) = 0;
	for (uint8 code : {0, 1})
		r.applySceneStateToHotspotsAndPatches(code);
	EXPECT_EQ(itemOf(40), 3);
	// Floor regions above 6 are not walkable.
	r.surfaces().loadedPaletteMask[RoomFixtures::kRightFloorColour] = 7;
	r.applySceneStateToHotspotsAndPatches(3);
	EXPECT_EQ(r.walkableMaskAt(700, 300), 0);
	EXPECT_NE(r.walkableMaskAt(100, 300), 0);
}

TEST_F(Scene7100Test, EscapeBeforeTheFrameEventsStillChangesTheStory) {
	struct Case {
		const char *name;
		uint16 action;
		uint16 flag;
		uint8 value;
		uint8 colour, item; ///< a hotspot colour and the item it names afterwards
	};
	const Case cases[] = {{"plate", 328, kFlagPlateTaken, 1, 43, 15},
	                      {"bait", 326, kFlagTrap, 1, 44, 5},
	                      {"capture", 327, kFlagTrap, 2, 44, 5}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		// Each action's preconditions are met first: the plate is allowed, Raz holds item 20, and
		// for the capture the trap is already baited.
		flag(kFlagPlateAllowed) = 9;
		if (c.action == 327)
			flag(kFlagTrap) = 1;
		state().addInventoryItem(kOwnerRaz, 20);
		// Escape at the overlay's first frame skips the frame events, yet the flag and the hotspot
		// colour are still written.
		r.pressInOverlay(Common::KEYCODE_ESCAPE);
		act(c.action);
		EXPECT_EQ(flag(c.flag), c.value);
		EXPECT_EQ(itemOf(c.colour), c.item);
	}
}

TEST_F(Scene7100Test, RefusalsLeaveEverythingAsItWas) {
	struct Case {
		const char *name;
		uint16 action;
		uint8 trap, plateAllowed, ratPhase;
	};
	// The plate is refused while the trap is baited or while flag 6 is not 9, and the bait is
	// refused while the rat rests in phase 3 between its runs; each refusal keeps the flags and
	// Raz's item count.
	const Case cases[] = {{"plate, trap baited", 328, 1, 9, 2},
	                      {"plate, not allowed", 328, 0, 8, 2},
	                      {"bait between the runs", 326, 0, 9, 3}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		flag(kFlagTrap) = c.trap;
		flag(kFlagPlateAllowed) = c.plateAllowed;
		r.setRat(c.ratPhase, 0);
		state().addInventoryItem(kOwnerRaz, 20);
		const uint8 count = state().inventoryCounts[kOwnerRaz];
		act(c.action);
		EXPECT_EQ(flag(kFlagTrap), c.trap);
		EXPECT_EQ(flag(kFlagPlateTaken), 0);
		EXPECT_EQ(flag(kFlagRatRuns), 1);
		EXPECT_EQ(state().inventoryCounts[kOwnerRaz], count);
	}
}

TEST_F(Scene7100Test, InterruptedChainsWriteNothingAfterTheirWaits) {
	struct Case {
		const char *name;
		uint16 action;
		bool leaveFlow; ///< a loaded game rather than a quit
	};
	const Case cases[] = {{"item 21, load", 305, true}, {"plate, load", 328, true},     {"bait, quit", 326, false},
	                      {"bait, load", 326, true},    {"capture, load", 327, true},  {"hand-over, load", 340, true},
	                      {"315, load", 315, true},     {"hand-over, quit", 340, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		flag(kFlagPlateAllowed) = 9;
		state().addInventoryItem(kOwnerRaz, 20);
		r.give(20);
		// Every chain is cut at 20 ms, before any of its writes: Raz keeps item 20 and gains
		// neither 21 nor 22.
		if (c.leaveFlow)
			r.leaveAtMillis = millis() + 20;
		else
			quitAfter(20);
		act(c.action);
		EXPECT_EQ(flag(kFlagTrap), 0);
		EXPECT_EQ(flag(kFlagPlateTaken), 0);
		EXPECT_EQ(flag(kFlagItem21), 1);
		EXPECT_EQ(flag(kFlagRatRuns), 1);
		EXPECT_TRUE(razHolds(20));
		for (uint8 item : {21, 22})
			EXPECT_FALSE(razHolds(item)) << (int)item;
		EXPECT_FALSE(vuvHolds(97));
		EXPECT_EQ(state().gameplayState, 7100);
	}
}

TEST_F(Scene7100Test, VuvsConversationAndAction315LeaveForRoom6070) {
	struct Case {
		const char *name;
		std::deque<uint8> answers;
		uint16 stateAfter;
	};
	// Answer 0 ends the talk by leaving for 6075; the other path, and an empty answer list that
	// backs out, stay in 7100.
	const Case cases[] = {{"first choice", {0}, 6075}, {"asks, then ends", {1, 2, 5}, 7100}, {"backs out", {}, 7100}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		r.answers = c.answers;
		act(303);
		EXPECT_EQ(state().gameplayState, c.stateAfter);
		EXPECT_FALSE(r.conversationRunning());
	}
	// A load at 20 ms, or a leave requested at every poll made without skip, stops the departure
	// of answer 0 and keeps 7100.
	for (bool inCurtain : {false, true}) {
		Room &cut = load();
		cut.answers = {0};
		if (inCurtain)
			cut.leaveInCurtain = true;
		else
			cut.leaveAtMillis = millis() + 20;
		act(303);
		EXPECT_EQ(state().gameplayState, 7100) << inCurtain;
	}

	load();
	act(315);
	EXPECT_EQ(state().gameplayState, 6072);
}

TEST_F(Scene7100Test, TheRatRunsTwoWaysWhileItRunsAbout) {
	struct Case {
		uint8 phase, frame;
		uint8 phaseAfter, frameAfter;
	};
	// Each call here is one 75 ms step. Run 0 counts up and ends at frame 15 in rest phase 3; run
	// 1 ends at frame 12 in rest phase 2.
	const Case cases[] = {{0, 3, 0, 4}, {0, 15, 3, 15}, {1, 11, 1, 12}, {1, 12, 2, 12}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.phase << "/" << (int)c.frame);
		Room &r = load();
		r.setRat(c.phase, c.frame);
		r.advanceEnvironmentFrame(75);
		EXPECT_EQ(r.ratPhase(), c.phaseAfter);
		EXPECT_EQ(r.ratFrame(), c.frameAfter);
	}
	// Resting, it sets off (phase 2 -> 0, 3 -> 1, 5 -> 3) only while the player stands right of x 360.
	for (uint8 phase : {2, 3, 5}) {
		Room &r = load();
		r.setRat(phase, 7);
		r.setActiveActorPose(300, 300, 1, 0);
		// Even 150 s with the player at x 300 never starts a run.
		r.advanceEnvironmentFrame(75 * 2000);
		EXPECT_EQ(r.ratPhase(), phase);
		r.setActiveActorPose(400, 300, 1, 0);
		// At x 400 the rat sets off within the bound, starting its new run at frame 0 in phase
		// rest - 2.
		for (int i = 0; i < 5000 && r.ratPhase() == phase; i++)
			r.advanceEnvironmentFrame(75);
		EXPECT_EQ(r.ratPhase(), phase - 2);
		EXPECT_EQ(r.ratFrame(), 0);
	}
	Room &r = load();
	// With the runs flag cleared the rat stays put: 750 ms, ten steps, leave frame 3 as it was.
	flag(kFlagRatRuns) = 0;
	r.setRat(0, 3);
	r.advanceEnvironmentFrame(750);
	EXPECT_EQ(r.ratFrame(), 3);
}

TEST_F(Scene7100Test, VuvChattersAndThePlayerAnswersNowAndThen) {
	Room &r = load();
	// Strip B shown, or a conversation: no chatter.
	r.setPrimarySpeechAnimationFrame(1, 12);
	// Frame 12 of strip 1 shows strip B at frame 9; while it shows, 225 s of loop bring no chatter
	// and the last variant stays 0xFF.
	EXPECT_EQ(r.talkStrip(), 1);
	EXPECT_EQ(r.talkStripBFrame(), 9);
	r.advanceCustomGameplayLoop(75 * 3000);
	EXPECT_EQ(r.lastChatterVariant(), 0xFF);
	r.setPrimarySpeechAnimationFrame(0, 3);
	EXPECT_EQ(r.talkStrip(), 0);
	uint8 previous = 0xFF;
	// Six lines in a row, each stopped so the next can start; every new variant differs from the
	// one before it.
	for (int line = 0; line < 6; line++) {
		for (int i = 0; i < 20000 && r.lastChatterVariant() == previous; i++)
			r.advanceCustomGameplayLoop(75);
		ASSERT_NE(r.lastChatterVariant(), previous) << "a new line never repeats the last variant";
		previous = r.lastChatterVariant();
		r.stopRealtimeSpeech();
	}
	// Four completed lines, or the rare variant, and the player answers.
	engine->cursor().enterInteractiveMode();
	r.stopRealtimeSpeech();
	auto answering = [&r]() { return r.realtimeSpeech().active && r.realtimeSpeech().lineByte == 2; };
	// From variant 0, three completed lines of type 1 count up; an incomplete line and a line of
	// type 2 leave the count at 3, and the fourth completed line resets it and starts the player's
	// answer, line byte 2.
	r.setLastChatter(0);
	for (int line = 1; line <= 3; line++)
		r.realtimeSpeechEnded(1, true);
	r.realtimeSpeechEnded(1, false);
	r.realtimeSpeechEnded(2, true);
	EXPECT_EQ(r.completedChatterLines(), 3);
	EXPECT_FALSE(answering());
	r.realtimeSpeechEnded(1, true);
	EXPECT_EQ(r.completedChatterLines(), 0);
	EXPECT_TRUE(answering());
	r.stopRealtimeSpeech();
	// After variant 3 a single completed line is enough to start the answer.
	r.setLastChatter(3);
	r.realtimeSpeechEnded(1, true);
	EXPECT_TRUE(answering());
}

TEST_F(Scene7100Test, VuvChattersAndIsAnsweredWhileThePlayerWalksAbout) {
	// Only a scripted walk holds the chatter back; a walk the player asked for does not.
	Room &r = load();
	// A walk the player asked for, still under way, holds back neither the chatter nor the answer.
	ASSERT_TRUE(r.startPlayerDirectedActorPath(600, 300, kKeepFacing, 0, 0));
	ASSERT_TRUE(r.activeActorWalking());
	for (int i = 0; i < 20000 && r.lastChatterVariant() == 0xFF; i++)
		r.advanceCustomGameplayLoop(75);
	EXPECT_NE(r.lastChatterVariant(), 0xFF);
	r.stopRealtimeSpeech();
	ASSERT_TRUE(r.activeActorWalking());
	engine->cursor().enterInteractiveMode();
	r.setLastChatter(3);
	r.realtimeSpeechEnded(1, true);
	EXPECT_TRUE(r.realtimeSpeech().active && r.realtimeSpeech().lineByte == 2);
}

} // namespace
