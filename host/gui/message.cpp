/*
 * Shows a message with a default button and an optional second one, and closes with the index of
 * the button pressed. Escape takes the second button when there is one, while an unattended run
 * confirms. Scripted answers pick a button by index or by its label.
 */
#include "gui/message.h"

namespace GUI {

MessageDialog::MessageDialog(const Common::U32String &message, const Common::U32String &defaultButton,
                             const Common::U32String &altButton, Graphics::TextAlign align, const char *url,
                             const Common::U32String &extraMessage)
    : Dialog(kMessage, "MessageDialog", Common::U32String()), _message(message), _extraMessage(extraMessage),
      _url(url ? url : ""), _align(align) {
	// A message always has a way out, even when a caller passes an empty label.
	_buttons.push_back(defaultButton.empty() ? Common::U32String("OK") : defaultButton);
	// The list therefore holds one or two labels, matching kMessageOK and kMessageAlt.
	if (!altButton.empty())
		_buttons.push_back(altButton);
}

bool MessageDialog::pressButton(int index) {
	if (!isOpen() || index < 0 || index >= (int)_buttons.size())
		return false;
	close(index);
	return true;
}

void MessageDialog::confirm() {
	pressButton(kMessageOK);
}

void MessageDialog::cancel() {
	pressButton(_buttons.size() > 1 ? kMessageAlt : kMessageOK);
}

bool MessageDialog::applyAnswer(const DialogAnswer &answer) {
	if (answer.kind == DialogAnswer::kButton && answer.key.empty())
		return pressButton(answer.number);
	if (answer.kind == DialogAnswer::kButton) {
		for (uint i = 0; i < _buttons.size(); i++) {
			Common::String label = _buttons[i].encode();
			label.toLowercase();
			// The whole lowered label must equal the key or start with it and a space, so "yes"
			// picks "Yes" and "Yes please" but not "Yesterday".
			if (label == answer.key || label.hasPrefix(answer.key + " "))
				return pressButton((int)i);
		}
		return false;
	}
	return Dialog::applyAnswer(answer);
}

void displayErrorDialog(const Common::U32String &message) {
	MessageDialog dialog(message);
	// The result is not used: with one button every close means OK.
	dialog.runModal();
}

} // namespace GUI
