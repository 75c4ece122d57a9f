// Desert spot 9, the mechanism room: the door worked by the fitted
// mechanism, the small finds around it and Carla in the distance.

#include "dashwick/rooms/chapter3/scene5170.h"

#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The desert bytes of spot 9 and the one room 5160 sets.
const uint8 kSpot9 = 9;
// Story state of the door: 0 until the door is first worked, then 1 (closed) or 2 (open), so a
// door never worked counts as open.
const uint kDoorState = 37;
// Stage of the hotspot-3 finds: 0 unseen, 1 looked at, 2 after item 10 is taken, 3 after item 11
// is taken.
const uint kLipstickStage = 38;
const uint kItem26Taken = 39;
const uint kItem20Taken = 40;
// Item 22 stage: 0 unseen, 1 looked at, 2 taken.
const uint kItem22Stage = 41;
// Mechanism stage: 0 unseen, 1 looked at, kFitted once item 21 is fitted by action 1320.
const uint kMechanismStage = 42;
const uint kHotspot8Examined = 43;
const uint kHotspot9Examined = 44;
const uint kHotspot2Examined = 49;

// Index into the inventory's desertStates; while it is zero, item 11 cannot be taken at stage 2.
const uint kItem11Flag = 2;
// The door advances one frame for each 80 units of _now.
const uint32 kDoorStep = 80;
const uint8 kDoorClosed = 1;
const uint8 kFitted = 2;

} // namespace

// Only kDoorClosed counts as closed; states 0 and 2 both read as open.
bool Scene5170::doorClosed() const {
	return _story.desert[kDoorState] == kDoorClosed;
}

// The door hotspot shows cursor 0 while closed and 4 while open; every other hotspot takes the
// base choice.
uint8 Scene5170::actionCursor(uint8 hotspot) const {
	if (hotspot == 1)
		return doorClosed() ? 0 : 4;
	return DashwickRoomScene::actionCursor(hotspot);
}

// The first table entry whose hotspot matches and whose condition holds picks an alternate name
// id. For example, hotspot 4 with the mechanism fitted gives name 13. With no match, the hotspot
// number itself is used as the name id.
Common::U32String Scene5170::hotspotName(uint8 hotspot) const {
	const uint8 *desert = _story.desert;
	const uint8 lipstick = desert[kLipstickStage];
	const struct {
		uint8 hotspot, name;
		bool when;
	} kNames[] = {
	    {1, 11, doorClosed()},
	    {3, 12, lipstick == 1 || lipstick == 2},
	    {4, 13, desert[kMechanismStage] == kFitted},
	    {7, 14, desert[kItem22Stage] != 0},
	    {8, 15, desert[kHotspot8Examined] != 0},
	    {9, 16, desert[kHotspot9Examined] != 0},
	};
	for (const auto &n : kNames) {
		if (n.hotspot == hotspot && n.when)
			return DashwickRoomScene::hotspotName(n.name);
	}
	return DashwickRoomScene::hotspotName(hotspot);
}

// A variant caption applies only to a plain action, never to a look or an item use.
const char *Scene5170::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	if (look || item)
		return nullptr;
	if (hotspot == 1 && doorClosed())
		return "closed";
	const uint8 lipstick = _story.desert[kLipstickStage];
	if (hotspot == 3 && (lipstick == 1 || lipstick == 2))
		return "lipstick";
	return nullptr;
}

// An item use keeps the given approach. A plain use keeps it too, except that hotspot 5 gives 0
// once item 26 is taken. A look at hotspot 3, 7, 8 or 9 gives 1 until its stage byte is set, then
// 0.
int8 Scene5170::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	if (item)
		return approach;
	const uint8 *desert = _story.desert;
	if (use)
		return hotspot == 5 && desert[kItem26Taken] ? 0 : approach;
	switch (hotspot) {
	case 3:
		return desert[kLipstickStage] ? 0 : 1;
	case 7:
		return desert[kItem22Stage] ? 0 : 1;
	case 8:
		return desert[kHotspot8Examined] ? 0 : 1;
	case 9:
		return desert[kHotspot9Examined] ? 0 : 1;
	default:
		return approach;
	}
}

// Two linear segments meet near y 418, giving about 389.5 and 390.7 there. The upper segment
// reaches exactly 455 at y 540, which is also the cap used below it.
float Scene5170::actorHeight() const {
	const int y = _position.y;
	if (y > 540)
		return 455.0f;
	if (y >= 418)
		return 0.536585f * y + 165.243896f;
	return 1.657895f * y - 302.342102f;
}

// The second argument is the chunk and the third the frame count; the && chain stops at the first
// failed load. The door layer has 25 frames, 0 to kDoorOpenFrame.
bool Scene5170::loadCustomResources() {
	return _doorLayer.load(_archive, 6, 25) && _ambientLayer.load(_archive, 5, 24) && _carlaLayer.load(_archive, 4, 50) &&
	       _mechanismLayer.load(_archive, 11, 3);
}

// The door's resting frame is set here from the story state, before the patches: 0 when closed, 24
// when open. Lipstick stages 2 and 3 select patches 9 and 10. Any failed patch returns false.
bool Scene5170::applyCustomBackgroundPatches() {
	const uint8 *desert = _story.desert;
	_doorFrame = doorClosed() ? 0 : kDoorOpenFrame;
	if (desert[kItem22Stage] == 2 && !applyPatch(7))
		return false;
	if (desert[kItem20Taken] && !applyPatch(8))
		return false;
	if (desert[kLipstickStage] == 2)
		return applyPatch(9);
	return desert[kLipstickStage] == 3 ? applyPatch(10) : true;
}

// Rewrites the hotspot ids in the table's second 256 entries. The mechanism appears as hotspot 4
// on region 11 when fitted and open, and on region 12 when fitted and closed. Otherwise those
// regions fall back to 10 and 2.
void Scene5170::applyCustomHotspotState() {
	const uint8 *desert = _story.desert;
	const bool closed = doorClosed(), fitted = desert[kMechanismStage] == kFitted;
	// The upper bound is clamped to the table size so a short table is not over-read.
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		byte &h = _table[i];
		if (h == 5 && !closed)
			h = 1;
		else if (h == 6 && desert[kItem20Taken])
			h = 0;
		else if (h == 7 && desert[kItem22Stage] == 2)
			h = 0;
		else if (h == 11)
			h = fitted && !closed ? 4 : 10;
		else if (h == 12)
			h = fitted && closed ? 4 : 2;
	}
}

// Only entry from room 5171 sets a fixed spot and facing; visitDesertRoom runs on every entry.
void Scene5170::runCustomEntrySequence() {
	if (loadedRoom == 5171) {
		_position = Common::Point(636, 382);
		_walk.reset(_position, 0);
		_facing = 4;
		updateCamera();
	}
	visitDesertRoom(kSpot9, 2);
}

// While the door moves, doorClosed() still holds the state from before the move, because action
// 1308 toggles it only once motion ends. So a closed door counts up from 0 to 24 and an open one
// counts down. The while loop catches up several steps after a long frame.
void Scene5170::advanceCustomGameplayLoop(uint32) {
	_carla.update(_now, false, _random);
	while (_doorMoving && _now - _doorClock >= kDoorStep) {
		_doorClock += kDoorStep;
		if (doorClosed()) {
			if (++_doorFrame == 5)
				_audio.playEffect(65, 100, 1, false);
		} else {
			if (--_doorFrame == 11)
				_audio.playEffect(64, 100, 1, false);
		}
		// Motion stops at either end frame, which lets a deferred 1308 proceed.
		if (_doorFrame == kDoorOpenFrame || _doorFrame == 0)
			_doorMoving = false;
	}
}

// The ambient layer loops one frame per 80 time units; for example, with 24 frames, _now 2000
// gives frame 25 % 24 = 1. Carla's frame is clamped to the layer's last frame.
void Scene5170::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	if (_doorFrame < _doorLayer.frameCount())
		_doorLayer.draw(surface, _doorFrame, _cameraX, -_cameraY);
	if (_ambientLayer.frameCount())
		_ambientLayer.draw(surface, (_now / 80) % _ambientLayer.frameCount(), _cameraX, -_cameraY);
	if (_carlaLayer.frameCount())
		_carlaLayer.draw(surface, MIN<uint>(_carla.frame(0), _carlaLayer.frameCount() - 1), _cameraX, -_cameraY);
}

// Frame 0 is drawn while the mechanism is not fitted, 1 when fitted and closed, 2 when fitted and
// open. The mechanism is not drawn while a room animation is shown.
void Scene5170::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	if (roomAnimationShown() || _mechanismLayer.frameCount() < 3)
		return;
	const uint frame = _story.desert[kMechanismStage] != kFitted ? 0 : doorClosed() ? 1 : 2;
	_mechanismLayer.draw(surface, frame, _cameraX, -_cameraY);
}

// Music cue 16 restarts only if another cue is set or nothing is playing, but the volume is reset
// every time.
void Scene5170::resumeAmbientAudio(bool) {
	if (_audio.musicCue() != 16 || !_audio.musicPlaying())
		_audio.playMusic(16, false, false);
	_audio.setMusicVolume(70, 0);
}

int Scene5170::dispatchCustomSceneAction(uint16 action) {
	uint8 *desert = _story.desert;
	uint8 &lipstick = desert[kLipstickStage];
	switch (action) {
	case 301:
		say(1, desert[kDoorState] ? 1 : 0, false);
		return 1;
	case 302:
		if (doorClosed())
			say(2, 0, false);
		else
			leaveDesertRoom(5061);
		return 1;
	case 304:
		leaveDesertRoom(5160);
		return 1;
	case 305:
		say(4, lipstick == 0 ? 0 : lipstick == 3 ? 2 : 1, false);
		if (!lipstick)
			lipstick = 1;
		return 1;
	case 306:
		if (lipstick <= 1) {
			pickUp(10, 5, 1, false, 0, 0);
			lipstick = 2;
		} else if (lipstick == 2 && !_inventory.desertStates[kItem11Flag]) {
			say(5, 2, false);
		} else if (lipstick == 2) {
			pickUp(11, 5, 4, false, 3, 0);
			lipstick = 3;
		} else {
			say(5, 5, false);
		}
		return 2;
	case 307:
		say(6, desert[kMechanismStage], false);
		if (!desert[kMechanismStage])
			desert[kMechanismStage] = 1;
		return 1;
	// Works only once fitted; the frame list runs 28 down to 0 when closed and 0 up to 28 when
	// open.
	case 308:
		if (desert[kMechanismStage] != kFitted) {
			say(7, 0, false);
		} else {
			Common::Array<uint8> list;
			if (doorClosed())
				appendFrameRange(list, 28, 0);
			else
				appendFrameRange(list, 0, 28);
			beginRoomAnimation(308, 13, 29, list.data(), list.size(), true, 80);
		}
		return 1;
	case 1308:
		// While the door still steps, the toggle is deferred, so the state cannot change in the
		// middle of a move.
		if (_doorMoving) {
			deferDesertAction(1308);
			return 1;
		}
		if (desert[kDoorState] == 0)
			say(7, 1, false);
		// Toggles the state: 0 or 2 becomes 1, and 1 becomes 2. For example, the sequence is 0, 1,
		// 2, 1.
		desert[kDoorState] = doorClosed() ? 2 : kDoorClosed;
		return 2;
	case 309:
		say(8, 0, false);
		walkTo(Common::Point(339, 512), 3, true, false, true);
		return 1;
	case 310:
		if (desert[kItem26Taken]) {
			say(9, 2, false);
			return 1;
		}
		say(9, 0, false);
		desert[kItem26Taken] = 1;
		if (!desert[kHotspot2Examined]) {
			// Item 26 is taken at most once. The random value runs from 0 to 2.
			pickUp(26, 18, (uint8)_random.getRandomNumber(2), true, 255, 0);
		} else {
			say(9, 1, false);
			pickUp(26, 65535, 255, false, 255, 0);
		}
		walkTo(Common::Point(340, 511), 3, true, false, true);
		return 1;
	case 312:
		pickUp(20, 11, 1, false, 0, 0);
		desert[kItem20Taken] = 1;
		return 2;
	case 313:
		say(12, desert[kItem22Stage] ? 1 : 0, false);
		if (!desert[kItem22Stage])
			desert[kItem22Stage] = 1;
		return 1;
	case 314:
		if (!desert[kItem22Stage])
			say(12, 0, false);
		pickUp(22, 13, 0, false, 255, 0);
		desert[kItem22Stage] = 2;
		return 2;
	case 315:
		say(14, desert[kHotspot8Examined], false);
		desert[kHotspot8Examined] = 1;
		return 1;
	case 316:
		if (!desert[kHotspot8Examined])
			dispatchCustomSceneAction(315);
		say(15, 0, false);
		return 1;
	case 317:
		say(16, desert[kHotspot9Examined], false);
		desert[kHotspot9Examined] = 1;
		return 1;
	case 318:
		if (!desert[kHotspot9Examined])
			dispatchCustomSceneAction(317);
		say(17, 0, false);
		return 1;
	case 320:
		say(19, 0, false);
		beginRoomAnimationRange(320, 12, 42, 0, 41, true, 80);
		return 1;
	case 1320:
		// Fitting item 21 is what enables the mechanism's name, hotspot regions and drawn frames.
		_inventory.remove(21);
		desert[kMechanismStage] = kFitted;
		say(19, 1, false);
		return 2;
	default:
		return 0;
	}
}

// During animation 308, door motion starts at list frame 10 when closed or 15 when open. The step
// clock starts at _frameTime.
void Scene5170::handleAnimationFrameHook() {
	if (_animationAction != 308 || _animationIndex >= _animationFrames.size())
		return;
	const uint frame = _animationFrames[_animationIndex];
	const bool closed = doorClosed();
	if ((closed && frame == 10) || (!closed && frame == 15)) {
		_doorMoving = true;
		_doorClock = _frameTime;
		_audio.playEffect(closed ? 63 : 62, 100, 0, false);
	}
}

} // namespace Dashwick
} // namespace Velmora
