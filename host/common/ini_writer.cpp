/*
 * Builds INI text that parseIniText() reads back as written. Each check function returns a reason
 * string or nullptr. beginSection() and addEntry() append to `_text` only when their check passes;
 * otherwise they return the reason and leave `_text` unchanged. Every section after the first is
 * preceded by a blank line.
 */
#include "common/ini_writer.h"

#include "common/ini_reader.h"

namespace Common {

namespace {

bool hasLineBreakOrNul(const String &s) {
	for (char c : s) {
		if (c == '\n' || c == '\r' || c == '\0')
			return true;
	}
	return false;
}

// An empty string has no outer space, so an empty value passes.
bool hasOuterSpace(const String &s) {
	return !s.empty() && (isIniSpace(s.firstChar()) || isIniSpace(s.lastChar()));
}

/** A ';' after white space starts an inline comment anywhere inih looks. */
bool hasInlineComment(const String &s) {
	bool wasSpace = false;
	for (char c : s) {
		// "a;b" passes and "a ;b" is caught, matching the reader, which treats only a ';' after
		// white space as a comment.
		if (wasSpace && c == ';')
			return true;
		wasSpace = isIniSpace(c);
	}
	return false;
}

} // namespace

const char *IniWriter::checkSectionName(const String &name) {
	if (name.empty())
		return "empty section name";
	if (hasLineBreakOrNul(name))
		return "line break or NUL byte in the section name";
	// A ']' would end the name early when read back.
	if (name.contains(']') || name.contains('='))
		return "']' or '=' in the section name";
	if (hasInlineComment(name))
		return "white space before ';' in the section name (read as a comment)";
	if (name.size() > kIniMaxSectionNameLength)
		return "section name longer than 48 characters";
	return nullptr;
}

const char *IniWriter::checkEntry(const String &key, const String &value) {
	if (key.empty())
		return "empty key";
	if (hasLineBreakOrNul(key) || hasLineBreakOrNul(value))
		return "line break or NUL byte";
	// Outer white space would not survive reading back, and leading white space after a key would
	// also make the reader report a continuation line.
	if (hasOuterSpace(key))
		return "key begins or ends with white space";
	char first = key.firstChar();
	if (first == ';' || first == '#' || first == '[')
		return "key begins with ';', '#' or '[' (read as a comment or section)";
	if (key.contains('=') || key.contains(':'))
		return "'=' or ':' in the key";
	if (hasOuterSpace(value))
		return "value begins or ends with white space";
	if (hasInlineComment(key) || hasInlineComment(value))
		return "white space before ';' (read as a comment)";
	// Counts the written line "key=value" without its LF: key "ab" with value "c" counts 4.
	if ((size_t)key.size() + 1 + value.size() > kMaxLineLength)
		return "line longer than 197 characters";
	return nullptr;
}

const char *IniWriter::beginSection(const String &name) {
	const char *problem = checkSectionName(name);
	if (problem)
		return problem;
	if (!_text.empty())
		_text += '\n';
	_text += '[';
	_text += name;
	_text += "]\n";
	return nullptr;
}

const char *IniWriter::addEntry(const String &key, const String &value) {
	const char *problem = checkEntry(key, value);
	if (problem)
		return problem;
	_text += key;
	_text += '=';
	_text += value;
	_text += '\n';
	return nullptr;
}

} // namespace Common
