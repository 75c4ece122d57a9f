/*
 * Limits reads from a parent stream to a byte range. SubReadStream counts bytes taken from a
 * forward-only parent and stops at _end. SeekableSubReadStream keeps its own position relative to
 * _begin and seeks the parent before each read, so it does not depend on where the parent was
 * left. Both pass error queries to the parent, keep their own end-of-stream flag, and delete the
 * parent on destruction only when told to.
 */
#include "common/substream.h"

#include "common/textconsole.h"

namespace Common {

// --- SubReadStream ---

SubReadStream::SubReadStream(ReadStream *parentStream, uint32 end, DisposeAfterUse::Flag disposeParentStream)
    : _parentStream(parentStream), _disposeParentStream(disposeParentStream), _end(end) {
	assert(parentStream);
}

SubReadStream::~SubReadStream() {
	if (_disposeParentStream == DisposeAfterUse::YES)
		delete _parentStream;
}

void SubReadStream::clearErr() {
	_eos = false;
	_parentStream->clearErr();
}

uint32 SubReadStream::read(void *dataPtr, uint32 dataSize) {
	// What remains of the limit caps the request. For example, with _end 10 and _pos 8, a request
	// of 5 asks the parent for 2; since 2 < 5, eos is set.
	uint32 left = _end - _pos;
	uint32 want = dataSize > left ? left : dataSize;
	uint32 got = want > 0 ? _parentStream->read(dataPtr, want) : 0;
	_pos += got;
	if (got < dataSize)
		_eos = true;
	return got;
}

// --- SeekableSubReadStream ---

SeekableSubReadStream::SeekableSubReadStream(SeekableReadStream *parentStream, uint32 begin, uint32 end,
                                             DisposeAfterUse::Flag disposeParentStream)
    : _parentStream(parentStream), _disposeParentStream(disposeParentStream), _begin(begin), _end(end) {
	assert(parentStream);
	// An unknown (negative) parent size counts as zero, which empties the window.
	int64 parentSize = _parentStream->size();
	if (parentSize < 0)
		parentSize = 0;
	// Example: for a parent of 100 bytes, begin 120 and end 200 become 100 and 100, giving size()
	// 0 rather than reads outside the parent.
	if ((int64)_end > parentSize)
		_end = (uint32)(parentSize > 0xFFFFFFFF ? 0xFFFFFFFF : parentSize);
	if (_begin > _end)
		_begin = _end;
}

SeekableSubReadStream::~SeekableSubReadStream() {
	if (_disposeParentStream == DisposeAfterUse::YES)
		delete _parentStream;
}

void SeekableSubReadStream::clearErr() {
	_eos = false;
	_parentStream->clearErr();
}

uint32 SeekableSubReadStream::read(void *dataPtr, uint32 dataSize) {
	uint32 left = _end - _begin - _pos;
	uint32 want = dataSize > left ? left : dataSize;
	uint32 got = 0;
	// The parent is repositioned on every read because other windows or users may have moved it. A
	// failed seek reads nothing and sets eos.
	if (want > 0 && _parentStream->seek((int64)_begin + _pos, SEEK_SET))
		got = _parentStream->read(dataPtr, want);
	_pos += got;
	if (got < dataSize)
		_eos = true;
	return got;
}

bool SeekableSubReadStream::seek(int64 offset, int whence) {
	int64 target = resolveSeekTarget(offset, whence, _pos, size());
	// A refused target leaves both the position and eos as they were; a successful seek clears
	// eos.
	if (target < 0)
		return false;
	_pos = (uint32)target;
	_eos = false;
	return true;
}

} // namespace Common
