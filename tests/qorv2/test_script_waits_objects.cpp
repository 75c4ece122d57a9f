/*
 * Tests how script passes suspend and resume, how object opcodes read and write GameObject fields,
 * and some of the readers around them. Frame waits and walk waits are driven by hand: a test runs
 * a pass, ticks the executor and calls endFrameWait or clears _walkWaitObject, then runs again and
 * checks which instructions executed. Further tests cover the scene-entry passes, object operand
 * errors, walk overrides and area remapping in Pathfinding, bounds checks in the scene directory
 * readers, and resuming a suspended pass after a save.
 */
#include "script_asm.h"
#include "support/warning_capture.h"

#include <memory>

using namespace Qorv2;
using namespace Qorv2::Script;
using namespace Qorv2Test;

namespace {

constexpr uint8_t kIfTrue = 0x04, kEndIf = 0x07, kFrameWait = 0x0F, kWaitForWalk = 0x11,
                  kSetPathfinding = 0x12, kSetPickupFrames = 0x1A, kSetYOffset = 0x20, kAddValues = 0x24,
                  kSetSnapToTarget = 0x2D, kSetObjectShading = 0x32, kGetObjectX = 0x48, kGetObjectY = 0x49,
                  kGetObjectField8 = 0x4A, kGetObjectOrientation = 0x4B, kSetPathfindingRemap = 0x4D,
                  kSetMainActor = 0x4F;

using Qorv2Waits = ScriptFixture;

/** Ends a frame wait the way the view's tick does: count down, then resume. */
void finishFrameWait(ScriptExecutor &e) {
	// tick lowers _frameWait; once it reaches 0, endFrameWait releases the wait and run(false)
	// resumes the suspended pass at the instruction after the wait.
	while (e._frameWait)
		e.tick();
	e.endFrameWait();
	e.run(false);
}

TEST_F(Qorv2Waits, AFrameWaitSuspendsThePassAndResumesAtTheNextInstruction) {
	ScriptExecutor &e = executor(false);
	ScriptAsm scene(false), object(false);
	scene.setVar(1, scene.imm(1)).op(kFrameWait, {scene.imm(3)}).setVar(2, scene.imm(1));
	object.op(kAddValues, {object.var(3), object.imm(1)});
	addObject(1, object.code);
	setSceneScript(scene.code);
	e._cursorMode = kMouseLook;
	// The wait suspends the pass after setVar 1, switches the cursor mode to kMouseDisabled and
	// marks the wait deferred; a tick and run while the count is still above 0 change nothing.
	// Finishing the wait runs setVar 2 and object 1, then restores kMouseLook.
	e.run(false);
	EXPECT_EQ(e.state(), ScriptExecutor::kWaiting);
	EXPECT_EQ(e._cursorMode, kMouseDisabled);
	EXPECT_EQ(e.getVariableValue(1), 1u);
	EXPECT_EQ(e.getVariableValue(2), 0u);
	EXPECT_TRUE(e.isScriptWaitDeferred());
	e.tick();
	e.run(false);
	EXPECT_EQ(e.getVariableValue(2), 0u) << "still waiting";
	finishFrameWait(e);
	EXPECT_EQ(e.getVariableValue(2), 1u);
	EXPECT_EQ(e.getVariableValue(3), 1u) << "the pass went on with the objects";
	EXPECT_EQ(e.state(), ScriptExecutor::kIdle);
	EXPECT_EQ(e._cursorMode, kMouseLook) << "the pass finish restores the cursor mode";
}

TEST_F(Qorv2Waits, AWaitAtTheEndOfAnObjectScriptStartsANewPass) {
	ScriptExecutor &e = executor(true);
	ScriptAsm scene(true), object(true);
	scene.op(kAddValues, {scene.var(1), scene.imm(1)});
	object.op(kFrameWait, {object.imm(1)});
	addObject(4, object.code);
	setSceneScript(scene.code);
	// The wait is the last instruction of object 4, so once it ends the executor starts a new
	// pass: the scene script adds to variable 1 a second time and object 4 waits again.
	e.run(false);
	EXPECT_EQ(e.state(), ScriptExecutor::kWaiting);
	EXPECT_FALSE(e.scriptIsExecuting());
	finishFrameWait(e);
	EXPECT_EQ(e.getVariableValue(1), 2u) << "the scene script ran again";
	EXPECT_EQ(e.state(), ScriptExecutor::kWaiting) << "and object 4 waits again";
}

TEST_F(Qorv2Waits, AWalkWaitHoldsThePassUntilItEnds) {
	ScriptExecutor &e = executor(false);
	ScriptAsm scene(false);
	// Waiting for 0x402 records object 2 in _walkWaitObject; further runs do nothing until that
	// field is cleared.
	scene.op(kWaitForWalk, {scene.imm(0x402)}).setVar(1, scene.imm(1));
	addObject(2, {});
	setSceneScript(scene.code);
	e.run(false);
	EXPECT_EQ(e._walkWaitObject, 2);
	e.run(false);
	EXPECT_EQ(e.getVariableValue(1), 0u);
	e._walkWaitObject = 0;
	e.run(false);
	EXPECT_EQ(e.getVariableValue(1), 1u);
}

TEST_F(Qorv2Waits, SceneEntryDefersTheRepeatPassWhileTheInitialisationPassWaits) {
	ScriptExecutor &e = executor(false);
	ScriptAsm scene(false);
	// Initialisation pass: count in 1 and wait; repeat pass: count in 2.
	scene.op(kIfTrue, {scene.special(0x26)}).op(kAddValues, {scene.var(1), scene.imm(1)}).op(kFrameWait, {scene.imm(1)});
	scene.op(kEndIf).op(kIfTrue, {scene.special(0x0B)}).op(kAddValues, {scene.var(2), scene.imm(1)}).op(kEndIf);
	setSceneScript(scene.code);
	TestSupport::WarningCapture log;
	e.runSceneEntryScriptPasses();
	EXPECT_EQ(e.getVariableValue(1), 1u);
	EXPECT_EQ(e.getVariableValue(2), 0u) << "the repeat pass is owed";
	EXPECT_EQ(e.state(), ScriptExecutor::kWaiting);
	finishFrameWait(e);
	EXPECT_EQ(e.getVariableValue(1), 1u);
	EXPECT_EQ(e.getVariableValue(2), 1u) << "the deferred repeat pass ran after the initialisation pass";
	EXPECT_EQ(e.state(), ScriptExecutor::kIdle);

	destroyWorld();
	ScriptExecutor &f = executor(false);
	ScriptAsm plain(false);
	// Without a wait both passes run within the single call.
	plain.op(kIfTrue, {plain.special(0x26)}).op(kAddValues, {plain.var(1), plain.imm(1)}).op(kEndIf);
	plain.op(kIfTrue, {plain.special(0x0B)}).op(kAddValues, {plain.var(2), plain.imm(1)}).op(kEndIf);
	setSceneScript(plain.code);
	f.runSceneEntryScriptPasses();
	EXPECT_EQ(f.getVariableValue(1), 1u);
	EXPECT_EQ(f.getVariableValue(2), 1u);
}

TEST_F(Qorv2Waits, ObjectOpcodesSetAndQueryObjects) {
	ScriptExecutor &e = executor(true);
	GameObject *o = addObject(3, {});
	// The x of -4 comes back as 0xFFFFFFFC, kGetObjectField8 reads 17, the value kSetYOffset
	// stored, and a shading value of 2 sets hasShading.
	o->position = Common::Point(-4, 120);
	o->orientation = 12;
	ScriptAsm a(true);
	a.op(kSetPickupFrames, {a.imm(0x403), a.imm(4), a.imm(9)})
	    .op(kSetYOffset, {a.imm(0x403), a.imm(17)})
	    .op(kSetSnapToTarget, {a.imm(0x403), a.imm(1)})
	    .op(kSetObjectShading, {a.imm(0x403), a.imm(2)})
	    .op(kGetObjectX, {a.imm(0x403), a.dest(1)})
	    .op(kGetObjectY, {a.imm(0x403), a.dest(2)})
	    .op(kGetObjectField8, {a.imm(0x403), a.dest(3)})
	    .op(kGetObjectOrientation, {a.imm(0x403), a.dest(4)})
	    .op(kSetMainActor, {a.imm(0x403)})
	    .op(kSetPathfinding, {a.imm(210), a.imm(1), a.imm(50)});
	setSceneScript(a.code);
	e.run(false);
	EXPECT_EQ(e.scriptError(), 0);
	EXPECT_EQ(o->pickupFrameStart, 4);
	EXPECT_EQ(o->pickupFrameEnd, 9);
	EXPECT_EQ(o->yOffset, 17);
	EXPECT_TRUE(o->snapToTarget);
	EXPECT_TRUE(o->hasShading);
	EXPECT_EQ(e.getVariableValue(1), 0xFFFFFFFCu) << "x is sign-extended";
	EXPECT_EQ(e.getVariableValue(2), 120u);
	EXPECT_EQ(e.getVariableValue(3), 17u);
	EXPECT_EQ(e.getVariableValue(4), 12u);
	EXPECT_EQ(Scenes::instance().mainActor, 3u);
}

TEST_F(Qorv2Waits, ObjectOperandErrors) {
	struct Case {
		uint8_t opcode;
		uint32_t id;
		uint16_t error;
	} cases[] = {
	    {kGetObjectX, 0x400, 0x02},  {kGetObjectX, 0x601, 0x02}, {kGetObjectX, 0x409, 0x19},
	    {kSetYOffset, 0x402, 0x02},  {kWaitForWalk, 0x403, 0x1F}, {kSetMainActor, 0x7FFF0403, 0x02},
	    {kSetPathfinding, 199, 0x0D}, {kSetPathfindingRemap, 240, 0x0D},
	};
	// 0x400, 0x601 and 0x7FFF0403 are refused with 0x02; 0x409 names no object (0x19); object 2
	// has no record, so setYOffset fails with 0x02; object 3 has active bounds, so waiting for its
	// walk fails with 0x1F; areas 199 and 240 are refused with 0x0D.
	for (const Case &c : cases) {
		destroyWorld();
		ScriptExecutor &e = executor(true);
		addObject(2, {}, false);
		addObject(3, {})->bounds.active = true;
		ScriptAsm a(true);
		// Every case gets the same three operands, and the error ends the pass before setVar 1.
		a.op(c.opcode, {a.imm(c.id), a.imm(210), a.dest(5)}).setVar(1, a.imm(1));
		setSceneScript(a.code);
		TestSupport::WarningCapture log;
		e.run(false);
		EXPECT_EQ(e.scriptError(), c.error) << std::hex << int(c.opcode) << " " << c.id;
		EXPECT_EQ(e.getVariableValue(1), 0u);
		EXPECT_EQ(e.state(), ScriptExecutor::kIdle);
	}
}

TEST_F(Qorv2Waits, WalkOverridesAndAreaRemapping) {
	Pathfinding p;
	p.createMap(4, 2);
	*(byte *)p._walkMap.getBasePtr(1, 0) = 210;
	*(byte *)p._walkMap.getBasePtr(2, 0) = 42;
	// walkabilityAt takes the row first, so (0, 1) reads pixel (1, 0). The value 210 reads as
	// 0xFF, other values as stored, and positions outside the 4x2 map as 0.
	EXPECT_EQ(p.walkabilityAt(0, 1), 0xFF);
	EXPECT_EQ(p.walkabilityAt(0, 2), 42);
	EXPECT_EQ(p.walkabilityAt(0, -1), 0);
	EXPECT_EQ(p.walkabilityAt(5, 0), 0);
	p.setWalkOverride(210, 50);
	// A second override for the same value replaces the first, so the list keeps one entry and 210
	// reads as 60; removing the override brings back 0xFF.
	p.setWalkOverride(210, 60);
	EXPECT_EQ(p._walkOverrides.size(), 1u);
	EXPECT_EQ(p.walkabilityAt(0, 1), 60);
	p.removeWalkOverride(210);
	EXPECT_EQ(p.walkabilityAt(0, 1), 0xFF);
	EXPECT_EQ(p.areaAt(1, 0), 210);
	// areaAt takes x first; setting entry 10 of _areaRemap turns the area read at (1, 0) from 210
	// into 215.
	p._areaRemap[10] = 215;
	EXPECT_EQ(p.areaAt(1, 0), 215);
	EXPECT_EQ(p.areaAt(4, 0), 0);
}

} // namespace

namespace {

TEST(Qorv2WorldRecords, EntriesPastTheEndGiveEmptyStreamsAndAWarning) {
	std::vector<uint8_t> file(0x100, 0);
	const auto put32 = [&](size_t at, uint32_t v) {
		for (int i = 0; i < 4; i++)
			file[at + i] = uint8_t(v >> (8 * i));
	};
	// A 256-byte directory image: scene 1's record at 0x40 and its strings at 0x10000, far past
	// the end; the byte 3 at record offset 0x80 makes scene 1's script 3 bytes long.
	put32(4, 0x40);       // scene 1: record
	put32(8, 0x10000);    // scene 1: strings far past the end
	file[0x40 + 0x80] = 3; // scene 1's script length (generation 1)
	file[0x40 + 0x82] = 9;
	Common::MemoryReadStream stream(file.data(), (uint32_t)file.size());
	struct Case {
		uint16_t scene;
		uint32_t directory;
		bool strings;
		int64_t size;
		const char *warning;
	} cases[] = {
	    {1, 0, false, 3, nullptr},
	    {1, 0, true, 0, "record of scene 1 lies past the end"},
	    {0, 0, false, 0, "directory entry of scene 0"},
	    {40, 0, false, 0, "directory entry of scene 40"},
	    {1, 0xFFFFFFF0u, false, 0, "directory entry of scene 1"},
	};
	// Entries that fail give an empty stream rather than null, with a warning: the strings past
	// the end, scene 0, scene 40 and a directory base of 0xFFFFFFF0.
	for (const Case &c : cases) {
		TestSupport::WarningCapture log;
		std::unique_ptr<Common::MemoryReadStream> s(c.strings ? Scenes::readSceneStrings(c.scene, &stream, c.directory)
		                                                      : Scenes::readSceneScript(c.scene, &stream, c.directory, 1));
		ASSERT_TRUE(s);
		EXPECT_EQ(s->size(), c.size) << c.scene;
		if (c.warning) {
			EXPECT_TRUE(log.saw(c.warning)) << c.warning;
		}
	}
	// Scene 40 is also past the directory, yet the special animation offsets still come back as 32
	// entries.
	EXPECT_EQ(Scenes::readSpecialAnimsOffsets(40, &stream, 0).size(), 32u);
}

} // namespace

namespace {

TEST_F(Qorv2Waits, ASaveTakenMidPassResumesAtTheSameInstruction) {
	struct Saved {
		bool executing;
		uint16_t owner;
		uint32_t position, end;
	};
	ScriptAsm scene(false), object(false);
	scene.op(kAddValues, {scene.var(1), scene.imm(1)});
	object.op(kAddValues, {object.var(2), object.imm(1)})
	    .op(kFrameWait, {object.imm(2)})
	    .op(kAddValues, {object.var(3), object.imm(1)});
	ScriptExecutor &e = executor(false);
	addObject(6, object.code);
	setSceneScript(scene.code);
	e.run(false);
	ASSERT_EQ(e.state(), ScriptExecutor::kWaiting);
	// prepareScriptStateForSave is called first; the four saved values are then the executing
	// flag, the owner object, the position (13 here) and the end of the script.
	e.prepareScriptStateForSave();
	const Saved saved = {e.scriptIsExecuting(), e._currentObject, e.getScriptPosition(), e.getScriptEndPosition()};
	EXPECT_EQ(saved.owner, 6);
	EXPECT_EQ(saved.position, 13u) << "just after the frame wait";

	destroyWorld();
	ScriptExecutor &loaded = executor(false);
	addObject(6, object.code);
	setSceneScript(scene.code);
	// Restoring into a fresh world with the same scripts puts the executor back in kWaiting, and
	// the next run continues at the instruction after the wait, so only variable 3 changes.
	loaded.restoreScriptExecutionAfterLoad(saved.executing, saved.owner, (uint16_t)saved.position,
	                                       (uint16_t)saved.end);
	EXPECT_EQ(loaded.state(), ScriptExecutor::kWaiting);
	loaded.run(false);
	EXPECT_EQ(loaded.getVariableValue(3), 1u) << "the instruction after the wait ran";
	EXPECT_EQ(loaded.getVariableValue(2), 0u) << "nothing before it ran again";
	EXPECT_EQ(loaded.getVariableValue(1), 0u);
	EXPECT_EQ(loaded.state(), ScriptExecutor::kIdle);

	// A context that no longer fits leaves the executor idle.
	destroyWorld();
	ScriptExecutor &broken = executor(false);
	setSceneScript(scene.code);
	TestSupport::WarningCapture log;
	// Position 400 and end 500 fit neither object 6, which is absent, nor the scene script, so the
	// executor stays idle and logs why.
	broken.restoreScriptExecutionAfterLoad(true, 6, 400, 500);
	EXPECT_EQ(broken.state(), ScriptExecutor::kIdle);
	EXPECT_FALSE(broken.scriptIsExecuting());
	EXPECT_TRUE(log.saw("Cannot restore script execution: saved pos 400 end 500 does not fit object 6 or scene"));
}

} // namespace
