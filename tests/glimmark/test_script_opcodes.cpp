// The script's value, flow, flag, call and verb-tree opcodes, each run as a
// pass over a small assembled script.

#include "script_fixture.h"

#include "logic/logic.h"

using namespace GlimmarkTest;

namespace {

/** Runs `code` as one pass on a rig whose opcodes carry the given operand types. */
struct OpcodeRig : ScriptRig {
	OpcodeRig() {
		for (uint8 op : {6, 16, 22, 23, 40, 42, 49})
			type(op, 3, 3, 0);
		type(46, 3, 0, 0);
		type(26, 3, 0, 0);
		type(24, 3, 0, 0);
		type(28, 5, 3, 0);
		type(43, 5, 0, 0);
		type(44, 3, 0, 0);
	}
	TestInterpreter &run(const Bytes &code) {
		TestInterpreter &in = load(code);
		in.setQueue(&queue);
		in.run(script);
		return in;
	}
	Glimmark::CmdQueue queue{nullptr};
};

} // namespace

TEST(GlimmarkScriptOpcodes, Evaluations) {
	struct Case {
		uint8 op, a, b;
		uint16 result;
	} cases[] = {
		{22, 5, 3, 0xFFFF}, {22, 3, 5, 0},       // less: the second below the first
		{23, 3, 3, 0xFFFF}, {16, 4, 4, 0xFFFF}, {16, 4, 5, 0},
		{40, 3, 5, 0xFFFF}, {42, 5, 5, 0xFFFF}, {42, 5, 4, 0},
		{6, 0x0C, 0x0A, 0x08}, {49, 0x0C, 0x0A, 0x0E},
		{46, 0, 9, 0xFFFF}, {46, 1, 9, 0},      // true when the one operand is zero
	};
	for (const Case &c : cases) {
		OpcodeRig r;
		EXPECT_EQ(r.run({c.op, 0, c.a, 0, c.b}).opResult(), c.result) << int(c.op) << " " << int(c.a) << " " << int(c.b);
	}
}

TEST(GlimmarkScriptOpcodes, FlagsBehindTheGate) {
	struct Case {
		Bytes code;
		uint8 before;   // byte 2 of the flag area first
		uint16 nextPos; // pending position: the gate is shut
		uint8 after;
	} cases[] = {
		{{20, 0x01, 0x23}, 0, 0xFFFF, 0x3C},
		{{20, 0x01, 0x23}, 0, 0x0010, 0},
		{{19, 0x01, 0x23}, 0xFF, 0xFFFF, 0xC3},
		{{14, 0x01, 0x02}, 0xE0, 0xFFFF, 0xE0}, // a 3-bit counter at 7 stays
		{{14, 0x01, 0x02}, 0x40, 0xFFFF, 0x60},
		{{28, 0x01, 0x23, 0, 9}, 0, 0xFFFF, 0x24},
	};
	for (const Case &c : cases) {
		OpcodeRig r;
		TestInterpreter &in = r.load(c.code);
		in.setFlags(0x0107, c.before);
		r.script.nextPos = c.nextPos;
		in.run(r.script);
		EXPECT_EQ(in.flagArea()[2], c.after) << int(c.code[0]) << " " << int(c.before);
	}
}

TEST(GlimmarkScriptOpcodes, Flow) {
	struct Case {
		const char *what;
		Bytes code;
		uint8 byte0, byte2; // flag bytes afterwards
	} cases[] = {
		{"if, true", {26, 0, 1, 20, 0x01, 0x23}, 0, 0x3C},
		{"if, false", {26, 0, 0, 20, 0x01, 0x23}, 0, 0},
		{"either", {24, 0, 8, 0, 1, 20, 0x01, 0x23, 20, 0x00, 0x07}, 0, 0x3C},
		{"or", {24, 0, 8, 0, 0, 20, 0x01, 0x23, 20, 0x00, 0x07}, 0xFF, 0},
		{"start", {48, 20, 0x01, 0x23}, 0, 0x3C},
		{"nothing", {45}, 0, 0},
	};
	for (const Case &c : cases) {
		OpcodeRig r;
		TestInterpreter &in = r.run(c.code);
		EXPECT_EQ(in.flagArea()[0], c.byte0) << c.what;
		EXPECT_EQ(in.flagArea()[2], c.byte2) << c.what;
	}
}

TEST(GlimmarkScriptOpcodes, PositionsAndScriptLoads) {
	const std::vector<uint16> load21 = {Glimmark::kCmdLoadResource, (uint16)(Glimmark::MemMapping::MEM_SCRIPT_LOCATION >> 16),
	                                    (uint16)Glimmark::MemMapping::MEM_SCRIPT_LOCATION, 0x21};
	struct Case {
		const char *what;
		Bytes code;
		uint8 fileNo;
		uint16 nextPos;
		std::vector<uint16> queued;
	} cases[] = {
		{"goto here", {43, 0, 0x40}, 0x3F, 0x40, {}},
		{"goto in the same file", {44, 0, 0, 0x21, 0, 0x40}, 0x21, 0x40, {}},
		{"goto in another file", {44, 0, 0, 0x21, 0, 0x40}, 0x3F, 0x40, load21},
		{"return with nothing to return to", {58}, 0, 0, {}},
	};
	for (const Case &c : cases) {
		OpcodeRig r;
		Glimmark::MemMapping::initMapping(0);
		r.script.fileNo = c.fileNo;
		r.run(c.code);
		EXPECT_EQ(r.script.nextPos, c.nextPos) << c.what;
		EXPECT_EQ(r.queue.words(), c.queued) << c.what;
	}
	// A goto shuts the gate for the rest of the pass.
	OpcodeRig r;
	r.type(48, 0, 0, 0);
	EXPECT_EQ(r.run({43, 0, 0x40}).flagArea()[2], 0);
}

TEST(GlimmarkScriptOpcodes, SubroutinesReturnToTheirCaller) {
	OpcodeRig r;
	r.script.pos = 0;
	// 0: call 4; 4: call 8; 8: set flag 0x0123.
	TestInterpreter &in = r.run({12, 0, 4, 45, 12, 0, 8, 45, 20, 0x01, 0x23});
	EXPECT_EQ(in.flagArea()[2], 0x3C);
	EXPECT_EQ(r.script.pos, 0);
	EXPECT_EQ(in.arrayCount(ScriptEngine::kSubroutines), 0);
	OpcodeRig self;
	EXPECT_EQ(fatalMessage([&] { self.run({12, 0, 0}); }), "o_callSubroutine(): Subroutine stack full at offset 0");
}

TEST(GlimmarkScriptOpcodes, VerbTree) {
	// Offer verb 7; its branch sets flag 0x0123.
	const Bytes code = {56, 0, 7, 20, 0x01, 0x23};
	OpcodeRig offer;
	TestInterpreter &a = offer.run(code);
	EXPECT_EQ(arrayEntries(a, ScriptEngine::kOffers), Bytes{7});
	EXPECT_EQ(a.flagArea()[2], 0);
	OpcodeRig chosen;
	TestInterpreter &b = chosen.load(code);
	fillArray(b, ScriptEngine::kSentence, {7});
	b.run(chosen.script);
	EXPECT_EQ(b.flagArea()[2], 0x3C);
	EXPECT_EQ(chosen.script.status, 0xFF);
	EXPECT_EQ(chosen.script.level, 0);
	OpcodeRig other;
	TestInterpreter &c = other.load(code);
	fillArray(c, ScriptEngine::kSentence, {8});
	c.run(other.script);
	EXPECT_EQ(c.flagArea()[2], 0);
	EXPECT_EQ(other.script.status, 0);
}

TEST(GlimmarkScriptOpcodes, FunctionListsAndSwitches) {
	// Three alternatives setting bits 7, 6 and 5 of flag byte 4.
	const Bytes list = {30, 20, 0x02, 0x00, 30, 20, 0x02, 0x10, 20, 0x02, 0x20};
	Bytes sequential = {63, 0x00, 0x03};
	sequential.insert(sequential.end(), list.begin(), list.end());
	struct Case {
		const char *what;
		Bytes code;
		uint8 counter; // the 4-bit counter at selector 0x0003
		uint8 byte4, counterAfter;
	} cases[] = {
		{"a list runs every alternative", list, 0, 0xE0, 0},
		{"the first alternative", sequential, 0, 0x80, 1},
		{"the second", sequential, 1, 0x40, 2},
		{"the last one repeats", sequential, 2, 0x20, 2},
	};
	for (const Case &c : cases) {
		OpcodeRig r;
		r.type(20, 5, 0, 0);
		TestInterpreter &in = r.load(c.code);
		in.setFlags(0x0003, c.counter);
		in.run(r.script);
		EXPECT_EQ(in.flagArea()[4], c.byte4) << c.what;
		EXPECT_EQ(in.getFlags(0x0003), c.counterAfter) << c.what;
	}
	// A random alternative records its number, whichever it was.
	Bytes random = {62, 0x00, 0x03};
	random.insert(random.end(), list.begin(), list.end());
	for (int pass = 0; pass < 8; pass++) {
		OpcodeRig r;
		r.type(20, 5, 0, 0);
		TestInterpreter &in = r.run(random);
		const uint16 k = in.getFlags(0x0003);
		ASSERT_TRUE(k >= 1 && k <= 3);
		EXPECT_EQ(in.flagArea()[4], 0x80 >> (k - 1));
	}
}

TEST(GlimmarkScriptOpcodes, HistoryAndSubroutineValues) {
	struct Case {
		Bytes code;
		uint16 result;
	} cases[] = {
		{{21, 0, 1}, 0x20},   // the most recent old position
		{{21, 0, 2}, 0x10},
		{{21, 0, 3}, 0xFFFF}, // beyond the history
		{{59, 0, 0}, 0x0100}, // the position of the pass
		{{59, 0, 1}, 0x30},   // the caller saved last
		{{59, 0, 2}, 0xFFFF},
		{{60, 0, 0x30}, 1},   // a caller on the stack
		{{60, 0, 0x31}, 0},
	};
	for (const Case &c : cases) {
		OpcodeRig r;
		r.type(60, 5, 0, 0);
		TestInterpreter &in = r.load(c.code);
		fillArray(in, ScriptEngine::kHistory, {0x10, 0x20});
		fillArray(in, ScriptEngine::kSubroutines, {0x30});
		r.script.pos = 0x0100;
		in.setScript(r.script);
		in.setPos(0);
		in.runOpcode();
		EXPECT_EQ(in.opResult(), c.result) << int(c.code[0]) << " " << int(c.code[2]);
	}
}
