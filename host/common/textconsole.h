#ifndef COMMON_TEXTCONSOLE_H
#define COMMON_TEXTCONSOLE_H

#include "common/types.h"

#include <stdexcept>
#include <string>

// Reporting: warning() goes on, error() ends the game.
//
// error() is fatal: it formats its message and hands it to the installed fatal
// handler, which never returns. The default handler prints "ERROR: <text>" and
// ends the process with status 1; tests install throwFatalError so that a test
// can assert that damaged data is refused.

namespace Common {

/** Thrown by the throwing fatal handler; what() is the formatted message. */
class FatalError : public std::runtime_error {
public:
	explicit FatalError(const std::string &message) : std::runtime_error(message) {}
};

/** A fatal handler must not return: it ends the process or throws. */
typedef void (*FatalErrorHandler)(const char *message);

/** Installs a handler; returns the previous one. Null restores the default. */
FatalErrorHandler setFatalErrorHandler(FatalErrorHandler handler);

/** The default handler: prints the message and exits with status 1. */
[[noreturn]] void exitOnFatalError(const char *message);

/** The handler tests install: throws Common::FatalError. */
[[noreturn]] void throwFatalError(const char *message);

/** Where warnings and debug lines go; null restores standard error. */
typedef void (*LogSink)(const char *line);
void setLogSink(LogSink sink);

} // namespace Common

[[noreturn]] void error(const char *fmt, ...) GCC_PRINTF(1, 2);
void warning(const char *fmt, ...) GCC_PRINTF(1, 2);

namespace Common {
[[noreturn]] void assertFailed(const char *expr, const char *file, int line);
} // namespace Common

// The host's assert is never compiled out: plug-ins rely on it for fatal index
// checks. It reports through error()'s handler.
#undef assert
#define assert(expr) \
	((expr) ? (void)0 : ::Common::assertFailed(#expr, __FILE__, __LINE__))

#endif
