// The intro, the logo, the Margaret scenes and the later rooms, played on the
// synthetic game.

#include "backend/system.h"
#include "common/events.h"

#include "gfx/palette_data.h"
#include "late_story.h"
#include "story_fixtures.h"
#include "support/warning_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

using namespace TovikFixtures;
using Tovik::DialogueText;
using Tovik::TovikEngine;

// --- The intro and the logo ---

TEST_F(LateStory, ANewGameShowsTheIntroOfItsEditionAndTheLogo) {
	// Each edition lists the part codes it passes through from 900 and whether the logo appears.
	// Edition 0 with speech reaches 904, edition 5 stops at 903 and shows the logo, and edition 3
	// with AdLib goes from 900 to 980.
	const struct {
		int edition;
		uint32 flags;
		std::vector<int> codes;
		bool logo;
	} cases[] = {
	    {0, Tovik::kGameFlagSpeech, {900, 901, 902, 903, 904, 850}, false},
	    {5, Tovik::kGameFlagSpeech, {900, 901, 902, 903, 850}, true},
	    {3, Tovik::kGameFlagAdlib, {900, 980, 850}, false},
	};
	for (const auto &c : cases) {
		TovikEngine &e = startStory(c.edition, c.flags);
		bool logoShown = false, textShown = false;
		// Sampled on every poll. The logo counts when part 850 has value 3 at row 100, column 0.
		// The text counts when value 245 appears in the first 80 columns of rows 187 to 197 during
		// part 904.
		PollHook look([&](Common::Event &) {
			logoShown = logoShown || (e._currentPart == 850 && e._screenLayer[100 * 320] == 3);
			if (e._currentPart == 904)
				for (int y = 187; y < 198; y++)
					textShown = textShown || std::count(e._screenLayer + y * 320, e._screenLayer + y * 320 + 80, 245);
			return false;
		});
		Hooked hook(look);
		// The only scripted step quits in part 60 or 61, so the trail ends there. Entries of 255
		// are dropped before the comparison.
		std::vector<int> trail = play(e, 900, {{60, 61, 0, quit(), nullptr, "quit in part 6"}});
		trail.erase(std::remove(trail.begin(), trail.end(), 255), trail.end());
		EXPECT_EQ(trail, c.codes) << c.edition;
		EXPECT_EQ(logoShown, c.logo) << c.edition;
		// Only edition 0 reaches part 904, so only it can show the text.
		EXPECT_EQ(textShown, c.edition == 0) << c.edition;
		EXPECT_TRUE(e._canSaveGame);
		EXPECT_EQ(e._screenYOffset, 0);
	}
}

TEST_F(LateStory, IntroHoldsAndTheirSkips) {
	TovikEngine &e = startStory();
	struct Case {
		int skipMode;
		bool allowMenu;
		uint32 flags;
		int speed;
		int input; // 0 none, 1 left click, 2 right click, 3 Escape, 4 Confirm, 5 Options menu
		bool skipped;
	};
	// Across the cases, skip mode 0 lets nothing end the hold, and mode 1 lets only Confirm end
	// it. Mode 2 with the menu off lets any of the five inputs end it, and speed 4 shortens the
	// hold.
	const Case cases[] = {
	    {0, true, 0, 1, 0, false},      {0, true, 0, 1, 1, false}, {0, true, 0, 1, 4, false},
	    {1, true, 0, 1, 4, true},       {1, true, 0, 1, 1, false}, {1, true, 0, 1, 3, false},
	    {2, false, 0, 1, 1, true},      {2, false, 0, 1, 2, true}, {2, false, 0, 1, 3, true},
	    {2, false, 0, 1, 4, true},      {2, false, 0, 1, 5, true}, {0, true, 0, 4, 0, false},
	    {2, true, 0, 4, 0, false},
	};
	for (const Case &c : cases) {
		e._gameFlags = c.flags;
		e._speedFactor = c.speed;
		int polls = 0;
		PollHook press([&](Common::Event &event) {
			// The input, if there is one, is delivered on the twentieth poll only.
			if (++polls != 20 || !c.input)
				return false;
			switch (c.input) {
			case 1:
				event = click(10, 10);
				break;
			case 2:
				event = click(10, 10, true);
				break;
			default:
				event = customAction(c.input == 3 ? kEscape : c.input == 4 ? kConfirm : kOptions);
				break;
			}
			return true;
		});
		Hooked hook(press);
		const uint32 start = g_system->getMillis();
		EXPECT_TRUE(e.part90Hold(291, c.skipMode, c.allowMenu));
		const uint32 took = g_system->getMillis() - start;
		// One tick at most counts per poll of the millisecond clock.
		const uint32 full = MAX<uint32>(1000 / c.speed, 291);
		// At speed 1 the full time is 1000 ms, so a skip must finish under 500 ms and a full hold
		// must take 995 to 1020 ms. At speed 4, 1000 / 4 = 250 is below 291, so the full time is
		// 291 and the hold must take 245 to 311 ms.
		if (c.skipped) {
			EXPECT_LT(took, full / 2) << c.skipMode << " input " << c.input;
		} else {
			EXPECT_GE(took + 5, 1000 / c.speed) << c.skipMode << " input " << c.input;
			EXPECT_LE(took, full + 20) << c.skipMode << " input " << c.input;
		}
		// A Confirm that did not end the hold stays held only in mode 0; every other case leaves
		// it clear.
		EXPECT_EQ(e._input.confirmHeld != 0, c.input == 4 && c.skipMode == 0) << c.skipMode;
		// The same engine runs every case, so the input state is reset between them.
		e._input = Tovik::InputState{};
	}
}

TEST_F(LateStory, AnIntroPictureEndsOnALoadOrAQuit) {
	// Picture 901 is interrupted at the 200th poll. In one run a load sets the pending flag and
	// part 330 without sending an event; in the other a quit event arrives.
	for (bool load : {true, false}) {
		TovikEngine &e = startStory();
		int polls = 0;
		PollHook stop([&](Common::Event &event) {
			if (++polls != 200)
				return false;
			if (!load) {
				event = Common::Event(Common::EVENT_QUIT);
				return true;
			}
			e._loadPending = true;
			e._currentPart = 330;
			return false;
		});
		Hooked hook(stop);
		// Colours 208 to 255 are zeroed first, so the check below proves that part90 writes
		// PAL_96_1 back into them.
		memset(e._targetPalette + 208 * 3, 0, 48 * 3);
		e._currentPart = 901;
		e.part90();
		// A quit leaves part code 255.
		EXPECT_EQ(e._currentPart, load ? 330 : 255);
		EXPECT_EQ(e._loadPending, load);
		EXPECT_TRUE(e._canSaveGame);
		EXPECT_EQ(memcmp(e._targetPalette + 208 * 3, Tovik::PAL_96_1, sizeof(Tovik::PAL_96_1)), 0)
		    << "the panel colours come back";
	}
	// Entering with a load already pending fades in the usual way and takes the flag.
	TovikEngine &e = startStory();
	e._loadPending = true;
	e._currentPart = 902;
	e._gameFlags |= Tovik::kGameFlagAdlib;
	int polls = 0;
	PollHook confirm([&](Common::Event &event) {
		if (++polls != 50)
			return false;
		event = customAction(kConfirm);
		return true;
	});
	Hooked hook(confirm);
	// The pending flag is taken on entry, and the Confirm at the 50th poll moves the picture on to
	// 903.
	e.part90();
	EXPECT_FALSE(e._loadPending);
	EXPECT_EQ(e._currentPart, 903);
}

TEST_F(LateStory, IntroCodesAndHolds) {
	const struct {
		int code, edition, next;
	} cases[] = {{900, 0, 901}, {903, 0, 904}, {904, 0, 850}, {903, 5, 850}, {902, 5, 903},
	             {900, 3, 980}, {980, 3, 850}, {980, 0, 850}, {901, 3, 850}};
	// Edition 5 jumps from 903 to the logo at 850, and edition 3 goes from 900 to 980. Code 980
	// leads to 850 in both editions tested, and 904 also leads to 850.
	for (const auto &c : cases)
		EXPECT_EQ(Tovik::introNextCode(c.code, c.edition), c.next) << c.code << " " << c.edition;
	// Of the three codes, only 903 has a hold, of 2500 ticks.
	EXPECT_EQ(Tovik::introHoldTicks(903), 2500);
	EXPECT_EQ(Tovik::introHoldTicks(980), 0);
	EXPECT_EQ(Tovik::introHoldTicks(899), 0);
}

TEST_F(LateStory, TheFloppySecondPictureIsSkippedPictureByPicture) {
	TovikEngine &e = startStory(3, Tovik::kGameFlagAdlib);
	int polls = 0, clicks = 0;
	bool swapped = false;
	PollHook press([&](Common::Event &event) {
		swapped = swapped || e._screenLayer[100 * 320] == 10; // resource 290 in the work buffer
		// A click is sent every 300 polls, two at most. Each click skips one picture, so the whole
		// part takes under 3000 ms.
		if (++polls % 300 != 0 || clicks == 2)
			return false;
		clicks++;
		event = click(5, 5);
		return true;
	});
	Hooked hook(press);
	e._currentPart = 980;
	const uint32 start = g_system->getMillis();
	e.part90();
	EXPECT_TRUE(swapped);
	EXPECT_EQ(clicks, 2);
	EXPECT_LT(g_system->getMillis() - start, 3000u);
	EXPECT_EQ(e._currentPart, 850);
}

TEST_F(LateStory, LogoTimeline) {
	const struct {
		int step, speed;
		uint32 reveal, fade, hold;
	} cases[] = {{1, 1, 30, 14, 30}, {25, 1, 756, 356, 757}, {22, 1, 665, 313, 666}, {188, 1, 5686, 2682, 5678},
	             {25, 4, 189, 89, 189}, {188, 4, 1421, 670, 1419}, {400, 1, 12099, 5707, 5678}};
	// Speed 4 divides each time by four and drops the fraction: 757 / 4 gives 189 and 2682 / 4
	// gives 670. The hold stops growing at 5678, which is the value for both steps 188 and 400 at
	// speed 1.
	for (const auto &c : cases) {
		EXPECT_EQ(Tovik::logoRevealMillis(c.step, c.speed), c.reveal) << c.step << " " << c.speed;
		EXPECT_EQ(Tovik::logoFadeMillis(c.step, c.speed), c.fade) << c.step << " " << c.speed;
		EXPECT_EQ(Tovik::logoHoldMillis(c.step, c.speed), c.hold) << c.step << " " << c.speed;
	}
}

TEST_F(LateStory, TheLogoHoldsItsTimeAndAClickCutsItShort) {
	// Without a click the hold lasts 7000 to 7200 ms at speed 1 and 1700 to 1850 ms at speed 4. A
	// click at the 40th poll cuts it to 1000 to 1500 ms.
	const struct {
		int speed;
		bool click;
		uint32 least, most;
	} cases[] = {{1, false, 7000, 7200}, {4, false, 1700, 1850}, {1, true, 1000, 1500}};
	for (const auto &c : cases) {
		TovikEngine &e = startStory(5);
		e.loadRoomData(272, 271, 274, 273, 270);
		e._speedFactor = c.speed;
		int polls = 0;
		PollHook press([&](Common::Event &event) {
			if (!c.click || ++polls != 40)
				return false;
			event = click(3, 3);
			return true;
		});
		Hooked hook(press);
		const uint32 start = g_system->getMillis();
		e.part85DisplayLogo();
		const uint32 took = g_system->getMillis() - start;
		EXPECT_GE(took, c.least) << c.speed;
		EXPECT_LE(took, c.most) << c.speed;
		// However the hold ends, the colour fades out and comes back white.
		EXPECT_EQ(e._currentPalette[255 * 3], 63);
		// The click that cut the hold is used up before the function returns.
		EXPECT_EQ(e._input.leftClick, 0);
	}
}

TEST_F(LateStory, EscapeSkipsThePhilipAndLauraScene) {
	TovikEngine &e = startStory();
	// Escape is delivered on each poll of part 850 until the engine has registered it; after that
	// the hook sends nothing.
	PollHook escape([&](Common::Event &event) {
		event = customAction(kEscape);
		return !e._input.escape && e._currentPart == 850;
	});
	Hooked hook(escape);
	e._dialogueTexts[0].num = 0;
	e._currentPart = 850;
	e.part85();
	// Skipping lands on part 61 with the hero at (155, 121), facing 4, and both callbacks cleared.
	EXPECT_EQ(e._currentPart, 61);
	EXPECT_EQ(e._dialogueTexts[0].num, 0) << "nothing was said";
	EXPECT_EQ(e._walkData[0].x, 155);
	EXPECT_EQ(e._walkData[0].y, 121);
	EXPECT_EQ(e._walkData[0].facing, 4);
	EXPECT_FALSE(e._updateDialogueCallback);
	EXPECT_FALSE(e._updateRoomBackground);
	EXPECT_EQ(e._input.escape, 0);
	EXPECT_EQ(e._currentPalette[208 * 3 + 1], 0);
	// The hero stands in the second picture: his colours at (145, 100).
	EXPECT_EQ(e._screenLayer[100 * 320 + 145] & 0xF0, 0xC0);
}

// --- Margaret ---

TEST_F(LateStory, MargaretPlaysTheSceneAfterTheCount) {
	for (int progress = 0; progress <= 8; progress++) {
		for (int code : {160, 331}) {
			TovikEngine &e = startStory();
			e.objectState(111) = (uint8)progress;
			e._currentPart = (int16)code;
			// The scene played is the count plus one, except that a count of 8 wraps to scene 1.
			// Count 3 plays scene 4, whose first line is 207; count 8 plays scene 1, whose first
			// line is 223. Entry 0 of kFirstLine is never used.
			const int s = progress == 8 ? 1 : progress + 1;
			bool pictureSeen = false;
			PollHook look([&](Common::Event &) {
				// Scene s draws value 0x60 + s at row 10 + s, column 2.
				pictureSeen = pictureSeen || e._screenLayer[(10 + s) * 320 + 2] == 0x60 + s;
				return false;
			});
			Hooked hook(look);
			// Rows 144 to 199 are cleared, so a nonzero pixel at row 160 proves the panels were
			// drawn again.
			e.fillScreenRows(144, 56, 0);
			e.partMargaret();
			static const int kFirstLine[9] = {0, 223, 201, 204, 207, 210, 213, 217, 220};
			EXPECT_EQ(e._dialogueTexts[0].num, kFirstLine[s]) << progress;
			EXPECT_TRUE(pictureSeen) << progress;
			EXPECT_EQ(e.objectState(111), progress + 1);
			EXPECT_EQ(e._currentPart, code);
			// The panels come back except for code 331 or when the count reaches 9.
			const bool panels = progress + 1 <= 8 && code != 331;
			EXPECT_EQ(e._screenLayer[160 * 320 + 100] != 0, panels) << progress << " " << code;
			EXPECT_FALSE(e._updateDialogueCallback);
			EXPECT_TRUE(e._canSaveGame);
		}
	}
}

TEST_F(LateStory, MargaretAfterTheLastSceneOrAQuit) {
	TovikEngine &e = startStory();
	TestSupport::WarningCapture warnings;
	// A count of 200 is past the last scene. It warns, plays scene 1 and still raises the count by
	// one.
	e.objectState(111) = 200;
	e.partMargaret();
	EXPECT_TRUE(warnings.saw("past the last scene")) << warnings.all();
	EXPECT_EQ(e._margaretScene, 1);
	EXPECT_EQ(e.objectState(111), 201);
	// A quit at the first poll leaves the count at 3 and allows saving again.
	QuitAtOnce q;
	Hooked hook(q);
	e.objectState(111) = 3;
	e.partMargaret();
	EXPECT_EQ(e.objectState(111), 3);
	EXPECT_TRUE(e._canSaveGame);
}

TEST_F(LateStory, TheFloppyMargaretTakesHerColourFromTheRoom) {
	TovikEngine &e = startStory(3, Tovik::kGameFlagAdlib);
	byte seen[3] = {};
	PollHook look([&](Common::Event &) {
		// Colour 0xF0 is read only while the dialogue text runs.
		if (e._gameState.dialogueTextRunning)
			g_system->getPaletteManager()->grabPalette(seen, 0xF0, 1);
		return false;
	});
	Hooked hook(look);
	e.partMargaret();
	// Entry 201 of the room palette holds (603 % 64, 604 % 64, 605 % 64).
	EXPECT_EQ(seen[0], (byte)((27 << 2) | (27 >> 4)));
	EXPECT_EQ(seen[2], (byte)((29 << 2) | (29 >> 4)));
}

// --- Part 33 ---

TEST_F(LateStory, HarrisonsRoom) {
	TovikEngine &e = startStory();
	// The steps run in order in part 330. The books are refused until state 5 is 2, and after that
	// they are taken.
	std::vector<StoryStep> steps = {
	    {330, 330, 109, nullptr, said(201), "the books before the newspaper"},
	    {330, 330, 109, seed({{5, 2}}), expect({{75, 1}}, {31}), "take the books"},
	    {330, 330, 109, nullptr,
	     [](TovikEngine &e) {
		     said(222)(e);
		     // Taking the books again must not add object 31 twice: its stored slot holds 31, and
		     // 31 appears once in the first 36 bytes.
		     EXPECT_EQ(e._inventoryInfo.slot(e._inventoryInfo.bytes[35 + 31]), 31);
		     EXPECT_EQ(std::count(e._inventoryInfo.bytes, e._inventoryInfo.bytes + 36, 31), 1);
	     },
	     "the books again"},
	    {330, 330, 115, seed({}, {32}), expect({{77, 1}}, {}, {32}), "give the note"},
	    {330, 330, 114, seed({}, {19}), expect({{76, 1}}, {35}, {19}), "show the photo"},
	    {330, 330, 111, nullptr,
	     [](TovikEngine &e) { EXPECT_STREQ(e._globalDialogueTexts[201], "Hello there"); }, "talk after the photo"},
	    {330, 330, 113, nullptr, expect({{76, 1}}, {}, {}, 241), "leave"},
	};
	TestSupport::WarningCapture warnings;
	play(e, 330, steps, {240, 242});
	// Showing the photo set state 76 to 1, and leaving the room moves it on to 2.
	EXPECT_EQ(e.objectState(76), 2);
	EXPECT_EQ(warnings.count("unhandled"), 0u) << warnings.all();
}

TEST_F(LateStory, HarrisonIsGoneOnTheNextVisit) {
	TovikEngine &e = startStory(3, Tovik::kGameFlagAdlib);
	// With state 76 at 2, area 27 holds no object. The step sets part 255 to leave part33.
	e.objectState(76) = 2;
	std::vector<StoryStep> steps = {{330, 330, 0,
	                                 [](TovikEngine &e) {
		                                 EXPECT_EQ(e._roomObjectAreas[27].object, 0);
		                                 // The floppy hero stops where he came up.
		                                 EXPECT_EQ(e.heroStep().x, 207);
		                                 EXPECT_EQ(e.heroStep().y, 143);
		                                 e._currentPart = 255;
	                                 },
	                                 nullptr, "look around"}};
	StoryPlayer player(e, steps);
	Hooked hook(player);
	e._currentPart = 330;
	e.part33();
	EXPECT_EQ(player.stepsDone(), 1u);
	EXPECT_EQ(e._gameState.roomAnimState, 1) << "no idle head frames";
}

TEST_F(LateStory, HarrisonWalksOutForThePhotoScene) {
	TovikEngine &e = startStory();
	e._currentPart = 331;
	e.part33();
	// Code 331 runs the walk-out and returns at once. It keeps the part code and clears the room's
	// hooks.
	EXPECT_EQ(e._currentPart, 331);
	EXPECT_FALSE(e._executeActionHandler[1]);
	EXPECT_FALSE(e._updateRoomBackground);
	EXPECT_FALSE(e._updateDialogueCallback);
}

TEST_F(LateStory, HarrisonsTalkResumesAfterALoad) {
	TovikEngine &e = startStory();
	// This is the dialogue state a save would hold in the middle of the talk, and play resumes it
	// without any scripted step.
	e._gameState.currentDialogue = 1;
	e._gameState.dialogueLevel = 1;
	e._gameState.dialogueChoiceOffset = 1;
	e._gameState.dialogueData[0] = 1;
	e._gameState.dialogueData[3] = 1;
	int clicks = 0;
	// The player picks the question; once the talk is over the game ends.
	PollHook choose([&](Common::Event &event) {
		// Once the talk has ended after at least one choice, the hook quits. Before that it clicks
		// at (160, 150) while menu 1 is shown, at most four times.
		if (e._gameState.currentDialogue == 0 && clicks) {
			event = Common::Event(Common::EVENT_QUIT);
			return true;
		}
		if (e._gameState.currentDialogue != 1 || !e._cursorVisible || clicks >= 4)
			return false;
		clicks++;
		event = click(160, 150);
		return true;
	});
	Hooked hook(choose);
	play(e, 330, {}, {-1, -1}, true);
	EXPECT_GE(clicks, 1);
	EXPECT_EQ(e._gameState.currentDialogue, 0);
}

TEST_F(LateStory, HarrisonsSequencesWriteNothingAfterAQuit) {
	struct Case {
		const char *name;
		// The member script to run under a quit at the first poll.
		void (TovikEngine::*script)();
		std::vector<std::pair<int, int>> before;
		std::vector<int> carried;
	};
	const Case cases[] = {
	    {"the books", &TovikEngine::part33TakeAstronomyBooks, {{5, 2}}, {}},
	    {"the photo", &TovikEngine::part33ShowPhotoToHarrison, {}, {19}},
	    {"the note", &TovikEngine::part33GiveNoteToHarrison, {}, {32}},
	};
	for (const Case &c : cases) {
		TovikEngine &e = startStory();
		e.loadRoomData(260, 259, 262, 261, 258);
		for (const auto &s : c.before)
			e.objectState(s.first) = (uint8)s.second;
		for (int o : c.carried)
			e.addObjectToInventory(o, o + 35);
		// The first 112 object states and the inventory count are saved, to show that the quit
		// changed neither.
		uint8 states[112];
		memcpy(states, e._objectStates, sizeof(states));
		const uint8 count = e._inventoryInfo.count();
		QuitAtOnce q;
		Hooked hook(q);
		(e.*c.script)();
		EXPECT_EQ(memcmp(states, e._objectStates, sizeof(states)), 0) << c.name;
		EXPECT_EQ(e._inventoryInfo.count(), count) << c.name;
	}
}

TEST_F(LateStory, UnknownActionsOfHarrisonsRoomAreFatal) {
	TovikEngine &e = startStory();
	EXPECT_THROW(e.part33ExecuteAction(116), Common::FatalError);
}

} // namespace

namespace {

// --- Part 32 ---

/** Where the panel's keys are in the synthetic mask: key v at x = 20 v + 10. */
std::pair<int, int> key(int v) {
	// For example, key(kLeave) is (310, 72).
	return {20 * v + 10, 72};
}

std::vector<std::pair<int, int>> keys(std::initializer_list<int> values) {
	std::vector<std::pair<int, int>> out;
	for (int v : values)
		out.push_back(key(v));
	return out;
}

// Digits 1 to 9 are keys 1 to 9, and zero is key 10. Keys 12 to 15 pick declination, pick
// ascension, enter and leave.
constexpr int kDec = 12, kAsc = 13, kEnter = 14, kLeave = 15, kZero = 10;

TEST_F(LateStory, TheObservatoryShowsWhatTheCoordinatesPointAt) {
	TovikEngine &e = startStory();
	// Builds a check that _controlsResult equals r.
	auto result = [](int r) { return [=](TovikEngine &e) { EXPECT_EQ(e._controlsResult, r); }; };
	// Ascension 207 with declination 74 gives result 1, and ascension 90 with declination 60 gives
	// result 3, in either order of entry. An empty entry gives 2, and the repeat visits say other
	// lines.
	std::vector<StoryStep> steps = {
	    {320, 320, 103, seed({{5, 2}}),
	     [&](TovikEngine &e) {
		     result(1)(e);
		     expect({{79, 1}}, {}, {}, 320)(e);
		     said(206)(e);
	     },
	     "the tower and the conversation", keys({kAsc, 2, kZero, 7, kDec, 7, 4, kEnter})},
	    {320, 320, 103, nullptr, result(2), "nothing entered", keys({kEnter})},
	    {320, 320, 103, nullptr, result(1), "the tower again, no talk", keys({kDec, 7, 4, kAsc, 2, kZero, 7, kEnter})},
	    {320, 320, 103, nullptr,
	     [&](TovikEngine &e) {
		     result(3)(e);
		     expect({{80, 1}})(e);
		     said(209)(e);
	     },
	     "the girl", keys({kAsc, kZero, 9, kZero, kDec, 6, kZero, kEnter})},
	    {320, 320, 103, nullptr, said(211), "the girl again", keys({kAsc, kZero, 9, kZero, kDec, 6, kZero, kEnter})},
	    {320, 320, 101, nullptr, expect({}, {}, {}, 311), "back to the corridor"},
	};
	TestSupport::WarningCapture warnings;
	play(e, 320, steps, {310, 313});
	EXPECT_EQ(warnings.count("unhandled"), 0u) << warnings.all();
}

TEST_F(LateStory, ObservatoryDigits) {
	const struct {
		bool ascension;
		uint8 digits[3];
		int position, digit;
		bool accepted;
	} cases[] = {
	    {true, {0xFF, 0xFF, 0xFF}, 0, 3, true},  {true, {0xFF, 0xFF, 0xFF}, 0, 4, false},
	    {true, {0xFF, 0xFF, 0xFF}, 0, 9, false}, {true, {3, 0xFF, 0xFF}, 1, 6, true},
	    {true, {3, 0xFF, 0xFF}, 1, 7, false},    {true, {2, 0xFF, 0xFF}, 1, 9, true},
	    {true, {3, 6, 0xFF}, 2, 0, true},        {true, {3, 6, 0xFF}, 2, 1, false},
	    {true, {3, 5, 0xFF}, 2, 9, true},        {true, {3, 6, 5}, 2, 0, true},
	    {false, {9, 0xFF}, 1, 0, true},          {false, {9, 0xFF}, 1, 1, false},
	    {false, {8, 0xFF}, 1, 9, true},          {false, {0xFF, 0xFF}, 0, 9, true},
	};
	// Ascension allows at most 360: a 4 is refused in the first place, after 3 only digits up to 6
	// are taken, and after 3 and 6 only 0. Declination allows at most 90, so after 9 only 0 is
	// taken.
	for (const auto &c : cases)
		EXPECT_EQ(Tovik::controlsDigitAccepted(c.ascension, c.digits, c.position, c.digit), c.accepted)
		    << c.ascension << " " << c.position << " " << c.digit;
	const struct {
		uint8 digits[3];
		int count, value;
	} values[] = {{{7, 0xFF, 0xFF}, 2, 7}, {{0xFF, 0xFF, 0xFF}, 3, 0}, {{2, 0, 7}, 3, 207}, {{0, 9, 0}, 3, 90}};
	// Empty places hold 0xFF and add nothing; {2, 0, 7} reads 207 and {0, 9, 0} reads 90.
	for (const auto &v : values)
		EXPECT_EQ(Tovik::controlsFieldValue(v.digits, v.count), v.value);
	const struct {
		int ascension, declination, result;
	} results[] = {{207, 74, 1}, {90, 60, 3}, {207, 60, 2}, {0, 0, 2}, {90, 74, 2}};
	// Any pair other than (207, 74) and (90, 60) gives result 2.
	for (const auto &r : results)
		EXPECT_EQ(Tovik::controlsResult(r.ascension, r.declination), r.result);
}

/** Plays the panel with the clicks; returns after it. */
void usePanel(TovikEngine &e, std::vector<std::pair<int, int>> clicks) {
	size_t next = 0;
	int wait = 0;
	// A click is sent only once the previous one is consumed and the cursor is shown, and then
	// only on every third such poll.
	PollHook press([&](Common::Event &event) {
		if (next >= clicks.size() || e._input.leftClick || !e._cursorVisible || ++wait < 3)
			return false;
		wait = 0;
		event = click(clicks[next].first, clicks[next].second);
		next++;
		return true;
	});
	Hooked hook(press);
	// The hook is removed when usePanel returns.
	e.part32UseControls();
}

TEST_F(LateStory, LeavingThePanelPutsTheRoomBack) {
	TovikEngine &e = startStory();
	for (bool escape : {false, true}) {
		// The screen and palette are filled with known patterns, so the checks below can show that
		// leaving the panel restores them.
		for (int i = 0; i < 64000; i++)
			e._screenLayer[i] = (uint8)(i % 253);
		for (int i = 0; i < 768; i++)
			e._currentPalette[i] = (uint8)(i % 61);
		e._currentPart = 320;
		if (escape) {
			PollHook esc([&](Common::Event &event) {
				event = customAction(kEscape);
				// Escape is delivered while the cursor is shown, until the engine has seen it.
				return e._cursorVisible && !e._input.escape;
			});
			Hooked hook(esc);
			usePanel(e, {});
		} else {
			usePanel(e, keys({kAsc, 1, kLeave}));
		}
		EXPECT_EQ(e._controlsResult, 0);
		for (int i = 0; i < 64000; i += 331)
			ASSERT_EQ(e._screenLayer[i], (uint8)(i % 253)) << i;
		// The 624 bytes cover the first 208 colours.
		for (int i = 0; i < 624; i++)
			ASSERT_EQ(e._targetPalette[i], (uint8)(i % 61)) << i;
		e._input = Tovik::InputState{};
	}
}

TEST_F(LateStory, SwitchingTheFieldsOverAndOverKeepsThePanelGoing) {
	TovikEngine &e = startStory();
	std::vector<std::pair<int, int>> clicks = keys({kAsc, 3, 6});
	// There are 401 switches, which start and end on declination, so the 7 goes into declination.
	// That gives ascension 36, declination 7 and result 2.
	for (int i = 0; i < 401; i++)
		clicks.push_back(key(i % 2 ? kAsc : kDec));
	for (auto k : keys({7, kEnter}))
		clicks.push_back(k);
	e._currentPart = 320;
	usePanel(e, clicks);
	EXPECT_EQ(Tovik::controlsFieldValue(e._ascensionDigits, 3), 36);
	EXPECT_EQ(Tovik::controlsFieldValue(e._declinationDigits, 2), 7);
	EXPECT_EQ(e._controlsResult, 2);
	// A refused digit: 3, 6 and then 1 leaves the third place empty.
	usePanel(e, keys({kAsc, 3, 6, 1, kLeave}));
	EXPECT_EQ(e._ascensionDigits[2], 0xFF);
	// The cursor stays on the third place.
	EXPECT_EQ(e._ascensionCursor, 2);
}

TEST_F(LateStory, ALoadInsideThePanelEndsIt) {
	TovikEngine &e = startStory();
	e._currentPart = 320;
	int polls = 0;
	PollHook load([&](Common::Event &) {
		// At the 30th poll a load is flagged with part 140, before all the clicks have been sent.
		if (++polls == 30) {
			e._loadPending = true;
			e._currentPart = 140;
		}
		return false;
	});
	Hooked hook(load);
	usePanel(e, keys({kAsc, 2, 0, 7, kDec, 7, 4}));
	// The panel ends and leaves both the part code and the pending load in place.
	EXPECT_EQ(e._currentPart, 140);
	EXPECT_TRUE(e._loadPending);
}

TEST_F(LateStory, UnknownActionsOfTheObservatoryAreFatal) {
	TovikEngine &e = startStory();
	EXPECT_THROW(e.part32ExecuteAction(107), Common::FatalError);
}

} // namespace

namespace {

// --- Parts 34 and 35 ---

TEST_F(LateStory, TheOldLadysPlace) {
	TovikEngine &e = startStory();
	// Which steps showed a choice menu of the old lady (1) or of Laura (2).
	std::map<size_t, std::set<int>> menus;
	size_t step = 0;
	PollHook watch([&](Common::Event &) {
		if (e._gameState.currentDialogue && e._cursorVisible)
			menus[step].insert(e._gameState.currentDialogue);
		return false;
	});
	Hooked hook(watch);
	// at(n) makes a setup that records step n for the menu watcher.
	auto at = [&](size_t n) { return [&, n](TovikEngine &) { step = n; }; };
	const std::vector<std::pair<int, int>> pick = {{160, 150}};
	std::vector<StoryStep> steps = {
	    {350, 351, 102, seed({{74, 1}}), expect({}, {27}), "take the resin here"},
	    // The hero walks 4 steps of the walk cycle from frame 0: 6 + 8 + 8 + 9 pixels.
	    {350, 351, 107, [](TovikEngine &e) { e._walkFrame = 0; },
	     [](TovikEngine &e) {
		     EXPECT_EQ(e._currentPart, 340);
		     EXPECT_EQ(e._walkData[0].facing, 4);
		     EXPECT_EQ(e._walkData[0].x, 183 - 31);
	     },
	     "scroll to part 34"},
	    {340, 340, 103, nullptr, said(210), "the resin is taken"},
	    {340, 340, 105, at(3), expect({{82, 1}}), "the first talk", pick},
	    {340, 340, 105, at(4), expect({{82, 1}}), "a later talk"},
	    {340, 340, 108, seed({}, {24}), expect({{81, 0}}, {24}), "the lizard refused"},
	    {340, 340, 108,
	     [&](TovikEngine &e) {
		     step = 6;
		     seed({{2, 1}})(e);
	     },
	     expect({{81, 1}}, {26}, {24}), "the lizard taken, Laura comes", pick},
	    {340, 340, 102, nullptr, [](TovikEngine &e) { EXPECT_EQ(e._roomObjectAreas[4].object, 3); }, "remark 102"},
	    // 14 steps from frame 0: 107 pixels.
	    {340, 340, 109, [](TovikEngine &e) { e._walkFrame = 0; },
	     [](TovikEngine &e) {
		     EXPECT_EQ(e._currentPart, 351);
		     EXPECT_EQ(e._walkData[0].facing, 2);
		     EXPECT_EQ(e._walkData[0].x, 240 + 107 - 160);
	     },
	     "scroll to part 35"},
	    {350, 351, 102, nullptr, said(206), "the resin is taken here too"},
	    {350, 351, 106, nullptr, expect({}, {}, {}, 40), "up the stairs"},
	};
	TestSupport::WarningCapture warnings;
	play(e, 350, steps, {40, 40});
	// The first talk shows the old lady's menu and the later talk shows none. The lizard step
	// brings up menu 2.
	EXPECT_EQ(menus[3], std::set<int>({1}));
	EXPECT_TRUE(menus[4].empty());
	EXPECT_EQ(menus[6], std::set<int>({2}));
	// By the end, column 12 of the room data offsets is cleared.
	EXPECT_EQ(e._roomDataOffsets.col[12], 0);
	EXPECT_EQ(warnings.count("unhandled"), 0u) << warnings.all();
}

TEST_F(LateStory, LaurasTalkResumesAfterALoad) {
	TovikEngine &e = startStory();
	e._gameState.currentDialogue = 2;
	e._gameState.dialogueLevel = 1;
	e._gameState.dialogueChoiceOffset = 1;
	e._gameState.dialogueData[0] = 1;
	e._gameState.dialogueData[3] = 1;
	int clicks = 0;
	bool lauraColours = false;
	PollHook choose([&](Common::Event &event) {
		// Value 33 in the red of colour 176 is the sign looked for in the target palette.
		lauraColours = lauraColours || e._targetPalette[176 * 3] == 33;
		// The hook quits only after the talk has ended, a choice has been clicked and column 12 is
		// cleared.
		if (e._gameState.currentDialogue == 0 && clicks && e._roomDataOffsets.col[12] == 0) {
			event = Common::Event(Common::EVENT_QUIT);
			return true;
		}
		if (e._gameState.currentDialogue != 2 || !e._cursorVisible || clicks >= 4)
			return false;
		clicks++;
		event = click(160, 150);
		return true;
	});
	Hooked hook(choose);
	play(e, 340, {}, {-1, -1}, true);
	EXPECT_TRUE(lauraColours);
	EXPECT_GE(clicks, 1);
	EXPECT_STREQ(e._globalDialogueTexts[250], "Reply 4") << "the closing lines followed";
	EXPECT_EQ(e._roomDataOffsets.col[12], 0);
}

TEST_F(LateStory, TheLizardSceneWritesNothingAfterALoad) {
	TovikEngine &e = startStory();
	e._currentPart = 340;
	e.part34ReloadRoom();
	e.objectState(2) = 1;
	e.objectState(74) = 1;
	e.addObjectToInventory(24, 24 + 35);
	int polls = 0;
	// At the 40th poll, in the middle of the scene, a load is flagged with part 120.
	PollHook load([&](Common::Event &) {
		if (++polls == 40) {
			e._loadPending = true;
			e._currentPart = 120;
		}
		return false;
	});
	Hooked hook(load);
	e.part34GiveLizardToOldLady();
	// Nothing of the exchange is written: object 24 stays carried, object 26 is not added and
	// state 81 stays 0.
	EXPECT_TRUE(carries(e, 24));
	EXPECT_FALSE(carries(e, 26));
	EXPECT_EQ(e.objectState(81), 0);
	EXPECT_EQ(e._currentPart, 120);
}

TEST_F(LateStory, UnknownActionsOfTheOldLadysPlaceOnlyWarn) {
	TovikEngine &e = startStory();
	TestSupport::WarningCapture warnings;
	e.part34ExecuteAction(110);
	e.part35ExecuteAction(108);
	EXPECT_TRUE(warnings.has("part34ExecuteAction unhandled action 110")) << warnings.all();
	EXPECT_TRUE(warnings.has("part35ExecuteAction unhandled action 108")) << warnings.all();
}

// --- Parts 36, 37 and 50 ---

TEST_F(LateStory, ThePenRoomAndTheRoomOffPart21) {
	// Both editions play the pen room and room 37, but only edition 1 counts a step for each,
	// giving 1 and then 2.
	for (int edition : {0, 1}) {
		TovikEngine &e = startStory(edition);
		std::vector<StoryStep> steps = {
		    {360, 360, 102, nullptr,
		     [](TovikEngine &e) {
			     expect({{89, 1}}, {30})(e);
			     EXPECT_EQ(e._roomLayer[98 * 320 + 70], 0x10) << "the row without the pen";
			     EXPECT_EQ(e._roomObjectAreas[7].object, 1);
		     },
		     "take the pen"},
		    {360, 360, 109, nullptr, expect({}, {}, {}, 242), "back to part 24"},
		};
		play(e, 360, steps, {240, 242});
		EXPECT_EQ(e._stepCounter, edition == 1 ? 1 : 0);
		std::vector<StoryStep> steps37 = {
		    {370, 370, 102, nullptr, expect({{90, 1}}, {32}), "take object 32"},
		    {370, 370, 102, nullptr, said(202), "already taken"},
		    {370, 370, 101, nullptr, expect({}, {}, {}, 212), "back to part 21"},
		};
		play(e, 370, steps37, {210, 212});
		EXPECT_EQ(e._stepCounter, edition == 1 ? 2 : 0);
	}
}

TEST_F(LateStory, TheRoomBetweenTheMazeAndTheMap) {
	TovikEngine &e = startStory();
	std::vector<StoryStep> steps = {
	    {500, 501, 102, nullptr, said(201), "remark"},
	    {500, 501, 101, nullptr, expect({{72, 1}}, {}, {}, 663), "back into the maze"},
	};
	play(e, 500, steps, {660, 663});
	// Coming from the map, the hero stands at (84, 111) facing 2. The action turns state 91 from 1
	// back to 0 and goes to part 700.
	std::vector<StoryStep> fromMap = {
	    {500, 501, 103,
	     [](TovikEngine &e) {
		     EXPECT_EQ(e.heroStep().facing, 2);
		     EXPECT_EQ(e.heroStep().x, 84);
		     EXPECT_EQ(e.heroStep().y, 111);
		     e.objectState(91) = 1;
	     },
	     expect({{91, 0}}, {}, {}, 700), "to the map"},
	};
	play(e, 501, fromMap, {700, 700});
	EXPECT_THROW(e.part50ExecuteAction(104), Common::FatalError);
	EXPECT_THROW(e.part36ExecuteAction(110), Common::FatalError);
	EXPECT_THROW(e.part37ExecuteAction(107), Common::FatalError);
}

} // namespace

namespace {

// --- The maze ---

/** The action of maze room `part` that leaves it through side `direction` (0 north .. 3 west). */
int mazeExitAction(int part, int direction) {
	// Rooms 51-65 in the order of their exits N, E, S, W: the actions count from 101.
	static const char *const kExits[15] = {"N",  "E",  "S",   "W",   "NE",  "NS",  "NW",  "ES",
	                                       "EW", "SW", "NES", "ESW", "NSW", "NEW", "NESW"};
	// part must be 51 to 65. The action is 101 plus the position of the direction's letter in the
	// room's exit list; room 62 has "ESW", so south is 102. A room without that exit gives 0.
	const char *exits = kExits[part - 51];
	int action = 101;
	for (const char *c = exits; *c; c++, action++)
		if (*c == "NESW"[direction])
			return action;
	return 0;
}

/** The shortest way between two grid nodes, as directions. */
std::vector<int> mazeWay(int from, int to) {
	// Breadth-first search over nodes 1 to 105. A neighbour of 0 or above 105 is not followed, so
	// the way stays inside the grid.
	std::map<int, std::pair<int, int>> cameFrom; // node: (previous, direction)
	std::vector<int> queue = {from};
	// The start's entry only marks the node as seen; the walk back stops before reading it.
	cameFrom[from] = {0, -1};
	for (size_t i = 0; i < queue.size(); i++)
		for (int d = 0; d < 4; d++) {
			const int next = Tovik::mazeNeighbour(queue[i], d);
			if (next && next <= 105 && !cameFrom.count(next)) {
				cameFrom[next] = {queue[i], d};
				queue.push_back(next);
			}
		}
	std::vector<int> way;
	// Walks back from to through the recorded previous nodes and puts each direction in front. If
	// to was never reached, at() throws std::out_of_range.
	for (int node = to; node != from; node = cameFrom.at(node).first)
		way.insert(way.begin(), cameFrom.at(node).second);
	return way;
}

TEST_F(LateStory, ThroughTheMazeToPart50AndBack) {
	TovikEngine &e = startStory();
	std::vector<StoryStep> steps = {
	    {670, 671, 102, nullptr,
	     [](TovikEngine &e) {
		     EXPECT_EQ(e._currentPart, 643);
		     EXPECT_EQ(e._mazeNode, 85);
	     },
	     "room 67 east into the grid"},
	};
	const std::vector<int> way = mazeWay(85, 105);
	// The way from node 85 to node 105 takes 54 moves.
	EXPECT_EQ(way.size(), 54u);
	int node = 85;
	for (int d : way) {
		// Each node shows the maze room of its type as part 50 + type. The step takes the exit
		// towards the next node and then checks the new node.
		const int part = 50 + Tovik::mazeRoomType(node);
		const int next = Tovik::mazeNeighbour(node, d);
		steps.push_back({part * 10, part * 10 + 3, mazeExitAction(part, d), nullptr,
		                 [next](TovikEngine &e) { EXPECT_EQ(e._mazeNode, next); },
		                 "from node " + std::to_string(node)});
		node = next;
	}
	// Going south from node 105 leads out to node 106 and part 660.
	steps.push_back({560, 563, mazeExitAction(50 + Tovik::mazeRoomType(105), 2), nullptr,
	                 [](TovikEngine &e) {
		                 EXPECT_EQ(e._currentPart, 660);
		                 EXPECT_EQ(e._mazeNode, 106);
	                 },
	                 "down into room 66"});
	steps.push_back({660, 663, 102, [](TovikEngine &e) { EXPECT_STREQ(e._roomObjectNames[3], " esqueleto"); },
	                 expect({{71, 1}}, {}, {}, 500), "out to part 50"});
	steps.push_back({500, 501, 101, nullptr, expect({{72, 1}}, {}, {}, 663), "back into the maze"});
	TestSupport::WarningCapture warnings;
	play(e, 670, steps, {663, 663});
	EXPECT_EQ(warnings.count("unhandled"), 0u) << warnings.all();
	EXPECT_EQ(warnings.count("outside the maze"), 0u) << warnings.all();
}

TEST_F(LateStory, MazeNodesAndExits) {
	// Every way through an exit leads back through the opposite one.
	for (int node = 1; node <= 105; node++)
		for (int d = 0; d < 4; d++) {
			const int next = Tovik::mazeNeighbour(node, d);
			if (next && next <= 105) {
				EXPECT_EQ(Tovik::mazeNeighbour(next, (d + 2) % 4), node) << node << " " << d;
			}
		}
	// Leaving the grid reaches nodes above 105 that have their own types: 107 is 17 and 106 is 16.
	// A move with no exit, or one from a node outside 1 to 105, gives 0 and type 0.
	const struct {
		int node, direction, next, type;
	} cases[] = {{85, 3, 107, 17}, {105, 2, 106, 16}, {1, 1, 2, 9},  {1, 2, 22, 11}, {1, 0, 0, 0},
	             {28, 0, 7, 10},   {104, 0, 83, 6},   {0, 1, 0, 0},  {108, 0, 0, 0}, {200, 2, 0, 0}};
	for (const auto &c : cases) {
		EXPECT_EQ(Tovik::mazeNeighbour(c.node, c.direction), c.next) << c.node << " " << c.direction;
		EXPECT_EQ(Tovik::mazeRoomType(c.next), c.type) << c.node << " " << c.direction;
	}
	// Nodes 1 to 7 give cue 5, 8 to 14 give 6, 15 to 21 give 7, and 22 gives 5 again. With AdLib,
	// 105 gives 10 and 85 gives 8. Nodes 0 and 255 still get cues, 5 and 8.
	const struct {
		int node;
		bool adlib;
		int cue;
	} music[] = {{1, false, 5}, {7, false, 5}, {8, false, 6}, {14, false, 6}, {15, false, 7},
	             {21, false, 7}, {22, false, 5}, {105, true, 10}, {85, true, 8}, {0, false, 5}, {255, true, 8}};
	for (const auto &m : music)
		EXPECT_EQ(Tovik::mazeMusicCue(m.node, m.adlib), m.cue) << m.node;
}

TEST_F(LateStory, MazeRoomsWithTheSamePictureReloadWhenTheNodeChanges) {
	TovikEngine &e = startStory();
	// Going north from node 61 reaches node 40, whose room has the same picture, part 562. The
	// room is loaded again anyway, and the hero stands at (154, 143).
	std::vector<StoryStep> steps = {
	    {560, 563, 101, [](TovikEngine &e) { e._mazeNode = 61; }, nullptr, "north from node 61"},
	    {560, 563, 0,
	     [](TovikEngine &e) {
		     EXPECT_EQ(e._currentPart, 562);
		     EXPECT_EQ(e._mazeNode, 40);
		     EXPECT_EQ(e.heroStep().x, 154) << "came up the stairs";
		     EXPECT_EQ(e.heroStep().y, 143);
		     e._currentPart = 255;
	     },
	     nullptr, "the room came again"},
	};
	play(e, 560, steps);
}

TEST_F(LateStory, EscapeLeavesTheMaze) {
	const struct {
		// Escape from the maze goes to 500 only when state 71 is set and state 72 is not;
		// otherwise it goes to 142.
		int s71, s72, code;
	} cases[] = {{0, 0, 142}, {1, 0, 500}, {1, 1, 142}};
	for (const auto &c : cases) {
		TovikEngine &e = startStory();
		std::vector<StoryStep> steps = {{610, 613, 0,
		                                 [&](TovikEngine &e) {
			                                 e.objectState(71) = (uint8)c.s71;
			                                 e.objectState(72) = (uint8)c.s72;
			                                 e._input.escape = 1;
		                                 },
		                                 nullptr, "escape"}};
		const std::vector<int> trail = play(e, 610, steps, {c.code, c.code});
		EXPECT_NE(std::find(trail.begin(), trail.end(), c.code), trail.end()) << c.s71 << c.s72;
	}
}

TEST_F(LateStory, MazeRemarksAndBadInput) {
	TovikEngine &e = startStory();
	e._currentPart = 660;
	e._mazeRoom = e.partMazeGetRoom(66);
	e.partMazeExecuteAction(105);
	// Action 105 in room 66 says text 208.
	EXPECT_EQ(e._dialogueTexts[e._dialogueTextsStart].num, 208) << "only the third text is said";
	EXPECT_THROW(e.partMazeExecuteAction(107), Common::FatalError);
	// No maze room is returned for 68, and running partMaze with part 690 is fatal.
	EXPECT_FALSE(e.partMazeGetRoom(68));
	e._currentPart = 690;
	EXPECT_THROW(e.partMaze(), Common::FatalError);
	// A node outside the maze, as a damaged save would bring: the hero stays.
	TestSupport::WarningCapture warnings;
	e._mazeRoom = e.partMazeGetRoom(65);
	// Nodes 0 and 150 each give one warning and no move.
	for (int node : {0, 150}) {
		e._mazeNode = (uint8)node;
		e._currentPart = 650;
		e.partMazeMove(2);
		EXPECT_EQ(e._currentPart, 650);
		EXPECT_EQ(e._mazeNode, node);
	}
	EXPECT_EQ(warnings.count("outside the maze"), 2u) << warnings.all();
}

} // namespace
