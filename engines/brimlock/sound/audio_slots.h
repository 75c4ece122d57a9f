#ifndef BRIMLOCK_SOUND_AUDIO_SLOTS_H
#define BRIMLOCK_SOUND_AUDIO_SLOTS_H

#include "audio/mixer.h"
#include "common/str.h"

#include <functional>

namespace Brimlock {

class MidiPlayer;
class ResourceManager;

const int kSoundSlotCount = 25;
const int kMusicSlotCount = 3;

/** Mixer volume (0-255) of a volume in per cent. */
byte mixerVolumeForPercent(uint32 percent);

struct SoundSlot {
	Audio::SoundHandle soundHandle;
	int16 cacheSlot = -1;
	bool volumeSet = false;
	uint32 volume = 100;
	bool endlessLoop = false;
	bool keep = false;
};

/**
 * The 25 sound effect slots. Operations on a negative index, an index past
 * the table or an empty slot do nothing (queries answer false).
 */
class SoundSlotTable {
public:
	SoundSlotTable(ResourceManager *resourceManager, Audio::Mixer *mixer);

	int16 loadSound(const Common::String &pakName, int16 pakSlot, bool keep);
	void unloadSound(int16 slot);
	void unloadSounds(bool all);
	void playSound(int16 slot);
	void playLoopingSound(int16 slot, int16 loops);
	void stopSound(int16 slot);
	bool isSoundPlaying(int16 slot) const;
	void setSoundVolume(int16 slot, uint32 percent);
	void suspendSounds();
	void resumeSounds();

	SoundSlot &slot(int i) { return _slots[i]; }
	/** Called by unloadSound with the slot index, so actor frame sounds using it go too. */
	std::function<void(int16)> _onUnloadSound;

private:
	ResourceManager *_resourceManager;
	Audio::Mixer *_mixer;
	SoundSlot _slots[kSoundSlotCount];

	SoundSlot *loaded(int16 slot);
	void stopHandle(SoundSlot &s);
	void start(int16 slot, bool looping, int16 loops);
	void release(SoundSlot &s);
};

struct MusicSlot {
	int16 cacheSlot = -1;
	bool volumeSet = false;
	uint32 volume = 100;
	bool playing = false;
	bool suspended = false;
	bool keep = false;
	bool digital = false;
	bool loop = false;
	int16 loopCount = 0;
	Audio::SoundHandle soundHandle;
};

/**
 * The 3 music slots, each a MIDI piece for the MIDI player or a digital piece
 * for the mixer, as the digital-music flag says when the piece is loaded.
 */
class MusicSlotTable {
public:
	MusicSlotTable(ResourceManager *resourceManager, Audio::Mixer *mixer, MidiPlayer *midiPlayer, bool &digitalMusic);

	int16 loadMusic(const Common::String &pakName, int16 pakSlot, bool keep);
	void unloadMusic(int16 slot);
	void unloadMusics(bool all);
	void playMusic(int16 slot, bool loop, int16 loopCount);
	void stopMusic(int16 slot);
	bool isMusicPlaying(int16 slot) const;
	void setMusicVolume(int16 slot, uint32 percent);
	void suspendMusics();
	void resumeMusics();
	void switchMusicType(bool digital);

	MusicSlot &slot(int i) { return _slots[i]; }

private:
	ResourceManager *_resourceManager;
	Audio::Mixer *_mixer;
	MidiPlayer *_midiPlayer;
	bool &_digitalMusic;
	MusicSlot _slots[kMusicSlotCount];

	MusicSlot *loaded(int16 slot);
	const MusicSlot *loaded(int16 slot) const;
	void stop(MusicSlot &s);
	void release(MusicSlot &s);
	void loadInto(MusicSlot &s, const Common::String &pakName, int16 pakSlot, bool keep);
};

} // namespace Brimlock

#endif
