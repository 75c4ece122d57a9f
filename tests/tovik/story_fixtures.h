#ifndef TESTS_TOVIK_STORY_FIXTURES_H
#define TESTS_TOVIK_STORY_FIXTURES_H

// A synthetic game holding every resource the story parts load, and a
// player that acts in the rooms: whenever the hero stands idle in a room's
// loop it performs the next step of a script, as the player's click would.

#include "common/events.h"

#include "tovik_fixtures.h"

#include <functional>
#include <string>
#include <vector>

namespace TovikFixtures {

/** The standard game plus every room, picture, bank and table the story parts read. */
TableFileBuilder storyGame(int edition = 0);

/** The intro, the logo, the Margaret scenes, the later rooms and the maze, added to `game`. */
void addLaterParts(TableFileBuilder &game, int edition);

/** Boris's room, the fireflies, the map, the lighthouse, the closing scenes and the credits, added to `game`. */
void addEndParts(TableFileBuilder &game, int edition);

/** The resources of the Philip scene of part 75 in place of the standard room's. */
void usePhilipScene(TableFileBuilder &game);

/** A conversation whose first question is offered and ends it, with replies "Reply k" at `replyBase`. */
Bytes conversation(int replyBase, int replies);

/** A run-length frame of one row: `count` pixels of `color` at (x, y). */
Bytes rowFrame(int x, int y, int count, uint8 color);
/** An empty run-length frame: no rows. */
extern const Bytes kEmptyFrame;
/** `data` written into `bank` at `at`, growing it. */
void put(Bytes &bank, int at, const Bytes &data);
/** A text block of a string resource: the lines as a room text's second block. */
Bytes textBlock(const std::vector<std::string> &lines);
/** A frame table of `count` words at `at`, every entry `value`. */
void table(Bytes &bank, int at, int count, int value);

/** An event source that asks to quit on every poll. */
struct QuitAtOnce : Common::EventSource {
	bool pollEvent(Common::Event &event) override {
		event = Common::Event(Common::EVENT_QUIT);
		return true;
	}
};

/** One step of a walkthrough: in a part code range, an action code, then checks. */
struct StoryStep {
	int firstCode, lastCode;
	int action;
	std::function<void(Tovik::TovikEngine &)> before;
	std::function<void(Tovik::TovikEngine &)> after;
	std::string label;
	/** Clicks the player makes while the action shows the pointer (choice menus, the puzzle). */
	std::vector<std::pair<int, int>> clicks = {};
	/** When given, the step also waits until this holds (a scene in the room is over). */
	std::function<bool(const Tovik::TovikEngine &)> ready = nullptr;
};

/**
 * Plays the steps from inside the engine's frame waits. After the last step
 * it does nothing more; a safety limit of frames ends the run with a quit.
 */
class StoryPlayer : public Common::EventSource {
public:
	StoryPlayer(Tovik::TovikEngine &engine, std::vector<StoryStep> steps, int frameLimit = 200000);
	bool pollEvent(Common::Event &event) override;

	size_t stepsDone() const { return _next; }
	bool hitLimit() const { return _hitLimit; }
	/** The step that is waited for, for failure messages. */
	std::string waitingFor() const;

private:
	bool idleInRoom() const;

	Tovik::TovikEngine &_engine;
	std::vector<StoryStep> _steps;
	size_t _next = 0;
	int _frames = 0;
	int _frameLimit;
	bool _busy = false;
	bool _hitLimit = false;
	size_t _click = 0;
	/** A step changed the part code: the next one waits for the part that takes it over. */
	bool _awaitNewRoom = false;
	Tovik::TovikEngine::ActionHandler _lastHandler = nullptr;
	int _clickDelay = 0;
};

} // namespace TovikFixtures

#endif
