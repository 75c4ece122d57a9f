// The animator: object records, links, parameters and the animation script frame by frame.

#include "animator_fixture.h"

#include "resources/util.h"

namespace {

using namespace GlimmarkTest;

// A frame instruction is the frame number, a zero, then the delay high byte first, so frameFor(2,
// 5) is {2, 0, 0, 5}.
Instruction frameFor(uint8 frame, uint16 delay) {
	return {frame, 0, (uint8)(delay >> 8), (uint8)delay};
}
Instruction op(uint8 opcode, uint8 d0 = 0, uint8 d1 = 0, uint8 d2 = 0) {
	return {opcode, d0, d1, d2};
}

TEST(Animator, InitShowsTheFirstFrameAndTakesThePaletteInstruction) {
	AnimatorRig rig;
	// Flags 0x02 land in parameter 13, x -3 and y 40 in parameters 3 and 4; the palette
	// instruction 0xA7 sets parameter 7 to 0x83, and the index stays 0xFFFF until the first
	// update.
	rig.add(5, {op(0xA7, 0x83), frameFor(2, 1)}, 0x02, -3, 40);
	rig.init();
	EXPECT_EQ(rig.param(5, 0), 1);
	EXPECT_EQ(rig.param(5, 3), -3);
	EXPECT_EQ(rig.param(5, 4), 40);
	EXPECT_EQ(rig.param(5, 7), 0x83);
	EXPECT_EQ(rig.param(5, 13), 2);
	EXPECT_EQ(rig.param(5, 16), 0xFFFF);
	EXPECT_EQ(rig.frame(5), 2);
	// The script {0xA1, 0xA7} is refused by init().
	EXPECT_NE(fatalMessage([] {
		AnimatorRig bad;
		bad.add(1, {op(0xA1), op(0xA7)});
		bad.init();
	}), "");
}

struct ScriptCase {
	const char *name;
	std::vector<Instruction> script;
	/** The instruction index after each frame. */
	std::vector<int> indexes;
	// The frame shown after each update; -1 while hidden.
	std::vector<int> frames;
};

TEST(Animator, ScriptsFrameByFrame) {
	const ScriptCase cases[] = {
	    {"delays 0 and 1 show one frame, 5 five", {frameFor(0, 0), frameFor(1, 1), frameFor(2, 5), op(0x81, 0)},
	     {0, 1, 2, 2, 2, 2, 2, 0}, {0, 1, 2, 2, 2, 2, 2, 0}},
	    {"a count of 3 jumps back three times", {frameFor(0, 1), op(0x82, 3, 0, 0), frameFor(1, 1), op(0x80)},
	     {0, 0, 0, 0, 2, 0}, {0, 0, 0, 0, 1, -1}},
	    {"a break hides for its delay", {op(0x97, 0, 0, 2), frameFor(3, 1), op(0x81, 1)}, {0, 0, 1, 1}, {-1, -1, 3, 3}},
	};
	// Traced: delays 0 and 1 both hold one update and 5 holds five, then 0x81 0 jumps back to
	// index 0 in the same update; 0x82 with count 3 repeats instruction 0 three more times before
	// index 2, and 0x80 ends with nothing shown.
	for (const ScriptCase &c : cases) {
		AnimatorRig rig;
		rig.add(1, c.script);
		rig.init();
		for (size_t f = 0; f < c.indexes.size(); f++) {
			rig.an.updateAnimations();
			EXPECT_EQ(rig.param(1, 16), c.indexes[f]) << c.name << ", frame " << f;
			EXPECT_EQ(rig.frame(1), c.frames[f]) << c.name << ", frame " << f;
		}
		EXPECT_EQ(rig.param(1, 15), 0) << c.name;
	}
}

TEST(Animator, BreakHidesAndTheNextInstructionShows) {
	AnimatorRig rig;
	rig.add(1, {op(0x97, 0, 0, 2), frameFor(0, 3)});
	rig.init();
	rig.an.updateAnimations();
	// Bit 2 of parameter 13 is the hidden flag, set for the break's two updates.
	EXPECT_EQ(rig.param(1, 13) & 2, 2);
	rig.an.updateAnimations();
	EXPECT_EQ(rig.param(1, 13) & 2, 2) << "still on the break";
	rig.an.updateAnimations();
	EXPECT_EQ(rig.param(1, 13) & 2, 0);
}

TEST(Animator, FullDrawCommandQueueDropsTheList) {
	AnimatorRig rig;
	rig.image[0x800] = 0x01;
	putBE16(rig.image, 0x802, 0xFFFF);
	// Every draw-command slot is filled with a one-command list, so the script's 0x8A finds no
	// free slot.
	for (int i = 0; i < Glimmark::Animator_SCD::kDrawCommandSlots; i++) {
		Glimmark::ResourcePointer list = rig.at(0x800);
		ASSERT_TRUE(rig.an.enqueueDrawCommands(list));
	}
	// The list lies 0x800 - 0x200 bytes after the script's start.
	rig.add(1, {op(0x8A, 0, 0x06, 0x00), frameFor(1, 1)});
	rig.init();
	rig.an.updateAnimations();
	EXPECT_EQ(rig.param(1, 16), 0) << "dropped: the frame ends on the command";
	rig.an.updateAnimations();
	EXPECT_EQ(rig.param(1, 16), 1);
	rig.an.clearDrawCommands();
	EXPECT_EQ(rig.an.busyDrawCommandSlots(), 0);
}

TEST(Animator, SetXKeepsTheFractionAndMovesDescendants) {
	AnimatorRig rig;
	rig.add(1, {op(0x84, 0, 0, 30), frameFor(0, 10)}, 0, 10);
	rig.add(2, {frameFor(0, 10)}, 0, 100);
	rig.add(3, {frameFor(0, 10)}, 0, 200);
	rig.init();
	// Pairs are parent, child: 1 owns 2 and 2 owns 3, so moving 1 from 10 to 30 also moves 2 to
	// 120 and 3 to 220.
	rig.link({1, 2, 2, 3});
	rig.an.setAnimParameter(1, 22, 0);
	Glimmark::AnimObject &a = const_cast<Glimmark::AnimObject &>(rig.an.object(1));
	// x is 16.16 fixed point; the fraction 0x8000 set here must survive the setX instruction.
	a.x |= 0x8000;
	rig.an.updateAnimations();
	EXPECT_EQ(rig.an.object(1).x, (30 << 16) | 0x8000);
	EXPECT_EQ(rig.param(2, 3), 120);
	EXPECT_EQ(rig.param(3, 3), 220);
}

TEST(Animator, SpeedsReachTheChildrenAndMoveThem) {
	AnimatorRig rig;
	rig.add(1, {op(0x86, 0x80, 0, 2), frameFor(0, 10)});
	rig.add(2, {op(0x87, 0, 0xFF, 0xFF), frameFor(0, 10)});
	rig.init();
	rig.link({1, 2});
	// The parent's speed becomes the child's effective speed; the child's own y speed -0x10000 is
	// -1 pixel, and one update moves it to x 0x28000, y -1.
	rig.an.updateAnimations();
	EXPECT_EQ(rig.an.object(1).effSpeedX, 0x28000);
	EXPECT_EQ(rig.an.object(2).effSpeedX, 0x28000);
	EXPECT_EQ(rig.an.object(2).effSpeedY, -0x10000);
	EXPECT_EQ(rig.an.object(2).x, 0x28000);
	EXPECT_EQ(rig.param(2, 4), -1);
}

TEST(Animator, AudioSyncWaitsForTheTarget) {
	AnimatorRig rig;
	rig.add(1, {op(0x99, 0x00, 0x12, 0x34), frameFor(1, 1), op(0x81, 1)});
	rig.init();
	rig.an.updateAnimations();
	EXPECT_EQ(rig.param(1, 11), 0x123400);
	EXPECT_EQ(rig.param(1, 16), 1);
	const int before = rig.param(1, 16);
	// One below the target 0x123400 keeps the script waiting; reaching it clears bit 4 of
	// parameter 13 and the script runs on.
	rig.vmInfo.cdaTime = 0x1233FF;
	rig.an.updateAnimations();
	EXPECT_EQ(rig.param(1, 16), before) << "stopped below the target";
	rig.vmInfo.cdaTime = 0x123400;
	rig.an.updateAnimations();
	EXPECT_EQ(rig.param(1, 13) & 4, 0);
	EXPECT_EQ(rig.param(1, 16), 1) << "ran again: jumped back to 1";
}

TEST(Animator, CatchUpRunsOncePerLateFrame) {
	AnimatorRig rig;
	rig.add(1, {op(0xAC), frameFor(0, 1), frameFor(1, 1), frameFor(2, 1), frameFor(3, 1), op(0x81, 1)});
	rig.add(2, {frameFor(0, 1), frameFor(1, 1), frameFor(2, 1), frameFor(3, 1), op(0x81, 0)});
	rig.init();
	// Two late frames give object 1, which starts with 0xAC, three runs in one update, while
	// object 2 runs once.
	rig.vmInfo.lateFrames = 2;
	rig.an.updateAnimations();
	EXPECT_EQ(rig.frame(1), 2) << "three runs: frames 0, 1, 2";
	EXPECT_EQ(rig.frame(2), 0) << "one run";
}

TEST(Animator, ClearKeepsObjectZeroAndProtectedObjects) {
	AnimatorRig rig;
	rig.add(0, {frameFor(0, 9)});
	rig.add(1, {frameFor(0, 9)});
	rig.add(2, {op(0x9B, 7), frameFor(0, 9)});
	rig.init();
	rig.an.updateAnimations();
	EXPECT_EQ(rig.state.getVar(4), 7);
	// clearAnimations(1) keeps object 0 and object 2, which ran 0x9B (that also set var 4 to 7);
	// clearAnimations(0) clears all three.
	rig.an.clearAnimations(1);
	EXPECT_EQ(rig.param(0, 0), 1);
	EXPECT_EQ(rig.param(1, 0), 0);
	EXPECT_EQ(rig.param(2, 0), 1);
	rig.an.clearAnimations(0);
	for (uint8 i = 0; i < 3; i++)
		EXPECT_EQ(rig.param(i, 0), 0);
}

TEST(Animator, GroupsWalkChildrenInLinkOrderAndEachOnce) {
	AnimatorRig rig;
	// A new child goes to the head: 6, linked after 5, becomes 3's first child with 5 as its next
	// sibling.
	rig.link({3, 5, 3, 6});
	EXPECT_EQ(rig.an.object(3).firstChild, 6);
	EXPECT_EQ(rig.an.object(6).nextSibling, 5);
	// Group parameter 0 is parameter 3 and 1 is parameter 4, applied to the parent and all its
	// descendants; indexes 4 and 6 change parameter 13, and 8 is fatal.
	rig.an.setAnimGroupParameter(3, 0, 4);
	for (uint8 i : {3, 5, 6})
		EXPECT_EQ(rig.param(i, 3), 4);
	// Linked twice, the pair forms a ring: each object is still moved once.
	rig.link({7, 8, 8, 7});
	rig.an.setAnimGroupParameter(7, 1, -2);
	EXPECT_EQ(rig.param(7, 4), -2);
	EXPECT_EQ(rig.param(8, 4), -2);
	rig.an.setAnimGroupParameter(3, 6, 0);
	EXPECT_EQ(rig.param(5, 13), 3);
	rig.an.setAnimGroupParameter(3, 4, 0);
	EXPECT_EQ(rig.param(6, 13), 2);
	EXPECT_NE(fatalMessage([&] { rig.an.setAnimGroupParameter(3, 8, 0); }), "");
}

TEST(Animator, ParametersRoundTrip) {
	struct Case {
		int param;
		int32 set;
		int32 get;
	};
	// Stored widths show in the round trip: 1 and 16 keep 16 bits, 7 keeps 8, 17 and 18 read back
	// sign-extended, and 0, 19 and 25 read back 1 for a nonzero value.
	const Case cases[] = {{0, 5, 1},         {1, 0x1FFFF, 0xFFFF}, {3, -7, -7},        {6, 300, 300},
	                      {7, 0x1FF, 0xFF},  {11, 0x123456, 0x123456}, {16, 0x1FFFF, 0xFFFF}, {17, 0xFFFF, -1},
	                      {18, 0x8000, -0x8000}, {19, 9, 1},       {22, -3, -3},       {25, 0x101, 1}};
	AnimatorRig rig;
	for (const Case &c : cases) {
		rig.an.setAnimParameter(4, c.param, c.set);
		EXPECT_EQ(rig.param(4, c.param), c.get) << "parameter " << c.param;
	}
	EXPECT_NE(fatalMessage([&] { rig.an.setAnimParameter(4, 26, 0); }).find("Unknown parameter 26"), std::string::npos);
	EXPECT_NE(fatalMessage([&] { rig.param(4, -1); }).find("Unknown parameter -1"), std::string::npos);
	// Object 64 is out of range and fatal.
	EXPECT_NE(fatalMessage([&] { rig.param(64, 0); }), "");
}

TEST(Animator, DamagedScriptsAreRefused) {
	AnimatorRig rig;
	rig.add(1, {op(0xB0)});
	rig.add(2, {op(0x81, 0)});
	rig.init();
	EXPECT_NE(fatalMessage([&] { rig.an.updateAnimations(); }).find("Invalid opcode 176"), std::string::npos);
	// A script that loops on itself without a frame ends instead of holding the game.
	AnimatorRig loop;
	loop.add(2, {op(0x81, 0)});
	loop.init();
	loop.an.updateAnimations();
	EXPECT_EQ(loop.param(2, 0), 0);
}

TEST(Animator, CopySpecAndScriptBytes) {
	AnimatorRig rig;
	rig.add(1, {op(0xA7, 2), frameFor(3, 4)});
	rig.init();
	rig.an.animCopySpec(1, 9);
	EXPECT_EQ(rig.param(9, 7), 2);
	EXPECT_EQ(rig.frame(9), 3);
	// Byte 4 is the second instruction's first byte, frame number 3, copied with the spec; object
	// 10 has no script and gives 0.
	EXPECT_EQ(rig.an.getAnimScriptByte(9, 4), 3);
	EXPECT_EQ(rig.an.getAnimScriptByte(10, 4), 0) << "no script";
}

} // namespace
