/*
 * Keeps save files as plain files in one folder, guarded so that a failed write never clobbers an
 * existing save. OutSaveFile collects all writes in memory; finalize(), called directly or from
 * the destructor, optionally gzip-compresses the buffer, writes it to a hidden temporary file,
 * then renames that over the target. SaveFileManager picks the folder, refuses names that could
 * leave it, and loads a whole file into memory. Data that begins with the gzip magic bytes is
 * inflated, and both the file size and the inflated size are capped.
 */
#include "common/savefile.h"

#include "common/config-manager.h"
#include "common/textconsole.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Common {

namespace {

const char *const kDefaultSavePath = "./saves";

// Callers pass only names that passed isValidName, so the result stays inside `folder`.
fs::path fullPath(const String &folder, const String &name) {
	return fs::path(folder.toStdString()) / name.toStdString();
}

/** Where a save is written before it is renamed over `name`; hidden, so never listed. */
fs::path tempPath(const String &folder, const String &name) {
	// The leading dot makes the temporary name one that isValidName refuses and listSavefiles
	// skips: "slot1" is written first as ".slot1.part".
	return fullPath(folder, "." + name + ".part");
}

// Deflates in a single Z_FINISH call; `out` is sized to deflateBound beforehand, so one pass has
// room, and it is trimmed to total_out afterwards.
bool gzipCompress(const byte *data, uint32 size, std::vector<byte> &out, const String &what) {
	z_stream zs = {};
	// 15 window bits + 16 selects the gzip wrapper.
	if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
		warning("Save file \"%s\": cannot start compression", what.c_str());
		return false;
	}
	out.resize(deflateBound(&zs, size));
	zs.next_in = const_cast<Bytef *>(data);
	zs.avail_in = size;
	zs.next_out = out.data();
	zs.avail_out = (uInt)out.size();
	int rc = deflate(&zs, Z_FINISH);
	out.resize(zs.total_out);
	deflateEnd(&zs);
	if (rc != Z_STREAM_END) {
		warning("Save file \"%s\": compression failed (zlib %d)", what.c_str(), rc);
		return false;
	}
	return true;
}

// Inflates in 16 KiB chunks appended to `out`, stopping at the end of the first gzip member; any
// input bytes after it are ignored.
bool gzipDecompress(const byte *data, uint32 size, uint32 maxBytes, MemoryWriteStreamDynamic &out, const String &what) {
	z_stream zs = {};
	if (inflateInit2(&zs, 15 + 16) != Z_OK) {
		warning("Save file \"%s\": cannot start decompression", what.c_str());
		return false;
	}
	zs.next_in = const_cast<Bytef *>(data);
	zs.avail_in = size;

	byte chunk[16384];
	int rc = Z_OK;
	while (rc != Z_STREAM_END) {
		zs.next_out = chunk;
		zs.avail_out = sizeof(chunk);
		rc = inflate(&zs, Z_NO_FLUSH);
		if (rc != Z_OK && rc != Z_STREAM_END) {
			// Z_BUF_ERROR here means the input ended before the stream did.
			warning("Save file \"%s\": damaged compressed data at input offset %lu (zlib %d)", what.c_str(),
			        (unsigned long)zs.total_in, rc);
			inflateEnd(&zs);
			return false;
		}
		uint32 produced = (uint32)(sizeof(chunk) - zs.avail_out);
		// The remaining room is computed by subtraction, so the sum cannot wrap; each chunk is
		// checked before it is written, so out.size() never exceeds maxBytes. With 100 bytes of
		// room, a full 16384-byte chunk is refused.
		if (produced > maxBytes - (uint32)out.size()) {
			warning("Save file \"%s\": inflates to more than %u bytes; refused", what.c_str(), maxBytes);
			inflateEnd(&zs);
			return false;
		}
		out.write(chunk, produced);
		if (out.err()) {
			warning("Save file \"%s\": no memory for the inflated data", what.c_str());
			inflateEnd(&zs);
			return false;
		}
	}
	inflateEnd(&zs);
	return true;
}

} // namespace

// --- OutSaveFile -------------------------------------------------------------

OutSaveFile::OutSaveFile(const String &folder, const String &name, bool compress)
    : _folder(folder), _name(name), _compress(compress), _buffer(DisposeAfterUse::YES) {}

// A save the caller abandoned is still written here; failures show only as warnings, because no
// caller can read err() afterwards.
OutSaveFile::~OutSaveFile() {
	finalize();
}

uint32 OutSaveFile::write(const void *dataPtr, uint32 dataSize) {
	// The file is already on disk, so late writes are dropped and flagged as an error.
	if (_finalized) {
		_err = true;
		return 0;
	}
	return _buffer.write(dataPtr, dataSize);
}

void OutSaveFile::clearErr() {
	_err = false;
	_buffer.clearErr();
}

void OutSaveFile::finalize() {
	if (_finalized)
		return;
	_finalized = true;
	// A buffer that failed in memory may be incomplete, so the previous save is left untouched
	// instead.
	if (err()) {
		warning("Save file \"%s\" not written: the data could not be stored in memory", _name.c_str());
		_err = true;
		return;
	}

	std::vector<byte> packed;
	const byte *data = _buffer.getData();
	size_t size = (size_t)_buffer.size();
	if (_compress) {
		if (!gzipCompress(data, (uint32)size, packed, _name)) {
			_err = true;
			return;
		}
		data = packed.data();
		size = packed.size();
	}

	std::error_code ec;
	// A failure here is ignored; it shows up when the temporary file cannot be opened.
	fs::create_directories(fs::path(_folder.toStdString()), ec);
	const fs::path target = fullPath(_folder, _name);
	const fs::path temp = tempPath(_folder, _name);
	{
		// Truncation discards any leftover .part file; an empty buffer yields an empty file.
		std::ofstream file(temp, std::ios::binary | std::ios::trunc);
		if (file && size > 0)
			file.write(reinterpret_cast<const char *>(data), (std::streamsize)size);
		file.close();
		// The check comes after close() so that errors raised while flushing are counted too.
		if (!file) {
			warning("Save file \"%s\": cannot write \"%s\"", _name.c_str(), temp.string().c_str());
			fs::remove(temp, ec);
			_err = true;
			return;
		}
	}
	// Until this rename succeeds the previous save is unchanged; on error the temporary file is
	// removed.
	fs::rename(temp, target, ec);
	if (ec) {
		warning("Save file \"%s\": cannot replace \"%s\": %s", _name.c_str(), target.string().c_str(),
		        ec.message().c_str());
		fs::remove(temp, ec);
		_err = true;
	}
}

// --- SaveFileManager -----------------------------------------------------------

String SaveFileManager::getSavePath() const {
	// Folder order: setSavePath(), then the "savepath" setting, then kDefaultSavePath.
	if (!_savePath.empty())
		return _savePath;
	const String &configured = ConfMan.get("savepath");
	return configured.empty() ? String(kDefaultSavePath) : configured;
}

bool SaveFileManager::isValidName(const String &name) {
	return !name.empty() && name.firstChar() != '.' && !name.contains('/') && !name.contains('\\') &&
	       !name.contains("..") && !name.contains('\0');
}

OutSaveFile *SaveFileManager::openForSaving(const String &name, bool compress) {
	if (!isValidName(name)) {
		warning("Save file name \"%s\" refused", toPrintable(name).c_str());
		return nullptr;
	}
	return new OutSaveFile(getSavePath(), name, compress);
}

InSaveFile *SaveFileManager::openForLoading(const String &name) {
	if (!isValidName(name)) {
		warning("Save file name \"%s\" refused", toPrintable(name).c_str());
		return nullptr;
	}
	const fs::path path = fullPath(getSavePath(), name);
	std::error_code ec;
	if (!fs::is_regular_file(path, ec))
		return nullptr;
	// The size is checked before anything is allocated, so an oversized file is refused without
	// being read.
	const uintmax_t fileSize = fs::file_size(path, ec);
	if (ec || fileSize > kMaxSaveFileBytes) {
		warning("Save file \"%s\": %s", name.c_str(), ec ? "size unreadable" : "larger than any save; refused");
		return nullptr;
	}

	const uint32 size = (uint32)fileSize;
	// A zero-length file allocates nothing and loads as an empty stream.
	byte *data = size > 0 ? static_cast<byte *>(malloc(size)) : nullptr;
	if (size > 0 && !data) {
		warning("Save file \"%s\": no memory for %u bytes", name.c_str(), size);
		return nullptr;
	}
	std::ifstream file(path, std::ios::binary);
	if (size > 0)
		file.read(reinterpret_cast<char *>(data), size);
	if (!file) {
		warning("Save file \"%s\": cannot read \"%s\"", name.c_str(), path.string().c_str());
		free(data);
		return nullptr;
	}

	// Only data starting with 1F 8B is inflated; anything else is returned byte for byte.
	if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
		MemoryWriteStreamDynamic inflated(DisposeAfterUse::YES);
		bool ok = gzipDecompress(data, size, kMaxSaveFileBytes, inflated, name);
		// The raw bytes are freed whether or not inflation succeeded.
		free(data);
		return ok ? inflated.createReadStream() : nullptr;
	}
	// The stream takes over the malloc'ed buffer.
	return new MemoryReadStream(data, size, DisposeAfterUse::YES);
}

StringArray SaveFileManager::listSavefiles(const String &pattern) {
	StringArray names;
	std::error_code ec;
	// Iteration stops at the first error and keeps the names already gathered; a missing folder
	// gives an empty list.
	for (fs::directory_iterator it(fs::path(getSavePath().toStdString()), ec), end; !ec && it != end; it.increment(ec)) {
		std::error_code typeEc;
		if (!it->is_regular_file(typeEc))
			continue;
		String name(it->path().filename().string());
		// This also hides .part files from saves that are in progress or were interrupted.
		if (name.firstChar() == '.')
			continue;
		if (name.matchString(pattern))
			names.push_back(name);
	}
	std::sort(names.begin(), names.end());
	return names;
}

bool SaveFileManager::removeSavefile(const String &name) {
	if (!isValidName(name)) {
		warning("Save file name \"%s\" refused", toPrintable(name).c_str());
		return false;
	}
	std::error_code ec;
	// False when the file is missing or could not be removed.
	return fs::remove(fullPath(getSavePath(), name), ec);
}

bool SaveFileManager::renameSavefile(const String &oldName, const String &newName) {
	if (!isValidName(oldName) || !isValidName(newName)) {
		warning("Save file rename \"%s\" -> \"%s\" refused", toPrintable(oldName).c_str(), toPrintable(newName).c_str());
		return false;
	}
	const String folder = getSavePath();
	std::error_code ec;
	// Only regular files are renamed; an existing `newName` is replaced.
	if (!fs::is_regular_file(fullPath(folder, oldName), ec))
		return false;
	fs::rename(fullPath(folder, oldName), fullPath(folder, newName), ec);
	return !ec;
}

bool SaveFileManager::exists(const String &name) {
	if (!isValidName(name))
		return false;
	std::error_code ec;
	return fs::is_regular_file(fullPath(getSavePath(), name), ec);
}

} // namespace Common
