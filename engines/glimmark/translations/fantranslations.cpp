/*
 * Loads fan translations of the game's texts and swaps them in by memory address, or, in collect
 * mode, gathers the texts the game passes in and writes them out as a new translation file. The
 * constructor parses the translation data into a per-file table; loadFile() follows which data
 * file is loaded into each memory area and reparses that file's texts. process() is called with
 * each text and returns its translation or records it. In collect mode the destructor writes the
 * file, merging the collected texts with the groups parsed for the saved platforms.
 */
#include "translations/fantranslations.h"

#include "common/config-manager.h"
#include "common/file.h"
#include "common/path.h"
#include "common/textconsole.h"

#include "resources/resource.h"

namespace Glimmark {

namespace {

using Detection = FanTranslationHandlerDetection;

// Written as the four-digit VERSION tag, e.g. 0001.
const int kVersion = 1;
/** The longest text gathered, 0xFF included. */
const uint32 kMaxCollectedText = 256;

// The platforms whose groups are written to the new file, in this order.
const Common::Platform kSavedPlatforms[] = {(Common::Platform)0x13, (Common::Platform)0x11, (Common::Platform)0x0a,
                                            (Common::Platform)0x20, (Common::Platform)0x15};

// Header of the new file, describing the group, FILE tag and text-line format written below it.
const char kTemplateComments[] =
    "; This file is used for Glimmark fan translations.\n"
    "; It holds the texts of the game, grouped by platform and by language.\n"
    "\n"
    "; Each group starts with a tag that names its platform and its language, like\n"
    "; [[ PLATFORM: SEGACD ] [ LANGUAGE: EN [ DEFAULT ] ]]\n"
    "; The group marked DEFAULT holds the game's own texts of that platform and\n"
    "; serves as the template; every other group of the platform is a translation.\n"
    "; Inside a group, a tag like *** FILE: 05 *** starts the texts of one data\n"
    "; file of the game. Each line below it holds the address of one text in the\n"
    "; game's memory, a colon and the text itself in double quotes.\n"
    "\n"
    "; A semicolon starts a comment that runs to the end of its line, wherever\n"
    "; it stands. Lines may end with CR or LF or both; keep the whole file as 8-bit text.\n"
    "\n"
    "; The language tag may carry the optional sub-tags [ CODEPAGE: 1252 ],\n"
    "; [ RTL: TRUE ] and [ FONTFILE: name ], each in its own brackets, like\n"
    "; [[ PLATFORM: SEGACD ] [ LANGUAGE: FR [ CODEPAGE: 1252 ] ]]\n"
    "; These sub-tags are parsed only; they have no effect on the game.\n"
    "\n"
    "; To add a translation, copy a whole group with all of its FILE tags and\n"
    "; their lines to the end of this file, change its LANGUAGE to the language\n"
    "; descriptor format of the host (FR, DE, IT, ES, PT, ...) and remove the\n"
    "; DEFAULT marker from the copy.\n"
    "\n"
    "; Translators replace only the quoted texts; the addresses and the tags\n"
    "; stay as they are. Keep the leading colour digits of a text and all of its\n"
    "; control escapes where they stand. Use only characters that the font of\n"
    "; the game can draw. The escape \\xF2 breaks the line. Each text ends with\n"
    "; the escape \\xFF; it is added when it is missing. The characters ; [ and ]\n"
    "; cannot stand in a text as they are: write them as \\x3B, \\x5B and \\x5D,\n"
    "; and a double quote as \\\".\n"
    "\n";

} // namespace

const char *const FanTranslationHandler::kNewFileName = "glimmark_translations_new.dat";

FanTranslationHandler::FanTranslationHandler(Common::Platform platform, Common::Language gameLanguage,
                                             Common::Language fanLanguage, TranslatorMode mode)
	: _mode(mode), _gameLanguage(gameLanguage), _platform(platform) {
	// kDetect is rejected, and kCollect only gathers the default language's own texts.
	if (mode == Detection::kDetect)
		error("%s(): Unsupported mode 'kDetect' specified", "FanTranslationHandler");
	if (mode == Detection::kCollect && fanLanguage != Common::UNK_LANG)
		error("%s(): 'kCollect' mode works only with the default language, not with a fan translation",
		      "FanTranslationHandler");
	// The table exists in collect mode or with a fan language; the per-file offsets exist only
	// with a fan language, and loadFile() needs both to reparse.
	if (mode == Detection::kCollect || fanLanguage != Common::UNK_LANG)
		_table = new PerFileTranslateableData *[Detection::kFiles]();
	if (fanLanguage != Common::UNK_LANG)
		_fileOffsets = new uint32[Detection::kFiles]();
	_fontProperties = new FontProperties();
	Detection::parseTranslations(platform, fanLanguage, mode, -1, _table, nullptr, nullptr, _fileOffsets,
	                             _fontProperties);
}

FanTranslationHandler::~FanTranslationHandler() {
	// Written before the table is freed, since saveFile() reads the collected _table.
	if (_mode == Detection::kCollect)
		saveFile();
	if (_table) {
		clearTable(_table);
		delete[] _table;
	}
	delete[] _fileOffsets;
	delete _fontProperties;
}

void FanTranslationHandler::clearTable(PerFileTranslateableData **table) {
	for (int i = 0; i < Detection::kFiles; i++) {
		delete table[i];
		table[i] = nullptr;
	}
}

const PerFileTranslateableData *FanTranslationHandler::fileTexts(int file) const {
	return _table && file >= 0 && file < Detection::kFiles ? _table[file] : nullptr;
}

void FanTranslationHandler::loadFile(int file, ResourceType type) {
	if (type == kResourceNone)
		return;
	// Each memory area (script, subcode, module) remembers its own current file, so reloading the
	// same file does nothing.
	int &current = type == kResourceScript ? _currentScript : type == kResourceSubcode ? _currentSubcode : _currentModule;
	if (current == file)
		return;
	current = file;
	// The current file is recorded in every mode, as collect mode's process() uses it, but
	// reparsing happens only outside collect mode and with stored offsets.
	if (!_table || !_fileOffsets || _mode == Detection::kCollect || file < 0 || file >= Detection::kFiles)
		return;
	delete _table[file];
	_table[file] = nullptr;
	// Reparses only this file's texts, using the offsets kept from the constructor's parse, into
	// the slot freed above.
	Detection::parseTranslations(Common::kPlatformUnknown, Common::UNK_LANG, _mode, file, _table, nullptr, nullptr,
	                             _fileOffsets, nullptr);
}

const uint8 *FanTranslationHandler::process(uint32 address, const uint8 *text) {
	if (!_table)
		return text;
	if (_mode == Detection::kTranslate) {
		// Linear search over every file's addresses; the first match wins, and an empty
		// translation falls back to the game's own text.
		for (int file = 0; file < Detection::kFiles; file++) {
			const PerFileTranslateableData *data = _table[file];
			if (!data)
				continue;
			for (uint32 i = 0; i < data->addresses.size(); i++) {
				if (data->addresses[i] == address)
					return data->texts[i].empty() ? text : (const uint8 *)data->texts[i].c_str();
			}
		}
		return text;
	}
	if (_mode == Detection::kCollect && text) {
		// The address picks the memory area: below the script location it is subcode, below the
		// module location script, otherwise module; that area's current file is the slot.
		const int file = address < MemMapping::MEM_SCRIPT_LOCATION   ? _currentSubcode
		                 : address < MemMapping::MEM_MODULE_LOCATION ? _currentScript
		                                                             : _currentModule;
		// No slot for texts of a memory area nothing was loaded into yet; and
		// the text is read only up to its 0xFF, never a fixed length past it.
		if (file < 0 || file >= Detection::kFiles)
			return text;
		uint32 length = 0;
		// Example: "AB" then 0xFF gives length 3; 255 bytes then 0xFF gives 256; with no 0xFF in
		// the first 256 bytes, 256 bytes are gathered without one.
		while (length < kMaxCollectedText && text[length] != 0xFF)
			length++;
		if (length < kMaxCollectedText)
			length++;
		Detection::updateDataTable(address, text, _table, Detection::kCollect, length, file);
	}
	return text;
}

void FanTranslationHandler::saveFile() {
	Common::Path path(kNewFileName);
	// The file goes into the configured extra path when one is set, else the bare file name is
	// used.
	if (ConfMan.hasKey("extrapath"))
		path = Common::Path(ConfMan.get("extrapath")).join(kNewFileName);
	Common::DumpFile out;
	// error() ends the engine, so nothing is written when the file cannot be opened.
	if (!out.open(path, false))
		error("%s(): Could not open translation file '%s' for writing.", "saveFile", path.toString().c_str());
	out.writeString(kTemplateComments);
	out.writeString(Common::String::format("[ VERSION: %04d ]\n", kVersion));

	PerFileTranslateableData **scratch = new PerFileTranslateableData *[Detection::kFiles]();
	for (Common::Platform platform : kSavedPlatforms) {
		Common::Language defaultLanguage = Common::UNK_LANG;
		// The platform's default language, when it has one, is put first so its group precedes the
		// translations.
		Common::List<Common::Language> languages = Detection::listTranslations(platform, &defaultLanguage);
		if (defaultLanguage != Common::UNK_LANG)
			languages.push_front(defaultLanguage);
		for (Common::Language language : languages) {
			PerFileTranslateableData **texts = _table;
			// The running platform and game language use the texts collected this session; every
			// other group is parsed afresh into scratch, emptied before each parse.
			if (platform != _platform || language != _gameLanguage) {
				clearTable(scratch);
				Detection::parseTranslations(platform, language, Detection::kCollect, -1, scratch, nullptr, nullptr,
				                             nullptr, nullptr);
				texts = scratch;
			}
			Common::String platformCode(Common::getPlatformCode(platform));
			Common::String languageCode(Common::getLanguageCode(language));
			platformCode.toUppercase();
			languageCode.toUppercase();
			out.writeString(Common::String::format("\n[[ PLATFORM: %s ] [ LANGUAGE: %s%s ]]\n", platformCode.c_str(),
			                                       languageCode.c_str(),
			                                       language == _gameLanguage ? " [ DEFAULT ]" : ""));
			for (int file = 0; file < Detection::kFiles; file++) {
				if (!texts || !texts[file])
					continue;
				out.writeString(Common::String::format("\n*** FILE: %02d ***\n", file));
				const PerFileTranslateableData &data = *texts[file];
				for (uint32 i = 0; i < data.addresses.size(); i++)
					out.writeString(Common::String::format("%06X: \"%s\"\n", data.addresses[i], data.texts[i].c_str()));
			}
		}
	}
	clearTable(scratch);
	delete[] scratch;
	out.flush();
	out.close();
}

} // namespace Glimmark
