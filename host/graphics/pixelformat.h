/*
 * Describes a pixel layout and packs and unpacks colours with it. ARGBToColor() and RGBToColor()
 * drop each component's low `loss` bits and shift it into place, while colorToARGB() masks each
 * field and widens it back to 8 bits with expand(). Factory functions give common layouts, and the
 * default layout is CLUT8.
 */
#ifndef GRAPHICS_PIXELFORMAT_H
#define GRAPHICS_PIXELFORMAT_H

#include "common/types.h"

namespace Graphics {

/**
 * The layout of one pixel: bytes per pixel and, per component, how many low
 * bits are lost against 8 bits and where the component sits in the value.
 * CLUT8 (1 byte, losses 8) holds palette indices.
 */
struct PixelFormat {
	byte bytesPerPixel = 1;
	// A loss of 8 means the component has no bits; the default values describe CLUT8.
	byte rLoss = 8, gLoss = 8, bLoss = 8, aLoss = 8;
	byte rShift = 0, gShift = 0, bShift = 0, aShift = 0;

	constexpr PixelFormat() = default;
	// Takes bit counts and stores losses, so 5 red bits become rLoss 3.
	constexpr PixelFormat(byte bytes, byte rBits, byte gBits, byte bBits, byte aBits,
	                      byte rSh, byte gSh, byte bSh, byte aSh)
	    : bytesPerPixel(bytes), rLoss((byte)(8 - rBits)), gLoss((byte)(8 - gBits)),
	      bLoss((byte)(8 - bBits)), aLoss((byte)(8 - aBits)), rShift(rSh), gShift(gSh),
	      bShift(bSh), aShift(aSh) {}

	static constexpr PixelFormat createFormatCLUT8() { return PixelFormat(); }
	// Red sits in bits 11–15, green in bits 5–10 and blue in bits 0–4.
	static constexpr PixelFormat createFormatRGB565() { return PixelFormat(2, 5, 6, 5, 0, 11, 5, 0, 0); }
	static constexpr PixelFormat createFormatRGB555() { return PixelFormat(2, 5, 5, 5, 0, 10, 5, 0, 0); }
	static constexpr PixelFormat createFormatXRGB8888() { return PixelFormat(4, 8, 8, 8, 0, 16, 8, 0, 0); }
	static constexpr PixelFormat createFormatARGB8888() { return PixelFormat(4, 8, 8, 8, 8, 16, 8, 0, 24); }
	/** Bytes R, G, B, A in memory on a little-endian machine. */
	static constexpr PixelFormat createFormatRGBA32() { return PixelFormat(4, 8, 8, 8, 8, 0, 8, 16, 24); }
	// Unlike RGBA32, red is in the top byte of the value and alpha in the lowest.
	static constexpr PixelFormat createFormatRGBA8888() { return PixelFormat(4, 8, 8, 8, 8, 24, 16, 8, 0); }

	// Checks only the size and the colour losses; alpha and the shifts are not looked at.
	constexpr bool isCLUT8() const { return bytesPerPixel == 1 && rLoss == 8 && gLoss == 8 && bLoss == 8; }
	constexpr byte rBits() const { return (byte)(8 - rLoss); }
	constexpr byte gBits() const { return (byte)(8 - gLoss); }
	constexpr byte bBits() const { return (byte)(8 - bLoss); }
	constexpr byte aBits() const { return (byte)(8 - aLoss); }

	// Every field is compared, so layouts that differ only in a shift are unequal.
	constexpr bool operator==(const PixelFormat &o) const {
		return bytesPerPixel == o.bytesPerPixel && rLoss == o.rLoss && gLoss == o.gLoss &&
		       bLoss == o.bLoss && aLoss == o.aLoss && rShift == o.rShift && gShift == o.gShift &&
		       bShift == o.bShift && aShift == o.aShift;
	}
	constexpr bool operator!=(const PixelFormat &o) const { return !(*this == o); }

	// Narrowing drops low bits.
	constexpr uint32 ARGBToColor(uint8 a, uint8 r, uint8 g, uint8 b) const {
		// In RGB565, (255, 128, 64) gives (31 << 11) | (32 << 5) | 8 = 0xFC08; alpha drops out
		// because its loss is 8.
		return ((uint32)(a >> aLoss) << aShift) | ((uint32)(r >> rLoss) << rShift) |
		       ((uint32)(g >> gLoss) << gShift) | ((uint32)(b >> bLoss) << bShift);
	}
	constexpr uint32 RGBToColor(uint8 r, uint8 g, uint8 b) const {
		// Formats with alpha bits get full alpha, since 0xFF >> aLoss fills the field.
		return (aBits() ? ((uint32)(0xFF >> aLoss) << aShift) : 0) |
		       ((uint32)(r >> rLoss) << rShift) | ((uint32)(g >> gLoss) << gShift) |
		       ((uint32)(b >> bLoss) << bShift);
	}

	// Widening repeats the top bits, so full intensity stays 255.
	void colorToARGB(uint32 color, uint8 &a, uint8 &r, uint8 &g, uint8 &b) const {
		// Formats without alpha report it as opaque, 255.
		a = aBits() ? expand(color >> aShift, aBits()) : 255;
		r = expand(color >> rShift, rBits());
		g = expand(color >> gShift, gBits());
		b = expand(color >> bShift, bBits());
	}
	void colorToRGB(uint32 color, uint8 &r, uint8 &g, uint8 &b) const {
		uint8 a;
		colorToARGB(color, a, r, g, b);
	}

private:
	// A 5-bit 31 becomes 248, then ORs in 248 >> 5 = 7 to give 255; a 5-bit 16 becomes 128 | 4 =
	// 132.
	static constexpr uint8 expand(uint32 value, byte bits) {
		if (bits == 0)
			return 0;
		uint32 v = value & ((1u << bits) - 1);
		uint32 out = v << (8 - bits);
		for (int filled = bits; filled < 8; filled += bits)
			out |= v << (8 - bits) >> filled;
		return (uint8)out;
	}
};

} // namespace Graphics

#endif
