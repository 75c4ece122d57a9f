// The climbing room with Gina: the entrance, the levels and their routes,
// the rope and item 12, the splint that frees Gina and the chapter's end.

#include "dashwick/rooms/chapter5/scene7020.h"

#include "common/file.h"
#include "common/textconsole.h"

#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

using Seq = DashwickSequence;
using Waypoint = Scene7020::Waypoint;

// The chapter-5 bytes of the room.
const uint kEntered = 6;
// Climbing level of the hero, 0 or 1 to 4; floor, hotspots, depth and height all switch on it, and
// placeHero writes it.
const uint kLevel = 7;
// 0 until the rope is pulled (1427), 1 until item 12 is taken (430), then 2.
const uint kRopeStage = 8;
// Set by 1432; later entries load the free Gina animation, and a film finishing then leaves for
// room 8092.
const uint kGinaFree = 9;
const uint kCryptVisited = 10;
// Keeps the remark on entry from 7022 to one time.
const uint kEntry7022Remarked = 11;

const uint8 kHero = 0;
const uint8 kGina = 1;
const uint kPeriod = 80;
const uint kTalkChunk = 15;
// Waypoints whose level has this bit are walked to; the others place the hero at once on that
// level.
const uint8 W = Scene7020::kWalk;

// kRoute309: walk to (609, 291), be placed at (128, 501) on level 0, then walk to (85, 523).
const Waypoint kRoute309[] = {{609, 291, W, 6}, {128, 501, 0, 5}, {85, 523, W, 5}};
const Waypoint kRoute311[] = {{160, 428, 1, 3}, {188, 436, W, 3}};
const Waypoint kRoute314[] = {{188, 436, W, 5}, {160, 428, W, 7}, {128, 501, 0, 5}, {85, 523, W, 5}};
const Waypoint kRoute315[] = {{233, 440, W, 3}, {206, 438, W, 7}, {311, 318, 2, 3}, {325, 319, W, 3}};
const Waypoint kRoute317[] = {{275, 315, W, 5}, {262, 313, W, 7}, {394, 300, 3, 5}, {352, 308, W, 5}, {391, 302, W, 3}};
const Waypoint kRoute318[] = {{302, 317, W, 5}, {288, 315, W, 7}, {128, 501, 0, 5}, {85, 523, W, 5}};
const Waypoint kRoute319[] = {{325, 319, W, 3}, {311, 318, W, 7}, {206, 438, 1, 3}, {233, 440, W, 3}};
const Waypoint kRoute321[] = {{352, 308, W, 5}, {394, 300, W, 3}, {262, 313, 2, 3}, {275, 315, W, 3}};
const Waypoint kRoute322[] = {{448, 294, W, 3}, {609, 291, 4, 3}, {817, 334, W, 4}};

struct Route {
	uint16 action;
	const Waypoint *points;
	uint32 length;
};
// Pairs each action number with its table and length.
#define ROUTE(n) {n, kRoute##n, ARRAYSIZE(kRoute##n)}
const Route kRoutes[] = {ROUTE(309), ROUTE(311), ROUTE(314), ROUTE(315), ROUTE(317),
                         ROUTE(318), ROUTE(319), ROUTE(321), ROUTE(322)};
#undef ROUTE

// Played after the arrival chain ends at 1405.
const Seq::Command kOpeningFilm[] = {
    {Seq::kLoadFilm, 2, 0, 0, 0, 11, nullptr},
    {Seq::kPlayMusic, 17, 100, 1, 0, 11, nullptr},
    {Seq::kPlayEffect, 30, 100, 0, 0, 11, nullptr},
    {Seq::kSpeak, 0, 5, 5, 0, 14, nullptr},
    {Seq::kPlayFrames, 0, 240, 0, 0, 11, nullptr},
    {Seq::kPauseEffect, 0, 1, 0, 0, 11, nullptr},
    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kPauseEffect, 0, 0, 0, 0, 11, nullptr},
    {Seq::kSpeak, 0, 6, 6, 0, 14, nullptr},
    {Seq::kPlayFrames, 241, 693, 0, 0, 11, nullptr},
    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kSpeak, 0, 7, 7, 0, 14, nullptr},
    {Seq::kPlayFrames, 694, 870, 0, 0, 11, nullptr},
    {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
    {Seq::kPlayMusic, 11, 100, 0, 0, 11, nullptr},
    {Seq::kEnd, 0, 0, 0, 0, 11, nullptr},
};

} // namespace

Scene7020::Scene7020(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	// Speaker 1's lines are shown in colour 14.
	_speechColors[kGina] = 14;
}

DashwickVerb Scene7020::alternateVerb(uint8 hotspot) const {
	// Hotspots 5 and 7 offer no alternate verb; all others offer look.
	return hotspot == 5 || hotspot == 7 ? kDashwickVerbNone : kDashwickVerbLook;
}

bool Scene7020::loadCustomResources() {
	return _entranceStill.load(_archive, 4, 1) && _ginaAnimation.load(_archive, 7, 151) &&
	       _ropeAnimation.load(_archive, 8, 32);
}

void Scene7020::loadFreeGina() {
	// A missing free Gina animation stops the game, since every later draw uses it.
	if (!_ginaAnimation.load(_archive, 12, 151))
		error("Cannot load Dashwick Gina animation");
}

// Re-entering after Gina is freed restores her free animation before drawing.
void Scene7020::prepareCustomGameplayLoop() {
	_ginaTimer = _now;
	if (_story.chapter5[kGinaFree])
		loadFreeGina();
}

void Scene7020::resumeAmbientAudio(bool) {
	_audio.playEffect(12, 90, 1, true);
}

bool Scene7020::adjustCustomWalkTargetToFloorMask(Common::Point &point) const {
	// X is capped at 1500; returning false leaves the rest of the floor fitting to the base.
	point.x = MIN<int16>(point.x, 1500);
	return false;
}

float Scene7020::actorHeight() const {
	const float x = _position.x, y = _position.y;
	// Levels 1 to 4 have their own heights; level 0 splits by x: x 700, y 600 gives 600 *
	// 0.8877551 - 243.90816 = 288.7, capped at 455.
	switch (level()) {
	case 1:
		return 50.0f;
	case 2:
		return 25.0f;
	case 3:
		return 57.0f;
	case 4:
		return y * 3.137255f - 737.84314f;
	default:
		break;
	}
	float height;
	if (x < 592)
		height = y < 523 ? 55.0f : y * 1.6980197f - 831.36633f;
	else if (x < 1240)
		height = y * 0.8877551f - 243.90816f;
	else
		height = y * 1.7037038f - 806.8518f;
	return MIN(height, 455.0f);
}

void Scene7020::setupActorDepth(DashwickActor::RenderParams &params) const {
	// Slots 3 to 5 get defaults first; each level then overrides some.
	int16 *t = params.depthThresholds;
	t[3] = 510;
	t[4] = 800;
	t[5] = 703;
	switch (level()) {
	case 1:
		t[1] = 600;
		t[3] = _position.x > 199 ? 440 : 434;
		break;
	case 2:
		t[1] = 600;
		t[3] = _position.x > 289 ? 317 : 314;
		break;
	case 3:
		t[1] = 800;
		t[3] = 314;
		t[4] = 0;
		break;
	case 4:
		t[1] = t[2] = 800;
		t[3] = 292;
		break;
	default:
		break;
	}
}

void Scene7020::applyCustomHotspotState() {
	// Both halves of the table are edited, so smaller tables are left alone.
	if (_table.size() < 512)
		return;
	const uint8 lvl = level();
	const bool ropePulled = _story.chapter5[kRopeStage] != 0;
	for (uint r = 0; r < 256; ++r) {
		byte &floor = _table[r];
		// Any climbing level clears the whole floor; level 0 clears only floor codes 9 to 12.
		if (lvl || (floor >= 9 && floor <= 12))
			floor = 0;
		byte &h = _table[256 + r];
		switch (lvl) {
		case 0:
			if (h == 5 || h == 6 || h == 7 || (h >= 9 && h <= 17) || (h == 4 && ropePulled))
				h = 0;
			break;
		case 1:
		case 2:
		case 3: {
			// Levels 1, 2 and 3 keep only hotspots 9–11, 13–15 and 16–17.
			static const uint8 kFirst[4] = {0, 9, 13, 16}, kLast[4] = {0, 11, 15, 17};
			if (h < kFirst[lvl] || h > kLast[lvl])
				h = 0;
			break;
		}
		default:
			// Level 4 maps 1–3 to 7 and 8 or more to 5, and drops 6 and the pulled rope's 4.
			if (h >= 1 && h <= 3)
				h = 7;
			else if (h == 6 || (h == 4 && ropePulled))
				h = 0;
			else if (h >= 8)
				h = 5;
			break;
		}
	}
}

void Scene7020::placeHero(Common::Point p, uint8 lvl, uint8 facing) {
	// The level is stored before updateMaps and updateCamera run.
	_story.chapter5[kLevel] = lvl;
	_position = p;
	_walk.reset(p, 0);
	_facing = facing;
	updateMaps();
	updateCamera();
}

void Scene7020::runCustomEntrySequence() {
	uint8 *hopi = _story.chapter5;
	// Entries from 7021 and 7022 start on level 0 at the room's edge and walk in.
	if (loadedRoom == 7021) {
		placeHero(Common::Point(1500, 540), 0, 5);
		hopi[kEntered] = 1;
		walkTo(Common::Point(1432, 584), 5, true, false, true);
	} else if (loadedRoom == 7022) {
		placeHero(Common::Point(0, 785), 0, 3);
		hopi[kEntered] = 1;
		walkTo(Common::Point(434, 661), 3, true, false, true);
		if (hopi[kCryptVisited] && !hopi[kEntry7022Remarked]) {
			hopi[kEntry7022Remarked] = 1;
			// The flag is set even when the remark, restored content only, is skipped.
			if (restoredContent)
				deferAction(413);
		}
	} else if (!hopi[kEntered]) {
		// First entry: only the still is drawn while animation 400 pans in.
		_entranceMode = 1;
		setCameraX(600);
		_cameraY = 0;
		beginRoomAnimation(400, 5, 55, nullptr, 0, true, kPeriod);
	}
}

void Scene7020::finishCustomFilm() {
	// Both films end here; the one after the splint scene leaves the chapter.
	if (_story.chapter5[kGinaFree]) {
		leaveRoom(8092);
		return;
	}
	placeHero(Common::Point(1132, 659), 0, 7);
	_entranceMode = 0;
	_story.chapter5[kEntered] = 1;
	resumeAmbientAudio(false);
	_ginaState = 5;
	_ginaFrame = 138;
	// Odd variants are the hero's: 8 Gina, 9 hero, through 16 Gina.
	for (uint8 v = 8; v <= 16; ++v)
		say(0, v, false, v % 2 ? kHero : kGina);
	holdRoomAnimation(410, kTalkChunk, 18, 11, true);
}

// An action with no route starts nothing.
void Scene7020::startRoute(uint16 action, uint16 finalAction) {
	for (const Route &r : kRoutes) {
		if (r.action != action)
			continue;
		_routePoints = r.points;
		_routeLength = r.length;
		_routeIndex = 0;
		_routeFinalAction = finalAction;
		advanceRoute();
		return;
	}
}

void Scene7020::advanceRoute() {
	// Placed waypoints run at once; a walked one starts the walk and defers 490, which comes back
	// here for the next waypoint.
	while (_routePoints && _routeIndex < _routeLength) {
		const Waypoint &w = _routePoints[_routeIndex++];
		const Common::Point p(w.x, w.y);
		if (w.level & kWalk) {
			walkTo(p, w.facing, true, false, true);
			deferAction(490);
			return;
		}
		placeHero(p, w.level, w.facing);
	}
	_routePoints = nullptr;
	_routeIndex = _routeLength = 0;
	if (_routeFinalAction) {
		const uint16 action = _routeFinalAction;
		// Cleared before execute so a nested advanceRoute cannot run it twice.
		_routeFinalAction = 0;
		execute(action);
	}
}

void Scene7020::updateGina() {
	// Gina advances at most one frame per 80 ms.
	if (_entranceMode || _now - _ginaTimer <= 79)
		return;
	_ginaTimer = _now;
	uint8 &f = _ginaFrame;
	switch (_ginaState) {
	// Idle cycle: 0 counts to 50, 1 to 66, 2 loops 67 to 100 with one chance in 80 per loop to
	// enter 3, which counts back to 50 and restarts at 0.
	case 0:
		if (f < 50) {
			++f;
		} else {
			_ginaState = 1;
			f = 51;
		}
		break;
	case 1:
		if (f <= 65) {
			++f;
		} else {
			_ginaState = 2;
			f = 67;
		}
		break;
	case 2:
		if (f <= 99) {
			++f;
		} else {
			f = 67;
			if (_random.getRandomNumber(79) == 0)
				_ginaState = 3;
		}
		break;
	case 3:
		if (f >= 51) {
			--f;
		} else {
			_ginaState = 0;
			f = 0;
		}
		break;
	case 4:
		// After freeing she rises from 102 to 138 and holds in state 5.
		if (f <= 137)
			++f;
		else
			_ginaState = 5;
		break;
	case 6:
		// State 6 counts back from 138 to 102, then she rejoins the idle cycle at 51.
		if (f > 102) {
			--f;
		} else {
			_ginaState = 1;
			f = 51;
		}
		break;
	default:
		break;
	}
}

void Scene7020::advanceCustomGameplayLoop(uint32) {
	updateOutdoorMusic(3);
	updateGina();
	if ((_animationAction == 410 || _animationAction == 435) && !_animationFrames.empty()) {
		// The talking frames 11 to 16 cycle only while speech runs and partnerSpeaking() is false;
		// otherwise frame 11.
		const bool moving = speaking() && !partnerSpeaking();
		_animationFrames[0] = (uint8)(11 + (moving ? speechFrame() % 6 : 0));
	}
}

void Scene7020::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	// Mode 1 shows only the entrance still; mode 2 draws nothing here.
	if (_entranceMode == 1) {
		_entranceStill.draw(surface, 0, _cameraX, -_cameraY);
		return;
	}
	if (_entranceMode == 2)
		return;
	// Gina is not drawn while standsIn(432) holds.
	if (!standsIn(432)) {
		uint frame = _ginaFrame;
		// In state 5 she talks on frames 138 onward while her own line is playing.
		if (_ginaState == 5)
			frame = 138 + (partnerSpeaking() && _speechQueue[_speechIndex].speaker == kGina ? speechFrame() : 0);
		_ginaAnimation.draw(surface, frame, _cameraX, -_cameraY);
	}
	// The rope is drawn behind the hero when y is 501 or more and in front at 500 or less, never
	// during action 427.
	if (_position.y >= 501 && !standsIn(427))
		_ropeAnimation.draw(surface, ropeFrame(), _cameraX, -_cameraY);
}

void Scene7020::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	if (!_entranceMode && _position.y <= 500 && !standsIn(427))
		_ropeAnimation.draw(surface, ropeFrame(), _cameraX, -_cameraY);
}

void Scene7020::handleAnimationFrameHook() {
	const uint32 step = _animationIndex;
	switch (_animationAction) {
	case 400:
		if (step == 16)
			_audio.playEffect(19, 100, 0, false);
		if (step >= 31)
			_cameraY = MIN<int>((int)step * 8 - 240, 200);
		break;
	case 401:
		_cameraY = MIN(_cameraY + 8, 200);
		break;
	case 427:
		if (step == 51)
			_audio.playEffect(21, 100, 0, false);
		break;
	case 432:
		if (step == 22)
			_audio.playEffect(26, 100, 0, false);
		else if (step == 52)
			say(16, 2, false, kGina);
		else if (step == 57)
			_audio.setSpeechVolume(60);
		break;
	default:
		break;
	}
}

void Scene7020::startSplintAnimation() {
	Common::Array<uint8> list, overlay;
	appendFrameRange(list, 0, 0);
	appendFrameRange(list, 0, 32);
	for (int i = 0; i < 4; ++i)
		appendFrameRange(list, 21, 32);
	appendFrameRange(list, 33, 39);
	appendFrameRange(list, 39, 42);
	beginRoomAnimation(432, 10, 43, list.data(), list.size(), true, kPeriod);
	appendFrameRange(overlay, 0, 0, 34);
	appendFrameRange(overlay, 1, 25);
	appendFrameRange(overlay, 25, 25, 10);
	appendFrameRange(overlay, 26, 26, 12);
	appendFrameRange(overlay, 27, 33);
	appendFrameRange(overlay, 33, 33, 5);
	setRoomAnimationOverlay(11, 34, overlay.data(), overlay.size());
	animationRunsThroughSpeech = true;
}

int Scene7020::dispatchCustomSceneAction(uint16 action) {
	uint8 *hopi = _story.chapter5;
	switch (action) {
	// These actions are taken with nothing done.
	case 1:
	case 313:
	case 316:
		return 1;
	case 31:
		say(25, 0);
		return 1;
	case 303:
		say(3, (uint8)_random.getRandomBit(), false);
		return 1;
	case 306:
		leaveRoom(7050);
		return 1;
	case 326:
		leaveRoom(7030);
		return 1;
	case 309:
		// With the rope pulled but item 12 not yet taken, the way down ends at 428.
		startRoute(309, hopi[kRopeStage] == 1 ? 428 : 0);
		return 1;
	case 311:
	case 314:
	case 315:
	case 317:
	case 318:
	case 319:
	case 321:
	case 322:
		startRoute(action, 0);
		return 1;
	case 490:
		advanceRoute();
		return 1;
	case 327:
		// The rope hangs within reach from the top level, where hotspot 4 stays until it is pulled.
		if (level() == 4) {
			say(14, 1, false);
			deferAction(427);
		} else {
			say(14, 0, false);
		}
		return 1;
	case 427: {
		Common::Array<uint8> list, overlay;
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 90);
		beginRoomAnimation(427, 9, 91, list.data(), list.size(), true, kPeriod);
		appendFrameRange(overlay, 1, 1, 54);
		appendFrameRange(overlay, 2, 31);
		appendFrameRange(overlay, 31, 31, 8);
		setRoomAnimationOverlay(8, 32, overlay.data(), overlay.size());
		return 1;
	}
	case 1427:
		// Pulling the rope then sends the hero down by route 309, which ends in taking item 12.
		hopi[kRopeStage] = 1;
		say(14, 2, false);
		deferAction(309);
		return 2;
	case 428:
		walkTo(Common::Point(793, 738), 3, false, false, true);
		deferAction(429);
		return 1;
	case 429:
		say(14, 3, false);
		deferAction(430);
		return 1;
	case 430:
		hopi[kRopeStage] = 2;
		pickUp(12, 14, 4, false, 255, 0);
		return 2;
	case 329:
		// Item 13 with item 12 among the items, or the other way round.
		if (!_inventory.contains(12)) {
			say(16, 0, false);
		} else if (!hopi[kCryptVisited]) {
			say(16, 13, false);
		} else {
			// Needs item 12 and kCryptVisited; otherwise a line refuses.
			walkTo(Common::Point(978, 670), 0, false, false, true);
			deferAction(431);
		}
		return 1;
	case 330:
		if (!_inventory.chapter5State)
			executeItemAction(15);
		else
			say(17, 0, false);
		return 1;
	case 331:
		// Item 13 here counts as action 329.
		if (_inventory.contains(13))
			return dispatchCustomSceneAction(329);
		say(18, 0, false);
		return 1;
	case 431:
		say(16, 1, false);
		deferAction(432);
		return 1;
	case 432:
		startSplintAnimation();
		return 1;
	case 1432:
		// The free animation replaces the tied one; state 4 raises her from frame 102.
		hopi[kGinaFree] = 1;
		loadFreeGina();
		_ginaFrame = 102;
		_ginaState = 4;
		say(16, 3, false);
		deferAction(433);
		return 1;
	case 433:
		walkTo(Common::Point(1132, 659), 7, false, false, true);
		deferAction(434);
		return 1;
	case 434:
		beginRoomAnimationRange(434, kTalkChunk, 18, 0, 11, true, kPeriod);
		return 1;
	case 1434:
		// Odd variants are Gina's here: 4 hero, 5 Gina, through 10 hero.
		for (uint8 v = 4; v <= 10; ++v)
			say(16, v, false, v % 2 ? kGina : kHero);
		holdRoomAnimation(435, kTalkChunk, 18, 11, true);
		return 1;
	case 1435:
		beginRoomAnimationRange(436, kTalkChunk, 18, 11, 0, true, kPeriod);
		return 1;
	case 1436:
		say(16, 11, false);
		deferAction(437);
		return 1;
	case 437: {
		// The frame range depends on this file: 0 to 65 when it exists, 12 to 77 when not, 66
		// frames either way.
		const bool cut = Common::File::exists("DATAVG04.000");
		_filmCommands.clear();
		const Seq::Command film[] = {
		    {Seq::kLoadFilm, 4, 0, 0, 0, 11, nullptr},
		    {Seq::kPlayMusic, 16, 100, 0, 0, 11, nullptr},
		    {Seq::kShowStill, 0, 0, 0, 0, 11, nullptr},
		    {Seq::kSpeakWithPortrait, 16, 12, 1, 0, 11, nullptr},
		    {Seq::kPlayFrames, (uint16)(cut ? 0 : 12), (uint16)(cut ? 65 : 77), 0, 0, 11, nullptr},
		    {Seq::kEnd, 0, 0, 0, 0, 11, nullptr},
		};
		for (const Seq::Command &c : film)
			_filmCommands.push_back(c);
		// playFilm gets the member's storage, not the local array that ends with this case.
		playFilm(_filmCommands.data(), 'G', false, false);
		return 1;
	}
	case 413:
		say(0, 18, false);
		return 1;
	case 1400:
		// Mode 2 hides the still while the arrival chain runs: 401 frames 0–30, hold on 30, 31–39,
		// hold on 39, then the opening film.
		_entranceMode = 2;
		say(0, 0, false);
		say(0, 1, false, kGina);
		beginRoomAnimationRange(401, 6, 40, 0, 30, true, kPeriod);
		animationRunsThroughSpeech = true;
		return 1;
	case 1401:
		say(0, 2, false);
		holdRoomAnimation(403, 6, 40, 30, true);
		return 1;
	case 1403:
		beginRoomAnimationRange(404, 6, 40, 31, 39, true, kPeriod);
		return 1;
	case 1404:
		say(0, 3, false);
		say(0, 4, false, kGina);
		holdRoomAnimation(405, 6, 40, 39, true);
		return 1;
	case 1405:
		playFilm(kOpeningFilm, 'G', false, false);
		return 1;
	case 1410:
		beginRoomAnimationRange(411, kTalkChunk, 18, 11, 0, true, kPeriod);
		return 1;
	case 1411:
		// State 6 walks Gina's frames back to 102 before her idle cycle.
		_ginaState = 6;
		_ginaFrame = 138;
		walkTo(Common::Point(1119, 706), 4, false, false, true);
		deferAction(412);
		return 1;
	case 412:
		say(0, 17, false);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
