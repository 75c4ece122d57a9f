/*
 * Reads the game's resource formats into buffers and surfaces: chunks of the global resource file
 * through a two-table index, whole files under a size cap, raw RGB565 pictures, run-length region
 * masks with their region table, background patches and foreground run layers. Each reader checks
 * counts and lengths against the bytes it has before using them and returns false at the first
 * mismatch. The patch and foreground readers keep what they did before the fault.
 * findDashwickLight() looks up a point's light zone in a decoded mask and its table.
 */
#include "dashwick/resources/loaders.h"

#include "common/endian.h"
#include "common/file.h"
#include "graphics/managed_surface.h"

#include "chunk_archive.h"

#include <algorithm>
#include <cstring>

namespace Velmora {

namespace {

// Caps of 16 MiB per global chunk, 32 MiB per whole file and 16 Mi pixels per mask.
const uint32 kDashwickMaxGlobalChunk = 16777216;
const uint32 kDashwickMaxFile = 33554432;
const uint32 kDashwickMaxMaskPixels = 16777216;

bool readWordAt(Common::SeekableReadStream &file, int64 at, uint32 &word) {
	byte b[4];
	if (!file.seek(at) || file.read(b, 4) != 4 || file.err())
		return false;
	word = READ_LE_UINT32(b);
	return true;
}

} // namespace

bool readDashwickGlobalChunk(Common::SeekableReadStream &file, uint index, Common::Array<byte> &out) {
	const int64 fileSize = file.size();
	if (index >= kDashwickGlobalChunks || fileSize < 4010)
		return false;
	uint32 deciding = 0, base = 10;
	if (!readWordAt(file, 10, deciding))
		return false;
	// The word at 10 is the first offset entry. A value of 4010 marks the layout whose two
	// 500-word tables run from byte 10 to byte 4010; otherwise the tables must start at 20 and end
	// at 4020, where the first offset entry must be 4020.
	if (deciding != 4010) {
		if (!readWordAt(file, 20, deciding) || deciding != 4020)
			return false;
		base = 20;
	}
	uint32 offset = 0, size = 0;
	// Entry offsets lie in the first table and sizes 2000 bytes later in the second; in the first
	// layout, index 3 reads its offset at 22 and its size at 2022.
	if (!readWordAt(file, base + 4 * (int64)index, offset) || !readWordAt(file, base + 2000 + 4 * (int64)index, size))
		return false;
	// The chunk must start no earlier than the end of the tables, held in deciding, and fit inside
	// the file. The subtraction is reached only after offset <= fileSize holds.
	if (size < 1 || size > kDashwickMaxGlobalChunk || offset < deciding || offset > fileSize ||
	    fileSize - offset < size)
		return false;
	out.resize(size);
	return file.seek(offset) && file.read(out.data(), size) == size && !file.err();
}

bool readDashwickGlobalChunk(uint index, Common::Array<byte> &out) {
	Common::File file;
	return file.open(Common::Path("RESOURCE.000")) && readDashwickGlobalChunk(file, index, out);
}

bool readDashwickFile(const Common::Path &path, Common::Array<byte> &out) {
	Common::File file;
	if (!file.open(path))
		return false;
	const int64 size = file.size();
	// An empty file counts as a failure.
	if (size <= 0 || size > kDashwickMaxFile)
		return false;
	out.resize((uint32)size);
	return file.read(out.data(), (uint32)size) == (uint32)size && !file.err();
}

bool loadDashwickSurface(const Common::Array<byte> &pixels, int width, int height, Graphics::ManagedSurface &out) {
	// The buffer must hold exactly two bytes per pixel; 640 x 480 needs 614400 bytes. The 64-bit
	// product cannot overflow for these bounds.
	if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
	    (uint64)width * (uint64)height * 2 != (uint64)pixels.size())
		return false;
	out.create((uint16)width, (uint16)height, Graphics::PixelFormat::createFormatRGB565());
	const uint32 rowBytes = (uint32)width * 2;
	for (int y = 0; y < height; ++y) {
		uint16 *row = (uint16 *)out.getBasePtr(0, y);
		const byte *src = pixels.data() + (uint64)y * rowBytes;
		for (int x = 0; x < width; ++x)
			row[x] = READ_LE_UINT16(src + 2 * x);
	}
	return true;
}

bool loadDashwickSurface(ChunkArchive &archive, uint chunk, int width, int height, Graphics::ManagedSurface &out) {
	Common::Array<byte> pixels;
	return archive.readVariableChunk(chunk, pixels) && loadDashwickSurface(pixels, width, height, out);
}

bool loadDashwickSurface(uint globalChunk, int width, int height, Graphics::ManagedSurface &out) {
	Common::Array<byte> pixels;
	return readDashwickGlobalChunk(globalChunk, pixels) && loadDashwickSurface(pixels, width, height, out);
}

bool loadDashwickSurface(const Common::Path &file, int width, int height, Graphics::ManagedSurface &out) {
	Common::Array<byte> pixels;
	return readDashwickFile(file, pixels) && loadDashwickSurface(pixels, width, height, out);
}

bool decodeDashwickMask(const Common::Array<byte> &runs, int width, int height, Common::Array<byte> &mask) {
	if (width <= 0 || height <= 0 || (uint64)width * (uint64)height > kDashwickMaxMaskPixels)
		return false;
	// The runs are 3-byte records: a value byte, then a 16-bit little-endian count.
	if (runs.empty() || runs.size() % 3 != 0)
		return false;
	const uint32 total = (uint32)width * (uint32)height;
	mask.resize(total);
	uint32 at = 0;
	for (uint32 i = 0; i < runs.size(); i += 3) {
		const uint32 count = READ_LE_UINT16(runs.data() + i + 1);
		// A run that would overshoot the map fails; comparing with total - at avoids overflow.
		if (count == 0 || count > total - at)
			return false;
		memset(mask.data() + at, runs[i], count);
		at += count;
	}
	// The runs must fill the map exactly; a 4 x 2 map needs counts summing to 8.
	return at == total;
}

bool loadDashwickMask(ChunkArchive &archive, int width, int height, Common::Array<byte> &mask,
                      Common::Array<byte> &table, uint chunk) {
	if (width <= 0 || height <= 0 || (uint64)width * (uint64)height > kDashwickMaxMaskPixels)
		return false;
	Common::Array<byte> runs;
	if (!archive.readVariableChunk(chunk, runs) || runs.size() % 3 != 0)
		return false;
	// The region table follows in the next chunk and must be exactly 1536 bytes.
	if (!archive.readVariableChunk(chunk + 1, table) || table.size() != kDashwickMaskTableSize)
		return false;
	return decodeDashwickMask(runs, width, height, mask);
}

uint findDashwickLight(Common::Point p, int width, const Common::Array<byte> &mask, const Common::Array<byte> &table) {
	if (width <= 0 || mask.size() % (uint32)width != 0 || table.size() != kDashwickMaskTableSize)
		return 0;
	// The height comes from the map's size, which the check above requires to be a whole number of
	// rows.
	const int height = (int)(mask.size() / (uint32)width);
	if (p.x < 0 || p.x >= width || p.y < 0 || p.y >= height)
		return 0;
	// A pixel's zone is table byte 768 plus its region value, so only table bytes 768 to 1023 are
	// read here; zero means no zone.
	auto zone = [&](int x, int y) -> uint { return table[768 + mask[(uint32)y * (uint32)width + (uint32)x]]; };
	if (uint z = zone(p.x, p.y))
		return z;
	// When the point has no zone, the column below it is searched first, then the column above,
	// then the row to the right and the row to the left. The nearest nonzero zone in that order
	// wins.
	for (int y = p.y + 1; y < height; ++y) {
		if (uint z = zone(p.x, y))
			return z;
	}
	for (int y = p.y - 1; y >= 0; --y) {
		if (uint z = zone(p.x, y))
			return z;
	}
	for (int x = p.x + 1; x < width; ++x) {
		if (uint z = zone(x, p.y))
			return z;
	}
	for (int x = p.x - 1; x >= 0; --x) {
		if (uint z = zone(x, p.y))
			return z;
	}
	return 0;
}

bool applyDashwickPatch(const Common::Array<byte> &patch, Graphics::ManagedSurface &surface, int offsetY, int offsetX) {
	if (patch.size() < 2 || surface.format.bytesPerPixel != 2)
		return false;
	const uint32 size = patch.size();
	const uint32 count = READ_LE_UINT16(patch.data());
	// A patch is a 16-bit run count, then runs of x, y and a 16-bit length, each followed by its
	// pixels.
	uint32 at = 2;
	for (uint32 run = 0; run < count; ++run) {
		if (size - at < 6)
			return false;
		const int x = READ_LE_UINT16(patch.data() + at);
		const int y = READ_LE_UINT16(patch.data() + at + 2);
		const uint32 length = READ_LE_UINT16(patch.data() + at + 4);
		at += 6;
		// x + length must stay below 32767, and the run's pixels must fit in what is left of the
		// patch.
		if (length == 0 || x + (int)length > 32767 || (size - at) / 2 < length)
			return false;
		const int row = y + offsetY;
		// Rows and columns off the surface are skipped, while the read position still moves past
		// their pixels.
		if (row >= 0 && row < surface.h) {
			uint16 *dest = (uint16 *)surface.getBasePtr(0, row);
			for (uint32 i = 0; i < length; ++i) {
				const int column = x + offsetX + (int)i;
				if (column >= 0 && column < surface.w)
					dest[column] = READ_LE_UINT16(patch.data() + at + 2 * i);
			}
		}
		at += 2 * length;
	}
	// Bytes after the last run make the call fail, although every run has already been painted.
	return at == size;
}

bool readDashwickForeground(const Common::Array<byte> &data, int width, int height, bool withPixels,
                            Common::Array<Common::Rect> &runs) {
	const uint32 size = data.size();
	if (size < 2)
		return false;
	// Rectangles hold int16 coordinates.
	const uint32 right = (uint32)std::clamp(width, 0, 32767), bottom = (uint32)std::clamp(height, 0, 32767);
	const uint32 count = READ_LE_UINT16(data.data());
	uint32 at = 2;
	for (uint32 i = 0; i < count; ++i) {
		if (size - at < 6)
			return false;
		const uint32 x = READ_LE_UINT16(data.data() + at);
		const uint32 y = READ_LE_UINT16(data.data() + at + 2);
		const uint32 length = READ_LE_UINT16(data.data() + at + 4);
		// Each run must lie inside the clamped room; a 640-wide room allows x 600 with length 40
		// but not 41.
		if (length == 0 || x + length > right || y >= bottom)
			return false;
		// The rectangle spans x to x + length over row y, with right and bottom exclusive.
		runs.push_back(Common::Rect((int16)x, (int16)y, (int16)(x + length), (int16)(y + 1)));
		at += 6;
		// Without pixels a run is only its 6-byte header; with them, the pixels are stepped over,
		// not kept.
		if (withPixels) {
			if ((size - at) / 2 < length)
				return false;
			at += 2 * length;
		}
	}
	// The layer must end exactly after its last run.
	return at == size;
}

} // namespace Velmora
