// A fresh game cycle's state.

#include "gamestate.h"

#include <gtest/gtest.h>

namespace {

using namespace Glimmark;

TEST(GameState, FreshCycle) {
	// The defaults are checked after the memory mapping has been set up with argument 0.
	MemMapping::initMapping(0);
	GameState state;
	EXPECT_EQ(state.script.location, 0xFFFF);
	EXPECT_EQ(state.script.nextPos, 0xFFFF);
	EXPECT_EQ(state.script.textOffset, 0x3800u);
	EXPECT_EQ(state.script.data, nullptr);
	EXPECT_EQ(state.config.lightGunBiasY, -16);
	EXPECT_EQ(state.config.lightGunOption, 1);
	EXPECT_EQ(state.config.firstRunDone, 1);
	EXPECT_EQ(state.config.noSaveNoticeDone, 1);
	EXPECT_EQ(state.saveInfo.usedSlots, 0);
	EXPECT_EQ(state.mainState, 0);
	// The script writes the main state through its pointer.
	*state.script.state = 3;
	EXPECT_EQ(state.mainState, 3);
}

TEST(GameState, SaveFlagsAddTheLocationBit) {
	GameState state;
	// A flagged script location adds 4 to the flags: the file flag then gives 4 instead of 0, and
	// the temporary-state flag gives 5.
	EXPECT_EQ(saveFlagsFor(state, kSaveFlagFile), 0);
	EXPECT_EQ(saveFlagsFor(state, kSaveFlagInGame), 2);
	state.script.location = Script::kFlaggedLocation;
	EXPECT_EQ(saveFlagsFor(state, kSaveFlagFile), 4);
	EXPECT_EQ(saveFlagsFor(state, kSaveFlagTempState), 5);
}

} // namespace
