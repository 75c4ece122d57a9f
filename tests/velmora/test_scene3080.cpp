// Room 3080: the diary, the stick and the flyer with their interruptions,
// the entries and exits, the idle animation and the hotspot rebuild.

#include "chapter_room_fixture.h"

#include "chapter3/chapter3_state.h"
#include "chapter3/scene3080.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C3 = Velmora::Chapter3;

// Exercises Scene3080 through the chapter-room fixture. Each test installs the room's files with
// two palette-mask entries rewritten: the door colour maps to item 5 and the high-item colour to
// item 8. It then builds a full-game engine in a chosen gameplay state and loads a fresh room.
// Tests drive custom scene actions, the entry sequence, or the idle and background animation, and
// read back scene flags, inventory and the working palette mask. Every case calls load() again, so
// nothing carries over between cases.
const uint8 kDiaryColour = RoomFixtures::kDoorColour;
const uint8 kStickColour = RoomFixtures::kHighItemColour;

class Scene3080Test : public ChapterRoomTest {
protected:
	/** The door colour is the diary (item 5), the high colour the stick (item 8). */
	Scene3080 &load(uint16 roomState = 3080) {
		RoomFixtures::RoomFiles files = chapterRoomFiles(3080);
		// Chunk 3 holds the item mapping at offset 256 plus the colour, the same offset item()
		// reads back from the working mask, where the room may clear it while the item is absent.
		files.chunks[3][256 + kDiaryColour] = 5;
		files.chunks[3][256 + kStickColour] = 8;
		installChapterRoom(folder, 3080, files);
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		// Written before the room is built and loaded so it starts in the requested state, 3080
		// unless a case passes 3081 or 3082.
		e.gameplayState().gameplayState = roomState;
		room = std::make_unique<Scene3080>(&e);
		loadForActions(*room);
		return *room;
	}
	uint8 item(uint8 colour) const { return room->surfaces().workingPaletteMask[256 + colour]; }

	// Replaced by every load(), which is why cases inside one test can reuse the same fixture.
	std::unique_ptr<Scene3080> room;
};

TEST_F(Scene3080Test, PickupsAndTheFlyer) {
	Scene3080 &r = load();
	EXPECT_EQ(0, item(kDiaryColour)); // not put here yet
	// Without the diary flag the action still reports handled but gives nothing.
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_FALSE(holds(C3::kItemDiary));
	flag(C3::kFlagDiaryIn3080) = 1;
	// 0xFF rebuilds hotspots and patches from the current flags, which puts item 5 back under the
	// diary colour.
	r.applySceneStateToHotspotsAndPatches(0xFF);
	EXPECT_EQ(5, item(kDiaryColour));
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_TRUE(holds(C3::kItemDiary));
	EXPECT_EQ(0, flag(C3::kFlagDiaryIn3080));
	EXPECT_EQ(1, flag(C3::kFlagDiaryTaken));
	EXPECT_EQ(0, item(kDiaryColour));

	EXPECT_EQ(8, item(kStickColour));
	EXPECT_TRUE(r.dispatchCustomSceneAction(314));
	EXPECT_TRUE(holds(C3::kItemStick));
	EXPECT_EQ(1, flag(C3::kFlagStickTaken));
	EXPECT_EQ(0, item(kStickColour));
	// A second time only a line.
	state().removeInventoryItem(0, C3::kItemStick);
	EXPECT_TRUE(r.dispatchCustomSceneAction(314));
	EXPECT_FALSE(holds(C3::kItemStick));

	state().addInventoryItem(0, C3::kItemFlyer);
	// Action 316 swaps the flyer for the coated flyer in a single dispatch.
	EXPECT_TRUE(r.dispatchCustomSceneAction(316));
	EXPECT_FALSE(holds(C3::kItemFlyer));
	EXPECT_TRUE(holds(C3::kItemCoatedFlyer));
}

TEST_F(Scene3080Test, InterruptedPickupsChangeNothing) {
	struct Case {
		const char *name;
		uint16 action;
		uint32 quitAt; ///< 0: a loaded game before the action
	};
	const Case cases[] = {{"diary, quit", 308, 300}, {"diary, load", 308, 0}, {"stick, quit", 314, 300},
	                      {"stick, load", 314, 0},   {"flyer, quit", 316, 1000}, {"flyer, load", 316, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene3080 &r = load();
		// Both the diary flag and the flyer are prepared in every case, so one set of checks
		// covers all three actions.
		flag(C3::kFlagDiaryIn3080) = 1;
		state().addInventoryItem(0, C3::kItemFlyer);
		// Whichever interruption is chosen, every flag and item must stay as set up here: diary
		// still placed, nothing taken, flyer uncoated.
		if (c.quitAt)
			quitAfter(c.quitAt);
		else
			engine->requestLeaveCurrentFlow();
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(1, flag(C3::kFlagDiaryIn3080));
		EXPECT_EQ(0, flag(C3::kFlagDiaryTaken));
		EXPECT_EQ(0, flag(C3::kFlagStickTaken));
		EXPECT_FALSE(holds(C3::kItemDiary));
		EXPECT_FALSE(holds(C3::kItemStick));
		EXPECT_TRUE(holds(C3::kItemFlyer));
		EXPECT_FALSE(holds(C3::kItemCoatedFlyer));
	}
}

TEST_F(Scene3080Test, EntriesAndExits) {
	struct Case {
		uint16 roomState, action, finalState;
		int x, y;
		uint8 remarked, wentOn;
	};
	// An action of 0 runs the entry sequence instead; x of -1 skips the position check for exits.
	// Only the first entry sets the first-remark flag, and only action 302, leading to 3100, sets
	// the went-to-3100 flag.
	const Case cases[] = {
	    {3080, 0, 3080, 336, 447, 1, 0}, {3081, 0, 3081, 300, 450, 0, 0}, {3082, 0, 3082, 448, 382, 0, 0},
	    {3080, 301, 3011, -1, 0, 0, 0},  {3080, 302, 3100, -1, 0, 0, 1},  {3080, 303, 3090, -1, 0, 0, 0},
	};
	for (const Case &c : cases) {
		// State and action are combined into one trace number, e.g. 3080 and 302 give 3080302.
		SCOPED_TRACE(c.roomState * 1000 + c.action);
		Scene3080 &r = load(c.roomState);
		if (c.action) {
			EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		} else {
			r.runCustomEntrySequence();
		}
		EXPECT_EQ(c.finalState, state().gameplayState);
		if (c.x >= 0) {
			EXPECT_EQ(c.x, r.activeActorX());
			EXPECT_EQ(c.y, r.activeActorY());
		}
		EXPECT_EQ(c.remarked, flag(C3::kFlag3080FirstRemark));
		EXPECT_EQ(c.wentOn, flag(C3::kFlag3080WentTo3100));
	}
}

TEST_F(Scene3080Test, TheIdleAnimationCyclesThroughItsPhases) {
	Scene3080 &r = load();
	bool sawPhase[4] = {};
	// 20000 steps of 100 ms each; every step checks the frame stays at 22 or below, and at 7 or
	// above while in phase 1.
	for (int step = 0; step < 20000; step++) {
		r.advanceSmallIdleLayer(100);
		sawPhase[r.idleLayerPhase()] = true;
		EXPECT_LE(r.idleLayerFrame(), 22);
		if (r.idleLayerPhase() == 1) {
			EXPECT_GE(r.idleLayerFrame(), 7);
		}
	}
	// The phase is used as an index 0 to 3, and all four phases must appear at least once.
	for (bool seen : sawPhase)
		EXPECT_TRUE(seen);
}

TEST_F(Scene3080Test, TheBackgroundLoopFollowsTheWindowFlag) {
	for (uint8 window : {0, 1}) {
		Scene3080 &r = load();
		flag(C3::kFlagWindowSequenceDone) = window;
		// The flag is written before the reset because the reset chooses the background track from
		// it.
		r.resetAnimationLayers();
		ASSERT_GE(r.backgroundTrackIndex(), 0);
		const RealtimeAnimationTracks::Track &track = r.animationTracks().tracks()[r.backgroundTrackIndex()];
		// Window 0 gives frames 0 to 7, window 1 frames 8 to 15.
		EXPECT_EQ(window ? 8 : 0, track.firstFrame);
		EXPECT_EQ(window ? 15 : 7, track.lastFrame);
	}
}

} // namespace
