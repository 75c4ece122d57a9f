/*
 * Runs the keypad close-up. Button clicks build a number in _story.museumValue while _story.value
 * counts the digits, and enter compares the number with kDoorCode. keypadStage() decides whether a
 * code can succeed and also picks the background image and lines. The _pressedUntil and
 * _resultUntil timers keep busy() true. update clears them and, once the result is over, also
 * clears the digits.
 */
#include "dashwick/rooms/chapter2/scene4140.h"

#include "common/textconsole.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"

#include <algorithm>

namespace Velmora {
namespace Dashwick {

namespace {

const uint16 kKeypadText = 414;
const uint16 kDoorRoom = 4063;
const Common::Point kDoorPoint(1153, 297);

} // namespace

bool Scene4140::loadCustomResources() {
	// Images are read until the first missing chunk. The loop stops there, but loading still
	// reports success.
	for (uint chunk = kFirstImage; chunk <= kLastImage; ++chunk) {
		if (!_archive.readVariableChunk(chunk, _keypadImages[chunk - kFirstImage]))
			break;
	}
	_resultAnimations[0].load(_archive, 25, 13);
	_resultAnimations[1].load(_archive, 26, 13);
	return true;
}

void Scene4140::runCustomEntrySequence() {
	_story.museumValue = 0;
	_story.value = 0;
	// Arriving from 4141 or 4142 gives that room's lines. Otherwise the line depends on the stage,
	// and in stages 1 and 2 the deferred kKeypadText step leaves again.
	if (loadedRoom == 4141) {
		say(2, 0, false);
		deferMuseumAction(kKeypadText);
		return;
	}
	if (loadedRoom == 4142) {
		say(3, 0, false);
		say(3, 1, false);
		return;
	}
	switch (keypadStage()) {
	case 1:
	case 2:
		say(1, 0, false);
		deferMuseumAction(kKeypadText);
		break;
	case 3:
		say(3, 2, false);
		break;
	case 4:
		say(3, 4, false);
		break;
	default:
		break;
	}
}

Common::U32String Scene4140::actionCaption(uint8 hotspot, DashwickVerb, uint8) const {
	return _strings.sceneActionCaption(_room, hotspot, 0, false, nullptr);
}

Common::U32String Scene4140::hotspotName(uint8 hotspot) const {
	return actionCaption(hotspot, kDashwickVerbUse, 0);
}

bool Scene4140::busy() const {
	return DashwickRoomScene::busy() || _pressedButton != 0 || resultShown();
}

bool Scene4140::canSave() const {
	return DashwickRoomScene::canSave() && !busy() && !walking();
}

void Scene4140::click(Common::Point screenPoint, DashwickVerb, uint8) {
	if (busy())
		return;
	const uint8 button = hotspotAt(screenPoint);
	if (button == kNotAButton)
		return;
	_pressedButton = button;
	_pressedUntil = _now + kPressTime;
	_result = 0;
	if (button == 0)
		leave();
	else if (button == kEnter)
		enter();
	else
		press(button);
}

void Scene4140::press(uint8 button) {
	if (button == kClear) {
		_audio.playEffect(30, 100, 0, false);
		_story.value = 0;
		_story.museumValue = 0;
		return;
	}
	// Zero plays effect 18, and buttons 1 to 9 play effects 19 to 27.
	_audio.playEffect(button == kZero ? 18 : 18 + button, 100, 0, false);
	// A fifth digit plays its sound but is refused with a line and not stored.
	if (_story.value >= 4) {
		say(4, 0, false);
		return;
	}
	const uint16 digit = button == kZero ? 0 : button;
	// Digits build the number left to right: 4 then 7 gives 47 and a count of 2.
	_story.museumValue = (uint16)(_story.museumValue * 10 + digit);
	++_story.value;
}

void Scene4140::enter() {
	// Success needs exactly four digits, a stage above 2 and the matching code.
	if (_story.value == 4 && keypadStage() > 2 && _story.museumValue == kDoorCode) {
		_result = 2;
		_audio.playEffect(31, 100, 0, false);
		if (keypadStage() == 3)
			say(3, 3, false);
		deferMuseumAction(kKeypadText);
	} else {
		_result = 1;
		_audio.playEffect(28, 100, 0, false);
		if (keypadStage() > 2)
			say(3, keypadStage() == 4 ? 4 : 2, false);
	}
	_resultUntil = _now + kResultTime;
}

void Scene4140::leave() {
	leaveMuseumRoom(kDoorRoom, kDoorPoint, 7, false);
}

void Scene4140::update(uint32 now, int pan, bool inventoryOpen) {
	// Comparing the signed difference keeps the check right when the uint32 clock wraps around.
	if (_pressedButton && (int32)(now - _pressedUntil) >= 0)
		_pressedButton = 0;
	// The digits stay on show with the result and are cleared once it is over.
	if (_resultUntil && (int32)(now - _resultUntil) >= 0) {
		_resultUntil = 0;
		_story.value = 0;
		_story.museumValue = 0;
	}
	DashwickRoomScene::update(now, pan, inventoryOpen);
}

void Scene4140::finishCustomAnimation(uint16 action) {
	if (action != kKeypadText)
		return;
	// The step defers itself again until the result animation is over.
	if (resultShown()) {
		deferMuseumAction(kKeypadText);
		return;
	}
	// Only a success moves the stage to 4. Both outcomes then leave the keypad.
	if (_result == 2 && keypadStage() != 4) {
		keypadStage() = 4;
		_audio.playMusic(23, false, false);
		_audio.setMusicVolume(100, 0);
	}
	leave();
}

uint Scene4140::resultFrame(uint32 elapsed) {
	const int t = (int)(elapsed / 10);
	// The result frame ramps up, holds and ramps down. At 0 ms it is frame 1, at 110 ms frame 12,
	// which holds until 590 ms, and it reaches 0 at 710 ms.
	return (uint)std::max(0, std::min({t + 1, 71 - t, 12}));
}

void Scene4140::drawImage(Graphics::ManagedSurface &surface, uint chunk) const {
	if (chunk < kFirstImage || chunk > kLastImage || !applyDashwickPatch(_keypadImages[chunk - kFirstImage], surface, 0, 0))
		error("Invalid museum keypad image");
}

bool Scene4140::drawCustomComposite(Graphics::ManagedSurface &surface) {
	const uint8 stage = keypadStage();
	// Stage 0 shows image 15, stages 1 and 2 show image 16, and later stages show image 17.
	drawImage(surface, stage == 0 ? 15 : stage <= 2 ? 16 : 17);
	// Only the number of digits shows, as images 21 to 24, not which digits were typed.
	for (uint digit = 1; digit <= std::min<uint>(_story.value, 4); ++digit)
		drawImage(surface, 20 + digit);
	if (_pressedButton && (int32)(_now - _pressedUntil) < 0)
		drawImage(surface, _pressedButton + 2u);
	if (resultShown() && _result)
		_resultAnimations[_result - 1].draw(surface, resultFrame(_now + kResultTime - _resultUntil), 0, 0);
	return true;
}

} // namespace Dashwick
} // namespace Velmora
