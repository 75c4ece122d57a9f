/*
 * Checks Common::Rect and Point: signed 16-bit emptiness and validity, half-open containment,
 * intersection, clipping and union over a table of rectangle pairs, moving and resizing, the fatal
 * check on reversed edges, and point arithmetic. PrintTo gives readable gtest output on failure,
 * and each parameterised suite names its cases from their coordinates or a name field, so a
 * failing row is easy to find.
 */
#include <gtest/gtest.h>

#include "common/rect.h"
#include "support/case_names.h"

#include <cstddef>
#include <ostream>

namespace Common {
// Readable failure output.
void PrintTo(const Rect &r, std::ostream *os) {
	*os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
void PrintTo(const Point &p, std::ostream *os) {
	*os << "(" << p.x << "," << p.y << ")";
}
} // namespace Common

namespace {

using Common::Point;
using Common::Rect;

// The layout check runs at compile time, so reordering Rect's fields fails the build instead of a
// test.
static_assert(offsetof(Rect, top) < offsetof(Rect, left) && offsetof(Rect, left) < offsetof(Rect, bottom) &&
                  offsetof(Rect, bottom) < offsetof(Rect, right),
              "plug-ins depend on the member order top, left, bottom, right");

// Rects with arbitrary edges, bypassing the constructor's check.
Rect raw(int16 left, int16 top, int16 right, int16 bottom) {
	Rect r;
	r.left = left;
	r.top = top;
	r.right = right;
	r.bottom = bottom;
	return r;
}

/// "left_top_right_bottom", as a test name.
std::string rectName(const Rect &r) {
	return TestSupport::numberName(r.left) + "_" + TestSupport::numberName(r.top) + "_" +
	       TestSupport::numberName(r.right) + "_" + TestSupport::numberName(r.bottom);
}

// empty and valid are expected separately: Rect(0, 0, 10, 0) has zero height, so it is empty yet
// valid, while raw(5, 0, 3, 10) has right before left, so it is empty and not valid.
struct EmptyCase {
	Rect rect;
	bool empty;
	bool valid;
};

class RectEmpty : public testing::TestWithParam<EmptyCase> {};

// Edges compare as signed 16-bit values: Rect(-32768, 0, 32767, 1) spans the whole range and is
// not empty.
TEST_P(RectEmpty, ComparesSigned16Bit) {
	EXPECT_EQ(GetParam().rect.isEmpty(), GetParam().empty);
	EXPECT_EQ(GetParam().rect.isValidRect(), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Cases, RectEmpty,
                         testing::Values(EmptyCase{Rect(), true, true}, EmptyCase{Rect(0, 0, 1, 1), false, true},
                                         EmptyCase{Rect(0, 0, 10, 0), true, true},
                                         EmptyCase{Rect(-10, -10, -5, -5), false, true},
                                         // -1 is 0xFFFF: unsigned it would look reversed.
                                         EmptyCase{Rect(-1, -1, 5, 5), false, true},
                                         EmptyCase{Rect(-32768, 0, 32767, 1), false, true},
                                         EmptyCase{raw(5, 0, 3, 10), true, false}),
                         TestSupport::nameBy([](const EmptyCase &c) { return rectName(c.rect); }));

struct ContainsCase {
	Point p;
	bool inside;
};

class RectContains : public testing::TestWithParam<ContainsCase> {};

// A rect covers left..right-1 and top..bottom-1: with Rect(10, 20, 30, 40), (29, 39) is the last
// pixel inside, while (30, 20) and (10, 40) are just outside.
TEST_P(RectContains, RightAndBottomAreExclusive) {
	const Rect r(10, 20, 30, 40);
	EXPECT_EQ(r.contains(GetParam().p), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, RectContains,
                         testing::Values(ContainsCase{Point(10, 20), true}, ContainsCase{Point(29, 39), true},
                                         ContainsCase{Point(30, 20), false}, ContainsCase{Point(10, 40), false},
                                         ContainsCase{Point(9, 25), false}, ContainsCase{Point(15, 19), false}),
                         TestSupport::nameBy([](const ContainsCase &c) {
	                         return TestSupport::numberName(c.p.x) + "_" + TestSupport::numberName(c.p.y);
                         }));

// clipped is given even where nothing overlaps: clip then leaves a zero-size rect, as in Apart,
// where a = Rect(100, 0, 120, 10) clipped by Rect(0, 0, 50, 50) gives Rect(100, 0, 100, 10), still
// valid and empty.
struct PairCase {
	const char *name;
	Rect a;
	Rect b;
	bool intersects;
	Rect clipped;  // a.clip(b)
	Rect extended; // a.extend(b)
};

class RectPair : public testing::TestWithParam<PairCase> {};

// Intersection is checked both ways round; findIntersectingRect gives Rect() instead of the
// zero-size clip when nothing overlaps.
TEST_P(RectPair, IntersectClipExtend) {
	const PairCase &c = GetParam();
	EXPECT_EQ(c.a.intersects(c.b), c.intersects);
	EXPECT_EQ(c.b.intersects(c.a), c.intersects);

	Rect clipped = c.a;
	clipped.clip(c.b);
	EXPECT_EQ(clipped, c.clipped);
	EXPECT_TRUE(clipped.isValidRect());
	EXPECT_EQ(clipped.isEmpty(), !c.intersects);
	EXPECT_EQ(c.a.findIntersectingRect(c.b), c.intersects ? c.clipped : Rect());

	Rect extended = c.a;
	extended.extend(c.b);
	EXPECT_EQ(extended, c.extended);
}

// In EmptyOperand, extend returns b unchanged rather than growing from the empty rect's origin,
// which would give Rect(0, 0, 50, 60).
INSTANTIATE_TEST_SUITE_P(
	Cases, RectPair,
	testing::Values(
		// Overlapping.
		PairCase{"Overlapping", Rect(0, 0, 10, 10), Rect(5, 5, 20, 20), true, Rect(5, 5, 10, 10), Rect(0, 0, 20, 20)},
		// Inside.
		PairCase{"Inside", Rect(0, 0, 100, 100), Rect(10, 10, 20, 20), true, Rect(10, 10, 20, 20),
		         Rect(0, 0, 100, 100)},
		// Sharing an edge only: no common pixel.
		PairCase{"SharingAnEdge", Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), false, Rect(10, 0, 10, 10),
		         Rect(0, 0, 20, 10)},
		// Apart.
		PairCase{"Apart", Rect(100, 0, 120, 10), Rect(0, 0, 50, 50), false, Rect(100, 0, 100, 10), Rect(0, 0, 120, 50)},
		// Negative coordinates.
		PairCase{"NegativeCoordinates", Rect(-20, -20, 5, 5), Rect(0, 0, 320, 200), true, Rect(0, 0, 5, 5),
		         Rect(-20, -20, 320, 200)},
		// An empty operand adds nothing to a union.
		PairCase{"EmptyOperand", Rect(), Rect(30, 40, 50, 60), false, Rect(30, 40, 30, 40), Rect(30, 40, 50, 60)}),
                         TestSupport::CaseName{});

// contains(Rect) accepts shared edges: Rect(15, 25, 30, 40) shares r's right and bottom and is
// inside, while one more column makes it stick out.
TEST(Rect, ContainsRectAndSize) {
	const Rect r(10, 20, 30, 40);
	EXPECT_EQ(r.width(), 20);
	EXPECT_EQ(r.height(), 20);
	EXPECT_TRUE(r.contains(r));
	EXPECT_TRUE(r.contains(Rect(15, 25, 30, 40)));
	EXPECT_FALSE(r.contains(Rect(15, 25, 31, 40)));
}

TEST(Rect, MovingKeepsTheSize) {
	// translate(-15, 5) shifts every edge; moveTo puts the top-left at the point and keeps the 20
	// x 30 size; grow(2) adds 2 on each side, 20 + 4 = 24 wide.
	Rect r(10, 20, 30, 50);
	r.translate(-15, 5);
	EXPECT_EQ(r, Rect(-5, 25, 15, 55));
	r.moveTo(Point(100, 0));
	EXPECT_EQ(r, Rect(100, 0, 120, 30));
	r.grow(2);
	EXPECT_EQ(r, Rect(98, -2, 122, 32));
	// center(50, 50, 10, 20) puts a 10 x 20 rect around (50, 50): half sizes 5 and 10 give
	// Rect(45, 40, 55, 60).
	EXPECT_EQ(Rect::center(50, 50, 10, 20), Rect(45, 40, 55, 60));
	EXPECT_EQ(Rect(Point(3, 4), 5, 6), Rect(3, 4, 8, 10));
}

TEST(Rect, ReversedRectanglesAreFatal) {
	EXPECT_THROW(Rect(10, 0, 5, 10), Common::FatalError);
	EXPECT_THROW(Rect(0, 10, 10, 5), Common::FatalError);
	EXPECT_THROW(Rect(-1, 10), Common::FatalError);
	EXPECT_THROW(Rect(Point(5, 5), Point(4, 6)), Common::FatalError);
	// Equal edges make an empty rect, which is allowed.
	EXPECT_NO_THROW(Rect(5, 5, 5, 5));
}

TEST(Point, Arithmetic) {
	Point a(3, -4);
	Point b(1, 2);
	EXPECT_EQ(a + b, Point(4, -2));
	EXPECT_EQ(a - b, Point(2, -6));
	EXPECT_NE(a, b);
	// 3 * 3 + 4 * 4 = 25; for the corners below, 2 * 65535^2 = 8589672450, and the result
	// saturates at 0xFFFFFFFF rather than wrapping.
	EXPECT_EQ(a.sqrDist(Point(0, 0)), 25u);
	// Opposite corners of the 16-bit plane: 2 * 65535^2 does not fit in 32 bits.
	EXPECT_EQ(Point(-32768, -32768).sqrDist(Point(32767, 32767)), 0xFFFFFFFFu);
}

} // namespace
