// Room 3090: the note layer over the saxophone, note and window flags, the
// blind man's hotspots, the pick-ups, the straw and window, the saxophone and
// the conversation, with their interruptions.

#include "chapter_room_fixture.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3090.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

// Exercises Scene3090, the room of the blind man. load() installs the room with the door colour
// mapped to item 1 and the high-item colour to item 8, and seeds chosen scene flags before the
// room is built. playOneNote() runs the gameplay loop in 25 ms steps until the note puzzle starts
// and again until it stops. Tests check the note layer's frame and the note, stage and window
// flags after one note, and the palette mask behind the blind man's hotspots. Pick-up, straw,
// saxophone and conversation actions are also driven, including quits and loaded games that must
// leave no partial writes.
const uint8 kBlindManColour = RoomFixtures::kDoorColour;
const uint8 kSaxophoneColour = RoomFixtures::kHighItemColour;

class Scene3090Test : public ChapterRoomTest {
protected:
	/** The door colour is the blind man (item 1), the high colour item 8. */
	Scene3090 &load(std::initializer_list<std::pair<uint16, uint8>> flags = {}) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(3090);
		files.chunks[3][256 + kBlindManColour] = 1;
		files.chunks[3][256 + kSaxophoneColour] = 8;
		installChapterRoom(folder, 3090, files);
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		e.gameplayState().gameplayState = 3090;
		// Flags go in before the room is built and loaded, so the hotspot mask read right after
		// load() already reflects them.
		for (const auto &[index, value] : flags)
			e.gameplayState().sceneFlags[index] = value;
		room = std::make_unique<Scene3090>(&e);
		loadForActions(*room);
		return *room;
	}
	uint8 item(uint8 colour) const { return room->surfaces().workingPaletteMask[256 + colour]; }
	/** Plays until the blind man strikes a note and the note layer has settled. */
	void playOneNote(Scene3090 &r) {
		// Each loop is capped at 400 steps of 25 ms, 10 s, so a note that never starts or never
		// ends gives a failing check instead of a hang.
		for (int i = 0; i < 400 && !r.puzzleRunning(); i++)
			r.advanceCustomGameplayLoop(25);
		for (int i = 0; i < 400 && r.puzzleRunning(); i++)
			r.advanceCustomGameplayLoop(25);
	}

	std::unique_ptr<Scene3090> room;
};

TEST_F(Scene3090Test, TheNoteLayerFollowsTheSaxophoneTheNotesAndTheWindow) {
	struct Case {
		const char *name;
		uint8 saxophone, notes, window;
		uint8 frameAfter, notesAfter, stageAfter, diary;
		bool running;
	};
	// With the saxophone each note moves the frame by three: from 0 notes the frame goes to 3, and
	// from 8 it goes to 27 with the count reaching 9. At nine notes the count stops rising. Window
	// value 1 raises the frame to 41, sets stage 2 and places the diary in 3080, while value 2
	// leaves the puzzle running. A count of 200 stays as it is and gives frame 255.
	const Case cases[] = {
	    {"without the saxophone it shakes", 0, 0, 0, 0, 0, 0, 0, false},
	    {"with it each note moves three frames", 1, 0, 0, 3, 1, 0, 0, false},
	    {"the ninth note", 1, 8, 0, 27, 9, 0, 0, false},
	    {"nine notes, window shut: a wobble", 1, 9, 0, 27, 9, 0, 0, false},
	    {"nine notes and the open window solve it", 1, 9, 1, 41, 9, 2, 1, false},
	    {"straw burning, window shut: it waits", 1, 9, 2, 27, 9, 0, 0, true},
	    {"a count past nine from a damaged save", 1, 200, 1, 255, 200, 2, 1, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene3090 &r = load({{C3::kFlagBlindManHasSaxophone, c.saxophone},
		                     {C3::kFlagNotesCounted, c.notes},
		                     {C3::kFlagFireplaceWindow, c.window}});
		playOneNote(r);
		EXPECT_EQ(c.frameAfter, r.puzzleFrame());
		EXPECT_EQ(c.notesAfter, flag(C3::kFlagNotesCounted));
		EXPECT_EQ(c.stageAfter, flag(C3::kFlagBlindManStage));
		EXPECT_EQ(c.diary, flag(C3::kFlagDiaryIn3080));
		EXPECT_EQ(c.running, r.puzzleRunning());
	}
}

TEST_F(Scene3090Test, TheBlindMansHotspots) {
	struct Case {
		const char *name;
		uint8 saxophone, notes, stage;
		uint8 blindMan, saxophoneColour;
	};
	// The door colour shows the blind man only before he has the saxophone. With it the high
	// colour maps to item 8, at nine notes to item 1, and once solved to nothing.
	const Case cases[] = {
	    {"at first", 0, 0, 0, 1, 0},
	    {"with the saxophone", 1, 3, 0, 0, 8},
	    {"nine notes", 1, 9, 0, 0, 1},
	    {"solved", 1, 9, 2, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		load({{C3::kFlagBlindManHasSaxophone, c.saxophone},
		      {C3::kFlagNotesCounted, c.notes},
		      {C3::kFlagBlindManStage, c.stage}});
		EXPECT_EQ(c.blindMan, item(kBlindManColour));
		EXPECT_EQ(c.saxophoneColour, item(kSaxophoneColour));
	}
}

TEST_F(Scene3090Test, PickupsAndTheirInterruptions) {
	struct Case {
		const char *name;
		uint16 action, flagIndex;
		uint8 item;
		int32 quitAt; ///< -1: none; 0: a loaded game
	};
	const Case cases[] = {
	    {"salt", 311, C3::kFlagSaltTaken, C3::kItemSalt, -1}, {"rod", 313, C3::kFlagRodTaken, C3::kItemRod, -1},
	    {"salt, quit", 311, C3::kFlagSaltTaken, C3::kItemSalt, 300},
	    {"rod, load", 313, C3::kFlagRodTaken, C3::kItemRod, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene3090 &r = load();
		// A positive quitAt passes the delay to quitAfter, 0 asks to leave the flow before the
		// action, and -1 lets the pick-up finish.
		if (c.quitAt > 0)
			quitAfter(c.quitAt);
		else if (c.quitAt == 0)
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		// The flag is set before the animation, so the salt shaker's
		// foreground is drawn without it while it is taken; the item only comes
		// when the animation was not cut short by a quit or a loaded game.
		const bool taken = c.quitAt < 0;
		// The flag reads 1 in every case, interrupted or not; only the item depends on the
		// interruption.
		EXPECT_EQ(1, flag(c.flagIndex));
		EXPECT_EQ(taken, holds(c.item));
	}
}

TEST_F(Scene3090Test, TheStrawOpensTheWindow) {
	Scene3090 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(315)); // no straw: the shared answer
	EXPECT_EQ(0, flag(C3::kFlagFireplaceWindow));
	state().addInventoryItem(0, C3::kItemStraw);
	EXPECT_TRUE(r.dispatchCustomSceneAction(315));
	EXPECT_FALSE(holds(C3::kItemStraw));
	EXPECT_EQ(1, flag(C3::kFlagFireplaceWindow));
	EXPECT_EQ(1, flag(C3::kFlagWindowOpened));
	EXPECT_EQ(1, flag(C3::kFlagWindowSequenceDone));
	// After the straw sequence the window layer has stopped and the blind man waits to resume.
	EXPECT_FALSE(r.windowRunning());
	EXPECT_TRUE(r.blindManResumePending());
}

TEST_F(Scene3090Test, InterruptedStrawAndSaxophone) {
	struct Case {
		const char *name;
		uint16 action;
		uint32 quitAt; ///< 0: a loaded game before the action
		uint8 windowAfter;
		bool keepsStraw, keepsSaxophone;
	};
	// A quit at 300 cuts the straw animation with the window flag still 0. A quit at 5000 comes
	// after the straw is used, leaving the window flag at 2. In every case kFlagWindowOpened stays
	// 0 and the saxophone is never handed over.
	const Case cases[] = {
	    {"straw, load", 315, 0, 0, true, true},
	    {"straw, quit in the animation", 315, 300, 0, true, true},
	    {"straw, quit while he lowers the instrument", 315, 5000, 2, false, true},
	    {"saxophone, load", 316, 0, 0, true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene3090 &r = load();
		// Both items are given in every case so the same checks cover both actions.
		state().addInventoryItem(0, C3::kItemStraw);
		state().addInventoryItem(0, C3::kItemSaxophone);
		if (c.quitAt)
			quitAfter(c.quitAt);
		else
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.windowAfter, flag(C3::kFlagFireplaceWindow));
		EXPECT_EQ(0, flag(C3::kFlagWindowOpened));
		EXPECT_EQ(c.keepsStraw, holds(C3::kItemStraw));
		EXPECT_EQ(c.keepsSaxophone, holds(C3::kItemSaxophone));
		EXPECT_EQ(0, flag(C3::kFlagBlindManHasSaxophone));
	}
}

TEST_F(Scene3090Test, TheSaxophoneChangesHands) {
	Scene3090 &r = load();
	state().addInventoryItem(0, C3::kItemSaxophone);
	EXPECT_TRUE(r.dispatchCustomSceneAction(316));
	EXPECT_EQ(1, flag(C3::kFlagBlindManHasSaxophone));
	EXPECT_FALSE(holds(C3::kItemSaxophone));
	EXPECT_TRUE(r.blindManResumePending());
	// Right after the hand-over the blind man's frame is already 40 or more.
	EXPECT_GE(r.blindManFrame(), 40);
	// He resumes on his saxophone loop; the music cue follows.
	for (int i = 0; i < 20; i++)
		r.advanceCustomGameplayLoop(100);
	EXPECT_TRUE(r.blindManPlaying());
	EXPECT_EQ(17, state().ambientMusicCue);
	EXPECT_GE(r.blindManFrame(), 43);
	EXPECT_LE(r.blindManFrame(), 50);
}

TEST_F(Scene3090Test, TheConversationRecords) {
	for (uint8 visited : {0, 1}) {
		// Both flags take the same value, so records 2 and 4 follow it together, while record 6 is
		// available either way and record 72 in neither case.
		Scene3090 &r = load({{C3::kFlag3100Entered, visited}, {C3::kFlag3050FirstRemark, visited}});
		Common::Array<DialogueChoiceRecord> records;
		r.initializeDialogueRecords(records);
		EXPECT_EQ(visited, records[2].isAvailable);
		EXPECT_EQ(visited, records[4].isAvailable);
		EXPECT_EQ(1, records[6].isAvailable);
		EXPECT_EQ(0, records[72].isAvailable); // the key answer waits for stage 1
		EXPECT_EQ(3, dialogueEffect(records[70]));
		EXPECT_EQ(2, dialogueNavigation(records[73]));
	}
}

TEST_F(Scene3090Test, AConversationCutShortWritesNothing) {
	Scene3090 &r = load();
	// The leave request cuts the talk started by action 303 before the talked flag is written, and
	// the blind man is not left busy.
	engine->requestLeaveCurrentFlow();
	EXPECT_TRUE(r.dispatchCustomSceneAction(303));
	EXPECT_EQ(0, flag(C3::kFlagBlindManTalked));
	EXPECT_FALSE(r.blindManBusy());
	// Action 308 afterwards still moves the state to 3082.
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_EQ(3082, state().gameplayState);
}

} // namespace
