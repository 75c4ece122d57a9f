/*
 * Exercises ManagedSurface: the dirty rectangle that each drawing member reports, pixel ownership
 * (owned, borrowed, taken over), copy and move, views that share their parent's pixels, clipped,
 * scaled and keyed blits, and palette conversion from CLUT8. RecordingSurface overrides the two
 * dirty-rect hooks to capture what drawing reports, and views forward their reports to it. The
 * support helpers paint and picture turn surfaces to and from rows of characters. Most checks use
 * the small 3 x 2 source from smallSource.
 */
#include <gtest/gtest.h>

#include "graphics/managed_surface.h"
#include "graphics_test_support.h"

#include <functional>

namespace {

using Common::Point;
using Common::Rect;
using Graphics::ManagedSurface;
using Graphics::PixelFormat;
using Graphics::Surface;
using GraphicsTest::paint;
using GraphicsTest::picture;
using Rows = std::vector<std::string>;

const PixelFormat kCLUT8 = PixelFormat::createFormatCLUT8();
const PixelFormat kRGB565 = PixelFormat::createFormatRGB565();

/** Records what drawing reports, the way an engine's canvas subclass would. */
class RecordingSurface : public ManagedSurface {
public:
	using ManagedSurface::ManagedSurface;
	// Both hooks are virtual, and each drawing member calls addDirtyRect with its rectangle
	// already clipped to the surface.
	void addDirtyRect(const Rect &r) override { dirty.push_back(r); }
	void clearDirtyRects() override { dirty.clear(); }
	std::vector<Rect> dirty;
};

/** A 3 x 2 CLUT8 source: "123" / "456". */
ManagedSurface smallSource() {
	// No format means CLUT8, as checked further down, so each digit becomes one byte.
	ManagedSurface src(3, 2);
	paint(src.rawSurface(), {"123", "456"});
	return src;
}

// `name` becomes the test suffix. `reported` is the exact sequence expected, and it is empty when
// nothing on the surface changes.
struct DirtyCase {
	const char *name;
	std::function<void(ManagedSurface &)> draw;
	std::vector<Rect> reported;
};

class ManagedDirtyRects : public ::testing::TestWithParam<DirtyCase> {};

TEST_P(ManagedDirtyRects, EachDrawingMemberReportsItsClippedRectangle) {
	// Each case draws on a 6 x 4 surface, so every expected rectangle lies within (0, 0, 6, 4).
	RecordingSurface s(6, 4);
	GetParam().draw(s);
	EXPECT_EQ(s.dirty, GetParam().reported);
}

// A 3 x 3 CLUT8 block with a pitch of 3.
const byte kBuffer[3 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

// Worked clips: FillRect (-2, -2, 3, 2) becomes (0, 0, 3, 2). HLine from x 2 to -5 covers columns
// 0..2, reported as right 3. CopyRectFromBuffer at (4, -1) spans 4..7 by -1..2 and is clipped to
// (4, 0, 6, 2). The scaled blit to (2, 1, 8, 5) is clipped to (2, 1, 6, 4).
const DirtyCase kDirtyCases[] = {
	{"Clear", [](ManagedSurface &s) { s.clear(3); }, {Rect(0, 0, 6, 4)}},
	{"FillRect", [](ManagedSurface &s) { s.fillRect(Rect(-2, -2, 3, 2), 1); }, {Rect(0, 0, 3, 2)}},
	{"FillRectOutside", [](ManagedSurface &s) { s.fillRect(Rect(6, 0, 9, 2), 1); }, {}},
	{"FrameRect", [](ManagedSurface &s) { s.frameRect(Rect(4, 2, 10, 10), 1); }, {Rect(4, 2, 6, 4)}},
	{"HLine", [](ManagedSurface &s) { s.hLine(2, 1, -5, 1); }, {Rect(0, 1, 3, 2)}},
	{"VLine", [](ManagedSurface &s) { s.vLine(5, 3, 10, 1); }, {Rect(5, 3, 6, 4)}},
	{"DrawLine", [](ManagedSurface &s) { s.drawLine(1, -3, 1, 100, 1); }, {Rect(1, 0, 2, 4)}},
	{"DrawThickLine", [](ManagedSurface &s) { s.drawThickLine(4, 0, 9, 0, 2, 2, 1); }, {Rect(4, 0, 6, 2)}},
	{"SetPixel", [](ManagedSurface &s) { s.setPixel(2, 3, 1); }, {Rect(2, 3, 3, 4)}},
	{"SetPixelOutside", [](ManagedSurface &s) { s.setPixel(-1, 0, 1); }, {}},
	{"CopyRectFromBuffer", [](ManagedSurface &s) { s.copyRectToSurface(kBuffer, 3, 4, -1, 3, 3); },
	 {Rect(4, 0, 6, 2)}},
	{"CopyRectFromSurface",
	 [](ManagedSurface &s) { s.copyRectToSurface(smallSource().rawSurface(), 5, 3, Rect(0, 0, 3, 2)); },
	 {Rect(5, 3, 6, 4)}},
	{"CopyFrom", [](ManagedSurface &s) { s.copyFrom(ManagedSurface(6, 4)); }, {Rect(0, 0, 6, 4)}},
	{"Blit", [](ManagedSurface &s) { s.blitFrom(smallSource(), Point(-1, 3)); }, {Rect(0, 3, 2, 4)}},
	{"BlitScaled", [](ManagedSurface &s) { s.blitFrom(smallSource(), Rect(0, 0, 3, 2), Rect(2, 1, 8, 5)); },
	 {Rect(2, 1, 6, 4)}},
	{"TransBlit", [](ManagedSurface &s) { s.transBlitFrom(smallSource(), Point(1, 1), 5); }, {Rect(1, 1, 4, 3)}},
	{"BlitOutside", [](ManagedSurface &s) { s.blitFrom(smallSource(), Point(6, 0)); }, {}},
	{"MarkAllDirty", [](ManagedSurface &s) { s.markAllDirty(); }, {Rect(0, 0, 6, 4)}},
};

// Names each instance after its case, e.g. Cases/ManagedDirtyRects.FillRect.
INSTANTIATE_TEST_SUITE_P(Cases, ManagedDirtyRects, ::testing::ValuesIn(kDirtyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GraphicsManaged, CreatedSurfacesAreTightAndClut8ByDefault) {
	ManagedSurface s;
	// Creates a tight surface whose pitch is width times bytes per pixel, so 320 for CLUT8 and 184
	// * 2 = 368 for RGB565.
	s.create(320, 205);
	EXPECT_EQ(s.format, kCLUT8);
	EXPECT_EQ(s.pitch, 320);
	s.create(184, 138, kRGB565);
	EXPECT_EQ(s.pitch, 368);
	EXPECT_TRUE(s.ownsPixels());
}

TEST(GraphicsManaged, PixelsStayPutWhileDrawing) {
	ManagedSurface s(320, 200);
	// None of the calls below may reallocate, because clearing, drawing, copying an equal-size
	// surface and setting the palette all reuse this pointer.
	void *pixels = s.getPixels();
	s.clear(4);
	s.fillRect(Rect(10, 10, 50, 50), 1);
	s.blitFrom(smallSource(), Point(3, 3));
	s.copyFrom(ManagedSurface(320, 200));
	s.setPalette(kBuffer, 0, 3);
	EXPECT_EQ(s.getPixels(), pixels);
}

TEST(GraphicsManaged, BorrowedPixelsAreNeverFreed) {
	// A stack buffer borrowed in two ways: by wrapping a Surface that describes it, and by
	// setPixels on a surface that had allocated its own pixels.
	byte buffer[4 * 2] = {};
	{
		Surface described;
		described.init(4, 2, 4, buffer, kCLUT8);
		ManagedSurface borrowed(&described);
		borrowed.fillRect(Rect(1, 0, 3, 2), 9);
		EXPECT_FALSE(borrowed.ownsPixels());

		ManagedSurface pointed(4, 2);
		pointed.setPixels(buffer);
		pointed.setPixel(0, 1, 5);
		EXPECT_FALSE(pointed.ownsPixels());
	}
	// Still ours (AddressSanitizer would catch a free of this stack buffer).
	EXPECT_EQ(buffer[1], 9);
	// With a pitch of 4, index 4 is row 1, column 0.
	EXPECT_EQ(buffer[4], 5);
}

TEST(GraphicsManaged, TakingOverASurfaceFreesItsPixelsLater) {
	Surface *heap = new Surface();
	heap->create(2, 2, kCLUT8);
	// With DisposeAfterUse::YES the managed surface takes over the heap Surface, so the test never
	// deletes `heap` itself.
	ManagedSurface owner(heap, Common::DisposeAfterUse::YES);
	EXPECT_TRUE(owner.ownsPixels());
	owner.setPixel(1, 1, 7);
	EXPECT_EQ(owner.getPixel(1, 1), 7u);
}

TEST(GraphicsManaged, CopiesAreDeepAndMovesTakeThePixels) {
	ManagedSurface a = smallSource();
	ManagedSurface b(a);
	b.setPixel(0, 0, 9);
	EXPECT_EQ(a.getPixel(0, 0), 1u);
	EXPECT_NE(a.getPixels(), b.getPixels());

	ManagedSurface c;
	c = a;
	EXPECT_EQ(picture(c), (Rows{"123", "456"}));

	void *pixels = a.getPixels();
	// Moving keeps the same pixel pointer and leaves the source empty; move assignment below does
	// the same.
	ManagedSurface d(std::move(a));
	EXPECT_EQ(d.getPixels(), pixels);
	EXPECT_TRUE(a.empty());
	c = std::move(d);
	EXPECT_EQ(c.getPixels(), pixels);
	EXPECT_EQ(c.w, 3);
}

TEST(GraphicsManaged, ReadsAndWritesOutsideAreHarmless) {
	ManagedSurface s = smallSource();
	// Reads outside the surface return 0, and the writes below are ignored.
	EXPECT_EQ(s.getPixel(-1, 0), 0u);
	EXPECT_EQ(s.getPixel(3, 0), 0u);
	EXPECT_EQ(s.getPixel(0, 2), 0u);
	s.setPixel(3, 1, 7);
	s.setPixel(0, -1, 7);
	EXPECT_EQ(picture(s), (Rows{"123", "456"}));
}

TEST(GraphicsManaged, ViewsSharePixelsAndForwardDirtyRectsOffset) {
	RecordingSurface parent(8, 6);
	// The requested view is clipped to the 8 x 6 parent: the width is 8 - 2 = 6, and the height of
	// 3 is the 1..4 span.
	ManagedSurface view(parent, Rect(2, 1, 20, 4));
	EXPECT_EQ(view.w, 6);
	EXPECT_EQ(view.h, 3);
	EXPECT_EQ(view.getParent(), &parent);

	// In view coordinates the fill is clipped to (0, 1, 2, 3), then shifted by the view's (2, 1)
	// to give parent (2, 2, 4, 4).
	view.fillRect(Rect(-1, 1, 2, 9), 3);
	EXPECT_EQ(parent.getPixel(2, 2), 3u);
	EXPECT_EQ(parent.getPixel(3, 3), 3u);
	EXPECT_EQ(parent.getPixel(2, 4), 0u) << "clipped to the view";
	EXPECT_EQ(parent.dirty, std::vector<Rect>{Rect(2, 2, 4, 4)});

	// A view of a view lands in the first parent at the summed offset.
	ManagedSurface inner(view, Rect(1, 1, 3, 2));
	// Inner (0, 0) is view (1, 1), which is parent (3, 2).
	inner.setPixel(0, 0, 5);
	EXPECT_EQ(parent.getPixel(3, 2), 5u);
	EXPECT_EQ(parent.dirty.back(), Rect(3, 2, 4, 3));
}

// With a partly outside source, (-1, 1, 2, 5) is clipped to (0, 1, 2, 2), and the destination
// moves right by the 1 clipped column, giving ".45.". A negative position leaves only '6' at (0,
// 0).
TEST(GraphicsManaged, ClippedBlitsLandWhereExpected) {
	const struct {
		const char *name;
		Rect srcRect;
		Point at;
		Rows expected;
	} cases[] = {
		{"whole", Rect(0, 0, 3, 2), Point(1, 1), {"....", ".123", ".456"}},
		{"negative position", Rect(0, 0, 3, 2), Point(-2, -1), {"6...", "....", "...."}},
		{"source rectangle partly outside", Rect(-1, 1, 2, 5), Point(0, 0), {".45.", "....", "...."}},
		{"source rectangle wholly outside", Rect(3, 0, 5, 2), Point(0, 0), {"....", "....", "...."}},
	};
	for (const auto &c : cases) {
		ManagedSurface dst(4, 3);
		dst.blitFrom(smallSource(), c.srcRect, c.at);
		EXPECT_EQ(picture(dst), c.expected) << c.name;
	}
}

TEST(GraphicsManaged, ScaledBlitsPickTheNearestPixel) {
	ManagedSurface src = smallSource();
	ManagedSurface big(6, 4);
	// Doubling both axes turns each source pixel into a 2 x 2 block.
	big.blitFrom(src, Rect(0, 0, 3, 2), Rect(0, 0, 6, 4));
	EXPECT_EQ(picture(big), (Rows{"112233", "112233", "445566", "445566"}));

	ManagedSurface shrunk(2, 1);
	// Column i samples floor(i * 3 / 2), so columns 0 and 1 read '1' and '2'.
	shrunk.blitFrom(src, Rect(0, 0, 3, 2), Rect(0, 0, 2, 1));
	EXPECT_EQ(picture(shrunk), Rows{"12"});

	// Destination partly off the surface: the visible part keeps its mapping.
	ManagedSurface cut(3, 2);
	// The 6 x 4 destination doubles the source. Visible columns 0..2 are destination columns 3..5,
	// sampling floor(3 * 3 / 6) = 1, 2, 2, and visible rows are destination rows 1..2, sampling
	// source rows 0 and 1.
	cut.blitFrom(src, Rect(0, 0, 3, 2), Rect(-3, -1, 3, 3));
	EXPECT_EQ(picture(cut), (Rows{"233", "566"}));

	// dashwick's 14 x 13 -> 8 x 7: column i samples floor(i * 14 / 8).
	ManagedSurface wide(14, 1), narrow(8, 1);
	for (int x = 0; x < 14; x++)
		wide.setPixel(x, 0, (uint32)x + 1);
	narrow.blitFrom(wide, Rect(0, 0, 14, 1), Rect(0, 0, 8, 1));
	// Column 3 samples floor(3 * 14 / 8) = 5, which holds value 6.
	const uint32 expected[8] = {1, 2, 4, 6, 8, 9, 11, 13};
	for (int x = 0; x < 8; x++)
		EXPECT_EQ(narrow.getPixel(x, 0), expected[x]) << x;
}

TEST(GraphicsManaged, KeyedBlitsSkipTheKeyColour) {
	ManagedSurface dst(3, 2);
	dst.clear(9);
	// Key 5 is skipped, so the background colour 9 shows through at (1, 1).
	dst.transBlitFrom(smallSource(), 5);
	EXPECT_EQ(picture(dst), (Rows{"123", "496"}));

	ManagedSurface scaled(6, 2);
	scaled.clear(9);
	// Only the top row "123" is stretched to 6 x 2, and the key colour 2 leaves both of its copies
	// as 9.
	scaled.transBlitFrom(smallSource(), Rect(0, 0, 3, 1), Rect(0, 0, 6, 2), 2);
	EXPECT_EQ(picture(scaled), (Rows{"119933", "119933"}));
}

TEST(GraphicsManaged, Clut8SourcesConvertThroughAPalette) {
	const byte red[3] = {0xFF, 0, 0}, green[3] = {0, 0xFF, 0};
	ManagedSurface src = smallSource();
	ManagedSurface dst(3, 1, kRGB565);

	// The destination's palette when the source has none.
	dst.setPalette(green, 1, 1);
	dst.blitFrom(src);
	EXPECT_EQ(dst.getPixel(0, 0), 0x07E0u);
	EXPECT_EQ(dst.getPixel(1, 0), 0u) << "entries never set are black";

	// The source's own palette wins; a plain Surface has none.
	src.setPalette(red, 1, 1);
	dst.blitFrom(src);
	EXPECT_EQ(dst.getPixel(0, 0), 0xF800u);
	// rawSurface is a plain Surface without a palette, so the destination's palette applies again.
	dst.blitFrom(src.rawSurface());
	EXPECT_EQ(dst.getPixel(0, 0), 0x07E0u);

	// A view reads through its parent's palette, and a copy of it keeps those colours.
	ManagedSurface view(src, Rect(0, 0, 1, 1));
	ManagedSurface copied(view);
	dst.clear();
	dst.blitFrom(view);
	dst.blitFrom(copied, Common::Point(1, 0));
	EXPECT_EQ(dst.getPixel(0, 0), 0xF800u);
	EXPECT_EQ(dst.getPixel(1, 0), 0xF800u);

	// Scaling converts too.
	dst.clear();
	dst.blitFrom(src, Rect(0, 0, 1, 1), Rect(0, 0, 3, 1));
	// One source pixel is stretched across all three columns, and each column converts to the
	// source palette's colour.
	EXPECT_EQ(picture(dst), Rows{"###"});
	EXPECT_EQ(dst.getPixel(2, 0), 0xF800u);
}

TEST(GraphicsManaged, ColourIsNotDrawnOntoClut8) {
	RecordingSurface dst(2, 2);
	ManagedSurface colour(2, 2, kRGB565);
	colour.clear(0xFFFF);
	// An RGB565 source onto a CLUT8 destination: both blits leave the pixels alone and report no
	// dirty rectangle.
	dst.blitFrom(colour);
	dst.transBlitFrom(colour, Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), 0);
	EXPECT_EQ(picture(dst), (Rows{"..", ".."}));
	EXPECT_TRUE(dst.dirty.empty());
}

TEST(GraphicsManaged, OverlappingBlitsReadTheOldPixels) {
	ManagedSurface s(5, 1);
	paint(s.rawSurface(), {"12345"});
	// Source and destination overlap. The result "11234" shows each pixel is read before it is
	// overwritten, whereas a plain left-to-right copy would give "11111".
	s.blitFrom(s, Rect(0, 0, 4, 1), Point(1, 0));
	EXPECT_EQ(picture(s), Rows{"11234"});

	ManagedSurface view(s, Rect(2, 0, 5, 1));
	// The view covers columns 2..4 ("234") of the same pixels. It is doubled to 6 wide and clipped
	// to 5, giving 2, 2, 3, 3, 4 from the old values.
	s.blitFrom(view, Rect(0, 0, 3, 1), Rect(0, 0, 6, 1));
	EXPECT_EQ(picture(s), Rows{"22334"});
}

} // namespace
