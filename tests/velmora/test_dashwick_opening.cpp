/*
 * Tests DashwickOpening, which is driven by update calls every 20 ms on a test clock after load
 * and then start, and checks the steps, subtitles and narrator poses it produces. Each test first
 * writes the game files it needs into the fixture folder, because load reads them. Beyond the full
 * opening, the tests cover chapter title cards and ending narration, skipping speech, failure with
 * a warning on damaged files, and the pixels drawn for photos, the panel and the narrator's fade.
 */
#include "graphics/managed_surface.h"
#include "support/warning_capture.h"

#include "dashwick/sound/audio.h"
#include "dashwick/ui/opening.h"
#include "dashwick_presentation_fixtures.h"

namespace Velmora {
namespace {

using namespace DashwickPresentationFixtures;
using DashwickFilms::pixelAt;

// Adds a shared run loop and the lists it fills (`lines`, `poses`, `enteredAt`) to the film
// fixture.
class DashwickOpeningTest : public DashwickFilms::FilmFixture {
protected:
	/** Updates every 20 ms until the opening ends (or `stopAt` is entered); the steps entered, in order. */
	std::vector<uint> run(uint32 limit = 400000, uint stopAt = 99) {
		std::vector<uint> steps{opening.step()};
		// `now` never moves, so the limit is measured from the start. The loop ends at kEnd, on
		// failure, at the limit, or when `stopAt` is entered.
		for (uint32 t = now; t < now + limit && opening.step() != DashwickOpening::kEnd && !opening.failed();) {
			t += 20;
			opening.update(t);
			const Common::String line = opening.subtitle().encode();
			// A line is recorded only when it differs from the previous one, so a subtitle shown
			// across many updates counts once.
			if (!line.empty() && (lines.empty() || lines.back() != line.c_str()))
				lines.push_back(line.c_str());
			if (opening.step() != steps.back()) {
				steps.push_back(opening.step());
				// The update time at which the newest step began. PhotoStripPanelAndPhotos adds
				// frame numbers to it.
				enteredAt = t;
				poses.push_back({opening.pose(), opening.mouth()});
				if (opening.step() == stopAt)
					break;
			}
		}
		return steps;
	}

	DashwickAudio audio{nullptr, false};
	DashwickOpening opening{audio, Common::kWindows1252};
	// The start time handed to start(). Updates run from here in 20 ms steps.
	uint32 now = 1000;
	uint32 enteredAt = 0;
	std::vector<std::string> lines;
	std::vector<std::pair<uint, uint>> poses;
};

TEST_F(DashwickOpeningTest, TheWholeOpeningStepByStep) {
	// Both language modes. By the expected list, step 17 is entered only when shortLanguage is
	// true, and steps 0..27 then end in kEnd.
	for (bool shortLanguage : {false, true}) {
		SCOPED_TRACE(shortLanguage);
		// Written again for each mode so that each DashwickOpening loads from a full set of files.
		writeOpening(*folder);
		DashwickOpening o(audio, Common::kWindows1252);
		ASSERT_TRUE(o.load(0, shortLanguage));
		o.start(now);
		std::vector<uint> steps{o.step()};
		std::vector<std::string> spoken;
		for (uint32 t = now; t < now + 400000 && o.step() != DashwickOpening::kEnd && !o.failed(); t += 20) {
			o.update(t);
			const std::string line = o.subtitle().encode().c_str();
			if (!line.empty() && (spoken.empty() || spoken.back() != line))
				spoken.push_back(line);
			if (o.step() != steps.back())
				steps.push_back(o.step());
		}
		EXPECT_FALSE(o.failed());
		std::vector<uint> expected;
		for (uint s = 0; s <= 27; s++)
			if (s != 17 || shortLanguage)
				expected.push_back(s);
		expected.push_back(DashwickOpening::kEnd);
		EXPECT_EQ(steps, expected);
		EXPECT_EQ(spoken, (std::vector<std::string>{"Line 0/0", "Line 0/1", "Line 0/2", "Line 0/3", "Line 0/4",
		                                            "Line 0/5", "Line 0/6", "Line 0/7", "Line 0/8", "Line 0/9",
		                                            "Line 1/0", "Line 1/1", "Line 1/2", "Line 1/3", "Line 1/4",
		                                            "Line 1/5", "Line 1/6", "Line 1/0"}));
	}
}

// Chapters 1..6 load a chapter card, and 7..9 load through loadEndingNarration. Step 27 is the
// title card, and each entry into it records the narrator's pose and mouth. For example, chapter 2
// goes 27, 28, 27, 30 with poses (20, 1) then (160, 4). Loading ending 6 or 10 is refused.
TEST_F(DashwickOpeningTest, TitleCardsByChapterAndEndingGroup) {
	writeNarrator(*folder);
	folder->write("RESOURCE.003", narratorTexts());
	using PM = std::pair<uint, uint>;
	const struct Case {
		uint chapter; // 7-9: ending group
		std::vector<uint> steps;
		std::vector<PM> cardPoses; // pose and mouth at each title line
	} cases[] = {
	    {1, {27, 30}, {{20, 1}}},
	    {2, {27, 28, 27, 30}, {{20, 1}, {160, 4}}},
	    {3, {27, 28, 27, 28, 27, 28, 29, 27, 29, 27, 30}, {{177, 5}, {20, 1}, {50, 2}, {20, 1}, {20, 1}}},
	    {4, {27, 28, 27, 28, 27, 28, 27, 30}, {{109, 3}, {20, 1}, {177, 5}, {20, 1}}},
	    {5, {27, 28, 27, 29, 27, 29, 27, 30}, {{50, 2}, {20, 1}, {20, 1}, {20, 1}}},
	    {6, {27, 28, 27, 28, 27, 30}, {{20, 1}, {177, 5}, {20, 1}}},
	    {7, {27, 28, 27, 30}, {{177, 5}, {20, 1}}},
	    {8, {27, 28, 27, 28, 27, 28, 27, 30}, {{160, 4}, {20, 1}, {110, 3}, {20, 1}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.chapter);
		DashwickOpening o(audio, Common::kWindows1252);
		ASSERT_TRUE(c.chapter <= 6 ? o.load((uint8)c.chapter, false) : o.loadEndingNarration((uint8)c.chapter));
		o.start(now);
		std::vector<uint> steps{o.step()};
		// The first pose is taken at start, since the opening already begins on a title card.
		std::vector<PM> cardPoses{{o.pose(), o.mouth()}};
		for (uint32 t = now; t < now + 200000 && o.step() != DashwickOpening::kEnd && !o.failed(); t += 20) {
			o.update(t);
			if (o.step() != steps.back()) {
				steps.push_back(o.step());
				if (o.step() == DashwickOpening::kTitleCard)
					cardPoses.push_back({o.pose(), o.mouth()});
			}
		}
		EXPECT_FALSE(o.failed());
		EXPECT_EQ(steps, c.steps);
		EXPECT_EQ(cardPoses, c.cardPoses);
	}
	EXPECT_FALSE(opening.loadEndingNarration(6));
	EXPECT_FALSE(opening.loadEndingNarration(10));
}

TEST_F(DashwickOpeningTest, ASpeechSkipMovesToTheCuesNextRecord) {
	writeNarrator(*folder);
	folder->write("RESOURCE.003", narratorTexts({1, 0}));
	ASSERT_TRUE(opening.load(1, false));
	opening.start(now);
	EXPECT_EQ(opening.subtitle().encode(), "Line 1/0");
	opening.skipSpeech(now + 100);
	EXPECT_EQ(opening.subtitle().encode(), "Line 1/0+1");
	EXPECT_TRUE(opening.speaking());
	opening.update(now + 200);
	EXPECT_EQ(opening.step(), DashwickOpening::kTitleCard);
	opening.skipSpeech(now + 300);
	EXPECT_FALSE(opening.speaking());
	opening.update(now + 320);
	EXPECT_EQ(opening.step(), DashwickOpening::kTitleCard) << "the pause after the last line";
	opening.update(now + 820);
	EXPECT_EQ(opening.step(), DashwickOpening::kEnd);
}

// Each case damages one file after writing the opening. Load still succeeds, and the failure
// appears only during updates, with the named warning.
TEST_F(DashwickOpeningTest, DamagedOpeningsFail) {
	const struct Case {
		const char *name;
		std::function<void(VelmoraFixtures::GameFolder &)> damage;
		const char *warning;
	} cases[] = {
	    {"a film too short for its segment",
	     [](VelmoraFixtures::GameFolder &f) { f.write("DATAVA02.001", fastFilm(700)); },
	     "Dashwick: cannot load opening movie segment 0..700"},
	    {"a missing film", [](VelmoraFixtures::GameFolder &f) { f.remove("DATAVB04.001"); },
	     "Dashwick: cannot load opening movie segment 0..250"},
	    {"a line without its cue",
	     [](VelmoraFixtures::GameFolder &f) {
		     TextFixtures::StageTextFileBuilder builder;
		     builder.staticRows(0, TextFixtures::StageTextFileBuilder::kFirstStaticBlock, {"-"}, {"-"})
		         .staticRows(50, TextFixtures::StageTextFileBuilder::kSecondStaticBlock, {"-"}, {"-"});
		     // Stage 100 asks for cue 0/3, which the two static blocks written above do not hold.
		     addStage(builder, 100, {{0, 3}});
		     f.write("RESOURCE.003", builder.build());
	     },
	     "Dashwick: invalid opening speech cue 0/3"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeOpening(*folder);
		c.damage(*folder);
		TestSupport::WarningCapture warnings;
		DashwickOpening o(audio, Common::kWindows1252);
		ASSERT_TRUE(o.load(0, false));
		o.start(now);
		// Stops as soon as the opening fails, so the warning is checked from the first failure.
		for (uint32 t = now; t < now + 400000 && !o.failed() && o.step() != DashwickOpening::kEnd; t += 20)
			o.update(t);
		EXPECT_TRUE(o.failed());
		EXPECT_TRUE(warnings.has(c.warning)) << warnings.last();
	}
	// Without RESOURCE.B01 the opening of chapter 0 cannot load, while chapter 2 still loads.
	folder->remove("RESOURCE.B01");
	EXPECT_FALSE(opening.load(0, false));
	EXPECT_TRUE(opening.load(2, false)) << "a chapter card needs only the narrator";
}

/** An RGB565 pixel with each channel mixed at eight bits: `over` at alpha/255 on `under`. */
uint16 blend(uint16 under, uint16 over, uint alpha) {
	// Widens each channel to 8 bits by repeating its top bits, mixes the two, and narrows the
	// result back. For example, a 5-bit 31 becomes 248 | 7 = 255, and a 6-bit 63 becomes 252 | 3 =
	// 255.
	const auto channel = [&](int shift, int bits) {
		const uint max = (1u << bits) - 1;
		const uint a = (under >> shift) & max, b = (over >> shift) & max;
		const uint a8 = (a << (8 - bits)) | (a >> (2 * bits - 8)), b8 = (b << (8 - bits)) | (b >> (2 * bits - 8));
		return ((b8 * alpha + a8 * (255 - alpha)) / 255) >> (8 - bits) << shift;
	};
	return (uint16)(channel(11, 5) | channel(5, 6) | channel(0, 5));
}

// Runs until step 18 and then addresses frames from its start. At frames 1608 and 1609, photo 11
// blends over photo 10 at alphas 510/20 = 25 and 765/20 = 38. By 2147 only photo 15 shows. The
// panel's black edge is at column 512 and has moved to 520 by 2186.
TEST_F(DashwickOpeningTest, PhotoStripPanelAndPhotos) {
	writeOpening(*folder);
	ASSERT_TRUE(opening.load(0, false));
	opening.start(now);
	ASSERT_EQ(run(400000, 18).back(), 18u);
	Graphics::ManagedSurface screen(1024, 768, DashwickFilms::filmFormat());
	// Samples at x 647, y 244, a point inside the photo.
	const int photoX = 627 + 20, photoY = 84 + 140 + 20;
	const struct {
		uint frame;
		uint16 photo;
		int panelFrom; // first black column of the panel
	} cases[] = {
	    {1608, blend(photoColour(10), photoColour(11), 510 / 20), 512},
	    {1609, blend(photoColour(10), photoColour(11), (255 + 510) / 20), 512},
	    {2147, photoColour(15), 512},
	    {2148, photoColour(15), 512},
	    {2186, photoColour(15), 520},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.frame);
		// The frame is expected to equal the milliseconds since step 18 was entered.
		opening.update(enteredAt + c.frame);
		ASSERT_EQ(opening.frame(), c.frame);
		opening.draw(screen);
		EXPECT_EQ(pixelAt(screen.rawSurface(), photoX, photoY), c.photo);
		EXPECT_NE(pixelAt(screen.rawSurface(), c.panelFrom - 1, 650), 0);
		EXPECT_EQ(pixelAt(screen.rawSurface(), c.panelFrom, 650), 0);
	}
}

// The chapter 2 card fades from black: black at start, every channel halved at 250 ms, and the
// full backdrop at 600 ms. At that point the title and the narrator at pose 20 are drawn and the
// top band stays black.
TEST_F(DashwickOpeningTest, NarratorDrawingAndFades) {
	writeNarrator(*folder);
	folder->write("RESOURCE.003", narratorTexts());
	Graphics::ManagedSurface screen(1024, 768, DashwickFilms::filmFormat());
	ASSERT_TRUE(opening.load(2, false));
	opening.start(now);
	opening.draw(screen);
	EXPECT_EQ(pixelAt(screen.rawSurface(), 10, 400), 0) << "the first line fades in from black";
	opening.update(now + 250);
	opening.draw(screen);
	EXPECT_EQ(pixelAt(screen.rawSurface(), 10, 400), 0x4208) << "half way: every channel halved";
	opening.update(now + 600);
	opening.draw(screen);
	EXPECT_EQ(pixelAt(screen.rawSurface(), 10, 400), kBackdrop);
	EXPECT_EQ(pixelAt(screen.rawSurface(), 500, 384), titleColour(2)) << "the chapter's title";
	EXPECT_EQ(pixelAt(screen.rawSurface(), 20, 84), 0x1000) << "the narrator at pose 20";
	EXPECT_EQ(pixelAt(screen.rawSurface(), 10, 20), 0) << "nothing in the bands";

	DashwickOpening ending(audio, Common::kWindows1252);
	// The same check for ending 9 finds the backdrop where the chapter's title was, since endings
	// draw no title.
	ASSERT_TRUE(ending.loadEndingNarration(9));
	ending.start(now);
	ending.update(now + 600);
	ending.draw(screen);
	EXPECT_EQ(pixelAt(screen.rawSurface(), 500, 384), kBackdrop) << "the ending shows no title";
}

} // namespace
} // namespace Velmora
