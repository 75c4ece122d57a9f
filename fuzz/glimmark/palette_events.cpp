// Fuzzes palette events: the input is a module image whose first bytes name
// up to eight event records in it (a count, then 16-bit big-endian offsets);
// the records are queued and run for 300 frames with the frame output and
// the portrait split. Damaged records may be refused, never read past the
// image or write past the palette.

#include "backend/system.h"

#include "../fuzz_support.h"
#include "gamestate.h"
#include "gfx/palette_scd.h"

namespace {

class NullPaletteManager : public PaletteManager {
public:
	void setPalette(const byte *, uint, uint) override {}
	void grabPalette(byte *, uint, uint) const override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size < 1 || size > 0x10000)
		return 0;
	const std::vector<byte> image(data, data + size);
	Glimmark::VMInfo vmInfo;
	Glimmark::GraphicsEngine::GfxState state(vmInfo);
	NullPaletteManager pm;
	Glimmark::SCDPalette palette(nullptr, &pm, state);
	const Glimmark::ResourcePointer base(image.data(), (uint32)image.size(), 0, 0x28000, false);
	try {
		const int count = image[0] & 7;
		for (int i = 0; i < count && 2 + 2 * i < (int)image.size(); i++) {
			Glimmark::ResourcePointer record = base.makePtr(image[1 + 2 * i] << 8 | image[2 + 2 * i]);
			palette.enqueueEvent(record);
		}
		for (int frame = 0; frame < 300; frame++) {
			state.setVar(11, frame == 100 ? 1 : frame == 200 ? 0xFF : state.getVar(11));
			palette.processEventQueue();
			palette.update();
		}
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
