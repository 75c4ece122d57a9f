/*
 * Parses the tab-indented "key: value" format into a map of dotted keys that ignores case, and
 * decodes quoted, escaped values. load reads the stream line by line and keeps a stack of open
 * section names whose length is the current tab depth. It joins those names with dots in front of
 * each key and stores the value as decodeStringTableValue returns it. The new map replaces the old
 * one only after the whole stream has parsed.
 */
#include "translation/string_table.h"

#include "common/array.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <cstdio>
#include <memory>

namespace Olm {

namespace {

/** The byte of a "\xHH" escape, read as scanf's "%02x" reads the two characters. */
bool parseHexEscape(char first, char second, byte &out) {
	const char digits[3] = {first, second, '\0'};
	unsigned int value = 0;
	// This fails only when sscanf accepts no hex digit; at most two digits are read, so the value
	// always fits in a byte.
	if (std::sscanf(digits, "%02x", &value) != 1)
		return false;
	out = (byte)value;
	return true;
}

} // namespace

Common::String decodeStringTableValue(const Common::String &value) {
	std::string text = value.toStdString();
	if (!text.empty() && text.front() == '"' && text.back() == '"') {
		// One quote alone is both the opening and the closing one.
		text = text.size() < 2 ? std::string() : text.substr(1, text.size() - 2);
	}

	// Each escape is replaced in place, and i then moves past the single character it became, so a
	// decoded backslash never starts another escape: the input \\n becomes a backslash followed by
	// n.
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] != '\\' || i + 1 >= text.size())
			continue;
		char replacement = 0;
		switch (text[i + 1]) {
		case 'n':
		case 'r':
			replacement = '\n';
			break;
		case 't':
			replacement = '\t';
			break;
		case '\\':
			replacement = '\\';
			break;
		case '"':
			replacement = '"';
			break;
		case 'x': {
			// A \x with fewer than two characters after it is left as written.
			if (text.size() - i < 4)
				continue;
			byte hex = 0;
			if (!parseHexEscape(text[i + 2], text[i + 3], hex))
				error("OLM translation string has invalid hex escape near \"%s\"", text.substr(i).c_str());
			text.replace(i, 4, 1, (char)hex);
			continue;
		}
		// Unknown escapes such as \q stay as both of their characters.
		default:
			continue;
		}
		text.replace(i, 2, 1, replacement);
	}
	return Common::String(std::move(text));
}

bool TextStringTable::load(Common::SeekableReadStream *stream) {
	if (!stream)
		return false;
	// A fatal error may unwind (the tests' handler throws): own the stream and
	// fill a table of our own, so that nothing leaks and no half table shows.
	const std::unique_ptr<Common::SeekableReadStream> input(stream);
	StringMap strings;

	Common::Array<Common::String> sections;
	while (!input->eos()) {
		const Common::String line = input->readLine();
		Common::String trimmed = line;
		trimmed.trim();
		if (trimmed.empty() || trimmed.firstChar() == '#')
			continue;

		// Only leading tabs count toward the depth, so a line indented with spaces is read at
		// depth 0 and trim removes the spaces from its key.
		uint32 depth = 0;
		while (depth < line.size() && line[depth] == '\t')
			++depth;
		const Common::String body = line.substr(depth);
		const size_t colon = body.find(':');
		if (colon == Common::String::npos)
			error("OLM translation string line encountered without colon");
		Common::String key = body.substr(0, colon);
		Common::String value = body.substr(colon + 1);
		key.trim();
		value.trim();

		// Depth may drop back any number of levels but may rise by at most one: a line at depth 2
		// right after a section opened at depth 0 is fatal.
		if (depth > sections.size())
			error("OLM translation string table has incorrect indentation");
		sections.resize(depth);

		if (value.empty()) {
			sections.push_back(key);
			continue;
		}

		Common::String fullKey;
		for (const Common::String &section : sections) {
			fullKey += section;
			fullKey += '.';
		}
		fullKey += key;
		// A full key that repeats, compared ignoring case, replaces the earlier value.
		strings.setVal(fullKey, decodeStringTableValue(value));
	}
	_strings = std::move(strings);
	return true;
}

const char *TextStringTable::getString(const Common::String &key) const {
	StringMap::const_iterator it = _strings.find(key);
	return it == _strings.end() ? nullptr : it->_value.c_str();
}

} // namespace Olm
