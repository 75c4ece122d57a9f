#include "backend/timer_virtual.h"

bool VirtualTimerManager::installTimerProc(TimerProc proc, int32 intervalMicros, void *refCon,
                                           const Common::String &id) {
	std::lock_guard<std::mutex> lock(_mutex);
	return _schedule.install(proc, intervalMicros, refCon, id, _now);
}

void VirtualTimerManager::removeTimerProc(TimerProc proc) {
	// Procs run on the thread that advances the clock, so none can be
	// running elsewhere while this one removes.
	std::lock_guard<std::mutex> lock(_mutex);
	_schedule.remove(proc);
}

uint64 VirtualTimerManager::nowMicros() const {
	std::lock_guard<std::mutex> lock(_mutex);
	return _now;
}

uint64 VirtualTimerManager::nextDueMicros() const {
	std::lock_guard<std::mutex> lock(_mutex);
	return _schedule.nextDueMicros();
}

void VirtualTimerManager::advanceTo(uint64 micros) {
	std::unique_lock<std::mutex> lock(_mutex);
	if (micros < _now)
		return;
	Common::TimerSchedule::Entry entry;
	while (_schedule.popDue(micros, entry)) {
		// The clock reads the proc's due time while it runs.
		_now = entry.dueMicros;
		lock.unlock();
		entry.proc(entry.refCon);
		lock.lock();
	}
	_now = micros;
}
