/*
 * Drives the engine's debugger console through its "get" and "solve" commands and checks both the
 * printed text and the gameplay state those commands change. Each fixture test builds a fresh
 * engine in its own configuration domain and wraps it in a Console whose output callback appends
 * to one string, starting in gameplay state 3010. The run helper clears that string, executes one
 * line and returns only what that line printed, while items reads an owner's inventory list back
 * as a vector. Tests that loop over cases reset the state between cases, so one case's items or
 * flags cannot leak into the next.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engine/advancedDetector.h"

#include "console.h"
#include "gameplay_state.h"
#include "velmora.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

// Minimal game description for the engine constructor: game id "grumlets", no detection files,
// English, Windows and no flags.
const ADGameDescription kGameDescription = {
	"grumlets", "", {AD_LISTEND}, Common::EN_ANY, Common::kPlatformWindows, ADGF_NO_FLAGS, ""};

class VelmoraConsole : public ::testing::Test {
protected:
	void SetUp() override {
		// A dedicated domain is added and made active before the engine exists, so config access
		// during the test stays inside it; TearDown removes the domain and clears the active one.
		ConfMan.addGameDomain("velmora-console-test");
		ConfMan.setActiveDomain("velmora-console-test");
		// The engine is built with a null system pointer; these tests use only its state and
		// console.
		engine.reset(new VelmoraEngine(nullptr, &kGameDescription));
		console.reset(new Console(engine.get()));
		// Collects everything the console prints; run clears it before each line, so each returned
		// string belongs to one command.
		console->setOutput([this](const char *text) { output += text; });
		// 3010 is the starting gameplay state for every test; cases that need another state set it
		// after any reset.
		state().gameplayState = 3010;
	}
	void TearDown() override {
		// The console was given the engine pointer, so it is destroyed before the engine.
		console.reset();
		engine.reset();
		ConfMan.removeGameDomain("velmora-console-test");
		ConfMan.setActiveDomain("");
	}

	GameplayState &state() { return engine->gameplayState(); }

	/** Runs one typed line; the console must stay open after it. */
	std::string run(const char *line) {
		output.clear();
		// A false result would mean the command closed the console; every line here must keep it
		// open, and the failing line is printed.
		EXPECT_TRUE(console->executeLine(line)) << line;
		return output;
	}

	std::vector<uint8> items(uint8 owner) {
		const GameplayState &s = state();
		// Slots are read from index 1 through inventoryCounts[owner], so slot 0 is never part of
		// the list; an owner holding items 10 and then 35 gives {10, 35}.
		return std::vector<uint8>(s.inventorySlots[owner] + 1, s.inventorySlots[owner] + 1 + s.inventoryCounts[owner]);
	}

	std::unique_ptr<VelmoraEngine> engine;
	std::unique_ptr<Console> console;
	std::string output;
};

const char kGetUsage[] = "Usage: get <item id|all|frankie|karnak>\n";

TEST_F(VelmoraConsole, UsageOnWrongArgumentCounts) {
	EXPECT_EQ(run("get"), kGetUsage);
	EXPECT_EQ(run("get 1 2"), kGetUsage);
	EXPECT_EQ(run("solve now"), "Usage: solve\n");
	// None of the rejected lines may have added anything to owner 0.
	EXPECT_TRUE(items(0).empty());
}

TEST_F(VelmoraConsole, ItemNumbers) {
	// Valid ids are 1..120. Decimal, 0x hex and leading-zero octal are accepted, so "0x0a" gives
	// 10 and "014" gives 12, while text that is not a whole non-negative number prints the parse
	// error followed by the usage line.
	const struct {
		const char *line;
		std::string expected;
		uint8 given; // 0 = nothing given
	} cases[] = {
		{"get 0", "Inventory item id 0 is out of range; valid range is 1..120\n", 0},
		{"get 121", "Inventory item id 121 is out of range; valid range is 1..120\n", 0},
		// Past 32 bits: must not wrap round to item 10.
		{"get 4294967306", "Inventory item id 4294967306 is out of range; valid range is 1..120\n", 0},
		{"get 99999999999999999999", std::string("Invalid inventory item id '99999999999999999999'\n") + kGetUsage, 0},
		{"get -3", std::string("Invalid inventory item id '-3'\n") + kGetUsage, 0},
		{"get 12x", std::string("Invalid inventory item id '12x'\n") + kGetUsage, 0},
		{"get \"\"", std::string("Invalid inventory item id ''\n") + kGetUsage, 0},
		{"get 0x0a", "Added inventory item 10 to owner 0\n", 10},
		{"get 014", "Added inventory item 12 to owner 0\n", 12},
		{"get 35", "Added inventory item 35 to owner 0\n", 35},
		{"get 109", "Inventory item 109 does not belong to owner 0 or has no resource page\n", 0},
	};
	for (const auto &c : cases) {
		// Each case starts from defaults at 3010, so the expected list is either empty or the
		// single given item.
		state().resetToDefaults();
		state().gameplayState = 3010;
		EXPECT_EQ(run(c.line), c.expected);
		const std::vector<uint8> expectedItems = c.given ? std::vector<uint8>{c.given} : std::vector<uint8>{};
		EXPECT_EQ(items(0), expectedItems) << c.line;
	}
	run("get 35");
	// The first "get 35" succeeds, so the second is reported as a duplicate instead of being added
	// again.
	EXPECT_EQ(run("get 35"), "Inventory owner 0 already has item 35\n");
}

TEST_F(VelmoraConsole, FullListIsReported) {
	for (uint i = 1; i <= 120; ++i)
		state().addInventoryItem(0, (uint8)i);
	// Every id is held once a list is full, so "full" without item 35 needs a damaged slot.
	state().inventorySlots[0][35] = 0;
	// With the count still at 120 the add fails as a full list rather than as a duplicate.
	EXPECT_EQ(run("get 35"), "Could not add inventory item 35 to owner 0\n");
}

TEST_F(VelmoraConsole, GetAllGivesEveryCodableItemOnPageOne) {
	// Owner 1 is active, and "ALL" shows the keyword is matched regardless of case.
	state().inventoryOwner = 1;
	state().addInventoryItem(1, 99); // not one of Raz's items: dropped by "all"
	// "all" leaves owner 1 with exactly the 29 ids below in ascending order; item 99, held
	// beforehand, is not among them.
	EXPECT_EQ(run("get ALL"), "Added 29 inventory items with resource pages to owner 1\n");
	const std::vector<uint8> expected = {1, 2, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 19, 20,
	                                     21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
	EXPECT_EQ(items(1), expected);
	// inventorySlotOfItem gives an item's 1-based slot, 0 when absent: item 99 has none, and item
	// 34, last of 29, sits in slot 29.
	EXPECT_EQ(state().inventorySlotOfItem[1][99], 0);
	EXPECT_EQ(state().inventorySlotOfItem[1][34], 29);
	// The view goes back to the first page and the inventory-changed scene flag is raised.
	EXPECT_EQ(state().inventoryPageStart[1], 1);
	EXPECT_EQ(state().sceneFlags[kFlagInventoryChanged], 1);
	EXPECT_EQ(state().inventoryItemCodes[1][26], 104) << "codes rewritten from the story state first";
}

TEST_F(VelmoraConsole, OwnerOutOfRangeIsReadAsVuvAndWrittenBack) {
	// Owners 2, 7 and 255 all lie outside 0..1; each is used as owner 0 and written back as 0, and
	// owner 1 receives nothing.
	for (const uint8 stray : {2, 7, 255}) {
		state().resetToDefaults();
		state().gameplayState = 3010;
		state().inventoryOwner = stray;
		EXPECT_EQ(run("get 35"), "Added inventory item 35 to owner 0\n") << (int)stray;
		EXPECT_EQ(state().inventoryOwner, 0) << (int)stray;
		EXPECT_EQ(items(0), std::vector<uint8>{35}) << (int)stray;
		EXPECT_TRUE(items(1).empty()) << (int)stray;
	}
	state().inventoryOwner = 9;
	// With owner 9 the command does not fail the Vuv-only check, so the owner is turned into 0
	// before that check.
	EXPECT_NE(run("get frankie"), "Frankenstein revival items can only be given to Vuv\n");
	EXPECT_EQ(state().inventoryOwner, 0);
	EXPECT_TRUE(items(1).empty());
}

TEST_F(VelmoraConsole, FrankensteinItemsFollowTheStory) {
	// "Frankie" is matched in mixed case; on an empty inventory all 15 items arrive in the fixed
	// order below.
	EXPECT_EQ(run("get Frankie"), "Added 15 inventory items needed for Frankenstein's revival\n");
	const std::vector<uint8> all = {91, 10, 31, 51, 48, 66, 76, 37, 68, 62, 56, 93, 87, 5, 39};
	EXPECT_EQ(items(0), all);
	// Repeating adds nothing because every item is already held.
	EXPECT_EQ(run("get frankie"), "Added 0 inventory items needed for Frankenstein's revival\n");

	state().resetToDefaults();
	state().gameplayState = 3070;
	state().sceneFlags[32] = 1;
	state().sceneFlags[16] = 1;
	state().sceneFlags[54] = 2;
	state().sceneFlags[58] = 3;
	state().addInventoryItem(0, 68);
	// Three ceremony items used and one held: only one more is missing.
	EXPECT_EQ(run("get frankie"), "Added 4 inventory items needed for Frankenstein's revival\n");
	// The held item 68 keeps slot 1, and the four added items follow in the same relative order as
	// the full list.
	EXPECT_EQ(items(0), (std::vector<uint8>{68, 91, 62, 5, 39}));
}

TEST_F(VelmoraConsole, KarnakItemsOpenTheEntranceOnce) {
	// The first call adds all nine items and also sets scene flag 153 to 2, which is what prints
	// the second line.
	EXPECT_EQ(run("get karnak"), "Added 9 inventory items needed for the sphinx and Karnak ceremony\n"
	                             "Enabled the sphinx entrance without the prerequisite conversations\n");
	EXPECT_EQ(items(0), (std::vector<uint8>{80, 43, 38, 60, 67, 18, 42, 90, 44}));
	EXPECT_EQ(state().sceneFlags[153], 2);
	// With flag 153 already 2, the second call adds nothing and prints no entrance line.
	EXPECT_EQ(run("get karnak"), "Added 0 inventory items needed for the sphinx and Karnak ceremony\n");

	state().resetToDefaults();
	state().sceneFlags[151] = 1;
	state().sceneFlags[207] = 1;
	state().sceneFlags[134] = 1;
	state().sceneFlags[153] = 3;
	// Flag 153 is 3 here, so no entrance line appears, and only five of the nine items are added,
	// in list order.
	EXPECT_EQ(run("get karnak"), "Added 5 inventory items needed for the sphinx and Karnak ceremony\n");
	EXPECT_EQ(items(0), (std::vector<uint8>{43, 38, 18, 42, 90}));
}

TEST_F(VelmoraConsole, SolveByRoom) {
	const struct {
		uint16 gameplayState;
		uint8 flag37, flag155, flag207;
		std::string expected;
		bool leave;
		uint16 solveRequest;
		// Flag 155 after the solve: 0 becomes 2, 1 and 3 become 3, and 2 with flag 207 set counts
		// as already solved; states 2050 and 2051 both reach the mural, and 1015 is reported as
		// scene 1010.
		uint8 flag155After;
	} cases[] = {
		{3060, 0, 0, 0, "Solved the scene 3060 globe puzzle; close the debugger to refresh the scene\n", true, 0, 0},
		{3061, 1, 0, 0, "The secret passage to Frankie's laboratory is already open\n", false, 0, 0},
		{6090, 0, 0, 0, "Scheduled the scene 6090 interruption; close the debugger to play it\n", false, 6090, 0},
		{2050, 0, 0, 0, "Solved the scene 2050 scarab mural; close the debugger to play the completion sequence\n",
		 false, 0, 2},
		{2051, 0, 1, 0, "Solved the scene 2050 scarab mural; close the debugger to play the completion sequence\n",
		 false, 0, 3},
		{2050, 0, 2, 1, "The scene 2050 scarab mural is already solved\n", false, 0, 2},
		{2050, 0, 3, 0, "Solved the scene 2050 scarab mural; close the debugger to play the completion sequence\n",
		 false, 0, 3},
		{1015, 0, 0, 0, "No puzzle solver is available for scene 1010\n", false, 0, 0},
		{0xFFFF, 0, 0, 0, "State 0xffff does not belong to a gameplay scene\n", false, 0, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.gameplayState);
		// Rebuilding the engine per case clears any leave request or scheduled solve that an
		// earlier case set.
		TearDown();
		SetUp();
		state().gameplayState = c.gameplayState;
		state().sceneFlags[37] = c.flag37;
		state().sceneFlags[155] = c.flag155;
		state().sceneFlags[207] = c.flag207;
		EXPECT_EQ(run("solve"), c.expected);
		EXPECT_EQ(engine->leaveCurrentFlowRequested(), c.leave);
		EXPECT_EQ(engine->debugSolveSceneNumber(), c.solveRequest);
		EXPECT_EQ(state().sceneFlags[155], c.flag155After);
		// Solving the globe sets flag 37, the flag that makes state 3061 report the passage as
		// already open.
		if (c.gameplayState == 3060) {
			EXPECT_EQ(state().sceneFlags[37], 1);
		}
		// A solved mural clears flag 156 and stores tile p in flag 156 + p for p from 1 to
		// kMuralTileCount, so flag 157 holds 1.
		if (c.gameplayState == 2050 || c.gameplayState == 2051) {
			EXPECT_EQ(state().sceneFlags[156], 0);
			for (uint p = 1; p <= kMuralTileCount; ++p)
				EXPECT_EQ(state().sceneFlags[156 + p], p);
		}
	}
}

// parseConsoleItemNumber reads decimal, 0x hex and leading-zero octal into an int64 up to its
// maximum; one past it, a minus sign, empty text, a bare "0x", a trailing space and the digit 8 in
// octal "08" all fail.
TEST(VelmoraConsoleNumbers, ParsedWideAndWhole) {
	const struct { const char *text; bool ok; int64 value; } cases[] = {
		{"7", true, 7}, {"0x7F", true, 127}, {"010", true, 8}, {"0", true, 0},
		{"9223372036854775807", true, 9223372036854775807LL}, {"9223372036854775808", false, 0},
		{"-1", false, 0}, {"", false, 0}, {"0x", false, 0}, {"5 ", false, 0}, {"08", false, 0}};
	for (const auto &c : cases) {
		// v starts at -1 and is checked only when parsing succeeds.
		int64 v = -1;
		EXPECT_EQ(parseConsoleItemNumber(c.text, v), c.ok) << c.text;
		if (c.ok) {
			EXPECT_EQ(v, c.value) << c.text;
		}
	}
}

} // namespace
} // namespace Velmora
