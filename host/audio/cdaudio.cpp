/*
 * Emulates CD audio by playing track files through the mixer. play() opens the track file, trims
 * it to the requested frames, loops it and starts it as one mixer sound. _status remembers the
 * last request and the volume and balance to apply. Whether the track still sounds is asked of the
 * mixer through the sound handle, since the sound ends on the mixer thread without notice.
 */
#include "audio/cdaudio.h"

#include "audio/audiostream.h"
#include "common/path.h"
#include "common/str.h"
#include "common/textconsole.h"

AudioCDManager::AudioCDManager(Audio::Mixer *mixer) : _mixer(mixer) {
}

AudioCDManager::~AudioCDManager() {
	stop();
}

bool AudioCDManager::open() {
	return _mixer != nullptr;
}

void AudioCDManager::close() {
	stop();
}

bool AudioCDManager::play(int track, int numLoops, int startFrame, int duration, bool onlyEmulate,
                          Audio::Mixer::SoundType soundType) {
	// Stopping first means a failed call leaves nothing playing.
	stop();
	if (!_mixer || track < 0 || startFrame < 0 || duration < 0)
		return false;

	// The zero-padded name (track05) is tried before the plain one (track5).
	Audio::SeekableAudioStream *stream =
	    Audio::SeekableAudioStream::openStreamFile(Common::Path(Common::String::format("track%02d", track)));
	if (!stream)
		stream = Audio::SeekableAudioStream::openStreamFile(Common::Path(Common::String::format("track%d", track)));
	if (!stream) {
		warning("AudioCDManager: no file for CD track %d (track%02d or track%d, as .wav, .flac, .ogg, .mp3 or .m4a)",
		        track, track, track);
		return false;
	}

	const Audio::Timestamp start(0, (uint)startFrame, kFramesPerSecond);
	// Example: startFrame 150 and duration 75 play seconds 2 to 3 of the file; duration 0 gives an
	// end of Timestamp 0, which makeLoopingAudioStream reads as the track's end.
	const Audio::Timestamp end = duration ? Audio::Timestamp(0, (uint)(startFrame + duration), kFramesPerSecond)
	                                      : Audio::Timestamp(0, kFramesPerSecond);
	// The looping stream counts passes with 0 meaning endless.
	const uint loops = numLoops < 0 ? 0 : (numLoops == 0 ? 1 : (uint)numLoops);
	// numLoops −1 becomes 0 (endless), 0 becomes 1, and n stays n. Null here means the start is at
	// or past the track's end, and the stream is already deleted.
	Audio::AudioStream *looped = Audio::makeLoopingAudioStream(stream, start, end, loops);
	if (!looped) {
		warning("AudioCDManager: CD track %d has nothing from frame %d on", track, startFrame);
		return false;
	}

	_status.track = track;
	_status.start = startFrame;
	_status.duration = duration;
	_status.numLoops = numLoops;
	// The stored volume and balance are applied at start, so values set while nothing played still
	// take effect.
	_mixer->playStream(soundType, &_handle, looped, -1, (byte)_status.volume, (int8)_status.balance);
	_status.playing = _mixer->isSoundHandleActive(_handle);
	return _status.playing;
}

void AudioCDManager::stop() {
	if (_mixer && _mixer->isSoundHandleActive(_handle))
		_mixer->stopHandle(_handle);
	_handle = Audio::SoundHandle();
	_status.playing = false;
}

bool AudioCDManager::isPlaying() const {
	return _mixer && _mixer->isSoundHandleActive(_handle);
}

void AudioCDManager::setVolume(byte volume) {
	_status.volume = volume;
	if (isPlaying())
		_mixer->setChannelVolume(_handle, volume);
}

void AudioCDManager::setBalance(int8 balance) {
	_status.balance = balance;
	if (isPlaying())
		_mixer->setChannelBalance(_handle, balance);
}

void AudioCDManager::update() {
	_status.playing = isPlaying();
}

AudioCDManager::Status AudioCDManager::getStatus() const {
	Status status = _status;
	// playing is taken fresh from the mixer because _status.playing is only refreshed by play(),
	// stop() and update().
	status.playing = isPlaying();
	return status;
}
