/*
 * Checks the DashwickSaveState file format: the size each version 1..31 has, the round trip
 * through write() and read(), the header and length checks read() makes, the defaults and repairs
 * older versions get, the field ranges valid() enforces, and the room-to-chapter mapping. Files
 * are built in two ways. written() goes through write(), which validates first. encode() writes
 * the 6-byte header itself and calls sync() directly for any version, so tests can make old or
 * invalid files. decode() always goes through read(), so every read-back is checked the same way.
 */
#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/memstream.h"
#include "common/serializer.h"

#include "dashwick/state/save_state.h"

#include <functional>
#include <vector>

namespace Velmora {
namespace {

using Bytes = std::vector<byte>;

/** A state's bytes as a file of `version`, written whether or not it is valid. */
Bytes encode(const DashwickSaveState &state, uint16 version) {
	// The header is laid out by hand. The magic is stored big-endian in bytes 0..3, so its bytes
	// appear in text order (the write test expects "DASH" there). The version follows,
	// little-endian, in bytes 4..5.
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	byte header[6];
	WRITE_BE_UINT32(header, DashwickSaveState::kMagic);
	WRITE_LE_UINT16(header + 4, version);
	out.write(header, 6);
	// sync() runs on a copy because it takes a non-const state. The serializer has only an output
	// stream, so it writes, and its version decides which fields go out: version 1 gives 102
	// bytes.
	DashwickSaveState copy = state;
	Common::Serializer s(nullptr, &out);
	s.setVersion(version);
	copy.sync(s);
	return Bytes(out.getData(), out.getData() + out.size());
}

// Every read-back goes through read(), which returns false for a refused header, a file too short
// for its version, or a state that fails the checks.
bool decode(const Bytes &file, DashwickSaveState &state) {
	Common::MemoryReadStream in(file.data(), (uint32)file.size());
	return state.read(in);
}

// EXPECT_TRUE is used rather than ASSERT_TRUE because gtest's ASSERT macros need a void function.
// After a refused write the stream is empty, so an empty vector comes back.
Bytes written(const DashwickSaveState &state) {
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	EXPECT_TRUE(state.write(out));
	return Bytes(out.getData(), out.getData() + out.size());
}

/** A full-game state in room 6210 (chapter 4) carrying three items. */
DashwickSaveState townState() {
	// Every field set here lies inside the ranges valid() checks, so the "as built" case passes.
	// Held item 7 is one of the three carried items, town[23] = 5 sits one under the refused 6,
	// and the museum values sit exactly on the accepted maxima 9999 and 30000.
	DashwickSaveState s;
	s.gameType = 2;
	s.room = 6210;
	s.position[0] = 430;
	s.position[1] = 540;
	s.cameraX = 0;
	s.itemCount = 3;
	s.items[0] = 5;
	s.items[1] = 7;
	s.items[2] = 27;
	s.heldItem = 7;
	s.uiVerbMode = 4;
	s.randomSeed = 0xDEADBEEF;
	s.playTime = 123456789;
	s.desertWords[1] = 0xFFFFFFFF;
	s.town[96] = 1;
	s.town[23] = 5;
	s.finale[8] = 1;
	s.museumValue = 9999;
	s.museumCounter = 30000;
	return s;
}

TEST(DashwickSaveState, FileSizesByVersion) {
	// Sizes only grow from version to version. Version 31, the newest, gives the 468-byte file
	// that written() produces.
	const uint32 sizes[] = {102, 114, 119, 122, 139, 195, 278, 283, 305, 317, 326, 334, 348, 386, 398, 403,
	                        407, 420, 422, 430, 435, 437, 439, 452, 458, 460, 463, 464, 466, 467, 468};
	for (uint16 v = 1; v <= 31; ++v)
		EXPECT_EQ(DashwickSaveState::fileSize(v), sizes[v - 1]) << v;
	EXPECT_EQ(DashwickSaveState::fileSize(0), 0u);
	EXPECT_EQ(DashwickSaveState::fileSize(32), 0u);
}

// Byte offsets follow from the layout. The room sits at byte 6, right after magic and version. The
// play time fills bytes 98..101, which are the last four bytes of a 102-byte version-1 file. Byte
// 467 is the last of 468.
TEST(DashwickSaveState, WriteAndReadBack) {
	const DashwickSaveState state = townState();
	ASSERT_TRUE(state.valid());
	const Bytes file = written(state);
	ASSERT_EQ(file.size(), 468u);
	EXPECT_EQ(0, memcmp(file.data(), "DASH", 4));
	EXPECT_EQ(READ_LE_UINT16(file.data() + 4), 31);
	EXPECT_EQ(READ_LE_UINT16(file.data() + 6), 6210);
	EXPECT_EQ(READ_LE_UINT32(file.data() + 98), 123456789u);
	EXPECT_EQ(file[467], 1); // finale byte 8 comes last

	// Writing the read-back state again must give identical bytes, so no field is lost or altered
	// on the way through.
	DashwickSaveState back;
	ASSERT_TRUE(decode(file, back));
	EXPECT_EQ(written(back), file);
	EXPECT_EQ(back.randomSeed, 0xDEADBEEFu);
	EXPECT_EQ(back.items[2], 27);

	// Trailing bytes are not read; a missing last byte fails the read.
	Bytes longer = file;
	longer.push_back(0x55);
	EXPECT_TRUE(decode(longer, back));
	// Dropping one byte leaves 467 of the 468 bytes a version-31 file needs.
	Bytes shorter(file.begin(), file.end() - 1);
	EXPECT_FALSE(decode(shorter, back));
}

TEST(DashwickSaveState, HeaderRefusals) {
	const Bytes good = written(townState());
	struct Case {
		const char *what;
		std::function<void(Bytes &)> edit;
	} cases[] = {
	    {"magic in the other byte order", [](Bytes &f) { memcpy(f.data(), "HSAD", 4); }},
	    {"version 0", [](Bytes &f) { WRITE_LE_UINT16(f.data() + 4, 0); }},
	    {"version 32", [](Bytes &f) { WRITE_LE_UINT16(f.data() + 4, 32); }},
	    {"header only", [](Bytes &f) { f.resize(6); }},
	    {"empty", [](Bytes &f) { f.clear(); }},
	};
	for (const Case &c : cases) {
		// Each case edits a fresh copy of the same good file, so each refusal comes from its own
		// edit alone.
		Bytes f = good;
		c.edit(f);
		DashwickSaveState s;
		EXPECT_FALSE(decode(f, s)) << c.what;
	}
	// A refused write writes nothing.
	DashwickSaveState bad = townState();
	// Facing 8 is out of range (see the validity cases), so write() refuses before putting out
	// even the header.
	bad.facing = 8;
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	EXPECT_FALSE(bad.write(out));
	EXPECT_EQ(out.size(), 0u);
}

TEST(DashwickSaveState, OldVersionsKeepDefaultsOfLaterFields) {
	// Version 1: the demo state in scene 5030, nothing after the play time.
	DashwickSaveState demo;
	// items[27] and gameType are moved off their defaults. A version-1 file ends before them, so
	// the fresh `back` must keep its defaults (gameType 0, floorSelector 1, town[89] 69), while
	// item slot 0 does come through.
	demo.itemCount = 1;
	demo.items[0] = 3;
	demo.items[27] = 9; // not in a version-1 file
	demo.gameType = 1;  // nor this
	const Bytes v1 = encode(demo, 1);
	ASSERT_EQ(v1.size(), 102u);
	DashwickSaveState back;
	ASSERT_TRUE(decode(v1, back));
	EXPECT_EQ(back.gameType, 0);
	EXPECT_EQ(back.floorSelector, 1);
	EXPECT_EQ(back.town[89], 69);
	EXPECT_EQ(back.items[27], 0);
	EXPECT_EQ(back.items[0], 3);

	// A version-1 file outside the three demo rooms never validates.
	DashwickSaveState museum = townState();
	// Position, an empty inventory and no held item keep every other check from being the cause,
	// so the refusal rests on room 4060 appearing in a version-1 file.
	museum.room = 4060;
	museum.position[0] = 100;
	museum.position[1] = 100;
	museum.itemCount = 0;
	museum.heldItem = 0;
	EXPECT_FALSE(decode(encode(museum, 1), back));

	// Version 9 stores the last six item slots after the first town bytes.
	DashwickSaveState town = townState();
	// A fourth carried item makes the slot findable in the file. v9[64 + 3] holding 30 places item
	// slot 3 at byte 67, which means the item slots start at byte 64 in a version-9 file.
	town.itemCount = 4;
	town.items[3] = 30;
	town.items[26] = 0; // slot 26 lies before 30's
	const Bytes v9 = encode(town, 9);
	ASSERT_EQ(v9.size(), 305u);
	EXPECT_EQ(v9[64 + 3], 30);
	ASSERT_TRUE(decode(v9, back));
	EXPECT_EQ(back.items[3], 30);
	// finale[8], set to 1 in townState, reads back as 0, so a version-9 file holds no finale
	// bytes.
	EXPECT_EQ(back.finale[8], 0);
}

TEST(DashwickSaveState, RepairsOfOldVersions) {
	struct Case {
		const char *what;
		uint16 version;
		std::function<void(DashwickSaveState &)> edit;
		std::function<bool(const DashwickSaveState &)> expect;
	} cases[] = {
	    {"v28 in room 6210 sets town 96", 28, [](DashwickSaveState &s) { s.town[96] = 0; },
	     [](const DashwickSaveState &s) { return s.town[96] == 1; }},
	    {"v29 keeps the stored town 96", 29, [](DashwickSaveState &s) { s.town[96] = 0; },
	     [](const DashwickSaveState &s) { return s.town[96] == 0; }},
	    {"v28 elsewhere derives town 96 from 13..15", 28,
	     [](DashwickSaveState &s) {
		     s.room = 6220;
		     s.position[0] = 188;
		     s.position[1] = 500;
		     s.town[14] = 1;
		     s.town[96] = 0;
	     },
	     [](const DashwickSaveState &s) { return s.town[96] == 1; }},
	    {"v28 clears town 96 without 13..15", 28,
	     [](DashwickSaveState &s) {
		     s.room = 6220;
		     s.position[0] = 188;
		     s.position[1] = 500;
	     },
	     [](const DashwickSaveState &s) { return s.town[96] == 0; }},
	    {"v28 chapter 4 with item 16 sets town 95", 28, [](DashwickSaveState &s) { s.items[1] = 16; },
	     [](const DashwickSaveState &s) { return s.town[95] == 1; }},
	    {"v28 item 16 beyond the count is not carried", 28, [](DashwickSaveState &s) { s.items[5] = 16; },
	     [](const DashwickSaveState &s) { return s.town[95] == 0; }},
	    {"v27 sets town 17 from 84", 27, [](DashwickSaveState &s) { s.town[84] = 1; },
	     [](const DashwickSaveState &s) { return s.town[17] == 1; }},
	    {"v27 sets town 18 from 83", 27, [](DashwickSaveState &s) { s.town[83] = 1; },
	     [](const DashwickSaveState &s) { return s.town[18] == 1; }},
	    {"v28 leaves town 17", 28, [](DashwickSaveState &s) { s.town[84] = 1; },
	     [](const DashwickSaveState &s) { return s.town[17] == 0; }},
	};
	for (const Case &c : cases) {
		DashwickSaveState s = townState();
		// The held item is cleared because some edits replace item 7, the held one. A held item
		// that is not carried fails validation, and read() would then refuse the file.
		s.heldItem = 0;
		c.edit(s);
		DashwickSaveState back;
		// Each case writes the edited state in an old version and checks what read() changed while
		// bringing it up to date. The cases show three things. Version-28 files get town 95 and 96
		// repaired. Version-27 files get town 17 and 18 set from 84 and 83. Version 29 keeps town
		// 96 as stored.
		ASSERT_TRUE(decode(encode(s, c.version), back)) << c.what;
		EXPECT_TRUE(c.expect(back)) << c.what;
	}
}

TEST(DashwickSaveState, ValidRefusesEveryOutOfRangeField) {
	using Edit = std::function<void(DashwickSaveState &)>;
	// Each case edits one aspect of the valid town state. The boundaries are tested in pairs: verb
	// mode 2 passes and 3 fails, town dial 99 passes and 100 fails, finale 12 at 31 passes and 32
	// fails.
	const struct {
		const char *what;
		Edit edit;
		bool accepted;
	} cases[] = {
	    {"as built", [](DashwickSaveState &) {}, true},
	    {"game type 3", [](DashwickSaveState &s) { s.gameType = 3; }, false},
	    {"room 3010", [](DashwickSaveState &s) { s.room = 3010; }, false},
	    {"room 999", [](DashwickSaveState &s) { s.room = 999; }, false},
	    {"room 10000", [](DashwickSaveState &s) { s.room = 10000; }, false},
	    {"room without record", [](DashwickSaveState &s) { s.room = 6229; }, false},
	    {"x at the room width", [](DashwickSaveState &s) { s.position[0] = 1024; }, false},
	    {"y at the room height", [](DashwickSaveState &s) { s.position[1] = 600; }, false},
	    {"camera x 0x8000", [](DashwickSaveState &s) { s.cameraX = 0x8000; }, false},
	    {"camera x past a narrow room", [](DashwickSaveState &s) { s.cameraX = 1; }, false},
	    {"camera y past the room", [](DashwickSaveState &s) { s.cameraY = 1; }, false},
	    {"facing 8", [](DashwickSaveState &s) { s.facing = 8; }, false},
	    {"verb mode 3", [](DashwickSaveState &s) { s.uiVerbMode = 3; }, false},
	    {"verb mode 2", [](DashwickSaveState &s) { s.uiVerbMode = 2; }, true},
	    {"ui flag 2", [](DashwickSaveState &s) { s.uiFlag = 2; }, false},
	    {"inventory mode 3", [](DashwickSaveState &s) { s.inventoryMode = 3; }, false},
	    {"floor 2", [](DashwickSaveState &s) { s.floorSelector = 2; }, false},
	    {"room counter 3", [](DashwickSaveState &s) { s.roomCounters[1] = 3; }, false},
	    {"room flag 2", [](DashwickSaveState &s) { s.roomFlags[4] = 2; }, false},
	    {"room value 5", [](DashwickSaveState &s) { s.roomValue = 5; }, false},
	    {"town dial 99", [](DashwickSaveState &s) { s.town[89] = 99; }, true},
	    {"town dial 100", [](DashwickSaveState &s) { s.town[89] = 100; }, false},
	    {"town 23 at 6", [](DashwickSaveState &s) { s.town[23] = 6; }, false},
	    {"finale 12 at 31", [](DashwickSaveState &s) { s.finale[12] = 31; }, true},
	    {"finale 12 at 32", [](DashwickSaveState &s) { s.finale[12] = 32; }, false},
	    {"hospital inventory 1 at 4", [](DashwickSaveState &s) { s.hospitalInventory[1] = 4; }, false},
	    {"plain progress byte 2", [](DashwickSaveState &s) { s.desert[0] = 2; }, false},
	    {"chapter 5 inventory 2", [](DashwickSaveState &s) { s.chapter5Inventory[0] = 2; }, false},
	    {"museum value 10000", [](DashwickSaveState &s) { s.museumValue = 10000; }, false},
	    {"museum counter 30001", [](DashwickSaveState &s) { s.museumCounter = 30001; }, false},
	    {"desert spot 2", [](DashwickSaveState &s) { s.desertSpots[9] = 2; }, false},
	    {"table B entry 2", [](DashwickSaveState &s) { s.scene5030TableB[19] = 2; }, false},
	    {"outcome without flag 3", [](DashwickSaveState &s) { s.scene5030Outcome = 1; }, false},
	    {"flag 3 at stage 1", [](DashwickSaveState &s) {
		     s.scene5030Flags[3] = 1;
		     s.scene5030Outcome = 2;
		     s.scene5030Stage = 1;
	     }, false},
	    {"flag 3 at stage 2", [](DashwickSaveState &s) {
		     s.scene5030Flags[3] = 1;
		     s.scene5030Outcome = 2;
		     s.scene5030Stage = 2;
	     }, true},
	    {"repeated item", [](DashwickSaveState &s) { s.items[2] = 5; }, false},
	    {"item 0 among the carried", [](DashwickSaveState &s) { s.items[1] = 0; }, false},
	    {"item 33", [](DashwickSaveState &s) { s.items[1] = 33; }, false},
	    {"item count 33", [](DashwickSaveState &s) { s.itemCount = 33; }, false},
	    {"held item not carried", [](DashwickSaveState &s) { s.heldItem = 9; }, false},
	    {"no held item", [](DashwickSaveState &s) { s.heldItem = 0; }, true},
	    {"slots beyond the count", [](DashwickSaveState &s) { s.items[20] = 200; }, true},
	    {"item 27 in chapter 3", [](DashwickSaveState &s) {
		     // Only the room changes here, and item 27 still being carried is what fails. That is
		     // why the other room changes below swap item 27 for 9 or 26, keeping this rule out of
		     // their result.
		     s.room = 5020;
		     s.position[0] = 500;
		     s.position[1] = 500;
	     }, false},
	    {"demo 0 in scene 5030", [](DashwickSaveState &s) {
		     // Per this case and the next, x 1375 passes in scene 5030 and 1376 fails, so hero
		     // positions there run 0..1375. A camera x of 352 is accepted as well.
		     s.gameType = 0;
		     s.room = 5030;
		     s.position[0] = 1375;
		     s.cameraX = 352;
		     s.items[2] = 26;
	     }, true},
	    {"demo 0 in scene 5030 past x", [](DashwickSaveState &s) {
		     s.gameType = 0;
		     s.room = 5030;
		     s.position[0] = 1376;
		     s.items[2] = 26;
	     }, false},
	    {"demo 0 in room 6210", [](DashwickSaveState &s) { s.gameType = 0; }, false},
	    {"demo 1 in room 2020", [](DashwickSaveState &s) {
		     s.gameType = 1;
		     s.room = 2020;
		     s.cameraX = 200;
		     s.items[2] = 9;
	     }, false},
	    {"full game, room 2021 camera 156", [](DashwickSaveState &s) {
		     s.room = 2021;
		     s.cameraX = 156;
		     s.items[2] = 9;
	     }, true},
	    {"full game, room 2020 camera 155", [](DashwickSaveState &s) {
		     s.room = 2020;
		     s.cameraX = 155;
		     s.items[2] = 9;
	     }, false},
	    {"full game, room 4060 deep view", [](DashwickSaveState &s) {
		     // Room 4060 takes camera x 736 but not 737, and a camera y of 600 with the hero at y
		     // 1199, so it is both wider and taller than room 6210.
		     s.room = 4060;
		     s.cameraX = 736;
		     s.cameraY = 600;
		     s.position[1] = 1199;
		     s.items[2] = 9;
	     }, true},
	    {"full game, room 4060 camera x 737", [](DashwickSaveState &s) {
		     s.room = 4060;
		     s.cameraX = 737;
		     s.items[2] = 9;
	     }, false},
	};
	for (const auto &c : cases) {
		// Each case starts from a fresh town state, so only its own edit decides the result.
		DashwickSaveState s = townState();
		c.edit(s);
		EXPECT_EQ(s.valid(), c.accepted) << c.what;
	}
}

TEST(DashwickSaveState, ChapterOfRoom) {
	const struct {
		uint16 room;
		uint8 chapter;
	} cases[] = {{999, 0},  {1000, 1}, {2020, 1}, {3010, 0}, {4010, 2}, {5030, 3}, {6999, 4},
	             {7010, 5}, {8420, 6}, {9030, 6}, {9999, 6}, {10000, 0}, {65535, 0}};
	// Both sides of each edge are tested: 999 and 1000, 9999 and 10000. 65535, the top of uint16,
	// still maps to 0.
	for (const auto &c : cases)
		EXPECT_EQ(dashwickChapterOf(c.room), c.chapter) << c.room;
}

} // namespace
} // namespace Velmora
