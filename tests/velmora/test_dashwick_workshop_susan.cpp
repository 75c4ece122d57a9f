// The museum workshop of the second game: Susan's idle frames, her lines
// that wait for a pose to talk from, her walks and remarks, the hotspot
// rewrites by stage, the actions by the story and the chains of the laser,
// item 5, item 15 and the hero's return.

#include <gtest/gtest.h>

#include "dashwick_film_stand_ins.h"
#include "dashwick_museum_fixture.h"
#include "dashwick_shack_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Dashwick::Scene4050;
using DashwickFixtures::Bytes;
using DashwickMuseum::line;

// The story bytes and flags of the workshop.
const uint kStage = 0;
// Indices into story().museum. The cases use kStage 0 for her first post, 1 for her second, 2 once
// item 15 has sent the hero out, and 3 after his return.
const uint kHotspot2Stage = 1;
const uint kLaserAltered = 2;
const uint kFilm2Seen = 3;
const uint kVisited = 5;
const uint kItem14Refused = 18;
const uint kChamberTalked = 23;
const uint kItem10Seen = 32;
const uint kBriefcaseSeen = 33;
const uint kLeft = 39;
// These two index story().flags, not story().museum, so they can share values with the museum
// indices above without clashing.
const uint kItem9Taken = 2;
const uint kItem10Taken = 3;

// Regions carrying hotspot ids 3, 4 and 14..19 of the room's map.
const byte kSpotRegions[] = {3, 4, 14, 15, 16, 17, 18, 19};

/** The workshop with stand-in films. */
class Workshop : public Scene4050 {
public:
	// Keeps a reference to the caller's vector and hands it to each film player this room creates,
	// so the vector must outlive the room.
	Workshop(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings, DashwickGameType type,
	         std::vector<std::string> &loads)
	    : Scene4050(audio, inventory, strings, type), _loads(loads) {}

protected:
	DashwickSequence *createFilmPlayer() override { return new DashwickStandIns::StandInSequence(_audio, _loads); }

private:
	std::vector<std::string> &_loads;
};

class DashwickWorkshopTest : public DashwickMuseum::RoomTest {
protected:
	// Builds the room's files before each test: the string that later names hotspot 14, the hero
	// picture, the region map and table, the archive and the speech cues.
	void SetUp() override {
		setUpMuseum({{"item.2.10", "Sandpaper"}});
		table.region(1, 1, 0, 0, 1);
		// The picture film 5 shows.
		DashwickFixtures::writeHero(folder, {{144, DashwickFixtures::roomPicture(1024, 600)}});
		// Each spot region r gets a 10 by 10 block of the map at x = 20·r (region 14 covers x 280
		// to 290) and a table entry carrying id r. Each stage rewrite can then be read back at
		// regionTable()[256 + r].
		for (byte r : kSpotRegions) {
			map.fill(20 * r, 0, 20 * r + 10, 10, r);
			table.region(r, 0, r);
		}
		writeArchive(DashwickFixtures::museumRoomChunks(4050));
		// There is one cue per text and variant: texts 0 to 33 with variants 0 to 7, and the
		// conversation texts 80 and 90 with 16 each. That makes 34·8 + 2·16 = 304 cues, covering
		// every line the tests expect.
		std::vector<std::pair<uint32, uint32>> cues;
		for (uint32 text = 0; text <= 33; ++text) {
			for (uint32 variant = 0; variant <= 7; ++variant)
				cues.push_back({text, variant});
		}
		for (uint32 text : {80u, 90u}) {
			for (uint32 variant = 0; variant <= 15; ++variant)
				cues.push_back({text, variant});
		}
		writeStage(405, cues);
	}

	// Rewrites RESOURCE.D05 from the current map and table. The damaged-picture test calls it with
	// one chunk replaced before each load.
	void writeArchive(const std::vector<Bytes> &chunks) {
		folder.write("RESOURCE.D05", DashwickFixtures::roomArchive(map, table, Bytes(), chunks));
	}
	// Unless visited is false the visited byte is set first, and that keeps the first-entry
	// conversation from running. The story goes in before load, whose picture checks depend on the
	// stage. A failed load is reported, but the room is still returned.
	std::unique_ptr<Workshop> enter(DashwickRoomStory story, DashwickGameType type = kDashwickFullGame,
	                                bool visited = true) {
		if (visited)
			story.museum[kVisited] = 1;
		auto room = std::make_unique<Workshop>(audio, inventory, strings, type, films);
		room->story() = story;
		EXPECT_TRUE(room->load(4050));
		room->setOptions(true, false);
		room->start(now);
		return room;
	}
	/** Plays `ms` in frames of 20 ms: films are skipped, lines noted and skipped once shown, pickups end at once. */
	void run(Scene4050 &room, uint32 ms) {
		// The loop stops as soon as a next room is set. A subtitle is noted only while no film
		// plays, and it is skipped right after, so each shown line is recorded once before the
		// step.
		for (uint32 t = 0; t < ms && !room.nextRoom; t += 20) {
			if (room.playingVideo()) {
				++filmsPlayed;
				room.skipVideo();
			}
			if (room.speaking() && !room.playingVideo() && !room.subtitle().empty()) {
				said.push_back(room.subtitle().encode().c_str());
				room.skipSpeech();
			}
			step(room);
		}
	}

	DashwickFixtures::RegionMap map{1552, 600, 1};
	DashwickFixtures::RegionTable table;
	// Shared by every Workshop a test creates. filmsPlayed instead counts the films run() skipped.
	std::vector<std::string> films;
	int filmsPlayed = 0;
};

// Each case poses her and advances one idle step. With no line waiting she steps on, and at the
// second post 101 wraps to 0. With a line waiting (prepareSpeech refused) she heads for the rest
// frame. At the first post 14 and 27 jump to 41 to walk 41 to 44, 44 holds and 73 steps to 74. At
// the second post 101 goes to 34 instead of 0, and 51 holds.
TEST_F(DashwickWorkshopTest, SusansIdleStepsRunToTheRestFrameWhileALineWaits) {
	const struct {
		uint8 stage, frame;
		bool waits;
		uint8 next;
	} cases[] = {
	    {0, 5, false, 6},   {0, 72, false, 73}, {0, 44, true, 44}, {0, 14, true, 41}, {0, 27, true, 41},
	    {0, 73, true, 74},  {1, 40, false, 41}, {1, 101, false, 0}, {1, 51, true, 51}, {1, 33, true, 34},
	    {1, 101, true, 34}, {1, 80, true, 81},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "stage " << (int)c.stage << " frame " << (int)c.frame << " waits "
		                                << c.waits);
		DashwickRoomStory story;
		story.museum[kStage] = c.stage;
		std::unique_ptr<Workshop> room = enter(story);
		room->poseSusan(c.frame, now);
		if (c.waits)
			EXPECT_FALSE(room->prepareSpeech(1));
		EXPECT_EQ(room->susanWaits(), c.waits);
		room->update(now += Scene4050::kIdleStep, 0, false);
		EXPECT_EQ(room->susanFrame(), c.next);
	}
}

// Each case poses her at a frame reached `rested` ms ago and asks whether the speaker's line may
// start now. At the first post the talk frames are 45 to 71. The rest frame 44 needs 80 ms there
// (79 fails, 80 passes), and at the second post the rest frame is 51. The hero's line, stage 3 and
// the demo are ready at once.
TEST_F(DashwickWorkshopTest, SusanTalksAtOnceOnlyFromATalkFrameOrAfterRestingAtTheRestFrame) {
	const struct {
		const char *name;
		DashwickGameType type;
		uint8 stage, speaker, frame;
		uint32 rested;
		bool turned, ready;
	} cases[] = {
	    {"a work frame", kDashwickFullGame, 0, 1, 50 - 20, 0, false, false},
	    {"first talk frame", kDashwickFullGame, 0, 1, 45, 0, false, true},
	    {"last talk frame", kDashwickFullGame, 0, 1, 71, 0, false, true},
	    {"end of talk frames", kDashwickFullGame, 0, 1, 72, 0, false, false},
	    {"just reached the rest frame", kDashwickFullGame, 0, 1, 44, 79, false, false},
	    {"rested", kDashwickFullGame, 0, 1, 44, 80, false, true},
	    {"second post, rested", kDashwickFullGame, 1, 1, 51, 80, false, true},
	    {"second post, first post's rest frame", kDashwickFullGame, 1, 1, 44, 80, false, false},
	    {"the hero's line", kDashwickFullGame, 0, 0, 5, 0, false, true},
	    {"after the return", kDashwickFullGame, 3, 1, 1, 0, false, true},
	    {"the demo", kDashwickMuseumDemo, 0, 1, 5, 0, false, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		story.museum[kStage] = c.stage;
		std::unique_ptr<Workshop> room = enter(story, c.type);
		room->poseSusan(c.frame, now - c.rested);
		EXPECT_EQ(room->prepareSpeech(c.speaker), c.ready);
	}

	// A line of hers waits while her idle cycle walks to the rest frame, then starts 80 ms after it.
	std::unique_ptr<Workshop> room = enter(DashwickRoomStory());
	room->poseSusan(5, now);
	room->say(90, 0, false, 1);
	// From frame 5 the expected walk is 5 to 14, then 41 to 44, then a talk frame. restSince keeps
	// the time of the first update that shows 44.
	uint32 restSince = 0;
	std::vector<uint8> frames;
	// At most 200 updates of 20 ms, 4 s in all.
	for (int i = 0; i < 200 && !room->partnerSpeaking(); ++i) {
		room->update(now += 20, 0, false);
		if (frames.empty() || frames.back() != room->susanFrame())
			frames.push_back(room->susanFrame());
		if (room->susanFrame() == 44 && !restSince)
			restSince = now;
	}
	ASSERT_TRUE(room->partnerSpeaking());
	EXPECT_EQ(room->subtitle().encode(), line(90, 0));
	EXPECT_GE(now - restSince, 80u);
	ASSERT_FALSE(frames.empty());
	EXPECT_GE(frames.back(), 45) << "her talk frames";
	EXPECT_TRUE(room->susanTalking());
	frames.pop_back();
	EXPECT_EQ(frames, (std::vector<uint8>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 41, 42, 43, 44}));
}

// Posed at her second post's rest frame with no line pending, one idle step starts her text 33 in
// colour 17. Only the text number is compared, so any variant passes.
TEST_F(DashwickWorkshopTest, AtHerSecondPostSheRemarksToHerselfFromTheRestFrame) {
	DashwickRoomStory story;
	story.museum[kStage] = 1;
	std::unique_ptr<Workshop> room = enter(story);
	room->poseSusan(51, now);
	room->update(now += Scene4050::kIdleStep, 0, false);
	ASSERT_TRUE(room->susanSpeech().shown());
	EXPECT_EQ(room->subtitle().encode().substr(0, 10), "Museum 33/");
	EXPECT_EQ(room->subtitleColor(), 17);
	EXPECT_GE(room->susanFrame(), 52);
	// The hero's line takes the subtitle over, and a busy room ends her remark.
	room->say(1, 0, false);
	room->update(now += 20, 0, false);
	EXPECT_EQ(room->subtitle().encode(), line(1, 0));
	EXPECT_FALSE(room->susanSpeech().shown());
}

// The first walk is due 15 to 20 s after entry. A due try with the hero right of x 529 moves the
// next try 25 to 30 s on, with 20 ms slack for the frame it fell in. At (382, 529) action 450
// starts. 95·80 + 200 = 7800 ms later film 2 has played once, its byte is set and action 451 has
// begun, and after it the next walk is again 15 to 20 s away.
TEST_F(DashwickWorkshopTest, SusanWalksOverOnlyWhileTheHeroStandsLeftAndFilm2Follows) {
	std::unique_ptr<Workshop> room = enter(DashwickRoomStory());
	EXPECT_GE(room->nextSusanWalk(), now + 15000);
	EXPECT_LE(room->nextSusanWalk(), now + 20000);
	// Right of x 529 she stays, but the next try is due 25 to 30 seconds on.
	room->changeFloor(1, Common::Point(600, 550));
	const uint32 due = room->nextSusanWalk();
	run(*room, due - now + 20);
	EXPECT_EQ(room->animationAction(), 0);
	EXPECT_GE(room->nextSusanWalk(), due + 25000);
	EXPECT_LE(room->nextSusanWalk(), due + 30020);

	room->changeFloor(1, Common::Point(382, 529));
	run(*room, room->nextSusanWalk() - now + 20);
	EXPECT_EQ(room->animationAction(), 450);
	run(*room, 95 * 80 + 200);
	EXPECT_EQ(filmsPlayed, 1);
	EXPECT_EQ(room->museumFilm(), 2);
	EXPECT_EQ(room->story().museum[kFilm2Seen], 1);
	EXPECT_EQ(room->animationAction(), 451) << "her walk back";
	// At most 1000 frames of 20 ms for her walk back to end.
	for (int i = 0; i < 1000 && room->animationAction(); ++i)
		run(*room, 20);
	EXPECT_EQ(room->animationAction(), 0);
	EXPECT_GE(room->nextSusanWalk(), now - 20 + 15000);
	EXPECT_LE(room->nextSusanWalk(), now + 20000);
}

// Reads each spot region's table entry after entering at a stage. Region 14 keeps id 14 until item
// 10 is taken, and region 4 shows from stage 1. At the second post regions 15 to 17 all carry id
// 3, her hotspot.
TEST_F(DashwickWorkshopTest, HotspotsFollowHerStageAndTheTakenItem10) {
	const struct {
		uint8 stage;
		bool item10Taken;
		uint8 spots[8]; // regions 3, 4, 14..19
	} cases[] = {
	    {0, false, {3, 0, 14, 0, 13, 10, 3, 0}},
	    {0, true, {3, 0, 0, 0, 13, 10, 3, 0}},
	    {1, false, {0, 4, 14, 3, 3, 3, 0, 0}},
	    {2, false, {0, 4, 14, 0, 13, 10, 3, 3}},
	    {3, true, {0, 4, 0, 0, 13, 10, 3, 3}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "stage " << (int)c.stage << " item 10 taken " << c.item10Taken);
		DashwickRoomStory story;
		story.museum[kStage] = c.stage;
		story.flags[kItem10Taken] = c.item10Taken;
		std::unique_ptr<Workshop> room = enter(story);
		for (uint i = 0; i < ARRAYSIZE(kSpotRegions); ++i)
			EXPECT_EQ(room->regionTable()[256 + kSpotRegions[i]], c.spots[i]) << "region " << (int)kSpotRegions[i];
	}
}

TEST_F(DashwickWorkshopTest, ActionsSpeakByTheStory) {
	const struct {
		const char *name;
		uint16 action;
		uint8 stage, hotspot2Stage, laser, film2, left, briefcase;
		bool item9Taken;
		uint8 itemState1;
		std::vector<std::string> lines;
	} cases[] = {
	    {"hotspot 2 untouched", 302, 0, 0, 0, 0, 0, 0, false, 0, {line(2, 0)}},
	    {"hotspot 2 exchanged", 302, 0, 1, 0, 0, 0, 0, false, 0, {line(2, 1)}},
	    {"hotspot 2 at her second post", 302, 1, 1, 0, 0, 0, 0, false, 0, {line(2, 2)}},
	    {"hotspot 2 after film 6", 302, 3, 2, 0, 0, 0, 0, false, 0, {line(2, 3)}},
	    {"use hotspot 2 once exchanged", 303, 0, 1, 0, 0, 0, 0, false, 0, {line(3, 1)}},
	    {"look at Susan", 304, 0, 0, 0, 0, 1, 0, false, 0, {line(4, 0)}},
	    {"look at Susan, back again", 304, 0, 1, 0, 0, 1, 0, false, 0, {line(4, 3)}},
	    {"look at Susan, second post", 304, 1, 1, 0, 0, 1, 0, false, 0, {line(4, 1)}},
	    {"look at Susan, returned", 304, 3, 2, 0, 0, 1, 0, false, 0, {line(4, 2)}},
	    {"talk, returned", 305, 3, 2, 0, 0, 0, 0, false, 0, {line(5, 0)}},
	    {"the laser", 318, 0, 0, 0, 0, 0, 0, false, 0, {line(14, 0)}},
	    {"the laser after film 2", 318, 0, 0, 0, 1, 0, 0, false, 0, {line(14, 1)}},
	    {"the laser altered", 318, 1, 0, 1, 1, 0, 0, false, 0, {line(14, 2)}},
	    {"briefcase, first look", 322, 0, 0, 0, 0, 0, 0, false, 0, {line(18, 0)}},
	    {"briefcase again", 322, 0, 0, 0, 0, 0, 1, false, 0, {line(18, 1)}},
	    {"item 9 at once", 323, 0, 0, 0, 0, 0, 0, false, 0, {line(18, 0), line(19, 0), line(19, 1)}},
	    {"item 9 after a look", 323, 0, 0, 0, 0, 0, 1, false, 0, {line(19, 0), line(19, 1)}},
	    {"item 9 taken", 323, 0, 0, 0, 0, 0, 1, true, 0, {line(19, 2)}},
	    {"item 7 on her, returned", 327, 3, 2, 0, 0, 0, 0, false, 1, {line(5, 0)}},
	    {"item 7 on her after the scan", 327, 1, 0, 0, 0, 0, 0, false, 1, {line(22, 2)}},
	    {"item 7 on her", 327, 0, 0, 0, 0, 0, 0, false, 0, {line(23, 0)}},
	    {"item 8 on her", 329, 0, 0, 0, 0, 0, 0, false, 0, {line(25, 0)}},
	    {"item 12 on her, returned", 330, 3, 2, 0, 0, 0, 0, false, 0, {line(5, 0)}},
	    {"item 7 on hotspot 2 after the scan", 326, 0, 0, 0, 0, 0, 0, false, 1, {line(22, 2)}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		DashwickRoomStory story;
		uint8 *m = story.museum;
		m[kStage] = c.stage;
		m[kHotspot2Stage] = c.hotspot2Stage;
		m[kLaserAltered] = c.laser;
		m[kFilm2Seen] = c.film2;
		m[kLeft] = c.left;
		m[kBriefcaseSeen] = c.briefcase;
		story.flags[kItem9Taken] = c.item9Taken;
		std::unique_ptr<Workshop> room = enter(story);
		// Set after entering, just before the action runs.
		inventory.museumStates[1] = c.itemState1;
		said.clear();
		room->execute(c.action, true);
		run(*room, 1000);
		EXPECT_EQ(said, c.lines);
		// Taking item 9 adds it and sets its flag. Both briefcase actions rename hotspot 12.
		if (c.action == 323 && !c.item9Taken)
			EXPECT_TRUE(inventory.contains(9) && room->story().flags[kItem9Taken]);
		if (c.action == 322 || c.action == 323)
			EXPECT_EQ(room->hotspotName(12), strings.text(DashwickStrings::kTextVarnishBriefcase));
	}
}

// Action 338 says 31/0, gives item 10, sets its flag and its seen byte, and clears region 14's
// table entry. It also names hotspot 14 with the Sandpaper string SetUp stored.
TEST_F(DashwickWorkshopTest, Item10LeavesItsShelfAndTheMapAndTakesItsName) {
	std::unique_ptr<Workshop> room = enter(DashwickRoomStory());
	EXPECT_EQ(room->regionTable()[256 + 14], 14);
	room->execute(338, true);
	run(*room, 1000);
	ASSERT_FALSE(said.empty());
	EXPECT_EQ(said[0], line(31, 0));
	EXPECT_TRUE(inventory.contains(10));
	EXPECT_TRUE(room->story().flags[kItem10Taken]);
	EXPECT_EQ(room->story().museum[kItem10Seen], 1);
	EXPECT_EQ(room->regionTable()[256 + 14], 0);
	EXPECT_EQ(room->hotspotName(14).encode(), "Sandpaper");
}

// With film 2 seen, item 12 on hotspot 10 runs for up to 30 s and plays two films and four lines.
// It uses up the item, sets stage 1 and the laser byte, and renames the laser. Her hotspot 3 moves
// to region 15 with a new look point, approach point and facing.
TEST_F(DashwickWorkshopTest, TheLaserChainPutsSusanAtHerSecondPost) {
	DashwickRoomStory story;
	story.museum[kFilm2Seen] = 1;
	inventory.add(12, false);
	std::unique_ptr<Workshop> room = enter(story);
	room->useItem(12, 10);
	run(*room, 30000);
	EXPECT_EQ(filmsPlayed, 2) << "films 4 and 3";
	EXPECT_EQ(said, (std::vector<std::string>{line(30, 0), line(30, 1), line(30, 2), line(33, 1)}));
	EXPECT_FALSE(inventory.contains(12));
	EXPECT_EQ(room->story().museum[kStage], 1);
	EXPECT_EQ(room->story().museum[kLaserAltered], 1);
	EXPECT_EQ(room->hotspotName(10), strings.text(DashwickStrings::kTextAlteredLaser));
	EXPECT_EQ(room->regionTable()[256 + 15], 3) << "Susan at her second post";
	// At stage 0 the same calls give (490, 481) and leave facing 5 unchanged.
	EXPECT_EQ(room->sceneActionLookPosition(3), Common::Point(1063, 563));
	EXPECT_EQ(room->customizeSceneActionPosition(3, 0, Common::Point(1, 1)), Common::Point(912, 584));
	EXPECT_EQ(room->customizeSceneActionFacing(3, 5), 1);
}

// Item 5 on her at stage 1, after the chamber talk, says 24/0 and 24/1 and sets museumStates[2] to
// 1. A second use finds that state and says only 24/2.
TEST_F(DashwickWorkshopTest, Item5ChainEndsWithItsMuseumState) {
	DashwickRoomStory story;
	story.museum[kStage] = 1;
	story.museum[kChamberTalked] = 1;
	inventory.add(5, false);
	std::unique_ptr<Workshop> room = enter(story);
	room->useItem(5, 3);
	run(*room, 20000);
	EXPECT_EQ(said, (std::vector<std::string>{line(24, 0), line(24, 1)}));
	EXPECT_EQ(inventory.museumStates[2], 1);
	said.clear();
	room->useItem(5, 3);
	run(*room, 1000);
	EXPECT_EQ(said, std::vector<std::string>{line(24, 2)});
}

// Item 15 on her at stage 1 says three lines, turns her and uses up the item. It plays one film,
// raises both stage bytes to 2 and sends the hero to room 4061 at (873, 311).
TEST_F(DashwickWorkshopTest, Item15SendsTheHeroOutAndHisReturnBringsItem7) {
	DashwickRoomStory story;
	story.museum[kStage] = 1;
	inventory.add(15, false);
	std::unique_ptr<Workshop> room = enter(story);
	room->useItem(15, 3);
	run(*room, 20000);
	EXPECT_EQ(said, (std::vector<std::string>{line(26, 0), line(26, 1), line(26, 2)}));
	EXPECT_TRUE(room->susanTurned());
	EXPECT_FALSE(inventory.contains(15));
	EXPECT_EQ(filmsPlayed, 1);
	EXPECT_EQ(room->story().museum[kStage], 2);
	EXPECT_EQ(room->story().museum[kHotspot2Stage], 2);
	EXPECT_EQ(room->nextRoom, 4061);
	EXPECT_EQ(room->entryPosition, Common::Point(873, 311));

	// On his return she has item 7 for him, and film 5 follows.
	said.clear();
	filmsPlayed = 0;
	// A new room starts from the story the first one left and the same fixture inventory. At stage
	// 2 the entry says 32/0, 32/1 and 32/3, skipping variant 2, then sets stage 3.
	std::unique_ptr<Workshop> back = enter(room->story());
	run(*back, 5000);
	EXPECT_EQ(said, (std::vector<std::string>{line(32, 0), line(32, 1), line(32, 3)}));
	EXPECT_EQ(back->story().museum[kStage], 3);
	EXPECT_EQ(inventory.museumStates[1], 1);
	EXPECT_TRUE(inventory.contains(7));
	EXPECT_EQ(filmsPlayed, 1);

	// A later entry at stage 3 repeats nothing.
	said.clear();
	std::unique_ptr<Workshop> again = enter(back->story());
	run(*again, 1000);
	EXPECT_TRUE(said.empty());
	EXPECT_EQ(again->susanFrame(), 1);
}

TEST_F(DashwickWorkshopTest, TheFirstEntryOpensTheConversationAndHerWalkFollowsIt) {
	std::unique_ptr<Workshop> room = enter(DashwickRoomStory(), kDashwickFullGame, false);
	// Each of her lines may wait up to some 2.5 s for her to reach the rest frame.
	run(*room, 20000);
	EXPECT_EQ(said, (std::vector<std::string>{line(80, 0), line(90, 0), line(80, 1), line(90, 1), line(80, 2),
	                                          line(90, 2)}));
	EXPECT_EQ(room->conversation(), 1);
	EXPECT_EQ(room->story().museum[kVisited], 1);
	// The last choice of the first row ends the talk.
	room->chooseDialogue(4);
	// Within 4 s of that choice, conversation 0 is back and action 450 has started.
	run(*room, 4000);
	EXPECT_EQ(room->conversation(), 0);
	EXPECT_EQ(room->animationAction(), 450) << "her walk right after the talk";
}

TEST_F(DashwickWorkshopTest, CaptionsApproachesHeightAndTheExit) {
	std::unique_ptr<Workshop> room = enter(DashwickRoomStory());
	// The variant for 14 follows museumStates[3], the state item 14 gets: 0 and 1 read coffee, 2
	// reads empty. 13 gets no variant.
	const std::pair<uint8, const char *> coffee[] = {{0, "coffee"}, {1, "coffee"}, {2, "empty"}};
	for (const auto &c : coffee) {
		inventory.museumStates[3] = c.first;
		EXPECT_STREQ(room->actionCaptionVariant(4, false, 14), c.second);
	}
	EXPECT_EQ(room->actionCaptionVariant(4, false, 13), nullptr);
	EXPECT_EQ(room->sceneActionLookPosition(3), Common::Point(490, 481));
	EXPECT_EQ(room->customizeSceneActionFacing(3, 5), 5);

	// Expected heights at five floor points, compared within 0.01. Four share y 500, so x alone
	// changes the height.
	const struct {
		Common::Point at;
		float height;
	} heights[] = {{{300, 500}, 327.0f}, {{500, 500}, 336.27131f}, {{1000, 500}, 381.42908f},
	               {{1300, 500}, 326.81817f}, {{1300, 590}, 398.0f}};
	for (const auto &h : heights) {
		room->changeFloor(1, h.at);
		EXPECT_NEAR(room->actorHeight(), h.height, 0.01f) << h.at.x << "," << h.at.y;
	}

	// The exit: at once while an exit is skipped; in the demo once the hero stands.
	EXPECT_TRUE(room->canSkipExit(1));
	// Skipping the exit leaves at once for 4061 at (873, 311), the same target item 15 leads to.
	// It also sets the byte the look-at-Susan cases read.
	room->skipExit(1);
	EXPECT_EQ(room->nextRoom, 4061);
	EXPECT_EQ(room->entryPosition, Common::Point(873, 311));
	EXPECT_EQ(room->story().museum[kLeft], 1);
	std::unique_ptr<Workshop> demo = enter(DashwickRoomStory(), kDashwickMuseumDemo);
	// In the demo, action 339 sets no next room at once; 100 ms of frames later it is 4061.
	demo->execute(339, true);
	EXPECT_EQ(demo->nextRoom, 0);
	run(*demo, 100);
	EXPECT_EQ(demo->nextRoom, 4061);
}

// With item 14 once refused, item 14 on hotspot 4 says 28/0 and 28/1 and sets museumStates[3] to
// 1. Item 7 on hotspot 2 then says the untouched hotspot 2 line before 22/0 and 22/1. It swaps
// item 7 for item 8 and moves hotspot 2 to stage 1.
TEST_F(DashwickWorkshopTest, ItemsOnHerToolAndHotspot2ChangeTheStoryOnce) {
	DashwickRoomStory story;
	story.museum[kItem14Refused] = 1;
	inventory.add(14, false);
	inventory.add(7, false);
	std::unique_ptr<Workshop> room = enter(story);
	room->useItem(14, 4);
	run(*room, 20000);
	EXPECT_EQ(said, (std::vector<std::string>{line(28, 0), line(28, 1)}));
	EXPECT_EQ(inventory.museumStates[3], 1) << "item 14 holds ground coffee";

	said.clear();
	room->useItem(7, 2);
	run(*room, 8000);
	EXPECT_EQ(said, (std::vector<std::string>{line(2, 0), line(22, 0), line(22, 1)}));
	EXPECT_FALSE(inventory.contains(7));
	EXPECT_TRUE(inventory.contains(8));
	EXPECT_EQ(room->story().museum[kHotspot2Stage], 1);
}

// Each case writes the default chunks with one replaced and sets the stage and item 10 flag, which
// decide the pictures load checks. Load must fail.
TEST_F(DashwickWorkshopTest, DamagedPicturesOfHerStageAreRefused) {
	const struct {
		const char *name;
		uint8 stage;
		bool item10Taken;
		uint chunk;
		Bytes data;
	} cases[] = {
	    {"her first post short of 75 frames", 0, false, 8, DashwickShack::frames(74)},
	    {"her second post short of 170 frames", 1, false, 15, DashwickShack::frames(169)},
	    {"her return picture missing", 3, false, 16, Bytes()},
	    {"the prop short of its 2 frames", 0, false, 12, DashwickShack::frames(1)},
	    {"a foreground layer running on", 0, false, 7, Bytes{0, 0, 1}},
	    {"the emptied shelf's patch cut short", 0, true, 11, Bytes{1, 0, 0, 0}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<Bytes> chunks = DashwickFixtures::museumRoomChunks(4050);
		// The vector starts at chunk 4, so chunk 8 is element 4.
		chunks[c.chunk - 4] = c.data;
		writeArchive(chunks);
		Workshop room(audio, inventory, strings, kDashwickFullGame, films);
		room.story().museum[kStage] = c.stage;
		room.story().flags[kItem10Taken] = c.item10Taken;
		EXPECT_FALSE(room.load(4050));
	}
}

} // namespace
} // namespace Velmora
