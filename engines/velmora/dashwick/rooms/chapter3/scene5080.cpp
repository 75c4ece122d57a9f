// Desert spot 5: the ambient motion (five animations replaying at random,
// the swing, the walker) and the ants sequence of item 6, which changes the
// floor, the background and the hotspots for good and leaves item 5.

#include "dashwick/rooms/chapter3/scene5080.h"

#include "common/textconsole.h"

#include "dashwick/actor/walk_map.h"
#include "dashwick/rooms/animation_set.h"
#include "dashwick/rooms/chapter3/desert_patch.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// Five chunk and frame-count pairs, one for each entry of _ambientAnimations.
const DashwickAnimationChunk kAntsSpotAnimations[Scene5080::kAmbientAnimations] = {
    {18, 769}, {17, 672}, {16, 455}, {20, 631}, {19, 533},
};

// The desert bytes of spot 5.
const uint8 kAntsSpot = 5;
// Set at the end of the ants chain, in action 466. It switches the walk map, the background patch,
// the name and caption of hotspot 3, and the cover patch.
const uint kAntsDone = 17;
// 1 while item 5 lies in the room after the ants, 2 once action 309 has picked it up.
const uint kItem5Stage = 18;
const uint kHotspot3Tried = 19;
const uint kPassageRemarked = 20;

// The chapter's item flags the spot reads and sets.
const uint kItem6Flag = 0;
const uint kAntsFlag = 1;

// One 80-ms tick. It paces the swing, the walker and the ambient animations, and gives the ants
// one frame per tick.
const uint32 kStep = 80;
const uint kFastFrame = 60;
const uint kAntsFrames = 133;
// Highest ants frame index. advanceCustomGameplayLoop clamps to it, and action 456 waits until the
// frame goes past 131.
const uint kAntsLastFrame = 132;
const uint kOverlayChunk = 27;
const uint kOverlayFrames = 13;

} // namespace

Common::U32String Scene5080::hotspotName(uint8 hotspot) const {
	// After the ants, hotspot 3 takes hotspot 12's name.
	if (hotspot == 3 && _story.desert[kAntsDone])
		return DashwickRoomScene::hotspotName(12);
	return DashwickRoomScene::hotspotName(hotspot);
}

const char *Scene5080::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// The "open" caption applies only to a plain use of hotspot 3 once the ants are done; looks
	// and item uses get none.
	return hotspot == 3 && !look && !item && _story.desert[kAntsDone] ? "open" : nullptr;
}

bool Scene5080::loadCustomResources() {
	// Any failed load aborts the room, and later loads are skipped by the short-circuit.
	if (!readCheckedPatch(_archive, 6, _parallaxPatch) || !readCheckedPatch(_archive, 21, _coverPatch) ||
	    !loadDashwickAnimations(_archive, _ambientAnimations, kAntsSpotAnimations, kAmbientAnimations) ||
	    !_swingAnimation.load(_archive, 15, 24) || !_walkerAnimation.load(_archive, 9, 47))
		return false;
	// Foreground layers 0 to 3 come from chunks 11 to 14.
	for (uint layer = 0; layer < 4; ++layer) {
		if (!loadForeground(layer, 11 + layer, false))
			return false;
	}
	for (uint i = 0; i < kAmbientAnimations; ++i) {
		const uint32 count = _ambientAnimations[i].frameCount();
		// Each ambient animation starts either at rest on its last frame or at a random frame
		// short of it. With 10 frames, half the time it starts at 9, otherwise at 0 to 8.
		_ambientFrames[i] = _random.getRandomBit() == 0 ? count - 1 : _random.getRandomNumber(count - 2);
	}
	return true;
}

bool Scene5080::applyCustomBackgroundPatches() {
	const bool antsDone = _story.desert[kAntsDone] != 0;
	// Walk-map variant 4 is used after the ants and 1 before them.
	if (!loadDashwickWalkMap(_archive, _record->width, _record->height, _mask, _baseTable, _zones, antsDone ? 4 : 1,
	                         3))
		return false;
	if (!antsDone)
		return true;
	// Patch 7 is used while item 5 lies in the room (stage 1) and patch 8 once it is taken.
	return applyPatch(_story.desert[kItem5Stage] == 1 ? 7 : 8);
}

void Scene5080::applyCustomHotspotState() {
	if (!_story.desert[kAntsDone])
		return;
	// Entry 12 becomes 5 while item 5 lies there and 0 otherwise; entry 5 becomes 3 once the item
	// is taken. The else-if keeps an entry rewritten from 12 to 5 from being changed again in the
	// same pass.
	const uint8 stage = _story.desert[kItem5Stage];
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == 12)
			_table[i] = stage == 1 ? 5 : 0;
		else if (_table[i] == 5 && stage == 2)
			_table[i] = 3;
	}
}

bool Scene5080::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	// Targets right of 1132 go to 1133. A target in the band 684 to 765 below y 374 snaps to the
	// nearer edge: x 700 goes to 683, x 730 goes to 766. The method returns false in every case.
	if (target.x > 1132)
		target.x = 1133;
	else if (target.x >= 684 && target.x <= 765 && target.y > 374)
		target.x = target.x - 683 <= 766 - target.x ? 683 : 766;
	return false;
}

float Scene5080::actorHeight() const {
	// Two linear fits split at x 689. At x 600 and y 450 the height is about 245.1.
	if (_position.x <= 689)
		return 0.9051724f * _position.y - 162.24138f;
	return 0.9139785f * _position.y - 166.39784f;
}

void Scene5080::runCustomEntrySequence() {
	// On return from room 5081 the hero is placed by hand and animation 400 plays frames 9 to 19
	// of chunk 24.
	if (loadedRoom == 5081) {
		_position = Common::Point(987, 379);
		_walk.reset(_position, 0);
		_facing = 5;
		updateCamera();
		beginRoomAnimationRange(400, 24, 20, 9, 19, true, kFastFrame);
		return;
	}
	// Otherwise the hero walks in from off-screen left, and the deferred action 410 records the
	// visit.
	_position = Common::Point(-100, 484);
	_walk.reset(_position, 0);
	_facing = 3;
	walkTo(Common::Point(128, 526), 3, true);
	deferDesertAction(410);
}

int Scene5080::dispatchCustomSceneAction(uint16 action) {
	uint8 *desert = _story.desert;
	uint8 *flags = _inventory.desertStates;
	const bool antsDone = desert[kAntsDone] != 0;
	Common::Array<uint8> list;
	switch (action) {
	case 301:
		// A skipped exit leaves without the walk.
		if (!_skippingExit)
			walkTo(Common::Point(-100, 484), 7, true);
		leaveDesertRoom(5010);
		return 1;
	case 303:
		say(2, 0, false);
		return 1;
	case 305:
		say(4, antsDone, false);
		return 1;
	case 306:
		say(5, desert[kHotspot3Tried] ? 1 : 0, false);
		return 1;
	case 307:
		if (antsDone) {
			say(14, 0);
			return 1;
		}
		// The order is frame 1, 1 to 27, and back from 8 to 1.
		appendFrameRange(list, 1, 1);
		appendFrameRange(list, 1, 27);
		appendFrameRange(list, 8, 1);
		beginRoomAnimation(307, 25, 28, list.data(), list.size(), true, kFastFrame);
		return 1;
	case 309:
		// Marks item 5 as taken, which switches the patch to 8 and remaps hotspot 5 to 3 on the
		// next load.
		desert[kItem5Stage] = 2;
		pickUp(5, 8, 0, false, 255, 0);
		return 2;
	case 313:
		// The passage remark is spoken only once.
		if (!desert[kPassageRemarked]) {
			say(12, 0, false);
			desert[kPassageRemarked] = 1;
		}
		// A skipped exit leaves at once. Otherwise animation 313 plays first, and action 1313 does
		// the leaving.
		if (_skippingExit) {
			leaveDesertRoom(5110);
			return 1;
		}
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 27);
		beginRoomAnimation(313, 23, 35, list.data(), list.size(), true, kFastFrame);
		return 1;
	case 316:
		// Variant 2 after the ants; variant 1 when the item-6 flag is set and restoredContent
		// holds; variant 0 otherwise.
		say(13, antsDone ? 2 : flags[kItem6Flag] && restoredContent ? 1 : 0, false);
		return 1;
	case 317:
		if (antsDone) {
			say(14, 2, false);
		} else {
			say(14, 0, false);
			say(14, 1, false);
		}
		return 1;
	case 326: {
		if (!flags[kItem6Flag]) {
			say(3, 0);
			return 1;
		}
		if (flags[kAntsFlag] != 3) {
			say(17, 0);
			return 1;
		}
		say(21, 0, false);
		walkTo(Common::Point(564, 497), 7);
		appendFrameRange(list, 0, 0);
		appendFrameRange(list, 0, 37);
		appendFrameRange(list, 9, 0);
		beginRoomAnimation(326, 26, 38, list.data(), list.size(), true, kFastFrame);
		Common::Array<uint8> overlay;
		// The overlay holds frame 0 for 27 steps, runs 1 to 11, then holds 12 for 11 steps. Action
		// 1326 later burns frame 12 into the background.
		appendFrameRange(overlay, 0, 0, 27);
		appendFrameRange(overlay, 1, 11);
		appendFrameRange(overlay, 12, 12, 11);
		setRoomAnimationOverlay(kOverlayChunk, kOverlayFrames, overlay.data(), overlay.size());
		return 1;
	}
	case 410:
		visitDesertRoom(kAntsSpot, 1);
		return 1;
	case 426:
		// error() stops the engine if the ants chunk cannot be loaded.
		if (!_antsAnimation.load(_archive, 22, kAntsFrames))
			error("Cannot load Dashwick ants animation");
		// advanceCustomGameplayLoop derives the ants frame from _now minus this start time.
		_antsStart = _now;
		_antsFrame = 0;
		deferDesertAction(436);
		return 1;
	case 436:
		// Action 436 defers itself each call until 4000 ms have passed, then moves on to 446.
		// Action 456 waits in the same way until the ants pass frame 131.
		if (_now - _antsStart >= 4000) {
			say(21, 2, false);
			deferDesertAction(446);
		} else {
			deferDesertAction(436);
		}
		return 1;
	case 446:
		walkTo(Common::Point(906, 450), 5);
		deferDesertAction(456);
		return 1;
	case 456:
		if (_antsFrame > 131) {
			say(21, 3, false);
			deferDesertAction(466);
		} else {
			deferDesertAction(456);
		}
		return 1;
	case 466:
		// Makes the change permanent: the ants are done, item 5 lies ready, the ants flag becomes
		// 4 and the looping effect stops.
		desert[kAntsDone] = 1;
		desert[kItem5Stage] = 1;
		flags[kAntsFlag] = 4;
		_audio.stopEffect();
		deferDesertAction(476);
		return 2;
	case 476:
		walkTo(Common::Point(301, 478), 7);
		deferDesertAction(486);
		return 1;
	case 486:
		say(21, 4, false);
		return 1;
	case 1307:
		say(6, desert[kHotspot3Tried] ? 1 : 0, false);
		desert[kHotspot3Tried] = 1;
		return 1;
	case 1313:
		leaveDesertRoom(5110);
		return 1;
	case 1326:
		// The overlay's last frame stays in the picture.
		if (_overlayAnimation.frameCount() > 12)
			_overlayAnimation.draw(_background, 12, 0, 0);
		say(21, 1, false);
		deferDesertAction(426);
		return 1;
	case 1400:
		return 1;
	default:
		return 0;
	}
}

void Scene5080::stepAmbientMotion() {
	// The step cycles 0 to 91. walkerFrame folds it, so the walker paces over frames 0 to 46: step
	// 47 shows 45 and step 91 shows 1.
	_walkerStep = (uint8)((_walkerStep + 1) % 92);

	// The swing climbs to a+11, then draws a new amplitude from 3 to 12 and falls to 12 minus that
	// amplitude. With a at 5 it climbs to 16. For amplitudes under 8, the armed pause holds the
	// frame one extra tick just before each turn.
	const uint8 a = _swingAmplitude;
	if (!_swingBack) {
		if (_swingFrame == a + 11) {
			_swingBack = true;
			_swingAmplitude = (uint8)_random.getRandomNumberRng(3, 12);
			_swingPause = true;
		} else if (_swingFrame + 1 == a + 11 && _swingPause && a < 8) {
			_swingPause = false;
		} else {
			++_swingFrame;
		}
	} else {
		if (_swingFrame == 12 - a) {
			_swingBack = false;
			_swingPause = true;
		} else if (_swingFrame - 1 == 12 - a && _swingPause && a < 8) {
			_swingPause = false;
		} else {
			--_swingFrame;
		}
	}

	for (uint i = 0; i < kAmbientAnimations; ++i) {
		// After its last frame, an animation restarts at 0 with a 1-in-10 chance each tick
		// (getRandomNumber(9) returns 0 to 9); otherwise it rests on the last frame. An empty
		// animation stays at 0.
		const uint32 count = _ambientAnimations[i].frameCount();
		if (_ambientFrames[i] + 1 < count)
			++_ambientFrames[i];
		else
			_ambientFrames[i] = _random.getRandomNumber(9) == 0 ? 0 : (count ? count - 1 : 0);
	}
}

void Scene5080::advanceCustomGameplayLoop(uint32 elapsed) {
	// Whole ticks run and the rest carries over: 200 ms with nothing banked runs two steps and
	// keeps 40.
	_tickRemainder += elapsed;
	while (_tickRemainder >= kStep) {
		_tickRemainder -= kStep;
		stepAmbientMotion();
	}
	if (!antsRunning())
		return;
	// The frame is whole ticks since the start, capped at 132. At 2900 ms it is 36, so effect 60
	// starts only on the update that crosses from frame 35 or below to 36 or above.
	const uint8 t = (uint8)MIN<uint32>((_now - _antsStart) / kStep, kAntsLastFrame);
	if (_antsFrame <= 35 && t >= 36)
		_audio.playEffectAt(60, Common::Point(230, 200), 100, 0, false);
	_antsFrame = t;
}

void Scene5080::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	for (uint i = 0; i < kAmbientAnimations; ++i) {
		if (_ambientFrames[i] < _ambientAnimations[i].frameCount())
			_ambientAnimations[i].draw(surface, _ambientFrames[i], _cameraX, -_cameraY);
	}
	// The cover patch is drawn only until the ants are done.
	if (!_story.desert[kAntsDone] && !_coverPatch.empty())
		applyDashwickPatch(_coverPatch, surface, -_cameraY, -_cameraX);
	if (_swingFrame < _swingAnimation.frameCount())
		_swingAnimation.draw(surface, _swingFrame, _cameraX, -_cameraY);
	if (walkerFrame() < _walkerAnimation.frameCount())
		_walkerAnimation.draw(surface, walkerFrame(), _cameraX, -_cameraY);
	if (antsRunning() && _antsFrame < _antsAnimation.frameCount())
		_antsAnimation.draw(surface, _antsFrame, _cameraX, -_cameraY);
}

void Scene5080::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	// Foreground layers 0 and 1 are left out while animation 326 runs.
	if (!(_animationAction == 326 && !_animationFrames.empty())) {
		drawForeground(surface, 0);
		drawForeground(surface, 1);
	}
	const int w = _record->width, h = _record->height;
	// Reads the depth code under the hero's feet. Depth 15 adds layers 2 and 3, depth 16 adds only
	// layer 2. The read is skipped if the hero is outside the room or the mask size does not match
	// the room.
	if (_position.x >= 0 && _position.y >= 0 && _position.x < w && _position.y < h &&
	    (uint64)_mask.size() == (uint64)w * h) {
		const byte region = _mask[(uint32)_position.y * (uint32)w + (uint32)_position.x];
		const byte depth = region < _baseTable.size() ? _baseTable[region] : 0;
		if (depth == 15 || depth == 16)
			drawForeground(surface, 2);
		if (depth == 15)
			drawForeground(surface, 3);
	}
	drawParallaxPatch(_parallaxPatch, surface, 408, _cameraX, _cameraY);
}

void Scene5080::handleAnimationFrameHook() {
	// Guards the read of _animationFrames below.
	if (_animationIndex >= _animationFrames.size())
		return;
	const uint step = _animationIndex, frame = _animationFrames[step];
	// Actions 307 and 326 are keyed on the step index; actions 313 and 400 are keyed on the frame
	// value shown.
	if (_animationAction == 307 && step == 13)
		_audio.playEffectAt(52, Common::Point(275, 200), 100, 0, false);
	else if (_animationAction == 326 && step == 23)
		_audio.playEffectAt(72, Common::Point(275, 200), 100, 0, false);
	else if (_animationAction == 313 && frame == 21)
		_audio.playFootstep(4, (uint8)_random.getRandomBit(), 100, _position.x);
	else if (_animationAction == 400 && frame == 15)
		_audio.playFootstep(2, (uint8)_random.getRandomBit(), 90, 1000);
}

} // namespace Dashwick
} // namespace Velmora
