/*
 * Decodes picture data read from a seekable stream into byte arrays and 8-bit surfaces.
 * readRleRows and decodeMegaPic read each row's u16 byte count and pass the row bytes to
 * decodeRleRow or decodeMegaPicRow, which work only on memory. readMapPicture chains two RLE
 * pictures around a palette record and writes its outputs only after all three parts are read. No
 * function keeps state, and apart from readMapPicture each reads from the stream's current
 * position.
 */
#include "resources/picture.h"

#include "common/textconsole.h"

#include <cstring>

namespace Qorv2 {

namespace {

/** Whether `count` more bytes are left in the stream. */
bool bytesLeft(Common::SeekableReadStream *stream, uint32 count) {
	return stream->size() - stream->pos() >= (int64)count;
}

} // namespace

bool readPixelBlock(Common::SeekableReadStream *stream, uint16 width, uint16 height, Common::Array<byte> &pixels) {
	const uint32 size = (uint32)width * height;
	if (!bytesLeft(stream, size)) {
		pixels.clear();
		stream->seek(0, SEEK_END);
		return false;
	}
	pixels.resize(size, 0);
	if (size)
		stream->read(pixels.data(), size);
	return true;
}

void AnimFrame::readFromStream(Common::SeekableReadStream *stream) {
	width = stream->readUint16LE();
	height = stream->readUint16LE();
	if (!readPixelBlock(stream, width, height, pixels))
		width = height = 0;
}

void decodeRleRow(const byte *row, uint n, byte *dest, uint width) {
	uint x = 0;
	// This is signed because a cut run subtracts its whole count. At width 5 and x 3, a run of 10
	// writes 2 pixels and takes remaining from 2 to -8, which ends the loop.
	int remaining = (int)width;
	uint i = 0;
	while (remaining > 0 && i < n) {
		const byte b = row[i];
		if (b != 0xF0) {
			dest[x++] = b;
			remaining--;
			i++;
			continue;
		}
		if (i + 2 >= n)
			break; // a run cut by the end of the row's bytes
		const uint count = row[i + 1];
		const byte value = row[i + 2];
		const uint written = count < width - x ? count : width - x;
		memset(dest + x, value, written);
		x += written;
		remaining -= (int)count;
		i += 3;
	}
}

bool decodeMegaPicRow(const byte *row, uint n, byte *dest, uint width) {
	uint x = 0;
	uint i = 0;
	while (x < width && i < n) {
		const byte b = row[i];
		// A byte with the top bit set is a run: its low 7 bits give the count and the next byte
		// the value, so 0x85 0x07 writes five pixels of 7.
		if (b & 0x80) {
			if (i + 1 >= n)
				return false;
			uint count = b & 0x7F;
			if (count > width - x)
				count = width - x;
			memset(dest + x, row[i + 1], count);
			x += count;
			i += 2;
			continue;
		}
		// Otherwise it is a literal of b bytes; a b of 0 consumes only its own byte.
		if (b > 0 && i + 1 >= n)
			return false;
		uint wanted = b;
		if (wanted > width - x)
			wanted = width - x; // cut by the right edge
		// A literal cut by the row's end copies what is there and fails: a b of 10 with 4 bytes
		// left copies 4.
		const uint available = n - (i + 1);
		if (wanted > available) {
			memcpy(dest + x, row + i + 1, available);
			return false;
		}
		memcpy(dest + x, row + i + 1, wanted);
		x += wanted;
		i += 1 + wanted;
	}
	return true;
}

void readRleRows(Common::SeekableReadStream *stream, Graphics::ManagedSurface &surface, uint bufferSize,
                 const char *who) {
	byte buffer[kRleRowBuffer];
	if (bufferSize > kRleRowBuffer)
		bufferSize = kRleRowBuffer;
	for (int y = 0; y < surface.h; y++) {
		const uint n = stream->readUint16LE();
		if (n > bufferSize) {
			warning("%s: RLE row %d holds %u bytes, more than its %u-byte buffer", who, y, n, bufferSize);
			// Skipping the oversized row's bytes keeps the following rows in step.
			stream->skip(n);
			continue;
		}
		// A short read decodes only the bytes that arrived.
		const uint got = stream->read(buffer, n);
		decodeRleRow(buffer, got, (byte *)surface.getBasePtr(0, y), (uint)surface.w);
	}
}

bool decodeMegaPic(Common::SeekableReadStream *stream, int width, int height, Graphics::ManagedSurface &surface) {
	surface.create((uint16)width, (uint16)height); // zero-filled, so short rows leave black
	byte buffer[kMegaPicRowBuffer];
	for (int y = 0; y < height; y++) {
		const uint n = stream->readUint16LE();
		if (n == 0 || n >= kMegaPicRowBuffer)
			return false;
		if (stream->read(buffer, n) != n)
			return false;
		if (!decodeMegaPicRow(buffer, n, (byte *)surface.getBasePtr(0, y), (uint)width))
			return false;
	}
	return true;
}

void doubleSurface(const Graphics::ManagedSurface &src, Graphics::ManagedSurface &dest) {
	dest.create((uint16)(src.w * 2), (uint16)(src.h * 2));
	for (int y = 0; y < src.h; y++) {
		const byte *in = (const byte *)src.getBasePtr(0, y);
		byte *out = (byte *)dest.getBasePtr(0, 2 * y);
		for (int x = 0; x < src.w; x++)
			out[2 * x] = out[2 * x + 1] = in[x];
		// The odd output row is a copy of the widened even row above it.
		memcpy(dest.getBasePtr(0, 2 * y + 1), out, (size_t)src.w * 2);
	}
}

void blitMap(Graphics::ManagedSurface &surface, const Common::Array<byte> &map) {
	if (map.size() != kRawMapSize || surface.w < 320 || surface.h < 200)
		return;
	for (int y = 0; y < 200; y++)
		memcpy(surface.getBasePtr(0, y), map.data() + y * 320, 320);
	surface.markAllDirty();
}

void readPaletteRecord(Common::SeekableReadStream *stream, Graphics::Palette &palette) {
	if (palette.size() != 256)
		palette.resize(256);
	// Zero-filled, so a short read leaves the missing entries black.
	byte rgb[768] = {};
	stream->read(rgb, sizeof(rgb));
	palette.set(rgb, 0, 256);
}

bool readMapPicture(Common::SeekableReadStream *stream, uint32 offset, Graphics::ManagedSurface &picture,
                    Graphics::Palette &palette, Graphics::ManagedSurface &regions) {
	if (!stream || !offset || (int64)offset >= stream->size() || !stream->seek(offset))
		return false;
	// Decoding goes into temporaries, and the outputs change only after the check below passes.
	Graphics::ManagedSurface map(320, 200), regionMap(320, 200);
	map.clear(0);
	regionMap.clear(0);
	readRleRows(stream, map, kRleRowBuffer, "readMapPicture()");
	// Only the palette's 768 bytes are checked. Region rows the stream no longer holds just stay 0
	// in regionMap.
	if (stream->pos() + 768 > stream->size()) {
		warning("readMapPicture(): map picture at %u ends early", offset);
		return false;
	}
	Graphics::Palette colours(256);
	readPaletteRecord(stream, colours);
	readRleRows(stream, regionMap, kRleRowBuffer, "readMapPicture()");
	picture.copyFrom(map);
	palette = colours;
	regions.copyFrom(regionMap);
	return true;
}

} // namespace Qorv2
