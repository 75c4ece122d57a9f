/*
 * Holds a time as whole seconds plus frames at an internal rate, chosen by setRate() as the public
 * rate times the smallest factor that makes one millisecond a whole number of internal frames.
 * Constructors and arithmetic bring values into that form; normalize() and floorDiv() keep the
 * frame part in [0, internal rate) and carry whatever is left over into the seconds, which may go
 * negative. Values at other rates are converted to this one's rate before adding; comparison
 * cross-multiplies instead.
 */
#include "audio/timestamp.h"

#include "common/textconsole.h"

#include <cstdint>
#include <numeric>

namespace Audio {

namespace {

/** Division rounding toward minus infinity (the frame part must never go negative). */
int64 floorDiv(int64 a, int64 b) {
	// -7 / 1000 gives 0 with a nonzero remainder and opposite signs, so 0 becomes -1.
	int64 q = a / b;
	if ((a % b != 0) && ((a < 0) != (b < 0)))
		q--;
	return q;
}

} // namespace

Timestamp::Timestamp(uint32 msecs, uint framerate) {
	setRate(framerate);
	_secs = (int)(msecs / 1000);
	// At 44100 Hz the factor is 10: 1500 ms gives 1 second and 500 × 441000 / 1000 = 220500
	// internal frames, which is 22050 public frames.
	_numFrames = (int)((uint64)(msecs % 1000) * _framerate / 1000);
}

Timestamp::Timestamp(uint secs, uint frames, uint framerate) {
	setRate(framerate);
	// Frames are scaled before the split, so frames beyond a second carry into the seconds.
	const int64 internal = (int64)frames * _framerateFactor;
	_secs = (int)((int64)secs + internal / _framerate);
	_numFrames = (int)(internal % _framerate);
}

void Timestamp::setRate(uint framerate) {
	assert(framerate > 0);
	// The smallest factor that makes a millisecond a whole number of internal
	// frames: internal rate = lcm(rate, 1000). Rates whose lcm would not fit
	// keep factor 1 and round millisecond positions down to a frame.
	uint factor = 1000 / std::gcd(framerate, 1000u);
	if ((uint64)framerate * factor > (uint64)INT32_MAX)
		factor = 1;
	_framerateFactor = factor;
	_framerate = framerate * factor;
}

void Timestamp::normalize() {
	const int64 carry = floorDiv(_numFrames, _framerate);
	_secs += (int)carry;
	_numFrames -= (int)(carry * _framerate);
}

Timestamp Timestamp::convertToFramerate(uint newFramerate) const {
	Timestamp ts(0, newFramerate);
	ts._secs = _secs;
	// An equal internal rate means an equal frame unit, so frames copy unchanged even across
	// public rates: 8 and 1000 both give 1000.
	if (ts._framerate == _framerate) {
		ts._numFrames = _numFrames;
		return ts;
	}
	// Nearest public frame of the new rate: round(numFrames × newRate / internalRate).
	const uint64 scaled = (uint64)_numFrames * newFramerate;
	// Rounds half up: 0.5 s taken to 15 fps is 7.5 frames and gives 8, stored as 1600 internal
	// frames.
	const uint64 publicFrames = (2 * scaled + _framerate) / (2 * (uint64)_framerate);
	ts._numFrames = (int)(publicFrames * ts._framerateFactor);
	// Rounding up can reach a whole second, such as 14.6 frames becoming 15, which normalize()
	// carries.
	ts.normalize();
	return ts;
}

Timestamp Timestamp::addFrames(int frames) const {
	Timestamp ts(*this);
	const int64 internal = (int64)ts._numFrames + (int64)frames * _framerateFactor;
	const int64 carry = floorDiv(internal, _framerate);
	ts._secs += (int)carry;
	ts._numFrames = (int)(internal - carry * _framerate);
	return ts;
}

Timestamp Timestamp::addMsecs(int ms) const {
	Timestamp ts(*this);
	const int64 wholeSecs = floorDiv(ms, 1000);
	const int64 restMs = ms - wholeSecs * 1000;
	ts._secs += (int)wholeSecs;
	// restMs is in [0, 1000): -1 ms gives -1 second plus 999 ms.
	ts._numFrames += (int)((uint64)restMs * _framerate / 1000);
	ts.normalize();
	return ts;
}

Timestamp Timestamp::operator-() const {
	Timestamp ts(*this);
	ts._secs = -_secs;
	// At rate 1000, 1 s + 100 becomes -1 s - 100 and then -2 s + 900.
	ts._numFrames = -_numFrames;
	ts.normalize();
	return ts;
}

Timestamp Timestamp::operator+(const Timestamp &ts) const {
	// The other value is brought to this rate, so the sum keeps this timestamp's rate.
	const Timestamp other = ts._framerate == _framerate ? ts : ts.convertToFramerate(framerate());
	Timestamp result(*this);
	result._secs += other._secs;
	result._numFrames += other._numFrames;
	result.normalize();
	return result;
}

Timestamp Timestamp::operator-(const Timestamp &ts) const {
	return *this + (-ts);
}

int Timestamp::frameDiff(const Timestamp &ts) const {
	return (*this - ts).totalNumberOfFrames();
}

int Timestamp::msecsDiff(const Timestamp &ts) const {
	return (*this - ts).msecs();
}

int32 Timestamp::msecs() const {
	// Rounds down, since the frame part is never negative after normalization.
	return (int32)((int64)_secs * 1000 + (int64)_numFrames * 1000 / _framerate);
}

int Timestamp::totalNumberOfFrames() const {
	return (int)((int64)_secs * (int64)framerate() + numberOfFrames());
}

int Timestamp::cmp(const Timestamp &ts) const {
	if (_secs != ts._secs)
		return _secs < ts._secs ? -1 : 1;
	// Same second: compare the fractions numFrames / rate by cross-multiplying.
	const uint64 mine = (uint64)_numFrames * ts._framerate;
	const uint64 theirs = (uint64)ts._numFrames * _framerate;
	if (mine == theirs)
		return 0;
	return mine < theirs ? -1 : 1;
}

} // namespace Audio
