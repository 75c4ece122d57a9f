/*
 * Turns the DIB that a Windows cursor resource holds into a Cursor, and gathers a program's cursor
 * group into one object per size. loadWindowsCursorFromDIB reads the whole resource into memory
 * and checks its header. It then walks the colour and mask rows bottom-up into one value per
 * pixel, 0xRRGGBB or -1 for transparent. buildCursor turns those values into CLUT8 pixels, a
 * palette and a key colour for a DIBCursor. createCursorGroup reads a group resource's entry list,
 * loads each listed cursor after its 4-byte hotspot, and keeps the ones that load; the group
 * deletes them when it is destroyed.
 */
#include "graphics/wincursor.h"

#include "common/bytecursor.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Graphics {

namespace {

const uint32 kInfoHeaderSize = 40;
// Windows draws cursors of at most 256 pixels a side; a little room for odd
// tools, while keeping a damaged header from asking for a huge image.
const int32 kMaxCursorSide = 1024;
// Upper bound on the bytes read for one cursor; a larger remainder is rejected before any buffer
// is allocated for it.
const uint32 kMaxDIBBytes = 8 * 1024 * 1024;
const uint16 kGroupTypeCursor = 2;
// Each group entry is 14 bytes: 12 bytes of size and depth fields, then the 2-byte id of the
// cursor resource.
const uint32 kGroupEntrySize = 14;
// A cursor resource begins with its hotspot x and y as two little-endian 16-bit values, then the
// DIB.
const uint32 kHotspotBytes = 4;
// Colours beyond 255 are mapped onto a cube of 6 reds x 7 greens x 6 blues
// (greens get the extra level: the eye tells them apart best).
const int kCubeRed = 6, kCubeGreen = 7, kCubeBlue = 6;

// Holds a finished cursor; the pixel and palette vectors are moved in and owned, so the pointers
// from getSurface() and getPalette() stay valid for the object's lifetime.
class DIBCursor : public Cursor {
public:
	DIBCursor(uint16 w, uint16 h, uint16 hotspotX, uint16 hotspotY, byte key, std::vector<byte> &&pixels,
	          std::vector<byte> &&palette)
	    : _width(w), _height(h), _hotspotX(hotspotX), _hotspotY(hotspotY), _keyColor(key),
	      _pixels(std::move(pixels)), _palette(std::move(palette)) {}

	uint16 getWidth() const override { return _width; }
	uint16 getHeight() const override { return _height; }
	uint16 getHotspotX() const override { return _hotspotX; }
	uint16 getHotspotY() const override { return _hotspotY; }
	byte getKeyColor() const override { return _keyColor; }
	const byte *getSurface() const override { return _pixels.data(); }
	// An empty palette is reported as null rather than as a pointer into an empty vector.
	const byte *getPalette() const override { return _palette.empty() ? nullptr : _palette.data(); }
	byte getPaletteStartIndex() const override { return 0; }
	uint16 getPaletteCount() const override { return (uint16)(_palette.size() / 3); }

private:
	uint16 _width, _height, _hotspotX, _hotspotY;
	byte _keyColor;
	std::vector<byte> _pixels;
	std::vector<byte> _palette;
};

/** Bytes in one row of `width` pixels of `bitsPerPixel`, padded to 4 bytes. */
uint32 rowBytes(uint32 width, uint32 bitsPerPixel) {
	// Example: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes; 24 pixels at 24 bits give
	// (576 + 31) / 32 * 4 = 72 bytes.
	return (width * bitsPerPixel + 31) / 32 * 4;
}

/** Pixel `x` of a packed row; 1- and 4-bit pixels start at the most significant bits. */
uint32 packedPixel(const byte *row, uint32 x, uint32 bitsPerPixel) {
	switch (bitsPerPixel) {
	case 1:
		// Bit 7 of byte 0 is pixel 0; for x = 10 the value is (row[1] >> 5) & 1.
		return (row[x / 8] >> (7 - x % 8)) & 1;
	case 4:
		// An even x takes the high nibble, an odd x the low one.
		return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
	default:
		return row[x];
	}
}

uint32 packRGB(byte r, byte g, byte b) {
	return ((uint32)r << 16) | ((uint32)g << 8) | b;
}

byte cubeLevel(byte value, int levels) {
	// Spreads 0..255 over 0..levels-1: 200 with 6 levels gives 200 * 6 / 256 = 4.
	return (byte)(value * levels / 256);
}

byte cubeValue(int level, int levels) {
	// Spreads a level back over 0..255: level 4 of 6 gives 4 * 255 / 5 = 204, and the top level
	// always gives 255.
	return (byte)(level * 255 / (levels - 1));
}

/**
 * Turns colours (0xRRGGBB, or -1 for transparent) into CLUT8 pixels, a
 * palette of the colours used and a key colour outside them.
 */
Cursor *buildCursor(uint16 w, uint16 h, uint16 hotspotX, uint16 hotspotY, const std::vector<int64> &colors) {
	std::vector<byte> pixels(colors.size());
	std::vector<byte> palette;
	// The first pass collects distinct colours in the order they appear; each gets the next
	// palette index.
	std::unordered_map<uint32, byte> indexOf;
	bool tooMany = false;
	for (int64 c : colors) {
		// Transparent pixels, and colours already seen, take no palette slot.
		if (c < 0 || indexOf.count((uint32)c))
			continue;
		// 255 distinct colours fill indices 0..254 and leave 255 free for the key; a 256th
		// distinct colour switches to the cube.
		if (indexOf.size() == 255) {
			tooMany = true;
			break;
		}
		indexOf.emplace((uint32)c, (byte)indexOf.size());
		palette.push_back((byte)(c >> 16));
		palette.push_back((byte)(c >> 8));
		palette.push_back((byte)c);
	}

	if (tooMany) {
		// The cube's 6 * 7 * 6 = 252 entries run red-major, then green, then blue, matching the
		// index formula below.
		palette.clear();
		for (int r = 0; r < kCubeRed; r++)
			for (int g = 0; g < kCubeGreen; g++)
				for (int b = 0; b < kCubeBlue; b++) {
					palette.push_back(cubeValue(r, kCubeRed));
					palette.push_back(cubeValue(g, kCubeGreen));
					palette.push_back(cubeValue(b, kCubeBlue));
				}
	}
	// The key is the first index after the palette: the count of distinct colours, or 252 with the
	// cube, so it never equals a palette colour.
	const byte key = (byte)(palette.size() / 3);

	for (size_t i = 0; i < colors.size(); i++) {
		const int64 c = colors[i];
		if (c < 0) {
			pixels[i] = key;
		} else if (!tooMany) {
			// When the palette did not overflow, every opaque colour was entered in the first
			// pass, so this lookup finds it.
			pixels[i] = indexOf[(uint32)c];
		} else {
			const int r = cubeLevel((byte)(c >> 16), kCubeRed);
			const int g = cubeLevel((byte)(c >> 8), kCubeGreen);
			const int b = cubeLevel((byte)c, kCubeBlue);
			// Example: levels (4, 3, 5) give (4 * 7 + 3) * 6 + 5 = 191; the largest index is 251.
			pixels[i] = (byte)((r * kCubeGreen + g) * kCubeBlue + b);
		}
	}

	// The width and height are at least 1 here, so w - 1 does not wrap; a hotspot past the image
	// is pulled onto its last column or row.
	hotspotX = std::min<uint16>(hotspotX, (uint16)(w - 1));
	hotspotY = std::min<uint16>(hotspotY, (uint16)(h - 1));
	return new DIBCursor(w, h, hotspotX, hotspotY, key, std::move(pixels), std::move(palette));
}

} // namespace

Cursor *loadWindowsCursorFromDIB(Common::SeekableReadStream &dib, uint16 hotspotX, uint16 hotspotY) {
	const int64 start = dib.pos();
	const int64 available = dib.size() - start;
	// A stream positioned past its end gives a negative count.
	if (available < 0 || available > kMaxDIBBytes) {
		warning("loadWindowsCursorFromDIB: a cursor of %lld bytes at offset %lld is not plausible",
		        (long long)available, (long long)start);
		return nullptr;
	}
	std::vector<byte> data((size_t)available);
	if (!data.empty() && dib.read(data.data(), (uint32)data.size()) != data.size()) {
		warning("loadWindowsCursorFromDIB: cannot read the %lld-byte cursor at offset %lld", (long long)available,
		        (long long)start);
		return nullptr;
	}

	Common::ByteCursor in(data.data(), data.size());
	const uint32 headerSize = in.u32le();
	const int32 width = in.s32le();
	const int32 doubleHeight = in.s32le();
	const uint16 planes = in.u16le();
	const uint16 bitsPerPixel = in.u16le();
	const uint32 compression = in.u32le();
	in.skip(12); // image size, resolutions
	const uint32 colorsUsed = in.u32le();
	// The fixed fields end at byte 40; a longer header is allowed and skipped, but it must fit in
	// the bytes present.
	if (in.failed() || headerSize < kInfoHeaderSize || headerSize > data.size()) {
		warning("loadWindowsCursorFromDIB: the header claims %u bytes; %u bytes of cursor are present (40 needed)",
		        headerSize, (uint32)data.size());
		return nullptr;
	}
	// The stored height covers the colour image and the mask, so it must be even: a 32 x 64 header
	// describes a 32 x 32 cursor.
	if (width <= 0 || width > kMaxCursorSide || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
	    doubleHeight / 2 > kMaxCursorSide) {
		warning("loadWindowsCursorFromDIB: a %d x %d bitmap is not an image with its mask below it", width,
		        doubleHeight);
		return nullptr;
	}
	const bool depthKnown = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24 ||
	                        bitsPerPixel == 32;
	if (planes != 1 || !depthKnown || compression != 0) {
		warning("loadWindowsCursorFromDIB: unsupported cursor (%u planes, %u bits per pixel, compression %u)", planes,
		        bitsPerPixel, compression);
		return nullptr;
	}

	const uint32 w = (uint32)width, h = (uint32)doubleHeight / 2;
	// At 24 and 32 bits the header's count is kept as given, so that many 4-byte entries are
	// skipped before the colour rows.
	uint32 paletteEntries = colorsUsed;
	if (bitsPerPixel <= 8) {
		// With a count of 0 the palette is full: 2, 16 or 256 entries.
		const uint32 maxEntries = 1u << bitsPerPixel;
		if (paletteEntries == 0)
			paletteEntries = maxEntries;
		if (paletteEntries > maxEntries) {
			warning("loadWindowsCursorFromDIB: %u palette entries for %u bits per pixel", paletteEntries, bitsPerPixel);
			return nullptr;
		}
	}

	const byte *palette = nullptr, *colorBits = nullptr, *maskBits = nullptr;
	const uint32 colorRow = rowBytes(w, bitsPerPixel), maskRow = rowBytes(w, 1);
	in.seek(headerSize);
	// The palette, the colour rows and the mask rows follow the header in that order. The first
	// test keeps paletteEntries * 4 from overflowing and rejects a palette longer than what
	// remains.
	if (paletteEntries > in.remaining() / 4 || !in.readSpan(palette, (size_t)paletteEntries * 4) ||
	    !in.readSpan(colorBits, (size_t)colorRow * h) || !in.readSpan(maskBits, (size_t)maskRow * h)) {
		warning("loadWindowsCursorFromDIB: a %u x %u cursor of %u bits per pixel needs more than the %u bytes present",
		        w, h, bitsPerPixel, (uint32)data.size());
		return nullptr;
	}

	// A 32-bit cursor that uses its alpha channel is cut out by it; the mask
	// then only serves older systems.
	bool useAlpha = false;
	if (bitsPerPixel == 32) {
		// 32-bit rows have no padding, so stepping 4 bytes visits each pixel's alpha byte; the
		// scan stops at the first non-zero alpha.
		for (uint32 i = 0; i < colorRow * h && !useAlpha; i += 4)
			useAlpha = colorBits[i + 3] != 0;
	}

	std::vector<int64> colors((size_t)w * h);
	for (uint32 y = 0; y < h; y++) {
		// Rows are stored bottom-up.
		const byte *colorLine = colorBits + (size_t)(h - 1 - y) * colorRow;
		const byte *maskLine = maskBits + (size_t)(h - 1 - y) * maskRow;
		for (uint32 x = 0; x < w; x++) {
			uint32 rgb = 0;
			// Mask bit 0 means the pixel is drawn.
			bool opaque = packedPixel(maskLine, x, 1) == 0;
			if (bitsPerPixel <= 8) {
				const uint32 index = packedPixel(colorLine, x, bitsPerPixel);
				// An index past a shortened palette has no colour: black.
				if (index < paletteEntries) {
					const byte *entry = palette + index * 4;
					// Palette entries and 24- and 32-bit pixels store blue, green and red in that
					// order.
					rgb = packRGB(entry[2], entry[1], entry[0]);
				}
			} else {
				// A pixel is 3 bytes at 24 bits and 4 at 32 bits, with alpha in the fourth byte.
				const byte *p = colorLine + x * (bitsPerPixel / 8);
				rgb = packRGB(p[2], p[1], p[0]);
				if (useAlpha)
					opaque = p[3] >= 128;
			}
			// A transparent pixel with colour inverts the screen under it;
			// we cannot invert, so it is drawn black.
			if (!opaque && !useAlpha && rgb != 0) {
				opaque = true;
				rgb = 0;
			}
			// -1 marks a transparent pixel for buildCursor.
			colors[(size_t)y * w + x] = opaque ? (int64)rgb : -1;
		}
	}
	return buildCursor((uint16)w, (uint16)h, hotspotX, hotspotY, colors);
}

// --- WinCursorGroup ---

WinCursorGroup::~WinCursorGroup() {
	// The group owns each cursor pointer it holds.
	for (CursorItem &item : cursors)
		delete item.cursor;
}

WinCursorGroup *WinCursorGroup::createCursorGroup(Common::WinResources *exe, const Common::WinResourceID &id) {
	if (!exe)
		return nullptr;
	std::unique_ptr<Common::SeekableReadStream> groupStream(exe->getResource(Common::kWinGroupCursor, id));
	if (!groupStream)
		return nullptr;

	// The whole group resource is read at once and then parsed from memory.
	std::vector<byte> data((size_t)groupStream->size());
	if (!data.empty() && groupStream->read(data.data(), (uint32)data.size()) != data.size())
		return nullptr;
	Common::ByteCursor in(data.data(), data.size());
	const uint16 reserved = in.u16le();
	const uint16 type = in.u16le();
	const uint16 count = in.u16le();
	// The entry count must fit in the bytes after the 6-byte header: 3 entries need 42 more bytes.
	if (in.failed() || reserved != 0 || type != kGroupTypeCursor || count > in.remaining() / kGroupEntrySize) {
		warning("WinCursorGroup: %s: cursor group %s is damaged (type %u, %u entries in %u bytes)",
		        exe->getName().c_str(), id.toString().c_str(), type, count, (uint32)data.size());
		return nullptr;
	}

	std::unique_ptr<WinCursorGroup> group(new WinCursorGroup());
	group->id = id;
	for (uint16 i = 0; i < count; i++) {
		in.skip(12); // width, height, planes, bits per pixel, bytes in the resource
		const Common::WinResourceID cursorId((uint32)in.u16le());
		std::unique_ptr<Common::SeekableReadStream> cursorStream(exe->getResource(Common::kWinCursor, cursorId));
		// Fewer than 4 bytes cannot even hold the hotspot.
		if (!cursorStream || cursorStream->size() < kHotspotBytes) {
			warning("WinCursorGroup: %s: cursor %s of group %s is missing", exe->getName().c_str(),
			        cursorId.toString().c_str(), id.toString().c_str());
			continue;
		}
		const uint16 hotspotX = cursorStream->readUint16LE();
		const uint16 hotspotY = cursorStream->readUint16LE();
		Cursor *cursor = loadWindowsCursorFromDIB(*cursorStream, hotspotX, hotspotY);
		if (!cursor) {
			warning("WinCursorGroup: %s: cursor %s of group %s cannot be read", exe->getName().c_str(),
			        cursorId.toString().c_str(), id.toString().c_str());
			continue;
		}
		// Each item keeps the cursor's own resource id next to the cursor.
		group->cursors.push_back(CursorItem{cursorId, cursor});
	}

	// When no cursor loaded, the unique_ptr deletes the empty group.
	if (group->cursors.empty())
		return nullptr;
	// Ownership passes to the caller only on this path.
	return group.release();
}

} // namespace Graphics
