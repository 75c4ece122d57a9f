// The street before the saloon doors: the doors swing as the hero passes
// through, the first passage plays the doorway scene with the figure that
// talks, item 10 lies by the wall once the back room has put it there, and
// an entry from the wide street may bring the hero's remark sequence.

#include "dashwick/rooms/chapter4/scene6180.h"

#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the saloon street.
const uint kSaloonStreetSeen = 40;
// Set at 1402, when the doorway scene ends. Until then the door hotspot in the upper table half is
// cleared and the door action plays the scene.
const uint kSaloonEntered = 41;
// Chooses the say variants of 305 and 306 and the caption of hotspot 3: "wrench" at 1 and "pot" at
// 2.
const uint kToolStage = 62;
// 1 means item 10 lies here (patch 10 and a walk to it on entry), 2 means taken (patch 11).
const uint kSaloonItem = 63;
// Set at 413, so the head-turn remark started by 414 plays once.
const uint kSaloonRemark = 64;

const Common::Point kDoorway(780, 527);
const Common::Point kInside(1023, 519);
const uint kDoorwayChunk = 9;
const uint kDoorwayFrames = 42;
// First frame of the talking loop, where the opening range ends and the closing list begins.
const uint8 kTalkFrame = 24;

} // namespace

bool Scene6180::loadCustomResources() {
	// The three loads short-circuit, so the first failure stops the rest and fails the room.
	return _doors.load(_archive) && loadForeground(0, 4, false) && loadForeground(1, 5, false);
}

bool Scene6180::applyCustomBackgroundPatches() {
	switch (_story.town[kSaloonItem]) {
	case 1:
		return applyPatch(10);
	case 2:
		return applyPatch(11);
	default:
		return true;
	}
}

void Scene6180::applyCustomHotspotState() {
	// Walks both table halves in one loop. Region 3 is cleared in the lower half every time, and
	// hotspot 4 in the upper half only until the saloon has been entered.
	for (uint32 r = 0; r < 256 && 256 + r < _table.size(); ++r) {
		if (_table[r] == 3)
			_table[r] = 0;
		if (_table[256 + r] == 4 && !_story.town[kSaloonEntered])
			_table[256 + r] = 0;
	}
}

void Scene6180::walkThen(Common::Point target, uint8 facing, uint16 action) {
	walkTo(target, facing, false, true, true);
	if (action)
		deferTownAction(action);
}

void Scene6180::runCustomEntrySequence() {
	const uint8 *town = _story.town;
	// Coming back through the doors starts at kInside with the doors resumed on the inside. The
	// hero then walks to item 10 if it lies here, or to the remark spot if the tool stage is 1 and
	// the remark is still due, or just steps clear.
	if (loadedRoom == 6181) {
		_position = kInside;
		_walk.reset(_position, 0);
		_doors.resume(_now, true);
		if (town[kSaloonItem] == 1)
			walkThen(Common::Point(434, 433), 7, 410);
		else if (town[kToolStage] == 1 && !town[kSaloonRemark])
			walkThen(Common::Point(586, 534), 7, 414);
		else
			walkThen(Common::Point(586, 534), 5, 0);
		return;
	}
	_facing = 3;
	if (!town[kSaloonStreetSeen]) {
		_story.town[kSaloonStreetSeen] = 1;
		say(0, 0, false);
	}
}

void Scene6180::advanceCustomGameplayLoop(uint32) {
	// While the doorway talk holds (401), its single frame follows the speech. For example,
	// speechFrame 3 gives frame 24 + 3 = 27.
	if (_animationAction == 401 && !_animationFrames.empty())
		_animationFrames[0] = (uint8)(kTalkFrame + speechFrame());
	_doors.update(_now, inside(), _audio, 13);
}

void Scene6180::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	// Near the left edge (x ≤ 272) foreground 0 covers the hero, and past x 714 foreground 1 does.
	if (_position.x <= 272)
		drawForeground(surface, 0);
	if (_position.x > 714)
		drawForeground(surface, 1);
}

int Scene6180::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	switch (action) {
	case 302:
		leaveTownRoom(6221);
		return 1;
	case 304:
		// The first passage walks to the doorway and runs 400, which starts the doorway scene;
		// 1402 then records the entry and walks inside. Later passages walk straight inside, or
		// leave at once when the exit is skipped.
		if (!town[kSaloonEntered])
			walkThen(kDoorway, 1, 400);
		else if (_skippingExit)
			leaveTownRoom(6240);
		else
			walkThen(kInside, 1, 403);
		return 1;
	case 305:
		say(4, town[kToolStage], false);
		return 1;
	case 306:
		say(5, town[kToolStage], false);
		return 1;
	case 308:
		if (_position != kDoorway)
			walkThen(kDoorway, 1, 0);
		else
			say(7, 0, false);
		return 1;
	case 400:
		beginRoomAnimationRange(400, kDoorwayChunk, kDoorwayFrames, 0, kTalkFrame, true, 80);
		return 1;
	case 1400:
		say(3, 0, false);
		holdRoomAnimation(401, kDoorwayChunk, kDoorwayFrames, kTalkFrame, true);
		return 1;
	case 1401: {
		// Starts on kTalkFrame, so closing continues from the held talking picture.
		static const uint8 kClosing[] = {24, 36, 37, 38, 39, 40};
		beginRoomAnimation(402, kDoorwayChunk, kDoorwayFrames, kClosing, ARRAYSIZE(kClosing), true, 80);
		return 1;
	}
	case 1402:
		town[kSaloonEntered] = 1;
		walkThen(kInside, 1, 403);
		return 2;
	case 403:
		leaveTownRoom(6240);
		return 1;
	case 410:
		say(0, 3, false);
		deferTownAction(411);
		return 1;
	case 411:
		_facing = 4;
		town[kSaloonItem] = 2;
		pickUp(10, 0, 4, false, 0xFF, 0);
		return 2;
	case 412:
		say(0, 1, false);
		// Part of the entry remark chain 414 → 415 → 412 → 413, in which two head movements lead
		// to the walk and the final line.
		walkThen(Common::Point(405, 427), 7, 413);
		return 1;
	case 413:
		_facing = 4;
		town[kSaloonRemark] = 1;
		say(0, 2, false);
		return 1;
	case 414:
		beginHeadMovement(415, 1, 1);
		return 1;
	case 415:
		beginHeadMovement(412, 2, 1);
		return 1;
	default:
		return 0;
	}
}

bool Scene6180::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	// Without a record the width is 0, so every target gets clamped.
	const int width = _record ? _record->width : 0;
	if (target.x >= 0 && target.y >= 0 && target.x < width) {
		const uint32 at = (uint32)target.y * (uint32)width + (uint32)target.x;
		if (at < _mask.size() && _mask[at] < _baseTable.size() && _baseTable[_mask[at]] == 3)
			return true;
	}
	// Targets on floor region 3 pass unchanged. Any other target, including one outside the mask,
	// has x clamped to 202..679 and returns false. For example, (900, 500) becomes (679, 500).
	target.x = CLIP<int16>(target.x, 202, 679);
	return false;
}

float Scene6180::actorHeight() const {
	// Below y 518 the height is fixed at 455. Above it the height is linear; for example, y 430
	// gives 430 × 1.35659 − 249.07 ≈ 334.3.
	if (_position.y > 518)
		return 455.0f;
	return _position.y * 1.3565891981124878f - 249.06976318359375f;
}

const char *Scene6180::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// Only a plain action on hotspot 3, with no look and no item, gets a variant.
	if (hotspot != 3 || look || item)
		return nullptr;
	switch (_story.town[kToolStage]) {
	case 1:
		return "wrench";
	case 2:
		return "pot";
	default:
		return nullptr;
	}
}

} // namespace Dashwick
} // namespace Velmora
