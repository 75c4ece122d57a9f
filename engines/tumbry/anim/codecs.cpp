// The two frame codecs of ANMFILE.DAT: run/skip/dump for whole 320 x 200
// frames, and byte-run key frames with word-delta frames for inset pictures.

#include "common/endian.h"

#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

// Decodes one whole-screen frame into dst and returns how far it got in dst, counting skipped
// bytes as well as written ones. A byte 0x00 is followed by a count and a value to fill; 0x01–0x7F
// copies that many literal bytes; 0x81–0xFF skips b - 0x80 bytes; 0x80 is followed by a 16-bit
// word that ends the frame when it is 0 and otherwise selects a long skip, a long copy or a long
// fill. Every count is clipped to the space left in dst, so dst is never written past dstLen.
uint32 TumbryEngine::animDecompressRle(const uint8 *src, uint32 srcLen, uint8 *dst, uint32 dstLen) {
	uint32 in = 0, out = 0;
	if (!src || !dst)
		return 0;
	while (in < srcLen) {
		const uint8 b = src[in];
		if (b == 0x00) {
			if (srcLen - in < 3)
				break;
			// A fill count larger than the space left is cut short, but all three bytes are still
			// consumed.
			const uint32 n = std::min<uint32>(src[in + 1], dstLen - out);
			memset(dst + out, src[in + 2], n);
			out += n;
			in += 3;
		} else if (b < 0x80) {
			const uint32 n = std::min<uint32>({b, srcLen - in - 1, dstLen - out});
			memcpy(dst + out, src + in + 1, n);
			out += n;
			in += 1 + n;
		} else if (b == 0x80) {
			if (srcLen - in < 3)
				break;
			const uint32 w = READ_LE_UINT16(src + in + 1);
			// A zero word ends the frame even if input remains.
			if (w == 0)
				break;
			// Below 0x8000 the word is a skip length, 0x8000–0xBFFF a literal copy of w - 0x8000
			// bytes, and 0xC000 and above a fill of w - 0xC000 bytes; for example 0x8005 copies
			// the next 5 bytes.
			if (w < 0x8000) {
				// Skipped bytes keep whatever dst already held.
				out = std::min(out + w, dstLen);
				in += 3;
			} else if (w < 0xC000) {
				const uint32 n = std::min<uint32>({w - 0x8000, dstLen - out, srcLen - in - 3});
				memcpy(dst + out, src + in + 3, n);
				out += n;
				in += 3 + n;
			} else {
				if (srcLen - in < 4)
					break;
				const uint32 n = std::min<uint32>(w - 0xC000, dstLen - out);
				memset(dst + out, src[in + 3], n);
				out += n;
				in += 4;
			}
		} else {
			// For example 0x90 skips 16 bytes.
			out = std::min<uint32>(out + (b - 0x80), dstLen);
			in += 1;
		}
	}
	return out;
}

// Decodes one inset-picture frame into _animFrameBuffer and returns the number of bytes actually
// written. The word at offset 4 of the payload selects the format: 15 for a key frame of byte
// runs, 7 for a frame of word deltas. Any other type decodes nothing. Rows lie in the buffer with
// the screen width as their stride, not the picture width.
uint32 TumbryEngine::animDecodeDravel(const uint8 *payload, uint32 size) {
	if (!payload || size <= 5 || _animFrameBuffer.empty())
		return 0;
	uint8 *buffer = _animFrameBuffer.data();
	const uint32 bufferSize = _animFrameBuffer.size();
	const uint32 screenWidth = (uint16)_screenWidth;
	const uint16 type = READ_LE_UINT16(payload + 4);
	uint32 written = 0;

	if (type == 15) {
		// The picture size comes from the 16-byte header that animFileLoadFrame copied.
		const uint32 w = READ_LE_UINT16(_animHeader + 10);
		const uint32 h = READ_LE_UINT16(_animHeader + 12);
		if (h == 0 || size <= 6)
			return 0;
		uint32 in = 6, out = 0;
		for (uint32 row = 0; row < h; row++) {
			in += 1;
			// Each row starts with one byte that the line above passes over without reading it.
			// The row is decoded only while there is input, a nonzero width and buffer space.
			if (in < size && w != 0 && out < bufferSize) {
				uint32 remaining = w;
				while (remaining > 0 && in < size) {
					const uint8 c = payload[in];
					uint32 n;
					// Below 0x80, c is a run length for the following byte. From 0x80 up, 256 - c
					// literal bytes follow; for example 0xFD copies 3 bytes.
					if (c < 0x80) {
						if (in + 1 >= size) {
							in = size;
							break;
						}
						n = std::min<uint32>({c, remaining, bufferSize - out});
						memset(buffer + out, payload[in + 1], n);
						in += 2;
					} else {
						n = std::min<uint32>({256u - c, remaining, size - in - 1, bufferSize - out});
						memcpy(buffer + out, payload + in + 1, n);
						in += 1 + n;
					}
					out += n;
					written += n;
					remaining -= n;
					// A literal that copied nothing means input or buffer space is used up, so the
					// row stops.
					if (n == 0 && c >= 0x80)
						break;
				}
			}
			// This moves the output to the start of the next screen row. For example, with w = 100
			// and a screen width of 320, the remaining 220 bytes of the row are stepped over.
			if (screenWidth > w)
				out += screenWidth - w;
			if (in >= size || out >= bufferSize)
				break;
		}
		return written;
	}

	if (type != 7 || size <= 7)
		return 0;
	// The word at 6 is the number of lines to change. The commands start at byte 8.
	uint32 lines = READ_LE_UINT16(payload + 6);
	if (lines == 0 || size <= 9)
		return 0;
	uint32 in = 8;
	uint64 lineStart = 0;
	for (;;) {
		if (size - in < 2)
			break;
		const uint16 word = READ_LE_UINT16(payload + in);
		in += 2;
		// A word with bit 0x4000 set is a negated 16-bit count of rows to skip. For example 0xFFFE
		// moves down 2 rows. Skipped rows do not count against lines.
		if (word & 0x4000) {
			lineStart += (uint64)screenWidth * ((0x10000 - word) & 0xFFFF);
		} else {
			// Otherwise the word is the number of packets in this row. Each packet is a skip byte
			// followed by a count byte c. If c is below 0x80, c byte pairs are copied. If not, the
			// next pair is repeated 256 - c times; for example 0xFE writes the pair twice, which
			// is 4 bytes.
			if (word != 0 && in < size) {
				uint64 out = lineStart;
				for (uint32 packet = 0; packet < word && out < bufferSize; packet++) {
					if (in >= size)
						break;
					out += payload[in++];
					if (in >= size || out >= bufferSize) {
						in = size;
						break;
					}
					const uint8 c = payload[in++];
					if (c < 0x80) {
						const uint32 m = (uint32)std::min<uint64>({2u * c, (uint64)(size - in), bufferSize - out});
						memcpy(buffer + out, payload + in, m);
						out += m;
						in += m;
						written += m;
					} else {
						if (size - in < 2) {
							in = size;
							break;
						}
						const uint8 p0 = payload[in], p1 = payload[in + 1];
						in += 2;
						for (uint32 pair = 0; pair < 256u - c && out + 1 < bufferSize; pair++) {
							buffer[out] = p0;
							buffer[out + 1] = p1;
							out += 2;
							written += 2;
						}
					}
				}
			}
			// Every packet row, including one with zero packets, advances one screen row and uses
			// up one line.
			lineStart += screenWidth;
			lines--;
		}
		if (lines == 0 || lineStart >= bufferSize)
			break;
	}
	return written;
}

} // namespace Tumbry
