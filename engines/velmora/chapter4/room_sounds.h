#ifndef VELMORA_CHAPTER4_ROOM_SOUNDS_H
#define VELMORA_CHAPTER4_ROOM_SOUNDS_H

#include "common/types.h"

namespace Velmora {

class PlayableScene;
class SoundBank0Player;

/**
 * The random effects chapter 4's rooms play under their music: a background
 * sample kept going on one player, and now and then an accent on another.
 */
namespace RoomSounds {

/** An accent's odds and volumes. */
struct Accents {
	uint8 chance;        ///< one try in this many plays (0: never)
	uint8 rareVolume;    ///< sample 14, one accent in ten
	uint8 spread;        ///< the others: 15 + 0..spread, never the last one again
	uint8 variedVolume;
};

/** When `player` is silent: one of samples 11 to 13 other than `last`, once. */
void keepBackgroundSample(PlayableScene &room, SoundBank0Player &player, uint8 &last, uint8 volume);
/** One try of an accent on `player` (nothing while it sounds). */
void tryAccent(PlayableScene &room, SoundBank0Player &player, uint8 &last, const Accents &accents);
/** Adds `elapsedMs` to `elapsed` and makes one accent try per whole 250 ms. */
void advanceAccents(PlayableScene &room, SoundBank0Player &player, uint32 &elapsed, uint32 elapsedMs, uint8 &last,
                    const Accents &accents);

} // namespace RoomSounds

} // namespace Velmora

#endif
