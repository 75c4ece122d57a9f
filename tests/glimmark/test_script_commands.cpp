// The script's opcodes that queue commands and its system operations.

#include "script_fixture.h"

#include "logic/logic.h"

#include <vector>

namespace {

using namespace GlimmarkTest;
using Glimmark::CmdQueue;

/** A plain interpreter on the fixture's operand types, its queue recording what a pass appends. */
struct CommandRig : ScriptRig {
	// In the cases below, opcodes 65 and 67 take three bytes of code and 66 and 68 take six.
	CommandRig() : queue(nullptr) {
		type(65, 3, 0, 0);
		type(66, 4, 0, 0);
		type(67, 3, 0, 0);
		type(68, 4, 0, 0);
		// The location holds the module in its high byte and the set in its low byte. 0x0102 is
		// module 1, set 2, so {61, 1, 2} queues nothing.
		script.location = 0x0102;
	}
	// Each run builds a new interpreter over the loaded subcode and resets the queue, so words()
	// holds only this pass.
	ScriptEngine &run(const Bytes &code) {
		load(code);
		plain = std::make_unique<ScriptEngine>(
		    Glimmark::ResourcePointer(subcode.data(), (uint32)subcode.size(), 0, kSubcodeBase, false));
		plain->setQueue(&queue);
		plain->setUI(&ui);
		queue.reset();
		plain->run(script);
		return *plain;
	}
	CmdQueue queue;
	Glimmark::UI ui;
	std::unique_ptr<ScriptEngine> plain;
};

TEST(GlimmarkScriptCommands, EachOpcodeQueuesItsCommand) {
	struct Case {
		const char *name;
		Bytes code;
		std::vector<uint16> queued;
	} cases[] = {
	    {"animation operation", {0, 0, 2, 0, 5}, {9, 2, 5}},
	    {"speech with portrait", {4, 0, 7}, {13, 7}},
	    {"PCM sound", {5, 0, 8}, {12, 8}},
	    {"FM music", {10, 0, 3}, {7, 3}},
	    {"CD track", {13, 0, 2}, {14, 2}},
	    {"FM effect", {15, 0, 9}, {28, 9}},
	    {"animation wait", {69, 0, 4}, {9, 3, 4}},
	    {"speech wait", {70}, {10}},
	    {"music wait", {71}, {19}},
	    {"CD wait", {72}, {11}},
	    {"effect wait", {73}, {25}},
	    {"frame wait", {74, 0, 30}, {16, 30}},
	    {"short dialogue", {67, 0, 5}, {8, 0, 5}},
	    {"long dialogue", {68, 0, 0, 1, 0, 2}, {8, 1, 2}},
	    {"same module and set", {61, 1, 2}, {}},
	    {"another set", {61, 1, 5}, {15, 18, 5}},
	    {"another module", {61, 3, 1}, {15, 17, 2, 0x8000, 3, 18, 1}},
	    {"FM effects blocked", {65, 0, 0}, {4}},
	    {"the game's own save", {66, 0, 0, 1, 0, 3}, {30, 3}},
	    {"wait for Start", {65, 0, 2}, {33}},
	    {"score reset", {65, 0, 3}, {31}},
	    {"action sequence", {66, 0, 0, 4, 0, 2}, {24}},
	    {"PCM block on", {66, 0, 0, 7, 0, 9}, {29, 1}},
	    {"PCM block off", {66, 0, 0, 7, 0, 0}, {29, 0}},
	    {"item put away", {66, 0, 0, 8, 0, 0}, {9, 2, 1}},
	    {"item close-up", {66, 0, 0, 8, 0, 1, 0, 0, 0, 5, 0, 6}, {21, 5, 6}},
	    {"CD sync", {66, 0, 0, 13, 0, 0, 0x12, 0, 0, 0x34, 0, 0x56}, {27, 0x12, 0x34, 0x56}},
	    {"unknown system operation", {65, 0, 14}, {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CommandRig rig;
		rig.run(c.code);
		// The case "unknown system operation" shows that operation 14 queues nothing and is not
		// fatal.
		EXPECT_EQ(rig.queue.words(), c.queued);

		// A pending nextPos holds back every command of the pass, whatever the opcode.
		CommandRig moved;
		moved.script.nextPos = 9;
		moved.run(c.code);
		EXPECT_TRUE(moved.queue.words().empty()) << "a position change is pending";
	}
}

TEST(GlimmarkScriptCommands, AModuleChangeRecordsTheNewLocation) {
	CommandRig rig;
	rig.run({61, 3, 1});
	// Module 3, set 1 is recorded as 0x0301.
	EXPECT_EQ(rig.script.location, 0x0301);
}

TEST(GlimmarkScriptCommands, OfferedVerbsHoldCommandsBack) {
	CommandRig rig;
	rig.load({70});
	rig.plain = std::make_unique<ScriptEngine>(
	    Glimmark::ResourcePointer(rig.subcode.data(), (uint32)rig.subcode.size(), 0, kSubcodeBase, false));
	rig.plain->setQueue(&rig.queue);
	// With one verb offered, speech wait {70} queues nothing.
	rig.plain->setArrayLastEntry(ScriptEngine::kOffers, 4);
	rig.plain->run(rig.script);
	EXPECT_TRUE(rig.queue.words().empty());
}

TEST(GlimmarkScriptCommands, TheGamesOwnSaveRecordsTheOutermostCaller) {
	struct Case {
		const char *name;
		Bytes callers;
		uint16 resumeAt;
	} cases[] = {{"top level", {}, 0x40}, {"inside a subroutine", {0x20, 0x30}, 0x20}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CommandRig rig;
		Bytes code(0x50, 0);
		const Bytes save = {66, 0, 0, 1, 0, 2};
		std::copy(save.begin(), save.end(), code.begin() + 0x40);
		// The run starts at 0x40, where the save op sits. pos is set again after load().
		rig.script.pos = 0x40;
		rig.script.fileNo = 0x3D;
		rig.load(code);
		rig.script.pos = 0x40;
		rig.plain = std::make_unique<ScriptEngine>(
		    Glimmark::ResourcePointer(rig.subcode.data(), (uint32)rig.subcode.size(), 0, kSubcodeBase, false));
		rig.plain->setQueue(&rig.queue);
		fillArray(*rig.plain, ScriptEngine::kHistory, {7, 8});
		// The resume position is the first, outermost caller (0x20 of 0x20 and 0x30). At top level
		// it is the save op's own 0x40. The history {7, 8} is copied into savedPositions.
		fillArray(*rig.plain, ScriptEngine::kSubroutines, c.callers);
		rig.plain->run(rig.script);
		EXPECT_EQ(rig.queue.words(), (std::vector<uint16>{30, 2}));
		EXPECT_EQ(rig.script.savedPos, c.resumeAt);
		EXPECT_EQ(rig.script.savedFileNo, 0x3D);
		EXPECT_EQ(rig.script.savedPosCount, 2);
		EXPECT_EQ(rig.script.savedPositions[0], 7);
		EXPECT_EQ(rig.script.savedPositions[1], 8);
	}
}

TEST(GlimmarkScriptCommands, SystemOperationsOnTheScriptAndTheInterface) {
	CommandRig rig;
	int16 mainState = 2;
	rig.script.state = &mainState;
	rig.run({66, 0, 0, 9, 0, 2});
	// Operation 9 with word 2 sets the main state to 2 + 2 = 4.
	EXPECT_EQ(mainState, 4) << "the main state is the word plus 2";

	rig.run({66, 0, 0, 10, 0, 1});
	EXPECT_EQ(rig.ui._verbInterfaceMode, 1);
}

TEST(GlimmarkScriptCommands, ClearingTheLateFlagsKeepsTheFirst429Bits) {
	CommandRig rig;
	rig.load({65, 0, 12});
	rig.plain = std::make_unique<ScriptEngine>(
	    Glimmark::ResourcePointer(rig.subcode.data(), (uint32)rig.subcode.size(), 0, kSubcodeBase, false));
	// Every flag a selector reaches set, then the operation: a selector of one bit at offset n is n << 4.
	for (uint16 bit = 0; bit < (ScriptEngine::kFlagAreaSize - 1) * 8; bit++)
		rig.plain->setFlags((uint16)(bit << 4), 1);
	rig.plain->run(rig.script);
	for (uint16 bit : {0, 200, 427, 428})
		EXPECT_EQ(rig.plain->getFlags((uint16)(bit << 4)), 1) << bit;
	// Operation 12 clears bit 429 and every bit after it, up to the last bit of the area, 0x15E *
	// 8 + 7.
	for (uint16 bit : {429, 430, 431, 432, 0x15E * 8 + 7})
		EXPECT_EQ(rig.plain->getFlags((uint16)(bit << 4)), 0) << bit;
}

} // namespace
