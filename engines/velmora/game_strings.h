#ifndef VELMORA_GAME_STRINGS_H
#define VELMORA_GAME_STRINGS_H

#include "common/language.h"
#include "common/str.h"
#include "common/types.h"

namespace Velmora {

class TextTranslation;

/**
 * The first game's interface texts that are compiled into the plug-in rather
 * than read from its data: NUL-terminated strings in DOS code page 437 (the
 * game font's character set). Leading spaces belong to the texts: most are
 * appended to other words.
 */
struct VelmoraGameStrings {
	static const uint kNumbered = 9;
	static const uint kEntryCount = 57;

	const char *action[kNumbered];          ///< [0] joins held item and target, [1..8] verb strip captions
	const char *verb[kNumbered];            ///< [0] and [1] are empty
	const char *relationTo;
	const char *relationWith;
	const char *inventoryCaption;
	const char *optionsSave;
	const char *optionsLoad;
	const char *optionsQuit;
	const char *optionsPlay;
	const char *optionsMusicOn;
	const char *optionsMusicOff;
	const char *optionsSfxOn;
	const char *optionsSfxOff;
	const char *optionsTestOn;
	const char *optionsTestOff;
	const char *optionsMusicVolume;
	const char *optionsSfxVolume;
	const char *optionsVoiceVolume;
	const char *optionsTextSpeed;
	const char *optionsText;
	const char *optionsVoice;
	const char *optionsBoth;
	const char *optionsQuitPrompt;
	const char *optionsQuitYes;
	const char *optionsQuitNo;
	const char *optionsChangeLanguage;
	const char *passageName;
	const char *wideCoffinName;
	const char *recordsName;
	const char *changeDrink;
	const char *openTap;
	const char *stopMakingCocktails;
	const char *mineDestination[kNumbered];

	/**
	 * Replaces every entry the translation has an "interface." record for.
	 * The new texts belong to the translation's cache: re-apply after each
	 * language change.
	 */
	void applyTranslation(const TextTranslation &translation);

	/** Entry `index` (0..56) in record order, or null beyond it. */
	const char *entry(uint index) const;
	/** The translation key of entry `index` ("action1", "optionsSave", ...); "" beyond it. */
	static Common::String entryKey(uint index);
};

/**
 * The built-in record for a host language: English for the three English
 * variants, Italian for Italian, else Spanish (the game's own). With
 * `preferConfiguredEnglish`, an English "language" setting wins. Never null;
 * the records are shared and read-only, so callers keep a copy.
 */
const VelmoraGameStrings *getGameStrings(Common::Language language, bool preferConfiguredEnglish);

} // namespace Velmora

#endif
