// ManagedSurface blits: plain, keyed, scaled, and across pixel formats.

#include "graphics/managed_surface.h"

#include "common/textconsole.h"
#include "graphics/conversion.h"
#include "graphics/surface_clip.h"

#include <cstring>
#include <vector>

namespace Graphics {

// Carries one blit as a public form describes it; blit() and blitScaled() only read it during the
// call and keep nothing, so the source surface only has to live for that call.
struct ManagedSurface::BlitRequest {
	const Surface *src;
	// RGB triples that turn CLUT8 source indices into colour: this surface's conversionPalette()
	// for a plain Surface, or paletteForSource() for a managed source.
	const byte *palette;
	/** The source area and where it goes. */
	ClipBox from, to;
	/** Whether different sizes of `from` and `to` scale (else `to` takes `from`'s size). */
	bool scaled;
	// When set, source pixels whose raw value equals `key` are skipped and leave the destination
	// pixel as it was.
	bool keyed;
	uint32 key;

	// The key arguments default to off, so the plain blit forms pass only the first five values.
	BlitRequest(const Surface &source, const byte *pal, const ClipBox &f, const ClipBox &t, bool scale,
	            bool useKey = false, uint32 keyColor = 0)
	    : src(&source), palette(pal), from(f), to(t), scaled(scale), keyed(useKey), key(keyColor) {}
};

namespace {

// Uses only the size of `sizeOf`, placed at `pos`; for example, pos (10, 5) and a 20×8 rectangle
// give the box (10, 5)–(30, 13).
ClipBox boxAt(const Common::Point &pos, const Common::Rect &sizeOf) {
	return ClipBox(pos.x, pos.y, pos.x + sizeOf.width(), pos.y + sizeOf.height());
}

/** Colour into CLUT8 would need quantisation, which the host does not do. */
bool refuseIntoPalette(const PixelFormat &dst, const PixelFormat &src) {
	// Only colour into CLUT8 is refused; CLUT8 into colour, CLUT8 into CLUT8 and colour into
	// colour all go ahead.
	if (!dst.isCLUT8() || src.isCLUT8())
		return false;
	// The static flag limits the warning to one per process, however many blits are refused.
	static bool warned = false;
	if (!warned) {
		warning("ManagedSurface: a %d-byte colour surface cannot be drawn onto a CLUT8 surface", src.bytesPerPixel);
		warned = true;
	}
	return true;
}

/** One scaled row without conversion or key: pixels copied as B-byte units. */
template<int B>
void copyScaledRow(byte *d, const byte *srcRow, const std::vector<int> &srcX) {
	// `srcX` gives the source column for each destination pixel, or -1 to leave that pixel alone;
	// `d` advances on skipped entries too, so columns stay aligned.
	for (size_t i = 0; i < srcX.size(); i++, d += B)
		if (srcX[i] >= 0)
			memcpy(d, srcRow + (ptrdiff_t)srcX[i] * B, B);
}

// Sizes 1 to 3 get a matching instantiation; any other bytesPerPixel is copied as 4-byte units.
void copyScaledRow(byte *d, const byte *srcRow, const std::vector<int> &srcX, int bytesPerPixel) {
	switch (bytesPerPixel) {
	case 1:
		copyScaledRow<1>(d, srcRow, srcX);
		break;
	case 2:
		copyScaledRow<2>(d, srcRow, srcX);
		break;
	case 3:
		copyScaledRow<3>(d, srcRow, srcX);
		break;
	default:
		copyScaledRow<4>(d, srcRow, srcX);
		break;
	}
}

} // namespace

// Drops empty surfaces and colour-into-CLUT8 requests, hands resizing requests to blitScaled(),
// and otherwise clips both boxes together, reads through a staging copy when memory is shared,
// then draws and reports the destination box.
void ManagedSurface::blit(const BlitRequest &request) {
	if (empty() || request.src->empty() || refuseIntoPalette(format, request.src->format))
		return;
	// A scaled request whose boxes have equal sizes takes the 1:1 path, which clips source and
	// destination in step; a 32×32 srcRect onto a 32×32 destRect is a plain copy.
	if (request.scaled &&
	    (request.from.width() != request.to.width() || request.from.height() != request.to.height())) {
		blitScaled(request);
		return;
	}

	// Works on local copies so that clipCopy() can trim the boxes without changing the request.
	ClipBox from = request.from, to = request.to;
	if (!clipCopy(from, to, *request.src, _inner))
		return;

	// A source sharing our memory (a view, or this surface itself) is read
	// through a copy of the area, so overlapping blits see the old pixels.
	const Surface *src = request.src;
	Surface staging;
	if (sharesMemory(*src, _inner)) {
		// Only the clipped area is staged, so `from` is rebased to (0, 0), where that area starts
		// in the copy.
		staging.copyFrom(src->getSubArea(from.toRect()));
		src = &staging;
		from = ClipBox(0, 0, from.width(), from.height());
	}

	const byte *srcPixels = static_cast<const byte *>(src->getBasePtr(from.x0, from.y0));
	byte *dstPixels = static_cast<byte *>(_inner.getBasePtr(to.x0, to.y0));
	if (!request.keyed) {
		// Without a key the whole rectangle is converted in one call, with each surface's own
		// pitch as the row step.
		crossBlit(dstPixels, srcPixels, (uint)pitch, (uint)src->pitch, (uint)to.width(), (uint)to.height(), format,
		          src->format, request.palette);
	} else {
		// The converter is built once per blit; pixels go one at a time so that keyed ones can be
		// skipped.
		const PixelConverter converter(format, src->format, request.palette);
		const int sbpp = src->format.bytesPerPixel, dbpp = format.bytesPerPixel;
		for (int y = 0; y < to.height(); y++) {
			const byte *s = srcPixels + (ptrdiff_t)y * src->pitch;
			byte *d = dstPixels + (ptrdiff_t)y * pitch;
			for (int x = 0; x < to.width(); x++, s += sbpp, d += dbpp) {
				uint32 v = readPixelValue(s, sbpp);
				if (v != request.key)
					writePixelValue(d, dbpp, converter.convert(v));
			}
		}
	}
	// Releases the staging copy, which is filled only when the source shared this surface's
	// memory.
	staging.free();
	// The whole clipped destination box is reported, including pixels a key skipped.
	reportDirty(to.x0, to.y0, to.x1, to.y1);
}

// Only the destination is clipped up front; each source sample is checked against the source
// surface as it is taken.
void ManagedSurface::blitScaled(const BlitRequest &request) {
	const ClipBox &from = request.from, &to = request.to;
	if (from.isEmpty() || to.isEmpty())
		return;
	// Only the visible part of the target is walked, but sampling still measures from the
	// unclipped `to`, so clipping at an edge does not shift the image.
	const ClipBox visible = to.clippedTo(_inner);
	if (visible.isEmpty())
		return;

	const Surface *src = request.src;
	Surface staging;
	// The whole source is staged because samples may come from anywhere in it; the copy keeps the
	// source's coordinates, so `from` is not rebased.
	if (sharesMemory(*src, _inner)) {
		staging.copyFrom(*src);
		src = &staging;
	}

	// Nearest neighbour: destination pixel i of the target box samples source
	// pixel floor(i * sourceSize / targetSize) of the source box. Samples that
	// fall outside the source surface leave the destination pixel alone.
	std::vector<int> srcX((size_t)visible.width());
	for (int x = visible.x0; x < visible.x1; x++) {
		// For example, from.x0 = 0, a source width of 10 and a target width of 20 put x = 7 at 7 *
		// 10 / 20 = 3, so each source column fills two destination pixels; the 64-bit product
		// cannot overflow.
		int64 sx = from.x0 + (int64)(x - to.x0) * from.width() / to.width();
		srcX[(size_t)(x - visible.x0)] = (sx >= 0 && sx < src->w) ? (int)sx : -1;
	}

	const PixelConverter converter(format, src->format, request.palette);
	const int sbpp = src->format.bytesPerPixel, dbpp = format.bytesPerPixel;
	// When the formats match and no key is used, raw bytes are copied without reading pixel
	// values.
	const bool plainCopy = converter.isIdentity() && !request.keyed;
	for (int y = visible.y0; y < visible.y1; y++) {
		// A row whose sample lies outside the source is skipped whole.
		int64 sy = from.y0 + (int64)(y - to.y0) * from.height() / to.height();
		if (sy < 0 || sy >= src->h)
			continue;
		const byte *srcRow = static_cast<const byte *>(src->getBasePtr(0, (int)sy));
		byte *d = static_cast<byte *>(_inner.getBasePtr(visible.x0, y));
		if (plainCopy) {
			copyScaledRow(d, srcRow, srcX, dbpp);
			continue;
		}
		for (size_t i = 0; i < srcX.size(); i++, d += dbpp) {
			if (srcX[i] < 0)
				continue;
			uint32 v = readPixelValue(srcRow + (ptrdiff_t)srcX[i] * sbpp, sbpp);
			if (!request.keyed || v != request.key)
				writePixelValue(d, dbpp, converter.convert(v));
		}
	}
	staging.free();
	// Reports only the visible part of the target box.
	reportDirty(visible.x0, visible.y0, visible.x1, visible.y1);
}

// --- Public forms ---

void ManagedSurface::blitFrom(const Surface &src) {
	// The whole-surface forms use the source's bounds, placed at (0, 0) or at `destPos`.
	blitFrom(src, src.getBounds(), Common::Point());
}

void ManagedSurface::blitFrom(const Surface &src, const Common::Point &destPos) {
	blitFrom(src, src.getBounds(), destPos);
}

void ManagedSurface::blitFrom(const Surface &src, const Common::Rect &srcRect, const Common::Point &destPos) {
	// A plain Surface carries no palette, so its CLUT8 pixels are read through this surface's
	// conversion palette.
	blit(BlitRequest(src, conversionPalette(), ClipBox::fromRect(srcRect), boxAt(destPos, srcRect), false));
}

void ManagedSurface::blitFrom(const Surface &src, const Common::Rect &srcRect, const Common::Rect &destRect) {
	// Only the rectangle-to-rectangle forms set `scaled`.
	blit(BlitRequest(src, conversionPalette(), ClipBox::fromRect(srcRect), ClipBox::fromRect(destRect), true));
}

void ManagedSurface::blitFrom(const ManagedSurface &src) {
	blitFrom(src, src.getBounds(), Common::Point());
}

void ManagedSurface::blitFrom(const ManagedSurface &src, const Common::Point &destPos) {
	blitFrom(src, src.getBounds(), destPos);
}

void ManagedSurface::blitFrom(const ManagedSurface &src, const Common::Rect &srcRect, const Common::Point &destPos) {
	// Managed sources go through paletteForSource(), so a palette set on the source takes
	// precedence.
	blit(BlitRequest(src._inner, paletteForSource(src), ClipBox::fromRect(srcRect), boxAt(destPos, srcRect), false));
}

void ManagedSurface::blitFrom(const ManagedSurface &src, const Common::Rect &srcRect, const Common::Rect &destRect) {
	blit(BlitRequest(src._inner, paletteForSource(src), ClipBox::fromRect(srcRect), ClipBox::fromRect(destRect),
	                 true));
}

void ManagedSurface::transBlitFrom(const Surface &src, uint32 transColor) {
	transBlitFrom(src, src.getBounds(), Common::Point(), transColor);
}

void ManagedSurface::transBlitFrom(const Surface &src, const Common::Point &destPos, uint32 transColor) {
	transBlitFrom(src, src.getBounds(), destPos, transColor);
}

void ManagedSurface::transBlitFrom(const Surface &src, const Common::Rect &srcRect, const Common::Point &destPos,
                                   uint32 transColor) {
	// The keyed forms mirror the blitFrom() forms, with `keyed` set and `transColor` as the key.
	blit(BlitRequest(src, conversionPalette(), ClipBox::fromRect(srcRect), boxAt(destPos, srcRect), false, true,
	                 transColor));
}

void ManagedSurface::transBlitFrom(const Surface &src, const Common::Rect &srcRect, const Common::Rect &destRect,
                                   uint32 transColor) {
	blit(BlitRequest(src, conversionPalette(), ClipBox::fromRect(srcRect), ClipBox::fromRect(destRect), true, true,
	                 transColor));
}

void ManagedSurface::transBlitFrom(const ManagedSurface &src, uint32 transColor) {
	transBlitFrom(src, src.getBounds(), Common::Point(), transColor);
}

void ManagedSurface::transBlitFrom(const ManagedSurface &src, const Common::Point &destPos, uint32 transColor) {
	transBlitFrom(src, src.getBounds(), destPos, transColor);
}

void ManagedSurface::transBlitFrom(const ManagedSurface &src, const Common::Rect &srcRect,
                                   const Common::Point &destPos, uint32 transColor) {
	blit(BlitRequest(src._inner, paletteForSource(src), ClipBox::fromRect(srcRect), boxAt(destPos, srcRect), false,
	                 true, transColor));
}

void ManagedSurface::transBlitFrom(const ManagedSurface &src, const Common::Rect &srcRect,
                                   const Common::Rect &destRect, uint32 transColor) {
	blit(BlitRequest(src._inner, paletteForSource(src), ClipBox::fromRect(srcRect), ClipBox::fromRect(destRect), true,
	                 true, transColor));
}

void ManagedSurface::copyRectToSurface(const Surface &src, int destX, int destY, const Common::Rect &srcRect) {
	// Behaves like blitFrom() with a point, with the destination box built from destX/destY and
	// the size of srcRect.
	blit(BlitRequest(src, conversionPalette(), ClipBox::fromRect(srcRect),
	                 ClipBox(destX, destY, destX + srcRect.width(), destY + srcRect.height()), false));
}

void ManagedSurface::copyRectToSurface(const ManagedSurface &src, int destX, int destY,
                                       const Common::Rect &srcRect) {
	blit(BlitRequest(src._inner, paletteForSource(src), ClipBox::fromRect(srcRect),
	                 ClipBox(destX, destY, destX + srcRect.width(), destY + srcRect.height()), false));
}

} // namespace Graphics
