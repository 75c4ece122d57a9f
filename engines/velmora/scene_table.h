#ifndef VELMORA_SCENE_TABLE_H
#define VELMORA_SCENE_TABLE_H

#include "common/types.h"

namespace Velmora {

class VelmoraEngine;

/** Plays one scene to its end; false when the scene failed. */
typedef bool (*GameplaySceneRunner)(VelmoraEngine *engine);

/**
 * One scene of the main flow: the states it owns (its number and, for a
 * room, up to nine entry states after it), the state a debug boot into it
 * starts in, and the runner that builds it on the stack and plays it.
 */
struct GameplaySceneRow {
	uint16 firstState;
	uint16 lastState;
	uint16 bootState;
	GameplaySceneRunner runner;
};

static const uint kGameplaySceneCount = 93;
/** The main-flow state of the travel screen; no row holds it. */
static const uint16 kTravelScreenState = 0xFFFF;

/** In ascending state order, no two rows overlapping. */
extern const GameplaySceneRow kGameplaySceneTable[kGameplaySceneCount];

/** Results of runGameplayScene(). */
enum GameplaySceneResult {
	kSceneNotInTable = 0, ///< no row holds the state; nothing played
	kScenePlayed = 1,
	kSceneFailed = 2
};

/** The first row holding `state`, or null. */
const GameplaySceneRow *findGameplaySceneRow(uint16 state);
/** A state of the table, or the travel screen. */
bool isImplementedGameplayState(int state);
/** Whether both states are held by the same row (false when either has none). */
bool isGameplayStateInScene(uint16 a, uint16 b);
/** The scene number (first state) of the row holding `state`, or -1. */
int gameplaySceneNumberForState(uint16 state);
/** The boot state of the row starting at `bootParam`, else `bootParam` itself. */
int gameplayStateForBootParam(int bootParam);
/** Plays the scene holding `state`. The scene writes the next state itself. */
GameplaySceneResult runGameplayScene(VelmoraEngine *engine, uint16 state);

/** Builds a scene on the stack, plays it and destroys it. */
template<class Scene>
bool playScene(VelmoraEngine *engine) {
	Scene scene(engine);
	return scene.play();
}

} // namespace Velmora

#endif
