#ifndef COMMON_SAVEFILE_H
#define COMMON_SAVEFILE_H

#include "common/memstream.h"
#include "common/str-array.h"
#include "common/str.h"
#include "common/stream.h"
#include "common/types.h"

namespace Common {

/** A save file opened for reading: the whole (inflated) file in memory. */
typedef SeekableReadStream InSaveFile;

/**
 * A save file being written. Everything goes to memory first; finalize()
 * (or the destructor, when the caller never called it) writes the file in one
 * go to a temporary name and renames it over the old one, so a failed or
 * abandoned save never leaves a truncated file where the previous save was.
 * Check err() after finalize().
 */
class OutSaveFile : public SeekableWriteStream {
public:
	~OutSaveFile() override;
	OutSaveFile(const OutSaveFile &) = delete;
	OutSaveFile &operator=(const OutSaveFile &) = delete;

	uint32 write(const void *dataPtr, uint32 dataSize) override;
	int64 pos() const override { return _buffer.pos(); }
	bool seek(int64 offset, int whence = SEEK_SET) override { return _buffer.seek(offset, whence); }
	int64 size() const override { return _buffer.size(); }
	bool err() const override { return _err || _buffer.err(); }
	void clearErr() override;
	/** Nothing reaches the disk before finalize(); reports the error state. */
	bool flush() override { return !err(); }
	/** Writes the file (once; later calls do nothing). A stream already in error writes nothing. */
	void finalize() override;

	const String &getName() const { return _name; }

private:
	friend class SaveFileManager;
	OutSaveFile(const String &folder, const String &name, bool compress);

	String _folder;
	String _name;
	bool _compress;
	bool _finalized = false;
	bool _err = false;
	MemoryWriteStreamDynamic _buffer;
};

/**
 * The save files of all games, in one folder.
 *
 * The folder is the one given to setSavePath(), else the "savepath" setting,
 * else "./saves"; it is created on the first save. Names are plain file names:
 * a name with '/', '\\', "..", a NUL or a leading '.' is refused (warning), so
 * that names coming from plug-ins stay inside the folder (leading dots are
 * reserved for temporary files).
 *
 * Saves are gzip-compressed unless asked otherwise; loading recognises gzip by
 * its magic bytes (1F 8B) and inflates to memory. Files and inflated data are
 * limited to kMaxSaveFileBytes.
 */
class SaveFileManager {
public:
	static const uint32 kMaxSaveFileBytes = 64 * 1024 * 1024;

	SaveFileManager() = default;
	virtual ~SaveFileManager() = default;
	SaveFileManager(const SaveFileManager &) = delete;
	SaveFileManager &operator=(const SaveFileManager &) = delete;

	/** Sets the folder; an empty path returns to the "savepath" setting. */
	void setSavePath(const String &path) { _savePath = path; }
	String getSavePath() const;

	/** A new save file, or null for a refused name. The caller deletes it. */
	virtual OutSaveFile *openForSaving(const String &name, bool compress = true);
	/** The file's contents, or null when it is missing, refused or damaged (warned). */
	virtual InSaveFile *openForLoading(const String &name);
	/**
	 * The names in the folder matching `pattern` (`*` any run, `?` any one
	 * character, `#` one digit; case-sensitive), sorted. Hidden files are left out.
	 */
	virtual StringArray listSavefiles(const String &pattern);
	virtual bool removeSavefile(const String &name);
	/** Renames within the folder, replacing `newName` if it exists. */
	virtual bool renameSavefile(const String &oldName, const String &newName);
	virtual bool exists(const String &name);

	/** Whether `name` may be used as a save file name (see the class comment). */
	static bool isValidName(const String &name);

private:
	String _savePath;
};

} // namespace Common

#endif
