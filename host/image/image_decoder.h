#ifndef IMAGE_IMAGE_DECODER_H
#define IMAGE_IMAGE_DECODER_H

#include "common/types.h"
#include "graphics/surface.h"

#include <vector>

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Image {

/** Widest and tallest picture any decoder accepts; well inside Surface's 32767. */
constexpr int32 kMaxImageDimension = 16384;
/** Ceiling on the decoded pixels of one picture, checked before allocating. */
constexpr uint64 kMaxImageBytes = 256ull * 1024 * 1024;
/** Ceiling on the encoded bytes a decoder reads into memory. */
constexpr uint64 kMaxImageFileBytes = 512ull * 1024 * 1024;
/** Palettes hold at most this many RGB entries. */
constexpr uint16 kMaxPaletteColors = 256;

/**
 * A decoder of one picture format.
 *
 * loadStream() reads from the stream's current position to its end (offsets
 * inside the format count from that position). On success the decoder owns
 * the surface and palette until destroy(), the next successful load or its own
 * destruction. A load that fails warns why and leaves the previous picture in
 * place.
 *
 * Paletted pictures give a CLUT8 surface and a palette of RGB triples: the
 * buffer always holds kMaxPaletteColors entries (unused ones black) so it can
 * be handed to anything that expects a full palette; getPaletteColorCount()
 * says how many the file defined. Other pictures have no palette.
 */
class ImageDecoder {
public:
	virtual ~ImageDecoder() {}

	virtual bool loadStream(Common::SeekableReadStream &stream) = 0;
	virtual void destroy() = 0;

	/** The decoded picture, or null when none is loaded. */
	virtual const Graphics::Surface *getSurface() const = 0;
	/** RGB triples for a CLUT8 surface, else null. */
	virtual const byte *getPalette() const = 0;
	virtual uint16 getPaletteColorCount() const = 0;
};

/**
 * A decoded picture: the storage the host decoders share. It owns its
 * surface's pixels; swap() lets a decoder build a new picture aside and adopt
 * it only once it is complete.
 */
class DecodedImage {
public:
	DecodedImage() = default;
	~DecodedImage() { clear(); }
	DecodedImage(const DecodedImage &) = delete;
	DecodedImage &operator=(const DecodedImage &) = delete;

	void clear();
	void swap(DecodedImage &other);

	/** Allocates a zero-filled surface; the caller has checked the size against the ceilings. */
	void createSurface(int32 width, int32 height, const Graphics::PixelFormat &format);
	/** Sets `count` entries from RGB triples; the rest of the palette turns black. */
	void setPalette(const byte *rgb, uint16 count);

	const Graphics::Surface *getSurface() const { return _surface.pixels ? &_surface : nullptr; }
	Graphics::Surface &surface() { return _surface; }
	const byte *getPalette() const { return _surface.pixels && _surface.format.isCLUT8() ? _palette : nullptr; }
	uint16 getPaletteColorCount() const { return getPalette() ? _paletteColorCount : 0; }
	byte *palette() { return _palette; }

private:
	Graphics::Surface _surface;
	byte _palette[kMaxPaletteColors * 3] = {};
	uint16 _paletteColorCount = 0;
};

/** A decoder that keeps its picture in a DecodedImage. */
class DecodedImageDecoder : public ImageDecoder {
public:
	void destroy() override { _image.clear(); }

	const Graphics::Surface *getSurface() const override { return _image.getSurface(); }
	const byte *getPalette() const override { return _image.getPalette(); }
	uint16 getPaletteColorCount() const override { return _image.getPaletteColorCount(); }

protected:
	DecodedImage _image;
};

/**
 * Reads everything from the stream's position to its end. Refuses (with a
 * warning naming `decoderName`) streams past kMaxImageFileBytes and reads that
 * come up short.
 */
bool readImageBytes(Common::SeekableReadStream &stream, std::vector<byte> &out, const char *decoderName);

/**
 * The decoded-pixel ceiling in force: kMaxImageBytes unless lowered. A
 * program that decodes untrusted pictures in bulk (a fuzzer, a thumbnailer)
 * lowers it so that no single picture takes long; it never rises above
 * kMaxImageBytes.
 */
uint64 imageByteLimit();
void setImageByteLimit(uint64 bytes);

/**
 * True when a width x height picture of `bytesPerPixel` fits the dimension and
 * byte ceilings; otherwise warns, naming `decoderName`.
 */
bool checkImageSize(int64 width, int64 height, uint bytesPerPixel, const char *decoderName);

} // namespace Image

#endif
