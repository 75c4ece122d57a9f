#ifndef VELMORA_TEXT_TRANSLATION_H
#define VELMORA_TEXT_TRANSLATION_H

#include "common/array.h"
#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/path.h"
#include "common/str.h"
#include "common/types.h"
#include "common/ustr.h"

namespace Common {
class Archive;
class TranslationManager;
}

namespace Velmora {

class ImageTranslationArchive;

/** One subtitle language that velmora.dat offers. */
struct TranslationLanguage {
	Common::String code; ///< without the catalogue's "grumlets-" prefix, e.g. "en"
	Common::String name; ///< display name in the game's character set (the code when it has none)
};

/**
 * Optional subtitle languages (and English pictures) from the plug-in's
 * velmora.dat. Lookups answer in the game's own 8-bit character set and are
 * cached per language; pointers handed out stay valid until the active
 * language changes or the archive is loaded again.
 */
class TextTranslation {
public:
	static const char *const kCatalogueFile;       ///< "grumlets.dat"
	static const char *const kLanguagePrefix;      ///< "grumlets-"
	static const char *const kTextSearchName;      ///< "grumlets-translated-text"
	static const char *const kGraphicsSearchName;  ///< "grumlets-translated-graphics"
	static const char *const kImageLanguage;       ///< "en": the language whose pictures exist

	TextTranslation();
	~TextTranslation();
	TextTranslation(const TextTranslation &) = delete;
	TextTranslation &operator=(const TextTranslation &) = delete;

	/**
	 * Opens the ZIP at `zipPath` with its catalogue and image index; the index
	 * must have been made for the stage text file `textResourcePath`. No
	 * language is active afterwards. False when nothing usable was found.
	 */
	bool load(const Common::Path &zipPath, const Common::Path &textResourcePath);
	/** Makes `code` the active subtitle language; "" returns to the game's own texts. */
	bool setLanguage(const Common::String &code);

	/** The converted translation of record `key`, or null when it has none. */
	const Common::String *findText(const Common::String &key) const;
	/** The text of "interface." + key, or `fallback`. */
	const char *interfaceText(const Common::String &key, const char *fallback) const;
	/** Catalogue text to the game's character set; false when a character has no equivalent. */
	bool decodeText(const Common::U32String &text, Common::String &out) const;
	/**
	 * Replaces rows firstRow.. of a table of `rowWidth`-byte rows with the
	 * records prefix.firstRecord, prefix.firstRecord + 1, ... that the active
	 * language has. One over-long record leaves the whole table untouched.
	 */
	void applyRows(const Common::String &prefix, Common::Array<byte> &rows, uint32 rowWidth, uint32 firstRow,
	               uint32 firstRecord) const;

	bool isLoaded() const { return _catalogue != nullptr; }
	bool isActive() const { return _active; }
	const Common::String &languageCode() const { return _languageCode; }
	const Common::Array<TranslationLanguage> &languages() const { return _languages; }
	const ImageTranslationArchive *imageArchive() const { return _imageArchive; }

private:
	typedef Common::HashMap<Common::String, Common::String, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo>
		TextCache;

	void reset();
	static Common::TranslationManager *openCatalogue(Common::Archive *zip, const Common::String &language);

	Common::Archive *_zipArchive;
	ImageTranslationArchive *_imageArchive;
	Common::TranslationManager *_catalogue;
	Common::String _languageCode;
	Common::Array<TranslationLanguage> _languages;
	mutable TextCache _textCache;
	bool _active;
};

} // namespace Velmora

#endif
