// Discs and pictures, movie frames and captions drawn over the screens, and
// the still pictures with their timers.

#include "wendle_fixtures.h"

#include "common/stream.h"
#include "graphics/builtin_font.h"
#include "support/tempdir.h"
#include "support/warning_capture.h"
#include "test_translation_fixtures.h"

#include <algorithm>

using namespace WendleTest;
using Olm::OlmEngine;

namespace {

class WendleMedia : public EngineFixture {
protected:
	OlmEngine &start() {
		writeGame({assign(0x00, 6)});
		return startEngine();
	}
	std::string found(OlmEngine &vm, int disc, const char *name, bool allDiscs) {
		Common::String foundName;
		std::unique_ptr<Common::SeekableReadStream> stream(vm.createDiscImageReadStream(disc, name, foundName, allDiscs));
		return stream ? foundName.c_str() : std::string("-");
	}
};

TEST_F(WendleMedia, PictureNamesTryTheirVariantsAcrossTheDiscs) {
	write("olm2/x.txt", "x");
	write("olm3/pict/select/sel001.pic", "p");
	write("olm2/bmp/select/256/sel001.bmp", "b");
	write("olm4/bmp/foo.bmp", "f");
	OlmEngine &vm = start();
	// An earlier variant on another disc wins over a later one on the given disc.
	EXPECT_EQ(found(vm, 2, "bmp/select/16m/sel001.bmp", false), "pict/select/sel001.pic");
	EXPECT_EQ(found(vm, 2, "bmp/foo.bmp", false), "-");
	EXPECT_EQ(found(vm, 2, "bmp/foo.bmp", true), "bmp/foo.bmp");
	EXPECT_EQ(found(vm, 6, "bmp/foo.bmp", true), "-");
	EXPECT_FALSE(vm.switchActiveMediaDisc(0));
	EXPECT_FALSE(vm.switchActiveMediaDisc(5)); // no files there
	EXPECT_TRUE(vm.switchActiveMediaDisc(2));
}

struct PictureLookup {
	int disc;
	const char *name;
	bool allDiscs;
	const char *result; ///< "found name@disc", or "-" and the last name tried
};

// Each file holds the number of the disc it stands on.
const PictureLookup kPictureLookups[] = {
	// Names not of the bitmap form: the given disc, the others only when asked.
	{1, "pict/16m/x.pic", false, "-pict/16m/x.pic"},
	{1, "pict/16m/x.pic", true, "pict/16m/x.pic@2"},
	{2, "pict/16m/x.pic", false, "pict/16m/x.pic@2"},
	{1, "bmp/16m/y.png", false, "-bmp/16m/y.png"},
	{5, "bmp/16m/y.png", true, "bmp/16m/y.png@3"},
	// High-colour bitmaps: every disc, each variant in turn.
	{4, "bmp/select/16m/sel001.bmp", false, "pict/select/sel001.pic@3"},
	{4, "BMP/SELECT/16M/SEL001.BMP", false, "pict/select/sel001.pic@3"},
	{5, "bmp/select/16m/sel002.bmp", false, "bmp/select/256/sel002.bmp@1"},
	{1, "bmp/select/16m/sel003.bmp", false, "-bmp/select/256/sel003.bmp"},
	// Other bitmaps: the picture variant too, on the given disc unless asked.
	{2, "bmp/foo.bmp", false, "-pict/foo.pic"},
	{2, "bmp/foo.bmp", true, "bmp/foo.bmp@4"},
	{4, "bmp/foo.bmp", false, "bmp/foo.bmp@4"},
	{5, "bmp/bar.bmp", false, "pict/bar.pic@5"},
	{1, "bmp/bar.bmp", false, "-pict/bar.pic"},
	{1, "bmp/bar.bmp", true, "pict/bar.pic@5"},
	// No such disc.
	{0, "bmp/foo.bmp", true, "-bmp/foo.bmp"},
	{6, "pict/16m/x.pic", true, "-pict/16m/x.pic"},
};

TEST_F(WendleMedia, PictureLookupFollowsTheNameFormDiscAndSearchFlag) {
	write("olm1/x.txt", "1");
	write("olm2/pict/16m/x.pic", "2");
	write("olm3/bmp/16m/y.png", "3");
	write("olm3/pict/select/sel001.pic", "3");
	write("olm4/bmp/select/256/sel001.bmp", "4");
	write("olm1/bmp/select/256/sel002.bmp", "1");
	write("olm4/bmp/foo.bmp", "4");
	write("olm5/pict/bar.pic", "5");
	OlmEngine &vm = start();
	for (const PictureLookup &c : kPictureLookups) {
		SCOPED_TRACE(testing::Message() << c.name << " on disc " << c.disc << (c.allDiscs ? ", all discs" : ""));
		Common::String foundName;
		std::unique_ptr<Common::SeekableReadStream> stream(
		    vm.createDiscImageReadStream(c.disc, c.name, foundName, c.allDiscs));
		std::string result = stream ? std::string(foundName.c_str()) + "@" + (char)stream->readByte()
		                            : "-" + std::string(foundName.c_str());
		EXPECT_EQ(result, c.result);
	}
}

TEST_F(WendleMedia, TheScriptsDiscIsCheckedBeforeEverySequence) {
	OlmEngine &vm = start();
	TestSupport::WarningCapture warnings;
	vm.state(Olm::kStateRequiredDiscIndex) = 5;
	vm.processGameStateDispatcher(true);
	EXPECT_TRUE(vm.script().halted());
	EXPECT_TRUE(warnings.has(
	    "OlmEngine::checkCurrentMediaPathReady(): Invalid required media index 6 from script state 5"));
	vm.state(Olm::kStateRequiredDiscIndex) = 1;
	vm.processGameStateDispatcher(true);
	EXPECT_TRUE(warnings.has("OlmEngine::checkCurrentMediaPathReady(): Missing installed media directory olm2"));
	write("olm2/movie/mov0001.avi", "m");
	vm.initializeSearchPaths();
	vm.state(Olm::kStateMovieHistoryCount) = 3;
	vm.state(Olm::kStatePendingMovie) = 1;
	vm.processGameStateDispatcher(true);
	EXPECT_EQ(vm.activeDisc(), 2);
	EXPECT_EQ(vm.state(Olm::kStateMovieHistoryCount), 1u); // cleared by the change, then the new movie
}

TEST_F(WendleMedia, FramesLargerThanTheScreenAreClipped) {
	OlmEngine &vm = start();
	movies.width = 700;
	movies.height = 500;
	movies.color = 0x0000FF;
	vm._screenMode = Olm::kScreenMainScene;
	vm.state(Olm::kStatePendingMovie) = 6;
	ASSERT_TRUE(vm.processPendingMovieRequest());
	vm.presentMovieFrame();
	EXPECT_EQ(pixel(639, 479), 0x0000FFu);
	EXPECT_EQ(pixel(15, 47), 0x102030u); // the logo left of and above the frame
}

TEST_F(WendleMedia, CaptionsAreDrawnWhenDueAndTheirBackingPutBack) {
	writeGame({assign(0x00, 6)}, buildAllBin({{"MES0007.TXT", "1\r\nLine one\r\nLine two\r\n3\r\n\r\n\r\n"}}));
	write("olm1/movie/mov0007.avi", "m");
	OlmEngine &vm = startEngine();
	vm._captionFont = std::make_unique<Graphics::BitmapFont>(Graphics::kBuiltinFont10x20);
	vm.drawMainSceneScreen(false);
	vm.state(Olm::kStatePendingMovie) = 7;
	ASSERT_TRUE(vm.processPendingMovieRequest());
	vm.presentMovieFrame(); // frame 0: not yet due
	EXPECT_TRUE(vm._captionBackingRect.isEmpty());
	vm.presentMovieFrame(); // frame 1: the caption
	// Two lines of 20 pixels grow the area downwards past its 40 rows.
	EXPECT_EQ(vm._captionBackingRect, Common::Rect(48, 260, 384, 302));
	EXPECT_EQ(vm._nextCaptionTime, 3u);
	vm.presentMovieFrame();
	vm.presentMovieFrame(); // frame 3: the empty entry removes the caption
	EXPECT_TRUE(vm._captionBackingRect.isEmpty());
	EXPECT_EQ(pixel(200, 300), 0x404040u);
	EXPECT_EQ(vm._nextCaptionTime, Olm::kNoCaptionFrame);
}

TEST_F(WendleMedia, ABitmapCaptionPairsALeadByteWithAnyFollowingByte) {
	const std::string font = OlmTranslationFixtures::systemFontBytes();
	if (font.empty())
		GTEST_SKIP() << "no system font";
	TestSupport::TempDir fonts;
	fonts.write("VL-Gothic-Regular.ttf", font);
	// A lead byte, a zero byte and "A": one double-width character, then the letter.
	writeGame({assign(0x00, 6)}, buildAllBin({{"MES0007.TXT", std::string("0\r\n\x82\0A\r\n\r\n", 10)}}));
	write("olm1/movie/mov0007.avi", "m");
	SearchMan.addDirectory("olm-sjis-font", Common::FSNode(Common::Path(fonts.str())), 50, 1);
	OlmEngine &vm = startEngine();
	ASSERT_TRUE(vm._sjisFont);
	vm._captionFont.reset();
	vm._screenMode = Olm::kScreenMapReplay;
	movies.width = 16;
	movies.height = 16;
	movies.color = 0x0000FF;
	vm.state(Olm::kStatePendingMovie) = 7;
	ASSERT_TRUE(vm.processPendingMovieRequest());
	vm.presentMovieFrame();
	// 24 pixels centred in 152..488 start at 308; the letter follows the 16-pixel pair.
	int left = 640;
	for (int y = 268; y < 308; y++)
		for (int x = 152; x < 488; x++)
			if ((pixel(x, y) >> 16) >= 0x80)
				left = std::min(left, x);
	EXPECT_GE(left, 324);
	EXPECT_LT(left, 332);
}

TEST_F(WendleMedia, ACaptionBackingOnTheMapIsClippedToTheBitmap) {
	OlmEngine &vm = start();
	write("program/16mmap.bmp", solidBitmap(300, 600, 0x205020)); // far too small for the backdrop
	vm._screenMode = Olm::kScreenMapReplay;
	vm.restoreCaptionBackingRect(Common::Rect(152, 268, 488, 308));
	EXPECT_EQ(pixel(160, 270), 0x102030u); // nothing copied from outside the bitmap
	write("program/16mmap.bmp", solidBitmap(640, 814, 0x205020));
	vm._uiBitmapName.clear();
	vm.restoreCaptionBackingRect(Common::Rect(100, 268, 488, 308));
	EXPECT_EQ(pixel(160, 270), 0x205020u);
	EXPECT_EQ(pixel(110, 270), 0x102030u); // left of the backdrop
}

TEST_F(WendleMedia, StillsStayTheirTimeAndEndingsUnlockTheCinema) {
	OlmEngine &vm = start();
	write("olm1/bmp/still/16m/pgood.bmp", solidBitmap(640, 480, 0x777777));
	vm.state(Olm::kStatePendingStill) = 57;
	vm.state(Olm::kStateBlackScreenMode) = 1;
	ASSERT_TRUE(vm.showPendingStillImageScreen());
	EXPECT_EQ(vm._screenMode, Olm::kScreenStill);
	EXPECT_EQ(pixel(0, 0), 0x777777u);
	EXPECT_TRUE(ConfMan.getBool("olm_completed"));
	const uint32 start = g_system->getMillis();
	ASSERT_TRUE(runUntil([&] { return vm._screenMode != Olm::kScreenStill; }, 5000));
	EXPECT_GE(g_system->getMillis() - start, 601u * 50u);

	TestSupport::WarningCapture warnings;
	vm.state(Olm::kStatePendingStill) = 60;
	EXPECT_FALSE(vm.showPendingStillImageScreen());
	EXPECT_TRUE(warnings.has("OlmEngine::showPendingStillImageScreen(): Unsupported still id 60"));
	EXPECT_EQ(vm.state(Olm::kStatePendingStill), 0u);
	vm.state(Olm::kStatePendingStill) = 52; // missing: stays pending
	EXPECT_FALSE(vm.showPendingStillImageScreen());
	EXPECT_EQ(vm.state(Olm::kStatePendingStill), 52u);
}

TEST_F(WendleMedia, ALineRevealDrawsEveryRowOnce) {
	OlmEngine &vm = start();
	Graphics::Surface picture;
	picture.create(640, 100, vm._screen->format);
	for (int y = 0; y < 100; y++)
		for (int x = 0; x < 640; x++)
			*(uint32 *)picture.getBasePtr(x, y) = vm._screen->format.RGBToColor(0, 0, (uint8)y);
	vm.blitScreenWithLineReveal(picture, true);
	for (int y = 0; y < 100; y++)
		ASSERT_EQ(pixel(5, y), (uint32)y) << y;
	EXPECT_EQ(pixel(5, 100), 0x102030u);
	picture.free();
}

} // namespace
