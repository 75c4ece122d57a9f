#ifndef FUZZ_BRIMLOCK_BRIMLOCK_FUZZ_H
#define FUZZ_BRIMLOCK_BRIMLOCK_FUZZ_H

// What the brimlock fuzz targets share: a silent log, fatal errors that come
// back as exceptions (damaged data may be refused, never crash), and a check.

#include "common/memstream.h"
#include "common/textconsole.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace BrimlockFuzz {

inline void quiet(const char *) {}

inline void check(bool condition) {
	if (!condition)
		abort();
}

inline void setUp() {
	Common::setLogSink(quiet);
	Common::setFatalErrorHandler(Common::throwFatalError);
}

/** A stream over a malloc'd copy of the input, as the cache hands resources their bytes. */
inline Common::MemoryReadStream *copyStream(const uint8_t *data, size_t size) {
	byte *copy = (byte *)malloc(size ? size : 1);
	if (size)
		memcpy(copy, data, size);
	return new Common::MemoryReadStream(copy, (uint32)size, Common::DisposeAfterUse::YES);
}

/** Loads a resource of class T from the input; false when the data was refused. */
template<class T>
bool loadResource(T &resource, const uint8_t *data, size_t size) {
	std::unique_ptr<Common::MemoryReadStream> stream(copyStream(data, size));
	try {
		resource.load(*stream);
	} catch (const Common::FatalError &) {
		return false;
	}
	return true;
}

} // namespace BrimlockFuzz

#endif
