// Boris's room, the fireflies, the map, the lightning and the flower, the
// scenes of the last parts, the credits and the closing pictures, played on
// the synthetic game.

#include "late_story.h"
#include "support/warning_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace TovikFixtures;

/** Clicks on choice-menu line n (1-5). */
std::pair<int, int> line(int n) {
	return {160, 139 + 11 * n};
}

// --- Part 68 and the map ---

TEST_F(LateStory, TheMapBorisTheFirefliesAndTheFlower) {
	TovikEngine &e = startStory();
	// at() checks only the part code reached, like every expect call with three empty lists.
	auto at = [](int code) { return expect({}, {}, {}, code); };
	// The vase depends on the records. The first vase step leaves state 92 at 0, and only after
	// the records (state 94 at 1) does it set 92 and add object 34.
	std::vector<StoryStep> steps = {
	    {700, 700, 103, nullptr, at(680), "the map to Boris"},
	    {680, 680, 102, nullptr, expect({{92, 0}, {94, 0}}), "the vase before the records"},
	    {680, 680, 108, seed({}, {5}), expect({{94, 1}}, {}, {5}), "the records to Boris"},
	    {680, 680, 102, nullptr, expect({{92, 1}}, {34}), "the vase"},
	    {680, 680, 109, nullptr, expect({{91, 0}}, {}, {}, 700), "back to the map"},
	    {700, 700, 102, nullptr, at(720), "the map to the flower"},
	    {720, 720, 102, nullptr, expect({{103, 1}}, {33}), "the flower"},
	    {720, 720, 101, seed({{7, 1}}), at(690), "to the fireflies"},
	    {690, 690, 103, nullptr, expect({{98, 1}}), "look at the fireflies"},
	    {690, 690, 107, nullptr, expect({{97, 1}, {7, 2}}), "catch them"},
	    {690, 690, 101, nullptr, at(721), "back"},
	    {721, 721, 106, nullptr, expect({{91, 0}}, {}, {}, 700), "to the map"},
	    {700, 700, 101, nullptr, at(501), "the map to part 50"},
	};
	TestSupport::WarningCapture warnings;
	play(e, 700, steps, {500, 501});
	// On this path object 93 stays 0; BorisLeavesOnceTheKeeperHasTalked sets it by seeding state
	// 105 first.
	EXPECT_EQ(e.objectState(93), 0) << "Boris stays";
	// Warnings containing "unhandled" are counted and must be none; the full capture is printed on
	// failure.
	EXPECT_EQ(warnings.count("unhandled"), 0u) << warnings.all();
}

TEST_F(LateStory, BorisLeavesOnceTheKeeperHasTalked) {
	TovikEngine &e = startStory();
	std::vector<StoryStep> steps = {
	    {680, 680, 104, seed({{105, 1}}),
	     [](TovikEngine &e) {
		     // Byte 57 is byte 3 of record 9, the fifth entry of the list that borisRefillList
		     // fills from byte 30. It holds 20, the last text of the refill cases that allow
		     // leaving.
		     EXPECT_EQ(e.objectState(95), 1);
		     EXPECT_EQ(e.objectState(93), 1);
		     EXPECT_FALSE(e._borisPresent);
		     EXPECT_EQ(e._gameState.dialogueData[9 * 6 + 3], 20);
		     EXPECT_EQ(e._gameState.currentDialogue, 0);
	     },
	     "talk: the list, then goodbye",
	     {line(1), line(5)}},
	    {680, 680, 106, nullptr, expect({}, {}, {}, 710), "the way Boris stood in"},
	    {710, 710, 102, nullptr,
	     [](TovikEngine &e) {
		     // The object in room 710 sets three states and adds object 25, and room object 2
		     // takes the name "name 400".
		     expect({{101, 1}, {102, 1}, {107, 1}}, {25})(e);
		     EXPECT_STREQ(e._roomObjectNames[2], "name 400");
	     },
	     "the object"},
	    {710, 710, 105, nullptr, expect({}, {}, {}, 681), "back to Boris's room"},
	};
	play(e, 680, steps, {681, 681});
}

TEST_F(LateStory, BorisListRefill) {
	// Each case gives whether leaving is allowed, the counter the refill starts from, the five
	// texts expected in the list and the counter returned.
	const struct {
		bool mayLeave;
		int counter;
		std::vector<int> texts;
		int next;
	} cases[] = {
	    {false, 1, {1, 2, 3, 4, 5}, 6},
	    {false, 11, {11, 12, 13, 14, 15}, 1},
	    {false, 14, {14, 15, 1, 2, 3}, 4},
	    {true, 1, {1, 2, 3, 4, 20}, 5},
	    {true, 13, {13, 14, 15, 1, 20}, 2},
	};
	// Texts run from 1 to 15 and wrap: from 14 the list is 14, 15, 1, 2, 3 and the next counter is
	// 4. When leaving is allowed the fifth entry is 20 and the counter moves on by four, so 13
	// gives 13, 14, 15, 1, 20 and returns 2.
	for (const auto &c : cases) {
		uint8 data[Tovik::kDialogueDataSize] = {};
		// Byte 2 of each list record is preset to 3. Only the fifth record, at 54, has byte 2
		// cleared and byte 5 set to 100, and only when leaving is allowed.
		for (int k = 0; k < 5; k++)
			data[30 + 6 * k + 2] = 3;
		EXPECT_EQ(Tovik::borisRefillList(data, c.counter, c.mayLeave), c.next);
		for (int k = 0; k < 5; k++)
			EXPECT_EQ(data[30 + 6 * k + 3], c.texts[k]) << c.counter << " " << k;
		EXPECT_EQ(data[54 + 2], c.mayLeave ? 0 : 3);
		EXPECT_EQ(data[54 + 5], c.mayLeave ? 100 : 0);
	}
	// Arguments (1, 1, 1) give address 0 and (2, 1, 5) give 54. A first argument of 0, or an
	// address past the 583 bytes, gives -1.
	EXPECT_EQ(Tovik::borisRecordAddress(1, 1, 1), 0);
	EXPECT_EQ(Tovik::borisRecordAddress(2, 1, 5), 54);
	EXPECT_EQ(Tovik::borisRecordAddress(19, 2, 5), -1) << "past the 583 bytes";
	EXPECT_EQ(Tovik::borisRecordAddress(0, 1, 1), -1);
}

TEST_F(LateStory, BorisSequencesWriteNothingAfterALoad) {
	// Each case names a sequence, the member to run and the object states set beforehand.
	struct Case {
		const char *name;
		void (TovikEngine::*script)();
		std::vector<std::pair<int, int>> before;
	};
	const Case cases[] = {
	    {"the records", &TovikEngine::part68GiveRecordsToBoris, {}},
	    {"the vase", &TovikEngine::part68TakeVase, {{94, 1}}},
	    {"the talk", &TovikEngine::part68Conversation, {{105, 1}}},
	};
	for (const Case &c : cases) {
		TovikEngine &e = startStory();
		e._currentPart = 680;
		// Animation 1111 and the room data resources are loaded, and object 5 is put in the
		// inventory before the sequence runs.
		static const int kAnims[] = {1111, 0};
		e.loadAnimData(kAnims, 0);
		e.loadRoomData(1114, 1113, 1116, 1115, 1112);
		e.addObjectToInventory(5, 40);
		for (const auto &s : c.before)
			e.objectState(s.first) = (uint8)s.second;
		uint8 states[112];
		memcpy(states, e._objectStates, sizeof(states));
		// The load is requested on the very first poll. The sequence must return without changing
		// any state and without putting object 34 into its inventory byte, 35 + 34.
		PollHook load([&](Common::Event &) {
			e._loadPending = true;
			return false;
		});
		Hooked hook(load);
		(e.*c.script)();
		EXPECT_EQ(memcmp(states, e._objectStates, sizeof(states)), 0) << c.name;
		EXPECT_TRUE(e._inventoryInfo.bytes[35 + 34] == 0) << c.name;
	}
}

TEST_F(LateStory, BorissTalkResumesAfterALoad) {
	TovikEngine &e = startStory();
	// Part 68 starts inside a running conversation, as after loading a save, with level 1 and
	// record 1 at byte 6 holding text 2 in its byte 3.
	e._gameState.currentDialogue = 1;
	e._gameState.dialogueLevel = 1;
	e._gameState.dialogueChoiceOffset = 1;
	e._gameState.dialogueData[6] = 1;
	e._gameState.dialogueData[6 + 3] = 2;
	int clicks = 0;
	PollHook choose([&](Common::Event &event) {
		if (e._gameState.currentDialogue == 0 && clicks) {
			event = Common::Event(Common::EVENT_QUIT);
			return true;
		}
		if (e._gameState.currentDialogue != 1 || !e._cursorVisible || clicks >= 4)
			return false;
		clicks++;
		event = click(line(1).first, line(1).second);
		return true;
	});
	Hooked hook(choose);
	play(e, 680, {}, {-1, -1}, true);
	EXPECT_GE(clicks, 1);
	EXPECT_EQ(e.objectState(95), 0) << "no greeting after a load";
	EXPECT_EQ(e._gameState.currentDialogue, 0);
}

// --- Part 69 ---

TEST_F(LateStory, FirefliesMachine) {
	// 2000 steps from the default state; the places must follow 1, 4, 2, 5, 3, 6 over and over,
	// and the drawn frame must stay within 1 to 100.
	Tovik::FirefliesState s;
	std::vector<int> places;
	int secondStrips = 0;
	for (int i = 0; i < 2000; i++) {
		const int before = s.secondPlace;
		Tovik::firefliesStep(s);
		// A strip is counted each time secondPlace turns from 0 to nonzero.
		if (s.secondPlace && !before)
			secondStrips++;
		if (places.empty() || places.back() != s.place)
			places.push_back(s.place);
		ASSERT_GE(s.drawnFrame, 1);
		ASSERT_LE(s.drawnFrame, 100);
	}
	const std::vector<int> cycle = {1, 4, 2, 5, 3, 6};
	for (size_t i = 0; i < places.size(); i++)
		ASSERT_EQ(places[i], cycle[i % 6]) << i;
	EXPECT_GT(secondStrips, 3);

	// From an entry: five glow cycles at place 1 (50 steps), then the second strip.
	Tovik::FirefliesState t;
	int steps = 0;
	while (t.secondPlace == 0 && steps < 1000) {
		Tovik::firefliesStep(t);
		steps++;
	}
	EXPECT_EQ(steps, 51);
	EXPECT_EQ(t.secondPlace, 1);

	// A frame above the strip is brought back to the place's glow.
	TestSupport::WarningCapture warnings;
	Tovik::FirefliesState bad;
	bad.frame = 180;
	Tovik::firefliesStep(bad);
	EXPECT_EQ(bad.frame, 71);
	EXPECT_EQ(warnings.count("outside the strip"), 1u);
}

TEST_F(LateStory, TheCatchEndsOnALoad) {
	// The catch is run with the swarm still there (state 97 at 0) and gone. A load at poll 20 must
	// end it within 40 polls, with state 7 still at 1.
	for (bool swarmGone : {false, true}) {
		TovikEngine &e = startStory();
		e._currentPart = 690;
		static const int kAnims[] = {1139, 0};
		e.loadAnimData(kAnims, 0);
		e.objectState(7) = 1;
		e.objectState(97) = swarmGone ? 1 : 0;
		e.objectState(99) = 1;
		int polls = 0;
		PollHook load([&](Common::Event &) {
			if (++polls == 20)
				e._loadPending = true;
			return false;
		});
		Hooked hook(load);
		e.part69UseVaseWithFireflies();
		EXPECT_LE(polls, 40) << swarmGone;
		EXPECT_EQ(e.objectState(7), 1);
	}
}

// --- Parts 70 to 72 ---

TEST_F(LateStory, MapDestinationsAndTheLighthouse) {
	// Map actions 101 to 104 lead to parts 501, 720, 680 and 810, while 105 gives -1.
	EXPECT_EQ(Tovik::mapDestination(101), 501);
	EXPECT_EQ(Tovik::mapDestination(102), 720);
	EXPECT_EQ(Tovik::mapDestination(103), 680);
	EXPECT_EQ(Tovik::mapDestination(104), 810);
	EXPECT_EQ(Tovik::mapDestination(105), -1);
	// State 105 at 0 or 1 decides whether the map's pixel at row 6, column 265 is 0x61 or 0x62.
	// The step sets part 255 so part70 returns after it.
	for (int lit : {0, 1}) {
		TovikEngine &e = startStory();
		e.objectState(105) = (uint8)lit;
		StoryPlayer player(e, {{700, 700, 0,
		                        [&](TovikEngine &e) {
			                        EXPECT_EQ(e._roomLayer[6 * 320 + 265], lit ? 0x62 : 0x61);
			                        e._currentPart = 255;
		                        },
		                        nullptr, "look at the map"}});
		Hooked hook(player);
		e._currentPart = 700;
		e.part70();
		EXPECT_EQ(player.stepsDone(), 1u);
		// Action 105 has no destination, and the room's action handler throws for it.
		EXPECT_THROW(e.part70ExecuteAction(105), Common::FatalError);
	}
}

TEST_F(LateStory, LightningAndEyes) {
	// The palette is 256 RGB triples. Colour 1 goes from 0, 63 to 62, 255 in its first two bytes,
	// and byte 623 (colour 207) goes from 10 to 52.
	uint8 palette[768] = {};
	palette[3] = 0;
	palette[4] = 63;
	palette[623] = 10;
	palette[624] = 5;
	Tovik::lightningColors(palette);
	EXPECT_EQ(palette[0], 0) << "colour 0 stays";
	EXPECT_EQ(palette[3], 62);
	EXPECT_EQ(palette[4], 255);
	EXPECT_EQ(palette[623], 52);
	EXPECT_EQ(palette[624], 5) << "the hero and panel colours stay";

	// Each case gives the two screen pixels of eye pair 1 at row 35, columns 70 and 72, whether to
	// open, and the result. Opening turns 0x10 into 179 and closing puts back the room's 0x20 and
	// 0x21, but a pair whose first pixel is 0xC3 or 0xF1 is left alone, and a 0xF0 pixel is kept.
	const struct {
		uint8 first, second;
		bool open;
		uint8 wantFirst, wantSecond;
	} eyes[] = {
	    {0x10, 0x10, true, 179, 179},   {179, 179, false, 0x20, 0x21}, {0xC3, 0x10, true, 0xC3, 0x10},
	    {0x10, 0xF0, true, 179, 0xF0}, {0xF1, 179, false, 0xF1, 179},
	};
	for (const auto &c : eyes) {
		// 64000 bytes is a 320 x 200 screen; 46080 bytes is a 320 x 144 room.
		std::vector<uint8> screen(64000, 0), room(46080, 0);
		const int at = 35 * 320 + 70;
		screen[at] = c.first;
		screen[at + 2] = c.second;
		room[at] = 0x20;
		room[at + 2] = 0x21;
		Tovik::setEyePair(screen.data(), room.data(), 1, c.open);
		EXPECT_EQ(screen[at], c.wantFirst);
		EXPECT_EQ(screen[at + 2], c.wantSecond);
	}
}

TEST_F(LateStory, UnknownActionsOfTheMapRoomsAreFatal) {
	TovikEngine &e = startStory();
	EXPECT_THROW(e.part68ExecuteAction(107), Common::FatalError);
	EXPECT_THROW(e.part69ExecuteAction(109), Common::FatalError);
	EXPECT_THROW(e.part71ExecuteAction(108), Common::FatalError);
	EXPECT_THROW(e.part72ExecuteAction(107), Common::FatalError);
}

} // namespace

namespace {

using namespace TovikFixtures;

// --- The scenes of parts 73 to 75 and 80 ---

TEST_F(LateStory, TheTalkBeforeTheMeanwhileCardEndsAtPart4) {
	// Eight objects, among them 25, are in the inventory and state 107 is set before the cutscene.
	TovikEngine &e = startStory();
	for (int o : {25, 6, 7, 8, 9, 10, 11, 12})
		e.addObjectToInventory(o, o + 35, false);
	e.objectState(107) = 1;
	e._currentPart = 730;
	e.part73Cutscene();
	EXPECT_EQ(e._currentPart, 40);
	EXPECT_EQ(e.objectState(8), 1);
	EXPECT_EQ(e.objectState(107), 0);
	// count() is the number of objects held; the last slot must hold object 25, and its inventory
	// byte (25 + 35) must hold that slot.
	const int count = e._inventoryInfo.count();
	EXPECT_EQ(e._inventoryInfo.slot(count), 25) << "object 25 goes last";
	EXPECT_EQ(e._inventoryInfo.bytes[25 + 35], count);
	EXPECT_EQ(e._inventoryInfo.firstVisible(), 8) << "the page that shows it";
	EXPECT_TRUE(e._canSaveGame);
}

TEST_F(LateStory, ScenesWriteNothingAfterAQuit) {
	struct Case {
		const char *name;
		void (TovikEngine::*scene)();
		int code;
	};
	const Case cases[] = {
	    {"part 73", &TovikEngine::part73Cutscene, 730},
	    {"the ship", &TovikEngine::part74ShipCutscene, 740},
	    {"part 80", &TovikEngine::part80, 800},
	};
	for (const Case &c : cases) {
		TovikEngine &e = startStory();
		e.addObjectToInventory(25, 60, false);
		e.objectState(107) = 1;
		uint8 states[112];
		memcpy(states, e._objectStates, sizeof(states));
		e._currentPart = (int16)c.code;
		// QuitAtOnce quits at the first poll. Each scene must then leave the states as they were,
		// set part 255 and still allow saving.
		QuitAtOnce q;
		Hooked hook(q);
		(e.*c.scene)();
		EXPECT_EQ(memcmp(states, e._objectStates, sizeof(states)), 0) << c.name;
		EXPECT_EQ(e._currentPart, 255) << c.name;
		EXPECT_TRUE(e._canSaveGame) << c.name;
	}
}

TEST_F(LateStory, ScenesPlayedAloneGoOnWhereTheirCallersGo) {
	TovikEngine &e = startStory();
	e._currentPart = 800;
	// Played alone, part 80 ends at part 40 with light level 1 and no walk running.
	e.part80();
	EXPECT_EQ(e._currentPart, 40);
	EXPECT_EQ(e._gameState.enableLight, 1);
	EXPECT_FALSE(e._gameState.walkInProgress);

	// The ship: the caller's picture at byte 0 comes back at x 106 between black borders.
	memset(e._animFramesBuffer, 0x44, 130 * 144);
	uint8 palette[624];
	memcpy(palette, e._targetPalette, sizeof(palette));
	memcpy(e._currentPalette, e._targetPalette, sizeof(palette)); // the room is faded in
	// The callback set here must still be in place after the scene, and the target palette must be
	// unchanged.
	const TovikEngine::RoomCallback updater = &TovikEngine::part68UpdateBackground;
	e._updateRoomBackground = updater;
	e._currentPart = 740;
	e.part74ShipCutscene();
	EXPECT_EQ(e._currentPart, 810);
	EXPECT_EQ(memcmp(palette, e._targetPalette, sizeof(palette)), 0);
	EXPECT_EQ(e._animFramesBuffer[0], 0x44);
	EXPECT_EQ(e._screenLayer[10 * 320 + 105], 0);
	EXPECT_EQ(e._screenLayer[10 * 320 + 106], 0x44);
	EXPECT_EQ(e._screenLayer[143 * 320 + 235], 0x44);
	EXPECT_EQ(e._screenLayer[143 * 320 + 236], 0);
	EXPECT_EQ(e._gameState.enableLight, 2);
	EXPECT_TRUE(e._updateRoomBackground == updater);
	EXPECT_TRUE(e._canSaveGame);
}

TEST_F(LateStory, PhilipsMeanwhileSceneSendsThePlayerToPart12) {
	// The game is written with usePhilipScene's resources and a fresh engine is started. Part 75
	// ends at 122 with dialogue colours 0xF0 and 0xF1 and no dialogue callback or line left
	// running.
	TableFileBuilder game = storyGame();
	usePhilipScene(game);
	writeGame(game, 120);
	TovikEngine &e = makeEngine();
	e.startUp();
	e._currentPart = 750;
	e.part75();
	EXPECT_EQ(e._currentPart, 122);
	EXPECT_EQ(e._dialogueColors[0], 0xF0);
	EXPECT_EQ(e._dialogueColors[1], 0xF1);
	EXPECT_FALSE(e._updateDialogueCallback);
	EXPECT_FALSE(e._gameState.dialogueTextRunning);
	EXPECT_TRUE(e._canSaveGame);
}

} // namespace

namespace {

using namespace TovikFixtures;

// --- Parts 76 to 78 ---

TEST_F(LateStory, FromTheCageThroughTheParachuteRoomToTheWater) {
	TovikEngine &e = startStory();
	// The parachute comes before the door: jumping first leaves 109 at 0 and stays in 760. Opening
	// the door sets action table entry 79 to 11 and points area 10 at object 1, and only then does
	// the jump lead to 790.
	std::vector<StoryStep> steps = {
	    {770, 771, 106, nullptr, expect({}, {}, {}, 760), "the cage"},
	    {760, 760, 106, nullptr, expect({{109, 0}}, {}, {}, 760), "the parachute before the door"},
	    {760, 760, 104, nullptr, expect({{110, 1}}, {3}), "take the parachute"},
	    {760, 760, 103, nullptr,
	     [](TovikEngine &e) {
		     EXPECT_EQ(e.objectState(109), 1);
		     EXPECT_EQ(e._roomActionTable[79], 11);
		     EXPECT_EQ(e._roomObjectAreas[10].object, 1);
	     },
	     "open the door"},
	    {760, 760, 106, nullptr, expect({}, {}, {}, 790), "jump"},
	};
	bool water = false;
	// The first poll in part 790 becomes a quit, ending the run in the water.
	PollHook quitInTheWater([&](Common::Event &event) {
		if (e._currentPart != 790)
			return false;
		water = true;
		event = Common::Event(Common::EVENT_QUIT);
		return true;
	});
	Hooked hook(quitInTheWater);
	play(e, 770, steps);
	EXPECT_EQ(e.objectState(55), 1) << "leaving the path sets 55";
	EXPECT_TRUE(water);
}

TEST_F(LateStory, TheJumpAndTheCageWriteNothingAfterALoad) {
	// Each case names a sequence, its member, the part code it runs in and the states set before
	// it.
	struct Case {
		const char *name;
		void (TovikEngine::*script)();
		int code;
		std::vector<std::pair<int, int>> before;
	};
	const Case cases[] = {
	    {"the jump", &TovikEngine::part76UseParachute, 760, {{109, 1}}},
	    {"the door", &TovikEngine::part76OpenDoor, 760, {}},
	    {"the parachute", &TovikEngine::part76TakeParachute, 760, {}},
	    {"the cage", &TovikEngine::part77MonkeyCageCutscene, 770, {}},
	};
	for (const Case &c : cases) {
		TovikEngine &e = startStory();
		e._currentPart = (int16)c.code;
		// Part 760 uses animation 1191 and the cage uses 1162; the hero stands at 160, 100 with
		// one walk entry and light level 1.
		static const int kParachute[] = {1191, 0}, kCage[] = {1162, 0};
		e.loadAnimData(c.code == 760 ? kParachute : kCage, 0);
		e.placeHero(160, 100, 3, 0);
		e._walkDataLastIndex = 1;
		e._gameState.enableLight = 1;
		for (const auto &s : c.before)
			e.objectState(s.first) = (uint8)s.second;
		uint8 states[112];
		memcpy(states, e._objectStates, sizeof(states));
		int polls = 0;
		// The load comes on the third poll. States and part code must be unchanged, and object 3
		// must not be in the inventory (byte 35 + 3).
		PollHook load([&](Common::Event &) {
			if (++polls == 3)
				e._loadPending = true;
			return false;
		});
		Hooked hook(load);
		(e.*c.script)();
		EXPECT_EQ(memcmp(states, e._objectStates, sizeof(states)), 0) << c.name;
		EXPECT_EQ(e._currentPart, c.code) << c.name;
		EXPECT_EQ(e._inventoryInfo.bytes[35 + 3], 0) << c.name;
	}
}

TEST_F(LateStory, TheProfessorSendsThePlayerToTheGrades) {
	// Edition 0 runs with speech and edition 3 with AdLib. Both must end at part 281 with state
	// 112 set, colour 0xF0 back, saving allowed and no extra room frames.
	for (int edition : {0, 3}) {
		TovikEngine &e = startStory(edition, edition == 3 ? Tovik::kGameFlagAdlib : Tovik::kGameFlagSpeech);
		int warnings = 0;
		PollHook count([&](Common::Event &) {
			if (e._gameState.dialogueTextRunning && e._dialogueTexts[0].num >= 211 && e._dialogueTexts[0].num <= 213)
				warnings++;
			return false;
		});
		Hooked hook(count);
		e._currentPart = 780;
		e.part78();
		EXPECT_EQ(e._currentPart, 281) << edition;
		EXPECT_EQ(e.objectState(112), 1) << edition;
		EXPECT_EQ(e._dialogueColors[0], 0xF0) << edition;
		EXPECT_TRUE(e._canSaveGame) << edition;
		EXPECT_FALSE(e._roomExtraFrames) << edition;
	}
	std::vector<int> frames;
	// Counters up to 22 give their own frame and from 23 on one more, so 23 gives 24 and 44 gives
	// 45; counter 45 gives 0.
	for (int c = 1; c <= 44; c++)
		frames.push_back(Tovik::professorCycleFrame(c));
	EXPECT_EQ(frames[21], 22);
	EXPECT_EQ(frames[22], 24) << "frame 23 only talks";
	EXPECT_EQ(frames[43], 45);
	EXPECT_EQ(Tovik::professorCycleFrame(45), 0);
}

TEST_F(LateStory, ProfessorFrameTablesStayInsideTheirBuffers) {
	std::vector<uint8> tables(64, 0), bank(32, 0);
	// tableFrame reads a 16-bit word from entry n of the table at the given offset. Words 1 to 32
	// find a frame in the 32-byte bank with 33 - word - shift bytes left; word 0 or 33, a table
	// reaching past 64 bytes, a negative offset or n of 0 find none.
	const struct {
		int table, n, word, shift;
		bool found;
		int left;
	} cases[] = {
	    {0, 1, 1, 0, true, 32},   {0, 1, 1, 1, true, 31},  {0, 1, 32, 0, true, 1}, {0, 1, 33, 0, false, 0},
	    {0, 1, 0, 0, false, 0},   {62, 1, 1, 0, true, 32}, {62, 2, 1, 0, false, 0}, {-2, 1, 1, 0, false, 0},
	    {0, 0, 1, 0, false, 0},
	};
	for (const auto &c : cases) {
		std::fill(tables.begin(), tables.end(), 0);
		// The word is stored low byte first, and only when both bytes fit in the 64-byte buffer,
		// so out-of-range cases leave the tables zero.
		if (c.table >= 0 && c.table + 2 * (c.n - 1) + 1 < 64 && c.n >= 1) {
			tables[c.table + 2 * (c.n - 1)] = (uint8)c.word;
			tables[c.table + 2 * (c.n - 1) + 1] = (uint8)(c.word >> 8);
		}
		int left = 0;
		const uint8 *f = Tovik::tableFrame(tables.data(), 64, c.table, bank.data(), 32, c.n, c.shift, &left);
		EXPECT_EQ(f != nullptr, c.found) << c.table << " " << c.n << " " << c.word;
		if (f) {
			EXPECT_EQ(left, c.left);
		}
	}
}

} // namespace

namespace {

using namespace TovikFixtures;

// --- Part 79, the lighthouse, the credits and the closing pictures ---

TEST_F(LateStory, FromTheWaterOverTheBeachToTheCredits) {
	// Part 79 runs twice, 790 to 791 and 791 to 910, and clears _creditsState. Edition 0 lowers
	// the screen by up to 24 rows while edition 3 never does, and the offset is 0 again at the
	// end.
	for (int edition : {0, 3}) {
		TovikEngine &e = startStory(edition, edition == 3 ? Tovik::kGameFlagAdlib : Tovik::kGameFlagSpeech);
		int lowered = -1;
		PollHook look([&](Common::Event &) {
			lowered = std::max(lowered, (int)e._screenYOffset);
			return false;
		});
		Hooked hook(look);
		e._creditsState = 1;
		e._currentPart = 790;
		e.part79();
		EXPECT_EQ(e._currentPart, 791) << edition;
		e.part79();
		EXPECT_EQ(e._currentPart, 910) << edition;
		EXPECT_EQ(e._creditsState, 0) << edition;
		EXPECT_EQ(lowered, edition == 3 ? 0 : 24) << edition;
		EXPECT_EQ(e._screenYOffset, 0) << edition;
		EXPECT_TRUE(e._canSaveGame) << edition;
	}
}

TEST_F(LateStory, FadeColorsSteps) {
	TovikEngine &e = startStory();
	const uint8 targets[4] = {0, 1, 40, 63};
	// Colour 100's three bytes must end at the target when fading in and at 0 when fading out; the
	// fourth target byte falls in colour 101 and is not checked.
	for (bool in : {true, false}) {
		for (int i = 0; i < 4; i++) {
			e._targetPalette[100 * 3 + i] = targets[i];
			e._currentPalette[100 * 3 + i] = in ? 0 : targets[i];
		}
		e._currentPalette[101 * 3 + 1] = 7; // outside the range: untouched
		e.part79FadeColors(100, 101, in);
		for (int i = 0; i < 3; i++)
			EXPECT_EQ(e._currentPalette[100 * 3 + i], in ? targets[i] : 0) << in << " " << i;
	}
}

TEST_F(LateStory, TheBeachHeadIsDrawnInTheBeachColours) {
	// Hero place, drawn height, scale, facing and head frame; where the 14 x 11 head box starts.
	struct Case {
		int x, y, height, scale, facing, frame, boxX, boxY;
	};
	const Case cases[] = {
	    {100, 120, 50, 50, 3, 2, 93, 71}, // x - 15 + 8
	    {10, 100, 40, 50, 1, 0, 8, 61},   // left of the screen edge: from column 0 + 8
	    {200, 90, 26, 26, 4, 5, 200, 65}, // a width of 16
	};
	TovikEngine &e = startStory();
	// A stored pixel is 0 where r + c is a multiple of 9 and 1 to 40 otherwise, so each box holds
	// both see-through and coloured pixels.
	auto stored = [](int facing, int frame, int r, int c) {
		return (r + c) % 9 == 0 ? 0 : 1 + ((facing * 6 + frame) * 3 + r + c) % 40;
	};
	// Head frames lie 924 bytes per facing: six frames of 154 bytes, 11 rows by 14.
	for (int facing = 1; facing <= 4; facing++)
		for (int frame = 0; frame < 6; frame++)
			for (int r = 0; r < 11; r++)
				for (int c = 0; c < 14; c++)
					e._tovikHeadFrames[(facing - 1) * 924 + frame * 154 + r * 14 + c] =
					    (uint8)stored(facing, frame, r, c);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << " " << c.facing << " " << c.frame);
		// The screen is 0x11 and the room a pattern of 0x80 to 0x86, so a pixel taken from the
		// room can be told from one left untouched.
		for (int i = 0; i < 320 * 144; i++) {
			e._screenLayer[i] = 0x11;
			e._roomLayer[i] = (uint8)(0x80 + i % 7);
		}
		e._currentPart = 791;
		e._walkDataLastIndex = 1;
		Tovik::WalkData &w = e._walkData[0];
		w.x = (int16)c.x;
		w.y = (int16)c.y;
		w.scaledHeight = (uint16)c.height;
		w.scale = (uint8)c.scale;
		w.facing = (uint8)c.facing;
		e.animateTovikTalking(c.frame);
		// The check covers the box and one pixel around it. Outside the box 0x11 must stay;
		// inside, a stored 0 shows the room pixel and any other value v is drawn as v + 32.
		for (int y = c.boxY - 1; y <= c.boxY + 11; y++)
			for (int x = c.boxX - 1; x <= c.boxX + 14; x++) {
				const int o = y * 320 + x;
				const int r = y - c.boxY, col = x - c.boxX;
				int want = 0x11;
				if (r >= 0 && r < 11 && col >= 0 && col < 14) {
					const int v = stored(c.facing, c.frame, r, col);
					want = v == 0 ? e._roomLayer[o] : v + 32;
				}
				ASSERT_EQ(e._screenLayer[o], want) << x << "," << y;
			}
	}
}

TEST_F(LateStory, TheLighthouseKeeperTakesTheLampAndLeaves) {
	TovikEngine &e = startStory();
	// The lamp does nothing until the keeper has talked and state 7 is 2 with object 34 held. Then
	// 105 and 106 are set, 34 leaves the inventory and room object 2 is named keeper, and a
	// further talk only says text 234.
	std::vector<StoryStep> steps = {
	    {810, 810, 109, seed({{106, 1}}), expect({{105, 0}}), "the lamp before it is ready"},
	    {810, 810, 102, nullptr, expect({{105, 0}}), "talk to the keeper", {line(1)}},
	    {810, 810, 109, seed({{7, 2}}, {34}),
	     [](TovikEngine &e) {
		     expect({{105, 1}, {106, 1}}, {}, {34})(e);
		     EXPECT_STREQ(e._roomObjectNames[2], "keeper");
	     },
	     "the lamp"},
	    {810, 810, 102, nullptr, said(234), "nothing more to say"},
	    {810, 810, 101, nullptr, expect({{91, 1}}, {}, {}, 700), "back to the map"},
	};
	play(e, 810, steps, {700, 700});
	EXPECT_EQ(e.objectState(106), 0) << "the keeper is gone";
}

TEST_F(LateStory, TheLampSequenceWritesNothingAfterALoad) {
	TovikEngine &e = startStory();
	e._currentPart = 810;
	e.part81SetUpRoom();
	e.objectState(106) = 1;
	e.objectState(7) = 2;
	e.addObjectToInventory(34, 69, false);
	// The load comes at poll 400, part way through the sequence; state 105 must still be 0.
	int polls = 0;
	PollHook load([&](Common::Event &) {
		if (++polls == 400)
			e._loadPending = true;
		return false;
	});
	Hooked hook(load);
	e.part81GiveLampToLighthouseKeeper();
	EXPECT_TRUE(e._loadPending);
	EXPECT_EQ(e.objectState(105), 0);
}

TEST_F(LateStory, CreditBlocksByEditionAndPass) {
	// creditLines gives x, y, line count and lines skipped for a credits code, edition and pass;
	// code 915 gives all zeros.
	const struct {
		int code, edition, pass;
		Tovik::CreditLines want;
	} cases[] = {
	    {910, 0, 0, {232, 90, 5, 0}}, {910, 0, 1, {210, 5, 2, 5}},   {910, 2, 1, {232, 90, 5, 0}},
	    {960, 0, 1, {74, 72, 6, 2}},  {960, 2, 0, {74, 142, 2, 0}}, {970, 1, 1, {238, 140, 2, 2}},
	    {915, 0, 0, {0, 0, 0, 0}},
	};
	for (const auto &c : cases) {
		const Tovik::CreditLines got = Tovik::creditLines(c.code, c.edition, c.pass);
		EXPECT_EQ(got.x, c.want.x) << c.code;
		EXPECT_EQ(got.y, c.want.y) << c.code;
		EXPECT_EQ(got.count, c.want.count) << c.code;
		EXPECT_EQ(got.skip, c.want.skip) << c.code;
	}
	// After 940 comes 950. Each 970 raises the pass: from pass 0 it returns 910, then 900 with
	// pass 2.
	int pass = 0;
	EXPECT_EQ(Tovik::creditsNextCode(940, pass), 950);
	EXPECT_EQ(Tovik::creditsNextCode(970, pass), 910);
	EXPECT_EQ(Tovik::creditsNextCode(970, pass), 900);
	EXPECT_EQ(pass, 2);
}

TEST_F(LateStory, TheCreditsRollTwiceAndTheGameStartsAgain) {
	for (int edition : {0, 3}) {
		TovikEngine &e = startStory(edition, edition == 3 ? Tovik::kGameFlagAdlib : Tovik::kGameFlagSpeech);
		std::vector<int> codes;
		e._creditsState = 0;
		e._currentPart = 910;
		// The loop stops once the part leaves 910 to 970, or after 20 codes; two rolls of seven
		// codes each make 14.
		while (e._currentPart >= 910 && e._currentPart <= 970 && codes.size() < 20) {
			codes.push_back(e._currentPart);
			e.partCredits();
		}
		EXPECT_EQ(codes.size(), 14u) << edition;
		EXPECT_EQ(e._currentPart, 900) << edition;
		EXPECT_TRUE(e._canSaveGame);
		EXPECT_FALSE(e._canLoadGame);
	}
}

TEST_F(LateStory, ShortCreditTextsAreRefused) {
	const struct {
		Bytes text;
		const char *message;
	} cases[] = {
	    {Bytes{3, 'a', 'b', 'c'}, "offset < size"},
	    {Bytes{3, 'a', 'b', 'c', 9, 'x'}, "offset + length <= size"},
	};
	for (const auto &c : cases) {
		// Resource 1233 holds either one three-letter entry with nothing after it, or a second
		// entry claiming 9 bytes where one is left. Each must throw a FatalError naming the failed
		// bound.
		TableFileBuilder game = storyGame();
		game.resource(1233, c.text);
		writeGame(game, 120);
		TovikEngine &e = makeEngine();
		e.startUp();
		e._currentPart = 910;
		try {
			e.partCredits();
			ADD_FAILURE() << c.message;
		} catch (const Common::FatalError &error) {
			EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
		}
	}
}

TEST_F(LateStory, QuittingShowsTheClosingPictures) {
	for (int edition : {1, 0}) {
		TovikEngine &e = startStory(edition);
		// The hook records every part code, clicks each picture 950 to 956 once, when the first
		// palette byte is nonzero or on the third poll, and notes any 255 pixel in rows 30 to 39.
		e._gameFlags |= Tovik::kGameFlagRestricted;
		std::vector<int> shown;
		bool text = false;
		int clicked = -1, polls = 0;
		PollHook look([&](Common::Event &event) {
			if (shown.empty() || shown.back() != e._currentPart)
				shown.push_back(e._currentPart);
			if (e._currentPart < 950 || e._currentPart > 956 || e._currentPart == clicked)
				return false;
			text = text || std::count(e._screenLayer + 30 * 320, e._screenLayer + 40 * 320, 255) > 0;
			// One click a picture, once the picture is on screen.
			if (!e._currentPalette[0] && ++polls < 3)
				return false;
			clicked = e._currentPart;
			polls = 0;
			event = click(10, 10);
			return true;
		});
		Hooked hook(look);
		play(e, 700, {{700, 700, 0, quit(), nullptr, "quit from the game menu on the map"}});
		const std::vector<int> want = {950, 951, 952, 953, 954, 955, 956};
		std::vector<int> pictures;
		for (int c : shown)
			if (c >= 950 && c <= 956)
				pictures.push_back(c);
		EXPECT_EQ(pictures, want) << edition;
		// Text appears on the pictures only in edition 1.
		EXPECT_EQ(text, edition == 1) << edition;
		EXPECT_EQ(e._currentPart, 255);
	}
}

} // namespace
