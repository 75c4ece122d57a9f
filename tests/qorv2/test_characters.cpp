// Characters: walk speed, facing, arrival, stepping, blocked walks, route legs,
// pickups and the animation frames they show.

#include "world_fixture.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

using Qorv2Characters = WorldFixture;

// Builds a heap Character tied to the object. Copying yOffset into the vertical target leaves no
// vertical motion pending, and resetting the walk path starts it with an empty route. The caller
// takes ownership.
Character *bind(GameObject *o) {
	Character *c = new Character();
	c->_object = o;
	c->_verticalTarget = o->yOffset;
	resetCharacterWalkPath(c);
	return c;
}

TEST_F(Qorv2Characters, WalkSpeed) {
	Qorv2Engine &e = world(false, false);
	GameObject *o = actor(1, 1, Common::Point(10, 50));
	std::unique_ptr<Character> c(bind(o));
	struct Case {
		const char *name;
		uint16 setting, base, horizon, factor;
		int16 y;
		int speed;
	} cases[] = {
	    {"setting 0 counts as 2", 0, 100, 0, 0, 50, 2},
	    {"too slow becomes 1", 2, 40, 0, 0, 50, 1},
	    {"perspective grows with y", 4, 50, 0, 100, 100, 6},
	    {"above the horizon", 10, 100, 100, 50, 0, 5},
	    {"large words do not overflow", 0xFFFF, 0xFFFF, 0, 0xFFFF, 0x7FFF, 0xFFFF},
	};
	// Every case rewrites the 21-entry setup array and the three perspective values, so nothing
	// carries over from an earlier case. Word 2 of the setup array holds the speed setting.
	for (const Case &k : cases) {
		o->orientation = 3;
		o->animSlotSetupValues = Common::Array<uint16>(21, 0);
		o->animSlotSetupValues[2] = k.setting;
		e._perspectiveBaseScale = k.base;
		e._perspectiveHorizonY = k.horizon;
		e._perspectiveScaleFactor = k.factor;
		o->position.y = k.y;
		EXPECT_EQ(c->walkSpeed(), k.speed) << k.name;
	}
}

TEST_F(Qorv2Characters, FacingChoice) {
	world(false, false);
	struct Case {
		const char *name;
		Common::Point to;
		uint16 facing;
	} cases[] = {
	    {"up", {50, 10}, 1},     {"right", {90, 50}, 3},     {"down", {50, 90}, 5},   {"left", {10, 50}, 7},
	    {"up-right", {80, 20}, 2}, {"down-right", {80, 80}, 4}, {"down-left", {20, 80}, 6}, {"up-left", {20, 20}, 8},
	    {"steep up-right stays up", {52, 10}, 1},
	};
	for (const Case &k : cases) {
		GameObject *o = actor(1, 1, Common::Point(50, 50));
		// Starting at 13 makes every expected facing a change.
		o->orientation = 13;
		std::unique_ptr<Character> c(bind(o));
		c->setWalkTarget(k.to, false);
		c->update();
		EXPECT_EQ(o->orientation, k.facing) << k.name;
		EXPECT_EQ(o->position, Common::Point(50, 50)) << k.name << ": the leg's first update only turns";
	}
	// This object is built with a different fourth fixture argument. Its facing is expected to go
	// from 9 to 1, not to the 3 that a walk to the right gives above.
	GameObject *o = actor(1, 1, Common::Point(50, 50), 2);
	o->orientation = 9;
	std::unique_ptr<Character> c(bind(o));
	c->setWalkTarget(Common::Point(90, 50), false);
	c->update();
	EXPECT_EQ(o->orientation, 1) << "without a walking slot for the facing the old facing stays";
}

TEST_F(Qorv2Characters, WalksArrivesAndStands) {
	Qorv2Engine &e = world(false, false);
	GameObject *o = actor(1, 1, Common::Point(10, 10));
	std::unique_ptr<Character> c(bind(o));
	c->setWalkTarget(Common::Point(20, 10), false);
	int updates = 0;
	// The loop is capped at 50 updates so a walk that never arrives fails the test instead of
	// hanging.
	while (!c->hasArrived() && updates++ < 50)
		c->update();
	// Walking facing 3 becomes standing facing 11 on arrival.
	EXPECT_EQ(o->orientation, 11) << "walking right becomes standing right";
	EXPECT_TRUE(e._repeatRunRequested);
	EXPECT_LE(ABS(o->position.x - 20), 2) << "within the speed of the target";

	e._repeatRunRequested = false;
	// Facing 12 is a standing value, and an update with no walk left must neither change it nor
	// ask for a repeat run.
	o->orientation = 12;
	c->update();
	EXPECT_EQ(o->orientation, 12);
	EXPECT_FALSE(e._repeatRunRequested) << "a standing object stays as it is";

	o->snapToTarget = true;
	o->orientation = 3;
	c->setWalkTarget(Common::Point(31, 10), false);
	for (int i = 0; i < 50 && !c->hasArrived(); i++)
		c->update();
	EXPECT_EQ(o->position, Common::Point(31, 10)) << "snap puts it exactly on the target";
}

TEST_F(Qorv2Characters, ABlockedWalkStopsAtTheLastWalkablePoint) {
	Qorv2Engine &e = world(false, false);
	// Value 0xFF blocks columns 30 to 39 on every row. The target x = 35 lies inside that band.
	for (int y = 0; y < 200; y++)
		for (int x = 30; x < 40; x++)
			*(byte *)e._pathfinding._walkMap.getBasePtr(x, y) = 0xFF;
	GameObject *o = actor(1, 1, Common::Point(10, 10));
	std::unique_ptr<Character> c(bind(o));
	c->setWalkTarget(Common::Point(35, 10), false);
	for (int i = 0; i < 50 && !c->hasArrived(); i++)
		c->update();
	EXPECT_TRUE(c->hasArrived());
	EXPECT_LT(o->position.x, 30);
	EXPECT_GE(o->position.x, 25);
	// The walk target is rewritten to the point where the object stopped, which is what makes
	// hasArrived true.
	EXPECT_EQ(c->_walkTarget, o->position);
}

TEST_F(Qorv2Characters, ARouteLegLandsOnItsNode) {
	Qorv2Engine &e = world(false, false);
	Pathfinding &pf = e._pathfinding;
	// Row 50 is blocked everywhere except x = 100. A walk from y 40 to y 60 must therefore pass
	// through that one gap.
	for (int x = 0; x < 320; x++)
		if (x != 100)
			*(byte *)pf._walkMap.getBasePtr(x, 50) = 0xFF;
	for (const Common::Point &p : {Common::Point(100, 45), Common::Point(100, 55)}) {
		PathfindingPoint node;
		node.x = p.x;
		node.y = p.y;
		// The first node links to 2 and the second to 1, so the two nodes link to each other.
		node.links.push_back(pf._nodes.empty() ? 2 : 1);
		pf._nodes.push_back(node);
	}
	// The node count is set by hand because the test fills _nodes directly.
	pf._nodeCount = 2;
	GameObject *o = actor(1, 1, Common::Point(60, 40));
	std::unique_ptr<Character> c(bind(o));
	c->setWalkTarget(Common::Point(60, 60), false);
	ASSERT_EQ(c->_route.size(), 2u);
	// The first leg heads for the node above the gap.
	EXPECT_EQ(c->_waypoint, Common::Point(100, 45));
	bool landed = false;
	for (int i = 0; i < 200 && !c->hasArrived(); i++) {
		c->update();
		landed = landed || o->position == Common::Point(100, 45);
	}
	EXPECT_TRUE(landed) << "the object stands exactly on the node before the next leg";
	EXPECT_TRUE(c->hasArrived());
	EXPECT_LE(ABS(o->position.y - 60), 2);
}

TEST_F(Qorv2Characters, ARestoredRouteThroughMissingNodesIsDropped) {
	Qorv2Engine &e = world(false, false);
	PathfindingPoint node;
	e._pathfinding._nodes.push_back(node);
	e._pathfinding._nodeCount = 1;
	GameObject *o = actor(1, 1, Common::Point(10, 10));
	o->savedWalk.valid = true;
	o->savedWalk.target = Common::Point(40, 10);
	// The graph has one node. Route {1} names only that node and is kept, while {1, 2} names a
	// missing node 2, so the whole route is dropped.
	for (const std::vector<uint16> &route : {std::vector<uint16>{1}, std::vector<uint16>{1, 2}}) {
		o->savedWalk.route = Common::Array<uint16>(route.data(), route.size());
		o->savedWalk.routeIndex = 0;
		std::unique_ptr<Character> c(bind(o));
		exec().restoreWalkRuntime(c.get(), o);
		EXPECT_EQ(c->_route.size(), route.size() == 1 ? 1u : 0u);
		EXPECT_EQ(c->_walkTarget, Common::Point(40, 10)) << "the walk itself stays";
	}
}

TEST_F(Qorv2Characters, VerticalMotionFollowsThePixelsWalked) {
	world(false, false);
	GameObject *o = actor(1, 1, Common::Point(10, 10));
	std::unique_ptr<Character> c(bind(o));
	c->setWalkTarget(Common::Point(30, 10), false);
	// With a step of 1 over a distance of 5, yOffset should reach 4 during the 20-pixel walk and
	// leave no motion pending.
	c->_verticalTarget = 4;
	c->_verticalStep = 1;
	c->_verticalDistance = 5;
	for (int i = 0; i < 40 && !c->hasArrived(); i++)
		c->update();
	EXPECT_EQ(o->yOffset, 4);
	EXPECT_FALSE(c->hasPendingVerticalMotion());
}

TEST_F(Qorv2Characters, APickupTransfersTheItemAndEnds) {
	Qorv2Engine &e = world(false);
	GameObject *o = actor(1, 1, Common::Point(10, 10));
	GameObject *item = actor(2, 1, Common::Point(12, 10));
	Character *c = bind(o);
	// This Character is handed to the view's list instead of a unique_ptr, and
	// rebuildCharacterLookupTable lets the executor find it by actor number.
	view()._characters.push_back(c);
	view().rebuildCharacterLookupTable();
	Script::ScriptExecutor &x = exec();
	x._pickupActive = true;
	x._pickupActor = 1;
	x._savedCursorMode = Script::kMouseLook;
	x._walkWaitObject = 1;
	// These values stand for the state of an interaction still in progress. The test checks that
	// the end of the pickup clears the interaction target and the walk wait, and restores the
	// saved cursor mode.
	x._interactionTarget1 = 0x402;
	o->pickupFrameStart = 2;
	o->pickupFrameEnd = 3;
	c->startPickup(item);
	EXPECT_EQ(c->_walkTarget, Common::Point(12, 10));
	c->_savedAnim = 13;
	// The object starts in the pickup animation. _savedAnim holds the facing it returns to
	// afterwards.
	o->orientation = Character::kPickupAnim;
	// Three updates reach the pickup's start frame, 2, where the item changes owner. The pickup is
	// still active until the fourth update passes the end frame, 3.
	for (int i = 0; i < 3; i++)
		c->update();
	EXPECT_EQ(item->owner, 0x401) << "the item changed hands at the start step";
	EXPECT_TRUE(x._pickupActive);
	c->update();
	EXPECT_FALSE(x._pickupActive);
	EXPECT_EQ(o->orientation, 13);
	EXPECT_EQ(x._walkWaitObject, 0);
	EXPECT_EQ(x._interactionTarget1, 0);
	EXPECT_EQ(x._cursorMode, Script::kMouseLook);
	EXPECT_TRUE(e._repeatRunRequested);
}

TEST_F(Qorv2Characters, FramesAndPortraitsNeverReadPastTheirBlob) {
	world(false, false);
	GameObject *o = actor(1, 1, Common::Point(10, 10), 19);
	std::unique_ptr<Character> c(bind(o));
	o->orientation = 3;
	AnimFrame frame;
	ASSERT_TRUE(c->fillCurrentAnimationFrame(0, frame));
	EXPECT_EQ(frame.width, 2);
	// Asking for a portrait returns a new frame, which the unique_ptr frees.
	std::unique_ptr<AnimFrame> portrait(c->getCurrentPortrait(true, 0));
	ASSERT_TRUE(portrait);
	EXPECT_EQ(portrait->width, 2);

	// Cut the blobs inside their frames' pixels.
	for (uint16 slot : {3, 18, 19})
		o->animSlotBlobs[slot - 1].resize(o->animSlotBlobs[slot - 1].size() - 1);
	EXPECT_FALSE(c->fillCurrentAnimationFrame(0, frame));
	EXPECT_EQ(c->getCurrentPortrait(true, 0), nullptr);
	EXPECT_EQ(c->getCurrentPortrait(false, 0), nullptr);

	// Index 18 is slot 19, and indices 17 and 2 are slots 18 and 3.
	o->animSlotBlobs[18].clear();
	o->animSlotBlobs[17] = o->animSlotBlobs[2] = Common::Array<byte>();
	EXPECT_EQ(c->getCurrentPortrait(true, 0), nullptr) << "an empty slot 18 without slot 19 gives none";
}

} // namespace
