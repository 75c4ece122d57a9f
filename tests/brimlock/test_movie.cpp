// The .mux decoder: frame table, chunks, the LZ and run-length codecs, timing and damaged movies.

#include "fixtures.h"

#include "support/warning_capture.h"

#include "movie/mux_decoder.h"
#include "movie/mux_player.h"

#include <gtest/gtest.h>

using namespace BrimlockTest;

namespace {

// Gives bytes 0 to 4 with a 9 wherever (i / 3 + seed) is a multiple of 7, so both literals and
// runs appear; seed 1 puts 9 at i = 18, 19 and 20.
Bytes pattern(size_t size, int seed) {
	Bytes b(size);
	for (size_t i = 0; i < size; i++)
		b[i] = (uint8_t)((i / 3 + seed) % 7 == 0 ? 9 : (i * seed) % 5);
	return b;
}

/** Opens a movie held in memory, recording what it shows, sets and queues. */
struct Recorder {
	Brimlock::MuxDecoder decoder;
	std::vector<Bytes> shown;
	Bytes palette;
	Bytes audio;

	// The callbacks are set before open so nothing the decoder emits is missed; each frame copies
	// width x height bytes from the header, each palette 768 bytes, and each audio buffer is
	// appended and then released here with free.
	bool open(const Bytes &movie) {
		decoder._onShowFrame = [this](const byte *frame) {
			const auto &h = decoder.getHeader();
			shown.push_back(Bytes(frame, frame + h.width * h.height));
		};
		decoder._onPalette = [this](const byte *p) { palette.assign(p, p + 768); };
		decoder._onAudio = [this](byte *samples, uint32 size) {
			audio.insert(audio.end(), samples, samples + size);
			free(samples);
		};
		return decoder.open(streamOf(movie));
	}
};

} // namespace

// Five frames: the first sets the palette with chunk 0x70, queues sound with 0x06, carries a 0x33
// chunk and a full video frame, then shows it with chunk 5; frame 2 is empty, frame 3 has chunk 4
// ahead of its show chunk, and frame 4 queues sound with 0x07 and shows.
TEST(BrimlockMux, FullAndDeltaFramesPackedAndPlain) {
	const Bytes frame0 = pattern(8 * 4, 1);
	Bytes frame1 = frame0;
	// Three pixels differ from frame 0, so the packed delta chunk built against frame 0 carries
	// only those changes.
	frame1[5] = 3, frame1[6] = 3, frame1[20] = 1;
	const Bytes frame3 = pattern(8 * 4, 3);
	const Bytes palette(768, 0x2A);
	const Bytes sound = {0x80, 0x90, 0x70};
	const Bytes movie = buildMux(8, 4, 11025, 1470,
	                             {{{0x70, palette}, {0x06, sound}, {0x33, {1, 2}}, muxVideoChunk(frame0, nullptr, false), {5, {}}},
	                              {muxVideoChunk(frame1, &frame0, true), {5, {}}},
	                              {},
	                              {muxVideoChunk(frame3, nullptr, true), {4, {}}, {5, {}}},
	                              {{0x07, sound}, {5, {}}}});
	Recorder r;
	ASSERT_TRUE(r.open(movie));
	ASSERT_EQ(r.decoder.getFrameCount(), 5u);
	for (uint32 i = 0; i < 5; i++)
		ASSERT_TRUE(r.decoder.readFrame(i)) << i;
	ASSERT_EQ(r.shown.size(), 3u); // frame 2 has no data; frame 3 ends before its show chunk
	EXPECT_EQ(r.shown[0], frame0);
	EXPECT_EQ(r.shown[1], frame1);
	EXPECT_EQ(r.shown[2], frame3); // the buffer holds frame 3 when frame 4 shows it
	EXPECT_EQ(r.palette, palette);
	// Both sound chunks, 0x06 and 0x07, queue the same three bytes, in frame order.
	EXPECT_EQ(r.audio, (Bytes{0x80, 0x90, 0x70, 0x80, 0x90, 0x70}));
}

TEST(BrimlockMux, RunLengthCodes) {
	// Fill nibble 0 takes one more count byte: 0 gives 20 pixels, 255 gives 275.
	struct Case {
		const char *name;
		std::function<void(MuxBitWriter &)> write;
		Bytes pixels;
		bool fullFrame;
		size_t expectedRun; // pixels of value 7 from the start
	} cases[] = {
	    {"fill of 20", [](MuxBitWriter &w) { w.bits("10"); w.nibble(0); w.byte(0); }, {7}, true, 20},
	    {"fill of 275", [](MuxBitWriter &w) { w.bits("10"); w.nibble(0); w.byte(255); }, {7}, true, 275},
	    {"fill of 19", [](MuxBitWriter &w) { w.bits("10"); w.nibble(15); }, {7}, true, 19},
	    {"1111 in a full frame is four pixels", [](MuxBitWriter &w) { w.bits("11110"); }, {7, 8}, true, 4},
	    {"11110 in a delta frame is four pixels", [](MuxBitWriter &w) { w.bits("11110"); }, {7}, false, 4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MuxBitWriter w(32);
		c.write(w);
		// 300 zero bytes leave room past the longest run, 275, so each count stops where the code
		// ends, not at the buffer's end.
		Bytes frame(300, 0);
		ASSERT_TRUE(Brimlock::decodeMuxFrame(w.out.data(), (uint32)w.out.size(), c.pixels.data(),
		                                     (uint32)c.pixels.size(), frame.data(), 300, c.fullFrame));
		size_t run = 0;
		while (run < frame.size() && frame[run] == 7)
			run++;
		EXPECT_EQ(run, c.expectedRun);
	}
	// All 32 bits of a control word are flags: 40 single pixels.
	MuxBitWriter w(32);
	for (int i = 0; i < 40; i++)
		w.bit(0);
	// 40 flag bits need two 32-bit control words: 8 bytes.
	EXPECT_EQ(w.out.size(), 8u);
	const Bytes pixels = pattern(40, 2);
	Bytes frame(40);
	ASSERT_TRUE(Brimlock::decodeMuxFrame(w.out.data(), 8, pixels.data(), 40, frame.data(), 40, true));
	EXPECT_EQ(frame, pixels);
	// A skip in a delta frame keeps the previous pixels.
	MuxBitWriter skip(32);
	// The skip code, a count of 3 and one single-pixel flag: pixels 0 to 2 keep 1, 2, 3, pixel 3
	// takes the 9 and pixel 4 is past the code.
	skip.bits("11111");
	skip.byte(3);
	skip.bit(0);
	Bytes kept = {1, 2, 3, 4, 5};
	const Bytes one = {9};
	ASSERT_TRUE(Brimlock::decodeMuxFrame(skip.out.data(), (uint32)skip.out.size(), one.data(), 1, kept.data(), 5, false));
	EXPECT_EQ(kept, (Bytes{1, 2, 3, 9, 5}));
}

TEST(BrimlockMux, LzUsesThirtyOneFlagsAWord) {
	const Bytes data = pattern(700, 5);
	const Bytes packed = compressMux(data, 3);
	Bytes out(data.size());
	ASSERT_TRUE(Brimlock::decompressMux(packed.data(), (uint32)packed.size(), out.data(), (uint32)out.size()));
	EXPECT_EQ(out, data);
	// An overlapping copy repeats its pattern.
	MuxBitWriter w(31);
	w.bit(1);
	w.nibble(1);
	w.byte('a');
	w.byte('b');
	w.bit(0);
	w.byte(2);
	w.nibble(4);
	Bytes repeated(8);
	ASSERT_TRUE(Brimlock::decompressMux(w.out.data(), (uint32)w.out.size(), repeated.data(), 8));
	EXPECT_EQ(std::string(repeated.begin(), repeated.end()), "abababab");
}

// Due time is frame x length x 1000 / factor: at 22050 and 5880, frame 1 is due at 66 ms (5880 /
// 88200 s, truncated) and frame 15 at 1000 ms; a zero rate or a zero period both give twelve
// frames a second.
TEST(BrimlockMux, FramesAreTimedOnTheAudioClockOrAtTwelvePerSecond) {
	struct Case {
		uint16 audioRate, framePeriod;
		uint32 frame;
		uint64 dueMs;
	} cases[] = {{22050, 5880, 1, 66}, {22050, 5880, 15, 1000}, {0, 5880, 12, 1000}, {22050, 0, 6, 500}};
	for (const Case &c : cases) {
		Brimlock::MuxHeader h;
		h.audioRate = c.audioRate;
		h.framePeriod = c.framePeriod;
		uint64 factor, length;
		Brimlock::getMuxFrameTiming(h, factor, length);
		EXPECT_EQ((uint64)c.frame * length * 1000 / factor, c.dueMs) << c.audioRate << "/" << c.framePeriod;
	}
}

TEST(BrimlockMux, DamagedMoviesStopWithAWarning) {
	const Bytes frame = pattern(16, 1);
	// Puts a raw payload in a chunk of type 0x6F followed by a show chunk, so the damage is met in
	// readFrame, not in open.
	auto withVideo = [&](const Bytes &payload) { return buildMux(4, 4, 0, 0, {{{0x6F, payload}, {5, {}}}}); };
	Bytes video = muxVideoChunk(frame, nullptr, false).payload;
	Bytes overflow = video;
	// The payload is a type byte and three 32-bit fields; the last two are set to 0xFFFFFFFF.
	overflow[5] = overflow[6] = overflow[7] = overflow[8] = 0xFF;
	overflow[9] = overflow[10] = overflow[11] = overflow[12] = 0xFF;
	Bytes tooLong = video;
	tooLong[9] += 1; // one more pixel value than the data holds
	Bytes badCopy = video;
	// A control stream whose first code copies from 5 bytes back before any byte is written.
	MuxBitWriter copyBack(31);
	copyBack.bit(0);
	copyBack.byte(5);
	copyBack.nibble(0);
	{
		Writer w;
		w.u8(4).u32(0).u32(2).u32(2).raw(copyBack.out);
		badCopy = w.bytes;
	}
	// Sixteen pixels for a 2 x 2 movie: the runs write past its 4 bytes.
	Bytes tooManyPixels = buildMux(2, 2, 0, 0, {{muxVideoChunk(pattern(16, 2), nullptr, false), {5, {}}}});
	Bytes shortHeader = buildMux(4, 4, 0, 0, {{{5, {}}}});
	// The header's own size field becomes 31, under the 32 bytes the decoder needs.
	shortHeader[4] = 31;
	shortHeader[5] = 0;
	Bytes moreFrames = buildMux(4, 4, 0, 0, {{{5, {}}}});
	// Claims 9 frames while the frame table has one entry.
	moreFrames[6] = 9;
	Bytes huge = buildMux(4, 4, 0, 0, {{{5, {}}}});
	// Two header bytes set to 0xFFFF give a frame size no screen holds, so open refuses it.
	huge[28] = 0xFF, huge[29] = 0xFF;
	Bytes truncated = withVideo(video);
	// Dropping the last 12 bytes leaves the video chunk's stated size running past the stream.
	truncated.resize(truncated.size() - 12);

	struct Case {
		const char *name;
		Bytes movie;
		bool opens;
		const char *warning;
	} cases[] = {
	    {"header under 32", shortHeader, false, "header of 31 bytes is too short"},
	    {"frame bigger than the screen", huge, false, "does not fit the screen"},
	    {"video chunk under 13 bytes", withVideo({4, 0, 0}), true, "video chunk of 3 bytes"},
	    {"sizes overflowing", withVideo(overflow), true, "does not match its chunk"},
	    {"sizes past the data", withVideo(tooLong), true, "does not match its chunk"},
	    {"copy before the output start", withVideo(badCopy), true, "copy from 5 bytes back at output byte 0"},
	    {"runs past width x height", tooManyPixels, true, "leaves the frame"},
	    {"chunk past the end", truncated, true, "past the end of the movie"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestSupport::WarningCapture warnings;
		Recorder r;
		ASSERT_EQ(r.open(c.movie), c.opens);
		// A movie that opens must still fail on its first frame, warning rather than showing
		// damage.
		if (c.opens) {
			EXPECT_FALSE(r.decoder.readFrame(0));
		}
		EXPECT_TRUE(warnings.saw(c.warning)) << warnings.all();
	}
	TestSupport::WarningCapture warnings;
	Recorder r;
	ASSERT_TRUE(r.open(moreFrames));
	// The count is cut to the table's one entry instead of the header's 9.
	EXPECT_EQ(r.decoder.getFrameCount(), 1u);
	EXPECT_TRUE(warnings.saw("9 frames but a table of 1"));
}
