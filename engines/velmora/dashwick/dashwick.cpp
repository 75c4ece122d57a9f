#include "dashwick/dashwick.h"

#include "common/config-manager.h"
#include "common/events.h"
#include "common/translation.h"
#include "graphics/surface.h"

#include "hotspot_overlay.h"

namespace Velmora {

namespace {

Common::Action *newCustomAction(const char *id, const char *description, DashwickAction action) {
	Common::Action *act = new Common::Action(id, ::_(description));
	act->setCustomEngineActionEvent((Common::CustomEventType)action);
	return act;
}

} // namespace

DashwickEngine::DashwickEngine(OSystem *syst, Common::Language language, DashwickGameType type)
    : Engine(syst), _language(language), _gameType(type) {}

DashwickEngine::~DashwickEngine() {}

Common::Error DashwickEngine::run() {
	return Common::Error(Common::kUnsupportedGameidError, "the Dashwick game is not available in this build");
}

Graphics::HotspotRenderer *DashwickEngine::createHotspotRenderer() {
	return createVelmoraHotspotRenderer();
}

void DashwickEngine::getHotspotPositions(Common::Array<Graphics::HotspotInfo> &) {
	// Hotspots come from the current room's view (0, 84)-(1024, 684) of the
	// screen; while no room is shown the list stays empty.
}

bool DashwickEngine::copySaveThumbnail(Graphics::Surface &) {
	// Sampled from the current room's view; while no room is shown the meta
	// engine falls back to a thumbnail of the screen.
	return false;
}

Common::KeymapArray DashwickEngine::initKeymaps() {
	using namespace Common;
	Keymap *keymap = new Keymap(kKeymapTypeGame, "dashwick", "Dashwick: Pellandor");

	Action *act = new Action(kStandardActionLeftClick, ::_("Perform action"));
	act->setLeftClickEvent();
	act->addDefaultInputMapping("MOUSE_LEFT");
	act->addDefaultInputMapping("JOY_A");
	keymap->addAction(act);

	act = new Action(kStandardActionRightClick, ::_("Next action / Cancel"));
	act->setRightClickEvent();
	act->addDefaultInputMapping("MOUSE_RIGHT");
	act->addDefaultInputMapping("JOY_B");
	keymap->addAction(act);

	act = newCustomAction("SCROLL_LEFT", "Scroll left", kDashwickActionScrollLeft);
	act->addDefaultInputMapping("LEFT");
	keymap->addAction(act);

	act = newCustomAction("SCROLL_RIGHT", "Scroll right", kDashwickActionScrollRight);
	act->addDefaultInputMapping("RIGHT");
	keymap->addAction(act);

	act = newCustomAction("SCROLL_START", "Scroll to the left edge", kDashwickActionScrollStart);
	act->addDefaultInputMapping("HOME");
	keymap->addAction(act);

	act = newCustomAction("SCROLL_END", "Scroll to the right edge", kDashwickActionScrollEnd);
	act->addDefaultInputMapping("END");
	keymap->addAction(act);

	act = newCustomAction(kStandardActionOpenMainMenu, "Game menu", kDashwickActionGameMenu);
	act->addDefaultInputMapping("F5");
	act->addDefaultInputMapping("JOY_START");
	keymap->addAction(act);

	act = newCustomAction("CANCEL_ACTION", "Skip cutscene / Cancel action / Menu", kDashwickActionCancel);
	act->addDefaultInputMapping("ESCAPE");
	keymap->addAction(act);

	act = newCustomAction("INVENTORY", "Inventory", kDashwickActionInventory);
	act->addDefaultInputMapping("i");
	act->addDefaultInputMapping("JOY_Y");
	keymap->addAction(act);

	act = newCustomAction("CYCLE_ACTION", "Next action / Cancel", kDashwickActionCycle);
	act->addDefaultInputMapping("TAB");
	keymap->addAction(act);

	act = newCustomAction(kStandardActionSkip, "Skip line", kDashwickActionSkipLine);
	act->addDefaultInputMapping("SPACE");
	act->addDefaultInputMapping("RETURN");
	act->addDefaultInputMapping("JOY_X");
	keymap->addAction(act);

	KeymapArray keymaps;
	keymaps.push_back(keymap);
	return keymaps;
}

void DashwickEngine::registerDefaultSettings() {
	ConfMan.registerDefault("dashwick_antialias", true);
	ConfMan.registerDefault("dashwick_fast_scrolling", true);
	ConfMan.registerDefault("dashwick_pointer_sound", true);
	ConfMan.registerDefault("dashwick_last_chapter", 0);
}

} // namespace Velmora
