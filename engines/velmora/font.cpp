/*
 * Loads and draws the first game's bitmap font. load() opens the resource file and, if it can, the
 * executable, and hands both to loadFromStreams. That first fills the 256-entry character map,
 * taken from one of the known executable addresses through readPeDataAtVa when
 * isPlausibleCharacterMap accepts it, and otherwise from the built-in table expanded from
 * kBuiltinRuns. It then reads the glyph pixels and the five-byte descriptors located by the
 * resource's chunk tables. getCharWidth and drawChar map a character through the map to a
 * descriptor, reject any value that is out of range, and do nothing until _loaded is set.
 */
#include "font.h"

#include "chunk_archive.h"
#include "debug_channels.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/textconsole.h"
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

const char *const kExecutableName = "GRUMLETS.EXE";
const uint32 kGlyphPixelsEntry = 44;
const uint32 kGlyphDescriptorsEntry = 45;
// Descriptor layout: a uint16 pixel offset, then one byte each for top, height and width.
const uint32 kDescriptorSize = 5;

/** Where the three known builds of the executable keep the character map. */
const uint32 kCharacterMapAddresses[] = {0x501540, 0x4FE60C, 0x503FF8};

/** Characters every real map must give a glyph, and how many distinct glyphs they need at least. */
const char kPlausibilityCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,!?";
const uint kMinDistinctGlyphs = 60;

/** A contiguous run of codes mapped to consecutive glyphs. */
struct MapRun {
	byte firstCode;
	byte lastCode;
	byte firstGlyph;
};

// Each run maps codes firstCode..lastCode to consecutive glyphs starting at firstGlyph; {0x30,
// 0x39, 0x3A} gives '0' glyph 0x3A and '9' glyph 0x43.
const MapRun kBuiltinRuns[] = {
	{0x20, 0x20, VelmoraFont::kSpaceGlyph},
	{0x21, 0x21, 0x53}, {0x23, 0x23, 0x59}, {0x25, 0x25, 0x5A}, {0x28, 0x29, 0x44},
	{0x2B, 0x2B, 0x47}, {0x2C, 0x2C, 0x4D}, {0x2D, 0x2D, 0x46}, {0x2E, 0x2E, 0x4F},
	{0x2F, 0x2F, 0x4B}, {0x30, 0x39, 0x3A}, {0x3A, 0x3A, 0x50}, {0x3B, 0x3B, 0x4E},
	{0x3C, 0x3C, 0x49}, {0x3D, 0x3D, 0x48}, {0x3E, 0x3E, 0x4A}, {0x3F, 0x3F, 0x55},
	{0x40, 0x40, 0x5B}, {0x41, 0x5A, 0x00}, {0x5B, 0x5B, 0x57}, {0x5C, 0x5C, 0x4C},
	{0x5D, 0x5D, 0x58}, {0x61, 0x6E, 0x1A}, {0x6F, 0x7A, 0x29}, {0x80, 0x80, 0x5E},
	{0x82, 0x82, 0x36}, {0x85, 0x85, 0x60}, {0x87, 0x87, 0x5F}, {0x8A, 0x8A, 0x61},
	{0x8D, 0x8D, 0x62}, {0x95, 0x95, 0x63}, {0x97, 0x97, 0x64}, {0xA0, 0xA0, 0x35},
	{0xA1, 0xA3, 0x37}, {0xA4, 0xA4, 0x28}, {0xA5, 0xA5, 0x56}, {0xA8, 0xA8, 0x54},
	{0xAD, 0xAD, 0x52}, {0xEC, 0xEC, 0x5D}, {0xFC, 0xFC, 0x5C}, {0xFD, 0xFD, 0x51},
};

struct BuiltinMap {
	byte map[256];

	BuiltinMap() {
		memset(map, VelmoraFont::kNoGlyph, sizeof(map));
		// Codes that no run covers stay kNoGlyph. The space run stores kSpaceGlyph as it is,
		// without adding an offset, so that the marker value survives.
		for (const MapRun &run : kBuiltinRuns)
			for (uint code = run.firstCode; code <= run.lastCode; code++)
				map[code] = (byte)(run.firstGlyph == VelmoraFont::kSpaceGlyph ? run.firstGlyph
				                                                               : run.firstGlyph + (code - run.firstCode));
	}
};

// Built during static initialisation, so builtinCharacterMap() works before any load.
const BuiltinMap kBuiltin;

/** Reads `n` bytes at `offset` of `stream`; false unless all of them arrive. */
bool readAt(Common::SeekableReadStream &stream, uint64 offset, byte *dst, uint32 n) {
	if (!stream.seek((int64)offset))
		return false;
	// A short read and a stream error both fail, so callers never act on partial data.
	return stream.read(dst, n) == n && !stream.err();
}

bool readUint16At(Common::SeekableReadStream &stream, uint64 offset, uint16 &value) {
	byte b[2];
	if (!readAt(stream, offset, b, 2))
		return false;
	value = READ_LE_UINT16(b);
	return true;
}

bool readUint32At(Common::SeekableReadStream &stream, uint64 offset, uint32 &value) {
	byte b[4];
	if (!readAt(stream, offset, b, 4))
		return false;
	value = READ_LE_UINT32(b);
	return true;
}

} // namespace

VelmoraFont::VelmoraFont() {}

VelmoraFont::~VelmoraFont() {}

const byte *VelmoraFont::builtinCharacterMap() {
	return kBuiltin.map;
}

bool VelmoraFont::isPlausibleCharacterMap(const Common::Array<byte> &map) {
	if (map.size() != 256 || map[0x20] != kSpaceGlyph)
		return false;
	bool used[256] = {};
	uint distinct = 0;
	for (const char *c = kPlausibilityCharacters; *c; c++) {
		const byte glyph = map[(byte)*c];
		// Every test character must map to a real glyph. A map that gives these 66 characters
		// fewer than 60 different glyphs is rejected as not this font's map.
		if (glyph == kSpaceGlyph || glyph == kNoGlyph)
			return false;
		if (!used[glyph]) {
			used[glyph] = true;
			distinct++;
		}
	}
	return distinct >= kMinDistinctGlyphs;
}

bool VelmoraFont::load() {
	if (_loaded)
		return true;

	const char *const name = Resource000ChunkTables::kFileName;
	Common::File resource000;
	if (!resource000.open(Common::Path(name))) {
		warning("Failed to open %s for Velmora font", name);
		return false;
	}
	Common::File exe;
	// A missing executable is not an error; loadFromStreams then falls back to the built-in map.
	const bool haveExe = exe.open(Common::Path(kExecutableName));
	return loadFromStreams(resource000, haveExe ? &exe : nullptr, name, kExecutableName);
}

bool VelmoraFont::loadFromStreams(Common::SeekableReadStream &resource000, Common::SeekableReadStream *exe,
                                  const char *resourceName, const Common::String &exeName) {
	if (_loaded)
		return true;

	// The map is filled before the glyph checks. A later failure therefore leaves _characterMap
	// set while _loaded stays false, and the queries still answer 0.
	loadCharacterMap(exe, exeName);

	const int64 fileSize = resource000.size();
	if (fileSize < (int64)Resource000ChunkTables::kHeaderSize) {
		warning("%s is too small for Velmora font tables", resourceName);
		return false;
	}
	Resource000ChunkTables tables;
	if (!tables.load(resource000)) {
		warning("Failed to read %s startup tables for Velmora font", resourceName);
		return false;
	}

	const uint64 size = (uint64)fileSize;
	const uint64 p = tables.offsets[kGlyphPixelsEntry];
	const uint64 n = tables.sizes[kGlyphPixelsEntry];
	const uint64 d = tables.sizes[kGlyphDescriptorsEntry];
	// Each step subtracts only what the previous one proved to fit, so no
	// offset taken from the file can wrap the test.
	if (d % kDescriptorSize != 0 || !rangeFits(p, n, size) || d > size - p - n) {
		warning("%s has invalid Velmora font table bounds", resourceName);
		return false;
	}

	Common::Array<byte> pixels;
	pixels.resize((uint32)n);
	if (!readAt(resource000, p, pixels.data(), (uint32)n)) {
		warning("Failed to read Velmora font glyph pixels");
		return false;
	}
	// The descriptors follow the pixels directly; the table's offset for
	// them is not used.
	Common::Array<byte> descriptors;
	descriptors.resize((uint32)d);
	// Reads from where the pixel read stopped, at p + n, without a seek. The two reads must stay
	// in this order.
	if (resource000.read(descriptors.data(), (uint32)d) != (uint32)d || resource000.err()) {
		warning("Failed to read Velmora font glyph descriptors");
		return false;
	}

	Common::Array<GlyphDescriptor> glyphs;
	glyphs.resize((uint32)(d / kDescriptorSize));
	int32 maxWidth = 0;
	for (uint32 i = 0; i < glyphs.size(); i++) {
		const byte *rec = descriptors.data() + i * kDescriptorSize;
		GlyphDescriptor &g = glyphs[i];
		g.pixelOffset = READ_LE_UINT16(rec);
		g.top = rec[2];
		g.height = rec[3];
		g.width = rec[4];
		// A glyph's advance is its width minus 2. Widths below 2 give no advance and do not count
		// toward the maximum.
		if (g.width >= 2)
			maxWidth = std::max<int32>(maxWidth, g.width - 2);
	}

	_glyphPixels = std::move(pixels);
	_glyphs = std::move(glyphs);
	// The space advance is the floor, so getMaxCharWidth is at least 8 after loading.
	_maxCharWidth = std::max<int32>(maxWidth, kSpaceAdvance);
	_loaded = true;
	return true;
}

bool VelmoraFont::loadCharacterMap(const Common::Path &exePath) {
	Common::File exe;
	const bool haveExe = exe.open(exePath);
	// Always true, because the stream overload falls back to the built-in map on every failure.
	loadCharacterMap(haveExe ? &exe : nullptr, exePath.toString());
	return true;
}

void VelmoraFont::loadCharacterMap(Common::SeekableReadStream *exe, const Common::String &exeName) {
	_characterMap.clear();
	// The map has to be 256 bytes before any read, because readPeDataAtVa copies out.size() bytes.
	_characterMap.resize(256, 0);
	if (exe) {
		for (uint32 address : kCharacterMapAddresses) {
			// The first address whose bytes pass the plausibility test wins. Each attempt rewrites
			// the whole map, and the built-in copy overwrites it when none passes.
			if (readPeDataAtVa(*exe, address, _characterMap) && isPlausibleCharacterMap(_characterMap))
				return;
		}
	}
	debugC(1, kDebugResources, "Using built-in Velmora font character map for %s", exeName.c_str());
	for (uint i = 0; i < 256; i++)
		_characterMap[i] = kBuiltin.map[i];
}

bool VelmoraFont::readPeDataAtVa(const Common::Path &exePath, uint32 virtualAddress, Common::Array<byte> &out) const {
	Common::File file;
	if (!file.open(exePath))
		return false;
	return readPeDataAtVa(file, virtualAddress, out);
}

bool VelmoraFont::readPeDataAtVa(Common::SeekableReadStream &exe, uint32 virtualAddress, Common::Array<byte> &out) {
	const int64 fileSize = exe.size();
	if (fileSize < 64)
		return false;
	const uint64 size = (uint64)fileSize;

	uint32 e;
	// Offset 0x3C holds e, the offset of the PE header. The 24 bytes from e cover the signature
	// and the file header and must lie inside the file.
	if (!readUint32At(exe, 0x3C, e) || !rangeFits(e, 24, size))
		return false;
	byte signature[4];
	if (!readAt(exe, e, signature, 4) || memcmp(signature, "PE\0\0", 4) != 0)
		return false;

	uint16 sections, optSize;
	if (!readUint16At(exe, (uint64)e + 6, sections) || !readUint16At(exe, (uint64)e + 20, optSize))
		return false;
	// The optional header must be at least 32 bytes so that ImageBase, the 4 bytes at
	// optional-header offset 28, lies inside it.
	if (!rangeFits((uint64)e + 24, optSize, size) || optSize < 32)
		return false;

	uint16 magic;
	uint32 imageBase;
	// 0x10B is the PE32 optional-header magic, so 64-bit images are refused.
	if (!readUint16At(exe, (uint64)e + 24, magic) || magic != 0x10B)
		return false;
	if (!readUint32At(exe, (uint64)e + 52, imageBase) || virtualAddress < imageBase)
		return false;
	// rva is the address relative to ImageBase; address 0x402010 with image base 0x400000 gives
	// 0x2010.
	const uint64 rva = virtualAddress - imageBase;
	const uint64 length = out.size();

	// The section headers, 40 bytes each, follow the optional header directly.
	const uint64 table = (uint64)e + 24 + optSize;
	if (!rangeFits(table, 40ULL * sections, size))
		return false;

	for (uint i = 0; i < sections; i++) {
		byte header[40];
		if (!readAt(exe, table + 40ULL * i, header, sizeof(header)))
			return false;
		const uint64 virtualSize = READ_LE_UINT32(header + 8);
		const uint64 sectionAddress = READ_LE_UINT32(header + 12);
		const uint64 rawSize = READ_LE_UINT32(header + 16);
		const uint64 rawPointer = READ_LE_UINT32(header + 20);
		// A section claims the range when it starts at or before rva and the whole range ends
		// within the larger of its virtual and raw sizes.
		if (sectionAddress > rva || rva + length > sectionAddress + std::max(virtualSize, rawSize))
			continue;
		// The first section that claims the range decides, even when its raw
		// data is missing from the file.
		const uint64 f = rawPointer + (rva - sectionAddress);
		// f is the file offset: the section's raw pointer plus the distance into the section. A
		// range that runs past the file's end fails here, and no later section is tried.
		if (!rangeFits(f, length, size))
			return false;
		return length == 0 || readAt(exe, f, out.data(), (uint32)length);
	}
	return false;
}

int VelmoraFont::getCharWidth(uint32 chr) const {
	if (!_loaded || _characterMap.size() != 256)
		return 0;
	// Only the low byte of the character indexes the map.
	const byte g = _characterMap[chr & 0xFF];
	if (g == kSpaceGlyph)
		return kSpaceAdvance;
	if (g == kNoGlyph || g >= _glyphs.size())
		return 0;
	const uint8 width = _glyphs[g].width;
	return width < 2 ? 0 : width - 2;
}

void VelmoraFont::drawChar(Graphics::Surface *dst, uint32 chr, int x, int y, uint32 color) const {
	if (!dst || dst->format.bytesPerPixel != 1 || !dst->pixels || !_loaded || _characterMap.size() != 256)
		return;
	const byte g = _characterMap[chr & 0xFF];
	if (g == kSpaceGlyph || g == kNoGlyph || g >= _glyphs.size())
		return;
	const GlyphDescriptor &glyph = _glyphs[g];
	const uint32 area = (uint32)glyph.width * glyph.height;
	// The glyph's width × height block, stored row by row with a stride of width, must lie wholly
	// inside the pixel data.
	if (glyph.height == 0 || !rangeFits(glyph.pixelOffset, area, _glyphPixels.size()))
		return;

	const byte *src = _glyphPixels.data() + glyph.pixelOffset;
	for (int r = 0; r < glyph.height; r++) {
		const int py = y + glyph.top + r;
		// Rows and columns outside the surface are skipped one at a time, so a glyph that is
		// partly off-surface still draws its visible part.
		if (py < 0 || py >= dst->h)
			continue;
		byte *row = (byte *)dst->pixels + (int64)py * dst->pitch;
		for (int c = 0; c < glyph.width; c++) {
			const int px = x + c;
			if (px < 0 || px >= dst->w)
				continue;
			const byte v = src[r * glyph.width + c];
			// Pixel value 0, and any value above 3, leaves the surface unchanged.
			if (v == 1)
				row[px] = (byte)color;
			else if (v == 2 || v == 3)
				row[px] = shadowColor;
		}
	}
}

} // namespace Velmora
