/*
 * Builds the save and load chooser's slot list by merging the saves the meta engine reports with
 * the target's save files in storage, then turns selections, typed descriptions, deletions and
 * confirms into a result. runModalFor() stores the meta engine and target that listSaves() reads.
 * prepare() clears the selection and description and rebuilds the list. select(),
 * canChooseSelected(), confirm() and deleteSave() all look slots up in _entries, so they only act
 * on slots the current list offers. confirm() sets the result string and closes with the slot;
 * cancel() closes with -1.
 */
#include "gui/saveload.h"

#include "backend/system.h"
#include "common/savefile.h"
#include "common/textconsole.h"
#include "engine/engine.h"
#include "engine/metaengine.h"

#include <cstdlib>
#include <map>
#include <set>

namespace GUI {

namespace {

/** The slot of "<target>.NNN", or -1. */
int slotOfFileName(const Common::String &name, const Common::String &target) {
	// The name must be exactly the target, a dot and three characters, so target "monkey" needs
	// ten characters, as in "monkey.007".
	if (name.size() != target.size() + 4 || !name.hasPrefix(target) || name[target.size()] != '.')
		return -1;
	const char *digits = name.c_str() + target.size() + 1;
	for (int i = 0; i < 3; i++)
		if (!Common::isDigit(digits[i]))
			return -1;
	// "007" gives 7, so leading zeros are accepted and slots run from 0 to 999.
	return atoi(digits);
}

/** Slots of the target's save files, whatever their contents. */
std::set<int> saveFilesPresent(const Common::String &target) {
	std::set<int> slots;
	// An empty set means no listed save is treated as a file of the target, so none gets its meta
	// infos queried.
	Common::SaveFileManager *saves = g_system ? g_system->getSavefileManager() : nullptr;
	if (!saves || target.empty())
		return slots;
	// Names the pattern returns are checked again by slotOfFileName(), and any that do not have
	// the exact form are dropped.
	for (const Common::String &name : saves->listSavefiles(target + ".###")) {
		const int slot = slotOfFileName(name, target);
		if (slot >= 0)
			slots.insert(slot);
	}
	return slots;
}

} // namespace

SaveLoadChooser::SaveLoadChooser(const Common::U32String &title, const Common::U32String &buttonLabel, bool saveMode)
    : Dialog(kSaveLoad, saveMode ? "SaveChooser" : "LoadChooser", title), _buttonLabel(buttonLabel),
      _saveMode(saveMode) {}

int SaveLoadChooser::runModalWithCurrentTarget() {
	if (!g_engine || !g_engine->hasMetaEngine()) {
		warning("The save/load chooser needs a running engine started by its meta engine");
		return -1;
	}
	return runModalFor(g_engine->getMetaEngine(), g_engine->getTargetName());
}

int SaveLoadChooser::runModalFor(const MetaEngine &metaEngine, const Common::String &target) {
	// Only the address is kept, so the meta engine has to outlive the modal run.
	_metaEngine = &metaEngine;
	_target = target;
	return runModal();
}

void SaveLoadChooser::prepare() {
	_selected = -1;
	_description = Common::U32String();
	_descriptionTyped = false;
	_resultString = Common::U32String();
	listSaves();
	// Saving starts on the first free slot, so that a plain confirm never overwrites.
	if (_saveMode) {
		// Entries ascend by slot, so this picks the lowest free slot. When every slot is taken
		// nothing is selected, and confirm() refuses until a slot is selected.
		for (const Entry &entry : _entries) {
			if (!entry.exists) {
				select(entry.slot);
				break;
			}
		}
	}
}

void SaveLoadChooser::listSaves() {
	_entries.clear();
	if (!_metaEngine)
		return;
	const int autosaveSlot = _metaEngine->getAutosaveSlot();
	const std::set<int> present = saveFilesPresent(_target);
	// Keyed by slot, the map removes duplicate slots and later yields the entries in ascending
	// order.
	std::map<int, Entry> bySlot;

	for (const SaveStateDescriptor &listed : _metaEngine->listSaves(_target.c_str())) {
		Entry entry;
		entry.slot = listed.getSaveSlot();
		entry.descriptor = listed;
		entry.exists = true;
		// Saves that are not files of the target (another format the meta
		// engine lists itself) have nothing more to read.
		if (present.count(entry.slot)) {
			SaveStateDescriptor full = _metaEngine->querySaveMetaInfos(_target.c_str(), entry.slot);
			// The full query counts only when it reports the same slot. Otherwise the entry keeps
			// the listed descriptor but is marked damaged, so it cannot be loaded.
			if (full.getSaveSlot() == entry.slot)
				entry.descriptor = full;
			else
				entry.damaged = true;
		}
		bySlot[entry.slot] = entry;
	}
	// Files the meta engine could not read at all.
	for (int slot : present) {
		if (bySlot.count(slot))
			continue;
		Entry entry;
		entry.slot = slot;
		entry.descriptor = SaveStateDescriptor(slot, Common::U32String("Damaged save"));
		entry.exists = true;
		entry.damaged = true;
		bySlot[slot] = entry;
	}
	// Save mode fills the gaps from 0 to the maximum with empty entries whose exists flag stays
	// false; a negative maximum adds none.
	if (_saveMode) {
		const int maxSlot = _metaEngine->getMaximumSaveSlot();
		for (int slot = 0; slot <= maxSlot; slot++) {
			if (!bySlot.count(slot)) {
				Entry entry;
				entry.slot = slot;
				entry.descriptor = SaveStateDescriptor(slot, Common::U32String());
				bySlot[slot] = entry;
			}
		}
	}

	for (auto &[slot, entry] : bySlot) {
		entry.writeProtected = slot == autosaveSlot || entry.descriptor.getWriteProtectedFlag();
		// Saving offers the slots up to the maximum, never the autosave slot.
		if (_saveMode && (slot == autosaveSlot || slot < 0 || slot > _metaEngine->getMaximumSaveSlot()))
			continue;
		_entries.push_back(entry);
	}
}

const SaveLoadChooser::Entry *SaveLoadChooser::findEntry(int slot) const {
	for (const Entry &entry : _entries)
		if (entry.slot == slot)
			return &entry;
	return nullptr;
}

bool SaveLoadChooser::select(int slot) {
	const Entry *entry = findEntry(slot);
	if (!entry)
		return false;
	_selected = slot;
	// Selecting slot 3 holding "Castle" fills in "Castle". After setDescription("x"), selecting
	// slot 4 keeps "x". Empty and damaged slots give an empty description.
	if (_saveMode && !_descriptionTyped)
		_description = entry->exists && !entry->damaged ? entry->descriptor.getDescription() : Common::U32String();
	return true;
}

void SaveLoadChooser::setDescription(const Common::U32String &description) {
	_description = description;
	_descriptionTyped = true;
}

// Save mode may overwrite any unprotected slot, damaged ones included; load mode needs an
// existing, readable save.
bool SaveLoadChooser::canChooseSelected() const {
	const Entry *entry = findEntry(_selected);
	if (!entry)
		return false;
	if (_saveMode)
		return !entry->writeProtected;
	return entry->exists && !entry->damaged;
}

Common::U32String SaveLoadChooser::getResultString() const {
	return _resultString;
}

Common::U32String SaveLoadChooser::createDefaultSaveDescription(int slot) const {
	TimeDate now = {};
	if (g_system)
		g_system->getTimeAndDate(now);
	// The year and month are stored as offsets, hence +1900 and +1. Without a system the zeroed
	// time prints as "1900-01-00 00:00".
	return Common::U32String(Common::String::format("%04d-%02d-%02d %02d:%02d", now.tm_year + 1900, now.tm_mon + 1,
	                                                now.tm_mday, now.tm_hour, now.tm_min));
}

bool SaveLoadChooser::canDelete(int slot) const {
	const Entry *entry = findEntry(slot);
	return _metaEngine && entry && entry->exists && !entry->writeProtected &&
	       _metaEngine->hasFeature(MetaEngine::kSupportsDeleteSave);
}

bool SaveLoadChooser::deleteSave(int slot) {
	if (!canDelete(slot))
		return false;
	const bool removed = _metaEngine->removeSaveState(_target.c_str(), slot);
	if (!removed)
		warning("Cannot delete the save in slot %d of \"%s\"", slot, _target.c_str());
	// The list is rebuilt whether or not the removal worked, so it matches what storage now holds.
	listSaves();
	// In save mode a deleted slot within range comes back as an empty entry, so the selection
	// usually survives.
	if (!findEntry(_selected))
		_selected = -1;
	return removed;
}

void SaveLoadChooser::confirm() {
	if (!isOpen() || !canChooseSelected())
		return;
	const Entry *entry = findEntry(_selected);
	if (_saveMode) {
		Common::U32String text = _description;
		// A description of only whitespace counts as empty and gets the date and time default.
		text.trim();
		_resultString = text.empty() ? createDefaultSaveDescription(_selected) : text;
	} else {
		_resultString = entry->descriptor.getDescription();
	}
	// The close code is the chosen slot, which is what runModal() answers.
	close(_selected);
}

void SaveLoadChooser::cancel() {
	if (isOpen())
		close(-1);
}

bool SaveLoadChooser::applyAnswer(const DialogAnswer &answer) {
	switch (answer.kind) {
	case DialogAnswer::kSelect:
		return select(answer.number);
	case DialogAnswer::kChoose:
		// A refused kChoose still leaves the new selection in place.
		if (!select(answer.number) || !canChooseSelected())
			return false;
		confirm();
		return true;
	case DialogAnswer::kText:
		// Only save mode has a description to type.
		if (!_saveMode)
			return false;
		setDescription(Common::U32String(answer.text));
		return true;
	case DialogAnswer::kDelete:
		return deleteSave(answer.number);
	default:
		return Dialog::applyAnswer(answer);
	}
}

} // namespace GUI
