/*
 * Decodes one frame of a delta clip straight into a caller's pixel buffer. ClipReader guards every
 * read with has(), which compares byte counts against the clip size in 64-bit arithmetic so that
 * no position taken from the data can wrap. Destination::runTarget cuts or drops each run before
 * it is written. The drawing function walks the frame from its first row to its last, decoding
 * each run as literal pixels or a fill. The shorter overload only supplies the scene buffer's
 * geometry.
 */
#include "delta_clip.h"

#include "common/util.h"

#include <string.h>

namespace Velmora {

namespace {

/** A read cursor over one clip; every read is checked against the clip's end. */
class ClipReader {
public:
	ClipReader(const byte *clip, uint32 size) : _clip(clip), _size(size) {}

	// position is tested first so that _size - position cannot wrap; with _size 10, has(8, 2) is
	// true and has(8, 3) is false.
	bool has(uint64 position, uint64 bytes) const { return position <= _size && bytes <= _size - position; }
	uint8 byteAt(uint32 position) const { return _clip[position]; }
	uint16 uint16At(uint32 position) const { return (uint16)(_clip[position] | (_clip[position + 1] << 8)); }
	uint32 uint32At(uint32 position) const {
		return (uint32)_clip[position] | ((uint32)_clip[position + 1] << 8) | ((uint32)_clip[position + 2] << 16) |
		       ((uint32)_clip[position + 3] << 24);
	}
	const byte *at(uint32 position) const { return _clip + position; }

private:
	const byte *_clip;
	uint32 _size;
};

struct Destination {
	byte *pixels;
	uint32 width;
	uint32 pitch;
	uint32 bytes;

	/** Where a run of `length` pixels at (x, row) goes, cut to the row; null when it must be skipped. */
	byte *runTarget(uint32 row, uint32 x, uint32 &length) const {
		// The offset is computed in 64 bits so that a large row times pitch cannot wrap. Cutting
		// the length to width - x keeps a run from spilling into the next row.
		const uint64 offset = (uint64)row * pitch + x;
		if (offset >= bytes || x >= width)
			return nullptr;
		length = MIN<uint32>(length, width - x);
		if (offset + length > bytes)
			return nullptr;
		return pixels + offset;
	}
};

} // namespace

bool drawResourceDeltaClipFrame(const Common::Array<byte> &data, uint32 clipOffset, uint32 clipSize,
                                uint32 frameCount, uint8 frame, byte *dest, uint32 width, uint32 height,
                                uint32 pitch, uint32 destBytes) {
	if (!dest || frame >= frameCount || clipOffset > data.size() || clipSize > data.size() - clipOffset)
		return false;
	const ClipReader clip(data.data() + clipOffset, clipSize);
	const uint64 tableSize = (uint64)frameCount * 4;
	if (!clip.has(0, tableSize))
		return false;
	// Frame offsets count from the end of the table.
	const uint64 record = tableSize + clip.uint32At((uint32)frame * 4);
	if (!clip.has(record, 4))
		return false;
	// The narrowing is exact, because has() has just proved that record is at most clipSize.
	uint32 position = (uint32)record;
	const uint16 firstRow = clip.uint16At(position);
	const uint16 lastRow = clip.uint16At(position + 2);
	position += 4;
	if (firstRow > lastRow)
		return false;
	if (firstRow >= height)
		return true;

	const Destination target = {dest, width, pitch, destBytes};
	for (uint32 row = firstRow;; ++row) {
		if (!clip.has(position, 1))
			return false;
		const uint8 runCount = clip.byteAt(position++);
		// A run count of 0 leaves the row untouched.
		for (uint8 run = 0; run < runCount; ++run) {
			if (!clip.has(position, 3))
				return false;
			const uint16 x = clip.uint16At(position);
			const uint8 literal = clip.byteAt(position + 2);
			position += 3;
			if (literal) {
				if (!clip.has(position, literal))
					return false;
				uint32 length = literal;
				if (byte *out = target.runTarget(row, x, length))
					memcpy(out, clip.at(position), length);
				// The source advances by the encoded length, not by the cut length, so the next
				// run is read from the right place even when this one was shortened or skipped.
				position += literal;
			} else {
				if (!clip.has(position, 2))
					return false;
				uint32 length = clip.byteAt(position + 1);
				if (byte *out = target.runTarget(row, x, length))
					memset(out, clip.byteAt(position), length);
				position += 2;
			}
		}
		// When the destination is shorter than the frame, decoding stops at the destination's last
		// row and the rest of the record is never read.
		if (row == lastRow || row + 1 >= height)
			return true;
	}
}

bool drawResourceDeltaClipFrame(const Common::Array<byte> &data, uint32 clipOffset, uint32 clipSize,
                                uint32 frameCount, uint8 frame, byte *dest, uint32 destBytes) {
	return drawResourceDeltaClipFrame(data, clipOffset, clipSize, frameCount, frame, dest, kDeltaClipWidth,
	                                  kDeltaClipHeight, kDeltaClipWidth, destBytes);
}

} // namespace Velmora
