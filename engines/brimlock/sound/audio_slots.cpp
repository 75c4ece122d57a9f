/*
 * Two fixed tables of audio slots, one for sound effects and one for music; each slot holds a
 * resource-cache slot, with a negative value marking it free, plus a mixer handle for playback.
 * Sounds go into the first free slot, while music always loads into slot 0. A music slot is played
 * through the MIDI player or as a digital stream, depending on the shared _digitalMusic flag at
 * the moment it is loaded. Suspend stops playback but keeps enough state for resume to start it
 * again. switchMusicType reloads each loaded piece in the other form.
 */
#include "sound/audio_slots.h"

#include "audio/audiostream.h"
#include "common/textconsole.h"

#include "resources/resource_manager.h"
#include "sound/midi_player.h"
#include "sound/sound_resources.h"

namespace Brimlock {

namespace {

const int16 kSoundResourceType = 12;
const int16 kMidiResourceType = 13;

} // namespace

// Maps a percentage to the mixer's 0 to 255 range, rounding down: 50 gives 50 * 255 / 100 = 127.
// Any value of 100 or more gives 255.
byte mixerVolumeForPercent(uint32 percent) {
	return percent >= 100 ? 255 : (byte)(percent * 255 / 100);
}

// ---- sound effects ----

SoundSlotTable::SoundSlotTable(ResourceManager *resourceManager, Audio::Mixer *mixer)
    : _resourceManager(resourceManager), _mixer(mixer) {}

// Every per-slot method goes through this lookup, so an index outside the table, or a slot with
// nothing loaded, is silently ignored.
SoundSlot *SoundSlotTable::loaded(int16 slot) {
	if (slot < 0 || slot >= kSoundSlotCount || _slots[slot].cacheSlot < 0)
		return nullptr;
	return &_slots[slot];
}

void SoundSlotTable::stopHandle(SoundSlot &s) {
	if (_mixer && _mixer->isSoundHandleActive(s.soundHandle))
		_mixer->stopHandle(s.soundHandle);
}

int16 SoundSlotTable::loadSound(const Common::String &pakName, int16 pakSlot, bool keep) {
	int16 index = 0;
	// A linear scan finds the first slot whose cacheSlot is negative. If the table is full,
	// error() ends the run.
	while (index < kSoundSlotCount && _slots[index].cacheSlot >= 0)
		index++;
	if (index == kSoundSlotCount)
		error("ObjectStorage::getFreeSlot() No free slots found");
	SoundSlot &s = _slots[index];
	s.cacheSlot = _resourceManager->load<SoundResource>(pakName, pakSlot, kSoundResourceType);
	s.keep = keep;
	s.endlessLoop = false;
	// Clearing volumeSet makes the next start() play at 100, whatever volume an earlier sound in
	// this slot had.
	s.volumeSet = false;
	return index;
}

void SoundSlotTable::release(SoundSlot &s) {
	// Playback stops before the resource is unloaded. A cacheSlot of -1 returns the slot to the
	// free pool.
	stopHandle(s);
	s.endlessLoop = false;
	_resourceManager->unload(s.cacheSlot);
	s.cacheSlot = -1;
}

void SoundSlotTable::unloadSound(int16 slot) {
	SoundSlot *s = loaded(slot);
	if (!s)
		return;
	release(*s);
	// The unload callback runs only for a single unload. unloadSounds releases slots without
	// calling it.
	if (_onUnloadSound)
		_onUnloadSound(slot);
}

void SoundSlotTable::unloadSounds(bool all) {
	for (SoundSlot &s : _slots)
		if (s.cacheSlot >= 0 && (all || !s.keep))
			release(s);
}

void SoundSlotTable::start(int16 slot, bool looping, int16 loops) {
	SoundSlot *s = loaded(slot);
	if (!s)
		return;
	// Any earlier playback on this slot is stopped first, so each slot plays at most one stream at
	// a time.
	stopHandle(*s);
	s->endlessLoop = false;
	if (!s->volumeSet) {
		s->volume = 100;
		s->volumeSet = true;
	}
	const SoundResource *sound = _resourceManager->get<SoundResource>(s->cacheSlot);
	Audio::AudioStream *stream;
	if (looping) {
		// Only loops == 0 marks an endless loop, and only an endless loop is restarted by
		// resumeSounds. A positive count is passed on, and a negative count becomes 0.
		s->endlessLoop = loops == 0;
		stream = sound->createLoopingAudioStream(loops > 0 ? (uint)loops : 0);
	} else {
		stream = sound->createAudioStream();
	}
	// The mixer takes the stream. Without a mixer, the stream is deleted here.
	if (stream && _mixer)
		_mixer->playStream(Audio::Mixer::kSFXSoundType, &s->soundHandle, stream, -1, mixerVolumeForPercent(s->volume));
	else
		delete stream;
}

void SoundSlotTable::playSound(int16 slot) {
	// The loop count is ignored when looping is false.
	start(slot, false, 1);
}

void SoundSlotTable::playLoopingSound(int16 slot, int16 loops) {
	start(slot, true, loops);
}

void SoundSlotTable::stopSound(int16 slot) {
	SoundSlot *s = loaded(slot);
	if (!s)
		return;
	stopHandle(*s);
	s->endlessLoop = false;
}

bool SoundSlotTable::isSoundPlaying(int16 slot) const {
	// Checked by hand because loaded() is non-const and cannot be called from this const method.
	if (slot < 0 || slot >= kSoundSlotCount || _slots[slot].cacheSlot < 0 || !_mixer)
		return false;
	return _mixer->isSoundHandleActive(_slots[slot].soundHandle);
}

void SoundSlotTable::setSoundVolume(int16 slot, uint32 percent) {
	SoundSlot *s = loaded(slot);
	if (!s)
		return;
	// The volume is kept even while the slot is silent, and volumeSet stops start() from resetting
	// it to 100.
	s->volume = percent;
	s->volumeSet = true;
	if (_mixer && _mixer->isSoundHandleActive(s->soundHandle))
		_mixer->setChannelVolume(s->soundHandle, mixerVolumeForPercent(percent));
}

void SoundSlotTable::suspendSounds() {
	// Only the handles stop. endlessLoop stays set, which is how resumeSounds later finds the
	// endless loops; one-shot and counted sounds are not resumed.
	for (SoundSlot &s : _slots)
		if (s.cacheSlot >= 0)
			stopHandle(s);
}

void SoundSlotTable::resumeSounds() {
	for (int16 i = 0; i < kSoundSlotCount; i++) {
		if (_slots[i].cacheSlot >= 0 && _slots[i].endlessLoop) {
			// Set so that start() keeps the stored volume instead of resetting it to 100.
			_slots[i].volumeSet = true;
			playLoopingSound(i, 0);
		}
	}
}

// ---- music ----

MusicSlotTable::MusicSlotTable(ResourceManager *resourceManager, Audio::Mixer *mixer, MidiPlayer *midiPlayer,
                               bool &digitalMusic)
    : _resourceManager(resourceManager), _mixer(mixer), _midiPlayer(midiPlayer), _digitalMusic(digitalMusic) {}

MusicSlot *MusicSlotTable::loaded(int16 slot) {
	if (slot < 0 || slot >= kMusicSlotCount || _slots[slot].cacheSlot < 0)
		return nullptr;
	return &_slots[slot];
}

const MusicSlot *MusicSlotTable::loaded(int16 slot) const {
	// The const lookup reuses the non-const one instead of repeating its checks.
	return const_cast<MusicSlotTable *>(this)->loaded(slot);
}

void MusicSlotTable::stop(MusicSlot &s) {
	// A MIDI slot stops the player as a whole, because stopMusic takes no slot.
	if (!s.digital) {
		if (_midiPlayer)
			_midiPlayer->stopMusic();
	} else if (_mixer && _mixer->isSoundHandleActive(s.soundHandle)) {
		_mixer->stopHandle(s.soundHandle);
	}
	// Clearing suspended here is why suspendMusics has to record the playing state before calling
	// stop.
	s.playing = false;
	s.suspended = false;
}

void MusicSlotTable::release(MusicSlot &s) {
	stop(s);
	_resourceManager->unload(s.cacheSlot);
	s.cacheSlot = -1;
}

void MusicSlotTable::loadInto(MusicSlot &s, const Common::String &pakName, int16 pakSlot, bool keep) {
	if (s.cacheSlot >= 0)
		release(s);
	// The form is fixed at load time from the shared flag. A digital load swaps the first
	// character of the pak name for 'W', e.g. "XSONG" becomes "WSONG".
	s.digital = _digitalMusic;
	if (s.digital) {
		Common::String digitalPak = pakName;
		if (!digitalPak.empty())
			digitalPak.setChar('W', 0);
		s.cacheSlot = _resourceManager->load<SoundResource>(digitalPak, pakSlot, kSoundResourceType);
	} else {
		s.cacheSlot = _resourceManager->load<MidiResource>(pakName, pakSlot, kMidiResourceType);
	}
	s.keep = keep;
	s.playing = false;
	s.suspended = false;
	s.volumeSet = false;
	s.loop = false;
	s.loopCount = 0;
}

int16 MusicSlotTable::loadMusic(const Common::String &pakName, int16 pakSlot, bool keep) {
	// Whatever slot 0 held is released and replaced; the result is always 0.
	loadInto(_slots[0], pakName, pakSlot, keep);
	return 0;
}

void MusicSlotTable::unloadMusic(int16 slot) {
	if (MusicSlot *s = loaded(slot))
		release(*s);
}

void MusicSlotTable::unloadMusics(bool all) {
	for (MusicSlot &s : _slots)
		if (s.cacheSlot >= 0 && (all || !s.keep))
			release(s);
}

void MusicSlotTable::playMusic(int16 slot, bool loop, int16 loopCount) {
	MusicSlot *s = loaded(slot);
	if (!s)
		return;
	stop(*s);
	if (!s->volumeSet) {
		s->volume = 100;
		s->volumeSet = true;
	}
	s->playing = true;
	s->suspended = false;
	s->loop = loop;
	s->loopCount = loopCount;
	if (!s->digital) {
		if (_midiPlayer)
			_midiPlayer->playMusic(_resourceManager->get<MidiResource>(s->cacheSlot), (int)s->volume, loop);
		return;
	}
	// Play counts for digital music: not looping gives 1; looping with loopCount 2 gives 3;
	// looping with a count of 0 or less gives 0, the value start() uses for an endless loop. MIDI
	// receives only the loop flag, not the count.
	const uint plays = !loop ? 1 : loopCount > 0 ? (uint)loopCount + 1 : 0;
	Audio::AudioStream *stream = _resourceManager->get<SoundResource>(s->cacheSlot)->createLoopingAudioStream(plays);
	if (stream && _mixer)
		_mixer->playStream(Audio::Mixer::kMusicSoundType, &s->soundHandle, stream, -1, mixerVolumeForPercent(s->volume));
	else
		delete stream;
}

void MusicSlotTable::stopMusic(int16 slot) {
	if (MusicSlot *s = loaded(slot))
		stop(*s);
}

bool MusicSlotTable::isMusicPlaying(int16 slot) const {
	const MusicSlot *s = loaded(slot);
	if (!s)
		return false;
	// MIDI relies on the playing flag. Digital music asks the mixer, so a finished stream reads as
	// not playing even though the flag stays true.
	if (!s->digital)
		return s->playing;
	return _mixer && _mixer->isSoundHandleActive(s->soundHandle);
}

void MusicSlotTable::setMusicVolume(int16 slot, uint32 percent) {
	MusicSlot *s = loaded(slot);
	if (!s)
		return;
	s->volume = percent;
	s->volumeSet = true;
	// The new volume is stored either way; it is applied now only while the playing flag is set,
	// and otherwise on the next playMusic.
	if (!s->playing)
		return;
	if (!s->digital) {
		if (_midiPlayer)
			_midiPlayer->setVolume((int)percent);
	} else if (_mixer && _mixer->isSoundHandleActive(s->soundHandle)) {
		_mixer->setChannelVolume(s->soundHandle, mixerVolumeForPercent(percent));
	}
}

void MusicSlotTable::suspendMusics() {
	for (int16 i = 0; i < kMusicSlotCount; i++) {
		MusicSlot *s = loaded(i);
		if (!s)
			continue;
		// The playing state is read before stop(), since stop() clears both playing and suspended.
		const bool wasPlaying = isMusicPlaying(i);
		stop(*s);
		s->suspended = wasPlaying;
	}
}

void MusicSlotTable::resumeMusics() {
	for (int16 i = 0; i < kMusicSlotCount; i++) {
		MusicSlot *s = loaded(i);
		if (!s || !s->suspended)
			continue;
		// After a suspension the playing flag is false, so this only stores the volume; playMusic
		// then plays at it.
		setMusicVolume(i, s->volume);
		playMusic(i, s->loop, s->loopCount);
	}
}

void MusicSlotTable::switchMusicType(bool digital) {
	// Each piece is reloaded into its own slot in the other kind, keeping its volume and loop.
	for (int16 i = 0; i < kMusicSlotCount; i++) {
		MusicSlot *s = loaded(i);
		if (!s)
			continue;
		// The pak name and slot are read before release() unloads the cache slot they come from.
		// The first character becomes 'M'; a digital reload turns it back into 'W', e.g. "WSONG"
		// becomes "MSONG" and loads again as "WSONG".
		Common::String midiPak = _resourceManager->getPakName(s->cacheSlot);
		if (!midiPak.empty())
			midiPak.setChar('M', 0);
		const int16 pakSlot = _resourceManager->getPakSlot(s->cacheSlot);
		const bool wasPlaying = isMusicPlaying(i);
		const MusicSlot remembered = *s;
		release(*s);
		// Must be set before loadInto, because loadInto reads it to choose the form.
		_digitalMusic = digital;
		loadInto(*s, midiPak, pakSlot, remembered.keep);
		// loadInto clears volumeSet, so the volume saved in the copy is put back here.
		if (remembered.volumeSet) {
			s->volume = remembered.volume;
			s->volumeSet = true;
		}
		if (wasPlaying)
			playMusic(i, remembered.loop, remembered.loopCount);
	}
	// Also sets the flag when no slot is loaded and the loop changed nothing.
	_digitalMusic = digital;
}

} // namespace Brimlock
