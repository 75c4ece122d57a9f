// The script's instruction format: operand decoding, skipping, jump chains
// and function-op lists, on a fixture operand-type table.

#include "script_fixture.h"

#include "common/memstream.h"
#include "gamestate.h"
#include "logic/logic.h"
#include "logic/script.h"
#include "resources/resource.h"

#include <cstring>

using namespace GlimmarkTest;
using Glimmark::ScriptEngine;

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
		r.interp->run(r.script);
		EXPECT_EQ(r.interp->opResult(), c.result) << c.what;
		EXPECT_EQ(r.skip(0), c.skipped) << c.what;
	}
}

TEST(GlimmarkScriptFormat, JumpChainsAreFollowedToTheirEnd) {
	ScriptRig r;
	r.load({0, 3, 0, 4, 3, 0, 7, 1, 0, 9, 0});
	// Skipping from 1: the jump at 1 leads to 4, the jump at 4 leads to 7, and the literal at 7
	// takes three bytes, ending at 10.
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
	// Alternative 2 is within the first op's weight of 3, so it lands on that op's body at 1.
	// Alternative 4 lands on the second op's body at 5. Alternative 9 is past the list and stops
	// at its end, 6.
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
		{"instructions nested without end", deep, "runOpcode(): Instructions nested too deep at offset 256"},
	};
	for (const Case &c : cases) {
		ScriptRig r;
		EXPECT_EQ(fatalMessage([&] { r.load(c.code).run(r.script); }), c.fatal) << c.what;
	}
	ScriptRig r;
	r.load({3, 0, 0});
	// A jump to its own offset is caught as an endless chain, not followed forever.
	EXPECT_EQ(fatalMessage([&] { r.skip(0); }), "jump(): Endless jump chain at offset 0");
}

TEST(GlimmarkScriptFormat, RefusedSkipsLeaveTheEngineAsItWas) {
	// 257 nested evaluations around a literal, then a jump to itself at 260.
	Bytes code(257, 2);
	// The literal ends at 257 + 3 = 260. At 260, opcode 3 with target 0x0104 = 260 jumps to
	// itself.
	code.insert(code.end(), {1, 0, 0, 3, 0x01, 0x04});
	ScriptRig r;
	TestInterpreter &in = r.load(code);
	// The skip counters must be the same after every skip, failed or not. The steps alternate so
	// that a fault left by one skip would show in the next.
	const std::pair<int, uint32> start = in.skipCounters();
	struct Step {
		uint32 at;
		std::string fatal; // empty: the skip completes
	} steps[] = {
		{0, "jump(): Instructions nested too deep at offset 256"},
		{2, ""}, // exactly as deep as a skip may go
		{260, "jump(): Endless jump chain at offset 260"},
		{2, ""},
		{260, "jump(): Endless jump chain at offset 260"},
		{0, "jump(): Instructions nested too deep at offset 256"},
		{2, ""},
	};
	for (const Step &s : steps) {
		uint32 end = 0;
		ASSERT_EQ(fatalMessage([&] { end = r.skip(s.at); }), s.fatal) << s.at;
		if (s.fatal.empty())
			EXPECT_EQ(end, 260u);
		ASSERT_EQ(in.skipCounters(), start) << s.at;
	}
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
	// 0xAF7F is the highest selector accepted. Its 16-bit field runs past the area, and the bits
	// beyond read 0 after being written with ones, giving 0xFF80. The next selector, 0xAF80, is
	// fatal.
	EXPECT_EQ(in.getFlags(0xAF7F), 0xFF80);
	EXPECT_NE(fatalMessage([&] { in.getFlags(0xAF80); }), "");
}

TEST(GlimmarkScriptFlags, ArraysStopAtTheirCapacity) {
	ScriptRig r;
	TestInterpreter &in = r.load({0});
	for (uint16 v = 1; v <= 3; v++)
		EXPECT_TRUE(in.setArrayLastEntry(4, v));
	// Array 4 holds 3 entries, so a fourth set is refused. Index 3 is past the count and gives
	// false.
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
	// Array 0 is empty, so there is no last entry and the call gives false.
	EXPECT_FALSE(in.getArrayLastEntry(0, value));
}

namespace {

using Glimmark::Script;

/** The script state as a save of `flags` holds it. */
Bytes savedState(const ScriptEngine &in, const Script &script, uint16 flags) {
	// The stream disposes of its buffer, so the bytes are copied out before it goes away.
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	in.saveState(out, script, flags);
	return Bytes(out.getData(), out.getData() + out.size());
}

bool loadedState(ScriptEngine &in, Script &script, const Bytes &data, uint16 flags) {
	Common::MemoryReadStream stream(data.data(), (uint32)data.size());
	return in.loadState(stream, script, flags);
}

} // namespace

TEST(GlimmarkScriptState, ActionGate) {
	struct Case {
		Bytes offers, sentence, bases;
		uint8 status, level;
		uint16 nextPos;
		bool enabled;
	} cases[] = {
		{{}, {}, {}, 0, 0, 0xFFFF, true},
		{{7}, {}, {}, 0, 0, 0xFFFF, false},     // verbs already offered
		{{}, {}, {}, 0, 0, 0x0010, false},      // a position is pending
		{{}, {5, 6}, {}, 0, 2, 0xFFFF, true},   // the walk stands at the sentence's depth
		{{}, {5, 6}, {}, 0, 1, 0xFFFF, false},
		{{}, {5}, {}, 1, 0, 0xFFFF, true},      // no sentence level yet
		{{}, {5}, {1, 2}, 1, 3, 0xFFFF, true},  // above the last level
		{{}, {5}, {1, 2}, 1, 2, 0xFFFF, false},
	};
	for (const Case &c : cases) {
		ScriptRig r;
		TestInterpreter &in = r.load({0});
		in.setScript(r.script);
		fillArray(in, ScriptEngine::kOffers, c.offers);
		fillArray(in, ScriptEngine::kSentence, c.sentence);
		fillArray(in, ScriptEngine::kSentenceBases, c.bases);
		r.script.status = c.status;
		r.script.level = c.level;
		r.script.nextPos = c.nextPos;
		EXPECT_EQ(in.isActionEnabled(), c.enabled) << int(c.status) << " " << int(c.level);
	}
}

TEST(GlimmarkScriptState, PassEndCommitsAndTrims) {
	ScriptRig r;
	TestInterpreter &in = r.load({0});
	Glimmark::UI ui;
	in.setUI(&ui);
	// Four commits in a row keep the last three positions left, oldest first.
	for (uint16 next : {0x10, 0x20, 0x30, 0x40}) {
		ui._lastVerb = 9;
		r.script.nextPos = next;
		EXPECT_FALSE(in.postProcess(r.script));
		EXPECT_EQ(r.script.pos, next);
		EXPECT_EQ(r.script.nextPos, 0xFFFF);
		EXPECT_EQ(ui._lastVerb, 0);
	}
	EXPECT_EQ(arrayEntries(in, ScriptEngine::kHistory), (Bytes{0x10, 0x20, 0x30}));
	// A pass without offers trims the sentence back to its base.
	fillArray(in, ScriptEngine::kSentenceBases, {1});
	fillArray(in, ScriptEngine::kSentence, {4, 5, 6});
	EXPECT_FALSE(in.postProcess(r.script));
	EXPECT_EQ(arrayEntries(in, ScriptEngine::kSentence), (Bytes{4}));
	// Offers open the verb menu and keep the sentence.
	fillArray(in, ScriptEngine::kSentence, {4, 5});
	fillArray(in, ScriptEngine::kOffers, {7, 8});
	// A pass with offers returns true and keeps the sentence. Without offers it returns false and
	// trims the sentence to its base, so {4, 5, 6} over a base of 1 becomes {4}.
	EXPECT_TRUE(in.postProcess(r.script));
	EXPECT_EQ(arrayEntries(in, ScriptEngine::kSentence), (Bytes{4, 5}));
}

TEST(GlimmarkScriptState, VerbChoice) {
	struct Case {
		uint8 result;
		Bytes sentence, bases, after;
	} cases[] = {
		{0x80, {}, {}, {}},           // cancelled with an empty sentence
		{0x80, {4}, {1}, {4}},        // cancelled at the base
		{0x80, {4, 5}, {1}, {4}},     // cancelled above it: one word back
		{2, {4}, {}, {4, 8}},         // the second offer
		{5, {4}, {}, {4, 0}},         // beyond the offers: verb 0
		{1, Bytes(15, 3), {}, Bytes(15, 3)}, // a full sentence stays
	};
	for (const Case &c : cases) {
		ScriptRig r;
		TestInterpreter &in = r.load({0});
		Glimmark::UI ui;
		in.setUI(&ui);
		fillArray(in, ScriptEngine::kOffers, {7, 8});
		fillArray(in, ScriptEngine::kSentence, c.sentence);
		fillArray(in, ScriptEngine::kSentenceBases, c.bases);
		ui._result = c.result;
		in.processInput();
		EXPECT_EQ(arrayEntries(in, ScriptEngine::kSentence), c.after) << int(c.result);
		EXPECT_EQ(in.arrayCount(ScriptEngine::kOffers), 0);
	}
}

TEST(GlimmarkScriptState, SaveAndLoadEachKind) {
	ScriptRig r;
	TestInterpreter &in = r.load({0});
	fillArray(in, ScriptEngine::kSentence, {4, 5});
	fillArray(in, ScriptEngine::kHistory, {1, 2});
	in.setFlags(0x0123, 0xF);
	Script &s = r.script;
	s.status = 1;
	s.level = 2;
	s.fileNo = 0x3F;
	s.location = 0x0502;
	s.pos = 0x1234;
	s.nextPos = 0x40;
	s.savedFileNo = 0x21;
	s.savedPos = 0x0222;
	s.savedPosCount = 2;
	s.savedPositions[0] = 0x0A;
	s.savedPositions[1] = 0x0B;
	const Bytes magic = {'G', 'L', 'M', 'K'};
	struct Case {
		uint16 flags;
		size_t size;
		uint8 fileNo;
		uint16 pos;
		Bytes sentence, history;
	} cases[] = {
		{Glimmark::kSaveFlagFile, 4 + 256 + 0x160 + 9, 0x3F, 0x1234, {4, 5}, {1, 2}},
		{Glimmark::kSaveFlagInGame, 4 + 1 + 4 + 0x160 + 9, 0x21, 0x0222, {}, {0x0A, 0x0B}},
		{Glimmark::kSaveFlagTempState, 7, 0x3F, 0, {}, {}},
		{Glimmark::kSaveFlagTempState | Glimmark::kSaveFlagInGame, 7, 0x21, 0, {}, {}},
	};
	for (const Case &c : cases) {
		const Bytes data = savedState(in, s, c.flags);
		ASSERT_EQ(data.size(), c.size) << c.flags;
		EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), magic);
		ScriptRig fresh;
		TestInterpreter &out = fresh.load({0});
		Script loaded;
		ASSERT_TRUE(loadedState(out, loaded, data, c.flags)) << c.flags;
		EXPECT_EQ(loaded.fileNo, c.fileNo) << c.flags;
		EXPECT_EQ(loaded.location, 0x0502);
		EXPECT_EQ(loaded.pos, c.pos) << c.flags;
		// Every kind of save loads with nextPos 0xFFFF and keeps the location 0x0502.
		EXPECT_EQ(loaded.nextPos, 0xFFFF);
		EXPECT_EQ(arrayEntries(out, ScriptEngine::kSentence), c.sentence) << c.flags;
		EXPECT_EQ(arrayEntries(out, ScriptEngine::kHistory), c.history) << c.flags;
		// A temporary state is not checked for flags, status or level.
		if (!(c.flags & Glimmark::kSaveFlagTempState)) {
			EXPECT_EQ(out.getFlags(0x0123), 0xF);
			EXPECT_EQ(loaded.status, 1);
			EXPECT_EQ(loaded.level, 2);
		}
	}
}

TEST(GlimmarkScriptState, DamagedSaves) {
	ScriptRig r;
	TestInterpreter &in = r.load({0});
	Bytes normal = savedState(in, r.script, Glimmark::kSaveFlagFile);
	Script loaded;
	Bytes bad = normal;
	bad[0] = 'X';
	// A wrong magic is fatal even with flags 0.
	EXPECT_EQ(fatalMessage([&] { loadedState(in, loaded, bad, 0); }), "loadState(): Save file invalid or corrupt");
	Bytes inGame = savedState(in, r.script, Glimmark::kSaveFlagInGame);
	// Byte 4, just after the magic, set to 4 in an in-game save is fatal as out of bounds.
	inGame[4] = 4;
	EXPECT_EQ(fatalMessage([&] { loadedState(in, loaded, inGame, Glimmark::kSaveFlagInGame); }),
	          "loadState(): Out of bounds");
	// A save cut 3 bytes short is refused with false, not a fatal error.
	EXPECT_FALSE(loadedState(in, loaded, Bytes(normal.begin(), normal.end() - 3), 0));
	// Capacities come from the game and counts stay within them: array 0's
	// first word claims capacity 0xFF and count 0xFF.
	putBE16(normal, 4, 0xFFFF);
	ASSERT_TRUE(loadedState(in, loaded, normal, 0));
	// The stored word 0xFFFF is not trusted: the capacity goes back to the game's 8 and the count
	// is held at 8.
	EXPECT_EQ(in.arrayArea()[0], 8);
	EXPECT_EQ(in.arrayCount(ScriptEngine::kSentenceBases), 8);
	uint16 value = 0;
	EXPECT_TRUE(in.getArrayLastEntry(ScriptEngine::kSentenceBases, value));
	EXPECT_TRUE(in.setArrayLastEntry(ScriptEngine::kSentence, 1));
}
