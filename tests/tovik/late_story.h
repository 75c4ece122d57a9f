#ifndef TESTS_TOVIK_LATE_STORY_H
#define TESTS_TOVIK_LATE_STORY_H

// What the walkthroughs of the later parts share: event hooks, the player's
// events and the fixture that plays a part code with a script of steps.

#include "backend/system.h"
#include "common/events.h"

#include "story_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace TovikFixtures {

using Tovik::DialogueText;
using Tovik::TovikEngine;

/** Calls a function on every poll of the event queue; it may hand out one event. */
struct PollHook : Common::EventSource {
	std::function<bool(Common::Event &)> onPoll;
	explicit PollHook(std::function<bool(Common::Event &)> f) : onPoll(std::move(f)) {}
	bool pollEvent(Common::Event &event) override { return onPoll(event); }
};

/** Keeps an event source registered for its lifetime. */
struct Hooked {
	Common::EventSource &source;
	explicit Hooked(Common::EventSource &s) : source(s) { g_system->getEventManager()->registerSource(&s, false); }
	~Hooked() { g_system->getEventManager()->unregisterSource(&source); }
};

inline Common::Event customAction(int action) {
	Common::Event event(Common::EVENT_CUSTOM_ENGINE_ACTION_START);
	event.customType = (Common::CustomEventType)action;
	return event;
}

inline Common::Event click(int x, int y, bool right = false) {
	Common::Event event(right ? Common::EVENT_RBUTTONDOWN : Common::EVENT_LBUTTONDOWN);
	event.mouse = Common::Point(x, y);
	return event;
}

constexpr int kEscape = 1, kConfirm = 2, kOptions = 3;

class LateStory : public EngineFixture {
protected:
	TovikEngine &startStory(int edition = 0, uint32 flags = Tovik::kGameFlagSpeech) {
		writeGame(storyGame(edition), 120);
		TovikEngine &e = makeEngine(edition, flags);
		e.startUp();
		return e;
	}
	/**
	 * partMain() from `code` with the player's steps; the game ends with a
	 * quit once the room of the last step has been left for one of `endCodes`.
	 * Returns the part codes seen, in order.
	 */
	std::vector<int> play(TovikEngine &e, int code, std::vector<StoryStep> steps, std::pair<int, int> endCodes = {-1, -1},
	                      bool keepState = false) {
		StoryPlayer player(e, steps, 400000);
		std::vector<int> trail;
		TovikEngine::ActionHandler lastRoom = nullptr;
		PollHook watch([&](Common::Event &event) {
			if (trail.empty() || trail.back() != e._currentPart)
				trail.push_back(e._currentPart);
			if (player.stepsDone() == steps.size() && e._executeActionHandler[1])
				lastRoom = lastRoom ? lastRoom : e._executeActionHandler[1];
			const bool left = player.stepsDone() == steps.size() && e._executeActionHandler[1] != lastRoom;
			if (e._currentPart >= endCodes.first && e._currentPart <= endCodes.second && left &&
			    !e._quitRequested) {
				event = Common::Event(Common::EVENT_QUIT);
				return true;
			}
			return false;
		});
		Hooked a(player), b(watch);
		e._loadPending = keepState;
		e._quitRequested = false;
		e._input = Tovik::InputState{};
		e._currentPart = (int16)code;
		e.partMain();
		EXPECT_FALSE(player.hitLimit()) << "waiting for " << player.waitingFor();
		EXPECT_EQ(player.stepsDone(), steps.size()) << "waiting for " << player.waitingFor();
		return trail;
	}
	static bool carries(const TovikEngine &e, int object) { return e._inventoryInfo.bytes[35 + object] != 0; }
};

inline std::function<void(TovikEngine &)> quit() {
	return [](TovikEngine &e) { e._currentPart = 255; };
}

inline std::function<void(TovikEngine &)> seed(std::vector<std::pair<int, int>> values, std::vector<int> objects = {}) {
	return [=](TovikEngine &e) {
		for (const auto &v : values)
			e.objectState(v.first) = (uint8)v.second;
		for (int o : objects)
			e.addObjectToInventory(o, o + 35);
	};
}

inline std::function<void(TovikEngine &)> expect(std::vector<std::pair<int, int>> values, std::vector<int> carried = {},
                                          std::vector<int> gone = {}, int code = -1) {
	return [=](TovikEngine &e) {
		for (const auto &v : values)
			EXPECT_EQ(e.objectState(v.first), v.second) << "state " << v.first << " at part " << e._currentPart;
		for (int o : carried)
			EXPECT_NE(e._inventoryInfo.bytes[35 + o], 0) << "object " << o;
		for (int o : gone)
			EXPECT_EQ(e._inventoryInfo.bytes[35 + o], 0) << "object " << o;
		if (code >= 0) {
			EXPECT_EQ(e._currentPart, code);
		}
	};
}

inline std::function<void(TovikEngine &)> said(int text) {
	return [=](TovikEngine &e) { EXPECT_EQ(e._dialogueTexts[0].num, text) << "at part " << e._currentPart; };
}

} // namespace TovikFixtures

#endif
