#ifndef FUZZ_TOVIK_TOVIK_FUZZ_H
#define FUZZ_TOVIK_TOVIK_FUZZ_H

// What the tovik fuzz targets share: fatal errors thrown (damaged data ends
// the engine through error(), which the targets catch), a silent log, and a
// check that stops the run.

#include "common/textconsole.h"

#include <cstdlib>

namespace TovikFuzz {

inline void check(bool condition) {
	if (!condition)
		abort();
}

/** Installs the throwing fatal-error handler once. */
inline void setUp() {
	static const bool done = [] {
		Common::setFatalErrorHandler(Common::throwFatalError);
		return true;
	}();
	(void)done;
}

} // namespace TovikFuzz

#endif
