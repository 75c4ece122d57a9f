#ifndef GRAPHICS_SURFACE_H
#define GRAPHICS_SURFACE_H

#include "common/rect.h"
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
 *
 * Every drawing and copying member clips against the surface (and, for
 * copies, against the source): coordinates partly or wholly outside, and
 * negative ones, draw only the part that falls inside and never touch memory
 * outside either surface. Rectangles are right- and bottom-exclusive.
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

	/** The whole surface as a rectangle at (0, 0). */
	Common::Rect getBounds() const { return Common::Rect(w, h); }

	/**
	 * A surface describing the part of this one inside `area` (clipped to the
	 * surface): same pixels, same pitch, nothing owned.
	 */
	Surface getSubArea(const Common::Rect &area);
	const Surface getSubArea(const Common::Rect &area) const;

	/**
	 * Copies a width x height block of pixels in this surface's format, rows
	 * `srcPitch` bytes apart, to (destX, destY).
	 */
	void copyRectToSurface(const void *buffer, int srcPitch, int destX, int destY, int width, int height);
	/**
	 * Copies `subRect` of `src` to (destX, destY). A source in another format
	 * is converted; a colour source cannot go to a CLUT8 surface (warning,
	 * nothing copied), and a CLUT8 source into colour reads as black.
	 */
	void copyRectToSurface(const Surface &src, int destX, int destY, const Common::Rect &subRect);

	void fillRect(Common::Rect r, uint32 color);
	/** A one-pixel outline just inside `r`. */
	void frameRect(const Common::Rect &r, uint32 color);
	/** The pixels from x to x2 on row y, both ends included, in either order. */
	void hLine(int x, int y, int x2, uint32 color);
	/** The pixels from y to y2 in column x, both ends included, in either order. */
	void vLine(int x, int y, int y2, uint32 color);
	/**
	 * A one-pixel line from (x0, y0) to (x1, y1), both ends included. Along
	 * the longer axis every step sets one pixel; the other coordinate is the
	 * exact position rounded half away from the start point, so a line and
	 * its reverse may differ in the pixels where the rounding ties.
	 */
	void drawLine(int x0, int y0, int x1, int y1, uint32 color);
	/**
	 * The line of drawLine() drawn with a penW x penH rectangle whose top-left
	 * corner follows the line.
	 */
	void drawThickLine(int x0, int y0, int x1, int y1, int penW, int penH, uint32 color);
};

/** Frees and deletes a heap surface; for smart pointers and owners of Surface*. */
struct SurfaceDeleter {
	void operator()(Surface *surface) const;
};

} // namespace Graphics

#endif
