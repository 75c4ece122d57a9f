// Chapter 3 of the second game played from the station's first arrival to the
// rescue film's end: every desert room's archive and one stage file, the
// story and the inventory carried from room to room as the engine carries
// them. Each step runs the actions the player's clicks lead to and checks
// the desert bytes, the inventory, the plan's flags and the room it ends in.
// The results of the interface's combinations are given, not played.

#include "dashwick_desert_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickDesert;

const uint16 kDesertRooms[] = {5010, 5020, 5050, 5060, 5070, 5080, 5100, 5110, 5130, 5140, 5160, 5170};

class DashwickDesertWalkthroughTest : public DashwickDesertRoomTest {
protected:
	void SetUp() override {
		DashwickDesertRoomTest::SetUp();
		for (uint16 number : kDesertRooms)
			writeArchive(number, desertRoomChunks(number));
		Cues cues = cuesOf({0, 1}, 34);
		const Cues rest = cuesUpTo(28, 13);
		cues.insert(cues.end(), rest.begin() + 2 * 14, rest.end());
		const Cues talk = cuesOf({80, 81, 90, 91, 92, 93, 94, 95}, 14);
		cues.insert(cues.end(), talk.begin(), talk.end());
		writeStages(std::vector<uint16>(std::begin(kDesertRooms), std::end(kDesertRooms)), cues);
		folder.write("DATAVE02.001", DashwickFilms::aviFilm(1525, 8, 8));
		folder.write("DATAVE04.001", DashwickFilms::aviFilm(140, 8, 8));
		folder.write("DATAVE05.001", DashwickFilms::aviFilm(221, 8, 8));
		folder.write("DATAVE06.001", DashwickFilms::aviFilm(187, 8, 8));
	}

	/** Enters `number` with the story so far. */
	void enter(uint16 number) {
		const DashwickRoomStory story = room ? room->story() : DashwickRoomStory();
		room = start<DashwickRoomScene>(number, story);
		ASSERT_TRUE(room) << number;
		rooms.push_back(number);
		settle();
	}

	/**
	 * Plays until the room holds still (nothing said, no animation, no walk,
	 * no film) or asks for another room, skipping lines and films; then
	 * follows every room change the same way.
	 */
	void settle() {
		for (int i = 0, still = 0; i < 40000 && still < 10; ++i) {
			if (room->playingVideo())
				room->skipVideo();
			else if (room->speaking())
				room->skipSpeech();
			step(*room);
			if (room->nextRoom || room->escaped() || !room->dialogueChoices().empty())
				break;
			const bool quiet = !room->busy() && !room->walking() && !room->animationAction() && !room->speaking();
			still = quiet ? still + 1 : 0;
		}
		if (room->nextRoom)
			enter(room->nextRoom);
	}

	/** Runs `action` as the click would on arrival, then plays on. */
	void act(uint16 action) {
		room->execute(action, true);
		settle();
	}

	/** Picks the conversation choice whose line is the hero's text 80, `variant`. */
	void choose(uint8 variant) {
		const Common::Array<Common::U32String> &choices = room->dialogueChoices();
		for (uint i = 0; i < choices.size(); ++i) {
			if (choices[i].encode() == stageLine(80, variant).c_str()) {
				room->chooseDialogue(i);
				settle();
				return;
			}
		}
		ADD_FAILURE() << "no choice 80/" << (int)variant;
	}

	uint8 desert(uint index) const { return room->story().desert[index]; }
	uint8 spot(uint index) const { return room->story().desertSpots[index]; }

	std::unique_ptr<DashwickRoomScene> room;
	std::vector<uint16> rooms;
};

TEST_F(DashwickDesertWalkthroughTest, FromTheStationToTheRescue) {
	uint8 *flags = inventory.desertStates;
	// What the interface's combinations make along the way.
	flags[1] = 3; // the ants can be let loose
	flags[4] = 2; // item 14 is ready for the mechanism of spot 2
	flags[5] = 2; // item 15 may be handed over

	// The station sends the hero on to the group's introduction, and the camp opens with the plan.
	enter(5021);
	EXPECT_EQ(rooms, (std::vector<uint16>{5021, 5140, 5060}));
	EXPECT_EQ(desert(0), 1);
	EXPECT_EQ(spot(3), 1);
	EXPECT_TRUE(inventory.contains(23));

	// The camp: item 15; the way to the mechanism room.
	act(310);
	EXPECT_TRUE(inventory.contains(15));
	EXPECT_EQ(desert(9), 1);
	act(308);
	EXPECT_EQ(room->room(), 5170);
	EXPECT_EQ(spot(9), 1);

	// The mechanism room: items 20, 22 and 26; back to Carla's camp.
	act(312);
	act(314);
	act(310);
	for (uint8 item : {20, 22, 26})
		EXPECT_TRUE(inventory.contains(item)) << (int)item;
	EXPECT_EQ(desert(40), 1);
	EXPECT_EQ(desert(41), 2);
	act(304);
	EXPECT_EQ(room->room(), 5160);
	EXPECT_EQ(spot(8), 1);

	// Carla tells the way in, and item 22 gets item 9.
	act(306);
	choose(1);
	choose(7);
	EXPECT_EQ(desert(47), 1);
	choose(9);
	choose(5);
	EXPECT_EQ(room->conversation(), 0);
	act(320);
	EXPECT_TRUE(inventory.contains(9));
	EXPECT_EQ(desert(46), 1);
	EXPECT_EQ(flags[7], 1);

	// Through the open door back to the camp, and on to the map.
	act(302);
	EXPECT_EQ(room->room(), 5170);
	act(302);
	EXPECT_EQ(rooms.back(), 5061);
	act(302);
	EXPECT_EQ(room->room(), 5010);

	// Spot 2: items 6 and 14, and the mechanism looked at.
	act(304);
	EXPECT_EQ(room->room(), 5050);
	act(304);
	act(306);
	act(307);
	EXPECT_TRUE(inventory.contains(6));
	EXPECT_TRUE(inventory.contains(14));
	EXPECT_EQ(desert(7), 1);
	act(301);

	// Spot 4: item 20 on the figure wakes it.
	act(301);
	EXPECT_EQ(room->room(), 5070);
	act(317);
	EXPECT_EQ(flags[6], 1);
	act(301);

	// The hangar: inside for item 19, then item 9 offered to the stud, which refuses it.
	act(303);
	EXPECT_EQ(room->room(), 5100);
	EXPECT_EQ(spot(6), 1);
	act(304);
	EXPECT_EQ(desert(30), 1);
	act(306);
	EXPECT_TRUE(inventory.contains(19));
	EXPECT_EQ(desert(32), 2);
	EXPECT_EQ(flags[0], 1);
	act(325);
	EXPECT_EQ(desert(30), 0);
	act(328);
	EXPECT_EQ(desert(36), 1);
	EXPECT_TRUE(inventory.contains(9));
	act(302);

	// The camp again: item 20 for the figure, item 12 from it, then item 15 and the long talk to the hangar.
	act(306);
	EXPECT_EQ(room->room(), 5060);
	act(320);
	EXPECT_EQ(desert(8), 1);
	EXPECT_EQ(flags[6], 2);
	act(312);
	EXPECT_TRUE(inventory.contains(12));
	EXPECT_EQ(desert(10), 2);
	act(319);
	EXPECT_EQ(rooms.back(), 5101);
	EXPECT_EQ(desert(11), 1);
	EXPECT_FALSE(inventory.contains(15));

	// The entry scene leaves the stud wandering; item 9 opens the door for the plan.
	EXPECT_EQ(desert(29), 1);
	EXPECT_EQ(desert(35), 1);
	act(328);
	EXPECT_FALSE(inventory.contains(9));
	EXPECT_EQ(desert(29), 2);
	EXPECT_EQ(desert(27), 2);
	EXPECT_EQ(flags[11], 1);
	EXPECT_EQ(rooms.back(), 5101); // one flag of three
	act(302);

	// The ants give item 5.
	act(305);
	EXPECT_EQ(room->room(), 5080);
	EXPECT_EQ(spot(5), 1);
	act(326);
	EXPECT_EQ(desert(17), 1);
	EXPECT_EQ(flags[1], 4);
	act(309);
	EXPECT_TRUE(inventory.contains(5));
	EXPECT_EQ(desert(18), 2);
	act(301);

	// Spot 4: item 5 installed through its film, the second flag.
	act(301);
	act(311);
	EXPECT_EQ(flags[10], 1);
	EXPECT_EQ(desert(15), 1);
	EXPECT_FALSE(inventory.contains(5));
	act(301);

	// Spot 2: item 12 frees the mechanism through its film, item 14 completes it, and the plan is complete.
	act(304);
	act(315);
	EXPECT_EQ(desert(6), 1);
	act(318);
	EXPECT_EQ(flags[9], 1);
	EXPECT_FALSE(inventory.contains(14));
	// The gathering, the rescue plan, and the rescue film that ends the chapter.
	EXPECT_EQ(std::vector<uint16>(rooms.end() - 3, rooms.end()), (std::vector<uint16>{5062, 5130, 5022}));
	EXPECT_TRUE(room->escaped());
	EXPECT_EQ(room->filmCommands().size(), 49u);
}

TEST_F(DashwickDesertWalkthroughTest, TheDemoEndsWithTheFarewell) {
	// The farewell's stage beside the station's and the introduction's.
	writeStages({5020, 5140, 5060}, cuesOf({0, 1}, 34));
	const DashwickRoom *record = findDashwickRoom(5021);
	ASSERT_TRUE(record);
	std::vector<uint16> seen;
	std::unique_ptr<DashwickRoomScene> scene(static_cast<DashwickRoomScene *>(
	    createDashwickRoomScene(*record, audio, inventory, strings, kDashwickShackDemo)));
	uint16 number = 5021;
	for (int hop = 0; hop < 3 && number; ++hop) {
		if (hop) {
			record = findDashwickRoom(number);
			ASSERT_TRUE(record);
			const DashwickRoomStory story = scene->story();
			scene.reset(static_cast<DashwickRoomScene *>(
			    createDashwickRoomScene(*record, audio, inventory, strings, kDashwickShackDemo)));
			scene->story() = story;
		}
		scene->setOptions(true, false);
		ASSERT_TRUE(scene->load(number));
		scene->start(now);
		seen.push_back(number);
		for (int i = 0; i < 40000 && !scene->nextRoom && !scene->escaped(); ++i) {
			if (scene->playingVideo())
				scene->skipVideo();
			else if (scene->speaking())
				scene->skipSpeech();
			scene->update(now += 20, 0, false);
		}
		number = scene->nextRoom;
	}
	EXPECT_EQ(seen, (std::vector<uint16>{5021, 5140}));
	EXPECT_TRUE(scene->escaped());
}

} // namespace
} // namespace Velmora
