#ifndef GRAPHICS_WINBITMAP_H
#define GRAPHICS_WINBITMAP_H

#include "common/types.h"
#include "common/winexe.h"

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Graphics {

struct Surface;

/**
 * Decodes bitmap resource `id` (type 2) of `exe`: a BMP file without its
 * 14-byte file header. `out` receives its own copy of the pixels (release
 * them with out.free(); whatever `out` held from create() is released first):
 * CLUT8 for 1-, 4- and 8-bit bitmaps, with `palette` (256 RGB triples, unused
 * ones black) and `paletteCount` the entries the bitmap defines; a 4-byte
 * surface and a count of 0 otherwise. False (with a warning when the resource
 * exists but is damaged) leaves `out` and the palette unchanged.
 */
bool loadBitmapResource(Common::WinResources &exe, const Common::WinResourceID &id, Surface &out,
                        byte palette[256 * 3], uint &paletteCount);

/** The same for the bytes of a bitmap resource, from the stream's position to its end. */
bool loadBitmapResource(Common::SeekableReadStream &dib, Surface &out, byte palette[256 * 3], uint &paletteCount);

} // namespace Graphics

#endif
