// Room 7030: the bone that only cue 15 lets go, item 12 and its exchange
// (also when Escape cuts the pickup short, or a quit or loaded game cuts a
// chain), the spot restored by the preview, the passage opened by action
// 306, the alternating music and the large figure that follows it, the
// entries, walk targets and the action table.

#include "chapter7_fixture.h"

#include "chapter7/scene7030.h"
#include "rooms/actor_path.h"

#include <cstring>

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter7Fixtures;

// Story flags: 387 holds the figure's and passage's state, 388 the bone and 389 the item-12 spot.
const uint16 kFlagFigure = 387;
const uint16 kFlagBone = 388;
const uint16 kFlagSpot = 389;
// The floor colour whose region entry the passage switches.
const uint8 kPassageColour = RoomFixtures::kRightFloorColour;

class Room : public Chapter5Fixtures::LeavingRoom<Scene7030> {
public:
	using LeavingRoom::LeavingRoom;
	// A one-shot Escape, pushed on the first poll while the overlay player is active.
	bool escapeInOverlay = false;

	bool pollEvents(bool allowSkip) override {
		if (escapeInOverlay && overlayPlayer().active) {
			Common::Event event;
			event.type = Common::EVENT_KEYDOWN;
			event.kbd.keycode = Common::KEYCODE_ESCAPE;
			g_system->getEventManager()->pushEvent(event);
			escapeInOverlay = false;
		}
		return LeavingRoom::pollEvents(allowSkip);
	}
};

class Scene7030Test : public Chapter7RoomTest {
protected:
	/** The room with the story flags and Raz's items given before it is entered.
	 */
	Room &load(std::initializer_list<std::pair<uint16, uint8>> flags = {}, std::initializer_list<uint8> items = {},
	           uint16 roomState = 7030) {
		RoomFixtures::RoomFiles files = roomFiles(7030, 5, 11);
		files.chunks[3][kPassageColour] = 7;
		files.chunks[3][256 + RoomFixtures::kHighItemColour] = 5; // the item-12 spot
		startRaz(7030, roomState, files);
		// Flags and items are set after startRaz but before the room is built and loaded, so its
		// preview sees them.
		for (const auto &[index, value] : flags)
			flag(index) = value;
		for (uint8 item : items)
			state().addInventoryItem(kOwnerRaz, item);
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Fails the test unless the room reports the action as handled.
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	uint8 figureFrame() { return room->layerStack().activeLayer(4)->sprite.frame; }
	std::unique_ptr<Room> room;
};

TEST_F(Scene7030Test, TheBoneIsTakenOnlyWhileCue15Plays) {
	struct Case {
		uint8 cue;
		bool held;
		bool takenAfter;
	};
	// Only cue 15 yields the bone. If item 11 is already held, flag 388 stays 0, so the flag marks
	// a new pickup only.
	const Case cases[] = {{12, false, false}, {14, false, false}, {15, false, true}, {15, true, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "cue " << (int)c.cue << " held " << c.held);
		load({}, c.held ? std::initializer_list<uint8>{11} : std::initializer_list<uint8>{});
		state().ambientMusicCue = c.cue;
		act(314);
		EXPECT_EQ(razHolds(11), c.takenAfter);
		EXPECT_EQ(flag(kFlagBone), c.takenAfter && !c.held ? 1 : 0);
	}
}

TEST_F(Scene7030Test, Item12IsTakenAndExchangedForItem13) {
	// The pickup and the exchange give the same result whether or not Escape cuts the pickup
	// overlay.
	for (bool escape : {false, true}) {
		SCOPED_TRACE(escape);
		Room &r = load();
		EXPECT_EQ(flag(kFlagSpot), 1);
		r.escapeInOverlay = escape;
		act(315);
		EXPECT_TRUE(razHolds(12));
		EXPECT_EQ(flag(kFlagSpot), 0);
		// Taking the item also clears its colour in the hotspot map.
		EXPECT_EQ(r.hotspotTable().hotspotColorMap()[RoomFixtures::kHighItemColour], 0) << "the spot is empty";
		act(313);
		EXPECT_FALSE(razHolds(12));
		EXPECT_TRUE(razHolds(13));
	}
}

TEST_F(Scene7030Test, InterruptedChainsWriteNothingAfterTheirWaits) {
	struct Case {
		const char *name;
		uint16 action;
		bool leaveFlow;
	};
	const Case cases[] = {{"bone, quit", 314, false},
	                      {"bone, load", 314, true},
	                      {"item 12, load", 315, true},
	                      {"item 12, quit", 315, false},
	                      {"exchange, load", 313, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r =
		    load({{kFlagSpot, 2}}, c.action == 313 ? std::initializer_list<uint8>{12} : std::initializer_list<uint8>{});
		state().ambientMusicCue = 15;
		if (c.leaveFlow)
			r.leaveAtMillis = millis() + 20;
		else
			quitAfter(20);
		act(c.action);
		EXPECT_FALSE(razHolds(11));
		EXPECT_EQ(razHolds(12), c.action == 313);
		EXPECT_FALSE(razHolds(13));
		EXPECT_EQ(flag(kFlagSpot), 2);
		EXPECT_EQ(flag(kFlagBone), 0);
	}
}

TEST_F(Scene7030Test, ALineCutShortByALoadedGameWritesNoFlag) {
	// Actions 306, 309 and 315 speak first and then set their flag.
	struct Case {
		uint16 action;
		uint16 flag;
	};
	const Case cases[] = {{306, kFlagFigure}, {309, kFlagSpot}, {315, kFlagSpot}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		load({{kFlagFigure, 1}, {kFlagSpot, 1}});
		// The leave request is made before the action, so its spoken line is cut before the flag
		// would be written.
		engine->requestLeaveCurrentFlow();
		act(c.action);
		EXPECT_EQ(flag(c.flag), 1);
		EXPECT_FALSE(razHolds(12));
	}
}

TEST_F(Scene7030Test, ThePreviewPutsTheItemBackWhileNoneOfItsFormsIsHeld) {
	struct Case {
		uint8 spot;
		uint8 held;
		uint8 spotAfter;
	};
	// With spot 0, the item goes back (spot 2) only when none of items 12, 13 and 17 is held. A
	// spot of 1 is left alone.
	const Case cases[] = {{0, 0, 2}, {0, 12, 0}, {0, 13, 0}, {0, 17, 0}, {1, 0, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "spot " << (int)c.spot << " held " << (int)c.held);
		Room &r =
		    load({{kFlagSpot, c.spot}}, c.held ? std::initializer_list<uint8>{c.held} : std::initializer_list<uint8>{});
		EXPECT_EQ(flag(kFlagSpot), c.spotAfter);
		EXPECT_EQ(r.hotspotTable().hotspotColorMap()[RoomFixtures::kHighItemColour] != 0, c.spotAfter != 0);
	}
}

TEST_F(Scene7030Test, TheFigureAndThePassageFollowFlag387) {
	struct Case {
		uint8 figure;
		bool visible;
		uint8 passageRegion;
	};
	// Figure 0 hides the figure and keeps region 1. Figure 1 shows it and turns the passage colour
	// into region 0, and figure 2 shows it with region 1 again.
	const Case cases[] = {{0, false, 1}, {1, true, 0}, {2, true, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.figure);
		Room &r = load({{kFlagFigure, c.figure}});
		EXPECT_EQ(r.layerStack().activeLayer(4)->sprite.visible, c.visible);
		EXPECT_EQ(r.surfaces().regionTable[kPassageColour], c.passageRegion);
	}
	// Action 306 opens the passage once.
	Room &r = load({{kFlagFigure, 1}});
	act(306);
	EXPECT_EQ(flag(kFlagFigure), 2);
	EXPECT_EQ(r.surfaces().regionTable[kPassageColour], 1);
	// These checks read indexes 75 and 256 of the boundary candidates, i.e. 3*(21*1+4) and
	// 3*(21*4+1)+1.
	EXPECT_EQ(r.pathController().boundaryCandidates()[3 * (21 * 1 + 4)], ScenePoint(329, 310));
	EXPECT_EQ(r.pathController().boundaryCandidates()[3 * (21 * 4 + 1) + 1], ScenePoint(368, 318));
	// A second 306 leaves the flag at 2.
	act(306);
	EXPECT_EQ(flag(kFlagFigure), 2);
}

TEST_F(Scene7030Test, TheMusicAlternatesAndTheFigureFollowsIt) {
	Room &r = load();
	state().ambientMusicCue = 15;
	uint8 previous = 0;
	// Even rounds pick a cue from 12 to 14 that differs from the last pick, and odd rounds return
	// to 15 with the figure on frame 0. Cue 14 runs the overlay every 60 ms and the others every
	// 75 ms.
	for (int round = 0; round < 6; round++) {
		r.advanceAmbientAudio(250);
		const uint8 cue = state().ambientMusicCue;
		if (round % 2 == 1) {
			EXPECT_EQ(cue, 15);
			EXPECT_EQ(figureFrame(), 0);
			EXPECT_EQ(r.overlayPeriod(), 75u);
			continue;
		}
		EXPECT_GE(cue, 12);
		EXPECT_LE(cue, 14);
		EXPECT_NE(cue, previous);
		EXPECT_EQ(r.overlayPeriod(), cue == 14 ? 60u : 75u);
		// While it plays the figure wanders through frames 1-24.
		for (int step = 0; step < 40; step++) {
			r.advanceChunk5AmbientOverlay();
			EXPECT_GE(figureFrame(), 1);
			EXPECT_LE(figureFrame(), 24);
		}
		previous = cue;
	}
}

TEST_F(Scene7030Test, EntriesWalkTargetsAndTheActionTable) {
	struct Entry {
		uint16 state;
		int x, y;
	};
	for (const Entry &e : {Entry{7031, 307, 308}, Entry{7030, 506, 322}, Entry{7035, 506, 322}}) {
		Room &r = load({}, {}, e.state);
		// A far-off quit bounds the entry run without cutting it.
		quitAfter(60000);
		r.runCustomEntrySequence();
		EXPECT_EQ(r.activeActorX(), e.x) << e.state;
		EXPECT_EQ(r.activeActorY(), e.y) << e.state;
	}
	Room &r = load();
	int x = 700, y = 100;
	// A target at x 700 is pulled back to x 578.
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(x, 578);
	// Actions 307, 308 and 400 count as handled but warn. Actions 0, 1, 3 and 24 are not handled
	// at all.
	for (uint16 id : {307, 308, 400}) {
		warnings.clear();
		act(id);
		EXPECT_TRUE(warnings.saw("Unhandled Scene 7030 action handler")) << id;
	}
	for (uint16 id : {0, 1, 3, 24})
		EXPECT_FALSE(r.dispatchCustomSceneAction(id)) << id;
	act(312);
	act(301);
	EXPECT_EQ(state().gameplayState, 7040);
	act(303);
	EXPECT_EQ(state().gameplayState, 7011);
}

TEST_F(Scene7030Test, DepthFollowsTheRegionTheCompositeIsDrawnFor) {
	Room &r = load();
	ASSERT_GT(r.surfaces().workingDepthThresholds.size(), 2u);
	// Raz must start outside region 6, so that any threshold change comes from the region
	// argument.
	ASSERT_NE(r.activeActorRegion(), 6);
	struct Case {
		uint8 region;
		uint16 threshold;
	};
	// Region 6 sets depth threshold 2 to 999, and regions 1 and 0 set it to 344.
	for (const Case &c : {Case{6, 999}, Case{1, 344}, Case{0, 344}}) {
		r.prepareCustomComposite(true, 1, 0, 0, c.region);
		EXPECT_EQ(r.surfaces().workingDepthThresholds[2], c.threshold) << (int)c.region;
	}
}

TEST_F(Scene7030Test, RouteLegsBetweenRegions1And6) {
	Room &r = load();
	struct Leg {
		bool final;
		uint8 from, to;
		ScenePoint point; ///< the boundary point, or the target of a final leg
		bool taken;
		int facing;
		bool stepsRewritten;
	};
	// The walker starts at (100, 300). A final leg inside region 6 is the only one that rewrites
	// the step deltas. A final leg inside region 1 is taken for a target at y 290 but not at y
	// 310.
	const Leg legs[] = {
	    {false, 6, 1, ScenePoint(0, 0), true, 4, false},      {false, 1, 6, ScenePoint(200, 250), true, 1, false},
	    {false, 1, 6, ScenePoint(50, 250), false, -1, false}, {false, 1, 4, ScenePoint(200, 250), false, -1, false},
	    {true, 6, 6, ScenePoint(0, 0), true, 1, true},        {true, 1, 1, ScenePoint(200, 290), true, 1, false},
	    {true, 1, 1, ScenePoint(200, 310), false, -1, false}};
	for (const Leg &l : legs) {
		SCOPED_TRACE(testing::Message() << l.final << " " << (int)l.from << " -> " << (int)l.to);
		// Resetting before each leg stops a rewrite from an earlier leg from showing up in this
		// one.
		r.resetActorPathStepDeltas();
		ActorPathBuildState walker;
		walker.x = 100;
		walker.y = 300;
		int facing = -1;
		bool restores = false;
		const bool taken = l.final ? r.customizeRouteFinal(l.from, l.to, walker, l.point.x, l.point.y, facing, restores)
		                           : r.customizeRouteSegment(l.from, l.to, walker, l.point, facing, restores);
		EXPECT_EQ(taken, l.taken);
		EXPECT_EQ(facing, l.facing);
		EXPECT_EQ(restores, l.stepsRewritten);
		const Common::Array<uint8> &live = r.pathController().stepDeltas();
		// Compares the 12 live step-delta bytes from index 12 with kFinalLegStepDeltas.
		EXPECT_EQ(memcmp(&live[12], Scene7030::kFinalLegStepDeltas, 12) == 0, l.stepsRewritten);
	}
}

} // namespace
