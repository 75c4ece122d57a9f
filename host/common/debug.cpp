/*
 * Implements the debug output functions and the DebugManager singleton. Each debug* call checks
 * the global level, and debugC also the channel mask, before any formatting happens; the text then
 * goes to logLine with an empty first argument.
 */
#include "common/debug.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "common/log_internal.h"

namespace Common {

DebugManager &DebugManager::instance() {
	static DebugManager manager;
	return manager;
}

// "all" sets every bit. Otherwise entries separated by commas or spaces are parsed with strtoul in
// base 0, so "1, 0x4" gives mask 5. A null list, an entry that is not a number, or a number
// followed by anything but a comma returns false and leaves _channels unchanged. An empty string
// gives mask 0 and true.
bool DebugManager::setChannelsFromList(const char *list) {
	if (!list)
		return false;
	if (strcmp(list, "all") == 0) {
		_channels = 0xFFFFFFFFu;
		return true;
	}
	uint32 mask = 0;
	const char *p = list;
	while (*p) {
		while (*p == ' ' || *p == ',')
			p++;
		if (!*p)
			break;
		char *end = nullptr;
		unsigned long value = strtoul(p, &end, 0);
		if (end == p)
			return false;
		mask |= (uint32)value;
		p = end;
		while (*p == ' ')
			p++;
		if (*p && *p != ',')
			return false;
	}
	_channels = mask;
	return true;
}

// A mask that already has a name is renamed in place. Once all 32 slots are used, new names are
// dropped without notice.
void DebugManager::addDebugChannel(uint32 mask, const char *name, const char *description) {
	for (uint i = 0; i < _namedCount; i++) {
		if (_named[i].mask == mask) {
			_named[i] = {mask, name, description};
			return;
		}
	}
	if (_namedCount < ARRAYSIZE(_named))
		_named[_namedCount++] = {mask, name, description};
}

const DebugManager::Channel *DebugManager::channels(uint &count) const {
	count = _namedCount;
	return _named;
}

} // namespace Common

namespace {

void debugLine(const char *fmt, va_list args, bool newline) {
	std::string text = Common::formatVa(fmt, args);
	// debugN leaves the line open by removing one trailing newline from the formatted text.
	if (!newline && !text.empty() && text.back() == '\n')
		text.pop_back();
	Common::logLine("", text.c_str());
}

bool levelOn(int level) {
	return DebugMan.getDebugLevel() >= level;
}

} // namespace

bool debugChannelSet(int level, uint32 channelMask) {
	// A negative level skips the level test, so only the channel mask decides.
	if (level >= 0 && !levelOn(level))
		return false;
	return DebugMan.isChannelEnabled(channelMask);
}

void debug(const char *fmt, ...) {
	if (!levelOn(0))
		return;
	va_list args;
	va_start(args, fmt);
	debugLine(fmt, args, true);
	va_end(args);
}

void debug(int level, const char *fmt, ...) {
	if (!levelOn(level))
		return;
	va_list args;
	va_start(args, fmt);
	debugLine(fmt, args, true);
	va_end(args);
}

void debugN(int level, const char *fmt, ...) {
	if (!levelOn(level))
		return;
	va_list args;
	va_start(args, fmt);
	debugLine(fmt, args, false);
	va_end(args);
}

void debugC(int level, uint32 channelMask, const char *fmt, ...) {
	if (!levelOn(level) || !DebugMan.isChannelEnabled(channelMask))
		return;
	va_list args;
	va_start(args, fmt);
	debugLine(fmt, args, true);
	va_end(args);
}

void debugC(uint32 channelMask, const char *fmt, ...) {
	if (!levelOn(0) || !DebugMan.isChannelEnabled(channelMask))
		return;
	va_list args;
	va_start(args, fmt);
	debugLine(fmt, args, true);
	va_end(args);
}
