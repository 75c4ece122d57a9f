// Pictures of PICFILE.DAT and code blocks of TUMBRY.OBJ made resident on
// demand in the scene pool, a ring of blocks in emulated far memory.

#include "common/textconsole.h"

#include "common/endian.h"

#include "objfile.h"
#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

namespace {

// Each pool block starts with this header: id, block size, width, height, origin x and origin y,
// two little-endian bytes each; code blocks leave the last four zero.
const uint32 kBlockHeader = 12;
// Written just after the newest block; eviction moves the oldest position back to 0 when it
// reaches it.
const uint16 kEndMark = 0x8000;

} // namespace

// Reads entry index of a table of size-byte entries at base in the asset handle. Moves use even
// lengths, so an odd size goes through a 64-byte buffer as size+1 bytes and is trimmed: size 17
// moves 18 and copies 17.
void TumbryEngine::objHdrReadFromXms(uint8 *dst, uint32 base, uint16 size, uint16 index) {
	if (!dst || size == 0)
		return;
	const uint32 length = size + (size & 1);
	uint8 temp[64];
	uint8 *target = (length == size) ? dst : temp;
	if (length > sizeof(temp) && target == temp)
		error("Headers move (XMS->memory)");
	XmsMove move = {length, _assetXmsHandle, base + (uint32)index * size, 0, 0, nullptr, target};
	if (xmsTransfer(move) != 0)
		error("Headers move (XMS->memory)");
	if (target == temp)
		memcpy(dst, temp, size);
}

void TumbryEngine::frameLoaderLoadFrameHeader(SpriteObjectHeader &out, uint16 id) {
	uint8 raw[18];
	// Directory entries lie 17 bytes apart and 18 are moved to keep the length even; the extra
	// byte is not used.
	XmsMove move = {18, _assetXmsHandle, _pictureTableXmsOffset + 17u * id, 0, 0, nullptr, raw};
	if (xmsTransfer(move) != 0)
		error("Headers move (XMS->memory)");
	// Entry layout: 32-bit data offset, 16-bit data length, width, height, signed origin x and y,
	// a flags byte, and the 16-bit converted length at byte 15.
	out.dataOffset = raw[0] | (raw[1] << 8) | (raw[2] << 16) | ((uint32)raw[3] << 24);
	out.dataLength = READ_LE_UINT16(raw + 4);
	out.width = READ_LE_UINT16(raw + 6);
	out.height = READ_LE_UINT16(raw + 8);
	out.originX = (int16)READ_LE_UINT16(raw + 10);
	out.originY = (int16)READ_LE_UINT16(raw + 12);
	out.flags = raw[14];
	out.convertedLength = READ_LE_UINT16(raw + 15);
	// In version 3, flag bit 7 extends the data length by 65536.
	if (_engineVersion == 3 && (out.flags & 0x80))
		out.dataLength += 65536;
}

// Drops only the host copy; callers handle the pool slot's blockBytes.
void TumbryEngine::spriteInvalidateHostCache(SpriteResource &res) {
	res.hostData.clear();
	res.hostValid = false;
}

// Removes the oldest block of the ring and drops what refers to it: for id -n the code block n,
// plus the current code copy when it is that block; for a positive id the picture's host copy and
// slot. A block with id 0 is passed over without invalidating anything.
void TumbryEngine::scenePoolEvict() {
	if ((uint64)_poolOldestPos + kBlockHeader > _farMemory.size())
		return;
	const byte *block = _farMemory.data() + _poolOldestPos;
	const int16 id = (int16)READ_LE_UINT16(block);
	const uint16 length = READ_LE_UINT16(block + 2);
	if (id < 0) {
		const uint32 n = (uint32)(-(int32)id);
		if ((int32)n == _currentCode.id) {
			spriteInvalidateHostCache(_currentCode);
			_currentCode.id = 0;
		}
		if (n < _objBlocks.size())
			_objBlocks[n].blockBytes = -1;
	} else if (id > 0 && (uint32)id < _sprites.size()) {
		spriteInvalidateHostCache(_sprites[id]);
		if ((uint32)id < _pictureSlots.size())
			_pictureSlots[id].blockBytes = -1;
	}
	if (length < kBlockHeader || (uint64)_poolOldestPos + length > _farMemory.size()) {
		// Not a block this pool wrote: forget everything it holds.
		for (SpriteCacheEntry &entry : _pictureSlots)
			entry.blockBytes = -1;
		for (SpriteCacheEntry &entry : _objBlocks)
			entry.blockBytes = -1;
		for (SpriteResource &sprite : _sprites)
			spriteInvalidateHostCache(sprite);
		spriteInvalidateHostCache(_currentCode);
		_currentCode.id = 0;
		_poolOldestPos = _poolWritePos = 0;
		if (_farMemory.size() >= 2)
			WRITE_LE_UINT16(_farMemory.data(), kEndMark);
		return;
	}
	_poolOldestPos += length;
	// The end mark left after the newest block before a wrap sends eviction back to the start.
	if ((uint64)_poolOldestPos + 2 <= _farMemory.size() && READ_LE_UINT16(_farMemory.data() + _poolOldestPos) == kEndMark)
		_poolOldestPos = 0;
}

// Copies length bytes behind a new block header at the write position, evicting the oldest blocks
// until there is room, and returns the block's offset and even size.
bool TumbryEngine::scenePoolPlace(int16 id, const SpriteObjectHeader *header, const byte *data, uint32 length,
                                  uint32 &offset, uint32 &blockBytes) {
	uint32 b = kBlockHeader + length;
	if (b & 1)
		b++;
	// Larger sizes would turn negative when stored in the int16 blockBytes, where -1 means no
	// block.
	if (b > 0x7FFF)
		return false;
	// Room is needed for the block and for the end mark written after it.
	const uint32 r = b + 2;
	// With no pool limit, or a block as large as the pool, nothing is evicted and only the final
	// size check decides.
	if (_poolLimit != 0 && r < _poolLimit) {
		// Each pass places, evicts one block or wraps; the guard and the unchanged-position checks
		// end passes that make no progress. Example: limit 1000, write 900, oldest 200, r 150: the
		// end has no room, so the write position wraps to 0 and 150 < 200 lets the block go there.
		for (uint guard = 0; guard < 100000; guard++) {
			if (_poolWritePos < _poolOldestPos) {
				if (r < _poolOldestPos - _poolWritePos)
					break;
				const uint32 before = _poolOldestPos;
				scenePoolEvict();
				if (_poolOldestPos == before)
					break;
			} else if (r < _poolLimit - _poolWritePos) {
				break;
			} else if (_poolOldestPos == 0) {
				const uint32 before = _poolWritePos;
				scenePoolEvict();
				if (_poolOldestPos == 0 && _poolWritePos == before)
					break;
			} else {
				_poolWritePos = 0;
			}
		}
	}
	if (_farMemory.size() < _poolWritePos || _farMemory.size() - _poolWritePos < b)
		return false;
	byte *block = _farMemory.data() + _poolWritePos;
	memset(block, 0, kBlockHeader);
	// A negative code block id is stored as its 16-bit two's complement, so eviction reads it back
	// as negative.
	WRITE_LE_UINT16(block, (uint16)id);
	WRITE_LE_UINT16(block + 2, (uint16)b);
	if (header) {
		WRITE_LE_UINT16(block + 4, header->width);
		WRITE_LE_UINT16(block + 6, header->height);
		WRITE_LE_UINT16(block + 8, (uint16)header->originX);
		WRITE_LE_UINT16(block + 10, (uint16)header->originY);
	}
	if (length)
		memcpy(block + kBlockHeader, data, length);
	offset = _poolWritePos;
	blockBytes = b;
	_poolWritePos += b;
	if ((uint64)_poolWritePos + 2 <= _farMemory.size())
		WRITE_LE_UINT16(_farMemory.data() + _poolWritePos, kEndMark);
	return true;
}

// Makes a picture or code block resident in the pool, reading it from its file when needed; sound
// buffers are serviced first on every call, even for id 0.
void TumbryEngine::spriteCache(int16 id) {
	soundServiceWaveBuffers();
	if (id == 0)
		return;
	if (id > 0) {
		if ((uint32)id >= _sprites.size() || (uint32)id >= _pictureSlots.size())
			return;
		SpriteResource &res = _sprites[id];
		if (res.hostValid && _pictureSlots[id].blockBytes != -1)
			return;
		res.hostData.clear();
		res.hostValid = false;
		frameLoaderLoadFrameHeader(res.header, (uint16)id);
		if (res.header.dataLength == 0 || !_pictureFileOpen || !_pictureFile)
			return;
		const uint8 *data = _engineVersion == 3
		                        ? frameLoaderReadFrameData(res.header.dataOffset, res.header.dataLength, _pictureFile)
		                        : objFileReadTiled(res.header.dataOffset, res.header.dataLength, _pictureFile);
		if (!data)
			return;
		// The length is clipped to what the file still holds past the data offset.
		const uint32 available =
		    std::min<uint32>(res.header.dataLength, objFileSize(_pictureFile) - res.header.dataOffset);
		// Full-screen pictures keep their run-length encoding for spriteBlitRle; all others are
		// converted to the row format.
		if (isFullScreen(res.header)) {
			res.hostData.resize(available);
			memcpy(res.hostData.data(), data, available);
		} else {
			spriteDecompressTile(res, data, available);
		}
		uint32 offset, bytes;
		// hostValid is set only when placement succeeds, so a picture without a pool block is
		// loaded again on its next request.
		if (scenePoolPlace(id, &res.header, res.hostData.data(), res.hostData.size(), offset, bytes)) {
			_pictureSlots[id].poolOffset = offset;
			_pictureSlots[id].blockBytes = (int16)bytes;
			res.hostValid = true;
		}
		return;
	}
	// Code block n covers bytes from (n-1)*2048, so block 1 starts at 0; id -3 reads up to 2048
	// bytes from 4096.
	const uint32 n = (uint32)(-(int32)id);
	const uint64 start = (uint64)(n - 1) * 2048;
	if (start >= _codeSize || !_objectFileOpen || !_objectFile || n >= _objBlocks.size())
		return;
	const uint32 wanted = std::min<uint32>(2048, _codeSize - (uint32)start);
	const uint8 *data = objFileReadTiled((uint32)start, wanted, _objectFile);
	if (!data)
		return;
	const uint32 length = std::min<uint32>(wanted, objFileSize(_objectFile) - (uint32)start);
	uint32 offset, bytes;
	if (!scenePoolPlace(id, nullptr, data, length, offset, bytes))
		return;
	_objBlocks[n].poolOffset = offset;
	_objBlocks[n].blockBytes = (int16)bytes;
	// Only one code block has a host copy at a time: loading one replaces _currentCode, copied
	// back out of its pool block with a header holding just the length.
	_currentCode.id = (int16)n;
	memset(&_currentCode.header, 0, sizeof(_currentCode.header));
	_currentCode.header.dataLength = length;
	_currentCode.header.convertedLength = (uint16)length;
	_currentCode.hostData.resize(length);
	memcpy(_currentCode.hostData.data(), _farMemory.data() + offset + kBlockHeader, length);
	_currentCode.hostValid = true;
}

// Returns the resident resource for an id, loading it on a miss; null for id 0, ids out of range
// or a failed load.
TumbryEngine::SpriteResource *TumbryEngine::spriteGetPtr(int16 id) {
	if (id == 0)
		return nullptr;
	if (id < 0) {
		const uint32 n = (uint32)(-(int32)id);
		if (n >= _objBlocks.size())
			return nullptr;
		if (_objBlocks[n].blockBytes != -1 && _currentCode.hostValid && _currentCode.id == (int32)n)
			return &_currentCode;
		spriteCache(id);
		return (_currentCode.hostValid && _currentCode.id == (int32)n) ? &_currentCode : nullptr;
	}
	if ((uint32)id >= _sprites.size() || (uint32)id >= _pictureSlots.size())
		return nullptr;
	if (_pictureSlots[id].blockBytes == -1 || !_sprites[id].hostValid)
		spriteCache(id);
	SpriteResource &res = _sprites[id];
	// A picture that was read but not placed in the pool is still returned through its host data.
	return (res.hostValid || !res.hostData.empty()) ? &res : nullptr;
}

// Like spriteGetPtr, but an uncached picture first has its rectangle at x,y less its origin tested
// against the screen: x 5, origin 20 and width 10 span columns -15 to -6, off-screen. An
// off-screen picture that is not full-screen has its data read through the tiled reader, not
// decoded or placed, and yields null.
TumbryEngine::SpriteResource *TumbryEngine::spriteLookup(uint16 id, int16 x, int16 y) {
	if (id == 0 || id >= _sprites.size() || id >= _pictureSlots.size())
		return nullptr;
	SpriteResource &res = _sprites[id];
	const bool cached = res.hostValid && _pictureSlots[id].blockBytes != -1;
	if (!cached) {
		frameLoaderLoadFrameHeader(res.header, id);
		const int32 left = x - res.header.originX;
		const int32 top = y - res.header.originY;
		const bool offScreen = left > _screenWidth - 1 || left + res.header.width - 1 < 0 ||
		                       top > _screenHeight - 1 || top + res.header.height - 1 < 0;
		if (offScreen && !isFullScreen(res.header)) {
			if (_pictureFile && res.header.dataLength)
				objFileReadTiled(res.header.dataOffset, res.header.dataLength, _pictureFile);
			return nullptr;
		}
	}
	return spriteGetPtr((int16)id);
}

// Passes a picture's data to soundPlayFromPtr when its width is 0xFFFF, taking the data from its
// pool block when it has one and otherwise straight from the file without caching it.
void TumbryEngine::spriteGetConvPtr(int16 id) {
	soundServiceWaveBuffers();
	if (id <= 0 || (uint32)id >= _pictureSlots.size() || (uint32)id >= _sprites.size())
		return;
	const SpriteCacheEntry &slot = _pictureSlots[id];
	const uint8 *data = nullptr;
	uint32 available = 0;
	uint16 width = 0;
	if (slot.blockBytes != -1) {
		// The pool copy is used only when its header and whole block lie inside far memory.
		if ((uint64)slot.poolOffset + kBlockHeader <= _farMemory.size() && (uint16)slot.blockBytes >= kBlockHeader &&
		    (uint64)slot.poolOffset + (uint16)slot.blockBytes <= _farMemory.size()) {
			const byte *block = _farMemory.data() + slot.poolOffset;
			width = READ_LE_UINT16(block + 4);
			data = block + kBlockHeader;
			// This size includes the block's padding byte, if it has one.
			available = (uint16)slot.blockBytes - kBlockHeader;
		}
	} else {
		SpriteObjectHeader header;
		frameLoaderLoadFrameHeader(header, (uint16)id);
		width = header.width;
		if (_pictureFile && header.dataLength) {
			data = objFileReadTiled(header.dataOffset, header.dataLength, _pictureFile);
			if (data)
				available = std::min<uint32>(header.dataLength, objFileSize(_pictureFile) - header.dataOffset);
		}
	}
	if (data && width == 0xFFFF)
		soundPlayFromPtr(data, available);
}

} // namespace Tumbry
