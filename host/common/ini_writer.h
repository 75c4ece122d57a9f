#ifndef COMMON_INI_WRITER_H
#define COMMON_INI_WRITER_H

#include "common/str.h"

namespace Common {

/**
 * Builds configuration text that parseIniText() reads back to the same
 * sections, keys and values.
 *
 * inih strips white space around names and values, cuts a value at a ';' that
 * follows white space, reads a line starting with ';' or '#' as a comment and
 * one starting with '[' as a section header, splits a name at the first '=' or
 * ':', and has a 200-byte line buffer. A name or value that cannot survive those
 * rules is refused (the caller logs why) instead of being written in a form
 * that reads back differently.
 */
class IniWriter {
public:
	/** Longest line written: inih's 200-byte buffer less CR, LF and the NUL. */
	static const uint kMaxLineLength = 197;

	/** Null when `name` can be a section header, otherwise the reason it cannot. */
	static const char *checkSectionName(const String &name);
	/** Null when `key=value` can be written, otherwise the reason it cannot. */
	static const char *checkEntry(const String &key, const String &value);

	/** Starts a section; returns checkSectionName()'s verdict and writes nothing if refused. */
	const char *beginSection(const String &name);
	/** Adds `key=value` to the current section; returns checkEntry()'s verdict. */
	const char *addEntry(const String &key, const String &value);

	const String &text() const { return _text; }

private:
	String _text;
};

} // namespace Common

#endif
