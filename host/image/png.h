#ifndef IMAGE_PNG_H
#define IMAGE_PNG_H

#include "image/image_decoder.h"

namespace Image {

/**
 * PNG pictures, decoded by libpng.
 *
 * - Paletted files give a CLUT8 surface holding the file's own indices and the
 *   file's palette (its entry count kept). Transparency of palette entries is
 *   not reported.
 * - Every other kind (grey, grey with alpha, RGB, RGBA, any bit depth) gives a
 *   4-byte surface in createFormatRGBA32() (bytes R, G, B, A in memory), with
 *   alpha 255 where the file has none. 16-bit samples are reduced to 8 bits
 *   the way libpng does it.
 */
class PNGDecoder : public DecodedImageDecoder {
public:
	bool loadStream(Common::SeekableReadStream &stream) override;

	/** Decodes a whole file image already in memory. */
	bool loadFromMemory(const byte *data, size_t size);
};

} // namespace Image

#endif
