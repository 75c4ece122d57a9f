#ifndef COMMON_MUTEX_H
#define COMMON_MUTEX_H

#include <mutex>

namespace Common {

/**
 * A recursive mutex: the thread that holds it may lock it again (a driver
 * call made under a lock the main thread already holds takes the same lock).
 * Every lock() needs its unlock() on the same thread.
 */
class Mutex {
public:
	Mutex() = default;
	Mutex(const Mutex &) = delete;
	Mutex &operator=(const Mutex &) = delete;

	void lock() { _mutex.lock(); }
	void unlock() { _mutex.unlock(); }
	/** Locks when free (or already held by this thread); never waits. */
	bool tryLock() { return _mutex.try_lock(); }

private:
	std::recursive_mutex _mutex;
};

/** Holds a Mutex for the lifetime of the StackLock. */
class StackLock {
public:
	explicit StackLock(Mutex &mutex) : _mutex(mutex) { _mutex.lock(); }
	~StackLock() { _mutex.unlock(); }

	StackLock(const StackLock &) = delete;
	StackLock &operator=(const StackLock &) = delete;

private:
	Mutex &_mutex;
};

/**
 * Holds a Mutex until destroyed, like StackLock, but can be returned from a
 * function and moved; a moved-from lock holds nothing.
 */
class MutexLock {
public:
	explicit MutexLock(Mutex &mutex) : _mutex(&mutex) { _mutex->lock(); }
	MutexLock(MutexLock &&other) noexcept : _mutex(other._mutex) { other._mutex = nullptr; }
	MutexLock &operator=(MutexLock &&other) noexcept {
		if (this != &other) {
			release();
			_mutex = other._mutex;
			other._mutex = nullptr;
		}
		return *this;
	}
	~MutexLock() { release(); }

	MutexLock(const MutexLock &) = delete;
	MutexLock &operator=(const MutexLock &) = delete;

private:
	void release() {
		if (_mutex)
			_mutex->unlock();
		_mutex = nullptr;
	}

	Mutex *_mutex;
};

} // namespace Common

#endif
