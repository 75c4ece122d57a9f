/*
 * Tests the ending screen in its two modes: the closing scene with screenshots and a final card,
 * and the promotional screenshot slideshow. bitmap builds in-memory BMP files. writeScene fills
 * the fake folder with a scene archive of backdrop, patches and animations, plus a white card
 * archive and a red icon in the global file. Each test loads a DashwickEnding through make, starts
 * it at now and calls update with absolute times. It then draws into a 1024 x 768 surface to read
 * pixels; times in the check tables are ms after now.
 */
#include "common/events.h"
#include "graphics/managed_surface.h"
#include "support/warning_capture.h"

#include "dashwick/ui/ending.h"
#include "dashwick_presentation_fixtures.h"

namespace Velmora {
namespace {

using namespace DashwickPresentationFixtures;
using DashwickFilms::pixelAt;

/** A Windows bitmap of `width` x `height` at `bits` (8 or 24) per pixel, every pixel `rgb`. */
Bytes bitmap(int width, int height, int bits, uint32 rgb) {
	// Rows are padded to a multiple of 4 bytes: 1024 pixels at 24 bits give 3072, at 8 bits 1024.
	const int rowBytes = ((width * bits / 8) + 3) & ~3;
	// An 8-bit bitmap carries a 256-entry palette of 4 bytes each.
	const int palette = bits == 8 ? 1024 : 0;
	Bytes out;
	VideoTest::putTag(out, "BM  ");
	// Keeps only the two signature bytes of the four-character tag.
	out.resize(2);
	// File size, a reserved word, then the pixel data offset past the 14-byte file header and
	// 40-byte info header.
	VideoTest::put32(out, (uint32)(54 + palette + rowBytes * height));
	VideoTest::put32(out, 0);
	VideoTest::put32(out, (uint32)(54 + palette));
	for (uint32 v : {40u, (uint32)width, (uint32)height})
		VideoTest::put32(out, v);
	VideoTest::put16(out, 1);
	VideoTest::put16(out, (uint32)bits);
	// Compression, image size, resolutions and colour counts, all zero.
	for (int i = 0; i < 6; i++)
		VideoTest::put32(out, 0);
	// Every palette entry is rgb, so the zero-filled index rows of an 8-bit image also mean rgb.
	for (int i = 0; i < palette / 4; i++)
		VideoTest::put32(out, rgb);
	for (int y = 0; y < height; y++) {
		Bytes row((size_t)rowBytes, 0);
		// Only 24-bit rows are filled, in blue, green, red byte order.
		for (int x = 0; x < width && bits == 24; x++) {
			row[x * 3] = (uint8_t)rgb;
			row[x * 3 + 1] = (uint8_t)(rgb >> 8);
			row[x * 3 + 2] = (uint8_t)(rgb >> 16);
		}
		out.insert(out.end(), row.begin(), row.end());
	}
	return out;
}

class DashwickEndingTest : public DashwickFilms::FilmFixture {
protected:
	void writeScene() {
		// A 40-slot archive holds the backdrop in chunk 0 and one-pixel blue patches in chunks 3
		// to 7, each at x equal to its chunk number. Chunks 9 to 15 hold the animations, and
		// chunks 16 and 17 green patches.
		VelmoraFixtures::ChunkArchiveBuilder scene(40);
		scene.chunk(0, picture(1024, 600, 0x8410));
		for (uint c = 3; c <= 7; c++)
			scene.chunk(c, DashwickFilms::patchRun((uint16)c, 0, {0x001F}));
		// Frame counts per animation slot; the zero leaves chunk 13 empty.
		const uint frames[] = {48, 700, 186, 31, 0, 307, 1052};
		for (uint slot = 0; slot < 7; slot++)
			if (frames[slot])
				scene.chunk(9 + slot, markedAnimation(frames[slot]));
		scene.chunk(16, DashwickFilms::patchRun(100, 100, {0x07E0}));
		scene.chunk(17, DashwickFilms::patchRun(200, 100, {0x07E0}));
		folder->write("RESOURCE.E01", scene.build());
		VelmoraFixtures::ChunkArchiveBuilder card(40);
		card.chunk(1, picture(1024, 600, 0xFFFF));
		folder->write("RESOURCE.X01", card.build());
		// Global picture 118, a red square, is what the skip icon shows.
		folder->write("RESOURCE.000", globalFile({{118, picture(48, 48, 0xF800)}}));
	}
	std::unique_ptr<DashwickEnding> make(bool slideshow, Common::Language language = Common::EN_ANY) {
		auto ending = std::make_unique<DashwickEnding>(nullptr, language);
		EXPECT_TRUE(ending->load(slideshow));
		return ending;
	}
	const uint32 now = 10000;
};

TEST_F(DashwickEndingTest, TheClosingSceneScreenshotsAndCard) {
	writeScene();
	// Only 01.bmp is a valid 1024 x 600 24-bit screenshot: 02 is 8-bit, 04 is one row short, and
	// 03 is never written.
	folder->write("01.bmp", bitmap(1024, 600, 24, 0x102030));
	folder->write("02.bmp", bitmap(1024, 600, 8, 0x102030));
	folder->write("04.bmp", bitmap(1024, 599, 24, 0x102030));
	for (Common::Language language : {Common::EN_ANY, Common::FR_FRA}) {
		SCOPED_TRACE(language);
		TestSupport::WarningCapture warnings;
		auto ending = make(false, language);
		ending->start(now);
		EXPECT_NE(ending->slotRunning(3), ending->slotRunning(6)) << "one of the two closing animations runs";
		// The card lasts 5500 ms in English and 20500 in French.
		const uint32 card = language == Common::FR_FRA ? 20500 : 5500;
		// State 0 runs until 12000 and state 1, the screenshots, until 18000. The card, state 2,
		// runs until 500 ms past its own duration, and then state 3 follows.
		const struct {
			uint32 t;
			uint8 state;
		} checks[] = {{11999, 0}, {12000, 1}, {17999, 1}, {18000, 2}, {18000 + card + 499, 2}, {18000 + card + 500, 3}};
		for (const auto &c : checks) {
			ending->update(now + c.t);
			EXPECT_EQ(ending->state(), c.state) << c.t;
		}
		EXPECT_EQ(warnings.count("promotional screenshot"), 2u) << "a missing picture is skipped silently";
		EXPECT_TRUE(warnings.has("Dashwick: invalid promotional screenshot 02.bmp"));
		EXPECT_TRUE(warnings.has("Dashwick: invalid promotional screenshot 04.bmp"));
	}
}

TEST_F(DashwickEndingTest, TheSceneAnimatesAndFades) {
	writeScene();
	auto ending = make(false);
	ending->start(now);
	const int first = ending->slotFrame(0);
	// 3840 ms, 80 ms for each of the 48 frames, brings slot 0 round its loop to the same frame.
	ending->update(now + 80 * 48);
	EXPECT_EQ(ending->slotFrame(0), first) << "the 48-frame loop";
	Graphics::ManagedSurface screen(1024, 768, DashwickFilms::filmFormat());
	ending->draw(screen);
	EXPECT_EQ(pixelAt(screen.rawSurface(), 500, 300), 0x8410);
	// Room row 0 lands on screen row 84, so chunk 5's patch at (5, 0) shows at (5, 84).
	EXPECT_EQ(pixelAt(screen.rawSurface(), 5, 84), 0x001F) << "the backdrop's patches";
	EXPECT_EQ(pixelAt(screen.rawSurface(), 980, 724), 0xF800) << "the skip icon";
	ending->update(now + 11000);
	ending->draw(screen);
	// At 11000 ms each channel of 0x8410, (16, 32, 16), is halved to (8, 16, 8).
	EXPECT_EQ(pixelAt(screen.rawSurface(), 500, 300), 8 << 11 | 16 << 5 | 8) << "half way to black";
}

TEST_F(DashwickEndingTest, TheFinalCardBlinksItsBand) {
	writeScene();
	Graphics::ManagedSurface screen(1024, 768, DashwickFilms::filmFormat());
	const struct {
		Common::Language language;
		int x, y;
	} cases[] = {{Common::DE_DEU, 400, 420}, {Common::FR_FRA, 400, 280}};
	for (const auto &c : cases) {
		auto ending = make(false, c.language);
		ending->start(now);
		ending->update(now + 12000);
		ASSERT_EQ(ending->state(), DashwickEnding::kFinalCard) << "no screenshots";
		const struct {
			uint32 t;
			bool band;
		} moments[] = {{600, false}, {1000, true}, {1499, true}, {1500, false}, {2000, true}};
		for (const auto &m : moments) {
			ending->update(now + 12000 + m.t);
			ending->draw(screen);
			EXPECT_EQ(pixelAt(screen.rawSurface(), c.x, c.y), m.band ? 0 : 0xFFFF) << m.t;
			EXPECT_EQ(pixelAt(screen.rawSurface(), 100, 300), 0xFFFF);
		}
	}
}

TEST_F(DashwickEndingTest, TheSlideshow) {
	// With no bitmaps written, the slideshow is finished as soon as it starts.
	auto empty = make(true);
	empty->start(now);
	EXPECT_TRUE(empty->finished()) << "no pictures at all";

	folder->write("a.bmp", bitmap(1024, 600, 24, 0x0000FF));
	folder->write("b.bmp", bitmap(1024, 600, 8, 0x0000FF));
	folder->write("c.bmp", bitmap(1024, 600, 24, 0xFF0000));
	TestSupport::WarningCapture warnings;
	auto ending = make(true);
	ending->start(now);
	Graphics::ManagedSurface screen(1024, 768, DashwickFilms::filmFormat());
	const struct {
		uint32 t;
		uint8 state;
		uint16 pixel;
	} checks[] = {{0, 1, 0x001F}, {2999, 1, 0x001F}, {3000, 1, 0xF800}, {6000, 3, 0}};
	for (const auto &c : checks) {
		ending->update(now + c.t);
		ending->draw(screen);
		EXPECT_EQ(ending->state(), c.state) << c.t;
		EXPECT_EQ(pixelAt(screen.rawSurface(), 500, 300), c.pixel) << c.t;
		EXPECT_EQ(pixelAt(screen.rawSurface(), 980, 724), 0) << "no icon in the slideshow";
	}
	EXPECT_TRUE(warnings.has("Dashwick: invalid promotional screenshot 02.bmp"));
}

TEST_F(DashwickEndingTest, AClickEndsIt) {
	writeScene();
	auto ending = make(false);
	ending->start(now);
	Common::Event click(Common::EVENT_LBUTTONDOWN);
	// handlePresentationEvent only queues the click; processPresentationInput acts on it.
	ending->handlePresentationEvent(click);
	ending->processPresentationInput(now + 16);
	EXPECT_TRUE(ending->finished());
	// Without the card archive, loading in scene mode fails.
	folder->remove("RESOURCE.X01");
	DashwickEnding broken(nullptr, Common::EN_ANY);
	EXPECT_FALSE(broken.load(false));
}

} // namespace
} // namespace Velmora
