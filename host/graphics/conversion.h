#ifndef GRAPHICS_CONVERSION_H
#define GRAPHICS_CONVERSION_H

#include "common/types.h"
#include "graphics/pixelformat.h"

#include <cstring>

// Pixel format conversion between the layouts of pixelformat.h.
//
// Pixels are stored in native byte order, 1 to 4 bytes each (3-byte pixels
// little-endian). A colour component narrows by dropping its low bits and
// widens by repeating its top bits; a format without alpha reads as opaque.
// CLUT8 pixels are indices into a palette of 256 RGB triples; nothing here
// quantises colour back to indices.

namespace Graphics {

/** The value of one pixel of `bytesPerPixel` bytes at `p`. */
inline uint32 readPixelValue(const byte *p, int bytesPerPixel) {
	switch (bytesPerPixel) {
	case 1:
		return *p;
	case 2: {
		uint16 v;
		memcpy(&v, p, 2);
		return v;
	}
	case 3:
		return (uint32)p[0] | ((uint32)p[1] << 8) | ((uint32)p[2] << 16);
	default: {
		uint32 v;
		memcpy(&v, p, 4);
		return v;
	}
	}
}

/** Stores the low `bytesPerPixel` bytes of `color` at `p`. */
inline void writePixelValue(byte *p, int bytesPerPixel, uint32 color) {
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

/**
 * Fills `lut` with the 256 palette entries (RGB triples) as pixel values of
 * `dstFmt`, alpha opaque. A null palette gives 256 black entries.
 */
void buildPaletteLUT(uint32 lut[256], const byte *palette, const PixelFormat &dstFmt);

/** 256 black entries: what a CLUT8 source without a palette reads as. */
extern const byte kBlackPalette[256 * 3];

/**
 * Converts a w x h block of pixels from `srcFmt` to `dstFmt`. `palette` (256
 * RGB triples) is needed when the source is CLUT8 and the target is not.
 * Identical formats are copied row by row. The blocks must not overlap.
 *
 * Returns false, writing nothing, when the conversion is impossible: colour
 * to CLUT8, a CLUT8 source without a palette, or a format outside 1-4 bytes.
 */
bool crossBlit(byte *dst, const byte *src, uint dstPitch, uint srcPitch, uint w, uint h, const PixelFormat &dstFmt,
               const PixelFormat &srcFmt, const byte *palette = nullptr);

/**
 * Converts single pixel values from one format to another, for loops that
 * look at each source pixel anyway (key colours, scaling). Build one per
 * blit: the constructor prepares lookup tables.
 */
class PixelConverter {
public:
	/** `palette` as for crossBlit(); without one a CLUT8 source converts to black. */
	PixelConverter(const PixelFormat &dstFmt, const PixelFormat &srcFmt, const byte *palette = nullptr);

	/** False when crossBlit() would refuse this pair of formats. */
	bool isValid() const { return _valid; }
	/** True when values pass through unchanged. */
	bool isIdentity() const { return _identity; }

	uint32 convert(uint32 srcPixel) const {
		if (_identity)
			return srcPixel;
		if (_fromPalette)
			return _lut[srcPixel & 0xFF];
		return convertColor(srcPixel);
	}

private:
	uint32 convertColor(uint32 srcPixel) const;

	PixelFormat _dst, _src;
	bool _valid = false;
	bool _identity = false;
	bool _fromPalette = false;
	// Per component (r, g, b, a): the source component value widened to 8
	// bits, for values up to the component's mask.
	byte _widen[4][256] = {};
	uint32 _mask[4] = {};
	uint32 _lut[256];
};

} // namespace Graphics

#endif
