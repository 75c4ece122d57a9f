#ifndef WENDLE_CONSOLE_H
#define WENDLE_CONSOLE_H

#include "gui/debugger.h"

namespace Olm {

class OlmEngine;

/** The console: the game clock, the day, state words, choices and sequence jumps. */
class Debugger : public GUI::Debugger {
public:
	explicit Debugger(OlmEngine *vm);

	/** Reads "0x..." as hexadecimal, anything else as decimal; the whole text must be a number. */
	static bool parseNumber(const char *text, uint32 &value);
	/** The state byte offset of secondary word `index`; false when it lies beyond 32 bits. */
	static bool secondaryWordOffset(uint32 index, uint32 &offset);

private:
	bool cmdTime(int argc, const char **argv);
	bool cmdAddTime(int argc, const char **argv);
	bool cmdSeq(int argc, const char **argv);
	bool cmdState(int argc, const char **argv);
	bool cmdFlag(int argc, const char **argv);
	bool cmdChoice(int argc, const char **argv);
	bool cmdGameOver(int argc, const char **argv);
	bool cmdClockChip(int argc, const char **argv);
	bool cmdNight(int argc, const char **argv);

	void printClock();
	void redrawClock();

	OlmEngine *_vm;
};

} // namespace Olm

#endif
