/*
 * Decodes a Windows bitmap held whole in memory into a DecodedImage. loadFromMemory runs the steps
 * in order. readHeader fills a Header, checkFormat accepts the depth and compression pair, and
 * size and offset checks bound the pixel data. Then setUpChannels turns masks into shifts for
 * direct-colour pixels, or readPalette loads the colour table for indexed ones. Finally decodeRLE,
 * decodeIndexedRows or decodeColorRows fills the surface, each through rowPointer so bottom-up and
 * top-down files come out the same way. The picture is built in a local DecodedImage and swapped
 * into _image only at the end, so any failure leaves the previous picture in place.
 */
#include "image/bmp.h"

#include "common/bytecursor.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <bit>
#include <climits>
#include <cstring>

namespace Image {

namespace {

// Prefix of every warning here, also handed to the shared size and stream helpers.
const char *const kName = "BitmapDecoder";

// Signature (2), file size (4) and reserved (4) bytes, then the 32-bit pixel data offset; the info
// header starts right after.
constexpr size_t kFileHeaderSize = 14;
// readHeader tells the header forms apart only by this size; the core form has 16-bit width and
// height and 3-byte palette entries.
constexpr uint32 kCoreHeaderSize = 12;
// From this size on, the info header carries the red, green and blue masks,
// and from kAlphaMaskHeaderSize on the alpha mask too.
constexpr uint32 kMaskHeaderSize = 52;
constexpr uint32 kAlphaMaskHeaderSize = 56;

// The compression codes checkFormat knows; any other value is refused there.
enum : uint32 {
	kCompressionNone = 0,
	kCompressionRLE8 = 1,
	kCompressionRLE4 = 2,
	kCompressionBitfields = 3,
	kCompressionAlphaBitfields = 6
};

// Index order of Header::masks and of the channels arrays; kChannelCount is 4.
enum { kRed, kGreen, kBlue, kAlpha, kChannelCount };

/** Where one colour component sits in a 16- or 32-bit pixel. */
struct Channel {
	uint32 mask = 0;
	int shift = 0;
	int bits = 0;

	/** False for a mask whose bits are not one contiguous range. */
	bool set(uint32 m) {
		mask = m;
		// shift is the position of the lowest set bit; a zero mask gets shift 0 and bits 0, which
		// extract turns into a constant 0.
		shift = m ? std::countr_zero(m) : 0;
		bits = std::popcount(m);
		// Shifted down, a contiguous mask is a run of low ones, so adding 1 shares no bits with
		// it: 0x03E0 >> 5 = 0x1F, and 0x1F & 0x20 = 0. A gapped mask such as 0x5 gives 0x5 & 0x6 =
		// 0x4 and fails.
		return m == 0 || ((m >> shift) & ((m >> shift) + 1)) == 0;
	}

	/** The component as 8 bits: wider ones keep their top bits, narrower ones repeat theirs. */
	uint8 extract(uint32 pixel) const {
		if (bits == 0)
			return 0;
		const uint32 v = (pixel & mask) >> shift;
		// Wider components drop their low bits, e.g. a 10-bit 0x3FF >> 2 = 0xFF.
		if (bits >= 8)
			return (uint8)(v >> (bits - 8));
		// The value goes to the top of the byte and shifted copies fill the rest: 5-bit 0x1F gives
		// 0xF8 | 0x07 = 0xFF, and 5-bit 0x10 gives 0x80 | 0x04 = 0x84.
		const uint32 top = v << (8 - bits);
		uint32 out = top;
		for (int filled = bits; filled < 8; filled += bits)
			out |= top >> filled;
		return (uint8)out;
	}
};

// Header fields that decoding needs, filled by readHeader. A negative file height is stored as its
// magnitude with topDown set.
struct Header {
	uint32 dataOffset = 0;
	uint32 infoSize = 0;
	int32 width = 0;
	int32 height = 0; // rows, always positive here
	bool topDown = false;
	uint16 bitsPerPixel = 0;
	uint32 compression = kCompressionNone;
	uint32 colorsUsed = 0;
	uint32 masks[kChannelCount] = {};
	// Set after the info header, and after the separate masks of a 40-byte BITFIELDS header.
	size_t paletteOffset = 0;
	uint paletteEntryBytes = 4;
};

// Parses the file header, the info header and any trailing masks. It returns false with a warning
// on a short file, a missing "BM" or an unknown info header size.
bool readHeader(const byte *data, size_t size, Header &h) {
	Common::ByteCursor c(data, size);
	// The file header plus the info header's own 4-byte size field must be present before that
	// size can be read.
	if (!c.has(kFileHeaderSize + 4)) {
		warning("%s: %zu bytes are too few for a bitmap header", kName, size);
		return false;
	}
	if (data[0] != 'B' || data[1] != 'M') {
		warning("%s: the file does not start with \"BM\"", kName);
		return false;
	}
	c.skip(10); // signature, file size (often wrong, never needed), reserved
	h.dataOffset = c.u32le();
	h.infoSize = c.u32le();
	switch (h.infoSize) {
	case kCoreHeaderSize:
	case 40:
	case kMaskHeaderSize:
	case kAlphaMaskHeaderSize:
	case 108:
	case 124:
		break;
	default:
		warning("%s: info header of %u bytes at offset %zu is not a supported kind", kName, h.infoSize,
		        kFileHeaderSize);
		return false;
	}
	// The size field is already consumed, so e.g. a 40-byte header needs 36 more bytes.
	if (!c.has(h.infoSize - 4)) {
		warning("%s: the %u-byte info header at offset %zu runs past the end of the %zu-byte file", kName,
		        h.infoSize, kFileHeaderSize, size);
		return false;
	}

	if (h.infoSize == kCoreHeaderSize) {
		// Core dimensions are unsigned 16-bit, so they are never negative and the picture is
		// always bottom-up.
		h.width = c.u16le();
		h.height = c.u16le();
		c.skip(2); // planes
		h.bitsPerPixel = c.u16le();
		h.paletteEntryBytes = 3;
	} else {
		h.width = c.s32le();
		const int32 height = c.s32le();
		// -INT_MIN does not fit in int32, so that height is refused before its sign is dropped.
		if (height == INT_MIN) {
			warning("%s: height %d is out of range", kName, height);
			return false;
		}
		h.topDown = height < 0;
		h.height = height < 0 ? -height : height;
		c.skip(2); // planes
		h.bitsPerPixel = c.u16le();
		h.compression = c.u32le();
		c.skip(12); // image size, resolution
		h.colorsUsed = c.u32le();
		c.skip(4); // important colours
		if (h.infoSize >= kMaskHeaderSize)
			for (int i = kRed; i <= kBlue; i++)
				h.masks[i] = c.u32le();
		if (h.infoSize >= kAlphaMaskHeaderSize)
			h.masks[kAlpha] = c.u32le();
	}
	// Skips whatever the longer 108- and 124-byte forms hold beyond the fields read above.
	c.seek(kFileHeaderSize + h.infoSize);

	// A plain 40-byte header keeps its masks right after it.
	if (h.infoSize == 40 && (h.compression == kCompressionBitfields || h.compression == kCompressionAlphaBitfields)) {
		// ALPHABITFIELDS adds an alpha mask after red, green and blue, each 4 bytes.
		const int count = h.compression == kCompressionAlphaBitfields ? 4 : 3;
		if (!c.has((size_t)count * 4)) {
			warning("%s: colour masks at offset %zu run past the end of the file", kName, c.pos());
			return false;
		}
		for (int i = 0; i < count; i++)
			h.masks[i] = c.u32le();
	}
	h.paletteOffset = c.pos();
	return true;
}

bool checkFormat(const Header &h) {
	const uint bpp = h.bitsPerPixel;
	bool supported = false;
	switch (h.compression) {
	case kCompressionNone:
		supported = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
		break;
	case kCompressionRLE8:
		supported = bpp == 8;
		break;
	case kCompressionRLE4:
		supported = bpp == 4;
		break;
	case kCompressionBitfields:
	case kCompressionAlphaBitfields:
		supported = bpp == 16 || bpp == 32;
		break;
	default:
		break;
	}
	if (!supported)
		warning("%s: %u bits per pixel with compression %u is not supported", kName, bpp, h.compression);
	return supported;
}

// Fills the four channels for 16-, 24- and 32-bit pixels. Uncompressed files get fixed masks
// (5-5-5 for 16 bits, 8-8-8 otherwise, no alpha); bitfield files use the header's masks. Returns
// false with a warning on any unusable mask.
bool setUpChannels(const Header &h, Channel channels[kChannelCount]) {
	uint32 masks[kChannelCount];
	if (h.compression == kCompressionNone) {
		const uint32 rgb555[kChannelCount] = {0x7C00, 0x03E0, 0x001F, 0};
		const uint32 rgb888[kChannelCount] = {0xFF0000, 0x00FF00, 0x0000FF, 0};
		memcpy(masks, h.bitsPerPixel == 16 ? rgb555 : rgb888, sizeof(masks));
	} else {
		memcpy(masks, h.masks, sizeof(masks));
		// An alpha mask counts only from a 56-byte or longer header or with ALPHABITFIELDS;
		// otherwise it is forced to zero.
		if (h.infoSize < kAlphaMaskHeaderSize && h.compression != kCompressionAlphaBitfields)
			masks[kAlpha] = 0;
	}
	// No mask bit may lie in the top half of a 16-bit pixel, since those bits are never read. For
	// 32 bits nothing is excluded, and 24 bits uses the fixed masks.
	const uint32 unusedBits = h.bitsPerPixel == 16 ? 0xFFFF0000u : 0;
	for (int i = 0; i < kChannelCount; i++) {
		if (!channels[i].set(masks[i]) || (masks[i] & unusedBits)) {
			warning("%s: colour mask 0x%08X is not one range of bits within a %u-bit pixel", kName, masks[i],
			        h.bitsPerPixel);
			return false;
		}
	}
	// Alpha alone cannot make a picture.
	if (!masks[kRed] && !masks[kGreen] && !masks[kBlue]) {
		warning("%s: the colour masks are all zero", kName);
		return false;
	}
	return true;
}

// Copies the file's palette into RGB triples for image. The count defaults to 2^bits when
// colorsUsed is 0, and is capped by that maximum and by the room before the pixel data.
bool readPalette(const byte *data, size_t size, const Header &h, DecodedImage &image) {
	// bitsPerPixel is 1, 4 or 8 here, so maxColors is 2, 16 or 256 and rgb below is always large
	// enough.
	const uint32 maxColors = 1u << h.bitsPerPixel;
	uint32 count = h.colorsUsed == 0 ? maxColors : h.colorsUsed;
	if (count > maxColors)
		count = maxColors; // entries no index can reach
	const uint entry = h.paletteEntryBytes;
	// readHeader guaranteed paletteOffset <= size. With 4-byte entries, 256 colours need 1024
	// bytes.
	if ((uint64)count * entry > size - h.paletteOffset) {
		warning("%s: palette of %u colours at offset %zu runs past the end of the %zu-byte file", kName, count,
		        h.paletteOffset, size);
		return false;
	}
	// loadFromMemory ensured dataOffset >= paletteOffset. For example, dataOffset 1078,
	// paletteOffset 54 and 4-byte entries leave room for (1078 - 54) / 4 = 256 entries.
	const uint32 room = (uint32)((h.dataOffset - h.paletteOffset) / entry);
	if (count > room) {
		if (room == 0) {
			warning("%s: pixel data offset %u leaves no room for the palette at offset %zu", kName, h.dataOffset,
			        h.paletteOffset);
			return false;
		}
		warning("%s: palette of %u colours overlaps the pixel data at offset %u; using %u", kName, count,
		        h.dataOffset, room);
		count = room;
	}
	byte rgb[kMaxPaletteColors * 3];
	const byte *src = data + h.paletteOffset;
	for (uint32 i = 0; i < count; i++, src += entry) {
		// File entries are blue, green, red (plus a fourth byte in 4-byte entries); the triples
		// are stored red, green, blue.
		rgb[i * 3 + 0] = src[2];
		rgb[i * 3 + 1] = src[1];
		rgb[i * 3 + 2] = src[0];
	}
	image.setPalette(rgb, (uint16)count);
	return true;
}

// In bottom-up files (topDown false), file row 0 is the last surface row: in a 100-row picture it
// goes to surface row 99.
byte *rowPointer(Graphics::Surface &surface, const Header &h, int32 fileRow) {
	return (byte *)surface.getBasePtr(0, h.topDown ? fileRow : h.height - 1 - fileRow);
}

// Writes one palette index per surface byte, reading rows rowBytes apart. 4-bit pixels take the
// high nibble first. The default branch handles 1 bit, most significant bit first: x = 10 reads
// bit 7 - 2 = 5 of byte 1.
void decodeIndexedRows(const byte *pixels, uint64 rowBytes, const Header &h, Graphics::Surface &surface) {
	for (int32 r = 0; r < h.height; r++) {
		// loadFromMemory has checked that every row read here lies inside pixels.
		const byte *src = pixels + (size_t)(rowBytes * (uint64)r);
		byte *dst = rowPointer(surface, h, r);
		switch (h.bitsPerPixel) {
		case 8:
			memcpy(dst, src, (size_t)h.width);
			break;
		case 4:
			for (int32 x = 0; x < h.width; x++)
				dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
			break;
		default:
			for (int32 x = 0; x < h.width; x++)
				dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
			break;
		}
	}
}

// Converts 16-, 24- and 32-bit pixels to the surface's 4-byte format. 24-bit pixels are blue,
// green, red bytes. 16- and 32-bit ones are little-endian words that the channels split into
// components.
void decodeColorRows(const byte *pixels, uint64 rowBytes, const Header &h, const Channel channels[kChannelCount],
                     Graphics::Surface &surface) {
	const bool hasAlpha = channels[kAlpha].bits > 0;
	const Graphics::PixelFormat format = surface.format;
	bool anyAlpha = false;
	for (int32 r = 0; r < h.height; r++) {
		const byte *src = pixels + (size_t)(rowBytes * (uint64)r);
		byte *dst = rowPointer(surface, h, r);
		for (int32 x = 0; x < h.width; x++) {
			uint32 color;
			if (h.bitsPerPixel == 24) {
				const byte *p = src + (size_t)x * 3;
				color = format.RGBToColor(p[2], p[1], p[0]);
			} else {
				const uint32 v = h.bitsPerPixel == 16 ? READ_LE_UINT16(src + (size_t)x * 2)
				                                      : READ_LE_UINT32(src + (size_t)x * 4);
				const uint8 alpha = channels[kAlpha].extract(v);
				// Collected for the check after the loop, which relabels an all-zero-alpha picture
				// as opaque.
				anyAlpha |= alpha != 0;
				color = hasAlpha ? format.ARGBToColor(alpha, channels[kRed].extract(v), channels[kGreen].extract(v),
				                                      channels[kBlue].extract(v))
				                 : format.RGBToColor(channels[kRed].extract(v), channels[kGreen].extract(v),
				                                     channels[kBlue].extract(v));
			}
			// Each surface pixel takes the 4-byte colour value in native byte order.
			memcpy(dst + (size_t)x * 4, &color, 4);
		}
	}
	// Alpha zero everywhere means the writer left the byte unused, not an invisible picture.
	if (hasAlpha && !anyAlpha)
		surface.format = Graphics::PixelFormat::createFormatXRGB8888();
}

/**
 * RLE8 and RLE4: pairs of (count, value) bytes; a zero count introduces an
 * escape: 0 end of line, 1 end of bitmap, 2 a (dx, dy) move, n >= 3 a run of n
 * literal pixels padded to an even number of bytes.
 */
bool decodeRLE(const byte *src, size_t srcSize, size_t srcOffset, const Header &h, Graphics::Surface &surface) {
	const bool rle4 = h.compression == kCompressionRLE4;
	Common::ByteCursor c(src, srcSize);
	int32 x = 0;
	int32 y = 0;
	// Set when a pixel falls past the row end; one warning is given at the end instead of one per
	// pixel.
	bool clipped = false;
	byte *row = rowPointer(surface, h, 0);

	// A pixel at x >= width is dropped, so no run spills into the next row.
	auto put = [&](byte index) {
		if (x < h.width)
			row[x++] = index;
		else
			clipped = true;
	};
	auto moveTo = [&](int64 newX, int64 newY) {
		// Clamped so that long chains of moves cannot overflow; writes beyond stay refused.
		x = (int32)(newX < h.width ? newX : h.width);
		y = (int32)(newY < h.height ? newY : h.height);
		// At y == height the row pointer is left as it was; the run and literal branches refuse
		// pixels there before put can use it.
		if (y < h.height)
			row = rowPointer(surface, h, y);
	};
	auto refusePixelsBelow = [&](size_t at) {
		// Offsets are reported from the file start by adding srcOffset, the position of the pixel
		// data.
		warning("%s: RLE pixels at offset %zu lie below the last of %d rows", kName, srcOffset + at, h.height);
		return false;
	};

	for (;;) {
		const size_t at = c.pos();
		byte count, value;
		// Running out of data is accepted only once end-of-line marks have passed the last row.
		if (!c.readByte(count) || !c.readByte(value)) {
			if (y >= h.height)
				break; // every row was ended; the end-of-bitmap mark is missing only
			warning("%s: RLE data ends at offset %zu on row %d of %d without an end-of-bitmap mark", kName,
			        srcOffset + at, y, h.height);
			return false;
		}
		if (count > 0) {
			if (y >= h.height)
				return refusePixelsBelow(at);
			for (int i = 0; i < count; i++)
				put(rle4 ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
			continue;
		}
		if (value == 0) {
			moveTo(0, (int64)y + 1);
		} else if (value == 1) {
			break;
		} else if (value == 2) {
			byte dx, dy;
			if (!c.readByte(dx) || !c.readByte(dy)) {
				warning("%s: RLE move at offset %zu is cut off by the end of the file", kName, srcOffset + at);
				return false;
			}
			// dx and dy are unsigned, so moves go only right and toward later file rows.
			moveTo((int64)x + dx, (int64)y + dy);
		} else {
			// RLE4 packs two pixels per byte, so 5 pixels need 3 bytes, and the padding to even
			// makes 4 bytes read.
			const size_t literalBytes = rle4 ? ((size_t)value + 1) / 2 : value;
			const byte *literal;
			if (!c.readSpan(literal, (literalBytes + 1) & ~(size_t)1)) {
				warning("%s: RLE literal run of %u pixels at offset %zu is cut off by the end of the file", kName,
				        value, srcOffset + at);
				return false;
			}
			// Pixels below the last row refuse the whole picture; columns past the edge are only
			// clipped.
			if (y >= h.height)
				return refusePixelsBelow(at);
			for (int i = 0; i < value; i++)
				put(rle4 ? ((i & 1) ? (literal[i >> 1] & 0x0F) : (literal[i >> 1] >> 4)) : literal[i]);
		}
	}
	if (clipped)
		warning("%s: RLE runs past the right edge of the %d-pixel rows were clipped", kName, h.width);
	return true;
}

} // namespace

// Reads from the stream's position to its end, so file offsets count from that position.
bool BitmapDecoder::loadStream(Common::SeekableReadStream &stream) {
	std::vector<byte> data;
	if (!readImageBytes(stream, data, kName))
		return false;
	return loadFromMemory(data.data(), data.size());
}

bool BitmapDecoder::loadFromMemory(const byte *data, size_t size) {
	// A null buffer becomes an empty one, which readHeader then refuses as too short.
	if (!data)
		size = 0;
	Header h;
	if (!readHeader(data, size, h) || !checkFormat(h))
		return false;

	// Indexed pictures use one surface byte per pixel; all others use four.
	const bool paletted = h.bitsPerPixel <= 8;
	if (!checkImageSize(h.width, h.height, paletted ? 1 : 4, kName))
		return false;
	// Needed before computing pixelBytes as size - dataOffset below.
	if (h.dataOffset > size) {
		warning("%s: pixel data offset %u lies past the end of the %zu-byte file", kName, h.dataOffset, size);
		return false;
	}
	// readPalette's room computation relies on the pixels starting at or after the palette.
	if (h.dataOffset < h.paletteOffset) {
		warning("%s: pixel data offset %u points into the headers, which end at %zu", kName, h.dataOffset,
		        h.paletteOffset);
		return false;
	}

	Channel channels[kChannelCount];
	if (!paletted && !setUpChannels(h, channels))
		return false;

	const byte *pixels = data + h.dataOffset;
	const size_t pixelBytes = size - h.dataOffset;
	const bool rle = h.compression == kCompressionRLE8 || h.compression == kCompressionRLE4;
	const uint64 rowBits = (uint64)h.width * h.bitsPerPixel;
	// Rows are padded to whole 32-bit words: width 5 at 4 bits is 20 bits, which becomes 4 bytes;
	// at 24 bits it is 120 bits, which becomes 16 bytes.
	const uint64 rowBytes = (rowBits + 31) / 32 * 4;
	if (!rle) {
		// The last row's padding may be missing: some writers stop at its last pixel.
		const uint64 needed = rowBytes * (uint64)(h.height - 1) + (rowBits + 7) / 8;
		// For example, 3 rows of width 5 at 24 bits need 16 * 2 + 15 = 47 bytes. Height is at
		// least 1 after checkImageSize.
		if (needed > pixelBytes) {
			warning("%s: %d x %d pixels of %u bits need %llu bytes at offset %u, but the file has %zu left", kName,
			        h.width, h.height, h.bitsPerPixel, (unsigned long long)needed, h.dataOffset, pixelBytes);
			return false;
		}
	}

	DecodedImage image;
	if (paletted && !readPalette(data, size, h, image))
		return false;
	// A declared alpha mask picks ARGB8888; decodeColorRows may relabel the surface XRGB8888
	// afterwards.
	image.createSurface(h.width, h.height,
	                    paletted ? Graphics::PixelFormat::createFormatCLUT8()
	                    : channels[kAlpha].bits ? Graphics::PixelFormat::createFormatARGB8888()
	                                            : Graphics::PixelFormat::createFormatXRGB8888());
	if (rle) {
		// RLE sees only the bytes from dataOffset on. Pixels it never sets keep index 0 of the
		// zero-filled surface.
		if (!decodeRLE(pixels, pixelBytes, h.dataOffset, h, image.surface()))
			return false;
	} else if (paletted) {
		decodeIndexedRows(pixels, rowBytes, h, image.surface());
	} else {
		decodeColorRows(pixels, rowBytes, h, channels, image.surface());
	}
	// The previous picture moves into the local image and is freed when it goes out of scope.
	_image.swap(image);
	return true;
}

} // namespace Image
