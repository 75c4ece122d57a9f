#ifndef COMMON_SINGLETON_H
#define COMMON_SINGLETON_H

#include "common/util.h"

#include <new>

namespace Common {

/**
 * One instance of T, created on first use and kept until destroyInstance()
 * (plug-ins that never call it keep theirs until they are unloaded).
 *
 *     class Registry : public Common::Singleton<Registry> {
 *         friend class Common::Singleton<Registry>;
 *         Registry() {}
 *         ...
 *     };
 *
 * The storage is zeroed before T's constructor runs, so fields the
 * constructor leaves alone start out as zero, null or false; plug-in
 * singletons rely on that.
 *
 * Creation is not synchronised: the first call must come from the main thread
 * (or before other threads use the singleton).
 */
template<typename T>
class Singleton {
public:
	static T &instance() {
		if (!_instance)
			_instance = makeInstance();
		return *_instance;
	}

	static bool hasInstance() { return _instance != nullptr; }

	static void destroyInstance() {
		T *obj = _instance;
		_instance = nullptr;
		if (obj) {
			obj->~T();
			Singleton::release(obj);
		}
	}

protected:
	Singleton() = default;
	~Singleton() = default;
	Singleton(const Singleton &) = delete;
	Singleton &operator=(const Singleton &) = delete;

private:
	static constexpr bool kOverAligned = alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;

	// Kept out of line so that the zeroed bytes are what later reads see: once
	// T's constructor is inlined next to them, the compiler may treat fields
	// it did not set as indeterminate.
	[[gnu::noinline]] static T *makeInstance() {
		void *storage;
		if constexpr (kOverAligned)
			storage = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
		else
			storage = ::operator new(sizeof(T));
		zeroStorage(storage, sizeof(T));
		try {
			return ::new (storage) T();
		} catch (...) {
			release(storage);
			throw;
		}
	}

	static void release(void *storage) {
		if constexpr (kOverAligned)
			::operator delete(storage, std::align_val_t(alignof(T)));
		else
			::operator delete(storage);
	}

	static inline T *_instance = nullptr;
};

} // namespace Common

#endif
