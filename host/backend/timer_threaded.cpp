/*
 * Runs installed timer procs on one background thread, which the first successful install starts
 * and the destructor joins. _mutex guards _schedule, _running and _quit. The thread drops the lock
 * only while a proc runs. _wake carries every change: a new proc, quit, and a proc finishing,
 * which removers wait for.
 */
#include "backend/timer_threaded.h"

#include <chrono>

namespace {
const uint64 kMaxLagMicros = 100000;
const uint64 kResolutionMicros = 1000;
} // namespace

ThreadedTimerManager::ThreadedTimerManager() : _start(std::chrono::steady_clock::now()) {}

ThreadedTimerManager::~ThreadedTimerManager() {
	{
		std::lock_guard<std::mutex> lock(_mutex);
		_quit = true;
	}
	_wake.notify_all();
	if (_thread.joinable())
		_thread.join();
}

uint64 ThreadedTimerManager::nowMicros() const {
	return (uint64)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - _start)
	    .count();
}

bool ThreadedTimerManager::installTimerProc(TimerProc proc, int32 intervalMicros, void *refCon,
                                            const Common::String &id) {
	{
		std::lock_guard<std::mutex> lock(_mutex);
		if (!_schedule.install(proc, intervalMicros, refCon, id, nowMicros()))
			return false;
		// The thread starts lazily here. joinable() stays false until then, so only the first
		// successful install creates it.
		if (!_thread.joinable())
			_thread = std::thread(&ThreadedTimerManager::run, this);
	}
	// This wakes a thread that is sleeping on an older due time, so it recomputes its wait with
	// the new proc.
	_wake.notify_all();
	return true;
}

void ThreadedTimerManager::removeTimerProc(TimerProc proc) {
	std::unique_lock<std::mutex> lock(_mutex);
	_schedule.remove(proc);
	// From the proc itself (on the timer thread) there is nothing to wait
	// for: the call in progress is this one.
	if (std::this_thread::get_id() == _thread.get_id())
		return;
	// Blocks until the thread is no longer inside `proc`. When this returns, no call of `proc` is
	// in progress. The predicate is rechecked after each notify from run().
	_wake.wait(lock, [&] { return _running != proc; });
}

void ThreadedTimerManager::run() {
	std::unique_lock<std::mutex> lock(_mutex);
	while (!_quit) {
		Common::TimerSchedule::Entry entry;
		if (_schedule.popDue(nowMicros(), entry, kMaxLagMicros)) {
			_running = entry.proc;
			// The lock is released while the proc runs, so the proc can install or remove procs
			// itself. _running tells removers which proc is busy.
			lock.unlock();
			entry.proc(entry.refCon);
			lock.lock();
			_running = nullptr;
			_wake.notify_all();
			continue;
		}
		const uint64 due = _schedule.nextDueMicros();
		const uint64 now = nowMicros();
		// Sleep until the next due time, rounded up to the 1 ms tick.
		uint64 wait = due == UINT64_MAX ? 100 * kResolutionMicros : due - now;
		// Rounds up to a whole millisecond, for example 1500 µs becomes 2000 µs. With nothing
		// installed, the thread rechecks every 100 ms.
		wait = (wait + kResolutionMicros - 1) / kResolutionMicros * kResolutionMicros;
		_wake.wait_for(lock, std::chrono::microseconds(wait));
	}
}
