#ifndef GLIMMARK_FANTRANSLATIONS_DETECTION_H
#define GLIMMARK_FANTRANSLATIONS_DETECTION_H

#include "common/array.h"
#include "common/language.h"
#include "common/list.h"
#include "common/str.h"
#include "common/types.h"

namespace Glimmark {

/** The texts of one disc file: addresses ascending, each with its text (ending in 0xFF). */
struct PerFileTranslateableData {
	Common::Array<Common::String> texts;
	Common::Array<uint32> addresses;
};

/** Font settings a translation names; kept for reference only. */
struct FontProperties {
	int codePage = -1;
	Common::String fontFile;
	bool rightToLeft = false;
};

/**
 * The fan-translation file "glimmark_translations.dat": finding it, listing
 * its languages and reading its texts per disc file.
 */
class FanTranslationHandlerDetection {
public:
	enum TranslatorMode { kDetect = 0, kTranslate = 1, kCollect = 2 };
	/** Disc files with texts: 0 to 99. */
	static const int kFiles = 100;
	static const char *const kFileName;

	/**
	 * Parses the translation file; -1 stands for no platform, language or
	 * file, and every pointer may be null. `fileOffsets` holds kFiles
	 * positions of file sections (0: not known), `table` kFiles records.
	 */
	static void parseTranslations(Common::Platform platform, Common::Language language, TranslatorMode mode, int file,
	                              PerFileTranslateableData **table, Common::List<Common::Language> *languages,
	                              Common::Language *defaultLanguage, uint32 *fileOffsets,
	                              FontProperties *fontProperties);
	/** The same over the file's bytes, `name` for messages. */
	static void parseTranslationData(const byte *data, uint32 size, const Common::String &name,
	                                 Common::Platform platform, Common::Language language, TranslatorMode mode,
	                                 int file, PerFileTranslateableData **table,
	                                 Common::List<Common::Language> *languages, Common::Language *defaultLanguage,
	                                 uint32 *fileOffsets, FontProperties *fontProperties);
	/** Adds one text, cut after its first 0xFF, to disc file `file`'s record; the first text of an address wins. */
	static void updateDataTable(uint32 address, const uint8 *text, PerFileTranslateableData **table,
	                            TranslatorMode mode, uint32 length, int file);
	/** The languages the file offers for `platform`; the DEFAULT group's goes to `defaultLanguage` when given. */
	static Common::List<Common::Language> listTranslations(Common::Platform platform,
	                                                       Common::Language *defaultLanguage = nullptr);
};

} // namespace Glimmark

#endif
