#ifndef COMMON_USTR_H
#define COMMON_USTR_H

#include "common/codepage.h"
#include "common/hash.h"
#include "common/str.h"
#include "common/types.h"

#include <compare>
#include <string>
#include <type_traits>

namespace Common {

/**
 * A string of Unicode code points (UTF-32). Text for display and for save
 * descriptions; it becomes bytes again through encode() with a code page.
 */
class U32String {
public:
	typedef u32char_type_t value_type;
	typedef u32char_type_t *iterator;
	typedef const u32char_type_t *const_iterator;

	static constexpr size_t npos = static_cast<size_t>(-1);

	U32String() = default;
	/** UTF-8 text; a null pointer gives the empty string. */
	U32String(const char *utf8);
	/** `len` bytes of UTF-8 (any integer type, as for String). */
	template<typename Int, std::enable_if_t<std::is_integral_v<Int>, int> = 0>
	U32String(const char *utf8, Int len) { assignUtf8(utf8, static_cast<int64>(len)); }
	/** Bytes of `str` read in `page`. */
	explicit U32String(const String &str, CodePage page = kUtf8);
	/** A NUL-terminated array of code points; null gives the empty string. */
	explicit U32String(const u32char_type_t *str);
	U32String(const u32char_type_t *str, uint32 len);
	U32String(const u32char_type_t *begin, const u32char_type_t *end);
	/** From a U"..." literal. */
	U32String(const char32_t *str);
	U32String(const std::u32string &str);
	U32String(const U32String &) = default;
	U32String(U32String &&) noexcept = default;

	U32String &operator=(const U32String &) = default;
	U32String &operator=(U32String &&) noexcept = default;

	/** Bytes in `page`; characters the page lacks become '?'. */
	String encode(CodePage page = kUtf8) const;

	// Access. c_str() is NUL-terminated and valid while the string is unchanged.
	const u32char_type_t *c_str() const { return _str.c_str(); }
	uint32 size() const { return static_cast<uint32>(_str.size()); }
	bool empty() const { return _str.empty(); }
	/** Index size() reads the terminating 0; past that is a fatal assertion. */
	u32char_type_t operator[](uint32 idx) const;
	u32char_type_t firstChar() const { return _str.empty() ? 0 : _str.front(); }
	u32char_type_t lastChar() const { return _str.empty() ? 0 : _str.back(); }

	iterator begin() { return _str.data(); }
	iterator end() { return _str.data() + _str.size(); }
	const_iterator begin() const { return _str.data(); }
	const_iterator end() const { return _str.data() + _str.size(); }

	std::u32string toStdU32String() const;

	// Editing. Positions out of range are fatal assertions.
	U32String &operator+=(const U32String &str);
	U32String &operator+=(u32char_type_t c);
	void setChar(u32char_type_t c, uint32 pos);
	void insertChar(u32char_type_t c, uint32 pos);
	void deleteChar(uint32 pos);
	/** No effect on an empty string. */
	void deleteLastChar();
	/** Removes up to `len` characters from `pos`; `len` is clipped at the end. */
	void erase(uint32 pos, size_t len = npos);
	void clear() { _str.clear(); }
	/** Removes white space (ASCII spaces, TAB, CR, LF, VT, FF, and U+00A0, U+3000) from both ends. */
	void trim();

	// Queries. A `pos` past the end gives the empty string / npos.
	U32String substr(size_t pos, size_t len = npos) const;
	size_t find(u32char_type_t c, size_t from = 0) const;
	size_t find(const U32String &str, size_t from = 0) const;
	bool contains(u32char_type_t c) const { return find(c) != npos; }
	bool contains(const U32String &str) const { return find(str) != npos; }

	bool equals(const U32String &str) const { return _str == str._str; }
	bool operator==(const U32String &str) const { return _str == str._str; }
	/** Compares with UTF-8 text. */
	bool operator==(const char *utf8) const;
	/** Ascending by code point. */
	std::strong_ordering operator<=>(const U32String &str) const;

	/**
	 * printf-like formatting, type-checked at compile time. Conversions:
	 * %d %i %u %x %X %c and %s, with the usual flags, width and precision for
	 * the numbers. An argument may be any integer or enum, a `const char*`
	 * (read as UTF-8), a String (UTF-8), a U32String or a `const U32String*`;
	 * %s prints a string as text and a number in decimal, %c prints a number as
	 * a code point, %% prints '%'. A missing argument leaves its conversion
	 * text in the output, after a warning.
	 */
	template<typename... Args>
	static U32String format(const U32String &fmt, const Args &...args) {
		const FormatArg list[] = {FormatArg(args)..., FormatArg()};
		return formatList(fmt, list, sizeof...(Args));
	}

	/** One argument of format(); built implicitly from the caller's values. */
	struct FormatArg {
		enum Kind { kNone, kSigned, kUnsigned, kUtf8, kU32 };
		Kind kind = kNone;
		int64 i = 0;
		uint64 u = 0;
		const char *utf8 = nullptr;
		const U32String *u32 = nullptr;

		FormatArg() = default;
		template<typename T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
		FormatArg(T value) {
			if constexpr (std::is_enum_v<T>) {
				using U = std::underlying_type_t<T>;
				set(static_cast<U>(value));
			} else {
				set(value);
			}
		}
		FormatArg(const char *s) : kind(kUtf8), utf8(s ? s : "") {}
		FormatArg(const String &s) : kind(kUtf8), utf8(s.c_str()) {}
		FormatArg(const U32String &s) : kind(kU32), u32(&s) {}
		FormatArg(const U32String *s) : kind(kU32), u32(s) {}

	private:
		template<typename I>
		void set(I value) {
			if constexpr (std::is_signed_v<I>) {
				kind = kSigned;
				i = value;
			} else {
				kind = kUnsigned;
				u = value;
			}
		}
	};

	static U32String formatList(const U32String &fmt, const FormatArg *args, size_t count);

	uint hash() const;

private:
	void assignUtf8(const char *utf8, int64 len);

	std::basic_string<u32char_type_t> _str;
};

U32String operator+(const U32String &x, const U32String &y);
U32String operator+(const U32String &x, u32char_type_t y);
U32String operator+(u32char_type_t x, const U32String &y);

/** NUL-terminated bytes in `page` to code points. */
U32String convertToU32String(const char *str, CodePage page = kUtf8);
/** Code points to bytes in `page`; characters the page lacks become '?'. */
String convertFromU32String(const U32String &str, CodePage page = kUtf8);

template<>
struct Hash<U32String> {
	uint operator()(const U32String &str) const { return str.hash(); }
};

} // namespace Common

#endif
