#ifndef QORV2_OPTIONS_WIDGET_H
#define QORV2_OPTIONS_WIDGET_H

#include "common/array.h"
#include "common/str.h"
#include "gui/widgets.h"

#include "qorv2.h"

namespace GUI {
class ThemeEval;
}

namespace Qorv2 {

/**
 * The engine's page of the game options: the translation package
 * ("qorv2_translation", when the game offers translations), the game's own
 * save and load screens ("original_menus") and two groups of enhancements
 * ("enhancements").
 */
class Qorv2OptionsWidget : public GUI::OptionsContainerWidget {
public:
	Qorv2OptionsWidget(GUI::GuiObject *boss, const Common::String &name, const Common::String &domain);
	~Qorv2OptionsWidget() override;

	void load() override;
	bool save() override;
	void defineLayout(GUI::ThemeEval &layouts, const Common::String &layoutName,
	                  const Common::String &overlayedLayout) const override;

	GUI::CheckboxWidget *_originalMenusCheckbox = nullptr;
	/** Null when the game offers no translations; entry tag i + 1 chooses package i. */
	GUI::PopUpWidget *_translationPopUp = nullptr;
	Common::Array<TranslationPackage> _translationPackages;
	Common::Array<GUI::CheckboxWidget *> _enhancementCheckboxes;
};

} // namespace Qorv2

#endif
