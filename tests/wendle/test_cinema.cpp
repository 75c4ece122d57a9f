// The movie gallery: its tables, captions, loading, title button, pages and
// playback with scripted films.

#include "wendle_fixtures.h"

#include "cinema/cinema_viewer.h"
#include "graphics/font.h"
#include "graphics/ttf.h"
#include "support/warning_capture.h"
#include "test_translation_fixtures.h"

using namespace WendleTest;
using Olm::CinemaViewer;

namespace {

// The playlists must be contiguous: each one starts where the previous one ended, and together
// they cover every film exactly once as a range. at() takes a 1-based playlist number and an index
// inside that list.
TEST(CinemaTables, PlaylistsCoverEveryFilmInOrder) {
	const std::vector<Olm::CinemaMovie> &movies = Olm::cinemaMovies();
	ASSERT_EQ(movies.size(), (size_t)Olm::kCinemaMovieCount);
	uint32 next = 0;
	for (const Olm::CinemaPlaylist &list : Olm::kCinemaPlaylists) {
		EXPECT_EQ(list.first, next);
		next += list.count;
	}
	EXPECT_EQ(next, (uint32)Olm::kCinemaMovieCount);
	for (const Olm::CinemaMovie &m : movies) {
		EXPECT_TRUE(m.disc >= 1 && m.disc <= 5);
		EXPECT_TRUE(m.movie >= 6 && m.movie <= 828);
	}
	const auto at = [&](int playlist, int index) {
		const Olm::CinemaMovie &m = movies[Olm::kCinemaPlaylists[playlist - 1].first + index];
		return std::make_pair((int)m.disc, (int)m.movie);
	};
	EXPECT_EQ(at(1, 0), std::make_pair(1, 6));
	EXPECT_EQ(at(2, 0), std::make_pair(1, 6));
	EXPECT_EQ(at(3, 0), std::make_pair(1, 453));
	EXPECT_EQ(at(7, 5), std::make_pair(5, 502));
	EXPECT_EQ(at(7, 90), std::make_pair(1, 641));
	EXPECT_EQ(at(70, 12), std::make_pair(5, 823));
	int disc3Movie62 = 0;
	// Disc 3 film 62 appears twice among the first 409 entries, so a playlist may repeat a film.
	for (int i = 0; i < 409; i++)
		disc3Movie62 += at(1, i) == std::make_pair(3, 62);
	EXPECT_EQ(disc3Movie62, 2);
}

TEST(CinemaCaptions, GroupsOfThreeLinesUntilAnEmptyTime) {
	// Each case lists the expected (time, first line, second line) for each caption.
	const struct {
		const char *name;
		std::string data;
		std::vector<std::tuple<int, std::string, std::string>> expected;
	} cases[] = {
		{"one", "12\r\nHello\r\n\r\n", {{12, "Hello", ""}}},
		{"emptyTimeEnds", "3\r\na\r\nb\r\n\r\n9\r\nc\r\nd\r\n", {{3, "a", "b"}}},
		{"noNumberIsZero", "x7\na\nb\n20\nc", {{0, "a", "b"}, {20, "c", ""}}},
		{"timeOnlyAtTheEnd", "5", {{5, "", ""}}},
		{"empty", "", {}},
	};
	for (const auto &c : cases) {
		// Both CRLF and bare LF separate lines. A missing line comes out as an empty text.
		const Common::Array<Olm::CinemaCaption> captions =
		    Olm::parseCinemaCaptions((const byte *)c.data.data(), (uint32)c.data.size(), Common::kWindows932);
		ASSERT_EQ(captions.size(), c.expected.size()) << c.name;
		for (size_t i = 0; i < captions.size(); i++) {
			EXPECT_EQ(captions[i].time, std::get<0>(c.expected[i])) << c.name;
			EXPECT_EQ(std::string(captions[i].text1.encode().c_str()), std::get<1>(c.expected[i])) << c.name;
			EXPECT_EQ(std::string(captions[i].text2.encode().c_str()), std::get<2>(c.expected[i])) << c.name;
		}
	}
}

std::string cinemaTable(int lastPlaylist = 78) {
	// The YAML is indented with tabs and has one label per playlist. 78 labels make a valid table,
	// and a test passes 77 to make it invalid.
	std::string yml = "cinema:\n\tplaylist:\n";
	for (int n = 1; n <= lastPlaylist; n++)
		yml += "\t\t" + std::to_string(n) + ": List " + std::to_string(n) + "\n";
	return yml;
}

/** A finished game with the gallery's files on the search path. */
class Cinema : public EngineFixture {
protected:
	void SetUp() override {
		EngineFixture::SetUp();
		// Depth 4 reaches data/cinema/patches and the olmN/movie folders below the temp directory.
		SearchMan.addDirectory("olm-cinema-data", Common::FSNode(Common::Path(data.str())), 100, 4);
		using OlmTranslationFixtures::solidPng;
		data.write("data/cinema/cinema.yml", cinemaTable());
		data.write("data/cinema/pcinm.png", solidPng(420, 311, 0x80, 0x80, 0x80, 255));
		data.write("data/cinema/pcinm2.png", solidPng(260, 269, 0x40, 0x40, 0x40, 255));
		data.write("data/cinema/pcinm3.png", solidPng(262, 210, 0x20, 0x20, 0x20, 255));
		data.write("data/cinema/patches/pcinm_patch.png", solidPng(4, 4, 0, 0, 0, 0));
		// Playlist 3 is films 453 ... 321 of disc 1; film 453 has two captions.
		for (int movie : {453, 456, 279, 280, 283, 285, 286, 287, 311, 313, 321})
			write(Common::String::format("olm1/movie/mov%04d.avi", movie).c_str(), std::string("film"));
		// Only film 453 gets a caption file, with captions at times 1 and 3. Every other film
		// plays without captions.
		allBin = buildAllBin({{"MES0453.TXT", "1\r\nFirst\r\nline\r\n3\r\nSecond\r\n\r\n"}});
	}

	/** The engine at its title with the gallery loaded. */
	Olm::OlmEngine &start(bool completed = true) {
		writeGame({assign(0x00, 6)}, allBin);
		// The completed flag decides whether the title shows the gallery button.
		ConfMan.setBool("olm_completed", completed, kTarget);
		Olm::OlmEngine &vm = startEngine();
		vm._engineDataLoaded = true;
		EXPECT_TRUE(vm.showTitleScreen());
		return vm;
	}

	/** The viewer on the playlist page of category 1, ready for clicks. */
	CinemaViewer &atPlaylists() {
		Olm::OlmEngine &vm = start();
		CinemaViewer &viewer = *vm._cinemaViewer;
		viewer._running = true;
		// Main-page buttons are placed relative to (110, 140). The category-1 button lies at
		// offset (280, 20).
		viewer.click(Common::Point(110 + 280, 140 + 20)); // category 1
		EXPECT_EQ(viewer._page, CinemaViewer::kPagePlaylists);
		return viewer;
	}

	/** Chooses visible row `row` and presses and releases play. */
	void play(CinemaViewer &viewer, int row) {
		// Playlist rows lie at (190, 144) + (20, 20 + 28 * row). The play button sits at offset
		// (20, 160), and it acts on release.
		viewer.click(Common::Point(190 + 20, 144 + 20 + 28 * row));
		viewer.click(Common::Point(190 + 20, 144 + 160));
		viewer.release();
	}

	TestSupport::TempDir data;
	Bytes allBin;
};

TEST_F(Cinema, AFinishedGameGetsTheButtonOnTheTitle) {
	Olm::OlmEngine &vm = start();
	ASSERT_TRUE(vm._cinemaViewer);
	EXPECT_TRUE(vm._cinemaButtonVisible);
	// The button's base comes from the title's hidden strip (red in the fixture).
	EXPECT_EQ(pixel(26, 388), 0xFF0000u);
	// Index 4 is playlist 5, whose label comes from cinemaTable().
	EXPECT_EQ(vm._cinemaViewer->_labels[4], Common::U32String("List 5"));
	vm.startNewGameFromTitle();
	// Leaving the title for a new game drops the viewer.
	EXPECT_FALSE(vm._cinemaViewer);
}

TEST_F(Cinema, TheLoadListOnTheTitleCoversTheCinemaButton) {
	Olm::OlmEngine &vm = start();
	ASSERT_TRUE(vm._cinemaButtonVisible);
	// Without a viewer a press on the button only warns, so the press shows without a loop.
	vm._cinemaViewer.reset();
	vm.handleLeftButtonDown(Common::Point(430, 342)); // load: the slot list over the title
	ASSERT_TRUE(vm._titleLoadListShown);
	TestSupport::WarningCapture warnings;
	// While the slot list is shown, the press never reaches the cinema button, so no warning
	// appears.
	vm.handleLeftButtonDown(Common::Point(30, 390));
	EXPECT_FALSE(warnings.has("Olm: Unable to load Cinema resources"));
	vm._titleLoadListShown = false;
	// With the list hidden, the same press reaches the button and warns, because no viewer exists.
	vm.handleLeftButtonDown(Common::Point(30, 390));
	EXPECT_TRUE(warnings.has("Olm: Unable to load Cinema resources"));
}

/** The pixels of `text` drawn white on black with `font`. */
std::vector<uint32> rendering(const Graphics::Font &font, const char *text) {
	Graphics::Surface s;
	// The glyph pixels are copied out before free(). Two renderings can then be compared as plain
	// vectors.
	s.create(120, 24, Graphics::PixelFormat::createFormatXRGB8888());
	font.drawString(&s, Common::U32String(text), 0, 0, 120, 0xFFFFFFFF);
	std::vector<uint32> pixels((const uint32 *)s.getPixels(), (const uint32 *)s.getPixels() + 120 * 24);
	s.free();
	return pixels;
}

TEST_F(Cinema, TheGalleryFontsUseLightHinting) {
	const std::string bytes = OlmTranslationFixtures::systemFontBytes(OlmTranslationFixtures::kSystemFont);
	// Without the font there is nothing to render, so the test skips instead of failing.
	if (bytes.empty())
		GTEST_SKIP() << "no system font";
	data.write("NotoSansJP-Regular.otf", bytes);
	Olm::OlmEngine &vm = start();
	ASSERT_TRUE(vm._cinemaViewer);
	const CinemaViewer &viewer = *vm._cinemaViewer;
	ASSERT_TRUE(viewer._labelFont && viewer._movieCaptionFont);
	const char *text = "Wavy 12 glyphs, kerning";
	for (int size : {12, 14}) {
		SCOPED_TRACE(size);
		const std::unique_ptr<Graphics::Font> light(Graphics::loadTTFFontFromArchive(
		    "NotoSansJP-Regular.otf", size, Graphics::kTTFSizeModeCharacter, 0, 0, Graphics::kTTFRenderModeLight));
		const std::unique_ptr<Graphics::Font> normal(
		    Graphics::loadTTFFontFromArchive("NotoSansJP-Regular.otf", size, Graphics::kTTFSizeModeCharacter));
		ASSERT_TRUE(light && normal);
		// If both modes give the same pixels, the check could not tell them apart, so the test
		// skips.
		if (rendering(*light, text) == rendering(*normal, text))
			GTEST_SKIP() << "the font hints alike in both modes";
		// The 12-point comparison checks the label font, and the 14-point one checks the movie
		// caption font.
		const Graphics::Font &font = size == 12 ? *viewer._labelFont : *viewer._movieCaptionFont;
		EXPECT_TRUE(rendering(font, text) == rendering(*light, text));
	}
}

TEST_F(Cinema, WithoutItsFilesOrBeforeTheEndThereIsNoButton) {
	data.write("data/cinema/cinema.yml", cinemaTable(77));
	TestSupport::WarningCapture warnings;
	Olm::OlmEngine &vm = start();
	EXPECT_TRUE(warnings.has("Olm Cinema: Missing or invalid cinema.yml"));
	EXPECT_FALSE(vm._cinemaViewer);
	EXPECT_FALSE(vm._cinemaButtonVisible);
	// Without the button, the title keeps its own gradient there: 0x40 + (26 & 15) = 0x4A.
	EXPECT_EQ(pixel(26, 388), 0x000040u + (26 & 0x0F));
}

TEST_F(Cinema, APackageLabelReplacesOnlyItsPlaylist) {
	write("translation/strings_xx.yml", std::string("cinema:\n\tplaylist:\n\t\t5: Liste cinq\n"));
	ConfMan.set("olm_text_language", "xx", kTarget);
	Olm::OlmEngine &vm = start();
	ASSERT_TRUE(vm._cinemaViewer);
	EXPECT_EQ(vm._cinemaViewer->_labels[4], Common::U32String("Liste cinq"));
	// Index 5 has no entry in the package, so it keeps the table's label.
	EXPECT_EQ(vm._cinemaViewer->_labels[5], Common::U32String("List 6"));
}

TEST_F(Cinema, PagesFollowClicksScrollingAndBack) {
	CinemaViewer &viewer = atPlaylists();
	// The darkened title lies behind the page: blue 0x40 + (x & 15) halved.
	EXPECT_EQ(pixel(0, 0), 0x000020u);
	viewer.click(Common::Point(190 + 220, 144 + 95)); // scroll down, held
	EXPECT_EQ(viewer._scrollTop, 1);
	EXPECT_EQ(viewer._pressedButton, 15);
	viewer.release();
	EXPECT_EQ(viewer._autoScrollStep, 0);
	// Repeated scrolling clamps at 74. With 78 playlists, row 3 then selects 74 + 3 + 1 = 78.
	for (int i = 0; i < 100; i++)
		viewer.click(Common::Point(190 + 220, 144 + 95));
	EXPECT_EQ(viewer._scrollTop, 74);
	viewer.release();

	// Without a chosen row, play does nothing and the page stays.
	viewer.click(Common::Point(190 + 20, 144 + 160)); // play with no row chosen
	viewer.release();
	EXPECT_EQ(viewer._page, CinemaViewer::kPagePlaylists);

	viewer.click(Common::Point(190 + 20, 144 + 20 + 28 * 3));
	EXPECT_EQ(viewer._selectedPlaylist, 78);
	EXPECT_EQ(viewer._highlightRow, 3);
	// Back goes from playlists to the main page. A second back ends the viewer.
	viewer.back();
	EXPECT_EQ(viewer._page, CinemaViewer::kPageMain);
	viewer.back();
	EXPECT_FALSE(viewer._running);
}

TEST_F(Cinema, AMissingCategoryStillKeepsTheMainPage) {
	Olm::OlmEngine &vm = start();
	CinemaViewer &viewer = *vm._cinemaViewer;
	viewer._running = true;
	TestSupport::WarningCapture warnings;
	viewer.click(Common::Point(110 + 280, 140 + 55)); // category 2
	// The missing still stops the page change, so the main page stays.
	EXPECT_TRUE(warnings.has("Olm Cinema: Missing picture bmp/still/16m/pcin1.bmp"));
	EXPECT_EQ(viewer._page, CinemaViewer::kPageMain);
}

TEST_F(Cinema, PlaybackDrawsFramesAndCaptionsOnTheTickClock) {
	CinemaViewer &viewer = atPlaylists();
	// With scrollTop 0, row 2 is playlist 3. Its 11 films are the files written in SetUp.
	play(viewer, 2); // playlist 3
	ASSERT_EQ(viewer._page, CinemaViewer::kPagePlayback);
	ASSERT_EQ(viewer._playlistCount, 11);
	ASSERT_EQ(viewer._captions.size(), 2u);

	viewer.updatePlayback(); // frame 1 at 67 ms: tick 1, the first caption's own tick
	// The fake film fills the rectangle from (120, 72) to (519, 271). Column 520 stays black, so
	// the frame is 400 pixels wide.
	EXPECT_EQ(pixel(120, 72), 0x00FF00u);
	EXPECT_EQ(pixel(519, 271), 0x00FF00u);
	EXPECT_EQ(pixel(520, 72), 0u);
	EXPECT_EQ(viewer._captionIndex, 0);
	viewer.updatePlayback(); // tick 2
	EXPECT_EQ(viewer._captionIndex, 1);
	EXPECT_EQ(viewer._captionLineHeight, 14);

	for (int i = 0; i < 4; i++)
		viewer.updatePlayback(); // the film runs out and the next begins
	EXPECT_EQ(viewer._movieIndex, 1);
	EXPECT_EQ(viewer._captions.size(), 0u);
}

TEST_F(Cinema, SkippingPastTheLastFilmHoldsThenReturns) {
	CinemaViewer &viewer = atPlaylists();
	play(viewer, 2);
	// Index 10 is the last of 11 films. Seeking one further reaches 11, which holds at the end
	// instead of playing.
	viewer.seekMovie(10);
	viewer.seekMovie(viewer._movieIndex + 1);
	EXPECT_EQ(viewer._movieIndex, 11);
	EXPECT_NE(viewer._endDeadlineMillis, 0u);
	// Past the end, the thumb sits at its right stop, left edge 419.
	EXPECT_EQ(viewer.thumbRect(), Common::Rect(419, 440, 435, 456));
	// Moving the deadline to now makes the next update leave playback. The playlist selection is
	// kept.
	viewer._endDeadlineMillis = g_system->getMillis();
	viewer.updatePlayback();
	EXPECT_EQ(viewer._page, CinemaViewer::kPagePlaylists);
	EXPECT_EQ(viewer._selectedPlaylist, 3);
}

TEST_F(Cinema, StopPausesWhileHeldAndHostPauseFollowsTheUser) {
	CinemaViewer &viewer = atPlaylists();
	Olm::OlmEngine &vm = *engine;
	play(viewer, 2);
	// Host pause only reaches the viewer registered here, so the test sets it by hand and clears
	// it at the end.
	vm._activeCinemaViewer = &viewer;
	auto paused = [&] { return static_cast<FakeMovie *>(viewer._decoder.get())->paused(); };

	vm.pauseEngineIntern(true);
	EXPECT_TRUE(paused());
	vm.pauseEngineIntern(false);
	EXPECT_FALSE(paused());
	// After a user pause, a host pause and resume must leave the film paused.
	viewer.togglePause();
	vm.pauseEngineIntern(true);
	vm.pauseEngineIntern(false);
	EXPECT_TRUE(paused());
	viewer.togglePause();

	// Holding stop pauses the film. The release then ends playback and frees the decoder.
	viewer.click(Common::Point(189 + 180, 400 + 10)); // stop, held
	EXPECT_TRUE(paused());
	viewer.release();
	EXPECT_EQ(viewer._page, CinemaViewer::kPagePlaylists);
	EXPECT_FALSE(viewer._decoder);
	vm._activeCinemaViewer = nullptr;
}

TEST_F(Cinema, AMissingFilmReturnsToThePlaylists) {
	CinemaViewer &viewer = atPlaylists();
	TestSupport::WarningCapture warnings;
	play(viewer, 0); // playlist 1: film 6 and the films of playlist 3 on disc 1, then disc 2's
	viewer.seekMovie(1);
	EXPECT_EQ(viewer._page, CinemaViewer::kPagePlayback);
	// Index 12 of playlist 1 is disc 2 film 337, which SetUp never wrote. The missing file ends
	// playback.
	viewer.seekMovie(12);
	EXPECT_TRUE(warnings.has("Olm Cinema: Missing disc 2 file movie/mov0337.avi"));
	EXPECT_EQ(viewer._page, CinemaViewer::kPagePlaylists);
	EXPECT_FALSE(viewer._decoder);
}

TEST_F(Cinema, TheThumbFollowsTheFilmIndex) {
	CinemaViewer &viewer = atPlaylists();
	viewer._playlistCount = 409;
	viewer._movieIndex = 408;
	// With 409 films, the last index puts the thumb at 418. With no films, it rests at its left
	// stop, 205.
	EXPECT_EQ(viewer.thumbRect().left, 418);
	viewer._playlistCount = 0;
	EXPECT_EQ(viewer.thumbRect(), Common::Rect(205, 440, 221, 456));
}

TEST_F(Cinema, ASmallCategoryStillIsCopiedOnlyWhereItHasPixels) {
	write("olm2/bmp/still/16m/pcin1.bmp", solidBitmap(100, 50, 0x112233));
	Olm::OlmEngine &vm = start();
	CinemaViewer &viewer = *vm._cinemaViewer;
	viewer._running = true;
	viewer.click(Common::Point(110 + 280, 140 + 55)); // category 2
	ASSERT_EQ(viewer._page, CinemaViewer::kPagePlaylists);
	// Category 2 uses backdrop 3.
	EXPECT_EQ(viewer._backdropIndex, 3);
	play(viewer, 2);
	ASSERT_EQ(viewer._page, CinemaViewer::kPagePlayback);
	// The 100×50 still is copied only over its own area. Pixels outside it, such as (300, 300),
	// stay black.
	EXPECT_EQ(pixel(50, 25), 0x112233u);
	EXPECT_EQ(pixel(300, 300), 0u);
	viewer.updatePlayback();
	viewer.updatePlayback(); // a caption: its band is put back from the still
	EXPECT_EQ(viewer._captionIndex, 1);
}

/** Hands out its events one a poll, once the host clock has reached `from` (after a page's reveal). */
class LaterEvents : public Common::EventSource {
public:
	bool pollEvent(Common::Event &event) override {
		// Nothing is handed out before `from`, so clicks cannot land during the page's reveal.
		if (pending.empty() || g_system->getMillis() < from)
			return false;
		event = pending.front();
		pending.erase(pending.begin());
		return true;
	}
	std::vector<Common::Event> pending;
	uint32 from = 0;
};

TEST_F(Cinema, TheLoopRunsUntilItsExitIsReleasedThenTheTitleReturns) {
	Olm::OlmEngine &vm = start();
	LaterEvents later;
	Common::Event down(Common::EVENT_LBUTTONDOWN);
	down.mouse = Common::Point(110 + 340, 140 + 170); // the main page's exit button
	later.pending = {down, Common::Event(Common::EVENT_LBUTTONUP)};
	// 1500 ms after now gives the main page time to appear before the exit press.
	later.from = g_system->getMillis() + 1500;
	// The source lives on the stack, so it is registered without handing it over and is
	// unregistered after the loop.
	system->getEventManager()->registerSource(&later, false);
	// The call returns only once the exit button's release has been handled. Both queued events
	// must then be used up.
	vm.runCinemaViewer();
	system->getEventManager()->unregisterSource(&later);
	EXPECT_TRUE(later.pending.empty());
	EXPECT_FALSE(vm._cinemaRunning);
	EXPECT_EQ(vm._activeCinemaViewer, nullptr);
	EXPECT_TRUE(vm._titleScreenActive);
	// The title is back undarkened: 0x40 at x = 0, not the 0x20 of the page behind it.
	EXPECT_EQ(pixel(0, 0), 0x000040u);
}

} // namespace
