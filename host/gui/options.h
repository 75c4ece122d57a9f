#ifndef GUI_OPTIONS_H
#define GUI_OPTIONS_H

#include "common/array.h"
#include "common/str.h"
#include "common/ustr.h"
#include "gui/dialog.h"

class MetaEngine;

namespace GUI {

class OptionsContainerWidget;

/**
 * The host options dialog: music, effects and speech volumes (0-256), mute,
 * subtitles and talk speed (0-255), and beside them the engine's own options
 * widget (or check boxes for its extra GUI options when it builds none).
 *
 * Values are read from the configuration when the dialog opens and written
 * to the target's domain when it is confirmed; the engine widget gets load()
 * and save() at the same moments. Whoever opened the dialog applies the
 * settings afterwards (Engine::syncSoundSettings(), applyGameSettings()).
 */
class ConfigDialog : public Dialog {
public:
	/** Result of runModal(). */
	enum { kCancelled = 0, kApplied = 1 };

	struct Setting {
		const char *key;
		const char *label;
		bool isBool;
		int minValue;
		int maxValue;
		int defaultValue;
		int value;
	};

	/** For the running engine: its target's domain and its meta engine's widget. */
	ConfigDialog();
	/** For any domain; `metaEngine` may be null (no engine widget). */
	ConfigDialog(const Common::String &domain, const MetaEngine *metaEngine);

	const Common::Array<Setting> &getSettings() const { return _settings; }
	/** Clamped to the setting's range; false for a key the dialog does not have. */
	bool setValue(const Common::String &key, int value);
	/** -1 for an unknown key. */
	int getValue(const Common::String &key) const;
	OptionsContainerWidget *getEngineWidget() const { return _engineWidget; }
	const Common::String &getDomain() const { return _domain; }

	/** After a confirm: whether any value differs from before, or the engine widget saved something. */
	bool settingsChanged() const { return _changed; }

	/** Whether `key` is one of the settings this dialog edits. */
	static bool isHostSetting(const Common::String &key);
	/** The value as the dialog would read it for `domain` (its default when unset). */
	static int readSetting(const Common::String &key, const Common::String &domain);

	void confirm() override;
	void cancel() override;
	bool applyAnswer(const DialogAnswer &answer) override;

protected:
	void prepare() override;

private:
	/** A "set" answer for a child of the engine widget. */
	bool setEngineWidgetValue(const Common::String &name, const Common::String &value);

	Common::String _domain;
	const MetaEngine *_metaEngine;
	Common::Array<Setting> _settings;
	Common::Array<int> _loadedValues;
	OptionsContainerWidget *_engineWidget = nullptr;
	bool _changed = false;
};

} // namespace GUI

#endif
