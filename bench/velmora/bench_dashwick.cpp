// The second game's room loop and path search. One frame of a 1520 x 600
// room (headless) while the hero walks back and forth: the room's frame
// logic for 16 ms of play, the drawing of the 1024 x 768 picture and its
// copy to the host screen; the budget of a frame is the loop's 16 ms sleep.
// The path search crosses a 2592 x 600 floor through the one gap of a wall.

#include <benchmark/benchmark.h>

#include "graphics/managed_surface.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/rooms/room_scene.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "dashwick_bench.h"

#include <memory>
#include <vector>

namespace {

using namespace DashwickBench;

/** Room 2020: a picture, a mask of floor (region 1) under a band of wall, and the region table. */
Bytes room2020() {
	const int width = 1520, height = 600;
	Bytes runs;
	maskRun(runs, 2, width * 300);
	maskRun(runs, 1, width * 300);
	Bytes table(1536, 0);
	table[1] = 1;       // walk zone
	table[768 + 1] = 1; // light zone
	return chunkArchive({roomPicture(width, height), runs, table});
}

void BM_DashwickRoomFrame(benchmark::State &state) {
	Host host;
	GameFiles files({{"RESOURCE.B02", room2020()}, {"RESOURCE.003", stageTexts({202})}});
	Velmora::DashwickStrings strings(Common::EN_ANY);
	Velmora::DashwickAudio audio(nullptr, false);
	Velmora::DashwickInventory inventory(strings, Velmora::kDashwickFullGame);
	Velmora::DashwickRoomScene room(audio, inventory, strings, Velmora::kDashwickFullGame);
	if (!room.load(2020)) {
		state.SkipWithError("room 2020 did not load");
		return;
	}
	uint32 now = 0;
	room.start(now);
	bool right = true;
	for (auto _ : state) {
		if (!room.walking()) {
			room.walkTo(Common::Point(right ? 1500 : 20, 450), 255, true);
			right = !right;
		}
		now += 16;
		room.update(now, 0, false);
		room.draw();
		host.present(room.screen());
	}
}
BENCHMARK(BM_DashwickRoomFrame)->Unit(benchmark::kMicrosecond);

void BM_DashwickPixelSearch(benchmark::State &state) {
	const int width = 2592, height = 600;
	Common::Array<byte> mask;
	mask.resize((uint32)(width * height));
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x)
			mask[(uint32)(y * width + x)] = (x >= 1290 && x < 1300 && y >= 20) ? 0 : 1;
	}
	Common::Array<byte> table;
	table.resize(1536);
	table[1] = 1;
	const Velmora::DashwickWalkMap map(width, height, mask, table, nullptr);
	Common::Array<Common::Point> path;
	for (auto _ : state) {
		map.findPath(Common::Point(5, 590), Common::Point(2585, 590), path);
		benchmark::DoNotOptimize(path.size());
	}
	state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_DashwickPixelSearch)->Unit(benchmark::kMillisecond);

} // namespace
