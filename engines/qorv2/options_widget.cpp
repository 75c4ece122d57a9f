/*
 * Builds and runs the engine's page of game options. The constructor creates the widgets, with the
 * translation pop-up only when the domain's guioptions include GUIO_GAMEOPTIONS4. load copies the
 * domain's settings into the widgets, save writes them back, and defineLayout places them under
 * the same names. Enhancement check boxes carry a command made by fourCC from 'ENH1' to 'ENH4'.
 * groupBits turns that command into the box's bits of the "enhancements" mask. Only groups 2 and 4
 * get a box here, and save builds the mask from kAlwaysOn and those boxes alone.
 */
#include "options_widget.h"

#include "common/config-manager.h"
#include "common/fs.h"
#include "common/language.h"
#include "common/translation.h"
#include "gui/theme.h"

namespace Qorv2 {

namespace {

// Holds the language of the chosen translation package, and the key is removed when Original is
// chosen.
const char kTranslationKey[] = "qorv2_translation";
const char kOriginalMenusKey[] = "original_menus";
const char kEnhancementsKey[] = "enhancements";

/** Bit 0x001 of "enhancements" belongs to no group and is always set. */
constexpr int kAlwaysOn = 0x001;

// Packs four characters big-endian into one value. For example, 'E','N','H','2' gives
// kFirstGroupCommand + 1, because only the last byte differs.
constexpr uint32 fourCC(char a, char b, char c, char d) {
	return (uint32)a << 24 | (uint32)b << 16 | (uint32)c << 8 | (uint32)d;
}

constexpr uint32 kFirstGroupCommand = fourCC('E', 'N', 'H', '1');

/** The bits of "enhancements" of each group, by group index (the command minus 'ENH1'). */
constexpr int kGroupBits[4] = {0x006, 0x078, 0x080, 0x100};

/** The bits of the check box's group; 0 for a command outside the groups. */
int groupBits(const GUI::CheckboxWidget *box) {
	// The subtraction is unsigned, so any command below 'ENH1', such as 0, wraps to a huge value
	// and yields 0. 'ENH2' gives 1, which maps to 0x078, and 'ENH4' gives 3, which maps to 0x100.
	const uint32 group = box->getCmd() - kFirstGroupCommand;
	return group < 4 ? kGroupBits[group] : 0;
}

// The values of the domain, or the registered defaults when the domain has none.
bool domainBool(const char *key, const Common::String &domain) {
	return ConfMan.hasKey(key, domain) ? ConfMan.getBool(key, domain) : ConfMan.getBool(key);
}

int domainInt(const char *key, const Common::String &domain) {
	return ConfMan.hasKey(key, domain) ? ConfMan.getInt(key, domain) : ConfMan.getInt(key);
}

} // namespace

Qorv2OptionsWidget::Qorv2OptionsWidget(GUI::GuiObject *boss, const Common::String &name, const Common::String &domain)
    : OptionsContainerWidget(boss, name, "Qorv2GameOptionsDialog", domain) {
	// Each widget name is this layout name plus a suffix that defineLayout must repeat.
	const Common::String dialog = _dialogLayout;
	// Without this option, _translationPopUp stays null, and load, save and defineLayout all skip
	// the translation row.
	if (Common::checkGameGUIOption(GUIO_GAMEOPTIONS4, ConfMan.get("guioptions", _domain))) {
		GUI::StaticTextWidget *label = new GUI::StaticTextWidget(this, dialog + ".translationLabel", _("Translation:"));
		label->setAlign(Graphics::kTextAlignEnd);
		_translationPopUp = new GUI::PopUpWidget(this, dialog + ".translation");
		// Tag 0 stands for no package, and save removes the key when it is chosen.
		_translationPopUp->appendEntry(_("Original"), 0);
		_translationPackages =
		    listTranslationPackages(Common::FSNode(ConfMan.getPath("path", _domain)), ConfMan.get("gameid", _domain));
		for (uint i = 0; i < _translationPackages.size(); i++)
			_translationPopUp->appendEntry(Common::U32String(_translationPackages[i].description), i + 1);
	}
	_originalMenusCheckbox =
	    new GUI::CheckboxWidget(this, dialog + ".originalMenus", _("Use original save/load screens"),
	                            _("Use the original save/load screens instead of the Quarnel ones"), 0);
	GUI::StaticTextWidget *label = new GUI::StaticTextWidget(this, dialog + ".enhancementsLabel", _("Enhancements:"));
	label->setAlign(Graphics::kTextAlignStart);
	_enhancementCheckboxes.push_back(new GUI::CheckboxWidget(
	    this, dialog + ".enhancementGroup2", _("Audio-visual improvements"),
	    _("Optional generated dialogue speech (SPEECH/*.wav) and other audio/visual polish."), fourCC('E', 'N', 'H', '2')));
	_enhancementCheckboxes.push_back(new GUI::CheckboxWidget(
	    this, dialog + ".enhancementGroup4", _("Modern UI/UX adjustments"),
	    _("Activates some modern comforts for a smoother user experience."), fourCC('E', 'N', 'H', '4')));
}

Qorv2OptionsWidget::~Qorv2OptionsWidget() {}

void Qorv2OptionsWidget::load() {
	if (_translationPopUp) {
		// The pop-up stays on Original unless a package's language matches the stored one,
		// compared ignoring case.
		_translationPopUp->setSelectedTag(0);
		const Common::String language = ConfMan.get(kTranslationKey, _domain);
		for (uint i = 0; i < _translationPackages.size(); i++)
			if (_translationPackages[i].language.equalsIgnoreCase(language)) {
				_translationPopUp->setSelectedTag(i + 1);
				break;
			}
	}
	_originalMenusCheckbox->setState(domainBool(kOriginalMenusKey, _domain));
	// The always-on bit is cleared first so that it can never tick a box. With the default 7 this
	// gives 6, which shares no bit with 0x078 or 0x100, so both boxes start unticked.
	const int enhancements = domainInt(kEnhancementsKey, _domain) & ~kAlwaysOn;
	for (GUI::CheckboxWidget *box : _enhancementCheckboxes)
		box->setState((enhancements & groupBits(box)) != 0);
}

bool Qorv2OptionsWidget::save() {
	if (_translationPopUp) {
		const uint32 tag = _translationPopUp->getSelectedTag();
		// No selection, Original (tag 0) or a tag past the list all remove the key.
		if (tag != GUI::PopUpWidget::kNoTag && tag >= 1 && tag <= _translationPackages.size())
			ConfMan.set(kTranslationKey, _translationPackages[tag - 1].language, _domain);
		else
			ConfMan.removeKey(kTranslationKey, _domain);
	}
	ConfMan.setBool(kOriginalMenusKey, _originalMenusCheckbox->getState(), _domain);
	// For example, both boxes ticked gives 0x001 | 0x078 | 0x100 = 0x179. Bits of groups without a
	// box come out cleared.
	int enhancements = kAlwaysOn;
	for (const GUI::CheckboxWidget *box : _enhancementCheckboxes)
		if (box->getState())
			enhancements |= groupBits(box);
	ConfMan.setInt(kEnhancementsKey, enhancements, _domain);
	// Saving always reports success.
	return true;
}

void Qorv2OptionsWidget::defineLayout(GUI::ThemeEval &layouts, const Common::String &layoutName,
                                      const Common::String &overlayedLayout) const {
	// Adds a widget at the theme's default size (-1, -1) with start alignment.
	const auto widget = [&layouts](const char *name, const char *type) {
		layouts.addWidget(name, type, -1, -1, Graphics::kTextAlignStart, true);
	};
	layouts.addDialog(layoutName, overlayedLayout).addLayout(GUI::ThemeLayout::kLayoutVertical, 5).addPadding(0, 0, 0, 0);
	// This must follow the constructor's condition, because both depend on whether the pop-up
	// exists.
	if (_translationPopUp) {
		layouts.addLayout(GUI::ThemeLayout::kLayoutHorizontal);
		widget("translationLabel", "OptionsLabel");
		widget("translation", "PopUp");
		layouts.closeLayout();
	}
	widget("originalMenus", "Checkbox");
	layouts.addPadding(0, 0, 0, 8).addSpace(10);
	widget("enhancementsLabel", "OptionsLabel");
	// Layout entries exist for all four group names, while the constructor creates boxes only for
	// groups 2 and 4.
	for (const char *group : {"enhancementGroup1", "enhancementGroup2", "enhancementGroup3", "enhancementGroup4"})
		widget(group, "Checkbox");
	layouts.closeLayout().closeDialog();
}

} // namespace Qorv2
