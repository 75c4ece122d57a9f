// Room 4070: the entry, the trophy base's opening and the creature-part
// grant over the shared counters, the slimming treatment, the conversations'
// records and the later conversation, Dracula's idle turn, the side patch,
// and what interruptions leave behind.

#include "chapter4_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/scene4070.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
namespace C4 = Velmora::Chapter4;

const uint8 kDraculaColour = 46; ///< carries hotspot item 6 as loaded

class Scene4070Test : public ChapterRoomTest {
protected:
	// Builds room 4070's files with colour 46 mapped to item 6, optionally turns on restored
	// content, puts the engine in gameplay state 4070 and loads a fresh Scene4070. Each call
	// replaces the previous room, so a reference from an earlier call must not be used after the
	// next one.
	Scene4070 &load(const ADGameDescription &game = VelmoraTest::fullGame(), bool restored = false) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(4070);
		// The colour-to-item entries begin at byte 256 of chunk 3, so this writes byte 302 (256 +
		// 46), and itemOf(46) reads 6 until the room changes it.
		f.chunks[3][256 + kDraculaColour] = 6;
		installChapterRoom(folder, 4070, f);
		// The setting is written before makeEngine and before the room is built, so the room loads
		// with it already in place.
		if (restored)
			ConfMan.setBool("restored_content", true, VelmoraTest::kTarget);
		makeEngine(game).gameplayState().gameplayState = 4070;
		room = std::make_unique<Scene4070>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Reads the live map, so it shows what the room has done to a colour since loading, not only
	// what load() wrote.
	uint8 itemOf(uint8 colour) { return room->hotspotTable().hotspotColorMap()[colour]; }
	// Visibility of the sprite on active layer 2, the layer every Dracula check here reads.
	bool draculaShown() { return room->layerStack().activeLayer(2)->sprite.visible; }
	std::unique_ptr<Scene4070> room;
};

// Each stage starts with the out flag forced to 1. The entry clears it for stages 0 and 2 and
// keeps it for 3, so the boundary is stage > 2. At stage 2 the sprite is hidden, colour 46 carries
// no item and verb record (3, 6) switches to movement mode 1. At stage 3 all of these stay as they
// are with Dracula out, in mode 0.
TEST_F(Scene4070Test, TheEntryShutsDraculaInUntilStageThree) {
	for (uint8 stage : {0, 2, 3}) {
		SCOPED_TRACE((int)stage);
		Scene4070 &r = load();
		flag(C4::kFlagDraculaStage) = stage;
		flag(C4::kFlagDraculaOut) = 1;
		r.runCustomEntrySequence();
		EXPECT_EQ(stage > 2 ? 1 : 0, flag(C4::kFlagDraculaOut));
		EXPECT_EQ(stage > 2, draculaShown());
		EXPECT_EQ(stage > 2 ? 6 : 0, itemOf(kDraculaColour));
		EXPECT_EQ(stage > 2 ? 0 : 1, r.hotspotTable().verbActionRecord(3, 6).movementMode);
		// The remark flag and the start position of x 750 are set whatever the stage.
		EXPECT_EQ(1, flag(C4::kFlag4070EntryRemark));
		EXPECT_EQ(750, r.activeActorX());
	}
}

TEST_F(Scene4070Test, TheTrophyBaseOpens) {
	Scene4070 &r = load();
	// At stage 0, action 305 lets Dracula out without moving the stage; the grant cases below run
	// the same action at higher stages.
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(1, flag(C4::kFlagDraculaOut));
	EXPECT_EQ(0, flag(C4::kFlagDraculaStage)) << "the stage stays";
	EXPECT_TRUE(draculaShown());
	EXPECT_EQ(6, itemOf(kDraculaColour));
	EXPECT_EQ(315, r.activeActorX());

	// The scroll hook moves the view 8 pixels left, down to its minimum.
	r.setViewportX(100);
	r.handleAnimationFrameHook(1, 0);
	EXPECT_EQ(92, r.viewportX());
	r.handleAnimationFrameHook(1, 0);
	// A full step from 92 would reach 84, so the hook stops at 88.
	EXPECT_EQ(88, r.viewportX());
	// Only hook 1 scrolls; hook 2 leaves the view at 88.
	r.handleAnimationFrameHook(2, 0);
	EXPECT_EQ(88, r.viewportX());
}

TEST_F(Scene4070Test, ThePartGrantFollowsTheSharedCounters) {
	struct Case {
		const char *name;
		uint8 stage, a, b, granted;
		uint8 item;
		uint8 countAfter, stageAfter;
	};
	// Counter A picks the part: 0 gives 48, 1 gives 66, 2 gives 76. A grant raises A by one,
	// copies the new value into B and sets the granted flag, so in the third case B goes from 1 to
	// 3. With A at 3, or with the granted flag already 1, nothing is given and both counters stay.
	// Stage 1 becomes 2, and stage 2 stays 2.
	const Case cases[] = {
	    {"first part", 1, 0, 0, 0, 48, 1, 2},
	    {"second part", 2, 1, 0, 0, 66, 2, 2},
	    {"third part", 2, 2, 1, 0, 76, 3, 2},
	    {"all given elsewhere", 2, 3, 3, 0, 0, 3, 2},
	    {"given here already", 2, 1, 1, 1, 0, 1, 2},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4070 &r = load();
		flag(C4::kFlagDraculaStage) = c.stage;
		flag(C4::kFlagPartsGivenA) = c.a;
		flag(C4::kFlagPartsGivenB) = c.b;
		flag(C4::kFlagPartGranted) = c.granted;
		EXPECT_TRUE(r.dispatchCustomSceneAction(305));
		for (uint8 item : {48, 66, 76})
			EXPECT_EQ(item == c.item, holds(item)) << "item " << (int)item;
		EXPECT_EQ(c.countAfter, flag(C4::kFlagPartsGivenA));
		// B changes only when a part is given; otherwise it keeps its starting value.
		EXPECT_EQ(c.item ? c.countAfter : c.b, flag(C4::kFlagPartsGivenB));
		EXPECT_EQ(c.item ? 1 : c.granted, flag(C4::kFlagPartGranted));
		EXPECT_EQ(c.stageAfter, flag(C4::kFlagDraculaStage));
		// The overlay no longer stands in place of the actor once the action returns.
		EXPECT_FALSE(r.overlayPlayer().replacesActor);
	}
}

TEST_F(Scene4070Test, TheSlimmingTreatment) {
	Scene4070 &r = load();
	// On this first call Dracula is not out and no item is held, so nothing is thrown.
	EXPECT_TRUE(r.dispatchCustomSceneAction(318));
	EXPECT_EQ(0, flag(C4::kFlagThrownObject)) << "Dracula is shut in";
	flag(C4::kFlagDraculaOut) = 1;
	// Snapshot of the floor taken before the treatment runs, so the floor can be compared once it
	// has finished.
	const Common::Array<byte> walkable = r.surfaces().walkableMask;
	EXPECT_TRUE(r.dispatchCustomSceneAction(318));
	EXPECT_EQ(0, flag(C4::kFlagThrownObject)) << "nothing to treat him with";
	state().addInventoryItem(0, C4::kItemSlimming);
	EXPECT_TRUE(r.dispatchCustomSceneAction(318));
	EXPECT_EQ(1, flag(C4::kFlagThrownObject));
	EXPECT_FALSE(holds(C4::kItemSlimming));
	EXPECT_TRUE(walkable == r.surfaces().walkableMask) << "the floor is put back";
	// Dracula's sprite is checked after a composite draw rather than straight after the action.
	r.drawPlayableComposite();
	EXPECT_TRUE(draculaShown());
}

TEST_F(Scene4070Test, ConversationRecordsAndTheLaterTalk) {
	struct Case {
		uint8 gwendolyn, cards;
		bool r3, r77, r78;
	};
	// Record 3 opens if either talk flag is set, 77 only with the room 4060 flag, and 78 only with
	// the Gwendolyn flag. Record 88 is open in every case, with navigation 2.
	const Case cases[] = {{0, 0, false, false, false}, {1, 0, true, false, true}, {0, 1, true, true, false}};
	for (const Case &c : cases) {
		Scene4070 &r = load();
		flag(C4::kFlagGwendolynTalk) = c.gwendolyn;
		flag(C4::kFlag4060Talked) = c.cards;
		Common::Array<DialogueChoiceRecord> records;
		r.initializeDraculaDialogueRecords(records);
		EXPECT_EQ(c.r3, records[3].isAvailable != 0);
		EXPECT_EQ(c.r77, records[77].isAvailable != 0);
		EXPECT_EQ(c.r78, records[78].isAvailable != 0);
		EXPECT_EQ(1, records[88].isAvailable);
		EXPECT_EQ(2, dialogueNavigation(records[88]));
	}
	// The later talk, action 308, always leaves the stage at 4. Only a stage of 3 raises the
	// shared counter, here from 2 to 3, so a repeat at stage 4 adds nothing.
	for (uint8 stage : {3, 4}) {
		SCOPED_TRACE((int)stage);
		Scene4070 &r = load();
		flag(C4::kFlagDraculaStage) = stage;
		flag(C4::kFlagSharedCounter) = 2;
		EXPECT_TRUE(r.dispatchCustomSceneAction(308));
		EXPECT_EQ(4, flag(C4::kFlagDraculaStage));
		EXPECT_EQ(stage == 3 ? 3 : 2, flag(C4::kFlagSharedCounter));
	}
}

TEST_F(Scene4070Test, DraculaTurnsBackAfterAnIdleLine) {
	Scene4070 &r = load();
	flag(C4::kFlagDraculaOut) = 1;
	r.resetAnimationLayers();
	r.setDraculaIdleMode(2);
	// Speech 2 ending normally while idle mode is 2 moves to mode 3 and shows frame 3.
	r.realtimeSpeechEnded(2, true);
	EXPECT_EQ(3, r.draculaIdleMode());
	EXPECT_EQ(3, r.layerStack().activeLayer(2)->sprite.frame);
	// Three idle steps of 100 ms turn him back; one call per step, as the
	// gameplay loop makes them, so the blink timer restarted on the last step
	// has not run out yet.
	for (int step = 0; step < 3; step++)
		r.advanceDraculaIdle(100);
	EXPECT_EQ(0, r.draculaIdleMode());
	// After the third 100 ms step the mode is back to 0 and frame 11 is shown.
	EXPECT_EQ(11, r.layerStack().activeLayer(2)->sprite.frame);
	r.setDraculaIdleMode(2);
	r.realtimeSpeechEnded(2, false);
	EXPECT_EQ(0, r.draculaIdleMode()) << "an interrupted line skips the turn back";
	// The mode is already 0 here, and ending speech 7 does not start a turn either.
	r.realtimeSpeechEnded(7, true);
	EXPECT_EQ(0, r.draculaIdleMode());
}

TEST_F(Scene4070Test, CrossingTheRoomSwapsThePatch) {
	Scene4070 &r = load();
	// The actor starts on the right side; x 300 counts as left and x 700 as right.
	EXPECT_TRUE(r.actorOnRightSide());
	r.setActiveActorPose(300, 360, 4, 0);
	// One loop tick is enough to pick up the crossing; the return crossing is picked up by a
	// composite draw instead.
	r.advanceCustomGameplayLoop(10);
	EXPECT_FALSE(r.actorOnRightSide());
	r.setActiveActorPose(700, 360, 4, 0);
	r.drawPlayableComposite();
	EXPECT_TRUE(r.actorOnRightSide());
	// The full game plays the ambience from RESOURCE.S04.
	EXPECT_EQ(Common::Path("RESOURCE.S04"), r.ambiencePlayer().archive());
}

TEST_F(Scene4070Test, EditionsAndRestoredContent) {
	Scene4070 &demo = load(VelmoraTest::italianDemo());
	EXPECT_EQ(Common::Path("RESOURCE.S0D"), demo.ambiencePlayer().archive());
	// itemOf takes a colour. Colour 77 carries item 4 only with restored content on, and not in
	// the demo.
	EXPECT_NE(4, itemOf(77));
	load(VelmoraTest::fullGame(), true);
	EXPECT_EQ(4, itemOf(77));
}

TEST_F(Scene4070Test, InterruptionsCommitNothing) {
	struct Case {
		const char *name;
		uint8 stage, out;
		uint16 action;
		bool quit;
	};
	// A quit stays with the host, so the quits come last.
	const Case cases[] = {{"opening, loaded", 0, 0, 305, false}, {"grant, loaded", 2, 0, 305, false},
	                      {"treatment, loaded", 0, 1, 318, false}, {"later talk, loaded", 3, 0, 308, false},
	                      {"opening, quit", 0, 0, 305, true},      {"grant, quit", 2, 0, 305, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4070 &r = load();
		flag(C4::kFlagDraculaStage) = c.stage;
		flag(C4::kFlagDraculaOut) = c.out;
		// Every case is given the slimming item, so the last check shows that none of the actions
		// used it up.
		state().addInventoryItem(0, C4::kItemSlimming);
		// Loaded cases ask to leave the current flow before the action starts; quit cases end
		// through quitAfter instead.
		if (c.quit)
			quitAfter(200);
		else
			engine->requestLeaveCurrentFlow();
		// The action still reports itself handled, yet no flag, stage or item may change.
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(c.out, flag(C4::kFlagDraculaOut));
		EXPECT_EQ(c.stage, flag(C4::kFlagDraculaStage));
		EXPECT_EQ(0, flag(C4::kFlagPartGranted));
		EXPECT_EQ(0, flag(C4::kFlagThrownObject));
		EXPECT_FALSE(holds(48));
		EXPECT_TRUE(holds(C4::kItemSlimming));
	}
}

} // namespace
