#ifndef COMMON_DEBUG_H
#define COMMON_DEBUG_H

#include "common/types.h"

// Debug output. A line prints when the global debug level is at least the
// line's level and, for debugC, when one of its channel bits is enabled.
// The level comes from the "debuglevel" setting (-1, the default, is off), the
// channels from "debugflags" (a comma list of numeric masks, or "all").

void debug(const char *fmt, ...) GCC_PRINTF(1, 2);
void debug(int level, const char *fmt, ...) GCC_PRINTF(2, 3);
void debugN(int level, const char *fmt, ...) GCC_PRINTF(2, 3);
void debugC(int level, uint32 channelMask, const char *fmt, ...) GCC_PRINTF(3, 4);
void debugC(uint32 channelMask, const char *fmt, ...) GCC_PRINTF(2, 3);
bool debugChannelSet(int level, uint32 channelMask);

namespace Common {

class String;

/** Debug level and channel state shared by the host and every plug-in. */
class DebugManager {
public:
	static DebugManager &instance();

	int getDebugLevel() const { return _level; }
	void setDebugLevel(int level) { _level = level; }
	uint32 getEnabledChannels() const { return _channels; }
	void enableChannels(uint32 mask) { _channels |= mask; }
	void disableChannels(uint32 mask) { _channels &= ~mask; }
	void disableAllChannels() { _channels = 0; }
	bool isChannelEnabled(uint32 mask) const { return (_channels & mask) != 0; }

	/** Parses "all" or a comma list of numeric masks (decimal or 0x hex). */
	bool setChannelsFromList(const char *list);

	/** Gives a channel a name for listings; masks work without it. */
	void addDebugChannel(uint32 mask, const char *name, const char *description);

	struct Channel {
		uint32 mask;
		const char *name;
		const char *description;
	};
	const Channel *channels(uint &count) const;

private:
	int _level = -1;
	uint32 _channels = 0;
	Channel _named[32] = {};
	uint _namedCount = 0;
};

} // namespace Common

#define DebugMan (::Common::DebugManager::instance())

#endif
