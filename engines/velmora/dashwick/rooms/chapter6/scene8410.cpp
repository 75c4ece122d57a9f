// The room behind the town-house door: the insect's flights and rests, and
// item 15 taken with the hero's own grab once the story allows it.

#include "dashwick/rooms/chapter6/scene8410.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

// kGrabTime is kGrabFrames × kGrabFrameTime: 11 × 60 = 660 ms. kItemTaken is this room's progress
// value once item 15 is held. kTakeAllowed is the room-8380 progress from which taking is allowed.
const uint32 kInsectStep = 80;
const uint32 kGrabTime = 660;
const uint32 kGrabFrameTime = 60;
const uint kGrabFrames = 11;
const uint kInsectChannel = 1;
const uint8 kItem = 15;
const uint8 kItemTaken = 2;
const uint8 kTakeAllowed = 3;

} // namespace

// Each flight goes one way between the resting places. Routes ending at side 1 have even indices,
// so a route's parity gives the side it lands on.
const Scene8410::InsectRun Scene8410::kInsectRuns[6] = {
    {4, 152, 0}, {152, 4, 0}, {250, 153, 45}, {153, 250, 45}, {251, 297, 46}, {297, 251, 46},
};

Common::U32String Scene8410::hotspotName(uint8 hotspot) const {
	if (hotspot == 2 && _story.finale[kRoom8410Progress])
		return _inventory.name(kItem);
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene8410::loadCustomResources() {
	// The action frames are read for the facing shown, so the hero stands first.
	return _insectAnimation.load(_archive, 5, 298) && _actor.setFrame(_facing, 0, -1) &&
	       _actor.loadAction(179, kGrabFrames);
}

// Patch 4 is applied only once the item is taken. Otherwise || skips it and reports success.
bool Scene8410::applyCustomBackgroundPatches() {
	return _story.finale[kRoom8410Progress] != kItemTaken || applyPatch(4);
}

void Scene8410::applyCustomHotspotState() {
	if (_story.finale[kRoom8410Progress] != kItemTaken)
		return;
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == 2)
			_table[i] = 0;
	}
}

// Starts a flight of route 0, 2 or 4 from its first frame, since _insectMoving begins true.
void Scene8410::prepareCustomGameplayLoop() {
	_insectClock = _now;
	_insectRoute = 2 * _random.getRandomNumber(2);
	_insectFrame = kInsectRuns[_insectRoute].first;
}

void Scene8410::runCustomEntrySequence() {
	_facing = 5;
	if (!_story.finale[kRoom8410Visited]) {
		_story.finale[kRoom8410Visited] = 1;
		say(0, 0, false);
	}
}

void Scene8410::advanceCustomGameplayLoop(uint32) {
	updateOutdoorMusic(5);
	while (_now - _insectClock >= kInsectStep) {
		_insectClock += kInsectStep;
		advanceInsect();
	}
}

// A moving insect steps one frame towards run.last. On arrival it rests on frame 2×side, and if
// the flutter flag is set it alternates with 2×side + 1. Flight buzz loops on its own channel and
// stops on landing.
void Scene8410::advanceInsect() {
	const InsectRun &run = kInsectRuns[_insectRoute % ARRAYSIZE(kInsectRuns)];
	if (_insectMoving) {
		if (_insectFrame != run.last) {
			_insectFrame = run.first < run.last ? _insectFrame + 1 : _insectFrame - 1;
			return;
		}
		_insectMoving = false;
		_insectSide = _insectRoute % 2 == 0 ? 1 : 0;
		_insectFlutter = _random.getRandomBit();
		_insectFrame = 2u * _insectSide;
		if (run.effect)
			_audio.stopEffect(kInsectChannel);
		return;
	}
	const uint32 rest = 2u * _insectSide;
	if (_insectFlutter && _insectFrame == rest) {
		_insectFrame = rest + 1;
		return;
	}
	_insectFrame = rest;
	// Each rest step has a 1 in 30 chance of change. r = 3 toggles flutter. Otherwise the next
	// route is side + 2r, so from side 1 it is route 1, 3 or 5.
	if (_random.getRandomNumber(29) != 0)
		return;
	const uint32 r = _random.getRandomNumber(3);
	if (r == 3) {
		_insectFlutter = !_insectFlutter;
		return;
	}
	_insectRoute = _insectSide + 2 * r;
	const InsectRun &next = kInsectRuns[_insectRoute];
	_insectFrame = next.first;
	_insectMoving = true;
	if (next.effect)
		_audio.playEffect(next.effect, 40, kInsectChannel, true);
}

void Scene8410::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	_insectAnimation.draw(view, _insectFrame, 0, 0);
}

void Scene8410::resumeAmbientAudio(bool started) {
	_audio.playMusicEffect(42, 100, 2, true);
	if (started || !_audio.musicPlaying())
		_audio.playMusic((uint16)(12 + _random.getRandomNumber(4)), false, false);
}

// While grabbing, the frame follows the time since the grab began. For example, 130 ms gives frame
// 2, capped at 10.
void Scene8410::updateActor(uint32 elapsed, int pan, bool inventoryOpen) {
	if (_grabbing) {
		_actor.setActionFrame(MIN<uint32>((_now - _grabStart) / kGrabFrameTime, kGrabFrames - 1));
		return;
	}
	DashwickRoomScene::updateActor(elapsed, pan, inventoryOpen);
}

bool Scene8410::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	target.x = CLIP<int16>(target.x, 144, 678);
	return false;
}

// Reports the grab as running for 660 ms, then clears it.
bool Scene8410::updateCustomSequence() {
	if (!_grabbing)
		return false;
	if (_now - _grabStart < kGrabTime)
		return true;
	_grabbing = false;
	return false;
}

int Scene8410::dispatchCustomSceneAction(uint16 action) {
	uint8 *f = _story.finale;
	const bool allowed = f[kRoom8380Progress] >= kTakeAllowed;
	switch (action) {
	case 302:
		_audio.stopEffect(kInsectChannel);
		// With the item taken and Vivev not outside, leaving enters the street as 8402, which
		// starts the watching scene.
		leaveRoom(!f[kVivevOutside] && f[kRoom8410Progress] == kItemTaken ? 8402 : 8401);
		return 1;
	case 303:
		if (allowed) {
			say(2, 2, false);
		} else if (f[kRoom8410Progress]) {
			say(2, 1, false);
		} else {
			f[kRoom8410Progress] = 1;
			say(2, 0, false);
		}
		return 1;
	// Taking the item sets progress 1 only when it is not yet allowed. When allowed, action 400
	// goes on to the grab.
	case 304:
		if (!f[kRoom8410Progress]) {
			if (!allowed)
				f[kRoom8410Progress] = 1;
			say(2, allowed ? 2 : 0, false);
		}
		deferAction(400);
		return 1;
	case 400:
		say(3, allowed ? 1 : 0, false);
		if (allowed)
			deferAction(401);
		return 1;
	case 401:
		_grabStart = _now;
		_grabbing = true;
		deferAction(402);
		return 1;
	case 402:
		f[kRoom8410Progress] = kItemTaken;
		pickUp(kItem, 3, 2, false, 255, 0);
		return 2;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
