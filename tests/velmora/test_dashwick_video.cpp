/*
 * Checks DashwickVideo against films the fixture writes into its folder: which AVI and Bink files
 * load, decoding by frame number forward and back, budgeted preparation and prefetching, the frame
 * cache and its size limit, the mapping from time to frame, stretched drawing, and restoring a
 * scrambled header from an indexed or a plain table file. Each test drives the single fixture
 * member video in order: a load, then decode, prepare, prefetch or cache calls, and sometimes
 * close. shown() reads the pixel at (5, 7) of the current frame, and the tests compare it with
 * aviPixel for the frame number that should be on screen.
 */
#include "common/memstream.h"
#include "graphics/managed_surface.h"
#include "support/warning_capture.h"

#include "dashwick/film/video.h"
#include "dashwick_film_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickFilms;

class DashwickVideoTest : public FilmFixture {
protected:
	/** Writes `bytes` as `name` and loads it. */
	bool loadFilm(const Bytes &bytes, const char *name = "DATAVA01.001") {
		// The film is written under the given name first, so load finds it in the same folder the
		// header tables are read from.
		folder->write(name, bytes);
		return video.load(name);
	}
	/** The shown frame's pixel at (5, 7). */
	uint16 shown() const {
		// The expectation flags a missing frame, and the conditional then returns 0 so a null
		// frame is never dereferenced.
		EXPECT_NE(video.currentFrame(), nullptr);
		return video.currentFrame() ? pixelAt(*video.currentFrame(), 5, 7) : 0;
	}

	DashwickVideo video;
};

// Cut films are refused even at exactly 1024 bytes, as are films carrying sound and data with
// neither a signature nor a table; after a refusal no frame is shown and isBink stays false.
TEST_F(DashwickVideoTest, WhatLoads) {
	const Bytes avi = aviFilm(4);
	Bytes padded = avi;
	padded.resize(1024, 0);
	Bytes garbage(4096, 0x33);
	struct Case {
		const char *name;
		Bytes bytes;
		bool loads;
		bool bink;
	} cases[] = {
	    {"avi", avi, true, false},
	    {"bink", binkFilm(3), true, true},
	    {"a 1023-byte file", Bytes(avi.begin(), avi.begin() + 1023), false, false},
	    {"a 1024-byte file holding a cut film", Bytes(avi.begin(), avi.begin() + 1024), false, false},
	    {"an avi with sound", aviFilm(4, 64, 48, 8000), false, false},
	    {"a bink with a sound track", binkFilm(3, 64, 48, 1), false, false},
	    {"no signature and no table", garbage, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestSupport::WarningCapture quiet;
		EXPECT_EQ(loadFilm(c.bytes), c.loads);
		EXPECT_EQ(video.loaded(), c.loads);
		EXPECT_EQ(video.isBink(), c.bink);
		// A successful load leaves frame 0 decoded and on screen with no further call.
		EXPECT_EQ(video.currentFrame() != nullptr, c.loads) << "frame 0 is shown after a load";
		if (c.loads) {
			EXPECT_EQ(video.decoderFrame(), 0);
		}
	}
	EXPECT_FALSE(video.load("DATAVZ99.001")) << "a missing film";
}

// Forward and backward targets, by decoding or by seeking, must each land exactly on the frame and
// show its pixels. Frame 12 of a 12-frame film (frames 0 to 11) is refused by all three calls.
TEST_F(DashwickVideoTest, FramesByNumberForwardAndBack) {
	ASSERT_TRUE(loadFilm(aviFilm(12)));
	EXPECT_EQ(shown(), aviPixel(0, 5, 7));
	const struct {
		uint frame;
		bool seek;
	} steps[] = {{9, false}, {5, false}, {5, true}, {11, true}, {0, false}, {3, false}};
	for (const auto &step : steps) {
		SCOPED_TRACE(step.frame);
		EXPECT_TRUE(step.seek ? video.seekToFrame(step.frame) : video.decodeToFrame(step.frame));
		EXPECT_EQ(video.decoderFrame(), (int)step.frame);
		EXPECT_EQ(shown(), aviPixel((int)step.frame, 5, 7));
	}
	EXPECT_FALSE(video.decodeToFrame(12));
	EXPECT_FALSE(video.seekToFrame(12));
	EXPECT_EQ(video.prepareFrame(12, 4), DashwickVideo::kFailed);
	EXPECT_EQ(video.decoderFrame(), 3) << "a request past the end moves nothing";
}

// From frame 3 toward 12 with a budget of 4 the decoder moves 3, 7, 11, then 12 once only one
// frame is left; a budget of 0 never advances it, yet reports kReady once frame 12 is reached.
TEST_F(DashwickVideoTest, BudgetedPreparationSteps) {
	ASSERT_TRUE(loadFilm(binkFilm(16)));
	ASSERT_TRUE(video.decodeToFrame(3));
	const struct {
		uint budget;
		DashwickVideo::Readiness result;
		int decoderAt;
	} calls[] = {{0, DashwickVideo::kNotYet, 3},
	             {4, DashwickVideo::kNotYet, 7},
	             {4, DashwickVideo::kNotYet, 11},
	             {4, DashwickVideo::kReady, 12},
	             {0, DashwickVideo::kReady, 12}};
	for (const auto &call : calls) {
		EXPECT_EQ(video.prepareFrame(12, call.budget), call.result);
		EXPECT_EQ(video.decoderFrame(), call.decoderAt);
	}
	ASSERT_TRUE(video.decodeToFrame(12));
	const uint16 twelve = shown();
	EXPECT_EQ(video.prepareFrame(2, 1), DashwickVideo::kReady) << "a seek back leaves one frame to decode";
	EXPECT_EQ(video.decoderFrame(), 2);
	EXPECT_NE(shown(), twelve);
}

// Prefetching decodes ahead without changing what draw shows. The budgets 1 and 3 add up to 4, the
// distance from frame 2 to frame 6, so the second call reaches kReady.
TEST_F(DashwickVideoTest, PrefetchingKeepsThePictureShown) {
	ASSERT_TRUE(loadFilm(aviFilm(10)));
	ASSERT_TRUE(video.decodeToFrame(2));
	Graphics::ManagedSurface before(64, 48, filmFormat());
	Graphics::ManagedSurface after(64, 48, filmFormat());
	video.draw(before, Common::Rect(0, 0, 64, 48));

	EXPECT_EQ(video.prefetchFrame(6, 0), DashwickVideo::kNotYet);
	EXPECT_EQ(video.decoderFrame(), 2) << "budget 0 never decodes";
	EXPECT_EQ(video.prefetchFrame(6, 1), DashwickVideo::kNotYet);
	EXPECT_EQ(video.prefetchFrame(6, 3), DashwickVideo::kReady);
	EXPECT_EQ(video.decoderFrame(), 6);
	EXPECT_EQ(video.prefetchFrame(6, 0), DashwickVideo::kReady) << "already decoded";
	video.draw(after, Common::Rect(0, 0, 64, 48));
	EXPECT_EQ(pixelAt(after.rawSurface(), 5, 7), aviPixel(2, 5, 7));
	// 64 by 48 pixels at 2 bytes each: the whole drawn picture is byte for byte the same as before
	// the prefetch.
	EXPECT_EQ(memcmp(before.getPixels(), after.getPixels(), 64 * 48 * 2), 0);

	EXPECT_EQ(video.prepareFrame(6, 0), DashwickVideo::kReady) << "the prefetched frame shows at once";
	EXPECT_EQ(shown(), aviPixel(6, 5, 7));
}

// cacheFrames only marks frames; they are stored as the decoder passes them, here on the way to
// frame 7. Once stored, prepareFrame shows them without moving the decoder.
TEST_F(DashwickVideoTest, CachedFramesNeedNoDecoding) {
	ASSERT_TRUE(loadFilm(aviFilm(8)));
	// 64 x 48 pixels x 2 bytes = 6144 bytes per frame.
	const uint32 frameBytes = 64 * 48 * 2;
	video.cacheFrames(0, 3);
	EXPECT_EQ(video.cacheSize(), 4 * frameBytes);
	EXPECT_TRUE(video.isCached(0)) << "the frame the decoder stands at is kept at once";
	video.cacheFrames(2, 5);
	// Range 2 to 5 overlaps 0 to 3, so only frames 4 and 5 are added: 4 + 2 = 6 frames.
	EXPECT_EQ(video.cacheSize(), 6 * frameBytes) << "frames already wanted cost nothing more";
	ASSERT_TRUE(video.decodeToFrame(7));
	for (uint n = 0; n < 8; n++) {
		EXPECT_EQ(video.isCached(n), n <= 5) << n;
	}
	for (uint n : {4u, 1u, 5u}) {
		EXPECT_EQ(video.prepareFrame(n, 0), DashwickVideo::kReady) << n;
		EXPECT_EQ(video.decoderFrame(), 7) << "a kept frame does not move the decoder";
		EXPECT_EQ(shown(), aviPixel((int)n, 5, 7));
	}
	// A range whose first frame is past its last, and a range ending at 8 in an 8-frame film, are
	// both dropped whole.
	video.cacheFrames(5, 3);
	video.cacheFrames(0, 8);
	EXPECT_EQ(video.cacheSize(), 6 * frameBytes) << "bad ranges are ignored";
	video.close();
	EXPECT_EQ(video.cacheSize(), 0u);
	EXPECT_FALSE(video.isCached(0));
}

TEST_F(DashwickVideoTest, CacheLimitMarksNothingOfARangeTooLarge) {
	// 1024 x 1024 frames: 2 MiB each, so 32 fit in 64 MiB.
	ASSERT_TRUE(loadFilm(binkFilm(36, 1024, 1024)));
	// Each frame is 1024 x 1024 x 2 = 2^21 bytes, so frames 0 to 29 take 30 << 21 (60 MiB).
	video.cacheFrames(0, 29);
	EXPECT_EQ(video.cacheSize(), 30u << 21);
	// Range 28 to 32 adds frames 30, 31 and 32, making 33 frames (66 MiB), so the whole range is
	// refused rather than cut short.
	video.cacheFrames(28, 32);
	EXPECT_EQ(video.cacheSize(), 30u << 21) << "two more frames would fit, three do not";
	ASSERT_TRUE(video.decodeToFrame(33));
	EXPECT_FALSE(video.isCached(30));
	EXPECT_TRUE(video.isCached(29));
}

// With no film the answer is 0. For this film one frame lasts 100 ms (99 gives 0, 100 gives 1),
// and results are not clamped to the frame count: 1200 ms gives 12 and 5000 ms gives 50.
TEST_F(DashwickVideoTest, FrameAtTimeSpreadsFramesOverTheDuration) {
	EXPECT_EQ(video.frameAtTime(500), 0u) << "no film";
	ASSERT_TRUE(loadFilm(aviFilm(12)));
	const struct {
		uint32 ms;
		uint frame;
	} cases[] = {{0, 0}, {99, 0}, {100, 1}, {550, 5}, {1199, 11}, {1200, 12}, {5000, 50}};
	for (const auto &c : cases) {
		EXPECT_EQ(video.frameAtTime(c.ms), c.frame) << c.ms;
	}
}

// The 64 by 48 frame fills the 128 by 96 rectangle at a scale of 2: target (160, 90) shows source
// (30, 20), and the rectangle's right and bottom edges, at 228 and 146, stay untouched.
TEST_F(DashwickVideoTest, DrawStretchesTheFrame) {
	ASSERT_TRUE(loadFilm(aviFilm(2)));
	Graphics::ManagedSurface target(256, 200, filmFormat());
	target.clear(0xFFFF);
	video.draw(target, Common::Rect(100, 50, 228, 146));
	EXPECT_EQ(pixelAt(target.rawSurface(), 99, 50), 0xFFFF);
	EXPECT_EQ(pixelAt(target.rawSurface(), 100, 50), aviPixel(0, 0, 0));
	EXPECT_EQ(pixelAt(target.rawSurface(), 100 + 2 * 30, 50 + 2 * 20), aviPixel(0, 30, 20));
	EXPECT_EQ(pixelAt(target.rawSurface(), 227, 145), aviPixel(0, 63, 47));
	EXPECT_EQ(pixelAt(target.rawSurface(), 228, 146), 0xFFFF);
}

TEST_F(DashwickVideoTest, AHeaderStatingMoreFramesThanTheFileHolds) {
	Bytes film = aviFilm(4);
	const size_t strh = VideoTest::findTag(film, "strh");
	ASSERT_NE(strh, std::string::npos);
	// The tag is followed by a 4-byte size, so +8 reaches the chunk data; offset 32 of the stream
	// header is its length, and offset 16 of the main header (next line) is the total frame count.
	VideoTest::set32(film, strh + 8 + 32, 4194308); // the stream's length in frames
	VideoTest::set32(film, VideoTest::findTag(film, "avih") + 8 + 16, 4194308);
	ASSERT_TRUE(loadFilm(film));
	// The frame count is kept no larger than the file size, so caching the whole claimed range
	// stays bounded; decoding still stops at the frames the file really holds.
	EXPECT_LE(video.frameCount(), film.size());
	video.cacheFrames(0, video.frameCount() - 1);
	EXPECT_FALSE(video.decodeToFrame(5)) << "past the pictures there are";
	EXPECT_TRUE(video.decodeToFrame(3));
}

// --- Scrambled headers ---

class DashwickHeaderTest : public DashwickVideoTest {
protected:
	// The film on disk is the scrambled form of a 3-frame AVI; original is kept so each case can
	// build table entries that restore it.
	void SetUp() override {
		DashwickVideoTest::SetUp();
		original = aviFilm(3);
		film = scrambled(original);
		folder->write("DATAVB04.001", film);
	}
	Bytes original, film;
};

TEST_F(DashwickHeaderTest, RestoredFromEitherTable) {
	const Bytes other = scrambled(aviFilm(5));
	Bytes blocks = plainBlock(aviFilm(5), other);
	const Bytes mine = plainBlock(original, film);
	blocks.insert(blocks.end(), mine.begin(), mine.end());
	Bytes shortLast = plainBlock(aviFilm(5), other);
	shortLast.insert(shortLast.end(), mine.begin(), mine.end() - 1);
	struct Case {
		const char *name;
		Bytes indexed;
		Bytes plain;
		bool loads;
	} cases[] = {
	    {"indexed, second record", indexedTable({"DATAVA01.001", "datavb04.001"}, original, film), {}, true},
	    {"indexed, no record", indexedTable({"DATAVA01.001"}, original, film), {}, false},
	    {"indexed, one byte long, plain table there too",
	     [&] {
		     Bytes t = indexedTable({"DATAVB04.001"}, original, film);
		     t.push_back(0);
		     return t;
	     }(),
	     blocks, false},
	    {"indexed, block for another film", indexedTable({"DATAVB04.001"}, original, other), {}, false},
	    {"plain, second block", {}, blocks, true},
	    {"plain, last block short", {}, shortLast, false},
	    {"neither", {}, {}, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Both table files are removed before each case, so one case's tables never reach the
		// next.
		folder->remove("DATAVC00.000");
		folder->remove("DATAVC00.001");
		if (!c.indexed.empty())
			folder->write("DATAVC00.000", c.indexed);
		if (!c.plain.empty())
			folder->write("DATAVC00.001", c.plain);
		// The lowercase record name still matches, and an indexed table with a stray trailing byte
		// fails even with a correct plain table present.
		EXPECT_EQ(video.load("DATAVB04.001"), c.loads);
		if (c.loads) {
			EXPECT_EQ(shown(), aviPixel(0, 5, 7));
		}
	}
}

// Tables claiming 0 or 257 records are refused even when the bytes for 257 records of 2063 bytes
// are present, and the header buffer is left as it was.
TEST_F(DashwickHeaderTest, IndexedTableCounts) {
	for (uint32 count : {0u, 257u}) {
		Bytes table;
		VideoTest::put32(table, 0);
		VideoTest::put32(table, count);
		table.resize(8 + 2063 * (size_t)count);
		Common::MemoryReadStream stream(table.data(), (uint32)table.size());
		byte header[1024];
		memcpy(header, film.data(), 1024);
		EXPECT_FALSE(restoreDashwickHeaderIndexed(stream, "DATAVB04.001", header)) << count;
		EXPECT_EQ(memcmp(header, film.data(), 1024), 0) << "a refused header stays";
	}
}

} // namespace
} // namespace Velmora
