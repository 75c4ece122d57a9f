// The script machine, its expression and control-flow opcodes, and the script variables.

#include "menu_fixture.h"
#include "script_assembler.h"

#include "common/debug.h"
#include "gfx/screen.h"
#include "resources/basic_resources.h"
#include "script/script_opcodes.h"
#include "support/warning_capture.h"

using namespace BrimlockTest;

namespace {

// Builds on the menu fixture with helpers for single expressions, scene programs and frame
// stepping. expressionCode is a member because the Script built in eval points into it while it is
// evaluated.
class ScriptFixture : public MenuFixture {
protected:
	/** The value of one expression, run on a script of its own. */
	int16 eval(const Code &expression) {
		// Every call reloads expressionCode with a one-script program and evaluates from that
		// script's offset. The expression runs outside any scene program, so opcodes that need a
		// running program only read their operands.
		loadResource(expressionCode, buildScriptProgram({expression}));
		Brimlock::Script script;
		script.start(&expressionCode, expressionCode._scriptOffsets[0]);
		return engine->_scriptOpcodes->evaluate(&script);
	}

	/** Loads `scripts` as the scene program. */
	void loadScene(const std::vector<Code> &scripts, const char *pak = "SA02") {
		// The program is loaded into slot 0, the scene program. It is cleared first so that
		// scripts loaded earlier in the same test are gone.
		loader->add(pak, 0, 10, buildScriptProgram(scripts));
		engine->clearScriptProgram(0);
		engine->loadScriptProgram(pak, 0, 0);
	}

	// Every runScripts(0) call is one frame of the scene program, and _frameTicks is the time it
	// adds. The sleep test passes 7 ticks a frame to step through a 30-tick sleep.
	void frames(int count, int ticks = 1) {
		engine->_frameTicks = ticks;
		for (int i = 0; i < count; i++)
			engine->runScripts(0);
	}

	int16 var(int n) const { return engine->_globalScriptVars[n]; }

	Brimlock::ScriptResource expressionCode;
};

} // namespace

// Results are 16-bit: 32767 + 1 gives -32768, and 300 * 300 = 90000 keeps its low 16 bits, 90000 -
// 65536 = 24464. The and/or cases show -1 counting as false there, while not treats every nonzero
// value, -1 included, as true. The nested case is 2 * 3 + global 5 (55) = 61.
TEST_F(ScriptFixture, ExpressionsWrapAndCountTruthAsTheOpcodesSay) {
	using namespace Op;
	engine->_globalScriptVars[5] = 55;
	engine->_moduleScriptVars[5] = 77;
	engine->_currentScene = 39;
	struct Case {
		const char *what;
		Code code;
		int16 value;
	} cases[] = {
		{"add wraps", binary(0x0E, k(32767), k(1)), -32768},
		{"sub wraps", binary(0x0F, k(-32768), k(1)), 32767},
		{"mul keeps the low 16 bits", binary(0x10, k(300), k(300)), 24464},
		{"and counts only positives", binary(0x0C, k(-1), k(5)), 0},
		{"or counts only positives", binary(0x0D, k(-1), k(5)), 1},
		{"not of -1", unary(0x5B, k(-1)), 0},
		{"not of 0", unary(0x5B, k(0)), 1},
		{"not of 2", unary(0x5B, k(2)), 0},
		{"true is equality", binary(0x2D, k(3), k(3)), 1},
		{"false is inequality", binary(0x07, k(3), k(3)), 0},
		{"lt", binary(0x08, k(-2), k(1)), 1},
		{"gte", binary(0x0B, k(1), k(1)), 1},
		{"random of 1", unary(0x26, k(1)), 0},
		{"random of -5", unary(0x26, k(-5)), 0},
		{"getVar with bit 15 reads a module variable", unary(0x79, k(0x8005)), 77},
		{"getVar without it a global one", unary(0x79, k(5)), 55},
		{"a global index past the table reads 0", global(250), 0},
		{"sys var 3", Code().w({0x2E, 3}), 0},
		{"sys var 7 is the scene", Code().w({0x2E, 7}), 39},
		{"incVar of another type", Code().w({0x17, 9, 3}), 0},
		{"nested", binary(0x0E, binary(0x10, k(2), k(3)), unary(0x79, k(5))), 61},
		{"returnNegOne", Code().w({0x35}), -1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(eval(c.code), c.value) << c.what;

	// Opcode 0x17 with type 5 on global 3 wraps 32767 to -32768, stores it, and returns the new
	// value.
	engine->_globalScriptVars[3] = 32767;
	EXPECT_EQ(eval(Code().w({0x17, 5, 3})), -32768);
	EXPECT_EQ(var(3), -32768);
	// Applied to the 0x13 form of module variable 5, which holds 77, opcode 0x18 yields 76.
	EXPECT_EQ(eval(Code().w({0x18, 0x13, 5})), 76);
	// Writes outside the tables are dropped with a warning.
	TestSupport::WarningCapture warnings;
	eval(Op::setGlobal(250, Op::k(9)));
	// An index of -1 with bit 15 cleared becomes module variable 0x7FFF, which is outside the
	// table. With global 250 that makes two dropped writes, one warning each.
	eval(Code().w({0x36}).add(Op::k(-1)).add(Op::k(9))); // module variable 0x7FFF
	EXPECT_EQ(warnings.count(), 2u);
}

// Script 1 runs one instruction per frame, so global 2 is still 0 after the first frame. Script 2
// runs on from 0x29 and sets globals 3 and 4 in that same frame; 0x2A ends the run-on, so global 5
// waits for a later frame.
TEST_F(ScriptFixture, OneInstructionAFrameUnlessTheScriptRunsOn) {
	using namespace Op;
	loadScene({Code(),
	           Code().add(setGlobal(1, k(1))).add(setGlobal(2, k(2))).add(stopSelf(1)),
	           Code().w({0x29}).add(setGlobal(3, k(3))).add(setGlobal(4, k(4))).w({0x2A}).add(setGlobal(5, k(5))).add(stopSelf(2))});
	engine->startScript(0, 1);
	engine->startScript(0, 2);
	frames(1);
	EXPECT_EQ(var(1), 1);
	EXPECT_EQ(var(2), 0);
	EXPECT_EQ(var(3), 3);
	EXPECT_EQ(var(4), 4);
	EXPECT_EQ(var(5), 0);
	frames(2);
	EXPECT_EQ(var(2), 2);
	EXPECT_EQ(var(5), 5);
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[1].status, Brimlock::kScriptStopped);
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[2].status, Brimlock::kScriptStopped);
}

TEST_F(ScriptFixture, JumpsConditionsSleepAndSync) {
	using namespace Op;
	// Script 1: if (0) skip the next set; then if (-1) ...; then a loop back with jumpRel.
	Code s1;
	// 0x15 tests its operand and 0x04 4 skips the four words of the following set when the test
	// fails. The condition 0 skips it, while -1 counts as true here and runs it.
	s1.w({0x15}).add(k(0)).w({0x04, 4}).add(setGlobal(1, k(1))); // false: jumps over the 4-word set
	s1.w({0x15}).add(k(-1)).w({0x04, 4}).add(setGlobal(2, k(2))); // true: runs it
	s1.add(sleep(30)).add(setGlobal(3, k(3)));
	s1.add(unary(0x2C, k(2))).add(setGlobal(4, k(4))).add(stopSelf(1));
	Code s2;
	s2.add(unary(0x2C, k(1))).add(setGlobal(5, k(5))).add(stopSelf(2));
	loadScene({Code(), s1, s2});
	engine->startScript(0, 1);
	// The first four frames run the two ifs, the set of global 2, and the sleep. The next four add
	// only 4 * 7 = 28 ticks, which is under 30. The fifth reaches 35 and wakes the script, and the
	// sixth runs the set of global 3.
	frames(4, 7); // two ifs, the set, the sleep
	EXPECT_EQ(var(1), 0);
	EXPECT_EQ(var(2), 2);
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[1].status, Brimlock::kScriptSleeping);
	frames(4, 7); // 28 ticks: still asleep
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[1].status, Brimlock::kScriptSleeping);
	frames(1, 7);
	frames(1, 7);
	EXPECT_EQ(var(3), 3);
	// Script 1 now waits for script 2, which starts later; they meet and both go on.
	frames(3);
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[1].status, Brimlock::kScriptWaitSync);
	engine->startScript(0, 2);
	frames(4);
	EXPECT_EQ(var(4), 4);
	EXPECT_EQ(var(5), 5);
}

TEST_F(ScriptFixture, WaitingForInputRetriesOncePerFrameEvenWhenRunningOn) {
	using namespace Op;
	// 0x29 starts a run-on and 0x24 waits for a button. The wait must end the frame's run, or the
	// run-on would spin forever inside one frame.
	loadScene({Code(), Code().w({0x29, 0x24}).add(setGlobal(1, k(1))).add(stopSelf(1))});
	engine->startScript(0, 1);
	frames(3); // no hang: the retry ends the frame's run
	EXPECT_EQ(var(1), 0);
	engine->_buttons = 1;
	frames(2);
	EXPECT_EQ(var(1), 1);
}

TEST_F(ScriptFixture, DamagedCodeIsRefused) {
	using namespace Op;
	// Reading past the code, nesting without end, a program of 51 scripts: fatal.
	loadScene({Code(), Code().w({0x04, -100})});
	// 0x04 -100 jumps to before the start of the code. The first frame takes the jump, and the
	// second frame's read there throws.
	engine->startScript(0, 1);
	frames(1);
	EXPECT_THROW(frames(1), Common::FatalError);

	// 200 nested 0x5B operands go past the engine's nesting limit, and that is fatal.
	Code deep;
	for (int i = 0; i < 200; i++)
		deep.w({0x5B});
	deep.add(k(1));
	EXPECT_THROW(eval(deep), Common::FatalError);

	loader->add("SA03", 0, 10, buildScriptProgram(std::vector<Code>(51, setGlobal(1, k(1)))));
	EXPECT_THROW(engine->loadScriptProgram("SA03", 0, 0), Common::FatalError);
}

TEST_F(ScriptFixture, BadIndicesWarnAndOpcodesWithoutOperandsReadNothing) {
	using namespace Op;
	// 0x03 with 7 and startScript(0, 9) name scripts this two-script program lacks, which gives
	// the two expected warnings. The listed opcodes take no operands; if one read any, the later
	// set of global 2 would be decoded wrongly.
	Code script = Code().add(unary(0x03, k(7))).add(setGlobal(1, k(1)));
	for (int opcode : {0x23, 0x25, 0x27, 0x28, 0x2B, 0x41, 0x46, 0x47, 0x71, 0x96, 0x97, 0x4B, 0x4C, 0x94})
		script.w({opcode});
	loadScene({Code(), script.add(setGlobal(2, k(2))).add(stopSelf(1))});
	TestSupport::WarningCapture warnings;
	engine->startScript(0, 9);
	engine->startScript(0, 1);
	frames(20);
	EXPECT_EQ(var(1), 1);
	EXPECT_EQ(var(2), 2);
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[1].status, Brimlock::kScriptStopped);
	EXPECT_EQ(warnings.count(), 2u);
}

TEST_F(ScriptFixture, InitScriptRunsToItsEndButNotThroughAWait) {
	using namespace Op;
	// runInitScript runs script 0 until it stops rather than one instruction a frame. A sleep
	// makes it give up with one warning before global 3 is set.
	loadScene({Code().add(setGlobal(1, k(1))).add(setGlobal(2, k(2))).add(stopSelf(0))});
	engine->startScript(0, 0);
	engine->runInitScript(0);
	EXPECT_EQ(var(2), 2);
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[0].status, Brimlock::kScriptStopped);

	loadScene({Code().add(sleep(5)).add(setGlobal(3, k(3))).add(stopSelf(0))}, "SA03");
	engine->startScript(0, 0);
	TestSupport::WarningCapture warnings;
	engine->runInitScript(0);
	EXPECT_EQ(var(3), 0);
	EXPECT_EQ(warnings.count(), 1u);
}

TEST_F(ScriptFixture, ModuleScriptStopsTheSceneProgram) {
	using namespace Op;
	loader->add("SM02", 0, 0, buildScriptProgram({Code(), Code().add(setGlobal(7, k(7))).add(stopSelf(1))}));
	engine->clearScriptProgram(1);
	engine->loadScriptProgram("SM02", 0, 1);
	// Script 1's 0x83 with 1 sets _moduleScriptRunning and stops the scene program: script 2's
	// sleep ends and script 1 never sets global 6. The module program in slot 1 still runs.
	loadScene({Code(), Code().add(unary(0x83, k(1))).add(setGlobal(6, k(6))), Code().add(sleep(100))});
	engine->startScript(0, 1);
	engine->startScript(0, 2);
	frames(1);
	EXPECT_TRUE(engine->_moduleScriptRunning);
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[2].status, Brimlock::kScriptStopped);
	engine->runScripts(1);
	EXPECT_EQ(var(7), 7);
	EXPECT_EQ(var(6), 0);
}

TEST_F(ScriptFixture, VariablesAndInteractionMessages) {
	engine->_globalScriptVars[249] = 4;
	// The reset sets global 0 to -1 and every other global to 0, including 249.
	engine->resetGlobalScriptVars();
	EXPECT_EQ(var(0), -1);
	EXPECT_EQ(var(249), 0);

	loader->add("E_TZONE", 0, 3,
	            buildText({{"Z3LOOK", false, 0, {{"a"}}}, {"DOORO07", false, 0, {{"b"}}}}, "XSP"));
	loader->add("E_TELTXT", 1, 3,
	            buildText({{"MAXLOOK", false, 0, {{"1"}}}, {"MAXACT", false, 0, {{"0"}}}}, "XSP"));
	// The pak name always comes back as E_TZONE. A key built from the prefix (Z3LOOK, DOORO07) is
	// used when the zone text holds it. Otherwise a generic key from E_TELTXT is used: DLOOK00 for
	// kind -1, DOBJ00 when held item 8 has no entry, and DACT00 for kind -6.
	struct Case {
		int16 kind, item;
		const char *prefix, *key, *pak;
	} cases[] = {{-1, -1, "Z3", "Z3LOOK", "E_TZONE"}, {-1, -1, "DOOR", "DLOOK00", "E_TELTXT"},
	             {5, 7, "DOOR", "DOORO07", "E_TZONE"},        {5, 8, "DOOR", "DOBJ00", "E_TELTXT"},
	             {-6, -1, "DOOR", "DACT00", "E_TELTXT"}};
	for (const Case &c : cases) {
		engine->_interactionKind = c.kind;
		engine->_heldInventoryItem = c.item;
		Common::String pak = "F_QZONE", key;
		int16 slot = -1;
		engine->getInteractMessage(pak, 0, c.prefix, slot, key);
		EXPECT_EQ(pak, "E_TZONE");
		EXPECT_EQ(key, c.key) << c.prefix << " " << c.kind;
		EXPECT_EQ(engine->_resourceManager->getPakName(slot), c.pak);
		engine->_resourceManager->unload(slot);
	}
}

TEST_F(ScriptFixture, EndlessRunsOnEndTheFrameOrTheInitScript) {
	// Running on while jumping back to itself: the frame's run ends; the next frame runs one step.
	loadScene({Code().w({0x04, -2}), Code().w({0x29, 0x04, -2})});
	engine->startScript(0, 1);
	TestSupport::WarningCapture warnings;
	frames(2);
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[1].status, Brimlock::kScriptRunning);
	EXPECT_EQ(warnings.count("runs on without end"), 1u);
	engine->startScript(0, 0);
	engine->runInitScript(0);
	EXPECT_EQ(warnings.count("runs without end"), 1u);
}

TEST_F(ScriptFixture, HeavyWorkEndsTheFrameAndOperandLoopsAreRefused) {
	using namespace Op;
	// Running on through a text opcode with a long string (no text shows while one is up).
	Code heavy = Code().w({0x29});
	Code loop = Code().w({0x34}).add(k(0)).str(std::string(2000, 'A')).add(k(0)).str("KEY");
	// The jump goes back over the loop plus its own two words, landing just after the 0x29, so the
	// text opcode runs again and again. Because _screenTextActive is set, each pass reads the
	// 2000-letter string and shows nothing.
	heavy.add(loop).w({0x04, -(int)(loop.words.size() + 2)});
	// An operand that jumps back to the instruction's start runs it again and again inside itself.
	const Code nested = Code().w({0x0E, 0x04, -3, 0x14, 1});
	loadScene({Code(), heavy, nested});
	engine->_screenTextActive = true;
	engine->startScript(0, 1);
	TestSupport::WarningCapture warnings;
	frames(1);
	EXPECT_EQ(warnings.count("does too much in one frame"), 1u);
	EXPECT_EQ(warnings.count("runs on without end"), 0u);
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[1].status, Brimlock::kScriptRunning);

	engine->stopLocalScript(1);
	engine->startScript(0, 2);
	EXPECT_THROW(frames(1), Common::FatalError);
}

TEST_F(ScriptFixture, SceneAndModuleChangesWaitForTheLeaveScript) {
	using namespace Op;
	const Code stop0 = stopSelf(0);
	// The scene program for a scene is loaded from slot scene + 2: the entry scene -1 uses slot 1,
	// scene 39 uses 41 and scene 40 uses 42. The module program in slot 0 sets module variable 1
	// to 5 with opcode 0x1A.
	loader->add("SM02", 0, 0, buildScriptProgram({Code().w({0x1A, 1}).add(k(5)).add(stop0)}));
	// System variable 4 holds the scene that was asked for, 39. The entry scene's program copies
	// it into global 8.
	loader->add("SM02", 1, 10, buildScriptProgram({Code().add(setGlobal(8, Code().w({0x2E, 4}))).add(stop0)}));
	loader->add("SM02", 41, 10, buildScriptProgram({Code().add(setGlobal(9, k(39))).add(stop0), Code().add(sleep(20)).add(stopSelf(1))}));
	loader->add("SM02", 42, 10, buildScriptProgram({stop0}));
	loader->add("SM03", 0, 0, buildScriptProgram({Code().add(setGlobal(10, Code().w({0x13, 1}))).add(stop0)}));
	loader->add("SM03", 1, 10, buildScriptProgram({stop0}));

	// A new game: module 2's entry scene finds the target scene in the previous scene.
	engine->_nextModule = 2;
	engine->_nextScene = 39;
	engine->checkForSceneChange();
	EXPECT_EQ(engine->_currentModule, 2);
	EXPECT_EQ(engine->_currentScene, -1);
	EXPECT_EQ(var(8), 39);
	EXPECT_EQ(engine->_moduleScriptVars[1], 5);

	engine->gotoScene(2, 39);
	engine->checkForSceneChange();
	EXPECT_EQ(engine->_currentScene, 39);
	EXPECT_EQ(engine->_prevScene, -1);
	EXPECT_EQ(var(9), 39);
	const int16 moduleSlot = engine->_scriptPrograms[1].resourceCacheSlot;

	// The leave script sleeps 20 ticks; the change waits for it.
	engine->startScript(0, 1);
	engine->setLeaveSceneScript(0, 1);
	engine->_curScriptProgramIndex = 1;
	engine->gotoScene(2, 40);
	for (int i = 0; i < 3; i++) {
		frames(1, 10);
		engine->checkForSceneChange();
	}
	EXPECT_EQ(engine->_currentScene, 39);
	frames(1, 10);
	engine->checkForSceneChange();
	EXPECT_EQ(engine->_currentScene, 40);
	EXPECT_EQ(engine->_scriptPrograms[1].resourceCacheSlot, moduleSlot); // same module: its program stays

	// Another module: module variables are -1 when its init script runs.
	engine->gotoScene(3, 1);
	engine->checkForSceneChange();
	EXPECT_EQ(engine->_currentModule, 3);
	EXPECT_EQ(engine->_prevScene, 1);
	EXPECT_EQ(var(10), -1);
}

TEST_F(ScriptFixture, SoundOpcodesWaitForTheSoundAndGotoSceneStopsTheProgram) {
	using namespace Op;
	// setupAudio is called first so the sound opcodes have a mixer. The WAV holds 441 samples,
	// which is 40 ms at 11025 Hz.
	engine->setupAudio();
	loader->add("SMP02", 3, 12, buildWav(441)); // 40 ms at 11025 Hz
	Code s1;
	// 0x1D loads the sample and returns its sound slot, 0. 0x86 waits for that sound, and 0x22
	// with 2 and 40 asks for module 2, scene 40.
	s1.add(setGlobal(1, Code().w({0x1D}).str("smp02.wav").add(k(3))));
	s1.add(unary(0x86, global(1))).add(setGlobal(2, k(2)));
	s1.w({0x22}).add(k(2)).add(k(40)).add(setGlobal(3, k(3)));
	loadScene({Code(), s1});
	engine->startScript(0, 1);
	frames(2);
	EXPECT_EQ(var(1), 0); // the first sound slot
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[1].status, Brimlock::kScriptWaitSound);
	frames(3);
	EXPECT_EQ(var(2), 0);
	// The script is still waiting after five frames. Only real time passing past the 40 ms sample
	// lets 0x86 finish and global 2 get set.
	system->delayMillis(200);
	frames(2);
	EXPECT_EQ(var(2), 2);
	frames(2);
	EXPECT_EQ(engine->_nextModule, 2);
	EXPECT_EQ(engine->_nextScene, 40);
	// After gotoScene the script is stopped, so the set of global 3 after 0x22 never runs.
	EXPECT_EQ(engine->_scriptPrograms[0].scripts[1].status, Brimlock::kScriptStopped);
	frames(2);
	EXPECT_EQ(var(3), 0);
}

namespace {

// Builds a picture with a 16-bit width and height followed by one byte per pixel, row by row.
Bytes buildPicture(int width, int height, uint8_t colour) {
	Writer w;
	w.u16(width).u16(height);
	for (int i = 0; i < width * height; i++)
		w.u8(i % width == 0 ? 200 : colour); // the left column marks the picture's edge
	return w.bytes;
}

} // namespace

TEST_F(ScriptFixture, TheFirstRoomShowsItsBackgroundAndPalette) {
	using namespace Op;
	// The picture is 316 rows tall, which is exactly the view rows 82 to 397. Its edge column 200
	// shows at (0, 82), and row 398 below the view stays 0.
	loader->add("SB02", 4, 1, buildPicture(800, 316, 7));
	loader->add("SB02", 5, 6, Bytes(768, 33));
	loader->add("SM02", 0, 0, buildScriptProgram({stopSelf(0)}));
	Code init;
	init.w({0x01}).str("b02.pic").add(k(4)).add(k(1));
	init.w({0x1B}).str("b02").add(k(5));
	init.add(stopSelf(0));
	loader->add("SM02", 41, 10, buildScriptProgram({init}));
	engine->_currentModule = 2;
	engine->enterScene(2, 39);
	EXPECT_EQ(engine->_backgroundWidth, 800);
	EXPECT_TRUE(engine->_backgroundScrollable);
	EXPECT_TRUE(engine->_paletteChanged);
	EXPECT_EQ(engine->_palette[0], 33);
	EXPECT_EQ(engine->_backgroundParam, 1);
	EXPECT_EQ(engine->_screen->getPixel(0, 82), 200);
	EXPECT_EQ(engine->_screen->getPixel(639, 397), 7);
	EXPECT_EQ(engine->_screen->getPixel(5, 398), 0);

	// The camera centres on a point and stays inside the picture.
	struct Case {
		int16 x, y, cameraX;
	} cases[] = {{100, 300, 0}, {400, 300, 80}, {900, 300, 160}};
	for (const Case &c : cases) {
		engine->updateCameraPosition(c.x, c.y);
		EXPECT_EQ(engine->_cameraX, c.cameraX) << c.x;
		EXPECT_EQ(engine->_cameraY, 0) << c.x;
	}

	// A picture 560 wide sits at column 160 and is cut at the screen's edge.
	loader->add("SB02", 6, 1, buildPicture(560, 200, 9));
	engine->setBackground("SB02", 6, 0);
	EXPECT_TRUE(engine->_backgroundIsSmall);
	EXPECT_EQ(engine->_screen->getPixel(160, 141), 200);
	EXPECT_EQ(engine->_screen->getPixel(639, 141), 9);
}

// Every operand a handler reads is traced at level 1 with its form and name, string operands included.
TEST_F(ScriptFixture, StringOperandsAreTracedWithTheirNames) {
	using namespace Op;
	// With a text already up, the text opcodes still read and trace their operands but show
	// nothing. Each case therefore evaluates to 0 and leaves only trace lines.
	engine->_screenTextActive = true; // the text opcodes read their operands and show nothing
	const std::vector<std::string> text = {"pakName() pakName = ", "evaluate() pakSlot = 2",
	                                       "string() identifier = HELLO"};
	struct Case {
		const char *name;
		Code code;
		std::vector<std::string> lines;
	} cases[] = {
	    {"actor text", Code().w({0x34}).add(k(0)).str("tsay.txt").add(k(2)).str("HELLO"), text},
	    {"actor message", Code().w({0x6F}).add(k(0)).str("tsay").add(k(2)).str("HELLO"), text},
	    {"loose text", Code().w({0x7A}).add(k(5)).add(k(6)).str("tsay").add(k(2)).str("HELLO"), text},
	    {"loose message", Code().w({0x7D}).add(k(5)).add(k(6)).str("tsay").add(k(2)).str("HELLO"), text},
	    // An actor that is not in use: the operands are read and traced, nothing is shown.
	    {"talking actor",
	     Code().w({0x81}).add(k(0)).str("tsay").add(k(2)).str("HELLO").str("face.anm").add(k(3)).add(k(1)).add(k(4))
	         .add(k(10)).add(k(20)),
	     {"pakName() textPakName = ", "evaluate() textPakSlot = 2", "string() identifier = HELLO",
	      "pakNameS() animPakName = SFACE", "evaluate() animPakSlot = 3", "evaluate() maxTicks = 20"}},
	};
	// The trace lines are printed at level 1. The level is set back to -1 after the loop so later
	// tests do not collect them.
	DebugMan.setDebugLevel(1);
	for (const Case &c : cases) {
		TestSupport::WarningCapture log;
		EXPECT_EQ(eval(c.code), 0) << c.name;
		for (const std::string &line : c.lines)
			EXPECT_TRUE(log.saw(line)) << c.name << ": " << line << "\n" << log.all();
	}
	DebugMan.setDebugLevel(-1);
}
