#ifndef BACKEND_SCREENSHOT_H
#define BACKEND_SCREENSHOT_H

#include "common/str.h"
#include "common/types.h"

#include <vector>

// Screen captures as PNG files: what a headless run shows a person, and what
// tests compare pixel by pixel.

namespace Graphics {
struct Surface;
} // namespace Graphics

/**
 * The surface as 8-bit R, G, B triples, rows packed (w * 3 bytes each). CLUT8
 * pixels look their colour up in `palette` (256 RGB triples; null reads black).
 */
std::vector<byte> surfaceToRGB24(const Graphics::Surface &surface, const byte *palette);

/**
 * Writes the surface as an 8-bit RGB PNG. Returns false and fills
 * `errorMessage` (when given) if the surface is empty or the file cannot be
 * written.
 */
bool writeSurfacePNG(const Common::String &path, const Graphics::Surface &surface, const byte *palette,
                     Common::String *errorMessage = nullptr);

#endif
