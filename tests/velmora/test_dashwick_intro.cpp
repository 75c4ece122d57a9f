/*
 * Checks the intro's timeline for each mix of full game or demo, language, mode and chapter: its
 * steps, its alpha and its animation frames. The fixture's folder holds the logo and, in
 * RESOURCE.X01, a 1024×600 story card of colour 0x8410. Each test builds an intro with make and
 * starts it at 5000 ms. It then calls update or skip at offsets from that start, reading step(),
 * alpha() and pixels of the drawn screen. Writing DATAVA01.001 adds the logo film, writeOpening
 * adds the opening, and a patch given to writeLogo adds the logo card.
 */
#include "graphics/managed_surface.h"

#include "dashwick/ui/intro.h"
#include "dashwick_presentation_fixtures.h"

namespace Velmora {
namespace {

using namespace DashwickPresentationFixtures;
using DashwickFilms::pixelAt;

class DashwickIntroTest : public DashwickFilms::FilmFixture {
protected:
	void SetUp() override {
		FilmFixture::SetUp();
		writeLogo(*folder);
		folder->write("RESOURCE.X01", VelmoraFixtures::buildChunkArchive({picture(1024, 600, 0x8410)}));
	}
	// A failed load is only reported, and the intro is returned anyway, so later checks still run
	// on it.
	std::unique_ptr<DashwickIntro> make(bool fullGame, uint8 chapter, int mode, Common::Language language) {
		auto intro = std::make_unique<DashwickIntro>(nullptr, Common::kWindows1252);
		EXPECT_TRUE(intro->load(fullGame, chapter, mode, language));
		return intro;
	}
	// Every time in the tables is an offset added to this start time.
	const uint32 now = 5000;
};

TEST_F(DashwickIntroTest, LogoAnimationTimeline) {
	// No film file is written here, so the intro begins at step 4, the logo animation.
	auto intro = make(true, 0, DashwickIntro::kBeforeChapterMenu, Common::EN_ANY);
	intro->start(now);
	// Animation 0 shows frame t / 40, so 173 at 6959 and 174 at 6960, then stays there. Animations
	// 1 and 2 read -1 until they start at 6960 and 7920, and they stop at frame 47. The fade runs
	// from 10860 to 11860: at 11360, halfway, alpha is 127, and at 11860 the step is 10.
	const struct {
		uint32 t;
		uint8 step, alpha;
		int a, b, c;
	} checks[] = {
	    {0, 4, 255, 0, -1, -1},        {39, 4, 255, 0, -1, -1},     {6959, 4, 255, 173, -1, -1},
	    {6960, 4, 255, 174, 0, -1},    {7920, 4, 255, 174, 47, 0},  {8860, 4, 255, 174, 47, 47},
	    {10859, 4, 255, 174, 47, 47},  {11360, 4, 127, 174, 47, 47}, {11860, 10, 0, 174, 47, 47},
	};
	for (const auto &c : checks) {
		SCOPED_TRACE(c.t);
		intro->update(now + c.t);
		EXPECT_EQ(intro->step(), c.step);
		EXPECT_EQ(intro->alpha(), c.alpha);
		EXPECT_EQ(intro->animationFrame(0), c.a);
		EXPECT_EQ(intro->animationFrame(1), c.b);
		EXPECT_EQ(intro->animationFrame(2), c.c);
	}
	EXPECT_TRUE(intro->finished()) << "the logo alone, without the opening";
}

TEST_F(DashwickIntroTest, LogoFilmAndCard) {
	// Every case has the film file; the German case shows that the file alone does not start a
	// film.
	folder->write("DATAVA01.001", DashwickFilms::binkFilm(120, 64, 48));
	const struct Case {
		const char *name;
		bool fullGame;
		Common::Language language;
		bool card;
		std::vector<std::pair<uint32, uint8>> steps; // (time, step) after an update at that time
	} cases[] = {
	    {"the demo's film stops at frame 90 and fades", false, Common::FR_FRA, false,
	     {{0, 1}, {8999, 1}, {9000, 2}, {9999, 2}, {10000, 4}}},
	    {"the full game's film plays to its end", true, Common::PL_POL, false, {{11899, 1}, {11900, 4}}},
	    {"the logo card", true, Common::ES_ESP, true, {{0, 0}, {4999, 0}, {5000, 4}}},
	    {"no film for other languages", true, Common::DE_DEU, false, {{0, 4}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The logo is rewritten in each case, with a patch run only for the card case, so no case
		// inherits the previous case's card.
		writeLogo(*folder, c.card ? DashwickFilms::patchRun(1, 1, {0xFFFF}) : Bytes());
		auto intro = make(c.fullGame, 0, DashwickIntro::kBeforeChapterMenu, c.language);
		intro->start(now);
		for (const auto &s : c.steps) {
			intro->update(now + s.first);
			EXPECT_EQ(intro->step(), s.second) << s.first;
		}
	}
}

TEST_F(DashwickIntroTest, SkipsRestartTheLogoOrEndTheIntro) {
	writeOpening(*folder);
	folder->write("DATAVA01.001", DashwickFilms::binkFilm(120, 64, 48));
	auto intro = make(true, 0, DashwickIntro::kNewGame, Common::PL_POL);
	intro->start(now);
	intro->update(now + 3000);
	EXPECT_EQ(intro->step(), DashwickIntro::kLogoFilm);
	// A skip during the logo film restarts the logo animation from frame 0 rather than ending the
	// intro.
	intro->skip(now + 3000);
	EXPECT_EQ(intro->step(), DashwickIntro::kLogoAnimation);
	EXPECT_EQ(intro->animationFrame(0), 0) << "the logo from its first frame";
	// In new-game mode, the end of the logo animation 11860 ms later leads into the opening
	// instead of finishing.
	intro->update(now + 3000 + 11860);
	EXPECT_EQ(intro->step(), DashwickIntro::kOpening);
	EXPECT_EQ(intro->opening().step(), 0);
	// A skip during the opening ends both the opening and the intro.
	intro->skip(now + 20000);
	EXPECT_TRUE(intro->finished());
	EXPECT_EQ(intro->opening().step(), DashwickOpening::kEnd);
}

TEST_F(DashwickIntroTest, StoryCardKeepsItsTimes) {
	auto intro = make(false, 0, DashwickIntro::kNewGame, Common::DE_DEU);
	intro->start(now);
	// German has no film, so at 100 ms the intro is already in the logo animation.
	intro->skip(now + 100);
	EXPECT_TRUE(intro->finished()) << "a skip during the logo animation ends the intro";

	intro = make(false, 0, DashwickIntro::kNewGame, Common::DE_DEU);
	intro->start(now);
	intro->update(now + 11860);
	ASSERT_EQ(intro->step(), DashwickIntro::kStoryIn);
	const uint32 in = now + 11860;
	// The story card fades in over 500 ms: 255 × 250 / 500 truncates to 127 at 250 ms, and alpha
	// is full by 650 ms.
	const struct {
		uint32 t;
		uint8 step, alpha;
	} checks[] = {{250, 6, 127}, {650, 7, 255}, {40499, 7, 255}, {40650, 8, 178}, {41000, 10, 0}};
	for (const auto &c : checks) {
		intro->update(in + c.t);
		EXPECT_EQ(intro->step(), c.step) << c.t;
		EXPECT_EQ(intro->alpha(), c.alpha) << c.t;
	}
	intro = make(false, 0, DashwickIntro::kNewGame, Common::DE_DEU);
	intro->start(now);
	intro->update(now + 11860);
	// 300 ms into the fade-in, alpha is 255 × 300 / 500 = 153; scaling 0x8410's red 16, green 32
	// and blue 16 by 153/255 truncates to 9, 19 and 9.
	intro->update(now + 11860 + 300);
	intro->draw();
	EXPECT_EQ(pixelAt(intro->screen().rawSurface(), 10, 400), 9 << 11 | 19 << 5 | 9) << "at 153/255";
	intro->update(now + 11860 + 600);
	intro->draw();
	EXPECT_EQ(pixelAt(intro->screen().rawSurface(), 10, 400), 0x8410) << "the story card in the viewport";
	// Row 40 lies outside the card's viewport, so it stays black.
	EXPECT_EQ(pixelAt(intro->screen().rawSurface(), 10, 40), 0);
}

TEST_F(DashwickIntroTest, ChapterIntrosPlayOnlyTheCard) {
	writeNarrator(*folder);
	folder->write("RESOURCE.003", narratorTexts());
	folder->remove("RESOURCE.A02");
	auto intro = make(true, 3, DashwickIntro::kNewGame, Common::EN_ANY);
	intro->start(now);
	// For chapter 3, start skips the logo and goes straight to the opening's title card, whose
	// subtitle comes from the narrator texts.
	EXPECT_EQ(intro->step(), DashwickIntro::kOpening);
	EXPECT_EQ(intro->opening().step(), DashwickOpening::kTitleCard);
	EXPECT_EQ(intro->subtitle().encode(), "Line 3/0");

	// Before the chapter menu, the same chapter 3 intro has nothing to play and is finished as
	// soon as it starts.
	intro = make(true, 3, DashwickIntro::kBeforeChapterMenu, Common::EN_ANY);
	intro->start(now);
	EXPECT_TRUE(intro->finished());
}

} // namespace
} // namespace Velmora
