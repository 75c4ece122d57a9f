// One frame of a tovik room with the hero walking (the room loop's frame on
// the headless host), and building a path across a room's walk areas.

#include "backend/headless/headless_system.h"
#include "common/config-manager.h"
#include "common/endian.h"

#include "tovik.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

/** A headless host and an engine with a room of three walk areas and a hero. */
struct Room {
	Room() {
		ConfMan.addGameDomain("tovikbench");
		ConfMan.setActiveDomain("tovikbench");
		system = new HeadlessSystem();
		g_system = system;
		system->initBackend();
		system->initSize(320, 200);
		desc.edition = 0;
		engine = std::make_unique<Tovik::TovikEngine>(system, &desc);
		Tovik::TovikEngine &e = *engine;
		for (int y = 0; y < 144; y++)
			for (int x = 0; x < 320; x++) {
				e._roomMaskLayer[y * 320 + x] = (uint8)(y < 40 ? 0 : x < 100 ? 1 : x < 200 ? 2 : 3);
				e._roomLayer[y * 320 + x] = (uint8)((x + y) % 0xC0);
			}
		for (int a = 1; a <= 3; a++)
			e._roomObjectAreas[a].area = (uint8)a;
		e._roomObjectAreas[2].zOrder = 60;
		memset(e._roomWalkColumnTable, 1, 320);
		for (int y = 0; y < 144; y++)
			e._roomWalkRowTables[0][y] = (uint8)(y < 44 ? 10 : y - 93 > 10 ? (y - 93 > 50 ? 50 : y - 93) : 10);
		for (int b = 0; b < 4; b++)
			for (int i = 0; i < Tovik::kHeroFrameBankSize; i++)
				e._tovikFrames[b][i] = (uint8)(i % 30 > 4 && i % 30 < 25 ? 0xC0 + i % 16 : 0);
		const int n = 3;
		e._roomDataOffsets.col[0] = 5 * n * n;
		e._roomDataOffsets.col[1] = n;
		e._roomDataOffsets.col[2] = n * (n - 1);
		e._roomDataOffsets.col[3] = n - 1;
		auto record = [&](int a, int b, int x) {
			for (int i = 0; i < 3; i++)
				WRITE_LE_UINT16(e._roomActionTable + ((a - 1) * n + (b - 1)) * 6 + 2 * i, (70 + 20 * i) * 320 + x);
		};
		record(1, 2, 99);
		record(2, 1, 100);
		record(2, 3, 199);
		record(3, 2, 200);
		// Routes: from 1 to 3 through 2 and back.
		e._roomActionTable[6 * n * n + (n - 1) * (0 * n + 2)] = 2;
		e._roomActionTable[6 * n * n + (n - 1) * (0 * n + 2) + 1] = 3;
		e._roomActionTable[6 * n * n + (n - 1) * (2 * n + 0)] = 2;
		e._roomActionTable[6 * n * n + (n - 1) * (2 * n + 0) + 1] = 1;
		e._gameState.enableLight = 1;
		e._cursorVisible = false;
	}
	~Room() {
		engine.reset();
		delete g_system;
		g_system = nullptr;
	}
	/** A fresh path from one side of the room to the other. */
	void walk(bool back) {
		Tovik::TovikEngine &e = *engine;
		const int fromX = back ? 290 : 20, toX = back ? 20 : 290;
		e._walkDataLastIndex = 0;
		e._walkData[0] = Tovik::WalkData{};
		e._walkData[0].x = (int16)fromX;
		e._walkData[0].y = 120;
		e._walkFrame = 1;
		e.buildWalkPath(fromX, 120, toX, 130);
		e._walkDataCurrentIndex = 1;
		e._gameState.walkInProgress = true;
	}

	HeadlessSystem *system;
	Tovik::TovikGameDescription desc{};
	std::unique_ptr<Tovik::TovikEngine> engine;
};

void BM_RoomFrameHeroWalking(benchmark::State &state) {
	Room room;
	bool back = false;
	room.walk(back);
	for (auto _ : state) {
		if (!room.engine->_gameState.walkInProgress) {
			back = !back;
			room.walk(back);
		}
		room.engine->runPartLoop();
	}
	// Seconds per frame over the 27 ms a frame lasts at normal speed.
	state.counters["share_of_27ms_frame"] = benchmark::Counter(
	    (double)state.iterations() * 0.027, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoomFrameHeroWalking);

void BM_BuildWalkPathAcrossAreas(benchmark::State &state) {
	Room room;
	bool back = false;
	for (auto _ : state) {
		room.walk(back);
		back = !back;
		benchmark::DoNotOptimize(room.engine->_walkDataLastIndex);
	}
}
BENCHMARK(BM_BuildWalkPathAcrossAreas);

} // namespace
