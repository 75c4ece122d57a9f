/*
 * Builds the in-game menu's buttons from what the engine allows when the menu is created, and
 * closes the menu with the chosen command. Buttons are added in a fixed order, so an index depends
 * on which optional ones are present: an engine that cannot load or save now, with no help text
 * and no launcher support, gets Resume 0, Options 1, Quit 2. Scripted answers pick a button by
 * that index or by its label's first word.
 */
#include "gui/mainmenu.h"

#include "engine/engine.h"

#include <cstring>

namespace GUI {

MainMenuDialog::MainMenuDialog(Engine &engine)
    : Dialog(kMainMenu, "GlobalMenu", Common::U32String(engine.getTargetName())), _helpText(engine.getHelpText()) {
	_buttons.push_back({kResume, "Resume"});
	// Checked once, at construction; a change in what the engine allows while the menu is open
	// does not alter the list.
	if (engine.hasFeature(Engine::kSupportsLoadingDuringRuntime) && engine.canLoadGameStateCurrently())
		_buttons.push_back({kLoad, "Load"});
	if (engine.hasFeature(Engine::kSupportsSavingDuringRuntime) && engine.canSaveGameStateCurrently())
		_buttons.push_back({kSave, "Save"});
	_buttons.push_back({kOptions, "Options"});
	if (!_helpText.empty())
		_buttons.push_back({kHelp, "Help"});
	if (engine.hasFeature(Engine::kSupportsReturnToLauncher))
		_buttons.push_back({kReturnToLauncher, "Return to launcher"});
	_buttons.push_back({kQuit, "Quit"});
}

bool MainMenuDialog::hasButton(Command command) const {
	for (const Button &button : _buttons)
		if (button.command == command)
			return true;
	return false;
}

bool MainMenuDialog::press(Command command) {
	if (!isOpen() || !hasButton(command))
		return false;
	// The Command's value becomes the dialog result, which is what runModal returns.
	close(command);
	return true;
}

bool MainMenuDialog::pressButton(int index) {
	if (index < 0 || index >= (int)_buttons.size())
		return false;
	return press(_buttons[index].command);
}

bool MainMenuDialog::applyAnswer(const DialogAnswer &answer) {
	if (answer.kind != DialogAnswer::kButton)
		return Dialog::applyAnswer(answer);
	if (answer.key.empty())
		return pressButton(answer.number);
	// By name: the label's first word, in any case ("load", "return", "quit").
	for (const Button &button : _buttons) {
		Common::String label = button.label.encode();
		label.toLowercase();
		const char *space = strchr(label.c_str(), ' ');
		const Common::String firstWord = space ? Common::String(label.c_str(), space - label.c_str()) : label;
		if (firstWord == answer.key)
			return press(button.command);
	}
	return false;
}

} // namespace GUI
