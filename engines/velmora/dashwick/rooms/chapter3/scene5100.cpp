// Desert spot 6, the hangar: the stud's clock and lines, the entry scene of
// sub-room 5101, the wanderers, the interior's floor, items 19 and 21, and
// the item-9 sequence that moves the stud, opens the door and serves the plan.

#include "dashwick/rooms/chapter3/scene5100.h"

#include "common/textconsole.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The desert bytes of the hangar.
const uint8 kHangarSpot = 6;
// Indices into _story.desert. The door byte is 0 at first, 1 once it may be entered (actions 1303
// and 404), and 2 once action 528 opens it.
const uint kDoor = 27;
const uint kItem21Stage = 28;
// The stud's stage: 0 at its place cycle, 1 during the wanderers after the entry scene, 2 after
// the item-9 sequence.
const uint kStage = 29;
const uint kInside = 30;
const uint kStudExamined = 31;
const uint kItem19Stage = 32;
const uint kHotspot5Remarked = 33;
const uint kHotspot8Examined = 34;
const uint kTalkHeard = 35;
const uint kItem9Tried = 36;

// The chapter's item flags the hangar sets.
const uint kItem19Flag = 0;
// Raised by action 528 together with door state 2.
const uint kDoorFlag = 11;

// The stud clock and the wanderers both advance once per 80 ms.
const uint32 kStep = 80;
const uint kFrameTime = 80;
const uint kStudChunk = 9, kStudFrames = 151;
const uint kHeroChunk = 10, kHeroFrames = 29, kHeroHeld = 18;
const uint kWanderChunk = 8, kWanderFrames = 89;
const uint kEntryChunk = 16, kEntryFrames = 79;
const uint kEntryOverlayChunk = 15, kEntryOverlayFrames = 16;
// One past the entry figure's last frame (78), so the check in drawRoomComposite hides the
// standing figure.
const uint kVisitorGone = 79;

// The four wander segments cover frames 0 to 19, 21 to 40, 42 to 71 and 72 to 88 of the wander
// chunk.
const uint8 kWanderFirst[4] = {0, 21, 42, 72};
const uint8 kWanderLast[4] = {19, 40, 71, 88};
// The visitor's lip frames, indexed by speechFrame() modulo 6.
const uint8 kVisitorTalk[6] = {18, 13, 14, 15, 16, 17};

// The stud's place in the room, restored while the stud talks away from it.
const Common::Rect kStudPlace(225, 284, 269, 337);

// The approach points of stage 2, hotspots 1..13.
const Common::Point kStage2Approaches[] = {{1279, 267}, {1259, 354}, {271, 598}, {1279, 267}, {164, 581},
                                           {656, 600},  {1326, 459}, {164, 581}, {261, 595},  {992, 460},
                                           {1259, 354}, {253, 418},  {736, 444}};

using Steps = DashwickRoomScene::AnimationFootstep;
// kVisitorSteps is matched against frame values in action 450; kWanderersSteps is matched against
// step indices in action 460.
const Steps kVisitorSteps[] = {{26, 800, 100}, {35, 700, 100}, {44, 600, 100},
                               {53, 500, 100}, {62, 400, 100}, {71, 300, 100}};
const Steps kWanderersSteps[] = {{19, 512, 100}, {30, 500, 100}, {37, 400, 100}, {44, 300, 100}, {51, 200, 100}};

/** The hero's turn at the door: 0..17, 18 twice more, 19..28. */
Common::Array<uint8> heroTurnList() {
	// The list has 30 entries, with frame 18 shown three times in a row.
	Common::Array<uint8> list;
	appendFrameRange(list, 0, 17);
	appendFrameRange(list, 18, 18, 2);
	appendFrameRange(list, 19, 28);
	return list;
}

// Builds an overlay that holds one frame for the same number of steps as the main list.
Common::Array<uint8> repeated(uint8 frame, uint times) {
	Common::Array<uint8> list;
	appendFrameRange(list, frame, frame, times);
	return list;
}

} // namespace

Scene5100::Scene5100(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type), _studSpeech(audio, _random) {
	// _speechColors[1] also colours the stud's ambient lines in startStudRow.
	_speechColors[1] = 26;
	_speechColors[2] = 28;
}

// Maps the clock to a frame. Clock 0 to 54 is frames 0 to 54; 76 to 111 climbs 56 to 91; 112 to
// 129 holds 92; 130 to 165 falls 91 to 56. For example, clock 100 gives 80. Frames 82 to 92, clock
// 102 to 139, count as the stud at its place.
uint8 Scene5100::studFrame(uint32 clock) {
	if (clock <= 54)
		return (uint8)clock;
	if (clock <= 75)
		return 55;
	if (clock <= 111)
		return (uint8)(56 + clock - 76);
	if (clock <= 129)
		return 92;
	if (clock <= 165)
		return (uint8)(91 - (clock - 130));
	if (clock <= 186)
		return 55;
	if (clock <= 189)
		return (uint8)(54 - (clock - 187));
	if (clock <= 240)
		return (uint8)(99 + clock - 190);
	return 150;
}

// --- Hooks of the view -----------------------------------------------------------------

void Scene5100::setCameraX(int x) {
	// Outside at stages 0 and 1, the camera stays pinned to the room's right edge, except during
	// animations 468 and 478, which pan.
	const uint8 stage = _story.desert[kStage];
	if (!_story.desert[kInside] && stage != 2 && _animationAction != 468 && _animationAction != 478)
		x = _record ? _record->width - kViewWidth : x;
	DashwickRoomScene::setCameraX(x);
}

uint8 Scene5100::actionCursor(uint8 hotspot) const {
	// The door's cursor is 4 only while the door state is 1.
	if (hotspot == 2)
		return _story.desert[kDoor] == 1 ? 4 : 0;
	return DashwickRoomScene::actionCursor(hotspot);
}

const Common::U32String &Scene5100::subtitle() const {
	// The stud's ambient line shows only when no film or spoken line already holds the subtitle.
	if (filmRunning() || speaking())
		return DashwickRoomScene::subtitle();
	return _studSpeech.text();
}

uint8 Scene5100::subtitleColor() const {
	if (filmRunning() || speaking())
		return DashwickRoomScene::subtitleColor();
	return _studSpeech.colour();
}

Common::U32String Scene5100::hotspotName(uint8 hotspot) const {
	if (hotspot == 3 && _story.desert[kItem19Stage])
		return DashwickRoomScene::hotspotName(17);
	if (hotspot == 8 && _story.desert[kHotspot8Examined])
		return DashwickRoomScene::hotspotName(18);
	if (hotspot == 12 && _story.desert[kStudExamined])
		return DashwickRoomScene::hotspotName(16);
	return DashwickRoomScene::hotspotName(hotspot);
}

const char *Scene5100::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// Door captions: a look gives "inside" once the door byte is nonzero; a use gives "enter" at
	// door state 1 and "open" at 2.
	if (hotspot != 2 || item)
		return nullptr;
	const uint8 door = _story.desert[kDoor];
	if (look)
		return door ? "inside" : nullptr;
	return door == 1 ? "enter" : door == 2 ? "open" : nullptr;
}

const DashwickHotspot *Scene5100::hotspot(uint8 id) const {
	// Looks up the room's own copy. Id 0, ids from kHotspots up, and ids past the copy's end give
	// null.
	return id >= 1 && id < kHotspots && id < _hotspots.size() ? &_hotspots[id] : nullptr;
}

float Scene5100::actorHeight() const {
	// The height is fixed at 385 in the upper-left area and at 455 below y 550; otherwise it is
	// linear, about 421.6 at y 500.
	if (_position.x < 480 && _position.y <= 449)
		return 385.0f;
	if (_position.y > 550)
		return 455.0f;
	return 0.66801620f * _position.y + 87.591095f;
}

void Scene5100::setupActorDepth(DashwickActor::RenderParams &params) const {
	// In walk zone 3, outside stage 2, depth thresholds 1 to 4 are raised to 599, 599, 599 and
	// 699.
	const bool behind = _story.desert[kStage] != 2 && actorWalkZone() == 3;
	const int16 thresholds[4] = {0, 303, 446, 699}, hidden[4] = {599, 599, 599, 699};
	for (uint i = 0; i < 4; ++i)
		params.depthThresholds[1 + i] = behind ? hidden[i] : thresholds[i];
}

bool Scene5100::shouldFollowCamera() const {
	// The camera does not follow during the pan of animation 468 or while an animation that hides
	// the hero is shown.
	if (animationShows(468) || !shouldDrawActor())
		return false;
	return !(roomAnimationShown() && _animationHidesHero);
}

bool Scene5100::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	// Inside, every target becomes the interior spot and true is returned. Outside, x is clipped
	// to 1053..1471, or 141..1471 at stage 2.
	if (_story.desert[kInside]) {
		target = Common::Point(253, 418);
		return true;
	}
	target.x = CLIP<int16>(target.x, _story.desert[kStage] == 2 ? 141 : 1053, 1471);
	return false;
}

// Searches the hero's column outward from y, checking above before below at each distance, and
// returns the first nonzero zone code. The 256-entry minimum keeps any mask byte inside
// _baseTable.
uint8 Scene5100::actorWalkZone() const {
	const int w = _record ? _record->width : 0, h = _record ? _record->height : 0;
	const int x = _position.x, y = _position.y;
	if (x < 0 || x >= w || (uint64)_mask.size() != (uint64)w * h || _baseTable.size() < 256)
		return 0;
	const auto codeAt = [&](int row) -> uint8 { return _baseTable[_mask[(uint32)row * (uint32)w + (uint32)x]]; };
	for (int k = 0; k < h; ++k) {
		if (y - k >= 0 && y - k < h && codeAt(y - k))
			return codeAt(y - k);
		if (y + k >= 0 && y + k < h && codeAt(y + k))
			return codeAt(y + k);
	}
	return 0;
}

// --- Resources and state -----------------------------------------------------------------

bool Scene5100::loadCustomResources() {
	// All six animations must load; the first failure stops the rest.
	_studSpeech.reset();
	return _standAnimation.load(_archive, 4, 1) && _itemAnimation.load(_archive, 7, 27) &&
	       _wanderAnimation.load(_archive, kWanderChunk, kWanderFrames) &&
	       _studAnimation.load(_archive, kStudChunk, kStudFrames) && _studStage2Animation.load(_archive, 12, 126) &&
	       _entryFigureAnimation.load(_archive, kEntryChunk, kEntryFrames);
}

bool Scene5100::applyCustomBackgroundPatches() {
	const uint8 *desert = _story.desert;
	// Walk map 23 is used inside, 26 at stage 2 and 1 otherwise; the second map id is always two
	// higher.
	const uint mask = desert[kInside] ? 23 : desert[kStage] == 2 ? 26 : 1;
	if (!loadDashwickWalkMap(_archive, _record->width, _record->height, _mask, _baseTable, _zones, mask, mask + 2))
		return false;
	// Patch 5 shows the open door; patch 6 follows once item 19 is taken.
	if (desert[kDoor] == 2 && !applyPatch(5))
		return false;
	return desert[kItem19Stage] == 2 ? applyPatch(6) : true;
}

void Scene5100::applyCustomHotspotState() {
	const uint8 *desert = _story.desert;
	const uint8 stage = desert[kStage];
	// Rebuilt from the record on each call, so overrides from an earlier stage do not carry over.
	// Ids the record lacks get default hotspots.
	_hotspots.clear();
	for (uint i = 0; i < kHotspots; ++i) {
		const DashwickHotspot *h = _record->hotspot(i);
		_hotspots.push_back(h ? *h : DashwickHotspot());
	}
	// Inside, hotspot 6's approach is fixed and hotspot 14 leaves by action 340 at stage 1 or 325
	// otherwise. At stage 2, hotspots 1 to 13 take the listed approaches.
	if (desert[kInside]) {
		_hotspots[6].approach = Common::Point(253, 418);
		_hotspots[6].facing = 4;
		_hotspots[14].useAction = stage == 1 ? 340 : 325;
	} else if (stage == 2) {
		for (uint i = 0; i < ARRAYSIZE(kStage2Approaches); ++i)
			_hotspots[1 + i].approach = kStage2Approaches[i];
	}
	// A table under 512 bytes is left unmapped.
	if (_table.size() < 512)
		return;
	// Lower-half value 3 is kept only at stage 2. In the upper half the first matching rule wins,
	// and stage 1 turns hotspot 6 into 14.
	for (uint r = 0; r < 256; ++r) {
		if (stage != 2 && _table[r] == 3)
			_table[r] = 0;
		byte &h = _table[256 + r];
		if ((h == 4 || h == 12) && stage == 2)
			h = 0;
		else if (h == 8 && desert[kItem21Stage] != 1)
			h = 0;
		else if (h == 3 && desert[kItem19Stage] == 2)
			h = 0;
		else if (h == 7 && desert[kItem19Stage] != 2)
			h = 0;
		else if (h == 6 && stage == 1)
			h = 14;
	}
}

// --- The entry and the action script -----------------------------------------------------

void Scene5100::runCustomEntrySequence() {
	// Returning from room 5101 always runs the entry scene, action 400.
	if (loadedRoom == 5101) {
		execute(400, true);
		return;
	}
	// Setting _studStage to 0 along with the clock keeps updateStud from resetting the clock to 0,
	// so the stud starts at clock 130.
	if (_story.desert[kStage] == 0) {
		_studStage = 0;
		_studClock = 130;
		_studTimer = 0;
	}
	walk(Common::Point(1053, 403), 3);
	// The first visit marks the spot and defers the intro, action 600.
	if (!_story.desertSpots[kHangarSpot]) {
		_story.desertSpots[kHangarSpot] = 1;
		deferDesertAction(600);
	}
}

void Scene5100::walk(Common::Point target, uint8 facing, bool ownPath) {
	walkTo(target, facing, false, !ownPath, true);
}

// Action 510 then puts the room back to outside, stage 0.
void Scene5100::leaveHangarBy(uint8 variant) {
	say(13, variant, false);
	_clickedHotspot = 0;
	walk(Common::Point(1279, 267), 3);
	deferDesertAction(510);
}

void Scene5100::beginWithOverlay(uint16 action, uint chunk, uint frames, const Common::Array<uint8> &list,
                                 bool hidesHero, uint overlayChunk, uint overlayFrames,
                                 const Common::Array<uint8> &overlay) {
	beginRoomAnimation(action, chunk, frames, list.data(), list.size(), hidesHero, kFrameTime);
	setRoomAnimationOverlay(overlayChunk, overlayFrames, overlay.data(), overlay.size());
}

int Scene5100::dispatchCustomSceneAction(uint16 action) {
	uint8 *desert = _story.desert;
	uint8 *flags = _inventory.desertStates;
	const bool inside = desert[kInside] != 0;
	Common::Array<uint8> list, overlay;
	switch (action) {
	case 302:
		leaveDesertRoom(5010);
		return 1;
	case 303:
		// Once the door is dealt with, only a line plays: variant 3 at state 1, 4 at state 2.
		// Otherwise the hero's animation runs frames 1, 1 to 17, 18 thirteen times, and 17 back to
		// 1.
		if (desert[kDoor]) {
			say(3, desert[kDoor] == 1 ? 3 : 4, false);
			return 1;
		}
		say(3, 0, false);
		appendFrameRange(list, 1, 1);
		appendFrameRange(list, 1, 17);
		appendFrameRange(list, 18, 18, 13);
		appendFrameRange(list, 17, 1);
		beginRoomAnimation(303, 11, 19, list.data(), list.size(), true, kFrameTime);
		return 1;
	case 1303:
		desert[kDoor] = 1;
		say(3, 1, false);
		say(3, 2, false);
		return 1;
	case 304:
		// The variant is capped at 2. Below door state 2, action 404 takes the hero inside.
		say(4, MIN<uint8>(desert[kDoor], 2), false);
		if (desert[kDoor] < 2)
			deferDesertAction(404);
		return 1;
	case 404:
		desert[kDoor] = 1;
		desert[kInside] = 1;
		// Switching to the interior reloads the walk map; error() stops the engine if that fails.
		if (!applyCustomBackgroundPatches())
			error("Cannot load Dashwick hangar interior");
		updateMaps();
		walk(Common::Point(680, 355), 0);
		deferDesertAction(414);
		return 1;
	case 414:
		walk(Common::Point(253, 418), 4);
		return 1;
	case 305:
		// The first look moves item 19 from stage 0 to 1.
		say(10, desert[kItem19Stage] ? 1 : 0, false);
		if (!desert[kItem19Stage])
			desert[kItem19Stage] = 1;
		return 1;
	case 306:
		// Makes sure the look at 305 has happened before the take.
		if (!desert[kItem19Stage])
			dispatchCustomSceneAction(305);
		say(11, 0, false);
		deferDesertAction(406);
		return 1;
	case 406:
		pickUp(19, 11, 1, false, 255, 0);
		// Stage 2 brings in patch 6, hides hotspot 3 and enables hotspot 7 on the next state pass.
		desert[kItem19Stage] = 2;
		say(12, 0, false, 1);
		deferDesertAction(416);
		return 2;
	case 416:
		// Walks to hotspot 6's approach if it exists, else stays put.
		walk(_hotspots.size() > 6 ? _hotspots[6].approach : _position, 7, true);
		deferDesertAction(426);
		return 1;
	case 426: {
		// Each row is text, variant and speaker.
		static const uint8 kLines[][3] = {{11, 2, 0}, {12, 1, 1}, {11, 3, 0}, {12, 2, 1},
		                                  {11, 4, 0}, {12, 3, 1}, {12, 4, 1}, {11, 5, 0}};
		for (const auto &l : kLines)
			say(l[0], l[1], false, l[2]);
		flags[kItem19Flag] = 1;
		return 1;
	}
	case 307: {
		const uint8 bit = (uint8)_random.getRandomBit();
		say(15, bit, false);
		// Only variant 1 counts as the remark.
		if (bit)
			desert[kHotspot5Remarked] = 1;
		return 1;
	}
	case 309:
		// getRandomNumber includes its bound: inside, variants 0 to 3; outside, 4 or 5.
		say(5, inside ? (uint8)_random.getRandomNumber(3) : (uint8)(4 + _random.getRandomBit()), false);
		return 1;
	case 310:
		say(6, inside ? 0 : 1, false);
		return 1;
	case 313:
		if (desert[kHotspot8Examined]) {
			say(172, 0);
		} else {
			say(20, 0, false);
			desert[kHotspot8Examined] = 1;
		}
		return 1;
	case 314:
		if (!desert[kHotspot8Examined])
			dispatchCustomSceneAction(313);
		// Item 21 at stage 2 is no longer drawn, and its hotspot 8 is cleared.
		pickUp(21, 18, 0, true, 255, 0);
		desert[kItem21Stage] = 2;
		return 2;
	case 315:
		say(21, (uint8)_random.getRandomBit(), false);
		return 1;
	case 317:
		say(23, (uint8)_random.getRandomNumber(2), false);
		return 1;
	case 321:
		say(7, desert[kStudExamined] ? 1 : 0, false);
		desert[kStudExamined] = 1;
		return 1;
	case 323:
		say(27, (uint8)_random.getRandomBit(), false);
		return 1;
	case 325:
		walk(Common::Point(680, 355), 0);
		deferDesertAction(425);
		return 1;
	case 425:
		walk(Common::Point(1348, 332), 5);
		deferDesertAction(435);
		return 1;
	// The chain 325, 425, 435 walks out and leaves the interior.
	case 435:
		desert[kInside] = 0;
		return 2;
	case 327:
		if (desert[kItem21Stage]) {
			say(17, 2, false);
			return 1;
		}
		if (!desert[kHotspot5Remarked]) {
			say(15, 1, false);
			desert[kHotspot5Remarked] = 1;
		}
		say(17, 0, false);
		// Main list: 0, 0 to 76, 9 back to 1, then 0 twelve times, 99 steps. The overlay likewise
		// makes 59 + 3 + 2 + 9 + 26 = 99, so the two stay in step.
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 76);
		appendFrameRange(list, 9, 1);
		appendFrameRange(list, 0, 0, 12);
		appendFrameRange(overlay, 0, 0, 59);
		appendFrameRange(overlay, 1, 3);
		appendFrameRange(overlay, 2, 1);
		appendFrameRange(overlay, 0, 0, 9);
		appendFrameRange(overlay, 1, 26);
		beginWithOverlay(327, 14, 77, list, true, 7, 27, overlay);
		return 1;
	case 1327:
		// Stage 1 draws item 21 at frame 26 and keeps hotspot 8.
		desert[kItem21Stage] = 1;
		say(17, 1, false);
		return 2;
	case 328:
		// At stage 0 item 9 only earns a line; at stage 1 the sequence starts; at stage 2 nothing
		// happens.
		if (desert[kStage] == 0) {
			say(9, 0, false);
			desert[kItem9Tried] = 1;
		} else if (desert[kStage] == 1) {
			say(9, 1, false);
			deferDesertAction(548);
		}
		return 1;
	case 548:
		// A running wander finishes its segment as action 558, starting from the current frame
		// clipped to the segment's end, before action 1558 starts 328. With no wander, action 568
		// starts 328 directly.
		if (_wanderActive) {
			_wanderActive = false;
			beginRoomAnimationRange(558, kWanderChunk, kWanderFrames, MIN<uint>(_wanderFrame, kWanderLast[_wanderSegment & 3]),
			                        kWanderLast[_wanderSegment & 3], false, kFrameTime);
		} else {
			deferDesertAction(568);
		}
		return 1;
	case 568:
	case 1558:
		beginRoomAnimationRange(328, 13, 38, 0, 37, true, kFrameTime);
		return 1;
	case 1328:
		_inventory.remove(9);
		say(9, 2, false);
		deferDesertAction(578);
		return 1;
	case 578:
		say(9, 3, false);
		deferDesertAction(428);
		return 1;
	case 428:
		walk(Common::Point(680, 355), 0);
		deferDesertAction(438);
		return 1;
	case 438:
		walk(Common::Point(1279, 267), 3);
		deferDesertAction(448);
		return 1;
	case 448:
		// The chain 428, 438, 448 walks out through the door and resets to the outside at stage 0.
		desert[kStage] = 0;
		desert[kInside] = 0;
		walk(Common::Point(1053, 403), 3);
		deferDesertAction(458);
		return 2;
	case 458:
		say(9, 4, false);
		// The hero turns to frame 18 and holds there through the stud's move.
		beginRoomAnimationRange(458, kHeroChunk, kHeroFrames, 0, kHeroHeld, true, kFrameTime);
		return 1;
	case 1458:
		_panTimer = 0;
		// Stud route: 92 to 56, then 55 held 21 times, 54 to 52, 99 to 149, and 150 held 9 times,
		// 121 steps in all. The overlay holds hero frame 18 for each step while the camera pans.
		appendFrameRange(list, 92, 56);
		appendFrameRange(list, 55, 55, 21);
		appendFrameRange(list, 54, 52);
		appendFrameRange(list, 99, 149);
		appendFrameRange(list, 150, 150, 9);
		beginWithOverlay(468, kStudChunk, kStudFrames, list, true, kHeroChunk, kHeroFrames,
		                 repeated(kHeroHeld, list.size()));
		return 1;
	case 1468:
		say(12, 6, false, 1);
		// During 478 drawRoomComposite shows the stud at frame 150.
		holdRoomAnimation(478, kHeroChunk, kHeroFrames, kHeroHeld, true);
		return 1;
	case 1478:
		// Stage 2 is set before the stage-2 stud frames 0 to 110 play, so the clock resets to 161
		// afterwards.
		desert[kStage] = 2;
		appendFrameRange(list, 0, 110);
		beginWithOverlay(488, 12, 126, list, true, kHeroChunk, kHeroFrames, repeated(kHeroHeld, list.size()));
		return 2;
	case 1488:
		beginRoomAnimationRange(498, kHeroChunk, kHeroFrames, 19, 28, true, kFrameTime);
		return 1;
	case 1498:
		walk(Common::Point(656, 600), 7, true);
		deferDesertAction(508);
		return 1;
	case 508:
		say(9, 5, false);
		say(12, 5, false, 1);
		say(9, 6, false);
		say(9, 7, false);
		deferDesertAction(518);
		return 1;
	case 518:
		walk(Common::Point(1259, 354), 7, true);
		deferDesertAction(528);
		return 1;
	case 528:
		_audio.playEffect(49, 100, 0, false);
		// The door opens for good and the plan's door flag is raised.
		desert[kDoor] = 2;
		flags[kDoorFlag] = 1;
		reviewDesertPlan(3);
		return 2;
	case 329:
	case 610: {
		// Actions 329 and 610 share the 30-step hero turn.
		const Common::Array<uint8> turn = heroTurnList();
		beginRoomAnimation(action, kHeroChunk, kHeroFrames, turn.data(), turn.size(), true, kFrameTime);
		return 1;
	}
	case 1329:
		say(1, (uint8)_random.getRandomBit(), false);
		return 1;
	case 330:
		// The special line needs stage 2 and restoredContent; otherwise the default item reply
		// runs.
		if (desert[kStage] == 2 && restoredContent)
			say(12, 7, false, 1);
		else
			executeItemAction(defaultItemAction(2, 6));
		return 1;
	case 340:
		leaveHangarBy(0);
		return 1;
	case 500:
		leaveHangarBy(2);
		return 1;
	case 510:
		desert[kStage] = 0;
		desert[kInside] = 0;
		walk(Common::Point(1322, 339), 5);
		deferDesertAction(520);
		return 2;
	case 520:
		say(13, 1, false);
		return 1;
	case 600:
		say(0, 0, false);
		deferDesertAction(610);
		return 1;
	case 1610:
		say(0, 1, false);
		return 1;
	case 400:
		// Sets up the interior at stage 0 with the camera at 0. Entry frames 0 to 12 play against
		// an overlay of 0 to 10 plus 11 twice, 13 steps each.
		_entryScene = true;
		_entryFigureFrame = 12;
		_position = Common::Point(253, 418);
		_walk.reset(_position, 0);
		_facing = 4;
		_story.desertSpots[kHangarSpot] = 1;
		desert[kInside] = 1;
		desert[kStage] = 0;
		setCameraX(0);
		_cameraY = 0;
		appendFrameRange(list, 0, 12);
		appendFrameRange(overlay, 0, 10);
		appendFrameRange(overlay, 11, 11, 2);
		beginWithOverlay(400, kEntryChunk, kEntryFrames, list, true, kEntryOverlayChunk, kEntryOverlayFrames,
		                 overlay);
		return 2;
	case 1400:
		// The first visit and later visits use different dialogue.
		if (!desert[kTalkHeard]) {
			say(94, 0, false, 1);
			say(95, 0, false, 2);
			say(81, 0, false);
		} else {
			say(95, 5, false, 2);
			say(94, 5, false, 1);
			say(95, 6, false, 2);
			say(94, 6, false, 1);
		}
		// Holds overlay frame 11 as action 410 while the lines play.
		holdRoomAnimation(410, kEntryOverlayChunk, kEntryOverlayFrames, 11, true);
		return 1;
	case 1410:
		_entryFigureFrame = 0;
		// Plays the entry frames back from 12 to 0 with the overlay held at 11.
		appendFrameRange(list, 12, 0);
		beginWithOverlay(420, kEntryChunk, kEntryFrames, list, true, kEntryOverlayChunk, kEntryOverlayFrames,
		                 repeated(11, list.size()));
		return 1;
	case 1420:
		// Once the talk has been heard, the rest of the talk is skipped.
		if (desert[kTalkHeard]) {
			deferDesertAction(450);
			return 1;
		}
		say(95, 1, false, 2);
		say(94, 1, false, 1);
		say(81, 1, false);
		holdRoomAnimation(430, kEntryOverlayChunk, kEntryOverlayFrames, 11, true);
		return 1;
	case 1430:
		say(95, 2, false, 2);
		say(94, 2, false, 1);
		say(95, 3, false, 2);
		say(94, 3, false, 1);
		holdRoomAnimation(440, kEntryOverlayChunk, kEntryOverlayFrames, 11, true);
		return 1;
	case 1440:
		deferDesertAction(450);
		return 1;
	case 450:
		// The visitor leaves: entry frames 19 to 78 against overlay 12 to 14 and then 15 held 57
		// times, 60 steps each. The standing figure is hidden.
		_entryFigureFrame = kVisitorGone;
		appendFrameRange(list, 19, 78);
		appendFrameRange(overlay, 12, 14);
		appendFrameRange(overlay, 15, 15, 57);
		beginWithOverlay(450, kEntryChunk, kEntryFrames, list, true, kEntryOverlayChunk, kEntryOverlayFrames, overlay);
		return 1;
	case 1450:
		_audio.playFootstep(2, (uint8)_random.getRandomBit(), 100, 100);
		// The wanderers begin here, so the stud clock freezes from now on.
		desert[kStage] = 1;
		beginRoomAnimationRange(460, 17, 52, 0, 51, false, kFrameTime);
		return 2;
	case 1460:
		_audio.playFootstep(2, (uint8)_random.getRandomBit(), 100, 100);
		// A heard talk skips the two walk-and-talk animations.
		if (desert[kTalkHeard]) {
			deferDesertAction(490);
			return 1;
		}
		say(95, 4, false, 2);
		beginRoomAnimationRange(470, kWanderChunk, kWanderFrames, 0, 19, false, kFrameTime);
		return 1;
	case 1470:
		say(94, 4, false, 1);
		beginRoomAnimationRange(480, kWanderChunk, kWanderFrames, 21, 40, false, kFrameTime);
		return 1;
	case 1480:
		deferDesertAction(490);
		return 1;
	case 490:
		// Starts the wander cycle, ends the entry scene and marks the talk heard.
		_wanderSegment = 0;
		_wanderTimer = 0;
		_wanderActive = true;
		_wanderFrame = 0;
		_wanderCount = 0;
		_entryScene = false;
		desert[kTalkHeard] = 1;
		say(14, 0, false);
		return 1;
	default:
		return 0;
	}
}

// --- The stud and the wanderers ----------------------------------------------------------

void Scene5100::startStudLine(uint16 text, uint8 variant) {
	_studCue = _texts.stageCue(text, variant);
	_studLine = 0;
	startStudRow();
}

void Scene5100::startStudRow() {
	// A cue without a text record shows nothing. Each row reads the record and voice sample offset
	// by _studLine; a cue with no sample gives voice 0.
	if (!_studCue.textRecord)
		return;
	const Common::U32String text(_texts.largeTextRecord((uint16)(_studCue.textRecord + _studLine)),
	                             DashwickStrings::codePage(_strings.language()));
	const uint16 voice = _studCue.speechSample ? (uint16)(_studCue.speechSample + _studLine) : 0;
	_studSpeech.start(text, voice, false, _now, _speechColors[1], 1000);
}

void Scene5100::stopAmbientSpeech() {
	if (_studSpeech.shown())
		_studSpeech.stop();
	_studCue = SceneSpeechCue();
	_studLine = 0;
}

// The stud and wanderers pause while a room change is queued, the inventory panel was open, or the
// stud is already speaking.
bool Scene5100::roomFree() const {
	// The open inventory panel holds the stud and the wanderers.
	return !_queuedRoom && !nextRoom && !_inventoryWasOpen && !_studSpeech.shown();
}

void Scene5100::updateStud(uint32 elapsed) {
	const uint8 stage = _story.desert[kStage];
	// A stage change restarts the clock, at 161 for stage 2 and at 0 otherwise.
	if (_studStage != (int8)stage) {
		_studClock = stage == 2 ? 161 : 0;
		_studStage = (int8)stage;
		_studTimer = 0;
	}
	// The clock stands still at stage 1, in the entry scene, during 468, 478 and 488, while the
	// room is busy, and while speaker 1 has the line.
	if (stage == 1 || _entryScene || _animationAction == 468 || _animationAction == 478 || _animationAction == 488 ||
	    !roomFree() || lineSpeaker() == 1)
		return;
	_studTimer += elapsed;
	while (_studTimer >= kStep) {
		_studTimer -= kStep;
		if (stage == 2) {
			// At stage 2 the clock runs 161 to 251, then wraps to 161. When nobody speaks and no
			// animation runs, it may start text 93 with variant 0 to 5.
			if (_studClock + 1 < 252) {
				++_studClock;
				continue;
			}
			_studClock = 161;
			if (!speaking() && !_animationAction) {
				startStudLine(93, (uint8)_random.getRandomNumber(5));
				return;
			}
			continue;
		}
		// At stage 0 the clock wraps at kStudCycle, and each listed clock value fires its effect.
		_studClock = (_studClock + 1) % kStudCycle;
		static const struct {
			uint16 clock, cue;
			int16 x;
			uint8 volume;
		} kSounds[] = {{12, 41, 500, 80},  {26, 40, 500, 85},  {55, 47, 512, 90}, {96, 46, 450, 85},
		               {166, 47, 512, 90}, {208, 42, 512, 85}, {229, 45, 990, 100}};
		for (const auto &s : kSounds) {
			if (s.clock == _studClock)
				_audio.playEffectAt(s.cue, Common::Point(s.x, 200), s.volume, 0, false);
		}
		// Clocks 129 and 259 each have an even chance to start an ambient line. Returning leaves
		// the unspent time in _studTimer for the next call.
		if ((_studClock == 129 || _studClock == 259) && !speaking() && !_animationAction &&
		    _random.getRandomBit() == 0) {
			startStudLine(_studClock == 129 ? 91 : 92, (uint8)_random.getRandomNumber(2));
			return;
		}
	}
}

void Scene5100::advanceCustomGameplayLoop(uint32 elapsed) {
	// The camera pans 16 px for each whole 10 ms: 35 ms moves 48 px and keeps 5.
	if (animationShows(468)) {
		_panTimer += elapsed;
		setCameraX(_cameraX - 16 * (int)(_panTimer / 10));
		_panTimer %= 10;
	}
	if (_studSpeech.shown() && _now >= _studSpeech.endTime()) {
		++_studLine;
		// A cue with lineCount 0 counts as one line.
		if (_studLine < (_studCue.lineCount ? _studCue.lineCount : 1))
			startStudRow();
		else
			stopAmbientSpeech();
	}
	updateStud(elapsed);

	// The stud is hotspot 12 only while it stands at its place.
	const uint8 stage = _story.desert[kStage];
	// Hotspot 12 is enabled at stage 1 and, at stage 0, only while the stud frame is 82 to 92;
	// otherwise it becomes 14. At stage 2 it is 0.
	uint8 value = 0;
	if (stage == 1) {
		value = 12;
	} else if (stage == 0) {
		const uint frame = animationShows(468) ? _animationFrames[MIN<uint32>(_animationIndex, _animationFrames.size() - 1)]
		                   : _animationAction == 478 ? 150
		                                             : studFrame(_studClock);
		value = frame >= 82 && frame <= 92 ? 12 : 14;
	}
	// _baseTable stays unchanged, so finding the entries through it still works after _table was
	// rewritten.
	if (_baseTable.size() >= 512 && _table.size() >= 512) {
		for (uint i = 256; i < 512; ++i) {
			if (_baseTable[i] == 12)
				_table[i] = value;
		}
	}

	// Wanderers move only at stage 1 and only while the room is idle.
	if (stage != 1 || _entryScene || _animationAction || !roomFree() || speaking() || headMoving())
		return;
	if (!_wanderActive) {
		// The next segment is 1 to 3 ahead, modulo 4, so a segment never repeats: from 2 the next
		// is 3, 0 or 1.
		_wanderSegment = (uint8)((_wanderSegment + 1 + _random.getRandomNumber(2)) & 3);
		_wanderFrame = kWanderFirst[_wanderSegment];
		_wanderActive = true;
	}
	_wanderTimer += elapsed;
	while (_wanderTimer >= kStep) {
		_wanderTimer -= kStep;
		++_wanderFrame;
		if (_wanderFrame > kWanderLast[_wanderSegment]) {
			_wanderActive = false;
			// The first four finished segments each start a line, alternating texts 94 and 95 with
			// variants 7 to 11. The fifth runs action 500, which leaves.
			if (_wanderCount++ == 4) {
				execute(500);
				return;
			}
			startStudLine(_wanderCount % 2 ? 94 : 95, (uint8)(7 + _random.getRandomNumber(4)));
			return;
		}
		if (_wanderFrame == 9 || _wanderFrame == 32 || _wanderFrame == 70 || _wanderFrame == 84)
			_audio.playEffect((uint16)(43 + _random.getRandomNumber(2)), 100, 0, false);
	}
}

// --- Drawing -----------------------------------------------------------------------------

void Scene5100::drawFrame(Graphics::ManagedSurface &view, const DashwickAnimation &animation, uint frame) {
	// Frames past the end show the last frame; an empty animation draws nothing.
	if (animation.frameCount())
		animation.draw(view, MIN<uint>(frame, animation.frameCount() - 1), _cameraX, -_cameraY);
}

// Copies the background under the stud's place into the view, clipped to both surfaces, which
// erases the stud there while it talks elsewhere.
void Scene5100::restoreStudPlace(Graphics::ManagedSurface &view) {
	Common::Rect source = kStudPlace;
	source.clip(Common::Rect(_background.w, _background.h));
	const int x = source.left - _cameraX, y = source.top - _cameraY;
	Common::Rect shown(x, y, x + source.width(), y + source.height());
	shown.clip(Common::Rect(view.w, view.h));
	if (shown.isEmpty())
		return;
	view.copyRectToSurface(_background, shown.left, shown.top,
	                       Common::Rect((int16)(shown.left + _cameraX), (int16)(shown.top + _cameraY),
	                                    (int16)(shown.right + _cameraX), (int16)(shown.bottom + _cameraY)));
}

void Scene5100::drawRoomComposite(Graphics::ManagedSurface &view) {
	const uint8 stage = _story.desert[kStage];
	uint frame;
	// At stage 2 the frame is |clock − 206| + 65: clocks 161 and 251 give 110, clock 206 gives 65.
	if (animationShows(468))
		frame = _animationFrames[MIN<uint32>(_animationIndex, _animationFrames.size() - 1)];
	else if (_animationAction == 478)
		frame = 150;
	else if (stage == 2)
		frame = _studStage == 2 ? (uint)ABS((int)_studClock - 206) + 65 : 110;
	else
		frame = studFrame(_studClock);
	const bool mainLine = lineSpeaker() == 1;
	// The stud lip-syncs to a speaker-1 line or, except at stage 1, to its own ambient line.
	const bool talks = mainLine || (stage != 1 && _studSpeech.shown());
	const uint talkFrame = mainLine ? speechFrame() : _studSpeech.mouth(_now);
	const bool atPlace = frame >= 82 && frame <= 92;

	// While 460, 468 or 488 draws the stud itself, the composite only adds the standing frame or
	// restores the stud's place.
	if (animationShows(460) || animationShows(468) || animationShows(488)) {
		if (stage == 1 || (stage == 0 && (_entryScene || atPlace)))
			drawFrame(view, _standAnimation, 0);
		else if (stage == 0 && talks)
			restoreStudPlace(view);
	} else if (stage == 2) {
		// Talking uses frames 118 to 123 at stage 2 and 92 to 97 at stage 0.
		drawFrame(view, _studStage2Animation, talks ? 118 + talkFrame % 6 : frame);
	} else if (stage == 0) {
		drawFrame(view, _studAnimation, talks ? 92 + talkFrame % 6 : _entryScene ? 92 : frame);
		if (_entryScene || atPlace)
			drawFrame(view, _standAnimation, 0);
		else if (talks)
			restoreStudPlace(view);
	} else {
		drawFrame(view, _standAnimation, 0);
	}

	// Item 21 shows frame 0, then frame 26 once item 21 is at stage 1, until it is taken;
	// animation 327 draws it itself.
	if (_story.desert[kItem21Stage] < 2 && !animationShows(327))
		drawFrame(view, _itemAnimation, _story.desert[kItem21Stage] ? 26 : 0);

	if (_entryScene && _entryFigureFrame <= 78 && !animationShows(400) && !animationShows(420))
		drawFrame(view, _entryFigureAnimation,
		          lineSpeaker() == 2 ? kVisitorTalk[speechFrame() % 6] : _entryFigureFrame);
}

void Scene5100::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	// Outside walk zone 7 the composite goes behind the hero; in zone 7 it goes in front.
	if (!roomAnimationShown() && actorWalkZone() != 7)
		drawRoomComposite(surface);
}

void Scene5100::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	if (!roomAnimationShown() && actorWalkZone() == 7)
		drawRoomComposite(surface);
	// The wanderers are always drawn in front of the hero.
	if (_story.desert[kStage] == 1 && !_entryScene && _wanderActive)
		drawFrame(surface, _wanderAnimation, _wanderFrame);
}

void Scene5100::drawAnimationStep(Graphics::ManagedSurface &view, bool overlay) {
	// Both lists are read at the same step, clamped to their last entry.
	const uint32 step = _animationIndex;
	if (overlay) {
		if (!_overlayFrames.empty())
			drawFrame(view, _overlayAnimation, _overlayFrames[MIN<uint32>(step, _overlayFrames.size() - 1)]);
	} else if (!_animationFrames.empty()) {
		drawFrame(view, _roomAnimation, _animationFrames[MIN<uint32>(step, _animationFrames.size() - 1)]);
	}
}

void Scene5100::drawRoomAnimation(Graphics::ManagedSurface &view) {
	// Entry animations put the overlay, then the room, then the figure. The stud's move draws both
	// animation layers before the room composite.
	switch (_animationAction) {
	case 400:
	case 420:
	case 450:
		drawAnimationStep(view, true);
		drawRoomComposite(view);
		drawAnimationStep(view, false);
		return;
	case 468:
	case 488:
		drawAnimationStep(view, true);
		drawAnimationStep(view, false);
		drawRoomComposite(view);
		return;
	default:
		break;
	}
	// Other animations that hide the hero draw under the composite; the rest draw over it.
	if (_animationHidesHero) {
		DashwickRoomScene::drawRoomAnimation(view);
		drawRoomComposite(view);
	} else {
		drawRoomComposite(view);
		drawAnimationStep(view, false);
	}
}

void Scene5100::handleAnimationFrameHook() {
	if (_animationIndex >= _animationFrames.size())
		return;
	const uint step = _animationIndex, frame = _animationFrames[step];
	switch (_animationAction) {
	case 328:
		if (step == 21)
			_audio.playEffect(39, 80, 0, false);
		break;
	case 450:
		playAnimationFootsteps(frame, 2, kVisitorSteps, ARRAYSIZE(kVisitorSteps));
		break;
	case 460:
		playAnimationFootsteps(step, 2, kWanderersSteps, ARRAYSIZE(kWanderersSteps));
		break;
	case 329:
	case 458:
	case 498:
	case 610:
		// The footstep volume scales with height over 455: a height of 385 gives 84.
		if (frame == 10 || frame == 28)
			_audio.playFootstep(2, (uint8)_random.getRandomBit(),
			                    (uint8)CLIP<int>((int)(actorHeight() * 100 / 455), 0, 100), _position.x);
		break;
	case 470:
	case 480:
	case 558:
		if (frame == 9 || frame == 32 || frame == 70 || frame == 84)
			_audio.playEffect((uint16)(43 + _random.getRandomNumber(2)), 100, 0, false);
		break;
	case 468:
		if (step == 37)
			_audio.playEffect(47, 90, 0, false);
		else if (step == 79)
			_audio.playEffect(42, 85, 0, false);
		else if (step == 100)
			_audio.playEffect(45, 100, 0, false);
		break;
	case 488:
		if (step == 27)
			_audio.playEffect(48, 75, 0, false);
		break;
	default:
		break;
	}
}

} // namespace Dashwick
} // namespace Velmora
