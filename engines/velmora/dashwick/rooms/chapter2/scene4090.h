#ifndef VELMORA_DASHWICK_ROOMS_SCENE4090_H
#define VELMORA_DASHWICK_ROOMS_SCENE4090_H

#include "dashwick/rooms/room_scene.h"

namespace Velmora {
namespace Dashwick {

/**
 * The museum's exhibition room: a still view with item 14 in a showcase,
 * which can be taken once the workshop's first stage is reached and the
 * hall's item 15 was looked at, and three exhibits that take their proper
 * names once looked at.
 */
class Scene4090 : public DashwickRoomScene {
public:
	using DashwickRoomScene::DashwickRoomScene;

	void setCameraX(int) override { _cameraX = 0; }
	Common::U32String hotspotName(uint8 hotspot) const override;
	bool applyCustomBackgroundPatches() override;
	void runCustomEntrySequence() override;
	int dispatchCustomSceneAction(uint16 action) override;
	void resumeAmbientAudio(bool force) override;
	bool usesAlternateActor() const override { return _gameType == kDashwickMuseumDemo; }
	void setupActorDepth(DashwickActor::RenderParams &params) const override;
	float actorHeight() const override { return _position.y > 389 ? 200.0f : 0.2f * _position.y + 122.0f; }
};

} // namespace Dashwick
} // namespace Velmora

#endif
