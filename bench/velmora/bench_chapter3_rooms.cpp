// Chapter-3 work of one 10-ms gameplay tick, headless, on synthetic data (no
// archive is read): room 3090's tick (the blind man's playing, the note layer
// and the background loop) with its composite of four layers, and one tick
// of the machine-room cut-scene (colour cycle, memory pulse, the sprites'
// steps) with the frame of its six sprites (their strips left out, so the
// frame costs only its bookkeeping).

#include <benchmark/benchmark.h>
#include "velmora_bench.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3090.h"
#include "chapter3/scene3110.h"
#include "velmora.h"

namespace {

using namespace Velmora;
using VelmoraBench::addChunk;

void BM_Room3090TickAndComposite(benchmark::State &state) {
	VelmoraBenchHost host(3090);
	host.engine->gameplayState().sceneFlags[Chapter3::kFlagBlindManHasSaxophone] = 1;
	Scene3090 room(host.engine.get());
	room.resources().arena.clear();
	const uint32 sizes[][2] = {{9, 26}, {10, 26}, {11, 36}, {12, 38}, {13, 5}};
	for (const auto &[chunk, frames] : sizes)
		addChunk(room, chunk, VelmoraBench::stripSprite(frames, 300, 120, 96, [](uint32 f, int i) {
			         return (byte)(f * 7 + i);
		         }));
	room.resetAnimationLayers();
	room.setActiveActorPose(600, 325, 4, 0);
	for (auto _ : state) {
		room.advanceCustomGameplayLoop(10);
		room.drawPlayableComposite();
	}
}

void BM_Scene3110MachineRoomTick(benchmark::State &state) {
	VelmoraBenchHost host(3110);
	Scene3110 scene(host.engine.get());
	scene.palette().resize(768);
	for (uint32 i = 0; i < 768; i++)
		scene.palette()[i] = (byte)(1 + i % 62);
	scene.pulseBasePalette() = scene.palette();
	scene.setRandomState(823144720);
	Scene3110::MachineRoomState room;
	for (auto _ : state) {
		scene.advanceMachineRoom(room, 10);
		scene.composeMachineRoomFrame(room, true);
	}
}

BENCHMARK(BM_Room3090TickAndComposite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scene3110MachineRoomTick)->Unit(benchmark::kMicrosecond);

} // namespace
