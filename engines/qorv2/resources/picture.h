#ifndef QORV2_RESOURCES_PICTURE_H
#define QORV2_RESOURCES_PICTURE_H

// Pictures of the resource file: plain image records, RLE pictures of
// 320 x 200, megapic pictures of any size, 6-bit palettes and raw maps.

#include "common/array.h"
#include "common/stream.h"
#include "common/types.h"
#include "graphics/managed_surface.h"
#include "graphics/palette.h"

namespace Qorv2 {

/** One 8-bit image: cursors, decoded frames, portraits and inventory icons. */
struct AnimFrame {
	uint16 width = 0;
	uint16 height = 0;
	Common::Array<byte> pixels; ///< width x height, row by row; 0 is transparent
	uint16 anchorX = 0;
	uint16 anchorY = 0;

	bool hasPixels() const { return !pixels.empty() && width && height; }
	/** Whether `p` lies inside the image on a pixel that is not transparent. */
	bool pixelHit(const Common::Point &p) const {
		return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height &&
		       (uint32)p.y * width + p.x < pixels.size() && pixels[(uint32)p.y * width + p.x] != 0;
	}

	/**
	 * The point that stands on an object's position: (width / 2, height) at
	 * 100 %, else both scaled by `percent` (the width halved).
	 */
	Common::Point getBottomMiddleOffset(uint16 percent) const {
		if (percent == 100)
			return Common::Point((int16)(width / 2), (int16)height);
		return Common::Point((int16)((uint32)width * percent / 200), (int16)((uint32)height * percent / 100));
	}

	/**
	 * Reads an image record (u16 width, u16 height, the pixels); the anchors
	 * stay. An image whose pixels would run past the end of the stream is
	 * kept empty (0 x 0) and the stream is left at its end.
	 */
	void readFromStream(Common::SeekableReadStream *stream);
};

enum : uint {
	kRleRowBuffer = 1024,       ///< the RLE row buffer of pictures and masks
	kSceneRleRowBuffer = 800,   ///< the row buffer of generation-1 scene backgrounds
	kMegaPicRowBuffer = 3000,   ///< the megapic row buffer; counts reach 2,999
	kRawMapSize = 320 * 200
};

/**
 * Reads width x height pixel bytes into `pixels`. When they would run past
 * the end of the stream nothing is kept: `pixels` is emptied, the stream is
 * left at its end and the result is false.
 */
bool readPixelBlock(Common::SeekableReadStream *stream, uint16 width, uint16 height, Common::Array<byte> &pixels);

/**
 * Decodes one RLE row of `n` bytes into `dest` (`width` pixels): literal
 * bytes, and runs F0 count value cut at the right edge. The row ends when
 * its pixel count is used up or its bytes are.
 */
void decodeRleRow(const byte *row, uint n, byte *dest, uint width);

/**
 * Decodes one megapic row of `n` bytes into `dest` (`width` pixels).
 * False for a run without its value byte or a literal whose bytes end
 * before the row is full; pixels no packet reaches stay as they were.
 */
bool decodeMegaPicRow(const byte *row, uint n, byte *dest, uint width);

/**
 * Reads RLE rows (u16 count, count bytes) into every row of the 8-bit
 * `surface`, with a row buffer of `bufferSize` bytes. A row longer than the
 * buffer is refused with a warning naming `who`: its bytes are skipped and
 * the row stays as it was.
 */
void readRleRows(Common::SeekableReadStream *stream, Graphics::ManagedSurface &surface, uint bufferSize,
                 const char *who);

/**
 * Decodes a megapic picture of width x height from the stream's position
 * into `surface`, which is created at that size. False at the first bad row
 * (count 0 or above 2,999, short read, bad packet); rows decoded so far stay.
 */
bool decodeMegaPic(Common::SeekableReadStream *stream, int width, int height, Graphics::ManagedSurface &surface);

/** Doubles `src` into `dest` (re-created at twice the size): every pixel becomes a 2 x 2 block. */
void doubleSurface(const Graphics::ManagedSurface &src, Graphics::ManagedSurface &dest);

/** Copies a raw 320 x 200 map into `surface`; a map of any other size is ignored. */
void blitMap(Graphics::ManagedSurface &surface, const Common::Array<byte> &map);

/**
 * Reads the map picture at `offset`: the picture, its 768-byte palette and the
 * region picture, whose values lead to other map pictures. False, with
 * nothing changed, when the offset is 0 or not inside the stream or the
 * stream ends before the region picture starts.
 */
bool readMapPicture(Common::SeekableReadStream *stream, uint32 offset, Graphics::ManagedSurface &picture,
                    Graphics::Palette &palette, Graphics::ManagedSurface &regions);

/** Reads a 768-byte palette record (6-bit components) into `palette`, made 256 entries first. */
void readPaletteRecord(Common::SeekableReadStream *stream, Graphics::Palette &palette);

/** The 8-bit component of a 6-bit one: (c x 259 + 33) >> 6. */
inline byte expandComponent6To8(byte c) {
	return (byte)((c * 259 + 33) >> 6);
}

} // namespace Qorv2

#endif
