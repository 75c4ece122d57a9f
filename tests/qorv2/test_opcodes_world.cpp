// Opcodes that walk, move and place objects, drive their animation slots and
// the background animations, and load special animations.

#include "world_fixture.h"

#include "common/debug.h"
#include "debug_channels.h"
#include "support/warning_capture.h"

#include <functional>

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

// Opcode bytes handed to ScriptAsm::op in the tests below. Opcodes used by one test only (0x1A,
// 0x32, 0x33, 0x48, 0x4C, 0x4D) are written there as plain numbers.
enum : uint8_t {
	kMoveObject = 0x0B,
	kChangeAnimation = 0x0E,
	kWalkToPosition = 0x10,
	kWaitForWalk = 0x11,
	kWalkToAndPickup = 0x19,
	kSetupObject = 0x1B,
	kPlayAnimation = 0x1E,
	kTestPathfinding = 0x1F,
	kSetYOffset = 0x20,
	kSetMotion = 0x21,
	kSetOrientation = 0x22,
	kMoveToPosition = 0x23,
	kLoadSpecialAnim = 0x26,
	kSetDirection = 0x27,
	kStopAnimation = 0x28,
	kTestSceneAnimFrame = 0x2E,
	kTestObjectAnimFrame = 0x2F,
	kSetObjectBounds = 0x35,
	kWaitObjectAnimStep = 0x56,
	kWaitSpecialAnimStep = 0x57,
	kSetObjectAdjust = 0x58,
	kSetSpecialAnimSlot = 0x5F,
	kClearSpecialAnimSlot = 0x60,
};

using Qorv2WalkOpcodes = WorldFixture;
using Qorv2AnimOpcodes = WorldFixture;

// A three-entry animation blob shared by the slot and background tests. Steps 2 and 3 are accepted
// by the opcodes below, while steps 5 and 9 are errors.
Bytes steppedBlob() {
	return makeBlob({11, 12, 13}, {patternFrame(2, 2, 1), patternFrame(3, 1, 5), patternFrame(1, 1, 9)});
}

// Copies the builder's bytes into the Common::Array type that the engine's blob fields hold.
Common::Array<byte> toArray(const Bytes &b) {
	return Common::Array<byte>(b.data(), b.size());
}

// Reads bytes 2 and 3 of a blob as a little-endian word, the step that playAnimation and
// changeAnimation write. For example, bytes 02 00 read as 2.
uint16 stepOf(const Common::Array<byte> &blob) {
	return (uint16)(blob[2] | blob[3] << 8);
}

TEST_F(Qorv2WalkOpcodes, WalkToPositionDoublesGeneration2PointsAndKeepsWalksOfOtherScenes) {
	// A generation-2 world. Operands 0x401 and 0x402 name objects 1 and 2, as the setter traces
	// further down show with objectID=1 for 0x401.
	world(true);
	GameObject *here = actor(1, 1, Common::Point(40, 40));
	GameObject *away = actor(2, 7, Common::Point(10, 10));
	ScriptAsm a(true);
	// Object 1 is in the current scene, so its character gets the target doubled: (100, 50)
	// becomes (200, 100).
	a.op(kWalkToPosition, {a.imm(0x401), a.imm(100), a.imm(50)});
	// Object 2 lives in scene 7 and gets no character, but its saved walk still takes the doubled
	// target: (30, 20) becomes (60, 40).
	a.op(kWalkToPosition, {a.imm(0x402), a.imm(30), a.imm(20)});
	a.op(kTestPathfinding, {a.imm(0x401), a.imm(100), a.imm(50)});
	runScene(a);
	EXPECT_EQ(exec().scriptError(), 0);
	Character *c = view().getCharacterByIndex(1);
	ASSERT_TRUE(c);
	EXPECT_EQ(c->_walkTarget, Common::Point(200, 100));
	EXPECT_TRUE(here->savedWalk.valid);
	EXPECT_EQ(view().getCharacterByIndex(2), nullptr) << "an object of another scene gets no character";
	EXPECT_TRUE(away->savedWalk.valid);
	EXPECT_EQ(away->savedWalk.target, Common::Point(60, 40));
	EXPECT_TRUE(exec()._pathTestResult);
}

TEST_F(Qorv2WalkOpcodes, WalkToAndPickupScenario) {
	world(false);
	// Scene 5: an item lying in scene 1 would read as held by object 1.
	Scenes::instance().currentScene = 5;
	GameObject *hero = actor(1, 5, Common::Point(10, 10));
	GameObject *item = makeObject(2, {}, false);
	item->owner = 5;
	item->position = Common::Point(14, 10);
	// Start and end are both 1, so the item changes owner on the pickup animation's second update,
	// as checked at the end.
	hero->pickupFrameStart = hero->pickupFrameEnd = 1;
	ScriptAsm a(false);
	// The variable store after the opcode still runs, which shows the opcode returns at once
	// instead of blocking on the walk.
	a.op(kWalkToAndPickup, {a.imm(0x401), a.imm(0x402)}).setVar(1, a.imm(1));
	// Set before the run so the last check can see the pickup restore this mode.
	exec()._cursorMode = Script::kMouseUse;
	installSceneScript(a.code, 5);
	exec().run(true);
	EXPECT_EQ(exec().scriptError(), 0);
	EXPECT_TRUE(exec()._pickupActive);
	EXPECT_EQ(exec()._walkWaitObject, 1);
	EXPECT_EQ(exec().getVariableValue(1), 1u) << "walkToAndPickup does not wait itself";
	Character *c = view().getCharacterByIndex(1);
	ASSERT_TRUE(c);
	EXPECT_EQ(c->_walkTarget, Common::Point(14, 10));

	// A second pickup while one runs is passed over whole, its operands not run as opcodes.
	TestSupport::WarningCapture log;
	// Clearing the walk wait lets the scene script run again while _pickupActive is still set. No
	// resync warning means the second instruction's operands were stepped over in full.
	exec()._walkWaitObject = 0;
	exec().run(true);
	EXPECT_EQ(exec().scriptError(), 0);
	EXPECT_EQ(log.count("resyncing"), 0u);

	// The view turns the arrived walk into the pickup animation; the update completes it.
	for (int i = 0; i < 10 && !c->hasArrived(); i++)
		c->update();
	// Does what the view does on arrival: remember the current orientation and switch to the
	// pickup animation.
	c->_savedAnim = hero->orientation;
	hero->orientation = Character::kPickupAnim;
	c->update();
	EXPECT_EQ(item->owner, 5) << "the start step is 1";
	c->update();
	EXPECT_EQ(item->owner, 0x401);
	EXPECT_FALSE(exec()._pickupActive);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseUse) << "the pickup ends with the mode saved before it";
}

TEST_F(Qorv2WalkOpcodes, MoveObject) {
	world(false, true, true);
	actor(1, 1, Common::Point(10, 10));
	GameObject *item = actor(3, 1, Common::Point(50, 50));
	ScriptAsm a(false);
	// The same move is issued twice to show that the shown inventory list gains the item only
	// once.
	a.op(kMoveObject, {a.imm(0x403), a.imm(0x401), a.imm(0), a.imm(0)});
	a.op(kMoveObject, {a.imm(0x403), a.imm(0x401), a.imm(0), a.imm(0)});
	// Showing object 1's inventory makes the move into 0x401 appear in _inventoryItems.
	view()._inventorySource = GameObjects::getObjectByIndex(1);
	runScene(a);
	EXPECT_EQ(exec().scriptError(), 0);
	EXPECT_EQ(item->owner, 0x401);
	EXPECT_EQ(view()._inventoryItems.size(), 1u) << "added once, even when repeated";

	ScriptAsm back(false);
	// A plain 1 as holder puts the object in scene 1 at (70, 80). It leaves the shown inventory
	// and gets a character walking there.
	back.op(kMoveObject, {back.imm(0x403), back.imm(1), back.imm(70), back.imm(80)});
	// Nonzero rects are planted so the checks prove that both are zeroed, not merely left at their
	// defaults.
	item->lastDrawnRect = {5, 6, 7, 8};
	item->refreshRect = {1, 2, 3, 4};
	runScene(back);
	EXPECT_EQ(item->position, Common::Point(70, 80));
	EXPECT_EQ(item->lastDrawnRect.width, 0) << "its old place is not repainted";
	EXPECT_EQ(item->lastDrawnRect.left, 0);
	EXPECT_EQ(item->refreshRect.right, 0);
	EXPECT_EQ(item->refreshRect.left, 0);
	EXPECT_TRUE(view()._inventoryItems.empty());
	ASSERT_TRUE(view().getCharacterByIndex(3));
	EXPECT_EQ(view().getCharacterByIndex(3)->_walkTarget, Common::Point(70, 80));

	// Moving the object whose script runs ends that script after the instruction.
	ScriptAsm own(false);
	// Object 4 moves itself into holder 9. The store to variable 5 placed after it must not run.
	own.op(kMoveObject, {own.imm(0x404), own.imm(9), own.imm(0), own.imm(0)}).setVar(5, own.imm(1));
	actor(4, 1, Common::Point(0, 0), 21, own.code);
	// The scene script is empty, so the instruction under test is the one in object 4's own code.
	installSceneScript({});
	exec().run(true);
	EXPECT_EQ(exec().getVariableValue(5), 0u);
	EXPECT_EQ(GameObjects::getObjectByIndex(4)->owner, 9);
}

TEST_F(Qorv2WalkOpcodes, VerticalMotionFacingsAndSpecialIds) {
	world(true);
	GameObject *o = actor(1, 1, Common::Point(40, 40));
	ScriptAsm a(true);
	a.op(kSetYOffset, {a.imm(0x401), a.imm(6)});
	a.op(kSetMotion, {a.imm(0x401), a.imm(20), a.imm(2), a.imm(9)});
	a.op(kSetOrientation, {a.imm(0x401), a.imm(12)});
	a.op(kSetDirection, {a.imm(0x401), a.imm(2), a.imm(30)});
	// Giving slot 4 the id 30 that slot 2 already holds clears slot 2. Index 1 reads 0 and index 3
	// reads 30, with slots counted from 1.
	a.op(kSetDirection, {a.imm(0x401), a.imm(4), a.imm(30)});
	// Generation 2 doubles the point: (50, 20) becomes (100, 40). dx is 100 minus the start x of
	// 40, i.e. 60, and the last operand 5 reads back as verticalTarget 10.
	a.op(kMoveToPosition, {a.imm(0x401), a.imm(50), a.imm(20), a.imm(5)});
	runScene(a);
	EXPECT_EQ(exec().scriptError(), 0);
	EXPECT_EQ(o->yOffset, 6);
	Character *c = view().getCharacterByIndex(1);
	ASSERT_TRUE(c);
	EXPECT_EQ(o->orientation, 12);
	EXPECT_EQ(o->specialAnimIds[1], 0) << "a value belongs to one special slot";
	EXPECT_EQ(o->specialAnimIds[3], 30);
	EXPECT_EQ(o->savedWalk.target, Common::Point(100, 40));
	EXPECT_EQ(o->savedWalk.dx, 60);
	EXPECT_EQ(o->savedWalk.verticalTarget, 10);
	EXPECT_EQ(o->savedWalk.verticalDistance, 60);
	EXPECT_EQ(c->_walkTarget, Common::Point(100, 40)) << "the character took the seeded move";
}

TEST_F(Qorv2WalkOpcodes, Errors) {
	struct Case {
		const char *name;
		bool gen2;
		uint8_t opcode;
		std::vector<uint32_t> operands;
		uint16_t error;
	} cases[] = {
	    {"setOrientation 8", false, kSetOrientation, {0x401, 8}, 0x14},
	    {"setOrientation 17", false, kSetOrientation, {0x401, 17}, 0x14},
	    {"setDirection slot 6", true, kSetDirection, {0x401, 6, 1}, 0x2E},
	    {"moveToPosition through a wall", false, kMoveToPosition, {0x401, 60, 10, 0}, 0x15},
	    {"waitForWalk attached", false, kWaitForWalk, {0x402}, 0x1F},
	    {"walkToAndPickup an item the actor's number holds", false, kWalkToAndPickup, {0x401, 0x403}, 0x02},
	    {"walkToAndPickup no item", false, kWalkToAndPickup, {0x401, 0x409}, 0x19},
	    {"moveObject into a missing holder", false, kMoveObject, {0x401, 0x409, 0, 0}, 0x19},
	    {"walkToPosition no object", false, kWalkToPosition, {0x600, 1, 1}, 0x19},
	};
	// Each case starts from a freshly rebuilt fixture, so state left by one case cannot reach the
	// next.
	for (const Case &c : cases) {
		TearDown();
		SetUp();
		Qorv2Engine &e = world(c.gen2);
		// A wall down column 40 blocks the straight move from (10, 10) to (60, 10) in the
		// moveToPosition case.
		for (int y = 0; y < 200; y++)
			*(byte *)e._pathfinding._walkMap.getBasePtr(40, y) = 0xFF;
		actor(1, 1, Common::Point(10, 10));
		// Object 2 is attached through its bounds, which is what makes waitForWalk on it fail.
		actor(2, 1, Common::Point(20, 10))->bounds.active = true;
		// Object 3's owner is the plain number 1, not 0x401. This is the item that the pickup case
		// expects to refuse with 0x02.
		makeObject(3, {}, false)->owner = 1;
		ScriptAsm a(c.gen2);
		// The store after the opcode must leave variable 1 at 0, showing that the error stops the
		// pass right there.
		a.op(c.opcode, {immediates(a, c.operands)}).setVar(1, a.imm(1));
		TestSupport::WarningCapture log;
		runScene(a);
		EXPECT_EQ(exec().scriptError(), c.error) << c.name;
		EXPECT_EQ(exec().getVariableValue(1), 0u) << c.name << ": the error ends the pass";
	}
}

TEST_F(Qorv2AnimOpcodes, SlotsStepsAndTests) {
	world(false);
	GameObject *o = actor(1, 1, Common::Point(0, 0));
	// Script slot 5 maps to array index 4, as the setup value stored at index 4 below shows.
	o->animSlotBlobs[4] = toArray(steppedBlob());
	o->animSlotSetupValues = Common::Array<uint16>(21, 0);
	ScriptAsm a(false);
	a.op(kSetupObject, {a.imm(0x401), a.imm(5), a.imm(0x0203)});
	a.op(kPlayAnimation, {a.imm(0x401), a.imm(5), a.imm(2)});
	// Special value 0x29 carries the last frame test's result. It reads 1 when the third operand
	// is the step 2 just played, and 0 when it is 3.
	a.op(kTestObjectAnimFrame, {a.imm(0x401), a.imm(5), a.imm(2), a.imm(3)});
	a.setVar(1, a.special(0x29));
	a.op(kTestObjectAnimFrame, {a.imm(0x401), a.imm(5), a.imm(3), a.imm(3)});
	a.setVar(2, a.special(0x29));
	// Object 2 is created after assembly but before the run, which is when the opcode looks it up.
	// It becomes object 1's bounds parent with dz 5.
	a.op(kSetObjectBounds, {a.imm(0x401), a.imm(0x402), a.imm(3), a.imm(4), a.imm(5)});
	actor(2, 1, Common::Point(0, 0));
	runScene(a);
	EXPECT_EQ(exec().scriptError(), 0);
	EXPECT_EQ(o->animSlotSetupValues[4], 0x0203);
	EXPECT_EQ(stepOf(o->animSlotBlobs[4]), 2);
	EXPECT_EQ(exec().getVariableValue(1), 1u);
	EXPECT_EQ(exec().getVariableValue(2), 0u);
	EXPECT_TRUE(o->bounds.active);
	EXPECT_EQ(o->bounds.parent, 2);
	EXPECT_EQ(o->bounds.dz, 5);

	ScriptAsm detach(false);
	// Making an object its own bounds parent detaches it.
	detach.op(kSetObjectBounds, {detach.imm(0x401), detach.imm(0x401), detach.imm(1), detach.imm(1), detach.imm(1)});
	detach.op(kStopAnimation, {detach.imm(0x401)});
	// Gives defaultBlob the same contents as slot 20, so the check shows that stopAnimation
	// empties both.
	o->defaultBlob = o->animSlotBlobs[20];
	runScene(detach);
	EXPECT_FALSE(o->bounds.active);
	EXPECT_TRUE(o->animSlotBlobs[20].empty());
	EXPECT_TRUE(o->defaultBlob.empty());
}

TEST_F(Qorv2AnimOpcodes, BackgroundAnimationsAndTheirAlternatives) {
	Qorv2Engine &e = world(true);
	e._backgroundAnimationBlobs.resize(2);
	// Entry 0, addressed as 0x1001, has a main blob. Entry 1, addressed as 0x1002, has only
	// alternative index 2, which special slot 3 selects.
	e._backgroundAnimationBlobs[0].blob = toArray(steppedBlob());
	e._backgroundAnimationBlobs[1].alternatives[2] = toArray(steppedBlob());
	ScriptAsm a(true);
	a.op(kChangeAnimation, {a.imm(0x1001), a.imm(3)});
	a.op(kTestSceneAnimFrame, {a.imm(0x1001), a.imm(3), a.imm(3)});
	a.setVar(1, a.special(0x29));
	// Selects special slot 3 for entry 1. The error table shows the same opcode on 0x1001 slot 2
	// failing with 0x32, because no alternative is loaded there.
	a.op(kSetSpecialAnimSlot, {a.imm(0x1002), a.imm(3)});
	runScene(a);
	EXPECT_EQ(exec().scriptError(), 0);
	EXPECT_EQ(stepOf(e._backgroundAnimationBlobs[0].blob), 3);
	EXPECT_EQ(exec().getVariableValue(1), 1u);
	EXPECT_EQ(e._backgroundAnimationBlobs[1].selection, 3);

	ScriptAsm clear(true);
	// Clearing slot 3 resets the selection to 0 and drops the alternative's blob.
	clear.op(kClearSpecialAnimSlot, {clear.imm(0x1002), clear.imm(3)});
	runScene(clear);
	EXPECT_EQ(e._backgroundAnimationBlobs[1].selection, 0);
	EXPECT_TRUE(e._backgroundAnimationBlobs[1].alternatives[2].empty());
}

TEST_F(Qorv2AnimOpcodes, AnimationStepWaits) {
	Qorv2Engine &e = world(true);
	e._backgroundAnimationBlobs.resize(1);
	actor(1, 1, Common::Point(0, 0), 38);
	ScriptAsm a(true);
	// A longer instruction loses its extra bytes without a resync.
	a.op(kWaitObjectAnimStep, {a.imm(0x401), a.imm(4), a.imm(2), a.imm(99)}).setVar(1, a.imm(1));
	a.op(kWaitSpecialAnimStep, {a.imm(0x1001), a.imm(5)}).setVar(2, a.imm(1));
	TestSupport::WarningCapture log;
	runScene(a);
	// The first wait halts the pass, records slot 4 and disables the mouse.
	EXPECT_TRUE(exec()._objectAnimWait);
	EXPECT_EQ(exec()._objectAnimWaitSlot, 4);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseDisabled);
	// Releases the object wait by hand so the next run continues with the special-animation wait.
	exec()._objectAnimWait = false;
	exec().run(false);
	EXPECT_EQ(exec().getVariableValue(1), 1u);
	EXPECT_TRUE(exec()._specialAnimWait);
	EXPECT_EQ(exec()._specialAnimWaitAnim, 1);
	EXPECT_EQ(log.count("resyncing"), 0u);
}

TEST_F(Qorv2AnimOpcodes, LoadSpecialAnimTakesTheScenesTableAndGrowsTheSlots) {
	Qorv2Engine &e = world(false);
	const Bytes blob = steppedBlob();
	// 64 zero bytes put the entry at the offset stored in the scene's table below.
	Bytes file(64, 0);
	Writer w;
	// Entry layout: a 32-bit blob length, 12 zero bytes, then the blob itself.
	w.le32((uint32_t)blob.size()).fill(12, 0).bytes(blob);
	file.insert(file.end(), w.data.begin(), w.data.end());
	e._resourceStream = new Common::MemoryReadStream(file.data(), (uint32)file.size());
	Scenes::instance().specialAnimOffsets = Common::Array<uint32>(32, 0);
	// Table index 1 holds the offset used for special animation number 2, which the opcode's last
	// operand names.
	Scenes::instance().specialAnimOffsets[1] = 64;
	GameObject *o = actor(1, 1, Common::Point(0, 0), 10);
	ScriptAsm a(false);
	a.op(kLoadSpecialAnim, {a.imm(0x401), a.imm(0), a.u8(2)});
	runScene(a);
	EXPECT_EQ(exec().scriptError(), 0);
	// The actor had 10 slots. Loading grows the array to 21, puts the blob in slot 20, leaves slot
	// 15 empty and copies the blob to defaultBlob.
	ASSERT_EQ(o->animSlotBlobs.size(), 21u);
	EXPECT_TRUE(o->animSlotBlobs[15].empty());
	EXPECT_EQ(o->animSlotBlobs[20].size(), blob.size());
	EXPECT_EQ(o->defaultBlob.size(), blob.size());

	// An entry whose size runs past the file is refused with a warning.
	Scenes::instance().specialAnimOffsets[1] = (uint32)file.size() - 8;
	TestSupport::WarningCapture log;
	EXPECT_TRUE(Scenes::instance().readSpecialAnimBlob(2, e._resourceStream).empty());
	// Number 33 lies past the 32-entry offset table and is refused too, giving the second warning.
	EXPECT_TRUE(Scenes::instance().readSpecialAnimBlob(33, e._resourceStream).empty());
	EXPECT_EQ(log.count("readSpecialAnimBlob"), 2u);
}

TEST_F(Qorv2AnimOpcodes, Errors) {
	struct Case {
		const char *name;
		bool gen2;
		uint8_t opcode;
		std::vector<uint32_t> operands;
		uint16_t error;
	} cases[] = {
	    {"setupObject slot 0", false, kSetupObject, {0x401, 0, 1}, 0x10},
	    {"setupObject unloaded slot", false, kSetupObject, {0x401, 9, 1}, 0x10},
	    {"playAnimation past its steps", false, kPlayAnimation, {0x401, 5, 5}, 0x12},
	    {"playAnimation short blob", false, kPlayAnimation, {0x401, 6, 0}, 0x08},
	    {"testObjectAnimFrame empty slot", false, kTestObjectAnimFrame, {0x401, 9, 0, 1}, 0x10},
	    {"testSceneAnimFrame 0x1000", false, kTestSceneAnimFrame, {0x1000, 0, 1}, 0x08},
	    {"testSceneAnimFrame past the list", false, kTestSceneAnimFrame, {0x1003, 0, 1}, 0x08},
	    {"changeAnimation past the steps", false, kChangeAnimation, {0x1001, 9}, 0x09},
	    {"changeAnimation empty blob", false, kChangeAnimation, {0x1002, 0}, 0x08},
	    {"stopAnimation special slot 6", true, kStopAnimation, {0x401, 6}, 0x2E},
	    {"setSpecialAnimSlot 9", true, kSetSpecialAnimSlot, {0x1009, 9}, 0x31},
	    {"setSpecialAnimSlot empty", true, kSetSpecialAnimSlot, {0x1001, 2}, 0x32},
	    {"waitObjectAnimStep slot 39", true, kWaitObjectAnimStep, {0x401, 39, 1}, 0x10},
	    {"setObjectBounds no object", false, kSetObjectBounds, {0x401, 0x400, 0, 0, 0}, 0x02},
	    {"setObjectAdjust no data", true, kSetObjectAdjust, {0x402, 1, 1}, 0x02},
	};
	for (const Case &c : cases) {
		TearDown();
		SetUp();
		Qorv2Engine &e = world(c.gen2);
		// 38 animation slots in generation 2 and 21 otherwise.
		GameObject *o = actor(1, 1, Common::Point(0, 0), c.gen2 ? 38 : 21);
		// Slot 5 holds a real three-step blob, slot 6 holds six bytes too short for playAnimation
		// (0x08), and slot 9 is empty.
		o->animSlotBlobs[4] = toArray(steppedBlob());
		o->animSlotBlobs[5] = Common::Array<byte>(6, 1);
		o->animSlotBlobs[8].clear();
		makeObject(2, {}, false);
		// Two background entries exist, but only the first has a blob. 0x1002 is therefore empty
		// and 0x1003 is past the list.
		e._backgroundAnimationBlobs.resize(2);
		e._backgroundAnimationBlobs[0].blob = toArray(steppedBlob());
		ScriptAsm a(c.gen2);
		a.op(c.opcode, {immediates(a, c.operands)});
		TestSupport::WarningCapture log;
		// Preset to true so the frame-test cases prove that a failure writes false.
		exec()._animFrameTestResult = true;
		runScene(a);
		EXPECT_EQ(exec().scriptError(), c.error) << c.name;
		if (c.opcode == kTestObjectAnimFrame || c.opcode == kTestSceneAnimFrame) {
			EXPECT_FALSE(exec()._animFrameTestResult) << c.name << ": a failed test reads false";
		}
	}
}

/** Script traces on for the test's lifetime, caught with every other log line. */
class ScriptTraces {
public:
	// Saves the debug level and channel mask, then raises the level to 9 and adds the script
	// channel. The destructor restores both, disabling every channel first so that none enabled
	// here remains on.
	ScriptTraces() : _level(DebugMan.getDebugLevel()), _channels(DebugMan.getEnabledChannels()) {
		DebugMan.setDebugLevel(9);
		DebugMan.enableChannels(kDebugScript);
	}
	~ScriptTraces() {
		DebugMan.setDebugLevel(_level);
		DebugMan.disableAllChannels();
		DebugMan.enableChannels(_channels);
	}
	// Declared first among the fields, so it is built before the saved settings and destroyed only
	// after the destructor body has restored them.
	TestSupport::WarningCapture log;

private:
	int _level;
	uint32 _channels;
};

TEST_F(Qorv2AnimOpcodes, ObjectSettersAndStoresTraceTheirOperands) {
	struct Case {
		bool gen2;
		uint8_t opcode;
		std::function<Code(const ScriptAsm &)> operands;
		const char *trace;
	};
	const std::vector<Case> cases = {
	    {false, 0x1A, [](const ScriptAsm &a) { return immediates(a, {0x401, 3, 9}); },
	     "SCRIPT::setPickupFrames(objectID=1, frameStart=3, frameEnd=9)"},
	    {true, 0x1A, [](const ScriptAsm &a) { return immediates(a, {0x401, 4, 6}); },
	     "SCRIPT::setPickupFrames(objectID=1, frameStart=4, frameEnd=6)"},
	    {false, 0x32, [](const ScriptAsm &a) { return immediates(a, {0x401, 1}); },
	     "SCRIPT::setObjectShading(objectID=1, hasShading=1)"},
	    {true, 0x33, [](const ScriptAsm &a) { return immediates(a, {0x401, 0}); },
	     "SCRIPT::setObjectScaling(objectID=1, hasScaling=0)"},
	    {false, 0x48,
	     [](const ScriptAsm &a) {
		     // saveVariable takes an object and then a destination. The expected value=12 equals
		     // the x given to actor 1 at (12, 30) below.
		     Code c = a.imm(0x401);
		     const Code d = a.dest(40, 7);
		     c.insert(c.end(), d.begin(), d.end());
		     return c;
	     },
	     "SCRIPT::saveVariable(subOpcode=0x07, variableID=40, value=12)"},
	};
	for (const Case &c : cases) {
		// The world is destroyed and rebuilt for each case, so the generation can change between
		// cases.
		Qorv2::destroyWorld();
		world(c.gen2);
		actor(1, 1, Common::Point(12, 30));
		ScriptAsm a(c.gen2);
		a.op(c.opcode, {c.operands(a)});
		// Tracing starts after assembly, so only the lines emitted by the run are captured.
		ScriptTraces traces;
		runScene(a);
		EXPECT_EQ(exec().scriptError(), 0) << c.trace;
		EXPECT_TRUE(traces.log.saw(c.trace)) << traces.log.all();
	}
}

TEST_F(Qorv2AnimOpcodes, ItemTransfersReadAsZeroWhileAPanelIsOpen) {
	world(false);
	exec()._itemGiven = true;
	exec()._itemTaken = true;
	// States 1 to 4 all read 0 for both specials, even though the given and taken flags are set.
	// Only state 0 passes the flags through.
	for (uint16 state = 0; state <= 4; state++) {
		view()._panelState = state;
		const uint32 expected = state == 0 ? 1 : 0;
		EXPECT_EQ(exec().getSpecialValue(0x2A), expected) << state;
		EXPECT_EQ(exec().getSpecialValue(0x2B), expected) << state;
	}
	view()._panelState = 0;
	// With the panel closed, 0x2B follows _itemTaken alone.
	exec()._itemTaken = false;
	EXPECT_EQ(exec().getSpecialValue(0x2B), 0u);
}

} // namespace

TEST_F(Qorv2WalkOpcodes, ClearActorInventoryEmptiesTheShownInventoryAndTheCursor) {
	// Source the actor: the strip is re-read and the held item leaves the cursor.
	// Source another holder: its items stay, and so does the held one of them.
	for (uint16 source : {1, 2}) {
		world(false);
		GameObject *hero = actor(1, 1, Common::Point(10, 10));
		GameObject *chest = actor(2, 1, Common::Point(20, 10));
		GameObject *key = makeObject(3, {});
		key->owner = 0x401;
		GameObject *coin = makeObject(4, {});
		coin->owner = 0x402;
		View1 &v = view();
		v.setInventorySource(source == 1 ? hero : chest);
		v._inventorySelection = source == 1 ? key : coin;
		ScriptAsm a(false);
		// Opcode 0x4C takes no operands. In both rounds it strips actor 1's key, while the chest's
		// coin keeps owner 0x402.
		a.op(0x4C);
		runScene(a);
		EXPECT_EQ(key->owner, 0) << source;
		EXPECT_EQ(coin->owner, 0x402) << source;
		if (source == 1) {
			EXPECT_TRUE(v._inventoryItems.empty());
			EXPECT_EQ(v._inventorySelection, nullptr);
		} else {
			EXPECT_EQ(v._inventoryItems.size(), 1u);
			EXPECT_EQ(v._inventorySelection, coin);
		}
	}
}

TEST_F(Qorv2AnimOpcodes, SetPathfindingRemapLeavesNoTrace) {
	world(false);
	ScriptAsm a(false);
	// Area 205 is stored at _areaRemap index 5, that is 205 minus 200.
	a.op(0x4D, {immediates(a, {205, 210})});
	ScriptTraces traces;
	runScene(a);
	EXPECT_EQ(exec().scriptError(), 0);
	EXPECT_EQ(engine->_pathfinding._areaRemap[5], 210);
	EXPECT_EQ(traces.log.all().find("SCRIPT::setPathfindingRemap"), std::string::npos) << traces.log.all();
}

TEST_F(Qorv2WalkOpcodes, APickedUpItemLeavesTheSceneAndTheCursor) {
	// The inventory shown is the picker's (the item joins its end) or another
	// holder's (the item leaves it).
	for (uint16 source : {1, 2}) {
		Qorv2::destroyWorld();
		world(false);
		GameObject *hero = actor(1, 1, Common::Point(10, 10));
		GameObject *chest = actor(2, 1, Common::Point(20, 10));
		GameObject *other = makeObject(4, {});
		other->owner = 0x401;
		GameObject *item = actor(3, 1, Common::Point(30, 10));
		// The item is attached to object 2 through its bounds, so the pickup must detach it.
		item->bounds.active = true;
		item->bounds.parent = 2;
		View1 &v = view();
		// Gives the item a character, which the transfer must take off the view and queue for
		// deletion.
		Character *c = exec().getOrCreateCharacter(3);
		ASSERT_TRUE(c);
		v._inventorySource = source == 1 ? hero : chest;
		v._inventoryItems.clear();
		v._inventoryItems.push_back(source == 1 ? other : item);
		v._inventorySelection = item;
		engine->setCursorMode(Script::kMouseUseInventory);
		// Actor 1 is the picker, so the item's new owner is 0x401.
		exec()._pickupActor = 1;
		v.transferPickupTarget(item);
		EXPECT_EQ(item->owner, 0x401) << source;
		EXPECT_FALSE(item->bounds.active) << source;
		EXPECT_EQ(v.getCharacterByIndex(3), nullptr) << source;
		EXPECT_EQ(v.getCharacterArrayIndex(c), -1) << source;
		ASSERT_EQ(v._pendingCharacterDeletes.size(), 1u) << source;
		EXPECT_TRUE(c->_removed);
		if (source == 1) {
			ASSERT_EQ(v._inventoryItems.size(), 2u);
			EXPECT_EQ(v._inventoryItems[1], item) << "the item joins the end of the strip";
		} else {
			EXPECT_TRUE(v._inventoryItems.empty());
		}
		EXPECT_EQ(v._inventorySelection, nullptr) << source;
		EXPECT_EQ(exec()._cursorMode, Script::kMouseUse) << source;
		// Deletes the queued character before the next round destroys the world.
		v.flushPendingCharacterDeletes();
	}
}
