#include "savegame.h"

#include "common/memstream.h"
#include "common/textconsole.h"

#include "scene_table.h"

#include <algorithm>
#include <memory>

namespace Velmora {

namespace {

struct FlagRange {
	uint16 first;
	uint16 last;
};

// `sceneFlags` entries that hold a yes/no fact: a load stores 1 for any
// non-zero byte. Every other saved entry is a counter, an id or half of a
// uint16 and keeps its byte.
const FlagRange kBoolSceneFlags[] = {
	{2, 3}, {8, 8}, {10, 10}, {14, 17}, {26, 26}, {28, 36}, {50, 52}, {55, 56}, {59, 71}, {74, 77}, {79, 79},
	{81, 81}, {83, 83}, {85, 88}, {91, 96}, {98, 101}, {103, 108}, {110, 112}, {114, 119}, {121, 124},
	{126, 127}, {129, 131}, {133, 134}, {136, 140}, {143, 144}, {146, 149}, {205, 206}, {213, 213}, {215, 215},
	{217, 218}, {222, 224}, {226, 227}, {230, 230}, {232, 240}, {242, 243}, {245, 253}, {255, 256}, {258, 258},
	{260, 260}, {262, 262}, {267, 272}, {274, 279}, {284, 285}, {288, 289}, {291, 291}, {298, 298}, {300, 300},
	{302, 306}, {308, 309}, {312, 313}, {334, 336}, {338, 339}, {341, 342}, {344, 344}, {346, 347}, {349, 352},
	{354, 364}, {367, 368}, {370, 371}, {376, 376}, {379, 380}, {383, 384}, {386, 386}, {390, 390}, {392, 392},
	{395, 399}, {401, 402}
};

// The saved runs of `sceneFlags`, in body order. Working flags (0, 1, 4, 5),
// the unused entry 11 and the visit mask (332-333, in the trailing block) are
// not among them.
const uint16 kLeadingSharedFlags[] = {2, 3, 6, 7, 8, 9, 10, 12, 13, 14, 15};
const FlagRange kSavedFlagRuns[] = {
	{28, 106}, {18, 25}, {26, 27}, {107, 331}, {334, 402}
};
const uint16 kTrailingSharedFlags[] = {16, 17};

bool isBoolSceneFlag(uint index) {
	for (const FlagRange &r : kBoolSceneFlags) {
		if (index >= r.first && index <= r.last)
			return true;
	}
	return false;
}

void syncSceneFlag(Common::Serializer &s, GameplayState &state, uint index) {
	s.syncAsByte(state.sceneFlags[index]);
	if (s.isLoading() && isBoolSceneFlag(index))
		state.sceneFlags[index] = state.sceneFlags[index] != 0 ? 1 : 0;
}

uint32 remainingBytes(const Common::SeekableReadStream &stream) {
	const int64 pos = stream.pos();
	const int64 size = stream.size();
	if (pos < 0 || size < 0 || pos >= size)
		return 0;
	return (uint32)std::min<int64>(size - pos, 0xFFFFFFFF);
}

} // namespace

void syncStateBool(Common::Serializer &s, bool &value) {
	uint8 b = value ? 1 : 0;
	s.syncAsByte(b);
	if (s.isLoading())
		value = b != 0;
}

void syncUint16Table(Common::Serializer &s, uint16 *values, uint32 count) {
	for (uint32 i = 0; i < count; ++i)
		s.syncAsUint16LE(values[i]);
}

void syncGameplayState(Common::Serializer &s, GameplayState &st) {
	s.syncAsUint16LE(st.gameplayState);
	syncStateBool(s, st.hasSavedActorPose);
	s.syncAsUint16LE(st.savedActorPoseState);
	s.syncAsUint16LE(st.savedActorX);
	s.syncAsUint16LE(st.savedActorY);
	s.syncAsByte(st.savedActorFacing);
	s.syncAsByte(st.savedActorCel);
	s.syncAsUint16LE(st.savedViewportX);
	s.syncAsByte(st.chapterIndex);
	s.syncAsByte(st.inventoryOwner);
	s.syncAsByte(st.ambientMusicCue);
	s.syncAsUint16LE(st.scene9140NextState);
	s.syncAsByte(st.scene9140PlayCount);
	s.syncBytes(st.inventoryCounts, sizeof(st.inventoryCounts));
	s.syncBytes(st.inventoryPageStart, sizeof(st.inventoryPageStart));
	s.syncBytes(&st.inventorySlots[0][0], sizeof(st.inventorySlots));
	s.syncBytes(&st.inventorySlotOfItem[0][0], sizeof(st.inventorySlotOfItem));
	s.syncBytes(&st.inventoryItemCodes[0][0], sizeof(st.inventoryItemCodes));
	syncUint16Table(s, st.inventoryFixedActions, kInventoryFixedActionCount);
	syncUint16Table(s, st.inventoryRelationActions1, kInventoryRelationActionCount);
	syncUint16Table(s, st.inventoryRelationActions2, kInventoryRelationActionCount);
	for (uint16 index : kLeadingSharedFlags)
		syncSceneFlag(s, st, index);
	for (const FlagRange &run : kSavedFlagRuns) {
		for (uint index = run.first; index <= run.last; ++index)
			syncSceneFlag(s, st, index);
	}
	syncStateBool(s, st.musicEnabled);
	syncStateBool(s, st.sfxEnabled);
	syncStateBool(s, st.audioTestEnabled);
	s.syncAsByte(st.musicVolume);
	s.syncAsByte(st.sfxVolume);
	s.syncAsByte(st.speechVolume);
	s.syncAsByte(st.textSpeed);
	s.syncAsByte(st.speechTextMode);
	for (uint16 index : kTrailingSharedFlags)
		syncSceneFlag(s, st, index);
}

bool loadMineVisits(Common::SeekableReadStream &stream, uint16 &mask) {
	if (remainingBytes(stream) < 4)
		return true;
	const int64 tagStart = stream.pos();
	byte tag[4];
	if (stream.read(tag, 4) != 4 || stream.err())
		return false;
	if (READ_BE_UINT32(tag) != kMineVisitsTag)
		return stream.seek(tagStart, SEEK_SET);
	byte value[2];
	// A tag without its two mask bytes is a damaged block, not an old save.
	if (stream.read(value, 2) != 2 || stream.err())
		return false;
	mask = READ_LE_UINT16(value);
	return true;
}

namespace {

struct FlagLimit {
	uint8 limit;
	uint8 replacement;
	uint16 index;
};

// Counters and choices of the rooms: a value above the limit cannot come from
// play and is put back to the value the room starts from (or, where a room
// only ever counts up to the limit, to the limit itself).
const FlagLimit kSceneFlagLimits[] = {
	{1, 0, 90}, {1, 0, 113}, {1, 0, 150}, {1, 0, 152}, {1, 0, 210}, {1, 0, 211}, {1, 0, 212}, {1, 0, 261},
	{1, 0, 283}, {1, 0, 294}, {1, 0, 297}, {1, 0, 299}, {1, 0, 301},
	{2, 0, 37}, {2, 0, 40}, {2, 0, 53}, {2, 0, 54}, {2, 0, 57}, {2, 0, 72}, {2, 0, 73}, {2, 0, 80}, {2, 0, 82},
	{2, 0, 89}, {2, 0, 102}, {2, 0, 109}, {2, 0, 125}, {2, 0, 132}, {2, 0, 135}, {2, 0, 141}, {2, 0, 142},
	{2, 0, 154}, {2, 0, 207}, {2, 0, 209}, {2, 0, 216}, {2, 0, 219}, {2, 0, 220}, {2, 0, 221}, {2, 0, 225},
	{2, 0, 257}, {2, 0, 259}, {2, 0, 263}, {2, 0, 266}, {2, 0, 280}, {2, 0, 281}, {2, 0, 282}, {2, 0, 293},
	{2, 0, 296}, {2, 0, 310}, {2, 0, 311}, {2, 0, 337}, {2, 0, 340}, {2, 0, 345}, {2, 0, 365}, {2, 0, 369},
	{2, 1, 254}, {2, 1, 292}, {2, 1, 295}, {2, 1, 353}, {2, 1, 389},
	{2, 2, 214},
	{3, 0, 97}, {3, 0, 120}, {3, 0, 145}, {3, 0, 151}, {3, 0, 153}, {3, 0, 155}, {3, 0, 264}, {3, 0, 265},
	{3, 0, 372},
	{3, 3, 39},
	{4, 0, 287}, {4, 0, 307}, {4, 0, 343}, {4, 0, 366},
	{5, 0, 58},
	{9, 0, 27},
	{9, 9, 78}, {9, 9, 84},
	{29, 0, 38}
};

// Room 7040's entry 380 is set in any game that has reached rooms 7040..7100
// or holds one of these later chapter-7 facts; a save with them but without
// it is repaired.
const uint16 kChapter7ProgressFlags[] = {377, 381, 382, 383, 384, 386, 390, 392, 395, 397};
const uint16 kRoom7040Flag = 380;
const int kChapter7LaterRoomsFirst = 7040;
const int kChapter7LaterRoomsLast = 7100;

// Room 1090's three entries: 127 goes back to 1 when 126 and 128 are both 0.
const uint16 kRoom1090Flag126 = 126;
const uint16 kRoom1090Flag127 = 127;
const uint16 kRoom1090Flag128 = 128;
// Room 6040's state 0..2; 2 whenever Vuv holds item 95.
const uint16 kRoom6040State = 244;
const uint8 kRoom6040Item = 95;
// Room 2060's value: 72..254 cannot occur and fall back to the default.
const uint16 kRoom2060Value = 208;
const uint8 kRoom2060Default = 42;
// Rooms 2110, 4070 and 5050 share one progress value 0..3, kept in 231 and
// 348; entry 290 keeps only whether it is set.
const uint16 kSharedProgressFlags[] = {231, 290, 348};
const uint16 kSharedProgressFirst = 231;
const uint16 kSharedProgressSet = 290;
const uint16 kSharedProgressLast = 348;
const uint8 kSharedProgressMax = 3;
const uint16 kMineVisitMaskBits = 0x01FF;
const uint16 kFirstMineStation = 5020;
const uint16 kLastMineStation = 5100;
const uint16 kMineStationStep = 10;
const uint16 kChapter7Rescue = 387;

void repairSavedPose(GameplayState &st) {
	if (st.hasSavedActorPose) {
		const bool keep = st.savedActorPoseState == st.gameplayState && isImplementedGameplayState(st.gameplayState) &&
		                  st.savedPosePointInRoom();
		if (!keep)
			st.hasSavedActorPose = false;
	}
	// A dropped pose can come back later: a cancelled trip on the travel screen
	// returns to savedActorPoseState with whatever the fields hold, so they are
	// brought into range whether or not the pose is active now.
	st.savedActorX = std::min<uint16>(st.savedActorX, kRoomWidth - 1);
	st.savedActorY = std::min<uint16>(st.savedActorY, kRoomHeight - 1);
	st.clampSavedPoseFields();
}

void repairChapter7Arrival(GameplayState &st) {
	uint8 &arrival = st.sceneFlags[kRoom7040Flag];
	if (arrival != 0)
		return;
	const int scene = gameplaySceneNumberForState(st.gameplayState);
	bool reached = scene >= kChapter7LaterRoomsFirst && scene <= kChapter7LaterRoomsLast;
	for (uint16 index : kChapter7ProgressFlags)
		reached = reached || st.sceneFlags[index] != 0;
	if (reached)
		arrival = 1;
}

void repairTravelSlots(GameplayState &st) {
	uint8 *slots = st.travelDestinationSlots();
	const uint8 kMaxDestination = 6;
	if (slots[0] > kMaxDestination)
		slots[0] = 0;
	if (slots[1] > kMaxDestination)
		slots[1] = 5;
	for (uint i = 2; i < kTravelDestinationSlotCount; ++i) {
		if (slots[i] == kNoTravelDestination)
			continue;
		bool drop = slots[i] > kMaxDestination;
		for (uint j = 0; j < i && !drop; ++j)
			drop = slots[j] == slots[i];
		if (drop)
			slots[i] = kNoTravelDestination;
	}
}

void repairMural(GameplayState &st) {
	uint8 *mural = &st.sceneFlags[kFlagMuralPermutation];
	bool seen[kMuralTileCount + 1] = {};
	bool valid = true;
	for (uint place = 1; place <= kMuralTileCount && valid; ++place) {
		const uint8 tile = mural[place];
		valid = tile >= 1 && tile <= kMuralTileCount && !seen[tile];
		if (valid)
			seen[tile] = true;
	}
	if (valid)
		return;
	const bool worked = st.sceneFlags[kFlagMuralProgress] >= 2 || st.sceneFlags[kFlagMuralWorked] != 0;
	mural[0] = 0;
	for (uint place = 1; place <= kMuralTileCount; ++place)
		mural[place] = worked ? (uint8)place : 0;
}

void repairSharedProgress(GameplayState &st) {
	uint8 m = 0;
	for (uint16 index : kSharedProgressFlags)
		m = std::max(m, st.sceneFlags[index]);
	m = std::min(m, kSharedProgressMax);
	if (st.sceneFlags[kSharedProgressSet] != 0)
		st.sceneFlags[kSharedProgressSet] = 1;
	st.sceneFlags[kSharedProgressFirst] = m;
	st.sceneFlags[kSharedProgressLast] = m;
}

void repairMineTable(GameplayState &st) {
	for (uint i = 0; i < kMineDestinationCount; ++i) {
		const uint index = kFlagMineDestinations + 2 * i;
		const uint16 room = st.sceneFlagWord(index);
		const bool station = room >= kFirstMineStation && room <= kLastMineStation &&
		                     (room - kFirstMineStation) % kMineStationStep == 0;
		if (room != 0 && !station) {
			st.setSceneFlagWord(index, 0);
			st.sceneFlags[kFlagMineTableBuilt] = 0;
		}
	}
}

} // namespace

void normalizeLoadedGameState(GameplayState &st) {
	st.sceneFlags[kFlagInventoryChanged] = 1;
	st.inventoryOwner = st.currentInventoryOwner();
	st.sceneFlags[kFlagBootstrapWorking0] = 0;
	st.sceneFlags[kFlagInventoryTablesLoaded] = 0;
	st.sceneFlags[kFlagBootstrapWorking4] = 0;
	st.sceneFlags[kFlagUnused11] = 0;
	repairSavedPose(st);
	for (uint8 owner = 0; owner < kInventoryOwnerCount; ++owner)
		st.repairInventoryList(owner);
	repairChapter7Arrival(st);

	uint8 &room6040 = st.sceneFlags[kRoom6040State];
	if (room6040 > 2)
		room6040 = 0;
	if (room6040 == 0 && st.holdsInventoryItem(kOwnerVuv, kRoom6040Item))
		room6040 = 2;

	repairTravelSlots(st);
	for (const FlagLimit &l : kSceneFlagLimits) {
		if (st.sceneFlags[l.index] > l.limit)
			st.sceneFlags[l.index] = l.replacement;
	}
	if (st.sceneFlags[kChapter7Rescue] == 0)
		st.sceneFlags[kChapter7Rescue] = 1;

	if (st.sceneFlags[kRoom1090Flag128] > 2)
		st.sceneFlags[kRoom1090Flag128] = 0;
	if (st.sceneFlags[kRoom1090Flag126] == 0 && st.sceneFlags[kRoom1090Flag128] == 0)
		st.sceneFlags[kRoom1090Flag127] = 1;

	repairMural(st);
	uint8 &room2060 = st.sceneFlags[kRoom2060Value];
	if (room2060 >= 72 && room2060 <= 254)
		room2060 = kRoom2060Default;
	repairSharedProgress(st);
	st.setMineStationVisitMask(st.mineStationVisitMask() & kMineVisitMaskBits);
	repairMineTable(st);
}

Common::Error writeSaveBody(const GameplayState &state, Common::WriteStream &stream) {
	// The body is complete in memory before the first byte reaches the slot.
	Common::MemoryWriteStreamDynamic body(Common::DisposeAfterUse::YES);
	body.reserve(kSaveBodyBytes);
	{
		Common::Serializer s(nullptr, &body);
		Common::Serializer::Version version = kSaveVersionCurrent;
		s.syncVersion(version);
		// Saving only reads the fields; the one routine serves both directions.
		syncGameplayState(s, const_cast<GameplayState &>(state));
	}
	byte trailer[kMineVisitsBlockBytes];
	WRITE_BE_UINT32(trailer, kMineVisitsTag);
	WRITE_LE_UINT16(trailer + 4, state.mineStationVisitMask());
	body.write(trailer, sizeof(trailer));
	if (body.err() || body.size() != kSaveBodyBytes)
		return Common::Error(Common::kWritingFailed);

	if (stream.write(body.getData(), kSaveBodyBytes) != kSaveBodyBytes || stream.err())
		return Common::Error(Common::kWritingFailed);
	return Common::Error(Common::kNoError);
}

Common::Error readSaveBody(Common::SeekableReadStream &stream, GameplayState &state) {
	Common::Serializer s(&stream, nullptr);
	if (!s.syncVersion(kSaveVersionCurrent) || stream.err())
		return Common::Error(Common::kReadingFailed, "Unsupported Velmora Grumlets save version");

	// Read into a fresh state so that any failure leaves the running game alone.
	std::unique_ptr<GameplayState> loaded(new GameplayState());
	const uint32 before = s.bytesSynced();
	syncGameplayState(s, *loaded);
	// A body cut short shows as a read that came back short, not as a position.
	if (stream.err() || s.bytesSynced() - before != kSaveStateBytes)
		return Common::Error(Common::kReadingFailed);

	uint16 mask = loaded->mineStationVisitMask();
	if (!loadMineVisits(stream, mask))
		return Common::Error(Common::kReadingFailed);
	loaded->setMineStationVisitMask(mask);

	if (!isImplementedGameplayState(loaded->gameplayState))
		return Common::Error(Common::kReadingFailed, "Save points to an unsupported gameplay state");

	normalizeLoadedGameState(*loaded);
	state = *loaded;
	return Common::Error(Common::kNoError);
}

} // namespace Velmora
