// Room 7010: Hannover's interception in its branches (item 9, flag 379, the
// way to room 7020), the dog's departure, the entries, the fidgeting figures
// and the music they follow, the walk targets and route legs, the action
// table, and what interrupted chains leave behind.

#include "chapter7_fixture.h"

#include "chapter7/scene7010.h"

#include "rooms/actor_path.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter7Fixtures;

// Checks room 7010 through Room, which stacks LeavingRoom and AnsweringRoom on Scene7010. A test
// can queue menu answers, make the room be left at a set time through leaveAtMillis or quit with
// quitAfter, and read the room's scratch bytes and live step deltas. load() builds the room files,
// optionally with the dog close-up chunks, and starts Raz in a given room state; reenter() reruns
// the preview and loop preparation after the test changes the story state. The constants name the
// story flags and the scratch byte that the interception and dog branches read and write.
const uint16 kFlagPostItem = 376;
const uint16 kFlagDoghouse = 377;
const uint16 kFlagSwitchSeen = 378;
const uint16 kFlagExchanged = 379;
const uint8 kItem9State = 4;

class Room : public AnsweringRoom<Chapter5Fixtures::LeavingRoom<Scene7010>> {
public:
	using AnsweringRoom::AnsweringRoom;
	// Reads one of the room's scratch bytes by index; kItem9State reads entry 4.
	uint8 roomState(uint8 entry) const { return _roomScratchFlags[entry]; }
	bool stepDeltasAre(uint8 facing, const uint8 *expected) {
		const Common::Array<uint8> &live = pathController().stepDeltas();
		// Needs a live table long enough to hold the whole 12-byte block for facing, then compares
		// that block byte for byte. For example, facing 1 needs at least 24 entries and compares
		// entries 12 to 23; a shorter table counts as a mismatch.
		return live.size() >= 12u * (facing + 1) && memcmp(&live[12u * facing], expected, 12) == 0;
	}
};

class Scene7010Test : public Chapter7RoomTest {
protected:
	Room &load(uint16 roomState = 7010, bool withCloseup = false) {
		RoomFixtures::RoomFiles files = roomFiles(7010, 5, 18);
		files.resource003 = conversationStageText({701}, {99, 6, 8});
		// The close-up reuses chunks 0 and 1 as 19 and 20 and adds a 64-byte zero chunk 21.
		// Without these, a dog departure warns that the close-up clip failed to load.
		if (withCloseup) {
			files.chunks[19] = files.chunks[0];
			files.chunks[20] = files.chunks[1];
			files.chunks[21] = VelmoraFixtures::Bytes(64, 0);
		}
		startRaz(7010, roomState, files);
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	/** The room entered afresh with the story state the test set. */
	void reenter() {
		room->initializePreviewState();
		room->prepareGameplayLoop();
	}
	// act fails the test by itself if the action is reported unhandled.
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	bool layerVisible(uint32 layer) { return room->layerStack().activeLayer(layer)->sprite.visible; }
	uint8 layerFrame(uint32 layer) { return room->layerStack().activeLayer(layer)->sprite.frame; }
	std::unique_ptr<Room> room;
};

TEST_F(Scene7010Test, TheFirstInterceptionHandsOverItem9) {
	struct Case {
		const char *name;
		std::deque<uint8> answers;
		int menus;
	};
	// Text 2 opens the second level; any other choice, or backing out, ends the talk.
	const Case cases[] = {{"deeper", {0, 1}, 2}, {"ends", {2}, 1}, {"backs out", {}, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		// Raz holds item 6 but not item 9, so action 304 runs the first interception. All three
		// answer paths give item 9, set scratch byte 4 to 2, leave flag 379 at 0 and state 7010,
		// hide layer 6 and leave Raz at x 379.
		state().addInventoryItem(kOwnerRaz, 6);
		r.answers = c.answers;
		act(304);
		EXPECT_EQ(r.menusShown, c.menus);
		EXPECT_TRUE(razHolds(9));
		EXPECT_EQ(r.roomState(kItem9State), 2);
		EXPECT_EQ(flag(kFlagExchanged), 0);
		EXPECT_EQ(state().gameplayState, 7010);
		EXPECT_FALSE(layerVisible(6));
		EXPECT_EQ(r.activeActorX(), 379);
	}
	// Held already: the next visit starts with the later branch.
	Room &again = load();
	state().addInventoryItem(kOwnerRaz, 9);
	EXPECT_EQ(again.roomState(kItem9State), 1); // the engine started before the item was given
	// Byte 4 becomes 2 only when a fresh preview reads the inventory again.
	again.initializePreviewState();
	EXPECT_EQ(again.roomState(kItem9State), 2);
}

TEST_F(Scene7010Test, LaterInterceptionsFollowTheSwitchPosition) {
	struct Case {
		uint8 switchSeen, exchanged;
		uint8 exchangedAfter;
		uint16 stateAfter;
	};
	// Switch position 0 leaves flag 379 alone. Position 1 sets it but stays in 7010 after one
	// menu. Position 2 sets it, shows no menu and moves to state 7020 with Raz at x 944.
	const Case cases[] = {{0, 0, 0, 7010}, {1, 0, 1, 7010}, {1, 1, 1, 7010}, {2, 0, 1, 7020}, {2, 1, 1, 7020}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "switch " << (int)c.switchSeen << " exchanged " << (int)c.exchanged);
		Room &r = load();
		for (uint8 item : {6, 9})
			state().addInventoryItem(kOwnerRaz, item);
		reenter();
		// Flags 378 and 379 are set after reenter(), so the action reads them when it runs rather
		// than the preview.
		flag(kFlagSwitchSeen) = c.switchSeen;
		flag(kFlagExchanged) = c.exchanged;
		act(304);
		EXPECT_EQ(flag(kFlagExchanged), c.exchangedAfter);
		EXPECT_EQ(state().gameplayState, c.stateAfter);
		EXPECT_EQ(r.menusShown, c.switchSeen == 2 ? 0 : 1);
		if (c.stateAfter == 7020) {
			EXPECT_EQ(r.activeActorX(), 944);
		}
	}
}

TEST_F(Scene7010Test, WithoutItem6TheInterceptionIsARemark) {
	// Without item 6 both switch positions give only a remark: no menu, no item 9 and no change of
	// room.
	for (uint8 switchSeen : {0, 2}) {
		Room &r = load();
		flag(kFlagSwitchSeen) = switchSeen;
		act(304);
		EXPECT_EQ(r.menusShown, 0);
		EXPECT_FALSE(razHolds(9));
		EXPECT_EQ(state().gameplayState, 7010);
	}
}

TEST_F(Scene7010Test, InterruptedInterceptionsWriteNothingAfterTheirWaits) {
	struct Case {
		const char *name;
		uint8 switchSeen;
		bool holdsItem9;
		uint32 afterMillis;
		bool leaveFlow;
		uint8 exchanged; ///< set before the interruption
	};
	// Each case is cut either by a quit or by leaving at a set time, at the approach (20), pickup
	// (14000), exchange (12000) or departure (17300). Item 9 and state 7010 stay as they were
	// before the chain, while flag 379 keeps a write already made before the cut, which only the
	// departure cases have reached.
	const Case cases[] = {
		{"approach, quit", 0, false, 20, false, 0},    {"approach, load", 0, false, 20, true, 0},
		{"pickup, load", 0, false, 14000, true, 0},    {"exchange, load", 1, true, 12000, true, 0},
		{"departure, quit", 2, true, 17300, false, 1}, {"departure, load", 2, true, 17300, true, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		state().addInventoryItem(kOwnerRaz, 6);
		if (c.holdsItem9)
			state().addInventoryItem(kOwnerRaz, 9);
		reenter();
		flag(kFlagSwitchSeen) = c.switchSeen;
		// Answers 0 and 1 take the deeper branch of the first interception, so the long cases have
		// waits to cut into.
		r.answers = {0, 1};
		if (c.leaveFlow)
			r.leaveAtMillis = millis() + c.afterMillis;
		else
			quitAfter(c.afterMillis);
		act(304);
		EXPECT_EQ(razHolds(9), c.holdsItem9);
		EXPECT_EQ(flag(kFlagExchanged), c.exchanged);
		EXPECT_EQ(state().gameplayState, 7010);
	}
}

TEST_F(Scene7010Test, TheDogLeavesWithTheBone) {
	struct Case {
		uint8 doghouse;
		bool closeup;
		bool departs;
	};
	// Doghouse 0 gives no departure, while 1 and 2 both depart: bone 11 is taken, flag 377 is
	// cleared and flag 376 is set. The close-up warning appears only when a departure runs without
	// the close-up chunks, and every case ends with mode 0 and no overlay active.
	const Case cases[] = {{0, false, false}, {1, false, true}, {1, true, true}, {2, false, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "doghouse " << (int)c.doghouse << " close-up " << c.closeup);
		warnings.clear();
		Room &r = load(7010, c.closeup);
		state().addInventoryItem(kOwnerRaz, 11);
		flag(kFlagDoghouse) = c.doghouse;
		reenter();
		act(307);
		EXPECT_EQ(razHolds(11), !c.departs);
		EXPECT_EQ(flag(kFlagDoghouse), c.departs ? 0 : c.doghouse);
		EXPECT_EQ(flag(kFlagPostItem), c.departs ? 1 : 0);
		EXPECT_EQ(r.doghouseMode(), 0);
		EXPECT_FALSE(r.overlayPlayer().active);
		EXPECT_EQ(warnings.saw("Scene 7010 failed to load the dog close-up clip"), c.departs && !c.closeup);
	}
}

TEST_F(Scene7010Test, AnInterruptedDepartureLeavesItsLaterChangesUndone) {
	struct Case {
		const char *name;
		uint32 afterMillis;
		bool leaveFlow;
		bool boneKept;
		uint8 doghouse;
	};
	// A cut at 300 keeps the bone and doghouse 1, a cut at 6000 has taken the bone and set
	// doghouse 2, and a cut at 7000 has already reached doghouse 0. Flag 376 stays 0 in every
	// case, even at 7000.
	const Case cases[] = {{"overlay, quit", 300, false, true, 1},  {"overlay, load", 300, true, true, 1},
	                      {"strip, load", 6000, true, false, 2},   {"strip, quit", 6000, false, false, 2},
	                      {"last remark, load", 7000, true, false, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load();
		state().addInventoryItem(kOwnerRaz, 11);
		flag(kFlagDoghouse) = 1;
		reenter();
		if (c.leaveFlow)
			r.leaveAtMillis = millis() + c.afterMillis;
		else
			quitAfter(c.afterMillis);
		act(307);
		EXPECT_EQ(razHolds(11), c.boneKept);
		EXPECT_EQ(flag(kFlagPostItem), 0);
		EXPECT_EQ(flag(kFlagDoghouse), c.doghouse);
		EXPECT_FALSE(r.overlayPlayer().active);
	}
}

TEST_F(Scene7010Test, ThePreviewShowsTheDoghouseAndTheLoopHidesIt) {
	struct Case {
		uint8 doghouse;
		bool visible;
		uint32 chunk;
	};
	// Doghouse 1 and 2 show layer 4 from chunks 12 and 16, and 0 hides it. After the preview the
	// mode equals the flag; in all three cases prepareGameplayLoop hides the layer and resets the
	// mode to 0.
	const Case cases[] = {{0, false, 12}, {1, true, 12}, {2, true, 16}};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.doghouse);
		Room &r = load();
		flag(kFlagDoghouse) = c.doghouse;
		r.initializePreviewState();
		EXPECT_EQ(layerVisible(4), c.visible);
		EXPECT_EQ(r.layerStack().activeLayer(4)->sprite.arenaChunk, c.chunk);
		EXPECT_EQ(r.doghouseMode(), c.doghouse);
		r.prepareGameplayLoop();
		EXPECT_FALSE(layerVisible(4));
		EXPECT_EQ(r.doghouseMode(), 0);
	}
}

TEST_F(Scene7010Test, EntriesWalkInOrWalkOnWithTheLoop) {
	// State 7011 places Raz at (120, 331) with a walk still pending. Preparing the loop starts
	// that walk, so she is either still walking or already at x 390.
	Room &r = load(7011);
	r.initializePreviewState();
	r.runCustomEntrySequence();
	EXPECT_EQ(r.activeActorX(), 120);
	EXPECT_EQ(r.activeActorY(), 331);
	EXPECT_TRUE(r.pendingEntryWalk());
	r.prepareGameplayLoop();
	EXPECT_FALSE(r.pendingEntryWalk());
	EXPECT_TRUE(r.concurrentPathActive() || r.activeActorX() == 390);

	// State 7010 previews Raz at x 363, and the entry sequence walks her to (388, 454).
	Room &walked = load(7010);
	walked.initializePreviewState();
	EXPECT_EQ(walked.activeActorX(), 363);
	quitAfter(60000);
	walked.runCustomEntrySequence();
	EXPECT_EQ(walked.activeActorX(), 388);
	EXPECT_EQ(walked.activeActorY(), 454);
}

/** The room that notes, at every poll of the walk-in, the counter figure's and its companion's frames. */
class WalkingRoom : public Room {
public:
	using Room::Room;
	std::vector<std::pair<uint8, uint8>> seen;
	// Records the pair of layer 7 and layer 8 frames at each poll, skipping repeats, then hands
	// over to the normal poll so the walk runs as usual.
	bool pollEvents(bool allowSkip) override {
		const SceneLayerStack &layers = layerStack();
		const std::pair<uint8, uint8> now(layers.layers()[7].sprite.frame, layers.layers()[8].sprite.frame);
		if (seen.empty() || seen.back() != now)
			seen.push_back(now);
		return Room::pollEvents(allowSkip);
	}
};

TEST_F(Scene7010Test, TheWalkInKeepsOnlyTheFigureAndThePairsGoing) {
	load();
	flag(kFlagDoghouse) = 1; // the doghouse loop is shown, but stands still during the walk-in
	state().ambientMusicCue = 12;
	WalkingRoom r(engine.get());
	loadForActions(r);
	r.initializePreviewState();
	ASSERT_TRUE(r.layerStack().activeLayer(4)->sprite.visible);
	quitAfter(60000);
	r.runZivEntryPath(363, 470, 500, 250); // a walk long enough for several figure steps
	EXPECT_EQ(r.activeActorX(), 500);
	EXPECT_EQ(r.activeActorY(), 250);
	EXPECT_FALSE(r.activeActorWalking());
	// Layer 4 is still on frame 0 after the walk, so the doghouse loop did not advance.
	EXPECT_EQ(r.layerStack().activeLayer(4)->sprite.frame, 0);
	// The companion flips at every odd figure frame and only then.
	ASSERT_GE(r.seen.size(), 4u);
	uint32 odd = 0;
	for (size_t i = 1; i < r.seen.size(); i++) {
		SCOPED_TRACE(i);
		// A step counts as odd when layer 7 has just changed to an odd frame, and layer 8 must
		// change on exactly those steps. At least two odd steps are needed for the rule to be
		// tested at all.
		const bool figureOdd = (r.seen[i].first & 1) != 0 && r.seen[i].first != r.seen[i - 1].first;
		odd += figureOdd;
		EXPECT_EQ(r.seen[i].second != r.seen[i - 1].second, figureOdd);
	}
	EXPECT_GE(odd, 2u);
}

TEST_F(Scene7010Test, AKeyInTheWalkInPutsRazOnHerMark) {
	// Enter is used up by the walk; Escape stays pending and so skips the opening remark too.
	for (Cut cut : {Cut::kEnter, Cut::kEscape}) {
		SCOPED_TRACE((int)cut);
		load();
		CutShortRoom<Scene7010> r(engine.get());
		loadForActions(r);
		r.initializePreviewState();
		r.cut = cut;
		// The key is sent while Raz is walking. Either key puts her on (388, 454) and stops the
		// walk, and only Escape leaves skipRequested set afterwards.
		r.when = [&r] { return r.activeActorWalking(); };
		quitAfter(60000);
		r.runCustomEntrySequence();
		EXPECT_TRUE(r.cutDone);
		EXPECT_EQ(r.activeActorX(), 388);
		EXPECT_EQ(r.activeActorY(), 454);
		EXPECT_FALSE(r.activeActorWalking());
		EXPECT_EQ(r.skipRequested(), cut == Cut::kEscape);
	}
}

TEST_F(Scene7010Test, TheCounterFigureFollowsTheMusic) {
	Room &r = load();
	state().ambientMusicCue = 12;
	r.initializePreviewState();
	EXPECT_EQ(layerFrame(7), 0);
	EXPECT_TRUE(layerVisible(8));
	// Out of cue 15 it cycles 0-7; on cue 15 it cycles 20-26 and its companion hides.
	for (int i = 0; i < 8; i++)
		r.advanceChunk8Cycle();
	// Eight steps bring the 0 to 7 cycle back to frame 0, and seven steps bring the 20 to 26 cycle
	// back to frame 20.
	EXPECT_EQ(layerFrame(7), 0);
	state().ambientMusicCue = 15;
	r.initializePreviewState();
	EXPECT_EQ(layerFrame(7), 20);
	EXPECT_FALSE(layerVisible(8));
	for (int i = 0; i < 7; i++)
		r.advanceChunk8Cycle();
	EXPECT_EQ(layerFrame(7), 20);
	// The left speaker's talking frames are the figure's frames 11-14.
	r.setPrimaryLeftSpeechFrame(3);
	// Speech frame 3 maps to figure frame 11 + 3 = 14.
	EXPECT_EQ(layerFrame(7), 14);
}

TEST_F(Scene7010Test, TheFigureRevealsAndHidesWithoutResettingItsCompanion) {
	for (uint8 cue : {12, 15}) {
		SCOPED_TRACE(cue);
		Room &r = load();
		state().ambientMusicCue = cue;
		r.initializePreviewState(); // the loop's music logic, which would change the cue, is not running yet
		r.layerStack().setLayerFrame(8, 1);
		// The reveal hides layer 8 and keeps the sequence active until the hide runs. The hide
		// puts layer 7 back on its cue's resting frame (20 on cue 15, otherwise 0) and shows layer
		// 8 only when the cue is not 15.
		r.runChunk8RevealSequence();
		EXPECT_TRUE(r.chunk8SequenceActive());
		EXPECT_FALSE(layerVisible(8));
		r.runChunk8HideSequence();
		EXPECT_FALSE(r.chunk8SequenceActive());
		EXPECT_EQ(layerFrame(7), cue == 15 ? 20 : 0);
		EXPECT_EQ(layerVisible(8), cue != 15);
		EXPECT_EQ(layerFrame(8), 1); // the hide leaves the companion's frame alone
	}
}

TEST_F(Scene7010Test, ThePairsTakeTurnsToFidget) {
	Room &r = load();
	const Scene7010::AlternatingPair before = r.firstPair();
	const uint8 resting = 1 - before.fidgeting();
	// For stepsLeft steps only the fidgeting member of the pair moves, at most 3 frames past its
	// rest frame, while the other stays on its rest frame.
	for (uint32 i = 0; i < before.stepsLeft; i++) {
		r.advanceChunk10IdleFrames();
		const Scene7010::AlternatingPair &p = r.firstPair();
		EXPECT_EQ(p.frames[resting], p.restFrames[resting]);
		EXPECT_LE(p.frames[before.fidgeting()] - p.restFrames[before.fidgeting()], 3);
	}
	r.advanceChunk10IdleFrames(); // the turn passes
	EXPECT_NE(r.firstPair().fidgeting(), before.fidgeting());
	EXPECT_EQ(r.firstPair().frames[resting], r.firstPair().restFrames[resting]);
	// The new turn lasts between 10 and 34 steps.
	EXPECT_GE(r.firstPair().stepsLeft, 10);
	EXPECT_LE(r.firstPair().stepsLeft, 34);
}

TEST_F(Scene7010Test, WalkTargetsAndRouteLegs) {
	Room &r = load();
	struct Target {
		int x, y;
		int expectedX;
	};
	// Targets left of 363 or right of 616 are clamped in x, and x 500 is kept. Afterwards y is
	// either 0 or lies on walkable floor.
	for (const Target &t : {Target{100, 300, 363}, Target{900, 300, 616}, Target{500, 300, 500}}) {
		int x = t.x, y = t.y;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(x, t.expectedX);
		EXPECT_EQ(y == 0 || r.walkableMaskAt(x, y) != 0, true);
	}

	struct Leg {
		uint8 from, to;
		int walkerX, walkerY;
		ScenePoint boundary;
		bool taken;
		int facing;
		bool restores;
	};
	// Leg 3 to 2 from (0, 0) faces 1 and restores. Leg 2 to 1 is taken with facing 1 when the
	// walker is at x 100, left of the boundary at x 200, but not at x 300. Leg 1 to 2 is not
	// taken. In every case the restore request and the installation of kUpRightLegStepDeltas into
	// facing 1's block go together.
	const Leg legs[] = {{3, 2, 0, 0, ScenePoint(0, 0), true, 1, true},
	                    {2, 1, 100, 300, ScenePoint(200, 250), true, 1, false},
	                    {2, 1, 300, 300, ScenePoint(200, 250), false, -1, false},
	                    {1, 2, 100, 300, ScenePoint(200, 250), false, -1, false}};
	for (const Leg &l : legs) {
		SCOPED_TRACE(testing::Message() << (int)l.from << " -> " << (int)l.to);
		// The step deltas are reset before each leg, so a block installed by an earlier leg cannot
		// pass the check.
		r.resetActorPathStepDeltas();
		ActorPathBuildState walker;
		walker.x = l.walkerX;
		walker.y = l.walkerY;
		int facing = -1;
		bool restores = false;
		EXPECT_EQ(r.customizeRouteSegment(l.from, l.to, walker, l.boundary, facing, restores), l.taken);
		EXPECT_EQ(facing, l.facing);
		EXPECT_EQ(restores, l.restores);
		EXPECT_EQ(r.stepDeltasAre(1, Scene7010::kUpRightLegStepDeltas), l.restores);
	}
	ActorPathBuildState walker;
	walker.x = 100;
	walker.y = 300;
	int facing = -1;
	bool restores = false;
	// With the walker at x 100 each time, a final leg within region 3 faces 4, and one within
	// region 1 faces 1 for target x 200 but is not taken for target x 50.
	EXPECT_TRUE(r.customizeRouteFinal(3, 3, walker, 0, 0, facing, restores));
	EXPECT_EQ(facing, 4);
	facing = -1;
	EXPECT_TRUE(r.customizeRouteFinal(1, 1, walker, 200, 290, facing, restores));
	EXPECT_EQ(facing, 1);
	EXPECT_FALSE(r.customizeRouteFinal(1, 1, walker, 50, 290, facing, restores));
}

TEST_F(Scene7010Test, TheActionTable) {
	Room &r = load();
	// Actions 306, 35 and 400 are reported as handled but warn about an unhandled handler, while
	// 0, 34, 36 and 40 are reported as not handled.
	for (uint16 id : {306, 35, 400}) {
		warnings.clear();
		act(id);
		EXPECT_TRUE(warnings.saw("Unhandled Scene 7010 action handler")) << id;
	}
	for (uint16 id : {0, 34, 36, 40})
		EXPECT_FALSE(r.dispatchCustomSceneAction(id)) << id;
	act(305); // the first remark 4 renames hotspot item 3
	// Action 305 sets scratch byte 2. Action 308 sets byte 3 and ends with no figure sequence
	// running and Raz at x 363. Action 301 leads to state 7030.
	EXPECT_EQ(r.roomState(2), 1);
	act(308);
	EXPECT_EQ(r.roomState(3), 1);
	EXPECT_FALSE(r.chunk8SequenceActive());
	EXPECT_EQ(r.activeActorX(), 363);
	act(301);
	EXPECT_EQ(state().gameplayState, 7030);
}

} // namespace
