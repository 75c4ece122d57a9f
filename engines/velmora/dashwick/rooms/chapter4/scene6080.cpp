// The street where chapter four ends: the way to the map and through the
// walk-through scene, item 23, the meeting that plays when the hero comes
// from room 6090, and the closing animations with items 17, 18 and 19.

#include "dashwick/rooms/chapter4/scene6080.h"

#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the street.
const uint kSushiTalkDone = 3;
// Town bytes: the first street remark heard, the item 23 stage (0 unseen, 1 looked at, 2 taken)
// and the meeting finished.
const uint kStreetRemarkDone = 31;
const uint kItem23Stage = 32;
const uint kMeetingDone = 33;

// Chunk and frame counts of the closing and visitor animations; kVisitor is the speaker index for
// the visitor's lines.
const uint kClosingChunk = 8;
const uint kClosingFrames = 90;
const uint kVisitorChunk = 9;
const uint kVisitorFrames = 135;
const uint8 kVisitor = 1;

// Frame values of animation 403 that play a footstep.
const uint8 kArrivalFootsteps[] = {18, 26, 33, 44, 53, 62, 82, 93, 111, 118, 125};
// Step indexes of animation 404; a step's position k sets its volume 5k+20 (capped at 100) and pan
// x 610-20k. For example, k 3 gives volume 35 at x 550, and k 18 gives volume 100 at x 250.
const uint8 kDepartureSteps[] = {10, 18, 25, 31, 37, 44, 50, 55, 62, 68, 74, 80, 87, 93, 99, 105, 112, 118, 124};
// Step indexes of animation 412 that play a footstep at the hero's x.
const uint8 kClosingSteps[] = {8, 15, 23, 30, 37, 44};

// Linear search that returns the first matching position, or -1 when the value is absent.
template<size_t N>
int indexOf(const uint8 (&table)[N], uint32 value) {
	for (size_t i = 0; i < N; ++i) {
		if (table[i] == value)
			return (int)i;
	}
	return -1;
}

} // namespace

Scene6080::Scene6080(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[kVisitor] = 32;
}

// Silent, the visitor holds 0 before the meeting and 134 after it. Talking, the mouth cycles over
// talkFrame mod 6: 0 to 5 before, or 129 to 133 with 0 mapped to 134 after. For example, talkFrame
// 7 gives 1 or 129.
uint Scene6080::visitorFrame(bool meetingDone, int talkFrame) {
	if (talkFrame < 0)
		return meetingDone ? 134 : 0;
	const uint s = (uint)talkFrame % 6;
	if (!meetingDone)
		return s;
	return s ? 128 + s : 134;
}

// Hotspot 5 shows cursor 0 until the meeting is done, then cursor 5.
uint8 Scene6080::actionCursor(uint8 hotspot) const {
	if (hotspot == 5)
		return _story.town[kMeetingDone] ? 5 : 0;
	return DashwickRoomScene::actionCursor(hotspot);
}

Common::U32String Scene6080::hotspotName(uint8 hotspot) const {
	if (hotspot == 2 && _story.town[kItem23Stage])
		return _strings.hotspotName(6080, 8);
	return DashwickRoomScene::hotspotName(hotspot);
}

// The visitor frames load only when entered as 6082, the only entry that starts the meeting.
bool Scene6080::loadCustomResources() {
	if (!_hotspot5Layer.load(_archive, 6, 2) || !loadForeground(0, 4, false) || !loadForeground(1, 7, false))
		return false;
	return loadedRoom != 6082 || _visitorLayer.load(_archive, kVisitorChunk, kVisitorFrames);
}

bool Scene6080::applyCustomBackgroundPatches() {
	return _story.town[kItem23Stage] != 2 || applyPatch(5);
}

// Walks both halves of the table together. Value 6 in the first half is always cleared. In the
// second half, hotspot 2 goes away once item 23 is taken and hotspot 4 becomes 5 after the
// meeting.
void Scene6080::applyCustomHotspotState() {
	for (uint32 r = 0; r < 256 && 256 + r < _table.size(); ++r) {
		if (_table[r] == 6)
			_table[r] = 0;
		byte &hotspot = _table[256 + r];
		if (hotspot == 2 && _story.town[kItem23Stage] == 2)
			hotspot = 0;
		else if (hotspot == 4 && _story.town[kMeetingDone])
			hotspot = 5;
	}
}

// There are three entries. From 6081 the hero is placed only. From 6082 the meeting's opening
// lines and animation 403 start. Otherwise the first-time remark runs through the deferred action
// 400.
void Scene6080::runCustomEntrySequence() {
	if (loadedRoom == 6081) {
		_position = Common::Point(483, 318);
		_walk.reset(_position, 0);
		_facing = 0;
		return;
	}
	if (loadedRoom == 6082) {
		_position = Common::Point(844, 362);
		_walk.reset(_position, 0);
		_facing = 7;
		updateCamera();
		_meetingActive = true;
		_audio.playMusic(39, false, false);
		_audio.setMusicVolume(100, 0);
		say(20, 0, false, kVisitor);
		say(20, 1, false);
		say(20, 2, false, kVisitor);
		beginRoomAnimationRange(403, kVisitorChunk, kVisitorFrames, 6, 133, false, 60);
		return;
	}
	_facing = 1;
	if (!_story.town[kStreetRemarkDone]) {
		say(0, 0, false);
		deferTownAction(400);
	}
}

// While 411 holds its single frame, that frame is set each tick to 32 plus the speech mouth frame.
void Scene6080::advanceCustomGameplayLoop(uint32) {
	if (_animationAction == 411 && _animationFrames.size() == 1)
		_animationFrames[0] = (uint8)(32 + speechFrame());
}

// The hotspot-5 layer is hidden only during an unfinished meeting; the visitor is drawn only in
// the meeting and never over a room animation.
void Scene6080::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	const bool done = _story.town[kMeetingDone] != 0;
	if (!_meetingActive || done)
		_hotspot5Layer.draw(surface, done ? 1 : 0, _cameraX, -_cameraY);
	if (!_meetingActive || roomAnimationShown())
		return;
	const int talk = partnerSpeaking() ? (int)speechFrame() : -1;
	_visitorLayer.draw(surface, visitorFrame(done, talk), _cameraX, -_cameraY);
}

void Scene6080::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	if (_position.x > 737)
		drawForeground(surface, 0);
	if (_position.x > 754 && _position.y <= 397)
		drawForeground(surface, 1);
}

int Scene6080::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	switch (action) {
	case 302:
		leaveTownRoom(6350);
		return 1;
	case 303:
		leaveTownRoom(6030);
		return 1;
	case 304:
		leaveTownRoom(6031);
		return 1;
	case 305:
		say(4, town[kItem23Stage] ? 1 : 0, false);
		if (!town[kItem23Stage])
			town[kItem23Stage] = 1;
		return 1;
	case 306:
		if (!town[kItem23Stage])
			dispatchCustomSceneAction(305);
		deferTownAction(406);
		return 1;
	case 406:
		town[kItem23Stage] = 2;
		pickUp(23, 5, 0, false, 0xFF, 0);
		return 2;
	case 307:
		say(6, town[kMeetingDone] ? 1 : town[kSushiTalkDone] ? 2 : 0, false);
		return 1;
	case 308:
		say(7, town[kMeetingDone], false);
		return 1;
	case 309:
		say(8, town[kMeetingDone], false);
		return 1;
	case 310:
		// The closing needs the meeting done and items 17, 18 and 19; animation 410 then plays
		// frames 0 to 32.
		if (!town[kMeetingDone]) {
			say(9, 0, false);
		} else if (!_inventory.contains(17)) {
			say(9, 1, false);
		} else if (!_inventory.contains(18) || !_inventory.contains(19)) {
			say(9, 2, false);
		} else {
			say(9, 3, false);
			beginRoomAnimationRange(410, kClosingChunk, kClosingFrames, 0, 32, true, 80);
		}
		return 1;
	case 1410:
		say(9, 4, false);
		holdRoomAnimation(411, kClosingChunk, kClosingFrames, 32, true);
		return 1;
	case 1411:
		beginRoomAnimationRange(412, kClosingChunk, kClosingFrames, 44, 89, true, 80);
		return 1;
	case 1412:
		// The only effect is raising _escaped.
		_escaped = true;
		return 1;
	case 400:
		walkTo(Common::Point(656, 347), 1, false, false, true);
		deferTownAction(401);
		return 1;
	case 401:
		say(6, 2, false);
		town[kStreetRemarkDone] = 1;
		return 1;
	case 1403:
		// Marks the meeting done before the closing lines, so the visitor's silent frame becomes
		// 134.
		town[kMeetingDone] = 1;
		say(20, 3, false, kVisitor);
		say(20, 4, false);
		say(20, 5, false, kVisitor);
		say(20, 6, false);
		say(20, 7, false, kVisitor);
		deferTownAction(404);
		return 2;
	case 404:
		_facing = 5;
		beginRoomAnimation(404, 10, 128, nullptr, 0, false, 60);
		return 1;
	case 1404:
		// Stops the visitor drawing and the meeting frames before the hero walks off.
		_meetingActive = false;
		walkTo(Common::Point(734, 402), 5, true, false, true);
		deferTownAction(405);
		return 1;
	case 405:
		say(20, 8, false);
		return 1;
	default:
		return 0;
	}
}

bool Scene6080::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	// Any target past x 1151 moves to 1152; the false return holds for every target.
	if (target.x > 1151)
		target.x = 1152;
	return false;
}

void Scene6080::handleAnimationFrameHook() {
	const uint32 step = _animationIndex;
	// Each footstep passes a random bit with sound 2.
	const auto footstep = [this](uint8 volume, int x) {
		_audio.playFootstep(2, (uint8)_random.getRandomBit(), volume, x);
	};
	if (_animationAction == 403 && step < _animationFrames.size()) {
		const uint8 value = _animationFrames[step];
		if (value == 41)
			_audio.playEffect(64, 100, 0, false);
		else if (indexOf(kArrivalFootsteps, value) >= 0)
			footstep(30, 610);
	} else if (_animationAction == 404) {
		const int k = indexOf(kDepartureSteps, step);
		if (k >= 0)
			footstep((uint8)MIN(5 * k + 20, 100), 610 - 20 * k);
	} else if (_animationAction == 412 && indexOf(kClosingSteps, step) >= 0) {
		footstep(30, _position.x);
	}
}

} // namespace Dashwick
} // namespace Velmora
