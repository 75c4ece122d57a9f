// Texts from the game's executable and their translated replacements.

#include "olm.h"

#include "common/stream.h"

#include <cstring>
#include <memory>

namespace Olm {

bool OlmEngine::loadExecutableDataTables() {
	const ExecutableLayout &layout = isKorean() ? kKoreanExecutableLayout : kJapaneseExecutableLayout;
	_texts.codePage = layout.codePage;
	Common::Array<byte> image;
	if (!loadByteFile(layout.fileName, image))
		return false;
	return readExecutableTexts(image, layout, _texts);
}

Common::U32String OlmEngine::decodeExecutableTextForDisplay(const Common::String &raw) const {
	return Common::decodeCodePage(raw.c_str(), raw.size(), _texts.codePage);
}

namespace {

const char *lookupTranslation(const TranslationPackage *package, bool active, const Common::String &key) {
	if (!active || !package || key.empty())
		return nullptr;
	const char *text = package->getString(key);
	return text && *text ? text : nullptr;
}

void replaceAll(Common::String &text, const char *token, const Common::String &value) {
	Common::String result;
	const size_t tokenLength = strlen(token);
	size_t from = 0;
	for (size_t at = text.find(token); at != Common::String::npos; at = text.find(token, from)) {
		result += Common::String(text.c_str() + from, at - from);
		result += value;
		from = at + tokenLength;
	}
	result += Common::String(text.c_str() + from);
	text = result;
}

} // namespace

Common::U32String OlmEngine::translateTextForDisplay(TextTranslationType type, uint a, uint b,
                                                     const Common::U32String &untranslated, bool *translated) const {
	if (translated)
		*translated = false;
	if (const char *text = lookupTranslation(_translation.get(), _translationLoaded, textTranslationKey(type, a, b))) {
		if (translated)
			*translated = true;
		return Common::U32String(text);
	}
	return untranslated;
}

Common::U32String OlmEngine::translateSystemTextForDisplay(const char *name, const Common::U32String &untranslated,
                                                           bool *translated) const {
	if (translated)
		*translated = false;
	if (const char *text = lookupTranslation(_translation.get(), _translationLoaded,
	                                         Common::String::format("system.%s", name))) {
		if (translated)
			*translated = true;
		return Common::U32String(text);
	}
	return untranslated;
}

Common::U32String OlmEngine::formatSystemTextForDisplay(const char *name, const Common::String &executableFormat,
                                                        int value) const {
	const char *text =
	    lookupTranslation(_translation.get(), _translationLoaded, Common::String::format("system.%s", name));
	// A package's text becomes a format only when it asks for no more than the one int given.
	if (text && isSafeIntFormat(text))
		return Common::U32String(Common::String::format(text, value).c_str());
	if (!isSafeIntFormat(executableFormat.c_str()))
		return decodeExecutableTextForDisplay(executableFormat);
	return decodeExecutableTextForDisplay(Common::String::format(executableFormat.c_str(), value));
}

Common::U32String OlmEngine::formatSystemClockTextForDisplay(const char *name, const Common::String &executableFormat,
                                                             int slot, int day, int minutes) const {
	const char *text =
	    lookupTranslation(_translation.get(), _translationLoaded, Common::String::format("system.%s", name));
	if (text) {
		const int m = minutes % 1440;
		const int hour24 = m / 60;
		const int hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
		Common::String result(text);
		replaceAll(result, "{slot}", Common::String::format("%d", slot));
		replaceAll(result, "{day}", Common::String::format("%d", day + 10));
		replaceAll(result, "{hour24}", Common::String::format("%d", hour24));
		replaceAll(result, "{hour12}", Common::String::format("%d", hour12));
		replaceAll(result, "{min}", Common::String::format("%02d", m - 60 * hour24));
		replaceAll(result, "{ampm}", hour24 < 12 ? "AM" : "PM");
		return Common::U32String(result.c_str());
	}
	if (!isSafeIntFormat(executableFormat.c_str(), 4))
		return decodeExecutableTextForDisplay(executableFormat);
	const int hour = minutes / 60;
	return decodeExecutableTextForDisplay(
	    Common::String::format(executableFormat.c_str(), slot, day, hour, minutes - 60 * hour));
}

} // namespace Olm
