// Configuration keys, the game table, language directories on disk and the
// data directory that game files are opened from.

#include "common/config-manager.h"
#include "common/file.h"
#include "common/fs.h"

#include "tumbry.h"

namespace Tumbry {

namespace {

struct GameTableEntry {
	const char *gameId;
	const char *mainDataName;
	const char *introName;
};

// Nine games in the family's own order; dravel comes last and has no intro.
const GameTableEntry kGameTable[] = {
    {"tumbryland", "TUMBRY1", "INTRO"},   {"tumbryfarm", "TUMBRY2", "INTRO"},
    {"tumbryzoo", "TUMBRY3", "OPENING"},  {"tumbrytown", "TUMBRY4", "INTRO"},
    {"tumbrysea", "TUMBRY5", "TITLE"},    {"tumbrycircus", "TUMBRY6", "OPENING"},
    {"tumbryspace", "TUMBRY7", "TITLE"},  {"tumbrypark", "TUMBRY8", "INTRO"},
    {"dravel", "DRAVEL", ""}};

struct LanguageName {
	uint16 number;
	const char *name;
};

const LanguageName kLanguageNames[] = {
    {1, "HEBREW"},   {2, "ENGLISH"},  {3, "GERMAN"},   {4, "FRENCH"},  {5, "SPANISH"},
    {6, "DUTCH"},    {7, "PORTUGES"}, {8, "ENGUK"},    {9, "ITALIAN"}, {10, "DANISH"},
    {11, "NORWEGIA"}, {12, "SWEDISH"}, {13, "FINISH"}, {13, "FINNISH"}, {14, "JAPANESE"},
    {15, "TURKISH"}};

bool isSpace(char c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

void TumbryEngine::gameConfigInit() {
	const char *gameId = (_gameDescription && _gameDescription->desc.gameId) ? _gameDescription->desc.gameId : "";
	for (const GameTableEntry &entry : kGameTable) {
		if (Common::String(gameId) == entry.gameId) {
			// An unknown game id leaves both names empty. Language search then finds nothing, and
			// iniReadGameConfig returns false.
			_mainDataName = Common::Path(entry.mainDataName);
			_introName = Common::Path(entry.introName);
			break;
		}
	}
	findLanguageDirectories();
	ConfMan.registerDefault("tumbry_language", 2);
	ConfMan.registerDefault("tumbry_language_chosen", false);
	ConfMan.registerDefault("force_language_setup", false);
	ConfMan.registerDefault("skip_intro", false);
	ConfMan.registerDefault("tumbry_screen_update_interleaved", false);
	ConfMan.registerDefault("tumbry_input_device", 0);
	ConfMan.registerDefault("shown_peripheral_warning", false);
}

void TumbryEngine::findLanguageDirectories() {
	_hasLanguageChoice = false;
	for (Common::Path &dir : _languageDirectories)
		dir = Common::Path();
	if (_mainDataName.empty())
		return;

	const Common::String mainName = _mainDataName.toString();
	Common::FSNode gameDir(ConfMan.getPath("path"));
	Common::FSNode dataDir;
	// The data directory is either the game path itself or a direct child of it, in either case
	// matched by the main data name without regard to case.
	if (gameDir.getName().equalsIgnoreCase(mainName)) {
		dataDir = gameDir;
	} else {
		Common::FSList children;
		if (!gameDir.getChildren(children, Common::FSNode::kListDirectoriesOnly, true))
			return;
		for (const Common::FSNode &child : children) {
			if (child.getName().equalsIgnoreCase(mainName)) {
				dataDir = child;
				break;
			}
		}
	}
	Common::FSList languages;
	if (!dataDir.exists() || !dataDir.getChildren(languages, Common::FSNode::kListDirectoriesOnly, true))
		return;

	uint count = 0;
	for (const Common::FSNode &child : languages) {
		// Directory names are matched against the language table without regard to case. Both
		// spellings map to number 13, so if both exist the later one listed wins and both are
		// counted.
		for (const LanguageName &language : kLanguageNames) {
			if (child.getName().equalsIgnoreCase(language.name)) {
				_languageDirectories[language.number] = Common::Path(child.getName());
				count++;
				break;
			}
		}
	}
	// A language choice is offered only when more than one language directory was found.
	_hasLanguageChoice = count > 1;
	for (uint n = 1; n <= 15; n++) {
		const Common::String value = _languageDirectories[n].empty() ? Common::String("?????")
		                                                              : _languageDirectories[n].toString('/');
		ConfMan.set(Common::String::format("language%u", n), value);
	}
}

bool TumbryEngine::iniReadGameConfig() {
	_language = (uint16)ConfMan.getInt("tumbry_language");
	// An out-of-range or absent language falls back to the lowest-numbered language found. If none
	// was found, the configured value is kept.
	if (_language >= 16 || _languageDirectories[_language].empty()) {
		for (uint16 n = 1; n <= 15; n++) {
			if (!_languageDirectories[n].empty()) {
				_language = n;
				break;
			}
		}
	}
	_screenUpdateInterleaved = ConfMan.getBool("tumbry_screen_update_interleaved");
	int device = ConfMan.getInt("tumbry_input_device");
	if (device < 0 || device > 4)
		device = 0;
	_inputDevice = _inputDeviceSetting = (uint16)device;
	_sensitivity = ConfMan.hasKey("SENSITIVITY") ? (uint16)ConfMan.getInt("SENSITIVITY") : 0;
	return !_mainDataName.empty();
}

bool TumbryEngine::iniSelectGameDataPath(uint16 selector) {
	if (selector == 0) {
		if (_introName.empty())
			return false;
		_dataSubdirectory = _introName;
	} else if (selector == 99) {
		// Selector 0 is the intro directory and 99 is SETLANG under the main data directory.
		// Numbers 1 to 15 pick a language directory, and any other selector fails, leaving the
		// previous path in place.
		_dataSubdirectory = _mainDataName.join(Common::Path("SETLANG"));
	} else if (selector >= 1 && selector <= 15) {
		if (_languageDirectories[selector].empty())
			return false;
		_dataSubdirectory = _mainDataName.join(_languageDirectories[selector]);
		// Version 3 adds the language subdirectory unless it is empty or ".".
		if (_engineVersion == 3 && !_languageSubdirectory.empty() && _languageSubdirectory != ".")
			_dataSubdirectory = _dataSubdirectory.join(Common::Path(_languageSubdirectory));
	} else {
		return false;
	}
	_useDataSubdirectory = !_dataSubdirectory.empty();
	return true;
}

void TumbryEngine::iniWriteLanguageSelection(uint16 language) {
	_language = language;
	ConfMan.setInt("tumbry_language", language);
	ConfMan.flushToDisk();
}

uint16 TumbryEngine::languageSetDataSubdirectory(const Common::String &name) {
	uint32 start = 0;
	uint32 end = name.size();
	// Surrounding whitespace is trimmed before storing. The return value classifies the last
	// remaining character: for example, "  DE01 " becomes "DE01", and its final '1' gives 0x12.
	// Hex letters get different values from other letters.
	while (start < end && isSpace(name[start]))
		start++;
	while (end > start && isSpace(name[end - 1]))
		end--;
	_languageSubdirectory = Common::String(name.c_str() + start, end - start);
	_languageSubdirectoryChanged = true;
	if (_languageSubdirectory.empty())
		return 0x20;
	const byte c = (byte)_languageSubdirectory[_languageSubdirectory.size() - 1];
	if (c >= '0' && c <= '9')
		return 0x12;
	if (c >= 'A' && c <= 'F')
		return 0x14;
	if (c >= 'G' && c <= 'Z')
		return 0x04;
	if (c >= 'a' && c <= 'f')
		return 0x18;
	if (c >= 'g' && c <= 'z')
		return 0x08;
	if (c == 0x7F || c <= 0x1F)
		return 0x20;
	if (c >= 0x80)
		return 0x00;
	return 0x40;
}

Common::File *TumbryEngine::pathFOpen(const Common::Path &path, bool inDataDirectory) {
	const Common::Path full = (inDataDirectory && _useDataSubdirectory) ? _dataSubdirectory.join(path) : path;
	// The caller owns the returned file and must delete it. Null means the open failed.
	Common::File *file = new Common::File();
	if (!file->open(full)) {
		delete file;
		return nullptr;
	}
	return file;
}

bool TumbryEngine::readAssetFile(const Common::Path &path, Common::Array<byte> &out) {
	Common::File *file = pathFOpen(path, true);
	if (!file)
		return false;
	const int64 size = file->size();
	// Files over 4 GB are refused because the buffer size is 32-bit.
	if (size < 0 || size > 0xFFFFFFFFLL) {
		delete file;
		return false;
	}
	out.resize((uint32)size);
	const uint32 got = size ? file->read(out.data(), (uint32)size) : 0;
	delete file;
	// A short read clears the output, so a partial file is never returned. A failed open leaves
	// the output untouched.
	if (got != (uint32)size) {
		out.clear();
		return false;
	}
	return true;
}

} // namespace Tumbry
