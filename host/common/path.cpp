/*
 * Holds paths as a String with '/' as the only separator: assign() translates a caller's separator
 * to '/', collapses repeated separators and drops a trailing one, and the joining and appending
 * methods rebuild through fromRaw() so their results keep that form. Components, parents and base
 * names are then found by searching for '/', and toString() converts back to any separator on
 * output.
 */
#include "common/path.h"

#include "common/hash-str.h"

#include <cstring>
#include <string>

namespace Common {

// A null string gives an empty path.
Path::Path(const char *str, char separator) {
	if (str)
		assign(str, (uint32)strlen(str), separator);
}

Path::Path(const String &str, char separator) {
	assign(str.c_str(), str.size(), separator);
}

Path Path::fromRaw(const String &str) {
	Path result;
	// Raw text is parsed with '/' as separator and a leading '|' kept as an ordinary character.
	result.assign(str.c_str(), str.size(), '/', false);
	return result;
}

void Path::assign(const char *str, uint32 len, char separator, bool decodeBar) {
	// A leading '|' marks text already separated by '/', overriding the separator argument.
	if (decodeBar && len > 0 && str[0] == '|') {
		++str;
		--len;
		separator = '/';
	}
	std::string out;
	out.reserve(len);
	for (uint32 i = 0; i < len; ++i) {
		char c = str[i] == separator ? '/' : str[i];
		// Worked: "a::b:" with ':' gives "a/", skips the second ':', continues to "a/b/", and the
		// trailing '/' is then dropped to leave "a/b".
		if (c == '/' && !out.empty() && out.back() == '/')
			continue;
		out.push_back(c);
	}
	// A lone "/" is kept as the root.
	if (out.size() > 1 && out.back() == '/')
		out.pop_back();
	_str = String(std::move(out));
}

String Path::toString(char separator) const {
	if (separator == '/')
		return _str;
	String result = _str;
	for (uint32 i = 0; i < result.size(); ++i) {
		if (result[i] == '/')
			result.setChar(separator, i);
	}
	return result;
}

String Path::baseName() const {
	size_t slash = _str.rfind('/');
	if (slash == String::npos)
		return _str;
	return _str.substr(slash + 1);
}

Path Path::getParent() const {
	size_t slash = _str.rfind('/');
	Path parent;
	// A path with no separator has an empty parent; "a/b" has parent "a".
	if (slash == String::npos)
		return parent;
	// The root keeps its separator: the parent of "/a" is "/".
	parent._str = _str.substr(0, slash == 0 ? 1 : slash);
	return parent;
}

Path Path::join(const Path &other) const {
	Path result(*this);
	result.joinInPlace(other);
	return result;
}

Path &Path::joinInPlace(const Path &other) {
	if (other.empty())
		return *this;
	if (empty()) {
		*this = other;
		return *this;
	}
	String joined = _str;
	if (joined.lastChar() != '/')
		joined += '/';
	// Worked: "a" joined with "/b" gives "a/" + "b", so an absolute right-hand side is appended
	// under the left path instead of replacing it; re-parsing through fromRaw() then collapses any
	// doubled separators.
	joined += other.isAbsolute() ? other._str.substr(1) : other._str;
	*this = fromRaw(joined);
	return *this;
}

Path Path::appendComponent(const String &component) const {
	return join(fromRaw(component));
}

Path Path::append(const String &text) const {
	Path result(*this);
	result.appendInPlace(text);
	return result;
}

Path &Path::appendInPlace(const String &text) {
	*this = fromRaw(_str + text);
	return *this;
}

Array<String> Path::splitComponents() const {
	Array<String> components;
	// "/a/b" and "a/b" both split into "a" and "b"; the root separator yields no empty component.
	size_t start = isAbsolute() ? 1 : 0;
	while (start < _str.size()) {
		size_t slash = _str.find('/', start);
		if (slash == String::npos)
			slash = _str.size();
		components.push_back(_str.substr(start, slash - start));
		start = slash + 1;
	}
	return components;
}

Path Path::joinComponents(const Array<String> &components) {
	Path result;
	for (const String &component : components)
		result.joinInPlace(fromRaw(component));
	return result;
}

Path Path::normalize() const {
	Path result;
	if (isAbsolute())
		result._str = "/";
	// Only "." components are dropped; ".." is kept as written.
	for (const String &component : splitComponents()) {
		if (component == ".")
			continue;
		result.joinInPlace(fromRaw(component));
	}
	return result;
}

String Path::toLowercaseKey() const {
	String key = _str;
	key.toLowercase();
	return key;
}

bool Path::matchPattern(const Path &pattern, bool ignoreCase, bool matchPathComponents) const {
	// Matching by components passes "/" as the separator to matchString.
	return _str.matchString(pattern._str, ignoreCase, matchPathComponents ? "/" : nullptr);
}

uint Path::hash() const {
	return hashit(_str);
}

uint Path::hashIgnoreCase() const {
	return hashit_lower(_str);
}

} // namespace Common
