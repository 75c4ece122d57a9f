/*
 * Registers five debugger commands that read or change the running engine through the TovikEngine
 * pointer given at construction. Each command checks its argument count, turns the argument into
 * an int with parseConsoleNumber and range-checks it before it touches the engine. Commands that
 * only report or set a value return true, so the console stays open. The part jump and the action
 * run return false, which closes the debugger so the game carries out the change.
 */
#include "console.h"

#include "tovik.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Tovik {

// strtol skips leading whitespace and stops at the first non-digit, so checking *end rejects
// trailing text: "12" gives 12, while "12x" fails. errno is reset first because only ERANGE
// separates an overflow from a real LONG_MAX result, and the int bounds reject values that fit a
// wider long but not an int.
bool parseConsoleNumber(const char *text, int &value) {
	if (!text || !*text)
		return false;
	char *end = nullptr;
	errno = 0;
	const long v = strtol(text, &end, 10);
	if (*end || errno == ERANGE || v < INT_MIN || v > INT_MAX)
		return false;
	value = (int)v;
	return true;
}

Console::Console(TovikEngine *engine) : _engine(engine) {
	registerCmd("test", this, &Console::Cmd_test);
	registerCmd("fast_mode", this, &Console::Cmd_fastMode);
	registerCmd("room", this, &Console::Cmd_changePart);
	registerCmd("give", this, &Console::Cmd_addObjectToInventory);
	registerCmd("action", this, &Console::Cmd_executeAction);
}

Console::~Console() {}

bool Console::Cmd_test(int, const char **) {
	debugPrintf("Test\n");
	return true;
}

bool Console::Cmd_fastMode(int argc, const char **argv) {
	if (argc != 2) {
		debugPrintf("Usage: %s <factor>\n", argv[0]);
		debugPrintf("  1 = original speed (%d ms per tick), higher is faster; Ctrl+F toggles 1/%d\n", kFrameMillis, 4);
		debugPrintf("  Current factor: %d\n", _engine->_speedFactor);
		return true;
	}
	int factor = 0;
	if (!parseConsoleNumber(argv[1], factor) || factor < 1 || factor > kMaxSpeedFactor) {
		debugPrintf("Invalid factor '%s' (valid range 1-%d)\n", argv[1], kMaxSpeedFactor);
		return true;
	}
	_engine->_speedFactor = factor;
	// The tick length is kFrameMillis divided by the factor: factor 4 gives 27 / 4 = 6 ms.
	debugPrintf("Speed factor %d (%d ms per tick)\n", factor, kFrameMillis / factor);
	return true;
}

bool Console::Cmd_changePart(int argc, const char **argv) {
	if (argc != 2) {
		debugPrintf("Usage: %s <state code>\n", argv[0]);
		return true;
	}
	int code = 0;
	if (!parseConsoleNumber(argv[1], code) || code < 1 || code > 999) {
		debugPrintf("Invalid state code '%s'\n", argv[1]);
		return true;
	}
	_engine->debugChangePart(code);
	debugPrintf("Changing to part state %d\n", code);
	return false;
}

bool Console::Cmd_addObjectToInventory(int argc, const char **argv) {
	if (argc != 2) {
		debugPrintf("Usage: %s <object ID>\n", argv[0]);
		return true;
	}
	int object = 0;
	if (parseConsoleNumber(argv[1], object) && _engine->debugAddObjectToInventory(object))
		debugPrintf("Added object %d to the inventory\n", object);
	else
		debugPrintf("Cannot add object %d (valid IDs are 1-36, and it must not already be held)\n", object);
	return true;
}

bool Console::Cmd_executeAction(int argc, const char **argv) {
	if (argc != 2) {
		debugPrintf("Usage: %s <action code>\n", argv[0]);
		return true;
	}
	int action = 0;
	if (!parseConsoleNumber(argv[1], action) || action < 0 || action > 199) {
		debugPrintf("Invalid action code '%s' (valid range 0-199)\n", argv[1]);
		return true;
	}
	// Codes 0-100 look up handler slot 0 and codes 101-199 look up slot 1. If that slot is empty,
	// nothing is executed.
	if (!_engine->_executeActionHandler[action > 100 ? 1 : 0]) {
		debugPrintf("No handler for action %d here\n", action);
		return true;
	}
	_engine->executeAction(action);
	debugPrintf("Executed action %d\n", action);
	return false;
}

} // namespace Tovik
