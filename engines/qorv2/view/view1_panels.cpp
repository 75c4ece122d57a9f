// The panels of the game view: the main menu, the inventory panel and the
// game's own save and load panel.

#include "qorv2.h"
#include "view/view1.h"
#include "world.h"

namespace Qorv2 {

void View1::openMainMenu(const Common::Point &pos) {
	(void)pos;
	_savedCursorMode = Script::ScriptExecutor::instance()._cursorMode;
	_panelState = kUiPanelMainMenu;
	redraw();
}

void View1::closeMainMenu() {
	_panelState = kUiPanelNone;
	_pressedPanelButton = 0;
	_releaseGuard = false;
	_engine->setCursorMode(_savedCursorMode);
	redraw();
}

void View1::closeInventory() {
	_panelState = kUiPanelNone;
	_inventoryScroll = 0;
	redraw();
}

bool View1::handlePanelClick(const Common::Point &pos) {
	(void)pos;
	if (_panelState == kUiPanelMainMenu)
		closeMainMenu();
	else
		closeInventory();
	return true;
}

void View1::openOriginalSaveLoadPanel() {
}

void View1::closeOriginalSaveLoadPanel() {
	_panelState = kUiPanelNone;
	redraw();
}

void View1::handleOriginalSaveLoadClick(const Common::Point &pos) {
	(void)pos;
	closeOriginalSaveLoadPanel();
}

} // namespace Qorv2
