#include "image/pict_pixmap.h"

#include "common/endian.h"
#include "common/textconsole.h"
#include "graphics/pixelformat.h"

#include <algorithm>
#include <cstring>

namespace Image {
namespace Pict {

namespace {

// The high bit of rowBytes marks a colour pixel map (else a 1-bit bitmap);
// the next one is reserved.
constexpr uint16 kPixMapFlag = 0x8000;
constexpr uint16 kRowBytesMask = 0x3FFF;
// A colour table with this flag is a device table: entries are in index order
// and their value fields mean nothing.
constexpr uint16 kDeviceTableFlag = 0x8000;
// Rows narrower than this are stored unpacked; wider than kByteCountLimit
// their byte counts take two bytes.
constexpr uint16 kMinPackedRowBytes = 8;
constexpr uint16 kByteCountLimit = 250;

/** How the bytes of one unpacked row hold its pixels. */
enum class RowLayout {
	kIndexed,     // pixelSize bits per index, high bits first
	kRGB555,      // big-endian xRRRRRGGGGGBBBBB
	kXRGB,        // four bytes: pad, red, green, blue
	kRGB,         // three bytes (packing type 2)
	kPlanes       // all red bytes, then green, then blue (an alpha plane first when there are 4 components)
};

/**
 * PackBits: a flag byte n < 128 copies n + 1 units, n > 128 repeats one unit
 * 257 - n times, 128 does nothing. Units are 1 byte, or 2 for 16-bit pixels.
 * Output past `dstSize` is dropped (`clipped`); a run cut off by the end of the
 * input stops there (`cut`).
 */
void unpackBits(const byte *src, size_t srcSize, byte *dst, size_t dstSize, size_t unit, bool &clipped,
                bool &cut) {
	size_t in = 0, out = 0;
	auto put = [&](const byte *p, size_t n) {
		const size_t fits = std::min(n, dstSize - out);
		memcpy(dst + out, p, fits);
		out += fits;
		clipped |= fits < n;
	};
	while (in < srcSize) {
		const byte flag = src[in++];
		if (flag < 128) {
			size_t n = ((size_t)flag + 1) * unit;
			if (n > srcSize - in) {
				cut = true;
				n = srcSize - in;
			}
			put(src + in, n);
			in += n;
		} else if (flag > 128) {
			if (unit > srcSize - in) {
				cut = true;
				break;
			}
			for (int i = 0; i < 257 - flag; i++)
				put(src + in, unit);
			in += unit;
		}
	}
}

uint8 widen5(uint32 v) {
	return (uint8)((v << 3) | (v >> 2));
}

} // namespace

bool readRect(Common::ByteCursor &c, PictRect &r) {
	if (!c.has(8))
		return false;
	r.top = c.s16be();
	r.left = c.s16be();
	r.bottom = c.s16be();
	r.right = c.s16be();
	return true;
}

static bool readColorTable(Common::ByteCursor &c, size_t opcodeOffset, PixMap &map) {
	uint32 seed;
	uint16 flags, lastIndex;
	if (!c.readUint32BE(seed) || !c.readUint16BE(flags) || !c.readUint16BE(lastIndex)) {
		warning("%s: colour table of the pixel map at offset %zu is cut off", kName, opcodeOffset);
		return false;
	}
	const uint32 count = (uint32)lastIndex + 1;
	if (count > kMaxPaletteColors || !c.has((size_t)count * 8)) {
		warning("%s: colour table of %u entries in the pixel map at offset %zu is too large or cut off", kName,
		        count, opcodeOffset);
		return false;
	}
	uint32 used = count;
	for (uint32 i = 0; i < count; i++) {
		const uint16 value = c.u16be();
		const uint16 r = c.u16be(), g = c.u16be(), b = c.u16be();
		const uint32 index = (flags & kDeviceTableFlag) ? i : value;
		if (index >= kMaxPaletteColors)
			continue; // no pixel of at most 8 bits can use it
		used = std::max(used, index + 1);
		map.palette[index * 3 + 0] = (byte)(r >> 8);
		map.palette[index * 3 + 1] = (byte)(g >> 8);
		map.palette[index * 3 + 2] = (byte)(b >> 8);
	}
	map.paletteCount = (uint16)used;
	return true;
}

bool readPixMapHeader(Common::ByteCursor &c, bool direct, size_t opcodeOffset, PixMap &map) {
	map.direct = direct;
	uint16 rowBytes;
	if ((direct && !c.skip(4)) || !c.readUint16BE(rowBytes) || !readRect(c, map.bounds)) {
		warning("%s: pixel map header at offset %zu is cut off", kName, opcodeOffset);
		return false;
	}
	map.rowBytes = rowBytes & kRowBytesMask;
	const bool isPixMap = rowBytes & kPixMapFlag;
	if (isPixMap) {
		if (!c.has(36)) {
			warning("%s: pixel map header at offset %zu is cut off", kName, opcodeOffset);
			return false;
		}
		c.skip(2); // version
		map.packType = c.u16be();
		c.skip(14); // packed size, resolution, pixel type
		map.pixelSize = c.u16be();
		map.componentCount = c.u16be();
		c.skip(14); // component size, plane offset, colour table handle, reserved
	} else if (direct) {
		warning("%s: direct pixels at offset %zu lack a pixel map", kName, opcodeOffset);
		return false;
	}

	const uint16 size = map.pixelSize;
	const bool depthOk = direct ? (size == 16 || (size == 32 && (map.componentCount == 3 || map.componentCount == 4)))
	                            : (size == 1 || size == 2 || size == 4 || size == 8);
	if (!depthOk) {
		warning("%s: %u-bit pixels with %u components (offset %zu) are not supported", kName, size,
		        map.componentCount, opcodeOffset);
		return false;
	}
	const int32 w = map.bounds.width(), h = map.bounds.height();
	if (!checkImageSize(w, h, direct ? 4 : 1, kName))
		return false;
	if ((uint64)map.rowBytes * 8 < (uint64)w * size) {
		warning("%s: %u bytes per row cannot hold %d pixels of %u bits (offset %zu)", kName, map.rowBytes, w,
		        size, opcodeOffset);
		return false;
	}

	if (direct)
		return true;
	if (isPixMap)
		return readColorTable(c, opcodeOffset, map);
	// A plain bitmap: QuickDraw draws 0 in white and 1 in black.
	static const byte kBlackAndWhite[6] = {255, 255, 255, 0, 0, 0};
	memcpy(map.palette, kBlackAndWhite, sizeof(kBlackAndWhite));
	map.paletteCount = 2;
	return true;
}

bool readPixMapRows(Common::ByteCursor &c, bool packed, size_t fileOffset, PixMap &map) {
	const int32 w = map.bounds.width(), h = map.bounds.height();
	const size_t width = (size_t)w;

	RowLayout layout = RowLayout::kIndexed;
	size_t unit = 1;         // PackBits unit; 0 for rows stored unpacked
	size_t rowSize = map.rowBytes; // bytes of one unpacked row
	if (map.direct) {
		bool supported = true;
		if (map.pixelSize == 16) {
			layout = RowLayout::kRGB555;
			if (map.packType == 1)
				unit = 0;
			else if (map.packType == 0 || map.packType == 3)
				unit = 2;
			else
				supported = false;
		} else if (map.packType == 1) {
			layout = RowLayout::kXRGB;
			unit = 0;
		} else if (map.packType == 2) {
			layout = RowLayout::kRGB;
			unit = 0;
			rowSize = width * 3;
		} else if (map.packType == 0 || map.packType == 4) {
			layout = RowLayout::kPlanes;
			rowSize = std::max(rowSize, width * map.componentCount);
		} else {
			supported = false;
		}
		if (!supported) {
			warning("%s: packing type %u for %u-bit pixels is not supported", kName, map.packType, map.pixelSize);
			return false;
		}
	}
	if (!packed || map.rowBytes < kMinPackedRowBytes) {
		unit = 0;
		if (layout == RowLayout::kPlanes)
			layout = RowLayout::kXRGB;
		if (layout != RowLayout::kRGB)
			rowSize = map.rowBytes;
	}

	// Every row takes at least its byte count (packed) or its full size (plain):
	// a row count the data cannot back is refused before anything is allocated.
	const size_t minRowBytes = unit == 0 ? rowSize : (map.rowBytes > kByteCountLimit ? 2 : 1);
	if ((uint64)h * minRowBytes > c.remaining()) {
		warning("%s: %d rows at offset %zu need at least %llu bytes, but only %zu are left", kName, h,
		        fileOffset + c.pos(), (unsigned long long)((uint64)h * minRowBytes), c.remaining());
		return false;
	}
	if (map.direct)
		map.colors.assign(width * (size_t)h, 0);
	else
		map.indices.assign(width * (size_t)h, 0);
	std::vector<byte> buffer(unit ? rowSize : 0);
	const Graphics::PixelFormat xrgb = Graphics::PixelFormat::createFormatXRGB8888();
	const size_t planeOffset = map.componentCount == 4 ? width : 0; // skips the alpha plane
	bool clipped = false, cut = false;

	for (int32 y = 0; y < h; y++) {
		const size_t at = c.pos();
		const byte *row;
		if (unit == 0) {
			if (!c.readSpan(row, rowSize)) {
				warning("%s: row %d of %d at offset %zu needs %zu bytes, only %zu are left", kName, y, h,
				        fileOffset + at, rowSize, c.remaining());
				return false;
			}
		} else {
			uint16 count = 0;
			bool haveCount;
			if (map.rowBytes > kByteCountLimit) {
				haveCount = c.readUint16BE(count);
			} else {
				byte shortCount = 0;
				haveCount = c.readByte(shortCount);
				count = shortCount;
			}
			const byte *packedRow;
			if (!haveCount || !c.readSpan(packedRow, count)) {
				warning("%s: packed row %d of %d at offset %zu runs past the end of the picture", kName, y, h,
				        fileOffset + at);
				return false;
			}
			std::fill(buffer.begin(), buffer.end(), 0);
			unpackBits(packedRow, count, buffer.data(), buffer.size(), unit, clipped, cut);
			row = buffer.data();
		}

		const size_t base = (size_t)y * width;
		for (size_t x = 0; x < width; x++) {
			switch (layout) {
			case RowLayout::kIndexed: {
				const size_t bit = x * map.pixelSize;
				const int shift = 8 - map.pixelSize - (int)(bit & 7);
				map.indices[base + x] = (byte)((row[bit >> 3] >> shift) & ((1u << map.pixelSize) - 1));
				break;
			}
			case RowLayout::kRGB555: {
				const uint16 v = READ_BE_UINT16(row + x * 2);
				map.colors[base + x] = xrgb.RGBToColor(widen5((v >> 10) & 31), widen5((v >> 5) & 31), widen5(v & 31));
				break;
			}
			case RowLayout::kXRGB:
				map.colors[base + x] = xrgb.RGBToColor(row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]);
				break;
			case RowLayout::kRGB:
				map.colors[base + x] = xrgb.RGBToColor(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
				break;
			case RowLayout::kPlanes:
				map.colors[base + x] = xrgb.RGBToColor(row[planeOffset + x], row[planeOffset + width + x],
				                                       row[planeOffset + 2 * width + x]);
				break;
			}
		}
	}
	if (clipped)
		warning("%s: packed runs past the end of their %zu-byte rows were clipped", kName, rowSize);
	if (cut)
		warning("%s: packed rows ended inside a run; the missing pixels are left blank", kName);
	return true;
}

} // namespace Pict
} // namespace Image
