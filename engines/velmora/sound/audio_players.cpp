/*
 * Plays raw PCM from the game's archives on host mixer channels. Music cues, speech samples and
 * bank effects are found through a table of 32-bit little-endian offsets at the start of their
 * archive, where entries id and id + 1 bound the data. Resident effects use the separate offset
 * and size tables of RESOURCE.000. Each play opens its own file, wraps the span in a sub-stream
 * and a raw stream, and hands the result to a SoundChannel. Volume settings become levels in
 * hundredths of a decibel; all four players stop their sound on destruction.
 */
#include "sound/audio_players.h"

#include "audio/audiostream.h"
#include "audio/decoders/raw.h"
#include "backend/system.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/substream.h"
#include "common/textconsole.h"

#include "debug_channels.h"

#include <algorithm>
#include <climits>

namespace Velmora {

namespace {

const char *const kDefaultMusicArchive = "RESOURCE.M09";
const char *const kDefaultSoundBank = "RESOURCE.S09";
const char *const kSpeechArchive = "RESOURCE.004";
const char *const kResidentArchive = "RESOURCE.000";

// Given how the last entry is used, music has cues 0 to 98, banks have samples 0 to 998 and speech
// has samples 0 to 3998.
const uint32 kMusicTableEntries = 100;
const uint32 kBankTableEntries = 1000;
const uint32 kSpeechTableEntries = 4000;
/** Keeps the table's byte size within 32 bits. */
const uint32 kMaxTableEntries = 0x10000;

const int kEffectRate = 11025;
const byte kSigned16Flags = Audio::FLAG_16BITS | Audio::FLAG_LITTLE_ENDIAN;
const byte kUnsigned8Flags = Audio::FLAG_UNSIGNED;

const uint16 kIntroMusicCue = 13;
// Positional sources stand on this line of the room, and the listener at the
// centre of the 640-pixel view.
const int16 kSourceY = 320;
const int kListenerOffset = 320;

// RESOURCE.000 header: one byte, then 100 chunk offsets, then 100 chunk sizes.
const uint32 kResidentOffsetTable = 1;
const uint32 kResidentSizeTable = 401;
const uint32 kResidentChunkCount = 100;

// Resident effect n, from 1 to 16, plays chunk map[n - 1]. In the full game, effects 1, 5 and 7
// all use chunk 85; the demo map uses only chunks 92, 95 and 96.
const uint8 kFullGameEffectChunks[ResidentSoundEffectPlayer::kEffectCount] = {
	85, 86, 87, 88, 85, 89, 85, 90, 91, 92, 93, 94, 95, 96, 97, 98};
const uint8 kDemoEffectChunks[ResidentSoundEffectPlayer::kEffectCount] = {
	92, 92, 95, 95, 92, 92, 92, 95, 95, 96, 92, 95, 92, 92, 95, 95};

Common::String nameOf(const Common::Path &path) {
	return path.toString('/');
}

int clampLevel(int64 hundredthsOfDb) {
	// The clamp keeps an offset level added in 64 bits within int.
	return (int)std::clamp<int64>(hundredthsOfDb, INT_MIN, INT_MAX);
}

/** Music, speech and bank volume changes, and music plays: setting 100 is -1 dB. */
int standardLevel(uint8 volume) {
	// Each step adds 0.24 dB from -25 dB at 0: 50 gives -1300, 99 gives -124, and every setting
	// from 100 up gives -100.
	return volume <= 99 ? 24 * volume - 2500 : -100;
}

uint8 musicPlayVolume(uint8 volume) {
	return decibelsToMixerVolume(standardLevel(volume));
}

uint8 speechPlayVolume(uint8 volume) {
	// Speech setting 0 is silent, whereas music at 0 still plays at -25 dB.
	return volume == 0 ? 0 : decibelsToMixerVolume(standardLevel(volume));
}

/** Settings above 100 are the game's second, quieter scale that climbs back to -1 dB at 200. */
uint8 bankPlayVolume(uint8 volume) {
	if (volume == 0)
		return 0;
	if (volume <= 100)
		return decibelsToMixerVolume(24 * volume - 2500);
	// For example, 101 gives -4951, 150 gives -2550 and 199 gives -149.
	if (volume <= 199)
		return decibelsToMixerVolume(49 * volume - 9900);
	return decibelsToMixerVolume(-100);
}

uint8 residentPlayVolume(uint8 volume) {
	// Resident effects range from -55 dB at 0 to -30.25 dB at 99, with -30 dB from 100 up.
	return decibelsToMixerVolume(volume <= 99 ? 25 * volume - 5500 : -3000);
}

uint8 offsetVolume(uint8 volume, int dbOffset) {
	// The offset is added in hundredths of a decibel after the standard curve, so setting 50 with
	// offset -200 gives -1500.
	return decibelsToMixerVolume(clampLevel((int64)standardLevel(volume) + dbOffset));
}

Common::Point sourcePoint(int x) {
	// Out-of-range x values are clamped to int16 rather than wrapped.
	return Common::Point((int16)std::clamp(x, INT16_MIN, INT16_MAX), kSourceY);
}

/** The file's size as far as 32-bit offsets can reach; 0 when it cannot be told. */
uint32 readableSize(Common::SeekableReadStream &file) {
	const int64 size = file.size();
	if (size <= 0)
		return 0;
	return (uint32)std::min<int64>(size, UINT32_MAX);
}

bool readUint32At(Common::SeekableReadStream &file, uint32 offset, uint32 &value) {
	if (!file.seek(offset))
		return false;
	value = file.readUint32LE();
	// A read that runs past the end of the file counts as a failure instead of giving a partial
	// value.
	return !file.err() && !file.eos();
}

bool validTableId(const Common::Path &archive, SoundTableKind kind, uint32 entries, uint32 id) {
	// The last entry only closes the one before it.
	if (entries >= 2 && id <= entries - 2)
		return true;
	warning(kind == SoundTableKind::kMusicCues ? "Invalid %s cue id %u" : "Invalid %s sample id %u", nameOf(archive).c_str(), id);
	return false;
}

/** A heap file for the mixer thread to read; null (with the warning) when it does not open. */
Common::File *openArchive(const Common::Path &archive) {
	Common::File *file = new Common::File();
	if (!file->open(archive)) {
		warning("Failed to open %s", nameOf(archive).c_str());
		delete file;
		return nullptr;
	}
	return file;
}

/** Opens `archive` and reads one table span from it; the file is closed again. */
bool lookUpTableSpan(const Common::Path &archive, SoundTableKind kind, uint32 entries, uint32 id, uint32 &start,
                     uint32 &size) {
	if (!validTableId(archive, kind, entries, id))
		return false;
	// A stack file: only two table words are read, and it closes when the function returns.
	Common::File file;
	if (!file.open(archive)) {
		warning("Failed to open %s", nameOf(archive).c_str());
		return false;
	}
	return readSoundTableSpan(file, archive, kind, entries, id, start, size);
}

/**
 * A raw PCM stream over [start, start + size) of `file`, owning it through
 * its sub-stream; null when the host could not make one (the file is then
 * freed with the sub-stream).
 */
Audio::SeekableAudioStream *makeSpanStream(Common::File *file, uint32 start, uint32 size, int rate, byte flags) {
	// With DisposeAfterUse::YES on both layers, the raw stream deletes the sub-stream, which
	// deletes the file.
	Common::SeekableSubReadStream *span =
		new Common::SeekableSubReadStream(file, start, start + size, Common::DisposeAfterUse::YES);
	return Audio::makeRawStream(span, rate, flags, Common::DisposeAfterUse::YES);
}

/**
 * A stream over entry `id` of the offset table of `archive`, with the span
 * it covers; null (after a warning) when the id, the file, the table or the
 * stream fails.
 */
Audio::SeekableAudioStream *openTableSpanStream(const Common::Path &archive, SoundTableKind kind, uint32 entries,
                                                uint32 id, int rate, byte flags, uint32 &start, uint32 &size) {
	if (!validTableId(archive, kind, entries, id))
		return nullptr;
	Common::File *file = openArchive(archive);
	if (!file)
		return nullptr;
	// Until makeSpanStream takes the file, it is owned here and must be deleted on failure.
	if (!readSoundTableSpan(*file, archive, kind, entries, id, start, size)) {
		delete file;
		return nullptr;
	}
	Audio::SeekableAudioStream *stream = makeSpanStream(file, start, size, rate, flags);
	if (!stream)
		warning(kind == SoundTableKind::kMusicCues ? "Failed to create raw stream for %s cue %u"
		                                           : "Failed to create raw stream for %s sample %u",
		        nameOf(archive).c_str(), id);
	return stream;
}

Audio::AudioStream *loopIf(Audio::SeekableAudioStream *stream, bool loop) {
	// A loop count of 0 makes the looping stream repeat without end.
	return loop ? Audio::makeLoopingAudioStream(stream, 0) : stream;
}

Audio::Mixer *hostMixer() {
	return g_system ? g_system->getMixer() : nullptr;
}

} // namespace

bool readSoundTableSpan(Common::SeekableReadStream &file, const Common::Path &archive, SoundTableKind kind, uint32 entries,
                        uint32 id, uint32 &start, uint32 &size) {
	// Capping entries at 0x10000 keeps entries * 4 and id * 4 + 4 within 32 bits.
	if (entries > kMaxTableEntries || !validTableId(archive, kind, entries, id))
		return false;
	const Common::String name = nameOf(archive);
	const bool music = kind == SoundTableKind::kMusicCues;
	const uint32 fileSize = readableSize(file);
	// The whole table must lie in the file, not only the two words that are read.
	if (fileSize < entries * 4) {
		warning("%s is too small for the cue table", name.c_str());
		return false;
	}
	uint32 end = 0;
	// Entry id holds the start and entry id + 1 the end, so values 4000 and 6001 give a 2,001-byte
	// span.
	if (!readUint32At(file, id * 4, start) || !readUint32At(file, id * 4 + 4, end)) {
		warning("Failed to read the cue table of %s", name.c_str());
		return false;
	}
	if (start >= end || end > fileSize) {
		warning(music ? "Invalid %s cue %u span: start=%u end=%u fileSize=%u"
		              : "Invalid %s sample %u span: start=%u end=%u fileSize=%u",
		        name.c_str(), id, start, end, fileSize);
		return false;
	}
	size = end - start;
	if (music) {
		// Music is 16-bit, so an odd length drops its last byte: 2,001 becomes 2,000. A one-byte
		// cue becomes empty and fails.
		size &= ~1u;
		if (size == 0) {
			warning("%s cue %u is empty", name.c_str(), id);
			return false;
		}
	}
	// Sample spans are not rounded, and start < end already makes them non-empty.
	return size != 0;
}

bool readResidentEffectSpan(Common::SeekableReadStream &file, uint8 effect, uint8 chunk, uint32 &start, uint32 &size) {
	const uint32 fileSize = readableSize(file);
	// Only chunks 0 to 99 exist; a larger number would read past the size table.
	if (chunk >= kResidentChunkCount) {
		warning("%s resident effect %u names chunk %u, past the table", kResidentArchive, effect, chunk);
		return false;
	}
	const uint32 sizeEntry = kResidentSizeTable + 4 * chunk;
	// The offset entry, at 1 + 4 * chunk, lies before the size entry, so checking the size entry
	// covers both. For example, chunk 85 reads its offset at byte 341 and its size at byte 741.
	if (sizeEntry > fileSize || fileSize - sizeEntry < 4) {
		warning("%s resident effect %u table entry is out of range", kResidentArchive, effect);
		return false;
	}
	if (!readUint32At(file, kResidentOffsetTable + 4 * chunk, start) || !readUint32At(file, sizeEntry, size)) {
		warning("Failed to read the resident effect %u table entry of %s", effect, kResidentArchive);
		return false;
	}
	// Written as a subtraction so that start + size cannot overflow 32 bits.
	if (start > fileSize || size > fileSize - start) {
		warning("Invalid %s resident effect %u span: start=%u size=%u fileSize=%u", kResidentArchive, effect, start,
		        size, fileSize);
		return false;
	}
	// Resident effects are 16-bit, so the length is made even; a length of zero then means no
	// sound.
	size &= ~1u;
	return size != 0;
}

// MusicPlayer

MusicPlayer::MusicPlayer() : _archive(kDefaultMusicArchive) {
}

MusicPlayer::~MusicPlayer() {
	stop();
}

// Switching archives forgets the last cue, so resumeLastCue cannot replay a cue number against
// another archive's table. Setting the same archive keeps playback going.
void MusicPlayer::setArchive(const Common::Path &name) {
	if (name == _archive)
		return;
	stop();
	_archive = name;
	_lastCue = 0;
	_lastVolume = 100;
	_lastLoop = false;
	_hasLastCue = false;
}

bool MusicPlayer::readCueSpan(const Common::Path &archive, uint16 cue, uint32 &start, uint32 &size) const {
	return lookUpTableSpan(archive, SoundTableKind::kMusicCues, kMusicTableEntries, cue, start, size);
}

bool MusicPlayer::playMusicCue(uint16 cue, uint8 volume, bool loop) {
	// The old cue stops first, even when the new one then fails to open.
	stop();
	uint32 start = 0, size = 0;
	Audio::SeekableAudioStream *stream = openTableSpanStream(_archive, SoundTableKind::kMusicCues, kMusicTableEntries,
	                                                         cue, kEffectRate, kSigned16Flags, start, size);
	if (!stream)
		return false;
	if (!_channel.play(hostMixer(), Audio::Mixer::kMusicSoundType, loopIf(stream, loop), musicPlayVolume(volume),
	                   nullptr, 0, 1.0f, SoundChannel::kPositionAttenuateAndPan))
		return false;

	// The cue is remembered only once the channel has accepted it, so a failed play keeps the
	// previous cue for resumeLastCue.
	_lastCue = cue;
	_lastVolume = volume;
	_lastLoop = loop;
	_hasLastCue = true;
	debugC(1, kDebugResources, "Started music %s cue %u: offset=%u size=%u loop=%u", nameOf(_archive).c_str(), cue,
	       start, size, loop ? 1u : 0u);
	return true;
}

bool MusicPlayer::resumeLastCue() {
	if (!_hasLastCue)
		return false;
	// Restarts the remembered cue from its beginning on a new stream.
	return playMusicCue(_lastCue, _lastVolume, _lastLoop);
}

void MusicPlayer::playIntroMusic() {
	// Switching to the default archive first forgets any cue from another archive; the intro then
	// plays once at setting 100.
	setArchive(kDefaultMusicArchive);
	playMusicCue(kIntroMusicCue, 100, false);
}

void MusicPlayer::setVolume(uint8 volume, int dbOffset) {
	// Only the setting is remembered for resumeLastCue; the dB offset applies to the running
	// channel alone.
	_lastVolume = volume;
	_channel.setVolume(offsetVolume(volume, dbOffset));
}

void MusicPlayer::stop() {
	_channel.stop();
}

bool MusicPlayer::isPlaying() const {
	return _channel.isPlaying();
}

// SpeechPlayer

SpeechPlayer::SpeechPlayer(Common::Language language, bool speechAvailable, bool positional)
	: _speechAvailable(speechAvailable), _positional(positional) {
	// Only the Italian release recorded its voices as 16-bit samples.
	if (language == Common::IT_ITA) {
		_sampleRate = 11025;
		_rawFlags = kSigned16Flags;
		_bytesPerSample = 2;
	} else {
		_sampleRate = 22050;
		_rawFlags = kUnsigned8Flags;
		_bytesPerSample = 1;
	}
}

SpeechPlayer::~SpeechPlayer() {
	stop();
}

bool SpeechPlayer::readSampleSpan(uint16 sample, uint32 &start, uint32 &size) const {
	return lookUpTableSpan(kSpeechArchive, SoundTableKind::kSamples, kSpeechTableEntries, sample, start, size);
}

bool SpeechPlayer::playSample(uint16 sample, uint8 volume, bool loop, const Common::Point *position, int listenerX) {
	stop();
	// Cleared before any early return, so a failed play reports a zero duration.
	_lastDurationMs = 0;
	// A game without voice data (the demo) never touches the speech archive.
	if (!_speechAvailable)
		return false;
	const Common::Path archive(kSpeechArchive);
	uint32 start = 0, size = 0;
	Audio::SeekableAudioStream *stream = openTableSpanStream(archive, SoundTableKind::kSamples, kSpeechTableEntries,
	                                                         sample, (int)_sampleRate, _rawFlags, start, size);
	if (!stream)
		return false;
	// Bytes divided by bytes per second, computed in 64 bits. For example, 33,075 bytes at 22050
	// Hz 8-bit give 1,500 ms, and 22,050 bytes at 11025 Hz 16-bit give 1,000 ms.
	const uint32 durationMs = (uint32)((uint64)size * 1000 / ((uint64)_sampleRate * _bytesPerSample));
	if (!_channel.play(hostMixer(), Audio::Mixer::kSpeechSoundType, loopIf(stream, loop), speechPlayVolume(volume),
	                   position, listenerX, 0.0f, SoundChannel::kPositionPanOnly))
		return false;

	// Set only after the channel has accepted the stream.
	_lastDurationMs = durationMs;
	debugC(1, kDebugResources,
	       "Started speech %s sample %u: offset=%u size=%u format=%u-bit/%uHz duration=%u ms loop=%u", kSpeechArchive,
	       sample, start, size, 8u * _bytesPerSample, _sampleRate, durationMs, loop ? 1u : 0u);
	return true;
}

bool SpeechPlayer::playSampleAt(uint16 sample, int x, int viewportX, uint8 volume) {
	const Common::Point source = sourcePoint(x);
	// Without positional sound no source point is passed. The listener stands 320 pixels right of
	// the view's left edge.
	return playSample(sample, volume, false, _positional ? &source : nullptr, viewportX + kListenerOffset);
}

void SpeechPlayer::setViewportPosition(int viewportX) {
	// Moves the listener with the view so the pan follows scrolling.
	_channel.setListenerPosition(viewportX + kListenerOffset);
}

void SpeechPlayer::setVolume(uint8 volume, int dbOffset) {
	_channel.setVolume(offsetVolume(volume, dbOffset));
}

void SpeechPlayer::stop() {
	_channel.stop();
}

bool SpeechPlayer::isPlaying() const {
	return _channel.isPlaying();
}

// SoundBank0Player

SoundBank0Player::SoundBank0Player() : _archive(kDefaultSoundBank) {
}

SoundBank0Player::~SoundBank0Player() {
	stop();
}

void SoundBank0Player::setArchive(const Common::Path &name) {
	if (name == _archive)
		return;
	stop();
	_archive = name;
}

bool SoundBank0Player::readSampleSpan(uint16 sample, uint32 &start, uint32 &size) const {
	return lookUpTableSpan(_archive, SoundTableKind::kSamples, kBankTableEntries, sample, start, size);
}

bool SoundBank0Player::playSample(uint16 sample, uint8 volume, bool loop) {
	stop();
	uint32 start = 0, size = 0;
	Audio::SeekableAudioStream *stream = openTableSpanStream(_archive, SoundTableKind::kSamples, kBankTableEntries,
	                                                         sample, kEffectRate, kUnsigned8Flags, start, size);
	if (!stream)
		return false;
	if (!_channel.play(hostMixer(), Audio::Mixer::kSFXSoundType, loopIf(stream, loop), bankPlayVolume(volume), nullptr,
	                   0, 1.0f, SoundChannel::kPositionAttenuateAndPan))
		return false;

	debugC(1, kDebugResources, "Started sound %s sample %u: offset=%u size=%u loop=%u", nameOf(_archive).c_str(),
	       sample, start, size, loop ? 1u : 0u);
	return true;
}

bool SoundBank0Player::playSampleLooping(uint16 sample, uint8 volume) {
	return playSample(sample, volume, true);
}

void SoundBank0Player::setVolume(uint8 volume) {
	// Uses the standard curve, not bankPlayVolume, so every setting from 100 up gives -1 dB here.
	_channel.setVolume(decibelsToMixerVolume(standardLevel(volume)));
}

void SoundBank0Player::stop() {
	_channel.stop();
}

bool SoundBank0Player::isPlaying() const {
	return _channel.isPlaying();
}

// ResidentSoundEffectPlayer

namespace {

bool validEffect(uint8 effect) {
	// Effects are numbered 1 to 16, and the channel and chunk index is effect - 1.
	return effect >= 1 && effect <= ResidentSoundEffectPlayer::kEffectCount;
}

} // namespace

ResidentSoundEffectPlayer::ResidentSoundEffectPlayer(bool demo, bool positional)
	: _chunkMap(demo ? kDemoEffectChunks : kFullGameEffectChunks), _positional(positional) {
}

ResidentSoundEffectPlayer::~ResidentSoundEffectPlayer() {
	stop();
}

uint8 ResidentSoundEffectPlayer::chunkOf(uint8 effect) const {
	// Gives 0 for an invalid effect; no map contains chunk 0.
	return validEffect(effect) ? _chunkMap[effect - 1] : 0;
}

const SoundChannel &ResidentSoundEffectPlayer::channel(uint8 effect) const {
	// Only valid numbers may be passed, because there is no fallback channel.
	assert(validEffect(effect));
	return _channels[effect - 1];
}

bool ResidentSoundEffectPlayer::readSampleSpan(uint8 effect, uint32 &start, uint32 &size) const {
	// Effect 0 means no sound and fails without a warning; other out-of-range numbers warn.
	if (effect == 0)
		return false;
	if (!validEffect(effect)) {
		warning("Invalid %s resident effect id %u", kResidentArchive, effect);
		return false;
	}
	Common::File file;
	if (!file.open(kResidentArchive)) {
		warning("Failed to open %s", kResidentArchive);
		return false;
	}
	return readResidentEffectSpan(file, effect, chunkOf(effect), start, size);
}

bool ResidentSoundEffectPlayer::playSample(uint8 effect, uint8 volume, const Common::Point *position, int listenerX) {
	if (effect == 0)
		return false;
	if (!validEffect(effect)) {
		warning("Invalid %s resident effect id %u", kResidentArchive, effect);
		return false;
	}
	Common::File *file = openArchive(kResidentArchive);
	if (!file)
		return false;
	uint32 start = 0, size = 0;
	if (!readResidentEffectSpan(*file, effect, chunkOf(effect), start, size)) {
		delete file;
		return false;
	}
	// Resident effects are 16-bit signed little-endian at 11025 Hz and never loop.
	Audio::SeekableAudioStream *stream = makeSpanStream(file, start, size, kEffectRate, kSigned16Flags);
	if (!stream) {
		warning("Failed to create raw stream for %s resident effect %u", kResidentArchive, effect);
		return false;
	}
	// Each effect replaces only its own earlier sound; the other fifteen play on.
	if (!_channels[effect - 1].play(hostMixer(), Audio::Mixer::kSFXSoundType, stream, residentPlayVolume(volume),
	                                position, listenerX, 0.0f, SoundChannel::kPositionPanOnly))
		return false;

	debugC(1, kDebugResources, "Started resident sound %s effect %u: offset=%u size=%u", kResidentArchive, effect,
	       start, size);
	return true;
}

bool ResidentSoundEffectPlayer::playSampleAt(uint8 effect, int x, int viewportX, uint8 volume) {
	const Common::Point source = sourcePoint(x);
	return playSample(effect, volume, _positional ? &source : nullptr, viewportX + kListenerOffset);
}

void ResidentSoundEffectPlayer::stopSample(uint8 effect) {
	if (validEffect(effect))
		_channels[effect - 1].stop();
}

void ResidentSoundEffectPlayer::stop() {
	// Stops every effect channel, not only the most recent one.
	for (SoundChannel &channel : _channels)
		channel.stop();
}

void ResidentSoundEffectPlayer::setViewportPosition(int viewportX) {
	for (SoundChannel &channel : _channels)
		channel.setListenerPosition(viewportX + kListenerOffset);
}

bool ResidentSoundEffectPlayer::isPlaying(uint8 effect) const {
	// An invalid effect reports not playing, where channel() would assert instead.
	return validEffect(effect) && _channels[effect - 1].isPlaying();
}

} // namespace Velmora
