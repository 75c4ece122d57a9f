/*
 * Looks up resources in NE and PE executables. detectExeType() reads the MZ header to pick the
 * format, createFromEXE() makes the matching subclass, and loadFromEXE() stores the stream and
 * calls the subclass's readResourceTable(), which fills the type -> id -> language tree through
 * addResource(). getResource() finds the entry and copies its bytes out through readAt() into a
 * stream that owns them. _exe, _disposeExe, _name and _resources are shared by these steps, and
 * clear() resets all four.
 */
#include "common/winexe.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/memstream.h"
#include "common/textconsole.h"
#include "common/winexe_ne.h"
#include "common/winexe_pe.h"

#include <cstdlib>

namespace Common {

// --- WinResourceID ---

String WinResourceID::toString() const {
	switch (_kind) {
	case kInteger:
		// An integer id prints as a number, e.g. 14; a name prints in double quotes.
		return String::format("%u", _id);
	case kString:
		return "\"" + _name + "\"";
	default:
		return "(none)";
	}
}

bool WinResourceID::operator==(const WinResourceID &other) const {
	// Ids of different kinds never match, so the integer 1 and the name "1" differ; two null ids
	// are equal.
	if (_kind != other._kind)
		return false;
	switch (_kind) {
	case kInteger:
		return _id == other._id;
	case kString:
		return _name.equalsIgnoreCase(other._name);
	default:
		return true;
	}
}

bool WinResourceID::operator<(const WinResourceID &other) const {
	// Kinds order as declared, null before integer before string, which keeps the order strict for
	// use as std::map keys.
	if (_kind != other._kind)
		return _kind < other._kind;
	switch (_kind) {
	case kInteger:
		return _id < other._id;
	case kString:
		// It agrees with equalsIgnoreCase, so "icon" and "ICON" are one map key.
		return _name.compareToIgnoreCase(other._name) < 0;
	default:
		return false;
	}
}

// --- WinResources: opening ---

namespace {

// The DOS header's pointer to the Windows header that follows the DOS stub.
const uint32 kNewHeaderPointerOffset = 0x3C;

} // namespace

WinResources::~WinResources() {
	clear();
}

WinResources::ExeType WinResources::detectExeType(SeekableReadStream &stream) {
	const int64 start = stream.pos();
	const int64 size = stream.size();
	ExeType type = kExeTypeUnknown;

	byte mz[2] = {0, 0};
	// The file must be large enough to hold the pointer at 0x3C and must start with "MZ".
	if (size >= (int64)kNewHeaderPointerOffset + 4 && stream.seek(0) && stream.read(mz, 2) == 2 && mz[0] == 'M' &&
	    mz[1] == 'Z' && stream.seek(kNewHeaderPointerOffset)) {
		const uint32 newHeader = stream.readUint32LE();
		byte sig[4] = {0, 0, 0, 0};
		// Requiring newHeader <= size - 2 ensures that the two NE signature bytes fit; PE also
		// needs its two zero bytes, so all 4 bytes must be read.
		if (!stream.eos() && newHeader <= size - 2 && stream.seek(newHeader)) {
			const uint32 got = stream.read(sig, 4);
			if (got >= 2 && sig[0] == 'N' && sig[1] == 'E')
				type = kExeTypeNE;
			else if (got == 4 && sig[0] == 'P' && sig[1] == 'E' && sig[2] == 0 && sig[3] == 0)
				type = kExeTypePE;
		}
	}

	// Clearing the error state and seeking back keeps a failed probe from leaving the caller's
	// stream at end-of-stream or moved.
	stream.clearErr();
	stream.seek(start);
	return type;
}

WinResources *WinResources::createFromEXE(const Path &fileName) {
	File *file = new File();
	if (!file->open(fileName)) {
		debug(1, "WinResources: no executable \"%s\"", fileName.toString().c_str());
		delete file;
		return nullptr;
	}
	// The File is handed over with YES, so every path from here on deletes it.
	return createFromEXE(file, DisposeAfterUse::YES, fileName.toString());
}

WinResources *WinResources::createFromEXE(SeekableReadStream *stream, DisposeAfterUse::Flag dispose,
                                          const String &name) {
	if (!stream)
		return nullptr;

	WinResources *res = nullptr;
	switch (detectExeType(*stream)) {
	case kExeTypeNE:
		res = new NEResources();
		break;
	case kExeTypePE:
		res = new PEResources();
		break;
	default:
		debug(1, "WinResources: \"%s\" is not a Windows executable", name.c_str());
		// The stream is released here because no WinResources ever takes it over.
		if (dispose == DisposeAfterUse::YES)
			delete stream;
		return nullptr;
	}

	if (!res->loadFromEXE(stream, dispose, name)) {
		// A failed load has already released the stream through clear() when dispose was YES, so
		// only the object is deleted here.
		delete res;
		return nullptr;
	}
	return res;
}

bool WinResources::loadFromEXE(const Path &fileName) {
	File *file = new File();
	if (!file->open(fileName)) {
		delete file;
		clear();
		return false;
	}
	return loadFromEXE(file, DisposeAfterUse::YES, fileName.toString());
}

bool WinResources::loadFromEXE(SeekableReadStream *stream, DisposeAfterUse::Flag dispose, const String &name) {
	// The previous executable is released first, so a null stream leaves this object empty.
	clear();
	if (!stream)
		return false;

	_exe = stream;
	_disposeExe = dispose;
	if (!name.empty()) {
		_name = name;
	} else {
		// Only a File has a name to offer; any other stream is labelled "executable".
		const File *file = dynamic_cast<const File *>(stream);
		_name = file ? String(file->getName()) : String("executable");
	}

	if (!readResourceTable()) {
		// clear() deletes the stream when dispose was YES, as promised for a failed load.
		clear();
		return false;
	}
	return true;
}

void WinResources::clear() {
	_resources.clear();
	if (_disposeExe == DisposeAfterUse::YES)
		delete _exe;
	_exe = nullptr;
	// Setting NO means a later clear(), e.g. from the destructor, never deletes the stream twice.
	_disposeExe = DisposeAfterUse::NO;
	_name.clear();
}

// --- WinResources: the tree ---

void WinResources::addResource(const WinResourceID &type, const WinResourceID &id, const WinResourceID &lang,
                               const Location &location) {
	LangMap &langs = _resources[type][id];
	// emplace leaves an existing entry in place, so the first location read for a type, id and
	// language is kept.
	if (!langs.emplace(lang, location).second)
		debug(1, "WinResources: %s: duplicate resource %s/%s language %s ignored", _name.c_str(),
		      type.toString().c_str(), id.toString().c_str(), lang.toString().c_str());
}

Array<WinResourceID> WinResources::getTypeList() const {
	Array<WinResourceID> list;
	// std::map yields keys in operator< order: integer ids ascending, then names.
	for (const auto &entry : _resources)
		list.push_back(entry.first);
	return list;
}

Array<WinResourceID> WinResources::getIDList(const WinResourceID &type) const {
	Array<WinResourceID> list;
	auto it = _resources.find(type);
	if (it != _resources.end()) {
		for (const auto &entry : it->second)
			list.push_back(entry.first);
	}
	return list;
}

Array<WinResourceID> WinResources::getLangList(const WinResourceID &type, const WinResourceID &id) const {
	Array<WinResourceID> list;
	if (const LangMap *langs = findLangs(type, id)) {
		for (const auto &entry : *langs)
			list.push_back(entry.first);
	}
	return list;
}

const WinResources::LangMap *WinResources::findLangs(const WinResourceID &type, const WinResourceID &id) const {
	auto typeIt = _resources.find(type);
	if (typeIt == _resources.end())
		return nullptr;
	auto idIt = typeIt->second.find(id);
	// An empty language map counts as missing, so callers never dereference begin() of an empty
	// map.
	if (idIt == typeIt->second.end() || idIt->second.empty())
		return nullptr;
	return &idIt->second;
}

SeekableReadStream *WinResources::getResource(const WinResourceID &type, const WinResourceID &id) {
	const LangMap *langs = findLangs(type, id);
	if (!langs)
		return nullptr;
	// begin() is the smallest language id, e.g. 1031 before 1033, not the order of the table.
	return readResource(type, id, langs->begin()->second);
}

SeekableReadStream *WinResources::getResource(const WinResourceID &type, const WinResourceID &id,
                                              const WinResourceID &lang) {
	const LangMap *langs = findLangs(type, id);
	if (!langs)
		return nullptr;
	auto it = langs->find(lang);
	if (it == langs->end())
		return nullptr;
	return readResource(type, id, it->second);
}

// --- WinResources: reading bytes ---

uint32 WinResources::exeSize() const {
	if (!_exe)
		return 0;
	const int64 size = _exe->size();
	// An unknown or negative size reads as 0, which makes every readAt() fail.
	if (size <= 0)
		return 0;
	// Executables cannot exceed 4 GB; anything beyond is never addressed.
	return size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : (uint32)size;
}

bool WinResources::readAt(uint32 offset, void *dst, uint32 size) {
	// Comparing size with exeSize() - offset avoids the wrap of offset + size, e.g. a size of 100,
	// offset 90 and size 20 give 20 > 10, so the read is refused.
	if (!_exe || offset > exeSize() || size > exeSize() - offset)
		return false;
	// An error left by an earlier read would otherwise make the err() check below fail this read.
	_exe->clearErr();
	if (!_exe->seek(offset))
		return false;
	return _exe->read(dst, size) == size && !_exe->err();
}

SeekableReadStream *WinResources::readResource(const WinResourceID &type, const WinResourceID &id,
                                               const Location &location) {
	byte *data = nullptr;
	// A zero-length resource skips allocation and gives an empty stream over null data.
	if (location.size > 0) {
		data = (byte *)malloc(location.size);
		if (!data) {
			warning("WinResources: %s: no memory for resource %s/%s (%u bytes)", _name.c_str(),
			        type.toString().c_str(), id.toString().c_str(), location.size);
			return nullptr;
		}
		if (!readAt(location.offset, data, location.size)) {
			warning("WinResources: %s: cannot read resource %s/%s (%u bytes at offset 0x%x)", _name.c_str(),
			        type.toString().c_str(), id.toString().c_str(), location.size, location.offset);
			free(data);
			return nullptr;
		}
	}
	// The stream owns data with YES, so the bytes outlive this object and its executable.
	return new MemoryReadStream(data, location.size, DisposeAfterUse::YES);
}

} // namespace Common
