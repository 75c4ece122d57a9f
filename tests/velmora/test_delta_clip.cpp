// The delta-clip decoder: the frame-offset layout, clipping of runs against
// the destination, and damaged clips that must be refused.

#include "support/case_names.h"

#include "delta_clip_fixture.h"

#include "delta_clip.h"

#include <gtest/gtest.h>

namespace {

using namespace DeltaClipFixtures;
using Velmora::drawResourceDeltaClipFrame;

// A default destination of 1024 by 480 one-byte pixels; at() reads it with a row pitch of 1024.
const uint32 kBytes = 1024 * 480;

struct DeltaClipTest : public ::testing::Test {
	DeltaClipTest() : pixels(kBytes, 0) {}
	// Keeps the clip in data and decodes all of it as one clip starting at byte 0.
	bool draw(const Bytes &bytes, uint32 frameCount, uint8 index, uint32 destBytes = kBytes) {
		data = toArray(bytes);
		return drawResourceDeltaClipFrame(data, 0, data.size(), frameCount, index, pixels.data(), destBytes);
	}
	uint8 at(uint32 x, uint32 y) const { return pixels[y * 1024 + x]; }
	uint32 countOf(uint8 colour) const {
		uint32 n = 0;
		for (uint8 p : pixels)
			n += p == colour;
		return n;
	}

	Common::Array<uint8> data;
	std::vector<uint8> pixels;
};

// Runs are fill(x, colour, count) and copy(x, pixels). Row 10 gets 1, 2, 3 at x 5 to 7, and row 11
// gets four 9s at x 100 and a 7 at x 0. Frame 1 is drawn into the same buffer, so frame 0's pixels
// remain.
TEST_F(DeltaClipTest, FramesPatchOnlyTheirRuns) {
	const Bytes c = clip({frame(10, 11, {{Run::copy(5, {1, 2, 3})}, {Run::fill(100, 9, 4), Run::copy(0, {7})}}),
	                      frame(479, 479, {{Run::fill(0, 4, 2)}})});
	ASSERT_TRUE(draw(c, 2, 0));
	EXPECT_EQ(at(5, 10), 1);
	EXPECT_EQ(at(7, 10), 3);
	EXPECT_EQ(at(8, 10), 0);
	EXPECT_EQ(countOf(9), 4u);
	EXPECT_EQ(at(0, 11), 7);
	ASSERT_TRUE(draw(c, 2, 1));
	EXPECT_EQ(at(1, 479), 4);
	EXPECT_EQ(at(5, 10), 1) << "earlier frames stay";
}

TEST_F(DeltaClipTest, OffsetsCountFromTheEndOfTheTable) {
	// Three frames with offset 0 each: every record starts at clip byte 12.
	Bytes c;
	for (int i = 0; i < 3; ++i)
		put32(c, 0);
	const Bytes f = frame(2, 2, {{Run::fill(3, 8, 1)}});
	c.insert(c.end(), f.begin(), f.end());
	EXPECT_TRUE(draw(c, 3, 2));
	EXPECT_EQ(at(3, 2), 8);

	// An offset that fits only when counted from the start of the clip is refused.
	Bytes fromStart;
	// One offset of 4. Counted from the table's end it points at byte 8, where only one byte of
	// the five-byte record remains. Counted from the start it would hit the record exactly.
	put32(fromStart, 4);
	const Bytes g = frame(0, 0, {{}});
	fromStart.insert(fromStart.end(), g.begin(), g.end());
	EXPECT_EQ(fromStart.size(), 9u);
	EXPECT_FALSE(draw(fromStart, 1, 0));
}

struct EdgeCase {
	const char *name;
	Bytes clip;
	uint32 frameCount;
	uint8 frame;
	uint32 destBytes;
	bool result;
	uint32 painted; ///< pixels of colour 9 afterwards
};

class DeltaClipEdgeTest : public DeltaClipTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(DeltaClipEdgeTest, Decodes) {
	const EdgeCase &c = GetParam();
	EXPECT_EQ(draw(c.clip, c.frameCount, c.frame, c.destBytes), c.result);
	EXPECT_EQ(countOf(9), c.painted);
}

// Drops the last `drop` bytes, cutting whatever record or run they ended.
Bytes truncated(Bytes bytes, size_t drop) {
	bytes.resize(bytes.size() - drop);
	return bytes;
}

const Bytes kTwoRows = clip({frame(0, 1, {{Run::fill(0, 9, 5)}, {Run::copy(0, {9, 9, 9})}})});

// A fill of 10 at x 1020 keeps 4 pixels, and 100 offsets need 400 bytes, more than the clip.
// Dropping kTwoRows' last byte cuts row 1's copy but keeps row 0's 5 pixels. In a 1029-byte buffer
// a 10-pixel run at row 1 is dropped whole, yet the call succeeds. A frame naming rows up to 600
// needs blocks only for rows the buffer has.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeltaClipEdgeTest,
    ::testing::Values(
        EdgeCase{"FillCutAtTheRowEnd", clip({frame(0, 0, {{Run::fill(1020, 9, 10)}})}), 1, 0, kBytes, true, 4},
        EdgeCase{"CopyAtTheWidthSkipped", clip({frame(0, 0, {{Run::copy(1024, {9, 9})}})}), 1, 0, kBytes, true, 0},
        EdgeCase{"FirstRowBelowThePicture", clip({frame(480, 500, {})}), 1, 0, kBytes, true, 0},
        EdgeCase{"FirstRowAboveLast", clip({frame(3, 2, {{Run::fill(0, 9, 1)}})}), 1, 0, kBytes, false, 0},
        EdgeCase{"FrameNotInClip", kTwoRows, 1, 1, kBytes, false, 0},
        EdgeCase{"TableLongerThanClip", kTwoRows, 100, 0, kBytes, false, 0},
        EdgeCase{"RunCutOffKeepsEarlierRows", truncated(kTwoRows, 1), 1, 0, kBytes, false, 5},
        EdgeCase{"RowBlockMissing", clip({frame(0, 1, {{Run::fill(0, 9, 2)}})}), 1, 0, kBytes, false, 2},
        EdgeCase{"RecordHeaderCut", truncated(clip({frame(0, 0, {})}), 1), 1, 0, kBytes, false, 0},
        EdgeCase{"OffsetPastTheClip", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 1, 0, kBytes, false, 0},
        EdgeCase{"RunEndingPastTheBuffer", clip({frame(1, 1, {{Run::fill(0, 9, 10)}})}), 1, 0, 1024 + 5, true, 0},
        EdgeCase{"LastRowOfTheBuffer", clip({frame(479, 600, {{Run::fill(0, 9, 3)}})}), 1, 0, kBytes, true, 3}),
    TestSupport::CaseName());

// After the array come the clip's offset and size within it. A null destination, an offset past
// the array, a window one byte past the end and an offset near 2^32 are all refused without
// painting. Inside padding, the clip at offset 7 decodes both rows: 5 + 3 = 8 pixels.
TEST_F(DeltaClipTest, RefusesWhatLiesOutsideItsInput) {
	data = toArray(kTwoRows);
	const uint32 size = data.size();
	EXPECT_FALSE(drawResourceDeltaClipFrame(data, 0, size, 1, 0, nullptr, kBytes));
	EXPECT_FALSE(drawResourceDeltaClipFrame(data, size + 1, 0, 1, 0, pixels.data(), kBytes));
	EXPECT_FALSE(drawResourceDeltaClipFrame(data, 1, size, 1, 0, pixels.data(), kBytes));
	EXPECT_FALSE(drawResourceDeltaClipFrame(data, 0xFFFFFFFF, 2, 1, 0, pixels.data(), kBytes));
	EXPECT_EQ(countOf(9), 0u);

	// A clip in the middle of a larger array.
	Bytes padded(7, 0xEE);
	padded.insert(padded.end(), kTwoRows.begin(), kTwoRows.end());
	padded.push_back(0xEE);
	data = toArray(padded);
	EXPECT_TRUE(drawResourceDeltaClipFrame(data, 7, size, 1, 0, pixels.data(), kBytes));
	EXPECT_EQ(countOf(9), 8u);
}

// A 16-pixel-wide, 4-row destination. The fill of 8 at x 14 keeps only x 14 and 15, and row 3's
// copy lands at 3·16 = 48. Rows 4 to 9, which have no blocks, are not required.
TEST_F(DeltaClipTest, NarrowDestinations) {
	std::vector<uint8> small(16 * 4, 0);
	data = toArray(clip({frame(0, 9, {{Run::fill(14, 9, 8)}, {}, {}, {Run::copy(0, {9})}})}));
	EXPECT_TRUE(
	    drawResourceDeltaClipFrame(data, 0, data.size(), 1, 0, small.data(), 16, 4, 16, (uint32)small.size()));
	EXPECT_EQ(small[14], 9);
	EXPECT_EQ(small[15], 9);
	EXPECT_EQ(small[16], 0) << "cut at the row's end";
	EXPECT_EQ(small[48], 9);
}

} // namespace
