// Room 7040: the major hotspot's uses and the scene of the third (also when
// Escape or Enter cuts its last range short), item 15 and the way out to
// room 7050, Joseph's greeting, conversation and clocks, the changed room
// after the dog left, the entries, route legs and the action table, and what
// interrupted chains leave behind.

#include "chapter7_fixture.h"

#include "chapter7/scene7040.h"
#include "rooms/actor_path.h"


namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter7Fixtures;

const uint16 kFlagPostItem = 376;
const uint16 kFlagDoghouse = 377;
const uint16 kFlagGreeted = 380;
const uint16 kFlagUses = 381;
const uint16 kFlagAfterBranch = 382;
const uint16 kFlagLeftOnce = 383;

using Room = ScriptedRoom<Scene7040>;

class Scene7040Test : public Chapter7RoomTest {
protected:
	/** The room with story flags and Raz's items given before it is entered. */
	Room &load(std::initializer_list<std::pair<uint16, uint8>> flags = {}, std::initializer_list<uint8> items = {},
	           uint16 roomState = 7040) {
		RoomFixtures::RoomFiles files = roomFiles(7040, 5, 18);
		files.chunks[19] = VelmoraFixtures::Bytes(768, 0);
		files.chunks[3][RoomFixtures::kRightFloorColour] = 7;
		files.chunks[3][256 + RoomFixtures::kHighItemColour] = 9;
		files.chunks[3][256 + RoomFixtures::kDoorColour] = 10;
		files.resource003 = conversationStageText({704}, {99, 3});
		startRaz(7040, roomState, files);
		for (const auto &[index, value] : flags)
			flag(index) = value;
		for (uint8 item : items)
			state().addInventoryItem(kOwnerRaz, item);
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	uint8 itemAt(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	std::unique_ptr<Room> room;
};

TEST_F(Scene7040Test, TheMajorHotspotCountsItsFirstThreeUses) {
	struct Case {
		uint8 uses, postItem;
		uint8 usesAfter, doghouseAfter;
		int x, y, facing; ///< where the actor ends
	};
	const Case cases[] = {{0, 0, 1, 0, 269, 292, 5}, {1, 0, 2, 0, 269, 292, 5}, {2, 0, 3, 1, 269, 292, 4},
	                      {3, 0, 3, 0, 269, 292, 5}, {2, 1, 2, 0, 330, 313, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "uses " << (int)c.uses << " post-item " << (int)c.postItem);
		Room &r = load({{kFlagUses, c.uses}, {kFlagPostItem, c.postItem}});
		act(303);
		EXPECT_EQ(flag(kFlagUses), c.usesAfter);
		EXPECT_EQ(flag(kFlagDoghouse), c.doghouseAfter);
		EXPECT_EQ(flag(kFlagAfterBranch), 0) << "the scene ends with the patch closed again";
		EXPECT_EQ(r.activeActorX(), c.x);
		EXPECT_EQ(r.activeActorY(), c.y);
		EXPECT_EQ(r.activeActorFacing(), c.facing);
		// Whatever the scene showed is put away.
		for (uint32 layer : {2, 4, 5})
			EXPECT_FALSE(r.layer(layer).visible) << layer;
		EXPECT_EQ(r.layer(5).arenaChunk, 14u);
		EXPECT_NE(r.josephState(), Scene7040::kHeld) << "Joseph's idle animation runs again";
		EXPECT_FALSE(r.overlayPlayer().replacesActor);
	}
}

TEST_F(Scene7040Test, AKeyInTheSceneStillClosesThePatch) {
	// Escape ends the last range of the second figure before the frame that
	// closes the patch; Enter plays the remaining frames at once.
	for (Cut key : {Cut::kEscape, Cut::kEnter}) {
		SCOPED_TRACE(key == Cut::kEscape ? "escape" : "enter");
		Room &r = load({{kFlagUses, 2}});
		r.cut = key;
		r.when = [&r] {
			const ResourceSpriteLayer &second = r.layer(5);
			return second.visible && second.frame >= 38 && second.frame < 44;
		};
		act(303);
		EXPECT_TRUE(r.cutDone);
		EXPECT_EQ(flag(kFlagAfterBranch), 0);
		EXPECT_EQ(flag(kFlagUses), 3);
		EXPECT_EQ(flag(kFlagDoghouse), 1);
	}
}

TEST_F(Scene7040Test, InterruptedHotspotUsesWriteNothingAfterTheirWaits) {
	struct Case {
		const char *name;
		uint8 uses;
		Cut cut;
		std::function<bool(Room &)> when;
	};
	const auto overlay = [](Room &r) { return r.overlayPlayer().active; };
	const auto firstFigure = [](Room &r) { return r.layer(4).visible; };
	const auto secondFigure = [](Room &r) { return r.layer(5).visible; };
	const auto walking = [](Room &r) { return r.activeActorWalking(); };
	const Case cases[] = {
		{"overlay, quit", 0, Cut::kQuit, overlay},       {"overlay, load", 1, Cut::kLoad, overlay},
		{"first figure, load", 2, Cut::kLoad, firstFigure}, {"second figure, quit", 2, Cut::kQuit, secondFigure},
		{"walk, load", 2, Cut::kLoad, walking},          {"walk, quit", 0, Cut::kQuit, walking},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load({{kFlagUses, c.uses}});
		r.cut = c.cut;
		r.when = [&r, &c] { return c.when(r); };
		act(303);
		EXPECT_TRUE(r.cutDone);
		EXPECT_EQ(flag(kFlagUses), c.uses);
		EXPECT_EQ(flag(kFlagDoghouse), 0);
		EXPECT_NE(r.josephState(), Scene7040::kHeld);
	}
}

TEST_F(Scene7040Test, Item15IsTakenOnTheWayOutTo7050) {
	struct Case {
		const char *name;
		Cut cut;
		bool inWalk; ///< the cut comes during the walk to the exit, not the pickup
		bool taken;
		uint16 stateAfter;
	};
	const Case cases[] = {{"played through", Cut::kNone, false, true, 7050},
	                      {"escape", Cut::kEscape, false, true, 7050},
	                      {"quit", Cut::kQuit, false, false, 7040},
	                      {"load", Cut::kLoad, false, false, 7040},
	                      {"load in the walk", Cut::kLoad, true, true, 7040}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Room &r = load({{kFlagPostItem, 1}, {kFlagUses, 3}});
		r.cut = c.cut;
		r.when = [&r, &c] { return c.inWalk ? r.activeActorWalking() : r.overlayPlayer().active; };
		act(310);
		EXPECT_EQ(razHolds(15), c.taken);
		EXPECT_EQ(flag(kFlagAfterBranch), c.taken ? 2 : 0);
		EXPECT_EQ(state().gameplayState, c.stateAfter);
		EXPECT_EQ(flag(kFlagLeftOnce), c.stateAfter == 7050 ? 1 : 0);
		r.runExitSideEffectsAfterLoop();
		EXPECT_EQ(flag(kFlagPostItem), c.stateAfter == 7050 ? 0 : 1) << "leaving with the item ends the change";
	}
	// Before the third use, after the item was taken, or outside the changed room: a remark.
	for (const auto &flags : {std::pair<uint8, uint8>{2, 0}, {3, 2}}) {
		load({{kFlagPostItem, 1}, {kFlagUses, flags.first}, {kFlagAfterBranch, flags.second}});
		act(310);
		EXPECT_FALSE(razHolds(15));
		EXPECT_EQ(state().gameplayState, 7040);
	}
	load({{kFlagUses, 3}});
	act(310);
	EXPECT_FALSE(razHolds(15));
}

TEST_F(Scene7040Test, TheExitTo7050CommitsUnlessAQuitOrALoadedGameCutsIt) {
	for (Cut cut : {Cut::kNone, Cut::kEscape, Cut::kQuit, Cut::kLoad}) {
		SCOPED_TRACE((int)cut);
		Room &r = load();
		r.cut = cut;
		r.when = [&r] { return r.overlayPlayer().active; };
		act(307);
		const bool leaves = cut == Cut::kNone || cut == Cut::kEscape;
		EXPECT_EQ(flag(kFlagLeftOnce), leaves ? 1 : 0);
		EXPECT_EQ(state().gameplayState, leaves ? 7050 : 7040);
	}
}

TEST_F(Scene7040Test, TheConversationOffersWhatTheHotspotRevealed) {
	struct Case {
		uint8 uses, afterBranch;
		bool holds6;
		std::set<uint8> offered;
	};
	const Case cases[] = {{0, 0, false, {2, 4}},
	                      {1, 0, false, {0, 2, 4}},
	                      {3, 0, false, {0, 1, 2, 3, 4}},
	                      {3, 0, true, {0, 2, 3, 4}},
	                      {3, 2, false, {0, 1, 2, 4}}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "uses " << (int)c.uses << " after " << (int)c.afterBranch);
		Room &r = load({{kFlagUses, c.uses}, {kFlagAfterBranch, c.afterBranch}},
		               c.holds6 ? std::initializer_list<uint8>{6} : std::initializer_list<uint8>{});
		act(313);
		ASSERT_EQ(r.offered.size(), 1u);
		EXPECT_EQ(r.offered[0], c.offered);
		EXPECT_EQ(r.josephState(), Scene7040::kIdle) << "the talk puts Joseph back to rest";
		EXPECT_EQ(r.josephFrame(), 0);
	}
	// A choice taken is gone for the rest of the talk, and back the next time.
	Room &r = load({{kFlagUses, 1}});
	r.answers = {0};
	act(313);
	ASSERT_EQ(r.offered.size(), 2u);
	EXPECT_EQ(r.offered[1], (std::set<uint8>{2, 4}));
	act(313);
	EXPECT_EQ(r.offered[2], (std::set<uint8>{0, 2, 4}));
	// Choice 4 ends it; in the changed room there is no talk at all.
	r.answers = {4};
	act(313);
	EXPECT_EQ(r.offered.size(), 4u);
	load({{kFlagPostItem, 1}});
	act(313);
	EXPECT_TRUE(room->offered.empty());
}

TEST_F(Scene7040Test, EntriesAndTheFirstVisitsGreeting) {
	struct Case {
		uint16 state;
		uint8 greeted;
		int x, y;
	};
	const Case cases[] = {{7040, 0, 330, 313}, {7043, 1, 367, 375}, {7041, 0, 600, 306}, {7042, 1, 670, 460}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.state);
		Room &r = load({{kFlagGreeted, c.greeted}}, {}, c.state);
		r.runCustomEntrySequence();
		EXPECT_EQ(r.activeActorX(), c.x);
		EXPECT_EQ(r.activeActorY(), c.y);
		EXPECT_EQ(flag(kFlagGreeted), c.state == 7040 || c.greeted ? 1 : 0);
		EXPECT_NE(r.josephState(), Scene7040::kHeld);
	}
	// Quitting or loading during the walk-in leaves the greeting for the next visit.
	for (Cut cut : {Cut::kQuit, Cut::kLoad}) {
		Room &r = load();
		r.cut = cut;
		r.when = [&r] { return r.activeActorWalking(); };
		r.runCustomEntrySequence();
		EXPECT_EQ(flag(kFlagGreeted), 0);
	}
}

TEST_F(Scene7040Test, TheRoomChangesOnceTheDogHasLeft) {
	for (uint8 postItem : {0, 1}) {
		SCOPED_TRACE((int)postItem);
		Room &r = load({{kFlagPostItem, postItem}});
		EXPECT_EQ(r.isAlternatePaletteResourceActive(), postItem == 1);
		EXPECT_EQ(r.layer(0).visible, postItem == 1);
		EXPECT_EQ(r.layer(1).visible, postItem == 1);
		EXPECT_EQ(r.layer(3).visible, postItem == 0) << "Joseph";
		EXPECT_EQ(r.surfaces().regionTable[RoomFixtures::kRightFloorColour], postItem ? 0 : 1);
		EXPECT_EQ(itemAt(RoomFixtures::kHighItemColour), postItem ? 8 : 2);
		EXPECT_EQ(itemAt(RoomFixtures::kDoorColour), postItem ? 8 : 0);
		const ScenePoint walkTo = postItem ? ScenePoint(242, 326) : ScenePoint(0, 0);
		EXPECT_EQ(r.hotspotTable().actionTarget(2).walkTo, walkTo);
		EXPECT_EQ(r.hotspotTable().actionTarget(8).walkTo, walkTo);
	}
	// Metadata too short for the walk-to points is left alone.
	Room &r = load({{kFlagPostItem, 1}});
	r.resources().metadata.resize(13987);
	r.resources().metadata[13825] = 0;
	r.applySceneStateToHotspotsAndPatches(255);
	EXPECT_EQ(r.resources().metadata[13825], 0);
}

TEST_F(Scene7040Test, TheRoomsClocks) {
	// The changed room: the figure runs frames 2-30 once and rests on image 7;
	// the loop starts turning once the figure is past frame 25.
	Room &r = load({{kFlagPostItem, 1}});
	for (int step = 0; step < 29; step++)
		r.advanceCustomGameplayLoop(75);
	EXPECT_EQ(r.postItemFrame(), 30);
	EXPECT_EQ(Scene7040::kPostItemFrames[r.postItemFrame()], 7);
	EXPECT_NE(r.postItemLoopFrame(), 0);
	for (int step = 0; step < 40; step++) {
		r.advanceCustomGameplayLoop(75);
		EXPECT_EQ(Scene7040::kPostItemFrames[r.postItemFrame()], 7);
	}

	// Joseph: a gesture plays frames 1-6 from rest and returns to rest.
	Room &j = load();
	j.setJosephState(Scene7040::kGesturing);
	for (uint8 frame = 1; frame <= 6; frame++) {
		j.advanceCustomGameplayLoop(75);
		EXPECT_EQ(j.josephFrame(), frame);
	}
	j.advanceCustomGameplayLoop(75);
	EXPECT_EQ(j.josephFrame(), 0);
	EXPECT_NE(j.josephState(), Scene7040::kGesturing);
	// While he talks his idle machine stands still; his talking frames hold
	// the first one for three steps, then never repeat an offset.
	j.speech().startPrimaryDialogueSpeech(0, 7);
	j.setJosephState(Scene7040::kGesturing);
	j.advanceCustomGameplayLoop(750);
	EXPECT_EQ(j.josephFrame(), 0);
	j.primarySpeechAnimationStarted(0, 7);
	j.setPrimarySpeechAnimationFrame(0, 7);
	j.advancePrimarySpeechAnimation(225);
	EXPECT_EQ(j.josephFrame(), 7);
	uint8 last = j.josephFrame();
	for (int step = 0; step < 30; step++) {
		j.advancePrimarySpeechAnimation(75);
		EXPECT_GE(j.josephFrame(), 7);
		EXPECT_LE(j.josephFrame(), 11);
		EXPECT_NE(j.josephFrame(), last);
		last = j.josephFrame();
	}
}

TEST_F(Scene7040Test, ActionsAndRouteLegs) {
	Room &r = load();
	act(315);
	EXPECT_TRUE(razHolds(12));
	act(315);
	EXPECT_TRUE(razHolds(12));
	for (uint16 id : {300, 316, 19})
		EXPECT_FALSE(r.dispatchCustomSceneAction(id)) << id;
	act(301);
	EXPECT_EQ(state().gameplayState, 7031);
	act(304);
	EXPECT_EQ(state().gameplayState, 7060);
	// Inside region 3 a leg toward the upper right faces 1; any other leg is the base's.
	struct Leg {
		uint8 from, to;
		ScenePoint point;
		bool taken;
	};
	const Leg legs[] = {{3, 3, ScenePoint(200, 250), true},
	                    {3, 3, ScenePoint(200, 350), false},
	                    {3, 3, ScenePoint(50, 250), false},
	                    {3, 1, ScenePoint(200, 250), false}};
	for (const Leg &l : legs) {
		ActorPathBuildState walker;
		walker.x = 100;
		walker.y = 300;
		for (bool final : {false, true}) {
			int facing = -1;
			bool restores = false;
			const bool taken =
			    final ? r.customizeRouteFinal(l.from, l.to, walker, l.point.x, l.point.y, facing, restores)
			          : r.customizeRouteSegment(l.from, l.to, walker, l.point, facing, restores);
			EXPECT_EQ(taken, l.taken);
			EXPECT_EQ(facing, l.taken ? 1 : -1);
			EXPECT_FALSE(restores);
		}
	}
}

} // namespace
