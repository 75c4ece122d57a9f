// Mouse control at its busiest: a mouse move across the keyboard of letters,
// planned over its five regions with their differing steps.

#include <benchmark/benchmark.h>

#include "input/mouse.h"

namespace {

using Glimmark::MouseHandler;

const MouseHandler::EventMapping kMapping = {{1, 0x01}, {1, 0x02}, {1, 0x04}, {1, 0x08},
                                             {1, 0x40}, {1, 0x20}, {0, 0},    {0, 0}};

void BM_MouseMoveOnLetterKeyboard(benchmark::State &state) {
	MouseHandler mouse(640, 448, 256, 224);
	// The keyboard's cursor, reported at the first key.
	const Glimmark::MouseTracker tracker = {nullptr, 7};
	const uint8 all = MouseHandler::kTrackMove | MouseHandler::kTrackLeftDown | MouseHandler::kTrackRightDown;
	auto region = [&](int16 x, int16 y, uint16 w, uint16 h, uint16 cw, uint16 ch, uint16 gx, uint16 gy, int16 ox,
	                  int16 oy, int16 sx) {
		mouse.addTraceRegion(
		    MouseHandler::TraceRegion(x, y, w, h, cw, ch, gx, gy, &tracker, all, ox, oy, sx, 1, &kMapping));
	};
	region(0x19, 0xA1, 0xCE, 0x1E, 0x0E, 0x0E, 2, 2, 0, 0, 1);
	region(0x19, 0xC1, 0x2E, 0x0E, 0x0E, 0x0E, 2, 0, 0, 2, 1);
	region(0x48, 0xC1, 0x2E, 0x0E, 0x2E, 0x0E, 0, 0, 4, 2, 3);
	region(0x79, 0xC1, 0x3E, 0x0E, 0x3E, 0x0E, 0, 0, 7, 2, 4);
	region(0xB9, 0xC1, 0x2E, 0x0E, 0x2E, 0x0E, 0, 0, 11, 2, 3);
	// The last key of the second row and the end key, in turn. Between two moves the planned presses are
	// handed out and the mouse leaves the keyboard, so that each move plans anew.
	const Common::Point targets[2] = {Common::Point(0x19 + 12 * 16 + 4, 0xA1 + 16 + 4), Common::Point(0xC0, 0xC5)};
	const Common::Point outside(0, 0);
	size_t events = 0;
	int n = 0;
	uint16 pressed = 0, held = 0;
	for (auto _ : state) {
		mouse.followMouse(targets[n ^= 1], MouseHandler::kMove);
		events += mouse.queue().size();
		while (!mouse.queue().empty())
			mouse.raiseNextEvent(pressed, held);
		mouse.followMouse(outside, MouseHandler::kMove);
	}
	benchmark::DoNotOptimize(events);
	if (!events)
		state.SkipWithError("no path was planned");
}
BENCHMARK(BM_MouseMoveOnLetterKeyboard)->Unit(benchmark::kMicrosecond);

} // namespace
