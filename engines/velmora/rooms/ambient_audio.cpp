/*
 * Builds the ambient audio profiles rooms use and plays them. Room time is accumulated, and every
 * kAmbientPeriodMs the scene's profile is applied once: first to the ambient sound on sound player
 * 1, then to the gameplay music. Sound and music each start something new only when their player
 * is idle, and they draw random cues that avoid repeating the last one. The current music cue is
 * kept in the engine's gameplay state rather than in the scene. Ambience uses sound players 1 to 3
 * only; player 0 is never touched here.
 */
#include "rooms/ambient_audio.h"

#include "gameplay_state.h"
#include "rooms/playable_scene.h"
#include "velmora.h"

namespace Velmora {

namespace {

const uint8 kLoopingAmbientSample = 11;
const uint8 kLoopingAmbientFixedCue = 15;
const uint8 kLoopingAmbientFirstCue = 12;
const uint8 kLoopingAmbientCueCount = 3;
const uint8 kMineFirstSample = 13;
const uint8 kMineSampleCount = 8;
const uint8 kMineSampleChance = 25;
const uint8 kMineSoundVolume = 10;
// Indexed by sample minus kMineFirstSample. Sample 16 plays at volume 2 and sample 20 at 100; the
// other six play at 10.
const uint8 kMineSampleVolumes[kMineSampleCount] = {10, 10, 10, 2, 10, 10, 10, 100};
const uint8 kMineMusicVolume = 100;
const uint8 kAmbientChannels = 3;

} // namespace

AmbientAudioProfile createLoopingAmbientAudioProfile(uint8 volume) {
	AmbientAudioProfile p;
	p.periodMs = kAmbientPeriodMs;
	p.soundMode = AmbientAudioProfile::kLoopingSound;
	p.loopingSample = kLoopingAmbientSample;
	p.soundVolume = volume;
	p.musicMode = AmbientAudioProfile::kFixedAndRandomMusic;
	p.fixedMusicCue = kLoopingAmbientFixedCue;
	p.firstRandomMusicCue = kLoopingAmbientFirstCue;
	p.randomMusicCueCount = kLoopingAmbientCueCount;
	p.musicCueVolume = volume;
	return p;
}

AmbientAudioProfile createRandomAmbientAudioProfile(uint8 firstSample, uint8 sampleCount, uint8 soundVolume,
                                                    uint8 sampleChance, uint8 firstMusicCue, uint8 musicCueCount,
                                                    uint8 musicVolume, uint8 musicChance) {
	AmbientAudioProfile p;
	p.periodMs = kAmbientPeriodMs;
	p.soundMode = AmbientAudioProfile::kRandomSounds;
	p.firstRandomSample = firstSample;
	p.randomSampleCount = sampleCount;
	p.soundVolume = soundVolume;
	p.randomSampleChance = sampleChance;
	p.musicMode = AmbientAudioProfile::kRandomMusic;
	p.firstRandomMusicCue = firstMusicCue;
	p.randomMusicCueCount = musicCueCount;
	p.musicCueVolume = musicVolume;
	p.randomMusicChance = musicChance;
	return p;
}

AmbientAudioProfile createMineAmbientAudioProfile(uint8 firstMusicCue, uint8 musicCueCount, uint8 musicChance) {
	// Builds on the random profile, then attaches the per-sample volume table. Its length equals
	// the sample count, so every sample that can be drawn has an entry.
	AmbientAudioProfile p = createRandomAmbientAudioProfile(kMineFirstSample, kMineSampleCount, kMineSoundVolume,
	                                                        kMineSampleChance, firstMusicCue, musicCueCount,
	                                                        kMineMusicVolume, musicChance);
	p.sampleVolumes = kMineSampleVolumes;
	p.sampleVolumeCount = kMineSampleCount;
	return p;
}

// --- The room's ambient services ----------------------------------------------------

AmbientAudioProfile PlayableScene::ambientAudioProfile() const {
	// Plays looping sample 11 at volume 100, with fixed music cue 15 taking turns with random cues
	// 12 to 14.
	return createLoopingAmbientAudioProfile(100);
}

void PlayableScene::updateAmbientAudioAndMusicCues(uint32 elapsedMs) {
	const AmbientAudioProfile profile = ambientAudioProfile();
	if (profile.periodMs == 0)
		return;
	// Only one application runs per call, however much time has passed. With a 250 ms period, 100
	// ms stored and 600 ms passed, t is 700: one update runs and 200 ms carry over.
	const uint32 t = _ambientElapsedMs + elapsedMs;
	if (t < profile.periodMs) {
		_ambientElapsedMs = t;
		return;
	}
	_ambientElapsedMs = t % profile.periodMs;
	updateAmbientSoundCue(profile);
	updateAmbientMusicCue(profile);
}

uint8 PlayableScene::drawAmbientCue(uint8 first, uint8 count, uint8 avoid) {
	// Redrawn only while another cue can come out: a range of one is taken as it is.
	uint8 cue;
	// getRandomNumber(count - 1) yields 0 to count - 1, so the cue lies in first to first + count
	// - 1. Both callers reject count 0 before they get here.
	do
		cue = (uint8)(first + _random.getRandomNumber(count - 1));
	while (count > 1 && cue == avoid);
	return cue;
}

void PlayableScene::updateAmbientSoundCue(const AmbientAudioProfile &profile) {
	SoundBank0Player &player = _soundPlayers[1];
	// An idle player is the only trigger. A looping sample keeps the player busy, so it is started
	// once and then left alone.
	if (player.isPlaying())
		return;
	if (profile.soundMode == AmbientAudioProfile::kLoopingSound) {
		player.playSampleLooping(profile.loopingSample, profile.soundVolume);
		return;
	}
	if (profile.soundMode != AmbientAudioProfile::kRandomSounds || profile.randomSampleCount == 0 ||
	    profile.randomSampleChance == 0)
		return;
	// Passes with a chance of 1 in randomSampleChance. With the mine value of 25, a new sample
	// starts on average about once every 25 periods of 250 ms.
	if (_random.getRandomNumber(profile.randomSampleChance - 1) != 0)
		return;
	// The outgoing cue is kept so that the next draw cannot repeat it back to back.
	_ambientPreviousSoundCue = _ambientSoundCue;
	_ambientSoundCue = drawAmbientCue(profile.firstRandomSample, profile.randomSampleCount, _ambientPreviousSoundCue);
	// The uint8 cast wraps the offset to a byte. Any cue outside the volume table falls back to
	// soundVolume.
	const uint32 index = (uint8)(_ambientSoundCue - profile.firstRandomSample);
	const uint8 volume =
	    profile.sampleVolumes && index < profile.sampleVolumeCount ? profile.sampleVolumes[index] : profile.soundVolume;
	player.playSample(_ambientSoundCue, volume, false);
}

void PlayableScene::updateAmbientMusicCue(const AmbientAudioProfile &profile) {
	MusicPlayer &music = _engine->gameplayMusic();
	if (music.isPlaying())
		return;
	uint8 &current = _engine->gameplayState().ambientMusicCue;
	uint8 next;
	if (profile.musicMode == AmbientAudioProfile::kFixedAndRandomMusic) {
		// Alternates cues. When the fixed cue is not the current one, it plays next. Once it has
		// played, a random cue follows that avoids the cue heard before the fixed one, for example
		// 15, 13, 15, 12.
		if (profile.fixedMusicCue != current) {
			next = profile.fixedMusicCue;
		} else {
			if (profile.randomMusicCueCount == 0)
				return;
			next = drawAmbientCue(profile.firstRandomMusicCue, profile.randomMusicCueCount, _ambientPreviousMusicCue);
		}
	} else if (profile.musicMode == AmbientAudioProfile::kRandomMusic) {
		if (profile.randomMusicCueCount == 0 || profile.randomMusicChance == 0 ||
		    _random.getRandomNumber(profile.randomMusicChance - 1) != 0)
			return;
		// Pure random mode avoids the cue that is playing now instead.
		next = drawAmbientCue(profile.firstRandomMusicCue, profile.randomMusicCueCount, current);
	} else {
		return;
	}
	// Both cue memories change only when a cue actually starts.
	_ambientPreviousMusicCue = current;
	current = next;
	music.playMusicCue(next, profile.musicCueVolume, false);
}

void PlayableScene::ensureAmbientSoundCuePlaying(uint8 channel, uint16 sample, uint8 volume) {
	if (channel >= kAmbientChannels)
		return;
	// Channels 0 to 2 map to sound players 1 to 3; higher channels are ignored.
	SoundBank0Player &player = _soundPlayers[channel + 1];
	if (!player.isPlaying())
		player.playSample(sample, volume, false);
}

void PlayableScene::stopAmbientSoundCues() {
	// Stops players 1 to 3 only, so a sample on player 0 keeps playing.
	for (uint8 channel = 1; channel <= kAmbientChannels; channel++)
		_soundPlayers[channel].stop();
}

} // namespace Velmora
