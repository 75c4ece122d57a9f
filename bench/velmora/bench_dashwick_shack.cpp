// One frame of the shack (headless) while the hero walks back and forth
// across its 1376 x 600 floor: the scene's frame logic for 16 ms of play,
// the drawing of the 1024 x 768 picture and its copy to the host screen;
// the budget of a frame is the loop's 16 ms sleep.

#include <benchmark/benchmark.h>

#include "dashwick/rooms/chapter3/scene5030.h"
#include "dashwick/sound/audio.h"
#include "dashwick/state/save_state.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

#include "dashwick_bench.h"

#include <vector>

namespace {

using namespace DashwickBench;
using Velmora::Dashwick::Scene5030;

void put(Bytes &out, uint32 v, int bytes = 4) {
	for (int i = 0; i < bytes; ++i)
		out.push_back((byte)(v >> (8 * i)));
}

void tag(Bytes &out, const char *name) {
	for (int i = 0; i < 4; ++i)
		out.push_back((byte)name[i]);
}

/** A RIFF chunk (or list, with `list` set) around what `body` writes. */
template<typename Body>
void chunk(Bytes &out, const char *name, const char *list, Body body) {
	tag(out, name);
	const size_t size = out.size();
	put(out, 0);
	if (list)
		tag(out, list);
	body();
	const uint32 length = (uint32)(out.size() - size - 4);
	for (int i = 0; i < 4; ++i)
		out[size + i] = (byte)(length >> (8 * i));
	if (out.size() & 1)
		out.push_back(0);
}

/** A one-frame raw AVI of 16 x 16 black pixels: the wake-up film the scene opens. */
Bytes film() {
	const uint32 side = 16, frameBytes = side * side * 3;
	Bytes out;
	chunk(out, "RIFF", "AVI ", [&] {
		chunk(out, "LIST", "hdrl", [&] {
			chunk(out, "avih", nullptr, [&] {
				for (uint32 v : {100000u, 0u, 0u, 0x10u, 1u, 0u, 1u, frameBytes, side, side, 0u, 0u, 0u, 0u})
					put(out, v);
			});
			chunk(out, "LIST", "strl", [&] {
				chunk(out, "strh", nullptr, [&] {
					tag(out, "vids");
					for (uint32 v : {0u, 0u, 0u, 0u, 1u, 10u, 0u, 1u, frameBytes, 0xFFFFFFFFu, 0u})
						put(out, v);
					for (uint32 v : {0u, 0u, side, side})
						put(out, v, 2);
				});
				chunk(out, "strf", nullptr, [&] {
					for (uint32 v : {40u, side, side})
						put(out, v);
					put(out, 1, 2);
					put(out, 24, 2);
					for (uint32 v : {0u, frameBytes, 0u, 0u, 0u, 0u})
						put(out, v);
				});
			});
		});
		chunk(out, "LIST", "movi", [&] { chunk(out, "00db", nullptr, [&] { out.resize(out.size() + frameBytes); }); });
		chunk(out, "idx1", nullptr, [&] {
			tag(out, "00db");
			for (uint32 v : {0x10u, 4u, frameBytes})
				put(out, v);
		});
	});
	return out;
}

/** "RESOURCE.E03": a patterned picture, floor below row 370, empty patches and animations. */
Bytes archive() {
	const uint32 entries = Scene5030::kArchiveChunks;
	std::vector<Bytes> chunks(entries, Bytes{0, 0});
	chunks[0] = chunks[4] = roomPicture(Scene5030::kRoomWidth, Scene5030::kRoomHeight);
	chunks[1].clear();
	maskRun(chunks[1], 0, Scene5030::kRoomWidth * 370);
	maskRun(chunks[1], 1, Scene5030::kRoomWidth * 230);
	chunks[2].assign(1536, 0);
	chunks[2][1] = 1;          // walk zone
	chunks[2][768 + 1] = 1;    // light zone
	chunks[2][1280 + 1] = 3;   // footstep surface
	const std::pair<uint32, uint32> animations[] = {{14, 2},  {39, 59}, {40, 59}, {42, 18},
	                                                {43, 33}, {44, 5},  {45, 33}, {46, 5}, {47, 20}};
	for (const auto &a : animations)
		chunks[a.first].assign(14 * a.second, 0);
	Bytes out;
	for (uint32 i = 0; i < entries; ++i)
		put(out, 0);
	for (uint32 i = 0; i < entries; ++i)
		put(out, (uint32)chunks[i].size());
	for (uint32 i = 0; i < entries; ++i) {
		const uint32 offset = (uint32)out.size();
		for (int b = 0; b < 4; ++b)
			out[4 * i + b] = (byte)(offset >> (8 * b));
		out.insert(out.end(), chunks[i].begin(), chunks[i].end());
	}
	return out;
}

void BM_DashwickShackFrame(benchmark::State &state) {
	Host host;
	GameFolder files("dashwick-shack-bench");
	files.write("RESOURCE.E03", archive());
	files.write("RESOURCE.003", stageTexts({503}));
	files.write("RESOURCE.000", DashwickHero::globalFileWithHero({44}));
	files.write("DATAVE03.001", film());
	Velmora::DashwickStrings strings(Common::EN_ANY);
	Velmora::DashwickAudio audio(nullptr, false);
	Velmora::DashwickInventory inventory(strings, Velmora::kDashwickShackDemo);
	Scene5030 scene(nullptr, audio, inventory, strings, Velmora::kDashwickShackDemo);
	// A saved game in the shack: no opening, the hero stands on the floor.
	Velmora::DashwickSaveState saved;
	saved.position[0] = 100;
	saved.position[1] = 450;
	if (!scene.load(5030) || !scene.restoreState(saved, 0, false)) {
		state.SkipWithError("the shack did not load");
		return;
	}
	scene.setOptions(true, false);
	uint32 now = 0;
	bool right = true;
	for (auto _ : state) {
		if (!scene.walking()) {
			// A floor click at the far end of the view.
			scene.click(Common::Point(right ? 1000 : 20, Scene5030::kViewTop + 400), Velmora::kDashwickVerbUse, 0);
			right = !right;
		}
		now += 16;
		scene.update(now, 0, false);
		scene.draw();
		host.present(scene.screen());
	}
}
BENCHMARK(BM_DashwickShackFrame)->Unit(benchmark::kMicrosecond);

} // namespace
