#ifndef COMMON_WINEXE_H
#define COMMON_WINEXE_H

#include "common/array.h"
#include "common/path.h"
#include "common/str.h"
#include "common/types.h"

#include <map>

namespace Common {

class SeekableReadStream;

/**
 * Names a resource type, a resource or a language inside a Windows executable:
 * either a 16-bit integer or a string. Strings compare ignoring ASCII case, as
 * the resource compilers stored them upper-cased and games ask in any case.
 */
class WinResourceID {
public:
	WinResourceID() {}
	WinResourceID(uint32 id) : _kind(kInteger), _id(id) {}
	WinResourceID(int id) : _kind(kInteger), _id((uint32)id) {}
	WinResourceID(const String &name) : _kind(kString), _name(name) {}
	WinResourceID(const char *name) : _kind(kString), _name(name) {}

	bool isNull() const { return _kind == kNull; }
	bool isInteger() const { return _kind == kInteger; }
	bool isString() const { return _kind == kString; }
	/** The integer id; 0xFFFFFFFF for a string or null id. */
	uint32 getID() const { return _kind == kInteger ? _id : 0xFFFFFFFFu; }
	/** The name; empty for an integer or null id. */
	const String &getString() const { return _name; }
	/** For messages: the number, or the name in quotes. */
	String toString() const;

	bool operator==(const WinResourceID &other) const;
	bool operator!=(const WinResourceID &other) const { return !(*this == other); }
	/** Integers (ascending) sort before names (ignoring case), as the resource directories order them. */
	bool operator<(const WinResourceID &other) const;

private:
	enum Kind { kNull, kInteger, kString };
	Kind _kind = kNull;
	uint32 _id = 0;
	String _name;
};

/** The predefined resource types. */
enum WinResourceType {
	kWinCursor = 1,
	kWinBitmap = 2,
	kWinIcon = 3,
	kWinMenu = 4,
	kWinDialog = 5,
	kWinString = 6,
	kWinFontDir = 7,
	kWinFont = 8,
	kWinAccelerator = 9,
	kWinRCData = 10,
	kWinMessageTable = 11,
	kWinGroupCursor = 12,
	kWinGroupIcon = 14,
	kWinVersion = 16
};

/**
 * The resources of a Windows executable, as a tree type -> id -> language.
 *
 * The subclasses only read their format's resource table into that tree
 * (NEResources: 16-bit executables, PEResources: 32- and 64-bit ones); every
 * entry is checked to lie inside the file when the table is read, and entries
 * that do not are dropped with a warning, so getResource() never reads outside
 * the file. A missing executable or resource is not an error: the look-ups
 * return null and callers fall back to data of their own.
 */
class WinResources {
public:
	enum ExeType { kExeTypeUnknown, kExeTypeNE, kExeTypePE };

	WinResources() {}
	virtual ~WinResources();
	WinResources(const WinResources &) = delete;
	WinResources &operator=(const WinResources &) = delete;

	/**
	 * Opens `fileName` through the search manager and reads its resources.
	 * Null (and only a debug line) when the file is missing or is not an NE or
	 * PE executable; the caller deletes the result.
	 */
	static WinResources *createFromEXE(const Path &fileName);
	/** The same for an open stream; ownership of `stream` passes with the call. */
	static WinResources *createFromEXE(SeekableReadStream *stream, DisposeAfterUse::Flag dispose,
	                                   const String &name = String());
	/** Which format the MZ header's e_lfanew leads to; the stream position is restored. */
	static ExeType detectExeType(SeekableReadStream &stream);

	/** Opens `fileName` through the search manager and reads its resource table. */
	bool loadFromEXE(const Path &fileName);
	/**
	 * Reads the resource table of `stream` (which this object keeps to read
	 * resources from later). With YES the stream is deleted with this object,
	 * or at once when loading fails. `name` labels warnings; by default the
	 * file's name when `stream` is a File.
	 */
	bool loadFromEXE(SeekableReadStream *stream, DisposeAfterUse::Flag dispose = DisposeAfterUse::YES,
	                 const String &name = String());
	/** Forgets the table and releases the executable. */
	void clear();

	Array<WinResourceID> getTypeList() const;
	Array<WinResourceID> getIDList(const WinResourceID &type) const;
	Array<WinResourceID> getLangList(const WinResourceID &type, const WinResourceID &id) const;

	/**
	 * A copy of the resource's bytes in the first language listed (the caller
	 * deletes it), or null when the executable lacks it. The stream stays valid
	 * after this object is deleted.
	 */
	SeekableReadStream *getResource(const WinResourceID &type, const WinResourceID &id);
	SeekableReadStream *getResource(const WinResourceID &type, const WinResourceID &id, const WinResourceID &lang);

	/** The name used in messages. */
	const String &getName() const { return _name; }

protected:
	/** Where a resource's bytes lie in the executable. */
	struct Location {
		uint32 offset;
		uint32 size;
	};

	/**
	 * Reads this format's resource table from _exe (positioned anywhere) into
	 * the tree through addResource(). False when the headers are not this
	 * format's or are unreadable; damaged entries are skipped with a warning.
	 */
	virtual bool readResourceTable() = 0;

	/** Adds an entry; the first entry with the same type, id and language wins. */
	void addResource(const WinResourceID &type, const WinResourceID &id, const WinResourceID &lang,
	                 const Location &location);
	/** The size of the executable in bytes (0 when none is open). */
	uint32 exeSize() const;
	/** Reads `size` bytes at `offset` of the executable into `dst`; false on a short read. */
	bool readAt(uint32 offset, void *dst, uint32 size);

	SeekableReadStream *_exe = nullptr;
	String _name;

private:
	typedef std::map<WinResourceID, Location> LangMap;
	typedef std::map<WinResourceID, LangMap> IDMap;
	typedef std::map<WinResourceID, IDMap> TypeMap;

	const LangMap *findLangs(const WinResourceID &type, const WinResourceID &id) const;
	SeekableReadStream *readResource(const WinResourceID &type, const WinResourceID &id, const Location &location);

	DisposeAfterUse::Flag _disposeExe = DisposeAfterUse::NO;
	TypeMap _resources;
};

} // namespace Common

#endif
