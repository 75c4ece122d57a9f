/*
 * Decodes version 2 pictures into a DecodedImage; version 1 is refused. loadFromMemory finds the
 * picture at offset 0 or after a 512-byte prefix and runs one PictReader over it. read() checks
 * the frame, then walks the opcodes on 2-byte boundaries. The extended header may set a finer
 * canvas size. Each pixel map opcode is parsed by the Pict helpers, and the first one creates the
 * canvas. draw() scales each map into the canvas, and skipOpcode steps over every other opcode by
 * its length. The result is swapped into _image only on success.
 */
#include "image/pict.h"

#include "common/bytecursor.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "image/pict_pixmap.h"

#include <cstring>

namespace Image {

namespace {

using Pict::kName;
using Pict::PictRect;
using Pict::PixMap;

// Size of the prefix loadFromMemory tries when no picture starts at offset 0.
constexpr size_t kApplicationHeaderSize = 512;
// How many times over the pixel maps of one picture may cover its canvas.
constexpr uint kCanvasCoverLimit = 4;

// Opcodes read() handles itself; all others go to skipOpcode.
enum : uint16 {
	kOpBitsRect = 0x0090,
	kOpBitsRgn = 0x0091,
	kOpPackBitsRect = 0x0098,
	kOpPackBitsRgn = 0x0099,
	kOpDirectBitsRect = 0x009A,
	kOpDirectBitsRgn = 0x009B,
	kOpLongComment = 0x00A1,
	kOpEndPic = 0x00FF,
	kOpHeader = 0x0C00,
	kOpCompressedQuickTime = 0x8200,
	kOpUncompressedQuickTime = 0x8201
};

// Data sizes of the opcodes below 0x30. Negative entries need reading:
// kLength16 a 16-bit length first, kText a count byte after kTextPrefix bytes,
// kRegion a region (16-bit size that counts itself), kPattern the pixel
// pattern opcodes we do not draw.
enum : int8 { kLength16 = -1, kRegion = -2, kPattern = -3, kText = -4 };
// Indexed by opcode for opcodes below 0x30. Non-negative entries are byte counts skipped as they
// stand.
const int8 kLowOpcodeLengths[0x30] = {
	0, kRegion, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4,                            // 0x00-0x0F
	8, 2, kPattern, kPattern, kPattern, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6,             // 0x10-0x1F
	8, 4, 6, 2, kLength16, kLength16, kLength16, kLength16,                          // 0x20-0x27
	kText, kText, kText, kText, kLength16, kLength16, kLength16, kLength16,          // 0x28-0x2F
};
// Bytes in front of the count byte of the text opcodes 0x28..0x2B (pen position or offsets).
const uint8 kTextPrefix[4] = {4, 1, 1, 2};

// What skipOpcode reports; read() turns each failure into its own warning.
enum class Skip { kDone, kUnsupported, kTruncated, kDamaged };

// Walks one picture's opcodes with a cursor and keeps the canvas state that later pixel maps draw
// onto.
class PictReader {
public:
	PictReader(const byte *picture, size_t size, size_t fileOffset)
	    : _c(picture, size), _fileOffset(fileOffset) {}

	bool read(DecodedImage &image);

private:
	// Positions in warnings count from the file start, adding any skipped prefix.
	size_t fileOffset(size_t at) const { return _fileOffset + at; }
	bool readHeaderOp(size_t at);
	bool readPixMapOp(uint16 opcode, size_t at);
	bool prepareCanvas(const PixMap &map);
	bool draw(const PixMap &map, const PictRect &src, const PictRect &dst);
	Skip skipOpcode(uint16 opcode);
	Skip skipLength16() {
		uint16 n;
		return _c.readUint16BE(n) && _c.skip(n) ? Skip::kDone : Skip::kTruncated;
	}
	Skip skipRegion() {
		uint16 n;
		if (!_c.readUint16BE(n))
			return Skip::kTruncated;
		// The size counts its own 2 bytes, so a size below 2 is impossible; size 10 means 8 more
		// bytes.
		if (n < 2)
			return Skip::kDamaged;
		return _c.skip(n - 2u) ? Skip::kDone : Skip::kTruncated;
	}

	Common::ByteCursor _c;
	size_t _fileOffset;
	// Destination rectangles are given in this frame's coordinates.
	PictRect _frame;
	// The frame's size unless an extended header sets another before the first pixel map.
	int32 _canvasWidth = 0;
	int32 _canvasHeight = 0;
	DecodedImage *_image = nullptr;
	// Canvas pixels the pixel maps may still cover: a tiny map stretched over a
	// large destination again and again must not turn into endless work.
	uint64 _drawBudget = 0;
	// Set by the first pixel map, which creates the canvas; later maps only draw.
	bool _haveCanvas = false;
	bool _warnedPalette = false;
};

bool PictReader::read(DecodedImage &image) {
	_image = &image;
	_c.skip(2); // picture size: only the low 16 bits of it, useless for large pictures
	// Skips the 4 bytes after the frame, the ones loadFromMemory matched at offsets 10 to 13.
	if (!Pict::readRect(_c, _frame) || !_c.skip(4)) {
		warning("%s: picture header at offset %zu is cut off", kName, fileOffset(0));
		return false;
	}
	if (_frame.width() <= 0 || _frame.height() <= 0) {
		warning("%s: picture frame (%d, %d)-(%d, %d) is empty", kName, _frame.left, _frame.top, _frame.right,
		        _frame.bottom);
		return false;
	}
	_canvasWidth = _frame.width();
	_canvasHeight = _frame.height();

	for (;;) {
		// Opcodes start at even offsets in the picture, so an odd position first skips a pad byte.
		if ((_c.pos() & 1) && !_c.skip(1))
			break;
		const size_t at = _c.pos();
		uint16 opcode;
		if (!_c.readUint16BE(opcode))
			break;
		bool ok = true;
		switch (opcode) {
		case kOpEndPic:
			if (!_haveCanvas) {
				warning("%s: the picture ends at offset %zu without any pixel map", kName, fileOffset(at));
				return false;
			}
			return true;
		case kOpHeader:
			ok = readHeaderOp(at);
			break;
		case kOpBitsRect:
		case kOpBitsRgn:
		case kOpPackBitsRect:
		case kOpPackBitsRgn:
		case kOpDirectBitsRect:
		case kOpDirectBitsRgn:
			ok = readPixMapOp(opcode, at);
			break;
		case kOpCompressedQuickTime:
		case kOpUncompressedQuickTime:
			warning("%s: QuickTime-compressed picture data (opcode 0x%04X at offset %zu) is not supported", kName,
			        opcode, fileOffset(at));
			return false;
		default:
			switch (skipOpcode(opcode)) {
			case Skip::kDone:
				break;
			case Skip::kUnsupported:
				warning("%s: opcode 0x%04X at offset %zu is not supported", kName, opcode, fileOffset(at));
				return false;
			case Skip::kTruncated:
				warning("%s: opcode 0x%04X at offset %zu runs past the end of the picture", kName, opcode,
				        fileOffset(at));
				return false;
			case Skip::kDamaged:
				warning("%s: opcode 0x%04X at offset %zu has an impossible length", kName, opcode,
				        fileOffset(at));
				return false;
			}
			break;
		}
		if (!ok)
			return false;
	}
	if (!_haveCanvas) {
		warning("%s: the picture ends at offset %zu without any pixel map", kName, fileOffset(_c.pos()));
		return false;
	}
	// A picture with something drawn is still accepted; the missing end opcode is only warned
	// about.
	warning("%s: the picture ends at offset %zu without an end-of-picture opcode", kName, fileOffset(_c.pos()));
	return true;
}

bool PictReader::readHeaderOp(size_t at) {
	Common::ByteCursor header;
	// A 24-byte sub-cursor keeps the reads below inside the opcode, and the main cursor moves past
	// all 24 bytes whatever the version.
	if (!_c.readSub(header, 24)) {
		warning("%s: header opcode at offset %zu runs past the end of the picture", kName, fileOffset(at));
		return false;
	}
	// Version -2 (extended) gives the picture's own pixel size as a source
	// rectangle, which can differ from the 72 dpi frame; -1 gives fixed-point
	// bounds that add nothing the frame lacks.
	if (header.s16be() != -2)
		return true;
	header.skip(10); // reserved, horizontal and vertical resolution
	PictRect source;
	Pict::readRect(header, source);
	// Once the canvas exists its size is fixed; an empty source rectangle is ignored.
	if (!_haveCanvas && source.width() > 0 && source.height() > 0) {
		_canvasWidth = source.width();
		_canvasHeight = source.height();
	}
	return true;
}

bool PictReader::readPixMapOp(uint16 opcode, size_t at) {
	PixMap map;
	PictRect src, dst;
	const bool direct = opcode == kOpDirectBitsRect || opcode == kOpDirectBitsRgn;
	const bool packed = opcode != kOpBitsRect && opcode != kOpBitsRgn;
	// Odd opcodes in this group, such as 0x91 or 0x9B, carry a mask region.
	const bool region = opcode & 1;
	if (!Pict::readPixMapHeader(_c, direct, fileOffset(at), map))
		return false;
	if (!Pict::readRect(_c, src) || !Pict::readRect(_c, dst) || !_c.skip(2)) {
		warning("%s: rectangles of opcode 0x%04X at offset %zu run past the end of the picture", kName, opcode,
		        fileOffset(at));
		return false;
	}
	// Only the region's length is used, to step past it.
	if (region && skipRegion() != Skip::kDone) {
		warning("%s: mask region of opcode 0x%04X at offset %zu is damaged or cut off", kName, opcode,
		        fileOffset(at));
		return false;
	}
	// The rows are read before the canvas is prepared, so prepareCanvas can use this map's kind
	// and palette.
	if (!Pict::readPixMapRows(_c, packed, _fileOffset, map) || !prepareCanvas(map))
		return false;
	return draw(map, src, dst);
}

// The first map decides the canvas: direct maps give XRGB8888 filled white, indexed ones CLUT8
// with that map's palette. Later indexed maps keep the first palette, with one warning. A direct
// map onto a CLUT8 canvas is refused. An indexed map onto a direct canvas goes through its own
// palette in draw().
bool PictReader::prepareCanvas(const PixMap &map) {
	if (_haveCanvas) {
		if (!map.direct && _image->surface().format.isCLUT8() && !_warnedPalette &&
		    (map.paletteCount != _image->getPaletteColorCount() ||
		     memcmp(map.palette, _image->palette(), (size_t)map.paletteCount * 3) != 0)) {
			warning("%s: a later pixel map has another colour table; the first one is kept", kName);
			_warnedPalette = true;
		}
		if (map.direct && _image->surface().format.isCLUT8()) {
			warning("%s: direct-colour pixels follow indexed ones; mixed pictures are not supported", kName);
			return false;
		}
		return true;
	}
	// The size check runs only here, when the canvas is created.
	if (!checkImageSize(_canvasWidth, _canvasHeight, map.direct ? 4 : 1, kName))
		return false;
	if (map.direct) {
		const Graphics::PixelFormat format = Graphics::PixelFormat::createFormatXRGB8888();
		_image->createSurface(_canvasWidth, _canvasHeight, format);
		Graphics::Surface &surface = _image->surface();
		const uint32 white = format.RGBToColor(255, 255, 255);
		// Fills the first row with white, then copies it to the other rows.
		byte *first = (byte *)surface.getBasePtr(0, 0);
		for (int x = 0; x < surface.w; x++)
			memcpy(first + (size_t)x * 4, &white, 4);
		for (int y = 1; y < surface.h; y++)
			memcpy(surface.getBasePtr(0, y), first, (size_t)surface.w * 4);
	} else {
		_image->createSurface(_canvasWidth, _canvasHeight, Graphics::PixelFormat::createFormatCLUT8());
		_image->setPalette(map.palette, map.paletteCount);
	}
	_haveCanvas = true;
	// For example, a 100 x 100 canvas allows 40000 drawn pixels over all maps together.
	_drawBudget = (uint64)_canvasWidth * (uint64)_canvasHeight * kCanvasCoverLimit;
	return true;
}

bool PictReader::draw(const PixMap &map, const PictRect &src, const PictRect &dst) {
	Graphics::Surface &canvas = _image->surface();
	// The destination is in frame coordinates; the canvas may have a finer resolution.
	auto mapX = [&](int32 x) { return ((int64)x - _frame.left) * _canvasWidth / _frame.width(); };
	auto mapY = [&](int32 y) { return ((int64)y - _frame.top) * _canvasHeight / _frame.height(); };
	const int64 dLeft = mapX(dst.left), dRight = mapX(dst.right);
	const int64 dTop = mapY(dst.top), dBottom = mapY(dst.bottom);
	const int64 dWidth = dRight - dLeft, dHeight = dBottom - dTop;
	const int64 sWidth = src.width(), sHeight = src.height();
	// An empty rectangle draws nothing but is not an error.
	if (dWidth <= 0 || dHeight <= 0 || sWidth <= 0 || sHeight <= 0)
		return true;
	const int64 yBegin = dTop < 0 ? 0 : dTop, yEnd = dBottom < canvas.h ? dBottom : canvas.h;
	const int64 xBegin = dLeft < 0 ? 0 : dLeft, xEnd = dRight < canvas.w ? dRight : canvas.w;
	if (yBegin >= yEnd || xBegin >= xEnd)
		return true;
	// The budget is charged for the clipped area before any pixel is written.
	const uint64 area = (uint64)(yEnd - yBegin) * (uint64)(xEnd - xBegin);
	if (area > _drawBudget) {
		warning("%s: the pixel maps cover the %d x %d canvas more than %u times over", kName, _canvasWidth,
		        _canvasHeight, kCanvasCoverLimit);
		return false;
	}
	_drawBudget -= area;
	const int32 mapWidth = map.bounds.width(), mapHeight = map.bounds.height();
	const bool toIndexed = canvas.format.isCLUT8();

	for (int64 y = yBegin; y < yEnd; y++) {
		// Nearest-neighbour scaling: with a source 10 rows high drawn over 20, y - dTop = 7 reads
		// source row 7 * 10 / 20 = 3. The result is then made relative to the map's bounds. Rows
		// outside the map leave the canvas as it was.
		const int64 sy = (int64)src.top + (y - dTop) * sHeight / dHeight - map.bounds.top;
		if (sy < 0 || sy >= mapHeight)
			continue;
		byte *row = (byte *)canvas.getBasePtr(0, (int)y);
		for (int64 x = xBegin; x < xEnd; x++) {
			const int64 sx = (int64)src.left + (x - dLeft) * sWidth / dWidth - map.bounds.left;
			if (sx < 0 || sx >= mapWidth)
				continue;
			const size_t i = (size_t)sy * (size_t)mapWidth + (size_t)sx;
			if (toIndexed) {
				// An indexed canvas takes the map's indices directly and keeps the first map's
				// palette.
				row[x] = map.indices[i];
			} else {
				uint32 color;
				if (map.direct) {
					color = map.colors[i];
				} else {
					const byte *rgb = map.palette + map.indices[i] * 3;
					color = canvas.format.RGBToColor(rgb[0], rgb[1], rgb[2]);
				}
				memcpy(row + x * 4, &color, 4);
			}
		}
	}
	return true;
}

// Steps over one opcode's data without drawing. Below 0x30 the length comes from the table; above
// it, it comes from opcode ranges or from length fields in the data.
Skip PictReader::skipOpcode(uint16 opcode) {
	auto fixed = [&](size_t n) { return _c.skip(n) ? Skip::kDone : Skip::kTruncated; };
	if (opcode < 0x30) {
		const int8 length = kLowOpcodeLengths[opcode];
		switch (length) {
		case kLength16:
			return skipLength16();
		case kRegion:
			return skipRegion();
		case kPattern:
			return Skip::kUnsupported;
		case kText: {
			byte count;
			// A fixed prefix, then a count byte, then that many bytes.
			if (!_c.skip(kTextPrefix[opcode - 0x28]) || !_c.readByte(count))
				return Skip::kTruncated;
			return fixed(count);
		}
		default:
			return fixed((size_t)length);
		}
	}
	if (opcode < 0x90) {
		// Shapes in groups of eight: a shape with its rectangle, then the same
		// shape again with none; arcs carry two angles even then.
		const uint16 shape = opcode & 0xF0;
		const bool again = opcode & 0x08;
		if (shape == 0x70 || shape == 0x80)
			return again ? Skip::kDone : skipRegion(); // polygons and regions carry their size like regions
		if (shape == 0x60)
			return fixed(again ? 4 : 12);
		return fixed(again ? 0 : 8);
	}
	if (opcode < 0xA0)
		return skipLength16(); // reserved between the pixel map opcodes
	if (opcode == 0xA0)
		return fixed(2);
	if (opcode == kOpLongComment)
		return _c.skip(2) ? skipLength16() : Skip::kTruncated;
	if (opcode < 0xB0)
		return skipLength16();
	// Opcodes 0xB0 to 0xCF carry no data.
	if (opcode < 0xD0)
		return Skip::kDone;
	// Opcodes 0xD0 to 0xFF and from 0x8100 on carry a 32-bit length before their data.
	if (opcode < 0x100 || opcode >= 0x8100) {
		uint32 n;
		return _c.readUint32BE(n) && _c.skip(n) ? Skip::kDone : Skip::kTruncated;
	}
	if (opcode < 0x8000)
		return fixed((size_t)(opcode >> 8) * 2);
	return Skip::kDone; // 0x8000-0x80FF: reserved, no data
}

bool hasVersion2Start(const byte *p, size_t n) {
	// Checks 4 bytes at offsets 10 to 13, after the picture's size and frame fields.
	return n >= 14 && p[10] == 0x00 && p[11] == 0x11 && p[12] == 0x02 && p[13] == 0xFF;
}

bool hasVersion1Start(const byte *p, size_t n) {
	return n >= 12 && p[10] == 0x11 && p[11] == 0x01;
}

} // namespace

bool PICTDecoder::loadStream(Common::SeekableReadStream &stream) {
	std::vector<byte> data;
	if (!readImageBytes(stream, data, kName))
		return false;
	return loadFromMemory(data.data(), data.size());
}

bool PICTDecoder::loadFromMemory(const byte *data, size_t size) {
	if (!data)
		size = 0;
	size_t start;
	// Tries offset 0 first, then after the prefix.
	if (hasVersion2Start(data, size)) {
		start = 0;
	} else if (size > kApplicationHeaderSize &&
	           hasVersion2Start(data + kApplicationHeaderSize, size - kApplicationHeaderSize)) {
		start = kApplicationHeaderSize;
	} else {
		if (hasVersion1Start(data, size) ||
		    (size > kApplicationHeaderSize &&
		     hasVersion1Start(data + kApplicationHeaderSize, size - kApplicationHeaderSize)))
			warning("%s: version 1 pictures are not supported", kName);
		else
			warning("%s: no version 2 picture header at offset 0 or %zu", kName, kApplicationHeaderSize);
		return false;
	}
	DecodedImage image;
	// The reader sees only the picture's bytes; start lets its warnings give offsets in the whole
	// file.
	PictReader reader(data + start, size - start, start);
	if (!reader.read(image))
		return false;
	_image.swap(image);
	return true;
}

} // namespace Image
