// The street before the town house: the door and item 21, the search spot
// and item 14, and the two watching scenes, each a chain of deferred actions
// and animation ends held back while the camera pans, the hero hides or the
// visitors are still talking.

#include "dashwick/rooms/chapter6/scene8400.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

// Speaker numbers for say() and lineSpeaker(). The two visitors also index _speechColors.
// kDoorHotspot and kSearchHotspot are the hotspot numbers that the hotspot table and the cursor
// and name overrides compare against.
const uint8 kHero = 0;
const uint8 kVisitorA = 1;
const uint8 kVisitorB = 2;
const uint8 kDoorHotspot = 3;
const uint8 kSearchHotspot = 4;
const uint8 kOpenDoorName = 8;

// Step lengths in milliseconds for the clocks driven from _now. kAmbientLast and kHidingLast are
// the last frames those loops reach. kLookoutWatching is the lookout frame where the hero watches
// and his speech frames are added.
const uint32 kAmbientStep = 80;
const uint32 kPanStep = 10;
const uint32 kHidingStep = 60;
const uint32 kVisitorStep = 80;
const uint32 kAmbientLast = 122;
const uint32 kHidingLast = 109;
const uint32 kLookoutWatching = 14;
// The x position given to every door footstep, whichever animation plays it.
const int16 kDoorX = 1065;

// Entering from elsewhere, the hero starts at kExitPoint and walks straight to kExitApproach.
// Leaving reverses this, first on the path to the approach and then in a line out.
const Common::Point kExitPoint(2591, 229);
const Common::Point kExitApproach(2445, 318);
const Common::Point kDoorStep(1104, 377);

/** Walks along the walk map's path, ending with a standing step. */
void walkOnPath(DashwickRoomScene &room, Common::Point target, uint8 facing) {
	room.walkTo(target, facing, false, true, true);
}

/** Walks in a straight line, ending with a standing step. */
void walkInLine(DashwickRoomScene &room, Common::Point target, uint8 facing) {
	room.walkTo(target, facing, true, false, true);
}

// Builds one frame list by passing each pair, in the order given, to appendFrameRange as its
// bounds.
Common::Array<uint8> frames(std::initializer_list<std::pair<int, int>> ranges) {
	Common::Array<uint8> list;
	for (const auto &r : ranges)
		appendFrameRange(list, r.first, r.second);
	return list;
}

} // namespace

Scene8400::Scene8400(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_speechColors[kVisitorA] = 22;
	_speechColors[kVisitorB] = 27;
}

// Reads the finale story flag set when the door is opened, so the door stays open across visits.
bool Scene8400::doorOpen() const {
	return _story.finale[kRoom8400DoorOpen] != 0;
}

// The door's cursor depends on its state: 4 while it is open, 0 while it is closed.
uint8 Scene8400::actionCursor(uint8 hotspot) const {
	if (hotspot == kDoorHotspot)
		return doorOpen() ? 4 : 0;
	return DashwickRoomScene::actionCursor(hotspot);
}

Common::U32String Scene8400::hotspotName(uint8 hotspot) const {
	if (hotspot == kDoorHotspot && doorOpen())
		return _strings.hotspotName(8400, kOpenDoorName);
	return DashwickRoomScene::hotspotName(hotspot);
}

// Only a plain use of the open door gets the "open" caption. A look, or an item used on it, gets
// no variant.
const char *Scene8400::actionCaptionVariant(uint8 hotspot, bool lookForm, uint8 item) const {
	return hotspot == kDoorHotspot && !item && !lookForm && doorOpen() ? "open" : nullptr;
}

// The && chain stops at the first load that fails, so one missing animation fails the whole room
// load.
bool Scene8400::loadCustomResources() {
	return _doorAnimation.load(_archive, 4, 3) && _ambientAnimation.load(_archive, 9, 123) &&
	       _arrivalAnimation.load(_archive, 10, 2) && _visitorBAnimation.load(_archive, 11, 126) &&
	       _visitorAAnimation.load(_archive, 12, 99) && _hidingAnimation.load(_archive, 13, 111) &&
	       _lookoutAnimation.load(_archive, 15, 39);
}

// In the first 256 entries, every value below 8 is cleared. While the door is closed, search-spot
// entries in 256..511 become 2. MIN keeps both loops inside a shorter table.
void Scene8400::applyCustomHotspotState() {
	const uint32 zones = MIN<uint32>(256, _table.size());
	for (uint32 i = 0; i < zones; ++i) {
		if (_table[i] < 8)
			_table[i] = 0;
	}
	if (doorOpen())
		return;
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == kSearchHotspot)
			_table[i] = 2;
	}
}

// The arrival picture shows only once item 15 is taken (room 8410 progress 2) and Vivev is not
// outside. The ambient loop starts on a random frame 0..122 with a random direction, so visits
// differ.
void Scene8400::prepareCustomGameplayLoop() {
	_doorFrame = doorOpen() ? 2 : 0;
	_arrivalShown = !_story.finale[kVivevOutside] && _story.finale[kRoom8410Progress] == 2;
	_ambientFrame = _random.getRandomNumber(kAmbientLast);
	_ambientReverse = _random.getRandomBit();
	_ambientClock = _now;
}

// 8403 starts hidden and watching, with the camera at 1568. 8401 and 8402 put the hero at the door
// step, facing 3. 8402 also hides the arrival so action 435 can show it.
void Scene8400::runCustomEntrySequence() {
	switch (loadedRoom) {
	case 8403:
		_heroHidden = true;
		setCameraX(1568);
		beginRoomAnimationRange(420, 15, 39, 0, kLookoutWatching, true, 60);
		break;
	case 8401:
	case 8402:
		_position = kDoorStep;
		_walk.reset(_position, 0);
		_facing = 3;
		updateCamera();
		if (loadedRoom == 8402)
			_arrivalShown = false;
		beginRoomAnimation(410, 6, 36, nullptr, 0, true, 60);
		break;
	default:
		_facing = 5;
		_position = kExitPoint;
		_walk.reset(_position, 0);
		walkInLine(*this, kExitApproach, 5);
		deferAction(400);
		break;
	}
}

// The while loop makes up for late frames. For example, 250 ms after the clock gives three steps,
// moves the clock on by 240 and keeps the other 10 ms.
void Scene8400::advanceCustomGameplayLoop(uint32) {
	updateFinaleOutdoorAudio(0);
	while (_now - _ambientClock >= kAmbientStep) {
		_ambientClock += kAmbientStep;
		stepAmbient();
	}
	advanceWatching();
}

// Ping-pong between 0 and kAmbientLast. At 122 the direction turns, so the next frame is 121. A
// random reverse start at 0 is forced forward.
void Scene8400::stepAmbient() {
	if (_ambientFrame == 0)
		_ambientReverse = false;
	else if (_ambientFrame >= kAmbientLast)
		_ambientReverse = true;
	_ambientFrame = _ambientReverse ? _ambientFrame - 1 : _ambientFrame + 1;
}

// Setting _panTarget away from -1 starts the pan. advanceWatching moves it on and puts -1 back
// when it ends.
void Scene8400::panTo(int32 target, int32 step) {
	_panTarget = target;
	_panStep = step;
	_panClock = _now;
}

void Scene8400::advanceWatching() {
	// Each 10 ms tick moves the camera at most _panStep towards the target. For example, from 1568
	// towards 552 at step 4 the camera goes to 1564, then 1560, and so on.
	while (_panTarget != -1 && _now - _panClock >= kPanStep) {
		_panClock += kPanStep;
		const int before = _cameraX;
		setCameraX(before + CLIP<int32>(_panTarget - before, -_panStep, _panStep));
		// A target the room cannot scroll to ends the pan where it stops.
		if (_cameraX == _panTarget || _cameraX == before)
			_panTarget = -1;
	}
	// The hiding animation runs from frame 30 one frame per 60 ms. Passing 109 stops it, and then
	// it is no longer drawn.
	while (_hidingRunning && _now - _sequenceClock >= kHidingStep) {
		_sequenceClock += kHidingStep;
		if (++_hidingFrame > kHidingLast)
			_hidingRunning = false;
	}
	while (_visitorsTalking && _now - _sequenceClock >= kVisitorStep) {
		_sequenceClock += kVisitorStep;
		if (_visitorAFrame >= 31) {
			_visitorsTalking = false;
			say(20, 4, false, kVisitorA);
			break;
		}
		_visitorBFrame = MIN<uint32>(_visitorBFrame + 1, 20);
		if (_visitorAFrame <= 30)
			++_visitorAFrame;
	}
}

// True while a pan, the hiding animation or the visitors' walk-in is running. dispatchWatching
// uses this to hold back its steps.
bool Scene8400::updateCustomSequence() {
	return _panTarget != -1 || _hidingRunning || _visitorsTalking;
}

// An animation needs frames and an action to advance. It also pauses while the hero walks or
// speaks, unless it runs through speech or loops during it.
bool Scene8400::animationAdvancing() const {
	if (_animationFrames.empty() || !_animationAction)
		return false;
	return animationRunsThroughSpeech || !(walking() || (speaking() && !_animationLoopsDuringSpeech));
}

// All three layers scroll with the camera. The arrival layer shows frame 0 when arrived and frame
// 1 otherwise.
void Scene8400::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	_ambientAnimation.draw(view, _ambientFrame, _cameraX, 0);
	_doorAnimation.draw(view, _doorFrame, _cameraX, 0);
	_arrivalAnimation.draw(view, _arrivalShown ? 0 : 1, _cameraX, 0);
}

// The speaking visitor's frame is offset by the mouth frame, except during the walk-in. The
// lookout is skipped while the animation slot plays, because that animation draws the same lookout
// frames.
void Scene8400::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	if (_hidingRunning)
		_hidingAnimation.draw(view, _hidingFrame, _cameraX, 0);
	const int speaker = lineSpeaker();
	if (_visitorsShown) {
		const uint mouth = _visitorsTalking ? 0 : speechFrame();
		_visitorAAnimation.draw(view, _visitorAFrame + (speaker == kVisitorA ? mouth : 0), _cameraX, 0);
		_visitorBAnimation.draw(view, _visitorBFrame + (speaker == kVisitorB ? mouth : 0), _cameraX, 0);
	}
	if (_lookoutFrame != -1 && !animationAdvancing()) {
		const bool talking = _lookoutFrame == (int32)kLookoutWatching && speaking() && speaker == kHero;
		_lookoutAnimation.draw(view, (uint)_lookoutFrame + (talking ? speechFrame() : 0), _cameraX, 0);
	}
}

// The hero's floor position picks the depth. In zones up to 7 the second threshold is 599,
// elsewhere it is 0.
void Scene8400::setupActorDepth(DashwickActor::RenderParams &params) const {
	const DashwickWalkMap floor(_record->width, _record->height, _mask, _baseTable, _zones.empty() ? nullptr : &_zones);
	Common::Point p = _position;
	floor.projectToFloor(p);
	params.depthThresholds[1] = 599;
	params.depthThresholds[2] = floor.zoneAt(p.x, p.y) <= 7 ? 599 : 0;
}

// While action 433 waits, the camera is left to the pan to x 0 that it started. The camera also
// stops following while a hiding animation advances.
bool Scene8400::shouldFollowCamera() const {
	if (_animationAction == 433 && actionDeferred())
		return false;
	return shouldDrawActor() && !(_animationHidesHero && animationAdvancing());
}

// Only x is clamped, to 480..2462. y is left to the floor mask.
bool Scene8400::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	target.x = CLIP<int16>(target.x, 480, 2462);
	return false;
}

// Two pieces along x and one along y. They meet near x 1013 (about 199 from either formula) and
// near x 2473 (about 220).
float Scene8400::actorHeight() const {
	if (_position.x <= 1013)
		return _position.x * -0.07692308f + 276.92307f;
	if (_position.x <= 2473)
		return _position.x * 0.014357502f + 184.4939f;
	return _position.y * 0.9550562f - 130.50562f;
}

// A random bit picks between two footstep variants.
void Scene8400::doorFootstep(uint8 surface, uint8 volume) {
	_audio.playFootstep(surface, (uint8)_random.getRandomBit(), volume, kDoorX);
}

// Sounds and door frames are tied to animation frames. During 316, frames 41 and 42 set the door
// to 1 and then 2, so it opens with the hero's push. The steps of 307 are louder when the hero is
// taller: a height of 199 gives 43.
void Scene8400::handleAnimationFrameHook() {
	static const uint8 kEnterSteps[] = {12, 19, 27, 35};
	static const uint8 kVisitorSteps[] = {10, 41, 44, 51, 55, 58, 62, 69, 76, 82, 95};
	const uint32 at = _animationIndex;
	const auto listed = [at](const uint8 *list, uint count) {
		for (uint i = 0; i < count; ++i) {
			if (list[i] == at)
				return true;
		}
		return false;
	};
	switch (_animationAction) {
	case 306:
		if (at == 15)
			_audio.playEffect(50, 80, 0, false);
		break;
	case 316:
		if (at == 20)
			_audio.playEffect(52, 100, 0, false);
		else if (at == 39)
			_audio.playEffect(51, 100, 1, false);
		else if (at == 41 || at == 42)
			_doorFrame = at - 40;
		break;
	case 309:
		if (at == 9)
			_audio.playEffect(47, 50, 0, false);
		break;
	case 307:
		if (listed(kEnterSteps, ARRAYSIZE(kEnterSteps)))
			doorFootstep(5, (uint8)CLIP<int>((int)(actorHeight() * 100 / 455), 0, 100));
		break;
	case 410:
		if (at == 7 || at == 17)
			doorFootstep(5, 40);
		else if (at == 25 || at == 33)
			doorFootstep(2, 40);
		break;
	case 439:
		if (listed(kVisitorSteps, ARRAYSIZE(kVisitorSteps)))
			doorFootstep(5, 75);
		break;
	default:
		break;
	}
}

// Actions 1000 and up are the ends of the animations started with action minus 1000. Story flags
// live in _story.finale.
int Scene8400::dispatchCustomSceneAction(uint16 action) {
	uint8 *f = _story.finale;
	switch (action) {
	case 302:
		if (skippingExit()) {
			leaveRoom(8350);
			return 1;
		}
		walkOnPath(*this, kExitApproach, 1);
		deferAction(401);
		return 1;
	case 304:
	case 305:
		// Before the door is opened, the look or use text picks its variant from the tried flag, 0
		// or 1. Once the door is open, the text uses variant 2.
		say(action == 304 ? 3 : 4, doorOpen() ? 2 : f[kRoom8400DoorTried], false);
		return 1;
	case 306: {
		// On an open door, the try-the-door action becomes walking in.
		if (doorOpen())
			return dispatchCustomSceneAction(307);
		walkOnPath(*this, Common::Point(1071, 383), 7);
		const Common::Array<uint8> list = frames({{0, 22}, {9, 22}, {9, 32}});
		beginRoomAnimation(306, 7, 33, list.data(), list.size(), true, 80);
		return 1;
	}
	case 307:
		if (skippingExit()) {
			leaveRoom(8410);
			return 1;
		}
		walkOnPath(*this, kDoorStep, 7);
		beginRoomAnimation(307, 5, 37, nullptr, 0, true, 80);
		return 1;
	case 309: {
		say(7, f[kRoom8400ItemTaken] ? 3 : 0, false);
		const Common::Array<uint8> list = frames({{0, 0}, {0, 22}});
		beginRoomAnimation(309, 14, 42, list.data(), list.size(), true, 80);
		return 1;
	}
	case 316:
		if (doorOpen()) {
			say(2, 0);
			return 1;
		}
		walkOnPath(*this, Common::Point(1040, 378), 7);
		deferAction(402);
		return 1;
	case 317:
		if (doorOpen())
			say(2, 0);
		else
			say(11, 0, false);
		return 1;
	case 400:
		if (!f[kRoom8400Visited]) {
			f[kRoom8400Visited] = 1;
			say(0, 0, false);
		}
		return 1;
	case 401:
		walkInLine(*this, kExitPoint, 1);
		leaveRoom(8350);
		return 1;
	case 402: {
		say(10, 0, false);
		Common::Array<uint8> list = frames({{0, 0}, {0, 29}});
		appendFrameRange(list, 29, 29, 10);
		appendFrameRange(list, 30, 46);
		beginRoomAnimation(316, 8, 47, list.data(), list.size(), true, 80);
		return 1;
	}
	case 406:
		say(10, 1, false);
		deferAction(307);
		return 1;
	case 1306:
		// Set only after the first try animation ends, so later looks use variant 1.
		f[kRoom8400DoorTried] = 1;
		say(5, 0, false);
		return 1;
	case 1307:
		leaveRoom(8410);
		return 1;
	case 1309:
		// The hold at frame 22 (action 403) gives the item, then 405 plays frames 23..41 to finish
		// the search.
		say(7, f[kRoom8400ItemTaken] ? 4 : 1, false);
		holdRoomAnimation(403, 14, 42, 22, true);
		return 1;
	case 1316:
		_audio.playMusic(38, false, false);
		_doorFrame = 2;
		f[kRoom8400DoorOpen] = 1;
		// The door is opened and the maps are refreshed. walkInLine to the hero's own position
		// only turns him to facing 0, and its end starts action 406.
		updateMaps();
		walkInLine(*this, _position, 0);
		deferAction(406);
		return 1;
	case 1403:
		// The flag makes item 14 a one-time pickup, but the search animation still completes.
		if (!f[kRoom8400ItemTaken]) {
			f[kRoom8400ItemTaken] = 1;
			pickUp(14, 7, 2, false, 255, 0);
		}
		holdRoomAnimation(405, 14, 42, 22, true);
		return 1;
	case 1404:
		return 1;
	case 1405:
		beginRoomAnimationRange(404, 14, 42, 23, 41, true, 80);
		return 1;
	default:
		return dispatchWatching(action);
	}
}

// Only actions below 1000 wait. The ends of animations, 1000 and up, are never deferred.
int Scene8400::dispatchWatching(uint16 action) {
	// A step of a scene waits while the camera pans, the hero hides or the
	// visitors talk, also when it was deferred by an animation's end in the
	// same frame.
	if (action < 1000 && updateCustomSequence()) {
		deferAction(action);
		return 1;
	}
	uint8 *f = _story.finale;
	switch (action) {
	// From the house (entry 8402): the hero hides and watches the visitors arrive and talk.
	case 1410:
		// Only the return from the house plays this scene. Entry 8401 ends here with nothing more.
		if (loadedRoom == 8402) {
			say(20, 0, false);
			deferAction(430);
		}
		return 1;
	// Each step below the 1000s is a walk or a line whose deferred follow-up runs once it has
	// finished.
	case 430:
		_audio.playMusic(41, true, false);
		walkInLine(*this, _position, 5);
		deferAction(450);
		return 1;
	case 450:
		say(20, 1, false);
		deferAction(431);
		return 1;
	case 431:
		walkInLine(*this, _position, 4);
		deferAction(451);
		return 1;
	case 451:
		_audio.playEffectAt(66, Common::Point(100, 200), 100, 0, false);
		say(20, 2, false);
		deferAction(432);
		return 1;
	case 432:
		walkOnPath(*this, Common::Point(1740, 410), 7);
		deferAction(433);
		return 1;
	// The hero is hidden behind the hiding animation from frame 30. The camera pans to x 0 at 4 px
	// per tick, and 434 waits for both to end.
	case 433:
		_sequenceClock = _now;
		_hidingRunning = true;
		_hidingFrame = 30;
		_heroHidden = true;
		panTo(0, 4);
		deferAction(434);
		return 1;
	case 434:
		_lookoutFrame = kLookoutWatching;
		panTo(1568, 8);
		deferAction(435);
		return 1;
	case 435:
		_arrivalShown = true;
		say(20, 3, false);
		deferAction(436);
		return 1;
	case 425:
	// The lookout is cleared because the room animation now draws its frames 14 and 27..38.
	case 436: {
		_lookoutFrame = -1;
		const Common::Array<uint8> list = frames({{14, 14}, {27, 38}});
		beginRoomAnimation(action, 15, 39, list.data(), list.size(), true, 60);
		return 1;
	}
	// The walk-in counters restart on _sequenceClock, which is shared with the hiding animation.
	// Meanwhile the camera pans to 552 and 438 waits for both.
	case 1436:
		_visitorsTalking = true;
		_visitorBFrame = 0;
		_visitorAFrame = 0;
		_sequenceClock = _now;
		_visitorsShown = true;
		panTo(552, 4);
		deferAction(438);
		return 1;
	case 438:
		for (uint8 v = 5; v <= 12; ++v)
			say(20, v, false, v % 2 ? kVisitorB : kVisitorA);
		deferAction(439);
		return 1;
	// The visitors' own drawing stops while the animation plays them. The main list runs 43..98
	// and then holds at 98. The overlay holds frame 20 for five steps, then runs from 32 up to
	// 125.
	case 439: {
		_visitorsShown = false;
		uint8 list[99], overlay[99];
		for (uint i = 0; i < 99; ++i) {
			list[i] = (uint8)MIN<uint>(i + 43, 98);
			overlay[i] = (uint8)(i < 5 ? 20 : i + 27);
		}
		beginRoomAnimation(439, 12, 99, list, ARRAYSIZE(list), true, 80);
		setRoomAnimationOverlay(11, 126, overlay, ARRAYSIZE(overlay));
		return 1;
	}
	case 1439:
		_lookoutFrame = 0;
		panTo(1568, 8);
		deferAction(440);
		return 1;
	case 440:
		beginRoomAnimationRange(440, 15, 39, 0, kLookoutWatching, true, 60);
		return 1;
	case 1440:
		_lookoutFrame = kLookoutWatching;
		say(20, 13, false);
		deferAction(441);
		return 1;
	case 441:
		// Picks one of the music tracks 12..16 at random.
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
		leaveRoom(8350);
		return 1;
	// From the map (entry 8403): the hero overhears a round of the visitors' talk.
	case 1420:
		_lookoutFrame = kLookoutWatching;
		say(0, 1, false);
		deferAction(421);
		return 1;
	case 421:
		panTo(552, 8);
		deferAction(422);
		return 1;
	// A round uses variants 4r+2 .. 4r+5. Round 0 gives 2..5, round 1 gives 6..9 and round 2 gives
	// 10..13.
	case 422: {
		const uint8 r = (uint8)(4 * f[kRoom8400OverheardRound]);
		say(0, r + 2, false, kVisitorA);
		say(0, r + 3, false, kVisitorB);
		say(0, r + 4, false, kVisitorA);
		deferAction(423);
		return 1;
	}
	case 423:
		panTo(1568, 8);
		deferAction(424);
		return 1;
	case 424:
		say(0, (uint8)(4 * f[kRoom8400OverheardRound] + 5), false);
		// After the first round, rounds alternate between 1 and 2. Round 0 is never heard again.
		f[kRoom8400OverheardRound] = f[kRoom8400OverheardRound] == 1 ? 2 : 1;
		deferAction(425);
		return 1;
	case 1425:
		leaveRoom(8350);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
