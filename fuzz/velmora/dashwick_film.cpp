// Opens arbitrary bytes as a film of the second game and walks its frames
// the ways the game does: budgeted steps, decoding ahead, kept frames, a
// seek back, drawing; then cuts the talking heads of a portrait film from
// the same bytes.

#include "graphics/managed_surface.h"
#include "graphics/surface.h"

#include "dashwick/film/video.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const uint kMostFrames = 120;

void walk(Velmora::DashwickVideo &video, Graphics::ManagedSurface &screen) {
	const uint frames = video.frameCount() < kMostFrames ? video.frameCount() : kMostFrames;
	video.cacheFrames(0, frames / 4);
	for (uint n = 0; n < frames; n += 3) {
		if (video.prepareFrame(n, 2) == Velmora::DashwickVideo::kFailed)
			break;
		video.draw(screen, Common::Rect(10, 10, 90, 70));
		video.prefetchFrame(n + 1, 1);
	}
	video.frameAtTime(1000);
	if (video.decodeToFrame(frames / 2))
		VelmoraFuzz::check(video.currentFrame() != nullptr);
	video.seekToFrame(0);
	video.draw(screen, Common::Rect(-5, -5, 300, 50));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::engineSetUp();
	if (size > 1 << 20)
		return 0;
	Graphics::ManagedSurface screen(160, 120, Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
	{
		Velmora::DashwickVideo video;
		Common::Array<byte> bytes;
		bytes.resize((uint32)size);
		if (size)
			memcpy(bytes.data(), data, size);
		if (video.open(std::move(bytes)))
			walk(video, screen);
	}
	VelmoraFuzz::ScopedInputArchive input("fuzz-film", data, (uint32)size, {"DATAVB01.000"});
	Velmora::DashwickFilmPortrait portrait;
	if (portrait.load('B', 1)) {
		portrait.prepare(0, 4);
		portrait.draw(screen, Common::Rect(0, 0, 160, 120), 0, 13);
	}
	return 0;
}
