/*
 * Reads, writes and validates the second game's saved record. sync lists every field in file
 * order, each tagged with the first version that stores it, so one routine serves reading, writing
 * and sizing every version from 1 to 31; fields missing from an older file keep the defaults of a
 * fresh record. read resets the record, checks the 6-byte header (big-endian magic, little-endian
 * version), syncs, repairs flags that old versions left unset and returns the verdict of valid;
 * write refuses invalid records. Validation checks fixed ranges, the room's bounds from its room
 * record, per-byte maxima of the progress arrays and the inventory.
 */
#include "dashwick/state/save_state.h"

#include "common/endian.h"
#include "common/memstream.h"

#include "dashwick/rooms/room_records.h"

namespace Velmora {

namespace {

/** A byte of a progress or inventory part whose maximum is not 1. */
struct DashwickByteMax {
	uint8 index;
	uint8 max;
};

// One byte array to check plus its exceptions. A byte whose index is not listed may hold only 0 or
// 1.
struct DashwickPartLimits {
	const uint8 *bytes;
	uint32 size;
	const DashwickByteMax *limits;
	uint32 limitCount;
};

// Takes the arrays by reference so N and M come from their types, and the checked size always
// equals the field's declared size.
template<size_t N, size_t M>
DashwickPartLimits dashwickLimitsOf(const uint8 (&bytes)[N], const DashwickByteMax (&limits)[M]) {
	return {bytes, (uint32)N, limits, (uint32)M};
}

template<size_t N>
DashwickPartLimits dashwickFlagsOf(const uint8 (&bytes)[N]) {
	return {bytes, (uint32)N, nullptr, 0};
}

const DashwickByteMax kDashwickHospitalMax[] = {{6, 2}, {7, 2}, {16, 2}, {17, 2}};
const DashwickByteMax kDashwickHospitalInventoryMax[] = {{0, 2}, {1, 3}};
const DashwickByteMax kDashwickMuseumMax[] = {{0, 3}, {1, 2}, {12, 2}, {14, 2}, {19, 2}, {20, 4}, {21, 2}};
const DashwickByteMax kDashwickMuseumInventoryMax[] = {{3, 2}, {6, 4}};
const DashwickByteMax kDashwickDesertMax[] = {{6, 2},  {10, 2}, {18, 2}, {21, 2}, {24, 3}, {27, 2}, {28, 2},
                              {29, 2}, {32, 2}, {37, 3}, {38, 3}, {41, 2}, {42, 2}, {48, 2}};
const DashwickByteMax kDashwickDesertInventoryMax[] = {{1, 4}, {4, 2}, {5, 2}, {6, 2}, {8, 2}};
// Town byte 89 may reach 99; the constructor starts it at 69, not 0.
const DashwickByteMax kDashwickTownMax[] = {{2, 2},  {5, 2},  {6, 2},  {16, 2}, {18, 2}, {22, 3}, {23, 5}, {26, 3},
                            {27, 2}, {28, 2}, {32, 2}, {35, 2}, {36, 2}, {44, 2}, {51, 3}, {52, 2},
                            {61, 2}, {62, 2}, {63, 2}, {70, 3}, {76, 2}, {89, 99}, {90, 3}};
const DashwickByteMax kDashwickTownInventoryMax[] = {{0, 2}, {1, 2}, {3, 2}, {4, 3}, {5, 5}};
const DashwickByteMax kDashwickChapter5Max[] = {{2, 2}, {3, 3}, {7, 4}, {8, 2}, {16, 3}, {18, 2}};
const DashwickByteMax kDashwickFinaleMax[] = {{2, 3},  {5, 2},  {6, 3},  {7, 2},  {9, 2},  {11, 3}, {12, 31}, {15, 3}, {20, 3},
                              {22, 2}, {23, 2}, {28, 3}, {30, 3}, {34, 2}, {36, 4}, {41, 2},  {47, 2}};
const DashwickByteMax kDashwickFinaleInventoryMax[] = {{0, 2}};

// A byte's maximum is 1 unless an entry names its index; with duplicate entries the last one wins.
// Example: museum byte 20 may be 0..4, while museum byte 2 may only be 0 or 1.
bool dashwickWithinLimits(const DashwickPartLimits &part) {
	for (uint32 i = 0; i < part.size; ++i) {
		uint8 max = 1;
		for (uint32 k = 0; k < part.limitCount; ++k) {
			if (part.limits[k].index == i)
				max = part.limits[k].max;
		}
		if (part.bytes[i] > max)
			return false;
	}
	return true;
}

// The only rooms that chapter 1 saves may name; validRoom also requires a camera X of at least 156
// in room 2020.
const uint16 kDashwickFirstChapterRooms[] = {2020, 2060, 2080};

} // namespace

uint8 dashwickHighestItem(uint8 chapter) {
	switch (chapter) {
	case 3:
		return 26;
	case 4:
		return 32;
	case 5:
		return 16;
	case 6:
		return 22;
	default:
		return 19;
	}
}

// Example: room 5030 has digit 5, index 4, chapter 3. Rooms 3000..3999, below 1000 or from 10000
// up give 0, which valid rejects.
uint8 dashwickChapterOf(uint16 room) {
	static const uint8 kChapterOfDigit[9] = {1, 1, 0, 2, 3, 4, 5, 6, 6};
	const uint32 digit = room / 1000u;
	return (digit >= 1 && digit <= 9) ? kChapterOfDigit[digit - 1] : 0;
}

DashwickSaveState::DashwickSaveState() {
	town[89] = 69;
}

uint8 DashwickSaveState::chapter() const {
	return dashwickChapterOf(room);
}

// The second argument is the first version that stores the field; older versions skip the call.
// The file layout is exactly this sequence, so inserting a call shifts every later field for every
// version. Arrays are split where later versions added bytes.
void DashwickSaveState::sync(Common::Serializer &s) {
	s.syncAsUint16LE(room, 1);
	s.syncAsUint16LE(position[0], 1);
	s.syncAsUint16LE(position[1], 1);
	s.syncAsUint16LE(cameraX, 1);
	s.syncAsByte(facing, 1);
	s.syncBytes(scene5030Flags, 6, 1);
	s.syncAsByte(scene5030Stage, 1);
	s.syncAsByte(scene5030Outcome, 1);
	s.syncBytes(scene5030TableA, 20, 1);
	s.syncBytes(scene5030TableB, 20, 1);
	s.syncAsByte(itemCount, 1);
	s.syncBytes(items, 26, 1);
	s.syncAsByte(heldItem, 1);
	s.syncAsByte(inventoryMode, 1);
	s.syncAsByte(uiFlag, 1);
	s.syncAsByte(uiVerbMode, 1);
	s.syncAsUint32LE(randomSeed, 1);
	s.syncAsUint32LE(playTime, 1);

	// Version 1 files end before these fields, so they keep gameType 0 and floorSelector 1.
	s.syncAsByte(gameType, 2);
	s.syncAsUint16LE(cameraY, 2);
	s.syncAsByte(floorSelector, 2);
	s.syncBytes(roomCounters, 2, 2);
	s.syncBytes(roomFlags, 5, 2);
	s.syncAsByte(roomValue, 2);

	// The hospital array arrives in pieces: bytes 0..4 from version 3, 5..6 from version 4 and
	// 7..19 from version 5, interleaved with its inventory.
	s.syncBytes(hospital, 5, 3);
	s.syncBytes(hospital + 5, 2, 4);
	s.syncBytes(hospitalInventory, 1, 4);
	s.syncBytes(hospital + 7, 13, 5);
	s.syncBytes(hospitalInventory + 1, 4, 5);

	// Museum bytes 9..11 are skipped here and stored only from version 27, at the end of this
	// function.
	s.syncBytes(museum, 9, 6);
	s.syncBytes(museum + 12, 29, 6);
	s.syncBytes(museum + 41, 3, 6);
	s.syncAsUint16LE(museumValue, 6);
	s.syncAsUint32LE(museumCounter, 6);
	s.syncBytes(museumInventory, 9, 6);

	s.syncBytes(desertSpots, 10, 7);
	s.syncBytes(desert, 53, 7);
	s.syncAsUint32LE(desertWords[0], 7);
	s.syncAsUint32LE(desertWords[1], 7);
	s.syncBytes(desertInventory, 12, 7);

	s.syncBytes(town, 5, 8);
	// Item slots 26..31 are stored from version 9 on. In an older file they stay 0, so validItems
	// rejects an itemCount above 26.
	s.syncBytes(items + 26, 6, 9);
	s.syncBytes(town + 5, 16, 9);
	s.syncBytes(town + 21, 9, 10);
	s.syncBytes(townInventory + 2, 2, 10);
	s.syncBytes(town + 30, 1, 10);
	s.syncBytes(town + 31, 9, 11);
	s.syncBytes(town + 40, 8, 12);
	s.syncBytes(town + 48, 13, 13);
	s.syncBytes(townInventory, 1, 13);
	s.syncBytes(town + 61, 33, 14);
	s.syncBytes(townInventory + 1, 1, 14);
	s.syncBytes(townInventory + 4, 4, 14);

	s.syncBytes(chapter5, 11, 15);
	s.syncBytes(chapter5Inventory, 1, 15);
	s.syncBytes(chapter5 + 12, 5, 16);
	s.syncBytes(chapter5 + 17, 4, 17);

	// File order is not array order: finale byte 9 comes before bytes 6..7, and byte 8 is stored
	// only from version 31.
	s.syncBytes(finale, 6, 18);
	s.syncBytes(finale + 9, 1, 18);
	s.syncBytes(finale + 6, 2, 18);
	s.syncBytes(finale + 10, 4, 18);
	s.syncBytes(finale + 14, 2, 19);
	s.syncBytes(finale + 16, 8, 20);
	s.syncBytes(finale + 24, 5, 21);
	s.syncBytes(finale + 29, 2, 22);
	s.syncBytes(finale + 31, 2, 23);
	s.syncBytes(finale + 33, 10, 24);
	s.syncBytes(finaleInventory, 3, 24);
	s.syncBytes(finale + 43, 6, 25);
	s.syncBytes(finale + 49, 2, 26);

	// Bytes added late to earlier parts; reading an older version leaves them 0.
	s.syncBytes(museum + 9, 3, 27);
	s.syncBytes(town + 94, 1, 28);
	s.syncBytes(town + 95, 2, 29);
	s.syncBytes(chapter5 + 11, 1, 30);
	s.syncBytes(finale + 8, 1, 31);
}

// Sizes a version by syncing a default record into memory at that version and adding the 6 header
// bytes, so the result follows any change to sync.
uint32 DashwickSaveState::fileSize(uint16 version) {
	if (version < 1 || version > kVersion)
		return 0;
	DashwickSaveState scratch;
	Common::MemoryWriteStreamDynamic sink(Common::DisposeAfterUse::YES);
	Common::Serializer s(nullptr, &sink);
	s.setVersion(version);
	scratch.sync(s);
	return 6 + s.bytesSynced();
}

bool DashwickSaveState::read(Common::SeekableReadStream &stream) {
	*this = DashwickSaveState();

	byte header[6];
	if (stream.read(header, sizeof(header)) != sizeof(header) || READ_BE_UINT32(header) != kMagic)
		return false;
	const uint16 version = READ_LE_UINT16(header + 4);
	if (version < 1 || version > kVersion)
		return false;

	Common::Serializer s(&stream, nullptr);
	s.setVersion(version);
	sync(s);
	// Repairs run before the stream check and valid(), so the repaired bytes are what gets
	// validated.
	repairOldVersion(version);

	// A file cut short shows up only here, as an error or end of stream; the individual field
	// reads are not checked.
	if (stream.err() || stream.eos())
		return false;
	return valid();
}

void DashwickSaveState::repairOldVersion(uint16 version) {
	// Older releases left flags unset that later rooms rely on; they follow
	// from other progress bytes.
	if (version <= 27) {
		if (town[17] == 0 && town[84] == 1)
			town[17] = 1;
		if (town[83] == 1 && town[18] == 0)
			town[18] = 1;
	}
	// Up to version 28, town byte 96 (stored from version 29) is rebuilt: 1 in room 6210 or when
	// any of town bytes 13..15 is set. Byte 95 is set when a chapter-4 inventory holds item 16.
	if (version <= 28) {
		if (room == 6210)
			town[96] = 1;
		else
			town[96] = (town[13] || town[14] || town[15]) ? 1 : 0;
		if (chapter() == 4) {
			// Clamped because this runs before valid() has checked itemCount against the slot
			// count.
			const uint32 count = itemCount < kItemSlots ? itemCount : (uint32)kItemSlots;
			for (uint32 i = 0; i < count; ++i) {
				if (items[i] == 16)
					town[95] = 1;
			}
		}
	}
}

bool DashwickSaveState::write(Common::WriteStream &stream) const {
	// An invalid record writes nothing, not even the header.
	if (!valid())
		return false;
	byte header[6];
	WRITE_BE_UINT32(header, kMagic);
	WRITE_LE_UINT16(header + 4, kVersion);
	stream.write(header, sizeof(header));

	// sync takes a non-const reference, so this const method syncs a copy.
	DashwickSaveState copy = *this;
	Common::Serializer s(nullptr, &stream);
	s.setVersion(kVersion);
	copy.sync(s);
	return !stream.err();
}

bool DashwickSaveState::validRoom() const {
	const uint32 x = position[0], y = position[1];
	// The fixed extents of rooms 5030..5032, which are checked without a room record. A record
	// that is 1376 wide likewise allows camera X 0..352 through width - 1023.
	const bool fixedBounds = x < 1376 && y < 600 && cameraX <= 352 && cameraY == 0;
	const DashwickRoom *record = findDashwickRoom(room);
	// Sizes are at least 1024 x 600, so the differences cannot wrap.
	const bool recordBounds = record && x < record->width && y < record->height &&
	                          (uint32)cameraX < (uint32)record->width - 1023u &&
	                          (uint32)cameraY < (uint32)record->height - 599u;

	if (gameType == 0) {
		if (room == 5030)
			return fixedBounds;
		return (room == 5021 || room == 5140) && recordBounds;
	}
	if (room >= 5030 && room <= 5032)
		return fixedBounds;
	// Game type 1 needs a room record and a room of at least 4000: 4010 can pass, 2020 never does.
	if (gameType == 1)
		return recordBounds && room >= 4000;

	switch (chapter()) {
	// Chapter 1 uses the record's width like recordBounds, but requires camera Y 0 and one of the
	// three listed rooms.
	case 1: {
		if (!record)
			return false;
		bool known = false;
		for (uint16 r : kDashwickFirstChapterRooms)
			known = known || record->room == r;
		return known && x < record->width && y < record->height && cameraY == 0 &&
		       (uint32)cameraX < (uint32)record->width - 1023u && (record->room != 2020 || cameraX >= 156);
	}
	case 2:
		return recordBounds && room >= 4000;
	default:
		return recordBounds;
	}
}

// Each carried item must be 1..32, no higher than the chapter's highest id, and listed once; a
// non-zero held item must be among them. Example: in chapter 5 (highest 16), item 17 fails. Relies
// on valid having capped itemCount at 32 first.
bool DashwickSaveState::validItems() const {
	const uint8 highest = dashwickHighestItem(chapter());
	bool heldCarried = heldItem == 0;
	for (uint32 i = 0; i < itemCount; ++i) {
		const uint8 item = items[i];
		if (item < 1 || item > 32 || item > highest)
			return false;
		for (uint32 k = 0; k < i; ++k) {
			if (items[k] == item)
				return false;
		}
		heldCarried = heldCarried || item == heldItem;
	}
	return heldCarried;
}

bool DashwickSaveState::validProgress() const {
	// Progress parts use their maxima tables; the chapter 5 inventory, desert spots, scene 5030
	// tables and flags and the room flags are plain 0/1 flags.
	const DashwickPartLimits parts[] = {
	    dashwickLimitsOf(hospital, kDashwickHospitalMax),
	    dashwickLimitsOf(hospitalInventory, kDashwickHospitalInventoryMax),
	    dashwickLimitsOf(museum, kDashwickMuseumMax),
	    dashwickLimitsOf(museumInventory, kDashwickMuseumInventoryMax),
	    dashwickLimitsOf(desert, kDashwickDesertMax),
	    dashwickLimitsOf(desertInventory, kDashwickDesertInventoryMax),
	    dashwickLimitsOf(town, kDashwickTownMax),
	    dashwickLimitsOf(townInventory, kDashwickTownInventoryMax),
	    dashwickLimitsOf(chapter5, kDashwickChapter5Max),
	    dashwickFlagsOf(chapter5Inventory),
	    dashwickLimitsOf(finale, kDashwickFinaleMax),
	    dashwickLimitsOf(finaleInventory, kDashwickFinaleInventoryMax),
	    dashwickFlagsOf(desertSpots),
	    dashwickFlagsOf(scene5030TableA),
	    dashwickFlagsOf(scene5030TableB),
	    dashwickFlagsOf(scene5030Flags),
	    dashwickFlagsOf(roomFlags),
	};
	for (const DashwickPartLimits &part : parts) {
		if (!dashwickWithinLimits(part))
			return false;
	}
	return museumValue < 10000 && museumCounter <= 30000;
}

bool DashwickSaveState::valid() const {
	// gameType values 0..2 are the only ones validRoom handles; chapter 0 means the room number
	// lies outside every chapter.
	if (gameType > 2 || chapter() == 0)
		return false;
	// Coordinates must fit in 15 bits.
	if (position[0] >= 0x8000 || position[1] >= 0x8000 || cameraX >= 0x8000 || cameraY >= 0x8000)
		return false;
	if (facing > 7 || scene5030Stage > 2 || scene5030Outcome > 3 || itemCount > kItemSlots || heldItem > 32 ||
	    inventoryMode > 2 || uiFlag > 1 || (uiVerbMode != 0 && uiVerbMode != 1 && uiVerbMode != 2 && uiVerbMode != 4))
		return false;
	if (!validRoom())
		return false;
	if (floorSelector > 1 || roomCounters[0] > 2 || roomCounters[1] > 2 || roomValue > 4)
		return false;
	if (!validProgress())
		return false;
	// A scene 5030 outcome is set exactly when flag 3 is, and then the stage must be 2.
	if ((scene5030Outcome != 0) != (scene5030Flags[3] != 0))
		return false;
	if (scene5030Flags[3] != 0 && scene5030Stage != 2)
		return false;
	// Runs last because it reads items up to itemCount, which the check above has capped.
	return validItems();
}

} // namespace Velmora
