// The yard behind the jail in the last chapter: the remarks it shares with
// the chapter-4 yard and the container's search, which ends with item 19
// once the story has made it findable.

#include "dashwick/rooms/chapter6/scene8210.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

// The container animation is chunk 4 with 28 frames; frame 16 shows it open and is held during the
// sounds.
const uint kContainerChunk = 4;
const uint kContainerFrames = 28;
const uint kOpenFrame = 16;
// Each search frame lasts 60 ms.
const uint32 kSearchFrameTime = 60;

// The list repeats frame 0, then runs 1..16, opening the container up to its open frame;
// `kSearchEnd` runs from 16 to 27 to close it.
const uint8 kSearchStart[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8 kSearchEnd[] = {16, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};

} // namespace

void Scene8210::runCustomEntrySequence() {
	_facing = 0;
	// Each entry resets the remark count shared with the chapter-4 yard.
	_story.town[kRoom6210RemarkCount] = 0;
}

bool Scene8210::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	// Walk targets keep x within 67..869. Returning false leaves the rest of the floor-mask
	// adjustment to the caller.
	target.x = (int16)CLIP<int>(target.x, 67, 869);
	return false;
}

bool Scene8210::updateCustomSequence() {
	// Play stays blocked while effect 0 plays, but for at most `kEffectWait` (2000 ms); the signed
	// difference handles the wrap of `_now`.
	if (_waitForEffect && _audio.effectPlaying(0) && (int32)(_now - _effectDeadline) < 0)
		return true;
	_waitForEffect = false;
	return false;
}

void Scene8210::holdForEffect(uint16 cue, uint8 volume, uint16 action) {
	_audio.playEffect(cue, volume, 0, false);
	_effectDeadline = _now + kEffectWait;
	_waitForEffect = true;
	holdRoomAnimation(action, kContainerChunk, kContainerFrames, kOpenFrame, true);
}

// The search runs 304, then 1304 (sound 25), 1410 (sound 26), 1411 (item or remark), 1412
// (closing) and 1413.
int Scene8210::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	switch (action) {
	case 302:
		leaveRoom(8201);
		return 1;
	case 304:
		say(3, 1, false);
		beginRoomAnimation(304, kContainerChunk, kContainerFrames, kSearchStart, ARRAYSIZE(kSearchStart), true,
		                   kSearchFrameTime);
		return 1;
	case 1304:
		holdForEffect(25, 100, 410);
		return 1;
	case 1410:
		holdForEffect(26, 80, 411);
		return 1;
	case 1411:
		// Item 19 is given only while the story marks it findable and the inventory does not
		// already hold it; otherwise the hero finds nothing.
		if (_story.finale[kItem19Findable] && !_inventory.contains(19)) {
			pickUp(19, 3, 5, false, 0xFF, 0);
			return 1;
		}
		say(3, 2, false);
		holdRoomAnimation(412, kContainerChunk, kContainerFrames, kOpenFrame, true);
		return 1;
	case 1412:
		beginRoomAnimation(413, kContainerChunk, kContainerFrames, kSearchEnd, ARRAYSIZE(kSearchEnd), true,
		                   kSearchFrameTime);
		return 1;
	case 1413:
		return 1;
	case 308:
		// Once this spot has been looked at, the action behaves as 310. Every action not handled
		// here falls back to the yard's remarks.
		if (town[kRoom6210Hotspot5Looked])
			return dispatchCustomSceneAction(310);
		walkTo(Common::Point(757, 508), 4, false, true);
		deferAction(408);
		return 1;
	default:
		return dispatchYardRemark(action);
	}
}

} // namespace Dashwick
} // namespace Velmora
