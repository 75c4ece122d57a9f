#ifndef WENDLE_TRANSLATION_TRANSLATION_PACKAGE_H
#define WENDLE_TRANSLATION_TRANSLATION_PACKAGE_H

#include "common/array.h"
#include "common/fs.h"
#include "common/hashmap.h"
#include "common/str.h"
#include "translation/string_table.h"

namespace Common {
class SearchSet;
}

namespace Olm {

class HighQualityTextRenderer;

/**
 * Translation packages replace the game's own texts. A package is a string
 * table "strings_<code>.yml", either packed in a ZIP file
 * "olm-translation-<code>.dat" (or "olm_translation_<code>.dat") in the game
 * folder, or loose in the game folder's "translation" folder or its
 * "translation/<code>" subfolder; the folder named by "extrapath" is searched
 * the same way after the game folder. Its other files (image patches, the
 * computer-button atlas) are read through the archive set built when it loads.
 */
struct TranslationPackageDefinition {
	Common::String language;    ///< the code from the file name, lower case
	Common::String description; ///< the host's name for the language, else the code
	Common::String archivePath; ///< the ZIP package, empty for loose tables only
};

typedef Common::Array<TranslationPackageDefinition> TranslationPackageList;

/** Every package in `gameDir` and then in the "extrapath" folder of `domain`; each language once. */
void listAvailableTranslationPackages(const Common::FSNode &gameDir, TranslationPackageList &out,
                                      const Common::String &domain);
/** Adds the packages of one folder: its ZIP packages, then its "translation" folder and that folder's subfolders. */
void findTranslationSources(const Common::FSNode &folder, TranslationPackageList &packages);
/** Registers the loose tables of one folder (only `requiredLanguage`'s when that is not empty). */
void findLooseTranslations(const Common::FSNode &folder, TranslationPackageList &packages,
                           const Common::String &requiredLanguage);
/** Appends a record for `language` (searched for beforehand, ignoring case, and not found). */
TranslationPackageDefinition &findOrAddTranslation(TranslationPackageList &packages,
                                                   const Common::String &language);
/** The first subfolder of `folder` named `language` ignoring case, or an empty node. */
Common::FSNode findLanguageDirectory(const Common::FSNode &folder, const Common::String &language);

/** One loaded package: its texts, the renderers of its fonts and where its files are found. */
class TextTranslationData {
public:
	TextTranslationData() {}
	~TextTranslationData();
	TextTranslationData(const TextTranslationData &) = delete;
	TextTranslationData &operator=(const TextTranslationData &) = delete;

	/** Drops the texts, the renderers and the archive set. */
	void clear();

	/**
	 * The renderer for a font file name (case-sensitive), created on first use
	 * and kept until clear(). An unusable font is warned about once and still
	 * returned (invalid), so callers never get null.
	 */
	HighQualityTextRenderer *getImageFont(const Common::String &fontFile) const;

	TextStringTable strings;
	mutable Common::HashMap<Common::String, HighQualityTextRenderer *> fonts;
	/** Highest priority first: extra folder's language folder and translation folder, then the game folder's, then the ZIP. Null while nothing is loaded. */
	Common::SearchSet *archives = nullptr;
};

/**
 * Loads the package of `language` (ignoring case) found by discovery from
 * `gameDir`. False, with `data` empty, when there is none or its string table
 * cannot be opened. Fonts named by the table are loaded at once.
 */
bool loadTranslationPackage(const Common::FSNode &gameDir, const Common::String &language,
                            TextTranslationData &data);

} // namespace Olm

#endif
