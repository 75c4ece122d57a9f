#include "brimlock.h"

#include "common/debug.h"
#include "common/textconsole.h"
#include "graphics/initgraphics.h"

#include <cctype>

#include "gfx/screen.h"
#include "resources/basic_resources.h"
#include "resources/resource_manager.h"

namespace Brimlock {

const char *const kRuntimeNotAvailable =
    "The brimlock game runtime (scenes, scripts, actors and the main loop) is not available in this build";

namespace {

const byte kTranslucencyPercent = 65;
const char *const kGlobalTextPak = "F_QELTXT";
const int16 kTextResourceType = 3;

} // namespace

BrimlockEngine::BrimlockEngine(OSystem *syst, const ADGameDescription *gameDesc)
    : Engine(syst), _gameDescription(gameDesc) {}

BrimlockEngine::~BrimlockEngine() {
	// The cache goes before the loader it reads through.
	delete _resourceManager;
	delete _resourceLoader;
	delete _screen;
}

char BrimlockEngine::languageLetterFor(const ADGameDescription *gameDesc) {
	const char *file = gameDesc ? gameDesc->filesDescriptions[0].fileName : nullptr;
	if (!file || !*file)
		return 'E';
	return (char)toupper((unsigned char)file[0]);
}

Common::String BrimlockEngine::makeLanguageString(const Common::String &name) const {
	Common::String result = name;
	if (!result.empty())
		result.setChar(_languageLetter, 0);
	return result;
}

bool BrimlockEngine::hasFeature(EngineFeature f) const {
	return f == kSupportsSubtitleOptions || f == kSupportsReturnToLauncher;
}

Common::Error BrimlockEngine::run() {
	initGraphics(kScreenWidth, kScreenHeight);
	_languageLetter = languageLetterFor(_gameDescription);
	_screen = new Screen(this);
	_resourceLoader = new BrimlockResourceLoader(_languageLetter);
	_resourceManager = new ResourceManager(_resourceLoader);
	_screen->initPaletteTransTable(kTranslucencyPercent);

	Common::String globalText = makeLanguageString(kGlobalTextPak);
	globalText.setChar('T', 2);
	_globalTextCacheSlot = _resourceManager->load<TextResource>(globalText, 0, kTextResourceType);

	_screen->clear();
	_screen->update();

	_resourceManager->unload(_globalTextCacheSlot);
	_globalTextCacheSlot = -1;
	warning("%s", kRuntimeNotAvailable);
	return Common::Error(Common::kUnsupported, kRuntimeNotAvailable);
}

} // namespace Brimlock
