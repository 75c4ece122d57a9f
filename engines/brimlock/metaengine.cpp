/*
 * Describes the brimlock game to the host's advanced detector and builds its engine. It reports
 * the name, two extra game options, a range of supported features and the save slot limit.
 * Thumbnail requests go to the running BrimlockEngine when there is one.
 */
#include "metaengine.h"

#include "brimlock.h"

#include <new>

namespace Brimlock {

namespace {

const ADExtraGuiOptionsMap kExtraGuiOptions[] = {
	{GUIO_GAMEOPTIONS1,
	 {"Use original menus",
	  "Use the original save/load, sound volume and text and music screens instead of the Quarnel ones",
	  "original_menus", false}},
	{GUIO_GAMEOPTIONS2,
	 {"Use MIDI music", "Play the MIDI soundtrack through the selected music device instead of the digital one",
	  "midi_music", false}},
	AD_EXTRA_GUI_OPTIONS_TERMINATOR};

const int kMaximumSaveSlot = 999;

} // namespace

BrimlockMetaEngine::~BrimlockMetaEngine() {}

const char *BrimlockMetaEngine::getName() const {
	return "brimlock";
}

const ADExtraGuiOptionsMap *BrimlockMetaEngine::getAdvancedExtraGuiOptions() const {
	return kExtraGuiOptions;
}

bool BrimlockMetaEngine::hasFeature(MetaEngineFeature f) const {
	// Covers every feature whose enum value lies from kSupportsListSaves to
	// kSavesUseExtendedFormat inclusive, so the answer depends on the enum's order.
	return f >= kSupportsListSaves && f <= kSavesUseExtendedFormat;
}

int BrimlockMetaEngine::getMaximumSaveSlot() const {
	return kMaximumSaveSlot;
}

void BrimlockMetaEngine::getSavegameThumbnail(Graphics::Surface &thumb) {
	// The cast yields null when no engine runs or another engine's type is running, and the base
	// behaviour is used then.
	if (BrimlockEngine *engine = dynamic_cast<BrimlockEngine *>(g_engine))
		engine->getSavegameThumbnail(thumb);
	else
		MetaEngine::getSavegameThumbnail(thumb);
}

Common::Error BrimlockMetaEngine::createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const {
	*engine = new (std::nothrow) BrimlockEngine(syst, desc);
	// With nothrow new, a failed allocation leaves *engine null instead of throwing.
	if (!*engine)
		return Common::Error(Common::kUnsupportedGameidError, "could not create the brimlock engine");
	return Common::kNoError;
}

} // namespace Brimlock
