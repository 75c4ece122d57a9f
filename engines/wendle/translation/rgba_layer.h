#ifndef WENDLE_TRANSLATION_RGBA_LAYER_H
#define WENDLE_TRANSLATION_RGBA_LAYER_H

#include "common/array.h"
#include "graphics/surface.h"

#include <memory>

namespace Olm {

/**
 * Reduction and compositing of the 32-bit layers that translated text is
 * drawn on. The arithmetic is the 8-bit integer arithmetic of the Pillow
 * imaging library's resampler (separable filter, 22-bit fixed-point weights,
 * premultiplied alpha) and of its "over" compositor, so that a package's
 * author can preview the result with that library.
 *
 * Layers hold 4 bytes per pixel: byte 3 is alpha, bytes 0 to 2 are the
 * colour channels in whatever order the layer uses.
 */

/** Frees and deletes a surface made with create(). */
struct SurfaceDeleter {
	void operator()(Graphics::Surface *surface) const {
		surface->free();
		delete surface;
	}
};
typedef std::unique_ptr<Graphics::Surface, SurfaceDeleter> SurfacePtr;

/** A new zero-filled surface. */
SurfacePtr createSurface(int width, int height, const Graphics::PixelFormat &format);
/** A new deep copy. */
SurfacePtr copySurface(const Graphics::Surface &src);

/** Weights carry 22 fraction bits. */
constexpr int kPillowPrecisionBits = 22;

/**
 * A new surface of width x height (both at least 1; larger than the source
 * interpolates) with the source's format; the caller frees and deletes it.
 * Null when the size is not positive or the source is not 4 bytes a pixel.
 */
Graphics::Surface *downscaleRgbaLayerBicubic(const Graphics::Surface &src, int width, int height);
Graphics::Surface *downscaleRgbaLayerLanczos(const Graphics::Surface &src, int width, int height);
Graphics::Surface *downscaleRgbaLayerInternal(const Graphics::Surface &src, int width, int height, bool lanczos);

/**
 * Filter coefficients of one axis: `bounds` holds (first source index, tap
 * count) per output index, `weights` holds ksize fixed-point weights per
 * output index (unused taps 0). Returns ksize.
 */
int precomputePillowCoefficients(int inSize, float in0, float in1, int outSize, bool lanczos,
                                 Common::Array<int> &bounds, Common::Array<int> &weights);

/** `src` over `dst`, both anchored at (0,0), over the overlap of their sizes. */
void alphaCompositeRgbaLayer(Graphics::Surface &dst, const Graphics::Surface &src);

} // namespace Olm

#endif
