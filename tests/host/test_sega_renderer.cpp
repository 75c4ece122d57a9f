// The console video renderer, pixel by pixel: layer priority and
// transparency, flips, palette lines, scrolling and its wrap for each plane
// size, the sprite list with its links and line limits, the raster
// interrupt's mid-frame changes, and both output sizes and formats.

#include "graphics/sega_renderer.h"
#include "support/warning_capture.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using Graphics::PixelFormat;
using Graphics::SegaRenderer;

// The console picture size that Screen asks for. The line loops run to kH, and an unstretched
// render is exactly kW by kH pixels.
constexpr int kW = 256, kH = 224;
// The VRAM addresses at which Screen places the plane A and plane B name tables, the sprite list
// and the horizontal scroll table. cell, sprite and the scroll tests write at these offsets.
constexpr uint16 kPlaneA = 0xE000, kPlaneB = 0xC000, kSprites = 0xFE00, kHScroll = 0xF800;
// Attribute-word bits: priority, vertical flip and horizontal flip. The tile number sits in the
// low bits, as in `kHFlip | 9`.
constexpr uint16 kPri = 0x8000, kVFlip = 0x1000, kHFlip = 0x0800;

// The palette line goes into bits 13 and 14. The tests expect line × 16 + pixel index, so pal(2) |
// 1 reads back as 0x21.
uint16 pal(int line) {
	return (uint16)(line << 13);
}

// writeUint16VRAM and writeUint16VSRAM store the word in host order, which the wrap test expects
// to put the low byte first. Swapping therefore lands the bytes high byte first, as word() writes
// them. For example, swapped(16) is 0x1000.
uint16 swapped(uint16 w) {
	return (uint16)(w << 8 | w >> 8);
}

/** Colour i is RGB (i × 4, 255 − i × 4, 0x80): unique, and the index reads back from red. */
std::vector<uint8> indexColors() {
	std::vector<uint8> rgb;
	// The 64 entries cover four palette lines of 16, and the largest red value is 63 × 4 = 252, so
	// every index fits in one byte.
	for (int i = 0; i < 64; i++) {
		rgb.push_back((uint8)(i * 4));
		rgb.push_back((uint8)(255 - i * 4));
		rgb.push_back(0x80);
	}
	return rgb;
}

// Counts the raster interrupts of the renderer. onCall receives the zero-based index k of the
// current call before calls is increased, so k = 0 is the first interrupt of the frame.
class Client : public SegaRenderer::HINTClient {
public:
	void hINTCallback(SegaRenderer *renderer) override {
		if (onCall)
			onCall(renderer, calls);
		calls++;
	}
	std::function<void(SegaRenderer *, int)> onCall;
	int calls = 0;
};

/** A renderer set up as the game sets it up, with helpers to place tiles and sprites. */
class Screen {
public:
	// The VRAM clear leaves every plane cell pointing at tile 0, whose pixels are all index 0, so
	// unwritten cells and the empty sprite table at 0xBE00 used later show the backdrop, colour 0.
	// Tiles are filled after the clear, because the clear would wipe them otherwise.
	explicit Screen(PixelFormat format = PixelFormat::createFormatXRGB8888(), bool stretched = false)
	    : format(format), sr(&this->format), handler(&client, &SegaRenderer::HINTClient::hINTCallback) {
		// Asking for this correction makes getRealResolution report 640 by 480 instead of 256 by
		// 224, as the stretched-output test asserts.
		if (stretched)
			sr.setAspectRatioCorrection(1.3333333333333333, 2.145);
		sr.setResolution(kW, kH);
		// No window plane, whole-plane scrolling in both directions, and 512 × 256 planes, which
		// gives the 64 columns that planeCols starts with.
		sr.setupWindowPlane(0, 0, 0, 0);
		setupPlanes(512, 256);
		sr.setSpriteTableLocation(kSprites);
		sr.setHScrollTableLocation(kHScroll);
		sr.setHScrollMode(0);
		sr.setVScrollMode(0);
		sr.memsetVRAM(0, 0, 0x10000);
		// The handler binds client to the interrupt callback, so each interrupt during render
		// reaches Client::hINTCallback.
		sr.hINT_setHandler(&handler);
		const std::vector<uint8> rgb = indexColors();
		sr.setRenderColorTable(rgb.data(), 0, 64);
		// Tiles 1-15: every pixel its own number.
		for (int t = 1; t < 16; t++)
			solidTile(t, t);
	}

	// cell() computes addresses from planeCols, so planeCols must follow the plane width: a
	// 256-wide plane has 32 columns.
	void setupPlanes(int w, int h) {
		planeCols = w / 8;
		sr.setupPlaneAB(w, h);
		sr.setPlaneTableLocation(0, kPlaneA);
		sr.setPlaneTableLocation(1, kPlaneB);
	}
	// Writes high byte first, in the console's order: 0x8001 becomes the bytes 0x80, 0x01.
	void word(uint16 addr, uint16 value) {
		const uint8 bytes[2] = {(uint8)(value >> 8), (uint8)value};
		sr.loadToVRAM(bytes, 2, addr);
	}
	// Pixels are 4 bits, two per byte, and a tile takes 32 bytes from tile × 32; index 3 fills the
	// tile with 0x33.
	void solidTile(int tile, int index) {
		sr.memsetVRAM(tile * 32, (uint8)(index << 4 | index), 32);
	}
	/** Tile whose pixel (column c, row r) has index `pixel(c, r)` (0-15). */
	void patternTile(int tile, const std::function<int(int, int)> &pixel) {
		// Each row takes 4 bytes, with the left pixel of each pair in the high nibble.
		uint8 bytes[32];
		for (int r = 0; r < 8; r++)
			for (int c = 0; c < 8; c += 2)
				bytes[r * 4 + c / 2] = (uint8)(pixel(c, r) << 4 | pixel(c + 1, r));
		sr.loadToVRAM(bytes, 32, (uint16)(tile * 32));
	}
	void cell(int plane, int col, int row, uint16 attr) {
		// Address = table base + (row × planeCols + col) × 2. For plane A, column 1, row 2 with 64
		// columns, that is 0xE000 + 258 = 0xE102.
		word((uint16)((plane == 0 ? kPlaneA : kPlaneB) + (row * planeCols + col) * 2), attr);
	}
	void fillPlane(int plane, uint16 attr) {
		// 32 rows covers the whole of a 256-high plane.
		for (int row = 0; row < 32; row++)
			for (int col = 0; col < planeCols; col++)
				cell(plane, col, row, attr);
	}
	// Each entry is 8 bytes: y + 128, a word holding (hcells − 1) from bit 10, (vcells − 1) from
	// bit 8 and the link in the low bits, the attribute, and then x + 128. x = −4 is therefore
	// stored as 124, partly off the left edge.
	void sprite(int entry, int x, int y, int hcells, int vcells, int link, uint16 attr) {
		const uint16 base = (uint16)(kSprites + entry * 8);
		word(base, (uint16)(y + 128));
		word((uint16)(base + 2), (uint16)((hcells - 1) << 10 | (vcells - 1) << 8 | link));
		word((uint16)(base + 4), attr);
		word((uint16)(base + 6), (uint16)(x + 128));
	}

	void render() {
		int w, h;
		sr.getRealResolution(w, h);
		// Exactly the picture's size: ASan catches any write past it.
		pixels.assign((size_t)w * h * format.bytesPerPixel, 0);
		// The −1 arguments are passed unchanged to SegaRenderer::render.
		sr.render(pixels.data(), -1, -1, -1, -1);
	}
	uint32 raw(int x, int y) const {
		int w, h;
		sr.getRealResolution(w, h);
		// The pixel buffer is packed with no row padding, so a pixel's offset is (y × width + x) ×
		// bytes per pixel.
		const size_t at = ((size_t)y * w + x) * format.bytesPerPixel;
		uint32 v = 0;
		// Copies only bytesPerPixel bytes into the low end of v, so a 16-bit format reads back as
		// the plain 16-bit value on a little-endian host.
		memcpy(&v, &pixels[at], format.bytesPerPixel);
		return v;
	}
	/** The colour index at a console pixel (4-byte format only). */
	int at(int x, int y) const { return (int)((raw(x, y) >> 16) & 0xFF) / 4; }

	PixelFormat format;
	SegaRenderer sr;
	Client client;
	SegaRenderer::HINTHandler handler;
	std::vector<byte> pixels;
	// 64 matches the 512-wide planes that the constructor sets up.
	int planeCols = 64;
};

// ---------------------------------------------------------------------------
// Layers

struct LayerCase {
	const char *what;
	int planeB, planeA, sprite; // attribute words, 0 = nothing there
	// The colour index expected at pixel (3, 3), that is palette line × 16 + pixel index.
	int expected;
};

class SegaRendererLayers : public ::testing::TestWithParam<LayerCase> {};

// Cell 0 of both planes and a 1 × 1 sprite at the origin all cover pixels 0 to 7, so (3, 3) shows
// whichever layer is in front. Column 8 belongs to the next cell, where nothing was placed.
TEST_P(SegaRendererLayers, FrontmostOpaquePixelWins) {
	const LayerCase &c = GetParam();
	Screen s;
	s.cell(1, 0, 0, (uint16)c.planeB);
	s.cell(0, 0, 0, (uint16)c.planeA);
	if (c.sprite)
		s.sprite(0, 0, 0, 1, 1, 0, (uint16)c.sprite);
	s.render();
	EXPECT_EQ(s.at(3, 3), c.expected) << c.what;
	EXPECT_EQ(s.at(8, 3), 0) << "next cell shows the backdrop";
}

// Read together, the cases give the order from front to back: high sprite, high A, high B, low
// sprite, low A, low B, backdrop. A pixel of index 0 lets the next layer through whatever its
// priority, as the two "transparent" cases show.
const LayerCase kLayerCases[] = {
    {"backdrop alone", 0, 0, 0, 0},
    {"low plane B", 1, 0, 0, 1},
    {"low A over low B", 1, 2, 0, 2},
    {"high B over low A", kPri | 1, 2, 0, 1},
    {"low sprite over low A", 1, 2, 3, 3},
    {"high A over low sprite", 1, kPri | 2, 3, 2},
    {"high sprite over high A", kPri | 1, kPri | 2, kPri | 3, 3},
    {"high B over low A and low sprite", kPri | 1, 2, 3, 1},
    {"high A over high B", kPri | 1, kPri | 2, 0, 2},
    {"transparent high A shows low B", 1, kPri | 0, 0, 1},
    {"transparent high sprite shows low A", 0, 2, kPri | 0, 2},
    {"palette lines of each layer", pal(2) | 1, 0, 0, 0x21},
    {"palette line 3 on a sprite", 0, pal(1) | 2, pal(3) | 5, 0x35},
    {"palette line 1 on plane A", kPri | pal(2) | 1, kPri | pal(1) | 4, 0, 0x14},
};
INSTANTIATE_TEST_SUITE_P(Table, SegaRendererLayers, ::testing::ValuesIn(kLayerCases),
                         TestSupport::nameBy([](const LayerCase &c) { return c.what; }));

// ---------------------------------------------------------------------------
// Flips

TEST(SegaRenderer, PlaneTileFlipsMirrorPixelsAndRows) {
	// Under a horizontal flip, screen (0, 0) shows source (7, 0) = 8 and screen (0, 7) shows
	// source (7, 7) = 15. Under a vertical flip, screen (7, 0) shows source (7, 7) = 15.
	Screen s;
	// Pixel (c, r) of tile 20 is c + 1 on row 0 and r + 1 in column 0, else 15.
	s.patternTile(20, [](int c, int r) { return r == 0 ? c + 1 : (c == 0 ? r + 1 : 15); });
	const struct {
		uint16 flips;
		int col0row0, col7row0, col0row7;
	} cases[] = {
	    {0, 1, 8, 8},
	    {kHFlip, 8, 1, 15},
	    {kVFlip, 8, 15, 1},
	    {kHFlip | kVFlip, 15, 8, 8},
	};
	// Each pass rewrites the same cell on one Screen, so the earlier flips leave nothing behind.
	for (const auto &c : cases) {
		s.cell(0, 0, 0, (uint16)(c.flips | 20));
		s.render();
		EXPECT_EQ(s.at(0, 0), c.col0row0) << std::hex << c.flips;
		EXPECT_EQ(s.at(7, 0), c.col7row0) << std::hex << c.flips;
		EXPECT_EQ(s.at(0, 7), c.col0row7) << std::hex << c.flips;
	}
}

// Tiles 5 to 8 are solid from the constructor. The sprite at (40, 20) covers x 40 to 55 and y 20
// to 35, and its tile numbers count down the first column before the second. A flip swaps whole
// columns or rows of cells.
TEST(SegaRenderer, SpriteCellsRunDownEachColumnAndFlipAsAWhole) {
	Screen s;
	// A 2 × 2 sprite of tiles 5-8: 5 top left, 6 below it, 7 top right, 8 below that.
	const struct {
		uint16 flips;
		int topLeft, bottomLeft, topRight, bottomRight;
	} cases[] = {
	    {0, 5, 6, 7, 8},
	    {kHFlip, 7, 8, 5, 6},
	    {kVFlip, 6, 5, 8, 7},
	    {kHFlip | kVFlip, 8, 7, 6, 5},
	};
	for (const auto &c : cases) {
		s.sprite(0, 40, 20, 2, 2, 0, (uint16)(c.flips | 5));
		s.render();
		EXPECT_EQ(s.at(40, 20), c.topLeft) << std::hex << c.flips;
		EXPECT_EQ(s.at(40, 35), c.bottomLeft) << std::hex << c.flips;
		EXPECT_EQ(s.at(55, 20), c.topRight) << std::hex << c.flips;
		EXPECT_EQ(s.at(55, 35), c.bottomRight) << std::hex << c.flips;
		EXPECT_EQ(s.at(56, 20), 0);
		EXPECT_EQ(s.at(40, 36), 0);
	}
	// Inside a flipped sprite the pixels of each tile mirror too.
	s.patternTile(9, [](int c, int) { return c + 1; });
	// Reuses entry 0 and replaces the 2 × 2 sprite with a single flipped cell.
	s.sprite(0, 0, 0, 1, 1, 0, (uint16)(kHFlip | 9));
	s.render();
	EXPECT_EQ(s.at(0, 0), 8);
	EXPECT_EQ(s.at(7, 0), 1);
}

TEST(SegaRenderer, SpriteSizesCoverTheirCells) {
	for (int hcells = 1; hcells <= 4; hcells++) {
		for (int vcells = 1; vcells <= 4; vcells++) {
			Screen s;
			// A 4 × 4 sprite uses 16 tiles, 3 to 18, and the constructor fills only tiles 1 to 15,
			// so all 16 are made solid here.
			for (int t = 3; t < 3 + 16; t++)
				s.solidTile(t, 3);
			s.sprite(0, 16, 8, hcells, vcells, 0, 3);
			s.render();
			EXPECT_EQ(s.at(16, 8), 3);
			// Checks the last pixel inside the sprite and the first pixels outside it on the
			// right, below and to the left.
			EXPECT_EQ(s.at(16 + hcells * 8 - 1, 8 + vcells * 8 - 1), 3) << hcells << "x" << vcells;
			EXPECT_EQ(s.at(16 + hcells * 8, 8), 0) << hcells << "x" << vcells;
			EXPECT_EQ(s.at(16, 8 + vcells * 8), 0) << hcells << "x" << vcells;
			EXPECT_EQ(s.at(15, 8), 0);
		}
	}
}

// ---------------------------------------------------------------------------
// Scrolling

struct PlaneSizeCase {
	int w, h;
};

class SegaRendererScrollWrap : public ::testing::TestWithParam<PlaneSizeCase> {};

TEST_P(SegaRendererScrollWrap, ScrollWrapsAtThePlaneSize) {
	const PlaneSizeCase &c = GetParam();
	Screen s;
	s.setupPlanes(c.w, c.h);
	const int cols = c.w / 8, rows = c.h / 8;
	// Cell 0 holds 9 and the plane's last cell holds 4, so a scroll that wraps can be told apart
	// from one that does not.
	s.cell(0, cols - 1, rows - 1, 4);
	s.cell(0, 0, 0, 9);
	// Scroll so that the plane's last cell lands on the screen's first;
	// bits above the 10 scroll bits are ignored.
	s.word(kHScroll, (uint16)(0xFC00 | 8));
	// Masked to 10 bits, 0xFC00 | (h − 8) leaves h − 8, so screen row 0 reads plane row h − 8,
	// which is the last cell row. Screen (8, 8) then reads plane y = 8 + h − 8 = h, which wraps to
	// 0, and plane x = 8 − 8 = 0, giving 9.
	s.sr.writeUint16VSRAM(0, swapped((uint16)(0xFC00 | (c.h - 8))));
	s.render();
	EXPECT_EQ(s.at(0, 0), 4);
	EXPECT_EQ(s.at(7, 7), 4);
	EXPECT_EQ(s.at(8, 8), 9) << "wraps to cell 0 both ways";
	// Screen (8, 0) is plane (0, h − 8): column 0 of the last row, which is empty.
	EXPECT_EQ(s.at(8, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(PlaneSizes, SegaRendererScrollWrap,
                         ::testing::Values(PlaneSizeCase{512, 512}, PlaneSizeCase{256, 512}, PlaneSizeCase{512, 256}),
                         TestSupport::nameBy(
                             [](const PlaneSizeCase &c) { return std::to_string(c.w) + "x" + std::to_string(c.h); }));

TEST(SegaRenderer, WholePlaneScrollReadsOneWordPerPlane) {
	Screen s;
	s.patternTile(20, [](int c, int) { return c == 0 ? 1 : 0; });
	s.fillPlane(0, 20);
	s.fillPlane(1, (uint16)(pal(1) | 20));
	// The table holds plane A's word first and plane B's at +2. Scrolled right by 3, plane A's
	// lines fall at 3 and 11, and plane B's at 5, where plane A is transparent.
	s.sr.writeUint16VRAM(kHScroll, swapped(3));     // plane A right by 3
	s.sr.writeUint16VRAM(kHScroll + 2, swapped(5)); // plane B right by 5
	s.render();
	for (int y : {0, 100, 223}) {
		EXPECT_EQ(s.at(3, y), 1);
		EXPECT_EQ(s.at(5, y), 0x11);
		EXPECT_EQ(s.at(11, y), 1);
		EXPECT_EQ(s.at(4, y), 0);
	}
}

TEST(SegaRenderer, LineScrollReadsFourBytesPerLine) {
	Screen s;
	// In mode 2, line n takes its plane A scroll from kHScroll + 4n and its plane B scroll from
	// the word after it.
	s.sr.setHScrollMode(2);
	s.patternTile(20, [](int c, int) { return c == 0 ? 1 : 0; });
	s.fillPlane(0, 20);
	s.fillPlane(1, (uint16)(pal(1) | 20));
	for (int line = 0; line < kH; line++) {
		s.word((uint16)(kHScroll + 4 * line), (uint16)(line % 8));
		// 0x400 lies above the 10 scroll bits, so plane B's scroll for line n is n % 7.
		s.word((uint16)(kHScroll + 4 * line + 2), (uint16)(line % 7 + 0x400));
	}
	s.render();
	for (int line = 0; line < kH; line += 13) {
		EXPECT_EQ(s.at(line % 8, line), 1) << line;
		if (line % 7 != line % 8) {
			EXPECT_EQ(s.at(line % 7, line), 0x11) << line;
		}
	}
}

TEST(SegaRenderer, VerticalScrollComesFromScrollRamPerPlane) {
	Screen s;
	for (int row = 0; row < 32; row++) {
		// Plane A's column 0 and plane B's column 1 hold tile (row % 15) + 1 on each cell row, so
		// the tile shown gives away the row that was read.
		s.cell(0, 0, row, (uint16)(row % 15 + 1));
		s.cell(1, 1, row, (uint16)(pal(1) | (row % 15 + 1)));
	}
	s.sr.writeUint16VSRAM(0, swapped(16)); // plane A up two cells
	s.sr.writeUint16VSRAM(2, swapped(8));  // plane B up one cell
	s.render();
	EXPECT_EQ(s.at(0, 0), 3);
	EXPECT_EQ(s.at(8, 0), 0x12);
	EXPECT_EQ(s.at(0, 223), (int)((223 + 16) / 8 % 32 % 15 + 1));
}

// ---------------------------------------------------------------------------
// Sprite list

TEST(SegaRenderer, SpriteListFollowsLinksFromEntryZero) {
	Screen s;
	// The chain is entry 0, then 2, then the end, because entry 2 links to 0. Entry 1 is never
	// reached, so nothing shows at x 50.
	s.sprite(0, 0, 0, 1, 1, 2, 1);
	s.sprite(1, 50, 0, 1, 1, 0, 2); // not on the chain
	s.sprite(2, 4, 0, 1, 1, 0, 3);  // behind entry 0 where they overlap
	s.render();
	// Entry 2 overlaps x 4 to 7, where entry 0 still shows: an entry earlier in the chain is drawn
	// in front.
	EXPECT_EQ(s.at(0, 0), 1);
	EXPECT_EQ(s.at(9, 0), 3);
	EXPECT_EQ(s.at(50, 0), 0);
}

TEST(SegaRenderer, LinkLoopStopsAfterSixtyFourEntries) {
	// Entries 1-63 link on round to 1 again: the walk must end and still draw.
	Screen loop;
	loop.sprite(0, 0, 100, 1, 1, 1, 1);
	for (int e = 1; e < 64; e++)
		loop.sprite(e, 20 + e, 0, 1, 1, (e + 1) % 64 == 0 ? 1 : (e + 1) % 64, 2);
	loop.render();
	EXPECT_EQ(loop.at(21, 0), 2);
	EXPECT_EQ(loop.at(0, 100), 1);
}

struct LineLimitCase {
	const char *what;
	std::vector<int> offscreenWidths; // cells of sprites ahead of the test sprite, all off screen
	int visiblePixels;                // how much of the 4-cell test sprite shows
};

class SegaRendererLineLimits : public ::testing::TestWithParam<LineLimitCase> {};

TEST_P(SegaRendererLineLimits, SpritesPastTheLimitsAreCut) {
	const LineLimitCase &c = GetParam();
	Screen s;
	int entry = 0;
	for (int cells : c.offscreenWidths) {
		s.sprite(entry, -40, 0, cells, 1, entry + 1, 2);
		entry++;
	}
	for (int t = 40; t < 44; t++)
		s.solidTile(t, 7);
	// This sprite uses tiles 40 to 43, all solid 7, and its link of 0 ends the list.
	s.sprite(entry, 100, 0, 4, 1, 0, 40);
	s.render();
	for (int x = 100; x < 132; x++)
		EXPECT_EQ(s.at(x, 4), x < 100 + c.visiblePixels ? 7 : 0) << c.what << " x=" << x;
}

// 15 sprites ahead leave room for a 16th, and 16 ahead cut a 17th. A width of 7 × 32 = 224 pixels
// ahead leaves 32 more, 240 leaves 16, which is half the test sprite, and 256 leaves none.
const LineLimitCase kLineLimitCases[] = {
    {"alone", {}, 32},
    {"fifteen ahead", std::vector<int>(15, 1), 32},
    {"sixteen ahead", std::vector<int>(16, 1), 0},
    {"224 pixels ahead", std::vector<int>(7, 4), 32},
    {"240 pixels ahead", {4, 4, 4, 4, 4, 4, 4, 2}, 16},
    {"256 pixels ahead", std::vector<int>(8, 4), 0},
};
INSTANTIATE_TEST_SUITE_P(Table, SegaRendererLineLimits, ::testing::ValuesIn(kLineLimitCases),
                         TestSupport::nameBy([](const LineLimitCase &c) { return c.what; }));

TEST(SegaRenderer, SpritesOnOtherLinesDoNotCount) {
	Screen s;
	for (int e = 0; e < 20; e++)
		s.sprite(e, 8 * e, e < 19 ? 50 : 0, 1, 1, e + 1, 2);
	s.sprite(20, 200, 0, 1, 1, 0, 7);
	s.render();
	EXPECT_EQ(s.at(200, 0), 7);
	EXPECT_EQ(s.at(152, 0), 2);
	EXPECT_EQ(s.at(120, 50), 2);
	EXPECT_EQ(s.at(128, 50), 0) << "seventeenth on its line";
}

TEST(SegaRenderer, SpritesClipAtTheScreenEdges) {
	Screen s;
	// Entry 0 at (−4, −4) shows only its bottom-right 4 × 4 pixels at 0 to 3. Entry 1 shows its
	// top-left 4 × 4 pixels in the screen's last corner.
	s.sprite(0, -4, -4, 1, 1, 1, 3);
	s.sprite(1, 252, 220, 1, 1, 0, 4);
	s.render();
	EXPECT_EQ(s.at(0, 0), 3);
	EXPECT_EQ(s.at(3, 3), 3);
	EXPECT_EQ(s.at(4, 0), 0);
	EXPECT_EQ(s.at(255, 223), 4);
}

// ---------------------------------------------------------------------------
// Raster interrupt

TEST(SegaRenderer, InterruptComesEveryCounterPlusOneLines) {
	const struct {
		uint8 counter;
		int calls;
	} cases[] = {{0, 224}, {7, 28}, {15, 14}, {0xFF, 0}, {222, 1}};
	for (const auto &c : cases) {
		Screen s;
		s.sr.hINT_setCounter(c.counter);
		s.sr.hINT_enable(true);
		s.render();
		EXPECT_EQ(s.client.calls, c.calls) << (int)c.counter;
		s.client.calls = 0;
		s.sr.hINT_enable(false);
		s.render();
		EXPECT_EQ(s.client.calls, 0);
	}
}

// The kinds of change the raster handler makes in the middle of the frame.
enum class Change { kColor, kVScroll, kHScroll, kDisplayOff };

struct RasterCase {
	uint8 counter;
	// The k of the interrupt at which the handler makes its change.
	int callback;
	Change change;
};

class SegaRendererRaster : public ::testing::TestWithParam<RasterCase> {};

TEST_P(SegaRendererRaster, ChangesShowFromTheNextLine) {
	const RasterCase &c = GetParam();
	Screen s;
	// Plane A: column 0 of every cell in colour 1, cell rows alternate 1 and 2.
	s.patternTile(20, [](int col, int) { return col == 0 ? 1 : 0; });
	s.patternTile(21, [](int col, int) { return col == 0 ? 2 : 0; });
	for (int row = 0; row < 32; row++)
		for (int col = 0; col < 64; col++)
			s.cell(0, col, row, (uint16)(row % 2 ? 21 : 20));
	// The colour change sets entries 1 and 2 to (0, 255, 0), whose red of 0 would read as index 0
	// through at(). The kColor case therefore compares the raw pixel with green converted to the
	// screen's format.
	const uint32 green = s.format.RGBToColor(0, 255, 0);
	s.client.onCall = [&](SegaRenderer *sr, int k) {
		if (k != c.callback)
			return;
		const uint8 rgb[3] = {0, 255, 0};
		switch (c.change) {
		// Both colours change, so column 0 turns green on every later line, whichever cell row it
		// is in.
		case Change::kColor: sr->setRenderColorTable(rgb, 1, 1); sr->setRenderColorTable(rgb, 2, 1); break;
		case Change::kVScroll: sr->writeUint16VSRAM(0, swapped(8)); break;
		case Change::kHScroll: sr->writeUint16VRAM(kHScroll, swapped(4)); break;
		case Change::kDisplayOff: sr->enableDisplay(false); break;
		}
	};
	s.sr.hINT_setCounter(c.counter);
	s.sr.hINT_enable(true);
	s.render();
	const int firstChanged = (c.callback + 1) * (c.counter + 1);
	for (int line = 0; line < kH; line++) {
		const bool after = line >= firstChanged;
		const int rowIndex = (line / 8) % 2 ? 2 : 1;
		switch (c.change) {
		case Change::kColor:
			EXPECT_EQ(s.raw(0, line) == green, after) << "line " << line;
			break;
		case Change::kVScroll:
			// A scroll of 8 moves by one cell, so later lines show the cell row of line + 8, which
			// has the other colour.
			EXPECT_EQ(s.at(0, line), after ? ((line + 8) / 8 % 2 ? 2 : 1) : rowIndex) << "line " << line;
			break;
		case Change::kHScroll:
			// Scrolling right by 4 moves the coloured column from x 0 to x 4.
			EXPECT_EQ(s.at(after ? 4 : 0, line), rowIndex) << "line " << line;
			EXPECT_EQ(s.at(after ? 0 : 4, line), 0) << "line " << line;
			break;
		case Change::kDisplayOff:
			EXPECT_EQ(s.at(0, line), after ? 0 : rowIndex) << "line " << line;
			break;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Table, SegaRendererRaster,
                         ::testing::Values(RasterCase{0, 136, Change::kColor}, RasterCase{0, 3, Change::kVScroll},
                                           RasterCase{0, 200, Change::kHScroll}, RasterCase{0, 50, Change::kDisplayOff},
                                           RasterCase{7, 5, Change::kColor}, RasterCase{7, 0, Change::kVScroll},
                                           RasterCase{7, 26, Change::kHScroll}, RasterCase{7, 10, Change::kDisplayOff},
                                           RasterCase{15, 0, Change::kColor}, RasterCase{15, 12, Change::kVScroll},
                                           RasterCase{15, 4, Change::kHScroll}, RasterCase{15, 7, Change::kDisplayOff}),
                         TestSupport::nameBy([](const RasterCase &c) {
	                         // Indexed by the Change value, so this list must keep the enum's
	                         // order.
	                         static const char *const kChanges[] = {"colour", "vscroll", "hscroll", "displayOff"};
	                         return "counter" + std::to_string(c.counter) + "_line" + std::to_string(c.callback) + "_" +
	                                kChanges[int(c.change)];
                         }));

TEST(SegaRenderer, HandlerMayChangeTheCounterAndStopTheInterrupt) {
	const struct {
		uint8 counter;
		int atCall;
		// Interrupt number atCall either writes newCounter or disables the interrupt. In the third
		// case that leaves calls 0 to 136, so 137 in all.
		int newCounter; // −1: disable instead
		int calls;
	} cases[] = {
	    {7, 0, 0, 1 + 216},   // after line 7, then every line from 8 to 223
	    {0, 9, 15, 10 + 13},  // lines 0-9, then every 16 lines from 26 to 218
	    {0, 136, -1, 137},    // stopped for the rest of the frame
	    {0, 0, 0xFF, 1},      // counter beyond the frame
	};
	for (const auto &c : cases) {
		Screen s;
		s.client.onCall = [&](SegaRenderer *sr, int k) {
			if (k != c.atCall)
				return;
			if (c.newCounter < 0)
				sr->hINT_enable(false);
			else
				sr->hINT_setCounter((uint8)c.newCounter);
		};
		s.sr.hINT_setCounter(c.counter);
		s.sr.hINT_enable(true);
		s.render();
		EXPECT_EQ(s.client.calls, c.calls) << (int)c.counter << " " << c.atCall;
	}
}

TEST(SegaRenderer, SpriteListChangesShowFromTheNextLine) {
	Screen s;
	for (int t = 40; t < 44; t++)
		s.solidTile(t, 6);
	s.sprite(0, 10, 90, 1, 4, 0, 40);
	s.client.onCall = [&](SegaRenderer *sr, int k) {
		if (k == 100) // after line 100
			sr->writeUint16VRAM(kSprites + 6, swapped(128 + 50)); // x of entry 0
		if (k == 109) // after line 109
			sr->setSpriteTableLocation(0xBE00); // an empty list
	};
	s.sr.hINT_setCounter(0);
	s.sr.hINT_enable(true);
	s.render();
	EXPECT_EQ(s.at(10, 100), 6);
	EXPECT_EQ(s.at(50, 100), 0);
	EXPECT_EQ(s.at(10, 101), 0);
	EXPECT_EQ(s.at(50, 101), 6);
	EXPECT_EQ(s.at(50, 109), 6);
	EXPECT_EQ(s.at(50, 110), 0);
}

TEST(SegaRenderer, DisabledDisplayDrawsTheBackdrop) {
	Screen s;
	// Both the plane and the sprite have priority set, and still only the backdrop shows while the
	// display is off.
	s.fillPlane(0, kPri | 3);
	s.sprite(0, 0, 0, 4, 4, 0, kPri | 5);
	s.sr.enableDisplay(false);
	s.render();
	for (int y : {0, 10, 223})
		for (int x : {0, 10, 255})
			EXPECT_EQ(s.at(x, y), 0);
	s.sr.enableDisplay(true);
	s.render();
	EXPECT_EQ(s.at(0, 0), 5);
	EXPECT_EQ(s.at(100, 100), 3);
}

// ---------------------------------------------------------------------------
// Output sizes and formats

TEST(SegaRenderer, StretchedOutputIsNearestNeighbourOfTheConsolePicture) {
	// raw() compares whole pixel values, so the check works for the 2-byte format as well as the
	// 4-byte one.
	const PixelFormat formats[] = {PixelFormat::createFormatXRGB8888(), PixelFormat::createFormatRGB565()};
	for (const PixelFormat &format : formats) {
		Screen small(format), big(format, true);
		int w, h;
		big.sr.getRealResolution(w, h);
		ASSERT_EQ(w, 640);
		ASSERT_EQ(h, 480);
		small.sr.getRealResolution(w, h);
		ASSERT_EQ(w, 256);
		ASSERT_EQ(h, 224);
		// Both Screens get the same cells in all four palette lines, a sprite and a vertical
		// scroll, so the comparison covers every layer.
		for (Screen *s : {&small, &big}) {
			for (int row = 0; row < 28; row++)
				for (int col = 0; col < 32; col++)
					s->cell(0, col, row, (uint16)(pal(row % 4) | ((row + col) % 15 + 1)));
			s->sprite(0, 33, 47, 3, 2, 0, kPri | pal(2) | 9);
			s->sr.writeUint16VSRAM(0, swapped(5));
			s->render();
		}
		// Each output pixel must equal the console pixel at (x × 256 / 640, y × 224 / 480),
		// rounded down: x 639 maps to 255 and y 479 to 223. ASSERT stops at the first mismatch.
		for (int y = 0; y < 480; y++)
			for (int x = 0; x < 640; x++)
				ASSERT_EQ(big.raw(x, y), small.raw(x * 256 / 640, y * 224 / 480)) << x << "," << y;
	}
}

TEST(SegaRenderer, SizeChangedByTheRasterHandlerAppliesFromTheNextFrame) {
	const struct {
		const char *what;
		PixelFormat format;
		bool startStretched;
		double x, y;
		int w, h; // the size asked for
	} cases[] = {
	    {"grows", PixelFormat::createFormatXRGB8888(), false, 1.3333333333333333, 2.145, 640, 480},
	    {"grows to the limit", PixelFormat::createFormatRGB565(), false, 4.0, 4.0, 1024, 896},
	    {"shrinks", PixelFormat::createFormatXRGB8888(), true, 0, 0, 256, 224},
	};
	for (const auto &c : cases) {
		// `s` changes size halfway down its first frame; `before` and `after`
		// draw the same picture at the old and the new size throughout.
		Screen s(c.format, c.startStretched), before(c.format, c.startStretched), after(c.format, c.startStretched);
		after.sr.setAspectRatioCorrection(c.x, c.y);
		for (Screen *screen : {&s, &before, &after}) {
			for (int row = 0; row < 28; row++)
				for (int col = 0; col < 32; col++)
					screen->cell(0, col, row, (uint16)(pal(row % 4) | ((row + col) % 15 + 1)));
			screen->sprite(0, 200, 210, 4, 2, 0, pal(3) | 9);
		}
		// seenW and seenH record what getRealResolution reports inside the handler, just after the
		// change is asked for.
		int oldW, oldH, seenW = 0, seenH = 0;
		s.sr.getRealResolution(oldW, oldH);
		s.client.onCall = [&](SegaRenderer *sr, int k) {
			if (k != 100)
				return;
			sr->setAspectRatioCorrection(c.x, c.y);
			// The frame being drawn must not change size, or Screen::render's buffer would be the
			// wrong length for the rest of the frame.
			sr->getRealResolution(seenW, seenH);
		};
		s.sr.hINT_setCounter(0);
		s.sr.hINT_enable(true);
		// Screen::render allocates exactly the reported size: ASan catches a row past it.
		s.render();
		before.render();
		EXPECT_EQ(seenW, oldW) << c.what << ": the frame being drawn keeps its size";
		EXPECT_EQ(seenH, oldH) << c.what;
		// All of the first frame matches before, which never changed size, so no line was drawn at
		// the new size.
		EXPECT_TRUE(s.pixels == before.pixels) << c.what << ": the whole frame at the old size";
		int w, h;
		s.sr.getRealResolution(w, h);
		EXPECT_EQ(w, c.w) << c.what;
		EXPECT_EQ(h, c.h) << c.what;
		s.render();
		after.render();
		// The next frame matches after pixel for pixel. For example, a correction of 4.0 gives
		// 1024 × 896, that is 256 × 4 by 224 × 4.
		EXPECT_TRUE(s.pixels == after.pixels) << c.what << ": the next frame at the new size";
	}
}

TEST(SegaRenderer, AFrameLeftByAThrowingRasterHandlerStillEnds) {
	Screen s(PixelFormat::createFormatXRGB8888());
	s.client.onCall = [](SegaRenderer *sr, int k) {
		if (k != 100)
			return;
		sr->setAspectRatioCorrection(1.3333333333333333, 2.145);
		// The exception leaves render part way through the frame. The checks below expect the size
		// change still to be applied.
		throw std::runtime_error("refused");
	};
	s.sr.hINT_setCounter(0);
	s.sr.hINT_enable(true);
	EXPECT_THROW(s.render(), std::runtime_error);
	int w, h;
	s.sr.getRealResolution(w, h);
	EXPECT_EQ(w, 640) << "the change asked for during the frame applies when it ends";
	EXPECT_EQ(h, 480);
	s.sr.hINT_enable(false);
	// With no frame under way, a correction of 0, 0 brings the native 256 × 224 back at once.
	s.sr.setAspectRatioCorrection(0, 0);
	s.sr.getRealResolution(w, h);
	EXPECT_EQ(w, 256) << "outside a frame a change applies at once";
	EXPECT_EQ(h, 224);
}

TEST(SegaRenderer, ColoursAreConvertedToTheOutputFormat) {
	Screen s(PixelFormat::createFormatRGB565());
	// Colour 1 is set to (255, 36, 218). The expected pixel comes from the format's own
	// conversion, so the test does not rely on how 565 rounds each channel.
	const uint8 rgb[6] = {0, 0, 0, 255, 36, 218};
	s.sr.setRenderColorTable(rgb, 0, 2);
	s.cell(0, 0, 0, 1);
	s.render();
	EXPECT_EQ(s.raw(0, 0), PixelFormat::createFormatRGB565().RGBToColor(255, 36, 218));
	// Colour 0 is black here, so the backdrop in the 2-byte format reads as 0.
	EXPECT_EQ(s.raw(8, 0), 0u);
}

// ---------------------------------------------------------------------------
// Damaged input

TEST(SegaRenderer, VideoMemoryWritesWrapAt64K) {
	Screen s;
	std::vector<uint8> bytes(32);
	for (int i = 0; i < 32; i++)
		bytes[(size_t)i] = (uint8)(i + 1);
	// The first 16 bytes fill 0xFFF0 to 0xFFFF, so 0xFFFF holds 16, and the other 16 wrap to 0 to
	// 15.
	s.sr.loadToVRAM(bytes.data(), 32, 0xFFF0);
	EXPECT_EQ(s.sr.readVRAM(0xFFFF), 16);
	EXPECT_EQ(s.sr.readVRAM(0x0000), 17);
	EXPECT_EQ(s.sr.readVRAM(0x000F), 32);
	// 0x1FFFE wraps to 0xFFFE, and 4 bytes reach 0xFFFE, 0xFFFF, 0 and 1. Byte 2 keeps the 19 from
	// the load above.
	s.sr.memsetVRAM(0x1FFFE, 0x77, 4);
	EXPECT_EQ(s.sr.readVRAM(0xFFFE), 0x77);
	EXPECT_EQ(s.sr.readVRAM(0x0001), 0x77);
	EXPECT_EQ(s.sr.readVRAM(0x0002), 19);
	s.sr.memsetVRAM(0, 0x11, 0x7FFFFFFF);
	// After the huge fill, the negative length writes nothing, so byte 5 keeps 0x11.
	s.sr.memsetVRAM(5, 0x22, -3);
	EXPECT_EQ(s.sr.readVRAM(5), 0x11);
	// 0x10001 lands on bytes 0 and 1.
	s.sr.writeUint16VRAM(0x10001, 0xBBAA);
	EXPECT_EQ(s.sr.readVRAM(0), 0xAA) << "host order, even address";
	EXPECT_EQ(s.sr.readVRAM(1), 0xBB);
}

TEST(SegaRenderer, TableLocationsAreMasked) {
	Screen s;
	// The low bits added here are dropped: the plane still reads from kPlaneA and the sprite list
	// from kSprites.
	s.sr.setPlaneTableLocation(0, kPlaneA | 0x1FFF);
	s.sr.setSpriteTableLocation(kSprites | 0x1FF);
	s.cell(0, 0, 0, 1);
	s.sprite(0, 100, 100, 1, 1, 0, 2);
	s.render();
	EXPECT_EQ(s.at(0, 0), 1);
	EXPECT_EQ(s.at(100, 100), 2);
}

TEST(SegaRenderer, UnsupportedLayoutsAreRefusedWithAWarning) {
	TestSupport::WarningCapture warnings;
	Screen s;
	s.cell(0, 63, 0, 1);
	// Each of the five calls that follow asks for something the renderer refuses, and each must
	// warn exactly once.
	s.sr.setupPlaneAB(300, 256);
	s.sr.setupPlaneAB(1024, 1024);
	s.sr.setupWindowPlane(1, 2, 3, 4);
	s.sr.setHScrollMode(1);
	s.sr.setPlaneTableLocation(7, 0);
	EXPECT_EQ(warnings.count(), 5u) << warnings.all();
	// The 512 × 256 layout stays: cell 63 of row 0 is at the far right.
	s.word(kHScroll, 8);
	s.render();
	EXPECT_EQ(s.at(0, 0), 1);
}

} // namespace
