#include <gtest/gtest.h>

#include "common/memstream.h"

#include "gameplay_state.h"
#include "savegame.h"

#include <memory>

using namespace Velmora;

namespace {

/** Saves `saved` and loads it back into a fresh state. */
std::unique_ptr<GameplayState> reload(const GameplayState &saved) {
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	EXPECT_EQ(writeSaveBody(saved, out).getCode(), Common::kNoError);
	Common::MemoryReadStream in(out.getData(), out.size());
	std::unique_ptr<GameplayState> loaded(new GameplayState());
	EXPECT_EQ(readSaveBody(in, *loaded).getCode(), Common::kNoError);
	return loaded;
}

// Chapter 4's story flags: the largest value play can leave, the first value
// it cannot, and what a loaded game holds instead.
TEST(VelmoraChapterFourStory, LoadedFlagsOutOfRangeFallBack) {
	const struct {
		uint16 flag;
		uint8 highest;
		uint8 damaged;
		uint8 fallback;
	} cases[] = {
	    {261, 1, 2, 0}, {263, 2, 3, 0}, {264, 3, 4, 0}, {265, 3, 4, 0}, {266, 2, 3, 0}, {281, 2, 3, 0},
	    {282, 2, 3, 0}, {283, 1, 2, 0}, {287, 4, 5, 0}, {292, 2, 3, 1}, {293, 2, 3, 0}, {294, 1, 2, 0},
	    {295, 2, 3, 1}, {296, 2, 3, 0}, {297, 1, 2, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.flag);
		GameplayState saved;
		saved.gameplayState = 4060;
		saved.sceneFlags[c.flag] = c.highest;
		EXPECT_EQ(c.highest, reload(saved)->sceneFlags[c.flag]);
		saved.sceneFlags[c.flag] = c.damaged;
		EXPECT_EQ(c.fallback, reload(saved)->sceneFlags[c.flag]);
	}
}

// The poker counter counts up to 60 and the chapter's states survive a save.
TEST(VelmoraChapterFourStory, CountersAndStatesKeepTheirValues) {
	for (uint16 state : {4000, 4012, 4051, 4091, 4104, 4111}) {
		SCOPED_TRACE(state);
		GameplayState saved;
		saved.gameplayState = state;
		saved.sceneFlags[286] = 60;
		const std::unique_ptr<GameplayState> loaded = reload(saved);
		EXPECT_EQ(state, loaded->gameplayState);
		EXPECT_EQ(60, loaded->sceneFlags[286]);
	}
}

} // namespace
