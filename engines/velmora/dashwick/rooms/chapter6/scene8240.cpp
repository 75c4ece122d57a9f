// The wide street in the last chapter: the door to Rutger, taking items 9
// and 10, the figure idling beside it, Rutger's walk out into the street
// and the pods collected after his last topic.

#include "dashwick/rooms/chapter6/scene8240.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;
using Seq = DashwickSequence;

namespace {

const uint8 kRutgerColour = 35;
// Milliseconds per figure step in `advanceCustomGameplayLoop`.
const uint32 kFigureStep = 80;
// The hero comes out here on entry 8242 and walks back here before each door exit.
const Common::Point kDoor(395, 402);
const Common::Point kStreetEdge(88, 403);
const Common::Point kNeighbourDoor(742, 332);
const Common::Point kNeighbourStep(855, 347);
const uint kClimbFrames = 19;
// Chunk 11's frame count; the arrival list's values run up to 31.
const uint kRutgerAnimationFrames = 32;
// `rutger[50]` is 46, and with the speech offset, steps 51-55 show 47-51 as his talking frames.
const uint kRutgerStanding = 50;
const uint kRutgerBack = 131;
// The arrival's last index, 62, plus 69 gives step 131, which is `kRutgerBack`. So the figure
// carries on where action 1414 sets it.
const uint kArrivalOffset = 69;

/** The figure's pictures by step: the usual figure and Rutger. */
struct FigureTables {
	uint8 usual[Scene8240::kFigureSteps] = {};
	uint8 rutger[Scene8240::kRutgerSteps] = {};
	uint8 arrival[63] = {};

	constexpr FigureTables() {
		// For example, steps 20-35 show 17-32, 40-43 show 33-36, 45-49 show 34, and step 51
		// onwards shows i - 17.
		for (uint i = 0; i < Scene8240::kFigureSteps; ++i) {
			uint8 f = 34;
			if (i <= 16)
				f = (uint8)i;
			else if (i <= 19)
				f = 0;
			else if (i <= 35)
				f = (uint8)(i - 3);
			else if (i <= 39)
				f = 32;
			else if (i <= 43)
				f = (uint8)(i - 7);
			else if (i == 44)
				f = 35;
			else if (i == 50)
				f = 33;
			else if (i >= 51)
				f = (uint8)(i - 17);
			usual[i] = f;
		}
		for (uint i = 0; i < Scene8240::kRutgerSteps; ++i) {
			uint8 f = 46;
			if (i <= 46)
				f = (uint8)i;
			else if (i >= 51 && i <= 55)
				f = (uint8)(i - 4);
			else if (i >= 57 && i <= 61)
				f = (uint8)(i - 10);
			else if (i >= 70)
				f = (uint8)(i - 17);
			rutger[i] = f;
		}
		// 12 + 27 + 10 + 4 + 10 = 63 entries, which fills `arrival` exactly.
		uint n = 0;
		for (uint i = 0; i < 12; ++i)
			arrival[n++] = 0;
		for (uint f = 1; f <= 27; ++f)
			arrival[n++] = (uint8)f;
		for (uint i = 0; i < 10; ++i)
			arrival[n++] = 27;
		for (uint f = 28; f <= 31; ++f)
			arrival[n++] = (uint8)f;
		for (int f = 9; f >= 0; --f)
			arrival[n++] = (uint8)f;
	}
};

constexpr FigureTables kFigure;

// `startFilm` picks a row by film number minus one. Film 1 shows image 151 with the hero's line.
// Film 2 waits 500 before Rutger's line in his colour.
const Seq::Command kFilms[2][4] = {
    {{Seq::kShowImage, 151, 0, 0, 0, 11, nullptr},
     {Seq::kSpeak, 20, 1, 1, 0, 11, nullptr},
     {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
     {Seq::kEnd, 0, 0, 0, 0, 11, nullptr}},
    {{Seq::kWait, 500, 0, 0, 0, 11, nullptr},
     {Seq::kSpeak, 18, 7, 7, 0, kRutgerColour, nullptr},
     {Seq::kSetPortrait, 0, 0, 0, 0, 11, nullptr},
     {Seq::kEnd, 0, 0, 0, 0, 11, nullptr}},
};

} // namespace

Scene8240::Scene8240(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : Scene6240(audio, inventory, strings, type) {
	_speechColors[1] = kRutgerColour;
}

uint8 Scene8240::figurePicture(bool rutger, uint index) {
	if (rutger)
		return index < kRutgerSteps ? kFigure.rutger[index] : 0;
	return index < kFigureSteps ? kFigure.usual[index] : 0;
}

uint8 Scene8240::inventoryPresentation() const {
	return _collectingPods ? 1 : DashwickRoomScene::inventoryPresentation();
}

Common::U32String Scene8240::hotspotName(uint8 hotspot) const {
	// Once hotspot 7 has been looked at (action 313), it takes the room's name 9.
	if (hotspot == 7 && _story.town[kRoom6240Hotspot7Looked])
		return _strings.hotspotName(_room, 9);
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene8240::loadCustomResources() {
	// Set before loading so the figure chunk (12 with Rutger, 10 otherwise) and patch 13 follow
	// the entry.
	_rutgerHere = loadedRoom == 8243;
	if (!Scene6240::loadCustomResources())
		return false;
	return _rutgerHere ? _figureAnimation.load(_archive, 12, 152) : _figureAnimation.load(_archive, 10, 48);
}

bool Scene8240::applyCustomBackgroundPatches() {
	// Patch 13 is added only with Rutger. The first failure stops the chain.
	return applyPatch(9) && (!_rutgerHere || applyPatch(13)) && removeWateringCan();
}

void Scene8240::applyCustomHotspotState() {
	const bool canTaken = _story.town[kWateringCanTaken] != 0;
	// In entries 0-255, hotspots 6-8 are cleared. In entries 256-511, hotspot 4 is cleared once
	// the watering can is taken.
	for (uint32 r = 0; r < 256 && r < _table.size(); ++r) {
		if (_table[r] >= 6 && _table[r] <= 8)
			_table[r] = 0;
		if (256 + r < _table.size() && canTaken && _table[256 + r] == 4)
			_table[256 + r] = 0;
	}
}

void Scene8240::runCustomEntrySequence() {
	uint8 *story = _story.finale;
	switch (loadedRoom) {
	case 8241:
		enterFromStairs();
		break;
	case 8242:
		_position = kDoor;
		_walk.reset(_position, 0);
		_facing = 3;
		// The last-topic flag chooses between a plain exit from the door and the pods ending,
		// which starts at action 430.
		if (!story[kRutgerFinalTopic]) {
			walkTo(Common::Point(386, 427), 3);
		} else {
			walkTo(Common::Point(676, 531), 4);
			deferAction(430);
		}
		break;
	case 8243:
		walkTo(kStreetEdge, 3);
		deferAction(410);
		break;
	default:
		walkTo(kStreetEdge, 1);
		if (!story[kRoom8240Visited]) {
			story[kRoom8240Visited] = 1;
			deferAction(400);
		}
		break;
	}
}

// --- The figure by the door ----------------------------------------------------------------

void Scene8240::advanceCustomGameplayLoop(uint32) {
	while (_now - _figureClock >= kFigureStep) {
		_figureClock += kFigureStep;
		stepFigure();
	}
}

void Scene8240::stepFigure() {
	if (!_rutgerHere) {
		stepUsualFigure();
		return;
	}
	// Arriving runs steps 0-46, then holds on 50. After 1414 sets 131, the figure walks on to the
	// last step and stays there. Otherwise it stays still.
	if (_rutgerArriving) {
		if (_figureFrame < 46) {
			++_figureFrame;
		} else {
			_figureFrame = kRutgerStanding;
			_rutgerArriving = false;
		}
	} else if (_figureFrame >= kRutgerBack && _figureFrame < kRutgerSteps - 1) {
		++_figureFrame;
	}
}

void Scene8240::stepUsualFigure() {
	switch (_figureState) {
	case 0:
		if (_figureFrame >= 16) {
			_figureFrame = 0;
			// `getRandomNumber(19)` returns 0-19, so each loop of steps 0-16 has a 1 in 20 chance
			// of starting the longer idle at step 20.
			if (_random.getRandomNumber(19) == 0) {
				_figureState = 1;
				_figureFrame = 20;
			}
			break;
		}
		++_figureFrame;
		if (_figureFrame == 1 || _figureFrame == 8 || _figureFrame == 12)
			_audio.playEffect(23, 60, 0, false);
		else if (_figureFrame == 4 || _figureFrame == 10 || _figureFrame == 16)
			_audio.playEffect(24, 60, 0, false);
		break;
	case 1:
		if (_figureFrame < 35) {
			++_figureFrame;
		} else {
			_figureFrame = 40;
			_figureState = 2;
		}
		break;
	case 2:
		if (_figureFrame < 45) {
			// Steps go 40, 42, 44, 46. From there, a 1 in 3 draw returns to 41 (then 43, 45), and
			// otherwise the idle finishes through 51-64.
			_figureFrame += 2;
		} else if (_random.getRandomNumber(2) == 0) {
			_figureFrame = 41;
		} else {
			_figureFrame = 51;
			_figureState = 3;
		}
		break;
	default:
		if (_figureFrame < 64) {
			++_figureFrame;
		} else {
			_figureFrame = 0;
			_figureState = 0;
		}
		break;
	}
}

uint Scene8240::drawnFigureStep() const {
	// Arrival index 1 maps to step 70, which shows frame 53.
	if (animationAction() == 414 && roomAnimationShown())
		return animationIndex() + kArrivalOffset;
	if (_rutgerHere && _figureFrame == kRutgerStanding && partnerSpeaking())
		return kRutgerStanding + speechFrame() % 6;
	return _figureFrame;
}

void Scene8240::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	if (_figureAnimation.frameCount())
		_figureAnimation.draw(view, figurePicture(_rutgerHere, drawnFigureStep()), _cameraX, -_cameraY);
	drawAmbientAnimations(view, &_streetOverlay, 1);
}

// --- Audio and animations ------------------------------------------------------------------

void Scene8240::resumeAmbientAudio(bool started) {
	_audio.stopEffect(2);
	if (started || !_audio.musicPlaying())
		_audio.playMusic(19, true, false);
}

void Scene8240::runExitSideEffectsAfterLoop() { _audio.stopEffect(0); }

void Scene8240::handleAnimationFrameHook() {
	Scene6240::handleAnimationFrameHook();
	if (animationAction() == 414 && animationIndex() == 37)
		_audio.playEffect(42, 90, 1, false);
}

void Scene8240::startFilm(uint8 film) {
	_filmNumber = film;
	playFilm(kFilms[film - 1], 'H', false, false);
}

void Scene8240::finishCustomFilm() {
	// The clock is reset so the figure doesn't jump several steps after the film. Film 1 leads to
	// the pods, and film 2 marks greeting 2 for Rutger's longer hello.
	_figureClock = _now;
	if (_filmNumber == 1) {
		deferAction(432);
	} else if (_filmNumber == 2) {
		_story.finale[kRutgerGreeting] = 2;
		leaveRoom(8103);
	}
	_filmNumber = 0;
}

// --- Actions -------------------------------------------------------------------------------

void Scene8240::walkThroughDoor(uint16 room) {
	walkTo(kDoor, 7);
	leaveRoom(room);
}

int Scene8240::dispatchCustomSceneAction(uint16 action) {
	uint8 *story = _story.finale;
	uint8 *town = _story.town;
	const auto walkDirect = [this](Common::Point p, uint8 facing) { walkTo(p, facing, false, true, true); };
	switch (action) {
	case 302:
		leaveRoom(8181);
		return 1;
	case 304:
		if (skippingExit())
			leaveRoom(8300);
		else
			beginRoomAnimation(304, 5, kClimbFrames, nullptr, 0, true, 60);
		return 1;
	case 1304:
		leaveRoom(8300);
		return 1;
	case 305:
		// The line depends on whether the figure is in its plain loop (state 0).
		say(19, _figureState ? 1 : 0, false);
		return 1;
	case 306:
		leaveRoom(8230);
		return 1;
	case 310:
		walkDirect(kNeighbourDoor, 5);
		deferAction(420);
		return 1;
	case 311:
		// The first look uses variant 0, and every later look uses variant 1.
		say(9, town[kRoom6240Hotspot6Looked], false);
		town[kRoom6240Hotspot6Looked] = 1;
		return 1;
	case 313:
		say(11, town[kRoom6240Hotspot7Looked], false);
		town[kRoom6240Hotspot7Looked] = 1;
		return 1;
	case 314:
		if (!town[kRoom6240Hotspot7Looked])
			dispatchCustomSceneAction(313);
		say(12, (uint8)_random.getRandomBit(), false);
		return 1;
	case 318:
		// The pipe is refused, and kept, until the seance has begun and Rutger has given his pipe
		// hint.
		if (!story[kSeanceStage] || !story[kRutgerPipeHint]) {
			say(16, 0, false);
			return 1;
		}
		_inventory.clearHeldItem();
		_inventory.remove(9);
		say(16, 1, false);
		deferAction(418);
		return 1;
	case 319:
		_inventory.clearHeldItem();
		_inventory.remove(10);
		say(17, 0, false);
		deferAction(419);
		return 1;
	case 400:
		say(0, 1, false);
		deferAction(401);
		return 1;
	case 401:
		walkThroughDoor(8230);
		return 1;
	case 410:
		say(18, 0, false);
		say(18, 1, false, 1);
		deferAction(411);
		return 1;
	case 411:
		walkTo(Common::Point(902, 369), 7);
		deferAction(412);
		return 1;
	case 412:
		say(18, 2, false);
		deferAction(413);
		return 1;
	case 413:
		_figureClock = _now;
		_rutgerArriving = true;
		deferAction(414);
		return 1;
	case 414:
		say(18, 3, false, 1);
		say(18, 4, false);
		say(18, 5, false, 1);
		beginRoomAnimation(414, 11, kRutgerAnimationFrames, kFigure.arrival, ARRAYSIZE(kFigure.arrival), true, 80);
		return 1;
	case 1414:
		_figureClock = _now;
		// The arrival animation ended at step 131, so Rutger walks back from there.
		_figureFrame = kRutgerBack;
		say(18, 6, false);
		deferAction(415);
		return 1;
	case 415:
		startFilm(2);
		return 1;
	case 418:
		walkThroughDoor(8231);
		return 1;
	case 419:
		walkThroughDoor(8232);
		return 1;
	case 420:
		_audio.playEffect(18, 100, 0, false);
		// With restored content, the first call also picks up item 22 before stepping down.
		if (restoredContent && !_inventory.contains(22)) {
			say(8, 2, false);
			deferAction(422);
		} else {
			say(8, 5, false);
			deferAction(421);
		}
		return 1;
	case 421:
		walkDirect(kNeighbourStep, 3);
		return 1;
	case 422:
		pickUp(22, 8, 3, false, 0xFF, 0);
		deferAction(421);
		return 1;
	case 430:
		_facing = 7;
		say(20, 0, false);
		deferAction(431);
		return 1;
	case 431:
		startFilm(1);
		return 1;
	case 432:
		// `inventoryPresentation` returns 1 while the pods are collected.
		_collectingPods = true;
		_inventory.collectPods((uint16)sceneTextNumber());
		deferAction(434);
		return 1;
	case 434:
		_collectingPods = false;
		story[kItem19Findable] = 1;
		// Clearing the flag makes later 8242 entries walk out normally.
		story[kRutgerFinalTopic] = 0;
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
