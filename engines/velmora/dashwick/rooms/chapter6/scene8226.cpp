// The back room of the last chapter: three doorways into the workshop and
// Vivev standing in the room while he is out in the town.

#include "dashwick/rooms/chapter6/scene8226.h"

#include "dashwick/rooms/chapter6/chapter6_story.h"

namespace Velmora {
namespace Dashwick {

using namespace Chapter6;

namespace {

const uint kOverlayFrame = 58;

} // namespace

Scene8226::Scene8226(DashwickAudio &audio, DashwickInventory &inventory, const DashwickStrings &strings,
                     DashwickGameType type)
    : Scene6226(audio, inventory, strings, type) {
	_vivev.variant = 0;
	_vivev.area = 6;
}

bool Scene8226::vivevOutside() const {
	return _story.finale[kVivevOutside] != 0;
}

bool Scene8226::loadCustomResources() {
	return _vivevFrames.load(_archive, 7, 107) && _vivevOverlay.load(_archive, 9, 161);
}

void Scene8226::applyCustomHotspotState() {
	// The chapter-4 hotspot 5 is gone for good.
	for (uint32 i = 256; i < 512 && i < _table.size(); ++i) {
		if (_table[i] == 5)
			_table[i] = 0;
	}
}

void Scene8226::advanceCustomGameplayLoop(uint32) {
	updateFinaleOutdoorAudio(0);
	if (vivevOutside())
		_vivev.update(_now, _random, _audio, true);
}

void Scene8226::drawCustomBackgroundComposite(Graphics::ManagedSurface &view) {
	if (!vivevOutside())
		return;
	_vivevFrames.draw(view, _vivev.frame(false, 0), _cameraX, -_cameraY);
	_vivevOverlay.draw(view, kOverlayFrame, _cameraX, -_cameraY);
}

int Scene8226::dispatchCustomSceneAction(uint16 action) {
	switch (action) {
	case 302:
	case 303:
	case 304:
		leaveRoom((uint16)(8301 + action - 302));
		return 1;
	case 305:
		say(21, vivevOutside() ? 1 : 0, false);
		return 1;
	default:
		return 0;
	}
}

} // namespace Dashwick
} // namespace Velmora
