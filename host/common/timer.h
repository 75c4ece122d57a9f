#ifndef COMMON_TIMER_H
#define COMMON_TIMER_H

#include "common/str.h"
#include "common/types.h"

#include <vector>

namespace Common {

/**
 * Periodic procedures (g_system->getTimerManager()). Procs run one at a time
 * on the backend's timer thread (the headless backend: on the thread that
 * advances its virtual clock), never on the caller's stack of
 * installTimerProc().
 */
class TimerManager {
public:
	typedef void (*TimerProc)(void *refCon);

	virtual ~TimerManager() {}

	/**
	 * Calls `proc(refCon)` every `intervalMicros` µs from now on. `id` names
	 * it in messages. False (nothing installed) for a null proc or an
	 * interval ≤ 0.
	 */
	virtual bool installTimerProc(TimerProc proc, int32 intervalMicros, void *refCon, const String &id) = 0;
	/**
	 * Removes every installation of `proc`. When it is running on another
	 * thread, waits for that invocation to return; from inside the proc
	 * itself it returns at once (the running call simply finishes).
	 */
	virtual void removeTimerProc(TimerProc proc) = 0;
};

/**
 * The bookkeeping both timer managers share: installed procs and when each is
 * due, on a clock in µs that the owner supplies. Not thread-safe by itself.
 */
class TimerSchedule {
public:
	struct Entry {
		TimerManager::TimerProc proc;
		void *refCon;
		int64 intervalMicros;
		/** Clock value at which it runs next. */
		uint64 dueMicros;
		String id;
		/** Installation order: ties in due time run in this order. */
		uint64 serial;
	};

	/** False for a null proc or an interval ≤ 0 (with a warning naming `id`). */
	bool install(TimerManager::TimerProc proc, int32 intervalMicros, void *refCon, const String &id,
	             uint64 nowMicros);
	/** Removes every entry of `proc`; true when there was one. */
	bool remove(TimerManager::TimerProc proc);
	bool empty() const { return _entries.empty(); }

	/** The earliest due time; UINT64_MAX when nothing is installed. */
	uint64 nextDueMicros() const;
	/**
	 * Takes the earliest entry due at or before `nowMicros` and moves it to
	 * its next period; false when none is due. A proc far behind (more than
	 * `maxLagMicros` late) is moved to now + interval instead of firing a
	 * burst of catch-up calls.
	 */
	bool popDue(uint64 nowMicros, Entry &out, uint64 maxLagMicros = UINT64_MAX);

private:
	std::vector<Entry> _entries;
	uint64 _nextSerial = 0;
};

} // namespace Common

#endif
