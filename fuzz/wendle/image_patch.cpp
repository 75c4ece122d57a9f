// Fuzzes translated image patches and the layer reduction: the input is two
// size bytes and a PNG patch. The patch is laid over a picture, then reduced
// as a text layer to the given size with both filters and composited.

#include "../fuzz_support.h"

#include "image/png.h"
#include "translation/image_patches.h"
#include "translation/rgba_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size < 2 || size > 0x20000)
		return 0;
	const int width = 1 + data[0] % 48;
	const int height = 1 + data[1] % 48;
	const Graphics::PixelFormat screen = Graphics::PixelFormat::createFormatXRGB8888();
	const Olm::SurfacePtr picture = Olm::createSurface(32, 24, screen);
	Olm::applyPatchImage(*picture, FuzzSupport::copyStream(data + 2, size - 2), "fuzz");

	Image::PNGDecoder decoder;
	std::unique_ptr<Common::SeekableReadStream> stream(FuzzSupport::copyStream(data + 2, size - 2));
	if (!decoder.loadStream(*stream) || !decoder.getSurface())
		return 0;
	const Graphics::Surface &patch = *decoder.getSurface();
	if ((int64)patch.w * patch.h > 512 * 512)
		return 0;
	const Olm::SurfacePtr layer(patch.convertTo(Graphics::PixelFormat::createFormatRGBA32(), decoder.getPalette()));
	if (!layer)
		return 0;
	for (bool lanczos : {false, true}) {
		const Olm::SurfacePtr reduced(Olm::downscaleRgbaLayerInternal(*layer, width, height, lanczos));
		FuzzSupport::check(reduced && reduced->w == width && reduced->h == height);
		Olm::alphaCompositeRgbaLayer(*picture, *reduced);
	}
	return 0;
}
