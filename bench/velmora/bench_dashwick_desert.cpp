// One frame of desert spot 5 (room 5080, 1432 x 600), headless: the room's
// frame logic for 16 ms of play (five long ambient animations replaying at
// random, the swing, the walker and the ants, which run all the time here)
// and the drawing of the 1024 x 768 picture with the hero; the budget of a
// frame is the loop's 16 ms.

#include <benchmark/benchmark.h>

#include "backend/headless/headless_system.h"
#include "graphics/managed_surface.h"

#include "dashwick/rooms/room_classes.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "dashwick_bench_files.h"

namespace {

using DashwickBench::Bytes;

/** An animation of `frames` frames, each a sprite of `rows` runs of `length` pixels that moves a little. */
Bytes spriteAnimation(uint frames, uint rows, uint length, int x, int y) {
	Bytes table(frames * 14, 0), runs;
	for (uint f = 0; f < frames; ++f) {
		DashwickBench::put32(table, f * 14, (uint32)runs.size());
		DashwickBench::put16(table, f * 14 + 12, rows);
		for (uint r = 0; r < rows; ++r) {
			const size_t at = runs.size();
			runs.resize(at + 5 + 2 * length);
			DashwickBench::put16(runs, at, (uint32)(x + (int)(f % 16)));
			DashwickBench::put16(runs, at + 2, (uint32)(y + (int)r));
			runs[at + 4] = (byte)length;
			for (uint i = 0; i < length; ++i)
				DashwickBench::put16(runs, at + 5 + 2 * i, (f * 31 + r * 7 + i) & 0xFFFF);
		}
	}
	table.insert(table.end(), runs.begin(), runs.end());
	return table;
}

/** A patch of one run of `length` pixels at (x, y). */
Bytes patch(int x, int y, uint length) {
	Bytes out(8 + 2 * length, 0x11);
	DashwickBench::put16(out, 0, 1);
	DashwickBench::put16(out, 2, (uint32)x);
	DashwickBench::put16(out, 4, (uint32)y);
	DashwickBench::put16(out, 6, length);
	return out;
}

/** Room 5080: picture, floor, its other floor, patches, the ambient motion and the ants. */
Bytes room5080() {
	const int width = 1432, height = 600;
	std::vector<Bytes> chunks(28);
	chunks[0].resize((size_t)width * height * 2);
	for (size_t i = 0; i < chunks[0].size(); ++i)
		chunks[0][i] = (byte)(i * 13);
	DashwickBench::maskRun(chunks[1], 2, width * 300);
	DashwickBench::maskRun(chunks[1], 1, width * 300);
	chunks[2].assign(1536, 0);
	chunks[2][1] = 1;       // walk zone
	chunks[2][768 + 1] = 1; // light zone
	chunks[4] = chunks[1];
	chunks[5] = chunks[2];
	chunks[6] = patch(300, 0, 200);
	chunks[7] = chunks[8] = patch(250, 450, 60);
	chunks[9] = spriteAnimation(47, 60, 40, 900, 300);
	for (int layer = 11; layer <= 14; ++layer)
		chunks[layer] = {0, 0};
	chunks[15] = spriteAnimation(24, 80, 60, 600, 100);
	const std::pair<int, uint> ambient[] = {{18, 769}, {17, 672}, {16, 455}, {20, 631}, {19, 533}};
	for (int i = 0; i < 5; ++i)
		chunks[ambient[i].first] = spriteAnimation(ambient[i].second, 48, 96, 100 + 220 * i, 60 + 40 * i);
	chunks[21] = patch(200, 480, 120);
	chunks[22] = spriteAnimation(133, 64, 128, 180, 420);
	return DashwickBench::chunkArchive(chunks);
}

void BM_DashwickDesertAntsFrame(benchmark::State &state) {
	HeadlessSystem *system = new HeadlessSystem();
	g_system = system;
	system->initBackend();
	{
		DashwickBench::GameFiles files({{"RESOURCE.E08", room5080()}, {"RESOURCE.003", DashwickBench::stageTexts(508)}});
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
	delete system;
	g_system = nullptr;
}
BENCHMARK(BM_DashwickDesertAntsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
