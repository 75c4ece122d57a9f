/*
 * Implements the byte string on top of one std::string member, together with ASCII-only character
 * tests, wildcard matching, hashing and escaping for logs. A null const char* argument becomes an
 * empty string or view before it reaches the comparisons, searches and matchers, so each such
 * overload behaves like its String twin. Case-insensitive comparison, matching and hashing all
 * fold through the same toLower, which changes only A to Z, so two strings that equalsIgnoreCase
 * accepts also get the same hashit_lower value. Both matchString forms end in one table-driven
 * matcher.
 */
#include "common/str.h"

#include "common/hash-str.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Common {

namespace {

// Reduces compare's result of any size to exactly -1, 0 or 1, so "a" against "b" gives -1 whatever
// magnitude the library returns.
int compareBytes(std::string_view a, std::string_view b) {
	// std::string_view::compare uses char_traits<char>::compare, which is
	// memcmp: unsigned bytes, as the ordering requires.
	const int r = a.compare(b);
	return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The shared prefix is compared byte by byte after ASCII folding, and length decides only when
// that prefix is equal: "b" against "A" gives 1, and "ABC" against "abcd" gives -1.
int compareBytesIgnoreCase(std::string_view a, std::string_view b) {
	const size_t n = std::min(a.size(), b.size());
	for (size_t i = 0; i < n; ++i) {
		const int ca = toLower((unsigned char)a[i]);
		const int cb = toLower((unsigned char)b[i]);
		if (ca != cb)
			return ca < cb ? -1 : 1;
	}
	if (a.size() == b.size())
		return 0;
	return a.size() < b.size() ? -1 : 1;
}

// Building a string_view from a null pointer is undefined, so null becomes the empty view here.
std::string_view viewOf(const char *str) {
	return str ? std::string_view(str) : std::string_view();
}

bool matchStringView(std::string_view text, std::string_view pattern, bool ignoreCase, const char *wildcardExclusions);

// Narrower than isSpace: vertical tab and form feed are kept by trim.
bool isTrimSpace(char c) {
	return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// A null pointer leaves the default-constructed empty string.
String::String(const char *str) {
	if (str)
		_str = str;
}

String::String(const char *begin, const char *end) {
	assert(begin <= end);
	if (begin)
		_str.assign(begin, end);
}

// Only the templated (str, len) constructor calls this, on a fresh object, so a length of 0 leaves
// it empty; embedded NULs are copied because the length is explicit.
void String::assign(const char *str, int64 len) {
	assert(len >= 0);
	assert(str || len == 0);
	if (len > 0)
		_str.assign(str, static_cast<size_t>(len));
}

String &String::operator=(const char *str) {
	if (str)
		_str = str;
	else
		_str.clear();
	return *this;
}

// idx may equal size() because c_str() always has a NUL there, so s[s.size()] returns 0.
char String::operator[](uint32 idx) const {
	assert(idx <= _str.size());
	return _str.c_str()[idx];
}

String &String::operator+=(const String &str) {
	_str += str._str;
	return *this;
}

String &String::operator+=(const char *str) {
	if (str)
		_str += str;
	return *this;
}

String &String::operator+=(char c) {
	_str += c;
	return *this;
}

void String::setChar(char c, uint32 pos) {
	assert(pos < _str.size());
	_str[pos] = c;
}

// pos equal to size() appends the character.
void String::insertChar(char c, uint32 pos) {
	assert(pos <= _str.size());
	_str.insert(_str.begin() + pos, c);
}

void String::deleteChar(uint32 pos) {
	assert(pos < _str.size());
	_str.erase(pos, 1);
}

void String::deleteLastChar() {
	if (!_str.empty())
		_str.pop_back();
}

// std::string clips len at the end, so erase(2) on "hello" leaves "he".
void String::erase(uint32 pos, size_t len) {
	assert(pos <= _str.size());
	_str.erase(pos, len);
}

// Scans inward from both ends until they meet, so a string of only spaces becomes empty and "  a b
// \n" becomes "a b".
void String::trim() {
	size_t first = 0;
	size_t last = _str.size();
	while (first < last && isTrimSpace(_str[first]))
		++first;
	while (last > first && isTrimSpace(_str[last - 1]))
		--last;
	_str = _str.substr(first, last - first);
}

// The cast to unsigned char keeps bytes 0x80-0xFF non-negative; toLower returns them unchanged.
void String::toLowercase() {
	for (char &c : _str)
		c = (char)toLower((unsigned char)c);
}

void String::toUppercase() {
	for (char &c : _str)
		c = (char)toUpper((unsigned char)c);
}

// A pos at or past the end returns the empty string; len is clipped, so substr(3, 99) on "hello"
// is "lo".
String String::substr(size_t pos, size_t len) const {
	if (pos >= _str.size())
		return String();
	return String(_str.substr(pos, len));
}

size_t String::find(char c, size_t from) const {
	return _str.find(c, from);
}

size_t String::find(const char *str, size_t from) const {
	return _str.find(viewOf(str), from);
}

size_t String::find(const String &str, size_t from) const {
	return _str.find(str._str, from);
}

size_t String::rfind(char c, size_t from) const {
	return _str.rfind(c, from);
}

size_t String::rfind(const char *str, size_t from) const {
	return _str.rfind(viewOf(str), from);
}

size_t String::rfind(const String &str, size_t from) const {
	return _str.rfind(str._str, from);
}

bool String::equals(const char *str) const {
	return view() == viewOf(str);
}

// The size check is a shortcut; compareBytesIgnoreCase alone would also report unequal lengths.
bool String::equalsIgnoreCase(const String &str) const {
	return size() == str.size() && compareBytesIgnoreCase(_str, str._str) == 0;
}

bool String::equalsIgnoreCase(const char *str) const {
	return compareBytesIgnoreCase(_str, viewOf(str)) == 0;
}

int String::compareTo(const String &str) const {
	return compareBytes(_str, str._str);
}

int String::compareTo(const char *str) const {
	return compareBytes(_str, viewOf(str));
}

int String::compareToIgnoreCase(const String &str) const {
	return compareBytesIgnoreCase(_str, str._str);
}

int String::compareToIgnoreCase(const char *str) const {
	return compareBytesIgnoreCase(_str, viewOf(str));
}

bool String::hasPrefix(const String &prefix) const {
	return view().starts_with(prefix.view());
}

bool String::hasPrefix(const char *prefix) const {
	return view().starts_with(viewOf(prefix));
}

bool String::hasSuffix(const String &suffix) const {
	return view().ends_with(suffix.view());
}

bool String::hasSuffix(const char *suffix) const {
	return view().ends_with(viewOf(suffix));
}

bool String::hasPrefixIgnoreCase(const String &prefix) const {
	return hasPrefixIgnoreCase(prefix.c_str());
}

// The length test comes first so that the compared prefix is exactly p.size() bytes; "README.TXT"
// has the prefix "read".
bool String::hasPrefixIgnoreCase(const char *prefix) const {
	const std::string_view p = viewOf(prefix);
	return p.size() <= _str.size() && compareBytesIgnoreCase(view().substr(0, p.size()), p) == 0;
}

// The length test also keeps _str.size() - s.size() from wrapping below zero.
bool String::hasSuffixIgnoreCase(const String &suffix) const {
	const std::string_view s = suffix.view();
	return s.size() <= _str.size() && compareBytesIgnoreCase(view().substr(_str.size() - s.size()), s) == 0;
}

// Going through String turns a null suffix into the empty one, which every string ends with.
bool String::hasSuffixIgnoreCase(const char *suffix) const {
	return hasSuffixIgnoreCase(String(suffix));
}

bool String::matchString(const char *pattern, bool ignoreCase, const char *wildcardExclusions) const {
	return matchStringView(_str, viewOf(pattern), ignoreCase, wildcardExclusions);
}

bool String::matchString(const String &pattern, bool ignoreCase, const char *wildcardExclusions) const {
	return matchStringView(_str, pattern.view(), ignoreCase, wildcardExclusions);
}

String String::format(const char *fmt, ...) {
	va_list args;
	va_start(args, fmt);
	String result = vformat(fmt, args);
	va_end(args);
	return result;
}

String String::vformat(const char *fmt, va_list args) {
	if (!fmt)
		return String();
	// Try a stack buffer first; most formatted strings are short.
	char buffer[256];
	// vsnprintf consumes the va_list it is given, so the first try uses a copy and args stays
	// usable for the second call.
	va_list copy;
	va_copy(copy, args);
	const int needed = std::vsnprintf(buffer, sizeof(buffer), fmt, copy);
	va_end(copy);
	// A negative result means formatting failed, so the empty string is returned.
	if (needed < 0)
		return String();
	// needed counts bytes without the NUL: 255 still fits the 256-byte buffer, while 256 takes the
	// heap path.
	if ((size_t)needed < sizeof(buffer))
		return String(buffer, needed);
	// One extra byte for the NUL vsnprintf writes; the resize then drops it.
	std::string out((size_t)needed + 1, '\0');
	std::vsnprintf(out.data(), out.size(), fmt, args);
	out.resize((size_t)needed);
	return String(std::move(out));
}

uint String::hash() const {
	return hashit(*this);
}

String operator+(const String &x, const String &y) {
	String r(x);
	r += y;
	return r;
}

String operator+(const String &x, const char *y) {
	String r(x);
	r += y;
	return r;
}

String operator+(const char *x, const String &y) {
	String r(x);
	r += y;
	return r;
}

String operator+(const String &x, char y) {
	String r(x);
	r += y;
	return r;
}

// Uses the explicit one-character constructor.
String operator+(char x, const String &y) {
	String r(x);
	r += y;
	return r;
}

// Space plus bytes 9 to 13 (TAB, LF, VT, FF, CR).
bool isSpace(int c) {
	return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(int c) {
	return c >= '0' && c <= '9';
}

bool isUpper(int c) {
	return c >= 'A' && c <= 'Z';
}

bool isLower(int c) {
	return c >= 'a' && c <= 'z';
}

bool isAlpha(int c) {
	return isUpper(c) || isLower(c);
}

bool isAlnum(int c) {
	return isAlpha(c) || isDigit(c);
}

// 0x20 to 0x7E; DEL and bytes 0x80 and above are not printable.
bool isPrint(int c) {
	return c >= 0x20 && c < 0x7F;
}

int toLower(int c) {
	return isUpper(c) ? c - 'A' + 'a' : c;
}

int toUpper(int c) {
	return isLower(c) ? c - 'a' + 'A' : c;
}

// A null text or pattern is matched as an empty one.
bool matchString(const char *str, const char *pat, bool ignoreCase, const char *wildcardExclusions) {
	return matchStringView(viewOf(str), viewOf(pat), ignoreCase, wildcardExclusions);
}

namespace {

bool matchStringView(std::string_view text, std::string_view pattern, bool ignoreCase, const char *wildcardExclusions) {
	const std::string_view excluded = viewOf(wildcardExclusions);
	// A byte may be taken by * or ? only when it is missing from the exclusion list; with no list
	// every byte may. The # test ignores the list.
	const auto wildcardMay = [&](char c) { return excluded.find(c) == std::string_view::npos; };
	const auto matchOne = [&](char p, char c) {
		if (p == '?')
			return wildcardMay(c);
		if (p == '#')
			return isDigit((unsigned char)c);
		return ignoreCase ? toLower((unsigned char)p) == toLower((unsigned char)c) : p == c;
	};

	// One row of the classic table: row[j] tells whether the first j pattern
	// bytes match the text read so far. Quadratic at worst, never exponential,
	// and exclusions need no special backtracking rule.
	std::vector<char> row(pattern.size() + 1), next(pattern.size() + 1);
	// The empty pattern prefix matches the empty text.
	row[0] = 1;
	// Before any text, a pattern prefix matches only if it is all stars; for "**a" the row starts
	// 1, 1, 1, 0.
	for (size_t j = 1; j <= pattern.size(); ++j)
		row[j] = row[j - 1] && pattern[j - 1] == '*';
	for (char c : text) {
		// Once a byte has been read, the empty pattern prefix can no longer match.
		next[0] = 0;
		for (size_t j = 1; j <= pattern.size(); ++j) {
			const char p = pattern[j - 1];
			// A star either matches nothing more (next[j-1]) or takes byte c and stays (row[j]).
			// Trace "a*c" on "abc": after 'a' the row is 0,1,1,0, after 'b' it is 0,0,1,0, after
			// 'c' it is 0,0,1,1, so the match succeeds.
			if (p == '*')
				next[j] = next[j - 1] || (row[j] && wildcardMay(c));
			else
				next[j] = row[j - 1] && matchOne(p, c);
		}
		// next is fully rewritten on each pass, so the two buffers can be swapped and reused
		// without clearing.
		row.swap(next);
	}
	return row[pattern.size()] != 0;
}

// 32-bit FNV-1a: cheap, and good enough spread for file and resource names.
const uint kFnvOffsetBasis = 2166136261u;
const uint kFnvPrime = 16777619u;

// With kFold each byte is lowered first, so hashit_lower gives "Data.DAT" and "data.dat" the same
// value. Unsigned arithmetic wraps, so long names cannot overflow into undefined behaviour.
template<bool kFold>
uint fnv1a(std::string_view bytes) {
	uint h = kFnvOffsetBasis;
	for (char c : bytes) {
		const uint b = kFold ? (uint)toLower((unsigned char)c) : (unsigned char)c;
		h = (h ^ b) * kFnvPrime;
	}
	return h;
}

} // namespace

uint hashit(const char *str) {
	return fnv1a<false>(viewOf(str));
}

// Hashes all stored bytes, embedded NULs included, while the const char* form stops at the first
// NUL.
uint hashit(const String &str) {
	return fnv1a<false>(str.view());
}

uint hashit_lower(const char *str) {
	return fnv1a<true>(viewOf(str));
}

uint hashit_lower(const String &str) {
	return fnv1a<true>(str.view());
}

// Byte i is taken from the top down, so 0x41424344 gives "ABCD", and a byte such as 0x01 shows as
// '.'.
String tag2string(uint32 tag) {
	char out[4];
	for (int i = 0; i < 4; ++i) {
		const char c = (char)((tag >> (24 - 8 * i)) & 0xFF);
		out[i] = isPrint((unsigned char)c) ? c : '.';
	}
	// out has no terminator, so the explicit length of 4 is required.
	return String(out, 4);
}

// A backslash is doubled, so a literal "\x07" in the input cannot be mistaken for an escaped byte
// 0x07. Hex digits are uppercase, so byte 0xE9 becomes \xE9.
String toPrintable(const String &in, bool keepNewLines) {
	String out;
	for (char ch : in) {
		const unsigned char c = (unsigned char)ch;
		switch (c) {
		case '\n':
			out += keepNewLines ? "\n" : "\\n";
			break;
		case '\r':
			out += "\\r";
			break;
		case '\t':
			out += "\\t";
			break;
		case '\\':
			out += "\\\\";
			break;
		default:
			if (isPrint(c))
				out += ch;
			else
				out += String::format("\\x%02X", c);
			break;
		}
	}
	return out;
}

} // namespace Common
