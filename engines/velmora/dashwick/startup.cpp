/*
 * Chooses where a game starts: the first room of each game type, and the room that a debug start
 * number selects once it is parsed as a whole 64-bit decimal.
 */
#include "dashwick/startup.h"

#include "dashwick/rooms/room_records.h"

#include <cerrno>
#include <cstdlib>

namespace Velmora {

uint16 dashwickFirstRoom(DashwickGameType type) {
	switch (type) {
	case kDashwickShackDemo:
		return 5030;
	case kDashwickMuseumDemo:
		return 4010;
	default:
		return 2020;
	}
}

bool parseDashwickNumber(const char *text, int64 &value) {
	if (!text || !*text)
		return false;
	errno = 0;
	char *end = nullptr;
	const long long parsed = std::strtoll(text, &end, 10);
	// Rejects text with no digits, trailing characters such as "12a", and values outside long
	// long.
	if (end == text || *end != '\0' || errno == ERANGE)
		return false;
	value = parsed;
	return true;
}

uint16 dashwickBootRoom(DashwickGameType type, int64 b, uint16 room) {
	// Checked wide before narrowing: a value outside 0..65535 selects nothing.
	const bool known = b >= 0 && b <= 0xFFFF && findDashwickRoom((uint16)b) != nullptr;
	switch (type) {
	case kDashwickMuseumDemo:
		if (b < 4000 || b > 4999)
			return room;
		if (b == 4000)
			return 4010;
		return known ? (uint16)b : room;
	case kDashwickFullGame: {
		const struct {
			int64 asked;
			uint16 room;
		} chapterStarts[] = {{4000, 4010}, {6000, 6350}, {7000, 7010}, {8000, 8100}, {5030, 5030}};
		for (const auto &start : chapterStarts) {
			if (b == start.asked)
				return start.room;
		}
		return known ? (uint16)b : room;
	}
	default:
		return room;
	}
}

} // namespace Velmora
