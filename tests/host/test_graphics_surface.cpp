/*
 * Checks Graphics::Surface allocation, clipped fills, frames and lines, rectangle copies,
 * sub-areas and conversion. Most cases draw on small 8-bit surfaces and compare picture() against
 * one string per row, top row first, where a digit is a pixel's value and '.' is zero. Tests that
 * draw or copy through a GuardedSurface also assert guardsIntact() afterwards. Surfaces made
 * directly with create() are released with free() at the end of their test.
 */
#include <gtest/gtest.h>

#include "graphics/surface.h"
#include "graphics_test_support.h"

#include <functional>
#include <memory>

namespace {

using Common::Rect;
using Graphics::PixelFormat;
using Graphics::Surface;
using GraphicsTest::GuardedSurface;
using GraphicsTest::paint;
using GraphicsTest::picture;
using Rows = std::vector<std::string>;

const PixelFormat kCLUT8 = PixelFormat::createFormatCLUT8();
const PixelFormat kRGB565 = PixelFormat::createFormatRGB565();
const PixelFormat kXRGB8888 = PixelFormat::createFormatXRGB8888();

// create() must give rows with no padding and all-zero pixels. For the 7 x 3 RGB565 case the pitch
// is 7 * 2 = 14 and 42 bytes are checked; the 13500 x 1 and 255 x 257 cases try a very wide row
// and odd sizes.
TEST(GraphicsSurface, CreateGivesTightZeroFilledPixels) {
	const struct {
		uint16 w, h;
		PixelFormat format;
	} cases[] = {{13500, 1, kCLUT8}, {255, 257, kCLUT8}, {7, 3, kRGB565}, {5, 2, kXRGB8888}};
	for (const auto &c : cases) {
		Surface s;
		s.create(c.w, c.h, c.format);
		EXPECT_EQ(s.pitch, c.w * c.format.bytesPerPixel);
		const byte *p = static_cast<const byte *>(s.getPixels());
		EXPECT_TRUE(std::all_of(p, p + (size_t)s.pitch * s.h, [](byte b) { return b == 0; }));
		s.free();
		EXPECT_TRUE(s.empty());
	}
}

// --- Fills and lines, each drawn with value 1 on a guarded 6 x 4 surface ---

struct DrawCase {
	// Also names the instantiated test, so a failure reports the case rather than an index.
	const char *name;
	std::function<void(Surface &)> draw;
	Rows expected;
};

class SurfaceDrawing : public ::testing::TestWithParam<DrawCase> {};

// The line cases fix these conventions: hLine, vLine and drawLine include both ends, given in
// either order, so hLine(4, 1, 1, 1) fills columns 1 to 4; a zero-length line is one pixel;
// endpoints a million pixels away are clipped to the row they cross. A thick pen extends right and
// down from each point, so a 2 x 2 pen from (0, 0) to (3, 0) covers columns 0 to 4 of rows 0 and
// 1.
TEST_P(SurfaceDrawing, DrawsExactlyTheClippedPixels) {
	GuardedSurface g(6, 4, kCLUT8);
	GetParam().draw(g.surface);
	EXPECT_EQ(picture(g.surface), GetParam().expected);
	EXPECT_TRUE(g.guardsIntact());
}

// Rectangles are half-open and clipped: Rect(1, 1, 4, 3) fills columns 1 to 3 of rows 1 and 2, and
// the zero-width Rect(2, 2, 2, 4) fills nothing. In ThickLinePenBeforeEdge the 3 x 3 pen at (-2,
// 3) spans columns -2 to 0 and rows 3 to 5, so only (0, 3) remains.
const DrawCase kDrawCases[] = {
	{"FillInside", [](Surface &s) { s.fillRect(Rect(1, 1, 4, 3), 1); }, {"......", ".111..", ".111..", "......"}},
	{"FillPartlyOutside", [](Surface &s) { s.fillRect(Rect(-3, -2, 2, 2), 1); },
	 {"11....", "11....", "......", "......"}},
	{"FillPastRightAndBottom", [](Surface &s) { s.fillRect(Rect(4, 2, 40, 40), 1); },
	 {"......", "......", "....11", "....11"}},
	{"FillWhollyOutside", [](Surface &s) { s.fillRect(Rect(-9, -9, -1, -1), 1); },
	 {"......", "......", "......", "......"}},
	{"FillEmpty", [](Surface &s) { s.fillRect(Rect(2, 2, 2, 4), 1); }, {"......", "......", "......", "......"}},
	{"FrameInside", [](Surface &s) { s.frameRect(Rect(0, 0, 5, 4), 1); },
	 {"11111.", "1...1.", "1...1.", "11111."}},
	{"FrameCut", [](Surface &s) { s.frameRect(Rect(3, -1, 9, 3), 1); },
	 {"...1..", "...1..", "...111", "......"}},
	{"HLineReversed", [](Surface &s) { s.hLine(4, 1, 1, 1); }, {"......", ".1111.", "......", "......"}},
	{"HLineOffRow", [](Surface &s) { s.hLine(0, 4, 5, 1); }, {"......", "......", "......", "......"}},
	{"VLineClipped", [](Surface &s) { s.vLine(5, -10, 1, 1); }, {".....1", ".....1", "......", "......"}},
	{"LineDiagonal", [](Surface &s) { s.drawLine(0, 0, 3, 3, 1); }, {"1.....", ".1....", "..1...", "...1.."}},
	{"LineShallow", [](Surface &s) { s.drawLine(0, 0, 5, 2, 1); }, {"11....", "..11..", "....11", "......"}},
	{"LineSteepUpwards", [](Surface &s) { s.drawLine(2, 3, 3, 0, 1); },
	 {"...1..", "...1..", "..1...", "..1..."}},
	{"LineSinglePoint", [](Surface &s) { s.drawLine(5, 3, 5, 3, 1); }, {"......", "......", "......", ".....1"}},
	{"LineFromFarOutside", [](Surface &s) { s.drawLine(-1000000, 1, 1000000, 1, 1); },
	 {"......", "111111", "......", "......"}},
	{"LineMissing", [](Surface &s) { s.drawLine(-5, 0, -1, 3, 1); }, {"......", "......", "......", "......"}},
	{"ThickLine", [](Surface &s) { s.drawThickLine(0, 0, 3, 0, 2, 2, 1); },
	 {"11111.", "11111.", "......", "......"}},
	{"ThickLinePenBeforeEdge", [](Surface &s) { s.drawThickLine(-2, 3, -2, 3, 3, 3, 1); },
	 {"......", "......", "......", "1....."}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceDrawing, ::testing::ValuesIn(kDrawCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GraphicsSurface, ClippedLineMatchesTheSameLineOnALargerSurface) {
	// The clipped part of a line is the same pixels as the unclipped line
	// drawn on a surface big enough to hold it.
	const int lines[][4] = {{-7, -3, 12, 9}, {9, -4, -3, 8}, {2, 20, 4, -20}, {-30, 2, 40, 3}};
	for (const auto &l : lines) {
		GuardedSurface small(8, 6, kCLUT8);
		small.surface.drawLine(l[0], l[1], l[2], l[3], 1);
		Surface big;
		big.create(100, 100, kCLUT8);
		// Shifting by 50 puts every line wholly inside 100 x 100 (the widest, {-30, 2, 40, 3},
		// becomes (20, 52) to (90, 53)), so this copy is drawn unclipped and the window at (50,
		// 50) holds what the small surface should show.
		big.drawLine(l[0] + 50, l[1] + 50, l[2] + 50, l[3] + 50, 1);
		for (int y = 0; y < 6; y++)
			for (int x = 0; x < 8; x++)
				EXPECT_EQ(small.surface.getPixel(x, y), big.getPixel(x + 50, y + 50)) << x << "," << y;
		EXPECT_TRUE(small.guardsIntact());
		big.free();
	}
}

TEST(GraphicsSurface, FillsEveryPixelFormatWidth) {
	const PixelFormat formats[] = {kRGB565, PixelFormat(3, 8, 8, 8, 0, 16, 8, 0, 0), kXRGB8888};
	for (const PixelFormat &f : formats) {
		GuardedSurface g(4, 3, f);
		const uint32 color = f.RGBToColor(0x12, 0x34, 0x56);
		// Clips to columns 0 to 2 of rows 1 and 2 on this 4 x 3 surface, so each format's fill
		// must write 2, 3 or 4 bytes per pixel without touching the pixels around it.
		g.surface.fillRect(Rect(-1, 1, 3, 9), color);
		for (int y = 0; y < 3; y++)
			for (int x = 0; x < 4; x++)
				EXPECT_EQ(g.surface.getPixel(x, y), (y >= 1 && x < 3) ? color : 0u) << x << "," << y;
		EXPECT_TRUE(g.guardsIntact());
	}
}

// --- Copies ---

struct CopyCase {
	const char *name;
	int x, y;
	Rect srcRect;
	Rows expected;
};

class SurfaceCopy : public ::testing::TestWithParam<CopyCase> {};

const Rows kSource = {"123", "456", "789"};

TEST_P(SurfaceCopy, FromBufferAndFromSurfaceAgree) {
	const CopyCase &c = GetParam();
	GuardedSurface src(3, 3, kCLUT8);
	paint(src.surface, kSource);

	GuardedSurface fromSurface(5, 4, kCLUT8);
	fromSurface.surface.copyRectToSurface(src.surface, c.x, c.y, c.srcRect);
	EXPECT_EQ(picture(fromSurface.surface), c.expected);
	EXPECT_TRUE(fromSurface.guardsIntact());

	// The buffer form sees only memory inside the source rectangle, which
	// here lies within the source surface.
	Rect inside = c.srcRect;
	// clip(3, 3) changes nothing only when the rectangle already lies within the 3 x 3 source;
	// otherwise the buffer form would read memory outside the source pixels, so that form is
	// skipped.
	inside.clip(3, 3);
	if (inside == c.srcRect) {
		GuardedSurface fromBuffer(5, 4, kCLUT8);
		fromBuffer.surface.copyRectToSurface(src.surface.getBasePtr(inside.left, inside.top), src.surface.pitch,
		                                     c.x, c.y, inside.width(), inside.height());
		EXPECT_EQ(picture(fromBuffer.surface), c.expected);
		EXPECT_TRUE(fromBuffer.guardsIntact());
	}
}

// A clipped source shifts the destination too: Rect(-1, 2, 2, 6) keeps columns 0 and 1 of row 2,
// and because its left edge moved by one they land at x = 1, giving .78.
const CopyCase kCopyCases[] = {
	{"Whole", 1, 1, Rect(0, 0, 3, 3), {".....", ".123.", ".456.", ".789."}},
	{"NegativePosition", -1, -2, Rect(0, 0, 3, 3), {"89...", ".....", ".....", "....."}},
	{"PastTheRight", 3, 0, Rect(0, 0, 3, 3), {"...12", "...45", "...78", "....."}},
	{"WhollyOutside", 5, 0, Rect(0, 0, 3, 3), {".....", ".....", ".....", "....."}},
	{"SubRect", 0, 0, Rect(1, 1, 3, 2), {"56...", ".....", ".....", "....."}},
	{"SourceRectPartlyOutside", 0, 0, Rect(-1, 2, 2, 6), {".78..", ".....", ".....", "....."}},
	{"SourceRectWhollyOutside", 0, 0, Rect(3, 3, 6, 6), {".....", ".....", ".....", "....."}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceCopy, ::testing::ValuesIn(kCopyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GraphicsSurface, CopyWithinOneSurfaceReadsTheOldPixels) {
	Surface s;
	s.create(4, 1, kCLUT8);
	paint(s, {"1234"});
	// The source and destination ranges overlap; reading the pixels as they were before the copy
	// gives 1123, not a run of 1s.
	s.copyRectToSurface(s, 1, 0, Rect(0, 0, 3, 1));
	EXPECT_EQ(picture(s), Rows{"1123"});
	s.free();
}

TEST(GraphicsSurface, CopyConvertsFormats) {
	Surface src;
	src.create(2, 1, kRGB565);
	src.setPixel(0, 0, kRGB565.RGBToColor(255, 0, 0));
	src.setPixel(1, 0, kRGB565.RGBToColor(0, 0, 255));
	GuardedSurface dst(2, 1, kXRGB8888);
	dst.surface.copyRectToSurface(src, 0, 0, src.getBounds());
	EXPECT_EQ(dst.surface.getPixel(0, 0), 0xFF0000u);
	EXPECT_EQ(dst.surface.getPixel(1, 0), 0x0000FFu);
	src.free();
}

TEST(GraphicsSurface, SubAreaSharesPixelsAndIsClipped) {
	Surface s;
	s.create(5, 4, kCLUT8);
	Surface sub = s.getSubArea(Rect(3, 2, 9, 9));
	EXPECT_EQ(sub.w, 2);
	EXPECT_EQ(sub.h, 2);
	EXPECT_EQ(sub.pitch, s.pitch);
	// The oversized fill is clipped to the 2 x 2 view and lands in s, whose pixels and pitch the
	// view shares.
	sub.fillRect(Rect(0, 0, 10, 10), 7);
	EXPECT_EQ(picture(s), (Rows{".....", ".....", "...77", "...77"}));
	EXPECT_TRUE(s.getSubArea(Rect(6, 6, 8, 8)).empty());
	s.free();
}

TEST(GraphicsSurface, ConvertToAndCopyFromAreDeep) {
	Surface s;
	s.create(2, 2, kCLUT8);
	paint(s, {"12", "21"});
	byte palette[256 * 3] = {};
	palette[3] = 0xFF;     // 1: red
	palette[6 + 2] = 0x80; // 2: dark blue
	// The new surface is freed by SurfaceDeleter when rgb leaves scope; its pitch is 2 pixels * 4
	// bytes = 8.
	std::unique_ptr<Surface, Graphics::SurfaceDeleter> rgb(s.convertTo(kXRGB8888, palette));
	EXPECT_EQ(rgb->pitch, 8);
	EXPECT_EQ(rgb->getPixel(0, 0), 0xFF0000u);
	EXPECT_EQ(rgb->getPixel(1, 0), 0x000080u);
	EXPECT_EQ(rgb->getPixel(0, 1), 0x000080u);

	Surface copy;
	copy.copyFrom(s);
	copy.setPixel(0, 0, 9);
	EXPECT_EQ(s.getPixel(0, 0), 1u);
	copy.free();
	s.free();
}

} // namespace
