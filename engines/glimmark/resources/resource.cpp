/*
 * Loads the game's disc files and gives bounds-checked access to the console memory images they
 * hold. FIO finds a numbered file through the host's search paths, reads it whole and records an
 * emulated CD end time. SceneModule wraps a module image and attaches a native handler chosen by
 * file number. ResourcePointer is the cursor over an image: it maps console addresses to offsets
 * with the image's base address and makes any out-of-range access fatal. MemMapping's address
 * table is static state that initMapping fills for the running data version.
 */
#include "resources/resource.h"

#include "common/archive.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/textconsole.h"

#include "backend/system.h"
#include "resources/scene_handler.h"
#include "scenes/scenes.h"

#include <utility>

namespace Glimmark {

namespace {

// error() does not return, so every caller can rely on execution stopping here when a check fails.
void outOfBounds(const char *caller, int64 offset, uint32 size) {
	error("%s(): Offset %lld is out of bounds (data size %u)", caller, (long long)offset, size);
}

} // namespace

// ---- ResourcePointer ----------------------------------------------------------

ResourcePointer::ResourcePointer() : _moduleLocation(MemMapping::MEM_MODULE_LOCATION) {}

// This overload leaves _writeableDataStart null, so any write through the resulting pointer trips
// the assert in writeUINT16/writeUINT32.
ResourcePointer::ResourcePointer(const byte *data, uint32 size, uint32 pos, uint32 base, bool own)
	: _dataStart(data), _size(size), _moduleLocation(base), _ownBuffer(own) {
	// The initial position goes through the same address-or-offset translation and bounds check as
	// every derived pointer, so a pointer never starts outside its image.
	_pos = positionOf(pos, "ResourcePointer");
}

ResourcePointer::ResourcePointer(byte *data, uint32 size, uint32 pos, uint32 base, bool own)
	: _dataStart(data), _size(size), _writeableDataStart(data), _moduleLocation(base), _ownBuffer(own) {
	_pos = positionOf(pos, "ResourcePointer");
}

// _ownBuffer keeps its default of false, so a copy can never free the image; copying an owning
// pointer is rejected outright rather than silently producing a second reference to memory that
// one side will free.
ResourcePointer::ResourcePointer(const ResourcePointer &ptr)
	: _dataStart(ptr._dataStart), _size(ptr._size), _writeableDataStart(ptr._writeableDataStart), _pos(ptr._pos),
	  _moduleLocation(ptr._moduleLocation) {
	assert(ptr._ownBuffer == false);
}

// Ownership moves with the data and the source is cleared, so exactly one of the two frees the
// image.
ResourcePointer::ResourcePointer(ResourcePointer &&ptr) noexcept
	: _dataStart(ptr._dataStart), _size(ptr._size), _writeableDataStart(ptr._writeableDataStart), _pos(ptr._pos),
	  _moduleLocation(ptr._moduleLocation), _ownBuffer(ptr._ownBuffer) {
	ptr._ownBuffer = false;
}

ResourcePointer &ResourcePointer::operator=(const ResourcePointer &ptr) {
	if (this == &ptr)
		return *this;
	assert(ptr._ownBuffer == false);
	// An owning pointer is never the target of an assignment: its image would leak.
	assert(_ownBuffer == false);
	_dataStart = ptr._dataStart;
	_size = ptr._size;
	_writeableDataStart = ptr._writeableDataStart;
	_pos = ptr._pos;
	_moduleLocation = ptr._moduleLocation;
	return *this;
}

// The target's own image, if it owns one, is freed before it takes over the source's image and
// ownership.
ResourcePointer &ResourcePointer::operator=(ResourcePointer &&ptr) noexcept {
	if (this == &ptr)
		return *this;
	release();
	_dataStart = ptr._dataStart;
	_size = ptr._size;
	_writeableDataStart = ptr._writeableDataStart;
	_pos = ptr._pos;
	_moduleLocation = ptr._moduleLocation;
	_ownBuffer = ptr._ownBuffer;
	ptr._ownBuffer = false;
	return *this;
}

ResourcePointer::~ResourcePointer() {
	release();
}

// The flag is cleared even after freeing, so a second release (a destructor after a move-assign,
// say) deletes nothing twice.
void ResourcePointer::release() {
	if (_ownBuffer && _dataStart)
		delete[] _dataStart;
	_ownBuffer = false;
}

// With base 0x28000 and size 0x1000: v=0x28FFF gives position 0xFFF; v=0x29000 gives 0x1000 and
// fails; v=0x500 is below the base and is taken as offset 0x500.
uint32 ResourcePointer::positionOf(int64 v, const char *caller) const {
	const int64 pos = v >= (int64)_moduleLocation ? v - _moduleLocation : v;
	if (pos < 0 || pos >= (int64)_size)
		outOfBounds(caller, pos, _size);
	return (uint32)pos;
}

// The sum is done in 64 bits so a position near the top of the uint32 range cannot wrap past the
// check; for example, with pos 0xFFE, width 4 and size 0x1000, last is 0x1001 and the access
// fails.
void ResourcePointer::checkAccess(uint32 width, const char *caller) const {
	const uint64 last = (uint64)_pos + width - 1;
	if (last >= _size)
		outOfBounds(caller, (int64)last, _size);
}

// The result shares the image but never owns it, so it stays valid only while the owner of the
// image lives.
ResourcePointer ResourcePointer::borrowAt(int64 v, const char *caller) const {
	ResourcePointer result;
	result._dataStart = _dataStart;
	result._size = _size;
	result._writeableDataStart = _writeableDataStart;
	result._moduleLocation = _moduleLocation;
	result._pos = positionOf(v, caller);
	return result;
}

// The base is added back because positionOf subtracts it again; with base 0x28000 and pos 0x10,
// delta 8 gives 0x28018, which maps to position 0x18.
ResourcePointer ResourcePointer::operator+(int delta) const {
	return borrowAt((int64)_moduleLocation + _pos + delta, "ResourcePointer");
}

// Offsets are relative to the table start, not to the entry: with pos 0x100 and i=3, the entry is
// read at 0x106, and a stored 0xFFF0 (-16) yields position 0xF0.
ResourcePointer ResourcePointer::getDataFromTable(int i) const {
	// The entry itself is checked too: a damaged index must not read past the image.
	const int64 entryPos = (int64)_pos + 2 * (int64)i;
	if (entryPos < 0 || entryPos + 1 >= (int64)_size)
		outOfBounds("getDataFromTable", entryPos < 0 ? entryPos : entryPos + 1, _size);
	const int16 offset = READ_BE_INT16(_dataStart + entryPos);
	return borrowAt((int64)_moduleLocation + _pos + offset, "ResourcePointer");
}

ResourcePointer ResourcePointer::makePtr(uint32 v) const {
	return borrowAt(v, "ResourcePointer");
}

// The index is relative to the cursor and may be negative as long as the byte stays inside the
// image.
byte ResourcePointer::operator[](int i) const {
	const int64 offset = (int64)_pos + i;
	if (offset < 0 || offset >= (int64)_size)
		outOfBounds("operator[]", offset, _size);
	return _dataStart[offset];
}

// Values are read big-endian to match the console's byte order.
template<class T>
T ResourcePointer::readValue(const char *caller) const {
	checkAccess(sizeof(T), caller);
	if constexpr (sizeof(T) == 2)
		return (T)READ_BE_UINT16(_dataStart + _pos);
	else
		return (T)READ_BE_UINT32(_dataStart + _pos);
}

// The cursor moves only after a successful read; a failed check stops in error() before _pos
// changes.
template<class T>
T ResourcePointer::readIncr(const char *caller) {
	const T value = readValue<T>(caller);
	_pos += sizeof(T);
	return value;
}

uint16 ResourcePointer::readUINT16() const {
	return readValue<uint16>("readUINT16");
}

int16 ResourcePointer::readSINT16() const {
	return readValue<int16>("readSINT16");
}

uint32 ResourcePointer::readUINT32() const {
	return readValue<uint32>("readUINT32");
}

int32 ResourcePointer::readSINT32() const {
	return readValue<int32>("readSINT32");
}

uint16 ResourcePointer::readIncrUINT16() {
	return readIncr<uint16>("readIncrUINT16");
}

int16 ResourcePointer::readIncrSINT16() {
	return readIncr<int16>("readIncrSINT16");
}

uint32 ResourcePointer::readIncrUINT32() {
	return readIncr<uint32>("readIncrUINT32");
}

int32 ResourcePointer::readIncrSINT32() {
	return readIncr<int32>("readIncrSINT32");
}

// Requires a pointer built from the non-const constructor; the width check keeps both bytes inside
// the image.
void ResourcePointer::writeUINT16(uint16 value) {
	assert(_writeableDataStart);
	checkAccess(2, "writeUINT16");
	WRITE_BE_UINT16(_writeableDataStart + _pos, value);
}

void ResourcePointer::writeUINT32(uint32 value) {
	assert(_writeableDataStart);
	checkAccess(4, "writeUINT32");
	WRITE_BE_UINT32(_writeableDataStart + _pos, value);
}

// Comparison is meaningful only between cursors into the same image with the same base, hence the
// assert; the result orders positions, not addresses.
bool ResourcePointer::operator<(const ResourcePointer &ptr) const {
	assert(_dataStart == ptr._dataStart && _moduleLocation == ptr._moduleLocation);
	return _pos < ptr._pos;
}

bool ResourcePointer::operator>(const ResourcePointer &ptr) const {
	assert(_dataStart == ptr._dataStart && _moduleLocation == ptr._moduleLocation);
	return _pos > ptr._pos;
}

// ---- MemMapping ---------------------------------------------------------------

uint32 MemMapping::MEM_SUBCODE_LOCATION = 0x0D400;
uint32 MemMapping::MEM_SCRIPT_LOCATION = 0x1A800;
uint32 MemMapping::MEM_SCRIPT_TEXT_LOCATION = 0x1E000;
uint32 MemMapping::MEM_MODULE_LOCATION = 0x28000;
uint32 MemMapping::MEM_UIDATA_00, MemMapping::MEM_UIDATA_01, MemMapping::MEM_UIDATA_02, MemMapping::MEM_UIDATA_03,
    MemMapping::MEM_UIDATA_04, MemMapping::MEM_UIDATA_05, MemMapping::MEM_UIDATA_06, MemMapping::MEM_UIDATA_07,
    MemMapping::MEM_UIDATA_08, MemMapping::MEM_UIDATA_09, MemMapping::MEM_UIDATA_10;
uint32 MemMapping::MEM_VERBDATA_00, MemMapping::MEM_VERBDATA_01, MemMapping::MEM_VERBDATA_02,
    MemMapping::MEM_VERBDATA_03, MemMapping::MEM_VERBDATA_04, MemMapping::MEM_VERBDATA_05;
uint32 MemMapping::MEM_GFXDATA_00, MemMapping::MEM_GFXDATA_01, MemMapping::MEM_GFXDATA_02,
    MemMapping::MEM_GFXDATA_04, MemMapping::MEM_GFXDATA_05, MemMapping::MEM_GFXDATA_06, MemMapping::MEM_GFXDATA_07,
    MemMapping::MEM_GFXDATA_10;
uint32 MemMapping::MEM_PALDATA_00, MemMapping::MEM_PALDATA_01, MemMapping::MEM_PALDATA_02,
    MemMapping::MEM_PALDATA_03, MemMapping::MEM_PALDATA_04, MemMapping::MEM_PALDATA_05, MemMapping::MEM_PALDATA_06,
    MemMapping::MEM_PALDATA_07, MemMapping::MEM_PALDATA_10, MemMapping::MEM_PALDATA_11, MemMapping::MEM_PALDATA_12,
    MemMapping::MEM_PALDATA_20, MemMapping::MEM_PALDATA_21, MemMapping::MEM_PALDATA_22, MemMapping::MEM_PALDATA_23,
    MemMapping::MEM_PALDATA_30, MemMapping::MEM_PALDATA_31, MemMapping::MEM_PALDATA_40, MemMapping::MEM_PALDATA_41,
    MemMapping::MEM_PALDATA_42;
uint32 MemMapping::MEM_TIMERDATA_00, MemMapping::MEM_TIMERDATA_01, MemMapping::MEM_TIMERDATA_02;
uint32 MemMapping::MEM_RAWDATA_00, MemMapping::MEM_RAWDATA_01, MemMapping::MEM_RAWDATA_02,
    MemMapping::MEM_RAWDATA_03, MemMapping::MEM_RAWDATA_04, MemMapping::MEM_RAWDATA_05, MemMapping::MEM_RAWDATA_06;
uint32 MemMapping::MEM_ACTIONSEQDATA[22];

// Every entry is reset to a fixed value, so calling this again after a version change leaves no
// stale addresses; only MEM_RAWDATA_06 depends on the version (1 gives 0x16CEC, any other gives
// 0x16CDC). Until this runs, the statics without initializers are zero.
void MemMapping::initMapping(int version) {
	MEM_SUBCODE_LOCATION = 0x0D400;
	MEM_SCRIPT_LOCATION = 0x1A800;
	MEM_SCRIPT_TEXT_LOCATION = 0x1E000;
	MEM_MODULE_LOCATION = 0x28000;

	MEM_UIDATA_00 = 0x109E8;
	MEM_UIDATA_01 = 0x114DC;
	MEM_UIDATA_02 = 0x11512;
	MEM_UIDATA_03 = 0x115CA;
	MEM_UIDATA_04 = 0x11938;
	MEM_UIDATA_05 = 0x11D12;
	MEM_UIDATA_06 = 0x13552;
	MEM_UIDATA_07 = 0x1387C;
	MEM_UIDATA_08 = 0x13894;
	MEM_UIDATA_09 = 0x138AC;
	MEM_UIDATA_10 = 0x1391C;

	MEM_VERBDATA_00 = 0x10EFA;
	MEM_VERBDATA_01 = 0x10F10;
	MEM_VERBDATA_02 = 0x10F26;
	MEM_VERBDATA_03 = 0x11454;
	MEM_VERBDATA_04 = 0x11942;
	MEM_VERBDATA_05 = 0x11946;

	MEM_GFXDATA_00 = 0x0ECB6;
	MEM_GFXDATA_01 = 0x0ECC4;
	MEM_GFXDATA_02 = 0x0ED0E;
	MEM_GFXDATA_04 = 0x11ED8;
	MEM_GFXDATA_05 = 0x11EE6;
	MEM_GFXDATA_06 = 0x11EF4;
	MEM_GFXDATA_07 = 0x11F02;
	MEM_GFXDATA_10 = 0x14B4E;

	MEM_PALDATA_00 = 0x11E6A;
	MEM_PALDATA_01 = 0x11E74;
	MEM_PALDATA_02 = 0x11E7E;
	MEM_PALDATA_03 = 0x11E8C;
	MEM_PALDATA_04 = 0x11E92;
	MEM_PALDATA_05 = 0x13622;
	MEM_PALDATA_06 = 0x139D0;
	MEM_PALDATA_07 = 0x14B1C;
	MEM_PALDATA_10 = 0x288E6;
	MEM_PALDATA_11 = 0x28944;
	MEM_PALDATA_12 = 0x290F2;
	MEM_PALDATA_20 = 0x292E2;
	MEM_PALDATA_21 = 0x292F0;
	MEM_PALDATA_22 = 0x292FE;
	MEM_PALDATA_23 = 0x2931A;
	MEM_PALDATA_30 = 0x2943A;
	MEM_PALDATA_31 = 0x2942C;
	MEM_PALDATA_40 = 0x2AA4A;
	MEM_PALDATA_41 = 0x2AA58;
	MEM_PALDATA_42 = 0x2AA66;

	MEM_TIMERDATA_00 = 0x290FE;
	MEM_TIMERDATA_01 = 0x2929A;
	MEM_TIMERDATA_02 = 0x2A85C;

	MEM_RAWDATA_00 = 0x100D8;
	MEM_RAWDATA_01 = 0x13FEC;
	MEM_RAWDATA_02 = 0x144C6;
	MEM_RAWDATA_03 = 0x146CE;
	MEM_RAWDATA_04 = 0x14B7C;
	MEM_RAWDATA_05 = 0x14EAC;
	MEM_RAWDATA_06 = version == 1 ? 0x16CEC : 0x16CDC;

	// The element count matches MEM_ACTIONSEQDATA's 22 entries; the loop below copies them by
	// index.
	static const uint32 kActionSeqData[22] = {0x11F10, 0x11F20, 0x11F30, 0x11F40, 0x11F50, 0x11F60, 0x11F70, 0x11F80,
	                                          0x11F90, 0x11FA0, 0x11FB0, 0x11FC0, 0x11FD0, 0x11FE0, 0x11FE6, 0x11FEC,
	                                          0x11FFE, 0x12010, 0x12C9A, 0x12CE2, 0x12EA8, 0x12EBC};
	for (int i = 0; i < 22; i++)
		MEM_ACTIONSEQDATA[i] = kActionSeqData[i];
}

// ---- Disc files ---------------------------------------------------------------

namespace {

// The index is the disc file number, so the order must match DiscFile: index 2 is "DATA_D0.BIN"
// (kFileModuleD0), index 52 is "DATA_Y16.BIN", and index 96 is "SUBCODE.BIN" (kFileSubcode).
const char *const kDiscFiles[kDiscFileCount] = {
	"DATA_A0.BIN", "DATA_B0.BIN", "DATA_D0.BIN", "DATA_D1.BIN", "DATA_D2.BIN", "DATA_F0.BIN", "DATA_F4.BIN",
	"DATA_G0.BIN", "DATA_H00.BIN", "DATA_H01.BIN", "DATA_H02.BIN", "DATA_H03.BIN", "DATA_H04.BIN", "DATA_H05.BIN",
	"DATA_H06.BIN", "DATA_H07.BIN", "DATA_H08.BIN", "DATA_H09.BIN", "DATA_H11.BIN", "DATA_H12.BIN", "DATA_H13.BIN",
	"DATA_H14.BIN", "DATA_H15.BIN", "DATA_I0.BIN", "DATA_J0.BIN", "DATA_K1.BIN", "DATA_M0.BIN", "DATA_O0.BIN",
	"DATA_P0.BIN", "DATA_Q3.BIN", "DATA_Q5.BIN", "DATA_Q8.BIN", "DATA_S0.BIN", "DATA_S1.BIN", "DATA_S2.BIN",
	"DATA_T0.BIN", "DATA_U0.BIN", "DATA_Y00.BIN", "DATA_Y01.BIN", "DATA_Y03.BIN", "DATA_Y04.BIN", "DATA_Y05.BIN",
	"DATA_Y06.BIN", "DATA_Y07.BIN", "DATA_Y08.BIN", "DATA_Y09.BIN", "DATA_Y10.BIN", "DATA_Y11.BIN", "DATA_Y12.BIN",
	"DATA_Y13.BIN", "DATA_Y14.BIN", "DATA_Y15.BIN", "DATA_Y16.BIN", "FMWR_1.BIN", "PCMDRMDT.BIN", "PCMLD_01.BIN",
	"PCMLT_01.BIN", "SP00.BIN", "SP01.BIN", "SP02.BIN", "SP03.BIN", "SP04.BIN", "SP05.BIN", "SP06.BIN", "SP07.BIN",
	"SP08.BIN", "SP09.BIN", "SP10.BIN", "SP11.BIN", "SP12.BIN", "SP13.BIN", "SP14.BIN", "SP15.BIN", "SP16.BIN",
	"SP17.BIN", "SP18.BIN", "SP19.BIN", "SP20.BIN", "SP21.BIN", "SP22.BIN", "SP23.BIN", "SP24.BIN", "SP25.BIN",
	"SP26.BIN", "SP27.BIN", "SP28.BIN", "SP29.BIN", "SP30.BIN", "SP31.BIN", "SP32.BIN", "SP33.BIN", "SP34.BIN",
	"SP35.BIN", "SP36.BIN", "SP37.BIN", "SP38.BIN", "SUBCODE.BIN"};

} // namespace

const char *discFileName(int no) {
	return no >= 0 && no < kDiscFileCount ? kDiscFiles[no] : nullptr;
}

// Only these four module numbers have native code; for every other number this returns null,
// SceneModule gets no handler, and its run() does nothing.
SceneHandlerFactory sceneHandlerFactory(int no) {
	switch (no) {
	case kFileModuleD0:
		return createSceneHandler_D0;
	case kFileModuleD1:
		return createSceneHandler_D1;
	case kFileModuleD2:
		return createSceneHandler_D2;
	case kFileModuleY16:
		return createSceneHandler_Y16;
	default:
		return nullptr;
	}
}

FIO::FIO(GlimmarkEngine *engine) : _engine(engine) {}

FIO::~FIO() {}

// An unknown number returns null without writing *size, unlike the failure paths of the path
// overload.
byte *FIO::fileData(int no, uint32 *size) {
	const char *name = discFileName(no);
	if (!name)
		return nullptr;
	return fileData(Common::Path(name), size);
}

// Every failure sets *size to 0 and warns. Lengths above 0x7FFFFFFF are rejected so the size fits
// uint32. An empty file still gets a one-byte buffer, so it returns non-null with size 0.
byte *FIO::fileData(const Common::Path &path, uint32 *size) {
	std::unique_ptr<Common::SeekableReadStream> stream(SearchMan.createReadStreamForMember(path));
	const int64 length = stream ? stream->size() : -1;
	if (!stream || length < 0 || length > 0x7FFFFFFF) {
		if (size)
			*size = 0;
		warning("%s(): Unable to open file %s", "fileData", path.baseName().c_str());
		return nullptr;
	}
	const uint32 fileSize = (uint32)length;
	byte *data = new byte[fileSize ? fileSize : 1];
	if (stream->read(data, fileSize) != fileSize) {
		delete[] data;
		if (size)
			*size = 0;
		warning("%s(): Unable to open file %s", "fileData", path.baseName().c_str());
		return nullptr;
	}
	if (size)
		*size = fileSize;
	// Only a successful read sets the end time, and it replaces any pending one rather than adding
	// to it; for example, 5000 bytes is 3 sectors, which gives 3*27/2 = 40 ms.
	_loadEndTime = g_system->getMillis() + loadingTime(fileSize);
	return data;
}

// A stream read sets no emulated loading time; the caller owns and deletes the stream.
Common::SeekableReadStream *FIO::readStream(int no) {
	const char *name = discFileName(no);
	return name ? SearchMan.createReadStreamForMember(Common::Path(name)) : nullptr;
}

// An end time of zero means nothing is pending; clearing it once it has passed makes later calls
// return true without checking the clock.
bool FIO::loadingCompleted() {
	if (!_loadEndTime)
		return true;
	if (g_system->getMillis() < _loadEndTime)
		return false;
	_loadEndTime = 0;
	return true;
}

// The module is allocated with new and belongs to the caller.
SceneModule *FIO::loadModule(int no) {
	const char *name = discFileName(no);
	return name ? new SceneModule(_engine, this, name, no) : nullptr;
}

// ---- SceneModule --------------------------------------------------------------

SceneModule::SceneModule(GlimmarkEngine *engine, FIO *fio, const char *fileName, int no)
	: _engine(engine), _fio(fio), _no(no), _resFile(fileName) {
	assert(!_resFile.empty());
	// If the load fails, _data is null and _size is 0, and any later getPtr on this module is
	// fatal because no position fits.
	_data = _fio->fileData(_resFile, &_size);
	// The handler is created after the image is loaded, so the factory receives a module whose
	// data is already in place.
	if (SceneHandlerFactory factory = sceneHandlerFactory(no))
		_handler = factory(_engine, this, _fio);
}

// The module owns both its image and its handler.
SceneModule::~SceneModule() {
	delete[] _data;
	delete _handler;
}

// The pointer borrows the image through the const constructor, so it is read-only, and it reads
// MEM_MODULE_LOCATION at call time.
ResourcePointer SceneModule::getPtr(int addr) const {
	return ResourcePointer((const byte *)_data, _size, (uint32)addr, MemMapping::MEM_MODULE_LOCATION, false);
}

void SceneModule::run(GameState &state) {
	if (_handler)
		(*_handler)(state);
}

// The value in bytes 4-7 may be a console address or an offset; getPtr translates and checks it
// like any other.
ResourcePointer SceneModule::getGfxData() const {
	const ResourcePointer header = getPtr(4);
	return getPtr((int)header.readUINT32());
}

} // namespace Glimmark
