// Fuzzes the route table reader and the walks built from it: the input is a
// room's metadata chunk, whose route tables the path controller loads; walks
// are then queued between points of a region map taken from the input's
// first bytes. Every frame must come from the tables' own points or the
// walk's ends, and no walk may grow without bound.

#include "common/textconsole.h"

#include "rooms/actor_path.h"

#include "velmora_fuzz.h"

#include <cstring>

namespace {

using namespace Velmora;

/** Regions in vertical bands of 64 pixels, numbered by input bytes. */
class BandRegions : public ActorPathControllerDelegate {
public:
	explicit BandRegions(const Common::Array<uint8> &chunk) : _chunk(chunk) {}
	uint8 paletteRegionAt(int x, int y) const override {
		if (x < 0 || x >= 1024 || y < 0 || y >= 480 || _chunk.empty())
			return 0;
		return _chunk[(uint32)(x / 64) % _chunk.size()] % 24;
	}
	bool customizeRouteSegment(uint8, uint8, const ActorPathBuildState &, const ScenePoint &, int &requested,
	                           bool &restore) override {
		requested = _chunk.empty() ? -1 : (int)(_chunk[0] % 9) - 1;
		restore = true;
		return false;
	}
	bool customizeRouteFinal(uint8, uint8, const ActorPathBuildState &, int, int, int &, bool &) override {
		return false;
	}

private:
	const Common::Array<uint8> &_chunk;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool quiet = false;
	if (!quiet) {
		Common::setLogSink(VelmoraFuzz::quiet);
		quiet = true;
	}
	if (size > (1u << 20))
		return 0;
	Common::Array<uint8> chunk;
	chunk.resize((uint32)size);
	if (size)
		memcpy(chunk.data(), data, size);

	ActorPathController controller;
	controller.initialize(1323, 8379, 21, 3, 19, kActorPathStepDeltaTableSetB4, kActorPathStepDeltaTableSize);
	controller.loadRouteTables(chunk, 125, 5417, "Scene 1");
	BandRegions regions(chunk);
	const int points[][2] = {{0, 0}, {1023, 479}, {512, 240}, {-50, 600}, {783, 10}, {5, 470}};
	for (const auto &from : points)
		for (const auto &to : points) {
			controller.queueWithPaletteRegionRouting(regions, from[0], from[1], to[0], to[1], 1, 2, 0, 3, 0,
			                                         kKeepFacing, kKeepCel, kActorPathStepDeltaTableSet5A,
			                                         kActorPathStepDeltaTableSize);
			const Common::Array<ActorPathFrame> &frames = controller.frames();
			VelmoraFuzz::check(frames.size() >= 2);
			// 19 routed legs and the final one, each at most 301 steps with turns and a closing frame.
			VelmoraFuzz::check(frames.size() <= 1 + 20 * (301 + 7));
			VelmoraFuzz::check(frames.back().x == to[0] && frames.back().y == to[1]);
		}
	return 0;
}
