/*
 * Loads a binary translation catalogue and answers lookups in the chosen language. The whole file
 * is read into a buffer and parsed by Reader into a fresh Catalogue. Only on success does it
 * replace the manager's catalogue and message index, and reset the language, so a failed load
 * leaves the previous state. A lookup maps key and context through _index to a message number,
 * then binary-searches the current language's sorted entries, falling back to the key itself. The
 * host's own manager is created lazily, under a mutex, by _() and _c().
 */
#include "common/translation.h"

#include "common/bytecursor.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace Common {

namespace {

const byte kCatalogueMagic[4] = {'H', 'T', 'R', 'N'};
const uint16 kCatalogueVersion = 1;

// Smallest encodings, for checking a count against the bytes left before
// anything is allocated for it.
const size_t kMinLanguageBytes = 2 + 2 + 4; // code and name lengths, entry count
const size_t kMinMessageBytes = 2 + 2;      // key and context lengths
const size_t kMinEntryBytes = 4 + 2;        // message index, text length

} // namespace

/**
 * Walks a catalogue image with a bounded cursor. Each failure is reported once,
 * with the file name, the offset of the field and the field's name.
 */
class TranslationManager::Reader {
public:
	Reader(const byte *data, size_t size, const String &name) : _in(data, size), _name(name) {}

	bool read(Catalogue &out) {
		byte magic[4];
		if (!_in.readBytes(magic, sizeof(magic)) || memcmp(magic, kCatalogueMagic, sizeof(magic)) != 0)
			return fail(0, "signature", "not \"HTRN\"");
		uint16 version;
		if (!readUint16(version, "version"))
			return false;
		// The version field starts at offset 4, right after the signature.
		if (version != kCatalogueVersion)
			return fail(4, "version", String::format("version %u is not supported", version));

		uint32 languageCount;
		if (!readCount(languageCount, 2, kMinLanguageBytes, "language count"))
			return false;
		out.languages.resize(languageCount);
		for (uint i = 0; i < languageCount; ++i) {
			if (!readString(out.languages[i].code, String::format("language %u code", i)))
				return false;
			String name;
			if (!readString(name, String::format("language %u name", i)))
				return false;
			// The display name is decoded from UTF-8 into a U32String; the code stays a String so
			// parseLanguage() can compare it.
			out.languages[i].name = U32String(name.c_str(), name.size());
		}

		uint32 messageCount;
		if (!readCount(messageCount, 4, kMinMessageBytes, "message count"))
			return false;
		out.messages.resize(messageCount);
		for (uint32 i = 0; i < messageCount; ++i) {
			if (!readString(out.messages[i].key, String::format("message %u key", i)) ||
			    !readString(out.messages[i].context, String::format("message %u context", i)))
				return false;
		}

		// Entry lists follow all messages, one list per language in language order, so each
		// message index can be checked against the full message count.
		out.entries.resize(languageCount);
		for (uint i = 0; i < languageCount; ++i) {
			if (!readEntries(out.entries[i], i, messageCount))
				return false;
		}

		// Trailing bytes only produce a warning; the catalogue is still accepted.
		if (!_in.atEnd())
			warning("Translation catalogue %s: %u bytes after the last language (offset 0x%x) are ignored",
			        _name.c_str(), (uint)_in.remaining(), (uint)_in.pos());
		return true;
	}

private:
	bool readEntries(std::vector<Entry> &entries, uint language, uint32 messageCount) {
		const String what = String::format("language %u entry count", language);
		uint32 entryCount;
		if (!readCount(entryCount, 4, kMinEntryBytes, what.c_str()))
			return false;
		// readCount() has already bounded entryCount by the bytes left, so this reservation stays
		// within the file's size.
		entries.reserve(entryCount);
		for (uint32 e = 0; e < entryCount; ++e) {
			// The offset is taken first so that a bad index is reported where its field starts.
			const size_t indexOffset = _in.pos();
			uint32 message;
			if (!readUint32(message, String::format("language %u entry %u message index", language, e).c_str()))
				return false;
			if (message >= messageCount)
				return fail(indexOffset, String::format("language %u entry %u", language, e),
				            String::format("message index %u is out of range (%u messages)", message, messageCount));
			String text;
			if (!readString(text, String::format("language %u entry %u text", language, e)))
				return false;
			// An empty text means "not translated", as if the entry were absent.
			if (!text.empty())
				entries.push_back(Entry{message, std::move(text)});
		}
		// Lookups binary-search by message; of two entries for one message the
		// first one written counts.
		std::stable_sort(entries.begin(), entries.end(),
		                 [](const Entry &a, const Entry &b) { return a.message < b.message; });
		// unique keeps the first element of each run, which after the stable sort is the first one
		// written. For example, entries for messages 3, 1, 3 sort to 1, 3, 3, and the first 3 is
		// kept.
		entries.erase(std::unique(entries.begin(), entries.end(),
		                          [](const Entry &a, const Entry &b) { return a.message == b.message; }),
		              entries.end());
		return true;
	}

	bool readUint16(uint16 &out, const char *what) {
		const size_t at = _in.pos();
		// fail() always returns false, so a short read yields false after exactly one warning.
		return _in.readUint16LE(out) || fail(at, what, "the file ends inside it");
	}

	bool readUint32(uint32 &out, const char *what) {
		const size_t at = _in.pos();
		return _in.readUint32LE(out) || fail(at, what, "the file ends inside it");
	}

	bool readString(String &out, const String &what) {
		const size_t at = _in.pos();
		uint16 len;
		if (!readUint16(len, what.c_str()))
			return false;
		const byte *bytes;
		// The length is checked against the remaining bytes before any text is copied.
		if (!_in.readSpan(bytes, len))
			return fail(at, what, String::format("%u bytes of text run past the end", len));
		out = String((const char *)bytes, len);
		return true;
	}

	/** A count of `fieldBytes` (2 or 4), refused when its items cannot fit in what follows. */
	bool readCount(uint32 &count, size_t fieldBytes, size_t minItemBytes, const char *what) {
		const size_t at = _in.pos();
		if (fieldBytes == 2) {
			uint16 count16;
			if (!readUint16(count16, what))
				return false;
			count = count16;
		} else if (!readUint32(count, what)) {
			return false;
		}
		// Dividing instead of multiplying cannot overflow. For example, with 100 bytes left and
		// kMinMessageBytes 4, at most 25 messages fit, so a count of 26 fails before resize()
		// allocates anything.
		if (count > _in.remaining() / minItemBytes)
			return fail(at, what,
			            String::format("%u items cannot fit in the %u bytes left", count, (uint)_in.remaining()));
		return true;
	}

	bool fail(size_t offset, const String &what, const String &why) {
		warning("Translation catalogue %s is damaged at offset 0x%x (%s): %s", _name.c_str(), (uint)offset,
		        what.c_str(), why.c_str());
		return false;
	}

	ByteCursor _in;
	// This refers to the caller's string, so a Reader must not outlive the name it was built with;
	// loadFromStream() uses it within one expression.
	const String &_name;
};

TranslationManager::TranslationManager(const String &fileName) : _name(fileName) {
	File file;
	// Without the file, the catalogue stays empty and only the built-in texts are available.
	if (!file.open(Path(fileName))) {
		debug(1, "No translation catalogue %s; only the built-in texts are available", fileName.c_str());
		return;
	}
	loadFromStream(file, fileName);
}

bool TranslationManager::loadFromStream(SeekableReadStream &stream, const String &nameForMessages) {
	const int64 pos = stream.pos();
	const int64 size = stream.size();
	// A negative position, or a size below the position, means the stream cannot be measured, so
	// it is refused.
	if (pos < 0 || size < pos) {
		warning("Translation catalogue %s cannot be read", nameForMessages.c_str());
		return false;
	}
	// The size is checked before the buffer is allocated, so an oversized file never causes a
	// large allocation.
	if (size - pos > (int64)kMaxCatalogueBytes) {
		warning("Translation catalogue %s is too large (%lld bytes, at most %u are read)", nameForMessages.c_str(),
		        (long long)(size - pos), kMaxCatalogueBytes);
		return false;
	}
	std::vector<byte> image((size_t)(size - pos));
	// A short read or a stream error refuses the file before any parsing.
	if (stream.read(image.data(), (uint32)image.size()) != image.size() || stream.err()) {
		warning("Translation catalogue %s cannot be read", nameForMessages.c_str());
		return false;
	}

	Catalogue catalogue;
	if (!Reader(image.data(), image.size(), nameForMessages).read(catalogue))
		return false;

	std::unordered_map<std::string, uint32> index;
	index.reserve(catalogue.messages.size());
	for (uint32 i = 0; i < catalogue.messages.size(); ++i)
		index.emplace(lookupKey(catalogue.messages[i].key, catalogue.messages[i].context), i);

	_name = nameForMessages;
	_catalogue = std::move(catalogue);
	_index = std::move(index);
	// Language indices from an earlier catalogue may not match the new one, so a load always
	// returns to the built-in language.
	_current = -1;
	return true;
}

TLangArray TranslationManager::getSupportedLanguageNames() const {
	TLangArray list;
	for (size_t i = 0; i < _catalogue.languages.size(); ++i)
		list.push_back(TLanguage{_catalogue.languages[i].name, (int)i});
	return list;
}

String TranslationManager::getLangById(int id) const {
	if (id < 0 || (size_t)id >= _catalogue.languages.size())
		return String();
	return _catalogue.languages[id].code;
}

int TranslationManager::parseLanguage(const String &code) const {
	for (size_t i = 0; i < _catalogue.languages.size(); ++i) {
		if (_catalogue.languages[i].code.equalsIgnoreCase(code))
			return (int)i;
	}
	return kTranslationNotFound;
}

void TranslationManager::setLanguage(const String &code) {
	// The reset comes first, so every path that finds no language leaves the built-in texts
	// selected.
	_current = -1;
	if (code.empty())
		return;
	const int id = parseLanguage(code);
	if (id != kTranslationNotFound) {
		_current = id;
		return;
	}
	// The built-in code, and any code for a manager with no languages, select the built-in texts
	// without a warning.
	if (!code.equalsIgnoreCase(kTranslationBuiltinCode) && !_catalogue.languages.empty())
		warning("Translation catalogue %s has no language \"%s\"; the built-in texts are used", _name.c_str(),
		        code.c_str());
}

String TranslationManager::getCurrentLanguage() const {
	// _current is set only from parseLanguage() results or -1, so when it is not negative it is a
	// valid language index.
	return _current < 0 ? String(kTranslationBuiltinCode) : _catalogue.languages[_current].code;
}

StringArray TranslationManager::getContexts() const {
	StringArray contexts;
	if (_current < 0)
		return contexts;
	std::unordered_set<std::string> seen;
	for (const Entry &entry : _catalogue.entries[_current]) {
		const String &context = _catalogue.messages[entry.message].context;
		// Entries are sorted by message index, so contexts are listed in the order of their first
		// translated message.
		if (seen.insert(context.toStdString()).second)
			contexts.push_back(context);
	}
	return contexts;
}

// Example: key "Open" with context "menu" gives "4:menuOpen"; the empty context gives "0:Open".
std::string TranslationManager::lookupKey(const String &key, const String &context) {
	// Length-prefixed, so that no key/context pair can collide with another.
	return std::to_string(context.size()) + ':' + context.toStdString() + key.toStdString();
}

const String *TranslationManager::findText(const String &key, const String &context) const {
	if (_current < 0)
		return nullptr;
	const auto found = _index.find(lookupKey(key, context));
	if (found == _index.end())
		return nullptr;
	const std::vector<Entry> &entries = _catalogue.entries[_current];
	// The binary search depends on Reader having sorted each language's entries and removed
	// duplicates.
	const auto entry = std::lower_bound(entries.begin(), entries.end(), found->second,
	                                    [](const Entry &e, uint32 message) { return e.message < message; });
	if (entry == entries.end() || entry->message != found->second)
		return nullptr;
	return &entry->text;
}

U32String TranslationManager::getTranslation(const String &key) const {
	return getTranslation(key, String());
}

U32String TranslationManager::getTranslation(const String &key, const String &context) const {
	const String *text = findText(key, context);
	// An untranslated message, or the built-in language, returns the key text itself.
	const String &utf8 = text ? *text : key;
	return U32String(utf8.c_str(), utf8.size());
}

// ---- The host's catalogue ----

namespace {

std::mutex g_hostTranslationsMutex;
std::unique_ptr<TranslationManager> g_hostTranslations;

/** Call with g_hostTranslationsMutex held. */
TranslationManager &hostTranslations() {
	// The manager is built on first use with the language setting current at that moment.
	// resetHostTranslations() discards it so the next call reads the file and the setting again.
	if (!g_hostTranslations) {
		g_hostTranslations = std::make_unique<TranslationManager>("translations.dat");
		g_hostTranslations->setLanguage(ConfMan.get("gui_language"));
	}
	return *g_hostTranslations;
}

} // namespace

void resetHostTranslations() {
	std::lock_guard<std::mutex> lock(g_hostTranslationsMutex);
	g_hostTranslations.reset();
}

} // namespace Common

Common::U32String _(const char *text) {
	return _c(text, nullptr);
}

Common::U32String _c(const char *text, const char *context) {
	if (!text)
		return Common::U32String();
	std::lock_guard<std::mutex> lock(Common::g_hostTranslationsMutex);
	// The lock is held for the whole lookup because the result is built from the manager's data,
	// which a concurrent resetHostTranslations() could otherwise destroy.
	return Common::hostTranslations().getTranslation(text, context ? context : "");
}

Common::U32String _s(const char *text) {
	// No lookup is done; the text only marks the string for the catalogue.
	return Common::U32String(text);
}
