/*
 * Validates and draws run-length animations. Either load() fills the byte buffer, from an archive
 * chunk or from a given array, and then check() walks each frame's table entry and every run,
 * setting the frame count only when the whole buffer parses exactly. draw() relies on those checks
 * and copies one frame's runs into a 16-bit surface, clipping each run to the surface rows and
 * columns.
 */
#include "dashwick/graphics/animation.h"

#include "common/endian.h"
#include "graphics/managed_surface.h"

#include "chunk_archive.h"

#include <algorithm>

namespace Velmora {

namespace {

// Each frame's table entry holds a 4-byte run offset at byte 0 and a 2-byte run count at byte 12;
// the bytes between are not read here.
const uint32 kEntrySize = 14;
// A run header holds x and y as 16-bit words, then a one-byte pixel count.
const uint32 kRunHeader = 5;
const uint kMaxFrames = 65535;

} // namespace

bool DashwickAnimation::load(ChunkArchive &archive, uint chunk, uint frameCount) {
	_frameCount = 0;
	if (!archive.readVariableChunk(chunk, _data))
		return false;
	return check(frameCount);
}

bool DashwickAnimation::load(const Common::Array<byte> &buffer, uint frameCount) {
	_frameCount = 0;
	// Skips the copy when the caller passes this animation's own buffer back in.
	if (&buffer != &_data)
		_data = buffer;
	return check(frameCount);
}

bool DashwickAnimation::check(uint frameCount) {
	_frameCount = 0;
	const uint32 size = _data.size();
	// Rejects a buffer too small for the frame table; for example, 3 frames need at least 42
	// bytes.
	if (frameCount < 1 || frameCount > kMaxFrames || size / kEntrySize < frameCount)
		return false;
	const byte *data = _data.data();
	const uint32 table = frameCount * kEntrySize;
	uint32 at = table;
	for (uint32 frame = 0; frame < frameCount; ++frame) {
		const byte *entry = data + frame * kEntrySize;
		// Each frame's offset must equal the bytes of runs before it, so frames lie back to back
		// in table order.
		if (READ_LE_UINT32(entry) != at - table)
			return false;
		const uint32 runs = READ_LE_UINT16(entry + 12);
		for (uint32 run = 0; run < runs; ++run) {
			if (size - at < kRunHeader)
				return false;
			const uint32 x = READ_LE_UINT16(data + at);
			const uint32 y = READ_LE_UINT16(data + at + 2);
			const uint32 length = data[at + 4];
			if (length == 0 || x + length > 32767 || y > 32766)
				return false;
			at += kRunHeader;
			if ((size - at) / 2 < length)
				return false;
			at += 2 * length;
		}
	}
	// Trailing bytes after the last run also fail the load.
	if (at != size)
		return false;
	_frameCount = frameCount;
	return true;
}

void DashwickAnimation::draw(Graphics::ManagedSurface &surface, uint frame, int scrollX, int offsetY) const {
	if (frame >= _frameCount || surface.format.bytesPerPixel != 2)
		return;
	const byte *data = _data.data();
	const byte *entry = data + frame * kEntrySize;
	const uint32 runs = READ_LE_UINT16(entry + 12);
	// The load checked every run, so the walk below stays inside the data.
	uint32 at = _frameCount * kEntrySize + READ_LE_UINT32(entry);
	for (uint32 run = 0; run < runs; ++run) {
		const int x = READ_LE_UINT16(data + at);
		const int y = READ_LE_UINT16(data + at + 2);
		const int length = data[at + 4];
		const byte *pixels = data + at + kRunHeader;
		at += kRunHeader + 2 * (uint32)length;
		const int64 row = (int64)y + offsetY;
		if (row < 0 || row >= surface.h)
			continue;
		// A run starting left of the surface skips its first -column pixels, and last trims what
		// passes the right edge: with column -3, length 10 and width 5, pixels 3 to 7 land at
		// columns 0 to 4.
		const int64 column = (int64)x - scrollX;
		const int64 first = column < 0 ? -column : 0;
		const int64 last = std::min<int64>(length, (int64)surface.w - column);
		uint16 *dest = (uint16 *)surface.getBasePtr(0, (int)row);
		for (int64 i = first; i < last; ++i)
			dest[column + i] = READ_LE_UINT16(pixels + 2 * i);
	}
}

} // namespace Velmora
