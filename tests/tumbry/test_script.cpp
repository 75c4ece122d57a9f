// The actor tree and the script interpreter over a small scene: opcodes,
// expressions, return stacks, waits and movement, and scene snapshots.

#include "tumbry_fixtures.h"

#include "common/textconsole.h"

using namespace TumbryTest;
using Tumbry::TumbryEngine;

namespace {

/** Script bytes, written little-endian. */
struct Code {
	// Bytes in emission order; the object file places them from PC 0x14, so byte i of this vector
	// runs at PC 0x14 + i.
	Bytes bytes;
	Code &b(uint32 v) {
		put8(bytes, v);
		return *this;
	}
	Code &w(uint32 v) {
		put16(bytes, v);
		return *this;
	}
	Code &d(uint32 v) {
		put32(bytes, v);
		return *this;
	}
	// The PC the next appended byte will get, e.g. 0x19 after five bytes; used to learn jump and
	// call targets before they are patched in.
	uint32 pc() const { return 0x14 + (uint32)bytes.size(); }
	/** Yields, and yields again every frame after. */
	Code &idle() { return b(0x6E).b(0x2B).w(0x7FFF); }
};

// Builds one scene per script and drives it frame by frame through the actor tree found under
// scene handle 1.
class Scripts : public HostFixture {
protected:
	/** Loads a scene whose main actor runs `code`, and creates that actor. */
	TumbryEngine &scene(const Code &code, uint8 version = 1) {
		ObjectFile object;
		object.code = code.bytes;
		writeScene(object);
		TumbryEngine &e = makeEngine("tumbryland", version);
		loadScene(e);
		// Starts actor 1 at PC 0x14, the first script byte; the check expects actorInit to report
		// 1.
		EXPECT_EQ(e.actorInit(1, 0, 1, 1, 0x14, 0, 0, 0, 1), 1);
		return e;
	}
	void frame(TumbryEngine &e) {
		// One frame ticks the whole tree from the main actor's handle, so children it created run
		// in the same call.
		e.actorTickTree(e.sceneGetHandle(1));
	}
	// Resolves handle 1 on every call instead of keeping a pointer, so each read sees the actor's
	// current record.
	TumbryEngine::Actor &main(TumbryEngine &e) { return *e.actorGetPtr(e.sceneGetHandle(1)); }
};

// Returns the text of a thrown Common::FatalError, or "no error" when f returns normally, so tests
// compare messages as strings; other exceptions pass through.
std::string fatalMessage(const std::function<void()> &f) {
	try {
		f();
	} catch (const Common::FatalError &e) {
		return e.what();
	}
	return "no error";
}

// Each case runs as 0x76 9, the expression, then 0x6E, and the result is read back from
// string-table entry 9. Words are little-endian and signed: 0xFFFE is -2, so 7 / -2 gives 0xFFFD
// (-3, truncated toward zero) and -7 % 2 gives 0xFFFF (-1). With two values left, the first pushed
// is the result; an empty-stack binary, entry 1000 (0xE8 0x03) outside the 20-entry table and the
// actor's own x all give 0.
TEST_F(Scripts, ExpressionsEvaluateOnASignedStack) {
	struct Case {
		const char *name;
		Bytes expression;
		uint16 expected;
	};
	const Case cases[] = {
	    {"5 - 3", {0x01, 5, 0, 0x01, 3, 0, 0x09, 0x0D}, 2},
	    {"7 / -2", {0x01, 7, 0, 0x01, 0xFE, 0xFF, 0x0B, 0x0D}, 0xFFFD},
	    {"-7 % 2", {0x01, 0xF9, 0xFF, 0x01, 2, 0, 0x0E, 0x0D}, 0xFFFF},
	    {"bottom of the stack", {0x01, 1, 0, 0x01, 2, 0, 0x0D}, 1},
	    {"indexed entry 4 + 3", {0x01, 4, 0, 0x01, 3, 0, 0x0C, 0x0D}, 77},
	    {"binary on an empty stack", {0x08, 0x0D}, 0},
	    {"entry outside the table", {0x02, 0xE8, 0x03, 0x0D}, 0},
	    {"own x", {0x10, 0, 0, 0x0D}, 0},
	};
	// scene() goes through makeEngine, which resets the previous engine, so every case starts from
	// a fresh load.
	for (const Case &c : cases) {
		Code code;
		code.b(0x76).w(9);
		code.bytes.insert(code.bytes.end(), c.expression.begin(), c.expression.end());
		code.b(0x6E);
		TumbryEngine &e = scene(code);
		// Written after loading and before the frame, so the indexed case reads 77 from entry 7 (4
		// + 3).
		e._stringTable[7] = 77;
		frame(e);
		EXPECT_EQ(e._stringTable[9], c.expected) << c.name;
	}
}

// Pushes 100 through 164; the stored result is still 100, the bottom value, so the 65th push does
// not disturb it.
TEST_F(Scripts, SixtyFivePushesKeepTheFirstValue) {
	Code code;
	code.b(0x76).w(9);
	for (int i = 0; i < 65; i++)
		code.b(0x01).w(100 + i);
	code.b(0x0D).b(0x6E);
	TumbryEngine &e = scene(code);
	frame(e);
	EXPECT_EQ(e._stringTable[9], 100);
}

// 1 / 0 is reported against the enclosing 0x76 and its PC 0x14, not against the division operator
// inside the expression.
TEST_F(Scripts, DivisionByZeroIsAScriptFault) {
	Code code;
	code.b(0x76).w(9).b(0x01).w(1).b(0x01).w(0).b(0x0B).b(0x0D).b(0x6E);
	TumbryEngine &e = scene(code);
	EXPECT_EQ(fatalMessage([&] { frame(e); }), "Script fault while executing opcode 0x76 at script PC 0x00000014");
}

// Each pair is an opcode and the engine version it is tried on; the same opcode can be fatal in
// one version only. The two zero dwords follow it in the script, and the message names the opcode
// and PC 0x14.
TEST_F(Scripts, UnknownOpcodesAndGatedOpcodesAreFatal) {
	struct Case {
		uint8 opcode;
		uint8 version;
	};
	const Case cases[] = {{0x27, 1}, {0x48, 2}, {0x54, 1}, {0x30, 3}, {0x80, 3}, {0x00, 1}};
	for (const Case &c : cases) {
		Code code;
		code.b(c.opcode).d(0).d(0);
		TumbryEngine &e = scene(code, c.version);
		EXPECT_EQ(fatalMessage([&] { frame(e); }),
		          Common::String::format("Unknown script opcode 0x%02X at script PC 0x00000014", c.opcode).c_str());
	}
}

// A jump at 0x14 back to 0x14 never reaches a yield, so the frame ends in a fatal error mentioning
// running without yielding.
TEST_F(Scripts, AScriptThatNeverYieldsEndsWithAFatalError) {
	Code code;
	code.b(0x05).w(0).b(0).d(0x14); // jumps back onto itself
	TumbryEngine &e = scene(code);
	EXPECT_NE(fatalMessage([&] { frame(e); }).find("without yielding"), std::string::npos);
}

TEST_F(Scripts, LoopsInsideOpcodesCountAgainstTheFrameBudget) {
	// Each script repeats one opcode whose own loop does the work: the frame is refused once that
	// work reaches the budget, long before the opcodes alone would.
	struct Case {
		const char *name;
		Code code;
		uint8 version = 1;
	};
	// Version stays 1 unless set; only the 0x47 and 0x54 cases change it.
	Case cases[8];
	cases[0].name = "0x25 over key bits 0 to 0xFFFF";
	cases[0].code.b(0x25).w(0).w(0xFFFF);
	cases[1].name = "0x47 over ids -32768 to 32767";
	cases[1].code.b(0x47).w(0x8000).w(0x7FFF);
	cases[1].version = 3;
	cases[2].name = "0x15 over 255 ids";
	cases[2].code.b(0x15).b(255);
	cases[3].name = "0x16 over 255 ids";
	cases[3].code.b(0x16).b(255);
	// 0x15 and 0x16 get a count byte of 255 followed by 255 zero words.
	for (int i = 0; i < 255; i++) {
		cases[2].code.w(0);
		cases[3].code.w(0);
	}
	cases[4].name = "0x13 over 256 weightless entries";
	cases[4].code.b(0x13).b(0).b(0);
	for (int i = 0; i < 256; i++)
		cases[4].code.b(0).d(0x14);
	cases[5].name = "0x34 over a 1000-byte key";
	cases[5].code.b(0x34).b(0).w(0);
	for (int i = 0; i < 1000; i++)
		cases[5].code.b('k');
	cases[5].code.b(0);
	cases[6].name = "0x76 over a 300-value expression";
	cases[6].code.b(0x76).w(9);
	for (int i = 0; i < 300; i++)
		cases[6].code.b(0x01).w(i);
	cases[6].code.b(0x0D);
	cases[7].name = "0x54 copying 1000 bytes of the object file";
	cases[7].code.b(0x54).d(0);
	cases[7].version = 2;
	for (Case &c : cases)
		c.code.b(0x05).w(0).b(0).d(0x14); // back to the start
	// The 1000 zero bytes go after the closing jump, so they are never run; they only lengthen the
	// file.
	cases[7].code.bytes.resize(cases[7].code.bytes.size() + 1000, 0);
	// Writes pc() little-endian into bytes 1 to 4, 0x54's dword operand; pc() is read after the
	// resize, so it counts the padding.
	for (int i = 0; i < 4; i++)
		cases[7].code.bytes[1 + i] = (uint8)(cases[7].code.pc() >> (8 * i)); // the end of the file
	// The message must carry " ran <count>"; the count has to stay under a twentieth of
	// kScriptStepLimit, showing the inner loop's work, not the opcode count, used up the budget.
	const uint32 limit = TumbryEngine::kScriptStepLimit;
	for (Case &c : cases) {
		TumbryEngine &e = scene(c.code, c.version);
		const std::string message = fatalMessage([&] { frame(e); });
		const size_t ran = message.find(" ran ");
		ASSERT_NE(ran, std::string::npos) << c.name << ": " << message;
		EXPECT_NE(message.find("opcodes without yielding"), std::string::npos) << c.name;
		EXPECT_LT(std::stoul(message.substr(ran + 5)), limit / 20) << c.name << ": " << message;
	}
}

TEST_F(Scripts, KeyBitRangeClearsStopAtTheLastKeyBit) {
	struct Case {
		uint16 first, last;
	};
	// Ranges are inclusive; 21..20 clears nothing, and ranges reaching 0xFFFF stop at the last bit
	// the table has.
	const Case cases[] = {{10, 20}, {130, 0xFFFF}, {0, 0xFFFF}, {135, 135}, {21, 20}, {200, 0xFFFF}};
	for (const Case &c : cases) {
		TumbryEngine &e = scene(Code().b(0x25).w(c.first).w(c.last).b(0x6E));
		// Every existing bit is set first, so any bit cleared outside the range would show in the
		// check below.
		const uint32 bits = (uint32)e._keyBits.size() * 8;
		for (uint32 k = 0; k < bits; k++)
			e.keyBitSet((uint16)k);
		frame(e);
		uint32 cleared = 0;
		for (uint32 k = 0; k < bits; k++) {
			const bool inRange = k >= c.first && k <= c.last;
			EXPECT_EQ(e.keyBitTest((uint16)k), !inRange) << c.first << ".." << c.last << ", bit " << k;
			cleared += inRange ? 1 : 0;
		}
		// The two opcodes, and one step for each key bit there was to clear.
		EXPECT_EQ(e._scriptWork, 2 + cleared) << c.first << ".." << c.last;
	}
}

TEST_F(Scripts, KeyWaitsHoldThePcOnTheOpcode) {
	Code code;
	code.b(0x04).w(40);          // wait for key bit 40
	code.b(0x06).w(41).b(1);     // then set key bit 41
	code.b(0x6E);
	TumbryEngine &e = scene(code);
	frame(e);
	// The wait leaves pc on the 0x04 itself, so the next frame tests bit 40 again instead of
	// running on.
	EXPECT_EQ(main(e).pc, 0x14u);
	EXPECT_FALSE(e.keyBitTest(41));
	e.keyBitSet(40);
	frame(e);
	EXPECT_TRUE(e.keyBitTest(41));
}

TEST_F(Scripts, ConditionalJumpsCallsAndReturns) {
	Code code;
	code.b(0x19).w(0).b(0).d(0);  // call, target patched below
	// Offset of the call's dword within bytes: the call is 8 bytes, pc() is 0x1C, and 0x1C - 4 -
	// 0x14 = 4.
	const uint32 callAt = code.pc() - 4 - 0x14;
	code.b(0x06).w(50).b(1);      // after return: set 50
	code.b(0x6E);
	const uint32 sub = code.pc();
	code.b(0x06).w(51).b(1);      // subroutine: set 51, return
	code.b(0x1A);
	// sub is 0x14 + 8 (call) + 4 (set) + 1 (0x6E) = 0x21, written little-endian over the zeroed
	// target.
	for (int i = 0; i < 4; i++)
		code.bytes[callAt + i] = (uint8)(sub >> (8 * i));
	TumbryEngine &e = scene(code);
	frame(e);
	EXPECT_TRUE(e.keyBitTest(50));
	EXPECT_TRUE(e.keyBitTest(51));
	// After the single return nothing remains on the stack, read through returnPc as 0.
	EXPECT_EQ(main(e).returnPc, 0u);
}

TEST_F(Scripts, SkipOpcodesLandOnTheNextOpcode) {
	struct Case {
		const char *name;
		Code skip;
		uint8 version;
	};
	Case cases[3];
	cases[0].name = "0x33 with a = 2, b = 1";
	cases[0].skip.b(0x33).d(0).b(2).b(1).w(0).w(0).b(0);
	cases[0].version = 1;
	cases[1].name = "0x17 in generation 3 skips the count's words only";
	cases[1].skip.b(0x17).w(0).b(0x82).w(0).w(0);
	cases[1].version = 3;
	cases[2].name = "0x2D sub 6 in generation 1 has no operands";
	cases[2].skip.b(0x2D).b(6);
	cases[2].version = 1;
	for (Case &c : cases) {
		// Key bit 60 is set only if the opcode's operands were skipped exactly, landing on the
		// 0x06.
		c.skip.b(0x06).w(60).b(1).idle();
		TumbryEngine &e = scene(c.skip, c.version);
		frame(e);
		EXPECT_TRUE(e.keyBitTest(60)) << c.name;
	}
}

TEST_F(Scripts, TimedWaitsCountFrameTicksAndCreditOvershoot) {
	Code code;
	code.b(0x72).w(10);
	code.b(0x06).w(70).b(1);
	code.b(0x6E);
	TumbryEngine &e = scene(code);
	// Four ticks each frame: the first frame only starts the wait, then 10 - 4 - 4 - 4 = -2, so
	// the third decrement ends it with 2 to spare.
	for (int16 &t : e._frameTicks)
		t = 4;
	frame(e); // starts the wait
	frame(e); // 6 left
	frame(e); // 2 left
	EXPECT_FALSE(e.keyBitTest(70));
	frame(e); // ends with 2 ticks of overshoot, and the script runs on
	EXPECT_TRUE(e.keyBitTest(70));
	EXPECT_EQ(main(e).waitOvershoot, 2);
}

TEST_F(Scripts, MovementsReachTheirTargetAndSetTheArrivalKey) {
	Code code;
	code.b(0x52).w(0).w(200).w(0).b(0).w(50).b(1).w(80); // to (200, 0) at speed 50, waiting
	code.b(0x06).w(81).b(1).idle();
	TumbryEngine &e = scene(code);
	frame(e);
	// The movement is set up in the first frame; its tick count then drives the frames below.
	EXPECT_EQ(main(e).moveTicks, 400);
	for (int16 &t : e._frameTicks)
		t = 20;
	// 400 / 20 = 20 frames empty moveTicks, under the cap of 25; x is fixed point with 12 fraction
	// bits, hence the shift below.
	for (int i = 0; i < 25 && main(e).moveTicks; i++)
		frame(e);
	EXPECT_EQ(main(e).x >> 12, 200);
	EXPECT_TRUE(e.keyBitTest(80));
	// Bit 81 appears a frame later, once the script runs past the movement opcode.
	frame(e);
	EXPECT_TRUE(e.keyBitTest(81));
}

TEST_F(Scripts, ChebyshevDistanceSetsTheDuration) {
	Code code;
	// Target (30, -40) from (0, 0): the larger of |30| and |-40| is 40, the tick count expected
	// below.
	code.b(0x51).w(0).w(30).w((uint16)-40).b(0).w(100).b(0).w(0).b(0x6E);
	TumbryEngine &e = scene(code);
	frame(e);
	EXPECT_EQ(main(e).moveTicks, 40);
}

TEST_F(Scripts, ChildrenRunAfterTheirParentAndStopWithIt) {
	Code code;
	code.b(0x08).w(2).w(0).b(3).d(0).w(5).w(6).w(0); // child, start PC patched
	// The 0x08 instruction is 16 bytes and its dword start PC begins 10 bytes from its end, so
	// startAt = 16 - 10 = 6.
	const uint32 startAt = code.pc() - 10 - 0x14;
	code.idle();
	const uint32 child = code.pc();
	code.b(0x23).w(2).w(1).idle(); // variable 2 += 1
	for (int i = 0; i < 4; i++)
		code.bytes[startAt + i] = (uint8)(child >> (8 * i));
	TumbryEngine &e = scene(code);
	frame(e);
	frame(e);
	EXPECT_EQ(e.scriptVariableGet(2), 1); // created in frame 1, ran in frame 2
	// Clearing active on the parent stops the child too: variable 2 stays 1 and handle 2's
	// treeVisible drops to 0.
	main(e).active = 0;
	frame(e);
	EXPECT_EQ(e.scriptVariableGet(2), 1);
	EXPECT_EQ(e.actorGetPtr(e.sceneGetHandle(2))->treeVisible, 0);
}

TEST_F(Scripts, FreeingTheRootIsRefusedAndTheFreeListSurvives) {
	Code code;
	code.b(0x07).w(15).b(0x6E); // handle 15 names nothing: its entry is 0, the root
	TumbryEngine &e = scene(code);
	// The free-list head lives in the root entry's next field; read before the frame so it can be
	// compared after.
	const uint16 freeHead = e._actors[0].next;
	frame(e);
	EXPECT_EQ(e._actors[0].next, freeHead);
	// A new actor can still be created from the free list after the refused free.
	EXPECT_EQ(e.actorInit(3, 1, 1, 1, 0, 0, 0, 0, 1), 1);
}

TEST_F(Scripts, ReturnStacksUseThePoolOfCellsAndRefuseWhenItIsEmpty) {
	TumbryEngine &e = scene(Code().b(0x6E));
	TumbryEngine::Actor &a = main(e);
	e.actorSetPc(a, 0x1234);
	EXPECT_EQ(a.returnPc, 0x1234u);
	// 0xAB005678 comes back as 0x5678; the top byte is dropped.
	e.actorSetPc(a, 0xAB005678); // only 24 bits of a PC are kept
	EXPECT_EQ(a.returnPc & 0xFFFFFF, 0x005678u);
	EXPECT_EQ(e.actorPopPc(a), 0x5678u);
	EXPECT_EQ(e.actorPopPc(a), 0x1234u);
	// Popping an empty stack gives 0.
	EXPECT_EQ(e.actorPopPc(a), 0u);
	e.actorSetPc(a, 1);
	// One push plus 199 more fill the pool, so the next push is fatal; freeing the chain puts the
	// cells back for reuse.
	for (int i = 0; i < 199; i++)
		e.actorSetPc(a, 2);
	EXPECT_NE(fatalMessage([&] { e.actorSetPc(a, 3); }).find("return stack is full"), std::string::npos);
	e.actorFreePcChain(a);
	EXPECT_EQ(e._pcCells[0] >> 24, 199u);
	e.actorSetPc(a, 1);
	e.actorSetPc(a, 2);
	EXPECT_EQ(e.actorPopPc(a), 2u);
}

TEST_F(Scripts, LargeMovementsDoNotOverflow) {
	TumbryEngine &e = scene(Code().b(0x6E));
	TumbryEngine::Actor &a = main(e);
	a.moveDx = 1000 << 12;
	a.moveDy = 0;
	a.moveTicks = 2000;
	for (int16 &t : e._frameTicks)
		t = 20;
	frame(e);
	// 1000 << 12 is 4 096 000; times 20 ticks over 2000 gives 40 960, i.e. 10 whole units,
	// computed in 64 bits here.
	EXPECT_EQ(a.x, (int32)((int64)(1000 << 12) * 20 / 2000));
}

TEST_F(Scripts, SceneSwitchesRestoreTablesButKeepLowKeyBitsAndVariables) {
	Code code;
	code.b(0x6E);
	TumbryEngine &e = scene(code);
	e._stringTable[5] = 11;
	e.scriptVariableSet(1, 3);
	e.keyBitSet(100);
	e.keyBitSet(125);
	// Snapshot into slot 2, then everything changes: starting scene 2 brings back entry 5 (11) and
	// bit 125, while variable 1 and bits 100 and 101 keep their new values. Slot 0 and source 6
	// are refused.
	e.environmentPackToXms(e._nearMemory.data(), 2);
	e._stringTable[5] = 99;
	e.scriptVariableSet(1, 4);
	e.keyBitClear(100);
	e.keyBitSet(101);
	e.keyBitClear(125);
	e.sceneStartWithMusic(2);
	EXPECT_EQ(e._stringTable[5], 11);
	EXPECT_EQ(e.scriptVariableGet(1), 4);
	EXPECT_FALSE(e.keyBitTest(100));
	EXPECT_TRUE(e.keyBitTest(101));
	EXPECT_TRUE(e.keyBitTest(125));
	EXPECT_EQ(fatalMessage([&] { e.environmentPackToXms(e._nearMemory.data(), 0); }),
	          "Invalid environment XMS destination 0");
	EXPECT_EQ(fatalMessage([&] { e.sceneStartWithMusic(6); }),
	          "Environment XMS source 6 is outside the allocated block");
}

TEST_F(Scripts, ActorRecordsArePackedPerGeneration) {
	struct Case {
		uint8 version;
		uint32 recordSize;
		uint32 areaBack;
	};
	// Version 1 packs the area in 16 bits, so 70000 returns as 70000 - 65536 = 4464; later
	// versions, and 0, keep it whole. The key bits follow 121 records of the version's size.
	const Case cases[] = {{1, 84, 4464}, {2, 86, 70000}, {3, 87, 70000}, {0, 87, 70000}};
	for (const Case &c : cases) {
		TumbryEngine &e = scene(Code().b(0x6E), c.version);
		EXPECT_EQ(e.actorRecordSize(), c.recordSize);
		EXPECT_EQ(e._nearKeyBitsOffset - e._nearActorsOffset, 121u * c.recordSize);
		main(e).lastRect = {1, 2, 3, 4, 70000};
		main(e).drawValue = 0xDEADBEEF;
		e.sceneBlockPackRuntimeState();
		main(e).lastRect.area = 0;
		main(e).drawValue = 0;
		e.sceneBlockUnpackRuntimeState();
		EXPECT_EQ(main(e).lastRect.area, c.areaBack) << "version " << (int)c.version;
		EXPECT_EQ(main(e).drawValue, 0xDEADBEEFu);
	}
}

TEST_F(Scripts, SceneRequestsKeepTheSmallestSlotAndPackRequestsSetBits) {
	Code code;
	code.b(0x20).w(4);
	code.b(0x20).w(2);
	code.b(0x20).w(7);
	code.b(0x1F).w(52);
	code.b(0x1F).w(20);
	TumbryEngine &e = scene(code);
	uint32 pc = 0x14;
	// scriptStep is called directly with a shared pc, each call continuing after the previous
	// instruction; three 0x20 requests keep the smallest, 2, and the two 0x1F requests leave bit 2
	// and the high flag set.
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(e.scriptStep(main(e), pc), 1);
	EXPECT_EQ(e._sceneExitRequest, 2);
	EXPECT_EQ(e._frameRequestBits, 1 << 2);
	EXPECT_TRUE(e._frameRequestHigh);
}

} // namespace

namespace {

class Assets : public HostFixture {};

TEST_F(Assets, AFailedLoadIsUndoneStepByStep) {
	struct Case {
		const char *name;
		const char *removed;
		uint32 codeSize;
	};
	// Each case breaks one step of assetsLoad; after assetsUnload(0) no tracked bytes, XMS blocks,
	// sound file or open music file may remain.
	const Case cases[] = {{"no sound file", "VOCFILE.DAT", 0},
	                      {"no music file", "MIDIFILE.DAT", 0},
	                      {"no picture file", "PICFILE.DAT", 0},
	                      {"a code size whose block count wraps", nullptr, 0x7FFF * 2048u}};
	for (const Case &c : cases) {
		ObjectFile object;
		object.code = {0x6E};
		writeScene(object);
		if (c.removed)
			std::filesystem::remove(folder.path() / "TUMBRY1/ENGLISH" / c.removed);
		if (c.codeSize) {
			Bytes obj = object.build();
			// Header bytes 14 to 17 hold the code size, little-endian, as ObjectFile::build writes
			// it.
			for (int i = 0; i < 4; i++)
				obj[14 + i] = (uint8)(c.codeSize >> (8 * i));
			write("TUMBRY1/ENGLISH/TUMBRY.OBJ", obj);
		}
		Tumbry::TumbryEngine &e = makeEngine();
		e.gameConfigInit();
		ASSERT_TRUE(e.iniReadGameConfig());
		ASSERT_TRUE(e.iniSelectGameDataPath(2));
		std::vector<uint8> work(65552);
		EXPECT_FALSE(e.assetsLoad(16384, work.data(), (uint32)work.size())) << c.name;
		e.assetsUnload(0);
		EXPECT_EQ(e._trackedBytes, 0u) << c.name;
		EXPECT_EQ(e._xmsBlockCount, 0u) << c.name;
		EXPECT_EQ(e._vocFile, nullptr) << c.name;
		EXPECT_FALSE(e._musicFileOpen) << c.name;
	}
}

TEST_F(Assets, SongsAndSoundsAreCheckedAgainstTheirTables) {
	ObjectFile object;
	object.code = {0x6E};
	writeScene(object);
	Tumbry::TumbryEngine &e = makeEngine();
	loadScene(e);
	// The one song is 11 bytes; asking for song 1 or a nonzero second argument returns null, and
	// the failed load resets songSize to 0. Scene entry 0 loads and 5 is refused.
	EXPECT_EQ(e.spriteLoadFromFile(0, 0), e._musicBuffer.data());
	EXPECT_EQ(e._musicChannels[0].songSize, 11);
	EXPECT_EQ(e.spriteLoadFromFile(1, 0), nullptr); // only one song in the file
	EXPECT_EQ(e._musicChannels[0].songSize, 0);
	EXPECT_EQ(e.spriteLoadFromFile(0, 2), nullptr);
	EXPECT_TRUE(e.sceneEntryLoad(0, 0));
	EXPECT_FALSE(e.sceneEntryLoad(5, 0));
}

} // namespace
