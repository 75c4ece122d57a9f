#ifndef TESTS_TOVIK_COLLEGE_FIXTURES_H
#define TESTS_TOVIK_COLLEGE_FIXTURES_H

// The synthetic story game with the rooms of the town and the college
// (Tobias's room to the staircase hall), and what their tests share.

#include "story_fixtures.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace TovikFixtures {

/** storyGame() plus every resource the town and college rooms read. */
TableFileBuilder collegeGame(int edition = 0);

/** Object states (state, value) and carried objects set before a step. */
std::function<void(Tovik::TovikEngine &)> seedStates(std::vector<std::pair<int, int>> values,
                                                     std::vector<int> objects = {});

/** Checks after a step: object states, carried and missing objects, the part code (-1: any). */
std::function<void(Tovik::TovikEngine &)> expectStates(std::vector<std::pair<int, int>> expected,
                                                       std::vector<int> carried = {}, std::vector<int> gone = {},
                                                       int code = -1);

/** An event source made of a function, registered for its lifetime. */
struct Hook : Common::EventSource {
	std::function<bool(Common::Event &)> onPoll;
	explicit Hook(std::function<bool(Common::Event &)> f);
	~Hook() override;
	bool pollEvent(Common::Event &event) override { return onPoll(event); }
};

/** Picks the first question whenever conversation `id` offers its menu, counting the menus in `menus`. */
std::function<bool(Common::Event &)> answerMenus(Tovik::TovikEngine &e, int id, int &menus);

/** A step that ends the game once the part code is in [first, last]. */
StoryStep quitAt(int first, int last);

class TovikCollege : public EngineFixture {
protected:
	Tovik::TovikEngine &startCollege(int edition = 0, uint32 flags = Tovik::kGameFlagSpeech);
	/** partMain() from `code` with the player's steps; every step must be taken, then the game ends. */
	void play(Tovik::TovikEngine &e, int code, std::vector<StoryStep> steps, int frameLimit = 100000);
};

} // namespace TovikFixtures

#endif
