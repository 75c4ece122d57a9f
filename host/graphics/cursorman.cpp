/*
 * Keeps the mouse cursor and the cursor palette as two stacks of owned copies and forwards the top
 * of each to g_system. Bitmaps are scaled and their hotspots clamped once, in makeImage, when
 * pushed or replaced; applyCursor and applyPalette then send the current top after each change
 * that calls them. The template instantiation below gives the singleton one definition in the
 * host. Every backend call is skipped while g_system is null, so state can be set before a backend
 * exists.
 */
#include "graphics/cursorman.h"

#include "backend/system.h"
#include "common/textconsole.h"
#include "common/util.h"
#include "graphics/conversion.h"
#include "graphics/cursor.h"

#include <cstring>

// The cursor stack lives in the host, so that every plug-in binds to this one
// instance (instead of each keeping its own, lost when it is unloaded).
template class Common::Singleton<Graphics::CursorManager>;

namespace Graphics {

namespace {

// The host's arrow, tip at (0, 0): '#' outline, '.' body, ' ' transparent.
const char *const kArrowRows[] = {
	"#           ",
	"##          ",
	"#.#         ",
	"#..#        ",
	"#...#       ",
	"#....#      ",
	"#.....#     ",
	"#......#    ",
	"#.......#   ",
	"#........#  ",
	"#.........# ",
	"#......#####",
	"#...#..#    ",
	"#..# #..#   ",
	"#.#  #..#   ",
	"##    #..#  ",
	"      #..#  ",
	"       ##   ",
};
// Each row string holds 12 characters; the height follows from the number of rows, 18.
const uint kArrowWidth = 12;
const uint kArrowHeight = ARRAYSIZE(kArrowRows);

/** A scaled side: at least one pixel while the source has any. */
uint scaledSize(uint size, int32 scale) {
	if (size == 0)
		return 0;
	// 16.16 multiply: size 12 at 0x18000 (1.5) gives 18. The 64-bit product cannot overflow, and
	// clamping to 1..4096 keeps a tiny scale at one pixel and bounds a huge one.
	uint64 scaled = ((uint64)size * (uint32)scale) >> 16;
	return (uint)CLIP<uint64>(scaled, 1, 4096);
}

// Zero or negative factors fall back to 1.0.
int32 validScale(int32 scale) {
	return scale > 0 ? scale : kCursorScaleOne;
}

} // namespace

// Returns the visibility from before the call even while locked, so callers can restore it;
// _visible is recorded even without a backend.
bool CursorManager::showMouse(bool visible) {
	bool previous = _visible;
	if (_locked)
		return previous;
	_visible = visible;
	if (g_system)
		g_system->showMouse(visible);
	return previous;
}

CursorManager::CursorImage CursorManager::makeImage(const void *buf, uint w, uint h, int hotspotX, int hotspotY,
                                                    uint32 keycolor, const PixelFormat *format, const byte *mask,
                                                    int32 scaleX, int32 scaleY) {
	CursorImage image;
	image.keyColor = keycolor;
	// hasFormat remembers whether the caller gave a format, so applyCursor can pass null again;
	// format still gets CLUT8 so bpp is defined.
	image.hasFormat = format != nullptr;
	image.format = format ? *format : PixelFormat::createFormatCLUT8();
	const uint bpp = image.format.bytesPerPixel;
	// Bad input yields a 0 x 0 image with no pixels, which applyCursor hands on as a null bitmap.
	if (!buf || w == 0 || h == 0 || bpp < 1 || bpp > 4)
		return image;

	scaleX = validScale(scaleX);
	scaleY = validScale(scaleY);
	image.w = scaledSize(w, scaleX);
	image.h = scaledSize(h, scaleY);
	image.pixels.resize((size_t)image.w * image.h * bpp);
	if (mask)
		image.mask.resize((size_t)image.w * image.h);

	// Nearest neighbour; with scale 1.0 this is a straight copy.
	const byte *src = static_cast<const byte *>(buf);
	for (uint y = 0; y < image.h; y++) {
		// Maps each target row back to a source row by proportion, e.g. h 16 scaled to 24 gives sy
		// = y * 16 / 24, so rows 0, 1, 2 read 0, 0, 1; the 64-bit product keeps large sizes from
		// overflowing.
		const uint sy = (uint)((uint64)y * h / image.h);
		for (uint x = 0; x < image.w; x++) {
			const uint sx = (uint)((uint64)x * w / image.w);
			memcpy(&image.pixels[((size_t)y * image.w + x) * bpp], src + ((size_t)sy * w + sx) * bpp, bpp);
			if (mask)
				image.mask[(size_t)y * image.w + x] = mask[(size_t)sy * w + sx];
		}
	}

	// The hotspot scales by the same 16.16 factor and is then clamped inside the scaled bitmap, so
	// one past the source edge lands on the last pixel.
	const int64 hx = ((int64)hotspotX * scaleX) >> 16;
	const int64 hy = ((int64)hotspotY * scaleY) >> 16;
	image.hotspotX = (int)CLIP<int64>(hx, 0, (int64)image.w - 1);
	image.hotspotY = (int)CLIP<int64>(hy, 0, (int64)image.h - 1);
	return image;
}

void CursorManager::pushCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
                               const PixelFormat *format, const byte *mask, int32 scaleX, int32 scaleY) {
	// makeImage copies pixels and mask, so the caller may free buf and mask once this returns.
	_cursors.push_back(makeImage(buf, w, h, hotspotX, hotspotY, keycolor, format, mask, scaleX, scaleY));
	applyCursor();
}

void CursorManager::replaceCursor(const void *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
                                  const PixelFormat *format, const byte *mask, int32 scaleX, int32 scaleY) {
	CursorImage image = makeImage(buf, w, h, hotspotX, hotspotY, keycolor, format, mask, scaleX, scaleY);
	// An empty stack gets a push, so a replace always leaves at least one cursor.
	if (_cursors.empty())
		_cursors.push_back(std::move(image));
	else
		_cursors.back() = std::move(image);
	applyCursor();
}

void CursorManager::pushCursor(const Cursor *cursor, int32 scaleX, int32 scaleY) {
	if (!cursor)
		return;
	pushCursor(cursor->getSurface(), cursor->getWidth(), cursor->getHeight(), cursor->getHotspotX(),
	           cursor->getHotspotY(), cursor->getKeyColor(), nullptr, cursor->getMask(), scaleX, scaleY);
	// The pixels go in with no format, hence CLUT8; the cursor's own palette updates only its
	// range of the top cursor palette instead of pushing a new one.
	if (cursor->getPalette() && cursor->getPaletteCount())
		replaceCursorPalette(cursor->getPalette(), cursor->getPaletteStartIndex(), cursor->getPaletteCount());
}

void CursorManager::replaceCursor(const Cursor *cursor, int32 scaleX, int32 scaleY) {
	if (!cursor)
		return;
	replaceCursor(cursor->getSurface(), cursor->getWidth(), cursor->getHeight(), cursor->getHotspotX(),
	              cursor->getHotspotY(), cursor->getKeyColor(), nullptr, cursor->getMask(), scaleX, scaleY);
	if (cursor->getPalette() && cursor->getPaletteCount())
		replaceCursorPalette(cursor->getPalette(), cursor->getPaletteStartIndex(), cursor->getPaletteCount());
}

void CursorManager::popCursor() {
	if (_cursors.empty())
		return;
	// applyCursor returns early on an empty stack, so popping the last cursor sends nothing to the
	// backend.
	_cursors.pop_back();
	applyCursor();
}

void CursorManager::popAllCursors() {
	_cursors.clear();
}

void CursorManager::setDefaultArrowCursor() {
	const PixelFormat argb = PixelFormat::createFormatARGB8888();
	// The outline is opaque black, so its value differs from the key colour 0 used for transparent
	// cells.
	const uint32 outline = argb.ARGBToColor(255, 0, 0, 0);
	const uint32 body = argb.ARGBToColor(255, 255, 255, 255);
	uint32 pixels[kArrowWidth * kArrowHeight];
	for (uint y = 0; y < kArrowHeight; y++)
		for (uint x = 0; x < kArrowWidth; x++) {
			const char c = kArrowRows[y][x];
			pixels[y * kArrowWidth + x] = c == '#' ? outline : c == '.' ? body : 0;
		}
	// Replaces instead of pushing, and passes the ARGB format so hasFormat is set.
	replaceCursor(pixels, kArrowWidth, kArrowHeight, 0, 0, 0, &argb);
}

void CursorManager::applyCursor() {
	if (!g_system || _cursors.empty())
		return;
	const CursorImage &top = _cursors.back();
	// Empty pixel or mask vectors reach the backend as null pointers.
	g_system->setMouseCursor(top.pixels.empty() ? nullptr : top.pixels.data(), top.w, top.h, top.hotspotX,
	                         top.hotspotY, top.keyColor, false, top.hasFormat ? &top.format : nullptr,
	                         top.mask.empty() ? nullptr : top.mask.data());
}

void CursorManager::setRange(std::vector<byte> &palette, const byte *colors, uint start, uint num) {
	// Null colours or a start past 255 change nothing; num is cut so the range ends at entry 255,
	// e.g. start 250 with num 10 copies 6 triples.
	if (!colors || start >= 256)
		return;
	num = MIN(num, 256 - start);
	memcpy(&palette[(size_t)start * 3], colors, (size_t)num * 3);
}

void CursorManager::pushCursorPalette(const byte *colors, uint start, uint num) {
	// Each pushed palette starts as 768 zero bytes, 256 black entries, before its range is set.
	_palettes.emplace_back(256 * 3, 0);
	setRange(_palettes.back(), colors, start, num);
	applyPalette();
}

void CursorManager::replaceCursorPalette(const byte *colors, uint start, uint num) {
	if (_palettes.empty())
		_palettes.emplace_back(256 * 3, 0);
	setRange(_palettes.back(), colors, start, num);
	applyPalette();
}

void CursorManager::popCursorPalette() {
	if (_palettes.empty())
		return;
	_palettes.pop_back();
	applyPalette();
}

void CursorManager::disableCursorPalette(bool disable) {
	_paletteDisabled = disable;
	applyPalette();
}

void CursorManager::applyPalette() {
	if (!g_system)
		return;
	// The palette itself is sent only when it is in use, but the feature flag is set every time,
	// so popping the last palette or disabling it switches the backend back to the screen palette.
	const bool useOwn = !_palettes.empty() && !_paletteDisabled;
	if (useOwn)
		g_system->setCursorPalette(_palettes.back().data(), 0, 256);
	g_system->setFeatureState(OSystem::kFeatureCursorPalette, useOwn);
}

} // namespace Graphics
