/*
 * Holds the code points in a std::basic_string and builds every view of them from it: constructors
 * decode bytes through decodeCodePage, encode() turns them back into bytes, and the editing and
 * query methods work straight on _str. format() packs its arguments into FormatArg records, and
 * formatList() walks the format string, sending each integer conversion to snprintf through
 * formatNumber() and padding text itself through appendPadded(). Positions are counted in code
 * points, not bytes.
 */
#include "common/ustr.h"

#include "common/textconsole.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Common {

U32String::U32String(const char *utf8) {
	// A null pointer skips decoding and leaves the default empty string.
	if (utf8)
		assignUtf8(utf8, (int64)std::strlen(utf8));
}

void U32String::assignUtf8(const char *utf8, int64 len) {
	// Both checks come before decoding, so a negative length or a null pointer with bytes to read
	// stops at the assertion.
	assert(len >= 0);
	assert(utf8 || len == 0);
	*this = decodeCodePage(utf8, (size_t)len, kUtf8);
}

U32String::U32String(const String &str, CodePage page) {
	*this = decodeCodePage(str.c_str(), str.size(), page);
}

U32String::U32String(const u32char_type_t *str) {
	if (str)
		_str = str;
}

U32String::U32String(const u32char_type_t *str, uint32 len) {
	assert(str || len == 0);
	if (len)
		_str.assign(str, len);
}

U32String::U32String(const u32char_type_t *begin, const u32char_type_t *end) {
	assert(begin <= end);
	if (begin)
		_str.assign(begin, end);
}

U32String::U32String(const char32_t *str) {
	if (str)
		for (; *str; ++str)
			_str += (u32char_type_t)*str;
}

U32String::U32String(const std::u32string &str) : _str(str.begin(), str.end()) {
}

String U32String::encode(CodePage page) const {
	return encodeCodePage(_str.data(), _str.size(), page);
}

// The check allows idx == size(), so that index yields the 0 that c_str() keeps after the last
// code point.
u32char_type_t U32String::operator[](uint32 idx) const {
	assert(idx <= _str.size());
	return _str.c_str()[idx];
}

std::u32string U32String::toStdU32String() const {
	return std::u32string(_str.begin(), _str.end());
}

U32String &U32String::operator+=(const U32String &str) {
	_str += str._str;
	return *this;
}

U32String &U32String::operator+=(u32char_type_t c) {
	_str += c;
	return *this;
}

void U32String::setChar(u32char_type_t c, uint32 pos) {
	assert(pos < _str.size());
	_str[pos] = c;
}

void U32String::insertChar(u32char_type_t c, uint32 pos) {
	assert(pos <= _str.size());
	_str.insert(_str.begin() + pos, c);
}

void U32String::deleteChar(uint32 pos) {
	assert(pos < _str.size());
	_str.erase(pos, 1);
}

void U32String::deleteLastChar() {
	if (!_str.empty())
		_str.pop_back();
}

void U32String::erase(uint32 pos, size_t len) {
	assert(pos <= _str.size());
	_str.erase(pos, len);
}

namespace {

bool isU32Space(u32char_type_t c) {
	// Tab through CR covers TAB, LF, VT, FF and CR; the two code points above ASCII are the
	// no-break and ideographic spaces.
	return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x00A0 || c == 0x3000;
}

} // namespace

void U32String::trim() {
	size_t first = 0;
	size_t last = _str.size();
	// Both ends move inward, e.g. "  ab\n" gives first 2 and last 4, so "ab" is kept; an all-space
	// string meets in the middle and becomes empty.
	while (first < last && isU32Space(_str[first]))
		++first;
	while (last > first && isU32Space(_str[last - 1]))
		--last;
	_str = _str.substr(first, last - first);
}

U32String U32String::substr(size_t pos, size_t len) const {
	if (pos >= _str.size())
		return U32String();
	// The length is clipped at the end, e.g. size 5, pos 3, len npos gives 2 code points.
	const size_t n = std::min(len, _str.size() - pos);
	return U32String(_str.data() + pos, (uint32)n);
}

size_t U32String::find(u32char_type_t c, size_t from) const {
	return _str.find(c, from);
}

size_t U32String::find(const U32String &str, size_t from) const {
	return _str.find(str._str, from);
}

bool U32String::operator==(const char *utf8) const {
	return *this == U32String(utf8);
}

std::strong_ordering U32String::operator<=>(const U32String &str) const {
	// Orders by raw code point value, with no locale or case folding, so a shorter prefix sorts
	// first.
	return std::lexicographical_compare_three_way(_str.begin(), _str.end(), str._str.begin(), str._str.end());
}

uint U32String::hash() const {
	uint h = 2166136261u; // FNV-1a, one round per code point
	for (u32char_type_t c : _str)
		h = (h ^ c) * 16777619u;
	return h;
}

namespace {

// The printf text of one integer conversion. `conversion` holds the flags, width and
// precision as written (narrowed to ASCII) and ends with the conversion letter.
std::string formatNumber(std::string conversion, const U32String::FormatArg &arg) {
	const char conv = conversion.back();
	// The ll modifier matches the long long value passed below, e.g. "%05d" becomes "%05lld".
	conversion.insert(conversion.size() - 1, "ll");
	char buffer[2200]; // widths and precisions stop at 3 digits
	const bool isSigned = arg.kind == U32String::FormatArg::kSigned;
	if (conv == 'd' || conv == 'i') {
		const long long v = isSigned ? (long long)arg.i : (long long)arg.u;
		std::snprintf(buffer, sizeof(buffer), conversion.c_str(), v);
	} else {
		// A negative int printed with %u or %x reads as its 32-bit pattern, as
		// printf shows it for an int argument.
		unsigned long long v = arg.u;
		if (isSigned)
			v = (arg.i < 0 && arg.i >= INT32_MIN) ? (unsigned long long)(uint32)arg.i : (unsigned long long)arg.i;
		std::snprintf(buffer, sizeof(buffer), conversion.c_str(), v);
	}
	// The buffer holds the NUL-terminated text that snprintf wrote, and it is copied into the
	// returned std::string.
	return buffer;
}

void appendPadded(U32String &out, const U32String &text, bool leftAlign, size_t width) {
	// Width counts code points, e.g. width 5 and "ab" give 3 spaces; text longer than the width is
	// never cut.
	const size_t pad = width > text.size() ? width - text.size() : 0;
	if (!leftAlign)
		for (size_t i = 0; i < pad; ++i)
			out += ' ';
	out += text;
	if (leftAlign)
		for (size_t i = 0; i < pad; ++i)
			out += ' ';
}

} // namespace

U32String U32String::formatList(const U32String &fmt, const FormatArg *args, size_t count) {
	U32String out;
	size_t next = 0;
	const size_t n = fmt.size();
	size_t i = 0;
	while (i < n) {
		const u32char_type_t c = fmt[i];
		if (c != '%') {
			out += c;
			++i;
			continue;
		}
		// The position of the '%' is kept so that an unusable conversion can be copied out exactly
		// as written.
		const size_t start = i++;
		if (i < n && fmt[i] == '%') {
			out += '%';
			++i;
			continue;
		}
		std::string conversion = "%";
		bool leftAlign = false;
		size_t width = 0, precision = npos;
		// '-' is also noted here because padding for %s and %c is done by appendPadded, not by
		// printf.
		while (i < n && (fmt[i] == '-' || fmt[i] == '+' || fmt[i] == ' ' || fmt[i] == '0' || fmt[i] == '#')) {
			leftAlign |= fmt[i] == '-';
			conversion += (char)fmt[i++];
		}
		while (i < n && fmt[i] >= '0' && fmt[i] <= '9' && width < 1000) {
			width = width * 10 + (fmt[i] - '0');
			conversion += (char)fmt[i++];
		}
		if (i < n && fmt[i] == '.') {
			conversion += (char)fmt[i++];
			// A lone '.' means precision 0, so "%.s" prints no text from a string argument.
			precision = 0;
			while (i < n && fmt[i] >= '0' && fmt[i] <= '9' && precision < 1000) {
				precision = precision * 10 + (fmt[i] - '0');
				conversion += (char)fmt[i++];
			}
		}
		// Length modifiers mean nothing here: arguments carry their own type.
		while (i < n && (fmt[i] == 'h' || fmt[i] == 'l' || fmt[i] == 'z' || fmt[i] == 'j' || fmt[i] == 't'))
			++i;
		// A '%' at the very end gets conversion 0, which counts as unknown and is copied as
		// written.
		const u32char_type_t conv = i < n ? fmt[i++] : 0;
		const bool known = conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x' || conv == 'X' || conv == 'c' || conv == 's';
		// An unknown letter such as "%q" is copied as written and consumes no argument; a known
		// one with no argument left is copied as written after the warning.
		if (!known || next >= count) {
			if (known)
				warning("U32String::format: too few arguments for \"%s\"", fmt.encode().c_str());
			out += fmt.substr(start, i - start);
			continue;
		}
		const FormatArg &arg = args[next++];
		const bool isNumber = arg.kind == FormatArg::kSigned || arg.kind == FormatArg::kUnsigned;
		const U32String *u32 = arg.kind == FormatArg::kU32 ? arg.u32 : nullptr;
		U32String text;
		if (arg.kind == FormatArg::kUtf8)
			text = U32String(arg.utf8);
		else if (u32)
			text = *u32;
		// A string argument prints as text whatever the letter, even %d; a number under %s goes
		// through a bare "%d", so its flags and precision are dropped and only width and '-'
		// apply.
		if (conv == 's' || !isNumber) {
			if (isNumber)
				text = U32String(formatNumber("%d", arg).c_str());
			else if (precision < text.size())
				text = text.substr(0, precision);
			appendPadded(out, text, leftAlign, width);
		} else if (conv == 'c') {
			// The number is taken as a code point, e.g. 65 gives "A".
			const u32char_type_t ch = arg.kind == FormatArg::kSigned ? (u32char_type_t)arg.i : (u32char_type_t)arg.u;
			appendPadded(out, U32String(&ch, 1), leftAlign, width);
		} else {
			// snprintf applies the flags, width and precision itself here, so no padding is added
			// afterwards.
			conversion += (char)conv;
			out += U32String(formatNumber(conversion, arg).c_str());
		}
	}
	return out;
}

U32String operator+(const U32String &x, const U32String &y) {
	U32String r(x);
	r += y;
	return r;
}

U32String operator+(const U32String &x, u32char_type_t y) {
	U32String r(x);
	r += y;
	return r;
}

U32String operator+(u32char_type_t x, const U32String &y) {
	// The code point is wrapped as a one-element string so that y can be appended to it.
	U32String r(&x, 1);
	r += y;
	return r;
}

U32String convertToU32String(const char *str, CodePage page) {
	// Null input gives the empty string instead of reaching strlen.
	return str ? decodeCodePage(str, std::strlen(str), page) : U32String();
}

String convertFromU32String(const U32String &str, CodePage page) {
	return str.encode(page);
}

U32String String::decode(CodePage page) const {
	return decodeCodePage(c_str(), size(), page);
}

} // namespace Common
