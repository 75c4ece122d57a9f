#ifndef BACKEND_TIMER_THREADED_H
#define BACKEND_TIMER_THREADED_H

#include "common/timer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

/**
 * The timer manager of real-time backends: one std::thread, started with the
 * first proc, runs every due proc one at a time. Its clock is steady and in
 * µs; sleeps are about 1 ms, the resolution the players can rely on. A proc
 * that falls more than 100 ms behind (a stalled machine) skips ahead rather
 * than firing a burst.
 */
class ThreadedTimerManager : public Common::TimerManager {
public:
	ThreadedTimerManager();
	/** Stops the thread after the running proc returns. */
	~ThreadedTimerManager() override;
	ThreadedTimerManager(const ThreadedTimerManager &) = delete;
	ThreadedTimerManager &operator=(const ThreadedTimerManager &) = delete;

	bool installTimerProc(TimerProc proc, int32 intervalMicros, void *refCon, const Common::String &id) override;
	void removeTimerProc(TimerProc proc) override;

private:
	uint64 nowMicros() const;
	void run();

	const std::chrono::steady_clock::time_point _start;
	std::mutex _mutex;
	/** Wakes the thread (new proc, quit) and the removers waiting for a running proc. */
	std::condition_variable _wake;
	Common::TimerSchedule _schedule;
	TimerProc _running = nullptr;
	bool _quit = false;
	std::thread _thread;
};

#endif
