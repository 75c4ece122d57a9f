// The desert rooms of the second game: the map and the station with its
// arrival, passage, item and the rescue film that ends the desert.

#include "dashwick_desert_fixture.h"

#include "dashwick/state/desert_bytes.h"
#include "dashwick/state/save_state.h"

#include <cstring>
#include <memory>

namespace Velmora {
namespace {

using namespace DashwickDesert;

// --- The map ------------------------------------------------------------------------------

class DashwickDesertMapTest : public DashwickDesertRoomTest {
protected:
	// Patches 3 to 7 sit at x 100 + patch, y 300, each in colour 0xF800 + patch, so they never
	// overlap and each can be read back alone. The other chunks are empty animations with the
	// arguments the room accepts.
	static std::map<uint, Bytes> mapChunks() {
		std::map<uint, Bytes> chunks;
		for (uint patch = 3; patch <= 7; ++patch)
			chunks[patch] = pixelPatch((uint16)(100 + patch), 300, (uint16)(0xF800 + patch));
		const std::pair<uint, uint> animations[] = {{9, 48}, {11, 186}, {14, 307}, {10, 700}, {12, 31}, {15, 1052}};
		for (const auto &a : animations)
			chunks[a.first] = emptyAnimation(a.second);
		return chunks;
	}
	/** The patches the drawn map shows, by chunk. */
	static std::vector<uint> patchesShown(DashwickRoomScene &room) {
		room.draw();
		std::vector<uint> out;
		for (uint patch = 3; patch <= 7; ++patch) {
			// A patch counts as shown only when its own pixel carries its own colour.
			if (room.screen().getPixel(100 + patch, DashwickRoomScene::kViewTop + 300) == 0xF800u + patch)
				out.push_back(patch);
		}
		return out;
	}
};

TEST_F(DashwickDesertMapTest, VisitedPlacesShowTheirPatchAndTheirOwnName) {
	writeRoom(5010, mapChunks(), {});
	const struct {
		uint8 spot;
		std::vector<uint> patches;
		uint8 hotspot;
		const char *name;
	} cases[] = {
	    {0, {7}, 1, "Place 1"},        {4, {3, 7}, 1, "Named 7"}, {6, {4, 7}, 3, "Named 8"},
	    {2, {5, 7}, 4, "Named 9"},     {5, {6, 7}, 5, "Named 10"}, {1, {7}, 4, "Place 4"},
	    {3, {7}, 5, "Place 5"},
	};
	// Visiting spots 2, 4, 5 and 6 adds patches 5, 3, 6 and 4 and switches one hotspot from a
	// Place name to a Named one. Spots 1 and 3 add no patch and keep Place names. Patch 7 shows in
	// every case because spot 0 is marked on entry.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.spot);
		DashwickRoomStory story;
		story.desertSpots[c.spot] = 1;
		auto room = start<Dashwick::Scene5010>(5010, story);
		ASSERT_TRUE(room);
		EXPECT_EQ(patchesShown(*room), c.patches);
		EXPECT_EQ(room->hotspotName(c.hotspot).encode(), c.name);
		EXPECT_EQ(room->story().desertSpots[0], 1); // the map marks itself
	}
	// With all four patch-bearing spots visited, all five patches show, listed in chunk order.
	DashwickRoomStory all;
	for (uint8 spot : {2, 4, 5, 6})
		all.desertSpots[spot] = 1;
	auto room = start<Dashwick::Scene5010>(5010, all);
	ASSERT_TRUE(room);
	EXPECT_EQ(patchesShown(*room), (std::vector<uint>{3, 4, 5, 6, 7}));
}

TEST_F(DashwickDesertMapTest, EachPlaceLeadsToItsRoomAndNothingElseMoves) {
	writeRoom(5010, mapChunks(), {});
	const uint16 rooms[] = {5070, 5020, 5100, 5050, 5080, 5060};
	// Place actions 301 to 306 lead, in order, to rooms 5070, 5020, 5100, 5050, 5080 and 5060.
	for (uint i = 0; i < 6; ++i) {
		SCOPED_TRACE(i);
		auto room = start<Dashwick::Scene5010>(5010);
		ASSERT_TRUE(room);
		room->execute((uint16)(301 + i), true);
		play(*room, 2);
		EXPECT_EQ(room->nextRoom, rooms[i]);
	}
	auto room = start<Dashwick::Scene5010>(5010);
	ASSERT_TRUE(room);
	// Outside 301 to 306 the map offers no alternate verb and handles neither 300 nor 307. A walk
	// click away from the places moves no hero, starts no line and changes no room.
	EXPECT_EQ(room->alternateVerb(1), kDashwickVerbNone);
	EXPECT_EQ(room->dispatchCustomSceneAction(307), 0);
	EXPECT_EQ(room->dispatchCustomSceneAction(300), 0);
	const Common::Point before = room->heroPosition();
	room->click(Common::Point(600, 400), kDashwickVerbWalk, 0); // beside the places
	play(*room, 10);
	EXPECT_EQ(room->heroPosition(), before);
	EXPECT_FALSE(room->speaking());
	EXPECT_EQ(room->nextRoom, 0);
}

TEST_F(DashwickDesertMapTest, AMissingAnimationOrPatchRefusesTheRoom) {
	for (uint chunk : {9u, 15u, 4u, 7u}) {
		SCOPED_TRACE(chunk);
		std::map<uint, Bytes> chunks = mapChunks();
		// Chunks 9 and 15 get an animation built with a different argument, and chunks 4 and 7 get
		// three bytes that are no patch. Each change alone makes start return no room.
		chunks[chunk] = chunk >= 9 ? emptyAnimation(3) : Bytes{1, 2, 3};
		writeRoom(5010, chunks, {});
		DashwickRoomStory story;
		story.desertSpots[4] = story.desertSpots[6] = 1; // patches 3 and 4 are asked for
		EXPECT_FALSE(start<Dashwick::Scene5010>(5010, story));
	}
}

// --- The station --------------------------------------------------------------------------

class DashwickDesertStationTest : public DashwickDesertRoomTest {
protected:
	void SetUp() override {
		DashwickDesertRoomTest::SetUp();
		std::map<uint, Bytes> chunks;
		const std::pair<uint, uint> animations[] = {{7, 947}, {4, 452}, {5, 667}, {6, 47}, {8, 662}, {10, 25}, {11, 39}};
		for (const auto &a : animations)
			chunks[a.first] = emptyAnimation(a.second);
		chunks[9] = pixelPatch(20, 30, 0x1234);
		// Room 5020 gets seven empty animations, a patch in chunk 9 at (20, 30) coloured 0x1234,
		// and (text, variant) cues for stage texts 0, 8, 12, 50 and 2.
		writeRoom(5020, chunks, {{0, 0}, {8, 0}, {12, 0}, {50, 0}, {2, 0}}, 7);
	}
};

TEST_F(DashwickDesertStationTest, TheFirstArrivalSendsTheHeroOnAndALaterOneStays) {
	// Entry 5021 is the arrival. The first one says (0, 0), sets desert byte 0, leaves the hero at
	// (618, 386) facing 3, and moves on to 5140 without marking spot 1.
	auto room = start<Dashwick::Scene5020>(5021);
	ASSERT_TRUE(room);
	EXPECT_EQ(play(*room, 200), std::vector<std::string>{stageLine(0, 0)}); // after the 26 arrival frames
	EXPECT_EQ(room->story().desert[0], 1);
	EXPECT_EQ(room->heroPosition(), Common::Point(618, 386));
	EXPECT_EQ(room->heroFacing(), 3);
	EXPECT_EQ(room->nextRoom, 5140);
	EXPECT_EQ(room->story().desertSpots[1], 0);

	// With desert byte 0 carried in the story, a second arrival says nothing, stays in the room
	// and marks spot 1.
	auto again = start<Dashwick::Scene5020>(5021, room->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(play(*again, 200).empty());
	EXPECT_EQ(again->nextRoom, 0);
	EXPECT_EQ(again->story().desertSpots[1], 1);
}

TEST_F(DashwickDesertStationTest, ThePassageSpeaksOnceThenPlaysOrIsSkipped) {
	const struct {
		bool used;
		bool skipping;
		std::vector<std::string> said;
		bool animation;
	} cases[] = {
	    {false, false, {stageLine(8, 0)}, true},
	    {false, true, {stageLine(8, 0)}, true}, // the first use always plays
	    {true, false, {}, true},
	    {true, true, {}, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.used << c.skipping);
		DashwickRoomStory story;
		story.desert[kDesertPassageUsed] = c.used;
		auto room = start<Dashwick::Scene5020>(5020, story);
		ASSERT_TRUE(room);
		// The exit can be skipped only after the passage has been used, and skipping bypasses
		// animation 309. Only the first use speaks (8, 0). Every case sets the used flag and
		// leaves for 5031.
		EXPECT_EQ(room->canSkipExit(6), c.used);
		if (c.skipping && c.used)
			room->skipExit(6);
		else
			room->execute(309, true);
		EXPECT_EQ(room->animationAction() == 309, c.animation);
		EXPECT_EQ(play(*room, 200), c.said);
		EXPECT_EQ(room->story().desert[kDesertPassageUsed], 1);
		EXPECT_EQ(room->nextRoom, 5031);
	}
}

TEST_F(DashwickDesertStationTest, TakingItem25PatchesTheRoomAndClearsItsHotspot) {
	auto room = start<Dashwick::Scene5020>(5020);
	ASSERT_TRUE(room);
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 7);
	// Action 313 sets desert byte 2, adds item 25, drops hotspot 7 at that point and draws the
	// chunk 9 patch at (20, kViewTop + 30).
	room->execute(313, true);
	play(*room);
	EXPECT_EQ(room->story().desert[2], 1);
	EXPECT_TRUE(inventory.contains(25));
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 0);
	room->draw();
	EXPECT_EQ(room->screen().getPixel(20, DashwickRoomScene::kViewTop + 30), 0x1234u);

	// Back in the room later: still patched, still cleared.
	auto later = start<Dashwick::Scene5020>(5020, room->story());
	ASSERT_TRUE(later);
	EXPECT_EQ(later->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 0);
	// A later entry keeps the hotspot cleared from desert byte 2 alone, and marks spot 1.
	EXPECT_EQ(later->story().desertSpots[1], 1);
}

TEST_F(DashwickDesertStationTest, Item25ComesBeforeItsRemark) {
	auto room = start<Dashwick::Scene5020>(5020);
	ASSERT_TRUE(room);
	room->execute(313, true);
	bool lineShown = false;
	// Steps one update at a time until the remark (12, 0) shows, then checks that the item is
	// already in the inventory at that moment.
	for (int i = 0; i < 200 && !lineShown; ++i) {
		if (room->speaking() && std::string(room->subtitle().encode().c_str()) == stageLine(12, 0)) {
			lineShown = true;
			EXPECT_TRUE(inventory.contains(25)) << "the item is handed over first";
			break;
		}
		step(*room);
	}
	EXPECT_TRUE(lineShown);
}

TEST_F(DashwickDesertStationTest, TakingItem25ClearsOnlyTheHotspotColumn) {
	// Region 3 carries the value 7 in every column but the hotspot one.
	layout = [](RegionMap &map, RegionTable &table) {
		map.fill(600, 500, 700, 560, 3);
		table.region(3, 7, 0, 7, 7);
	};
	std::map<uint, Bytes> chunks;
	const std::pair<uint, uint> animations[] = {{7, 947}, {4, 452}, {5, 667}, {6, 47}, {8, 662}, {10, 25}, {11, 39}};
	for (const auto &a : animations)
		chunks[a.first] = emptyAnimation(a.second);
	chunks[9] = pixelPatch(20, 30, 0x1234);
	writeArchive(5020, chunks, 7);
	DashwickRoomStory story;
	// With desert byte 2 already set, the hotspot must be cleared while the room loads, before any
	// action.
	story.desert[2] = 1;
	auto room = start<Dashwick::Scene5020>(5020, story);
	ASSERT_TRUE(room);
	const auto &table = room->regionTable();
	// The table is read as 256-entry columns indexed by region: walk zone at 0, hotspot at 256,
	// light at 768 and surface at 0x500. 1536 bytes cover six columns. Region 2's hotspot entry
	// must be zero while region 3 keeps 7 in every other column checked.
	ASSERT_GE(table.size(), 1536u);
	EXPECT_EQ(table[256 + 2], 0) << "hotspot 7 is gone";
	EXPECT_EQ(table[3], 7) << "walk zone";
	EXPECT_EQ(table[768 + 3], 7) << "light";
	EXPECT_EQ(table[0x500 + 3], 7) << "surface";
}

TEST_F(DashwickDesertStationTest, TheHeroShrinksWithDistanceAndTakesHisOwnLook) {
	auto room = start<Dashwick::Scene5020>(5020);
	ASSERT_TRUE(room);
	EXPECT_FALSE(room->usesAlternateActor());
	DashwickActor::RenderParams params;
	room->setupActorDepth(params);
	// Depth threshold 1 is 599. The expected height is the room's linear scale evaluated at 953:
	// -0.14084508 × 953 + 264.22534 ≈ 130.0.
	EXPECT_EQ(params.depthThresholds[1], 599);
	// Region 1 (the floor) is walk zone 1; the start point stands on it.
	EXPECT_NEAR(room->actorHeight(), -0.14084508f * 953 + 264.22534f, 1e-3);
}

TEST_F(DashwickDesertStationTest, TheReturnAsTheRescueStartsTheFilmWhoseEndEndsTheChapter) {
	// Entry 5022 is the way in whose film end counts: finishCustomFilm sets escaped here, but not
	// after entry 5020.
	auto room = start<Dashwick::Scene5020>(5022);
	ASSERT_TRUE(room);
	// Music 22 loops at the rooms' own level, not the loud one.
	EXPECT_EQ(audio.musicCue(), 22);
	EXPECT_TRUE(audio.musicLoops());
	EXPECT_EQ(audio.musicLevel(), static_cast<uint16>(DashwickAudio::kQuietMusic));
	// The hero walks to the passage, speaks, then the film asks for its first film (which these files lack: fatal).
	std::vector<std::string> said;
	std::string failure;
	try {
		said = play(*room, 400);
	} catch (const Common::FatalError &e) {
		failure = e.what();
	}
	// rfind at position 0 checks that the message starts with the film-load text.
	EXPECT_EQ(failure.rfind("Cannot load Dashwick film", 0), 0u) << failure;
	EXPECT_EQ(room->heroPosition(), Common::Point(618, 386));
	// The unrestored rescue film has 49 commands, the first of which loads the film.
	ASSERT_EQ(room->filmCommands().size(), 49u);
	EXPECT_EQ(room->filmCommands()[0].op, (uint32)Seq::kLoadFilm);
	EXPECT_FALSE(room->escaped());
	room->finishCustomFilm();
	EXPECT_TRUE(room->escaped());

	// The same film's end in the station entered any other way ends nothing.
	auto station = start<Dashwick::Scene5020>(5020);
	ASSERT_TRUE(station);
	station->finishCustomFilm();
	EXPECT_FALSE(station->escaped());
}

TEST_F(DashwickDesertStationTest, TheRescueFilmPlaysToItsEndWithOrWithoutRestoredContent) {
	folder.write("DATAVE02.001", DashwickFilms::aviFilm(1525, 8, 8));
	for (bool restored : {false, true}) {
		SCOPED_TRACE(restored);
		auto room = start<Dashwick::Scene5020>(5022, DashwickRoomStory(), restored);
		ASSERT_TRUE(room);
		bool filmSeen = false;
		// Each 20 ms step skips any playing video or line, for up to 4000 steps, until the room
		// escapes. Restored content shortens the film to 33 commands.
		for (int i = 0; i < 4000 && !room->escaped(); ++i) {
			filmSeen = filmSeen || room->playingVideo();
			if (room->playingVideo())
				room->skipVideo();
			else if (room->speaking())
				room->skipSpeech();
			room->update(now += 20, 0, false);
		}
		EXPECT_TRUE(filmSeen);
		EXPECT_TRUE(room->escaped());
		EXPECT_EQ(room->filmCommands().size(), restored ? 33u : 49u);
	}
}

TEST(DashwickRescueFilm, ExtensionsAlwaysEndAndRenumberOnlyFramesAndStills) {
	const struct {
		bool restored;
		bool portraits;
		size_t length;
		std::vector<std::pair<uint16, uint16>> frames; // a, b of the opcode-1 commands
		std::vector<uint16> stills;
	} cases[] = {
	    {false, false, 49, {{0, 40}, {91, 92}, {93, 128}, {162, 163}, {164, 253}, {346, 374}, {375, 430},
	                        {454, 499}, {500, 699}, {700, 1173}, {1174, 1379}, {1380, 1524}}, {254, 40, 430}},
	    {false, true, 49, {{0, 40}, {42, 43}, {44, 79}, {80, 81}, {82, 171}, {174, 202}, {203, 258},
	                       {259, 304}, {305, 504}, {505, 978}, {979, 1184}, {1185, 1329}}, {172, 173, 259}},
	    {true, false, 33, {{0, 40}, {91, 92}, {93, 128}, {162, 163}, {164, 253}, {346, 374}, {375, 430}},
	     {254, 40, 430}},
	    {true, true, 33, {{0, 40}, {42, 43}, {44, 79}, {80, 81}, {82, 171}, {174, 202}, {203, 258}}, {172, 173, 259}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.restored << c.portraits);
		Common::Array<Seq::Command> film;
		Dashwick::Scene5020::buildRescueFilm(film, c.restored, c.portraits);
		ASSERT_EQ(film.size(), c.length);
		// Every variant ends with kEnd carrying e = 11.
		EXPECT_EQ(film.back().op, (uint32)Seq::kEnd);
		EXPECT_EQ(film.back().e, 11);
		std::vector<std::pair<uint16, uint16>> frames;
		std::vector<uint16> stills;
		// Collects the a, b pairs of kPlayFrames and the a of kShowStill in film order. The
		// portrait edition renumbers them: 91–92 becomes 42–43 and still 254 becomes 172. The
		// restored edition keeps the first seven runs and all three stills and drops the last five
		// runs, going from 49 to 33 commands.
		for (const Seq::Command &cmd : film) {
			if (cmd.op == Seq::kPlayFrames)
				frames.emplace_back(cmd.a, cmd.b);
			if (cmd.op == Seq::kShowStill)
				stills.push_back(cmd.a);
		}
		EXPECT_EQ(frames, c.frames);
		EXPECT_EQ(stills, c.stills);
		if (c.restored) {
			// The two portrait lines keep their values in either edition.
			EXPECT_EQ(film[30].op, (uint32)Seq::kSpeakWithPortrait);
			// In the restored film, commands 30 and 31 are the portrait lines, and their b, e and
			// c are the same with or without portraits.
			EXPECT_EQ(film[30].b, 15);
			EXPECT_EQ(film[30].e, 27);
			EXPECT_EQ(film[31].b, 16);
			EXPECT_EQ(film[31].c, 9);
		}
	}
}

// --- Desert spot 2 ------------------------------------------------------------------------

class DashwickDesertSpot2Test : public DashwickDesertRoomTest {
protected:
	void SetUp() override {
		DashwickDesertRoomTest::SetUp();
		writeSpot(emptyAnimation(30));
	}
	/** Spot 2 with `animation10` in chunk 10; region 2 is hotspot 3. */
	void writeSpot(const Bytes &animation10) {
		std::map<uint, Bytes> chunks;
		chunks[4] = chunks[5] = Bytes{0, 0};
		chunks[6] = pixelPatch(40, 30, 0x0606);
		chunks[7] = pixelPatch(41, 30, 0x0707);
		chunks[8] = pixelPatch(42, 30, 0x0808);
		chunks[10] = animation10;
		chunks[11] = emptyAnimation(46);
		// Chunks 6, 7 and 8 are one-pixel patches at x 40, 41 and 42, y 30. Chunk 12 is a 37-frame
		// animation whose only run, in frame 36, puts 0x3636 at (43, 30), the frame that stage 2
		// shows.
		std::vector<std::vector<DashwickFixtures::AnimationRun>> final(37);
		final[36] = {{43, 30, {0x3636}}};
		chunks[12] = DashwickFixtures::animation(final);
		Cues cues;
		// Cues cover stage texts 0 to 18, variants 0 to 4.
		for (uint32 text = 0; text <= 18; ++text) {
			for (uint32 variant = 0; variant <= 4; ++variant)
				cues.emplace_back(text, variant);
		}
		writeRoom(5050, chunks, cues, 3);
	}
	/** The story of a visited spot 2 with the given desert bytes 3.. (items 6, 14 taken, 3 seen, stage, 4 seen). */
	static DashwickRoomStory story(std::vector<uint8> bytes) {
		// Marks spot 2 as visited, and the bytes land from desert[3] onward, so story({0, 1}) sets
		// only desert[4].
		DashwickRoomStory s;
		s.desertSpots[2] = 1;
		for (size_t i = 0; i < bytes.size(); ++i)
			s.desert[3 + i] = bytes[i];
		return s;
	}
	/** The background pixels of the patches 6, 7, 8 and the final frame that show. */
	static std::vector<uint16> marks(DashwickRoomScene &room) {
		room.draw();
		std::vector<uint16> out;
		// x 40 to 43 each hold one mark, so the result lists the shown marks from left to right.
		for (int x = 40; x <= 43; ++x) {
			const uint32 pixel = room.screen().getPixel(x, DashwickRoomScene::kViewTop + 30);
			if (pixel == 0x0606 || pixel == 0x0707 || pixel == 0x0808 || pixel == 0x3636)
				out.push_back((uint16)pixel);
		}
		return out;
	}
	/** Plays on until the room holds still, skipping lines. */
	std::vector<std::string> settle(DashwickRoomScene &room) { return play(room, 300); }
};

TEST_F(DashwickDesertSpot2Test, TheFirstVisitRemarksTwiceAndLaterOnesNot) {
	auto room = start<Dashwick::Scene5050>(5050);
	ASSERT_TRUE(room);
	// Without the spot 2 mark, the first visit says (0, 0) and (0, 1) and then marks the spot.
	EXPECT_EQ(settle(*room), (std::vector<std::string>{stageLine(0, 0), stageLine(0, 1)}));
	EXPECT_EQ(room->story().desertSpots[2], 1);
	auto again = start<Dashwick::Scene5050>(5050, room->story());
	ASSERT_TRUE(again);
	EXPECT_TRUE(settle(*again).empty());
}

TEST_F(DashwickDesertSpot2Test, ItemsTakenAndTheMechanismsStageMarkTheBackground) {
	const struct {
		std::vector<uint8> bytes;
		std::vector<uint16> marks;
		uint8 hotspot; // what region 2 (hotspot 3) reads
	} cases[] = {
	    {{0, 0, 0, 0}, {}, 3},
	    {{1, 0, 0, 0}, {0x0606}, 3},
	    {{0, 1, 0, 0}, {0x0707}, 0},
	    {{0, 0, 0, 1}, {0x0808}, 3},
	    {{1, 1, 0, 2}, {0x0606, 0x0707, 0x0808, 0x3636}, 0}, // the final frame, without an animation
	};
	// desert[3] shows patch 6. desert[4] shows patch 7 and takes hotspot 3 off region 2. desert[6]
	// = 1 shows patch 8, and stage 2 adds the final frame. No case starts an animation.
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::PrintToString(c.bytes));
		auto room = start<Dashwick::Scene5050>(5050, story(c.bytes));
		ASSERT_TRUE(room);
		EXPECT_EQ(marks(*room), c.marks);
		EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), c.hotspot);
		EXPECT_EQ(room->animationAction(), 0);
	}
	auto room = start<Dashwick::Scene5050>(5050, story({}));
	ASSERT_TRUE(room);
	// Actions 304 and 306 take items 6 and 14, and the room then shows the same marks and cleared
	// hotspot as the stored bytes gave above.
	room->execute(304, true);
	room->execute(306, true);
	settle(*room);
	EXPECT_TRUE(inventory.contains(6));
	EXPECT_TRUE(inventory.contains(14));
	EXPECT_EQ(marks(*room), (std::vector<uint16>{0x0606, 0x0707}));
	EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), 0);
}

TEST_F(DashwickDesertSpot2Test, LookingAtHotspot3RenamesItAndThenOnlyTurnsTheHero) {
	auto room = start<Dashwick::Scene5050>(5050, story({}));
	ASSERT_TRUE(room);
	// Returns 1 for hotspot 3 before it is looked at. The two looks then say (4, 0) and (4, 1).
	EXPECT_EQ(room->customizeSceneActionApproach(3, false, 0, 0), 1);
	room->execute(305, true);
	EXPECT_EQ(settle(*room), std::vector<std::string>{stageLine(4, 0)});
	room->execute(305, true);
	EXPECT_EQ(settle(*room), std::vector<std::string>{stageLine(4, 1)});
	// After the looks, the plain call returns 0, while setting the flag or passing 12 still gives
	// 1.
	EXPECT_EQ(room->customizeSceneActionApproach(3, false, 0, 1), 0);
	EXPECT_EQ(room->customizeSceneActionApproach(3, true, 0, 1), 1);
	EXPECT_EQ(room->customizeSceneActionApproach(3, false, 12, 1), 1);
	// Hotspot 3 now reads the base scene's name for hotspot 8.
	EXPECT_EQ(room->hotspotName(3), room->DashwickRoomScene::hotspotName(8));
}

TEST_F(DashwickDesertSpot2Test, Item14ByTheItemStateAndTheStage) {
	const struct {
		uint8 itemState;
		uint8 stage;
		std::string said;
		bool animates;
	} cases[] = {
	    {0, 0, stageLine(17, 0), false}, {1, 1, stageLine(17, 1), false},
	    {2, 0, stageLine(17, 2), false}, {3, 1, stageLine(17, 3), true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.itemState << "/" << (int)c.stage);
		// desertStates[4] picks the variant of text 17. Only state 3 with stage 1 starts animation
		// 318.
		inventory.desertStates[4] = c.itemState;
		auto room = start<Dashwick::Scene5050>(5050, story({0, 0, 0, c.stage}));
		ASSERT_TRUE(room);
		room->execute(318, true);
		EXPECT_EQ(room->animationAction() == 318, c.animates);
		const std::vector<std::string> said = play(*room, 2);
		ASSERT_FALSE(said.empty());
		EXPECT_EQ(said.front(), c.said);
	}
}

TEST_F(DashwickDesertSpot2Test, Items12And14WorkTheMechanismIntoThePlan) {
	inventory.add(12, false);
	inventory.add(14, false);
	// story({0, 1}) marks item 14 as taken, so patch 7 is drawn and patch 6 is not.
	auto room = start<Dashwick::Scene5050>(5050, story({0, 1}));
	ASSERT_TRUE(room);
	// Before hotspot 4 was looked at: the static remark, nothing changes.
	room->execute(315, true);
	// Before hotspot 4 has been looked at, action 315 falls back to static remark (1, 0) and
	// changes neither the stage nor the animation.
	EXPECT_EQ(settle(*room), std::vector<std::string>{DashwickFixtures::remarkText(1, 0)});
	EXPECT_EQ(room->story().desert[6], 0);
	EXPECT_EQ(room->animationAction(), 0);

	// Looking at hotspot 4 says (6, 0) and sets desert[7]. Only then does item 12 on hotspot 4 get
	// the "grease" caption, while item 14 gets none.
	room->execute(307, true);
	EXPECT_EQ(settle(*room), std::vector<std::string>{stageLine(6, 0)});
	EXPECT_EQ(room->story().desert[7], 1);
	EXPECT_STREQ(room->actionCaptionVariant(4, false, 12), "grease");
	EXPECT_EQ(room->actionCaptionVariant(4, false, 14), nullptr);

	// This time 315 asks for a DATAVE05 film that is missing, so the run throws
	// Common::FatalError.
	room->execute(315, true);
	std::vector<std::string> said;
	std::string failure;
	try {
		said = settle(*room);
	} catch (const Common::FatalError &e) {
		failure = e.what(); // the film of series E is not in these files
	}
	EXPECT_EQ(failure.rfind("Cannot load Dashwick film", 0), 0u) << failure;
	EXPECT_NE(failure.find("DATAVE05"), std::string::npos);
	// The film's end, in a room that stands where that one stood.
	room = start<Dashwick::Scene5050>(5050, room->story());
	ASSERT_TRUE(room);
	// Finishing the film in a fresh room built from the kept story sets stage 1, says (14, 3) and
	// draws patch 8.
	room->finishCustomFilm();
	EXPECT_EQ(room->story().desert[6], 1);
	EXPECT_EQ(settle(*room), std::vector<std::string>{stageLine(14, 3)});
	EXPECT_EQ(marks(*room), (std::vector<uint16>{0x0707, 0x0808}));

	// With item state 2 at stage 1, action 318 moves the stage to 2, sets item state 9, trades
	// item 14 for item 23, raises kDesertPlanReviewed and shows the final frame.
	inventory.desertStates[4] = 2;
	room->execute(318, true);
	settle(*room);
	EXPECT_EQ(room->story().desert[6], 2);
	EXPECT_EQ(inventory.desertStates[9], 1);
	EXPECT_FALSE(inventory.contains(14));
	EXPECT_TRUE(inventory.contains(23)); // the plan is reviewed
	EXPECT_EQ(room->story().desert[kDesertPlanReviewed], 1);
	EXPECT_EQ(marks(*room), (std::vector<uint16>{0x0707, 0x0808, 0x3636}));
}

// --- Desert spot 4 ------------------------------------------------------------------------

class DashwickDesertSpot4Test : public DashwickDesertRoomTest {
protected:
	void SetUp() override {
		DashwickDesertRoomTest::SetUp();
		std::map<uint, Bytes> chunks;
		const std::pair<uint, uint> animations[] = {{5, 896}, {6, 945}, {7, 953}, {8, 551}, {4, 48},
		                                            {9, 29},  {10, 10},  {11, 40}};
		for (const auto &a : animations)
			chunks[a.first] = emptyAnimation(a.second);
		// A raw 1372 × 600 picture of 16-bit pixels, all 0x5a5a. It is wider than the screen, so
		// the checks fix the camera at 0.
		chunks[12] = Bytes(1372 * 600 * 2, 0x5a); // the second look: one colour throughout
		Cues cues;
		for (uint32 text = 0; text <= 13; ++text) {
			for (uint32 variant = 0; variant <= 2; ++variant)
				cues.emplace_back(text, variant);
		}
		writeRoom(5070, chunks, cues, 8);
	}
	// desert[15] holds the installed part and desert[16] the examined byte, with spot 4 marked as
	// visited.
	static DashwickRoomStory story(uint8 installed, uint8 examined = 0) {
		DashwickRoomStory s;
		s.desertSpots[4] = 1;
		s.desert[15] = installed;
		s.desert[16] = examined;
		return s;
	}
	static bool secondLook(DashwickRoomScene &room) {
		room.setCameraX(0);
		room.draw();
		// The pixel at (600, kViewTop + 500) equals 0x5a5a only when the second picture is drawn.
		return room.screen().getPixel(600, DashwickRoomScene::kViewTop + 500) == 0x5a5au;
	}
};

TEST_F(DashwickDesertSpot4Test, TheInstalledPartChangesTheLookAndWakesHotspot3) {
	// Entered by a room change, the room is loaded knowing nothing of the
	// story; the state handed to it then decides which picture it shows.
	for (bool roomChange : {false, true}) {
		for (uint8 installed : {0, 1}) {
			SCOPED_TRACE(::testing::Message() << roomChange << (int)installed);
			std::unique_ptr<DashwickRoomScene> room;
			// The room-change path builds the scene through the factory, loads it without a story,
			// captures its state, overwrites the game type and desert bytes, and restores. Both
			// paths must show the second look and hotspot 3 exactly when the part is installed.
			if (roomChange) {
				room.reset(static_cast<DashwickRoomScene *>(
				    createDashwickRoomScene(*findDashwickRoom(5070), audio, inventory, strings, kDashwickFullGame)));
				ASSERT_TRUE(room->load(5070));
				DashwickSaveState state;
				room->captureState(state);
				state.gameType = (uint8)kDashwickFullGame;
				memcpy(state.desert, story(installed).desert, sizeof(state.desert));
				ASSERT_TRUE(room->restoreState(state, now, true));
			} else {
				room = start<Dashwick::Scene5070>(5070, story(installed));
				ASSERT_TRUE(room);
			}
			EXPECT_EQ(secondLook(*room), installed == 1);
			room->setCameraX(0);
			EXPECT_EQ(room->hotspotAt(Common::Point(5, DashwickRoomScene::kViewTop + 5)), installed ? 3 : 0);
		}
	}
}

TEST_F(DashwickDesertSpot4Test, Item5InstalledThroughItsFilmRaisesThePlanFlag) {
	inventory.add(5, false);
	auto room = start<Dashwick::Scene5070>(5070);
	ASSERT_TRUE(room);
	EXPECT_EQ(play(*room, 300), std::vector<std::string>{stageLine(0, 0)});
	// Action 311 with item 5 starts its animation, which then asks for a DATAVE04 film that is
	// missing.
	room->execute(311, true);
	EXPECT_EQ(room->animationAction(), 311);
	std::string failure;
	try {
		play(*room, 400);
	} catch (const Common::FatalError &e) {
		failure = e.what(); // the film of series E is not in these files
	}
	EXPECT_NE(failure.find("DATAVE04"), std::string::npos) << failure;

	// The film's end, in a room that stands where that one stood.
	room = start<Dashwick::Scene5070>(5070, room->story());
	ASSERT_TRUE(room);
	// The film's end places the hero at (1122, 509) facing 7, sets desert[15] and switches the
	// look. Play then says (7, 1), sets item state 10 and swaps item 5 for item 23.
	room->finishCustomFilm();
	EXPECT_EQ(room->heroPosition(), Common::Point(1122, 509));
	EXPECT_EQ(room->heroFacing(), 7);
	EXPECT_EQ(room->story().desert[15], 1);
	EXPECT_TRUE(secondLook(*room));
	EXPECT_EQ(play(*room, 400), std::vector<std::string>{stageLine(7, 1)});
	EXPECT_EQ(inventory.desertStates[10], 1);
	EXPECT_FALSE(inventory.contains(5));
	EXPECT_TRUE(inventory.contains(23));
}

TEST_F(DashwickDesertSpot4Test, RemarksFollowTheStoryAndTheItemFlags) {
	const struct {
		uint16 action;
		uint8 installed;
		uint8 examined;
		uint8 flag6;
		uint8 flag8;
		std::vector<std::string> said;
		uint16 animation;
	} cases[] = {
	    {312, 0, 0, 0, 1, {stageLine(8, 0)}, 0},
	    {312, 1, 0, 0, 1, {stageLine(8, 1)}, 0},
	    {312, 1, 0, 0, 0, {DashwickFixtures::remarkText(17, 0)}, 0},
	    {313, 1, 0, 0, 0, {stageLine(9, 1)}, 0},
	    {315, 0, 0, 0, 0, {stageLine(11, 0)}, 0},
	    {315, 0, 1, 0, 0, {stageLine(11, 1)}, 0},
	    {316, 0, 0, 0, 0, {stageLine(11, 0), stageLine(12, 0)}, 0},
	    {316, 0, 1, 0, 0, {stageLine(12, 0)}, 0},
	    {317, 0, 0, 0, 0, {stageLine(13, 0)}, 317},
	    {317, 0, 0, 1, 0, {stageLine(13, 2)}, 0},
	    {1317, 0, 0, 0, 0, {stageLine(13, 1)}, 0},
	};
	// Before each start, flag6 and flag8 go into desertStates[6] and [8]. 312 follows flag 8 and
	// the installed part, 315 and 316 follow the examined byte, and 317 follows flag 6. 1317 says
	// (13, 1) and sets flag 6.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.action);
		inventory.desertStates[6] = c.flag6;
		inventory.desertStates[8] = c.flag8;
		auto room = start<Dashwick::Scene5070>(5070, story(c.installed, c.examined));
		ASSERT_TRUE(room);
		room->execute(c.action, true);
		EXPECT_EQ(room->animationAction(), c.animation);
		std::vector<std::string> said;
		// Plays one step at a time, at most 10, until as many lines as expected are said, so both
		// of 316's lines are caught.
		for (int i = 0; i < 10 && said.size() < c.said.size(); ++i) {
			const std::vector<std::string> more = play(*room, 1);
			said.insert(said.end(), more.begin(), more.end());
		}
		EXPECT_EQ(said, c.said);
		if (c.action == 315 || c.action == 316) {
			EXPECT_EQ(room->story().desert[16], 1);
		}
		if (c.action == 1317) {
			EXPECT_EQ(inventory.desertStates[6], 1);
		}
	}
	auto room = start<Dashwick::Scene5070>(5070, story(0, 0));
	ASSERT_TRUE(room);
	// The override for hotspot 7 returns 1 until desert[16] is set, and after that 0 unless the
	// flag argument is true.
	EXPECT_EQ(room->customizeSceneActionApproach(7, false, 0, 0), 1);
	room->story().desert[16] = 1;
	EXPECT_EQ(room->customizeSceneActionApproach(7, false, 0, 1), 0);
	EXPECT_EQ(room->customizeSceneActionApproach(7, true, 0, 1), 1);
}

// --- The rescue plan ----------------------------------------------------------------------

TEST_F(DashwickDesertRoomTest, TheRescuePlanTalksItsLinesInTurnThenStartsTheRescue) {
	// One cue per plan line: stage text 0, variants 1 to 21.
	Cues cues;
	for (uint32 variant = 1; variant <= 21; ++variant)
		cues.emplace_back(0, variant);
	writeRoom(5130, {{4, emptyAnimation(71)}, {5, emptyAnimation(33)}}, cues);
	auto room = start<Dashwick::Scene5130>(5130);
	ASSERT_TRUE(room);
	EXPECT_TRUE(room->busy());

	struct Line {
		std::string text;
		uint8 colour;
		uint32 at;
	};
	std::vector<Line> lines;
	uint32 lastEnd = 0;
	std::map<uint8, uint32> waits; // line -> time from the end of the previous one
	// Runs 20 ms steps until a room change. Whenever a line shows, it records the text, colour and
	// wait, clicks (which must change nothing) and skips the line.
	for (int i = 0; i < 5000 && !room->nextRoom; ++i) {
		if (room->speaking()) {
			const uint8 step = (uint8)lines.size() + 1;
			// The wait is measured from when the previous line was skipped, so a scripted pause
			// shows as a large value.
			waits[step] = now - lastEnd;
			lines.push_back({room->subtitle().encode().c_str(), room->subtitleColor(), now});
			if (step == 14) {
				EXPECT_GT(room->thirdFrame(), 19);
			}
			if (step == 7 || step == 20) {
				EXPECT_GT(room->pairFrame(), 57);
			}
			room->click(Common::Point(500, 400), kDashwickVerbUse, 0); // ignored throughout
			room->skipSpeech();
			lastEnd = now;
		}
		room->update(now += 20, 0, false);
	}
	ASSERT_EQ(lines.size(), 21u);
	// Speakers 1, 2 and 3 are coloured 28, 25 and 24. Speaker 0 lines are not colour-checked.
	const uint8 kColours[] = {28, 25, 24};
	for (uint8 step = 1; step <= 21; ++step) {
		SCOPED_TRACE(step);
		EXPECT_EQ(lines[step - 1].text, stageLine(0, step));
		const uint8 speaker = Dashwick::Scene5130::speakerOf(step);
		if (speaker) {
			EXPECT_EQ(lines[step - 1].colour, kColours[speaker - 1]);
		}
	}
	EXPECT_GE(waits[13], 3000u);
	EXPECT_LT(waits[12], 200u);
	// The plan ends by going to station entry 5022, placed at (953, 406).
	EXPECT_EQ(room->nextRoom, 5022);
	EXPECT_EQ(room->entryPosition, Common::Point(953, 406));
	EXPECT_EQ(Dashwick::Scene5130::speakerOf(22), 0);
}

// --- The desert introduction --------------------------------------------------------------

TEST(DashwickDesertIntroduction, TheGroupsFrameMapHoldsAndSkipsAndEndsAt166) {
	// Steps 0 to 51 play straight, 52 to 60 hold frame 51, 61 resumes at 52, and 72 jumps back to
	// 51. Later groups repeat this pattern around frames 80 and 101. From 166 the result is -1.
	const struct {
		uint logical;
		int frame;
	} cases[] = {{0, 0},    {51, 51},   {52, 51},   {60, 51},   {61, 52},   {71, 62},   {72, 51},
	             {80, 64},  {96, 80},   {100, 80},  {101, 81},  {111, 91},  {112, 80},  {120, 93},
	             {128, 101}, {130, 101}, {131, 102}, {141, 112}, {149, 101}, {150, 114}, {164, 128},
	             {165, 80}, {166, -1},  {255, -1}};
	for (const auto &c : cases)
		EXPECT_EQ(Dashwick::Scene5140::groupAnimationFrame(c.logical), c.frame) << c.logical;
}

TEST_F(DashwickDesertRoomTest, TheIntroductionTalksItsRowsInOrderThenAsksForItsFilm) {
	Cues cues;
	for (uint32 variant = 0; variant <= 34; ++variant)
		cues.emplace_back(1, variant);
	// Chunks 1 to 4 are the introduction's animations, and the cues cover text 1, variants 0 to
	// 34.
	writeRoom(5140, {{1, emptyAnimation(130)}, {2, emptyAnimation(33)}, {3, emptyAnimation(51)},
	                 {4, emptyAnimation(32)}}, cues);
	auto room = start<Dashwick::Scene5140>(5140);
	ASSERT_TRUE(room);
	EXPECT_TRUE(room->busy());
	std::vector<std::string> said;
	std::vector<uint8> colours;
	std::string failure;
	// Each line is drawn before it is skipped. The run stops when the missing DATAVE06 film
	// throws.
	try {
		for (int i = 0; i < 20000; ++i) {
			if (room->speaking()) {
				said.push_back(room->subtitle().encode().c_str());
				colours.push_back(room->subtitleColor());
				room->draw();
				room->skipSpeech();
			}
			room->update(now += 20, 0, false);
		}
	} catch (const Common::FatalError &e) {
		failure = e.what(); // the film of series E is not in these files
	}
	EXPECT_NE(failure.find("DATAVE06"), std::string::npos) << failure;
	// Exactly rows 0 to 30 are said before the film, in order, and introPhase is 2 at the failure.
	ASSERT_EQ(said.size(), 31u);
	for (uint v = 0; v <= 30; ++v)
		EXPECT_EQ(said[v], stageLine(1, v));
	EXPECT_EQ(colours[0], 25); // row 0: speaker index 5, the sixth character
	EXPECT_EQ(colours[4], 28); // row 4: speaker index 4, the fifth
	EXPECT_EQ(colours[2], 24); // row 2: speaker index 3, the fourth
	EXPECT_EQ(room->introPhase(), 2u);
}

TEST_F(DashwickDesertRoomTest, AfterItsFilmTheIntroductionClosesByEdition) {
	const struct {
		DashwickGameType type;
		bool restored;
		std::vector<std::string> closing;
		uint16 next;
		bool escaped;
	} cases[] = {
	    {kDashwickFullGame, false, {stageLine(1, 32), stageLine(1, 33), stageLine(1, 34)}, 5060, false},
	    {kDashwickShackDemo, true, {stageLine(1, 32), stageLine(1, 33), stageLine(1, 34)}, 0, true},
	    {kDashwickShackDemo, false, {stageLine(0, 2), stageLine(0, 4)}, 0, true}, // the farewell
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.type << c.restored);
		Cues cues;
		for (uint32 variant = 0; variant <= 34; ++variant)
			cues.emplace_back(1, variant);
		writeRoom(5140, {{1, emptyAnimation(130)}, {2, emptyAnimation(33)}, {3, emptyAnimation(51)},
		                 {4, emptyAnimation(32)}}, cues);
		// With the film present, the introduction gets past it, so the lines after the first 31
		// are the edition's closing.
		folder.write("DATAVE06.001", DashwickFilms::aviFilm(187));
		// The unrestored demo reads its farewell from RESOURCE.003, written here with stage 514
		// holding the room's 35 lines and stage 506 holding the farewell's five.
		if (c.type == kDashwickShackDemo && !c.restored) {
			// The farewell's stage beside the room's.
			TextFixtures::StageTextFileBuilder builder;
			builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, {"-"})
			    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
			std::map<std::pair<uint32, uint32>, TextFixtures::Cue> farewell, room;
			std::vector<std::string> farewellLines, roomLines;
			for (uint32 v = 0; v <= 34; ++v) {
				room[{1, v}] = TextFixtures::Cue{(uint16)(500 + v), 1, 0};
				roomLines.push_back(stageLine(1, v));
			}
			for (uint32 v = 0; v <= 4; ++v) {
				farewell[{0, v}] = TextFixtures::Cue{(uint16)(500 + v), 1, 0};
				farewellLines.push_back(stageLine(0, v));
			}
			builder.stage(514, room, {"-"}, roomLines).stage(506, farewell, {"-"}, farewellLines);
			folder.write("RESOURCE.003", builder.build());
		}
		const DashwickRoom *record = findDashwickRoom(5140);
		std::unique_ptr<Dashwick::Scene5140> room(static_cast<Dashwick::Scene5140 *>(
		    createDashwickRoomScene(*record, audio, inventory, strings, c.type)));
		ASSERT_TRUE(room);
		// restoredContent is set before load and start.
		room->restoredContent = c.restored;
		room->setOptions(true, false);
		ASSERT_TRUE(room->load(5140));
		room->start(now);
		std::vector<std::string> said;
		// Lines spoken while video plays are not recorded. The loop stops on a room change or an
		// escape.
		for (int i = 0; i < 40000 && !room->nextRoom && !room->escaped(); ++i) {
			if (room->speaking() && !room->playingVideo()) {
				said.push_back(room->subtitle().encode().c_str());
				room->skipSpeech();
			}
			if (room->playingVideo())
				room->skipVideo();
			room->update(now += 20, 0, false);
		}
		ASSERT_GE(said.size(), 31u);
		// The full game closes with (1, 32) to (1, 34) and goes to 5060. The restored demo says
		// the same lines and escapes. The unrestored demo says (0, 2) and (0, 4) and escapes.
		EXPECT_EQ(std::vector<std::string>(said.begin() + 31, said.end()), c.closing);
		EXPECT_EQ(room->nextRoom, c.next);
		EXPECT_EQ(room->escaped(), c.escaped);
	}
}

} // namespace
} // namespace Velmora
