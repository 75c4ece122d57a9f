// Room 4060: the entries and the Spanish demo's ending, the cards and the
// mirror, the conversation's records and redirect, the poker game's outcome,
// Darizuzi's idle and talking frames, the hotspots of each card state and
// what interruptions leave behind.

#include "chapter4_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/scene4060.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C4 = Velmora::Chapter4;

/** Colour 40 + n carries hotspot item n as loaded. */
const uint8 kItemColourBase = 40;

// Fixture for room 4060. load() gives colours 43 to 50 the loaded items 3 to 10, so itemOf(n)
// reports what colour 40 + n carries.
class Scene4060Test : public ChapterRoomTest {
protected:
	Scene4060 &load(uint16 roomState = 4060, const ADGameDescription &game = VelmoraTest::fullGame()) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(4060);
		for (uint8 item = 3; item <= 10; item++)
			f.chunks[3][256 + kItemColourBase + item] = item;
		installChapterRoom(folder, 4060, f);
		makeEngine(game).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene4060>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOf(uint8 item) { return room->hotspotTable().hotspotColorMap()[kItemColourBase + item]; }
	std::unique_ptr<Scene4060> room;
};

// The entry depends on the state and the edition. From the door (4061) the actor is at x 658 and
// the first-entry flag stays 0. Down the rope the actor is at x 100 (x 194 in the Spanish demo)
// and the flag is set. The Spanish demo warns that its ending cannot be loaded, but the room stays
// playable with no overlay running.
TEST_F(Scene4060Test, EntriesByStateAndEdition) {
	struct Case {
		const char *name;
		ADGameDescription game;
		uint16 state;
		int x;
		uint8 enteredAfter;
		bool endingWarned;
	};
	const Case cases[] = {
	    {"from the door", VelmoraTest::fullGame(), 4061, 658, 0, false},
	    {"down the rope", VelmoraTest::fullGame(), 4060, 100, 1, false},
	    {"italian demo", VelmoraTest::italianDemo(), 4060, 100, 1, false},
	    {"spanish demo without its ending", VelmoraTest::spanishDemo(), 4060, 194, 1, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4060 &r = load(c.state, c.game);
		warnings.clear();
		r.runCustomEntrySequence();
		EXPECT_EQ(c.x, r.activeActorX());
		EXPECT_EQ(c.enteredAfter, flag(C4::kFlag4060FirstEntry));
		EXPECT_EQ(c.endingWarned, warnings.has("Could not load the Spanish demo ending")) << warnings.all();
		EXPECT_EQ(c.state, state().gameplayState) << "the room stays playable";
		EXPECT_FALSE(r.overlayPlayer().active);
	}
}

// Action 319 (the mirror) does nothing before a poker game. Action 305 gives the first card and
// sets its flag to 1. Action 310 gives the second card and sets its flag straight to 2, and 311
// then leaves it at 2. After one game, with the mirror held, 319 uses up the mirror and sets the
// first-card flag to 2.
TEST_F(Scene4060Test, CardsAndMirror) {
	Scene4060 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(319));
	EXPECT_EQ(0, flag(C4::kFlagFirstCard)) << "no game played yet";
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(1, flag(C4::kFlagFirstCard));
	EXPECT_TRUE(holds(C4::kItemFirstCard));
	EXPECT_TRUE(r.dispatchCustomSceneAction(310));
	EXPECT_EQ(2, flag(C4::kFlagSecondCard)) << "straight from 0 to 2";
	EXPECT_TRUE(holds(C4::kItemSecondCard));
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(2, flag(C4::kFlagSecondCard));

	flag(C4::kFlagPokerGames) = 1;
	state().addInventoryItem(0, C4::kItemMirror);
	EXPECT_TRUE(r.dispatchCustomSceneAction(319));
	EXPECT_EQ(2, flag(C4::kFlagFirstCard));
	EXPECT_FALSE(holds(C4::kItemMirror));
	state().removeInventoryItem(0, C4::kItemFirstCard);
	// With the first-card flag at 2, action 305 only remarks, so the card dropped just before is
	// not given back.
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_FALSE(holds(C4::kItemFirstCard)) << "only the remark after the mirror";
}

// Action 311 moves the second-card flag from 0 to 1 and no further. Item 6's hotspot stays on
// until 310 takes the card.
TEST_F(Scene4060Test, TheSecondCardRemark) {
	Scene4060 &r = load();
	EXPECT_EQ(6, itemOf(6));
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(1, flag(C4::kFlagSecondCard));
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(1, flag(C4::kFlagSecondCard));
	EXPECT_TRUE(r.dispatchCustomSceneAction(310));
	EXPECT_EQ(0, itemOf(6));
}

TEST_F(Scene4060Test, HotspotsOfEachCardState) {
	struct Case {
		uint8 first;
		uint8 item3, item4, item10;
	};
	// First card 0: items 3 and 4 both carry 3. First card 1: item 3 is off and item 4 carries
	// itself. First card 2: items 3, 4 and 10 all carry 3.
	const Case cases[] = {{0, 3, 3, 0}, {1, 0, 4, 0}, {2, 3, 3, 3}};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.first);
		load();
		flag(C4::kFlagFirstCard) = c.first;
		room->applySceneStateToHotspotsAndPatches(0);
		EXPECT_EQ(c.item3, itemOf(3));
		EXPECT_EQ(c.item4, itemOf(4));
		EXPECT_EQ(c.item10, itemOf(10));
		// The movement mode of verb record (3, 3) is 1 only while the first-card flag is 0.
		EXPECT_EQ(c.first == 0 ? 1 : 0, room->hotspotTable().verbActionRecord(3, 3).movementMode);
	}
}

// Each case sets the poker and visit flags, and optionally gives the stake, then checks which
// dialogue records are available. The record count and the fields of records 91, 211 and 600 are
// the same in every case.
TEST_F(Scene4060Test, ConversationRecordsFollowTheGame) {
	struct Case {
		const char *name;
		uint8 won, games, visit;
		bool stake;
		std::vector<uint32> offered, withheld;
	};
	const Case cases[] = {
	    {"first talk", 0, 0, 0, false, {0, 3, 5, 70}, {1, 2, 4, 210}},
	    {"first talk with the stake", 0, 0, 0, true, {0, 70, 210}, {2}},
	    {"after a game", 0, 3, 0, true, {0, 2, 210}, {70, 1}},
	    {"after the win", 1, 4, 1, true, {1, 4}, {0, 2, 70, 210}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4060 &r = load();
		flag(C4::kFlagPokerWon) = c.won;
		flag(C4::kFlagPokerGames) = c.games;
		flag(C4::kFlag4080Visit) = c.visit;
		if (c.stake)
			state().addInventoryItem(0, C4::kItemPokerStake);
		Common::Array<DialogueChoiceRecord> records;
		r.initializeDarizuziCardDialogueRecords(records);
		// ASSERT rather than EXPECT, because the indexed checks below would read past a shorter
		// array.
		ASSERT_EQ(700u, records.size());
		for (uint32 i : c.offered)
			EXPECT_EQ(1, records[i].isAvailable) << "record " << i;
		for (uint32 i : c.withheld)
			EXPECT_EQ(0, records[i].isAvailable) << "record " << i;
		EXPECT_EQ(25, records[91].textId);
		EXPECT_EQ(0xFF, dialogueReplyTextId(records[91]));
		EXPECT_EQ(10, dialogueEffect(records[91]));
		EXPECT_EQ(5, dialogueNavigation(records[211]));
		EXPECT_EQ(1, records[600].isSelectable);
	}
}

// Only won = 1, level 2, menu 1 and choice 1 redirect to 2. Every other combination returns the
// choice unchanged, for example 0 stays 0.
TEST_F(Scene4060Test, TheWinRedirectsOneChoice) {
	struct Case {
		uint8 won, level, menu, choice, result;
	};
	const Case cases[] = {{1, 2, 1, 1, 2}, {0, 2, 1, 1, 1}, {1, 2, 0, 1, 1}, {1, 2, 1, 0, 0}, {1, 1, 1, 1, 1}};
	Scene4060 &r = load();
	for (const Case &c : cases) {
		flag(C4::kFlagPokerWon) = c.won;
		EXPECT_EQ(c.result, r.redirectDialogueMenuChoice(c.level, c.menu, c.choice));
	}
}

// The game counts one more play and loads layer 2 from chunk 11 on a loss, or chunk 12 on a win.
// With the first-card flag at 2 the player wins and gets the winnings. At 60 games the count stays
// at 60. Either way the close-up on layer 0 is hidden.
TEST_F(Scene4060Test, ThePokerOutcome) {
	struct Case {
		const char *name;
		uint8 first, games;
		uint8 gamesAfter;
		bool won;
	};
	const Case cases[] = {
	    {"first card only", 1, 0, 1, false},
	    {"mirror installed", 2, 1, 2, true},
	    {"the sixty-first game", 1, 60, 60, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4060 &r = load();
		flag(C4::kFlagFirstCard) = c.first;
		flag(C4::kFlagPokerGames) = c.games;
		r.runDarizuziDialogueTransition();
		EXPECT_EQ(c.gamesAfter, flag(C4::kFlagPokerGames));
		EXPECT_EQ(c.won ? 1 : 0, flag(C4::kFlagPokerWon));
		EXPECT_EQ(c.won, holds(C4::kItemWinnings));
		EXPECT_EQ(c.won ? 12u : 11u, r.layerStack().activeLayer(2)->sprite.arenaChunk);
		EXPECT_FALSE(r.layerStack().layers()[0].sprite.visible) << "the close-up is put away";
	}
}

TEST_F(Scene4060Test, TheConversationOpensOnce) {
	Scene4060 &r = load();
	// The quit at 60000 ms puts an upper bound on the conversation, so the test ends even if no
	// choice is made.
	quitAfter(60000);
	EXPECT_TRUE(r.dispatchCustomSceneAction(316));
	EXPECT_EQ(1, flag(C4::kFlag4060Talked));
	EXPECT_FALSE(r.inCardDialogue());
}

// Foreground steps of 75 ms run until the idle starts, then up to 40 more steps run while it
// plays. The highest frame reached is 42, or 44 after a win, and the idle ends on frame 0.
TEST_F(Scene4060Test, DarizuziIdlesAndTalks) {
	for (uint8 won : {0, 1}) {
		SCOPED_TRACE((int)won);
		Scene4060 &r = load();
		flag(C4::kFlagPokerWon) = won;
		r.configureForegroundLayerForState();
		for (int step = 0; step < 2000 && !r.idleSequenceRunning(); step++)
			r.advanceForegroundLayer(75);
		ASSERT_TRUE(r.idleSequenceRunning());
		uint8 highest = 0;
		for (int step = 0; step < 40 && r.idleSequenceRunning(); step++) {
			r.advanceForegroundLayer(75);
			highest = MAX(highest, r.foregroundFrame());
		}
		EXPECT_FALSE(r.idleSequenceRunning());
		EXPECT_EQ(won ? 44 : 42, highest);
		EXPECT_EQ(0, r.foregroundFrame());
	}
	Scene4060 &r = load();
	// Voice 0 at level 30 sets frame 6. Voice 1 leaves the frame as it was and plays at 50%
	// volume.
	r.setPrimarySpeechAnimationFrame(0, 30);
	EXPECT_EQ(6, r.foregroundFrame()) << "facing the player, the mouth frames are 2 to 6";
	r.setPrimarySpeechAnimationFrame(1, 30);
	EXPECT_EQ(6, r.foregroundFrame()) << "the second voice has no mouth";
	EXPECT_EQ(50, r.primarySpeechVolumePercent(1));
}

// The point (20, 100) is moved to (81, 200) and (900, 600) to (662, 479). Action 302 goes to 4101
// and shows the exit image.
TEST_F(Scene4060Test, ExitAndWalkTargets) {
	Scene4060 &r = load();
	int x = 20, y = 100;
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(81, x);
	EXPECT_EQ(200, y);
	x = 900;
	y = 600;
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(662, x);
	EXPECT_EQ(479, y);
	EXPECT_TRUE(r.dispatchCustomSceneAction(302));
	EXPECT_EQ(4101, state().gameplayState);
	EXPECT_TRUE(r.exitImageShown());
}

TEST_F(Scene4060Test, InterruptionsCommitNothing) {
	struct Case {
		const char *name;
		uint16 action;
		bool quit;
	};
	// A quit stays with the host, so the quits come last.
	const Case cases[] = {{"first card, loaded", 305, false}, {"second card, loaded", 310, false},
	                      {"mirror, loaded", 319, false},     {"exit, loaded", 302, false},
	                      {"poker, loaded", 0, false},        {"first card, quit", 305, true},
	                      {"poker, quit", 0, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4060 &r = load();
		// One game played and the mirror held, so the mirror action is able to run. The poker case
		// starts with the first card at 2, the winning setup from ThePokerOutcome.
		flag(C4::kFlagPokerGames) = 1;
		flag(C4::kFlagFirstCard) = c.action == 0 ? 2 : 0;
		state().addInventoryItem(0, C4::kItemMirror);
		if (c.quit)
			quitAfter(200);
		else
			engine->requestLeaveCurrentFlow();
		if (c.action)
			EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		else
			r.runDarizuziDialogueTransition();
		// Afterwards both card flags, the win flag, the card and winnings items, the held mirror
		// and the state must be exactly as set up before the interruption.
		EXPECT_EQ(c.action == 0 ? 2 : 0, flag(C4::kFlagFirstCard));
		EXPECT_EQ(0, flag(C4::kFlagSecondCard));
		EXPECT_EQ(0, flag(C4::kFlagPokerWon));
		EXPECT_FALSE(holds(C4::kItemFirstCard));
		EXPECT_FALSE(holds(C4::kItemSecondCard));
		EXPECT_FALSE(holds(C4::kItemWinnings));
		EXPECT_TRUE(holds(C4::kItemMirror));
		EXPECT_EQ(4060, state().gameplayState);
	}
}

} // namespace
