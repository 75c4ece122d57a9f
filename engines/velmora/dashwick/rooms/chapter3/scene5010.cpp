// The desert map: the places of the desert, marked once visited.

#include "dashwick/rooms/chapter3/scene5010.h"

#include "dashwick/rooms/animation_set.h"

namespace Velmora {
namespace Dashwick {

namespace {

const DashwickAnimationChunk kMap5010Animations[Scene5010::kMapAnimations] = {
    {9, 48}, {11, 186}, {14, 307}, {10, 700}, {12, 31}, {15, 1052},
};

/** A place of the map: marked by `patch` and named by `namedAs` once desert spot `spot` is visited. */
struct Map5010Place {
	uint8 spot;
	uint8 patch;
	uint8 hotspot;
	uint8 namedAs;
};

const Map5010Place kMap5010Places[] = {
    {4, 3, 1, 7},
    {6, 4, 3, 8},
    {2, 5, 4, 9},
    {5, 6, 5, 10},
};

const uint kMap5010Legend = 7;

/** The rooms actions 301.. lead to. */
const uint16 kMap5010Destinations[] = {5070, 5020, 5100, 5050, 5080, 5060};

} // namespace

Common::U32String Scene5010::hotspotName(uint8 hotspot) const {
	for (const Map5010Place &place : kMap5010Places) {
		if (place.hotspot == hotspot && _story.desertSpots[place.spot])
			return DashwickRoomScene::hotspotName(place.namedAs);
	}
	return DashwickRoomScene::hotspotName(hotspot);
}

bool Scene5010::loadCustomResources() {
	return loadDashwickAnimations(_archive, _mapAnimations, kMap5010Animations, kMapAnimations);
}

bool Scene5010::applyCustomBackgroundPatches() {
	for (const Map5010Place &place : kMap5010Places) {
		if (_story.desertSpots[place.spot] && !applyPatch(place.patch))
			return false;
	}
	return applyPatch(kMap5010Legend);
}

void Scene5010::runCustomEntrySequence() {
	visitDesertRoom(0, 0);
}

int Scene5010::dispatchCustomSceneAction(uint16 action) {
	if (action < 301 || action >= 301 + ARRAYSIZE(kMap5010Destinations))
		return 0;
	leaveDesertRoom(kMap5010Destinations[action - 301]);
	return 1;
}

bool Scene5010::drawCustomComposite(Graphics::ManagedSurface &surface) {
	drawAmbientAnimations(surface, _mapAnimations, kMapAnimations);
	return true;
}

} // namespace Dashwick
} // namespace Velmora
