/*
 * Builds the game-options pane that picks a translation package for one target and stores the
 * choice under "olm_text_language" in that target's configuration domain. The constructor lists
 * the packages found in the game folder and makes popup tag i stand for _packageIds[i], with tag 0
 * and an empty id meaning the original text. load and save map between the stored id and the tag
 * through that array. defineLayout puts the label and the popup side by side on one row.
 */
#include "translation/options_widget.h"

#include "common/config-manager.h"
#include "common/fs.h"
#include "common/translation.h"
#include "gui/theme.h"
#include "translation/translation_package.h"

namespace Olm {

namespace {

const char kLanguageKey[] = "olm_text_language";
const uint32 kOriginalTextTag = 0;

} // namespace

OlmOptionsWidget::OlmOptionsWidget(GUI::GuiObject *boss, const Common::String &name, const Common::String &domain)
    : GUI::OptionsContainerWidget(boss, name, "OlmGameOptionsDialog", domain) {
	const Common::U32String tooltip =
	    _("Select a text translation package. Original language is used when no package is selected.");
	GUI::StaticTextWidget *label =
	    new GUI::StaticTextWidget(this, name + ".text_language_desc", _("Translation:"), tooltip);
	label->setAlign(Graphics::kTextAlignEnd);
	_languagePopUp = new GUI::PopUpWidget(this, name + ".text_language", tooltip, 0);

	// Index 0 must hold the empty id so that tag 0 means the original text; each package then gets
	// a tag equal to its index in the array.
	_packageIds.push_back(Common::String());
	_languagePopUp->appendEntry(_("Original"), kOriginalTextTag);
	TranslationPackageList packages;
	listAvailableTranslationPackages(Common::FSNode(ConfMan.getPath("path", domain)), packages, domain);
	for (const TranslationPackageDefinition &package : packages) {
		_packageIds.push_back(package.language);
		_languagePopUp->appendEntry(Common::U32String(package.description), _packageIds.size() - 1);
	}
}

OlmOptionsWidget::~OlmOptionsWidget() {
}

void OlmOptionsWidget::load() {
	uint32 tag = kOriginalTextTag;
	// With no domain, or with a stored id that matches no listed package ignoring case, the popup
	// falls back to Original; an empty stored id matches index 0 anyway.
	if (ConfMan.getDomain(_domain)) {
		const Common::String &language = ConfMan.get(kLanguageKey, _domain);
		for (uint32 i = 0; i < _packageIds.size(); ++i) {
			if (_packageIds[i].equalsIgnoreCase(language)) {
				tag = i;
				break;
			}
		}
	}
	_languagePopUp->setSelectedTag(tag);
}

bool OlmOptionsWidget::save() {
	const uint32 tag = _languagePopUp->getSelectedTag();
	// Anything that is not a listed package removes the key instead of storing an empty id, so the
	// engine finds no language set and keeps the original text.
	if (tag == GUI::PopUpWidget::kNoTag || tag == kOriginalTextTag || tag >= _packageIds.size())
		ConfMan.removeKey(kLanguageKey, _domain);
	else
		ConfMan.set(kLanguageKey, _packageIds[tag], _domain);
	return true;
}

void OlmOptionsWidget::defineLayout(GUI::ThemeEval &layouts, const Common::String &layoutName,
                                    const Common::String &overlayedLayout) const {
	layouts.addDialog(layoutName, overlayedLayout, -1, -1, 0);
	// The general label width is read first in every case: a theme without it is fatal.
	int labelWidth = layouts.getVar("Globals.OptionsLabel.Width");
	if (layouts.hasVar("Globals.GameOptionsLabel.Width"))
		labelWidth = layouts.getVar("Globals.GameOptionsLabel.Width");
	int spacing;
	if (layouts.hasVar("Globals.GameOptions.Spacing"))
		spacing = layouts.getVar("Globals.GameOptions.Spacing");
	else
		spacing = (int)((g_gui.getBaseWidth() <= 320 ? 6 : 10) * g_gui.getScaleFactor());
	const int lineHeight = layouts.getVar("Globals.Line.Height");

	layouts.addLayout(GUI::ThemeLayout::kLayoutVertical, -1, Graphics::kTextAlignStart).addPadding(0, 0, 0, 0);
	layouts.addLayout(GUI::ThemeLayout::kLayoutHorizontal, spacing, Graphics::kTextAlignCenter).addPadding(0, 0, 0, 0);
	layouts.addWidget("text_language_desc", "", (int16)labelWidth, (int16)lineHeight, Graphics::kTextAlignEnd);
	layouts.addWidget("text_language", "PopUp", -1, -1, Graphics::kTextAlignStart);
	layouts.closeLayout().closeLayout().closeDialog();
}

GUI::OptionsContainerWidget *createTranslationOptionsWidget(GUI::GuiObject *boss, const Common::String &name,
                                                            const Common::String &domain) {
	return new OlmOptionsWidget(boss, name, domain);
}

} // namespace Olm
