#ifndef GLIMMARK_FANTRANSLATIONS_H
#define GLIMMARK_FANTRANSLATIONS_H

#include "common/language.h"
#include "common/types.h"

#include "translations/fantranslations_detection.h"

namespace Glimmark {

/**
 * Replaces the game's texts by those of a fan translation, or gathers the
 * game's own texts into a template file ("glimmark_translations_new.dat").
 * Texts are known by their console address and the disc file loaded there.
 */
class FanTranslationHandler {
public:
	using TranslatorMode = FanTranslationHandlerDetection::TranslatorMode;
	/** The memory area a disc file was loaded into. */
	enum ResourceType { kResourceNone = -1, kResourceModule = 0, kResourceScript = 1, kResourceSubcode = 2 };

	static const char *const kNewFileName;

	FanTranslationHandler(Common::Platform platform, Common::Language gameLanguage, Common::Language fanLanguage,
	                      TranslatorMode mode);
	~FanTranslationHandler();
	FanTranslationHandler(const FanTranslationHandler &) = delete;
	FanTranslationHandler &operator=(const FanTranslationHandler &) = delete;

	/** The text to show for the game's `text` at `address`: a replacement (ending in 0xFF) or `text`. */
	const uint8 *process(uint32 address, const uint8 *text);
	void loadFile(int file, ResourceType type);
	/** Writes the gathered texts as a template beside the game. */
	void saveFile();

	const FontProperties &fontProperties() const { return *_fontProperties; }
	const PerFileTranslateableData *fileTexts(int file) const;
	uint32 fileOffset(int file) const { return _fileOffsets && file >= 0 && file < 100 ? _fileOffsets[file] : 0; }

private:
	void clearTable(PerFileTranslateableData **table);

	PerFileTranslateableData **_table = nullptr;
	uint32 *_fileOffsets = nullptr;
	FontProperties *_fontProperties = nullptr;
	int _currentModule = -1;
	int _currentScript = -1;
	int _currentSubcode = -1;
	TranslatorMode _mode;
	Common::Language _gameLanguage;
	Common::Platform _platform;
};

} // namespace Glimmark

#endif
