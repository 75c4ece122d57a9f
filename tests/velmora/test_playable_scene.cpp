// A playable room built from synthetic files: configuration, loading and its
// failures, the gameplay loop driven by scripted events, the click road,
// walking, the viewport, layers and frame composition.

#include "backend/headless/script.h"
#include "support/warning_capture.h"

#include "engine_fixture.h"
#include "room_fixture.h"

#include "gameplay_state.h"
#include "rooms/playable_scene.h"
#include "scene_table.h"
#include "velmora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using namespace Velmora;
using namespace RoomFixtures;
using TestSupport::WarningCapture;
using VelmoraFixtures::Bytes;

// A state outside room 1010: LeavingAndItemNames shows 1015 still counts as this room and 1020 as
// leaving it.
const uint16 kNextRoomState = 1020;

/** A room of the test: records actions, captions and hook calls. */
class TestRoom : public PlayableScene {
public:
	explicit TestRoom(VelmoraEngine *engine, const PlayableSceneConfig &config = roomConfig())
	    : PlayableScene(engine, config) {
		// The layer uses resource slot 5; LoadsPicturesTablesAndHotspots checks that slot, and the
		// composite tests change this layer's stratum through the stored index.
		layer = appendSceneLayer(kSceneStratumBehindActor, 5, 1, nullptr, 0, true, 0);
	}

	// Records each action with the actor's position at dispatch time. The leaving action moves the
	// game state to 1020 so the loop ends, and the talk action returns false so the room reports
	// it as unhandled.
	bool dispatchCustomSceneAction(uint16 id) override {
		actions.push_back(id);
		actionPoses.push_back(Common::Point((int16)activeActorX(), (int16)activeActorY()));
		if (id == leavingAction)
			engine()->gameplayState().gameplayState = kNextRoomState;
		return id != kTalkAction;
	}
	void initializeCustomPreviewState() override {
		initializeDefaultPreviewState();
		// The default preview state first, then the actor at 100, 300 with facing 2, which the
		// walking tests start from.
		setActiveActorPose(100, 300, 2, 0);
	}
	// Counts entry sequences; ResumingASavedPoseSkipsTheEntrySequence expects 0.
	void runCustomEntrySequence() override { entrySequences++; }
	// Records the code and returns false, so the hook never claims a state as handled.
	bool applyCustomSceneStateToHotspotsAndPatches(uint8 code) override {
		stateHookCodes.push_back(code);
		return false;
	}
	void presentGameplayFrame(const SceneHoverCaption &caption, const GameplayPanelState &panel) override {
		// Records the viewport of the first presented frame only; the 0xFFFF default means no
		// frame has been presented yet.
		if (captions.empty())
			firstViewportX = viewportX();
		captions.push_back(caption.text());
		hovered.push_back(caption.hoveredItem());
		PlayableScene::presentGameplayFrame(caption, panel);
	}

	uint32 layer = 0;
	uint16 leavingAction = kLookAction;
	std::vector<uint16> actions;
	std::vector<Common::Point> actionPoses;
	std::vector<Common::String> captions;
	std::vector<uint8> hovered;
	std::vector<uint8> stateHookCodes;
	int entrySequences = 0;
	uint16 firstViewportX = 0xFFFF;
};

Common::Event mouseEvent(Common::EventType type, int16 x, int16 y) {
	Common::Event event;
	event.type = type;
	event.mouse = Common::Point(x, y);
	return event;
}

Common::Event keyEvent(Common::KeyCode key, bool repeat = false) {
	Common::Event event;
	event.type = Common::EVENT_KEYDOWN;
	event.kbd.keycode = key;
	// The repeat flag marks a held key; SkipKeysDuringBlockingWaits treats held and fresh presses
	// differently.
	event.kbdRepeat = repeat;
	return event;
}

class PlayableSceneTest : public VelmoraTest::HostFixture {
protected:
	void SetUp() override {
		HostFixture::SetUp();
		// The standard files are kept in the fixture so a test can damage or change them before
		// startEngine installs them.
		files = standardRoom();
	}

	VelmoraEngine &startEngine() {
		// The current files go to the folder before the engine is made, and the state is set to
		// kRoom so the room starts in one of its own entry states.
		installRoom(folder, files);
		VelmoraEngine &e = makeEngine(VelmoraTest::fullGame());
		e.gameplayState().gameplayState = kRoom;
		return e;
	}

	// Each event is keyed by the headless system's millisecond time at which it is delivered.
	void script(const std::vector<std::pair<uint32, Common::Event>> &events) {
		InputScript input;
		for (const auto &e : events)
			input.add(e.first, e.second);
		system->setInputScript(input);
	}

	VelmoraFixtures::GameFolder folder;
	RoomFiles files;
	WarningCapture warnings; ///< also keeps the missing sound archives of the test room quiet
};

// --- Configuration ---------------------------------------------------------------

TEST(PlayableSceneConfig, NamesAndOwnersFollowTheRoomNumber) {
	struct Case {
		uint16 room;
		const char *archive;
		uint8 owner, chapter;
		uint32 tableOffset;
		const uint8 *steps;
	};
	// The room number gives the archive name: thousands digit 1 gives A, 6 gives F, 7 gives G, 8
	// gives H, and the next two digits follow (7030 gives G03, 8050 gives H05). Only 7030 differs
	// in owner, chapter 0xFF, table offset 60500 and step table.
	const Case cases[] = {{1010, "RESOURCE.A01", 0, 1, 0, kActorPathStepDeltaTableSetB4},
	                      {7030, "RESOURCE.G03", 1, 0xFF, 60500, kActorPathStepDeltaTableSet00},
	                      {6999, "RESOURCE.F99", 0, 6, 0, kActorPathStepDeltaTableSetB4},
	                      {8000, "RESOURCE.H00", 0, 8, 0, kActorPathStepDeltaTableSetB4},
	                      {8050, "RESOURCE.H05", 0, 8, 0, kActorPathStepDeltaTableSetB4}};
	for (const Case &c : cases) {
		PlayableSceneConfig config(c.room, SceneResourceLayout(), SceneViewport(), SceneActorPose());
		SCOPED_TRACE(c.room);
		EXPECT_EQ(config.archiveName, c.archive);
		EXPECT_EQ(config.inventoryOwnerIndex, c.owner);
		EXPECT_EQ(config.chapterIndex, c.chapter);
		EXPECT_EQ(config.inventoryActionTableOffset, c.tableOffset);
		EXPECT_EQ(config.actorPathStepDeltaTable, c.steps);
	}
	// 1010 also gives the music and sound digits 01 and stage 101, the room number without its
	// last digit.
	PlayableSceneConfig config(1010, SceneResourceLayout(), SceneViewport(), SceneActorPose());
	EXPECT_EQ(config.debugName, "Scene 1010");
	EXPECT_EQ(config.musicArchiveName, "RESOURCE.M01");
	EXPECT_EQ(config.soundArchiveName, "RESOURCE.S01");
	EXPECT_EQ(config.stageIndex, 101u);
	// The two setters each fill two config fields from their two arguments, in order.
	config.setActorResources(0, 204);
	config.setTextResources(0, 4405);
	EXPECT_EQ(config.actorBankTableEntry, 0u);
	EXPECT_EQ(config.actorPaletteTableEntry, 204u);
	EXPECT_EQ(config.inventoryRowsOffsetIndex, 0u);
	EXPECT_EQ(config.speechCueDescriptorTableOffset, 4405u);
}

// --- Loading -----------------------------------------------------------------------

TEST_F(PlayableSceneTest, LoadsPicturesTablesAndHotspots) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	// Left of the floor split is region 1 and right of it region 2; the sky above the floor is 0.
	EXPECT_EQ(room.paletteRegionAt(100, 300), 1);
	EXPECT_EQ(room.paletteRegionAt(700, 300), 2);
	EXPECT_EQ(room.paletteRegionAt(100, 100), 0);
	// Any point outside 0..1023 by 0..479 gives region 0.
	EXPECT_EQ(room.paletteRegionAt(-1, 0), 0);
	EXPECT_EQ(room.paletteRegionAt(1024, 0), 0);
	EXPECT_EQ(room.paletteRegionAt(0, 480), 0);
	EXPECT_EQ(room.paletteRegionAt(1023, 479), 2) << "the last pixel";
	// 491520 = 1024 * 480, one past the saved picture, reads 0.
	EXPECT_EQ(room.savedFramebufferPixelAt(491520), 0);
	// 1024 * 120 + 310 is the pixel at x 310, y 120, inside the door.
	EXPECT_EQ(room.savedFramebufferPixelAt(1024 * 120 + 310), kDoorColour);
	EXPECT_EQ(room.hotspotTable().itemName(kDoorItem), " door");
	EXPECT_EQ(room.surfaces().workingPalette[208 * 3], 10) << "actor palette";
	EXPECT_EQ(room.surfaces().actorBaseColours[0], 10);
	// The room's fixed inventory actions are copied into the shared gameplay state, as is chapter
	// 1 from the config.
	EXPECT_EQ(engine.gameplayState().inventoryFixedActions[7 * 8 + 5], 1);
	EXPECT_EQ(engine.gameplayState().chapterIndex, 1);
	EXPECT_EQ(room.resources().slotSize(5), layerSpriteChunk().size());
}

TEST_F(PlayableSceneTest, FillRunsFillTheSavedPictureAndStopAtItsEnd) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	// Each run record is three bytes: a colour, then a 16-bit little-endian count.
	Bytes runs;
	VelmoraFixtures::putUint8(runs, 5);
	VelmoraFixtures::putUint16LE(runs, 0x100);
	// Ten runs of 65535 exceed the 491520-pixel picture, so filling has to stop at its last pixel.
	for (int i = 0; i < 10; i++) {
		VelmoraFixtures::putUint8(runs, 7);
		VelmoraFixtures::putUint16LE(runs, 0xFFFF);
	}
	VelmoraFixtures::putUint8(runs, 9); // an incomplete record
	room.surfaces().fillRuns = VelmoraFixtures::toArray(runs);
	room.surfaces().savedFramebuffer.clear(0);
	room.expandFillRunsToSavedFramebuffer();
	EXPECT_EQ(room.savedFramebufferPixelAt(255), 5);
	EXPECT_EQ(room.savedFramebufferPixelAt(256), 7);
	EXPECT_EQ(room.savedFramebufferPixelAt(491519), 7);

	// Two records remain: 256 pixels of 5, then 65535 of 7 ending at pixel 65790.
	runs.resize(3 * 2);
	room.surfaces().fillRuns = VelmoraFixtures::toArray(runs);
	room.surfaces().savedFramebuffer.clear(0);
	room.expandFillRunsToSavedFramebuffer();
	EXPECT_EQ(room.savedFramebufferPixelAt(256 + 65535 - 1), 7);
	EXPECT_EQ(room.savedFramebufferPixelAt(256 + 65535), 0) << "counts short of the picture leave the rest 0";
}

struct LoadFailure {
	const char *name;
	std::function<void(RoomFiles &)> damage;
	const char *warning;
};

// Each case rebuilds the files, damages one table, puts marker values in the shared state and
// expects play to fail with the common load warning and its own, leaving the markers untouched.
TEST_F(PlayableSceneTest, DamagedRoomsFailWithTheirWarningAndLeaveTheStateAsItWas) {
	const LoadFailure cases[] = {
	    {"missing chunk 4", [](RoomFiles &f) { f.chunks.erase(4); }, "Scene 1010 load failed: RESOURCE.A01 required chunk validation"},
	    {"palette chunk too long", [](RoomFiles &f) { f.chunks[1].resize(800); }, "Scene 1010 load failed: RESOURCE.A01 chunk 1 palette"},
	    {"chunk 3 of 255 bytes", [](RoomFiles &f) { f.chunks[3].resize(255); }, "RESOURCE.A01 chunk 3 is shorter than the scene palette mask table"},
	    {"chunk 3 of 700 bytes", [](RoomFiles &f) { f.chunks[3].resize(700); }, "RESOURCE.A01 chunk 3 is too short for actor depth map"},
	    {"short route tables", [](RoomFiles &f) { f.chunks[4].resize(13795); }, "RESOURCE.A01 chunk 4 is too short for path route tables"},
	    {"short hotspot tables", [](RoomFiles &f) { f.chunks[4].resize(14000); }, "Scene metadata is too short for hotspot action tables"},
	    {"no actor palette", [](RoomFiles &f) { f.resource000.erase(66); }, "RESOURCE.000 actor palette is out of range"},
	    {"descriptor segment of 27 bytes", [](RoomFiles &f) { f.resource000[58].resize(27); }, "descriptorSize=28"},
	    {"no stage text", [](RoomFiles &f) { f.resource003.resize(100); }, "Scene 1010 load failed: RESOURCE.003 stage 101 rows"},
	    {"no dialogue frame", [](RoomFiles &f) { f.resource000.erase(48); }, "Scene 1010 load failed: bottom panel art"},
	};
	for (const LoadFailure &c : cases) {
		SCOPED_TRACE(c.name);
		files = standardRoom();
		c.damage(files);
		VelmoraEngine &engine = startEngine();
		GameplayState &state = engine.gameplayState();
		state.chapterIndex = 5;
		state.inventoryOwner = 1;
		state.inventoryItemCodes[0][1] = 0x42;
		state.inventoryFixedActions[7 * 8 + 5] = 0x1234;
		warnings.clear();
		TestRoom room(&engine);
		EXPECT_FALSE(room.play());
		EXPECT_TRUE(warnings.has("Scene 1010 load failed before gameplay loop")) << warnings.all();
		// A case without its own warning is checked only for the common one.
		if (c.warning) {
			EXPECT_TRUE(warnings.saw(c.warning)) << warnings.all();
		}
		EXPECT_EQ(state.chapterIndex, 5);
		EXPECT_EQ(state.inventoryOwner, 1);
		EXPECT_EQ(state.inventoryItemCodes[0][1], 0x42);
		EXPECT_EQ(state.inventoryFixedActions[7 * 8 + 5], 0x1234);
	}
}

TEST_F(PlayableSceneTest, DepthThresholdVariants) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	room.updateActorDepthThresholds(6);
	// The variant argument picks threshold values: 6 puts 999 at index 2, while 1 puts 344 there
	// and 0 at index 3.
	EXPECT_EQ(room.surfaces().workingDepthThresholds[2], 999);
	room.updateActorDepthThresholds(1);
	EXPECT_EQ(room.surfaces().workingDepthThresholds[2], 344);
	EXPECT_EQ(room.surfaces().workingDepthThresholds[3], 0);
}

// --- Pose, viewport and walking ---------------------------------------------------------

TEST_F(PlayableSceneTest, PoseSyncClampsAndViewportIsClamped) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	// The saved pose is held to the room: x 1100 becomes 1023 and y -5 becomes 0.
	room.setActiveActorPose(1100, -5, 3, 0);
	room.syncActiveActorPoseToGameState();
	const GameplayState &state = engine.gameplayState();
	EXPECT_TRUE(state.hasSavedActorPose);
	EXPECT_EQ(state.savedActorX, 1023);
	EXPECT_EQ(state.savedActorY, 0);

	// Configured viewport values outside 0..384 are held to it on both sides.
	PlayableSceneConfig config = roomConfig();
	config.viewport.initialX = -40;
	config.viewport.minX = -20;
	config.viewport.maxX = 900;
	TestRoom wide(&engine, config);
	// 384 = 1024 - 640, the widest scroll a 640-pixel window allows over the 1024-pixel room.
	wide.resetViewportFromScene();
	EXPECT_EQ(wide.viewportMinX(), 0);
	EXPECT_EQ(wide.viewportMaxX(), 384);
	EXPECT_EQ(wide.viewportX(), 0);
	// A minimum above 384 is lowered to 384, and the initial x 500 follows.
	config.viewport.initialX = 500;
	config.viewport.minX = 450;
	TestRoom right(&engine, config);
	right.resetViewportFromScene();
	EXPECT_EQ(right.viewportMinX(), 384);
	EXPECT_EQ(right.viewportX(), 384);
}

TEST_F(PlayableSceneTest, ViewportFollowsTheActorTwoPixelsATick) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	room.setViewportX(0);
	room.setActiveActorPose(330, 300, 2, 0);
	// The actor at 330 is right of the window's middle, so 10 ms moves the viewport 2 pixels.
	room.advanceViewportScroll(10);
	EXPECT_EQ(room.viewportX(), 2);
	room.setActiveActorPose(100, 300, 2, 0);
	room.advanceViewportScroll(10);
	EXPECT_EQ(room.viewportX(), 0);
	// Centering on 700 gives 700 - 320 = 380; 1000 would give 680 and is held to 384.
	room.centerViewportOnActor(700);
	EXPECT_EQ(room.viewportX(), 380);
	room.centerViewportOnActor(1000);
	EXPECT_EQ(room.viewportX(), 384);
}

TEST_F(PlayableSceneTest, WalkTargetsMoveOntoTheFloor) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	int x = 900, y = 50;
	// From above the floor the target's x moves to 783 and y scans down to the first floor row at
	// 200.
	EXPECT_TRUE(room.adjustWalkTargetToFloorMask(x, y));
	EXPECT_EQ(x, 783);
	EXPECT_EQ(y, 200) << "down scan from above the floor";
	x = 100;
	y = 479;
	EXPECT_TRUE(room.adjustWalkTargetToFloorMask(x, y));
	EXPECT_EQ(y, 479) << "the up scan starts at 479";
	// A room with no floor at all.
	room.surfaces().walkableMask.clear();
	x = 100;
	y = 300;
	EXPECT_FALSE(room.adjustWalkTargetToFloorMask(x, y));
	EXPECT_EQ(y, 0);
}

TEST_F(PlayableSceneTest, ConcurrentWalkAppliesWholeFramesAndCarriesTheRest) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	room.setActiveActorPose(100, 300, 2, 0);
	ASSERT_TRUE(room.startPlayerDirectedActorPath(400, 300, kKeepFacing, 0, 0));
	const uint32 frames = room.pathController().frames().size();
	ASSERT_GT(frames, 6u);
	// Frames are 60 ms apart: 250 ms applies four frames, reaching index 4, and carries 10 ms.
	room.advanceConcurrentActorPath(250);
	EXPECT_EQ(room.activeActorX(), room.pathController().frames()[4].x) << "four 60 ms frames in 250 ms";
	// 10 carried plus 50 new makes one more whole frame.
	room.advanceConcurrentActorPath(50);
	EXPECT_EQ(room.activeActorX(), room.pathController().frames()[5].x) << "10 ms carried over";
	// Enough time for every frame ends the walk on the target with cel 0.
	room.advanceConcurrentActorPath(60 * frames);
	EXPECT_FALSE(room.concurrentPathActive());
	EXPECT_EQ(room.activeActorX(), 400);
	EXPECT_EQ(room.activeActorCel(), 0);

	// A walk onto the actor's own point still has its start and closing frames:
	// the action waits for the closing one.
	room.leavingAction = 0;
	EXPECT_TRUE(room.startPlayerDirectedActorPath(400, 300, kKeepFacing, 0, kLookAction));
	EXPECT_EQ(room.pathController().frames().size(), 2u);
	EXPECT_EQ(room.concurrentPathPendingAction(), kLookAction);
	room.advanceConcurrentActorPath(60);
	EXPECT_EQ(room.actions, std::vector<uint16>{kLookAction});
}

TEST_F(PlayableSceneTest, WalksCrossRegionsThroughTheRouteTable) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	room.setActiveActorPose(100, 300, 2, 0);
	// The start lies in region 1 and the goal in region 2, so the route has to pass through 512,
	// 300.
	room.queueActorPathWithPaletteRegionRouting(100, 300, 800, 300, kKeepFacing, 0);
	bool crossed = false;
	for (const ActorPathFrame &f : room.pathController().frames())
		crossed |= f.x == 512 && f.y == 300;
	EXPECT_TRUE(crossed);
	// The closing frame takes draw order 2.
	EXPECT_EQ(room.pathController().frames().back().drawOrder, 2);
}

// --- Playing: the gameplay loop ---------------------------------------------------------

TEST_F(PlayableSceneTest, HoverClickWalkAndActionEndTheLoop) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	// Hover the door: the default strip is "Walk to", which has no action on it;
	// a right click opens the verb panel at the door's default verb, "Look at".
	script({{100, mouseEvent(Common::EVENT_MOUSEMOVE, 310, 120)},
	        {300, mouseEvent(Common::EVENT_RBUTTONDOWN, 310, 120)},
	        {320, mouseEvent(Common::EVENT_RBUTTONUP, 310, 120)},
	        {400, mouseEvent(Common::EVENT_MOUSEMOVE, 312, 120)},
	        {500, mouseEvent(Common::EVENT_LBUTTONDOWN, 312, 120)}});
	warnings.clear();
	// Play returns true once the look action moves the state to 1020 and the loop exits.
	EXPECT_TRUE(room.play());
	EXPECT_EQ(room.entrySequences, 1);
	const Common::String walkDoor = gameString(engine.gameStrings(), 1);
	const Common::String lookDoor = gameString(engine.gameStrings(), 4) + " door";
	bool sawHover = false;
	for (uint8 item : room.hovered)
		sawHover |= item == kDoorItem;
	EXPECT_TRUE(sawHover);
	EXPECT_NE(std::find(room.captions.begin(), room.captions.end(), walkDoor), room.captions.end())
	    << "a verb without an action names item 0";
	EXPECT_NE(std::find(room.captions.begin(), room.captions.end(), lookDoor), room.captions.end())
	    << "the verb chosen in the panel stays for the hover";
	ASSERT_EQ(room.actions, std::vector<uint16>{kLookAction}) << warnings.all();
	// The pose recorded at dispatch is the door's walk-to point, so the action ran after the walk,
	// not at the click.
	EXPECT_EQ(room.actionPoses[0], Common::Point(kDoorWalkToX, kDoorWalkToY)) << "the action runs on arrival";
	EXPECT_EQ(room.activeActorFacing(), 0) << "mode 1 faces the target's facing";
	EXPECT_EQ(engine.gameplayState().gameplayState, kNextRoomState);
	// The saved pose is dropped because the state no longer belongs to this room.
	EXPECT_FALSE(engine.gameplayState().hasSavedActorPose) << "cleared once the state left the room";
}

TEST_F(PlayableSceneTest, RoomsPlayThroughTheSceneRunner) {
	VelmoraEngine &engine = startEngine();
	Common::Event quit;
	quit.type = Common::EVENT_QUIT;
	// Quit arrives at 40 ms; the runner still reports success, and the engine reports the quit.
	script({{40, quit}});
	EXPECT_TRUE(playScene<TestRoom>(&engine));
	EXPECT_TRUE(engine.shouldQuit());

	// A room whose files are missing fails, and the main flow sees the failure.
	folder.remove("RESOURCE.A01");
	warnings.clear();
	EXPECT_FALSE(playScene<TestRoom>(&engine));
	EXPECT_TRUE(warnings.saw("Scene 1010 load failed: RESOURCE.A01 chunk table")) << warnings.all();
}

TEST_F(PlayableSceneTest, LeavingAndItemNames) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	// Still in kRoom, its own state, the room has not been left.
	EXPECT_FALSE(room.didLeaveSceneAfterLoop());
	engine.gameplayState().gameplayState = 1015;
	EXPECT_FALSE(room.didLeaveSceneAfterLoop()) << "another entry state of the same room";
	engine.gameplayState().gameplayState = 255;
	EXPECT_FALSE(room.didLeaveSceneAfterLoop()) << "the demo's end";
	engine.gameplayState().gameplayState = kNextRoomState;
	EXPECT_TRUE(room.didLeaveSceneAfterLoop());
	EXPECT_TRUE(room.shouldExitGameplayLoop());
	// Item names are looked up per owner: owner 0 has the key, owner 1 has no name for it.
	EXPECT_EQ(room.inventoryItemName(0, kRelationItem), " key");
	EXPECT_EQ(room.inventoryItemName(1, kRelationItem), "") << "the other character's items";
}

TEST_F(PlayableSceneTest, OverlayListsTheNamedHotspotsOfTheWindow) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	Common::Array<Graphics::HotspotInfo> positions;
	// Only named hotspots inside the current window are listed.
	appendGameplayLoopHotspots(room, positions);
	ASSERT_EQ(positions.size(), 1u) << "item 25 is no hotspot";
	EXPECT_EQ(positions[0].name, Common::U32String(" door"));
	EXPECT_TRUE(Common::Rect(300, 100, 340, 140).contains(positions[0].position));
	positions.clear();
	// At viewport 384 the window starts at x 384, past the door near x 310.
	room.setViewportX(384);
	appendGameplayLoopHotspots(room, positions);
	EXPECT_TRUE(positions.empty()) << "the door is out of the window";
}

TEST_F(PlayableSceneTest, QuitEndsTheLoopAtOnce) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	Common::Event quit;
	quit.type = Common::EVENT_QUIT;
	script({{50, quit}});
	EXPECT_TRUE(room.play());
	EXPECT_TRUE(engine.shouldQuit());
	// The loop returns well before the next frames would run, and no action was dispatched.
	EXPECT_LT(system->getMillis(), 200u);
	EXPECT_TRUE(room.actions.empty());
}

TEST_F(PlayableSceneTest, FloorClickWalksWithoutAnAction) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	Common::Event quit;
	quit.type = Common::EVENT_QUIT;
	// A click on bare floor walks there with no action; quit at 3000 ms leaves time to arrive.
	script({{90, mouseEvent(Common::EVENT_MOUSEMOVE, 200, 350)},
	        {100, mouseEvent(Common::EVENT_LBUTTONDOWN, 200, 350)},
	        {3000, quit}});
	EXPECT_TRUE(room.play());
	EXPECT_TRUE(room.actions.empty());
	EXPECT_EQ(room.activeActorX(), 200);
	EXPECT_EQ(room.activeActorY(), 350);
	// After a floor walk the caption is empty.
	EXPECT_TRUE(room.captionText().empty());
}

TEST_F(PlayableSceneTest, ItemsAboveTwentyAreNoHotspots) {
	VelmoraEngine &engine = startEngine();
	// Byte 13796 of chunk 4 is set to 6, item 0's default verb. The engine already exists, so
	// installRoom runs again to put the changed files in the folder before the room loads.
	files.chunks[4][13796] = 6; // item 0 (no hotspot) has a default verb of its own
	installRoom(folder, files);
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	const Graphics::Surface &saved = room.savedFramebuffer();
	// The pixel carries an item above 20, which resolves as an item but not as a hotspot.
	EXPECT_EQ(room.hotspotTable().resolveItemAt(saved, 410, 120, 0, 0), kHighItem);
	EXPECT_EQ(room.hotspotTable().resolveHotspotAt(saved, 410, 120, 0, 0), 0);
	SceneHoverCaption caption(engine.gameStrings());
	caption.reset();
	caption.setCurrentStrip(4);
	caption.refreshNow(room.hotspotTable(), saved, 410, 120, 0, 0);
	// The hover treats the high item as item 0, yet takes no default verb from it.
	EXPECT_EQ(caption.hoveredItem(), 0);
	EXPECT_EQ(caption.defaultStrip(), 0) << "no default verb, not item 0's";
	// A pixel that really belongs to item 0 gets item 0's default verb 6.
	caption.refreshNow(room.hotspotTable(), saved, 600, 50, 0, 0); // a pixel of item 0
	EXPECT_EQ(caption.defaultStrip(), 6);

	// A click there reaches the room as a path click, not as item 25.
	Common::Event quit;
	quit.type = Common::EVENT_QUIT;
	script({{100, mouseEvent(Common::EVENT_MOUSEMOVE, 410, 120)},
	        {200, mouseEvent(Common::EVENT_LBUTTONDOWN, 410, 120)},
	        {3000, quit}});
	TestRoom played(&engine);
	EXPECT_TRUE(played.play());
	EXPECT_TRUE(played.actions.empty());
	// The click walked to the floor below the point, at 200.
	EXPECT_EQ(played.activeActorX(), 410) << "walked to the floor below";
	EXPECT_EQ(played.activeActorY(), 200);
}

TEST_F(PlayableSceneTest, UnhandledActionsWarnWithTheRoomName) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	warnings.clear();
	// The dispatch hook returns false for the talk action, so the room warns with its debug name
	// and the action's number and does not leave an action running.
	room.runGameplayAction(kTalkAction);
	EXPECT_TRUE(warnings.has("Unhandled Scene 1010 action handler 304")) << warnings.all();
	EXPECT_FALSE(room.actionRunning());
}

TEST_F(PlayableSceneTest, ModeZeroTurnsInPlace) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	room.leavingAction = 0;
	room.setActiveActorPose(320, 300, 2, 0);
	GameplayLoopCursorState state;
	state.item = kDoorItem;
	state.strip = 5;
	// Strip 5 on the door is a mode-0 action: the actor does not move, so the action waits for the
	// walk in place.
	room.handleLeftClick(state);
	EXPECT_TRUE(room.actions.empty()) << "the action waits for the walk in place";
	// 250 ms is enough for the walk in place to finish and dispatch the use action.
	room.advanceConcurrentActorPath(250);
	ASSERT_EQ(room.actions, std::vector<uint16>{kUseAction});
	EXPECT_EQ(room.activeActorX(), 320);
	EXPECT_EQ(room.activeActorY(), 300);
	EXPECT_EQ(room.activeActorFacing(), 0) << "turned toward the facing point above";
}

TEST_F(PlayableSceneTest, SkipKeysDuringBlockingWaits) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	script({{5, keyEvent(Common::KEYCODE_ESCAPE)}});
	// Escape is ignored when the wait does not allow skipping, so the wait runs its full time.
	EXPECT_FALSE(room.waitSceneMillis(50, false)) << "skipping not allowed";
	// The clock keeps running, so later events are scripted relative to the current time.
	script({{system->getMillis() + 5, keyEvent(Common::KEYCODE_SPACE, true)}});
	EXPECT_FALSE(room.waitSceneMillis(30, true)) << "a held Space does not skip";
	script({{system->getMillis() + 5, keyEvent(Common::KEYCODE_ESCAPE, true)}});
	// A held Escape does skip; the skip stays requested, and asking for fast-forward neither
	// grants it nor clears the skip.
	EXPECT_TRUE(room.waitSceneMillis(30, true));
	EXPECT_TRUE(room.skipRequested());
	EXPECT_FALSE(room.consumeAnimationFastForwardRequest());
	EXPECT_TRUE(room.skipRequested());
	script({{system->getMillis() + 5, keyEvent(Common::KEYCODE_SPACE)}});
	// A fresh Space ends the wait as a fast-forward request; consuming it returns true and leaves
	// no skip requested.
	EXPECT_TRUE(room.waitSceneMillis(30, true));
	EXPECT_TRUE(room.consumeAnimationFastForwardRequest());
	EXPECT_FALSE(room.skipRequested());
	// A wait of 0 ms returns false.
	EXPECT_FALSE(room.waitSceneMillis(0, true));
}

TEST_F(PlayableSceneTest, ResumingASavedPoseSkipsTheEntrySequence) {
	VelmoraEngine &engine = startEngine();
	GameplayState &state = engine.gameplayState();
	state.hasSavedActorPose = true;
	// The pose belongs to kRoom, the room being played, so it is restored instead of running the
	// entry sequence.
	state.savedActorPoseState = kRoom;
	state.savedActorX = 200;
	state.savedActorY = 320;
	state.savedActorFacing = 4;
	// 900 is beyond the room's scroll, so the first frame shows it held to 384.
	state.savedViewportX = 900;
	Common::Event quit;
	quit.type = Common::EVENT_QUIT;
	script({{30, quit}});
	TestRoom room(&engine);
	EXPECT_TRUE(room.play());
	EXPECT_EQ(room.entrySequences, 0);
	EXPECT_EQ(room.activeActorX(), 200);
	EXPECT_EQ(room.activeActorFacing(), 4);
	EXPECT_EQ(room.firstViewportX, 384) << "held to the room's limit";
}

// --- Patches and events -------------------------------------------------------------------

TEST_F(PlayableSceneTest, SceneStateEventsAskTheRoomOnce) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	// Load may already have called the hook, so the list is cleared before the event.
	room.stateHookCodes.clear();
	AnimationFrameEvent event;
	event.kind = AnimationFrameEvent::kSceneState;
	event.sceneStateCode = 7;
	room.handleAnimationFrameEvent(event, 0);
	EXPECT_EQ(room.stateHookCodes, std::vector<uint8>{7});
}

TEST_F(PlayableSceneTest, LightZonesRelightOnlyInsideTheRoom) {
	VelmoraEngine &engine = startEngine();
	files.chunks[3] = paletteMaskChunk();
	// Byte 768 + colour of chunk 3 gives a colour's brightness zone; zone 2 is put on the left
	// floor.
	files.chunks[3][768 + kLeftFloorColour] = 2; // brightness zone 2 on the left floor
	files.chunks[4] = metadataChunk();
	// Metadata byte 42 + 2 belongs to zone 2; with it the actor's base colour 10 becomes 15 at
	// 100, 300, a rise of 5.
	files.chunks[4][42 + 2] = 5;
	installRoom(folder, files);
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	const Common::Array<byte> &palette = room.surfaces().workingPalette;
	room.updateActorPaletteForWorldPoint(100, 300);
	EXPECT_EQ(palette[208 * 3], 15);
	// Points outside the room keep the unlit colours, on every side.
	for (Common::Point p : {Common::Point(-1, 300), Common::Point(1024, 300), Common::Point(100, -1),
	                        Common::Point(100, 480), Common::Point(-3000, 30000)}) {
		// Each point is preceded by a lit point, so reading 10 proves the outside point reset the
		// palette.
		room.updateActorPaletteForWorldPoint(100, 300);
		room.updateActorPaletteForWorldPoint(p.x, p.y);
		EXPECT_EQ(palette[208 * 3], 10) << p.x << "," << p.y;
	}
}

// --- Drawing -----------------------------------------------------------------------------------

TEST_F(PlayableSceneTest, CompositeDrawsLayersAndTheActorInDepthOrder) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	room.initializePreviewState();
	// At 605, 53 the actor covers x 603..606 on row 50, overlapping the layer that spans x
	// 600..607 there.
	room.setActiveActorPose(605, 53, 2, 0);
	room.drawPlayableComposite();
	const Graphics::Surface &scene = room.surfaces().sceneFramebuffer.rawSurface();
	auto at = [&](int x, int y) { return *(const byte *)scene.getBasePtr(x, y); };
	EXPECT_EQ(at(600, 50), kLayerColour);
	EXPECT_EQ(at(603, 50), kActorColour) << "the actor over a behind-actor layer";
	EXPECT_EQ(at(606, 50), kActorColour);
	EXPECT_EQ(at(607, 50), kLayerColour);
	// Row 53 below the actor shows the picture.
	EXPECT_EQ(at(603, 53), kPictureColour);

	// In front of the actor the layer wins.
	room.layerStack().layers()[room.layer].stratum = kSceneStratumInFrontOfActor;
	room.drawPlayableComposite();
	EXPECT_EQ(at(603, 50), kLayerColour);
	// A replacing layer hides the actor.
	room.layerStack().layers()[room.layer].stratum = kSceneStratumActorReplacement;
	room.setActiveActorPose(100, 300, 2, 0);
	room.drawPlayableComposite();
	EXPECT_EQ(at(99, 298), kPictureColour);
	// An actor with an impossible pose draws nothing.
	room.layerStack().layers()[room.layer].stratum = kSceneStratumBehindActor;
	// Facing 6 with cel 13 is a pose with no sprite, so nothing is drawn.
	room.setActiveActorPose(100, 300, 6, 13);
	room.drawPlayableComposite();
	EXPECT_EQ(at(99, 298), kPictureColour);
}

TEST_F(PlayableSceneTest, PresentedWindowFollowsTheViewport) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	room.initializePreviewState();
	room.setActiveActorPose(900, 300, 2, 0);
	room.setViewportX(384);
	room.drawPlayableComposite();
	room.presentFrame(nullptr, nullptr, true);
	const Graphics::Surface &shown = system->getPresentedFrame();
	// Window x equals room x minus the viewport: 900 - 384 and 600 - 384.
	EXPECT_EQ(*(const byte *)shown.getBasePtr(900 - 384, 298), kActorColour);
	EXPECT_EQ(*(const byte *)shown.getBasePtr(600 - 384, 50), kLayerColour);
	const uint32 presented = system->getFrameCount();
	room.presentFrame(nullptr, nullptr, true);
	// The second present sends one frame, and after it the cache reports no change for the same
	// picture.
	EXPECT_FALSE(room.surfaces().updatePresentedScreenCache()) << "an identical frame is not sent again";
	EXPECT_EQ(system->getFrameCount(), presented + 1);
}

TEST_F(PlayableSceneTest, OpenPanelsCoverTheBottomOfTheWindow) {
	VelmoraEngine &engine = startEngine();
	TestRoom room(&engine);
	ASSERT_TRUE(room.load());
	room.initializePreviewState();
	room.drawPlayableComposite();
	GameplayPanelState panel;
	// A panel state with the verb panel closed leaves the window's bottom row on the room picture.
	room.presentFrame(nullptr, &panel, true);
	const Graphics::Surface &shown = system->getPresentedFrame();
	EXPECT_NE(*(const byte *)shown.getBasePtr(320, 479), kPanelColour);
	panel.verbPanelOpen = true;
	room.presentFrame(nullptr, &panel, true);
	EXPECT_EQ(*(const byte *)system->getPresentedFrame().getBasePtr(320, 479), kPanelColour);

	// One choice row: the frame's top edge sits just above it.
	DialogueMenuState dialogue;
	DialogueMenuLine line;
	// One enabled line that opens a choice, and one row for it.
	line.firstRowOfChoice = line.enabled = true;
	dialogue.lines.push_back(line);
	dialogue.rowCount = 1;
	room.presentFrame(nullptr, nullptr, true);
	EXPECT_NE(*(const byte *)system->getPresentedFrame().getBasePtr(320, 479), kPanelColour);
	// The dialogue frame is drawn only when the menu is passed in.
	room.presentFrame(nullptr, nullptr, true, &dialogue);
	EXPECT_EQ(*(const byte *)system->getPresentedFrame().getBasePtr(320, 479), kPanelColour);
}

// --- Layers and tracks -------------------------------------------------------------------------

TEST(SceneLayers, TracksLoopPingPongAndRandom) {
	SceneLayerStack stack;
	// The track moves this layer's frame among frames 2..5, one step each 100 ms.
	const uint32 layer = stack.appendLayer(kSceneStratumBehindActor, 5, 8, nullptr, 0, true, 2);
	RealtimeAnimationTracks tracks(&stack);
	RealtimeAnimationTracks::Track track;
	track.mode = RealtimeAnimationTracks::kPingPong;
	track.layerIndex = layer;
	track.firstFrame = 2;
	track.lastFrame = 5;
	track.frameMillis = 100;
	tracks.appendTrack(track);
	Common::RandomSource rng("test");
	std::vector<uint8> seen;
	for (int i = 0; i < 7; i++) {
		tracks.advance(100, rng);
		seen.push_back(stack.layers()[layer].sprite.frame);
	}
	// Ping-pong runs up to the last frame, turns, runs down to the first and turns again.
	EXPECT_EQ(seen, (std::vector<uint8>{3, 4, 5, 4, 3, 2, 3}));

	tracks.tracks()[0].mode = RealtimeAnimationTracks::kRandom;
	// A random track over a one-frame range shows that frame even when repeats are to be avoided.
	tracks.tracks()[0].firstFrame = tracks.tracks()[0].lastFrame = 4;
	tracks.tracks()[0].avoidRepeat = true;
	tracks.advance(300, rng);
	EXPECT_EQ(stack.layers()[layer].sprite.frame, 4);
	tracks.tracks()[0].frameMillis = 0;
	// A frame time of 0 makes advance return false.
	EXPECT_FALSE(tracks.advance(1000, rng));
}

/** Plays ranges without a room: records what it is asked. */
class RecordingDelegate : public SceneAnimationPlayerDelegate {
public:
	bool animationPlaybackShouldStop() const override { return false; }
	void presentAnimationFrame() override { presents++; }
	// Returns true on the interruptAt-th wait, which counts as an interruption; with -1 it never
	// does.
	bool waitForAnimationFrame(uint32, bool) override {
		waits++;
		return waits == interruptAt;
	}
	bool consumeAnimationFastForwardRequest() override { return fastForward; }
	void handleAnimationFrameEvent(const AnimationFrameEvent &, uint32 frame) override { events.push_back(frame); }

	int presents = 0;
	int waits = 0;
	int interruptAt = -1;
	bool fastForward = false;
	std::vector<uint32> events;
};

TEST(SceneLayers, RangesPlayBackwardRepeatAndFastForward) {
	RecordingDelegate delegate;
	SceneAnimationPlayer player(&delegate);
	ResourceSpriteLayer layer;
	AnimationFrameRange range;
	AnimationFrameEvent every;
	every.everyFrame = true;
	range.events.push_back(every);
	range.firstFrame = 5;
	// A first frame above the last plays the range backward.
	range.lastFrame = 2;
	EXPECT_TRUE(player.playInternal(layer, range, true));
	EXPECT_EQ(delegate.events, (std::vector<uint32>{5, 4, 3, 2}));
	EXPECT_EQ(delegate.waits, 3) << "no wait after the last frame";

	AnimationFrameRange repeat;
	repeat.firstFrame = 0;
	repeat.lastFrame = 5;
	repeat.repeatsImage = true;
	repeat.repeatFrame = 3;
	std::vector<uint8> images;
	for (uint32 f = 0; f <= 5; f++)
		images.push_back(repeat.frameValue(f));
	// repeatFrame 3 shows image 3 twice and shifts the rest down by one, so frame 5 shows 4.
	EXPECT_EQ(images, (std::vector<uint8>{0, 1, 2, 3, 3, 4}));

	// A frame map is read only inside its length.
	const uint8 map[2] = {9, 8};
	AnimationFrameRange mapped;
	mapped.frameMap = map;
	mapped.frameMapLength = 2;
	EXPECT_EQ(mapped.frameValue(1), 8);
	// Index 2 is past the map's length, so the frame number 2 is used as it stands.
	EXPECT_EQ(mapped.frameValue(2), 2);

	RecordingDelegate skip;
	skip.interruptAt = 1;
	skip.fastForward = true;
	SceneAnimationPlayer skipper(&skip);
	AnimationFrameRange all;
	all.events.push_back(every);
	all.firstFrame = 0;
	all.lastFrame = 3;
	// Interrupted at the first wait with fast-forward on, the range still reports every frame's
	// event, presents just twice and leaves the layer on the last frame.
	EXPECT_TRUE(skipper.playInternal(layer, all, true));
	EXPECT_EQ(skip.events, (std::vector<uint32>{0, 1, 2, 3}));
	EXPECT_EQ(skip.presents, 2) << "the first frame and one final present";
	EXPECT_EQ(layer.frame, 3);

	RecordingDelegate escape;
	escape.interruptAt = 1;
	SceneAnimationPlayer stopped(&escape);
	// The same interruption without fast-forward stops the range, returns false and leaves the
	// layer on frame 0.
	EXPECT_FALSE(stopped.playInternal(layer, all, true));
	EXPECT_EQ(layer.frame, 0);
}

TEST(SceneLayers, TransitionEndsOnItsFinalFrame) {
	RecordingDelegate delegate;
	SceneAnimationPlayer player(&delegate);
	ResourceSpriteLayer layer;
	AnimationTransition transition;
	transition.fromFrame = 0;
	transition.toFrame = 3;
	transition.finalFrame = 7;
	// Three waits step 0 to 3, then the layer is left on the final frame 7.
	EXPECT_TRUE(player.transitionInternal(layer, transition, true));
	EXPECT_EQ(delegate.waits, 3);
	EXPECT_EQ(layer.frame, 7);
	transition.toFrame = 256;
	// A target frame of 256 makes the transition fail.
	EXPECT_FALSE(player.transitionInternal(layer, transition, true));
}

} // namespace

namespace {

/** The test room with its walk state open to the test. */
class WalkingTestRoom : public TestRoom {
public:
	using TestRoom::TestRoom;
	/** A concurrent walk with no frames left: the next tick ends it. */
	void walkEndingNextTick() { _concurrentPathActive = _activeActorWalking = true; }
};

TEST_F(PlayableSceneTest, TheTickMovesTheFaceBeforeTheWalk) {
	VelmoraEngine &engine = startEngine();
	WalkingTestRoom room(&engine);
	ASSERT_TRUE(room.load());
	room.initializePreviewState();
	room.walkEndingNextTick();
	room.speech().faceElapsedMs = 0;
	// The face step runs before the walk step, so on this tick it still sees the actor walking and
	// its timer stays at 0 while the walk ends.
	room.advanceGameplayLoop(100);
	EXPECT_EQ(0u, room.speech().faceElapsedMs) << "the face step saw the actor still walking";
	room.advanceGameplayLoop(100);
	EXPECT_EQ(100u, room.speech().faceElapsedMs) << "the next tick sees him standing";
}

} // namespace
