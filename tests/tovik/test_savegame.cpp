// Saved games: the payload byte by byte, round trips, damaged saves and a
// conversation resumed after a load.

#include "common/memstream.h"
#include "common/serializer.h"

#include "savegame.h"
#include "tovik_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace TovikFixtures;

// save() and load() run the engine's stream save and load against memory, so the tests can read
// and damage the payload bytes.
class TovikSave : public EngineFixture {
protected:
	Bytes save(Tovik::TovikEngine &e) {
		Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
		EXPECT_EQ(e.saveGameStream(&out).getCode(), Common::kNoError);
		// The dynamic stream is told to dispose of its buffer, so the bytes are copied out before
		// it goes out of scope.
		return Bytes(out.getData(), out.getData() + out.size());
	}
	Common::ErrorCode load(Tovik::TovikEngine &e, const Bytes &payload) {
		Common::MemoryReadStream in(payload.data(), (uint32)payload.size());
		return e.loadGameStream(&in).getCode();
	}
};

TEST_F(TovikSave, PayloadLayout) {
	Tovik::TovikEngine &e = startEngine();
	e._walkData[1].x = 0x1234;
	e._walkDataCurrentIndex = 7;
	e._currentAction.verb = 5;
	e._currentAction.actionCode = 0x66;
	e._currentPart = 0x0203;
	e._input.mouseX = 0x0102;
	e._gameState.dialogueData[0] = 0xAB;
	e._gameState.musicSegment = 3;
	e._objectStates[0] = 0x11;
	e._inventoryInfo.bytes[73] = 3;
	const Bytes payload = save(e);
	// Every offset checked below is a fixed position in this payload.
	ASSERT_EQ(payload.size(), Tovik::kSavePayloadSize);
	// Walk entry 1's x of 0x1234 is stored little-endian at 22 and 23: 0x34 then 0x12.
	EXPECT_EQ(payload[20 + 2], 0x34);
	EXPECT_EQ(payload[20 + 3], 0x12);
	EXPECT_EQ(payload[2040], 7);
	EXPECT_EQ(payload[2067], 5);
	// The part code 0x0203 sits at 2083 and 2084, low byte first.
	EXPECT_EQ(payload[2083], 0x03);
	EXPECT_EQ(payload[2084], 0x02);
	EXPECT_EQ(payload[2093], 0x66);
	// Only the low byte of mouseX = 0x0102 is checked, at 2097.
	EXPECT_EQ(payload[2097], 0x02);
	EXPECT_EQ(payload[2121], 0xAB);
	EXPECT_EQ(payload[2717], 3);
	EXPECT_EQ(payload[2718], 0x11);
	// 2903 is the last byte of the 2904-byte payload that the damaged-save cases patch; it holds
	// inventory byte 73.
	EXPECT_EQ(payload[2903], 3);
	// Skip bytes are zero.
	for (size_t at : {size_t(0), size_t(2020), size_t(2044), size_t(2073), size_t(2120), size_t(2713)})
		EXPECT_EQ(payload[at], 0) << at;
}

TEST_F(TovikSave, RoundTripAndLoadSteps) {
	Tovik::TovikEngine &e = startEngine();
	e._currentPart = 760;
	e._walkDataLastIndex = 4;
	e._gameState.walkInProgress = true;
	e._objectStates[7] = 1; // object state 8 renames object 25
	e._inventoryInfo.count() = 1;
	e._inventoryInfo.slot(1) = 4;
	const Bytes payload = save(e);
	// restart() resets the engine, so the load must bring back each field checked below, including
	// the colours and object image that follow from part 760 and object state 8.
	e.restart();
	ASSERT_EQ(load(e, payload), Common::kNoError);
	EXPECT_TRUE(e._loadPending);
	EXPECT_EQ(e._currentPart, 760);
	EXPECT_EQ(e._walkDataLastIndex, 4);
	EXPECT_EQ(e._tovikColors[33], 51); // the beach colours of part 76
	EXPECT_EQ(e._objectImages[24], 39);
	// Saving again right after the load gives identical bytes.
	EXPECT_EQ(save(e), payload);
}

TEST_F(TovikSave, DamagedSavesAreRefusedAndLeaveTheGame) {
	Tovik::TovikEngine &e = startEngine();
	e._currentPart = 120;
	const Bytes good = save(e);
	struct Case {
		const char *name;
		size_t at;
		uint8 value;
		size_t size;
	};
	// Each case either truncates the save to 2903 bytes or patches one byte of the full 2904.
	const Case cases[] = {{"short stream", 0, 0, 2903},
	                      {"last index past the walk data", 2041, 101, 2904},
	                      {"current index past the walk data", 2040, 102, 2904},
	                      {"verb 9", 2067, 9, 2904},
	                      {"part code -1", 2083, 0xFF, 2904},
	                      {"part code 1000", 2083, 0xE8, 2904},
	                      {"inventory of 37", 2903, 37, 2904}};
	for (const Case &c : cases) {
		Bytes bad(good.begin(), good.begin() + c.size);
		if (c.at)
			bad[c.at] = c.value;
		if (c.at == 2083)
			bad[2084] = c.value == 0xFF ? 0xFF : 0x03;
		// Setting the part to 120 before each load shows that a refused load leaves it untouched
		// and leaves no load pending.
		e._currentPart = 120;
		EXPECT_EQ(load(e, bad), Common::kReadingFailed) << c.name;
		EXPECT_EQ(e._currentPart, 120) << c.name;
		EXPECT_FALSE(e._loadPending) << c.name;
	}
}

TEST_F(TovikSave, AGameSavedInTheHerosRoomLoads) {
	// Part code 0: the hero's room, entered from below.
	Tovik::TovikEngine &e = startEngine();
	e._currentPart = 0;
	const Bytes payload = save(e);
	e._currentPart = 120;
	// The save is loaded over part 120, so reading back 0 shows that part code 0 was restored and
	// not skipped.
	ASSERT_EQ(load(e, payload), Common::kNoError);
	EXPECT_EQ(e._currentPart, 0);
	EXPECT_TRUE(e._loadPending);
}

TEST_F(TovikSave, ConversationResumesAfterALoad) {
	Tovik::TovikEngine &e = startEngine();
	enterRoom(100, 100);
	e._currentPart = 120;
	e._gameState.currentDialogue = 7;
	e._gameState.dialogueLevel = 2;
	e._gameState.dialogueChoiceOffset = 3;
	e._gameState.dialogueData[100] = 42;
	const Bytes payload = save(e);
	e.restart();
	ASSERT_EQ(load(e, payload), Common::kNoError);
	// Row 156 is painted 0x55 to see whether restoring the room clears it.
	memset(e._screenLayer + 156 * 320, 0x55, 320);
	EXPECT_TRUE(e.restoreRoomAfterLoad(false, false));
	EXPECT_EQ(e._screenLayer[156 * 320], 0); // panels stay cleared inside a conversation
	// takeResumeDialogue() answers true only for the saved dialogue 7, and only once.
	EXPECT_FALSE(e.takeResumeDialogue(8));
	EXPECT_TRUE(e.takeResumeDialogue(7));
	EXPECT_FALSE(e.takeResumeDialogue(7));
	EXPECT_TRUE(e._dialogueResumed);
	// The room's dialogue load keeps the saved conversation state.
	e._roomDataOffsets.col[13] = 0;
	e._roomDataOffsets.col[15] = 0;
	Bytes data(300, 0);
	e.decodeDialogueData(data.data(), (int)data.size());
	EXPECT_EQ(e._gameState.dialogueData[100], 42);
	EXPECT_EQ(e._gameState.dialogueLevel, 2);
	// A second restore after the conversation has resumed returns false.
	EXPECT_FALSE(e.restoreRoomAfterLoad(false, false));
}

TEST_F(TovikSave, HeroRedrawnWhereHeStood) {
	Tovik::TovikEngine &e = startEngine();
	enterRoom(100, 100);
	// Entry 1 copies entry 0 with x moved to 200, and the last index is 2.
	e._walkData[1] = e._walkData[0];
	e._walkData[1].x = 200;
	e._walkDataLastIndex = 2;
	e._currentPart = 120;
	const Bytes payload = save(e);
	ASSERT_EQ(load(e, payload), Common::kNoError);
	EXPECT_TRUE(e.restoreRoomAfterLoad(true, false));
	// After the restore the current index equals the last index, and a pixel of 0xC0 or more is
	// drawn at x 200, row 100.
	EXPECT_EQ(e._walkDataCurrentIndex, 2);
	EXPECT_GE(e._screenLayer[100 * 320 + 200], 0xC0);
}

} // namespace
