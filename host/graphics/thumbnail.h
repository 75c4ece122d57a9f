#ifndef GRAPHICS_THUMBNAIL_H
#define GRAPHICS_THUMBNAIL_H

#include "common/types.h"

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Graphics {

struct Surface;

// Save-game thumbnails.
//
// Size and format are ours: 160 pixels wide, height = source height * 160 /
// source width (160 x 120 for a 4:3 screen, 160 x 100 for 320 x 200), RGB565,
// each thumbnail pixel the average of the screen pixels it covers.
//
// Stored as a "THMB" block, all numbers little-endian:
//   "THMB" | uint8 version 1 | uint16 width | uint16 height | uint8 bytes per pixel (2)
//   | width * height RGB565 pixels, row by row
// Readers accept only what a writer can produce: version 1, 2 bytes per pixel,
// sides of 1 to kThumbnailMaxSide pixels, and pixel data that fits in the stream.

constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailMaxSide = 1024;
constexpr uint8 kThumbnailVersion = 1;
/** Bytes before the pixels of a thumbnail block. */
constexpr uint32 kThumbnailHeaderSize = 10;

/**
 * A thumbnail of the last presented screen into `thumb` (previous pixels
 * released). CLUT8 screens are read through the current palette. False when
 * there is no screen to read.
 */
bool createThumbnail(Surface &thumb);
/** Same as createThumbnail(*thumb). */
bool createThumbnailFromScreen(Surface *thumb);
/** A thumbnail of an 8-bit picture (w x h, pitch w) with its 256-colour RGB palette. */
bool createThumbnail(Surface *thumb, const byte *pixels, int w, int h, const byte *palette);
/** A thumbnail of any surface; `palette` is needed when `src` is CLUT8. */
bool createThumbnailFromSurface(Surface &thumb, const Surface &src, const byte *palette = nullptr);

/**
 * Writes a thumbnail block. A null `thumb` means a thumbnail of the screen; a
 * surface in another format is converted to RGB565 first. False when there is
 * nothing to write or the stream failed.
 */
bool saveThumbnail(Common::WriteStream &out, const Surface *thumb = nullptr);

/**
 * Reads a thumbnail block at the stream's position. On success `thumb` is a
 * new RGB565 surface (caller frees and deletes it), or null when
 * `skipThumbnail` is set, and the stream stands after the block. A damaged
 * block is refused with a warning: false, `thumb` null, position unchanged.
 */
bool loadThumbnail(Common::SeekableReadStream &in, Surface *&thumb, bool skipThumbnail = false);

/** Moves past a thumbnail block; false (position unchanged) when it is damaged. */
bool skipThumbnail(Common::SeekableReadStream &in);

/** True when a thumbnail block starts at the stream's position; the position is kept. */
bool checkThumbnailHeader(Common::SeekableReadStream &in);

} // namespace Graphics

#endif
