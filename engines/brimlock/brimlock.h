#ifndef BRIMLOCK_BRIMLOCK_H
#define BRIMLOCK_BRIMLOCK_H

#include "common/str.h"
#include "engine/advancedDetector.h"
#include "engine/engine.h"

namespace Brimlock {

class BrimlockResourceLoader;
class ResourceManager;
class Screen;

/** What the engine says when it reaches the part of the game this build cannot run. */
extern const char *const kRuntimeNotAvailable;

/**
 * The running game: the work screen, the archives and the resource cache, and
 * (as the game runtime grows) every table of the game world.
 */
class BrimlockEngine : public Engine {
public:
	BrimlockEngine(OSystem *syst, const ADGameDescription *gameDesc);
	~BrimlockEngine() override;

	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;
	int getAutosaveSlot() const override { return 0; }

	/** The upper-case letter of the running game's language, read off the first detection file. */
	static char languageLetterFor(const ADGameDescription *gameDesc);
	/** `name` with its first character replaced by the language letter. */
	Common::String makeLanguageString(const Common::String &name) const;

	char _languageLetter = 'E';
	Screen *_screen = nullptr;
	BrimlockResourceLoader *_resourceLoader = nullptr;
	ResourceManager *_resourceManager = nullptr;
	int16 _globalTextCacheSlot = -1;

private:
	const ADGameDescription *_gameDescription;
};

} // namespace Brimlock

#endif
