/*
 * Keeps chapter 8's shore ambience going each frame, with a background sample always playing on
 * channel 1 and occasional accents rolled for on channel 2. It also builds the random-music
 * profile these rooms share.
 */
#include "chapter8/shore_sounds.h"

#include "rooms/playable_scene.h"
#include "sound/audio_players.h"

namespace Velmora {

namespace {

/** first + 0..5, drawn again while it equals `last`; remembered in `last`. */
uint8 freshSample(PlayableScene &room, uint8 first, uint8 &last) {
	uint8 sample;
	// Repeats the draw until the sample differs from the previous one. After a reset, last is 0,
	// which lies outside both sample ranges, so the first draw always succeeds.
	do
		sample = (uint8)(first + roomRandom(room, 5));
	while (sample == last);
	last = sample;
	return sample;
}

} // namespace

void ShoreSounds::advance(PlayableScene &room, uint32 elapsedMs, uint8 volume) {
	SoundBank0Player &background = room.soundPlayer(1);
	if (!background.isPlaying())
		background.playSample(freshSample(room, 18, lastBackground), volume, false);
	// clock.advance returns how many whole steps have elapsed, so one long frame rolls for an
	// accent once per step, not once in total.
	for (uint32 steps = clock.advance(elapsedMs); steps > 0; steps--) {
		SoundBank0Player &accents = room.soundPlayer(2);
		if (!accents.isPlaying() && roomRandom(room, 29) == 0)
			accents.playSample(freshSample(room, 12, lastAccent), volume, false);
	}
}

AmbientAudioProfile shoreMusicProfile() {
	AmbientAudioProfile profile;
	profile.periodMs = kAmbientPeriodMs;
	profile.musicMode = AmbientAudioProfile::kRandomMusic;
	profile.firstRandomMusicCue = 12;
	profile.randomMusicCueCount = 1;
	profile.randomMusicChance = 50;
	profile.musicCueVolume = 100;
	return profile;
}

} // namespace Velmora
