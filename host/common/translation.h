#ifndef COMMON_TRANSLATION_H
#define COMMON_TRANSLATION_H

#include "common/array.h"
#include "common/str-array.h"
#include "common/str.h"
#include "common/types.h"
#include "common/ustr.h"

#include <string>
#include <unordered_map>
#include <vector>

// Translated interface texts.
//
// A catalogue file holds the messages (a key, in the built-in language, and an
// optional context) and, per language, translations of some of them. The
// layout ("HTRN", version 1, all values little-endian):
//
//   "HTRN"  uint16 version
//   uint16 languageCount, per language: str code, str displayName
//   uint32 messageCount,  per message:  str key,  str context (empty = none)
//   per language: uint32 entryCount, per entry: uint32 messageIndex, str text
//
// where `str` is a uint16 byte count followed by that many bytes of UTF-8.
// tools/catalogue/make_catalogue.py writes such files.
//
// The host's own catalogue is "translations.dat" in its data directory, read
// by _(); engines open catalogues of their own with further managers.

namespace Common {

class SeekableReadStream;

/** What parseLanguage() returns for a code the catalogue does not have. */
static const int kTranslationNotFound = 1000;

/** Code of the built-in language (the texts the program is written with). */
static const char *const kTranslationBuiltinCode = "en";

/** Larger catalogue files are refused as damaged rather than read. */
static const uint32 kMaxCatalogueBytes = 16 * 1024 * 1024;

/** One language a catalogue offers. */
struct TLanguage {
	U32String name; ///< display name, as the catalogue gives it
	int id;         ///< for getLangById()
};
typedef Array<TLanguage> TLangArray;

/**
 * One catalogue and its current language. Instances are independent: an
 * engine may keep several open on different files. A manager is used by one
 * thread at a time; the host instance behind _() is locked for you.
 */
class TranslationManager {
public:
	/**
	 * Opens `fileName` through the search manager. A missing file leaves the
	 * manager with the built-in language only (no warning); a damaged one
	 * likewise, after a warning naming the file and the offset.
	 */
	explicit TranslationManager(const String &fileName = "translations.dat");
	TranslationManager(const TranslationManager &) = delete;
	TranslationManager &operator=(const TranslationManager &) = delete;

	/**
	 * Reads a catalogue from the stream's current position to its end and
	 * makes it this manager's catalogue, with the built-in language current.
	 * A damaged catalogue is refused with a warning that names
	 * `nameForMessages` and the offset; the manager then stays as it was.
	 */
	bool loadFromStream(SeekableReadStream &stream, const String &nameForMessages);

	/** The catalogue's languages in catalogue order; empty without a catalogue. */
	TLangArray getSupportedLanguageNames() const;
	/** The code of the language with that id; empty for an unknown id. */
	String getLangById(int id) const;
	/** The id of the language with that code (ignoring ASCII case), or kTranslationNotFound. */
	int parseLanguage(const String &code) const;

	/**
	 * Makes `code` the current language (ignoring ASCII case). The empty code,
	 * and kTranslationBuiltinCode when the catalogue has no such language,
	 * select the built-in texts; an unknown code also does, with a warning
	 * when a catalogue is loaded.
	 */
	void setLanguage(const String &code);
	/** The current language's code; kTranslationBuiltinCode for the built-in texts. */
	String getCurrentLanguage() const;
	bool currentIsBuiltinLanguage() const { return _current < 0; }

	/**
	 * The contexts the current language translates anything in, in order of
	 * first appearance in the catalogue; messages without a context count as
	 * the context "". Empty for the built-in language, so an empty list means
	 * the current language brings no translations at all.
	 */
	StringArray getContexts() const;

	/**
	 * The current language's text for the message `key` (in `context`; the
	 * empty context is "none"). A message that is not translated, including
	 * one with an empty text, gives the key itself, read as UTF-8.
	 */
	U32String getTranslation(const String &key) const;
	U32String getTranslation(const String &key, const String &context) const;

	/** The name the catalogue was read from, for messages. */
	const String &getCatalogueName() const { return _name; }

private:
	struct Language {
		String code;
		U32String name;
	};
	struct Message {
		String key;
		String context;
	};
	/** One translated message of a language. */
	struct Entry {
		uint32 message;
		String text;
	};
	/** What one read of a file yields; adopted only when the whole file was sound. */
	struct Catalogue {
		std::vector<Language> languages;
		std::vector<Message> messages;
		/** Per language, sorted by message index, one entry per message, no empty texts. */
		std::vector<std::vector<Entry>> entries;
	};
	class Reader;

	static std::string lookupKey(const String &key, const String &context);
	const String *findText(const String &key, const String &context) const;

	String _name;
	Catalogue _catalogue;
	/** Message index by lookupKey(); the first of duplicate messages wins. */
	std::unordered_map<std::string, uint32> _index;
	/** Index into the languages, or -1 for the built-in language. */
	int _current = -1;
};

/**
 * The host's catalogue ("translations.dat" from the data directory), created
 * on first use with the language of the setting "gui_language". Forget it
 * with resetHostTranslations() after that setting changes.
 */
void resetHostTranslations();

} // namespace Common

/** The interface text `text` in the host's current language. Thread-safe. */
Common::U32String _(const char *text);
/** As _() for a message with a context (the same words meaning different things). */
Common::U32String _c(const char *text, const char *context);
/** Marks `text` for the catalogue without translating it: the text itself. */
Common::U32String _s(const char *text);

#endif
