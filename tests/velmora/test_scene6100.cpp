// Room 6100, Charlie's room: the hotspots with and without Charlie and his
// briefcase, the depth rule and thresholds, the two walking legs, the
// entries, his idle, the conversation, the briefcase and the envelope, and
// what interruptions leave behind.

#include "chapter_room_fixture.h"

#include "chapter6/scene6100.h"
#include "rooms/actor_path.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using RoomFixtures::kDoorColour;
using RoomFixtures::kHighItemColour;
using RoomFixtures::kRightFloorColour;

// Checks room 6100, where flag 254 tracks Charlie (0 once he has left, 1 when present, 2 after a
// greeting or conversation) and flag 255 tracks the briefcase. The fixture sets both flags after
// the engine starts and before the room is built. Room wraps Scene6100 in AnsweringRoom, whose
// answers queue and menusShown count the tests fill and read. itemOf reads the hotspot colour map
// and charlie() reads layer 0, so tests can check hotspots, walkable regions and Charlie's sprite
// after entries, dialogue and actions. quitAfter() checks what a cut-short sequence leaves
// written.
class Scene6100Test : public ChapterRoomTest {
protected:
	using Room = AnsweringRoom<Scene6100>;

	/** The right floor is region 4, the door is Charlie (item 3) and the high colour the briefcase (item 7). */
	Room &load(uint8 charlie = 1, uint8 briefcase = 1) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(6100);
		f.chunks[3][kRightFloorColour] = 4;
		f.chunks[3][256 + kHighItemColour] = 7;
		f.resource003 = conversationStageText({610}, {99, 9});
		installChapterRoom(folder, 6100, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 6100;
		// The flags are written between makeEngine and the constructor, so the room already sees
		// them when it loads.
		flag(254) = charlie;
		flag(255) = briefcase;
		room = std::make_unique<Room>(engine.get());
		loadForActions(*room);
		return *room;
	}
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	const ResourceSpriteLayer &charlie() { return room->layerStack().activeLayer(0)->sprite; }
	std::unique_ptr<Room> room;
};

TEST_F(Scene6100Test, CharlieAndTheBriefcaseShapeTheHotspots) {
	struct Case {
		uint8 charlie, briefcase;
		uint8 doorItem, highItem, rightRegion;
	};
	// With Charlie (flag 254 not 0), the door colour is item 3 and the right floor is region 0.
	// Without him the door item is 0, the floor becomes region 1 in both the walkable mask and the
	// region table, and item 7's walk target moves to (228, 479). Only flag 255 decides whether
	// the high colour is item 7.
	for (const Case &c : {Case{1, 1, 3, 7, 0}, Case{2, 0, 3, 0, 0}, Case{0, 1, 0, 7, 1}, Case{0, 0, 0, 0, 1}}) {
		Scene6100 &r = load(c.charlie, c.briefcase);
		EXPECT_EQ(itemOf(kDoorColour), c.doorItem) << (int)c.charlie << (int)c.briefcase;
		EXPECT_EQ(itemOf(kHighItemColour), c.highItem) << (int)c.charlie << (int)c.briefcase;
		EXPECT_EQ(r.surfaces().walkableMask[kRightFloorColour], c.rightRegion);
		EXPECT_EQ(r.surfaces().regionTable[kRightFloorColour], c.rightRegion);
		EXPECT_EQ(charlie().visible, c.charlie != 0);
		const ScenePoint walkTo = r.hotspotTable().actionTarget(7).walkTo;
		EXPECT_EQ(walkTo == ScenePoint(228, 479), c.charlie == 0);
	}
	Scene6100 &r = load(0);
	// The loaded palette mask is cut to 511 entries; bringing Charlie back and reapplying the
	// state then keeps door item 0, although the call still returns true.
	r.surfaces().loadedPaletteMask.resize(511);
	flag(254) = 1;
	EXPECT_TRUE(r.applyCustomSceneStateToHotspotsAndPatches(0));
	EXPECT_EQ(itemOf(kDoorColour), 0) << "a short mask leaves the hotspots as they were";
}

TEST_F(Scene6100Test, DepthRuleAndThresholds) {
	Scene6100 &r = load();
	// x 275 and x 612 use the depth test while 276 and 611 do not, which marks both edges of the
	// band drawn without it.
	for (const auto &[x, depth] : {std::pair<int, bool>(275, true), {276, false}, {611, false}, {612, true}})
		EXPECT_EQ(r.shouldUseActorDepthTest(x, 300), depth) << x;
	r.surfaces().baseDepthThresholds = Common::Array<uint16>(5, 300);
	// With five thresholds of 300, compositing in region 3 sets threshold 3 to 999 and regions 1
	// and 4 set it to 0, while threshold 2 stays 300. With only three thresholds there is no index
	// 3 and the array is not grown.
	for (const auto &[region, threshold] : {std::pair<uint8, uint16>(3, 999), {1, 0}, {4, 0}}) {
		r.prepareCustomComposite(true, 0, 400, 300, region);
		EXPECT_EQ(r.surfaces().workingDepthThresholds[3], threshold) << (int)region;
		EXPECT_EQ(r.surfaces().workingDepthThresholds[2], 300);
	}
	r.surfaces().baseDepthThresholds = Common::Array<uint16>(3, 300);
	r.prepareCustomComposite(true, 0, 400, 300, 3);
	EXPECT_EQ(r.surfaces().workingDepthThresholds.size(), 3u);
}

TEST_F(Scene6100Test, TwoLegsWalkWithAnotherFacingsSteps) {
	Scene6100 &r = load();
	int facing = -1;
	bool restore = false;
	// Leg 1 to 3 is not customised and leaves facing at -1. Leg 3 to 1 is customised: it sets
	// facing 4, asks for a restore and replaces facing 4's 12-entry block (index 48 = 12 × 4) with
	// the first 12 entries of kActorPathStepDeltaTableSetB4.
	EXPECT_FALSE(r.customizeRouteSegment(1, 3, ActorPathBuildState(), ScenePoint(0, 0), facing, restore));
	EXPECT_EQ(facing, -1);
	EXPECT_TRUE(r.customizeRouteSegment(3, 1, ActorPathBuildState(), ScenePoint(0, 0), facing, restore));
	EXPECT_EQ(facing, 4);
	EXPECT_TRUE(restore);
	for (uint32 i = 0; i < 12; i++)
		EXPECT_EQ(r.pathController().stepDeltas()[48 + i], kActorPathStepDeltaTableSetB4[i]);
	facing = -1;
	// The final leg (1, 1) at y 478 is not taken, while (3, 1) at y 479 is. The taken leg faces 1
	// and fills facing 1's block at index 12 with entries 36 to 47 of the same table.
	EXPECT_FALSE(r.customizeRouteFinal(1, 1, ActorPathBuildState(), 776, 478, facing, restore));
	EXPECT_EQ(facing, -1);
	EXPECT_TRUE(r.customizeRouteFinal(3, 1, ActorPathBuildState(), 776, 479, facing, restore));
	EXPECT_EQ(facing, 1);
	for (uint32 i = 0; i < 12; i++)
		EXPECT_EQ(r.pathController().stepDeltas()[12 + i], kActorPathStepDeltaTableSetB4[36 + i]);
}

TEST_F(Scene6100Test, TheFirstEntryGreetsCharlieWhenHeIsThere) {
	struct Case {
		uint8 visited, charlie;
		uint8 wantCharlie;
		int menus;
	};
	// Without Charlie there is no menu and the actor ends at x 335. On a first visit with Charlie
	// one greeting menu is shown and flag 254 becomes 2. A room already visited skips the greeting
	// and places the actor at x 620. Every case sets flag 253 and leaves no conversation active.
	for (const Case &c : {Case{0, 0, 0, 0}, Case{0, 1, 2, 1}, Case{1, 1, 1, 0}}) {
		Room &r = load(c.charlie);
		flag(253) = c.visited;
		r.runCustomEntrySequence();
		EXPECT_EQ(flag(253), 1);
		EXPECT_EQ(flag(254), c.wantCharlie) << (int)c.visited << (int)c.charlie;
		EXPECT_EQ(r.menusShown, c.menus);
		EXPECT_FALSE(r.conversationActive());
		EXPECT_EQ(r.activeActorX(), c.visited ? 620 : 335);
	}
	Room &cut = load();
	quitAfter(30);
	cut.runCustomEntrySequence();
	EXPECT_EQ(flag(253), 0) << "nothing is written after a quit during the walk in";
}

TEST_F(Scene6100Test, TakenChoicesDisappearAndTheLastOneIsTakenAlone) {
	Room &r = load();
	// Four queued answers end with five menus counted; afterwards flag 254 is 2, the same value a
	// first-entry greeting leaves, and the pose and idle mode are both 0.
	r.answers = {1, 0, 1, 2};
	r.runCharlieDialogue();
	EXPECT_EQ(r.menusShown, 5) << "the back choice alone is taken without its menu";
	EXPECT_EQ(flag(254), 2);
	EXPECT_EQ(r.charliePose(), 0);
	EXPECT_EQ(r.charlieIdleMode(), 0);
	EXPECT_EQ(charlie().frame, 7) << "Charlie back at rest";
	Room &goodbye = load(2);
	// With flag 254 already at 2, answer 4 ends the talk after one menu.
	goodbye.answers = {4};
	goodbye.runCharlieDialogue();
	EXPECT_EQ(goodbye.menusShown, 1);
	Room &away = load(0);
	// Action 303 without Charlie is reported as handled but opens no menu.
	EXPECT_TRUE(away.dispatchCustomSceneAction(303));
	EXPECT_EQ(away.menusShown, 0);
}

TEST_F(Scene6100Test, CharlieIdlesAndBlinksInConversation) {
	Scene6100 &r = load();
	bool rested = false;
	// 3000 idle steps keep Charlie within frames 0 to 7 and must reach frame 0 at least once.
	for (int i = 0; i < 3000; i++) {
		r.advanceCharlieIdle(75);
		ASSERT_LE(charlie().frame, 7);
		rested |= charlie().frame == 0;
	}
	EXPECT_TRUE(rested);
	// Each pose has its own base frame: 16 for pose 0, 24 for pose 1 and 78 for pose 2. The
	// conversation idle only toggles between base and base + 4, and
	// primarySpeechAnimationBaseFrame(0) returns that same base.
	for (const auto &[pose, base] : {std::pair<uint8, uint8>(0, 16), {1, 24}, {2, 78}}) {
		r.setCharliePose(pose);
		r.layerStack().setLayerFrame(0, base);
		bool blinked = false;
		for (int i = 0; i < 300; i++) {
			r.advanceCharlieConversationIdle(125);
			ASSERT_TRUE(charlie().frame == base || charlie().frame == base + 4) << (int)pose;
			blinked |= charlie().frame == base + 4;
		}
		EXPECT_TRUE(blinked) << (int)pose;
		EXPECT_EQ(r.primarySpeechAnimationBaseFrame(0), base);
	}
	// After the loop, speaker 1's base frame is 41.
	EXPECT_EQ(r.primarySpeechAnimationBaseFrame(1), 41);
}

TEST_F(Scene6100Test, TheBriefcase) {
	Scene6100 &here = load(1);
	// Action 309 takes nothing while Charlie is there. Without him and with flag 255 set, it gives
	// item 101, clears flag 255 and removes the high colour's item. With flag 255 already 0 it
	// gives nothing.
	here.dispatchCustomSceneAction(309);
	EXPECT_FALSE(holds(101)) << "not while Charlie is there";
	EXPECT_EQ(flag(255), 1);
	Scene6100 &r = load(0);
	r.dispatchCustomSceneAction(309);
	EXPECT_TRUE(holds(101));
	EXPECT_EQ(flag(255), 0);
	EXPECT_EQ(itemOf(kHighItemColour), 0);
	EXPECT_FALSE(r.poseTransitionActive());
	Scene6100 &gone = load(0, 0);
	gone.dispatchCustomSceneAction(309);
	EXPECT_FALSE(holds(101));
	// Quits at 30 and at 400 both stop before item 101 is added.
	for (uint32 quitAt : {30u, 400u}) {
		Scene6100 &cut = load(0);
		quitAfter(quitAt);
		cut.dispatchCustomSceneAction(309);
		EXPECT_FALSE(holds(101)) << quitAt;
	}
}

TEST_F(Scene6100Test, TheEnvelopeSendsCharlieAway) {
	// Action 311 needs item 105 held by character 0; without it flag 254 stays 1.
	Scene6100 &without = load();
	without.dispatchCustomSceneAction(311);
	EXPECT_EQ(flag(254), 1) << "nothing without the envelope";
	Scene6100 &r = load();
	state().addInventoryItem(0, 105);
	// With the envelope, Charlie leaves: item 105 goes, flag 254 becomes 0, his layer is hidden in
	// pose 2, the door colour is no longer an item and the actor ends at (335, 479).
	r.dispatchCustomSceneAction(311);
	EXPECT_FALSE(holds(105));
	EXPECT_EQ(flag(254), 0);
	EXPECT_FALSE(charlie().visible);
	EXPECT_EQ(r.charliePose(), 2);
	EXPECT_FALSE(r.poseTransitionActive());
	EXPECT_FALSE(r.overlayPlayer().replacesActor);
	EXPECT_EQ(itemOf(kDoorColour), 0);
	EXPECT_EQ(r.activeActorX(), 335);
	EXPECT_EQ(r.activeActorY(), 479);
	// Quits at three points all keep flag 254 at 1, and each leaves the overlay no longer
	// replacing the actor.
	for (uint32 quitAt : {30u, 1500u, 4000u}) {
		Scene6100 &cut = load();
		state().addInventoryItem(0, 105);
		quitAfter(quitAt);
		cut.dispatchCustomSceneAction(311);
		EXPECT_EQ(flag(254), 1) << quitAt;
		EXPECT_FALSE(cut.overlayPlayer().replacesActor) << quitAt;
	}
}

TEST_F(Scene6100Test, ActionsAndTheWayOut) {
	for (uint16 id : {301, 302, 304, 305, 306, 308, 310})
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	for (uint16 id : {300, 312})
		EXPECT_FALSE(load().dispatchCustomSceneAction(id)) << id;
	// Action 307 is the way out, to state 6061.
	EXPECT_TRUE(load().dispatchCustomSceneAction(307));
	EXPECT_EQ(state().gameplayState, 6061);
}

} // namespace
