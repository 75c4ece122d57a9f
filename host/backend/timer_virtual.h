#ifndef BACKEND_TIMER_VIRTUAL_H
#define BACKEND_TIMER_VIRTUAL_H

#include "common/timer.h"

#include <mutex>

/**
 * The timer manager of the headless backend: no thread. Procs fire inside
 * advanceTo() on the caller's thread, in due order (ties in installation
 * order), every period that virtual time passes, so runs are deterministic.
 * Procs may install and remove procs, their own included.
 */
class VirtualTimerManager : public Common::TimerManager {
public:
	bool installTimerProc(TimerProc proc, int32 intervalMicros, void *refCon, const Common::String &id) override;
	void removeTimerProc(TimerProc proc) override;

	/** The virtual clock in µs (0 at start). */
	uint64 nowMicros() const;
	/** When the next proc is due; UINT64_MAX when none is installed. */
	uint64 nextDueMicros() const;
	/** Moves the clock forward to `micros`, firing every proc due up to then. An earlier time is ignored. */
	void advanceTo(uint64 micros);

private:
	mutable std::mutex _mutex;
	Common::TimerSchedule _schedule;
	uint64 _now = 0;
};

#endif
