// Speed of the script executor: one pass over a scene script and 100 object
// scripts of 200 generation-2 instructions each (assignments, sums and
// comparison blocks).

#include <benchmark/benchmark.h>

#include "world.h"

#include <vector>

namespace {

using namespace Qorv2;
using Bytes = std::vector<byte>;

void value(Bytes &out, byte kind, uint16 v) {
	out.insert(out.end(), {kind, (byte)(v & 0xFF), (byte)(v >> 8), 0, 0});
}

/** 200 instructions: setVar, addValues, then a compare block holding a setVar and its endIf. */
Bytes objectScript(uint16 seed) {
	Bytes out;
	for (int i = 0; i < 50; i++) {
		const uint16 var = (uint16)(1 + (seed * 7 + i) % 2000);
		out.insert(out.end(), {0x01, 10});
		value(out, 1, var);
		value(out, 0, (uint16)i);
		out.insert(out.end(), {0x24, 10});
		value(out, 1, var);
		value(out, 0, 3);
		out.insert(out.end(), {0x05, 11, 0x03});
		value(out, 1, var);
		value(out, 0, 25);
		out.insert(out.end(), {0x07, 0});
	}
	return out;
}

void BM_ScriptPass(benchmark::State &state) {
	destroyWorld();
	Script::ScriptExecutor &executor = Script::ScriptExecutor::instance();
	executor.setOpcodeTable(Script::kV2OpcodeTable, Script::kV2OpcodeTableSize);
	Scenes &scenes = Scenes::instance();
	scenes.currentScene = 1;
	static Bytes scene = objectScript(0);
	scenes.setSceneScript(new Common::MemoryReadStream(scene.data(), (uint32)scene.size()));
	GameObjects &objects = GameObjects::instance();
	objects.resize(100);
	for (uint16 k = 0; k < 100; k++) {
		GameObject *object = new GameObject();
		object->index = k + 1;
		object->recordOffset = 1;
		for (byte b : objectScript(k + 1))
			object->script.push_back(b);
		objects.set(k, object);
	}
	for (auto _ : state) {
		executor.run(false);
		benchmark::DoNotOptimize(executor.getVariableValue(1));
	}
	state.SetItemsProcessed(state.iterations() * 101 * 200);
	destroyWorld();
}
BENCHMARK(BM_ScriptPass)->Unit(benchmark::kMicrosecond);

} // namespace
