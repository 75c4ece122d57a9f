// The hospital rooms: the ward's films for both data sets, default replies
// and hotspot rewrites, and headless plays of the ward and the storeroom.

#include <gtest/gtest.h>

#include "common/memstream.h"
#include "common/textconsole.h"

#include "dashwick/film/sequence.h"
#include "dashwick/rooms/chapter1/scene2020.h"
#include "dashwick/rooms/chapter1/scene2060.h"
#include "dashwick/rooms/chapter1/scene2080.h"
#include "dashwick_hero_fixture.h"
#include "dashwick/sound/audio.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"
#include "dashwick_film_stand_ins.h"
#include "dashwick_fixtures.h"
#include "dashwick_hospital_fixture.h"
#include "support/warning_capture.h"
#include "text_fixtures.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Dashwick::Scene2020;
using DashwickFixtures::Bytes;
using DashwickFixtures::RegionMap;
using DashwickFixtures::RegionTable;
using DashwickHospital::wardArchive;
using DashwickStandIns::StandInSequence;
using Seq = DashwickSequence;

// --- Films ---------------------------------------------------------------------------

std::vector<Seq::Command> adapted(Scene2020::HospitalFilm film) {
	// Runs adaptGogFilm over the stored film and copies the result into a std::vector so that the
	// tests can compare and search it.
	Common::Array<Seq::Command> out;
	Scene2020::adaptGogFilm(Scene2020::hospitalFilm(film), out);
	return std::vector<Seq::Command>(out.begin(), out.end());
}

// Counts the commands up to and including the first kEnd, so a list of two commands followed by
// kEnd gives 3. The list must contain a kEnd.
size_t length(const Seq::Command *list) {
	size_t n = 1;
	while (list[n - 1].op != Seq::kEnd)
		++n;
	return n;
}

// Two commands are equal when their op and all five arguments match.
bool same(const Seq::Command &a, const Seq::Command &b) {
	return a.op == b.op && a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e;
}

// Formats a command as "op(a,b,c)". Fields d and e are left out, so the runs checked below match
// on op, a, b and c only.
std::string describe(const Seq::Command &c) {
	return std::to_string(c.op) + "(" + std::to_string(c.a) + "," + std::to_string(c.b) + "," + std::to_string(c.c) +
	       ")";
}

// Both counts include the closing kEnd. Only the opening (72 to 101) and the escape (82 to 98)
// change length. Every other film must come back command for command as stored.
TEST(DashwickWardFilms, TheSplitDataSetRewritesOnlyTheOpeningAndTheEscape) {
	const struct {
		Scene2020::HospitalFilm film;
		size_t stored;
		size_t rewritten;
	} cases[] = {{Scene2020::kOpening, 72, 101},
	             {Scene2020::kPassage, 12, 12},
	             {Scene2020::kDecoy, 4, 4},
	             {Scene2020::kSentBack, 30, 30},
	             {Scene2020::kEscape, 82, 98}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.film);
		const Seq::Command *stored = Scene2020::hospitalFilm(c.film);
		EXPECT_EQ(length(stored), c.stored);
		const std::vector<Seq::Command> out = adapted(c.film);
		ASSERT_EQ(out.size(), c.rewritten);
		EXPECT_EQ(out.back().op, (uint32)Seq::kEnd);
		// The element-by-element comparison is only valid when the lengths match, because a
		// rewritten film's indices no longer line up with the stored list.
		if (c.stored == c.rewritten) {
			for (size_t i = 0; i < out.size(); ++i)
				EXPECT_TRUE(same(out[i], stored[i])) << i;
		}
	}
}

TEST(DashwickWardFilms, RewrittenCommandsTakeTheirPartsAndStills) {
	const auto text = [](const std::vector<Seq::Command> &list) {
		std::vector<std::string> out;
		for (const Seq::Command &c : list)
			out.push_back(describe(c));
		return out;
	};
	// The first seven commands of the adapted opening must match exactly. The later runs only need
	// to appear somewhere, as contiguous subsequences found with std::search.
	const std::vector<std::string> opening = text(adapted(Scene2020::kOpening));
	const std::vector<std::string> head = {"0(9,0,0)", "8(11,100,0)", "1(0,28,0)", "2(29,0,0)",
	                                       "4(83,0,1)", "2(42,0,0)",  "4(83,1,3)"};
	EXPECT_EQ(std::vector<std::string>(opening.begin(), opening.begin() + 7), head);
	const struct {
		const char *what;
		std::vector<std::string> run;
	} runs[] = {
	    {"the second part", {"15(0,0,0)", "0(9,2,0)", "1(0,23,0)"}},
	    {"the shifted frames", {"1(66,105,2)", "8(29,100,0)", "1(106,215,0)"}},
	    {"back to the first part for a portrait", {"1(0,54,2)", "0(9,0,0)", "2(260,0,0)", "4(83,13,5)"}},
	    {"the fourth part", {"0(9,4,0)", "1(0,24,0)"}},
	};
	const auto contains = [](const std::vector<std::string> &list, const std::vector<std::string> &run) {
		return std::search(list.begin(), list.end(), run.begin(), run.end()) != list.end();
	};
	for (const auto &r : runs)
		EXPECT_TRUE(contains(opening, r.run)) << r.what;

	const std::vector<std::string> escape = text(adapted(Scene2020::kEscape));
	// These two stored frame ranges must not remain as single commands in the adapted escape,
	// while the runs below must appear.
	for (const char *dropped : {"1(875,932,0)", "1(820,863,0)"})
		EXPECT_FALSE(contains(escape, {dropped})) << dropped;
	const struct {
		const char *what;
		std::vector<std::string> run;
	} escapeRuns[] = {
	    {"the split range", {"1(101,199,0)", "0(2,3,0)", "1(0,200,0)"}},
	    {"a portrait of the second part file", {"2(0,1,0)", "4(80,3,3)"}},
	    {"the other portrait", {"2(1,1,0)", "4(80,4,1)"}},
	    {"the fourth part", {"0(2,4,0)", "1(0,99,0)"}},
	    {"a farewell still", {"2(236,0,0)", "4(84,9,1)"}},
	};
	for (const auto &r : escapeRuns)
		EXPECT_TRUE(contains(escape, r.run)) << r.what;
}

// --- Tables --------------------------------------------------------------------------

class WardTables : public ::testing::Test {
protected:
	// Members are built in declaration order. The inventory takes the strings and the room takes
	// all three, so this order must be kept.
	DashwickStrings strings{Common::EN_ANY};
	DashwickAudio audio{nullptr, false};
	DashwickInventory inventory{strings, kDashwickFullGame};
	Scene2020 room{audio, inventory, strings, kDashwickFullGame};
};

// The reply depends on the pair of item and hotspot. Items 0 and 20 and hotspots 0 and 20 all give
// reply 1 in these cases.
TEST_F(WardTables, DefaultRepliesByItemAndHotspot) {
	const struct {
		uint8 item, hotspot;
		uint16 reply;
	} cases[] = {{1, 1, 3},  {1, 2, 17}, {7, 19, 31}, {9, 1, 29},  {9, 12, 0},  {16, 19, 24},
	             {19, 19, 5}, {0, 5, 1},  {20, 5, 1},  {5, 0, 1},   {5, 20, 1},  {13, 1, 17}};
	for (const auto &c : cases)
		EXPECT_EQ(room.defaultItemAction(c.item, c.hotspot), c.reply) << (int)c.item << " on " << (int)c.hotspot;
}

// The region table keeps a walk zone per region in bytes 0 to 255 and a hotspot per region in
// bytes 256 to 511. Each case sets the hotspot row so that region r starts as hotspot r, then
// checks the rewrites for the case's story bytes.
TEST_F(WardTables, HotspotsFollowTheStoryBytes) {
	enum { kNone = 255 };
	const struct {
		const char *what;
		std::vector<uint8> bytes; // hospital bytes set to 1
		std::map<uint8, uint8> spots; // region's hotspot before -> after
	} cases[] = {
	    {"a new game", {}, {{3, 3}, {4, 4}, {5, 5}, {7, 7}, {11, 0}, {20, 19}, {21, 5}, {8, 8}}},
	    {"items taken", {0, 1, 2, 3}, {{3, 0}, {4, 0}, {5, 19}, {7, 0}, {21, 19}, {20, 19}}},
	    {"the decoy built", {10}, {{11, 11}, {20, 11}, {21, 11}, {5, 5}}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Common::Array<byte> &table = room.regionTable();
		// The table and the story belong to the one room shared by all the cases, so both are
		// reset at the start of each case.
		table.resize(1536);
		for (uint r = 0; r < 256; ++r) {
			// r % 7 puts zones 5 and 6 into the table, and the check at the end expects
			// applyCustomHotspotState to leave no zone above 4.
			table[r] = (byte)(r % 7); // walk zones above 4 are dropped
			table[256 + r] = (byte)r;
		}
		// Clearing every hospital byte stops the bytes of an earlier case from leaking into this
		// one.
		memset(room.story().hospital, 0, sizeof(room.story().hospital));
		for (uint8 b : c.bytes)
			room.story().hospital[b] = 1;
		room.applyCustomHotspotState();
		for (const auto &s : c.spots)
			EXPECT_EQ(table[256 + s.first], s.second) << (int)s.first;
		for (uint r = 0; r < 256; ++r)
			EXPECT_LE(table[r], 4) << r;
	}
}

// --- Playing the ward -----------------------------------------------------------------

/** A hospital room that plays its films on stand-ins and can be entered as a room change enters it. */
template<class Room>
class Played : public Room {
public:
	// Keeps a reference to the fixture's loads vector. The fixture owns that vector and outlives
	// every room it loads.
	Played(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
	       std::vector<std::string> &loads)
	    : Room(audio, inventory, strings, kDashwickFullGame), _loads(loads) {}

	// Sets _chapterStarted before calling resume, which is how the class comment says a room
	// change enters the room, rather than going through start.
	void enter() {
		this->_chapterStarted = true;
		this->resume();
	}

protected:
	// Films play on StandInSequence, which records into the shared loads vector. No real film
	// player is created.
	DashwickSequence *createFilmPlayer() override { return new StandInSequence(this->_audio, _loads); }

private:
	std::vector<std::string> &_loads;
};

/** The room lines the hospital rooms say (text, variants 0..7), row "T.v" each. */
const uint16 kRoomTexts[] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 13, 14, 15, 20,
                             26, 28, 30, 31, 34, 35, 36, 37, 38, 41, 42, 81, 82, 83, 84};
/** Static remarks they give, "S T.v" each. */
const uint16 kInventoryTexts[] = {1, 4, 14, 18, 57, 62, 63, 64, 65, 66};

// Builds the text a room line carries, for example wardLine(26, 1) gives "26.1". inventoryLine
// adds an "S" in front, so text 62, variant 0 gives "S62.0".
std::string wardLine(uint16 text, uint8 variant) { return std::to_string(text) + "." + std::to_string(variant); }
std::string inventoryLine(uint16 text, uint8 variant) { return "S" + wardLine(text, variant); }

// Builds the text file. Each static text gets four variants, with cue rows numbered large.size()+1
// taken before the push, so they run 1, 2, 3, and so on. Each room text gets eight variants with
// rows from 500 upward, so text 0 uses 500 to 507 and text 1 starts at 508. The same cues and rows
// are written to stages 202, 206 and 208.
Bytes hospitalTexts() {
	TextFixtures::StageTextFileBuilder builder;
	std::vector<std::string> large;
	for (uint16 text : kInventoryTexts) {
		for (uint8 v = 0; v < 4; ++v) {
			builder.staticCue(TextFixtures::StageTextFileBuilder::kFirstStaticBlock, text, v,
			                  TextFixtures::Cue{(uint16)(large.size() + 1), 1, 0});
			large.push_back(inventoryLine(text, v));
		}
	}
	builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, large)
	    .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
	std::map<std::pair<uint32, uint32>, TextFixtures::Cue> cues;
	std::vector<std::string> rows;
	for (uint16 text : kRoomTexts) {
		for (uint8 v = 0; v < 8; ++v) {
			cues[{text, v}] = TextFixtures::Cue{(uint16)(500 + rows.size()), 1, 0};
			rows.push_back(wardLine(text, v));
		}
	}
	for (uint32 stage : {202, 206, 208})
		builder.stage(stage, cues, {"-"}, rows);
	return builder.build();
}

class DashwickHospitalTest : public ::testing::Test {
protected:
	// Writes every file the rooms read before strings.load. The catalogue names "Fake chart" and
	// "Chart" are checked by the decoy test. The inventory starts in chapter 1.
	void SetUp() override {
		DashwickFixtures::writeHero(folder);
		folder.write("velmora.dat", DashwickFixtures::catalogueDat({{"interface.fakeChart", "Fake chart"},
		                                                            {"item.1.6", "Chart"},
		                                                            {"hotspot.2020.9", "Chart holder"}}));
		folder.write("RESOURCE.B02", wardArchive());
		folder.write("RESOURCE.001", DashwickHero::actionFile({{23, 11}, {57, 8}, {69, 8}, {70, 11}}));
		folder.write("RESOURCE.B06", DashwickHospital::storeroomArchive());
		folder.write("RESOURCE.B08", DashwickHospital::bathroomArchive());
		folder.write("RESOURCE.003", hospitalTexts());
		ASSERT_TRUE(strings.load());
		inventory.setChapter(1);
	}

	template<class Room = Scene2020>
	std::unique_ptr<Played<Room>> load(uint16 number = 2020) {
		auto room = std::make_unique<Played<Room>>(audio, inventory, strings, loads);
		room->setOptions(true, true);
		EXPECT_TRUE(room->load(number));
		return room;
	}

	/** Plays 20 ms frames until the room is idle, skipping films and lines; returns what was said. */
	std::vector<std::string> settle(DashwickRoomScene &room, int limit = 4000) {
		std::vector<std::string> said;
		for (int i = 0; i < limit && room.busy() && !room.nextRoom && !room.escaped(); ++i) {
			if (room.playingVideo()) {
				if (const Scene2020 *ward = dynamic_cast<const Scene2020 *>(&room))
					films.push_back(ward->currentFilm());
				room.skipVideo();
			}
			if (room.speaking() && !room.playingVideo()) {
				said.push_back(room.subtitle().encode().c_str());
				room.skipSpeech();
			}
			if (inventory.pickingUp())
				inventory.endPickup();
			room.update(now += 20, 0, false);
		}
		return said;
	}

	/** The screen point over hotspot `hotspot`'s square (see the hospital fixture). */
	Common::Point screenOf(const DashwickRoomScene &room, uint8 hotspot) const {
		const int left = room.roomWidth() > 1024 ? 600 : 300;
		return Common::Point((int16)(left + 7 + 20 * hotspot - room.cameraX()), (int16)(120 + 84));
	}

	// The item is selected before the click only when it is nonzero. The lines the action produces
	// are returned.
	std::vector<std::string> act(DashwickRoomScene &room, uint8 hotspot, DashwickVerb verb, uint8 item = 0) {
		if (item)
			inventory.select(item);
		room.click(screenOf(room, hotspot), verb, item);
		return settle(room);
	}

	VelmoraFixtures::GameFolder folder;
	DashwickStrings strings{Common::EN_ANY};
	DashwickAudio audio{nullptr, false};
	DashwickInventory inventory{strings, kDashwickFullGame};
	TestSupport::WarningCapture warnings;
	std::vector<std::string> loads;
	// films and now carry over from call to call within a test. A test that checks films per room
	// has to clear the vector itself, and time only ever moves forward.
	std::vector<int> films;
	uint32 now = 0;
};

// Starting a new game plays a film straight away, gives items 1 to 4 and faces the hero 7. The
// camera starts somewhere between 156 and 496.
TEST_F(DashwickHospitalTest, ANewGameOpensWithItsFilmAndTheHeroGetsUp) {
	auto room = load();
	room->start(now);
	EXPECT_TRUE(room->playingVideo());
	EXPECT_EQ(room->heroFacing(), 7);
	EXPECT_EQ(inventory.announcedItem(), 0);
	for (uint8 item : {1, 2, 3, 4})
		EXPECT_TRUE(inventory.contains(item)) << (int)item;
	EXPECT_FALSE(inventory.contains(7));
	EXPECT_GE(room->cameraX(), 156);
	EXPECT_LE(room->cameraX(), 496);

	// Once settled, the opening film has played once and said four lines. The hero then stands at
	// (1075, 599) facing 3.
	const std::vector<std::string> said = settle(*room);
	EXPECT_EQ(films, std::vector<int>{Scene2020::kOpening});
	EXPECT_EQ(said, (std::vector<std::string>{"0.0", "0.1", "0.2", "0.3"}));
	EXPECT_EQ(room->heroPosition(), Common::Point(1075, 599));
	EXPECT_EQ(room->heroFacing(), 3);
	EXPECT_EQ(room->entryStep(), 0);

	// The first place the player can save: the save loads back into the ward as it was.
	const auto saveHere = [this](const DashwickRoomScene &ward) {
		DashwickSaveState state;
		state.gameType = kDashwickFullGame;
		ward.captureState(state);
		inventory.captureState(state);
		return DashwickFixtures::saveFile(state);
	};
	ASSERT_TRUE(room->canSave());
	const Bytes saved = saveHere(*room);
	ASSERT_FALSE(saved.empty());
	Common::MemoryReadStream in(saved.data(), (uint32)saved.size());
	DashwickSaveState loaded;
	ASSERT_TRUE(loaded.read(in));
	auto again = load();
	ASSERT_TRUE(again->restoreState(loaded, now, false));
	inventory.restoreState(loaded);
	EXPECT_EQ(saveHere(*again), saved);
}

TEST_F(DashwickHospitalTest, TheItemsOfTheWardAndThePassage) {
	auto room = load();
	const struct {
		const char *what;
		uint8 hotspot;
		DashwickVerb verb;
		std::vector<std::string> said;
		uint8 taken; // item now held, 0 none
	} steps[] = {
	    {"the glass", 3, kDashwickVerbUse, {"S62.0"}, 13},
	    {"item 8", 4, kDashwickVerbUse, {"S57.0"}, 8},
	    {"item 5", 7, kDashwickVerbUse, {"9.1"}, 5},
	    {"the passage before the door was looked at", 8, kDashwickVerbUse, {"28.0"}, 0},
	    {"the door", 18, kDashwickVerbLook, {"26.0", "26.1"}, 0},
	    {"the door again", 18, kDashwickVerbLook, {"26.1"}, 0},
	};
	for (const auto &s : steps) {
		SCOPED_TRACE(s.what);
		EXPECT_EQ(act(*room, s.hotspot, s.verb), s.said);
		if (s.taken) {
			EXPECT_TRUE(inventory.contains(s.taken));
		}
	}
	const uint8 *h = room->story().hospital;
	// Hotspots 3, 4, 7 and 8 were used in the steps above and hotspot 5 was not. The first five
	// story bytes must then read 1, 1, 0, 1, 1.
	EXPECT_EQ(std::vector<uint8>(h, h + 5), (std::vector<uint8>{1, 1, 0, 1, 1}));
	// Taken items leave their hotspots; the first look at the passage is preferred until it is used.
	EXPECT_EQ(room->hotspotAt(screenOf(*room, 3)), 0);
	EXPECT_EQ(room->hotspotAt(screenOf(*room, 7)), 0);
	EXPECT_TRUE(room->preferLook(8));

	// A second use of the passage plays its film, sets byte 7 and leaves for room 2060 at (419,
	// 546) facing 3. After that, the passage no longer prefers a look.
	EXPECT_EQ(act(*room, 8, kDashwickVerbUse), std::vector<std::string>{"28.1"});
	EXPECT_EQ(h[7], 1);
	EXPECT_EQ(films, std::vector<int>{Scene2020::kPassage});
	EXPECT_EQ(room->nextRoom, 2060);
	EXPECT_EQ(room->entryPosition, Common::Point(419, 546));
	EXPECT_EQ(room->entryFacing, 3);
	EXPECT_FALSE(room->preferLook(8));
}

TEST_F(DashwickHospitalTest, DecoyChartAndEscape) {
	auto room = load();
	uint8 *h = room->story().hospital;
	// Items 7, 14, 17 and 16 are given directly. The two inventory states stand for the
	// combinations made in the interface.
	for (uint8 item : {7, 14, 17, 16})
		inventory.add(item, false);
	inventory.hospitalStates[4] = 1; // the head has its wig
	inventory.hospitalStates[3] = 1; // the chart is a fake

	// Putting item 16 on hotspot 9 sets byte 8, swaps item 16 for item 6 and renames the hotspot
	// "Fake chart".
	EXPECT_EQ(act(*room, 9, kDashwickVerbUse, 16), std::vector<std::string>{"35.0"});
	EXPECT_EQ(h[8], 1);
	EXPECT_FALSE(inventory.contains(16));
	EXPECT_TRUE(inventory.contains(6));
	EXPECT_EQ(room->hotspotName(9).encode(), "Fake chart");

	EXPECT_EQ(act(*room, 10, kDashwickVerbUse, 6), std::vector<std::string>{"31.0"}); // no decoy yet

	// Item 17 on hotspot 19 builds the decoy. It plays the decoy film, sets byte 10, uses up items
	// 7, 14 and 17, and moves the hero to (404, 456).
	EXPECT_EQ(act(*room, 19, kDashwickVerbUse, 17), (std::vector<std::string>{"36.3", "36.4"}));
	EXPECT_EQ(films, std::vector<int>{Scene2020::kDecoy});
	EXPECT_EQ(h[10], 1);
	for (uint8 item : {7, 14, 17})
		EXPECT_FALSE(inventory.contains(item)) << (int)item;
	// Once the decoy is built, regions 20 and 21 read as hotspot 11. This matches "the decoy
	// built" in the tables test.
	EXPECT_EQ(room->hotspotAt(screenOf(*room, 20)), 11);
	EXPECT_EQ(room->hotspotAt(screenOf(*room, 21)), 11);
	EXPECT_EQ(room->heroPosition(), Common::Point(404, 456));

	// Now that the decoy exists, item 6 can be placed. Doing so sets byte 9, removes item 6 and
	// names hotspot 10 "Chart".
	EXPECT_EQ(act(*room, 10, kDashwickVerbUse, 6), std::vector<std::string>{"31.1"});
	EXPECT_EQ(h[9], 1);
	EXPECT_FALSE(inventory.contains(6));
	EXPECT_EQ(room->hotspotName(10).encode(), "Chart");

	inventory.add(18, false);
	// With bytes 11 and 12 clear, item 18 on hotspot 12 only gets a static remark.
	EXPECT_EQ(act(*room, 12, kDashwickVerbUse, 18), std::vector<std::string>{"S1.2"});
	h[11] = h[12] = 1; // sent back, item 19 examined
	EXPECT_EQ(act(*room, 12, kDashwickVerbUse, 18), std::vector<std::string>{"37.0"});
	inventory.add(9, false);
	EXPECT_FALSE(room->escaped());
	// With both bytes set and item 9 held, the reply changes from 37.0 to 37.2 and the escape film
	// plays. The test settles once more before it checks escaped().
	EXPECT_EQ(act(*room, 12, kDashwickVerbUse, 18), std::vector<std::string>{"37.2"});
	EXPECT_EQ(films.back(), Scene2020::kEscape);
	settle(*room);
	EXPECT_TRUE(room->escaped());
}

// The sub-room numbers load the ward class. Each one enters with its own facing, and only 2023
// plays the sent-back film and says two lines. films is cleared per case because the fixture
// shares it.
TEST_F(DashwickHospitalTest, SubRoomsEnterTheirOwnWay) {
	const struct {
		uint16 number;
		std::vector<int> films;
		std::vector<std::string> said;
		uint8 facing;
	} cases[] = {
	    {2021, {}, {}, 7},
	    {2022, {}, {}, 3},
	    {2023, {Scene2020::kSentBack}, {"81.5", "81.6"}, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.number);
		films.clear();
		auto room = load(c.number);
		room->enter();
		EXPECT_EQ(settle(*room), c.said);
		EXPECT_EQ(films, c.films);
		EXPECT_EQ(room->heroFacing(), c.facing);
	}
}

// Looking at hotspot 23 says two lines. The hero ends at (313, 532) facing 4.
TEST_F(DashwickHospitalTest, TheWalkOffComesBack) {
	auto room = load();
	EXPECT_EQ(act(*room, 23, kDashwickVerbLook), (std::vector<std::string>{"42.3", "42.4"}));
	EXPECT_EQ(room->heroPosition(), Common::Point(313, 532));
	EXPECT_EQ(room->heroFacing(), 4);
}

// 3000 updates of 80 ms each. lowest starts at 18 and highest at 0, so the checks pass only if the
// frame reaches both 0 and 18 and never goes past them.
TEST_F(DashwickHospitalTest, ThePingPongStaysWithinItsFrames) {
	auto room = load();
	int lowest = 18, highest = 0;
	for (int i = 0; i < 3000; ++i) {
		room->update(now += 80, 0, false);
		lowest = std::min<int>(lowest, room->pingPongFrame());
		highest = std::max<int>(highest, room->pingPongFrame());
	}
	EXPECT_EQ(lowest, 0);
	EXPECT_EQ(highest, 18);
}

TEST_F(DashwickHospitalTest, TheStoreroomGivesItsItemsOnce) {
	auto room = load<Dashwick::Scene2060>(2060);
	const uint8 *h = room->story().hospital;
	room->enter();
	// The first entry says 0.0 and sets byte 13, the byte that keeps a later entry silent.
	EXPECT_EQ(settle(*room), std::vector<std::string>{"0.0"});
	EXPECT_EQ(room->heroFacing(), 3);
	EXPECT_EQ(h[13], 1);
	// Region 16 acts as hotspot 7 until item 17 is taken.
	EXPECT_EQ(room->hotspotAt(screenOf(*room, 16)), 7);

	const struct {
		const char *what;
		uint8 hotspot;
		DashwickVerb verb;
		std::vector<std::string> said;
		uint8 item; // now carried
		uint8 region; // a region whose hotspot changed, 0 none
		uint8 reads;  // what it reads as now
	} steps[] = {
	    {"the syringes", 3, kDashwickVerbUse, {"3.2", "S64.0"}, 15, 0, 0},
	    {"the syringes again", 3, kDashwickVerbUse, {"3.3"}, 15, 0, 0},
	    {"the box seen", 3, kDashwickVerbLook, {"3.0"}, 0, 0, 0},
	    {"item 18", 4, kDashwickVerbUse, {"S18.1"}, 18, 4, 0},
	    {"item 19 seen", 5, kDashwickVerbLook, {"5.0"}, 0, 0, 0},
	    {"item 19 seen again", 5, kDashwickVerbLook, {"5.1"}, 0, 0, 0},
	    {"item 19", 5, kDashwickVerbUse, {"S18.2"}, 19, 5, 11},
	    {"the chart", 6, kDashwickVerbUse, {"S65.0"}, 16, 6, 8},
	    {"item 17", 7, kDashwickVerbUse, {"7.3", "S66.0"}, 17, 16, 0},
	    {"item 17 again", 7, kDashwickVerbUse, {"7.4"}, 0, 0, 0},
	    {"item 14", 15, kDashwickVerbUse, {"15.1", "S63.0"}, 14, 15, 0},
	};
	for (const auto &s : steps) {
		SCOPED_TRACE(s.what);
		const std::vector<std::string> said = act(*room, s.hotspot, s.verb);
		// A remark with the "S18." prefix is checked on the prefix only, because the test does not
		// fix which variant of text 18 is said.
		if (s.said.size() == 1 && s.said[0].rfind("S18.", 0) == 0) {
			ASSERT_EQ(said.size(), 1u);
			EXPECT_EQ(said[0].substr(0, 4), "S18.");
		} else {
			EXPECT_EQ(said, s.said);
		}
		if (s.item) {
			EXPECT_TRUE(inventory.contains(s.item));
		}
		// For a step that changes a region, the region's square is checked to read as the given
		// hotspot afterwards. 0 means the hotspot is gone.
		if (s.region) {
			EXPECT_EQ(room->hotspotAt(screenOf(*room, s.region)), s.reads);
		}
	}
	// Two of the storeroom's bytes end at 2 rather than 1, so these bytes hold more than a taken
	// flag.
	EXPECT_EQ(std::vector<uint8>(h + 13, h + 20), (std::vector<uint8>{1, 1, 1, 2, 2, 1, 1}));

	// Using hotspot 1 says nothing and leaves for room 2022 at (265, 456) facing 3.
	EXPECT_TRUE(act(*room, 1, kDashwickVerbUse).empty());
	EXPECT_EQ(room->nextRoom, 2022);
	EXPECT_EQ(room->entryPosition, Common::Point(265, 456));
	EXPECT_EQ(room->entryFacing, 3);

	// A second visit says nothing on entry; a skipped exit leaves at once.
	auto again = load<Dashwick::Scene2060>(2060);
	// With byte 13 set beforehand, the entry is silent. skipExit then leaves for 2022 without any
	// walk.
	again->story().hospital[13] = 1;
	again->enter();
	EXPECT_TRUE(settle(*again).empty());
	ASSERT_TRUE(again->canSkipExit(1));
	again->skipExit(1);
	EXPECT_EQ(again->nextRoom, 2022);
}

TEST_F(DashwickHospitalTest, TheBathroomsCabinetFaucetAndItem12) {
	auto room = load<Dashwick::Scene2080>(2080);
	const uint8 *h = room->story().hospital;
	room->enter();
	EXPECT_TRUE(settle(*room).empty());
	EXPECT_EQ(room->heroPosition(), Common::Point(227, 546));
	EXPECT_EQ(room->heroFacing(), 1);

	// Item 13 is added so that the faucet steps have an item to use.
	inventory.add(13, false);
	const struct {
		const char *what;
		uint8 hotspot;
		DashwickVerb verb;
		uint8 item; // held for the click
		std::vector<std::string> said;
		uint8 carried; // now carried, 0 none
	} steps[] = {
	    {"the cabinet, first", 1, kDashwickVerbUse, 0, {"1.3", "1.1"}, 11},
	    {"the cabinet again", 1, kDashwickVerbUse, 0, {"1.2"}, 0},
	    {"item 12 seen", 4, kDashwickVerbLook, 0, {"3.0"}, 0},
	    {"item 12 seen again, without a walk", 4, kDashwickVerbLook, 0, {"3.1"}, 0},
	    {"the faucet", 2, kDashwickVerbUse, 13, {"4.0"}, 13},
	    {"the faucet again", 2, kDashwickVerbUse, 13, {"4.1"}, 13},
	    {"the mirror", 5, kDashwickVerbLook, 0, {"6.0", "6.1"}, 0},
	};
	for (const auto &s : steps) {
		SCOPED_TRACE(s.what);
		EXPECT_EQ(act(*room, s.hotspot, s.verb, s.item), s.said);
		if (s.carried) {
			EXPECT_TRUE(inventory.contains(s.carried));
		}
		// The cabinet's frame must read 42 after every step.
		EXPECT_EQ(room->cabinetFrame(), 42u);
	}
	// The faucet fills the glass (inventory state 0). The first use of the cabinet gives item 11
	// and sets byte 5.
	EXPECT_EQ(h[5], 1);
	EXPECT_EQ(inventory.hospitalStates[0], 1); // the glass is filled
	EXPECT_EQ(room->heroFacing(), 4);

	// Taking item 12 says a text 18 remark (only the prefix is checked), sets byte 6 and removes
	// hotspot 4.
	const std::vector<std::string> took = act(*room, 4, kDashwickVerbUse);
	ASSERT_EQ(took.size(), 1u);
	EXPECT_EQ(took[0].substr(0, 4), "S18.");
	EXPECT_TRUE(inventory.contains(12));
	EXPECT_EQ(h[6], 1);
	EXPECT_EQ(room->hotspotAt(screenOf(*room, 4)), 0);

	// The door waits for its sound (silent here) and leaves for the ward's door.
	act(*room, 3, kDashwickVerbUse);
	EXPECT_EQ(room->nextRoom, 2021);
	EXPECT_EQ(room->entryPosition, Common::Point(1265, 546));
	EXPECT_EQ(room->entryFacing, 5);
}

// The hero is sent back only when bytes 9 and 10 are set and byte 11 is clear. In that case byte
// 11 becomes 1 and the next room is 2023 at (1075, 534) facing 7. In every other case byte 11
// keeps its value and no room change happens.
TEST_F(DashwickHospitalTest, TheBathroomSendsTheHeroBackOnceTheDecoyLiesInBed) {
	const struct {
		uint8 placed, decoy, sentBack;
		uint16 next;
	} cases[] = {{1, 1, 0, 2023}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 1, 0}};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.placed << (int)c.decoy << (int)c.sentBack);
		auto room = load<Dashwick::Scene2080>(2080);
		uint8 *h = room->story().hospital;
		h[9] = c.placed, h[10] = c.decoy, h[11] = c.sentBack;
		room->enter();
		settle(*room);
		// settle stops when the room is idle. The send-back check runs on the updates that follow,
		// so up to five more frames are played.
		for (int i = 0; i < 5 && !room->nextRoom; ++i)
			room->update(now += 20, 0, false); // the hero stands: the room looks at the story
		EXPECT_EQ(room->nextRoom, c.next);
		EXPECT_EQ(h[11], c.next ? 1 : c.sentBack);
		if (c.next) {
			EXPECT_EQ(room->entryPosition, Common::Point(1075, 534));
			EXPECT_EQ(room->entryFacing, 7);
		}
	}
}

TEST_F(DashwickHospitalTest, ChapterOneFromANewGameToTheEscape) {
	// Each room change carries the story on to the next room, as the engine's save state does.
	DashwickRoomStory story;
	// visit copies the carried story into a freshly loaded room and checks which room it loaded.
	// leave checks the next room number and takes the story back. The fixture's inventory is
	// shared, so it carries over without being copied.
	const auto visit = [&](auto room, uint16 number) {
		room->story() = story;
		EXPECT_EQ(room->loadedRoom, number);
		return room;
	};
	const auto leave = [&](DashwickRoomScene &room, uint16 next) {
		EXPECT_EQ(room.nextRoom, next);
		story = room.story();
	};

	auto ward = load(2020);
	ward->start(now);
	settle(*ward);
	// The four items in the ward are taken and the door is looked at. After that, one use of the
	// passage leaves for 2060.
	for (uint8 spot : {3, 4, 5, 7})
		act(*ward, spot, kDashwickVerbUse);
	act(*ward, 18, kDashwickVerbLook);
	act(*ward, 8, kDashwickVerbUse);
	leave(*ward, 2060);

	auto storeroom = visit(load<Dashwick::Scene2060>(2060), 2060);
	storeroom->enter();
	settle(*storeroom);
	for (uint8 spot : {3, 4, 5, 6, 7, 15})
		act(*storeroom, spot, kDashwickVerbUse);
	act(*storeroom, 1, kDashwickVerbUse);
	leave(*storeroom, 2022);
	for (uint8 item : {1, 2, 3, 4, 5, 7, 8, 13, 14, 15, 16, 17, 18, 19})
		EXPECT_TRUE(inventory.contains(item)) << (int)item;

	// What the interface's combinations give: the changed chart and head.
	inventory.hospitalStates[3] = inventory.hospitalStates[4] = 1;
	ward = visit(load(2022), 2022);
	ward->enter();
	settle(*ward);
	act(*ward, 9, kDashwickVerbUse, 16);   // the chart swap gives item 6
	act(*ward, 19, kDashwickVerbUse, 17);  // the decoy
	act(*ward, 10, kDashwickVerbUse, 6);   // item 6 placed
	act(*ward, 1, kDashwickVerbUse);       // to the bathroom
	leave(*ward, 2080);

	auto bathroom = visit(load<Dashwick::Scene2080>(2080), 2080);
	bathroom->enter();
	settle(*bathroom);
	// As in the bathroom test, extra frames let the room check the story and send the hero back to
	// 2023.
	for (int i = 0; i < 5 && !bathroom->nextRoom; ++i)
		bathroom->update(now += 20, 0, false);
	leave(*bathroom, 2023);

	inventory.add(9, false);   // from the hospital's machine
	story.hospital[12] = 1;    // item 19 examined
	ward = visit(load(2023), 2023);
	ward->enter();
	// Entering 2023 plays the sent-back film and its two lines. With item 9 and byte 12 set, item
	// 18 on hotspot 12 starts the escape.
	EXPECT_EQ(settle(*ward), (std::vector<std::string>{"81.5", "81.6"}));
	EXPECT_EQ(act(*ward, 12, kDashwickVerbUse, 18), std::vector<std::string>{"37.2"});
	settle(*ward);
	EXPECT_TRUE(ward->escaped());
	// Over the whole chapter, each of the five ward films plays exactly once and in story order.
	EXPECT_EQ(films, (std::vector<int>{Scene2020::kOpening, Scene2020::kPassage, Scene2020::kDecoy,
	                                   Scene2020::kSentBack, Scene2020::kEscape}));
	const uint8 *h = ward->story().hospital;
	EXPECT_EQ(std::vector<uint8>(h, h + 20),
	          (std::vector<uint8>{1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 2, 2, 1, 1}));
}

} // namespace
} // namespace Velmora
