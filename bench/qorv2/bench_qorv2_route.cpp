// Speed of one route search over 16 nodes: every node linked to every other
// (the worst case of the cost search), and a 4 x 4 grid with four links a
// node (the most the scene data hold). A 640 x 400 walk map with a wall
// across the middle and one door; half the nodes lie on each side.

#include <benchmark/benchmark.h>

#include "world.h"

namespace {

using namespace Qorv2;

void buildScene(Pathfinding &pf, bool fullyLinked) {
	pf.createMap(640, 400);
	for (int x = 0; x < 640; x++)
		if (x < 300 || x > 340)
			for (int y = 195; y < 205; y++)
				*(byte *)pf._walkMap.getBasePtr(x, y) = 0xFF;
	pf._nodes.clear();
	for (int i = 0; i < 16; i++) {
		PathfindingPoint node;
		node.index = (byte)i;
		const int col = i % 4, row = i / 4;
		node.x = (int16)(80 + col * 160);
		node.y = (int16)(60 + row * 90);
		if (col == 1 && (row == 1 || row == 2))
			node.x = 320; // the two nodes at the door
		for (int k = 0; k < 16; k++) {
			const int kc = k % 4, kr = k / 4;
			const bool neighbour = ABS(kc - col) + ABS(kr - row) == 1;
			if (k != i && (fullyLinked || neighbour))
				node.links.push_back((byte)(k + 1));
		}
		pf._nodes.push_back(node);
	}
	pf._nodeCount = 16;
}

void BM_CalculateRoute(benchmark::State &state) {
	Pathfinding pf;
	buildScene(pf, state.range(0) != 0);
	const Common::Point start(40, 20), target(80, 380);
	uint routeLength = 0;
	for (auto _ : state) {
		Pathfinding::RouteResult r = pf.calculateRoute(start, target);
		routeLength = r.success ? r.route.size() : 0;
		benchmark::DoNotOptimize(routeLength);
	}
	state.counters["routeNodes"] = routeLength;
}
BENCHMARK(BM_CalculateRoute)->Arg(1)->Arg(0)->ArgNames({"fullyLinked"})->Unit(benchmark::kMicrosecond);

} // namespace
