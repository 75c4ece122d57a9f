/*
 * Implements a looping wrapper that rewinds its parent after each pass, a view of one part of a
 * seekable stream that maps its own positions onto the parent's, and a finite seekable stream of
 * zeros. The seekable overload of makeLoopingAudioStream trims the stream to [start, end) with a
 * SubSeekableAudioStream unless the part is the whole stream. It then passes the result to the
 * rewindable overload, which wraps it in a LoopingAudioStream unless it plays once. Positions are
 * kept in samples (frames times channels) and converted to and from Timestamps at the stream's
 * rate.
 */
#include "audio/audiostream.h"

#include "common/textconsole.h"

#include <algorithm>
#include <cstring>

namespace Audio {

// --- LoopingAudioStream -----------------------------------------------------

LoopingAudioStream::LoopingAudioStream(RewindableAudioStream *stream, uint loops, Common::DisposeAfterUse::Flag dispose)
    : _parent(stream), _dispose(dispose), _loops(loops) {
	assert(stream);
}

LoopingAudioStream::~LoopingAudioStream() {
	if (_dispose == Common::DisposeAfterUse::YES)
		delete _parent;
}

// Reads from the parent until the buffer is full, the loop is done, or the parent has nothing for
// now. A pass that ends mid-buffer rewinds and keeps filling, so one call can span passes.
// Example: loops 2, a 100-sample parent and numSamples 150: pass one gives 100, the rewind
// follows, pass two gives 50, and the call returns 150.
int LoopingAudioStream::readBuffer(int16 *buffer, const int numSamples) {
	int total = 0;
	while (!_done) {
		// The end of a pass is handled as soon as it is reached, even with the
		// buffer full, so that endOfData() is true right after the last sample.
		if (_parent->endOfData()) {
			_completeIterations++;
			// With loops 3 the third end of data sets _done; with loops 0 the count never stops
			// it, and only the empty-pass test or a failed rewind can.
			if ((_loops != 0 && _completeIterations >= _loops) || !_samplesThisPass) {
				_done = true;
				break;
			}
			if (!_parent->rewind()) {
				warning("LoopingAudioStream: the stream cannot rewind; stopping after %u passes", _completeIterations);
				_done = true;
				break;
			}
			_samplesThisPass = false;
			continue;
		}
		if (total >= numSamples)
			break;
		const int got = _parent->readBuffer(buffer + total, numSamples - total);
		if (got > 0)
			_samplesThisPass = true;
		total += got;
		// A parent that returns nothing while not at its end would make this loop spin, so what
		// was read so far is returned.
		if (got == 0 && !_parent->endOfData())
			break; // No data for now.
	}
	return total;
}

bool LoopingAudioStream::isStereo() const {
	return _parent->isStereo();
}

int LoopingAudioStream::getRate() const {
	return _parent->getRate();
}

bool LoopingAudioStream::endOfData() const {
	return _done;
}

bool LoopingAudioStream::endOfStream() const {
	return _done;
}

AudioStream *makeLoopingAudioStream(RewindableAudioStream *stream, uint loops) {
	if (!stream)
		return nullptr;
	// One pass needs no wrapper, so the caller gets the stream itself and owns it.
	if (loops == 1)
		return stream;
	return new LoopingAudioStream(stream, loops, Common::DisposeAfterUse::YES);
}

AudioStream *makeLoopingAudioStream(SeekableAudioStream *stream, Timestamp start, Timestamp end, uint loops) {
	if (!stream)
		return nullptr;
	const Timestamp length = stream->getLength();
	// A default Timestamp for end stands for the whole stream, and a larger end is pulled back, so
	// a part past the end shrinks rather than fails.
	if (end == Timestamp())
		end = length;
	if (end > length)
		end = length;
	if (start >= end) {
		warning("makeLoopingAudioStream: the part %d-%d ms of a %d ms stream is empty", start.msecs(), end.msecs(),
		        length.msecs());
		// This function owns the stream, so an empty or inverted part deletes it before returning
		// null.
		delete stream;
		return nullptr;
	}
	if (start == Timestamp() && end == length) {
		// The whole stream needs no sub-view; the rewind makes the first pass start at its
		// beginning wherever it was left.
		stream->rewind();
		return makeLoopingAudioStream(static_cast<RewindableAudioStream *>(stream), loops);
	}
	// The sub-stream owns the parent; the looping wrapper, when one is made, owns the sub-stream.
	return makeLoopingAudioStream(new SubSeekableAudioStream(stream, start, end, Common::DisposeAfterUse::YES), loops);
}

// --- SubSeekableAudioStream -------------------------------------------------

namespace {

/** `ts` as a frame index of `rate`, clamped to [0, limit]. */
int64 framesAt(const Timestamp &ts, int rate, int64 limit) {
	// Example: 1500 ms at 22050 Hz is 33075 frames; a negative time or one past the parent's end
	// is clamped into range.
	const int64 frames = ts.convertToFramerate((uint)rate).totalNumberOfFrames();
	return std::clamp<int64>(frames, 0, limit);
}

} // namespace

SubSeekableAudioStream::SubSeekableAudioStream(SeekableAudioStream *parent, const Timestamp &start,
                                               const Timestamp &end, Common::DisposeAfterUse::Flag dispose)
    : _parent(parent), _dispose(dispose), _channels(parent->isStereo() ? 2 : 1) {
	const int rate = parent->getRate();
	const int64 parentFrames = parent->getLength().convertToFramerate((uint)rate).totalNumberOfFrames();
	const int64 startFrame = framesAt(start, rate, parentFrames);
	// Raising endFrame to startFrame gives an empty part instead of a negative length.
	const int64 endFrame = std::max(startFrame, framesAt(end, rate, parentFrames));
	// Example: stereo, start frame 100, end frame 300 gives _startSample 200 and _lengthSamples
	// 400.
	_startSample = startFrame * _channels;
	_lengthSamples = (endFrame - startFrame) * _channels;
	// Puts the parent at the part's start, which matches _posSample 0, so the first read begins
	// there.
	_parent->seek(Timestamp(0, (uint)startFrame, (uint)rate));
}

SubSeekableAudioStream::~SubSeekableAudioStream() {
	if (_dispose == Common::DisposeAfterUse::YES)
		delete _parent;
}

int SubSeekableAudioStream::readBuffer(int16 *buffer, const int numSamples) {
	// The request is cut to the samples left in the part, and _posSample advances only by what the
	// parent actually gave.
	const int64 left = _lengthSamples - _posSample;
	const int wanted = (int)std::min<int64>(numSamples, left);
	if (wanted <= 0)
		return 0;
	const int got = _parent->readBuffer(buffer, wanted);
	_posSample += got;
	return got;
}

bool SubSeekableAudioStream::isStereo() const {
	return _channels == 2;
}

int SubSeekableAudioStream::getRate() const {
	return _parent->getRate();
}

bool SubSeekableAudioStream::endOfData() const {
	return _posSample >= _lengthSamples || _parent->endOfData();
}

// Clamps the target into the part and seeks the parent to start plus that frame. Example: a
// 1000-frame part starting at parent frame 500, seeking to frame 1200, lands on frame 1000 (parent
// frame 1500) and returns false.
bool SubSeekableAudioStream::seek(const Timestamp &where) {
	const int rate = getRate();
	const int64 lengthFrames = _lengthSamples / _channels;
	const int64 wanted = where.convertToFramerate((uint)rate).totalNumberOfFrames();
	const int64 frame = std::clamp<int64>(wanted, 0, lengthFrames);
	_posSample = frame * _channels;
	const bool ok = _parent->seek(Timestamp(0, (uint)(_startSample / _channels + frame), (uint)rate));
	return ok && wanted == frame;
}

Timestamp SubSeekableAudioStream::getLength() const {
	return Timestamp(0, (uint)(_lengthSamples / _channels), (uint)getRate());
}

// --- Silence ----------------------------------------------------------------

namespace {

class SilentAudioStream : public SeekableAudioStream {
public:
	SilentAudioStream(int rate, bool stereo, uint32 frames)
	    : _rate(rate), _channels(stereo ? 2 : 1), _lengthSamples((int64)frames * _channels) {}

	int readBuffer(int16 *buffer, const int numSamples) override {
		// A negative request reads nothing; at most the samples left are zeroed.
		const int n = (int)std::min<int64>(std::max(numSamples, 0), _lengthSamples - _posSample);
		memset(buffer, 0, (size_t)n * sizeof(int16));
		_posSample += n;
		return n;
	}
	bool isStereo() const override { return _channels == 2; }
	int getRate() const override { return _rate; }
	bool endOfData() const override { return _posSample >= _lengthSamples; }
	bool seek(const Timestamp &where) override {
		const int64 lengthFrames = _lengthSamples / _channels;
		const int64 wanted = where.convertToFramerate((uint)_rate).totalNumberOfFrames();
		const int64 frame = std::clamp<int64>(wanted, 0, lengthFrames);
		_posSample = frame * _channels;
		return wanted == frame;
	}
	Timestamp getLength() const override {
		return Timestamp(0, (uint)(_lengthSamples / _channels), (uint)_rate);
	}

private:
	int _rate;
	int _channels;
	int64 _lengthSamples;
	int64 _posSample = 0;
};

} // namespace

SeekableAudioStream *makeSilentAudioStream(int rate, bool stereo, uint32 frames) {
	// A rate of zero or less gives null; 0 frames gives a stream that is at its end from the
	// start.
	if (rate <= 0)
		return nullptr;
	return new SilentAudioStream(rate, stereo, frames);
}

} // namespace Audio
