#ifndef WENDLE_TRANSLATION_OPTIONS_WIDGET_H
#define WENDLE_TRANSLATION_OPTIONS_WIDGET_H

#include "common/array.h"
#include "common/str.h"
#include "gui/widgets.h"

namespace GUI {
class ThemeEval;
}

namespace Olm {

/**
 * The engine's pane in the host's game options: which installed translation
 * package the game uses ("olm_text_language"), or none ("Original"). The
 * engine reads the choice when a game starts. The meta engine builds the
 * pane with createTranslationOptionsWidget for targets whose "gameid" is
 * "olm".
 */
class OlmOptionsWidget : public GUI::OptionsContainerWidget {
public:
	OlmOptionsWidget(GUI::GuiObject *boss, const Common::String &name, const Common::String &domain);
	~OlmOptionsWidget() override;

	void load() override;
	bool save() override;
	void defineLayout(GUI::ThemeEval &layouts, const Common::String &layoutName,
	                  const Common::String &overlayedLayout) const override;

	/** Entry i of the popup chooses package id i; entry 0 ("") is the original text. */
	const Common::Array<Common::String> &packageIds() const { return _packageIds; }
	GUI::PopUpWidget *languagePopUp() const { return _languagePopUp; }

private:
	Common::Array<Common::String> _packageIds;
	GUI::PopUpWidget *_languagePopUp;
};

GUI::OptionsContainerWidget *createTranslationOptionsWidget(GUI::GuiObject *boss, const Common::String &name,
                                                            const Common::String &domain);

} // namespace Olm

#endif
