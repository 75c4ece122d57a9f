// The PC timer reprogrammed to 100.0069 Hz, counted exactly from the host's
// millisecond clock; it closes each frame and keeps the last four frame
// lengths in music-driver ticks.

#include "backend/system.h"

#include "tumbry.h"

namespace Tumbry {

namespace {

const uint64 kInputClocksPerMilli = 1193182000ULL;
const uint64 kClocksPerTick = 11931000000ULL;

} // namespace

void TumbryEngine::timerInit() {
	if (_timerActive)
		return;
	_timerAccumulator = 0;
	_timerLastMillis = _system ? _system->getMillis() : 0;
	_timerActive = true;
}

void TumbryEngine::timerShutdown() {
	_timerActive = false;
}

uint16 TumbryEngine::timerTick() {
	const uint32 now = _system ? _system->getMillis() : 0;
	const uint32 elapsed = now - _timerLastMillis;
	_timerLastMillis = now;
	_timerAccumulator += (uint64)elapsed * kInputClocksPerMilli;
	const uint64 ticks = _timerAccumulator / kClocksPerTick;
	_timerAccumulator %= kClocksPerTick;
	if (ticks > 0 && shouldQuit())
		return 0;
	_frameTicks[3] = _frameTicks[2];
	_frameTicks[2] = _frameTicks[1];
	_frameTicks[1] = _frameTicks[0];
	const uint16 frame = midiTick();
	_frameTicks[0] = (int16)frame;
	return frame;
}

} // namespace Tumbry
