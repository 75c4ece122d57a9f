// The yard behind the gate: the container of hotspot 3 opens and gives
// item 7 (after the animated room) and item 8 (once item 27 is wanted),
// and three hotspots share one counted remark.

#include "dashwick/rooms/chapter4/scene6210.h"

#include "dashwick/sound/audio.h"

#include <cstring>

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the yard.
const uint kGateStreetSeen = 9;
const uint kGateOpen = 12;
const uint kCupboardOpened = 13;
const uint kHotspot5Talked = 14;
const uint kHotspot8Seen = 15;
const uint kYardRemarkCount = 16;
// Item 7 comes out of the container only once this is set.
const uint kRoom6250Visited = 17;
// Makes item 8 due until kItem8Taken is set.
const uint kItem27Wanted = 18;
const uint kItem7Taken = 19;
const uint kItem8Taken = 20;
// Lets the restored-content remark play only on the first entry.
const uint kYardRestoredRemark = 96;

const uint kContainerChunk = 4;
const uint kContainerFrames = 28;
const uint kOpenFrame = 16;

} // namespace

// Every entry marks the gate street seen and the gate open, and resets the remark count. As a
// result, the first two counted remarks repeat on each visit.
void Scene6210::runCustomEntrySequence() {
	uint8 *town = _story.town;
	_facing = 0;
	if (restoredContent && !town[kYardRestoredRemark])
		say(0, 0, false);
	town[kYardRestoredRemark] = 1;
	town[kGateStreetSeen] = 1;
	town[kGateOpen] = 1;
	town[kYardRemarkCount] = 0;
}

int Scene6210::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	// Computed once before the switch. Item 8 is due once item 27 is wanted and stays due until
	// item 8 is taken.
	const bool item8Due = town[kItem27Wanted] && !town[kItem8Taken];
	switch (action) {
	case 302:
		leaveTownRoom(6201);
		return 1;
	case 304:
		// Variant 0 on the first search and 1 on later ones.
		say(3, town[kCupboardOpened], false);
		town[kCupboardOpened] = 1;
		// Opens the container over frames 0 to 16.
		beginRoomAnimationRange(304, kContainerChunk, kContainerFrames, 0, kOpenFrame, true, 80);
		return 1;
	case 1304: {
		uint8 held[16];
		// Sixteen copies of the open frame hold the container open for sixteen steps while the
		// sound plays.
		memset(held, kOpenFrame, sizeof(held));
		beginRoomAnimation(410, kContainerChunk, kContainerFrames, held, sizeof(held), true, 80);
		_audio.playEffect(60, 100, 0, false);
		return 1;
	}
	case 1410:
		// Three outcomes. Item 7 is handed over first when due, with item 8 deferred after it.
		// Otherwise item 8 comes at once. With neither due, the empty remark is said and the
		// container held open, then 1412 closes it.
		if (town[kRoom6250Visited] && !town[kItem7Taken]) {
			town[kItem7Taken] = 1;
			pickUp(7, 3, 3, false, 0xFF, 0);
			if (item8Due)
				deferTownAction(411);
		} else if (item8Due) {
			return dispatchCustomSceneAction(411);
		} else {
			say(3, 2, false);
			holdRoomAnimation(412, kContainerChunk, kContainerFrames, kOpenFrame, true);
		}
		return 1;
	case 411:
		town[kItem8Taken] = 1;
		pickUp(8, 3, 4, false, 0xFF, 0);
		return 1;
	case 1412:
		// Closing runs from the open frame to the last frame, 27.
		beginRoomAnimationRange(413, kContainerChunk, kContainerFrames, kOpenFrame, kContainerFrames - 1, true, 80);
		return 1;
	// Consumed, so the close ends with nothing more.
	case 1413:
		return 1;
	case 308:
		// Once hotspot 5 has talked, it gives the shared counted remark instead.
		if (town[kHotspot5Talked])
			return dispatchCustomSceneAction(310);
		walkTo(Common::Point(757, 508), 4, true, false, true);
		deferTownAction(408);
		return 1;
	default:
		// Actions not handled above fall through to the shared yard remarks.
		return dispatchYardRemark(action);
	}
}

int Scene6210::dispatchYardRemark(uint16 action) {
	uint8 *town = _story.town;
	switch (action) {
	case 307:
		_facing = 4;
		if (town[kHotspot5Talked]) {
			say(6, 2, false);
		} else {
			say(6, 0, false);
			say(6, 1, false);
			town[kHotspot5Talked] = 1;
		}
		return 1;
	case 408:
		// Runs the look of 307 first, then defers the counted remark.
		dispatchCustomSceneAction(307);
		deferTownAction(310);
		return 1;
	case 310:
	case 312:
	case 314:
		// The first two uses say variants 0 and 1 and count up. After that each use picks 2 or 3
		// at random; the count stops at 2.
		if (town[kYardRemarkCount] < 2)
			say(7, town[kYardRemarkCount]++, false);
		else
			say(7, (uint8)(2 + _random.getRandomBit()), false);
		return 1;
	case 313:
		say(10, town[kHotspot8Seen], false);
		town[kHotspot8Seen] = 1;
		return 1;
	default:
		return 0;
	}
}

void Scene6210::resumeAmbientAudio(bool force) {
	// Running music is kept. Forcing only resets its volume to 75.
	if (_audio.musicPlaying()) {
		if (force)
			_audio.setMusicVolume(75, 0);
		return;
	}
	_audio.playMusic(18, false, false);
	_audio.setMusicVolume(75, 0);
}

int8 Scene6210::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	// Only plain looks are changed. Uses and items keep the given approach.
	if (use || item)
		return approach;
	// Once hotspot 5 has talked or hotspot 8 has been seen, its look needs no approach.
	if ((hotspot == 5 && _story.town[kHotspot5Talked]) || (hotspot == 8 && _story.town[kHotspot8Seen]))
		return 0;
	return approach;
}

void Scene6210::handleAnimationFrameHook() {
	// The sound is tied to step 8 of the held-open animation.
	if (_animationAction == 410 && _animationIndex == 8)
		_audio.playEffect(61, 80, 0, false);
}

const char *Scene6210::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// After the first search, a plain action on hotspot 3 is captioned "searched".
	if (hotspot == 3 && !look && !item && _story.town[kCupboardOpened])
		return "searched";
	return nullptr;
}

} // namespace Dashwick
} // namespace Velmora
