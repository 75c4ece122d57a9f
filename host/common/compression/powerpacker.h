#ifndef COMMON_COMPRESSION_POWERPACKER_H
#define COMMON_COMPRESSION_POWERPACKER_H

#include "common/memstream.h"
#include "common/stream.h"
#include "common/types.h"

#include <memory>

namespace Common {

/**
 * Reads PowerPacker "PP20" data (an Amiga cruncher) as its unpacked bytes.
 *
 * Layout: "PP20", four "efficiency" bytes (offset widths, in bits, for matches
 * of length 2, 3, 4 and 5+), the packed bit stream, then four trailing bytes:
 * the unpacked length (24-bit big-endian) and the number of padding bits at
 * the start of the bit stream. The bit stream is read from its end backwards
 * and fills the output from its end backwards.
 *
 * Data that does not start with "PP20" is passed through unchanged; packed
 * data that cannot be unpacked gives an empty stream with err() set.
 */
class PowerPackerStream : public SeekableReadStream {
public:
	/** The largest unpacked size accepted (the 24-bit length field cannot say more). */
	static constexpr uint32 kMaxUnpackedSize = 16 * 1024 * 1024;

	/** Reads `stream` from its current position to its end. */
	explicit PowerPackerStream(SeekableReadStream &stream);

	bool eos() const override { return _data->eos(); }
	bool err() const override { return _failed; }
	void clearErr() override { _data->clearErr(); }
	uint32 read(void *dataPtr, uint32 dataSize) override { return _data->read(dataPtr, dataSize); }
	int64 pos() const override { return _data->pos(); }
	int64 size() const override { return _data->size(); }
	bool seek(int64 offset, int whence = SEEK_SET) override { return _data->seek(offset, whence); }

	/**
	 * Unpacks a whole "PP20" image of `srcLen` bytes. Returns a buffer from
	 * new[] (the caller delete[]s it) and its size in `outSize`, or null (with
	 * a warning) when the data is not PP20 or is damaged: a bit stream that
	 * runs out, would write past the start of the output, or copies from
	 * bytes not yet unpacked is refused.
	 */
	static byte *unpackBuffer(const byte *src, uint32 srcLen, uint32 &outSize);

	/** True when `src` starts with the "PP20" magic and is long enough to be packed data. */
	static bool isPowerPacked(const byte *src, uint32 srcLen);

private:
	std::unique_ptr<byte[]> _buffer;
	std::unique_ptr<MemoryReadStream> _data;
	bool _failed = false;
};

} // namespace Common

#endif
