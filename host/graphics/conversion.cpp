/*
 * Converts blocks and single pixels between the layouts of pixelformat.h. crossBlit picks a path
 * by format pair: equal formats copy rows, a CLUT8 source maps each index through a 256-entry
 * table built by buildPaletteLUT, and any other pair goes through a PixelConverter whose
 * per-component widening tables are built once in its constructor. Row loops are templated on
 * bytes per pixel, so the width switch runs once per block, not once per pixel. Nothing is kept
 * between calls; each PixelConverter holds its own tables.
 */
#include "graphics/conversion.h"

#include <cstdint>

namespace Graphics {

const byte kBlackPalette[256 * 3] = {};

namespace {

// The widths readPixelValue and writePixelValue handle; the converter and crossBlit both refuse
// anything else before touching memory.
bool validBytesPerPixel(int bytesPerPixel) {
	return bytesPerPixel >= 1 && bytesPerPixel <= 4;
}

// crossBlit calls this only when the formats match, so rowBytes is w times the shared byte width;
// pitches may differ from it, e.g. w = 10 at 2 bytes copies 20 bytes per row whatever the pitches.
void copyRows(byte *dst, const byte *src, uint dstPitch, uint srcPitch, uint rowBytes, uint h) {
	for (uint y = 0; y < h; y++, dst += dstPitch, src += srcPitch)
		memcpy(dst, src, rowBytes);
}

// Palette lookups, one loop per target width so that each inner loop is a
// plain load-look-store the compiler can unroll.
template<typename T>
void mapRows(byte *dst, const byte *src, uint dstPitch, uint srcPitch, uint w, uint h, const uint32 *lut) {
	for (uint y = 0; y < h; y++, dst += dstPitch, src += srcPitch) {
		T *out = reinterpret_cast<T *>(dst);
		// Aligned rows store through T directly, otherwise memcpy places each value without a
		// misaligned access; alignment is checked per row because the pitch can shift it, e.g. an
		// odd pitch with 2-byte pixels.
		if (reinterpret_cast<uintptr_t>(dst) % alignof(T) == 0) {
			for (uint x = 0; x < w; x++)
				out[x] = (T)lut[src[x]];
		} else {
			for (uint x = 0; x < w; x++) {
				T v = (T)lut[src[x]];
				memcpy(dst + (size_t)x * sizeof(T), &v, sizeof(T));
			}
		}
	}
}

// The per-frame path of every paletted game on a 32-bit window. Unrolled by
// four; wider tricks (pairing two pixels per store, AVX2 gathers) measured
// no faster, since the table loads bound the loop.
void mapRows32(byte *dst, const byte *src, uint dstPitch, uint srcPitch, uint w, uint h, const uint32 *lut) {
	// The unrolled loop stores through uint32 pointers, so every row must be aligned: an aligned
	// start plus a pitch that is a multiple of 4 keeps all rows aligned, otherwise the generic
	// per-row check takes over.
	if (reinterpret_cast<uintptr_t>(dst) % alignof(uint32) != 0 || dstPitch % alignof(uint32) != 0) {
		mapRows<uint32>(dst, src, dstPitch, srcPitch, w, h, lut);
		return;
	}
	for (uint y = 0; y < h; y++, dst += dstPitch, src += srcPitch) {
		uint32 *out = reinterpret_cast<uint32 *>(dst);
		uint x = 0;
		// Blocks of four while four pixels remain; the tail loop finishes the w % 4 rest, e.g. w =
		// 10 gives two blocks and two single stores.
		for (; x + 4 <= w; x += 4) {
			out[x] = lut[src[x]];
			out[x + 1] = lut[src[x + 1]];
			out[x + 2] = lut[src[x + 2]];
			out[x + 3] = lut[src[x + 3]];
		}
		for (; x < w; x++)
			out[x] = lut[src[x]];
	}
}

// Three-byte pixels have no native type, so each goes through writePixelValue, which stores the
// low three bytes of the table value, least significant first.
void mapRows24(byte *dst, const byte *src, uint dstPitch, uint srcPitch, uint w, uint h, const uint32 *lut) {
	for (uint y = 0; y < h; y++, dst += dstPitch, src += srcPitch)
		for (uint x = 0; x < w; x++)
			writePixelValue(dst + (size_t)x * 3, 3, lut[src[x]]);
}

// Byte widths as template arguments let the switches in readPixelValue and writePixelValue resolve
// at compile time; each pixel's value goes through converter.convert.
template<int SrcBytes, int DstBytes>
void convertRows(byte *dst, const byte *src, uint dstPitch, uint srcPitch, uint w, uint h,
                 const PixelConverter &converter) {
	for (uint y = 0; y < h; y++, dst += dstPitch, src += srcPitch) {
		const byte *s = src;
		byte *d = dst;
		for (uint x = 0; x < w; x++, s += SrcBytes, d += DstBytes)
			writePixelValue(d, DstBytes, converter.convert(readPixelValue(s, SrcBytes)));
	}
}

// Picks the destination width at run time for a fixed source width, so crossBlit needs one switch
// per side rather than one per pair; validBytesPerPixel has already limited the default case to 4.
template<int SrcBytes>
void convertRowsFrom(byte *dst, const byte *src, uint dstPitch, uint srcPitch, uint w, uint h, int dstBytes,
                     const PixelConverter &converter) {
	switch (dstBytes) {
	case 1:
		convertRows<SrcBytes, 1>(dst, src, dstPitch, srcPitch, w, h, converter);
		break;
	case 2:
		convertRows<SrcBytes, 2>(dst, src, dstPitch, srcPitch, w, h, converter);
		break;
	case 3:
		convertRows<SrcBytes, 3>(dst, src, dstPitch, srcPitch, w, h, converter);
		break;
	default:
		convertRows<SrcBytes, 4>(dst, src, dstPitch, srcPitch, w, h, converter);
		break;
	}
}

} // namespace

// A null palette makes every entry the destination's encoding of black.
void buildPaletteLUT(uint32 lut[256], const byte *palette, const PixelFormat &dstFmt) {
	for (int i = 0; i < 256; i++) {
		if (palette)
			lut[i] = dstFmt.RGBToColor(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
		else
			lut[i] = dstFmt.RGBToColor(0, 0, 0);
	}
}

PixelConverter::PixelConverter(const PixelFormat &dstFmt, const PixelFormat &srcFmt, const byte *palette)
    : _dst(dstFmt), _src(srcFmt) {
	// _valid stays false for out-of-range widths and, below, for colour into CLUT8; _identity is
	// set before the CLUT8 check, so CLUT8 to CLUT8 passes values through.
	if (!validBytesPerPixel(dstFmt.bytesPerPixel) || !validBytesPerPixel(srcFmt.bytesPerPixel))
		return;
	if (dstFmt == srcFmt) {
		_valid = _identity = true;
		return;
	}
	if (dstFmt.isCLUT8())
		return;
	_valid = true;
	if (srcFmt.isCLUT8()) {
		_fromPalette = true;
		buildPaletteLUT(_lut, palette, dstFmt);
		return;
	}
	// Widening through the format's own rule, one table per component.
	const byte bits[4] = {srcFmt.rBits(), srcFmt.gBits(), srcFmt.bBits(), srcFmt.aBits()};
	const byte shifts[4] = {srcFmt.rShift, srcFmt.gShift, srcFmt.bShift, srcFmt.aShift};
	// For each component, tabulates raw value to 8-bit value by decoding a pixel that holds only
	// that component, e.g. a 5-bit red at shift 11 runs v from 0 to 31 and decodes v << 11; comp
	// is filled in r, g, b, a order so comp[c] is the tabulated one, and a 0-bit component gets
	// mask 0 and one entry.
	for (int c = 0; c < 4; c++) {
		_mask[c] = (1u << bits[c]) - 1;
		for (uint v = 0; v <= _mask[c]; v++) {
			byte comp[4];
			srcFmt.colorToARGB((v & _mask[c]) << shifts[c], comp[3], comp[0], comp[1], comp[2]);
			_widen[c][v] = comp[c];
		}
	}
}

// Extracts each field by shift and mask, looks up its 8-bit value and re-encodes it in _dst; a
// source without alpha bits has mask 0 and reads as 255, opaque.
uint32 PixelConverter::convertColor(uint32 p) const {
	byte r = _widen[0][(p >> _src.rShift) & _mask[0]];
	byte g = _widen[1][(p >> _src.gShift) & _mask[1]];
	byte b = _widen[2][(p >> _src.bShift) & _mask[2]];
	byte a = _mask[3] ? _widen[3][(p >> _src.aShift) & _mask[3]] : 255;
	return _dst.ARGBToColor(a, r, g, b);
}

bool crossBlit(byte *dst, const byte *src, uint dstPitch, uint srcPitch, uint w, uint h, const PixelFormat &dstFmt,
               const PixelFormat &srcFmt, const byte *palette) {
	if (!validBytesPerPixel(dstFmt.bytesPerPixel) || !validBytesPerPixel(srcFmt.bytesPerPixel))
		return false;
	if (dstFmt == srcFmt) {
		// With w or h zero nothing is written, but the call still succeeds.
		if (w && h)
			copyRows(dst, src, dstPitch, srcPitch, w * dstFmt.bytesPerPixel, h);
		return true;
	}
	if (dstFmt.isCLUT8())
		return false;

	if (srcFmt.isCLUT8()) {
		if (!palette)
			return false;
		// The table is built on the stack per call; 2-byte targets use the generic mapper, 3-byte
		// ones mapRows24, the rest mapRows32.
		uint32 lut[256];
		buildPaletteLUT(lut, palette, dstFmt);
		switch (dstFmt.bytesPerPixel) {
		case 2:
			mapRows<uint16>(dst, src, dstPitch, srcPitch, w, h, lut);
			break;
		case 3:
			mapRows24(dst, src, dstPitch, srcPitch, w, h, lut);
			break;
		default:
			mapRows32(dst, src, dstPitch, srcPitch, w, h, lut);
			break;
		}
		return true;
	}

	// Neither format is CLUT8 here, so the converter takes its widening-table path and the palette
	// plays no part.
	const PixelConverter converter(dstFmt, srcFmt, palette);
	switch (srcFmt.bytesPerPixel) {
	case 1:
		convertRowsFrom<1>(dst, src, dstPitch, srcPitch, w, h, dstFmt.bytesPerPixel, converter);
		break;
	case 2:
		convertRowsFrom<2>(dst, src, dstPitch, srcPitch, w, h, dstFmt.bytesPerPixel, converter);
		break;
	case 3:
		convertRowsFrom<3>(dst, src, dstPitch, srcPitch, w, h, dstFmt.bytesPerPixel, converter);
		break;
	default:
		convertRowsFrom<4>(dst, src, dstPitch, srcPitch, w, h, dstFmt.bytesPerPixel, converter);
		break;
	}
	return true;
}

} // namespace Graphics
