#ifndef COMMON_HASH_H
#define COMMON_HASH_H

#include "common/types.h"

namespace Common {

/**
 * Hash functor used by Common::HashMap. Integers hash to themselves; strings
 * and paths specialise it next to their own class.
 */
template<typename T>
struct Hash {
	uint operator()(const T &value) const { return (uint)value; }
};

/** Equality functor used by Common::HashMap. */
template<typename T>
struct EqualTo {
	bool operator()(const T &a, const T &b) const { return a == b; }
};

} // namespace Common

#endif
