// The street between the seance house and the town map: the distant Vivev
// at the door, the small sign that he waits, and his departure.

#include "dashwick/rooms/chapter6/scene8130.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"
#include "dashwick/sound/audio.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

// One departure frame is shown per 80 units of _now, so the 39 steps from frame 0 to the last
// frame take 3120 units.
const uint32 kDepartureStep = 80;
// The hotspot table value that applyCustomHotspotState clears to 0 in entries 256 to 511.
const uint8 kNoSpot = 4;

/** A footstep of the departure at one of its frames. */
struct DepartureStep {
	uint8 frame;
	uint8 volume;
	int16 x;
};

// Each entry sounds once, when _departureFrame reaches its frame. Across the seven steps the
// volume rises from 65 to 95 while x falls from 400 to 100.
const DepartureStep kDepartureSteps[] = {
    {3, 65, 400}, {8, 70, 350}, {15, 75, 300}, {21, 80, 250}, {27, 85, 200}, {32, 90, 150}, {39, 95, 100},
};

} // namespace

Scene8130::Scene8130(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_vivev.variant = 0;
	_vivev.area = 6;
}

bool Scene8130::loadCustomResources() {
	// If either load fails, the room fails. The waiting picture is built only after both loads
	// succeed, because it is cut from the departure's frame 0.
	if (!_vivevFrames.load(_archive, 6, 106) || !_departureAnimation.load(_archive, 7, kDepartureFrames))
		return false;
	// The waiting sign: a 14 x 13 piece of the departure's first frame at (403,254), shrunk to 8 x 7.
	const Graphics::PixelFormat rgb565(2, 5, 6, 5, 0, 11, 5, 0, 0);
	Graphics::ManagedSurface piece(14, 13, rgb565);
	piece.clear(0);
	_departureAnimation.draw(piece, 0, 403, -254);
	_waitingPicture.create(8, 7, rgb565);
	_waitingPicture.blitFrom(piece, Common::Rect(0, 0, 14, 13), Common::Rect(0, 0, 8, 7));
	return true;
}

void Scene8130::applyCustomHotspotState() {
	// The loop is also bounded by the table's size, so a shorter table stops early and a table of
	// 256 entries or fewer is left untouched.
	for (uint r = 256; r < 512 && r < _table.size(); ++r) {
		if (_table[r] == kNoSpot)
			_table[r] = 0;
	}
}

void Scene8130::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 480;
	params.depthThresholds[2] = 599;
}

bool Scene8130::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	// Only an x above 945 is changed; the result is always false.
	if (target.x > 945)
		target.x = 946;
	return false;
}

void Scene8130::prepareCustomGameplayLoop() {
	// Both clocks start when the loop starts, so the first departure frame waits a full
	// kDepartureStep.
	_vivev.setClock(_now);
	_departureClock = _now;
}

void Scene8130::runCustomEntrySequence() {
	switch (loadedRoom) {
	case 8131:
		_position = Common::Point(402, 374);
		_facing = 5;
		_walk.reset(_position, 5);
		_actor.setFrame(5, 5, -1);
		walkTo(Common::Point(401, 375), 5);
		break;
	case 8132:
		_position = Common::Point(456, 358);
		_walk.reset(_position, 0);
		_facing = 5;
		// This hides the small Vivev and the waiting sign from the first frame drawn on this
		// entry.
		_departureRunning = true;
		say(20, 0, false);
		// Queues the action that marks Vivev as outside and leaves for room 8094.
		deferAction(400);
		break;
	default:
		_position = Common::Point(0, 599);
		_walk.reset(_position, 0);
		walkTo(_record->start, 1, true);
		break;
	}
}

void Scene8130::advanceCustomGameplayLoop(uint32) {
	updateFinaleOutdoorAudio(20);
	// Vivev animates only while he is still at the door and no departure is playing; the last
	// argument is true once he no longer waits.
	if (!_story.finale[kVivevOutside] && !_departureRunning)
		_vivev.update(_now, _random, _audio, !_story.finale[kVivevWaiting]);
}

bool Scene8130::updateCustomSequence() {
	if (!_departureRunning)
		return false;
	// The loop catches up on missed steps. With _departureClock at 1000 and _now at 1250, it
	// advances three frames (clock 1080, 1160, 1240) and then returns true because only 10 units
	// remain. Adding kDepartureStep instead of setting the clock to _now keeps the pace even.
	while (_departureFrame < kDepartureFrames - 1) {
		if (_now - _departureClock < kDepartureStep)
			return true;
		++_departureFrame;
		_departureClock += kDepartureStep;
		// Every table entry is checked on each advance, so a frame passed during a catch-up still
		// plays its footstep.
		for (const DepartureStep &step : kDepartureSteps) {
			if (step.frame == _departureFrame)
				_audio.playFootstep(2, (uint8)_random.getRandomBit(), step.volume, step.x);
		}
	}
	// On the last frame the sequence stays active until the line begun on entry has finished.
	if (speaking())
		return true;
	_departureRunning = false;
	return false;
}

void Scene8130::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	if (_story.finale[kVivevOutside] || _departureRunning)
		return;
	const uint frame = _vivev.frame(false, 0);
	_vivevFrames.draw(view, frame, _cameraX, -_cameraY);
	if (!_story.finale[kVivevWaiting] || !_waitingPicture.w)
		return;
	// The x position follows Vivev's frame: frames 76 to 94 move the sign one pixel left of 456,
	// and frames 101 to 104 move it one pixel right.
	const int x0 = frame >= 76 && frame <= 94 ? 455 : frame >= 101 && frame <= 104 ? 457 : 456;
	view.blitFrom(_waitingPicture, Common::Point((int16)(x0 - _cameraX), (int16)(215 - _cameraY)));
}

void Scene8130::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	if (_departureRunning)
		_departureAnimation.draw(view, _departureFrame, _cameraX, -_cameraY);
}

int Scene8130::dispatchCustomSceneAction(uint16 action) {
	// Holds 0 or 1, which action 310 uses directly as the line variant.
	const uint8 away = _story.finale[kVivevOutside];
	switch (action) {
	case 302:
		leaveRoom(8350);
		return 1;
	case 303:
		say(2, away ? 2 : 1, false);
		return 1;
	case 304:
		leaveRoom(8090);
		return 1;
	case 306:
		say(4, (uint8)(2 + _random.getRandomBit()), false);
		return 1;
	case 310:
		say(8, away, false);
		return 1;
	case 400:
		// This is set before leaving, so the rooms that follow see Vivev as outside.
		_story.finale[kVivevOutside] = 1;
		leaveRoom(8094);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
