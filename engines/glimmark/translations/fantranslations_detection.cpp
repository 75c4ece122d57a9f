/*
 * Finds the fan-translation text file, reads it whole into memory and turns it, in one
 * character-by-character Parser pass, into per-file text tables, a language list or font settings.
 * The mode, language and file number, and which output pointers are non-null, decide what that
 * pass fills. With a known language and platform, translate mode first runs over all files to
 * record where each file section's entries begin in fileOffsets. A later pass for one file number
 * starts at that position and stops at the next top-level '['. Every stored entry goes through
 * updateDataTable, which keeps each file's addresses ascending and unique.
 */
#include "translations/fantranslations_detection.h"

#include "common/archive.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace Glimmark {

const char *const FanTranslationHandlerDetection::kFileName = "glimmark_translations.dat";

namespace {

using Detection = FanTranslationHandlerDetection;

// A file whose VERSION is lower only draws a warning; parsing goes on.
const int kVersion = 1;

struct CodePageName {
	const char *name;
	int value;
};

// Names accepted after CODEPAGE:, matched without case, each mapped to the number stored in
// FontProperties::codePage; an unlisted name leaves the stored number unchanged.
const CodePageName kCodePages[] = {{"1250", 1}, {"1251", 2}, {"1252", 3}, {"1253", 4}, {"1254", 5},
                                   {"1255", 6}, {"1256", 7}, {"1257", 8}, {"932", 9},   {"936", 10},
                                   {"949", 11}, {"950", 12}, {"850", 18}, {"862", 20},  {"866", 21}};

// Gives the value of one hexadecimal digit in either case, or -1 for any other byte; escape()
// needs both digits non-negative.
int hexDigit(byte c) {
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

/** A language value as the host names it, or by its first two characters. */
Common::Language parseLanguageValue(const Common::String &value) {
	const Common::Language lang = Common::parseLanguage(value);
	if (lang != Common::UNK_LANG || value.size() < 2)
		return lang;
	return Common::parseLanguage(value.substr(0, 2));
}

/** The whole translation file from the search paths, else from "path" or "extrapath"; empty when none. */
bool readTranslationFile(std::vector<byte> &bytes) {
	std::unique_ptr<Common::SeekableReadStream> stream(
	    SearchMan.createReadStreamForMember(Common::Path(Detection::kFileName)));
	// The configured directories are only searched while the search paths have found no stream,
	// and "path" is tried before "extrapath".
	for (const char *key : {"path", "extrapath"}) {
		if (stream || !ConfMan.hasKey(key))
			continue;
		Common::FSList children;
		// Lists only the files directly in that directory, hidden ones included, and compares
		// names without case; a directory that cannot be listed is skipped.
		if (!Common::FSNode(Common::Path(ConfMan.get(key))).getChildren(children, Common::kListFilesOnly, true))
			continue;
		for (const Common::FSNode &child : children) {
			if (child.getName().equalsIgnoreCase(Detection::kFileName)) {
				stream.reset(child.createReadStream());
				break;
			}
		}
	}
	if (!stream)
		return false;
	const int64 size = stream->size();
	// A negative (unknown) size or one above 64 MiB is refused before the buffer is sized.
	if (size < 0 || size > 0x4000000)
		return false;
	bytes.resize((size_t)size);
	// A short read counts as failure, so the parser never sees a partly filled buffer.
	return stream->read(bytes.data(), (uint32)size) == (uint32)size;
}

/** One pass over the file's bytes; see parseTranslations. */
class Parser {
public:
	Parser(const byte *data, uint32 size, const Common::String &name, Common::Platform platform,
	       Common::Language language, Detection::TranslatorMode mode, int file, PerFileTranslateableData **table,
	       Common::List<Common::Language> *languages, Common::Language *defaultLanguage, uint32 *fileOffsets,
	       FontProperties *fontProperties)
		: _data(data), _size(size), _name(name), _platform(platform), _language(language), _mode(mode),
		  _file(file), _table(table), _languages(languages), _defaultLanguage(defaultLanguage),
		  _fileOffsets(fileOffsets), _font(fontProperties) {}

	void run();

private:
	// A file number other than -1 means single-file mode: every entry is stored, and the pass ends
	// at the next top-level '['.
	bool singleFile() const { return _file != -1; }
	bool knownFile(int file) const { return file >= 0 && file < Detection::kFiles; }
	void handle(byte c);
	void handleInside(byte c);
	void appendToReceiver(byte c);
	/** The byte an escape stands for (the backslash is read), or -1 when it stands for none. */
	int escape();
	void endFileHeader();
	void endAddress();
	void endEntry(bool atLineEnd);
	void closeGroup();
	void closeLanguageSubTag();

	const byte *_data;
	uint32 _size;
	uint32 _pos = 0;
	bool _stop = false;
	// Held by reference, so a Parser must not outlive the call that builds it.
	const Common::String &_name;
	Common::Platform _platform;
	Common::Language _language;
	Detection::TranslatorMode _mode;
	int _file;
	PerFileTranslateableData **_table;
	Common::List<Common::Language> *_languages;
	Common::Language *_defaultLanguage;
	uint32 *_fileOffsets;
	FontProperties *_font;

	// Bracket nesting. Closing back to 0 ends a group through closeGroup, and closing from 3 to 2
	// applies the collected code page, font file and RTL values.
	int _depth = 0;
	bool _comment = false;
	bool _lineStart = true;
	bool _quote = false;
	bool _fileTag = false;
	bool _fileSection = false;
	bool _default = false;
	// The file number whose entries are being read; -1 (or any number without a table slot) means
	// entries are only logged.
	int _currentFile = -1;
	// The first address parsed since the last entry; 0 means none yet.
	uint32 _address = 0;
	// Set by a file header while offsets are being recorded; the line break that ends the header
	// stores the position just after it.
	bool _recordOffset = false;
	// Set while a DEFAULT group is open and defaultLanguage was given, so closeGroup sends that
	// group's language there instead of to the list.
	Common::Language *_defaultTarget = nullptr;
	Common::String _tag, _version, _platformValue, _languageValue, _codePage, _fontFile, _rtl, _fileNumber, _text;
	// The string that collects the next characters: _tag while a keyword or header word is being
	// read, then the keyword's value, _fileNumber or _text.
	Common::String *_receiver = &_tag;
};

void Parser::run() {
	// Without an offset table a platform must be given, since group matching compares against it.
	if (!_fileOffsets && _platform == Common::kPlatformUnknown)
		error("%s(): Platform must be specified to load a translation", "parseTranslations");
	// In a single-file pass, parsing jumps straight to the recorded start of that file's entries,
	// already inside its section. A recorded position always follows a line break and so is at
	// least 1; 0 means no section was recorded, and nothing is parsed.
	if (knownFile(_file) && _fileOffsets) {
		if (!_fileOffsets[_file])
			return;
		_pos = _fileOffsets[_file];
		_currentFile = _file;
		_fileSection = true;
		_receiver = &_text;
	}
	while (_pos < _size && !_stop) {
		const byte c = _data[_pos++];
		handle(c);
	}
}

void Parser::handle(byte c) {
	// Spaces are dropped inside brackets, at a line's start and in a file header, and, like '*',
	// they end a pending file number. A '*' turns on header reading; at a line's start outside a
	// header it first drops the current file.
	if ((c == ' ' || c == '*') && (_depth > 0 || _lineStart || _fileTag)) {
		if (c == '*') {
			if (_lineStart && !_fileTag)
				_currentFile = -1;
			_fileTag = true;
		}
		if (!_fileNumber.empty())
			endFileHeader();
		return;
	}
	if (c == '\r' || c == '\n') {
		// The pending file number must end before the offset is recorded below, because ending it
		// is what sets _recordOffset.
		if (!_fileNumber.empty())
			endFileHeader();
		// A quote still open at the line's end ends its entry all the same, and endEntry treats
		// that case apart.
		if (_quote)
			endEntry(true);
		_text.clear();
		if (_recordOffset) {
			// The stored position is just past this line break. For CR LF it points at the LF,
			// which is then read as an empty line.
			if (knownFile(_currentFile))
				_fileOffsets[_currentFile] = _pos;
			_recordOffset = false;
		}
		_comment = false;
		_quote = false;
		_lineStart = true;
		return;
	}
	_lineStart = false;
	handleInside(c);
}

void Parser::handleInside(byte c) {
	if (_comment)
		return;
	// A ';' comments out the rest of the line wherever it stands, inside quotes too, so a text
	// gets a semicolon only through a hex escape.
	if (c == ';') {
		_comment = true;
		return;
	}
	if (c == '[') {
		_depth++;
		// Opening a group resets every keyword value. In single-file mode it ends the pass, since
		// the file's entries run up to the next group.
		if (_depth == 1) {
			for (Common::String *s : {&_platformValue, &_languageValue, &_version, &_codePage, &_fontFile, &_rtl, &_tag})
				s->clear();
			if (singleFile()) {
				_stop = true;
				return;
			}
			_default = false;
			_fileTag = false;
			_currentFile = -1;
			_receiver = &_tag;
		} else if (_depth == 3) {
			// A third-level bracket starts a fresh keyword, so a CODEPAGE:, FONTFILE: or RTL:
			// written inside another keyword's bracket is still recognised.
			_tag.clear();
			_receiver = &_tag;
		}
		return;
	}
	if (c == ']') {
		_depth--;
		if (_depth == 0)
			closeGroup();
		else if (_depth == 2)
			closeLanguageSubTag();
		else if (_depth < 0)
			_depth = 0;
		_tag.clear();
		_receiver = &_tag;
		return;
	}
	if (_depth > 0) {
		appendToReceiver(c);
		const struct {
			const char *keyword;
			Common::String *value;
		} kKeywords[] = {{"VERSION:", &_version},   {"PLATFORM:", &_platformValue}, {"LANGUAGE:", &_languageValue},
		                 {"CODEPAGE:", &_codePage}, {"FONTFILE:", &_fontFile},      {"RTL:", &_rtl}};
		// Characters build up the receiver until it spells a keyword, and then go to that
		// keyword's value. Spaces never arrive here, so a value cannot contain one.
		for (const auto &keyword : kKeywords) {
			if (_receiver->equalsIgnoreCase(keyword.keyword)) {
				_receiver = keyword.value;
				return;
			}
		}
		// DEFAULT marks the whole group until the next group opens.
		if (_receiver->equalsIgnoreCase("DEFAULT"))
			_default = true;
		return;
	}
	if (_fileTag) {
		appendToReceiver(c);
		// After FILE: the digits go to _fileNumber, which is ended by a space, a '*' or a line
		// break.
		if (_receiver->equalsIgnoreCase("FILE:"))
			_receiver = &_fileNumber;
		return;
	}
	// Outside a file section, plain lines are ignored.
	if (!_fileSection)
		return;
	if (!_quote) {
		// Before the opening quote, the text up to a ':' or a space is the entry's hexadecimal
		// address, so 0x1A2B: "..." gives 0x1A2B.
		if (c == ':' || c == ' ')
			endAddress();
		else if (c == '"')
			_quote = true;
		else
			_text += (char)c;
		return;
	}
	if (c == '\\') {
		const int value = escape();
		if (value >= 0)
			_text += (char)value;
	} else if (c == '"') {
		endEntry(false);
	} else {
		_text += (char)c;
	}
}

void Parser::appendToReceiver(byte c) {
	*_receiver += (char)c;
}

int Parser::escape() {
	// A backslash at the end of the file is dropped; the escape never reads past it.
	if (_pos >= _size)
		return -1;
	const byte next = _data[_pos];
	// \x needs two more bytes in the buffer, both hex digits: \x41 yields 0x41 and moves past all
	// three bytes. Otherwise only the byte after the backslash is consumed. \" gives a quote and
	// any other escape yields nothing, so \xZ1 drops \x and keeps Z1 as text.
	if ((next == 'x' || next == 'X') && _size - _pos > 2) {
		const int high = hexDigit(_data[_pos + 1]);
		const int low = hexDigit(_data[_pos + 2]);
		if (high >= 0 && low >= 0) {
			_pos += 3;
			return high << 4 | low;
		}
	}
	_pos++;
	return next == '"' ? '"' : -1;
}

void Parser::endFileHeader() {
	// atoi yields 0 for text that is not a number, so such a header opens file 0.
	const int number = atoi(_fileNumber.c_str());
	// A number the table has no slot for opens no section.
	_currentFile = number >= 0 && number < Detection::kFiles ? number : -1;
	_fileNumber.clear();
	_fileSection = true;
	_receiver = &_text;
	_fileTag = false;
	// Offsets are recorded only on the full translate pass: language and platform known, an offset
	// table given, and no single file asked for.
	_recordOffset = _language != Common::UNK_LANG && _platform != Common::kPlatformUnknown &&
	                _mode == Detection::kTranslate && _fileOffsets && !singleFile();
}

void Parser::endAddress() {
	// Only the first address since the last entry counts. A line with an address but no quoted
	// text leaves it in place for a later line's entry.
	if (!_address) {
		Common::String digits = _text;
		if (digits.hasPrefixIgnoreCase("0x"))
			digits = digits.substr(2);
		// strtoul stops at the first non-hex character and yields 0 when there is none, which
		// again means no address yet.
		_address = (uint32)strtoul(digits.c_str(), nullptr, 16);
	}
	_text.clear();
}

void Parser::endEntry(bool atLineEnd) {
	// One 0xFF is appended unless the text already ends in one.
	if (_text.empty() || (byte)_text.lastChar() != 0xFF)
		_text += (char)0xFF;
	const bool languageGiven = _language != Common::UNK_LANG;
	bool store;
	// Single-file passes store every entry; otherwise only collect mode stores. An entry closed by
	// its quote is stored only from the DEFAULT group when no language was asked for, or from
	// other groups when one was. A quote left open at the line's end is stored whatever the group.
	if (atLineEnd)
		store = singleFile() || _mode == Detection::kCollect;
	else
		store = singleFile() ||
		        (_mode == Detection::kCollect && (_default ? !languageGiven : languageGiven));
	if (store && _table) {
		if (knownFile(_currentFile))
			Detection::updateDataTable(_address, (const uint8 *)_text.c_str(), _table, _mode, _text.size(),
			                           _currentFile);
		else
			debug("0x%06x=\"%s\"", _address, _text.c_str());
	}
	_address = 0;
	_text.clear();
	_quote = false;
}

void Parser::closeGroup() {
	if (!_version.empty()) {
		const int version = atoi(_version.c_str());
		if (version < kVersion)
			warning("Translation file '%s' is outdated (version %d, expected %d)", _name.c_str(), version, kVersion);
		_version.clear();
	}
	// Only groups of the asked-for platform count. Collect mode without a language, and
	// single-file passes, accept any such group; with a language the group must name it; detect
	// mode instead reports the group's language.
	if (Common::parsePlatform(_platformValue) == _platform) {
		if ((_mode == Detection::kCollect && _language == Common::UNK_LANG) || singleFile()) {
			_fileTag = true;
		} else if (_language != Common::UNK_LANG) {
			if (parseLanguageValue(_languageValue) == _language)
				_fileTag = true;
		} else if (_mode == Detection::kDetect) {
			const Common::Language lang = parseLanguageValue(_languageValue);
			if (lang != Common::UNK_LANG) {
				if (_defaultTarget)
					*_defaultTarget = lang;
				else if (_languages)
					_languages->push_back(lang);
			}
		}
	}
	// A DEFAULT group of another platform must not claim the next group's language.
	_languageValue.clear();
	_defaultTarget = nullptr;
}

void Parser::closeLanguageSubTag() {
	if (_default && _defaultLanguage)
		_defaultTarget = _defaultLanguage;
	// Settings apply when there is no default target, both FontProperties and an offset table are
	// given, and the group's language value parses as some language. Neither platform nor
	// asked-for language is compared here, so a later group's non-empty setting overwrites an
	// earlier one.
	if (!_defaultTarget && _font && _fileOffsets && parseLanguageValue(_languageValue) != Common::UNK_LANG) {
		if (!_codePage.empty()) {
			for (const CodePageName &page : kCodePages) {
				if (_codePage.equalsIgnoreCase(page.name))
					_font->codePage = page.value;
			}
		}
		if (!_fontFile.empty())
			_font->fontFile = _fontFile;
		if (!_rtl.empty())
			_font->rightToLeft =
			    _rtl.equalsIgnoreCase("TRUE") || _rtl.equalsIgnoreCase("YES") || _rtl.equalsIgnoreCase("1");
	}
	// These values are cleared after each sub-bracket, so a setting never carries over into the
	// next one.
	_codePage.clear();
	_fontFile.clear();
	_rtl.clear();
}

} // namespace

void FanTranslationHandlerDetection::parseTranslationData(const byte *data, uint32 size, const Common::String &name,
                                                          Common::Platform platform, Common::Language language,
                                                          TranslatorMode mode, int file,
                                                          PerFileTranslateableData **table,
                                                          Common::List<Common::Language> *languages,
                                                          Common::Language *defaultLanguage, uint32 *fileOffsets,
                                                          FontProperties *fontProperties) {
	Parser parser(data, size, name, platform, language, mode, file, table, languages, defaultLanguage, fileOffsets,
	              fontProperties);
	parser.run();
}

void FanTranslationHandlerDetection::parseTranslations(Common::Platform platform, Common::Language language,
                                                       TranslatorMode mode, int file,
                                                       PerFileTranslateableData **table,
                                                       Common::List<Common::Language> *languages,
                                                       Common::Language *defaultLanguage, uint32 *fileOffsets,
                                                       FontProperties *fontProperties) {
	std::vector<byte> bytes;
	// A missing, oversized or unreadable file leaves every output untouched.
	if (!readTranslationFile(bytes))
		return;
	parseTranslationData(bytes.data(), (uint32)bytes.size(), kFileName, platform, language, mode, file, table,
	                     languages, defaultLanguage, fileOffsets, fontProperties);
}

void FanTranslationHandlerDetection::updateDataTable(uint32 address, const uint8 *text,
                                                     PerFileTranslateableData **table, TranslatorMode mode,
                                                     uint32 length, int file) {
	assert(table);
	assert(file >= 0 && file < kFiles);
	Common::String value;
	bool ended = false;
	// Copies up to and including the first 0xFF. Text without one becomes an empty string, which
	// is still stored under its address.
	for (uint32 i = 0; i < length; i++) {
		if (text[i] == 0xFF) {
			value += (char)0xFF;
			ended = true;
			break;
		}
		value += (char)text[i];
	}
	if (!ended)
		value.clear();
	else if (mode != kCollect)
		value += "\xFF\xFF\xFF"; // a control code just before the end reads its operands from here, not past the text
	// Collect mode writes the text back in file syntax: quotes become \" and bytes below 0x20 or
	// above 0x7F become \xHH, which escape() reads back to the same bytes.
	if (mode == kCollect) {
		Common::String escaped;
		for (char ch : value) {
			const byte b = (byte)ch;
			if (b == '"')
				escaped += "\\\"";
			else if (b < 0x20 || b > 0x7F)
				escaped += Common::String::format("\\x%02X", b);
			else
				escaped += ch;
		}
		value = escaped;
	}
	// The record is created even when the text is not added afterwards.
	if (!table[file])
		table[file] = new PerFileTranslateableData();
	PerFileTranslateableData &data = *table[file];
	// Keeps addresses ascending and unique, and an address already present keeps its first text.
	// For example, 0x200 inserted into 0x100, 0x300 lands at index 1.
	for (uint32 i = 0; i < data.addresses.size(); i++) {
		if (data.addresses[i] == address)
			return;
		if (data.addresses[i] > address) {
			data.addresses.insert_at(i, address);
			data.texts.insert_at(i, value);
			return;
		}
	}
	// Reached only when no stored address is larger; address 0 is then not appended.
	if (!address)
		return;
	data.addresses.push_back(address);
	data.texts.push_back(value);
}

Common::List<Common::Language> FanTranslationHandlerDetection::listTranslations(Common::Platform platform,
                                                                                 Common::Language *defaultLanguage) {
	Common::List<Common::Language> languages;
	// A detect pass with no language, table or offsets, so only closeGroup's language reporting
	// does anything.
	parseTranslations(platform, Common::UNK_LANG, kDetect, -1, nullptr, &languages, defaultLanguage, nullptr,
	                  nullptr);
	return languages;
}

} // namespace Glimmark
