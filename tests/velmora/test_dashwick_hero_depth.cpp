// Which depth codes of a room's mask stand in front of the hero: the rooms
// of the museum and the desert that set their own thresholds. Threshold n
// belongs to depth code n (1 to 9); the hero drawing never reads slot 0.

#include <gtest/gtest.h>

#include "dashwick_museum_fixture.h"

#include <array>
#include <memory>

namespace Velmora {
namespace {

using Thresholds = std::array<int16, 10>;

const int16 kOpen = 32767; // the drawing's default: the code hides the hero wherever he stands

class DashwickHeroDepthTest : public DashwickMuseum::RoomTest {
protected:
	Thresholds thresholdsOf(const DashwickRoomScene &room) const {
		DashwickActor::RenderParams params;
		room.setupActorDepth(params);
		Thresholds out;
		std::copy(std::begin(params.depthThresholds), std::end(params.depthThresholds), out.begin());
		return out;
	}
};

TEST_F(DashwickHeroDepthTest, EachRoomSetsTheThresholdsOfItsOwnDepthCodes) {
	const struct {
		uint16 room;
		Thresholds thresholds;
	} cases[] = {
	    {4090, {0, 599, 374, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen}},
	    {4100, {0, 599, 477, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen}},
	    {5020, {0, 599, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen}},
	    {5110, {0, 599, 408, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen}},
	    {5160, {0, 599, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen, kOpen}},
	    {5170, {0, kOpen, kOpen, kOpen, 599, kOpen, kOpen, kOpen, kOpen, kOpen}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.room);
		std::unique_ptr<DashwickRoomScene> room(static_cast<DashwickRoomScene *>(
		    createDashwickRoomScene(*findDashwickRoom(c.room), audio, inventory, strings, kDashwickFullGame)));
		ASSERT_NE(room, nullptr);
		EXPECT_EQ(thresholdsOf(*room), c.thresholds);
	}
}

TEST_F(DashwickHeroDepthTest, TheMuseumHallHidesTheHeroByTheZoneHeStandsIn) {
	setUpMuseum({});
	writeStage(406, {}, {401});
	const struct {
		uint8 zone;
		Thresholds thresholds;
	} cases[] = {
	    {5, {0, 1199, 0, 0, 0, 0, kOpen, kOpen, kOpen, kOpen}},
	    {1, {0, 1199, 1199, 0, 0, 0, kOpen, kOpen, kOpen, kOpen}},
	    {13, {0, 1199, 0, 1199, 0, 0, kOpen, kOpen, kOpen, kOpen}},
	    {8, {0, 1199, 0, 0, 1199, 0, kOpen, kOpen, kOpen, kOpen}},
	    {17, {0, 1199, 0, 1199, 0, 1199, kOpen, kOpen, kOpen, kOpen}},
	    {18, {0, 1199, 0, 0, 0, 1199, kOpen, kOpen, kOpen, kOpen}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE((int)c.zone);
		// One region over the whole hall, in the case's walk zone.
		DashwickFixtures::RegionMap map(1760, 1200, 1);
		DashwickFixtures::RegionTable table;
		table.region(1, c.zone, 0);
		folder.write("RESOURCE.D06",
		             DashwickFixtures::roomArchive(
		                 map, table, DashwickFixtures::Bytes(),
		                 DashwickMuseum::roomChunks(
		                     {{4, 13}, {8, 22}, {9, 49}, {10, 19}, {11, 21}, {12, 7}, {13, 27}, {16, 216}}, {5, 14, 15})));
		std::unique_ptr<Dashwick::Scene4060> room = enter<Dashwick::Scene4060>(4060, DashwickRoomStory());
		ASSERT_NE(room, nullptr);
		EXPECT_EQ(thresholdsOf(*room), c.thresholds);
	}
}

} // namespace
} // namespace Velmora
