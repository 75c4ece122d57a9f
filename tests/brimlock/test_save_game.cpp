// Saving and loading a running game: the stream round-trips byte for byte,
// resources come back through the cache, and damaged streams are refused.

#include "menu_fixture.h"
#include "script_assembler.h"
#include "seeds.h"

#include "common/memstream.h"
#include "gfx/screen.h"
#include "resources/resource_manager.h"
#include "sound/audio_slots.h"
#include "sound/talkie.h"
#include "support/warning_capture.h"

#include <algorithm>
#include <functional>

using namespace BrimlockTest;

namespace {

// Builds a picture resource in the layout the picture loader reads: 16-bit width and height, then
// width * height bytes all of one colour.
Bytes buildPicture(int width, int height, uint8_t colour) {
	Writer w;
	w.u16(width).u16(height);
	for (int i = 0; i < width * height; i++)
		w.u8(colour);
	return w.bytes;
}

// Runs a game in module 2, scene 39, and moves it through saveGameStream and loadGameStream over
// memory streams, so tests can compare the bytes of one save with the next.
class SaveGameFixture : public MenuFixture {
protected:
	/** Module 2, scene 39 entered, with a picture, a palette, music, a looping sound and a sleeping script. */
	void startGame() {
		using namespace Op;
		const Code stop0 = stopSelf(0);
		// Audio is set up first, as the music and sound slots are used at the end of startGame.
		engine->setupAudio();
		loader->add("SB02", 4, 1, buildPicture(800, 316, 7));
		// A palette of 768 bytes that are all 33; after a load the engine palette must hold 33
		// again, showing the restored scene reloaded it.
		loader->add("SB02", 5, 6, Bytes(768, 33));
		loader->add("WM02", 1, 12, buildWav(20000));
		loader->add("SMP02", 3, 12, buildWav(20000));
		loader->add("SM02", 0, 0, buildScriptProgram({Code().w({0x1A, 1}).add(k(5)).add(stop0)}));
		loader->add("SM02", 1, 10, buildScriptProgram({stop0}));
		// The scene program's first script names b02.pic with 4 and 1 and b02 with 5, the picture
		// and palette entries added above; its second sleeps 50, then sets global 5 to 7 and
		// stops, which lets a restored game show that the sleeping script resumes.
		Code init;
		init.w({0x01}).str("b02.pic").add(k(4)).add(k(1));
		init.w({0x1B}).str("b02").add(k(5));
		init.add(stop0);
		loader->add("SM02", 41, 10,
		            buildScriptProgram({init, Code().add(sleep(50)).add(setGlobal(5, k(7))).add(stopSelf(1))}));
		// Setting the next module and scene, then checkForSceneChange, gotoScene and a second
		// check, enters scene 39 of module 2; the tests expect that scene current and active.
		engine->_nextModule = 2;
		engine->_nextScene = 39;
		engine->checkForSceneChange();
		engine->gotoScene(2, 39);
		engine->checkForSceneChange();
		engine->_gameStarted = true;
		engine->_menuActive = false;
		engine->startScript(0, 1);
		// Ten frame ticks and two passes of runScripts leave script 1 of program 0 asleep, the
		// state every save test starts from.
		engine->_frameTicks = 10;
		for (int i = 0; i < 2; i++)
			engine->runScripts(0);
		// A negative global checks that signed values survive the stream.
		engine->_globalScriptVars[3] = -123;
		engine->_musicSlots->loadMusic("XM02", 1, false);
		// Music slot 0 plays looped with loop count 2, which the load test reads back.
		engine->_musicSlots->playMusic(0, true, 2);
		const int16 sound = engine->_soundSlots->loadSound("SMP02", 3, false);
		engine->_soundSlots->setSoundVolume(sound, 60);
		// A looping sound at volume 60 in sound slot 0.
		engine->_soundSlots->playLoopingSound(sound, 0);
	}

	// Saves into a growing memory stream and returns its bytes; a failing save fails the calling
	// test.
	Bytes save() {
		Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
		EXPECT_EQ(engine->saveGameStream(&out).getCode(), Common::kNoError);
		return Bytes(out.getData(), out.getData() + out.size());
	}

	// The read stream points at the given bytes without copying them, so they must outlive the
	// call.
	Common::Error load(const Bytes &bytes) {
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		return engine->loadGameStream(&in);
	}
};

} // namespace

TEST_F(SaveGameFixture, SaveLoadSaveGivesTheSameBytesAndRestartsTheGame) {
	startGame();
	// A copy of the sleeping script taken before the save, to compare with the restored one.
	const Brimlock::Script before = engine->_scriptPrograms[0].scripts[1];
	ASSERT_EQ(before.status, Brimlock::kScriptSleeping);
	const Bytes saved = save();
	EXPECT_EQ(saved[0], 2); // version 2, little-endian
	EXPECT_EQ(saved[4] | saved[5] << 8, 2); // the module

	// The running game changes before the load puts it back.
	engine->_globalScriptVars[3] = 0;
	engine->_digitalMusic = false;
	engine->_menuActive = true;
	ASSERT_EQ(load(saved).getCode(), Common::kNoError);

	EXPECT_EQ(engine->_currentModule, 2);
	EXPECT_EQ(engine->_currentScene, 39);
	EXPECT_EQ(engine->_globalScriptVars[3], -123);
	EXPECT_EQ(engine->_moduleScriptVars[1], 5);
	EXPECT_EQ(engine->_backgroundWidth, 800);
	EXPECT_TRUE(engine->_sceneActive);
	EXPECT_TRUE(engine->_gameStarted);
	EXPECT_FALSE(engine->_menuActive);
	EXPECT_EQ(engine->_palette[0], 33);
	const Brimlock::Script &after = engine->_scriptPrograms[0].scripts[1];
	EXPECT_EQ(after.status, before.status);
	// Places are compared as offsets from codeStart, since the code is reloaded and the pointers
	// may differ.
	EXPECT_EQ(after.ip - after.codeStart, before.ip - before.codeStart);
	EXPECT_EQ(after.sleepCounter, before.sleepCounter);
	ASSERT_NE(after.code, nullptr);
	const Brimlock::ResourceManager &cache = *engine->_resourceManager;
	// Each program holds one reference in the cache after the load, so the load neither leaks nor
	// doubles its hold.
	EXPECT_EQ(cache.getRefCount(engine->_scriptPrograms[0].resourceCacheSlot), 1);
	EXPECT_EQ(cache.getRefCount(engine->_scriptPrograms[1].resourceCacheSlot), 1);

	// A digital piece comes back digital whatever the setting now says, and plays on.
	const Brimlock::MusicSlot &music = engine->_musicSlots->slot(0);
	EXPECT_TRUE(music.digital);
	EXPECT_TRUE(music.playing);
	EXPECT_TRUE(music.loop);
	EXPECT_EQ(music.loopCount, 2);
	const Brimlock::SoundSlot &sound = engine->_soundSlots->slot(0);
	EXPECT_TRUE(sound.endlessLoop);
	EXPECT_EQ(sound.volume, 60u);
	EXPECT_TRUE(engine->_soundSlots->isSoundPlaying(0));

	// Cache slot numbers follow the order of loading, so the first reload may
	// renumber them; from then on the stream stays the same.
	const Bytes again = save();
	// The second stream keeps the length of the first even when slot numbers are renumbered.
	EXPECT_EQ(again.size(), saved.size());
	ASSERT_EQ(load(again).getCode(), Common::kNoError);
	EXPECT_EQ(save(), again);

	// The restored script runs on from where it slept.
	engine->_frameTicks = 40;
	for (int i = 0; i < 3; i++)
		engine->runScripts(0);
	EXPECT_EQ(engine->_globalScriptVars[5], 7);
}

TEST_F(SaveGameFixture, AWrongVersionLeavesTheGameAlone) {
	startGame();
	Bytes saved = save();
	const struct {
		uint8_t version;
		const char *message;
	} cases[] = {{3, "This saved game was made with a newer version of the engine"},
	             {1, "This saved game was made with a development version of the engine"}};
	for (const auto &c : cases) {
		// Byte 0 holds the version: 3 is newer and 1 older than the 2 this engine writes; each
		// must fail with its own message.
		saved[0] = c.version;
		const Common::Error result = load(saved);
		EXPECT_EQ(result.getCode(), Common::kReadingFailed);
		EXPECT_STREQ(result.getMessage().c_str(), c.message);
		// The version is checked before anything is torn down, so scene 39 stays active and the
		// script asleep.
		EXPECT_EQ(engine->_currentScene, 39);
		EXPECT_TRUE(engine->_sceneActive);
		EXPECT_EQ(engine->_scriptPrograms[0].scripts[1].status, Brimlock::kScriptSleeping);
	}
}

TEST_F(SaveGameFixture, DamagedStreamsEndInTheMainMenuWithNothingHeld) {
	startGame();
	const Bytes saved = save();
	// Free cache entries while the game holds its resources; after each failed load more must be
	// free, as everything was released.
	const int idleFree = engine->_resourceManager->getFreeCount();

	// A running script whose place lies outside its code.
	engine->_scriptPrograms[0].scripts[1].ip += 100000;
	const Bytes badOffset = save();
	engine->_scriptPrograms[0].scripts[1].ip -= 100000;

	// A resource saved with a negative type.
	Bytes badType = saved;
	// The pak name is stored after a length byte, 5 then SMP02; the two bytes at 8 and 9 from
	// there are set to 0xFF so the saved type reads negative.
	const std::string soundPak = "\x05SMP02";
	const auto at = std::search(badType.begin(), badType.end(), soundPak.begin(), soundPak.end());
	ASSERT_NE(at, badType.end());
	at[8] = at[9] = 0xFF;

	std::vector<Bytes> streams = {badOffset, badType};
	// Cuts of the good stream at 4, 20 and 1200 bytes, 40 bytes short and one byte short.
	for (size_t length : {size_t(4), size_t(20), size_t(1200), saved.size() - 40, saved.size() - 1})
		streams.push_back(Bytes(saved.begin(), saved.begin() + (long)length));
	for (size_t i = 0; i < streams.size(); i++) {
		// Each damaged load starts from a freshly loaded game, so every case has resources to
		// release.
		ASSERT_EQ(load(saved).getCode(), Common::kNoError);
		TestSupport::WarningCapture warnings;
		EXPECT_EQ(load(streams[i]).getCode(), Common::kReadingFailed) << i;
		EXPECT_FALSE(engine->_gameStarted) << i;
		EXPECT_FALSE(engine->_sceneActive) << i;
		EXPECT_TRUE(engine->_menuActive) << i;
		// After a refused stream the engine is back in the main menu with no program, music or
		// cache slot held.
		EXPECT_EQ(engine->_scriptPrograms[0].resourceCacheSlot, -1) << i;
		EXPECT_EQ(engine->_scriptPrograms[1].resourceCacheSlot, -1) << i;
		EXPECT_EQ(engine->_musicSlots->slot(0).cacheSlot, -1) << i;
		EXPECT_GT(engine->_resourceManager->getFreeCount(), idleFree) << i;
	}
	// The menu's load starts the game again from a sound stream.
	EXPECT_EQ(load(saved).getCode(), Common::kNoError);
	EXPECT_EQ(save().size(), saved.size());
}

TEST_F(SaveGameFixture, TheLipSyncedFaceComesBackWithItsChannels) {
	startGame();
	// A one-element, one-cel, one-frame animation for the face at SFACE entry 2.
	loader->add("SFACE", 2, 14, buildAnimation({{0, {{1, 0, {{0, 0}}}}}}, {{2, 2, encodeCel(2, 2, Bytes(4, 3))}}, {{{0, 1, 0, 0}}}));
	Brimlock::TalkieSpeech &talkie = *engine->_talkie;
	// The face runs on script 1 at 120, 140; two channel states are set by hand, then cleared with
	// stopLipSync after the save so the load must bring them back.
	talkie.startLipSync("SFACE", 2, 1, -1, 120, 140);
	talkie._lipSyncChannelStatus.resize(2);
	talkie._lipSyncChannelStatus[1].ticksLeft = 7;
	talkie._lipSyncChannelStatus[1].itemNumber = 3;
	const Bytes saved = save();
	talkie.stopLipSync();
	talkie._lipSyncChannelStatus.clear();

	ASSERT_EQ(load(saved).getCode(), Common::kNoError);
	EXPECT_EQ(talkie._lipSyncScriptIndex, 1);
	EXPECT_EQ(talkie._lipSyncX, 120);
	EXPECT_EQ(talkie._lipSyncY, 140);
	// The face animation is loaded into the cache again, with exactly one reference after each
	// load.
	EXPECT_NE(talkie._lipSyncAnimationCacheSlot, -1);
	EXPECT_TRUE(talkie._lipSyncStatusRestored);
	ASSERT_EQ(talkie._lipSyncChannelStatus.size(), 2u);
	EXPECT_EQ(talkie._lipSyncChannelStatus[1].ticksLeft, 7);
	EXPECT_EQ(talkie._lipSyncChannelStatus[1].itemNumber, 3);
	EXPECT_EQ(engine->_resourceManager->getRefCount(talkie._lipSyncAnimationCacheSlot), 1);

	const Bytes again = save();
	ASSERT_EQ(load(again).getCode(), Common::kNoError);
	EXPECT_EQ(save(), again);
	EXPECT_EQ(engine->_resourceManager->getRefCount(talkie._lipSyncAnimationCacheSlot), 1);

	// A face on a script outside the program refuses the game.
	talkie._lipSyncScriptIndex = 60;
	const Bytes badScript = save();
	TestSupport::WarningCapture warnings;
	EXPECT_EQ(load(badScript).getCode(), Common::kReadingFailed);
	EXPECT_EQ(talkie._lipSyncAnimationCacheSlot, -1);
}

TEST_F(SaveGameFixture, TheThumbnailShowsTheGameUnderTheMenu) {
	startGame();
	byte palette[768] = {};
	// Colour 5 is pure red: the first of its three components is 255.
	palette[5 * 3] = 255;
	engine->_screen->setFullPalette(palette);
	// The whole 640 x 480 screen is drawn in colour 5; then the menu opens and the screen is
	// cleared to black.
	engine->_screen->fillRect(0, 0, 639, 479, 5);
	engine->_screen->update();
	engine->openMainMenu();
	engine->_screen->clear();
	engine->_screen->update();
	Graphics::Surface underMenu, shown;
	// With the menu background saved the thumbnail shows the game under the menu; with
	// _menuBackgroundSaved false it shows the cleared screen, so the pixel at 5, 5 differs.
	engine->getSavegameThumbnail(underMenu);
	engine->_menuBackgroundSaved = false;
	engine->getSavegameThumbnail(shown);
	ASSERT_FALSE(underMenu.empty());
	ASSERT_EQ(underMenu.w, shown.w);
	uint32_t red = 0, black = 0;
	memcpy(&red, underMenu.getBasePtr(5, 5), underMenu.format.bytesPerPixel);
	memcpy(&black, shown.getBasePtr(5, 5), shown.format.bytesPerPixel);
	EXPECT_NE(red, black);
	underMenu.free();
	shown.free();
}

TEST_F(SaveGameFixture, WriteFuzzSeed) {
	// Runs only when BRIMLOCK_SEED_DIR is set; it writes the save stream of the running scene as a
	// seed.
	if (!getenv("BRIMLOCK_SEED_DIR"))
		GTEST_SKIP() << "BRIMLOCK_SEED_DIR not set";
	startGame();
	writeSeed({"brimlock_savegame", "running_scene", save()});
}

// Saving only reads the game: the countdowns of the running palette tasks (an autosave happens in the
// middle of play) go on from where they were instead of firing at the next frame.
TEST_F(SaveGameFixture, SavingLeavesThePaletteTaskCountdownsRunning) {
	startGame();
	engine->startPaletteTask(3, 1, 2, 40);
	int16 counters[Brimlock::kPaletteTaskCount];
	// Each task counter gets its own value, 25 plus its index, so any task that the save resets
	// shows up.
	for (int i = 0; i < Brimlock::kPaletteTaskCount; i++) {
		engine->_paletteTasks[i].counter = (int16)(25 + i);
		counters[i] = engine->_paletteTasks[i].counter;
	}
	save();
	for (int i = 0; i < Brimlock::kPaletteTaskCount; i++)
		EXPECT_EQ(engine->_paletteTasks[i].counter, counters[i]) << "task " << i;
	// The stream is the same however often the game is saved.
	EXPECT_EQ(save(), save());
}

// When the game may be saved or loaded: each case changes one thing of a running scene.
TEST_F(SaveGameFixture, SavingAndLoadingAreRefusedWhileTheGameIsNotSteady) {
	startGame();
	// Each case changes one field of the running scene and says whether saving and loading are
	// allowed then.
	struct Case {
		const char *name;
		std::function<void(Brimlock::BrimlockEngine &)> change;
		bool canSave, canLoad;
	} cases[] = {
	    {"a running scene", [](Brimlock::BrimlockEngine &) {}, true, true},
	    {"a scene change pending", [](Brimlock::BrimlockEngine &e) { e._nextScene = 40; }, false, true},
	    {"a module change pending", [](Brimlock::BrimlockEngine &e) { e._nextModule = 3; }, false, true},
	    {"no game started", [](Brimlock::BrimlockEngine &e) { e._gameStarted = false; }, false, true},
	    {"no scene entered yet", [](Brimlock::BrimlockEngine &e) { e._currentScene = -1; }, false, true},
	    {"the scene left", [](Brimlock::BrimlockEngine &e) { e._sceneActive = false; }, false, true},
	    {"a movie playing", [](Brimlock::BrimlockEngine &e) { e._muxPlaying = true; }, false, false},
	    {"a movie queued", [](Brimlock::BrimlockEngine &e) { e._muxPending = true; }, false, false},
	    {"the screensaver", [](Brimlock::BrimlockEngine &e) { e._screensaverRunning = true; }, false, false},
	    {"the message box", [](Brimlock::BrimlockEngine &e) { e._dialogMenuOpen = true; }, false, false},
	    {"the inventory screen", [](Brimlock::BrimlockEngine &e) { e._inventoryLoopRunning = true; }, false, false},
	};
	for (const Case &c : cases) {
		Brimlock::BrimlockEngine &e = *engine;
		// The fields a case may change are kept and put back after it, so each case starts from
		// the same steady scene.
		const int16 nextModule = e._nextModule, nextScene = e._nextScene, scene = e._currentScene;
		c.change(e);
		// Pending scene or module changes, no game and no entered or active scene refuse only
		// saving; a movie, the screensaver, the message box and the inventory refuse both.
		EXPECT_EQ(e.canSaveGameStateCurrently(), c.canSave) << c.name;
		EXPECT_EQ(e.canLoadGameStateCurrently(), c.canLoad) << c.name;
		e._nextModule = nextModule;
		e._nextScene = nextScene;
		e._currentScene = scene;
		e._gameStarted = e._sceneActive = true;
		e._muxPlaying = e._muxPending = e._screensaverRunning = e._dialogMenuOpen = e._inventoryLoopRunning = false;
	}
}
