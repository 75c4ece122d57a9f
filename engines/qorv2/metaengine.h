#ifndef QORV2_METAENGINE_H
#define QORV2_METAENGINE_H

#include "engine/advancedDetector.h"

namespace Qorv2 {

/** The plug-in's meta engine: names the engine, its settings, keymaps and saves, and builds it for a game. */
class Qorv2MetaEngine : public AdvancedMetaEngine<ADGameDescription> {
public:
	const char *getName() const override;
	SaveStateList listSaves(const char *target) const override;
	Common::KeymapArray initKeymaps(const char *target) const override;
	void registerDefaultSettings(const Common::String &target) const override;
	GUI::OptionsContainerWidget *buildEngineOptionsWidget(GUI::GuiObject *boss, const Common::String &name,
	                                                      const Common::String &domain) const override;
	bool hasFeature(MetaEngineFeature f) const override;
	using AdvancedMetaEngine<ADGameDescription>::createInstance;
	Common::Error createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const override;
};

} // namespace Qorv2

#endif
