#ifndef VELMORA_GAMEPLAY_STATE_H
#define VELMORA_GAMEPLAY_STATE_H

#include "common/types.h"

namespace Velmora {

// Inventory geometry. Item ids and list positions both run 1..120; every
// per-item or per-position table keeps a dead entry 0 so ids index it directly.
static const uint kInventoryOwnerCount = 2;
static const uint8 kInventoryMaxItemId = 120;
static const uint kInventoryTableSize = 121;
static const uint kInventoryPanelPositions = 16;
static const uint kInventoryPanelRowLength = 8;
static const uint kInventoryVerbStripCount = 8;
/** `inventoryFixedActions`: index item x 8 + strip, item 0..120, strip 1..8. */
static const uint kInventoryFixedActionCount = kInventoryTableSize * kInventoryVerbStripCount + 1;
/** `inventoryRelationActions1/2`: index first x 121 + second. */
static const uint kInventoryRelationActionCount = kInventoryTableSize * kInventoryTableSize;
/** An `inventoryItemCodes` entry for an item the owner cannot hold. */
static const uint8 kNoInventoryItemCode = 0xFF;

static const uint8 kOwnerVuv = 0;
static const uint8 kOwnerRaz = 1;

static const uint kSceneFlagCount = 403;

// `sceneFlags` entries the engine core itself reads or writes; the rest
// belong to the rooms, which address them by the same fixed indexes.
enum SceneFlagIndex {
	kFlagBootstrapWorking0 = 0,        ///< chapter-7 bootstrap working flag, not saved
	kFlagInventoryTablesLoaded = 1,    ///< not saved; cleared by loading
	kFlagStartingInventoryGiven = 2,
	kFlagSecondCharacterStarted = 3,
	kFlagBootstrapWorking4 = 4,        ///< not saved
	kFlagInventoryChanged = 5,         ///< not saved; the panel redraws while set
	kFlagChangingItemState = 6,        ///< 0..9, picks the tile of the one changing item
	kFlagTapeRecorderState = 7,
	kFlagUnused11 = 11,                ///< no meaning, not saved
	kFlagTravelDestinationSlots = 18,  ///< 8 slots, 18..25, destination ids 0..6 or 0xFF
	kFlagTripStartChapter = 27,
	kFlagMuralProgress = 155,
	kFlagMuralPermutation = 156,       ///< 49 entries; 156 + p holds the tile at place p
	kFlagMuralWorked = 207,
	kFlagMineTableBuilt = 313,
	kFlagMineDestinations = 314,       ///< nine uint16 values, 314..331
	kFlagMineStationVisitMask = 332    ///< uint16, saved only in the trailing block
};

static const uint kTravelDestinationSlotCount = 8;
static const uint8 kNoTravelDestination = 0xFF;
static const uint kMuralTileCount = 48;
static const uint kMineDestinationCount = 9;

// Ranges of the saved actor pose; values outside them never reach a room.
static const uint16 kRoomWidth = 1024;
static const uint16 kRoomHeight = 480;
static const uint16 kMaxViewportX = 384;
static const uint8 kMaxActorFacing = 5;
static const uint8 kMaxActorWalkCel = 12;

/**
 * The whole story state of the first game: everything a save keeps. A plain
 * record held by value in the engine; rooms and services read and write its
 * fields by name and `sceneFlags` by index.
 *
 * Inventory invariants every operation keeps (and loading restores): each
 * count is at most 120; list positions 1..count hold distinct ids 1..120,
 * position 0 and positions past the count hold 0; the reverse index of an
 * item is its list position when held, else 0; the page start is 1, 9, 17,
 * ... and names a page that shows at least one held item.
 */
struct GameplayState {
	uint16 gameplayState;
	bool hasSavedActorPose;
	uint16 savedActorPoseState;
	uint16 savedActorX;
	uint16 savedActorY;
	uint8 savedActorFacing;
	uint8 savedActorCel;
	uint16 savedViewportX;
	uint8 chapterIndex;
	uint8 inventoryOwner;
	uint8 ambientMusicCue;
	uint16 scene9140NextState;
	uint8 scene9140PlayCount;
	uint8 inventoryCounts[kInventoryOwnerCount];
	uint8 inventoryPageStart[kInventoryOwnerCount];
	uint8 inventorySlots[kInventoryOwnerCount][kInventoryTableSize];
	uint8 inventorySlotOfItem[kInventoryOwnerCount][kInventoryTableSize];
	uint8 inventoryItemCodes[kInventoryOwnerCount][kInventoryTableSize];
	uint16 inventoryFixedActions[kInventoryFixedActionCount];
	uint16 inventoryRelationActions1[kInventoryRelationActionCount];
	uint16 inventoryRelationActions2[kInventoryRelationActionCount];
	uint8 sceneFlags[kSceneFlagCount];
	bool musicEnabled;
	bool sfxEnabled;
	bool audioTestEnabled;
	uint8 musicVolume;
	uint8 sfxVolume;
	uint8 speechVolume;
	uint8 textSpeed;
	uint8 speechTextMode;

	GameplayState() { resetToDefaults(); }

	/** Every field to the state of a new engine (also the base a load reads into). */
	void resetToDefaults();

	/** Appends `item` when the owner lacks it and holds fewer than 120 items. */
	void addInventoryItem(uint8 owner, uint8 item);
	/** Removes `item` and closes the gap; the list comes out dense. */
	void removeInventoryItem(uint8 owner, uint8 item);
	/** Whether owner 0 or 1 holds item 1..120 (searched in the list, not the index). */
	bool holdsInventoryItem(uint8 owner, uint8 item) const;

	/**
	 * `inventoryOwner` as a load repairs it: an out-of-range value becomes
	 * Raz. (The gameplay loop and the console read such a value as Vuv.)
	 */
	uint8 currentInventoryOwner() const { return inventoryOwner > kOwnerRaz ? kOwnerRaz : inventoryOwner; }

	/**
	 * Restores the inventory invariants of one owner from whatever the list
	 * holds: clamps the count, keeps the first occurrence of each valid id in
	 * list order, rebuilds the reverse index and the page start. Returns true
	 * when anything had to change.
	 */
	bool repairInventoryList(uint8 owner);

	/** Whether the saved actor point lies in a room. */
	bool savedPosePointInRoom() const { return savedActorX < kRoomWidth && savedActorY < kRoomHeight; }
	/** Brings the saved facing, cel and viewport into their ranges (the values a room can take). */
	void clampSavedPoseFields();

	/** The uint16 stored little-endian in `sceneFlags` entries index, index + 1. */
	uint16 sceneFlagWord(uint index) const;
	void setSceneFlagWord(uint index, uint16 value);

	uint16 mineStationVisitMask() const { return sceneFlagWord(kFlagMineStationVisitMask); }
	void setMineStationVisitMask(uint16 mask) { setSceneFlagWord(kFlagMineStationVisitMask, mask); }

	/** `sceneFlags` entries 18..25. */
	uint8 *travelDestinationSlots() { return &sceneFlags[kFlagTravelDestinationSlots]; }
	const uint8 *travelDestinationSlots() const { return &sceneFlags[kFlagTravelDestinationSlots]; }
};

/**
 * The page start for `count` items: the first page when it fits, else the
 * start of the row pair whose second row holds the last item.
 */
uint8 inventoryPageStartForCount(uint count);

/** Appends like addInventoryItem; true only when this call added the item. */
bool addInventoryItemIfMissing(GameplayState &state, uint8 owner, uint8 item);

/**
 * Rewrites the owner's row of `inventoryItemCodes` with the standard tile
 * codes, as every room load does: the changing item takes its code from
 * `sceneFlags` entry 6, and Vuv's item 95 keeps its alternate tile once it has
 * it. No effect for an owner above 1.
 */
void resetInventoryItemCodes(GameplayState &state, uint8 owner);

/** The tile code of the one changing item for a `sceneFlags` entry 6 value. */
uint8 changingItemCode(uint8 state);

} // namespace Velmora

#endif
