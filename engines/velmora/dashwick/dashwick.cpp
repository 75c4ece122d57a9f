/*
 * Engine construction, data lookup, the hotspot overlay and the keymap. The constructor sets the
 * save state's game type and first room before telling the audio which chapter is current.
 * initializePath registers the data folders in the game folder and its parent. For the full game
 * without an installed RESOURCE.000, it mounts the installer cabinet as an archive. Hotspots are
 * reported only during plain, idle play. The keymap is built row by row from kKeyActions.
 */
#include "dashwick/dashwick.h"

#include "common/archive.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/translation.h"
#include "common/fs.h"
#include "graphics/surface.h"

#include "dashwick/resources/installer_archive.h"
#include "dashwick/scene.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/interface.h"
#include "dashwick/ui/inventory.h"
#include "dashwick/startup.h"

#include "hotspot_overlay.h"

namespace Velmora {

namespace {

/** What an action sends: a mouse click, or one of the game's custom actions. */
enum class KeyEvent { kLeftClick, kRightClick, kCustom };

// One keymap row. Unused entries of mappings are value-initialised to null when a row lists fewer
// than three inputs.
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

// restored_content counts as on only when the key exists and is true. _audio is created in the
// initialiser list, so the body can already set its chapter from the state's first room.
DashwickEngine::DashwickEngine(OSystem *syst, Common::Language language, DashwickGameType type)
    : Engine(syst), _language(language), _gameType(type), _museumDemo(type == kDashwickMuseumDemo),
      _restoredContent(ConfMan.hasKey("restored_content") && ConfMan.getBool("restored_content")),
      _strings(language), _audio(new DashwickAudio(_mixer, _museumDemo)) {
	_state.gameType = (uint8)type;
	_state.room = dashwickFirstRoom(type);
	_audio->setChapter(_state.chapter());
}

// The engine owns all four objects. Deleting a pointer that was never created is a no-op because
// it is still null.
DashwickEngine::~DashwickEngine() {
	delete _ui;
	delete _scene;
	delete _inventory;
	delete _audio;
}

// Each folder is matched case-insensitively and searched one level deep. Three of the folders are
// also looked for beside the game folder, in its parent.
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
	// The cabinet is added only when the factory returns an archive. The last argument hands
	// ownership of the archive to SearchMan.
	if (Common::Archive *installer = makeDashwickInstallerArchive(gamePath))
		SearchMan.add("dashwick-installer", installer, 0, true);
}

Graphics::HotspotRenderer *DashwickEngine::createHotspotRenderer() {
	return createVelmoraHotspotRenderer();
}

void DashwickEngine::getHotspotPositions(Common::Array<Graphics::HotspotInfo> &hotspots) {
	// No hotspots are reported during a presentation, while an exit sound or a held exit click is
	// pending, while the scene is busy or speaking, while the interface is not idle, or while the
	// inventory is open.
	if (!_sceneStarted || _presentationActive || _exitSoundPending || _exitClickPending || !_scene || !_ui ||
	    _scene->busy() || _scene->speaking() || !_ui->idle() || _ui->inventoryOpen())
		return;
	// Only hotspots inside the room view band are reported, between kViewTop and kViewBottom.
	_scene->HotspotSource::getHotspotPositions(hotspots, Common::Rect(0, kViewTop, kScreenWidth, kViewBottom));
}

Common::KeymapArray DashwickEngine::initKeymaps() {
	using namespace Common;
	// The keymap is returned inside the array, and the caller takes it over.
	Keymap *keymap = new Keymap(kKeymapTypeGame, "dashwick", "Dashwick: Pellandor");

	for (const KeyActionDef &def : kKeyActions) {
		// The description passes through the translation function, so the keymap dialog shows it
		// in the user's language.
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
		// Every slot of the fixed three-entry array is visited, and the null slots are skipped.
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

} // namespace Velmora
