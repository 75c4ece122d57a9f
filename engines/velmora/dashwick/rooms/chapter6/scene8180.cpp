// The street before the saloon in the last chapter: the doors the hero
// passes through, and Vivev standing there while he is out in the town.

#include "dashwick/rooms/chapter6/scene8180.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

// A zone value that is cleared from the first 256 entries of the live table but is still read from
// _baseTable when checking walk targets.
const uint8 kSideFloorZone = 3;
const Common::Point kDoors(1023, 519);
const Common::Point kBeforeDoors(780, 527);

} // namespace

Scene8180::Scene8180(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : DashwickRoomScene(audio, inventory, strings, type) {
	_vivev.variant = 0;
	_vivev.area = 6;
}

bool Scene8180::loadCustomResources() {
	return _doors.load(_archive) && loadForeground(0, 4, false) && loadForeground(1, 5, false) &&
	       _vivevFrames.load(_archive, 12, 107);
}

void Scene8180::applyCustomHotspotState() {
	for (uint r = 0; r < 256 && r < _table.size(); ++r) {
		if (_table[r] == kSideFloorZone)
			_table[r] = 0;
	}
}

bool Scene8180::adjustCustomWalkTargetToFloorMask(Common::Point &target) const {
	const int width = _record->width, height = _record->height;
	// The mask is read only if its size equals width times height, computed in 64 bits so the
	// product cannot overflow, and only if x lies inside the room.
	if ((uint64)_mask.size() == (uint64)width * height && _baseTable.size() >= 256 && target.x >= 0 &&
	    target.x < width) {
		// Checks five rows around the target, clipped to the room. If any of them lies in the side
		// zone, the target is kept as given and the method returns true.
		for (int y = MAX(target.y - 2, 0); y <= MIN(target.y + 2, height - 1); ++y) {
			if (_baseTable[_mask[(uint32)y * width + target.x]] == kSideFloorZone)
				return true;
		}
	}
	// Any other target is held between x 202 and 679, so a click at x 900 walks to x 679.
	target.x = (int16)CLIP<int>(target.x, 202, 679);
	return false;
}

float Scene8180::actorHeight() const {
	// The two pieces meet at y 519: 519 times 175 over 129 is about 704.07, and subtracting about
	// 249.07 gives 455.
	return _position.y < 519 ? _position.y * (175.0f / 129.0f) - 32130.0f / 129.0f : 455.0f;
}

void Scene8180::prepareCustomGameplayLoop() {
	_doors.resume(_now, farSide());
	_vivev.setClock(_now);
}

void Scene8180::runCustomEntrySequence() {
	switch (loadedRoom) {
	case 8181:
		_position = kDoors;
		_walk.reset(_position, 0);
		// Passing true puts the doors in their far-side state, matching a start at the doorway.
		_doors.resume(_now, true);
		walkTo(Common::Point(586, 534), 5, false, true);
		break;
	case 8182:
		_position = Common::Point(637, 535);
		_walk.reset(_position, 0);
		_facing = 4;
		say(20, 0, false);
		// The deferred action 400 leaves for room 8243 through the doors.
		deferAction(400);
		break;
	default:
		_facing = 3;
		break;
	}
}

void Scene8180::advanceCustomGameplayLoop(uint32) {
	updateFinaleOutdoorAudio(0);
	_doors.update(_now, farSide(), _audio, 16);
	// Vivev animates, and is drawn, only once kVivevOutside is set.
	if (_story.finale[kVivevOutside])
		_vivev.update(_now, _random, _audio, true);
}

void Scene8180::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	if (_story.finale[kVivevOutside])
		_vivevFrames.draw(view, _vivev.frame(false, 0), _cameraX, -_cameraY);
	_doors.draw(view, farSide());
}

void Scene8180::drawCustomForegroundComposite(Graphics::ManagedSurface &view) {
	// Each foreground piece is drawn only while the hero is near its edge: piece 0 at x 272 or
	// less, piece 1 at x past 714.
	if (_position.x <= 272)
		drawForeground(view, 0);
	if (_position.x > 714)
		drawForeground(view, 1);
}

// The room's own walks are planned on the walk map itself: the click rule would
// keep them off the doorway.

void Scene8180::leaveThroughDoors(uint16 room) {
	// leaveRoom runs in every case. The walk to the doors is added only when the exit is not
	// skipped and the room is found.
	if (!skippingExit() && findDashwickRoom(room))
		walkTo(kDoors, 1, false, true);
	leaveRoom(room);
}

int Scene8180::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 302:
		leaveRoom(8221);
		return 1;
	case 304:
		leaveThroughDoors(8240);
		return 1;
	case 308:
		if (_position != kBeforeDoors)
			walkTo(kBeforeDoors, 1, false, true);
		else
			say(7, 0, false);
		return 1;
	case 400:
		leaveThroughDoors(8243);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
