// The wide street: the stairs up to the workshop, item 21, the watering can
// (taken only with the restored content, painted out by a patch from the
// engine's data file), the neighbour's items 22 and 27, and a parallax
// foreground that moves faster than the camera.

#include "dashwick/rooms/chapter4/scene6240.h"

#include "common/archive.h"
#include "common/ptr.h"
#include "common/zip-archive.h"

#include "dashwick/resources/loaders.h"
#include "dashwick/sound/audio.h"
#include "dashwick/text/strings.h"

namespace Velmora {
namespace Dashwick {

namespace {

// The town bytes of the wide street.
const uint kItem27Wanted = 18;
// These constants index _story.town. kWideStreetSeen is set by action 400 on the first arrival;
// later arrivals walk in facing 1 and skip the greeting.
const uint kWideStreetSeen = 42;
const uint kItem21Taken = 43;
// Holds 0 before the neighbour has spoken, 1 once the doorstep talk has run (in 429 or 410), and 2
// after item 22 is handed over in 421. Once it is nonzero, hotspot 5 is renamed, gets approach -1
// and gets the "searched" caption.
const uint kNeighbourStage = 44;
const uint kItem27Taken = 45;
const uint kHotspot6Seen = 46;
const uint kHotspot7Seen = 47;
const uint kStairsRemark = 69;
// Set by action 408. Once it is nonzero, the can is painted out and hotspot 4 leaves the table.
const uint kCanTaken = 95;

const Common::Point kStairsFoot(783, 408);
const Common::Point kNeighbourDoor(742, 332);
const Common::Point kNeighbourStep(855, 347);
// kOverlayFrames is the overlay's frame count on chunk 4. kClimbFrames is the length of the stair
// climb run as action 304.
const uint kOverlayFrames = 36;
const uint kClimbFrames = 19;

} // namespace

const char *const Scene6240::kCanPatchMember = "dashwick/f24-can.patch";

bool Scene6240::readCanPatch(Common::SeekableReadStream &member, Common::Array<byte> &patch) {
	patch.clear();
	// The size is checked before anything is allocated. A member of 0 or 1 byte, or one over
	// kCanPatchMaxBytes, is rejected, with patch already cleared above.
	const int64 size = member.size();
	if (size < 2 || size > (int64)kCanPatchMaxBytes)
		return false;
	patch.resize((uint32)size);
	// A short read clears the buffer, so a caller never keeps half a patch.
	if (member.read(patch.data(), (uint32)size) != (uint32)size) {
		patch.clear();
		return false;
	}
	return true;
}

bool Scene6240::removeWateringCan() {
	if (!_story.town[kCanTaken])
		return true;
	// The patch is read once and then cached. A failed read leaves _canPatch empty, so the next
	// call tries the archive again.
	if (_canPatch.empty()) {
		Common::ScopedPtr<Common::Archive> zip(Common::makeZipArchive(Common::Path("velmora.dat")));
		if (!zip)
			return false;
		// member is declared after zip, so it is destroyed first, before the archive it reads
		// from.
		Common::ScopedPtr<Common::SeekableReadStream> member(
		    zip->createReadStreamForMember(Common::Path(kCanPatchMember)));
		if (!member || !readCanPatch(*member, _canPatch))
			return false;
	}
	return applyDashwickPatch(_canPatch, _background, 0, 0);
}

void Scene6240::enterFromStairs() {
	_position = kStairsFoot;
	_walk.reset(_position, 5);
	_facing = 3;
	_actor.setFrame(3, 5, -1);
	// The camera update runs after the position is set, so it frames the stairs rather than the
	// previous spot.
	updateCamera();
	walkTo(kStairsFoot, 3, true);
}

Common::U32String Scene6240::hotspotName(uint8 hotspot) const {
	// Hotspot 5 takes name 10 once the neighbour has spoken, and hotspot 7 takes name 9 once it
	// has been looked at. Other hotspots keep the base name.
	if (hotspot == 5 && _story.town[kNeighbourStage])
		return _strings.hotspotName(_room, 10);
	if (hotspot == 7 && _story.town[kHotspot7Seen])
		return _strings.hotspotName(_room, 9);
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene6240::loadCustomResources() {
	// Any missing piece fails the whole load. Chunks 6, 7 and 8 go into _parallaxPatches[0] to
	// [2].
	if (!_streetOverlay.load(_archive, 4, kOverlayFrames))
		return false;
	for (uint i = 0; i < 3; ++i) {
		if (!_archive.readVariableChunk(6 + i, _parallaxPatches[i]))
			return false;
	}
	return true;
}

bool Scene6240::applyCustomBackgroundPatches() {
	// Patch 9 shows item 21 as gone. If it fails, the can patch is not attempted.
	if (_story.town[kItem21Taken] && !applyPatch(9))
		return false;
	return removeWateringCan();
}

void Scene6240::applyCustomHotspotState() {
	// Values 6 to 8 are cleared from the first 256 entries on every call. The next 256 are treated
	// as hotspot numbers: 3 is removed after item 21 is taken and 4 after the can is. The size
	// check keeps a short table from being overrun.
	for (uint32 r = 0; r < 256 && 256 + r < _table.size(); ++r) {
		if (_table[r] >= 6 && _table[r] <= 8)
			_table[r] = 0;
		byte &hotspot = _table[256 + r];
		if ((hotspot == 3 && _story.town[kItem21Taken]) || (hotspot == 4 && _story.town[kCanTaken]))
			hotspot = 0;
	}
}

void Scene6240::runCustomEntrySequence() {
	// Entry 6241 arrives from the stairs. On a first visit through any other entry, the greeting
	// is deferred as action 400, which marks the street seen.
	if (loadedRoom == 6241) {
		enterFromStairs();
		return;
	}
	const bool seen = _story.town[kWideStreetSeen] != 0;
	walkTo(Common::Point(88, 403), seen ? 1 : 3);
	if (!seen)
		deferTownAction(400);
}

void Scene6240::drawCustomBackgroundComposite(Graphics::ManagedSurface &surface) {
	if (_streetOverlay.frameCount())
		_streetOverlay.draw(surface, 0, _cameraX, -_cameraY);
}

void Scene6240::drawCustomForegroundComposite(Graphics::ManagedSurface &surface) {
	// Each layer's offset is its base minus c/3 (c/4 for the middle one) minus c, so it moves 4/3
	// (or 5/4) as fast as the camera. With c = 300, the last layer sits at 820 - 100 - 300 = 420.
	const int c = _cameraX;
	applyDashwickPatch(_parallaxPatches[2], surface, 0, 440 - c / 3 - c);
	applyDashwickPatch(_parallaxPatches[1], surface, 0, 800 - c / 4 - c);
	applyDashwickPatch(_parallaxPatches[0], surface, 0, 820 - c / 3 - c);
}

int Scene6240::dispatchCustomSceneAction(uint16 action) {
	uint8 *town = _story.town;
	const auto walk = [this](Common::Point p, uint8 facing) { walkTo(p, facing, false, true, true); };
	// This is worked out once before the switch, so 420 and 421 see the town bytes as they were
	// when the action began.
	const bool item27Due = town[kItem27Wanted] == 1 && !town[kItem27Taken];
	switch (action) {
	case 302:
		leaveTownRoom(6181);
		return 1;
	case 303:
		say(2, town[kStairsRemark], false);
		return 1;
	case 304:
		// Skipping leaves at once. Otherwise the climb runs as animation 304, and case 1304 takes
		// the same exit.
		if (_skippingExit)
			leaveTownRoom(6300);
		else
			beginRoomAnimation(304, 5, kClimbFrames, nullptr, 0, true, 80);
		return 1;
	case 1304:
		leaveTownRoom(6300);
		return 1;
	case 306:
		say(4, 0, false);
		deferTownAction(406);
		return 1;
	case 406:
		town[kItem21Taken] = 1;
		pickUp(21, 4, 1, false, 0xFF, 0);
		return 2;
	case 308:
		if (town[kCanTaken])
			return 1;
		// Without the restored content the can stays in place: the action gives only a remark,
		// with no pickup.
		if (!restoredContent) {
			say(6, 0, false);
			return 1;
		}
		say(4, 0, false);
		deferTownAction(408);
		return 1;
	case 408:
		town[kCanTaken] = 1;
		pickUp(16, 0xFFFF, 0, false, 0xFF, 0);
		return 2;
	case 309:
	case 310:
		// The first use of either action walks to the door. 309 then chains 409, 419 and 429,
		// while 310 goes to 410. Both paths end with kNeighbourStage at 1.
		if (!town[kNeighbourStage]) {
			say(7, 0, false);
			walk(kNeighbourDoor, 5);
			deferTownAction(action + 100);
		} else if (action == 309) {
			say(7, 3, false);
		} else {
			walk(kNeighbourDoor, 5);
			deferTownAction(410);
		}
		return 1;
	case 409:
		say(7, 1, false);
		deferTownAction(419);
		return 1;
	case 419:
		walk(kNeighbourStep, 3);
		deferTownAction(429);
		return 1;
	case 429:
		say(7, 2, false);
		town[kNeighbourStage] = 1;
		return 1;
	case 410:
		if (!town[kNeighbourStage]) {
			say(7, 1, false);
			say(7, 2, false);
			town[kNeighbourStage] = 1;
		}
		deferTownAction(420);
		return 1;
	case 420:
		_audio.playEffect(15, 100, 0, false);
		// Stage 1 leads to item 22 in 421. Stage 2 with item 27 due leads to 422. Anything else
		// gets a closing line and the walk back in 423.
		if (town[kNeighbourStage] == 1) {
			say(8, 0, false);
			deferTownAction(421);
		} else if (item27Due) {
			say(8, 2, false);
			deferTownAction(422);
		} else {
			say(8, 4, false);
			deferTownAction(423);
		}
		return 1;
	case 421:
		// Stage 2 stops 420 from handing item 22 over a second time.
		town[kNeighbourStage] = 2;
		pickUp(22, 8, 1, false, 0xFF, 0);
		if (item27Due) {
			say(8, 2, false);
			deferTownAction(422);
		} else {
			deferTownAction(423);
		}
		return 1;
	case 422:
		town[kItem27Taken] = 1;
		pickUp(27, 8, 3, false, 0xFF, 0);
		deferTownAction(423);
		return 1;
	case 423:
		walk(kNeighbourStep, 3);
		return 1;
	case 311:
		say(9, town[kHotspot6Seen], false);
		town[kHotspot6Seen] = 1;
		return 1;
	case 313:
		say(11, town[kHotspot7Seen], false);
		town[kHotspot7Seen] = 1;
		return 1;
	case 314:
		if (!town[kHotspot7Seen])
			dispatchCustomSceneAction(313);
		say(12, (uint8)_random.getRandomBit(), false);
		return 1;
	case 400:
		town[kWideStreetSeen] = 1;
		say(0, 0, false);
		return 1;
	default:
		return 0;
	}
}

void Scene6240::setupActorDepth(DashwickActor::RenderParams &params) const {
	params.depthThresholds[1] = 599;
	params.depthThresholds[2] = 599;
	params.depthThresholds[3] = 351;
	params.depthThresholds[4] = 351;
}

int8 Scene6240::customizeSceneActionApproach(uint8 hotspot, bool use, uint8 item, int8 approach) const {
	if (!use || item)
		return approach;
	// Plain use of hotspot 4 becomes approach 1 only under all of these: the full game, a record
	// in a 6000s room, and restored content.
	if (hotspot == 4 && _gameType == kDashwickFullGame && _record && _record->room / 1000 == 6 && restoredContent)
		return 1;
	if (hotspot == 5 && _story.town[kNeighbourStage])
		return -1;
	return approach;
}

bool Scene6240::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	// Targets past 1509 snap to 1510. False is returned in every case.
	if (target.x > 1509)
		target.x = 1510;
	return false;
}

void Scene6240::handleAnimationFrameHook() {
	// Footsteps play only on frames 11 and 18 of the stair climb.
	if (_animationAction != 304 || (_animationIndex != 11 && _animationIndex != 18))
		return;
	// The volume is the height over 455, in percent. At y = 408 the height is about 326.3, giving
	// 71. The clip keeps the result within 0 to 100.
	const int volume = CLIP<int>((int)(actorHeight() * 100 / 455), 0, 100);
	_audio.playFootstep(3, (uint8)_random.getRandomBit(), (uint8)volume, _position.x);
}

float Scene6240::actorHeight() const { return _position.y * 1.0051546096801758f - 83.76288604736328f; }

const char *Scene6240::actionCaptionVariant(uint8 hotspot, bool look, uint8 item) const {
	// Any other case returns nullptr, which leaves the default caption.
	if (hotspot == 5 && !look && !item && _story.town[kNeighbourStage])
		return "searched";
	return nullptr;
}

} // namespace Dashwick
} // namespace Velmora
