// The main flow's scene table, its queries and runners, and the chapter-7
// bootstrap, the one scene of the table that needs no presentation or room
// runtime.

#include "engine_fixture.h"
#include "velmora_fixtures.h"

#include "scene_table.h"
#include "scenes/inventory_action_tables.h"
#include "support/warning_capture.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora;
using VelmoraFixtures::Bytes;

// The table has 93 rows in ascending order. Each row covers at most ten states, none overlap, the
// boot state lies within the row, and every row has a runner.
TEST(VelmoraSceneTable, RowsAscendWithoutOverlapAndBootInsideTheirRange) {
	ASSERT_EQ(ARRAYSIZE(kGameplaySceneTable), 93u);
	// Starting at -1 lets a first row beginning at state 0 pass the ascending check.
	int previousLast = -1;
	for (const GameplaySceneRow &row : kGameplaySceneTable) {
		SCOPED_TRACE(row.firstState);
		EXPECT_GT((int)row.firstState, previousLast);
		EXPECT_LE(row.firstState, row.lastState);
		EXPECT_LE(row.lastState, row.firstState + 9);
		EXPECT_GE(row.bootState, row.firstState);
		EXPECT_LE(row.bootState, row.lastState);
		EXPECT_NE(row.runner, nullptr);
		previousLast = row.lastState;
	}
}

struct StateCase {
	int state;
	bool implemented;
	int sceneNumber;
};

// A state inside a row maps to that row's scene; for example, 1019 maps to 1010. States between
// rows, such as 1005 and 9100, have no scene. 65535 counts as implemented but maps to scene -1.
TEST(VelmoraSceneTable, StatesAndTheirScenes) {
	const StateCase cases[] = {
	    {1000, true, 1000},  {1010, true, 1010},  {1019, true, 1010},   {1005, false, -1}, {3111, true, 3110},
	    {3112, false, -1},   {4080, true, 4080},  {4081, false, -1},    {7072, true, 7070}, {7073, false, -1},
	    {9101, true, 9101},  {9100, false, -1},   {9000, false, -1},    {9180, true, 9180}, {0, false, -1},
	    {255, false, -1},    {65535, true, -1},   {65536, false, -1},   {-1, false, -1}};
	for (const StateCase &c : cases) {
		SCOPED_TRACE(c.state);
		EXPECT_EQ(isImplementedGameplayState(c.state), c.implemented);
		// gameplaySceneNumberForState takes a uint16, so -1 and 65536 are checked only by
		// isImplementedGameplayState.
		if (c.state >= 0 && c.state <= 0xFFFF) {
			EXPECT_EQ(gameplaySceneNumberForState((uint16)c.state), c.sceneNumber);
		}
	}
}

// In these cases a parameter equal to a row's first state moves to that row's boot state (1010 to
// 1012, 2060 to 2062). Every other parameter, inside a row or outside the table, comes back
// unchanged.
TEST(VelmoraSceneTable, BootParametersLandInTheRowsBootState) {
	const std::pair<int, int> cases[] = {{1010, 1012}, {2060, 2062}, {1015, 1015}, {1000, 1000},
	                                     {7000, 7000}, {65535, 65535}, {12345, 12345}};
	for (const auto &[param, state] : cases)
		EXPECT_EQ(gameplayStateForBootParam(param), state) << param;
}

// Only two states within one row share a scene; 1005 is in no row, so it does not match even
// itself, and neither does 65535.
TEST(VelmoraSceneTable, StatesShareASceneOnlyInOneRow) {
	struct Case {
		uint16 a, b;
		bool same;
	};
	const Case cases[] = {{1012, 1019, true}, {1019, 1020, false}, {1005, 1005, false},
	                      {9100, 9101, false}, {5130, 5139, true},  {65535, 65535, false}};
	for (const Case &c : cases)
		EXPECT_EQ(isGameplayStateInScene(c.a, c.b), c.same) << c.a << " " << c.b;
}

// --- Runners -----------------------------------------------------------------------

class VelmoraSceneRunners : public VelmoraTest::HostFixture {
protected:
	/** RESOURCE.000 with both characters' inventory tables in entry 50: value v at byte 2v. */
	void writeActionTables() {
		Bytes tables;
		// The loop writes kInventoryActionTableBytes words, which is 2 *
		// kInventoryActionTableBytes bytes: room for both characters' tables. Each word is its
		// index times 7 plus 1, so a check can tell which word landed where.
		for (uint32 i = 0; i < 2 * kInventoryActionTableBytes / 2; i++)
			VelmoraFixtures::putUint16LE(tables, (uint16)(i * 7 + 1));
		VelmoraFixtures::Resource000Builder resource;
		resource.entry(50, tables);
		folder.write("RESOURCE.000", resource.build());
	}

	VelmoraFixtures::GameFolder folder;
};

TEST_F(VelmoraSceneRunners, StateOutsideTheTablePlaysNothing) {
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	TestSupport::WarningCapture warnings;
	// 65535 and 255 both return kSceneNotInTable without a warning.
	EXPECT_EQ(runGameplayScene(&e, 65535), kSceneNotInTable);
	EXPECT_EQ(runGameplayScene(&e, 255), kSceneNotInTable);
	EXPECT_TRUE(warnings.warnings().empty());
}

// Running state 7000 moves to 7010 with Raz as owner, chapter 7 and cue 12. It replaces Raz's
// inventory with items 1, 7, 2 and 5 in slots 1 to 4 and clears slot 5, sets flags 0, 1, 3, 4 and
// 5 but not 2, and loads Raz's action tables.
TEST_F(VelmoraSceneRunners, ChapterSevenBootstrapHandsOverToRaz) {
	writeActionTables();
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	GameplayState &s = e.gameplayState();
	// Leftovers the bootstrap must replace.
	s.inventorySlots[kOwnerRaz][5] = 77;
	s.inventoryCounts[kOwnerRaz] = 5;

	ASSERT_EQ(runGameplayScene(&e, 7000), kScenePlayed);
	EXPECT_EQ(s.gameplayState, 7010);
	EXPECT_EQ(s.inventoryOwner, kOwnerRaz);
	EXPECT_EQ(s.chapterIndex, 7);
	EXPECT_EQ(s.ambientMusicCue, 12);
	EXPECT_EQ(s.inventoryCounts[kOwnerRaz], 4);
	EXPECT_EQ(s.inventoryPageStart[kOwnerRaz], 1);
	const uint8 items[] = {1, 7, 2, 5};
	for (uint8 p = 1; p <= 4; p++) {
		EXPECT_EQ(s.inventorySlots[kOwnerRaz][p], items[p - 1]);
		EXPECT_EQ(s.inventorySlotOfItem[kOwnerRaz][items[p - 1]], p);
	}
	EXPECT_EQ(s.inventorySlots[kOwnerRaz][5], 0);
	for (uint flag : {0u, 1u, 3u, 4u, 5u})
		EXPECT_EQ(s.sceneFlags[flag], 1) << "flag " << flag;
	EXPECT_EQ(s.sceneFlags[2], 0);
	// Raz's tables start 60,500 bytes into entry 50; fixed actions fill from entry 1.
	const uint32 first = kSecondCharacterActionTableOffset / 2;
	EXPECT_EQ(s.inventoryFixedActions[0], 0);
	// Both writer and check cast to uint16, so large word indices wrap the same way on each side.
	// Relation table 1 starts 968 words past the first word, and relation table 2 follows it, so
	// its last word is at first + 968 + 2 * count - 1.
	EXPECT_EQ(s.inventoryFixedActions[1], (uint16)(first * 7 + 1));
	EXPECT_EQ(s.inventoryRelationActions1[0], (uint16)((first + 968) * 7 + 1));
	EXPECT_EQ(s.inventoryRelationActions2[kInventoryRelationActionCount - 1],
	          (uint16)((first + 968 + 2 * kInventoryRelationActionCount - 1) * 7 + 1));
}

TEST_F(VelmoraSceneRunners, BootstrapFailsWhenTheTablesCannotBeRead) {
	// Entry 50 ends 2 bytes short of Raz's tables.
	VelmoraFixtures::Resource000Builder resource;
	resource.entry(50, Bytes(2 * kInventoryActionTableBytes - 2, 0x11));
	folder.write("RESOURCE.000", resource.build());
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	GameplayState &s = e.gameplayState();
	s.inventoryFixedActions[8] = 1234;

	TestSupport::WarningCapture warnings;
	EXPECT_EQ(runGameplayScene(&e, 7000), kSceneFailed);
	EXPECT_TRUE(warnings.has("RESOURCE.000 inventory action tables are out of range"));
	// Loading stops before writing, so the set value at index 8 survives and the loaded flag stays
	// 0.
	EXPECT_EQ(s.inventoryFixedActions[8], 1234); // a failed read leaves the tables as they were
	EXPECT_EQ(s.sceneFlags[kFlagInventoryTablesLoaded], 0);
}

TEST_F(VelmoraSceneRunners, InventoryTableOffsetCannotWrapPastTheFile) {
	VelmoraFixtures::Resource000Builder resource;
	// Entry 50 is given offset 0xFFFFFFF0 and size 16. Their 32-bit sum wraps to 0, so a bound
	// check that summed them would pass; the load must report the range instead.
	resource.entry(50, Bytes(16, 0)).rawEntry(50, 0xFFFFFFF0u, 16);
	folder.write("RESOURCE.000", resource.build());
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	TestSupport::WarningCapture warnings;
	EXPECT_FALSE(loadInventoryActionTables(e.gameplayState(), kSecondCharacterActionTableOffset));
	EXPECT_TRUE(warnings.has("RESOURCE.000 inventory action tables are out of range"));
}

TEST_F(VelmoraSceneRunners, ShortHeadersFailTheTableLoadByTheirLength) {
	struct Case {
		uint32 size;
		const char *warning;
	};
	// The header is one byte and 800 bytes of offsets and sizes; 801 bytes hold
	// the whole offset table, whose entry 50 (0) then points nowhere useful.
	const Case cases[] = {{0, "RESOURCE.000 is too small for inventory action tables"},
	                      {800, "RESOURCE.000 is too small for inventory action tables"},
	                      {801, "RESOURCE.000 inventory action tables are out of range"}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		folder.write("RESOURCE.000", Bytes(c.size, 0));
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		TestSupport::WarningCapture warnings;
		EXPECT_EQ(runGameplayScene(&e, 7000), kSceneFailed);
		EXPECT_TRUE(warnings.has(c.warning));
		EXPECT_EQ(e.gameplayState().gameplayState, 7010); // written before the table load
	}
}

TEST_F(VelmoraSceneRunners, MissingResourceFileFailsTheTableLoad) {
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	TestSupport::WarningCapture warnings;
	// No RESOURCE.000 is written here, so the open itself fails.
	EXPECT_FALSE(loadInventoryActionTables(e.gameplayState(), kFirstCharacterActionTableOffset));
	EXPECT_TRUE(warnings.has("Failed to open RESOURCE.000 inventory action tables"));
}

} // namespace
