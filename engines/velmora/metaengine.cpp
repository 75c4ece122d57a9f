/*
 * Plug-in side of two game families, the Grumlets game run by VelmoraEngine and the Dashwick games
 * run by DashwickEngine. createInstance() picks the engine from the game id and records the choice
 * in _createdDashwick, which getSavegameThumbnail() reads later to choose the thumbnail source.
 * Default settings are registered for both families at once, and the key maps come from the family
 * of the target, with a hotspot action added to the first map when needed.
 */
#include "metaengine.h"

#include "common/config-manager.h"
#include "common/keymap.h"
#include "common/language.h"
#include "engine/engine.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"

#include "dashwick/dashwick.h"
#include "velmora.h"

#include <cstring>
#include <new>

namespace Velmora {

namespace {

const ADExtraGuiOptionsMap kGrumletsExtraGuiOptions[] = {
	{GUIO_GAMEOPTIONS1,
	 {"Enable restored content", "Play optional content present in the game data but unused by the original release",
	  "restored_content", true}},
	{GUIO_GAMEOPTIONS2,
	 {"Enable positional audio", "Pan voices and footsteps according to their positions on screen",
	  "positional_audio", true}},
	AD_EXTRA_GUI_OPTIONS_TERMINATOR};

// A bit of the game description's flags, tested by dashwickGameTypeForFlags().
const uint32 kDashwickMuseumDemoFlag = 1u << 0;

} // namespace

const ADExtraGuiOptionsMap *getGrumletsExtraGuiOptions() {
	return kGrumletsExtraGuiOptions;
}

void registerGrumletsDefaultSettings() {
	ConfMan.registerDefault("restored_content", true);
	ConfMan.registerDefault("positional_audio", true);
}

void getGrumletsSavegameThumbnail(Graphics::Surface &thumb) {
	VelmoraEngine *engine = dynamic_cast<VelmoraEngine *>(g_engine);
	// The picture kept from the last gameplay screen is preferred; without one, a thumbnail of the
	// current screen is made.
	if (engine && engine->copyLastGameplayThumbnail(thumb))
		return;
	Graphics::createThumbnail(thumb);
}

DashwickGameType dashwickGameTypeForFlags(uint32 flags) {
	// The museum demo also carries the demo bit; its own bit decides.
	if (flags & kDashwickMuseumDemoFlag)
		return kDashwickMuseumDemo;
	if (flags & ADGF_DEMO)
		return kDashwickShackDemo;
	return kDashwickFullGame;
}

VelmoraMetaEngine::~VelmoraMetaEngine() {}

const char *VelmoraMetaEngine::getName() const {
	return "velmora";
}

void VelmoraMetaEngine::getSavegameThumbnail(Graphics::Surface &thumb) {
	if (!g_engine) {
		Graphics::createThumbnail(thumb);
		return;
	}
	// _createdDashwick tells which engine the last createInstance() call made.
	if (!_createdDashwick) {
		getGrumletsSavegameThumbnail(thumb);
		return;
	}
	DashwickEngine *engine = dynamic_cast<DashwickEngine *>(g_engine);
	if (!engine || !engine->copySaveThumbnail(thumb))
		Graphics::createThumbnail(thumb);
}

Common::KeymapArray VelmoraMetaEngine::initKeymaps(const char *target) const {
	const bool dashwick = target && getGameId(target) == "dashwick";
	Common::KeymapArray keymaps = dashwick ? DashwickEngine::initKeymaps() : MetaEngine::initKeymaps(target);
	// The hotspot action is added only when hotspots are enabled for the target and the first map
	// does not already hold it.
	if (target && hotspotsEnabled(target) && !keymaps.empty() &&
	    !keymaps[0]->findAction(Common::kStandardActionHotspots))
		keymaps[0]->addAction(createHotspotAction());
	return keymaps;
}

void VelmoraMetaEngine::registerDefaultSettings(const Common::String &) const {
	ConfMan.registerDefault("subtitles", true);
	registerGrumletsDefaultSettings();
	DashwickEngine::registerDefaultSettings();
}

bool VelmoraMetaEngine::hasFeature(MetaEngineFeature f) const {
	// Extended saves plus loading a save at start-up, which run() honours through "save_slot".
	return checkExtendedSaves(f) || f == kSupportsLoadingDuringStartup;
}

const ADExtraGuiOptionsMap *VelmoraMetaEngine::getAdvancedExtraGuiOptions() const {
	return getGrumletsExtraGuiOptions();
}

Common::Error VelmoraMetaEngine::createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const {
	*engine = nullptr;
	if (!desc || !desc->gameId)
		return Common::Error(Common::kUnsupportedGameidError, "no game description for the velmora plug-in");

	_createdDashwick = !strcmp(desc->gameId, "dashwick");
	if (_createdDashwick)
		*engine = new (std::nothrow) DashwickEngine(syst, desc->language, dashwickGameTypeForFlags(desc->flags));
	else
		*engine = new (std::nothrow) VelmoraEngine(syst, desc);

	if (!*engine)
		return Common::Error(Common::kUnsupportedGameidError,
		                     Common::String::format("could not create the engine for game id '%s'", desc->gameId));
	return Common::kNoError;
}

} // namespace Velmora
