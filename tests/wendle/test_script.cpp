// The story script: expressions, sequences with conditions and skips, state
// access, and the faults that stop a sequence.

#include "wendle_fixtures.h"

#include "support/case_names.h"
#include "support/warning_capture.h"

using namespace WendleTest;
using Olm::ScriptMachine;

namespace {

// Counts how often the machine reports a direct write to the clock tick word.
struct ClockCounter : Olm::ScriptContext {
	int notified = 0;
	void notifyGameClockTicksChanged() override { notified++; }
};

struct ExpressionCase {
	const char *name;
	std::vector<uint16> words;
	uint32 result;
	bool condition;
};

class ScriptExpression : public ::testing::TestWithParam<ExpressionCase> {};

// Each word is stored as 2 bytes, and the position must stop just past kEnd. State dword 0x40
// holds 9 for the reference cases. The condition output starts at -1 and must become 0 only when
// the expression ends in a comparison or a logical combination.
TEST_P(ScriptExpression, EvaluatesToItsResult) {
	const ExpressionCase &c = GetParam();
	Bytes bytes;
	for (uint16 w : c.words)
		put16(bytes, w);
	const Common::Array<byte> script = toArray(bytes);
	ScriptMachine vm;
	vm.setScript(&script);
	vm.resetState();
	vm.stateDword(0x40) = 9;
	uint32 position = 0;
	int32 condition = -1;
	EXPECT_EQ(vm.executeScriptExpression(position, condition), c.result);
	EXPECT_EQ(condition == 0, c.condition);
	EXPECT_FALSE(vm.halted());
	EXPECT_EQ(position, 2 * c.words.size());
}

// A comparison gives 0xFFFF for true and 0xC000 for false. Arithmetic is 32-bit, so 3 - 5 =
// 0xFFFFFFFE, which is then not below 1. XorAndAdd: 6 ^ 3 = 5, plus 1 = 6. 0xFFFF AND 0xC000 gives
// 0xC000, and that still counts as a condition.
const ExpressionCase kExpressions[] = {
	{"EqualIsACondition", {5, 5, op(2), kEnd}, 0xFFFF, true},
	{"NotEqualFalse", {5, 5, op(3), kEnd}, 0xC000, true},
	{"SubtractIsNoCondition", {5, 3, op(13), kEnd}, 2, false},
	{"SubtractWraps", {3, 5, op(13), kEnd}, 0xFFFFFFFE, false},
	{"LessIsUnsigned", {3, 5, op(13), 1, op(5), kEnd}, 0xC000, true},
	{"ReferenceIsDereferenced", {ref(0x40), 9, op(2), kEnd}, 0xFFFF, true},
	{"GreaterOrEqual", {ref(0x40), 9, op(8), kEnd}, 0xFFFF, true},
	{"AndOfTruthsIsACondition", {0xFFFF, 0xC000, op(9), kEnd}, 0xC000, true},
	{"OrIsPlainBitwise", {0x0F00, 0x00F0, op(1), kEnd}, 0x0FF0, false},
	{"XorAndAdd", {6, 3, op(11), 1, op(12), kEnd}, 6, false},
	{"AssignTrueAndFalse", {ref(0x44), 7, op(4), ref(0x48), 0, op(4), op(0), kEnd}, 0xC000, false},
	{"EndOnEmptyStackGivesTheBottomEntry", {kEnd}, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Wendle, ScriptExpression, ::testing::ValuesIn(kExpressions), TestSupport::CaseName());

// The high byte counts in units of 256 and the low byte alone, both signed: 0xFF9C is -256 + -100
// = -356. A reference's low bits are doubled, and 0x2000 adds 0x98, so 0xA002 gives 0x98 + 4.
TEST(ScriptMachine, SkipWordsCountSignedBytesSeparately) {
	EXPECT_EQ(ScriptMachine::skipDisplacement(0x0080), -128);
	EXPECT_EQ(ScriptMachine::skipDisplacement(0xFF9C), -356);
	EXPECT_EQ(ScriptMachine::skipDisplacement(0x0104), 260);
	EXPECT_EQ(ScriptMachine::referenceOffset(0xA002), 0x9Cu);
	EXPECT_FALSE(ScriptMachine::isTrue(0x2000));
	EXPECT_TRUE(ScriptMachine::isTrue(0xFFFF));
}

// When the condition is false, the skip of 10 bytes, counted from the skip word, passes that word
// and the 8-byte block and lands on the clock assignment. When it is true, the block runs and,
// being a plain expression, ends the sequence, so the clock keeps its new-game value and no
// notification is sent.
TEST(ScriptMachine, AConditionSkipsOrStepsOverItsSkipWord) {
	ClockCounter clock;
	// seq 1: if (state[0x40] == 1) { state[0x44] = 2 } ; state[0x0C] = 5 ; state[0xA4 secondary] = 1
	const std::vector<uint16> sequence = {
		ref(0x40), 1, op(2), kEnd, 10,       // condition, skip 10 bytes from the skip word when false
		ref(0x44), 2, op(4), kEnd,           // 8 bytes
		ref(0x0C), 5, op(4), kEnd,           // plain: ends the sequence
	};
	for (uint32 flag : {0u, 1u}) {
		const Common::Array<byte> script = toArray(buildScript({sequence}));
		ScriptMachine vm(&clock);
		vm.setScript(&script);
		vm.resetState();
		vm.stateDword(0x40) = flag;
		clock.notified = 0;
		vm.executeCurrentScriptSequence();
		EXPECT_FALSE(vm.halted());
		EXPECT_EQ(vm.stateDword(0x44), flag ? 2u : 0u) << flag;
		EXPECT_EQ(vm.stateDword(0x0C), flag ? Olm::kNewGameClockTicks : 5u) << flag;
		EXPECT_EQ(clock.notified, flag ? 0 : 1);
	}
}

// Sequence 2 sets the 0x2000 bit, so its write lands in the secondary area at 0x98 + 0x0C rather
// than on the clock, and no second notification follows.
TEST(ScriptMachine, OnlyADirectAssignmentToTheClockNotifiesIt) {
	ClockCounter clock;
	const Common::Array<byte> script =
	    toArray(buildScript({{ref(0x0C), 1200, op(4), kEnd}, {(uint16)(ref(0x0C) | 0x2000), 1, op(4), kEnd}}));
	ScriptMachine vm(&clock);
	vm.setScript(&script);
	vm.resetState();
	vm.executeCurrentScriptSequence();
	EXPECT_EQ(clock.notified, 1);
	EXPECT_EQ(vm.word(Olm::kStateClockTicks), 1200u);
	vm.word(Olm::kStateSequenceId) = 2;
	vm.executeCurrentScriptSequence();
	EXPECT_EQ(clock.notified, 1);
	EXPECT_EQ(vm.stateDword(0x98 + 0x0C), 1u);
}

struct FaultCase {
	const char *name;
	std::vector<std::vector<uint16>> sequences;
	uint32 sequenceId;
	const char *warning; ///< null: the error flag alone
};

class ScriptFault : public ::testing::TestWithParam<FaultCase> {};

// Each fault must halt the machine. The named warning must appear, or no warning at all when none
// is given.
TEST_P(ScriptFault, StopsTheSequenceWithTheErrorFlag) {
	const FaultCase &c = GetParam();
	const Common::Array<byte> script = toArray(buildScript(c.sequences));
	ScriptMachine vm;
	vm.setScript(&script);
	vm.resetState();
	vm.word(Olm::kStateSequenceId) = c.sequenceId;
	TestSupport::WarningCapture warnings;
	vm.executeCurrentScriptSequence();
	EXPECT_TRUE(vm.halted());
	if (c.warning)
		EXPECT_TRUE(warnings.has(c.warning)) << warnings.all();
	else
		EXPECT_EQ(warnings.count(), 0u) << warnings.all();
}

std::vector<uint16> pushes(int n) {
	std::vector<uint16> words(n, 1);
	words.push_back(kEnd);
	return words;
}

// 0x8200 gives offset 0x200 × 2 = 0x400, and 0xA1FE gives 0x1FE × 2 + 0x98 = 0x494, both beyond
// the block. 257 pushes exceed the stack. The skip word 0x00F8 is -8, which jumps from the skip
// word at byte 8 back to byte 0, so the false condition repeats without end.
const FaultCase kFaults[] = {
	{"SequenceZero", {{kEnd}}, 0, "OlmEngine::executeCurrentScriptSequence(): Invalid sequence id 0"},
	{"SequencePastTheTable", {{kEnd}}, 4000, "OlmEngine::executeCurrentScriptSequence(): Invalid sequence id 4000"},
	{"UnknownOpcode", {{1, 2, op(14), kEnd}}, 1, "OlmEngine::executeScriptExpression(): Unknown script opcode 0x0e"},
	{"OffsetBeyondTheBlock", {{0x8200, 1, op(4), kEnd}}, 1, "OlmEngine::stateDword(): Invalid state offset 0x0400"},
	{"SecondaryOffsetBeyondTheBlock", {{0xA1FE, 1, op(4), kEnd}}, 1,
	 "OlmEngine::stateDword(): Invalid state offset 0x0494"},
	{"AssignToALiteral", {{5, 1, op(4), kEnd}}, 1, nullptr},
	{"StackUnderflow", {{op(12), kEnd}}, 1, nullptr},
	{"StackOverflow", {pushes(257)}, 1, nullptr},
	{"RunPastTheEnd", {{1, 2}}, 1, nullptr},
	{"SkipWordMissing", {{1, 1, op(2), kEnd}}, 1, nullptr},
	{"SkipsThatNeverEnd", {{1, 2, op(2), kEnd, 0x00F8}}, 1,
	 "OlmEngine::executeCurrentScriptSequence(): Sequence 1 does not end"},
};

INSTANTIATE_TEST_SUITE_P(Wendle, ScriptFault, ::testing::ValuesIn(kFaults), TestSupport::CaseName());

// The const accessor returns 0 for 0x3FE, whose dword would cross the end of the block, and for
// 0x400. It neither warns nor halts.
TEST(ScriptMachine, TheConstAccessorRefusesBadOffsetsSilently) {
	const ScriptMachine vm;
	TestSupport::WarningCapture warnings;
	EXPECT_EQ(vm.stateDword(0x3FE), 0u);
	EXPECT_EQ(vm.stateDword(0x400), 0u);
	EXPECT_TRUE(warnings.empty());
	EXPECT_FALSE(vm.halted());
}

} // namespace
