/*
 * Implements DecodedImage's storage operations and the helpers every decoder shares.
 * readImageBytes reads a whole stream into a byte vector under a size ceiling. checkImageSize
 * tests a picture's dimensions and decoded bytes against the limits before any surface is
 * allocated. The byte limit is one shared value, g_imageByteLimit; setImageByteLimit changes it
 * for all later checks.
 */
#include "image/image_decoder.h"

#include "common/stream.h"
#include "common/textconsole.h"

#include <cstring>
#include <utility>

namespace Image {

void DecodedImage::clear() {
	_surface.free();
	// Resetting to a default Surface leaves pixels null, so getSurface and getPalette report no
	// picture.
	_surface = Graphics::Surface();
	memset(_palette, 0, sizeof(_palette));
	_paletteColorCount = 0;
}

void DecodedImage::swap(DecodedImage &other) {
	std::swap(_surface, other._surface);
	for (size_t i = 0; i < sizeof(_palette); i++)
		std::swap(_palette[i], other._palette[i]);
	std::swap(_paletteColorCount, other._paletteColorCount);
}

void DecodedImage::createSurface(int32 width, int32 height, const Graphics::PixelFormat &format) {
	assert(width > 0 && height > 0 && width <= kMaxImageDimension && height <= kMaxImageDimension);
	// The assert bounds both sides at kMaxImageDimension (16384), so the uint16 casts keep their
	// values.
	_surface.create((uint16)width, (uint16)height, format);
}

void DecodedImage::setPalette(const byte *rgb, uint16 count) {
	assert(count <= kMaxPaletteColors);
	memset(_palette, 0, sizeof(_palette));
	if (count > 0)
		memcpy(_palette, rgb, (size_t)count * 3);
	_paletteColorCount = count;
}

bool readImageBytes(Common::SeekableReadStream &stream, std::vector<byte> &out, const char *decoderName) {
	const int64 size = stream.size();
	const int64 pos = stream.pos();
	if (size < 0 || pos < 0 || pos > size) {
		warning("%s: the stream has no usable size or position", decoderName);
		return false;
	}
	// pos <= size was checked, so this never wraps.
	const uint64 left = (uint64)(size - pos);
	if (left > kMaxImageFileBytes) {
		warning("%s: %llu bytes of picture data exceed the %llu-byte limit", decoderName,
		        (unsigned long long)left, (unsigned long long)kMaxImageFileBytes);
		return false;
	}
	out.assign((size_t)left, 0);
	// left is at most kMaxImageFileBytes (512 MiB), so it fits the 32-bit count passed to read.
	if (left > 0 && stream.read(out.data(), (uint32)left) != (uint32)left) {
		warning("%s: could not read %llu bytes of picture data at offset %lld", decoderName,
		        (unsigned long long)left, (long long)pos);
		return false;
	}
	return true;
}

namespace {
uint64 g_imageByteLimit = kMaxImageBytes;
} // namespace

uint64 imageByteLimit() {
	return g_imageByteLimit;
}

void setImageByteLimit(uint64 bytes) {
	// Clamped, so the limit can be lowered but never raised: asking for 1 GiB leaves 256 MiB.
	g_imageByteLimit = bytes < kMaxImageBytes ? bytes : kMaxImageBytes;
}

bool checkImageSize(int64 width, int64 height, uint bytesPerPixel, const char *decoderName) {
	if (width <= 0 || height <= 0) {
		warning("%s: picture size %lld x %lld is empty or negative", decoderName, (long long)width,
		        (long long)height);
		return false;
	}
	if (width > kMaxImageDimension || height > kMaxImageDimension) {
		warning("%s: picture size %lld x %lld exceeds the %d x %d limit", decoderName, (long long)width,
		        (long long)height, kMaxImageDimension, kMaxImageDimension);
		return false;
	}
	// Dimensions are at most 16384 and bytesPerPixel is small here, so the product fits easily.
	// 8192 x 8192 at 4 bytes is exactly 256 MiB and still passes, since only a larger value is
	// refused.
	const uint64 bytes = (uint64)width * (uint64)height * bytesPerPixel;
	if (bytes > g_imageByteLimit) {
		warning("%s: a %lld x %lld picture needs %llu bytes, over the %llu-byte limit", decoderName,
		        (long long)width, (long long)height, (unsigned long long)bytes,
		        (unsigned long long)g_imageByteLimit);
		return false;
	}
	return true;
}

} // namespace Image
