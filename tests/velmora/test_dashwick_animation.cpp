/*
 * Checks that DashwickAnimation::load accepts its frame table and run data only when they match
 * exactly the frame count it is given. Also checks that a rejected load leaves no frames behind,
 * and how draw places each run's pixels on a surface. The data comes from
 * DashwickFixtures::animation, which builds bytes from per-frame lists of runs given as column,
 * row and pixel values. arr copies those bytes into the Common::Array that load takes. A failed
 * load reports frameCount 0, and drawing a frame that is not there leaves the surface as it was.
 */
#include <gtest/gtest.h>

#include "dashwick_fixtures.h"

#include "common/endian.h"
#include "graphics/managed_surface.h"

#include "dashwick/graphics/animation.h"

#include <vector>

namespace Velmora {
namespace {

using Bytes = std::vector<byte>;

using Run = DashwickFixtures::AnimationRun;
using DashwickFixtures::animation;

// Copies the bytes one by one with a uint32 index, because load takes a Common::Array rather than
// the std::vector the cases are built in.
Common::Array<byte> arr(const Bytes &b) {
	Common::Array<byte> a;
	a.resize((uint32)b.size());
	for (size_t i = 0; i < b.size(); ++i)
		a[(uint32)i] = b[i];
	return a;
}

// Two frames of one run each: frame 0 puts pixels 1, 2, 3 from column 1 of row 0, and frame 1 puts
// 4, 5, 6 from column 2 of row 1.
const Bytes kTwoFrames = animation({{{1, 0, {1, 2, 3}}}, {{2, 1, {4, 5, 6}}}});

TEST(DashwickAnimation, LoadChecksTheDataAgainstTheFrameCount) {
	// The size is pinned so that the byte offsets patched below (0 and 14) keep pointing at the
	// same table values.
	ASSERT_EQ(kTwoFrames.size(), 50u);
	Bytes appended = kTwoFrames;
	appended.push_back(0);
	Bytes laterStart = kTwoFrames;
	// Writes the 32-bit little-endian value 12 at byte 14; the case name reads this as entry 1's
	// start.
	WRITE_LE_UINT32(&laterStart[14], 12);
	Bytes firstStart = kTwoFrames;
	WRITE_LE_UINT32(&firstStart[0], 1);
	Bytes cut = kTwoFrames;
	cut.pop_back();
	const struct {
		const char *name;
		Bytes data;
		uint frames;
		bool loads;
	} cases[] = {
	    {"well formed", kTwoFrames, 2, true},
	    {"one byte appended", appended, 2, false},
	    {"entry 1 starts late", laterStart, 2, false},
	    {"entry 0 starts at 1", firstStart, 2, false},
	    {"last run cut", cut, 2, false},
	    {"frame count 0", kTwoFrames, 0, false},
	    {"frame count 65536", kTwoFrames, 65536, false},
	    {"too few frames claimed", kTwoFrames, 1, false},
	    {"table larger than the data", kTwoFrames, 4, false},
	    {"empty frame between", animation({{{0, 0, {7}}}, {}, {{0, 0, {8}}}}), 3, true},
	    {"run reaching column 32767", animation({{{32760, 0, {1, 1, 1, 1, 1, 1, 1, 1}}}}), 1, false},
	    {"run ending at column 32767", animation({{{32759, 0, {1, 1, 1, 1, 1, 1, 1, 1}}}}), 1, true},
	    {"row 32767", animation({{{0, 32767, {1}}}}), 1, false},
	    {"run of length 0", animation({{{0, 0, {}}}}), 1, false},
	    {"run header cut", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 1, false},
	};
	// Each case loads into a fresh object, so no result depends on an earlier load. A run at
	// column 32760 with 8 pixels reaches column 32767 and is refused, while one at 32759 ends at
	// 32766 and loads. Row 32767 and a run of length 0 are refused too.
	for (const auto &c : cases) {
		DashwickAnimation a;
		EXPECT_EQ(a.load(arr(c.data), c.frames), c.loads) << c.name;
		// A rejected load leaves frameCount at 0, not at the count it was asked for.
		EXPECT_EQ(a.frameCount(), c.loads ? c.frames : 0u) << c.name;
	}
}

TEST(DashwickAnimation, FailedReloadDrawsNothing) {
	DashwickAnimation a;
	ASSERT_TRUE(a.load(arr(kTwoFrames), 2));
	// Claims three frames for two-frame data, so this load fails.
	EXPECT_FALSE(a.load(arr(kTwoFrames), 3));
	Graphics::ManagedSurface s;
	s.create(8, 4, Graphics::PixelFormat::createFormatRGB565());
	s.clear(0);
	a.draw(s, 0, 0, 0);
	// Frame 0 of kTwoFrames would put 1 at column 1 of row 0. The 0 found there shows that the
	// failed load also dropped the frames of the first load.
	EXPECT_EQ(s.getPixel(1, 0), 0u);
	// Reloading from its own data works too.
	ASSERT_TRUE(a.load(a.data(), 2));
	// After the failed load, data() still holds bytes that load as two frames.
	EXPECT_EQ(a.frameCount(), 2u);
}

// Reads row y one column at a time as uint16, the size of an RGB565 pixel.
std::vector<uint16> row(const Graphics::ManagedSurface &s, int y) {
	std::vector<uint16> out;
	for (int x = 0; x < s.w; ++x)
		out.push_back((uint16)s.getPixel(x, y));
	return out;
}

// Frame 0 has runs {1,2,3} at column 2 of row 1 and {4,5,6} at column 6 of row 2; frame 1 is
// empty. The surface is cleared to 9 so untouched pixels show. scrollX is subtracted from each
// column and offsetY is added to each row. Scrolled by 3, the first run starts at column -1, so
// only 2 and 3 land at columns 0 and 1. Unscrolled, the second run is cut at the 8-pixel edge to
// 4, 5.
TEST(DashwickAnimation, DrawsRunsClippedAndOverWhatIsThere) {
	const Bytes data = animation({{{2, 1, {1, 2, 3}}, {6, 2, {4, 5, 6}}}, {}});
	const struct {
		const char *name;
		uint frame;
		int scrollX, offsetY;
		std::vector<uint16> row1, row2;
	} cases[] = {
	    {"in place", 0, 0, 0, {9, 9, 1, 2, 3, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 4, 5}},
	    {"scrolled past the left edge", 0, 3, 0, {2, 3, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 4, 5, 6, 9, 9}},
	    {"scrolled left of column 0", 0, -4, 0, {9, 9, 9, 9, 9, 9, 1, 2}, {9, 9, 9, 9, 9, 9, 9, 9}},
	    {"moved up: the first run leaves the surface", 0, 0, -1, {9, 9, 9, 9, 9, 9, 4, 5}, {9, 9, 9, 9, 9, 9, 9, 9}},
	    {"moved down past the bottom", 0, 0, 3, {9, 9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 9, 9}},
	    {"empty frame", 1, 0, 0, {9, 9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 9, 9}},
	    {"one past the last frame", 2, 0, 0, {9, 9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 9, 9}},
	};
	DashwickAnimation a;
	ASSERT_TRUE(a.load(arr(data), 2));
	for (const auto &c : cases) {
		Graphics::ManagedSurface s;
		s.create(8, 4, Graphics::PixelFormat::createFormatRGB565());
		s.clear(9);
		a.draw(s, c.frame, c.scrollX, c.offsetY);
		EXPECT_EQ(row(s, 1), c.row1) << c.name;
		EXPECT_EQ(row(s, 2), c.row2) << c.name;
	}
}

} // namespace
} // namespace Velmora
