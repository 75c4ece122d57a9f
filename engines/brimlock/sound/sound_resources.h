#ifndef BRIMLOCK_SOUND_SOUND_RESOURCES_H
#define BRIMLOCK_SOUND_SOUND_RESOURCES_H

#include "common/array.h"

#include "resources/base_resource.h"

namespace Audio {
class AudioStream;
class RewindableAudioStream;
} // namespace Audio

namespace Brimlock {

/** A WAV sample played from the resource's own bytes, with its length in engine ticks. */
class BaseSoundResource : public BaseResource {
public:
	/** Plays the sample once; the resource must stay loaded while the stream plays. */
	Audio::RewindableAudioStream *createAudioStream() const;
	/** Plays the sample `loops` times, without end for 0. */
	Audio::AudioStream *createLoopingAudioStream(uint loops) const;

	Common::Array<byte> _data;
	int16 _lengthInTicks = 0;

protected:
	/** Length in ticks of a resource stream of `size` bytes. */
	static int16 ticksForSize(uint64 size);
};

/** Sound effects, digital music and speech without lip sync: the entry is one WAV file. */
class SoundResource : public BaseSoundResource {
public:
	void load(Common::MemoryReadStream &stream) override;
};

struct LipSyncItem {
	uint8 index = 0;
	uint8 duration = 0;
};

struct LipSyncChannel {
	bool flag = false;
	int16 parentChannel = -1;
	int16 parentFrameMultiplier = 0;
	Common::Array<LipSyncItem> items;
};

/** Speech with the mouth channels that move a lip-sync animation along with it. */
class LipSyncSoundResource : public BaseSoundResource {
public:
	void load(Common::MemoryReadStream &stream) override;

	uint32 _timeScale = 0;
	Common::Array<LipSyncChannel> _channels;
};

/** MIDI music: the game's HMP format converted to a Standard MIDI File when loaded. */
class MidiResource : public BaseResource {
public:
	void load(Common::MemoryReadStream &stream) override;

	/** Empty when the conversion failed. */
	Common::Array<byte> _data;
};

/**
 * Converts an "HMIMIDIP" file into a format-1 Standard MIDI File at 192
 * ticks per quarter behind a tempo track. False, with a warning, for damaged
 * data; `smf` is then empty.
 */
bool convertHMPtoSMF(const byte *data, uint32 size, Common::Array<byte> &smf);

} // namespace Brimlock

#endif
