#ifndef GRAPHICS_MANAGED_SURFACE_H
#define GRAPHICS_MANAGED_SURFACE_H

#include "common/rect.h"
#include "common/types.h"
#include "graphics/pixelformat.h"
#include "graphics/surface.h"

#include <memory>

namespace Graphics {

/**
 * A surface that owns its pixels or views someone else's.
 *
 * - Created surfaces own zero-filled pixels with pitch = w * bytesPerPixel.
 *   The pixel memory never moves except in create(), free() and setPixels():
 *   callers may keep getPixels() for the surface's lifetime.
 * - Borrowed pixels (setPixels(), the Surface* constructor) are never freed.
 * - A sub-surface view (create(parent, bounds)) shares the parent's pixels,
 *   clipped to the bounds, and forwards its dirty rectangles to the parent,
 *   offset by its position. A view must not outlive its parent.
 * - Copying copies the pixels (a copied view owns its copy); moving takes
 *   the pixels, ownership and parent link over.
 *
 * Every drawing member reports the rectangle it touched, clipped to the
 * surface, through the virtual addDirtyRect(). On a plain surface that does
 * nothing; Graphics::Screen records it, and subclasses may too.
 *
 * CLUT8 sources drawn onto colour surfaces are converted through a palette:
 * the source's own when it has one (setPalette()), else this surface's,
 * else black.
 */
class ManagedSurface {
public:
	// Views of the inner surface's fields, so that plug-ins read them as fields.
	int16 &w;
	int16 &h;
	int32 &pitch;
	PixelFormat &format;

	ManagedSurface();
	/** A CLUT8 surface of the given size. */
	ManagedSurface(int width, int height);
	ManagedSurface(int width, int height, const PixelFormat &pixelFormat);
	/** A view of `bounds` of `parent`. */
	ManagedSurface(ManagedSurface &parent, const Common::Rect &bounds);
	/**
	 * Describes `surf`'s pixels. With Common::DisposeAfterUse::YES this surface takes
	 * over the pixel memory (which must come from Surface::create()) and
	 * deletes the `surf` object at once; with NO the pixels stay borrowed.
	 */
	ManagedSurface(Surface *surf, Common::DisposeAfterUse::Flag disposeAfterUse = Common::DisposeAfterUse::NO);
	/** A deep copy of `surf`. */
	explicit ManagedSurface(const Surface &surf);
	ManagedSurface(const ManagedSurface &other);
	ManagedSurface(ManagedSurface &&other) noexcept;
	ManagedSurface &operator=(const ManagedSurface &other);
	ManagedSurface &operator=(ManagedSurface &&other) noexcept;

	// --- Virtual slots, in this order ---

	virtual ~ManagedSurface();
	/** Points the surface at borrowed memory of the same size and format, releasing owned pixels first. */
	virtual void setPixels(void *newPixels);
	/** A CLUT8 surface of the given size. */
	virtual void create(uint16 width, uint16 height);
	virtual void create(uint16 width, uint16 height, const PixelFormat &pixelFormat);
	/** Turns this surface into a view of `bounds` (clipped) of `parent`. */
	virtual void create(ManagedSurface &parent, const Common::Rect &bounds);
	/** Releases owned pixels and leaves an empty surface (format kept). */
	virtual void free();
	virtual void clearDirtyRects() {}
	/** Base behaviour: a view forwards `r` (clipped) to its parent; otherwise nothing. */
	virtual void addDirtyRect(const Common::Rect &r);

	// --- Access ---

	Surface &rawSurface() { return _inner; }
	const Surface &rawSurface() const { return _inner; }
	Surface *surfacePtr() { return &_inner; }
	void *getPixels() { return _inner.getPixels(); }
	const void *getPixels() const { return _inner.getPixels(); }
	void *getBasePtr(int x, int y) { return _inner.getBasePtr(x, y); }
	const void *getBasePtr(int x, int y) const { return _inner.getBasePtr(x, y); }
	Common::Rect getBounds() const { return Common::Rect(w, h); }
	bool empty() const { return _inner.empty(); }
	/** True while the pixels belong to this surface (freed with it). */
	bool ownsPixels() const { return _dispose == Common::DisposeAfterUse::YES; }
	/** The surface this one views, or null. */
	ManagedSurface *getParent() const { return _parent; }
	/** Where this view's (0, 0) lies in its parent. */
	Common::Point getOffsetFromOwner() const { return _offsetFromOwner; }

	/** A plain surface for part of this one (clipped); dirty rectangles are not tracked through it. */
	Surface getSubArea(const Common::Rect &area) { return _inner.getSubArea(area); }

	/** The pixel at (x, y); 0 outside the surface. */
	uint32 getPixel(int x, int y) const;
	/** Sets the pixel at (x, y); ignored outside the surface. */
	void setPixel(int x, int y, uint32 color);

	// --- Palette for CLUT8 conversions ---

	/** Sets `num` RGB triples from entry `start`; entries past 255 are ignored. */
	void setPalette(const byte *rgb, uint start, uint num);
	/** Reads `num` RGB triples from entry `start` (black where none was set). */
	void grabPalette(byte *rgb, uint start, uint num) const;
	/** True once setPalette() was called on this surface. */
	bool hasPalette() const { return _palette != nullptr; }
	/** 256 RGB triples: what a CLUT8 pixel of this surface means. */
	const byte *conversionPalette() const;

	// --- Drawing; each reports its clipped rectangle ---

	void clear(uint32 color = 0);
	void fillRect(const Common::Rect &r, uint32 color);
	void frameRect(const Common::Rect &r, uint32 color);
	void hLine(int x, int y, int x2, uint32 color);
	void vLine(int x, int y, int y2, uint32 color);
	void drawLine(int x0, int y0, int x1, int y1, uint32 color);
	void drawThickLine(int x0, int y0, int x1, int y1, int penW, int penH, uint32 color);
	void markAllDirty();

	/** Raw pixels in this surface's format, rows `srcPitch` apart. */
	void copyRectToSurface(const void *buffer, int srcPitch, int destX, int destY, int width, int height);
	void copyRectToSurface(const Surface &src, int destX, int destY, const Common::Rect &srcRect);
	void copyRectToSurface(const ManagedSurface &src, int destX, int destY, const Common::Rect &srcRect);

	/**
	 * Copies `src` whole. The pixels stay where they are when size and format
	 * already match; otherwise the surface is re-created (owned) first.
	 */
	void copyFrom(const Surface &src);
	void copyFrom(const ManagedSurface &src);

	// Blits: clipped against both surfaces, formats converted (never to CLUT8
	// from colour: nothing is drawn then). The four-argument forms scale
	// `srcRect` onto `destRect` by nearest neighbour.
	void blitFrom(const Surface &src);
	void blitFrom(const Surface &src, const Common::Point &destPos);
	void blitFrom(const Surface &src, const Common::Rect &srcRect, const Common::Point &destPos);
	void blitFrom(const Surface &src, const Common::Rect &srcRect, const Common::Rect &destRect);
	void blitFrom(const ManagedSurface &src);
	void blitFrom(const ManagedSurface &src, const Common::Point &destPos);
	void blitFrom(const ManagedSurface &src, const Common::Rect &srcRect, const Common::Point &destPos);
	void blitFrom(const ManagedSurface &src, const Common::Rect &srcRect, const Common::Rect &destRect);

	// Blits that skip source pixels equal to `transColor` (a value in the
	// source's format, compared before conversion).
	void transBlitFrom(const Surface &src, uint32 transColor);
	void transBlitFrom(const Surface &src, const Common::Point &destPos, uint32 transColor);
	void transBlitFrom(const Surface &src, const Common::Rect &srcRect, const Common::Point &destPos,
	                   uint32 transColor);
	void transBlitFrom(const Surface &src, const Common::Rect &srcRect, const Common::Rect &destRect,
	                   uint32 transColor);
	void transBlitFrom(const ManagedSurface &src, uint32 transColor);
	void transBlitFrom(const ManagedSurface &src, const Common::Point &destPos, uint32 transColor);
	void transBlitFrom(const ManagedSurface &src, const Common::Rect &srcRect, const Common::Point &destPos,
	                   uint32 transColor);
	void transBlitFrom(const ManagedSurface &src, const Common::Rect &srcRect, const Common::Rect &destRect,
	                   uint32 transColor);

private:
	struct BlitRequest;

	void releasePixels();
	void takeOver(ManagedSurface &other);
	void copyPixelsFrom(const ManagedSurface &other);
	/** Reports a box already clipped to the surface. */
	void reportDirty(int x0, int y0, int x1, int y1);
	void fillArea(int x0, int y0, int x1, int y1, uint32 color);
	void blit(const BlitRequest &request);
	void blitScaled(const BlitRequest &request);
	/** The palette of this surface or the nearest parent that has one, or null. */
	const byte *findPalette() const;
	/** The palette a CLUT8 `src` is read through when drawn here. */
	const byte *paletteForSource(const ManagedSurface &src) const;

	Surface _inner;
	Common::DisposeAfterUse::Flag _dispose = Common::DisposeAfterUse::NO;
	ManagedSurface *_parent = nullptr;
	Common::Point _offsetFromOwner;
	/** 256 RGB triples once setPalette() was called. */
	std::unique_ptr<byte[]> _palette;
};

} // namespace Graphics

#endif
