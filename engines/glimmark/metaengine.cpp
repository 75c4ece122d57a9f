/*
 * Connects the engine to the launcher. It builds the engine's game description from a detected
 * release, and it lists, describes and deletes save files named after the target with a
 * three-digit slot. It also defines a light-gun keymap and a controller keymap, and offers a Sega
 * CD options page that keeps four settings in the configuration. createInstance derives the
 * description, adds fan-translation languages to the game's GUI options, and rejects releases
 * whose record marks them refused before it creates the engine.
 */
#include "metaengine.h"

#include "common/config-manager.h"
#include "common/gui_options.h"
#include "common/error.h"
#include "common/keyboard.h"
#include "common/keymap.h"
#include "common/language.h"
#include "common/translation.h"
#include "graphics/surface.h"

#include "backend/system.h"
#include "common/savefile.h"
#include "translations/fantranslations_detection.h"
#include "glimmark.h"
#include "gui/theme.h"
#include "saveload.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include <new>

namespace Glimmark {

namespace {

// Holds only the terminator, so the launcher shows no extra options.
const ADExtraGuiOptionsMap kNoExtraGuiOptions[] = {AD_EXTRA_GUI_OPTIONS_TERMINATOR};

// A controller button: up to two default inputs, null where there is no second one, and the key
// event it sends to the engine.
struct ControllerAction {
	const char *id;
	const char *description;
	const char *inputs[2];
	Common::KeyCode key;
};

const ControllerAction kControllerActions[] = {
	{"CTRL_A", "Controller Button A", {"a", "JOY_A"}, Common::KEYCODE_a},
	{"CTRL_B", "Controller Button B", {"b", "JOY_B"}, Common::KEYCODE_b},
	{"CTRL_C", "Controller Button C", {"c", "JOY_X"}, Common::KEYCODE_c},
	{"CTRL_START", "Controller Start Button", {"SPACE", "JOY_START"}, Common::KEYCODE_SPACE},
	{"CTRL_UP", "Controller Up", {"UP", "JOY_UP"}, Common::KEYCODE_UP},
	{"CTRL_DOWN", "Controller Down", {"DOWN", "JOY_DOWN"}, Common::KEYCODE_DOWN},
	{"CTRL_LEFT", "Controller Left", {"LEFT", "JOY_LEFT"}, Common::KEYCODE_LEFT},
	{"CTRL_RIGHT", "Controller Right", {"RIGHT", "JOY_RIGHT"}, Common::KEYCODE_RIGHT},
	{"CTRL_UP_LEFT", "Controller Up Left", {"UP_LEFT", nullptr}, Common::KEYCODE_KP7},
	{"CTRL_UP_RIGHT", "Controller Up Right", {"UP_RIGHT", nullptr}, Common::KEYCODE_KP9},
	{"CTRL_DOWN_LEFT", "Controller Down Left", {"DOWN_LEFT", nullptr}, Common::KEYCODE_KP1},
	{"CTRL_DOWN_RIGHT", "Controller Down Right", {"DOWN_RIGHT", nullptr}, Common::KEYCODE_KP3},
};

// Binds the action to one mouse input and one joystick input; its description is translated.
Common::Action *lightGunAction(const char *id, const char *description, const char *mouse, const char *joystick) {
	Common::Action *action = new Common::Action(id, _(description));
	action->addDefaultInputMapping(mouse);
	action->addDefaultInputMapping(joystick);
	return action;
}

/** The pad assignments, by "controller_conf" value. */
const char *const kButtonConfigs[] = {
	"A - Draw Blaster, B - Cancel, C - Select/Shoot", "A - Draw Blaster, B - Select/Shoot, C - Cancel",
	"A - Cancel, B - Draw Blaster, C - Select/Shoot", "A - Cancel, B - Select/Shoot, C - Draw Blaster",
	"A - Select/Shoot, B - Cancel, C - Draw Blaster", "A - Select/Shoot, B - Draw Blaster, C - Cancel"};

} // namespace

// The language comes from detection, and the platform only when detection knows it. A configured
// language that differs from the release's becomes the fan-translation language. For example, a
// French setting on an English release gives French, while an English setting gives UNK_LANG.
GameDescription engineDescription(const GlimmarkGameDescription &desc) {
	GameDescription result = desc.glimmark;
	result.language = (int8)desc.desc.language;
	// A launch that names no platform keeps the release's own.
	if (desc.desc.platform != Common::kPlatformUnknown)
		result.platform = (int8)desc.desc.platform;
	Common::Language wanted = Common::UNK_LANG;
	if (ConfMan.hasKey("language"))
		wanted = Common::parseLanguage(ConfMan.get("language"));
	result.fanTranslationLanguage = (int8)(wanted == (Common::Language)result.language ? Common::UNK_LANG : wanted);
	return result;
}

GlimmarkMetaEngine::~GlimmarkMetaEngine() {}

const char *GlimmarkMetaEngine::getName() const {
	return "glimmark";
}

int GlimmarkMetaEngine::getAutosaveSlot() const {
	return 0;
}

int GlimmarkMetaEngine::getMaximumSaveSlot() const {
	return 999;
}

// Only names ending in three digits count, so a name ending ".007" gives slot 7. Files whose
// header cannot be read are left out, and the list is sorted by slot.
SaveStateList GlimmarkMetaEngine::listSaves(const char *target) const {
	Common::SaveFileManager *saves = g_system->getSavefileManager();
	const Common::StringArray names = saves->listSavefiles(Common::String(target) + ".###");
	SaveStateList list;
	for (const Common::String &name : names) {
		if (name.size() < 3)
			continue;
		const char *digits = name.c_str() + name.size() - 3;
		if (!isdigit((unsigned char)digits[0]) || !isdigit((unsigned char)digits[1]) || !isdigit((unsigned char)digits[2]))
			continue;
		// Three digits always parse to a value from 0 to 999, inside the slot range.
		const int slot = atoi(digits);
		if (slot < 0 || slot > getMaximumSaveSlot())
			continue;
		std::unique_ptr<Common::InSaveFile> in(saves->openForLoading(name));
		SaveHeader header;
		if (in && SaveLoadManager::readSaveHeader(in.get(), header))
			list.push_back(SaveStateDescriptor(slot, Common::U32String(header.description.c_str())));
	}
	std::sort(list.begin(), list.end(), [](const SaveStateDescriptor &a, const SaveStateDescriptor &b) {
		return a.getSaveSlot() < b.getSaveSlot();
	});
	return list;
}

// Reports success whether or not a file was removed.
bool GlimmarkMetaEngine::removeSaveState(const char *target, int slot) const {
	g_system->getSavefileManager()->removeSavefile(SaveLoadManager::getSavegameFilename(slot, target));
	return true;
}

SaveStateDescriptor GlimmarkMetaEngine::querySaveMetaInfos(const char *target, int slot) const {
	SaveStateDescriptor desc(slot, Common::U32String());
	std::unique_ptr<Common::InSaveFile> in(
	    g_system->getSavefileManager()->openForLoading(SaveLoadManager::getSavegameFilename(slot, target)));
	SaveHeader header;
	if (in && SaveLoadManager::readSaveHeader(in.get(), header)) {
		desc.setDescription(Common::U32String(header.description.c_str()));
		if (header.thumbnail) {
			// The descriptor takes its own copy.
			Graphics::Surface *thumb = new Graphics::Surface();
			thumb->copyFrom(*header.thumbnail);
			desc.setThumbnail(thumb);
		}
		// The header's play time is multiplied by 1000 for the descriptor.
		desc.setPlayTime(header.playTime * 1000);
		// The date fields sit at reversed indices: 5 is the year after 1900, 4 the zero-based
		// month, and 3 the day, while 2 is the hour and 1 the minute.
		desc.setSaveDate((int)header.dateTime[5] + 1900, (int)header.dateTime[4] + 1, (int)header.dateTime[3]);
		desc.setSaveTime((int)header.dateTime[2], (int)header.dateTime[1]);
	}
	// The autosave slot, 0, is shown as write-protected.
	desc.setWriteProtectedFlag(slot == getAutosaveSlot());
	return desc;
}

Common::KeymapArray GlimmarkMetaEngine::initKeymaps(const char *) const {
	Common::Keymap *lightGun = new Common::Keymap(Common::kKeymapTypeGame, "gmlightgun", "Glimmark - Lightgun");
	// The fire button takes the standard left-click action id and sends left clicks; the start
	// button uses the right-click id and sends right clicks.
	Common::Action *fire =
	    lightGunAction(Common::kStandardActionLeftClick, "Lightgun Fire Button", "MOUSE_LEFT", "JOY_LEFT_SHOULDER");
	fire->setLeftClickEvent();
	lightGun->addAction(fire);
	Common::Action *start = lightGunAction(Common::kStandardActionRightClick, "Lightgun Start Button", "MOUSE_RIGHT",
	                                       "JOY_RIGHT_SHOULDER");
	start->setRightClickEvent();
	lightGun->addAction(start);

	Common::Keymap *controller =
	    new Common::Keymap(Common::kKeymapTypeGame, "gmcontroller", "Glimmark - Controller");
	// Each action gets its default inputs, skipping null ones; the diagonal directions send keypad
	// keys.
	for (const ControllerAction &entry : kControllerActions) {
		Common::Action *action = new Common::Action(entry.id, _(entry.description));
		for (const char *input : entry.inputs) {
			if (input)
				action->addDefaultInputMapping(input);
		}
		// The key code doubles as the character of the key event.
		action->setKeyEvent(Common::KeyState(entry.key, (uint16)entry.key));
		controller->addAction(action);
	}

	Common::KeymapArray keymaps;
	keymaps.push_back(lightGun);
	keymaps.push_back(controller);
	return keymaps;
}

GlimmarkOptionsWidget::GlimmarkOptionsWidget(GUI::GuiObject *boss, const Common::String &name,
                                             const Common::String &domain)
	: OptionsContainerWidget(boss, name, "GlimmarkOptionsWidget", domain) {
	GUI::StaticTextWidget *label = new GUI::StaticTextWidget(this, "GlimmarkOptionsWidget.ButtonRemapLabel",
	                                                         _("Buttons Config:"), Common::U32String(),
	                                                         GUI::ThemeEngine::kFontStyleBold, Common::UNK_LANG, true);
	label->setAlign(Graphics::kTextAlignEnd);
	_buttonConfPopup = new GUI::PopUpWidget(this, "GlimmarkOptionsWidget.ButtonRemapPopup",
	                                        _("Select Controller Buttons Config"));
	// Each entry's tag is its index, which is the value stored as controller_conf.
	for (uint32 i = 0; i < ARRAYSIZE(kButtonConfigs); i++)
		_buttonConfPopup->appendEntry(Common::U32String(kButtonConfigs[i]), i);
	_buttonConfPopup->setSelected(0);
	_enableLightgunBox = new GUI::CheckboxWidget(this, "GlimmarkOptionsWidget.EnableLightgunBox", _("Enable Lightgun"),
	                                             _("Enable lightgun emulation via mouse."));
	_monoSoundBox = new GUI::CheckboxWidget(this, "GlimmarkOptionsWidget.MonoSoundBox", _("Mono Sound Mode"),
	                                        _("Disable stereo sound."));
	_mouseControlBox = new GUI::CheckboxWidget(this, "GlimmarkOptionsWidget.MouseControlBox",
	                                           _("Enable Mouse Control"),
	                                           _("Enable optional mouse control (Quarnel feature)"));
	assert(_buttonConfPopup && _enableLightgunBox && _monoSoundBox && _mouseControlBox);
}

GlimmarkOptionsWidget::~GlimmarkOptionsWidget() {}

// Keys missing from the domain give the first button configuration and unchecked boxes.
void GlimmarkOptionsWidget::load() {
	auto has = [&](const char *key) { return ConfMan.hasKey(key, _domain); };
	_buttonConfPopup->setSelected(has("controller_conf") ? ConfMan.getInt("controller_conf", _domain) : 0);
	_enableLightgunBox->setState(has("lightgun_usage") && ConfMan.getBool("lightgun_usage", _domain));
	_monoSoundBox->setState(has("disable_stereo") && ConfMan.getBool("disable_stereo", _domain));
	_mouseControlBox->setState(has("mouse_control") && ConfMan.getBool("mouse_control", _domain));
}

// Writes all four keys each time, so every setting becomes explicit in the domain, and always
// reports success.
bool GlimmarkOptionsWidget::save() {
	ConfMan.setInt("controller_conf", _buttonConfPopup->getSelected(), _domain);
	ConfMan.setBool("lightgun_usage", _enableLightgunBox->getState(), _domain);
	ConfMan.setBool("disable_stereo", _monoSoundBox->getState(), _domain);
	ConfMan.setBool("mouse_control", _mouseControlBox->getState(), _domain);
	return true;
}

void GlimmarkOptionsWidget::defineLayout(GUI::ThemeEval &layouts, const Common::String &layoutName,
                                         const Common::String &overlayedLayout) const {
	const Graphics::TextAlign align = Graphics::kTextAlignStart;
	// A horizontal row holds the label and the popup. The checkboxes follow one by one with their
	// own padding, in the order mono sound, light gun, mouse control.
	layouts.addDialog(layoutName, overlayedLayout, -1, -1, 0)
	    .addLayout(GUI::ThemeLayout::kLayoutVertical, -1, 0)
	    .addLayout(GUI::ThemeLayout::kLayoutHorizontal, -1, 0)
	    .addPadding(0, 30, 0, 0)
	    .addWidget("ButtonRemapLabel", "OptionsLabel", -1, -1, align, true)
	    .addPadding(10, 0, 0, 0)
	    .addSpace(10)
	    .addWidget("ButtonRemapPopup", "PopupWidget", -1, -1, align, true)
	    .closeLayout();
	for (const char *box : {"MonoSoundBox", "EnableLightgunBox", "MouseControlBox"})
		layouts.addPadding(0, 0, 10, 0).addWidget(box, "Checkbox", -1, -1, align, true);
	layouts.closeLayout().closeDialog();
}

GUI::OptionsContainerWidget *GlimmarkMetaEngine::buildEngineOptionsWidget(GUI::GuiObject *boss,
                                                                           const Common::String &name,
                                                                           const Common::String &target) const {
	// Only targets whose configured platform is Sega CD get this page; all others get the default
	// widget.
	if (Common::parsePlatform(ConfMan.get("platform", target)) == Common::kPlatformSegaCD)
		return new GlimmarkOptionsWidget(boss, name, target);
	return AdvancedMetaEngine<GlimmarkGameDescription>::buildEngineOptionsWidget(boss, name, target);
}

bool GlimmarkMetaEngine::hasFeature(MetaEngineFeature f) const {
	// True for every feature whose value lies from kSupportsListSaves to kSimpleSavesNames
	// inclusive, so the answer follows the order of the MetaEngineFeature enum.
	return f >= kSupportsListSaves && f <= kSimpleSavesNames;
}

const ADExtraGuiOptionsMap *GlimmarkMetaEngine::getAdvancedExtraGuiOptions() const {
	return kNoExtraGuiOptions;
}

// The six extension values fill, in order, the refused flag, music devices, language, platform,
// version and fan-translation language.
void GlimmarkMetaEngine::fillDescription(GlimmarkGameDescription &out, const ADDetectedGame &game) const {
	out.desc = game.desc;
	out.glimmark.refused = (uint8)game.extension[0];
	out.glimmark.musicDevices = game.extension[1];
	out.glimmark.language = (int8)game.extension[2];
	out.glimmark.platform = (int8)game.extension[3];
	out.glimmark.version = (uint8)game.extension[4];
	out.glimmark.fanTranslationLanguage = (int8)game.extension[5];
}

Common::Error GlimmarkMetaEngine::createInstance(OSystem *syst, Engine **engine,
                                                 const GlimmarkGameDescription *desc) const {
	// A null description ends with an unsupported-game error before anything is built.
	if (!desc)
		return Common::Error(Common::kUnsupportedGameidError, "no game description for the glimmark plug-in");
	const GameDescription record = engineDescription(*desc);
	// The launcher offers the languages of the fan-translation file beside the game's own.
	Common::List<Common::Language> languages =
	    FanTranslationHandlerDetection::listTranslations((Common::Platform)record.platform);
	// When at least one fan-translation language exists, the release's own language is added to
	// the list. The launcher options then get these languages and the platform.
	if (!languages.empty()) {
		languages.push_back((Common::Language)record.language);
		Common::updateGameGUIOptions(desc->desc.guiOptions ? desc->desc.guiOptions : "",
		                             Common::getGameGUIOptionsDescriptionLanguages(languages) +
		                                 Common::getGameGUIOptionsDescriptionPlatform((Common::Platform)record.platform));
	}
	// A refused release is rejected only after the GUI options are updated, and no engine is
	// created for it.
	if (record.refused)
		return Common::Error(Common::kUnsupportedGameidError);
	*engine = new GlimmarkEngine(syst, record);
	return Common::kNoError;
}

} // namespace Glimmark
