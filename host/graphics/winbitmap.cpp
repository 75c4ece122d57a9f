#include "graphics/winbitmap.h"

#include "common/bytecursor.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "graphics/surface.h"
#include "image/bmp.h"
#include "image/image_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Graphics {

namespace {

const uint32 kFileHeaderSize = 14;
const uint32 kCoreHeaderSize = 12;
const uint32 kInfoHeaderSize = 40;
const uint32 kBitFields = 3;
const uint32 kAlphaBitFields = 6;

/**
 * Where the pixels start in a bitmap resource: after the info header, the
 * colour masks a plain 40-byte header keeps outside itself, and the palette
 * (3-byte entries after a core header, 4-byte ones otherwise). False when the
 * header is damaged or the pixels would start past the resource's end.
 */
bool pixelDataOffset(const std::vector<byte> &dib, uint32 &offset) {
	Common::ByteCursor in(dib.data(), dib.size());
	const uint32 headerSize = in.u32le();
	if (in.failed() || (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize) || headerSize > dib.size())
		return false;

	uint64 paletteBytes = 0, maskBytes = 0;
	if (headerSize == kCoreHeaderSize) {
		in.seek(10);
		const uint16 bitsPerPixel = in.u16le();
		if (bitsPerPixel <= 8)
			paletteBytes = 3ull << bitsPerPixel;
	} else {
		in.seek(14);
		const uint16 bitsPerPixel = in.u16le();
		const uint32 compression = in.u32le();
		in.seek(32);
		const uint32 colorsUsed = in.u32le();
		if (colorsUsed != 0)
			paletteBytes = 4ull * colorsUsed;
		else if (bitsPerPixel <= 8)
			paletteBytes = 4ull << bitsPerPixel;
		if (headerSize == kInfoHeaderSize && compression == kBitFields)
			maskBytes = 12;
		else if (headerSize == kInfoHeaderSize && compression == kAlphaBitFields)
			maskBytes = 16;
	}
	const uint64 total = (uint64)headerSize + maskBytes + paletteBytes;
	if (in.failed() || total > dib.size())
		return false;
	offset = kFileHeaderSize + (uint32)total;
	return true;
}

} // namespace

bool loadBitmapResource(Common::SeekableReadStream &dib, Surface &out, byte palette[256 * 3], uint &paletteCount) {
	const int64 start = dib.pos();
	std::vector<byte> file(kFileHeaderSize);
	std::vector<byte> body;
	if (!Image::readImageBytes(dib, body, "loadBitmapResource"))
		return false;

	uint32 pixelOffset = 0;
	if (body.size() > 0xFFFFFFFFu - kFileHeaderSize || !pixelDataOffset(body, pixelOffset)) {
		warning("loadBitmapResource: the %u-byte bitmap at offset %lld has a damaged header", (uint32)body.size(),
		        (long long)start);
		return false;
	}

	// The file header a BMP file would have in front of this bitmap.
	file[0] = 'B';
	file[1] = 'M';
	WRITE_LE_UINT32(file.data() + 2, (uint32)(kFileHeaderSize + body.size()));
	WRITE_LE_UINT32(file.data() + 6, 0);
	WRITE_LE_UINT32(file.data() + 10, pixelOffset);
	file.insert(file.end(), body.begin(), body.end());

	Image::BitmapDecoder decoder;
	if (!decoder.loadFromMemory(file.data(), file.size()))
		return false;
	const Surface *surface = decoder.getSurface();
	if (!surface)
		return false;

	out.copyFrom(*surface);
	memset(palette, 0, 256 * 3);
	paletteCount = 0;
	if (const byte *decoded = decoder.getPalette()) {
		paletteCount = std::min<uint>(decoder.getPaletteColorCount(), 256);
		memcpy(palette, decoded, (size_t)paletteCount * 3);
	}
	return true;
}

bool loadBitmapResource(Common::WinResources &exe, const Common::WinResourceID &id, Surface &out,
                        byte palette[256 * 3], uint &paletteCount) {
	std::unique_ptr<Common::SeekableReadStream> dib(exe.getResource(Common::kWinBitmap, id));
	if (!dib)
		return false;
	return loadBitmapResource(*dib, out, palette, paletteCount);
}

} // namespace Graphics
