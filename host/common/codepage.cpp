/*
 * Converts text between byte strings in a code page and UTF-32 code points, and maps code page
 * names to CodePage values and back. decodeCodePage and encodeCodePage pick a path per page: UTF-8
 * has its own codec, pages with a single-byte table use that table (plus a sorted reverse map for
 * encoding), the four double-byte Windows pages go through iconv, and any other page is read or
 * written as Latin-1. iconv descriptors live in a static array, each opened on first use, guarded
 * by its own mutex and reset to the initial state each time it is locked. Bytes that cannot be
 * decoded become U+FFFD; characters that cannot be encoded become '?'.
 */
#include "common/codepage.h"

#include "common/codepage_tables.h"
#include "common/str.h"
#include "common/textconsole.h"
#include "common/ustr.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Common {

namespace {

// Working buffer for decoding; it is copied into a U32String only at the end.
typedef std::basic_string<u32char_type_t> CodePoints;

const u32char_type_t kReplacementChar = 0xFFFD;
const char kUnmappableByte = '?';

// An entry whose number is null is matched by parseCodePage only through the spelled-out names it
// checks first; display is what getCodePageName returns.
struct PageName {
	CodePage page;
	const char *number; // as configuration and game data spell it
	const char *display;
};

const PageName kPageNames[] = {
	{kUtf8, nullptr, "UTF-8"},
	{kWindows1250, "1250", "CP1250"},
	{kWindows1251, "1251", "CP1251"},
	{kWindows1252, "1252", "CP1252"},
	{kWindows1253, "1253", "CP1253"},
	{kWindows1254, "1254", "CP1254"},
	{kWindows1255, "1255", "CP1255"},
	{kWindows1256, "1256", "CP1256"},
	{kWindows1257, "1257", "CP1257"},
	{kWindows932, "932", "CP932"},
	{kWindows936, "936", "CP936"},
	{kWindows949, "949", "CP949"},
	{kWindows950, "950", "CP950"},
	{kDos850, "850", "CP850"},
	{kDos852, "852", "CP852"},
	{kDos862, "862", "CP862"},
	{kDos866, "866", "CP866"},
	{kISO8859_1, nullptr, "ISO-8859-1"},
};

// Linear search; null means the page has no single-byte table.
const SingleByteTable *findTable(CodePage page) {
	for (size_t i = 0; i < kSingleByteTableCount; ++i)
		if (kSingleByteTables[i].page == page)
			return &kSingleByteTables[i];
	return nullptr;
}

// ---- UTF-8 ----

void decodeUtf8(const unsigned char *s, size_t len, CodePoints &out) {
	// Example: E2 82 AC gives need 2 and cp 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) |
	// 0x2C = 0x20AC.
	size_t i = 0;
	while (i < len) {
		const unsigned char lead = s[i];
		if (lead < 0x80) {
			out += lead;
			++i;
			continue;
		}
		// The allowed range of the first continuation byte excludes overlong
		// forms (E0, F0), surrogates (ED) and values past U+10FFFF (F4).
		size_t need;
		u32char_type_t cp;
		unsigned char lo = 0x80, hi = 0xBF;
		// C0, C1, F5 to FF and stray continuation bytes 80 to BF reach the final else branch and
		// become one U+FFFD each.
		if (lead >= 0xC2 && lead <= 0xDF) {
			need = 1;
			cp = lead & 0x1F;
		} else if (lead >= 0xE0 && lead <= 0xEF) {
			need = 2;
			cp = lead & 0x0F;
			if (lead == 0xE0)
				lo = 0xA0;
			else if (lead == 0xED)
				hi = 0x9F;
		} else if (lead >= 0xF0 && lead <= 0xF4) {
			need = 3;
			cp = lead & 0x07;
			if (lead == 0xF0)
				lo = 0x90;
			else if (lead == 0xF4)
				hi = 0x8F;
		} else {
			out += kReplacementChar;
			++i;
			continue;
		}
		// One U+FFFD per maximal ill-formed prefix; the byte that broke the
		// sequence is read again as the start of the next one.
		size_t j = i + 1;
		bool complete = true;
		for (size_t k = 0; k < need; ++k, ++j) {
			if (j >= len || s[j] < lo || s[j] > hi) {
				complete = false;
				break;
			}
			cp = (cp << 6) | (s[j] & 0x3F);
			// Only the first continuation byte has a narrowed range; the ones after it take the
			// full 80 to BF.
			lo = 0x80;
			hi = 0xBF;
		}
		out += complete ? cp : kReplacementChar;
		// On a break, j points at the offending byte, so it is not consumed: E2 41 decodes to
		// U+FFFD followed by 'A'.
		i = j;
	}
}

void encodeUtf8(const u32char_type_t *chars, size_t len, std::string &out) {
	for (size_t i = 0; i < len; ++i) {
		const u32char_type_t c = chars[i];
		if (c < 0x80) {
			out += (char)c;
		} else if (c < 0x800) {
			out += (char)(0xC0 | (c >> 6));
			out += (char)(0x80 | (c & 0x3F));
		} else if (c >= 0xD800 && c <= 0xDFFF) {
			out += kUnmappableByte;
		} else if (c < 0x10000) {
			out += (char)(0xE0 | (c >> 12));
			out += (char)(0x80 | ((c >> 6) & 0x3F));
			out += (char)(0x80 | (c & 0x3F));
		} else if (c <= 0x10FFFF) {
			out += (char)(0xF0 | (c >> 18));
			out += (char)(0x80 | ((c >> 12) & 0x3F));
			out += (char)(0x80 | ((c >> 6) & 0x3F));
			out += (char)(0x80 | (c & 0x3F));
		} else {
			out += kUnmappableByte;
		}
	}
}

// ---- single-byte pages ----

void decodeSingleByte(const SingleByteTable &table, const unsigned char *s, size_t len, CodePoints &out) {
	// Bytes below 0x80 pass through as ASCII; only the upper half is looked up.
	for (size_t i = 0; i < len; ++i)
		out += s[i] < 0x80 ? s[i] : table.upperHalf[s[i] - 0x80];
}

// Code point -> byte for each table, sorted by code point, built once.
typedef std::vector<std::pair<u32char_type_t, unsigned char>> ReverseTable;

// The vector is built once, on the first call, under the language's thread-safe static
// initialisation. Table entries equal to U+FFFD are skipped, so encoding U+FFFD gives '?'.
const ReverseTable &reverseTable(size_t index) {
	static const std::vector<ReverseTable> tables = [] {
		std::vector<ReverseTable> all(kSingleByteTableCount);
		for (size_t t = 0; t < kSingleByteTableCount; ++t) {
			for (unsigned b = 0x80; b < 0x100; ++b) {
				const u32char_type_t cp = kSingleByteTables[t].upperHalf[b - 0x80];
				if (cp != kReplacementChar)
					all[t].emplace_back(cp, (unsigned char)b);
			}
			std::sort(all[t].begin(), all[t].end());
		}
		return all;
	}();
	return tables[index];
}

void encodeSingleByte(const SingleByteTable &table, const u32char_type_t *chars, size_t len, std::string &out) {
	// The index comes from pointer arithmetic, so table must be an element of kSingleByteTables,
	// as findTable returns.
	const ReverseTable &reverse = reverseTable(&table - kSingleByteTables);
	for (size_t i = 0; i < len; ++i) {
		const u32char_type_t c = chars[i];
		if (c < 0x80) {
			out += (char)c;
			continue;
		}
		// Searching with byte 0 finds the first pair for c, so when several bytes map to one code
		// point the lowest byte wins.
		const auto it = std::lower_bound(reverse.begin(), reverse.end(), std::make_pair(c, (unsigned char)0));
		out += (it != reverse.end() && it->first == c) ? (char)it->second : kUnmappableByte;
	}
}

// ---- double-byte pages, through iconv ----

// An iconv descriptor carries shift state, so each one is used by one caller
// at a time; descriptors are opened on first use and kept for the process.
struct IconvConverter {
	std::mutex mutex;
	// -1 means not opened yet or iconv_open failed; tried stops a failed page from being retried.
	iconv_t cd = (iconv_t)-1;
	bool tried = false;
};

const char *iconvName(CodePage page) {
	switch (page) {
	case kWindows932:
		return "CP932";
	case kWindows936:
		return "CP936";
	case kWindows949:
		return "CP949";
	case kWindows950:
		return "CP950";
	default:
		return nullptr;
	}
}

// Each page has two converters: decoding uses slot * 2 and encoding slot * 2 + 1, so the eight
// converters cover four pages. Callers reach this only for pages that iconvName names.
int iconvSlot(CodePage page) {
	switch (page) {
	case kWindows932:
		return 0;
	case kWindows936:
		return 1;
	case kWindows949:
		return 2;
	case kWindows950:
		return 3;
	default:
		return -1;
	}
}

// Locks and returns the converter, or null (with a warning on the first try)
// when the C library lacks the page.
IconvConverter *lockConverter(CodePage page, bool toUnicode, std::unique_lock<std::mutex> &lock) {
	static std::array<IconvConverter, 8> converters;
	IconvConverter &conv = converters[iconvSlot(page) * 2 + (toUnicode ? 0 : 1)];
	// The lock moves out to the caller, so the mutex stays held for the whole conversion.
	lock = std::unique_lock<std::mutex>(conv.mutex);
	if (!conv.tried) {
		conv.tried = true;
		conv.cd = toUnicode ? iconv_open("UTF-32LE", iconvName(page)) : iconv_open(iconvName(page), "UTF-32LE");
		if (conv.cd == (iconv_t)-1)
			warning("Code page %s is not available from iconv; its text will show as replacement characters", iconvName(page));
	}
	if (conv.cd == (iconv_t)-1)
		return nullptr;
	// The previous user may have left the descriptor mid-sequence.
	iconv(conv.cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
	return &conv;
}

void decodeIconv(CodePage page, const char *bytes, size_t len, CodePoints &out) {
	std::unique_lock<std::mutex> lock;
	IconvConverter *conv = lockConverter(page, true, lock);
	if (!conv) {
		// Without a converter, ASCII still decodes and every other byte becomes U+FFFD.
		for (size_t i = 0; i < len; ++i)
			out += (unsigned char)bytes[i] < 0x80 ? (unsigned char)bytes[i] : kReplacementChar;
		return;
	}
	char *in = const_cast<char *>(bytes); // iconv's prototype; it does not write the input
	size_t inLeft = len;
	char buffer[1024];
	while (inLeft > 0) {
		char *outPtr = buffer;
		size_t outLeft = sizeof(buffer);
		const size_t r = iconv(conv->cd, &in, &inLeft, &outPtr, &outLeft);
		// errno is read at once, before anything else can overwrite it.
		const int err = errno;
		// Only whole 4-byte units are read, built little-endian to match UTF-32LE whatever the
		// host order.
		for (const char *p = buffer; p + 4 <= outPtr; p += 4) {
			const unsigned char *u = (const unsigned char *)p;
			out += (u32char_type_t)u[0] | ((u32char_type_t)u[1] << 8) | ((u32char_type_t)u[2] << 16) | ((u32char_type_t)u[3] << 24);
		}
		// E2BIG only means the 1024-byte buffer filled up; the loop goes on with an empty buffer.
		if (r != (size_t)-1 || err == E2BIG)
			continue;
		out += kReplacementChar;
		if (err != EILSEQ)
			break; // EINVAL: the input ends inside a character
		// Skip only the lead byte: what follows may be a valid character.
		++in;
		// One byte is dropped and the descriptor reset, then conversion resumes at the next byte.
		--inLeft;
		iconv(conv->cd, nullptr, nullptr, nullptr, nullptr);
	}
}

void encodeIconv(CodePage page, const u32char_type_t *chars, size_t len, std::string &out) {
	std::unique_lock<std::mutex> lock;
	IconvConverter *conv = lockConverter(page, false, lock);
	if (!conv) {
		for (size_t i = 0; i < len; ++i)
			out += chars[i] < 0x80 ? (char)chars[i] : kUnmappableByte;
		return;
	}
	std::string input;
	// Code points are laid out as UTF-32LE bytes, e.g. U+20AC becomes AC 20 00 00.
	input.reserve(len * 4);
	for (size_t i = 0; i < len; ++i) {
		const u32char_type_t c = chars[i];
		input += (char)(c & 0xFF);
		input += (char)((c >> 8) & 0xFF);
		input += (char)((c >> 16) & 0xFF);
		input += (char)((c >> 24) & 0xFF);
	}
	char *in = input.data();
	size_t inLeft = input.size();
	char buffer[1024];
	while (inLeft > 0) {
		char *outPtr = buffer;
		size_t outLeft = sizeof(buffer);
		const size_t r = iconv(conv->cd, &in, &inLeft, &outPtr, &outLeft);
		const int err = errno;
		out.append(buffer, outPtr);
		if (r != (size_t)-1 || err == E2BIG)
			continue;
		out += kUnmappableByte;
		// A rejected character is skipped one whole 4-byte unit at a time; anything else ends the
		// conversion.
		if (err != EILSEQ || inLeft < 4)
			break;
		in += 4;
		inLeft -= 4;
		iconv(conv->cd, nullptr, nullptr, nullptr, nullptr);
	}
	// Return to the initial shift state (a no-op for these pages).
	char *outPtr = buffer;
	size_t outLeft = sizeof(buffer);
	// With a null input, iconv writes any shift sequence needed to end the output.
	iconv(conv->cd, nullptr, nullptr, &outPtr, &outLeft);
	out.append(buffer, outPtr);
}

} // namespace

// Examples: " Windows-1252 " trims and lowercases to "windows-1252", loses its prefix and matches
// "1252"; "cp932" and "932" both give kWindows932. Anything unmatched gives kCodePageInvalid.
CodePage parseCodePage(const String &name) {
	String n(name);
	n.trim();
	n.toLowercase();
	if (n == "utf-8" || n == "utf8")
		return kUtf8;
	if (n == "iso-8859-1" || n == "iso8859-1" || n == "latin1" || n == "latin-1")
		return kISO8859_1;
	if (n.hasPrefix("windows-"))
		n = n.substr(8);
	else if (n.hasPrefix("cp"))
		n = n.substr(2);
	for (const PageName &entry : kPageNames)
		if (entry.number && n == entry.number)
			return entry.page;
	return kCodePageInvalid;
}

const char *getCodePageName(CodePage page) {
	for (const PageName &entry : kPageNames)
		if (entry.page == page)
			return entry.display;
	// Pages missing from kPageNames, including kCodePageInvalid, get this name.
	return "invalid";
}

bool isSingleByteCodePage(CodePage page) {
	// ISO-8859-1 counts as single-byte even though it is tested apart from the table search.
	return page == kISO8859_1 || findTable(page) != nullptr;
}

U32String decodeCodePage(const char *bytes, size_t len, CodePage page) {
	if (!bytes || len == 0)
		return U32String();
	const unsigned char *s = (const unsigned char *)bytes;
	CodePoints out;
	out.reserve(len);
	if (page == kUtf8) {
		decodeUtf8(s, len, out);
	} else if (const SingleByteTable *table = findTable(page)) {
		decodeSingleByte(*table, s, len, out);
	} else if (iconvName(page)) {
		decodeIconv(page, bytes, len, out);
	} else {
		if (page != kISO8859_1)
			warning("decodeCodePage: unknown code page %d, reading the text as Latin-1", (int)page);
		// Each Latin-1 byte has the same value as its code point, so the bytes are copied as they
		// are.
		out.assign(s, s + len);
	}
	return U32String(out.data(), (uint32)out.size());
}

String encodeCodePage(const u32char_type_t *chars, size_t len, CodePage page) {
	if (!chars || len == 0)
		return String();
	std::string out;
	out.reserve(len);
	if (page == kUtf8) {
		encodeUtf8(chars, len, out);
	} else if (const SingleByteTable *table = findTable(page)) {
		encodeSingleByte(*table, chars, len, out);
	} else if (iconvName(page)) {
		encodeIconv(page, chars, len, out);
	} else {
		if (page != kISO8859_1)
			warning("encodeCodePage: unknown code page %d, writing the text as Latin-1", (int)page);
		for (size_t i = 0; i < len; ++i)
			out += chars[i] < 0x100 ? (char)chars[i] : kUnmappableByte;
	}
	return String(std::move(out));
}

} // namespace Common
