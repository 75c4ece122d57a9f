#ifndef TESTS_LAUNCHER_WINDOW_TEST_SUPPORT_H
#define TESTS_LAUNCHER_WINDOW_TEST_SUPPORT_H

// Reading window screenshots and the picture the test engine's frames make
// in a window, for the window backend's tests.

#include "backend/sdl2/view_geometry.h"
#include "common/types.h"
#include "pattern.h"

#include <png.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

namespace WindowTest {

typedef std::array<byte, 3> Rgb;

struct Image {
	int w = 0;
	int h = 0;
	std::vector<byte> rgb;

	Rgb at(int x, int y) const {
		const byte *p = &rgb[((size_t)y * w + x) * 3];
		return {p[0], p[1], p[2]};
	}
};

inline Image readPNG(const std::filesystem::path &path) {
	Image image;
	png_image png;
	memset(&png, 0, sizeof(png));
	png.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&png, path.c_str()))
		return image;
	png.format = PNG_FORMAT_RGB;
	image.rgb.resize(PNG_IMAGE_SIZE(png));
	if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr))
		return Image();
	image.w = (int)png.width;
	image.h = (int)png.height;
	return image;
}

inline Rgb patternColor(int x, int y, uint32 frame) {
	byte rgb[3];
	TestEngine::paletteColor(TestEngine::patternPixel(x, y, frame), rgb);
	return {rgb[0], rgb[1], rgb[2]};
}

/** True when the centre of window pixel `w` lies exactly on the edge between two game pixels. */
inline bool centreOnEdge(int w, int viewStart, int viewSize, int gameSize) {
	return ((int64)(2 * (w - viewStart) + 1) * gameSize) % (2 * (int64)viewSize) == 0;
}

/**
 * Window pixels that differ from the test engine's frame as the window shows
 * it: each pixel inside the view takes the game pixel under its centre,
 * everything else is black. Where a centre falls exactly on the edge between
 * two game pixels, either of them is right.
 */
inline int pixelsDifferingFromWindowedPattern(const Image &shot, SdlBackend::StretchMode mode, uint32 frame) {
	const int gameW = TestEngine::kScreenWidth, gameH = TestEngine::kScreenHeight;
	const SdlBackend::ViewRect view = SdlBackend::computeView(mode, shot.w, shot.h, gameW, gameH);
	int differing = 0;
	for (int y = 0; y < shot.h; y++) {
		for (int x = 0; x < shot.w; x++) {
			const Rgb got = shot.at(x, y);
			if (x < view.x || x >= view.x + view.w || y < view.y || y >= view.y + view.h) {
				differing += got != Rgb{0, 0, 0};
				continue;
			}
			const Common::Point game = SdlBackend::windowToGame(view, gameW, gameH, x, y);
			const int altX = centreOnEdge(x, view.x, view.w, gameW) && game.x > 0 ? game.x - 1 : game.x;
			const int altY = centreOnEdge(y, view.y, view.h, gameH) && game.y > 0 ? game.y - 1 : game.y;
			bool matches = false;
			for (int gy : {(int)game.y, altY})
				for (int gx : {(int)game.x, altX})
					matches = matches || got == patternColor(gx, gy, frame);
			differing += !matches;
		}
	}
	return differing;
}

} // namespace WindowTest

#endif
