// The command queue run frame by frame on a started engine.

#include "engine_fixture.h"
#include "glimmark_test.h"

#include "gamestate.h"
#include "gfx/graphics.h"
#include "logic/logic.h"
#include "resources/resource.h"
#include "saveload.h"
#include "sound/sound.h"

#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::CmdQueue;
using Glimmark::SoundEngine;

// Fixture that starts an engine with two game files in place and keeps its command queue. Its
// helpers feed words to the queue, run it frame by frame and read or preset the FM and PCM status
// bytes. The same GameState is passed to every run, so tests can preset its input and read its
// script and action-sequence fields afterwards.
class CmdQueueTest : public StartedEngine {
protected:
	// Two files are written: the new-game script is 0x2000 bytes of 0x2A, which the script-load
	// test checks. DATA_H03.BIN is 0x100 bytes, which the module test loads as file 11.
	void SetUp() override {
		// The game folder is listed once the engine starts: its files are written before.
		home.write(std::string("game/") + Glimmark::discFileName(Glimmark::kFileNewGameScript), std::string(0x2000, '\x2A'));
		home.write("game/DATA_H03.BIN", std::string(0x100, '\x33'));
		StartedEngine::SetUp();
		// The queue can be taken only after the base SetUp, because that is where the engine is
		// started.
		queue = engine->cmdQueue();
	}
	// A whole batch is committed once, after its last word, so all of a test's words are in the
	// queue before any frame runs.
	void batch(const std::vector<uint16> &words) {
		for (uint16 w : words)
			queue->writeUInt16(w);
		queue->commit();
	}
	/** Runs frames until the queue is idle; the number of frames it took, or -1 past `limit`. */
	int framesUntilIdle(int limit = 5000) {
		// Frames are counted from 1. A batch that ends in its first run gives 1, so a limit of 1
		// asserts that it completes within a single frame.
		for (int frame = 1; frame <= limit; frame++) {
			queue->run(state);
			if (!queue->pending())
				return frame;
		}
		return -1;
	}
	// Both helpers return the sound engine's status arrays by pointer. Tests read them, and also
	// write into them to fake a device state before a run.
	uint8 *fm() { return engine->sound()->fmGetStatus(); }
	uint8 *pcm() { return engine->sound()->pcmGetStatus(); }

	CmdQueue *queue = nullptr;
	Glimmark::GameState state;
};

// All six words run in one frame. Afterwards the word list is empty and progress is back at kIdle,
// and the two status bytes show that commands inside the batch really ran.
TEST_F(CmdQueueTest, ABatchRunsInOneFrameAndItsEndResetsTheQueue) {
	batch({20, 26, 5, 29, 3, 4});
	EXPECT_EQ(framesUntilIdle(1), 1);
	EXPECT_TRUE(queue->words().empty());
	EXPECT_EQ(queue->progress(), CmdQueue::kIdle);
	EXPECT_EQ(pcm()[SoundEngine::kPCMBlock], 3);
	EXPECT_EQ(fm()[SoundEngine::kFMEffectBlock], 1);
}

// There are 600 pairs plus the closing {29, 6}, 1202 words in all. words() keeps every one, and
// the closing pair still runs within the one frame and leaves 6 in the PCM block byte.
TEST_F(CmdQueueTest, AQueueGrowsPastItsBufferAndKeepsItsEnd) {
	std::vector<uint16> words;
	for (int i = 0; i < 600; i++)
		words.insert(words.end(), {26, (uint16)i});
	words.insert(words.end(), {29, 6});
	batch(words);
	EXPECT_EQ(queue->words().size(), words.size());
	EXPECT_EQ(framesUntilIdle(1), 1);
	EXPECT_EQ(pcm()[SoundEngine::kPCMBlock], 6);
}

TEST_F(CmdQueueTest, MissingOperandsReadAsTheEndOfTheBatch) {
	// Command 26 is given without its operand. The run still ends within the first frame rather
	// than waiting for more words.
	batch({26});
	EXPECT_EQ(framesUntilIdle(1), 1);
}

TEST_F(CmdQueueTest, WaitingCommandsCompleteOnTheirFrameAndRunWhatFollows) {
	// fmMusic, fmEffect and pcmDevice are written into the status bytes before the batch. frames
	// is the run on which the wait must end. A status that never clears ends the wait only at a
	// cap: 2700 frames for music, 600 for an effect and 3601 for speech.
	struct Case {
		const char *name;
		std::vector<uint16> wait;
		int fmMusic, fmEffect, pcmDevice;
		int frames;
	} cases[] = {
	    {"wait 1 frame", {16, 1}, 0, 0, 0, 1},
	    {"wait 3 frames", {16, 3}, 0, 0, 0, 3},
	    {"music already silent", {19}, 0, 0, 0, 1},
	    {"music that never ends", {19}, 5, 0, 0, 2700},
	    {"effect that never ends", {25}, 0, 5, 0, 600},
	    {"speech already silent", {10}, 0, 0, 0, 2},
	    {"speech that never ends", {10}, 0, 0, 1, 3601},
	    {"CD time reached", {27, 0, 0, 0}, 0, 0, 0, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Reset so that words left over from the previous case never come before this one.
		queue->reset();
		fm()[SoundEngine::kFMMusic] = (uint8)c.fmMusic;
		fm()[SoundEngine::kFMEffect] = (uint8)c.fmEffect;
		pcm()[SoundEngine::kPCMDevice] = (uint8)c.pcmDevice;
		// The block byte is cleared so that a 9 can only come from this case's trailing {29, 9}.
		pcm()[SoundEngine::kPCMBlock] = 0;
		std::vector<uint16> words = c.wait;
		words.insert(words.end(), {29, 9});
		batch(words);
		// For "wait 3 frames" ({16, 3}), runs 1 and 2 must stay pending with the block byte still
		// 0. Run 3 must end the wait and also run {29, 9} within that same frame.
		for (int frame = 1; frame < c.frames; frame++) {
			queue->run(state);
			ASSERT_TRUE(queue->pending()) << "frame " << frame;
			ASSERT_EQ(pcm()[SoundEngine::kPCMBlock], 0) << "frame " << frame;
		}
		queue->run(state);
		EXPECT_FALSE(queue->pending());
		EXPECT_EQ(pcm()[SoundEngine::kPCMBlock], 9) << "the next command runs in the same frame";
	}
}

TEST_F(CmdQueueTest, ASoundWhilePcmIsBusyIsDroppedButItsWordConsumed) {
	// The PCM device byte is nonzero, so command 12 with operand 0x33 is passed over. The
	// following {29, 4} still runs in the same frame, which shows the operand was consumed rather
	// than read as the next command.
	pcm()[SoundEngine::kPCMDevice] = 1;
	batch({12, 0x33, 29, 4});
	EXPECT_EQ(framesUntilIdle(1), 1);
	EXPECT_EQ(pcm()[SoundEngine::kPCMBlock], 4);
}

TEST_F(CmdQueueTest, PausingAllAnimationsWaits48FramesAfterItsFirst) {
	batch({2, 29, 5});
	// Command 2 completes on run 49, its own first frame plus 48 more; only then does the marker 5
	// appear.
	EXPECT_EQ(framesUntilIdle(), 49);
	EXPECT_EQ(engine->gfx()->getAnimParameter(63, 13), 1);
	EXPECT_EQ(pcm()[SoundEngine::kPCMBlock], 5);
}

TEST_F(CmdQueueTest, SpeechWithAPortraitRequestsThePaletteSplitThenRunsItsScript) {
	// Command 13 with operand 2 leaves graphics var 11 at 0 for two runs and sets it, along with
	// var 3, on the third. The queue still pends, and the fourth run reaches the portrait script.
	batch({13, 2});
	queue->run(state);
	queue->run(state);
	EXPECT_EQ(engine->gfx()->getVar(11), 0) << "two frames for the speech to start";
	queue->run(state);
	EXPECT_EQ(engine->gfx()->getVar(11), 1);
	EXPECT_EQ(engine->gfx()->getVar(3), 1);
	EXPECT_TRUE(queue->pending());
	// The fixture's portrait table names portrait 0x11, whose script is in a module not loaded.
	EXPECT_EQ(fatalMessage([&] { queue->run(state); }), "m_chatWithPortraitAnim(): No program module loaded");
}

TEST_F(CmdQueueTest, StartButtonWaitsForItsBit) {
	batch({33});
	// 0x7F holds every low bit except 0x80, so the command keeps pending until a run where bit
	// 0x80 is pressed.
	state.input.pressed = 0x7F;
	queue->run(state);
	EXPECT_TRUE(queue->pending());
	state.input.pressed = 0x80;
	queue->run(state);
	EXPECT_FALSE(queue->pending());
}

TEST_F(CmdQueueTest, TheGamesOwnSaveCommandRequestsAnInGameSave) {
	// Command 30 with operand 7 finishes in one frame. It leaves the complement ~7 as the pending
	// save request, flagged as an in-game save.
	batch({30, 7});
	EXPECT_EQ(framesUntilIdle(1), 1);
	EXPECT_EQ(engine->saveLoad()->pendingRequest(), ~7);
	EXPECT_EQ(engine->saveLoad()->pendingSaveFlags(), Glimmark::kSaveFlagInGame);
}

/** The two words of a 32-bit operand. */
std::vector<uint16> address(uint32 a) {
	// The high word comes first, so 0x0001A800 gives {0x0001, 0xA800}. The fatal cases below write
	// their addresses the same way, e.g. {0, 0x1000} for 0x00001000.
	return {(uint16)(a >> 16), (uint16)a};
}

TEST_F(CmdQueueTest, ATextWaitsForTheOneBeforeItWithoutReadingItsAddress) {
	// The fixture's subcode image holds no end code: the text stops at the image's end.
	const uint32 text = Glimmark::MemMapping::MEM_SUBCODE_LOCATION + 0xFFF0;
	// The words form two text commands in a row, both pointing 0x10 bytes before the end of a
	// 0x10000-byte span from the subcode location.
	std::vector<uint16> words = {5};
	for (uint16 w : address(text))
		words.push_back(w);
	words.push_back(5);
	for (uint16 w : address(text))
		words.push_back(w);
	batch(words);
	queue->run(state);
	EXPECT_TRUE(engine->gfx()->isTextInQueue());
	EXPECT_TRUE(queue->pending()) << "the second text waits";
	// The first text has been handed to the graphics engine; the second is still at progress 0 and
	// waiting.
	EXPECT_EQ(queue->progress(), 0);
	const std::vector<uint16> before = queue->words();
	queue->run(state);
	// The word list is unchanged after another run, so a waiting text neither reads its address
	// words nor moves past them.
	EXPECT_EQ(queue->words(), before);
}

TEST_F(CmdQueueTest, LoadingAScriptStopsTheCdThenWaitsForTheLoadingTime) {
	// The words are command 17, the script location as two words, the new-game script number, and
	// then the marker {29, 8}.
	std::vector<uint16> words = {17};
	for (uint16 w : address(Glimmark::MemMapping::MEM_SCRIPT_LOCATION))
		words.push_back(w);
	words.insert(words.end(), {Glimmark::kFileNewGameScript, 29, 8});
	batch(words);
	queue->run(state);
	EXPECT_FALSE(state.script.data) << "the first frame only stops the CD";
	queue->run(state);
	ASSERT_TRUE(state.script.data);
	// The script arrives whole on the second run: 0x2000 bytes, whose last byte is the 0x2A
	// written in SetUp.
	EXPECT_EQ(state.script.size, 0x2000u);
	EXPECT_EQ(state.script.data[0x1FFF], 0x2A);
	EXPECT_TRUE(queue->pending()) << "four sectors take 54 ms";
	// Advancing the test clock by exactly the emulated loading time of 0x2000 bytes (four sectors,
	// 54 ms) lets the next run see the load as done.
	system->delayMillis(Glimmark::FIO::loadingTime(0x2000));
	queue->run(state);
	EXPECT_FALSE(queue->pending());
	EXPECT_EQ(pcm()[SoundEngine::kPCMBlock], 8);
}

// The same command, aimed at the module location, makes file 11 the engine's current module after
// the frame that stops the CD. Its size is the 0x100 bytes written in SetUp.
TEST_F(CmdQueueTest, LoadingAModuleReplacesTheCurrentOne) {
	std::vector<uint16> words = {17};
	for (uint16 w : address(Glimmark::MemMapping::MEM_MODULE_LOCATION))
		words.push_back(w);
	words.push_back(11);
	batch(words);
	queue->run(state);
	queue->run(state);
	ASSERT_TRUE(engine->module());
	EXPECT_EQ(engine->module()->fileNumber(), 11);
	EXPECT_EQ(engine->module()->size(), 0x100u);
}

TEST_F(CmdQueueTest, ASequenceBeyondTheTablesIsRefusedAndItsRunEndsAtOnce) {
	Glimmark::ActionSequenceHandler *seq = engine->actionSeq();
	// setup accepts 15 but refuses 16 and leaves kNoSequence. Command 24 then runs with no
	// sequence, ends within the frame, and leaves actionSeqActive at 0.
	seq->setup(15);
	EXPECT_EQ(seq->sequence(), 15);
	seq->setup(16);
	EXPECT_EQ(seq->sequence(), Glimmark::ActionSequenceHandler::kNoSequence);
	batch({24, 29, 6});
	EXPECT_EQ(framesUntilIdle(1), 1);
	EXPECT_EQ(state.actionSeqActive, 0);
}

TEST_F(CmdQueueTest, ActionSequenceCommandsEndWithTheirSequence) {
	// A preset result checks that commands 31 and 24 leave earlier results alone while the batch
	// finishes in three runs.
	engine->actionSeq()->_result[2] = 5;
	batch({31, 24, 29, 2});
	EXPECT_EQ(framesUntilIdle(10), 3) << "the score reset takes three steps, the run without a sequence none";
	EXPECT_EQ(engine->actionSeq()->_result[2], 5) << "results stay until the next run starts";
	EXPECT_EQ(state.actionSeqActive, 0);
	EXPECT_EQ(pcm()[SoundEngine::kPCMBlock], 2);
}

TEST_F(CmdQueueTest, UnknownCommandsAreFatal) {
	struct Case {
		std::vector<uint16> words;
		const char *message;
	} cases[] = {
	    {{36}, "run(): Invalid opcode 36"},
	    {{0xFFFF}, "run(): Invalid opcode 65535"},
	    {{9, 6, 1}, "m_animOps(): Unknown command 6"},
	    // The subcode image of the fixture holds no 0xFF terminator.
	    {{1, 0, 0x100}, "m_initAnimations(): Error reading animation data"},
	    {{18, 1}, "m_gfxStart(): No program module loaded"},
	    {{17, 0, 0x1000, 1}, "m_loadResource(): Unexpected target address 0x00001000"},
	    {{17, 0x20, 0, 1}, "m_loadResource(): Unexpected target address 0x00200000"},
	    {{17, 1, 0xA800, 99}, "m_loadResource(): Unable to load script file 99"},
	};
	for (const Case &c : cases) {
		// After a fatal case the queue may still hold words, so each case starts from a reset
		// queue.
		queue->reset();
		batch(c.words);
		// A load spends its first frame stopping the CD.
		EXPECT_EQ(fatalMessage([&] {
			          queue->run(state);
			          queue->run(state);
		          }),
		          c.message);
	}
}

} // namespace
