/*
 * Turns scripted answer text into DialogAnswer values and back, and runs a dialog from opening to
 * close. parse splits the text at whitespace, matches the first word case-insensitively against
 * the answer keywords, then reads a number, a button name, the rest of the line, or a key and a
 * value; describe prints an answer with the same keywords. runModal opens the dialog, lets the
 * subclass prepare, hands it to the system's presenter, then cancels and if need be force-closes
 * it, so it always returns with the dialog closed. The base applyAnswer handles only default,
 * cancel and ok; subclasses take the other kinds.
 */
#include "gui/dialog.h"

#include "backend/system.h"
#include "common/textconsole.h"
#include "gui/presenter.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace GUI {

namespace {

// Accepts only a whole decimal word within ±1000000: "12" gives 12, while "12x" or "5000000" fail
// and leave value unchanged.
bool parseNumber(const std::string &word, int &value) {
	if (word.empty())
		return false;
	char *end = nullptr;
	const long parsed = strtol(word.c_str(), &end, 10);
	if (*end != '\0' || parsed < -1000000 || parsed > 1000000)
		return false;
	value = (int)parsed;
	return true;
}

std::string lowered(std::string word) {
	// The cast to unsigned char keeps tolower defined for bytes above 127.
	for (char &c : word)
		c = (char)tolower((unsigned char)c);
	return word;
}

} // namespace

// The base the other factories build on; number and the strings keep their member defaults.
DialogAnswer DialogAnswer::simple(Kind kind) {
	DialogAnswer answer;
	answer.kind = kind;
	return answer;
}

DialogAnswer DialogAnswer::button(int index) {
	DialogAnswer answer = simple(kButton);
	answer.number = index;
	return answer;
}

DialogAnswer DialogAnswer::choose(int slot) {
	DialogAnswer answer = simple(kChoose);
	answer.number = slot;
	return answer;
}

DialogAnswer DialogAnswer::select(int slot) {
	DialogAnswer answer = simple(kSelect);
	answer.number = slot;
	return answer;
}

DialogAnswer DialogAnswer::typeText(const Common::String &text) {
	DialogAnswer answer = simple(kText);
	answer.text = text;
	return answer;
}

DialogAnswer DialogAnswer::set(const Common::String &key, const Common::String &value) {
	DialogAnswer answer = simple(kSet);
	answer.key = key;
	answer.text = value;
	return answer;
}

// On every failure path answer is left untouched, because it is assigned only once a form has
// matched.
bool DialogAnswer::parse(const Common::String &text, DialogAnswer &answer, Common::String &problem) {
	std::istringstream in(text.c_str());
	std::vector<std::string> words;
	for (std::string word; in >> word;)
		words.push_back(word);
	if (words.empty()) {
		problem = "empty dialog answer";
		return false;
	}
	// Only the keyword is lowered; arguments keep their case, apart from a button name below.
	const std::string keyword = lowered(words[0]);
	auto numberAnswer = [&](Kind kind) {
		int value = 0;
		if (words.size() != 2 || !parseNumber(words[1], value)) {
			problem = Common::String::format("'%s' needs one number", keyword.c_str());
			return false;
		}
		answer = simple(kind);
		answer.number = value;
		return true;
	};

	// These three forms match only when they stand alone, so "ok 1" ends as an unknown answer.
	if (words.size() == 1 && keyword == "default") {
		answer = simple(kDefault);
		return true;
	}
	if (words.size() == 1 && keyword == "cancel") {
		answer = simple(kCancel);
		return true;
	}
	if (words.size() == 1 && keyword == "ok") {
		answer = simple(kConfirm);
		return true;
	}
	if (keyword == "button") {
		int index = 0;
		// A second word that is not a number is a button name; "button 2" and any other word count
		// fall through to numberAnswer, so "button" alone fails with "'button' needs one number".
		if (words.size() == 2 && !parseNumber(words[1], index)) {
			// A button by name: its label's first word.
			answer = simple(kButton);
			answer.key = lowered(words[1]).c_str();
			return true;
		}
		return numberAnswer(kButton);
	}
	if (keyword == "select")
		return numberAnswer(kSelect);
	if (keyword == "choose")
		return numberAnswer(kChoose);
	if (keyword == "delete")
		return numberAnswer(kDelete);
	if (keyword == "text") {
		// The words after the keyword, as typed: the first space after "text" separates.
		const char *rest = strchr(text.c_str(), ' ');
		while (rest && *rest == ' ')
			rest++;
		answer = typeText(rest ? rest : "");
		return true;
	}
	if (keyword == "set") {
		// Exactly three words, so a value cannot contain spaces.
		if (words.size() != 3) {
			problem = "'set' needs a key and a value";
			return false;
		}
		answer = set(words[1].c_str(), words[2].c_str());
		return true;
	}
	problem = Common::String::format("unknown dialog answer '%s'", text.c_str());
	return false;
}

Common::String DialogAnswer::describe() const {
	switch (kind) {
	case kDefault:
		return "default";
	case kCancel:
		return "cancel";
	case kConfirm:
		return "ok";
	case kButton:
		return key.empty() ? Common::String::format("button %d", number) : "button " + key;
	case kSelect:
		return Common::String::format("select %d", number);
	case kChoose:
		return Common::String::format("choose %d", number);
	case kText:
		return "text " + text;
	case kDelete:
		return Common::String::format("delete %d", number);
	case kSet:
		return "set " + key + " " + text;
	}
	// Reached only for a kind outside the enum, since every enumerator returns inside the switch.
	return "?";
}

Dialog::Dialog(Kind kind, const Common::String &name, const Common::U32String &title)
    : GuiObject(name), _kind(kind), _title(title) {}

Dialog::~Dialog() {}

int Dialog::runModal() {
	_open = true;
	// Reset so that a dialog opened again does not report its previous result.
	_result = -1;
	prepare();
	DialogPresenter *presenter = g_system ? g_system->getDialogPresenter() : nullptr;
	// prepare may already have closed the dialog, and then it is not presented.
	if (presenter && _open)
		presenter->present(*this);
	// Nobody to ask, or a presenter that gave up (the window was closed).
	if (_open)
		cancel();
	// Covers a subclass whose cancel left the dialog open; the result is then -1.
	if (_open)
		close(-1);
	return _result;
}

bool Dialog::applyAnswer(const DialogAnswer &answer) {
	switch (answer.kind) {
	case DialogAnswer::kDefault:
		answerByDefault();
		return true;
	case DialogAnswer::kCancel:
		cancel();
		return true;
	case DialogAnswer::kConfirm:
		confirm();
		return true;
	// Other kinds change nothing and return false, so a caller can tell that the answer did not
	// fit.
	default:
		return false;
	}
}

void Dialog::close(int result) {
	_result = result;
	_open = false;
}

} // namespace GUI
