/*
 * Holds byte buffers as 8-bit surfaces 1024 pixels wide, so chunk loaders can write them linearly
 * while drawing code reads them as rows, and moves a 640 x 480 window of such a picture to the
 * host screen. resize() sizes the surface from a byte count, clear() touches only the counted
 * bytes, and data() and operator[] hand out raw pointers that are null while no surface exists.
 * presentIndexedFrame() chains a palette upload, copyIndexedWindow() and the host update. The run
 * helpers copy or clear part of a single row, clipped to the surfaces.
 */
#include "indexed_buffer.h"

#include "backend/system.h"
#include "common/textconsole.h"
#include "graphics/pixelformat.h"

#include "palette.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

void IndexedSurfaceBuffer::resize(uint32 bytes) {
	byteSize = bytes;
	if (bytes == 0) {
		surface.free();
		return;
	}
	// Rounds up to whole rows: 2500 bytes make 2 full rows plus 452 bytes, so 3 rows.
	uint32 rows = bytes / kIndexedBufferWidth + (bytes % kIndexedBufferWidth ? 1 : 0);
	// A host surface holds at most 32767 rows; a larger request would leave the
	// byte size claiming memory the surface does not have.
	if (rows > 32767) {
		warning("Indexed buffer of %u bytes is too large", bytes);
		byteSize = 0;
		surface.free();
		return;
	}
	surface.create((uint16)kIndexedBufferWidth, (uint16)rows, Graphics::PixelFormat::createFormatCLUT8());
}

void IndexedSurfaceBuffer::clear(uint8 colour) {
	if (byteSize == 0 || surface.w <= 0 || surface.h <= 0 || surface.getPixels() == nullptr)
		return;
	// The fill stops at byteSize, so the padding after the last counted byte keeps its value: 2500
	// bytes in 3 rows of pitch 1024 leave 572 bytes untouched.
	uint64 surfaceBytes = (uint64)surface.h * (uint64)surface.pitch;
	memset(surface.getPixels(), colour, (size_t)std::min<uint64>(byteSize, surfaceBytes));
}

byte *IndexedSurfaceBuffer::data() {
	return (byte *)surface.getPixels();
}

const byte *IndexedSurfaceBuffer::data() const {
	return (const byte *)surface.getPixels();
}

byte *IndexedSurfaceBuffer::operator[](uint32 i) {
	byte *first = data();
	// Returns null only when there is no surface; `i` itself is not checked.
	return first ? first + i : nullptr;
}

const byte *IndexedSurfaceBuffer::operator[](uint32 i) const {
	const byte *first = data();
	return first ? first + i : nullptr;
}

void copyIndexedWindow(const Graphics::Surface &source, Graphics::ManagedSurface &screen, uint32 x, uint32 row) {
	if (screen.w <= 0 || screen.h <= 0 || screen.getPixels() == nullptr)
		screen.create((uint16)kPresentWidth, (uint16)kPresentHeight, Graphics::PixelFormat::createFormatCLUT8());

	// The window is copied as whole 640-pixel rows of one byte each; a screen
	// of any other shape is filled as far as it reaches.
	uint32 screenRows = std::min<uint32>(kPresentHeight, (uint32)screen.h);
	// Capping at the pitch keeps a narrower screen from being written past the end of its rows.
	uint32 rowBytes = std::min<uint32>(kPresentWidth, (uint32)screen.pitch);
	bool sourceUsable = source.getPixels() != nullptr && source.format.bytesPerPixel == 1 && source.w > 0;
	// `x <= w` is tested first so `w - x` cannot wrap; with w = 1024 any x up to 384 fits.
	bool windowFits = sourceUsable && x <= (uint32)source.w && (uint32)source.w - x >= kPresentWidth;
	for (uint32 r = 0; r < screenRows; ++r) {
		byte *dest = (byte *)screen.getBasePtr(0, (int)r);
		// Done in 64 bits so that `row + r` cannot wrap around to a valid row.
		uint64 s = (uint64)row + r;
		if (windowFits && s < (uint64)source.h) {
			const byte *src = (const byte *)source.getPixels() + s * (uint64)source.pitch + x;
			memcpy(dest, src, rowBytes);
		} else {
			memset(dest, 0, rowBytes);
		}
	}
}

void presentIndexedFrame(const Graphics::Surface &source, const Common::Array<byte> &palette6,
                         Graphics::ManagedSurface &screen, Palette6Bit &palette, uint32 x, uint32 row) {
	// The palette goes up before the pixels, so the updateScreen call below shows both together.
	palette.uploadFrom6Bit(palette6);
	copyIndexedWindow(source, screen, x, row);
	g_system->copyRectToScreen(screen.getPixels(), screen.pitch, 0, 0, screen.w, screen.h);
	g_system->updateScreen();
}

namespace {

bool runStartsInside(const Graphics::Surface &surface, int row, int x) {
	return row >= 0 && row < surface.h && x >= 0 && x < surface.w && surface.getPixels() != nullptr;
}

} // namespace

void copySurfaceRun(const Graphics::Surface &source, Graphics::Surface &target, int row, int x, int length) {
	if (length <= 0 || !runStartsInside(source, row, x) || !runStartsInside(target, row, x))
		return;
	uint32 bpp = target.format.bytesPerPixel;
	if (source.format.bytesPerPixel != bpp)
		return;
	// Clipped to the space left in both rows: w = 640, x = 600 and length 100 copy 40 pixels.
	int n = std::min({length, source.w - x, target.w - x});
	// memmove, since source and target may be the same surface.
	memmove(target.getBasePtr(x, row), source.getBasePtr(x, row), (size_t)n * bpp);
}

void clearSurfaceRun(Graphics::Surface &surface, int row, int x, int length) {
	if (length <= 0 || !runStartsInside(surface, row, x))
		return;
	int n = std::min(length, surface.w - x);
	memset(surface.getBasePtr(x, row), 0, (size_t)n * surface.format.bytesPerPixel);
}

} // namespace Velmora
