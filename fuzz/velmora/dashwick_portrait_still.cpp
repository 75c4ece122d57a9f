// Reads arbitrary bytes as a still portrait archive: builds two portraits'
// pictures and mouths and draws them.

#include "graphics/managed_surface.h"

#include "dashwick/film/video.h"

#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::engineSetUp();
	if (size > 1 << 20)
		return 0;
	VelmoraFuzz::ScopedInputArchive input("fuzz-portrait", data, (uint32)size, {"DATAVD08.002"});
	Velmora::DashwickFilmPortrait portrait;
	if (!portrait.load('D', 8))
		return 0;
	Graphics::ManagedSurface screen(100, 80, Graphics::PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0));
	const struct {
		uint portrait, frame;
	} draws[] = {{0, 5}, {3, 0}, {0, 40}};
	for (const auto &d : draws)
		portrait.draw(screen, Common::Rect(-20, 10, 80, 90), d.portrait, d.frame);
	return 0;
}
