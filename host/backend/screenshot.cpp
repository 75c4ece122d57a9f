/*
 * Converts a surface to packed 8-bit RGB and writes it as a PNG through libpng's simplified write
 * API. surfaceToRGB24() does the conversion, looking CLUT8 pixels up in a palette, and
 * writeSurfacePNG() hands its result to png_image_write_to_file().
 */
#include "backend/screenshot.h"

#include "graphics/surface.h"

#include <png.h>

#include <cstring>

std::vector<byte> surfaceToRGB24(const Graphics::Surface &surface, const byte *palette) {
	std::vector<byte> rgb;
	if (surface.empty())
		return rgb;
	rgb.resize((size_t)surface.w * surface.h * 3);
	byte *out = rgb.data();
	const bool clut = surface.format.isCLUT8();
	for (int y = 0; y < surface.h; y++) {
		for (int x = 0; x < surface.w; x++) {
			// CLUT8 values index 3-byte palette entries; other formats go through the format's own
			// colour conversion.
			uint32 color = surface.getPixel(x, y);
			if (clut) {
				if (palette)
					memcpy(out, palette + color * 3, 3);
				else
					memset(out, 0, 3);
			} else {
				surface.format.colorToRGB(color, out[0], out[1], out[2]);
			}
			out += 3;
		}
	}
	return rgb;
}

bool writeSurfacePNG(const Common::String &path, const Graphics::Surface &surface, const byte *palette,
                     Common::String *errorMessage) {
	auto fail = [&](const Common::String &what) {
		if (errorMessage)
			*errorMessage = what;
		return false;
	};
	if (surface.empty())
		return fail(Common::String::format("cannot write %s: the screen is empty", path.c_str()));

	std::vector<byte> rgb = surfaceToRGB24(surface, palette);
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	image.width = (png_uint_32)surface.w;
	image.height = (png_uint_32)surface.h;
	image.format = PNG_FORMAT_RGB;
	// A row stride of 0 lets libpng assume packed rows of w times 3 bytes, the layout
	// surfaceToRGB24() produces. The error text is copied before png_image_free().
	if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
		Common::String reason(image.message);
		png_image_free(&image);
		return fail(Common::String::format("cannot write %s: %s", path.c_str(), reason.c_str()));
	}
	return true;
}
