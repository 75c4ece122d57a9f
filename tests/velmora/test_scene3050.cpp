// Room 3050: the foreground speaker's rests and idle remarks, the second
// name of item 3, the conversation's records, the entries and exits.

#include "chapter_room_fixture.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3050.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

class Scene3050Test : public ChapterRoomTest {
protected:
	/** `nameRows` item names after the stage's first row: item n is named " row(n - 1)". */
	Scene3050 &load(uint16 roomState = 3050, uint32 nameRows = 10) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(3050);
		std::vector<std::string> rows;
		for (uint32 i = 0; i < nameRows; i++)
			rows.push_back(" row" + std::to_string(i));
		files.resource003 = chapterStageText({chapterRoomConfig(3050).stageIndex}, rows);
		installChapterRoom(folder, 3050, files);
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		e.gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene3050>(&e);
		loadForActions(*room);
		return *room;
	}

	std::unique_ptr<Scene3050> room;
};

TEST_F(Scene3050Test, Item3TakesItsSecondNameOnceWhenTheRowsHoldIt) {
	struct Case {
		const char *name;
		uint32 rows;
		const char *after;
	};
	const Case cases[] = {{"eleven rows", 10, " row9"}, {"ten rows", 9, " row2"}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene3050 &r = load(3050, c.rows);
		EXPECT_EQ(" row2", r.hotspotTable().itemName(3));
		EXPECT_TRUE(r.dispatchCustomSceneAction(304));
		EXPECT_EQ(1, flag(C3::kFlag3050ItemRenamed));
		EXPECT_EQ(c.after, r.hotspotTable().itemName(3));
		// A rebuild keeps it.
		r.applySceneStateToHotspotsAndPatches(0xFF);
		EXPECT_EQ(c.after, r.hotspotTable().itemName(3));
	}
}

TEST_F(Scene3050Test, NothingIsWrittenAfterAQuitOrALoadedGame) {
	for (bool leave : {false, true}) {
		SCOPED_TRACE(leave ? "load" : "quit");
		Scene3050 &r = load();
		if (leave)
			engine->requestLeaveCurrentFlow();
		else {
			quitAfter(0);
			r.waitSceneMillis(20, false);
		}
		EXPECT_TRUE(r.dispatchCustomSceneAction(304));
		r.runCustomEntrySequence();
		EXPECT_EQ(0, flag(C3::kFlag3050ItemRenamed));
		EXPECT_EQ(0, flag(C3::kFlag3050FirstRemark));
		// The conversation ends at its first test and the speaker turns back.
		EXPECT_TRUE(r.dispatchCustomSceneAction(307));
		EXPECT_FALSE(r.conversationActive());
		EXPECT_EQ(Scene3050::kTurningBack, r.speakerMode());
		EXPECT_EQ(3050, state().gameplayState);
		if (leave) {
			// The gameplay loop then plays the turn back.
			engine->clearLeaveCurrentFlow();
			for (int i = 0; i < 3; i++)
				r.advanceForegroundActorLayer(100);
			EXPECT_EQ(32, r.speakerFrame());
			r.advanceForegroundActorLayer(100);
			EXPECT_EQ(0, r.speakerFrame());
			EXPECT_EQ(Scene3050::kRestingLow, r.speakerMode());
		}
	}
}

TEST_F(Scene3050Test, EntriesAndExits) {
	struct Case {
		uint16 roomState, action, finalState;
		int x, y;
		uint8 remarked;
	};
	const Case cases[] = {
	    {3050, 0, 3050, 676, 414, 1}, {3051, 0, 3051, 258, 327, 0}, {3055, 0, 3055, 676, 414, 0},
	    {3050, 301, 3012, -1, -1, 0}, {3050, 305, 3060, -1, -1, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.roomState * 1000 + c.action);
		Scene3050 &r = load(c.roomState);
		if (c.action) {
			EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		} else {
			r.runCustomEntrySequence();
		}
		EXPECT_EQ(c.finalState, state().gameplayState);
		if (c.x >= 0) {
			EXPECT_EQ(c.x, r.activeActorX());
			EXPECT_EQ(c.y, r.activeActorY());
		}
		EXPECT_EQ(c.remarked, flag(C3::kFlag3050FirstRemark));
	}
}

TEST_F(Scene3050Test, TheConversationOffersSixQuestionsOnceAndAGoodbye) {
	Common::Array<DialogueChoiceRecord> records;
	Scene3050::initializeDialogueRecords(records);
	ASSERT_EQ(700u, records.size());
	for (uint32 i = 0; i < 7; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(1, records[i].isAvailable);
		EXPECT_EQ(i + 1, records[i].textId);
		EXPECT_EQ(i + 1, dialogueReplyTextId(records[i]));
		EXPECT_EQ(i < 6 ? 3 : 0, dialogueNavigation(records[i]));
		EXPECT_EQ(i < 6 ? 1 : 0, dialogueEffect(records[i]));
	}
	EXPECT_EQ(0, records[7].isAvailable);
}

TEST_F(Scene3050Test, TheSpeakerRestsAndTurnsBack) {
	Scene3050 &r = load();
	// From frame 0 the cycle reaches the low rest at frame 2 and stays there.
	for (int i = 0; i < 4; i++)
		r.advanceForegroundActorLayer(100);
	EXPECT_EQ(Scene3050::kRestingLow, r.speakerMode());
	for (int i = 0; i < 200 && r.speakerMode() == Scene3050::kRestingLow; i++) {
		r.advanceForegroundActorLayer(100);
		EXPECT_TRUE(r.speakerFrame() == 2 || r.speakerFrame() == 33);
	}
	// The idle remark cannot start without stage cues: he rests again, counting from 0.
	EXPECT_EQ(0, r.nextIdleLine());
	EXPECT_LE(r.idleCounter(), 10);
}

} // namespace
