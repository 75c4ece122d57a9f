// Film frames and outline text: what a film player and a translated menu pay
// per frame. A film runs at 15 fps (66.7 ms a frame); decoding and
// converting one 640 x 480 frame should take at most 3% of that (2 ms).

#include <benchmark/benchmark.h>

#include "common/memstream.h"
#include "common/str.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "graphics/ttf.h"
#include "video/avi_decoder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

/** A 640 x 480, 15 fps, 4-second film of ffmpeg's test pattern in `codec`, made once; empty when ffmpeg is missing. */
const std::vector<byte> &film(const std::string &codec) {
	static std::map<std::string, std::vector<byte>> films;
	auto found = films.find(codec);
	if (found != films.end())
		return found->second;
	const std::string path = (std::filesystem::temp_directory_path() / ("quarnel-bench-" + codec + ".avi")).string();
	const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=640x480:rate=15:duration=4 "
	                            "-c:v " +
	                            codec + (codec == "mpeg4" ? " -g 15 -bf 0 -q:v 4" : "") + " \"" + path + "\"";
	std::vector<byte> &bytes = films[codec];
	if (std::system(command.c_str()) == 0) {
		std::ifstream in(path, std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		std::filesystem::remove(path);
	}
	return bytes;
}

/** Decodes and converts frames of the film, starting over at its end. */
void decodeFrames(benchmark::State &state, const std::string &codec, const Graphics::PixelFormat &format) {
	const std::vector<byte> &bytes = film(codec);
	if (bytes.empty()) {
		state.SkipWithError("the ffmpeg tool cannot make the film");
		return;
	}
	Video::AVIDecoder decoder;
	if (!decoder.loadStream(new Common::MemoryReadStream(bytes.data(), (uint32)bytes.size())) ||
	    !decoder.setOutputPixelFormat(format)) {
		state.SkipWithError("the film does not load");
		return;
	}
	for (auto _ : state) {
		const Graphics::Surface *frame = decoder.decodeNextFrame();
		if (!frame) {
			state.PauseTiming();
			decoder.rewind();
			state.ResumeTiming();
			frame = decoder.decodeNextFrame();
		}
		benchmark::DoNotOptimize(frame);
	}
}

const Graphics::PixelFormat kRGB565 = Graphics::PixelFormat::createFormatRGB565();
const Graphics::PixelFormat kARGB = Graphics::PixelFormat::createFormatARGB8888();

void BM_FilmFrame_MSVideo1_RGB565(benchmark::State &state) {
	decodeFrames(state, "msvideo1", kRGB565);
}
void BM_FilmFrame_MSVideo1_ARGB8888(benchmark::State &state) {
	decodeFrames(state, "msvideo1", kARGB);
}
void BM_FilmFrame_Cinepak_RGB565(benchmark::State &state) {
	decodeFrames(state, "cinepak", kRGB565);
}
void BM_FilmFrame_Cinepak_ARGB8888(benchmark::State &state) {
	decodeFrames(state, "cinepak", kARGB);
}
void BM_FilmFrame_MPEG4_RGB565(benchmark::State &state) {
	decodeFrames(state, "mpeg4", kRGB565);
}
void BM_FilmFrame_MPEG4_ARGB8888(benchmark::State &state) {
	decodeFrames(state, "mpeg4", kARGB);
}
BENCHMARK(BM_FilmFrame_MSVideo1_RGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmFrame_MSVideo1_ARGB8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmFrame_Cinepak_RGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmFrame_Cinepak_ARGB8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmFrame_MPEG4_RGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmFrame_MPEG4_ARGB8888)->Unit(benchmark::kMillisecond);

/** One 40-character line in DejaVu Sans at 18 px onto a 32-bit surface (glyphs cached after the first line). */
void BM_OutlineTextLine18px(benchmark::State &state) {
	std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
	std::vector<byte> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::unique_ptr<Graphics::Font> font(Graphics::loadTTFFont(std::move(data), 18));
	if (!font) {
		state.SkipWithError("DejaVu Sans is not installed");
		return;
	}
	Graphics::Surface surface;
	surface.create(640, 40, Graphics::PixelFormat::createFormatXRGB8888());
	const Common::String line("The quick brown fox jumps over a lazy do");
	for (auto _ : state) {
		font->drawString(&surface, line, 4, 8, 632, 0xFFFFFF);
		benchmark::DoNotOptimize(surface.getPixels());
	}
	surface.free();
}
BENCHMARK(BM_OutlineTextLine18px)->Unit(benchmark::kMicrosecond);

} // namespace
