// Console words and colours as the host's video renderer takes them.

#include "gfx/console.h"

#include "graphics/pixelformat.h"
#include "graphics/sega_renderer.h"

#include <gtest/gtest.h>

namespace {

TEST(Console, WordsReachVideoMemoryInConsoleOrder) {
	const Graphics::PixelFormat format = Graphics::PixelFormat::createFormatXRGB8888();
	Graphics::SegaRenderer renderer(&format);
	// rendererWord swaps the two bytes of a word, so 0x6001 becomes 0x0160. Writing that through
	// the renderer stores 0x60, then 0x01.
	renderer.writeUint16VRAM(0x100, Glimmark::rendererWord(0x6001));
	EXPECT_EQ(renderer.readVRAM(0x100), 0x60);
	EXPECT_EQ(renderer.readVRAM(0x101), 0x01);
	EXPECT_EQ(Glimmark::rendererWord(0x6001), 0x0160);
}

TEST(Console, ColourLevels) {
	struct Case {
		uint16 color;
		uint8 r, g, b;
	};
	// Red is the low nibble, then green, then blue, and level 0xE gives 255. 0x0246 thus gives red
	// 6 → 109, green 4 → 72 and blue 2 → 36, while 0xF111 is black.
	const Case cases[] = {{0x0000, 0, 0, 0},       {0x0EEE, 255, 255, 255}, {0x000E, 255, 0, 0},
	                      {0x00E0, 0, 255, 0},     {0x0E00, 0, 0, 255},     {0x0246, 109, 72, 36},
	                      {0xF111, 0, 0, 0} /* odd bits are not levels */};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.color);
		uint8 rgb[3];
		Glimmark::consoleColorToRGB(c.color, rgb);
		EXPECT_EQ(rgb[0], c.r);
		EXPECT_EQ(rgb[1], c.g);
		EXPECT_EQ(rgb[2], c.b);
	}
}

} // namespace
