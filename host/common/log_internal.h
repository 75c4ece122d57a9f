#ifndef COMMON_LOG_INTERNAL_H
#define COMMON_LOG_INTERNAL_H

// Shared between the host's reporting functions; not for plug-ins.

#include <cstdarg>
#include <string>

namespace Common {

std::string formatVa(const char *fmt, va_list args);
void logLine(const char *prefix, const char *text);
[[noreturn]] void fatalMessage(const std::string &message);

} // namespace Common

#endif
