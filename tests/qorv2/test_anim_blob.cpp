/*
 * Checks the animation-blob helpers against blobs that makeBlob builds from a list of sequence
 * step bytes and a list of pattern frames. AnimBlobView reads the header and walks the frame
 * records. BackgroundAnimationBlob advances the sequence inside the byte array, mirrors it or
 * counts its frames, and decodeBlobFrames fills decoded frames from it. Each test builds a fresh
 * blob, so the step state that one advance writes is only seen by later advances on the same
 * array.
 */
#include "qorv2_fixtures.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

Common::Array<byte> arr(const Bytes &b) {
	return Common::Array<byte>(b.data(), (uint32)b.size());
}

/** The frame numbers (1-based) a blob shows over `steps` advances. */
std::vector<int> shown(Common::Array<byte> blob, int steps, uint16 mode = 2) {
	std::vector<int> frames;
	// The blob is taken by value, so the advances move a private copy. The first frame's offset is
	// read before any advance changes the blob.
	const uint first = AnimBlobView(blob).firstFrameOffset();
	for (int i = 0; i < steps; i++) {
		const uint offset = BackgroundAnimationBlob::advanceAnimFrame(blob, true, mode);
		// A patternFrame(2, 2, ...) record is a 10-byte header plus 4 pixels, so the second frame
		// starts 14 bytes after the first. Any other offset is reported as 3.
		frames.push_back(offset == first ? 1 : offset == first + 10 + 4 ? 2 : 3);
	}
	return frames;
}

} // namespace

TEST(Qorv2AnimBlob, FrameCountNeedsTheWholeHeader) {
	const Bytes blob = makeBlob({11}, {patternFrame(2, 2, 1)});
	// A blob holding one step becomes readable at 15 bytes, which matches 14 header bytes plus one
	// step byte. Every shorter cut, down to empty, must report zero frames rather than read past
	// the end.
	for (size_t size : {0u, 5u, 10u, 11u, 13u, 14u})
		EXPECT_EQ(AnimBlobView(arr(Bytes(blob.begin(), blob.begin() + size))).frameCount(), 0) << size;
	EXPECT_EQ(AnimBlobView(arr(Bytes(blob.begin(), blob.begin() + 15))).frameCount(), 1) << "14 + S bytes hold F";
}

TEST(Qorv2AnimBlob, FrameWalkStopsAtTheFirstInvalidRecord) {
	// A zero-height frame gives a record with no pixels, and the walk treats it as invalid.
	BlobFrame flat = patternFrame(3, 0, 0);
	Common::Array<byte> blob = arr(makeBlob({11}, {patternFrame(2, 2, 1), flat, patternFrame(1, 1, 5)}));
	AnimBlobView view(blob);
	AnimBlobView::FrameInfo info;
	ASSERT_TRUE(view.getFrameInfo(0, info));
	EXPECT_EQ(info.width, 2);
	// patternFrame pixels count up from the seed, so pixel 3 of a seed-1 frame is 1 + 3 = 4.
	EXPECT_EQ(info.pixels[3], 4);
	EXPECT_FALSE(view.getFrameInfo(1, info));
	// Frame 2 is valid on its own, but it is unreachable once frame 1 fails.
	EXPECT_FALSE(view.getFrameInfo(2, info));

	Common::Array<byte> cut = arr(makeBlob({11}, {patternFrame(2, 2, 1)}));
	// Dropping the last byte leaves the only frame one pixel short.
	cut.pop_back();
	EXPECT_FALSE(AnimBlobView(cut).getFrameInfo(0, info)) << "pixels one byte past the blob";
}

TEST(Qorv2AnimBlob, SequencesStepLoopAndJump) {
	const std::vector<BlobFrame> frames = {patternFrame(2, 2, 1), patternFrame(2, 2, 9)};
	// Steps 11 and 12 show frames 1 and 2 and loop back. Mode 0 does not advance, so the same
	// frame repeats.
	EXPECT_EQ(shown(arr(makeBlob({11, 12}, frames)), 5), std::vector<int>({1, 2, 1, 2, 1}));
	EXPECT_EQ(shown(arr(makeBlob({11, 12}, frames)), 3, 0), std::vector<int>({1, 1, 1}));
	EXPECT_EQ(shown(arr(makeBlob({1, 2, 11, 12}, frames)), 5), std::vector<int>({1, 1, 1, 2, 1}));
	EXPECT_EQ(shown(arr(makeBlob({10, 4, 40}, frames)), 3), std::vector<int>({1, 1, 1})) << "frame 0, 1 or past F show frame 1";

	Common::Array<byte> blob = arr(makeBlob({11, 12}, frames));
	// Modes above 100 jump. The little-endian word at byte 2 is read here as the current step
	// number.
	BackgroundAnimationBlob::advanceAnimFrame(blob, true, 102);
	EXPECT_EQ(READ_LE_UINT16(blob.data() + 2), 2);
	BackgroundAnimationBlob::advanceAnimFrame(blob, true, 105);
	EXPECT_EQ(READ_LE_UINT16(blob.data() + 2), 1) << "a jump past the step count starts over";
}

TEST(Qorv2AnimBlob, SequenceWithoutFrameCommandEnds) {
	Common::Array<byte> blob = arr(makeBlob({3, 1}, {patternFrame(1, 1, 1)}));
	// Neither step byte reaches 11, so advancing falls back to the first frame's offset.
	EXPECT_EQ(BackgroundAnimationBlob::advanceAnimFrame(blob, true, 2), AnimBlobView(blob).firstFrameOffset());
	EXPECT_EQ(BackgroundAnimationBlob::getCurrentPixelFrameNumber(blob), 1);
}

TEST(Qorv2AnimBlob, MirrorFlipsRowsAndStopsAtARecordThatDoesNotFit) {
	Common::Array<byte> blob = arr(makeBlob({11}, {patternFrame(3, 2, 1), patternFrame(2, 1, 7)}));
	Common::Array<byte> cut = blob;
	cut.pop_back();
	// The copy in cut is taken before mirroring, so it keeps the unmirrored pixels. It lacks the
	// second frame's last byte.
	BackgroundAnimationBlob::mirrorAnimBlob(blob);
	const uint first = AnimBlobView(blob).firstFrameOffset();
	// The 3x2 frame holds rows 1 2 3 and 4 5 6, and each row is reversed in place. The second
	// frame's pixels start at 16 + 10 = 26.
	EXPECT_EQ(Bytes(blob.data() + first + 10, blob.data() + first + 16), Bytes({3, 2, 1, 6, 5, 4}));
	EXPECT_EQ(Bytes(blob.data() + first + 26, blob.data() + first + 28), Bytes({8, 7}));
	BackgroundAnimationBlob::mirrorAnimBlob(cut);
	EXPECT_EQ(cut[first + 10], 3) << "the first frame is mirrored";
	EXPECT_EQ(cut[first + 26], 7) << "the cut one is left";
	// At 13 bytes the blob is shorter than the header, so mirroring must leave every byte as it
	// is.
	Common::Array<byte> tiny(13, 0);
	BackgroundAnimationBlob::mirrorAnimBlob(tiny);
	EXPECT_EQ(tiny, Common::Array<byte>(13, 0));
}

TEST(Qorv2AnimBlob, DecodedFramesFollowTheStepCount) {
	std::vector<BlobFrame> frames;
	for (int i = 0; i < 9; i++)
		frames.push_back(patternFrame(2, 1, (uint8_t)(10 * i)));
	const Common::Array<byte> blob = arr(makeBlob({11, 12, 13, 14}, frames));
	// The count comes from the four steps, not from the nine stored frames. Slot 4 then holds the
	// stored frame whose seed is 10 * 4 = 40.
	Common::Array<AnimFrame> decoded(BackgroundAnimationBlob::getAnimFrameCount(blob));
	decodeBlobFrames(blob, AnimBlobView(blob).frameCount(), decoded);
	ASSERT_EQ(decoded.size(), 5u);
	EXPECT_EQ(decoded[4].pixels[0], 40);
}
