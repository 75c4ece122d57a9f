#ifndef IMAGE_PICT_H
#define IMAGE_PICT_H

#include "image/image_decoder.h"

namespace Image {

/**
 * Macintosh version 2 pictures (PICT), as image editors saved bitmaps: the
 * 512-byte application header in front is optional and detected.
 *
 * The picture is drawn onto a canvas the size of its frame (or of the source
 * rectangle an extended version 2 header gives). Pixel maps are placed by
 * their destination rectangles, scaled by nearest neighbour where source and
 * destination differ in size:
 *
 * - BitsRect, PackBitsRect and their region variants with 1, 2, 4 or 8 bits
 *   per pixel and a colour table (or 1-bit bitmaps, white and black): a CLUT8
 *   canvas with the first table as palette. Later tables that differ are not
 *   merged (warned once).
 * - DirectBitsRect and its region variant with 16 or 32 bits per pixel,
 *   packing types 1 to 4: an XRGB8888 canvas (alpha planes are ignored, as
 *   QuickDraw ignored them); parts no pixel map covers stay white. Indexed
 *   maps after a direct one are converted through their own table.
 *
 * Clip and mask regions are skipped, as are the drawing opcodes of known size.
 * QuickTime-compressed pictures (JPEG inside PICT), pattern opcodes and
 * version 1 pictures are refused. PackBits runs are clipped to their row;
 * a row whose byte count runs past the data refuses the picture.
 */
class PICTDecoder : public DecodedImageDecoder {
public:
	bool loadStream(Common::SeekableReadStream &stream) override;

	/** Decodes a whole file image already in memory. */
	bool loadFromMemory(const byte *data, size_t size);
};

} // namespace Image

#endif
