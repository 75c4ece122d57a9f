#include "logic/logic.h"

#include "common/events.h"
#include "common/textconsole.h"

#include "backend/system.h"
#include "gamestate.h"

namespace Glimmark {

CmdQueue::CmdQueue(GlimmarkEngine *engine) : _engine(engine), _buffer(kBufferSize, 0) {}

void CmdQueue::reset() {
	_buffer.assign(kBufferSize, 0);
	_writePos = 0;
	_pending = false;
}

void CmdQueue::writeUInt16(uint16 value) {
	// The queue grows rather than drop a word; a zero word always stays behind the last command.
	if (_writePos + 4 > _buffer.size())
		_buffer.resize(_buffer.size() * 2, 0);
	_buffer[_writePos++] = (byte)(value >> 8);
	_buffer[_writePos++] = (byte)value;
}

void CmdQueue::writeUInt32(uint32 value) {
	writeUInt16((uint16)(value >> 16));
	writeUInt16((uint16)value);
}

std::vector<uint16> CmdQueue::words() const {
	std::vector<uint16> result;
	for (uint32 i = 0; i < _writePos; i += 2)
		result.push_back((uint16)(_buffer[i] << 8 | _buffer[i + 1]));
	return result;
}

void CmdQueue::run(GameState &) {
	if (!_pending)
		return;
	warning("The glimmark command queue is not available in this build");
	reset();
}

void ScriptEngine::run(Script &) {
	warning("The glimmark script engine is not available in this build");
}

bool ScriptEngine::postProcess(Script &) {
	return false;
}

void ScriptEngine::saveState(Common::WriteStream &, const Script &, uint16) const {}

bool ScriptEngine::loadState(Common::SeekableReadStream &, Script &, uint16) {
	return true;
}

void UI::saveState(Common::WriteStream &, uint16) const {}

bool UI::loadState(Common::SeekableReadStream &, uint16) {
	return true;
}

void InputHandler::update(GameState &) {
	Common::Event event;
	while (g_system->getEventManager()->pollEvent(event)) {
	}
}

} // namespace Glimmark
