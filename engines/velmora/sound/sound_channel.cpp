#include "sound/sound_channel.h"

#include "audio/audiostream.h"
#include "common/textconsole.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Velmora {

namespace {

uint8 roundedVolume(double level) {
	return (uint8)std::clamp(std::floor(level + 0.5), 0.0, 255.0);
}

} // namespace

uint8 decibelsToMixerVolume(int hundredthsOfDb) {
	if (hundredthsOfDb <= -10000)
		return 0;
	if (hundredthsOfDb >= 0)
		return 255;
	const double level = 255.0 * std::pow(10.0, hundredthsOfDb / 2000.0) + 0.5;
	return (uint8)((uint)level & 0xFF);
}

SoundChannel::~SoundChannel() {
	stop();
}

bool SoundChannel::play(Audio::Mixer *mixer, Audio::Mixer::SoundType type, Audio::AudioStream *stream, uint8 volume,
                        const Common::Point *position, int listenerX, float rolloff, PositionMode mode) {
	// A rolloff of infinity would turn the attenuation of a source at the
	// listener into 0 × ∞; only finite, non-negative factors make sense.
	if (!mixer || !stream || !(rolloff >= 0.0f) || !std::isfinite(rolloff)) {
		warning("Sound channel refused to play: %s", !mixer ? "no mixer" : !stream ? "no stream" : "invalid rolloff");
		delete stream;
		return false;
	}

	if (_mixer)
		_mixer->stopHandle(_handle);

	_paused = false;
	_mixer = mixer;
	_baseVolume = volume;
	_hasPosition = position != nullptr;
	_position = position ? *position : Common::Point();
	_listenerX = listenerX;
	_rolloff = rolloff;
	_positionMode = mode;

	uint8 startVolume = _baseVolume;
	int8 balance = 0;
	if (_hasPosition)
		mixerLevels(startVolume, balance);

	mixer->playStream(type, &_handle, stream, -1, startVolume, balance, Common::DisposeAfterUse::YES, false, false);
	return true;
}

void SoundChannel::stop() {
	if (_mixer) {
		_mixer->stopHandle(_handle);
		_mixer = nullptr;
	}
	_paused = false;
}

void SoundChannel::pause(bool paused) {
	// The mixer counts pauses, so only real changes reach it.
	if (!_mixer || paused == _paused)
		return;
	_mixer->pauseHandle(_handle, paused);
	_paused = paused;
}

bool SoundChannel::isPlaying() const {
	return _mixer && _mixer->isSoundHandleActive(_handle);
}

void SoundChannel::setVolume(uint8 volume) {
	_baseVolume = volume;
	applyLevels();
}

void SoundChannel::setListenerPosition(int listenerX) {
	if (!_hasPosition || listenerX == _listenerX)
		return;
	_listenerX = listenerX;
	applyLevels();
}

void SoundChannel::applyLevels() {
	if (!isPlaying())
		return;
	uint8 volume;
	int8 balance;
	mixerLevels(volume, balance);
	_mixer->setChannelVolume(_handle, volume);
	_mixer->setChannelBalance(_handle, balance);
}

void SoundChannel::mixerLevels(uint8 &volume, int8 &balance) const {
	volume = _baseVolume;
	balance = 0;
	if (!_hasPosition)
		return;

	// The source's y is used as it is: the players place every source on the
	// line y = 320, which keeps the panning angle bounded.
	const float dx = (float)_position.x - (float)_listenerX;
	const float dy = (float)_position.y;
	const bool attenuate = _positionMode == kPositionAttenuateAndPan;

	float attenuation = 1.0f;
	if (attenuate) {
		const float dist = std::sqrt(dx * dx + dy * dy);
		attenuation = 1.0f / (1.0f + _rolloff * std::max(0.0f, dist - 1.0f));
		volume = roundedVolume((double)_baseVolume * attenuation);
	}

	// Without a mixer to ask, the output is taken as stereo.
	if (_mixer && !_mixer->getOutputStereo())
		return;

	const double angle = std::atan2((double)dx, std::fabs((double)dy));
	const float t = std::clamp((float)(angle / std::numbers::pi + 0.5), 0.0f, 1.0f);
	// Constant-power pan: the louder side is kept at the base level.
	const float left = std::sqrt(1.0f - t);
	const float right = std::sqrt(t);
	const float louder = right >= left ? right : left;

	if (attenuate)
		volume = roundedVolume((double)_baseVolume * attenuation * louder);

	const float pan = std::clamp(std::trunc((right - left) * 127.0f / louder), -127.0f, 127.0f);
	balance = (int8)pan;
}

} // namespace Velmora
