/*
 * Turns script text into timestamped input events and hands them out against a clock. parse()
 * reads the text line by line: splitWords() cuts each line into words up to a comment, the first
 * word becomes an absolute time, and a LineParser over the words expands the verb into one or more
 * events stamped with that time. The pointer position set by positioned verbs carries over to
 * later lines and later parse() calls through _pointer, so events without coordinates reuse it.
 * Nothing is appended unless the whole text parses. InputScriptSource copies the finished list and
 * releases each event once its clock reaches the event's time.
 */
#include "backend/headless/script.h"

#include "common/hardware-input.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using Common::Event;
using Common::String;

// A '#' starts a comment only at the start of a word: "a#b" stays one word, while "a #b" ends
// after "a". The returned views point into `line` and are valid only while it lives.
std::vector<std::string_view> splitWords(std::string_view line) {
	std::vector<std::string_view> words;
	size_t pos = 0;
	while (pos < line.size()) {
		while (pos < line.size() && Common::isSpace((byte)line[pos]))
			pos++;
		if (pos >= line.size() || line[pos] == '#')
			break;
		size_t start = pos;
		while (pos < line.size() && !Common::isSpace((byte)line[pos]))
			pos++;
		words.push_back(line.substr(start, pos - start));
	}
	return words;
}

bool equalsWord(std::string_view word, const char *keyword) {
	return String(word).equalsIgnoreCase(keyword);
}

// Succeeds only when from_chars consumes the whole word, so "12ms" and "" fail; values out of T's
// range fail too, and for unsigned T so does a leading '-'.
template<typename T>
bool parseNumber(std::string_view word, T &value) {
	const char *end = word.data() + word.size();
	auto result = std::from_chars(word.data(), end, value);
	return result.ec == std::errc() && result.ptr == end;
}

// The range check is int16's, so a coordinate such as 40000 is refused rather than wrapped.
bool parseCoordinate(std::string_view word, int16 &value) {
	int v;
	if (!parseNumber(word, v) || v < -32768 || v > 32767)
		return false;
	value = (int16)v;
	return true;
}

struct ButtonEvents {
	const char *name;
	Common::EventType down;
	Common::EventType up;
};

// The first entry is the button used when a click, press or release line names none.
const ButtonEvents kButtons[] = {
	{"left", Common::EVENT_LBUTTONDOWN, Common::EVENT_LBUTTONUP},
	{"right", Common::EVENT_RBUTTONDOWN, Common::EVENT_RBUTTONUP},
	{"middle", Common::EVENT_MBUTTONDOWN, Common::EVENT_MBUTTONUP},
};

/** Builds the events of one script line; returns an empty string or what is wrong. */
class LineParser {
public:
	// Expects words[0] to be the time and words[1] the verb; parse() has already checked that both
	// exist. The pointer is a reference to the caller's running position, which readPointer()
	// updates.
	LineParser(const std::vector<std::string_view> &words, Common::Point &pointer)
	    : _words(words), _pointer(pointer) {}

	// argc counts the words after the verb: for "100 keydown a repeat" the words are [100,
	// keydown, a, repeat] and argc is 2, which is accepted only for keydown with "repeat".
	String parse(std::vector<Event> &out) {
		std::string_view verb = _words[1];
		size_t argc = _words.size() - 2;

		if (equalsWord(verb, "key") || equalsWord(verb, "keydown") || equalsWord(verb, "keyup")) {
			bool repeat = argc == 2 && equalsWord(verb, "keydown") && equalsWord(_words[3], "repeat");
			if (argc != 1 && !repeat)
				return usage("key NAME | keydown NAME [repeat] | keyup NAME");
			Common::KeyState key;
			if (!InputScript::parseKey(String(_words[2]), key))
				return String::format("unknown key name '%s'", String(_words[2]).c_str());
			// One event serves both halves: "key" pushes a down then an up at the same time,
			// "keydown" only the down, "keyup" only the up. The up never carries the repeat flag,
			// and both carry the current pointer position.
			Event e = positioned(Common::EVENT_KEYDOWN);
			e.kbd = key;
			e.kbdRepeat = repeat;
			if (!equalsWord(verb, "keyup"))
				out.push_back(e);
			if (!equalsWord(verb, "keydown")) {
				e.type = Common::EVENT_KEYUP;
				e.kbdRepeat = false;
				out.push_back(e);
			}
			return String();
		}

		// The argument count is checked first, so readPointer(2) only runs when words[2] and
		// words[3] exist.
		if (equalsWord(verb, "mouse")) {
			if (argc != 2 || !readPointer(2))
				return usage("mouse X Y");
			out.push_back(positioned(Common::EVENT_MOUSEMOVE));
			return String();
		}

		// Every form starts with a move to X Y; click then adds down and up, press only down,
		// release only up. For "0 click 10 20 right" the output is MOUSEMOVE, RBUTTONDOWN,
		// RBUTTONUP, all at (10, 20).
		if (equalsWord(verb, "click") || equalsWord(verb, "press") || equalsWord(verb, "release")) {
			if ((argc != 2 && argc != 3) || !readPointer(2))
				return usage(String::format("%s X Y [left|right|middle]", String(verb).c_str()).c_str());
			const ButtonEvents *button = &kButtons[0];
			if (argc == 3) {
				button = nullptr;
				// Button names compare ignoring case, so "RIGHT" selects the right button.
				for (const ButtonEvents &b : kButtons)
					if (equalsWord(_words[4], b.name))
						button = &b;
				if (!button)
					return String::format("unknown mouse button '%s'", String(_words[4]).c_str());
			}
			out.push_back(positioned(Common::EVENT_MOUSEMOVE));
			if (!equalsWord(verb, "release"))
				out.push_back(positioned(button->down));
			if (!equalsWord(verb, "press"))
				out.push_back(positioned(button->up));
			return String();
		}

		// With three arguments the position follows the direction (words[3] and words[4]); with
		// one, the wheel event uses the position left by earlier lines.
		if (equalsWord(verb, "wheel")) {
			if ((argc != 1 && argc != 3) || (argc == 3 && !readPointer(3)))
				return usage("wheel up|down [X Y]");
			if (equalsWord(_words[2], "up"))
				out.push_back(positioned(Common::EVENT_WHEELUP));
			else if (equalsWord(_words[2], "down"))
				out.push_back(positioned(Common::EVENT_WHEELDOWN));
			else
				return usage("wheel up|down [X Y]");
			return String();
		}

		// The ID is parsed as uint32 into customType; "action" yields a start then an end at the
		// same time.
		if (equalsWord(verb, "action") || equalsWord(verb, "actionstart") || equalsWord(verb, "actionend")) {
			uint32 id;
			if (argc != 1 || !parseNumber(_words[2], id))
				return usage(String::format("%s ID", String(verb).c_str()).c_str());
			Event e = positioned(Common::EVENT_CUSTOM_ENGINE_ACTION_START);
			e.customType = id;
			if (!equalsWord(verb, "actionend"))
				out.push_back(e);
			if (!equalsWord(verb, "actionstart")) {
				e.type = Common::EVENT_CUSTOM_ENGINE_ACTION_END;
				out.push_back(e);
			}
			return String();
		}

		// These verbs take no arguments but still carry the current pointer position.
		static const struct {
			const char *name;
			Common::EventType type;
		} kPlainEvents[] = {
			{"quit", Common::EVENT_QUIT},
			{"rtl", Common::EVENT_RETURN_TO_LAUNCHER},
			{"mainmenu", Common::EVENT_MAINMENU},
		};
		for (const auto &plain : kPlainEvents) {
			if (equalsWord(verb, plain.name)) {
				if (argc != 0)
					return usage(plain.name);
				out.push_back(positioned(plain.type));
				return String();
			}
		}

		return String::format("unknown event '%s'", String(verb).c_str());
	}

private:
	// Usage messages quote the whole line form including the time, e.g. "expected '<time> mouse X
	// Y'".
	static String usage(const char *form) { return String::format("expected '<time> %s'", form); }

	// The shared pointer changes only when both coordinates parse.
	bool readPointer(size_t firstWord) {
		Common::Point p;
		if (!parseCoordinate(_words[firstWord], p.x) || !parseCoordinate(_words[firstWord + 1], p.y))
			return false;
		_pointer = p;
		return true;
	}

	Event positioned(Common::EventType type) const {
		Event e(type);
		e.mouse = _pointer;
		return e;
	}

	const std::vector<std::string_view> &_words;
	Common::Point &_pointer;
};

} // namespace

// Keypad keys type the character printed on them, keypad Enter a carriage return (13). Shift
// upper-cases only the letters a to z; other keycodes from 33 to 126 type themselves unchanged,
// and anything else types 0.
uint16 InputScript::characterForKey(Common::KeyCode keycode, uint8 flags) {
	using namespace Common;
	switch (keycode) {
	case KEYCODE_BACKSPACE:
	case KEYCODE_TAB:
	case KEYCODE_RETURN:
	case KEYCODE_ESCAPE:
	case KEYCODE_SPACE:
	case KEYCODE_DELETE:
		return (uint16)keycode;
	case KEYCODE_KP_ENTER:
		return 13;
	case KEYCODE_KP_PERIOD:
		return '.';
	case KEYCODE_KP_DIVIDE:
		return '/';
	case KEYCODE_KP_MULTIPLY:
		return '*';
	case KEYCODE_KP_MINUS:
		return '-';
	case KEYCODE_KP_PLUS:
		return '+';
	case KEYCODE_KP_EQUALS:
		return '=';
	default:
		break;
	}
	if (keycode >= KEYCODE_KP0 && keycode <= KEYCODE_KP9)
		return (uint16)('0' + (keycode - KEYCODE_KP0));
	if (keycode >= KEYCODE_a && keycode <= KEYCODE_z && (flags & KBD_SHIFT))
		return (uint16)toUpper(keycode);
	if (keycode > 32 && keycode < 127)
		return (uint16)keycode;
	return 0;
}

bool InputScript::parseKey(const String &name, Common::KeyState &key) {
	// Split off the modifier prefixes so that the key name itself can be
	// normalised: keymap names are upper-case ("ESCAPE") except for single
	// letters and digits, which are the characters themselves.
	std::string_view view = name.view();
	size_t keyStart = 0;
	// Each modifier is one character followed by '+': "C+S+q" gives keyStart 4, prefix "C+S+" and
	// key name "q". The size test keeps at least the last character as the name, so "C+" alone is
	// not split.
	while (view.size() - keyStart > 2 && view[keyStart + 1] == '+')
		keyStart += 2;
	String prefix(view.substr(0, keyStart));
	String keyName(view.substr(keyStart));
	prefix.toUppercase();

	bool shiftedLetter = false;
	// A lone upper-case letter becomes the lower-case key plus Shift: "Q" parses as "q" with
	// KBD_SHIFT, and characterForKey() then gives 'Q'. Longer names are upper-cased ("escape"
	// becomes "ESCAPE"); a single lower-case letter or digit is left as it is.
	if (keyName.size() == 1 && Common::isUpper(keyName[0])) {
		keyName.toLowercase();
		shiftedLetter = true;
	} else if (keyName.size() > 1) {
		keyName.toUppercase();
	}

	Common::HardwareInput input = Common::HardwareInput::parse(prefix + keyName);
	// Anything HardwareInput::parse does not report as a keyboard input is refused.
	if (input.type != Common::kHardwareInputTypeKeyboard)
		return false;
	uint8 flags = input.modifiers | (shiftedLetter ? Common::KBD_SHIFT : 0);
	Common::KeyCode code = (Common::KeyCode)input.code;
	key = Common::KeyState(code, characterForKey(code, flags), flags);
	return true;
}

void InputScript::add(uint32 time_ms, const Common::Event &event) {
	assert(_events.empty() || time_ms >= _events.back().time_ms);
	ScriptedEvent scripted;
	scripted.time_ms = time_ms;
	scripted.event = event;
	_events.push_back(scripted);
}

// Works on a local pointer and a separate event list and commits both only after every line
// parses, so a failed parse leaves the script as it was. A leading "+N" counts from the last event
// already in the script.
bool InputScript::parse(const String &text, String &errorMessage) {
	std::vector<ScriptedEvent> parsed;
	uint32 previous = _events.empty() ? 0 : _events.back().time_ms;
	Common::Point pointer = _pointer;

	std::istringstream in(text.toStdString());
	std::string line;
	int lineNumber = 0;
	while (std::getline(in, line)) {
		lineNumber++;
		std::vector<std::string_view> words = splitWords(line);
		if (words.empty())
			continue;

		auto fail = [&](const String &what) {
			errorMessage = String::format("line %d: %s", lineNumber, what.c_str());
			return false;
		};

		std::string_view timeWord = words[0];
		// "+N" adds N to the previous line's time; sums past UINT32_MAX are refused, e.g. "+10"
		// after 4294967290 fails because only 5 ms remain.
		bool relative = !timeWord.empty() && timeWord[0] == '+';
		uint32 time_ms;
		if (!parseNumber(relative ? timeWord.substr(1) : timeWord, time_ms))
			return fail(String::format("'%s' is not a time in milliseconds", String(timeWord).c_str()));
		if (relative) {
			if (time_ms > UINT32_MAX - previous)
				return fail("time past the end of the virtual clock");
			time_ms += previous;
		} else if (time_ms < previous) {
			return fail(String::format("time %u is before the previous event (%u)", time_ms, previous));
		}
		if (words.size() < 2)
			return fail("an event name is missing after the time");

		std::vector<Event> events;
		String problem = LineParser(words, pointer).parse(events);
		if (!problem.empty())
			return fail(problem);
		// One line can yield several events; all get its time and line number and keep
		// LineParser's order.
		for (const Event &e : events) {
			ScriptedEvent scripted;
			scripted.time_ms = time_ms;
			scripted.event = e;
			scripted.line = lineNumber;
			parsed.push_back(scripted);
		}
		previous = time_ms;
	}

	_events.insert(_events.end(), parsed.begin(), parsed.end());
	_pointer = pointer;
	return true;
}

// Reads the whole file in binary mode and parses it as one text; the script is unchanged on either
// failure.
bool InputScript::loadFile(const String &path, String &errorMessage) {
	std::ifstream in(path.c_str(), std::ios::binary);
	if (!in) {
		errorMessage = String::format("cannot open input script %s", path.c_str());
		return false;
	}
	std::ostringstream contents;
	contents << in.rdbuf();
	String problem;
	if (!parse(String(contents.str()), problem)) {
		errorMessage = path + ": " + problem;
		return false;
	}
	return true;
}

// Copies the script's events, so later changes to the InputScript do not reach this source.
InputScriptSource::InputScriptSource(const InputScript &script, Clock clock)
    : _events(script.events()), _clock(std::move(clock)) {}

// Delivers at most one event per call, and only once the clock has reached its time; events
// sharing a time come out one per call in script order.
bool InputScriptSource::pollEvent(Common::Event &event) {
	if (finished() || _events[_next].time_ms > _clock())
		return false;
	event = _events[_next++].event;
	return true;
}

// Returns 0 when finished, and 0 is also a valid event time, so callers check finished() first.
uint32 InputScriptSource::nextTime() const {
	return finished() ? 0 : _events[_next].time_ms;
}
