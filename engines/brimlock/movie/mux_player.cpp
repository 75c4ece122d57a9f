#include "movie/mux_player.h"

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "backend/system.h"
#include "common/debug.h"
#include "common/file.h"

#include "brimlock.h"

namespace Brimlock {

void getMuxFrameTiming(const MuxHeader &header, uint64 &clockFactor, uint64 &frameLength) {
	if (header.audioRate && header.framePeriod) {
		clockFactor = 4 * (uint64)header.audioRate;
		frameLength = header.framePeriod;
	} else {
		clockFactor = 12;
		frameLength = 1;
	}
}

MuxPlayer::MuxPlayer(BrimlockEngine *engine) {
	if (engine)
		_stopRequested = [engine] { return engine->handleMuxInput(); };
	_decoder._onPalette = [](const byte *palette) { g_system->getPaletteManager()->setPalette(palette, 0, 256); };
	_decoder._onShowFrame = [this](const byte *frame) {
		const MuxHeader &h = _decoder.getHeader();
		if (h.width && h.height)
			g_system->copyRectToScreen(frame, h.width, 0, 0, h.width, h.height);
		g_system->updateScreen();
	};
	_decoder._onAudio = [this](byte *samples, uint32 size) {
		if (_audioStream)
			_audioStream->queueBuffer(samples, size, Common::DisposeAfterUse::YES, Audio::FLAG_UNSIGNED);
		else
			free(samples);
	};
}

MuxPlayer::~MuxPlayer() {
	close();
}

bool MuxPlayer::open(const char *filename) {
	close();
	Common::File *file = new Common::File();
	if (!file->open(Common::Path(filename))) {
		delete file;
		return false;
	}
	return open(file);
}

bool MuxPlayer::open(Common::SeekableReadStream *stream) {
	close();
	if (!_decoder.open(stream))
		return false;
	// A movie without an audio rate has no sound; its frames run on the host clock.
	_audioStream = Audio::makeQueuingAudioStream(_decoder.getHeader().audioRate, false);
	_isOpen = true;
	return true;
}

void MuxPlayer::close() {
	if (!_isOpen)
		return;
	Audio::Mixer *mixer = g_system->getMixer();
	if (_audioPlaying && mixer->isSoundHandleActive(_soundHandle))
		mixer->stopHandle(_soundHandle);
	else if (!_audioPlaying)
		delete _audioStream; // never handed to the mixer
	_audioStream = nullptr;
	_audioPlaying = false;
	_decoder.close();
	_isOpen = false;
}

bool MuxPlayer::play() {
	if (!_isOpen)
		return true;
	const uint32 startTime = g_system->getMillis();
	uint64 clockFactor, frameLength;
	getMuxFrameTiming(_decoder.getHeader(), clockFactor, frameLength);
	Audio::Mixer *mixer = g_system->getMixer();
	if (_audioStream && mixer && !_audioPlaying) {
		mixer->playStream(Audio::Mixer::kSpeechSoundType, &_soundHandle, _audioStream, -1, 255, 0,
		                  Common::DisposeAfterUse::YES);
		_audioPlaying = true;
	}

	// The movie's own sound is the clock while the mixer plays some of it; once the queued sound has run
	// out (a movie whose sound ends before its frames, or one without sound) the host clock carries on
	// from where the sound left off, so the remaining frames still come when they are due.
	uint64 elapsed = 0, lastAudio = 0;
	uint32 lastHost = startTime;
	bool lastWasAudio = true;
	const auto clock = [&]() {
		const uint32 now = g_system->getMillis();
		const bool audioClock = _audioPlaying && mixer->isSoundHandleActive(_soundHandle) &&
		                        _audioStream->numQueuedStreams() > 0;
		if (audioClock) {
			// Back from the host clock, the sound's clock counts on from here.
			const uint64 audio = mixer->getSoundElapsedTime(_soundHandle);
			if (lastWasAudio && audio >= lastAudio)
				elapsed += audio - lastAudio;
			lastAudio = audio;
		} else {
			elapsed += (uint32)(now - lastHost);
		}
		lastHost = now;
		lastWasAudio = audioClock;
		return elapsed;
	};

	bool finished = true;
	for (uint32 i = 0; i < _decoder.getFrameCount() && finished; i++) {
		if (!_decoder.readFrame(i))
			break;
		for (;;) {
			if (clock() * clockFactor >= (uint64)i * frameLength * 1000)
				break;
			if (_stopRequested && _stopRequested()) {
				finished = false;
				break;
			}
			g_system->delayMillis(10);
		}
	}
	debug(3, "Mux playback done.");
	return finished;
}

} // namespace Brimlock
