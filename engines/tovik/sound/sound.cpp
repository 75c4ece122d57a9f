// Sound effects and speech: VOC streams of the sound file on two channels.

#include "audio/audiostream.h"
#include "audio/cdaudio.h"
#include "audio/decoders/raw.h"
#include "audio/decoders/voc.h"
#include "audio/mixer.h"
#include "backend/system.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/textconsole.h"

#include "tovik.h"

#include <cstring>

namespace Tovik {

namespace {

// Per talk speed 1-5, the ticks per unit of a text's doubled count: at speed 3 a text of count 4
// lasts 4 * 2 * 17 = 136.
const uint8 kTalkDelays[7] = {0, 27, 22, 17, 12, 7, 0};

// An absent key reads as false, so unset options never mute.
bool configFlag(const char *key) {
	return ConfMan.hasKey(key) && ConfMan.getBool(key);
}

} // namespace

// Mode 2 means no speech is played; it is forced without speech data or when muted, else the
// stored mode 0 or 1 is returned.
int TovikEngine::getTalkMode() const {
	if (!(_gameFlags & kGameFlagSpeech) || configFlag("mute") || configFlag("speech_mute") || _gameState.talkMode >= 2)
		return 2;
	return _gameState.talkMode;
}

// Type 1 is an effect, type 0 speech, others ignored. Effect n reads sound offset n - 1, speech n
// reads offset n + 100 (speech 5 uses entry 105). A playing effect makes a new one be dropped, new
// speech cuts the old, and speech 0 only stops speech.
void TovikEngine::playSound(int num, int type) {
	if (type != 0 && type != 1)
		return;
	if (type == 1 && (configFlag("mute") || configFlag("sfx_mute")))
		return;
	if (type == 0 && getTalkMode() == 2) {
		stopDialogueSpeech();
		return;
	}
	if (!_mixer)
		return;
	Audio::SoundHandle *handle;
	Audio::Mixer::SoundType soundType;
	uint32 offset;
	if (type == 0 && num == 0) {
		stopDialogueSpeech();
		return;
	}
	if (type == 1) {
		// AdLib editions drop effect ids past the table without a warning.
		if ((_gameFlags & kGameFlagAdlib) && num - 1 >= _soundOffsetsCount)
			return;
		if (_mixer->isSoundHandleActive(_sfxHandle))
			return;
		if (num - 1 < 0 || num - 1 >= _soundOffsetsCount) {
			warning("playSound: invalid sound id %d", num);
			return;
		}
		offset = _soundOffsets[num - 1];
		handle = &_sfxHandle;
		soundType = Audio::Mixer::kSFXSoundType;
	} else {
		if (_mixer->isSoundHandleActive(_speechHandle)) {
			debugC(9, kDebugEngine, "stopping previous handle");
			_mixer->stopHandle(_speechHandle);
		}
		if (!(_gameFlags & kGameFlagSpeech))
			return;
		if (num + 100 < 0 || num + 100 >= _soundOffsetsCount) {
			warning("playSound: invalid speech id %d", num);
			return;
		}
		offset = _soundOffsets[num + 100];
		handle = &_speechHandle;
		soundType = Audio::Mixer::kSpeechSoundType;
	}
	// A fresh file per sound, because the VOC stream takes ownership and disposes of it with the
	// stream.
	Common::File *file = new Common::File();
	if (!file->open(Common::Path(_soundFileName)) || !file->seek(offset)) {
		delete file;
		return;
	}
	Audio::AudioStream *stream = Audio::makeVOCStream(file, Audio::FLAG_UNSIGNED, Common::DisposeAfterUse::YES);
	if (!stream)
		return;
	_mixer->playStream(soundType, handle, stream, -1, 255, 0, Common::DisposeAfterUse::YES, false, false);
}

void TovikEngine::stopSound() {
	if (!_mixer)
		return;
	_mixer->stopHandle(_sfxHandle);
	_mixer->stopHandle(_speechHandle);
}

// Config keys become per-type mixer mutes, the CD volume and game state: talk mode 1 with
// subtitles, 0 without, 2 with speech off, and an out-of-range talk speed resets to 3.
void TovikEngine::syncSoundSettings() {
	Engine::syncSoundSettings();
	const bool mute = configFlag("mute");
	const bool musicMuted = mute || configFlag("music_mute");
	const bool sfxMuted = mute || configFlag("sfx_mute");
	const bool speechOff = mute || configFlag("speech_mute") || !(_gameFlags & kGameFlagSpeech);
	if (_mixer) {
		_mixer->muteSoundType(Audio::Mixer::kMusicSoundType, musicMuted);
		_mixer->muteSoundType(Audio::Mixer::kSFXSoundType, sfxMuted);
		_mixer->muteSoundType(Audio::Mixer::kSpeechSoundType, speechOff);
	}
	if (g_system && g_system->getAudioCDManager())
		g_system->getAudioCDManager()->setVolume(musicMuted ? 0 : 255);
	_gameState.sfxEnabled = sfxMuted ? 0 : 1;
	if (!speechOff) {
		_gameState.talkMode = configFlag("subtitles") ? 1 : 0;
	} else {
		_gameState.talkMode = 2;
		if (_gameState.talkSpeed < 1 || _gameState.talkSpeed > 5)
			_gameState.talkSpeed = 3;
	}
	if (sfxMuted && _mixer)
		_mixer->stopHandle(_sfxHandle);
	// A running line timed by its speech (duration < 0) becomes a timed text when speech goes off,
	// and the saved background is copied back, clipped to 320 * 72 bytes within the 320 x 205
	// screen.
	if (speechOff) {
		stopDialogueSpeech();
		if (_gameState.dialogueTextRunning && _dialogueState.duration < 0 && _dialogueTextsStart >= 0 &&
		    _dialogueTextsStart < kMaxDialogueTexts) {
			const int speed = _gameState.talkSpeed >= 1 && _gameState.talkSpeed <= 5 ? _gameState.talkSpeed : 3;
			_dialogueState.duration = _dialogueTexts[_dialogueTextsStart].count * 2 * kTalkDelays[speed];
			_dialogueState.elapsed = 0;
			const int size = CLIP(_dialogueDirtyRectSize, 0, 320 * 72);
			if (_dialogueDirtyRectY >= 0 && _dialogueDirtyRectY + size <= 320 * 205)
				memcpy(_screenLayer + _dialogueDirtyRectY, _dialogueSaveLayer, size);
		}
	}
}

// The music clock restarts at the toggle so paused time yields no ticks.
void TovikEngine::pauseEngineIntern(bool pause) {
	Engine::pauseEngineIntern(pause);
	if (g_system)
		_musicTickLastMillis = g_system->getMillis();
}

} // namespace Tovik
