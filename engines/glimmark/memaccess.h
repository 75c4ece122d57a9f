#ifndef GLIMMARK_MEMACCESS_H
#define GLIMMARK_MEMACCESS_H

#include "common/types.h"

namespace Glimmark {

class ActionSequenceHandler;
class GlimmarkEngine;
class SaveLoadManager;
class UI;
struct GameState;

/**
 * Answers the script's reads and writes of the console RAM words that the
 * engine keeps in its own components.
 */
class MemAccessHandler {
public:
	MemAccessHandler(GlimmarkEngine *engine, UI *ui, ActionSequenceHandler *actionSeq, SaveLoadManager *saveLoad);

	void setGameState(GameState *state) { _state = state; }
	uint16 readWord(uint16 addr) const;
	void writeWord(uint16 addr, uint16 value);

	void saveTempState();
	void restoreTempState();

private:
	GameState &state() const;

	GlimmarkEngine *_engine;
	UI *_ui;
	ActionSequenceHandler *_actionSeq;
	SaveLoadManager *_saveLoad;
	GameState *_state = nullptr;
};

} // namespace Glimmark

#endif
