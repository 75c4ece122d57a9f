#ifndef COMMON_ALLOCATOR_H
#define COMMON_ALLOCATOR_H

#include "common/types.h"

#include <cstddef>
#include <new>

// Raw storage for the host containers. A failed allocation never escapes as
// std::bad_alloc: it is reported through error() with the byte count that was
// asked for, in the one text the plug-ins know:
//   "Common::Array: failure to allocate <N> bytes"
// (also for List and HashMap nodes, whose failures mean the same thing).

namespace Common {

/**
 * The largest request the host tries at all (1 TiB on 64-bit hosts, PTRDIFF_MAX
 * on 32-bit ones). Anything larger comes from a corrupt count; refusing it up
 * front also keeps sanitizer allocators from aborting instead of failing.
 */
extern const size_t kMaxAllocationBytes;

/** Reports a failed allocation of `bytes` bytes; does not return. */
[[noreturn]] void allocationFailed(size_t bytes);

/**
 * Storage for `count` objects of `elemSize` bytes aligned to `align`; never
 * null. A product that overflows size_t is reported as SIZE_MAX bytes.
 */
void *allocateStorage(size_t count, size_t elemSize, size_t align);

/** Releases storage from allocateStorage() with the same alignment; null is fine. */
void freeStorage(void *ptr, size_t align);

/** A standard allocator over allocateStorage(), for the std containers we wrap. */
template<typename T>
struct FatalAllocator {
	typedef T value_type;

	FatalAllocator() noexcept = default;
	template<typename U>
	FatalAllocator(const FatalAllocator<U> &) noexcept {}

	T *allocate(size_t n) { return static_cast<T *>(allocateStorage(n, sizeof(T), alignof(T))); }
	void deallocate(T *p, size_t) noexcept { freeStorage(p, alignof(T)); }

	template<typename U>
	bool operator==(const FatalAllocator<U> &) const noexcept { return true; }
};

} // namespace Common

#endif
