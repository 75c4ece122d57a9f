#ifndef COMMON_MEMSTREAM_H
#define COMMON_MEMSTREAM_H

#include "common/stream.h"
#include "common/types.h"

namespace Common {

/**
 * Reads from a buffer in memory. An owning stream frees the buffer with free(),
 * so owned buffers must come from malloc(). A null buffer of size 0 is a valid,
 * empty stream.
 */
class MemoryReadStream : public SeekableReadStream {
public:
	MemoryReadStream(const byte *data, uint32 size, DisposeAfterUse::Flag dispose = DisposeAfterUse::NO);
	~MemoryReadStream() override;
	MemoryReadStream(const MemoryReadStream &) = delete;
	MemoryReadStream &operator=(const MemoryReadStream &) = delete;

	bool eos() const override { return _eos; }
	void clearErr() override { _eos = false; }
	uint32 read(void *dataPtr, uint32 dataSize) override;

	int64 pos() const override { return _pos; }
	int64 size() const override { return _size; }
	bool seek(int64 offset, int whence = SEEK_SET) override;

	/** The whole buffer (not just the unread part). */
	const byte *getData() const { return _data; }

private:
	const byte *_data;
	uint32 _size;
	uint32 _pos = 0;
	bool _eos = false;
	DisposeAfterUse::Flag _dispose;
};

/**
 * Writes into a fixed buffer the caller owns. A write that does not fit
 * stores what fits and sets err().
 */
class MemoryWriteStream : public SeekableWriteStream {
public:
	MemoryWriteStream(byte *buf, uint32 len) : _data(buf), _capacity(len) {}

	uint32 write(const void *dataPtr, uint32 dataSize) override;
	int64 pos() const override { return _pos; }
	bool seek(int64 offset, int whence = SEEK_SET) override;
	/** The bytes written so far (the highest position reached). */
	int64 size() const override { return _size; }
	bool err() const override { return _err; }
	void clearErr() override { _err = false; }

private:
	byte *_data;
	uint32 _capacity;
	uint32 _pos = 0;
	uint32 _size = 0;
	bool _err = false;
};

/**
 * Writes into a buffer that grows as needed (malloc/realloc). A seek back
 * followed by a write overwrites (to patch a length placeholder); writing past
 * the end grows the data.
 *
 * Constructed with DisposeAfterUse::NO, the caller takes getData() and frees it
 * with free(); with YES the stream frees it.
 */
class MemoryWriteStreamDynamic : public SeekableWriteStream {
public:
	explicit MemoryWriteStreamDynamic(DisposeAfterUse::Flag dispose);
	~MemoryWriteStreamDynamic() override;
	MemoryWriteStreamDynamic(const MemoryWriteStreamDynamic &) = delete;
	MemoryWriteStreamDynamic &operator=(const MemoryWriteStreamDynamic &) = delete;

	uint32 write(const void *dataPtr, uint32 dataSize) override;
	int64 pos() const override { return _pos; }
	bool seek(int64 offset, int whence = SEEK_SET) override;
	int64 size() const override { return _size; }
	bool err() const override { return _err; }
	void clearErr() override { _err = false; }

	byte *getData() { return _data; }
	const byte *getData() const { return _data; }
	/** Makes room for `capacity` bytes without changing the size. */
	bool reserve(uint32 capacity);

	/**
	 * Hands the data over to a new owning MemoryReadStream; this stream is left
	 * empty (as if just constructed).
	 */
	MemoryReadStream *createReadStream();

private:
	byte *_data = nullptr;
	uint32 _capacity = 0;
	uint32 _size = 0;
	uint32 _pos = 0;
	bool _err = false;
	DisposeAfterUse::Flag _dispose;
};

} // namespace Common

#endif
