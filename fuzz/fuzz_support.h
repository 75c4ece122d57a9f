#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

// What the engines' fuzz targets share: a silent log, fatal errors that come
// back as exceptions (damaged data may be refused, never crash the run), a
// check that stops the run, and a stream over a private copy of the input.

#include "common/memstream.h"
#include "common/textconsole.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace FuzzSupport {

inline void quiet(const char *) {}

inline void check(bool condition) {
	if (!condition)
		abort();
}

/** Silences the log and makes error() throw Common::FatalError. */
inline void setUp() {
	Common::setLogSink(quiet);
	Common::setFatalErrorHandler(Common::throwFatalError);
}

/** A memory stream over a malloc'd copy of the input, as resource caches hand out their bytes. */
inline Common::MemoryReadStream *copyStream(const uint8_t *data, size_t size) {
	byte *copy = (byte *)malloc(size ? size : 1);
	if (size)
		memcpy(copy, data, size);
	return new Common::MemoryReadStream(copy, (uint32)size, Common::DisposeAfterUse::YES);
}

} // namespace FuzzSupport

#endif
