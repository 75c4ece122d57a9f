/*
 * Wraps a Surface (_inner) and tracks whether it owns the pixels (_dispose), an optional palette,
 * and an optional parent. A view made with create(parent, bounds) shares its parent's pixels and
 * records its offset. Every drawing call clips to _inner, draws, and reports the clipped box as
 * dirty. A view passes dirty boxes up the parent chain, translated at each level, and palettes are
 * looked up along the same chain. The public w, h, pitch and format are references to _inner's
 * fields, so they always reflect the current surface.
 */
#include "graphics/managed_surface.h"

#include "common/textconsole.h"
#include "graphics/conversion.h"
#include "graphics/surface_clip.h"

#include <cstdlib>
#include <cstring>

namespace Graphics {

namespace {

/** Copies the pixels of `src` into `dst`, which has the same size and format. */
void copyPixels(Surface &dst, const Surface &src) {
	// Rows span the width, not the pitch, because a view's pitch is its parent's. memmove allows
	// the source rows to overlap the destination.
	const size_t rowBytes = (size_t)src.w * src.format.bytesPerPixel;
	for (int y = 0; y < src.h; y++)
		memmove(dst.getBasePtr(0, y), src.getBasePtr(0, y), rowBytes);
}

} // namespace

// Every constructor delegates here so that the reference members are bound to _inner.
ManagedSurface::ManagedSurface() : w(_inner.w), h(_inner.h), pitch(_inner.pitch), format(_inner.format) {}

ManagedSurface::ManagedSurface(int width, int height) : ManagedSurface() {
	create((uint16)width, (uint16)height);
}

ManagedSurface::ManagedSurface(int width, int height, const PixelFormat &pixelFormat) : ManagedSurface() {
	create((uint16)width, (uint16)height, pixelFormat);
}

ManagedSurface::ManagedSurface(ManagedSurface &parent, const Common::Rect &bounds) : ManagedSurface() {
	create(parent, bounds);
}

ManagedSurface::ManagedSurface(Surface *surf, Common::DisposeAfterUse::Flag disposeAfterUse) : ManagedSurface() {
	if (!surf)
		return;
	// _inner takes over the Surface's fields, including its pixel pointer. With YES, only the
	// Surface object is deleted here; its pixels are freed later by releasePixels().
	_inner = *surf;
	_dispose = disposeAfterUse;
	if (disposeAfterUse == Common::DisposeAfterUse::YES)
		delete surf;
}

ManagedSurface::ManagedSurface(const Surface &surf) : ManagedSurface() {
	_inner.copyFrom(surf);
	// copyFrom() allocated a private copy of the pixels, which this object now owns.
	_dispose = Common::DisposeAfterUse::YES;
}

ManagedSurface::ManagedSurface(const ManagedSurface &other) : ManagedSurface() {
	// A copy is always a standalone owning surface, even when `other` is a view.
	copyPixelsFrom(other);
}

ManagedSurface::ManagedSurface(ManagedSurface &&other) noexcept : ManagedSurface() {
	takeOver(other);
}

ManagedSurface &ManagedSurface::operator=(const ManagedSurface &other) {
	if (this != &other) {
		// Through a temporary: `other` may be a view of this surface.
		ManagedSurface copy(other);
		releasePixels();
		// The temporary already holds the pixels, so releasing ours first cannot lose them.
		takeOver(copy);
	}
	return *this;
}

ManagedSurface &ManagedSurface::operator=(ManagedSurface &&other) noexcept {
	if (this != &other) {
		releasePixels();
		takeOver(other);
	}
	return *this;
}

ManagedSurface::~ManagedSurface() {
	releasePixels();
}

void ManagedSurface::releasePixels() {
	if (_dispose == Common::DisposeAfterUse::YES)
		_inner.free();
	// The pixel format and the surface's own palette both survive a release, so an emptied surface
	// still reports its last format.
	PixelFormat keep = _inner.format;
	_inner = Surface();
	_inner.format = keep;
	_dispose = Common::DisposeAfterUse::NO;
	_parent = nullptr;
	_offsetFromOwner = Common::Point();
}

// Our own pixels are not freed here; both assignment operators call releasePixels() first, and the
// constructors start empty. `other` is left empty in the same format and owns nothing.
void ManagedSurface::takeOver(ManagedSurface &other) {
	_inner = other._inner;
	_dispose = other._dispose;
	_parent = other._parent;
	_offsetFromOwner = other._offsetFromOwner;
	_palette = std::move(other._palette);
	other._inner = Surface();
	other._inner.format = _inner.format;
	other._dispose = Common::DisposeAfterUse::NO;
	other._parent = nullptr;
	other._offsetFromOwner = Common::Point();
}

void ManagedSurface::copyPixelsFrom(const ManagedSurface &other) {
	_inner.copyFrom(other._inner);
	_dispose = Common::DisposeAfterUse::YES;
	// A copied view keeps the colours it showed, even those of its parent.
	if (const byte *palette = other.findPalette()) {
		// A palette is always 256 RGB triples, which is 768 bytes.
		_palette.reset(new byte[256 * 3]);
		memcpy(_palette.get(), palette, 256 * 3);
	}
}

void ManagedSurface::setPixels(void *newPixels) {
	// Only pixels we own are freed, and with ::free. We never own the new pixels.
	if (_dispose == Common::DisposeAfterUse::YES) {
		::free(_inner.pixels);
		_dispose = Common::DisposeAfterUse::NO;
	}
	_inner.pixels = newPixels;
	// Someone else's memory now: no longer a window on a parent.
	_parent = nullptr;
	_offsetFromOwner = Common::Point();
}

void ManagedSurface::create(uint16 width, uint16 height) {
	create(width, height, PixelFormat::createFormatCLUT8());
}

void ManagedSurface::create(uint16 width, uint16 height, const PixelFormat &pixelFormat) {
	free();
	_inner.create(width, height, pixelFormat);
	_dispose = Common::DisposeAfterUse::YES;
}

void ManagedSurface::create(ManagedSurface &parent, const Common::Rect &bounds) {
	free();
	// The view is clipped to the parent. For example, bounds (300,190)-(340,220) on a 320 x 200
	// parent give a 20 x 10 view at offset (300,190). No overlap gives an empty view at (0,0).
	ClipBox box = ClipBox::fromRect(bounds).clippedTo(parent._inner);
	if (box.isEmpty())
		box = ClipBox();
	_inner = parent._inner.getSubArea(box.toRect());
	_dispose = Common::DisposeAfterUse::NO;
	_parent = &parent;
	_offsetFromOwner = Common::Point((int16)box.x0, (int16)box.y0);
}

void ManagedSurface::free() {
	releasePixels();
}

void ManagedSurface::addDirtyRect(const Common::Rect &r) {
	// A surface without a parent drops dirty boxes.
	if (!_parent)
		return;
	ClipBox box = ClipBox::fromRect(r).clippedTo(_inner);
	if (box.isEmpty())
		return;
	Common::Rect inParent = box.toRect();
	// Each level adds its own offset. For example, (0,0)-(5,5) in the view above reaches the
	// parent as (300,190)-(305,195).
	inParent.translate(_offsetFromOwner.x, _offsetFromOwner.y);
	_parent->addDirtyRect(inParent);
}

void ManagedSurface::reportDirty(int x0, int y0, int x1, int y1) {
	// Empty or inverted boxes are not reported.
	if (x1 > x0 && y1 > y0)
		addDirtyRect(Common::Rect((int16)x0, (int16)y0, (int16)x1, (int16)y1));
}

uint32 ManagedSurface::getPixel(int x, int y) const {
	if (x < 0 || y < 0 || x >= w || y >= h || empty())
		return 0;
	return _inner.getPixel(x, y);
}

void ManagedSurface::setPixel(int x, int y, uint32 color) {
	if (x < 0 || y < 0 || x >= w || y >= h || empty())
		return;
	_inner.setPixel(x, y, color);
	reportDirty(x, y, x + 1, y + 1);
}

void ManagedSurface::setPalette(const byte *rgb, uint start, uint num) {
	if (!rgb || start >= 256)
		return;
	// The count is clamped to the table. For example, start 250 with num 10 copies 6 entries.
	num = MIN(num, 256 - start);
	if (!_palette) {
		_palette.reset(new byte[256 * 3]);
		// The table starts zeroed, so entries never set stay black.
		memset(_palette.get(), 0, 256 * 3);
	}
	memcpy(_palette.get() + 3 * start, rgb, 3 * num);
}

void ManagedSurface::grabPalette(byte *rgb, uint start, uint num) const {
	if (!rgb || start >= 256)
		return;
	num = MIN(num, 256 - start);
	// A view without its own palette reads its parent's; with no palette at all, the result is
	// kBlackPalette.
	memcpy(rgb, conversionPalette() + 3 * start, 3 * num);
}

const byte *ManagedSurface::findPalette() const {
	for (const ManagedSurface *s = this; s; s = s->_parent)
		if (s->_palette)
			return s->_palette.get();
	return nullptr;
}

const byte *ManagedSurface::conversionPalette() const {
	const byte *palette = findPalette();
	return palette ? palette : kBlackPalette;
}

// The source's own palette or chain wins; otherwise this surface's palette is used.
const byte *ManagedSurface::paletteForSource(const ManagedSurface &src) const {
	const byte *palette = src.findPalette();
	return palette ? palette : conversionPalette();
}

void ManagedSurface::clear(uint32 color) {
	fillRect(getBounds(), color);
}

void ManagedSurface::fillRect(const Common::Rect &r, uint32 color) {
	fillArea(r.left, r.top, r.right, r.bottom, color);
}

// x1 and y1 are exclusive.
void ManagedSurface::fillArea(int x0, int y0, int x1, int y1, uint32 color) {
	ClipBox box = ClipBox(x0, y0, x1, y1).clippedTo(_inner);
	if (box.isEmpty() || empty())
		return;
	fillBox(_inner, box, color);
	reportDirty(box.x0, box.y0, box.x1, box.y1);
}

void ManagedSurface::frameRect(const Common::Rect &r, uint32 color) {
	if (r.isEmpty() || empty())
		return;
	_inner.frameRect(r, color);
	ClipBox box = ClipBox::fromRect(r).clippedTo(_inner);
	// The dirty box is the whole clipped rectangle, interior included.
	reportDirty(box.x0, box.y0, box.x1, box.y1);
}

void ManagedSurface::hLine(int x, int y, int x2, uint32 color) {
	if (x2 < x)
		SWAP(x, x2);
	// Inclusive endpoints become a half-open box. For example, hLine(5, 2, 3) fills x 3 to 5 on
	// row 2.
	fillArea(x, y, x2 + 1, y + 1, color);
}

void ManagedSurface::vLine(int x, int y, int y2, uint32 color) {
	if (y2 < y)
		SWAP(y, y2);
	fillArea(x, y, x + 1, y2 + 1, color);
}

void ManagedSurface::drawLine(int x0, int y0, int x1, int y1, uint32 color) {
	drawThickLine(x0, y0, x1, y1, 1, 1, color);
}

void ManagedSurface::drawThickLine(int x0, int y0, int x1, int y1, int penW, int penH, uint32 color) {
	if (empty())
		return;
	penW = MAX(penW, 1);
	penH = MAX(penH, 1);
	// The box starts inverted, so if no pen touched the surface, reportDirty() receives x1 <= x0
	// and reports nothing.
	ClipBox touched(w, h, 0, 0);
	// The box spans every pen top-left corner from which the pen can overlap the surface: for
	// example, x from 1 - penW up to w.
	forEachLinePoint(x0, y0, x1, y1, ClipBox(1 - penW, 1 - penH, w, h), [&](int x, int y) {
		ClipBox pen = ClipBox(x, y, x + penW, y + penH).clippedTo(_inner);
		fillBox(_inner, pen, color);
		touched = ClipBox(MIN(touched.x0, pen.x0), MIN(touched.y0, pen.y0), MAX(touched.x1, pen.x1),
		                  MAX(touched.y1, pen.y1));
	});
	reportDirty(touched.x0, touched.y0, touched.x1, touched.y1);
}

void ManagedSurface::markAllDirty() {
	reportDirty(0, 0, w, h);
}

void ManagedSurface::copyRectToSurface(const void *buffer, int srcPitch, int destX, int destY, int width,
                                       int height) {
	if (!buffer || empty() || width <= 0 || height <= 0)
		return;
	_inner.copyRectToSurface(buffer, srcPitch, destX, destY, width, height);
	ClipBox box = ClipBox(destX, destY, destX + width, destY + height).clippedTo(_inner);
	reportDirty(box.x0, box.y0, box.x1, box.y1);
}

void ManagedSurface::copyFrom(const Surface &src) {
	// Copying from our own pixels does nothing and marks nothing dirty.
	if (&src == &_inner)
		return;
	if (!empty() && src.w == w && src.h == h && src.format == format) {
		// The pixels are copied in place, so a view stays a view and writes through to its parent.
		copyPixels(_inner, src);
	} else {
		// Re-creating releases our pixels: keep a copy in case `src` lies in them.
		Surface staging;
		staging.copyFrom(src);
		// A negative source size gives a 0 x 0 surface.
		create((uint16)MAX<int16>(src.w, 0), (uint16)MAX<int16>(src.h, 0), src.format);
		if (!staging.empty())
			copyPixels(_inner, staging);
		staging.free();
	}
	// The whole surface is marked dirty on both paths.
	markAllDirty();
}

void ManagedSurface::copyFrom(const ManagedSurface &src) {
	copyFrom(src._inner);
}

} // namespace Graphics
