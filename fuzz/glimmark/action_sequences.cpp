// Fuzzes the action sequences over fuzzed sequence tables: the first byte
// picks the sequence (some beyond the tables), the second the light gun and
// the difficulty; then come the one-byte-a-sequence tables with the crosshair
// and slot positions and the random-slot table, the target-type tables, the
// life display's list and its words; the rest is four bytes a frame: pressed
// and held pad bits, the light gun's position, and a target's animation frame.

#include "../fuzz_support.h"
#include "engine_start.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "logic/actionseq.h"
#include "resources/resource.h"

namespace {

const size_t kSequenceTables = 0x12030 - 0x11F10;
const size_t kTypeTables = 2 * 16;
const size_t kLifeTables = 20 + 14;
const size_t kHeader = 2 + kSequenceTables + kTypeTables + kLifeTables;
const size_t kFrameBytes = 4;
const size_t kMaxFrames = 2000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	static Glimmark::GlimmarkEngine *engine = GlimmarkFuzz::startEngine();
	if (size < kHeader || size > kHeader + kFrameBytes * kMaxFrames)
		return 0;
	using Glimmark::MemMapping;
	Glimmark::ResourcePointer &image = *engine->subcode();
	const uint8_t *p = data + 2;
	GlimmarkFuzz::poke(image, MemMapping::MEM_ACTIONSEQDATA[0], p, kSequenceTables);
	p += kSequenceTables;
	GlimmarkFuzz::poke(image, MemMapping::MEM_ACTIONSEQDATA[18], p, 16);
	GlimmarkFuzz::poke(image, MemMapping::MEM_ACTIONSEQDATA[19], p + 16, 16);
	p += kTypeTables;
	GlimmarkFuzz::poke(image, MemMapping::MEM_ACTIONSEQDATA[20], p, 20);
	GlimmarkFuzz::poke(image, MemMapping::MEM_ACTIONSEQDATA[21], p + 20, 14);

	Glimmark::ActionSequenceHandler &seq = *engine->actionSeq();
	const bool lightGun = data[1] & 1;
	Glimmark::GameState state;
	try {
		seq.setDifficulty(data[1] >> 1);
		seq.setup(data[0] & 0x1F);
		for (size_t i = kHeader; i + kFrameBytes <= size; i += kFrameBytes) {
			state.input.pressedMapped = data[i];
			state.input.heldMapped = data[i + 1];
			if (data[i] & 0x80)
				state.input.pressedMapped = (uint16)((data[i] & 3) << 8);
			state.input.lightGunX = state.input.lightGunY = data[i + 2];
			const uint8 slot = (uint8)(32 + (data[i + 3] >> 4) % 9);
			engine->gfx()->setAnimParameter(slot, 16, data[i + 3] & 0x0F);
			if (!seq.run(lightGun, state.input))
				break;
		}
		for (int n = 0; n < 8 && seq.resetScore(); n++) {
		}
	} catch (const Common::FatalError &) {
		// Refused as damaged.
	}
	return 0;
}
