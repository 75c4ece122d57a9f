/*
 * Declares the meta engine through which the host describes, configures and creates the engine for
 * Olm::WendleGameDescription records.
 */
#ifndef WENDLE_METAENGINE_H
#define WENDLE_METAENGINE_H

#include "engine/advancedDetector.h"

#include "detection.h"

/** The plug-in's meta engine: engine id, save slots, keymap and engine creation. */
class WendleMetaEngine : public AdvancedMetaEngine<Olm::WendleGameDescription> {
public:
	WendleMetaEngine() = default;
	~WendleMetaEngine() override;

	const char *getName() const override;
	int getMaximumSaveSlot() const override;
	bool hasFeature(MetaEngineFeature f) const override;
	Common::KeymapArray initKeymaps(const char *target) const override;
	GUI::OptionsContainerWidget *buildEngineOptionsWidget(GUI::GuiObject *boss, const Common::String &name,
	                                                      const Common::String &target) const override;
	void fillDescription(Olm::WendleGameDescription &out, const ADDetectedGame &game) const override;
	using AdvancedMetaEngine<Olm::WendleGameDescription>::createInstance;
	/* The using-declaration above keeps the base class's other createInstance overloads visible,
	   since this override would otherwise hide them. */
	Common::Error createInstance(OSystem *syst, Engine **engine, const Olm::WendleGameDescription *desc) const override;
};

#endif
