#ifndef FUZZ_BRIMLOCK_BRIMLOCK_FUZZ_H
#define FUZZ_BRIMLOCK_BRIMLOCK_FUZZ_H

// What the brimlock fuzz targets share: a silent log, fatal errors that come
// back as exceptions (damaged data may be refused, never crash), and a check.

#include "../fuzz_support.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace BrimlockFuzz {

using FuzzSupport::check;
using FuzzSupport::quiet;
using FuzzSupport::setUp;
using FuzzSupport::copyStream;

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
