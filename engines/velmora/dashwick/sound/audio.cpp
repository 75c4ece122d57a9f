/*
 * Plays music, speech and effects as raw PCM cues from resource files. play() opens a file, finds
 * the cue's byte range with findDashwickCue, wraps it as a sub-stream and a raw audio stream,
 * optionally loops it, and starts it on a SoundChannel. Volumes pass through levelVolume, which
 * turns a percentage and a level into a value for decibelsToMixerVolume. The chapter picks the
 * RESOURCE.Mxx, RESOURCE.Sxx and DATAACAx files. Museum mode uses fixed files, rates and cue
 * mappings and drops positions. The music fields are used by background rotation, and forgetMusic
 * clears them.
 */
#include "dashwick/sound/audio.h"

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/str.h"
#include "common/substream.h"
#include "common/textconsole.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/cue_table.h"
#include "debug_channels.h"

namespace Velmora {

namespace {

// Cue counts passed to findDashwickCue for speech, music and effect files.
const uint32 kSpeechCues = 6000;
const uint32 kMusicCues = 100;
const uint32 kEffectCues = 1000;
const uint32 kRate = 16000;
const uint32 kMuseumMusicRate = 22050;
const uint32 kMuseumEffectRate = 11025;
// Global chunk index holding the pointer sound.
const uint kPointerChunk = 150;

// Bytes per sample frame: 1 for 8-bit, 2 for 16-bit mono and 4 for 16-bit stereo.
uint32 frameSizeOf(DashwickAudio::Format format) {
	switch (format) {
	case DashwickAudio::kPcm8Unsigned:
		return 1;
	case DashwickAudio::kPcm16Mono:
		return 2;
	default:
		return 4;
	}
}

byte rawFlagsOf(DashwickAudio::Format format) {
	switch (format) {
	case DashwickAudio::kPcm8Unsigned:
		return Audio::FLAG_UNSIGNED;
	case DashwickAudio::kPcm16Mono:
		return Audio::FLAG_16BITS | Audio::FLAG_LITTLE_ENDIAN;
	default:
		return Audio::FLAG_16BITS | Audio::FLAG_LITTLE_ENDIAN | Audio::FLAG_STEREO;
	}
}

// For example, "RESOURCE.M%02u" with chapter 3 gives "RESOURCE.M03".
Common::String chapterFile(const char *pattern, uint chapter) {
	return Common::String::format(pattern, chapter);
}

} // namespace

DashwickAudio::DashwickAudio(Audio::Mixer *mixer, bool museum) : _mixer(mixer), _museum(museum) {}

DashwickAudio::~DashwickAudio() {
	_music.stop();
	_speech.stop();
	stopEffect();
}

// The percentage is capped at 100. At 100% with level 3200, the result is 3200 - 4000 = -800. In
// museum mode, 100% gives -1540 for quiet music and -1300 otherwise, the same values playMusic
// uses.
uint8 DashwickAudio::levelVolume(uint8 percent, uint16 level, int extraDb) const {
	const int p = percent > 100 ? 100 : percent;
	int scale = level, offset = 4000;
	if (_museum) {
		scale = level == kQuietMusic ? 960 : 1200;
		offset = 2500;
	}
	return decibelsToMixerVolume(p * scale / 100 - offset + extraDb);
}

// Changing the chapter stops all sound and forgets the music, because cue numbers refer to the
// chapter's files. Setting the same chapter again does nothing.
void DashwickAudio::setChapter(uint8 chapter) {
	assert(chapter >= 1 && chapter <= 6);
	if (chapter == _chapter)
		return;
	_music.stop();
	forgetMusic();
	_speech.stop();
	stopEffect();
	_chapter = chapter;
}

// Stops the channel first, so a failed load leaves it silent, and returns 0 on failure. The file
// is then owned by the sub-stream, and the sub-stream by the raw stream.
uint32 DashwickAudio::play(const char *file, uint32 cue, uint32 count, bool withSizes, Format format,
                           Audio::Mixer::SoundType type, SoundChannel &channel, uint8 volume, bool loop,
                           uint32 rate, const Common::Point *position, float rolloff) {
	channel.stop();
	Common::File *stream = new Common::File();
	if (!stream->open(Common::Path(file))) {
		delete stream;
		warning("Dashwick: cannot read %s cue %u", file, cue);
		return 0;
	}
	const uint32 frameSize = frameSizeOf(format);
	uint32 offset = 0, size = 0;
	const DashwickCueCheck check = findDashwickCue(*stream, cue, count, withSizes, frameSize, offset, size);
	if (check != DashwickCueCheck::kOk) {
		delete stream;
		if (check == DashwickCueCheck::kUnreadable)
			warning("Dashwick: cannot read %s cue %u", file, cue);
		else
			warning("Dashwick: invalid %s cue %u range", file, cue);
		return 0;
	}

	Common::SeekableReadStream *range =
	    new Common::SeekableSubReadStream(stream, offset, offset + size, Common::DisposeAfterUse::YES);
	Audio::SeekableAudioStream *pcm = Audio::makeRawStream(range, (int)rate, rawFlagsOf(format), Common::DisposeAfterUse::YES);
	Audio::AudioStream *out = loop ? Audio::makeLoopingAudioStream(pcm, 0) : pcm;
	// Museum mode plays every cue without a position.
	if (_museum)
		position = nullptr;
	channel.play(_mixer, type, out, volume, position, _listenerX, rolloff, SoundChannel::kPositionAttenuateAndPan);
	// The duration uses 64-bit arithmetic. For example, 64000 stereo bytes at 16000 Hz give 64000
	// * 1000 / (4 * 16000) = 1000 ms.
	const uint32 ms = (uint32)((uint64)size * 1000 / ((uint64)frameSize * rate));
	debugC(1, kDebugResources, "Dashwick audio: %s cue %u, %u Hz, %u-bit %s, %u ms, offset=%u size=%u", file, cue,
	       rate, format == kPcm8Unsigned ? 8u : 16u, format == kPcm16Stereo ? "stereo" : "mono", ms, offset, size);
	return ms;
}

void DashwickAudio::forgetMusic() {
	_musicCue = 0;
	_musicLoop = false;
	_musicLevel = kQuietMusic;
	_rotationTime = 0;
}

void DashwickAudio::playMusicCue(const char *file, uint16 cue, bool loop, uint32 rate, int db) {
	play(file, cue, kMusicCues, false, kPcm16Stereo, Audio::Mixer::kMusicSoundType, _music, decibelsToMixerVolume(db),
	     loop, rate, nullptr);
}

void DashwickAudio::playIntroMusic(uint16 cue) {
	_music.stop();
	forgetMusic();
	playMusicCue("RESOURCE.002", cue, false, kRate, _museum ? -1540 : -1200);
}

// Museum mode plays only cue 11 in a loop and does not restart it while it plays, returning 0.
// Otherwise the chapter's music file plays at the quiet or loud level. The cue, loop, level and
// rotation fields are updated afterwards either way.
uint32 DashwickAudio::playMusic(uint16 cue, bool loop, bool loud) {
	const uint16 level = loud ? kLoudMusic : kQuietMusic;
	uint32 ms = 0;
	if (_museum) {
		if (_musicCue == 11 && _music.isPlaying())
			return 0;
		cue = 11;
		loop = true;
		play("RESOURCE.M04", cue, kMusicCues, false, kPcm16Stereo, Audio::Mixer::kMusicSoundType, _music,
		     decibelsToMixerVolume(loud ? -1300 : -1540), true, kMuseumMusicRate, nullptr);
	} else {
		// A playing cue starts again from its beginning.
		ms = play(chapterFile("RESOURCE.M%02u", _chapter).c_str(), cue, kMusicCues, false, kPcm16Stereo,
		          Audio::Mixer::kMusicSoundType, _music, levelVolume(100, level), loop, kRate, nullptr);
	}
	_musicCue = cue;
	_musicLoop = loop;
	_musicLevel = level;
	_rotationTime = 0;
	return ms;
}

// While music plays, the timer stays cleared. When silence begins, the next start is set after
// pause, or after a random 0, 60, 30 or 15 seconds. Once that time has passed, it plays a cue from
// firstCue to firstCue + count - 1, different from the last one when count is more than 1. The
// signed difference keeps the comparison correct when now wraps.
void DashwickAudio::updateBackgroundMusic(uint32 now, Common::RandomSource &random, uint16 firstCue, uint16 count,
                                          uint8 volume, int32 pause) {
	assert(count);
	if (_music.isPlaying()) {
		_rotationTime = 0;
		return;
	}
	if (_rotationTime == 0) {
		static const uint32 kPauses[] = {0, 60000, 30000, 15000};
		const uint32 wait = pause >= 0 ? (uint32)pause : kPauses[random.getRandomNumber(3)];
		_rotationTime = now + wait;
	}
	if ((int32)(now - _rotationTime) < 0)
		return;
	uint16 cue = firstCue + random.getRandomNumber(count - 1);
	while (count > 1 && cue == _musicCue)
		cue = firstCue + random.getRandomNumber(count - 1);
	playMusic(cue, false, false);
	setMusicVolume(volume, 0);
}

// Uses the level of the last music cue started, so a loud cue stays loud after a volume change.
void DashwickAudio::setMusicVolume(uint8 volume, int extraDb) {
	_music.setVolume(levelVolume(volume, _musicLevel, extraDb));
}

void DashwickAudio::stopMusic() {
	_music.stop();
	forgetMusic();
}

// Plays a cue from the chapter music file on an effect channel. It records level 3000 so
// setEffectVolume rescales it the same way.
void DashwickAudio::playMusicEffect(uint16 cue, uint8 volume, uint channel, bool loop) {
	assert(channel < ARRAYSIZE(_effects));
	_effectLevels[channel] = 3000;
	play(chapterFile("RESOURCE.M%02u", _chapter).c_str(), cue, kMusicCues, false, kPcm16Stereo,
	     Audio::Mixer::kSFXSoundType, _effects[channel], levelVolume(volume, 3000), loop, kRate, nullptr);
}

// There is no speech in museum mode. Shared speech comes from DATAACA0.000. Speech starts at mixer
// volume 255 at the listener's x, so it starts unpanned.
uint32 DashwickAudio::playSpeech(uint16 cue, bool shared) {
	if (_museum)
		return 0;
	const Common::Point position((int16)_listenerX, 2);
	return play(chapterFile("DATAACA%u.000", shared ? 0 : _chapter).c_str(), cue, kSpeechCues, true, kPcm8Unsigned,
	            Audio::Mixer::kSpeechSoundType, _speech, 255, false, kRate, &position);
}

void DashwickAudio::playBackgroundSpeech(uint16 cue, uint channel) {
	assert(channel < ARRAYSIZE(_effects));
	_effectLevels[channel] = 4000;
	play(chapterFile("DATAACA%u.000", _chapter).c_str(), cue, kSpeechCues, true, kPcm8Unsigned,
	     Audio::Mixer::kSpeechSoundType, _effects[channel], 255, false, kRate, nullptr);
}

// Below 100, the volume maps linearly: 50 gives -2000, or -1900 in museum mode. At 100 or more it
// is 0, or -1300 in museum mode.
void DashwickAudio::setSpeechVolume(uint8 volume) {
	int db;
	if (volume >= 100)
		db = _museum ? -1300 : 0;
	else
		db = _museum ? volume * 1200 / 100 - 2500 : volume * 4000 / 100 - 4000;
	_speech.setVolume(decibelsToMixerVolume(db));
}

// Museum mode plays only some cues, from RESOURCE.S04: 58 and 59 become 3 and 4, 18 to 27 become
// 11 to 20, and 1 stays 1. Other cues are silent. A volume of 0 there gives mixer volume 0
// directly.
void DashwickAudio::playEffect(uint16 cue, uint8 volume, uint channel, bool loop, const Common::Point *position) {
	assert(channel < ARRAYSIZE(_effects));
	_effectLevels[channel] = 3200;
	if (!_museum) {
		play(chapterFile("RESOURCE.S%02u", _chapter).c_str(), cue, kEffectCues, false, kPcm16Mono,
		     Audio::Mixer::kSFXSoundType, _effects[channel], levelVolume(volume, 3200), loop, kRate, position);
		return;
	}
	uint16 museumCue;
	if (cue == 58 || cue == 59)
		museumCue = cue - 55;
	else if (cue >= 18 && cue <= 27)
		museumCue = cue - 7;
	else if (cue == 1)
		museumCue = 1;
	else
		return;
	play("RESOURCE.S04", museumCue, kEffectCues, false, kPcm8Unsigned, Audio::Mixer::kSFXSoundType,
	     _effects[channel], volume == 0 ? 0 : levelVolume(volume, 3200), loop, kMuseumEffectRate, nullptr);
}

// Stops the pointer and footstep channels as well as every effect channel.
void DashwickAudio::stopEffect() {
	_pointer.stop();
	for (SoundChannel &c : _footsteps)
		c.stop();
	for (SoundChannel &c : _effects)
		c.stop();
}

void DashwickAudio::stopEffect(uint channel) {
	assert(channel < ARRAYSIZE(_effects));
	_effects[channel].stop();
}

void DashwickAudio::pauseEffect(uint channel, bool paused) {
	assert(channel < ARRAYSIZE(_effects));
	_effects[channel].pause(paused);
}

bool DashwickAudio::effectPlaying(uint channel) const {
	assert(channel < ARRAYSIZE(_effects));
	return _effects[channel].isPlaying();
}

void DashwickAudio::setEffectVolume(uint channel, uint8 volume) {
	assert(channel < ARRAYSIZE(_effects));
	_effects[channel].setVolume(levelVolume(volume, _effectLevels[channel]));
}

uint16 DashwickAudio::effectLevel(uint channel) const {
	assert(channel < ARRAYSIZE(_effects));
	return _effectLevels[channel];
}

// Footstep cues start at 21 in RESOURCE.002, two per surface: surface 3 with variant 1 gives index
// 5 and cue 26. A volume of 50 gives -2800, 100 or more gives -1600, and a negative x plays it
// unpositioned.
void DashwickAudio::playFootstep(uint8 surface, uint8 variant, uint8 volume, int x) {
	if (_museum)
		return;
	assert(surface >= 1 && surface <= 7 && variant < 2);
	const uint index = (surface - 1) * 2 + variant;
	const int db = volume < 100 ? volume * 2400 / 100 - 4000 : -1600;
	const Common::Point position((int16)x, 200);
	play("RESOURCE.002", 21 + index, kMusicCues, false, kPcm16Mono, Audio::Mixer::kSFXSoundType, _footsteps[index],
	     decibelsToMixerVolume(db), false, kRate, x < 0 ? nullptr : &position);
}

// An odd-sized chunk is rejected as 16-bit mono. The channel is stopped before _pointerSound is
// replaced, because the stream reads that buffer without owning it.
void DashwickAudio::playPointer() {
	if (_museum)
		return;
	Common::Array<byte> chunk;
	if (!readDashwickGlobalChunk(kPointerChunk, chunk) || chunk.size() % 2 != 0)
		return;
	_pointer.stop();
	_pointerSound = chunk;
	Audio::SeekableAudioStream *pcm =
	    Audio::makeRawStream(_pointerSound.data(), _pointerSound.size(), (int)kRate, rawFlagsOf(kPcm16Mono),
	                         Common::DisposeAfterUse::NO);
	_pointer.play(_mixer, Audio::Mixer::kSFXSoundType, pcm, decibelsToMixerVolume(-3200), nullptr, _listenerX, 1.0f,
	              SoundChannel::kPositionAttenuateAndPan);
}

void DashwickAudio::playInventoryIdle() {
	if (_museum)
		return;
	_effectLevels[0] = 3200;
	const Common::Point position(512, 600);
	// Chapter 6 uses the chapter 5 effect file.
	play(chapterFile("RESOURCE.S%02u", _chapter > 5 ? 5 : _chapter).c_str(), 5, kEffectCues, false, kPcm16Mono,
	     Audio::Mixer::kSFXSoundType, _effects[0], decibelsToMixerVolume(-800), false, kRate, &position);
}

void DashwickAudio::playMenuMusic() {
	if (_museum) {
		playMusic(11, true, false);
		return;
	}
	_music.stop();
	forgetMusic();
	playMusicCue("RESOURCE.002", 1, true, kRate, -1200);
}

void DashwickAudio::playDemoSlideshowMusic() {
	assert(_museum);
	_music.stop();
	forgetMusic();
	playMusicCue("RESOURCE.M04", 12, true, kMuseumMusicRate, -1540);
}

// Stored for later positioned plays and passed to the speech, footstep and effect channels. The
// music and pointer channels are not updated.
void DashwickAudio::setListenerPosition(int x) {
	_listenerX = x;
	_speech.setListenerPosition(x);
	for (SoundChannel &c : _footsteps)
		c.setListenerPosition(x);
	for (SoundChannel &c : _effects)
		c.setListenerPosition(x);
}

} // namespace Velmora
