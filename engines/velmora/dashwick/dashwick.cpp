#include "dashwick/dashwick.h"

#include "common/archive.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/translation.h"
#include "common/fs.h"
#include "graphics/surface.h"

#include "dashwick/resources/installer_archive.h"
#include "dashwick/startup.h"

#include "hotspot_overlay.h"

namespace Velmora {

namespace {

/** What an action sends: a mouse click, or one of the game's custom actions. */
enum class KeyEvent { kLeftClick, kRightClick, kCustom };

struct KeyActionDef {
	const char *id;
	const char *description;
	KeyEvent event;
	DashwickAction action;   ///< read only for KeyEvent::kCustom
	const char *mappings[3]; ///< default inputs; unused slots are null
};

// In the order the keymap lists them.
const KeyActionDef kKeyActions[] = {
	{Common::kStandardActionLeftClick, "Perform action", KeyEvent::kLeftClick, kDashwickActionScrollLeft,
	 {"MOUSE_LEFT", "JOY_A"}},
	{Common::kStandardActionRightClick, "Next action / Cancel", KeyEvent::kRightClick, kDashwickActionScrollLeft,
	 {"MOUSE_RIGHT", "JOY_B"}},
	{"SCROLL_LEFT", "Scroll left", KeyEvent::kCustom, kDashwickActionScrollLeft, {"LEFT"}},
	{"SCROLL_RIGHT", "Scroll right", KeyEvent::kCustom, kDashwickActionScrollRight, {"RIGHT"}},
	{"SCROLL_START", "Scroll to the left edge", KeyEvent::kCustom, kDashwickActionScrollStart, {"HOME"}},
	{"SCROLL_END", "Scroll to the right edge", KeyEvent::kCustom, kDashwickActionScrollEnd, {"END"}},
	{Common::kStandardActionOpenMainMenu, "Game menu", KeyEvent::kCustom, kDashwickActionGameMenu,
	 {"F5", "JOY_START"}},
	{"CANCEL_ACTION", "Skip cutscene / Cancel action / Menu", KeyEvent::kCustom, kDashwickActionCancel, {"ESCAPE"}},
	{"INVENTORY", "Inventory", KeyEvent::kCustom, kDashwickActionInventory, {"i", "JOY_Y"}},
	{"CYCLE_ACTION", "Next action / Cancel", KeyEvent::kCustom, kDashwickActionCycle, {"TAB"}},
	{Common::kStandardActionSkip, "Skip line", KeyEvent::kCustom, kDashwickActionSkipLine,
	 {"SPACE", "RETURN", "JOY_X"}},
};

} // namespace

DashwickEngine::DashwickEngine(OSystem *syst, Common::Language language, DashwickGameType type)
    : Engine(syst), _language(language), _gameType(type), _strings(language) {
	_state.gameType = (uint8)type;
	_state.room = dashwickFirstRoom(type);
}

DashwickEngine::~DashwickEngine() {}

Common::Error DashwickEngine::run() {
	if (!_strings.load())
		return Common::Error(Common::kReadingFailed, "Cannot load Dashwick text. Please use the matching velmora.dat file.");

	if (ConfMan.hasKey("boot_param")) {
		int64 b = 0;
		if (parseDashwickNumber(ConfMan.get("boot_param").c_str(), b))
			_state.room = dashwickBootRoom(_gameType, b, _state.room);
	}

	// The rooms come next; until they are part of this build the start ends here.
	return Common::Error(Common::kUnsupportedGameidError,
	                     Common::String::format("Dashwick scene %u is not available in this build", (uint)_state.room));
}

void DashwickEngine::initializePath(const Common::FSNode &gamePath) {
	Engine::initializePath(gamePath);
	for (const char *folder : {"Resource", "Dataa", "Datav", "Screenshots"})
		SearchMan.addSubDirectoryMatching(gamePath, folder, true, 0, 1, false);
	const Common::FSNode parent = gamePath.getParent();
	for (const char *folder : {"Dataa", "Datav", "Screenshots"})
		SearchMan.addSubDirectoryMatching(parent, folder, true, 0, 1, false);

	// The full game can run straight from its disc, out of the installer cabinet.
	if (_gameType != kDashwickFullGame || SearchMan.hasFile(Common::Path("RESOURCE.000")))
		return;
	if (Common::Archive *installer = makeDashwickInstallerArchive(gamePath))
		SearchMan.add("dashwick-installer", installer, 0, true);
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

	for (const KeyActionDef &def : kKeyActions) {
		Action *act = new Action(def.id, ::_(def.description));
		switch (def.event) {
		case KeyEvent::kLeftClick:
			act->setLeftClickEvent();
			break;
		case KeyEvent::kRightClick:
			act->setRightClickEvent();
			break;
		case KeyEvent::kCustom:
			act->setCustomEngineActionEvent((CustomEventType)def.action);
			break;
		}
		for (const char *mapping : def.mappings) {
			if (mapping)
				act->addDefaultInputMapping(mapping);
		}
		keymap->addAction(act);
	}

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
