/*
 * Tests the credits player, which shows a 400-pixel-wide roll of 16-bit rows in a 600-row viewport
 * of a 1024×768 RGB565 screen. It scrolls the roll, holds it, fades it, and can follow it with a
 * full-width closing picture. loadFrom takes the roll bytes and the picture bytes, and setStart
 * and setNow set the clock that draw and finished read. The helpers build rolls whose pixels
 * encode their row, so each sampled screen pixel shows which roll row landed there and at what
 * fade level.
 */
#include <gtest/gtest.h>

#include "graphics/managed_surface.h"
#include "graphics/pixelformat.h"

#include "dashwick/ui/credits.h"

#include <vector>

namespace Velmora {
namespace {

/** A roll of `rows` rows; every pixel of row r is `pixel(r)`. */
Common::Array<byte> roll(int rows, uint16 (*pixel)(int)) {
	// Each row is 400 pixels of 2 bytes, so 800 bytes, and every pixel is written low byte first.
	Common::Array<byte> bytes;
	bytes.resize((uint32)rows * 800);
	for (int r = 0; r < rows; r++)
		for (int x = 0; x < 400; x++) {
			bytes[(r * 400 + x) * 2] = (byte)pixel(r);
			bytes[(r * 400 + x) * 2 + 1] = (byte)(pixel(r) >> 8);
		}
	return bytes;
}

// Gives each pixel the value of its row number, so a pixel read back from the screen names the
// roll row drawn there.
uint16 rowNumber(int r) { return (uint16)r; }
uint16 white(int) { return 0xFFFF; }

// A 1024×600 picture with every byte 0xFF, so every 16-bit pixel is 0xFFFF.
Common::Array<byte> picture() {
	Common::Array<byte> bytes;
	bytes.resize(1024 * 600 * 2, 0xFF);
	return bytes;
}

uint16 at(const Graphics::ManagedSurface &s, int x, int y) { return *(const uint16 *)s.getBasePtr(x, y); }

TEST(DashwickCredits, RollSizes) {
	struct Case {
		uint32 bytes;
		bool loads;
	} cases[] = {{479200, false}, {480000, true}, {480001, false}, {480800, true}, {16000000, true}, {16000800, false}};
	// Only whole 800-byte rows from 600 to 20000 rows load. 479200 bytes is 599 rows, 480001
	// leaves a partial row, and 16000800 is 20001 rows.
	for (const Case &c : cases) {
		Common::Array<byte> bytes;
		bytes.resize(c.bytes);
		DashwickCredits credits;
		EXPECT_EQ(credits.loadFrom(bytes, Common::Array<byte>()), c.loads) << c.bytes;
	}
}

TEST(DashwickCredits, ScrollsHoldsAndFades) {
	DashwickCredits credits;
	ASSERT_TRUE(credits.loadFrom(roll(601, rowNumber), Common::Array<byte>()));
	Graphics::ManagedSurface screen(1024, 768, Graphics::PixelFormat::createFormatRGB565());
	credits.setStart(1000);
	struct Case {
		uint32 t;
		int screenRow;
		uint16 pixel;
	} cases[] = {
	    {0, 300, 300}, {5, 300, 300}, {10, 300, 301}, {3000, 300, 301}, // scrolls one row by 10 ms, then holds
	    {4010, 300, 301},
	};
	// 601 rows in a 600-row viewport leave one row to scroll. By 10 ms, screen row 300 shows roll
	// row 301 and keeps it through the hold.
	for (const Case &c : cases) {
		credits.setNow(1000 + c.t);
		credits.draw(screen);
		// The viewport starts at y 84 and the roll is centred: (1024 - 400) / 2 = 312, so columns
		// 312 to 711 hold it and 311 and 712 stay black.
		EXPECT_EQ(at(screen, 312, 84 + c.screenRow), c.pixel) << c.t;
		EXPECT_EQ(at(screen, 711, 84 + c.screenRow), c.pixel) << c.t;
		EXPECT_EQ(at(screen, 311, 84 + c.screenRow), 0) << c.t;
		EXPECT_EQ(at(screen, 712, 84 + c.screenRow), 0) << c.t;
	}
	// The finish comes 4500 ms after the 10 ms scroll ends.
	credits.setNow(1000 + 10 + 4499);
	EXPECT_FALSE(credits.finished());
	credits.setNow(1000 + 10 + 4500);
	EXPECT_TRUE(credits.finished());
	credits.draw(screen);
	EXPECT_EQ(at(screen, 400, 384), 0); // faded out
}

TEST(DashwickCredits, SoftEdgesAndFadeLevels) {
	DashwickCredits credits;
	ASSERT_TRUE(credits.loadFrom(roll(600, white), Common::Array<byte>()));
	Graphics::ManagedSurface screen(1024, 768, Graphics::PixelFormat::createFormatRGB565());
	credits.draw(screen);
	EXPECT_EQ(at(screen, 400, 84), 0);                                    // edge row d = 0
	// White scaled by 15/30 and truncated per channel: red and blue go from 31 to 15, and green
	// from 63 to 31.
	EXPECT_EQ(at(screen, 400, 84 + 15), (uint16)(15 << 11 | 31 << 5 | 15)); // d = 15 of 30
	// The bottom edge mirrors the top, and 683 is the last viewport row.
	EXPECT_EQ(at(screen, 400, 683 - 15), (uint16)(15 << 11 | 31 << 5 | 15));
	EXPECT_EQ(at(screen, 400, 84 + 30), 0xFFFF);
	credits.setNow(4250); // halfway through the fade
	credits.draw(screen);
	// Halfway through the fade, the whole viewport takes the same half level as edge row d = 15.
	EXPECT_EQ(at(screen, 400, 384), (uint16)(15 << 11 | 31 << 5 | 15));
}

TEST(DashwickCredits, TheClosingPictureFadesInHoldsAndOut) {
	DashwickCredits credits;
	ASSERT_TRUE(credits.loadFrom(roll(600, white), picture()));
	Graphics::ManagedSurface screen(1024, 768, Graphics::PixelFormat::createFormatRGB565());
	// Half white in RGB565, the value every fade here passes through at its midpoint.
	const uint16 half = (uint16)(15 << 11 | 31 << 5 | 15);
	struct Case {
		uint32 t;
		uint16 viewport, roll;
	} cases[] = {
	    {4499, 0, 0}, {4500, 0, 0}, {4750, half, half}, {30000, 0xFFFF, 0xFFFF}, {65000, 0xFFFF, 0xFFFF},
	    {65250, half, half},
	};
	// x 10 lies outside the roll, so it sees only the picture. y 700 is below row 683, so it stays
	// black. The picture fades in from 4500 (half at 4750), holds, and fades out from 65000 (half
	// at 65250).
	for (const Case &c : cases) {
		credits.setNow(c.t);
		credits.draw(screen);
		EXPECT_EQ(at(screen, 10, 384), c.viewport) << c.t;
		EXPECT_EQ(at(screen, 400, 384), c.roll) << c.t;
		EXPECT_EQ(at(screen, 10, 700), 0) << c.t;
	}
	// finished turns true only once the picture has faded out.
	credits.setNow(65499);
	EXPECT_FALSE(credits.finished());
	credits.setNow(65500);
	EXPECT_TRUE(credits.finished());
}

} // namespace
} // namespace Velmora
