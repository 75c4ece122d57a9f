// The boiler room: fill, light and pressurise the boiler, then pull the
// steam lever. The fire and the gauge needles move over the background.

#include "dashwick/rooms/chapter4/scene6263.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/resources/loaders.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the boiler room.
const uint kYardItemStage = 22;
// Counts the uses of item 23; the third gauge shows six frames per use, capped at 30, and lighting
// (action 313) needs more than four uses.
const uint kItem23Uses = 23;
const uint kBoilerRemarked = 24;
const uint kBoilerRoomLeft = 25;
// Holds a BoilerState; its values are ordered, so tests such as >= kLit also cover the pressurised
// boiler.
const uint kBoilerState = 26;
const uint kSteamLeverIdentified = 27;
const uint kPressureWheelState = 28;
const uint kHotspot7Examined = 29;

enum BoilerState { kEmpty = 0, kFilled = 1, kLit = 2, kPressurised = 3 };

// Milliseconds between fire frames, measured against _now in advanceBoiler.
const uint32 kBoilerStep = 80;
const uint kBoilerFrames = 101;
const uint kGaugeFrames = 31;
// The last gauge frame index, so needle frames stay in 0..30.
const uint8 kGaugeTop = 30;
// leverList has 1 + 19 + 21 + 15 = 56 entries. kLeverTail takes its last 16 (one step of frame 19,
// then 20..34), and kLeverHeld takes its first 41, which end by holding frame 19. The wheel also
// plays from this 64-frame chunk.
const uint kLeverChunk = 26;
const uint kLeverFrames = 64;
const uint kLeverTail = 16;
const uint kLeverHeld = 41;
const uint kAnimationPeriod = 60;

/** 0, 0 .. 18, then 19 held for 21 steps, then 20 .. 34. */
Common::Array<uint8> leverList() {
	Common::Array<uint8> list;
	appendFrameRange(list, 0, 0);
	appendFrameRange(list, 0, 18);
	appendFrameRange(list, 19, 19, 21);
	appendFrameRange(list, 20, 34);
	return list;
}

/** 35, 35 .. 63, back down 56 .. 35, then ten steps of frame 0. */
Common::Array<uint8> wheelList() {
	// 1 + 29 + 22 + 10 = 62 steps, all inside the 64 frames of chunk 26, ending on frame 0 for ten
	// steps.
	Common::Array<uint8> list;
	appendFrameRange(list, 35, 35);
	appendFrameRange(list, 35, 63);
	appendFrameRange(list, 56, 35);
	appendFrameRange(list, 0, 0, 10);
	return list;
}

/** 0, 0 .. 22, 22 held for 46 steps, 21 down to 0. */
Common::Array<uint8> lightingList() {
	// 1 + 23 + 46 + 22 = 92 steps over the 23 frames of chunk 29; the boiler becomes lit at step
	// 35 and its gauge rises from step 41.
	Common::Array<uint8> list;
	appendFrameRange(list, 0, 0);
	appendFrameRange(list, 0, 22);
	appendFrameRange(list, 22, 22, 46);
	appendFrameRange(list, 21, 0);
	return list;
}

} // namespace

Common::U32String Scene6263::hotspotName(uint8 hotspot) const {
	// Hotspot 3 gets its own name once action 305 has set kSteamLeverIdentified, and hotspot 4
	// once action 307 has set kPressureWheelState; otherwise the base name applies.
	if (hotspot == 3 && _story.town[kSteamLeverIdentified])
		return _strings.lookup("interface.steamOutletLever");
	if (hotspot == 4 && _story.town[kPressureWheelState])
		return _strings.lookup("interface.pressureWheel");
	return DashwickRoomScene::hotspotName(hotspot);
}

const char *Scene6263::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// Only a plain use without an item gets a variant; looking, or using an item, keeps the
	// default caption.
	if (look || item)
		return nullptr;
	if ((hotspot == 3 && _story.town[kSteamLeverIdentified]) || (hotspot == 4 && _story.town[kPressureWheelState]))
		return "identified";
	return nullptr;
}

bool Scene6263::loadCustomResources() {
	// Each load must succeed or the room fails: the fire from chunk 30 with 101 frames, the lever
	// overlay from chunk 27 with one frame, and the gauges from chunks 31 to 34 with 31 frames
	// each.
	if (!_boiler.load(_archive, 30, kBoilerFrames) || !_steamLeverOverlay.load(_archive, 27, 1))
		return false;
	for (uint g = 0; g < kGauges; ++g) {
		if (!_gauges[g].load(_archive, 31 + g, kGaugeFrames))
			return false;
	}
	return true;
}

bool Scene6263::loadBackground() {
	return loadDashwickSurface(_archive, 20, _record->width, _record->height, _background);
}

bool Scene6263::loadWalkMap() {
	return loadDashwickWalkMap(_archive, _record->width, _record->height, _mask, _baseTable, _zones, 21, 23);
}

void Scene6263::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 599;
}

bool Scene6263::advanceBoiler() {
	// Unsigned subtraction still gives the elapsed time if _now wraps.
	if (_now - _boilerTick < kBoilerStep)
		return false;
	_boilerTick = _now;
	// Frames 0..40 play once in order as the fire starts. After that each step picks a random
	// frame; getRandomNumber(59) gives 0..59, so frames 41..100 of the 101.
	if (_boilerFrame < 40)
		++_boilerFrame;
	else
		_boilerFrame = (uint8)(41 + _random.getRandomNumber(59));
	return true;
}

void Scene6263::drawBoiler(Graphics::ManagedSurface &surface, bool lever) {
	// The fire is drawn first, then the four gauges over it, then the resting lever on top.
	_boiler.draw(surface, _boilerFrame, 0, 0);
	for (uint g = 0; g < kGauges; ++g)
		_gauges[g].draw(surface, _gaugeFrames[g], 0, 0);
	if (lever)
		_steamLeverOverlay.draw(surface, 0, 0, 0);
}

void Scene6263::animateSteamLever(uint16 action, bool tail, bool held) {
	const Common::Array<uint8> list = leverList();
	// Example: the tail starts at 56 - 16 = 40 and plays 16 entries; a held pull plays entries
	// 0..40; otherwise all 56 play.
	const uint first = tail ? list.size() - kLeverTail : 0;
	const uint count = tail ? kLeverTail : held ? kLeverHeld : list.size();
	beginRoomAnimation(action, kLeverChunk, kLeverFrames, list.data() + first, count, true, kAnimationPeriod);
}

void Scene6263::standAtLever() {
	// The spot where the lever release ends; action 1401 calls this.
	_position = Common::Point(287, 505);
	_walk.reset(_position, 0);
	_facing = 1;
	say(26, 2, false);
}

void Scene6263::prepareCustomGameplayLoop() {
	_boilerTick = _now;
	// A boiler already lit or pressurised resumes with the random fire frames and its looping
	// effect 53 on channel 1. Otherwise the fire waits at frame 0 until it is lit.
	if (_story.town[kBoilerState] >= kLit) {
		_boilerFrame = 41;
		_audio.playEffect(53, 70, 1, true);
	} else {
		_boilerFrame = 0;
	}
	// The entry animations play only once the chapter has started. Arriving from room 6264 plays
	// the lever release (401); any other arrival plays animation 400. Cases 1401 and 1400 place
	// the hero.
	if (!_chapterStarted)
		return;
	if (loadedRoom == 6264)
		animateSteamLever(401, true, false);
	else
		beginRoomAnimation(400, 24, 24, nullptr, 0, true, kAnimationPeriod);
}

void Scene6263::advanceCustomGameplayLoop(uint32) {
	// The gauges move only while the fire burns, and only on steps where advanceBoiler moved the
	// fire.
	if (_story.town[kBoilerState] < kLit || !advanceBoiler())
		return;
	// Gauges 0 and 3 wander one frame up or down per fire step, clipped to 0..30; gauges 1 and 2
	// are set from the story each frame instead.
	for (uint g : {0u, 3u}) {
		const int frame = _gaugeFrames[g] + (_random.getRandomBit() ? 1 : -1);
		_gaugeFrames[g] = (uint8)CLIP<int>(frame, 0, kGaugeTop);
	}
}

void Scene6263::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	const uint8 state = _story.town[kBoilerState];
	// Gauge 1 reads 0, 15 or 30 for the boiler state. Gauge 2 shows six frames per use of item 23:
	// three uses give 18, and five or more give 30.
	_gaugeFrames[1] = state == kPressurised ? 30 : state == kLit ? 15 : 0;
	_gaugeFrames[2] = (uint8)MIN<uint>(6u * _story.town[kItem23Uses], kGaugeTop);
	const bool shown = roomAnimationShown();
	const int step = (int)MIN<uint32>(_animationIndex, 255);
	// While lighting (313, once step 35 has set kLit) the needle rises from 0 at step 41 to 15 at
	// step 56. While the wheel turns (308) it rises from 15 at step 23 to 30 at step 38.
	if (shown && _animationAction == 313 && state == kLit)
		_gaugeFrames[1] = (uint8)CLIP(step - 41, 0, 15);
	else if (shown && _animationAction == 308)
		_gaugeFrames[1] = (uint8)CLIP(step - 8, 15, 30);
	// The resting lever overlay is left out while the pull (306), wheel (308) or release (401)
	// animation shows.
	const bool leverInAnimation =
	    shown && (_animationAction == 306 || _animationAction == 308 || _animationAction == 401);
	drawBoiler(surface, !leverInAnimation);
}

void Scene6263::handleAnimationFrameHook() {
	const uint32 step = _animationIndex;
	const auto effect = [this](uint16 cue, uint8 volume) { _audio.playEffect(cue, volume, 0, false); };
	switch (_animationAction) {
	case 302:
		if (step == 10)
			effect(81, 80);
		break;
	case 306:
		if (step == 16 || step == 43)
			effect(54, 100);
		break;
	case 308:
		if (step == 23)
			effect(55, 100);
		break;
	case 309:
		if (step == 12)
			effect(24, 100);
		else if (step == 53)
			effect(25, 100);
		break;
	case 313:
		// Step 23 starts a looping effect 52 on channel 0, which step 70 stops. Step 35 marks the
		// boiler lit, restarts the fire from frame 0 with a fresh tick so the start-up frames play
		// again, and starts the looping effect 53 on channel 1.
		if (step == 23) {
			_audio.playEffect(52, 100, 0, true);
		} else if (step == 35) {
			_story.town[kBoilerState] = kLit;
			_boilerFrame = 0;
			_boilerTick = _now;
			_audio.playEffect(53, 70, 1, true);
		} else if (step == 70) {
			_audio.stopEffect(0);
		}
		break;
	case 400:
		if (step == 13)
			effect(23, 80);
		break;
	case 401:
		if (step == 3)
			effect(54, 100);
		break;
	default:
		break;
	}
}

// Returns 1 for each action handled here and 0 for any other.
int Scene6263::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	const uint8 state = town[kBoilerState];
	const uint8 burning = state > kFilled ? 1 : 0;
	switch (action) {
	case 302:
		if (!town[kBoilerRoomLeft])
			say(22, 0, false);
		if (_skippingExit)
			leaveTownRoom(6261);
		else
			beginRoomAnimation(302, 25, 29, nullptr, 0, true, kAnimationPeriod);
		return 1;
	case 1302:
		town[kBoilerRoomLeft] = 1;
		leaveTownRoom(6261);
		return 1;
	case 303:
		// Capped at kLit, so the pressurised boiler shares the lit line.
		say(23, MIN<uint8>(state, kLit), false);
		return 1;
	case 304:
		say(24, burning, false);
		return 1;
	case 305:
		say(25, town[kSteamLeverIdentified], false);
		town[kSteamLeverIdentified] = 1;
		return 1;
	case 306:
		// Pulling an unexamined lever examines it first, which also renames hotspot 3.
		if (!town[kSteamLeverIdentified])
			dispatchCustomSceneAction(305);
		// A pressurised boiler with the yard item still hidden keeps the lever down (41 entries,
		// ending on frame 19); otherwise the whole pull plays.
		animateSteamLever(306, false, state == kPressurised && !town[kYardItemStage]);
		return 1;
	case 1306:
		// A boiler that is not pressurised gives a line chosen by whether it burns. A pressurised
		// one with yard stage 0 leaves for room 6262. Otherwise the line is variant 3, or with
		// restoredContent variant 3 or 4 at random.
		if (state != kPressurised)
			say(26, burning, false);
		else if (!town[kYardItemStage])
			leaveTownRoom(6262);
		else
			say(26, (uint8)(restoredContent ? 3 + _random.getRandomBit() : 3), false);
		return 1;
	case 307:
		say(27, town[kPressureWheelState] ? 1 : 0, false);
		// Set only from 0, so a wheel already turned (state 2) keeps its state.
		if (!town[kPressureWheelState])
			town[kPressureWheelState] = 1;
		return 1;
	case 308:
		if (!town[kPressureWheelState])
			dispatchCustomSceneAction(307);
		// The wheel turns only on a lit boiler, and 1308 then pressurises it; an unlit boiler
		// gives variant 0 and a pressurised one variant 3.
		if (state == kLit) {
			say(28, 1, false);
			const Common::Array<uint8> list = wheelList();
			beginRoomAnimation(308, kLeverChunk, kLeverFrames, list.data(), list.size(), true, kAnimationPeriod);
		} else {
			say(28, state == kPressurised ? 3 : 0, false);
		}
		return 1;
	case 1308:
		town[kBoilerState] = kPressurised;
		town[kPressureWheelState] = 2;
		say(28, 2, false);
		return 1;
	case 309: {
		say(29, 0, false);
		// Frame 0 once more, then 0..161: 163 steps over the 162 frames of chunk 28 at 80 ms.
		Common::Array<uint8> list;
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 161);
		beginRoomAnimation(309, 28, 162, list.data(), list.size(), true, 80);
		_inventory.clearHeldItem();
		return 1;
	}
	case 1309:
		// Filling completes here, and item 14 is removed.
		town[kBoilerState] = kFilled;
		_inventory.remove(14);
		if (restoredContent)
			say(29, 1, false);
		return 1;
	case 310:
		say(30, burning, false);
		return 1;
	case 313:
		// Lighting needs a filled, unlit boiler and more than four uses of item 23. An empty
		// boiler gives variant 0, a burning one 5, no uses 1, and one to four uses 2; five uses
		// start the lighting animation.
		if (state == kEmpty) {
			say(33, 0, false);
		} else if (state > kFilled) {
			say(33, 5, false);
		} else if (town[kItem23Uses] <= 4) {
			say(33, town[kItem23Uses] ? 2 : 1, false);
		} else {
			say(33, 3, false);
			const Common::Array<uint8> list = lightingList();
			beginRoomAnimation(313, 29, 23, list.data(), list.size(), true, 80);
			_inventory.clearHeldItem();
		}
		return 1;
	case 1313:
		say(33, 4, false);
		return 1;
	case 315:
		say(35, burning, false);
		return 1;
	case 316:
		say(36, town[kHotspot7Examined], false);
		town[kHotspot7Examined] = 1;
		return 1;
	case 1400:
		// Where the entry animation ends; remark 20 is added on the first arrival only.
		_position = Common::Point(252, 492);
		_walk.reset(_position, 0);
		_facing = 4;
		if (!town[kBoilerRemarked]) {
			say(20, 0, false);
			town[kBoilerRemarked] = 1;
		}
		return 1;
	case 1401:
		standAtLever();
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
