/*
 * Tests Screen, a ManagedSurface that collects dirty rectangles as it is drawn on, and on update
 * copies only those regions to the backend and presents one frame. HeadlessSystem exposes the
 * presented frame and a frame count for checking. Further tests cover DirtyRectList::merge and
 * createThumbnail on colour screens. Each test installs a fresh HeadlessSystem as g_system and
 * calls initGraphics before building a Screen, since a default Screen takes the current mode's
 * size and format.
 */
#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "graphics/initgraphics.h"
#include "graphics/screen.h"
#include "graphics/thumbnail.h"
#include "graphics_test_support.h"
#include "support/tempdir.h"

#include <memory>

namespace {

using Common::Rect;
using Graphics::DirtyRectList;
using Graphics::PixelFormat;
using Graphics::Screen;
using GraphicsTest::picture;
using Rows = std::vector<std::string>;

class GraphicsScreen : public ::testing::Test {
protected:
	void SetUp() override {
		_system = new HeadlessSystem(_dir.str());
		g_system = _system;
	}
	void TearDown() override {
		delete _system;
		g_system = nullptr;
	}

	const Graphics::Surface &presented() const { return _system->getPresentedFrame(); }

	TestSupport::TempDir _dir;
	HeadlessSystem *_system = nullptr;
};

TEST_F(GraphicsScreen, DefaultScreenTakesTheModeSizeAndFormat) {
	const PixelFormat argb = PixelFormat::createFormatARGB8888();
	initGraphics(640, 480, &argb);
	Screen screen;
	EXPECT_EQ(screen.w, 640);
	EXPECT_EQ(screen.h, 480);
	EXPECT_EQ(screen.format, argb);
	EXPECT_EQ(screen.pitch, 640 * 4);
}

TEST_F(GraphicsScreen, UpdateCopiesOnlyDirtyRectanglesThenPresents) {
	initGraphics(6, 3);
	Screen screen(6, 3);
	// Written behind the screen's back: not dirty, so never copied.
	screen.rawSurface().setPixel(0, 0, 7);
	screen.fillRect(Rect(3, 1, 5, 3), 2);
	EXPECT_TRUE(screen.isDirty());
	const uint32 frames = _system->getFrameCount();
	// update must present exactly one frame and empty the dirty list.
	screen.update();
	EXPECT_EQ(_system->getFrameCount(), frames + 1);
	EXPECT_FALSE(screen.isDirty());
	EXPECT_EQ(picture(presented()), (Rows{"......", "...22.", "...22."}));

	screen.makeAllDirty();
	screen.update();
	EXPECT_EQ(picture(presented()), (Rows{"7.....", "...22.", "...22."}));
}

TEST_F(GraphicsScreen, ViewsOfTheScreenMarkItDirty) {
	initGraphics(8, 4);
	Screen screen;
	// The panel is a view at (4, 2), so its fill of (0, 0, 2, 1) marks the screen rectangle (4, 2,
	// 6, 3).
	Graphics::ManagedSurface panel(screen, Rect(4, 2, 8, 4));
	panel.fillRect(Rect(0, 0, 2, 1), 5);
	ASSERT_EQ(screen.getDirtyRects().size(), 1u);
	EXPECT_EQ(screen.getDirtyRects()[0], Rect(4, 2, 6, 3));
	screen.update();
	EXPECT_EQ(picture(presented()), (Rows{"........", "........", "....55..", "........"}));
}

TEST_F(GraphicsScreen, AScreenInAnotherFormatIsConvertedOnTheWay) {
	const PixelFormat rgb565 = PixelFormat::createFormatRGB565();
	initGraphics(2, 1, &rgb565);
	// A CLUT8 screen on an RGB565 mode is converted through the screen's palette on update: index
	// 4 (blue) becomes 0x001F and the unset index 0 becomes 0.
	Screen screen(2, 1);
	const byte blue[3] = {0, 0, 0xFF};
	screen.setPalette(blue, 4, 1);
	screen.setPixel(1, 0, 4);
	screen.update();
	EXPECT_EQ(presented().getPixel(0, 0), 0u);
	EXPECT_EQ(presented().getPixel(1, 0), 0x001Fu);
}

TEST_F(GraphicsScreen, PixelByPixelDrawingKeepsTheListShort) {
	initGraphics(320, 200);
	Screen screen;
	// Thousands of scattered single-pixel writes must still leave at most 128 dirty rectangles,
	// and every presented pixel must match the screen.
	for (int y = 0; y < 200; y += 3)
		for (int x = (y * 7) % 5; x < 320; x += 5)
			screen.setPixel(x, y, 1 + (x + y) % 200);
	EXPECT_LE(screen.getDirtyRects().size(), 128u);
	screen.update();
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++)
			ASSERT_EQ(presented().getPixel(x, y), screen.getPixel(x, y)) << x << "," << y;
}

struct MergeCase {
	const char *name;
	std::vector<Rect> in;
	std::vector<Rect> out;
};

class DirtyRectMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(DirtyRectMerge, FoldsOverlappingAndTouchingRectangles) {
	DirtyRectList list;
	for (const Rect &r : GetParam().in)
		list.push_back(r);
	// merge gives no order, so the result is sorted by top and then left before comparing.
	list.merge();
	std::vector<Rect> got(list.begin(), list.end());
	std::sort(got.begin(), got.end(), [](const Rect &a, const Rect &b) {
		return a.top != b.top ? a.top < b.top : a.left < b.left;
	});
	EXPECT_EQ(got, GetParam().out);
}

// Rectangles that overlap or share an edge or a corner are folded into one, a one-pixel gap keeps
// them apart, and a chain joins through its middle rectangle.
const MergeCase kMergeCases[] = {
	{"Separate", {Rect(0, 0, 2, 2), Rect(5, 5, 6, 6)}, {Rect(0, 0, 2, 2), Rect(5, 5, 6, 6)}},
	{"Overlapping", {Rect(0, 0, 4, 4), Rect(2, 2, 6, 5)}, {Rect(0, 0, 6, 5)}},
	{"SharingAnEdge", {Rect(0, 0, 2, 2), Rect(2, 0, 4, 1)}, {Rect(0, 0, 4, 2)}},
	{"SharingACorner", {Rect(0, 0, 2, 2), Rect(2, 2, 3, 3)}, {Rect(0, 0, 3, 3)}},
	{"OneGapApart", {Rect(0, 0, 2, 2), Rect(3, 0, 4, 2)}, {Rect(0, 0, 2, 2), Rect(3, 0, 4, 2)}},
	{"Chain", {Rect(10, 0, 12, 2), Rect(0, 0, 2, 2), Rect(2, 0, 10, 1)}, {Rect(0, 0, 12, 2)}},
	// The second and third grow into the first, which no longer looks at them.
	{"GrowthReachesAnEarlierOne", {Rect(0, 10, 2, 12), Rect(0, 0, 3, 1), Rect(3, 0, 5, 10)}, {Rect(0, 0, 5, 12)}},
	{"EmptyDropped", {Rect(3, 3, 3, 3), Rect(0, 0, 1, 1)}, {Rect(0, 0, 1, 1)}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DirtyRectMerge, ::testing::ValuesIn(kMergeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GraphicsScreen, ThumbnailsOfColourScreens) {
	const struct {
		PixelFormat format;
		int w, h, thumbH;
	} cases[] = {
		{PixelFormat::createFormatRGB565(), 320, 200, 100},
		{PixelFormat::createFormatXRGB8888(), 640, 480, 120},
		{PixelFormat::createFormatARGB8888(), 640, 480, 120},
	};
	for (const auto &c : cases) {
		// Each case switches the mode. The thumbnail is 160 wide and keeps the aspect ratio, so
		// 200 * 160 / 320 = 100 and 480 * 160 / 640 = 120.
		initGraphics(c.w, c.h, &c.format);
		Screen screen;
		screen.clear(c.format.RGBToColor(0, 0, 0xFF));
		screen.fillRect(Rect(0, 0, c.w / 2, c.h), c.format.RGBToColor(0xFF, 0, 0));
		screen.update();
		Graphics::Surface thumb;
		ASSERT_TRUE(Graphics::createThumbnail(thumb));
		EXPECT_EQ(thumb.w, 160);
		EXPECT_EQ(thumb.h, c.thumbH);
		// The thumbnail comes out as RGB565 whatever the screen format. x = 10 lies in the red
		// left half and x = 150 in the blue right half.
		EXPECT_EQ(thumb.getPixel(10, 10), 0xF800u);
		EXPECT_EQ(thumb.getPixel(150, 10), 0x001Fu);
		// The caller owns the thumbnail's pixels and frees them before the next case reuses
		// `thumb`.
		thumb.free();
	}
}

} // namespace
