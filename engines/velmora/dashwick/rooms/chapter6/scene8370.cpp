// The last chapter's passage on two levels: the resident's idling and
// talking, the antenna, the arrival scene with its look up, the climb for
// item 11, item 21 and the item-19 scene.

#include "dashwick/rooms/chapter6/scene8370.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

const uint8 kResident = 1;
// The resident catches up one stepResident call for every 80 units of _now that pass. After a long
// frame of 250 units it runs three steps and carries 10 units over.
const uint32 kResidentStep = 80;
// While action 431 is deferred, the camera rises 2 pixels for every 10 units of _now.
const uint32 kCameraStep = 10;
// This is the camera y at which the look-up stops. updateCustomSequence then returns false.
const int kLookUpTop = 100;
// These are the values passed to changeFloor. upperLevel() reads the resulting _floor.
const uint8 kLower = 0;
const uint8 kUpper = 1;

// This is the hero's last point before leaving for Sushi's room. It is also where he lands on the
// lower floor after coming down the stairs (action 415).
const Common::Point kDoorToSushi(775, 466);
// Entry 8371 walks here, and a skipped stairs exit (action 320) jumps here directly.
const Common::Point kFootOfStairs(1150, 648);

/** Walks along the walk map's path, ending with a standing step. */
void walkOnPath(DashwickRoomScene &room, Common::Point target, uint8 facing) {
	room.walkTo(target, facing, false, true, true);
}

/** The entry point of each entered number 8370..8375. */
const Common::Point kEntryPoints[] = {{1443, 648}, {715, 437}, {1077, 349}, {1137, 348}, {1165, 345}, {1165, 345}};

} // namespace

// The loads short-circuit, so the first failing load returns false and the rest are not tried.
// residentFrame never returns more than 93, which stays inside the 94 frames loaded here.
bool Scene8370::loadCustomResources() {
	return _residentAnimation.load(_archive, 4, 94) && _ambientAnimation.load(_archive, 5, 20) &&
	       _antennaAnimation.load(_archive, 6, 97);
}

bool Scene8370::applyCustomBackgroundPatches() {
	// Stage 2 of hotspot 9 means item 11 has been taken, and patch 8 then shows the spot emptied.
	// A failing patch aborts the rebuild.
	if (_story.finale[kRoom8370Hotspot9Stage] == 2 && !applyPatch(8))
		return false;
	return !_story.finale[kRoom8370Item21Taken] || applyPatch(9);
}

void Scene8370::applyCustomHotspotState() {
	const uint8 *f = _story.finale;
	// The first 256 entries are walk zones. Each floor keeps only its own zones: the upper floor
	// keeps 11 and 12, the lower floor keeps 2, 3, 5, 6 and 7. The clamp stops the loop from
	// reading past a shorter table.
	const uint32 zones = MIN<uint32>(256, _table.size());
	for (uint32 i = 0; i < zones; ++i) {
		const byte zone = _table[i];
		const bool walkable = upperLevel() ? zone == 11 || zone == 12 : zone != 1 && zone != 4 && zone < 8;
		if (!walkable)
			_table[i] = 0;
	}
	// The second block of 256 entries holds hotspots. On the lower floor, 8 to 10 belong upstairs,
	// and 6 goes once item 21 is taken. On the upper floor, everything from 1 to 6 and 11 is
	// folded into the way down.
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		byte &spot = _table[i];
		if (!upperLevel()) {
			if ((spot >= 8 && spot <= 10) || (spot == 6 && f[kRoom8370Item21Taken]))
				spot = 0;
		} else if ((spot >= 1 && spot <= 6) || spot == 11) {
			// The whole lower part of the picture leads back down.
			spot = 10;
		} else if (spot == 9 && f[kRoom8370Hotspot9Stage] == 2) {
			// Once item 11 has been climbed for, hotspot 9 is no longer offered.
			spot = 0;
		}
	}
}

void Scene8370::prepareCustomGameplayLoop() {
	// Both clocks start at _now, so the first frame does not try to catch up on time spent before
	// the loop began.
	_residentClock = _now;
	_antenna.setClock(_now);
}

void Scene8370::beginArrival(uint16 destination, uint8 variant) {
	// _walkDuringSpeech makes canWalkDuringSpeech true, so the hero walks in while the resident is
	// still talking. _residentTalking freezes the resident's state machine and switches his
	// drawing to mouth frames. Action 400 stays deferred until the walk ends; see
	// updateCustomSequence.
	_facing = 5;
	_walkDuringSpeech = 1;
	_destinationRoom = destination;
	_residentTalking = 1;
	say(0, variant, false, kResident);
	walkOnPath(*this, Common::Point(1160, 701), 7);
	deferAction(400);
}

void Scene8370::runCustomEntrySequence() {
	// Any loaded room outside 8370..8375 is treated as 8370. Entries 8372 and above are on the
	// upper floor, so 8373 starts at (1137, 348), the same point climbToHotspot9 walks to.
	const uint16 entry = loadedRoom >= 8370 && loadedRoom <= 8375 ? loadedRoom : 8370;
	changeFloor(entry >= 8372 ? kUpper : kLower, kEntryPoints[entry - 8370]);
	const uint8 *f = _story.finale;
	switch (entry) {
	case 8370:
		// Progress 2 sends the arrival on to 8384. A first visit sends it to 8380. Later visits
		// only walk in.
		if (f[kRoom8380Progress] == 2) {
			beginArrival(8384, 2);
		} else if (!f[kRoom8370IntroDone]) {
			beginArrival(8380, 0);
		} else {
			_facing = 5;
			walkOnPath(*this, Common::Point(1250, 716), 5);
		}
		break;
	case 8371:
		walkOnPath(*this, kFootOfStairs, 2);
		break;
	case 8372:
		_facing = 3;
		break;
	case 8373:
		_facing = 0;
		// Variant 1 is said only while hotspot 9 is still at stage 0.
		say(31, f[kRoom8370Hotspot9Stage] == 0 ? 1 : 0, false);
		deferAction(410);
		break;
	case 8374:
		_facing = 1;
		say(30, 0, false);
		beginRoomAnimation(411, 10, 13, nullptr, 0, true, 80);
		break;
	default:
		_facing = 1;
		_audio.playEffect(68, 100, 0, false);
		say(30, 1, false);
		beginRoomAnimationRange(412, 10, 13, 12, 0, true, 80);
		break;
	}
}

void Scene8370::advanceCustomGameplayLoop(uint32) {
	updateOutdoorMusic(5);
	_antenna.update(_now, _random, _audio);
	// While the resident talks, his clock is pinned to _now, so no backlog of steps runs when the
	// talk ends.
	if (_residentTalking) {
		_residentClock = _now;
		return;
	}
	while (_now - _residentClock >= kResidentStep) {
		_residentClock += kResidentStep;
		stepResident();
	}
}

void Scene8370::stepResident() {
	uint32 &p = _residentPosition;
	// From position 20 (set by action 432), state 0 runs to 69 and then joins the loop at 71.
	// State 1 runs up to 95, then jumps to 100 with a one-in-three chance, or else restarts at 70.
	// State 2 plays 100 to 113, and state 3 holds there with a one-in-twenty chance each step of
	// moving to 120. State 4 plays 120 to 132 and returns to 70.
	switch (_residentState) {
	case 0:
		if (p <= 68) {
			++p;
		} else {
			p = 71;
			_residentState = 1;
		}
		break;
	case 1:
		if (p <= 94) {
			++p;
		} else if (_random.getRandomNumber(2) == 0) {
			p = 100;
			_residentState = 2;
		} else {
			p = 70;
		}
		break;
	case 2:
		if (p <= 112)
			++p;
		else
			_residentState = 3;
		break;
	case 3:
		if (_random.getRandomNumber(19) == 0) {
			p = 120;
			_residentState = 4;
		}
		break;
	default:
		if (p <= 131) {
			++p;
		} else {
			p = 70;
			_residentState = 1;
		}
		break;
	}
}

// The mapping keeps the resident's rest frame 55, which position 69 maps to, as the joint between
// runs. Position 70 and positions 96..99 also show 55. Positions 100..113 play frames 80..93, and
// 120..132 play 92 back down to 80. For example, 95 maps to 80 and 125 maps to 87.
uint Scene8370::residentFrame(uint32 position) {
	if (position < 12)
		return position % 6;
	if (position < 20)
		return 0;
	if (position < 70)
		return position - 14;
	if (position == 70)
		return 55;
	if (position < 96)
		return position - 15;
	if (position < 100)
		return 55;
	if (position < 114)
		return position - 20;
	if (position < 120)
		return 93;
	if (position < kResidentPositions)
		return 92 - (position - 120);
	return 55;
}

void Scene8370::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	_antennaAnimation.draw(view, _antenna.position(), _cameraX, -_cameraY);
	// The ambient loop changes frame every 100 units of _now and cycles through 20 frames.
	_ambientAnimation.draw(view, (_now / 100) % 20, _cameraX, -_cameraY);
	uint frame = residentFrame(_residentPosition);
	if (_residentTalking)
		frame = partnerSpeaking() ? speechFrame() % 6 : 0;
	_residentAnimation.draw(view, frame, _cameraX, -_cameraY);
}

void Scene8370::resumeAmbientAudio(bool started) {
	_audio.playEffect(39, 30, 2, true);
	_antenna.resumeAudio(_audio);
	// getRandomNumber(4) gives 0 to 4, so the track is one of 12 to 16. It is only chosen when
	// starting or when no music is playing.
	if (started || !_audio.musicPlaying())
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
}

void Scene8370::setupActorDepth(DashwickActor::RenderParams &params) const {
	Scene6370::setupActorDepth(params);
	if (!upperLevel()) {
		params.depthThresholds[3] = 425;
		params.depthThresholds[7] = 0;
	} else {
		// Threshold 7 depends on the hero's y, so on the upper floor it changes at y 321.
		params.depthThresholds[7] = _position.y < 321 ? 0 : 800;
	}
}

bool Scene8370::shouldFollowCamera() const {
	// The camera stays put during the look-up, while _cameraHeld is set, and while a room
	// animation hides the hero.
	if (_cameraHeld || !shouldDrawActor())
		return false;
	return !(roomAnimationShown() && _animationHidesHero);
}

bool Scene8370::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	// Only x is clamped, to each floor's span: 1077 to 1297 upstairs, 275 to 1306 downstairs.
	target.x = upperLevel() ? CLIP<int16>(target.x, 1077, 1297) : CLIP<int16>(target.x, 275, 1306);
	return false;
}

float Scene8370::actorHeight() const {
	if (upperLevel() && _position.y <= 420) {
		if (_position.x > 1171)
			return _position.x * 0.56f - 556.32f;
		return _position.y <= 340 ? _position.y * -0.4245283f + 276.03775f : 100.0f;
	}
	return Scene6370::actorHeight();
}

bool Scene8370::updateCustomSequence() {
	if (actionDeferred() && _animationAction == 400) {
		// The arrival goes on as soon as the hero stands, while the resident still talks.
		if (!walking()) {
			_animationAction = 0;
			execute(400);
		}
		return true;
	}
	if (actionDeferred() && _animationAction == 431) {
		// _frameTime advances only by whole steps, so the remainder carries over. 35 elapsed units
		// give 3 steps, a rise of 6 pixels, and 5 units left. The clamp stops the product from
		// overflowing after a long pause. The method returns true until the camera reaches
		// kLookUpTop.
		const uint32 steps = (_now - _frameTime) / kCameraStep;
		_frameTime += steps * kCameraStep;
		_cameraY = MAX<int>(_cameraY - 2 * (int)MIN<uint32>(steps, 1000), kLookUpTop);
		return _cameraY > kLookUpTop;
	}
	// While a timed wait runs, _frameTime follows _now, so nothing builds up behind it.
	if (_waitUntil && _now < _waitUntil) {
		_frameTime = _now;
		return true;
	}
	_waitUntil = 0;
	return false;
}

void Scene8370::climbToHotspot9() {
	walkTo(Common::Point(1137, 348), 0, true, false, true);
	deferAction(420);
}

// The method returns 0 for any action this room does not handle.
int Scene8370::dispatchCustomSceneAction(uint16 action) {
	uint8 *f = _story.finale;
	const uint8 *items = _inventory.finaleStates;
	switch (action) {
	case 302:
		if (f[kSushiItem13Stage] == 1)
			f[kSushiItem13Stage] = 2;
		leaveRoom(8222);
		return 1;
	case 304:
		if (!skippingExit())
			walkOnPath(*this, kDoorToSushi, 6);
		leaveRoom(8380);
		return 1;
	case 308:
	case 309:
		say(action == 308 ? 6 : 7, (uint8)_random.getRandomBit(), false);
		return 1;
	case 310:
		say(7, 1, false);
		say(8, _inventory.contains(11) ? 1 : 0, false);
		return 1;
	case 312:
		say(10, 0, false);
		deferAction(414);
		return 1;
	case 313:
		say(11, f[kRoom8370Hotspot7Count] ? 1 : 0, false);
		return 1;
	case 314:
		_audio.playEffect(37, 100, 0, false);
		// The count goes 1, 2, 3, 4, and the fifth use resets it to 1 with a resident line. After
		// that the line comes on every fourth use. restoredContent widens the line variant from
		// 0..1 to 0..2.
		if (++f[kRoom8370Hotspot7Count] >= 5) {
			f[kRoom8370Hotspot7Count] = 1;
			say(12, (uint8)_random.getRandomNumber(restoredContent ? 2 : 1), false, kResident);
		}
		return 1;
	case 316:
		leaveRoom(8381);
		return 1;
	case 317:
		say(14, 0, false);
		if (!f[kRoom8370Hotspot9Stage])
			f[kRoom8370Hotspot9Stage] = 1;
		return 1;
	case 318:
		// Once stage 2 is reached the climb is over. Without Vivev waiting and without restored
		// content, the hero only refuses and does not climb.
		if (f[kRoom8370Hotspot9Stage] == 2)
			return 1;
		if (f[kVivevWaiting]) {
			say(31, f[kRoom8370Hotspot9Stage] == 0 ? 1 : 0, false);
		} else if (restoredContent) {
			say(15, 1, false);
		} else {
			say(15, 0, false);
			return 1;
		}
		climbToHotspot9();
		return 1;
	case 320:
		if (skippingExit()) {
			changeFloor(kLower, kFootOfStairs);
			return 1;
		}
		walkOnPath(*this, Common::Point(702, 340), 3);
		deferAction(415);
		return 1;
	case 323:
		// Once item 20 is combined, variant 6 wins over the stage check. Only the last branch
		// starts the animation chain 416, 1416, 1417 (a 3000-unit wait), 1418 and 1419. That chain
		// sets stage 1 for the later variant 5.
		if (!items[kItem19CombineTried]) {
			say(19, 0, false);
		} else if (items[kItem20Combined]) {
			say(19, 6, false);
		} else if (items[kItem19Stage] == 1) {
			say(19, 5, false);
		} else {
			say(19, 1, false);
			beginRoomAnimation(416, 7, 38, nullptr, 0, true, 80);
		}
		return 1;
	case 400:
		// The look-up runs as a chain. Head movement 430 restarts _frameTime and defers 431. 431
		// raises the camera, then returns the head to centre and calls 432. 432 ends the scene.
		_cameraHeld = 1;
		beginHeadMovement(430, 3, DashwickHeadMovement::kHoldUntilTold);
		return 1;
	case 410:
	case 420:
		beginActorAnimation(action, 147, 8, 0, 60);
		return 1;
	case 414:
		// The flag is set before the pick-up so that patch 9 and the hiding of hotspot 6 apply
		// from the next rebuild.
		f[kRoom8370Item21Taken] = 1;
		pickUp(21, 10, 1, false, 255, 0);
		return 2;
	case 415:
		changeFloor(kLower, kDoorToSushi);
		walkOnPath(*this, kFootOfStairs, 3);
		return 1;
	case 430:
		_frameTime = _now;
		deferAction(431);
		return 1;
	case 431:
		returnHeadToCenter(432);
		return 1;
	case 432:
		// State 0 at position 20 restarts the resident's long run. Resetting his clock keeps the
		// steps missed while he talked from running all at once.
		_residentState = 0;
		_residentTalking = 0;
		_residentClock = _now;
		_residentPosition = 20;
		_cameraHeld = 0;
		f[kRoom8370IntroDone] = 1;
		say(0, _destinationRoom == 8384 ? 3 : 1, false);
		walkOnPath(*this, kDoorToSushi, 6);
		leaveRoom(_destinationRoom);
		return 1;
	case 1410:
		f[kRoom8370Hotspot9Stage] = 2;
		leaveRoom(8093);
		return 2;
	case 1411:
		leaveRoom(8229);
		return 1;
	case 1412:
		say(30, 2, false);
		walkOnPath(*this, Common::Point(655, 238), 7);
		leaveRoom(8385);
		return 1;
	case 1416:
		say(19, 2, false);
		holdRoomAnimation(417, 7, 38, 37, true);
		return 1;
	case 1417:
		_waitUntil = _now + 3000;
		holdRoomAnimation(418, 7, 38, 37, true);
		return 1;
	case 1418:
		say(19, 3, false);
		beginRoomAnimationRange(419, 7, 38, 37, 0, true, 80);
		return 1;
	case 1419:
		_inventory.finaleStates[kItem19Stage] = 1;
		say(19, 4, false);
		return 1;
	case 1420:
		f[kRoom8370Hotspot9Stage] = 2;
		pickUp(11, 15, 2, false, 255, 0);
		return 2;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
