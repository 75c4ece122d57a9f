/*
 * Checks the stream types built from sample data against expected decoded samples, lengths and end
 * flags, and checks the Timestamp arithmetic that seeking and looping rely on. Raw streams are
 * made from byte buffers with format flags, and each case is read out with readAll, rewound and
 * read again. Looping, sub-range, silent and queuing streams are built on top of small sample
 * streams from makeSampleStream. Tests that expect refusals install a WarningCapture first, so
 * that the warning text can be matched afterwards.
 */
#include <gtest/gtest.h>

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "audio/timestamp.h"
#include "common/memstream.h"
#include "support/tempdir.h"

#include "audio_test_support.h"
#include "support/warning_capture.h"
#include "support/case_names.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using namespace Audio;
using AudioTest::makeSampleStream;
using AudioTest::readAll;

// --- Raw streams ------------------------------------------------------------

struct RawCase {
	// Used by PrintTo and by the suite's name generator, so each case and its failures are
	// labelled by this name.
	const char *name;
	// Copied into a fresh malloc buffer whose ownership passes to the stream.
	std::vector<byte> bytes;
	byte flags;
	// Decoded samples in playing order, with stereo samples interleaved as left then right.
	std::vector<int16> expected;
};

// Lets gtest print a failing parameter by its name instead of dumping its byte vector.
void PrintTo(const RawCase &c, std::ostream *os) {
	*os << c.name;
}

class RawFormatTest : public testing::TestWithParam<RawCase> {};

TEST_P(RawFormatTest, DecodesEverySampleOfTheLayout) {
	const RawCase &c = GetParam();
	// The extra byte keeps the allocation nonzero for the empty case. With DisposeAfterUse::YES
	// the stream frees this buffer, so the test never frees it.
	byte *data = (byte *)malloc(c.bytes.size() + 1);
	if (!c.bytes.empty())
		memcpy(data, c.bytes.data(), c.bytes.size());
	std::unique_ptr<Audio::SeekableAudioStream> stream(
	    Audio::makeRawStream(data, (uint32)c.bytes.size(), 8000, c.flags, Common::DisposeAfterUse::YES));
	ASSERT_TRUE(stream);

	const bool stereo = (c.flags & Audio::FLAG_STEREO) != 0;
	EXPECT_EQ(stream->isStereo(), stereo);
	EXPECT_EQ(stream->getRate(), 8000);
	// Frames are samples divided by channels; for example, stereo16LE decodes 4 samples into 2
	// frames.
	EXPECT_EQ(stream->getLength().totalNumberOfFrames(), (int)c.expected.size() / (stereo ? 2 : 1));
	EXPECT_EQ(readAll(*stream), c.expected);
	EXPECT_TRUE(stream->endOfData());

	// Rewinding plays the same samples again.
	ASSERT_TRUE(stream->rewind());
	// Right after a rewind, only the empty case may already report end of data.
	EXPECT_FALSE(stream->endOfData() && !c.expected.empty());
	EXPECT_EQ(readAll(*stream), c.expected);
}

// Expected values follow from the bytes; for example, unsigned 0x81 is 0x01 above the midpoint, so
// 1 << 8 = 256, and unsigned16BE 0x7FFF flips its top bit to 0xFFFF, which is -1.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RawFormatTest,
    testing::Values(
        RawCase{"unsigned8", {0x00, 0x80, 0xFF, 0x81}, FLAG_UNSIGNED, {-32768, 0, 32512, 256}},
        RawCase{"signed8", {0x80, 0x00, 0x7F, 0xFF}, 0, {-32768, 0, 32512, -256}},
        RawCase{"signed16LE", {0x34, 0x12, 0x00, 0x80}, FLAG_16BITS | FLAG_LITTLE_ENDIAN, {0x1234, -32768}},
        RawCase{"signed16BE", {0x12, 0x34, 0xFF, 0xFE}, FLAG_16BITS, {0x1234, -2}},
        RawCase{"unsigned16LE", {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00}, FLAG_16BITS | FLAG_LITTLE_ENDIAN | FLAG_UNSIGNED,
                {0, 32767, -32768}},
        RawCase{"unsigned16BE", {0x80, 0x01, 0x7F, 0xFF}, FLAG_16BITS | FLAG_UNSIGNED, {1, -1}},
        RawCase{"stereo8", {0x80, 0x90, 0x70, 0x80}, FLAG_UNSIGNED | FLAG_STEREO, {0, 4096, -4096, 0}},
        RawCase{"stereo16LE", {0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0xFE, 0xFF},
                FLAG_16BITS | FLAG_LITTLE_ENDIAN | FLAG_STEREO, {1, -1, 2, -2}},
        // A trailing partial sample or frame is not played.
        RawCase{"oddByte16", {0x01, 0x00, 0x7F}, FLAG_16BITS | FLAG_LITTLE_ENDIAN, {1}},
        RawCase{"halfFrameStereo8", {0x80, 0x80, 0xFF}, FLAG_UNSIGNED | FLAG_STEREO, {0, 0}},
        RawCase{"empty", {}, FLAG_UNSIGNED, {}}),
    [](const testing::TestParamInfo<RawCase> &info) { return std::string(info.param.name); });

TEST(RawStreamTest, SeeksToAFrameAndRefusesPositionsPastTheEnd) {
	// Eight interleaved samples make 4 stereo frames at 1000 Hz, so each frame lasts 1 ms.
	std::unique_ptr<SeekableAudioStream> stream(makeSampleStream({10, 11, 20, 21, 30, 31, 40, 41}, 1000, true));
	ASSERT_TRUE(stream->seek(Timestamp(0, 2, 1000)));
	EXPECT_EQ(readAll(*stream), (std::vector<int16>{30, 31, 40, 41}));
	// Milliseconds are converted at the stream's rate: 1 ms = frame 1.
	ASSERT_TRUE(stream->seek(1u));
	EXPECT_EQ(readAll(*stream), (std::vector<int16>{20, 21, 30, 31, 40, 41}));
	// Frame 5 lies past the last frame (frame 3), so this seek is refused.
	EXPECT_FALSE(stream->seek(Timestamp(0, 5, 1000)));
	EXPECT_TRUE(stream->endOfData());
}

TEST(RawStreamTest, RefusesANullStreamAndAnUnusableRate) {
	// Without a source stream there is nothing to decode, so the result is null.
	EXPECT_EQ(makeRawStream((Common::SeekableReadStream *)nullptr, 8000, 0), nullptr);
	TestSupport::WarningCapture warnings;
	// The owned buffer is freed on refusal (the sanitizer build checks the leak).
	byte *data = (byte *)malloc(4);
	EXPECT_EQ(makeRawStream(data, 4, 0, FLAG_UNSIGNED, Common::DisposeAfterUse::YES), nullptr);
	EXPECT_TRUE(warnings.saw("rate 0"));
}

TEST(RawStreamTest, AReadStoppingEarlyEndsTheSound) {
	// A stream that claims 8 bytes but delivers 4: what came is played.
	class ShortStream : public Common::MemoryReadStream {
	public:
		// The memory holds only 8 bytes, while size() below reports 16.
		ShortStream(const byte *data) : MemoryReadStream(data, 8) {}
		int64 size() const override { return 16; }
	};
	static const byte bytes[8] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87};
	TestSupport::WarningCapture warnings;
	std::unique_ptr<SeekableAudioStream> stream(makeRawStream(new ShortStream(bytes), 8000, FLAG_UNSIGNED));
	const std::vector<int16> got = readAll(*stream);
	// Eight unsigned 8-bit bytes give 8 samples. The warning reports the 16 - 8 = 8 bytes that
	// never arrived.
	EXPECT_EQ(got.size(), 8u);
	EXPECT_TRUE(stream->endOfData());
	EXPECT_TRUE(warnings.saw("ends 8 bytes early"));
}

// --- Looping ----------------------------------------------------------------

class LoopCountTest : public testing::TestWithParam<uint> {};

// The expected output is the 3-sample source repeated once per loop.
TEST_P(LoopCountTest, PlaysTheStreamThatManyTimes) {
	const uint loops = GetParam();
	std::unique_ptr<AudioStream> stream(makeLoopingAudioStream(makeSampleStream({1, 2, 3}, 8000), loops));
	std::vector<int16> expected;
	for (uint i = 0; i < loops; i++)
		expected.insert(expected.end(), {1, 2, 3});
	EXPECT_EQ(readAll(*stream), expected);
	EXPECT_TRUE(stream->endOfData());
	EXPECT_TRUE(stream->endOfStream());
}

// NumberName builds each case's test name from the loop count.
INSTANTIATE_TEST_SUITE_P(Counts, LoopCountTest, testing::Values(1u, 2u, 3u, 7u),
                         TestSupport::NumberName{"loops"});

TEST(LoopingStreamTest, ZeroLoopsNeverEndsAndCountsPasses) {
	// A loop count of 0 means the source repeats endlessly.
	LoopingAudioStream stream(makeSampleStream({5, 6}, 8000), 0);
	int16 buffer[7];
	for (int round = 0; round < 10; round++) {
		// A 7-sample read does not line up with the 2-sample source, so reads end partway through
		// a pass.
		ASSERT_EQ(stream.readBuffer(buffer, 7), 7);
		EXPECT_FALSE(stream.endOfData());
	}
	// 70 samples = 35 passes of 2 samples.
	EXPECT_EQ(stream.getCompleteIterations(), 35u);
	// Sample 69 has an odd index, so it is the second sample of the 35th pass, which is 6.
	EXPECT_EQ(buffer[6], 6); // sample 69: the second of its pass
}

TEST(LoopingStreamTest, AnEmptyStreamEndsInsteadOfSpinning) {
	LoopingAudioStream stream(makeSampleStream({}, 8000), 0);
	int16 buffer[4];
	// With no samples, an endless loop returns 0 and ends rather than restarting forever.
	EXPECT_EQ(stream.readBuffer(buffer, 4), 0);
	EXPECT_TRUE(stream.endOfStream());
}

TEST(LoopingStreamTest, LoopsAPartOfASeekableStream) {
	// Frames 2..4 of 0..7, three times.
	std::unique_ptr<AudioStream> stream(makeLoopingAudioStream(makeSampleStream({0, 1, 2, 3, 4, 5, 6, 7}, 1000),
	                                                           Timestamp(2, 1000), Timestamp(5, 1000), 3));
	// The end timestamp is exclusive, so frames 2, 3 and 4 are played.
	EXPECT_EQ(readAll(*stream), (std::vector<int16>{2, 3, 4, 2, 3, 4, 2, 3, 4}));

	// An end of 0 means the stream's end.
	stream.reset(makeLoopingAudioStream(makeSampleStream({0, 1, 2, 3}, 1000), Timestamp(3, 1000), Timestamp(), 2));
	EXPECT_EQ(readAll(*stream), (std::vector<int16>{3, 3}));

	TestSupport::WarningCapture warnings;
	// Starting at frame 2 of a 2-frame stream leaves an empty range, so no stream is made.
	EXPECT_EQ(makeLoopingAudioStream(makeSampleStream({0, 1}, 1000), Timestamp(2, 1000), Timestamp(), 2), nullptr);
	EXPECT_TRUE(warnings.saw("is empty"));
}

TEST(SubSeekableStreamTest, IsASeekableWindowOfItsParent) {
	// The stereo parent has 5 frames, and the window covers frames 1 to 3.
	SubSeekableAudioStream sub(makeSampleStream({0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, 1000, true), Timestamp(1, 1000),
	                           Timestamp(4, 1000));
	EXPECT_TRUE(sub.isStereo());
	EXPECT_EQ(sub.getLength().totalNumberOfFrames(), 3);
	EXPECT_EQ(readAll(sub), (std::vector<int16>{1, 1, 2, 2, 3, 3}));
	// Seek positions are relative to the window, so frame 2 here is parent frame 3.
	ASSERT_TRUE(sub.seek(Timestamp(0, 2, 1000)));
	EXPECT_EQ(readAll(sub), (std::vector<int16>{3, 3}));
	// Frame 4 is past the window's 3 frames, so this seek is refused.
	EXPECT_FALSE(sub.seek(Timestamp(0, 4, 1000)));

	// Bounds past the parent are clamped to it.
	SubSeekableAudioStream tail(makeSampleStream({7, 8, 9}, 1000), Timestamp(2, 1000), Timestamp(60000, 1000));
	// The end at 60 s is clamped to the parent's 3 frames, which leaves only frame 2.
	EXPECT_EQ(tail.getLength().totalNumberOfFrames(), 1);
	EXPECT_EQ(readAll(tail), (std::vector<int16>{9}));
}

TEST(SilentStreamTest, GivesZerosForItsLength) {
	std::unique_ptr<SeekableAudioStream> silence(makeSilentAudioStream(11025, true, 5));
	// 5 stereo frames give 10 samples.
	EXPECT_EQ(readAll(*silence), std::vector<int16>(10, 0));
	EXPECT_EQ(silence->getLength().totalNumberOfFrames(), 5);
}

// --- Queuing ----------------------------------------------------------------

TEST(QueuingStreamTest, NeverEndsUntilFinishedAndDrained) {
	std::unique_ptr<QueuingAudioStream> queue(makeQueuingAudioStream(11025, false));
	ASSERT_TRUE(queue);
	int16 buffer[16];
	// An empty queue reports no data yet, but its stream has not ended, because more may still be
	// queued.
	EXPECT_EQ(queue->readBuffer(buffer, 16), 0);
	EXPECT_TRUE(queue->endOfData());
	EXPECT_FALSE(queue->endOfStream());

	// An unsigned 8-bit buffer freed by the queue, and one the caller keeps.
	byte *owned = (byte *)malloc(3);
	owned[0] = 0x80, owned[1] = 0x81, owned[2] = 0x7F;
	static const byte kept[2] = {0x90, 0x70};
	queue->queueBuffer(owned, 3, Common::DisposeAfterUse::YES, FLAG_UNSIGNED);
	queue->queueBuffer(const_cast<byte *>(kept), 2, Common::DisposeAfterUse::NO, FLAG_UNSIGNED);
	queue->queueAudioStream(makeSampleStream({77}, 11025));
	EXPECT_EQ(queue->numQueuedStreams(), 3u);
	EXPECT_FALSE(queue->endOfData());

	// 3 + 2 + 1 samples. Unsigned 0x90 is 0x10 above the midpoint, so 0x10 << 8 = 4096, and 0x70
	// gives -4096.
	ASSERT_EQ(queue->readBuffer(buffer, 16), 6);
	EXPECT_EQ(std::vector<int16>(buffer, buffer + 6), (std::vector<int16>{0, 256, -256, 4096, -4096, 77}));
	// Streams that are fully read leave the queue.
	EXPECT_EQ(queue->numQueuedStreams(), 0u);
	EXPECT_FALSE(queue->endOfStream());

	queue->queueAudioStream(makeSampleStream({1, 2}, 11025));
	// finish() only ends the stream once everything queued has been read.
	queue->finish();
	EXPECT_FALSE(queue->endOfStream());
	EXPECT_EQ(queue->readBuffer(buffer, 16), 2);
	EXPECT_TRUE(queue->endOfStream());
}

TEST(QueuingStreamTest, RefusesStreamsOfAnotherShapeAndLateStreams) {
	std::unique_ptr<QueuingAudioStream> queue(makeQueuingAudioStream(22050, true));
	TestSupport::WarningCapture warnings;
	// This stream has the wrong rate, and the next one is mono, so each is refused with one
	// warning.
	queue->queueAudioStream(makeSampleStream({1, 2}, 11025, true));
	queue->queueAudioStream(makeSampleStream({1, 2}, 22050, false));
	EXPECT_EQ(queue->numQueuedStreams(), 0u);
	EXPECT_EQ(warnings.lines().size(), 2u);

	// A stereo queue reads raw buffers as stereo even without the flag.
	byte *data = (byte *)malloc(4);
	data[0] = 0x80, data[1] = 0xFF, data[2] = 0x00, data[3] = 0x80;
	queue->queueBuffer(data, 4, Common::DisposeAfterUse::YES, FLAG_UNSIGNED);
	queue->finish();
	// Queued after finish(), so it is refused and the read below gets only the raw buffer.
	queue->queueAudioStream(makeSampleStream({1, 2}, 22050, true));
	EXPECT_TRUE(warnings.saw("after finish"));
	// The four bytes are read as two stereo frames: 0x80 gives 0, 0xFF gives 32512 and 0x00 gives
	// -32768.
	EXPECT_EQ(readAll(*queue), (std::vector<int16>{0, 32512, -32768, 0}));
	EXPECT_TRUE(queue->endOfStream());
}

// --- Timestamp --------------------------------------------------------------

TEST(TimestampTest, SplitsPositionsIntoSecondsAndFrames) {
	// 1500 ms at 44100 Hz is 1 s plus 22050 frames, so 66150 frames in total.
	const Timestamp t(1500, 44100);
	EXPECT_EQ(t.secs(), 1);
	EXPECT_EQ(t.numberOfFrames(), 22050);
	EXPECT_EQ(t.totalNumberOfFrames(), 66150);
	EXPECT_EQ(t.msecs(), 1500);
	EXPECT_EQ(t.framerate(), 44100u);

	// Frames past a second carry over.
	const Timestamp u(2, 30, 25);
	// 30 frames at 25 fps is 1 s and 5 frames. Added to 2 s this gives 3 s, and 5 frames of 40 ms
	// each make 3200 ms.
	EXPECT_EQ(u.secs(), 3);
	EXPECT_EQ(u.numberOfFrames(), 5);
	EXPECT_EQ(u.msecs(), 3200);
}

TEST(TimestampTest, MillisecondStepsStayExactAtRatesThatDoNotDivideThem) {
	// 1 ms is 44.1 frames at 44100 Hz and 0.015 frames at 15 fps: a thousand
	// steps must land exactly on one second in both.
	for (uint rate : {44100u, 15u, 11025u, 7u}) {
		Timestamp t(0, rate);
		for (int i = 0; i < 1000; i++)
			t = t.addMsecs(1);
		EXPECT_EQ(t, Timestamp(1000, rate)) << rate;
		EXPECT_EQ(t.totalNumberOfFrames(), (int)rate) << rate;
		EXPECT_EQ(t.msecs(), 1000) << rate;
	}
	// 100 ms at 15 fps is 1.5 frames: frame 1, still exactly 100 ms.
	const Timestamp t = Timestamp(0, 15).addMsecs(100);
	EXPECT_EQ(t.numberOfFrames(), 1);
	EXPECT_EQ(t.msecs(), 100);
	// A factor above 1 shows the position is kept at a finer internal rate, which is how the half
	// frame survives.
	EXPECT_GT(t.framerateFactor(), 1u);
}

TEST(TimestampTest, ArithmeticAndComparisonAcrossRates) {
	const Timestamp a(0, 30, 60);       // 0.5 s
	const Timestamp b(0, 22050, 44100); // 0.5 s
	// Both are half a second, so they compare equal even though their rates differ.
	EXPECT_EQ(a, b);
	EXPECT_LT(a, b.addFrames(1));
	EXPECT_GT(a.addFrames(1), b);

	const Timestamp sum = a + b; // in a's rate
	EXPECT_EQ(sum.framerate(), 60u);
	// 0.5 s + 0.5 s is 60 frames at a's rate of 60.
	EXPECT_EQ(sum.totalNumberOfFrames(), 60);

	const Timestamp diff = Timestamp(250, 1000) - Timestamp(1000, 1000);
	EXPECT_EQ(diff.msecs(), -750);
	// -750 ms is stored as -1 s plus a non-negative 250 ms frame part.
	EXPECT_EQ(diff.secs(), -1);
	EXPECT_EQ(diff.numberOfFrames(), 250);
	EXPECT_EQ(diff.totalNumberOfFrames(), -750);
	// 750 ms at 8000 Hz is 6000 frames.
	EXPECT_EQ(Timestamp(1000, 8000).frameDiff(Timestamp(250, 8000)), 6000);
	EXPECT_EQ(Timestamp(1000, 8000).msecsDiff(Timestamp(250, 8000)), 750);
	EXPECT_EQ((-Timestamp(0, 3, 8)).totalNumberOfFrames(), -3);
	// 5 - 7 = -2 frames, going below zero.
	EXPECT_EQ(Timestamp(0, 5, 8).addFrames(-7).totalNumberOfFrames(), -2);
}

TEST(TimestampTest, ConvertingRoundsToTheNearestFrame) {
	// 1 frame at 3 Hz is 14700 frames at 44100 Hz; 1 frame of 44100 is 0.68 of 30000 → 1.
	EXPECT_EQ(Timestamp(0, 1, 3).convertToFramerate(44100).totalNumberOfFrames(), 14700);
	EXPECT_EQ(Timestamp(0, 1, 44100).convertToFramerate(30000).totalNumberOfFrames(), 1);
	// 1/44100 s at 20000 Hz is 0.45 of a frame, which rounds down to 0.
	EXPECT_EQ(Timestamp(0, 1, 44100).convertToFramerate(20000).totalNumberOfFrames(), 0);
	// A whole second converts exactly and carries.
	EXPECT_EQ(Timestamp(0, 44099, 44100).convertToFramerate(100).totalNumberOfFrames(), 100);
	// 1.5 s × 22050 = 33075 frames.
	EXPECT_EQ(Timestamp(1500, 1000).convertToFramerate(22050).totalNumberOfFrames(), 33075);
}

} // namespace
