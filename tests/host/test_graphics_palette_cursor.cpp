/*
 * Checks Palette storage (256 black entries by default, growth, clipped range writes and reads,
 * value semantics) and the CursorManager's cursor and cursor-palette stacks. CursorSystem is a
 * headless system that records each setMouseCursor, setCursorPalette and cursor-palette feature
 * toggle. The tests read those recorded fields to see what the manager sent to the backend. The
 * fixture destroys the CursorManager singleton before and after each test, so every test starts
 * with empty stacks, and keeps g_system pointing at a fresh CursorSystem in between.
 */
#include <gtest/gtest.h>

#include "backend/headless/headless_system.h"
#include "graphics/cursor.h"
#include "graphics/cursorman.h"
#include "graphics/palette.h"
#include "support/tempdir.h"

#include <vector>

namespace {

using Graphics::CursorManager;
using Graphics::Palette;
using Graphics::PixelFormat;
using Bytes = std::vector<byte>;

// --- Palette ---

TEST(GraphicsPalette, StartsBlackAndGrowsBlack) {
	Palette p;
	EXPECT_EQ(p.size(), 256u);
	// data() holds packed RGB triplets, so 256 entries take 768 bytes.
	EXPECT_EQ(Bytes(p.data(), p.data() + 768), Bytes(768, 0));
	p.set(255, 1, 2, 3);
	// Growing keeps the existing entries and fills the new ones, 256..299, with black.
	p.resize(300);
	byte r, g, b;
	p.get(299, r, g, b);
	EXPECT_EQ(Bytes({r, g, b}), Bytes({0, 0, 0}));
	p.get(255, r, g, b);
	EXPECT_EQ(Bytes({r, g, b}), Bytes({1, 2, 3}));
	// clear goes back to 256 black entries rather than keeping the grown size of 300.
	p.clear();
	EXPECT_EQ(p.size(), 256u);
	EXPECT_EQ(Bytes(p.data(), p.data() + 768), Bytes(768, 0));
}

TEST(GraphicsPalette, RangesAreStoredUnchangedAndClipped) {
	Palette p(4);
	const byte six[9] = {63, 0, 1, 2, 3, 4, 5, 6, 7}; // 6-bit values stay as given
	// Stores three triplets at entries 1..3, which are bytes 3..11, exactly as given with no
	// rescaling.
	p.set(six, 1, 3);
	EXPECT_EQ(Bytes(p.data() + 3, p.data() + 12), Bytes(six, six + 9));
	p.set(six, 3, 3); // only entry 3 fits
	EXPECT_EQ(Bytes(p.data() + 9, p.data() + 12), Bytes({63, 0, 1}));
	// A start past the end writes nothing, and neither does set(7, ...), so the size stays 4.
	p.set(six, 9, 1);
	p.set(7, 1, 1, 1);
	EXPECT_EQ(p.size(), 4u);

	byte out[6] = {9, 9, 9, 9, 9, 9};
	// Reads entries 3 and 4; entry 4 is past the end of the 4-entry palette and comes back black.
	p.grab(out, 3, 2);
	EXPECT_EQ(Bytes(out, out + 6), Bytes({63, 0, 1, 0, 0, 0})) << "entries past the end read black";
}

TEST(GraphicsPalette, CopiesAreIndependent) {
	Palette a(2);
	a.set(0, 10, 20, 30);
	Palette b = a;
	b.set(0, 1, 1, 1);
	EXPECT_NE(a, b);
	byte r, g, bl;
	a.get(0, r, g, bl);
	EXPECT_EQ(r, 10);
	b = a;
	EXPECT_EQ(a, b);
}

// --- Cursor manager ---

/** Records what the cursor manager hands to the backend. */
class CursorSystem : public HeadlessSystem {
public:
	using HeadlessSystem::HeadlessSystem;

	void setMouseCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor, bool dontScale,
	                    const PixelFormat *format, const byte *mask) override {
		// A null format means one-byte CLUT8 pixels. The mask is copied as one byte per pixel and
		// is empty when none is given.
		const uint bpp = format ? format->bytesPerPixel : 1;
		cursor.assign((const byte *)buf, (const byte *)buf + (size_t)w * h * bpp);
		width = w;
		height = h;
		hotX = hotspotX;
		hotY = hotspotY;
		key = keycolor;
		bytesPerPixel = bpp;
		cursorMask = mask ? Bytes(mask, mask + (size_t)w * h) : Bytes();
		cursorCalls++;
	}
	void setCursorPalette(const byte *colors, uint start, uint num) override {
		// Copies num * 3 bytes and the start index.
		cursorPalette.assign(colors, colors + 3 * num);
		paletteStart = start;
	}
	void setFeatureState(Feature f, bool enable) override {
		// Records only the cursor-palette feature but forwards every feature to the base system.
		if (f == kFeatureCursorPalette)
			cursorPaletteOn = enable;
		HeadlessSystem::setFeatureState(f, enable);
	}

	Bytes cursor, cursorMask, cursorPalette;
	uint width = 0, height = 0, paletteStart = 0, bytesPerPixel = 0;
	int hotX = -1, hotY = -1, cursorCalls = 0;
	uint32 key = 0;
	bool cursorPaletteOn = false;
};

class GraphicsCursor : public ::testing::Test {
protected:
	void SetUp() override {
		// CursorMan is a singleton, so destroying it here keeps stacks from earlier tests out of
		// this one. TearDown destroys it again before deleting the system it talks to.
		CursorManager::destroyInstance();
		_system = new CursorSystem(_dir.str());
		g_system = _system;
	}
	void TearDown() override {
		CursorManager::destroyInstance();
		delete _system;
		g_system = nullptr;
	}

	TestSupport::TempDir _dir;
	CursorSystem *_system = nullptr;
};

TEST_F(GraphicsCursor, TheBitmapIsCopied) {
	Bytes bitmap = {0, 0xFF, 0, 0xFF, 0xFF, 0xFF};
	CursorMan.replaceCursor(bitmap.data(), 3, 2, 1, 1, 0);
	const Bytes sent = bitmap;
	// The caller overwrites its buffer right after replacing the cursor, so both the backend's
	// copy and the top stack entry must still hold the original bytes.
	std::fill(bitmap.begin(), bitmap.end(), 0x11); // brimlock frees its bitmap right away
	EXPECT_EQ(_system->cursor, sent);
	EXPECT_EQ(CursorMan.topCursor()->pixels, sent);
	EXPECT_EQ(CursorMan.cursorCount(), 1u) << "replace pushes when the stack is empty";
}

TEST_F(GraphicsCursor, HotspotsAreClampedIntoTheBitmap) {
	const byte pixels[4 * 3] = {};
	const struct {
		int x, y, expectX, expectY;
	} cases[] = {{1, 2, 1, 2}, {-5, 1, 0, 1}, {4, 3, 3, 2}, {100, -1, 3, 0}};
	for (const auto &c : cases) {
		CursorMan.replaceCursor(pixels, 4, 3, c.x, c.y, 0);
		EXPECT_EQ(_system->hotX, c.expectX);
		EXPECT_EQ(_system->hotY, c.expectY);
	}
}

TEST_F(GraphicsCursor, ScaleFactorsAre16Dot16) {
	const byte pixels[2 * 2] = {1, 2, 3, 4};
	const byte mask[2 * 2] = {1, 0, 0, 1};
	// 0x20000 is 2.0 and 0x18000 is 1.5, so 2 x 2 becomes 4 x 3. Output rows 0, 1, 2 sample source
	// rows 0, 0, 1, the mask scales the same way, and hotspot (1, 1) becomes (2, 1).
	CursorMan.replaceCursor(pixels, 2, 2, 1, 1, 0, nullptr, mask, 0x20000, 0x18000);
	EXPECT_EQ(_system->width, 4u);
	EXPECT_EQ(_system->height, 3u);
	EXPECT_EQ(_system->cursor, Bytes({1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4}));
	EXPECT_EQ(_system->cursorMask, Bytes({1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1}));
	EXPECT_EQ(_system->hotX, 2);
	EXPECT_EQ(_system->hotY, 1);
}

TEST_F(GraphicsCursor, PushAndPopRestoreThePreviousCursor) {
	const uint16 rgb[1] = {0xF800};
	const byte clut[1] = {7};
	const PixelFormat rgb565 = PixelFormat::createFormatRGB565();
	CursorMan.pushCursor(clut, 1, 1, 0, 0, 0);
	// The RGB565 cursor uses its own single pixel as the key colour and sends 2 bytes per pixel.
	CursorMan.pushCursor(rgb, 1, 1, 0, 0, rgb[0], &rgb565);
	EXPECT_EQ(_system->bytesPerPixel, 2u);
	EXPECT_EQ(_system->key, 0xF800u);
	// Popping re-sends the previous CLUT8 cursor to the backend.
	CursorMan.popCursor();
	EXPECT_EQ(_system->cursor, Bytes({7}));
	EXPECT_EQ(CursorMan.cursorCount(), 1u);
	CursorMan.popCursor();
	CursorMan.popCursor(); // popping an empty stack is harmless
	EXPECT_EQ(CursorMan.cursorCount(), 0u);
}

TEST_F(GraphicsCursor, ShowMouseReturnsThePreviousStateUnlessLocked) {
	// showMouse returns the visibility before the call, which starts hidden.
	EXPECT_FALSE(CursorMan.showMouse(true));
	EXPECT_TRUE(_system->isMouseVisible());
	EXPECT_TRUE(CursorMan.showMouse(false));
	// While locked, showMouse leaves the cursor hidden and still returns false.
	CursorMan.lock(true);
	EXPECT_FALSE(CursorMan.showMouse(true));
	EXPECT_FALSE(CursorMan.isVisible());
	CursorMan.lock(false);
	// The default arrow is a 32-bit cursor with its hotspot at the top-left tip.
	CursorMan.setDefaultArrowCursor();
	EXPECT_FALSE(CursorMan.showMouse(true));
	EXPECT_TRUE(CursorMan.isVisible());
	EXPECT_EQ(_system->bytesPerPixel, 4u);
	EXPECT_EQ(_system->hotX, 0);
	EXPECT_EQ(_system->hotY, 0);
	// The arrow's tip is opaque black, its far corner transparent.
	const uint32 *arrow = (const uint32 *)_system->cursor.data();
	EXPECT_EQ(arrow[0], 0xFF000000u);
	// The top-right pixel of the first row equals the key colour sent with the cursor.
	EXPECT_EQ(arrow[_system->width - 1], _system->key);
}

TEST_F(GraphicsCursor, CursorPalettesStackAndCanBeDisabled) {
	const byte grey[6] = {0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF};
	// Even a two-entry palette goes to the backend as a full 768-byte palette with the entries at
	// indices 0xFE and 0xFF, and the feature is switched on.
	CursorMan.replaceCursorPalette(grey, 0xFE, 2);
	EXPECT_TRUE(_system->cursorPaletteOn);
	ASSERT_EQ(_system->cursorPalette.size(), 768u);
	EXPECT_EQ(Bytes(_system->cursorPalette.begin() + 0xFE * 3, _system->cursorPalette.end()),
	          Bytes(grey, grey + 6));

	const byte red[3] = {0xFF, 0, 0};
	// Pushes one entry at index 1. The pushed palette does not inherit the grey entries, so index
	// 0xFF reads black.
	CursorMan.pushCursorPalette(red, 1, 1);
	EXPECT_EQ(_system->cursorPalette[3], 0xFF);
	EXPECT_EQ(_system->cursorPalette[0xFF * 3], 0) << "a pushed palette starts black";

	// Disabling only toggles the feature and leaves the stack untouched.
	CursorMan.disableCursorPalette(true);
	EXPECT_FALSE(_system->cursorPaletteOn);
	CursorMan.disableCursorPalette(false);
	EXPECT_TRUE(_system->cursorPaletteOn);

	// The first pop brings back the grey palette; popping the last one turns the feature off.
	CursorMan.popCursorPalette();
	EXPECT_EQ(_system->cursorPalette[0xFF * 3], 0xFF);
	CursorMan.popCursorPalette();
	EXPECT_FALSE(_system->cursorPaletteOn) << "without a cursor palette the screen palette is used";
}

// A fixed 2 x 1 cursor whose hotspot x of 5 lies outside its width, with a one-entry palette
// starting at index 1.
class TestCursor : public Graphics::Cursor {
public:
	uint16 getWidth() const override { return 2; }
	uint16 getHeight() const override { return 1; }
	uint16 getHotspotX() const override { return 5; }
	uint16 getHotspotY() const override { return 0; }
	byte getKeyColor() const override { return 3; }
	const byte *getSurface() const override { return _pixels; }
	const byte *getPalette() const override { return _palette; }
	byte getPaletteStartIndex() const override { return 1; }
	uint16 getPaletteCount() const override { return 1; }

private:
	const byte _pixels[2] = {1, 3};
	const byte _palette[3] = {10, 20, 30};
};

TEST_F(GraphicsCursor, CursorObjectsBringTheirPalette) {
	TestCursor cursor;
	// 0x10000 is a scale of 1.0. The hotspot x of 5 is clamped to 1, and the palette entry lands
	// at bytes 3..5.
	CursorMan.replaceCursor(&cursor, 0x10000, 0x10000);
	EXPECT_EQ(_system->cursor, Bytes({1, 3}));
	EXPECT_EQ(_system->key, 3u);
	EXPECT_EQ(_system->hotX, 1);
	EXPECT_EQ(Bytes(_system->cursorPalette.begin() + 3, _system->cursorPalette.begin() + 6), Bytes({10, 20, 30}));
}

} // namespace
