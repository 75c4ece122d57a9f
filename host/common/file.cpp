/*
 * File and DumpFile wrap a stream handle and forward the stream calls to it. Every File open path
 * ends in adopt(), which closes the previous handle first and keeps the name. DumpFile gets its
 * handle from an FSNode write stream. With no handle, read(), write() and seek() fail and set
 * _misuse, which err() reports until clearErr() or close().
 */
#include "common/file.h"

#include "common/archive.h"
#include "common/fs.h"

namespace Common {

// --- File ---

File::~File() {
	close();
}

bool File::exists(const Path &filename) {
	return SearchMan.hasFile(filename);
}

bool File::adopt(SeekableReadStream *stream, const Path &name) {
	// Closing before the null check means a failed open also leaves the File closed and nameless.
	close();
	if (!stream)
		return false;
	_handle = stream;
	_name = name;
	_nameString = name.toString();
	return true;
}

bool File::open(const Path &filename) {
	return open(filename, SearchMan);
}

bool File::open(const Path &filename, const Archive &archive) {
	close();
	// A null stream from the archive (member not found) makes adopt() return false.
	return adopt(archive.createReadStreamForMember(filename), filename);
}

bool File::open(const FSNode &node) {
	close();
	// A directory can't be read as a stream, so it fails before any stream is made.
	if (node.isDirectory())
		return false;
	return adopt(node.createReadStream(), node.getPath());
}

bool File::open(SeekableReadStream *stream, const Path &name) {
	return adopt(stream, name);
}

void File::close() {
	delete _handle;
	_handle = nullptr;
	_name = Path();
	_nameString.clear();
	// Resetting _misuse lets a reopened or closed File start with err() false.
	_misuse = false;
}

bool File::err() const {
	return _handle ? _handle->err() : _misuse;
}

void File::clearErr() {
	_misuse = false;
	if (_handle)
		_handle->clearErr();
}

bool File::eos() const {
	return _handle ? _handle->eos() : false;
}

uint32 File::read(void *dataPtr, uint32 dataSize) {
	if (!_handle) {
		_misuse = true;
		return 0;
	}
	return _handle->read(dataPtr, dataSize);
}

int64 File::pos() const {
	return _handle ? _handle->pos() : 0;
}

int64 File::size() const {
	return _handle ? _handle->size() : 0;
}

bool File::seek(int64 offset, int whence) {
	if (!_handle) {
		_misuse = true;
		return false;
	}
	return _handle->seek(offset, whence);
}

// --- DumpFile ---

DumpFile::~DumpFile() {
	close();
}

bool DumpFile::open(const Path &filename, bool createPath) {
	FSNode node(filename);
	// createDirectory() also succeeds when the parent folder already exists, so this only fails
	// when the folder can't be made.
	if (createPath && !node.getParent().createDirectory())
		return false;
	return open(node);
}

bool DumpFile::open(const FSNode &node) {
	close();
	if (node.isDirectory())
		return false;
	_handle = node.createWriteStream();
	return _handle != nullptr;
}

void DumpFile::close() {
	// finalize() runs while the handle still exists; the delete follows.
	if (_handle)
		_handle->finalize();
	delete _handle;
	_handle = nullptr;
	_misuse = false;
}

bool DumpFile::err() const {
	return _handle ? _handle->err() : _misuse;
}

void DumpFile::clearErr() {
	_misuse = false;
	if (_handle)
		_handle->clearErr();
}

uint32 DumpFile::write(const void *dataPtr, uint32 dataSize) {
	if (!_handle) {
		_misuse = true;
		return 0;
	}
	return _handle->write(dataPtr, dataSize);
}

bool DumpFile::flush() {
	return _handle ? _handle->flush() : false;
}

int64 DumpFile::pos() const {
	return _handle ? _handle->pos() : 0;
}

int64 DumpFile::size() const {
	return _handle ? _handle->size() : 0;
}

bool DumpFile::seek(int64 offset, int whence) {
	if (!_handle) {
		_misuse = true;
		return false;
	}
	return _handle->seek(offset, whence);
}

} // namespace Common
