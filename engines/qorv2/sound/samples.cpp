// The game's PCM sound resources and audio files on the host mixer.

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "common/debug.h"

#include <cstdlib>
#include <cstring>

#include "debug_channels.h"
#include "qorv2.h"

namespace Qorv2 {

void Qorv2Engine::setCurrentSoundData(const Common::Array<byte> &data, int rate, int start) {
	stopSample();
	_currentSoundData = data;
	_currentSoundRate = rate > 0 ? rate : 8000;
	_currentSoundStart = start > 0 ? start : 0;
}

void Qorv2Engine::clearCurrentSoundData() {
	stopSample();
	_currentSoundData.clear();
	_currentSoundRate = 8000;
	_currentSoundStart = 2;
}

void Qorv2Engine::playSample() {
	if (_currentSoundData.empty())
		return;
	stopSample();
	if (!_mixer)
		return;
	const uint32 start = MIN<uint32>((uint32)_currentSoundStart, _currentSoundData.size());
	const uint32 size = _currentSoundData.size() - start;
	byte *copy = (byte *)malloc(size ? size : 1);
	if (!copy)
		return;
	if (size)
		memcpy(copy, _currentSoundData.data() + start, size);
	Audio::SeekableAudioStream *stream =
	    Audio::makeRawStream(copy, size, _currentSoundRate, Audio::FLAG_UNSIGNED, Common::DisposeAfterUse::YES);
	_mixer->playStream(Audio::Mixer::kSFXSoundType, &_sfxHandle, stream);
}

void Qorv2Engine::stopSample() {
	if (_mixer && _mixer->isSoundHandleActive(_sfxHandle))
		_mixer->stopHandle(_sfxHandle);
}

bool Qorv2Engine::isSamplePlaying() const {
	return _mixer && _mixer->isSoundHandleActive(_sfxHandle);
}

void Qorv2Engine::setWaveVolume(uint16 percent) {
	_waveVolumePercent = percent;
	if (_mixer) {
		_mixer->setVolumeForSoundType(Audio::Mixer::kSFXSoundType, percent * 255 / 100);
		_mixer->setVolumeForSoundType(Audio::Mixer::kSpeechSoundType, percent * 255 / 100);
	}
}

void Qorv2Engine::stopSpeech() {
	if (_mixer && _mixer->isSoundHandleActive(_speechHandle))
		_mixer->stopHandle(_speechHandle);
}

bool Qorv2Engine::isSpeechPlaying() const {
	return _mixer && _mixer->isSoundHandleActive(_speechHandle);
}

bool Qorv2Engine::playAudioFile(const Common::Path &path, bool speech) {
	Audio::SeekableAudioStream *stream = Audio::SeekableAudioStream::openStreamFile(path);
	if (!stream) {
		debugC(1, kDebugScript, "playDigitalAudioFile: no audio for %s", path.toString('/').c_str());
		return false;
	}
	if (!_mixer) {
		delete stream;
		return false;
	}
	Audio::SoundHandle &handle = speech ? _speechHandle : _sfxHandle;
	if (_mixer->isSoundHandleActive(handle))
		_mixer->stopHandle(handle);
	_mixer->playStream(speech ? Audio::Mixer::kSpeechSoundType : Audio::Mixer::kSFXSoundType, &handle, stream);
	return true;
}

} // namespace Qorv2
