#ifndef IMAGE_BMP_H
#define IMAGE_BMP_H

#include "image/image_decoder.h"

namespace Image {

/**
 * Windows bitmaps: the 14-byte "BM" file header followed by an OS/2 core
 * header (12 bytes) or a Windows info header (40, 52, 56, 108 or 124 bytes).
 *
 * - 1, 4 and 8 bits per pixel, uncompressed, RLE8 or RLE4: a CLUT8 surface and
 *   the file's palette (its colour count kept; 2^bits entries when the header
 *   leaves the count at 0).
 * - 16, 24 and 32 bits per pixel: a 4-byte surface. XRGB8888 unless the file
 *   declares an alpha mask (56-byte or longer header, or ALPHABITFIELDS) and
 *   at least one pixel has non-zero alpha; then ARGB8888. A file whose alpha
 *   is zero everywhere is taken as opaque, as many writers leave it so.
 *   16-bit pixels default to 5-5-5; BITFIELDS masks may be any contiguous bit
 *   ranges, and components are widened to 8 bits by repeating their top bits.
 *
 * The pixel data is found through the file header's offset, so a header built
 * in front of a bitmap held elsewhere (a Windows resource) works as long as
 * the offset is right. Pixels an RLE picture never sets are index 0; RLE runs
 * past the end of a row are clipped (with a warning), pixels below the last
 * row refuse the picture.
 */
class BitmapDecoder : public DecodedImageDecoder {
public:
	bool loadStream(Common::SeekableReadStream &stream) override;

	/** Decodes a whole file image already in memory. */
	bool loadFromMemory(const byte *data, size_t size);
};

} // namespace Image

#endif
