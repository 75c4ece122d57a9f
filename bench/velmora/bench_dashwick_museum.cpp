// One frame of the museum hall of the second game (headless) while Willy
// walks back from the coffee machine and the hero heads for the stairs,
// against the loop's 16-ms frame: the room's logic for 16 ms of play, the
// drawing of the 1024 x 768 picture over the 1760 x 1200 hall and its copy
// to the host screen. Willy's walk lasts 150 frames of 60 ms, so the run
// is held to the frames it takes.

#include <benchmark/benchmark.h>

#include "common/textconsole.h"

#include "dashwick/rooms/chapter2/scene4060.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "dashwick_bench.h"

namespace {

using namespace DashwickBench;

/** The hall: the upper floor (region 2, walk zone 5) above the lower (region 1, zone 3), Willy idle and walking. */
Bytes room4060() {
	const int width = 1760, height = 1200;
	Bytes runs;
	maskRun(runs, 2, width * 600);
	maskRun(runs, 1, width * 600);
	Bytes table(1536, 0);
	table[1] = 3;
	table[2] = 5;
	table[768 + 1] = table[768 + 2] = 1;
	std::vector<Bytes> chunks = {roomPicture(width, height), runs, table};
	chunks.resize(17, Bytes(2, 0));
	chunks[3].clear();
	chunks[8] = animation(22, 760, 620, 140, 90);
	chunks[16] = animation(216, 600, 560, 160, 110);
	return chunkArchive(chunks);
}

void BM_DashwickMuseumHallFrame(benchmark::State &state) {
	Host host;
	Common::setLogSink([](const char *) {});
	{
		GameFiles files({{"RESOURCE.D06", room4060()}, {"RESOURCE.003", stageTexts({406})}});
		Velmora::DashwickStrings strings(Common::EN_ANY);
		Velmora::DashwickAudio audio(nullptr, false);
		Velmora::DashwickInventory inventory(strings, Velmora::kDashwickFullGame);
		Velmora::Dashwick::Scene4060 room(audio, inventory, strings, Velmora::kDashwickFullGame);
		// Back from the coffee: Willy sets off once the hero's lines and a pause are over.
		room.story().museum[19] = 2;
		if (!room.load(4064)) {
			state.SkipWithError("room 4064 did not load");
		} else {
			uint32 now = 0;
			room.start(now);
			while (!room.willyWalking() && now < 60000) {
				room.skipSpeech();
				room.update(now += 16, 0, false);
			}
			if (!room.willyWalking())
				state.SkipWithError("Willy did not set off");
			for (auto _ : state) {
				room.update(now += 16, 0, false);
				room.draw();
				host.present(room.screen());
			}
			state.counters["willy_walking"] = room.willyWalking();
		}
	}
	Common::setLogSink(nullptr);
}
BENCHMARK(BM_DashwickMuseumHallFrame)->Unit(benchmark::kMicrosecond)->Iterations(500);

} // namespace
