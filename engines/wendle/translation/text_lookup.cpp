/*
 * Turns a screen text into a translation key, looks the key up in the active package's string
 * table and returns either the UTF-8 translation or the game's own text. Plain lookups go through
 * translateKey. The two formatting entry points first try a translated format, then fall back to
 * the executable's format, which they fill in before decoding it with the executable's code page.
 * isIntOnlyPrintfFormat guards every printf call, so a format is only used when it asks for no
 * arguments other than the ints passed.
 */
#include "translation/text_lookup.h"

#include "translation/translation_package.h"

#include <cstring>
#include <string>

namespace Olm {

namespace {

/** The translated text for `key`, or null while inactive, absent or empty. */
const char *lookUpTranslation(const TranslatedTextSource &source, const Common::String &key) {
	if (!source.isTextTranslationActive())
		return nullptr;
	const char *text = source.textTranslationData().strings.getString(key);
	// An empty string counts as missing, so a blank entry shows the game's own text rather than
	// nothing.
	return text && *text ? text : nullptr;
}

Common::String systemKey(const char *name) {
	return Common::String("system.") + name;
}

Common::U32String translateKey(const TranslatedTextSource &source, const Common::String &key,
                               const Common::U32String &untranslated, bool *translated) {
	if (translated)
		*translated = false;
	const char *text = lookUpTranslation(source, key);
	if (!text)
		return untranslated;
	if (translated)
		*translated = true;
	return Common::U32String(text);
}

void replaceAll(std::string &text, const char *token, const Common::String &value) {
	const size_t tokenLength = std::strlen(token);
	// The search resumes just after the inserted value, so a value that itself contains the token
	// is not expanded again. For example, after "{min}" becomes "05", scanning continues right
	// after "05".
	for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
		text.replace(at, tokenLength, value.toStdString());
}

} // namespace

bool isIntOnlyPrintfFormat(const char *format, int maxConversions) {
	int conversions = 0;
	for (const char *p = format; *p; ++p) {
		if (*p != '%')
			continue;
		// Steps onto the character after '%'. For a trailing '%' this is the terminator, which the
		// check below rejects.
		++p;
		if (*p == '%')
			continue;
		while (*p && std::strchr("-+ #0", *p))
			++p;
		while (*p >= '0' && *p <= '9')
			++p;
		if (*p == '.') {
			++p;
			while (*p >= '0' && *p <= '9')
				++p;
		}
		// 'h' and "hh" still take a promoted int; '*', 'l', 'j' and the rest ask for more or other arguments.
		for (int length = 0; length < 2 && *p == 'h'; ++length)
			++p;
		// For example, "%5.2d" and "%hhx" pass here, while "%s", "%ld" and "%*d" return false.
		if (!*p || !std::strchr("diouxXc", *p))
			return false;
		// A conversion is counted only after it is accepted, and "%%" is never counted. So "100%%"
		// with maxConversions 1 holds no conversion and passes.
		if (++conversions > maxConversions)
			return false;
	}
	return true;
}

Common::String buildTextTranslationKey(TextTranslationType type, uint a, uint b) {
	switch (type) {
	case kTextTranslationSceneChoice:
		// With a = 3 and b = 7 this gives "scene_choices.3.7".
		return Common::String::format("scene_choices.%u.%u", a, b);
	case kTextTranslationMap:
		return Common::String::format("map.%u", a);
	case kTextTranslationGameOver:
		return Common::String::format("game_over.%u", a);
	case kTextTranslationSceneChoiceMove:
		return systemKey("scene_choice_move");
	}
	return Common::String();
}

Common::U32String translateTextForDisplay(const TranslatedTextSource &source, TextTranslationType type, uint a,
                                          uint b, const Common::U32String &untranslated, bool *translated) {
	return translateKey(source, buildTextTranslationKey(type, a, b), untranslated, translated);
}

Common::U32String translateSystemTextForDisplay(const TranslatedTextSource &source, const char *name,
                                                const Common::U32String &untranslated, bool *translated) {
	return translateKey(source, systemKey(name), untranslated, translated);
}

Common::U32String formatSystemTextForDisplay(const TranslatedTextSource &source, const char *name,
                                             const Common::String &executableFormat, int value) {
	const char *text = lookUpTranslation(source, systemKey(name));
	// The translated text is UTF-8 and is formatted directly. Only the executable's bytes go
	// through the code-page decoder, and only after formatting.
	if (text && isIntOnlyPrintfFormat(text, 1))
		return Common::U32String(Common::String::format(text, value));
	if (!isIntOnlyPrintfFormat(executableFormat.c_str(), 1))
		return source.decodeExecutableTextForDisplay(executableFormat);
	return source.decodeExecutableTextForDisplay(Common::String::format(executableFormat.c_str(), value));
}

Common::U32String formatSystemClockTextForDisplay(const TranslatedTextSource &source, const char *name,
                                                  const Common::String &executableFormat, int slot, int day,
                                                  int minutes) {
	const char *text = lookUpTranslation(source, systemKey(name));
	if (text) {
		// Worked example: minutes 1530 wraps to 90, giving hour24 1, hour12 1, minute 30 and "AM".
		// Minutes 780 gives hour24 13, hour12 1 and "PM". Hours 0 and 12 both show as 12 in
		// hour12.
		const int minuteOfDay = minutes % 1440;
		const int hour24 = minuteOfDay / 60;
		const int hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
		const int minute = minuteOfDay - 60 * hour24;
		std::string line(text);
		replaceAll(line, "{slot}", Common::String::format("%d", slot));
		replaceAll(line, "{day}", Common::String::format("%d", day + 10));
		replaceAll(line, "{hour24}", Common::String::format("%d", hour24));
		replaceAll(line, "{hour12}", Common::String::format("%d", hour12));
		replaceAll(line, "{min}", Common::String::format("%02d", minute));
		replaceAll(line, "{ampm}", hour24 < 12 ? "AM" : "PM");
		return Common::U32String(Common::String(std::move(line)));
	}
	if (!isIntOnlyPrintfFormat(executableFormat.c_str(), 4))
		return source.decodeExecutableTextForDisplay(executableFormat);
	// Unlike the translated path, the executable's format gets the minutes without wrapping, so
	// 1530 is passed as hour 25, minute 30.
	const int hour = minutes / 60;
	const int minute = minutes - 60 * hour;
	return source.decodeExecutableTextForDisplay(
	    Common::String::format(executableFormat.c_str(), slot, day, hour, minute));
}

} // namespace Olm
