// The chapter-four town map: the two opening films that start the chapter,
// the places' marks and names by the story, and where each place leads.

#include "dashwick_streets_fixture.h"

#include "common/textconsole.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using Dashwick::Scene6350;
using Seq = DashwickSequence;

// Indexes into story().town that change what the map shows and where it leads.
const uint kIntroFilmsSeen = 0, kMapSpot4Used = 30, kRoom6130Left = 34, kRoom6270Seen = 48;

class TownMapTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		// Hotspots 2–4 carry plain names. The names under hotspots 7–9 are the ones shown once the
		// story marks a place: hotspot 2 then reads "Square seen", which is stored only under
		// hotspot.6350.7.
		writeDat({}, {{"hotspot.6350.2", "Square"},
		              {"hotspot.6350.3", "Corner"},
		              {"hotspot.6350.4", "Passage"},
		              {"hotspot.6350.7", "Square seen"},
		              {"hotspot.6350.8", "Corner seen"},
		              {"hotspot.6350.9", "Passage seen"}});
		std::map<uint, Bytes> chunks;
		// Patches 3–7 each put their own colour, 0xF800 + patch, at x = 200 + patch. So a single
		// pixel shows whether that patch was drawn.
		for (uint patch = 3; patch <= 7; ++patch)
			chunks[patch] = pixelPatch((uint16)(200 + patch), 300, (uint16)(0xF800 + patch));
		writeRoom(6350, chunks, 6);
	}
	/** The patches the drawn map shows. */
	static std::vector<uint> patchesShown(DashwickRoomScene &room) {
		// Draws first, then samples each patch's pixel. The y is offset by kViewTop, the screen
		// row where the room view begins.
		room.draw();
		std::vector<uint> out;
		for (uint patch = 3; patch <= 7; ++patch) {
			if (room.screen().getPixel(200 + patch, DashwickRoomScene::kViewTop + 300) == 0xF800u + patch)
				out.push_back(patch);
		}
		return out;
	}
};

TEST_F(TownMapTest, TheChapterOpensWithBothFilmsThenSendsTheHeroToTheSquare) {
	auto room = startFilmed<Scene6350>(6350);
	ASSERT_TRUE(room);
	EXPECT_TRUE(room->playingVideo());
	EXPECT_EQ(room->townFilm(), 1);
	std::vector<std::string> said;
	for (int i = 0; i < 200 && !room->nextRoom; ++i) {
		// Skips video only once a film file has been loaded. Otherwise it skips speech, recording
		// the subtitle before it's gone. Time advances 20 ms a step.
		if (room->playingVideo() && !loads.empty())
			room->skipVideo();
		else if (room->speaking()) {
			said.push_back(room->subtitle().encode().c_str());
			room->skipSpeech();
		}
		room->update(now += 20, 0, false);
	}
	// Both films play in order in a single run, with one line spoken between or after them.
	EXPECT_EQ(loads, (std::vector<std::string>{"DATAVF01.001", "DATAVF02.001"}));
	EXPECT_EQ(said, std::vector<std::string>{line(0, 0)});
	EXPECT_EQ(room->nextRoom, 6220);
	EXPECT_EQ(room->townFilm(), 0);
	EXPECT_EQ(room->story().town[kIntroFilmsSeen], 1);
	EXPECT_EQ(patchesShown(*room), (std::vector<uint>{5, 7}));

	// Any later visit shows the map at once.
	loads.clear();
	// The story carries kIntroFilmsSeen from the first run, so no film is loaded.
	auto again = startFilmed<Scene6350>(6350, room->story());
	ASSERT_TRUE(again);
	EXPECT_FALSE(again->playingVideo());
	again->update(now += 20, 0, false);
	EXPECT_TRUE(loads.empty());
	EXPECT_EQ(again->hotspotName(2).encode(), "Square seen");
}

TEST_F(TownMapTest, TheStoryMarksThePlacesAndRenamesThem) {
	const struct {
		std::vector<std::pair<uint, uint8>> bytes;
		std::vector<uint> patches;
		const char *names[3]; // hotspots 2, 3, 4
	} cases[] = {
	    {{{kIntroFilmsSeen, 1}}, {5, 7}, {"Square seen", "Corner", "Passage"}},
	    {{{kIntroFilmsSeen, 1}, {kRoom6130Left, 1}}, {5, 6, 7}, {"Square seen", "Corner seen", "Passage"}},
	    {{{kIntroFilmsSeen, 1}, {kMapSpot4Used, 1}}, {3, 5, 7}, {"Square seen", "Corner", "Passage seen"}},
	    {{{kIntroFilmsSeen, 1}, {kRoom6270Seen, 1}}, {3, 5, 7}, {"Square seen", "Corner", "Passage seen"}},
	};
	for (const auto &c : cases) {
		DashwickRoomStory story;
		for (const auto &b : c.bytes)
			story.town[b.first] = b.second;
		SCOPED_TRACE(::testing::PrintToString(c.patches));
		auto room = start<Scene6350>(6350, story);
		ASSERT_TRUE(room);
		EXPECT_EQ(patchesShown(*room), c.patches);
		for (uint8 h = 2; h <= 4; ++h)
			EXPECT_EQ(room->hotspotName(h).encode(), c.names[h - 2]);
		// hotspotShown gives 0 for hotspot 5 in every story case.
		EXPECT_EQ(hotspotShown(*room, 5), 0); // the fifth place never answers
		EXPECT_EQ(hotspotShown(*room, 6), 6);
		EXPECT_EQ(room->alternateVerb(2), kDashwickVerbNone);
	}
}

TEST_F(TownMapTest, AMissingPatchRefusesTheMap) {
	// Only patch chunk 3 is written, so patches 4–7 are missing.
	writeRoom(6350, {{3, pixelPatch(1, 1, 1)}}, 6);
	// This filmed start has kIntroFilmsSeen clear, so the films run first, and it succeeds. The
	// plain start with the intro seen shows the map at once and fails.
	EXPECT_TRUE(startFilmed<Scene6350>(6350, town({{kMapSpot4Used, 1}})));
	EXPECT_FALSE(start<Scene6350>(6350, town({{kIntroFilmsSeen, 1}})));
}

TEST_F(TownMapTest, EachPlaceLeadsToItsRoom) {
	const struct {
		uint8 hotspot;
		bool skip;
		uint8 room6270Seen;
		uint16 room;
	} cases[] = {
	    {1, false, 0, 6080}, {2, false, 0, 6220}, {3, false, 0, 6130}, {4, false, 0, 6270}, {4, false, 1, 6270},
	    {4, true, 0, 6270},  {4, true, 1, 6291},  {6, false, 0, 6265}, {6, true, 0, 6265},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.hotspot << " " << c.skip << (int)c.room6270Seen);
		auto room = start<Scene6350>(6350, town({{kIntroFilmsSeen, 1}, {kRoom6270Seen, c.room6270Seen}}));
		ASSERT_TRUE(room);
		EXPECT_TRUE(room->canSkipExit(c.hotspot));
		if (c.skip)
			room->skipExit(c.hotspot);
		else
			room->execute(room->record()->hotspot(c.hotspot)->useAction, true);
		play(*room, 5);
		EXPECT_EQ(room->nextRoom, c.room);
		// Only leaving through hotspot 4 sets kMapSpot4Used.
		EXPECT_EQ(room->story().town[kMapSpot4Used], c.hotspot == 4 ? 1 : 0);
	}
}

TEST(DashwickTownFilms, BothFilmsInEitherFrameNumbering) {
	const struct {
		uint8 film;
		bool alt;
		size_t length;
		std::vector<uint16> firstFrames; // the ranges' first frames
		std::vector<uint16> stills;
	} cases[] = {
	    {1, false, 46, {0, 689, 975, 976, 1900, 2133, 2136, 2175}, {}},
	    {1, true, 46, {0, 689, 952, 976, 1876, 2109, 2112, 2151}, {}},
	    {2, false, 50, {0, 10, 1944, 2015, 2108, 2135, 2240, 2270, 2322, 2410, 2567}, {2158, 2158, 2158, 2354}},
	    {2, true, 50, {0, 10, 1944, 2015, 2095, 2110, 2137, 2167, 2254, 2341, 2489}, {2134, 2135, 2136, 2253}},
	    {9, false, 50, {0, 10, 1944, 2015, 2108, 2135, 2240, 2270, 2322, 2410, 2567}, {2158, 2158, 2158, 2354}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(::testing::Message() << (int)c.film << c.alt);
		Common::Array<Seq::Command> film;
		Dashwick::Scene6350::buildTownFilm(c.film, c.alt, film);
		ASSERT_EQ(film.size(), c.length);
		EXPECT_EQ(film[0].op, (uint32)Seq::kLoadFilm);
		EXPECT_EQ(film[0].a, c.film == 1 ? 1 : 2);
		EXPECT_EQ(film.back().op, (uint32)Seq::kEnd);
		std::vector<uint16> frames, stills;
		for (const Seq::Command &cmd : film) {
			if (cmd.op == Seq::kPlayFrames) {
				frames.push_back(cmd.a);
				// Every frame range must run forward, first frame no later than last.
				EXPECT_LE(cmd.a, cmd.b);
			}
			if (cmd.op == Seq::kShowStill)
				stills.push_back(cmd.a);
		}
		EXPECT_EQ(frames, c.firstFrames);
		EXPECT_EQ(stills, c.stills);
	}
}

TEST(DashwickTownFilms, SpokenLinesShowTheirPortraitPoses) {
	// Each line that waits for its speech: variant, speaker, portrait field
	// (0 keeps the film's picture, else 2 x pose + 1) and mouth closed.
	struct Line {
		uint16 variant;
		uint8 speaker, portrait, closed;
		bool operator==(const Line &o) const {
			return variant == o.variant && speaker == o.speaker && portrait == o.portrait && closed == o.closed;
		}
	};
	const std::vector<Line> film1 = {
	    {0, 28, 0, 0},  {1, 14, 0, 0},  {2, 25, 0, 0},  {3, 11, 0, 0},  {4, 24, 0, 0},  {5, 14, 0, 0},
	    {6, 25, 0, 0},  {7, 24, 0, 0},  {8, 11, 0, 0},  {10, 11, 3, 0}, {11, 14, 1, 0}, {12, 11, 3, 0},
	    {13, 14, 1, 0}, {14, 11, 3, 0}, {15, 14, 1, 0}, {16, 11, 3, 0}, {21, 11, 0, 0}, {22, 11, 0, 0},
	    {23, 11, 0, 0},
	};
	const std::vector<Line> film2 = {
	    {3, 11, 1, 0},  {4, 33, 3, 0},  {5, 11, 3, 1},  {6, 33, 3, 0},  {7, 11, 7, 0},  {8, 33, 3, 0},
	    {9, 11, 3, 1},  {10, 33, 5, 0}, {11, 11, 7, 0}, {12, 33, 3, 0}, {14, 11, 7, 0}, {15, 33, 5, 0},
	    {16, 11, 7, 0}, {17, 33, 5, 0}, {18, 11, 7, 0}, {19, 33, 5, 0}, {20, 11, 7, 0}, {22, 11, 9, 0},
	};
	for (const uint8 number : {1, 2}) {
		SCOPED_TRACE((int)number);
		Common::Array<Seq::Command> film;
		Dashwick::Scene6350::buildTownFilm(number, false, film);
		std::vector<Line> lines;
		for (const Seq::Command &cmd : film) {
			if (cmd.op != Seq::kSpeakWithPortrait)
				continue;
			EXPECT_EQ(cmd.a, number);
			// The command's fields map onto Line in a different order: b is the variant, e the
			// speaker, c the portrait, d the mouth flag.
			lines.push_back(Line{cmd.b, cmd.e, cmd.c, cmd.d});
		}
		const std::vector<Line> &expected = number == 1 ? film1 : film2;
		ASSERT_EQ(lines.size(), expected.size());
		for (size_t i = 0; i < lines.size(); ++i) {
			// EXPECT_TRUE is used with a hand-built message because Line has no gtest printer.
			EXPECT_TRUE(lines[i] == expected[i]) << "variant " << lines[i].variant << ": speaker " << (int)lines[i].speaker
			                                     << ", portrait " << (int)lines[i].portrait << ", closed "
			                                     << (int)lines[i].closed;
		}
	}
}

TEST_F(TownMapTest, TheEditionMarkerRenumbersTheRunningFilm) {
	// A one-byte DATAVC00.000 file in the folder switches the running film to the alternate frame
	// numbering.
	folder.write("DATAVC00.000", Bytes{0});
	auto room = startFilmed<Scene6350>(6350);
	ASSERT_TRUE(room);
	Common::Array<Seq::Command> alt;
	Scene6350::buildTownFilm(1, true, alt);
	ASSERT_EQ(room->townFilmCommands().size(), alt.size());
	// Only field a is compared, since that is where the frame numbers differ between the two
	// builds.
	for (size_t i = 0; i < alt.size(); ++i)
		EXPECT_EQ(room->townFilmCommands()[i].a, alt[i].a) << i;
}

} // namespace
} // namespace Velmora
