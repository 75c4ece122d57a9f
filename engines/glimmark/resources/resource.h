#ifndef GLIMMARK_RESOURCE_H
#define GLIMMARK_RESOURCE_H

#include "common/path.h"
#include "common/types.h"

#include <memory>

namespace Common {
class SeekableReadStream;
} // namespace Common

namespace Glimmark {

class GlimmarkEngine;
class SceneHandler;
struct GameState;

/**
 * A cursor into one loaded image of game data (a program module, the subcode
 * image, the script image). The image keeps the console's byte order and its
 * tables hold console addresses; a value at or above the image's base address
 * is such an address, a smaller one an offset into the image.
 *
 * Every value read or written through the named accessors is checked against
 * the image; a position or access outside it is fatal. The raw-pointer forms
 * (operator(), the increments) are the caller's own responsibility.
 *
 * A pointer may own its image (array new) and then frees it; copies never own.
 */
class ResourcePointer {
public:
	ResourcePointer();
	ResourcePointer(const byte *data, uint32 size, uint32 pos, uint32 base, bool own);
	ResourcePointer(byte *data, uint32 size, uint32 pos, uint32 base, bool own);
	ResourcePointer(const ResourcePointer &ptr);
	ResourcePointer(ResourcePointer &&ptr) noexcept;
	ResourcePointer &operator=(const ResourcePointer &ptr);
	ResourcePointer &operator=(ResourcePointer &&ptr) noexcept;
	~ResourcePointer();

	const byte *operator()() const { return _dataStart + _pos; }
	const byte *operator++(int) { return _dataStart + _pos++; }
	const byte *operator++() { return _dataStart + ++_pos; }
	ResourcePointer &operator+=(int n) {
		_pos += (uint32)n;
		return *this;
	}
	/** Moves the cursor to `p`, a pointer into the same image. */
	ResourcePointer &operator=(const byte *p) {
		_pos = (uint32)(p - _dataStart);
		return *this;
	}

	/** A borrowing pointer at console address base + position + delta. */
	ResourcePointer operator+(int delta) const;
	/**
	 * Treats the cursor as a table of signed 16-bit offsets from the table's
	 * start and returns a borrowing pointer at entry `i`'s target.
	 */
	ResourcePointer getDataFromTable(int i) const;
	/** A borrowing pointer at `v` (a console address or an offset). */
	ResourcePointer makePtr(uint32 v) const;

	byte operator[](int i) const;

	uint16 readUINT16() const;
	int16 readSINT16() const;
	uint32 readUINT32() const;
	int32 readSINT32() const;
	uint16 readIncrUINT16();
	int16 readIncrSINT16();
	uint32 readIncrUINT32();
	int32 readIncrSINT32();
	void writeUINT16(uint16 value);
	void writeUINT32(uint32 value);

	bool operator<(const ResourcePointer &ptr) const;
	bool operator>(const ResourcePointer &ptr) const;
	bool operator==(const ResourcePointer &ptr) const {
		return _dataStart == ptr._dataStart && _pos == ptr._pos && _moduleLocation == ptr._moduleLocation;
	}

	uint32 pos() const { return _pos; }
	uint32 size() const { return _size; }
	uint32 baseAddress() const { return _moduleLocation; }
	bool writeable() const { return _writeableDataStart != nullptr; }
	bool ownsBuffer() const { return _ownBuffer; }

private:
	/** Turns a console address or offset into a checked position. */
	uint32 positionOf(int64 v, const char *caller) const;
	/** Fails unless `width` bytes at the position lie inside the image. */
	void checkAccess(uint32 width, const char *caller) const;
	ResourcePointer borrowAt(int64 v, const char *caller) const;
	template<class T>
	T readValue(const char *caller) const;
	template<class T>
	T readIncr(const char *caller);
	void release();

	const byte *_dataStart = nullptr;
	uint32 _size = 0;
	byte *_writeableDataStart = nullptr;
	uint32 _pos = 0;
	uint32 _moduleLocation;
	bool _ownBuffer = false;
};

/** The console addresses of the data the engine reaches directly, per data version. */
struct MemMapping {
	static void initMapping(int version);

	static uint32 MEM_SUBCODE_LOCATION;
	static uint32 MEM_SCRIPT_LOCATION;
	static uint32 MEM_SCRIPT_TEXT_LOCATION;
	static uint32 MEM_MODULE_LOCATION;

	static uint32 MEM_UIDATA_00, MEM_UIDATA_01, MEM_UIDATA_02, MEM_UIDATA_03, MEM_UIDATA_04, MEM_UIDATA_05,
	    MEM_UIDATA_06, MEM_UIDATA_07, MEM_UIDATA_08, MEM_UIDATA_09, MEM_UIDATA_10;
	static uint32 MEM_VERBDATA_00, MEM_VERBDATA_01, MEM_VERBDATA_02, MEM_VERBDATA_03, MEM_VERBDATA_04,
	    MEM_VERBDATA_05;
	static uint32 MEM_GFXDATA_00, MEM_GFXDATA_01, MEM_GFXDATA_02, MEM_GFXDATA_04, MEM_GFXDATA_05, MEM_GFXDATA_06,
	    MEM_GFXDATA_07, MEM_GFXDATA_10;
	static uint32 MEM_PALDATA_00, MEM_PALDATA_01, MEM_PALDATA_02, MEM_PALDATA_03, MEM_PALDATA_04, MEM_PALDATA_05,
	    MEM_PALDATA_06, MEM_PALDATA_07, MEM_PALDATA_10, MEM_PALDATA_11, MEM_PALDATA_12, MEM_PALDATA_20,
	    MEM_PALDATA_21, MEM_PALDATA_22, MEM_PALDATA_23, MEM_PALDATA_30, MEM_PALDATA_31, MEM_PALDATA_40,
	    MEM_PALDATA_41, MEM_PALDATA_42;
	static uint32 MEM_TIMERDATA_00, MEM_TIMERDATA_01, MEM_TIMERDATA_02;
	static uint32 MEM_RAWDATA_00, MEM_RAWDATA_01, MEM_RAWDATA_02, MEM_RAWDATA_03, MEM_RAWDATA_04, MEM_RAWDATA_05,
	    MEM_RAWDATA_06;
	/** The action-sequence tables, MEM_ACTIONSEQDATA_00 to _21. */
	static uint32 MEM_ACTIONSEQDATA[22];
};

/** Disc-file numbers the engine names itself. */
enum DiscFile {
	kFileModuleD0 = 2,
	kFileModuleD1 = 3,
	kFileModuleD2 = 4,
	kFileModuleY16 = 52,
	kFileFMDriver = 53,
	kFilePCMResident = 54,
	kFilePCMStreamed = 55,
	kFilePCMTables = 56,
	kFileFirstScript = 57,
	kFileNewGameScript = 63,
	kFileSubcode = 96,
	kDiscFileCount = 97
};

/** The disc file's name, or null outside 0-96. */
const char *discFileName(int no);

class SceneModule;

/**
 * The game's disc files by number, found through the host's search paths,
 * with the loading time of the console's CD drive emulated: a read sets an
 * end time that callers poll through loadingCompleted().
 */
class FIO {
public:
	explicit FIO(GlimmarkEngine *engine);
	~FIO();
	FIO(const FIO &) = delete;
	FIO &operator=(const FIO &) = delete;

	/** The whole file (array new, the caller frees it) or null. */
	byte *fileData(int no, uint32 *size);
	byte *fileData(const Common::Path &path, uint32 *size);
	Common::SeekableReadStream *readStream(int no);
	bool loadingCompleted();
	SceneModule *loadModule(int no);

	/** The emulated loading time of `size` bytes in milliseconds: 13.5 per started 2048-byte sector. */
	static uint32 loadingTime(uint32 size) { return (uint32)(((uint64)size + 2047) / 2048 * 27 / 2); }
	uint32 loadEndTime() const { return _loadEndTime; }

private:
	GlimmarkEngine *_engine;
	uint32 _loadEndTime = 0;
};

/** A program module loaded at the module address, with its native handler when it has one. */
class SceneModule {
public:
	SceneModule(GlimmarkEngine *engine, FIO *fio, const char *fileName, int no);
	~SceneModule();
	SceneModule(const SceneModule &) = delete;
	SceneModule &operator=(const SceneModule &) = delete;

	ResourcePointer getPtr(int addr) const;
	/** One frame of the module's native code, when it has any. */
	void run(GameState &state);
	/** The module's graphics-setup table, at the address in bytes 4-7 of the image. */
	ResourcePointer getGfxData() const;

	int fileNumber() const { return _no; }
	uint32 size() const { return _size; }
	const byte *data() const { return _data; }
	SceneHandler *handler() const { return _handler; }

private:
	byte *_data = nullptr;
	uint32 _size = 0;
	GlimmarkEngine *_engine;
	FIO *_fio;
	int _no;
	Common::Path _resFile;
	SceneHandler *_handler = nullptr;
};

} // namespace Glimmark

#endif
