// Scenes as snapshots: the live tables packed into the emulated near memory,
// stored in environment slots and restored from them; the music file and
// the per-scene songs.

#include "common/file.h"
#include "common/textconsole.h"

#include "music/midiplyr.h"
#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

namespace {

/** Reads or writes little-endian values at offsets of near memory, refusing any that leave it. */
class NearCursor {
public:
	// The same cursor both packs and unpacks. With write set, each accessor copies the field into
	// memory; otherwise it copies memory into the field. Each layout below is therefore written
	// once for both directions, with offsets relative to base.
	NearCursor(Common::Array<byte> &memory, uint32 base, bool write) : _memory(memory), _base(base), _write(write) {}

	void u8(uint32 at, uint8 &v) { io(at, 1, [&](byte *p) { _write ? (void)(p[0] = v) : (void)(v = p[0]); }); }
	void u16(uint32 at, uint16 &v) {
		io(at, 2, [&](byte *p) {
			if (_write) {
				p[0] = (byte)v;
				p[1] = (byte)(v >> 8);
			} else {
				v = (uint16)(p[0] | (p[1] << 8));
			}
		});
	}
	void u32(uint32 at, uint32 &v) {
		io(at, 4, [&](byte *p) {
			if (_write) {
				for (int i = 0; i < 4; i++)
					p[i] = (byte)(v >> (8 * i));
			} else {
				// The top byte is widened to uint32 before the 24-bit shift, so a byte of 0x80 or
				// more cannot shift into the sign bit of an int.
				v = p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32)p[3] << 24);
			}
		});
	}
	// Signed fields travel through their unsigned twin and are cast back, so memory holds
	// two's-complement bytes; on a read the incoming v is overwritten.
	void i16(uint32 at, int16 &v) {
		uint16 u = (uint16)v;
		u16(at, u);
		v = (int16)u;
	}
	void i32(uint32 at, int32 &v) {
		uint32 u = (uint32)v;
		u32(at, u);
		v = (int32)u;
	}
	// Stored as a single byte of 0 or 1; on a read any nonzero byte becomes true.
	void flag(uint32 at, bool &v) {
		uint8 b = v ? 1 : 0;
		u8(at, b);
		v = b != 0;
	}
	void bytes(uint32 at, byte *data, uint32 length) {
		io(at, length, [&](byte *p) { _write ? memcpy(p, data, length) : memcpy(data, p, length); });
	}

private:
	template<class F>
	void io(uint32 at, uint32 width, F f) {
		// The sum is formed in 64 bits so a large base plus offset cannot wrap round and pass the
		// check. Any access that is even partly past the end stops the engine through error().
		const uint64 offset = (uint64)_base + at;
		if (offset + width > _memory.size())
			error("Near memory section at 0x%X is outside the %u-byte block", (uint32)offset, (uint32)_memory.size());
		f(_memory.data() + offset);
	}

	Common::Array<byte> &_memory;
	uint32 _base;
	bool _write;
};

// Each queue is 32 records of 6 bytes (key word, then 32-bit due time), 0xC0 bytes in all. That is
// why the event queue starts at 0xC0 and the two clocks follow at 0x180.
void syncQueue(NearCursor &c, uint32 at, TumbryEngine::MidiQueue &queue) {
	for (uint i = 0; i < 32; i++) {
		c.u16(at + 6 * i, queue.entries[i].key);
		c.i32(at + 6 * i + 2, queue.entries[i].dueTime);
	}
}

// A voice entry is three header words followed by keyBits words: 6 + 2*12 = 30 bytes in the
// generation-3 table, 6 + 2*10 = 26 in the hi-res ring.
void syncVocEntry(NearCursor &c, uint32 at, TumbryEngine::VocQueueEntry &entry, uint keyBits) {
	c.u16(at, entry.vocEntry);
	c.u16(at + 2, entry.keyBitCount);
	c.u16(at + 4, entry.state);
	for (uint i = 0; i < keyBits; i++)
		c.u16(at + 6 + 2 * i, entry.keyBits[i]);
}

} // namespace

// Handles past the table resolve to 0, the same value an unused handle holds.
uint16 TumbryEngine::sceneGetHandle(uint16 handle) const {
	return handle < _actorHandles.size() ? _actorHandles[handle] : 0;
}

// Version 1 keeps the rectangle area in 16 bits and ends at 84 bytes. Version 2 widens the area to
// 32 bits for 86 bytes, and later versions add a mouse-over byte for 87. packActors depends on
// these exact sizes.
uint32 TumbryEngine::actorRecordSize() const {
	if (_engineVersion == 1)
		return 0x54;
	if (_engineVersion == 2)
		return 0x56;
	return 0x57;
}

// With pack true, live music state is copied into near memory at _nearBaseOffset. With false, it
// is read back and the values the live code relies on are clamped and recomputed.
void TumbryEngine::packMusicSections(bool pack) {
	NearCursor base(_nearMemory, _nearBaseOffset, pack);
	syncQueue(base, 0, _midiTrackQueue);
	syncQueue(base, 0xC0, _midiEventQueue);
	base.i32(0x180, _musicTickNow);
	base.i32(0x184, _midiFrameCounter);
	base.u16(0x188, _midiEventQueue.count);
	base.u16(0x18A, _midiTrackQueue.count);
	if (!pack) {
		// Counts are clamped to the 32 slots each queue has, so a damaged snapshot cannot make
		// them index past the entries.
		_midiEventQueue.count = std::min<uint16>(_midiEventQueue.count, 32);
		_midiTrackQueue.count = std::min<uint16>(_midiTrackQueue.count, 32);
		// Each queue's clock is set from its restored counter before midiFindNext is called on
		// that queue.
		_midiEventQueue.now = _musicTickNow;
		_midiTrackQueue.now = _midiFrameCounter;
		midiFindNext(_midiEventQueue);
		midiFindNext(_midiTrackQueue);
	}
	if (_engineVersion == 3) {
		base.u8(0x18C, _waveBalance);
		base.u8(0x18D, _waveMode);
		base.u8(0x18E, _waveLeft);
		base.u8(0x18F, _waveRight);
		base.u8(0x192, _waveVolume);
		for (uint i = 0; i < 16; i++) {
			// Generation 3 stores 16 entries of 31 bytes: the 30-byte entry plus an
			// exclusive-marker byte at +30. Since 16 * 31 = 0x1F0, the table ends at 0x383, where
			// head and tail follow.
			syncVocEntry(base, 0x193 + 31 * i, _vocQueueExt[i], 12);
			base.u8(0x193 + 31 * i + 30, _vocQueueExt[i].exclusiveMarkers);
			// On unpack the marker byte is normalized to 0 or 1.
			if (!pack)
				_vocQueueExt[i].exclusiveMarkers = _vocQueueExt[i].exclusiveMarkers ? 1 : 0;
		}
		base.u16(0x383, _vocQueueHead);
		base.u16(0x385, _vocQueueTail);
		if (!pack) {
			// Head and tail index a 16-entry ring, so only their low four bits are kept.
			_vocQueueHead &= 15;
			_vocQueueTail &= 15;
		}
	} else if (_hiResMode) {
		// Outside generation 3 only hi-res mode has a voice ring, in its own section. Its four
		// 26-byte entries end at 0x68, where head and tail sit, masked below to 0..3.
		NearCursor ring(_nearMemory, _nearVocQueueOffset, pack);
		for (uint i = 0; i < 4; i++)
			syncVocEntry(ring, 26 * i, _vocQueuePlain[i], 10);
		ring.u16(0x68, _vocQueueHead);
		ring.u16(0x6A, _vocQueueTail);
		if (!pack) {
			_vocQueueHead &= 3;
			_vocQueueTail &= 3;
		}
	}
}

// Every actor record, the root included, sits at id * actorRecordSize() in the actor section. The
// running generation's record size therefore decides every offset.
void TumbryEngine::packActors(bool pack) {
	const uint32 size = actorRecordSize();
	const bool wideArea = _engineVersion != 1;
	NearCursor c(_nearMemory, _nearActorsOffset, pack);
	for (uint32 id = 0; id < _actors.size(); id++) {
		Actor &a = _actors[id];
		// For example, with 0x56-byte records actor 3 starts at byte 258.
		const uint32 at = id * size;
		c.u32(at + 0, a.pc);
		c.u32(at + 4, a.returnPc);
		c.u32(at + 8, a.startPc);
		c.i32(at + 12, a.x);
		c.i32(at + 16, a.y);
		c.u32(at + 20, a.frame);
		c.i32(at + 24, a.moveDx);
		c.i32(at + 28, a.moveDy);
		c.u32(at + 32, a.keyHandlerPc);
		c.u16(at + 36, a.localEntry2);
		c.u16(at + 38, a.localEntry3);
		c.u16(at + 40, a.handle);
		c.u8(at + 42, a.visible);
		c.u8(at + 43, a.active);
		c.u16(at + 44, a.parent);
		c.u16(at + 46, a.frontLast);
		c.u16(at + 48, a.frontFirst);
		c.u16(at + 50, a.backFirst);
		c.u16(at + 52, a.next);
		c.u16(at + 54, a.prev);
		c.u16(at + 56, a.moveTicks);
		c.u8(at + 58, a.moveWait);
		c.u16(at + 59, a.arrivalKey);
		c.u16(at + 61, a.watchKey);
		c.u8(at + 63, a.watchFlags);
		c.u16(at + 64, a.waitTicks);
		c.u16(at + 66, a.waitOvershoot);
		c.u8(at + 68, a.treeVisible);
		c.i16(at + 69, a.lastRect.left);
		c.i16(at + 71, a.lastRect.top);
		c.i16(at + 73, a.lastRect.right);
		c.i16(at + 75, a.lastRect.bottom);
		uint32 next;
		// With a 32-bit area, the draw flag lands at 81 and the draw value fills 82..85, ending at
		// 86 = 0x56. With a 16-bit area they land at 79 and 80..83, ending at 84 = 0x54.
		if (wideArea) {
			c.u32(at + 77, a.lastRect.area);
			next = at + 81;
		} else {
			uint16 area = (uint16)a.lastRect.area;
			c.u16(at + 77, area);
			a.lastRect.area = area;
			next = at + 79;
		}
		c.u8(next, a.drawFlag);
		c.u32(next + 1, a.drawValue);
		// Only the 0x57-byte record has room for the mouse-over byte at offset 86.
		if (size == 0x57)
			c.u8(at + 86, a.mouseOver);
	}
}

// In order, this handles the scene-song header, the music channels, the PC cells, the string-table
// values, the handle table, the actors and the key bits, each in its own near-memory section.
void TumbryEngine::syncSceneTables(bool pack) {
	NearCursor music(_nearMemory, _nearMusicOffset, pack);
	music.flag(0, _sceneSongsActive);
	music.u16(1, _sceneSongEntryCount);
	music.u16(3, _sceneSongSlotSize);
	for (uint i = 0; i < 16; i++) {
		// Entries pass through a 16-bit word. On pack the live value is kept as it was; on unpack
		// the stored word replaces it.
		uint16 entry = (uint16)_sceneSongEntries[i];
		music.u16(5 + 2 * i, entry);
		_sceneSongEntries[i] = pack ? _sceneSongEntries[i] : entry;
	}
	// The music section holds the flag at 0, the count at 1, the slot size at 3 and sixteen words
	// at 5..0x24. Generation 3 and hi-res add six volumes at 0x25 and six end keys at 0x31, so
	// channel data starts at 0x3D instead of 0x25.
	uint32 at = 0x25;
	if (_engineVersion == 3 || _hiResMode) {
		for (uint i = 0; i < 6; i++) {
			music.u16(0x25 + 2 * i, _sceneSongVolumes[i]);
			music.u16(0x31 + 2 * i, _sceneSongEndKeys[i]);
		}
		at = 0x3D;
	}
	// Each playlist entry takes 27 bytes (2 + 2 + 1 + 2 + ten 2-byte marker keys). After a
	// channel's playlist come its entry count and twelve signed words, 26 bytes more.
	for (MusicChannel &channel : _musicChannels) {
		for (MusicPlaylistEntry &entry : channel.playlist) {
			music.u16(at, entry.songNumber);
			music.u16(at + 2, entry.doneKey);
			music.u8(at + 4, entry.flag);
			music.u16(at + 5, entry.markerCount);
			for (uint k = 0; k < 10; k++)
				music.u16(at + 7 + 2 * k, entry.markerKeys[k]);
			at += 27;
		}
		music.u16(at, channel.entryCount);
		// On unpack the channel's entry count is clamped to at most 5.
		if (!pack)
			channel.entryCount = std::min<uint16>(channel.entryCount, 5);
		int16 *fields[12] = {&channel.volumeCurrent, &channel.volumeTarget, &channel.volumeRemaining,
		                     &channel.volumeBase,    &channel.rateCurrent,   &channel.rateTarget,
		                     &channel.rateRemaining, &channel.rateBase,      &channel.pitchCurrent,
		                     &channel.pitchTarget,   &channel.pitchRemaining, &channel.pitchBase};
		for (uint f = 0; f < 12; f++)
			music.i16(at + 2 + 2 * f, *fields[f]);
		at += 26;
	}

	NearCursor cells(_nearMemory, _nearPcCellsOffset, pack);
	for (uint i = 0; i < kPcCellCount; i++)
		cells.u32(4 * i, _pcCells[i]);
	NearCursor values(_nearMemory, _nearValuesOffset, pack);
	// Only the first valueCount entries are synced: the smaller of the table's size and the low 15
	// bits of _valueCount.
	const uint32 valueCount = std::min<uint32>(_stringTable.size(), _valueCount & 0x7FFF);
	for (uint32 i = 0; i < valueCount; i++)
		values.u16(2 * i, _stringTable[i]);
	NearCursor handles(_nearMemory, _nearHandlesOffset, pack);
	for (uint32 i = 0; i < _actorHandles.size(); i++)
		handles.u16(2 * i, _actorHandles[i]);
	packActors(pack);
	// Key bits are copied as raw bytes, with no byte-order change.
	if (!_keyBits.empty())
		NearCursor(_nearMemory, _nearKeyBitsOffset, pack).bytes(0, _keyBits.data(), _keyBits.size());
}

// Does nothing while near memory is unallocated; otherwise it writes every live table into it.
// environmentPackToXms runs this before copying near memory out.
void TumbryEngine::sceneBlockPackRuntimeState() {
	if (_nearMemory.empty())
		return;
	packMusicSections(true);
	if (_engineVersion != 3 && _hiResMode)
		soundPackState();
	syncSceneTables(true);
	if (_engineVersion == 3 || _hiResMode) {
		if (_hasAnimationFile) {
			// An animation record that would run past near memory stops the engine here, while the
			// unpack path skips it instead.
			if ((uint64)_nearExtraOffset + animRecordSize() > _nearMemory.size())
				error("Near memory section at 0x%X is outside the %u-byte block", _nearExtraOffset,
				      (uint32)_nearMemory.size());
			animFilePackState(_nearMemory.data() + _nearExtraOffset);
		}
		if (_engineVersion == 3)
			soundPackState();
	}
}

// Reads a snapshot back in this order: the music section first, then animation and sound state for
// generation 3 or hi-res, and the scene tables last.
void TumbryEngine::sceneBlockUnpackRuntimeState() {
	if (_nearMemory.empty())
		return;
	packMusicSections(false);
	if (_engineVersion == 3 || _hiResMode) {
		if (_hasAnimationFile && (uint64)_nearExtraOffset + animRecordSize() <= _nearMemory.size())
			animFileUnpackState(_nearMemory.data() + _nearExtraOffset);
		soundUnpackState();
	}
	syncSceneTables(false);
}

// Slots count from 1, and slot n occupies bytes (n - 1) * size onward in the environment XMS
// block. With 4096 bytes of near memory, slot 3 starts at 8192. Slot 0 is refused.
void TumbryEngine::environmentPackToXms(uint8 *source, uint16 slot) {
	if (slot == 0 || _nearMemory.empty())
		error("Invalid environment XMS destination %u", slot);
	sceneBlockPackRuntimeState();
	const uint32 size = _nearMemory.size();
	// The source is near memory itself; the copy may not run past its end.
	if (source < _nearMemory.data() || (uint64)(source - _nearMemory.data()) + size > _nearMemory.size())
		error("Environment XMS destination %u is outside the allocated block", slot);
	// Because size equals the whole block, the check above accepts only a source at the very start
	// of near memory. A nonzero result from xmsTransfer is treated as failure.
	XmsMove move = {size, 0, 0, _environmentXmsHandle, (uint32)(slot - 1) * size, source, nullptr};
	if (xmsTransfer(move) != 0)
		error("Environment XMS destination %u is outside the allocated block", slot);
}

// Loads a snapshot slot into near memory, unpacks it into live state, then restarts music and the
// palette from it. The first 15 key-bit bytes are saved beforehand and written back at the end, so
// those key bits outlive the scene switch.
void TumbryEngine::sceneStartWithMusic(uint16 slot) {
	byte savedKeys[15];
	const uint32 kept = std::min<uint32>(15, _keyBits.size());
	if (kept)
		memcpy(savedKeys, _keyBits.data(), kept);
	if (!_audioPaused && _musicDriver)
		_musicDriver->musicStopAll(1);
	if (slot == 0 || _nearMemory.empty())
		error("Invalid environment XMS source %u", slot);
	const uint32 size = _nearMemory.size();
	// The load copies straight to the start of near memory, so it is allowed only while the base
	// section starts at offset 0.
	if (_nearBaseOffset != 0)
		error("Environment XMS source %u is outside the allocated block", slot);
	XmsMove move = {size, _environmentXmsHandle, (uint32)(slot - 1) * size, 0, 0, nullptr, _nearMemory.data()};
	if (xmsTransfer(move) != 0)
		error("Environment XMS source %u is outside the allocated block", slot);
	sceneBlockUnpackRuntimeState();
	midiSyncAndScan();
	if (!_audioPaused)
		midiRestartChannels();
	// The root actor's x and y are read as palette and brightness. The low 16 bits of x pick the
	// palette, and a nonzero y sets brightness from its low byte. actorSetPos writes these same
	// fields.
	if (!_actors.empty()) {
		paletteLoadWithFade((uint16)(_actors[0].x & 0xFFFF), 0);
		if (_actors[0].y != 0)
			paletteApplyBrightness((uint16)(_actors[0].y & 0xFF));
	}
	// Writes back at most as many bytes as the restored key-bit table still has.
	if (kept)
		memcpy(_keyBits.data(), savedKeys, std::min<uint32>(kept, _keyBits.size()));
	if (_engineVersion == 3)
		restoreWaveStateAfterSceneStart();
}

// ---- music file and per-scene songs -----------------------------------------------------------

bool TumbryEngine::sceneOpen(uint32 musicOffset) {
	_nearMusicOffset = musicOffset;
	_sceneSongEntryCount = 0;
	_sceneSongsActive = false;
	// Until sceneEntryInit splits it, the whole song buffer is one slot: 30000 bytes in generation
	// 3, 20000 otherwise. The buffer is sized only when empty, so one left from earlier keeps its
	// size.
	_sceneSongSlotSize = _engineVersion == 3 ? 30000 : 20000;
	if (_musicBuffer.empty())
		_musicBuffer.resize(_sceneSongSlotSize);
	delete _musicFile;
	_musicFile = pathFOpen(Common::Path("MIDIFILE.DAT"), true);
	if (!_musicFile)
		return false;
	byte head[4];
	// The header is 4 bytes: 'C', then 'M' or 'm', then the entry count as a little-endian word.
	// Any other start closes the file and fails the open.
	if (_musicFile->read(head, 4) != 4 || head[0] != 'C' || (head[1] != 'M' && head[1] != 'm')) {
		delete _musicFile;
		_musicFile = nullptr;
		return false;
	}
	_musicEntryCount = (uint16)(head[2] | (head[3] << 8));
	// A missing MIDI device only produces a warning; the open still succeeds.
	if (!midiPlyrStart())
		warning("Tumbry: no MIDI device could be opened; the game plays without music");
	_musicFileOpen = true;
	memset(_sceneSongEntries, 0, sizeof(_sceneSongEntries));
	midiInitChannels();
	return true;
}

// Does nothing unless sceneOpen succeeded. In generation 3 it also sets both wave levels to 255.
void TumbryEngine::sceneShutdown() {
	if (!_musicFileOpen)
		return;
	midiPlyrStop();
	delete _musicFile;
	_musicFile = nullptr;
	_musicBuffer.clear();
	if (_engineVersion == 3)
		_waveLeft = _waveRight = 255;
	_musicFileOpen = false;
}

void TumbryEngine::sceneEntryInit(uint16 count) {
	if (_musicDriver)
		_musicDriver->musicStopAll(1);
	_sceneSongEntryCount = count;
	_sceneSongsActive = true;
	// The buffer is split into count equal slots, so in generation 3 a count of 4 gives 7500 bytes
	// each. A count of 0 leaves slot size 0, which puts every slot at offset 0.
	_sceneSongSlotSize = count == 0 ? 0 : (uint16)((_engineVersion == 3 ? 30000 : 20000) / count);
	// Only the first 16 entries exist; they are marked empty with 0xFFFF.
	for (uint i = 0; i < count && i < 16; i++)
		_sceneSongEntries[i] = 0xFFFF;
	if (_engineVersion == 3 || _hiResMode) {
		for (uint i = 0; i < 6; i++) {
			_sceneSongVolumes[i] = 100;
			_sceneSongEndKeys[i] = 0;
		}
	}
}

void TumbryEngine::sceneEntryStop() {
	if (_musicDriver)
		_musicDriver->musicStopAll(1);
	_sceneSongsActive = false;
}

// Each table record is 6 bytes: a 16-bit length, then a 32-bit file offset, both little-endian.
bool TumbryEngine::readMusicEntry(uint16 entry, uint16 &length, uint32 &offset) {
	// Songs are numbered within the file's table; anything else has no record to read.
	if (entry >= _musicEntryCount || (uint32)entry * 6 + 6 > _sceneEntriesXmsSize)
		return false;
	uint8 record[6];
	objHdrReadFromXms(record, _sceneEntriesXmsOffset, 6, entry);
	length = (uint16)(record[0] | (record[1] << 8));
	offset = record[2] | (record[3] << 8) | (record[4] << 16) | ((uint32)record[5] << 24);
	return true;
}

bool TumbryEngine::sceneEntryLoad(uint16 entry, uint16 slot) {
	uint16 length;
	uint32 offset;
	if (!_musicFileOpen || !_musicFile || !readMusicEntry(entry, length, offset))
		return false;
	// In generation 2 split into 4, slots hold 5000 bytes, so slot 3 starts at 15000 and a
	// 5000-byte song just fits a 20000-byte buffer. The length test is written as a subtraction so
	// it cannot overflow.
	const uint32 d = (uint32)slot * _sceneSongSlotSize;
	if (d > _musicBuffer.size() || length > _musicBuffer.size() - d)
		return false;
	if (!_musicFile->seek(offset))
		return false;
	if (_musicFile->read(_musicBuffer.data() + d, length) != length)
		return false;
	// Only slots 0..15 record which entry they hold; a load into a higher slot still succeeds.
	if (slot < 16)
		_sceneSongEntries[slot] = entry;
	return true;
}

// A song's length is its 6-byte header plus the word at bytes 4..5, so a word of 1000 hands 1006
// bytes to the driver. A song that would run past the buffer is not played, though the driver slot
// has already been stopped.
void TumbryEngine::midiPlaySongAtFrame(uint16 driverSlot, uint16 songSlot) {
	if (!_musicDriver || driverSlot >= 6)
		return;
	_musicDriver->musicStopSong(1, driverSlot);
	const uint32 d = (uint32)songSlot * _sceneSongSlotSize;
	if (d > _musicBuffer.size() || _musicBuffer.size() - d < 6)
		return;
	const uint32 length = 6u + (_musicBuffer[d + 4] | (_musicBuffer[d + 5] << 8));
	if (length > _musicBuffer.size() - d)
		return;
	_musicDriver->musicPlaySong(_musicBuffer.data() + d, length, driverSlot);
	// Generation 3 and hi-res play at the per-slot volume from sceneEntrySetVolume and clear that
	// slot's end key; other modes always play at 100.
	if (_engineVersion == 3 || _hiResMode) {
		_musicDriver->musicSetVolume(_sceneSongVolumes[driverSlot], driverSlot);
		_sceneSongEndKeys[driverSlot] = 0;
	} else {
		_musicDriver->musicSetVolume(100, driverSlot);
	}
}

void TumbryEngine::midiStopSong(uint16 driverSlot) {
	if (_musicDriver && driverSlot < 6)
		_musicDriver->musicStopSong(1, driverSlot);
}

// The volume is stored even without a driver, so a later midiPlaySongAtFrame still applies it.
void TumbryEngine::sceneEntrySetVolume(uint16 driverSlot, uint16 volume) {
	if (driverSlot >= 6)
		return;
	_sceneSongVolumes[driverSlot] = volume;
	if (_musicDriver)
		_musicDriver->musicSetVolume(volume, driverSlot);
}

// Channel 0 loads at the start of the music buffer and channel 1 at its end, so both fit together
// when their lengths add up to no more than the buffer. Returns the data pointer or null; on any
// failure the channel's songSize becomes 0.
uint8 *TumbryEngine::spriteLoadFromFile(uint16 entry, uint16 channel) {
	uint16 length = 0;
	uint32 offset = 0;
	uint8 *result = nullptr;
	if (channel < 2 && _musicFile && readMusicEntry(entry, length, offset) && length != 0 &&
	    length <= _musicBuffer.size()) {
		uint8 *dest = channel == 0 ? _musicBuffer.data() : _musicBuffer.data() + _musicBuffer.size() - length;
		_musicChannels[channel].songSize = length;
		if (_musicFile->seek(offset) && _musicFile->read(dest, length) == length)
			result = dest;
	}
	if (!result && channel < 2)
		_musicChannels[channel].songSize = 0;
	return result;
}

} // namespace Tumbry
