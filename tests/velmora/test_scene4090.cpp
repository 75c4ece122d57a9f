// Room 4090: both entries and the return after the final cut-scene, the
// coffin's patches and name, the organ reveal and body, the final cut-scene,
// the coffin close-up, the speaker's frames and what interruptions leave.

#include "chapter4_fixture.h"

#include "chapter4/chapter4_state.h"
#include "chapter4/coffin_close_up.h"
#include "chapter4/scene4090.h"
#include "game_strings.h"
#include "rooms/room_skeleton.h"

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;
using namespace Chapter4Fixtures;
namespace C4 = Velmora::Chapter4;

const uint8 kCoffinColour = 45; ///< carries hotspot item 5 as loaded

class Scene4090Test : public ChapterRoomTest {
protected:
	// roomState picks the entry: 4090 from the door, or 4091 for the return after the final
	// cut-scene. Gwendolyn's flag is 1 before the room is built, and chunks 19 to 22 hold the
	// close-up's clips, picture and palette.
	Scene4090 &load(uint16 roomState = 4090) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(4090);
		f.chunks[3][256 + kCoffinColour] = 5;
		f.chunks[19] = markingClip(CoffinCloseUp::kDeltaClipFrames, 300);
		f.chunks[20] = markingClip(CoffinCloseUp::kDeltaClipFrames, 301);
		f.chunks[21] = Bytes(1024 * 480, 90);
		f.chunks[22] = Bytes(768, 33);
		installChapterRoom(folder, 4090, f);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = roomState;
		flag(C4::kFlagGwendolyn) = 1;
		room = std::make_unique<Scene4090>(engine.get());
		loadForActions(*room);
		return *room;
	}
	// Reads the item carried by colour 45.
	uint8 coffinItem() { return room->hotspotTable().hotspotColorMap()[kCoffinColour]; }
	std::unique_ptr<Scene4090> room;
};

TEST_F(Scene4090Test, EntriesFromTheDoor) {
	for (uint8 remarked : {0, 1}) {
		SCOPED_TRACE((int)remarked);
		Scene4090 &r = load();
		flag(C4::kFlag4090FirstRemark) = remarked;
		r.runCustomEntrySequence();
		EXPECT_EQ(1, flag(C4::kFlag4090FirstRemark));
		// Facing is 1 on the first visit, when the remark is made, and 2 once it has been made;
		// the flag is 1 after both.
		EXPECT_EQ(remarked ? 2 : 1, r.activeActorFacing());
	}
}

TEST_F(Scene4090Test, TheReturnAdvancesDraculaOnceACoffinWasSeen) {
	struct Case {
		uint8 seen, stage;
		uint8 closedAfter, stageAfter;
	};
	// On the return the actor stands at x 400. With a coffin seen, the final cut-scene is marked
	// closed and a stage of 0 rises to 1, while a stage of 2 stays. Without a coffin seen, nothing
	// changes.
	const Case cases[] = {{0, 0, 0, 0}, {1, 0, 1, 1}, {1, 2, 1, 2}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.seen << "/" << (int)c.stage);
		Scene4090 &r = load(4091);
		flag(C4::kFlag4090CoffinSeen) = c.seen;
		flag(C4::kFlagDraculaStage) = c.stage;
		r.runCustomEntrySequence();
		EXPECT_EQ(400, r.activeActorX());
		EXPECT_EQ(c.closedAfter, flag(C4::kFlagFinalCutSceneClosed));
		EXPECT_EQ(c.stageAfter, flag(C4::kFlagDraculaStage));
	}
}

TEST_F(Scene4090Test, TheOtherCoffinRenamesThisOne) {
	Scene4090 &r = load();
	// As loaded, colour 45 carries no item.
	EXPECT_EQ(0, coffinItem());
	flag(C4::kFlagCoffinSeen) = 1;
	// Once applied, seeing the other room's coffin sets this room's seen flag and gives colour 45
	// item 3.
	r.applySceneStateToHotspotsAndPatches(0xFF);
	EXPECT_EQ(1, flag(C4::kFlag4090CoffinSeen));
	EXPECT_EQ(3, coffinItem());
	const Common::String name = engine->gameStrings().entry(43);
	// Item 3's name is the first 40 characters of game string 43.
	EXPECT_EQ(name.substr(0, 40), r.hotspotTable().itemName(3));
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	// Opening it then keeps the room at 4090.
	EXPECT_EQ(4090, state().gameplayState);
}

TEST_F(Scene4090Test, TheCoffinOpensOnlyWithGwendolynGone) {
	Scene4090 &r = load();
	// While Gwendolyn's flag is 1 the coffin stays shut.
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(0, flag(C4::kFlagCoffinSeen));
	flag(C4::kFlagGwendolyn) = 0;
	// With the flag at 0 the coffin opens and marks both seen flags.
	EXPECT_TRUE(r.dispatchCustomSceneAction(305));
	EXPECT_EQ(1, flag(C4::kFlagCoffinSeen));
	EXPECT_EQ(1, flag(C4::kFlag4090CoffinSeen));
	EXPECT_EQ(3, coffinItem());
}

TEST_F(Scene4090Test, TheOrganRevealAndBody) {
	Scene4090 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(304));
	EXPECT_EQ(1, flag(C4::kFlagOrganRevealed));
	// The organ scene has ended by the time the action returns, with layer 2 hidden and the actor
	// at x 660.
	EXPECT_FALSE(r.organSceneActive());
	EXPECT_FALSE(r.layerStack().activeLayer(2)->sprite.visible);
	EXPECT_EQ(660, r.activeActorX());

	r.setMultiSpriteLayersVisible(true);
	// Runs frames 0 to 20. The loop gives at most 30 ticks of 10 ms, so a body that never stops
	// fails instead of hanging.
	r.startOrganBodyAnimation(0, 20, true);
	for (int i = 0; i < 30 && r.organBodyRunning(); i++)
		r.advanceOrganBodyAnimation(10);
	EXPECT_EQ(20, r.organBodyFrame()) << "no sound holds it";
	EXPECT_EQ(20, r.layerStack().activeLayer(2)->sprite.frame);
}

TEST_F(Scene4090Test, TheFinalCutScene) {
	Scene4090 &r = load();
	EXPECT_TRUE(r.dispatchCustomSceneAction(309));
	// Playing it moves to state 4051 and marks it played.
	EXPECT_EQ(4051, state().gameplayState);
	EXPECT_EQ(1, flag(C4::kFlagFinalCutScenePlayed));
	EXPECT_FALSE(r.organSceneActive());

	// Back in 4090 with the closed flag set, the same action no longer leaves.
	setRoomState(r, 4090);
	flag(C4::kFlagFinalCutSceneClosed) = 1;
	EXPECT_TRUE(r.dispatchCustomSceneAction(309));
	EXPECT_EQ(4090, state().gameplayState) << "refused once closed";
}

TEST_F(Scene4090Test, SpeakerFramesAndWalkTargets) {
	struct Case {
		uint8 group, frame, shown;
	};
	// Group 0 maps 5 to 5, 7 to 10, 2 to 5 and 30 to 6. Group 1 keeps 8, maps 10 to 13 and maps 99
	// to 7. Every frame comes from arena chunk 15.
	const Case cases[] = {{0, 5, 5}, {0, 7, 10}, {0, 30, 6}, {0, 2, 5}, {1, 8, 8}, {1, 10, 13}, {1, 99, 7}};
	Scene4090 &r = load();
	for (const Case &c : cases) {
		r.setPrimarySpeechAnimationFrame(c.group, c.frame);
		EXPECT_EQ(c.shown, r.layerStack().activeLayer(3)->sprite.frame) << (int)c.group << ":" << (int)c.frame;
		EXPECT_EQ(15u, r.layerStack().activeLayer(3)->sprite.arenaChunk);
	}
	int x = 1000, y = 100;
	// A target at (1000, 100) is moved to (879, 200) and is still accepted.
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(879, x);
	EXPECT_EQ(200, y);
	y = 479;
	// A y of 479 is left as it is, with x still 879.
	EXPECT_TRUE(r.adjustCustomWalkTargetToFloorMask(x, y));
	EXPECT_EQ(479, y);
}

TEST_F(Scene4090Test, InterruptionsCommitNothing) {
	struct Case {
		const char *name;
		uint16 action;
		uint8 gwendolyn;
		bool quit;
	};
	// A quit stays with the host, so the quits come last.
	const Case cases[] = {{"door, loaded", 302, 1, false},  {"organ, loaded", 304, 1, false},
	                      {"final, loaded", 309, 1, false}, {"coffin, loaded", 305, 0, false},
	                      {"final, quit", 309, 1, true},    {"coffin, quit", 305, 0, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene4090 &r = load();
		flag(C4::kFlagGwendolyn) = c.gwendolyn;
		if (c.quit)
			quitAfter(1500);
		else
			engine->requestLeaveCurrentFlow();
		// The door, organ, final and coffin actions report handled but leave the state, the flags
		// and the organ scene as loaded.
		EXPECT_TRUE(r.dispatchCustomSceneAction(c.action));
		EXPECT_EQ(4090, state().gameplayState);
		EXPECT_EQ(0, flag(C4::kFlagOrganRevealed));
		EXPECT_EQ(0, flag(C4::kFlagFinalCutScenePlayed));
		EXPECT_EQ(0, flag(C4::kFlagCoffinSeen));
		EXPECT_FALSE(r.organSceneActive());
	}
}

} // namespace
