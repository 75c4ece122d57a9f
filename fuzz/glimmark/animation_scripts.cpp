// Fuzzes animation scripts: the input is a data image whose byte 0 gives the
// number of 12-byte object records (low 3 bits, plus one) starting at byte 4,
// byte 1 the number of parent-child links (low 3 bits) that follow them and
// byte 2 the late frames; the objects run for 60 frames with the audio time
// running and group operations applied. Damaged scripts may be refused,
// never read past the image.

#include "../fuzz_support.h"
#include "gamestate.h"
#include "gfx/animator_scd.h"
#include "graphics/pixelformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size < 4 || size > 0x10000)
		return 0;
	const std::vector<byte> image(data, data + size);
	static const Graphics::PixelFormat format(4, 8, 8, 8, 8, 24, 16, 8, 0);
	Glimmark::VMInfo vmInfo;
	vmInfo.lateFrames = image[2] % 3;
	Glimmark::GraphicsEngine::GfxState state(vmInfo);
	Glimmark::Animator_SCD animator(&format, state, nullptr, nullptr, false);
	const Glimmark::ResourcePointer base(image.data(), (uint32)image.size(), 0, 0x20000, false);
	try {
		const uint32 records = 12 * ((image[0] & 7) + 1);
		Glimmark::ResourcePointer list = base + 4;
		animator.initAnimations(list, (uint16)records, true);
		Glimmark::ResourcePointer links = base + (int)(4 + records);
		animator.linkAnimations(links, (uint16)(2 * (image[1] & 7)));
		for (int frame = 0; frame < 60; frame++) {
			vmInfo.cdaTime += 0x100;
			state.setVar(8, frame & 1);
			animator.setAnimGroupParameter((uint8)(frame & 63), frame & 7, frame);
			animator.updateAnimations();
		}
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
