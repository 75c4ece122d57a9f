#ifndef VELMORA_DASHWICK_CONSOLE_H
#define VELMORA_DASHWICK_CONSOLE_H

#include "common/types.h"
#include "gui/debugger.h"

namespace Velmora {

class DashwickEngine;

/** The second game's debugger console: "get" hands out items, "unlock" opens every chapter. */
class DashwickConsole : public GUI::Debugger {
public:
	explicit DashwickConsole(DashwickEngine *engine);

	bool cmdGet(int argc, const char **argv);
	bool cmdUnlockChapters(int argc, const char **argv);

private:
	void printUsage(const char *name);

	DashwickEngine *_engine;
};

/** An item number with automatic base (0x.., 0..., decimal), parsed wide; false when anything is left over. */
bool parseDashwickItemNumber(const char *text, int64 &value);

} // namespace Velmora

#endif
