// Fuzzes the sound and lip-sync speech readers; every channel and item read
// must come from the entry.

#include "audio/audiostream.h"
#include "sound/sound_resources.h"

#include "brimlock_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	BrimlockFuzz::setUp();
	if (size > (1u << 20))
		return 0;
	Brimlock::LipSyncSoundResource speech;
	if (BrimlockFuzz::loadResource(speech, data, size)) {
		BrimlockFuzz::check(speech._data.size() <= size);
		size_t items = 0;
		for (const Brimlock::LipSyncChannel &channel : speech._channels)
			items += channel.items.size();
		BrimlockFuzz::check(9 * speech._channels.size() + 2 * items <= size);
	}
	Brimlock::SoundResource sound;
	if (BrimlockFuzz::loadResource(sound, data, size)) {
		Audio::AudioStream *stream = sound.createLoopingAudioStream(2);
		delete stream;
	}
	return 0;
}
