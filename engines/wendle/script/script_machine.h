#ifndef WENDLE_SCRIPT_SCRIPT_MACHINE_H
#define WENDLE_SCRIPT_SCRIPT_MACHINE_H

// The game's story script ("check.bin") and the state block it runs over.
//
// Format, all words 16-bit little-endian:
//  - a start table at the file's beginning: sequence n (n >= 1) starts at the
//    byte position held by the word at 2 * (n - 1);
//  - a sequence is a run of postfix expressions, each ended by 0x7FFF; a
//    condition expression is followed by a skip word;
//  - word classes by bits 15-14: 01 operator (opcode = low byte, 0x7FFF ends
//    the expression), 10 state reference (byte offset (w & 0x1FFE) * 2, plus
//    0x98 with bit 13), 00 and 11 literal;
//  - truth: 0xFFFF true, 0xC000 false; a result counts as false when its low
//    13 bits are clear;
//  - skip word: signed low byte plus 256 times the signed high byte, counted
//    from the skip word's own position.

#include "common/array.h"
#include "common/types.h"

namespace Olm {

/** Byte offsets of the state words the engine itself relies on. */
enum StateOffset : uint32 {
	kStateDispatcherCode = 0x00,
	kStatePendingMovie = 0x04,
	kStateRequiredDiscIndex = 0x08,
	kStateClockTicks = 0x0C,
	kStateBlackScreenMode = 0x14,
	kStateSceneChoiceSet = 0x1C,
	kStateSequenceId = 0x20,
	kStateSelectedValue = 0x24,
	kStateSceneChoiceTableValue = 0x28,
	kStatePendingStill = 0x30,
	kStateMovieHistory = 0x40,
	kStateMovieHistoryCount = 0x88,
	kStateSecondaryBank = 0x98,
	kStateNightFlag = 0x160
};

const uint kStateWordCount = 256;
const uint kStateBytes = kStateWordCount * 4;
const uint kMovieHistorySlots = 16;
const uint32 kScriptTrue = 0xFFFF;
const uint32 kScriptFalse = 0xC000;
const uint32 kScriptFault = 0xFFFFFFFF;
const uint32 kNewGameClockTicks = 1140;

/** What the interpreter tells the rest of the engine. */
class ScriptContext {
public:
	virtual ~ScriptContext() = default;
	/** The script assigned the game clock word directly. */
	virtual void notifyGameClockTicksChanged() = 0;
};

/** The state block, the evaluation stack, the error flag and the interpreter. */
class ScriptMachine {
public:
	explicit ScriptMachine(ScriptContext *context = nullptr) : _context(context) {}

	void setContext(ScriptContext *context) { _context = context; }

	/** The script bytes the sequences run from (the machine keeps a reference). */
	void setScript(const Common::Array<byte> *script) { _script = script; }

	/** Writable word at a byte offset; a bad offset warns, sets the error flag and yields word 0. */
	uint32 &stateDword(uint32 offset);
	/** Value at a byte offset; a bad offset yields 0 silently. */
	uint32 stateDword(uint32 offset) const;
	/** Word by index, for offsets the engine names (always valid). */
	uint32 &word(StateOffset offset) { return _state[offset / 4]; }
	uint32 word(StateOffset offset) const { return _state[offset / 4]; }

	uint32 *stateWords() { return _state; }
	const uint32 *stateWords() const { return _state; }

	/** New game: all words 0, the clock at 19:00, sequence 1, error flag cleared. */
	void resetState();
	/** Drops the stack and the error flag (after a load). */
	void resetWorkingState();

	bool halted() const { return _halted; }
	void setHalted(bool halted) { _halted = halted; }

	/** Runs the sequence that `sequenceId` names. */
	void executeCurrentScriptSequence();
	/**
	 * Evaluates the expression at `position` (advanced behind its end word);
	 * `conditionFlag` becomes 0 when a condition operator ran.
	 */
	uint32 executeScriptExpression(uint32 &position, int32 &conditionFlag);

	uint32 stackDepth() const { return _stackDepth; }

	/** The displacement a skip word stands for. */
	static int32 skipDisplacement(uint16 word);
	/** Whether a result counts as true. */
	static bool isTrue(uint32 value) { return (value & 0x1FFF) != 0; }
	/** The state byte offset a reference word addresses. */
	static uint32 referenceOffset(uint32 word);
	static bool isReference(uint32 value) { return (value & 0xC000) == 0x8000; }

private:
	bool readScriptWord(uint32 position, uint16 &out) const;
	bool push(uint32 value);
	bool pop(uint32 &out);
	uint32 dereference(uint32 value);
	void popScriptOperands(uint32 &left, uint32 &right);
	uint32 assign();

	ScriptContext *_context;
	const Common::Array<byte> *_script = nullptr;
	uint32 _state[kStateWordCount] = {};
	uint32 _scriptStack[256] = {};
	uint32 _stackDepth = 0;
	bool _halted = false;
};

} // namespace Olm

#endif
