/*
 * Edits the host settings (volumes, mute, subtitles, talk speed) and the engine's own options for
 * one configuration domain, keeping changes in memory until they are confirmed. prepare reads each
 * setting from the configuration manager into _settings and a parallel _loadedValues, then builds
 * the meta engine's options widget or, failing that, check boxes for its extra GUI options.
 * setValue, applyAnswer and the widgets change only these copies; confirm writes them back, sets
 * _changed when something differs and closes with kApplied, while cancel only closes with
 * kCancelled.
 */
#include "gui/options.h"

#include "common/config-manager.h"
#include "common/textconsole.h"
#include "common/util.h"
#include "engine/engine.h"
#include "engine/metaengine.h"
#include "gui/theme.h"
#include "gui/widgets.h"

#include <cstdlib>

namespace GUI {

namespace {

// Defaults when a key is unset: volumes at 192 as the engines assume,
// subtitles shown, the host's talk speed.
const ConfigDialog::Setting kHostSettings[] = {
	{"music_volume", "Music volume", false, 0, 256, 192, 0},
	{"sfx_volume", "Effects volume", false, 0, 256, 192, 0},
	{"speech_volume", "Speech volume", false, 0, 256, 192, 0},
	{"mute", "Mute all", true, 0, 1, 0, 0},
	{"subtitles", "Subtitles", true, 0, 1, 1, 0},
	{"talkspeed", "Talk speed", false, 0, 255, 60, 0},
};

// Serves as both name and layout of the engine widget; ExtraOptionsWidget names its boxes with
// this prefix, a dot and the config option.
const char *const kEngineWidgetName = "GameOptions_Engine";

// Linear search; a null result sends a key to the engine widget instead.
const ConfigDialog::Setting *findHostSetting(const Common::String &key) {
	for (const ConfigDialog::Setting &setting : kHostSettings)
		if (key == setting.key)
			return &setting;
	return nullptr;
}

bool parseInteger(const Common::String &text, int &value) {
	if (text.empty())
		return false;
	char *end = nullptr;
	const long parsed = strtol(text.c_str(), &end, 10);
	if (*end != '\0' || parsed < -1000000 || parsed > 1000000)
		return false;
	value = (int)parsed;
	return true;
}

// Case-insensitive; any other word fails and leaves value unchanged.
bool parseBoolText(const Common::String &text, bool &value) {
	Common::String lower = text;
	lower.toLowercase();
	if (lower == "1" || lower == "true" || lower == "yes" || lower == "on") {
		value = true;
		return true;
	}
	if (lower == "0" || lower == "false" || lower == "no" || lower == "off") {
		value = false;
		return true;
	}
	return false;
}

/** Check boxes for a meta engine's extra GUI options, for engines that build no widget of their own. */
class ExtraOptionsWidget : public OptionsContainerWidget {
public:
	ExtraOptionsWidget(GuiObject *boss, const Common::String &domain, const ExtraGuiOptions &options)
	    : OptionsContainerWidget(boss, kEngineWidgetName, kEngineWidgetName, domain), _options(options) {
		// One box per option, in option order; box(i) relies on the children being exactly these
		// boxes in this order.
		for (const ExtraGuiOption &option : _options)
			new CheckboxWidget(this, Common::String(kEngineWidgetName) + "." + option.configOption,
			                   Common::U32String(option.label ? option.label : option.configOption),
			                   Common::U32String(option.tooltip ? option.tooltip : ""));
	}

	void load() override {
		for (uint i = 0; i < _options.size(); i++)
			box(i)->setState(ConfMan.hasKey(_options[i].configOption, _domain)
			                     ? ConfMan.getBool(_options[i].configOption, _domain)
			                     : _options[i].defaultState);
	}

	bool save() override {
		// Writes every box, changed or not, and reports true whenever any option exists, so
		// confirm then marks the dialog as changed.
		for (uint i = 0; i < _options.size(); i++)
			ConfMan.setBool(_options[i].configOption, box(i)->getState(), _domain);
		return !_options.empty();
	}

private:
	CheckboxWidget *box(uint i) const { return static_cast<CheckboxWidget *>(getChildren()[i]); }

	ExtraGuiOptions _options;
};

} // namespace

// While a game runs, its target domain and meta engine; otherwise the active domain and no meta
// engine.
ConfigDialog::ConfigDialog()
    : ConfigDialog(g_engine ? g_engine->getTargetName() : ConfMan.getActiveDomainName(),
                   g_engine && g_engine->hasMetaEngine() ? &g_engine->getMetaEngine() : nullptr) {}

ConfigDialog::ConfigDialog(const Common::String &domain, const MetaEngine *metaEngine)
    : Dialog(kOptions, "GameOptions", Common::U32String("Options")), _domain(domain), _metaEngine(metaEngine) {}

bool ConfigDialog::isHostSetting(const Common::String &key) {
	return findHostSetting(key) != nullptr;
}

// Returns -1 for an unknown key. Values are clipped: "300" for music_volume gives 256, "loud"
// falls back to 192, and "yes" for subtitles gives 1.
int ConfigDialog::readSetting(const Common::String &key, const Common::String &domain) {
	const Setting *setting = findHostSetting(key);
	if (!setting)
		return -1;
	// The domain's own value first, then whatever the configuration answers
	// for the active game (application domain, registered defaults).
	const Common::String &own = domain.empty() ? Common::String() : ConfMan.get(key, domain);
	// A value set to an empty string in the domain also falls back.
	const Common::String &text = own.empty() ? ConfMan.get(key) : own;
	if (text.empty())
		return setting->defaultValue;
	int value = setting->defaultValue;
	bool flag = false;
	if (setting->isBool) {
		if (parseBoolText(text, flag))
			value = flag ? 1 : 0;
	} else if (!parseInteger(text, value)) {
		value = setting->defaultValue;
	}
	return CLIP(value, setting->minValue, setting->maxValue);
}

void ConfigDialog::prepare() {
	_changed = false;
	// Rebuilt from the configuration on each opening, so edits from a cancelled run are dropped;
	// _loadedValues shares _settings' indices for confirm's change check.
	_settings.clear();
	_loadedValues.clear();
	for (const Setting &host : kHostSettings) {
		Setting setting = host;
		setting.value = readSetting(setting.key, _domain);
		_settings.push_back(setting);
		_loadedValues.push_back(setting.value);
	}

	// The previous widget is deleted so reopening does not stack a second one.
	delete _engineWidget;
	_engineWidget = nullptr;
	if (_metaEngine) {
		_engineWidget = _metaEngine->buildEngineOptionsWidget(this, kEngineWidgetName, _domain);
		if (!_engineWidget) {
			const ExtraGuiOptions extra = _metaEngine->getExtraGuiOptions(_domain);
			if (!extra.empty())
				_engineWidget = new ExtraOptionsWidget(this, _domain, extra);
		}
	}
	if (_engineWidget) {
		// The layout is defined before load so the widget's children are placed before they get
		// their values.
		_engineWidget->defineLayout(*g_gui.xmlEval(), _engineWidget->getDialogLayout(), _engineWidget->getName());
		_engineWidget->load();
	}
}

bool ConfigDialog::setValue(const Common::String &key, int value) {
	for (Setting &setting : _settings) {
		if (key == setting.key) {
			// Returns true even when clipped: setValue("music_volume", 300) stores 256. False only
			// for an unknown key.
			setting.value = CLIP(value, setting.minValue, setting.maxValue);
			return true;
		}
	}
	return false;
}

int ConfigDialog::getValue(const Common::String &key) const {
	for (const Setting &setting : _settings)
		if (key == setting.key)
			return setting.value;
	// Also -1 for every key before prepare, while _settings is empty.
	return -1;
}

void ConfigDialog::confirm() {
	if (!isOpen())
		return;
	const bool known = ConfMan.hasGameDomain(_domain);
	for (uint i = 0; i < _settings.size(); i++) {
		const Setting &setting = _settings[i];
		const Common::String value =
		    setting.isBool ? Common::String(setting.value ? "true" : "false") : Common::String::format("%d", setting.value);
		// Every setting is written, changed or not; a domain unknown to the configuration manager
		// gets the value without a domain.
		if (known)
			ConfMan.set(setting.key, value, _domain);
		else
			ConfMan.set(setting.key, value);
		if (setting.value != _loadedValues[i])
			_changed = true;
	}
	if (_engineWidget && _engineWidget->save())
		_changed = true;
	close(kApplied);
}

void ConfigDialog::cancel() {
	if (isOpen())
		close(kCancelled);
}

bool ConfigDialog::setEngineWidgetValue(const Common::String &name, const Common::String &value) {
	Widget *widget = _engineWidget ? _engineWidget->findWidget(name) : nullptr;
	if (!widget)
		return false;
	if (widget->getType() == Widget::kCheckbox) {
		bool state = false;
		if (!parseBoolText(value, state))
			return false;
		static_cast<CheckboxWidget *>(widget)->setState(state);
		return true;
	}
	if (widget->getType() == Widget::kPopUp) {
		int tag = 0;
		if (!parseInteger(value, tag))
			return false;
		PopUpWidget *popUp = static_cast<PopUpWidget *>(widget);
		popUp->setSelectedTag((uint32)tag);
		// Success only if the pop-up really selected that tag, so a tag that is not among its
		// entries fails.
		return popUp->getSelectedTag() == (uint32)tag;
	}
	return false;
}

bool ConfigDialog::applyAnswer(const DialogAnswer &answer) {
	if (answer.kind != DialogAnswer::kSet)
		return Dialog::applyAnswer(answer);
	// Host settings come first. A boolean setting also takes a number: "set subtitles 5" fails as
	// a word, parses as 5 and is clipped to 1.
	if (const Setting *setting = findHostSetting(answer.key)) {
		int value = 0;
		bool flag = false;
		if (setting->isBool && parseBoolText(answer.text, flag))
			value = flag ? 1 : 0;
		else if (!parseInteger(answer.text, value))
			return false;
		return setValue(answer.key, value);
	}
	return setEngineWidgetValue(answer.key, answer.text);
}

} // namespace GUI
