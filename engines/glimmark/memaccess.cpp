/*
 * Maps the fixed console RAM addresses that the script reads and writes onto engine components.
 * Reads come from the action sequence's result bytes, the light-gun setting, save-slot use, game
 * progress and UI fields. Writes go to the action sequence's difficulty, a graphics variable,
 * progress, UI dialogue and input fields, and the sound volume. Any other address stops with an
 * error, and the game state must be set before an address that reaches it is used.
 */
#include "memaccess.h"

#include "common/textconsole.h"
#include "common/util.h"

#include "gamestate.h"
#include "glimmark.h"
#include "gfx/graphics.h"
#include "logic/logic.h"
#include "saveload.h"
#include "sound/sound.h"

namespace Glimmark {

namespace {

/** Console RAM words holding the action sequence's result, with the result byte each one shows. */
struct ResultWord {
	uint16 addr;
	uint8 index;
};

// Each address names a result byte, and the bytes are not in address order: 0x7908 shows byte 1
// and 0x7910 byte 0.
const ResultWord kResultWords[] = {{0x7908, 1}, {0x790A, 3}, {0x790C, 4}, {0x790E, 2},
                                   {0x7910, 0}, {0x7916, 5}, {0x7918, 6}};

} // namespace

MemAccessHandler::MemAccessHandler(GlimmarkEngine *engine, UI *ui, ActionSequenceHandler *actionSeq,
                                   SaveLoadManager *saveLoad)
	: _engine(engine), _ui(ui), _actionSeq(actionSeq), _saveLoad(saveLoad) {}

GameState &MemAccessHandler::state() const {
	assert(_state);
	return *_state;
}

uint16 MemAccessHandler::readWord(uint16 addr) const {
	for (const ResultWord &word : kResultWords) {
		if (word.addr == addr)
			return _actionSeq->_result[word.index];
	}
	switch (addr) {
	case 0x7972:
		return state().config.lightGunUsage ? 1 : 0;
	case 0x79E0:
	case 0x971A:
		return 0;
	case 0x79E2:
	case 0x79E4:
	case 0x79E6:
	case 0x79E8:
		// The slot words follow 0x79E0 two bytes apart, so 0x79E2 asks for slot 1 and 0x79E8 for
		// slot 4; 0x79E0 itself always reads 0.
		return _saveLoad->isSaveSlotUsed((int16)((addr - 0x79E0) / 2)) ? 1 : 0;
	case 0x79F0:
		return state().progress;
	case 0x96D6:
		return _ui->_flashlightPad;
	case 0x96DC:
		return _ui->_flashlightZone;
	default:
		error("%s(): Unhandled address 0x%04X", "readWord", addr);
	}
}

void MemAccessHandler::writeWord(uint16 addr, uint16 value) {
	switch (addr) {
	case 0x78E2:
		_actionSeq->setDifficulty(value);
		break;
	case 0x79EE:
		_engine->gfx()->setVar(12, (uint8)value);
		break;
	case 0x79F0:
		// Progress is stored as one byte, so only the low byte of the written word is kept.
		state().progress = (uint8)value;
		break;
	case 0x9718:
		// The input line holds at most 18 cells.
		_ui->_inputLineLength = MIN<uint16>(value, 18);
		break;
	case 0x971A:
		_ui->_selectMode = value;
		break;
	case 0x971C:
		_ui->_dialogY = (int16)value;
		break;
	case 0x971E:
		_ui->_textInputMode = value;
		break;
	case 0xFFFF:
		_engine->sound()->reduceVolume2(value != 0);
		break;
	default:
		error("%s(): Unhandled address 0x%04X", "writeWord", addr);
	}
}

void MemAccessHandler::saveTempState() {
	_saveLoad->saveTempState(state().script);
}

void MemAccessHandler::restoreTempState() {
	_saveLoad->restoreTempState(state().script);
}

} // namespace Glimmark
