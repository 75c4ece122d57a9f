// Fuzzes the drink mixing's loader and what it reads: RESOURCE.E13 of any
// shape (missing, short or oversized chunks, run records of any length, a
// short action map) with the same bytes served as RESOURCE.000 for the actor
// palette, the expansion of the region runs, a frame composed with the drink
// strip at any row and the action under any cursor point. Nothing may read
// or write outside the arrays.
//
// Input: strip row (uint8), cursor x and y (int16 LE each); the rest is the
// archive.

#include "chapter5/scene5130.h"
#include "common/memstream.h"
#include "velmora.h"

#include "velmora_fuzz.h"

namespace {

using namespace Velmora;

/** The scene with its drink strip set from the input. */
class FuzzScene : public Scene5130 {
public:
	explicit FuzzScene(VelmoraEngine *engine) : Scene5130(engine) {}
	void setStripRow(uint32 row) { _drinkStripRow = row; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::EngineSetUp &setUp = VelmoraFuzz::engineSetUp();
	if (size < 5 || size > 0x100000)
		return 0;
	static VelmoraEngine engine(setUp.system, &setUp.desc);
	// One scene serves every run: building its buffers is most of a run's cost.
	static FuzzScene scene(&engine);
	const uint8 row = data[0];
	const int16 x = (int16)(data[1] | data[2] << 8), y = (int16)(data[3] | data[4] << 8);
	const uint8_t *archive = data + 5;
	const uint32 archiveSize = (uint32)(size - 5);

	Common::Array<byte> runs(archive, archiveSize);
	static Common::Array<byte> regions(kPresentationBufferBytes, 0);
	VelmoraFuzz::check(expandActionRegionRuns(runs, regions.data(), regions.size()) <= regions.size());
	Common::Array<byte> palette(kPresentationPaletteBytes, 0);
	Common::MemoryReadStream stream(archive, archiveSize);
	Scene5130::readActorPalette(stream, palette);

	VelmoraFuzz::ScopedInputArchive input("fuzz-e13", archive, archiveSize, {"RESOURCE.E13", "RESOURCE.000"});
	scene.load();
	scene.resetMixer();
	scene.setStripRow(row);
	scene.composeFrame();
	engine.cursor().updatePosition(Common::Point(x, y));
	VelmoraFuzz::check(scene.actionAtCursor() <= Scene5130::kStopMixing);
	return 0;
}
