#ifndef TESTS_HOST_GRAPHICS_TEST_SUPPORT_H
#define TESTS_HOST_GRAPHICS_TEST_SUPPORT_H

// Helpers for the graphics tests: surfaces with guard bytes around them, and
// pictures of small CLUT8 surfaces as text rows so that expected pixels read
// like the picture they describe.

#include "graphics/managed_surface.h"
#include "graphics/surface.h"

#include <string>
#include <vector>

namespace GraphicsTest {

const byte kGuardByte = 0xA5;

/**
 * A surface inside a larger buffer: `margin` rows above and below and
 * `margin` pixels left and right are guard bytes that drawing must leave
 * alone.
 */
class GuardedSurface {
public:
	GuardedSurface(int w, int h, const Graphics::PixelFormat &format, int margin = 4)
	    : _bpp(format.bytesPerPixel), _margin(margin), _pitch((w + 2 * margin) * format.bytesPerPixel),
	      _buffer((size_t)_pitch * (h + 2 * margin), kGuardByte) {
		byte *origin = &_buffer[(size_t)margin * _pitch + (size_t)margin * _bpp];
		surface.init((int16)w, (int16)h, _pitch, origin, format);
		for (int y = 0; y < h; y++)
			std::fill(origin + (size_t)y * _pitch, origin + (size_t)y * _pitch + (size_t)w * _bpp, 0);
	}

	GuardedSurface(const GuardedSurface &) = delete;
	GuardedSurface &operator=(const GuardedSurface &) = delete;

	/** True when no byte outside the surface's pixels changed. */
	bool guardsIntact() const {
		for (size_t i = 0; i < _buffer.size(); i++) {
			const int row = (int)(i / _pitch) - _margin;
			const int col = (int)(i % _pitch) / _bpp - _margin;
			const bool inside = row >= 0 && row < surface.h && col >= 0 && col < surface.w;
			if (!inside && _buffer[i] != kGuardByte)
				return false;
		}
		return true;
	}

	Graphics::Surface surface;

private:
	int _bpp, _margin, _pitch;
	std::vector<byte> _buffer;
};

/** Pixel values 0-35 as '.', '1'-'9', 'a'-'z'; others as '#'. */
inline char pixelChar(uint32 v) {
	if (v == 0)
		return '.';
	if (v < 10)
		return (char)('0' + v);
	if (v < 36)
		return (char)('a' + v - 10);
	return '#';
}

/** The surface's pixels, one string per row. */
inline std::vector<std::string> picture(const Graphics::Surface &s) {
	std::vector<std::string> rows;
	for (int y = 0; y < s.h; y++) {
		std::string row;
		for (int x = 0; x < s.w; x++)
			row += pixelChar(s.getPixel(x, y));
		rows.push_back(row);
	}
	return rows;
}

inline std::vector<std::string> picture(const Graphics::ManagedSurface &s) {
	return picture(s.rawSurface());
}

/** Fills a CLUT8 surface from rows of pixelChar() characters. */
inline void paint(Graphics::Surface &s, const std::vector<std::string> &rows) {
	for (int y = 0; y < (int)rows.size() && y < s.h; y++)
		for (int x = 0; x < (int)rows[y].size() && x < s.w; x++) {
			const char c = rows[y][x];
			s.setPixel(x, y, c == '.' ? 0 : c <= '9' ? (uint32)(c - '0') : (uint32)(c - 'a' + 10));
		}
}

} // namespace GraphicsTest

#endif
