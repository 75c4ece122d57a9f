#ifndef GRAPHICS_SURFACE_H
#define GRAPHICS_SURFACE_H

#include "common/types.h"
#include "graphics/pixelformat.h"

namespace Graphics {

/**
 * A rectangle of pixels in one pixel format.
 *
 * A Surface is a plain description of memory: copying a Surface copies the
 * pointer, not the pixels, and nothing is released on destruction. Pixels
 * obtained from create() belong to whoever called it and are released with
 * free(); copyFrom() makes a deep copy. This lets the same type describe
 * memory the surface does not own (a locked screen, a plug-in's buffer given
 * to init()).
 *
 * An empty surface is 0 x 0 with no pixels.
 */
struct Surface {
	int16 w = 0;
	int16 h = 0;
	/** Bytes from one row to the next; create() uses w * bytesPerPixel. */
	int32 pitch = 0;
	PixelFormat format;
	void *pixels = nullptr;

	Surface() = default;

	/**
	 * Allocates zero-filled pixels for a w x h surface, releasing any pixels a
	 * previous create() gave this surface first. Sizes up to 32767 in each
	 * direction; a zero size gives an empty surface.
	 */
	void create(uint16 width, uint16 height, const PixelFormat &fmt);
	/** Releases pixels from create() and leaves an empty surface. */
	void free();
	/** Describes memory owned elsewhere; free() must not be called then. */
	void init(int16 width, int16 height, int32 rowPitch, void *data, const PixelFormat &fmt);

	void *getPixels() { return pixels; }
	const void *getPixels() const { return pixels; }
	void setPixels(void *data) { pixels = data; }

	/** The address of pixel (x, y); coordinates are checked by assert. */
	void *getBasePtr(int x, int y);
	const void *getBasePtr(int x, int y) const;

	bool empty() const { return w <= 0 || h <= 0 || pixels == nullptr; }

	/** Replaces this surface's contents with a deep copy of `src` (own pixels, tight pitch). */
	void copyFrom(const Surface &src);

	/**
	 * A new surface (caller frees and deletes it) holding this one in `dstFormat`.
	 * CLUT8 sources need `palette` (256 RGB triples) unless the target is CLUT8
	 * too; converting a colour surface to CLUT8 is not supported. Components
	 * are narrowed by truncation and widened by repeating their top bits.
	 */
	Surface *convertTo(const PixelFormat &dstFormat, const byte *palette = nullptr) const;

	/** A new surface scaled to newWidth x newHeight by nearest-neighbour sampling. */
	Surface *scale(int16 newWidth, int16 newHeight) const;

	/** The pixel value at (x, y) in this surface's format (1 to 4 bytes, native order). */
	uint32 getPixel(int x, int y) const;
	void setPixel(int x, int y, uint32 color);
};

/** Frees and deletes a heap surface; for smart pointers and owners of Surface*. */
struct SurfaceDeleter {
	void operator()(Surface *surface) const;
};

} // namespace Graphics

#endif
