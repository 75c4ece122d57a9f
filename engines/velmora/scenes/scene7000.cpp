/*
 * Writes Raz's chapter-7 starting state straight into the gameplay state, then loads the action
 * tables and starts the music. If a table load fails, play() returns false with the state already
 * written and no music started.
 */
#include "scenes/scene7000.h"

#include "common/debug.h"

#include "debug_channels.h"
#include "scenes/inventory_action_tables.h"
#include "velmora.h"

#include <cstring>

namespace Velmora {

namespace {

const uint8 kStartingItems[] = {1, 7, 2, 5};
const uint16 kFirstRoomState = 7010;
const uint8 kChapter = 7;
const uint8 kMusicCue = 12;
const uint8 kMusicVolume = 10;
const char *const kMusicArchive = "RESOURCE.M07";

} // namespace

bool Scene7000::play() {
	GameplayState &state = _engine->gameplayState();

	state.sceneFlags[kFlagBootstrapWorking0] = 1;
	state.sceneFlags[kFlagBootstrapWorking4] = 1;
	// Raz's tables are read below whatever this held.
	state.sceneFlags[kFlagInventoryTablesLoaded] = 0;
	resetInventoryItemCodes(state, kOwnerRaz);

	memset(state.inventorySlots[kOwnerRaz], 0, sizeof(state.inventorySlots[kOwnerRaz]));
	memset(state.inventorySlotOfItem[kOwnerRaz], 0, sizeof(state.inventorySlotOfItem[kOwnerRaz]));
	// Slots count from 1: items 1, 7, 2 and 5 go to slots 1 to 4, and slot 0 stays empty.
	// inventorySlotOfItem maps the other way, so item 7 gives slot 2.
	uint8 position = 0;
	for (uint8 item : kStartingItems) {
		position++;
		state.inventorySlots[kOwnerRaz][position] = item;
		state.inventorySlotOfItem[kOwnerRaz][item] = position;
	}
	// position ends at 4, the number of starting items.
	state.inventoryCounts[kOwnerRaz] = position;
	state.inventoryPageStart[kOwnerRaz] = 1;
	state.sceneFlags[kFlagSecondCharacterStarted] = 1;
	state.sceneFlags[kFlagInventoryChanged] = 1;

	state.gameplayState = kFirstRoomState;
	state.inventoryOwner = kOwnerRaz;
	state.chapterIndex = kChapter;
	state.ambientMusicCue = kMusicCue;

	if (!loadInventoryActionTables(state, kSecondCharacterActionTableOffset))
		return false;

	MusicPlayer &music = _engine->gameplayMusic();
	music.setArchive(kMusicArchive);
	music.playMusicCue(kMusicCue, kMusicVolume, false);
	debugC(1, kDebugInventory, "Scene 7000 initialized gameplay bootstrap; next state=0x%04x", state.gameplayState);
	return true;
}

} // namespace Velmora
