#ifndef GUI_PRESENTER_H
#define GUI_PRESENTER_H

namespace GUI {

class Dialog;

/**
 * How a backend shows host dialogs. The dialog is a model (state and
 * actions); the presenter turns input into those actions until the dialog
 * closes, and leaves the game's picture, palette and cursor as it found them.
 * Obtained from OSystem::getDialogPresenter(); main thread only.
 */
class DialogPresenter {
public:
	virtual ~DialogPresenter() {}
	/** Returns once `dialog` is closed (Dialog::isOpen() false). */
	virtual void present(Dialog &dialog) = 0;
};

} // namespace GUI

#endif
