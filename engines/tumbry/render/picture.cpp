// Picture encodings: run-length full-screen pictures, the transparent-run
// file encoding of the others and the row format it is converted to once,
// clipped drawing into the front buffer and the pixel-exact point test.

#include "tumbry.h"

#include <algorithm>
#include <cstring>

namespace Tumbry {

namespace {

/** Converts the file encoding, which flows across rows, into self-contained rows. */
class RowConverter {
public:
	// Takes one picture in the file encoding and an output buffer of exactly the converted length;
	// the converter writes only inside that buffer and never grows it.
	RowConverter(const uint8 *data, uint32 size, byte *out, uint32 outSize)
	    : _in(data), _inSize(size), _out(out), _outSize(outSize) {}

	// Each output row starts with a two-byte little-endian length that counts those two bytes,
	// then codes: below 0x40 a literal count followed by that many pixels, 0x40 to 0x7F a skip of
	// code-0x40, 0x80 and up a fill of code-0x80 pixels followed by one colour byte. Runs left
	// over at a row's end carry into the next row. Succeeds only when the rows fill the buffer
	// exactly.
	bool convert(uint16 width, uint16 height) {
		uint32 total = 0;
		for (uint16 row = 0; row < height; row++) {
			// Stops once the next row's length bytes would not fit, and the final comparison then
			// fails the picture.
			if (total + 2 > _outSize)
				break;
			const uint32 rowStart = _pos;
			_pos += 2;
			// A new row always opens a new literal count byte, so literal runs never span rows.
			_literalCount = -1;
			uint32 covered = 0;
			while (covered < width) {
				if (_transparent == 0 && _fill == 0 && _literal == 0 && !readCode())
					return false;
				const uint32 left = width - covered;
				if (_literal) {
					uint32 taken;
					if (!emitLiteral(left, taken))
						return false;
					covered += taken;
				} else if (_transparent) {
					// Skips are split at 63 and at the row's end; for example, 100 transparent
					// pixels with 320 left emit 0x7F (63) and, on the next pass, 0x65 (37).
					const uint32 k = std::min<uint32>({_transparent, left, 63});
					if (!emit((byte)(0x40 + k)))
						return false;
					_literalCount = -1;
					_transparent -= k;
					covered += k;
				} else {
					const uint32 k = std::min<uint32>(_fill, left);
					// Fills of eight or more become fill codes of at most 63 pixels; a fill of 100
					// gives 0xBF and the colour, then 0xA5 and the colour.
					if (k >= 8) {
						const uint32 n = std::min<uint32>(k, 63);
						if (!emit((byte)(0x80 + n)) || !emit(_fillColor))
							return false;
						_literalCount = -1;
						_fill -= n;
						covered += n;
					} else {
						// Short fills are cheaper as literal pixels.
						_literal = k;
						// The pending literal now takes its pixels from the fill colour, and
						// covered only advances on the next pass, when emitLiteral writes them.
						_literalFromInput = false;
						_fill -= k;
					}
				}
			}
			const uint32 rowLength = _pos - rowStart;
			_out[rowStart] = (byte)rowLength;
			_out[rowStart + 1] = (byte)(rowLength >> 8);
			total += rowLength;
			if (total > _outSize)
				break;
		}
		// Rows that come out shorter or longer than the header's converted length reject the
		// picture.
		return total == _outSize;
	}

private:
	// Bit 6 is tested first, so any byte with it set, including 0xC0 and above, starts a
	// transparent run of b-64. Following bytes with bit 6 join the same run; after a fill,
	// following bytes of 0xC0 and above add b-192 to the fill instead. Example: 0x85 0x07 0xC3
	// gives one fill of 8 pixels in colour 7.
	bool readCode() {
		if (_inPos >= _inSize)
			return false; // the file encoding ended before the picture was covered
		const byte b = _in[_inPos++];
		if (b & 0x40) {
			_transparent = b - 64;
			while (_inPos < _inSize && (_in[_inPos] & 0x40))
				_transparent += _in[_inPos++] - 64;
		} else if (b & 0x80) {
			if (_inPos >= _inSize)
				return false;
			_fill = b - 128;
			_fillColor = _in[_inPos++];
			while (_inPos < _inSize && _in[_inPos] >= 0xC0)
				_fill += _in[_inPos++] - 192;
		} else {
			// A literal code of zero leaves nothing pending, so convert just reads the next code.
			_literal = b;
			_literalFromInput = true;
		}
		return true;
	}

	bool emit(byte v) {
		if (_pos >= _outSize)
			return false;
		_out[_pos++] = v;
		return true;
	}

	// Literal pixels go behind a count byte that is patched after every copy, so consecutive
	// literal pieces share it until it reaches 63 or a skip or fill code sets _literalCount back
	// to -1. Fails when no pixel can be taken, as when input or output is exhausted.
	bool emitLiteral(uint32 left, uint32 &taken) {
		if (_literalCount < 0 || _literalCount == 63) {
			if (!emit(0))
				return false;
			_literalCount = 0;
			_literalCountPos = _pos - 1;
		}
		uint32 m = std::min<uint32>({_literal, left, (uint32)(63 - _literalCount), _outSize - _pos});
		if (_literalFromInput)
			m = std::min(m, _inSize - _inPos);
		if (m == 0)
			return false;
		if (_literalFromInput) {
			memcpy(_out + _pos, _in + _inPos, m);
			_inPos += m;
		} else {
			memset(_out + _pos, _fillColor, m);
		}
		_pos += m;
		_literal -= m;
		_literalCount += (int)m;
		_out[_literalCountPos] = (byte)_literalCount;
		taken = m;
		return true;
	}

	const uint8 *_in;
	uint32 _inSize;
	uint32 _inPos = 0;
	byte *_out;
	uint32 _outSize;
	uint32 _pos = 0;
	// Pending run lengths, carried from one code to the next and across row ends.
	uint32 _transparent = 0;
	uint32 _fill = 0;
	byte _fillColor = 0;
	uint32 _literal = 0;
	bool _literalFromInput = true;
	// Pixels in the open literal run, or -1 when the next literal must start a new count byte.
	int _literalCount = -1;
	uint32 _literalCountPos = 0;
};

/** Walks the row format; `visit` gets (column, row, colour or -1 for a skip, count, literal bytes or null). */
template<class Visit>
bool walkRows(const Common::Array<byte> &data, uint16 height, int32 x, int32 y, Visit visit) {
	// Returns false on a malformed row, and true when every row was walked or visit returned true
	// to stop early. Literal runs are reported with colour -1 and their bytes, fills with their
	// colour and null; skip codes only move the column.
	uint32 pos = 0;
	for (uint16 r = 0; r < height; r++) {
		if (pos + 2 > data.size())
			return false;
		const uint32 length = data[pos] | (data[pos + 1] << 8);
		// A row's length counts its own two bytes, so a value under 2 or one running past the data
		// ends the walk as malformed.
		if (length < 2 || pos + length > data.size())
			return false;
		const uint32 end = pos + length;
		uint32 p = pos + 2;
		int32 col = x;
		while (p < end) {
			const byte code = data[p++];
			if (code < 0x40) {
				if (p + code > end)
					return false;
				if (visit(col, y + r, -1, code, data.data() + p))
					return true;
				p += code;
				col += code;
			} else if (code < 0x80) {
				col += code - 0x40;
			} else {
				if (p >= end)
					return false;
				const uint32 n = code - 0x80;
				if (visit(col, y + r, data[p], n, nullptr))
					return true;
				p++;
				col += n;
			}
		}
		pos = end;
	}
	return true;
}

} // namespace

bool TumbryEngine::spriteDecompressTile(SpriteResource &res, const uint8 *data, uint32 size) {
	if (!data || size == 0 || res.header.width == 0 || res.header.height == 0 || res.header.convertedLength == 0)
		return false;
	// The host copy is sized to the header's converted length, which is what convert must fill
	// exactly.
	res.hostData.resize(res.header.convertedLength);
	RowConverter converter(data, size, res.hostData.data(), res.hostData.size());
	return converter.convert(res.header.width, res.header.height);
}

// In the full-screen encoding the top two bits pick the action and the low six give a count: 0
// copies that many bytes, 3 repeats the last fill colour, 1 and 2 read a new fill colour first.
// Example: 0x85 0x0C fills 5 pixels with colour 12, then 0xC3 fills 3 more with it. The fill
// colour starts at 0.
void TumbryEngine::spriteBlitRle(uint8 *dst, const uint8 *src, uint32 size) {
	if (!dst || !src)
		return;
	const uint32 total = framebufferBytes();
	uint32 in = 0, out = 0;
	byte fill = 0;
	while (in < size && out < total) {
		const byte code = src[in++];
		// The count is clipped to the screen, while a literal still advances the input by its full
		// count.
		const uint32 n = std::min<uint32>(code & 0x3F, total - out);
		switch (code >> 6) {
		case 0:
			if (in + (code & 0x3F) > size)
				return;
			memcpy(dst + out, src + in, n);
			in += code & 0x3F;
			break;
		case 3:
			memset(dst + out, fill, n);
			break;
		default:
			if (in >= size)
				return;
			fill = src[in++];
			memset(dst + out, fill, n);
			break;
		}
		out += n;
	}
}

void TumbryEngine::spriteBlitClipped(int16 id, int16 x, int16 y) {
	SpriteResource *res = spriteGetPtr(id);
	if (!res)
		return;
	// Only positive ids are checked for full-screen pictures; code blocks always take the row
	// path.
	if (id > 0 && isFullScreen(res->header)) {
		if (frontBuffer() && !res->hostData.empty())
			spriteBlitRle(frontBuffer(), res->hostData.data(), res->hostData.size());
		renderRequestFullFrameInvalidation();
		return;
	}
	if (res->header.height == 0 || res->hostData.size() < 2) {
		renderRequestFullFrameInvalidation();
		return;
	}
	byte *front = frontBuffer();
	const int32 w = _screenWidth, h = _screenHeight;
	// x and y are the picture's top-left corner. The visitor never stops the walk, so complete is
	// false only for malformed row data, and then no redraw is requested. Rows outside the screen
	// are skipped whole, columns pixel by pixel.
	const bool complete = walkRows(res->hostData, res->header.height, x, y,
	                               [&](int32 col, int32 row, int32 colour, uint32 count, const byte *bytes) {
		                               if (!front || row < 0 || row >= h)
			                               return false;
		                               for (uint32 i = 0; i < count; i++) {
			                               const int32 c = col + (int32)i;
			                               if (c >= 0 && c < w)
				                               front[row * w + c] = bytes ? bytes[i] : (byte)colour;
		                               }
		                               return false;
	                               });
	if (complete)
		renderRequestFullFrameInvalidation();
}

bool TumbryEngine::spriteCoversPoint(int16 id, int16 left, int16 top, int16 px, int16 py) {
	SpriteResource *res = spriteGetPtr(id);
	if (!res)
		return false;
	// The bounding box is tested first, and a full-screen picture then counts every pixel inside
	// it.
	if (px < left || px >= left + res->header.width || py < top || py >= top + res->header.height)
		return false;
	if (isFullScreen(res->header))
		return true;
	bool hit = false;
	// Only literal and fill runs can hit, since skips are transparent; a run of 5 at column 10
	// covers px 10 to 14 on its row. Returning hit ends the walk at the first match.
	walkRows(res->hostData, res->header.height, left, top,
	         [&](int32 col, int32 row, int32, uint32 count, const byte *) {
		         if (row == py && px >= col && px < col + (int32)count)
			         hit = true;
		         return hit;
	         });
	return hit;
}

} // namespace Tumbry
