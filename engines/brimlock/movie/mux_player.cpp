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

	bool finished = true;
	for (uint32 i = 0; i < _decoder.getFrameCount() && finished; i++) {
		if (!_decoder.readFrame(i))
			break;
		for (;;) {
			const bool audioClock = _audioPlaying && mixer->isSoundHandleActive(_soundHandle);
			const uint64 elapsed =
			    audioClock ? mixer->getSoundElapsedTime(_soundHandle) : (uint64)(g_system->getMillis() - startTime);
			if (elapsed * clockFactor >= (uint64)i * frameLength * 1000)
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
