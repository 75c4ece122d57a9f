// Start-up and the main flow: where a new game starts for each boot
// parameter, the intro chain's order, the debug start's preparation, the
// travel step, and whole runs of the engine on small game folders.

#include "backend/headless/script.h"

#include "engine_fixture.h"
#include "font_fixture.h"
#include "velmora_fixtures.h"

#include "main_flow.h"
#include "scene_table.h"
#include "scenes/inventory_action_tables.h"
#include "support/warning_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Velmora;
using VelmoraFixtures::Bytes;

// --- Boot decisions -----------------------------------------------------------------

struct BootCase {
	const char *name;
	int bootParam;
	bool demo;
	Common::Language language;
	// The expected result: the start kind, its value and whether only the end card plays.
	BootStartKind kind;
	int value;
	bool endCardOnly;
	const char *warning; // null: none
};

class VelmoraBootStart : public ::testing::TestWithParam<BootCase> {};

TEST_P(VelmoraBootStart, FollowsTheBootParameter) {
	const BootCase &c = GetParam();
	TestSupport::WarningCapture warnings;
	// planBootStart depends only on the boot parameter, the demo flag and the language; its
	// warnings are caught by the capture above.
	const BootStart start = planBootStart(c.bootParam, c.demo, c.language);
	EXPECT_EQ(start.kind, c.kind);
	EXPECT_EQ(start.value, c.value);
	EXPECT_EQ(start.endCardOnly, c.endCardOnly);
	if (c.warning) {
		EXPECT_TRUE(warnings.has(c.warning)) << c.warning;
	} else {
		EXPECT_TRUE(warnings.warnings().empty());
	}
}

const Common::Language ES = Common::ES_ESP;
const Common::Language IT = Common::IT_ITA;

// Absent and unknown parameters start the intro chain at 0. 9030 falls back to 9010 with a
// warning. Room, bootstrap and travel values become table states. 9001 plays the end card only in
// the Spanish demo, and 255 starts the demo ending.
INSTANTIATE_TEST_SUITE_P(
    Cases, VelmoraBootStart,
    ::testing::Values(
        BootCase{"Absent", 0, false, ES, kBootIntroChain, 0, false, nullptr},
        BootCase{"IntroEntry", 9120, false, ES, kBootIntroChain, 9120, false, nullptr},
        BootCase{"Scene9030NeedsItsPredecessor", 9030, false, ES, kBootIntroChain, 9010, false,
                 "Scene 9030 requires the preceding scene; starting from scene 9010 instead"},
        BootCase{"RoomState", 1010, false, ES, kBootTableState, 1010, false, nullptr},
        BootCase{"StateInsideARoom", 1015, false, ES, kBootTableState, 1015, false, nullptr},
        BootCase{"Bootstrap", 7000, false, ES, kBootTableState, 7000, false, nullptr},
        BootCase{"TravelScreen", 65535, false, ES, kBootTableState, 65535, false, nullptr},
        BootCase{"TravelScreenInTheDemo", 65535, true, ES, kBootTableState, 65535, false, nullptr},
        BootCase{"DemoEndCard", 9001, true, ES, kBootDemoEnding, 9001, true, nullptr},
        BootCase{"DemoEnding", 255, true, ES, kBootDemoEnding, 255, false, nullptr},
        BootCase{"EndCardOnlyInTheSpanishDemo", 9001, true, IT, kBootIntroChain, 0, false,
                 "Unsupported Velmora boot parameter 9001; starting normally"},
        BootCase{"EndCardNotInTheFullGame", 9001, false, ES, kBootIntroChain, 0, false,
                 "Unsupported Velmora boot parameter 9001; starting normally"},
        BootCase{"Unknown", 12345, false, ES, kBootIntroChain, 0, false,
                 "Unsupported Velmora boot parameter 12345; starting normally"},
        BootCase{"Negative", -3, false, ES, kBootIntroChain, 0, false,
                 "Unsupported Velmora boot parameter -3; starting normally"}),
    [](const ::testing::TestParamInfo<BootCase> &info) { return std::string(info.param.name); });

// --- Intro chain ----------------------------------------------------------------------

struct ChainCase {
	int entry;
	bool demo;
	// The scenes expected, in order, when the chain starts at entry in the given build.
	std::vector<uint16> scenes;
};

TEST(VelmoraIntroChain, EntryPointPlaysItsSceneAndEveryLaterOne) {
	// The full chain is 9000, 9010, 9100, 9050, 9120, 9110. The demo stops before 9110, so a demo
	// entry at 9110 plays nothing, and entry 0 plays the whole chain.
	const ChainCase cases[] = {
	    {0, false, {9000, 9010, 9100, 9050, 9120, 9110}},
	    {0, true, {9000, 9010, 9100, 9050, 9120}},
	    {9000, false, {9000, 9010, 9100, 9050, 9120, 9110}},
	    {9010, false, {9010, 9100, 9050, 9120, 9110}},
	    {9100, false, {9100, 9050, 9120, 9110}},
	    {9050, true, {9050, 9120}},
	    {9120, false, {9120, 9110}},
	    {9110, false, {9110}},
	    {9110, true, {}},
	};
	for (const ChainCase &c : cases) {
		const Common::Array<uint16> got = introChainScenes(c.entry, c.demo);
		EXPECT_EQ(std::vector<uint16>(got.begin(), got.end()), c.scenes) << c.entry << (c.demo ? " demo" : "");
	}
	// After the chain, the full game moves on to state 7000 and the demo to 4000.
	EXPECT_EQ(introChainFinalState(false), 7000);
	EXPECT_EQ(introChainFinalState(true), 4000);
}

// --- Debug start preparation ---------------------------------------------------------------

TEST(VelmoraBootPreparation, GivesVuvHisPossessions) {
	struct Case {
		bool demo;
		// The inputs are the changing-item flag and Vuv's old code at 95. The outputs are the
		// expected codes at 45 and 95.
		uint8 changingState;
		uint8 oldCode95;
		uint8 code45;
		uint8 code95;
	};
	// Flag 1 keeps the old code 64 at 95 and sets 30 at 45. Flag 9 in the demo writes 24 and 50
	// over the old 63. Flags 0 and 10 give 104 and 50.
	const Case cases[] = {{false, 0, 0xFF, 104, 50}, {false, 1, 64, 30, 64}, {true, 9, 63, 24, 50},
	                      {false, 10, 0xFF, 104, 50}};
	for (const Case &c : cases) {
		GameplayState s;
		s.sceneFlags[kFlagChangingItemState] = c.changingState;
		s.inventoryItemCodes[kOwnerVuv][95] = c.oldCode95;
		// Slot 9 holds a leftover item that the preparation must clear.
		s.inventorySlots[kOwnerVuv][9] = 44; // a leftover the preparation clears
		prepareGameplayStateForBootParam(s, 1010, c.demo);

		const uint8 *codes = s.inventoryItemCodes[kOwnerVuv];
		EXPECT_EQ(codes[0], 0xFF);
		EXPECT_EQ(codes[1], 9);
		EXPECT_EQ(codes[34], 0);
		EXPECT_EQ(codes[108], 70);
		EXPECT_EQ(codes[109], 0xFF);
		EXPECT_EQ(codes[120], 0xFF);
		EXPECT_EQ(codes[45], c.code45);
		EXPECT_EQ(codes[95], c.code95);

		// Vuv's slots start at 1 and hold 106, 9 and 1, with 25 added in the demo.
		// inventorySlotOfItem maps each of those items back to its slot.
		const std::vector<uint8> expected = c.demo ? std::vector<uint8>{106, 9, 1, 25} : std::vector<uint8>{106, 9, 1};
		EXPECT_EQ(s.inventoryCounts[kOwnerVuv], expected.size());
		for (size_t p = 0; p < expected.size(); p++) {
			EXPECT_EQ(s.inventorySlots[kOwnerVuv][p + 1], expected[p]);
			EXPECT_EQ(s.inventorySlotOfItem[kOwnerVuv][expected[p]], p + 1);
		}
		EXPECT_EQ(s.inventorySlots[kOwnerVuv][9], 0);
		EXPECT_EQ(s.inventoryPageStart[kOwnerVuv], 1);
		EXPECT_EQ(s.sceneFlags[2], 1);
		EXPECT_EQ(s.sceneFlags[5], 1);
	}
}

TEST(VelmoraBootPreparation, SetsTheStoryFactsOfThePlace) {
	struct Case {
		int bootParam;
		std::vector<std::pair<uint16, uint8>> flags;
	};
	// Boot parameters 2080 and 2110 share these end-game flags.
	const std::vector<std::pair<uint16, uint8>> endGame = {{206, 1}, {207, 2}, {208, 71}, {209, 2},
	                                                      {210, 1}, {211, 1}, {214, 0}, {222, 1}};
	const Case cases[] = {{2070, {{206, 1}, {207, 1}, {208, 71}}},
	                      {2080, endGame},
	                      {2110, endGame},
	                      {5130, {{121, 1}, {366, 2}}},
	                      {1010, {{206, 0}, {208, 42}, {214, 2}, {121, 0}}}};
	for (const Case &c : cases) {
		GameplayState s;
		prepareGameplayStateForBootParam(s, c.bootParam, false);
		for (const auto &[index, value] : c.flags)
			EXPECT_EQ(s.sceneFlags[index], value) << c.bootParam << " flag " << index;
	}
	// A 9140 boot resets that scene's next state to 1000 and its play count to 0, whatever they
	// held before.
	GameplayState s;
	s.scene9140NextState = 4000;
	s.scene9140PlayCount = 3;
	prepareGameplayStateForBootParam(s, 9140, false);
	EXPECT_EQ(s.scene9140NextState, 1000);
	EXPECT_EQ(s.scene9140PlayCount, 0);
}

// --- Travel step ------------------------------------------------------------------------

TEST(VelmoraTravelSelection, ChoiceOrReturnToTheRoomOfTheTrip) {
	struct Case {
		uint16 selected;
		uint16 savedPoseState;
		bool ok;
		uint16 state;
		bool pose;
	};
	// Choosing 4010 goes there. Cancelling with 0xFFFF returns to the saved pose state 1020 and
	// restores the pose. A saved state of 0xFFFF or 9000 is refused, leaving the state at 0xFFFF.
	const Case cases[] = {{4010, 1020, true, 4010, false},
	                      {0xFFFF, 1020, true, 1020, true},
	                      {0xFFFF, 0xFFFF, false, 0xFFFF, false},
	                      {0xFFFF, 9000, false, 0xFFFF, false}};
	for (const Case &c : cases) {
		GameplayState s;
		s.gameplayState = 0xFFFF;
		s.savedActorPoseState = c.savedPoseState;
		s.sceneFlags[kFlagTripStartChapter] = 3;
		EXPECT_EQ(applyTravelSelection(s, c.selected), c.ok) << c.selected << " from " << c.savedPoseState;
		EXPECT_EQ(s.gameplayState, c.state);
		EXPECT_EQ(s.hasSavedActorPose, c.pose);
		// The trip's starting chapter is cleared only when the selection succeeds.
		EXPECT_EQ(s.sceneFlags[kFlagTripStartChapter], c.ok ? 0 : 3);
	}
}

TEST(VelmoraTravelSelection, ACancelledTripBringsBackOnlyAPoseThatPassesTheLoadChecks) {
	struct Case {
		uint16 x, y;
		uint8 facing, cel;
		uint16 viewportX;
		bool pose;
		uint8 keptFacing, keptCel;
		uint16 keptViewportX;
	};
	// x 1024 or y 480 fail the checks, so the pose is dropped but facing, cel and viewport keep
	// their values. Facing 6, cel 13 and viewport 385 keep the pose but reset those three to 1, 0
	// and 0.
	const Case cases[] = {{500, 300, 3, 4, 200, true, 3, 4, 200},
	                      {1024, 300, 3, 4, 200, false, 3, 4, 200},
	                      {500, 480, 3, 4, 200, false, 3, 4, 200},
	                      {500, 300, 6, 13, 385, true, 1, 0, 0}};
	for (const Case &c : cases) {
		GameplayState s;
		s.savedActorPoseState = 1020;
		s.savedActorX = c.x;
		s.savedActorY = c.y;
		s.savedActorFacing = c.facing;
		s.savedActorCel = c.cel;
		s.savedViewportX = c.viewportX;
		ASSERT_TRUE(applyTravelSelection(s, 0xFFFF));
		EXPECT_EQ(s.gameplayState, 1020);
		EXPECT_EQ(s.hasSavedActorPose, c.pose) << c.x << "," << c.y;
		EXPECT_EQ(s.savedActorFacing, c.keptFacing);
		EXPECT_EQ(s.savedActorCel, c.keptCel);
		EXPECT_EQ(s.savedViewportX, c.keptViewportX);
	}
}

// --- Whole runs ---------------------------------------------------------------------------

class VelmoraRun : public VelmoraTest::HostFixture {
protected:
	/** RESOURCE.000 with a font and, optionally, both characters' inventory tables. */
	void writeGameData(bool withActionTables) {
		VelmoraFixtures::Resource000Builder resource = FontFixture::fontResource(FontFixture::uniformGlyphs());
		if (withActionTables)
			resource.entry(50, Bytes(2 * kInventoryActionTableBytes, 0));
		folder.write("RESOURCE.000", resource.build());
	}

	// Each call builds a new engine on the fixture folder and returns the error its run ends with.
	Common::Error run(const ADGameDescription &d) { return makeEngine(d).run(); }

	VelmoraFixtures::GameFolder folder;
};

// Nothing is written to the folder, so the font in RESOURCE.000 cannot load and the run stops
// there.
TEST_F(VelmoraRun, FontThatCannotBeLoadedEndsTheStart) {
	const Common::Error result = run(VelmoraTest::fullGame());
	EXPECT_EQ(result.getCode(), Common::kReadingFailed);
	EXPECT_STREQ(result.getMessage().c_str(), "Failed to load the Velmora Grumlets font");
}

TEST_F(VelmoraRun, MissingIntroArchiveEndsTheRunWithReadingFailed) {
	// The font loads, so the run gets as far as the intro archive, which is missing.
	writeGameData(false);
	TestSupport::WarningCapture warnings;
	const Common::Error result = run(VelmoraTest::fullGame());
	EXPECT_EQ(result.getCode(), Common::kReadingFailed);
	EXPECT_TRUE(warnings.has("Failed to read RESOURCE.I00 header")) << warnings.all();
}

TEST_F(VelmoraRun, NewGameDrawsItsVariantBytes) {
	writeGameData(false);
	run(VelmoraTest::spanishDemo());
	const GameplayState &s = engine->gameplayState();
	// A new demo game draws each of flags 219 to 221 in the range 0 to 2, and always sets 261 and
	// 266 to 1.
	for (uint flag : {219u, 220u, 221u})
		EXPECT_LE(s.sceneFlags[flag], 2) << flag;
	EXPECT_EQ(s.sceneFlags[261], 1);
	EXPECT_EQ(s.sceneFlags[266], 1);
}

TEST_F(VelmoraRun, DebugStartRunsTheBootstrapThenTheRoomsBootState) {
	writeGameData(true);
	ConfMan.setInt("boot_param", 1010);
	TestSupport::WarningCapture warnings;
	// The fixture holds no chapter-1 archive, so room 1010 fails to load.
	EXPECT_EQ(run(VelmoraTest::fullGame()).getCode(), Common::kReadingFailed);
	const GameplayState &s = engine->gameplayState();
	EXPECT_EQ(s.gameplayState, 1012);
	// Raz holds 4 items from the bootstrap and Vuv 3 from the preparation, before room 1010 fails
	// to load with the run now in state 1012.
	EXPECT_EQ(s.inventoryCounts[kOwnerRaz], 4); // the bootstrap ran first
	EXPECT_EQ(s.inventoryCounts[kOwnerVuv], 3); // then the preparation, without the demo item
}

TEST_F(VelmoraRun, BootIntoTheBootstrapAloneContinuesInRoom7010) {
	writeGameData(true);
	ConfMan.setInt("boot_param", 7000);
	TestSupport::WarningCapture warnings;
	// The game data here holds no room archive for room 7010.
	EXPECT_EQ(run(VelmoraTest::fullGame()).getCode(), Common::kReadingFailed);
	EXPECT_EQ(engine->gameplayState().gameplayState, 7010);
	// Booting into 7000 runs no preparation, so Vuv holds nothing, and the warning names room
	// 7010.
	EXPECT_EQ(engine->gameplayState().inventoryCounts[kOwnerVuv], 0); // no preparation
	EXPECT_TRUE(warnings.saw("7010")) << warnings.all();
}

TEST_F(VelmoraRun, DemoHasNoRowForTheTravelScreen) {
	writeGameData(true);
	ConfMan.setInt("boot_param", 65535);
	EXPECT_EQ(run(VelmoraTest::spanishDemo()).getCode(), Common::kReadingFailed);
	// Vuv holds 4 items, the demo count with item 25, before the travel screen fails to read.
	EXPECT_EQ(engine->gameplayState().inventoryCounts[kOwnerVuv], 4);
}

TEST_F(VelmoraRun, SpanishDemoEndingAloneEndsTheRunWithItsResult) {
	writeGameData(false);
	ConfMan.setInt("boot_param", 9001);
	{
		TestSupport::WarningCapture warnings;
		EXPECT_EQ(run(VelmoraTest::spanishDemo()).getCode(), Common::kReadingFailed);
		EXPECT_TRUE(warnings.has("Failed to read RESOURCE.I00 header")) << warnings.all();
		// The end card path reads RESOURCE.I00 directly and never asks for scene 9000.
		EXPECT_FALSE(warnings.has("Scene 9000 is not available in this build"));
	}

	// With the card's picture and palette the run ends when a key cuts the card short.
	VelmoraFixtures::ChunkArchiveBuilder card;
	for (uint32 chunk = 0; chunk < 8; chunk++)
		card.chunk(chunk, Bytes(4, 0));
	// Chunks 0 to 7 are 4-byte placeholders; chunk 8 is the card's picture and chunk 9 its
	// palette.
	card.chunk(8, Bytes(1024 * 480, 1)).chunk(9, Bytes(768, 20));
	folder.write("RESOURCE.I00", card.build());
	InputScript input;
	Common::Event key;
	key.type = Common::EVENT_KEYDOWN;
	key.kbd.keycode = Common::KEYCODE_a;
	input.add(system->getMillis() + 200, key);
	system->setInputScript(input);
	// A key at 200 ms cuts the card short and the run ends without error, in state 0.
	EXPECT_EQ(run(VelmoraTest::spanishDemo()).getCode(), Common::kNoError);
	EXPECT_EQ(engine->gameplayState().gameplayState, 0);
}

TEST_F(VelmoraRun, StartupSaveThatCannotBeLoadedIsTheRunsError) {
	writeGameData(false);
	ConfMan.setInt("save_slot", 4);
	// With no save in slot 4 the run fails and the state stays 0.
	EXPECT_NE(run(VelmoraTest::fullGame()).getCode(), Common::kNoError);
	EXPECT_EQ(engine->gameplayState().gameplayState, 0);
}

struct LoopCase {
	const char *name;
	uint16 state;
	Common::ErrorCode result;
};

class VelmoraMainLoop : public VelmoraTest::HostFixture, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(VelmoraMainLoop, EndsAsTheStateSays) {
	const LoopCase &c = GetParam();
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	e.gameplayState().gameplayState = c.state;
	// The leave request is set before the loop so the test can check that the loop clears it.
	e.requestLeaveCurrentFlow();
	TestSupport::WarningCapture warnings;
	EXPECT_EQ(e.runMainLoop().getCode(), c.result);
	EXPECT_EQ(e.gameplayState().gameplayState, c.state);
	EXPECT_FALSE(e.leaveCurrentFlowRequested()); // cleared before the scene
}

// States 255 and 0 end the loop without error; 0xFFFF fails because the travel screen's map is
// absent.
INSTANTIATE_TEST_SUITE_P(Cases, VelmoraMainLoop,
                         ::testing::Values(LoopCase{"EndOfTheDemo", 255, Common::kNoError},
                                           LoopCase{"NoGame", 0, Common::kNoError},
                                           LoopCase{"TravelScreenWithoutItsMap", 0xFFFF, Common::kReadingFailed}),
                         [](const ::testing::TestParamInfo<LoopCase> &info) {
	                         return std::string(info.param.name);
                         });

TEST_F(VelmoraRun, QuitRequestEndsTheLoopBeforeAnyScene) {
	VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
	e.gameplayState().gameplayState = 1010;
	// A quit requested before the loop ends it at once: no scene runs and no warnings appear.
	Engine::quitGame();
	TestSupport::WarningCapture warnings;
	EXPECT_EQ(e.runMainLoop().getCode(), Common::kNoError);
	EXPECT_TRUE(warnings.warnings().empty());
}

} // namespace
