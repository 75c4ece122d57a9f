// Texts from the game's executable and their translated replacements.

#include "olm.h"

#include "common/stream.h"

namespace Olm {

// The code page is stored before the file is read, so decoding uses the right page even when
// loading fails. The result is false when the executable is missing or readExecutableTexts misses
// a required table.
bool OlmEngine::loadExecutableDataTables() {
	const ExecutableLayout &layout = isKorean() ? kKoreanExecutableLayout : kJapaneseExecutableLayout;
	_texts.codePage = layout.codePage;
	Common::Array<byte> image;
	if (!loadByteFile(layout.fileName, image))
		return false;
	return readExecutableTexts(image, layout, _texts);
}

// Decodes raw executable bytes using the code page of the build's layout, which
// loadExecutableDataTables stores.
Common::U32String OlmEngine::decodeExecutableTextForDisplay(const Common::String &raw) const {
	return Common::decodeCodePage(raw.c_str(), raw.size(), _texts.codePage);
}

// This method and the three below pass the engine itself on to the free functions of the same
// names.
Common::U32String OlmEngine::translateTextForDisplay(TextTranslationType type, uint a, uint b,
                                                     const Common::U32String &untranslated, bool *translated) const {
	return Olm::translateTextForDisplay(*this, type, a, b, untranslated, translated);
}

Common::U32String OlmEngine::translateSystemTextForDisplay(const char *name, const Common::U32String &untranslated,
                                                           bool *translated) const {
	return Olm::translateSystemTextForDisplay(*this, name, untranslated, translated);
}

Common::U32String OlmEngine::formatSystemTextForDisplay(const char *name, const Common::String &executableFormat,
                                                        int value) const {
	return Olm::formatSystemTextForDisplay(*this, name, executableFormat, value);
}

Common::U32String OlmEngine::formatSystemClockTextForDisplay(const char *name, const Common::String &executableFormat,
                                                             int slot, int day, int minutes) const {
	return Olm::formatSystemClockTextForDisplay(*this, name, executableFormat, slot, day, minutes);
}

} // namespace Olm
