/*
 * Loads an optional subtitle translation from a ZIP archive. load reads the archive's translation
 * catalogue through the search manager and an image index, and keeps the languages whose catalogue
 * ids carry kLanguagePrefix. setLanguage reopens the catalogue for one language and, for
 * kImageLanguage only, adds the image archive to the search set so pictures are found there.
 * findText looks keys up in the active catalogue, converts them to the game's 8-bit character set
 * and caches the result; applyRows uses it to overwrite fixed-width text rows. reset frees the
 * three owned objects and runs before every load and on destruction.
 */
#include "text_translation.h"

#include "image_translation.h"

#include "common/archive.h"
#include "common/textconsole.h"
#include "common/translation.h"
#include "common/zip-archive.h"

#include <cstring>

namespace Velmora {

const char *const TextTranslation::kCatalogueFile = "grumlets.dat";
const char *const TextTranslation::kLanguagePrefix = "grumlets-";
const char *const TextTranslation::kTextSearchName = "grumlets-translated-text";
const char *const TextTranslation::kGraphicsSearchName = "grumlets-translated-graphics";
const char *const TextTranslation::kImageLanguage = "en";

namespace {

// The search set must not outlive the host: tests and shutdown may destroy the
// translation after the search manager is gone.
void removeFromSearch(const char *name) {
	if (Common::SearchManager::hasInstance())
		SearchMan.remove(name);
}

} // namespace

TextTranslation::TextTranslation()
	: _zipArchive(nullptr), _imageArchive(nullptr), _catalogue(nullptr), _active(false) {
}

TextTranslation::~TextTranslation() {
	reset();
}

// The graphics entry leaves the search set before the image archive is deleted, so the search
// manager keeps no pointer to a freed archive; the ZIP goes last because the catalogue and images
// were read from it.
void TextTranslation::reset() {
	_active = false;
	_textCache.clear();
	_languageCode.clear();
	_languages.clear();
	removeFromSearch(kGraphicsSearchName);
	delete _catalogue;
	_catalogue = nullptr;
	delete _imageArchive;
	_imageArchive = nullptr;
	delete _zipArchive;
	_zipArchive = nullptr;
}

Common::TranslationManager *TextTranslation::openCatalogue(Common::Archive *zip, const Common::String &language) {
	// The catalogue is opened by name through the search set, so the ZIP is
	// made visible there for exactly the time it takes to read it.
	SearchMan.add(kTextSearchName, zip, 1, false);
	// The manager reads the catalogue file by name while the ZIP is in the search set; an empty
	// language keeps the manager's default.
	Common::TranslationManager *catalogue = new Common::TranslationManager(kCatalogueFile);
	if (!language.empty())
		catalogue->setLanguage(language);
	// Removing the entry straight away means later lookups by name never reach the ZIP; the caller
	// owns the returned manager.
	SearchMan.remove(kTextSearchName);
	return catalogue;
}

bool TextTranslation::load(const Common::Path &zipPath, const Common::Path &textResourcePath) {
	// Because reset runs first, a failed load leaves no language, archive or catalogue, not the
	// earlier state.
	reset();

	Common::Archive *zip = Common::makeZipArchive(zipPath);
	if (!zip || !zip->hasFile(Common::Path(kCatalogueFile))) {
		warning("Unable to open text translation: %s", zipPath.toString().c_str());
		delete zip;
		return false;
	}

	// Opened with no language, only to list the languages the catalogue holds.
	Common::TranslationManager *catalogue = openCatalogue(zip, Common::String());
	ImageTranslationArchive *images = new ImageTranslationArchive(zip);
	// A failed image index fails the whole load, and everything built so far is freed.
	if (!images->load(textResourcePath)) {
		warning("Invalid image translation in %s", zipPath.toString().c_str());
		delete images;
		delete catalogue;
		delete zip;
		return false;
	}

	const uint32 prefixLength = strlen(kLanguagePrefix);
	Common::Array<TranslationLanguage> languages;
	// Only ids with the prefix and something after it count; kLanguagePrefix followed by "de"
	// becomes code "de". A name the game's character set cannot show falls back to the code.
	for (const Common::TLanguage &language : catalogue->getSupportedLanguageNames()) {
		const Common::String code = catalogue->getLangById(language.id);
		if (!code.hasPrefix(kLanguagePrefix) || code.size() <= prefixLength)
			continue;
		TranslationLanguage entry;
		entry.code = Common::String(code.c_str() + prefixLength);
		if (!decodeText(language.name, entry.name))
			entry.name = entry.code;
		languages.push_back(entry);
	}
	// No usable language means no translation at all, and isLoaded stays false.
	if (languages.empty()) {
		delete images;
		delete catalogue;
		delete zip;
		return false;
	}

	// The members take ownership only once every step has succeeded.
	_zipArchive = zip;
	_imageArchive = images;
	_catalogue = catalogue;
	_languages.swap(languages);
	return true;
}

bool TextTranslation::setLanguage(const Common::String &code) {
	// Setting the current code again does nothing and keeps the cache and its pointers.
	if (code == _languageCode)
		return true;

	if (!code.empty()) {
		if (!_catalogue)
			return false;
		const Common::String catalogueCode = kLanguagePrefix + code;
		// The id is checked in the current catalogue before the ZIP is read again.
		if (_catalogue->parseLanguage(catalogueCode) == Common::kTranslationNotFound)
			return false;
		Common::TranslationManager *catalogue = openCatalogue(_zipArchive, catalogueCode);
		// A catalogue that fell back to the built-in language or has no contexts could not be
		// read; the previous catalogue stays in place.
		if (catalogue->currentIsBuiltinLanguage() || catalogue->getContexts().empty()) {
			warning("Unable to load Velmora subtitles for %s", code.c_str());
			delete catalogue;
			return false;
		}
		delete _catalogue;
		_catalogue = catalogue;
	}

	// Translated pictures exist in English only; outside it the game's own
	// files must be found again.
	removeFromSearch(kGraphicsSearchName);
	if (code == kImageLanguage && _imageArchive)
		SearchMan.add(kGraphicsSearchName, _imageArchive, 1, false);

	// Cached texts belong to the old language; pointers handed out from the cache are invalid from
	// here on.
	_textCache.clear();
	_languageCode = code;
	_active = !code.empty();
	return true;
}

const Common::String *TextTranslation::findText(const Common::String &key) const {
	if (!_active || !_catalogue)
		return nullptr;
	// Hits cost one hash lookup with case-insensitive keys; a miss converts the catalogue text
	// once and stores it.
	TextCache::const_iterator cached = _textCache.find(key);
	if (cached != _textCache.end())
		return &cached->_value;

	const Common::U32String text = _catalogue->getTranslation(key);
	// The catalogue returns the key itself when it has no translation, so that counts as absent
	// and is not cached.
	if (text == key.c_str())
		return nullptr;
	Common::String converted;
	if (!decodeText(text, converted)) {
		warning("Invalid translated text: %s", key.c_str());
		return nullptr;
	}
	// Looking the key up again after setVal yields the address of the stored copy rather than of
	// the local.
	_textCache.setVal(key, converted);
	return &_textCache.find(key)->_value;
}

const char *TextTranslation::interfaceText(const Common::String &key, const char *fallback) const {
	const Common::String *text = findText("interface." + key);
	return text ? text->c_str() : fallback;
}

bool TextTranslation::decodeText(const Common::U32String &text, Common::String &out) const {
	// Curly double quotes become the bytes 0xF0 and 0xF1; tab, vertical tab and printable ASCII
	// pass through; any other character rejects the string and leaves out partly filled.
	out.clear();
	for (const uint32 c : text) {
		if (c == 0x201C)
			out += (char)0xF0;
		else if (c == 0x201D)
			out += (char)0xF1;
		else if (c == 0x27)
			out += (char)0x25; // the game font draws its apostrophe at '%'
		else if (c == 0x09 || c == 0x0B || (c >= 0x20 && c <= 0x7E))
			out += (char)c;
		else
			return false;
	}
	return true;
}

void TextTranslation::applyRows(const Common::String &prefix, Common::Array<byte> &rows, uint32 rowWidth,
                                uint32 firstRow, uint32 firstRecord) const {
	// Record numbers run alongside rows: with firstRow 2 and firstRecord 500, row 5 takes record
	// prefix.503. Rows without a translation keep their bytes.
	if (!_active)
		return;
	// A zero width would divide by zero below, and a partial last row has no place; both leave
	// rows untouched.
	if (rowWidth == 0 || rows.size() % rowWidth != 0) {
		warning("Invalid text row size in %s", prefix.c_str());
		return;
	}

	// A record that does not fit would leave the table half translated, so
	// the rows are rewritten in a copy that replaces them only when all fit.
	Common::Array<byte> translated(rows);
	const uint32 rowCount = rows.size() / rowWidth;
	for (uint32 row = firstRow; row < rowCount; ++row) {
		const uint32 record = firstRecord + (row - firstRow);
		const Common::String *text = findText(Common::String::format("%s.%u", prefix.c_str(), record));
		if (!text)
			continue;
		// The text must leave at least one zero byte at the row's end, so a 41-byte row takes at
		// most 40 characters.
		if (text->size() >= rowWidth) {
			warning("Invalid translated record %u in %s", record, prefix.c_str());
			return;
		}
		// The 64-bit product keeps the offset from wrapping; the rest of the row is zeroed so no
		// old characters follow the new text.
		byte *dest = translated.data() + (uint64)row * rowWidth;
		memcpy(dest, text->c_str(), text->size());
		memset(dest + text->size(), 0, rowWidth - text->size());
	}
	rows.swap(translated);
}

} // namespace Velmora
