// The last chapter's passage on two levels, on a small built archive and
// stage: its entries, the arrival scene, the resident, the climb for item
// 11, item 21 and the item-19 scene.

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/room_classes.h"
#include "dashwick_hero_fixture.h"
#include "dashwick_room_test.h"

namespace Velmora {
namespace {

using namespace Dashwick::Chapter6;
using Dashwick::Scene8370;

using Bytes = std::initializer_list<std::pair<uint, uint8>>;

// Fixture for room 8370. Each test starts from chapter 6 with a room archive holding the chunks
// and stage cues written in SetUp, plus a hero action file.
class DashwickRoom8370Test : public DashwickRoomTest {
protected:
	void SetUp() override {
		setUpRooms(6, {});
		std::map<uint, DashwickFixtures::Bytes> chunks;
		// Chunks 4–7 and 10 are empty animations with the given frame counts. Chunks 8 and 9 are
		// one-pixel patches; Item21IsTakenOnceAndItsPatchShown reads chunk 9's pixel at (1010,
		// 510) back from the screen.
		chunks[4] = emptyAnimation(94);
		chunks[5] = emptyAnimation(20);
		chunks[6] = emptyAnimation(97);
		chunks[7] = emptyAnimation(38);
		chunks[8] = pixelPatch(1000, 500, 0x0808);
		chunks[9] = pixelPatch(1010, 510, 0x0909);
		chunks[10] = emptyAnimation(13);
		Cues cues = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {6, 0}, {6, 1}, {7, 0}, {7, 1}, {8, 0}, {8, 1}, {10, 0},
		             {10, 1}, {11, 0}, {11, 1}, {12, 0}, {12, 1}, {12, 2}, {14, 0}, {15, 0}, {15, 1}, {15, 2},
		             {30, 0}, {30, 1}, {30, 2}, {31, 0}, {31, 1}};
		for (uint32 v = 0; v <= 6; ++v)
			cues.push_back({19, v});
		writeRoom(8370, chunks, cues, 6);
		// The hero's action file holds a single action, 147, with 8 frames.
		folder.write("RESOURCE.001", DashwickHero::actionFile({{147, 8}}));
	}

	// The intro flag is set before `bytes` are copied in. A case therefore gets the arrival scene
	// only by overwriting it, as {kRoom8370IntroDone, 0} does, or through another story byte that
	// starts it.
	std::unique_ptr<Scene8370> enter(Bytes bytes, uint16 loaded = 8372, bool restored = false) {
		DashwickRoomStory story;
		story.finale[kRoom8370IntroDone] = 1;
		for (const auto &b : bytes)
			story.finale[b.first] = b.second;
		// `restored` is passed straight to start(). The hotspot-7 and hotspot-9 tests run each
		// case both ways and expect different lines.
		return start<Scene8370>(loaded, story, restored);
	}

	/** Plays until the room asks for another or stands idle, at most `frames` frames; the lines said. */
	std::vector<std::string> playOut(Scene8370 &room, int frames = 1500) {
		std::vector<std::string> said;
		// Returns as soon as the room names a next room, even while a line is still being said.
		for (int i = 0; i < frames && !room.nextRoom; ++i) {
			const std::vector<std::string> more = play(room, 1);
			said.insert(said.end(), more.begin(), more.end());
			// The idle check is skipped for the first six frames (i = 0..5). This stops a scene
			// that only becomes busy a frame or two after execute() from ending the loop before it
			// starts.
			if (i > 5 && !room.busy() && !room.walking() && !room.animationAction() && !room.updateCustomSequence())
				break;
		}
		return said;
	}
};

// Entries 8370 and 8371 are on the lower level, whose viewport sits 200 down. Entries 8372–8375
// are on the upper level. Only 8373–8375 say something and leave at once, for 8093, 8229 and 8385.
// Entry 8373's line depends on hotspot 9's stage: 31/1 at stage 0, 31/0 at stage 1.
TEST_F(DashwickRoom8370Test, EachEntryPicksItsLevelPlaceAndScene) {
	struct Case {
		uint16 loaded;
		Bytes story;
		bool upper;
		std::vector<std::string> said;
		uint16 target;
		Common::Point place;
	};
	const Case cases[] = {
	    {8370, {}, false, {}, 0, {1250, 716}},
	    {8371, {}, false, {}, 0, {1150, 648}},
	    {8372, {}, true, {}, 0, {1077, 349}},
	    {8373, {}, true, stageLines({{31, 1}}), 8093, {1137, 348}},
	    {8373, {{kRoom8370Hotspot9Stage, 1}}, true, stageLines({{31, 0}}), 8093, {1137, 348}},
	    {8374, {}, true, stageLines({{30, 0}}), 8229, {1165, 345}},
	    {8375, {}, true, stageLines({{30, 1}, {30, 2}}), 8385, {655, 238}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.loaded);
		auto room = enter(c.story, c.loaded);
		ASSERT_TRUE(room);
		EXPECT_EQ(room->upperLevel(), c.upper);
		EXPECT_EQ(room->sceneViewportYOffset(), c.upper ? 0 : 200);
		EXPECT_EQ(playOut(*room), c.said);
		EXPECT_EQ(room->nextRoom, c.target);
		EXPECT_EQ(room->heroPosition(), c.place);
		// Leaving through entry 8373 always ends with hotspot 9 at stage 2, whichever stage it
		// started from.
		if (c.target == 8093)
			EXPECT_EQ(room->story().finale[kRoom8370Hotspot9Stage], 2);
	}
}

TEST_F(DashwickRoom8370Test, TheArrivalSceneLooksUpAndSendsTheHeroOn) {
	const struct {
		Bytes story;
		uint32 residentLine;
		uint32 heroLine;
		uint16 target;
	} cases[] = {
	    {{{kRoom8370IntroDone, 0}}, 0, 1, 8380},
	    {{{kRoom8380Progress, 2}}, 2, 3, 8384},
	    {{{kRoom8370IntroDone, 0}, {kRoom8380Progress, 2}}, 2, 3, 8384},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.target);
		auto room = enter(c.story, 8370);
		ASSERT_TRUE(room);
		EXPECT_TRUE(room->residentTalking());
		EXPECT_TRUE(room->canWalkDuringSpeech());
		EXPECT_EQ(room->destinationRoom(), c.target);
		int top = room->cameraY();
		bool held = false, released = false;
		std::vector<std::string> said;
		for (int i = 0; i < 1500 && !room->nextRoom; ++i) {
			// The resident's line runs on while the hero walks in; each line is noted once.
			const std::string line = room->speaking() ? room->subtitle().encode().c_str() : "";
			if (!line.empty() && (said.empty() || said.back() != line))
				said.push_back(line);
			// Speech is skipped only while the hero stands still. Lines spoken during the walk
			// therefore run on by themselves, which is what canWalkDuringSpeech allows.
			if (room->speaking() && !room->walking())
				room->skipSpeech();
			room->update(now += 20, 0, false);
			// `held` records that the camera was held at some frame. `top` keeps the smallest
			// camera Y, which must reach 100.
			held = held || room->cameraHeld();
			top = MIN(top, room->cameraY());
			// The release is checked on the first frame after the hold ends, and only then.
			if (held && !released && !room->cameraHeld()) {
				released = true;
				// The resident starts over from his first idle position.
				EXPECT_EQ(room->residentState(), 0);
				EXPECT_EQ(room->residentPosition(), 20u);
			}
		}
		EXPECT_EQ(said, stageLines({{0, c.residentLine}, {0, c.heroLine}}));
		EXPECT_TRUE(released);
		EXPECT_EQ(top, 100);
		EXPECT_EQ(room->nextRoom, c.target);
		EXPECT_FALSE(room->residentTalking());
		// However the scene was started, it leaves the intro flag at 1.
		EXPECT_EQ(room->story().finale[kRoom8370IntroDone], 1);
	}
}

// applyCustomHotspotState rewrites entry 5 of the region table by level and story. On the lower
// level, zone 2 stays while zone 1 becomes 0. On the upper level, hotspots 1, 6 and 11 all become
// 10. Hotspot 9 stays 9 until its stage is 2, then becomes 0. Hotspot 6 on the lower level is
// cleared once item 21 is taken.
TEST_F(DashwickRoom8370Test, TheHotspotsAndFloorFollowTheLevel) {
	struct Case {
		bool upper;
		Bytes story;
		uint8 in;
		uint8 out;
	};
	// Zones (entries below 256) and hotspot ids (entries 256 on).
	const Case zones[] = {
	    {false, {}, 1, 0}, {false, {}, 2, 2}, {false, {}, 4, 0}, {false, {}, 7, 7}, {false, {}, 8, 0},
	    {false, {}, 11, 0}, {true, {}, 11, 11}, {true, {}, 12, 12}, {true, {}, 2, 0}, {true, {}, 13, 0},
	};
	const Case spots[] = {
	    {false, {}, 6, 6},  {false, {{kRoom8370Item21Taken, 1}}, 6, 0},      {false, {}, 8, 0},
	    {false, {}, 10, 0}, {false, {}, 11, 11},                             {true, {}, 1, 10},
	    {true, {}, 6, 10},  {true, {}, 11, 10},                              {true, {}, 9, 9},
	    {true, {}, 8, 8},   {true, {{kRoom8370Hotspot9Stage, 2}}, 9, 0},     {true, {{kRoom8370Item21Taken, 1}}, 6, 10},
	};
	// The two tables share one loop. The pair's first value is both the base index into
	// regionTable (0 for zones, 256 for hotspots) and the switch that picks which table's size to
	// use.
	for (const auto &set : {std::make_pair(0u, &zones[0]), std::make_pair(256u, &spots[0])}) {
		const uint count = set.first ? ARRAYSIZE(spots) : ARRAYSIZE(zones);
		for (uint i = 0; i < count; ++i) {
			const Case &c = set.second[i];
			// The trace is base + input, plus 1000 on the upper level. For example, upper hotspot
			// 9 is traced as 256 + 9 + 1000 = 1265.
			SCOPED_TRACE(set.first + c.in + (c.upper ? 1000 : 0));
			auto room = enter(c.story, c.upper ? 8372 : 8371);
			ASSERT_TRUE(room);
			// Entry base + 5 is overwritten directly, so what the next line reads is only what the
			// room's hook wrote there.
			room->regionTable()[set.first + 5] = c.in;
			room->applyCustomHotspotState();
			EXPECT_EQ(room->regionTable()[set.first + 5], c.out);
		}
	}
}

// On the lower level the sample clicks are clamped into x 275..1306, and on the upper level into
// 1077..1297. In every case the method returns false and changes only x.
TEST_F(DashwickRoom8370Test, ClicksAreKeptWithinEachLevel) {
	const struct {
		bool upper;
		int16 x;
		int16 kept;
	} cases[] = {{false, 100, 275}, {false, 800, 800}, {false, 1400, 1306}, {true, 900, 1077}, {true, 1200, 1200},
	             {true, 1400, 1297}};
	for (const auto &c : cases) {
		auto room = enter({}, c.upper ? 8372 : 8371);
		ASSERT_TRUE(room);
		Common::Point p(c.x, 500);
		EXPECT_FALSE(room->adjustCustomWalkTargetToFloorMask(p));
		EXPECT_EQ(p.x, c.kept);
	}
}

// The counter runs 1, 2, 3, 4 and then wraps to 1. The resident speaks on each use that wraps it:
// uses 5 and 9, but not the first use, even though that also leaves 1. His line is 12/0 or 12/1;
// 12/2 is allowed only in a restored game.
TEST_F(DashwickRoom8370Test, TheFifthUseOfHotspot7AndEveryFourthAfterMakesTheResidentSpeak) {
	for (const bool restored : {false, true}) {
		SCOPED_TRACE(restored);
		auto room = enter({}, 8371, restored);
		ASSERT_TRUE(room);
		playOut(*room);
		std::vector<uint8> counts;
		std::vector<int> spoken;
		for (int use = 1; use <= 9; ++use) {
			room->execute(314, true);
			counts.push_back(room->story().finale[kRoom8370Hotspot7Count]);
			// Three frames are allowed for a use's line to appear, and at most one line is
			// accepted per use.
			const std::vector<std::string> said = play(*room, 3);
			if (!said.empty()) {
				spoken.push_back(use);
				ASSERT_EQ(said.size(), 1u);
				const bool known = said[0] == stageLine(12, 0) || said[0] == stageLine(12, 1) ||
				                   (restored && said[0] == stageLine(12, 2));
				EXPECT_TRUE(known) << said[0];
			}
		}
		EXPECT_EQ(counts, (std::vector<uint8>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
		EXPECT_EQ(spoken, (std::vector<int>{5, 9}));
	}
}

TEST_F(DashwickRoom8370Test, TheClimbToHotspot9ByStoryAndOption) {
	struct Case {
		bool restored;
		Bytes story;
		std::vector<std::string> said;
		bool climbs;
	};
	const Case cases[] = {
	    {false, {}, stageLines({{15, 0}}), false},
	    {true, {}, stageLines({{15, 1}, {15, 2}}), true},
	    {false, {{kVivevWaiting, 1}}, stageLines({{31, 1}, {15, 2}}), true},
	    {true, {{kVivevWaiting, 1}, {kRoom8370Hotspot9Stage, 1}}, stageLines({{31, 0}, {15, 2}}), true},
	    {true, {{kVivevWaiting, 1}, {kRoom8370Hotspot9Stage, 2}}, {}, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.said.size());
		inventory.startChapter(6);
		auto room = enter(c.story, 8372, c.restored);
		ASSERT_TRUE(room);
		// The stage is read before action 318, so the cases that do not climb can be checked to
		// leave it unchanged.
		const uint8 stage = room->story().finale[kRoom8370Hotspot9Stage];
		room->execute(318, true);
		EXPECT_EQ(playOut(*room), c.said);
		EXPECT_EQ(inventory.contains(11), c.climbs);
		EXPECT_EQ(room->story().finale[kRoom8370Hotspot9Stage], c.climbs ? 2 : stage);
		EXPECT_EQ(room->nextRoom, 0);
	}
}

// The three inventory bytes pick the item-19 scene. Not yet tried gives 19/0. Tried with item 20
// combined gives 19/6. Tried at stage 1 gives 19/5. Tried, not combined, at stage 0 gives the
// four-line scene 19/1–19/4, which raises the stage to 1.
TEST_F(DashwickRoom8370Test, Item19OnHotspot4ByTheInventorysBytes) {
	struct Case {
		uint8 tried, combined, stage;
		std::vector<std::string> said;
		uint8 stageAfter;
	};
	const Case cases[] = {
	    {0, 0, 0, stageLines({{19, 0}}), 0},
	    {1, 1, 0, stageLines({{19, 6}}), 0},
	    {1, 0, 1, stageLines({{19, 5}}), 1},
	    {1, 0, 0, stageLines({{19, 1}, {19, 2}, {19, 3}, {19, 4}}), 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.said.size());
		auto room = enter({}, 8371);
		ASSERT_TRUE(room);
		playOut(*room);
		inventory.finaleStates[kItem19CombineTried] = c.tried;
		inventory.finaleStates[kItem20Combined] = c.combined;
		inventory.finaleStates[kItem19Stage] = c.stage;
		room->execute(323, true);
		bool waited = false;
		std::vector<std::string> said;
		// The loop runs at least five frames, then keeps going while the room is busy or an
		// animation action runs, capped at 1500.
		for (int i = 0; i < 1500 && (i < 5 || room->busy() || room->animationAction()); ++i) {
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
			// A non-zero waitUntil at any frame marks a timed wait. Only the four-line scene is
			// expected to use one.
			waited = waited || room->waitUntil() != 0;
		}
		EXPECT_EQ(said, c.said);
		EXPECT_EQ(waited, c.said.size() == 4);
		EXPECT_EQ(inventory.finaleStates[kItem19Stage], c.stageAfter);
	}
}

// Before the take, hotspot entry 256 + 2 holds 6. Action 312 says 10/0 and 10/1, adds item 21,
// sets the taken flag, clears that entry and leaves patch chunk 9 drawn.
TEST_F(DashwickRoom8370Test, Item21IsTakenOnceAndItsPatchShown) {
	auto room = enter({}, 8371);
	ASSERT_TRUE(room);
	playOut(*room);
	EXPECT_EQ(room->regionTable()[256 + 2], 6);
	room->execute(312, true);
	EXPECT_EQ(playOut(*room), stageLines({{10, 0}, {10, 1}}));
	EXPECT_TRUE(inventory.contains(21));
	EXPECT_EQ(room->story().finale[kRoom8370Item21Taken], 1);
	EXPECT_EQ(room->regionTable()[256 + 2], 0);
	room->draw();
	// A world point appears on screen at x − cameraX and kViewTop + y − cameraY. Here that is
	// (1010, 510) shifted by the camera.
	EXPECT_EQ(room->screen().getPixel(1010 - room->cameraX(), DashwickRoomScene::kViewTop + 510 - room->cameraY()),
	          0x0909u);
}

// Action 302 leaves for 8222 and turns a kSushiItem13Stage of 1 into 2 but leaves 0 alone. Action
// 304 goes to 8380, and the upper level's action 316 goes to 8381.
TEST_F(DashwickRoom8370Test, ThePassagesOut) {
	struct Case {
		uint16 loaded;
		uint16 action;
		Bytes story;
		uint16 target;
		uint8 item13Stage;
	};
	const Case cases[] = {
	    {8371, 302, {{kSushiItem13Stage, 1}}, 8222, 2},
	    {8371, 302, {}, 8222, 0},
	    {8371, 304, {}, 8380, 0},
	    {8372, 316, {}, 8381, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		auto room = enter(c.story, c.loaded);
		ASSERT_TRUE(room);
		room->execute(c.action, true);
		playOut(*room);
		EXPECT_EQ(room->nextRoom, c.target);
		EXPECT_EQ(room->story().finale[kSushiItem13Stage], c.item13Stage);
	}
	// Action 320 moves the hero from the upper level down to (1150, 648), the spot entry 8371
	// uses, without naming another room.
	auto room = enter({}, 8372);
	ASSERT_TRUE(room);
	room->execute(320, true);
	playOut(*room);
	EXPECT_FALSE(room->upperLevel());
	EXPECT_EQ(room->heroPosition(), Common::Point(1150, 648));
	EXPECT_EQ(room->nextRoom, 0);
}

// residentFrame examples: positions 0–5 map to themselves and 6 goes back to 0, so the first
// twelve positions repeat one six-frame run. Then 20 gives 6, 69 and 70 both give 55, 113–119 hold
// 93, and positions past the table, such as 400, give 55.
TEST_F(DashwickRoom8370Test, TheResidentWalksHisTableInSteps) {
	const std::pair<uint32, uint> frames[] = {{0, 0},    {5, 5},    {6, 0},    {11, 5},   {12, 0},   {19, 0},
	                                          {20, 6},   {69, 55},  {70, 55},  {71, 56},  {95, 80},  {96, 55},
	                                          {99, 55},  {100, 80}, {113, 93}, {114, 93}, {119, 93}, {120, 92},
	                                          {132, 80}, {400, 55}};
	for (const auto &f : frames)
		EXPECT_EQ(Scene8370::residentFrame(f.first), f.second) << f.first;

	// Every step from the idle start keeps to the state machine, and it reaches every idle state.
	auto room = enter({}, 8372);
	ASSERT_TRUE(room);
	ASSERT_EQ(room->residentState(), 1);
	ASSERT_EQ(room->residentPosition(), 70u);
	bool seen[5] = {};
	// The allowed transitions: state 1 counts up to 95, then jumps to state 2 at 100 or restarts
	// at 70. State 2 counts to 113, then enters state 3 at the same position. State 3 holds until
	// it moves to state 4 at 120. State 4 counts to 132 and then returns to state 1 at 70.
	for (int i = 0; i < 3000; ++i) {
		const uint8 state = room->residentState();
		const uint32 p = room->residentPosition();
		room->stepResident();
		const uint8 s = room->residentState();
		const uint32 q = room->residentPosition();
		seen[s] = true;
		bool legal = false;
		switch (state) {
		case 1:
			// Because p + 1 is taken only while p <= 94, 95 is the last position reached by
			// stepping before the branch.
			legal = p <= 94 ? s == 1 && q == p + 1 : (s == 2 && q == 100) || (s == 1 && q == 70);
			break;
		case 2:
			legal = p <= 112 ? s == 2 && q == p + 1 : s == 3 && q == p;
			break;
		case 3:
			legal = (s == 3 && q == p) || (s == 4 && q == 120);
			break;
		case 4:
			legal = p <= 131 ? s == 4 && q == p + 1 : s == 1 && q == 70;
			break;
		default:
			break;
		}
		ASSERT_TRUE(legal) << (int)state << ":" << p << " -> " << (int)s << ":" << q;
	}
	EXPECT_TRUE(seen[1] && seen[2] && seen[3] && seen[4]);
	// State 0 is where the resident is put when the arrival scene releases the camera. Stepping
	// never enters it again.
	EXPECT_FALSE(seen[0]);
}

} // namespace
} // namespace Velmora
