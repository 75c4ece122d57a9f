#ifndef TOVIK_CONSOLE_H
#define TOVIK_CONSOLE_H

#include "gui/debugger.h"

namespace Tovik {

class TovikEngine;

/** The debugger console: a test line, the speed factor, part jumps, objects and actions. */
class Console : public GUI::Debugger {
public:
	explicit Console(TovikEngine *engine);
	~Console() override;

	bool Cmd_test(int argc, const char **argv);
	bool Cmd_fastMode(int argc, const char **argv);
	bool Cmd_changePart(int argc, const char **argv);
	bool Cmd_addObjectToInventory(int argc, const char **argv);
	bool Cmd_executeAction(int argc, const char **argv);

private:
	TovikEngine *_engine;
};

/**
 * A console argument as a whole decimal number; false for empty text, text
 * that is not a number and values outside int.
 */
bool parseConsoleNumber(const char *text, int &value);

} // namespace Tovik

#endif
