/*
 * Finds translation packages in the game folder and the configured extra path, and loads one of
 * them into a TextTranslationData. A package is either a zip file named
 * "olm-translation-<code>.dat" (or with underscores) that holds "strings_<code>.yml", or a loose
 * "strings_<code>.yml" in a "translation" folder or one of its language subfolders. Loading stacks
 * the archive and those folders in one SearchSet, reads the string table through it and preloads
 * fonts. The data owns the set and every cached renderer until clear() deletes them.
 */
#include "translation/translation_package.h"

#include "common/archive.h"
#include "common/config-manager.h"
#include "common/language.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "common/zip-archive.h"
#include "translation/hq_text_renderer.h"

#include <memory>

namespace Olm {

namespace {

const char kPackagePrefix[] = "olm-translation-";
const char kPackagePrefixUnderscore[] = "olm_translation_";
const char kPackageSuffix[] = ".dat";
const char kTablePrefix[] = "strings_";
const char kTableSuffix[] = ".yml";
const char kTranslationFolder[] = "translation";
/** Subfolders of a translation folder are searched this deep for package files. */
const int kTranslationFolderDepth = 3;

/** The fonts every package may draw with, loaded with the package. */
const char *const kPreloadedFonts[] = {
    "LiberationSerif-BoldItalic.ttf",
    "LiberationSans-Regular.ttf",
    "LiberationSans-BoldItalic.ttf",
    "LiberationSerif-Regular.ttf",
};

TranslationPackageDefinition *findPackage(TranslationPackageList &packages, const Common::String &language) {
	for (TranslationPackageDefinition &package : packages)
		if (package.language.equalsIgnoreCase(language))
			return &package;
	return nullptr;
}

Common::String stringTableName(const Common::String &language) {
	return kTablePrefix + language + kTableSuffix;
}

/** The code of a package file name ("olm-translation-de.dat" gives "de"), or "". */
Common::String packageCodeOf(const Common::FSNode &file) {
	Common::String name = file.getName();
	name.toLowercase();
	if (name.hasPrefix(kPackagePrefixUnderscore))
		name = kPackagePrefix + name.substr(sizeof(kPackagePrefixUnderscore) - 1);
	if (!name.hasPrefix(kPackagePrefix) || !name.hasSuffix(kPackageSuffix))
		return Common::String();
	const size_t prefixLength = sizeof(kPackagePrefix) - 1;
	const size_t affixLength = prefixLength + sizeof(kPackageSuffix) - 1;
	// A name holding only the prefix and suffix, 20 characters, has no code and is rejected.
	if (name.size() <= affixLength)
		return Common::String();
	return name.substr(prefixLength, name.size() - affixLength);
}

bool listFolder(const Common::FSNode &folder, Common::FSList &entries, Common::ListMode mode) {
	return folder.isDirectory() && folder.getChildren(entries, mode, true);
}

Common::FSNode extraPathFolder(const Common::String &domain) {
	return Common::FSNode(ConfMan.getPath("extrapath", domain));
}

void addFolder(Common::SearchSet &set, const char *name, const Common::FSNode &folder, int priority) {
	if (folder.isDirectory())
		set.addDirectory(name, folder, priority, kTranslationFolderDepth, false);
}

} // namespace

TranslationPackageDefinition &findOrAddTranslation(TranslationPackageList &packages,
                                                   const Common::String &language) {
	// Always appends a new entry; callers check findPackage first to avoid duplicates. When the
	// language has no known description, the code itself is shown.
	TranslationPackageDefinition package;
	package.language = language;
	const char *description = Common::getLanguageDescription(Common::parseLanguage(language));
	package.description = description ? Common::String(description) : language;
	packages.push_back(package);
	return packages.back();
}

void findLooseTranslations(const Common::FSNode &folder, TranslationPackageList &packages,
                           const Common::String &requiredLanguage) {
	Common::FSList files;
	if (!listFolder(folder, files, Common::kListFilesOnly))
		return;
	// Prefix plus suffix is 8 + 4 = 12 characters, so a file named exactly "strings_.yml" is
	// skipped.
	const size_t affixLength = sizeof(kTablePrefix) - 1 + sizeof(kTableSuffix) - 1;
	for (const Common::FSNode &file : files) {
		Common::String name = file.getName();
		name.toLowercase();
		if (!name.hasPrefix(kTablePrefix) || !name.hasSuffix(kTableSuffix) || name.size() <= affixLength)
			continue;
		const Common::String code = name.substr(sizeof(kTablePrefix) - 1, name.size() - affixLength);
		// Inside a language subfolder the file's code must match the folder name, so
		// "translation/de/strings_fr.yml" is ignored.
		if (!requiredLanguage.empty() && !requiredLanguage.equalsIgnoreCase(code))
			continue;
		if (!findPackage(packages, code))
			findOrAddTranslation(packages, code);
	}
}

void findTranslationSources(const Common::FSNode &folder, TranslationPackageList &packages) {
	Common::FSList files;
	if (listFolder(folder, files, Common::kListFilesOnly)) {
		for (const Common::FSNode &file : files) {
			const Common::String code = packageCodeOf(file);
			if (code.empty())
				continue;
			// The archive is opened only to check for the string table and is closed again at the
			// end of each iteration.
			const std::unique_ptr<Common::Archive> archive(Common::makeZipArchive(file, false));
			if (!archive || !archive->hasFile(stringTableName(code)))
				continue;
			TranslationPackageDefinition *package = findPackage(packages, code);
			if (!package)
				package = &findOrAddTranslation(packages, code);
			// The first archive found for a code keeps its path. Because the game folder is
			// searched before the extra path, a package in the game folder wins.
			if (package->archivePath.empty())
				package->archivePath = file.getPath().toString();
		}
	}

	const Common::FSNode translation = folder.getChild(kTranslationFolder);
	findLooseTranslations(translation, packages, Common::String());
	Common::FSList languages;
	if (listFolder(translation, languages, Common::kListDirectoriesOnly))
		for (const Common::FSNode &languageFolder : languages)
			findLooseTranslations(languageFolder, packages, languageFolder.getName());
}

void listAvailableTranslationPackages(const Common::FSNode &gameDir, TranslationPackageList &out,
                                      const Common::String &domain) {
	out.clear();
	findTranslationSources(gameDir, out);
	if (ConfMan.hasKey("extrapath", domain))
		findTranslationSources(extraPathFolder(domain), out);
}

Common::FSNode findLanguageDirectory(const Common::FSNode &folder, const Common::String &language) {
	Common::FSList folders;
	if (!listFolder(folder, folders, Common::kListDirectoriesOnly))
		return Common::FSNode();
	for (const Common::FSNode &candidate : folders)
		if (candidate.getName().equalsIgnoreCase(language))
			return candidate;
	return Common::FSNode();
}

TextTranslationData::~TextTranslationData() {
	clear();
}

void TextTranslationData::clear() {
	for (auto &entry : fonts)
		delete entry._value;
	fonts.clear();
	strings.clear();
	delete archives;
	archives = nullptr;
}

HighQualityTextRenderer *TextTranslationData::getImageFont(const Common::String &fontFile) const {
	auto it = fonts.find(fontFile);
	// A cached null entry is replaced. Otherwise each font file is constructed once, even when
	// loading it failed, so its warning appears only once.
	if (it != fonts.end() && it->_value)
		return it->_value;
	HighQualityTextRenderer *renderer = new HighQualityTextRenderer(fontFile);
	fonts.setVal(fontFile, renderer);
	if (!renderer->isValid())
		warning("OLM: Could not load translation font '%s'", fontFile.c_str());
	return renderer;
}

bool loadTranslationPackage(const Common::FSNode &gameDir, const Common::String &language,
                            TextTranslationData &data) {
	// Clearing first frees any previous package, so a failed load leaves no stale strings or
	// archives behind.
	data.clear();
	TranslationPackageList packages;
	listAvailableTranslationPackages(gameDir, packages, Common::String());
	const TranslationPackageDefinition *package = findPackage(packages, language);
	if (!package)
		return false;

	// The set is stored in data at once, so every return path leaves it owned by data, which
	// deletes it in clear().
	Common::SearchSet *set = new Common::SearchSet();
	data.archives = set;
	if (!package->archivePath.empty()) {
		Common::Archive *zip = Common::makeZipArchive(Common::FSNode(Common::Path(package->archivePath)), false);
		// With the last argument true, the set takes ownership of the zip archive and disposes of
		// it.
		if (zip)
			set->add("translation archive", zip, 0, true);
	}
	const Common::FSNode gameTranslation = gameDir.getChild(kTranslationFolder);
	// A SearchSet searches higher priorities first. A file in the extra path's language folder
	// therefore overrides the same file in the game's translation folders, which in turn override
	// the archive.
	addFolder(*set, "game translation", gameTranslation, 1);
	addFolder(*set, "game language translation", findLanguageDirectory(gameTranslation, language), 2);
	if (ConfMan.hasKey("extrapath")) {
		const Common::FSNode extraTranslation = extraPathFolder(Common::String()).getChild(kTranslationFolder);
		addFolder(*set, "extra translation", extraTranslation, 3);
		addFolder(*set, "extra language translation", findLanguageDirectory(extraTranslation, language), 4);
	}

	if (!data.strings.load(set->createReadStreamForMember(stringTableName(language)))) {
		data.clear();
		return false;
	}

	for (const char *font : kPreloadedFonts)
		data.getImageFont(font);
	// Every non-empty value of a key ending in ".font" is loaded now, so later drawing finds it
	// already in the cache.
	for (const auto &entry : data.strings.entries())
		if (entry._key.hasSuffix(".font") && !entry._value.empty())
			data.getImageFont(entry._value);
	return true;
}

} // namespace Olm
