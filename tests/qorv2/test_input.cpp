// The game view's input: the right button in every state, the release of a
// panel button, and what a mouse move records under the pointer.

#include "world_fixture.h"

#include "common/config-manager.h"

#include "character.h"
#include "view/action_bar.h"

using namespace Qorv2;
using namespace Qorv2Test;

namespace {

class Qorv2Input : public WorldFixture {
protected:
	// scene() and one test change these settings, so they are put back to 7 and false before the
	// fixture ends and later tests start from the same values.
	void TearDown() override {
		ConfMan.setInt("enhancements", 7);
		ConfMan.setBool("original_menus", false);
		WorldFixture::TearDown();
	}
	/** Scene 1 with actor 1; `persistentBar` switches the action bar on. */
	View1 &scene(bool persistentBar = false) {
		ConfMan.setInt("enhancements", persistentBar ? 0x107 : 7);
		world(false);
		actor(1, 1, Common::Point(100, 150));
		return view();
	}
	/** A scene pass that stands waiting for actor 1's walk. */
	void passWaitingOnAWalk() {
		ScriptAsm a(false);
		a.op(0x10, {a.imm(0x401), a.imm(30), a.imm(150)}).op(0x11, {a.imm(0x401)});
		installSceneScript(a.code);
		exec().run(false); // a player's pass, not the scene's entry
		// The two ops leave the executor waiting, which the assert checks, so the tests can act
		// during a running pass.
		ASSERT_EQ(exec().state(), Script::ScriptExecutor::kWaiting);
	}
	bool right(const Common::Point &p = Common::Point(150, 100)) {
		return view().handleInput(MouseDownMessage(1, p));
	}
};

TEST_F(Qorv2Input, TheRightButtonTogglesTheMainMenu) {
	View1 &v = scene();
	engine->setCursorMode(Script::kMouseLook);
	EXPECT_TRUE(right());
	EXPECT_EQ(v._panelState, View1::kUiPanelMainMenu);
	EXPECT_EQ(v._savedCursorMode, Script::kMouseLook);
	EXPECT_EQ(exec()._cursorMode, Script::kMousePanelCursor);
	// A pressed button and the release guard are set before the second click so the test can check
	// that closing the menu clears both.
	v._pressedPanelButton = 3;
	v._releaseGuard = true;
	EXPECT_TRUE(right());
	EXPECT_EQ(v._panelState, View1::kUiPanelNone);
	EXPECT_EQ(v._pressedPanelButton, 0);
	EXPECT_FALSE(v._releaseGuard);
	EXPECT_EQ(exec()._cursorMode, Script::kMouseLook) << "the mode from before the menu";

	// In the disabled mode the click is taken but opens nothing.
	engine->setCursorMode(Script::kMouseDisabled);
	EXPECT_TRUE(right());
	EXPECT_EQ(v._panelState, View1::kUiPanelNone) << "nothing in the disabled mode";
	EXPECT_FALSE(v.handleInput(MouseDownMessage(2, Common::Point(150, 100)))) << "the middle button";
	engine->setCursorMode(Script::kMouseLook);
	// View mode 1 is the map, which takes the click without opening a panel.
	v._viewMode = 1;
	EXPECT_TRUE(right());
	EXPECT_EQ(v._panelState, View1::kUiPanelNone) << "the map takes no right click";
}

TEST_F(Qorv2Input, WithAPersistentBarTheRightButtonCyclesTheVerbs) {
	View1 &v = scene(true);
	ASSERT_TRUE(v.hasPersistentActionBar());
	engine->setCursorMode(Script::kMouseWalk);
	v._inventorySelection = GameObjects::getObjectByIndex(1);
	exec()._interactionTarget2 = 0x401;
	// Starting from Walk, each right click moves one step along Talk, Look, Use and back to Walk,
	// and every step drops the selected item and the held target.
	const Script::MouseMode cycle[] = {Script::kMouseTalk, Script::kMouseLook, Script::kMouseUse, Script::kMouseWalk};
	for (Script::MouseMode mode : cycle) {
		EXPECT_TRUE(right());
		EXPECT_EQ(exec()._cursorMode, mode);
		EXPECT_EQ(v._inventorySelection, nullptr);
		EXPECT_EQ(exec()._interactionTarget2, 0);
		EXPECT_EQ(v._panelState, View1::kUiPanelNone);
	}
}

TEST_F(Qorv2Input, DuringAPassTheRightButtonOpensTheGamesMenuOnlyWhenNothingIsAwaited) {
	// With the game's own menus on, a right click during a running pass opens the save/load panel
	// rather than the main menu.
	ConfMan.setBool("original_menus", true);
	View1 &v = scene();
	passWaitingOnAWalk();
	const Script::MouseMode before = exec()._cursorMode;
	exec()._soundWait = true;
	EXPECT_TRUE(right());
	EXPECT_EQ(v._panelState, View1::kUiPanelNone) << "a sound wait holds the menu back";
	exec()._soundWait = false;
	v._stringBoxVisible = true;
	EXPECT_TRUE(right());
	EXPECT_EQ(v._panelState, View1::kUiPanelNone) << "a string box holds the menu back";
	v._stringBoxVisible = false;
	// The saved mode is set to Talk here so the test can see it replaced by the mode from before
	// the click.
	v._savedCursorMode = Script::kMouseTalk;
	EXPECT_TRUE(right());
	EXPECT_EQ(v._panelState, View1::kUiPanelSaveLoad) << "a pass waiting on a walk qualifies";
	EXPECT_EQ(v._savedCursorMode, before);
}

TEST_F(Qorv2Input, TheReleaseClosesOnlyThroughTheCloseButton) {
	View1 &v = scene();
	EXPECT_FALSE(v.handlePanelRelease(MouseUpMessage(0, Common::Point(0, 0)))) << "no panel";
	v.openInventory(GameObjects::getObjectByIndex(1));
	ASSERT_EQ(v._panelState, View1::kUiPanelInventory);
	EXPECT_FALSE(v.handlePanelRelease(MouseUpMessage(0, Common::Point(0, 0)))) << "no button pressed";
	v._pressedPanelButton = 3;
	EXPECT_TRUE(v.handlePanelRelease(MouseUpMessage(0, Common::Point(0, 0))));
	EXPECT_EQ(v._pressedPanelButton, 0);
	EXPECT_EQ(v._panelState, View1::kUiPanelInventory);

	// While a pass runs the inventory keeps its panel and its pressed button.
	passWaitingOnAWalk();
	v._pressedPanelButton = 6;
	EXPECT_TRUE(v.handlePanelRelease(MouseUpMessage(0, Common::Point(0, 0))));
	EXPECT_EQ(v._pressedPanelButton, 6);
	EXPECT_EQ(v._panelState, View1::kUiPanelInventory);
}

TEST_F(Qorv2Input, ReleasingTheContainersCloseButtonRestoresTheScriptsMode) {
	View1 &v = scene();
	GameObject *chest = actor(5, 1, Common::Point(200, 150));
	actor(6, 0x405, Common::Point(0, 0));
	exec()._inventoryReturnMode = Script::kMouseTalk;
	exec()._inventoryOpenedByScript = true;
	exec()._inventoryHolder = 5;
	v.openInventory(chest);
	ASSERT_EQ(v._panelState, View1::kUiPanelContainer);
	v._inventoryScroll = 5;
	v._inventorySelection = GameObjects::getObjectByIndex(6);
	// Every script-side inventory state is set first so the release can be seen to clear each one.
	exec()._itemTaken = true;
	v._pressedPanelButton = 6;
	EXPECT_TRUE(v.handlePanelRelease(MouseUpMessage(0, Common::Point(0, 0))));
	EXPECT_EQ(v._panelState, View1::kUiPanelNone);
	EXPECT_EQ(v._inventoryScroll, 0);
	EXPECT_EQ(v._inventorySelection, nullptr);
	EXPECT_EQ(v._inventorySource, GameObjects::getObjectByIndex(1)) << "back to the protagonist";
	EXPECT_FALSE(exec()._inventoryOpenedByScript);
	EXPECT_EQ(exec()._inventoryHolder, 0);
	EXPECT_FALSE(exec()._itemTaken);
}

TEST_F(Qorv2Input, TheMainMenusReleaseClearsItsMapRequest) {
	View1 &v = scene();
	engine->setCursorMode(Script::kMouseUse);
	v.openMainMenu(Common::Point(150, 100));
	v._pressedPanelButton = 2;
	v._mapRequested = true;
	EXPECT_TRUE(v.handlePanelRelease(MouseUpMessage(0, Common::Point(0, 0))));
	EXPECT_EQ(v._panelState, View1::kUiPanelNone);
	// The map request is cleared on release and the mode from before the menu comes back.
	EXPECT_FALSE(v._mapRequested) << "without map pictures the map stays closed";
	EXPECT_EQ(exec()._cursorMode, Script::kMouseUse);
}

TEST_F(Qorv2Input, AMouseMoveRecordsTheAreaAndTheHotspotUnderThePointer) {
	View1 &v = scene();
	*(byte *)engine->_pathfinding._walkMap.getBasePtr(40, 60) = 7;
	v.msgMouseMove(MouseMoveMessage(0, Common::Point(40, 60)));
	EXPECT_EQ(v._hoverArea, 7);
	EXPECT_EQ(v._hoverHotspot, engine->getHotspotAtPoint(Common::Point(40, 60)));
	v.msgMouseMove(MouseMoveMessage(0, Common::Point(-1, 60)));
	// A point left of the map reads as area 0.
	EXPECT_EQ(v._hoverArea, 0) << "off the map";
}

TEST_F(Qorv2Input, TheCharacterLookupAnswersOnlyForItsOwnObject) {
	View1 &v = scene();
	GameObject *second = actor(2, 1, Common::Point(60, 150));
	engine->enterSceneCharacters(&v, 1);
	v.rebuildCharacterLookupTable();
	Character *c = v.getCharacterByIndex(1);
	ASSERT_TRUE(c);
	EXPECT_EQ(v.getCharacterByIndex(0), nullptr);
	// Index 513 lies past the highest object number, 512, and gets no character.
	EXPECT_EQ(v.getCharacterByIndex(513), nullptr);
	// A character bound to another object since the last rebuild is not object 1's.
	GameObject *first = c->_object;
	c->_object = second;
	EXPECT_EQ(v.getCharacterByIndex(1), nullptr);
	c->_object = nullptr;
	EXPECT_EQ(v.getCharacterByIndex(1), nullptr) << "a character without an object";
	c->_object = first;
	EXPECT_EQ(v.getCharacterByIndex(1), c);

	// Entry 0 is never set, even for a character of an object numbered 0.
	GameObject zero;
	zero.index = 0;
	Character stray;
	stray._object = &zero;
	v._characters.push_back(&stray);
	v.rebuildCharacterLookupTable();
	EXPECT_EQ(v._characterLookup[0], nullptr);
	// The stack-allocated character is removed, and the table is rebuilt, before it goes out of
	// scope, so the lookup keeps no pointer to it.
	v._characters.pop_back();
	v.rebuildCharacterLookupTable();
}

} // namespace
