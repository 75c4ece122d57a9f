// The game's PCM sound resources and audio files on the host mixer.

#include "audio/audiostream.h"
#include "common/debug.h"

#include "debug_channels.h"
#include "qorv2.h"
#include "sound/qorv_audio_stream.h"

namespace Qorv2 {

QorvAudioStream::~QorvAudioStream() {
	_data.clear();
}

// Each unsigned byte is centred and scaled: 0 gives -32768, 128 gives 0 and 255 gives 32512. Fewer
// than count samples are returned when the data ends.
int QorvAudioStream::readBuffer(int16 *buffer, const int count) {
	const int64 size = (int64)_data.size();
	if (count <= 0 || _pos >= size)
		return 0;
	int written = 0;
	while (written < count && _pos < size) {
		buffer[written++] = (int16)(((int)_data[(uint32)_pos] - 128) * 256);
		_pos++;
	}
	return written;
}

bool QorvAudioStream::seek(const Audio::Timestamp &where) {
	// Milliseconds become a sample index; for example, 500 ms at 8000 Hz is sample 4000.
	const int64 frame = (int64)where.msecs() * getRate() / 1000;
	if (frame < 0 || frame > (int64)_data.size())
		return false;
	_pos = frame;
	return true;
}

Audio::Timestamp QorvAudioStream::getLength() const {
	const uint rate = (uint)getRate();
	return Audio::Timestamp(0, _data.size(), rate);
}

void Qorv2Engine::setCurrentSoundData(const Common::Array<byte> &data, int rate, int start) {
	stopSample();
	_currentSoundData = data;
	// A rate of 0 or below becomes 8000, and a negative start becomes 0. Any sample still playing
	// is stopped first.
	_currentSoundRate = rate > 0 ? rate : 8000;
	_currentSoundStart = start > 0 ? start : 0;
}

void Qorv2Engine::clearCurrentSoundData() {
	stopSample();
	_currentSoundData.clear();
	_currentSoundRate = 8000;
	_currentSoundStart = 2;
}

QorvAudioStream *Qorv2Engine::makeSampleStream() const {
	if (_currentSoundData.empty())
		return nullptr;
	// The start is clamped to the data size, so a start past the end gives a stream that is
	// already at its end.
	const int64 start = MIN<int64>(_currentSoundStart, (int64)_currentSoundData.size());
	return new QorvAudioStream(_currentSoundData, _currentSoundRate, start);
}

void Qorv2Engine::playSample() {
	if (_currentSoundData.empty())
		return;
	stopSample();
	if (!_mixer)
		return;
	QorvAudioStream *stream = makeSampleStream();
	// The mixer takes over the stream and disposes of it. Only one sample plays at a time, on
	// _sfxHandle.
	_mixer->playStream(Audio::Mixer::kSFXSoundType, &_sfxHandle, stream, -1, 255, 0, Common::DisposeAfterUse::YES,
	                   false, false);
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
		// Percent is scaled to the mixer's 0 to 255 range for both effects and speech; for
		// example, 50 gives 127.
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
	// Speech and effects each keep a single handle, and a sound still playing on the chosen handle
	// is stopped before the new stream takes it over.
	Audio::SoundHandle &handle = speech ? _speechHandle : _sfxHandle;
	if (_mixer->isSoundHandleActive(handle))
		_mixer->stopHandle(handle);
	_mixer->playStream(speech ? Audio::Mixer::kSpeechSoundType : Audio::Mixer::kSFXSoundType, &handle, stream);
	return true;
}

} // namespace Qorv2
