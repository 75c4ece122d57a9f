// The animation record packed with a scene, rebuilt from ANMFILE.DAT when the
// scene is restored; and the whole sound of an animation for the player.

#include "common/textconsole.h"

#include "music/midiplyr.h"
#include "common/endian.h"

#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

namespace {

/** Offsets of the animation record's fields in the two flavours. */
struct AnimRecordLayout {
	// Bytes 0–15 hold the header, 16 the index, 18 the frame counter and 20 the active flag. The
	// run-length flavour adds a frame-buffer flag at 21, which moves every later field up by one.
	uint32 held, frameKey, hasSound, actor, drawCost, presentCost, vocCounter, soundSize, resume, chunks;
};

// The chunks are six 10-byte entries: source offset, storage offset and size.
const AnimRecordLayout kRunLengthLayout = {22, 23, 25, 26, 28, 30, 32, 36, 40, 44};
const AnimRecordLayout kDravelLayout = {21, 22, 24, 25, 27, 29, 31, 35, 39, 43};

} // namespace

// Writes the animation state into a zeroed record of animRecordSize() bytes, using the layout of
// the open file's flavour.
void TumbryEngine::animFilePackState(uint8 *record) {
	if (!record)
		return;
	const AnimRecordLayout &layout = _animDravel ? kDravelLayout : kRunLengthLayout;
	memset(record, 0, animRecordSize());
	memcpy(record, _animHeader, 16);
	WRITE_LE_UINT16(record + 16, _animIndex);
	WRITE_LE_UINT16(record + 18, _animFrameCounter);
	record[20] = _animActive ? 1 : 0;
	if (!_animDravel)
		record[21] = _animFrameBuffer.empty() ? 0 : 1;
	record[layout.held] = _animHeld ? 1 : 0;
	WRITE_LE_UINT16(record + layout.frameKey, _animFrameKey);
	record[layout.hasSound] = _animHasSound ? 1 : 0;
	WRITE_LE_UINT16(record + layout.actor, _animActorHandle);
	WRITE_LE_UINT16(record + layout.drawCost, _animDrawCost);
	WRITE_LE_UINT16(record + layout.presentCost, _animPresentCost);
	// Unpacking restores the driver's clock to this value, so frames stay due at the same clock
	// readings.
	WRITE_LE_UINT32(record + layout.vocCounter, _musicDriver ? _musicDriver->getVocCounter() : 0);
	WRITE_LE_UINT32(record + layout.soundSize, _animDravel ? _animSoundBytes : _animSoundStorage.size());
	WRITE_LE_UINT32(record + layout.resume, _animResumePos);
	for (uint i = 0; i < 6; i++) {
		uint8 *chunk = record + layout.chunks + 10 * i;
		WRITE_LE_UINT32(chunk, _animSoundChunks[i].sourceOffset);
		WRITE_LE_UINT32(chunk + 4, _animSoundChunks[i].storageOffset);
		WRITE_LE_UINT16(chunk + 8, _animSoundChunks[i].size);
	}
}

// Ends and releases the current animation, then reads the record with the layout of the flavour
// currently open. The file must therefore already be parsed with the flavour the record was packed
// with.
void TumbryEngine::animFileUnpackState(const uint8 *record) {
	if (!record)
		return;
	const AnimRecordLayout &layout = _animDravel ? kDravelLayout : kRunLengthLayout;
	animFrameShutdown(true);

	memcpy(_animHeader, record, 16);
	_animIndex = READ_LE_UINT16(record + 16);
	_animFrameCounter = READ_LE_UINT16(record + 18);
	_animActive = record[20] != 0;
	_animHeld = record[layout.held] != 0;
	_animFrameKey = READ_LE_UINT16(record + layout.frameKey);
	_animHasSound = record[layout.hasSound] != 0;
	_animActorHandle = READ_LE_UINT16(record + layout.actor);
	_animDrawCost = READ_LE_UINT16(record + layout.drawCost);
	_animPresentCost = READ_LE_UINT16(record + layout.presentCost);
	const uint32 vocCounter = READ_LE_UINT32(record + layout.vocCounter);
	const uint32 soundSize = READ_LE_UINT32(record + layout.soundSize);
	_animSoundBytes = _animDravel ? soundSize : 0;
	const uint32 resume = READ_LE_UINT32(record + layout.resume);
	// The run-length flavour rebuilds up to the recorded storage size, and Dravel up to the
	// furthest end among the six chunks.
	uint32 target = _animDravel ? 0 : soundSize;
	for (uint i = 0; i < 6; i++) {
		const uint8 *chunk = record + layout.chunks + 10 * i;
		_animSoundChunks[i].sourceOffset = READ_LE_UINT32(chunk);
		_animSoundChunks[i].storageOffset = READ_LE_UINT32(chunk + 4);
		_animSoundChunks[i].size = READ_LE_UINT16(chunk + 8);
		if (_animDravel)
			target = std::max<uint32>(target, _animSoundChunks[i].storageOffset + _animSoundChunks[i].size);
	}

	// A record without an actor to show it is no animation: nothing to rebuild or decode into.
	if (_animActorHandle == 0) {
		_animActive = false;
		_animHasSound = false;
		return;
	}
	if (Actor *actor = animActor(_animActorHandle))
		actor->frame = 0x00FFFFFF;
	_animFrameBuffer.clear();
	// The frame is only cleared, not decoded; the picture returns at the next frame command.
	_animFrameBuffer.resize(framebufferBytes(), 0xFF);
	if (!_animActive)
		return;
	if (_animIndex < _animOffsets.size()) {
		const uint32 start = _animOffsets[_animIndex] + 16;
		// The resume position must lie inside the file.
		if (start > _animData.size() || resume > _animData.size() - start)
			error("Invalid restored stream position in ANMFILE.DAT");
		_animStreamPos = start + resume;
		_animResumePos = resume;
	}
	// The recorded total is only a target for the rebuild; it cannot be more than the file holds.
	animFileRebuildStorage(std::min<uint32>(target, _animData.size()));
	if (_musicDriver) {
		// The clock restarts from the saved value and runs again.
		_musicDriver->setIncreaseVocCounter(1);
		_musicDriver->setVocCounter(vocCounter);
	}
}

// Replays the sound and block-list commands from the first command up to the stream position,
// without decoding frames. This makes the storage, chunk list and block list match what the live
// ticks built. Storage stops growing at target, and replay ends at the first Dravel frame command
// of 8 bytes or less.
void TumbryEngine::animFileRebuildStorage(uint32 target) {
	_animSoundStorage.clear();
	memset(_animBlockList, 0, sizeof(_animBlockList));
	_animBlockListSize = _animBlockSplit = 0;
	_animBlockWide = false;
	memset(_animSoundChunks, 0, sizeof(_animSoundChunks));
	if (_animIndex >= _animOffsets.size())
		return;
	const uint32 first = _animOffsets[_animIndex] + 16;
	// Nothing has been played yet when the stream stands at the first command.
	if (_animStreamPos <= first || first >= _animData.size())
		return;
	const uint32 h = _animDravel ? 8 : 4;
	uint32 pos = first;
	while (pos < _animStreamPos) {
		if (pos > _animData.size() || _animData.size() - pos < h)
			error("ANMFILE.DAT is truncated while rebuilding animation storage");
		uint16 tag, argument;
		int32 size;
		animCommandHeader(pos, tag, size, argument);
		if (_animDravel && size <= 8 && tag == 0x5246)
			return;
		if (size < (int32)h || (uint32)size > _animData.size() - pos) {
			uint8 header[8];
			animFormatHeader(pos, header);
			error("Invalid command while rebuilding animation storage: index=%u frameKey=%u position=%u target=%u "
			      "command=0x%04X size=%u signedSize=%d header=%02X %02X %02X %02X %02X %02X %02X %02X",
			      _animIndex, _animFrameKey, pos, target, tag, (uint32)size, size, header[0], header[1], header[2],
			      header[3], header[4], header[5], header[6], header[7]);
		}
		const uint8 *payload = _animData.data() + pos + h;
		const uint32 payloadSize = (uint32)size - h;
		// These are the sound and block-list tag values. The last chunk is cut short so the
		// storage ends exactly at target.
		if (tag == 0x4356) {
			if (_animSoundStorage.size() < target)
				animRecordChunk(pos + h - first, payload,
				                std::min<uint32>(payloadSize, target - _animSoundStorage.size()));
		} else if (tag == 0x5842) {
			animHandleBlockList(payload, payloadSize, argument);
		}
		pos += (uint32)size;
	}
}

// Fills a window of _soundDataLength bytes with the animation's sound. The window comes straight
// from storage when storage is large enough. Otherwise it comes from the recorded chunks around
// from and then, if needed, from a walk over the whole stream. Failures set _soundError instead of
// stopping.
void TumbryEngine::animFileRestoreSoundStorage(uint32 from) {
	const uint32 length = _soundDataLength;
	_soundWindow.clear();
	_soundWindow.resize(length);
	_soundWindowStart = 0;
	_soundWindowEnd = length;
	if (from > length) {
		_soundError = true;
		return;
	}
	if (_animSoundStorage.size() >= length) {
		if (length)
			memcpy(_soundWindow.data(), _animSoundStorage.data(), length);
		return;
	}
	if (_animIndex >= _animOffsets.size()) {
		_soundError = true;
		return;
	}
	const uint32 first = _animOffsets[_animIndex] + 16;
	const auto copyPayload = [&](uint32 storageOffset, uint32 sourceOffset, uint32 size) {
		if (storageOffset >= length || (uint64)first + sourceOffset >= _animData.size())
			return;
		const uint32 n = std::min<uint32>({size, length - storageOffset,
		                                   (uint32)(_animData.size() - ((uint64)first + sourceOffset))});
		memcpy(_soundWindow.data() + storageOffset, _animData.data() + first + sourceOffset, n);
	};

	for (int i = 0; i < 6; i++) {
		const AnimSoundChunk &chunk = _animSoundChunks[i];
		// This finds the chunk holding from. The copy then covers that chunk and every newer one,
		// lower indices being newer.
		if (chunk.size == 0 || from < chunk.storageOffset || from >= chunk.storageOffset + chunk.size)
			continue;
		uint32 highest = 0;
		for (int k = i; k >= 0; k--) {
			copyPayload(_animSoundChunks[k].storageOffset, _animSoundChunks[k].sourceOffset, _animSoundChunks[k].size);
			highest = std::max<uint32>(highest, _animSoundChunks[k].storageOffset + _animSoundChunks[k].size);
		}
		// If the chunks don't reach the end of the window, the walk below refills it from offset
		// 0.
		if (highest >= length)
			return;
		break;
	}

	const uint32 h = _animDravel ? 8 : 4;
	uint32 pos = first;
	uint32 copied = 0;
	while (copied < length) {
		if (pos > _animData.size() || _animData.size() - pos < h) {
			_soundError = true;
			return;
		}
		uint16 tag, argument;
		int32 size;
		animCommandHeader(pos, tag, size, argument);
		// Dravel jump commands are only stepped over.
		if (_animDravel && size <= 8 && tag == 0x5246) {
			pos += 8;
			continue;
		}
		if (size < (int32)h || (uint32)size > _animData.size() - pos) {
			_soundError = true;
			return;
		}
		if (tag == 0x4356) {
			// Sound payloads are joined in stream order. For example, a window of 1000 with
			// payloads of 600 and 700 takes 600 and then 400.
			const uint32 n = std::min<uint32>((uint32)size - h, length - copied);
			memcpy(_soundWindow.data() + copied, _animData.data() + pos + h, n);
			copied += n;
		}
		pos += (uint32)size;
	}
}

} // namespace Tumbry
