/*
 * Supplies the parts of AdvancedMetaEngineBase that don't depend on the description type: no
 * fallback detection and no extra options by default, filtering of a plug-in's option table
 * against a target's stored "guioptions", and the fixed set of features the extended save format
 * answers yes to.
 */
#include "engine/advancedDetector.h"

#include "common/config-manager.h"

bool AdvancedMetaEngineBase::fallbackDetectExtern(const Common::FSNode &gameDir, ADDetectedGame &game) const {
	return false;
}

const ADExtraGuiOptionsMap *AdvancedMetaEngineBase::getAdvancedExtraGuiOptions() const {
	return nullptr;
}

const ExtraGuiOptions AdvancedMetaEngineBase::getExtraGuiOptions(const Common::String &target) const {
	ExtraGuiOptions options;
	const ADExtraGuiOptionsMap *map = getAdvancedExtraGuiOptions();
	if (!map)
		return options;

	// A target without "guioptions" (added by hand, or before detection
	// recorded them) still gets every option rather than none.
	const bool filter = !target.empty() && ConfMan.hasKey("guioptions", target);
	const Common::String guiOptions = filter ? ConfMan.get("guioptions", target) : Common::String();
	// The table ends at the entry whose guioFlag is null, as AD_EXTRA_GUI_OPTIONS_TERMINATOR
	// gives; with filter false every entry is kept.
	for (; map->guioFlag; map++) {
		if (!filter || Common::checkGameGUIOption(map->guioFlag, guiOptions))
			options.push_back(map->option);
	}
	return options;
}

bool AdvancedMetaEngineBase::checkExtendedSaves(MetaEngineFeature f) {
	switch (f) {
	case kSupportsListSaves:
	case kSupportsDeleteSave:
	case kSavesSupportMetaInfo:
	case kSavesSupportThumbnail:
	case kSavesSupportCreationDate:
	case kSavesSupportPlayTime:
	case kSimpleSavesNames:
	case kSavesUseExtendedFormat:
		return true;
	// Any feature not listed here reads as unsupported.
	default:
		return false;
	}
}

Common::String AdvancedMetaEngineBase::getGameId(const Common::String &target) {
	return ConfMan.get("gameid", target);
}
