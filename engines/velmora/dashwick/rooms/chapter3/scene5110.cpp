// Desert spot 7: item 25 placed in the object, set off with item 17 and
// taken back transformed; item 7 and item 18; two swinging ambient layers.

#include "dashwick/rooms/chapter3/scene5110.h"

#include "common/textconsole.h"

#include "dashwick/rooms/chapter3/desert_patch.h"
#include "dashwick/rooms/frame_list.h"
#include "dashwick/sound/audio.h"
#include "dashwick/ui/inventory.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The desert bytes of spot 7.
const uint8 kSpot7 = 7;
// Story byte for the object: 0 untouched, 1 once it has been looked at (action 309), 2 once the
// placed item is transformed (action 1417), which applies background patch 13 and renames hotspot
// 5.
const uint kObjectStage = 21;
const uint kHotspot6Examined = 22;
const uint kItem7Taken = 23;
// Placed-item byte: 0 nothing placed, 1 item 25 sits in the object (1322), 2 transformed (frame 80
// of 417 or 1417), 3 taken back (321).
const uint kPlacedStage = 24;
const uint kItem18Taken = 25;
// Set by actions 316 and 317; actions 322, 323 and 324 give their other lines until it is set.
const uint kObjectTried = 26;

// The chapter's item flags the spot reads and sets.
const uint kItem6Flag = 1;
const uint kItem25Flag = 8;

const uint kFastFrame = 60;
const uint kAmbientFrames = 50;
const uint kTransformFrame = 80;

} // namespace

// Swings back and forth: f = (clock % kAmbientCycle) / 80, and from 50 on it counts down as 98 -
// f, so f 49 gives 49, 50 gives 48 and 97 gives 1. Frames past a layer's count are skipped in
// drawCustomBackgroundComposite.
uint Scene5110::ambientFrame(uint32 clock) {
	const uint f = (clock % kAmbientCycle) / 80;
	return f >= kAmbientFrames ? 98 - f : f;
}

Common::U32String Scene5110::hotspotName(uint8 hotspot) const {
	if (hotspot == 5 && _story.desert[kObjectStage])
		return DashwickRoomScene::hotspotName(9);
	return DashwickRoomScene::hotspotName(hotspot);
}

// Chained with &&, so the first failed load stops the rest and the room reports failure.
bool Scene5110::loadCustomResources() {
	return readCheckedPatch(_archive, 14, _transformedPatch) && _ambientLayerA.load(_archive, 4, kAmbientFrames) &&
	       _ambientLayerB.load(_archive, 5, kAmbientFrames) && _placedItemLayer.load(_archive, 8, 1) &&
	       _hotspot2Layer.load(_archive, 9, 2);
}

bool Scene5110::applyCustomBackgroundPatches() {
	return _story.desert[kObjectStage] == 2 ? applyPatch(13) : true;
}

// Only table entries 256 to 511 are scanned, capped by the table size. There, code 8 becomes code
// 4 unless the placed-item byte is 1 or 2.
void Scene5110::applyCustomHotspotState() {
	const uint8 placed = _story.desert[kPlacedStage];
	const uint32 end = MIN<uint32>(512, _table.size());
	for (uint32 i = 256; i < end; ++i) {
		if (_table[i] == 8 && placed != 1 && placed != 2)
			_table[i] = 4;
	}
}

// Frame 0 is listed on its own before the range 0..last. This is the same lead-in the list for
// action 317 uses.
void Scene5110::playFromRest(uint16 action, uint chunk, uint frameCount, uint last) {
	Common::Array<uint8> list;
	appendFrameRange(list, 0, 0);
	appendFrameRange(list, 0, (int)last);
	beginRoomAnimation(action, chunk, frameCount, list.data(), list.size(), true, kFastFrame);
}

void Scene5110::runCustomEntrySequence() {
	_facing = 3;
	playFromRest(400, 7, 12, 11);
}

void Scene5110::advanceCustomGameplayLoop(uint32 elapsed) {
	// Keeping the clock inside one cycle keeps ambientFrame in its swing.
	_ambientClock = (_ambientClock + elapsed) % kAmbientCycle;
}

void Scene5110::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	const uint8 placed = _story.desert[kPlacedStage];
	// The placed item is drawn for stages 1 and 2. At stage 2 the transformed patch is also
	// applied over it.
	if (placed == 1 || placed == 2) {
		if (_placedItemLayer.frameCount())
			_placedItemLayer.draw(surface, 0, _cameraX, -_cameraY);
		if (placed == 2 && !_transformedPatch.empty())
			applyDashwickPatch(_transformedPatch, surface, -_cameraY, -_cameraX);
	}
	if (_hotspot2Layer.frameCount() == 2)
		_hotspot2Layer.draw(surface, _story.desert[kItem18Taken] ? 1 : 0, _cameraX, -_cameraY);
	const uint frame = ambientFrame(_ambientClock);
	for (const DashwickAnimation *layer : {&_ambientLayerA, &_ambientLayerB}) {
		if (frame < layer->frameCount())
			layer->draw(surface, frame, _cameraX, -_cameraY);
	}
}

// Returns 0 for actions the room does not handle and 1 for the rest, except 2 from the steps that
// change the placed item, item 18 or the inventory.
int Scene5110::dispatchCustomSceneAction(uint16 action) {
	uint8 *desert = _story.desert;
	uint8 *flags = _inventory.desertStates;
	const uint8 stage = desert[kObjectStage];
	switch (action) {
	case 302:
		if (_skippingExit)
			leaveDesertRoom(5081);
		else
			playFromRest(302, 6, 12, 11);
		return 1;
	case 1302:
		leaveDesertRoom(5081);
		return 1;
	case 303:
		say(2, desert[kItem18Taken] ? 1 : 0, false);
		return 1;
	case 309:
		say(8, stage, false);
		if (!stage)
			desert[kObjectStage] = 1;
		return 1;
	case 310:
		// A use before any look runs the look first, so its line plays and the object byte becomes
		// 1.
		if (!stage)
			dispatchCustomSceneAction(309);
		say(9, desert[kObjectStage] == 2 ? 1 : 0, false);
		return 1;
	case 311:
		say(10, desert[kHotspot6Examined] ? 1 : 0, false);
		desert[kHotspot6Examined] = 1;
		return 1;
	case 312:
		if (desert[kItem7Taken]) {
			say(11, 2, false);
			return 1;
		}
		// If hotspot 6 has not been examined, its line plays before the pickup.
		if (!desert[kHotspot6Examined])
			dispatchCustomSceneAction(311);
		pickUp(7, 11, 1, false, 0, 0);
		desert[kItem7Taken] = 1;
		return 1;
	case 316:
		say(16, 0, false);
		desert[kObjectTried] = 1;
		return 1;
	case 317:
		// Item 17 sets off the item placed in the object, not the object looked at.
		if (desert[kPlacedStage] == 0) {
			say(17, 0, false);
			desert[kObjectTried] = 1;
		} else if (desert[kPlacedStage] == 1) {
			say(17, 1, false);
			// Frames 30 to 48, then 39 to 48 six more times, then back down from 39 to 30, from 49
			// frames of chunk 11.
			Common::Array<uint8> list;
			appendFrameRange(list, 30, 30);
			appendFrameRange(list, 30, 48);
			for (int i = 0; i < 6; ++i)
				appendFrameRange(list, 39, 48);
			appendFrameRange(list, 39, 30);
			beginRoomAnimation(317, 11, 49, list.data(), list.size(), true, kFastFrame);
		} else {
			say(17, 3, false);
		}
		return 1;
	case 1317:
		beginRoomAnimationRange(417, 12, 121, 0, 120, false, kFastFrame);
		return 1;
	case 1417:
		// The placed-item byte may already be 2 here, since the frame hook sets it at frame 80 of
		// animation 417.
		desert[kObjectStage] = 2;
		desert[kPlacedStage] = 2;
		say(17, 2, false);
		return 2;
	case 319:
		if (desert[kItem18Taken]) {
			say(18, 3, false);
			return 1;
		}
		say(18, 0, false);
		playFromRest(319, 10, 49, 48);
		return 1;
	case 1319:
		desert[kItem18Taken] = 1;
		say(18, 1, false);
		deferDesertAction(419);
		return 2;
	case 419:
		pickUp(18, 18, 2, false, 255, 0);
		return 1;
	case 320:
		say(19, desert[kPlacedStage] == 1 ? 0 : 1, false);
		return 1;
	case 321:
		// While the item sits untransformed in the object it cannot be taken back.
		if (desert[kPlacedStage] == 1) {
			say(20, 0, false);
			return 1;
		}
		desert[kPlacedStage] = 3;
		flags[kItem25Flag] = 1;
		pickUp(25, 20, 1, false, 255, 0);
		return 2;
	case 322:
		if (!desert[kObjectTried]) {
			say(21, 0, false);
		} else if (desert[kPlacedStage]) {
			say(17, 3, false);
		} else {
			say(21, 1, false);
			playFromRest(322, 11, 49, 29);
		}
		return 1;
	case 1322:
		desert[kPlacedStage] = 1;
		_inventory.remove(25);
		return 2;
	case 323:
		if (!desert[kObjectTried])
			say(14, 0);
		else
			say(22, flags[kItem6Flag] ? 0 : 1, false);
		return 1;
	case 324:
		if (!desert[kObjectTried])
			say(14, 0);
		else
			say(23, 0, false);
		return 1;
	case 1400:
		visitDesertRoom(kSpot7, 1);
		return 1;
	default:
		return 0;
	}
}

void Scene5110::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 599;
	params.depthThresholds[2] = 408;
}

bool Scene5110::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	// Walk targets are kept between x 293 and 801; false is returned in every case.
	target.x = CLIP<int16>(target.x, 293, 801);
	return false;
}

float Scene5110::actorHeight() const {
	// Linear in the hero's y: y 200 gives about 58, and the height reaches 0 near y 149.
	return 1.142857f * _position.y - 170.571426f;
}

void Scene5110::handleAnimationFrameHook() {
	// Guards against an index past the frame list.
	if (_animationIndex >= _animationFrames.size())
		return;
	const uint frame = _animationFrames[_animationIndex];
	switch (_animationAction) {
	case 400:
		if (frame == 10)
			_audio.playFootstep(3, (uint8)_random.getRandomBit(), 90, 327);
		break;
	case 319:
		if (frame == 28)
			_audio.playEffectAt(53, Common::Point(632, 200), 100, 0, false);
		break;
	case 322:
		if (frame == 22)
			_audio.playEffectAt(38, Common::Point(512, 200), 80, 0, false);
		break;
	case 317:
		if (frame == 10)
			_audio.playEffectAt(36, Common::Point(512, 200), 90, 0, false);
		break;
	case 417:
		if (frame == 10) {
			_audio.playEffectAt(37, Common::Point(512, 200), 80, 0, false);
		} else if (frame == kTransformFrame) {
			_story.desert[kPlacedStage] = 2;
			if (!rebuildBackground())
				error("Cannot update Dashwick room %u", _room);
			updateMaps();
		}
		break;
	default:
		break;
	}
}

} // namespace Dashwick
} // namespace Velmora
