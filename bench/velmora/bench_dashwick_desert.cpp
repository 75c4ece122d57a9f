// One frame of desert spot 5 (room 5080, 1432 x 600), headless: the room's
// frame logic for 16 ms of play (five long ambient animations replaying at
// random, the swing, the walker and the ants, which run all the time here)
// and the drawing of the 1024 x 768 picture with the hero; the budget of a
// frame is the loop's 16 ms.

#include <benchmark/benchmark.h>

#include "dashwick/rooms/room_classes.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "dashwick_bench.h"

namespace {

using namespace DashwickBench;

/** Room 5080: picture, floor, its other floor, patches, the ambient motion and the ants. */
Bytes room5080() {
	const int width = 1432, height = 600;
	std::vector<Bytes> chunks(28);
	chunks[0] = roomPicture(width, height);
	maskRun(chunks[1], 2, width * 300);
	maskRun(chunks[1], 1, width * 300);
	chunks[2].assign(1536, 0);
	chunks[2][1] = 1;       // walk zone
	chunks[2][768 + 1] = 1; // light zone
	chunks[4] = chunks[1];
	chunks[5] = chunks[2];
	chunks[6] = patch(300, 0, 200, 0x11);
	chunks[7] = chunks[8] = patch(250, 450, 60, 0x11);
	chunks[9] = animation(47, 900, 300, 60, 40, 1);
	for (int layer = 11; layer <= 14; ++layer)
		chunks[layer] = {0, 0};
	chunks[15] = animation(24, 600, 100, 80, 60, 1);
	const std::pair<int, uint> ambient[] = {{18, 769}, {17, 672}, {16, 455}, {20, 631}, {19, 533}};
	for (int i = 0; i < 5; ++i)
		chunks[ambient[i].first] = animation(ambient[i].second, 100 + 220 * i, 60 + 40 * i, 48, 96, 1);
	chunks[21] = patch(200, 480, 120, 0x11);
	chunks[22] = animation(133, 180, 420, 64, 128, 1);
	return chunkArchive(chunks);
}

void BM_DashwickDesertAntsFrame(benchmark::State &state) {
	Host host;
	{
		GameFiles files({{"RESOURCE.E08", room5080()}, {"RESOURCE.003", stageTexts({508})}});
		Velmora::DashwickStrings strings(Common::EN_ANY);
		Velmora::DashwickAudio audio(nullptr, false);
		Velmora::DashwickInventory inventory(strings, Velmora::kDashwickFullGame);
		Velmora::Dashwick::Scene5080 room(audio, inventory, strings, Velmora::kDashwickFullGame);
		room.story().desertSpots[5] = 1;
		if (!room.load(5080)) {
			state.SkipWithError("room 5080 did not load");
		} else {
			uint32 now = 0;
			room.start(now);
			for (auto _ : state) {
				// The ants run from their start to the sequence's walk, then start again.
				if (room.animationAction() < 436 || room.animationAction() > 456)
					room.execute(426, true);
				now += 16;
				room.update(now, 0, false);
				room.draw();
				benchmark::DoNotOptimize(room.screen().getPixels());
			}
		}
	}
}
BENCHMARK(BM_DashwickDesertAntsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
