// The street with the locked gate: item 9 opens it (an animation with an
// overlay) onto the yard behind, item 14 lies by the wall, and music 18
// plays at three quarters of its volume.

#include "dashwick/rooms/chapter4/scene6200.h"

#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the gate street.
const uint kGateStreetSeen = 9;
// Only read: while it is 0, the gate look says variant 2 whether the gate is open or not.
const uint kSushiChoice10Taken = 10;
// Once set, patch 4 hides the item and hotspot 4 is cleared.
const uint kItem14Taken = 11;
// Set at 1314, when the opening animation ends. It switches the cursor, the caption, the static
// gate frame and the exit.
const uint kGateOpen = 12;

const uint kGateChunk = 6;
const uint kGateFrames = 26;
const uint16 kMusic = 18;
const uint8 kMusicVolume = 75;

} // namespace

Common::Array<uint8> Scene6200::gateFrames(bool overlay) {
	Common::Array<uint8> list;
	if (overlay) {
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 45);
	} else {
		// The list is rebuilt on every call, so each caller gets its own array.
		appendFrameRange(list, 0, 0, 22);
		appendFrameRange(list, 1, 25);
	}
	return list;
}

uint8 Scene6200::actionCursor(uint8 hotspot) const {
	if (hotspot == 2)
		return _story.town[kGateOpen] ? 5 : 0;
	return DashwickRoomScene::actionCursor(hotspot);
}

bool Scene6200::loadCustomResources() {
	// Without its frames the gate is simply not drawn.
	_gateFrames.load(_archive, kGateChunk, kGateFrames);
	return true;
}

bool Scene6200::applyCustomBackgroundPatches() {
	return !_story.town[kItem14Taken] || applyPatch(4);
}

void Scene6200::applyCustomHotspotState() {
	// In the lower half every region above 1 becomes 0. In the upper half hotspot 4 is cleared
	// once item 14 is taken.
	for (uint32 r = 0; r < 256 && 256 + r < _table.size(); ++r) {
		if (_table[r] > 1)
			_table[r] = 0;
		if (_table[256 + r] == 4 && _story.town[kItem14Taken])
			_table[256 + r] = 0;
	}
}

void Scene6200::runCustomEntrySequence() {
	// Back from the yard, the camera is updated before the walk so the view starts on the hero at
	// the gate.
	if (loadedRoom == 6201) {
		_position = Common::Point(258, 445);
		_walk.reset(_position, 0);
		updateCamera();
		walkTo(Common::Point(211, 506), 5, true, false, true);
		return;
	}
	// First visit: the remark, then 400 walks, then 401 says the second line and marks the street
	// seen.
	if (!_story.town[kGateStreetSeen]) {
		_facing = 5;
		say(0, 0, false);
		deferTownAction(400);
	}
}

void Scene6200::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	// While the opening animation is showing, the static gate is skipped so it is not drawn twice.
	if (_animationAction == 314 && roomAnimationShown())
		return;
	// The last frame (25) is drawn when the gate is open, otherwise frame 0.
	_gateFrames.draw(surface, _story.town[kGateOpen] ? kGateFrames - 1 : 0, _cameraX, -_cameraY);
}

int Scene6200::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	switch (action) {
	case 302:
		leaveTownRoom(6223);
		return 1;
	case 303:
		// 2 while the sushi choice byte is 0, otherwise 0 for an open gate and 1 for a closed one.
		say(2, !town[kSushiChoice10Taken] ? 2 : town[kGateOpen] ? 0 : 1, false);
		return 1;
	case 304:
		if (!town[kGateOpen]) {
			say(3, 0, false);
			return 1;
		}
		return dispatchCustomSceneAction(305);
	case 305:
		// A skipped exit leaves without first walking to the gate.
		if (!_skippingExit)
			walkTo(Common::Point(258, 445), 0, true, false, true);
		leaveTownRoom(6210);
		return 1;
	case 307:
		say(5, 0, false);
		deferTownAction(407);
		return 1;
	case 407:
		town[kItem14Taken] = 1;
		pickUp(14, 5, 1, false, 0xFF, 0);
		return 2;
	case 314: {
		// Using the item on an open gate just passes through.
		if (town[kGateOpen])
			return dispatchCustomSceneAction(305);
		say(12, 0, false);
		const Common::Array<uint8> gate = gateFrames(false), overlay = gateFrames(true);
		beginRoomAnimation(314, kGateChunk, kGateFrames, gate.data(), gate.size(), true, 80);
		setRoomAnimationOverlay(7, 47, overlay.data(), overlay.size());
		// The held item is cleared as the animation starts. Item 9 leaves the inventory only at
		// 1314, together with the gate byte.
		_inventory.clearHeldItem();
		return 1;
	}
	case 1314:
		town[kGateOpen] = 1;
		_inventory.remove(9);
		say(12, 1, false);
		return 1;
	case 400:
		walkTo(Common::Point(285, 501), 0, false, false, true);
		deferTownAction(401);
		return 1;
	case 401:
		say(0, 1, false);
		town[kGateStreetSeen] = 1;
		return 1;
	default:
		return 0;
	}
}

void Scene6200::resumeAmbientAudio(bool force) {
	// Without force, music that is already playing is left alone, including its volume. With
	// force, it restarts on entry as 6200 or when nothing plays. Either way volume 75 is then set.
	if (!force) {
		if (_audio.musicPlaying())
			return;
		_audio.playMusic(kMusic, false, false);
	} else if (loadedRoom == 6200 || !_audio.musicPlaying()) {
		_audio.playMusic(kMusic, false, false);
	}
	_audio.setMusicVolume(kMusicVolume, 0);
}

void Scene6200::handleAnimationFrameHook() {
	if (_animationAction != 314)
		return;
	// The two gate sounds are tied to animation steps 13 and 22.
	if (_animationIndex == 13)
		_audio.playEffect(58, 100, 0, false);
	else if (_animationIndex == 22)
		_audio.playEffect(59, 100, 0, false);
}

float Scene6200::actorHeight() const {
	const float y = _position.y;
	// Two lines that meet near y 501: there the first gives ≈ 393.6 and the second ≈ 394.4.
	return _position.y <= 501 ? y * 1.3829786777496338f - 299.25531005859375f
	                          : y * 0.6185566782951355f + 84.48453521728516f;
}

const char *Scene6200::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// Only a plain action on an open gate, with no look and no item, reads "open".
	if (hotspot == 2 && !look && !item && _story.town[kGateOpen])
		return "open";
	return nullptr;
}

} // namespace Dashwick
} // namespace Velmora
