#ifndef TESTS_SUPPORT_STREAM_TEXT_H
#define TESTS_SUPPORT_STREAM_TEXT_H

#include <string>

namespace Common {
class SeekableReadStream;
}

namespace TestSupport {

/** The whole stream as bytes, deleting it; "<null>" when there is none. */
std::string readAll(Common::SeekableReadStream *stream);

} // namespace TestSupport

#endif
