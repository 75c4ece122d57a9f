#ifndef VELMORA_DASHWICK_ROOMS_SCENE6030_H
#define VELMORA_DASHWICK_ROOMS_SCENE6030_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The walk-through scene before the street where the chapter ends: a
 * full-screen animation of the hero arriving, one line, the way back, and
 * on into room 6080. No hotspots, no floor, no hero sprite.
 */
class Scene6030 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	void runCustomEntrySequence() override { execute(400, true); }
	int dispatchCustomSceneAction(uint16 action) override;
	uint sceneResourceNumber() const override { return 3; }
	uint sceneTextNumber() const override { return 608; }
	bool loadWalkMap() override;
	bool drawCustomComposite(Graphics::ManagedSurface &surface) override;
};

} // namespace Dashwick
} // namespace Velmora

#endif
