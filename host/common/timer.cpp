/*
 * Keeps installed timer procedures with their next due times on a microsecond clock that the
 * caller supplies. install() schedules the first call one interval after now. popDue() hands out
 * the earliest due entry and advances it. nextDueMicros() tells the owner when to wake next.
 */
#include "common/timer.h"

#include "common/textconsole.h"

#include <algorithm>

namespace Common {

bool TimerSchedule::install(TimerManager::TimerProc proc, int32 intervalMicros, void *refCon, const String &id,
                            uint64 nowMicros) {
	if (!proc || intervalMicros <= 0) {
		warning("timer '%s' not installed: %s", id.c_str(), proc ? "interval must be positive" : "no procedure");
		return false;
	}
	// The serial rises with each installation and breaks ties in due time. The same proc may be
	// installed more than once.
	_entries.push_back(Entry{proc, refCon, intervalMicros, nowMicros + (uint64)intervalMicros, id, _nextSerial++});
	return true;
}

bool TimerSchedule::remove(TimerManager::TimerProc proc) {
	const size_t before = _entries.size();
	_entries.erase(std::remove_if(_entries.begin(), _entries.end(), [proc](const Entry &e) { return e.proc == proc; }),
	               _entries.end());
	return _entries.size() != before;
}

uint64 TimerSchedule::nextDueMicros() const {
	uint64 due = UINT64_MAX;
	for (const Entry &e : _entries)
		due = std::min(due, e.dueMicros);
	return due;
}

bool TimerSchedule::popDue(uint64 nowMicros, Entry &out, uint64 maxLagMicros) {
	Entry *best = nullptr;
	for (Entry &e : _entries) {
		if (e.dueMicros > nowMicros)
			continue;
		if (!best || e.dueMicros < best->dueMicros || (e.dueMicros == best->dueMicros && e.serial < best->serial))
			best = &e;
	}
	if (!best)
		return false;
	out = *best;
	// Example: interval 10, due 100, now 150, maxLag 20. The lag of 50 exceeds 20, so the next due
	// time is 160 rather than 110.
	if (nowMicros - best->dueMicros > maxLagMicros)
		best->dueMicros = nowMicros + best->intervalMicros;
	else
		best->dueMicros += best->intervalMicros;
	return true;
}

} // namespace Common
