/*
 * Checks the Dashwick startup helpers: the first room of each game type, how a requested boot room
 * is kept or replaced by that first room, and how boot numbers are parsed into 64 bits.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/endian.h"

#include "dashwick/startup.h"
#include "text_fixtures.h"
#include "velmora_fixtures.h"

#include <string>
#include <vector>

namespace Velmora {
namespace {

TEST(DashwickStartup, FirstRoomsAndBootRooms) {
	EXPECT_EQ(dashwickFirstRoom(kDashwickShackDemo), 5030);
	EXPECT_EQ(dashwickFirstRoom(kDashwickMuseumDemo), 4010);
	EXPECT_EQ(dashwickFirstRoom(kDashwickFullGame), 2020);

	// The type's first room is passed as the fallback, so a rejected request such as 5031, -1 or
	// 65536 + 6210 returns it; 65536 + 6210 is not cut down to 6210.
	const struct {
		DashwickGameType type;
		int64 b;
		uint16 room;
	} cases[] = {
	    {kDashwickMuseumDemo, 4000, 4010}, {kDashwickMuseumDemo, 4050, 4050}, {kDashwickMuseumDemo, 4999, 4010},
	    {kDashwickMuseumDemo, 6210, 4010}, {kDashwickMuseumDemo, 4061, 4061}, {kDashwickFullGame, 4000, 4010},
	    {kDashwickFullGame, 6000, 6350},   {kDashwickFullGame, 7000, 7010},   {kDashwickFullGame, 8000, 8100},
	    {kDashwickFullGame, 5030, 5030},   {kDashwickFullGame, 5031, 2020},   {kDashwickFullGame, 6229, 2020},
	    {kDashwickFullGame, 8229, 8229},   {kDashwickFullGame, 1000, 2020},   {kDashwickFullGame, 65536 + 6210, 2020},
	    {kDashwickFullGame, -1, 2020},     {kDashwickShackDemo, 5021, 5030},
	};
	for (const auto &c : cases)
		EXPECT_EQ(dashwickBootRoom(c.type, c.b, dashwickFirstRoom(c.type)), c.room) << c.type << " " << c.b;
}

TEST(DashwickStartup, NumbersParseWideAndRefuseOverflow) {
	// 4294973506 needs more than 32 bits and parses whole; twenty nines overflow int64 and fail,
	// as empty or trailing-letter text does, and a failed parse's value is not checked.
	const struct {
		const char *text;
		bool ok;
		int64 value;
	} cases[] = {
	    {"6210", true, 6210}, {"-3", true, -3}, {"4294973506", true, 4294973506LL},
	    {"99999999999999999999", false, 0}, {"", false, 0}, {"12a", false, 0}, {"x", false, 0},
	};
	for (const auto &c : cases) {
		int64 v = 0;
		EXPECT_EQ(parseDashwickNumber(c.text, v), c.ok) << c.text;
		if (c.ok) {
			EXPECT_EQ(v, c.value) << c.text;
		}
	}
}

} // namespace
} // namespace Velmora
