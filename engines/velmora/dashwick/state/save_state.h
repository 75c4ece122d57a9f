#ifndef VELMORA_DASHWICK_STATE_SAVE_STATE_H
#define VELMORA_DASHWICK_STATE_SAVE_STATE_H

#include "common/rect.h"
#include "common/serializer.h"
#include "common/stream.h"
#include "common/types.h"

namespace Velmora {

/**
 * The whole saved game of the second game: a plain value copied by
 * assignment. The scene, the inventory and the interface fill it before a
 * save and read it back after a load; this type reads and writes it in the
 * "DASH" format and decides whether a state is acceptable at all.
 */
struct DashwickSaveState {
	static const uint16 kVersion = 31;
	static const uint32 kMagic = MKTAG('D', 'A', 'S', 'H');
	static const int kItemSlots = 32;

	uint8 hospital[20] = {};
	uint8 museum[44] = {};
	uint16 museumValue = 0;
	uint32 museumCounter = 0;
	uint8 museumInventory[9] = {};
	uint8 desertSpots[10] = {};
	uint8 desert[53] = {};
	uint32 desertWords[2] = {};
	uint8 desertInventory[12] = {};
	uint8 town[97] = {};
	uint8 townInventory[8] = {};
	uint8 chapter5[21] = {};
	uint8 chapter5Inventory[1] = {};
	uint8 finale[51] = {};
	uint8 finaleInventory[3] = {};
	uint16 room = 5030;
	uint16 position[2] = {623, 447};
	uint16 cameraX = 111;
	uint8 facing = 3;
	uint8 scene5030Flags[6] = {};
	uint8 scene5030Stage = 0;
	uint8 scene5030Outcome = 0;
	uint8 scene5030TableA[20] = {};
	uint8 scene5030TableB[20] = {};
	uint8 itemCount = 0;
	uint8 items[kItemSlots] = {};
	uint8 heldItem = 0;
	uint8 inventoryMode = 0;
	uint8 uiFlag = 0;
	uint8 uiVerbMode = 0;
	uint32 randomSeed = 0;
	uint32 playTime = 0;
	uint8 gameType = 0;
	uint16 cameraY = 0;
	uint8 floorSelector = 1;
	uint8 roomCounters[2] = {};
	uint8 roomFlags[5] = {};
	uint8 roomValue = 0;
	uint8 hospitalInventory[5] = {};

	DashwickSaveState();

	/** Every field in file order, each only from the version that has it. */
	void sync(Common::Serializer &s);
	/** Replaces the whole record from a save stream, even when it returns false. */
	bool read(Common::SeekableReadStream &stream);
	/** Writes a version-31 file; false (nothing written) for an invalid record. */
	bool write(Common::WriteStream &stream) const;
	/** True when every field lies in its range and fits the saved room. */
	bool valid() const;
	/** The chapter of `room`: 1..6, 0 for numbers outside every chapter. */
	uint8 chapter() const;

	/** The size of a save file of `version` (1..31), header included; 0 otherwise. */
	static uint32 fileSize(uint16 version);

private:
	void repairOldVersion(uint16 version);
	bool validRoom() const;
	bool validItems() const;
	bool validProgress() const;
};

/** The highest item id of a chapter's item set: 26, 32, 16, 22 for chapters 3..6, else 19. */
uint8 dashwickHighestItem(uint8 chapter);

/** The chapter of a room number: its thousands digit mapped 1..9 -> 1,1,0,2,3,4,5,6,6. */
uint8 dashwickChapterOf(uint16 room);

} // namespace Velmora

#endif
