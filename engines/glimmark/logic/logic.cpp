#include "logic/logic.h"

#include "common/textconsole.h"

#include "gamestate.h"

#include <cstring>

namespace Glimmark {

int16 ActionSequenceHandler::run(bool, const InputState &) {
	return 0;
}

bool ActionSequenceHandler::resetScore() {
	memset(_result, 0, sizeof(_result));
	return false;
}

} // namespace Glimmark
