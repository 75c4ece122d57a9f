// The second game's font: building the kerning of a 181-glyph font (every
// ordered pair of glyphs tested at up to four overlaps), from glyphs of
// 12 to 20 columns with ink, outline and clear pixels in varied shapes.

#include <benchmark/benchmark.h>

#include "dashwick/ui/font.h"

#include "../../tests/velmora/dashwick_font_fixture.h"

#include <map>

namespace {

DashwickFontFixture::FontData kerningFont() {
	std::map<uint, DashwickFontFixture::Glyph> glyphs;
	for (uint i = 0; i < 181; i++) {
		const uint8 width = (uint8)(12 + i % 9), height = (uint8)(14 + i % 7), top = (uint8)(i % 5);
		DashwickFontFixture::Glyph g{top, width, std::vector<byte>((size_t)width * height)};
		for (uint r = 0; r < height; r++)
			for (uint k = 0; k < width; k++)
				g.pixels[r * width + k] = (byte)((k + r * 3 + i) % 23 < 6 ? 16 - (k % 17) : (k + i) % 7 == 0 ? 17 : 18);
		glyphs[i] = g;
	}
	return DashwickFontFixture::fontData(181, glyphs);
}

void BM_DashwickFontKerning(benchmark::State &state) {
	const DashwickFontFixture::FontData data = kerningFont();
	for (auto _ : state) {
		Velmora::DashwickFont font;
		benchmark::DoNotOptimize(DashwickFontFixture::buildFont(font, data));
	}
}
BENCHMARK(BM_DashwickFontKerning)->Unit(benchmark::kMillisecond);

} // namespace
