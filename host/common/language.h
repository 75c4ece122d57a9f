#ifndef COMMON_LANGUAGE_H
#define COMMON_LANGUAGE_H

#include "common/list.h"
#include "common/str.h"

// Languages, platforms and the GUI-option codes that describe a game.
//
// The numeric values are shared with the plug-ins and their saved games, so
// they never change. Languages 3..28 are contiguous (a plug-in indexes a table
// by `language - CS_CZE`); codes are matched without regard to case.

namespace Common {

enum Language : int {
	UNK_LANG = -1,
	AR_ARB = 0,
	BG_BUL = 1,
	CA_ESP = 2,
	CS_CZE = 3,
	DA_DNK = 4,
	DE_DEU = 5,
	EL_GRC = 6,
	EN_ANY = 7,
	EN_GRB = 8,
	EN_USA = 9,
	ES_ESP = 10,
	ET_EST = 11,
	EU_ESP = 12,
	FA_IRN = 13,
	FI_FIN = 14,
	FR_FRA = 15,
	GL_ESP = 16,
	HE_ISR = 17,
	HR_HRV = 18,
	HU_HUN = 19,
	IT_ITA = 20,
	JA_JPN = 21,
	KO_KOR = 22,
	LT_LTU = 23,
	LV_LVA = 24,
	MS_MYS = 25,
	NB_NOR = 26,
	NL_NLD = 27,
	PL_POL = 28,
	PT_BRA = 29,
	PT_PRT = 30,
	RU_RUS = 31,
	SK_SVK = 32,
	SV_SWE = 33,
	TR_TUR = 34,
	UK_UKR = 35,
	ZH_CHN = 36,
	ZH_TWN = 37
};

/** The language with this code ("de", "gb", ...), or UNK_LANG. */
Language parseLanguage(const String &code);
/** The language's code; "" for UNK_LANG and values outside the table. */
const char *getLanguageCode(Language lang);
/** The language's English name, or null for UNK_LANG and values outside the table. */
const char *getLanguageDescription(Language lang);

/**
 * Platforms. Only some values are fixed by the plug-ins: -1, 9, 0x13 (the
 * console CD platform) and 0x0a, 0x11, 0x15, 0x20 (written by a plug-in without
 * saying what they are). The names of 9, 0x0a, 0x11, 0x15 and 0x20, and the
 * values of Amiga and of the rest, are the host's own reading.
 */
enum Platform : int {
	kPlatformUnknown = -1,
	kPlatformAtariST = 0,
	kPlatformAmiga = 1,
	kPlatformApple2GS = 2,
	kPlatformC64 = 3,
	kPlatformFMTowns = 4,
	kPlatformPC98 = 5,
	kPlatformLinux = 6,
	kPlatformWindows = 9,
	kPlatformDOS = 0x0a,
	kPlatformMacintosh = 0x11,
	kPlatformSegaCD = 0x13,
	kPlatformPlayStation = 0x15,
	kPlatform3DO = 0x20
};

/** The platform with this code or alias ("pc", "dos", "amiga", ...), or kPlatformUnknown. */
Platform parsePlatform(const String &code);
/** The platform's code ("unknown" for kPlatformUnknown and values outside the table). */
const char *getPlatformCode(Platform platform);
/** The platform's name ("Unknown" for kPlatformUnknown and values outside the table). */
const char *getPlatformDescription(Platform platform);

/** Screen rotation from its config text: 0, 90, 180 or 270 degrees; anything else is 0. */
int parseRotationMode(const String &mode);

// GUI options: a game's "guioptions" string is a run of these codes. Game
// option n is the two bytes 0xDF, 0x80 + n - 1; a language is 0xDE, 0x80 +
// its value; a platform is 0xDD, 0x80 + its value. The second byte is offset
// by 0x80 so that no code contains a NUL or a control byte (the string is
// stored in the configuration file).
#define GUIO_NONE ""
#define GUIO_GAMEOPTIONS1 "\xDF\x80"
#define GUIO_GAMEOPTIONS2 "\xDF\x81"
#define GUIO_GAMEOPTIONS3 "\xDF\x82"
#define GUIO_GAMEOPTIONS4 "\xDF\x83"
#define GUIO_GAMEOPTIONS5 "\xDF\x84"
#define GUIO_GAMEOPTIONS6 "\xDF\x85"
#define GUIO_GAMEOPTIONS7 "\xDF\x86"
#define GUIO_GAMEOPTIONS8 "\xDF\x87"
#define GUIO_GAMEOPTIONS9 "\xDF\x88"
#define GUIO_GAMEOPTIONS10 "\xDF\x89"
#define GUIO_GAMEOPTIONS11 "\xDF\x8A"
#define GUIO_GAMEOPTIONS12 "\xDF\x8B"
#define GUIO_GAMEOPTIONS13 "\xDF\x8C"
#define GUIO_GAMEOPTIONS14 "\xDF\x8D"
#define GUIO_GAMEOPTIONS15 "\xDF\x8E"
#define GUIO_GAMEOPTIONS16 "\xDF\x8F"

const byte kGUIOGameOptionPrefix = 0xDF;
const byte kGUIOLanguagePrefix = 0xDE;
const byte kGUIOPlatformPrefix = 0xDD;

/** True when the code `option` (e.g. GUIO_GAMEOPTIONS4) is one of the codes in `guiOptions`. */
bool checkGameGUIOption(const String &option, const String &guiOptions);

/** The GUI-option codes of `langs`, in list order; unknown languages are left out. */
String getGameGUIOptionsDescriptionLanguages(const List<Language> &langs);

/** The GUI-option code of `platform`; "" for kPlatformUnknown and values outside the table. */
String getGameGUIOptionsDescriptionPlatform(Platform platform);

// updateGameGUIOptions() writes the active target's "guioptions" and so lives
// with the configuration manager, in common/gui_options.h.

} // namespace Common

#endif
