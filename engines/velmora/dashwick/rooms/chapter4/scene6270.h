#ifndef VELMORA_DASHWICK_ROOMS_SCENE6270_H
#define VELMORA_DASHWICK_ROOMS_SCENE6270_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/** The passage to the music room: the hero walks through, says a line and arrives in room 6291. */
class Scene6270 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	bool loadBackground() override;
	void runCustomEntrySequence() override;
	int dispatchCustomSceneAction(uint16 action) override;
	int16 sceneViewportYOffset() const override { return 0; }
	float actorHeight() const override { return _position.y * 0.14925373f + 225.67165f; }
};

} // namespace Dashwick
} // namespace Velmora

#endif
