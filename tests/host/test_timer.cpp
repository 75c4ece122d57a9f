/*
 * Checks three timer pieces: the headless system's timer manager, whose clock the tests advance
 * with delayMillis so call times are exact; the TimerSchedule that decides when an installed proc
 * is next due; and ThreadedTimerManager, which runs procs on another thread. Procs receive a null
 * user pointer, so the virtual tests reach their call log through the global g_log, which SetUp
 * sets and TearDown clears. The threaded tests share atomics with their procs and poll with
 * waitFor rather than trusting fixed sleeps.
 */
#include "backend/headless/headless_system.h"
#include "backend/timer_threaded.h"
#include "backend/timer_virtual.h"
#include "common/timer.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Log {
	// Each call as the proc's letter and the system's millisecond time at that moment.
	std::vector<std::pair<char, uint32>> calls;
	HeadlessSystem *system = nullptr;
};

Log *g_log = nullptr;

void procA(void *) {
	g_log->calls.push_back({'A', g_log->system->getMillis()});
}
void procB(void *) {
	g_log->calls.push_back({'B', g_log->system->getMillis()});
}
void procSelfRemoving(void *) {
	g_log->calls.push_back({'S', g_log->system->getMillis()});
	// Removing itself while being called must stop every later call; the test expects exactly one
	// entry.
	g_log->system->getTimerManager()->removeTimerProc(procSelfRemoving);
}

class VirtualTimerTest : public ::testing::Test {
protected:
	void SetUp() override {
		// g_system is pointed at this system before initBackend and deleted in TearDown, so it and
		// system name the same object.
		system = new HeadlessSystem(dir.str());
		g_system = system;
		system->initBackend();
		log.system = system;
		g_log = &log;
	}
	void TearDown() override {
		g_log = nullptr;
		delete g_system;
		g_system = nullptr;
	}

	Common::TimerManager &timers() { return *system->getTimerManager(); }

	TestSupport::TempDir dir;
	HeadlessSystem *system = nullptr;
	Log log;
};

// Intervals are in microseconds: 10000 is 10 ms and 25000 is 25 ms. The delays add up to 100 ms,
// so A fires 10 times and B 4 times, 14 calls in all; at 50 and 100 ms both are due and A,
// installed first, comes first.
TEST_F(VirtualTimerTest, ProcsFireOncePerIntervalInDueOrder) {
	ASSERT_TRUE(timers().installTimerProc(procA, 10000, nullptr, "a"));
	ASSERT_TRUE(timers().installTimerProc(procB, 25000, nullptr, "b"));
	system->delayMillis(9);
	EXPECT_TRUE(log.calls.empty());
	// Many small sleeps and one long one count the same.
	system->delayMillis(1);
	for (int i = 0; i < 40; i++)
		system->delayMillis(1);
	system->delayMillis(50);
	const std::vector<std::pair<char, uint32>> expected = {
		{'A', 10}, {'A', 20}, {'B', 25}, {'A', 30}, {'A', 40}, {'A', 50}, {'B', 50}, {'A', 60},
		{'A', 70}, {'B', 75}, {'A', 80}, {'A', 90}, {'A', 100}, {'B', 100},
	};
	EXPECT_EQ(log.calls, expected);

	timers().removeTimerProc(procA);
	log.calls.clear();
	// With A gone only B remains: 1000 ms at one call per 25 ms gives 40 calls.
	system->delayMillis(1000);
	EXPECT_EQ(log.calls.size(), 40u);
}

TEST_F(VirtualTimerTest, RefusesBadArgumentsAndRemovesFromInside) {
	// A zero interval and a null proc are both refused.
	EXPECT_FALSE(timers().installTimerProc(procA, 0, nullptr, "zero"));
	EXPECT_FALSE(timers().installTimerProc(nullptr, 1000, nullptr, "null"));
	ASSERT_TRUE(timers().installTimerProc(procSelfRemoving, 5000, nullptr, "self"));
	system->delayMillis(100);
	ASSERT_EQ(log.calls.size(), 1u);
	EXPECT_EQ(log.calls[0], std::make_pair('S', (uint32)5));
}

// The proc is due at 1000 µs but first polled at 500000; its next due time becomes 500000 + 1000 =
// 501000 instead of 2000, so the missed periods are not replayed one after another.
TEST(TimerSchedule, LateProcSkipsAheadInsteadOfBursting) {
	Common::TimerSchedule schedule;
	ASSERT_TRUE(schedule.install(procA, 1000, nullptr, "a", 0));
	Common::TimerSchedule::Entry e;
	ASSERT_TRUE(schedule.popDue(500000, e, 100000));
	EXPECT_EQ(schedule.nextDueMicros(), 501000u);
	EXPECT_FALSE(schedule.popDue(500999, e, 100000));
}

// --- The threaded manager ---

std::atomic<bool> g_started{false};
std::atomic<bool> g_finished{false};
std::atomic<int> g_calls{0};
ThreadedTimerManager *g_threaded = nullptr;

void slowProc(void *) {
	g_calls++;
	g_started = true;
	// The 50 ms sleep keeps the proc running while the test calls removeTimerProc.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	g_finished = true;
}

void removesItself(void *) {
	g_calls++;
	// Called on the timer thread; if removal waited for this running call to end, it would be
	// waiting on itself.
	g_threaded->removeTimerProc(removesItself);
	g_finished = true;
}

template<typename Pred>
bool waitFor(Pred pred) {
	// Polls about every millisecond for up to 2000 tries, then gives the predicate's final answer.
	for (int i = 0; i < 2000 && !pred(); i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	return pred();
}

TEST(ThreadedTimer, RemoveWaitsForTheRunningProc) {
	g_started = false;
	g_finished = false;
	ThreadedTimerManager timers;
	ASSERT_TRUE(timers.installTimerProc(slowProc, 1000, nullptr, "slow"));
	ASSERT_TRUE(waitFor([] { return g_started.load(); }));
	// Cleared after the start is seen, so only an invocation still running at this point can set
	// it.
	g_finished = false;
	// The proc is (very likely) inside its sleep now; either way, once
	// remove returns no invocation may still be running.
	timers.removeTimerProc(slowProc);
	// Also holds if no call happened to be running at removal.
	const bool finishedAtReturn = g_finished.load() || !g_started.load();
	EXPECT_TRUE(finishedAtReturn);
	const int calls = g_calls.load();
	// The count must not grow once remove has returned.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(g_calls.load(), calls);
}

TEST(ThreadedTimer, RemovingFromInsideTheProcDoesNotDeadlock) {
	g_calls = 0;
	g_finished = false;
	ThreadedTimerManager timers;
	g_threaded = &timers;
	ASSERT_TRUE(timers.installTimerProc(removesItself, 2000, nullptr, "self"));
	ASSERT_TRUE(waitFor([] { return g_finished.load(); }));
	// 20 ms is ten 2 ms periods, so a proc that failed to remove itself would have been called
	// again.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(g_calls.load(), 1);
	g_threaded = nullptr;
}

TEST(ThreadedTimer, NeverFiresFasterThanItsRate) {
	// A loaded machine may stretch the sleep and delay the thread, so only
	// what holds under any load is checked: the timer fires, and never more
	// often than its period allows in the time that really passed from
	// installation to teardown. How close it keeps to its rate is measured,
	// not tested.
	g_calls = 0;
	const auto start = std::chrono::steady_clock::now();
	{
		ThreadedTimerManager timers;
		ASSERT_TRUE(timers.installTimerProc([](void *) { g_calls++; }, 10000, nullptr, "rate"));
		std::this_thread::sleep_for(std::chrono::milliseconds(205));
	}
	// Measured after the block, so time spent tearing the manager down counts too. With a 10 ms
	// period, 213 ms allows at most 213 / 10 + 1 = 22 calls.
	const auto elapsedMs =
	    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
	EXPECT_LE(g_calls.load(), elapsedMs / 10 + 1);
	EXPECT_GE(g_calls.load(), 1);
}

} // namespace
