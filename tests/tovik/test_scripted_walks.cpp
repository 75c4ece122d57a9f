// How the scripted walks and stairs of the early parts leave the hero: the
// pose a walk out of a room ends on, and the walk frame the stairs hand on.

#include "late_story.h"

#include <cstring>

namespace {

using namespace TovikFixtures;

TEST_F(LateStory, WalksOutOfARoomEndInTheLastWalkingPose) {
	struct Case {
		const char *name;
		int code, action;
		std::vector<std::pair<int, int>> states;
		int codeAfter;
	};
	const Case cases[] = {
	    {"the hallway door to the dean", 71, 111, {{27, 1}}, 80},
	    {"out of the dean's office", 80, 101, {{27, 1}}, 71},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TovikEngine &e = startStory();
		int frame = -1, code = -1;
		play(e, c.code,
		     {{c.code / 10 * 10, c.code / 10 * 10 + 2, c.action, seed(c.states),
		       [&](TovikEngine &e) {
			       frame = e.heroStep().frame;
			       code = e._currentPart;
		       },
		       "walk out"}},
		     {c.codeAfter, c.codeAfter});
		EXPECT_EQ(code, c.codeAfter);
		EXPECT_NE(frame, 0) << "the hero stands still only where a walk into the room ends";
	}
}

TEST_F(LateStory, TheHeroWalksOutBeforeTheMeanwhileCardInHisLastWalkingPose) {
	TovikEngine &e = startStory();
	e.addObjectToInventory(25, 60, false);
	e.objectState(107) = 1;
	e._currentPart = 730;
	e.part73Cutscene();
	EXPECT_EQ(e._currentPart, 40);
	EXPECT_NE(e.heroStep().frame, 0);
}

TEST_F(LateStory, StairsHandOnTheWalkFrame) {
	struct Case {
		const char *name;
		int code, action;
		int walkFrameAfter; // -1: as it was before (7)
		int codeAfter;
	};
	const Case cases[] = {
	    // Ten poses from walk frame 1: standing, then 1-6, 1, 2, 3; the next would be 4.
	    {"down the church steps", 130, 104, 4, 121},
	    {"down the steps above the church", 140, 105, 4, 131},
	    {"down into the maze", 140, 106, 4, 670},
	    // The hallway's stairs show fixed poses and leave the walk frame alone.
	    {"down the hallway stairs", 71, 110, -1, 101},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TovikEngine &e = startStory();
		int walkFrame = -1, code = -1;
		play(e, c.code,
		     {{c.code / 10 * 10, c.code / 10 * 10 + 2, c.action,
		       [](TovikEngine &e) { e._walkFrame = 7; },
		       [&](TovikEngine &e) {
			       walkFrame = e._walkFrame;
			       code = e._currentPart;
		       },
		       "down"}},
		     {c.codeAfter, c.codeAfter});
		EXPECT_EQ(code, c.codeAfter);
		EXPECT_EQ(walkFrame, c.walkFrameAfter < 0 ? 7 : c.walkFrameAfter);
	}
}

TEST_F(LateStory, TheDeanFallingAsleepLeavesALoadedGameItsTalkMode) {
	TovikEngine &e = startStory();
	e._currentPart = 80;
	e._gameState.enableLight = 1;
	e._gameState.talkMode = 0;
	uint8 states[112];
	memcpy(states, e._objectStates, sizeof(states));
	PollHook load([&](Common::Event &) {
		if (!e._loadPending) {
			// The loaded game was saved with text and speech.
			e._loadPending = true;
			e._gameState.talkMode = 1;
		}
		return false;
	});
	Hooked hook(load);
	EXPECT_FALSE(e.part8DeanPassesOut());
	EXPECT_EQ(e._gameState.talkMode, 1);
	EXPECT_EQ(memcmp(states, e._objectStates, sizeof(states)), 0);
}

} // namespace

namespace {

using namespace TovikFixtures;

TEST_F(LateStory, GardenScrollsStartOnTheRoomsOwnTickCount) {
	// Started on a tick of 16, the garden's scrolls take their first step
	// before the first frame wait; the street's restart the count at 8 and
	// take it one frame later.
	struct Case {
		const char *name;
		int code, action;
		bool firstStepAtOnce;
	};
	const Case cases[] = {
	    {"the garden to the left", 100, 108, true},
	    {"the garden to the right", 110, 108, true},
	    {"the street to the right", 50, 102, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TovikEngine &e = startStory();
		std::vector<uint8> view;
		bool armed = false, stepped = false;
		PollHook first([&](Common::Event &) {
			if (armed) {
				armed = false;
				stepped = memcmp(view.data(), e._roomMaskLayer, view.size()) != 0;
			}
			return false;
		});
		Hooked hook(first);
		play(e, c.code,
		     {{c.code / 10 * 10, c.code / 10 * 10 + 2, c.action,
		       [&](TovikEngine &e) {
			       e._gameTicks = 0;
			       view.assign(e._roomMaskLayer, e._roomMaskLayer + Tovik::kRoomSize);
			       armed = true;
		       },
		       nullptr, "scroll"}},
		     {0, 999});
		EXPECT_FALSE(armed);
		EXPECT_EQ(stepped, c.firstStepAtOnce);
	}
}

} // namespace
