#ifndef COMMON_FILE_H
#define COMMON_FILE_H

#include "common/path.h"
#include "common/str.h"
#include "common/stream.h"

namespace Common {

class Archive;
class FSNode;

/**
 * A file opened for reading, by default through the search manager: the
 * highest-priority archive that has the name wins and names match ignoring
 * ASCII case. Every File has its own handle, so several may read the same
 * file at once, each on its own thread.
 *
 * Reading a File that is not open reads nothing and sets err().
 */
class File : public SeekableReadStream {
public:
	File() {}
	~File() override;
	File(const File &) = delete;
	File &operator=(const File &) = delete;

	/** True when the search manager can open `filename`. */
	static bool exists(const Path &filename);

	/** Opens through the search manager. Closes what was open before. */
	virtual bool open(const Path &filename);
	/** Opens a member of `archive`. */
	virtual bool open(const Path &filename, const Archive &archive);
	/** Opens a file of the real file system. */
	virtual bool open(const FSNode &node);
	/** Adopts `stream` (deleted with the File) under `name`; false for null. */
	virtual bool open(SeekableReadStream *stream, const Path &name);

	virtual void close();
	bool isOpen() const { return _handle != nullptr; }
	/** The name the file was opened by. */
	const char *getName() const { return _nameString.c_str(); }
	const Path &getPath() const { return _name; }

	bool err() const override;
	void clearErr() override;
	bool eos() const override;
	uint32 read(void *dataPtr, uint32 dataSize) override;
	int64 pos() const override;
	int64 size() const override;
	bool seek(int64 offset, int whence = SEEK_SET) override;

protected:
	bool adopt(SeekableReadStream *stream, const Path &name);

	SeekableReadStream *_handle = nullptr;
	Path _name;
	String _nameString;
	bool _misuse = false;
};

/** A file of the real file system written from the start. */
class DumpFile : public SeekableWriteStream {
public:
	DumpFile() {}
	~DumpFile() override;
	DumpFile(const DumpFile &) = delete;
	DumpFile &operator=(const DumpFile &) = delete;

	/**
	 * Creates or truncates `filename` (a file-system path). Missing folders are
	 * created only when `createPath` is set; otherwise the open fails.
	 */
	virtual bool open(const Path &filename, bool createPath = false);
	virtual bool open(const FSNode &node);
	/** Flushes and closes. */
	virtual void close();
	bool isOpen() const { return _handle != nullptr; }

	bool err() const override;
	void clearErr() override;
	uint32 write(const void *dataPtr, uint32 dataSize) override;
	bool flush() override;
	int64 pos() const override;
	int64 size() const override;
	bool seek(int64 offset, int whence = SEEK_SET) override;

protected:
	SeekableWriteStream *_handle = nullptr;
	bool _misuse = false;
};

} // namespace Common

#endif
