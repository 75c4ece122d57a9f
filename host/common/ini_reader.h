#ifndef COMMON_INI_READER_H
#define COMMON_INI_READER_H

#include "common/str.h"

#include <vector>

namespace Common {

/**
 * The configuration file as inih reads it, up to its first damaged line.
 *
 * inih (Debian's build) keeps reading after a bad line and reports only the
 * number of the first one; it also splits lines longer than its buffer without
 * a word, truncates section names to 49 bytes, and reads an indented line after
 * a key as more of that key's value. We accept none of those silently: each is
 * damage at its line, and everything from that line on is dropped so that the
 * result is exactly what the file says before the damage.
 */
struct IniParseResult {
	struct Entry {
		String section;
		String key;
		String value;
	};

	/** Section headers in file order (repeats included, empty sections too). */
	std::vector<String> sections;
	/** Key/value lines in file order; each one's section is in `sections`. */
	std::vector<Entry> entries;
	/** First damaged line (1-based), 0 when the whole text was read. */
	int errorLine = 0;
	/** What is wrong with `errorLine`, for the warning. */
	String errorReason;

	bool ok() const { return errorLine == 0; }
};

/**
 * Reads INI text with inih's C API, keeping the case of section and key names.
 * Keys outside any section, empty keys, continuation lines, overlong lines,
 * NUL bytes and section names over kIniMaxSectionNameLength bytes are damage.
 */
IniParseResult parseIniText(const String &text);

/** inih's line buffer is 200 bytes: a line (without its LF) of up to 198 bytes reads in one piece. */
const uint kIniMaxReadLineLength = 198;
/** inih keeps 49 bytes of a section name; 49 could be a cut-off longer name, so 48 is the limit. */
const uint kIniMaxSectionNameLength = 48;

/** inih's idea of white space (isspace in the C locale). */
inline bool isIniSpace(char c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace Common

#endif
