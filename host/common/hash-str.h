#ifndef COMMON_HASH_STR_H
#define COMMON_HASH_STR_H

#include "common/hash.h"
#include "common/str.h"

// String hashing for Common::HashMap. The hashes walk bytes (FNV-1a), so a
// String with embedded NULs hashes all of its bytes, while the `const char*`
// forms stop at the first NUL.
//
// hashit_lower folds ASCII letters before hashing: two strings that are
// equalsIgnoreCase() always get the same hashit_lower value, which is what
// IgnoreCase_Hash and IgnoreCase_EqualTo rely on together.

namespace Common {

uint hashit(const char *str);
uint hashit(const String &str);
uint hashit_lower(const char *str);
uint hashit_lower(const String &str);

struct IgnoreCase_Hash {
	uint operator()(const String &str) const { return hashit_lower(str); }
};

struct IgnoreCase_EqualTo {
	bool operator()(const String &x, const String &y) const { return x.equalsIgnoreCase(y); }
};

struct IgnoreCase_Less {
	bool operator()(const String &x, const String &y) const { return x.compareToIgnoreCase(y) < 0; }
};

template<>
struct Hash<String> {
	uint operator()(const String &str) const { return hashit(str); }
};

template<>
struct Hash<const char *> {
	uint operator()(const char *str) const { return hashit(str); }
};

/** Keys of type `const char*` compare by content, to agree with their hash. */
template<>
struct EqualTo<const char *> {
	bool operator()(const char *x, const char *y) const { return String(x).equals(y); }
};

} // namespace Common

#endif
