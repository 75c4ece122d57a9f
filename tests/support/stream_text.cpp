/*
 * Turns a seekable stream into a string for test assertions, deleting the stream afterwards.
 */
#include "support/stream_text.h"

#include "common/stream.h"

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

std::string readAll(Common::SeekableReadStream *stream) {
	std::unique_ptr<Common::SeekableReadStream> owned(stream);
	if (!owned)
		return "<null>";
	// Sized from size(), so an empty stream skips the read entirely.
	std::string out((size_t)owned->size(), '\0');
	if (!out.empty()) {
		EXPECT_EQ(owned->read(out.data(), (uint32)out.size()), out.size());
	}
	return out;
}

} // namespace TestSupport
