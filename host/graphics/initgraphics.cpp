/*
 * Puts the game screen into a given size and pixel format through g_system and checks what the
 * backend actually set. A mismatch in format or size only logs a warning; a size outside 1 to
 * 32767 is fatal. describePixelFormat() turns formats into readable text for those warnings.
 */
#include "graphics/initgraphics.h"

#include "backend/system.h"
#include "common/textconsole.h"

#include <cstdio>

namespace Graphics {

// The known formats are compared in table order and the first equal entry's name is returned. Any
// other format is written into the caller's buffer, so the result lives only as long as that
// buffer.
const char *describePixelFormat(const PixelFormat &format, char (&buffer)[64]) {
	static const struct {
		PixelFormat format;
		const char *name;
	} kKnown[] = {
		{PixelFormat::createFormatCLUT8(), "CLUT8"},
		{PixelFormat::createFormatRGB565(), "RGB565"},
		{PixelFormat::createFormatRGB555(), "RGB555"},
		{PixelFormat::createFormatXRGB8888(), "XRGB8888"},
		{PixelFormat::createFormatARGB8888(), "ARGB8888"},
		{PixelFormat::createFormatRGBA32(), "RGBA32"},
		{PixelFormat::createFormatRGBA8888(), "RGBA8888"},
	};
	for (const auto &known : kKnown)
		if (known.format == format)
			return known.name;
	// snprintf truncates to 63 characters plus the terminator, so the buffer cannot overflow.
	snprintf(buffer, sizeof(buffer), "%d bytes R%d@%d G%d@%d B%d@%d A%d@%d", format.bytesPerPixel,
	         format.rBits(), format.rShift, format.gBits(), format.gShift, format.bBits(), format.bShift,
	         format.aBits(), format.aShift);
	return buffer;
}

} // namespace Graphics

void initGraphics(int width, int height, const Graphics::PixelFormat *format) {
	assert(g_system);
	// The upper bound keeps every coordinate inside the int16 fields that Common::Rect uses.
	if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
		error("initGraphics: impossible screen size %dx%d", width, height);

	g_system->initSize((uint)width, (uint)height, format);

	// A null format was passed through to initSize() unchanged; it is compared here as CLUT8.
	Graphics::PixelFormat wanted = format ? *format : Graphics::PixelFormat::createFormatCLUT8();
	Graphics::PixelFormat got = g_system->getScreenFormat();
	// Games are allowed to run in the format they got. Callers that need an exact format check
	// getScreenFormat() themselves.
	if (got != wanted) {
		char wantedText[64], gotText[64];
		warning("initGraphics: the %dx%d screen cannot use %s; it uses %s", width, height,
		        Graphics::describePixelFormat(wanted, wantedText), Graphics::describePixelFormat(got, gotText));
	}
	if (g_system->getWidth() != width || g_system->getHeight() != height)
		warning("initGraphics: asked for a %dx%d screen, got %dx%d", width, height, g_system->getWidth(),
		        g_system->getHeight());
}
