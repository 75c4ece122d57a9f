/*
 * Formats and routes diagnostics. Warnings go to an installed log sink or, without one, to
 * standard error. error(), fatalMessage() and failed assertions go to the fatal handler; if that
 * handler returns, the message is printed and the process exits with status 1. The handler and the
 * sink are atomics, so they can be swapped while other threads report.
 */
#include "common/textconsole.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/log_internal.h"

namespace Common {

namespace {

std::atomic<FatalErrorHandler> g_fatalHandler{nullptr};
std::atomic<LogSink> g_logSink{nullptr};

std::string vformat(const char *fmt, va_list args) {
	va_list copy;
	va_copy(copy, args);
	// With a null buffer, vsnprintf only measures the text. The copy is needed because a va_list
	// can be consumed only once. A failed or empty format gives an empty string.
	int len = vsnprintf(nullptr, 0, fmt, copy);
	va_end(copy);
	if (len <= 0)
		return std::string();
	std::string out((size_t)len, '\0');
	// The +1 lets vsnprintf write its terminator into the slot that std::string keeps after its
	// data.
	vsnprintf(out.data(), out.size() + 1, fmt, args);
	return out;
}

} // namespace

FatalErrorHandler setFatalErrorHandler(FatalErrorHandler handler) {
	return g_fatalHandler.exchange(handler);
}

void exitOnFatalError(const char *message) {
	// stdout is flushed first so that earlier normal output appears before the error line.
	fflush(stdout);
	fprintf(stderr, "ERROR: %s\n", message);
	fflush(stderr);
	exit(1);
}

void throwFatalError(const char *message) {
	throw FatalError(message);
}

void setLogSink(LogSink sink) {
	g_logSink.store(sink);
}

void logLine(const char *prefix, const char *text) {
	std::string line = std::string(prefix) + text;
	// A sink receives the line without a newline; standard error gets one added.
	if (LogSink sink = g_logSink.load()) {
		sink(line.c_str());
		return;
	}
	fprintf(stderr, "%s\n", line.c_str());
}

std::string formatVa(const char *fmt, va_list args) {
	return vformat(fmt, args);
}

[[noreturn]] static void fatal(const std::string &message) {
	FatalErrorHandler handler = g_fatalHandler.load();
	if (handler)
		handler(message.c_str());
	// A handler that returns breaks its contract; end the process regardless.
	exitOnFatalError(message.c_str());
}

void assertFailed(const char *expr, const char *file, int line) {
	fatal("Assertion failed: " + std::string(expr) + " (" + file + ":" + std::to_string(line) + ")");
}

void fatalMessage(const std::string &message) {
	fatal(message);
}

} // namespace Common

void error(const char *fmt, ...) {
	va_list args;
	va_start(args, fmt);
	std::string message = Common::formatVa(fmt, args);
	va_end(args);
	Common::fatalMessage(message);
	// fatalMessage never returns; this keeps [[noreturn]] honest for the compiler.
	abort();
}

void warning(const char *fmt, ...) {
	va_list args;
	va_start(args, fmt);
	std::string message = Common::formatVa(fmt, args);
	va_end(args);
	Common::logLine("WARNING: ", message.c_str());
}
