/*
 * Decodes the Amiga resource records, which are MXMM scenes, MXOO objects, MXFF fonts and MXOS
 * samples. An MXMM scene is seven length-prefixed sections followed by a fixed 210-byte tail.
 * Bit-planar images are turned into one byte per pixel, and animations, portraits and simple
 * sprites are repacked into a little-endian blob of header words, command bytes and frame records.
 * The scene background builds a palette of up to 224 colours in order of first use, and a per-row
 * remap, because each screen row gives its colour registers their own colours. The functions keep
 * no state and clear their outputs first.
 */
#include "amiga/amiga_records.h"

#include "common/compression/powerpacker.h"
#include "common/endian.h"
#include "common/hashmap.h"
#include "common/util.h"

#include "amiga/amiga_archive.h"

#include <cstring>
#include <memory>

namespace Qorv2 {

namespace {

enum : uint32 {
	// One byte per pixel of a 320x200 screen.
	kMapSize = 320 * 200,
	kTailSize = 210,
	kMxccMinSize = 730,
	// Six 8000-byte planes, with colour words read up to the last row's 16 words at 48032 + 200*32
	// = 54432.
	kBackgroundSize = 54432,
	// 40 bytes per row times 200 rows.
	kPlaneSize = 8000,
	kMaxPaletteColors = 224
};

bool startsWith(const byte *data, uint32 size, const char *magic) {
	return data && size >= 4 && !memcmp(data, magic, 4);
}

/** The layout of a whole MXMM record after the common checks. */
bool checkedLayout(const byte *data, uint32 size, AmigaMxmmLayout &layout) {
	layout = AmigaMxmmLayout();
	return data && size >= 14 && startsWith(data, size, "MXMM") && parseAmigaMxmmLayout(data, size, layout);
}

/** The fixed tail of an MXMM record, or null when the record does not hold it. */
const byte *mxmmTail(const byte *data, uint32 size) {
	AmigaMxmmLayout layout;
	// The tail starts right after the seventh section and must hold all 210 bytes.
	if (!checkedLayout(data, size, layout) || (uint64)layout.endOffset + kTailSize > size)
		return nullptr;
	return data + layout.endOffset;
}

/** Row bytes of a planar image of `width` pixels. */
uint32 planeRow(uint16 width) {
	// Rows are padded to whole bytes: width 20 needs 3.
	return ((uint32)width + 7) / 8;
}

/** Decodes `planes` planes of a width x height planar image into pixel values (bit p from plane p). */
void decodePlanes(const byte *planes, uint16 width, uint16 height, uint planeCount, Common::Array<byte> &out) {
	const uint32 row = planeRow(width);
	const uint32 plane = row * height;
	out.clear();
	out.resize((uint32)width * height, 0);
	for (uint p = 0; p < planeCount; p++) {
		const byte *bits = planes + p * plane;
		for (uint16 y = 0; y < height; y++)
			for (uint16 x = 0; x < width; x++)
				if (bits[y * row + x / 8] & (0x80 >> (x % 8)))
					out[y * width + x] |= (byte)(1 << p);
	}
}

void putWord(Common::Array<byte> &out, uint32 &at, uint16 value) {
	// The blob format is little-endian, unlike the big-endian source records.
	WRITE_LE_UINT16(out.data() + at, value);
	at += 2;
}

/** Appends a frame record: three zero words, width, height and the pixels. */
void putFrame(Common::Array<byte> &out, uint32 &at, uint16 width, uint16 height, const byte *pixels) {
	for (int k = 0; k < 3; k++)
		putWord(out, at, 0);
	putWord(out, at, width);
	putWord(out, at, height);
	memcpy(out.data() + at, pixels, (uint32)width * height);
	at += (uint32)width * height;
}

/** Checks a simple object resource and decodes its image (the mask plane clears pixels). */
bool simpleSprite(const byte *data, uint32 size, uint16 &width, uint16 &height, Common::Array<byte> &out) {
	out.clear();
	// The header holds the end offset at 4, bytes 1 and 1 at 22 and 23, a non-zero word at 26, the
	// width at 28 and the height at 30; the planes start at 32.
	if (!data || size < 32 || memcmp(data, "MXOO", 4))
		return false;
	const uint32 end = READ_BE_UINT32(data + 4);
	if (end < 32 || end > size || data[22] != 1 || data[23] != 1)
		return false;
	width = READ_BE_UINT16(data + 28);
	height = READ_BE_UINT16(data + 30);
	if (READ_BE_UINT16(data + 26) == 0 || width == 0 || width > 320 || height == 0 || height > 200)
		return false;
	const uint32 plane = planeRow(width) * height;
	const uint32 area = end - 32;
	// The area must be exactly five planes, or five plus a mask; a 16x10 image has 20-byte planes,
	// so 100 or 120 bytes.
	if (area != 5 * plane && area != 6 * plane)
		return false;
	decodePlanes(data + 32, width, height, 5, out);
	if (area == 6 * plane) {
		const byte *mask = data + 32 + 5 * plane;
		const uint32 row = planeRow(width);
		for (uint16 y = 0; y < height; y++)
			for (uint16 x = 0; x < width; x++)
				if (!(mask[y * row + x / 8] & (0x80 >> (x % 8))))
					out[y * width + x] = 0;
	}
	return true;
}

/** The N bytes of a script or string section (a word, the length N, the bytes) at `at`. */
bool extractSection(const byte *data, uint32 size, uint32 at, Common::Array<byte> &out) {
	if ((uint64)at + 4 > size)
		return false;
	// The first word is skipped; only the length at +2 is used.
	const uint16 length = READ_BE_UINT16(data + at + 2);
	if ((uint64)at + 4 + length > size)
		return false;
	out = Common::Array<byte>(data + at + 4, length);
	return true;
}

} // namespace

// ---- packed data -------------------------------------------------------------

bool decompressPp20ToBuffer(const byte *data, uint32 size, Common::Array<byte> &out) {
	out.clear();
	if (!data)
		return false;
	uint32 count = 0;
	std::unique_ptr<byte[]> unpacked(Common::PowerPackerStream::unpackBuffer(data, size, count));
	if (!unpacked || count == 0)
		return false;
	// The unpacked bytes are copied, and the unique_ptr frees the buffer that unpackBuffer
	// allocated.
	out = Common::Array<byte>(unpacked.get(), count);
	return true;
}

bool decompressAmigaChunkToBuffer(const byte *data, uint32 size, Common::Array<byte> &out) {
	out.clear();
	if (!data || size == 0)
		return false;
	if (startsWith(data, size, "PP20"))
		return decompressPp20ToBuffer(data, size, out);
	// Data without the "PP20" magic is passed through unchanged.
	out = Common::Array<byte>(data, size);
	return true;
}

bool amigaMxmmDecodeLengthPrefixedBlob(const byte *data, uint32 size, Common::Array<byte> &out) {
	Common::Array<byte> work;
	if (startsWith(data, size, "PP20")) {
		if (!decompressPp20ToBuffer(data, size, work))
			return false;
	} else if (data) {
		work = Common::Array<byte>(data, size);
	}
	if (work.size() < 4)
		return false;
	// After any unpacking, the blob is a big-endian byte count followed by that many bytes.
	const uint32 length = READ_BE_UINT32(work.data());
	// A zero count succeeds but leaves out untouched, so callers clear it beforehand.
	if (length == 0)
		return true;
	if ((uint64)length + 4 > work.size())
		return false;
	out = Common::Array<byte>(work.data() + 4, length);
	return true;
}

// ---- MXMM scene records ------------------------------------------------------

bool parseAmigaMxmmLayout(const byte *data, uint32 size, AmigaMxmmLayout &layout) {
	if (size <= 13)
		return false;
	// Sections start at offset 10; each is a signed 32-bit length followed by its bytes, and a
	// length of zero or less gives an empty section of just the 4-byte prefix.
	uint32 pos = 10;
	for (uint section = 0; section < 7; section++) {
		if ((uint64)pos + 4 > size)
			return false;
		const int32 length = (int32)READ_BE_UINT32(data + pos);
		const byte *bytes = nullptr;
		uint32 bytesSize = 0;
		if (length > 0) {
			if ((uint64)pos + 4 + (uint32)length > size)
				return false;
			bytes = data + pos + 4;
			bytesSize = (uint32)length;
			pos += 4 + (uint32)length;
		} else {
			pos += 4;
		}
		if (section < 5) {
			layout.sectionData[section] = bytes;
			layout.sectionSize[section] = bytesSize;
		} else if (section == 5) {
			layout.scriptData = bytes;
			layout.scriptSize = bytesSize;
		} else {
			layout.stringsData = bytes;
			layout.stringsSize = bytesSize;
		}
	}
	// For example, lengths 100 then six zeros move pos from 10 to 114 and then to 138.
	layout.endOffset = pos;
	return true;
}

bool extractAmigaMxmmSceneScript(const byte *data, uint32 size, Common::Array<byte> &script,
                                 Common::Array<byte> &strings) {
	script.clear();
	strings.clear();
	AmigaMxmmLayout layout;
	if (!checkedLayout(data, size, layout))
		return false;
	if (layout.scriptData && layout.scriptSize &&
	    !amigaMxmmDecodeLengthPrefixedBlob(layout.scriptData, layout.scriptSize, script))
		return false;
	if (layout.stringsSize) {
		strings.clear();
		if (layout.stringsData && !amigaMxmmDecodeLengthPrefixedBlob(layout.stringsData, layout.stringsSize, strings))
			return false;
	}
	// Success requires a script; the strings may be empty.
	return !script.empty();
}

bool extractAmigaMxmmScenePathfinding(const byte *data, uint32 size, uint16 &nodeCount,
                                      Common::Array<AmigaPathfindingNode> &nodes) {
	nodeCount = 0;
	nodes.clear();
	const byte *tail = mxmmTail(data, size);
	if (!tail)
		return false;
	const uint16 count = READ_BE_UINT16(tail + 2);
	// The count at tail+2 is capped at 16, but all 16 ten-byte records are read anyway: x, y, four
	// link bytes and a link count capped at 4.
	nodeCount = count > 16 ? 16 : count;
	for (uint i = 0; i < 16; i++) {
		const byte *record = tail + 4 + 10 * i;
		AmigaPathfindingNode node;
		node.x = READ_BE_UINT16(record);
		node.y = READ_BE_UINT16(record + 2);
		memcpy(node.links, record + 4, 4);
		const uint16 links = READ_BE_UINT16(record + 8);
		node.linkCount = links > 4 ? 4 : links;
		nodes.push_back(node);
	}
	return true;
}

bool extractAmigaMxmmSceneWalkParams(const byte *data, uint32 size, uint16 &walkScaleBaseY, uint16 &walkScaleSlope,
                                     uint16 &walkScalePercent, uint16 &paletteEffectMode, uint16 &paletteEffectValue) {
	walkScaleBaseY = walkScaleSlope = walkScalePercent = paletteEffectMode = paletteEffectValue = 0;
	const byte *tail = mxmmTail(data, size);
	if (!tail)
		return false;
	// These five words follow the hotspot pairs and fill the tail up to its 210 bytes.
	walkScaleBaseY = READ_BE_UINT16(tail + 200);
	walkScaleSlope = READ_BE_UINT16(tail + 202);
	walkScalePercent = READ_BE_UINT16(tail + 204);
	paletteEffectMode = READ_BE_UINT16(tail + 206);
	paletteEffectValue = READ_BE_UINT16(tail + 208);
	return true;
}

bool extractAmigaMxmmSceneMaps(const byte *data, uint32 size, Common::Array<byte> &walkMap,
                               Common::Array<byte> &distanceMap, Common::Array<byte> &shadowMap) {
	walkMap.clear();
	distanceMap.clear();
	shadowMap.clear();
	AmigaMxmmLayout layout;
	if (!checkedLayout(data, size, layout))
		return false;
	bool taken = false;
	// Section 1 is the distance map and section 2 the walk map; section 0 holds the background.
	Common::Array<byte> *targets[] = {nullptr, &distanceMap, &walkMap};
	for (uint section = 1; section <= 2; section++) {
		Common::Array<byte> map;
		if (layout.sectionSize[section] &&
		    decompressAmigaChunkToBuffer(layout.sectionData[section], layout.sectionSize[section], map) &&
		    map.size() == kMapSize) {
			*targets[section] = map;
			taken = true;
		}
	}
	return taken;
}

bool extractAmigaMxmmSceneHotspotColors(const byte *data, uint32 size, uint16 &count,
                                        Common::Array<uint16> &hotspotColors) {
	count = 0;
	hotspotColors.clear();
	const byte *tail = mxmmTail(data, size);
	if (!tail)
		return false;
	// The hotspot count at tail+166 is capped at 16, while all 16 pairs from tail+168 are copied.
	const uint16 stored = READ_BE_UINT16(tail + 166);
	count = stored > 16 ? 16 : stored;
	// The stored pairs are copied unchanged: the first byte of each pair is the
	// colour index and becomes the entry's low byte.
	hotspotColors.resize(16, 0);
	for (uint i = 0; i < 16; i++)
		hotspotColors[i] = READ_LE_UINT16(tail + 168 + 2 * i);
	return true;
}

bool extractAmigaMxmmMxccHotspotMap(const byte *data, uint32 size, Common::Array<byte> &out) {
	out.clear();
	AmigaMxmmLayout layout;
	if (!checkedLayout(data, size, layout))
		return false;
	const byte *section = layout.sectionData[3];
	const uint32 length = layout.sectionSize[3];
	if (!section || length < kMxccMinSize || memcmp(section, "MXCC", 4) || READ_BE_UINT16(section + 4) != 1)
		return false;
	out.resize(kMapSize, 0);
	for (uint y = 0; y < 200; y++) {
		// Row 0 starts at 410; each later row starts at 410 plus its word in the table at 10, with
		// row y using entry y-1.
		uint32 pos = y == 0 ? 410 : 410 + READ_BE_UINT16(section + 10 + 2 * (y - 1));
		uint x = 0;
		byte *row = out.data() + y * 320;
		while (x <= 319 && pos < length) {
			const byte b = section[pos];
			// Any byte other than 0x01 is a literal pixel; 0x01, value, count is a run, so 01 05
			// 0A writes ten pixels of 5.
			if (b != 0x01) {
				row[x++] = b;
				pos++;
				continue;
			}
			if (pos + 2 >= length)
				break;
			const byte value = section[pos + 1];
			uint count = section[pos + 2];
			pos += 3;
			// Runs are clipped at the row end, and rows that stop early keep 0.
			if (count > 320 - x)
				count = 320 - x;
			memset(row + x, value, count);
			x += count;
		}
	}
	return true;
}

bool amigaMxmmHasMxaaOverlay(const byte *data, uint32 size) {
	AmigaMxmmLayout layout;
	if (!checkedLayout(data, size, layout))
		return false;
	const byte *section = layout.sectionData[4];
	const uint32 length = layout.sectionSize[4];
	if (!section || length < 4)
		return false;
	// The overlay counts whether it is stored raw or PowerPacker-packed.
	if (!memcmp(section, "MXAA", 4))
		return true;
	if (memcmp(section, "PP20", 4))
		return false;
	Common::Array<byte> unpacked;
	return decompressAmigaChunkToBuffer(section, length, unpacked) && unpacked.size() >= 4 &&
	       !memcmp(unpacked.data(), "MXAA", 4);
}

namespace {

struct Rgb {
	byte r, g, b;
	// Packs the colour into 24 bits as a hash key.
	uint32 key() const { return ((uint32)r << 16) | ((uint32)g << 8) | b; }
	Rgb half() const { return Rgb{(byte)(r / 2), (byte)(g / 2), (byte)(b / 2)}; }
};

Rgb amigaColor(uint16 word) {
	// Each 4-bit component times 17 covers 0..255, so 0xF80 gives (255, 136, 0).
	return Rgb{(byte)(((word >> 8) & 0xF) * 17), (byte)(((word >> 4) & 0xF) * 17), (byte)((word & 0xF) * 17)};
}

/** The palette being built: colours in order of first use, up to 224. */
class ColorLookup {
public:
	// Both the palette and the count belong to the caller, who sees every colour that is added.
	ColorLookup(Graphics::Palette &palette, uint32 &count) : _workingPalette(palette), _count(count) {}

	/** Enters a colour at the next index (the first index of a colour stays). */
	void add(const Rgb &c) {
		// add always takes a new slot, even for a colour that is already present; lookups keep
		// returning its first index.
		_workingPalette.set(_count, c.r, c.g, c.b);
		if (!_lookup.contains(c.key()))
			_lookup.setVal(c.key(), (byte)_count);
		_count++;
	}

	/** The index of a colour, appended while the palette has room; `fallback` when full. */
	byte indexOf(const Rgb &c, byte fallback) {
		byte index;
		if (_lookup.tryGetVal(c.key(), index))
			return index;
		// Once 224 colours are in use, an unseen colour gets the caller's fallback index instead.
		if (_count >= kMaxPaletteColors)
			return fallback;
		index = (byte)_count;
		add(c);
		return index;
	}

private:
	Graphics::Palette &_workingPalette;
	uint32 &_count;
	Common::HashMap<uint32, byte> _lookup;
};

} // namespace

bool decodeAmigaMxmmSceneBackground(const byte *data, uint32 size, Common::Array<byte> &pixels,
                                    Graphics::Palette &palette, uint32 &colorCount, Common::Array<byte> &rowRemap) {
	pixels.clear();
	rowRemap.clear();
	colorCount = 0;
	// The palette is reset to 256 black entries, so unused slots stay black.
	palette = Graphics::Palette(256);
	if (!data || size < 14 || memcmp(data, "MXMM", 4))
		return false;
	const uint32 length = READ_BE_UINT32(data + 10);
	if (length == 0 || size - 14 < length)
		return false;
	Common::Array<byte> chunk;
	if (!decompressAmigaChunkToBuffer(data + 14, length, chunk) || chunk.size() < kBackgroundSize)
		return false;

	const byte *planes = chunk.data();
	Common::Array<byte> registers(kMapSize, 0);
	// Byte b of each plane covers pixels 8b..8b+7 on the 320-wide screen, so six planes give
	// register values 0..63.
	for (uint p = 0; p < 6; p++) {
		const byte *plane = planes + p * kPlaneSize;
		const byte bit = (byte)(1 << p);
		for (uint32 b = 0; b < kPlaneSize; b++) {
			const byte bits = plane[b];
			if (!bits)
				continue;
			byte *out = registers.data() + 8 * b;
			for (uint k = 0; k < 8; k++)
				if (bits & (0x80 >> k))
					out[k] |= bit;
		}
	}

	Rgb global[32];
	for (uint i = 0; i < 32; i++)
		global[i] = amigaColor(READ_BE_UINT16(chunk.data() + 48000 + 2 * i));
	ColorLookup lookup(palette, colorCount);
	// Palette entries 0..31 are the global colours and 32..63 their halves, which matches
	// registers 0..63 wherever a row uses the global colours.
	for (uint i = 0; i < 32; i++)
		lookup.add(global[i]);
	for (uint i = 0; i < 32; i++)
		lookup.add(global[i].half());

	Common::Array<Rgb> rows(200 * 32);
	for (uint y = 0; y < 200; y++) {
		Rgb *row = &rows[y * 32];
		// Register 0 is global colour 0, registers 1..16 come from the row's 16 words, and 17..31
		// are global colours 1..15.
		row[0] = global[0];
		for (uint i = 0; i < 16; i++)
			row[1 + i] = amigaColor(READ_BE_UINT16(chunk.data() + 48032 + 32 * y + 2 * i));
		for (uint i = 1; i < 16; i++)
			row[16 + i] = global[i];
	}

	// A register shows one colour on its row: each row looks each register up
	// once, at its first pixel, so colours still enter in pixel order.
	pixels.resize(kMapSize, 0);
	for (uint y = 0; y < 200; y++) {
		const Rgb *row = &rows[y * 32];
		int rowIndex[64];
		for (int &index : rowIndex)
			index = -1;
		for (uint x = 0; x < 320; x++) {
			const byte c = registers[y * 320 + x];
			if (rowIndex[c] < 0)
				rowIndex[c] = lookup.indexOf(c < 32 ? row[c] : row[c - 32].half(), c);
			pixels[y * 320 + x] = (byte)rowIndex[c];
		}
	}

	// For each row, the remap gives the palette index of all 64 registers, including ones not
	// drawn on that row, which may still add colours while there is room.
	rowRemap.resize(200 * 64, 0);
	for (uint y = 0; y < 200; y++) {
		const Rgb *row = &rows[y * 32];
		for (uint i = 0; i < 32; i++) {
			rowRemap[y * 64 + i] = lookup.indexOf(row[i], (byte)i);
			rowRemap[y * 64 + 32 + i] = lookup.indexOf(row[i].half(), (byte)(32 + i));
		}
	}
	return true;
}

// ---- MXOO objects and planar images -----------------------------------------

AmigaMxooInfo::AmigaMxooInfo() {
	// 0xFFFFFFFF marks an unset slot, which inspectAmigaAnimSlot rejects.
	for (uint32 &offset : animSlotOffsets)
		offset = 0xFFFFFFFF;
}

bool parseAmigaMxoo(const byte *data, uint32 size, AmigaMxooInfo &info) {
	info = AmigaMxooInfo();
	if (!data || size < 24 || memcmp(data, "MXOO", 4))
		return false;
	// The script and string block offsets count from the file start.
	info.scriptOffset = READ_BE_UINT32(data + 4);
	info.stringBlockOffset = READ_BE_UINT32(data + 8);
	if (info.scriptOffset > size || info.stringBlockOffset > size)
		return false;
	if (info.scriptOffset <= 12)
		return false;
	// The data length counts from byte 12 to the script, so a value over 101 puts the script at
	// 114 or later.
	info.dataLength = info.scriptOffset - 12;
	if (info.dataLength <= 101)
		return false;
	if (READ_BE_UINT16(data + 24) != 0x0101)
		return false;
	// The header reaches offset 114, which the script offset already guarantees.
	for (uint i = 0; i < 21; i++)
		info.animSlotOffsets[i] = READ_BE_UINT32(data + 26 + 4 * i);
	info.portraitAtlasOffset = READ_BE_UINT32(data + 110);
	return true;
}

bool extractAmigaScript(const byte *data, uint32 size, Common::Array<byte> &out) {
	out.clear();
	AmigaMxooInfo info;
	return parseAmigaMxoo(data, size, info) && extractSection(data, size, info.scriptOffset, out);
}

bool extractAmigaStringBlock(const byte *data, uint32 size, Common::Array<byte> &out) {
	out.clear();
	AmigaMxooInfo info;
	return parseAmigaMxoo(data, size, info) && extractSection(data, size, info.stringBlockOffset, out);
}

bool inspectAmigaAnimSlot(const byte *data, uint32 size, uint32 slotOffset, AmigaAnimSlotInfo &info) {
	info = AmigaAnimSlotInfo();
	if (!data || slotOffset == 0 || slotOffset == 0xFFFFFFFF || (uint64)slotOffset + 28 > size)
		return false;
	// Slot offsets count from byte 12 of the record.
	const byte *header = data + 12 + slotOffset;
	info.headerWord0 = READ_BE_UINT16(header);
	info.headerWord1 = READ_BE_UINT16(header + 2);
	info.headerWord2 = READ_BE_UINT16(header + 4);
	info.headerWord3 = READ_BE_UINT16(header + 6);
	// A first header word above 1 inserts that value minus one, rounded down to even, in extra
	// bytes: 4 gives 2 and 5 gives 4.
	const uint32 skipped = info.headerWord0 <= 1 ? 0 : ((uint32)info.headerWord0 - 1) & ~1u;
	if ((uint64)12 + slotOffset + 14 + skipped > size)
		return false;
	info.frameCount = READ_BE_UINT16(header + 8 + skipped);
	info.width = READ_BE_UINT16(header + 10 + skipped);
	info.height = READ_BE_UINT16(header + 12 + skipped);
	info.dataOffset = 12 + slotOffset + 14 + skipped;
	info.headerLength = 14 + skipped;
	if (!info.frameCount || !info.width || !info.height || info.width > 320 || info.height > 200 ||
	    info.frameCount > 256)
		return false;
	// Each frame is six planes; a 32x20 slot with 3 frames needs 4*3*20*6 = 1440 bytes.
	const uint64 frames = (uint64)planeRow(info.width) * info.frameCount * info.height * 6;
	if (info.dataOffset + frames > size)
		return false;
	info.valid = true;
	return true;
}

bool decodeAmigaPlanarFrame(const byte *frames, uint16 width, uint16 height, uint16 frameIndex, uint16 frameCount,
                            Common::Array<byte> &out) {
	if (!frames || !width || !height || frameIndex >= frameCount)
		return false;
	// The frames lie back to back; the caller must have checked that frameCount frames fit.
	const uint32 frameSize = 6 * planeRow(width) * height;
	decodePlanes(frames + (uint32)frameIndex * frameSize, width, height, 6, out);
	return true;
}

bool convertAmigaAnimSlotToDosBlob(const byte *data, uint32 size, uint32 slotOffset, Common::Array<byte> &out) {
	out.clear();
	AmigaAnimSlotInfo info;
	if (!inspectAmigaAnimSlot(data, size, slotOffset, info))
		return false;
	const uint16 count = info.frameCount;
	const uint32 pixels = (uint32)info.width * info.height;
	// The blob holds six words and a count word (14 bytes), one command byte per frame, then
	// frames of five words plus pixels; two 16x8 frames take 14+2+2*138 = 292 bytes.
	out.resize(14 + count + count * (10 + pixels), 0);
	uint32 at = 0;
	putWord(out, at, info.headerWord0);
	// A zero second header word is written as 1.
	putWord(out, at, info.headerWord1 ? info.headerWord1 : 1);
	putWord(out, at, info.headerWord2);
	putWord(out, at, info.headerWord3);
	putWord(out, at, 0);
	putWord(out, at, count);
	// Command bytes 10, 11, ... select the frames in order.
	for (uint k = 0; k < count; k++)
		out[at++] = (byte)(10 + k);
	putWord(out, at, count);
	Common::Array<byte> frame;
	for (uint16 k = 0; k < count; k++) {
		if (!decodeAmigaPlanarFrame(data + info.dataOffset, info.width, info.height, k, count, frame))
			return false;
		putFrame(out, at, info.width, info.height, frame.data());
	}
	return true;
}

bool convertAmigaPortraitAtlasToDosBlob(const byte *data, uint32 size, uint32 atlasOffset, Common::Array<byte> &out) {
	out.clear();
	// The atlas is 240x80 in six planes: 30*80*6 = 14400 bytes after the 12-byte base.
	if (!data || atlasOffset == 0 || atlasOffset == 0xFFFFFFFF || (uint64)atlasOffset + 14412 > size)
		return false;
	Common::Array<byte> atlas;
	decodePlanes(data + 12 + atlasOffset, 240, 80, 6, atlas);
	// Value 0 is kept and every other value is moved into the fixed interface range.
	for (byte &value : atlas)
		if (value)
			value = remapAmigaCopperIndexToStableUi(value);
	// 12 header bytes, 3 commands, a count word and three frames of 10+6400 bytes come to 19247.
	out.resize(19247, 0);
	uint32 at = 0;
	const uint16 header[6] = {3, 1, 0, 0, 0, 3};
	for (uint16 word : header)
		putWord(out, at, word);
	for (byte command = 10; command <= 12; command++)
		out[at++] = command;
	putWord(out, at, 3);
	byte frame[80 * 80];
	// The three 80x80 frames are the atlas's left, middle and right thirds.
	for (uint k = 0; k < 3; k++) {
		for (uint y = 0; y < 80; y++)
			memcpy(frame + y * 80, atlas.data() + y * 240 + 80 * k, 80);
		putFrame(out, at, 80, 80, frame);
	}
	return true;
}

bool Qorv2AmigaArchive::decodePlanarSprite(const byte *data, uint32 size, uint16 &width, uint16 &height,
                                           Common::Array<byte> &out) {
	// Width and height read 0 when decoding fails early.
	width = height = 0;
	return simpleSprite(data, size, width, height, out);
}

bool convertAmigaSimpleSpriteToDosBlob(const byte *data, uint32 size, Common::Array<byte> &out) {
	Common::Array<byte> pixels;
	uint16 width = 0, height = 0;
	out.clear();
	if (!simpleSprite(data, size, width, height, pixels))
		return false;
	// 12 header bytes, the frame count word and a 10-byte frame header precede the pixels; unlike
	// the other blobs, this one has no command bytes.
	out.resize(24 + (uint32)width * height, 0);
	uint32 at = 0;
	// The first word copies the source's word at 26, which simpleSprite requires to be non-zero.
	const uint16 header[6] = {READ_BE_UINT16(data + 26), 1, 0, 0, 0, 0};
	for (uint16 word : header)
		putWord(out, at, word);
	putWord(out, at, 1);
	putFrame(out, at, width, height, pixels.data());
	return true;
}

// ---- fonts, samples and colours ----------------------------------------------

bool decodeAmigaMxffFont(const byte *data, uint32 size, Common::Array<AmigaMxffGlyph> &glyphs) {
	glyphs.clear();
	if (!data || size < 426 || memcmp(data, "MXFF", 4))
		return false;
	const uint16 glyphHeight = READ_BE_UINT16(data + 6);
	const uint16 stripHeight = READ_BE_UINT16(data + 8);
	const uint16 stripWidth = READ_BE_UINT16(data + 10);
	// The header holds version 1 at 4, the glyph height at 6, the strip height at 8, the strip
	// width in pixels at 10 and plane count 6 at 12.
	if (READ_BE_UINT16(data + 4) != 1 || !glyphHeight || !stripHeight || stripWidth < 8 ||
	    READ_BE_UINT16(data + 12) != 6)
		return false;
	// Row bytes are the strip width divided by 8, rounded down.
	const uint32 row = stripWidth / 8;
	if (266 + 6ull * stripHeight * row > size)
		return false;
	Common::Array<byte> strip;
	decodePlanes(data + 266, (uint16)(row * 8), stripHeight, 6, strip);
	const uint stripPixels = row * 8;
	const uint16 rows = glyphHeight < stripHeight ? glyphHeight : stripHeight;
	for (uint i = 0; i < 126; i++) {
		// Codes 32..157 have a position byte at 14+i and a width byte at 140+i.
		const byte position = data[14 + i];
		const byte width = data[140 + i];
		// Positions count in 16-pixel steps, and 0x4E marks no glyph; position 3 with width 7
		// takes columns 48..54.
		if (position == 0x4E || width == 0 || 16u * position + width > stripWidth)
			continue;
		AmigaMxffGlyph glyph;
		glyph.code = (byte)(32 + i);
		glyph.width = width;
		glyph.height = rows;
		glyph.pixels.resize((uint32)width * rows, 0);
		// The header's strip width may end inside a byte that the rows do not
		// store; those columns are blank.
		const uint left = 16u * position;
		const uint stored = left >= stripPixels ? 0 : MIN<uint>(width, stripPixels - left);
		for (uint y = 0; y < rows && stored; y++)
			memcpy(glyph.pixels.data() + y * width, strip.data() + y * stripPixels + left, stored);
		glyphs.push_back(glyph);
	}
	return !glyphs.empty();
}

bool extractAmigaMxosPcm(const byte *data, uint32 size, Common::Array<byte> &out, uint16 &rate) {
	out.clear();
	rate = 8000;
	if (!data || size < 32 || memcmp(data, "MXOS", 4))
		return false;
	// The sample bytes start at the header length stored at 16, and the period is read from 18.
	const uint16 header = READ_BE_UINT16(data + 16);
	if (header < 20 || header >= size)
		return false;
	const uint16 period = READ_BE_UINT16(data + 18);
	if ((uint32)header + 4 <= size && period >= 80 && period <= 1024) {
		// The rate is 3579545 divided by the period, e.g. 428 gives 8363; periods or rates outside
		// the limits keep 8000.
		const uint32 r = 3579545 / period;
		if (r >= 4000 && r <= 28867)
			rate = (uint16)r;
	}
	const uint32 n = size - header;
	// At least 16 sample bytes are required.
	if (n <= 15)
		return false;
	out.resize(n, 0);
	for (uint32 i = 0; i < n; i++)
		out[i] = (byte)(data[header + i] + 128);
	return true;
}

void amiga12ToVga6(uint16 color, byte &r, byte &g, byte &b) {
	// Scales 4-bit components to 0..63: 15 gives 63 and 8 gives 33.
	r = (byte)(((color >> 8) & 0xF) * 63 / 15);
	g = (byte)(((color >> 4) & 0xF) * 63 / 15);
	b = (byte)((color & 0xF) * 63 / 15);
}

byte remapAmigaCopperIndexToStableUi(byte index) {
	// Registers 1..15 and 17..31 both land on 241..255, 33..47 and 49..63 both on 225..239, and 32
	// on 224; values 0, 16, 48 and 64 up are unchanged.
	if (index >= 1 && index <= 15)
		return (byte)(index + 240);
	if (index >= 17 && index <= 31)
		return (byte)(index + 224);
	if (index >= 33 && index <= 47)
		return (byte)(index + 192);
	if (index >= 49 && index <= 63)
		return (byte)(index + 176);
	if (index == 32)
		return 224;
	return index;
}

} // namespace Qorv2
