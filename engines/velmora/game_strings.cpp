/*
 * Holds the built-in interface text records for Spanish, English and Italian and gives every field
 * of a record a flat index and a translation key. The index order is action[0..8], then
 * verb[0..8], then the thirty single fields in kSingleEntries order, then mineDestination[0..8].
 * entrySlot, entry, entryKey and applyTranslation all rely on that order, and the static_assert
 * ties its length to kEntryCount. applyTranslation walks all 57 indices and swaps each pointer for
 * the translation's text. getGameStrings picks a record by host language, with an optional
 * override from the configured language.
 */
#include "game_strings.h"

#include "text_translation.h"

#include "common/config-manager.h"

namespace Velmora {

// Texts are DOS code page 437 bytes (the game font's set): 0xA8 is an inverted
// question mark, 0xA0 a-acute, 0x85 a-grave, 0xA3 u-acute. Escapes are closed
// with a string break so that a following hex letter is not swallowed.

static const VelmoraGameStrings kSpanishStrings = {
	{" a", "Ir a", "Hablar con", "Coger", "Mirar", "Usar", "Abrir", "Cerrar", "Dar"},
	{"", "", "Hablar", "Coger", "Mirar", "Usar", "Abrir", "Cerrar", "Dar"},
	" a",
	" con",
	"Inventario",
	"Salvar",
	"Cargar",
	"Salir",
	"Jugar",
	"Musica ON",
	"Musica OFF",
	"SFX ON",
	"SFX OFF",
	"Test ON",
	"Test OFF",
	"Volumen musica",
	"Volumen SFX",
	"Volumen voz",
	"Velocidad texto",
	"Texto",
	"Voz",
	"Ambos",
	"\xA8" "Est" "\xA0" "s seguro?",
	"S",
	"N",
	"Cambiar idioma",
	" pasadizo",
	" ata" "\xA3" "d ancho",
	" discos",
	" Cambiar bebida",
	" Abrir grifo",
	" Dejar de hacer cocteles",
	{"T" "\xA3" "nel deteriorado", "Campamento", "Minero", "Vagoneta volcada", "Grieta", "Caseta", "Escaleras",
	 "Cascada", "Ascensor"},
};

static const VelmoraGameStrings kEnglishStrings = {
	{" to", "Walk to", "Talk with", "Take", "Look at", "Use", "Open", "Close", "Give"},
	{"", "", "Talk", "Take", "Look", "Use", "Open", "Close", "Give"},
	" to",
	" with",
	"Inventory",
	"Save",
	"Load",
	"Quit",
	"Play",
	"Music ON",
	"Music OFF",
	"SFX ON",
	"SFX OFF",
	"Test ON",
	"Test OFF",
	"Music volume",
	"SFX volume",
	"Speech volume",
	"Text speed",
	"Text",
	"Speech",
	"Both",
	"Are you sure?",
	"Y",
	"N",
	"Change language",
	" passage",
	" wide coffin",
	" records",
	" Change drink",
	" Open tap",
	" Stop making cocktails",
	{"Damaged tunnel", "Camp", "Miner", "Overturned cart", "Crack", "Hut", "Stairs", "Waterfall", "Elevator"},
};

static const VelmoraGameStrings kItalianStrings = {
	{" a", "Andare a", "Parlare con", "Prendere", "Guardare", "Usare", "Aprire", "Chiudere", "Dare"},
	{"", "", "Parlare", "Prendere", "Guardare", "Usare", "Aprire", "Chiudere", "Dare"},
	" a",
	" con",
	"Inventario",
	"Salvare",
	"Caricare",
	"Uscire",
	"Giocare",
	"Musica ON",
	"Musica OFF",
	"SFX ON",
	"SFX OFF",
	"Test ON",
	"Test OFF",
	"Volume musica",
	"Volume SFX",
	"Volume voce",
	"Velocit" "\x85" " testo",
	"Testo",
	"Voce",
	"Entrambe",
	"Sei sicuro?",
	"S",
	"N",
	"Cambia lingua",
	" passaggio",
	" cassa da morto larga",
	" dischi",
	" Cambiare bevanda",
	" Aprire rubinetto",
	" Smettere di fare cocktail",
	{"Galleria dissestata", "Accampamento", "Minatore", "Vagoncino rovesciato", "Crepa", "Capanno", "Scale",
	 "Cascata", "Ascensore"},
};

namespace {

// A pointer to one const char * member, so a single table can name fields of any record.
typedef const char *VelmoraGameStrings::*SingleEntry;

struct SingleEntryInfo {
	SingleEntry member;
	const char *key;
};

// The single fields in record order (entries 18 to 47).
const SingleEntryInfo kSingleEntries[] = {
	{&VelmoraGameStrings::relationTo, "relationTo"},
	{&VelmoraGameStrings::relationWith, "relationWith"},
	{&VelmoraGameStrings::inventoryCaption, "inventoryCaption"},
	{&VelmoraGameStrings::optionsSave, "optionsSave"},
	{&VelmoraGameStrings::optionsLoad, "optionsLoad"},
	{&VelmoraGameStrings::optionsQuit, "optionsQuit"},
	{&VelmoraGameStrings::optionsPlay, "optionsPlay"},
	{&VelmoraGameStrings::optionsMusicOn, "optionsMusicOn"},
	{&VelmoraGameStrings::optionsMusicOff, "optionsMusicOff"},
	{&VelmoraGameStrings::optionsSfxOn, "optionsSfxOn"},
	{&VelmoraGameStrings::optionsSfxOff, "optionsSfxOff"},
	{&VelmoraGameStrings::optionsTestOn, "optionsTestOn"},
	{&VelmoraGameStrings::optionsTestOff, "optionsTestOff"},
	{&VelmoraGameStrings::optionsMusicVolume, "optionsMusicVolume"},
	{&VelmoraGameStrings::optionsSfxVolume, "optionsSfxVolume"},
	{&VelmoraGameStrings::optionsVoiceVolume, "optionsVoiceVolume"},
	{&VelmoraGameStrings::optionsTextSpeed, "optionsTextSpeed"},
	{&VelmoraGameStrings::optionsText, "optionsText"},
	{&VelmoraGameStrings::optionsVoice, "optionsVoice"},
	{&VelmoraGameStrings::optionsBoth, "optionsBoth"},
	{&VelmoraGameStrings::optionsQuitPrompt, "optionsQuitPrompt"},
	{&VelmoraGameStrings::optionsQuitYes, "optionsQuitYes"},
	{&VelmoraGameStrings::optionsQuitNo, "optionsQuitNo"},
	{&VelmoraGameStrings::optionsChangeLanguage, "optionsChangeLanguage"},
	{&VelmoraGameStrings::passageName, "passageName"},
	{&VelmoraGameStrings::wideCoffinName, "wideCoffinName"},
	{&VelmoraGameStrings::recordsName, "recordsName"},
	{&VelmoraGameStrings::changeDrink, "changeDrink"},
	{&VelmoraGameStrings::openTap, "openTap"},
	{&VelmoraGameStrings::stopMakingCocktails, "stopMakingCocktails"},
};

// Singles start at index 18 and the mine destinations at 48; the assert below checks that 48 + 9
// reaches 57.
const uint kFirstSingle = 2 * VelmoraGameStrings::kNumbered;
const uint kFirstMine = kFirstSingle + ARRAYSIZE(kSingleEntries);
static_assert(kFirstMine + VelmoraGameStrings::kNumbered == VelmoraGameStrings::kEntryCount,
              "the record holds 57 entries");

// Entry `index` of a record as a writable slot; null beyond the record.
template<typename Record, typename Slot>
Slot *entrySlot(Record &record, uint index) {
	// Record and Slot are both const when reading and both non-const when writing, so one set of
	// ranges serves entry() and applyTranslation. Index 20 lands on kSingleEntries[2], which is
	// inventoryCaption, and index 50 on mineDestination[2].
	if (index < VelmoraGameStrings::kNumbered)
		return &record.action[index];
	if (index < kFirstSingle)
		return &record.verb[index - VelmoraGameStrings::kNumbered];
	if (index < kFirstMine)
		return &(record.*kSingleEntries[index - kFirstSingle].member);
	if (index < VelmoraGameStrings::kEntryCount)
		return &record.mineDestination[index - kFirstMine];
	return nullptr;
}

// Treats every Common::Language value from EN_ANY through EN_USA as English.
bool isEnglish(int language) {
	return language >= Common::EN_ANY && language <= Common::EN_USA;
}

} // namespace

const char *VelmoraGameStrings::entry(uint index) const {
	const char *const *slot = entrySlot<const VelmoraGameStrings, const char *const>(*this, index);
	return slot ? *slot : nullptr;
}

// Keys follow the same ranges as entrySlot: index 10 gives "verb1" and index 18 gives
// "relationTo".
Common::String VelmoraGameStrings::entryKey(uint index) {
	if (index < kNumbered)
		return Common::String::format("action%u", index);
	if (index < kFirstSingle)
		return Common::String::format("verb%u", index - kNumbered);
	if (index < kFirstMine)
		return kSingleEntries[index - kFirstSingle].key;
	if (index < kEntryCount)
		return Common::String::format("mineDestination%u", index - kFirstMine);
	return Common::String();
}

void VelmoraGameStrings::applyTranslation(const TextTranslation &translation) {
	for (uint index = 0; index < kEntryCount; ++index) {
		// Never null, because index stays below kEntryCount. The current text is passed as the
		// second argument, so an entry the translation lacks keeps what it had.
		const char **slot = entrySlot<VelmoraGameStrings, const char *>(*this, index);
		*slot = translation.interfaceText(entryKey(index), *slot);
	}
}

const VelmoraGameStrings *getGameStrings(Common::Language language, bool preferConfiguredEnglish) {
	// With the flag set, a configured English language wins over the language passed in, even when
	// that language is Italian.
	if (preferConfiguredEnglish && ConfMan.hasKey("language") &&
	    isEnglish(Common::parseLanguage(ConfMan.get("language"))))
		return &kEnglishStrings;

	// Indexed by language - EN_ANY: the English variants, then Spanish up to Italian.
	static const VelmoraGameStrings *const kByLanguage[] = {
		&kEnglishStrings, &kEnglishStrings, &kEnglishStrings, &kSpanishStrings, &kSpanishStrings,
		&kSpanishStrings, &kSpanishStrings, &kSpanishStrings, &kSpanishStrings, &kSpanishStrings,
		&kSpanishStrings, &kSpanishStrings, &kSpanishStrings, &kItalianStrings,
	};
	static_assert(ARRAYSIZE(kByLanguage) == Common::IT_ITA - Common::EN_ANY + 1, "one record per language 7..20");
	// The first three slots are the English variants and the last is Italian. Every language
	// outside EN_ANY..IT_ITA falls through to Spanish.
	if (language >= Common::EN_ANY && language <= Common::IT_ITA)
		return kByLanguage[language - Common::EN_ANY];
	return &kSpanishStrings;
}

} // namespace Velmora
