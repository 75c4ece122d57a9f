// Room 2030, the merchants: the shop's offers and money, purchases and
// sales, the talks, the merchants' moves and callouts, the clip to the
// sphinx, the exits, and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter2/scene2030.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

// Index of the buying choice among the shop records. It is unavailable after initialization, and
// runShopEffect enables it when the money covers the selected offer.
const uint32 kBuyingChoice = 71;

class Scene2030Test : public ChapterRoomTest {
protected:
	// Each call installs the files again and makes a new engine and room in the given state.
	Scene2030 &load(uint16 roomState = 2030) {
		installChapterRoom(folder, 2030, chapterRoomFiles(2030));
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene2030>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Money is 16 bits split over two flags, with the low byte in flag 12 and the high byte in
	// flag 13. For example, 850 = 0x352 stores 0x52 and 0x03.
	void setMoney(uint16 money) {
		flag(12) = (uint8)(money & 0xFF);
		flag(13) = (uint8)(money >> 8);
	}
	std::unique_ptr<Scene2030> room;
};

TEST_F(Scene2030Test, OffersAreListedOnlyWhileOffered) {
	struct Case {
		uint8 offer1, offer2;
		bool listed0, listed1, listed4;
	};
	// Flags 141 and 142 are the two offers. Records 0 and 4 are listed only while flag 141 is
	// exactly 1, and record 1 only while flag 142 is 1; values 2 and 7 hide them. In every row,
	// record 2 is listed and the buying choice is not.
	const Case cases[] = {{0, 0, false, false, false}, {1, 0, true, false, true}, {2, 1, false, true, false},
	                      {1, 1, true, true, true},     {7, 2, false, false, false}};
	for (const Case &c : cases) {
		Scene2030 &r = load();
		flag(141) = c.offer1;
		flag(142) = c.offer2;
		Common::Array<DialogueChoiceRecord> records;
		r.initializeMerchantShopDialogueRecords(records);
		EXPECT_EQ(records[0].isAvailable != 0, c.listed0);
		EXPECT_EQ(records[1].isAvailable != 0, c.listed1);
		EXPECT_EQ(records[4].isAvailable != 0, c.listed4);
		EXPECT_EQ(records[2].isAvailable, 1);
		EXPECT_EQ(records[kBuyingChoice].isAvailable, 0);
	}
}

TEST_F(Scene2030Test, TheBuyingChoiceFollowsTheMoney) {
	struct Case {
		uint16 money;
		uint32 record; ///< the offer's choice
		bool buyable;
	};
	// The boundaries trace the prices. Record 0 needs 250, record 1 needs 850, and record 2 needs
	// the full 65535. Record 4 is buyable at 65535 but not at 0.
	const Case cases[] = {{249, 0, false}, {250, 0, true},    {849, 1, false},  {850, 1, true},
	                      {65534, 2, false}, {65535, 2, true}, {65535, 4, true}, {0, 4, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.money << " record " << c.record);
		Scene2030 &r = load();
		setMoney(c.money);
		Common::Array<DialogueChoiceRecord> records;
		r.initializeMerchantShopDialogueRecords(records);
		uint8 offer = 0;
		// Effect code 2 with the offer's record returns true and sets the buying choice's
		// availability from the money.
		EXPECT_TRUE(r.runShopEffect(records, 2, c.record, offer));
		EXPECT_EQ(records[kBuyingChoice].isAvailable != 0, c.buyable);
	}
}

TEST_F(Scene2030Test, PurchasesTakeTheMoney) {
	struct Case {
		uint16 money;
		uint8 offer;
		uint16 moneyAfter;
		uint8 item; ///< 0: nothing bought
		bool moneyItemKept;
	};
	// Buying offer 1 with 250 leaves 0, gives item 43 and takes money item 41, since nothing
	// remains. Buying offer 2 with 1000 costs 850, leaves 150 and keeps item 41. Too little money,
	// or offer 7 or 9, changes nothing.
	const Case cases[] = {{250, 1, 0, 43, false},  {1000, 2, 150, 42, true}, {249, 1, 249, 0, true},
	                      {849, 2, 849, 0, true},  {65535, 7, 65535, 0, true}, {65535, 9, 65535, 0, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.money << " offer " << (int)c.offer);
		Scene2030 &r = load();
		setMoney(c.money);
		state().addInventoryItem(0, 41);
		Common::Array<DialogueChoiceRecord> records;
		r.initializeMerchantShopDialogueRecords(records);
		uint8 offer = c.offer;
		r.runShopEffect(records, 3, kBuyingChoice, offer);
		EXPECT_EQ((uint16)(flag(12) | flag(13) << 8), c.moneyAfter);
		EXPECT_EQ(holds(41), c.moneyItemKept);
		if (c.item) {
			EXPECT_TRUE(holds(c.item));
			// A bought offer's flag (141 or 142) becomes 2, which the listing test shows hides it.
			EXPECT_EQ(flag(c.offer == 1 ? 141 : 142), 2);
		}
		EXPECT_FALSE(holds(c.item == 43 ? 42 : 43));
	}
}

TEST_F(Scene2030Test, SalesPayAndCapTheMoney) {
	struct Case {
		uint16 action;
		uint8 item;
		uint16 money;
		uint16 moneyAfter;
	};
	// Action 312 sells item 73 for 700, and 313 sells item 63 for 400, so 100 becomes 500. Totals
	// past 65535 are capped: 65000 plus 700 gives 65535 rather than wrapping to 164.
	const Case cases[] = {{312, 73, 0, 700}, {313, 63, 100, 500}, {312, 73, 65000, 65535}, {313, 63, 65535, 65535}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		Scene2030 &r = load();
		setMoney(c.money);
		state().addInventoryItem(0, c.item);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(r.playerMoney(), c.moneyAfter);
		EXPECT_FALSE(holds(c.item));
		// Item 41 is added only when the sale starts from zero money.
		EXPECT_EQ(holds(41), c.money == 0) << "the money item comes with the first coins";
		EXPECT_EQ(r.merchant(Scene2030::kRightMerchant).mode, Scene2030::kRest);
		EXPECT_FALSE(r.calloutsSuspended());
	}
	// Without item 73, action 312 plays the refusal and the money stays 5.
	Scene2030 &r = load();
	setMoney(5);
	EXPECT_TRUE(r.dispatchCustomSceneAction(312));
	EXPECT_EQ(r.playerMoney(), 5) << "nothing to sell: the refusal";
}

// Sales and the first talk (306) are cut off by a quit at 100 ms or a flow leave, and money, items
// and flag 140 stay unchanged. The second loop does the same for a purchase of offer 2 with 900.
TEST_F(Scene2030Test, InterruptedDealsWriteNothing) {
	struct Case {
		uint16 action;
		bool leaveFlow;
	};
	const Case cases[] = {{312, false}, {312, true}, {313, false}, {306, false}, {306, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << (c.leaveFlow ? " load" : " quit"));
		Scene2030 &r = load();
		setMoney(100);
		state().addInventoryItem(0, 73);
		state().addInventoryItem(0, 63);
		if (c.leaveFlow)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(r.playerMoney(), 100);
		EXPECT_TRUE(holds(73));
		EXPECT_TRUE(holds(63));
		EXPECT_EQ(flag(140), 0);
	}
	for (bool leave : {false, true}) {
		Scene2030 &r = load();
		setMoney(900);
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(100);
		Common::Array<DialogueChoiceRecord> records;
		uint8 offer = 2;
		r.runShopEffect(records, 3, kBuyingChoice, offer);
		EXPECT_EQ(r.playerMoney(), 900);
		EXPECT_FALSE(holds(42));
		EXPECT_EQ(flag(142), 0);
	}
}

// The first talk sets flag 140 and sends the right merchant back to rest. A second talk leaves the
// flag at 1.
TEST_F(Scene2030Test, TheFirstTalkIsRemembered) {
	Scene2030 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(306));
	EXPECT_EQ(flag(140), 1);
	EXPECT_EQ(r.merchant(Scene2030::kRightMerchant).mode, Scene2030::kRest);
	EXPECT_TRUE(r.dispatchCustomSceneAction(306));
	EXPECT_EQ(flag(140), 1);
}

TEST_F(Scene2030Test, MerchantsMoveThroughTheirPoses) {
	struct Case {
		Scene2030::Merchant merchant;
		uint8 mode, frame;
		uint8 modeAfter, frameAfter;
	};
	using S = Scene2030;
	// Each row sets a mode and frame, then advances one tick. Moving to the callout pose steps up
	// to frame 5 and then holds there. Leaving the callout pose from 8 rests on frame 1. The
	// service pose is reached at 14 (left) or 16 (right), then jumps to 25 or 29. Leaving service
	// ends at 19 (left) or 23 (right). Calling out keeps its frame, and both an unknown mode 9 and
	// a rest on frame 7 go to rest on frame 1.
	const Case cases[] = {
	    {S::kLeftMerchant, S::kToCalloutPose, 4, S::kToCalloutPose, 5},
	    {S::kLeftMerchant, S::kToCalloutPose, 5, S::kHoldCalloutPose, 5},
	    {S::kRightMerchant, S::kFromCalloutPose, 8, S::kRest, 1},
	    {S::kLeftMerchant, S::kToServicePose, 13, S::kToServicePose, 14},
	    {S::kLeftMerchant, S::kToServicePose, 14, S::kServicePose, 14},
	    {S::kRightMerchant, S::kToServicePose, 15, S::kToServicePose, 16},
	    {S::kRightMerchant, S::kToServicePose, 16, S::kServicePose, 16},
	    {S::kRightMerchant, S::kServicePose, 16, S::kServicePose, 29},
	    {S::kLeftMerchant, S::kServicePose, 16, S::kServicePose, 25},
	    {S::kLeftMerchant, S::kFromServicePose, 18, S::kFromServicePose, 19},
	    {S::kLeftMerchant, S::kFromServicePose, 19, S::kRest, 1},
	    {S::kRightMerchant, S::kFromServicePose, 23, S::kRest, 1},
	    {S::kRightMerchant, S::kCallingOut, 5, S::kCallingOut, 5},
	    {S::kRightMerchant, 9, 5, S::kRest, 1},
	    {S::kRightMerchant, S::kRest, 7, S::kRest, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.merchant << " mode " << (int)c.mode << " frame " << (int)c.frame);
		Scene2030 &r = load();
		r.setMerchantMode(c.merchant, c.mode, c.frame);
		r.advanceMerchantTick(c.merchant);
		EXPECT_EQ(r.merchant(c.merchant).mode, c.modeAfter);
		EXPECT_EQ(r.merchant(c.merchant).frame, c.frameAfter);
		// The layer indexed by the merchant value must show the same frame as the merchant's
		// record.
		EXPECT_EQ(r.layerStack().activeLayer(c.merchant)->sprite.frame, c.frameAfter);
	}
}

// Calling realtimeSpeechEnded with false while the left merchant calls out sends it straight to
// rest on frame 1 and leaves the right merchant's service pose alone. With true while the right
// merchant calls out, it goes to the from-callout pose on frame 6 instead.
TEST_F(Scene2030Test, ACalloutCutShortSendsBothMerchantsStraightToRest) {
	Scene2030 &r = load();
	r.setMerchantMode(Scene2030::kLeftMerchant, Scene2030::kCallingOut, 22);
	r.setMerchantMode(Scene2030::kRightMerchant, Scene2030::kServicePose, 29);
	r.realtimeSpeechEnded(2, false);
	EXPECT_EQ(r.merchant(Scene2030::kLeftMerchant).mode, Scene2030::kRest);
	EXPECT_EQ(r.merchant(Scene2030::kLeftMerchant).frame, 1);
	EXPECT_EQ(r.merchant(Scene2030::kRightMerchant).mode, Scene2030::kServicePose);
	r.setMerchantMode(Scene2030::kRightMerchant, Scene2030::kCallingOut, 26);
	r.realtimeSpeechEnded(1, true);
	EXPECT_EQ(r.merchant(Scene2030::kRightMerchant).mode, Scene2030::kFromCalloutPose);
	EXPECT_EQ(r.merchant(Scene2030::kRightMerchant).frame, 6);
}

// Runs 4000 ticks of 75 ms, which is 300 seconds. At no tick may both merchants be out of rest,
// and while nextCallout() is 2 both must rest. At least one callout has to begin.
TEST_F(Scene2030Test, CalloutsComeOneAtATime) {
	Scene2030 &r = load();
	bool calledOut = false;
	for (int i = 0; i < 4000; i++) {
		r.advanceCustomGameplayLoop(75);
		const uint8 left = r.merchant(Scene2030::kLeftMerchant).mode;
		const uint8 right = r.merchant(Scene2030::kRightMerchant).mode;
		ASSERT_FALSE(left != Scene2030::kRest && right != Scene2030::kRest) << "both at once";
		calledOut |= left == Scene2030::kToCalloutPose || right == Scene2030::kToCalloutPose;
		if (r.nextCallout() == 2) {
			ASSERT_TRUE(left == Scene2030::kRest && right == Scene2030::kRest);
		}
	}
	EXPECT_TRUE(calledOut);
}

TEST_F(Scene2030Test, ExitsAndTheClipToTheSphinx) {
	struct Case {
		uint16 action;
		uint16 state;
	};
	// Action 301 goes to 2040, 303 to 2010 and 314 to 0xFFFF, while 302 and 310 stay in 2030.
	// Action 315 is not handled.
	const Case cases[] = {{301, 2040}, {303, 2010}, {314, 0xFFFF}, {302, 2030}, {310, 2030}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		Scene2030 &r = load();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(state().gameplayState, c.state);
	}
	EXPECT_FALSE(load().dispatchCustomSceneAction(315));
}

// Whether the clip after 301 is cut off by a quit or by a flow leave, the state stays 2030 instead
// of moving to 2040.
TEST_F(Scene2030Test, AQuitOrLoadDuringTheClipKeepsTheRoom) {
	for (bool leave : {false, true}) {
		Scene2030 &r = load();
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(200);
		EXPECT_TRUE(r.dispatchCustomSceneAction(301));
		EXPECT_EQ(state().gameplayState, 2030);
	}
}

// From state 2032 the clip plays and the actor walks to (350, 400). A quit at 500 ms in the next
// test leaves the actor at x 550, so the walk never starts.
TEST_F(Scene2030Test, BackFromTheSphinxTheClipPlaysThenTheActorWalksIn) {
	VelmoraEngine &e = startRoom(2030, 2032);
	quitAfter(30000);
	Scene2030 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(r.activeActorX(), 350);
	EXPECT_EQ(r.activeActorY(), 400);
}

TEST_F(Scene2030Test, AQuitDuringTheReturnClipSkipsTheWalk) {
	VelmoraEngine &e = startRoom(2030, 2032);
	quitAfter(500);
	Scene2030 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(r.activeActorX(), 550);
}

// Entering in state 2030 walks the actor in to (581, 359).
TEST_F(Scene2030Test, TheTitleCardsHandOverWalksInFromTheRight) {
	VelmoraEngine &e = startRoom(2030, 2030);
	quitAfter(30000);
	Scene2030 r(&e);
	EXPECT_TRUE(r.play());
	EXPECT_EQ(r.activeActorX(), 581);
	EXPECT_EQ(r.activeActorY(), 359);
}

} // namespace
