/*
 * Declares the meta engine for tovik games, an AdvancedMetaEngine over TovikGameDescription whose
 * overrides are defined in metaengine.cpp.
 */
#ifndef TOVIK_METAENGINE_H
#define TOVIK_METAENGINE_H

#include "engine/advancedDetector.h"

#include "detection.h"

namespace Tovik {

class TovikMetaEngine : public AdvancedMetaEngine<TovikGameDescription> {
public:
	TovikMetaEngine() = default;
	~TovikMetaEngine() override;

	const char *getName() const override;
	const ADExtraGuiOptionsMap *getAdvancedExtraGuiOptions() const override;
	bool hasFeature(MetaEngineFeature f) const override;
	using AdvancedMetaEngine<TovikGameDescription>::createInstance;
	// The using declaration above keeps the base class's other createInstance overloads visible,
	// which declaring this override would otherwise hide.
	Common::Error createInstance(OSystem *syst, Engine **engine, const TovikGameDescription *desc) const override;
	void fillDescription(TovikGameDescription &out, const ADDetectedGame &game) const override;
	void getSavegameThumbnail(Graphics::Surface &thumb) override;
	Common::KeymapArray initKeymaps(const char *target) const override;
};

} // namespace Tovik

#endif
