// Loading a scene sequence's assets in the memory model of the DOS program,
// and undoing exactly what was done, step by step.

#include "common/file.h"

#include "objfile.h"
#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

namespace {

// Rounds up to even, as the moves into far memory here use even lengths; 51 becomes 52.
uint32 roundEven(uint32 v) {
	return v + (v & 1);
}

} // namespace

// Each step sets a flag or handle once it succeeds, and a failing step returns false at once;
// assetsUnload uses those flags to undo only the completed steps. The asset handle holds the
// picture directory at offset 0, then the music entries, then the sound tiles.
bool TumbryEngine::assetsLoad(uint32 reservedBytes, uint8 *scratch, uint32 scratchSize) {
	if (memCompactAndCheck(2097152) == 0)
		return false;
	spriteInvalidateHostCache(_currentCode);
	_currentCode.id = 0;

	_objectFile = objFileOpen(Common::Path("TUMBRY.OBJ"), 2048, _engineVersion == 3 ? 204800 : 40960);
	if (!_objectFile)
		return false;
	byte header[20];
	memset(header, 0, sizeof(header));
	objFileReadField(header, 0, sizeof(header), _objectFile);
	// The header holds the value count less one at byte 8, then the handle count, key bit count, a
	// 32-bit code size and a flags word whose bit 15 marks an animation file and whose low 15 bits
	// give the variable count.
	_valueCount = (uint16)((header[8] | (header[9] << 8)) + 1);
	_handleCount = (uint16)(header[10] | (header[11] << 8));
	_keyBitCount = (uint16)(header[12] | (header[13] << 8));
	_codeSize = header[14] | (header[15] << 8) | (header[16] << 16) | ((uint32)header[17] << 24);
	const uint16 flags = (uint16)(header[18] | (header[19] << 8));
	_hasAnimationFile = (flags & 0x8000) != 0;
	_variableCount = flags & 0x7FFF;
	// One more than the number of 2048-byte pieces, since code block numbers start at 1: a code
	// size of 5000 gives 2 + 2 = 4, and 4096 gives 3.
	const uint32 blocks = _codeSize / 2048 + (_codeSize % 2048 == 0 ? 1 : 2);
	// Set before the count check, so even that failure closes the object file on unload.
	_objectFileOpen = true;
	// Code blocks are named by negative 16-bit ids: more would wrap.
	if (blocks > 0x7FFF)
		return false;
	_codeBlockCount = (uint16)blocks;

	if (_engineVersion == 3) {
		byte touch[8];
		// Version 3 reads eight bytes from each of at most the first hundred blocks through the
		// tiled reader.
		for (uint32 block = 0; block < std::min<uint32>(_codeBlockCount, 100); block++)
			objFileReadField(touch, block * 2048, sizeof(touch), _objectFile);
	}

	ObjFile *pictures = objFileOpen(Common::Path("PICFILE.DAT"), 2048, 20480);
	if (!pictures)
		return false;
	byte countBytes[2] = {0, 0};
	// The picture file stays open only long enough to read its 16-bit picture count and its size.
	objFileReadField(countBytes, 0, 2, pictures);
	_pictureCount = (uint16)(countBytes[0] | (countBytes[1] << 8));
	const uint32 pictureFileSize = objFileSize(pictures);
	objFileClose(pictures);
	// Set ahead of sceneFrameInitTables, which starts sound, so unload shuts sound down even when
	// that start fails.
	_soundNeedsShutdown = true;

	uint32 nearSize = 0;
	if (!sceneFrameInitTables(_handleCount, 120, _keyBitCount, _variableCount, nearSize))
		return false;
	_sceneTablesReady = true;

	if (!memIsReady())
		return false;
	// Five times the near memory size in KB, rounded up: 3000 bytes give 15000, which becomes 15
	// KB. Sizes that do not fit 16 bits fail as -2.
	const uint32 environmentKB = (uint32)(((uint64)_nearMemorySize * 5 + 1023) / 1024);
	const int32 environment = environmentKB <= 0xFFFF ? memAllocTrackFar((uint16)environmentKB) : -2;
	if (environment < 0)
		return false;
	_environmentXmsHandle = (uint16)environment;
	_environmentAllocated = true;

	const uint32 entryBytes = (uint32)_musicEntryCount * 6;
	uint16 soundCount = 0, soundEntrySize = 0;
	soundGetTileParams(&soundCount, &soundEntrySize);
	const uint32 tileBytes = roundEven((uint32)soundCount * soundEntrySize);
	const uint32 pictureBytes = roundEven((uint32)_pictureCount * 17);
	// Adding 1024 before truncating always yields at least the rounded-up KB count.
	const uint32 assetKB = (entryBytes + 1024 + tileBytes + pictureBytes) / 1024;
	const int32 asset = assetKB <= 0xFFFF ? memAllocTrackFar((uint16)assetKB) : -2;
	if (asset < 0)
		return false;
	_assetXmsHandle = (uint16)asset;

	videoInit();

	_sprites.clear();
	_sprites.resize(_pictureCount);
	for (uint32 i = 0; i < _sprites.size(); i++) {
		_sprites[i].id = (int16)i;
		memset(&_sprites[i].header, 0, sizeof(SpriteObjectHeader));
		_sprites[i].hostValid = false;
	}
	// Every picture and code block index starts without a pool block; _objBlocks has one entry
	// more than the block count, so index _codeBlockCount is valid.
	const SpriteCacheEntry uncached = {0xFFFFFFFF, -1};
	_pictureSlots.clear();
	_pictureSlots.resize(_pictureCount, uncached);
	_objBlocks.clear();
	_objBlocks.resize((uint32)_codeBlockCount + 1, uncached);
	for (SpriteResource &sprite : _sprites)
		spriteInvalidateHostCache(sprite);

	if (_backgroundLayer) {
		_background.clear();
		_background.resize(framebufferBytes());
	}
	// Low-resolution setups other than version 3 open the animation file here; the others open it
	// in sceneFrameInitTables.
	if (!_hiResMode && _engineVersion != 3 && _hasAnimationFile) {
		if (!animFileOpen())
			return false;
		_animFrameBuffer.clear();
		_animFrameBuffer.resize(framebufferBytes());
	}

	// The pool gets the far memory above the reserved bytes, rounded down to even; a reserve at or
	// above the limit leaves a limit of 0 and an empty pool, in which every placement fails.
	_poolLimit = reservedBytes < memGetXmsLimitFar() ? ((memGetXmsLimitFar() - reservedBytes) & ~1u) : 0;
	_farMemory.clear();
	_farMemory.resize(_poolLimit);
	_poolWritePos = _poolOldestPos = 0;
	// These two bytes are kEndMark in little-endian order, marking an empty pool; version 3 starts
	// without the mark.
	if (_engineVersion != 3 && _poolLimit >= 2) {
		_farMemory[0] = 0x00;
		_farMemory[1] = 0x80;
	}

	uint32 freeKB = memGetFreeKBThunk();
	if (freeKB <= 300)
		return false;
	if (_hiResMode || _engineVersion == 3)
		freeKB--;
	// Reopened with 32 KB tiles and a cache of the remaining free memory.
	_pictureFile = objFileOpen(Common::Path("PICFILE.DAT"), 32768, freeKB * 1024);
	if (!_pictureFile)
		return false;
	_pictureFileOpen = true;

	// The picture directory must lie inside the file.
	if ((uint64)2 + (uint64)_pictureCount * 17 > pictureFileSize)
		return false;
	_pictureTableXmsOffset = 0;
	_pictureTableXmsSize = pictureBytes;
	const uint32 tableBytes = (uint32)_pictureCount * 17;
	// The directory is copied in chunks of at most 32768 bytes from file offset 2, just past the
	// count; the padding byte that makes pictureBytes even is reserved but not copied.
	for (uint32 done = 0; done < pictureBytes;) {
		const uint32 chunk = std::min<uint32>(pictureBytes - done, 32768);
		const uint32 valid = done < tableBytes ? std::min(chunk, tableBytes - done) : 0;
		if (valid) {
			const uint8 *data = objFileReadTiled(2 + done, valid, _pictureFile);
			if (!data)
				return false;
			XmsMove move = {valid, 0, 0, _assetXmsHandle, done, data, nullptr};
			if (xmsTransfer(move) != 0)
				return false;
		}
		done += chunk;
	}

	_sceneEntriesXmsOffset = pictureBytes;
	_sceneEntriesXmsSize = entryBytes;
	if (entryBytes) {
		// Music entries pass through the caller's scratch buffer, which must hold all of them.
		if (!scratch || entryBytes > scratchSize)
			return false;
		memset(scratch, 0, entryBytes);
		midiFileReadEntries(scratch, entryBytes);
		XmsMove move = {entryBytes, 0, 0, _assetXmsHandle, _sceneEntriesXmsOffset, scratch, nullptr};
		if (xmsTransfer(move) != 0)
			return false;
	}

	_soundTilesXmsOffset = _sceneEntriesXmsOffset + entryBytes;
	_soundTilesXmsSize = tileBytes;
	if (tileBytes) {
		const uint8 *data = soundReadTiledData();
		if (!data)
			return false;
		// The move uses the unrounded size.
		const uint32 valid = (uint32)soundCount * soundEntrySize;
		XmsMove move = {valid, 0, 0, _assetXmsHandle, _soundTilesXmsOffset, data, nullptr};
		if (xmsTransfer(move) != 0)
			return false;
	}

	_activeVariableCount = _variableCount;
	_sceneSongEntryCount = 0;
	_sceneSongSlotSize = 0;
	_scriptFault = 0;
	return true;
}

// Sizes the script tables, starts music and sound and lays out near memory, returning its rounded
// total through nearMemorySize. Each table gets one entry more than its count.
bool TumbryEngine::sceneFrameInitTables(uint16 handleCount, uint16 actorCount, uint16 keyBitCount,
                                        uint16 variableCount, uint32 &nearMemorySize) {
	_stringTable.clear();
	_stringTable.resize(_valueCount);
	_actorHandles.clear();
	_actorHandles.resize((uint32)handleCount + 1);
	_scriptVariables.clear();
	_scriptVariables.resize((uint32)variableCount + 1);
	_actors.clear();
	_actors.resize((uint32)actorCount + 1);
	for (Actor &actor : _actors)
		memset(&actor, 0, sizeof(actor));
	if (!keyBitAllocate(keyBitCount))
		return false;
	// Each cell holds the next cell's index in its top byte and the last holds 0, chaining the
	// cells together.
	for (uint k = 0; k + 1 < kPcCellCount; k++)
		_pcCells[k] = (uint32)(k + 1) << 24;
	_pcCells[kPcCellCount - 1] = 0;

	// After a version-dependent fixed area, near memory holds the values (2 bytes each, count
	// masked to 15 bits), handles, actor records and key bits in that order; key bits take
	// (count+1)/8+1 bytes, so 100 bits take 13.
	const uint32 v = (uint32)(_valueCount & 0x7FFF) * 2;
	const uint32 h = ((uint32)handleCount + 1) * 2;
	const uint32 a = ((uint32)actorCount + 1) * actorRecordSize();
	const uint32 k = ((uint32)keyBitCount + 1) / 8 + 1;
	const uint32 m = midiGetInstanceStateSize();
	_nearBaseOffset = 0;
	_nearVocQueueOffset = 0;
	if (_engineVersion == 3) {
		_nearMusicOffset = 0x441;
		_nearPcCellsOffset = 0x5C0;
		_nearValuesOffset = 0x8E0;
		_nearExtraOffset = 0x3D9;
	} else if (_hiResMode) {
		_nearVocQueueOffset = 0x18C;
		_nearMusicOffset = 0x2B1;
		_nearPcCellsOffset = 0x430;
		_nearValuesOffset = 0x750;
		_nearExtraOffset = 0x24A;
	} else {
		_nearMusicOffset = 0x18C;
		_nearPcCellsOffset = 0x18C + m;
		_nearValuesOffset = 0x4AC + m;
	}
	_nearHandlesOffset = _nearValuesOffset + v;
	_nearActorsOffset = _nearHandlesOffset + h;
	_nearKeyBitsOffset = _nearActorsOffset + a;
	const uint32 total = roundEven(_nearKeyBitsOffset + k);
	if (_engineVersion != 3 && !_hiResMode)
		_nearExtraOffset = _nearKeyBitsOffset + k;
	_nearMemory.clear();
	_nearMemory.resize(total);
	_nearMemorySize = total;
	nearMemorySize = total;
	_activeVariableCount = variableCount;

	bool soundReady;
	if (!_hiResMode && _engineVersion != 3) {
		midiInitInstance();
		soundReady = soundInit();
	} else {
		midiInitInstanceAt();
		soundReady = vocQueueInit();
	}
	if (!soundReady)
		return false;
	if ((_hiResMode || _engineVersion == 3) && _hasAnimationFile && !animFileOpen())
		return false;
	if (!sceneOpen(_nearMusicOffset))
		return false;

	// Actors are linked in index order, the last back to 0.
	for (uint32 i = 0; i < _actors.size(); i++) {
		_actors[i].next = (uint16)(i + 1 < _actors.size() ? i + 1 : 0);
		_actors[i].handle = 0;
	}
	actorSetFrame(0);
	return true;
}

// Entries are 6 bytes each and start at byte 4 of the music file; the read is capped at outSize.
void TumbryEngine::midiFileReadEntries(uint8 *out, uint32 outSize) {
	if (!out || !_musicFileOpen || !_musicFile)
		return;
	if (!_musicFile->seek(4))
		return;
	_musicFile->read(out, std::min<uint32>((uint32)_musicEntryCount * 6, outSize));
}

// Undoes assetsLoad step by step through the flags it set, then clears the tables and resets the
// counts, offsets, handles and flags so a later assetsLoad starts from zero.
void TumbryEngine::assetsUnload(uint8) {
	_pictureSlots.clear();
	_objBlocks.clear();
	_farMemory.clear();
	spriteInvalidateHostCache(_currentCode);
	_currentCode.id = 0;
	_background.clear();
	if (_environmentAllocated)
		memFreeTrackFar(_environmentXmsHandle);
	if (_assetXmsHandle)
		memFreeTrackFar(_assetXmsHandle);
	if (_soundNeedsShutdown)
		soundShutdown();
	if (_pictureFileOpen)
		objFileClose(_pictureFile);
	if (_objectFileOpen)
		objFileClose(_objectFile);
	if (_sceneTablesReady)
		sceneShutdown();
	if (_hasAnimationFile && (_hiResMode || _engineVersion == 3))
		animFileShutdown();
	_sprites.clear();
	_stringTable.clear();
	_actorHandles.clear();
	_scriptVariables.clear();
	_actors.clear();
	_nearMemory.clear();
	keyBitFree();
	objFileClose(_vocFile);
	objFileClose(_pictureFile);
	objFileClose(_objectFile);
	delete _musicFile;
	_musicFile = nullptr;
	_musicFileOpen = false;
	xmsReset();
	memset(_sceneSongEntries, 0, sizeof(_sceneSongEntries));
	memset(_pcCells, 0, sizeof(_pcCells));
	_valueCount = _handleCount = _keyBitCount = _variableCount = _codeBlockCount = _pictureCount = 0;
	_codeSize = 0;
	_hasAnimationFile = false;
	_objectFileOpen = _soundNeedsShutdown = _sceneTablesReady = _environmentAllocated = _pictureFileOpen = false;
	_nearMemorySize = 0;
	_nearBaseOffset = _nearVocQueueOffset = _nearMusicOffset = _nearPcCellsOffset = 0;
	_nearValuesOffset = _nearHandlesOffset = _nearActorsOffset = _nearKeyBitsOffset = _nearExtraOffset = 0;
	_pictureTableXmsOffset = _pictureTableXmsSize = 0;
	_sceneEntriesXmsOffset = _sceneEntriesXmsSize = 0;
	_soundTilesXmsOffset = _soundTilesXmsSize = 0;
	_poolLimit = _poolWritePos = _poolOldestPos = 0;
	_currentActorId = 0;
	_scriptFault = 0;
	_previousFrame = 0;
}

} // namespace Tumbry
