#include "logic/logic.h"

#include "common/textconsole.h"

#include "gamestate.h"

#include <cstring>

namespace Glimmark {

bool UI::displayDialog(uint16, uint16, uint16) {
	return true;
}

void UI::setScriptText(const byte *data, uint32 size, uint32 textOffset) {
	_scriptData = data;
	_scriptSize = size;
	_scriptTextResource = textOffset;
}

int16 ActionSequenceHandler::run(bool, const InputState &) {
	return 0;
}

bool ActionSequenceHandler::resetScore() {
	memset(_result, 0, sizeof(_result));
	return false;
}

void UI::saveState(Common::WriteStream &, uint16) const {}

bool UI::loadState(Common::SeekableReadStream &, uint16) {
	return true;
}

} // namespace Glimmark
