/*
 * Exercises the indexed-image routines on headless surfaces. These are: palette upload, with
 * changes sent in 8-bit form; presentation of a 640 x 480 window of a wide indexed buffer;
 * darker-colour remap tables; IndexedSurfaceBuffer; clipped row copy and clear; strip sprites;
 * block lists; actor run streams with depth hiding and shadow remap; and actor sprite banks. Local
 * builders write the actor and shadow formats byte by byte, and shared ones write strip sprites
 * and block lists. Canvas wraps a zeroed ManagedSurface, so most checks of clipping compare a
 * count of non-zero pixels with the pixels that should have landed.
 */
#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "graphics/managed_surface.h"
#include "graphics/pixelformat.h"

#include "chunk_image.h"
#include "indexed_buffer.h"
#include "palette.h"
#include "image_fixture.h"
#include "velmora_fixtures.h"
#include "support/warning_capture.h"

#include <array>
#include <vector>

using namespace VelmoraFixtures;
using namespace ImageFixtures;
using namespace Velmora;

namespace {

// --- Builders of the image formats ---

struct ActorRun {
	uint8 dx, dy;
	Bytes pixels;
};

// Each run is dx, dy, a one-byte pixel count and then the pixels.
Bytes actorStream(const std::vector<ActorRun> &runs) {
	Bytes out;
	for (const ActorRun &run : runs) {
		putUint8(out, run.dx);
		putUint8(out, run.dy);
		putUint8(out, (uint8)run.pixels.size());
		putBytes(out, run.pixels);
	}
	return out;
}

// Shadow runs carry only three header bytes, dx, dy and length, and no pixels.
Bytes shadowStream(const std::vector<std::array<uint8, 3>> &headers) {
	Bytes out;
	for (const auto &h : headers)
		putBytes(out, Bytes(h.begin(), h.end()));
	return out;
}

/** A zeroed 8-bit surface that frees itself. */
struct Canvas {
	Graphics::ManagedSurface surface;
	Canvas(int w, int h) : surface(w, h) {}
	Graphics::Surface &raw() { return surface.rawSurface(); }
	uint32 at(int x, int y) const { return surface.getPixel(x, y); }
	/** Pixels of row y from x, n of them. */
	Bytes row(int y, int x, int n) const {
		Bytes out;
		for (int i = 0; i < n; ++i)
			out.push_back((byte)surface.getPixel(x + i, y));
		return out;
	}
	uint32 countNonZero() const {
		uint32 n = 0;
		for (int y = 0; y < surface.h; ++y)
			for (int x = 0; x < surface.w; ++x)
				n += surface.getPixel(x, y) != 0;
		return n;
	}
};

// --- Palette ---

/** Records every palette range the engine sends. */
class PaletteSpySystem : public HeadlessSystem {
public:
	struct Upload {
		uint start, num;
		Bytes colours;
	};

	class Spy : public PaletteManager {
	public:
		explicit Spy(PaletteSpySystem &owner) : _owner(owner) {}
		void setPalette(const byte *colors, uint start, uint num) override {
			_owner.uploads.push_back({start, num, Bytes(colors, colors + 3 * num)});
			_owner.HeadlessSystem::getPaletteManager()->setPalette(colors, start, num);
		}
		void grabPalette(byte *colors, uint start, uint num) const override {
			_owner.HeadlessSystem::getPaletteManager()->grabPalette(colors, start, num);
		}

	private:
		PaletteSpySystem &_owner;
	};

	PaletteSpySystem() : _spy(*this) {}
	PaletteManager *getPaletteManager() override { return &_spy; }

	std::vector<Upload> uploads;

private:
	Spy _spy;
};

class PaletteAndPresent : public testing::Test {
protected:
	// The spy becomes g_system for the test, and TearDown removes it again.
	void SetUp() override {
		_system = new PaletteSpySystem();
		g_system = _system;
		_system->initBackend();
		_system->initSize(640, 480);
	}
	void TearDown() override {
		delete _system;
		g_system = nullptr;
	}
	PaletteSpySystem *_system = nullptr;
};

// A new Palette6Bit sends all 256 entries the first time, each component times four (63 becomes
// 252, 1 becomes 4). After that only changed entries go out, here just entry 200, and an unchanged
// palette sends nothing.
TEST_F(PaletteAndPresent, SendsOnlyTheChangedRangeScaledByFour) {
	Palette6Bit palette;
	Common::Array<byte> colours(768, 0);
	colours[0] = 63;
	colours[1] = 1;
	ASSERT_TRUE(palette.uploadFrom6Bit(colours));
	ASSERT_EQ(_system->uploads.size(), 1u);
	EXPECT_EQ(_system->uploads[0].start, 0u);  // a new object sends everything once
	EXPECT_EQ(_system->uploads[0].num, 256u);
	EXPECT_EQ(_system->uploads[0].colours[0], 252);
	EXPECT_EQ(_system->uploads[0].colours[1], 4);

	EXPECT_FALSE(palette.uploadFrom6Bit(colours));
	EXPECT_EQ(_system->uploads.size(), 1u);

	colours[3 * 200 + 2] = 10;
	ASSERT_TRUE(palette.uploadFrom6Bit(colours));
	ASSERT_EQ(_system->uploads.size(), 2u);
	EXPECT_EQ(_system->uploads[1].start, 200u);
	EXPECT_EQ(_system->uploads[1].num, 1u);
	EXPECT_EQ(_system->uploads[1].colours, Bytes({0, 0, 40}));

	// A short palette reads as zeros beyond its end: entry 200 goes back to black.
	Common::Array<byte> shortPalette(colours.data(), 300);
	// 300 bytes cover entries 0 to 99. Beyond them every component reads 0, so entry 200 is the
	// only entry that changes.
	ASSERT_TRUE(palette.uploadFrom6Bit(shortPalette));
	EXPECT_EQ(_system->uploads.back().start, 200u);
	EXPECT_EQ(_system->uploads.back().colours, Bytes({0, 0, 0}));

	// markAllDirty forces all 256 entries out again.
	palette.markAllDirty();
	ASSERT_TRUE(palette.uploadFrom6Bit(shortPalette));
	EXPECT_EQ(_system->uploads.back().num, 256u);
}

TEST_F(PaletteAndPresent, PresentsTheWindowOrBlack) {
	// The source is 1024 x 480 with pixel (x + y) & 0xFF, so each probe can predict its value.
	Graphics::ManagedSurface source(1024, 480);
	for (int y = 0; y < 480; ++y)
		for (int x = 0; x < 1024; ++x)
			source.setPixel(x, y, (uint32)((x + y) & 0xFF));
	Graphics::ManagedSurface screen;
	Palette6Bit palette;
	Common::Array<byte> colours(768, 20);

	// A 640-wide window from x 384 ends exactly at 1024, while one from x 385 turns the whole
	// frame black. Starting at row 10 reads source rows up to 479, and screen rows beyond that are
	// black.
	struct Case {
		uint32 x, row;
		int probeX, probeY;
		uint32 expected;
	} cases[] = {
	    {100, 0, 0, 0, 100},
	    {384, 0, 639, 10, (384 + 639 + 10) & 0xFF},
	    {385, 0, 5, 5, 0},          // the window would pass the right edge
	    {0, 10, 3, 470, 0},         // source row 479 is the last one
	    {0, 10, 3, 469, (3 + 479) & 0xFF},
	};
	for (const Case &c : cases) {
		presentIndexedFrame(source.rawSurface(), colours, screen, palette, c.x, c.row);
		EXPECT_EQ(screen.w, 640);
		EXPECT_EQ(screen.h, 480);
		const Graphics::Surface &frame = _system->getPresentedFrame();
		EXPECT_EQ(*(const byte *)frame.getBasePtr(c.probeX, c.probeY), c.expected) << c.x << "," << c.row;
	}
	// Five presents of an unchanged palette upload only once; entry 0 goes out as 20 x 4 = 80.
	EXPECT_EQ(_system->uploads.size(), 1u);
	EXPECT_EQ(_system->getPresentedPalette()[0], 80);
}

TEST(PaletteRemap, DarkerColourStaysInItsGroup) {
	Common::Array<byte> palette(768);
	for (uint32 i = 0; i < 256; ++i) {
		palette[3 * i] = (byte)((i * 7) % 64);
		palette[3 * i + 1] = (byte)((i * 13) % 64);
		palette[3 * i + 2] = (byte)((i * 29) % 64);
	}
	Common::Array<byte> remap;
	buildPresentationPaletteRemapTable(palette, remap);
	ASSERT_EQ(remap.size(), 256u);
	// Entries from 208 up map only among themselves, and entries below 208 map only below it.
	for (uint32 i = 0; i < 256; ++i)
		EXPECT_EQ(remap[i] >= 208, i >= 208) << i;

	// An exact three-quarter colour wins; a tie goes to the lower index.
	Common::Array<byte> exact(768, 63);
	// Entry 10 is (40, 20, 8), and three quarters of it is (30, 15, 6). Entries 50 and 60 both
	// hold that colour, and the lower index, 50, wins.
	exact[3 * 10] = 40, exact[3 * 10 + 1] = 20, exact[3 * 10 + 2] = 8;
	exact[3 * 50] = 30, exact[3 * 50 + 1] = 15, exact[3 * 50 + 2] = 6;
	exact[3 * 60] = 30, exact[3 * 60 + 1] = 15, exact[3 * 60 + 2] = 6;
	EXPECT_EQ(nearestDarkerPaletteColor(exact, 10), 50);

	// At 700 bytes the palette is short of 768, and the table falls back to identity.
	Common::Array<byte> shortPalette(700, 10);
	buildPresentationPaletteRemapTable(shortPalette, remap);
	for (uint32 i = 0; i < 256; ++i)
		EXPECT_EQ(remap[i], i);
	// Candidates stop where the palette ends; a colour past it maps to itself.
	EXPECT_EQ(nearestDarkerPaletteColor(shortPalette, 240), 240);
}

// --- Indexed buffers and row runs ---

TEST(IndexedBuffer, RowsHoldTheBytesLinearly) {
	IndexedSurfaceBuffer buffer;
	EXPECT_TRUE(buffer.empty());
	// An empty buffer gives nullptr for any index.
	EXPECT_EQ(buffer[0], nullptr);
	buffer.clear(3);  // nothing to clear, nothing to crash

	// 1025 bytes need two 1024-wide rows, and only the first byte of row 1 belongs to the buffer.
	buffer.resize(1025);
	EXPECT_EQ(buffer.surface.w, 1024);
	EXPECT_EQ(buffer.surface.h, 2);
	buffer.clear(7);
	EXPECT_EQ(*buffer[1024], 7);
	EXPECT_EQ(*buffer[1025], 0);  // padding of the last row is not part of the buffer
	EXPECT_EQ(buffer.surface.getPixel(0, 1), 7u);

	// Resizing to 0 frees the pixels.
	buffer.resize(0);
	EXPECT_TRUE(buffer.empty());
	EXPECT_EQ(buffer.surface.getPixels(), nullptr);

	TestSupport::WarningCapture warnings;
	buffer.resize(32768u * 1024u);  // more rows than a host surface can have
	EXPECT_TRUE(buffer.empty());
	EXPECT_EQ(buffer.byteSize, 0u);
	EXPECT_TRUE(warnings.has("Indexed buffer of 33554432 bytes is too large"));
}

TEST(SurfaceRuns, CopyAndClearClipToBothSurfaces) {
	// The source is 16 x 4 of colour 9 and the target 10 x 6. A run is cut at the right edge, so
	// {1, 8, 10} copies 2 pixels. It is skipped whole when it starts left of 0, at or past the
	// width, or on a row missing from either surface. Row 4 exists only in the target, so it can
	// be cleared but not copied.
	Canvas source(16, 4), target(10, 6);
	source.surface.clear(9);
	struct Case {
		int row, x, length;
		uint32 copied;
	} cases[] = {{0, 2, 3, 3}, {1, 8, 10, 2}, {3, 0, 0, 0}, {-1, 0, 5, 0}, {4, 0, 5, 0}, {2, 10, 5, 0}, {2, -1, 5, 0}};
	for (const Case &c : cases) {
		target.surface.clear(0);
		copySurfaceRun(source.raw(), target.raw(), c.row, c.x, c.length);
		EXPECT_EQ(target.countNonZero(), c.copied) << c.row << "," << c.x;
		target.surface.clear(1);
		clearSurfaceRun(target.raw(), c.row, c.x, c.length);
		// The target holds 60 ones, so the number of cleared pixels is 60 minus what stays
		// non-zero.
		uint32 cleared = 60 - (uint32)target.countNonZero();
		uint32 expectedCleared = (c.length > 0 && c.row >= 0 && c.row < 6 && c.x >= 0 && c.x < 10)
		                             ? (uint32)std::min(c.length, 10 - c.x)
		                             : 0;
		EXPECT_EQ(cleared, expectedCleared) << c.row << "," << c.x;
	}
}

// --- Strip sprites ---

TEST(StripSprite, DrawsRunsOfTheChosenFrameClipped) {
	// Frame 1 has three runs. Drawn with a y offset of 1, the run for row 2 lands on row 3. The
	// run at x 18 loses two of its four pixels to the 20-wide canvas, and the row-100 run falls
	// outside.
	Bytes sprite = stripSprite({
	    {0, 4, 0, 1, {{1, 0, {1, 2, 3}}}},
	    {5, 10, 2, 3, {{5, 2, {4, 5}}, {18, 3, {6, 7, 8, 9}}, {0, 100, {1}}}},
	});
	Bytes data = filled(7, 0xAB);  // the block starts at base + offset
	putBytes(data, sprite);
	Common::Array<byte> bytes = toArray(data);

	Canvas canvas(20, 6);
	// Block at base 3 plus offset 4, two frames, frame 1, y offset 1.
	drawStripSpriteFrame(bytes, 3, 4, 2, 1, canvas.raw(), 1);
	EXPECT_EQ(canvas.row(3, 5, 2), Bytes({4, 5}));
	EXPECT_EQ(canvas.row(4, 18, 2), Bytes({6, 7}));  // cut at the right edge
	EXPECT_EQ(canvas.countNonZero(), 4u);              // row 101 is outside

	Canvas other(20, 6);
	drawStripSpriteFrame(bytes, 3, 4, 2, 2, other.raw(), 0);   // frame past the count
	drawStripSpriteFrame(bytes, 3, 4, 2, 0, other.raw(), -1);  // its only row lands at -1
	EXPECT_EQ(other.countNonZero(), 0u);
	drawStripSpriteFrame(bytes, 3, 4, 2, 0, other.raw(), 0);
	EXPECT_EQ(other.row(0, 1, 3), Bytes({1, 2, 3}));
}

TEST(StripSprite, StopsAtTheFirstRunThatDoesNotFit) {
	Bytes sprite = stripSprite({{0, 0, 0, 0, {{0, 0, {1, 1}}, {0, 1, {2, 2, 2}}}}});
	// Truncates the sprite at every length. The first run is drawn only once 21 bytes are present
	// and the second only with the whole sprite, so a run that does not fit ends the frame.
	for (size_t cut = 0; cut <= sprite.size(); ++cut) {
		Bytes part(sprite.begin(), sprite.begin() + cut);
		Canvas canvas(8, 4);
		drawStripSpriteFrame(toArray(part), 0, 0, 1, 0, canvas.raw(), 0);
		uint32 expected = cut == sprite.size() ? 5 : cut >= 14 + 7 ? 2 : 0;
		EXPECT_EQ(canvas.countNonZero(), expected) << cut;
	}
	// Offsets close to 2^32 must not wrap back into the array.
	Canvas canvas(8, 4);
	// Base plus offset wraps to 0x10 in 32 bits. Neither this call nor a block whose first four
	// bytes are rewritten to 0xFFFFFFF0 draws anything.
	drawStripSpriteFrame(toArray(sprite), 0xFFFFFFF0u, 0x20, 1, 0, canvas.raw(), 0);
	Bytes wrapping = sprite;
	wrapping[0] = 0xF0, wrapping[1] = 0xFF, wrapping[2] = 0xFF, wrapping[3] = 0xFF;
	drawStripSpriteFrame(toArray(wrapping), 0, 0, 1, 0, canvas.raw(), 0);
	EXPECT_EQ(canvas.countNonZero(), 0u);
}

TEST(StripSprite, RestoreCopiesTheBoundingBox) {
	Common::Array<byte> bytes = toArray(stripSprite({{2, 3, 1, 2, {}}, {6, 5, 0, 3, {}}, {1, 0, 0, 3, {}}}));
	// The background is all 5 and the target all 0, so the non-zero count is the number of
	// restored pixels.
	struct Case {
		uint16 frame;
		int yOffset;
		uint32 restored;
	} cases[] = {
	    {0, 1, 3 * 2},   // rows 2 and 3
	    {0, 2, 3 * 1},   // row 4 lies below the surfaces
	    {1, 0, 2 * 4},   // cut at the right edge
	    {1, -3, 2 * 1},  // only row 0 remains
	    {2, 0, 0},       // zero width
	    {3, 0, 0},       // past the frame count
	};
	for (const Case &c : cases) {
		Canvas background(8, 4), target(8, 4);
		background.surface.clear(5);
		restoreSpriteBackground(bytes, 0, 0, 3, c.frame, background.raw(), target.raw(), c.yOffset);
		EXPECT_EQ(target.countNonZero(), c.restored) << c.frame << "," << c.yOffset;
	}
}

// --- Block lists ---

TEST(BlockList, RunsAreClippedAndRowsOffset) {
	// Block runs are x, row and pixels, so the 50-pixel run at x 1000 keeps 24 pixels on a
	// 1024-wide canvas.
	Bytes data = blockList({{1000, 0, filled(50, 3)}, {0, 0, {7}}, {4, 5, {8, 8}}});
	Canvas canvas(1024, 5);
	drawResourceBlockList(toArray(data), 0, canvas.raw(), -1);
	EXPECT_EQ(canvas.countNonZero(), 2u);  // the row-0 runs land at -1, the row-5 run at 4
	// The canvas is not cleared, so the 2 pixels the previous call put on row 4 stay in the count.
	drawResourceBlockList(toArray(data), 0, canvas.surface, 0);
	EXPECT_EQ(canvas.countNonZero(), 24u + 1 + 2);  // now row 5 lies below the target

	Canvas small(8, 8);
	drawResourceBlockList(toArray(blockList({{0, 0, {1}}, {0, 1, {2, 2}}})), 0, small.raw(), 0);
	EXPECT_EQ(small.countNonZero(), 3u);
	Canvas empty(8, 8);
	drawResourceBlockList(toArray(blockList({})), 0, empty.raw(), 0);
	// An offset of 0xFFFFFFFF must not wrap into the data.
	drawResourceBlockList(toArray(blockList({{0, 0, {1}}})), 0xFFFFFFFFu, empty.raw(), 0);
	EXPECT_EQ(empty.countNonZero(), 0u);
}

// --- Actor run streams ---

struct ActorRunCase {
	const char *name;
	int x, y, minRow;
	ActorRun run;
	int targetHeight;
	int expectRow;  // -1: nothing drawn
	int expectCol;
	Bytes expectPixels;
};

class ActorRunClipping : public testing::TestWithParam<ActorRunCase> {};

// Draws one run at x + dx, y + dy, so Plain lands at column 12, row 23. Columns are clipped pixel
// by pixel at both edges. A row equal to minRow is skipped, as are rows from 480 on (even on a
// taller target), negative rows and rows past the target height.
TEST_P(ActorRunClipping, PlacesOrSkipsTheRun) {
	const ActorRunCase &c = GetParam();
	Canvas canvas(1024, c.targetHeight);
	drawActorRunStream(toArray(actorStream({c.run})), 0, 0, 1, c.x, c.y, c.minRow, canvas.raw(), nullptr, nullptr);
	if (c.expectRow < 0) {
		EXPECT_EQ(canvas.countNonZero(), 0u);
		return;
	}
	EXPECT_EQ(canvas.row(c.expectRow, c.expectCol, (int)c.expectPixels.size()), c.expectPixels);
	EXPECT_EQ(canvas.countNonZero(), c.expectPixels.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActorRunClipping,
    testing::Values(ActorRunCase{"Plain", 10, 20, -1, {2, 3, {1, 2, 3}}, 480, 23, 12, {1, 2, 3}},
                    ActorRunCase{"LeftCut", -5, 0, -1, {2, 0, {1, 2, 3, 4, 5}}, 480, 0, 0, {4, 5}},
                    ActorRunCase{"RightCut", 1020, 0, -1, {2, 0, {1, 2, 3, 4, 5}}, 480, 0, 1022, {1, 2}},
                    ActorRunCase{"AtMinRow", 0, 200, 200, {0, 0, {1}}, 480, -1, 0, {}},
                    ActorRunCase{"BelowMinRow", 0, 201, 200, {0, 0, {1}}, 480, 201, 0, {1}},
                    ActorRunCase{"Row480", 0, 480, -1, {0, 0, {1}}, 600, -1, 0, {}},
                    ActorRunCase{"NegativeRow", 0, -1, -1, {0, 0, {1}}, 480, -1, 0, {}},
                    // The target is lower than a room picture: its height decides.
                    ActorRunCase{"PastTargetHeight", 0, 150, -1, {0, 0, {1}}, 100, -1, 0, {}}),
    [](const testing::TestParamInfo<ActorRunCase> &info) { return std::string(info.param.name); });

// The stream starts at base 1 + offset 4. Both the end written by the draw and skipActorRunStream
// give 1 plus the 12 bytes of the three runs, which is 13. One run of 5 bytes gives 6, and asking
// for 100 runs stops at the end of the data.
TEST(ActorRunStream, SkipAndEndAgree) {
	Bytes stream = actorStream({{0, 0, {1, 2}}, {1, 1, {3}}, {2, 2, {}}});
	Bytes data = filled(5, 0);
	putBytes(data, stream);
	Common::Array<byte> bytes = toArray(data);
	Canvas canvas(16, 16);
	uint32 end = 0;
	drawActorRunStream(bytes, 1, 4, 3, 0, 0, -1, canvas.raw(), nullptr, &end);
	EXPECT_EQ(end, 1u + (uint32)stream.size());
	EXPECT_EQ(skipActorRunStream(bytes, 1, 4, 3), end);
	EXPECT_EQ(skipActorRunStream(bytes, 1, 4, 100), end);  // stops at the end of the data
	EXPECT_EQ(skipActorRunStream(bytes, 1, 4, 1), 1u + 5);
	// A run whose pixels pass the end stops the walk before it.
	Common::Array<byte> cut = toArray(Bytes(data.begin(), data.end() - 4));
	EXPECT_EQ(skipActorRunStream(cut, 1, 4, 3), 1u + 5);
}

class ActorDepth : public testing::Test {
protected:
	// Saved picture: colour 1 in column 0, colour 2 in column 1; colour c is layer c; layer 1's line at 50, layer 2's at 49.
	Canvas saved{1024, 4};
	Common::Array<byte> layers = Common::Array<byte>(256, 0);
	Common::Array<uint16> thresholds = Common::Array<uint16>(3, 0);
	ActorDepthTest depth;

	void SetUp() override {
		for (int y = 0; y < 4; ++y) {
			saved.surface.setPixel(0, y, 1);
			saved.surface.setPixel(1, y, 2);
			saved.surface.setPixel(2, y, 7);  // colour 7: layer 7 has no threshold
		}
		layers[1] = 1;
		layers[2] = 2;
		layers[7] = 7;
		thresholds[1] = 50;
		thresholds[2] = 49;
		depth.enabled = true;
		depth.actorY = 50;
		depth.savedFramebuffer = &saved.raw();
		depth.depthLayerTable = layers.data();
		depth.depthLayerCount = layers.size();
		depth.depthThresholds = thresholds.data();
		depth.thresholdCount = thresholds.size();
	}
};

TEST_F(ActorDepth, ThresholdMustLieAboveTheFeet) {
	Canvas canvas(8, 8);
	Common::Array<byte> stream = toArray(actorStream({{0, 1, {9, 9, 9, 9}}, {0, 5, {9, 9}}}));
	// Two runs: four pixels on row 1, and two on row 5, which lies below the four-row saved
	// picture.
	drawActorRunStream(stream, 0, 0, 2, 0, 0, -1, canvas.raw(), &depth, nullptr);
	// Column 0: threshold 50 = actorY, hidden; column 1: 49, drawn; column 2:
	// layer without threshold, hidden; column 3: colour 0, layer 0, threshold 0, drawn.
	EXPECT_EQ(canvas.row(1, 0, 4), Bytes({0, 9, 0, 9}));
	EXPECT_EQ(canvas.row(5, 0, 2), Bytes({0, 0}));  // below the saved picture

	// With depth disabled every pixel is drawn, including those on rows below the saved picture.
	depth.enabled = false;
	Canvas plain(8, 8);
	drawActorRunStream(stream, 0, 0, 2, 0, 0, -1, plain.raw(), &depth, nullptr);
	EXPECT_EQ(plain.row(1, 0, 4), Bytes({9, 9, 9, 9}));
	EXPECT_EQ(plain.row(5, 0, 2), Bytes({9, 9}));
}

TEST_F(ActorDepth, ShadowRemapsCoveredPixels) {
	// The remap halves each colour, so shadowed pixels of 40 become 20, while pixels hidden by
	// depth keep their 40.
	Common::Array<byte> remap(256);
	for (uint32 i = 0; i < 256; ++i)
		remap[i] = (byte)(i / 2);
	Canvas canvas(8, 8);
	canvas.surface.clear(40);
	Common::Array<byte> shadow = toArray(shadowStream({{0, 2, 4}, {6, 3, 200}}));
	drawActorPaletteRemapRunStream(shadow, 0, 0, 2, 0, 0, -1, canvas.raw(), remap, &depth);
	EXPECT_EQ(canvas.row(2, 0, 5), Bytes({40, 20, 40, 20, 40}));
	EXPECT_EQ(canvas.row(3, 6, 2), Bytes({40, 40}));  // a run wider than the target is skipped whole

	Canvas untouched(8, 8);
	untouched.surface.clear(40);
	// With no depth and a remap table of only 255 entries, the row stays 40.
	drawActorPaletteRemapRunStream(shadow, 0, 0, 2, 0, 0, -1, untouched.raw(), Common::Array<byte>(255, 0), nullptr);
	EXPECT_EQ(untouched.row(2, 0, 4), Bytes({40, 40, 40, 40}));
}

TEST(ActorSprite, DrawsShadowThenColourAtTheHotSpot) {
	ActorSpriteBank bank;
	bank.pixels.resize(2 * ActorSpriteBank::kAnimationBlockSize);
	Bytes colour = actorStream({{0, 0, {5, 6}}});
	Bytes shadow = shadowStream({{0, 1, 3}});
	// Descriptors are indexed animation x 13 + frame, so animation 1 frame 12 is descriptor 25.
	// Its stream starts 100 bytes into animation 1's block of the pixel array, with the colour run
	// first and the shadow run right after it.
	uint32 at = ActorSpriteBank::kAnimationBlockSize + 100;
	for (size_t i = 0; i < colour.size(); ++i)
		bank.pixels[at + i] = colour[i];
	for (size_t i = 0; i < shadow.size(); ++i)
		bank.pixels[at + colour.size() + i] = shadow[i];
	bank.descriptors.resize(26);
	ActiveActorSpriteDescriptor &d = bank.descriptors[13 + 12];
	d.streamOffset = 100;
	d.colourRunCount = 1;
	d.shadowRunCount = 1;
	d.hotX = 2;
	d.hotY = -1;

	Common::Array<byte> remap(256, 1);
	Canvas canvas(16, 16);
	canvas.surface.clear(30);
	// The hot spot moves the frame by (-2, +1). The colour run therefore starts at (3, 6), and the
	// shadow run on row 7 remaps three pixels to 1.
	drawActorSpriteFrame(bank, 1, 12, 5, 5, -1, canvas.raw(), remap, nullptr);
	EXPECT_EQ(canvas.row(6, 3, 3), Bytes({5, 6, 30}));
	EXPECT_EQ(canvas.row(7, 3, 4), Bytes({1, 1, 1, 30}));

	Canvas none(16, 16);
	// Animation 6, frame 13 of animation 1 and animation 2 all index past the 26 descriptors.
	drawActorSpriteFrame(bank, 6, 0, 5, 5, -1, none.raw(), remap, nullptr);
	drawActorSpriteFrame(bank, 1, 13, 5, 5, -1, none.raw(), remap, nullptr);
	drawActorSpriteFrame(bank, 2, 0, 5, 5, -1, none.raw(), remap, nullptr);  // no descriptor 26
	d.streamOffset = ActorSpriteBank::kAnimationBlockSize + 1;              // beyond the pixel array
	drawActorSpriteFrame(bank, 1, 12, 5, 5, -1, none.raw(), remap, nullptr);
	EXPECT_EQ(none.countNonZero(), 0u);
}

} // namespace
