// brimlock's game world against the 10 ms engine tick: a path search over a
// band of 50 triangles, from one end to the other and to a point outside.

#include <benchmark/benchmark.h>

#include "../../tests/brimlock/path_fixture.h"

namespace {

void setTickCounter(benchmark::State &state) {
	// Per cent of the engine tick: (seconds per iteration) x 100 / 0.010.
	state.counters["pct_of_10ms"] = benchmark::Counter((double)state.iterations() * 0.010 / 100.0,
	                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void findPathOverBand(benchmark::State &state, int16 tx, int16 ty) {
	Brimlock::PathSystem paths;
	BrimlockTest::buildBand(paths, 16);
	for (auto _ : state) {
		paths.findPath(25, 110, tx, ty);
		benchmark::DoNotOptimize(paths.resultCount());
	}
	setTickCounter(state);
}

void BM_FindPath50Triangles(benchmark::State &state) { findPathOverBand(state, 560, 150); }
void BM_FindPath50TrianglesOutside(benchmark::State &state) { findPathOverBand(state, 400, 20); }

} // namespace

BENCHMARK(BM_FindPath50Triangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPath50TrianglesOutside)->Unit(benchmark::kMicrosecond);
