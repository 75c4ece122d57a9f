// Chapter 4 of the second game played through the town: the map's two
// opening films, the square's first-visit encounter, the talk with Sushi and
// the way back, then the meeting at the street's end and the closing
// animations that end the chapter. Every room's archive and one stage file;
// the story and the inventory go from room to room as the engine carries
// them, and each step checks the town bytes, the inventory and the room.

#include "dashwick_streets_fixture.h"

namespace Velmora {
namespace {

using namespace DashwickStreets;

// Town bytes the route checks.
const uint kIntroFilmsSeen = 0, kRoom6370Visited = 1, kSushiTalkDone = 3, kStreetRemarkDone = 31,
           kMeetingDone = 33;

class DashwickChapter4WalkthroughTest : public StreetTest {
protected:
	void SetUp() override {
		StreetTest::SetUp();
		std::map<uint, Bytes> map;
		for (uint patch = 3; patch <= 7; ++patch)
			map[patch] = pixelPatch((uint16)(200 + patch), 300, (uint16)(0xF800 + patch));
		writeRoom(6350, map, 6);
		writeRoom(6220, {{7, emptyAnimation(170)},
		                 {8, emptyAnimation(45)},
		                 {9, emptyAnimation(60)},
		                 {10, emptyAnimation(22)},
		                 {11, pixelPatch(80, 30, 0x1111)}},
		          9, 2);
		writeRoom(6370, {{4, emptyAnimation(88)}, {5, emptyAnimation(20)}});
		std::map<uint, Bytes> end;
		end[4] = end[7] = Bytes{0, 0};
		end[5] = pixelPatch(40, 30, 0x0505);
		end[6] = emptyAnimation(2);
		end[8] = emptyAnimation(90);
		end[9] = emptyAnimation(135);
		end[10] = emptyAnimation(128);
		writeRoom(6080, end, 7);
	}

	/** Enters `number` with the story so far; the map plays its films on stand-ins. */
	void enter(uint16 number) {
		const DashwickRoomStory story = room ? room->story() : DashwickRoomStory();
		if (number == 6350)
			room = startFilmed<Dashwick::Scene6350>(number, story);
		else
			room = start<DashwickRoomScene>(number, story);
		ASSERT_TRUE(room) << number;
		rooms.push_back(number);
	}

	/**
	 * Plays until the room holds still, asks for another room, offers a
	 * conversation's choices or ends the chapter; lines and films are
	 * skipped and collected. A room change is followed when `follow`.
	 */
	void settle(bool follow = true) {
		for (int i = 0, still = 0; i < 40000 && still < 10; ++i) {
			if (room->playingVideo())
				room->skipVideo();
			else if (room->speaking()) {
				said.push_back(room->subtitle().encode().c_str());
				room->skipSpeech();
			}
			room->update(now += 20, 0, false);
			if (inventory.pickingUp())
				inventory.endPickup();
			if (room->nextRoom || room->escaped() || !room->dialogueChoices().empty())
				break;
			const bool quiet = !room->busy() && !room->walking() && !room->animationAction() && !room->speaking();
			still = quiet ? still + 1 : 0;
		}
		if (follow && room->nextRoom) {
			enter(room->nextRoom);
			settle(follow);
		}
	}

	/** Picks the choice whose line is the hero's text 80, `variant`. */
	void choose(uint8 variant) {
		const Common::Array<Common::U32String> &choices = room->dialogueChoices();
		for (uint i = 0; i < choices.size(); ++i) {
			if (choices[i].encode() == line(80, variant).c_str()) {
				room->chooseDialogue(i);
				settle();
				return;
			}
		}
		FAIL() << "no choice 80/" << (int)variant;
	}

	uint8 townByte(uint index) const { return room->story().town[index]; }

	std::vector<uint8> carried() const { return std::vector<uint8>(inventory.items().begin(), inventory.items().end()); }

	std::unique_ptr<DashwickRoomScene> room;
	std::vector<uint16> rooms;
	std::vector<std::string> said;
};

TEST_F(DashwickChapter4WalkthroughTest, TheChapterOpensOnTheMapAndMeetsSushi) {
	enter(6350);
	settle();
	EXPECT_EQ(loads, (std::vector<std::string>{"DATAVF01.001", "DATAVF02.001"}));
	EXPECT_EQ(rooms, (std::vector<uint16>{6350, 6220, 6370}));
	EXPECT_EQ(townByte(kIntroFilmsSeen), 1);
	EXPECT_EQ(townByte(kRoom6370Visited), 1);
	EXPECT_EQ(townByte(kSushiTalkDone), 0);
	ASSERT_FALSE(room->dialogueChoices().empty());
	EXPECT_EQ(carried(), (std::vector<uint8>{1, 2, 3, 4, 5}));

	// Sushi's leave entry takes the hero back to the square, and from there to the map.
	room->chooseDialogue((uint)room->dialogueChoices().size() - 1);
	settle();
	EXPECT_EQ(townByte(kSushiTalkDone), 1);
	EXPECT_EQ(rooms.back(), 6222);
	room->execute(302, true);
	settle();
	EXPECT_EQ(rooms.back(), 6350);
	EXPECT_EQ(loads.size(), 2u); // no film on the later visit

	// The street's end: the first visit's remark on the way in.
	room->execute(room->record()->hotspot(1)->useAction, true);
	settle();
	EXPECT_EQ(rooms.back(), 6080);
	EXPECT_EQ(townByte(kStreetRemarkDone), 1);
	EXPECT_FALSE(room->escaped());

	// The meeting (entered as 6082 from Vivev's talk) and items 17 to 19
	// (the dial's room and the cabinet) are given here.
	DashwickRoomStory story = room->story();
	story.town[kMeetingDone] = 1;
	room.reset();
	room = start<DashwickRoomScene>(6081, story);
	ASSERT_TRUE(room);
	for (uint8 item : {17, 18, 19})
		inventory.add(item, false);
	said.clear();
	room->execute(310, true);
	settle(false);
	EXPECT_EQ(said, (std::vector<std::string>{line(9, 3), line(9, 4)}));
	EXPECT_TRUE(room->escaped());
}

} // namespace
} // namespace Velmora
