#ifndef BRIMLOCK_MOVIE_MUX_DECODER_H
#define BRIMLOCK_MOVIE_MUX_DECODER_H

#include "common/array.h"
#include "common/memstream.h"

#include <functional>

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Brimlock {

/**
 * A memory stream that also hands out flag bits: a little-endian word is
 * read at the stream position whenever the bits run out, and its
 * `bitsPerWord` top bits are used, most significant first. Bytes read past
 * the end are 0.
 */
class MemoryBitReadStream : public Common::MemoryReadStream {
public:
	MemoryBitReadStream(const byte *data, uint32 size, int bitsPerWord)
	    : Common::MemoryReadStream(data, size), _bitsPerWord(bitsPerWord) {}

	int getBit() {
		if (_bitsLeft == 0) {
			_word = readUint32LE();
			_bitsLeft = _bitsPerWord;
		}
		const int bit = (_word >> 31) & 1;
		_word <<= 1;
		_bitsLeft--;
		return bit;
	}
	/** The next byte, 0 past the end. */
	byte getByte() {
		byte b = 0;
		read(&b, 1);
		return b;
	}

private:
	uint32 _word = 0;
	int _bitsLeft = 0;
	const int _bitsPerWord;
};

/** Decompresses the movie LZ scheme into exactly `dstSize` bytes; false (with a warning) on damaged data. */
bool decompressMux(const byte *src, uint32 srcSize, byte *dst, uint32 dstSize);

/**
 * Decodes a frame's runs into `frame` (`frameSize` bytes, row after row);
 * false (with a warning) when a run would leave the frame.
 */
bool decodeMuxFrame(const byte *ctrl, uint32 ctrlSize, const byte *pixels, uint32 pixelSize, byte *frame,
                    uint32 frameSize, bool fullFrame);

struct MuxHeader {
	uint16 headerSize = 0;
	uint32 frameCount = 0;
	uint16 u3 = 0, u4 = 0;
	uint16 audioRate = 0;
	uint32 u5 = 0;
	uint16 framePeriod = 0;
	uint16 u6 = 0, u7 = 0, u8 = 0;
	uint16 width = 0;
	uint16 height = 0;
};

/**
 * Reads a ".mux" movie frame by frame: its header and frame table, then each
 * frame's chunks into the kept frame buffer, its palette and its audio. It
 * does no timing and no output of its own: the owner is told of palettes,
 * audio and shown frames through the callbacks.
 */
class MuxDecoder {
public:
	MuxDecoder() = default;
	~MuxDecoder();
	MuxDecoder(const MuxDecoder &) = delete;
	MuxDecoder &operator=(const MuxDecoder &) = delete;

	/** Takes the stream; false (with a warning) when the header is damaged or the frame too big. */
	bool open(Common::SeekableReadStream *stream);
	void close();
	bool isOpen() const { return _stream != nullptr; }

	/**
	 * Reads frame `index`'s chunks; false when the movie must stop (damaged
	 * data, with a warning). A frame without data reads nothing.
	 */
	bool readFrame(uint32 index);

	const MuxHeader &getHeader() const { return _header; }
	/** The frames that can be played: the header's count, cut to the table. */
	uint32 getFrameCount() const { return _frameCount; }
	const byte *getFrame() const { return _frame.data(); }
	const byte *getPalette() const { return _palette; }

	/** A palette chunk was read (768 bytes at getPalette()). */
	std::function<void(const byte *palette)> _onPalette;
	/** An audio chunk: a malloc'd buffer of unsigned 8-bit samples the callee takes. */
	std::function<void(byte *samples, uint32 size)> _onAudio;
	/** A show-frame chunk: the frame buffer is complete. */
	std::function<void(const byte *frame)> _onShowFrame;

private:
	Common::SeekableReadStream *_stream = nullptr;
	MuxHeader _header;
	uint32 _frameCount = 0;
	Common::Array<uint32> _frameOffsets;
	Common::Array<byte> _frame;
	byte _palette[768] = {};

	bool handleVideo(uint32 chunkSize);
};

} // namespace Brimlock

#endif
