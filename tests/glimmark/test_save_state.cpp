// Whole saves: the container around the component sections, carried out at a frame's end.

#include "engine_fixture.h"

#include "common/memstream.h"
#include "common/savefile.h"

#include "gfx/graphics.h"
#include "memaccess.h"
#include "saveload.h"
#include "sound/sound.h"

#include <memory>

namespace {

using namespace GlimmarkTest;
using Glimmark::GameState;
using Glimmark::SaveLoadManager;

class SaveStateTest : public StartedEngine {
protected:
	void SetUp() override {
		StartedEngine::SetUp();
		// Draws a frame first so a save has a thumbnail.
		engine->gfx()->nextFrame(); // the thumbnail shows what the player saw
	}
	SaveLoadManager &manager() { return *engine->saveLoad(); }
	// Returns an empty vector when the save cannot be opened.
	Bytes readFile(const char *name) {
		std::unique_ptr<Common::InSaveFile> in(system->getSavefileManager()->openForLoading(name));
		if (!in)
			return {};
		Bytes bytes((size_t)in->size());
		in->read(bytes.data(), (uint32)bytes.size());
		return bytes;
	}
	void writeFile(const char *name, const Bytes &bytes) {
		std::unique_ptr<Common::OutSaveFile> out(system->getSavefileManager()->openForSaving(name));
		out->write(bytes.data(), (uint32)bytes.size());
		out->finalize();
	}
	/** Offset of item 12, just after the header. */
	size_t bodyStart(const Bytes &file) {
		// Parses the header and returns the stream position just after it; EXPECT rather than
		// ASSERT because the helper returns a value.
		Common::MemoryReadStream in(file.data(), (uint32)file.size());
		Glimmark::SaveHeader header;
		EXPECT_TRUE(SaveLoadManager::readSaveHeader(&in, header));
		return (size_t)in.pos();
	}
	// Distinct values make each word findable in the file; 3723 seconds is 1 h 2 min 3 s.
	void fill(GameState &s) {
		s.mainState = 2;
		s.mainFlags = 0x81;
		s.countdown = 3;
		s.modResult = 4;
		s.frameProc = 5;
		s.procStep = 6;
		s.loadRequested = 0;
		s.modIndex = 1;
		s.modSubState = 8;
		s.modState = 5;
		s.playState = -1;
		s.playTime = 3723;
		s.progress = 0x42;
	}
};

TEST_F(SaveStateTest, SaveAndLoadAtTheFramesEnd) {
	GameState saved;
	fill(saved);
	manager().requestSave(3, "In the lab", false);
	// A save request is pending as -(slot + 1) and a load as slot + 1; handleSaveLoad carries it
	// out and clears it.
	EXPECT_EQ(manager().pendingRequest(), -4);
	manager().handleSaveLoad(saved);
	EXPECT_EQ(manager().pendingRequest(), 0);
	EXPECT_EQ(saved.saveCount, 1);
	EXPECT_EQ(saved.saveInfo.usedSlots, 1 << 2);
	EXPECT_EQ(saved.saveInfo.slots[2].description, "In the lab");
	// The slot record keeps hours and minutes: 3723 s gives 0x01 and 0x02.
	EXPECT_EQ(saved.saveInfo.slots[2].playTime, 0x0102);

	GameState loaded;
	manager().requestLoad(3);
	EXPECT_EQ(manager().pendingRequest(), 4);
	manager().handleSaveLoad(loaded);
	EXPECT_EQ(manager().pendingRequest(), 0);
	EXPECT_EQ(loaded.playTime, 3723u);
	EXPECT_EQ(loaded.saveCount, 1);
	EXPECT_EQ(loaded.progress, 0x42);
	EXPECT_EQ(loaded.countdown, 3);
	EXPECT_EQ(loaded.modResult, 4);
	EXPECT_EQ(loaded.frameProc, 5);
	EXPECT_EQ(loaded.procStep, 6);
	EXPECT_EQ(loaded.modIndex, 1);
	EXPECT_EQ(loaded.modSubState, 8);
	EXPECT_EQ(loaded.modState, 5);
	// Saved during play: the main state machine rebuilds the game.
	EXPECT_EQ(loaded.mainState, 0);
	EXPECT_EQ(loaded.mainFlags, 0x01);
	EXPECT_EQ(loaded.loadRequested, 1);
}

TEST_F(SaveStateTest, FlagsAndFixedWordsByteByByte) {
	struct Case {
		const char *name;
		bool inGame;
		uint16 location;
		uint16 flags;
		uint16 mainFlagsAfterLoad;
		size_t script, graphics, sound; // section sizes
	};
	// Graphics: magic, 64 object states, 13 variables, the transition block (5 bytes in game,
	// else 79) and at the flagged location the records' length. Sound: 9 bytes, and the CD
	// track (none: 0xFF) in an ordinary save. Script: magic, the array area (in game only the
	// recorded history's count and entries), the flag area and nine bytes of position.
	const size_t script = 4 + 256 + 0x160 + 9;
	const size_t inGameScript = 4 + 1 + 0x160 + 9;
	// The flags word holds bit 1 for an in-game save and bit 2 for location 0x0F02, hence 0, 2, 4
	// and 6.
	const Case cases[] = {{"ordinary", false, 0x0102, 0, 0x01, script, 160, 10},
	                      {"in game", true, 0x0102, 2, 0, inGameScript, 86, 9},
	                      {"at the flagged location", false, 0x0F02, 4, 0x01, script, 162, 10},
	                      {"in game at the flagged location", true, 0x0F02, 6, 0, inGameScript, 86, 9}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameState s;
		fill(s);
		s.script.location = c.location;
		engine->enableLightGun(true);
		manager().requestSave(7, "x", c.inGame);
		manager().handleSaveLoad(s);
		const Bytes file = readFile("glimmarktest.007");
		const size_t at = bodyStart(file);
		// After two leading bytes come fill()'s words big endian, playState -1 as 0xFFFF, the
		// flags word and a zero snapshot length.
		const Bytes fixed = {0, 1, 0x00, 0x02, 0x00, 0x81, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x00,
		                     0x00, 0x01, 0x00, 0x08, 0x00, 0x05, 0xFF, 0xFF, (byte)(c.flags >> 8), (byte)c.flags, 0, 0};
		ASSERT_GE(file.size(), at + fixed.size() + 4);
		EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + fixed.size()), fixed);
		const Bytes magic = {'G', 'L', 'M', 'K'};
		EXPECT_EQ(Bytes(file.begin() + at + fixed.size(), file.begin() + at + fixed.size() + 4), magic);
		const size_t graphics = at + fixed.size() + c.script;
		// The interface's section: magic, five words, five bytes and the flashlight's two positions.
		const size_t ui = 4 + 2 * 4 + 5 + 8;
		// File ends with the script, graphics, sound and interface sections and a closing magic,
		// each section opening with its own magic.
		ASSERT_EQ(file.size(), graphics + c.graphics + c.sound + ui + 4);
		EXPECT_EQ(Bytes(file.begin() + graphics, file.begin() + graphics + 4), magic);
		EXPECT_EQ(Bytes(file.begin() + graphics + c.graphics, file.begin() + graphics + c.graphics + 4), magic);
		EXPECT_EQ(Bytes(file.end() - ui - 4, file.end() - ui), magic);
		EXPECT_EQ(Bytes(file.end() - 4, file.end()), magic);

		// Lightgun is on at save and off before load; the load turns it back on from the file.
		engine->enableLightGun(false);
		GameState loaded;
		manager().requestLoad(7);
		manager().handleSaveLoad(loaded);
		EXPECT_EQ(loaded.mainFlags, c.mainFlagsAfterLoad);
		EXPECT_TRUE(engine->lightGunEnabled());
	}
}

TEST_F(SaveStateTest, DamagedFilesChangeNothing) {
	GameState s;
	fill(s);
	manager().requestSave(5, "good", false);
	manager().handleSaveLoad(s);
	const Bytes good = readFile("glimmarktest.005");
	const size_t at = bodyStart(good);

	struct Case {
		const char *name;
		Bytes bytes;
	};
	Bytes wrongEnd = good;
	ASSERT_GT(good.size(), 4u);
	wrongEnd.at(good.size() - 1) = 'X';
	Bytes wrongStart = good;
	wrongStart[0] = 'X';
	Bytes truncated(good.begin(), good.end() - 1);
	Bytes longSnapshot = good;
	// at + 26 is the snapshot length word, zero in a plain save.
	longSnapshot[at + 26] = 0xFF; // the snapshot's length now reaches past the file
	Bytes shortBody(good.begin(), good.begin() + at + 10);
	shortBody.insert(shortBody.end(), {'G', 'L', 'M', 'K'});
	Bytes trailing = good;
	trailing.insert(trailing.end() - 4, 0x00); // a byte no section reads
	const Case cases[] = {{"wrong closing magic", wrongEnd}, {"wrong opening magic", wrongStart},
	                      {"truncated", truncated},          {"snapshot past the end", longSnapshot},
	                      {"body too short", shortBody},     {"bytes after the sections", trailing},
	                      {"empty", {}}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeFile("glimmarktest.006", c.bytes);
		GameState loaded;
		loaded.modState = 77;
		loaded.playTime = 9;
		manager().requestLoad(6);
		const std::string message = fatalMessage([&] { manager().handleSaveLoad(loaded); });
		EXPECT_EQ(message, "loadState(): Save file invalid or corrupt");
		// Sections after the end check have already been read, so only this case may change the
		// state.
		if (std::string(c.name) != "bytes after the sections") {
			EXPECT_EQ(loaded.modState, 77);
			EXPECT_EQ(loaded.playTime, 9u);
		}
		// Without clearing, the failed load would stay pending for the next case.
		manager().requestLoad(-1); // clears the failed request
	}
	GameState missing;
	manager().requestLoad(42);
	// A missing slot fails on open, with its own message.
	EXPECT_EQ(fatalMessage([&] { manager().handleSaveLoad(missing); }),
	          "openFileForLoading(): Unable to open savegame file");
}

TEST_F(SaveStateTest, TheTemporaryStateTravelsInsideASave) {
	GameState s;
	fill(s);
	manager().requestSave(4, "plain", false);
	manager().handleSaveLoad(s);
	engine->memHandler()->setGameState(&s);
	// Snapshot taken before the second save travels inside it; restoring it afterwards frees
	// saving again.
	engine->memHandler()->saveTempState();
	manager().requestSave(2, "with snapshot", false);
	manager().handleSaveLoad(s);
	engine->memHandler()->restoreTempState();
	EXPECT_TRUE(manager().canSaveHere());

	GameState loaded;
	manager().requestLoad(2);
	manager().handleSaveLoad(loaded);
	// Loading that save brings the snapshot back and forbids saving until it is released.
	EXPECT_TRUE(manager().hasTempState());
	EXPECT_FALSE(manager().canSaveHere());

	// A save made without one releases it on load.
	manager().requestLoad(4);
	manager().handleSaveLoad(loaded);
	EXPECT_FALSE(manager().hasTempState());
}

TEST_F(SaveStateTest, TheGamesOwnLoadSlotComesFirst) {
	GameState s;
	fill(s);
	s.playState = 1;
	manager().requestSave(1, "one", false);
	manager().handleSaveLoad(s);
	s.playTime = 10;
	manager().requestSave(2, "two", false);
	manager().handleSaveLoad(s);

	GameState loaded;
	// loadSlot set in the state wins over the requested slot 2: slot 1's play time 3723 comes
	// back, not 10, and loadSlot and the request are both cleared.
	loaded.loadSlot = 1;
	manager().requestLoad(2);
	manager().handleSaveLoad(loaded);
	EXPECT_EQ(loaded.playTime, 3723u);
	EXPECT_EQ(loaded.loadSlot, 0);
	EXPECT_EQ(manager().pendingRequest(), 0);
	// playState 1 is not play, so the words come back unchanged.
	EXPECT_EQ(loaded.mainState, 2) << "saved outside play: the words stand as saved";
}

} // namespace
