#ifndef COMMON_UTIL_H
#define COMMON_UTIL_H

#include "common/types.h"

#include <cstddef>

// Small value helpers that plug-ins call unqualified from their own
// namespaces, so they live in the global namespace (common/algorithm.h also
// brings them into Common). They are templates, never macros: arguments are
// evaluated once and a plug-in may still name its own members MIN or MAX.

template<typename T>
inline T MIN(T a, T b) {
	return (a < b) ? a : b;
}

template<typename T>
inline T MAX(T a, T b) {
	return (a > b) ? a : b;
}

template<typename T>
inline T ABS(T x) {
	return (x >= 0) ? x : -x;
}

/** `value` limited to [low, high]; `low` wins when the bounds are reversed. */
template<typename T>
inline T CLIP(T value, T low, T high) {
	if (value < low)
		return low;
	if (value > high)
		return high;
	return value;
}

template<typename T>
inline void SWAP(T &a, T &b) {
	T tmp = static_cast<T &&>(a);
	a = static_cast<T &&>(b);
	b = static_cast<T &&>(tmp);
}

namespace Common {

/**
 * Fills `bytes` bytes at `dest` with zero through a call the compiler cannot
 * see into, so that the stores survive a constructor that runs on that storage
 * afterwards (Singleton relies on this for "fields start out zero").
 */
void zeroStorage(void *dest, size_t bytes);

} // namespace Common

#endif
