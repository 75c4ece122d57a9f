// The DOS program's memory model: eleven emulated XMS blocks, one move
// operation with the XMS driver's bounds rules, and the free-memory figure
// the program sized its caches by.

#include "tumbry.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Tumbry {

int32 TumbryEngine::memAllocTrack(uint16 sizeKB) {
	// Handle 0 is never handed out, because xmsTransfer treats it as a direct buffer. The first
	// free slot from 1 upwards is used; -3 means every slot is in use and -2 means the allocation
	// failed.
	uint16 handle = 1;
	while (handle < kXmsSlots && _xmsBlocks[handle].data)
		handle++;
	if (handle >= kXmsSlots)
		return -3;
	const uint32 size = (uint32)sizeKB * 1024;
	// A zero-size request still allocates one byte, so that a non-null data pointer always marks
	// the slot as used.
	byte *data = static_cast<byte *>(calloc(size ? size : 1, 1));
	if (!data)
		return -2;
	_xmsBlocks[handle].data = data;
	_xmsBlocks[handle].size = size;
	_xmsBlockCount++;
	// Every block adds 4 bytes of overhead to the tracked total, and memFreeTrack subtracts the
	// same amount.
	_trackedBytes += size + 4;
	return handle;
}

int32 TumbryEngine::memFreeTrack(uint16 handle) {
	if (handle == 0 || handle >= kXmsSlots || !_xmsBlocks[handle].data)
		return -1;
	_trackedBytes -= _xmsBlocks[handle].size + 4;
	free(_xmsBlocks[handle].data);
	_xmsBlocks[handle].data = nullptr;
	_xmsBlocks[handle].size = 0;
	_xmsBlockCount--;
	return 0;
}

int32 TumbryEngine::xmsTransfer(XmsMove &move) {
	const byte *src;
	byte *dst;
	uint32 srcLimit, dstLimit;
	// Handle 0 on either side means a plain buffer with no size limit. A real handle is limited to
	// its block's size.
	if (move.srcHandle == 0) {
		src = move.srcBuffer;
		srcLimit = 0xFFFFFFFF;
	} else {
		if (move.srcHandle >= kXmsSlots || !_xmsBlocks[move.srcHandle].data)
			return -1;
		src = _xmsBlocks[move.srcHandle].data;
		srcLimit = _xmsBlocks[move.srcHandle].size;
	}
	if (move.dstHandle == 0) {
		dst = move.dstBuffer;
		dstLimit = 0xFFFFFFFF;
	} else {
		if (move.dstHandle >= kXmsSlots || !_xmsBlocks[move.dstHandle].data)
			return -1;
		dst = _xmsBlocks[move.dstHandle].data;
		dstLimit = _xmsBlocks[move.dstHandle].size;
	}
	if (!src || !dst)
		return -1;
	// The bounds checks use subtraction so that offset + length cannot overflow. memmove allows
	// the source and destination to overlap within one block.
	if (move.srcOffset > srcLimit || move.length > srcLimit - move.srcOffset)
		return -1;
	if (move.dstOffset > dstLimit || move.length > dstLimit - move.dstOffset)
		return -1;
	if (move.length)
		memmove(dst + move.dstOffset, src + move.srcOffset, move.length);
	return 0;
}

void TumbryEngine::xmsReset() {
	for (uint16 handle = 1; handle < kXmsSlots; handle++) {
		if (_xmsBlocks[handle].data)
			memFreeTrack(handle);
	}
	_environmentXmsHandle = 0;
	_assetXmsHandle = 0;
	_trackedBytes = 0;
}

uint32 TumbryEngine::memGetFreeKB() const {
	const uint32 entrySize = _engineVersion == 3 ? 8 : 6;
	uint64 used = (uint64)_trackedBytes + _poolLimit + framebufferBytes() + 8;
	const uint64 buffers[3] = {_background.size(), _animFrameBuffer.size(), _nearMemory.size()};
	for (uint64 size : buffers) {
		if (size)
			used += size + 4;
	}
	if (!_pictureSlots.empty())
		used += 4 + (uint64)_pictureSlots.size() * entrySize;
	if (!_objBlocks.empty())
		used += 4 + (uint64)_objBlocks.size() * entrySize;
	// The result is half of what remains under 2976 KB, plus 14, and never less than 14. For
	// example, 976 KB in use gives (2976 - 976) / 2 + 14 = 1014.
	const uint64 usedKB = used / 1024;
	if (usedKB < 2976)
		return (uint32)((2976 - usedKB) / 2 + 14);
	return 14;
}

} // namespace Tumbry
