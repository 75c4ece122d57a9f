// The yard below the boiler house: the climb to the boiler room and back,
// item 23 emptied into the drain (counted up to five times) and item 24
// tried there, and item 9, revealed by the pass-through cut-scene of entry
// 6262 and taken from hotspot 5.

#include "dashwick/rooms/chapter4/scene6260.h"

#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the yard.
const uint kYardSeen = 21;
// Holds 0 while hidden, 1 after the pass-through cut-scene (1402), 2 once looked at (309) and 3
// once taken (410).
const uint kYardItemStage = 22;
// Counts how many times item 23 has been emptied. Action 313 refuses once the count reaches
// kMostUses.
const uint kItem23Uses = 23;
const uint kBoilerRemarked = 24;
const uint kMapSpot4Used = 30;
// The inventory's chapter-4 item states.
const uint kItem23Filled = 2;
const uint kItem24Stage = 3;

const uint8 kMostUses = 5;
const Common::Point kClimbTop(363, 395);

/** The sounds of the room's animations: (follow-up action, frame index, effect, volume, channel). */
const Scene6260::FrameSound kFrameSounds[] = {
    {304, 20, 20, 100, 0}, {401, 32, 22, 100, 0}, {313, 37, 21, 70, 0}, {402, 3, 56, 90, 0}, {402, 17, 57, 100, 1},
};

} // namespace

Common::Array<uint8> Scene6260::drainFrames() {
	// The order is frames 0 to 37, frame 37 held for 42 steps, 38 to 42, back down 19 to 1, then
	// frame 0 held for 10 steps.
	Common::Array<uint8> list;
	appendFrameRange(list, 0, 37);
	appendFrameRange(list, 37, 37, 42);
	appendFrameRange(list, 38, 42);
	appendFrameRange(list, 19, 1);
	appendFrameRange(list, 0, 0, 10);
	return list;
}

uint8 Scene6260::yardItemStage() const { return _story.town[kYardItemStage]; }

void Scene6260::placeHero(Common::Point position, uint8 facing) {
	_position = position;
	_walk.reset(_position, 0);
	_facing = facing;
}

void Scene6260::standAtClimbTop() { placeHero(kClimbTop, 3); }

void Scene6260::beginPassThrough() {
	beginRoomAnimation(402, 9, 45, nullptr, 0, true, 60);
	// An extra frame 0 is put at the front of the list, so every original frame sits one step
	// later. The 402 entries in kFrameSounds are indexed on this longer list.
	_animationFrames.insert_at(0, 0);
}

bool Scene6260::applyCustomBackgroundPatches() {
	const uint8 stage = yardItemStage();
	// Patch 8 is used while item 9 is out (stage 1 or 2), and patch 7 before and after.
	return applyPatch(stage == 1 || stage == 2 ? 8 : 7);
}

void Scene6260::applyCustomHotspotState() {
	const uint8 stage = yardItemStage();
	for (uint32 r = 0; r < 256 && 256 + r < _table.size(); ++r) {
		// Value 2 in the first 256 entries is always cleared. Hotspot 5 exists only while the item
		// is out.
		if (_table[r] == 2)
			_table[r] = 0;
		if (_table[256 + r] == 5 && (stage == 0 || stage == 3))
			_table[256 + r] = 0;
	}
}

void Scene6260::runCustomEntrySequence() {
	if (loadedRoom == 6261) {
		beginClimbDown();
		return;
	}
	if (loadedRoom == 6262) {
		// The cut-scene plays music 39 at full volume. Its follow-up 1402 sets stage 1 and leaves
		// for 6264.
		_audio.playMusic(39, false, false);
		_audio.setMusicVolume(100, 0);
		beginPassThrough();
		return;
	}
	// Entry 6265 comes in from the east facing 7, and other entries from the west facing 1. A
	// first visit adds a line and the walk-in of 400, and then 403 marks the yard seen.
	const bool east = loadedRoom == 6265;
	placeHero(east ? Common::Point(825, 458) : Common::Point(123, 469), east ? 7 : 1);
	if (!_story.town[kYardSeen]) {
		say(0, 0, false);
		deferTownAction(400);
	}
}

int Scene6260::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	uint8 *items = _inventory.townStates;
	switch (action) {
	case 302:
		leaveTownRoom(6225);
		return 1;
	case 304:
		if (!town[kBoilerRemarked])
			say(3, 0, false);
		if (_skippingExit)
			leaveTownRoom(6263);
		else
			beginClimbUp();
		return 1;
	case 1304:
		leaveTownRoom(6263);
		return 1;
	case 309:
		_facing = 4;
		say(8, 0, false);
		// Looking only advances stage 1 to 2.
		if (town[kYardItemStage] == 1)
			town[kYardItemStage] = 2;
		return 1;
	case 310:
		// Taking the item at stage 1 runs the look first, so its line plays before the pickup.
		if (town[kYardItemStage] == 1)
			dispatchCustomSceneAction(309);
		deferTownAction(410);
		return 1;
	case 410:
		town[kYardItemStage] = 3;
		pickUp(9, 9, 0, false, 0xFF, 0);
		return 2;
	case 313:
		if (!items[kItem23Filled]) {
			say(12, 0, false);
		} else if (town[kItem23Uses] >= kMostUses) {
			say(12, 1, false);
		} else {
			say(12, town[kItem23Uses] ? 3 : 2, false);
			const Common::Array<uint8> order = drainFrames();
			beginRoomAnimation(313, 10, 43, order.data(), order.size(), true, 60);
			_inventory.clearHeldItem();
		}
		return 1;
	case 1313:
		town[kItem23Uses]++;
		items[kItem23Filled] = 0;
		return 1;
	case 314:
		// Stage 1 gets a line and then 414, whose line depends on whether item 23 was ever
		// emptied.
		if (items[kItem24Stage] == 1) {
			say(13, 2, false);
			deferTownAction(414);
		} else {
			say(13, items[kItem24Stage] == 2 ? 1 : 0, false);
		}
		return 1;
	case 414:
		_facing = 4;
		say(13, town[kItem23Uses] ? 4 : 3, false);
		return 1;
	case 315:
		say(16, town[kMapSpot4Used], false);
		return 1;
	case 316:
		leaveTownRoom(6350);
		return 1;
	case 400:
		if (loadedRoom == 6265)
			walkTo(Common::Point(524, 475), 7, false, false, true);
		else
			walkTo(Common::Point(222, 435), 1, false, false, true);
		deferTownAction(403);
		return 1;
	case 403:
		say(0, 1, false);
		town[kYardSeen] = 1;
		return 1;
	case 1401:
		standAtClimbTop();
		return 1;
	case 1402:
		town[kYardItemStage] = 1;
		leaveTownRoom(6264);
		return 2;
	default:
		return 0;
	}
}

int8 Scene6260::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	// Once the item has been looked at (stage 2), plain use of hotspot 5 returns approach 0.
	if (hotspot == 5 && !use && !item && yardItemStage() == 2)
		return 0;
	return approach;
}

void Scene6260::playFrameSounds(const FrameSound *sounds, uint count) {
	// Every matching entry plays on its own channel; the 402 entries use channels 0 and 1.
	for (uint i = 0; i < count; ++i) {
		if (sounds[i].action == _animationAction && sounds[i].step == _animationIndex)
			_audio.playEffect(sounds[i].effect, sounds[i].volume, sounds[i].channel, false);
	}
}

void Scene6260::handleAnimationFrameHook() { playFrameSounds(kFrameSounds, ARRAYSIZE(kFrameSounds)); }

} // namespace Dashwick
} // namespace Velmora
