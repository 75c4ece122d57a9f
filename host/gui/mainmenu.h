#ifndef GUI_MAINMENU_H
#define GUI_MAINMENU_H

#include "common/array.h"
#include "common/ustr.h"
#include "gui/dialog.h"

class Engine;

namespace GUI {

/**
 * The in-game main menu. Its buttons depend on what the engine allows at
 * the moment it opens: Resume; Load when the engine loads during play and
 * can load now; Save likewise; Options; Help when the engine has a help
 * text; Return to launcher when the engine supports it; Quit.
 *
 * The menu only says which command was chosen (runModal() gives a Command);
 * Engine::openMainMenuDialog() carries it out and may open the menu again.
 */
class MainMenuDialog : public Dialog {
public:
	enum Command { kResume = 0, kLoad, kSave, kOptions, kHelp, kReturnToLauncher, kQuit };

	struct Button {
		Command command;
		Common::U32String label;
	};

	explicit MainMenuDialog(Engine &engine);

	const Common::Array<Button> &getButtons() const { return _buttons; }
	bool hasButton(Command command) const;
	const Common::U32String &getHelpText() const { return _helpText; }

	/** Closes with the command; false when the menu has no such button. */
	bool press(Command command);
	bool pressButton(int index);

	void confirm() override { press(kResume); }
	void cancel() override { press(kResume); }
	bool applyAnswer(const DialogAnswer &answer) override;

private:
	Common::Array<Button> _buttons;
	Common::U32String _helpText;
};

} // namespace GUI

#endif
