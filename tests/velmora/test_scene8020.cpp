// Room 8020: carrying the object off and putting it back, the transformation
// with items 108 and 79, item 93, the way back, the walk bound, and chains
// cut short by a quit or a loaded game.

#include "chapter8_fixture.h"

namespace {

using namespace Velmora;
using namespace Chapter8Fixtures;

// Flag slots in the scene flags. In these tests kFlagObject is 0 while the object is in place, 2
// while it is carried with item 108 in hand, and 1 once it has been transformed.
const uint16 kFlagRemark = 258;
const uint16 kFlagObject = 259;
// Set to 1 while item 93 lies uncovered; action 308 takes the item and clears the flag.
const uint16 kFlagItem93 = 260;

class Scene8020Test : public Chapter8RoomTest {
protected:
	// Each looped case calls load again before setting its flags, so every case starts from the
	// room this call has just loaded.
	Shore &load() { return Chapter8RoomTest::load(room, 8020, 8020, 11); }
	std::unique_ptr<Shore> room;
};

// Action 301 takes the way back. With the object in place or transformed, the state becomes 8011
// and the saved pose is dropped. With the object carried, the state stays 8020 and the pose is
// kept.
TEST_F(Scene8020Test, TheWayBackIsClosedWhileTheObjectIsCarried) {
	const struct {
		uint8 object;
		uint16 stateAfter;
	} cases[] = {{0, 8011}, {1, 8011}, {2, 8020}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.object);
		Shore &r = load();
		flag(kFlagObject) = c.object;
		state().hasSavedActorPose = true;
		EXPECT_TRUE(r.dispatchCustomSceneAction(301));
		EXPECT_EQ(state().gameplayState, c.stateAfter);
		EXPECT_EQ(state().hasSavedActorPose, c.stateAfter == 8020);
	}
}

TEST_F(Scene8020Test, CarryingTheObjectOffAndPuttingItBack) {
	Shore &r = load();
	// The quit lies far past the chain's length, so the chain runs to its end and the quit only
	// bounds a run that would not stop.
	quitAfter(600000);
	EXPECT_TRUE(r.dispatchCustomSceneAction(304));
	EXPECT_EQ(flag(kFlagObject), 2);
	EXPECT_TRUE(holds(108));
	EXPECT_TRUE(r.dispatchCustomSceneAction(311));
	EXPECT_EQ(flag(kFlagObject), 0);
	EXPECT_FALSE(holds(108));
}

TEST_F(Scene8020Test, TheTransformationUsesBothItemsAndUncoversItem93) {
	Shore &r = load();
	quitAfter(600000);
	// Action 310 needs both items in hand and the object carried, so all three are set directly.
	state().addInventoryItem(0, 108);
	state().addInventoryItem(0, 79);
	flag(kFlagObject) = 2;
	EXPECT_TRUE(r.dispatchCustomSceneAction(310));
	EXPECT_FALSE(holds(108));
	EXPECT_FALSE(holds(79));
	EXPECT_EQ(flag(kFlagObject), 1);
	EXPECT_EQ(flag(kFlagItem93), 1);
	EXPECT_EQ(r.foregroundMode(), Scene8020::kTransformedResting);
	EXPECT_FALSE(r.foregroundSequenceActive());
	EXPECT_TRUE(r.dispatchCustomSceneAction(308));
	EXPECT_TRUE(holds(93));
	EXPECT_EQ(flag(kFlagItem93), 0);
}

TEST_F(Scene8020Test, InterruptedChainsWriteNoItems) {
	const struct {
		const char *name;
		uint16 action;
		uint8 objectBefore;
		bool leave;
	} cases[] = {{"pickup, quit", 304, 0, false},     {"pickup, load", 304, 0, true},
	             {"item 93, quit", 308, 1, false},    {"item 93, load", 308, 1, true},
	             {"put back, quit", 311, 2, false},   {"transformation, load", 310, 2, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Shore &r = load();
		flag(kFlagObject) = c.objectBefore;
		flag(kFlagItem93) = c.action == 308 ? 1 : 0;
		if (c.objectBefore == 2) {
			state().addInventoryItem(0, 108);
			state().addInventoryItem(0, 79);
		}
		// A leave time 30 ms ahead cuts the chain as a loaded game would, and quitAfter(30) cuts
		// it with a quit; either one comes before the chain's item write.
		if (c.leave)
			r.leaveAtMillis = millis() + 30;
		else
			quitAfter(30);
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		// Item 108 is held afterwards only in the two cases that gave it beforehand: the cut
		// pickup adds nothing, and the cut put-back or transformation removes nothing.
		EXPECT_EQ(holds(108), c.objectBefore == 2);
		EXPECT_FALSE(holds(93));
		if (c.objectBefore == 2) {
			EXPECT_TRUE(holds(79));
		}
		if (c.action == 310) {
			EXPECT_NE(flag(kFlagObject), 1); // set only when the transformation frames ran to their end
		}
		EXPECT_EQ(flag(kFlagItem93), c.action == 308 ? 1 : 0);
	}
}

TEST_F(Scene8020Test, EscapeCannotCutTheOverlaysShort) {
	const struct {
		uint16 action;
		uint8 objectBefore, objectAfter;
		uint8 item;
		bool holdsAfter;
	} cases[] = {{304, 0, 2, 108, true}, {311, 2, 0, 108, false}, {308, 1, 1, 93, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.action);
		Shore &r = load();
		flag(kFlagObject) = c.objectBefore;
		flag(kFlagItem93) = 1;
		if (c.objectBefore == 2)
			state().addInventoryItem(0, 108);
		Common::Event escape;
		escape.type = Common::EVENT_KEYDOWN;
		escape.kbd.keycode = Common::KEYCODE_ESCAPE;
		// The Escape lands 80 ms into the overlay and the late quit only bounds the run. Each
		// action still makes its full writes; for example, 308 leaves the object at 1, item 93
		// held and its flag at 0.
		script({{80, escape}, {600000, ChapterRoomFixtures::quitEvent()}});
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(flag(kFlagObject), c.objectAfter);
		EXPECT_EQ(holds(c.item), c.holdsAfter);
		EXPECT_EQ(flag(kFlagItem93), c.action == 308 ? 0 : 1);
	}
}

// In these cases X below 280, or below 317 when the object is transformed, is raised to that
// bound; X above 1023 is lowered to 1023; and a Y of 900 is brought into 0 to 479.
TEST_F(Scene8020Test, WalkTargetsKeepLeftOfTheBound) {
	const struct {
		uint8 object;
		int x, expectedX;
	} cases[] = {{0, 100, 280}, {1, 100, 317}, {2, 100, 280}, {0, 2000, 1023}, {1, 600, 600}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.x);
		Shore &r = load();
		flag(kFlagObject) = c.object;
		int x = c.x, y = 900;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(x, c.expectedX);
		EXPECT_GE(y, 0);
		EXPECT_LE(y, 479);
	}
}

TEST_F(Scene8020Test, AWalkTargetOnFloorMovesToTheNearestOtherFloorRow) {
	// The test room is floor from row 200 down: a point inside it moves one row up,
	// one on the top floor row one row down; from above, the top floor row is found.
	const struct {
		int y, expectedY;
	} cases[] = {{300, 299}, {479, 478}, {200, 201}, {150, 200}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.y);
		Shore &r = load();
		int x = 600, y = c.y;
		EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
		EXPECT_EQ(x, 600);
		EXPECT_EQ(y, c.expectedY);
	}
}

TEST_F(Scene8020Test, TheEntryRemarkFollowsACompleteWalkInOnce) {
	Shore &r = load();
	quitAfter(600000);
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(kFlagRemark), 1);
	EXPECT_EQ(r.activeActorX(), 540);
	EXPECT_EQ(r.activeActorY(), 401);
}

TEST_F(Scene8020Test, TheTransformedObjectRestsOnItsOwnFrame) {
	for (uint8 object : {0, 1}) {
		Shore &r = load();
		flag(kFlagObject) = object;
		// The reset reads the object flag, so the flag must be set first. The transformed object
		// rests on frame 23, any other on frame 0.
		r.resetForegroundLayer();
		EXPECT_EQ(r.foregroundMode(), object == 1 ? Scene8020::kTransformedResting : Scene8020::kResting);
		EXPECT_EQ(r.layerStack().layers()[0].sprite.frame, object == 1 ? 23 : 0);
		r.advanceForegroundLayer(75 * 400); // long enough for every mode to come round
		EXPECT_LE(r.layerStack().layers()[0].sprite.frame, 33);
	}
}

} // namespace
