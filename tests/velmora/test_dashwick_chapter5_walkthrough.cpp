// Chapter 5 of the second game in one run: the first room's film and finds,
// the climbing room's entrance, the side chamber's picture and item 11,
// the descent, the crypt's door and film, the rope from the top level and
// the splint that frees Gina, up to the request for the first room of
// chapter 6. Each step checks the chapter's bytes, the inventory and the room.

#include "dashwick_walkthrough.h"

#include "dashwick_hero_fixture.h"
#include "dashwick_town_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using DashwickTown::emptyAnimations;
using Dashwick::Scene7010;
using Dashwick::Scene7020;
using Dashwick::Scene7040;

// Chapter-5 bytes the run checks.
const uint kOpeningSeen = 0, kHotspot6Stage = 2, kFindStage = 3, kBoneTaken = 4, kEntered = 6, kLevel = 7,
           kRopeStage = 8, kGinaFree = 9, kCryptVisited = 10, kDescentDone = 12, kDoorTried = 14, kDoorState = 16,
           kSideSeen = 17, kItem11Stage = 18;

class DashwickChapter5WalkthroughTest : public DashwickWalkthrough::WalkthroughTest {
protected:
	void SetUp() override {
		WalkthroughTest::SetUp();
		writeGlobalPictures({147}); // what the crypt shows after its film
		folder.write("RESOURCE.001", DashwickHero::actionFile({{147, 8}})); // the hero's reach in 7050

		std::map<uint, Bytes> first = emptyAnimations({{4, 50}, {5, 2}, {6, 45}, {7, 54}, {8, 1}, {9, 200}, {10, 56}});
		first[11] = Bytes{0, 0};
		for (uint patch : {12, 13, 14})
			first[patch] = pixelPatch((uint16)patch, 1, (uint16)patch);
		writeRoom(7010, first, 11);

		std::map<uint, Bytes> climbing = emptyAnimations(
		    {{4, 1}, {5, 55}, {6, 40}, {7, 151}, {8, 32}, {9, 91}, {10, 43}, {11, 34}, {12, 151}, {15, 18}});
		climbing[13] = pixelPatch(1, 1, 1);
		climbing[14] = pixelPatch(2, 2, 2);
		writeRoom(7020, climbing, 17);

		writeRoom(7030, {{4, pixelPatch(0, 0, 0x1111)},
		                 {5, pixelPatch(0, 0, 0x2222)},
		                 {6, pixelPatch(0, 0, 0x3333)},
		                 {8, emptyAnimation(48)},
		                 {9, emptyAnimation(48)},
		                 {10, emptyAnimation(96)},
		                 {11, emptyAnimation(96)}});
		writeRoom(7040, {{4, emptyAnimation(49)},
		                 {5, emptyAnimation(19)},
		                 {6, emptyAnimation(44)},
		                 {7, emptyAnimation(29)},
		                 {8, emptyAnimation(27)}});
		writeRoom(7050, {{4, pixelPatch(3, 4, 0x7777)}, {5, pixelPatch(1, 1, 1)}});
	}

	DashwickRoomScene *create(uint16 number) override {
		switch (number / 10) {
		case 701:
			return new Filmed<Scene7010>(audio, inventory, strings, loads);
		case 702:
			return new Filmed<Scene7020>(audio, inventory, strings, loads);
		case 704:
			return new Filmed<Scene7040>(audio, inventory, strings, loads);
		default:
			return WalkthroughTest::create(number);
		}
	}

	bool follows(uint16 number) const override { return number / 1000 == 7; }

	uint8 hopi(uint index) const { return room->story().chapter5[index]; }
};

TEST_F(DashwickChapter5WalkthroughTest, FromTheFirstRoomToTheRequestForChapter6) {
	// The first room: the opening film, then the finds in turn.
	startChapter(7010);
	ASSERT_TRUE(room);
	settle();
	EXPECT_EQ(loads, std::vector<std::string>{"DATAVG01.001"});
	EXPECT_EQ(hopi(kOpeningSeen), 1);
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 5, 6, 7}));
	saveAndLoadBack(); // the first place the player can save in
	act(319);
	EXPECT_EQ(hopi(kFindStage), 1);
	EXPECT_TRUE(inventory.contains(10));
	act(321);
	EXPECT_EQ(hopi(kFindStage), 3);
	EXPECT_TRUE(inventory.contains(15));
	// With item 15 in the bag, a click on the bones gives item 14.
	click(2);
	EXPECT_EQ(hopi(kBoneTaken), 1);
	EXPECT_TRUE(inventory.contains(14));
	combine(14, 15);
	EXPECT_EQ(inventory.chapter5State, 1);
	EXPECT_FALSE(inventory.contains(14));
	act(315, 15);
	EXPECT_EQ(hopi(kHotspot6Stage), 1);
	EXPECT_TRUE(inventory.contains(16));
	act(316, 16);
	EXPECT_EQ(hopi(kHotspot6Stage), 2);
	EXPECT_FALSE(inventory.contains(16));

	// Item 6 opens the way on; the climbing room's entrance and film.
	act(317, 6);
	EXPECT_EQ(rooms, (std::vector<uint16>{7010, 7020}));
	EXPECT_FALSE(inventory.contains(6));
	EXPECT_EQ(loads.back(), "DATAVG02.001");
	EXPECT_EQ(hopi(kEntered), 1);
	EXPECT_EQ(hopi(kLevel), 0);

	// The side chamber: the picture on the first visit, then item 11.
	act(306);
	EXPECT_EQ(rooms.back(), 7050);
	EXPECT_EQ(hopi(kSideSeen), 1);
	act(304);
	EXPECT_EQ(hopi(kItem11Stage), 2);
	EXPECT_TRUE(inventory.contains(11));
	combine(10, 11);
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 5, 7, 15, 11, 13}));
	act(312);
	EXPECT_EQ(rooms.back(), 7021);

	// Down into the crypt: the first visit's descent ends in 7040.
	act(326);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{7030, 7040}));
	EXPECT_EQ(hopi(kDescentDone), 1);
	act(312, 4);
	EXPECT_EQ(hopi(kDoorTried), 1);
	act(310);
	EXPECT_TRUE(inventory.contains(8));
	act(311, 8);
	EXPECT_EQ(hopi(kDoorState), 1);
	act(312, 4);
	EXPECT_EQ(hopi(kDoorState), 2);
	act(308);
	EXPECT_EQ(loads.back(), "DATAVG03.001");
	EXPECT_EQ(hopi(kCryptVisited), 1);
	EXPECT_EQ(hopi(kDoorState), 3);
	EXPECT_FALSE(inventory.contains(4));
	EXPECT_TRUE(inventory.contains(9));

	// Back up to the climbing room and to the top level.
	act(306);
	EXPECT_EQ(rooms.back(), 7031);
	act(302);
	EXPECT_EQ(rooms.back(), 7022);
	const struct {
		uint16 route;
		uint8 level;
	} climb[] = {{311, 1}, {315, 2}, {317, 3}, {322, 4}};
	for (const auto &c : climb) {
		act(c.route);
		EXPECT_EQ(hopi(kLevel), c.level) << c.route;
	}
	act(327, 11);
	EXPECT_EQ(hopi(kRopeStage), 2);
	EXPECT_EQ(hopi(kLevel), 0);
	EXPECT_TRUE(inventory.contains(12));

	// The splint frees Gina; her film ends the chapter.
	said.clear();
	act(329, 13);
	EXPECT_EQ(hopi(kGinaFree), 1);
	EXPECT_EQ(loads.back(), "DATAVG04.001");
	EXPECT_EQ(said.front(), line(16, 1));
	EXPECT_EQ(room->nextRoom, 8092);
	EXPECT_EQ(rooms.back(), 7022);
}

} // namespace
} // namespace Velmora
