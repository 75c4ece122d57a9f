#ifndef TESTS_BRIMLOCK_WORLD_FIXTURE_H
#define TESTS_BRIMLOCK_WORLD_FIXTURE_H

// A scene built by its own script: two squares of walkable triangles, a main
// actor with standing and walking frame lists, a zone with an action, and the
// game frames run headless on the virtual clock.

#include "menu_fixture.h"
#include "script_assembler.h"

#include "scene/path_system.h"

namespace BrimlockTest {

/** Walking steps of 4 pixels in the eight directions, up first, clockwise. */
inline const int kWalkStep[8][2] = {{0, -4}, {4, -4}, {4, 0}, {4, 4}, {0, 4}, {-4, 4}, {-4, 0}, {-4, -4}};

/**
 * An actor animation: element 0 a 4 x 8 cel standing on its point; frame
 * lists 0-7 stand (one frame), 8-15 walk (two frames stepping 4 pixels).
 */
inline Bytes buildActorAnimation(uint16_t ticks = 1) {
	std::vector<std::vector<FrameSpec>> lists;
	for (int d = 0; d < 8; d++)
		lists.push_back({{0, ticks, 0, 0}});
	for (int d = 0; d < 8; d++) {
		const int16_t dx = (int16_t)kWalkStep[d][0], dy = (int16_t)kWalkStep[d][1];
		lists.push_back({{0, ticks, dx, dy}, {0, ticks, dx, dy}});
	}
	return buildAnimation({{0, {{1, 0, {{0, 0}}}}}}, {{4, 8, encodeCel(4, 8, Bytes(32, 9))}}, lists);
}

/** The scene script's lines that build the two squares 0 (0,100) .. 5 (200,200), polygons 0-3. */
inline Code buildTwoSquaresCode() {
	Code code;
	const int nodes[6][2] = {{0, 100}, {100, 100}, {200, 100}, {0, 200}, {100, 200}, {200, 200}};
	for (int i = 0; i < 6; i++)
		code.w({0x2F, i, nodes[i][0], nodes[i][1], 100});
	const int sides[9][2] = {{0, 1}, {1, 4}, {4, 0}, {4, 3}, {3, 0}, {1, 2}, {2, 5}, {5, 1}, {5, 4}};
	for (int i = 0; i < 9; i++)
		code.w({0x30, i, sides[i][0], sides[i][1], 1});
	const int triangles[4][3] = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}};
	for (int i = 0; i < 4; i++)
		code.w({0x31, i, triangles[i][0], triangles[i][1], triangles[i][2], 1});
	return code;
}

class WorldFixture : public MenuFixture {
protected:
	/**
	 * Module 2, scene 39: the main actor stands on node 3 (0, 200); zone 0 covers
	 * (150, 110)-(190, 150) with a move action that walks to node 2 and runs script 1.
	 * The module program is `moduleProgram`.
	 */
	void enterScene(const Code &extraInit = Code(), const std::vector<Code> &moduleProgram = {Op::stopSelf(0)}) {
		using namespace Op;
		engine->setupAudio();
		loader->add("SACTOR", 0, 4, buildActorAnimation());
		loader->add("SM02", 0, 0, buildScriptProgram(moduleProgram));
		loader->add("SM02", 1, 10, buildScriptProgram({stopSelf(0)}));
		Code init = buildTwoSquaresCode();
		init.w({0x37}).str("actor").add(k(0)).add(k(4)).add(k(3));
		init.add(unary(0x38, k(0)));
		init.w({0x59}).add(k(150)).add(k(110)).add(k(190)).add(k(150));
		init.w({0x3A}).add(k(0)).add(k(2)).add(k(2)).add(k(1));
		init.add(extraInit);
		init.add(stopSelf(0));
		const Code action = Code().add(setGlobal(7, k(1))).add(stopSelf(1));
		loader->add("SM02", 41, 10, buildScriptProgram({init, action}));
		engine->_nextModule = 2;
		engine->_nextScene = 39;
		engine->checkForSceneChange();
		engine->gotoScene(2, 39);
		engine->checkForSceneChange();
		engine->_gameStarted = true;
		engine->_menuActive = false;
	}

	/** Game frames of one tick each, the pointer at (x, y) with `buttons` on the first. */
	void gameFrames(int count, int16 x = 300, int16 y = 300, int buttons = 0) {
		for (int i = 0; i < count; i++) {
			engine->setInput(0, i == 0 ? buttons : 0, x, y);
			system->delayMillis(10);
			engine->runGameFrame();
		}
	}

	const Brimlock::Actor &mainActor() const { return engine->_actors[engine->_mainActorIndex]; }
	const Brimlock::ActorSprite &mainSprite() const { return engine->_actorSprites[engine->_mainActorIndex]; }
};

} // namespace BrimlockTest

#endif
