/*
 * Out-of-line body of zeroStorage: a plain memset over those bytes.
 */
#include "common/util.h"

#include <cstring>

namespace Common {

void zeroStorage(void *dest, size_t bytes) {
	memset(dest, 0, bytes);
}

} // namespace Common
