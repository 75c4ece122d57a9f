#ifndef COMMON_TYPES_H
#define COMMON_TYPES_H

// The integer names every plug-in is written against, and the few macros
// that go with them.

#include <cstddef>
#include <cstdint>

typedef uint8_t byte;
typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef unsigned int uint;

#define ARRAYSIZE(x) ((int)(sizeof(x) / sizeof(x[0])))

#if defined(__GNUC__)
#define GCC_PRINTF(x, y) __attribute__((__format__(__printf__, x, y)))
#else
#define GCC_PRINTF(x, y)
#endif

#define MKTAG(a0, a1, a2, a3) ((uint32)((a3) | ((a2) << 8) | ((a1) << 16) | ((uint32)(a0) << 24)))
#define MKTAG16(a0, a1) ((uint16)((a1) | ((a0) << 8)))

namespace Common {

/** Whether an object handed over is freed by its receiver. */
namespace DisposeAfterUse {
enum Flag { NO = 0, YES = 1 };
} // namespace DisposeAfterUse

} // namespace Common

#endif
