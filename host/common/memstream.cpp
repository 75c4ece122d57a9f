/*
 * Streams over memory: MemoryReadStream reads a fixed buffer, MemoryWriteStream fills a
 * caller-owned buffer of fixed capacity, and MemoryWriteStreamDynamic grows a malloc'd buffer with
 * realloc. The dynamic writer can hand its buffer to a new owning read stream through
 * createReadStream(), and that reader then frees it with free().
 */
#include "common/memstream.h"

#include <cstdlib>
#include <cstring>

namespace Common {

// --- MemoryReadStream ---

MemoryReadStream::MemoryReadStream(const byte *data, uint32 size, DisposeAfterUse::Flag dispose)
    : _data(data), _size(data ? size : 0), _dispose(dispose) {
}

MemoryReadStream::~MemoryReadStream() {
	if (_dispose == DisposeAfterUse::YES)
		free(const_cast<byte *>(_data));
}

uint32 MemoryReadStream::read(void *dataPtr, uint32 dataSize) {
	// Worked: size 10 at position 8, asking for 5 copies 2 bytes and sets end-of-stream; asking
	// for exactly 2 would not set it.
	uint32 left = _size - _pos;
	uint32 n = dataSize;
	if (n > left) {
		n = left;
		_eos = true;
	}
	if (n > 0) {
		memcpy(dataPtr, _data + _pos, n);
		_pos += n;
	}
	return n;
}

bool MemoryReadStream::seek(int64 offset, int whence) {
	int64 target = resolveSeekTarget(offset, whence, _pos, _size);
	if (target < 0)
		return false;
	_pos = (uint32)target;
	// A successful seek clears end-of-stream so reading can resume.
	_eos = false;
	return true;
}

// --- MemoryWriteStream ---

uint32 MemoryWriteStream::write(const void *dataPtr, uint32 dataSize) {
	uint32 left = _capacity - _pos;
	uint32 n = dataSize;
	if (n > left) {
		n = left;
		// An overflowing write stores the part that fits, so _pos stops at _capacity.
		_err = true;
	}
	if (n > 0) {
		memcpy(_data + _pos, dataPtr, n);
		_pos += n;
		// _size tracks the highest position written, so seeking back and overwriting never shrinks
		// it.
		if (_pos > _size)
			_size = _pos;
	}
	return n;
}

bool MemoryWriteStream::seek(int64 offset, int whence) {
	int64 target = resolveSeekTarget(offset, whence, _pos, _size);
	if (target < 0)
		return false;
	_pos = (uint32)target;
	return true;
}

// --- MemoryWriteStreamDynamic ---

MemoryWriteStreamDynamic::MemoryWriteStreamDynamic(DisposeAfterUse::Flag dispose) : _dispose(dispose) {
}

MemoryWriteStreamDynamic::~MemoryWriteStreamDynamic() {
	if (_dispose == DisposeAfterUse::YES)
		free(_data);
}

bool MemoryWriteStreamDynamic::reserve(uint32 capacity) {
	if (capacity <= _capacity)
		return true;
	// Growth doubles from at least 8 bytes: reserving 20 from empty goes 8, 16, 32. Beyond
	// 0x7FFFFFFF the next step jumps to 0xFFFFFFFF instead of wrapping.
	uint32 newCapacity = _capacity < 8 ? 8 : _capacity;
	while (newCapacity < capacity)
		newCapacity = newCapacity > 0x7FFFFFFF ? 0xFFFFFFFF : newCapacity * 2;
	byte *grown = (byte *)realloc(_data, newCapacity);
	// On failure the old buffer and capacity are kept unchanged.
	if (!grown)
		return false;
	_data = grown;
	_capacity = newCapacity;
	return true;
}

uint32 MemoryWriteStreamDynamic::write(const void *dataPtr, uint32 dataSize) {
	if (dataSize == 0)
		return 0;
	// The first test rejects a write whose end would pass the largest uint32 position before
	// reserve() is asked, so _pos + dataSize cannot wrap.
	if (dataSize > 0xFFFFFFFFu - _pos || !reserve(_pos + dataSize)) {
		_err = true;
		return 0;
	}
	memcpy(_data + _pos, dataPtr, dataSize);
	_pos += dataSize;
	if (_pos > _size)
		_size = _pos;
	return dataSize;
}

bool MemoryWriteStreamDynamic::seek(int64 offset, int whence) {
	int64 target = resolveSeekTarget(offset, whence, _pos, _size);
	if (target < 0)
		return false;
	_pos = (uint32)target;
	return true;
}

MemoryReadStream *MemoryWriteStreamDynamic::createReadStream() {
	MemoryReadStream *stream = new MemoryReadStream(_data, _size, DisposeAfterUse::YES);
	// Dropping the pointer and sizes keeps this stream's destructor from freeing the buffer the
	// new stream now owns.
	_data = nullptr;
	_capacity = _size = _pos = 0;
	_err = false;
	return stream;
}

} // namespace Common
