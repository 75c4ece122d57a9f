#ifndef GUI_DIALOG_H
#define GUI_DIALOG_H

#include "common/str.h"
#include "common/ustr.h"
#include "gui/widgets.h"

namespace GUI {

/**
 * One scripted answer to a dialog, as a test or an unattended run gives it.
 * Text forms (keywords case-insensitive):
 *
 *   default            the default button (or cancel where there is none)
 *   cancel             Escape
 *   ok                 the confirming button (Return)
 *   button N           the button at index N (0 = first)
 *   button NAME        the button whose label starts with the word NAME ("load", "quit")
 *   select N           select save slot N
 *   choose N           select save slot N and confirm
 *   text WORDS...      type a text (a save description), replacing what is there
 *   delete N           delete the save in slot N
 *   set KEY VALUE      an options-dialog setting or engine widget (0/1 for boxes, a tag for pop-ups)
 */
struct DialogAnswer {
	enum Kind { kDefault, kCancel, kConfirm, kButton, kSelect, kChoose, kText, kDelete, kSet };

	Kind kind = kDefault;
	int number = 0;
	/** kSet: the setting; kButton by name: the lower-case first word of the label. */
	Common::String key;
	Common::String text;

	static DialogAnswer button(int index);
	static DialogAnswer choose(int slot);
	static DialogAnswer select(int slot);
	static DialogAnswer typeText(const Common::String &text);
	static DialogAnswer set(const Common::String &key, const Common::String &value);
	static DialogAnswer simple(Kind kind);

	/** False, with `problem` set, when the text is none of the forms above. */
	static bool parse(const Common::String &text, DialogAnswer &answer, Common::String &problem);
	Common::String describe() const;
};

/**
 * A modal host dialog: state, the actions that change it, and a result.
 * runModal() hands the dialog to the backend's presenter and returns its
 * result once it is closed. Without a presenter the dialog is answered as if
 * the player pressed Escape.
 */
class Dialog : public GuiObject {
public:
	enum Kind { kMessage, kMainMenu, kSaveLoad, kOptions };

	Dialog(Kind kind, const Common::String &name, const Common::U32String &title);
	~Dialog() override;

	int runModal();

	Kind getKind() const { return _kind; }
	const Common::U32String &getTitle() const { return _title; }
	bool isOpen() const { return _open; }
	int getResult() const { return _result; }

	/** Return: the default or confirming action. */
	virtual void confirm() = 0;
	/** Escape, closing the window. */
	virtual void cancel() = 0;
	/** What an unattended run does when no answer is left: cancel, unless overridden. */
	virtual void answerByDefault() { cancel(); }
	/** A scripted answer; false when it does not fit this dialog (nothing changes). */
	virtual bool applyAnswer(const DialogAnswer &answer);

protected:
	/** Called by runModal() before the dialog is presented. */
	virtual void prepare() {}
	void close(int result);

private:
	Kind _kind;
	Common::U32String _title;
	bool _open = false;
	int _result = -1;
};

} // namespace GUI

#endif
