// The room behind the dimensional door: its hotspots and patches appear
// with the open door, and item 13 waits at hotspot 2.

#include "dashwick/rooms/chapter4/scene6280.h"

#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

namespace {

const uint kSeen = 66;
const uint kDoorOpen = 67;
const uint kItem13Taken = 68;

} // namespace

// With the door closed no patch is needed; an open door shows patch 4 while item 13 waits and
// patch 5 once it is taken.
bool Scene6280::applyCustomBackgroundPatches() {
	if (!_story.town[kDoorOpen])
		return true;
	return applyPatch(_story.town[kItem13Taken] ? 5 : 4);
}

void Scene6280::applyCustomHotspotState() {
	const bool open = _story.town[kDoorOpen], taken = _story.town[kItem13Taken];
	// Only ids 2 to 4 in the table's second half (256..511, cut short by a smaller table) change.
	// A closed door hides them all. An open door turns 4 into 2 before item 13 is taken and 3
	// after, and hides 2 once it is taken.
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		byte &h = _table[i];
		if (h < 2 || h > 4)
			continue;
		if (!open)
			h = 0;
		else if (h == 4)
			h = taken ? 3 : 2;
		else if (h == 2 && taken)
			h = 0;
	}
}

bool Scene6280::adjustCustomWalkTargetToFloorMask(Common::Point &point) const {
	// Walk targets left of x = 662 are pulled to 662.
	point.x = MAX<int16>(point.x, 662);
	return false;
}

void Scene6280::resumeAmbientAudio(bool) {
	// Music 30 restarts only if it is not already playing; the looping effect 38 always starts.
	if (!(_audio.musicCue() == 30 && _audio.musicPlaying()))
		_audio.playMusic(30, true, false);
	_audio.playMusicEffect(38, 50, 1, true);
}

void Scene6280::runCustomEntrySequence() {
	walkTo(Common::Point(850, 504), 5, true, false, true);
	if (!_story.town[kSeen])
		deferTownAction(400);
}

int Scene6280::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 400:
		say(0, 0, false);
		deferTownAction(401);
		return 1;
	case 401:
		_facing = 4;
		say(0, 1, false);
		_story.town[kSeen] = 1;
		return 1;
	case 302:
		leaveTownRoom(6290);
		return 1;
	case 304:
		say(3, 0, false);
		deferTownAction(404);
		return 1;
	case 404:
		_audio.playMusicEffect(39, 100, 0, false);
		_facing = 4;
		_story.town[kItem13Taken] = 1;
		pickUp(13, 3, 1, false, 255, 0);
		return 2;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
