#ifndef VELMORA_ROOMS_AMBIENT_AUDIO_H
#define VELMORA_ROOMS_AMBIENT_AUDIO_H

#include "common/types.h"

namespace Velmora {

/** What a room wants of ambient sound and music, applied every `periodMs`. */
struct AmbientAudioProfile {
	enum SoundMode : uint32 { kNoSound = 0, kLoopingSound = 1, kRandomSounds = 2 };
	enum MusicMode : uint32 { kNoMusic = 0, kFixedAndRandomMusic = 1, kRandomMusic = 2 };

	uint32 periodMs = 0; ///< 0 = never applied
	uint32 soundMode = kNoSound;
	uint8 loopingSample = 0;
	uint8 firstRandomSample = 0;
	uint8 randomSampleCount = 0;
	uint8 randomSampleChance = 0; ///< a new sample starts with chance 1 in this per application
	uint8 soundVolume = 0;
	const uint8 *sampleVolumes = nullptr; ///< per sample from firstRandomSample, may be null
	uint8 sampleVolumeCount = 0;
	uint32 musicMode = kNoMusic;
	uint8 fixedMusicCue = 0;
	uint8 firstRandomMusicCue = 0;
	uint8 randomMusicCueCount = 0;
	uint8 randomMusicChance = 0;
	uint8 musicCueVolume = 0;
};

static const uint32 kAmbientPeriodMs = 250;

AmbientAudioProfile createLoopingAmbientAudioProfile(uint8 volume);
AmbientAudioProfile createRandomAmbientAudioProfile(uint8 firstSample, uint8 sampleCount, uint8 soundVolume,
                                                    uint8 sampleChance, uint8 firstMusicCue, uint8 musicCueCount,
                                                    uint8 musicVolume, uint8 musicChance);
AmbientAudioProfile createMineAmbientAudioProfile(uint8 firstMusicCue, uint8 musicCueCount, uint8 musicChance);

} // namespace Velmora

#endif
