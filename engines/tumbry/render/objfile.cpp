// Game files paged through a tile cache in emulated XMS: TUMBRY.OBJ,
// PICFILE.DAT and VOCFILE.DAT are read through it.

#include "common/file.h"
#include "common/textconsole.h"

#include "objfile.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

namespace {

// Caps a single disk read of consecutive tiles, and the spans served by the fast paths, at 64 KiB.
const uint32 kRunLimit = 65536;

} // namespace

uint32 TumbryEngine::objFileSize(const ObjFile *file) const {
	return file ? file->fileSize : 0;
}

TumbryEngine::ObjFile *TumbryEngine::objFileOpen(const Common::Path &path, uint16 tileSize, uint32 cacheBytes) {
	Common::File *stream = pathFOpen(path, true);
	if (!stream)
		return nullptr;
	return objFileOpenStream(stream, path, tileSize, cacheBytes);
}

TumbryEngine::ObjFile *TumbryEngine::objFileOpenStream(Common::SeekableReadStream *stream, const Common::Path &path,
                                                       uint16 tileSize, uint32 cacheBytes) {
	const int64 size = stream->size();
	// On this check the stream is deleted here and null is returned.
	if (size < 0 || size > 0xFFFFFFFFLL || tileSize == 0) {
		delete stream;
		return nullptr;
	}
	ObjFile *file = new ObjFile();
	file->stream = stream;
	file->name = path;
	file->fileSize = (uint32)size;
	// The tile size is rounded up to a multiple of 2048: 3000 becomes 4096. A value above 63488
	// wraps the 16-bit result to 0, which the next check rejects.
	if (tileSize % 2048)
		tileSize = (uint16)((tileSize / 2048 + 1) * 2048);
	if (tileSize == 0) {
		delete file;
		return nullptr;
	}
	file->tileSize = tileSize;
	const uint32 tiles = (file->fileSize + tileSize - 1) / tileSize;
	// A file with more tiles than a 16-bit count holds cannot be paged.
	if (tiles > 0xFFFF) {
		delete file;
		return nullptr;
	}
	file->tileCount = (uint16)tiles;
	// There are never more slots than tiles or than cacheBytes holds, but always at least 4.
	uint32 slots = std::min<uint32>(file->tileCount, cacheBytes / tileSize);
	if (slots > 0xFFFF)
		slots = 0xFFFF;
	file->cacheSlots = (uint16)std::max<uint32>(slots, 4);
	const uint32 header = (_hiResMode || _engineVersion == 3) ? 86 : 84;
	// memoryCharge is added to _trackedBytes here and subtracted again by objFileClose.
	file->memoryCharge = header + 2 * (6 * (uint32)file->cacheSlots + file->tileCount) + 4;
	_trackedBytes += file->memoryCharge;

	file->stagingCapacity = readerStagingCapacity();
	file->stagingBuffer.resize(file->stagingCapacity);
	file->tileBuffer.resize(tileSize);
	// tileMap gives each tile's cache slot, with 0xFFFF meaning not cached.
	file->tileMap.resize(std::max<uint32>(file->tileCount, 1), 0xFFFF);
	file->slots.resize(file->cacheSlots);
	for (uint16 i = 0; i < file->cacheSlots; i++) {
		file->slots[i].number = i;
		file->slots[i].tile = 0;
		file->slots[i].prev = file->slots[i].next = 0;
		file->slots[i].prevValid = file->slots[i].nextValid = 0;
	}
	file->usedSlots = 0;
	file->lruHeadValid = false;

	// The XMS block is sized in KiB, rounded up, plus one. Four 4096-byte slots take 16384 bytes,
	// which gives 17.
	const uint32 kb = ((uint32)tileSize * file->cacheSlots + 1023) / 1024 + 1;
	const int32 handle = kb <= 0xFFFF ? memAllocTrack((uint16)kb) : -2;
	if (handle < 0) {
		objFileClose(file);
		return nullptr;
	}
	file->xmsHandle = (uint16)handle;
	return file;
}

void TumbryEngine::objFileClose(ObjFile *&file) {
	if (!file)
		return;
	if (file->xmsHandle)
		memFreeTrack(file->xmsHandle);
	_trackedBytes -= file->memoryCharge;
	delete file;
	file = nullptr;
}

// Used slots form a circular list. lruHead is evicted first, and eviction then moves along prev,
// so head.next is the most recent slot. Touching the head only steps the head back, which turns
// the old head into head.next.
void TumbryEngine::tileListTouch(ObjFile *file, uint16 slot) {
	if (!file || slot >= file->usedSlots || !file->lruHeadValid)
		return;
	ObjFile::Slot *slots = file->slots.data();
	if (slot == file->lruHead) {
		file->lruHead = slots[slot].prev;
		return;
	}
	// Unlink, then link in right after the least recently used slot.
	slots[slots[slot].prev].next = slots[slot].next;
	slots[slots[slot].next].prev = slots[slot].prev;
	const uint16 head = file->lruHead;
	slots[slot].prev = head;
	slots[slot].next = slots[head].next;
	slots[slots[head].next].prev = slot;
	slots[head].next = slot;
}

void TumbryEngine::tileLoadAndCache(ObjFile *file, const uint8 *data, uint16 tile) {
	if (!file || tile >= file->tileMap.size())
		return;
	ObjFile::Slot *slots = file->slots.data();
	uint16 s;
	// A free slot is used while any remain. Otherwise the least recently used slot is evicted and
	// its old tile unmapped.
	if (file->usedSlots < file->cacheSlots) {
		s = file->usedSlots++;
		if (!file->lruHeadValid) {
			slots[s].prev = slots[s].next = s;
			slots[s].prevValid = slots[s].nextValid = 1;
			file->lruHead = s;
			file->lruHeadValid = true;
		} else {
			const uint16 head = file->lruHead;
			slots[s].prev = head;
			slots[s].next = slots[head].next;
			slots[s].prevValid = slots[s].nextValid = 1;
			slots[slots[head].next].prev = s;
			slots[head].next = s;
		}
	} else {
		s = file->lruHead;
		file->lruHead = slots[s].prev;
		if (slots[s].tile < file->tileMap.size())
			file->tileMap[slots[s].tile] = 0xFFFF;
	}
	slots[s].tile = tile;
	file->tileMap[tile] = s;
	// With null data the tile is only mapped, and nothing is uploaded.
	if (data) {
		XmsMove move = {file->tileSize, 0, 0, file->xmsHandle, (uint32)s * file->tileSize, data, nullptr};
		if (xmsTransfer(move) != 0)
			error("Unable to upload object-file tile to XMS");
	}
	tileListTouch(file, s);
}

// XMS moves here are made in even lengths. An odd length copies bytes 1 onward first, then a pair
// at 0, which rewrites byte 1 with the same value. For length 5 this copies bytes 1-4, then bytes
// 0-1.
void TumbryEngine::tileCopyXmsPair(ObjFile *file, uint8 *dst, uint32 xmsOffset, uint32 length) {
	if (!file || !dst || length == 0)
		return;
	const auto move = [&](uint8 *to, uint32 from, uint32 count) {
		XmsMove m = {count, file->xmsHandle, from, 0, 0, nullptr, to};
		if (xmsTransfer(m) != 0)
			error("Unable to read object-file tile from XMS");
	};
	if (length == 1) {
		// The DOS program moved two bytes here; only the one asked for is written.
		uint8 pair[2];
		move(pair, xmsOffset, 2);
		dst[0] = pair[0];
	} else if (length % 2 == 0) {
		move(dst, xmsOffset, length);
	} else {
		move(dst + 1, xmsOffset + 1, length - 1);
		move(dst, xmsOffset, 2);
	}
}

// row is a tile index and rowSize the tile size: count whole tiles are read straight from the
// stream, and false is returned on a failed seek or a short read.
bool TumbryEngine::objFileReadRow(uint8 *dst, uint16 row, uint16 count, uint16 rowSize, ObjFile *file) {
	if (!file || !file->stream || !dst)
		return false;
	const uint32 start = (uint32)row * rowSize;
	const uint32 bytes = (uint32)count * rowSize;
	if (!file->stream->seek(start))
		return false;
	return file->stream->read(dst, bytes) == bytes;
}

void TumbryEngine::objFileReadField(uint8 *dst, uint32 offset, uint32 length, ObjFile *file) {
	if (!dst || length == 0)
		return;
	objFileReadFieldCore(dst, offset, length, file);
}

// Copies [offset, offset+length) into dst. Cached tiles are served from XMS, and missing tiles are
// read from disk and cached, in runs or one at a time.
void TumbryEngine::objFileReadFieldCore(uint8 *dst, uint32 offset, uint32 length, ObjFile *file) {
	if (!file || !file->tileSize || length == 0)
		return;
	const uint32 T = file->tileSize;
	const uint32 first = offset / T;
	// The sum is done in 64 bits so an offset near 4 GiB cannot wrap.
	const uint32 last = (uint32)(((uint64)offset + length - 1) / T);
	uint32 inOff = offset % T;

	// Touch the cached tiles after the first missing one, so loading it cannot evict them.
	uint32 firstMissing = last + 1;
	for (uint32 t = first; t <= last && t < file->tileCount; t++) {
		if (!file->cached(t)) {
			firstMissing = t;
			break;
		}
	}
	for (uint32 t = firstMissing + 1; t <= last && t < file->tileCount; t++) {
		if (file->cached(t))
			tileListTouch(file, file->tileMap[t]);
	}

	// In hi-res mode and version 3, each missing tile is first loaded into the cache alone and
	// then copied out like a cached one.
	const bool tileAtATime = (_hiResMode || _engineVersion == 3) && !file->tileBuffer.empty();
	uint32 remaining = length;
	uint32 t = first;
	while (remaining > 0 && t <= last && t < file->tileCount) {
		if (!file->cached(t) && tileAtATime) {
			objFileReadRow(file->tileBuffer.data(), (uint16)t, 1, (uint16)T, file);
			tileLoadAndCache(file, file->tileBuffer.data(), (uint16)t);
		}
		if (file->cached(t)) {
			const uint32 n = std::min(T - inOff, remaining);
			const uint16 slot = file->tileMap[t];
			tileCopyXmsPair(file, dst, (uint32)slot * T + inOff, n);
			tileListTouch(file, slot);
			dst += n;
			remaining -= n;
			inOff = 0;
			t++;
			continue;
		}
		uint32 run = 0;
		// A run of consecutive missing tiles is limited to kRunLimit bytes, for example 16 tiles
		// of 4096.
		while (t + run <= last && t + run < file->tileCount && !file->cached(t + run) && (run + 1) * T <= kRunLimit)
			run++;
		if (run == 0)
			run = 1;
		// When the run starts on a tile boundary and fits in what is still wanted, it is read
		// straight into dst. Otherwise it goes through runBuffer. Each tile read is cached, even
		// one only partly needed.
		const bool direct = inOff == 0 && run * T <= remaining;
		uint8 *buffer = dst;
		if (!direct) {
			if (file->runBuffer.size() < run * T)
				file->runBuffer.resize(run * T);
			buffer = file->runBuffer.data();
		}
		objFileReadRow(buffer, (uint16)t, (uint16)run, (uint16)T, file);
		for (uint32 i = 0; i < run; i++) {
			const uint32 n = std::min(T - inOff, remaining);
			if (!direct && n)
				memcpy(dst, buffer + i * T + inOff, n);
			tileLoadAndCache(file, buffer + i * T, (uint16)(t + i));
			dst += n;
			remaining -= n;
			inOff = 0;
		}
		t += run;
	}
}

const uint8 *TumbryEngine::objFileReadTiled(uint32 offset, uint32 length, ObjFile *file) {
	return objFileReadTiledCore(offset, length, file);
}

// The result points into the file's staging buffer, which the next read of this file overwrites.
const uint8 *TumbryEngine::objFileReadTiledCore(uint32 offset, uint32 length, ObjFile *file) {
	if (!file || !file->stream || file->stagingBuffer.empty() || !file->tileSize)
		return nullptr;
	if (offset >= file->fileSize || length == 0)
		return nullptr;
	length = std::min(length, file->fileSize - offset);
	// No request may outgrow the staging buffer it is returned in.
	if (length > file->stagingCapacity)
		return nullptr;
	uint8 *staging = file->stagingBuffer.data();
	if (_hiResMode || _engineVersion == 3) {
		objFileReadFieldCore(staging, offset, length, file);
		return staging;
	}
	const uint32 T = file->tileSize;
	const uint32 first = offset / T;
	const uint32 last = (offset + length - 1) / T;
	const uint32 inOff = offset % T;
	const bool firstCached = file->cached(first);
	const bool lastCached = file->cached(last);

	// For a single uncached tile, the whole tile is read into staging and the pointer is offset to
	// the wanted byte.
	if (first == last) {
		if (firstCached && length <= kRunLimit) {
			objFileReadFieldCore(staging, offset, length, file);
			return staging;
		}
		if (!firstCached) {
			objFileReadFieldCore(staging, first * T, T, file);
			return staging + inOff;
		}
	} else {
		const uint32 endOffset = (offset + length - 1) % T;
		// span covers whole uncached end tiles as well. With T=2048, offset 3000 and length 3000,
		// the first tile is 1, the last is 2, and inOff is 952. If tile 1 is uncached and tile 2
		// is cached, span is 2048+1904=3952, and the result is staging+952.
		const uint64 span = (uint64)(firstCached ? T - inOff : T) + (uint64)T * (last - first - 1) +
		                    (lastCached ? endOffset + 1 : T);
		if (span <= kRunLimit) {
			if (firstCached) {
				objFileReadFieldCore(staging, offset, (uint32)span, file);
				return staging;
			}
			objFileReadFieldCore(staging, first * T, (uint32)span, file);
			return staging + inOff;
		}
	}

	// A long request: pull the uncached runs at both ends into the cache, then read it whole.
	const uint32 maxRun = std::max<uint32>(kRunLimit / T, 1);
	const auto loadRun = [&](uint32 start, uint32 count) {
		if (file->runBuffer.size() < count * T)
			file->runBuffer.resize(count * T);
		objFileReadRow(file->runBuffer.data(), (uint16)start, (uint16)count, (uint16)T, file);
		for (uint32 i = 0; i < count; i++)
			tileLoadAndCache(file, file->runBuffer.data() + i * T, (uint16)(start + i));
	};
	// Up to maxRun uncached tiles are loaded from each end, so the final read finds them cached.
	if (!firstCached) {
		uint32 count = 0;
		while (count < maxRun && first + count <= last && !file->cached(first + count))
			count++;
		loadRun(first, count);
	}
	if (!file->cached(last)) {
		uint32 count = 0;
		while (count < maxRun && last >= first + count && !file->cached(last - count))
			count++;
		loadRun(last - count + 1, count);
	}
	objFileReadFieldCore(staging, offset, length, file);
	return staging;
}

const uint8 *TumbryEngine::frameLoaderReadFrameData(uint32 offset, uint32 length, ObjFile *file) {
	// Only version 3 reads beyond 64 KiB. The first 64 KiB come through the tiled path, which in
	// version 3 returns the start of staging, and the rest is copied in directly after them.
	if (_engineVersion != 3 || length <= kRunLimit)
		return objFileReadTiled(offset, length, file);
	if (!file || file->stagingBuffer.size() < length)
		return nullptr;
	const uint8 *head = objFileReadTiled(offset, kRunLimit, file);
	if (!head)
		return nullptr;
	objFileReadField(file->stagingBuffer.data() + kRunLimit, offset + kRunLimit, length - kRunLimit, file);
	return file->stagingBuffer.data();
}

} // namespace Tumbry
