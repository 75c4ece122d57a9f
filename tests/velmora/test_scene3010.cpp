// Room 3010: entries, the first remark, the exits with their departure clips,
// the windmill climb and the forest figure.

#include "chapter_room_fixture.h"
#include "cut_scene_fixtures.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3010.h"
#include "chapter3/windmill_layer.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

// Builds a key-down event for the scripted input queue.
Common::Event keyDown(Common::KeyCode code) {
	Common::Event event;
	event.type = Common::EVENT_KEYDOWN;
	event.kbd.keycode = code;
	return event;
}

class Scene3010Test : public ChapterRoomTest {
protected:
	/** The room with synthetic departure clips, or with clip chunks too short to hold a clip. */
	VelmoraEngine &startWithClips(uint16 roomState, bool withClips = true) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(3010);
		// Chunks 10 and 11 are the two departure clips, with 118 and 81 frames; this gives the 117
		// + 79 frame waits timed below. Three bytes are too few to hold a clip.
		files.chunks[10] = withClips ? CutSceneFixtures::emptyClip(118) : Bytes(3, 0);
		files.chunks[11] = withClips ? CutSceneFixtures::emptyClip(81) : Bytes(3, 0);
		installChapterRoom(folder, 3010, files);
		// Returns only the engine, with the state set; each test builds Scene3010 on it.
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		e.gameplayState().gameplayState = roomState;
		return e;
	}
};

TEST_F(Scene3010Test, EntryStatesPlaceTheActor) {
	struct Case {
		uint16 state;
		int x, y;
		uint8 facing;
	};
	// States 3010 and 3017 place the actor at (352, 458) facing 1. State 3011 places it at (632,
	// 349) facing 4, and 3012 at (297, 319) facing 2. The windmill starts at frame 4 in every
	// case.
	const Case cases[] = {{3010, 352, 458, 1}, {3011, 632, 349, 4}, {3012, 297, 319, 2}, {3017, 352, 458, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.state);
		VelmoraEngine &e = startRoom(3010, c.state);
		Scene3010 room(&e);
		loadForActions(room);
		EXPECT_EQ(room.activeActorX(), c.x);
		EXPECT_EQ(room.activeActorY(), c.y);
		EXPECT_EQ(room.activeActorFacing(), c.facing);
		EXPECT_EQ(4, room.windmillFrame());
	}
}

TEST_F(Scene3010Test, TheFirstEntryRemarkIsMadeOnceAndNotAfterAQuit) {
	struct Case {
		const char *name;
		uint32 quitAt;
		uint8 remarkFlag;
	};
	// A quit 1 ms in, during the walk, leaves the remark flag at 0. The state is 3010 either way.
	for (const Case &c : {Case{"played through", 30000, 1}, Case{"quit during the walk", 1, 0}}) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = startRoom(3010, 3010);
		quitAfter(c.quitAt);
		Scene3010 room(&e);
		EXPECT_TRUE(room.play());
		EXPECT_EQ(c.remarkFlag, flag(C3::kFlag3010EntryRemark));
		EXPECT_EQ(3010, state().gameplayState);
	}
}

TEST_F(Scene3010Test, ActionsLeaveSpeakOrRefuse) {
	struct Case {
		const char *name;
		uint16 action;
		uint8 machine, windmill;
		bool withClips;
		uint16 state;
		uint8 leftFor3020;
	};
	// Action 301 only speaks and writes 3011. Action 305 reaches 3020 and sets the left-for-3020
	// flag even with damaged clips. Action 311 is refused until the machine flag is set, and then
	// reaches 3040 whether or not the windmill turns. The travel map writes 0xFFFF.
	const Case cases[] = {
	    {"remark", 301, 0, 0, true, 3011, 0},
	    {"to the windmill house", 302, 0, 0, true, 3050, 0},
	    {"to room 3020", 305, 0, 0, true, 3020, 1},
	    {"to room 3020 with damaged clips", 305, 0, 0, false, 3020, 1},
	    {"to room 3080", 307, 0, 0, true, 3080, 0},
	    {"climb refused before the machine", 311, 0, 0, true, 3011, 0},
	    {"climb with the windmill still", 311, 1, 0, true, 3040, 0},
	    {"climb with the windmill turning", 311, 1, 1, true, 3040, 0},
	    {"travel map", 312, 0, 0, true, 0xFFFF, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = startWithClips(3011, c.withClips);
		flag(C3::kFlagMachineActivated) = c.machine;
		flag(C3::kFlagWindmillTurns) = c.windmill;
		Scene3010 room(&e);
		loadForActions(room);
		// The loop is prepared before the dispatch, as in play, so departures run with the room's
		// animation state in place.
		room.prepareCustomGameplayLoop();
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.state, state().gameplayState);
		EXPECT_EQ(c.leftFor3020, flag(C3::kFlag3010LeftFor3020));
		// No case may leave the climb overlay or the overlay player active.
		EXPECT_FALSE(room.climbOverlayActive());
		EXPECT_FALSE(room.overlayPlayer().active);
	}
	VelmoraEngine &e = startRoom(3010, 3011);
	Scene3010 room(&e);
	loadForActions(room);
	// Id 313 is not one of the room's actions.
	EXPECT_FALSE(room.dispatchCustomSceneAction(313));
}

TEST_F(Scene3010Test, AQuitDuringADepartureWritesNothing) {
	struct Case {
		uint16 action;
		uint32 quitAt;
	};
	// Each departure lasts seconds; a quit half a second or four seconds in
	// falls inside the first clip or the pause and second clip.
	const Case cases[] = {{305, 500}, {305, 4000}, {307, 500}, {311, 500}, {311, 12000}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.action << " quit at " << c.quitAt);
		VelmoraEngine &e = startWithClips(3011);
		flag(C3::kFlagMachineActivated) = 1;
		flag(C3::kFlagWindmillTurns) = 1;
		Scene3010 room(&e);
		loadForActions(room);
		room.prepareCustomGameplayLoop();
		quitAfter(c.quitAt);
		EXPECT_TRUE(room.dispatchCustomSceneAction(c.action));
		// Neither the state nor the left-for-3020 flag is written when the quit lands inside the
		// departure.
		EXPECT_EQ(3011, state().gameplayState);
		EXPECT_EQ(0, flag(C3::kFlag3010LeftFor3020));
		EXPECT_FALSE(room.climbOverlayActive());
	}
}

TEST_F(Scene3010Test, ASkipInTheFirstClipSkipsThePauseAndTheSecondClip) {
	struct Case {
		const char *name;
		bool skip;
		uint32 minMillis, maxMillis;
	};
	// 117 + 79 frame waits of 75 ms and the 2-s pause (which stands in for the
	// wait before the second clip's frame 1).
	const Case cases[] = {{"watched", false, 117 * 75 + 79 * 75 + 2000, 117 * 75 + 79 * 75 + 2000 + 100},
	                      {"skipped", true, 0, 2000}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VelmoraEngine &e = startWithClips(3011);
		Scene3010 room(&e);
		loadForActions(room);
		room.prepareCustomGameplayLoop();
		const uint32 clipStart = system->getMillis();
		if (c.skip)
			script({{200, keyDown(Common::KEYCODE_SPACE)}});
		room.runDepartureTransition(true);
		const uint32 took = system->getMillis() - clipStart;
		// Watched: 8775 + 5925 + 2000 = 16700 ms, with 100 ms of slack. Skipped: the run finishes
		// within the 2 s bound.
		EXPECT_GE(took, c.minMillis);
		EXPECT_LE(took, c.maxMillis);
		// Both clips are drawn to their last frame either way: frame 80 paints pixel (0, 0).
		EXPECT_EQ(80, *(const byte *)room.surfaces().sceneFramebuffer.getBasePtr(0, 0));
	}
}

TEST_F(Scene3010Test, TheWindmillTurnsOnlyWithItsFlag) {
	for (uint8 turns : {0, 1}) {
		SCOPED_TRACE(turns);
		VelmoraEngine &e = startRoom(3010, 3011);
		flag(C3::kFlagWindmillTurns) = turns;
		Scene3010 room(&e);
		loadForActions(room);
		room.prepareCustomGameplayLoop();
		// The windmill needs its animation track; kNoTrack would mean it was never set up.
		ASSERT_NE(WindmillLayer::kNoTrack, room.windmillTrackIndex());
		// Both the room loop and the track list are advanced, since the windmill frame comes from
		// its track. Ten 125 ms steps take a turning windmill from frame 4 to frame 14.
		for (int tick = 0; tick < 10; tick++) {
			room.advanceCustomGameplayLoop(125);
			room.animationTracks().advance(125, room.random());
		}
		EXPECT_EQ(turns ? 14 : 4, room.windmillFrame());
	}
}

TEST_F(Scene3010Test, TheForestFigureRunsItsShortAndLongIdles) {
	VelmoraEngine &e = startRoom(3010, 3011);
	Scene3010 room(&e);
	loadForActions(room);
	room.prepareCustomGameplayLoop();
	bool sawShort = false, sawHeld = false;
	uint8 previousFrame = 0, previousState = Scene3010::kForestIdle;
	// Both runs are drawn at random; a hold reached before any short run only
	// restarts the figure, until each run has been seen.
	for (int step = 0; step < 40000 && !(sawShort && sawHeld); step++) {
		// A hold reached before a short run was seen: preparing the loop again resets the figure
		// to idle frame 0, and the search goes on.
		if (sawHeld) {
			room.prepareCustomGameplayLoop();
			sawHeld = false;
			previousFrame = 0;
			previousState = Scene3010::kForestIdle;
		}
		room.advanceForestIdleLayer(75);
		const uint8 frame = room.forestIdleFrame(), st = room.forestIdleState();
		switch (previousState) {
		case Scene3010::kForestIdle:
			// From idle, the figure either stays at frame 0, starts the short run at frame 1, or
			// starts the long run at frame 3.
			ASSERT_TRUE((st == Scene3010::kForestIdle && frame == 0) || (st == Scene3010::kForestShortRun && frame == 1) ||
			            (st == Scene3010::kForestLongRun && frame == 3));
			break;
		case Scene3010::kForestShortRun:
			sawShort = true;
			// The short run advances one frame per 75 ms step up to frame 6, then returns to idle
			// at frame 0.
			if (previousFrame < 6) {
				ASSERT_EQ(previousFrame + 1, frame);
			} else {
				ASSERT_EQ(0, frame);
				ASSERT_EQ(Scene3010::kForestIdle, st);
			}
			break;
		case Scene3010::kForestLongRun:
			// The long run climbs to frame 20 and stays there. The held state marks that it has
			// arrived.
			ASSERT_EQ(previousFrame < 20 ? previousFrame + 1 : 20, frame);
			sawHeld = st == Scene3010::kForestHeld;
			break;
		default:
			break;
		}
		previousFrame = frame;
		previousState = st;
	}
	EXPECT_TRUE(sawShort);
	ASSERT_TRUE(sawHeld);
	// Once held, 7.5 s more leaves the figure at frame 20. Only preparing the loop again resets it
	// to idle at frame 0.
	room.advanceForestIdleLayer(75 * 100);
	EXPECT_EQ(20, room.forestIdleFrame());
	room.prepareCustomGameplayLoop();
	EXPECT_EQ(0, room.forestIdleFrame());
	EXPECT_EQ(Scene3010::kForestIdle, room.forestIdleState());
}

} // namespace
