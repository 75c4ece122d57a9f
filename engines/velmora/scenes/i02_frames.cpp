/*
 * Decides which of three layouts an animation frame payload has and draws it into an indexed
 * surface buffer. detectI02PayloadFormat tries the layouts in a fixed order through
 * i02PayloadHasFormat. drawI02FramePayload keeps the caller's preferred layout when the payload
 * fits it and otherwise falls back to detection. A block list is accepted only after each header
 * and run has been checked against both the payload length and the destination size;
 * drawResourceBlockList is called only after that check.
 */
#include "scenes/i02_frames.h"

#include "chunk_archive.h"
#include "chunk_image.h"
#include "indexed_buffer.h"

#include <cstring>

namespace Velmora {

namespace {

const uint32 kBlockHeaderBytes = 6;

// Little-endian 16-bit read with no bounds check, so callers must first make sure that bytes at
// and at + 1 exist.
uint32 read16(const Common::Array<byte> &p, uint32 at) {
	return p[at] | (p[at + 1] << 8);
}

uint32 read32(const Common::Array<byte> &p, uint32 at) {
	return read16(p, at) | (read16(p, at + 2) << 16);
}

} // namespace

bool isValidI02BlockListFrame(const Common::Array<byte> &payload, uint32 destBytes) {
	const uint32 size = payload.size();
	if (size < 2)
		return false;
	const uint32 count = read16(payload, 0);
	if (count == 0)
		return true;
	// A nonzero count needs at least one 6-byte block header after the 2-byte count, so 2 + 6 = 8
	// bytes.
	if (size < 8)
		return false;
	uint32 at = 2;
	for (uint32 block = 0; block < count; block++) {
		if (!rangeFits(at, kBlockHeaderBytes, size))
			return false;
		const uint32 position = read32(payload, at);
		const uint32 length = read16(payload, at + 4);
		at += kBlockHeaderBytes;
		if (!rangeFits(at, length, size))
			return false;
		// The high 16 bits are the row and the low 16 bits are x. For example, 0x00030010 gives
		// row 3 and x 16, so the offset is 3 × kIndexedBufferWidth + 16. The sum is computed in 64
		// bits so that a large row cannot wrap.
		const uint64 dest = (uint64)(position >> 16) * kIndexedBufferWidth + (position & 0xFFFF);
		if (!rangeFits(dest, length, destBytes))
			return false;
		at += length;
	}
	return true;
}

bool i02PayloadHasFormat(const Common::Array<byte> &payload, I02PayloadFormat format, uint32 destBytes) {
	switch (format) {
	case kI02FormatBlockList:
		return isValidI02BlockListFrame(payload, destBytes);
	case kI02FormatRaw640:
		return payload.size() == kI02Raw640Bytes;
	case kI02FormatRaw1024:
		return payload.size() == kI02Raw1024Bytes;
	default:
		return false;
	}
}

I02PayloadFormat detectI02PayloadFormat(const Common::Array<byte> &payload, uint32 destBytes) {
	for (I02PayloadFormat format : {kI02FormatBlockList, kI02FormatRaw640, kI02FormatRaw1024}) {
		if (i02PayloadHasFormat(payload, format, destBytes))
			return format;
	}
	return kI02FormatNone;
}

bool drawI02FramePayload(const Common::Array<byte> &payload, I02PayloadFormat preferred, IndexedSurfaceBuffer &dest) {
	I02PayloadFormat format = preferred;
	if (!i02PayloadHasFormat(payload, format, dest.byteSize))
		format = detectI02PayloadFormat(payload, dest.byteSize);
	// This check runs after the layout has been chosen, so an empty destination always yields
	// false.
	if (dest.empty())
		return false;
	switch (format) {
	case kI02FormatBlockList:
		drawResourceBlockList(payload, 0, dest.surface.rawSurface(), 0);
		return true;
	case kI02FormatRaw640: {
		if (dest.byteSize < kI02Raw1024Bytes)
			return false;
		// The raw layout is 640 bytes wide, so each row is copied separately to the start of a
		// full-width destination row.
		for (uint32 row = 0; row < 480; row++)
			memcpy(dest[row * kIndexedBufferWidth], payload.data() + row * 640, 640);
		return true;
	}
	case kI02FormatRaw1024:
		if (dest.byteSize < kI02Raw1024Bytes)
			return false;
		memcpy(dest.data(), payload.data(), kI02Raw1024Bytes);
		return true;
	default:
		return false;
	}
}

} // namespace Velmora
