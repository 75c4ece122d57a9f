#include "graphics/surface.h"

#include "common/endian.h"
#include "common/textconsole.h"
#include "common/util.h"

#include <cstdlib>
#include <cstring>

namespace Graphics {

namespace {

uint32 readPixel(const byte *p, int bytesPerPixel) {
	switch (bytesPerPixel) {
	case 1:
		return *p;
	case 2: {
		uint16 v;
		memcpy(&v, p, 2);
		return v;
	}
	case 3:
		return READ_LE_UINT24(p);
	default: {
		uint32 v;
		memcpy(&v, p, 4);
		return v;
	}
	}
}

void writePixel(byte *p, int bytesPerPixel, uint32 color) {
	switch (bytesPerPixel) {
	case 1:
		*p = (byte)color;
		break;
	case 2: {
		uint16 v = (uint16)color;
		memcpy(p, &v, 2);
		break;
	}
	case 3:
		p[0] = (byte)color;
		p[1] = (byte)(color >> 8);
		p[2] = (byte)(color >> 16);
		break;
	default:
		memcpy(p, &color, 4);
		break;
	}
}

bool validBytesPerPixel(int bytesPerPixel) {
	return bytesPerPixel >= 1 && bytesPerPixel <= 4;
}

} // namespace

void Surface::create(uint16 width, uint16 height, const PixelFormat &fmt) {
	free();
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

void Surface::free() {
	::free(pixels);
	pixels = nullptr;
	w = h = 0;
	pitch = 0;
}

void Surface::init(int16 width, int16 height, int32 rowPitch, void *data, const PixelFormat &fmt) {
	w = width;
	h = height;
	pitch = rowPitch;
	pixels = data;
	format = fmt;
}

void *Surface::getBasePtr(int x, int y) {
	assert(x >= 0 && x <= w && y >= 0 && y <= h);
	return static_cast<byte *>(pixels) + (ptrdiff_t)y * pitch + (ptrdiff_t)x * format.bytesPerPixel;
}

const void *Surface::getBasePtr(int x, int y) const {
	assert(x >= 0 && x <= w && y >= 0 && y <= h);
	return static_cast<const byte *>(pixels) + (ptrdiff_t)y * pitch + (ptrdiff_t)x * format.bytesPerPixel;
}

uint32 Surface::getPixel(int x, int y) const {
	assert(x >= 0 && x < w && y >= 0 && y < h);
	return readPixel(static_cast<const byte *>(getBasePtr(x, y)), format.bytesPerPixel);
}

void Surface::setPixel(int x, int y, uint32 color) {
	assert(x >= 0 && x < w && y >= 0 && y < h);
	writePixel(static_cast<byte *>(getBasePtr(x, y)), format.bytesPerPixel, color);
}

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

Surface *Surface::convertTo(const PixelFormat &dstFormat, const byte *palette) const {
	assert(validBytesPerPixel(dstFormat.bytesPerPixel));
	Surface *dst = new Surface();
	if (dstFormat == format) {
		dst->copyFrom(*this);
		return dst;
	}
	if (dstFormat.isCLUT8())
		error("Graphics::Surface::convertTo: cannot convert a %d-byte colour surface to CLUT8", format.bytesPerPixel);
	if (format.isCLUT8() && !palette)
		error("Graphics::Surface::convertTo: a CLUT8 surface needs a palette");

	dst->create((uint16)MAX<int16>(w, 0), (uint16)MAX<int16>(h, 0), dstFormat);
	if (empty())
		return dst;

	const int srcBpp = format.bytesPerPixel;
	const int dstBpp = dstFormat.bytesPerPixel;
	for (int y = 0; y < h; y++) {
		const byte *s = static_cast<const byte *>(getBasePtr(0, y));
		byte *d = static_cast<byte *>(dst->getBasePtr(0, y));
		for (int x = 0; x < w; x++, s += srcBpp, d += dstBpp) {
			uint32 color;
			if (format.isCLUT8()) {
				const byte *rgb = palette + 3 * *s;
				color = dstFormat.RGBToColor(rgb[0], rgb[1], rgb[2]);
			} else {
				uint8 a, r, g, b;
				format.colorToARGB(readPixel(s, srcBpp), a, r, g, b);
				color = dstFormat.ARGBToColor(a, r, g, b);
			}
			writePixel(d, dstBpp, color);
		}
	}
	return dst;
}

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

void SurfaceDeleter::operator()(Surface *surface) const {
	if (surface) {
		surface->free();
		delete surface;
	}
}

} // namespace Graphics
