/*
 * Holds a pixel buffer with width, height, pitch and pixel format, and provides allocation, format
 * conversion, scaling, clipped copies and drawing on it. Every fill and copy first clips its box
 * against the surface with ClipBox, so callers may pass boxes partly or wholly outside. create()
 * allocates zeroed memory that free() releases, while init() and getSubArea() only point at memory
 * held elsewhere. convertTo() and scale() return heap surfaces, which SurfaceDeleter frees and
 * deletes.
 */
#include "graphics/surface.h"

#include "common/textconsole.h"
#include "common/util.h"
#include "graphics/conversion.h"
#include "graphics/surface_clip.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Graphics {

namespace {

// create() and convertTo() assert this range for the formats they accept.
bool validBytesPerPixel(int bytesPerPixel) {
	return bytesPerPixel >= 1 && bytesPerPixel <= 4;
}

} // namespace

// Returns at once when the clipped box or the surface is empty, so getBasePtr is only reached for
// a point inside.
void fillBox(Surface &s, ClipBox box, uint32 color) {
	box = box.clippedTo(s);
	if (box.isEmpty() || s.empty())
		return;
	const int bpp = s.format.bytesPerPixel;
	const size_t rowBytes = (size_t)box.width() * bpp;
	byte *first = static_cast<byte *>(s.getBasePtr(box.x0, box.y0));
	// With one-byte pixels a row is a run of the low byte of `color`, so memset fills it.
	if (bpp == 1) {
		for (int y = 0; y < box.height(); y++)
			memset(first + (ptrdiff_t)y * s.pitch, (int)(byte)color, rowBytes);
		return;
	}
	// One row pixel by pixel, the others copied from it.
	for (int x = 0; x < box.width(); x++)
		writePixelValue(first + (size_t)x * bpp, bpp, color);
	// The first row is already written, so each later row is one memcpy of it; a 10 × 3 box at 2
	// bytes per pixel writes 10 pixels, then copies 20 bytes twice.
	for (int y = 1; y < box.height(); y++)
		memcpy(first + (ptrdiff_t)y * s.pitch, first, rowBytes);
}

// Frees any old buffer first. A zero width or height leaves an empty surface that keeps the new
// format. The pitch has no padding: 320 × 200 at 2 bytes gives pitch 640 and 128000 zeroed bytes.
void Surface::create(uint16 width, uint16 height, const PixelFormat &fmt) {
	free();
	// w and h are int16, so larger sides would not fit.
	assert(width <= 32767 && height <= 32767);
	assert(validBytesPerPixel(fmt.bytesPerPixel));
	format = fmt;
	if (width == 0 || height == 0)
		return;
	size_t rowBytes = (size_t)width * fmt.bytesPerPixel;
	void *data = calloc((size_t)height, rowBytes);
	if (!data)
		error("Graphics::Surface: failure to allocate %zu bytes for a %u x %u surface",
		      rowBytes * height, (uint)width, (uint)height);
	w = (int16)width;
	h = (int16)height;
	pitch = (int32)rowBytes;
	pixels = data;
}

// ::free is called on whatever `pixels` holds, including memory set by init().
void Surface::free() {
	::free(pixels);
	pixels = nullptr;
	w = h = 0;
	pitch = 0;
}

// Nothing is copied or allocated; the surface only points at `data`.
void Surface::init(int16 width, int16 height, int32 rowPitch, void *data, const PixelFormat &fmt) {
	w = width;
	h = height;
	pitch = rowPitch;
	pixels = data;
	format = fmt;
}

// x may equal w and y may equal h, so the address just past a row or column can be formed.
void *Surface::getBasePtr(int x, int y) {
	assert(x >= 0 && x <= w && y >= 0 && y <= h);
	return static_cast<byte *>(pixels) + (ptrdiff_t)y * pitch + (ptrdiff_t)x * format.bytesPerPixel;
}

const void *Surface::getBasePtr(int x, int y) const {
	assert(x >= 0 && x <= w && y >= 0 && y <= h);
	return static_cast<const byte *>(pixels) + (ptrdiff_t)y * pitch + (ptrdiff_t)x * format.bytesPerPixel;
}

// Unlike getBasePtr, the point must lie inside the surface.
uint32 Surface::getPixel(int x, int y) const {
	assert(x >= 0 && x < w && y >= 0 && y < h);
	return readPixelValue(static_cast<const byte *>(getBasePtr(x, y)), format.bytesPerPixel);
}

void Surface::setPixel(int x, int y, uint32 color) {
	assert(x >= 0 && x < w && y >= 0 && y < h);
	writePixelValue(static_cast<byte *>(getBasePtr(x, y)), format.bytesPerPixel, color);
}

// A self-copy returns early because free() would release the source. Rows are copied one at a time
// because the source pitch may exceed its row length (a sub-area), while the copy is packed.
void Surface::copyFrom(const Surface &src) {
	if (&src == this)
		return;
	free();
	format = src.format;
	if (src.empty())
		return;
	create((uint16)src.w, (uint16)src.h, src.format);
	size_t rowBytes = (size_t)src.w * src.format.bytesPerPixel;
	for (int y = 0; y < src.h; y++)
		memcpy(getBasePtr(0, y), src.getBasePtr(0, y), rowBytes);
}

// The caller owns the returned surface. An equal format is a plain copy; a CLUT8 target is
// refused, and a CLUT8 source needs `palette`.
Surface *Surface::convertTo(const PixelFormat &dstFormat, const byte *palette) const {
	assert(validBytesPerPixel(dstFormat.bytesPerPixel));
	Surface *dst = new Surface();
	if (dstFormat == format) {
		dst->copyFrom(*this);
		return dst;
	}
	if (dstFormat.isCLUT8()) {
		delete dst;
		error("Graphics::Surface::convertTo: cannot convert a %d-byte colour surface to CLUT8", format.bytesPerPixel);
	}
	if (format.isCLUT8() && !palette) {
		delete dst;
		error("Graphics::Surface::convertTo: a CLUT8 surface needs a palette");
	}

	dst->create((uint16)MAX<int16>(w, 0), (uint16)MAX<int16>(h, 0), dstFormat);
	if (!empty())
		crossBlit(static_cast<byte *>(dst->pixels), static_cast<const byte *>(pixels), (uint)dst->pitch, (uint)pitch,
		          (uint)w, (uint)h, dstFormat, format, palette);
	return dst;
}

// Nearest neighbour in 64-bit arithmetic: output x reads source x × w / newWidth, so at 320 → 640
// column 5 reads column 2.
Surface *Surface::scale(int16 newWidth, int16 newHeight) const {
	assert(newWidth >= 0 && newHeight >= 0);
	Surface *dst = new Surface();
	dst->create((uint16)newWidth, (uint16)newHeight, format);
	if (empty() || dst->empty())
		return dst;

	const int bpp = format.bytesPerPixel;
	for (int y = 0; y < newHeight; y++) {
		int srcY = (int)((int64)y * h / newHeight);
		const byte *srcRow = static_cast<const byte *>(getBasePtr(0, srcY));
		byte *d = static_cast<byte *>(dst->getBasePtr(0, y));
		for (int x = 0; x < newWidth; x++, d += bpp) {
			int srcX = (int)((int64)x * w / newWidth);
			memcpy(d, srcRow + (ptrdiff_t)srcX * bpp, bpp);
		}
	}
	return dst;
}

// The result points into this surface with its pitch and owns nothing; an empty clip gives null
// pixels.
Surface Surface::getSubArea(const Common::Rect &area) {
	ClipBox box = ClipBox::fromRect(area).clippedTo(*this);
	Surface sub;
	sub.init((int16)box.width(), (int16)box.height(), pitch, box.isEmpty() ? nullptr : getBasePtr(box.x0, box.y0),
	         format);
	return sub;
}

const Surface Surface::getSubArea(const Common::Rect &area) const {
	return const_cast<Surface *>(this)->getSubArea(area);
}

// The source pointer skips the rows and columns clipped off the top and left: destX −3 at 2 bytes
// per pixel skips 6 bytes of each row. memmove allows `buffer` to overlap the surface.
void Surface::copyRectToSurface(const void *buffer, int srcPitch, int destX, int destY, int width, int height) {
	if (!buffer || empty() || width <= 0 || height <= 0)
		return;
	ClipBox dest(destX, destY, destX + width, destY + height);
	ClipBox clipped = dest.clippedTo(*this);
	if (clipped.isEmpty())
		return;
	const int bpp = format.bytesPerPixel;
	const byte *src = static_cast<const byte *>(buffer) + (ptrdiff_t)(clipped.y0 - destY) * srcPitch +
	                  (ptrdiff_t)(clipped.x0 - destX) * bpp;
	byte *dst = static_cast<byte *>(getBasePtr(clipped.x0, clipped.y0));
	const size_t rowBytes = (size_t)clipped.width() * bpp;
	for (int y = 0; y < clipped.height(); y++, src += srcPitch, dst += pitch)
		memmove(dst, src, rowBytes);
}

// clipCopy trims both boxes together and reports whether anything remains; crossBlit converts
// formats while copying.
void Surface::copyRectToSurface(const Surface &src, int destX, int destY, const Common::Rect &subRect) {
	if (empty() || src.empty())
		return;
	ClipBox from = ClipBox::fromRect(subRect);
	ClipBox to(destX, destY, destX + from.width(), destY + from.height());
	if (!clipCopy(from, to, src, *this))
		return;
	if (format.isCLUT8() && !src.format.isCLUT8()) {
		warning("Graphics::Surface::copyRectToSurface: a colour surface cannot be copied to CLUT8");
		return;
	}

	// A source that shares memory with this surface is read through a copy,
	// so that overlapping areas come out as they were before the copy.
	const byte *srcPixels = static_cast<const byte *>(src.getBasePtr(from.x0, from.y0));
	uint srcPitch = (uint)src.pitch;
	std::vector<byte> staging;
	// Copying row by row in place could read rows this copy has already overwritten.
	if (sharesMemory(src, *this)) {
		const size_t rowBytes = (size_t)from.width() * src.format.bytesPerPixel;
		staging.resize(rowBytes * from.height());
		for (int y = 0; y < from.height(); y++)
			memcpy(&staging[rowBytes * y], srcPixels + (ptrdiff_t)y * src.pitch, rowBytes);
		srcPixels = staging.data();
		srcPitch = (uint)rowBytes;
	}
	crossBlit(static_cast<byte *>(getBasePtr(to.x0, to.y0)), srcPixels, (uint)pitch, srcPitch, (uint)to.width(),
	          (uint)to.height(), format, src.format, kBlackPalette);
}

void Surface::fillRect(Common::Rect r, uint32 color) {
	fillBox(*this, ClipBox::fromRect(r), color);
}

// Rect excludes right and bottom, so edges lie on right − 1 and bottom − 1.
void Surface::frameRect(const Common::Rect &r, uint32 color) {
	if (r.isEmpty())
		return;
	hLine(r.left, r.top, r.right - 1, color);
	hLine(r.left, r.bottom - 1, r.right - 1, color);
	vLine(r.left, r.top, r.bottom - 1, color);
	vLine(r.right - 1, r.top, r.bottom - 1, color);
}

// Both ends are drawn and their order does not matter.
void Surface::hLine(int x, int y, int x2, uint32 color) {
	if (x2 < x)
		SWAP(x, x2);
	fillBox(*this, ClipBox(x, y, x2 + 1, y + 1), color);
}

void Surface::vLine(int x, int y, int y2, uint32 color) {
	if (y2 < y)
		SWAP(y, y2);
	fillBox(*this, ClipBox(x, y, x + 1, y2 + 1), color);
}

void Surface::drawLine(int x0, int y0, int x1, int y1, uint32 color) {
	// The clip box keeps points off the surface from reaching setPixel's bounds assert.
	forEachLinePoint(x0, y0, x1, y1, ClipBox(0, 0, w, h), [&](int x, int y) { setPixel(x, y, color); });
}

// The pen's top-left corner follows the line, so a point as far left as 1 − penW still covers
// column 0.
void Surface::drawThickLine(int x0, int y0, int x1, int y1, int penW, int penH, uint32 color) {
	penW = MAX(penW, 1);
	penH = MAX(penH, 1);
	// Points up to a pen size before the surface still reach into it.
	forEachLinePoint(x0, y0, x1, y1, ClipBox(1 - penW, 1 - penH, w, h),
	                 [&](int x, int y) { fillBox(*this, ClipBox(x, y, x + penW, y + penH), color); });
}

// A null pointer is accepted and ignored.
void SurfaceDeleter::operator()(Surface *surface) const {
	if (surface) {
		surface->free();
		delete surface;
	}
}

} // namespace Graphics
