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

/** An animation of `frames` frames, each a sprite of `rows` runs of `length` pixels that moves a little. */
Bytes spriteAnimation(uint frames, uint rows, uint length, int x, int y) {
	Bytes table(frames * 14, 0), runs;
	for (uint f = 0; f < frames; ++f) {
		put32(table, f * 14, (uint32)runs.size());
		put16(table, f * 14 + 12, rows);
		for (uint r = 0; r < rows; ++r) {
			const size_t at = runs.size();
			runs.resize(at + 5 + 2 * length);
			put16(runs, at, (uint32)(x + (int)(f % 16)));
			put16(runs, at + 2, (uint32)(y + (int)r));
			runs[at + 4] = (byte)length;
			for (uint i = 0; i < length; ++i)
				put16(runs, at + 5 + 2 * i, (f * 31 + r * 7 + i) & 0xFFFF);
		}
	}
	table.insert(table.end(), runs.begin(), runs.end());
	return table;
}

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
	chunks[9] = spriteAnimation(47, 60, 40, 900, 300);
	for (int layer = 11; layer <= 14; ++layer)
		chunks[layer] = {0, 0};
	chunks[15] = spriteAnimation(24, 80, 60, 600, 100);
	const std::pair<int, uint> ambient[] = {{18, 769}, {17, 672}, {16, 455}, {20, 631}, {19, 533}};
	for (int i = 0; i < 5; ++i)
		chunks[ambient[i].first] = spriteAnimation(ambient[i].second, 48, 96, 100 + 220 * i, 60 + 40 * i);
	chunks[21] = patch(200, 480, 120, 0x11);
	chunks[22] = spriteAnimation(133, 64, 128, 180, 420);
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
