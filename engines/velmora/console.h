#ifndef VELMORA_CONSOLE_H
#define VELMORA_CONSOLE_H

#include "common/types.h"
#include "gui/debugger.h"

namespace Velmora {

class VelmoraEngine;

/** The three part items of Frankenstein's revival. */
extern const uint8 kFrankensteinPartItems[3];
/** The five ceremony items, in the order "get frankie" gives them. */
extern const uint8 kCeremonyItems[5];

/**
 * The first game's debugger console: the host's commands plus "get" (give the
 * current player character items) and "solve" (solve the current room's
 * puzzle). Both change the engine's GameplayState while the game is paused;
 * the room sees the change when the console closes.
 */
class Console : public GUI::Debugger {
public:
	explicit Console(VelmoraEngine *engine);
	~Console() override;

	bool cmdGet(int argc, const char **argv);
	bool cmdSolve(int argc, const char **argv);

private:
	void giveFrankensteinItems(uint8 owner);
	void giveKarnakItems(uint8 owner);
	void giveAllItems(uint8 owner);
	void giveOneItem(uint8 owner, const char *text, const char *commandName);

	VelmoraEngine *_engine;
};

/**
 * Parses a console item number as a whole C integer (decimal, 0x hexadecimal
 * or leading-0 octal) into a 64-bit value. False when nothing was parsed,
 * characters are left over, the value is negative or it does not fit.
 */
bool parseConsoleItemNumber(const char *text, int64 &value);

} // namespace Velmora

#endif
