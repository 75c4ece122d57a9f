// Chapter 5 from the mine hub through the hotel and back to the travel map,
// headless, on the synthetic test room saved under the archives of the rooms
// it visits and on the drink mixing's own files: each step enters the room
// that owns the current state, runs the room's actions (the switch panel's
// levers set as the panel leaves them, the werewolf's menu answered, the
// mixer's regions clicked) and checks the flags, inventory and state it
// leaves. What other chapters give is seeded: flag 121 and items 28, 89, 13.

#include "chapter5_fixture.h"
#include "scene5130_fixture.h"

#include "chapter5/scene5010.h"
#include "chapter5/scene5060.h"
#include "chapter5/scene5100.h"
#include "chapter5/scene5110.h"
#include "chapter5/scene5120.h"
#include "chapter5/scene5130.h"
#include "scene_table.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter5Fixtures;
namespace C5 = Velmora::Chapter5;

const uint16 kFlagMixingAllowed = 121;
const uint16 kFlagGreeted = 363;
const uint16 kFlagUnderwear = 364;
const uint16 kFlagTransformed = 366;
const uint16 kFlagProjector = 369;
const uint16 kFlagArrival = 370;
const uint16 kFlagTongs = 371;
const uint16 kFlagDrink = 372;

class ChapterFiveWalkthrough : public Chapter5RoomTest {
protected:
	void SetUp() override {
		ChapterRoomTest::SetUp();
		for (uint16 r : {5010, 5060, 5100, 5110, 5120}) {
			RoomFixtures::RoomFiles files = roomFiles(r);
			if (r == 5110) { // the transformed salon's own mask picture
				files.chunks[26] = files.chunks[2];
				files.chunks[27] = files.chunks[3];
			}
			installChapterRoom(folder, r, files);
		}
		folder.write("RESOURCE.003", conversationStageText({501, 506, 510, 511, 512}, {4, 99}));
		folder.write("RESOURCE.E13", Scene5130Fixtures::archive(Scene5130Fixtures::archiveChunks()));
		makeEngine(VelmoraTest::fullGame());
		state().gameplayState = C5::kStateHub;
		flag(kFlagMixingAllowed) = 1;
		for (uint8 item : {28, 89, 13})
			state().addInventoryItem(0, item);
	}
	template <class Room>
	Room &enter(uint16 roomNumber) {
		EXPECT_EQ(roomNumber, gameplaySceneNumberForState(state().gameplayState));
		room.reset();
		auto next = std::make_unique<Room>(engine.get());
		Room &r = *next;
		room = std::move(next);
		loadForActions(r);
		r.runCustomEntrySequence();
		return r;
	}
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	void expectState(uint16 expected) { EXPECT_EQ(expected, state().gameplayState); }
	/** Sets the levers, as the switch panel leaves them, to the combination that rides to `station`. */
	void setLeversFor(uint16 station) {
		for (uint8 c = 0; c < C5::kStationCount; c++) {
			if (C5::mineDestination(state(), c) == station) {
				flag(C5::kFlagLeverA) = c / 3;
				flag(C5::kFlagLeverB) = c % 3;
				return;
			}
		}
		ADD_FAILURE() << "no lever combination rides to " << station;
	}

	std::unique_ptr<PlayableScene> room;
};

TEST_F(ChapterFiveWalkthrough, FromTheHubThroughTheHotelToTheTravelMap) {
	// Room 5010: the first visit, the transport readied, the first ride to 5060.
	enter<Scene5010>(5010);
	EXPECT_EQ(1, flag(C5::kFlagHubVisited));
	act(306);
	EXPECT_EQ(1, flag(C5::kFlagTransportReady));
	act(302);
	EXPECT_EQ(1, flag(C5::kFlagDestinationsFilled));
	EXPECT_EQ(C5::kRemarkFirstRide, flag(C5::kFlagReturnRemark));
	expectState(5060);

	// Room 5060: the rock, the gas into the empty container, the ride back.
	enter<Scene5060>(5060);
	act(303);
	EXPECT_TRUE(holds(78));
	act(305);
	EXPECT_TRUE(holds(77));
	EXPECT_FALSE(holds(28));
	act(301);
	expectState(C5::kStateHubReturn);

	// Room 5010 again: the first ride's remark, then on to the elevator.
	enter<Scene5010>(5010);
	EXPECT_EQ(C5::kRemarkDone, flag(C5::kFlagReturnRemark));
	setLeversFor(5100);
	act(302);
	expectState(5100);

	// Room 5100: up to the hotel floor.
	enter<Scene5100>(5100);
	act(303);
	expectState(5120);

	// Room 5120: the first arrival's remark, the tongs, the projector refused.
	enter<Scene5120>(5120);
	EXPECT_EQ(1, flag(kFlagArrival));
	act(324);
	EXPECT_TRUE(holds(86));
	EXPECT_EQ(1, flag(kFlagTongs));
	act(332);
	EXPECT_TRUE(holds(89));
	act(303);
	expectState(5111);

	// Room 5110: the greeting, the underwear, the werewolf's fourth answer.
	{
		room.reset();
		auto salon = std::make_unique<AnsweringRoom<Scene5110>>(engine.get());
		salon->answers = {4};
		loadForActions(*salon);
		salon->runCustomEntrySequence();
		room = std::move(salon);
	}
	EXPECT_EQ(1, flag(kFlagGreeted));
	act(305);
	EXPECT_TRUE(holds(83));
	EXPECT_EQ(1, flag(kFlagUnderwear));
	act(309);
	EXPECT_EQ(1, flag(kFlagProjector));
	act(302);
	expectState(5120);

	// Room 5120: the film transforms the hotel.
	enter<Scene5120>(5120);
	act(332);
	EXPECT_FALSE(holds(89));
	EXPECT_EQ(2, flag(kFlagTransformed));
	act(303);

	// Room 5110, transformed: the bottle noticed and taken, the mirror.
	enter<Scene5110>(5110);
	act(308);
	act(307);
	EXPECT_TRUE(holds(84));
	act(317);
	EXPECT_TRUE(holds(85));
	act(302);

	// Room 5120: to the bar.
	enter<Scene5120>(5120);
	act(310);
	expectState(5130);

	// The drink mixing: drinks 11, 12 and 14 make the right cocktail.
	{
		room.reset();
		Scene5130Fixtures::ScriptedBar bar(engine.get());
		bar.actions = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 2};
		ASSERT_TRUE(bar.play());
	}
	EXPECT_EQ(2, flag(kFlagDrink));
	EXPECT_EQ(24, flag(373));
	expectState(5121);

	// Room 5120 after the bar: the cocktail poured into the pillbox, down to the mine.
	enter<Scene5120>(5120);
	act(331);
	EXPECT_TRUE(holds(11));
	EXPECT_FALSE(holds(13));
	EXPECT_EQ(3, flag(kFlagDrink));
	act(310);
	expectState(5121);
	act(304);
	expectState(5101);
	enter<Scene5100>(5100);
	act(301);
	expectState(C5::kStateHubReturn);

	// Room 5010: the travel map.
	enter<Scene5010>(5010);
	act(312);
	expectState(0xFFFF);
}

} // namespace
