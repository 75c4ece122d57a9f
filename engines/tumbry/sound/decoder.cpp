// Sound data of VOCFILE.DAT and of animations: blocks in the layout of the
// Creative Voice format, stored as bytes ("CV") or as a bit stream whose
// samples are predictively coded ("CW").

#include "objfile.h"
#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

// Decodes a sound entry whose bytes are read through a window cached from _vocFile and refilled
// whenever a read falls outside it. Reads past _soundDataLength, and refills that fail or come
// from an animation, set _soundError and return 0 rather than stopping. Plain entries are parsed
// byte by byte with 4-byte block headers. Coded entries go through a little-endian bit reader
// (_soundReadPos plus _soundBitOffset) with 2-bit prefix codes. soundCopyPcm decodes coded samples
// in groups of 32, each group possibly opening with a header that changes the code width or
// reference distance. Every sample is appended to a 256-entry history that later codes predict
// from.
void TumbryEngine::soundLoadWindowAt(uint32 position, uint32 size, bool evenStart) {
	_soundWindow.clear();
	_soundWindowStart = _soundWindowEnd = position;
	if (_soundFromAnimation || !_vocFile || position >= _soundDataLength)
		return;
	uint32 start = position;
	// With evenStart, a start at an odd absolute file offset is moved back one byte.
	if (evenStart && ((_soundEntryStart + start) & 1) && start > 0)
		start--;
	const uint32 fileSize = objFileSize(_vocFile);
	uint32 length = std::min<uint32>(size, _soundDataLength - start);
	if (!soundEntryCoded())
		length += 200;
	const uint64 absolute = (uint64)_soundEntryStart + start;
	if (absolute >= fileSize)
		return;
	// Clamped to the end of the file, so the window can be shorter than requested.
	length = (uint32)std::min<uint64>(length, fileSize - absolute);
	const uint8 *data = objFileReadTiledCore((uint32)absolute, length, _vocFile);
	if (!data)
		return;
	_soundWindow.resize(length);
	memcpy(_soundWindow.data(), data, length);
	_soundWindowStart = start;
	_soundWindowEnd = start + length;
}

void TumbryEngine::soundLoadSourceWindow(uint32 size) {
	soundLoadWindowAt(_soundFillStart, size, false);
	if (_soundWindow.empty())
		_soundError = true;
}

void TumbryEngine::soundLoadDataBlock(uint32 position) {
	soundLoadWindowAt(position, _soundWindowSize ? _soundWindowSize : 6, true);
}

uint8 TumbryEngine::soundReadSourceByte(uint32 position) {
	if (position >= _soundDataLength) {
		_soundError = true;
		return 0;
	}
	if (position < _soundWindowStart || position >= _soundWindowEnd) {
		if (_soundFromAnimation) {
			_soundError = true;
			return 0;
		}
		// Refills at the missed position, with a window size of 6 when none is set.
		soundLoadWindowAt(position, _soundWindowSize ? _soundWindowSize : 6, !soundStandardConfig());
		if (position < _soundWindowStart || position >= _soundWindowEnd) {
			_soundError = true;
			return 0;
		}
	}
	return _soundWindow[position - _soundWindowStart];
}

uint32 TumbryEngine::soundPeekBits(uint16 n, uint32 bytes) {
	uint64 value = 0;
	for (uint32 i = 0; i < bytes; i++) {
		const uint32 position = _soundReadPos + i;
		const uint8 b = position < _soundDataLength ? soundReadSourceByte(position) : 0;
		value |= (uint64)b << (8 * i);
	}
	// Flags an error when the n bits from the current bit offset run past the data; for example,
	// offset 5 and n 8 need two bytes.
	if (_soundReadPos + ((_soundBitOffset + n + 7) / 8) > _soundDataLength)
		_soundError = true;
	// Bits are taken from the low end of the assembled little-endian bytes, after shifting out the
	// current bit offset.
	return (uint32)((value >> _soundBitOffset) & ((1ULL << n) - 1));
}

uint16 TumbryEngine::soundBitRead(uint16 n) {
	// Limited so the bits fit in the two peeked bytes: at offset 5, at most 11 bits are returned.
	n = std::min<uint16>(n, 16 - _soundBitOffset);
	const uint16 value = (uint16)soundPeekBits(n, 2);
	_soundBitOffset += n;
	_soundReadPos += _soundBitOffset / 8;
	_soundBitOffset %= 8;
	return value;
}

uint32 TumbryEngine::soundBitRead32(uint16 n) {
	const uint32 value = soundPeekBits(n, 4);
	_soundBitOffset += n;
	_soundReadPos += _soundBitOffset / 8;
	_soundBitOffset %= 8;
	return value;
}

uint16 TumbryEngine::soundParseCommand() {
	if (!soundEntryCoded()) {
		uint16 type = 0;
		_soundBlockLength = 0;
		// Type 0 ends the entry and carries no length. Any other type has a 24-bit little-endian
		// length in the next three bytes. The position always advances by 4.
		if (_soundReadPos >= _soundDataLength) {
			_soundError = true;
		} else {
			type = soundReadSourceByte(_soundReadPos);
			if (type != 0) {
				for (uint32 i = 0; i < 3; i++) {
					const uint32 position = _soundReadPos + 1 + i;
					const uint8 b = position < _soundDataLength ? soundReadSourceByte(position) : 0;
					if (position >= _soundDataLength)
						_soundError = true;
					_soundBlockLength |= (uint32)b << (8 * i);
				}
			}
		}
		_soundReadPos += 4;
		return type;
	}
	_soundBlockLength = 0;
	// A first prefix value of 1 gives type 1 with a 20-bit length, 2 gives type 3 and 3 gives type
	// 4. After a 0, a second prefix gives an explicit 8-bit type with a length, or type 7, 99 or
	// 0.
	switch (soundBitRead(2)) {
	case 1:
		_soundBlockLength = soundBitRead32(20);
		return 1;
	case 2:
		return 3;
	case 3:
		return 4;
	default:
		break;
	}
	switch (soundBitRead(2)) {
	case 1: {
		const uint16 type = soundBitRead(8);
		_soundBlockLength = soundBitRead32(20);
		return type;
	}
	case 2:
		return 7;
	case 3:
		return 99;
	default:
		return 0;
	}
}

void TumbryEngine::soundReadFreqWord(uint16 &value) {
	if (soundEntryCoded()) {
		value = (uint16)soundBitRead32(16);
		return;
	}
	value = (uint16)(soundReadSourceByte(_soundReadPos) | (soundReadSourceByte(_soundReadPos + 1) << 8));
	_soundReadPos += 2;
}

void TumbryEngine::soundReadLoopEntry(uint16 &length, uint8 &timeConstant) {
	if (soundEntryCoded()) {
		length = (uint16)soundBitRead32(16);
		// Coded loop entries store no time constant, so the current one is reused.
		timeConstant = _soundTimeConstant;
		return;
	}
	length = (uint16)(soundReadSourceByte(_soundReadPos) | (soundReadSourceByte(_soundReadPos + 1) << 8));
	timeConstant = soundReadSourceByte(_soundReadPos + 2);
	_soundReadPos += 3;
}

void TumbryEngine::soundHistoryAppend(uint8 sample) {
	_soundHistory[_soundHistorySize % 256] = sample;
	_soundHistorySize++;
}

uint8 TumbryEngine::soundHistoryAt(uint32 index) const {
	// Indices not yet written, or more than 256 behind the newest sample, return 0x80.
	if (index >= _soundHistorySize || _soundHistorySize - index > 256)
		return 0x80;
	return _soundHistory[index % 256];
}

void TumbryEngine::soundDecodeBits(uint16 count, uint8 withHeader) {
	if (withHeader) {
		if (soundBitRead(1))
			_soundCodeWidth = (uint8)soundBitRead(3);
		if (_soundCodeWidth != 0 && soundBitRead(1)) {
			// The distance's last bit is also the first bit of the first code.
			_soundRefDistance = (uint16)soundPeekBits(8, 4);
			_soundBitOffset += 7;
			_soundReadPos += _soundBitOffset / 8;
			_soundBitOffset %= 8;
		}
	}
	const auto deliver = [this](uint8 sample) {
		soundHistoryAppend(sample);
		if (_soundOutput)
			*_soundOutput++ = sample;
	};
	if (_soundCodeWidth == 0) {
		// Width 0 means raw bytes: each sample is 8 bits taken at the current bit offset, and the
		// position moves one whole byte.
		for (uint16 i = 0; i < count; i++) {
			deliver((uint8)soundPeekBits(8, 2));
			_soundReadPos++;
		}
		return;
	}
	const uint16 k = _soundCodeWidth;
	const uint32 d = _soundRefDistance;
	// The reference starts d samples back and moves forward with each sample, and the same
	// distance applies to the whole group. If the history is shorter than d, the reference starts
	// at 0.
	uint32 ref = d > _soundHistorySize ? 0 : _soundHistorySize - d;
	for (uint16 i = 0; i < count; i++) {
		const uint32 code = soundBitRead32(k);
		uint8 sample;
		if (code == 0)
			sample = (uint8)soundBitRead32(8);
		else
			sample = (uint8)(soundHistoryAt(ref) + code - (1u << (k - 1)));
		deliver(sample);
		ref++;
	}
}

void TumbryEngine::soundCopyPcm(uint8 *destination, uint16 count) {
	if (!soundEntryCoded()) {
		for (uint16 i = 0; i < count; i++)
			destination[i] = soundReadSourceByte(_soundReadPos++);
		return;
	}
	_soundOutput = destination;
	// A new block opens with a literal 8-bit sample and resets the distance to 1 and the width to
	// 4. Setting the group count to 32 makes the next group read a header.
	if (_soundNewBlock && count > 0) {
		_soundRefDistance = 1;
		_soundCodeWidth = 4;
		const uint8 first = (uint8)soundBitRead(8);
		soundHistoryAppend(first);
		*_soundOutput++ = first;
		count--;
		_soundNewBlock = false;
		_soundGroupCount = 32;
	}
	while (count > 0) {
		uint16 n;
		// A request that ends partway through a group resumes that group on the next call without
		// reading its header again.
		if (_soundGroupCount < 32) {
			n = std::min<uint16>(count, (uint16)(32 - _soundGroupCount));
			soundDecodeBits(n, 0);
			_soundGroupCount = (uint16)(_soundGroupCount + n);
		} else {
			n = std::min<uint16>(count, 32);
			soundDecodeBits(n, 1);
			_soundGroupCount = n;
		}
		count = (uint16)(count - n);
	}
	_soundOutput = nullptr;
}

} // namespace Tumbry
