#include "image/png.h"

#include "common/endian.h"
#include "common/str.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <png.h>

#include <cstring>

namespace Image {

namespace {

const char *const kName = "PNGDecoder";

/** Owns a png_image between begin and finish, so every early return releases libpng's state. */
struct SimplifiedImage {
	png_image image;

	SimplifiedImage() {
		memset(&image, 0, sizeof(image));
		image.version = PNG_IMAGE_VERSION;
	}
	~SimplifiedImage() { png_image_free(&image); }
	SimplifiedImage(const SimplifiedImage &) = delete;
	SimplifiedImage &operator=(const SimplifiedImage &) = delete;
};

/**
 * Walks the chunks up to IEND and tells whether each one ends inside the data.
 * libpng allocates a chunk's declared length before it reads the chunk, so a
 * damaged length must be refused here, before libpng sees it. A file that does
 * not start with the PNG signature, or that is cut short inside a chunk header
 * or checksum, is left to libpng, which refuses it without allocating for it.
 */
bool chunksFitInData(const byte *data, size_t size) {
	static const byte kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	if (size < sizeof(kSignature) || memcmp(data, kSignature, sizeof(kSignature)) != 0)
		return true;
	size_t pos = sizeof(kSignature);
	while (size - pos >= 8) {
		const uint32 length = READ_BE_UINT32(data + pos);
		const byte *type = data + pos + 4;
		const size_t left = size - pos - 8; // after the length and type
		if (length > left) {
			char name[5];
			for (int i = 0; i < 4; i++)
				name[i] = Common::isPrint(type[i]) ? (char)type[i] : '?';
			name[4] = '\0';
			warning("%s: damaged PNG: chunk '%s' of %u bytes runs past the end of the data", kName, name, length);
			return false;
		}
		if (memcmp(type, "IEND", 4) == 0)
			break;
		if (left - length < 4)
			break;
		pos += 12 + (size_t)length;
	}
	return true;
}

} // namespace

bool PNGDecoder::loadStream(Common::SeekableReadStream &stream) {
	std::vector<byte> data;
	if (!readImageBytes(stream, data, kName))
		return false;
	return loadFromMemory(data.data(), data.size());
}

bool PNGDecoder::loadFromMemory(const byte *data, size_t size) {
	if (!data || size == 0) {
		warning("%s: no data", kName);
		return false;
	}
	if (!chunksFitInData(data, size))
		return false;
	SimplifiedImage png;
	if (!png_image_begin_read_from_memory(&png.image, data, size)) {
		warning("%s: not a readable PNG: %s", kName, png.image.message);
		return false;
	}
	const bool paletted = (png.image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
	if (!checkImageSize(png.image.width, png.image.height, paletted ? 1 : 4, kName))
		return false;

	DecodedImage image;
	image.createSurface((int32)png.image.width, (int32)png.image.height,
	                    paletted ? Graphics::PixelFormat::createFormatCLUT8()
	                             : Graphics::PixelFormat::createFormatRGBA32());
	Graphics::Surface &surface = image.surface();

	if (paletted) {
		// Keeping alpha in the colour map means libpng need not compose
		// anything, so the map is the file's palette and the indices stay
		// as they are.
		png.image.format = PNG_FORMAT_RGBA_COLORMAP;
		byte colormap[kMaxPaletteColors * 4] = {};
		if (png.image.colormap_entries > kMaxPaletteColors) {
			warning("%s: palette of %u entries is larger than %u", kName, png.image.colormap_entries,
			        kMaxPaletteColors);
			return false;
		}
		if (!png_image_finish_read(&png.image, nullptr, surface.getPixels(), surface.pitch, colormap)) {
			warning("%s: damaged PNG: %s", kName, png.image.message);
			return false;
		}
		const uint16 count = (uint16)png.image.colormap_entries;
		byte rgb[kMaxPaletteColors * 3];
		for (uint16 i = 0; i < count; i++)
			memcpy(rgb + i * 3, colormap + i * 4, 3);
		image.setPalette(rgb, count);
	} else {
		png.image.format = PNG_FORMAT_RGBA;
		if (!png_image_finish_read(&png.image, nullptr, surface.getPixels(), surface.pitch, nullptr)) {
			warning("%s: damaged PNG: %s", kName, png.image.message);
			return false;
		}
	}
	_image.swap(image);
	return true;
}

} // namespace Image
