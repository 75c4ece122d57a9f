#ifndef COMMON_CODEPAGE_H
#define COMMON_CODEPAGE_H

#include "common/types.h"

#include <cstddef>

// Code pages the plug-ins name by number. The values are part of the plug-in
// interface (game data and configuration store them), so never renumber.
//
// Single-byte pages convert through 256-entry tables (codepage_tables.cpp);
// the Far-East double-byte pages go through the C library's iconv at run time.

namespace Common {

class String;
class U32String;

typedef uint32 u32char_type_t;

enum CodePage {
	kCodePageInvalid = -1,
	kUtf8 = 0,
	kWindows1250 = 1,
	kWindows1251 = 2,
	kWindows1252 = 3,
	kWindows1253 = 4,
	kWindows1254 = 5,
	kWindows1255 = 6,
	kWindows1256 = 7,
	kWindows1257 = 8,
	kWindows932 = 9,  // Shift-JIS with the Windows extensions
	kWindows936 = 10, // GBK
	kWindows949 = 11, // Unified Hangul Code
	kWindows950 = 12, // Big5
	kDos850 = 18,     // DOS Western European
	kDos852 = 19,     // DOS Central European
	kDos862 = 20,     // DOS Hebrew
	kDos866 = 21,     // DOS Cyrillic
	kISO8859_1 = 22   // Latin-1: every byte is the code point of the same value
};

/**
 * Parses a code-page name as configuration and game data write it, ignoring
 * case: the bare Windows/DOS number ("1252", "932", "850"), optionally prefixed
 * by "cp" or "windows-", or "utf-8"/"utf8", or "iso-8859-1"/"latin1".
 * Anything else gives kCodePageInvalid.
 */
CodePage parseCodePage(const String &name);

/** A readable name ("CP850", "UTF-8"); "invalid" for an unknown value. */
const char *getCodePageName(CodePage page);

/** True for the pages whose characters are each one byte. */
bool isSingleByteCodePage(CodePage page);

/**
 * Decodes `len` bytes. Invalid or truncated sequences become U+FFFD, one per
 * maximal ill-formed subsequence; the input is never read past `len`.
 * An invalid page decodes as Latin-1 after a warning.
 */
U32String decodeCodePage(const char *bytes, size_t len, CodePage page);

/** Encodes code points; characters the page cannot hold become '?'. */
String encodeCodePage(const u32char_type_t *chars, size_t len, CodePage page);

} // namespace Common

#endif
