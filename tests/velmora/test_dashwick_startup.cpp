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

/** A "velmora.dat" whose English catalogue holds every interface text. */
std::vector<byte> datWithCatalogue() {
	std::vector<byte> member = {'D', 'K', 'T', 'X', 2, 0, 0, 0};
	WRITE_LE_UINT16(member.data() + 6, (uint16)DashwickStrings::kTextCount);
	for (int id = 0; id < DashwickStrings::kTextCount; ++id) {
		const std::string key = DashwickStrings::textKey((DashwickStrings::TextId)id);
		byte lengths[4];
		WRITE_LE_UINT16(lengths, (uint16)key.size());
		WRITE_LE_UINT16(lengths + 2, 1);
		member.insert(member.end(), lengths, lengths + 4);
		member.insert(member.end(), key.begin(), key.end());
		member.push_back('t');
	}
	return TextFixtures::buildStoredZip({{"dashwick/en.dat", member}});
}

TEST(DashwickStartup, RunLoadsTheCatalogueAndStopsAtTheFirstRoom) {
	const struct {
		const char *bootParam; // null: none
		DashwickGameType type;
		bool withDat;
		const char *desc;
	} cases[] = {
	    {nullptr, kDashwickFullGame, false,
	     "Reading data failed: Cannot load Dashwick text. Please use the matching velmora.dat file."},
	    {nullptr, kDashwickFullGame, true, "Game not supported: Dashwick scene 2020 is not available in this build"},
	    {"6000", kDashwickFullGame, true, "Game not supported: Dashwick scene 6350 is not available in this build"},
	    {"99999999999999999999", kDashwickFullGame, true,
	     "Game not supported: Dashwick scene 2020 is not available in this build"},
	    {nullptr, kDashwickShackDemo, true, "Game not supported: Dashwick scene 5030 is not available in this build"},
	    {"4000", kDashwickMuseumDemo, true, "Game not supported: Dashwick scene 4010 is not available in this build"},
	};
	for (const auto &c : cases) {
		VelmoraFixtures::GameFolder folder;
		if (c.withDat)
			folder.write("velmora.dat", datWithCatalogue());
		ConfMan.addGameDomain("dashwick-startup-test");
		ConfMan.setActiveDomain("dashwick-startup-test");
		if (c.bootParam)
			ConfMan.set("boot_param", c.bootParam);
		{
			DashwickEngine engine(nullptr, Common::EN_ANY, c.type);
			EXPECT_EQ(std::string(engine.run().getDesc().c_str()), c.desc) << (c.bootParam ? c.bootParam : "-");
		}
		ConfMan.removeGameDomain("dashwick-startup-test");
		ConfMan.setActiveDomain("");
	}
}

} // namespace
} // namespace Velmora
