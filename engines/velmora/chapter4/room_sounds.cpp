/*
 * Plays a room's random background samples and accents. keepBackgroundSample() refills one player
 * whenever it falls silent. advanceAccents() turns elapsed time into accent tries by whole
 * periods, with tryAccent() deciding each try. The caller owns the `last` variables, so the
 * no-repeat rule holds across calls.
 */
#include "chapter4/room_sounds.h"

#include "rooms/playable_scene.h"
#include "rooms/room_skeleton.h"

namespace Velmora {

namespace RoomSounds {

namespace {

/** first + 0..spread, drawn again while it equals `last`; remembered in `last`. */
uint8 freshSample(PlayableScene &room, uint8 first, uint8 spread, uint8 &last) {
	uint8 sample;
	do
		sample = (uint8)(first + roomRandom(room, spread));
	while (spread != 0 && sample == last);
	last = sample;
	return sample;
}

} // namespace

void keepBackgroundSample(PlayableScene &room, SoundBank0Player &player, uint8 &last, uint8 volume) {
	if (!player.isPlaying())
		player.playSample(freshSample(room, 11, 2, last), volume, false);
}

void tryAccent(PlayableScene &room, SoundBank0Player &player, uint8 &last, const Accents &accents) {
	// A chance of 0 is caught before `chance - 1u`, which would wrap to 255 with 0. Otherwise a
	// try goes on only when the draw gives 0.
	if (player.isPlaying() || accents.chance == 0 || roomRandom(room, accents.chance - 1u) != 0)
		return;
	if (roomRandom(room, 9) == 0)
		player.playSample(14, accents.rareVolume, false);
	else
		player.playSample(freshSample(room, 15, accents.spread, last), accents.variedVolume, false);
}

void advanceAccents(PlayableScene &room, SoundBank0Player &player, uint32 &elapsed, uint32 elapsedMs, uint8 &last,
                    const Accents &accents) {
	// Each whole period gives one try and the remainder carries over. Unfinished time is never
	// dropped.
	for (elapsed += elapsedMs; elapsed >= kAmbientPeriodMs; elapsed -= kAmbientPeriodMs)
		tryAccent(room, player, last, accents);
}

} // namespace RoomSounds

} // namespace Velmora
