#ifndef WENDLE_TEXT_TRANSLATION_H
#define WENDLE_TEXT_TRANSLATION_H

// What the engine asks of an installed translation package. The package
// side supplies a factory; while none is installed, or the configured
// package cannot be loaded, every screen shows the game's own texts.

#include "common/str.h"

#include <memory>

namespace Common {
class FSNode;
} // namespace Common

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace Olm {

/** The key family of a translatable screen text. */
enum TextTranslationType {
	kTextTranslationSceneChoice = 0, ///< "scene_choices.%u.%u": choice set, label index
	kTextTranslationMap = 1,         ///< "map.%u": map label number
	kTextTranslationGameOver = 2,    ///< "game_over.%u": game-over text number
	kTextTranslationSceneChoiceMove = 3
};

class TranslationPackage {
public:
	virtual ~TranslationPackage() = default;
	/** Loads the package of `language` found for the game folder; false when there is none. */
	virtual bool load(const Common::FSNode &gameDir, const Common::String &language) = 0;
	/** The UTF-8 text of `key`, or null when the key is missing. */
	virtual const char *getString(const Common::String &key) const = 0;
	/** Repaints the title menu of a freshly loaded title picture. */
	virtual void applyTranslatedTitleMenu(Graphics::Surface &title) = 0;
	/** Repaints still `index` (0 to 7) before it is shown. */
	virtual void applyTranslatedStillImage(Graphics::Surface &still, int index) = 0;
	/** Repaints the computer's art once after loading. */
	virtual void applyTranslatedComputerButtons(Graphics::Surface &art) = 0;
	/** Repaints a computer card page loaded from `path`. */
	virtual void applyTranslatedComputerCard(Graphics::Surface &card, const Common::String &path) = 0;
};

using TranslationPackageFactory = std::unique_ptr<TranslationPackage> (*)();
/** Installed by the translation side; null (the default) means no package is ever active. */
void setTranslationPackageFactory(TranslationPackageFactory factory);
TranslationPackageFactory translationPackageFactory();

/** The key of a screen text, empty for an unknown type. */
Common::String textTranslationKey(TextTranslationType type, uint a, uint b);

/**
 * Whether a text may stand as the printf format of `maxConversions` int
 * values: at most that many conversions besides "%%", each an int conversion.
 */
bool isSafeIntFormat(const char *format, int maxConversions = 1);

} // namespace Olm

#endif
