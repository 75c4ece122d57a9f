/*
 * Runs the two-floor museum hall. Scripted actions arrive through dispatchCustomSceneAction.
 * Longer sequences chain by deferring an action number, which finishCustomAnimation handles once a
 * room animation, film or walk has ended. Progress lives in the _story.museum bytes and room flag
 * 4, and scene 4070 (Willy's desk) sets several of them, which changes captions, hotspots and
 * lines here. The base class moves the camera, except during steps 480, 483–486 and 492, when
 * scrollTowards drives it from advanceCustomGameplayLoop with _notedTime as the shared clock.
 * Willy's idle or walking animation is drawn into the background composite while he is present.
 */
#include "dashwick/rooms/chapter2/scene4060.h"

#include "common/textconsole.h"

#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Bytes of the museum's story this room reads and writes.
const uint kWorkshopStage = 0;
const uint kCallRemarkSaid = 11;
const uint kWillyIntroduced = 12;
const uint kItem15Stage = 14;
const uint kItem15Examined = 15;
const uint kCoffeeMachineSeen = 16;
const uint kCoffeeOffered = 17;
// Willy's absence: scene 4070 sets 1 for his errand and 2 after the coffee; 0 means he is back at
// his desk.
const uint kWillyAway = 19;
// Keypad progress: a 337 press sets 1, the call film moves 1 to 2, and a 338 press sets 3. Stage 4
// unlocks the laboratory door (cursor, caption and action 318).
const uint kKeypadStage = 20;
// Set to 1 by Willy's errand in scene 4070 and to 2 after the call film.
const uint kCallStage = 21;
const uint kCallMade = 22;
const uint kDoorSeen = 38;

// The room flag of the coffee taken from the machine.
const uint kCoffeeTaken = 4;

// Chunk and frame-count pairs of the archive animations, loaded into _willyAnimation or played as
// room animations.
const uint kIdleChunk = 8;
const uint kIdleFrames = 22;
const uint kWalkChunk = 16;
const uint kWalkFrames = 216;
const uint kDoorChunk = 4;
const uint kDoorFrames = 13;
const uint kPhoneChunk = 13;
const uint kPhoneFrames = 27;
// Willy's walk ends on this frame, and step 480 waits for it before the hero follows.
const uint8 kWillyBackFrame = 150;

const Common::Point kDoorSound(1138, 200);
const Common::Point kPhoneSound(1439, 200);

/** Willy's footsteps on his way back: the frame and the pan of each step. */
struct WillyStep {
	uint8 frame;
	int16 pan;
};
// The pan grows by 30 per step, from 540 to 1290, so the footsteps drift across.
// advanceCustomGameplayLoop looks them up by frame.
const WillyStep kWillySteps[] = {
    {5, 540},   {12, 570},  {16, 600},  {22, 630},  {27, 660},  {32, 690},   {37, 720},   {42, 750},   {50, 780},
    {57, 810},  {62, 840},  {69, 870},  {74, 900},  {80, 930},  {85, 960},   {91, 990},   {97, 1020},  {102, 1050},
    {107, 1080}, {112, 1110}, {119, 1140}, {125, 1170}, {131, 1200}, {137, 1230}, {142, 1260}, {147, 1290},
};

/** One staircase: where the scroll heads and where the hero lands. */
struct Stairs {
	uint16 action;
	bool fromUpper;
	Common::Point skipLanding;
	uint8 skipFacing;
	int cameraTarget;
	Common::Point foot;
	Common::Point walkTarget;
	uint8 walkFacing;
};
// Rows are in the order of steps 483–486: row index plus kFirstStairsStep gives the step, so
// 302→483, 303→484, 305→485, 306→486. cameraTarget is the Y the scroll must reach before
// finishStairs lands the hero at foot.
const Stairs kStairs[] = {
    {302, true, {533, 848}, 3, 200, {140, 504}, {533, 848}, 3},
    {303, true, {1169, 643}, 5, 200, {1085, 411}, {1169, 643}, 5},
    {305, false, {69, 372}, 3, 0, {-25, 319}, {17, 279}, 3},
    {306, false, {1290, 300}, 3, 0, {1220, 280}, {1290, 300}, 3},
};
const uint16 kFirstStairsStep = 483;

// Returns null for any other action; takeStairs dereferences the result, so only 302, 303, 305 and
// 306 may be passed to it.
const Stairs *stairsOf(uint16 action) {
	for (const Stairs &s : kStairs) {
		if (s.action == action)
			return &s;
	}
	return nullptr;
}

/** Appends `count` copies of frame `frame`. */
void repeat(Common::Array<uint8> &list, uint8 frame, uint count) {
	for (uint i = 0; i < count; ++i)
		list.push_back(frame);
}

/** Appends the frames first to last, counting down when last is below first. */
void run(Common::Array<uint8> &list, int first, int last) {
	// Both ends are included: run(list, 15, 6) appends 15, 14, …, 6, which is ten frames, and
	// first == last appends one frame.
	const int step = last >= first ? 1 : -1;
	for (int f = first;; f += step) {
		list.push_back((uint8)f);
		if (f == last)
			break;
	}
}

} // namespace

uint8 Scene4060::actionCursor(uint8 hotspot) const {
	// The keypad gets cursor 4 only once the door is unlocked (stage 4).
	if (hotspot == 7)
		return _story.museum[kKeypadStage] == 4 ? 4 : 0;
	return DashwickRoomScene::actionCursor(hotspot);
}

Common::U32String Scene4060::hotspotName(uint8 hotspot) const {
	// Hotspot 14 carries Willy's name only after scene 4070 has introduced him.
	if (hotspot == 14 && _story.museum[kWillyIntroduced])
		return _strings.text(DashwickStrings::kTextWilly);
	return DashwickRoomScene::hotspotName(hotspot);
}

const char *Scene4060::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// Variants apply only to a plain use, never to a look or to using an item.
	if (look || item)
		return nullptr;
	switch (hotspot) {
	case 1:
	case 9:
	case 12:
	case 13:
		// On the stairs hotspots, _floor set gives the "downstairs" caption.
		return _floor ? "downstairs" : "upstairs";
	case 5:
		// The machine reads as "coffee" only in the full game, after Willy offered coffee and
		// before it is taken.
		return _gameType != kDashwickMuseumDemo && !_story.flags[kCoffeeTaken] && _story.museum[kCoffeeOffered] ? "coffee"
		                                                                                             : nullptr;
	case 7:
		return _story.museum[kKeypadStage] == 4 ? "unlocked" : nullptr;
	default:
		return nullptr;
	}
}

void Scene4060::setCameraY(int y) {
	// The vertical camera stays fixed while step 490 locks it, on _floor, and while door and walk
	// animations 461–466 still have frames. Otherwise Y is clamped to 200–600.
	const bool doorRuns = _animationAction >= 461 && _animationAction <= 466 && !_animationFrames.empty();
	if (_cameraLocked || _floor || doorRuns)
		return;
	_cameraY = CLIP(y, 200, 600);
}

int16 Scene4060::sceneViewportYOffset() const {
	if (_floor)
		return 0;
	// Off _floor the viewport never starts above 200, the lower bound setCameraY keeps.
	return (int16)MAX<int>(DashwickRoomScene::sceneViewportYOffset(), 200);
}

bool Scene4060::loadCustomResources() {
	_willyAnimation.load(_archive, kIdleChunk, kIdleFrames);
	return true;
}

bool Scene4060::applyCustomBackgroundPatches() {
	// Patch 5 is applied only once the item-15 stage is nonzero, and a failed patch fails the
	// load.
	return !_story.museum[kItem15Stage] || applyPatch(5);
}

void Scene4060::applyCustomHotspotState() {
	// _table holds 256 zone bytes followed by 256 hotspot bytes; a shorter table is left
	// untouched.
	if (_table.size() < 512)
		return;
	for (uint r = 0; r < 256; ++r) {
		byte &zone = _table[r];
		// With _floor set only zones 5 and 6 survive, otherwise only zones 0–4; every other zone
		// becomes 0.
		if (_floor ? zone != 5 && zone != 6 : zone > 4)
			zone = 0;
		byte &spot = _table[256 + r];
		// Willy's hotspot disappears while he is away.
		if (spot == 14 && _story.museum[kWillyAway])
			spot = 0;
		// Hotspots below 12 are kept only on _floor and those from 12 up only off it, so each
		// floor sees its own.
		if (_floor ? spot >= 12 : spot < 12)
			spot = 0;
	}
}

void Scene4060::resumeAmbientAudio(bool force) {
	// A forced resume after entry from 4062 or 4065 restarts music 13 instead of the base
	// ambience.
	if (force && (loadedRoom == 4062 || loadedRoom == 4065)) {
		_audio.playMusic(13, false, false);
		return;
	}
	DashwickRoomScene::resumeAmbientAudio(force);
}

void Scene4060::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	// Willy is drawn during his walk back although kWillyAway is still set; otherwise he is hidden
	// while away.
	if (_willyWalking || !_story.museum[kWillyAway])
		_willyAnimation.draw(view, _willyFrame, _cameraX, -_cameraY);
}

uint8 Scene4060::heroZone() const {
	const int x = _position.x, y = _position.y;
	// An out-of-range position, a mask of the wrong size or a short table falls back to the last
	// remembered zone instead of indexing past the data.
	if (x < 0 || y < 0 || x >= _record->width || y >= _record->height ||
	    (uint64)_mask.size() != (uint64)_record->width * _record->height || _baseTable.size() < 256)
		return _lastZone;
	// The mask gives a region per pixel, mapped to a walk zone through the first 256 bytes of
	// _baseTable; zone 0 also falls back.
	const uint8 zone = _baseTable[_mask[(uint32)y * _record->width + x]];
	return zone ? zone : _lastZone;
}

void Scene4060::updateActor(uint32 elapsed, int pan, bool inventoryOpen) {
	// The camera is saved before the base update and restored for steps 480 and 483–486, whose
	// camera scrollTowards moves instead.
	const int cameraX = _cameraX, cameraY = _cameraY;
	DashwickRoomScene::updateActor(elapsed, pan, inventoryOpen);
	const uint16 step = actionDeferred() ? _animationAction : 0;
	if (step == 480 || (step >= 483 && step <= 486)) {
		_cameraX = cameraX;
		_cameraY = cameraY;
	}
	const uint8 zone = heroZone();
	// Only nonzero zones are remembered, which gives heroZone its fallback.
	if (zone)
		_lastZone = zone;
	if (!walking())
		return;
	// Facing overrides apply only while walking. Step 479 faces 7 in zone 8 and 6 elsewhere; 481
	// and 488 face 3; 482 and 487 face 3 only in zone 9.
	switch (step) {
	case 479:
		_facing = zone == 8 ? 7 : 6;
		break;
	case 481:
	case 488:
		_facing = 3;
		break;
	case 482:
	case 487:
		if (zone == 9)
			_facing = 3;
		break;
	default:
		break;
	}
}

float Scene4060::actorHeight() const {
	const float x = _position.x, y = _position.y;
	if (_floor) {
		// On _floor the height depends on x alone, in four linear pieces. The last three meet at x
		// = 1120 (about 187) and x = 1473 (180).
		if (x < 69)
			return 1.2898550f * x + 140.0f;
		if (x < 1120)
			return -0.048834629f * x + 241.64595f;
		if (x > 1473)
			return 0.3125f * x - 280.3125f;
		return -0.019774010f * x + 209.12712f;
	}
	const uint16 step = actionDeferred() ? _animationAction : 0;
	// Steps 481 and 488 skip the zone lookup and use the blended formula below.
	const uint8 zone = step == 481 || step == 488 ? 0 : heroZone();
	if (zone == 7 || zone == 8)
		return 0.43708611f * y - 140.64900f;
	if (zone == 12 || zone == 13)
		return 0.29007635f * y - 33.519085f;
	// Outside zones 7, 8, 12 and 13 the height is the mean of a y line and an x line. For example,
	// x = 0 and y = 500 give (217.39 − 118.70 + 258.26) / 2 ≈ 178.5.
	return (0.43478259f * y - 118.69566f - 0.089820363f * x + 258.26346f) * 0.5f;
}

void Scene4060::setupActorDepth(DashwickActor::RenderParams &params) const {
	const uint16 step = actionDeferred() ? _animationAction : 0;
	// Steps 481 and 488 count as zone 19. deep[i] sets threshold i + 1 to 1199, else 0: threshold
	// 1 always, 2 in zone 1, 3 in zones 13 and 15–17, 4 in 7, 8 and 19, and 5 in 17 and 18.
	const uint8 z = step == 481 || step == 488 ? 19 : heroZone();
	const bool deep[5] = {true, z == 1, z == 13 || z == 15 || z == 16 || z == 17, z == 7 || z == 8 || z == 19,
	                      z == 17 || z == 18};
	for (uint i = 0; i < 5; ++i)
		params.depthThresholds[i + 1] = deep[i] ? 1199 : 0;
}

void Scene4060::runCustomEntrySequence() {
	uint8 *m = _story.museum;
	// Entry as room 4010 only starts film 0; finishCustomFilm chains film 1 and places the hero.
	if (loadedRoom == 4010) {
		startMuseumFilm(0);
		return;
	}
	// Entries from 4063 and 4064 keep Willy's absence; all others reset it and refresh the maps.
	if (loadedRoom != 4063 && loadedRoom != 4064) {
		m[kWillyAway] = 0;
		updateMaps();
	}
	switch (loadedRoom) {
	case 4062:
		// Coming from 4062 plays the door closing, frames 12 down to 0.
		beginRoomAnimationRange(473, kDoorChunk, kDoorFrames, 12, 0, false, 80);
		_audio.playEffectAt(32, kDoorSound, 80, 0, false);
		break;
	case 4061:
		if (m[kWorkshopStage] == 2) {
			say(40, 0, false);
			deferMuseumAction(316);
		}
		break;
	case 4063:
		if (m[kKeypadStage] == 1)
			say(26, 2, false);
		else if (m[kKeypadStage] == 4)
			finishCustomAnimation(470);
		break;
	case 4064:
		if (!m[kWillyAway])
			break;
		// Returning from Willy's desk while he is away puts the hero off _floor. Errand (1) walks
		// him and then runs step 490; coffee (2) speaks and then runs step 462.
		changeFloor(false, Common::Point(921, 813));
		if (m[kWillyAway] == 1) {
			walkTo(Common::Point(1029, 842), 7, true, false, true);
			deferMuseumAction(490);
		} else {
			_facing = 6;
			say(36, 3, false);
			deferMuseumAction(462);
		}
		break;
	default:
		break;
	}
}

void Scene4060::scrollTowards(int &value, int target, int step) {
	// Only whole 10 ms ticks are used, and the remainder stays in _notedTime. For example, 37 ms
	// at step 2 moves 6 px and advances _notedTime by 30. The move is capped at 2000 px and stops
	// at the target, so _notedTime must be set before the first call.
	const uint32 ticks = (_now - _notedTime) / 10;
	if (!ticks)
		return;
	_notedTime += ticks * 10;
	const int move = (int)MIN<uint32>(ticks * (uint32)step, 2000);
	value = value < target ? MIN(value + move, target) : MAX(value - move, target);
}

void Scene4060::advanceCustomGameplayLoop(uint32) {
	if (!_willyWalking) {
		// Idle Willy shows one frame per 80 ms over all 22 frames, taken from the clock so no
		// state is kept.
		_willyFrame = (uint8)((_now / 80) % kIdleFrames);
	} else {
		// A walking Willy advances one frame per 60 ms, catching up after a long gap, and stops at
		// frame 150. Each frame listed in kWillySteps plays a footstep with its pan and a random
		// variant.
		while (_willyFrame < kWillyBackFrame && _now - _willyStepTime >= 60) {
			_willyStepTime += 60;
			++_willyFrame;
			for (const WillyStep &s : kWillySteps) {
				if (s.frame == _willyFrame)
					_audio.playFootstep(5, (uint8)_random.getRandomBit(), 70, s.pan);
			}
		}
	}
	if (!actionDeferred())
		return;
	const uint16 step = _animationAction;
	if (step == 492) {
		scrollTowards(_cameraY, 0, 4);
	} else if (step == 480) {
		// Both axes must see the same elapsed ticks, so _notedTime is put back before the Y
		// scroll, which then advances it.
		const uint32 noted = _notedTime;
		scrollTowards(_cameraX, 0, 2);
		_notedTime = noted;
		scrollTowards(_cameraY, 0, 2);
	} else if (step >= 483 && step <= 486) {
		scrollTowards(_cameraY, kStairs[step - kFirstStairsStep].cameraTarget, 2);
	}
}

void Scene4060::takeStairs(uint16 action) {
	const Stairs *s = stairsOf(action);
	// Normally the stairs start a camera scroll from now, as step 483–486; when the exit is
	// skipped the hero lands at once.
	if (!skippingExit()) {
		_notedTime = _now;
		deferMuseumAction((uint16)(kFirstStairsStep + (s - kStairs)));
		return;
	}
	// Stairs whose fromUpper is false clear kWillyAway 2, the same as finishStairs does.
	if (!s->fromUpper && _story.museum[kWillyAway] == 2)
		_story.museum[kWillyAway] = 0;
	changeFloor(!s->fromUpper, s->skipLanding);
	_facing = s->skipFacing;
}

void Scene4060::finishStairs(uint16 step) {
	const Stairs &s = kStairs[step - kFirstStairsStep];
	// Re-defers itself each pass until the scroll has reached cameraTarget.
	if (_cameraY != s.cameraTarget) {
		deferMuseumAction(step);
		return;
	}
	if (!s.fromUpper && _story.museum[kWillyAway] == 2)
		_story.museum[kWillyAway] = 0;
	changeFloor(!s.fromUpper, s.foot);
	// Only the 305 stairs walks with the third flag set and continues through step 488 to (69,
	// 372); the others end at step 487.
	walkTo(s.walkTarget, s.walkFacing, step == 485, true, true);
	deferMuseumAction(step == 485 ? 488 : 487);
}

void Scene4060::loadWilly(uint chunk, uint frames, const char *what) {
	if (!_willyAnimation.load(_archive, chunk, frames))
		error("Cannot load Dashwick Willy %s animation", what);
}

void Scene4060::bakeAnimationFrame(uint frame) {
	// Draws the frame into the background itself, so it stays visible once the animation has
	// ended.
	_roomAnimation.draw(_background, frame, 0, 0);
}

void Scene4060::finishCustomAnimation(uint16 step) {
	uint8 *m = _story.museum;
	switch (step) {
	case 312:
		leave(4030, Common::Point(934, 563), 3, true);
		break;
	case 313:
		// Set before pickUp, so the caption and action 314 stop offering coffee.
		_story.flags[kCoffeeTaken] = true;
		pickUp(19, 6, 1, false, 255, 0);
		break;
	case 316:
		leave(4050, Common::Point(382, 529), 3, true);
		break;
	case 322:
		m[kItem15Stage] = 2;
		pickUp(15, 12, 2, false, 255, 0);
		break;
	case 325:
		// The phone stays on its last frame while film 7 plays; finishCustomFilm then plays the
		// frames back.
		holdRoomAnimation(325, kPhoneChunk, kPhoneFrames, 26, true);
		_audio.playEffectAt(15, Common::Point(807, 200), 70, 0, false);
		startMuseumFilm(7);
		break;
	case 337:
	case 338:
		m[kKeypadStage] = step == 337 ? 1 : 3;
		leave(step == 337 ? 4141 : 4142, Common::Point(382, 529), 3, false);
		break;
	case 450: {
		if (!applyPatch(15))
			error("Cannot update Dashwick telephone background");
		Common::Array<uint8> list;
		// The list is 0, then 0–17, five loops of 14–17, then 18–26: 48 frames ending on 26, the
		// frame step 325 holds.
		list.push_back(0);
		run(list, 0, 17);
		for (uint i = 0; i < 5; ++i)
			run(list, 14, 17);
		run(list, 18, 26);
		beginRoomAnimation(325, kPhoneChunk, kPhoneFrames, list.data(), list.size(), true, 60);
		break;
	}
	case 460:
		// Starts the chain 461 (walk frames 0–178), 464 (door opens, walk frame 178 overlaid), 465
		// (walk frames 179–215) and 466 (door closes), during which setCameraY is ignored.
		_cameraLocked = false;
		_cameraY = 0;
		beginRoomAnimationRange(461, kWalkChunk, kWalkFrames, 0, 178, false, 80);
		break;
	case 461: {
		beginRoomAnimationRange(464, kDoorChunk, kDoorFrames, 0, 12, false, 80);
		const uint8 held = 178;
		setRoomAnimationOverlay(kWalkChunk, kWalkFrames, &held, 1);
		_audio.playEffectAt(32, kDoorSound, 80, 0, false);
		break;
	}
	case 462:
		_audio.playEffectAt(47, Common::Point(202, 200), 90, 0, false);
		_notedTime = _now;
		deferMuseumAction(477);
		break;
	case 463:
		say(36, 5, false);
		break;
	case 464:
		// Keeps the open door in the background while the rest of the walk plays.
		bakeAnimationFrame(12);
		beginRoomAnimationRange(465, kWalkChunk, kWalkFrames, 179, 215, false, 80);
		break;
	case 465:
		beginRoomAnimationRange(466, kDoorChunk, kDoorFrames, 12, 0, false, 80);
		_audio.playEffectAt(32, kDoorSound, 80, 0, false);
		break;
	case 466:
		bakeAnimationFrame(0);
		updateCamera();
		// At call stage 1 the hero only comments; otherwise he walks to the telephone and step 475
		// speaks.
		if (m[kCallStage] == 1) {
			say(38, 2, false);
		} else {
			walk(Common::Point(1474, 312), 5);
			deferMuseumAction(475);
		}
		updateMaps();
		break;
	case 470:
		beginRoomAnimationRange(471, kDoorChunk, kDoorFrames, 0, 12, false, 80);
		_audio.playEffectAt(32, kDoorSound, 80, 0, false);
		break;
	case 471:
		bakeAnimationFrame(12);
		walk(Common::Point(980, 275), 7);
		deferMuseumAction(472);
		break;
	case 472:
		// Without museum state 1 the hero enters room 4100 at once. With it, 40 frames (twenty
		// copies of 0, then 1–20) play as step 476 while the frame hook pans the camera, and film
		// 10 follows.
		if (!_inventory.museumStates[1]) {
			leave(4100, Common::Point(141, 468), 3, false);
		} else {
			_savedCameraX = _cameraX;
			Common::Array<uint8> list;
			repeat(list, 0, 20);
			run(list, 1, 20);
			beginRoomAnimation(476, 11, 21, list.data(), list.size(), true, 10);
		}
		break;
	case 474:
		if (!applyPatch(14))
			error("Cannot restore Dashwick telephone background");
		say(15, 4, false);
		walk(Common::Point(1440, 271), 7);
		deferMuseumAction(460);
		break;
	case 475:
		say(15, 5, false);
		break;
	case 476:
		startMuseumFilm(10);
		break;
	case 477:
		// Waits 3000 ms from the time step 462 noted, re-deferring itself until then.
		if (_now - _notedTime < 3000) {
			deferMuseumAction(477);
			break;
		}
		say(36, 4, false);
		deferMuseumAction(478);
		break;
	case 478:
		// The walk animation replaces the idle one, and _willyStepTime starts the 60 ms frame
		// clock.
		loadWilly(kWalkChunk, kWalkFrames, "walking");
		_willyWalking = true;
		_willyFrame = 0;
		_willyStepTime = _now;
		walk(Common::Point(140, 504), 7);
		deferMuseumAction(479);
		break;
	case 479:
		_notedTime = _now;
		deferMuseumAction(480);
		break;
	case 480:
		// Waits until both scrolls of step 480 reach 0 and Willy reaches frame 150.
		if (_cameraX || _cameraY || _willyFrame < kWillyBackFrame) {
			deferMuseumAction(480);
			break;
		}
		_willyWalking = false;
		_willyFrame = 0;
		loadWilly(kIdleChunk, kIdleFrames, "idle");
		m[kWillyAway] = 0;
		// This is the landing and first walk of the 305 stairs; steps 481 and 482 continue the
		// climb to step 463.
		changeFloor(true, Common::Point(-25, 319));
		walk(Common::Point(17, 279), 3, false);
		deferMuseumAction(481);
		break;
	case 481:
		walk(Common::Point(69, 372), 3);
		deferMuseumAction(482);
		break;
	case 482:
		walk(Common::Point(218, 379), 7);
		deferMuseumAction(463);
		break;
	case 483:
	case 484:
	case 485:
	case 486:
		finishStairs(step);
		break;
	case 488:
		walk(Common::Point(69, 372), 3);
		deferMuseumAction(487);
		break;
	case 490:
		// Blocks setCameraY until step 460 unlocks it.
		_cameraLocked = true;
		beginHeadMovement(491, 3, DashwickHeadMovement::kHoldUntilTold);
		break;
	case 492:
		// Loops until the Y scroll of step 492 reaches 0; then step 493 speaks and starts 460.
		if (_cameraY)
			deferMuseumAction(492);
		else
			returnHeadToCenter(493);
		break;
	case 494:
		beginHeadMovement(495, 4, 2);
		break;
	default:
		break;
	}
}

void Scene4060::useKeypad(uint16 action) {
	const uint8 *m = _story.museum;
	const uint8 stage = m[kKeypadStage];
	// Checks run in order: Willy on his errand, no call stage yet, a correct press, an early 338,
	// and otherwise a refusal.
	if (m[kWillyAway] == 1) {
		say(28, 0, false);
	} else if (!m[kCallStage]) {
		say(26, 0, false);
	} else if ((action == 337 && stage == 0) || (action == 338 && stage == 2)) {
		if (action == 337)
			say(26, 1, false);
		else
			say(27, 2, false);
		static const uint8 kPress[] = {0, 0, 1, 2, 3, 4, 5, 6};
		beginRoomAnimation(action, 12, 7, kPress, ARRAYSIZE(kPress), true, 60);
	} else if (action == 338 && stage <= 1) {
		say(27, stage, false);
	} else {
		say(26, 3, false);
	}
}

void Scene4060::useTelephone() {
	uint8 *m = _story.museum;
	// Item 13 is handed over in scene 4070's dialogue intro.
	if (!_inventory.contains(13)) {
		say(15, 0, false);
		return;
	}
	if (m[kWillyAway] == 1) {
		// In the full game, the first try while Willy is on his errand and before any call adds a
		// one-time remark.
		if (_gameType != kDashwickMuseumDemo && !m[kCallMade] && !m[kCallRemarkSaid]) {
			m[kCallRemarkSaid] = 1;
			say(15, 1, false);
			say(15, 8, false);
		}
		say(15, 7, false);
		return;
	}
	if (m[kKeypadStage] > 1) {
		say(15, 6, false);
		return;
	}
	uint8 variant = 2;
	if (!m[kCallMade]) {
		variant = 1;
	} else if (!m[kKeypadStage]) {
		say(15, 3, false);
		return;
	}
	say(15, variant, false);
	deferMuseumAction(450);
}

// Returns 1 for every action handled here and 0 for any other.
int Scene4060::dispatchCustomSceneAction(uint16 action) {
	uint8 *m = _story.museum;
	switch (action) {
	case 302:
	case 303:
	case 305:
	case 306:
		takeStairs(action);
		return 1;
	case 307:
		say(3, m[kWillyIntroduced] ? 1 : 0, false);
		return 1;
	case 308:
		leave(4070, Common::Point(548, 580), 7, false);
		return 1;
	case 312:
	case 316:
		// A skipped exit finishes at once. The demo defers the step with no actor animation, and
		// the full game plays that animation first.
		if (skippingExit())
			finishCustomAnimation(action);
		else if (_gameType == kDashwickMuseumDemo)
			deferMuseumAction(action);
		else
			beginActorAnimation(action, 64, 11, 6, 60);
		return 1;
	case 313:
		// The first use marks the machine as seen and chains to 494 in the full game, or straight
		// to the coffee pickup step 313 in the demo.
		if (!m[kCoffeeMachineSeen]) {
			m[kCoffeeMachineSeen] = 1;
			say(6, 0, false);
			deferMuseumAction(_gameType == kDashwickMuseumDemo ? 313 : 494);
		} else if (_gameType == kDashwickMuseumDemo) {
			say(19, 1, true);
		} else if (!_story.flags[kCoffeeTaken]) {
			say(6, 2, false);
		} else {
			say(7, 0, false);
		}
		return 1;
	case 314:
		// Coffee can be taken only in the full game, after the machine was seen, before it was
		// taken, and once Willy has offered it.
		if (_gameType != kDashwickMuseumDemo && m[kCoffeeMachineSeen] && !_story.flags[kCoffeeTaken]) {
			if (m[kCoffeeOffered]) {
				_story.flags[kCoffeeTaken] = true;
				say(7, 2, false);
				pickUp(19, 114, 0, true, 255, 0);
			} else {
				say(7, 1, false);
			}
		} else {
			say(7, 0, false);
		}
		return 1;
	case 317:
		// The first look uses variant 0 and every later look variant 1.
		say(9, m[kDoorSeen], false);
		m[kDoorSeen] = 1;
		return 1;
	case 318:
		if (m[kKeypadStage] != 4) {
			say(13, 0, false);
		} else if (skippingExit()) {
			finishCustomAnimation(472);
		} else {
			Common::Array<uint8> list;
			list.push_back(0);
			// The door needs keypad stage 4. The frames are 0, 0–16, 15 down to 6, then 7–17: 39
			// frames as step 470.
			run(list, 0, 16);
			run(list, 15, 6);
			run(list, 7, 17);
			beginRoomAnimation(470, 10, 19, list.data(), list.size(), true, 80);
		}
		return 1;
	case 320:
		if (m[kWillyAway] == 1)
			say(15, 5, false);
		else
			leave(4140, Common::Point(382, 529), 3, false);
		return 1;
	case 321:
		if (!m[kItem15Stage] && !m[kItem15Examined])
			say(11, 1, false);
		say(11, m[kItem15Stage] ? 2 : m[kItem15Examined] ? (uint8)_random.getRandomBit() : 0, false);
		m[kItem15Examined] = 1;
		return 1;
	case 322:
		m[kItem15Examined] = 1;
		// Stage 1 is set by scene 4070 after the coffee. The frames are 0, 0–24, fifty copies of
		// 24, then 25–48: 100 frames as step 322.
		if (m[kItem15Stage] == 1) {
			say(12, 1, false);
			Common::Array<uint8> list;
			list.push_back(0);
			run(list, 0, 24);
			repeat(list, 24, 50);
			run(list, 25, 48);
			beginRoomAnimation(322, 9, 49, list.data(), list.size(), true, 80);
		} else {
			say(12, m[kItem15Stage] ? 3 : 0, false);
		}
		return 1;
	case 325:
		useTelephone();
		return 1;
	case 334:
		say(23, _inventory.museumStates[2], false);
		return 1;
	case 335:
		say(24, _inventory.museumStates[4], false);
		return 1;
	case 337:
	case 338:
		useKeypad(action);
		return 1;
	case 342:
		if (_inventory.museumStates[3] == 2)
			say(32, 2, false);
		else
			leave(4072, Common::Point(548, 580), 7, false);
		return 1;
	case 345:
		if (!_inventory.museumStates[8])
			say(36, 0, false);
		else
			leave(4071, Common::Point(548, 580), 7, false);
		return 1;
	case 346:
		say(37, _inventory.museumStates[8], false);
		return 1;
	case 491:
		_notedTime = _now;
		deferMuseumAction(492);
		return 1;
	case 493:
		say(38, 1, false);
		deferMuseumAction(460);
		return 1;
	case 495:
		say(6, 1, false);
		return 1;
	default:
		return 0;
	}
}

void Scene4060::handleAnimationFrameHook() {
	const uint32 index = _animationIndex;
	switch (_animationAction) {
	case 325:
		if (index == 8)
			_audio.playEffectAt(16, kPhoneSound, 70, 0, false);
		break;
	case 474:
		if (index == 6)
			_audio.playEffectAt(17, kPhoneSound, 70, 0, false);
		break;
	case 476: {
		if (index < 19) {
			// For indices 0–18 of step 476, X slides linearly from _savedCameraX to 0 while Y
			// rises 32 per frame. For example, index 9 gives half the saved X and Y 288, and index
			// 18 gives 0 and 576.
			setCameraX((int)(18 - index) * _savedCameraX / 18);
			_cameraY = (int)index * 32;
		}
		if (index == 18) {
			// From frame 18 on, frames slow from 10 ms to 60 ms and music 21 starts.
			_frameDuration = 60;
			_audio.playMusic(21, true, false);
		}
		// Footsteps go by the frame shown, not by index, so the twenty opening copies of frame 0
		// stay silent.
		const uint8 shown = index < _animationFrames.size() ? _animationFrames[index] : 0;
		if (shown == 1 || shown == 3 || shown == 8 || shown == 10 || shown == 14 || shown == 17)
			_audio.playFootstep(1, (uint8)_random.getRandomBit(), 75, 512);
		break;
	}
	case 461:
		if (index == 156)
			_audio.playEffect(29, 100, 0, false);
		break;
	case 470:
		if (index == 7)
			_audio.playEffectAt(29, kDoorSound, 100, 0, false);
		break;
	default:
		break;
	}
}

void Scene4060::finishCustomFilm() {
	uint8 *m = _story.museum;
	switch (museumFilm()) {
	case 0:
		// Film 0 chains to film 1 unless it is skipped; a skip falls through to film 1's ending,
		// which places the hero on _floor.
		if (!_film->skipping()) {
			startMuseumFilm(1);
			break;
		}
		[[fallthrough]];
	case 1:
		loadedRoom = 4060;
		changeFloor(true, Common::Point(607, 323));
		_audio.playMusic(13, false, false);
		break;
	case 7: {
		_audio.stopEffect();
		// The call sends Willy on his errand and sets call stage 2. Keypad stage 1 moves to 2,
		// which lets a 338 press work.
		m[kCallMade] = 1;
		m[kWillyAway] = 1;
		m[kCallStage] = 2;
		if (m[kKeypadStage] == 1)
			m[kKeypadStage] = 2;
		Common::Array<uint8> list;
		list.push_back(11);
		// The frames are 11, then 11 down to 0, so the phone animation runs backwards into step
		// 474.
		run(list, 11, 0);
		beginRoomAnimation(474, kPhoneChunk, kPhoneFrames, list.data(), list.size(), true, 60);
		break;
	}
	case 10:
		leave(4100, Common::Point(906, 470), 0, false);
		break;
	default:
		break;
	}
}

} // namespace Dashwick
} // namespace Velmora
