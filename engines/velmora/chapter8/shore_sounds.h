#ifndef VELMORA_CHAPTER8_SHORE_SOUNDS_H
#define VELMORA_CHAPTER8_SHORE_SOUNDS_H

#include "common/types.h"

#include "rooms/ambient_audio.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

class PlayableScene;

/**
 * The shore sounds of chapter 8's rooms: one of samples 18-23 kept playing
 * on the first ambient channel, and every 250 ms a 1-in-30 chance of one of
 * samples 12-17 on the second while it is silent. Neither channel plays the
 * same sample twice in a row.
 */
struct ShoreSounds {
	uint8 lastBackground = 0;
	uint8 lastAccent = 0;
	RoomIntervalTimer clock;

	void reset() {
		lastBackground = 0;
		lastAccent = 0;
		clock.reset(250);
	}
	void advance(PlayableScene &room, uint32 elapsedMs, uint8 volume);
};

/** The rooms' music: while none plays, cue 12 starts with a chance of 1 in 50 every 250 ms. */
AmbientAudioProfile shoreMusicProfile();

} // namespace Velmora

#endif
