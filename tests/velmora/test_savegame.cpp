/*
 * Checks the Velmora save body at the byte level and through the engine's save and load hooks.
 * writeSaveBody must produce a fixed little-endian layout. readSaveBody must round-trip it exactly
 * and refuse bad versions, truncated input and unknown gameplay states without touching the
 * target. It must also accept or skip the optional trailing mine-visit block and repair damaged
 * fields so that a second round trip is exact. The helpers build states, turn them into byte
 * vectors, load them with an optional end position and compare whole objects. Each repair case
 * flows through the same steps: prepare the saved state, patch its bytes, load, then check.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/memstream.h"
#include "common/serializer.h"
#include "engine/advancedDetector.h"

#include "gameplay_state.h"
#include "savegame.h"
#include "velmora.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {
namespace {

using Bytes = std::vector<byte>;

// Body offsets of the fields the tests patch directly.
const uint32 kOffState = 4;
// Matches the layout test, where offset 18 holds the owner byte set to 1.
const uint32 kOffInventoryOwner = 18;
// The first byte after the last flag run and just before the trailing tag. busyState stores false
// here, so the layout test reads 0.
const uint32 kOffMusicEnabled = 61649;
// A 4-byte tag followed by a 2-byte mask, so the body ends at 61659 + 6 = 61665, which is
// kSaveBodyBytes.
const uint32 kOffMineTag = 61659;

/** Body offset of a saved `sceneFlags` entry, from the runs of the body layout. */
uint32 flagOffset(uint index) {
	// These entries occupy consecutive bytes from 61255 in list order. For example, entry 12 is
	// the seventh element, so it sits at 61262 and entry 13 at 61263, which the layout test reads
	// as one word at 61255 + 7.
	const uint16 leading[] = {2, 3, 6, 7, 8, 9, 10, 12, 13, 14, 15};
	for (uint i = 0; i < ARRAYSIZE(leading); ++i) {
		if (leading[i] == index)
			return 61255 + i;
	}
	// The runs are listed in body order, not index order; for example, entries 16 and 17 come last
	// at 61657. Entry 241 falls in the run 107..331, giving 61355 + 134 = 61489.
	const struct { uint first, last; uint32 offset; } runs[] = {
		{28, 106, 61266}, {18, 25, 61345}, {26, 27, 61353}, {107, 331, 61355}, {334, 402, 61580}, {16, 17, 61657}};
	for (const auto &r : runs) {
		if (index >= r.first && index <= r.last)
			return r.offset + (index - r.first);
	}
	// Entries such as 0, 1, 4, 5, 11, 332 and 333 appear in no run. For them the failure is
	// non-fatal and offset 0 is returned, so a caller's patch would then land on the version word.
	ADD_FAILURE() << "entry " << index << " is not in the body";
	return 0;
}

// Defaults to 1012, a room state that the engine test accepts for saving from a menu, so an
// unmodified newState() always loads without the state refusal.
std::unique_ptr<GameplayState> newState(uint16 gameplayState = 1012) {
	std::unique_ptr<GameplayState> s(new GameplayState());
	s->gameplayState = gameplayState;
	return s;
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
// void. On a write error the bytes written so far are still returned, and the size checks of the
// callers catch it.
Bytes saveBody(const GameplayState &s) {
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	EXPECT_EQ(writeSaveBody(s, out).getCode(), Common::kNoError);
	return Bytes(out.getData(), out.getData() + out.size());
}

// When endPos is given it receives the reader's position after the load, which lets tests see
// whether the trailing block was consumed (kOffMineTag versus kOffMineTag + 6).
Common::Error loadBody(const Bytes &b, GameplayState &s, int64 *endPos = nullptr) {
	Common::MemoryReadStream in(b.data(), (uint32)b.size());
	Common::Error e = readSaveBody(in, s);
	if (endPos)
		*endPos = in.pos();
	return e;
}

// Compares the complete object representation, so every member must match, including members that
// the save body does not cover.
bool sameState(const GameplayState &a, const GameplayState &b) {
	return std::memcmp(static_cast<const void *>(&a), static_cast<const void *>(&b), sizeof(GameplayState)) == 0;
}

/** A state whose every saved field differs from the defaults. */
std::unique_ptr<GameplayState> busyState() {
	// The pose state equals the gameplay state, so the loader keeps the pose rather than dropping
	// it as a pose of another state.
	auto s = newState(3061);
	s->hasSavedActorPose = true;
	s->savedActorPoseState = 3061;
	s->savedActorX = 1000;
	s->savedActorY = 400;
	s->savedActorFacing = 4;
	s->savedActorCel = 12;
	s->savedViewportX = 300;
	s->chapterIndex = 3;
	s->inventoryOwner = 1;
	s->ambientMusicCue = 17;
	s->scene9140NextState = 5000;
	s->scene9140PlayCount = 2;
	// Adds items 120 down to 101 to owner 0, so the count byte at 23 reads 20, slot 1 reads 120
	// and slot 20 reads 101.
	for (uint i = 1; i <= 20; ++i)
		s->addInventoryItem(0, (uint8)(121 - i));
	// Owner 1's list starts 121 bytes after owner 0's, so this item lands at 27 + 121 + 1.
	s->addInventoryItem(1, 26);
	s->inventoryPageStart[0] = 1; // scrolled back up
	// Fills the item-code tables that the layout test reads from offset 511.
	resetInventoryItemCodes(*s, 0);
	resetInventoryItemCodes(*s, 1);
	// Starts at 1, so entry 0 keeps its default. Entry 968 becomes 6776, stored at 753 + 1936.
	for (uint i = 1; i < kInventoryFixedActionCount; ++i)
		s->inventoryFixedActions[i] = (uint16)(i * 7);
	// The two relation tables follow each other at 2691 and 31973. Entry 14640 holds 14640 ^
	// 0x5A5A in the first table and 43921 in the second.
	for (uint i = 0; i < kInventoryRelationActionCount; ++i) {
		s->inventoryRelationActions1[i] = (uint16)(i ^ 0x5A5A);
		s->inventoryRelationActions2[i] = (uint16)(i * 3 + 1);
	}
	s->sceneFlags[30] = 1;
	s->sceneFlags[241] = 7; // a counter without a limit
	// Entries 12 and 13 are adjacent in the leading list, so together they read as the word
	// 0x1234.
	s->sceneFlags[12] = 0x34;
	s->sceneFlags[13] = 0x12;
	s->sceneFlags[22] = 3;
	s->sceneFlags[155] = 2;
	// Writes the tiles in reverse order: entry 157 gets 48, entry 158 gets 47, and so on. The
	// mural repair keeps such an arrangement because it is complete and free of repeats.
	for (uint p = 1; p <= kMuralTileCount; ++p)
		s->sceneFlags[156 + p] = (uint8)(49 - p);
	// The word spans entries 314 and 315, read as two bytes at 61355 + 207.
	s->setSceneFlagWord(314, 5060);
	s->sceneFlags[313] = 1;
	// The mask ends up in the last two body bytes, after the tag.
	s->setMineStationVisitMask(0x0155);
	s->sceneFlags[16] = 1;
	s->sceneFlags[17] = 1;
	s->sceneFlags[402] = 1;
	s->musicEnabled = false;
	s->audioTestEnabled = true;
	s->musicVolume = 10;
	s->sfxVolume = 20;
	s->speechVolume = 30;
	s->textSpeed = 40;
	s->speechTextMode = 2;
	s->sceneFlags[kFlagInventoryChanged] = 1;
	return s;
}

// Each case names an offset, a width in bytes and the expected value, which is assembled
// little-endian from the body.
TEST(VelmoraSaveBody, LayoutOfEveryField) {
	auto s = busyState();
	const Bytes b = saveBody(*s);
	ASSERT_EQ(b.size(), kSaveBodyBytes);
	// The body size is pinned exactly, so adding, removing or resizing any field breaks this test.
	EXPECT_EQ(kSaveBodyBytes, 61665u);
	// The item lists start at 27 with 121 bytes per owner. The reverse index at 269 maps an item
	// to its slot, so item 120 is in slot 1. The item codes are at 511 and the fixed actions at
	// 753, two bytes each.
	const struct { uint32 offset; uint32 size; uint32 value; } cases[] = {
		{0, 4, 1},                    // version
		{4, 2, 3061}, {6, 1, 1}, {7, 2, 3061}, {9, 2, 1000}, {11, 2, 400}, {13, 1, 4}, {14, 1, 12}, {15, 2, 300},
		{17, 1, 3}, {18, 1, 1}, {19, 1, 17}, {20, 2, 5000}, {22, 1, 2},
		{23, 1, 20}, {24, 1, 1}, {25, 1, 1}, {26, 1, 1},
		{27 + 1, 1, 120}, {27 + 20, 1, 101}, {27 + 121 + 1, 1, 26},        // item lists
		{269 + 120, 1, 1}, {269 + 121 + 26, 1, 1},                         // reverse index
		{511 + 1, 1, 9}, {511 + 121 + 34, 1, 123},                         // item codes
		{753 + 2 * 968, 2, 968 * 7},
		{2691 + 2 * 14640, 2, 14640 ^ 0x5A5A}, {31973 + 2 * 14640, 2, 14640 * 3 + 1},
		{61255 + 7, 2, 0x1234},        // entries 12-13 as one little-endian value
		{61266 + 2, 1, 1},             // entry 30
		{61345 + 4, 1, 3},             // entry 22
		{61355 + 241 - 107, 1, 7},
		{61355 + 314 - 107, 2, 5060},
		{61580 + 402 - 334, 1, 1},
		{61649, 1, 0}, {61650, 1, 1}, {61651, 1, 1}, {61652, 1, 10}, {61653, 1, 20}, {61654, 1, 30},
		{61655, 1, 40}, {61656, 1, 2}, {61657, 1, 1}, {61658, 1, 1},
		{61659, 4, MKTAG('S', 'I', 'V', 'M')}, // "MVIS" read little-endian
		{61663, 2, 0x0155}};
	for (const auto &c : cases) {
		uint32 v = 0;
		// Assembles the value low byte first; for example, bytes 0x34 and 0x12 give 0x1234.
		for (uint32 i = 0; i < c.size; ++i)
			v |= (uint32)b[c.offset + i] << (8 * i);
		EXPECT_EQ(v, c.value) << "offset " << c.offset;
	}
}

// The target starts in another state with flag 300 set. The exact comparison therefore proves that
// the load overwrites every field instead of merging into the previous game.
TEST(VelmoraSaveBody, RoundTripKeepsTheWholeState) {
	auto original = busyState();
	auto loaded = newState(2000);
	loaded->sceneFlags[300] = 1; // anything of the previous game is gone after the load
	ASSERT_EQ(loadBody(saveBody(*original), *loaded).getCode(), Common::kNoError);
	EXPECT_TRUE(sameState(*loaded, *original));

	// Loading what a load produced changes nothing more.
	auto again = newState();
	// A second save and load of the loaded state must be a fixed point.
	ASSERT_EQ(loadBody(saveBody(*loaded), *again).getCode(), Common::kNoError);
	EXPECT_TRUE(sameState(*again, *loaded));
}

// A fixed-seed linear congruential generator keeps every round reproducible.
TEST(VelmoraSaveBody, DamagedBodiesComeBackStable) {
	// Whatever a body holds, one load repairs it completely: a second round
	// trip of the repaired state is exact, and the invariants hold.
	uint32 seed = 12345;
	for (int round = 0; round < 8; ++round) {
		Bytes b = saveBody(*newState());
		// Randomizes everything after the state word up to the body's end, 61665, including the
		// tag and mask. The trailing block is therefore usually skipped.
		for (uint32 i = kOffState + 2; i < kOffMineTag + 6; ++i) {
			// Takes bits 16 to 23 of the generator, which vary more than its low bits.
			seed = seed * 1103515245 + 12345;
			b[i] = (byte)(seed >> 16);
		}
		// Forces a state word the loader accepts, so the random bytes exercise the repairs rather
		// than the state refusal.
		b[kOffState] = 0x12; // 4114, a room state
		b[kOffState + 1] = 0x10;
		auto first = newState();
		ASSERT_EQ(loadBody(b, *first).getCode(), Common::kNoError) << "round " << round;
		auto second = newState();
		ASSERT_EQ(loadBody(saveBody(*first), *second).getCode(), Common::kNoError);
		// One load must already leave a state that survives another round trip unchanged.
		EXPECT_TRUE(sameState(*first, *second)) << "round " << round;
		for (uint8 o = 0; o < kInventoryOwnerCount; ++o)
			EXPECT_FALSE(second->repairInventoryList(o)) << "round " << round << " owner " << (int)o;
		// Upper bounds of the pose fields and of the owner after repair: X 1023, Y 479, facing 5,
		// cel 12, viewport 384, owner 1.
		EXPECT_LE(second->savedActorX, 1023);
		EXPECT_LE(second->savedActorY, 479);
		EXPECT_LE(second->savedActorFacing, 5);
		EXPECT_LE(second->savedActorCel, 12);
		EXPECT_LE(second->savedViewportX, 384);
		EXPECT_LE(second->inventoryOwner, 1);
	}
}

TEST(VelmoraSaveBody, VersionWord) {
	// Versions 0 and 1 load. Every other version is refused with a reading error and a message.
	const struct { uint32 version; bool accepted; } cases[] = {{0, true}, {1, true}, {2, false}, {0xFFFFFFFF, false}};
	for (const auto &c : cases) {
		Bytes b = saveBody(*busyState());
		// Overwrites only the 4-byte version word, so the rest stays a valid busy body.
		WRITE_LE_UINT32(b.data(), c.version);
		auto s = newState(2010);
		auto before = newState(2010);
		const Common::Error e = loadBody(b, *s);
		if (c.accepted) {
			EXPECT_EQ(e.getCode(), Common::kNoError) << c.version;
			// An accepted version really loads: the state comes from busyState.
			EXPECT_EQ(s->gameplayState, 3061);
		} else {
			EXPECT_EQ(e.getCode(), Common::kReadingFailed) << c.version;
			EXPECT_EQ(e.getMessage(), "Unsupported Velmora Grumlets save version");
			// The target and the reference share the same starting state, so any write by the
			// refused load would show.
			EXPECT_TRUE(sameState(*s, *before));
		}
	}
}

TEST(VelmoraSaveBody, ShortBodiesLeaveTheGameAlone) {
	const Bytes full = saveBody(*busyState());
	// Fewer than 4 bytes fail as a version error because the word cannot be read. From 4 bytes on,
	// the error carries an empty message.
	const struct { uint32 length; const char *message; } cases[] = {
		{0, "Unsupported Velmora Grumlets save version"}, {3, "Unsupported Velmora Grumlets save version"},
		{4, ""}, {5, ""}, {753, ""}, {61000, ""}, {kOffMineTag - 1, ""},
		{kOffMineTag + 5, ""}}; // the tag with one byte of the mask
	for (const auto &c : cases) {
		const Bytes b(full.begin(), full.begin() + c.length);
		auto s = newState(2010);
		// Gives the target an item, so a partly applied load would differ from the copy.
		s->addInventoryItem(0, 5);
		auto before = newState();
		*before = *s;
		const Common::Error e = loadBody(b, *s);
		EXPECT_EQ(e.getCode(), Common::kReadingFailed) << c.length << " bytes";
		EXPECT_EQ(e.getMessage(), c.message) << c.length << " bytes";
		EXPECT_TRUE(sameState(*s, *before)) << c.length << " bytes";
	}
}

TEST(VelmoraSaveBody, TrailingBlockIsOptional) {
	// A body cut at kOffMineTag is a complete save without the block, and each case appends a
	// different tail to it.
	const Bytes full = saveBody(*busyState());
	const Bytes body(full.begin(), full.begin() + kOffMineTag);
	auto withTail = [&](const Bytes &tail) {
		Bytes b = body;
		b.insert(b.end(), tail.begin(), tail.end());
		return b;
	};
	// Each case names the expected mask and the reader position after the load. Short or foreign
	// tails leave the reader at kOffMineTag; the matching tag consumes exactly 6 bytes and ignores
	// anything after them.
	const struct {
		const char *name;
		Bytes tail;
		uint16 mask;
		uint32 endPos;
	} cases[] = {
		{"older save without the block", {}, 0, kOffMineTag},
		{"three stray bytes", {'M', 'V', 'I'}, 0, kOffMineTag},
		{"another tag is left unread", {'A', 'B', 'C', 'D', 1, 2}, 0, kOffMineTag},
		{"the block", {'M', 'V', 'I', 'S', 0x55, 0x01}, 0x0155, kOffMineTag + 6},
		{"the block and more", {'M', 'V', 'I', 'S', 0x02, 0x00, 9, 9}, 0x0002, kOffMineTag + 6},
		{"unused mask bits dropped", {'M', 'V', 'I', 'S', 0xFF, 0xFF}, 0x01FF, kOffMineTag + 6}};
	for (const auto &c : cases) {
		auto s = newState();
		int64 endPos = -1;
		ASSERT_EQ(loadBody(withTail(c.tail), *s, &endPos).getCode(), Common::kNoError) << c.name;
		EXPECT_EQ(s->mineStationVisitMask(), c.mask) << c.name;
		EXPECT_EQ(endPos, (int64)c.endPos) << c.name;
	}
}

TEST(VelmoraSaveBody, StateOutsideTheSceneTableIsRefused) {
	// Each of these is refused with the same message, and the target stays untouched.
	const uint16 states[] = {0, 9000, 3112, 255};
	for (uint16 st : states) {
		auto saved = busyState();
		saved->gameplayState = st;
		auto s = newState(2010);
		auto before = newState(2010);
		const Common::Error e = loadBody(saveBody(*saved), *s);
		EXPECT_EQ(e.getCode(), Common::kReadingFailed) << st;
		EXPECT_EQ(e.getMessage(), "Save points to an unsupported gameplay state");
		EXPECT_TRUE(sameState(*s, *before));
	}
	auto travel = busyState();
	// State 0xFFFF is outside the scene table yet loads, as the engine also allows saving in it.
	travel->gameplayState = 0xFFFF;
	auto s = newState();
	EXPECT_EQ(loadBody(saveBody(*travel), *s).getCode(), Common::kNoError);
}

// prepare edits the state before saving and patch edits the raw bytes; either may be null. check
// runs on the loaded state in every case.
struct RepairCase {
	const char *name;
	std::function<void(GameplayState &)> prepare;
	std::function<void(Bytes &)> patch;
	std::function<void(const GameplayState &)> check;
};

// Writes tiles 1 to kMuralTileCount in order, then overwrites entry 160. With tile 7, entries 160
// and 163 both hold 7 and tile 4 is missing.
void setTiles(GameplayState &s, uint8 tile) {
	for (uint p = 1; p <= kMuralTileCount; ++p)
		s.sceneFlags[156 + p] = (uint8)p;
	s.sceneFlags[160] = tile; // now tile appears twice
}

// Every case saves from newState(), so it starts in 1012 and passes the state check.
const RepairCase kRepairCases[] = {
	{"bool bytes load as 1, counters keep their byte", nullptr,
	 [](Bytes &b) { b[flagOffset(30)] = 7; b[flagOffset(241)] = 7; b[kOffMusicEnabled] = 7; b[flagOffset(16)] = 9; },
	 [](const GameplayState &s) {
		 EXPECT_EQ(s.sceneFlags[30], 1);
		 EXPECT_EQ(s.sceneFlags[16], 1);
		 EXPECT_EQ(s.sceneFlags[241], 7);
		 EXPECT_TRUE(s.musicEnabled);
	 }},
	{"working flags cleared, panel redrawn", nullptr, nullptr,
	 [](const GameplayState &s) {
		 // Needs neither prepare nor patch: after every load, entries 0, 1 and 4 are 0 and entry 5
		 // is 1.
		 EXPECT_EQ(s.sceneFlags[0], 0);
		 EXPECT_EQ(s.sceneFlags[1], 0);
		 EXPECT_EQ(s.sceneFlags[4], 0);
		 EXPECT_EQ(s.sceneFlags[5], 1);
	 }},
	{"owner out of range becomes Raz", nullptr, [](Bytes &b) { b[kOffInventoryOwner] = 9; },
	 [](const GameplayState &s) { EXPECT_EQ(s.inventoryOwner, 1); }},
	{"pose of another state dropped, its fields still in range",
	 [](GameplayState &s) {
		 s.hasSavedActorPose = true;
		 s.savedActorPoseState = 1020;
		 s.savedActorX = 5000;
		 s.savedActorY = 900;
		 s.savedActorFacing = 200;
		 s.savedActorCel = 77;
		 s.savedViewportX = 1000;
	 },
	 nullptr,
	 [](const GameplayState &s) {
		 EXPECT_FALSE(s.hasSavedActorPose);
		 EXPECT_EQ(s.savedActorPoseState, 1020) << "a cancelled trip may still return there";
		 EXPECT_EQ(s.savedActorX, 1023);
		 EXPECT_EQ(s.savedActorY, 479);
		 EXPECT_EQ(s.savedActorFacing, 1);
		 EXPECT_EQ(s.savedActorCel, 0);
		 EXPECT_EQ(s.savedViewportX, 0);
	 }},
	{"pose kept with facing, cel and viewport repaired",
	 [](GameplayState &s) {
		 // The coordinates sit exactly at their limits, so the pose stays. The facing, cel and
		 // viewport are each one past their limit and reset.
		 s.hasSavedActorPose = true;
		 s.savedActorPoseState = s.gameplayState;
		 s.savedActorX = 1023;
		 s.savedActorY = 479;
		 s.savedActorFacing = 6;
		 s.savedActorCel = 13;
		 s.savedViewportX = 385;
	 },
	 nullptr,
	 [](const GameplayState &s) {
		 EXPECT_TRUE(s.hasSavedActorPose);
		 EXPECT_EQ(s.savedActorX, 1023);
		 EXPECT_EQ(s.savedActorFacing, 1);
		 EXPECT_EQ(s.savedActorCel, 0);
		 EXPECT_EQ(s.savedViewportX, 0);
	 }},
	{"pose outside the room dropped",
	 [](GameplayState &s) {
		 // X is one past 1023. Unlike the pose of another state, it drops the pose rather than
		 // being clamped.
		 s.hasSavedActorPose = true;
		 s.savedActorPoseState = s.gameplayState;
		 s.savedActorX = 1024;
	 },
	 nullptr, [](const GameplayState &s) { EXPECT_FALSE(s.hasSavedActorPose); }},
	{"inventory lists rebuilt",
	 [](GameplayState &s) {
		 // Slots 1 to 5 hold 7, 7, 0, 130 and 9. The repaired list keeps the first 7 and the 9, so
		 // the count is 2. The reverse index is rebuilt: item 9 maps to slot 2 and the stale item
		 // 100 maps to 0. The page start moves from 0 to 1.
		 const uint8 raw[] = {0, 7, 7, 0, 130, 9};
		 std::memcpy(s.inventorySlots[0], raw, sizeof(raw));
		 s.inventoryCounts[0] = 5;
		 s.inventoryPageStart[0] = 0;
		 s.inventorySlotOfItem[0][100] = 3;
		 // An impossible owner-1 count of 200 shrinks to the single nonzero slot.
		 s.inventoryCounts[1] = 200;
		 s.inventorySlots[1][1] = 4;
	 },
	 nullptr,
	 [](const GameplayState &s) {
		 EXPECT_EQ(s.inventoryCounts[0], 2);
		 EXPECT_EQ(s.inventorySlots[0][1], 7);
		 EXPECT_EQ(s.inventorySlots[0][2], 9);
		 EXPECT_EQ(s.inventorySlots[0][3], 0);
		 EXPECT_EQ(s.inventorySlotOfItem[0][9], 2);
		 EXPECT_EQ(s.inventorySlotOfItem[0][100], 0);
		 EXPECT_EQ(s.inventoryPageStart[0], 1);
		 EXPECT_EQ(s.inventoryCounts[1], 1);
		 EXPECT_EQ(s.inventorySlotOfItem[1][4], 1);
	 }},
	{"room 7040 entry set by a later room", [](GameplayState &s) { s.gameplayState = 7041; }, nullptr,
	 [](const GameplayState &s) { EXPECT_EQ(s.sceneFlags[380], 1); }},
	{"room 7040 entry set by a later fact", [](GameplayState &s) { s.sceneFlags[397] = 1; }, nullptr,
	 [](const GameplayState &s) { EXPECT_EQ(s.sceneFlags[380], 1); }},
	{"room 7040 entry left alone before", [](GameplayState &s) { s.gameplayState = 7030; }, nullptr,
	 [](const GameplayState &s) { EXPECT_EQ(s.sceneFlags[380], 0); }},
	{"room 6040 state from the held item 95", [](GameplayState &s) { s.sceneFlags[244] = 5; s.addInventoryItem(0, 95); },
	 nullptr, [](const GameplayState &s) { EXPECT_EQ(s.sceneFlags[244], 2); }},
	{"room 6040 state out of range without item 95", [](GameplayState &s) { s.sceneFlags[244] = 3; }, nullptr,
	 [](const GameplayState &s) { EXPECT_EQ(s.sceneFlags[244], 0); }},
	{"travel slots", nullptr,
	 [](Bytes &b) {
		 // Expected repair: the first 0 stays, repeated 5 and 3 and the trailing 0 become 0xFF, 9
		 // becomes 0xFF and 0xFF stays.
		 const byte slots[8] = {0, 5, 5, 9, 0xFF, 3, 3, 0};
		 std::memcpy(&b[flagOffset(18)], slots, 8);
	 },
	 [](const GameplayState &s) {
		 const uint8 expected[8] = {0, 5, 0xFF, 0xFF, 0xFF, 3, 0xFF, 0xFF};
		 EXPECT_EQ(std::memcmp(s.travelDestinationSlots(), expected, 8), 0);
	 }},
	{"first travel slots out of range", nullptr, [](Bytes &b) { b[flagOffset(18)] = 7; b[flagOffset(19)] = 200; },
	 [](const GameplayState &s) {
		 EXPECT_EQ(s.sceneFlags[18], 0);
		 EXPECT_EQ(s.sceneFlags[19], 5);
	 }},
	{"counters above their limit",
	 [](GameplayState &s) {
		 // Some entries reset to 0, such as 90 from 2. Others are clamped, such as 78 from 10 to 9
		 // and 84 from 200 to 9. Entries 301 and 369 stay, and 387 rises from 0 to 1.
		 const struct { uint index; uint8 value; } v[] = {
			 {90, 2}, {37, 3}, {254, 3}, {214, 3}, {97, 4}, {39, 4}, {287, 5}, {58, 6}, {27, 10}, {78, 10}, {84, 200},
			 {38, 30}, {301, 1}, {369, 2}, {387, 0}};
		 for (const auto &e : v)
			 s.sceneFlags[e.index] = e.value;
	 },
	 nullptr,
	 [](const GameplayState &s) {
		 const struct { uint index; uint8 value; } v[] = {
			 {90, 0}, {37, 0}, {254, 1}, {214, 2}, {97, 0}, {39, 3}, {287, 0}, {58, 0}, {27, 0}, {78, 9}, {84, 9},
			 {38, 0}, {301, 1}, {369, 2}, {387, 1}};
		 for (const auto &e : v)
			 EXPECT_EQ(s.sceneFlags[e.index], e.value) << "entry " << e.index;
	 }},
	{"room 1090 entries repaired",
	 [](GameplayState &s) { s.sceneFlags[126] = 0; s.sceneFlags[127] = 0; s.sceneFlags[128] = 3; }, nullptr,
	 [](const GameplayState &s) {
		 EXPECT_EQ(s.sceneFlags[128], 0);
		 EXPECT_EQ(s.sceneFlags[127], 1);
	 }},
	{"room 1090 entry 127 left while 126 is set",
	 [](GameplayState &s) { s.sceneFlags[126] = 1; s.sceneFlags[127] = 0; s.sceneFlags[128] = 1; }, nullptr,
	 [](const GameplayState &s) { EXPECT_EQ(s.sceneFlags[127], 0); }},
	{"mural with a repeated tile reshuffles when untouched", [](GameplayState &s) { setTiles(s, 7); }, nullptr,
	 [](const GameplayState &s) {
		 // A repeated tile with entries 155 and 156 at 0 clears the whole mural block, 156 to 204.
		 for (uint i = 156; i <= 204; ++i)
			 EXPECT_EQ(s.sceneFlags[i], 0) << "entry " << i;
	 }},
	{"mural with a repeated tile is solved once worked",
	 [](GameplayState &s) { setTiles(s, 7); s.sceneFlags[155] = 2; s.sceneFlags[156] = 3; }, nullptr,
	 [](const GameplayState &s) {
		 // Once 155 and 156 are set, the repeated tile gives the solved order instead, and entry
		 // 156 is cleared.
		 EXPECT_EQ(s.sceneFlags[156], 0);
		 for (uint p = 1; p <= 48; ++p)
			 EXPECT_EQ(s.sceneFlags[156 + p], p);
	 }},
	{"valid mural kept with its spare entry",
	 [](GameplayState &s) {
		 for (uint p = 1; p <= 48; ++p)
			 s.sceneFlags[156 + p] = (uint8)(49 - p);
		 s.sceneFlags[156] = 9;
	 },
	 nullptr,
	 [](const GameplayState &s) {
		 // A complete mural keeps its tiles and also the value in entry 156.
		 EXPECT_EQ(s.sceneFlags[156], 9);
		 EXPECT_EQ(s.sceneFlags[157], 48);
	 }},
	{"room 2060 value", [](GameplayState &s) { s.sceneFlags[208] = 100; }, nullptr,
	 [](const GameplayState &s) { EXPECT_EQ(s.sceneFlags[208], 42); }},
	{"room 2060 value below the gap", [](GameplayState &s) { s.sceneFlags[208] = 71; }, nullptr,
	 [](const GameplayState &s) { EXPECT_EQ(s.sceneFlags[208], 71); }},
	{"room 2060 value 255 stays", [](GameplayState &s) { s.sceneFlags[208] = 255; }, nullptr,
	 [](const GameplayState &s) { EXPECT_EQ(s.sceneFlags[208], 255); }},
	{"shared progress agrees in all three rooms",
	 [](GameplayState &s) { s.sceneFlags[231] = 2; s.sceneFlags[290] = 5; s.sceneFlags[348] = 0; }, nullptr,
	 [](const GameplayState &s) {
		 // Entries 231, 290 and 348 move together: 2, 5 and 0 become 3, 1 and 3.
		 EXPECT_EQ(s.sceneFlags[231], 3);
		 EXPECT_EQ(s.sceneFlags[290], 1);
		 EXPECT_EQ(s.sceneFlags[348], 3);
	 }},
	{"mine table with a stray room rebuilt",
	 [](GameplayState &s) { s.sceneFlags[313] = 1; s.setSceneFlagWord(314, 5020); s.setSceneFlagWord(316, 5025); },
	 nullptr,
	 [](const GameplayState &s) {
		 // The first room stays, the stray 5025 word is cleared and flag 313 drops to 0.
		 EXPECT_EQ(s.sceneFlagWord(314), 5020);
		 EXPECT_EQ(s.sceneFlagWord(316), 0);
		 EXPECT_EQ(s.sceneFlags[313], 0);
	 }},
	{"mine table of stations kept",
	 [](GameplayState &s) {
		 s.sceneFlags[313] = 1;
		 // The word for i = 3, at entry 320, is zeroed on the next line. Zero gaps do not trigger
		 // a rebuild.
		 for (uint i = 0; i < 9; ++i)
			 s.setSceneFlagWord(314 + 2 * i, (uint16)(5020 + 10 * i));
		 s.setSceneFlagWord(320, 0);
	 },
	 nullptr,
	 [](const GameplayState &s) {
		 EXPECT_EQ(s.sceneFlags[313], 1);
		 EXPECT_EQ(s.sceneFlagWord(330), 5100);
	 }},
};

class VelmoraSaveRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(VelmoraSaveRepair, Applies) {
	const RepairCase &c = GetParam();
	auto saved = newState();
	if (c.prepare)
		c.prepare(*saved);
	Bytes b = saveBody(*saved);
	if (c.patch)
		c.patch(b);
	auto s = newState();
	ASSERT_EQ(loadBody(b, *s).getCode(), Common::kNoError);
	// check is called unconditionally, so every case must supply it.
	c.check(*s);
}

// gtest accepts only letters, digits and underscores in test names. For example, "room 2060 value"
// becomes room_2060_value.
INSTANTIATE_TEST_SUITE_P(Cases, VelmoraSaveRepair, ::testing::ValuesIn(kRepairCases),
                         [](const ::testing::TestParamInfo<RepairCase> &info) {
	                         std::string name;
	                         for (const char *p = info.param.name; *p; ++p)
		                         name += std::isalnum((unsigned char)*p) ? *p : '_';
	                         return name;
                         });

// Booleans take one byte each, and uint16 tables are written little-endian, which gives 8 bytes
// for two booleans and three words.
TEST(VelmoraSaveBody, SerializerHelpers) {
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	{
		Common::Serializer s(nullptr, &out);
		bool t = true, f = false;
		uint16 table[3] = {0x0102, 0xA0B0, 7};
		syncStateBool(s, t);
		syncStateBool(s, f);
		syncUint16Table(s, table, 3);
		EXPECT_EQ(s.bytesSynced(), 8u);
	}
	const byte expected[] = {1, 0, 0x02, 0x01, 0xB0, 0xA0, 7, 0};
	ASSERT_EQ(out.size(), 8);
	EXPECT_EQ(std::memcmp(out.getData(), expected, 8), 0);

	// On reading, any nonzero byte such as 0x80 loads as true.
	const byte in[] = {0x80, 0, 0x34, 0x12};
	Common::MemoryReadStream stream(in, sizeof(in));
	Common::Serializer s(&stream, nullptr);
	bool a = false, z = true;
	uint16 v = 0;
	syncStateBool(s, a);
	syncStateBool(s, z);
	syncUint16Table(s, &v, 1);
	EXPECT_TRUE(a);
	EXPECT_FALSE(z);
	EXPECT_EQ(v, 0x1234);
}

// Not run by default: regenerates the seed corpus of the save-body fuzz
// target (run with --gtest_also_run_disabled_tests and this test's name).
TEST(VelmoraSaveBody, DISABLED_WriteFuzzSeeds) {
	const std::string dir = std::string(QUARNEL_TEST_SOURCE_DIR) + "/fuzz/corpus/velmora_save_body/";
	const Bytes busy = saveBody(*busyState());
	// A 64-byte prefix with version word 2, which is refused before the body is read.
	Bytes versionTwo(busy.begin(), busy.begin() + 64);
	versionTwo[0] = 2;
	Bytes damaged = busy;
	// Each damaged byte triggers a repair covered above: the owner, travel slot 18 and a repeated
	// mural tile at entry 160.
	damaged[kOffInventoryOwner] = 9;
	damaged[flagOffset(18)] = 9;
	damaged[flagOffset(160)] = 7;
	const struct { const char *name; Bytes bytes; } seeds[] = {
		{"new_game", saveBody(*newState())},
		{"busy_with_mine_visits", busy},
		{"busy_without_trailing_block", Bytes(busy.begin(), busy.begin() + kOffMineTag)},
		{"damaged_fields", damaged},
		{"cut_short", Bytes(busy.begin(), busy.begin() + 900)},
		{"version_2", versionTwo}};
	for (const auto &seed : seeds) {
		// The directory must already exist. ASSERT_NE stops the test at the first seed that cannot
		// be opened.
		FILE *f = std::fopen((dir + seed.name).c_str(), "wb");
		ASSERT_NE(f, nullptr) << dir << seed.name;
		EXPECT_EQ(std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), f), seed.bytes.size());
		std::fclose(f);
	}
}

// --- The engine's hooks -----------------------------------------------------

const ADGameDescription kGameDescription = {
	"grumlets", "", {AD_LISTEND}, Common::EN_ANY, Common::kPlatformWindows, ADGF_NO_FLAGS, ""};

// Each test gets a fresh config domain holding host audio and text settings, and an engine built
// after them.
class VelmoraSaveEngine : public ::testing::Test {
protected:
	void SetUp() override {
		ConfMan.addGameDomain("velmora-save-test");
		ConfMan.setActiveDomain("velmora-save-test");
		// The load test expects these values to appear as 100, 200, 0 and 200, with music disabled
		// because of the mute flag.
		ConfMan.setInt("music_volume", 128);
		ConfMan.setInt("sfx_volume", 256);
		ConfMan.setInt("speech_volume", 0);
		ConfMan.setInt("talkspeed", 255);
		ConfMan.setBool("music_mute", true);
		engine.reset(new VelmoraEngine(nullptr, &kGameDescription));
	}
	void TearDown() override {
		// The engine is destroyed before its config domain is removed.
		engine.reset();
		ConfMan.removeGameDomain("velmora-save-test");
		ConfMan.setActiveDomain("");
	}

	Bytes saveFromMenu() {
		// Saving is only allowed from a gameplay menu, so the flag is raised just for the call.
		engine->setInGameplayMenu(true);
		Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
		EXPECT_EQ(engine->saveGameStream(&out).getCode(), Common::kNoError);
		engine->setInGameplayMenu(false);
		return Bytes(out.getData(), out.getData() + out.size());
	}

	std::unique_ptr<VelmoraEngine> engine;
};

TEST_F(VelmoraSaveEngine, SavingOnlyFromAMenuOverARoom) {
	GameplayState &st = engine->gameplayState();
	const struct { uint16 state; bool inMenu; bool allowed; } cases[] = {
		{1012, true, true}, {0xFFFF, true, true}, {1012, false, false}, {9000, true, false}, {0, true, false}};
	for (const auto &c : cases) {
		st.gameplayState = c.state;
		engine->setInGameplayMenu(c.inMenu);
		EXPECT_EQ(engine->canSaveGameStateCurrently(), c.allowed) << c.state << " " << c.inMenu;
		Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
		const Common::Error e = engine->saveGameStream(&out, true);
		if (c.allowed) {
			EXPECT_EQ(e.getCode(), Common::kNoError);
			EXPECT_EQ(out.size(), (int64)kSaveBodyBytes);
		} else {
			EXPECT_EQ(e.getCode(), Common::kWritingFailed);
			EXPECT_EQ(e.getMessage(), "Cannot save while a Velmora Grumlets scene action is running");
			EXPECT_EQ(out.size(), 0) << "nothing reaches the slot";
		}
	}
}

TEST_F(VelmoraSaveEngine, WriteErrorOfTheSlotIsReported) {
	engine->gameplayState().gameplayState = 1012;
	engine->setInGameplayMenu(true);
	Bytes room(1000);
	// A fixed 1000-byte stream cannot take the 61665-byte body, so the write fails.
	Common::MemoryWriteStream small(room.data(), (uint32)room.size());
	EXPECT_EQ(engine->saveGameStream(&small).getCode(), Common::kWritingFailed);
}

TEST_F(VelmoraSaveEngine, LoadingNeedsAStartedGame) {
	// A new engine's gameplay state refuses loading until a state is set.
	EXPECT_FALSE(engine->canLoadGameStateCurrently());
	engine->gameplayState().gameplayState = 1000;
	EXPECT_TRUE(engine->canLoadGameStateCurrently());
}

TEST_F(VelmoraSaveEngine, LoadLeavesTheSceneAndKeepsTheHostSettings) {
	GameplayState &st = engine->gameplayState();
	st.gameplayState = 2051;
	st.musicVolume = 7;
	st.addInventoryItem(0, 33);
	// The save records 2051, music volume 7 and item 33. Afterwards the state and item are changed
	// to prove the load restores them.
	const Bytes b = saveFromMenu();

	st.gameplayState = 4010;
	st.removeInventoryItem(0, 33);
	Common::MemoryReadStream in(b.data(), (uint32)b.size());
	ASSERT_EQ(engine->loadGameStream(&in).getCode(), Common::kNoError);
	EXPECT_EQ(st.gameplayState, 2051);
	EXPECT_TRUE(st.holdsInventoryItem(0, 33));
	EXPECT_TRUE(engine->leaveCurrentFlowRequested());
	EXPECT_FALSE(st.musicEnabled);
	// The audio and text values come from the config domain, not from the saved 7.
	EXPECT_EQ(st.musicVolume, 100);
	EXPECT_EQ(st.sfxVolume, 200);
	EXPECT_EQ(st.speechVolume, 0);
	EXPECT_EQ(st.textSpeed, 200);
}

TEST_F(VelmoraSaveEngine, FailedLoadChangesNothing) {
	GameplayState &st = engine->gameplayState();
	st.gameplayState = 2051;
	const Bytes full = saveFromMenu();
	ASSERT_EQ(full.size(), kSaveBodyBytes);
	// Cutting 10 bytes leaves the trailing block short, which fails the load.
	const Bytes b(full.begin(), full.begin() + (kSaveBodyBytes - 10));
	st.gameplayState = 4010;
	auto before = newState();
	*before = st;
	Common::MemoryReadStream in(b.data(), (uint32)b.size());
	EXPECT_EQ(engine->loadGameStream(&in).getCode(), Common::kReadingFailed);
	EXPECT_TRUE(sameState(st, *before));
	EXPECT_FALSE(engine->leaveCurrentFlowRequested());
	// A null stream is also reported as a reading failure.
	EXPECT_EQ(engine->loadGameStream(nullptr).getCode(), Common::kReadingFailed);
}

TEST_F(VelmoraSaveEngine, SyncGameStreamServesBothDirections) {
	GameplayState &st = engine->gameplayState();
	st.gameplayState = 3061;
	st.sceneFlags[300] = 1;
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	{
		Common::Serializer s(nullptr, &out);
		EXPECT_EQ(engine->syncGameStream(s).getCode(), Common::kNoError);
		// kSaveStateBytes is the count that the serializer reports for one full sync.
		EXPECT_EQ(s.bytesSynced(), kSaveStateBytes);
	}
	// Resets between the directions, so the restored values can only come from the stream.
	st.resetToDefaults();
	Common::MemoryReadStream in(out.getData(), (uint32)out.size());
	Common::Serializer s(&in, nullptr);
	EXPECT_EQ(engine->syncGameStream(s).getCode(), Common::kNoError);
	EXPECT_EQ(st.gameplayState, 3061);
	EXPECT_EQ(st.sceneFlags[300], 1);
}

} // namespace
} // namespace Velmora
