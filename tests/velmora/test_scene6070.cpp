// Room 6070, where Raz is found: the hotspots and floors before and after
// the discovery and the rescue, the discovery, the conversation that ends
// the chapter here, the hand-over into Raz's inventory, the routes, the
// cut-scenes, and what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter6/scene6070.h"
#include "rooms/actor_path.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;

// The item number of Raz's hotspot. It is both the click target in give and the column used for
// the relation entries in load.
const uint8 kRazItem = 4;
// The action each relation entry on Raz is set to, so every item given to her runs the same
// hand-over.
const uint16 kGiveAction = 308;

/** The room, given items by the player's relation clicks on Raz. */
class GivingRoom : public AnsweringRoom<Scene6070> {
public:
	using AnsweringRoom<Scene6070>::AnsweringRoom;
	/** Gives `item` to Raz the way the player does: a relation click on her, then the turn in place. */
	void give(uint8 item) {
		// The click carries relation mode 1 with the given item, which the room looks up among the
		// relation entries set up in load. The 250 ms advance then lets the turn in place finish
		// before the test checks the inventories.
		GameplayLoopCursorState click;
		click.item = kRazItem;
		click.relationActive = true;
		click.relationMode = 1;
		click.relationItem = item;
		handleLeftClick(click);
		advanceConcurrentActorPath(250);
	}
};

class Scene6070Test : public ChapterRoomTest {
protected:
	GivingRoom &load(uint16 roomState = 6070, uint8 doorItem = 4, uint8 rightFloor = 2) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(6070);
		f.chunks[3][256 + kDoorColour] = doorItem;
		// This colour's entry in chunk 3 decides which floor value the right floor is loaded with.
		f.chunks[3][RoomFixtures::kRightFloorColour] = rightFloor;
		f.chunks[14] = f.chunks[1]; // the gathering's palette
		// Every item given to Raz runs the hand-over, turning in place.
		for (uint item = 1; item <= 120; ++item)
			VelmoraFixtures::setUint16LE(f.chunks[4], SceneHotspotTable::kMetadataRelations1 + 4 * (item * 21 + kRazItem),
			                             kGiveAction);
		f.resource003 = conversationStageText({607, 609}, {99, 15});
		installChapterRoom(folder, 6070, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		room = std::make_unique<GivingRoom>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	void act(uint16 action) { EXPECT_TRUE(room->dispatchCustomSceneAction(action)) << action; }
	std::unique_ptr<GivingRoom> room;
};

TEST_F(Scene6070Test, HotspotsAndFloorsFollowTheStory) {
	struct Case {
		uint8 loadedItem, rightFloor, found, rescued;
		uint8 item;
		bool rightWalkable;
	};
	// Each row is the loaded item, the right floor, flags 249 and 250, the expected item and
	// whether x 700 is walkable. For example, floor 9 stays walkable until both flags are 1. Floor
	// 10 is blocked by flag 250 alone. Loaded item 3 with floor 7 keeps item 3 and is not
	// walkable.
	const Case cases[] = {{4, 2, 0, 0, 1, true},  {4, 2, 1, 0, 4, true},  {4, 9, 0, 0, 1, true},
	                      {4, 9, 1, 1, 4, false}, {4, 10, 0, 1, 1, false}, {4, 10, 0, 0, 1, true},
	                      {3, 7, 0, 0, 3, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "floor " << (int)c.rightFloor << " found " << (int)c.found << " rescued "
		                                << (int)c.rescued);
		GivingRoom &r = load(6070, c.loadedItem, c.rightFloor);
		flag(249) = c.found;
		flag(250) = c.rescued;
		r.applySceneStateToHotspotsAndPatches(0);
		EXPECT_EQ(itemOf(kDoorColour), c.item);
		EXPECT_EQ(r.walkableMaskAt(700, 300) != 0, c.rightWalkable);
		// Raz's layer is visible only once flag 249 is set.
		EXPECT_EQ(r.layerStack().activeLayer(0)->sprite.visible, c.found != 0);
	}
	// This entry is read only after the last load, so it reflects the state that load left.
	EXPECT_EQ(state().inventoryFixedActions[33 * 8 + 8], 1);
}

TEST_F(Scene6070Test, TheDiscoveryComesOnce) {
	GivingRoom &r = load();
	// The discovery sets flag 249, leaves the door colour mapped to 4, and ends with the layer on
	// frame 14 and the second actor idle. A second 303 changes nothing.
	act(303);
	EXPECT_EQ(flag(249), 1);
	EXPECT_EQ(itemOf(kDoorColour), 4);
	EXPECT_FALSE(r.zivBusy());
	EXPECT_EQ(r.zivTalkMode(), 0);
	EXPECT_EQ(r.layerStack().activeLayer(0)->sprite.frame, 14);
	act(303);
	EXPECT_EQ(flag(249), 1);
	// A leave request and a quit 300 ms in are both checked. Neither may set flag 249 or leave the
	// second actor busy.
	for (bool leave : {false, true}) {
		load();
		if (leave)
			engine->requestLeaveCurrentFlow();
		else
			quitAfter(300);
		act(303);
		EXPECT_EQ(flag(249), 0);
		EXPECT_FALSE(room->zivBusy());
	}
}

TEST_F(Scene6070Test, TheConversationsFirstChoiceEndsTheChapterHere) {
	GivingRoom &r = load();
	flag(249) = 1;
	// Answers 1 and 2 take three menus and keep the room in 6070. In the next run, answer 0 alone
	// moves to 7100 and leaves every palette byte at 0.
	r.answers = {1, 2};
	act(306);
	EXPECT_EQ(r.menusShown, 3);
	EXPECT_EQ(state().gameplayState, 6070);
	GivingRoom &last = load();
	last.answers = {0};
	act(306);
	EXPECT_EQ(state().gameplayState, 7100);
	for (byte b : last.surfaces().workingPalette)
		ASSERT_EQ(b, 0) << "behind the curtain";
	GivingRoom &cut = load();
	cut.answers = {0};
	// A quit 1500 ms into the ending keeps the state at 6070.
	quitAfter(1500);
	act(306);
	EXPECT_EQ(state().gameplayState, 6070);
}

TEST_F(Scene6070Test, ItemsChangeHandsIntoRazsInventory) {
	struct Case {
		uint8 given, counterpart;
		bool counterpartHeld;
	};
	// Each row gives an item and the item Raz must hold afterwards. For example, 3 gives 23 and
	// 101 gives 33. For 45, Raz already holds 26, so her count must not grow.
	const Case cases[] = {{3, 23, false}, {101, 33, false}, {97, 20, false}, {45, 26, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.given);
		GivingRoom &r = load();
		state().addInventoryItem(0, c.given);
		if (c.counterpartHeld)
			state().addInventoryItem(1, c.counterpart);
		const uint8 razCount = state().inventoryCounts[1];
		r.give(c.given);
		EXPECT_FALSE(state().holdsInventoryItem(0, c.given));
		EXPECT_TRUE(state().holdsInventoryItem(1, c.counterpart));
		EXPECT_EQ(state().inventoryCounts[1], razCount + (c.counterpartHeld ? 0 : 1));
	}
	// These items are refused and stay with the player.
	for (uint8 refused : {33, 4, 102, 2}) {
		GivingRoom &r = load();
		state().addInventoryItem(0, refused);
		r.give(refused);
		EXPECT_TRUE(state().holdsInventoryItem(0, refused)) << (int)refused;
	}
	GivingRoom &r = load();
	state().addInventoryItem(0, 3);
	quitAfter(500); // during the hand-over
	r.give(3);
	EXPECT_TRUE(state().holdsInventoryItem(0, 3)) << "nothing changes hands after a quit";
	EXPECT_FALSE(state().holdsInventoryItem(1, 23));
}

TEST_F(Scene6070Test, RoutesAreRewrittenByTheStartPoint) {
	GivingRoom &r = load();
	// The route table is taken by reference, so each prepare call's rewrite is visible through
	// `routes`.
	Common::Array<uint8> &routes = r.pathController().routeTable();
	ASSERT_GT(routes.size(), 819u);
	struct Case {
		int x, y;
		uint32 at;
		uint8 a, b, c;
	};
	// The start point decides both the offset and the values written. x 599 writes at 817: 4, 3, 1
	// for y 400 and 6, 5, 1 for y 399. x 600 writes at 437: 3, 4, 2 for y 360 and 5, 6, 2 for y
	// 359.
	const Case cases[] = {{599, 400, 817, 4, 3, 1}, {599, 399, 817, 6, 5, 1}, {600, 360, 437, 3, 4, 2},
	                      {600, 359, 437, 5, 6, 2}};
	for (const Case &c : cases) {
		r.prepareCustomActorPathRoute(c.x, c.y);
		EXPECT_EQ(routes[c.at], c.a);
		EXPECT_EQ(routes[c.at + 1], c.b);
		EXPECT_EQ(routes[c.at + 2], c.c);
	}
	int facing = -1;
	bool restore = false;
	// Only x 944 gets a customised final leg, facing 1. x 943 does not.
	EXPECT_TRUE(r.customizeRouteFinal(1, 1, ActorPathBuildState(), 944, 300, facing, restore));
	EXPECT_EQ(facing, 1);
	EXPECT_FALSE(r.customizeRouteFinal(1, 1, ActorPathBuildState(), 943, 300, facing, restore));
	// Segment 7 to 1 is customised with facing 4, but the reverse direction is not.
	EXPECT_TRUE(r.customizeRouteSegment(7, 1, ActorPathBuildState(), ScenePoint(0, 0), facing, restore));
	EXPECT_EQ(facing, 4);
	EXPECT_FALSE(r.customizeRouteSegment(1, 7, ActorPathBuildState(), ScenePoint(0, 0), facing, restore));
}

TEST_F(Scene6070Test, TheCutScenesHandOver) {
	struct Case {
		uint16 state;
		uint16 stateAfter;
		uint8 foundAfter;
	};
	// Entry state 6072 hands over to 7101 with Raz found. Entry state 6073 hands over to 6090
	// without her.
	for (const Case &c : {Case{6072, 7101, 1}, Case{6073, 6090, 0}}) {
		GivingRoom &r = load(c.state);
		r.runCustomEntrySequence();
		EXPECT_EQ(state().gameplayState, c.stateAfter);
		EXPECT_EQ(flag(249), c.foundAfter);
		EXPECT_FALSE(r.zivBusy());
	}
	for (uint16 roomState : {6072, 6073}) {
		GivingRoom &r = load(roomState);
		// A quit 1000 ms into either cut-scene leaves the entry state unchanged.
		quitAfter(1000);
		r.runCustomEntrySequence();
		EXPECT_EQ(state().gameplayState, roomState);
	}
}

TEST_F(Scene6070Test, ActionsAndWaysOut) {
	for (uint16 id : {301, 302, 305, 307, 309, 310, 311})
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	// The state is read after 311 ran last in the loop. Without flag 250, 311 leaves the room in
	// 6070.
	EXPECT_EQ(state().gameplayState, 6070) << "311 waits for the rescue";
	EXPECT_FALSE(load().dispatchCustomSceneAction(312));
	load();
	flag(250) = 1;
	act(311);
	EXPECT_EQ(state().gameplayState, 6080);
	load();
	// Action 304 leads back to state 6052.
	act(304);
	EXPECT_EQ(state().gameplayState, 6052);
}

} // namespace
