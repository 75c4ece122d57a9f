// The combination dial close-up: turning, the number strip, the automatic
// run to the chosen number and the three numbers that open the dial.

#include "dashwick/rooms/chapter4/scene6390.h"

#include "dashwick/rooms/chapter4/host_mouse.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"

namespace Velmora {
namespace Dashwick {

namespace {

const uint kItem17Taken = 86;
const uint kDialSeen = 88;
// Dial number 0 to 99, kept in the town bytes so it survives leaving the close-up.
const uint kDialPosition = 89;
// Count of combination numbers found so far; kOpen (3) means the dial is open.
const uint kDialProgress = 90;

const uint8 kOpen = 3;
// A held turn button first repeats after 350 ms, then every 80 ms.
const uint32 kFirstRepeat = 350;
const uint32 kRepeat = 80;

} // namespace

const uint8 Scene6390::kCombination[3] = {24, 71, 6};

void Scene6390::readMouse(Common::Point &position, bool &leftDown) const {
	readHostMouse(position, leftDown);
}

Common::U32String Scene6390::hotspotName(uint8 hotspot) const {
	return actionCaption(hotspot, kDashwickVerbUse, 0);
}

Common::U32String Scene6390::actionCaption(uint8 hotspot, DashwickVerb, uint8) const {
	// Captions: the hotspot's own when not dragging, caption 8 when the marker is off both strips,
	// otherwise caption 5 filled with the direction word and the target number.
	if (!_dragging)
		return _strings.sceneActionCaption(_room, hotspot, 0, false, nullptr);
	if (_sliderTarget < 0)
		return _strings.sceneActionCaption(_room, 8, 0, false, nullptr);
	return Common::U32String::format(
	    _strings.sceneActionCaption(_room, 5, 0, false, _turnDirection == 1 ? "right" : "left"), _sliderTarget);
}

bool Scene6390::busy() const {
	return _dragging || _autoTurning || DashwickRoomScene::busy();
}

bool Scene6390::loadCustomResources() {
	return _numbersAnimation.load(_archive, 3, 100) && _knobAnimation.load(_archive, 4, 18) &&
	       _stripAnimation.load(_archive, 5, 2) && _markerAnimation.load(_archive, 6, 241);
}

bool Scene6390::applyCustomBackgroundPatches() {
	// Only room 6391 needs patch 7; the plain room succeeds with no patch.
	return !secondVariant() || applyPatch(7);
}

void Scene6390::applyCustomHotspotState() {
	if (!secondVariant())
		return;
	// Only the hotspot half of the table (256 to 511) is remapped: strip hotspots 3 and 4 become
	// turn buttons 1 and 2 in 6391.
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == 3)
			_table[i] = 1;
		else if (_table[i] == 4)
			_table[i] = 2;
	}
}

void Scene6390::runCustomEntrySequence() {
	uint8 *town = _story.town;
	if (secondVariant())
		say(9, 1, false);
	else
		say(8, town[kItem17Taken] ? 2 : town[kDialSeen] ? 1 : 0, false);
	town[kDialSeen] = 1;
}

void Scene6390::updateSlider(Common::Point p) {
	// Marker frame follows x at 4 pixels a frame: x 300 gives (268 / 4) + 1 = 68, clipped to 0 to
	// 240.
	_markerFrame = (uint8)CLIP((p.x - 32) / 4 + 1, 0, 240);
	// The left strip, x 72 to 471, picks 0 to 99 turning in direction 2; the right strip, x 552 to
	// 951, turning in direction 1: x 648 gives 24 in direction 1.
	if (p.x >= 72 && p.x < 472) {
		_sliderTarget = (p.x - 72) / 4;
		_turnDirection = 2;
	} else if (p.x >= 552 && p.x < 952) {
		_sliderTarget = (p.x - 552) / 4;
		_turnDirection = 1;
	} else {
		_sliderTarget = -1;
	}
	_committedCaption = actionCaption(0, kDashwickVerbUse, 0);
}

void Scene6390::turnDial(uint8 direction) {
	uint8 *town = _story.town;
	uint8 &progress = town[kDialProgress];
	uint8 &position = town[kDialPosition];
	// An open dial ignores further turns.
	if (progress >= kOpen)
		return;
	// In 6391 a turn against the needed direction, after the first number or the second, is
	// refused with a line and ends any repeat or auto-turn.
	if (secondVariant() && ((progress == 1 && direction == 1) || (progress == 2 && direction == 2))) {
		say(9, progress == 1 ? 5 : 6, false);
		_turnDirection = 0;
		return;
	}
	const uint8 from = position % 100;
	if (direction == 1) {
		// Direction 1 counts the number down, wrapping 0 to 99, while the knob runs frames 6 to 14
		// upward; direction 2 counts up, wrapping 99 to 0, and runs the knob down from 14 to 6.
		_knobFrame = _knobFrame >= 6 && _knobFrame <= 13 ? _knobFrame + 1 : 6;
		position = (uint8)((from + 99) % 100);
	} else {
		_knobFrame = _knobFrame >= 7 && _knobFrame <= 14 ? _knobFrame - 1 : 14;
		position = (uint8)((from + 1) % 100);
	}
	if (secondVariant())
		_audio.playEffect(49, 100, 0, false);
	else
		_audio.playEffect(48, 30, 0, false);
	// The needed direction is 1 for the first and third numbers and 2 for the second, as
	// kCombination lists.
	const uint8 right = progress == 1 ? 2 : 1;
	if (direction == right) {
		// In 6390 nothing is counted until item 17 is taken, though the dial still turns.
		if (!secondVariant() && !town[kItem17Taken])
			return;
		// Example: progress 0, turning in direction 1 from 25 to 24 matches kCombination[0], so
		// progress becomes 1 and the repeat stops.
		if (position == kCombination[progress]) {
			++progress;
			_turnDirection = 0;
			if (secondVariant()) {
				_audio.playEffect(50, 100, 0, false);
				say(9, progress + 1, false);
			}
		}
		return;
	}
	// A wrong-direction turn loses all progress; in 6390 with item 17 taken and some progress, two
	// lines say so.
	if (progress > 0 && !secondVariant() && town[kItem17Taken]) {
		say(8, 3, false);
		say(8, 2, false);
		_turnDirection = 0;
	}
	progress = 0;
}

void Scene6390::click(Common::Point screenPoint, DashwickVerb, uint8) {
	// busy() includes dragging and auto-turning, so clicks are ignored until they end.
	if (busy())
		return;
	const uint8 hotspot = hotspotAt(screenPoint);
	switch (hotspot) {
	case 0:
		_turnDirection = 0;
		leaveDial();
		break;
	case 3:
	case 4:
		_dragging = true;
		updateSlider(screenPoint);
		break;
	case 1:
	case 2:
		_turnDirection = hotspot;
		turnDial(hotspot);
		// The first step happens now; held repeats wait kFirstRepeat.
		_nextTurnTime = _now + kFirstRepeat;
		break;
	default:
		break;
	}
}

void Scene6390::advanceCustomGameplayLoop(uint32) {
	Common::Point mouse;
	bool down = false;
	readMouse(mouse, down);
	if (_dragging) {
		updateSlider(mouse);
		if (!down) {
			_dragging = false;
			_committedCaption.clear();
			// Releasing over a number other than the current one starts the run there, in the
			// direction updateSlider chose; _nextTurnTime = _now makes its first step immediate.
			_autoTurning = _sliderTarget >= 0 && _sliderTarget != _story.town[kDialPosition];
			_nextTurnTime = _now;
		}
		return;
	}
	// Releasing a turn button stops its repeat; an auto-turn goes on without the button.
	if (!_autoTurning && !down)
		_turnDirection = 0;
	// The base's rule: the room's own busy state would count the auto-turn itself.
	if (DashwickRoomScene::busy() || speaking()) {
		_turnDirection = 0;
		_autoTurning = false;
		return;
	}
	// Once the third number is found the close-up leaves on the next tick.
	if (_story.town[kDialProgress] >= kOpen) {
		_turnDirection = 0;
		leaveDial();
		return;
	}
	// The signed difference keeps the timing right when _now wraps.
	if (_turnDirection && (int32)(_now - _nextTurnTime) >= 0) {
		turnDial(_turnDirection);
		_nextTurnTime = _now + kRepeat;
		// The run stops on reaching the target, or when turnDial cleared the direction after a
		// found number or a refusal.
		if (_autoTurning && (!_turnDirection || _story.town[kDialPosition] == _sliderTarget)) {
			_autoTurning = false;
			_turnDirection = 0;
		}
	}
}

bool Scene6390::drawCustomComposite(Graphics::ManagedSurface &surface) {
	const uint8 position = _story.town[kDialPosition];
	// A stored position of 100 or more draws no number.
	if (position < 100)
		_numbersAnimation.draw(surface, position, 0, 0);
	_knobAnimation.draw(surface, _knobFrame, 0, 0);
	_stripAnimation.draw(surface, _dragging ? 1 : 0, 0, 0);
	if (_dragging)
		_markerAnimation.draw(surface, _markerFrame, 0, 0);
	return true;
}

} // namespace Dashwick
} // namespace Velmora
