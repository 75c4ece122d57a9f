// The script's instruction format: operand decoding, skipping, jump chains
// and function-op lists, on a fixture operand-type table.

#include "glimmark_test.h"

#include "gamestate.h"
#include "logic/script.h"
#include "resources/resource.h"

#include <cstring>

using namespace GlimmarkTest;
using Glimmark::ScriptInterpreter;

namespace {

const uint32 kSubcodeBase = 0x0D400;

/** An interpreter whose opcodes 1, 2 and 4 evaluate their first operand and 0 does nothing. */
class TestInterpreter : public ScriptInterpreter {
public:
	explicit TestInterpreter(const Glimmark::ResourcePointer &subcode) : ScriptInterpreter(subcode) {
		for (uint8 op : {1, 2, 4, 5})
			setHandler(op, static_cast<Handler>(&TestInterpreter::evaluate));
		setHandler(0, static_cast<Handler>(&TestInterpreter::nothing));
	}

private:
	void evaluate() {
		const uint8 type = opcode(_script->data[_pos]).type0;
		_pos++;
		runOpcodeOrReadVar(type, _opResult);
	}
	void nothing() { _skipPos = _pos + 1; }
};

struct ScriptRig {
	ScriptRig() : subcode(0x10000, 0) {
		Glimmark::MemMapping::initMapping(0);
		type(1, 3, 0, 0);
		type(2, 4, 0, 0);
		type(3, 0, 8, 0);
		type(4, 1, 0, 0);
		type(5, 2, 0, 0);
		type(30, 4, 0, 0);
		type(31, 4, 7, 0);
		type(32, 4, 8, 0);
		type(52, 3, 0, 0);
	}
	void type(uint8 op, uint8 t0, uint8 t1, uint8 t2) {
		const uint32 at = Glimmark::MemMapping::MEM_RAWDATA_06 - kSubcodeBase + 4 * op;
		subcode.at(at) = t0;
		subcode.at(at + 1) = (uint8)(t1 << 4 | t2);
	}
	TestInterpreter &load(const Bytes &code) {
		script.data.reset(new byte[code.size()]);
		memcpy(script.data.get(), code.data(), code.size());
		script.size = (uint32)code.size();
		script.pos = 0;
		interp = std::make_unique<TestInterpreter>(
		    Glimmark::ResourcePointer(subcode.data(), (uint32)subcode.size(), 0, kSubcodeBase, false));
		return *interp;
	}
	/** Skips the instruction at `at`: where the skip cursor ends. */
	uint32 skip(uint32 at) {
		interp->setScript(script);
		interp->setSkipPos(at);
		interp->jump();
		return interp->skipPos();
	}
	Bytes subcode;
	Glimmark::Script script;
	std::unique_ptr<TestInterpreter> interp;
};

} // namespace

TEST(GlimmarkScriptFormat, OperandsAndSkips) {
	struct Case {
		const char *what;
		Bytes code;
		uint16 result;
		uint32 skipped;
	} cases[] = {
		{"literal", {1, 0x12, 0x34}, 0x1234, 3},
		{"flag selector", {4, 0x00, 0x4F}, 0xA5C3, 3},
		{"embedded literal", {2, 1, 0xBE, 0xEF}, 0xBEEF, 4},
		{"embedded twice", {2, 2, 1, 0, 7}, 7, 5},
	};
	for (const Case &c : cases) {
		ScriptRig r;
		r.load(c.code).setFlags(0x004F, 0xA5C3);
		r.interp->runPass(r.script);
		EXPECT_EQ(r.interp->opResult(), c.result) << c.what;
		EXPECT_EQ(r.skip(0), c.skipped) << c.what;
	}
}

TEST(GlimmarkScriptFormat, JumpChainsAreFollowedToTheirEnd) {
	ScriptRig r;
	r.load({0, 3, 0, 4, 3, 0, 7, 1, 0, 9, 0});
	EXPECT_EQ(r.skip(1), 10u);
}

TEST(GlimmarkScriptFormat, FunctionOpLists) {
	struct Case {
		const char *what;
		Bytes code;
		uint8 count;
	} cases[] = {
		{"no list", {0}, 1},
		{"three ops and an end", {30, 0, 30, 0, 30, 0, 0}, 4},
		{"the third op is the last", {30, 0, 30, 0, 31, 0, 0}, 3},
		{"a weighted op", {30, 52, 0, 3, 30, 0, 0}, 5},
		{"a jumping op", {32, 0, 4, 0, 30, 0, 0}, 3},
	};
	for (const Case &c : cases) {
		ScriptRig r;
		TestInterpreter &in = r.load(c.code);
		in.setScript(r.script);
		in.setSkipPos(0);
		EXPECT_EQ(in.countFunctionOps(), c.count) << c.what;
	}
	// Alternative 2 of a list whose first op has weight 3 is that op's body again.
	ScriptRig r;
	TestInterpreter &in = r.load({30, 52, 0, 3, 30, 0, 0});
	in.setScript(r.script);
	in.setSkipPos(0);
	in.seekToFunctionOp(2);
	EXPECT_EQ(in.skipPos(), 1u);
	in.setSkipPos(0);
	in.seekToFunctionOp(4);
	EXPECT_EQ(in.skipPos(), 5u);
	in.setSkipPos(0);
	in.seekToFunctionOp(9);
	EXPECT_EQ(in.skipPos(), 6u);
}

TEST(GlimmarkScriptFormat, DamagedScripts) {
	// 300 nested evaluations around a literal.
	Bytes deep(303, 2);
	deep[300] = 1;
	deep[301] = deep[302] = 0;
	struct Case {
		const char *what;
		Bytes code;
		std::string fatal;
	} cases[] = {
		{"opcode beyond the table", {75}, "getOpcode(): Opcode 75 is out of bounds"},
		{"an operand that is no value", {5, 0, 0}, "runOpcodeOrReadVar(): Invalid opcode length 2"},
		{"a literal past the end", {1, 0}, "runOpcodeOrReadVar(): Offset 1 is out of bounds (data size 2)"},
		{"an opcode without a handler", {40}, "runOpcode(): Invalid opcode 40"},
		{"instructions nested without end", deep, "runOpcode(): Instructions nested too deep at offset 256"},
	};
	for (const Case &c : cases) {
		ScriptRig r;
		EXPECT_EQ(fatalMessage([&] { r.load(c.code).runPass(r.script); }), c.fatal) << c.what;
	}
	ScriptRig r;
	r.load({3, 0, 0});
	EXPECT_EQ(fatalMessage([&] { r.skip(0); }), "jump(): Endless jump chain at offset 0");
}

TEST(GlimmarkScriptFlags, FieldsAcrossByteEdges) {
	ScriptRig r;
	TestInterpreter &in = r.load({0});
	struct Case {
		uint16 selector;
		uint32 value;
		uint16 read;
		Bytes bytes; // bytes 0-3 of the flag area afterwards
	} cases[] = {
		{0x0123, 0xF, 0xF, {0, 0, 0x3C, 0}},
		{0x004F, 0x1234, 0x1234, {0x01, 0x23, 0x40, 0}},
		{0x0000, 3, 1, {0x80, 0, 0, 0}},
		{0x0077, 0xFFFF, 0xFF, {0x01, 0xFE, 0, 0}},
	};
	for (const Case &c : cases) {
		ScriptRig fresh;
		TestInterpreter &f = fresh.load({0});
		f.setFlags(c.selector, c.value);
		EXPECT_EQ(f.getFlags(c.selector), c.read) << std::hex << c.selector;
		EXPECT_EQ(Bytes(f.flagArea(), f.flagArea() + 4), c.bytes) << std::hex << c.selector;
	}
	// The last selectors reach a spare byte behind the area that stays zero.
	in.setFlags(0xAF7F, 0xFFFF);
	EXPECT_EQ(in.getFlags(0xAF7F), 0xFF80);
	EXPECT_NE(fatalMessage([&] { in.getFlags(0xAF80); }), "");
}

TEST(GlimmarkScriptFlags, ArraysStopAtTheirCapacity) {
	ScriptRig r;
	TestInterpreter &in = r.load({0});
	for (uint16 v = 1; v <= 3; v++)
		EXPECT_TRUE(in.setArrayLastEntry(4, v));
	EXPECT_FALSE(in.setArrayLastEntry(4, 9));
	uint16 value = 0;
	EXPECT_TRUE(in.getArrayEntry(4, 1, value));
	EXPECT_EQ(value, 2);
	EXPECT_FALSE(in.getArrayEntry(4, 3, value));
	EXPECT_TRUE(in.popArrayLastEntry(4, value));
	EXPECT_EQ(value, 3);
	EXPECT_EQ(in.arrayCount(4), 2);
	// Array 4 lies at offset 152 of the area: capacity, count, little-endian entries.
	EXPECT_EQ(Bytes(in.arrayArea() + 152, in.arrayArea() + 158), (Bytes{3, 2, 1, 0, 2, 0}));
	EXPECT_FALSE(in.getArrayLastEntry(0, value));
}
