// Room 6290, Joshua's music room: the first meeting, his topics, the
// machine, the keyboard's timing and frames, the melody review and the door.

#include "dashwick_town_fixture.h"


namespace Velmora {
namespace {

using namespace DashwickTown;
using Dashwick::Scene6290;

// Indices into story().town used as flags by these tests. The tests only ever write 0 or 1 into
// them.
const uint kJoshuaMet = 49;
const uint kRoomLeft = 50;
const uint kDoorOpen = 67;
const uint kMachineRunning = 91;
const uint kMelodyReviewed = 92;
const uint kCabinetEmptied = 93;

/** The music room with a mouse button the test holds. */
class ScriptedMusicRoom : public Scene6290 {
public:
	using Scene6290::Scene6290;
	// What readMouse reports for the left button. Tests set it to true to hold a key down and to
	// false to let go.
	bool down = false;

protected:
	// Replaces the real mouse so the test controls the held button. The position is always the
	// origin, so only the button state matters.
	void readMouse(Common::Point &position, bool &leftDown) const override {
		position = Common::Point();
		leftDown = down;
	}
};

const int kTop = DashwickRoomScene::kViewTop;

/** The screen point of key `note` (0..6) on the keyboard map; camera at 0. */
Common::Point key(uint note) {
	// Keys are 40 pixels apart from x 105. For example, note 3 gives x 225 and note 6 gives x 345,
	// all on one row 120 below the view's top.
	return Common::Point((int16)(105 + 40 * note), kTop + 120);
}
// x 520 lies to the right of the last key at 345. LeavingTheKeyboardReviewsNothing clicks here to
// close the keyboard.
const Common::Point kLeaveKeyboard(520, kTop + 120);

class MusicRoomTest : public TownRoomTest {
protected:
	void SetUp() override {
		TownRoomTest::SetUp();
		writeRoom(6290, chunks());
	}
	// Static so that AMissingKeyboardIsFatal can copy the chunks, damage one, and write the room
	// again.
	static std::map<uint, Bytes> chunks() { return musicRoomChunks(); }
	/** The room at the keyboard (machine running), the camera at 0. */
	std::unique_ptr<ScriptedMusicRoom> atKeyboard(uint8 reviewed = 0) {
		DashwickRoomStory story;
		story.town[kJoshuaMet] = 1;
		story.town[kMachineRunning] = 1;
		story.town[kMelodyReviewed] = reviewed;
		// Starts as 6291 with Joshua met and the machine running. The reviewed flag decides which
		// closing lines the melody test expects. A failed begin returns null, which callers catch
		// with ASSERT_TRUE.
		auto room = begin(std::make_unique<ScriptedMusicRoom>(audio, inventory, strings, kDashwickFullGame), 6291, story);
		if (!room)
			return nullptr;
		settle(*room);
		room->startKeyboard();
		// key() assumes camera x 0, so the camera is reset after the keyboard opens.
		room->setCameraX(0);
		return room;
	}
	/** Plays the notes, each held for `hold` ms, and the last one's release; the lines said. */
	std::vector<std::string> playNotes(ScriptedMusicRoom &room, std::initializer_list<uint> notes) {
		std::vector<std::string> said;
		for (uint n : notes) {
			room.click(key(n), kDashwickVerbUse, 0);
			for (int i = 0; i < 500 && room.heldKey(); ++i) {
				const std::vector<std::string> more = play(room, 1);
				said.insert(said.end(), more.begin(), more.end());
			}
		}
		return said;
	}
};

// Worked from the cases: never held gives 2400 + 720 = 3120 ms; held 1000 ms still gives 3120
// because 2400 is the minimum; held 3000 gives 3000 + 720 = 3720. The tolerance is 40 ms. A second
// click on a key already played hits hotspot 29 and adds no note.
TEST_F(MusicRoomTest, AKeySoundsAfter1440MsLastsAtLeast2400AndReleasesIn720) {
	const struct {
		uint32 heldFor; ///< how long the button stays down
		uint32 busyFor; ///< press to the end of the release
	} cases[] = {{0, 2400 + 720}, {1000, 2400 + 720}, {3000, 3000 + 720}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.heldFor);
		auto room = atKeyboard();
		ASSERT_TRUE(room);
		room->down = c.heldFor > 0;
		const uint32 pressed = now;
		room->click(key(2), kDashwickVerbUse, 0);
		EXPECT_TRUE(room->busy());
		uint32 released = 0;
		// Stops once the key is free, or after 10000 ms as a guard. `released` keeps the time of
		// the last step taken while the key was still held.
		while (room->heldKey() && now - pressed < 10000) {
			play(*room, 1);
			if (now - pressed >= c.heldFor)
				room->down = false;
			released = now;
		}
		EXPECT_NEAR((double)(released - pressed), (double)c.busyFor, 40.0);
		EXPECT_EQ(room->noteCount(), 1);
		room->click(key(2), kDashwickVerbUse, 0); // played: hotspot 29, no note
		EXPECT_EQ(room->hotspotAt(key(2)), 29);
		EXPECT_EQ(room->noteCount(), 1);
	}
}

// keyFrames reports three frame numbers for the pressed key at a time after the press. For note 0,
// reach climbs 0, 9, 10, 15 by 1200 ms. Press stays 0 until 1440 ms, when it is 18 for note 3, and
// at 2000 ms reach and touch hold at 61 and 16.
TEST_F(MusicRoomTest, TheKeyAnimationsReachTouchAndPress) {
	auto room = atKeyboard();
	ASSERT_TRUE(room);
	const struct {
		uint8 note;
		uint32 at; ///< ms after the press
		uint press, reach, touch;
	} cases[] = {
	    {0, 0, 0, 0, 0},      {0, 720, 0, 9, 0},    {0, 800, 0, 10, 0},   {0, 1200, 0, 15, 1},
	    {3, 800, 0, 55, 0},   {3, 1200, 0, 60, 13}, {3, 1440, 18, 61, 16}, {3, 2000, 23, 61, 16},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.note << " at " << c.at);
		auto r = atKeyboard();
		ASSERT_TRUE(r);
		r->down = true;
		r->click(key(c.note), kDashwickVerbUse, 0);
		// One jump of `c.at` ms, not small steps, so the frames depend only on the elapsed time.
		if (c.at)
			r->update(now += c.at, 0, false);
		uint press, reach, touch;
		r->keyFrames(press, reach, touch);
		EXPECT_EQ(press, c.press);
		EXPECT_EQ(reach, c.reach);
		EXPECT_EQ(touch, c.touch);
	}
}

TEST_F(MusicRoomTest, WrongMelodiesAreRatedAndTheRightOneOpensTheDoor) {
	const struct {
		const char *name;
		std::vector<uint> notes;
		uint8 reviewed;
		std::vector<std::string> said; ///< from the fifth note to the choice
	} cases[] = {
	    {"all wrong, two unused", {1, 3, 0, 2, 4}, 0,
	     {stageLine(30, 1), stageLine(30, 2), stageLine(30, 5), stageLine(30, 12)}},
	    {"three right, all used", {0, 4, 2, 5, 6}, 1, {stageLine(30, 4), stageLine(30, 8), stageLine(30, 14)}},
	    {"four right would need five used: none", {0, 4, 2, 6, 1}, 1, {stageLine(30, 3), stageLine(30, 11), stageLine(30, 14)}},
	    {"the odd tune", {5, 6, 4, 0, 1}, 1,
	     {stageLine(30, 3), stageLine(30, 5), stageLine(30, 19), stageLine(30, 12)}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		auto room = atKeyboard(c.reviewed);
		ASSERT_TRUE(room);
		std::vector<std::string> said;
		for (uint n : c.notes) {
			const std::vector<std::string> more = playNotes(*room, {n});
			said.insert(said.end(), more.begin(), more.end());
		}
		// Waits up to 1000 steps for the review to reach its choice, keeping the lines said.
		for (int i = 0; i < 1000 && room->dialogueChoices().empty(); ++i) {
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		EXPECT_EQ(said, c.said);
		EXPECT_EQ(room->conversation(), 9);
		EXPECT_EQ(room->story().town[kMelodyReviewed], 1);
		EXPECT_FALSE(room->keyboardShown());
		room->chooseDialogue(0); // another try
		for (int i = 0; i < 2000 && !room->keyboardShown(); ++i)
			play(*room, 1);
		EXPECT_TRUE(room->keyboardShown());
		EXPECT_EQ(room->noteCount(), 0);
	}

	auto room = atKeyboard();
	ASSERT_TRUE(room);
	EXPECT_EQ(playNotes(*room, {0, 4, 2, 6}), std::vector<std::string>());
	std::vector<std::string> said = playNotes(*room, {5});
	std::string failure;
	try {
		for (int i = 0; i < 2000 && !room->nextRoom; ++i) {
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
	} catch (const Common::FatalError &e) {
		failure = e.what(); // the fixture has no film files: the door's film 3 is asked for
	}
	EXPECT_EQ(failure, "Cannot load Dashwick film DATAVF03.001");
	EXPECT_EQ(said, (std::vector<std::string>{stageLine(30, 20), stageLine(30, 21), stageLine(30, 22)}));
	EXPECT_TRUE(room->doorOpening());

	// The film's end opens the door for good and leads through it.
	auto after = atKeyboard();
	ASSERT_TRUE(after);
	after->finishCustomFilm();
	EXPECT_FALSE(after->doorOpening());
	EXPECT_EQ(settle(*after), std::vector<std::string>{stageLine(30, 24)});
	play(*after, 3);
	EXPECT_EQ(after->story().town[kDoorOpen], 1);
	EXPECT_EQ(after->nextRoom, 6280);
}

TEST_F(MusicRoomTest, LeavingTheKeyboardReviewsNothing) {
	auto room = atKeyboard();
	ASSERT_TRUE(room);
	playNotes(*room, {0, 4});
	room->click(kLeaveKeyboard, kDashwickVerbUse, 0);
	EXPECT_FALSE(room->keyboardShown());
	EXPECT_EQ(settle(*room), (std::vector<std::string>{stageLine(30, 16), stageLine(30, 18)}));
	EXPECT_EQ(room->story().town[kMelodyReviewed], 0);
	room->startKeyboard();
	EXPECT_EQ(room->noteCount(), 0);
}

// With the default story, 19 lines (0/0 to 0/18) run until the first choice. They set the met flag
// and open conversation 7, in which topic 2 is offered and topics 3 and 6 are not.
TEST_F(MusicRoomTest, TheFirstMeetingEndsInConversation7) {
	auto room = start<Scene6290>(6291);
	ASSERT_TRUE(room);
	std::vector<std::string> said;
	for (int i = 0; i < 3000 && room->dialogueChoices().empty(); ++i) {
		const std::vector<std::string> more = play(*room, 1);
		said.insert(said.end(), more.begin(), more.end());
	}
	std::vector<std::string> expected = {stageLine(0, 0), stageLine(0, 1), stageLine(0, 2), stageLine(0, 3),
	                                     stageLine(0, 4), stageLine(0, 5)};
	for (uint v = 6; v <= 18; ++v)
		expected.push_back(stageLine(0, v));
	EXPECT_EQ(said, expected);
	EXPECT_EQ(room->story().town[kJoshuaMet], 1);
	EXPECT_EQ(room->conversation(), 7);
	EXPECT_FALSE(room->dialogueTopic(0, 6).available); // the keyboard waits for the machine
	EXPECT_TRUE(room->dialogueTopic(0, 2).available);
	EXPECT_FALSE(room->dialogueTopic(0, 3).available);
}

// With the door open, action 312 first says 10/1..10/3, adds items 18 and 19 and sets the emptied
// flag. A second use says only 10/4 and 10/5.
TEST_F(MusicRoomTest, TheCabinetGivesItems18And19Once) {
	DashwickRoomStory story;
	story.town[kJoshuaMet] = 1;
	story.town[kDoorOpen] = 1;
	auto room = start<Scene6290>(6291, story);
	ASSERT_TRUE(room);
	settle(*room);
	room->execute(312, true);
	EXPECT_EQ(settle(*room), (std::vector<std::string>{stageLine(10, 1), stageLine(10, 2), stageLine(10, 3)}));
	EXPECT_TRUE(inventory.contains(18));
	EXPECT_TRUE(inventory.contains(19));
	EXPECT_EQ(room->story().town[kCabinetEmptied], 1);
	room->execute(312, true);
	EXPECT_EQ(settle(*room), (std::vector<std::string>{stageLine(10, 4), stageLine(10, 5)}));
}

TEST_F(MusicRoomTest, AMissingKeyboardIsFatal) {
	std::map<uint, Bytes> damaged = chunks();
	// Chunk 23 is replaced by 100 bytes. Entering the room still succeeds, and only startKeyboard
	// throws.
	damaged[23] = Bytes(100, 0);
	writeRoom(6290, damaged);
	DashwickRoomStory story;
	story.town[kJoshuaMet] = 1;
	auto plain = start<Scene6290>(6291, story);
	ASSERT_TRUE(plain);
	try {
		plain->startKeyboard();
		FAIL() << "no error";
	} catch (const Common::FatalError &e) {
		EXPECT_STREQ(e.what(), "Cannot load Dashwick musical keyboard");
	}
}

// Action 304 sets the room-left flag and leads to 6350. With the door shut, the top-left corner
// has no hotspot.
TEST_F(MusicRoomTest, LeavingForTheMapNotesIt) {
	DashwickRoomStory story;
	story.town[kJoshuaMet] = 1;
	auto room = start<Scene6290>(6291, story);
	ASSERT_TRUE(room);
	settle(*room);
	room->execute(304, true);
	play(*room, 3);
	EXPECT_EQ(room->story().town[kRoomLeft], 1);
	EXPECT_EQ(room->nextRoom, 6350);
	EXPECT_EQ(room->hotspotAt(Common::Point(5, kTop + 5)), 0); // hotspot 1 only with the door open
}

} // namespace
} // namespace Velmora
