/*
 * Converts languages and platforms between enum values, short codes and English names, and builds
 * or searches the two-byte GUI-option codes. Each lookup is a linear scan of a constant table.
 * Parsing ignores case and falls back to the unknown value. A platform lookup that finds nothing
 * yields the first table row, the unknown platform. The GUI-option helpers use findLanguage() and
 * findPlatform() to leave out values the tables do not hold.
 */
#include "common/language.h"

#include "common/types.h"

namespace Common {

namespace {

struct LanguageInfo {
	Language lang;
	const char *code;
	const char *description;
};

// Codes "gb" and "us" name the English variants, "br" Brazilian Portuguese,
// "jp" Japanese, "cn"/"tw" the two Chinese scripts: existing config files and
// data catalogues use these country-style codes.
const LanguageInfo kLanguages[] = {
	{AR_ARB, "ar", "Arabic"},
	{BG_BUL, "bg", "Bulgarian"},
	{CA_ESP, "ca", "Catalan"},
	{CS_CZE, "cs", "Czech"},
	{DA_DNK, "da", "Danish"},
	{DE_DEU, "de", "German"},
	{EL_GRC, "el", "Greek"},
	{EN_ANY, "en", "English"},
	{EN_GRB, "gb", "English (GB)"},
	{EN_USA, "us", "English (US)"},
	{ES_ESP, "es", "Spanish"},
	{ET_EST, "et", "Estonian"},
	{EU_ESP, "eu", "Basque"},
	{FA_IRN, "fa", "Persian"},
	{FI_FIN, "fi", "Finnish"},
	{FR_FRA, "fr", "French"},
	{GL_ESP, "gl", "Galician"},
	{HE_ISR, "he", "Hebrew"},
	{HR_HRV, "hr", "Croatian"},
	{HU_HUN, "hu", "Hungarian"},
	{IT_ITA, "it", "Italian"},
	{JA_JPN, "jp", "Japanese"},
	{KO_KOR, "ko", "Korean"},
	{LT_LTU, "lt", "Lithuanian"},
	{LV_LVA, "lv", "Latvian"},
	{MS_MYS, "ms", "Malay"},
	{NB_NOR, "nb", "Norwegian"},
	{NL_NLD, "nl", "Dutch"},
	{PL_POL, "pl", "Polish"},
	{PT_BRA, "br", "Portuguese (Brazil)"},
	{PT_PRT, "pt", "Portuguese"},
	{RU_RUS, "ru", "Russian"},
	{SK_SVK, "sk", "Slovak"},
	{SV_SWE, "sv", "Swedish"},
	{TR_TUR, "tr", "Turkish"},
	{UK_UKR, "uk", "Ukrainian"},
	{ZH_CHN, "cn", "Chinese (Simplified)"},
	{ZH_TWN, "tw", "Chinese (Traditional)"},
};

struct PlatformInfo {
	Platform platform;
	const char *code;
	const char *description;
};

// The first row doubles as the fallback that findPlatform() returns for unlisted values, so it
// must stay the unknown platform.
const PlatformInfo kPlatforms[] = {
	{kPlatformUnknown, "unknown", "Unknown"},
	{kPlatformAtariST, "atari", "Atari ST"},
	{kPlatformAmiga, "amiga", "Amiga"},
	{kPlatformApple2GS, "apple2gs", "Apple IIgs"},
	{kPlatformC64, "c64", "Commodore 64"},
	{kPlatformFMTowns, "fmtowns", "FM Towns"},
	{kPlatformPC98, "pc98", "PC-98"},
	{kPlatformLinux, "linux", "Linux"},
	{kPlatformWindows, "windows", "Windows"},
	{kPlatformDOS, "pc", "DOS"},
	{kPlatformMacintosh, "macintosh", "Macintosh"},
	{kPlatformSegaCD, "segacd", "Sega CD"},
	{kPlatformPlayStation, "playstation", "PlayStation"},
	{kPlatform3DO, "3do", "3DO"},
};

// Other spellings parsePlatform() accepts; getPlatformCode() never returns them.
const PlatformInfo kPlatformAliases[] = {
	{kPlatformDOS, "dos", nullptr},
	{kPlatformDOS, "ibm", nullptr},
	{kPlatformWindows, "win", nullptr},
	{kPlatformMacintosh, "mac", nullptr},
	{kPlatformAtariST, "atarist", nullptr},
	{kPlatformFMTowns, "towns", nullptr},
	{kPlatformSegaCD, "megacd", nullptr},
	{kPlatformPlayStation, "psx", nullptr},
};

const LanguageInfo *findLanguage(Language lang) {
	for (const LanguageInfo &info : kLanguages)
		if (info.lang == lang)
			return &info;
	return nullptr;
}

// Returning a reference to row 0 on a miss lets callers read a code and name without a null check.
// A caller that needs to tell a miss apart compares the returned platform with the one it asked
// for.
const PlatformInfo &findPlatform(Platform platform) {
	for (const PlatformInfo &info : kPlatforms)
		if (info.platform == platform)
			return info;
	return kPlatforms[0];
}

String twoByteCode(byte prefix, int value) {
	String code;
	code += (char)prefix;
	// The second byte is the value offset by 0x80. Example: DE_DEU (5) gives the language prefix
	// followed by 0x85, and kPlatformDOS (0x0a) gives the platform prefix followed by 0x8A.
	code += (char)(0x80 + value);
	return code;
}

} // namespace

Language parseLanguage(const String &code) {
	// Example: "DE" and "de" both give DE_DEU, while "en" gives EN_ANY and "gb" gives EN_GRB.
	for (const LanguageInfo &info : kLanguages)
		if (code.equalsIgnoreCase(info.code))
			return info.lang;
	return UNK_LANG;
}

const char *getLanguageCode(Language lang) {
	const LanguageInfo *info = findLanguage(lang);
	return info ? info->code : "";
}

const char *getLanguageDescription(Language lang) {
	const LanguageInfo *info = findLanguage(lang);
	return info ? info->description : nullptr;
}

Platform parsePlatform(const String &code) {
	for (const PlatformInfo &info : kPlatforms)
		if (code.equalsIgnoreCase(info.code))
			return info.platform;
	// Aliases are searched after the main codes, so "dos" and "pc" both give kPlatformDOS while
	// getPlatformCode() still returns "pc".
	for (const PlatformInfo &info : kPlatformAliases)
		if (code.equalsIgnoreCase(info.code))
			return info.platform;
	return kPlatformUnknown;
}

const char *getPlatformCode(Platform platform) {
	return findPlatform(platform).code;
}

const char *getPlatformDescription(Platform platform) {
	return findPlatform(platform).description;
}

int parseRotationMode(const String &mode) {
	static const struct {
		const char *text;
		int degrees;
	} kRotations[] = {{"90", 90}, {"180", 180}, {"270", 270}};
	// The comparison is exact and case-sensitive, so " 90" or "90deg" give 0.
	for (const auto &rotation : kRotations)
		if (mode == rotation.text)
			return rotation.degrees;
	return 0;
}

bool checkGameGUIOption(const String &option, const String &guiOptions) {
	// An empty option would match at position 0 of any string, so it is rejected first.
	if (option.empty())
		return false;
	// Step code by code so that the second byte of one code followed by the
	// first of the next never reads as a third code.
	uint32 pos = 0;
	while (pos < guiOptions.size()) {
		// The length check keeps substr() inside the string when fewer bytes remain than the
		// option has.
		if (guiOptions.size() - pos >= option.size() &&
		    guiOptions.view().substr(pos, option.size()) == option.view())
			return true;
		byte lead = (byte)guiOptions[pos];
		bool twoByte = lead == kGUIOGameOptionPrefix || lead == kGUIOLanguagePrefix || lead == kGUIOPlatformPrefix;
		// Example: for GUIO_GAMEOPTIONS1 followed by GUIO_GAMEOPTIONS2, the loop tests positions 0
		// and 2. Position 1, where one code's second byte meets the next code's prefix, is never
		// tested.
		pos += twoByte ? 2 : 1;
	}
	return false;
}

String getGameGUIOptionsDescriptionLanguages(const List<Language> &langs) {
	String desc;
	for (Language lang : langs)
		if (findLanguage(lang))
			desc += twoByteCode(kGUIOLanguagePrefix, lang);
	return desc;
}

String getGameGUIOptionsDescriptionPlatform(Platform platform) {
	// The second test catches values the table lacks, because findPlatform() then returns the
	// unknown row.
	if (platform == kPlatformUnknown || findPlatform(platform).platform != platform)
		return String();
	return twoByteCode(kGUIOPlatformPrefix, platform);
}

} // namespace Common
