#ifndef GRAPHICS_INITGRAPHICS_H
#define GRAPHICS_INITGRAPHICS_H

#include "graphics/pixelformat.h"

/**
 * Sets the game screen mode on g_system. No format means CLUT8. A format the
 * backend cannot show leaves CLUT8 in place with a warning, not a fatal
 * error: engines that need a particular format compare getScreenFormat()
 * afterwards and refuse to start themselves.
 */
void initGraphics(int width, int height, const Graphics::PixelFormat *format = nullptr);

namespace Graphics {

/** "CLUT8", "RGB565", ... for the formats the host knows, else the bit layout. */
const char *describePixelFormat(const PixelFormat &format, char (&buffer)[64]);

} // namespace Graphics

#endif
