/*
 * Debug console commands that read and overwrite the engine's game state: the clock, raw state
 * words, secondary words, the selected choice value, the disc index and the night flag, plus jumps
 * to a sequence or a game-over screen. Every numeric argument goes through parseNumber, so a
 * malformed or out-of-range value prints a message and leaves the state untouched. Commands that
 * change the clock or the disc index call redrawClock so the visible clock follows the new state.
 * seq and gameover return false, which closes the console so the engine can run what they started;
 * the others return true and keep it open.
 */
#include "console.h"

#include "common/textconsole.h"

#include "olm.h"

#include <cstdlib>

namespace Olm {

Debugger::Debugger(OlmEngine *vm) : _vm(vm) {
	registerCmd("time", this, &Debugger::cmdTime);
	registerCmd("add_time", this, &Debugger::cmdAddTime);
	registerCmd("seq", this, &Debugger::cmdSeq);
	registerCmd("state", this, &Debugger::cmdState);
	registerCmd("flag", this, &Debugger::cmdFlag);
	registerCmd("choice", this, &Debugger::cmdChoice);
	registerCmd("gameover", this, &Debugger::cmdGameOver);
	registerCmd("clock_chip", this, &Debugger::cmdClockChip);
	registerCmd("night", this, &Debugger::cmdNight);
}

// Null and empty text are refused. A "0x" prefix switches to base 16 only when something follows
// it, so "0x" alone is read in base 10 and fails on the 'x'. Signs and a leading space are refused
// because strtoull would accept them and turn "-1" into 0xFFFFFFFF. The whole text must be
// consumed: "0x1F" gives 31, "12a" fails at 'a', and "4294967296" fails the 32-bit bound. Values
// too large for unsigned long long saturate to its maximum, so the same bound refuses them.
bool Debugger::parseNumber(const char *text, uint32 &value) {
	if (!text || !*text)
		return false;
	int base = 10;
	if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && text[2]) {
		base = 16;
		text += 2;
	}
	if (*text == '-' || *text == '+' || *text == ' ')
		return false;
	char *end = nullptr;
	const unsigned long long parsed = strtoull(text, &end, base);
	if (!end || *end || parsed > 0xFFFFFFFFull)
		return false;
	value = (uint32)parsed;
	return true;
}

// Secondary word n lies 38 words into the state block at four bytes each. For example, index 0
// gives offset 152 (0x98) and index 2 gives 160. The sum is formed in 64 bits, so index 1073741786
// and above report failure instead of wrapping.
bool Debugger::secondaryWordOffset(uint32 index, uint32 &offset) {
	const uint64 wide = ((uint64)index + 38) * 4;
	if (wide > 0xFFFFFFFFull)
		return false;
	offset = (uint32)wide;
	return true;
}

// The day is 10 plus the disc index capped at 4, so it runs from 11/10 to 11/14. The time of day
// is the tick count modulo 1440, read as minutes. Example: ticks 1500 with index 2 gives day 12
// and 60 minutes, printed as "11/12 01:00, ticks=1500 / 0x05dc".
void Debugger::printClock() {
	const uint32 clock = _vm->state(kStateClockTicks);
	const uint32 day = 10 + MIN<uint32>(_vm->state(kStateRequiredDiscIndex), 4);
	const uint32 minutes = clock % 1440;
	debugPrintf("Current: 11/%02u %02u:%02u, ticks=%u / 0x%04x\n", day, minutes / 60, minutes % 60, clock, clock);
}

// Only the main scene, the map and their two replay modes repaint the clock and chip indicator. In
// any other mode the state change is made without a redraw.
void Debugger::redrawClock() {
	const int32 mode = _vm->_screenMode;
	if (mode == kScreenMainScene || mode == kScreenMap || mode == kScreenSceneReplay || mode == kScreenMapReplay)
		_vm->drawClockAndChipIndicator(true);
}

// With no argument the command only prints. A new tick count replaces the stored one, and the
// engine is notified before the redraw and print.
bool Debugger::cmdTime(int argc, const char **argv) {
	if (argc > 2) {
		debugPrintf("Format: time [ticks]\n");
		return true;
	}
	if (argc == 2) {
		uint32 ticks;
		if (!parseNumber(argv[1], ticks)) {
			debugPrintf("Invalid tick value: %s\n", argv[1]);
			return true;
		}
		_vm->state(kStateClockTicks) = ticks;
		_vm->notifyGameClockTicksChanged();
		redrawClock();
	}
	printClock();
	return true;
}

bool Debugger::cmdAddTime(int argc, const char **argv) {
	if (argc != 2) {
		debugPrintf("Format: add_time <minutes>\n");
		return true;
	}
	uint32 minutes;
	if (!parseNumber(argv[1], minutes)) {
		debugPrintf("Invalid minute value: %s\n", argv[1]);
		return true;
	}
	// The value is added as raw ticks, which printClock reads as minutes. The uint32 sum wraps
	// modulo 2^32.
	_vm->state(kStateClockTicks) += minutes;
	_vm->notifyGameClockTicksChanged();
	redrawClock();
	printClock();
	return true;
}

bool Debugger::cmdSeq(int argc, const char **argv) {
	if (argc != 2) {
		debugPrintf("Format: seq <sequence-id>\n");
		return true;
	}
	uint32 id;
	if (!parseNumber(argv[1], id)) {
		debugPrintf("Invalid sequence id: %s\n", argv[1]);
		return true;
	}
	_vm->jumpToCheatSequence(id);
	// False closes the console so the jump can play out. The id is passed on without any range
	// check here.
	return false;
}

// Reads, or with a value writes, the 32-bit word at a raw byte offset. Only stateDword interprets
// the offset; this command applies no bound of its own.
bool Debugger::cmdState(int argc, const char **argv) {
	if (argc < 2 || argc > 3) {
		debugPrintf("Format: state <byte-offset> [value]\n");
		return true;
	}
	uint32 offset, value = 0;
	if (!parseNumber(argv[1], offset)) {
		debugPrintf("Invalid state offset: %s\n", argv[1]);
		return true;
	}
	if (argc == 3 && !parseNumber(argv[2], value)) {
		debugPrintf("Invalid value: %s\n", argv[2]);
		return true;
	}
	// The reference is taken once, so the word that is written is also the one printed.
	uint32 &word = _vm->stateDword(offset);
	if (argc == 3)
		word = value;
	debugPrintf("state[0x%04x] = %u / 0x%08x\n", offset, word, word);
	return true;
}

bool Debugger::cmdFlag(int argc, const char **argv) {
	if (argc < 2 || argc > 3) {
		debugPrintf("Format: flag <secondary-word-index> [value]\n");
		return true;
	}
	uint32 index, value = 0;
	if (!parseNumber(argv[1], index)) {
		debugPrintf("Invalid flag index: %s\n", argv[1]);
		return true;
	}
	if (argc == 3 && !parseNumber(argv[2], value)) {
		debugPrintf("Invalid value: %s\n", argv[2]);
		return true;
	}
	uint32 offset;
	// An index so large that its offset passes 32 bits is no word at all: the
	// accessor refuses it rather than a wrapped offset landing on a real one.
	if (!secondaryWordOffset(index, offset))
		offset = 0xFFFFFFFF;
	uint32 &word = _vm->stateDword(offset);
	if (argc == 3)
		word = value;
	debugPrintf("secondary[%u] state[0x%04x] = %u / 0x%08x\n", index, offset, word, word);
	return true;
}

// This command shares kStateSelectedValue with cmdGameOver, which stores its screen index there.
bool Debugger::cmdChoice(int argc, const char **argv) {
	if (argc > 2) {
		debugPrintf("Format: choice [value]\n");
		return true;
	}
	if (argc == 2) {
		uint32 value;
		if (!parseNumber(argv[1], value)) {
			debugPrintf("Invalid choice value: %s\n", argv[1]);
			return true;
		}
		_vm->state(kStateSelectedValue) = value;
	}
	const uint32 value = _vm->state(kStateSelectedValue);
	debugPrintf("selectedSceneChoiceValue = %u / 0x%02x\n", value, value);
	return true;
}

bool Debugger::cmdGameOver(int argc, const char **argv) {
	if (argc != 2) {
		debugPrintf("Format: gameover <1..9>\n");
		return true;
	}
	uint32 index;
	if (!parseNumber(argv[1], index) || index < 1 || index > 9) {
		debugPrintf("Invalid game-over message index: %s\n", argv[1]);
		return true;
	}
	// The index goes into the selected-value slot before dispatchGameOverScreen is called, and no
	// argument is passed to that call.
	_vm->state(kStateSelectedValue) = index;
	if (!_vm->dispatchGameOverScreen())
		debugPrintf("Could not display game-over screen %u\n", index);
	// The command returns false and closes the console even when the screen could not be shown.
	return false;
}

bool Debugger::cmdClockChip(int argc, const char **argv) {
	if (argc > 2) {
		debugPrintf("Format: clock_chip [0..4]\n");
		return true;
	}
	if (argc == 2) {
		uint32 index;
		// The 0 to 4 range matches the cap in printClock, so each accepted value gives a distinct
		// day from 11/10 to 11/14.
		if (!parseNumber(argv[1], index) || index > 4) {
			debugPrintf("Invalid clock/chip index: %s\n", argv[1]);
			return true;
		}
		_vm->state(kStateRequiredDiscIndex) = index;
		redrawClock();
	}
	debugPrintf("clock/chip state index = %u (state[0x%04x])\n", _vm->state(kStateRequiredDiscIndex),
	            (uint32)kStateRequiredDiscIndex);
	return true;
}

bool Debugger::cmdNight(int argc, const char **argv) {
	if (argc > 2) {
		debugPrintf("Format: night [0|1]\n");
		return true;
	}
	if (argc == 2) {
		uint32 value;
		if (!parseNumber(argv[1], value)) {
			debugPrintf("Invalid night flag: %s\n", argv[1]);
			return true;
		}
		// Any nonzero input is stored as 1, so through this command the flag only ever holds 0 or
		// 1.
		_vm->state(kStateNightFlag) = value != 0 ? 1 : 0;
	}
	debugPrintf("mainSceneNightFlag = %u\n", _vm->state(kStateNightFlag));
	return true;
}

} // namespace Olm
