#include "audio/mixer.h"

#include "audio/audiostream.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cstring>

namespace Audio {

namespace {

const uint32 kInvalidHandle = 0xFFFFFFFF;
/** Samples a channel pulls from its stream at a time. */
const int kInputSamples = 1024;
/**
 * Stream rates above this are refused: VOC data tops out at 1 MHz, and a wild
 * rate from a damaged header would make the resampler skip millions of input
 * frames per output frame.
 */
const int kMaxStreamRate = 1000000;

enum class Fetch { kGot, kEnded, kStarved };

/** Restores the pass depth even when a stream reports a fatal error (tests throw). */
class PassScope {
public:
	explicit PassScope(int &depth) : _depth(depth) { _depth++; }
	~PassScope() { _depth--; }
	PassScope(const PassScope &) = delete;
	PassScope &operator=(const PassScope &) = delete;

private:
	int &_depth;
};

} // namespace

struct Mixer::Channel {
	// Fixed once the channel is in its slot.
	AudioStream *stream = nullptr;
	Common::DisposeAfterUse::Flag dispose = Common::DisposeAfterUse::YES;
	SoundType type = kPlainSoundType;
	int id = -1;
	uint32 handle = kInvalidHandle;
	bool permanent = false;
	bool reverseStereo = false;
	int channels = 1;
	uint64 inRate = 0;

	// Control fields: under the state lock.
	byte volume = kMaxChannelVolume;
	int8 balance = 0;
	int pauseLevel = 0;
	bool stopRequested = false;
	uint64 mixedFrames = 0;

	// Resampler and input buffer: used by the pass only, under the mixing lock.
	// The output position lies between input frames `cur` and `next`, `frac`
	// output-rate units past `cur` (one input frame = outputRate units).
	int16 curL = 0, curR = 0, nextL = 0, nextR = 0;
	bool haveCur = false;
	bool haveNext = false;
	/** The stream has no frame after `cur`: `cur` is held until the position passes it. */
	bool inputEnded = false;
	uint64 frac = 0;
	/** The previous output frame came from this channel; its value is lastL/lastR. */
	bool sounding = false;
	int32 lastL = 0, lastR = 0;
	int bufPos = 0;
	int bufEnd = 0;
	int16 buf[kInputSamples];

	Fetch fetch(int16 &left, int16 &right) {
		if (bufEnd - bufPos < channels) {
			// At most half a stereo frame is left over; keep it at the front.
			const int left0 = bufEnd - bufPos;
			if (left0 > 0)
				buf[0] = buf[bufPos];
			bufPos = 0;
			bufEnd = left0;
			const int got = stream->readBuffer(buf + left0, kInputSamples - left0);
			if (got > 0)
				bufEnd += std::min(got, kInputSamples - left0);
			if (bufEnd < channels)
				return stream->endOfStream() ? Fetch::kEnded : Fetch::kStarved;
		}
		left = buf[bufPos];
		right = channels == 2 ? buf[bufPos + 1] : left;
		bufPos += channels;
		return Fetch::kGot;
	}

	/** Forgets the input position (a permanent channel whose stream ran out starts afresh). */
	void resetInput() {
		haveCur = haveNext = inputEnded = false;
		frac = 0;
		bufPos = bufEnd = 0;
	}

	/**
	 * Adds up to `frames` output frames to `accum` and returns how many. Fewer
	 * means the stream has nothing more for now, or (`ended`) ever.
	 */
	uint mix(int32 *accum, uint frames, uint64 outRate, int64 gainL, int64 gainR, bool &ended) {
		// Q16 interpolation weight = frac × 2^16 / outRate, without a division per
		// frame. Rounding the reciprocal up keeps weights that are whole exact.
		const uint64 reciprocal = ((1ull << 48) + outRate - 1) / outRate;
		uint produced = 0;
		ended = false;
		for (;;) {
			// Step over the input frames the position has passed.
			while (frac >= outRate) {
				if (!haveNext) {
					if (inputEnded) {
						ended = true;
						return produced;
					}
					const Fetch got = fetch(nextL, nextR);
					if (got == Fetch::kStarved)
						return produced;
					if (got == Fetch::kEnded) {
						inputEnded = true;
						ended = true;
						return produced;
					}
				}
				curL = nextL;
				curR = nextR;
				haveNext = false;
				frac -= outRate;
			}
			if (produced == frames)
				return produced;

			if (!haveCur) {
				const Fetch got = fetch(curL, curR);
				if (got == Fetch::kStarved)
					return produced;
				if (got == Fetch::kEnded) {
					ended = true;
					return produced;
				}
				haveCur = true;
			}
			// The next frame is needed only between frames; at equal rates never.
			if (frac != 0 && !haveNext && !inputEnded) {
				const Fetch got = fetch(nextL, nextR);
				if (got == Fetch::kStarved)
					return produced;
				if (got == Fetch::kEnded)
					inputEnded = true;
				else
					haveNext = true;
			}

			int32 left = curL;
			int32 right = curR;
			if (frac != 0 && haveNext) {
				const int64 weight = (int64)((frac * reciprocal) >> 32);
				left += (int32)(((int64)(nextL - curL) * weight) >> 16);
				right += (int32)(((int64)(nextR - curR) * weight) >> 16);
			}
			if (reverseStereo)
				std::swap(left, right);
			lastL = (int32)((left * gainL + 32768) >> 16);
			lastR = (int32)((right * gainR + 32768) >> 16);
			accum[2 * produced] += lastL;
			accum[2 * produced + 1] += lastR;
			produced++;
			frac += inRate;
		}
	}
};

namespace {

/**
 * Q16 gains for both sides: volume / 255 × type volume / 256, times the
 * balance (linear: full balance to one side silences the other).
 */
void computeGains(int volume, int balance, int typeVolume, int64 &gainL, int64 &gainR) {
	const int64 base = (int64)volume * typeVolume;
	const int64 panL = balance > 0 ? 127 - balance : 127;
	const int64 panR = balance < 0 ? 127 + balance : 127;
	const int64 scale = 255 * 256 * 127;
	gainL = base * panL * 65536 / scale;
	gainR = base * panR * 65536 / scale;
}

} // namespace

Mixer::Mixer(uint outputRate) : _outputRate(outputRate) {
	assert(outputRate > 0);
	for (int i = 0; i < kNumSoundTypes; i++) {
		_typeVolume[i] = kMaxMixerVolume;
		_typeMuted[i] = false;
	}
}

Mixer::~Mixer() {
	Common::StackLock lock(_mixMutex);
	for (auto &slot : _channels) {
		if (slot && slot->dispose == Common::DisposeAfterUse::YES)
			delete slot->stream;
		slot.reset();
	}
}

bool Mixer::validType(int type) {
	return type >= 0 && type < kNumSoundTypes;
}

Mixer::Channel *Mixer::findChannel(SoundHandle handle) const {
	if (handle._val == kInvalidHandle)
		return nullptr;
	Channel *ch = _channels[handle._val % kMaxChannels].get();
	return (ch && ch->handle == handle._val && !ch->stopRequested) ? ch : nullptr;
}

void Mixer::playStream(SoundType type, SoundHandle *handle, AudioStream *stream, int id, byte volume, int8 balance,
                       Common::DisposeAfterUse::Flag autofree, bool permanent, bool reverseStereo) {
	if (handle)
		*handle = SoundHandle();
	if (!stream)
		return;
	if (!validType(type)) {
		warning("Mixer: sound type %d is unknown; played as a plain sound", (int)type);
		type = kPlainSoundType;
	}
	const int rate = stream->getRate();
	if (rate <= 0 || rate > kMaxStreamRate) {
		warning("Mixer: a stream at %d Hz cannot be played", rate);
		if (autofree == Common::DisposeAfterUse::YES)
			delete stream;
		return;
	}

	std::unique_ptr<Channel> ch(new Channel);
	ch->stream = stream;
	ch->dispose = autofree;
	ch->type = type;
	ch->id = id;
	ch->permanent = permanent;
	ch->reverseStereo = reverseStereo;
	ch->channels = stream->isStereo() ? 2 : 1;
	ch->inRate = (uint64)rate;
	ch->volume = volume;
	ch->balance = (int8)std::max<int>(balance, -127);

	bool duplicate = false;
	bool full = false;
	{
		std::lock_guard<std::mutex> lock(_stateMutex);
		for (const auto &slot : _channels)
			duplicate = duplicate || (id != -1 && slot && slot->id == id && !slot->stopRequested);
		int free = -1;
		for (int i = 0; i < kMaxChannels && free < 0 && !duplicate; i++)
			if (!_channels[i])
				free = i;
		full = free < 0 && !duplicate;
		if (free >= 0) {
			uint32 value;
			do {
				value = ++_handleSeed * (uint32)kMaxChannels + (uint32)free;
			} while (value == kInvalidHandle);
			ch->handle = value;
			_channels[free] = std::move(ch);
			if (handle)
				handle->_val = value;
			return;
		}
	}
	if (full)
		warning("Mixer: all %d channels are busy; a sound is dropped", kMaxChannels);
	if (autofree == Common::DisposeAfterUse::YES)
		delete stream;
}

void Mixer::removeChannel(int index) {
	std::unique_ptr<Channel> ch;
	{
		std::lock_guard<std::mutex> lock(_stateMutex);
		ch = std::move(_channels[index]);
	}
	if (!ch)
		return;
	if (ch->sounding)
		addFade(ch->lastL, ch->lastR, 0);
	if (ch->dispose == Common::DisposeAfterUse::YES)
		delete ch->stream;
}

void Mixer::stopChannelLocked(int index) {
	if (_passDepth > 0) {
		// A callback inside the pass: the channel may be the one being read.
		std::lock_guard<std::mutex> lock(_stateMutex);
		if (_channels[index])
			_channels[index]->stopRequested = true;
		return;
	}
	removeChannel(index);
}

void Mixer::stopHandle(SoundHandle handle) {
	Common::StackLock lock(_mixMutex);
	int index = -1;
	{
		std::lock_guard<std::mutex> state(_stateMutex);
		if (findChannel(handle))
			index = (int)(handle._val % kMaxChannels);
	}
	// Slots are emptied only under the mixing lock, which is held: the channel is still there.
	if (index >= 0)
		stopChannelLocked(index);
}

void Mixer::stopID(int id) {
	Common::StackLock lock(_mixMutex);
	for (int i = 0; i < kMaxChannels; i++) {
		bool match;
		{
			std::lock_guard<std::mutex> state(_stateMutex);
			match = _channels[i] && _channels[i]->id == id;
		}
		if (match)
			stopChannelLocked(i);
	}
}

void Mixer::stopAll() {
	Common::StackLock lock(_mixMutex);
	for (int i = 0; i < kMaxChannels; i++)
		stopChannelLocked(i);
}

void Mixer::pauseHandle(SoundHandle handle, bool paused) {
	std::lock_guard<std::mutex> lock(_stateMutex);
	if (Channel *ch = findChannel(handle))
		ch->pauseLevel = paused ? ch->pauseLevel + 1 : std::max(ch->pauseLevel - 1, 0);
}

void Mixer::pauseID(int id, bool paused) {
	std::lock_guard<std::mutex> lock(_stateMutex);
	for (auto &ch : _channels)
		if (ch && ch->id == id)
			ch->pauseLevel = paused ? ch->pauseLevel + 1 : std::max(ch->pauseLevel - 1, 0);
}

void Mixer::pauseAll(bool paused) {
	std::lock_guard<std::mutex> lock(_stateMutex);
	for (auto &ch : _channels)
		if (ch)
			ch->pauseLevel = paused ? ch->pauseLevel + 1 : std::max(ch->pauseLevel - 1, 0);
}

bool Mixer::isSoundHandleActive(SoundHandle handle) const {
	std::lock_guard<std::mutex> lock(_stateMutex);
	return findChannel(handle) != nullptr;
}

bool Mixer::isSoundIDActive(int id) const {
	std::lock_guard<std::mutex> lock(_stateMutex);
	for (const auto &ch : _channels)
		if (ch && ch->id == id && !ch->stopRequested)
			return true;
	return false;
}

bool Mixer::hasActiveChannelOfType(SoundType type) const {
	std::lock_guard<std::mutex> lock(_stateMutex);
	for (const auto &ch : _channels)
		if (ch && ch->type == type && !ch->stopRequested)
			return true;
	return false;
}

void Mixer::setChannelVolume(SoundHandle handle, byte volume) {
	std::lock_guard<std::mutex> lock(_stateMutex);
	if (Channel *ch = findChannel(handle))
		ch->volume = volume;
}

void Mixer::setChannelBalance(SoundHandle handle, int8 balance) {
	std::lock_guard<std::mutex> lock(_stateMutex);
	if (Channel *ch = findChannel(handle))
		ch->balance = (int8)std::max<int>(balance, -127);
}

byte Mixer::getChannelVolume(SoundHandle handle) const {
	std::lock_guard<std::mutex> lock(_stateMutex);
	const Channel *ch = findChannel(handle);
	return ch ? ch->volume : 0;
}

int8 Mixer::getChannelBalance(SoundHandle handle) const {
	std::lock_guard<std::mutex> lock(_stateMutex);
	const Channel *ch = findChannel(handle);
	return ch ? ch->balance : 0;
}

uint32 Mixer::getSoundElapsedTime(SoundHandle handle) const {
	std::lock_guard<std::mutex> lock(_stateMutex);
	const Channel *ch = findChannel(handle);
	return ch ? (uint32)(ch->mixedFrames * 1000 / _outputRate) : 0;
}

void Mixer::setVolumeForSoundType(SoundType type, int volume) {
	if (!validType(type))
		return;
	std::lock_guard<std::mutex> lock(_stateMutex);
	_typeVolume[type] = std::clamp(volume, 0, (int)kMaxMixerVolume);
}

int Mixer::getVolumeForSoundType(SoundType type) const {
	if (!validType(type))
		return 0;
	std::lock_guard<std::mutex> lock(_stateMutex);
	return _typeVolume[type];
}

void Mixer::muteSoundType(SoundType type, bool mute) {
	if (!validType(type))
		return;
	std::lock_guard<std::mutex> lock(_stateMutex);
	_typeMuted[type] = mute;
}

bool Mixer::isSoundTypeMuted(SoundType type) const {
	if (!validType(type))
		return false;
	std::lock_guard<std::mutex> lock(_stateMutex);
	return _typeMuted[type];
}

// --- Mixing -----------------------------------------------------------------

int Mixer::mixCallback(int16 *samples, uint numFrames) {
	if (!samples || numFrames == 0)
		return 0;
	Common::StackLock lock(_mixMutex);
	if (!_ready.load() || _passDepth > 0) {
		// No output, or a stream callback asking for a nested pass: silence.
		memset(samples, 0, (size_t)numFrames * 2 * sizeof(int16));
		return 0;
	}
	PassScope scope(_passDepth);
	const uint total = numFrames;
	while (numFrames > 0) {
		const uint frames = std::min(numFrames, kChunkFrames);
		mixChunk(samples, frames);
		samples += 2 * frames;
		numFrames -= frames;
	}
	return (int)total;
}

void Mixer::mixChunk(int16 *out, uint frames) {
	memset(_accum, 0, sizeof(int32) * 2 * frames);

	for (int i = 0; i < kMaxChannels; i++) {
		Channel *ch;
		bool stop, paused;
		int64 gainL = 0, gainR = 0;
		{
			std::lock_guard<std::mutex> lock(_stateMutex);
			ch = _channels[i].get();
			if (!ch)
				continue;
			stop = ch->stopRequested;
			paused = ch->pauseLevel > 0;
			const int typeVolume = _typeMuted[ch->type] ? 0 : _typeVolume[ch->type];
			computeGains(ch->volume, ch->balance, typeVolume, gainL, gainR);
		}
		if (stop) {
			removeChannel(i);
			continue;
		}
		if (paused) {
			if (ch->sounding)
				addFade(ch->lastL, ch->lastR, 0);
			ch->sounding = false;
			continue;
		}

		bool ended;
		const uint produced = ch->mix(_accum, frames, _outputRate, gainL, gainR, ended);
		if (produced < frames || ended) {
			// The ramp starts right after the last frame, which may be in the next chunk.
			if (produced > 0 || ch->sounding)
				addFade(ch->lastL, ch->lastR, produced);
			ch->sounding = false;
		} else {
			ch->sounding = true;
		}
		{
			std::lock_guard<std::mutex> lock(_stateMutex);
			ch->mixedFrames += produced;
		}
		if (ended) {
			if (ch->permanent)
				ch->resetInput();
			else
				removeChannel(i);
		}
	}

	mixFades(_accum, frames);

	// Channels stopped by callbacks after their turn: their ramps start with the next chunk.
	for (int i = 0; i < kMaxChannels; i++) {
		bool stop;
		{
			std::lock_guard<std::mutex> lock(_stateMutex);
			stop = _channels[i] && _channels[i]->stopRequested;
		}
		if (stop)
			removeChannel(i);
	}

	for (uint i = 0; i < 2 * frames; i++)
		out[i] = (int16)std::clamp<int32>(_accum[i], -32768, 32767);
}

void Mixer::addFade(int32 left, int32 right, uint start) {
	if ((left == 0 && right == 0) || _numFades >= (int)ARRAYSIZE(_fades))
		return;
	_fades[_numFades++] = Fade{left, right, 0, start};
}

void Mixer::mixFades(int32 *accum, uint frames) {
	for (int i = 0; i < _numFades;) {
		Fade &fade = _fades[i];
		for (uint f = fade.start; f < frames && fade.done < kFadeFrames; f++) {
			fade.done++;
			const int64 remaining = kFadeFrames - fade.done;
			accum[2 * f] += (int32)(fade.left * remaining / kFadeFrames);
			accum[2 * f + 1] += (int32)(fade.right * remaining / kFadeFrames);
		}
		fade.start = 0;
		if (fade.done >= kFadeFrames)
			fade = _fades[--_numFades];
		else
			i++;
	}
}

} // namespace Audio
