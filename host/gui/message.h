#ifndef GUI_MESSAGE_H
#define GUI_MESSAGE_H

#include "common/array.h"
#include "common/str.h"
#include "common/ustr.h"
#include "graphics/font.h"
#include "gui/dialog.h"

namespace GUI {

enum MessageResult {
	kMessageOK = 0,
	kMessageAlt = 1
};

/**
 * A message with one or two buttons. runModal() gives 0 for the default
 * (first) button and 1 for the alternative one; Escape answers the
 * alternative button when there is one, else the default.
 */
class MessageDialog : public Dialog {
public:
	MessageDialog(const Common::U32String &message, const Common::U32String &defaultButton = "OK",
	              const Common::U32String &altButton = "", Graphics::TextAlign align = Graphics::kTextAlignCenter,
	              const char *url = nullptr, const Common::U32String &extraMessage = "");

	const Common::U32String &getMessage() const { return _message; }
	const Common::U32String &getExtraMessage() const { return _extraMessage; }
	const Common::String &getUrl() const { return _url; }
	Graphics::TextAlign getAlign() const { return _align; }
	/** The button labels, default first. */
	const Common::Array<Common::U32String> &getButtons() const { return _buttons; }

	/** Closes with the button's index; false for an index that is not a button. */
	bool pressButton(int index);

	void confirm() override;
	void cancel() override;
	void answerByDefault() override { confirm(); }
	bool applyAnswer(const DialogAnswer &answer) override;

private:
	Common::U32String _message;
	Common::U32String _extraMessage;
	Common::String _url;
	Graphics::TextAlign _align;
	Common::Array<Common::U32String> _buttons;
};

/** Shows an error message with an OK button and waits for it. */
void displayErrorDialog(const Common::U32String &message);

} // namespace GUI

#endif
