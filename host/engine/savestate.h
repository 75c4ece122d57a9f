#ifndef ENGINE_SAVESTATE_H
#define ENGINE_SAVESTATE_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"
#include "common/ustr.h"

#include <memory>

namespace Graphics {
struct Surface;
} // namespace Graphics

/**
 * What the launcher and the save/load chooser know about one save slot.
 *
 * Slot -1 (the default) means "no save". Date and time are texts, "YYYY-MM-DD"
 * and "HH:MM", zero-padded so that comparing the texts compares the moments
 * (brimlock sorts its list that way). Copies share the thumbnail.
 */
class SaveStateDescriptor {
public:
	SaveStateDescriptor();
	SaveStateDescriptor(int slot, const Common::U32String &description);

	int getSaveSlot() const { return _slot; }
	void setSaveSlot(int slot) { _slot = slot; }

	const Common::U32String &getDescription() const { return _description; }
	void setDescription(const Common::U32String &description) { _description = description; }

	/** Null when the save has no thumbnail (or it was not read). */
	const Graphics::Surface *getThumbnail() const { return _thumbnail.get(); }
	/** Takes ownership of a surface from create() (or null to drop the thumbnail). */
	void setThumbnail(Graphics::Surface *thumbnail);

	/** Milliseconds. */
	uint32 getPlayTime() const { return _playTime; }
	void setPlayTime(uint32 ms) { _playTime = ms; }
	/** "H:MM" of the play time, hours not padded (e.g. "12:05", "0:07"). */
	Common::String getPlayTimeText() const;

	const Common::String &getSaveDate() const { return _saveDate; }
	const Common::String &getSaveTime() const { return _saveTime; }
	/** Stores "YYYY-MM-DD". */
	void setSaveDate(int year, int month, int day);
	/** Stores "HH:MM". */
	void setSaveTime(int hour, int minutes);

	bool getDeletableFlag() const { return _deletable; }
	void setDeletableFlag(bool deletable) { _deletable = deletable; }
	bool getWriteProtectedFlag() const { return _writeProtected; }
	void setWriteProtectedFlag(bool writeProtected) { _writeProtected = writeProtected; }
	bool getLocked() const { return _locked; }
	void setLocked(bool locked) { _locked = locked; }
	bool isAutosave() const { return _autosave; }
	void setAutosave(bool autosave) { _autosave = autosave; }

private:
	int _slot = -1;
	Common::U32String _description;
	std::shared_ptr<Graphics::Surface> _thumbnail;
	uint32 _playTime = 0;
	Common::String _saveDate;
	Common::String _saveTime;
	bool _deletable = true;
	bool _writeProtected = false;
	bool _locked = false;
	bool _autosave = false;
};

typedef Common::Array<SaveStateDescriptor> SaveStateList;

/** Orders descriptors by slot, ascending. */
struct SaveStateDescriptorSlotComparator {
	bool operator()(const SaveStateDescriptor &x, const SaveStateDescriptor &y) const {
		return x.getSaveSlot() < y.getSaveSlot();
	}
};

/** Sorts a list by slot, ascending. */
void sortSaveStateListBySlot(SaveStateList &list);

#endif
