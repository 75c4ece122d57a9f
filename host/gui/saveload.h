#ifndef GUI_SAVELOAD_H
#define GUI_SAVELOAD_H

#include "common/array.h"
#include "common/str.h"
#include "common/ustr.h"
#include "engine/savestate.h"
#include "gui/dialog.h"

class MetaEngine;

namespace GUI {

/**
 * The save and load chooser.
 *
 * Load mode lists the saves the meta engine reports, plus every save file of
 * the target that it could not read: those are shown as damaged and cannot
 * be chosen. Save mode offers every slot from 0 to the meta engine's maximum
 * except the autosave slot; choosing a slot takes the typed description, or
 * the default one (date and time) when none was typed. runModal() answers the
 * chosen slot, or -1.
 */
class SaveLoadChooser : public Dialog {
public:
	struct Entry {
		int slot = -1;
		/** Description, date, time, play time and thumbnail as the meta engine reports them. */
		SaveStateDescriptor descriptor;
		/** A save file is there (possibly damaged). */
		bool exists = false;
		/** The file is there but its header or thumbnail cannot be read: listed, never loaded. */
		bool damaged = false;
		/** The autosave slot, or a save its meta engine protects: never overwritten or deleted. */
		bool writeProtected = false;
	};

	SaveLoadChooser(const Common::U32String &title, const Common::U32String &buttonLabel, bool saveMode);

	/** Runs for the running engine's target and meta engine; -1 when there is none. */
	int runModalWithCurrentTarget();
	/** Runs for `target` of `metaEngine` (which must outlive the call). */
	int runModalFor(const MetaEngine &metaEngine, const Common::String &target);

	bool isSaveMode() const { return _saveMode; }
	const Common::U32String &getButtonLabel() const { return _buttonLabel; }
	/** The description to save under (save mode), or the chosen save's description. */
	Common::U32String getResultString() const;
	/** "YYYY-MM-DD HH:MM" of now. */
	Common::U32String createDefaultSaveDescription(int slot) const;

	const Common::Array<Entry> &getEntries() const { return _entries; }
	const Entry *findEntry(int slot) const;
	/** Selects a slot the chooser offers (save mode: fills in its description); false otherwise. */
	bool select(int slot);
	int getSelected() const { return _selected; }
	/** Whether the selected slot may be taken now. */
	bool canChooseSelected() const;
	/** Save mode: the description being typed. */
	const Common::U32String &getDescription() const { return _description; }
	void setDescription(const Common::U32String &description);

	bool canDelete(int slot) const;
	/** Removes a save through the meta engine and lists again; false when refused or failed. */
	bool deleteSave(int slot);

	void confirm() override;
	void cancel() override;
	bool applyAnswer(const DialogAnswer &answer) override;

protected:
	void prepare() override;

private:
	void listSaves();

	Common::U32String _buttonLabel;
	bool _saveMode;
	const MetaEngine *_metaEngine = nullptr;
	Common::String _target;
	Common::Array<Entry> _entries;
	int _selected = -1;
	Common::U32String _description;
	/** The player typed a description: selecting another slot keeps it. */
	bool _descriptionTyped = false;
	Common::U32String _resultString;
};

} // namespace GUI

#endif
