// The side chamber: the picture on the first visit and at hotspot 1, item
// 11 taken with the hero's own animation, and hotspots 4 and 5 remarked on
// in the order they are seen.

#include "dashwick/rooms/chapter5/scene7050.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Story bytes in _story.chapter5. kSeen is set by action 401 on the first visit. kItem11Stage is 0
// before item 11 is remarked on, 1 after actions 303 or 304, and 2 once action 406 has taken it.
// The two Seen bytes are set by actions 307 and 309.
const uint kSeen = 17;
const uint kItem11Stage = 18;
const uint kHotspot4Seen = 19;
const uint kHotspot5Seen = 20;

// The take lasts kTakeFrames * kTakeFrameTime = 8 * 60 = 480 ms, so the last action frame shows
// only once the whole time has passed.
const uint32 kTakeTime = 480;
const uint32 kTakeFrameTime = 60;
const uint kTakeFrames = 8;

} // namespace

Common::U32String Scene7050::hotspotName(uint8 hotspot) const {
	// Once item 11 has been remarked on (stage 1 or 2), hotspot 2 is named after the item rather
	// than by the base scene.
	if (hotspot == 2 && _story.chapter5[kItem11Stage])
		return _inventory.name(11);
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene7050::loadCustomResources() {
	_picture.create(kViewWidth, kViewHeight, _screen.format);
	_picture.clear(0);
	Common::Array<byte> patch;
	// The action frames are read for the facing shown, so the hero stands first.
	return _archive.readVariableChunk(4, patch) && applyDashwickPatch(patch, _picture, 0, 0) &&
	       _actor.setFrame(_facing, 0, -1) && _actor.loadAction(147, kTakeFrames);
}

bool Scene7050::applyCustomBackgroundPatches() {
	// Patch 5 is applied only after item 11 is taken; at any other stage this succeeds without
	// patching.
	return _story.chapter5[kItem11Stage] != 2 || applyPatch(5);
}

void Scene7050::applyCustomHotspotState() {
	if (_story.chapter5[kItem11Stage] != 2)
		return;
	// Only entries 256 to 511 of _table are scanned, capped at its size, so a shorter table is
	// scanned only as far as it goes. With the item taken, every 2 there becomes 0, so no region
	// maps to hotspot 2.
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == 2)
			_table[i] = 0;
	}
}

void Scene7050::runCustomEntrySequence() {
	// On the first visit the hero walks in and action 400 starts the chain 400, 401, 402 that
	// shows the picture. Later visits only walk in, to a different point and facing.
	if (!_story.chapter5[kSeen]) {
		walkTo(Common::Point(415, 509), 1, false, false, true);
		deferAction(400);
	} else {
		walkTo(Common::Point(428, 518), 5, false, false, true);
	}
}

void Scene7050::resumeAmbientAudio(bool) {
	_audio.stopEffect(1);
}

void Scene7050::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 481;
	params.depthThresholds[2] = 553;
}

bool Scene7050::drawCustomComposite(Graphics::ManagedSurface &surface) {
	if (!_showPicture)
		return false;
	surface.blitFrom(_picture);
	return true;
}

int8 Scene7050::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	// Any use or item action keeps the given approach. For a plain action, hotspots 2, 4 and 5
	// return 1 until their story byte is set and 0 after. For example, hotspot 4 returns 1 until
	// action 307 sets kHotspot4Seen.
	if (use || item)
		return approach;
	const uint8 *hopi = _story.chapter5;
	switch (hotspot) {
	case 2:
		return hopi[kItem11Stage] ? 0 : 1;
	case 4:
		return hopi[kHotspot4Seen] ? 0 : 1;
	case 5:
		return hopi[kHotspot5Seen] ? 0 : 1;
	default:
		return approach;
	}
}

bool Scene7050::adjustCustomWalkTargetToFloorMask(Common::Point &point) const {
	// Only the x of the target is clamped, to 60..734; for example, 20 becomes 60. y is left as it
	// is, and the result is always false.
	point.x = CLIP<int16>(point.x, 60, 734);
	return false;
}

bool Scene7050::updateCustomSequence() {
	// While the take runs, this returns true for 480 ms, counted from _takeStart. It clears
	// _takingItem on the first call after that time.
	if (!_takingItem)
		return false;
	if (_now - _takeStart < kTakeTime)
		return true;
	_takingItem = false;
	return false;
}

void Scene7050::updateActor(uint32 elapsed, int pan, bool inventoryOpen) {
	if (_takingItem) {
		// The frame is the elapsed time divided by 60 ms, capped at 7. For example, 130 ms gives
		// frame 2, and anything from 420 ms on gives frame 7.
		_actor.setActionFrame(MIN<uint32>((_now - _takeStart) / kTakeFrameTime, kTakeFrames - 1));
		return;
	}
	DashwickRoomScene::updateActor(elapsed, pan, inventoryOpen);
}

int Scene7050::dispatchCustomSceneAction(uint16 action) {
	uint8 *hopi = _story.chapter5;
	switch (action) {
	case 301:
		_showPicture = true;
		say(1, 0, false);
		deferAction(402);
		return 1;
	case 303:
		// Text 3 uses variant 0 the first time and 1 once the item is known. MAX keeps stage 2
		// from dropping back to 1.
		say(3, hopi[kItem11Stage] ? 1 : 0, false);
		hopi[kItem11Stage] = MAX<uint8>(hopi[kItem11Stage], 1);
		return 1;
	case 304:
		// Using the item before it was ever looked at first says the look line, so stage 1 is
		// always passed before the take.
		if (!hopi[kItem11Stage]) {
			say(3, 0, false);
			hopi[kItem11Stage] = 1;
		}
		say(4, 0, false);
		deferAction(405);
		return 1;
	case 405:
		// Action 405 starts the timed take that updateActor and updateCustomSequence read. Action
		// 406 then marks the item taken and picks it up.
		_takeStart = _now;
		_takingItem = true;
		deferAction(406);
		return 1;
	case 406:
		hopi[kItem11Stage] = 2;
		pickUp(11, 4, 1, false, 255, 0);
		return 2;
	case 307:
	case 309: {
		const uint8 mine = action == 307 ? kHotspot4Seen : kHotspot5Seen;
		const uint8 other = action == 307 ? kHotspot5Seen : kHotspot4Seen;
		// The variant is 0 while the other hotspot is unseen, 1 when only the other has been seen,
		// and 2 when both have. For example, looking at 4, then 5, then 5 again gives 0, 1, 2.
		say(7, !hopi[other] ? 0 : !hopi[mine] ? 1 : 2, false);
		hopi[mine] = 1;
		return 1;
	}
	case 312:
		leaveRoom(7021);
		return 1;
	case 400:
		say(0, 0, false);
		deferAction(401);
		return 1;
	case 401:
		// kSeen is set only here, in the second step of the first-visit chain, where the picture
		// also appears.
		hopi[kSeen] = 1;
		_showPicture = true;
		say(0, 1, false);
		deferAction(402);
		return 1;
	case 402:
		// Actions 301 and 401 both defer to this, so the picture stays up only while their lines
		// play.
		_showPicture = false;
		returnHeadToCenter(0);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
