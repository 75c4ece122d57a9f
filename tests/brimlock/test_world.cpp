// Actors, walking, zones and the composed game frame, in a scene built by its script.

#include "world_fixture.h"

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "audio/mixer.h"
#include "common/archive.h"
#include "common/events.h"
#include "common/fs.h"
#include "common/memstream.h"
#include "common/savefile.h"
#include "gfx/screen.h"
#include "resources/animation_resource.h"
#include "resources/resource_manager.h"
#include "sound/audio_slots.h"
#include "sound/talkie.h"
#include "support/warning_capture.h"

using namespace BrimlockTest;

// enterScene puts actor 0 at (0, 200) with the walk graph built. The click at (170, 130) hits zone
// 0, which queues its action. The walk ends at node 2, where the action's script sets global 7.
TEST_F(WorldFixture, AClickOnAZoneWalksTheMainActorAndRunsTheAction) {
	enterScene();
	ASSERT_EQ(engine->_mainActorIndex, 0);
	EXPECT_EQ(mainSprite().x, 0);
	EXPECT_EQ(mainSprite().y, 200);
	EXPECT_TRUE(engine->_pathSystem->_built);
	ASSERT_EQ(engine->_actorSpriteDrawQueue.size(), 1u);

	// Two idle frames run first, so the cursor number is 0 before the click is given.
	gameFrames(2);
	ASSERT_EQ(engine->_cursorNumber, 0);
	gameFrames(1, 170, 130, 1);
	EXPECT_EQ(engine->_hoveredZoneIndex, 0);
	EXPECT_EQ(engine->_queuedZoneAction.state, 1);
	EXPECT_GT(mainActor().pathLength, 1);
	// While walking, the frame list index is 8 or more; standing, it is below 8.
	EXPECT_GE(mainSprite().frameListIndex, 8) << "walking frame lists";

	gameFrames(200, 170, 130);
	EXPECT_EQ(mainSprite().x, 200);
	EXPECT_EQ(mainSprite().y, 100);
	// Node 2 is also the node zone action 0 names, as the save test checks.
	EXPECT_EQ(mainActor().pathNodeIndex, 2);
	EXPECT_EQ(mainActor().pathLength, 0);
	EXPECT_LT(mainSprite().frameListIndex, 8) << "standing again";
	EXPECT_EQ(engine->_globalScriptVars[7], 1);
	EXPECT_EQ(engine->_queuedZoneAction.state, 0) << "the action ended with its script";
}

TEST_F(WorldFixture, AClickOutsideZonesWalksStraightAndTheCameraFollowsNothing) {
	enterScene();
	gameFrames(2);
	gameFrames(1, 60, 190, 1);
	EXPECT_EQ(engine->_queuedZoneAction.state, 0);
	// Start and target share a triangle, so the path holds just those two points and no graph
	// node.
	ASSERT_EQ(mainActor().pathLength, 2) << "one triangle: straight to the point";
	EXPECT_EQ(mainActor().pathPoints[1].x, 60);
	EXPECT_EQ(mainActor().pathPoints[1].y, 190);
	gameFrames(100, 60, 190);
	EXPECT_EQ(mainSprite().x, 60);
	EXPECT_EQ(mainSprite().y, 190);
	// Frame list 2 is the same list a failed walk to the right turns the actor to in the test
	// below.
	EXPECT_EQ(mainSprite().frameListIndex, 2) << "facing right, where it walked";
}

namespace {

// Builds a key event carrying the given modifier flags, e.g. KBD_SHIFT, and queues it for the next
// updateEvents.
void pushKey(Common::EventType type, Common::KeyCode code, byte flags = 0) {
	Common::Event event(type);
	event.kbd = Common::KeyState(code, 0, flags);
	g_system->getEventManager()->pushEvent(event);
}

} // namespace

TEST_F(WorldFixture, AHeldShiftArrowWalksTheMainActorOverManyFrames) {
	enterScene();
	gameFrames(2);
	ASSERT_EQ(engine->_cursorNumber, 0);
	// Game frames as the main loop runs them: the host events first.
	const auto frames = [&](int count) {
		// After a 10 ms wait, host events are read before each game frame, as the main loop does.
		for (int i = 0; i < count; i++) {
			system->delayMillis(10);
			engine->updateEvents();
			engine->runGameFrame();
		}
	};
	pushKey(Common::EVENT_KEYDOWN, Common::KEYCODE_RIGHT, Common::KBD_SHIFT);
	frames(30);
	EXPECT_TRUE(engine->_keyWalkActive);
	// Starting from x 0, more than 30 pixels after 30 frames means several 10-pixel walks were
	// chained.
	EXPECT_GT(mainSprite().x, 30) << "one walk of 10 pixels after another while the key is held";
	EXPECT_EQ(mainSprite().y, 200);
	frames(30);
	const int16 held = mainSprite().x;
	EXPECT_GT(held, 60);

	pushKey(Common::EVENT_KEYUP, Common::KEYCODE_RIGHT);
	frames(20);
	EXPECT_FALSE(engine->_keyWalkActive);
	EXPECT_EQ(mainActor().pathLength, 0) << "the walk stops once the key is let go";
	// The walk ordered in the frame the key went up (the actors move before the input is read) is the last.
	EXPECT_LE(mainSprite().x, held + 20);
	// held + 20 leaves room for two more 10-pixel walks: the one under way and the one ordered in
	// the key-up frame.
	const int16 stopped = mainSprite().x;
	frames(10);
	EXPECT_EQ(mainSprite().x, stopped);
	EXPECT_EQ(engine->_mouseX, 300) << "with Shift the arrow walks; the pointer stays";
}

TEST_F(WorldFixture, AFailedWalkTurnsUnlessAZoneActionIsPending) {
	enterScene();
	gameFrames(2);
	engine->_pathSystem->clearPathWalker(); // no walk graph: every walk fails
	const struct {
		int16 state, type;
		bool turns;
	} cases[] = {{0, 0, true}, {0, 2, true}, {1, 2, false}, {2, 0, false}};
	// Each case first resets the sprite to frame list 0, so a turn toward the target 50 pixels to
	// the right shows as list 2. In these cases only state 0 turns, whatever the type.
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "state " << c.state << " type " << c.type);
		Brimlock::ActorSprite &sprite = engine->_actorSprites[engine->_mainActorIndex];
		engine->setActorSpriteFrameListIndex(&sprite, 0, true);
		engine->_queuedZoneAction.state = c.state;
		engine->_queuedZoneAction.type = c.type; // a type left from a finished action is no pending action
		engine->actorWalkToPoint(engine->_mainActorIndex, (int16)(sprite.x + 50), sprite.y);
		EXPECT_EQ(mainActor().pathLength, 0);
		EXPECT_EQ(sprite.frameListIndex, c.turns ? 2 : 0);
	}
}

// Only a module script outside the screensaver ends the game. The background parameter, frame
// ticks and last-frame ticks are reset in every case.
TEST_F(WorldFixture, AMovieFromAModuleScriptEndsTheGameInTheMainMenu) {
	enterScene();
	gameFrames(2);
	// The last case ends the game, so it comes last.
	const struct {
		bool moduleScript, screensaver, endsGame;
	} cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "module script " << c.moduleScript << " screensaver " << c.screensaver);
		engine->_moduleScriptRunning = c.moduleScript;
		engine->_screensaverRunning = c.screensaver;
		engine->_muxClearScreenBefore = engine->_muxClearScreenAfter = true;
		engine->_backgroundParam = 1;
		engine->_frameTicks = 7;
		engine->_lastFrameTicks = 0;
		engine->_moduleScriptVars[5] = 9;
		// A missing movie still takes every other step.
		engine->playMux("vnothing.mux");
		EXPECT_EQ(engine->_sceneActive, !c.endsGame);
		EXPECT_EQ(engine->_menuActive, c.endsGame);
		EXPECT_EQ(engine->_gameStarted, !c.endsGame);
		EXPECT_EQ(engine->_backgroundParam, 0) << "cleared with the screen after the movie";
		EXPECT_EQ(engine->_frameTicks, 0) << "the movie's time is no game time";
		EXPECT_EQ(engine->_lastFrameTicks, engine->getTicks());
		EXPECT_EQ(engine->_moduleScriptVars[5], c.endsGame ? -1 : 9) << "the whole module was left";
		if (c.endsGame)
			EXPECT_EQ(engine->_nextModule, -1);
	}
	// Cleared after the loop so the last case's flags do not stay set on the engine.
	engine->_moduleScriptRunning = engine->_screensaverRunning = false;
}

TEST_F(WorldFixture, AMovieSilencesTheVoicesWhileItPlays) {
	enterScene();
	// Six frames of a 4 × 2 movie, each an 8-byte video chunk followed by a chunk of type 5 with
	// no data.
	saves.write("movies/Stalk.mux", buildMux(4, 2, 0, 0, std::vector<std::vector<MuxChunk>>(
	                                                       6, {muxVideoChunk(Bytes(8, 1), nullptr, false), {5, {}}})));
	SearchMan.addDirectory("brimlock-test-movies", Common::FSNode(Common::Path((saves.path() / "movies").string())));
	// A voice that speaks all the time on the speech channel.
	byte *samples = (byte *)malloc(1000);
	// Unsigned 8-bit 0xF0 is 112 above the silent midpoint 0x80, so the voice is a steady loud
	// offset. A loop count of 0 repeats it without end.
	memset(samples, 0xF0, 1000);
	Audio::SeekableAudioStream *voice = Audio::makeRawStream(samples, 1000, 11025, Audio::FLAG_UNSIGNED);
	system->getMixer()->playStream(Audio::Mixer::kSpeechSoundType, &engine->_talkie->_speechSoundHandle,
	                               Audio::makeLoopingAudioStream(voice, 0));
	system->setAudioCapture(true);
	system->delayMillis(100);
	// The capture size is read right before and right after playMux, so the movie's span can be
	// found in the captured buffer.
	const size_t before = system->capturedAudio().size();
	engine->playMux("vtalk.mux"); // six frames at twelve a second
	const size_t after = system->capturedAudio().size();
	system->delayMillis(100);
	system->setAudioCapture(false);
	SearchMan.remove("brimlock-test-movies");

	const std::vector<int16> &audio = system->capturedAudio();
	// 2 × 44100 / 4 = 22050 values is a quarter second of stereo at 44100 Hz, half of the six
	// frames' half second.
	ASSERT_GT(after - before, 2u * 44100 / 4) << "the movie took its time";
	const auto loudest = [&](size_t from, size_t to) {
		int peak = 0;
		for (size_t i = from; i < to; i++)
			peak = MAX(peak, abs((int)audio[i]));
		return peak;
	};
	EXPECT_GT(loudest(0, before), 1000) << "the voice speaks before";
	// 2 × 441 × 5 = 4410 values, 50 ms of stereo, are skipped past each edge before measuring.
	EXPECT_LT(loudest(before + 2 * 441 * 5, after), 50) << "silent while the movie plays";
	EXPECT_GT(loudest(after + 2 * 441 * 5, audio.size()), 1000) << "and speaks again after";
	system->getMixer()->stopHandle(engine->_talkie->_speechSoundHandle);
}

TEST_F(WorldFixture, NewGameLeavesTheOldModuleAtOnce) {
	enterScene();
	gameFrames(2);
	engine->_menuActive = true;
	engine->_moduleScriptVars[5] = 9;
	// The new-game action clears the old module within the call and sets module 2, scene 39 as the
	// next to enter.
	engine->dialogActionNewGame();
	EXPECT_FALSE(engine->_sceneActive);
	EXPECT_EQ(engine->_moduleScriptVars[5], -1) << "the old module's program and variables are gone";
	EXPECT_FALSE(engine->isActorInUse(0));
	EXPECT_EQ(engine->_currentModule, -1);
	EXPECT_EQ(engine->_currentScene, -1);
	EXPECT_EQ(engine->_nextModule, 2);
	EXPECT_EQ(engine->_nextScene, 39);
	EXPECT_FALSE(engine->_menuActive);
	EXPECT_TRUE(engine->_gameStarted);
}

TEST_F(WorldFixture, OnlyStoppingALocalScriptEndsTheRunningZoneAction) {
	enterScene();
	gameFrames(2);
	// Script 1 of program 0 runs the action started from zone action 0. Stopping program 1 leaves
	// the action running; stopping local script 1 ends it and resets its indices to -1.
	engine->_curScriptProgramIndex = 0;
	engine->_curScriptIndex = 1;
	engine->_queuedZoneAction.state = 2;
	engine->_queuedZoneAction.scriptIndex = 1;
	engine->_queuedZoneAction.sourceActionIndex = 0;
	// Set false first, so the check below shows stopLocalScript turning pointer-facing back on.
	engine->_mainActorFacesPointer = false;
	engine->stopScriptProgram(1);
	EXPECT_EQ(engine->_queuedZoneAction.state, 2) << "stopping a whole program leaves the action";
	engine->stopLocalScript(1);
	EXPECT_EQ(engine->_queuedZoneAction.state, 0);
	EXPECT_EQ(engine->_queuedZoneAction.scriptIndex, -1);
	EXPECT_EQ(engine->_queuedZoneAction.sourceActionIndex, -1);
	EXPECT_TRUE(engine->_mainActorFacesPointer);
}

TEST_F(WorldFixture, SaveLoadSaveKeepsActorsZonesAndTheWalkGraph) {
	enterScene();
	gameFrames(2);
	// Six click frames start the walk but do not finish it, so the save holds a path in progress.
	gameFrames(6, 170, 130, 1);
	ASSERT_GT(mainActor().pathLength, 1) << "saved in the middle of a walk";
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	ASSERT_EQ(engine->saveGameStream(&out).getCode(), Common::kNoError);
	// The bytes are copied out because out frees its buffer when it is destroyed
	// (DisposeAfterUse::YES).
	const Bytes first(out.getData(), out.getData() + out.size());

	{
		// The read stream only points into first, which must outlive it; the block ends the stream
		// before the next step.
		Common::MemoryReadStream in(first.data(), (uint32)first.size());
		ASSERT_EQ(engine->loadGameStream(&in).getCode(), Common::kNoError);
	}
	EXPECT_EQ(engine->_mainActorIndex, 0);
	EXPECT_TRUE(engine->_zones[0].used);
	EXPECT_EQ(engine->_zoneActions[0].nodeIndex, 2);
	EXPECT_TRUE(engine->_pathSystem->_nodes[5].used);
	ASSERT_NE(mainActor().pathPoints, nullptr);
	EXPECT_EQ(engine->_actorSpriteDrawQueue.size(), 1u);
	EXPECT_EQ(engine->_frameTicks, 0);

	// The walk goes on to the node and the action runs.
	gameFrames(200, 170, 130);
	EXPECT_EQ(mainSprite().x, 200);
	EXPECT_EQ(mainSprite().y, 100);
	EXPECT_EQ(engine->_globalScriptVars[7], 1);

	// Standing, the state comes back the same: save, load and save again give the same bytes.
	const auto saveBytes = [&]() {
		Common::MemoryWriteStreamDynamic stream(Common::DisposeAfterUse::YES);
		EXPECT_EQ(engine->saveGameStream(&stream).getCode(), Common::kNoError);
		return Bytes(stream.getData(), stream.getData() + stream.size());
	};
	const Bytes standing = saveBytes();
	Common::MemoryReadStream in(standing.data(), (uint32)standing.size());
	ASSERT_EQ(engine->loadGameStream(&in).getCode(), Common::kNoError);
	const Bytes reloaded = saveBytes();
	Common::MemoryReadStream in2(reloaded.data(), (uint32)reloaded.size());
	ASSERT_EQ(engine->loadGameStream(&in2).getCode(), Common::kNoError);
	// The comparison is between the saves taken after one load and after two loads of the standing
	// state.
	EXPECT_EQ(saveBytes(), reloaded);
}

// Ten opcodes each name an index past their table or an unused entry. Each must warn once with
// "outside its table" and change nothing, while the rest of the scene's setup still takes effect.
TEST_F(WorldFixture, OpcodesWithIndicesOutsideTheirTablesDoNothing) {
	using namespace Op;
	Code bad;
	bad.w({0x2F, 50, 1, 1, 100});               // node 50
	bad.w({0x30, 450, 0, 1, 1});                // edge 450
	bad.w({0x31, 3, 0, 1, 77, 1});              // node 77
	bad.add(unary(0x38, k(19)));                // actor 19 unused
	bad.w({0x32}).add(k(0)).add(k(60));         // node 60
	bad.w({0x5A}).add(k(50));                   // zone 50
	bad.w({0x54}).add(k(70));                   // zone action 70
	// Zone -1 is below the table rather than past it.
	bad.w({0x50}).add(k(-1)).add(k(2)).add(k(1)).add(k(3)).add(k(4)); // exit on zone -1
	bad.w({0x73}).add(k(29));                   // frame sound 29 unused
	bad.w({0x90}).add(k(5));                    // alternative animation 5
	TestSupport::WarningCapture warnings;
	enterScene(bad);
	EXPECT_EQ(warnings.count("outside its table"), 10u) << warnings.all();
	EXPECT_EQ(engine->_mainActorIndex, 0);
	EXPECT_EQ(engine->_zoneActions[1].state, 0) << "no exit action was added";
	EXPECT_FALSE(engine->_pathSystem->_polygons[3].used == 0) << "polygon 3 from the scene stays";
}

TEST_F(WorldFixture, FrameTicksFollowTheAnimationSpeed) {
	enterScene();
	struct Case {
		int16 speed;
		uint16 stored;
		int16 expected;
	} cases[] = {{0, 9, 0}, {100, 9, 9}, {50, 3, 1}, {400, 3, 12}, {150, 7, 10}};
	for (const Case &c : cases) {
		engine->_animationSpeed = c.speed;
		EXPECT_EQ(engine->scaleFrameTicks(c.stored), c.expected) << c.speed << " " << c.stored;
	}
}

TEST_F(WorldFixture, FrameListsShowTheirFirstFrameAndBounds) {
	enterScene();
	Brimlock::ActorSprite &sprite = engine->_actorSprites[0];
	// List 2 has a single frame, so it shows at once. Its cel reaches from x 0 to 4 and 8 pixels
	// up from the sprite's point.
	engine->setActorSpriteFrameListIndex(&sprite, 2, true);
	EXPECT_EQ(sprite.shownFrameIndex, 0) << "a one-frame list shows its frame";
	EXPECT_EQ(sprite.frameBoundsX1, 0);
	EXPECT_EQ(sprite.frameBoundsY1, -8) << "the cel stands on its point";
	EXPECT_EQ(sprite.frameBoundsX2, 4);
	EXPECT_EQ(sprite.boundsY2, sprite.y);
	engine->setActorSpriteFrameListIndex(&sprite, 10, true);
	EXPECT_EQ(sprite.shownFrameIndex, -1) << "a list of several frames shows none yet";
	TestSupport::WarningCapture warnings;
	// List 16 is past the animation's lists: one warning is given and the previous list 10 stays.
	engine->setActorSpriteFrameListIndex(&sprite, 16, true);
	EXPECT_EQ(sprite.frameListIndex, 10) << "a frame list the animation lacks changes nothing";
	EXPECT_EQ(warnings.count(), 1u);
}

TEST_F(WorldFixture, AlternativeAnimationsSwapInAndBack) {
	enterScene();
	loader->add("SALT", 0, 4, buildActorAnimation(3));
	const int16 own = engine->_actors[0].resourceCacheSlot;
	const int16 slot = engine->addActorAltAnimation("SALT", 0);
	const int16 alt = engine->_altActorAnimations[slot].resourceCacheSlot;
	// setActorAltAnimationAtPos exchanges the actor's cache slot with the entry's. The actor's own
	// animation waits in the entry until setActorAltAnimationAtNode swaps it back.
	engine->setActorAltAnimationAtPos(0, slot, 4, 50, 150);
	EXPECT_EQ(engine->_actors[0].resourceCacheSlot, alt);
	EXPECT_EQ(engine->_altActorAnimations[slot].resourceCacheSlot, own);
	EXPECT_EQ(engine->_actorSprites[0].x, 50);
	engine->setActorAltAnimationAtNode(0, slot, 4, -1);
	EXPECT_EQ(engine->_actors[0].resourceCacheSlot, own);
	engine->unloadActorAltAnimation(slot);
	// Unloading the entry after the swap back releases the alternative's slot, leaving a reference
	// count of 0.
	EXPECT_EQ(engine->_resourceManager->getRefCount(alt), 0);
}

TEST_F(WorldFixture, SpritesAndBackgroundObjectsDrawInYOrder) {
	using namespace Op;
	// A background element naming element 1 (a cel of colour 5) at y 150 and y 190, and a cel of its own,
	// which makes an object that is never drawn.
	loader->add("SOBJ", 0, 2,
	            buildAnimation({{0, {{0, 1, {{80, 150}}}, {0, 1, {{80, 190}}}, {1, 0, {{0, 0}}}}}, {0, {{1, 0, {{0, 0}}}}}},
	                           {{8, 20, encodeCel(8, 20, Bytes(160, 5))}}, {{{0, 1, 0, 0}}}));
	enterScene();
	engine->setBackgroundObjects("SOBJ", 0);
	// The draw list is sorted by y, so the object at y 0 comes first and the one at y 190 last.
	ASSERT_EQ(engine->_backgroundObjectDrawList.size(), 3u);
	EXPECT_EQ(engine->_backgroundObjectDrawList[0]->y, 0);
	EXPECT_EQ(engine->_backgroundObjectDrawList[2]->y, 190);

	// The actor (colour 9) at the object's own y is drawn first, so the object covers it.
	engine->actorPutAtPos(0, 82, 150);
	engine->updateScreen(true, -1, -1);
	const Graphics::Surface &screen = *engine->_screen->getSurface();
	// (83, 145) lies inside both the actor's cel and the 8 × 20 object standing at y 150, so it
	// shows the colour of whichever is drawn last.
	EXPECT_EQ(*(const byte *)screen.getBasePtr(83, 145), 5);
	// Lower than every object: drawn last.
	engine->actorPutAtPos(0, 82, 195);
	engine->updateScreen(true, -1, -1);
	EXPECT_EQ(*(const byte *)screen.getBasePtr(83, 190), 9);
	// Half size: the cel is drawn smaller.
	engine->_actorSprites[0].scale = 50;
	engine->actorPutAtPos(0, 300, 300);
	engine->updateScreen(true, -1, -1);
	EXPECT_EQ(*(const byte *)screen.getBasePtr(300, 297), 9);
	// At half size less of the cel is drawn above the point, so (303, 293), 3 to the right and 7
	// up, is left uncovered.
	EXPECT_NE(*(const byte *)screen.getBasePtr(303, 293), 9);

	// backupScreen returns false when it makes a copy and true when a backup already exists.
	// restoreScreen(true) copies the backup back and keeps it; restoreScreen(false) drops it.
	EXPECT_FALSE(engine->backupScreen());
	EXPECT_TRUE(engine->backupScreen()) << "a second backup copies nothing";
	engine->_screen->clear();
	engine->restoreScreen(true);
	EXPECT_EQ(*(const byte *)screen.getBasePtr(300, 297), 9);
	EXPECT_TRUE(engine->_screenBackedUp);
	engine->restoreScreen(false);
	EXPECT_FALSE(engine->_screenBackedUp);
}

TEST_F(WorldFixture, FrameSoundsFireOncePerPassThroughTheirFrame) {
	enterScene();
	engine->_soundSlots->loadSound("SOUNDTST", 1, false);
	// Both entries play sound 0 at 80 on actor 0. A list of -1 matches any frame list and 12
	// matches only list 12, so on list 10 only the first one fires.
	const int16 any = engine->addActorFrameSound(0, 0, 80, -1, 1);
	const int16 other = engine->addActorFrameSound(0, 0, 80, 12, 1);
	Brimlock::ActorSprite &sprite = engine->_actorSprites[0];
	engine->setActorSpriteFrameListIndex(&sprite, 10, true);
	sprite.frameIndex = 1;
	engine->updateActorFrameSounds();
	EXPECT_EQ(engine->_actorFrameSounds[any].played, 1);
	EXPECT_EQ(engine->_actorFrameSounds[other].played, 0) << "another frame list";
	sprite.frameIndex = 0;
	// Moving back to frame 0 re-arms the played flag for the next pass through frame 1.
	sprite.shownFrameIndex = 1;
	engine->updateActorFrameSounds();
	EXPECT_EQ(engine->_actorFrameSounds[any].played, 0) << "ready for the next pass";
	EXPECT_EQ(engine->_actorFrameSoundCount, 2);
	engine->removeActorFrameSound(other);
	EXPECT_EQ(engine->_actorFrameSoundCount, 1);

	// Unloading a sound removes the frame sounds that play it, and only those.
	engine->_soundSlots->loadSound("SOUNDTST", 2, false);
	const int16 second = engine->addActorFrameSound(0, 1, 80, -1, 1);
	// unloadSound(0) clears the actor of each frame sound that uses sound 0 but, unlike
	// removeActorFrameSound, leaves the count: 1 plus the new entry is 2.
	engine->_soundSlots->unloadSound(0);
	EXPECT_EQ(engine->_actorFrameSounds[any].actorIndex, -1);
	EXPECT_EQ(engine->_actorFrameSounds[second].actorIndex, 0);
	EXPECT_EQ(engine->_actorFrameSoundCount, 2) << "the bulk removal leaves the count";
}

TEST_F(WorldFixture, LockedInputShowsTheWaitCursorAndAnAutosaveGoesToSlotZero) {
	using namespace Op;
	loader->add("E_TAV", 0, 3, buildText({{"DESC", false, 0, {{"At the gate"}}}}, "XSPEECH"));
	Code init;
	// Opcode 0x5D with 0 takes one input lock, and 0x98 requests an autosave to slot 0, whose file
	// matches *.000 after the next frames.
	init.add(unary(0x5D, k(0)));
	init.w({0x98}).str("a_sav").add(k(0)).str("DESC");
	enterScene(init);
	EXPECT_EQ(engine->_userInputLockCount, 1);
	EXPECT_TRUE(engine->_autoSaveRequested);
	gameFrames(2);
	EXPECT_EQ(engine->_cursorNumber, 9);
	EXPECT_FALSE(engine->_autoSaveRequested);
	EXPECT_FALSE(g_system->getSavefileManager()->listSavefiles("*.000").empty());

	// A click while locked does nothing.
	gameFrames(3, 60, 190, 1);
	EXPECT_EQ(mainActor().pathLength, 0);
	// Two unlocks from a count of 1: the second one leaves the count at 0.
	engine->setUserInput(true);
	engine->setUserInput(true);
	EXPECT_EQ(engine->_userInputLockCount, 0) << "never below 0";

	engine->death();
	EXPECT_TRUE(engine->_menuActive);
	EXPECT_FALSE(engine->_sceneActive);
	EXPECT_EQ(engine->_actors[0].resourceCacheSlot, -1);
}

TEST_F(WorldFixture, PaletteTasksFadeAndPulseOnlyTheGameColours) {
	enterScene();
	for (int i = 0; i < 768; i++)
		engine->_basePalette[i] = 100;
	memcpy(engine->_palette, engine->_basePalette, 768);
	// Each update gets one tick to step by; the alarm loop below sets this again before each
	// update.
	engine->_frameTicks = 1;

	// A fade out to black over 51 ticks advances 5 a step.
	engine->startPaletteTask(7, 0, 0, 51);
	EXPECT_TRUE(engine->isFadeRunning());
	engine->updatePaletteTasks();
	EXPECT_EQ(engine->_fadeProgress, 5);
	// With a step of 5, the first update moves red by (5 × -100) >> 8 = -500 >> 8 = -2, to 98.
	// Byte 240 × 3 is entry 240's red.
	EXPECT_EQ(engine->_palette[0], 100 + ((5 * -100) >> 8));
	EXPECT_EQ(engine->_palette[240 * 3], 100) << "entries 240-255 keep their colours";
	for (int i = 0; i < 60; i++)
		engine->updatePaletteTasks();
	EXPECT_FALSE(engine->isFadeRunning());
	// After the last step, (255 × -100) >> 8 = -100, so entry 1's red reaches 0.
	EXPECT_EQ(engine->_palette[3], 100 + ((255 * -100) >> 8));

	// Durations: below one counts as one; 300 steps by 1 every tick.
	const struct {
		int16 value3, step, interval;
	} fades[] = {{0, 255, 1}, {-4, 255, 1}, {300, 1, 1}, {600, 1, 2}, {51, 5, 1}};
	for (const auto &f : fades) {
		engine->startPaletteTask(7, 0, 0x0001, f.value3);
		EXPECT_EQ(engine->_paletteTasks[3].value3, f.step) << f.value3;
		EXPECT_EQ(engine->_fadeInterval, f.interval) << f.value3;
	}
	engine->startPaletteTask(9, 0, 0, 0);
	EXPECT_EQ(engine->_palette[3], 100) << "a fade in ends on the scene palette";

	// The alarm takes green and blue by 10, 25, 40 ... and turns at the ends.
	engine->startPaletteTask(3, 0, 0, 1);
	// Green falls by 10, then by 15 more each update up to 85, then rises back by 15.
	const int levels[] = {10, 25, 40, 55, 70, 85, 70, 55};
	for (int level : levels) {
		engine->_frameTicks = 1;
		engine->updatePaletteTasks();
		EXPECT_EQ(engine->_palette[4], 100 - level);
		EXPECT_EQ(engine->_palette[3], 100);
		EXPECT_EQ(engine->_palette[0 + 1], 100) << "entry 0 keeps its colour";
	}
	// Task 4 leaves the palette task in slot 1 inactive.
	engine->startPaletteTask(4, 0, 0, 0);
	EXPECT_FALSE(engine->_paletteTasks[1].active);
}
