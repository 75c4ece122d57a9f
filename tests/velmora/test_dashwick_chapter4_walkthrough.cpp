// Chapter 4 of the second game played through the town: the map's two
// opening films, the square's first-visit encounter and the talks with
// Sushi, then a route through the streets, the yards, the workshop, the
// boiler and the music room to the meeting at the street's end and the
// closing animations that end the chapter. Every room's archive and one
// stage file; the story and the inventory go from room to room as the
// engine carries them, and each step checks the town bytes, the inventory
// and the room. What the inventory's combinations give is combined, not
// seeded.

#include "dashwick_walkthrough.h"

#include "dashwick_town_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using DashwickTown::emptyAnimations;
using Dashwick::Scene6250;
using Dashwick::Scene6290;
using Dashwick::Scene6350;
using Dashwick::Scene6390;

// Town bytes the route checks.
const uint kIntroFilmsSeen = 0, kRoom6370Visited = 1, kStrapStage = 2, kSushiTalkDone = 3, kSushiChoice3 = 4,
           kBroadStreetVisit = 5, kItem20Stage = 6, kItem32Taken = 7, kSushiChoice4 = 8, kGateStreetSeen = 9,
           kItem14Taken = 11, kGateOpen = 12, kRoom6250Visited = 17, kItem27Wanted = 18, kItem7Taken = 19,
           kItem8Taken = 20, kYardItemStage = 22, kItem23Uses = 23, kBoilerState = 26, kStreetRemarkDone = 31,
           kItem23Stage = 32, kMeetingDone = 33, kCornerItem = 35, kCornerPatch = 36, kVivevMet = 37,
           kSaloonEntered = 41, kWideStreetSeen = 42, kItem21Taken = 43, kNeighbourStage = 44, kItem27Taken = 45,
           kJoshuaMet = 49, kRoomLeft = 50, kItem11Stage = 51, kItem10Stage = 52, kItem11TalkDone = 53,
           kReturnTalkDone = 54, kChoice7Taken = 55, kChoice8Taken = 56, kToolStage = 62, kSaloonItem = 63,
           kSaloonRemark = 64, kKevinGone = 65, kDoorOpen = 67, kItem13Taken = 68, kStairsRemark = 69,
           kBasementDoor = 70, kItem15Taken = 72, kItem29Given = 73, kWrenchStage = 76, kChoice4Taken = 77,
           kChoice10Taken = 78, kHotspot10ItemTried = 79, kChoice11Taken = 83, kItem17Taken = 86, kDialPosition = 89,
           kDialProgress = 90, kMachineRunning = 91, kCabinetEmptied = 93;

// The inventory's chapter-4 item states.
const uint kItem11State = 0, kItem29Stage = 1, kItem23Filled = 2, kItem24Stage = 3, kItem25State = 4,
           kItem26State = 5;

/** A room that reads the mouse from the test. */
template<class Room>
class MouseRoom : public Filmed<Room> {
public:
	using Filmed<Room>::Filmed;
	Common::Point mouse;
	bool down = false;

protected:
	void readMouse(Common::Point &position, bool &leftDown) const override {
		position = mouse;
		leftDown = down;
	}
};

class DashwickChapter4WalkthroughTest : public DashwickWalkthrough::WalkthroughTest {
protected:
	void SetUp() override {
		WalkthroughTest::SetUp();
		everyLine = holdStages = true;
		writeGlobalPictures({146}); // the picture film of room 6250
		writeStreets();
		writeYards();
		writeInnerTown();
		writeStages();
	}

	void writeStreets() {
		std::map<uint, Bytes> map;
		for (uint patch = 3; patch <= 7; ++patch)
			map[patch] = pixelPatch((uint16)(200 + patch), 300, (uint16)(0xF800 + patch));
		writeRoom(6350, map, 6);

		// The square shares its archive with the back room 6226, whose walk map is chunks 4 and 5.
		std::map<uint, Bytes> square = emptyAnimations({{7, 170}, {8, 45}, {9, 60}, {10, 22}, {12, 49}});
		square[11] = pixelPatch(80, 30, 0x1111);
		const std::pair<Bytes, Bytes> back = roomMaps(6226, 5, 1);
		square[4] = back.first;
		square[5] = back.second;
		writeRoom(6220, square, 9, 2);
		writeRoom(6370, emptyAnimations({{4, 88}, {5, 20}}));

		std::map<uint, Bytes> broad = emptyAnimations({{6, 24}, {7, 24}});
		for (uint patch : {4, 5, 8, 9})
			broad[patch] = pixelPatch((uint16)(40 + patch), 30, (uint16)(0x0400 + patch));
		const std::pair<Bytes, Bytes> opened = roomMaps(6190, 8, 7);
		broad[10] = opened.first;
		broad[11] = opened.second;
		writeRoom(6190, broad, 8);

		std::map<uint, Bytes> gate = emptyAnimations({{6, 26}, {7, 47}});
		gate[4] = pixelPatch(40, 30, 0x0404);
		writeRoom(6200, gate, 7);

		std::map<uint, Bytes> end = emptyAnimations({{6, 2}, {8, 90}, {9, 135}, {10, 128}});
		end[4] = end[7] = Bytes{0, 0};
		end[5] = pixelPatch(40, 30, 0x0505);
		writeRoom(6080, end, 7);

		std::map<uint, Bytes> corner = emptyAnimations({{6, 106}});
		corner[4] = pixelPatch(40, 30, 0x0404);
		corner[5] = pixelPatch(41, 30, 0x0505);
		writeRoom(6130, corner, 5);

		std::map<uint, Bytes> vivev = emptyAnimations({{6, 113}, {7, 29}, {8, 24}});
		vivev[4] = Bytes{0, 0};
		vivev[5] = pixelPatch(40, 30, 0x0505);
		writeRoom(6090, vivev, 7);

		std::map<uint, Bytes> saloon = emptyAnimations({{8, 71}, {9, 42}});
		saloon[4] = saloon[5] = Bytes{0, 0};
		for (uint patch : {6, 7, 10, 11})
			saloon[patch] = pixelPatch((uint16)(900 + patch), 100, (uint16)(0x0600 + patch));
		writeRoom(6180, saloon, 5);

		std::map<uint, Bytes> wide = emptyAnimations({{4, 36}, {5, 19}});
		for (uint patch : {6, 7, 8, 9})
			wide[patch] = pixelPatch(0, (uint16)(500 + patch), (uint16)(0x0900 + patch));
		writeRoom(6240, wide);
	}

	void writeYards() {
		writeRoom(6210, emptyAnimations({{4, 28}}), 8);

		// The yard shares its archive with the boiler room 6263, whose picture and maps are chunks 20 to 22.
		std::map<uint, Bytes> yard =
		    emptyAnimations({{4, 131}, {5, 88}, {9, 45}, {10, 43}, {24, 24}, {25, 29}, {26, 64}, {27, 1}, {28, 162},
		                {29, 23}, {30, 101}, {31, 31}, {32, 31}, {33, 31}, {34, 31}});
		yard[6] = Bytes{0, 0};
		yard[7] = pixelPatch(70, 30, 0x0707);
		yard[8] = pixelPatch(71, 30, 0x0808);
		const std::pair<Bytes, Bytes> boiler = roomMaps(6263, 8, 1);
		yard[20] = DashwickFixtures::roomPicture(1024, 600);
		yard[21] = boiler.first;
		yard[22] = boiler.second;
		writeRoom(6260, yard);

		std::map<uint, Bytes> animated =
		    emptyAnimations({{5, 61}, {6, 79}, {7, 33}, {8, 24}, {9, 36}, {10, 112}, {11, 145}});
		animated[4] = Bytes{0, 0};
		writeRoom(6250, animated, 5);

		writeRoom(6390, DashwickTown::dialChunks());
	}

	void writeInnerTown() {
		writeRoom(6270, {{0, DashwickFixtures::roomPicture(1024, 600)}}, 4);
		writeRoom(6280, {{4, pixelPatch(100, 100, 0x4444)}, {5, pixelPatch(100, 100, 0x5555)}}, 4);

		writeRoom(6290, DashwickTown::musicRoomChunks(), 14);

		writeRoom(6300, DashwickTown::workshopChunks(), 16);
	}

	DashwickRoomScene *create(uint16 number) override {
		switch (number / 10) {
		case 635:
			return new Filmed<Scene6350>(audio, inventory, strings, loads);
		case 625:
			return new Filmed<Scene6250>(audio, inventory, strings, loads);
		case 629:
			return new MouseRoom<Scene6290>(audio, inventory, strings, loads);
		case 639:
			return new MouseRoom<Scene6390>(audio, inventory, strings, loads);
		default:
			return WalkthroughTest::create(number);
		}
	}

	/** Where the choice whose line is the hero's `text`, `variant` is offered; -1 when it is not. */
	int choiceIndex(uint8 variant, uint32 text = 80) const {
		const Common::Array<Common::U32String> &choices = room->dialogueChoices();
		for (uint i = 0; i < choices.size(); ++i) {
			if (choices[i].encode() == line(text, variant).c_str())
				return (int)i;
		}
		return -1;
	}

	/** Picks the choice whose line is the hero's `text`, `variant`, and settles. */
	void choose(uint8 variant, uint32 text = 80) {
		const int index = choiceIndex(variant, text);
		if (index < 0) {
			std::string offered;
			for (const Common::U32String &c : room->dialogueChoices())
				offered += std::string(" [") + c.encode().c_str() + "]";
			FAIL() << "no choice " << text << "/" << (int)variant << " in room " << rooms.back() << ";" << offered;
		}
		room->chooseDialogue((uint)index);
		settle();
	}

	/**
	 * In Kevin's first menu, takes `variant` of his menu 11 (the topics his
	 * story offers) and leaves the conversation.
	 */
	void takeKevinsTopic(uint8 variant) {
		choose(5);
		choose(variant);
		if (choiceIndex(16) >= 0)
			choose(16); // back, unless that was the menu's last topic
		choose(7);
		EXPECT_TRUE(room->dialogueChoices().empty());
	}

	/** Follows the exits `actions` one after the other; the room reached. */
	uint16 go(std::initializer_list<uint16> actions) {
		for (uint16 a : actions)
			act(a);
		return rooms.back();
	}

	uint8 townByte(uint index) const { return room->story().town[index]; }
};

TEST_F(DashwickChapter4WalkthroughTest, FromTheMapsFilmsToTheEscape) {
	// The map's films, the square's encounter and Sushi's first talk.
	startChapter(6350);
	ASSERT_TRUE(room);
	settle();
	EXPECT_EQ(loads, (std::vector<std::string>{"DATAVF01.001", "DATAVF02.001"}));
	EXPECT_EQ(rooms, (std::vector<uint16>{6350, 6220, 6370}));
	EXPECT_EQ(townByte(kIntroFilmsSeen), 1);
	EXPECT_EQ(townByte(kRoom6370Visited), 1);
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 5}));
	choose(13);
	choose(22);
	EXPECT_EQ(townByte(kSushiChoice3), 1);
	choose(24);
	choose(20);
	EXPECT_EQ(townByte(kSushiTalkDone), 1);
	EXPECT_EQ(rooms.back(), 6222);
	saveAndLoadBack(); // the first place the player can save in

	// The broad street's first visit and its two finds.
	EXPECT_EQ(go({312}), 6190);
	EXPECT_EQ(townByte(kBroadStreetVisit), 1);
	act(308);
	act(311);
	EXPECT_EQ(townByte(kItem20Stage), 2);
	act(313);
	EXPECT_EQ(townByte(kItem32Taken), 1);
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 5, 20, 32}));

	// The gate street: seen, and item 14.
	EXPECT_EQ(go({302, 308}), 6200);
	EXPECT_EQ(townByte(kGateStreetSeen), 1);
	act(307);
	EXPECT_EQ(townByte(kItem14Taken), 1);
	EXPECT_TRUE(inventory.contains(14));

	// Sushi again, now that the broad street is seen: choice 4.
	EXPECT_EQ(go({302, 306}), 6370);
	choose(18);
	choose(26);
	EXPECT_EQ(townByte(kSushiChoice4), 1);
	choose(20);
	EXPECT_EQ(rooms.back(), 6222);

	// The street's end: the first visit's remark, and item 23.
	EXPECT_EQ(go({302, 301}), 6080);
	EXPECT_EQ(loads.size(), 2u); // the map's later visits play no film
	EXPECT_EQ(townByte(kStreetRemarkDone), 1);
	act(306);
	EXPECT_EQ(townByte(kItem23Stage), 2);
	EXPECT_TRUE(inventory.contains(23));

	// Through the saloon doors to the wide street: the neighbour gives item 22; item 21.
	EXPECT_EQ(go({302, 302, 304}), 6180);
	EXPECT_EQ(go({304}), 6240);
	EXPECT_EQ(townByte(kSaloonEntered), 1);
	EXPECT_EQ(townByte(kWideStreetSeen), 1);
	act(309);
	act(310);
	EXPECT_EQ(townByte(kNeighbourStage), 2);
	EXPECT_TRUE(inventory.contains(22));
	act(306);
	EXPECT_EQ(townByte(kItem21Taken), 1);
	EXPECT_TRUE(inventory.contains(21));

	// Up the stairs to Kevin's workshop and his conversation.
	EXPECT_EQ(go({304}), 6300);
	EXPECT_EQ(townByte(kStairsRemark), 1);
	// Kevin's conversation: choice 11 (the street's end was seen); item 15.
	choose(11); // up from his greeting's menu
	takeKevinsTopic(15);
	EXPECT_EQ(townByte(kChoice11Taken), 1);
	EXPECT_EQ(townByte(kItem27Wanted), 1);
	act(330);
	EXPECT_EQ(townByte(kItem15Taken), 1);
	EXPECT_TRUE(inventory.contains(15));

	// Item 23 at the tap: refused while Kevin minds it, until choice 10.
	act(333, 23);
	EXPECT_EQ(townByte(kHotspot10ItemTried), 1);
	EXPECT_EQ(inventory.townStates[kItem23Filled], 0);
	act(324);
	takeKevinsTopic(12);
	EXPECT_EQ(townByte(kChoice10Taken), 1);

	// The catapult's first shot marks the basement door.
	act(314);
	EXPECT_EQ(townByte(kBasementDoor), 1);

	// Five loads of water from the workshop's tap to the yard's drain.
	for (uint8 load = 1; load <= 5; ++load) {
		SCOPED_TRACE(load);
		act(333, 23);
		EXPECT_EQ(inventory.townStates[kItem23Filled], 1);
		EXPECT_EQ(go({302, 302, 302, 314}), 6260);
		act(313, 23);
		EXPECT_EQ(townByte(kItem23Uses), load);
		EXPECT_EQ(inventory.townStates[kItem23Filled], 0);
		if (load < 5) {
			EXPECT_EQ(go({302, 304, 304, 304}), 6300);
		}
	}

	// The boiler: filled with item 14, lit with item 15, the wheel, the lever and the cut-scene.
	EXPECT_EQ(go({304}), 6263);
	act(309, 14);
	EXPECT_EQ(townByte(kBoilerState), 1);
	EXPECT_FALSE(inventory.contains(14));
	act(313, 15);
	EXPECT_EQ(townByte(kBoilerState), 2);
	act(308);
	EXPECT_EQ(townByte(kBoilerState), 3);
	act(306);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{6262, 6264}));
	EXPECT_EQ(townByte(kYardItemStage), 1);
	EXPECT_EQ(go({302}), 6261);
	act(310);
	EXPECT_EQ(townByte(kYardItemStage), 3);
	EXPECT_TRUE(inventory.contains(9));

	// Item 9 opens the gate; the yard's container gives item 8, which Kevin's choice made wanted.
	EXPECT_EQ(go({302, 308}), 6200);
	act(314, 9);
	EXPECT_EQ(townByte(kGateOpen), 1);
	EXPECT_FALSE(inventory.contains(9));
	EXPECT_EQ(go({304}), 6210);
	act(304);
	EXPECT_EQ(townByte(kItem8Taken), 1);
	EXPECT_TRUE(inventory.contains(8));

	// The neighbour, called again, gives item 27.
	EXPECT_EQ(go({302, 302, 304, 304}), 6240);
	act(310);
	EXPECT_EQ(townByte(kItem27Taken), 1);
	EXPECT_TRUE(inventory.contains(27));

	// The corner walks on to Vivev's street: her opening talk, item 31.
	EXPECT_EQ(go({302, 302, 302, 303}), 6090);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{6130, 6090}));
	EXPECT_EQ(townByte(kVivevMet), 1);
	act(313);
	EXPECT_EQ(townByte(kCornerPatch), 2);
	EXPECT_TRUE(inventory.contains(31));

	// Items 8, 27, 31 and 32 combine into item 28, which Vivev takes.
	combine(8, 27);
	combine(31, 32);
	combine(8, 27);
	EXPECT_TRUE(inventory.contains(28));
	EXPECT_FALSE(inventory.contains(27));
	EXPECT_FALSE(inventory.contains(32));
	act(311, 28);
	EXPECT_EQ(townByte(kItem27Wanted), 2);
	EXPECT_FALSE(inventory.contains(28));

	// Her topic on Kevin's choice leads to the meeting at the street's end.
	act(308);
	choose(5, 81); // her only answer leads on at once
	EXPECT_EQ(rooms.back(), 6082);
	EXPECT_EQ(townByte(kMeetingDone), 1);

	// Item 29 at the corner.
	EXPECT_EQ(go({302, 303}), 6130);
	act(308);
	EXPECT_EQ(townByte(kCornerItem), 2);
	EXPECT_TRUE(inventory.contains(29));

	// The square's strap, seen, frees item 11 with item 22.
	EXPECT_EQ(go({302, 302}), 6220);
	act(315);
	EXPECT_EQ(townByte(kStrapStage), 1);
	act(317, 22);
	EXPECT_EQ(townByte(kStrapStage), 2);
	EXPECT_TRUE(inventory.contains(11));

	// The passage to Joshua's music room; his first meeting and conversation 7, to choice 8.
	EXPECT_EQ(go({302, 304}), 6291);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{6270, 6291}));
	EXPECT_EQ(townByte(kJoshuaMet), 1);
	choose(15);
	choose(4);
	EXPECT_EQ(townByte(kChoice7Taken), 1);
	choose(10);
	choose(11);
	EXPECT_EQ(townByte(kChoice8Taken), 1);
	choose(14);
	choose(17);
	choose(9);
	EXPECT_TRUE(room->dialogueChoices().empty());

	// Item 11 at the machine: tried, combined with item 20, then given.
	act(323, 11);
	EXPECT_EQ(inventory.townStates[kItem11State], 1);
	combine(11, 20);
	EXPECT_EQ(inventory.townStates[kItem11State], 2);
	act(325, 11);
	EXPECT_EQ(townByte(kItem11Stage), 1);
	EXPECT_FALSE(inventory.contains(11));
	EXPECT_EQ(go({304}), 6350);
	EXPECT_EQ(townByte(kRoomLeft), 1);

	// Back to Joshua: his talk on item 11.
	EXPECT_EQ(go({304}), 6291);
	EXPECT_EQ(townByte(kItem11TalkDone), 1);

	// The broad street again, the basement door marked; then Kevin's wrench (choice 3).
	EXPECT_EQ(go({304, 302, 312}), 6190);
	EXPECT_EQ(townByte(kBroadStreetVisit), 2);
	EXPECT_EQ(go({302, 304, 304, 304}), 6300);
	act(324);
	takeKevinsTopic(13);
	EXPECT_EQ(townByte(kWrenchStage), 1);
	act(320);
	EXPECT_EQ(townByte(kToolStage), 1);
	EXPECT_EQ(townByte(kWrenchStage), 2);

	// The back room's item 30; the saloon's remark on the tool; item 21 in the back room; item 10.
	EXPECT_EQ(go({306}), 6226);
	act(310);
	EXPECT_TRUE(inventory.contains(30));
	EXPECT_EQ(go({302, 302, 302}), 6181);
	EXPECT_EQ(townByte(kSaloonRemark), 1);
	EXPECT_EQ(go({304, 304, 306}), 6226);
	act(307, 21);
	EXPECT_EQ(townByte(kToolStage), 2);
	EXPECT_EQ(townByte(kSaloonItem), 1);
	EXPECT_FALSE(inventory.contains(21));
	EXPECT_EQ(go({302, 302, 302}), 6181);
	EXPECT_EQ(townByte(kSaloonItem), 2);
	EXPECT_TRUE(inventory.contains(10));

	// Item 10 to Joshua; leaving and coming back ends his talks on both.
	EXPECT_EQ(go({302, 302, 304}), 6291);
	act(324, 10);
	EXPECT_EQ(townByte(kItem10Stage), 1);
	EXPECT_FALSE(inventory.contains(10));
	EXPECT_EQ(go({304}), 6350);
	EXPECT_EQ(townByte(kItem10Stage), 2);
	EXPECT_EQ(townByte(kItem11Stage), 2);
	EXPECT_EQ(go({304}), 6291);
	EXPECT_EQ(townByte(kReturnTalkDone), 1);
	EXPECT_EQ(townByte(kItem11Stage), 3);

	// Items 29, 30 and 4 combine now that Joshua's story allows it.
	combine(29, 30);
	EXPECT_EQ(inventory.townStates[kItem29Stage], 1);
	combine(4, 29);
	EXPECT_EQ(inventory.townStates[kItem29Stage], 2);
	EXPECT_FALSE(inventory.contains(4));

	// Kevin takes item 29 once choice 4 is made, and gives items 12, 25, 26 and 24.
	EXPECT_EQ(go({304, 302, 304, 304, 304}), 6300);
	act(324);
	takeKevinsTopic(14);
	EXPECT_EQ(townByte(kChoice4Taken), 1);
	act(336, 29);
	EXPECT_EQ(townByte(kItem29Given), 1);
	EXPECT_FALSE(inventory.contains(29));
	for (uint8 item : {12, 24, 25, 26})
		EXPECT_TRUE(inventory.contains(item)) << (int)item;

	// Four units in tube 26: fill, pour and empty as the combinations allow.
	const struct {
		uint8 held, target, tube25, tube26;
	} measures[] = {{12, 26, 0, 5}, {26, 25, 3, 2}, {25, 12, 0, 2}, {26, 25, 2, 0}, {12, 26, 2, 5}, {26, 25, 3, 4}};
	for (const auto &m : measures) {
		combine(m.held, m.target);
		EXPECT_EQ(inventory.townStates[kItem25State], m.tube25) << (int)m.held << " on " << (int)m.target;
		EXPECT_EQ(inventory.townStates[kItem26State], m.tube26) << (int)m.held << " on " << (int)m.target;
	}

	// Item 24 at the tap, then the four units into it.
	act(337, 24);
	EXPECT_EQ(inventory.townStates[kItem24Stage], 1);
	combine(26, 24);
	EXPECT_EQ(inventory.townStates[kItem24Stage], 2);

	// Item 24 starts Joshua's machine; he goes to the keyboard.
	EXPECT_EQ(go({302, 302, 302, 302, 304}), 6291);
	act(328, 24);
	EXPECT_EQ(townByte(kMachineRunning), 1);
	Scene6290 *music = dynamic_cast<Scene6290 *>(room.get());
	ASSERT_NE(music, nullptr);
	ASSERT_TRUE(music->keyboardShown());

	// The melody opens the dimensional door; its film leads to the passage beyond.
	for (uint8 note : {0, 4, 2, 6, 5}) {
		EXPECT_EQ(rooms.back(), 6291);
		room->click(Common::Point((int16)(105 + 40 * note - room->cameraX()), DashwickRoomScene::kViewTop + 120),
		            kDashwickVerbUse, 0);
		settle();
	}
	EXPECT_EQ(loads.back(), "DATAVF03.001");
	EXPECT_EQ(rooms.back(), 6280);
	EXPECT_EQ(townByte(kDoorOpen), 1);

	// Item 13 beyond the door; the cabinet's items 18 and 19.
	act(304);
	EXPECT_EQ(townByte(kItem13Taken), 1);
	EXPECT_TRUE(inventory.contains(13));
	EXPECT_EQ(go({302}), 6290);
	act(312);
	EXPECT_EQ(townByte(kCabinetEmptied), 1);
	EXPECT_TRUE(inventory.contains(18));
	EXPECT_TRUE(inventory.contains(19));

	// Kevin goes off with item 13; the catapult, reloaded, then opens the basement door.
	EXPECT_EQ(go({304, 302, 304, 304, 304}), 6300);
	act(335, 13);
	EXPECT_EQ(townByte(kKevinGone), 1);
	EXPECT_FALSE(inventory.contains(13));
	act(308);
	EXPECT_EQ(townByte(kBasementDoor), 2);
	act(314);
	EXPECT_EQ(townByte(kBasementDoor), 3);

	// Down through the basement door to the animated room and on to the dial.
	EXPECT_EQ(go({302, 302, 302, 312}), 6190);
	EXPECT_EQ(go({304}), 6250);
	EXPECT_EQ(townByte(kRoom6250Visited), 1);

	// The yard's container, now that the room below is seen, gives item 7, which leads to the dial.
	EXPECT_EQ(go({306, 302, 308, 304}), 6210);
	act(304);
	EXPECT_EQ(townByte(kItem7Taken), 1);
	EXPECT_TRUE(inventory.contains(7));
	EXPECT_EQ(go({302, 302, 312, 304}), 6250);
	act(310, 7);
	EXPECT_EQ(rooms.back(), 6391);

	// The three numbers, each turned to with a held button, open the dial.
	const Common::Point buttons[3] = {{}, {20, DashwickRoomScene::kViewTop + 20}, {70, DashwickRoomScene::kViewTop + 20}};
	const struct {
		uint8 button, number;
	} turns[] = {{1, 24}, {2, 71}, {1, 6}};
	for (uint8 t = 0; t < 3; ++t) {
		auto *dial = dynamic_cast<MouseRoom<Scene6390> *>(room.get());
		ASSERT_NE(dial, nullptr);
		dial->mouse = buttons[turns[t].button];
		dial->down = true;
		room->click(dial->mouse, kDashwickVerbUse, 0);
		for (int i = 0; i < 1000 && townByte(kDialProgress) == t; ++i)
			room->update(now += 20, 0, false);
		dial->down = false;
		EXPECT_EQ(townByte(kDialProgress), t + 1);
		EXPECT_EQ(townByte(kDialPosition), turns[t].number);
		settle();
	}

	// Back in the animated room the open dial gives item 17, then its picture film, and resets.
	EXPECT_EQ(rooms.back() / 10, 625);
	EXPECT_EQ(townByte(kItem17Taken), 1);
	EXPECT_TRUE(inventory.contains(17));
	EXPECT_EQ(townByte(kDialProgress), 0);
	EXPECT_EQ(townByte(kDialPosition), 69);

	// The street's end with items 17, 18 and 19: the closing animations end the chapter.
	EXPECT_EQ(go({306, 302, 302, 301}), 6080);
	said.clear();
	act(310);
	EXPECT_EQ(said, (std::vector<std::string>{line(9, 3), line(9, 4)}));
	EXPECT_TRUE(room->escaped());
}

} // namespace
} // namespace Velmora
