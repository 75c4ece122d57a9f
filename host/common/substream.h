#ifndef COMMON_SUBSTREAM_H
#define COMMON_SUBSTREAM_H

#include "common/stream.h"
#include "common/types.h"

namespace Common {

/**
 * The first `end` bytes of a forward-only stream. Reads stop at the limit
 * (a read past it is short and sets eos()).
 */
class SubReadStream : public ReadStream {
public:
	SubReadStream(ReadStream *parentStream, uint32 end, DisposeAfterUse::Flag disposeParentStream = DisposeAfterUse::NO);
	~SubReadStream() override;
	SubReadStream(const SubReadStream &) = delete;
	SubReadStream &operator=(const SubReadStream &) = delete;

	bool eos() const override { return _eos; }
	bool err() const override { return _parentStream->err(); }
	void clearErr() override;
	uint32 read(void *dataPtr, uint32 dataSize) override;

protected:
	ReadStream *_parentStream;
	DisposeAfterUse::Flag _disposeParentStream;
	uint32 _pos = 0;
	uint32 _end;
	bool _eos = false;
};

/**
 * A window [begin, end) of a seekable stream. The window keeps its own
 * position and seeks the parent before every read, so several windows (and
 * the parent's own users) may share one parent. `end` is clamped to the
 * parent's size and `begin` to `end`, so a range taken from damaged data never
 * reads outside the parent.
 */
class SeekableSubReadStream : public SeekableReadStream {
public:
	SeekableSubReadStream(SeekableReadStream *parentStream, uint32 begin, uint32 end,
	                      DisposeAfterUse::Flag disposeParentStream = DisposeAfterUse::NO);
	~SeekableSubReadStream() override;
	SeekableSubReadStream(const SeekableSubReadStream &) = delete;
	SeekableSubReadStream &operator=(const SeekableSubReadStream &) = delete;

	bool eos() const override { return _eos; }
	bool err() const override { return _parentStream->err(); }
	void clearErr() override;
	uint32 read(void *dataPtr, uint32 dataSize) override;

	int64 pos() const override { return _pos; }
	int64 size() const override { return _end - _begin; }
	bool seek(int64 offset, int whence = SEEK_SET) override;

	/** The window's start in the parent (after clamping). */
	uint32 getBegin() const { return _begin; }

protected:
	SeekableReadStream *_parentStream;
	DisposeAfterUse::Flag _disposeParentStream;
	uint32 _begin;
	uint32 _end;
	uint32 _pos = 0;
	bool _eos = false;
};

} // namespace Common

#endif
