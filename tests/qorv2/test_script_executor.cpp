/*
 * Exercises the script interpreter with bytecode built by ScriptAsm, where a false argument
 * selects the generation-1 encoding and true the generation-2 one. Each test gets the executor
 * from ScriptFixture, installs a scene script and optional object scripts with addObject, runs one
 * pass with run(false) and then reads variables, the first script error and the executor state.
 * destroyWorld resets the shared singletons between cases, so every case in a loop starts from
 * empty variables and objects. The tests cover operand decoding, arithmetic, comparisons, nested
 * blocks, labels, runaway loops, pass order, error reporting, special values, skippable sections
 * and both opcode tables.
 */
#include "script_asm.h"
#include "support/warning_capture.h"

using namespace Qorv2;
using namespace Qorv2::Script;
using namespace Qorv2Test;

namespace {

// Opcode bytes passed to ScriptAsm::op; 0x01 is checked at the end of the file to be the setVar
// row of the generation-1 table.
constexpr uint8_t kSetVar = 0x01, kSetVarOr = 0x02, kIfFalse = 0x03, kIfTrue = 0x04, kCompare = 0x05,
                  kIfInteraction = 0x06, kEndIf = 0x07, kElse = 0x08, kNop09 = 0x09, kSkipUntil14 = 0x13,
                  kSkipWord = 0x14, kSetSkippable = 0x1C, kClearSkippable = 0x1D, kAddValues = 0x24,
                  kSubValues = 0x25, kResetToScene = 0x37;

// Adds runScene, the install-and-run sequence that most tests repeat.
class Qorv2Script : public ScriptFixture {
protected:
	/** Runs `code` as the scene script of a new pass; returns the executor. */
	ScriptExecutor &runScene(const Code &code, bool gen2) {
		ScriptExecutor &e = executor(gen2);
		setSceneScript(code);
		// One pass runs the scene script and then the object scripts, and stops early at an error
		// or a wait.
		e.run(false);
		return e;
	}
};

TEST_F(Qorv2Script, ValueOperandsOfBothGenerations) {
	struct Case {
		bool gen2;
		Code operand;
		uint32_t expected;
		uint16_t error;
	} cases[] = {
	    {false, {0x01, 0x2A, 0x00}, 0x00070009, 0},        // variable 42
	    {false, {0x00, 0x2A, 0x00}, 42, 0},                // immediate
	    {false, {0xFF, 0x2D, 0x00}, 7, 0},                 // the current scene
	    {false, {0x01, 0x00, 0x00}, 0, 0x1A},              // variable 0 is out of reach of operands
	    {false, {0x05, 0x00, 0x08}, 0, 0x1A},              // variable 2048
	    {true, {0x00, 0x34, 0x12, 0x78, 0x56}, 0x56781234, 0},
	    {true, {0x01, 0x2A, 0x00, 0x99, 0x99}, 0x00070009, 0},
	    {true, {0xFF, 0x2E, 0x00, 0x99, 0x99}, 2, 0},
	};
	// Each operand starts with a kind byte: 0x00 immediate, 0x01 variable, 0xFF special value.
	// Generation 2 adds two bytes, which widen an immediate to 32 bits (0x56781234) and are
	// ignored for variables and specials (the 0x99 bytes). Variables 0 and 2048 are both out of
	// range and give error 0x1A.
	for (const Case &c : cases) {
		destroyWorld();
		ScriptExecutor &e = executor(c.gen2);
		// Variable 42 holds 0x00070009 so that reading it can be told apart from the immediate 42.
		e.setVariableValue(42, 0x00070009);
		ScriptAsm a(c.gen2);
		a.op(kSetVar, {a.dest(100), c.operand});
		// The scene number 7 is what special value 0x2D reads in the third case.
		setSceneScript(a.code, 7);
		TestSupport::WarningCapture log;
		e.run(false);
		EXPECT_EQ(e.getVariableValue(100), c.expected) << "gen2 " << c.gen2 << " kind " << int(c.operand[0]);
		EXPECT_EQ(e.scriptError(), c.error);
	}
}

TEST_F(Qorv2Script, DestinationsOutsideTheTableWriteNothing) {
	for (bool gen2 : {false, true}) {
		destroyWorld();
		ScriptAsm a(gen2);
		// Writing variable 2048 fails with 0x1A before the second setVar runs, so variable 1 stays
		// 0; the warning names object 0 for the scene script.
		a.setVar(2048, a.imm(5)).setVar(1, a.imm(9));
		TestSupport::WarningCapture log;
		ScriptExecutor &e = runScene(a.code, gen2);
		EXPECT_EQ(e.scriptError(), 0x1A);
		EXPECT_EQ(e.getVariableValue(1), 0u) << "the pass ends at the error";
		EXPECT_TRUE(log.saw("Script error 0x1a at object 0 opcode 0x01 pos 0"));
	}
	ScriptAsm a(true);
	// In generation 2 the add's destination 0xFFFF is outside the table as well.
	a.op(kAddValues, {a.dest(0xFFFF), a.imm(1)});
	TestSupport::WarningCapture log;
	EXPECT_EQ(runScene(a.code, true).scriptError(), 0x1A);
}

TEST_F(Qorv2Script, VariablesAndArithmetic) {
	ScriptAsm a(true);
	a.setVar(7, a.imm(10))
	    .op(kAddValues, {a.var(7), a.imm(5)})
	    .setVar(8, a.imm(3))
	    .op(kSubValues, {a.var(8), a.imm(5)})
	    .op(kSetVarOr, {a.dest(9), a.imm(5), a.imm(3)})
	    .op(kSetVarOr, {a.dest(10), a.imm(0x00040000), a.imm(0x00060001)});
	ScriptExecutor &e = runScene(a.code, true);
	EXPECT_EQ(e.scriptError(), 0);
	EXPECT_EQ(e.getVariableValue(7), 15u);
	EXPECT_EQ(e.getVariableValue(8), 0xFFFFFFFEu) << "subtraction wraps modulo 2^32";
	EXPECT_EQ(e.getVariableValue(9), 3u);
	EXPECT_EQ(e.getVariableValue(10), 0x00060005u) << "a = first.high | second.low, b = second.high";

	destroyWorld();
	ScriptAsm b(false);
	// In generation 1 an add whose first operand is an immediate gives error 0x16, and the setVar
	// after it never runs.
	b.op(kAddValues, {b.imm(1), b.imm(2)}).setVar(1, b.imm(1));
	TestSupport::WarningCapture log;
	EXPECT_EQ(runScene(b.code, false).scriptError(), 0x16) << "the sum needs a variable to land in";
}

TEST_F(Qorv2Script, Comparisons) {
	struct Case {
		uint8_t sub;
		uint32_t x, y;
		bool holds;
	} cases[] = {
	    {1, 4, 4, true},  {1, 4, 5, false}, {2, 4, 5, true},          {3, 0xFFFF0000, 1, true},
	    {4, 1, 0xFFFFFFFF, true}, {5, 4, 4, true}, {6, 3, 4, false}, {9, 1, 1, false},
	};
	// Each case applies a comparison sub-code to two immediates; the 0xFFFF0000 and 0xFFFFFFFF
	// cases use the whole 32-bit range, and sub-code 9 does not hold even for equal values.
	for (const Case &c : cases) {
		destroyWorld();
		ScriptAsm a(true);
		// The compare opens a block up to kEndIf: variable 1 is set only when the comparison
		// holds, while variable 2 after the block is set in every case.
		a.op(kCompare, {a.u8(c.sub), a.imm(c.x), a.imm(c.y)}).setVar(1, a.imm(1)).op(kEndIf).setVar(2, a.imm(1));
		ScriptExecutor &e = runScene(a.code, true);
		EXPECT_EQ(e.getVariableValue(1), c.holds ? 1u : 0u) << "sub " << int(c.sub) << " " << c.x << " " << c.y;
		EXPECT_EQ(e.getVariableValue(2), 1u);
	}
}

TEST_F(Qorv2Script, BlocksNestAndElseDividesOnlyItsOwnBlock) {
	struct Case {
		uint32_t outer, inner;
		uint32_t expected; // bit 0: inner then, bit 1: inner else, bit 2: outer else, bit 3: after
	} cases[] = {{1, 1, 0b1001}, {1, 0, 0b1010}, {0, 1, 0b1100}, {0, 0, 0b1100}};
	// With outer false, control moves to the outer else past the whole inner block, including the
	// inner else, so the inner value is never read: (0, 1) and (0, 0) both give 0b1100.
	for (const Case &c : cases) {
		destroyWorld();
		ScriptAsm a(false);
		a.op(kIfTrue, {a.imm(c.outer)})
		    .op(kIfTrue, {a.imm(c.inner)})
		    .setVar(1, a.imm(1))
		    .op(kElse)
		    .setVar(2, a.imm(1))
		    .op(kEndIf)
		    .op(kElse)
		    .setVar(3, a.imm(1))
		    .op(kEndIf)
		    .setVar(4, a.imm(1));
		ScriptExecutor &e = runScene(a.code, false);
		uint32_t seen = 0;
		for (int v = 1; v <= 4; v++)
			seen |= e.getVariableValue(v) << (v - 1);
		EXPECT_EQ(seen, c.expected) << c.outer << c.inner;
	}
	// 0x10000 has a zero low half; the two ifs show that truth is taken over all 32 bits, so
	// kIfTrue enters its block and kIfFalse skips its own.
	executor(false).setVariableValue(5, 0x10000);
	ScriptAsm a(false);
	a.op(kIfTrue, {a.var(5)}).setVar(1, a.imm(1)).op(kEndIf);
	a.op(kIfFalse, {a.var(5)}).setVar(2, a.imm(1)).op(kEndIf);
	ScriptExecutor &e = runScene(a.code, false);
	EXPECT_EQ(e.getVariableValue(1), 1u) << "a high half alone is true";
	EXPECT_EQ(e.getVariableValue(2), 0u);
}

TEST_F(Qorv2Script, InteractionsMatchInEitherOrder) {
	struct Case {
		uint8_t sub;
		uint16_t o1, o2;
		bool match;
	} cases[] = {{1, 0x40A, 0x405, true}, {1, 0x405, 0x40A, true}, {1, 0x405, 0, false}, {2, 0x405, 0, true},
	             {2, 0x40A, 0x405, false}};
	// Sub-code 1 matches the pair in either order and fails when one side is 0; sub-code 2 matches
	// 0x405 alone and rejects the swapped pair.
	for (const Case &c : cases) {
		destroyWorld();
		ScriptExecutor &e = executor(true);
		// In use-inventory mode special value 1 supplies these two targets to the interaction
		// test.
		e._cursorMode = kMouseUseInventory;
		e._interactionTarget1 = 0x405;
		e._interactionTarget2 = 0x40A;
		ScriptAsm a(true);
		a.op(kIfInteraction, {a.u8(c.sub), a.special(1), a.imm(c.o1), a.imm(c.o2)}).setVar(1, a.imm(1)).op(kEndIf);
		setSceneScript(a.code);
		e.run(false);
		EXPECT_EQ(e.getVariableValue(1), c.match ? 1u : 0u) << int(c.sub) << " " << c.o1 << " " << c.o2;
	}
}

TEST_F(Qorv2Script, LabelsAreFoundFromTheStartOfTheScript) {
	ScriptAsm a(false);
	// Trace: the first skip to label 0x22 passes over setVar 1; setVar 2 runs; variable 3 is 0, so
	// the jump to 0x33 is skipped; variable 3 becomes 1; the second skip to 0x22 goes back to the
	// kSkipWord, and this time the block jumps forward to 0x33, so setVar 4 runs. The label search
	// therefore starts from the beginning of the script, not from the current position.
	a.op(kSkipUntil14, {a.u16(0x22)})
	    .setVar(1, a.imm(1))
	    .op(kSkipWord, {a.u16(0x22)})
	    .setVar(2, a.imm(1))
	    .op(kIfTrue, {a.var(3)})
	    .op(kSkipUntil14, {a.u16(0x33)})
	    .op(kEndIf)
	    .setVar(3, a.imm(1))
	    .op(kSkipUntil14, {a.u16(0x22)})
	    .op(kSkipWord, {a.u16(0x33)})
	    .setVar(4, a.imm(1));
	ScriptExecutor &e = runScene(a.code, false);
	EXPECT_EQ(e.scriptError(), 0);
	EXPECT_EQ(e.getVariableValue(1), 0u) << "jumped over";
	EXPECT_EQ(e.getVariableValue(2), 1u);
	EXPECT_EQ(e.getVariableValue(4), 1u) << "the backward jump ran the block again, which jumped forward";

	destroyWorld();
	ScriptAsm b(false);
	// A label that appears nowhere gives error 0x20.
	b.op(kSkipUntil14, {b.u16(0x99)}).setVar(1, b.imm(1));
	TestSupport::WarningCapture log;
	EXPECT_EQ(runScene(b.code, false).scriptError(), 0x20);
}

TEST_F(Qorv2Script, EndlessLoopsEndThePass) {
	ScriptAsm a(true);
	// Two loops that never end: a label whose skip jumps back to itself, and a scene script that
	// keeps resetting to the scene. With a budget of 10000 instructions each pass ends with
	// kErrorRunaway, a warning and the executor idle.
	a.op(kSkipWord, {a.u16(1)}).op(kSkipUntil14, {a.u16(1)});
	ScriptAsm b(true);
	b.op(kResetToScene);
	for (const Code &code : {a.code, b.code}) {
		destroyWorld();
		ScriptExecutor &e = executor(true);
		e.setInstructionBudget(10000);
		setSceneScript(code);
		TestSupport::WarningCapture log;
		e.run(false);
		EXPECT_EQ(e.scriptError(), kErrorRunaway);
		EXPECT_EQ(e.state(), ScriptExecutor::kIdle);
		EXPECT_TRUE(log.saw("without ending"));
	}
}

TEST_F(Qorv2Script, APassRunsTheSceneThenTheObjectsInOrder) {
	ScriptAsm scene(false), o2(false), o3(false), o5(false);
	scene.setVar(1, scene.imm(1));
	o2.op(kAddValues, {o2.var(1), o2.imm(10)});
	o3.op(kAddValues, {o3.var(1), o3.imm(100)});
	// Object 5 compares variable 1 with 11, which holds only if the scene set 1, object 2 added 10
	// and object 3 added nothing.
	o5.op(kCompare, {o5.u8(1), o5.var(1), o5.imm(11)}).setVar(2, o5.imm(1)).op(kEndIf);
	addObject(2, o2.code);
	addObject(3, o3.code, false); // no record: never runs
	// Object 4's script is three zero bytes, and the pass still reaches object 5 after it.
	addObject(4, Code{0, 0, 0});
	addObject(5, o5.code);
	ScriptExecutor &e = runScene(scene.code, false);
	EXPECT_EQ(e.getVariableValue(1), 11u);
	EXPECT_EQ(e.getVariableValue(2), 1u);
	EXPECT_EQ(e.state(), ScriptExecutor::kIdle);
	EXPECT_FALSE(e.scriptIsExecuting());
}

TEST_F(Qorv2Script, ScriptErrorsEndThePassAndOnlyTheFirstIsKept) {
	struct Case {
		bool gen2;
		Code code;
		uint16_t error;
		const char *warning;
	} cases[] = {
	    {false, {0x50, 0x00}, 0x07, "Script error 0x07 at object 2 opcode 0x50 pos 0"},
	    {true, {0x6E, 0x00}, 0x07, "opcode 0x6e"},
	    {false, {kSetSkippable, 0x00}, 0x11, "Script error 0x11"},
	    {false, {kSetVar, 0x06, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x50, 0x00}, 0x1A, "Script error 0x1a"},
	};
	// 0x50 lies beyond the 79 generation-1 rows (0x00 to 0x4E) and 0x6E beyond the 110
	// generation-2 rows (0x00 to 0x6D), and both give error 0x07; a setSkippable with no clear
	// after it gives 0x11.
	for (const Case &c : cases) {
		destroyWorld();
		ScriptExecutor &e = executor(c.gen2);
		ScriptAsm a(c.gen2);
		addObject(2, c.code);
		addObject(3, a.setVar(1, a.imm(1)).code);
		TestSupport::WarningCapture log;
		setSceneScript({});
		e.run(false);
		EXPECT_EQ(e.scriptError(), c.error);
		// 0x402 is object 2 with the 0x400 prefix that these scripts use for object ids; object 3
		// after it never runs.
		EXPECT_EQ(e.scriptErrorOwner(), 0x402);
		EXPECT_EQ(e.getVariableValue(1), 0u) << "object 3 is not reached";
		EXPECT_TRUE(log.saw(c.warning)) << c.warning;
		EXPECT_EQ(log.count("Script error"), 1) << "only the first error is reported";
	}
}

TEST_F(Qorv2Script, PaddingResyncAndTruncation) {
	ScriptAsm a(false);
	// Two zero padding bytes, a kNop09 with word 0xFFFF, then a setVar cut off after four bytes.
	// The executor logs a resync with expected position 6 and actual 4, and on the truncated
	// setVar ends the pass idle without writing variable 5.
	a.raw({0, 0}).op(kNop09, {a.u16(0xFFFF)}).raw({kSetVar, 0x06, 0x01, 0x05}); // truncated setVar
	TestSupport::WarningCapture log;
	ScriptExecutor &e = runScene(a.code, false);
	EXPECT_TRUE(log.saw("resyncing stream: expected pos 6, actual 4"));
	EXPECT_EQ(e.state(), ScriptExecutor::kIdle);
	EXPECT_EQ(e.getVariableValue(5), 0u);
}

TEST_F(Qorv2Script, SpecialValues) {
	ScriptExecutor &e = executor(false);
	Scenes &scenes = Scenes::instance();
	scenes.currentScene = 9;
	scenes.previousScene = 4;
	scenes.mainActor = 3;
	addObject(3, {})->position = Common::Point(301, 80);
	e._cursorMode = kMouseUseInventory;
	e._interactionTarget1 = 0x405;
	e._interactionTarget2 = 0x812;
	// Special 0x01 packs the second target into the high half and the first into the low half;
	// special 0x02 is 0 in use-inventory mode and the first target in look mode.
	EXPECT_EQ(e.getSpecialValue(0x01), 0x08120405u);
	EXPECT_EQ(e.getSpecialValue(0x02), 0u);
	e._cursorMode = kMouseLook;
	EXPECT_EQ(e.getSpecialValue(0x02), 0x405u);
	e._cursorMode = kMousePanelUse;
	EXPECT_EQ(e.getSpecialValue(0x2C), 0x405u);
	// Special 0x24 is the main actor's x, 301; once the generation-2 opcode table is installed it
	// reads 150, half of 301 rounded down.
	EXPECT_EQ(e.getSpecialValue(0x24), 301u);
	EXPECT_EQ(e.getSpecialValue(0x0E), 1u);
	EXPECT_EQ(e.getSpecialValue(0x22), 21u);
	EXPECT_EQ(e.getSpecialValue(0x33), 22u);
	EXPECT_EQ(e.getSpecialValue(0x43), 38u);
	EXPECT_EQ(e.getSpecialValue(0x2D), 9u);
	EXPECT_EQ(e.getSpecialValue(0x2F), 4u);
	// 0x32 gives 0x403, main actor 3 with the 0x400 prefix, while 0x2D and 0x2F gave the current
	// and the previous scene.
	EXPECT_EQ(e.getSpecialValue(0x32), 0x403u);
	EXPECT_EQ(e.getSpecialValue(0x30), 1u);
	e._itemGiven = true;
	EXPECT_EQ(e.getSpecialValue(0x2A), 1u) << "no game view, so no panel (the panel case: ItemTransfersReadAsZeroWhileAPanelIsOpen)";
	e.setOpcodeTable(kV2OpcodeTable, kV2OpcodeTableSize);
	EXPECT_EQ(e.getSpecialValue(0x24), 150u) << "halved in generation 2";
	TestSupport::WarningCapture log;
	// An unknown special value reads as 0 with a warning but sets no script error.
	EXPECT_EQ(e.getSpecialValue(0x44), 0u);
	EXPECT_TRUE(log.saw("unknown special value 0x44"));
	EXPECT_EQ(e.scriptError(), 0);
}

TEST_F(Qorv2Script, SkippableSections) {
	ScriptAsm a(false);
	a.op(kSetSkippable).setVar(1, a.imm(1)).op(kClearSkippable).setVar(2, a.imm(1));
	ScriptExecutor &e = executor(false);
	setSceneScript(a.code);
	e._skippable = true;
	// The scan starts at position 2 and stops just after the clearSkippable at 12, clearing
	// _skippable; without a clear, the scan fails with error 0x11.
	Scenes::instance().sceneScript->seek(2);
	EXPECT_TRUE(e.skipToEndOfSkippableSection());
	EXPECT_FALSE(e._skippable);
	EXPECT_EQ(Scenes::instance().sceneScript->pos(), 12) << "just after clearSkippable";

	ScriptAsm b(false);
	b.op(kSetSkippable).setVar(1, b.imm(1));
	setSceneScript(b.code);
	e._skippable = true;
	TestSupport::WarningCapture log;
	EXPECT_FALSE(e.skipToEndOfSkippableSection());
	EXPECT_EQ(e.scriptError(), 0x11);
}

TEST_F(Qorv2Script, ResetToSceneScriptRunsTheSceneAgainThenTheNextObject) {
	ScriptAsm scene(false), o1(false), o2(false);
	scene.op(kAddValues, {scene.var(1), scene.imm(1)});
	// On its first visit object 1 sees variable 2 still 0, sets it and resets to the scene script;
	// the scene runs again and the pass goes on with object 2, so object 1's jump to label 7 is
	// never taken.
	o1.op(kIfTrue, {o1.var(2)}).op(kSkipUntil14, {o1.u16(7)}).op(kEndIf).setVar(2, o1.imm(1)).op(kResetToScene);
	o1.op(kSkipWord, {o1.u16(7)});
	o2.op(kAddValues, {o2.var(3), o2.imm(1)});
	addObject(1, o1.code);
	addObject(2, o2.code);
	ScriptExecutor &e = runScene(scene.code, false);
	EXPECT_EQ(e.scriptError(), 0);
	EXPECT_EQ(e.getVariableValue(1), 2u) << "the scene script ran twice";
	EXPECT_EQ(e.getVariableValue(3), 1u) << "object 1 is not visited again; object 2 runs once";
}

TEST_F(Qorv2Script, FrameCountWaitsHoldRun) {
	ScriptExecutor &e = executor(false);
	ScriptAsm a(false);
	a.setVar(1, a.imm(1));
	setSceneScript(a.code);
	// With _frameWaitActive set, run does nothing until the count has ticked down to 0 and
	// endFrameWait has been called.
	e._frameWaitActive = true;
	e._frameWait = 2;
	e.run(false);
	EXPECT_EQ(e.getVariableValue(1), 0u) << "the guard holds the run";
	e.tick();
	e.tick();
	EXPECT_EQ(e._frameWait, 0);
	e.endFrameWait();
	e.run(false);
	EXPECT_EQ(e.getVariableValue(1), 1u);
}

} // namespace

namespace {

TEST(Qorv2OpcodeTables, RowsOfBothGenerations) {
	struct Case {
		const OpcodeEntry *table;
		uint8_t opcode;
		const char *name;
	} cases[] = {
	    {kV1OpcodeTable, 0x01, "setVar"},        {kV1OpcodeTable, 0x3D, "fadeFromBlack"},
	    {kV1OpcodeTable, 0x3E, "loadPcmSound"},  {kV1OpcodeTable, 0x47, "waitForMusic"},
	    {kV1OpcodeTable, 0x4E, "waitForAdlib"},  {kV2OpcodeTable, 0x3E, "nop3E"},
	    {kV2OpcodeTable, 0x44, "playSong"},      {kV2OpcodeTable, 0x48, "getObjectX"},
	    {kV2OpcodeTable, 0x4F, "setMainActor"},  {kV2OpcodeTable, 0x6D, "talkTo"},
	};
	// 79 rows for generation 1 and 110 for generation 2; row 0 of the generation-1 table has no
	// name, and 0x3E is loadPcmSound in one table and nop3E in the other.
	EXPECT_EQ(kV1OpcodeTableSize, 79u);
	EXPECT_EQ(kV2OpcodeTableSize, 110u);
	EXPECT_EQ(kV1OpcodeTable[0].name, nullptr);
	for (const Case &c : cases)
		EXPECT_STREQ(c.table[c.opcode].name, c.name) << int(c.opcode);
}

} // namespace
