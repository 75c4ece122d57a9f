// The responses every room shares: remarks, item combinations, the changing
// item, media uses and the inventory-panel entry points, seen through a room
// stand-in that records what it is asked to say, play and show.

#include "support/case_names.h"

#include "engine_fixture.h"

#include "rooms/hotspot_table.h"
#include "rooms/shared_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace Velmora;
using Line = std::pair<uint16, uint8>;
using Lines = std::vector<Line>;

// Stands in for a room: it draws nothing, and it records each speech line as a (text id, variant)
// pair, each random limit asked for, each sound, each media id, and each travel view and tape
// play. Its flags let a case make media fail, quit during a showing or during a chosen line, or
// report that the gameplay loop should exit.
class RecordingRoom : public GameplayLoopDelegate {
public:
	const SceneHotspotTable &hotspots() const override { return table; }
	const Graphics::Surface &savedFramebuffer() const override { return surface; }
	uint16 viewportXOffset() const override { return 0; }
	void advanceGameplayLoop(uint32) override {}
	void drawGameplayFrame() override {}
	void presentGameplayFrame(const SceneHoverCaption &, const GameplayPanelState &) override {}

	// The line is recorded before the quit check, so the line during which the player quits is
	// still counted. Once quitDuringLine is nonzero, engine must be set.
	void beginSharedInventorySpeechLine(uint16 textId, uint8 variant) override {
		lines.push_back(Line(textId, variant));
		if (quitDuringLine == (int)lines.size())
			engine->quitGame();
	}
	// Returns the preset value as it is, whatever limit is asked for. This lets a case pick the
	// branch that the dispatcher takes from the random draw.
	uint8 randomSharedInventorySpeechFrame(uint8 limit) override {
		limits.push_back(limit);
		return random;
	}
	void playSharedInventorySound(uint8 sample) override { sounds.push_back(sample); }
	void showTravelScreenViewer() override { ++travelViews; }
	// A showing can be reported as shown and still have the player quit during it; the media test
	// uses that pair to tell an ended showing from an interrupted one.
	bool showInventoryMedia(InventoryMediaId id) override {
		media.push_back(id);
		if (quitDuringMedia)
			engine->quitGame();
		return mediaShown;
	}
	// Reports the same result as media showings, through mediaShown.
	bool playZivTapeRecording() override {
		++tapes;
		return mediaShown;
	}
	bool shouldExitGameplayLoop() const override { return leaving; }

	SceneHotspotTable table;
	Graphics::Surface surface;
	// Not owned. The fixture sets it after each engine is made, and the quit paths need it.
	VelmoraEngine *engine = nullptr;
	Lines lines;
	std::vector<uint8> limits;
	std::vector<uint8> sounds;
	std::vector<uint8> media;
	uint8 random = 0;
	int travelViews = 0;
	int tapes = 0;
	bool mediaShown = true;
	bool quitDuringMedia = false;
	int quitDuringLine = 0; ///< the line (counted from 1) during which the player quits; 0 = none
	bool leaving = false;
};

// Each test gets a full-game engine, and the room's engine pointer is aimed at it. Any test that
// remakes the engine must aim the pointer again.
class SharedActionTest : public VelmoraTest::HostFixture {
protected:
	void SetUp() override {
		HostFixture::SetUp();
		makeEngine(VelmoraTest::fullGame());
		room.engine = engine.get();
	}
	GameplayState &state() { return engine->gameplayState(); }
	// Owner defaults to Vuv. The result tells whether the shared table took the id or left it to
	// the caller.
	bool dispatch(uint16 id, uint8 owner = kOwnerVuv) { return dispatchSharedAction(engine.get(), &room, id, owner); }
	// Adds the items one by one, in the order given, to that owner's inventory.
	void give(uint8 owner, std::initializer_list<uint8> items) {
		for (uint8 item : items)
			state().addInventoryItem(owner, item);
	}

	RecordingRoom room;
};

// One remark row: random is what the room answers to the draw, and lines and limits are the
// recordings expected afterwards.
struct RemarkCase {
	const char *name;
	uint8 owner;
	uint16 id;
	uint8 random;
	Lines lines;
	std::vector<uint8> limits;
};

class SharedRemarkTest : public SharedActionTest, public ::testing::WithParamInterface<RemarkCase> {};

// A remark plays no sound. Dispatch reports the id as handled even when the row says nothing, as
// in VuvSilent (id 23, no lines).
TEST_P(SharedRemarkTest, SaysItsLines) {
	const RemarkCase &c = GetParam();
	room.random = c.random;
	EXPECT_TRUE(dispatch(c.id, c.owner));
	EXPECT_EQ(room.lines, c.lines);
	EXPECT_EQ(room.limits, c.limits);
	EXPECT_TRUE(room.sounds.empty());
}

// The same id can branch on the draw. In VuvIdFiveLow and VuvIdFiveHigh, id 5 asks for limit 3
// both times: random 1 gives line (4, 1) and random 3 gives (3, 2). RazHandOver says three lines
// with no draw at all.
INSTANTIATE_TEST_SUITE_P(
    Remarks, SharedRemarkTest,
    ::testing::Values(RemarkCase{"VuvSilent", 0, 23, 0, {}, {}}, RemarkCase{"VuvFirstRun", 0, 3, 0, {{2, 0}}, {}},
                      RemarkCase{"VuvRandomTwo", 0, 2, 2, {{1, 2}}, {2}},
                      RemarkCase{"VuvRandomFour", 0, 25, 3, {{24, 3}}, {4}},
                      RemarkCase{"VuvIdFiveLow", 0, 5, 1, {{4, 1}}, {3}},
                      RemarkCase{"VuvIdFiveHigh", 0, 5, 3, {{3, 2}}, {3}},
                      RemarkCase{"VuvLaterRun", 0, 130, 0, {{119, 0}}, {}},
                      RemarkCase{"VuvSingleRandom", 0, 56, 1, {{19, 1}}, {1}},
                      RemarkCase{"VuvSingleFixed", 0, 81, 0, {{76, 2}}, {}},
                      RemarkCase{"VuvLastRemark", 0, 238, 0, {{230, 0}}, {}},
                      RemarkCase{"VuvRunEnd", 0, 236, 0, {{228, 0}}, {}},
                      RemarkCase{"RazSilent", 1, 49, 0, {}, {}},
                      RemarkCase{"RazRandomOne", 1, 24, 1, {{23, 1}}, {1}},
                      RemarkCase{"RazIdFive", 1, 5, 2, {{3, 1}}, {2}},
                      RemarkCase{"RazIdFiveLow", 1, 5, 1, {{4, 1}}, {2}},
                      RemarkCase{"RazHandOver", 1, 37, 0, {{67, 1}, {36, 0}, {67, 2}}, {}},
                      RemarkCase{"RazLastLine", 1, 69, 0, {{68, 0}}, {}}),
    TestSupport::CaseName());

// Ids with no row return false and leave the action to the caller. Owners 2 and 255 have no table.
// The Ron speech entry refuses both an action-table id and 239, but the Ron action entry takes 239
// for owner 0 and says one line after one draw.
TEST_F(SharedActionTest, IdsNoTableListsAreLeftToTheCaller) {
	struct Case {
		uint16 id;
		uint8 owner;
	};
	for (const Case &c : {Case{240, 0}, Case{1000, 0}, Case{72, 1}, Case{3, 2}, Case{5, 255}}) {
		SCOPED_TRACE(c.id);
		EXPECT_FALSE(dispatch(c.id, c.owner));
	}
	EXPECT_FALSE(dispatchRonSpeechAction(engine.get(), &room, 55));  // an action-table id
	EXPECT_FALSE(dispatchRonSpeechAction(engine.get(), &room, 239)); // above the remarks
	EXPECT_TRUE(dispatchRonAction(engine.get(), &room, 239, 0));
	EXPECT_TRUE(room.lines.size() == 1 && room.limits.size() == 1);
}

// Combination 57, with 23, 36 and 40 held, removes 23 and 36, adds 16 and leaves 40. It plays
// sound 1, says (53, 0) and touches only the acting owner's inventory.
TEST_F(SharedActionTest, CombinationsChangeTheOwnersInventory) {
	give(kOwnerVuv, {23, 36, 40});
	EXPECT_TRUE(dispatch(57));
	EXPECT_FALSE(state().holdsInventoryItem(kOwnerVuv, 23));
	EXPECT_FALSE(state().holdsInventoryItem(kOwnerVuv, 36));
	EXPECT_TRUE(state().holdsInventoryItem(kOwnerVuv, 16));
	EXPECT_TRUE(state().holdsInventoryItem(kOwnerVuv, 40));
	EXPECT_EQ(room.sounds, std::vector<uint8>{1});
	EXPECT_EQ(room.lines, (Lines{{53, 0}}));
	EXPECT_FALSE(state().holdsInventoryItem(kOwnerRaz, 16));

	// Item 55: the first of the alternatives that applies.
	give(kOwnerVuv, {7, 15, 59});
	EXPECT_TRUE(dispatch(55));
	EXPECT_TRUE(state().holdsInventoryItem(kOwnerVuv, 13));
	EXPECT_TRUE(state().holdsInventoryItem(kOwnerVuv, 59));
	EXPECT_EQ(state().sceneFlags[14], 0);
}

// Gift 110 checks item 3 first. While 3 is held, the room only says (80, 1) and item 2 is not
// added. Once 3 is gone, the same id adds 2, 3, 8 and 19.
TEST_F(SharedActionTest, AGiftAlreadyHeldOnlySaysSo) {
	give(kOwnerVuv, {3});
	EXPECT_TRUE(dispatch(110));
	EXPECT_EQ(room.lines, (Lines{{80, 1}}));
	EXPECT_FALSE(state().holdsInventoryItem(kOwnerVuv, 2));
	room.lines.clear();
	state().removeInventoryItem(kOwnerVuv, 3);
	EXPECT_TRUE(dispatch(110));
	for (uint8 item : {2, 3, 8, 19})
		EXPECT_TRUE(state().holdsInventoryItem(kOwnerVuv, item)) << int(item);
	EXPECT_EQ(room.lines, (Lines{{53, 0}}));
}

// Fills Vuv's inventory with every id but 16, then swaps 23 for 120 and 36 for 119. The test
// expects combination 57 to still add 16 and speak (53, 0) from that nearly full state.
TEST_F(SharedActionTest, AFullInventoryStillSpeaks) {
	for (uint item = 1; item <= kInventoryMaxItemId; ++item) {
		if (item != 16)
			state().addInventoryItem(kOwnerVuv, (uint8)item);
	}
	state().removeInventoryItem(kOwnerVuv, 23);
	state().addInventoryItem(kOwnerVuv, 120);
	state().removeInventoryItem(kOwnerVuv, 36);
	state().addInventoryItem(kOwnerVuv, 119);
	EXPECT_TRUE(dispatch(57));
	EXPECT_TRUE(state().holdsInventoryItem(kOwnerVuv, 16));
	EXPECT_EQ(room.lines, (Lines{{53, 0}}));
}

// Clearing the inventory-changed flag before each call proves that this call set it again. From a
// fresh engine (state 0), six uses of 232 walk the states 1, 3, 5, 7, 9 and back to 1. Slot 45's
// tile code follows 30, 45, 125, 14, 24 and then 30 again.
TEST_F(SharedActionTest, TheChangingItemCyclesItsOddStates) {
	const uint8 expectedStates[] = {1, 3, 5, 7, 9, 1};
	const uint8 expectedTiles[] = {30, 45, 125, 14, 24, 30};
	for (size_t i = 0; i < 6; ++i) {
		state().sceneFlags[kFlagInventoryChanged] = 0;
		EXPECT_TRUE(dispatch(232));
		EXPECT_EQ(state().sceneFlags[kFlagChangingItemState], expectedStates[i]);
		EXPECT_EQ(state().inventoryItemCodes[kOwnerVuv][45], expectedTiles[i]);
		EXPECT_EQ(state().sceneFlags[kFlagInventoryChanged], 1);
	}
	// Raz's copy of the item takes the same steps.
	EXPECT_TRUE(dispatch(70, kOwnerRaz));
	EXPECT_EQ(state().sceneFlags[kFlagChangingItemState], 3);
	EXPECT_EQ(state().inventoryItemCodes[kOwnerRaz][26], 45);
	EXPECT_EQ(room.lines.back(), Line(21, 0));

	// An even state outside the cycle stays.
	state().sceneFlags[kFlagChangingItemState] = 10;
	state().inventoryItemCodes[kOwnerVuv][45] = 99;
	EXPECT_TRUE(dispatch(232));
	EXPECT_EQ(state().sceneFlags[kFlagChangingItemState], 10);
	EXPECT_EQ(state().inventoryItemCodes[kOwnerVuv][45], 99);
}

// Toggle 233 with slot 45 preset to 1. State 9 becomes 0 and state 3 becomes 4; both set code 104
// and say (53, 0). State 4 stays, the code stays 1, and the room says (11, 0) instead.
TEST_F(SharedActionTest, TogglingTheChangingItem) {
	struct Case {
		uint8 before;
		uint8 after;
		bool changed;
	};
	for (const Case &c : {Case{9, 0, true}, Case{3, 4, true}, Case{4, 4, false}}) {
		SCOPED_TRACE(int(c.before));
		room.lines.clear();
		state().sceneFlags[kFlagChangingItemState] = c.before;
		state().inventoryItemCodes[kOwnerVuv][45] = 1;
		EXPECT_TRUE(dispatch(233));
		EXPECT_EQ(state().sceneFlags[kFlagChangingItemState], c.after);
		EXPECT_EQ(state().inventoryItemCodes[kOwnerVuv][45], c.changed ? 104 : 1);
		EXPECT_EQ(room.lines, (Lines{c.changed ? Line(53, 0) : Line(11, 0)}));
	}
}

// Each case needs a fresh engine so that sceneFlags[16] starts at 0. Use 147 shows media 2 and
// sets the flag only if the showing reports success, nobody quit during it, and the room is not
// leaving. Use 211 then says (197, 0) only when that flag is set.
TEST_F(SharedActionTest, MediaFollowUpsWaitForAShowingThatEnded) {
	struct Case {
		const char *name;
		bool shown;
		bool quit;
		bool leave;
		uint8 flag;
	};
	for (const Case &c : {Case{"shown", true, false, false, 1}, Case{"missing", false, false, false, 0},
	                      Case{"quit", true, true, false, 0}, Case{"left", true, false, true, 0}}) {
		SCOPED_TRACE(c.name);
		// Replacing the engine leaves the room pointing at the old one, so the room is rebuilt and
		// its pointer reset.
		makeEngine(VelmoraTest::fullGame());
		room = RecordingRoom();
		room.engine = engine.get();
		room.mediaShown = c.shown;
		room.quitDuringMedia = c.quit;
		room.leaving = c.leave;
		EXPECT_TRUE(dispatch(147));
		EXPECT_EQ(room.media, std::vector<uint8>{2});
		EXPECT_EQ(state().sceneFlags[16], c.flag);
		EXPECT_TRUE(dispatch(211));
		EXPECT_EQ(room.lines, c.flag ? (Lines{{197, 0}}) : Lines{});
	}
}

// With the tape recorder flag left at its start value, 86 only says (80, 1). At state 2 it plays
// the tape once, framed by (81, 0) and (81, 9), and sets flags 8 and 26. A repeat use says
// nothing.
TEST_F(SharedActionTest, TheTapeRecording) {
	EXPECT_TRUE(dispatch(86));
	EXPECT_EQ(room.lines, (Lines{{80, 1}}));
	EXPECT_EQ(room.tapes, 0);

	room.lines.clear();
	state().sceneFlags[kFlagTapeRecorderState] = 2;
	EXPECT_TRUE(dispatch(86));
	EXPECT_EQ(room.tapes, 1);
	EXPECT_EQ(room.lines, (Lines{{81, 0}, {81, 9}}));
	EXPECT_EQ(state().sceneFlags[8], 1);
	EXPECT_EQ(state().sceneFlags[26], 1);

	// Heard before: no opening and closing lines.
	room.lines.clear();
	EXPECT_TRUE(dispatch(86));
	EXPECT_TRUE(room.lines.empty());
}

// The first use of 217 gives item 41, sets counter word 12 to 35 and says (202, 0). The second use
// says (202, 1).
TEST_F(SharedActionTest, TheCounterRows) {
	EXPECT_TRUE(dispatch(217));
	EXPECT_TRUE(state().holdsInventoryItem(kOwnerVuv, 41));
	EXPECT_EQ(state().sceneFlagWord(12), 35);
	EXPECT_EQ(room.lines, (Lines{{202, 0}}));
	room.lines.clear();
	EXPECT_TRUE(dispatch(217));
	EXPECT_EQ(room.lines, (Lines{{202, 1}}));

	struct Case {
		uint16 counter;
		Lines lines;
	};
	// Use 133 always opens with (122, 0). The counter then picks the follow-up line: 35 gives
	// (209, 0), 700 gives (209, 9), 1135 gives (210, 4), and 36 gives none.
	for (const Case &c : {Case{35, {{122, 0}, {209, 0}}}, Case{700, {{122, 0}, {209, 9}}},
	                      Case{1135, {{122, 0}, {210, 4}}}, Case{36, {{122, 0}}}}) {
		SCOPED_TRACE(c.counter);
		room.lines.clear();
		state().setSceneFlagWord(12, c.counter);
		EXPECT_TRUE(dispatch(133));
		EXPECT_EQ(room.lines, c.lines);
	}

	// The counter word wraps.
	state().sceneFlags[10] = 0;
	// 65530 + 35 = 65565, which wraps modulo 65536 to 29.
	state().setSceneFlagWord(12, 65530);
	EXPECT_TRUE(dispatch(217));
	EXPECT_EQ(state().sceneFlagWord(12), 29);

	// The remark counter is an 8-bit variant.
	state().sceneFlags[9] = 255;
	room.lines.clear();
	EXPECT_TRUE(dispatch(225));
	EXPECT_EQ(room.lines, (Lines{{212, 255}}));
	EXPECT_EQ(state().sceneFlags[9], 0);
}

// Use 75 opens the travel viewer once. With sceneFlags[17] at 3, both 207 and 212 show media 3.
TEST_F(SharedActionTest, ItemUsesOpenTheTravelMapAndStills) {
	EXPECT_TRUE(dispatch(75));
	EXPECT_EQ(room.travelViews, 1);
	state().sceneFlags[17] = 3;
	EXPECT_TRUE(dispatch(207));
	EXPECT_TRUE(dispatch(212));
	EXPECT_EQ(room.media, (std::vector<uint8>{3, 3}));
}

struct PanelCase {
	const char *name;
	uint16 state;
	uint16 action;
	uint8 owner;
	bool relation;
	bool fromPanel;
	bool handled;
};

class SharedPanelTest : public SharedActionTest, public ::testing::WithParamInterface<PanelCase> {};

// The cursor is built from the case, and relationActive picks which entry point runs. The cursor
// must end up interactive exactly when the click was handled.
TEST_P(SharedPanelTest, EntryPoints) {
	const PanelCase &c = GetParam();
	state().gameplayState = c.state;
	GameplayLoopCursorState cursor;
	cursor.actionId = c.action;
	cursor.owner = c.owner;
	cursor.relationActive = c.relation;
	cursor.fromInventoryPanel = c.fromPanel;
	const bool handled = c.relation ? dispatchInventoryRelationAction(engine.get(), &room, cursor)
	                                : dispatchInventoryFixedAction(engine.get(), &room, cursor);
	EXPECT_EQ(handled, c.handled);
	EXPECT_EQ(engine->cursor().isInteractive(), c.handled);
	// The other entry point never takes the click.
	EXPECT_FALSE(c.relation ? dispatchInventoryFixedAction(engine.get(), &room, cursor)
	                        : dispatchInventoryRelationAction(engine.get(), &room, cursor));
}

// Room state 2090 keeps action 136 from the fixed entry, yet 2091 shares it and the relation entry
// ignores the rule. Vuv's range stops before 240, Raz takes 71 but not 72, and owner 2 has none.
INSTANTIATE_TEST_SUITE_P(
    Panel, SharedPanelTest,
    ::testing::Values(PanelCase{"Fixed", 1010, 3, 0, false, true, true},
                      PanelCase{"NotFromPanel", 1010, 3, 0, false, false, false},
                      PanelCase{"RoomKeepsAction", 2090, 136, 0, false, true, false},
                      PanelCase{"NeighbourStateShared", 2091, 136, 0, false, true, true},
                      PanelCase{"RoomKeepsRange", 3045, 89, 0, false, true, false},
                      PanelCase{"RelationIgnoresRoomRule", 2090, 136, 0, true, true, true},
                      PanelCase{"VuvRangeEnd", 1010, 240, 0, false, true, false},
                      PanelCase{"RazRangeEnd", 7010, 72, 1, true, true, false},
                      PanelCase{"RazInRange", 7010, 71, 1, true, true, true},
                      PanelCase{"NoSuchOwner", 1010, 3, 2, false, true, false}),
    TestSupport::CaseName());

// The action is handled, but because the room is leaving, the cursor is not made interactive
// again, unlike the plain Fixed case.
TEST_F(SharedActionTest, APanelActionThatLeavesKeepsTheCursorHidden) {
	room.leaving = true;
	GameplayLoopCursorState cursor;
	cursor.actionId = 3;
	cursor.fromInventoryPanel = true;
	EXPECT_TRUE(dispatchInventoryFixedAction(engine.get(), &room, cursor));
	EXPECT_FALSE(engine->cursor().isInteractive());
}

} // namespace

namespace {

// A row that speaks before it changes anything changes nothing when the
// player quits during that line.
TEST_F(SharedActionTest, AQuitDuringALineWritesNothingAfterIt) {
	// setUp prepares the state so that the row reaches its speech line. quitDuringLine picks which
	// line the quit lands on.
	struct Case {
		const char *name;
		uint8 owner;
		uint16 id;
		int quitDuringLine;
		std::function<void(GameplayState &)> setUp;
	};
	const Case cases[] = {
	    {"59", kOwnerVuv, 59, 1, [](GameplayState &s) { s.sceneFlags[6] = 5; s.addInventoryItem(kOwnerVuv, 71); }},
	    {"62", kOwnerVuv, 62, 1, [](GameplayState &s) { s.addInventoryItem(kOwnerVuv, 27); s.addInventoryItem(kOwnerVuv, 61); }},
	    {"69 line", kOwnerVuv, 69, 1, [](GameplayState &s) { s.sceneFlags[6] = 3; }},
	    {"69 last line", kOwnerVuv, 69, 2, [](GameplayState &s) { s.sceneFlags[6] = 3; }},
	    {"85", kOwnerVuv, 85, 1, [](GameplayState &) {}},
	    {"86", kOwnerVuv, 86, 2, [](GameplayState &s) { s.sceneFlags[7] = 2; }},
	    {"202", kOwnerVuv, 202, 1, [](GameplayState &) {}},
	    {"225", kOwnerVuv, 225, 1, [](GameplayState &s) { s.sceneFlags[9] = 4; }},
	    {"owner 1, 68", kOwnerRaz, 68, 1, [](GameplayState &s) { s.addInventoryItem(kOwnerRaz, 8); s.addInventoryItem(kOwnerRaz, 15); }},
	};
	// A TEST_F runs SetUp only once, so each case tears the fixture down and builds it again for a
	// fresh engine. The room member persists, so its lines are cleared by hand.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		room.lines.clear();
		c.setUp(state());
		if (c.id == 69 && c.quitDuringLine == 2)
			state().addInventoryItem(kOwnerVuv, 104); // the add went through before the last line
		// A copy taken after setup, and before the quit is armed, is the baseline. sceneFlags is
		// compared byte for byte with memcmp.
		const GameplayState before = state();
		room.quitDuringLine = c.quitDuringLine;
		EXPECT_TRUE(dispatch(c.id, c.owner));
		// Exactly the lines up to and including the quitting one were said; no later line was
		// started.
		EXPECT_EQ((int)room.lines.size(), c.quitDuringLine);
		EXPECT_EQ(0, memcmp(before.sceneFlags, state().sceneFlags, sizeof(before.sceneFlags)));
		for (uint8 owner : {kOwnerVuv, kOwnerRaz}) {
			EXPECT_EQ(before.inventoryCounts[owner], state().inventoryCounts[owner]);
			// Every item id from 1 to 120 is checked for both owners, along with the counts.
			for (uint8 item = 1; item <= 120; item++)
				EXPECT_EQ(before.holdsInventoryItem(owner, item), state().holdsInventoryItem(owner, item)) << (int)item;
		}
	}
}

} // namespace
