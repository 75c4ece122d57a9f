/*
 * Holds the rules that chapter 5's rooms share. These are the mine's two-lever combination, the
 * destination table kept as words in the saved scene flags, the station-state test, and the
 * per-room table that roomConfig turns into a PlayableSceneConfig. Callers combine the levers with
 * leverCombination and pass the result to mineDestination or setMineDestination.
 */
#include "chapter5/chapter5_state.h"

#include "common/util.h"

#include "gameplay_state.h"
#include "rooms/actor_path.h"
#include "rooms/scene_config.h"

namespace Velmora {

namespace Chapter5 {

namespace {

// Lever values above 2 count as 2, so a combination stays within 0 to 8.
const uint8 kMaxLever = 2;
const uint32 kActorPaletteEntry = 204;
const uint32 kInventoryRowsIndex = 0;
const uint32 kSpeechCueTableOffset = 4405;

struct RoomRow {
	uint16 room;
	SceneResourceLayout layout;
	SceneViewport viewport;
	SceneActorPose pose;
	uint32 actorBank;
	const uint8 *stepTable;
	uint8 walkableMaxRegion;
	uint8 settings;
};

const uint8 kSkip = 1;  ///< no frame is presented before the entry sequence
const uint8 kDepth = 2; ///< scenery hides the actor by depth

// Bits of RoomRow::settings, combined with |.
const RoomRow kRoomRows[] = {
	{5010, {5, 5, 27}, {168, 104, 168}, {611, 370, 4}, 56, kActorPathStepDeltaTableSet87, 8, kSkip},
	{5020, {5, 5, 10}, {72, 0, 72}, {637, 364, 4}, 0, nullptr, 3, kSkip},
	{5030, {5, 5, 16}, {200, 200, 264}, {338, 363, 2}, 0, nullptr, 20, kSkip | kDepth},
	{5040, {5, 5, 17}, {0, 0, 0}, {536, 353, 5}, 0, nullptr, 20, kSkip},
	{5050, {5, 5, 8}, {200, 200, 200}, {308, 402, 2}, 0, nullptr, 20, kSkip},
	{5060, {5, 5, 8}, {0, 0, 0}, {510, 380, 4}, 0, nullptr, 20, kSkip | kDepth},
	{5080, {5, 5, 8}, {80, 80, 80}, {696, 392, 5}, 112, kActorPathStepDeltaTableSet5A, 20, kSkip | kDepth},
	{5090, {5, 5, 7}, {104, 104, 104}, {181, 118, 2}, 112, kActorPathStepDeltaTableSet5A, 20, kSkip | kDepth},
	{5100, {5, 5, 9}, {160, 160, 160}, {448, 409, 2}, 0, nullptr, 1, kSkip},
	{5110, {5, 5, 25}, {104, 104, 104}, {180, 372, 5}, 0, nullptr, 20, kSkip},
	{5120, {5, 5, 21}, {160, 160, 160}, {295, 300, 5}, 0, nullptr, 20, kSkip},
	{5070, {5, 5, 11}, {160, 160, 200}, {739, 470, 5}, 0, nullptr, 3, kSkip},
};

} // namespace

// Example: levers 1 and 2 give 3 × 1 + 2 = 5. A stray 7 for lever A reads as 2, giving 6 + B.
uint8 leverCombination(uint8 leverA, uint8 leverB) {
	return (uint8)(3 * MIN(leverA, kMaxLever) + MIN(leverB, kMaxLever));
}

uint16 mineDestination(const GameplayState &state, uint8 combination) {
	// Each entry takes two flag bytes, so combination 5 is read from flags 324 and 325. A
	// combination of 9 or more reads as 0 and is never written.
	return combination < kStationCount ? state.sceneFlagWord(kFlagDestinationTable + 2u * combination) : 0;
}

void setMineDestination(GameplayState &state, uint8 combination, uint16 destination) {
	if (combination < kStationCount)
		state.setSceneFlagWord(kFlagDestinationTable + 2u * combination, destination);
}

// Example: 5050 is a station. 5011 lies below 5020 and 5105 is not a multiple of 10, so neither is
// one.
bool isMineStation(uint16 state) {
	return state >= kFirstStation && state <= kLastStation && state % 10 == 0;
}

PlayableSceneConfig roomConfig(uint16 room) {
	// A linear search that returns the first row with the number, so row order would only matter
	// for duplicates.
	for (const RoomRow &row : kRoomRows) {
		if (row.room != room)
			continue;
		PlayableSceneConfig config(room, row.layout, row.viewport, row.pose);
		config.setActorResources(row.actorBank, kActorPaletteEntry);
		config.setTextResources(kInventoryRowsIndex, kSpeechCueTableOffset);
		// Rows without a step table leave the config's own step table untouched.
		if (row.stepTable) {
			config.actorPathStepDeltaTable = row.stepTable;
			config.actorPathStepDeltaTableSize = kActorPathStepDeltaTableSize;
		}
		config.walkablePaletteMaxRegion = row.walkableMaxRegion;
		config.skipsPreviewBeforeEntry = (row.settings & kSkip) != 0;
		config.usesActorDepthTest = (row.settings & kDepth) != 0;
		return config;
	}
	// Unknown rooms get a default layout, viewport and pose, with no actor or text resources set.
	return PlayableSceneConfig(room, SceneResourceLayout(), SceneViewport(), SceneActorPose());
}

} // namespace Chapter5

} // namespace Velmora
