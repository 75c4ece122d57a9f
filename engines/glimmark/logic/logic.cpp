/*
 * ActionSequenceHandler keeps the chosen sequence number and warns on numbers out of range; run
 * reports no active sequence, and resetScore clears the results and reports completion.
 */
#include "logic/logic.h"

#include "common/textconsole.h"

#include "gamestate.h"

#include <cstring>

namespace Glimmark {

void ActionSequenceHandler::setup(uint16 seq) {
	if (seq >= kSequences) {
		warning("%s(): Action sequence %d does not exist", "setup", seq);
		_sequence = kNoSequence;
		return;
	}
	_sequence = seq;
}

int16 ActionSequenceHandler::run(bool, const InputState &) {
	return 0;
}

bool ActionSequenceHandler::resetScore() {
	memset(_result, 0, sizeof(_result));
	return false;
}

} // namespace Glimmark
