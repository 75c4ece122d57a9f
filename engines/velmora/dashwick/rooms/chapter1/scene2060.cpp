// The hospital storeroom: the hero takes items 15, 18, 19, 16, 17 and 14,
// each with a short animation of his own, and leaves back into the ward.

#include "dashwick/rooms/chapter1/scene2060.h"

#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The bytes of the hospital block this room keeps.
enum StoreroomByte : uint8 {
	// Each value indexes `_story.hospital`. The byte for items 19 and 16 goes from 0 to 1 when
	// looked at (actions 310 and 312) and to 2 when taken (311 and 313). The other item bytes go
	// straight from 0 to 1 on the take.
	kVisited = 13,
	kSyringeBoxSeen = 14,
	kItem18Taken = 15,
	kItem19State = 16,
	kItem16State = 17,
	kItem17Taken = 18,
	kItem14Taken = 19
};

// `kFrameTime` paces the room's own animations (entry and exit), and `kHeroFrameTime` paces the
// hero's take animations.
const uint32 kFrameTime = 80;
const uint32 kHeroFrameTime = 60;

// Reply codes for item (row, 1 to 19) on hotspot (column, 1 to 15).
const uint8 kDefaultReplies[19][15] = {
    {19, 5, 5, 20, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},      {19, 5, 5, 20, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {19, 5, 5, 20, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},      {19, 5, 5, 20, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},       {19, 5, 5, 5, 5, 1, 5, 5, 5, 3, 5, 5, 5, 3, 5},
    {19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},       {19, 5, 5, 5, 24, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {19, 5, 29, 20, 29, 29, 29, 5, 5, 5, 29, 29, 5, 29, 29}, {19, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {19, 5, 5, 15, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},      {19, 5, 5, 20, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {19, 5, 5, 17, 17, 17, 17, 5, 5, 17, 5, 5, 17, 17, 5}, {19, 5, 5, 5, 3, 3, 5, 5, 5, 5, 5, 5, 5, 3, 1},
    {19, 5, 5, 20, 3, 3, 5, 5, 5, 5, 5, 5, 5, 17, 5},     {19, 5, 5, 5, 5, 1, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {19, 5, 5, 5, 3, 3, 20, 5, 5, 5, 5, 5, 5, 5, 5},      {19, 5, 5, 5, 20, 20, 20, 5, 5, 5, 5, 5, 5, 5, 5},
    {19, 5, 5, 5, 1, 1, 1, 3, 5, 5, 5, 5, 5, 5, 5},
};

/** The entry frames: the hero steps out of the passage. */
const uint8 kEntryFrames[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Both the instant exit (303) and the animated one (302) put the hero here, in ward sub-room 2022.
const Common::Point kWardReturn(265, 456);

} // namespace

// The name for hotspots 3, 5 and 6 changes once the matching story byte is nonzero, so looking at
// them is enough. Any other hotspot keeps its base name.
Common::U32String Scene2060::hotspotName(uint8 hotspot) const {
	const uint8 *h = _story.hospital;
	if (hotspot == 3 && h[kSyringeBoxSeen])
		return _strings.lookup("interface.boxOfSyringes");
	if (hotspot == 5 && h[kItem19State])
		return _strings.itemName(1, 19);
	if (hotspot == 6 && h[kItem16State])
		return _strings.lookup("interface.medicalChart");
	return HospitalRoom::hotspotName(hotspot);
}

// Items 16 and 19 patch the background only at state 2 (taken), not at 1 (looked at). The first
// patch that fails stops the loop and returns false.
bool Scene2060::applyCustomBackgroundPatches() {
	const uint8 *h = _story.hospital;
	const struct {
		bool applies;
		uint8 chunk;
	} patches[] = {{h[kItem17Taken] != 0, 5},
	               {h[kItem16State] == 2, 6},
	               {h[kItem18Taken] != 0, 7},
	               {h[kItem19State] == 2, 8},
	               {h[kItem14Taken] != 0, 9}};
	for (const auto &p : patches) {
		if (p.applies && !applyPatch(p.chunk))
			return false;
	}
	return true;
}

void Scene2060::applyCustomHotspotState() {
	const uint8 *h = _story.hospital;
	const uint hotspots = 256;
	// Only the second 256-byte half is rewritten. A table shorter than both halves is left
	// unchanged.
	if (_table.size() < 2 * hotspots)
		return;
	for (uint c = 0; c < hotspots; ++c) {
		byte &spot = _table[hotspots + c];
		// Taking item 18, 14 or 17 removes hotspot 4, 15 or 16. For example, spot 16 becomes 0
		// once item 17 is taken and 7 while it is not. Taking item 19 turns 5 into 11, and taking
		// item 16 turns 6 into 8.
		if ((spot == 4 && h[kItem18Taken]) || (spot == 15 && h[kItem14Taken]) || (spot == 16 && h[kItem17Taken]))
			spot = 0;
		else if (spot == 5 && h[kItem19State] == 2)
			spot = 11;
		else if (spot == 6 && h[kItem16State] == 2)
			spot = 8;
		else if (spot == 16)
			spot = 7;
	}
}

// The entry animation is action 2060, so `finishCustomAnimation` handles its end.
void Scene2060::runCustomEntrySequence() {
	carryGlass();
	beginRoomAnimation(2060, 10, 13, kEntryFrames, ARRAYSIZE(kEntryFrames), true, kFrameTime);
}

uint16 Scene2060::defaultItemAction(uint8 item, uint8 hotspot) const {
	// Out-of-range pairs give 1. Otherwise the table is read at row item-1 and column hotspot-1;
	// for example, item 6 on hotspot 6 gives 1.
	if (item < 1 || item > 19 || hotspot < 1 || hotspot > 15)
		return 1;
	return kDefaultReplies[item - 1][hotspot - 1];
}

void Scene2060::take(uint8 byte, uint8 value, uint8 item, uint16 text, uint8 variant) {
	// The story byte is written before the pickup and rebuild, so the rebuild already sees the
	// item as taken.
	_story.hospital[byte] = value;
	pickUp(item, text, variant, true, 255, 0);
	rebuildOrFail("Cannot update Dashwick hospital storeroom");
}

int Scene2060::dispatchCustomSceneAction(uint16 action) {
	uint8 *h = _story.hospital;
	switch (action) {
	case 5:
		// Outside the full game, or without restored content, this returns 0 and leaves the action
		// unhandled here.
		if (_gameType != kDashwickFullGame || !restoredContent)
			return 0;
		executeItemAction(13);
		return 1;
	case 302:
		// When the exit is skipped, this calls the animation's finish directly, so both paths end
		// in the same room change.
		if (skippingExit())
			finishCustomAnimation(302);
		else
			beginRoomAnimation(302, 4, 44, nullptr, 0, true, kFrameTime);
		return 1;
	case 303:
		changeRoom(2022, kWardReturn, 3);
		return 1;
	case 306:
		// The variant is the old byte value: 0 the first time, 1 afterwards.
		line(3, h[kSyringeBoxSeen]);
		h[kSyringeBoxSeen] = 1;
		return 1;
	case 307:
		// Item 15 keeps no story byte, so holding it is what blocks a second take. Its pickup
		// comes in `finishCustomAnimation`.
		if (_inventory.contains(15)) {
			line(3, 3);
			return 1;
		}
		line(3, 2);
		beginActorAnimation(307, 70, 11, 8, kHeroFrameTime);
		return 1;
	case 309:
	case 311:
		// Both actions share one hero animation. They differ only in what `finishCustomAnimation`
		// hands over.
		beginActorAnimation(action, 70, 11, 0, kHeroFrameTime);
		return 1;
	case 310:
	case 312: {
		// Action 310 speaks on hotspot 5 with item 19's byte, and 312 on hotspot 6 with item 16's
		// byte. Either way the variant is 1 once the byte is set.
		const uint8 byte = action == 310 ? kItem19State : kItem16State;
		line(action == 310 ? 5 : 6, h[byte] ? 1 : 0);
		h[byte] = 1;
		return 1;
	}
	case 313:
		beginActorAnimation(313, 69, 8, 0, kHeroFrameTime);
		return 1;
	case 314:
		// After item 17 is taken the remark is variant 2. Before that it is a random 0 or 1.
		line(7, h[kItem17Taken] ? 2 : (uint8)_random.getRandomBit());
		return 1;
	case 315:
		if (h[kItem17Taken]) {
			line(7, 4);
			return 1;
		}
		line(7, 3);
		beginActorAnimation(315, 23, 11, 0, kHeroFrameTime);
		return 1;
	case 328:
		line(15, 1);
		beginActorAnimation(328, 57, 8, 0, kHeroFrameTime);
		return 1;
	default:
		return 0;
	}
}

void Scene2060::finishCustomAnimation(uint16 action) {
	switch (action) {
	case 302:
		changeRoom(2022, kWardReturn, 3);
		break;
	case 307:
		// Item 15 is picked up directly, without `take`, so no story byte changes and no rebuild
		// runs.
		pickUp(15, 64, 0, true, 255, 0);
		break;
	case 309:
		// The variant is a random number from 0 to 2.
		take(kItem18Taken, 1, 18, 18, (uint8)_random.getRandomNumber(2));
		break;
	case 311:
		take(kItem19State, 2, 19, 18, (uint8)_random.getRandomNumber(2));
		break;
	case 313:
		take(kItem16State, 2, 16, 65, 0);
		break;
	case 315:
		take(kItem17Taken, 1, 17, 66, 0);
		break;
	case 328:
		take(kItem14Taken, 1, 14, 63, 0);
		break;
	case 2060:
		// The first-visit remark plays only while `kVisited` is still 0. The byte is set right
		// after it.
		if (!_story.hospital[kVisited])
			line(0, 0);
		_story.hospital[kVisited] = 1;
		_facing = 3;
		break;
	default:
		break;
	}
}

void Scene2060::handleAnimationFrameHook() {
	// Footsteps sound on frames 23 and 36 of the exit animation only.
	if (_animationAction == 302 && (_animationIndex == 23 || _animationIndex == 36))
		heroFootstep();
}

} // namespace Dashwick
} // namespace Velmora
