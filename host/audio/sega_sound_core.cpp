/*
 * Keeps one shared core per mixer and plays it through a stream that never ends; callers write FM
 * registers and PCM RAM, start or stop PCM channels and set volumes, each under the core's mutex.
 * The mixer thread pulls render(), which mixes FM at kRate with PCM interpolated from the chip's
 * own rate, refills streamed PCM windows as playback leaves each half, and runs the drivers' timer
 * callbacks between runs of samples. acquire() must come before any use and release() after the
 * last, outside the core's lock, since the last release waits for the mixer to stop the stream.
 */
#include "audio/sega_sound_core.h"

#include "audio/audiostream.h"
#include "audio/sega_audio.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Audio {

namespace {

// Bounds render()'s stack mix buffer and the longest run of samples between two timer checks.
constexpr int kChunkFrames = 256;
// _sixtyHzPhase grows by this per output sample; reaching kRate means one 60 Hz tick is due.
constexpr int kSixtyHz = 60;

/** Which core each mixer has; entries go when their last user releases them. */
struct Registry {
	std::mutex lock;
	std::vector<std::pair<Mixer *, std::shared_ptr<SegaSoundCore>>> cores;
};

Registry &registry() {
	static Registry r;
	return r;
}

int clampVolume(int volume) {
	return std::clamp(volume, 0, SegaSoundCore::kMaxVolume);
}

} // namespace

/** The core as the mixer pulls it: never ends, owned by the mixer, keeps the core alive. */
class SegaCoreStream : public AudioStream {
public:
	// The stream's own reference keeps the core alive after the registry drops it, until the mixer
	// disposes of the stream.
	explicit SegaCoreStream(std::shared_ptr<SegaSoundCore> core) : _core(std::move(core)) {}
	int readBuffer(int16 *buffer, const int numSamples) override {
		// numSamples counts int16 values, two per stereo frame.
		_core->render(buffer, numSamples / 2);
		// An odd count is rounded down to what was filled: 513 asks for 256 frames and reports 512
		// values.
		return numSamples & ~1;
	}
	bool isStereo() const override { return true; }
	int getRate() const override { return SegaSoundCore::kRate; }
	bool endOfData() const override { return false; }

private:
	std::shared_ptr<SegaSoundCore> _core;
};

// The registry lock is held across the search and the start, so two callers on the same mixer
// cannot both create a core.
std::shared_ptr<SegaSoundCore> SegaSoundCore::acquire(Mixer *mixer) {
	Registry &r = registry();
	std::lock_guard<std::mutex> guard(r.lock);
	for (auto &entry : r.cores) {
		if (entry.first == mixer) {
			entry.second->_users++;
			return entry.second;
		}
	}
	// _users is counted under the registry lock, not the core's mutex.
	auto core = std::make_shared<SegaSoundCore>(mixer);
	core->_users = 1;
	r.cores.emplace_back(mixer, core);
	mixer->playStream(Mixer::kPlainSoundType, &core->_handle, new SegaCoreStream(core), -1, Mixer::kMaxChannelVolume,
	                  0, Common::DisposeAfterUse::YES, true);
	return core;
}

// Only the call that brings _users to zero removes the registry entry and stops the stream;
// earlier calls just drop a count.
void SegaSoundCore::release(std::shared_ptr<SegaSoundCore> &core) {
	if (!core)
		return;
	bool last = false;
	{
		Registry &r = registry();
		std::lock_guard<std::mutex> guard(r.lock);
		if (--core->_users == 0) {
			last = true;
			r.cores.erase(std::remove_if(r.cores.begin(), r.cores.end(),
			                             [&](const auto &entry) { return entry.second == core; }),
			              r.cores.end());
		}
	}
	// Stopping waits for the mixer's pass, which may be inside render(): the
	// core's lock must not be held here.
	if (last)
		core->_mixer->stopHandle(core->_handle);
	// Clears the caller's pointer; the object lives on while the mixer still holds the stream's
	// reference.
	core.reset();
}

// With the default volumes and a zero mask, every channel starts at the music volume.
SegaSoundCore::SegaSoundCore(Mixer *mixer) : _mixer(mixer) {
	updateGains();
}

void SegaSoundCore::attachDriver(SegaAudioPluginDriver *driver) {
	Common::StackLock lock(_mutex);
	// Null and duplicate drivers are ignored, so each attached driver gets each callback once per
	// event.
	if (driver && std::find(_drivers.begin(), _drivers.end(), driver) == _drivers.end())
		_drivers.push_back(driver);
}

void SegaSoundCore::detachDriver(SegaAudioPluginDriver *driver) {
	Common::StackLock lock(_mutex);
	_drivers.erase(std::remove(_drivers.begin(), _drivers.end(), driver), _drivers.end());
}

void SegaSoundCore::writeReg(int bank, uint8 reg, uint8 value) {
	Common::StackLock lock(_mutex);
	_fm.writeReg(bank, reg, value);
}

void SegaSoundCore::loadPCMData(uint16 addr, const uint8 *data, uint16 length) {
	Common::StackLock lock(_mutex);
	_pcm.writeRAM(addr, data, length);
}

void SegaSoundCore::playPCMChannel(int ch, uint8 startPage, uint16 loopAddr, uint16 step, uint8 pan, uint8 volume) {
	if (ch < 0 || ch >= SegaPCMChip::kChannels)
		return;
	Common::StackLock lock(_mutex);
	// Dropping the feed stops the tick loop from refilling RAM for a stream this channel played
	// before.
	_feeds[ch] = PCMFeed();
	_pcm.play(ch, (uint16)(startPage << 8), loopAddr, step, pan, volume);
}

void SegaSoundCore::playPCMStream(const Common::SharedPtr<Common::SeekableReadStream> &stream, uint8 startPage,
                                  uint16 window, int ch, uint16 step, uint8 pan, uint8 volume) {
	// A window under 2 would leave a half of zero bytes.
	if (ch < 0 || ch >= SegaPCMChip::kChannels || !stream || window < 2)
		return;
	Common::StackLock lock(_mutex);
	PCMFeed &feed = _feeds[ch];
	feed = PCMFeed();
	feed.stream = stream;
	feed.windowStart = (uint16)(startPage << 8);
	feed.windowSize = window;
	// Both halves are filled before the ring starts at the window's start with playingHalf 0.
	fillHalf(feed, 0);
	fillHalf(feed, 1);
	_pcm.playRing(ch, feed.windowStart, feed.windowStart, feed.windowSize, step, pan, volume);
}

void SegaSoundCore::stopPCMChannel(int ch) {
	if (ch < 0 || ch >= SegaPCMChip::kChannels)
		return;
	Common::StackLock lock(_mutex);
	_pcm.stop(ch);
	_feeds[ch] = PCMFeed();
}

bool SegaSoundCore::isPCMChannelPlaying(int ch) {
	Common::StackLock lock(_mutex);
	return _pcm.isPlaying(ch);
}

void SegaSoundCore::setMusicVolume(int volume) {
	Common::StackLock lock(_mutex);
	_musicVolume = clampVolume(volume);
	updateGains();
}

void SegaSoundCore::setSoundEffectVolume(int volume) {
	Common::StackLock lock(_mutex);
	_effectVolume = clampVolume(volume);
	updateGains();
}

void SegaSoundCore::setSoundEffectChanMask(int mask) {
	Common::StackLock lock(_mutex);
	_effectMask = mask;
	updateGains();
}

// A set mask bit gives that channel the effect volume, otherwise the music volume: mask 1 << 9
// puts PCM channel 0 on effects and leaves every FM channel on music.
void SegaSoundCore::updateGains() {
	for (int c = 0; c < SegaFMChip::kChannels; c++)
		_fmGain[c] = (_effectMask >> (kMaskFMShift + c)) & 1 ? _effectVolume : _musicVolume;
	for (int c = 0; c < SegaPCMChip::kChannels; c++)
		_pcmGain[c] = (_effectMask >> (kMaskPCMShift + c)) & 1 ? _effectVolume : _musicVolume;
}

// A window of 7 splits into half 0 at offset 0 with 3 bytes and half 1 at offset 3 with 4 bytes.
// The buffer has one spare byte for an appended end marker.
void SegaSoundCore::fillHalf(PCMFeed &feed, int half) {
	// Once the data has ended nothing more is written, so the marker already in RAM stays there
	// for the chip to stop on.
	if (feed.ended)
		return;
	const uint32 halfSize = feed.windowSize / 2;
	const uint32 offset = half ? halfSize : 0;
	const uint32 length = half ? feed.windowSize - halfSize : halfSize;
	_feedBuffer.resize(length + 1);
	uint8 *buffer = _feedBuffer.data();
	uint32 got = feed.stream->read(buffer, length);
	// The data ends at its first end marker, or where the stream runs out.
	const uint8 *marker = static_cast<const uint8 *>(memchr(buffer, SegaPCMChip::kEndMarker, got));
	if (marker) {
		// The length keeps the marker byte itself.
		got = (uint32)(marker - buffer) + 1;
		feed.ended = true;
	} else if (got < length) {
		buffer[got++] = SegaPCMChip::kEndMarker;
		feed.ended = true;
	}
	_pcm.writeRAM((uint16)(feed.windowStart + offset), buffer, got);
}

// Produces one chip sample and keeps the previous one for interpolation; the caller holds the
// mutex.
void SegaSoundCore::tickPCM() {
	_pcmPrev[0] = _pcmCur[0];
	_pcmPrev[1] = _pcmCur[1];
	_pcmCur[0] = _pcmCur[1] = 0;
	_pcm.generate(_pcmCur[0], _pcmCur[1], _pcmGain);
	// A stream's half is refilled as soon as playback has left it.
	for (int ch = 0; ch < SegaPCMChip::kChannels; ch++) {
		PCMFeed &feed = _feeds[ch];
		if (!feed.stream)
			continue;
		// The channel has stopped, at an end marker or by a stop call, so its feed is dropped.
		if (!_pcm.isPlaying(ch)) {
			feed = PCMFeed();
			continue;
		}
		// The uint16 cast wraps the difference into an offset within the window even when the
		// chip's address is below windowStart.
		const uint32 offset = (uint16)(_pcm.position(ch) - feed.windowStart);
		const int half = offset >= feed.windowSize / 2 ? 1 : 0;
		// Playback has moved into the other half, so the half it just left is refilled while the
		// other plays. With a window of 0x1000, an offset of 0x800 means half 1 and half 0 is
		// refilled.
		if (half != feed.playingHalf) {
			fillHalf(feed, feed.playingHalf);
			feed.playingHalf = half;
		}
	}
}

// Ticks at the chip's own rate, with no FM, no interpolation and no timers.
void SegaSoundCore::renderPCM(int32 *out, int count) {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < count; i++) {
		tickPCM();
		out[2 * i] = _pcmCur[0];
		out[2 * i + 1] = _pcmCur[1];
	}
}

int SegaSoundCore::samplesToNextEvent() const {
	// Ceiling of the samples left until the 60 Hz phase reaches kRate: with 120 units left, (120 +
	// 59) / 60 = 2 samples.
	int next = std::min(kChunkFrames, (kRate - _sixtyHzPhase + kSixtyHz - 1) / kSixtyHz);
	const int timer = _fm.samplesToTimerEvent();
	if (timer > 0)
		next = std::min(next, timer);
	// At least one sample, so render() always makes progress.
	return std::max(next, 1);
}

// Bit 0 of fired is timer A and bit 1 is timer B. Callbacks run with the core's mutex held.
void SegaSoundCore::runTimers(int samples) {
	const int fired = _fm.advanceTimers(samples);
	_sixtyHzPhase += samples * kSixtyHz;
	const bool sixty = _sixtyHzPhase >= kRate;
	if (sixty)
		_sixtyHzPhase -= kRate;
	if (!fired && !sixty)
		return;
	// A callback may detach a driver (its own included): walk a copy.
	const std::vector<SegaAudioPluginDriver *> drivers = _drivers;
	for (SegaAudioPluginDriver *driver : drivers) {
		// A driver detached by an earlier callback in this pass is skipped.
		if (std::find(_drivers.begin(), _drivers.end(), driver) == _drivers.end())
			continue;
		if (sixty)
			driver->timerCallback60Hz();
		if (fired & 1)
			driver->timerCallbackA();
		if (fired & 2)
			driver->timerCallbackB();
	}
}

// Output is cut into runs that end at the next timer or 60 Hz event, so register writes from a
// callback take effect at the sample where it fired.
void SegaSoundCore::render(int16 *out, int frames) {
	Common::StackLock lock(_mutex);
	int32 mix[2 * kChunkFrames];
	while (frames > 0) {
		const int n = std::min(frames, samplesToNextEvent());
		// Cleared for each run, so nothing from the previous run remains in the buffer.
		memset(mix, 0, sizeof(int32) * 2 * (size_t)n);
		_fm.generate(mix, n, _fmGain);
		for (int i = 0; i < n; i++) {
			_pcmPhase += SegaPCMChip::kSampleRate;
			// A loop rather than an if, so several chip samples due within one output sample are
			// all ticked.
			while (_pcmPhase >= kRate) {
				_pcmPhase -= kRate;
				tickPCM();
			}
			for (int side = 0; side < 2; side++) {
				// Linear interpolation weighted by _pcmPhase / kRate: prev 100, cur 300 and a
				// phase of kRate / 4 give 150.
				const int32 pcm = _pcmPrev[side] + (int32)((int64)(_pcmCur[side] - _pcmPrev[side]) * _pcmPhase / kRate);
				// Both chips at half level: six loud FM voices or eight PCM ones stay near full scale.
				const int32 v = (mix[2 * i + side] + pcm) / 2;
				out[2 * i + side] = (int16)std::clamp<int32>(v, -32768, 32767);
			}
		}
		out += 2 * n;
		frames -= n;
		// Timers advance only after the run's samples are written, so a callback's writes shape
		// the next run.
		runTimers(n);
	}
}

} // namespace Audio
