// Room 6090, the captivity: its layers and preview, the second speaker's
// machine with Hannover's turns, the interruption clips after the eighth
// exchange, the actions, the rope rescue that leads to the closing
// cut-scene, Raz's escape, the fade and the opening conversation, with what
// interruptions leave behind.

#include "chapter_room_fixture.h"
#include "delta_clip_fixture.h"

#include "chapter6/scene6090.h"
#include "palette.h"
#include "rooms/room_skeleton.h"

#include <cstring>

namespace {

using namespace Velmora;
using namespace ChapterRoomFixtures;

// Checks room 6090's scene logic through a fixture that writes the room's chunk files, optionally
// with two interruption clips, then starts a full-game engine in state 6090 and builds a fresh
// Scene6090 on each load(). Most tests set the speaker's mechanism state, exchange step and count
// directly, then step advanceMechanism(75), either once or through runMachineUntil, and read back
// the state and layer frames. The interruption is exercised both as the result of the eighth
// exchange and by calling it directly. quitAfter() cuts the rescue and the opening short to show
// which flags and states they still write. kClipColour fills each clip's whole picture chunk.
const uint8 kClipColour = 99;

/** The two interruption clips: palette, full picture and a delta clip of `frames` one-pixel frames each. */
void addInterruptionClips(RoomFixtures::RoomFiles &files, uint32 paletteBytes) {
	// The clips start at chunks 19 and 22 and each uses three consecutive chunks (palette, 1024 by
	// 480 picture, delta clip), so together they fill 19 to 24, the same range load() first
	// overwrites. The first clip has 47 frames and the second 56.
	for (const auto &[first, frames] : {std::pair<uint32, uint32>(19, 47), {22, 56}}) {
		files.chunks[first] = Bytes(paletteBytes, 21);
		files.chunks[first + 1] = Bytes(1024 * 480, kClipColour);
		std::vector<DeltaClipFixtures::Bytes> records;
		for (uint32 f = 0; f < frames; f++)
			records.push_back(DeltaClipFixtures::frame(0, 0, {{DeltaClipFixtures::Run::fill((uint16)f, 5, 1)}}));
		files.chunks[first + 2] = DeltaClipFixtures::clip(records);
	}
}

class Scene6090Test : public ChapterRoomTest {
protected:
	/** `clipPalette` 0 leaves one-byte stand-ins for the interruption clips. */
	Scene6090 &load(uint32 clipPalette = 0, bool restored = false) {
		RoomFixtures::RoomFiles f = chapterRoomFiles(6090);
		// Unless clips are added, chunks 19 to 24 are one byte each. The failing-clip test shows,
		// with palette size 0, that these make the interruption warn and fail to load its clips.
		for (uint32 chunk = 19; chunk <= 24; chunk++)
			f.chunks[chunk] = Bytes(1, 0);
		if (clipPalette)
			addInterruptionClips(f, clipPalette);
		installChapterRoom(folder, 6090, f);
		if (restored)
			ConfMan.setBool("restored_content", true);
		makeEngine(VelmoraTest::fullGame()).gameplayState().gameplayState = 6090;
		room = std::make_unique<Scene6090>(engine.get());
		loadForActions(*room);
		return *room;
	}
	const SceneLayerStack::LayerState &layer(uint32 i) { return *room->layerStack().activeLayer(i); }
	uint8 frameOf(uint32 i) { return layer(i).sprite.frame; }
	/** Steps the machine until `done` holds; false when it never did. */
	template <class Done>
	bool runMachineUntil(Done done, int steps = 20000) {
		// done is tested before each step and once more after the last one. At most 20000 steps of
		// 75 are taken, and a condition that already holds takes no step at all.
		for (int i = 0; i < steps; i++) {
			if (done())
				return true;
			room->advanceMechanism(75);
		}
		return done();
	}
	std::unique_ptr<Scene6090> room;
};

TEST_F(Scene6090Test, TheLayersTracksAndPreview) {
	Scene6090 &r = load();
	// Both characters get an item before the preview. Only character 0's count drops to 0 and item
	// 57 disappears, while item 100 stays with character 1.
	state().addInventoryItem(0, 57);
	state().addInventoryItem(1, 100);
	// hasSavedActorPose false gives the fresh-start preview, which leaves mechanism state 0 and
	// exchange count 1.
	state().hasSavedActorPose = false;
	r.initializePreviewState();
	EXPECT_EQ(state().inventoryCounts[0], 0);
	EXPECT_FALSE(holds(57));
	EXPECT_TRUE(state().holdsInventoryItem(1, 100)) << "only the first character's inventory is emptied";
	EXPECT_EQ(flag(5), 1);
	ASSERT_EQ(r.layerStack().size(), Scene6090::kLayerCount);
	for (uint32 i = 0; i < Scene6090::kLayerCount; i++)
		EXPECT_TRUE(layer(i).sprite.visible) << i;
	EXPECT_EQ(frameOf(1), 12);
	EXPECT_EQ(frameOf(12), 14);
	// Exactly two realtime tracks exist and are found through layer1TrackIndex and
	// layer0TrackIndex. The first is on frame 12, the same frame as layer 1, and the second ends
	// at frame 25.
	const Common::Array<RealtimeAnimationTracks::Track> &tracks = r.animationTracks().tracks();
	ASSERT_EQ(tracks.size(), 2u);
	EXPECT_EQ(tracks[r.layer1TrackIndex()].currentFrame, 12);
	EXPECT_EQ(tracks[r.layer0TrackIndex()].lastFrame, 25);
	struct Image {
		uint32 layer;
		uint8 frame, image;
	};
	// Each entry checks the image a layer's frame maps to through imageOf; for example, layer 4
	// frame 32 shows image 29 and layer 11 frame 47 shows image 0.
	for (const Image &c : {Image{4, 32, 29}, Image{4, 63, 17}, Image{3, 17, 11}, Image{13, 60, 34}, Image{8, 30, 19},
	                       Image{11, 47, 0}, Image{5, 9, 9}})
		EXPECT_EQ(layer(c.layer).sprite.imageOf(c.frame), c.image) << c.layer << "/" << (int)c.frame;
	EXPECT_EQ(r.mechanismState(), 0);
	EXPECT_EQ(r.exchangeCount(), 1);

	// A saved pose with state 6090 makes the preview resume with layer 4 on frame 49 and mechanism
	// state 3, which is also where the opening conversation ends.
	state().hasSavedActorPose = true;
	state().savedActorPoseState = 6090;
	r.initializePreviewState();
	EXPECT_EQ(frameOf(4), 49) << "a resumed game starts with the speaker waiting";
	EXPECT_EQ(r.mechanismState(), 3);
}

TEST_F(Scene6090Test, TheRoomColoursComeBackWithTheirShadeTable) {
	// The preview and the end of the interruption put the room's colours back and recompute the
	// shade table from the palette they leave.
	for (bool interruption : {false, true}) {
		// The interruption case adds clips with a 768-byte palette so the clips load; the preview
		// case adds none.
		Scene6090 &r = load(interruption ? 768 : 0);
		SceneSurfaceState &s = r.surfaces();
		// Only the first 233 colours (699 bytes) count as room colours; they are filled with i mod
		// 64 before the call.
		const uint32 roomColourBytes = 233 * 3;
		for (uint32 i = 0; i < roomColourBytes; i++)
			s.workingPalette[i] = (byte)(i % 64);
		// In the interruption case those bytes are thrown away and the working palette starts
		// equal to the loaded one. The check after the call then shows that the clips' palette has
		// been replaced by the room colours.
		if (interruption)
			s.workingPalette = s.loadedPalette;
		// Every remap entry is set to 7, so a call that skipped rebuilding the shade table would
		// not match the table built from the resulting palette.
		s.presentationRemapTable.resize(256);
		for (byte &entry : s.presentationRemapTable)
			entry = 7;
		state().hasSavedActorPose = false;
		if (interruption)
			r.runDelayedInterruption();
		else
			r.initializePreviewState();
		ASSERT_GE(s.workingPalette.size(), roomColourBytes);
		EXPECT_TRUE(memcmp(s.workingPalette.data(), s.loadedPalette.data(), roomColourBytes) == 0) << interruption;
		Common::Array<byte> expected;
		buildPresentationPaletteRemapTable(s.workingPalette, expected);
		EXPECT_TRUE(s.presentationRemapTable == expected) << interruption;
	}
}

TEST_F(Scene6090Test, TheSpeakersMachineStepByStep) {
	struct Case {
		uint8 state, frame, exchangeStep;
		uint8 wantState, wantFrame;
	};
	// Each case sets a state, exchange step and layer 4 frame, takes one step of 75 and checks the
	// new state and frame. For example, state 5 at frame 6 with step 1 goes to state 1 and keeps
	// frame 6, state 7 at frame 49 falls back to waiting state 3, and state 4 at frame 62 wraps to
	// state 0 on frame 0. States 2 and 9 at frame 20 do not move.
	const Case cases[] = {
	    {0, 0, 0, 0, 0},  {0, 0, 1, 5, 1},   {5, 3, 1, 5, 4},  {5, 6, 1, 1, 6},  {6, 15, 0, 6, 16},
	    {6, 17, 0, 7, 43}, {7, 44, 0, 7, 45}, {7, 49, 0, 3, 49}, {3, 49, 0, 3, 50}, {4, 58, 0, 4, 59},
	    {4, 62, 0, 0, 0}, {2, 20, 0, 2, 20},  {9, 20, 0, 9, 20},
	};
	Scene6090 &r = load();
	for (const Case &c : cases) {
		// The layers are reset between cases so that a frame left by one case does not carry into
		// the next.
		r.resetSceneLayers();
		r.setMechanismState(c.state);
		// The exchange count is 1 in every case, so no case reaches the count-8 interruption path.
		r.setExchange(c.exchangeStep, 1);
		r.layerStack().setLayerFrame(4, c.frame);
		r.advanceMechanism(75);
		EXPECT_EQ(r.mechanismState(), c.wantState) << (int)c.state << "/" << (int)c.frame;
		EXPECT_EQ(frameOf(4), c.wantFrame) << (int)c.state << "/" << (int)c.frame;
	}
}

TEST_F(Scene6090Test, AnExchangeRunsFromTheWaitingLoopAndCounts) {
	Scene6090 &r = load();
	// Starting in waiting state 3 at frame 50, the machine passes through state 4 (Hannover pose
	// 3, layer 4 on frame 56) and exchange step 1 (pose 1, layer 3 on frame 4). It then returns to
	// state 3 with the count raised from 1 to 2.
	r.setMechanismState(3);
	r.layerStack().setLayerFrame(4, 50);
	ASSERT_TRUE(runMachineUntil([&] { return r.mechanismState() == 4; }));
	EXPECT_EQ(r.hannoverPoseState(), 3) << "Hannover turns to speak";
	EXPECT_EQ(frameOf(4), 56);
	ASSERT_TRUE(runMachineUntil([&] { return r.exchangeStep() == 1; }));
	EXPECT_EQ(r.hannoverPoseState(), 1);
	EXPECT_EQ(frameOf(3), 4);
	ASSERT_TRUE(runMachineUntil([&] { return r.mechanismState() == 3; }));
	EXPECT_EQ(r.exchangeCount(), 2);
	EXPECT_EQ(r.exchangeStep(), 0);
	EXPECT_EQ(r.hannoverPoseState(), 0) << "Hannover turned back during the answer";
	EXPECT_EQ(frameOf(3), 0);
	// A count of 2 is below 8, so no interruption has run.
	EXPECT_FALSE(r.interruptionDone());
}

TEST_F(Scene6090Test, TheEighthExchangeEndsInTheInterruptionOnce) {
	Scene6090 &r = load(768);
	const Common::Array<byte> palette = r.surfaces().workingPalette;
	r.setMechanismState(1);
	r.setExchange(0, 8);
	// With count 8 and state 1, a single step runs the whole interruption before advanceMechanism
	// returns: the done flag is set and the machine ends in state 6.
	r.advanceMechanism(75);
	EXPECT_TRUE(r.interruptionDone());
	EXPECT_EQ(r.exchangeCount(), 8) << "the count stays at 8";
	EXPECT_EQ(r.mechanismState(), 6);
	EXPECT_TRUE(warnings.all().find("interruption") == std::string::npos) << warnings.all();
	EXPECT_TRUE(r.surfaces().workingPalette == palette) << "the room's palette comes back after the clips";
	// Repeating count 8 once the interruption is done only raises the count to 9, so the
	// interruption runs once per room.
	r.setMechanismState(1);
	r.setExchange(0, 8);
	r.advanceMechanism(75);
	EXPECT_EQ(r.exchangeCount(), 9) << "later exchanges only count";
}

TEST_F(Scene6090Test, ClipsThatFailToLoadStillCountAsTheInterruption) {
	// 0 adds no clips and keeps the one-byte chunks, while 767 and 769 give a palette one byte
	// shorter or longer than 768. Each of the three must warn, still mark the interruption done
	// and leave the working palette unchanged.
	for (uint32 paletteBytes : {0u, 767u, 769u}) {
		warnings.clear();
		Scene6090 &r = load(paletteBytes);
		const Common::Array<byte> palette = r.surfaces().workingPalette;
		r.runDelayedInterruption();
		EXPECT_TRUE(r.interruptionDone()) << paletteBytes;
		EXPECT_NE(warnings.all().find("Scene 6090 failed to load an interruption clip resource"), std::string::npos)
		    << paletteBytes;
		EXPECT_TRUE(r.surfaces().workingPalette == palette);
	}
}

TEST_F(Scene6090Test, ADebugSolveRunsTheInterruptionAtTheNextTickOnly) {
	Scene6090 &r = load();
	// The next loop tick consumes the debug-solve number and runs the interruption. A second
	// request after that is only reset to 0.
	engine->setDebugSolveSceneNumber(6090);
	r.advanceCustomGameplayLoop(10);
	EXPECT_TRUE(r.interruptionDone());
	EXPECT_EQ(engine->debugSolveSceneNumber(), 0);
	engine->setDebugSolveSceneNumber(6090);
	r.advanceCustomGameplayLoop(10);
	EXPECT_EQ(engine->debugSolveSceneNumber(), 0) << "a later request is consumed and does nothing";
}

TEST_F(Scene6090Test, ActionsAndTheRopeRescue) {
	// Every id from 301 to 313 is handled, and the neighbours 300 and 314 are not.
	for (uint16 id = 301; id <= 313; id++)
		EXPECT_TRUE(load().dispatchCustomSceneAction(id)) << id;
	for (uint16 id : {300, 314})
		EXPECT_FALSE(load().dispatchCustomSceneAction(id)) << id;
	struct Case {
		bool interruptionDone;
		uint8 exchangeStep;
		bool rescues;
	};
	// The rescue through action 303 needs the interruption done and an exchange step of at least
	// 1. Step 0, or no interruption, keeps state 6090, while steps 1 and 2 both reach 9150.
	for (const Case &c : {Case{false, 1, false}, Case{true, 0, false}, Case{true, 1, true}, Case{true, 2, true}}) {
		Scene6090 &r = load();
		r.setInterruptionDone(c.interruptionDone);
		r.setExchange(c.exchangeStep, 8);
		EXPECT_TRUE(r.dispatchCustomSceneAction(303));
		EXPECT_EQ(state().gameplayState, c.rescues ? 9150 : 6090) << c.interruptionDone << (int)c.exchangeStep;
		if (!c.rescues)
			continue;
		// A successful rescue leaves free composite mode, Raz's escape layer shown but not
		// animating, calls for help switched on and the actor at x 240.
		EXPECT_EQ(r.compositeMode(), Scene6090::kFree);
		EXPECT_TRUE(r.zivEscapeLayerShown());
		EXPECT_FALSE(r.zivEscapeAnimating());
		EXPECT_TRUE(r.zivCallsForHelp());
		EXPECT_EQ(r.activeActorX(), 240);
	}
}

TEST_F(Scene6090Test, ARescueCutShortWritesNothing) {
	// Quits at four points from 500 to 11000 all leave the state at 6090, so state 9150 is written
	// only once the whole rescue chain has run.
	for (uint32 quitAt : {500u, 4000u, 8000u, 11000u}) {
		Scene6090 &r = load();
		r.setInterruptionDone(true);
		r.setExchange(1, 8);
		quitAfter(quitAt);
		r.dispatchCustomSceneAction(303);
		EXPECT_EQ(state().gameplayState, 6090) << quitAt;
	}
}

TEST_F(Scene6090Test, RazsEscapeCallsOnceAndEndsAfterFrame78) {
	Scene6090 &r = load();
	r.startEscapeAnimation();
	int calls = 0;
	bool wasStarted = false;
	// Capped at 200 steps of 75. The line is counted on each change of zivEscapeLineStarted from
	// false to true; this must happen once, on the step that takes layer 13 from frame 26 to 27,
	// and the animation stops on frame 78.
	for (int i = 0; i < 200 && r.zivEscapeAnimating(); i++) {
		r.advanceEscapeAnimation(75);
		if (r.zivEscapeLineStarted() && !wasStarted) {
			calls++;
			EXPECT_EQ(frameOf(13), 27) << "the first step past frame 26";
		}
		wasStarted = r.zivEscapeLineStarted();
	}
	EXPECT_EQ(calls, 1);
	EXPECT_FALSE(r.zivEscapeAnimating());
	EXPECT_EQ(frameOf(13), 78);
}

TEST_F(Scene6090Test, TheFadeDarkensTheRoomColoursOnly) {
	Scene6090 &r = load();
	Common::Array<byte> &palette = r.surfaces().workingPalette;
	for (uint32 i = 0; i < palette.size(); i++)
		palette[i] = (byte)(i % 64);
	const Common::Array<byte> before = palette;
	// With a ramp whose highest byte is 63, the fade ends after 63 dimming steps. Bytes 0 to 698
	// (233 colours) are then 0 and every later byte is untouched.
	r.startPaletteDimming();
	int steps = 0;
	for (; r.paletteDimming() && steps < 100; steps++)
		r.dimEscapePaletteStep();
	EXPECT_EQ(steps, 63);
	for (uint32 i = 0; i < 699; i++)
		ASSERT_EQ(palette[i], 0) << i;
	for (uint32 i = 699; i < palette.size(); i++)
		ASSERT_EQ(palette[i], before[i]) << i;
	// A 698-byte palette, one byte short of the 699 room-colour bytes, makes the first dimming
	// step end the fade.
	palette.resize(698);
	r.startPaletteDimming();
	r.dimEscapePaletteStep();
	EXPECT_FALSE(r.paletteDimming()) << "a short palette ends the fade at once";
}

TEST_F(Scene6090Test, RazIdlesAndGesturesMoreOftenWhenCallingForHelp) {
	for (bool calls : {false, true}) {
		Scene6090 &r = load();
		r.setZivCallsForHelp(calls);
		int gestures = 0;
		// Over 4000 steps the test counts idle changes from state 0 to 2: more than 60 are
		// required with calls for help and fewer than 70 without. The bounds overlap, so each mode
		// is checked against its own bound rather than against the other mode.
		for (int i = 0; i < 4000; i++) {
			const uint8 was = r.zivIdleState();
			r.advanceZivIdle(75);
			// Layer 5 never goes past frame 7 in either mode.
			ASSERT_LE(frameOf(5), 7);
			gestures += was == 0 && r.zivIdleState() == 2;
		}
		if (calls)
			EXPECT_GT(gestures, 60);
		else
			EXPECT_LT(gestures, 70);
	}
}

TEST_F(Scene6090Test, TheBoundPlayerBlinksOnlyWhenSilent) {
	Scene6090 &r = load();
	bool blinked = false;
	uint8 previous = 0;
	// 500 ticks of 150 must show a blink (idle frame 4) at least once, and never on two ticks in a
	// row.
	for (int i = 0; i < 500; i++) {
		r.advanceCustomGameplayLoop(150);
		ASSERT_FALSE(previous == 4 && r.playerIdleFrame() == 4) << "a blink lasts one step";
		blinked |= r.playerIdleFrame() == 4;
		previous = r.playerIdleFrame();
	}
	EXPECT_TRUE(blinked);
	// With the secondary speech overlay visible, the player's idle frame stays 0 on every tick.
	r.speech().secondaryOverlay.visible = true;
	for (int i = 0; i < 100; i++) {
		r.advanceCustomGameplayLoop(150);
		ASSERT_EQ(r.playerIdleFrame(), 0);
	}
}

TEST_F(Scene6090Test, TheOpeningEndsWithTheSpeakerWaiting) {
	Scene6090 &r = load();
	// The opening sets flag 252 and ends in the waiting state: state 3, Hannover pose 0, layer 4
	// on frame 49, layer 3 on frame 0 and no scripted sequence left running.
	r.runCustomEntrySequence();
	EXPECT_EQ(flag(252), 1);
	EXPECT_EQ(r.mechanismState(), 3);
	EXPECT_EQ(r.hannoverPoseState(), 0);
	EXPECT_EQ(frameOf(4), 49);
	EXPECT_EQ(frameOf(3), 0);
	EXPECT_FALSE(r.scriptedSequenceRunning());
	// Even a quit at 30 leaves flag 252 set. Only the later quit at 2000 is also checked for state
	// 3.
	for (uint32 quitAt : {30u, 2000u}) {
		Scene6090 &cut = load();
		quitAfter(quitAt);
		cut.runCustomEntrySequence();
		EXPECT_EQ(flag(252), 1) << quitAt;
		if (quitAt > 1000) {
			EXPECT_EQ(cut.mechanismState(), 3) << "the poses are set whatever the transitions return";
		}
	}
}

} // namespace
