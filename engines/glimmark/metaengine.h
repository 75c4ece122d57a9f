#ifndef GLIMMARK_METAENGINE_H
#define GLIMMARK_METAENGINE_H

#include "engine/advancedDetector.h"
#include "engine/savestate.h"

#include "detection.h"
#include "gui/widgets.h"

namespace Glimmark {

/** The plug-in's meta engine: engine id, save slots, keymaps and engine creation. */
class GlimmarkMetaEngine : public AdvancedMetaEngine<GlimmarkGameDescription> {
public:
	GlimmarkMetaEngine() = default;
	~GlimmarkMetaEngine() override;

	const char *getName() const override;
	int getAutosaveSlot() const override;
	int getMaximumSaveSlot() const override;
	SaveStateList listSaves(const char *target) const override;
	bool removeSaveState(const char *target, int slot) const override;
	SaveStateDescriptor querySaveMetaInfos(const char *target, int slot) const override;
	Common::KeymapArray initKeymaps(const char *target) const override;
	GUI::OptionsContainerWidget *buildEngineOptionsWidget(GUI::GuiObject *boss, const Common::String &name,
	                                                      const Common::String &target) const override;
	bool hasFeature(MetaEngineFeature f) const override;
	const ADExtraGuiOptionsMap *getAdvancedExtraGuiOptions() const override;
	void fillDescription(GlimmarkGameDescription &out, const ADDetectedGame &game) const override;
	using AdvancedMetaEngine<GlimmarkGameDescription>::createInstance;
	Common::Error createInstance(OSystem *syst, Engine **engine, const GlimmarkGameDescription *desc) const override;
};

/** The engine's page of the game options: pad buttons, light gun, mono sound, mouse control. */
class GlimmarkOptionsWidget : public GUI::OptionsContainerWidget {
public:
	GlimmarkOptionsWidget(GUI::GuiObject *boss, const Common::String &name, const Common::String &domain);
	~GlimmarkOptionsWidget() override;

	void load() override;
	bool save() override;
	void defineLayout(GUI::ThemeEval &layouts, const Common::String &layoutName,
	                  const Common::String &overlayedLayout) const override;

private:
	GUI::PopUpWidget *_buttonConfPopup;
	GUI::CheckboxWidget *_enableLightgunBox;
	GUI::CheckboxWidget *_monoSoundBox;
	GUI::CheckboxWidget *_mouseControlBox;
};

/**
 * The engine's copy of a detected game's record: language and platform from
 * the host's part, the fan-translation language from "language" (-1 when it
 * names the game's own language or none the host knows).
 */
GameDescription engineDescription(const GlimmarkGameDescription &desc);

} // namespace Glimmark

#endif
