// Fuzzes draw-command and graphics-data lists: the input is a data image
// whose byte 0 picks up to seven draw-command lists by the 16-bit offsets
// that follow it (bytes 2-15) and whose bytes 16-17 give the offset of a
// graphics-data list; both run for 80 frames. Damaged lists may be refused,
// never read past the image or write past the work buffer or video memory.

#include "../fuzz_support.h"
#include "gamestate.h"
#include "gfx/animator_scd.h"
#include "graphics/pixelformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size < 18 || size > 0x10000)
		return 0;
	const std::vector<byte> image(data, data + size);
	static const Graphics::PixelFormat format(4, 8, 8, 8, 8, 24, 16, 8, 0);
	Glimmark::VMInfo vmInfo;
	Glimmark::GraphicsEngine::GfxState state(vmInfo);
	Glimmark::Animator_SCD animator(&format, state, nullptr, nullptr, false);
	const Glimmark::ResourcePointer base(image.data(), (uint32)image.size(), 0, 0x20000, false);
	try {
		Glimmark::ResourcePointer gfx = base.makePtr(image[16] << 8 | image[17]);
		animator.initData(gfx, 0);
		state.setVar(8, image[1] & 1);
		const int lists = image[0] % 8;
		for (int i = 0; i < lists; i++) {
			Glimmark::ResourcePointer list = base.makePtr(image[2 + 2 * i] << 8 | image[3 + 2 * i]);
			animator.enqueueDrawCommands(list);
		}
		for (int frame = 0; frame < 80; frame++)
			animator.composeFrame();
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
