/*
 * Turns a save's thumbnail into the save screen's 160 x 80 palette picture. convertSaveThumbnail
 * treats the thumbnail as a 640 x 480 screen and takes every fourth pixel, starting from row 82.
 * readPixel assembles each raw value, and nearestColour maps it to the closest palette index by
 * squared RGB distance. A cache keyed by raw value saves repeating the 256-entry search.
 */
#include "menu/save_thumbnail.h"

#include "graphics/surface.h"

#include <cstring>
#include <unordered_map>

namespace Brimlock {

namespace {

uint32 readPixel(const Graphics::Surface &surface, int x, int y) {
	const byte *p = (const byte *)surface.getBasePtr(x, y);
	uint32 value = 0;
	// Pixels are held little-endian, in as many bytes as the format says.
	for (int i = surface.format.bytesPerPixel - 1; i >= 0; i--)
		value = value << 8 | p[i];
	return value;
}

byte nearestColour(const byte *palette, byte r, byte g, byte b) {
	int best = 0;
	int bestDistance = 0x7FFFFFFF;
	// On ties, the lowest index wins, because only a strictly smaller distance replaces the best.
	for (int i = 0; i < 256; i++) {
		const int dr = palette[3 * i] - r, dg = palette[3 * i + 1] - g, db = palette[3 * i + 2] - b;
		const int distance = dr * dr + dg * dg + db * db;
		if (distance < bestDistance) {
			bestDistance = distance;
			best = i;
		}
	}
	return (byte)best;
}

} // namespace

void convertSaveThumbnail(const Graphics::Surface &thumbnail, const byte *palette,
                          byte out[kSaveThumbnailWidth * kSaveThumbnailHeight]) {
	memset(out, 0, kSaveThumbnailWidth * kSaveThumbnailHeight);
	const int w = thumbnail.w, h = thumbnail.h;
	const int bytesPerPixel = thumbnail.format.bytesPerPixel;
	if (thumbnail.empty() || w <= 0 || h <= 0 || bytesPerPixel < 1 || bytesPerPixel > 4)
		return;
	std::unordered_map<uint32, byte> cache;
	for (int r = 0; r < kSaveThumbnailHeight; r++) {
		// Scales the 640 x 480 coordinates to the thumbnail's real size. For example, with h =
		// 240, row 0 reads y = 82 * 240 / 480 = 41, and with w = 320, column 10 reads x = 40 * 320
		// / 640 = 20.
		const int y = (82 + 4 * r) * h / 480;
		for (int c = 0; c < kSaveThumbnailWidth; c++) {
			const uint32 value = readPixel(thumbnail, 4 * c * w / 640, y);
			auto found = cache.find(value);
			if (found == cache.end()) {
				byte red, green, blue;
				// An 8-bit palette value is used as a grey level on all three channels.
				if (thumbnail.format.isCLUT8()) {
					red = green = blue = (byte)value;
				} else {
					thumbnail.format.colorToRGB(value, red, green, blue);
				}
				found = cache.emplace(value, nearestColour(palette, red, green, blue)).first;
			}
			out[r * kSaveThumbnailWidth + c] = found->second;
		}
	}
}

} // namespace Brimlock
