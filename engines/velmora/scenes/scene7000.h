#ifndef VELMORA_SCENES_SCENE7000_H
#define VELMORA_SCENES_SCENE7000_H

namespace Velmora {

class VelmoraEngine;

/**
 * The chapter-7 bootstrap: hands the game to the second player character.
 * Nothing is shown; it writes Raz's starting state into the gameplay state,
 * loads Raz's inventory action tables and starts the chapter's music, then
 * sends the flow to room 7010.
 */
class Scene7000 {
public:
	explicit Scene7000(VelmoraEngine *engine) : _engine(engine) {}

	/** False when the inventory action tables cannot be loaded. */
	bool play();

private:
	VelmoraEngine *_engine;
};

} // namespace Velmora

#endif
