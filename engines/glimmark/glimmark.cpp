#include "glimmark.h"

#include "common/config-manager.h"
#include "common/error.h"
#include "common/textconsole.h"

namespace Glimmark {

namespace {

const int kDefaultVolume = 192;

} // namespace

SoundVolumes configuredSoundVolumes() {
	if (ConfMan.hasKey("mute") && ConfMan.getBool("mute"))
		return {0, 0};
	return {ConfMan.hasKey("music_volume") ? ConfMan.getInt("music_volume") : kDefaultVolume,
	        ConfMan.hasKey("sfx_volume") ? ConfMan.getInt("sfx_volume") : kDefaultVolume};
}

GlimmarkEngine::GlimmarkEngine(OSystem *system, const GameDescription &desc) : Engine(system), _desc(desc) {
	assert(system);
	MemMapping::initMapping(_desc.version);
}

GlimmarkEngine::~GlimmarkEngine() {
	delete _fio;
	delete _module;
	delete _scd;
}

bool GlimmarkEngine::initResource() {
	_fio = new FIO(this);
	uint32 size = 0;
	byte *data = _fio->fileData(kFileSubcode, &size);
	if (!data)
		return false;
	if (!size) {
		delete[] data;
		warning("%s(): Unable to open file %s", "initResource", discFileName(kFileSubcode));
		return false;
	}
	_scd = new ResourcePointer(data, size, 0, MemMapping::MEM_SUBCODE_LOCATION, true);
	return true;
}

Common::Error GlimmarkEngine::run() {
	if (!initResource())
		return Common::Error(Common::kReadingFailed, "the game's subcode image (SUBCODE.BIN) could not be read");
	syncSoundSettings();
	// The game's sound, graphics and logic come in later steps; until then the
	// engine says so instead of running frames it cannot show.
	warning("The glimmark sound, graphics and script engines are not available in this build");
	return Common::Error(Common::kUnsupported,
	                     "the glimmark sound, graphics and script engines are not available in this build");
}

bool GlimmarkEngine::hasFeature(EngineFeature f) const {
	return f >= kSupportsReturnToLauncher && f <= kSupportsChangingOptionsDuringRuntime;
}

void GlimmarkEngine::syncSoundSettings() {
	Engine::syncSoundSettings();
}

void GlimmarkEngine::applyGameSettings() {
	_settingsChanged = true;
}

bool GlimmarkEngine::canSaveGameStateCurrently(Common::U32String *msg) {
	if (msg)
		*msg = Common::U32String("Saving not possible right now.\nFor now, saving is mostly limited to situations "
		                         "where the original interpreter would allow it.");
	// No save manager yet: nothing can be saved.
	return false;
}

void GlimmarkEngine::setModule(SceneModule *module) {
	if (module == _module)
		return;
	delete _module;
	_module = module;
}

} // namespace Glimmark
