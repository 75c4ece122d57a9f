// A tiny synthetic game booted on the headless host: the main loop runs its
// frames at the tick rate, draws the scene with its objects, and the player's
// click walks the actor.

#include "backend/headless/headless_system.h"
#include "backend/headless/script.h"
#include "common/config-manager.h"
#include "common/memstream.h"
#include "common/savefile.h"
#include "engine/savestate.h"

#include "metaengine.h"

#include "character.h"
#include "qorv2_fixtures.h"
#include "sound/music.h"
#include "view/action_bar.h"
#include "view/view1.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

/** A generation-1 game: scene 1 with the stock graphics, the actor (object 1) standing at (60, 150). */
Gen1Layout tinyGame() {
	Gen1Layout layout;
	layout.mainActor = 1;
	layout.startScene = 1;
	// Each cursor image is 4 x 4: two 16-bit sizes, then 16 pixels filled with 200 + i, so every
	// image has its own colour.
	layout.cursors.resize(33);
	for (int i = 0; i < 33; i++)
		layout.cursors[i] = Writer().le16(4).le16(4).fill(16, (uint8_t)(200 + i)).data;
	layout.dialogueGlyphs = {glyphRecord('A', 3, 5, 9)};
	Gen1SceneGraphics g = simpleGen1Graphics();
	// 320 * 200 bytes: a walk map the size of the screen.
	g.walk = Bytes(64000, 0);
	// A background animation at (200, 20) with two 4 x 4 frames, in colours 100 and 120.
	// RunsFramesAndDrawsTheScene tells them apart by these colours.
	g.animations.push_back({{200, 20}, makeBlob({11, 12}, {patternFrame(4, 4, 100), patternFrame(4, 4, 120)})});
	SceneSpec scene;
	scene.number = 1;
	scene.graphics = buildGen1SceneGraphics(g);
	layout.scenes.push_back(scene);
	ObjectSpec actor;
	actor.index = 1;
	actor.x = 60;
	actor.y = 150;
	actor.owner = 1;
	// All 21 animation slots hold the same 10 x 20 frame, so the actor looks the same whichever
	// slot is in use.
	actor.slots.resize(21);
	for (SlotSpec &slot : actor.slots)
		slot = {1, makeBlob({11}, {patternFrame(10, 20, 60)}), 0, false};
	layout.objects.push_back(actor);
	return layout;
}

class Qorv2MainLoop : public EngineFixture {
protected:
	void SetUp() override {
		EngineFixture::SetUp();
		// The system is created on the saves directory and installed as g_system before any engine
		// exists.
		system = new HeadlessSystem(saves.str());
		g_system = system;
		system->initBackend();
		system->initSize(320, 200);
	}
	void TearDown() override {
		EngineFixture::TearDown();
		delete g_system;
		// g_system is reset after the delete so nothing keeps a pointer to the freed backend.
		g_system = nullptr;
	}
	// Writes the resource file the engine reads, then builds the engine on this system. It does
	// not run the engine; each test sets its own frame limit and input first.
	Qorv2Engine &boot(const Gen1Layout &layout) {
		writeFile("RESOURCE.QRV", buildGen1(layout));
		desc = description(Common::kPlatformDOS);
		engine.reset(new Qorv2Engine(system, &desc));
		return *engine;
	}

	TestSupport::TempDir saves;
	HeadlessSystem *system = nullptr;
};

TEST_F(Qorv2MainLoop, RunsFramesAndDrawsTheScene) {
	Qorv2Engine &e = boot(tinyGame());
	// run() returns once this many frames have been shown.
	system->setFrameLimit(6);
	EXPECT_EQ(e.run().getCode(), Common::kNoError);
	EXPECT_GE(system->getFrameCount(), 6u);
	const Graphics::Surface &frame = system->getPresentedFrame();
	ASSERT_EQ(frame.w, 320);
	ASSERT_EQ(frame.h, 200);
	const auto at = [&](int x, int y) { return *(const byte *)frame.getBasePtr(x, y); };
	EXPECT_EQ(at(300, 190), (300 / 8 + 190) % 251) << "the background";
	// The actor's 10 x 20 frame stands on its foot line, centred on x; the
	// depth map (value y) hides nothing above it.
	EXPECT_EQ(at(55, 130), 60);
	// The frame covers x 55..64 and y 130..149. Pixel (64, 149) is row 19 and column 9 of the
	// frame: 60 + 19 * 10 + 9.
	EXPECT_EQ(at(64, 149), (60 + 19 * 10 + 9) & 0xFF);
	// Column 54 is just left of the frame, so it shows the background pattern.
	EXPECT_EQ(at(54, 130), (54 / 8 + 130) % 251);
	// The background animation alternates its two frames.
	const byte anim = at(201, 20);
	EXPECT_TRUE(anim == 100 || anim == 120) << int(anim);
	// 46 ms ticks, a frame every two: about 92 ms of virtual time per frame.
	EXPECT_GE(system->getMillis(), 5u * 92u);
}

TEST_F(Qorv2MainLoop, AClickWalksTheActor) {
	Qorv2Engine &e = boot(tinyGame());
	InputScript input;
	Common::String problem;
	// At 200 ms a click at (90, 150). Sixty frames leave the actor time to walk the 30 pixels.
	ASSERT_TRUE(input.parse("200 click 90 150\n", problem)) << problem.c_str();
	system->setInputScript(input);
	system->setFrameLimit(60);
	EXPECT_EQ(e.run().getCode(), Common::kNoError);
	const GameObject *actor = GameObjects::getObjectByIndex(1);
	ASSERT_NE(actor, nullptr);
	// The target is moved onto walkable ground first, a pixel or two from the click.
	EXPECT_NEAR(actor->position.x, 90, 2);
	EXPECT_EQ(actor->position.y, 150);
}

TEST_F(Qorv2MainLoop, RightClickMenuChoosesAVerb) {
	Qorv2Engine &e = boot(tinyGame());
	// 4 x 4 interface images: a 46 x 46 menu centred on the click, buttons 10 x 10, 14 apart.
	InputScript input;
	Common::String problem;
	// The right click at 200 ms opens the menu. The left click at 400 ms falls on the second
	// button of the first row.
	ASSERT_TRUE(input.parse("200 click 100 100 right\n400 click 99 85\n", problem)) << problem.c_str();
	system->setInputScript(input);
	system->setFrameLimit(8);
	EXPECT_EQ(e.run().getCode(), Common::kNoError);
	View1 &view = *e.findGameView();
	// Three 10-pixel buttons 14 apart inside a 4-pixel border make 4 + 14 + 14 + 10 + 4 = 46, so
	// the menu is (100 - 23, 100 - 23) to (100 + 23, 100 + 23).
	EXPECT_EQ(view._mainMenuRect, Common::Rect(77, 77, 123, 123));
	EXPECT_EQ(view._panelState, View1::kUiPanelNone) << "the release closed the menu";
	EXPECT_EQ(Script::ScriptExecutor::instance()._cursorMode, Script::kMouseLook);
	// Near the corner the menu cannot be centred on the click, so it is shifted back inside the
	// screen at the same size.
	view.openMainMenu(Common::Point(318, 198));
	EXPECT_EQ(view._mainMenuRect, Common::Rect(273, 153, 319, 199));
	// Near the top-left the same shift stops at 0.
	view.openMainMenu(Common::Point(5, 5));
	EXPECT_EQ(view._mainMenuRect.left, 0);
	EXPECT_EQ(view._mainMenuRect.top, 0);
}

TEST_F(Qorv2MainLoop, CursorModesKeepThePointersCentreAndSoftRestart) {
	Qorv2Engine &e = boot(tinyGame());
	system->setFrameLimit(2);
	ASSERT_EQ(e.run().getCode(), Common::kNoError);
	const auto image = [](uint16 w, uint16 h) {
		AnimFrame f;
		f.width = w;
		f.height = h;
		f.pixels.resize((uint32)w * h, 1);
		return f;
	};
	// The cursor image for a mode is at index mode - 1.
	e._cursorImages[Script::kMouseWalk - 1] = image(20, 20);
	e._cursorImages[Script::kMouseLook - 1] = image(30, 10);
	e.setCursorMode(Script::kMouseWalk);
	system->warpMouse(100, 100);
	e.setCursorMode(Script::kMouseLook);
	// The pointer's centre stays put. A 20 x 20 Walk image at (100, 100) is centred at (110, 110);
	// the 30 x 10 Look image is then placed at (110 - 15, 110 - 5) = (95, 105).
	EXPECT_EQ(system->getEventManager()->getMousePos(), Common::Point(95, 105));
	e.nextCursorMode();
	EXPECT_EQ(Script::ScriptExecutor::instance()._cursorMode, Script::kMouseUse);
	// The panel cursor is not part of the cycle; the next mode from it is Talk.
	e.setCursorMode(Script::kMousePanelCursor);
	e.nextCursorMode();
	EXPECT_EQ(Script::ScriptExecutor::instance()._cursorMode, Script::kMouseTalk);

	GameObjects::getObjectByIndex(1)->position = Common::Point(5, 5);
	// Objects are set back to their starting state, so the moved actor returns to (60, 150) and
	// becomes the view's inventory source again.
	e.softRestart();
	ASSERT_NE(GameObjects::getObjectByIndex(1), nullptr);
	EXPECT_EQ(GameObjects::getObjectByIndex(1)->position, Common::Point(60, 150));
	EXPECT_EQ(e.findGameView()->_inventorySource, GameObjects::getObjectByIndex(1));
}

TEST_F(Qorv2MainLoop, ScreenSizesAndSpeedModes) {
	Qorv2Engine &e = boot(tinyGame());
	ConfMan.setInt("qorv2_game_speed_mode", 5);
	ConfMan.setInt("enhancements", 0x107);
	system->setFrameLimit(3);
	EXPECT_EQ(e.getDebugger(), nullptr);
	EXPECT_EQ(e.run().getCode(), Common::kNoError);
	EXPECT_NE(e.getDebugger(), nullptr) << "the console is installed at start-up";
	// The out-of-range speed mode 5 is brought down to 2 and the stored setting is rewritten to
	// match.
	EXPECT_EQ(e.gameSpeedMode(), 2);
	EXPECT_EQ(ConfMan.getInt("qorv2_game_speed_mode"), 2);
	EXPECT_EQ(system->getPresentedFrame().h, 264);
	// Mode 2 runs a frame once 18 ticks have passed.
	EXPECT_GE(system->getMillis(), 2u * 18u * 46u);
	e._dataGeneration = 2;
	e._panelTop = 400;
	e._panelHeight = 80;
	// For generation 2 the height is the larger of 400 and panel top plus panel height: 400 + 80 =
	// 480.
	EXPECT_EQ(e.gameScreenSize(), Common::Point(640, 480));
	e._panelHeight = 0;
	EXPECT_EQ(e.gameScreenSize(), Common::Point(640, 400));
	// 32760 + 10 exceeds the int16 range, and the size throws instead of wrapping.
	e._panelTop = 32760;
	e._panelHeight = 10;
	EXPECT_THROW(e.gameScreenSize(), std::exception);
}

/** The bytes of a save of the running game. */
Bytes saveBytes(Qorv2Engine &e) {
	// The stream owns its buffer, so the bytes are copied out before it is destroyed.
	Common::MemoryWriteStreamDynamic out(Common::DisposeAfterUse::YES);
	EXPECT_EQ(e.saveGameStream(&out).getCode(), Common::kNoError);
	return Bytes(out.getData(), out.getData() + out.size());
}

Common::Error loadBytes(Qorv2Engine &e, const Bytes &bytes) {
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	return e.loadGameStream(&in);
}

uint16_t le16At(const Bytes &b, size_t at) {
	// Reads a little-endian 16-bit value at `at`.
	return (uint16_t)(b[at] | b[at + 1] << 8);
}

TEST_F(Qorv2MainLoop, SaveLayoutAndLoadBack) {
	Qorv2Engine &e = boot(tinyGame());
	system->setFrameLimit(2);
	ASSERT_EQ(e.run().getCode(), Common::kNoError);
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	// Written as 7 then 5 in the save: each variable is 4 bytes from offset 37, low half first.
	x.setVariableValue(3, 0x00050007);
	e._hotspotRemap[2] = 7;
	GameObject *actor = GameObjects::getObjectByIndex(1);
	actor->position = Common::Point(70, 140);
	const Bytes saved = saveBytes(e);
	// Guarantees that every offset read below, up to 9046, lies inside the save.
	ASSERT_GT(saved.size(), 9046u);
	// A 12-byte magic, then a length byte of 20 and the name, padded with zero bytes.
	EXPECT_EQ(std::string(saved.begin(), saved.begin() + 12), "KVRDMSGM0100");
	EXPECT_EQ(saved[12], 20);
	EXPECT_EQ(std::string(saved.begin() + 13, saved.begin() + 20), "QUARNEL");
	EXPECT_EQ(saved[20], 0);
	EXPECT_EQ(le16At(saved, 33), 1) << "the actor";
	EXPECT_EQ(le16At(saved, 35), 1) << "the scene";
	EXPECT_EQ(le16At(saved, 37 + 3 * 4), 7);
	EXPECT_EQ(le16At(saved, 37 + 3 * 4 + 2), 5);
	EXPECT_EQ(le16At(saved, 8260), Script::kMouseWalk);
	// The hotspot remap entries are 16 bits each from 8998, so entry 2 is at 8998 + 4. An unset
	// entry reads 0xFFFF.
	EXPECT_EQ(le16At(saved, 8998 + 2 * 2), 7) << "hotspot 3's remap";
	EXPECT_EQ(le16At(saved, 8998), 0xFFFF);
	EXPECT_EQ(le16At(saved, 9046), 1) << "the background animation's position";

	// Damaged saves leave the game as it was.
	Bytes badScene = saved;
	// Bytes 35 and 36 now read as scene 0x0300, which this game does not have.
	badScene[35] = 0;
	badScene[36] = 3;
	Bytes cut(saved.begin(), saved.end() - 5);
	Bytes badMagic = saved;
	badMagic[0] = 'X';
	for (const Bytes *bad : {&badScene, &cut, &badMagic}) {
		x.setVariableValue(3, 99);
		EXPECT_EQ(loadBytes(e, *bad).getCode(), Common::kReadingFailed);
		// Variable 3 still reads 99 after each failed load, so a load checks the whole save before
		// changing any state.
		EXPECT_EQ(x.getVariableValue(3), 99u);
	}

	actor->position = Common::Point(10, 10);
	e._hotspotRemap[2] = 0xFFFF;
	ASSERT_EQ(loadBytes(e, saved).getCode(), Common::kNoError);
	EXPECT_EQ(x.getVariableValue(3), 0x00050007u);
	EXPECT_EQ(actor->position, Common::Point(70, 140));
	EXPECT_EQ(e._hotspotRemap[2], 7);
	// The remap table has 32 entries after the load.
	EXPECT_EQ(e._hotspotRemap.size(), 32u);
	ASSERT_NE(e.findGameView()->getCharacterByIndex(1), nullptr);
	const Bytes again = saveBytes(e);
	ASSERT_EQ(again.size(), saved.size());
	// Byte 8257 records that the cursor mode changed, which the load's own setCursorMode does.
	size_t differs = 0;
	// Stops at the first differing byte other than 8257. If none is found, differs ends equal to
	// the size.
	while (differs < saved.size() && (again[differs] == saved[differs] || differs == 8257))
		differs++;
	EXPECT_EQ(differs, saved.size()) << "a load and a save give the same bytes";

	// Generation 2 can neither save nor load.
	e._dataGeneration = 2;
	EXPECT_EQ(loadBytes(e, saved).getCode(), Common::kUnsupported);
	e._dataGeneration = 1;
}

TEST_F(Qorv2MainLoop, SceneChangeDismissesTheTextBoxAndItsSpeech) {
	// The null music driver lets the music calls run without sound output.
	ConfMan.set("music_driver", "null");
	Qorv2Engine &e = boot(tinyGame());
	system->setFrameLimit(2);
	ASSERT_EQ(e.run().getCode(), Common::kNoError);
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	View1 &v = *e.findGameView();
	e.music().playMidiFile(Common::Path("NOSONG.MID"), false);
	e.music().setSmfDucked(true, 0);
	ASSERT_TRUE(e.music().isDucked());
	v._stringBoxVisible = v._speechBoxVisible = true;
	x._textBoxWait = true;
	// The scene change goes to the same scene 1 and still dismisses both boxes.
	e.changeScene(1, false);
	EXPECT_FALSE(v._stringBoxVisible);
	EXPECT_FALSE(v._speechBoxVisible);
	EXPECT_FALSE(x._textBoxWait);
	EXPECT_FALSE(e.music().isDucked()) << "the speech ends with its box, and the music comes back";
}

TEST_F(Qorv2MainLoop, SavesKeepWhereObjectsWereDrawn) {
	Qorv2Engine &e = boot(tinyGame());
	system->setFrameLimit(2);
	ASSERT_EQ(e.run().getCode(), Common::kNoError);
	GameObject *actor = GameObjects::getObjectByIndex(1);
	// The negative left edge shows that signed values survive the save and load.
	actor->lastDrawnRect = ObjectDrawnRect{-3, 17, 40, 55};
	actor->refreshRect = ObjectRefreshRect{-4, 0, 38, 73};
	const Bytes saved = saveBytes(e);
	actor->lastDrawnRect = ObjectDrawnRect();
	actor->refreshRect = ObjectRefreshRect();
	ASSERT_EQ(loadBytes(e, saved).getCode(), Common::kNoError);
	EXPECT_EQ(actor->lastDrawnRect.left, -3);
	EXPECT_EQ(actor->lastDrawnRect.top, 17);
	EXPECT_EQ(actor->lastDrawnRect.width, 40);
	EXPECT_EQ(actor->lastDrawnRect.height, 55);
	EXPECT_EQ(actor->refreshRect.left, -4);
	EXPECT_EQ(actor->refreshRect.top, 0);
	EXPECT_EQ(actor->refreshRect.right, 38);
	EXPECT_EQ(actor->refreshRect.bottom, 73);
	const Bytes again = saveBytes(e);
	ASSERT_EQ(again.size(), saved.size());
	// Byte 8257 records that the cursor mode changed, which the load's own setCursorMode does.
	for (size_t i = 0; i < saved.size(); i++)
		if (i != 8257)
			ASSERT_EQ(again[i], saved[i]) << "byte " << i;
}

TEST_F(Qorv2MainLoop, DosSavesAreListedAndLoaded) {
	Qorv2Engine &e = boot(tinyGame());
	system->setFrameLimit(2);
	ASSERT_EQ(e.run().getCode(), Common::kNoError);
	Bytes saved = saveBytes(e);
	// The damaged length must not stop the save being listed or loaded.
	saved[12] = 200; // a name length above 20 reads 20 bytes
	const auto write = [&](const char *name, const Bytes &bytes) {
		Common::OutSaveFile *f = system->getSavefileManager()->openForSaving(name, false);
		ASSERT_NE(f, nullptr);
		f->write(bytes.data(), (uint32)bytes.size());
		f->finalize();
		delete f;
	};
	write("savegame.3", saved);
	write("SAVEGAME.10", saved);
	// Only 8 bytes: too short to be a save.
	write("SAVEGAME.4", Bytes(saved.begin(), saved.begin() + 8));
	Qorv2MetaEngine meta;
	const SaveStateList list = meta.listSaves("qorv2test");
	ASSERT_FALSE(list.empty());
	for (uint i = 0; i + 1 < list.size(); i++)
		EXPECT_LT(list[i].getSaveSlot(), 100) << "only the host's own saves come before";
	EXPECT_EQ(list.back().getSaveSlot(), 103);
	EXPECT_EQ(list.back().getDescription().encode(), "[DOS] QUARNEL");
	Script::ScriptExecutor::instance().setVariableValue(9, 1);
	EXPECT_EQ(e.loadGameState(103).getCode(), Common::kNoError);
	// The save was made before variable 9 was set, so loading brings back 0.
	EXPECT_EQ(Script::ScriptExecutor::instance().getVariableValue(9), 0u);
	// No file exists for slot 5.
	EXPECT_EQ(e.loadGameState(105).getCode(), Common::kReadingFailed);
}

TEST_F(Qorv2MainLoop, MetaEngineSettingsAndKeymap) {
	Qorv2MetaEngine meta;
	meta.registerDefaultSettings("qorv2test");
	// With the game's own key removed, the default registered above shows through.
	ConfMan.removeKey("enhancements", "qorv2test");
	EXPECT_EQ(ConfMan.getInt("enhancements"), 7);
	EXPECT_FALSE(ConfMan.getBool("original_menus"));
	ConfMan.setBool("hotspots", false, "qorv2test");
	const Common::KeymapArray keymaps = meta.initKeymaps("qorv2test");
	ASSERT_EQ(keymaps.size(), 1u);
	EXPECT_EQ(keymaps[0]->getId(), "qorv2");
	EXPECT_EQ(keymaps[0]->getActions().size(), 8u);
	for (Common::Keymap *k : keymaps)
		delete k;
	EXPECT_TRUE(meta.hasFeature(MetaEngine::kSupportsLoadingDuringStartup));
}

TEST_F(Qorv2MainLoop, TheGamesOwnSaveAndLoadPanel) {
	Qorv2Engine &e = boot(tinyGame());
	system->setFrameLimit(2);
	ASSERT_EQ(e.run().getCode(), Common::kNoError);
	Qorv2MetaEngine meta;
	e.setMetaEngine(&meta);
	View1 &v = *e.findGameView();
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	const auto press = [&](const Common::Point &p) {
		v.handleInput(MouseDownMessage(0, p));
		v.handlePanelRelease(MouseUpMessage(0, p));
	};
	// 4 x 4 images: a 212 x 142 panel with 10 x 10 buttons 14 apart from x 113, rows 12 apart from y 35.
	const auto button = [](int i) { return Common::Point((int16)(113 + 14 * (i - 1) + 5), 162); };
	const auto row = [](int k, int dy) { return Common::Point(100, (int16)(29 + 6 + 12 * k + dy)); };
	v.openOriginalSaveLoadPanel();
	EXPECT_EQ(v._panelState, View1::kUiPanelSaveLoad);
	EXPECT_EQ(v._saveLoadPanelRect, Common::Rect(54, 29, 266, 171));
	press(button(4));
	// Two presses of button 4 take the panel from page 0 to page 2.
	press(button(4));
	// Button 2 selects mode 2, the save mode, while the page stays.
	press(button(2));
	EXPECT_EQ(v._saveLoadPage, 2) << "a mode change keeps the page";
	EXPECT_EQ(v._saveLoadPanelMode, 2u);
	x.setVariableValue(4, 77);
	// Row 3 on page 2 is slot 23. The save stores variable 4 = 77 and names the slot after the
	// slot number plus one.
	press(row(3, 0));
	EXPECT_EQ(v._saveLoadSlotTexts[23], "Save 24");
	EXPECT_EQ(meta.querySaveMetaInfos("qorv2test", 23).getDescription().encode(), "Save 24");
	EXPECT_EQ(v._saveLoadPanelMode, 2u) << "the mode stays save";
	press(Common::Point(113, 162));
	EXPECT_EQ(v._saveLoadPanelMode, 0u) << "a button's edge line presses nothing and leaves the mode";
	// Button 1 selects load mode.
	press(button(1));
	x.setVariableValue(4, 5);
	press(row(2, 11));
	EXPECT_EQ(x.getVariableValue(4), 5u) << "y = top + 17 of row 2 is no row, and row 3 is not reached";
	press(button(1));
	// Row 3 is slot 23 again, and the load brings back variable 4 = 77.
	press(row(3, 10));
	EXPECT_EQ(x.getVariableValue(4), 77u);
	EXPECT_EQ(v._panelState, View1::kUiPanelSaveLoad) << "the panel stays open after a load";
	EXPECT_EQ(v._saveLoadPanelMode, 0u);
	EXPECT_EQ(v._pendingPanelRequest, 4);

	// Buttons 5 and 6 disarm each other; the second press in a row ends the pass and closes the panel.
	x.clearScriptError();
	press(button(5));
	press(button(6));
	press(button(5));
	EXPECT_EQ(x.scriptError(), 0);
	press(button(5));
	// The repeated press of button 5 ends the pass with this error and closes the panel.
	EXPECT_EQ(x.scriptError(), 0x1C);
	EXPECT_EQ(v._panelState, View1::kUiPanelNone);
	x.clearScriptError();

	// Generation 2 cannot save: the row keeps its text and no file appears.
	v.openOriginalSaveLoadPanel();
	e._dataGeneration = 2;
	// Save mode selected while the data is generation 2.
	press(button(2));
	press(row(1, 0));
	e._dataGeneration = 1;
	EXPECT_TRUE(v._saveLoadSlotTexts[1].empty());
	EXPECT_EQ(meta.querySaveMetaInfos("qorv2test", 1).getSaveSlot(), -1);
}

TEST_F(Qorv2MainLoop, ThePanelsSlotListSavesAndLoads) {
	Qorv2Engine &e = boot(tinyGame());
	system->setFrameLimit(2);
	ASSERT_EQ(e.run().getCode(), Common::kNoError);
	Qorv2MetaEngine meta;
	e.setMetaEngine(&meta);
	View1 &v = *e.findGameView();
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	e._panelTop = 150;
	// The panel lies from y 150 to 200. The slot list starts 5 below its top at x 10, three rows
	// of 10 pixels each, so row r is at y = 155 + 10 * r.
	e._panelHeight = 50;
	e._slotListX = 10;
	e._slotListY = 5;
	e._slotListWidth = 100;
	e._slotListRows = 3;
	e._slotListRowHeight = 10;
	e._panelPage = 2;
	e._firstSaveSlot = 3; // slot 0 is the autosave
	ActionBar bar(&v);
	const auto row = [](int r) { return Common::Point(20, (int16)(150 + 5 + 10 * r)); };
	ASSERT_EQ(e.saveGameState(3, "Kapitel").getCode(), Common::kNoError);
	bar.refreshSaveSlotNames();
	// Row 1 shows the save made in slot 3. Empty rows show a placeholder with their own number.
	EXPECT_EQ(e._saveSlotNames, Common::Array<Common::String>({"--- Platz 3 ---", "Kapitel", "--- Platz 5 ---"}));
	e._saveLoadMode = 1;
	x.setVariableValue(4, 42);
	// Mode 1 saves. Row 0 is stored in host slot 2 under a default name, and the list is
	// refreshed.
	ASSERT_TRUE(bar.handleClickNative(row(0)));
	EXPECT_EQ(meta.querySaveMetaInfos("qorv2test", 2).getDescription().encode(), "Spielstand 3");
	EXPECT_EQ(e._saveSlotNames[0], "Spielstand 3") << "the list is read again after a save";
	ASSERT_TRUE(bar.handleClickNative(row(1)));
	EXPECT_EQ(meta.querySaveMetaInfos("qorv2test", 3).getDescription().encode(), "Kapitel") << "a named save keeps its name";
	e._saveLoadMode = 2;
	x.setVariableValue(4, 1);
	// Mode 2 loads row 0 again, bringing back variable 4 = 42 from the first save.
	ASSERT_TRUE(bar.handleClickNative(row(0)));
	EXPECT_EQ(x.getVariableValue(4), 42u);
	// Generation 2: the panel's save ends in error 17 and writes nothing.
	e._dataGeneration = 2;
	e._saveLoadMode = 1;
	EXPECT_EQ(e.saveGameState(4, "x").getCode(), Common::kUnsupported);
	ASSERT_TRUE(bar.handleClickNative(row(2)));
	EXPECT_EQ(meta.querySaveMetaInfos("qorv2test", 4).getSaveSlot(), -1);
	e._dataGeneration = 1;
}

} // namespace
