// ANMFILE.DAT: animations with their digital sound, stepped one frame per
// frame of the main loop in time with the music driver's VOC clock.

#include "backend/system.h"
#include "common/textconsole.h"

#include "music/midiplyr.h"
#include "common/endian.h"

#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

namespace {

// These are the tags read as the first little-endian word of each command header in an animation's
// stream.
const uint16 kTagEnd = 0x2145;   // "E!"
const uint16 kTagSound = 0x4356; // "VC"
const uint16 kTagBlocks = 0x5842; // "BX"
const uint16 kTagFrame = 0x5246; // "FR"

} // namespace

// animFileTickCommands stores the current frame counter in string-table slot 14, and 0 is stored
// there once no animation is running. Nothing is stored if the table is too short.
void TumbryEngine::setNValue14(uint16 value) {
	if (_stringTable.size() > 14)
		_stringTable[14] = value;
}

// Returns 0 when no valid animation is selected.
uint32 TumbryEngine::animOffset() const {
	return _animIndex < _animOffsets.size() ? _animOffsets[_animIndex] : 0;
}

// Reads the whole file into memory. If the read fails, the file stays closed and its data stays
// empty.
bool TumbryEngine::animFileOpen() {
	_animData.clear();
	_animOffsets.clear();
	_animFileOpen = false;
	if (!readAssetFile(Common::Path("ANMFILE.DAT"), _animData))
		return false;
	return animFileParse();
}

bool TumbryEngine::animFileParse() {
	_animOffsets.clear();
	_animFileOpen = false;
	// The second byte selects the flavour: 'F' means the Dravel codec, 'A' the run/skip/dump
	// codec.
	if (_animData.size() < 16 || _animData[0] != 'C' || (_animData[1] != 'F' && _animData[1] != 'A')) {
		_animData.clear();
		return false;
	}
	const uint16 count = READ_LE_UINT16(_animData.data() + 2);
	// The 32-bit offset table starts at byte 16, so count entries need (count + 4) * 4 bytes. For
	// example, 10 animations need 56 bytes.
	if (_animData.size() < ((uint32)count + 4) * 4) {
		_animData.clear();
		return false;
	}
	_animOffsets.resize(count);
	for (uint16 i = 0; i < count; i++)
		_animOffsets[i] = READ_LE_UINT32(_animData.data() + 16 + 4 * i);
	_animDravel = _animData[1] == 'F';
	_animFileOpen = true;
	_animActive = false;
	_animHasSound = false;
	return true;
}

// Starts animation index. It does nothing if the file is closed, an animation is already active,
// or the index is out of range. It copies the 16-byte header, resets the frame, sound and block
// state, and then runs the first tick at once so that commands up to the first frame are read
// before it returns.
void TumbryEngine::animFileLoadFrame(uint16 index, uint16 frameKey, uint16 actorHandle) {
	if (!_animFileOpen || _animActive || index >= _animOffsets.size())
		return;
	if (_engineVersion == 3)
		animFrameShutdown(true);
	renderFlushCachedDirtyRects();
	_animStarted = true;
	const uint32 off = _animOffsets[index];
	// The animation header needs 16 bytes at its offset.
	if (off > _animData.size() || _animData.size() - off < 16)
		error("ANMFILE.DAT is truncated while loading animation %u", index);
	memcpy(_animHeader, _animData.data() + off, 16);
	const bool magicOk = _animDravel ? (_animHeader[0] == 'F' && _animHeader[1] == 'L')
	                                 : (_animHeader[0] == 'A' && _animHeader[1] == 'N');
	if (!magicOk)
		error("Invalid frame header in ANMFILE.DAT for animation %u", index);
	_animFrameBuffer.clear();
	// The blit and the hit test skip 0xFF bytes, so undrawn parts of the frame stay transparent.
	_animFrameBuffer.resize(framebufferBytes(), 0xFF);
	_animSoundStorage.clear();
	memset(_animSoundChunks, 0, sizeof(_animSoundChunks));
	memset(_animBlockList, 0, sizeof(_animBlockList));
	_animBlockListSize = _animBlockSplit = 0;
	_animBlockWide = false;
	_animIndex = index;
	_animFrameKey = frameKey;
	_animActorHandle = actorHandle;
	_animStreamPos = off + 16;
	_animSoundBytes = 0;
	// Header bytes 4–7 hold the sound length, bytes 8–9 the frame rate, and in the Dravel flavour
	// bytes 10–13 hold the picture width and height.
	uint32 soundLength = READ_LE_UINT32(_animHeader + 4);
	// The sound is gathered from the file itself, so it cannot be longer than the file.
	if (soundLength > _animData.size()) {
		warning("Tumbry: animation %u in ANMFILE.DAT claims %u bytes of sound; it plays silent", index, soundLength);
		soundLength = 0;
		// The header is also cleared here because it is copied into the packed record, so a
		// restored record carries the zero too.
		memset(_animHeader + 4, 0, 4);
	}
	_animHasSound = soundLength != 0;
	if (_animHasSound) {
		vocQueuePlayAll();
		vocQueuePush(0xFFFF, 0, 0);
	}
	_animFrameRate = READ_LE_UINT16(_animHeader + 8);
	// The tick below increments this, wrapping it to 0. The next tick makes it 1, and that starts
	// the VOC clock.
	_animFrameCounter = 0xFFFF;
	_animPresentCost = _animDrawCost = 0;
	_animActive = true;
	_animHeld = false;
	if (Actor *actor = animActor(actorHandle))
		actor->frame = 0x00FFFFFF;
	animFileTickCommands();
}

// Dravel headers are 8 bytes: tag, signed 32-bit size and 16-bit argument. The other flavour uses
// 4 bytes: tag and 16-bit size, with argument 0. The size includes the header.
void TumbryEngine::animCommandHeader(uint32 pos, uint16 &tag, int32 &size, uint16 &argument) const {
	const byte *p = _animData.data() + pos;
	tag = READ_LE_UINT16(p);
	if (_animDravel) {
		size = (int32)READ_LE_UINT32(p + 2);
		argument = READ_LE_UINT16(p + 6);
	} else {
		size = READ_LE_UINT16(p + 2);
		argument = 0;
	}
}

// Fills an 8-byte copy of a command header for error messages, padded with zeros. It takes at most
// 4 bytes in the run-length flavour and never reads past the end of the file.
void TumbryEngine::animFormatHeader(uint32 pos, uint8 out[8]) const {
	memset(out, 0, 8);
	const uint32 available = pos < _animData.size() ? std::min<uint32>(8, _animData.size() - pos) : 0;
	memcpy(out, _animData.data() + pos, _animDravel ? available : std::min<uint32>(available, 4));
}

// Keeps the six newest sound chunks, newest first. The oldest entry drops off the end, and the new
// one goes at [0] with its offset in _animSoundStorage, where the payload is appended. The stored
// size keeps only the low 16 bits.
bool TumbryEngine::animRecordChunk(uint32 sourceOffset, const uint8 *payload, uint32 size) {
	memmove(_animSoundChunks + 1, _animSoundChunks, 5 * sizeof(AnimSoundChunk));
	_animSoundChunks[0].sourceOffset = sourceOffset;
	_animSoundChunks[0].storageOffset = _animSoundStorage.size();
	_animSoundChunks[0].size = (uint16)size;
	const uint32 old = _animSoundStorage.size();
	_animSoundStorage.resize(old + size);
	if (size)
		memcpy(_animSoundStorage.data() + old, payload, size);
	return true;
}

// In the run-length flavour the split is the list size. In Dravel version 3, bit 15 of the
// argument marks a wide grid and its low 11 bits give the split. In other Dravel versions the
// whole argument is the split. Bytes beyond the list buffer are dropped, and unused bytes are
// zero.
void TumbryEngine::animHandleBlockList(const uint8 *payload, uint32 size, uint16 argument) {
	_animBlockListSize = (uint16)std::min<uint32>(size, 0xFFFF);
	if (!_animDravel) {
		_animBlockWide = false;
		_animBlockSplit = (uint16)std::min<uint32>(size, 0xFFFF);
	} else if (_engineVersion == 3) {
		_animBlockWide = (argument & 0x8000) != 0;
		_animBlockSplit = argument & 0x7FF;
	} else {
		_animBlockWide = false;
		_animBlockSplit = argument;
	}
	memset(_animBlockList, 0, sizeof(_animBlockList));
	memcpy(_animBlockList, payload, std::min<uint32>(size, sizeof(_animBlockList)));
}

// Advances one frame and runs commands until a frame command or the end command. Sound and
// block-list commands in between are all handled in the same tick. While held, nothing advances.
void TumbryEngine::animFileTickCommands() {
	if (!_hasAnimationFile)
		return;
	if (!_animActive) {
		setNValue14(0);
		return;
	}
	if (_animHeld)
		return;
	_animFrameCounter++;
	// The driver's VOC clock restarts at zero on frame 1, so it and animFrameDue count from the
	// same point.
	if (_animFrameCounter == 1 && _musicDriver) {
		_musicDriver->setIncreaseVocCounter(1);
		_musicDriver->setVocCounter(0);
	}
	setNValue14(_animFrameCounter);

	const uint32 h = _animDravel ? 8 : 4;
	// Resume positions and sound source offsets are stored relative to the first command.
	const uint32 base = animOffset() + 16;
	for (;;) {
		const uint32 pos = _animStreamPos;
		if (pos > _animData.size() || _animData.size() - pos < h)
			error("ANMFILE.DAT is truncated while reading an animation command");
		uint16 tag, argument;
		int32 size;
		animCommandHeader(pos, tag, size, argument);
		uint8 header[8];
		animFormatHeader(pos, header);
		// A Dravel frame command of size 8 or less carries a signed jump. Its target becomes the
		// resume position for a packed record, while the live stream only steps past the 8-byte
		// header and the tick ends without decoding. For example, pos 1000, size -200 and base 100
		// give resume 700.
		if (_animDravel && size <= 8 && tag == kTagFrame) {
			const int64 target = (int64)pos + size;
			if (target < 0 || target > (int64)_animData.size())
				error("Invalid Dravel animation frame command cursor: index=%u frameKey=%u position=%u command=0x%04X "
				      "signedSize=%d header=%02X %02X %02X %02X %02X %02X %02X %02X",
				      _animIndex, _animFrameKey, pos, kTagFrame, size, header[0], header[1], header[2], header[3],
				      header[4], header[5], header[6], header[7]);
			_animResumePos = (uint32)(target - base);
			_animStreamPos += 8;
			return;
		}
		const uint32 remaining = _animData.size() - pos;
		// The size must cover at least its own header and fit inside the file.
		if (size < (int32)h || (uint32)size > remaining)
			error("Invalid animation command size in ANMFILE.DAT: index=%u frameKey=%u position=%u command=0x%04X "
			      "size=%u headerSize=%u remaining=%u argument=%u dravel=%u engineVersion=%u "
			      "header=%02X %02X %02X %02X %02X %02X %02X %02X",
			      _animIndex, _animFrameKey, pos, tag, (uint32)size, h, remaining, argument, _animDravel ? 1 : 0,
			      _engineVersion, header[0], header[1], header[2], header[3], header[4], header[5], header[6],
			      header[7]);
		_animStreamPos = pos + (uint32)size;
		// A record packed now resumes at the next command.
		_animResumePos = pos + (uint32)size - base;
		const uint8 *payload = _animData.data() + pos + h;
		const uint32 payloadSize = (uint32)size - h;
		switch (tag) {
		case kTagEnd:
			animEndPlayback();
			return;
		case kTagSound:
			// The source offset is relative to the first command, which is the form
			// animFileRestoreSoundStorage adds back. Only the Dravel flavour counts bytes in
			// _animSoundBytes; packing the other flavour uses the storage size instead.
			animRecordChunk(pos + h - base, payload, payloadSize);
			if (_animDravel)
				_animSoundBytes += payloadSize;
			break;
		case kTagBlocks:
			animHandleBlockList(payload, payloadSize, argument);
			break;
		case kTagFrame:
			// In the run-length flavour, a frame command of 8 bytes or less ends the tick without
			// decoding. Dravel ones were handled above.
			if (size <= 8)
				return;
			if (_animFrameBuffer.empty())
				return; // nothing to decode into (a record restored without its frame)
			if (_animDravel) {
				animDecodeDravel(payload, payloadSize);
			} else {
				// Run-length frames are whole screens, so they are copied straight to the front
				// buffer, up to 64000 bytes, and the screen is invalidated. Dravel frames stay in
				// the frame buffer until animFrameBlitAt draws them.
				animDecompressRle(payload, payloadSize, _animFrameBuffer.data(), _animFrameBuffer.size());
				if (frontBuffer()) {
					memcpy(frontBuffer(), _animFrameBuffer.data(),
					       std::min<uint32>(64000, std::min(_animFrameBuffer.size(), _frontBuffer.size())));
					renderRequestFullFrameInvalidation();
				}
			}
			return;
		default:
			error("Unknown animation command 0x%04X in ANMFILE.DAT", tag);
		}
	}
}

// Stops playback and sets the frame key bit, if any, once. The frame buffer and actor stay in
// place; animFrameShutdown(true) releases them.
void TumbryEngine::animEndPlayback() {
	if (!_animActive)
		return;
	setNValue14(0);
	if (_animHasSound)
		vocQueuePlayAll();
	if (_animFrameKey != 0)
		keyBitSet(_animFrameKey);
	_animFrameKey = 0;
	_animSoundStorage.clear();
	_animActive = false;
}

// Holding stops both the tick and the driver's VOC counter, so the due time and the clock stay in
// step.
void TumbryEngine::animFrameSetReady(bool held) {
	if (!_animActive || held == _animHeld)
		return;
	if (_musicDriver)
		_musicDriver->setIncreaseVocCounter(held ? 0 : 1);
	_animHeld = held;
}

// With releaseFrame false the last frame remains available to draw.
void TumbryEngine::animFrameShutdown(bool releaseFrame) {
	animEndPlayback();
	if (!releaseFrame)
		return;
	_animFrameBuffer.clear();
	if (Actor *actor = animActor(_animActorHandle))
		actor->frame = 0;
	_animActorHandle = 0;
}

// Returns null for handle 0 or an unknown handle.
TumbryEngine::Actor *TumbryEngine::animActor(uint16 handle) {
	const uint16 id = handle < _actorHandles.size() ? sceneGetHandle(handle) : 0;
	return id != 0 ? actorGetPtr(id) : nullptr;
}

void TumbryEngine::animFileShutdown() {
	animFrameShutdown(true);
	_animData.clear();
	_animOffsets.clear();
	_animFileOpen = false;
	_animDravel = false;
	_animStarted = false;
}

// Gives the VOC clock value at which the current frame is due, with both values read as signed
// 16-bit. For example, rate 10 and counter 5 give 50. A rate of 0 is fatal.
int16 TumbryEngine::animFrameDue() const {
	const int16 rate = (int16)_animFrameRate;
	if (rate == 0)
		error("Invalid VOC clock frequency in ANMFILE.DAT");
	return (int16)((int32)(int16)_animFrameCounter * 100 / rate);
}

// Decides whether to draw this frame or drop it to catch up. The tolerance is 100 / rate, which is
// one frame interval; mode 1 halves it and adds the draw cost to the lag. For example, with rate
// 10, clock 75, due 60 and present cost 2, the lag plus cost is 17, which exceeds 10, so the frame
// is dropped.
bool TumbryEngine::animFrameShouldDraw(uint16 mode) {
	if (!_animActive || _animHeld || _animFrameCounter == 0)
		return true;
	const int16 rate = (int16)_animFrameRate;
	int16 tolerance = rate == 0 ? 0 : (int16)(100 / rate);
	if (mode == 1)
		tolerance = (int16)(tolerance / 2);
	int16 lag = 0;
	const uint32 counter = _musicDriver ? _musicDriver->getVocCounter() : 0;
	if (counter != 0)
		lag = (int16)((uint16)counter - (uint16)animFrameDue());
	if (mode == 1)
		lag = (int16)(lag + (int16)_animDrawCost);
	if (tolerance >= (int16)(lag + (int16)_animPresentCost))
		return true;
	// Each dropped frame lowers both recorded costs by one.
	if ((int16)_animDrawCost > 0)
		_animDrawCost--;
	if ((int16)_animPresentCost > 0)
		_animPresentCost--;
	return false;
}

// Slots 1 and 2 bracket drawing, and slots 3 and 4 bracket presenting. Each cost is the difference
// in VOC clock units, so 1 must be recorded before 2 and 3 before 4.
void TumbryEngine::animFrameRecordVocCounter(uint16 slot) {
	if (!_animActive || _animHeld || _animFrameCounter == 0 || !_musicDriver)
		return;
	const uint32 c = _musicDriver->getVocCounter();
	switch (slot) {
	case 1:
		_animDrawStart = c;
		break;
	case 2:
		_animDrawCost = (uint16)(c - _animDrawStart);
		break;
	case 3:
		_animPresentStart = c;
		break;
	case 4:
		_animPresentCost = (uint16)(c - _animPresentStart);
		break;
	default:
		break;
	}
}

// Waits in 1 ms steps while the clock is more than present cost + 3 units short of the due time,
// processing events on each step. For example, due 60 with cost 2 waits until the clock reaches
// 55. A stopped clock (0) never waits.
void TumbryEngine::animFrameWaitForVocCounter() {
	if (!_animActive || _animHeld || _animFrameCounter == 0)
		return;
	for (;;) {
		const uint32 counter = _musicDriver ? _musicDriver->getVocCounter() : 0;
		const int16 lead = counter == 0 ? 0 : (int16)((uint16)counter - (uint16)animFrameDue());
		if (lead >= -((int16)_animPresentCost + 3))
			return;
		if (_system)
			_system->delayMillis(1);
		processEvents();
		if (shouldQuit())
			return;
	}
}

// Fails when no actor shows the animation. Run-length frames are always full screen.
bool TumbryEngine::animFrameGetDimensions(uint16 &width, uint16 &height) {
	if (!_animFileOpen || _animActorHandle == 0)
		return false;
	if (_animDravel) {
		width = READ_LE_UINT16(_animHeader + 10);
		height = READ_LE_UINT16(_animHeader + 12);
	} else {
		width = 320;
		height = 200;
	}
	return true;
}

// Copies the frame only inside the current dirty rectangles clipped to the frame placed at (x, y),
// leaving 0xFF pixels untouched.
bool TumbryEngine::animFrameBlitAt(int16 x, int16 y) {
	if (_animFrameBuffer.empty() || !frontBuffer() || !_animFileOpen || _animActorHandle == 0)
		return false;
	uint16 w, h;
	animFrameGetDimensions(w, h);
	const int32 sw = _screenWidth;
	for (uint16 i = 0; i < _dirty.count(); i++) {
		const TumbryRect &r = _dirty[i];
		const int32 left = std::max<int32>({r.left, 0, x});
		const int32 top = std::max<int32>({r.top, 0, y});
		const int32 right = std::min<int32>({r.right, sw, x + w});
		const int32 bottom = std::min<int32>({r.bottom, _screenHeight, y + h});
		if (left >= right || top >= bottom)
			continue;
		for (int32 yy = top; yy < bottom; yy++) {
			// The source uses the screen width as its stride, matching how both decoders lay out
			// rows.
			const int64 src = (int64)(yy - y) * sw + (left - x);
			if (src < 0 || src >= (int64)_animFrameBuffer.size())
				break;
			const uint32 length = (uint32)std::min<int64>(right - left, (int64)_animFrameBuffer.size() - src);
			const byte *from = _animFrameBuffer.data() + src;
			byte *to = _frontBuffer.data() + yy * sw + left;
			for (uint32 k = 0; k < length; k++) {
				if (from[k] != 0xFF)
					to[k] = from[k];
			}
		}
	}
	return true;
}

// A point is covered only if it lies in the frame, lies in a dirty rectangle, and the frame pixel
// there is not 0xFF. Only the first dirty rectangle that contains the point is checked.
bool TumbryEngine::animFrameCoversPoint(int16 x, int16 y, int16 px, int16 py) {
	if (_animFrameBuffer.empty() || !_animFileOpen || _animActorHandle == 0)
		return false;
	uint16 w, h;
	animFrameGetDimensions(w, h);
	if (px < x || px >= x + w || py < y || py >= y + h || _dirty.count() == 0)
		return false;
	for (uint16 i = 0; i < _dirty.count(); i++) {
		const TumbryRect &r = _dirty[i];
		if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) {
			const int64 offset = (int64)(py - y) * _screenWidth + (px - x);
			return offset >= 0 && offset < (int64)_animFrameBuffer.size() && _animFrameBuffer[offset] != 0xFF;
		}
	}
	return false;
}

// Each 4-byte list entry is a pair of 16-bit cell numbers, start and end, on a grid of 4 × 4-pixel
// cells that is g cells wide. For example, with g = 80, cells 85 and 170 give left x+20, top y+4,
// right x+44 and bottom y+12. Entries before the split are added as dirty only in mode 0; the rest
// are kept in _animRects and added only in other modes.
void TumbryEngine::animFrameInvalidateRects(int16 x, int16 y, uint8 mode) {
	if (_animFrameBuffer.empty())
		return;
	// At most 30 entries are used; a size of 119 or less gives at most 29.
	const uint32 n = _animBlockListSize <= 119 ? _animBlockListSize / 4 : 30;
	uint32 g = _hiResMode ? 160 : 80;
	const uint16 headerWidth = READ_LE_UINT16(_animHeader + 10);
	// A grid row of zero cells would divide by zero: the default width stands then.
	if (_engineVersion == 3 && _animBlockWide && headerWidth / 4 != 0)
		g = headerWidth / 4;
	const uint32 split = _animBlockSplit / 4;
	_animRectCount = 0;
	for (uint32 i = 0; i < n; i++) {
		const uint32 a = READ_LE_UINT16(_animBlockList + 4 * i);
		const uint32 b = READ_LE_UINT16(_animBlockList + 4 * i + 2);
		TumbryRect r;
		r.left = (int16)(x + (a % g) * 4);
		r.top = (int16)(y + (a / g) * 4);
		r.right = (int16)(x + (b % g) * 4 + 4);
		r.bottom = (int16)(y + (b / g) * 4 + 4);
		r.area = rectArea(r.right - r.left, r.bottom - r.top, _engineVersion);
		if (i < split) {
			if (mode == 0)
				renderAddDirtyRect(r);
			continue;
		}
		// Past 60 kept rectangles, the list collapses to a single full-screen rectangle.
		if (_animRectCount >= 60) {
			_animRects[0] = {0, 0, _screenWidth, _screenHeight, rectArea(_screenWidth, _screenHeight, _engineVersion)};
			_animRectCount = 1;
		} else {
			_animRects[_animRectCount++] = r;
		}
		if (mode != 0)
			renderAddDirtyRect(r);
	}
}

void TumbryEngine::animFrameInvalidateActorRect() {
	if (Actor *actor = animActor(_animActorHandle)) {
		actor->lastRect.left = 9999;
		actor->lastRect.right = 9999;
	}
}

} // namespace Tumbry
