#ifndef COMMON_STR_H
#define COMMON_STR_H

#include "common/codepage.h"
#include "common/types.h"

#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

namespace Common {

class U32String;

/**
 * An 8-bit byte string. Game texts arrive in DOS and Windows code pages and
 * some records carry embedded NULs, so the length is stored and every byte is
 * kept as is; c_str() is always NUL-terminated after the stored bytes.
 *
 * Ordering is byte-wise on unsigned bytes (0xF0 sorts after 'a'). Case-folding
 * functions touch ASCII letters only; code-page letters are left alone.
 */
class String {
public:
	typedef char value_type;
	typedef char *iterator;
	typedef const char *const_iterator;

	static constexpr size_t npos = static_cast<size_t>(-1);

	String() = default;
	/** A null pointer gives the empty string. */
	String(const char *str);
	/**
	 * Exactly `len` bytes from `str`, NULs included (fixed-size name fields pass
	 * their strnlen() length). Any integer type is accepted so that a literal 0
	 * does not read as the (begin, end) form.
	 */
	template<typename Int, std::enable_if_t<std::is_integral_v<Int>, int> = 0>
	String(const char *str, Int len) { assign(str, static_cast<int64>(len)); }
	/** The bytes in [begin, end). */
	String(const char *begin, const char *end);
	/** A one-character string. */
	explicit String(char c) : _str(1, c) {}
	String(const std::string &str) : _str(str) {}
	String(std::string &&str) : _str(std::move(str)) {}
	String(std::string_view str) : _str(str) {}
	String(const String &) = default;
	String(String &&) noexcept = default;

	String &operator=(const String &) = default;
	String &operator=(String &&) noexcept = default;
	String &operator=(const char *str);

	// Access.
	const char *c_str() const { return _str.c_str(); }
	uint32 size() const { return static_cast<uint32>(_str.size()); }
	bool empty() const { return _str.empty(); }
	/** Index size() reads the terminating NUL; past that is a fatal assertion. */
	char operator[](uint32 idx) const;
	char firstChar() const { return _str.empty() ? 0 : _str.front(); }
	char lastChar() const { return _str.empty() ? 0 : _str.back(); }

	iterator begin() { return _str.data(); }
	iterator end() { return _str.data() + _str.size(); }
	const_iterator begin() const { return _str.data(); }
	const_iterator end() const { return _str.data() + _str.size(); }

	const std::string &toStdString() const { return _str; }
	std::string_view view() const { return _str; }

	// Editing. Positions out of range are fatal assertions, except where noted.
	String &operator+=(const String &str);
	String &operator+=(const char *str);
	String &operator+=(char c);
	void setChar(char c, uint32 pos);
	void insertChar(char c, uint32 pos);
	void deleteChar(uint32 pos);
	/** No effect on an empty string. */
	void deleteLastChar();
	/** Removes up to `len` bytes from `pos`; `len` is clipped at the end. */
	void erase(uint32 pos, size_t len = npos);
	void clear() { _str.clear(); }
	/** Removes spaces, TABs, CRs and LFs from both ends. */
	void trim();
	void toLowercase();
	void toUppercase();

	// Queries. A `pos` past the end gives the empty string / npos.
	String substr(size_t pos, size_t len = npos) const;
	size_t find(char c, size_t from = 0) const;
	size_t find(const char *str, size_t from = 0) const;
	size_t find(const String &str, size_t from = 0) const;
	/** Searches backwards from `from` (npos: from the end). */
	size_t rfind(char c, size_t from = npos) const;
	size_t rfind(const char *str, size_t from = npos) const;
	size_t rfind(const String &str, size_t from = npos) const;
	bool contains(char c) const { return find(c) != npos; }
	bool contains(const char *str) const { return find(str) != npos; }
	bool contains(const String &str) const { return find(str) != npos; }

	// Comparison. A null `const char*` compares as the empty string.
	bool equals(const String &str) const { return _str == str._str; }
	bool equals(const char *str) const;
	bool equalsIgnoreCase(const String &str) const;
	bool equalsIgnoreCase(const char *str) const;
	/** <0, 0, >0 comparing unsigned bytes. */
	int compareTo(const String &str) const;
	int compareTo(const char *str) const;
	int compareToIgnoreCase(const String &str) const;
	int compareToIgnoreCase(const char *str) const;

	bool operator==(const String &str) const { return equals(str); }
	bool operator==(const char *str) const { return equals(str); }
	std::strong_ordering operator<=>(const String &str) const { return compareTo(str) <=> 0; }
	std::strong_ordering operator<=>(const char *str) const { return compareTo(str) <=> 0; }

	bool hasPrefix(const String &prefix) const;
	bool hasPrefix(const char *prefix) const;
	bool hasSuffix(const String &suffix) const;
	bool hasSuffix(const char *suffix) const;
	bool hasPrefixIgnoreCase(const String &prefix) const;
	bool hasPrefixIgnoreCase(const char *prefix) const;
	bool hasSuffixIgnoreCase(const String &suffix) const;
	bool hasSuffixIgnoreCase(const char *suffix) const;

	/**
	 * Wildcard match of the whole string: `*` matches any run (also empty), `?`
	 * any one byte, `#` one ASCII digit; every other pattern byte matches itself.
	 * `*` and `?` never match a byte listed in `wildcardExclusions` (pass "/"
	 * to keep a match within one path component).
	 */
	bool matchString(const char *pattern, bool ignoreCase = false, const char *wildcardExclusions = nullptr) const;
	bool matchString(const String &pattern, bool ignoreCase = false, const char *wildcardExclusions = nullptr) const;

	/** printf into a new string; every C conversion works. */
	static String format(const char *fmt, ...) GCC_PRINTF(1, 2);
	static String vformat(const char *fmt, va_list args);

	/** The text read in the given code page. */
	U32String decode(CodePage page = kUtf8) const;

	/** Same value as Common::hashit() on this string. */
	uint hash() const;

private:
	void assign(const char *str, int64 len);

	std::string _str;
};

String operator+(const String &x, const String &y);
String operator+(const String &x, const char *y);
String operator+(const char *x, const String &y);
String operator+(const String &x, char y);
String operator+(char x, const String &y);

// ASCII classification on any int: EOF, negative chars and bytes 0x80-0xFF are
// never letters, digits or spaces, whatever the C locale says.
bool isSpace(int c);
bool isDigit(int c);
bool isAlpha(int c);
bool isAlnum(int c);
bool isUpper(int c);
bool isLower(int c);
bool isPrint(int c);
/** ASCII case mapping; other values come back unchanged. */
int toLower(int c);
int toUpper(int c);

/** See String::matchString. Null `str` or `pat` match only each other's empty. */
bool matchString(const char *str, const char *pat, bool ignoreCase = false, const char *wildcardExclusions = nullptr);

/**
 * The four characters of a MKTAG value, first character from the top byte.
 * Bytes outside printable ASCII show as '.', so the result is always 4 bytes.
 */
String tag2string(uint32 tag);

/**
 * The string with bytes outside printable ASCII escaped for a log line:
 * \n \r \t as such (LF kept raw when `keepNewLines`), a backslash doubled,
 * anything else as \xNN.
 */
String toPrintable(const String &in, bool keepNewLines = true);

} // namespace Common

#endif
