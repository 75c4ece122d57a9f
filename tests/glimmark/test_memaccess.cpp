// The console RAM words the script reads and writes through the engine.

#include "engine_fixture.h"

#include "common/savefile.h"

#include "gfx/graphics.h"
#include "logic/logic.h"
#include "memaccess.h"
#include "saveload.h"
#include "sound/sound.h"

namespace {

using namespace GlimmarkTest;
using Glimmark::GameState;

// Each test reads and writes through the engine's handler with a GameState of its own, since some
// words, such as 0x79F0, live in that state.
class MemAccessTest : public StartedEngine {
protected:
	void SetUp() override {
		StartedEngine::SetUp();
		mem = engine->memHandler();
		ASSERT_NE(mem, nullptr);
		mem->setGameState(&state);
	}
	Glimmark::MemAccessHandler *mem = nullptr;
	GameState state;
};

TEST_F(MemAccessTest, ReadsAnswerFromTheComponents) {
	uint8 *result = engine->actionSeq()->_result;
	// Result bytes 0x10 to 0x16 make each word's source visible: 0x7908 reads byte 1, 0x790E byte
	// 2 and 0x7910 byte 0.
	for (int i = 0; i < 7; i++)
		result[i] = (uint8)(0x10 + i);
	engine->ui()->_flashlightPad = 0x1234;
	engine->ui()->_flashlightZone = 0x56;
	state.progress = 0x9A;
	state.config.lightGunUsage = 5;
	// One save file in slot 002 makes the third slot word, 0x79E4, read 1, while the other words
	// from 0x79E0 to 0x79E8 read 0.
	std::unique_ptr<Common::OutSaveFile> out(system->getSavefileManager()->openForSaving("glimmarktest.002"));
	out->writeByte(0);
	out->finalize();
	out.reset();

	struct Case {
		uint16 addr;
		uint16 value;
	};
	const Case cases[] = {
	    {0x7908, 0x11}, {0x790A, 0x13}, {0x790C, 0x14}, {0x790E, 0x12}, {0x7910, 0x10}, {0x7916, 0x15},
	    {0x7918, 0x16}, {0x7972, 1},    {0x79E0, 0},    {0x79E2, 0},    {0x79E4, 1},    {0x79E6, 0},
	    {0x79E8, 0},    {0x79F0, 0x9A}, {0x96D6, 0x1234}, {0x96DC, 0x56}, {0x971A, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.addr);
		EXPECT_EQ(mem->readWord(c.addr), c.value);
	}
	state.config.lightGunUsage = 0;
	EXPECT_EQ(mem->readWord(0x7972), 0);
}

TEST_F(MemAccessTest, WritesReachTheComponents) {
	mem->writeWord(0x78E2, 3);
	EXPECT_EQ(engine->actionSeq()->difficulty(), 3);
	// Only the low byte is kept: 0x10C becomes 0x0C in graphics variable 12, and 0x1FF becomes
	// progress 0xFF.
	mem->writeWord(0x79EE, 0x10C);
	EXPECT_EQ(engine->gfx()->getVar(12), 0x0C);
	mem->writeWord(0x79F0, 0x1FF);
	EXPECT_EQ(state.progress, 0xFF);
	mem->writeWord(0x9718, 12);
	mem->writeWord(0x971A, 2);
	// 0xFFF0 is taken as signed, giving a dialog Y of -16.
	mem->writeWord(0x971C, 0xFFF0);
	mem->writeWord(0x971E, 1);
	EXPECT_EQ(engine->ui()->_inputLineLength, 12);
	EXPECT_EQ(engine->ui()->_selectMode, 2);
	EXPECT_EQ(engine->ui()->_dialogY, -16);
	EXPECT_EQ(engine->ui()->_textInputMode, 1);
	mem->writeWord(0xFFFF, 7);
	EXPECT_EQ(engine->sound()->fmGetStatus()[Glimmark::SoundEngine::kFMReducedVolume], 1);
	// A length of 40 is capped at the line's 18 cells.
	mem->writeWord(0x9718, 40);
	EXPECT_EQ(engine->ui()->_inputLineLength, 18) << "the input line's cells";
	mem->writeWord(0xFFFF, 0);
	EXPECT_EQ(engine->sound()->fmGetStatus()[Glimmark::SoundEngine::kFMReducedVolume], 0);
}

TEST_F(MemAccessTest, UnknownAddressesAreFatal) {
	// 0x7908 can be read but not written.
	EXPECT_EQ(fatalMessage([&] { mem->readWord(0x1234); }), "readWord(): Unhandled address 0x1234");
	EXPECT_EQ(fatalMessage([&] { mem->writeWord(0x7908, 1); }), "writeWord(): Unhandled address 0x7908");
}

TEST_F(MemAccessTest, TemporaryStateBlocksSavingUntilRestored) {
	EXPECT_TRUE(engine->saveLoad()->canSaveHere());
	mem->saveTempState();
	EXPECT_TRUE(engine->saveLoad()->hasTempState());
	EXPECT_FALSE(engine->saveLoad()->canSaveHere());
	mem->restoreTempState();
	EXPECT_FALSE(engine->saveLoad()->hasTempState());
	EXPECT_TRUE(engine->saveLoad()->canSaveHere());
	// A restore with no temporary state saved is fatal.
	EXPECT_NE(fatalMessage([&] { mem->restoreTempState(); }), "");
}

} // namespace
