#ifndef GLIMMARK_SAVELOAD_H
#define GLIMMARK_SAVELOAD_H

#include "common/str.h"
#include "common/types.h"

#include "gamestate.h"

#include <memory>

namespace Common {
class SeekableReadStream;
class WriteStream;
} // namespace Common

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace Glimmark {

class GlimmarkEngine;

/** The header of a save file: what the launcher lists and the slot dialog shows. */
struct SaveHeader {
	uint32 version = 0;
	uint32 language = 0;
	uint32 platform = 0;
	Common::String description;
	/** Seconds, minutes, hour, day of month, month (0 = January), year since 1900, day of week. */
	uint32 dateTime[7] = {};
	std::shared_ptr<Graphics::Surface> thumbnail;
	uint32 playTime = 0;
	uint16 saveCount = 0;
	uint16 progress = 0;
};

/**
 * Save files, the slot dialog's contents and the user settings. Saves and
 * loads asked for during a frame are carried out at its end.
 */
class SaveLoadManager {
public:
	explicit SaveLoadManager(GlimmarkEngine *engine);
	~SaveLoadManager();
	SaveLoadManager(const SaveLoadManager &) = delete;
	SaveLoadManager &operator=(const SaveLoadManager &) = delete;

	void loadSettings(Config &cfg);
	void saveSettings(const Config &cfg);

	void requestLoad(int slot) { _request = slot + 1; }
	void requestSave(int slot, const Common::String &desc, bool inGameSave);
	/** The pending request: 0 none, n > 0 load slot n - 1, n < 0 save slot ~n. */
	int32 pendingRequest() const { return _request; }
	uint16 pendingSaveFlags() const { return _saveFlags; }

	void enableSaving(bool enable) { _savingEnabled = enable; }
	bool canSaveHere() const { return _savingEnabled && !_tempState; }
	bool isSaveSlotUsed(int16 slot) const;
	void updateSaveSlotsStatus(GameState &state) const;

	/** Carries out the frame's pending load or save, then clears the request. */
	void handleSaveLoad(GameState &state);
	void saveState(int slot, GameState &state, uint16 flags);
	void loadState(int slot, GameState &state);
	/**
	 * Loads a save file's contents. The container (magic, header, lengths and
	 * the closing magic) is checked whole before anything changes; damage is
	 * fatal ("Save file invalid or corrupt").
	 */
	void loadFromStream(Common::SeekableReadStream &in, GameState &state);

	/** Takes the in-memory snapshot of script, graphics, sound and interface. */
	void saveTempState(Script &script);
	/** Puts the snapshot back and releases it. */
	void restoreTempState(Script &script);
	bool hasTempState() const { return _tempState != nullptr; }

	static Common::String getSavegameFilename(int slot, const Common::String &target);
	/** Probing: false for a missing stream, a wrong magic or a damaged header. */
	static bool readSaveHeader(Common::SeekableReadStream *in, SaveHeader &header);
	/** Items 1 to 11 of a save file: the magic and the header. */
	static bool writeSaveHeader(Common::WriteStream &out, const SaveHeader &header,
	                            const Graphics::Surface *thumbnail);

private:
	Common::String targetName() const;
	/** The four component sections, all with the same flags. */
	void writeSections(Common::WriteStream &out, Script &script, uint16 flags);
	/** False when a section refuses the bytes. */
	bool readSections(Common::SeekableReadStream &in, Script &script, uint16 flags);
	void setTempState(byte *data, uint32 size);

	GlimmarkEngine *_engine;
	Common::String _description;
	int32 _request = 0;
	uint16 _saveFlags = 0;
	bool _checkLaunchLoad = true;
	bool _savingEnabled = true;
	std::shared_ptr<Common::SeekableReadStream> _tempState;
};

} // namespace Glimmark

#endif
