/*
 * Decodes ".mux" movies. open() reads a header and a table of frame offsets. For each frame,
 * readFrame() then handles typed chunks in file order until an end chunk or a show chunk. A video
 * chunk may first be unpacked by decompressMux(); its bytes then split into control bits and pixel
 * bytes, which decodeMuxFrame() paints as runs into the kept frame buffer, and skipped pixels keep
 * the previous frame's values. Palette, audio and show chunks go to the owner's callbacks. open()
 * must succeed before readFrame(), and close() releases the stream and empties the table and
 * frame.
 */
#include "movie/mux_decoder.h"

#include "common/debug.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <cstdlib>
#include <cstring>

namespace Brimlock {

namespace {

const uint32 kHeaderSize = 32;
// A table entry with this value marks a frame without chunks. Entries are masked to 30 bits on
// reading, so this is the largest value an entry can hold.
const uint32 kNoFrameData = 0x3FFFFFFF;
// A flag byte, an unused 32-bit word, then the control and pixel sizes: 1 + 4 + 4 + 4 bytes.
const uint32 kVideoHeaderSize = 13;
const uint32 kPaletteSize = 768;
const uint16 kMaxWidth = 640;
const uint16 kMaxHeight = 480;
// No LZ token yields more than 17 bytes for one and a half bytes of input.
const uint64 kMaxLzRatio = 16;

enum ChunkType {
	kChunkEndFrame = 0x0004,
	kChunkShowFrame = 0x0005,
	kChunkAudio = 0x0006,
	kChunkAudio2 = 0x0007,
	kChunkVideo = 0x006F,
	kChunkPalette = 0x0070
};

/** The length nibbles shared by consecutive tokens: high nibble of a fresh byte, then its low nibble. */
class NibbleReader {
public:
	// For byte 0x3A the calls return 3, then 10, and only the first call advances the stream.
	int next(MemoryBitReadStream &stream) {
		if (_useLow) {
			_useLow = false;
			return _byte & 0x0F;
		}
		_byte = stream.getByte();
		_useLow = true;
		return _byte >> 4;
	}

private:
	byte _byte = 0;
	bool _useLow = false;
};

} // namespace

// A set flag bit starts a literal run of nibble + 1 bytes (1 to 16). A clear bit reads a one-byte
// back distance and copies nibble + 2 bytes (2 to 17). Flags come 31 to a word, and input past
// srcSize reads as zeros. Runs are cut at dstSize.
bool decompressMux(const byte *src, uint32 srcSize, byte *dst, uint32 dstSize) {
	MemoryBitReadStream stream(src, srcSize, 31);
	NibbleReader nibbles;
	uint32 written = 0;
	while (written < dstSize) {
		if (stream.getBit()) {
			const int count = nibbles.next(stream) + 1;
			for (int i = 0; i < count && written < dstSize; i++)
				dst[written++] = stream.getByte();
		} else {
			const uint32 distance = stream.getByte();
			const int count = nibbles.next(stream) + 2;
			// A distance larger than the output so far would reach before dst. For example,
			// distance 5 with 3 bytes written fails.
			if (distance > written) {
				warning("decompressMux() copy from %u bytes back at output byte %u", distance, written);
				return false;
			}
			// The copy goes byte by byte, so an overlapping copy repeats a pattern: distance 1,
			// count 4 after "A" writes "AAAA".
			for (int i = 0; i < count && written < dstSize; i++, written++)
				dst[written] = dst[written - distance];
		}
	}
	return true;
}

// Each pixel byte is painted as a run whose length comes from a prefix code in the control bits.
// The codes are: 0 gives 1; 10 gives nibble + 4 (5 to 19), or 20 plus the next byte (20 to 275)
// when the nibble is 0; 110 gives 2; 1110 gives 3; 11110 gives 4; 11111 skips the next byte's
// count of pixels. In a full frame, 1111 alone means 4, so a full frame has no skips.
bool decodeMuxFrame(const byte *ctrl, uint32 ctrlSize, const byte *pixels, uint32 pixelSize, byte *frame,
                    uint32 frameSize, bool fullFrame) {
	MemoryBitReadStream control(ctrl, ctrlSize, 32);
	NibbleReader nibbles;
	const byte *pixel = pixels;
	const byte *pixelEnd = pixels + pixelSize;
	uint32 out = 0;
	// Decoding ends only when every pixel byte is used. Control bits past ctrlSize read as 0,
	// which means runs of one.
	while (pixel < pixelEnd) {
		uint32 count;
		if (!control.getBit()) {
			count = 1;
		} else if (!control.getBit()) {
			const int nibble = nibbles.next(control);
			count = nibble ? nibble + 4 : control.getByte() + 20;
		} else if (!control.getBit()) {
			count = 2;
		} else if (!control.getBit()) {
			count = 3;
		} else if (fullFrame || !control.getBit()) {
			count = 4;
		} else {
			const uint32 skip = control.getByte();
			// out never exceeds frameSize, so the subtraction cannot underflow, and a skip may end
			// exactly at the frame end.
			if (skip > frameSize - out) {
				warning("decodeMuxFrame() skip of %u pixels leaves the frame", skip);
				return false;
			}
			out += skip;
			continue;
		}
		if (count > frameSize - out) {
			warning("decodeMuxFrame() run of %u pixels leaves the frame", count);
			return false;
		}
		memset(frame + out, *pixel++, count);
		out += count;
	}
	return true;
}

// ---- the movie ----

MuxDecoder::~MuxDecoder() {
	close();
}

// The header and palette keep their last values.
void MuxDecoder::close() {
	delete _stream;
	_stream = nullptr;
	_frameOffsets.clear();
	_frame.clear();
	_frameCount = 0;
}

// The decoder owns the stream from here on, even on failure, because every failing path calls
// close(), which deletes it.
bool MuxDecoder::open(Common::SeekableReadStream *stream) {
	close();
	_stream = stream;
	MuxHeader &h = _header;
	// The first four bytes are not used.
	_stream->readUint32LE();
	h.headerSize = _stream->readUint16LE();
	h.frameCount = _stream->readUint32LE();
	h.u3 = _stream->readUint16LE();
	h.u4 = _stream->readUint16LE();
	h.audioRate = _stream->readUint16LE();
	h.u5 = _stream->readUint32LE();
	h.framePeriod = _stream->readUint16LE();
	h.u6 = _stream->readUint16LE();
	h.u7 = _stream->readUint16LE();
	h.u8 = _stream->readUint16LE();
	h.width = _stream->readUint16LE();
	h.height = _stream->readUint16LE();
	debug(3, "width = %d; height = %d", h.width, h.height);
	debug(3, "u3 = %d; u4 = %d; u5 = %d; u6 = %d; u7 = %d; u8 = %d", h.u3, h.u4, h.u5, h.u6, h.u7, h.u8);
	// eos() means the fixed 32 bytes ran past the data. headerSize counts those bytes plus the
	// offset table.
	if (_stream->eos() || h.headerSize < kHeaderSize) {
		warning("MuxDecoder::open() header of %d bytes is too short", h.headerSize);
		close();
		return false;
	}
	if (h.width > kMaxWidth || h.height > kMaxHeight) {
		warning("MuxDecoder::open() frame of %d x %d does not fit the screen", h.width, h.height);
		close();
		return false;
	}
	// For example, headerSize 432 gives (432 - 32) / 4 = 100 entries, and a remainder under 4
	// bytes is ignored.
	const uint32 tableEntries = (h.headerSize - kHeaderSize) / 4;
	_frameOffsets.reserve(tableEntries);
	for (uint32 i = 0; i < tableEntries; i++) {
		// A table cut short by the data end keeps the entries read before it.
		const uint32 offset = _stream->readUint32LE() & 0x3FFFFFFF;
		if (_stream->eos())
			break;
		_frameOffsets.push_back(offset);
	}
	_frameCount = h.frameCount;
	// Frames beyond the table have no offset, so the count is lowered to the table's length.
	if (_frameCount > _frameOffsets.size()) {
		warning("MuxDecoder::open() %u frames but a table of %u", _frameCount, (uint)_frameOffsets.size());
		_frameCount = _frameOffsets.size();
	}
	// The buffer holds one byte per pixel and persists across frames, so a frame with skips paints
	// over the previous one.
	_frame.resize((size_t)h.width * h.height);
	return true;
}

// A chunk is a 16-bit type, a 32-bit size and its payload. Because chunks are handled in file
// order, the show callback sees every video and palette chunk that came before it in the frame.
bool MuxDecoder::readFrame(uint32 index) {
	if (!_stream || index >= _frameCount)
		return false;
	if (_frameOffsets[index] == kNoFrameData)
		return true;
	_stream->seek(_frameOffsets[index]);
	for (;;) {
		const uint16 type = _stream->readUint16LE();
		const uint32 size = _stream->readUint32LE();
		if (_stream->eos()) {
			warning("MuxDecoder::readFrame() frame %u runs past the end of the movie", index);
			return false;
		}
		debug(3, "chunkType = %04X; chunkSize = %d (%08X); ofs = %08X", type, size, size, (uint)_stream->pos());
		// These are the bytes left after the chunk header. They are used to reject a size that
		// runs past the data before skipping or allocating.
		const int64 remaining = _stream->size() - _stream->pos();
		switch (type) {
		case kChunkEndFrame:
			return true;
		case kChunkShowFrame:
			_stream->skip(size);
			if (_onShowFrame)
				_onShowFrame(_frame.data());
			return true;
		case kChunkAudio:
		case kChunkAudio2: {
			if ((int64)size > remaining) {
				warning("MuxDecoder::readFrame() audio chunk of %u bytes runs past the end of the movie", size);
				return false;
			}
			if (!_onAudio) {
				_stream->skip(size);
				break;
			}
			// An empty chunk still gets a one-byte buffer, and the callback receives size 0 and
			// owns the buffer.
			byte *samples = (byte *)malloc(size ? size : 1);
			_stream->read(samples, size);
			_onAudio(samples, size);
			break;
		}
		case kChunkVideo:
			if (!handleVideo(size))
				return false;
			break;
		case kChunkPalette:
			// Reads 768 bytes whatever the chunk's size field says.
			if (_stream->read(_palette, kPaletteSize) != kPaletteSize) {
				warning("MuxDecoder::readFrame() palette runs past the end of the movie");
				return false;
			}
			if (_onPalette)
				_onPalette(_palette);
			break;
		default:
			debug(3, "skipping unknown chunk %02X", type);
			if ((int64)size > remaining) {
				warning("MuxDecoder::readFrame() chunk of %u bytes runs past the end of the movie", size);
				return false;
			}
			_stream->skip(size);
			break;
		}
	}
}

// Reads the 13-byte video header and checks the sizes. It then reads the body and unpacks it when
// flag value 4 is set. Runs are decoded from control bytes [0, ctrlSize) and the pixel bytes after
// them. Flag value 2 marks a frame that may skip pixels.
bool MuxDecoder::handleVideo(uint32 chunkSize) {
	if (chunkSize < kVideoHeaderSize) {
		warning("MuxDecoder::handleVideo() video chunk of %u bytes", chunkSize);
		return false;
	}
	const byte flags = _stream->readByte();
	_stream->readUint32LE();
	const uint32 ctrlSize = _stream->readUint32LE();
	const uint32 pixelSize = _stream->readUint32LE();
	const uint32 dataSize = chunkSize - kVideoHeaderSize;
	debug(3, "flags = %02X", flags);
	debug(3, "chunkSize = %d; bufSize1 = %d; bufSize2 = %d", dataSize, ctrlSize, pixelSize);
	const uint64 decodedSize = (uint64)ctrlSize + pixelSize;
	const bool compressed = (flags & 4) != 0;
	if ((int64)dataSize > _stream->size() - _stream->pos()) {
		warning("MuxDecoder::handleVideo() video chunk of %u bytes runs past the end of the movie", chunkSize);
		return false;
	}
	// Uncompressed, control plus pixels must fit in the body. Compressed, they may be up to 16
	// times the body plus 64: a 1000-byte body allows at most 16064 bytes, which bounds the
	// allocation below.
	if (decodedSize > (compressed ? (uint64)dataSize * kMaxLzRatio + 64 : (uint64)dataSize)) {
		warning("MuxDecoder::handleVideo() frame data of %u + %u bytes does not match its chunk", ctrlSize, pixelSize);
		return false;
	}
	Common::Array<byte> data(dataSize);
	if (dataSize && _stream->read(data.data(), dataSize) != dataSize) {
		warning("MuxDecoder::handleVideo() video chunk reads short");
		return false;
	}
	if (compressed) {
		Common::Array<byte> decoded((size_t)decodedSize);
		debug(3, "decompress...");
		if (!decompressMux(data.data(), dataSize, decoded.data(), (uint32)decodedSize))
			return false;
		debug(3, "decompress ok");
		data.swap(decoded);
	}
	debug(3, "decodeFrame...");
	// decodedSize was checked to fit in data, so both ranges lie inside it. Extra uncompressed
	// bytes are ignored.
	const bool ok = decodeMuxFrame(data.data(), ctrlSize, data.data() + ctrlSize, pixelSize, _frame.data(),
	                               (uint32)_frame.size(), !(flags & 2));
	debug(3, "decodeFrame ok");
	return ok;
}

} // namespace Brimlock
