#ifndef WENDLE_TRANSLATION_TEXT_LOOKUP_H
#define WENDLE_TRANSLATION_TEXT_LOOKUP_H

#include "common/str.h"
#include "common/types.h"
#include "common/ustr.h"

namespace Olm {

class TextTranslationData;

/** Which key family a screen text belongs to. */
enum TextTranslationType : int {
	kTextTranslationSceneChoice = 0,     ///< "scene_choices.<set>.<label>"
	kTextTranslationMap = 1,             ///< "map.<label>"
	kTextTranslationGameOver = 2,        ///< "game_over.<message>"
	kTextTranslationSceneChoiceMove = 3  ///< "system.scene_choice_move"
};

/**
 * What the text lookups need of the engine. The engine object implements it
 * and keeps its lookups as one-line members forwarding here:
 *
 *   - isTextTranslationActive(): true only while the package loaded at
 *     start is in use (the engine's textTranslationActive);
 *   - textTranslationData(): the engine's one TextTranslationData;
 *   - decodeExecutableTextForDisplay(): bytes taken from the game's
 *     executable (all of them, zero bytes included) decoded with the
 *     executable's code page.
 */
class TranslatedTextSource {
public:
	virtual ~TranslatedTextSource() {}
	virtual bool isTextTranslationActive() const = 0;
	virtual const TextTranslationData &textTranslationData() const = 0;
	virtual Common::U32String decodeExecutableTextForDisplay(const Common::String &text) const = 0;
};

/** The key of a screen text; empty for an unknown type. */
Common::String buildTextTranslationKey(TextTranslationType type, uint a, uint b);

/**
 * The translated text (UTF-8) for the key of `type`, or a copy of
 * `untranslated` while no package is active or the key is missing or empty.
 * `translated` (may be null) tells which.
 */
Common::U32String translateTextForDisplay(const TranslatedTextSource &source, TextTranslationType type, uint a,
                                          uint b, const Common::U32String &untranslated, bool *translated);
/** As translateTextForDisplay for the key "system.<name>". */
Common::U32String translateSystemTextForDisplay(const TranslatedTextSource &source, const char *name,
                                                const Common::U32String &untranslated, bool *translated);

/**
 * "system.<name>" formatted with `value`, or the executable's format with it.
 * A format, translated or the executable's, is used only when it holds at
 * most one conversion, and that one for an int; "%%" is a percent sign. A
 * translated text that breaks this falls back to the executable's format; an
 * executable format that breaks it is shown as it is, unformatted.
 */
Common::U32String formatSystemTextForDisplay(const TranslatedTextSource &source, const char *name,
                                             const Common::String &executableFormat, int value);

/**
 * The save-slot clock line. A translated text fills "{slot}", "{day}" (the
 * day + 10), "{hour24}", "{hour12}", "{min}" and "{ampm}" from the minutes of
 * the day; the executable's format gets slot, day, hour and minute as four
 * ints (and is shown unformatted when it asks for anything else).
 */
Common::U32String formatSystemClockTextForDisplay(const TranslatedTextSource &source, const char *name,
                                                  const Common::String &executableFormat, int slot, int day,
                                                  int minutes);

/** Whether `format` holds at most `maxConversions` printf conversions, each for an int; "%%" does not count. */
bool isIntOnlyPrintfFormat(const char *format, int maxConversions);

} // namespace Olm

#endif
