/*
 * Runs the pause and chapter menu as a modal loop over a fixed background image. pauseMenu pauses
 * the engine and opens the menu with the current settings. Each frame it turns the menu's tick and
 * every polled event into a command through menuCommand, and carryOut applies changed settings
 * before runMenuCommand carries the command out. A true result from runMenuCommand closes the
 * menu. While the save-description page is shown, the game's keymap is disabled and the on-screen
 * keyboard is shown; both are put back on close.
 */
#include "dashwick/dashwick.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/keymap.h"
#include "common/keymapper.h"
#include "common/savefile.h"
#include "engine/metaengine.h"
#include "graphics/managed_surface.h"

#include "dashwick/ui/interface.h"

namespace Velmora {

namespace {

/** The keys the menu gets for the game's keymap actions 0-3, 5 and 6. */
Common::KeyState menuKey(uint32 action) {
	// Any other action gives an empty KeyState, whose keycode is KEYCODE_INVALID, and menuCommand
	// treats that as no command.
	switch (action) {
	case kDashwickActionScrollLeft:
		return Common::KeyState(Common::KEYCODE_LEFT, Common::KEYCODE_LEFT);
	case kDashwickActionScrollRight:
		return Common::KeyState(Common::KEYCODE_RIGHT, Common::KEYCODE_RIGHT);
	case kDashwickActionScrollStart:
		return Common::KeyState(Common::KEYCODE_HOME, Common::KEYCODE_HOME);
	case kDashwickActionScrollEnd:
		return Common::KeyState(Common::KEYCODE_END, Common::KEYCODE_END);
	case kDashwickActionSkipLine:
		return Common::KeyState(Common::KEYCODE_RETURN, Common::KEYCODE_RETURN);
	case kDashwickActionInventory:
		return Common::KeyState(Common::KEYCODE_i, Common::KEYCODE_i);
	default:
		return Common::KeyState();
	}
}

/** The chapter cards the chapter menu shows: the unlocked chapter, at least 1, at most 6. */
uint8 chapterCards() {
	const int chapter = ConfMan.hasKey("dashwick_last_chapter") ? ConfMan.getInt("dashwick_last_chapter") : 0;
	// For example, a stored 9 gives 6, and a missing key gives 0, which becomes 1.
	return (uint8)(chapter < 1 ? 1 : chapter > 6 ? 6 : chapter);
}

} // namespace

DashwickMenu *DashwickEngine::createMenu() {
	return new DashwickMenu(_mixer, _strings);
}

DashwickMenu::Command DashwickEngine::menuCommand(DashwickMenu &menu, const Common::Event &event) const {
	switch (event.type) {
	case Common::EVENT_MOUSEMOVE:
		return menu.update(event.mouse);
	case Common::EVENT_LBUTTONDOWN:
	case Common::EVENT_RBUTTONDOWN:
		menu.update(event.mouse);
		return menu.click(event.type == Common::EVENT_RBUTTONDOWN);
	case Common::EVENT_LBUTTONUP: {
		const DashwickMenu::Command command = menu.update(event.mouse);
		menu.release();
		return command;
	}
	case Common::EVENT_KEYDOWN:
		// Key repeats are ignored except while typing a save description, so a held key repeats
		// only in that text.
		if (event.kbdRepeat && menu.page() != DashwickMenu::kPageSaveDescription)
			return DashwickMenu::kCommandNone;
		return menu.key(event.kbd);
	case Common::EVENT_WHEELUP:
		// Each wheel step adjusts the menu by 4, up or down.
		return menu.adjust(4);
	case Common::EVENT_WHEELDOWN:
		return menu.adjust(-4);
	case Common::EVENT_CUSTOM_ENGINE_ACTION_START:
		switch (event.customType) {
		case kDashwickActionCancel:
		case kDashwickActionGameMenu:
			// Cancel and the game-menu action resume only when the menu reports that cancel left
			// it.
			return menu.cancel() ? DashwickMenu::kCommandResume : DashwickMenu::kCommandNone;
		case kDashwickActionCycle:
			return DashwickMenu::kCommandNone;
		default: {
			const Common::KeyState key = menuKey(event.customType);
			return key.keycode == Common::KEYCODE_INVALID ? DashwickMenu::kCommandNone : menu.key(key);
		}
		}
	default:
		return DashwickMenu::kCommandNone;
	}
}

// Returns true when the menu should close. result is written only when a chapter is chosen.
bool DashwickEngine::runMenuCommand(DashwickMenu &menu, DashwickMenu::Command command, int &result) {
	switch (command) {
	case DashwickMenu::kCommandBrowseLoad:
	case DashwickMenu::kCommandBrowseSave:
	case DashwickMenu::kCommandBrowseDelete: {
		SaveStateList saves;
		int slot = -1;
		if (hasMetaEngine()) {
			const MetaEngine &meta = getMetaEngine();
			saves = meta.listSaves(_targetName.c_str());
			if (command == DashwickMenu::kCommandBrowseSave) {
				Common::SaveFileManager *files = _system->getSavefileManager();
				// Finds the lowest slot from 0 that is not the autosave slot and has no save file.
				// slot stays -1 if there is none, or if there is no save file manager.
				for (int i = 0; i <= meta.getMaximumSaveSlot() && slot < 0; ++i) {
					if (i != meta.getAutosaveSlot() && files && !files->exists(getSaveStateName(i)))
						slot = i;
				}
			}
		}
		menu.browse(command, saves, slot);
		if (command == DashwickMenu::kCommandBrowseSave && slot < 0)
			menu.setCaption(_strings.text(DashwickStrings::kTextNoFreeSlots));
		return false;
	}
	case DashwickMenu::kCommandSave: {
		const Common::Error saved = saveGameState(menu.selectedSlot(), menu.saveDescription(), false);
		const bool ok = saved.getCode() == Common::kNoError;
		menu.operationDone(ok);
		if (!ok)
			menu.setCaption(_strings.text(DashwickStrings::kTextSaveFailed));
		return false;
	}
	case DashwickMenu::kCommandLoad:
		if (loadGameState(menu.selectedSlot()).getCode() == Common::kNoError)
			return true;
		menu.setCaption(_strings.text(DashwickStrings::kTextLoadFailed));
		return false;
	case DashwickMenu::kCommandDelete: {
		const bool ok = hasMetaEngine() && getMetaEngine().removeSaveState(_targetName.c_str(), menu.selectedSlot());
		menu.operationDone(ok);
		if (!ok)
			menu.setCaption(_strings.text(DashwickStrings::kTextDeleteFailed));
		return false;
	}
	case DashwickMenu::kCommandPlayChapter:
		result = menu.chosenChapter();
		return true;
	case DashwickMenu::kCommandSaveSettings:
		ConfMan.flushToDisk();
		menu.setCaption(_strings.menuText(DashwickStrings::kTextSettingsSaved, _gameType == kDashwickFullGame));
		return false;
	case DashwickMenu::kCommandInventory:
		// Toggling the inventory also closes the menu.
		if (_ui)
			_ui->toggleInventory();
		return true;
	case DashwickMenu::kCommandResume:
		return true;
	case DashwickMenu::kCommandQuit:
		quitGame();
		return true;
	default:
		return false;
	}
}

// Returns the chosen chapter, or -1 when the menu closes any other way. chapters is clamped to
// 0-6; 0 shows no chapter cards, and any other value is replaced each frame by chapterCards().
int DashwickEngine::pauseMenu(DashwickMenu &menu, Graphics::ManagedSurface &background, int chapters) {
	PauseToken pause = pauseEngine();
	DashwickMenu::Settings settings = readSettings();
	const uint8 chapterCount = (uint8)(chapters < 0 ? 0 : chapters > 6 ? 6 : chapters);
	menu.open(background, settings, canSaveGameStateCurrently(), canLoadGameStateCurrently(), chapterCount,
	          _ui && _ui->inventoryOpen());
	Common::EventManager *events = _system->getEventManager();
	menu.update(events->getMousePos());

	Graphics::ManagedSurface frame;
	// Each frame is drawn into this surface, which has the background's size and format.
	frame.create(background.w, background.h, background.format);

	// Typing a save description takes the keys the game's keymap would take.
	Common::Keymapper *keymapper = events->getKeymapper();
	Common::Keymap *keymap = keymapper ? keymapper->getKeymap("dashwick") : nullptr;
	const bool keymapEnabled = keymap && keymap->isEnabled();
	const bool hasKeyboard = _system->hasFeature(OSystem::kFeatureOnScreenKeyboard);
	const bool keyboardShown = hasKeyboard && _system->getFeatureState(OSystem::kFeatureOnScreenKeyboard);
	// Turns text entry on or off. The keymap stays disabled while typing or if it was disabled on
	// entry, and the on-screen keyboard shows while typing or if it was shown on entry.
	const auto setTextEntry = [&](bool typing) {
		if (keymap)
			keymap->setEnabled(keymapEnabled && !typing);
		if (hasKeyboard)
			_system->setFeatureState(OSystem::kFeatureOnScreenKeyboard, keyboardShown || typing);
	};

	int result = -1;
	bool configChanged = false;
	bool textEntry = false;
	bool closing = false;
	const auto carryOut = [&](DashwickMenu::Command command) {
		// Settings are applied when the menu's copy differs, or when volume is applied explicitly.
		// configChanged makes the config flush to disk on close.
		if (menu.settings() != settings || command == DashwickMenu::kCommandApplyVolume) {
			settings = menu.settings();
			applySettings(settings, command == DashwickMenu::kCommandApplyVolume);
			configChanged = true;
		}
		closing = runMenuCommand(menu, command, result);
		const bool typing = menu.page() == DashwickMenu::kPageSaveDescription;
		// The text-entry state changes only when the page switches to or from the save
		// description.
		if (typing != textEntry) {
			textEntry = typing;
			setTextEntry(typing);
		}
	};

	while (!closing && !shouldQuit()) {
		if (chapterCount)
			menu.setChapterCount(chapterCards());
		carryOut(menu.tick(_system->getMillis()));
		Common::Event event;
		while (!closing && !_gameLoaded && events->pollEvent(event))
			carryOut(menuCommand(menu, event));
		if (closing || shouldQuit() || _gameLoaded)
			break;
		menu.draw(frame);
		_system->copyRectToScreen(frame.getPixels(), frame.pitch, 0, 0, frame.w, frame.h);
		drawHotspots();
		_system->updateScreen();
		_system->delayMillis(kFrameTime);
	}

	// Restores the keymap and keyboard states from entry, however the loop ended.
	menu.close();
	if (keymap)
		keymap->setEnabled(keymapEnabled);
	if (hasKeyboard)
		_system->setFeatureState(OSystem::kFeatureOnScreenKeyboard, keyboardShown);
	if (configChanged)
		ConfMan.flushToDisk();
	return result;
}

} // namespace Velmora
