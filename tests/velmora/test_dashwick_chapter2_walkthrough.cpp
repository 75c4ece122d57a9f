// Chapter 2 of the second game in one run from its opening in the museum
// hall: the opening film, the mechanism room's pickups, Susan's workshop,
// Willy's desk and errand, the telephone calls and the keypad's code, into
// the laboratory; there the chamber's talk, item 6 filled at the tank and
// the opened chamber's item 11, item 12 on Susan's laser, item 14 from the
// exhibition room, ground and filled with the coffee Willy offers, item 15
// on Susan, who has item 7 examined, and the laboratory's scan, Clive and
// the chapter's closing film. Each step checks the museum's bytes, the
// inventory and the room.

#include "dashwick_walkthrough.h"

#include "dashwick_hero_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;
using DashwickFixtures::stageLines;

class DashwickChapter2WalkthroughTest : public DashwickWalkthrough::WalkthroughTest {
protected:
	void SetUp() override {
		WalkthroughTest::SetUp();
		inventory.startChapter(2);
		everyLine = true;
		holdStages = true;
		// The hero reaching into the chamber and opening the hall's and the workshop's doors.
		folder.write("RESOURCE.001", DashwickHero::actionFile({{11, 11}, {64, 11}, {70, 11}}));
		// The hall: the door, Willy idle, item 15, the door's lock, the chapter's end, the keypad, the telephone, Willy walking.
		writeRoom(4060, animations({{4, 13}, {8, 22}, {9, 49}, {10, 19}, {11, 21}, {12, 7}, {13, 27}, {16, 216}},
		                           {{5, pixelPatch(5, 590, 1)}, {14, pixelPatch(14, 590, 2)}, {15, pixelPatch(15, 590, 3)}}));
		writeRoom(4030, museumChunks(4030));
		writeRoom(4050, museumChunks(4050));
		writeRoom(4070, animations({{4, 188}, {5, 53}, {6, 72}}), 10, 1, 406); // Willy's desk speaks from the hall's stage
		std::map<uint, Bytes> laboratory = animations({{4, 121}, {5, 121}, {9, 49}, {10, 7}, {11, 7}, {12, 42}, {20, 45},
		                                               {21, 13}, {22, 60}, {23, 69}, {24, 28}, {25, 45}, {26, 46},
		                                               {27, 21}, {29, 12}, {30, 5}, {31, 10}, {32, 36}, {33, 36}});
		for (uint p : {6, 7, 8, 13, 14, 15, 16, 17, 18, 28})
			laboratory[p] = pixelPatch((uint16)p, 590, (uint16)p);
		writeRoom(4100, laboratory);
		std::map<uint, Bytes> keypad;
		for (uint c = 3; c <= 24; ++c)
			keypad[c] = pixelPatch((uint16)c, 10, (uint16)c);
		keypad[25] = keypad[26] = emptyAnimation(13);
		writeRoom(4140, keypad, 12);
		writeRoom(4090, {{4, pixelPatch(4, 590, 4)}});
		writeGlobalPictures({144});                   // the examined crucifix that film 5 shows
		stages.insert(401);                           // the opening films' lines
		moreTexts = {40};                             // the hall's line as Susan sends the hero back
		moreRemarks = {113, 114, 115, 116, 117, 121}; // the museum's pickups and combinations
		writeStages();
	}

	static std::map<uint, Bytes> animations(std::initializer_list<std::pair<uint, uint>> frames,
	                                        std::initializer_list<std::pair<const uint, Bytes>> others = {}) {
		std::map<uint, Bytes> chunks(others);
		for (const auto &f : frames)
			chunks[f.first] = emptyAnimation(f.second);
		return chunks;
	}

	/** The chunks from 4 on that museum room `number` loads itself, nothing to draw. */
	static std::map<uint, Bytes> museumChunks(uint16 number) {
		std::map<uint, Bytes> chunks;
		const std::vector<Bytes> list = DashwickFixtures::museumRoomChunks(number);
		for (size_t i = 0; i < list.size(); ++i)
			chunks[(uint)(4 + i)] = list[i];
		return chunks;
	}

	/** The museum's bytes that are set, as (index, value). */
	std::vector<std::pair<int, int>> museumBytes() const {
		std::vector<std::pair<int, int>> out;
		for (int i = 0; i < 44; ++i) {
			if (room->story().museum[i])
				out.push_back({i, room->story().museum[i]});
		}
		return out;
	}
	using Set = std::vector<std::pair<int, int>>;

	DashwickRoomScene *create(uint16 number) override {
		switch (number / 10) {
		case 401:
		case 406:
			return new Filmed<Dashwick::Scene4060>(audio, inventory, strings, loads);
		case 410:
			return new Filmed<Dashwick::Scene4100>(audio, inventory, strings, loads);
		case 405:
			return new Filmed<Dashwick::Scene4050>(audio, inventory, strings, loads);
		default:
			return WalkthroughTest::create(number);
		}
	}

	bool follows(uint16 number) const override { return number / 1000 == 4; }

	/** The lines said so far, without the frames a line waited to be shown; clears them. */
	std::vector<std::string> spoken() {
		std::vector<std::string> out;
		for (const std::string &l : said) {
			if (!l.empty())
				out.push_back(l);
		}
		said.clear();
		return out;
	}

	const uint8 *museum() const { return room->story().museum; }

	/** The museum's bytes that changed since the last call, as (index, value). */
	Set changes() {
		Set out;
		for (int i = 0; i < 44; ++i) {
			const uint8 value = room->story().museum[i];
			if (value != noted[i])
				out.push_back({i, value});
			noted[i] = value;
		}
		return out;
	}

	/** The museum's item states the inventory keeps. */
	std::vector<int> itemStates() const {
		return std::vector<int>(std::begin(inventory.museumStates), std::end(inventory.museumStates));
	}

	static std::string remark(uint32 text, uint32 variant) { return DashwickFixtures::remarkText(text, variant); }

	uint8 noted[44] = {}; ///< the museum's bytes as changes() last saw them
};

TEST_F(DashwickChapter2WalkthroughTest, FromTheHallsOpeningOnward) {
	// The chapter opens in the hall with its film; skipped, the second is skipped too and the hero stands upstairs.
	startChapter(4010);
	settle();
	EXPECT_EQ(loads.size(), 1u);
	EXPECT_EQ(room->loadedRoom, 4060);
	EXPECT_EQ(room->heroPosition(), Common::Point(607, 323));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 7}));
	saveAndLoadBack(); // the first place the player can save in

	// Through the upper door to the room of the mechanism, first seen with a remark.
	said.clear();
	act(312);
	EXPECT_EQ(rooms, (std::vector<uint16>{4010, 4030}));
	EXPECT_EQ(said, std::vector<std::string>{line(0, 0)});
	EXPECT_EQ(museum()[9], 1) << "the room seen";

	// The books give item 16, the shelf item 5.
	said.clear();
	act(303);
	act(310);
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 7, 16, 5}));
	EXPECT_EQ(room->story().counters[0], 2u);
	EXPECT_EQ(room->story().counters[1], 2u);
	EXPECT_EQ(said, stageLines({{1, 0}, {2, 0}, {2, 1}, {2, 2}, {9, 0}, {10, 0}, {10, 1}}));

	// Back to the hall's upper floor.
	act(301);
	EXPECT_EQ(rooms.back(), 4060);
	EXPECT_EQ(room->heroPosition(), Common::Point(607, 323));

	// Through the other upper door to the workshop, where Susan opens a conversation at once.
	said.clear();
	act(316);
	EXPECT_EQ(rooms.back(), 4050);
	EXPECT_EQ(spoken(), stageLines({{80, 0}, {90, 0}, {80, 1}, {90, 1}, {80, 2}, {90, 2}}));
	EXPECT_EQ(museum()[5], 1) << "the workshop seen";
	ASSERT_EQ(room->dialogueChoices().size(), 5u);
	said.clear();
	room->chooseDialogue(4);
	settle();
	EXPECT_EQ(spoken(), stageLines({{80, 7}, {90, 7}}));
	EXPECT_EQ(loads.size(), 2u) << "film 2 as she walks over";
	EXPECT_EQ(museumBytes(), (Set{{3, 1}, {5, 1}, {9, 1}}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 7, 16, 5}));

	// Item 7 on hotspot 2 becomes item 8; item 10 is taken from its shelf.
	act(326, 7);
	act(338);
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10}));
	const std::vector<std::string> taking = spoken();
	ASSERT_EQ(taking.size(), 5u);
	EXPECT_EQ(std::vector<std::string>(taking.begin(), taking.end() - 1), stageLines({{2, 0}, {22, 0}, {22, 1}, {31, 0}}));
	EXPECT_EQ(taking.back().rfind("Remark 18/", 0), 0u) << "one of the pickup's remarks";
	EXPECT_EQ(museumBytes(), (Set{{1, 1}, {3, 1}, {4, 1}, {5, 1}, {9, 1}, {32, 1}}));
	EXPECT_TRUE(room->story().flags[3]) << "item 10 taken";

	// Out of the workshop to the hall's upper floor; the coffee machine is looked at.
	act(339);
	EXPECT_EQ(rooms.back(), 4061);
	EXPECT_EQ(room->loadedRoom, 4061);
	EXPECT_EQ(room->heroPosition(), Common::Point(873, 311));
	act(313);
	EXPECT_EQ(spoken(), stageLines({{6, 0}, {6, 1}}));
	EXPECT_EQ(museumBytes(), (Set{{1, 1}, {3, 1}, {4, 1}, {5, 1}, {9, 1}, {16, 1}, {32, 1}, {39, 1}}))
	    << "the workshop left, the machine seen";
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10}));

	// Before the call is made, item 10 on the door's lock only gets a remark.
	act(338, 10);
	EXPECT_EQ(rooms.back(), 4061);
	EXPECT_EQ(museum()[20], 0) << "the keypad's stage";
	EXPECT_EQ(spoken(), stageLines({{26, 0}}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10}));

	// Willy's desk: he introduces himself and gives item 13.
	act(308);
	EXPECT_EQ(rooms.back(), 4070);
	EXPECT_EQ(spoken(), stageLines({{80, 0}, {90, 0}, {80, 1}, {90, 1}, {80, 2}, {90, 2}, {80, 3}, {90, 3}, {80, 4}}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13}));
	EXPECT_EQ(inventory.museumStates[0], 1);
	EXPECT_EQ(museumBytes(), (Set{{1, 1}, {3, 1}, {4, 1}, {5, 1}, {9, 1}, {12, 1}, {16, 1}, {32, 1}, {39, 1}}))
	    << "Willy introduced";
	EXPECT_EQ(room->dialogueChoices().size(), 4u);

	// The first choice is cut short by Willy's errand: the hero is back in the hall, Willy away.
	room->chooseDialogue(0);
	settle();
	EXPECT_EQ(rooms.back(), 4064);
	EXPECT_EQ(spoken(), stageLines({{80, 6}, {91, 0}, {91, 1}, {91, 2}, {91, 3}, {91, 4}, {91, 5}, {91, 6}, {81, 0},
	                           {38, 0}, {38, 1}, {38, 2}}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13}));
	EXPECT_EQ(museumBytes(),
	          (Set{{1, 1}, {3, 1}, {4, 1}, {5, 1}, {9, 1}, {12, 2}, {16, 1}, {19, 1}, {21, 1}, {32, 1}, {39, 1}}));
	EXPECT_TRUE(room->dialogueChoices().empty());

	// While Willy is away the telephone only draws remarks.
	act(325);
	EXPECT_EQ(spoken(), stageLines({{15, 1}, {15, 8}, {15, 7}}));
	EXPECT_EQ(museumBytes(),
	          (Set{{1, 1}, {3, 1}, {4, 1}, {5, 1}, {9, 1}, {11, 1}, {12, 2}, {16, 1}, {19, 1}, {21, 1}, {32, 1}, {39, 1}}));

	// Back from the mechanism room Willy is at his desk again, and the call is made.
	act(312);
	act(301);
	EXPECT_EQ(rooms.back(), 4060);
	EXPECT_EQ(museum()[19], 0) << "Willy back";
	spoken();
	size_t films = loads.size();
	act(325);
	EXPECT_EQ(loads.size(), films + 1) << "film 7";
	EXPECT_EQ(spoken(), stageLines({{15, 1}, {15, 4}, {15, 5}}));
	EXPECT_EQ(museumBytes(), (Set{{1, 1}, {3, 1}, {4, 1}, {5, 1}, {9, 1}, {11, 1}, {12, 2}, {16, 1}, {19, 1}, {21, 2},
	                              {22, 1}, {32, 1}, {39, 1}}))
	    << "the call made, Willy away again";
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13}));

	// Item 9 from the workshop's briefcase; on the door's lock it shows the keypad.
	act(316);
	EXPECT_EQ(rooms.back(), 4050);
	spoken();
	act(323);
	EXPECT_TRUE(room->story().flags[2]) << "item 9 taken";
	act(339);
	EXPECT_EQ(rooms.back(), 4061);
	EXPECT_EQ(spoken(), stageLines({{18, 0}, {19, 0}, {19, 1}}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9}));

	// The keypad shows its text and hands back to the hall by the door.
	act(337, 9);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{4141, 4063}));
	EXPECT_EQ(spoken(), stageLines({{26, 1}, {2, 0}, {26, 2}}));
	EXPECT_EQ(museumBytes(), (Set{{1, 1}, {3, 1}, {4, 1}, {5, 1}, {9, 1}, {11, 1}, {12, 2}, {16, 1}, {20, 1}, {21, 2},
	                              {22, 1}, {32, 1}, {33, 1}, {39, 1}}))
	    << "the keypad's first stage, Willy back";
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9}));

	// A second call sends Willy away; once he is back, item 10 on the lock shows the keypad for the code.
	act(325);
	EXPECT_EQ(museum()[20], 2);
	EXPECT_EQ(museum()[19], 1);
	act(312);
	act(301);
	EXPECT_EQ(museum()[19], 0);
	spoken();
	act(338, 10);
	EXPECT_EQ(rooms.back(), 4142);
	EXPECT_EQ(spoken(), stageLines({{27, 2}, {3, 0}, {3, 1}}));
	for (int key : {7, 3, 9, 1, (int)Dashwick::Scene4140::kEnter}) {
		room->click(Common::Point((int16)(20 * key + 5), (int16)(DashwickRoomScene::kViewTop + 5)), kDashwickVerbUse, 0);
		settle();
	}
	// The code opens the door, and through it the laboratory is entered and remarked on.
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{4063, 4100}));
	EXPECT_EQ(spoken(), stageLines({{3, 3}, {0, 0}}));
	EXPECT_EQ(museumBytes(), (Set{{1, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {9, 1}, {11, 1}, {12, 2}, {16, 1}, {20, 4},
	                              {21, 2}, {22, 1}, {32, 1}, {33, 1}, {39, 1}}))
	    << "the keypad's last stage, the laboratory seen";
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9}));

	// From here on each step checks the museum's bytes it changed.
	changes();

	// The chamber is tried, then its panel opens a talk with the one inside; any question ends it.
	EXPECT_EQ(hotspotShown(*room, 4), 3) << "the panel is part of the chamber until that is used";
	act(306);
	EXPECT_EQ(spoken(), stageLines({{5, 0}}));
	EXPECT_EQ(changes(), (Set{{36, 1}})) << "the chamber used";
	EXPECT_EQ(hotspotShown(*room, 4), 4);
	act(308);
	EXPECT_EQ(spoken(), stageLines({{90, 0}}));
	EXPECT_EQ(changes(), (Set{{23, 1}})) << "the talk begun";
	ASSERT_EQ(room->dialogueChoices().size(), 5u) << "with item 13 every question is offered";
	room->chooseDialogue(0);
	settle();
	EXPECT_EQ(spoken(), stageLines({{80, 0}, {90, 1}, {7, 0}}));
	EXPECT_EQ(changes(), (Set{{37, 1}}));

	// Items 17 and 18 are taken from their places.
	act(314);
	act(329);
	std::vector<std::string> expected = stageLines({{12, 0}, {13, 0}, {13, 1}, {13, 2}});
	expected.push_back(remark(113, 0));
	EXPECT_EQ(spoken(), expected);
	EXPECT_EQ(changes(), (Set{{26, 1}, {27, 1}, {40, 1}}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18}));

	// Now that the talk has happened, Susan takes item 5 into her hands and gives it back.
	act(302);
	EXPECT_EQ(rooms.back(), 4062);
	EXPECT_EQ(room->heroPosition(), Common::Point(1095, 300));
	act(316);
	EXPECT_EQ(rooms.back(), 4050);
	act(328, 5);
	EXPECT_EQ(spoken(), stageLines({{24, 0}, {24, 1}}));
	EXPECT_EQ(itemStates(), (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0, 0}));
	EXPECT_EQ(changes(), Set());

	// Back through the open door to the laboratory: item 5 on the chamber brings the intercom's voice and item 6.
	act(339);
	act(318);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{4061, 4100}));
	act(321, 5);
	EXPECT_EQ(spoken(), stageLines({{20, 3}, {90, 0}, {91, 0}, {90, 1}, {20, 4}, {20, 5}, {20, 6}}));
	EXPECT_EQ(room->heroPosition(), Common::Point(204, 448));
	EXPECT_EQ(itemStates(), (std::vector<int>{1, 0, 1, 0, 0, 0, 2, 0, 0}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 6}));

	// Item 6 goes onto item 18, which then fills it at the tank.
	combine(6, 18);
	EXPECT_EQ(spoken(), (std::vector<std::string>{remark(116, 0), remark(116, 1)}));
	EXPECT_EQ(itemStates(), (std::vector<int>{1, 0, 1, 0, 0, 0, 2, 1, 0}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18}));
	act(325, 18);
	EXPECT_EQ(spoken(), stageLines({{23, 1}, {23, 3}}));
	EXPECT_EQ(itemStates(), (std::vector<int>{1, 0, 1, 0, 1, 0, 2, 0, 0}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 6}));

	// The filled item 6 goes onto item 5; item 5 on the chamber then has it opened.
	combine(5, 6);
	EXPECT_EQ(spoken(), std::vector<std::string>{remark(115, 1)});
	EXPECT_EQ(itemStates(), (std::vector<int>{1, 0, 1, 0, 1, 0, 3, 0, 0}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18}));
	act(321, 5);
	EXPECT_EQ(spoken(), stageLines({{20, 7}, {90, 0}, {91, 1}, {90, 2}, {20, 8}}));
	EXPECT_EQ(itemStates(), (std::vector<int>{1, 0, 1, 0, 1, 0, 4, 0, 0}));
	EXPECT_EQ(changes(), (Set{{24, 1}})) << "the chamber open";
	const auto *lab = dynamic_cast<const Dashwick::Scene4100 *>(room.get());
	ASSERT_NE(lab, nullptr);
	EXPECT_TRUE(lab->chamberOpen());
	EXPECT_GT(room->story().museumCounter, 29000u);

	// Looked into, the open chamber gives item 11 and closes at once.
	EXPECT_EQ(hotspotShown(*room, 5), 3) << "the chamber's inside, not looked at yet";
	act(305);
	EXPECT_EQ(hotspotShown(*room, 5), 5);
	act(310);
	EXPECT_EQ(spoken(), stageLines({{4, 0}, {9, 1}, {9, 2}}));
	EXPECT_EQ(changes(), (Set{{24, 0}, {25, 1}, {28, 1}}));
	EXPECT_EQ(room->story().museumCounter, 0u);
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 11}));

	// Item 8 with item 11 makes item 12.
	combine(8, 11);
	EXPECT_EQ(spoken(), (std::vector<std::string>{remark(117, 0), remark(117, 1)}));
	EXPECT_EQ(itemStates(), (std::vector<int>{1, 0, 1, 0, 1, 1, 4, 0, 0}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 11, 12}));

	// In the hall the place of item 15 is looked at.
	act(302);
	act(321);
	EXPECT_EQ(spoken(), stageLines({{11, 1}, {11, 0}}));
	EXPECT_EQ(changes(), (Set{{15, 1}}));

	// Item 12 on Susan's laser: films 4 and 3, and she moves to her second post.
	act(316);
	films = loads.size();
	act(336, 12);
	EXPECT_EQ(loads.size(), films + 2);
	EXPECT_EQ(spoken(), stageLines({{30, 0}, {30, 1}, {30, 2}, {33, 1}}));
	EXPECT_EQ(changes(), (Set{{0, 1}, {2, 1}})) << "the second post, the laser altered";
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 11}));

	// Down the stairs to the exhibition room, first seen with a remark; now item 14 can be taken.
	act(339);
	act(303);
	EXPECT_EQ(room->heroPosition(), Common::Point(1169, 643)) << "on the lower floor";
	act(310);
	EXPECT_EQ(rooms.back(), 4090);
	act(308);
	EXPECT_EQ(spoken(), stageLines({{0, 0}, {6, 1}, {6, 2}}));
	EXPECT_EQ(changes(), (Set{{10, 1}, {35, 1}}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 11, 14}));

	// Back in the hall Willy refuses the empty item 14.
	act(301);
	EXPECT_EQ(rooms.back(), 4060);
	EXPECT_EQ(room->heroPosition(), Common::Point(1400, 600));
	act(342, 14);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{4072, 4064}));
	EXPECT_EQ(spoken(), stageLines({{32, 0}, {33, 0}}));
	EXPECT_EQ(changes(), (Set{{18, 1}})) << "item 14 refused";
	EXPECT_EQ(room->heroPosition(), Common::Point(921, 813));

	// Upstairs Susan's tool fills item 14 with ground coffee.
	act(306);
	EXPECT_EQ(room->heroPosition(), Common::Point(1290, 300)) << "on the upper floor";
	act(316);
	act(333, 14);
	EXPECT_EQ(spoken(), stageLines({{28, 0}, {28, 1}}));
	EXPECT_EQ(itemStates(), (std::vector<int>{1, 0, 1, 1, 1, 1, 4, 0, 0}));

	// The filled item 14 pleases Willy, who offers coffee.
	act(339);
	act(303);
	act(342, 14);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 3, rooms.end()), (std::vector<uint16>{4061, 4072, 4064}));
	EXPECT_EQ(spoken(), stageLines({{32, 0}, {33, 1}, {32, 1}, {33, 2}}));
	EXPECT_EQ(changes(), (Set{{17, 1}})) << "coffee offered";

	// Upstairs the machine gives item 19, the coffee, which goes into item 14.
	act(306);
	act(314);
	expected = stageLines({{7, 2}});
	expected.push_back(remark(114, 0));
	EXPECT_EQ(spoken(), expected);
	EXPECT_TRUE(room->story().flags[4]) << "the coffee taken";
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 11, 14, 19}));
	combine(14, 19);
	EXPECT_EQ(spoken(), (std::vector<std::string>{remark(121, 1), remark(121, 2)}));
	EXPECT_EQ(itemStates(), (std::vector<int>{1, 0, 1, 2, 1, 1, 4, 0, 1}));

	// Willy takes the coffee, steps away and walks back up to the place of item 15, which he leaves ready.
	act(303);
	act(345, 19);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{4071, 4064}));
	EXPECT_EQ(spoken(), stageLines({{32, 0}, {33, 3}, {33, 4}, {33, 7}, {36, 2}, {36, 3}, {36, 4}, {36, 5}}));
	EXPECT_EQ(changes(), (Set{{14, 1}})) << "item 15 ready, Willy back at his desk";
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 11, 14}));

	// Item 15 is taken.
	act(322);
	EXPECT_EQ(spoken(), stageLines({{12, 1}, {12, 2}}));
	EXPECT_EQ(changes(), (Set{{14, 2}}));
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 11, 14, 15}));

	// Item 15 on Susan: film 6 sends the hero out; sent back in, he gets item 7 examined with film 5.
	act(316);
	films = loads.size();
	act(331, 15);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 3, rooms.end()), (std::vector<uint16>{4050, 4061, 4050}));
	EXPECT_EQ(loads.size(), films + 1) << "film 6; film 5 shows a picture";
	EXPECT_EQ(spoken(), stageLines({{26, 0}, {26, 1}, {26, 2}, {40, 0}, {32, 0}, {32, 1}, {32, 3}}));
	EXPECT_EQ(changes(), (Set{{0, 3}, {1, 2}}));
	EXPECT_EQ(itemStates(), (std::vector<int>{1, 1, 1, 2, 1, 1, 4, 0, 1})) << "item 7 examined";
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 11, 14, 7}));

	// Through the door once more: film 10; the laboratory's scan of item 7 (film 8), Clive and film 9 end the chapter.
	act(339);
	films = loads.size();
	act(318);
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 2, rooms.end()), (std::vector<uint16>{4061, 4100}));
	EXPECT_EQ(std::vector<std::string>(loads.begin() + (long)films, loads.end()),
	          (std::vector<std::string>{"DATAVD10.001", "DATAVD06.001", "DATAVD09.001"}));
	EXPECT_EQ(spoken(), stageLines({{28, 1}, {28, 0}, {92, 0}, {92, 1}}));
	EXPECT_TRUE(room->escaped());
	lab = dynamic_cast<const Dashwick::Scene4100 *>(room.get());
	ASSERT_NE(lab, nullptr);
	EXPECT_TRUE(lab->scannerOn());
	EXPECT_FALSE(lab->cliveShown()) << "Clive gone again";
	EXPECT_EQ(changes(), Set());
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 16, 5, 8, 10, 13, 9, 17, 18, 11, 14, 7}));
}

} // namespace
} // namespace Velmora
