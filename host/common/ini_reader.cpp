#include "common/ini_reader.h"

#include <algorithm>
#include <cstring>
#include <ini.h>

namespace Common {

namespace {

// inih hands us one line at a time through readLine() and the parsed pairs
// through onEntry(). readLine() sees the raw text, so it is where the cases
// inih accepts silently (split lines, cut section names, continuations) are
// caught; onEntry() only refuses what inih passes on but we cannot store.
struct ParseState {
	const char *text = nullptr;
	size_t size = 0;
	size_t pos = 0;
	/** Number of the line last handed to inih (1-based). */
	int lineNo = 0;
	/** Mirrors inih's remembered key: while set, an indented line continues it. */
	bool keyInSection = false;

	IniParseResult *result = nullptr;
	std::vector<int> sectionLines;
	std::vector<int> entryLines;

	int damageLine = 0;
	String damageReason;

	void damage(int line, const char *reason) {
		if (damageLine != 0)
			return;
		damageLine = line;
		damageReason = reason;
	}
};

const char kUtf8Bom[] = "\xEF\xBB\xBF";

/** Keeps ParseState in step with how inih will read this (complete) line. */
void classifyLine(ParseState &st, const char *line, size_t len) {
	const char *begin = line;
	const char *end = line + len;
	if (st.lineNo == 1 && len >= 3 && memcmp(line, kUtf8Bom, 3) == 0)
		begin += 3;
	while (end > begin && isIniSpace(end[-1]))
		--end;
	while (begin < end && isIniSpace(*begin))
		++begin;

	if (begin == end || *begin == ';' || *begin == '#')
		return;

	if (st.keyInSection && begin > line) {
		st.damage(st.lineNo, "indented line, which would continue the previous value");
		return;
	}

	if (*begin == '[') {
		// inih's section scan: up to ']' or a ';' that follows white space.
		bool wasSpace = false;
		const char *p = begin + 1;
		while (p < end && *p != ']' && !(wasSpace && *p == ';')) {
			wasSpace = isIniSpace(*p);
			++p;
		}
		if (p == end || *p != ']')
			return; // inih reports this line itself
		String name(begin + 1, p);
		if (name.empty()) {
			// "[]": keys after it are damage (they are outside any section), the line alone is not.
			st.keyInSection = false;
			return;
		}
		if (name.size() > kIniMaxSectionNameLength) {
			st.damage(st.lineNo, "section name longer than 48 characters");
			return;
		}
		st.result->sections.push_back(name);
		st.sectionLines.push_back(st.lineNo);
		st.keyInSection = false;
		return;
	}

	// A key line: the name runs up to '=' or ':' (or a comment, which makes
	// the line an error inih reports).
	bool wasSpace = false;
	const char *p = begin;
	while (p < end && *p != '=' && *p != ':' && !(wasSpace && *p == ';')) {
		wasSpace = isIniSpace(*p);
		++p;
	}
	if (p < end && (*p == '=' || *p == ':'))
		st.keyInSection = p > begin;
}

char *readLine(char *buffer, int bufferSize, void *stream) {
	ParseState &st = *static_cast<ParseState *>(stream);
	if (st.damageLine != 0 || st.pos >= st.size)
		return nullptr;

	const char *begin = st.text + st.pos;
	size_t left = st.size - st.pos;
	const char *lf = static_cast<const char *>(memchr(begin, '\n', left));
	size_t len = lf ? (size_t)(lf - begin) + 1 : left;
	size_t contentLen = lf ? len - 1 : len;
	int lineNo = st.lineNo + 1;

	// The buffer must take the whole line, its LF and a NUL; anything longer
	// inih would read as two lines.
	size_t limit = kIniMaxReadLineLength;
	if (bufferSize < 2)
		limit = 0;
	else
		limit = std::min(limit, (size_t)bufferSize - 2);
	if (contentLen > limit) {
		st.damage(lineNo, "line longer than 198 characters");
		return nullptr;
	}
	if (memchr(begin, '\0', len)) {
		st.damage(lineNo, "NUL byte in the line");
		return nullptr;
	}

	memcpy(buffer, begin, len);
	buffer[len] = '\0';
	st.pos += len;
	st.lineNo = lineNo;

	classifyLine(st, buffer, contentLen);
	if (st.damageLine != 0)
		return nullptr;
	return buffer;
}

int onEntry(void *user, const char *section, const char *name, const char *value) {
	ParseState &st = *static_cast<ParseState *>(user);
	if (!*section) {
		st.damage(st.lineNo, "key outside any section");
		return 0;
	}
	if (!*name) {
		st.damage(st.lineNo, "empty key name");
		return 0;
	}
	st.result->entries.push_back({String(section), String(name), String(value)});
	st.entryLines.push_back(st.lineNo);
	return 1;
}

} // namespace

IniParseResult parseIniText(const String &text) {
	IniParseResult result;
	ParseState st;
	st.text = text.c_str();
	st.size = text.size();
	st.result = &result;

	int inihError = ini_parse_stream(readLine, &st, onEntry, &st);

	int errorLine = st.damageLine;
	String reason = st.damageReason;
	if (inihError > 0 && (errorLine == 0 || inihError < errorLine)) {
		errorLine = inihError;
		reason = "not a section header, comment or key=value line";
	} else if (inihError < 0 && errorLine == 0) {
		errorLine = std::max(1, st.lineNo);
		reason = "the INI parser could not allocate its line buffer";
	}

	if (errorLine != 0) {
		// inih goes on after a bad line; keep only what came before it.
		size_t keepSections = 0;
		while (keepSections < st.sectionLines.size() && st.sectionLines[keepSections] < errorLine)
			++keepSections;
		result.sections.resize(keepSections);
		size_t keepEntries = 0;
		while (keepEntries < st.entryLines.size() && st.entryLines[keepEntries] < errorLine)
			++keepEntries;
		result.entries.resize(keepEntries);
	}
	result.errorLine = errorLine;
	result.errorReason = reason;
	return result;
}

} // namespace Common
